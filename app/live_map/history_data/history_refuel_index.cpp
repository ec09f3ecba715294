/*
 * Finds refuels by walking a history's CAN fuel levels in order. One pass gathers litre readings
 * and, where a percentage comes with them, estimates of the tank's capacity. A second pass joins
 * readings into rises from a low point to a peak, and a third keeps the rises that are large
 * enough for the tank and ties each to a positioned record. The capacity has to be settled before
 * the third pass, because the threshold depends on it.
 */
#include "live_map/history_data/history_refuel_index.h"

#include "core/json.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantorel {

namespace {

// 30 minutes in microseconds: a longer silence between two readings ends an open rise.
constexpr HistoryTimeUs gapUs = 1'800'000'000;
// 15 minutes in microseconds: how long after its peak a rise survives readings that do not exceed
// the peak.
constexpr HistoryTimeUs plateauUs = 900'000'000;
constexpr qsizetype maxEstimates = 51;

struct FuelReading
{
    HistoryTimeUs time = 0;
    double litres = 0;
    const AssetHistoryCanRecord* record = nullptr;
};

double roundLitres(double value)
{
    return QString::number(value, 'f', 2).toDouble();
}

std::optional<double> firstLitres(const AssetHistoryCanRecord& fields)
{
    // The order is the preference: the first name with a level above zero wins. A level of 0
    // counts as no reading, so it can't become the low point of a rise.
    for (const char* name : {"Fuel Level (L)", "Fuel Level (OEM)", "Fuel Level (Real)", "OBD Fuel Level, L"})
        if (const std::optional<double> v = history_refuels::fieldValue(fields, name); v && *v > 0)
            return v;
    return std::nullopt;
}

std::optional<double> percentage(const AssetHistoryCanRecord& fields, const char* name)
{
    const std::optional<double> v = history_refuels::fieldValue(fields, name);
    return v && *v > 0 && *v <= 100 ? v : std::nullopt;
}

} // namespace

namespace history_refuels {

std::optional<double> fieldValue(const AssetHistoryCanRecord& record, const char* name)
{
    // Reads the number a text starts with: "45.5 L" gives 45.5, "L 45" gives nothing. The pattern
    // is tied to the start, which is why leading spaces are skipped by hand first.
    static const QRegularExpression prefix(
        QStringLiteral("\\A[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?"));
    std::optional<Json> value;
    record.visitField(name, [&](const AssetHistoryCanField& field) {
        if (field.value())
            value = *field.value();
    });
    if (!value)
        return std::nullopt;
    double read = 0;
    if (value->is_number()) {
        read = value->get<double>();
    } else {
        const QString text = value->is_string() ? jsonQString(value->get<std::string>()) : jsonQString(value->dump());
        qsizetype start = 0;
        while (start < text.size() && text.at(start).isSpace())
            ++start;
        const QRegularExpressionMatch match = prefix.match(QStringView(text).mid(start));
        if (!match.hasMatch())
            return std::nullopt;
        bool ok = false;
        read = match.captured(0).toDouble(&ok);
        // Digits that match the pattern can still be out of range for a double, such as "1e999".
        if (!ok)
            return std::nullopt;
    }
    return std::isfinite(read) ? std::optional(read) : std::nullopt;
}

} // namespace history_refuels

