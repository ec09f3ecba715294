/*
 * Turns a history, its trips section and the addresses found so far into one flat list of row maps
 * for the view. New inputs arrive through setInputs(), which remakes the trip and sign-in
 * timelines if needed, and rebuild() then writes the rows from them. A row carries no code, just a
 * number into m_actions that activate() runs, and that number holds until the next rebuild. While
 * rows are written, addressLine() notes the places that lack a recorded address under the key of
 * their item, and itemShown() later asks for them. Which trips are open is kept by identity, apart
 * from the rows, so it outlives a rebuild.
 */
#include "live_map/history/history_trips_panel.h"

#include "core/isolated_text.h"
#include "core/json.h"
#include "live_map/history/history_report_panel.h"
#include "live_map/history/history_trip_locations.h"
#include "live_map/history/history_trips_stops_report.h"
#include "live_map/history_data/history_panels.h"
#include "live_map/history_data/history_trip_metrics.h"

#include <algorithm>
#include <vector>

namespace vantorel {

namespace hp = history_panels;

namespace history_panels {

// Returns a copy, so the result does not depend on the analysis staying alive. {"state":"pending"}
// comes back whole, while {"items":[]} has neither "trips" nor "state" and gives {}.
Json tripsSection(const Json& analysis)
{
    if (!analysis.is_object())
        return Json::object();
    const auto trips = analysis.find("trips");
    if (trips != analysis.end() && trips->is_object())
        return *trips;
    return analysis.contains("state") ? analysis : Json::object();
}

// Builds a text that is compared as a whole: the state, then one dumped array of values per
// summary. Fields outside the key list, such as a logbook, do not alter it.
std::string tripLocationSignature(const Json& analysis)
{
    // Unlike the section shown, the analysis itself counts here even without a "state".
    const Json empty = Json::object();
    const auto trips = analysis.is_object() ? analysis.find("trips") : analysis.end();
    // All three branches are const lvalues, so the reference binds without copying the section.
    // That is why the empty object is a named local: it has to live as long as the reference.
    const Json& section = analysis.is_object() && trips != analysis.end() && trips->is_object() ? *trips
                          : analysis.is_object()                                             ? analysis
                                                                                             : empty;
    static constexpr const char* keys[] = {"id",          "type",      "start",     "end",     "start_address",
                                           "end_address", "start_lat", "start_lon", "end_lat", "end_lon"};
    std::vector<std::string> summaries;
    if (const auto items = section.find("items"); items != section.end() && items->is_array())
        for (const Json& summary : *items) {
            if (!summary.is_object())
                continue;
            Json values = Json::array();
            for (const char* key : keys) {
                const auto value = summary.find(key);
                // A missing field is written as null, which keeps each value at its fixed
                // position. Without the placeholder, a summary with just a start and one with just
                // an end could give the same array.
                values.push_back(value == summary.end() ? Json() : *value);
            }
            summaries.push_back(values.dump());
        }
    // The same summaries in another order give the same signature. Duplicates are kept, so a
    // repeated summary does change it.
    std::sort(summaries.begin(), summaries.end());
    const auto state = section.find("state");
    return Json::array({state == section.end() ? Json() : *state, summaries}).dump();
}

QString stopDuration(HistoryTimeUs durationUs)
{
    // The duration comes in microseconds and duration() takes seconds, so 300000000 is passed as
    // 300.
    QString text = duration(double(durationUs) / 1e6);
    // The space in " 0s" matters: "5m 0s" is cut to "5m", but "5m 10s" does not match and keeps
    // its seconds.
    if (text != u"0s" && text.endsWith(QStringLiteral(" 0s")))
        text.chop(3);
    return text;
}

// The open state of a trip card hangs on this text. It leaves out the trip number, so renumbering
// does not move the open state to another trip, but a summary whose end changes gets a new
// identity and its card shows closed.
QString serverTripIdentity(const Json& summary)
{
    QStringList parts{QStringLiteral("server-trip")};
    for (const char* key : {"id", "type", "start", "end"})
        parts.append(text(jsonMember(summary, key)));
    return parts.join(u'-');
}

// Uses the raw microsecond times rather than formatted ones, so neither a change of zone nor two
// trips within the same minute can confuse identities.
QString calculatedTripIdentity(const AssetHistoryTrip& trip)
{
    return QStringLiteral("calculated-trip-%1-%2-%3")
        .arg(assetHistoryTripTypeText(trip.type()))
        .arg(trip.startTime())
        .arg(trip.endTime());
}

} // namespace history_panels

namespace {

// A missing state or one that is not a string becomes an empty string, which rebuild() treats as
// neither "ready" nor "pending" and so shows the calculated preview.
QString stateOfTripsPanel(const Json& section)
{
    const Json* state = jsonMember(section, "state");
    return state && state->is_string() ? jsonQString(state->get<std::string>()) : QString();
}

// Accepts a JSON boolean alone: a null pointer, 1 or "true" all count as false. The type is
// checked first because get<bool>() fails on other types.
bool isTrue(const Json* value)
{
    return value && value->is_boolean() && value->get<bool>();
}

bool present(const Json& value)
{
    return !value.is_null();
}

// Compares time and id because the trip endpoints hold copies of records, whose addresses differ
// from those in the history. With nothing selected, b is null and the result is false.
bool sameRecord(const AssetHistoryRecord& a, const AssetHistoryRecord* b)
{
    return b && a.time == b->time && a.id == b->id;
}

// The count is compared as text since it may be the server's own total. "1" takes the singular;
// "0" and everything else take the plural.
QString plural(const QString& count, const char* one, const char* many)
{
    return count + u' ' + QString::fromLatin1(count == u"1" ? one : many);
}

} // namespace

HistoryTripsPanelState::HistoryTripsPanelState(QObject* parent)
    : QObject(parent)
{ }

// Sorts a change into three cases: nothing differs and the rows stay, a display input differs and
// the rows are rewritten, or the history, section or window differs and the timelines are made
// again first.
void HistoryTripsPanelState::setInputs(Inputs inputs)
{
    Json section = hp::tripsSection(inputs.analysis);
    // The check that both windows are present or both absent comes first; it is what allows
    // m_inputs.window to be dereferenced once inputs.window is known to be set.
    const bool sameWindow = inputs.window.has_value() == m_inputs.window.has_value()
                            && (!inputs.window
                                || (inputs.window->start() == m_inputs.window->start()
                                    && inputs.window->end() == m_inputs.window->end()));
    // The section is compared, not the whole analysis, so a change elsewhere in the analysis costs
    // no new timelines. A missing m_timeline forces the first build even when the inputs equal the
    // defaults.
    const bool rebuildTimelines =
        !m_timeline || !inputs.history.sameAs(m_inputs.history) || section != m_section || !sameWindow;
    // The screen announces every change of its own; the list stays as it is unless one reaches it.
    if (!rebuildTimelines && inputs.loading == m_inputs.loading && inputs.error == m_inputs.error
        && inputs.selectedRecord == m_inputs.selectedRecord && inputs.zone == m_inputs.zone)
        return;
    // Moving the inputs has to wait until here, as the comparisons above need both the old and the
    // new values.
    m_inputs = std::move(inputs);
    if (rebuildTimelines) {
        // The section must be stored before the timeline is made, because the timeline is given a
        // pointer to m_section and the history already in m_inputs.
        m_section = std::move(section);
        m_timeline.emplace(m_inputs.history, &m_section);
        // Without a window every sign-in lies inside it.
        const AssetHistoryWindow window = m_inputs.window.value_or(
            AssetHistoryWindow(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC),
                               QDateTime(QDate(9999, 12, 31), QTime(23, 59), Qt::UTC)));
        // Made from the entries of the timeline just built, and always together with it: the
        // operator rows refer to those entries by index, so renewing one without the other would
        // point rows at wrong entries.
        m_operators.emplace(m_timeline->groupedEntries(), m_inputs.history, window);
        ++m_builds;
    }
    rebuild();
}

