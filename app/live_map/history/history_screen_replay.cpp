/*
 * Keeps the replay, the selection, the event filters and the map's camera in step with one
 * history. A change of the screen leads to screenChanged, which drops what belongs to an old
 * history; HistoryReplayWork then works out the indexes and the timeline, and takeWork makes the
 * controller from them. From there control runs both ways: replayChanged selects the controller's
 * record on the screen, while a record or trip chosen here pauses and moves the controller. The
 * camera is moved only by signals, and only after setMapReady. The form at the end checks a typed
 * time against the replay interval.
 */
#include "live_map/history/history_screen_replay.h"

#include "core/en_au_format.h"
#include "core/validation.h"
#include "live_map/history/asset_history_screen.h"
#include "live_map/history_replay/history_replay_controller.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace vantorel {

namespace {

QDateTime inZone(HistoryTimeUs time, const QTimeZone& zone)
{
    // The time counts microseconds and Qt takes milliseconds. Division truncates towards zero, so
    // a time before 1970 with a remainder needs one less to round down: -1500 gives -1 - 1 = -2
    // ms, while -2000 stays at -2.
    const qint64 ms = time / 1000 - (time % 1000 < 0 ? 1 : 0);
    return QDateTime::fromMSecsSinceEpoch(ms, zone);
}

bool readyTrips(const Json& analysis)
{
    const Json* trips = jsonMember(analysis, "trips");
    if (!trips || !trips->is_object())
        return false;
    const Json* state = jsonMember(*trips, "state");
    // The is_string test has to stand before get_ref, which fails on a value of another type. A
    // section without a state, or with any other text in it, is not ready.
    return state && state->is_string() && state->get_ref<const std::string&>() == "ready";
}

// Walks the fixed list of filters and not the chosen one, so the order of choosing doesn't show:
// two filters give the same key whichever was switched on first, and matchingRecords can keep its
// cache.
QString filterKey(const QList<HistoryEventFilter>& filters)
{
    QStringList names;
    for (HistoryEventFilter filter : historyEventFilters())
        if (filters.contains(filter))
            names.append(historyEventFilterText(filter));
    return names.join(u',');
}

} // namespace

HistoryScreenReplay::HistoryScreenReplay(AssetHistoryScreenState* screen, Clock* clock, QObject* parent)
    : QObject(parent)
    , m_screen(screen)
    , m_clock(clock)
    , m_zone(screen->zone())
{
    connect(screen, &AssetHistoryScreenState::changed, this, &HistoryScreenReplay::screenChanged);
    connect(screen, &AssetHistoryScreenState::replayPauseRequested, this, &HistoryScreenReplay::pause);
    connect(screen, &AssetHistoryScreenState::speedLimitApplied, this, &HistoryScreenReplay::closeSpeeding);
    // Set before the first look, so that a screen that starts out inactive isn't taken for one
    // that has just left activity.
    m_wasActive = screen->active();
    screenChanged();
    // Added after the first look, so that a history already shown is one this replay holds.
    screen->viewWorks()->add(
        this,
        HistoryViewWork::of<HistoryReplayWork>(
            QStringLiteral("the replay and its events"),
            QStringLiteral("The replay and its events could not be worked out. Refresh to try again."), {},
            [zone = m_zone](const AssetHistory& history) { return HistoryReplayWork::of(history, zone); },
            [this](const AssetHistory& history, HistoryReplayWork work) { takeWork(history, std::move(work)); }));
}

HistoryScreenReplay::~HistoryScreenReplay()
{
    if (m_controller) {
        // Disconnected first, so that nothing the controller emits while it is disposed of reaches
        // this object during its own destruction.
        m_controller->disconnect(this);
        m_controller->dispose();
        delete m_controller;
    }
}

// ---- following the screen -------------------------------------------------------------------

