/*
 * Computes what equal tiles show: their grid, number texts, colours, footers, details and the
 * shape of the dial. State words and source names come from gauge_presentation, so tiles and
 * compact cells agree on them, while number grouping, date format and the list of details are
 * decided here. displayValue() feeds readingWithUnit(), which together with footer() makes up
 * description(). The functions work from their arguments alone, so equal arguments and time zone
 * give equal results.
 */
#include "live_map/gauges/gauge_tiles.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace vantorel::gauge_tiles {

Grid grid(std::optional<double> width, int maxColumns, bool compact, bool tinted, double textScale)
{
    // Text scaled below 1 does not shrink the tiles.
    const double s = std::max(1.0, textScale);
    const double w = width.value_or(700);
    const double minimum = compact ? 150 : 190;
    Grid g;
    // With gaps of 10, n tiles fit while n * minimum + (n - 1) * 10 stays within the width, which
    // is why 10 is added on both sides of the division. A width of 700 with tiles of at least 190
    // gives 710 / 200, so 3 columns, each 226.67 wide. The outer maximum keeps one column even for
    // a `maxColumns` of 0, and so keeps the next line from dividing by zero.
    g.columns = std::max(1, std::min(maxColumns, int(std::floor((w + 10) / (minimum * s + 10)))));
    g.tileWidth = std::max(0.0, (w - (g.columns - 1) * 10) / g.columns);
    // Compact takes precedence over tinted. At text scale 1.5 a plain tile is 156 + 56 = 212 high.
    g.tileHeight = (compact ? 122 : tinted ? 176 : 156) + (s - 1) * 112;
    return g;
}

QString displayValue(const GaugeValue& value)
{
    QString shown = gaugeDisplayValue(value);
    // Only numbers are grouped; placeholder and plain texts pass through as they are.
    if (!value.isUsable() || !value.number())
        return shown;
    // Matches a digit followed by complete groups of three up to the end of the digits: 1234567
    // becomes 1,234,567.
    static const QRegularExpression thousands(QStringLiteral("(\\d)(?=(\\d{3})+(?!\\d))"));
    // The whole part is cut off first, or the decimals would be grouped too: 1234.5678 becomes
    // 1,234.5678.
    const qsizetype dot = shown.indexOf(u'.');
    QString whole = dot < 0 ? shown : shown.left(dot);
    whole.replace(thousands, QStringLiteral("\\1,"));
    return dot < 0 ? whole : whole + shown.mid(dot);
}

QString readingWithUnit(const GaugeValue& value)
{
    const QString shown = displayValue(value);
    if (value.isUsable() && !value.unit.isEmpty())
        return shown + u' ' + value.unit;
    return shown;
}

QColor tint(const QString& key, const QColor& brand, bool lightTheme)
{
    struct Word
    {
        const char* word;
        QRgb colour;
    };
    static const Word words[] = {
        {"fuel", 0xFFB9770E},   {"volt", 0xFF8B3FBF},   {"battery", 0xFF8B3FBF}, {"temp", 0xFFD9622B},
        {"cellular", 0xFF1E8449}, {"signal", 0xFF1E8449}, {"odo", 0xFF4F57CF},    {"altitude", 0xFF4F57CF},
    };
    const QString lower = key.toLower();
    QColor colour = brand;
    // The order of the table decides, not the order within the key: "temp_fuel" takes the colour
    // of "fuel". A word also matches inside a longer one.
    for (const Word& w : words) {
        if (lower.contains(QLatin1String(w.word))) {
            colour = QColor::fromRgba(w.colour);
            break;
        }
    }
    if (lightTheme)
        return colour;
    // Moves a channel 35 % of its way to 255: 100 becomes 154, and 255 stays. The brand colour is
    // lightened as well; opacity is kept.
    const auto toWhite = [](int c) { return int(std::lround(c + (255 - c) * 0.35)); };
    return QColor(toWhite(colour.red()), toWhite(colour.green()), toWhite(colour.blue()), colour.alpha());
}

