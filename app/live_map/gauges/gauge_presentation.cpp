/*
 * Turns one gauge reading into the words a view shows and arranges readings into lines for a
 * compact panel. The functions keep no changing state: the caller passes in the time, so texts
 * built with the same `nowMs` agree on what is stale. readingStates() supplies the state words
 * that cellDescription() and detailFields() weave into longer texts, while isMuted() and
 * clockTooltip() ask the reading directly. compactRows() returns indices into the list it was
 * given, so its rows mean something only beside that same list in the same order.
 */
#include "live_map/gauges/gauge_presentation.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace vantorel::gauge_presentation {

QStringList readingStates(const GaugeValue& value, qint64 nowMs)
{
    // The states do not exclude each other: a held reading that is also stale and carries a fault
    // gives three entries.
    QStringList states;
    if (!value.isUsable())
        states.append(QStringLiteral("No reading"));
    if (value.held)
        states.append(QStringLiteral("Held reading"));
    if (value.isStale(nowMs))
        states.append(QStringLiteral("Outdated reading"));
    if (value.warning())
        states.append(value.fault ? QStringLiteral("Tracker fault") : QStringLiteral("Warning reading"));
    return states;
}

QString shortLabel(const GaugeValue& value)
{
    static const QHash<QString, QString> fixed{
        {QStringLiteral("__telematics__battery_voltage"), QStringLiteral("Battery")},
        {QStringLiteral("__telematics__external_voltage"), QStringLiteral("Voltage")},
        {QStringLiteral("__telematics__temperature"), QStringLiteral("Temp")},
        {QStringLiteral("__telematics__cellular_quality"), QStringLiteral("Signal")},
        {QStringLiteral("__telematics__altitude"), QStringLiteral("Altitude")},
    };
    // The fixed words go by key alone and are tried before the source, so they win over whatever
    // label the reading brings.
    if (const auto found = fixed.constFind(value.key); found != fixed.cend())
        return *found;
    if (value.source != GaugeSource::meter)
        return value.label;
    // The space after the word is tested but not taken, so "Ignition hours" becomes "Ign. hours"
    // and "Ignitions" stays as it is.
    static const QRegularExpression ignition(QStringLiteral("\\AIgnition(?=\\s)"));
    // `$` also matches just before a final newline, so the match's end is compared with the
    // label's size below. "Trip odometer" becomes "Trip odo"; the match is case-sensitive, so
    // "Odometer" is kept.
    static const QRegularExpression odometer(QStringLiteral("\\bodometer$"));
    QString label = value.label;
    if (const auto match = ignition.match(label); match.hasMatch())
        label.replace(match.capturedStart(), match.capturedLength(), QStringLiteral("Ign."));
    // The label is one line, so "$" can only meet its end.
    if (const auto match = odometer.match(label); match.hasMatch() && match.capturedEnd() == label.size())
        label.replace(match.capturedStart(), match.capturedLength(), QStringLiteral("odo"));
    return label;
}

QString readingWithUnit(const GaugeValue& value)
{
    const QString shown = gaugeDisplayValue(value);
    if (value.isUsable() && !value.unit.isEmpty())
        return shown + u' ' + value.unit;
    return shown;
}

QString localTimestamp(qint64 timeMs)
{
    // English month names whatever the locale; QDate counts months from 1, hence the minus one at
    // the lookup.
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(timeMs).toLocalTime();
    const QDate date = local.date();
    return QStringLiteral("%1 %2 %3, %4 %5")
        .arg(date.day())
        .arg(QLatin1String(months[date.month() - 1]))
        .arg(date.year())
        .arg(local.time().toString(QStringLiteral("HH:mm:ss")), local.timeZoneAbbreviation());
}

QString sourceLabel(GaugeSource source)
{
    // Without a default case the compiler can warn when an enumerator is added and not handled; a
    // value outside the cases gives an empty label.
    switch (source) {
    case GaugeSource::can:
        return QStringLiteral("CAN bus");
    case GaugeSource::counter:
        return QStringLiteral("Counter");
    case GaugeSource::telematics:
        return QStringLiteral("Tracker");
    case GaugeSource::meter:
        return QStringLiteral("Meter");
    }
    return {};
}

bool isMuted(const GaugeValue& value, qint64 nowMs)
{
    // A warning alone does not mute a reading.
    return value.isStale(nowMs) || value.held || !value.isUsable();
}

