/*
 * Shows two history windows side by side, cutting each one's records into a track and moving two
 * cursors with one clock. HistoryComparisonScreenState filters the records, loads the comparison
 * side and keeps the position as a fraction of the longer window. From that fraction it derives
 * each side's cursor and hands the record found there to that side's HistoryComparisonMapState.
 * The map state keeps the list it was given alive and draws it on whatever MapView is attached.
 * Records must reach a map before a pointer into them does, and changes of load, position or
 * playback are announced through changed().
 */
#include "live_map/history_replay/history_comparison.h"

#include "core/clock.h"
#include "live_map/canvas/map_basemap.h"
#include "live_map/canvas/map_view.h"
#include "live_map/canvas/tile_provider.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/tagged_tool.h"
#include "live_map/client/live_map_exception.h"
#include "platform/app_lifecycle.h"


#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

// The gap must be larger than this to cut a line: fixes at 0 s and 300 s stay joined, while 0 s
// and 301 s do not.
constexpr HistoryTimeUs trackGapUs = 300LL * 1000000;
const QColor noTileBackground(0xE6, 0xE6, 0xE6);

// Copies the records from start to end, both included, in the order the history has them. A null
// history gives an empty list and not a null pointer, which lets callers dereference the result
// unchecked. Each call makes a new list, so a map's setRecords() takes it as changed even when the
// contents are equal.
std::shared_ptr<const QList<AssetHistoryRecord>> within(const AssetHistory* history, HistoryTimeUs start,
                                                        HistoryTimeUs end)
{
    auto records = std::make_shared<QList<AssetHistoryRecord>>();
    if (!history)
        return records;
    for (const AssetHistoryRecord& record : history->records())
        if (record.time >= start && record.time <= end)
            records->append(record);
    return records;
}

} // namespace

QString comparisonDateTime(HistoryTimeUs time, const QTimeZone& zone)
{
    return historyDateTime(time).toTimeZone(zone).toString(QStringLiteral("d/M/yyyy HH:mm:ss"));
}

// The records must be in ascending time order. With times 10, 20, 20 and 30, a time of 25 gives
// the second 20 and a time of 5 gives null. The pointer leads into the list and is valid only as
// long as that list lives unchanged.
const AssetHistoryRecord* comparisonRecordAtOrBefore(const QList<AssetHistoryRecord>& records, HistoryTimeUs time)
{
    const auto after = std::upper_bound(records.cbegin(), records.cend(), time,
                                        [](HistoryTimeUs t, const AssetHistoryRecord& r) { return t < r.time; });
    return after == records.cbegin() ? nullptr : &*(after - 1);
}

namespace {

struct ComparisonGeometry
{
    // Every record with a position, including lone points that belong to no line, so fitting the
    // map takes them in too.
    QList<GeoPoint> positions;
    // Runs of two or more neighbouring entries of positions, copied out.
    QList<QList<GeoPoint>> lines;
};

/// One pass over the records (each is large; the points are small): the positions, with the
/// lines cut from them afterwards.
ComparisonGeometry comparisonGeometryFor(const QList<AssetHistoryRecord>& records)
{
    ComparisonGeometry geometry;
    QList<GeoPoint>& positions = geometry.positions;
    positions.reserve(records.size());
    // Half-open index ranges into positions. Indexes stay right while positions grows.
    QList<std::pair<qsizetype, qsizetype>> bounds;
    // The index where the open line begins, or -1 when none is open; last has a meaning only while
    // one is open.
    qsizetype start = -1;
    HistoryTimeUs last = 0;
    const auto close = [&] {
        if (start >= 0 && positions.size() - start >= 2)
            bounds.append({start, positions.size()});
        start = -1;
    };
    // Example with fixes at 0, 60, 500 and 520 s, a record without a position, then a fix at 530
    // s: the gap of 440 s closes [0, 2), the missing position closes [2, 4), and the last point
    // stands alone, so it stays in positions but makes no line.
    for (const AssetHistoryRecord& record : records) {
        if (!record.hasPosition()) {
            close();
            continue;
        }
        if (start >= 0 && record.time - last > trackGapUs)
            close();
        if (start < 0)
            start = positions.size();
        positions.append({*record.latitude, *record.longitude});
        last = record.time;
    }
    // The last line has no gap after it to close it.
    close();
    geometry.lines.reserve(bounds.size());
    for (const auto& [first, end] : bounds)
        geometry.lines.append(positions.mid(first, end - first));
    return geometry;
}

} // namespace

