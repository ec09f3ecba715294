/*
 * Works out which operator sign-in each trip ran under and merges the sign-ins with the trips and
 * stops into one list of rows by time. The constructor does all the work: it groups the history's
 * events, attaches each trip to a group, then builds and sorts the rows. Groups are referred to by
 * their index in `m_groups`, which stays valid because groups are only appended. The lookups by
 * trip number and the text helpers read the finished result.
 */
#include "live_map/history/history_operator_timeline.h"

#include "core/iso_date_time.h"
#include "core/isolated_text.h"
#include "live_map/history_data/history_panels.h"
#include "live_map/history_data/history_trip_metrics.h"

#include <algorithm>

namespace vantorel {

QString HistoryOperatorSignIn::appliesTo() const
{
    if (trips.isEmpty())
        return QStringLiteral("No trips started under this sign-in in this range");
    if (trips.size() == 1)
        return QStringLiteral("Applies to trip %1").arg(trips.first());
    QStringList numbers;
    for (int trip : trips)
        numbers.append(QString::number(trip));
    return QStringLiteral("Applies to trips ") + numbers.join(QStringLiteral(", "));
}

QString HistoryOperatorTimeline::legacyKey(const AssetHistoryOperatorEvent& event)
{
    // A JSON array keeps the fields apart, so "a" with "bc" cannot give the same key as "ab" with
    // "c". An event without a time has null in that place.
    Json key = Json::array();
    key.push_back(event.source.toStdString());
    // The added 1000 keeps the remainder from 0 to 999 for negative times too: -1 gives 999.
    key.push_back(event.time ? Json(isoUtcText(historyDateTime(*event.time), int(((*event.time % 1000) + 1000) % 1000))
                                        .toStdString())
                             : Json(nullptr));
    key.push_back(event.name.toStdString());
    key.push_back(event.registered);
    return QString::fromUtf8(encodeJson(key));
}

HistoryOperatorTimeline::HistoryOperatorTimeline(const QList<HistoryTripStopTimelineEntry>& entries,
                                                 const AssetHistory& history, const AssetHistoryWindow& window)
{
    // The history's own events come first, so the operators found for trips below join these
    // groups where they match.
    for (const AssetHistoryOperatorEvent& event : history.operatorEvents())
        group(event, false);
    for (const HistoryTripStopTimelineEntry& entry : entries) {
        if (entry.stop())
            continue;
        std::optional<AssetHistoryOperatorEvent> event;
        if (const Json* summary = entry.summary())
            event = history.operatorForSummary(*summary);
        else if (const AssetHistoryTrip* trip = entry.calculatedTrip())
            event = history.operatorAt(trip->startTime());
        m_operatorByTrip.insert(entry.tripNumber, event);
        if (event) {
            // The call may append to `m_groups` and move its elements, so the index is fetched
            // before the list is accessed.
            const qsizetype g = group(*event, entry.summary() != nullptr);
            m_groups[g].trips.append(entry.tripNumber);
            m_groupByTrip.insert(entry.tripNumber, g);
        }
    }

    const HistoryTimeUs windowStart = historyTime(window.start());
    const HistoryTimeUs windowEnd = historyTime(window.end());
    qsizetype listed = 0;
    for (qsizetype g = 0; g < m_groups.size(); ++g) {
        HistoryOperatorSignIn& signIn = m_groups[g];
        // A sign-in without a time gets no row, but its group still keeps its trips.
        if (!signIn.event.time)
            continue;
        signIn.carriedIn = *signIn.event.time < windowStart;
        // For a window from 08:00 to 17:00, a sign-in at 07:30 is listed only if a trip here ran
        // under it. One at exactly 08:00 or 17:00 is listed with or without trips, and one after
        // 17:00 is not.
        if (signIn.carriedIn ? signIn.trips.isEmpty() : *signIn.event.time > windowEnd)
            continue;
        m_rows.append({signIn.event.time, listed++, g, -1});
    }
    for (qsizetype i = 0; i < entries.size(); ++i)
        m_rows.append({entries[i].time, i, -1, i});
    // Rows with a time come before rows without. At equal times a sign-in precedes the trip or
    // stop, so a sign-in at 08:00 stands above the trip that starts at 08:00; within one kind the
    // original order decides.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const HistoryOperatorRow& a, const HistoryOperatorRow& b) {
        if (a.time.has_value() != b.time.has_value())
            return a.time.has_value();
        if (a.time && *a.time != *b.time)
            return *a.time < *b.time;
        const bool aSignIn = a.signIn >= 0;
        const bool bSignIn = b.signIn >= 0;
        if (aSignIn != bSignIn)
            return aSignIn;
        return a.index < b.index;
    });
}