void HistoryTripsPanelState::setResolvedAddresses(QHash<QString, QString> addresses, QSet<QString> unresolved)
{
    if (addresses == m_addresses && unresolved == m_unresolved)
        return;
    m_addresses = std::move(addresses);
    m_unresolved = std::move(unresolved);
    // Addresses may arrive before the first setInputs(). They are then just stored, since
    // rebuild() reads the timelines and needs them to exist.
    if (m_timeline)
        rebuild();
}

void HistoryTripsPanelState::setLookups(bool resolveLocations, int generation)
{
    // Must be read before m_requests takes the new setting, or the change could no longer be seen.
    const bool wasActive = m_requests.active();
    // Going from on with generation 3 to on with generation 4 counts as resumed: the signal is
    // sent, but the rows are not rewritten, as their texts stay the same. Turning lookups off
    // rewrites the rows and sends no signal.
    const bool resumed = resolveLocations && (!wasActive || generation != m_lookupGeneration);
    m_requests.setLookups(resolveLocations, generation);
    m_lookupGeneration = generation;
    // The lines waiting for an address read otherwise once lookups stop or start.
    if (wasActive != resolveLocations && m_timeline)
        rebuild();
    // Sent after the rebuild, so that items answering with itemShown() find the places of the
    // current rows.
    if (resumed)
        emit lookupsChanged();
}