QList<QList<GeoPoint>> comparisonSegmentsFor(const QList<AssetHistoryRecord>& records)
{
    return comparisonGeometryFor(records).lines;
}

// ---- one side's map ------------------------------------------------------------------------------

HistoryComparisonMapState::HistoryComparisonMapState(QString label, QColor colour, HistoryComparisonBasemap basemap,
                                                     QTimeZone zone, QObject* parent)
    : QObject(parent)
    , m_label(std::move(label))
    , m_colour(colour)
    , m_basemap(std::move(basemap))
    , m_zone(std::move(zone))
{ }

// The map view can outlive this state, so what was drawn on it is taken off again. The tile layer
// is cleared only if this state asked for tiles. Disconnecting first keeps the clearing from
// calling back into a half-destroyed object.
HistoryComparisonMapState::~HistoryComparisonMapState()
{
    if (m_map) {
        disconnect(m_map, nullptr, this, nullptr);
        m_map->setPolylines({});
        if (!m_tileTemplate.isEmpty())
            m_map->setTileLayer(nullptr, {});
    }
}

QString HistoryComparisonMapState::markerName() const
{
    if (!markerShown())
        return {};
    return m_label + QStringLiteral(" measured location ") + comparisonDateTime(m_record->time, m_zone);
}

QString HistoryComparisonMapState::attribution() const
{
    return m_basemap.satellite ? QStringLiteral("© Mapbox · © OpenStreetMap · © Maxar")
                               : QStringLiteral("© Mapbox · © OpenStreetMap");
}

// Latitude comes first, then longitude. The fixed point serves only while the track has no
// positions.
GeoPoint HistoryComparisonMapState::initialCentre() const
{
    return m_positions.isEmpty() ? GeoPoint{-25, 134} : m_positions.first();
}

// Attaches a view's map, or detaches with null. Lines drawn or records set before a map was there
// are not lost, because the stored lines are put onto the new map here.
void HistoryComparisonMapState::setMap(MapView* map)
{
    if (m_map == map)
        return;
    if (m_map)
        disconnect(m_map, nullptr, this, nullptr);
    m_map = map;
    m_mapReady = false;
    if (map) {
        map->setInteractionFlags(MapView::allButRotation);
        map->setBackgroundColor(noTileBackground);
        map->moveCamera(MapCamera(initialCentre(), initialZoom(), map->size(), 1, 19), false);
        drawLines();
        installTiles();
        connect(map, &MapView::tileFailed, this, &HistoryComparisonMapState::failTiles);
        // Runs both on the signal and directly below, since a map that is ready already may not
        // signal again. m_mapReady lets it queue the opening fit once for each attached map.
        const auto ready = [this] {
            if (!m_map || !m_map->mapReady() || m_mapReady)
                return;
            m_mapReady = true;
            afterFrame([this] { fit(); });
        };
        connect(map, &MapView::mapReadyChanged, this, ready);
        ready();
    }
    emit changed();
}

// Lists are compared by pointer, not by contents. The state shares ownership of the list, which
// keeps m_record valid after the screen has moved on to another one.
void HistoryComparisonMapState::setRecords(ComparisonRecords records)
{
    if (records == m_records)
        return;
    m_records = std::move(records);
    // The old pointer led into the list just released; the caller has to set the record again for
    // the marker to come back.
    m_record = nullptr;
    updateGeometry();
    afterFrame([this] { fit(); });
    emit changed();
}