void HistoryScreenReplay::screenChanged()
{
    if (!m_screen)
        return;
    const std::optional<AssetHistory>& history = m_screen->history();
    // Two absent histories don't count as the same here, which is why the next test also asks that
    // one of them exists. Without that, each change of an empty screen would replace the
    // controller and emit again.
    const bool same = history && m_history && history->sameAs(*m_history);
    if (!same && (history || m_history))
        replaceController();
    // Sections change only when an analysis request ends: look once per request, not per step.
    const bool analysisSettled = !m_screen->analysisLoading();
    const quint64 generation = m_screen->analysisGeneration();
    const bool lookAtAnalysis = analysisSettled && generation != m_checkedAnalysis;
    // The generation is marked as seen whether or not its trips are ready. replaceController sets
    // the mark back to 0, so a new history gets a look at the current analysis even if that
    // generation was seen before.
    if (lookAtAnalysis)
        m_checkedAnalysis = generation;
    if (lookAtAnalysis && m_history && readyTrips(m_screen->analysis())) {
        const Json& trips = *jsonMember(m_screen->analysis(), "trips");
        // A new request that brings equal trips leaves the timeline as it is, which spares working
        // it out again and telling the view of no change.
        if (trips != m_timelineTrips) {
            m_timelineTrips = trips;
            m_timeline = HistoryReplayTimeline::fromHistory(*m_history, &m_screen->analysis(), m_zone);
            emit timelineChanged();
            emit changed();
        }
    }
    // Leaving activity pauses the replay; a lost focus is no pause, the screen decides.
    const bool active = m_screen->active();
    if (m_wasActive && !active)
        pause();
    m_wasActive = active;
}

void HistoryScreenReplay::replaceController()
{
    if (m_controller) {
        m_controller->disconnect(this);
        m_controller->dispose();
        // Unlike the destructor's delete, deleteLater keeps the object alive until control is back
        // in the event loop, so a signal of the controller that is still being delivered doesn't
        // return into freed memory.
        m_controller->deleteLater();
        m_controller = nullptr;
    }
    // What depends on the old history is dropped from here on, while the event filters and the
    // follow setting stay. m_matching needs no reset, because matchingRecords compares the history
    // its cache was made for.
    m_history = m_screen->history();
    m_eventIndex.reset();
    m_refuelIndex.reset();
    m_timeline.reset();
    m_timelineTrips = Json();
    m_checkedAnalysis = 0;
    m_selectedTrip.reset();
    m_selectedRefuel.reset();
    m_selectedLocation.reset();
    m_focusedSpeedingKey.reset();
    // The events, the bands and the refuels come from the pool (takeWork); until then no
    // controller plays.
    emit changed();
}

HistoryReplayWork HistoryReplayWork::of(const AssetHistory& history, const QTimeZone& zone)
{
    // Works from its arguments alone and touches no member of the replay, as it runs on the pool.
    // The timeline is made without an analysis; screenChanged makes the one that knows the
    // analysis's trips.
    return {HistoryEventIndex(history), HistoryReplayTimeline::fromHistory(history, nullptr, zone),
            HistoryRefuelIndex(history)};
}

void HistoryScreenReplay::takeWork(const AssetHistory& history, HistoryReplayWork work)
{
    // The work ends some time after it was asked for. A result for a history that has been
    // replaced meanwhile is dropped here, and so is a second one when the controller already
    // exists.
    if (!m_screen || !m_history || !m_history->sameAs(history) || m_controller)
        return;
    m_eventIndex.emplace(std::move(work.events));
    m_refuelIndex.emplace(std::move(work.refuels));
    // The analysis's trips may have made the bands already.
    if (!m_timeline)
        m_timeline = std::move(work.timeline);
    m_controller = new HistoryReplayController(*m_history, m_clock, this);
    // The seek stands before the connect below, so taking over the screen's selected record
    // doesn't run replayChanged and select a record in its turn.
    if (const std::optional<qsizetype> chosen = m_screen->selectedRecord())
        m_controller->seek(m_history->records().at(*chosen).time);
    connect(m_controller, &HistoryReplayController::changed, this, &HistoryScreenReplay::replayChanged);
    // The matching records were cached without the events' index.
    m_matching = {};
    emit timelineChanged();
    emit changed();
}

