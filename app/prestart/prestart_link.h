#pragma once

#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

class AssetCache;
class VantorelApi;
struct CachedAsset;

/// A pre-start request read from a platform link: the sticker code, the asset, the checklist
/// template and whether it takes over a pre-start someone else started. At least one of the
/// sticker code and the asset id is present.
class PrestartLink
{
public:
    /// A link the app builds itself (an asset id only, take-over off and the like). Throws
    /// std::invalid_argument when neither a sticker code nor an asset id is given.
    PrestartLink(std::optional<QString> serial, std::optional<qint64> assetId, std::optional<qint64> templateId,
                 bool takingOver);

    /// The link of `address` when it is a pre-start link of the platform `host`; none for
    /// anything else. Never throws for a malformed link.
    static std::optional<PrestartLink> fromUri(const QUrl& address, const QString& host);

    const std::optional<QString>& serial() const { return m_serial; }
    std::optional<qint64> assetId() const { return m_assetId; }
    std::optional<qint64> templateId() const { return m_templateId; }
    bool takingOver() const { return m_takingOver; }

    bool operator==(const PrestartLink&) const = default;

private:
    std::optional<QString> m_serial;
    std::optional<qint64> m_assetId;
    std::optional<qint64> m_templateId;
    bool m_takingOver = false;
};

/// The cached asset `link` names: the one of its sticker code, else the one of its asset id.
/// When the cache lacks it, or it does not list the link's checklist, the platform's
/// eligibility answer is written into the cache (`AssetCache::upsertAsset`) while
/// `stillCurrent` holds, and the asset is read back. Any other answer, an answer about another
/// asset or an unreadable one leaves the cache as it was. None when the asset is not cached
/// after all; database failures reach the caller.
QCoro::Task<std::optional<CachedAsset>> cachedAssetForLink(PrestartLink link, AssetCache& cache, VantorelApi& api,
                                                           std::function<bool()> stillCurrent);

} // namespace vantorel