// The record must belong to the list last given to setRecords(), or be null. Playback calls this
// at every tick, and the pointer comparison keeps ticks that stay on one record from signalling.
void HistoryComparisonMapState::setRecord(const AssetHistoryRecord* record)
{
    if (record == m_record)
        return;
    m_record = record;
    emit changed();
}

// Does nothing until the map is ready and there is a position, so callers may queue it at any
// time; the ready handler in setMap() makes up for a fit that came too early.
void HistoryComparisonMapState::fit()
{
    if (!m_map || !m_mapReady || m_positions.isEmpty())
        return;
    m_map->fitPoints(m_positions, QMarginsF(fitPadding, fitPadding, fitPadding, fitPadding), fitMaxZoom, false);
}

void HistoryComparisonMapState::updateGeometry()
{
    m_positions.clear();
    m_lines.clear();
    if (m_records) {
        ComparisonGeometry geometry = comparisonGeometryFor(*m_records);
        m_positions = std::move(geometry.positions);
        m_lines = std::move(geometry.lines);
    }
    drawLines();
}

// Replaces all lines on the map at once, so an empty track also clears what was drawn before.
void HistoryComparisonMapState::drawLines()
{
    if (!m_map)
        return;
    QList<MapPolyline> polylines;
    polylines.reserve(m_lines.size());
    for (const QList<GeoPoint>& line : m_lines) {
        MapPolyline polyline;
        polyline.points = line;
        polyline.width = lineWidth;
        polyline.colour = m_colour;
        polylines.append(std::move(polyline));
    }
    m_map->setPolylines(std::move(polylines));
}

void HistoryComparisonMapState::installTiles()
{
    if (!m_map || !m_basemap.tileProvider || !m_tileTemplate.isEmpty())
        return;
    if (!isPublicMapToken(m_basemap.token)) {
        // A token of another form would leave the app in a tile address: no tiles, the note.
        failTiles();
        return;
    }
    m_tileTemplate = mapboxTileTemplate(m_basemap.tileOrigin,
                                        mapboxStyleFor(m_basemap.satellite, m_basemap.mapboxStyle, m_basemap.darkMap),
                                        m_basemap.token);
    RasterTileSettings settings;
    settings.options.urlTemplate = m_tileTemplate;
    // A 512-pixel tile covers the ground of four 256-pixel tiles, so the offset of -1 asks one
    // level lower: map zoom 12 takes tiles of zoom 11.
    settings.options.tileSize = 512;
    settings.zoomOffset = -1;
    settings.maxNativeZoom = 19;
    // The layer owns only the wrapper; the provider behind it is shared with the other map and is
    // not given away.
    m_map->setTileLayer(std::make_unique<RetainedTileProvider>(*m_basemap.tileProvider), settings);
}

void HistoryComparisonMapState::failTiles()
{
    if (m_tilesFailed)
        return;
    // Many tiles can fail before the queued call runs, so the flag is checked again inside and
    // changed() goes out once. The map may also have gone by then.
    afterFrame([this] {
        if (m_tilesFailed || !m_map)
            return;
        m_tilesFailed = true;
        emit changed();
    });
}

// Puts the callback on the event loop instead of running it now. With this object as its context,
// Qt drops the call if the object is destroyed first.
void HistoryComparisonMapState::afterFrame(std::function<void()> callback)
{
    QMetaObject::invokeMethod(this, std::move(callback), Qt::QueuedConnection);
}

// ---- the screen ----------------------------------------------------------------------------------

