/*
 * Turns one customer site or delivery stop, held as JSON, into the title, subtitle and optional
 * camera point of a sheet row. Fields are looked up by pointer, so an absent field reaches the
 * value readers as null. A row whose coordinates fail the checks is still built, only without a
 * point.
 */
#include "live_map/controls/map_client_sheets.h"

#include "live_map/client/asset_values.h"

#include <cmath>

namespace vantorel {

namespace {

// The result points into `object`, so it must not outlive it.
const Json* member(const Json& object, const char* name)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

} // namespace

std::optional<GeoPoint> mapSheetPoint(const Json* latitude, const Json* longitude)
{
    const std::optional<double> lat = asset_values::number(latitude);
    const std::optional<double> lng = asset_values::number(longitude);
    // Zero on one axis alone is kept: (0, 12.5) gives a point, while (0, 0) and (91, 10) give
    // none.
    if (!lat || !lng || std::abs(*lat) > 90 || std::abs(*lng) > 180 || (*lat == 0 && *lng == 0))
        return std::nullopt;
    return GeoPoint{*lat, *lng};
}

MapSheetRow mapSiteRow(const Json& site)
{
    const Json* onHire = member(site, "on_hire");
    // A missing or null count reads "0 on hire".
    const QString hire = onHire && !onHire->is_null() ? asset_values::text(onHire) : QStringLiteral("0");
    return {.title = asset_values::text(member(site, "site_name")),
            .subtitle = asset_values::text(member(site, "customer")) + QStringLiteral(" · ") + hire
                + QStringLiteral(" on hire"),
            .point = mapSheetPoint(member(site, "lat"), member(site, "lng"))};
}

MapSheetRow mapDeliveryStopRow(const Json& stop)
{
    QString subtitle =
        asset_values::text(member(stop, "type")) + QStringLiteral(" · ") + asset_values::text(member(stop, "status"));
    const Json* eta = member(stop, "eta");
    if (eta && !eta->is_null())
        subtitle += QStringLiteral(" · ETA ") + asset_values::text(eta);
    const Json* located = member(stop, "located");
    // Only an explicit false adds the note; a missing or non-boolean field adds nothing.
    if (located && located->is_boolean() && !located->get<bool>())
        subtitle += QStringLiteral(" · No mapped location");
    return {.title = asset_values::text(member(stop, "seq")) + QStringLiteral(". ")
                + asset_values::text(member(stop, "label")),
            .subtitle = subtitle,
            .point = mapSheetPoint(member(stop, "lat"), member(stop, "lng"))};
}

} // namespace vantorel
