#pragma once

#include "live_map/client/live_map_asset.h"

#include <QList>

#include <vector>

namespace vantorel {

/// Tells, in list order, whether an asset is the first of the list with its id. Ids are told
/// apart by hashes the caller keeps per record, so no id text is read unless two hashes meet.
class MapAssetFirstIds
{
public:
    explicit MapAssetFirstIds(const QList<LiveMapAsset>& assets);

    /// True when `assets[i]` (whose id hashes to `hash`) has an id no earlier asset had.
    bool isFirst(qsizetype i, std::size_t hash);

private:
    const QList<LiveMapAsset>& m_assets;
    std::size_t m_mask;
    std::vector<qsizetype> m_table; // positions, -1 for a free slot
    std::vector<std::size_t> m_hashes;
};

} // namespace vantorel
