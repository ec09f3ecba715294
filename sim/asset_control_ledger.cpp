#include "sim/asset_control_ledger.h"

namespace vantorel::sim {

AssetControlRecord& AssetControlLedger::record(const FleetAsset& asset)
{
    auto it = m_records.find(asset.id);
    if (it == m_records.end()) {
        AssetControlRecord fresh;
        if (m_fleet.category(asset.categoryId))
            fresh.categoryIds = {asset.categoryId};
        fresh.siteId = m_fleet.site(asset.siteId) ? asset.siteId : 0;
        it = m_records.insert(asset.id, fresh);
    }
    return *it;
}

const AssetControlRecord* AssetControlLedger::find(const FleetAsset& asset) const
{
    const auto it = m_records.constFind(asset.id);
    return it == m_records.cend() ? nullptr : &*it;
}

QString AssetControlLedger::revisionText(const FleetAsset& asset)
{
    return QStringLiteral("%1:%2").arg(asset.id).arg(record(asset).revision);
}

} // namespace vantorel::sim
