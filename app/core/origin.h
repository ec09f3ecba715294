#pragma once

#include <QStringView>
#include <QUrl>

namespace vantorel::web_origin {

/// The port a scheme implies: 443 for https and wss, 80 for http and ws, none (-1) otherwise.
int defaultPort(QStringView scheme);

/// The URL's port, or the one its scheme implies.
int effectivePort(const QUrl& url);

/// Same scheme, host (without regard to case) and port, an implied port counting as written.
/// User information is each caller's own rule.
bool sameOrigin(const QUrl& a, const QUrl& b);

} // namespace vantorel::web_origin
