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
    if (const std::optional<QPointF> square = asset.mapSquare()) {
        values.squareX = square->x();
        values.squareY = square->y();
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
        && same(squareX, other.squareX) && same(squareY, other.squareY)
        && lastUpdatedMs == other.lastUpdatedMs && status == other.status;
}

FleetSnapshot::FleetSnapshot(qint64 revision, std::shared_ptr<const std::vector<AssetHotValues>> values,
                             std::shared_ptr<const QStringList> assetIds)
    : m_revision(revision)
    , m_values(std::move(values))
    , m_assetIds(std::move(assetIds))
{ }

FleetHotValues::FleetHotValues()
    : m_current(std::make_shared<std::vector<AssetHotValues>>())
{ }

void FleetHotValues::reset(std::vector<AssetHotValues> values)
{
    m_current = std::make_shared<std::vector<AssetHotValues>>(std::move(values));
    // The second array is made now, with the set: made by the first write that a view's
    // snapshot sends there, its pages (a thousand at 100,000 assets) would be taken in a merge.
    m_spare = std::make_shared<std::vector<AssetHotValues>>(*m_current);
    m_spareStale = false;
    m_spareBehind.clear();
}

void FleetHotValues::set(std::size_t place, const AssetHotValues& values)
{
    if (m_current.use_count() > 1)
        makeWritable();
    (*m_current)[place] = values;
    if (!m_spare || m_spareStale)
        return;
    m_spareBehind.push_back(place);
    // Past this, bringing the spare up to date costs as much as a copy. It is kept all the
    // same and copied over in place: a fresh one would take its pages in a merge.
    if (m_spareBehind.size() > m_current->size() / 4) {
        m_spareStale = true;
        m_spareBehind.clear();
    }
}

void FleetHotValues::makeWritable()
{
    if (m_spare && m_spare.use_count() == 1) {
        if (m_spareStale) {
            // Of one size: written where it lies.
            *m_spare = *m_current;
        } else {
            for (const std::size_t place : m_spareBehind)
                (*m_spare)[place] = (*m_current)[place];
        }
        m_spareStale = false;
        m_spareBehind.clear();
        std::swap(m_current, m_spare);
        return;
    }
    m_spare = m_current;
    m_current = std::make_shared<std::vector<AssetHotValues>>(*m_spare);
    m_spareStale = false;
    m_spareBehind.clear();
}

} // namespace vantorel
