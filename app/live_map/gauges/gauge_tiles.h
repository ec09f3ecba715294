#pragma once

#include "live_map/gauges/gauge_definitions.h"
#include "live_map/gauges/gauge_presentation.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace vantorel {

/// The equal tiles' arrangement, texts and colours; the tiles draw what these return.
namespace gauge_tiles {

struct Grid
{
    int columns = 1;
    double tileWidth = 0;
    double tileHeight = 0;
};
/// Columns and tile size for `width` (700 when unbounded), never more than `maxColumns`.
Grid grid(std::optional<double> width, int maxColumns, bool compact, bool tinted, double textScale);

/// The display value with thousands separators in the whole part of a usable number.
QString displayValue(const GaugeValue& value);
/// The display value, then the unit when the reading has a value and a unit.
QString readingWithUnit(const GaugeValue& value);
/// The tint by the first word the key holds; `brand` for none. Mixed 35 % toward white
/// outside the light theme.
QColor tint(const QString& key, const QColor& brand, bool lightTheme);
/// The amber of a warning: darker on the light theme's solid surfaces.
QColor warningColour(bool lightTheme, bool glass);
/// "CAN", "Counter", "Tracker" or "Meter", " · ", and the reading's age or "Time unavailable".
QString footer(const GaugeValue& value, qint64 nowMs);
/// The state icon's tooltip, or empty for a reading without states.
QString statesTooltip(const GaugeValue& value, qint64 nowMs);
/// What assistive technology reads for a tile.
QString description(const GaugeValue& value, qint64 nowMs);
/// Local time as "16/12/2026 08:00:00 AEST".
QString localTimestamp(qint64 timeMs);
/// Where the dial draws in a w by h box. Angles are degrees clockwise from pointing right.
struct DialGeometry
{
    double centreX = 0;
    double centreY = 0;
    /// 0 or less: nothing is drawn.
    double radius = 0;
    /// The value arc's sweep from the left end over the top.
    double sweep = 0;
    double needleAngle = 180;
    double needleLength = 0;
};
DialGeometry dialGeometry(double width, double height, double fraction);

/// The tiles' details: "Reading state" and "Received" always.
QList<gauge_presentation::DetailField> detailFields(const GaugeValue& value, qint64 nowMs, bool live);

} // namespace gauge_tiles
} // namespace vantorel
