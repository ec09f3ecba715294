#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace vantorel {

/// Where a tile's photo loads from: `imageUrl` resolved against the platform's origin, kept
/// only over http or https with a host and without user info; none otherwise.
std::optional<QUrl> fleetThumbnailUrl(const std::optional<QString>& imageUrl, const QUrl& origin);

} // namespace vantorel
