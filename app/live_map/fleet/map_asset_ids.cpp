#include "live_map/fleet/map_asset_ids.h"

namespace vantorel {

namespace {

std::size_t tableSize(qsizetype count)
{
    std::size_t size = 16;
    while (size < std::size_t(count) * 2)
        size *= 2;
    return size;
}

} // namespace

MapAssetFirstIds::MapAssetFirstIds(const QList<LiveMapAsset>& assets)
    : m_assets(assets)
    , m_mask(tableSize(assets.size()) - 1)
    , m_table(m_mask + 1, -1)
    , m_hashes(std::size_t(assets.size()))
{ }

bool MapAssetFirstIds::isFirst(qsizetype i, std::size_t hash)
{
    m_hashes[std::size_t(i)] = hash;
    std::size_t slot = hash & m_mask;
    for (; m_table[slot] >= 0; slot = (slot + 1) & m_mask) {
        const qsizetype other = m_table[slot];
        if (m_hashes[std::size_t(other)] == hash && m_assets[other].assetId() == m_assets[i].assetId())
            return false;
    }
    m_table[slot] = i;
    return true;
}

} // namespace vantorel