// Returns the index of the event's group, making one if none fits. A known id decides at once;
// otherwise groups with the same key are tried. An authoritative event with a time replaces the
// stored event, while the group's trips stay.
qsizetype HistoryOperatorTimeline::group(const AssetHistoryOperatorEvent& event, bool authoritative)
{
    if (event.id) {
        if (const auto found = m_byId.constFind(*event.id); found != m_byId.cend()) {
            if (authoritative && event.time)
                m_groups[*found].event = event;
            return *found;
        }
    }
    const QString key = legacyKey(event);
    // An event with an id may join only a group that has none yet, so two different ids never
    // share a group through the key.
    const QList<qsizetype> candidates = event.id ? m_idlessByLegacyKey.value(key) : m_byLegacyKey.value(key);
    for (qsizetype candidate : candidates) {
        if (!m_groups[candidate].event.matches(event))
            continue;
        if (authoritative && event.time)
            m_groups[candidate].event = event;
        if (event.id) {
            m_byId.insert(*event.id, candidate);
            // The group now has an id and must not be claimed by another. If an event without an
            // id made group 0 and a matching one with id 7 joined it, the same event with id 8
            // gets a new group.
            m_idlessByLegacyKey[key].removeOne(candidate);
        }
        return candidate;
    }
    m_groups.append({event, {}, false});
    const qsizetype made = m_groups.size() - 1;
    if (event.id)
        m_byId.insert(*event.id, made);
    m_byLegacyKey[key].append(made);
    if (!event.id)
        m_idlessByLegacyKey[key].append(made);
    return made;
}

std::optional<AssetHistoryOperatorEvent> HistoryOperatorTimeline::operatorFor(int tripNumber) const
{
    return m_operatorByTrip.value(tripNumber);
}

std::optional<QString> HistoryOperatorTimeline::relationFor(int tripNumber) const
{
    const std::optional<AssetHistoryOperatorEvent> event = m_operatorByTrip.value(tripNumber);
    const auto g = m_groupByTrip.constFind(tripNumber);
    if (!event || !event->time || g == m_groupByTrip.cend() || m_groups[*g].trips.isEmpty())
        return std::nullopt;
    const HistoryOperatorSignIn& signIn = m_groups[*g];
    // Trips are held in entry order. For a sign-in with trips 2 and 3, trip 3 reads "Same sign-in
    // as trip 2", and trip 2 itself gets one of the two texts below.
    if (signIn.trips.first() != tripNumber)
        return QStringLiteral("Same sign-in as trip %1").arg(signIn.trips.first());
    return signIn.carriedIn ? QStringLiteral("Sign-in carried into this range")
                            : QStringLiteral("First trip in this range for this sign-in");
}

namespace history_panels {

QString operatorSourceLabel(const AssetHistoryOperatorEvent& event)
{
    if (event.sourceLabel)
        return *event.sourceLabel;
    if (event.source == u"prestart")
        return QStringLiteral("Pre-start");
    if (event.source == u"driverid")
        return QStringLiteral("Driver ID");
    if (event.source.isEmpty())
        return QStringLiteral("Unknown");
    // A source with no label of its own is shown as it came.
    return event.source;
}

QStringList operatorDetails(const std::optional<AssetHistoryOperatorEvent>& event,
                            const std::optional<QString>& relation, const QTimeZone& zone)
{
    if (!event)
        return {QStringLiteral("Operator not identified")};
    QStringList lines{
        QStringLiteral("Operator: %1 (%2)").arg(isolatedText(event->name), isolatedText(operatorSourceLabel(*event)))};
    if (event->time)
        lines.append(QStringLiteral("Signed in ") + dateTime(*event->time, zone));
    if (relation)
        lines.append(*relation);
    return lines;
}

} // namespace history_panels

} // namespace vantorel
