#include "live_map/history_replay/history_event_index.h"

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

bool historyRecordHasGpsFix(const AssetHistoryRecord& record)
{
    if (!record.hasPosition())
        return false;
    const auto status = property(record, "fix_status");
    if (!status)
        return true;
    // A text and a number of the same digits mean the same status.
    const QByteArrayView digits =
        status->size() >= 2 && status->front() == '"' ? status->sliced(1, status->size() - 2) : *status;
    return digits != "0" && digits != "1" && digits != "5";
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

    for (qsizetype i = 0; i < records.size(); ++i) {
        const AssetHistoryRecord& record = records.at(i);
        quint8 mask = m_masks[std::size_t(i)];
        const auto& reason = record.eventReason;
        if (reason == u"1" || reason == u"3" || (i > 0 && records.at(i - 1).ignition != record.ignition))
            mask |= bit(HistoryEventFilter::ignition);
        if (!(mask & bit(HistoryEventFilter::stops))) {
            const auto idle = property(record, "idle_status");
            if ((idle && *idle == "true") || stoppedByReason(reason))
                mask |= bit(HistoryEventFilter::stops);
        }
        if (reason == u"51")
            mask |= bit(HistoryEventFilter::speeding);
        if (!historyRecordHasGpsFix(record))
            mask |= bit(HistoryEventFilter::noGps);
        m_masks[std::size_t(i)] = mask;
        for (HistoryEventFilter filter : historyEventFilters()) {
            if (mask & bit(filter))
                ++m_counts[int(filter)];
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
