#include "live_map/client/fleet_snapshot.h"

#include "live_map/client/live_map_asset.h"

#include <cstring>

namespace vantorel {

AssetHotValues AssetHotValues::of(const LiveMapAsset& asset)
{
    AssetHotValues values;
    if (const std::optional<GeoPoint> position = asset.mapPosition()) {
        values.latitude = position->latitude;
        values.longitude = position->longitude;
    }
    values.heading = asset.heading().value_or(none);
    values.lastUpdatedMs = asset.lastUpdatedMs();
    values.status = asset.status();
    return values;
}

bool AssetHotValues::operator==(const AssetHotValues& other) const
{
    // Bitwise for the numbers, so that two missing values (NaN) compare equal.
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    return same(latitude, other.latitude) && same(longitude, other.longitude) && same(heading, other.heading)
        && lastUpdatedMs == other.lastUpdatedMs && status == other.status;
}

FleetSnapshot::FleetSnapshot(qint64 revision, std::shared_ptr<const std::vector<AssetHotValues>> values,
                             std::shared_ptr<const QStringList> assetIds)
    : m_revision(revision)
    , m_values(std::move(values))
    , m_assetIds(std::move(assetIds))
{ }

} // namespace vantorel
