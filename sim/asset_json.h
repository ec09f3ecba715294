#pragma once

#include "sim/fleet.h"

#include <nlohmann/json.hpp>
#include <string>

namespace vantorel::sim {

/// The platform's JSON of an asset: the whole record of the fleet endpoints and the partial
/// record of a live update.
class AssetJson
{
public:
    explicit AssetJson(const Fleet& fleet)
        : m_fleet(fleet)
    { }

    nlohmann::json full(const FleetAsset& a) const;
    /// What a new tracker report changes: location, status and, for tagged tools, the tag sightings.
    nlohmann::json partial(const FleetAsset& a) const;
    nlohmann::json location(const FleetAsset& a) const;
    nlohmann::json status(const FleetAsset& a) const;
    nlohmann::json beacons(const FleetAsset& a) const;

    /// "2024-06-11T03:04:05Z"
    static std::string isoTime(qint64 ms);

private:
    const Fleet& m_fleet;
};

} // namespace vantorel::sim