HistoryComparisonScreenState::HistoryComparisonScreenState(HistoryComparisonInputs inputs, Clock& clock,
                                                           AppLifecycle* lifecycle, QTimeZone zone, QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_clock(clock)
    , m_lifecycle(lifecycle)
    , m_zone(std::move(zone))
{
    // The order matters here: load() stops the timer through pause(), refreshRecords() uses the
    // left map, and a load that finishes at once reads the left records. Timer, left map and
    // records therefore come before load().
    m_timer = m_clock.createTimer(this);
    m_timer->setSingleShot(false);
    connect(m_timer, &Timer::timeout, this, &HistoryComparisonScreenState::tick);
    if (m_lifecycle) {
        connect(m_lifecycle, &AppLifecycle::stateChanged, this, &HistoryComparisonScreenState::onLifecycleChanged);
        m_foreground = m_lifecycle->state() == AppLifecycle::State::resumed;
    }
    m_leftMap = new HistoryComparisonMapState(QStringLiteral("Original"), leftColour, m_inputs.basemap, m_zone, this);
    connect(m_leftMap, &HistoryComparisonMapState::changed, this, &HistoryComparisonScreenState::changed);
    refreshRecords(true);
    load();
}

HistoryComparisonScreenState::~HistoryComparisonScreenState()
{
    dispose();
}

// May be called more than once; the destructor calls it too. Moving the generation on makes a
// running fetch() drop its result. m_playing is cleared directly because pause() would do nothing
// once m_disposed is set, and no signal goes out.
void HistoryComparisonScreenState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_generation.next();
    if (m_lifecycle)
        disconnect(m_lifecycle, nullptr, this, nullptr);
    m_timer->stop();
    m_playing = false;
}

void HistoryComparisonScreenState::update(HistoryComparisonInputs inputs)
{
    if (m_disposed)
        return;
    // A reference into m_inputs, so both comparisons must be done before the new inputs are moved
    // in.
    const HistoryComparisonSelection& was = m_inputs.selection;
    const bool selectionChanged = inputs.api != m_inputs.api || inputs.selection.asset.assetId() != was.asset.assetId()
        || inputs.selection.start != was.start || inputs.selection.end != was.end;
    const bool leftChanged = inputs.history != m_inputs.history || inputs.windowStart != m_inputs.windowStart
        || inputs.windowEnd != m_inputs.windowEnd;
    m_inputs = std::move(inputs);
    if (selectionChanged) {
        m_comparisonHistory.reset();
        m_progress = 0;
        load();
    }
    // Also runs for a changed selection alone, to drop the old comparison records and their
    // offsets while the new ones load. The left list is then kept, so the left map neither
    // rebuilds nor refits.
    if (selectionChanged || leftChanged)
        refreshRecords(leftChanged);
    emit changed();
}

// The longer of the two windows sets the length of the clock: 2 h beside 1 h gives 2 h.
HistoryTimeUs HistoryComparisonScreenState::duration() const
{
    return std::max(m_inputs.windowEnd - m_inputs.windowStart, m_inputs.selection.end - m_inputs.selection.start);
}

// Rounding instead of truncating matters to step(): an offset divided by the duration and
// multiplied again can land a fraction below itself, and must still come back as the same
// microsecond.
HistoryTimeUs HistoryComparisonScreenState::elapsed() const
{
    return std::llround(double(duration()) * m_progress);
}

// The shorter window waits at its end: with windows of 2 h and 1 h and progress 0.75, elapsed is 1
// h 30 min and the shorter side's cursor stands at its 1 h mark.
HistoryTimeUs HistoryComparisonScreenState::cursorIn(HistoryTimeUs start, HistoryTimeUs end) const
{
    return start + std::min(elapsed(), end - start);
}

QString HistoryComparisonScreenState::sliderValueText() const
{
    return QStringLiteral("Left ") + comparisonDateTime(leftCursor(), m_zone) + QStringLiteral("; right ")
        + comparisonDateTime(rightCursor(), m_zone);
}