void HistoryTripsPanelState::itemShown(const QString& key)
{
    // An item whose addresses were all recorded, or a trip card that is closed, has no places here
    // and asks for nothing.
    const auto places = m_places.constFind(key);
    if (places != m_places.cend())
        m_requests.ask(key, *places, m_addresses, m_callbacks.resolveLocation);
}

// Also has a side effect: a place without a recorded address is filed under its owner for
// itemShown(). The rows of an open trip pass the card's key as owner, so showing the card covers
// all of its places.
QString HistoryTripsPanelState::addressLine(const QString& owner, const AssetActivityLocation& place)
{
    // An address is the tracker's or the map service's text, shown among a row's own lines.
    if (const std::optional<QString> recorded = history_trip_locations::recordedAddress(place.address))
        return isolatedText(*recorded);
    m_places[owner].append(place);
    // Without a position there is nothing to look up, so such a place reads as unavailable at
    // once. With one, the order is a found address, then the loading text while lookups run and
    // have not given up on this key, then unavailable.
    if (place.hasPosition()) {
        if (const QString key = historyTripsStopsLocationKey(place); m_addresses.contains(key))
            return isolatedText(m_addresses.value(key));
        else if (m_requests.active() && !m_unresolved.contains(key))
            return QStringLiteral("Loading address…");
    }
    return QStringLiteral("Address unavailable");
}

// The pointer leads into the records of m_inputs.history, so it must not be kept past a change of
// the inputs. A selection outside the list, such as 5 among 5 records, gives null.
const AssetHistoryRecord* HistoryTripsPanelState::selected() const
{
    const QList<AssetHistoryRecord>& records = m_inputs.history.records();
    if (!m_inputs.selectedRecord || *m_inputs.selectedRecord < 0 || *m_inputs.selectedRecord >= records.size())
        return nullptr;
    return &records[*m_inputs.selectedRecord];
}

// Returns the place of the action in m_actions, starting at 0. Rows use -1 for having no action.
int HistoryTripsPanelState::action(Action action)
{
    m_actions.append(std::move(action));
    return int(m_actions.size() - 1);
}

void HistoryTripsPanelState::activate(int index)
{
    // Covers the -1 of rows without an action as well as numbers left over from a longer, earlier
    // list.
    if (index < 0 || index >= m_actions.size() || !m_actions[index])
        return;
    // The action may rebuild the list, which replaces m_actions.
    const Action run = m_actions[index];
    run();
}

