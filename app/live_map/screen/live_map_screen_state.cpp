// Live map screen: start-up, activity, timers, blinking, the display claim, tile failures,
// the fleet members the screen calls, and release.

#include "live_map/screen/live_map_screen_state.h"

#include "core/clock.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/canvas/map_markers.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/fleet/map_category_catalog.h"
#include "live_map/sync/map_favourites_controller.h"
#include "live_map/tools/map_keep_awake.h"
#include "live_map/tools/native_map_tools.h"
#include "navigation/frame_source.h"
#include "platform/app_lifecycle.h"

#include <QMetaObject>

#include <algorithm>
#include <array>

namespace vantorel {

namespace {

// Works out once, on the first call, which statuses have a flashing colour, so that asking for a
// whole fleet costs one array read per asset. The index relies on status values lying between 0
// and unknown.
bool flashingStatus(LiveMapStatus status)
{
    static const std::array<bool, LiveMapStatus::unknown + 1> flashing = [] {
        std::array<bool, LiveMapStatus::unknown + 1> table{};
        for (int value = 0; value <= LiveMapStatus::unknown; ++value)
            table[std::size_t(value)] = isFlashingKey(LiveMapStatus(LiveMapStatus::Value(value)).colourKey());
        return table;
    }();
    return flashing[std::size_t(status.value())];
}

// The status is the one in effect at nowMs, so the same unchanged record can stop or start
// flashing as time passes.
bool flashes(const LiveMapAsset& asset, qint64 nowMs)
{
    return flashingStatus(asset.effectiveStatus(nowMs));
}

} // namespace

// Builds the controllers but does not yet listen to the fleet, the map tools or the favourites;
// start() connects those. The clock falls back to the system clock before anything is built with
// it, and a missing client throws. The body reads m_inputs, since the parameter has been moved
// from.
LiveMapScreenState::LiveMapScreenState(LiveMapScreenInputs inputs, LiveMapScreenServices services, QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_services(services)
    , m_keepAwakeArbiter(services.keepAwake ? services.keepAwake : &MapKeepAwake::shared())
{
    if (!m_services.clock)
        m_services.clock = &Clock::system();
    if (!m_services.client)
        throw std::invalid_argument("a live map screen needs its platform client");
    m_data = std::make_unique<LiveMapController>(*m_services.client, m_inputs.assetIds, m_inputs.focusedAsset,
                                                 m_services.clock);
    m_mapTools = std::make_unique<NativeMapTools>(*m_services.client, nullptr, m_services.clock);
    if (m_inputs.makeCategoryCatalog)
        m_categories = m_inputs.makeCategoryCatalog();
    m_measurement = std::make_unique<MapMeasurementController>();
    m_circle = std::make_unique<MapCircleSelectionController>();
    connectDrawingTools();
    m_panels = std::make_unique<MapFloatingPanelsController>();
    LiveMapControllerClient* client = m_services.client;
    // The fetch captures the client pointer and not the screen, so it needs the client to live as
    // long as the controller can call it.
    m_favouritesController = std::make_unique<MapFavouritesController>(
        [client](QList<MapFavouriteRef> refs) { return client->fetchFavourites(std::move(refs)); }, *m_services.clock);
    connect(m_panels.get(), &MapFloatingPanelsController::changed, this, &LiveMapScreenState::onPanelsChanged);
    QPointer<LiveMapScreenState> self(this);
    // The handler is shared and may outlive the screen, in which case it answers false. After the
    // wait it reads only its local result, so neither the screen nor the closure has to survive
    // until then.
    m_localBackCallback = std::make_shared<const NativeWorkspaceBackAction::Handler>([self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        const bool handled = co_await self->handleLocalBack();
        co_return handled;
    });
}

LiveMapScreenState::~LiveMapScreenState()
{
    release();
}

// Runs once, and not after release. The controllers are connected before loadPreferences, so a
// change that it brings about already reaches the handlers here.
void LiveMapScreenState::start()
{
    if (m_started || m_released)
        return;
    m_started = true;
    m_scope.launchedFocused = m_inputs.focusedAsset || m_inputs.assetIds;
    // Without a lifecycle service appResumed keeps its initial value, and activity then depends on
    // start and the ticker alone.
    if (AppLifecycle* lifecycle = m_services.lifecycle) {
        m_scope.appResumed = !lifecycle->isInBackground();
        connect(lifecycle, &AppLifecycle::stateChanged, this, &LiveMapScreenState::onLifecycleChanged);
    }
    if (m_inputs.initialSiteId) {
        m_filters.siteFilterId = m_inputs.initialSiteId;
        if (m_inputs.initialView)
            m_filters.siteFilterClientId = m_inputs.initialView->fields().clientId;
    }
    connect(m_data.get(), &LiveMapController::changed, this, &LiveMapScreenState::onControllerChanged);
    connect(m_mapTools.get(), &NativeMapTools::changed, this, [this] {
        if (m_released)
            return;
        // This flag is shared with reportSessionExpired, so whichever notices first reports the
        // expired session and the other stays silent.
        if (m_mapTools->needsSignIn() && !m_scope.sessionExpiredReported) {
            m_scope.sessionExpiredReported = true;
            if (m_inputs.onSessionExpired)
                m_inputs.onSessionExpired();
        }
        // The metadata may have been replaced in place: the candidates read its names.
        m_fleet.candidatesRevision.reset();
        // The reset above makes the next request rebuild the list, while this generation travels
        // with the rules and marks the names behind the earlier build as outdated. Both are needed
        // when names change in place.
        m_fleet.namesGeneration.invalidate();
        emitChanged();
        // A context that just arrived brings the statistics; a load under way is not repeated.
        if (m_filters.statsMode && !m_mapTools->contextLoading())
            refreshStats(false);
    });
    connect(m_favouritesController.get(), &MapFavouritesController::changed, this, [this] {
        if (m_released)
            return;
        // A sign-in demand from the favourites matters only while they are the fleet on show.
        if (m_favouritesController->signInRequired() && allClientFavourites())
            reportSessionExpired();
        // The favourites scope's fleet is the controller's: its candidates are built again.
        m_fleet.candidatesRevision.reset();
        m_fleet.namesGeneration.invalidate();
        emitChanged();
    });
    if (m_categories)
        connect(m_categories.get(), &MapCategoryCatalog::categoriesChanged, this, [this] {
            if (m_released)
                return;
            // The candidates and their texts were built with the old names.
            m_fleet.candidatesRevision.reset();
            m_fleet.namesGeneration.invalidate();
            // An inactive screen only drops its cached build here. The list is built again when
            // syncActivity next emits a change.
            if (!m_scope.active)
                return;
            refreshStats(false);
            emitChanged();
        });
    connect(this, &LiveMapScreenState::statsRefreshRequested, this, &LiveMapScreenState::refreshStats);
    loadPreferences();
}

// Gives the names in the fixed order below. A dropped timer is a null pointer, so it is left out
// just as a stopped one is.
QStringList LiveMapScreenState::runningTimers() const
{
    QStringList names;
    const std::pair<const char*, Timer*> timers[] = {{"age", m_ageTimer},
                                                     {"stats", m_statsTimer},
                                                     {"trail", m_trailTimer},
                                                     {"watchlist", m_watchlistTimer},
                                                     {"blink", m_blinkTimer},
                                                     {"save", m_saveTimer}};
    for (const auto& [name, timer] : timers)
        if (timer && timer->isActive())
            names.append(QString::fromLatin1(name));
    return names;
}

// ---- activity --------------------------------------------------------------------------

void LiveMapScreenState::setTickerEnabled(bool enabled)
{
    if (m_released || m_scope.tickerEnabled == enabled)
        return;
    m_scope.tickerEnabled = enabled;
    syncActivity();
}

void LiveMapScreenState::onLifecycleChanged()
{
    if (m_released || !m_services.lifecycle)
        return;
    // Only hidden or minimised counts: a window without the focus keeps its map live.
    m_scope.appResumed = !m_services.lifecycle->isInBackground();
    syncActivity();
    // Comes after syncActivity, so that this screen has asked for or given up its own claim before
    // the arbiter puts the display right.
    resynchroniseKeepAwake(m_keepAwakeArbiter);
}

// Works on the arbiter passed in and reads no member after the wait, so it can finish when the
// screen is already gone. A failure is swallowed here.
QCoro::Task<> LiveMapScreenState::resynchroniseKeepAwake(MapKeepAwake* arbiter)
{
    // A release that failed may have left the display held awake with nobody claiming it.
    try {
        auto running = arbiter->resynchronise();
        co_await running;
    } catch (...) {
    }
}

// The screen is active only when it is started, its ticker is enabled and the application is not
// in the background. Only a flip does any work: hiding the window turns appResumed false and takes
// the pausing branch once, and further calls return early.
void LiveMapScreenState::syncActivity()
{
    const bool next = m_started && m_scope.tickerEnabled && m_scope.appResumed;
    if (next == m_scope.active)
        return;
    // Set before the branches run, because syncBlinkTimer, loadTrail and the display claim read it
    // to decide what to do.
    m_scope.active = next;
    if (next) {
        loadCategoryCatalog(false);
        syncBlinkTimer(m_tools.blinkWanted);
        startTimers();
        // In the favourites scope the live fleet stays paused, as the assets on show come from the
        // favourites controller.
        if (!allClientFavourites())
            m_data->resume();
        syncFavouritesController();
        loadTrail();
        loadWatchlistFacts();
    } else {
        m_circle->close();
        m_tools.circlePlacing = false;
        m_tools.circleDone = false;
        // The views ask for blinking only when it changes, so the wish outlives a pause.
        const bool blinkWanted = m_tools.blinkWanted;
        syncBlinkTimer(false);
        m_tools.blinkWanted = blinkWanted;
        stopTimers();
        // Advancing the generation makes a trail fetch under way stale, and dropping the key lets
        // loadTrail fetch again on resuming even though asset and length are the same. The points
        // already held stay until loadTrail next runs.
        m_fleet.trailGeneration.next();
        m_fleet.trailKey.reset();
        m_fleet.trailLoading = false;
        invalidateWatchlist();
        m_data->pause();
        m_favouritesController->pause();
        if (m_categories)
            m_categories->invalidate();
    }
    // With the switch off there is no claim to change. With it on, a pause gives the claim up and
    // a resume takes it again, while the switch itself stays on.
    if (m_tools.keepAwake)
        syncKeepAwakeActivity();
    emitChanged();
}

// A timer is created only where none exists, so a second call neither doubles the ticks nor
// restarts an interval that is half over.
void LiveMapScreenState::startTimers()
{
    Clock& clock = *m_services.clock;
    if (!m_ageTimer) {
        m_ageTimer = clock.createTimer(this);
        connect(m_ageTimer, &Timer::timeout, this, [this] {
            // The tick has its own signal and does not go through emitChanged, so ages can be
            // redrawn without a check of the candidates and every published part.
            ++m_tools.ageTick;
            emitAgeTickChanged();
        });
        m_ageTimer->start(ageInterval);
    }
    if (!m_statsTimer) {
        m_statsTimer = clock.createTimer(this);
        connect(m_statsTimer, &Timer::timeout, this, [this] { emit statsRefreshRequested(false); });
        m_statsTimer->start(statsInterval);
    }
    if (!m_trailTimer) {
        m_trailTimer = clock.createTimer(this);
        connect(m_trailTimer, &Timer::timeout, this, [this] { loadTrail(true); });
        m_trailTimer->start(trailInterval);
    }
    if (!m_watchlistTimer) {
        m_watchlistTimer = clock.createTimer(this);
        connect(m_watchlistTimer, &Timer::timeout, this, [this] {
            // The rules are read at each tick, so rules added while the timer runs are picked up
            // without starting it again.
            if (!m_filters.watchlistRules.isEmpty())
                loadWatchlistFacts(true);
        });
        m_watchlistTimer->start(watchlistInterval);
    }
}

// Takes the pointer by reference and nulls it, which is what startTimers and syncBlinkTimer test
// before making a new timer. deleteLater keeps the object alive until control returns to the event
// loop, so a timer can be dropped while its own signal is being handled.
static void dropTimer(Timer*& timer)
{
    if (!timer)
        return;
    timer->stop();
    timer->deleteLater();
    timer = nullptr;
}

// The blink timer is left to syncBlinkTimer, which also has a phase to settle. The save timer is
// untouched, so a pause by itself does not drop a save that is waiting.
void LiveMapScreenState::stopTimers()
{
    dropTimer(m_ageTimer);
    dropTimer(m_statsTimer);
    dropTimer(m_trailTimer);
    dropTimer(m_watchlistTimer);
}

// Called on each emitChanged, so an unchanged wish has to return at once.
void LiveMapScreenState::setBlinkWanted(bool wanted)
{
    if (!m_released && wanted != m_tools.blinkWanted)
        syncBlinkTimer(wanted);
}

// Records the wish even when the screen is inactive; the timer exists only while blinking is both
// wanted and the screen is active. syncActivity uses the recorded wish to start blinking again
// after a pause.
void LiveMapScreenState::syncBlinkTimer(bool wanted)
{
    m_tools.blinkWanted = wanted;
    if (!m_scope.active || !wanted) {
        dropTimer(m_blinkTimer);
        if (!m_tools.blinkOn) {
            // Markers rest in their visible phase.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Checked again because this runs later, from the event loop: a timer started
                    // in the meantime owns the phase, and forcing it on would break its rhythm.
                    // Queuing also keeps the signal out of the emitChanged call that may have led
                    // here.
                    if (m_released || m_blinkTimer || m_tools.blinkOn)
                        return;
                    m_tools.blinkOn = true;
                    emitBlinkChanged();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    // A running timer keeps its phase; starting over would make the markers stutter.
    if (m_blinkTimer)
        return;
    m_blinkTimer = m_services.clock->createTimer(this);
    connect(m_blinkTimer, &Timer::timeout, this, [this] {
        m_tools.blinkOn = !m_tools.blinkOn;
        emitBlinkChanged();
    });
    m_blinkTimer->start(blinkInterval);
}

// ---- display claim ---------------------------------------------------------------------------

void LiveMapScreenState::setKeepAwake(bool on)
{
    if (m_released || m_tools.keepAwake == on)
        return;
    m_tools.keepAwake = on;
    // An earlier failure message goes with a change of the switch in either direction.
    m_keepAwakeError.reset();
    syncKeepAwakeActivity();
    emitChanged();
}

// The claim is the switch and activity together. With the switch on, a hidden window asks for no
// claim, and showing it again asks for one without the user touching the switch.
void LiveMapScreenState::syncKeepAwakeActivity(bool reportErrors)
{
    applyKeepAwake(m_tools.keepAwake && m_scope.active, reportErrors);
}

// The arbiter and the owner's address are copied to locals first, so nothing has to be read from
// the screen after a wait in which it may have been destroyed. The address serves only to identify
// the claimant.
QCoro::Task<> LiveMapScreenState::applyKeepAwake(bool wanted, bool reportErrors)
{
    QPointer<LiveMapScreenState> self(this);
    MapKeepAwake* arbiter = m_keepAwakeArbiter;
    const void* owner = &m_keepAwakeOwner;
    // The failure is carried out of the catch block because C++ does not allow co_await inside a
    // handler, and dealing with it takes another wait.
    std::exception_ptr failure;
    try {
        co_await arbiter->setClaim(owner, wanted);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self || m_released || !reportErrors)
        co_return;
    // Looked at again after the wait: if the user has switched off or the screen has paused
    // meanwhile, the failed claim is no longer wanted and no error is shown. Otherwise the switch
    // goes back to off and the claim is released.
    if (wanted && m_scope.active && m_tools.keepAwake) {
        m_tools.keepAwake = false;
        m_keepAwakeError = keepAwakeFailureMessage(failure);
        emitChanged();
        try {
            co_await arbiter->release(owner);
        } catch (...) {
            // The switch is off already; a failed release changes nothing the user sees.
        }
    }
}

// ---- tile failures and the expired session -------------------------------------------------------

void LiveMapScreenState::reportTileFailure()
{
    if (m_released || m_view.tileFailureShown)
        return;
    // The flag is set inside the callback, so several tiles failing before the same frame each
    // queue one. The second check lets only the first of them change anything.
    afterFrame([this] {
        if (m_released || m_view.tileFailureShown)
            return;
        m_view.tileFailureShown = true;
        emitChanged();
    });
}

void LiveMapScreenState::clearTileFailure()
{
    if (!m_view.tileFailureShown)
        return;
    m_view.tileFailureShown = false;
    emitChanged();
}

void LiveMapScreenState::reportSessionExpired()
{
    // Several controllers can report the same expired session, often in repeated changes. The flag
    // lets the first report through and drops the rest.
    if (m_scope.sessionExpiredReported)
        return;
    m_scope.sessionExpiredReported = true;
    // The immobiliser's answer came under the old session: it is no longer offered.
    resetImmobilisation();
    // The callback waits for the frame, so whoever handles the expired session does not act in the
    // middle of a controller's change signal.
    afterFrame([this] {
        if (!m_released && m_inputs.onSessionExpired)
            m_inputs.onSessionExpired();
    });
}

// Both ways tie the callback to this screen. In the queued form Qt discards it once the screen is
// destroyed, but a screen can be released well before that, so callbacks that touch the
// controllers test m_released themselves.
void LiveMapScreenState::afterFrame(std::function<void()> callback)
{
    if (m_services.frames)
        m_services.frames->add(this, std::move(callback));
    else
        QMetaObject::invokeMethod(this, std::move(callback), Qt::QueuedConnection);
}

// ---- controller changes -----------------------------------------------------------------

void LiveMapScreenState::onControllerChanged()
{
    if (m_released)
        return;
    const std::optional<LiveMapBootstrap>& bootstrap = m_data->preparedBootstrap();
    if (bootstrap && !m_scope.bootstrapSeen) {
        m_scope.bootstrapSeen = true;
        // An account that may see several clients opens a plain map on its favourites.
        if (!m_inputs.initialView && !m_inputs.focusedAsset && !m_inputs.assetIds) {
            // Decided on the first bootstrap only, so that later ones do not undo a scope the user
            // has chosen since. The live fleet is paused because the favourites controller
            // supplies the assets from then on.
            m_favourites.favouritesOnly = accountFavouritesAvailable();
            if (m_favourites.favouritesOnly)
                m_data->pause();
        }
    }
    if (m_scope.active)
        loadCategoryCatalog(false);
    // The tools' data no longer fits when the scope has failed, when a focused asset belongs to
    // another client than the one set, or on a map of picked assets. The condition below skips the
    // clearing when neither a scope nor metadata is held.
    const bool scopeMisfits = toolsScopeUnavailable()
        || (m_inputs.focusedAsset && m_data->selectedClientId() != m_scope.toolsScope) || assetSelectionActive();
    if (scopeMisfits && (m_scope.toolsScope || m_mapTools->fleetMetadata())) {
        m_scope.toolsScope.reset();
        m_mapTools->clearScope();
        // The trail was read under the scope being dropped, so a fetch under way is made stale and
        // the key is cleared. loadTrail further down decides afresh.
        m_fleet.trailGeneration.next();
        m_fleet.trailKey.reset();
        m_fleet.trail.clear();
        m_fleet.trailError.reset();
        m_fleet.trailLoading = false;
        invalidateWatchlist();
    }
    restorePendingView();
    // A map laid out before the fleet came is placed once the view is settled and assets are known.
    if (m_view.mapReady && m_view.viewReady && !m_view.cameraPlaced && !m_view.applyingView)
        m_view.cameraPlaced = restoreCamera() || fitAll();
    // Pruning waits for loading to end, since a list still on its way may lack assets that are
    // about to return. An emptied selection also ends the selection-only mode, which would
    // otherwise filter by an empty set.
    if (!m_data->loading()) {
        QSet<QString> kept;
        for (const QString& id : std::as_const(m_selection.selection))
            if (m_data->assetById(id))
                kept.insert(id);
        m_selection.selection = kept;
        if (kept.isEmpty())
            m_selection.selectionOnly = false;
    }
    if (m_data->needsSignIn())
        reportSessionExpired();
    // The selected asset has left the fleet. The generation moves on so that an immobiliser answer
    // still awaited for it is not taken for the next asset's.
    if (m_selection.selectedId && !selected()) {
        m_selection.selectedId.reset();
        m_selection.immobilisationGeneration.next();
    }
    if (m_selection.followedId && !followed())
        m_selection.followedId.reset();
    // The tools get a scope only when the fleet has settled: active, bootstrap present, client
    // chosen and nothing loading. Earlier, expectedToolsScope could name a client that is about to
    // change.
    if (!allClientFavourites() && !assetSelectionActive() && !m_data->needsClientSelection() && !toolsScopeUnavailable()
        && m_scope.active && bootstrap && !m_data->selectingClient() && !m_data->loading()) {
        m_scope.toolsScope = expectedToolsScope();
        m_mapTools->setScope(*m_scope.toolsScope);
    }
    startFavouritesLoad();
    // Cheap to call on every change: loadTrail returns at once while asset, client and length make
    // the same key.
    loadTrail();
    loadWatchlistFacts();
    emitChanged();
    afterFrame([this] {
        // The camera has an order of precedence: a remembered position first, then a single fit of
        // the whole fleet, and only after that the followed asset. Following keeps the zoom of the
        // current camera and falls back to 16 when there is none.
        if (m_released || !m_view.mapReady || m_selection.fleetOpen || m_view.applyingView)
            return;
        if (restoreCamera())
            return;
        if (!m_view.cameraPlaced && m_data->preparedBootstrap() && !m_data->loading()) {
            m_view.cameraPlaced = fitAll();
        } else if (const std::optional<LiveMapAsset> asset = followed()) {
            if (const std::optional<GeoPoint> point = asset->mapPosition())
                emit centreRequested(point->latitude, point->longitude, m_view.camera ? m_view.camera->zoom : 16.0);
        }
    });
}

// ---- derived scope values -----------------------------------------------------------------

bool LiveMapScreenState::assetSelectionActive() const
{
    // Tests for the presence of a list, not its length, so an empty list of ids still makes this a
    // map of picked assets.
    return m_data->assetIds().has_value();
}

void LiveMapScreenState::loadCategoryCatalog(bool force)
{
    if (m_released || !m_categories || !(allClientFavourites() || assetSelectionActive()))
        return;
    // Never fails; whoever waits for the names hears of them through the screen.
    m_categories->load(force);
}

// Open to a superuser, or to an account with at least two clients. An ordinary account with one
// client gets false, and favourites then act as a filter on its fleet.
bool LiveMapScreenState::accountFavouritesAvailable() const
{
    const std::optional<LiveMapBootstrap>& bootstrap = m_data->preparedBootstrap();
    // The special maps' own scope is checked on the controller: a released one offers it.
    return !m_data->focusedAsset() && !m_data->assetIds() && bootstrap
        && (bootstrap->isSuperuser || bootstrap->clients.size() >= 2);
}

// favouritesOnly has two meanings. Where account favourites are available it changes the source of
// the fleet, which this reports; elsewhere it leaves the source alone and fleetCandidateRules
// filters by the favourite ids.
bool LiveMapScreenState::allClientFavourites() const
{
    return m_favourites.favouritesOnly && accountFavouritesAvailable();
}

bool LiveMapScreenState::accountWideFavourites() const
{
    return assetSelectionActive() || m_data->showingAllClients();
}

// Must make the same choice of source as assetById, or a listed asset could fail to be found when
// it is selected.
QList<LiveMapAsset> LiveMapScreenState::assets() const
{
    return allClientFavourites() ? m_favouritesController->assets() : m_data->assets();
}

// Looked up anew on each call, so the values are current. An id whose asset has left the fleet
// gives nothing, and onControllerChanged uses that to clear the selection.
std::optional<LiveMapAsset> LiveMapScreenState::selected() const
{
    return m_selection.selectedId ? assetById(*m_selection.selectedId) : std::nullopt;
}

std::optional<LiveMapAsset> LiveMapScreenState::followed() const
{
    return m_selection.followedId ? assetById(*m_selection.followedId) : std::nullopt;
}

bool LiveMapScreenState::clientBusy() const
{
    return m_data->selectingClient();
}

// For all clients or a search client only a failure counts. A map of one focused asset also needs
// a selected client and the asset itself in the fleet. A plain map of one client answers false
// even after a failure, so its tools stay through it.
bool LiveMapScreenState::toolsScopeUnavailable() const
{
    const bool failed = m_data->error().has_value() || m_data->needsSignIn();
    if (m_data->showingAllClients() || m_data->searchClientId())
        return failed;
    if (m_inputs.focusedAsset)
        return !m_data->selectedClientId() || failed || !m_data->assetById(m_inputs.focusedAsset->assetId());
    return false;
}

// Gives "all-clients" for the combined view, else the selected client's id, such as "7", and "all"
// when no client is selected.
QString LiveMapScreenState::expectedToolsScope() const
{
    if (m_data->showingAllClients())
        return QStringLiteral("all-clients");
    return m_data->selectedClientId().value_or(QStringLiteral("all"));
}

// Narrower than accountFavouritesAvailable: an ordinary account with two clients gets the
// favourites scope but cannot switch client here.
bool LiveMapScreenState::canChooseClient() const
{
    const std::optional<LiveMapBootstrap>& bootstrap = m_data->preparedBootstrap();
    return !m_data->focusedAsset() && !m_data->assetIds() && bootstrap && bootstrap->isSuperuser;
}

// Does nothing unless statistics are on show for a settled single source. force asks for a context
// where there is none; an unforced call goes straight to loadStats.
void LiveMapScreenState::refreshStats(bool force)
{
    if (m_released || !m_scope.active || !m_filters.statsMode || allClientFavourites() || assetSelectionActive()
        || m_data->needsClientSelection() || toolsScopeUnavailable() || m_data->loading() || m_data->selectingClient())
        return;
    // Setting the scope starts the context, and the tools' change handler calls back with force
    // false. That call does not enter this branch, so the two cannot chase each other.
    if (force && !m_mapTools->context() && !m_mapTools->contextLoading()) {
        // The statistics follow once the context is there.
        m_scope.toolsScope = expectedToolsScope();
        m_mapTools->setScope(*m_scope.toolsScope);
        return;
    }
    // The kept candidate list, so the tools know an unchanged asset set without reading it.
    m_mapTools->loadStats(filteredCandidates(), force);
}

// ---- fleet members ----------------------------------------------------------------------

const QList<LiveMapAsset>& LiveMapScreenState::filteredCandidates()
{
    const qint64 revision = m_data->revision();
    const quint64 generation = m_filters.fleetFilterGeneration.value();
    // Some rules depend on the time, so a build also expires when the minute changes. At 179999 ms
    // the minute is 2 and the build is kept; at 180000 ms it is 3 and the list is built again with
    // the data unchanged.
    const qint64 minute = m_services.clock->nowMs() / 60'000;
    if (m_fleet.candidatesRevision == revision && m_fleet.candidatesFilterGeneration == generation
        && m_fleet.candidatesMinute == minute)
        return m_fleet.candidates;
    // Has to stay alive for as long as the rules are used, because their name functions hold a
    // pointer to it.
    const FleetAssetLookups lookups = fleetAssetLookups();
    // The controller's names are compared here: its changes are mostly stream messages.
    const FleetAssetSources& sources = lookups.sources();
    if (sources.clientNames != m_fleet.namesClientNames || sources.selectedClientId != m_fleet.namesSelectedClientId
        || sources.favouritesScope != m_fleet.namesFavouritesScope) {
        m_fleet.namesClientNames = sources.clientNames;
        m_fleet.namesSelectedClientId = sources.selectedClientId;
        m_fleet.namesFavouritesScope = sources.favouritesScope;
        m_fleet.namesGeneration.invalidate();
    }
    FleetCandidateRules rules = fleetCandidateRules(lookups);
    rules.namesGeneration = m_fleet.namesGeneration.value();
    if (allClientFavourites()) {
        m_fleet.candidates = filterFleetCandidates(assets(), rules, &m_fleet.candidateOrder);
    } else {
        // The controller tells the places it changed, so an unchanged order is not compared whole.
        const LiveMapController& data = *m_data;
        const FleetSourceChanges changes{data.listRevision(),
                                         [&data](qint64 since) { return data.placesChangedSince(since); }};
        m_fleet.candidates = filterFleetCandidates(data.assets(), rules, &m_fleet.candidateOrder, &changes);
    }
    // After builds that followed the drawn values alone, the records listed now differ from the
    // last ones only by the merges of those values: their rows draw nothing new.
    const bool keepsDrawnOrder = !allClientFavourites() && keepsOrderOfDrawnValues(rules);
    // Maps a place in the controller's list to the row where that asset is drawn. Only when it is
    // as long as the candidates does every asset have a row, with nothing filtered out.
    const std::vector<qsizetype>* rowOf = m_fleet.candidateOrder.wholeRows();
    const bool followsDrawn = keepsDrawnOrder && m_fleet.candidatesRevision && m_fleet.candidatesDrawnRevision == revision
        && m_fleet.candidatesFilterGeneration == generation && m_fleet.candidatesMinute == minute && rowOf
        && rowOf->size() == std::size_t(m_fleet.candidates.size());
    // In table order the changed rows are not passed on, so anyone asking what changed gets no
    // answer and has to take the whole list.
    noteCandidatesBuild(rules.tableOrder ? std::nullopt : m_fleet.candidateOrder.lastChangedRows(), followsDrawn);
    const qint64 nowMs = rules.nowMs;
    m_fleet.candidatesFlashing = std::any_of(m_fleet.candidates.cbegin(), m_fleet.candidates.cend(),
                                             [nowMs](const LiveMapAsset& asset) { return flashes(asset, nowMs); });
    m_fleet.candidatesRevision = revision;
    m_fleet.candidatesFilterGeneration = generation;
    m_fleet.candidatesMinute = minute;
    // The flags by place belonged to the previous listing. Left empty, they are filled from the
    // new records when followDrawnCandidates next needs them.
    m_fleet.drawnFlashing.clear();
    m_fleet.candidatesDrawnRevision.reset();
    // Set only when moving drawn values cannot change the order. Without it followDrawnCandidates
    // refuses, and the next change leads to a full build.
    if (keepsDrawnOrder)
        m_fleet.candidatesDrawnRevision = revision;
    return m_fleet.candidates;
}

// Numbers the builds from the counter and keeps the last eight. Missing rows mean that anything
// may have changed, an empty list that nothing did.
void LiveMapScreenState::noteCandidatesBuild(std::optional<std::vector<qsizetype>> rows, bool drawnOnly)
{
    ++m_fleet.candidatesBuild;
    // A message often brings more than one build (the tools change with it too).
    auto& history = m_fleet.candidatesChangedRows;
    history.push_back({m_fleet.candidatesBuild, std::move(rows), drawnOnly});
    if (history.size() > 8)
        history.pop_front();
}

// Brings the drawn state up to a new revision from the changed values alone, without building the
// list again. True means the build is current; false means the caller has to use
// filteredCandidates, as happens after a change of filter, minute or listing.
bool LiveMapScreenState::followDrawnCandidates()
{
    const qint64 revision = m_data->revision();
    const qint64 nowMs = m_services.clock->nowMs();
    if (!m_fleet.candidatesRevision || m_fleet.candidatesFilterGeneration != m_filters.fleetFilterGeneration.value()
        || m_fleet.candidatesMinute != nowMs / 60'000)
        return false;
    if (m_fleet.candidatesRevision == revision || m_fleet.candidatesDrawnRevision == revision)
        return true;
    if (!m_fleet.candidatesDrawnRevision)
        return false;
    // Translating places into rows works only when the whole fleet is listed, so the map, the
    // controller's count and the candidates must agree in length.
    const std::vector<qsizetype>* rowOf = m_fleet.candidateOrder.wholeRows();
    const LiveMapController& data = *m_data;
    if (!rowOf || rowOf->size() != std::size_t(data.assetCount())
        || m_fleet.candidates.size() != qsizetype(rowOf->size()))
        return false;
    const std::optional<std::vector<qsizetype>> places = data.drawnPlacesSince(*m_fleet.candidatesDrawnRevision);
    if (!places)
        return false;
    // Read before anything is written, so that a refusal leaves the build as it was.
    auto flashesNow = [nowMs](const AssetHotValues& values) -> std::optional<bool> {
        // A stale status is demoted by rules that read the record.
        if (values.lastUpdatedMs && nowMs - *values.lastUpdatedMs >= LiveMapAsset::staleAfterMs)
            return std::nullopt;
        return flashingStatus(values.status);
    };
    std::vector<bool>& flashing = m_fleet.drawnFlashing;
    if (flashing.size() != rowOf->size()) {
        // Known once per listing, by the records listed: the places that moved come next.
        std::vector<bool> known(rowOf->size());
        // The count is kept beside the flags so that whether anything flashes is known without
        // going over the fleet at every message.
        qsizetype count = 0;
        for (std::size_t place = 0; place < known.size(); ++place) {
            known[place] = flashes(m_fleet.candidates[(*rowOf)[place]], nowMs);
            count += known[place] ? 1 : 0;
        }
        flashing = std::move(known);
        m_fleet.drawnFlashingCount = count;
    }
    std::vector<qsizetype> rows;
    rows.reserve(places->size());
    std::vector<std::pair<std::size_t, bool>> flashChanges;
    for (const qsizetype place : *places) {
        const std::size_t at = std::size_t(place);
        if (at >= rowOf->size())
            return false;
        const std::optional<bool> flashes = flashesNow(data.hotValuesAt(place));
        if (!flashes)
            return false;
        if (*flashes != flashing[at])
            flashChanges.emplace_back(at, *flashes);
        rows.push_back((*rowOf)[at]);
    }
    // Applied only once every place has been accepted. With 3 assets flashing, one that starts and
    // two that stop leave 2, so the list still flashes.
    for (const auto& [at, flashes] : flashChanges) {
        flashing[at] = flashes;
        m_fleet.drawnFlashingCount += flashes ? 1 : -1;
    }
    // The records in the candidates keep their older values after this. Fresh ones for a row come
    // from drawnValuesOfRow, and the mark tells readers that only drawn values moved.
    noteCandidatesBuild(std::move(rows), true);
    m_fleet.candidatesFlashing = m_fleet.drawnFlashingCount > 0;
    m_fleet.candidatesDrawnRevision = revision;
    return true;
}

// Goes the opposite way to wholeRows, from a row to a place in the controller's list. It needs a
// whole order to exist and a row within it, which is the case after followDrawnCandidates has
// followed a change.
const AssetHotValues& LiveMapScreenState::drawnValuesOfRow(qsizetype row) const
{
    return m_data->hotValuesAt((*m_fleet.candidateOrder.wholeOrder())[row]);
}

// Gives no value when the changes since that build are not known and the whole list must be taken,
// and an empty list when nothing changed.
std::optional<std::vector<qsizetype>> LiveMapScreenState::filteredCandidatesChangedSince(
    std::optional<quint64> since) const
{
    return candidatesChangedSince(since, false);
}

// Stricter than filteredCandidatesChangedSince: one build in the span that changed more than drawn
// values makes the answer unknown.
std::optional<std::vector<qsizetype>> LiveMapScreenState::drawnCandidatesChangedSince(std::optional<quint64> since) const
{
    return candidatesChangedSince(since, true);
}

std::optional<std::vector<qsizetype>> LiveMapScreenState::candidatesChangedSince(std::optional<quint64> since,
                                                                                 bool drawnOnly) const
{
    const auto& history = m_fleet.candidatesChangedRows;
    // The history has to reach back to the build right after since. If it holds builds 3 to 10,
    // since 2 can be answered because 3 is there, but since 1 cannot, as build 2 has been dropped.
    if (!since || *since > m_fleet.candidatesBuild || history.empty() || history.front().build > *since + 1)
        return std::nullopt;
    std::vector<const std::vector<qsizetype>*> changes;
    for (const auto& [build, changed, drawn] : history) {
        if (build <= *since)
            continue;
        if (!changed || (drawnOnly && !drawn))
            return std::nullopt;
        if (!changed->empty())
            changes.push_back(&*changed);
    }
    if (changes.empty())
        return std::vector<qsizetype>();
    // A message usually brings one build that changed rows.
    if (changes.size() == 1)
        return *changes.front();
    std::vector<qsizetype> rows;
    for (const std::vector<qsizetype>* changed : changes)
        rows.insert(rows.end(), changed->cbegin(), changed->cend());
    // Several builds may name the same row. Changes {2, 5} and {1, 5} come out as {1, 2, 5}, so no
    // row is redrawn twice.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Tries the cheap way first and builds the list only when that refuses. Either way leaves
// candidatesFlashing up to date.
bool LiveMapScreenState::filteredCandidatesFlash()
{
    if (!followDrawnCandidates())
        filteredCandidates();
    return m_fleet.candidatesFlashing;
}

QList<LiveMapAsset> LiveMapScreenState::fleetListOrder()
{
    return m_fleetListScope ? m_fleetListScope(filteredCandidates()) : filteredCandidates();
}

FleetAssetLookups LiveMapScreenState::fleetAssetLookups() const
{
    FleetAssetSources sources;
    const std::optional<Json>& metadata = m_mapTools->fleetMetadata();
    // Metadata and catalogue are lent as pointers, not copied, so the lookups hold only until
    // either is replaced. The change handlers in start() drop the candidates built from them.
    sources.metadata = metadata ? &*metadata : nullptr;
    sources.catalogue = m_categories ? &m_categories->categories() : nullptr;
    if (const std::optional<LiveMapBootstrap>& bootstrap = m_data->preparedBootstrap()) {
        for (const LiveMapClient& client : bootstrap->clients)
            sources.clientNames.insert(client.value, client.name);
    }
    sources.selectedClientId = m_data->selectedClientId();
    sources.favouritesScope = allClientFavourites();
    // The model keeps its names after the build; the controller may be gone by then.
    QPointer<MapFavouritesController> favourites(m_favouritesController.get());
    sources.favourite = [favourites](const QString& assetId) -> const MapFavouriteAsset* {
        if (!favourites)
            return nullptr;
        const QList<MapFavouriteAsset>& entries = favourites->entries();
        // A linear search by asset id. The pointer it returns leads into the controller's own
        // entries, so it should be used at once and not kept.
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&assetId](const MapFavouriteAsset& e) { return e.asset.assetId() == assetId; });
        return found == entries.end() ? nullptr : &*found;
    };
    return FleetAssetLookups(std::move(sources));
}

// Gathers filters, selection, watchlist and sorting into one set of rules. A search filter takes
// precedence over a site filter, which is put in the same form: site 42 becomes a filter of type
// "site" labelled "#42".
FleetCandidateRules LiveMapScreenState::fleetCandidateRules(const FleetAssetLookups& lookups) const
{
    FleetCandidateRules rules;
    rules.categoryGroup = m_filters.categoryFilterId;
    if (m_filters.searchFilter)
        rules.searchFilter = m_filters.searchFilter;
    else if (m_filters.siteFilterId)
        rules.searchFilter = MapFleetSearchFilter(QStringLiteral("site"), *m_filters.siteFilterId,
                                                  u'#' + *m_filters.siteFilterId, m_filters.siteFilterClientId);
    rules.metadata = lookups.sources().metadata;
    rules.selectedClientId = m_data->selectedClientId();
    // In the favourites scope the source holds only favourites already.
    if (m_favourites.favouritesOnly && !accountFavouritesAvailable())
        rules.favouriteIds = m_favourites.favouriteIds;
    rules.watchlistRules = m_filters.watchlistRules;
    rules.watchlistNow = watchlistNow();
    // The function takes its own copy of the facts, so replacing or clearing the watchlist later
    // does not affect rules already made.
    if (m_watchlist.facts)
        rules.watchlistFacts = [facts = *m_watchlist.facts](const QString& id) { return facts.factsFor(id); };
    if (m_selection.selectionOnly)
        rules.onlySelected = m_selection.selection;
    MapStatusSet statuses;
    for (const QString& code : m_filters.statusFilter)
        statuses.insert(LiveMapStatus::fromCode(code));
    rules.statuses = statuses;
    rules.clusterIds = m_selection.listedAssetIds;
    rules.bucketIds = m_filters.bucketAssetIds;
    // An unknown power name falls back to all, and an unknown sort name further down to the
    // reference order, so an unrecognised stored value does not stop the list from being built.
    rules.power = MapPowerFilter::fromName(m_filters.powerFilter).value_or(MapPowerFilter::all);
    rules.searchTerms = LiveMapAsset::searchTerms(m_filters.search);
    rules.tableOrder = m_filters.fleetTable;
    rules.tableColumn = m_filters.fleetSort;
    rules.tableAscending = m_filters.fleetSortAscending;
    rules.sort = MapAssetSort::fromName(m_filters.assetSort).value_or(MapAssetSort::reference);
    // The four name functions share this pointer, so the caller's lookups must outlive the rules.
    const FleetAssetLookups* names = &lookups;
    rules.names.categoryNames = [names](const LiveMapAsset& a) -> std::optional<QString> {
        return names->categoryNames(a);
    };
    rules.names.clientName = [names](const LiveMapAsset& a) -> std::optional<QString> { return names->clientName(a); };
    rules.names.customerName = [names](const LiveMapAsset& a) -> std::optional<QString> {
        return names->customerName(a);
    };
    rules.names.siteName = [names](const LiveMapAsset& a) -> std::optional<QString> { return names->siteName(a); };
    rules.nowMs = m_services.clock->nowMs();
    return rules;
}

// Changes filters and selection together and then restores what depends on them. The change runs
// at once, inside this call, so it may capture locals by reference.
void LiveMapScreenState::changeFleetFilters(
    const std::function<void(LiveMapScreenFilters&, LiveMapScreenSelection&)>& change)
{
    if (m_released)
        return;
    // Copied before the change so the two can be compared afterwards; watchlist facts are loaded
    // again only when the rules really differ.
    const QList<MapWatchlistRule> rules = m_filters.watchlistRules;
    change(m_filters, m_selection);
    m_filters.fleetFilterGeneration.next();
    // Readings taken for other rules say nothing about these.
    const bool rulesChanged = rules != m_filters.watchlistRules;
    if (rulesChanged)
        invalidateWatchlist();
    // Built after the generation has moved on, so this is already the new list. A selected or
    // followed asset that it no longer holds is let go below.
    const QList<LiveMapAsset>& candidates = filteredCandidates();
    const auto listed = [&candidates](const QString& id) {
        return std::any_of(candidates.begin(), candidates.end(),
                           [&id](const LiveMapAsset& asset) { return asset.assetId() == id; });
    };
    if (m_selection.selectedId && !listed(*m_selection.selectedId)) {
        m_selection.selectedId.reset();
        m_selection.immobilisationGeneration.next();
    }
    if (m_selection.followedId && !listed(*m_selection.followedId)) {
        m_selection.followGeneration.next();
        m_selection.followedId.reset();
    }
    // Has to follow the checks above, because the trail is chosen from the followed or selected
    // asset.
    loadTrail();
    if (rulesChanged)
        loadWatchlistFacts();
    viewChanged();
    emitChanged();
}

// Leaves the live fleet paused and emits nothing; the caller resumes the fleet and reports the
// change, as chooseClient does.
void LiveMapScreenState::leaveFavouritesScope()
{
    m_favourites.favouritesOnly = false;
    m_favourites.favouritesReturnView.reset();
    m_favouritesController->pause();
}

QCoro::Task<> LiveMapScreenState::chooseClient(QString clientId, bool preserveSearchRequest)
{
    if (m_released || !canChooseClient())
        co_return;
    QPointer<LiveMapScreenState> self(this);
    // The favourites scope pauses the live fleet; a chosen client is shown whole.
    leaveFavouritesScope();
    m_favourites.favouriteBusy.clear();
    // With a search hit pending the filters and their generation stay as they are. Advancing it
    // would make applyFleetSearchFilter take its own switch for a newer request and stop.
    if (!preserveSearchRequest) {
        m_filters.fleetFilterGeneration.next();
        m_filters.siteFilterId.reset();
        m_filters.searchFilter.reset();
        m_filters.siteFilterClientId.reset();
    }
    m_filters.categoryFilterId.reset();
    m_filters.treeNodeKey.reset();
    m_selection.fleetOrigin = {};
    // Ids picked, listed, selected or followed under the previous client say nothing about the
    // next one's fleet.
    m_selection.selection.clear();
    m_selection.selectionOnly = false;
    m_selection.listedAssetIds.reset();
    if (m_selection.selectedId) {
        m_selection.selectedId.reset();
        m_selection.immobilisationGeneration.next();
    }
    if (m_selection.followedId) {
        m_selection.followGeneration.next();
        m_selection.followedId.reset();
    }
    // The new client's fleet is fitted when it arrives.
    m_view.cameraPlaced = false;
    // Emitted before the wait, so the cleared selection shows at once and not only after the
    // client has loaded.
    emitChanged();
    auto selecting = m_data->selectClient(std::move(clientId));
    co_await selecting;
    if (!self || m_released)
        co_return;
    // The fleet may have been paused by the favourites scope left above. A screen that became
    // inactive during the wait is not resumed here; syncActivity does that later.
    if (m_scope.active && !allClientFavourites()) {
        auto resumed = m_data->resume();
        co_await resumed;
    }
    if (!self || m_released)
        co_return;
    loadTrail();
    viewChanged();
    emitChanged();
}

std::optional<LiveMapAsset> LiveMapScreenState::assetById(const QString& assetId) const
{
    if (allClientFavourites())
        return m_favouritesController->assetById(assetId);
    return m_data->assetById(assetId);
}

// With nothing selected yet the origin is empty, so an asset picked straight from the map has no
// list to return to.
void LiveMapScreenState::select(const QString& assetId)
{
    // Another asset picked on the map keeps the list the first one was opened from.
    selectFrom(assetId, m_selection.selectedId ? m_selection.fleetOrigin : std::function<QCoro::Task<>()>());
}

void LiveMapScreenState::selectAt(const QString& assetId, GeoPoint receiverFix)
{
    selectFrom(assetId, m_selection.selectedId ? m_selection.fleetOrigin : std::function<QCoro::Task<>()>(),
               receiverFix);
}

// An id that the current fleet does not know is ignored. Selecting the same asset again replaces
// the origin and opens its sheet anew, but leaves an immobiliser request under way, as only a
// different asset advances that generation.
void LiveMapScreenState::selectFrom(const QString& assetId, std::function<QCoro::Task<>()> origin,
                                    std::optional<GeoPoint> receiverFix)
{
    if (m_released || !assetById(assetId))
        return;
    if (m_selection.selectedId != assetId)
        m_selection.immobilisationGeneration.next();
    m_selection.selectedId = assetId;
    m_selection.fleetOrigin = std::move(origin);
    m_selection.sheetExtent = 0.54;
    m_selection.fleetOpen = false;
    m_tools.searchFocused = false;
    loadTrail();
    viewChanged();
    emitChanged();
    // After the frame the map centres on the followed asset at its zoom, else on this one at 16:
    // where a receiver heard its tag when that is known, which may be far from its own fix.
    afterFrame([this, assetId, receiverFix] {
        // Another asset may have been chosen before the frame came. Its own callback then moves
        // the camera, and this one must not pull it back.
        if (m_released || !m_view.mapReady || m_selection.selectedId != assetId)
            return;
        const std::optional<LiveMapAsset> following = followed();
        const std::optional<LiveMapAsset> target = following ? following : assetById(assetId);
        std::optional<GeoPoint> point = target ? target->mapPosition() : std::nullopt;
        if (!following && receiverFix)
            point = receiverFix;
        if (!point)
            return;
        emit centreRequested(point->latitude, point->longitude,
                             following && m_view.camera ? m_view.camera->zoom : 16.0);
        viewChanged();
    });
}

// Unlike changeFleetFilters this does not let go of a selected asset that the new statuses hide.
// The generation alone makes emitChanged build the list again.
void LiveMapScreenState::setStatusFilter(QSet<QString> codes)
{
    if (codes == m_filters.statusFilter)
        return;
    m_filters.statusFilter = std::move(codes);
    m_filters.fleetFilterGeneration.next();
    viewChanged();
    emitChanged();
}

// The same text returns without advancing the generation, so setting it again does not overtake a
// search hit that is still waiting. The previous text is kept in lastSearchText.
void LiveMapScreenState::setSearchText(const QString& text)
{
    if (text == m_filters.search)
        return;
    m_filters.lastSearchText = m_filters.search;
    m_filters.search = text;
    m_filters.fleetFilterGeneration.next();
    viewChanged();
    emitChanged();
}

// ---- recent trail -------------------------------------------------------------------------

void LiveMapScreenState::loadTrail(bool force)
{
    // The followed asset comes before the selected one, so picking another asset while following
    // does not change the trail.
    std::optional<LiveMapAsset> asset = followed();
    if (!asset)
        asset = selected();
    // The key names what is drawn: client 7, asset A1 and 30 minutes give "7|A1|30", and an asset
    // without a client "|A1|30". It stays empty while a trail is not possible or not wanted, which
    // includes a length of 0.
    std::optional<QString> key;
    if (m_scope.active && !toolsScopeUnavailable() && !clientBusy() && !m_data->loading() && m_view.trailMinutes >= 1
        && asset && m_inputs.fetchTrail)
        key = asset->clientId().value_or(QString()) + u'|' + asset->assetId() + u'|'
            + QString::number(m_view.trailMinutes);
    if (key && !force && key == m_fleet.trailKey)
        return;
    // Advanced even without a key, so a fetch still running for the previous asset cannot fill a
    // trail that has just been cleared.
    const Generation::Token token = m_fleet.trailGeneration.next();
    m_fleet.trailKey = key;
    if (!key) {
        // Emits only when there was something to clear, so the frequent calls with no asset chosen
        // cause no redraw.
        if (!m_fleet.trail.isEmpty() || m_fleet.trailError || m_fleet.trailLoading) {
            m_fleet.trail.clear();
            m_fleet.trailError.reset();
            m_fleet.trailLoading = false;
            emitChanged();
        }
        return;
    }
    m_fleet.trail.clear();
    m_fleet.trailError.reset();
    m_fleet.trailLoading = true;
    emitChanged();
    // The window ends now: 30 minutes start 1800000 ms before it.
    const qint64 to = m_services.clock->nowMs();
    fetchTrail(token, *asset, to - qint64(m_view.trailMinutes) * 60'000, to);
}

// Asset and times are passed by value and last through the wait. Only the holder of the newest
// token may write the result, so two overlapping fetches cannot mix their trails whichever ends
// first.
QCoro::Task<> LiveMapScreenState::fetchTrail(Generation::Token token, LiveMapAsset asset, qint64 fromMs, qint64 toMs)
{
    QPointer<LiveMapScreenState> self(this);
    try {
        QList<QList<GeoPoint>> trail = co_await m_inputs.fetchTrail(asset, fromMs, toMs);
        if (!self || m_released || !token.isCurrent() || !m_scope.active)
            co_return;
        m_fleet.trail = std::move(trail);
        m_fleet.trailLoading = false;
    } catch (const std::exception& failure) {
        if (!self || m_released || !token.isCurrent())
            co_return;
        m_fleet.trailError = QStringLiteral("Could not load recent movement. Try again.");
        m_fleet.trailLoading = false;
        // The general message is set in either case. An expired session is reported in addition,
        // once for the whole screen.
        if (const auto* map = dynamic_cast<const LiveMapException*>(&failure); map && map->needsSignIn())
            reportSessionExpired();
    }
    emitChanged();
}

// A length of 0 turns the trail off, because loadTrail makes no key below 1 minute and clears what
// was drawn.
void LiveMapScreenState::setTrailMinutes(int minutes)
{
    // The trail choices; a view holds no other value.
    const bool offered = minutes == 0 || minutes == 15 || minutes == 30 || minutes == 60;
    if (m_released || minutes == m_view.trailMinutes || !offered)
        return;
    m_view.trailMinutes = minutes;
    loadTrail();
    viewChanged();
    emitChanged();
}

// ---- release ------------------------------------------------------------------------------

void LiveMapScreenState::release()
{
    // Both the owner and the destructor may call this, so a second call has to end here.
    if (m_released)
        return;
    // Taken now: the tab forgets what this screen published, after the frame.
    if (const std::shared_ptr<const NativeWorkspaceTabScope> scope = m_tabScope) {
        // Captures the shared scope and nothing of the screen, because it runs after the frame,
        // when the screen may already be destroyed.
        auto forget = [scope] {
            if (scope->onFleetPanelVisibility)
                (*scope->onFleetPanelVisibility)(false);
            // Bottom bar actions have no form on the desktop yet; no shell takes them.
            if (scope->onBottomBarHidden)
                (*scope->onBottomBarHidden)(false);
        };
        // Queued on the frame source, or else on the application, and not on this screen: a call
        // tied to the screen would be discarded with it and the tab would keep the old state.
        if (m_services.frames)
            m_services.frames->add(m_services.frames, forget);
        else
            QMetaObject::invokeMethod(QCoreApplication::instance(), forget, Qt::QueuedConnection);
    }
    // Advanced first, so answers still on their way are stale before anything below is taken
    // apart.
    m_fleet.trailGeneration.next();
    m_watchlist.generation.next();
    dropTimer(m_trailTimer);
    dropTimer(m_watchlistTimer);
    dropTimer(m_saveTimer);
    m_favourites.favouritesGeneration.next();
    // A change still waiting for its save is written once.
    if (m_started && m_view.viewReady && !m_view.applyingView && !m_data->needsSignIn() && !m_data->selectingClient()
        && !m_data->loading())
        saveRemembered(captureView());
    // Set after the last save and before the disposals. From here emitChanged and the handlers
    // return early, so a change signalled while the controllers shut down no longer reaches the
    // views.
    m_released = true;
    disconnect(m_syncConnection);
    m_view.applyGeneration.next();
    m_filters.fleetFilterGeneration.next();
    if (m_services.lifecycle)
        disconnect(m_services.lifecycle, nullptr, this, nullptr);
    disconnect(m_data.get(), nullptr, this, nullptr);
    disconnect(m_mapTools.get(), nullptr, this, nullptr);
    disconnect(m_favouritesController.get(), nullptr, this, nullptr);
    m_data->dispose();
    m_mapTools->dispose();
    m_favouritesController->dispose();
    if (m_categories)
        disconnect(m_categories.get(), nullptr, this, nullptr);
    m_data->dispose();
    m_mapTools->dispose();
    if (m_categories)
        m_categories->dispose();
    // Without captures, the coroutine keeps the arbiter and the owner's address as copied
    // parameters. It can therefore finish after both this temporary closure and the screen are
    // gone.
    [](MapKeepAwake* arbiter, const void* owner) -> QCoro::Task<> {
        try {
            co_await arbiter->release(owner);
        } catch (...) {
            // Nothing is left to tell.
        }
    }(m_keepAwakeArbiter, &m_keepAwakeOwner);
    // The function is moved out before it is called, so m_inputs no longer holds it while it runs
    // and it cannot be called a second time.
    if (m_inputs.closeApi)
        std::exchange(m_inputs.closeApi, {})();
    // Dropped directly and not through syncBlinkTimer, which would queue a change of phase for a
    // screen that no longer draws.
    dropTimer(m_blinkTimer);
    dropTimer(m_ageTimer);
    dropTimer(m_statsTimer);
    // Set directly, since syncActivity would try to pause controllers that are already disposed
    // of.
    m_scope.active = false;
}

// The order matters: asking about flashing first brings the candidates up to date, so publishParts
// compares the new list, and the general signal comes last, when the parts have already been told.
void LiveMapScreenState::emitChanged()
{
    if (m_released)
        return;
    publishBackAction();
    // Asked on every build: the selected asset flashes even when the filters hide it.
    const std::optional<LiveMapAsset> chosen = selected();
    setBlinkWanted(filteredCandidatesFlash()
                   || (chosen && flashes(*chosen, m_services.clock->nowMs())));
    publishParts();
    emit changed();
}

void LiveMapScreenState::publishParts()
{
    // Each group of values compares with what it last published: only the parts that moved notify.
    if (m_scope.takeChange())
        emit m_scope.changed();
    if (m_favourites.takeChange())
        emit m_favourites.changed();
    if (m_view.takeChange())
        emit m_view.changed();
    if (m_filters.takeChange())
        emit m_filters.changed();
    if (m_selection.takeChange())
        emit m_selection.changed();
    if (m_tools.takeChange())
        emit m_tools.changed();
    // The fleet part publishes two groups of values, trail and candidates, each with its own
    // comparison. Naming the base picks one, so a new trail does not notify those who only draw
    // the list.
    if (m_fleet.LiveMapScreenPublished<LiveMapScreenTrailValues>::takeChange())
        emit m_fleet.trailChanged();
    if (m_fleet.LiveMapScreenPublished<LiveMapScreenCandidatesValues>::takeChange())
        emit m_fleet.changed();
    if (m_watchlist.takeChange())
        emit m_watchlist.changed();
}

// Sent apart from changed(), so a blink repaints what flashes without a new comparison of the
// published parts.
void LiveMapScreenState::emitBlinkChanged()
{
    emit m_tools.blinkChanged();
    emit blinkChanged();
}

void LiveMapScreenState::emitAgeTickChanged()
{
    emit m_tools.ageTickChanged();
    emit ageTickChanged();
}

} // namespace vantorel