QString clockTooltip(const GaugeValue& value, qint64 nowMs)
{
    const bool stale = value.isStale(nowMs);
    // Held is tested first so that a reading both held and stale gets the combined text. A reading
    // that merely lacks a usable value gets no tooltip here.
    if (value.held)
        return stale ? QStringLiteral("Held and outdated reading. Tap for details.")
                     : QStringLiteral("Held reading. Tap for details.");
    return stale ? QStringLiteral("Outdated reading. Tap for details.") : QString();
}

QString cellDescription(const GaugeValue& value, qint64 nowMs)
{
    // A fresh, held reading without a record time gives "Fuel, 40 L. Reading time unavailable.
    // Held reading. Tap for details."
    QStringList parts{value.label + QStringLiteral(", ") + readingWithUnit(value)};
    parts.append(value.recordTimeMs ? QStringLiteral("Reading age ") + gaugeAge(*value.recordTimeMs, nowMs)
                                    : QStringLiteral("Reading time unavailable"));
    parts.append(readingStates(value, nowMs));
    parts.append(QStringLiteral("Tap for details"));
    return parts.join(QStringLiteral(". ")) + u'.';
}

QList<CompactRow> compactRows(const QList<GaugeValue>& readings, const GaugeLayout& layout, double width,
                              double textScale)
{
    // The threshold grows with the text: 296 at scale 1, 444 at scale 1.5. Scales below 1 count as
    // 1.
    const bool twoColumns = width >= 296 * std::max(1.0, textScale);
    QList<CompactRow> rows;
    // Index of a small reading still without a partner; at most one waits at a time.
    std::optional<qsizetype> waiting;
    for (qsizetype i = 0; i < readings.size(); ++i) {
        if (!twoColumns) {
            rows.append({{i}, true});
            continue;
        }
        // A waiting small reading is written out before the larger one, or it would appear after a
        // reading it precedes. Small, large, small, small gives {0}, {1} full, {2, 3}.
        if (layout.sizeFor(readings[i].key) != GaugeSize::small) {
            if (waiting)
                rows.append({{*std::exchange(waiting, std::nullopt)}, false});
            rows.append({{i}, true});
        } else if (waiting) {
            // The exchange reads the waiting index and clears it in one step, so the next small
            // reading starts a new pair.
            rows.append({{*std::exchange(waiting, std::nullopt), i}, false});
        } else {
            waiting = i;
        }
    }
    // A last small reading without a partner keeps its single column, so `full` stays false.
    if (waiting)
        rows.append({{*waiting}, false});
    return rows;
}

QList<DetailField> detailFields(const GaugeValue& value, qint64 nowMs, bool live)
{
    QList<DetailField> fields;
    QStringList states;
    if (!live)
        states.append(QStringLiteral("Updates paused"));
    states.append(readingStates(value, nowMs));
    // A meter reading with nothing to report gets no state line, and without a record time no time
    // line either.
    if (!states.isEmpty())
        fields.append({QStringLiteral("Reading state"), states.join(QStringLiteral(" · "))});
    else if (value.source != GaugeSource::meter)
        fields.append(
            {QStringLiteral("Reading state"),
             value.recordTimeMs ? QStringLiteral("Current reading") : QStringLiteral("Reading time unavailable")});
    if (value.recordTimeMs) {
        fields.append({QStringLiteral("Reading age"),
                       gaugeAge(*value.recordTimeMs, nowMs) + (live ? QString() : QStringLiteral(" at last update"))});
        fields.append({QStringLiteral("Reading time"), localTimestamp(*value.recordTimeMs)});
    } else if (value.source != GaugeSource::meter) {
        fields.append({QStringLiteral("Reading time"), QStringLiteral("Reading time unavailable")});
    }
    // Comparing the optionals also counts a missing record time as different, so the received time
    // is then shown. Equal times would only repeat the line above.
    if (value.receiveTimeMs && value.receiveTimeMs != value.recordTimeMs)
        fields.append({QStringLiteral("Received"), localTimestamp(*value.receiveTimeMs)});
    if (value.reason)
        fields.append({QStringLiteral("Reading issue"), *value.reason});
    fields.append({QStringLiteral("Source"), sourceLabel(value.source)});
    return fields;
}

} // namespace vantorel::gauge_presentation
