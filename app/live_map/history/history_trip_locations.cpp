#include "live_map/history/history_trip_locations.h"

#include "core/json.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/history_data/history_panels.h"

#include <cmath>

namespace vantorel {

namespace history_trip_locations {

std::optional<QString> recordedAddress(const std::optional<QString>& value)
{
    if (!value || value->size() > 1000)
        return std::nullopt;
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> recordedAddress(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return recordedAddress(jsonQString(value->get<std::string>()));
}

bool sameCoordinate(double a, double b)
{
    return std::round(a * 100000) == std::round(b * 100000);
}

} // namespace history_trip_locations

using history_trip_locations::recordedAddress;
using history_trip_locations::sameCoordinate;

namespace {

std::optional<std::pair<double, double>> summaryPosition(const Json& summary, bool finish)
{
    const std::optional<double> lat = asset_history_detail::number(jsonMember(summary, finish ? "end_lat" : "start_lat"));
    const std::optional<double> lon = asset_history_detail::number(jsonMember(summary, finish ? "end_lon" : "start_lon"));
    if (!lat || !lon)
        return std::nullopt;
    AssetActivityLocation probe;
    probe.latitude = lat;
    probe.longitude = lon;
    if (!probe.hasPosition())
        return std::nullopt;
    return std::pair{*lat, *lon};
}

const AssetHistoryRecord& boundary(const AssetHistoryTrip& trip, bool finish)
{
    if (!finish)
        return trip.records().first();
    return trip.closingRecord() ? *trip.closingRecord() : trip.records().last();
}

// Looser than hasPosition(): only coordinates within 1e-10 of 0, 0 count as a missing fix here.
bool exactPosition(const AssetHistoryRecord& record)
{
    if (!record.latitude || !record.longitude)
        return false;
    const double lat = *record.latitude;
    const double lon = *record.longitude;
    if (!(std::abs(lat) <= 90) || !(std::abs(lon) <= 180))
        return false;
    return !(std::abs(lat) < 1e-10 && std::abs(lon) < 1e-10);
}

std::optional<AssetHistoryRecord> exactBoundaryRecord(const Json& summary, const AssetHistory& history, bool finish)
{
    const std::optional<HistoryTimeUs> start = history_panels::parseTime(jsonMember(summary, "start"));
    const std::optional<HistoryTimeUs> end = history_panels::parseTime(jsonMember(summary, "end"));
    if (!start || !end || *end <= *start)
        return std::nullopt;
    const Json* type = jsonMember(summary, "type");
    if (!type || !type->is_string())
        return std::nullopt;
    AssetHistoryTripType kind;
    if (type->get_ref<const std::string&>() == "ignition")
        kind = AssetHistoryTripType::ignition;
    else if (type->get_ref<const std::string&>() == "movement")
        kind = AssetHistoryTripType::movement;
    else
        return std::nullopt;
    const HistoryTimeUs at = finish ? *end : *start;
    for (const AssetHistoryTrip& trip : history.summaryTrips()) {
        if (trip.type() != kind || trip.startTime() != *start || trip.endTime() != *end)
            continue;
        const AssetHistoryRecord& candidate = boundary(trip, finish);
        if (candidate.time == at && exactPosition(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<AssetHistoryRecord> tripBoundaryRecord(const HistoryTripStopTimelineEntry& entry, bool finish,
                                                     const AssetHistory& history)
{
    if (const Json* summary = entry.summary()) {
        std::optional<AssetHistoryRecord> exact = exactBoundaryRecord(*summary, history, finish);
        if (!exact)
            return std::nullopt;
        const std::optional<std::pair<double, double>> given = summaryPosition(*summary, finish);
        if (!given)
            return exact;
        if (sameCoordinate(*exact->latitude, given->first) && sameCoordinate(*exact->longitude, given->second))
            return exact;
        return std::nullopt;
    }
    const AssetHistoryTrip* trip = entry.calculatedTrip();
    if (!trip)
        return std::nullopt;
    const AssetHistoryRecord& candidate = boundary(*trip, finish);
    if (!candidate.hasPosition())
        return std::nullopt;
    return candidate;
}

AssetActivityLocation tripBoundaryLocation(const HistoryTripStopTimelineEntry& entry, bool finish,
                                           const AssetHistory& history)
{
    AssetActivityLocation place;
    place.label = finish ? QStringLiteral("Finish") : QStringLiteral("Start");
    if (const Json* summary = entry.summary()) {
        place.address = recordedAddress(jsonMember(*summary, finish ? "end_address" : "start_address"));
        if (const std::optional<std::pair<double, double>> given = summaryPosition(*summary, finish)) {
            place.latitude = given->first;
            place.longitude = given->second;
            return place;
        }
        if (const std::optional<AssetHistoryRecord> exact = exactBoundaryRecord(*summary, history, finish)) {
            if (!place.address)
                place.address = recordedAddress(exact->address());
            place.latitude = exact->latitude;
            place.longitude = exact->longitude;
        }
        return place;
    }
    if (const AssetHistoryTrip* trip = entry.calculatedTrip()) {
        const AssetHistoryRecord& record = boundary(*trip, finish);
        place.address = recordedAddress(record.address());
        place.latitude = record.latitude;
        place.longitude = record.longitude;
    }
    return place;
}

} // namespace

AssetActivityLocation historyStopLocation(const AssetHistoryStop& stop)
{
    AssetActivityLocation place;
    place.label = QStringLiteral("Stop");
    place.address = recordedAddress(stop.address());
    place.latitude = stop.latitude();
    place.longitude = stop.longitude();
    return place;
}

std::optional<AssetHistoryRecord> historyTripStartRecord(const HistoryTripStopTimelineEntry& entry,
                                                         const AssetHistory& history)
{
    return tripBoundaryRecord(entry, false, history);
}

std::optional<AssetHistoryRecord> historyTripFinishRecord(const HistoryTripStopTimelineEntry& entry,
                                                          const AssetHistory& history)
{
    return tripBoundaryRecord(entry, true, history);
}

AssetActivityLocation historyTripStartLocation(const HistoryTripStopTimelineEntry& entry, const AssetHistory& history)
{
    return tripBoundaryLocation(entry, false, history);
}

AssetActivityLocation historyTripFinishLocation(const HistoryTripStopTimelineEntry& entry, const AssetHistory& history)
{
    return tripBoundaryLocation(entry, true, history);
}

struct HistoryTripLocationRepository::State
{
    std::function<bool()> isActive;
    std::unique_ptr<NativeAssetActivityLocationRepository> inner;
    bool disposed = false;
};

HistoryTripLocationRepository::HistoryTripLocationRepository(LiveMapApi& api, LiveMapApi::SessionReader sessionSource,
                                                             std::function<bool()> isActive,
                                                             AssetActivityLocationOptions options)
    : m_state(std::make_shared<State>())
{
    m_state->isActive = isActive;
    options.expectedWebsiteUserId.reset();
    m_state->inner = std::make_unique<NativeAssetActivityLocationRepository>(api, std::move(sessionSource),
                                                                             std::move(isActive), std::move(options));
}

HistoryTripLocationRepository::~HistoryTripLocationRepository()
{
    dispose();
}

QCoro::Task<std::optional<QString>> HistoryTripLocationRepository::resolve(AssetActivityLocation location)
{
    const std::shared_ptr<State> state = m_state;
    if (state->disposed || !state->isActive || !state->isActive())
        throw LiveMapException(history_trip_locations::noLongerVisible.toString());
    if (const std::optional<QString> recorded = recordedAddress(location.address))
        co_return recorded;
    if (!location.hasPosition())
        co_return std::nullopt;
    AssetActivityItem item;
    item.id = QStringLiteral("history-trip-location");
    item.kind = AssetActivityKind::trip;
    item.title = QStringLiteral("Trip location");
    item.start = 0;
    item.source = AssetActivitySource::platform;
    item.storedLocations = {location};
    const QList<ResolvedAssetActivityLocation> resolved = co_await state->inner->resolve(item);
    co_return resolved.isEmpty() ? std::nullopt : resolved.first().address;
}

void HistoryTripLocationRepository::dispose()
{
    if (m_state->disposed)
        return;
    m_state->disposed = true;
    m_state->inner->dispose();
}

} // namespace vantorel
