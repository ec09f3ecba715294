/*
 * Finds the first asset with each id by probing a hash table that stores list positions instead of
 * ids; the table is never enlarged, so its size comes from the list up front.
 */
#include "live_map/fleet/map_asset_ids.h"

namespace vantorel {

namespace {

std::size_t tableSize(qsizetype count)
{
    std::size_t size = 16;
    // Twice the entry count guarantees a free slot to end each probe: 8 assets give 16 slots, 9
    // give 32.
    while (size < std::size_t(count) * 2)
        size *= 2;
    return size;
}

std::uint32_t highHalf(std::size_t hash)
{
    return std::uint32_t(std::uint64_t(hash) >> 32);
}

} // namespace

MapAssetFirstIds::MapAssetFirstIds(const QList<LiveMapAsset>& assets)
    : m_assets(assets)
    , m_mask(tableSize(assets.size()) - 1)
    , m_table(m_mask + 1)
{ }

bool MapAssetFirstIds::isFirst(qsizetype i, std::size_t hash)
{
    const std::uint32_t high = highHalf(hash);
    std::size_t slot = hash & m_mask;
    for (; m_table[slot].position != 0; slot = (slot + 1) & m_mask) {
        const Slot& other = m_table[slot];
        if (other.hashHigh == high && m_assets[other.position - 1].assetId() == m_assets[i].assetId())
            return false;
    }
    m_table[slot] = {std::uint32_t(i + 1), high};
    return true;
}

} // namespace vantorel
