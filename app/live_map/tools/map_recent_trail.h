#pragma once

#include "core/json.h"
#include "live_map/client/tagged_tool.h"

#include <QList>

#include <optional>

namespace vantorel {

/// What the trail reads of one history record.
struct MapTrailRecord
{
    qint64 timeUs = 0; // microseconds since the epoch
    std::optional<double> latitude;
    std::optional<double> longitude;
    Json fixStatus; // the record's "fix_status" as the platform sent it; null when absent

    /// Both coordinates, within range, and not both at 0.
    bool hasPosition() const;
};

/// The recent-movement trail of records in time order between `fromUs` and `toUs` (both
/// included): lines of at least two points that leave out records without a usable fix and do
/// not bridge gaps of more than ten minutes.
QList<QList<GeoPoint>> recentTrailSegments(const QList<MapTrailRecord>& records, qint64 fromUs, qint64 toUs);

} // namespace vantorel