void HistoryScreenReplay::replayChanged()
{
    if (!m_screen || !m_screen->mounted() || !m_controller)
        return;
    const qsizetype index = m_controller->recordIndex();
    if (index >= 0)
        m_screen->selectRecord(index);
    else
        m_screen->clearSelection();
    // A change told by the controller drops the shown refuel and the report place. Methods that
    // set one of these therefore pause the controller and clear its range first and set the member
    // afterwards; the other way round it could be lost at once.
    m_selectedRefuel.reset();
    m_selectedLocation.reset();
    emit changed();
    const AssetHistoryRecord* position = m_controller->positionRecord();
    // No zoom is passed while following, unlike in select, which asks for recordZoom.
    if (m_followReplay && m_mapReady && position && position->hasPosition() && inSelectedTrip(position->time))
        emit cameraMoveRequested({*position->latitude, *position->longitude}, std::nullopt);
}

const HistoryRefuelIndex* HistoryScreenReplay::refuelIndex() const
{
    return m_history && m_refuelIndex ? &*m_refuelIndex : nullptr;
}

std::optional<qsizetype> HistoryScreenReplay::positionRecord() const
{
    const AssetHistoryRecord* position = m_controller ? m_controller->positionRecord() : nullptr;
    return position ? indexOf(*position) : std::nullopt;
}

void HistoryScreenReplay::pause()
{
    if (m_controller)
        m_controller->pause();
}

// ---- selection ------------------------------------------------------------------------------

std::optional<qsizetype> HistoryScreenReplay::selectedRecord() const
{
    return m_screen ? m_screen->selectedRecord() : std::nullopt;
}

bool HistoryScreenReplay::inSelectedTrip(HistoryTimeUs time) const
{
    // Both ends belong to the trip, and without a selected trip any time passes.
    return !m_selectedTrip || (time >= m_selectedTrip->startTime() && time <= m_selectedTrip->endTime());
}

const AssetHistoryRecord* HistoryScreenReplay::record(qsizetype index) const
{
    if (!m_history || index < 0 || index >= m_history->records().size())
        return nullptr;
    return &m_history->records().at(index);
}

void HistoryScreenReplay::setMapReady()
{
    m_mapReady = true;
}

void HistoryScreenReplay::setFollowReplay(bool follow)
{
    if (follow == m_followReplay)
        return;
    m_followReplay = follow;
    emit changed();
}

void HistoryScreenReplay::select(qsizetype recordIndex)
{
    const AssetHistoryRecord* chosen = record(recordIndex);
    if (!chosen || !m_screen)
        return;
    pause();
    // A record outside the selected trip gives the trip up; one inside leaves it selected.
    if (!inSelectedTrip(chosen->time))
        m_selectedTrip.reset();
    // The range is cleared before the seek when the record lies outside it. Its ends count as
    // inside: with a range from 100 to 200 a record at 200 keeps it and one at 201 clears it. A
    // range without an end of its own runs to the end of the history.
    if (m_controller && m_controller->ranged()) {
        const HistoryTimeUs end =
            m_controller->rangeEnd() ? *m_controller->rangeEnd() : m_controller->historyEndTime().value_or(0);
        if (chosen->time < *m_controller->rangeStart() || chosen->time > end)
            m_controller->clearRange();
    }
    if (m_controller)
        m_controller->seek(chosen->time);
    // Comes after the seek, whose change may have selected a record through replayChanged. Several
    // records can share one time, and this makes the requested one the selection that stays.
    m_screen->selectRecord(recordIndex);
    m_selectedRefuel.reset();
    m_selectedLocation.reset();
    emit changed();
    if (m_mapReady && chosen->hasPosition())
        emit cameraMoveRequested({*chosen->latitude, *chosen->longitude}, recordZoom);
}

