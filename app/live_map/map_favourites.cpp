/*
 * Checks references to favourite assets, gives them text keys, and builds snapshots in which an
 * unavailable reference appears once per key, in order of first appearance.
 */
#include "live_map/map_favourites.h"

#include "live_map/live_map_exception.h"

#include <QRegularExpression>

namespace vantorel {

MapFavouriteRef::MapFavouriteRef(QString assetId, std::optional<QString> clientId)
    : assetId_(std::move(assetId))
    , clientId_(std::move(clientId))
{
    // An id is a decimal number without leading zeros: "42" passes, "0" and "042" throw.
    static const QRegularExpression pattern(QStringLiteral("^[1-9]\\d*$"));
    if (!pattern.match(assetId_).hasMatch())
        throw LiveMapFormatError(live_map_text::invalidFavouriteReference.toString());
}

QString MapFavouriteRef::key() const
{
    // Asset 42 of client "7" gives "7:42"; without a client it gives "account:42".
    return clientId_.value_or(QStringLiteral("account")) + u':' + assetId_;
}

MapFavouritesSnapshot::MapFavouritesSnapshot(QList<MapFavouriteAsset> entries, QList<MapFavouriteRef> unavailable,
                                             std::chrono::seconds refreshInterval)
    : entries_(std::move(entries))
    , refreshInterval_(refreshInterval)
{
    for (MapFavouriteRef& ref : unavailable) {
        if (unavailableKeys_.contains(ref.key()))
            continue;
        // The key is taken before the move below empties the members that key() reads.
        unavailableKeys_.insert(ref.key());
        unavailable_.append(std::move(ref));
    }
}

} // namespace vantorel
