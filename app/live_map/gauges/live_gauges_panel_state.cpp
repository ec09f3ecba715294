/*
 * Feeds one asset's gauge panel: it merges the asset record, a live CAN socket and back-filled CAN
 * history into a single LiveGaugeState and turns that into tiles, compact lines and a status map.
 * Data flows one way: a merge changes m_state, redraw() drops the cached Drawing, draw() builds a
 * new one, and the row models and reading items are updated from it. Becoming active starts the
 * layout load, the history load and the feed together; pausing invalidates them. The coroutines
 * outlive the calls that start them, so each captures a generation number and gives up after a
 * wait once that number has moved on. pauseSelection() must therefore run before the asset or its
 * state is replaced.
 */
#include "live_map/gauges/live_gauges_panel_state.h"

#include "core/clock.h"
#include "core/one_shot.h"
#include "live_map/client/asset_history_window.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/client/live_map_socket.h"
#include "live_map/gauges/gauge_can_history.h"
#include "live_map/gauges/gauge_details_sheet.h"
#include "live_map/gauges/gauge_editor_state.h"
#include "live_map/gauges/gauge_layout_api.h"
#include "live_map/gauges/gauge_presentation.h"
#include "live_map/gauges/gauge_tiles.h"

#include <QSet>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vantorel {

namespace {

using namespace std::chrono_literals;

constexpr qint64 dayMs = 86'400'000;
constexpr qint64 dayUs = dayMs * 1000;
// Together with the first day's window this reaches a week back: 1 day + 6 days.
constexpr qint64 olderSpanUs = 6 * dayUs;
// An earlier window ends the smallest step the platform reads before the start loaded.
constexpr qint64 beforeUs = 1;
// The most a history merge holds the UI thread at a time.
constexpr qint64 mergeSliceNs = 4'000'000;

// The two meters that compactOrder() puts first, odometer before hours; draw() also places the
// hours key separately in the all-tiles form.
const QString odometerKey = QStringLiteral("__meter_odo__1");
const QString hoursKey = QStringLiteral("__meter_hours__1");

// Tracker readings small enough in interest to join the meters in the compact list;
// isCompactGauge() accepts every meter by its source, so no meter key is needed here.
bool isCompactTrackerKey(const QString& key)
{
    static const QSet<QString> keys{
        QStringLiteral("__telematics__battery_voltage"), QStringLiteral("__telematics__external_voltage"),
        QStringLiteral("__telematics__temperature"),     QStringLiteral("__telematics__cellular_quality"),
        QStringLiteral("__telematics__altitude"),
    };
    return keys.contains(key);
}

// Rethrows the stored exception to choose by its type: a LiveMapException supplies its own
// message, anything else or a null pointer gives the fallback. needsSignIn is written only for a
// LiveMapException, so the caller must initialise it.
QString sentenceOf(const std::exception_ptr& error, const QString& otherwise, bool* needsSignIn = nullptr)
{
    if (!error)
        return otherwise;
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapException& failure) {
        if (needsSignIn)
            *needsSignIn = failure.needsSignIn();
        return failure.message();
    } catch (...) {
        return otherwise;
    }
}

// Microseconds since the epoch.
struct Window
{
    // Both ends are inclusive when records are filtered, which is why an adjoining earlier window
    // has to end before this one starts.
    qint64 start;
    qint64 end;
};

} // namespace