void HistoryScreenReplay::selectTrip(const AssetHistoryTrip& trip)
{
    if (m_controller) {
        m_controller->pause();
        m_controller->clearRange();
    }
    // Stored before the range is set or the seek is made, so that replayChanged tests the position
    // against the new trip and not the previous one.
    m_selectedTrip = trip;
    m_selectedLocation.reset();
    emit changed();
    // When no range can be made of the trip, it stays selected and the replay only moves to its
    // start. replayTrip then tells the two outcomes apart by ranged().
    if (m_controller && m_controller->setRange(trip.startTime(), trip.endTime(), QStringLiteral("Selected trip"))) {
        fit();
        return;
    }
    if (m_controller)
        m_controller->seek(trip.startTime());
    fit();
}

void HistoryScreenReplay::replayTrip(const AssetHistoryTrip& trip)
{
    selectTrip(trip);
    if (m_controller && m_controller->ranged())
        m_controller->play();
    else
        emit messageShown(QStringLiteral("This trip has no replay duration in the loaded history."), false);
}

void HistoryScreenReplay::replayRange(const AssetHistoryWindow& window)
{
    pause();
    if (m_controller
        && m_controller->setRange(historyTime(window.start()), historyTime(window.end()),
                                  QStringLiteral("Selected interval"))) {
        // The trip is given up only once the interval has been accepted, so a refused interval
        // leaves it selected, though the replay is already paused.
        m_selectedTrip.reset();
        emit changed();
        // The range plays on the map, so the graph gives the screen back.
        if (m_screen)
            m_screen->collapseGraph();
        m_controller->play();
        return;
    }
    emit messageShown(QStringLiteral("This interval has no replay duration in the loaded history."), false);
}

void HistoryScreenReplay::showFullHistory()
{
    m_selectedTrip.reset();
    m_selectedLocation.reset();
    emit changed();
    if (m_controller)
        m_controller->clearRange();
    fit();
}

void HistoryScreenReplay::fit()
{
    if (!m_mapReady || !m_history)
        return;
    // The records the map shows: located, in the selected trip and matching the filters.
    QList<GeoPoint> points;
    const QList<AssetHistoryRecord>& records = m_history->records();
    for (qsizetype index : matchingRecords())
        if (const AssetHistoryRecord& r = records.at(index); r.hasPosition())
            points.append({*r.latitude, *r.longitude});
    fitPoints(std::move(points), 48, 16);
}

void HistoryScreenReplay::fitPoints(QList<GeoPoint> points, double top, double maxZoom)
{
    // An empty list sends nothing, so the camera stays where it is when no record or stretch has a
    // position.
    if (!m_mapReady || points.isEmpty())
        return;
    emit fitRequested({std::move(points), 40, top, 40, 44, 1, maxZoom});
}

void HistoryScreenReplay::showRefuel(const HistoryRefuelEvent& refuel)
{
    pause();
    m_selectedRefuel = refuel;
    // A shown refuel and a focused stretch exclude each other: this drops the stretch, and
    // focusStretch drops the refuel.
    m_focusedSpeedingKey.reset();
    emit changed();
}

void HistoryScreenReplay::closeRefuel()
{
    if (!m_selectedRefuel)
        return;
    m_selectedRefuel.reset();
    emit changed();
}

void HistoryScreenReplay::focusStretch(const HistorySpeedingStretch& stretch)
{
    m_focusedSpeedingKey = stretch.key;
    m_selectedRefuel.reset();
    emit changed();
}

void HistoryScreenReplay::showSpeedingStretch(const HistorySpeedingOverlay& overlay, const Json& stretch)
{
    const HistorySpeedingStretch* found = overlay.stretchFor(stretch);
    if (!found)
        return;
    // found points into the overlay. The copy keeps the stretch usable whatever the signals sent
    // by pause and focusStretch set off.
    const HistorySpeedingStretch shown = *found;
    pause();
    focusStretch(shown);
    if (shown.points.isEmpty())
        emit messageShown(QStringLiteral("No GPS position is available for this speeding event."), true);
    else
        fitSpeeding({shown});
}

