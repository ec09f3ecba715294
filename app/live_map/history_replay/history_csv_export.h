#pragma once

#include "live_map/client/asset_history_window.h"
#include "live_map/history_data/asset_history.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>

namespace vantorel::history_csv {

/// The shortest digits that read back as the same double: decimal from 1e-6 up to below 1e21
/// with at least one digit after the point (151.0), exponent form otherwise (1e-7, 1e+21);
/// a negative zero keeps its sign (-0.0).
QString numberText(double value);
/// numberText() appended as bytes.
void appendNumberText(QByteArray& out, double value);

/// One quoted cell. A cell that a spreadsheet would read as a formula (its first character "=",
/// "+", "@", "-", a tab or a carriage return) gets a leading "'", numbers included: -33.5 is
/// written "'-33.5".
QString textCell(const QString& text);
QString numberCell(const QString& digits);

/// A record time in `zone` without a zone suffix: milliseconds, and microseconds only when
/// they are not zero.
QString localTime(HistoryTimeUs time, const QTimeZone& zone);

/// The whole file: byte-order mark, a header of the fixed columns and every property key
/// sorted, one row per record, CRLF between rows. Pure; runs on any thread.
QByteArray csv(const AssetHistory& history, const QTimeZone& zone);

/// The asset's reference when not empty, else its name, with every character outside
/// A-Z, a-z, 0-9, "_" and "-" made "_".
QString fileStem(const QString& reference, const QString& name);
/// YYYY-MM-DD of the window's start in the zone it is held in.
QString fileDate(const AssetHistoryWindow& window);

} // namespace vantorel::history_csv