// The left side has no load of its own, so its loading and error are fixed at false and empty. The
// key reading exists only when a record was found, and noFix only when that record has no
// position.
QVariantMap HistoryComparisonScreenState::pane(bool leftSide) const
{
    const LiveMapAsset& asset = leftSide ? m_inputs.asset : m_inputs.selection.asset;
    const HistoryTimeUs start = leftSide ? m_inputs.windowStart : m_inputs.selection.start;
    const HistoryTimeUs end = leftSide ? m_inputs.windowEnd : m_inputs.selection.end;
    const HistoryTimeUs cursor = leftSide ? leftCursor() : rightCursor();
    const QString label = leftSide ? QStringLiteral("Original") : QStringLiteral("Comparison");
    const bool loading = !leftSide && m_loading;
    const QString error = leftSide ? QString() : m_error.value_or(QString());
    QVariantMap pane{
        {QStringLiteral("label"), label},
        {QStringLiteral("keySuffix"), label.toLower()},
        {QStringLiteral("colour"), leftSide ? leftColour : rightColour},
        {QStringLiteral("heading"), label + QStringLiteral(" · ") + HistoryComparisonPickerState::assetTitle(asset)},
        {QStringLiteral("window"),
         comparisonDateTime(start, m_zone) + QStringLiteral(" – ") + comparisonDateTime(end, m_zone)},
        {QStringLiteral("cursor"), QStringLiteral("Cursor ") + comparisonDateTime(cursor, m_zone)},
        {QStringLiteral("loading"), loading},
        {QStringLiteral("error"), error},
        {QStringLiteral("retryShown"), !leftSide && !error.isEmpty() && !m_authReported},
        {QStringLiteral("recordShown"), !loading && error.isEmpty()},
    };
    const ComparisonRecords& records = leftSide ? m_leftRecords : m_rightRecords;
    const AssetHistoryRecord* record = records ? comparisonRecordAtOrBefore(*records, cursor) : nullptr;
    if (!record) {
        pane.insert(QStringLiteral("recordTime"), QStringLiteral("No measured record at or before this time."));
        return pane;
    }
    pane.insert(QStringLiteral("recordTime"), QStringLiteral("Record ") + comparisonDateTime(record->time, m_zone));
    const QString speed = record->speed ? QString::number(*record->speed, 'f', 1) + QStringLiteral(" km/h")
                                        : QStringLiteral("Speed unavailable");
    const QString event = record->eventLabel();
    pane.insert(QStringLiteral("reading"),
                speed + QStringLiteral(" · ") + (event.isEmpty() ? QStringLiteral("Unclassified event") : event));
    if (!record->hasPosition())
        pane.insert(QStringLiteral("noFix"), QStringLiteral("No GPS fix for this record."));
    return pane;
}

// ---- loading -------------------------------------------------------------------------------------

void HistoryComparisonScreenState::load()
{
    if (m_disposed)
        return;
    pause();
    // Taking a new token makes every earlier fetch() stale, so its result or failure is ignored.
    const Generation::Token token = m_generation.next();
    m_loading = true;
    m_error.reset();
    if (m_rightMap)
        m_rightMap->deleteLater();
    m_rightMap = nullptr;
    emit changed();
    fetch(token);
}

void HistoryComparisonScreenState::retry()
{
    if (!m_authReported)
        load();
}

