#include "live_map/client/map_favourites.h"

#include "core/validation.h"
#include "live_map/client/live_map_exception.h"

#include <QRegularExpression>

namespace vantorel {

MapFavouriteRef::MapFavouriteRef(QString assetId, std::optional<QString> clientId)
    : m_assetId(std::move(assetId))
    , m_clientId(std::move(clientId))
{
    static const QRegularExpression pattern = validation::wholeStringPattern(QStringLiteral("[1-9]\\d*"));
    if (!pattern.match(m_assetId).hasMatch() || (m_clientId && !pattern.match(*m_clientId).hasMatch()))
        throw LiveMapFormatError(live_map_text::invalidFavouriteReference.toString());
}

QString MapFavouriteRef::key() const
{
    return m_clientId.value_or(QStringLiteral("account")) + u':' + m_assetId;
}

MapFavouritesSnapshot::MapFavouritesSnapshot(QList<MapFavouriteAsset> entries, QList<MapFavouriteRef> unavailable,
                                             std::chrono::seconds refreshInterval)
    : m_entries(std::move(entries))
    , m_refreshInterval(refreshInterval)
{
    for (MapFavouriteRef& ref : unavailable) {
        if (m_unavailableKeys.contains(ref.key()))
            continue;
        m_unavailableKeys.insert(ref.key());
        m_unavailable.append(std::move(ref));
    }
}

} // namespace vantorel
