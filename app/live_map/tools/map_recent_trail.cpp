/*
 * Cuts history records into lines in one pass: a line grows until a record without a usable
 * position, a refused fix status or a long gap ends it.
 */
#include "live_map/tools/map_recent_trail.h"

#include "live_map/client/asset_values.h"

#include <cmath>

namespace vantorel {

namespace {

constexpr qint64 longestGapUs = 600'000'000;

QString fixText(const Json& value)
{
    return value.is_null() ? QStringLiteral("null") : asset_values::text(&value);
}

} // namespace

bool MapTrailRecord::hasPosition() const
{
    // A NaN coordinate fails the range comparisons. Values within 1e-10 of zero are refused only
    // as a pair, so 0, 30 is still a position.
    return latitude && longitude && std::abs(*latitude) <= 90 && std::abs(*longitude) <= 180
        && !(std::abs(*latitude) < 1e-10 && std::abs(*longitude) < 1e-10);
}

QList<QList<GeoPoint>> recentTrailSegments(const QList<MapTrailRecord>& records, qint64 fromUs, qint64 toUs)
{
    QList<QList<GeoPoint>> segments;
    QList<GeoPoint> current;
    const MapTrailRecord* previous = nullptr;
    const auto end = [&] {
        if (current.size() >= 2)
            segments.append(current);
        current.clear();
        previous = nullptr;
    };
    for (const MapTrailRecord& record : records) {
        if (record.timeUs < fromUs || record.timeUs > toUs)
            continue;
        if (!record.hasPosition()) {
            end();
            continue;
        }
        const QString fix = fixText(record.fixStatus);
        if (fix == QLatin1String("0") || fix == QLatin1String("5")) {
            end();
            continue;
        }
        if (previous && record.timeUs - previous->timeUs > longestGapUs)
            end();
        const GeoPoint point{*record.latitude, *record.longitude};
        // A repeated point is not added, but its record still moves `previous` on. An hour at one
        // spot with a record each minute therefore leaves the line unbroken.
        if (current.isEmpty() || current.last() != point)
            current.append(point);
        previous = &record;
    }
    end();
    return segments;
}

} // namespace vantorel