QCoro::Task<> HistoryComparisonScreenState::fetch(Generation::Token token)
{
    QPointer<HistoryComparisonScreenState> self(this);
    // A copy, because update() can replace m_inputs while the load is suspended.
    const HistoryComparisonSelection selection = m_inputs.selection;
    try {
        // Started inside the try, so a failure thrown before the first suspension is reported like
        // a later one.
        QCoro::Task<AssetHistory> request = startFetch(selection);
        AssetHistory history = co_await request;
        // Checked after every wait and before any member is touched, since the screen may have
        // been disposed or given another selection meanwhile.
        if (!token.isCurrent() || !self)
            co_return;
        m_comparisonHistory = std::move(history);
        m_loading = false;
        refreshRecords(false);
        emit changed();
    } catch (const std::exception& failure) {
        if (!token.isCurrent() || !self)
            co_return;
        const auto* map = dynamic_cast<const LiveMapException*>(&failure);
        m_loading = false;
        m_error = map ? map->message() : QString::fromLatin1(loadFailedText);
        emit changed();
        // The flag is set before the second signal, so views see the retry gone by the time the
        // callback runs.
        if (map && map->needsSignIn() && !m_authReported) {
            m_authReported = true;
            emit changed();
            if (m_inputs.onAuthExpired)
                m_inputs.onAuthExpired();
        }
    }
}

QCoro::Task<AssetHistory> HistoryComparisonScreenState::startFetch(const HistoryComparisonSelection& selection)
{
    if (m_inputs.fetchHistory)
        return m_inputs.fetchHistory(selection.asset.assetId(), selection.window());
    return m_inputs.api->fetchHistoryRangeOnPool<AssetHistory>({}, selection.asset.assetId(), selection.window());
}

void HistoryComparisonScreenState::refreshRecords(bool includeLeft)
{
    if (includeLeft)
        m_leftRecords = within(m_inputs.history.get(), m_inputs.windowStart, m_inputs.windowEnd);
    m_rightRecords = within(m_comparisonHistory ? &*m_comparisonHistory : nullptr, m_inputs.selection.start,
                            m_inputs.selection.end);
    // Offsets are counted from each side's own window start and merged without duplicates. A left
    // window starting at 1000 s with records at 1010 and 1030 s, and a right one starting at 5000
    // s with records at 5010 and 5045 s, give 10, 30 and 45 s. step() and play() rely on the
    // sorted order.
    m_offsets.clear();
    m_offsets.reserve(m_leftRecords->size() + m_rightRecords->size());
    for (const AssetHistoryRecord& record : *m_leftRecords)
        m_offsets.append(record.time - m_inputs.windowStart);
    for (const AssetHistoryRecord& record : *m_rightRecords)
        m_offsets.append(record.time - m_inputs.selection.start);
    std::sort(m_offsets.begin(), m_offsets.end());
    m_offsets.erase(std::unique(m_offsets.begin(), m_offsets.end()), m_offsets.end());

    m_leftMap->setRecords(m_leftRecords);
    if (m_comparisonHistory && !m_error) {
        if (!m_rightMap) {
            m_rightMap = new HistoryComparisonMapState(QStringLiteral("Comparison"), rightColour, m_inputs.basemap,
                                                       m_zone, this);
            connect(m_rightMap, &HistoryComparisonMapState::changed, this, &HistoryComparisonScreenState::changed);
        }
        m_rightMap->setRecords(m_rightRecords);
    }
    // Has to follow setRecords(), which clears the record each map was showing.
    updateMaps();
}

void HistoryComparisonScreenState::updateMaps()
{
    m_leftMap->setRecord(comparisonRecordAtOrBefore(*m_leftRecords, leftCursor()));
    if (m_rightMap)
        m_rightMap->setRecord(comparisonRecordAtOrBefore(*m_rightRecords, rightCursor()));
}

// ---- the linked clock ----------------------------------------------------------------------------

qint64 HistoryComparisonScreenState::tickCount() const
{
    return (m_clock.monotonicMs() - m_timerStartMs) / tickMs;
}

void HistoryComparisonScreenState::play()
{
    if (m_disposed || m_playing || !m_tickerEnabled || !m_foreground || m_covered || duration() <= 0)
        return;
    // Playing from the end starts over. The next step then skips the stretch before the first
    // record: with a first offset of 40 s in a duration of 100 s, progress jumps to 0.4.
    if (elapsed() >= duration())
        m_progress = 0;
    if (!m_offsets.isEmpty() && elapsed() < m_offsets.first())
        m_progress = double(m_offsets.first()) / double(duration());
    // Taken only after the jumps above, because every tick counts on from this offset.
    m_baseOffset = elapsed();
    m_baseTick = 0;
    m_playing = true;
    m_timerStartMs = m_clock.monotonicMs();
    m_timer->start(std::chrono::milliseconds(tickMs));
    updateMaps();
    emit changed();
}

