// The map tools' geofences and delivery routes: whatever a reply holds, each circle is kept only
// with a usable id, a point on the globe and a positive radius, each route's stops are objects
// and its line points on the globe, its colour opaque; and nothing throws.
#include "fuzz/fuzz_target.h"

#include "core/json.h"
#include "live_map/tools/map_tool_records.h"

#include <cmath>
#include <cstdlib>

using namespace vantorel;

namespace {

bool onTheGlobe(const GeoPoint& point)
{
    return std::abs(point.latitude) <= 90 && std::abs(point.longitude) <= 180;
}

const Json* toolList(const Json& reply, const char* name)
{
    const Json* list = reply.is_object() ? jsonMember(reply, name) : nullptr;
    return list && list->is_array() ? list : nullptr;
}

} // namespace

VANTOREL_FUZZ_TARGET(map_tools)(const std::uint8_t* data, std::size_t size)
{
    Json reply;
    try {
        reply = decodeJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const JsonDecodeError&) {
        return 0;
    }
    if (const Json* zones = toolList(reply, "geofences")) {
        for (const Json& object : *zones) {
            const std::optional<MapGeofence> zone = MapGeofence::fromJson(object);
            if (!zone)
                continue;
            if (!isMapToolId(zone->id) || !onTheGlobe(zone->point) || !(zone->radius > 0)
                || (zone->notificationId && !isMapToolId(*zone->notificationId)) || zone->linkedCount < 0)
                std::abort();
            (void)zone->standalone();
            (void)zone->clientName();
        }
    }
    if (const Json* groups = toolList(reply, "groups")) {
        for (const Json& object : *groups) {
            if (!object.is_object())
                continue;
            const MapDeliveryGroup group = MapDeliveryGroup::fromJson(object);
            if (!group.colour.isValid() || group.colour.alpha() != 255)
                std::abort();
            for (const Json& stop : group.stops)
                if (!stop.is_object())
                    std::abort();
            for (const GeoPoint& point : group.line)
                if (!onTheGlobe(point))
                    std::abort();
        }
    }
    if (const Json* alerts = toolList(reply, "notifications"))
        for (const Json& object : *alerts)
            (void)checkedMapAlert(object);
    return 0;
}