void HistoryScreenReplay::showSpeedingTrip(const HistorySpeedingOverlay& overlay, const Json& trip)
{
    const QList<HistorySpeedingStretch> stretches = overlay.forTrip(trip);
    if (stretches.isEmpty())
        return;
    pause();
    // The largest excess; of equal ones the first.
    const HistorySpeedingStretch* best = &stretches.first();
    // A stretch without a peak counts as 0, and the strict comparison keeps the earlier of equals:
    // peaks of none, 12, 20 and 20 leave the third in focus. best points into the local list,
    // which must stay unchanged until it has been used.
    for (const HistorySpeedingStretch& s : stretches)
        if (s.peakOver.value_or(0) > best->peakOver.value_or(0))
            best = &s;
    focusStretch(*best);
    // The camera takes in all of the trip's stretches, although only one is in focus.
    fitSpeeding(stretches);
}

void HistoryScreenReplay::toggleSpeedingOnly(const HistorySpeedingOverlay* overlay)
{
    if (!m_screen || !overlay || overlay->stretches().isEmpty())
        return;
    pause();
    const bool on = !m_screen->speedingOnly();
    m_screen->setSpeedingOnly(on);
    // Only switching on moves the camera; switching off leaves it where it is.
    if (on)
        fitSpeeding(overlay->stretches());
}

void HistoryScreenReplay::fitSpeeding(const QList<HistorySpeedingStretch>& stretches)
{
    QList<GeoPoint> points;
    for (const HistorySpeedingStretch& s : stretches)
        points.append(s.points);
    fitPoints(std::move(points), 52, 17);
}

void HistoryScreenReplay::closeSpeeding()
{
    if (!m_focusedSpeedingKey)
        return;
    m_focusedSpeedingKey.reset();
    emit changed();
}

// Decides what a tap on the route means. An open refuel closes in any case; then a speeding
// stretch near the tap wins over a record, and records are tried only while the map isn't limited
// to speeding. The runs must hold located records alone, because the projection reads latitude and
// longitude without a test.
void HistoryScreenReplay::inspectRoute(QPointF tap, const std::function<QPointF(GeoPoint)>& project,
                                       const QList<HistorySpeedingStretch>& stretches, bool speedingOnly,
                                       const QList<QList<AssetHistoryRecord>>& runs)
{
    if (!m_mapReady)
        return;
    closeRefuel();
    if (const HistorySpeedingStretch* stretch = history_speeding::nearest(tap, project, stretches)) {
        const QString key = stretch->key;
        pause();
        m_focusedSpeedingKey = key;
        emit changed();
        return;
    }
    if (speedingOnly)
        return;
    const AssetHistoryRecord* found = nearestHistoryRouteRecord(
        tap, [&project](const AssetHistoryRecord& r) { return project({*r.latitude, *r.longitude}); }, runs);
    if (!found)
        return;
    // The runs are lists of their own, so the record's place in m_history has to be looked up by
    // its content.
    const std::optional<qsizetype> index = indexOf(*found);
    if (!index)
        return;
    select(*index);
    if (m_screen)
        m_screen->showTappedRecord();
}

// Finds a record by content, for callers that hold a copy of it. The binary search relies on the
// records being sorted by time; it lands on the first one of that time, and the loop then compares
// id and properties among those sharing it. Gives nothing when no record agrees in all three.
std::optional<qsizetype> HistoryScreenReplay::indexOf(const AssetHistoryRecord& record) const
{
    if (!m_history)
        return std::nullopt;
    const QList<AssetHistoryRecord>& records = m_history->records();
    auto at = std::lower_bound(records.cbegin(), records.cend(), record.time,
                               [](const AssetHistoryRecord& r, HistoryTimeUs t) { return r.time < t; });
    for (; at != records.cend() && at->time == record.time; ++at)
        if (at->id == record.id && at->propertiesText() == record.propertiesText())
            return qsizetype(at - records.cbegin());
    return std::nullopt;
}