void HistoryComparisonScreenState::pause()
{
    // Stopped before the checks, so the timer is off even when nothing was playing. The position
    // stays where the last tick or seek left it.
    m_timer->stop();
    if (m_disposed || !m_playing)
        return;
    m_playing = false;
    emit changed();
}

void HistoryComparisonScreenState::tick()
{
    if (m_disposed || !m_tickerEnabled || !m_foreground || m_covered) {
        pause();
        return;
    }
    const qint64 ticks = m_timer->isActive() ? tickCount() : m_baseTick;
    // Computed afresh from the base each time, so rounding does not add up. From a base of 5 s,
    // three ticks at speed 2 add 3 × 100 × 1000 × 2 = 600,000 µs and give 5.6 s.
    const HistoryTimeUs offset = m_baseOffset + std::llround(double(ticks - m_baseTick) * tickMs * 1000.0 * m_speed);
    const HistoryTimeUs total = duration();
    m_progress = total > 0 ? std::clamp(double(offset) / double(total), 0.0, 1.0) : 0.0;
    updateMaps();
    emit changed();
    if (offset >= total)
        pause();
}

// Written as a negated comparison, the check refuses NaN as well as zero and negative speeds.
void HistoryComparisonScreenState::setSpeed(double speed)
{
    if (m_disposed || !(speed > 0))
        return;
    // Settles the time played so far at the old speed, then counts on from there, so the new speed
    // does not stretch ticks already past. This tick can reach the end and pause, which is why the
    // timer is asked again below.
    if (m_playing)
        tick();
    m_speed = speed;
    m_baseOffset = elapsed();
    m_baseTick = m_timer->isActive() ? tickCount() : 0;
    emit changed();
}

void HistoryComparisonScreenState::seek(double value)
{
    if (m_disposed)
        return;
    pause();
    m_progress = std::clamp(value, 0.0, 1.0);
    updateMaps();
    emit changed();
}

// Moves to the nearest record offset strictly before or after the position, on either side. With
// offsets 10, 30 and 45 s and the position at 30 s, forward gives 45 and back gives 10. At either
// end the position stays, but playback is paused all the same.
void HistoryComparisonScreenState::step(bool forward)
{
    if (m_disposed)
        return;
    pause();
    const HistoryTimeUs at = elapsed();
    const HistoryTimeUs total = duration();
    std::optional<HistoryTimeUs> target;
    if (forward) {
        const auto next = std::upper_bound(m_offsets.cbegin(), m_offsets.cend(), at);
        if (next != m_offsets.cend())
            target = *next;
    } else {
        const auto first = std::lower_bound(m_offsets.cbegin(), m_offsets.cend(), at);
        if (first != m_offsets.cbegin())
            target = *(first - 1);
    }
    if (!target || total <= 0)
        return;
    m_progress = double(*target) / double(total);
    updateMaps();
    emit changed();
}

void HistoryComparisonScreenState::setTickerEnabled(bool enabled)
{
    m_tickerEnabled = enabled;
    if (!enabled || !m_foreground)
        pause();
}

void HistoryComparisonScreenState::setCovered(bool covered)
{
    // Checked at the next tick, as a page opened over the screen would be.
    m_covered = covered;
}

void HistoryComparisonScreenState::onLifecycleChanged()
{
    // A lifecycle object that has gone counts as not in the foreground.
    m_foreground = m_lifecycle && m_lifecycle->state() == AppLifecycle::State::resumed;
    if (!m_foreground)
        pause();
}

} // namespace vantorel