void HistoryTripsPanelState::toggleTimeline(const QString& identity)
{
    // QSet::remove() tells whether the identity was there: if so, the trip was open and is now
    // closed; if not, it is opened.
    if (!m_expanded.remove(identity))
        m_expanded.insert(identity);
    rebuild();
}

void HistoryTripsPanelState::forgetViewState()
{
    // With nothing open the rows would come out the same, so the rebuild and its changed() signal
    // are skipped.
    if (m_expanded.isEmpty())
        return;
    m_expanded.clear();
    if (m_timeline)
        rebuild();
}

// Writes all rows anew from the stored state; both timelines must exist. It does not touch
// m_expanded.
void HistoryTripsPanelState::rebuild()
{
    // These three are cleared together because the rows hold numbers into m_actions and keys into
    // m_places; clearing one alone would leave rows with stale actions or places.
    m_items.clear();
    m_actions.clear();
    m_places.clear();
    const QString state = stateOfTripsPanel(m_section);
    const bool ready = state == u"ready";
    const bool loading = m_inputs.loading || state == u"pending";
    const QList<Json> summaries = hp::maps(jsonMember(m_section, "items"));
    const AssetHistory& history = m_inputs.history;

    // The heading prefers the server's total over the number of summaries received, so a section
    // with 100 items and a total of 250 reads "250 trips". Before the section is ready, the
    // history's own trips are counted.
    QString count;
    if (!ready)
        count = QString::number(history.summaryTrips().size());
    else if (const Json* total = jsonMember(m_section, "total_items"); total && !total->is_null())
        count = hp::text(total);
    else
        count = QString::number(summaries.size());
    add({{"kind", "heading"}, {"key", "history-trips-heading"},
         {"text", plural(count, "trip", "trips") + QStringLiteral(" · ")
                      + plural(QString::number(history.stops().size()), "stop", "stops")}});
    add({{"kind", "hint"}, {"key", "history-trips-hint"},
         {"text", QStringLiteral("Select a trip to show only its route and prepare replay from its start. "
                                 "Operators are identified at trip start.")}});
    if (loading)
        add({{"kind", "progress"}, {"key", "history-trips-progress"}});
    // The text is the first that is not empty: the input error, the section's message, then a
    // default that depends on whether loading goes on.
    if (!ready) {
        QString text = m_inputs.error;
        if (text.isEmpty())
            text = hp::text(jsonMember(m_section, "message"));
        if (text.isEmpty())
            text = loading ? QStringLiteral("Preparing trip summaries. The calculated preview below uses the loaded "
                                            "tracker records.")
                           : QStringLiteral("Calculated preview from the loaded tracker records. Server trip "
                                            "summaries are not available yet.");
        add({{"kind", "hint"}, {"key", "history-trips-preview"}, {"text", text}});
    }
    // Depends on the error alone, so the button can also stand above a ready list. The callback is
    // tested when the button is pressed, not when the row is written, so callbacks set later still
    // work.
    if (!m_inputs.error.isEmpty())
        add({{"kind", "button"}, {"key", "history-trips-retry"}, {"text", "Retry trip summaries"}, {"icon", "refresh"},
             {"index", action([this] {
                  if (m_callbacks.retry)
                      m_callbacks.retry();
              })}});
    if (isTrue(jsonMember(m_section, "ignition_unreliable")))
        add({{"kind", "hint"}, {"key", "history-trips-ignition"},
             {"text", QStringLiteral("Ignition is unreliable for this tracker. Movement trips are assessed by the "
                                     "server.")}});
    // Adds a row but does not end the list: stops and sign-ins can still follow in a range without
    // trips.
    if (ready ? summaries.isEmpty() : history.summaryTrips().isEmpty())
        add({{"kind", "empty"}, {"key", "history-trips-empty"}, {"text", "No trips in this range."}});

    const QList<HistoryTripStopTimelineEntry>& entries = m_timeline->groupedEntries();
    for (const HistoryOperatorRow& row : m_operators->rows()) {
        // A row refers either to a sign-in group, when signIn is 0 or more, or to a timeline entry
        // through its entry index.
        if (row.signIn >= 0) {
            signInCard(m_operators->groups()[row.signIn]);
            continue;
        }
        const HistoryTripStopTimelineEntry& entry = entries[row.entry];
        if (entry.segment) {
            const HistoryTripStopSegment& segment = *entry.segment;
            // A stop split by trips yields several rows, and each needs its own key: stop 4 gives
            // "history-stop-4" for part 0 and "history-stop-4-part-2" for part 2.
            QString key = QStringLiteral("history-stop-%1").arg(segment.stopIndex);
            if (segment.partIndex != 0)
                key += QStringLiteral("-part-%1").arg(segment.partIndex);
            QVariantMap stop = stopRow(key, key, segment, false);
            // stopRow() marks its map as "stopRow", the kind used inside a trip card. At the top
            // level of the list the kind is "stop", so it is replaced here.
            stop[QStringLiteral("kind")] = QStringLiteral("stop");
            add(stop);
        } else {
            tripCard(entry);
        }
    }
    if (ready && isTrue(jsonMember(m_section, "truncated")))
        add({{"kind", "hint"}, {"key", "history-trips-truncated"},
             {"text", QStringLiteral("Only part of this trip summary is shown. Choose a shorter range to review "
                                     "every trip.")}});
    // Sent once, after the last row, so a reader never sees a half-written list.
    emit changed();
}