// Takes the first target the row offers: its trip, else its record, else the first place that has
// a value.
void HistoryScreenReplay::selectReportRow(const std::optional<AssetHistoryTrip>& trip,
                                          const std::optional<AssetHistoryRecord>& record,
                                          const QList<std::optional<GeoPoint>>& places)
{
    if (trip) {
        selectTrip(*trip);
        return;
    }
    if (m_controller) {
        m_controller->pause();
        m_controller->clearRange();
    }
    if (m_selectedTrip) {
        m_selectedTrip.reset();
        emit changed();
    }
    if (record) {
        if (const std::optional<qsizetype> index = indexOf(*record))
            select(*index);
        // A row with a record ends here even when the history doesn't hold that record; its places
        // are not tried instead.
        return;
    }
    for (const std::optional<GeoPoint>& place : places) {
        if (place) {
            selectReportPlace(*place);
            return;
        }
    }
}

void HistoryScreenReplay::selectReportPlace(const GeoPoint& place, const QString& label)
{
    if (m_controller) {
        m_controller->pause();
        m_controller->clearRange();
    }
    m_selectedTrip.reset();
    if (m_screen)
        m_screen->clearSelection();
    m_selectedRefuel.reset();
    // Set only after the range and the selection have been cleared, because a change of the
    // controller that reaches replayChanged resets the place.
    m_selectedLocation = place;
    m_selectedLocationLabel = label;
    emit changed();
    if (m_mapReady)
        emit cameraMoveRequested(place, recordZoom);
}

void HistoryScreenReplay::releaseTrip()
{
    if (m_controller) {
        m_controller->pause();
        m_controller->clearRange();
    }
    m_selectedTrip.reset();
    emit changed();
}

// ---- replay controls ------------------------------------------------------------------------

bool HistoryScreenReplay::barShown() const
{
    if (!m_controller || !m_controller->canPlay() || !m_timeline)
        return false;
    // With a trip selected but no range set, the replay would run over the whole history, so the
    // bar stays hidden.
    return !m_selectedTrip || m_controller->ranged();
}

bool HistoryScreenReplay::compactBar(bool asked) const
{
    return asked || (m_screen && m_screen->panel() == HistoryPanelType::UsageGraph);
}

std::optional<HistoryTimeUs> HistoryScreenReplay::replayStart() const
{
    if (!m_controller)
        return std::nullopt;
    return m_controller->rangeStart() ? m_controller->rangeStart() : m_controller->historyStartTime();
}

std::optional<HistoryTimeUs> HistoryScreenReplay::replayEnd() const
{
    if (!m_controller)
        return std::nullopt;
    return m_controller->rangeEnd() ? m_controller->rangeEnd() : m_controller->historyEndTime();
}

void HistoryScreenReplay::setEventFilters(QList<HistoryEventFilter> filters)
{
    // Unlike toggleEventFilter, this neither pauses the replay nor drops a selected record that
    // the new filters leave out.
    m_filters = std::move(filters);
    emit changed();
}

void HistoryScreenReplay::toggleEventFilter(HistoryEventFilter filter)
{
    pause();
    m_selectedLocation.reset();
    if (m_filters.contains(filter))
        m_filters.removeAll(filter);
    else
        m_filters.append(filter);
    if (m_screen && m_history) {
        const std::optional<qsizetype> selected = m_screen->selectedRecord();
        const AssetHistoryRecord* chosen = selected ? record(*selected) : nullptr;
        // A selected record that the filters now leave out is deselected. While the index is
        // absent no record can be shown to match, so the selection goes then too.
        if (chosen && !m_filters.isEmpty() && (!m_eventIndex || !m_eventIndex->matches(*chosen, m_filters)))
            m_screen->clearSelection();
    }
    emit changed();
}