HistoryRefuelIndex::HistoryRefuelIndex(const AssetHistory& history)
{
    std::vector<FuelReading> readings;
    std::vector<double> estimates;
    for (const AssetHistoryCanRecord& can : history.canRecords()) {
        const std::optional<double> litres = firstLitres(can);
        if (!litres)
            continue;
        readings.push_back({can.time, *litres, &can});
        if (qsizetype(estimates.size()) < maxEstimates) {
            const std::optional<double> a = percentage(can, "Fuel Level");
            const std::optional<double> b = percentage(can, "OBD fuel level");
            // Two percentages that may disagree give no estimate.
            if (bool(a) != bool(b)) {
                const double percent = a ? *a : *b;
                // 120 L at 40 % gives a 300 L tank. Low percentages are left out because an error
                // of one point weighs too much there: at 5 % it shifts the result by about a
                // fifth.
                if (percent >= 10)
                    estimates.push_back(*litres * 100 / percent);
            }
        }
    }
    if (estimates.size() >= 3) {
        std::sort(estimates.begin(), estimates.end());
        // The median, or the upper of the middle two for an even count, so a few wild estimates
        // don't move the capacity. It is then rounded to tens: 296 becomes 300.
        const double middle = estimates.at(estimates.size() / 2);
        if (middle >= 20 && middle <= 5000)
            m_capacity = std::round(middle / 10) * 10;
    }

    std::vector<std::pair<qsizetype, qsizetype>> rises;
    std::optional<std::pair<qsizetype, qsizetype>> open;
    // Compares neighbouring readings only and takes the earlier as the low point, so `i` must be
    // at least 1. No gap is checked here: a level that rose during a long silence still opens a
    // rise.
    const auto tryOpen = [&](qsizetype i) {
        if (readings[size_t(i)].litres > readings[size_t(i - 1)].litres)
            open = std::pair{i - 1, i};
    };
    for (qsizetype i = 1; i < qsizetype(readings.size()); ++i) {
        const FuelReading& current = readings[size_t(i)];
        if (!open) {
            tryOpen(i);
            continue;
        }
        const FuelReading& start = readings[size_t(open->first)];
        const FuelReading& peak = readings[size_t(open->second)];
        // This test comes first so that a rise isn't extended across a long silence. The reading
        // after the gap may open a rise of its own.
        if (current.time - readings[size_t(i - 1)].time > gapUs) {
            rises.push_back(*open);
            open.reset();
            tryOpen(i);
        } else if (current.litres > peak.litres) {
            // Readings of 100, 150, 145 and 160 within a few minutes make one rise from 100 to
            // 160.
            open->second = i;
        } else if (current.litres > start.litres && current.time - peak.time <= plateauUs) {
            // A dip below the peak while still above the start keeps the rise open.
        } else {
            rises.push_back(*open);
            open.reset();
            tryOpen(i);
        }
    }
    // A rise still open at the last reading counts too.
    if (open)
        rises.push_back(*open);

    const AssetHistoryRecordSpan& positioned = history.positionedRecords();
    for (const auto& [from, to] : rises) {
        const FuelReading& start = readings[size_t(from)];
        const FuelReading& peak = readings[size_t(to)];
        const double rise = peak.litres - start.litres;
        // A 300 L tank asks for a rise of 30 L. Without a capacity a tenth of the peak stands in,
        // with a higher floor: a peak of 150 L gives 15, raised to 20.
        const double threshold = m_capacity ? std::clamp(*m_capacity * 0.1, 8.0, 60.0)
                                            : std::clamp(peak.litres * 0.1, 20.0, 60.0);
        if (rise < threshold)
            continue;
        HistoryRefuelEvent event;
        event.startIndex = from;
        event.start = start.time;
        event.end = peak.time;
        event.litresBefore = roundLitres(start.litres);
        event.litresAfter = roundLitres(peak.litres);
        // Rounded from the exact rise, so it can differ by 0.01 from the two rounded levels:
        // 100.004 to 150.006 shows 100.00, 150.01 and 50.00.
        event.litresAdded = roundLitres(rise);
        if (!positioned.isEmpty()) {
            const auto after = std::lower_bound(positioned.cbegin(), positioned.cend(), peak.time,
                                                [](const AssetHistoryRecord& r, HistoryTimeUs t) { return r.time < t; });
            // The list isn't empty here, so stepping back from its end is valid. Of two records
            // equally near the peak, the earlier is taken.
            auto best = after == positioned.cend() ? after - 1 : after;
            if (after != positioned.cbegin() && after != positioned.cend()
                && peak.time - (after - 1)->time <= after->time - peak.time)
                best = after - 1;
            // Among records of one time the first in the list wins.
            while (best != positioned.cbegin() && (best - 1)->time == best->time)
                --best;
            event.record = *best;
        }
        m_events.append(std::move(event));
    }
}

QList<HistoryRefuelEvent> HistoryRefuelIndex::inWindow(const AssetHistoryWindow& window) const
{
    QList<HistoryRefuelEvent> out;
    if (window.end() <= window.start())
        return out;
    const HistoryTimeUs from = historyTime(window.start());
    const HistoryTimeUs to = historyTime(window.end());
    // Only the peak's time decides, with both ends of the window included. A refuel that began
    // before the window but peaked inside it is listed.
    for (const HistoryRefuelEvent& event : m_events)
        if (event.end >= from && event.end <= to)
            out.append(event);
    return out;
}

} // namespace vantorel