// Serves both the stop parts outside trips and those inside an open trip. `owner` is the list item
// that asks for the address, while `key` names the row itself; outside trips the two are equal.
QVariantMap HistoryTripsPanelState::stopRow(const QString& owner, const QString& key, const HistoryTripStopSegment& segment,
                                            bool inTrip)
{
    const QTimeZone& zone = m_inputs.zone;
    const AssetHistoryRecord* chosen = selected();
    bool isSelected = false;
    // The time test comes first because the parts of a split stop share one stop: only a part that
    // spans the selected moment may be marked. The record is then matched by address, so it must
    // be the very element selected() points to, not an equal copy.
    if (chosen && chosen->time >= segment.start && chosen->time <= segment.end)
        for (const AssetHistoryRecord& record : segment.stop.records())
            if (&record == chosen)
                isSelected = true;
    QStringList lines{hp::stopDuration(segment.duration()), addressLine(owner, historyStopLocation(segment.stop))};
    if (inTrip) {
        if (segment.startedBeforeTrip)
            lines.append(QStringLiteral("Started before trip"));
        if (segment.continuesAfterTrip)
            lines.append(QStringLiteral("Continues after trip"));
    } else if (segment.isClipped()) {
        lines.append(QStringLiteral("Part of a longer stop"));
    }
    // Title and first line describe this part alone. For a stop from 08:00 to 09:00 clipped to
    // 08:40 to 09:00, they give the last 20 minutes, and this line gives the full hour.
    if (segment.isClipped())
        lines.append(QStringLiteral("Full stop · ") + hp::clock(segment.originalStartTime(), zone) + QStringLiteral(" – ")
                     + hp::clock(segment.originalEndTime(), zone) + QStringLiteral(" · ")
                     + hp::stopDuration(segment.originalEndTime() - segment.originalStartTime()));
    const AssetHistoryRecord* record = segment.selectionRecord();
    if (!record)
        lines.append(QStringLiteral("No tracker record within this interval"));
    QVariantMap row{{"kind", "stopRow"}, {"key", key}, {"icon", "local_parking"},
                    {"title", QStringLiteral("Stop · ") + hp::clock(segment.start, zone) + QStringLiteral(" – ")
                                  + hp::clock(segment.end, zone)},
                    {"lines", lines.join(u'\n')}, {"selected", isSelected}, {"index", -1}};
    if (record) {
        // The action keeps its own copy, since the callback may lead to new inputs that replace
        // the history and the timeline the pointer leads into.
        const AssetHistoryRecord copy = *record;
        row[QStringLiteral("index")] = action([this, copy] {
            if (m_callbacks.selectRecord)
                m_callbacks.selectRecord(copy);
        });
    }
    return row;
}