LiveGaugesPanelState::LiveGaugesPanelState(Clock& clock, LiveGaugesPanelOptions options, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_options(options)
{
    // The sheets get callbacks rather than copies, so whenever they ask they read the current
    // drawing and the same nowMs that the tiles were built with.
    const auto now = [this] { return drawing().nowMs; };
    m_tileDetails = new GaugeDetailsSheetState(
        GaugeDetailsSheetState::Form::tiles, [this] { return drawing().tiles; }, now, this);
    m_compactDetails = new GaugeDetailsSheetState(
        GaugeDetailsSheetState::Form::compact, [this] { return drawing().compact; }, now, this);
    // changed() is emitted at the end of redraw(), when the cache, the items and both models
    // already agree, so a sheet never recomputes from a half-updated panel.
    for (GaugeDetailsSheetState* sheet : {m_tileDetails, m_compactDetails})
        connect(this, &LiveGaugesPanelState::changed, sheet, &GaugeDetailsSheetState::inputsChanged);
    m_tileRows = new GaugeTileModel(this);
    m_compactLines = new GaugeCompactLineModel(this);
}

QObject* LiveGaugesPanelState::tileRows() const
{
    return m_tileRows;
}

QObject* LiveGaugesPanelState::compactLines() const
{
    return m_compactLines;
}

QObject* LiveGaugesPanelState::tileDetails() const
{
    return m_tileDetails;
}

QObject* LiveGaugesPanelState::compactDetails() const
{
    return m_compactDetails;
}

LiveGaugesPanelState::~LiveGaugesPanelState()
{
    // remove() returns at once if it has already run, so an earlier explicit call is fine.
    remove();
}

qint64 LiveGaugesPanelState::nowMs() const
{
    return m_clock.nowMs();
}

QString LiveGaugesPanelState::key() const
{
    return m_asset ? m_options.keyPrefix + m_asset->assetId() : QString();
}

bool LiveGaugesPanelState::reconnectPending() const
{
    return m_reconnectTimer && m_reconnectTimer->isActive();
}

// Rebuilds everything the views show from the current state and time. Items are kept by reading
// key, so a reading that stays on screen keeps its object and is updated in place instead of being
// recreated.
void LiveGaugesPanelState::redraw()
{
    // Cleared before any signal goes out, so a redrawSoon() made by a listener posts a fresh
    // redraw instead of being swallowed.
    m_redrawPosted = false;
    m_drawn.reset();
    const Drawing& d = drawing();
    QSet<QString> drawn;
    QList<GaugeTileRow> rows;
    rows.reserve(d.tiles.size());
    for (const GaugeValue& value : d.tiles) {
        // itemFor() refreshes the item as well as returning it; the compact loop below calls it
        // for that effect alone.
        rows.append({value.key, itemFor(value, d.nowMs)});
        drawn.insert(value.key);
    }
    m_tileRows->setRows(rows);
    for (const GaugeValue& value : d.compact) {
        itemFor(value, d.nowMs);
        drawn.insert(value.key);
    }
    // Runs before the unused items are dropped, so the line model has already let go of items that
    // are no longer drawn.
    updateCompactLines();
    // Later, so the delegates that showed them go first.
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (drawn.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->deleteLater();
        it = m_items.erase(it);
    }
    // The map is compared as a whole, so a redraw that leaves every status text the same sends no
    // statusChanged().
    QVariantMap shownStatus = status();
    if (shownStatus != m_statusShown) {
        m_statusShown = std::move(shownStatus);
        emit statusChanged();
    }
    emit changed();
}

// Merges many changes into one redraw: the first call sets m_redrawPosted and asks for a frame or
// queues a call, and later calls before that redraw just drop the cached drawing. Ten messages
// within one frame cost ten merges but one redraw.
void LiveGaugesPanelState::redrawSoon()
{
    // What the state answers follows the merge at once; the views follow at the redraw.
    m_drawn.reset();
    if (std::exchange(m_redrawPosted, true))
        return;
    // When the driver takes the request, drawFrame() is expected to do the redraw. A refused
    // request falls through to the event queue, so the posted flag cannot stay set with nothing
    // due to clear it.
    if (m_frameDriver && m_requestFrame && m_requestFrame())
        return;
    postRedraw();
}

void LiveGaugesPanelState::postRedraw()
{
    QMetaObject::invokeMethod(this, [this] {
        // Another redraw may have come first.
        if (m_redrawPosted && !m_removed)
            redraw();
    }, Qt::QueuedConnection);
}

// Replaces the source of frames. A null driver also drops the callback, after which redraws go
// through the event queue.
void LiveGaugesPanelState::setFrameDriver(QObject* driver, std::function<bool()> requestFrame)
{
    m_frameDriver = driver;
    m_requestFrame = driver ? std::move(requestFrame) : nullptr;
    // A redraw that waited for the old driver's frame is not left behind.
    if (m_redrawPosted && !(m_frameDriver && m_requestFrame && m_requestFrame()))
        postRedraw();
}

void LiveGaugesPanelState::dropFrameDriver(QObject* driver)
{
    // Compared first so that an old driver leaving late does not remove the one that has replaced
    // it.
    if (driver == m_frameDriver)
        setFrameDriver(nullptr, nullptr);
}

void LiveGaugesPanelState::drawFrame()
{
    // A frame with nothing posted does no work, and a redraw that came by another path has already
    // cleared the flag.
    if (m_redrawPosted && !m_removed)
        redraw();
}

GaugeReadingItem* LiveGaugesPanelState::itemFor(const GaugeValue& value, qint64 nowMs)
{
    // A reference into the hash: operator[] inserts a null entry for an unknown key and the new
    // item is stored straight into it. The reference holds only until m_items is next changed.
    GaugeReadingItem*& item = m_items[value.key];
    if (!item)
        item = new GaugeReadingItem(value.key, this);
    item->update(readingMap(value, nowMs));
    return item;
}

// Lays out the compact readings in lines of one or two cells for the stored width and text scale.
// It reads the cached drawing, so a resize moves cells without rebuilding values.
void LiveGaugesPanelState::updateCompactLines()
{
    const Drawing& d = drawing();
    const GaugeLayout layout = m_document ? m_document->resolved : GaugeLayout{};
    // A width that comes before the first redraw makes the items it needs.
    const auto item = [&](const GaugeValue& value) -> QObject* {
        // During a redraw the item is already up to date, so it is reused without building its
        // reading map a second time.
        GaugeReadingItem* kept = m_items.value(value.key);
        return kept ? kept : itemFor(value, d.nowMs);
    };
    QList<GaugeCompactLine> lines;
    for (const gauge_presentation::CompactRow& row :
         gauge_presentation::compactRows(d.compact, layout, m_compactWidth, m_compactTextScale)) {
        GaugeCompactLine line;
        const GaugeValue& first = d.compact.at(row.cells.at(0));
        line.first = item(first);
        line.lineKey = first.key;
        if (row.cells.size() > 1) {
            const GaugeValue& second = d.compact.at(row.cells.at(1));
            line.second = item(second);
            // A pair is identified by both keys, for example "a" and "b" give "a\nb", so a line
            // whose partner changes counts as a different line.
            line.lineKey += u'\n' + second.key;
        }
        line.full = row.full;
        lines.append(line);
    }
    m_compactLines->setRows(lines);
}

void LiveGaugesPanelState::setCompactWidth(double width, double textScale)
{
    // An unchanged width and scale cost nothing; otherwise only the lines are rebuilt, and neither
    // changed() nor a full redraw follows.
    if (width == m_compactWidth && textScale == m_compactTextScale)
        return;
    m_compactWidth = width;
    m_compactTextScale = textScale;
    updateCompactLines();
}

// Builds the drawing on first use and keeps it until redraw() or redrawSoon() resets it. Every
// reader in between sees the same readings and the same nowMs. The returned reference ends with
// that reset, so it must not be held across one.
const LiveGaugesPanelState::Drawing& LiveGaugesPanelState::drawing() const
{
    if (!m_drawn)
        m_drawn = draw();
    return *m_drawn;
}

// ---- lifecycle -------------------------------------------------------------------------

void LiveGaugesPanelState::setAsset(LiveMapApi* api, const LiveMapAsset& asset)
{
    if (m_removed)
        return;
    // A newer record of the same selection is merged in place, so the feed, the loaded history and
    // the layout carry on undisturbed. A change of asset, client or API goes through the full
    // restart below.
    if (m_asset && m_asset->assetId() == asset.assetId() && m_asset->clientId() == asset.clientId() && m_api == api) {
        m_asset = asset;
        m_state.mergeAsset(asset, true);
        redraw();
        return;
    }
    // First, so that the old asset's socket is gone and its waiting loads are outdated before the
    // state they would write to is replaced.
    pauseSelection();
    // The views start afresh for another asset; an open sheet keeps its last reading, paused.
    m_tileDetails->pause();
    m_compactDetails->pause();
    m_state = LiveGaugeState();
    // Tells a history merge that was waiting for its next slice that the state it had begun on no
    // longer exists; see loadCanHistory().
    ++m_stateEpoch;
    m_document.reset();
    m_layoutError.clear();
    m_connectionMessage.clear();
    m_historyError.clear();
    m_historyFrom.reset();
    m_reconnectAttempts = 0;
    m_api = api;
    m_asset = asset;
    startSelection();
    redraw();
}

void LiveGaugesPanelState::place()
{
    // Activity is compared before and after, so placing a panel that is already active does not
    // restart its loads and feed.
    const bool was = active();
    m_placed = true;
    if (active() && !was)
        resumeSelection();
    redraw();
}

void LiveGaugesPanelState::setScreenActive(bool on)
{
    const bool was = active();
    m_screenActive = on;
    // Only a real change of activity starts or stops work, but the redraw always follows because
    // the status shows whether the panel is live.
    if (active() && !was)
        resumeSelection();
    else if (!active() && was)
        pauseSelection();
    redraw();
}

void LiveGaugesPanelState::setAppResumed(bool resumed)
{
    if (resumed == m_appResumed)
        return;
    m_appResumed = resumed;
    if (resumed && m_screenActive && m_placed && !m_removed) {
        // Delays that grew before the app was suspended are forgotten, so the next failed
        // connection waits 1 second again.
        m_reconnectAttempts = 0;
        resumeSelection();
    } else {
        pauseSelection();
    }
    redraw();
}

// Ends the panel for good: the work is invalidated, and m_removed then makes setAsset(), the
// posted redraws and the coroutines return without effect.
void LiveGaugesPanelState::remove()
{
    if (m_removed)
        return;
    pauseSelection();
    m_removed = true;
    delete m_editor;
}

void LiveGaugesPanelState::startSelection()
{
    if (!m_asset)
        return;
    // Merged even while inactive, so the record's own readings can be drawn before any load or
    // feed starts.
    m_state.mergeAsset(*m_asset, true);
    if (active())
        resumeSelection();
}

// Starts three independent pieces of work, none of which waits for another. Each coroutine runs up
// to its first real wait before the next one is started.
void LiveGaugesPanelState::resumeSelection()
{
    if (!m_asset || !m_api)
        return;
    loadLayout();
    loadCanHistory(false);
    startStream();
}

void LiveGaugesPanelState::pauseSelection()
{
    // Waiting loads notice the new numbers when they wake and return without writing results.
    ++m_historyGeneration;
    ++m_layoutGeneration;
    // An abandoned load does not clear this flag itself, and loadCanHistory() refuses to start
    // while it is set, so leaving it would block the next resume.
    m_historyLoading = false;
    stopStream();
}

// ---- the live feed ---------------------------------------------------------------------

void LiveGaugesPanelState::startStream()
{
    if (!active())
        return;
    // A repeated start replaces the timer instead of leaving two running.
    delete m_redrawTimer;
    m_redrawTimer = m_clock.createTimer(this);
    // Ages move on; drawn with the frame's messages, if any came.
    connect(m_redrawTimer, &Timer::timeout, this, &LiveGaugesPanelState::redrawSoon);
    m_redrawTimer->start(15s);
    connectFeed(m_streamGeneration);
}

void LiveGaugesPanelState::stopStream()
{
    // Moves on before the socket is dropped, so a connection still being opened is recognised as
    // outdated when it arrives and is closed by connectFeed().
    ++m_streamGeneration;
    delete std::exchange(m_reconnectTimer, nullptr);
    delete std::exchange(m_redrawTimer, nullptr);
    dropSocket();
    m_connected = false;
    m_connecting = false;
}

void LiveGaugesPanelState::dropSocket()
{
    if (!m_socket)
        return;
    // Disconnected before closing, so the end of a socket closed here does not come back as a lost
    // connection and schedule a reconnect.
    m_socket->disconnect(this);
    closeAndRelease(std::move(m_socket));
}

// Opens the CAN feed and wires its messages to the state. The generation is the one current when
// the attempt was made; any stop, retry or lost connection raises m_streamGeneration and so
// outdates this attempt.
QCoro::Task<> LiveGaugesPanelState::connectFeed(int generation)
{
    if (m_removed || !active() || generation != m_streamGeneration || !m_api || !m_asset)
        co_return;
    m_connecting = true;
    m_connected = false;
    redraw();
    // The panel may be destroyed during the wait, so self has to be tested before any member is
    // touched.
    QPointer<LiveGaugesPanelState> self(this);
    const QString assetId = m_asset->assetId();
    std::unique_ptr<LiveMapSocket> socket;
    try {
        socket = co_await m_api->connectCan(assetId);
    } catch (...) {
        // connectionEnded() checks the generation itself, so the failure of an outdated attempt
        // changes nothing.
        if (self)
            connectionEnded(generation, std::current_exception());
        co_return;
    }
    // self comes first so that the member reads after it are skipped for a destroyed panel. The
    // socket is held locally until here, so one that arrives too late is closed and never reaches
    // m_socket.
    if (!self || m_removed || !active() || generation != m_streamGeneration) {
        co_await closeAndRelease(std::move(socket));
        co_return;
    }
    m_socket = std::move(socket);
    // Reset only once a connection is open, so failed attempts in a row keep lengthening the
    // delay.
    m_reconnectAttempts = 0;
    m_connecting = false;
    m_connected = true;
    m_connectionMessage.clear();
    redraw();
    LiveMapSocket* feed = m_socket.get();
    connect(feed, &LiveMapSocket::messageReceived, this, [this, generation, assetId](const Json& message) {
        if (m_removed || generation != m_streamGeneration)
            return;
        // The whole text, so "42" never passes for "42\n" or "420".
        if (gaugeIdText(jsonMember(message, "asset_id")) != assetId)
            return;
        m_state.mergeCanPayload(message, true);
        redrawSoon();
    });
    connect(feed, &LiveMapSocket::messageError, this, [this, generation](const QString& error) {
        connectionEnded(generation, std::make_exception_ptr(LiveMapException(error)));
    });
    connect(feed, &LiveMapSocket::ended, this, [this, generation]() { connectionEnded(generation, nullptr); });
}

// Handles a failed attempt, a socket error and a normal end alike; a null error means a plain end.
// It drops the socket, shows a sentence and, unless signing in is needed, schedules the next
// attempt.
void LiveGaugesPanelState::connectionEnded(int generation, const std::exception_ptr& error)
{
    if (m_removed || !active() || generation != m_streamGeneration || reconnectPending())
        return;
    // An error is often followed by an end of the same socket; raising the number makes the second
    // report outdated, so one loss schedules one reconnect.
    ++m_streamGeneration;
    dropSocket();
    m_connecting = false;
    m_connected = false;
    bool needsSignIn = false;
    m_connectionMessage =
        sentenceOf(error, QStringLiteral("Gauge connection interrupted. Reconnecting…"), &needsSignIn);
    redraw();
    // Without a timer the feed stays down, since repeating the attempt cannot help.
    // retryConnection() or the next resume starts it again.
    if (needsSignIn)
        return;
    // The delay doubles and is then capped: attempts 0 to 4 wait 1, 2, 4, 8 and 16 seconds, and
    // from attempt 5 on 32 is cut to 30. The inner minimum also keeps the shift small however long
    // the outage lasts.
    const int seconds = std::min(1 << std::min(m_reconnectAttempts, 5), 30);
    ++m_reconnectAttempts;
    delete m_reconnectTimer;
    m_reconnectTimer = m_clock.createTimer(this);
    m_reconnectTimer->setSingleShot(true);
    connect(m_reconnectTimer, &Timer::timeout, this, [this]() {
        // The timer is still delivering its own timeout, so it is deleted later. The pointer is
        // cleared before connectFeed(), whose redraw could otherwise lead to code that finds and
        // deletes it.
        m_reconnectTimer->deleteLater();
        m_reconnectTimer = nullptr;
        connectFeed(m_streamGeneration);
    });
    m_reconnectTimer->start(std::chrono::seconds(seconds));
}

void LiveGaugesPanelState::retryConnection()
{
    // Stops first, so a pending reconnect or half-open connection cannot run beside the new one.
    stopStream();
    m_reconnectAttempts = 0;
    startStream();
    redraw();
}

// ---- layout and history ----------------------------------------------------------------

QCoro::Task<> LiveGaugesPanelState::loadLayout()
{
    if (!m_api || !m_asset)
        co_return;
    QPointer<LiveGaugesPanelState> self(this);
    QPointer<LiveMapApi> api = m_api;
    const QString assetId = m_asset->assetId();
    // Each call outdates the previous one, so with two loads in flight just the later one is
    // applied, whichever answers first.
    const int generation = ++m_layoutGeneration;
    const auto current = [&] {
        return self && !m_removed && m_api == api && m_asset && m_asset->assetId() == assetId
            && generation == m_layoutGeneration;
    };
    try {
        GaugeLayoutDocument document = co_await gauge_layout_api::fetch(*api, {}, assetId);
        if (!current())
            co_return;
        m_document = std::move(document);
        m_layoutError.clear();
    } catch (...) {
        if (!current())
            co_return;
        // Only the error text is set; a document loaded earlier stays in use, so the panel keeps
        // its layout.
        m_layoutError = sentenceOf(std::current_exception(), QStringLiteral("Could not load gauge settings."));
    }
    redraw();
}

void LiveGaugesPanelState::retryLayout()
{
    loadLayout();
}

// Back-fills CAN readings window by window. A first load reads the last day, plus the tracker's
// last reporting day if that is older, and widens once by six days when no usable CAN reading
// turns up; an older load reads the six days before what is loaded.
QCoro::Task<> LiveGaugesPanelState::loadCanHistory(bool older)
{
    // A request during a load is dropped, not queued.
    if (!active() || m_historyLoading || !m_api || !m_asset)
        co_return;
    QPointer<LiveGaugesPanelState> self(this);
    QPointer<LiveMapApi> api = m_api;
    const QString assetId = m_asset->assetId();
    const std::optional<QString> clientId = m_asset->clientId();
    const int generation = ++m_historyGeneration;
    const auto current = [&] {
        return self && !m_removed && active() && m_api == api && m_asset && m_asset->assetId() == assetId
            && m_asset->clientId() == clientId && generation == m_historyGeneration;
    };

    const qint64 now = m_clock.nowMs() * 1000;
    const qint64 dayAgo = now - dayUs;
    QList<Window> windows;
    if (older) {
        // Continues from the earliest start loaded so far. If that is day 10 at 00:00, the window
        // ends one microsecond before it and starts six days earlier; with nothing loaded, the
        // last day is skipped.
        const qint64 end = m_historyFrom.value_or(dayAgo) - beforeUs;
        windows.append({end - olderSpanUs, end});
    } else {
        windows.append({dayAgo, now});
        // The last day in which the tracker reported.
        if (const auto recorded = m_asset->recordTimeMs(); recorded && *recorded * 1000 < dayAgo)
            windows.append({*recorded * 1000 - dayUs, *recorded * 1000});
    }
    m_historyLoading = true;
    m_historyError.clear();
    // Remembered so that retryHistory() repeats the same kind of load.
    m_historyOlder = older;
    redraw();

    try {
        // By index, because the body may append a window, which would invalidate iterators and
        // must still be visited.
        for (qsizetype i = 0; i < windows.size(); ++i) {
            const Window window = windows[i];
            const AssetHistoryWindow range = AssetHistoryWindow::rangeMicroseconds(window.start, window.end);
            // Decoded and sorted on the pool; merged here in slices so frames keep coming.
            auto fetch =
                api->fetchHistoryRangeOnPool<GaugeCanHistory>(api->withMapClient({}, clientId), assetId, range);
            const GaugeCanHistory history = co_await fetch;
            if (!current())
                co_return;
            // Taken just before the merge begins, to tell later whether m_state is still the one
            // this merge was begun on.
            const int epoch = m_stateEpoch;
            m_state.beginCanHistory();
            SliceBudget slice(mergeSliceNs, SliceBudget::steadyClock());
            for (const GaugeCanHistory::Record& record : history.records) {
                // Record times are milliseconds and are scaled to match the window. Records of
                // another asset or outside the inclusive bounds are skipped.
                if (record.assetId != assetId || record.timeMs * 1000 < window.start || record.timeMs * 1000 > window.end)
                    continue;
                if (!slice.fits()) {
                    // Settled from a zero timer, so frames and input get through first.
                    OneShot<void> nextTurn(this);
                    QTimer::singleShot(0, this, [nextTurn] { nextTurn.set(); });
                    co_await nextTurn;
                    // Anything may have happened in that turn: a pause, another asset, or the end
                    // of the panel.
                    if (!current()) {
                        // With the epoch unchanged the same state still has an open history merge,
                        // so it is ended before leaving. After a change of asset the new state was
                        // never begun and must be left alone.
                        if (self && epoch == m_stateEpoch)
                            m_state.endCanHistory();
                        co_return;
                    }
                    slice.startSlice();
                }
                m_state.mergeCanHistoryRecord(record.raw);
                slice.stepDone();
            }
            m_state.endCanHistory();
            // Moves backwards only, so the next older load starts before everything read so far.
            if (!m_historyFrom || window.start < *m_historyFrom)
                m_historyFrom = window.start;
            // Shows each window's readings as soon as they are merged, without waiting for the
            // remaining windows.
            redraw();
            const bool anyCan =
                std::any_of(m_state.available().cbegin(), m_state.available().cend(),
                            [](const GaugeValue& v) { return v.source == GaugeSource::can && v.isUsable(); });
            // Widens a first load after its last window. Setting older stops this from happening
            // again, so an asset without CAN readings costs one extra request and not an endless
            // walk back. m_historyOlder stays false, so a retry repeats the whole first load.
            if (!older && i == windows.size() - 1 && !anyCan) {
                const qint64 end = *m_historyFrom - beforeUs;
                windows.append({end - olderSpanUs, end});
                older = true;
            }
        }
    } catch (...) {
        if (!current())
            co_return;
        m_historyError =
            sentenceOf(std::current_exception(), QStringLiteral("Could not load last known CAN readings."));
    }
    // An outdated load leaves the flag alone, since it may by now belong to a newer load.
    if (current()) {
        m_historyLoading = false;
        redraw();
    }
}

void LiveGaugesPanelState::retryHistory()
{
    loadCanHistory(m_historyOlder);
}

void LiveGaugesPanelState::loadOlderHistory()
{
    loadCanHistory(true);
}

// ---- the editor ------------------------------------------------------------------------

void LiveGaugesPanelState::customise()
{
    // The editor needs a loaded layout document to work on, so nothing opens until loadLayout()
    // has succeeded once, and one editor is open at a time.
    if (m_customising || !m_document || !m_api || !m_asset || m_removed)
        return;
    m_customising = true;
    GaugeEditorInputs inputs;
    inputs.api = m_api;
    inputs.assetId = m_asset->assetId();
    inputs.title = m_asset->reference().isEmpty() ? m_asset->name() : m_asset->reference();
    inputs.document = *m_document;
    inputs.values = m_state.available();
    inputs.dialog = m_options.editorDialog;
    m_editor = new GaugeEditorState(std::move(inputs), this);
    redraw();
    emit editorOpened(m_editor);
}

void LiveGaugesPanelState::editorClosed()
{
    // A repeated close does nothing, so the editor is dismissed once.
    if (!m_customising)
        return;
    m_customising = false;
    if (m_editor) {
        m_editor->dismiss();
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    // Under a dialog the panel stayed active, so it reloads by itself; a page paused it.
    if (m_options.editorDialog && active())
        loadLayout();
    redraw();
}

// ---- drawing ---------------------------------------------------------------------------

bool LiveGaugesPanelState::isCompactGauge(const GaugeValue& value)
{
    return value.source == GaugeSource::meter || isCompactTrackerKey(value.key);
}

// Keeps the compact readings and drops the rest: odometer, then hours, then the others in their
// given order. Temperature, hours, speed, odometer becomes odometer, hours, temperature.
QList<GaugeValue> LiveGaugesPanelState::compactOrder(const QList<GaugeValue>& readings)
{
    QList<GaugeValue> first;
    QList<GaugeValue> second;
    QList<GaugeValue> rest;
    for (const GaugeValue& value : readings) {
        if (!isCompactGauge(value))
            continue;
        if (value.key == odometerKey)
            first.append(value);
        else if (value.key == hoursKey)
            second.append(value);
        else
            rest.append(value);
    }
    return first + second + rest;
}

// Computes one consistent picture from the state, layout and clock without changing any of them.
// The time is read once, so ages, stale marks and visibility all refer to the same moment.
LiveGaugesPanelState::Drawing LiveGaugesPanelState::draw() const
{
    Drawing d;
    const qint64 now = m_clock.nowMs();
    d.nowMs = now;
    const GaugeLayout layout = m_document ? m_document->resolved : GaugeLayout{};
    const bool parked = m_state.activityAt(now).parked;
    const QList<GaugeValue>& available = m_state.available();
    d.visible = m_state.visible(layout, now);

    if (!m_options.allTiles) {
        for (const GaugeValue& value : std::as_const(d.visible))
            if (!isCompactGauge(value))
                d.tiles.append(value);
        d.compact = compactOrder(d.visible);
    } else {
        // Everything becomes a tile: pinned readings in their visible order, then ordinary gauges,
        // compact tracker readings, the hours meter and the other meters. Unpinned odometer,
        // battery voltage, speed, hours come out as speed, battery voltage, hours, odometer.
        QList<GaugeValue> unpinned;
        for (const GaugeValue& value : std::as_const(d.visible)) {
            if (layout.isPinned(value.key))
                d.tiles.append(value);
            else
                unpinned.append(value);
        }
        for (const GaugeValue& value : std::as_const(unpinned))
            if (!isCompactGauge(value))
                d.tiles.append(value);
        for (const GaugeValue& value : compactOrder(unpinned))
            if (value.source != GaugeSource::meter)
                d.tiles.append(value);
        for (const GaugeValue& value : std::as_const(unpinned))
            if (value.key == hoursKey)
                d.tiles.append(value);
        for (const GaugeValue& value : std::as_const(unpinned))
            if (value.source == GaugeSource::meter && value.key != hoursKey)
                d.tiles.append(value);
    }

    GaugeStatusInputs status;
    status.nowMs = now;
    status.live = active();
    status.connected = m_connected;
    status.connecting = m_connecting;
    status.trackerReceivedAt = m_state.trackerReceivedAt();
    status.canRecordedAt = m_state.canRecordedAt();
    status.canReceivedAt = m_state.canReceivedAt();
    // Hidden CAN readings are left out, so the status describes what the user can see.
    for (const GaugeValue& value : std::as_const(d.visible))
        if (value.source == GaugeSource::can)
            status.canReadings.append(value);
    d.status = gaugeStatusDetails(status);

    // Tells apart three reasons for an empty panel: the parked view hides what there is, the
    // layout hides it, or nothing has been reported yet.
    if (d.visible.isEmpty()) {
        if (parked && !available.isEmpty())
            d.emptyText =
                QStringLiteral("No readings are selected for the parked view. Pin extra readings in Customise gauges.");
        else if (!available.isEmpty())
            d.emptyText =
                QStringLiteral("No gauges are currently shown. Check Customise gauges for available readings.");
        else
            d.emptyText =
                QStringLiteral("No gauge readings for this asset yet. Values appear when the tracker reports.");
    }
    // Counts unusable CAN readings too, unlike the test in loadCanHistory() that decides whether
    // to look further back.
    const bool anyCan = std::any_of(available.cbegin(), available.cend(),
                                    [](const GaugeValue& v) { return v.source == GaugeSource::can; });
    // Loading takes precedence. After a failure the text stays empty, so m_historyError is not
    // contradicted by a claim that there are no readings.
    if (m_historyLoading)
        d.historyText = QStringLiteral("Loading last known CAN readings…");
    else if (m_historyError.isEmpty() && !anyCan)
        d.historyText = QStringLiteral(
            "No CAN readings in the loaded history. Load an earlier period or wait for a new tracker message.");
    return d;
}

QVariantMap LiveGaugesPanelState::status() const
{
    const GaugeStatusDetails& s = drawing().status;
    return {
        {QStringLiteral("feedLabel"), s.feedLabel},
        {QStringLiteral("feedDescription"), s.feedDescription},
        {QStringLiteral("feedIcon"), s.feedIcon},
        {QStringLiteral("feedPrimary"), s.feedPrimary},
        {QStringLiteral("trackerAge"), s.trackerAge},
        {QStringLiteral("trackerShortAge"), s.trackerShortAge},
        {QStringLiteral("tracker"), s.tracker},
        {QStringLiteral("canAge"), s.canAge},
        {QStringLiteral("shortCanAge"), s.shortCanAge},
        {QStringLiteral("canDescription"), s.canDescription},
        {QStringLiteral("lastCanRecorded"), s.lastCanRecorded},
        {QStringLiteral("lastCanReceived"), s.lastCanReceived},
        {QStringLiteral("deliveryDelay"), s.deliveryDelay},
        {QStringLiteral("retained"), s.retainedText()},
        {QStringLiteral("unavailable"), s.unavailableText()},
    };
}

// Flattens one reading into the named values that the views bind to. The time is passed in so that
// all readings of a drawing are aged against the same moment.
QVariantMap LiveGaugesPanelState::readingMap(const GaugeValue& value, qint64 now) const
{
    using namespace gauge_presentation;
    const GaugeLayout layout = m_document ? m_document->resolved : GaugeLayout{};
    const MaterialIcon icon = materialIcon(value.definition);
    const std::optional<double> number = value.isUsable() ? value.number() : std::nullopt;
    const double span = value.definition.max - value.definition.min;
    // A dial needs a usable number and a finite, positive range; this also guards the division for
    // the fraction below. With a range of 40 to 120, a value of 60 gives 20 / 80 = 0.25, and 130
    // is clamped to 1.
    const bool dial = value.definition.dial && number && std::isfinite(span) && span > 0;
    QVariantMap map{
        {QStringLiteral("key"), value.key},
        {QStringLiteral("label"), value.label},
        {QStringLiteral("shortLabel"), shortLabel(value)},
        {QStringLiteral("display"), gaugeDisplayValue(value)},
        {QStringLiteral("unit"), value.unit},
        {QStringLiteral("withUnit"), readingWithUnit(value)},
        {QStringLiteral("icon"), icon.name},
        {QStringLiteral("iconOutlined"), icon.style == MaterialIcon::Style::outlined},
        {QStringLiteral("warning"), value.warning()},
        {QStringLiteral("muted"), isMuted(value, now)},
        {QStringLiteral("usable"), value.isUsable()},
        {QStringLiteral("held"), value.held},
        {QStringLiteral("stale"), value.isStale(now)},
        {QStringLiteral("fault"), value.fault},
        {QStringLiteral("clockTooltip"), clockTooltip(value, now)},
        {QStringLiteral("states"), readingStates(value, now)},
        {QStringLiteral("source"), sourceLabel(value.source)},
        {QStringLiteral("age"), value.recordTimeMs ? gaugeAge(*value.recordTimeMs, now) : QString()},
        {QStringLiteral("description"), cellDescription(value, now)},
        {QStringLiteral("size"), gaugeSizeWire(layout.sizeFor(value.key))},
        {QStringLiteral("dial"), dial},
        {QStringLiteral("fraction"), dial ? std::clamp((*number - value.definition.min) / span, 0.0, 1.0) : 0.0},
        {QStringLiteral("tileDisplay"), gauge_tiles::displayValue(value)},
        {QStringLiteral("tileWithUnit"), gauge_tiles::readingWithUnit(value)},
        {QStringLiteral("footer"), gauge_tiles::footer(value, now)},
        {QStringLiteral("statesTooltip"), gauge_tiles::statesTooltip(value, now)},
        {QStringLiteral("tileDescription"), gauge_tiles::description(value, now)},
    };
    return map;
}

QVariantList LiveGaugesPanelState::tiles() const
{
    const Drawing& d = drawing();
    QVariantList list;
    for (const GaugeValue& value : d.tiles)
        list.append(readingMap(value, d.nowMs));
    return list;
}

QVariantList LiveGaugesPanelState::compactReadings() const
{
    const Drawing& d = drawing();
    QVariantList list;
    for (const GaugeValue& value : d.compact)
        list.append(readingMap(value, d.nowMs));
    return list;
}

// Lays out rows for a width given by the caller, independent of the one stored by
// setCompactWidth(). The cell numbers are positions in compactReadings(), so both must be read
// from the same drawing.
QVariantList LiveGaugesPanelState::compactRows(double width, double textScale) const
{
    const GaugeLayout layout = m_document ? m_document->resolved : GaugeLayout{};
    QVariantList rows;
    for (const gauge_presentation::CompactRow& row :
         gauge_presentation::compactRows(drawing().compact, layout, width, textScale)) {
        QVariantList cells;
        for (const qsizetype cell : row.cells)
            cells.append(int(cell));
        rows.append(QVariantMap{{QStringLiteral("cells"), cells}, {QStringLiteral("full"), row.full}});
    }
    return rows;
}

} // namespace vantorel
