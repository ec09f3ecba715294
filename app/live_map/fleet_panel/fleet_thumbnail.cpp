/*
 * Resolves an optional image address against an origin before testing scheme and host, so a
 * relative address passes or fails on those of the origin.
 */
#include "live_map/fleet_panel/fleet_thumbnail.h"

namespace vantorel {

std::optional<QUrl> fleetThumbnailUrl(const std::optional<QString>& imageUrl, const QUrl& origin)
{
    if (!imageUrl || imageUrl->trimmed().isEmpty())
        return std::nullopt;
    // Strict parsing makes malformed text invalid instead of repairing it.
    const QUrl given(*imageUrl, QUrl::StrictMode);
    if (!given.isValid())
        return std::nullopt;
    const QUrl url = origin.resolved(given);
    const QString scheme = url.scheme().toLower();
    if ((scheme != u"http" && scheme != u"https") || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace vantorel