int HistoryScreenReplay::eventCount(HistoryEventFilter filter) const
{
    if (!m_eventIndex || !m_history)
        return 0;
    // The index holds counts for the whole history only; within a trip the records are tested one
    // by one.
    if (!m_selectedTrip)
        return m_eventIndex->count(filter);
    int count = 0;
    const QList<HistoryEventFilter> one{filter};
    for (const AssetHistoryRecord& r : m_history->records())
        if (inSelectedTrip(r.time) && m_eventIndex->matches(r, one))
            ++count;
    return count;
}

bool HistoryScreenReplay::eventVisible(qsizetype index) const
{
    if (m_filters.isEmpty())
        return true;
    const AssetHistoryRecord* r = record(index);
    // With filters on and no index yet, no record is visible.
    return r && m_eventIndex && m_eventIndex->matches(*r, m_filters);
}

// Returns ascending indices into m_history's records, from a cache that is rebuilt when the
// history, the trip or the filters differ. The reference shows the new content after a rebuild, so
// a caller that changes any of these must not go on using it. Until the index exists the filters
// leave nothing out, which is why takeWork empties the cache.
const QList<qsizetype>& HistoryScreenReplay::matchingRecords() const
{
    const QString key = filterKey(m_filters);
    const bool sameHistory = (!m_history && !m_matching.history)
        || (m_history && m_matching.history && m_history->sameAs(*m_matching.history));
    // Trips are compared by whether their record lists share the same storage, which costs nothing
    // per record. A copy of a trip still shares it, while an equal trip built separately only
    // causes a rebuild.
    const bool sameTrip = (!m_selectedTrip && !m_matching.trip)
        || (m_selectedTrip && m_matching.trip && m_selectedTrip->records().isSharedWith(m_matching.trip->records()));
    if (sameHistory && sameTrip && key == m_matching.key && (m_history || m_matching.records.isEmpty()))
        return m_matching.records;
    m_matching = {m_history, m_selectedTrip, key, {}};
    if (!m_history)
        return m_matching.records;
    const QList<AssetHistoryRecord>& records = m_history->records();
    for (qsizetype i = 0; i < records.size(); ++i) {
        const AssetHistoryRecord& r = records.at(i);
        if (inSelectedTrip(r.time) && (!m_eventIndex || m_eventIndex->matches(r, m_filters)))
            m_matching.records.append(i);
    }
    return m_matching.records;
}

QList<qsizetype> HistoryScreenReplay::boundedMatchingRecords() const
{
    const QList<qsizetype>& all = matchingRecords();
    // A controller exists only while m_history is set, so the loop below can read the history
    // without a test. Without a controller there is no interval to keep to.
    if (!m_controller)
        return all;
    const std::optional<HistoryTimeUs> start = replayStart();
    const std::optional<HistoryTimeUs> end = replayEnd();
    QList<qsizetype> kept;
    for (qsizetype index : all) {
        const HistoryTimeUs t = m_history->records().at(index).time;
        if ((!start || t >= *start) && (!end || t <= *end))
            kept.append(index);
    }
    return kept;
}

// The comparison is strict, so a record at the current time is never the next one. With matches at
// 10, 20, 20 and 30 and the replay at 20, this gives the one at 30.
std::optional<qsizetype> HistoryScreenReplay::nextMatching() const
{
    if (!m_controller || !m_controller->currentTime())
        return std::nullopt;
    const HistoryTimeUs now = *m_controller->currentTime();
    for (qsizetype index : boundedMatchingRecords())
        if (m_history->records().at(index).time > now)
            return index;
    return std::nullopt;
}

