#pragma once

#include "sim/fleet.h"

#include <QList>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vantorel::sim {

/// An analogue input a tracker has wired: its number and the reading it drifts about.
struct AnalogueWire
{
    int input = 0;
    double base = 0;
    int span = 1; // tenths the reading drifts over
};

class AssetControlLedger;

/// The platform's JSON of an asset: the whole record of the fleet endpoints and the partial
/// record of a live update. With a ledger, the categories are the ones asset control holds.
class AssetJson
{
public:
    explicit AssetJson(const Fleet& fleet, const AssetControlLedger* ledger = nullptr)
        : m_fleet(fleet)
        , m_ledger(ledger)
    { }

    nlohmann::json full(const FleetAsset& a) const;
    /// What a new tracker report changes: location, status and, for tagged tools, the tag sightings.
    nlohmann::json partial(const FleetAsset& a) const;
    nlohmann::json location(const FleetAsset& a) const;
    nlohmann::json status(const FleetAsset& a) const;
    nlohmann::json beacons(const FleetAsset& a) const;

    /// The analogue inputs the asset's tracker has wired, lowest first; none for most assets.
    std::vector<AnalogueWire> analogueWires(const FleetAsset& a) const;
    /// A wire's reading (one decimal) after `engineMinutes` of running: it drifts slowly while
    /// the engine runs, differently per asset.
    static double analogueReading(int assetId, const AnalogueWire& wire, qint64 engineMinutes);

    /// "2024-06-11T03:04:05Z"
    static std::string isoTime(qint64 ms);

private:
    /// The asset's categories that the fleet knows, in their assigned order.
    QList<const FleetCategory*> categories(const FleetAsset& a) const;

    const Fleet& m_fleet;
    const AssetControlLedger* m_ledger = nullptr;
};

} // namespace vantorel::sim