// Builds the first or last row of an open trip. The address is a finished line, so the caller has
// already filed the place under the card. Without a record the row stays at index -1 and cannot be
// selected.
QVariantMap HistoryTripsPanelState::endpoint(const QString& key, const QString& label, std::optional<HistoryTimeUs> time,
                                             const QString& address, const std::optional<AssetHistoryRecord>& record,
                                             const QString& icon)
{
    QVariantMap row{{"kind", "stopRow"}, {"key", key}, {"icon", icon},
                    {"title", label + QStringLiteral(" · ")
                                  + (time ? hp::clock(*time, m_inputs.zone) : QStringLiteral("Time unavailable"))},
                    {"lines", address}, {"selected", record && sameRecord(*record, selected())}, {"index", -1}};
    if (record)
        row[QStringLiteral("index")] = action([this, copy = *record] {
            if (m_callbacks.selectRecord)
                m_callbacks.selectRecord(copy);
        });
    return row;
}

// Two sources, a server summary or a calculated trip, fill the same set of locals; everything
// after that branch is common to both. `matched` decides whether the card can be selected and
// replayed.
void HistoryTripsPanelState::tripCard(const HistoryTripStopTimelineEntry& entry)
{
    const QTimeZone& zone = m_inputs.zone;
    const AssetHistory& history = m_inputs.history;
    const AssetHistoryRecord* chosen = selected();
    const int number = entry.tripNumber;
    const std::optional<AssetHistoryOperatorEvent> event = m_operators->operatorFor(number);
    QStringList lines;
    QString key;
    QString identity;
    QString title;
    bool isSelected = false;
    std::optional<AssetHistoryTrip> matched;
    std::optional<HistoryTimeUs> startTime;
    std::optional<HistoryTimeUs> endTime;
    QString finishLabel = QStringLiteral("Trip finished");
    QString recordedInterval;

    if (const Json* summary = entry.summary()) {
        startTime = hp::parseTime(jsonMember(*summary, "start"));
        endTime = hp::parseTime(jsonMember(*summary, "end"));
        if (startTime && endTime) {
            const Json* type = jsonMember(*summary, "type");
            const bool movement = type && type->is_string() && type->get<std::string>() == "movement";
            // Looks for the history's own trip in the summary's interval. A type that is missing
            // or not "movement" is treated as ignition. If nothing matches, the card is still
            // shown but has no actions.
            matched = history.tripForWindow(*startTime, *endTime,
                                            movement ? AssetHistoryTripType::movement : AssetHistoryTripType::ignition);
            // Judged by time alone, with both ends included, so a card can be marked without a
            // matched trip, and two trips that meet at the selected instant are both marked.
            isSelected = chosen && chosen->time >= *startTime && chosen->time <= *endTime;
        }
        const HistoryTripMetrics metrics = HistoryTripMetrics::fromServer(*summary);
        const Json logbook = hp::map(jsonMember(*summary, "logbook"));
        identity = hp::serverTripIdentity(*summary);
        const Json* id = jsonMember(*summary, "id");
        // The trip number stands in for a missing id, so that the card still has a key for
        // itemShown().
        key = QStringLiteral("history-server-trip-")
              + (id && !id->is_null() ? hp::text(id) : QString::number(number));
        title = QStringLiteral("Trip %1 · ").arg(number)
                + hp::range(jsonMember(*summary, "start"), jsonMember(*summary, "end"), zone);
        lines.append(metrics.label());
        lines.append(hp::number(&metrics.distance()) + QStringLiteral(" km · ") + hp::seconds(&metrics.duration()));
        if (present(metrics.averageSpeed()))
            lines.append(QStringLiteral("Average ") + hp::number(&metrics.averageSpeed()) + QStringLiteral(" km/h"));
        if (present(metrics.maximumSpeed()))
            lines.append(QStringLiteral("Maximum ") + hp::number(&metrics.maximumSpeed()) + QStringLiteral(" km/h"));
        if (present(metrics.fuel()))
            lines.append(QStringLiteral("Fuel ") + hp::number(&metrics.fuel()) + QStringLiteral(" L"));
        lines.append(hp::operatorDetails(event, m_operators->relationFor(number), zone));
        for (const auto& [field, label] : {std::pair{"classification", "Logbook: "}, std::pair{"purpose", "Purpose: "},
                                           std::pair{"driver", "Driver: "}}) {
            const Json* value = jsonMember(logbook, field);
            if (!hp::text(value).isEmpty())
                lines.append(QString::fromLatin1(label) + isolatedText(hp::text(value)));
        }
        if (isTrue(jsonMember(logbook, "needs_attention")))
            lines.append(QStringLiteral("Logbook needs attention"));
        if (isTrue(jsonMember(logbook, "locked")))
            lines.append(QStringLiteral("Logbook locked"));
        // Stays false when no trip was matched, so the line about missing map locations appears in
        // that case too.
        bool positioned = false;
        if (matched)
            for (const AssetHistoryRecord& record : matched->records())
                positioned = positioned || record.hasPosition();
        if (!positioned)
            lines.append(QStringLiteral("No map locations in this trip interval"));
    } else if (const AssetHistoryTrip* trip = entry.calculatedTrip()) {
        matched = *trip;
        // Counts back from the end by the metric's duration. For records from 08:00 to 09:00 with
        // 50 minutes of duration, the title reads 08:10 to 09:00, while startTime and the
        // selection test keep 08:00.
        const HistoryTimeUs shownStart = trip->endTime() - trip->metrics().durationUs;
        startTime = trip->startTime();
        endTime = trip->endTime();
        isSelected = chosen && chosen->time >= trip->startTime() && chosen->time <= trip->endTime();
        identity = hp::calculatedTripIdentity(*trip);
        key = QStringLiteral("history-trip-%1").arg(number);
        title = QStringLiteral("Trip %1 · ").arg(number) + hp::clock(shownStart, zone) + QStringLiteral(" – ")
                + hp::clock(trip->endTime(), zone);
        lines.append(trip->type() == AssetHistoryTripType::movement ? QStringLiteral("Movement trip")
                                                                     : QStringLiteral("Ignition trip"));
        lines.append(QString::number(trip->metrics().distanceKm, 'f', 1) + QStringLiteral(" km · ")
                     + hp::duration(double(trip->metrics().durationUs) / 1e6));
        if (const std::optional<double> top = trip->maxSpeed())
            lines.append(QStringLiteral("Maximum ") + hp::number(top) + QStringLiteral(" km/h"));
        lines.append(hp::operatorDetails(event, m_operators->relationFor(number), zone));
        if (const AssetHistoryLogbookTrip* logbook = history.logbook().forTrip(*trip)) {
            if (const std::optional<QString> classification = logbook->classification())
                lines.append(QStringLiteral("Logbook: ") + isolatedText(*classification));
            if (const std::optional<QString> purpose = logbook->purpose(); purpose && !purpose->isEmpty())
                lines.append(QStringLiteral("Purpose: ") + isolatedText(*purpose));
            if (logbook->needsAttention())
                lines.append(QStringLiteral("Logbook needs attention"));
        }
        // Without a closing record the end is merely the last data there is, so the finish row
        // must not claim that the trip finished.
        if (!trip->closingRecord()) {
            lines.append(QStringLiteral("Continues beyond the available records"));
            finishLabel = QStringLiteral("Last recorded location");
        }
        // Filled just when the title's start differs from the recorded one; in the example above
        // it holds 08:00 to 09:00. Otherwise it stays empty.
        if (shownStart != trip->startTime())
            recordedInterval = hp::clock(trip->startTime(), zone) + QStringLiteral(" – ") + hp::clock(trip->endTime(), zone);
    }

    // This prefixed text goes into the card as "identity", and it is what toggleTimeline() must be
    // given back; the bare trip identity would match nothing here.
    const QString timelineIdentity = QStringLiteral("stops-") + identity;
    const bool expanded = m_expanded.contains(timelineIdentity);
    QVariantList timeline;
    // A closed trip calls addressLine() for none of its places, and that is what holds back their
    // lookups until it is opened. Its "stopCount" is filled in either way.
    if (expanded) {
        timeline.append(endpoint(QStringLiteral("%1-start").arg(key), QStringLiteral("Trip started"), startTime,
                                 addressLine(key, historyTripStartLocation(entry, history)),
                                 historyTripStartRecord(entry, history), QStringLiteral("trip_origin")));
        for (const HistoryTripStopSegment& segment : entry.segments)
            timeline.append(
                stopRow(key, QStringLiteral("history-trip-%1-stop-%2").arg(number).arg(segment.stopIndex), segment, true));
        timeline.append(endpoint(QStringLiteral("%1-finish").arg(key), finishLabel, endTime,
                                 addressLine(key, historyTripFinishLocation(entry, history)),
                                 historyTripFinishRecord(entry, history), QStringLiteral("flag")));
    }
    QVariantMap card{{"kind", "trip"}, {"key", key}, {"identity", timelineIdentity}, {"title", title},
                     {"lines", lines.join(u'\n')}, {"selected", isSelected}, {"expanded", expanded},
                     {"stopCount", int(entry.segments.size())}, {"recordedInterval", recordedInterval},
                     {"timeline", timeline}, {"index", -1}, {"replayIndex", -1}};
    // Selecting and replaying are two separate actions, each with its own copy of the trip,
    // because the callbacks may cause a rebuild while they run.
    if (matched) {
        card[QStringLiteral("index")] = action([this, trip = *matched] {
            if (m_callbacks.selectTrip)
                m_callbacks.selectTrip(trip);
        });
        card[QStringLiteral("replayIndex")] = action([this, trip = *matched] {
            if (m_callbacks.replayTrip)
                m_callbacks.replayTrip(trip);
        });
    }
    add(card);
}

