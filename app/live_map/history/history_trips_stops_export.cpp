/*
 * Adapts a trips-and-stops report to the interface the exports read. A caller either wraps a
 * report it already has or takes a builder that makes one from a history and its trips section;
 * both end in the same adapter, which adds the time zone.
 */
#include "live_map/history/history_trips_stops_export.h"

namespace vantorel {

namespace {

// Shares ownership of the report, so it stays alive if the panel moves on to a newer one. The
// report must not be null, as no method checks it.
class TripsStopsExportReport final : public HistoryExportReport
{
public:
    TripsStopsExportReport(std::shared_ptr<const HistoryTripsStopsReport> report, QTimeZone zone)
        : m_report(std::move(report))
        , m_zone(std::move(zone))
    { }

    bool truncated() const override { return m_report->truncated(); }

    Json exportRows(const QHash<QString, QString>& locationLabels, bool useKilometres, bool stopsOnly) const override
    {
        Json rows = Json::array();
        // The list is a temporary owned by this loop, so its rows can be moved out.
        for (Json& row : m_report->exportRows(locationLabels, useKilometres, stopsOnly, m_zone))
            rows.push_back(std::move(row));
        return rows;
    }

    Json summary() const override { return m_report->summary(); }

private:
    std::shared_ptr<const HistoryTripsStopsReport> m_report;
    QTimeZone m_zone;
};

} // namespace

std::shared_ptr<const HistoryExportReport>
historyTripsStopsExportReport(std::shared_ptr<const HistoryTripsStopsReport> report, const QTimeZone& zone)
{
    return std::make_shared<const TripsStopsExportReport>(std::move(report), zone);
}

HistoryExportReportBuilder historyTripsStopsExportBuilder(const QTimeZone& zone)
{
    // The zone is captured by copy because the builder can run after the caller's reference is
    // gone. A section that is not an object is passed on as null.
    return [zone](const AssetHistory& history, const Json& trips) {
        return historyTripsStopsExportReport(
            std::make_shared<const HistoryTripsStopsReport>(history, trips.is_object() ? &trips : nullptr), zone);
    };
}

} // namespace vantorel
