#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace vantorel {

// The texts the insights tab shows its figures in; none depends on the locale.

/// "05/03/2024": day and month padded, the date's own calendar day (insights dates are UTC days).
QString insightsDateText(QDate date);

enum class InsightsTimestampForm { Panel, Table };

/// The instant in `zone` (the device's by default) as "05/03/2024 09:30"; the panel form adds
/// " (local time)".
QString insightsTimestampText(const QDateTime& instant, InsightsTimestampForm form,
                              const QTimeZone& zone = QTimeZone::systemTimeZone());

/// A whole value without decimals, any other with exactly one: 12, 12.5, 12.0 (of 12.04).
QString insightsNumberText(double value);

/// A minute total of a tile: "<1 min", "59 min", "2h 5m".
QString insightsMinutesText(double minutes);

/// A day's duration in tooltips and table cells: "0 min", "<1 s", "30s", "1 min 30s",
/// "1h 2 min 5s", "45 min", "1h 0m".
QString assetInsightsDuration(double minutes);

} // namespace vantorel
