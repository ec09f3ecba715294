#pragma once

#include "live_map/client/map_favourites.h"

#include <QList>
#include <QStringList>

namespace vantorel::testing {

/// The keys of favourite references, sorted, so two sets compare whatever order they came in.
inline QStringList sortedFavouriteKeys(const QList<MapFavouriteRef>& refs)
{
    QStringList keys;
    for (const MapFavouriteRef& ref : refs)
        keys.append(ref.key());
    keys.sort();
    return keys;
}

} // namespace vantorel::testing
