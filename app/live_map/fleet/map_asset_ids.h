#pragma once

#include "live_map/client/live_map_asset.h"

#include <QList>

#include <cstdint>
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
    /// Asks the processor for what isFirst() will read for `hash`; a loop that knows the hashes
    /// ahead calls it a few assets before.
    void prefetch(std::size_t hash) const { __builtin_prefetch(&m_table[hash & m_mask]); }

private:
    // One slot per entry, so that a look-up reads one place: the position plus one (0 for a free
    // slot) and the hash's high half, which must meet before the ids are compared.
    struct Slot
    {
        std::uint32_t position = 0;
        std::uint32_t hashHigh = 0;
    };

    const QList<LiveMapAsset>& m_assets;
    std::size_t m_mask;
    std::vector<Slot> m_table;
};

} // namespace vantorel