std::optional<qsizetype> HistoryScreenReplay::previousMatching() const
{
    if (!m_controller || !m_controller->currentTime())
        return std::nullopt;
    const HistoryTimeUs now = *m_controller->currentTime();
    // Holds the latest match before the current time; the loop can stop at the first one that
    // isn't earlier because the indices follow the order of time. With matches at 10, 20, 20 and
    // 30 and the replay at 30, the second one at 20 is returned.
    std::optional<qsizetype> last;
    for (qsizetype index : boundedMatchingRecords()) {
        if (m_history->records().at(index).time >= now)
            break;
        last = index;
    }
    return last;
}

bool HistoryScreenReplay::previousEventEnabled() const
{
    if (m_filters.isEmpty())
        return m_controller && m_controller->previousEvent().has_value();
    return previousMatching().has_value();
}

bool HistoryScreenReplay::nextEventEnabled() const
{
    if (m_filters.isEmpty())
        return m_controller && m_controller->nextEvent().has_value();
    return nextMatching().has_value();
}

void HistoryScreenReplay::previousEvent()
{
    if (m_filters.isEmpty()) {
        if (m_controller)
            m_controller->jumpToPreviousEvent();
        return;
    }
    if (const std::optional<qsizetype> index = previousMatching())
        select(*index);
}

void HistoryScreenReplay::nextEvent()
{
    if (m_filters.isEmpty()) {
        if (m_controller)
            m_controller->jumpToNextEvent();
        return;
    }
    if (const std::optional<qsizetype> index = nextMatching())
        select(*index);
}

QString HistoryScreenReplay::clock(HistoryTimeUs time) const
{
    return inZone(time, m_zone).toString(QStringLiteral("HH:mm:ss"));
}

QString HistoryScreenReplay::formatDateTime(HistoryTimeUs time) const
{
    return enau::mediumDate(inZone(time, m_zone).date()) + QLatin1Char(' ') + clock(time);
}

// ---- go to time -----------------------------------------------------------------------------

HistoryGoToTimeForm::HistoryGoToTimeForm(HistoryTimeUs current, HistoryTimeUs start, HistoryTimeUs end,
                                         QTimeZone zone)
    : m_start(start)
    , m_end(end)
    , m_zone(std::move(zone))
{
    const QDateTime local = inZone(current, m_zone);
    m_date = local.date();
    // The text starts at whole seconds; a fraction in the current time is not carried into the
    // form.
    m_timeText = local.toString(QStringLiteral("HH:mm:ss"));
}

QDate HistoryGoToTimeForm::firstDate() const
{
    return inZone(m_start, m_zone).date();
}

QDate HistoryGoToTimeForm::lastDate() const
{
    return inZone(m_end, m_zone).date();
}

void HistoryGoToTimeForm::pickDate(QDate date)
{
    // An invalid date leaves both the chosen date and a shown error as they were.
    if (!date.isValid())
        return;
    m_date = date;
    m_error.reset();
}

std::optional<HistoryTimeUs> HistoryGoToTimeForm::submit()
{
    static const QRegularExpression pattern =
        validation::wholeStringPattern(QStringLiteral("([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?"));
    const QRegularExpressionMatch match = pattern.match(m_timeText.trimmed());
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    const int seconds = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
    // Without a match the captured texts are empty and read as 0, which would pass for midnight,
    // so hasMatch has to be part of the test. "9:05" is read as 09:05:00; "7:5" fails the pattern
    // and "24:00" the limit on hours.
    if (!match.hasMatch() || hours > 23 || minutes > 59 || seconds > 59) {
        m_error = QStringLiteral("Enter a time from 00:00:00 to 23:59:59.");
        return std::nullopt;
    }
    // The typed time is local to the form's zone and is turned into a point in time before it is
    // compared. Both ends of the interval are accepted.
    const HistoryTimeUs chosen = historyTime(QDateTime(m_date, QTime(hours, minutes, seconds), m_zone));
    if (chosen < m_start || chosen > m_end) {
        m_error = QStringLiteral("Choose a time within the replay interval.");
        return std::nullopt;
    }
    m_error.reset();
    return chosen;
}

} // namespace vantorel
