#include "live_map/history_replay/history_event_index.h"

#include "core/pool_chunks.h"
#include "live_map/history_replay/history_properties_scan.h"

#include <algorithm>
#include <limits>

namespace vantorel {

namespace {

quint8 bit(HistoryEventFilter filter)
{
    return quint8(1u << unsigned(filter));
}

/// The text of a top-level property's value, read in place: a long history is not decoded.
std::optional<QByteArrayView> property(const AssetHistoryRecord& record, std::string_view key)
{
    return history_properties::member(record.propertiesText(), key);
}

bool stoppedByReason(const std::optional<QString>& reason)
{
    return reason == u"19" || reason == u"20" || reason == u"55";
}

double squared(QPointF p)
{
    return p.x() * p.x() + p.y() * p.y();
}

} // namespace

QString historyEventFilterText(HistoryEventFilter filter)
{
    switch (filter) {
    case HistoryEventFilter::ignition:
        return QStringLiteral("HistoryEventFilter.ignition");
    case HistoryEventFilter::stops:
        return QStringLiteral("HistoryEventFilter.stops");
    case HistoryEventFilter::speeding:
        return QStringLiteral("HistoryEventFilter.speeding");
    case HistoryEventFilter::noGps:
        break;
    }
    return QStringLiteral("HistoryEventFilter.noGps");
}

QString historyEventFilterLabel(HistoryEventFilter filter)
{
    switch (filter) {
    case HistoryEventFilter::ignition:
        return QStringLiteral("Ignition");
    case HistoryEventFilter::stops:
        return QStringLiteral("Stops");
    case HistoryEventFilter::speeding:
        return QStringLiteral("Speeding");
    case HistoryEventFilter::noGps:
        break;
    }
    return QStringLiteral("No GPS");
}

QString historyEventFilterIcon(HistoryEventFilter filter)
{
    switch (filter) {
    case HistoryEventFilter::ignition:
        return QStringLiteral("power_settings_new");
    case HistoryEventFilter::stops:
        return QStringLiteral("local_parking");
    case HistoryEventFilter::speeding:
        return QStringLiteral("speed");
    case HistoryEventFilter::noGps:
        break;
    }
    return QStringLiteral("gps_off");
}

QColor historyEventFilterColour(HistoryEventFilter filter)
{
    switch (filter) {
    case HistoryEventFilter::ignition:
        return QColor(0x22, 0xC5, 0x5E);
    case HistoryEventFilter::stops:
        return QColor(0xB9, 0x1C, 0x1C);
    case HistoryEventFilter::speeding:
        return QColor(0xF5, 0x9E, 0x0B);
    case HistoryEventFilter::noGps:
        break;
    }
    return QColor(0x9C, 0xA3, 0xAF);
}

QList<HistoryEventFilter> historyEventFilters()
{
    return {HistoryEventFilter::ignition, HistoryEventFilter::stops, HistoryEventFilter::speeding,
            HistoryEventFilter::noGps};
}

namespace {

// "fix_status" as a text or a number of the same digits: "0", "1" and "5" are no fix.
bool fixStatusHasFix(const std::optional<QByteArrayView>& status)
{
    if (!status)
        return true;
    const QByteArrayView digits =
        status->size() >= 2 && status->front() == '"' ? status->sliced(1, status->size() - 2) : *status;
    return digits != "0" && digits != "1" && digits != "5";
}

// The kinds of record `i`; `mask` holds what the history's stops already marked.
quint8 kindsOf(const QList<AssetHistoryRecord>& records, qsizetype i, quint8 mask)
{
    const AssetHistoryRecord& record = records.at(i);
    const auto& reason = record.eventReason;
    if (reason == u"1" || reason == u"3" || (i > 0 && records.at(i - 1).ignition != record.ignition))
        mask |= bit(HistoryEventFilter::ignition);
    if (reason == u"51")
        mask |= bit(HistoryEventFilter::speeding);

    // One reading of the properties for the two members asked of every record, ended as soon
    // as neither is still wanted.
    const QByteArrayView text = record.propertiesText();
    const bool stopReason = stoppedByReason(reason);
    const bool wantIdle = !(mask & bit(HistoryEventFilter::stops)) && !stopReason;
    const bool wantFix = record.hasPosition();
    std::optional<QByteArrayView> idle;
    std::optional<QByteArrayView> fix;
    if (wantIdle || wantFix) {
        history_properties::forEachMember(text, [&](QByteArrayView key, QByteArrayView value) {
            if (wantIdle && !idle && key == "idle_status")
                idle = value;
            else if (wantFix && !fix && key == "fix_status")
                fix = value;
            return (wantIdle && !idle) || (wantFix && !fix);
        });
    }
    if (stopReason || (idle && *idle == "true"))
        mask |= bit(HistoryEventFilter::stops);
    if (!wantFix || !fixStatusHasFix(fix))
        mask |= bit(HistoryEventFilter::noGps);
    return mask;
}

} // namespace

bool historyRecordHasGpsFix(const AssetHistoryRecord& record)
{
    return record.hasPosition() && fixStatusHasFix(property(record, "fix_status"));
}

HistoryEventIndex::HistoryEventIndex(const AssetHistory& history)
    : m_history(history)
{
    const auto& records = m_history.records();
    m_masks.assign(std::size_t(records.size()), 0);

    // A stop reads the history's own records: each knows its place.
    for (const AssetHistoryStop& stop : m_history.stops())
        for (qsizetype k = 0; k < stop.records().size(); ++k)
            m_masks[std::size_t(stop.records().arrayIndex(k))] |= bit(HistoryEventFilter::stops);

    // Each record's kinds depend on it and the one before only: a long history is read in
    // chunks on the pool's free threads.
    forEachChunk(std::size_t(records.size()), 16384, 3, [&](std::size_t first, std::size_t end) {
        for (qsizetype i = qsizetype(first); i < qsizetype(end); ++i)
            m_masks[std::size_t(i)] = kindsOf(records, i, m_masks[std::size_t(i)]);
    });
    for (const quint8 mask : m_masks) {
        for (int kind = 0; kind < 4; ++kind) {
            if (mask & (1u << unsigned(kind)))
                ++m_counts[kind];
        }
    }
}

qsizetype HistoryEventIndex::indexOf(const AssetHistoryRecord& record) const
{
    const auto& records = m_history.records();
    const AssetHistoryRecord* first = records.constData();
    const AssetHistoryRecord* candidate = &record;
    if (records.isEmpty() || candidate < first || candidate >= first + records.size())
        return -1;
    return qsizetype(candidate - first);
}

bool HistoryEventIndex::matches(const AssetHistoryRecord& record, const QList<HistoryEventFilter>& filters) const
{
    if (filters.isEmpty())
        return true;
    const qsizetype index = indexOf(record);
    if (index < 0)
        return false;
    quint8 wanted = 0;
    for (HistoryEventFilter filter : filters)
        wanted |= bit(filter);
    return (m_masks[std::size_t(index)] & wanted) != 0;
}

int HistoryEventIndex::count(HistoryEventFilter filter) const
{
    return m_counts[int(filter)];
}

QList<HistoryEventFilter> HistoryEventIndex::filtersOf(const AssetHistoryRecord& record) const
{
    QList<HistoryEventFilter> out;
    const qsizetype index = indexOf(record);
    if (index < 0)
        return out;
    for (HistoryEventFilter filter : historyEventFilters()) {
        if (m_masks[std::size_t(index)] & bit(filter))
            out.append(filter);
    }
    return out;
}

const AssetHistoryRecord* nearestHistoryRouteRecord(QPointF tap,
                                                    const std::function<QPointF(const AssetHistoryRecord&)>& project,
                                                    const QList<QList<AssetHistoryRecord>>& segments)
{
    double bestSegment = 196.0;
    double bestEnd = std::numeric_limits<double>::infinity();
    const AssetHistoryRecord* answer = nullptr;
    for (const QList<AssetHistoryRecord>& segment : segments) {
        for (qsizetype j = 0; j < segment.size(); ++j) {
            const AssetHistoryRecord& a = segment.at(j);
            const AssetHistoryRecord& b = j + 1 < segment.size() ? segment.at(j + 1) : a;
            if (!a.hasPosition() || !b.hasPosition())
                continue;
            const QPointF pa = project(a);
            const QPointF pb = project(b);
            const QPointF d = pb - pa;
            const double length = squared(d);
            const double u = length == 0 ? 0.0 : std::clamp(QPointF::dotProduct(tap - pa, d) / length, 0.0, 1.0);
            const double segmentDistance = squared(tap - (pa + u * d));
            const double toA = squared(tap - pa);
            const double toB = squared(tap - pb);
            const double endDistance = std::min(toA, toB);
            // A tie decides between lines already within reach; at exactly 14 pixels none is.
            const bool tie = answer && segmentDistance == bestSegment && endDistance < bestEnd;
            if (segmentDistance < bestSegment || tie) {
                answer = toB < toA ? &b : &a;
                bestSegment = segmentDistance;
                bestEnd = endDistance;
            }
        }
    }
    return answer;
}

} // namespace vantorel