// The card for one sign-in, with a line saying which trips it applies to. It can be activated only
// if the event has a pre-start id.
void HistoryTripsPanelState::signInCard(const HistoryOperatorSignIn& signIn)
{
    const AssetHistoryOperatorEvent& event = signIn.event;
    const bool prestart = event.source == u"prestart";
    QStringList lines;
    if (event.time)
        lines.append(hp::dateTime(*event.time, m_inputs.zone));
    if (prestart && event.preStartStatus) {
        static const QHash<QString, QString> statuses{{"0", "Not submitted"}, {"1", "Failed"}, {"2", "In use"},
                                                      {"3", "Completed"}};
        // A status that is not in the table adds no line, rather than showing its raw code.
        if (const auto found = statuses.constFind(*event.preStartStatus); found != statuses.cend())
            lines.append(*found);
    }
    if (signIn.carriedIn)
        lines.append(QStringLiteral("Signed in before this range"));
    lines.append(signIn.appliesTo());
    QVariantMap card{
        {"kind", "signIn"},
        {"key", QStringLiteral("history-operator-") + event.identity()},
        {"icon", QString::fromLatin1(prestart ? "checklist" : "person_outline")},
        {"title", isolatedText(hp::operatorSourceLabel(event)) + QStringLiteral(" · ") + isolatedText(event.name)},
        {"lines", lines.join(u'\n')},
        {"index", -1}};
    // Depends on the id and not on the source label. The id is copied into the action, so it
    // outlives the sign-in group it came from.
    if (event.prestartId)
        card[QStringLiteral("index")] = action([this, id = *event.prestartId] {
            if (m_callbacks.openPrestartAnswers)
                m_callbacks.openPrestartAnswers(id);
        });
    add(card);
}

} // namespace vantorel
