#pragma once

#include "sim/fleet.h"

#include <QHash>
#include <QList>
#include <QString>

namespace vantorel::sim {

/// What asset control holds of one asset beside the fleet: its categories, its allocated site
/// and the revision that every change raises.
struct AssetControlRecord
{
    QList<int> categoryIds;
    int siteId = 0; // 0: no site
    int revision = 1;
};

/// The asset-control side of the platform: editor data and revisions of the fleet's assets,
/// and the switch of a platform that does not serve native asset control.
class AssetControlLedger
{
public:
    explicit AssetControlLedger(Fleet& fleet)
        : m_fleet(fleet)
    { }

    /// The record of an asset, made from the fleet on first use.
    AssetControlRecord& record(const FleetAsset& asset);
    /// The record of an asset asset control has read or changed; none before that.
    const AssetControlRecord* find(const FleetAsset& asset) const;
    /// "<asset id>:<revision>": changes with every change of the asset.
    QString revisionText(const FleetAsset& asset);
    /// Raises an asset's revision, as a change made elsewhere would.
    void touch(const FleetAsset& asset) { ++record(asset).revision; }

    /// 0, or the status (405, 501) with which every asset-control endpoint answers.
    int unavailableStatus = 0;

private:
    Fleet& m_fleet;
    QHash<int, AssetControlRecord> m_records;
};

} // namespace vantorel::sim
