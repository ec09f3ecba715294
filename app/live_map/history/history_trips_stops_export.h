#pragma once

#include "live_map/history/history_trips_stops_report.h"
#include "live_map/history_replay/history_exports.h"

#include <QTimeZone>

#include <memory>

namespace vantorel {

/// A trips-and-stops report as the exports read it, with local times in `zone`.
std::shared_ptr<const HistoryExportReport>
historyTripsStopsExportReport(std::shared_ptr<const HistoryTripsStopsReport> report,
                              const QTimeZone& zone = QTimeZone::systemTimeZone());

/// The exports' builder for a history and its trips section when no panel has a report open.
HistoryExportReportBuilder historyTripsStopsExportBuilder(const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace vantorel
