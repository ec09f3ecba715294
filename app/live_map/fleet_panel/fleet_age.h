#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace vantorel {

/// The age text of rows, table cells and tooltips: "not reported" without a time, "just now"
/// under a minute (and for a time ahead of `nowMs`), then minutes, hours and, past 23 hours, days.
QString fleetAge(std::optional<qint64> timeMs, qint64 nowMs);

/// The freshness strip's age text: "just now" under 15 s (and ahead of `nowMs`), then seconds,
/// minutes, hours and days in the short form ("15s ago").
QString fleetRelativeAge(qint64 timeMs, qint64 nowMs);

} // namespace vantorel
