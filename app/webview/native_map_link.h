#pragma once

#include "desktop/native_tab_requests.h"

#include <QUrl>

#include <optional>

namespace vantorel {

/// A platform "/map/" link of one asset ("asset_id", optionally "client_id") as a native map
/// request; anything but that exact shape gives none.
std::optional<NativeMapTabRequest> nativeAssetMapRequestFromWebUrl(const QUrl& url, const QUrl& platformOrigin);
/// A platform "/map/" link of a client's site ("site" and "client_id") as a native map
/// request with a map view for that client; anything else gives none.
std::optional<NativeMapTabRequest> nativeSiteMapRequestFromWebUrl(const QUrl& url, const QUrl& platformOrigin);
/// The asset form first, then the site form.
std::optional<NativeMapTabRequest> nativeMapRequestFromWebUrl(const QUrl& url, const QUrl& platformOrigin);

} // namespace vantorel
