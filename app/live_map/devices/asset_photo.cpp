/*
 * Decides which photo address a thumbnail may load and derives its icon size, decode width and
 * wording from the current properties on each read.
 */
#include "live_map/devices/asset_photo.h"

#include <algorithm>
#include <cmath>

namespace vantorel {

std::optional<QUrl> assetPhotoUri(const QString& address, const QUrl& base)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl parsed(trimmed, QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    // Resolving comes before the host and scheme checks, so a relative address such as /p/1.jpg is
    // judged by what it takes from the base.
    const QUrl resolved = base.resolved(parsed);
    if (resolved.host().isEmpty() || !resolved.userInfo().isEmpty())
        return std::nullopt;
    const QString scheme = resolved.scheme().toLower();
    if (scheme == u"https")
        return resolved;
    // port(80) makes an absent port equal to a written :80.
    if (scheme == u"http" && base.scheme().toLower() == u"http"
        && resolved.host().compare(base.host(), Qt::CaseInsensitive) == 0 && resolved.port(80) == base.port(80))
        return resolved;
    return std::nullopt;
}

double assetPhotoPlaceholderSize(double size)
{
    // 72 gives 32.4, held at 28; 30 gives 13.5, raised to 16.
    return std::clamp(size * 0.45, 16.0, 28.0);
}

int AssetPhotoState::decodeWidth() const
{
    // A size of 72 at a ratio of 1.5 decodes 108 pixels wide.
    return int(std::lround(m_size * m_pixelRatio));
}

QString AssetPhotoState::description() const
{
    if (!hasPhoto())
        return QStringLiteral("No photo available for ") + m_label;
    return (m_preview ? QStringLiteral("View photo of ") : QStringLiteral("Photo of ")) + m_label;
}

} // namespace vantorel
