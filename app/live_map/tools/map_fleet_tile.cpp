/*
 * Reads a tile reply into a title, buckets and context, and keeps the whole reply beside them; a
 * missing title or context leaves the default.
 */
#include "live_map/tools/map_fleet_tile.h"

#include "live_map/client/asset_values.h"
#include "live_map/tools/map_tool_records.h"

namespace vantorel {

MapFleetTile MapFleetTile::fromJson(const Json& reply, const QSet<QString>& visibleIds)
{
    MapFleetTile tile;
    tile.m_json = reply;
    if (const Json* title = jsonMember(reply, "title"); title && !title->is_null())
        tile.m_title = asset_values::text(title);
    const Json* key = jsonMember(reply, "tile");
    // The bucket is a copy, so adding the reply's "tile" to it does not alter the reply. Without a
    // "tile" the bucket gets null.
    for (Json bucket : mapObjects(jsonMember(reply, "buckets"))) {
        bucket["tile"] = key ? *key : Json();
        tile.m_buckets.append(MapFleetBucket::fromJson(bucket, visibleIds));
    }
    if (const Json* context = jsonMember(reply, "context"); context && context->is_object())
        tile.m_context = *context;
    return tile;
}

} // namespace vantorel