QColor warningColour(bool lightTheme, bool glass)
{
    // On glass the lighter amber is used in the light theme too.
    return QColor::fromRgba(lightTheme && !glass ? 0xFF885B09 : 0xFFF4C571);
}

namespace {

QString sourceWord(GaugeSource source)
{
    // Shortens "CAN bus" for the footer; detailFields() keeps the full name.
    return source == GaugeSource::can ? QStringLiteral("CAN") : gauge_presentation::sourceLabel(source);
}

} // namespace

QString footer(const GaugeValue& value, qint64 nowMs)
{
    return sourceWord(value.source) + QStringLiteral(" · ")
        + (value.recordTimeMs ? gaugeAge(*value.recordTimeMs, nowMs) : QStringLiteral("Time unavailable"));
}

QString statesTooltip(const GaugeValue& value, qint64 nowMs)
{
    const QStringList states = gauge_presentation::readingStates(value, nowMs);
    if (states.isEmpty())
        return {};
    return states.join(QStringLiteral(" · ")) + QStringLiteral(". Tap for details.");
}

QString description(const GaugeValue& value, qint64 nowMs)
{
    QStringList parts{value.label + QStringLiteral(", ") + readingWithUnit(value), footer(value, nowMs)};
    parts.append(gauge_presentation::readingStates(value, nowMs));
    parts.append(QStringLiteral("Tap for details"));
    return parts.join(QStringLiteral(". "));
}

QString localTimestamp(qint64 timeMs)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(timeMs).toLocalTime();
    return local.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + u' ' + local.timeZoneAbbreviation();
}

DialGeometry dialGeometry(double width, double height, double fraction)
{
    // The finite test has to come first, since clamping NaN would return NaN. Infinity counts as 0
    // too, not as a full dial.
    const double f = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
    DialGeometry d;
    // A box of 100 by 60 puts the centre at (50, 58) with radius 44 and needle length 34. Fraction
    // 0.25 gives a sweep of 45 and a needle angle of 225, which points up and to the left.
    d.centreX = width / 2;
    d.centreY = height - 2;
    d.radius = std::min(width / 2, height) - 4 - 2;
    d.sweep = f * 180;
    d.needleAngle = 180 + f * 180;
    d.needleLength = d.radius - 10;
    return d;
}

QList<gauge_presentation::DetailField> detailFields(const GaugeValue& value, qint64 nowMs, bool live)
{
    QList<gauge_presentation::DetailField> fields;
    QStringList states;
    if (!live)
        states.append(QStringLiteral("Updates paused"));
    states.append(gauge_presentation::readingStates(value, nowMs));
    // Unlike the compact details, this fills the state line for meter readings as well.
    if (states.isEmpty())
        states.append(value.recordTimeMs ? QStringLiteral("Current reading")
                                         : QStringLiteral("Reading time unavailable"));
    fields.append({QStringLiteral("Reading state"), states.join(QStringLiteral(" · "))});
    if (!value.recordTimeMs) {
        fields.append({QStringLiteral("Recorded"), QStringLiteral("Time unavailable")});
    } else {
        fields.append({QStringLiteral("Reading age"),
                       gaugeAge(*value.recordTimeMs, nowMs) + (live ? QString() : QStringLiteral(" at last update"))});
        fields.append({QStringLiteral("Recorded"), localTimestamp(*value.recordTimeMs)});
    }
    // Shown even when it equals the recorded time or is missing, so the line keeps its place in
    // the list.
    fields.append({QStringLiteral("Received"), value.receiveTimeMs ? localTimestamp(*value.receiveTimeMs)
                                                                   : QStringLiteral("Time unavailable")});
    if (value.reason)
        fields.append({QStringLiteral("Reading issue"), *value.reason});
    fields.append({QStringLiteral("Source"), gauge_presentation::sourceLabel(value.source)});
    return fields;
}

} // namespace vantorel::gauge_tiles
