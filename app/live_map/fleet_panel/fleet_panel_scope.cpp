// The fleet panel's multi-selection and its scope resets: the selection row, fit and clear,
// and "All assets".
#include "live_map/client/live_map_controller.h"
#include "live_map/fleet_panel/fleet_panel_state.h"
#include "live_map/screen/live_map_screen_state.h"
#include "navigation/frame_source.h"

#include <QPointer>

#include <functional>
#include <vector>

namespace vantorel {

namespace {

/// The fleet list an asset was opened from, as "Back to assets" brings it back.
struct FleetOrigin
{
    // The pointer is weak because the way back may be taken long after the capture; once the
    // screen is destroyed it reads as null and the restore does nothing.
    QPointer<LiveMapScreenState> screen;
    std::optional<QString> account;
    std::optional<QString> followedId;
    Generation::Token following;
    // Left empty when the map was not ready at capture; the list is then reopened without moving
    // the map.
    std::optional<MapCameraPosition> camera;
};

std::optional<QString> accountOf(const LiveMapScreenState& screen)
{
    const std::optional<MapViewScope>& scope = screen.scope().viewScope;
    return scope ? std::optional<QString>(scope->accountNamespace()) : std::nullopt;
}

// Takes the origin by value, so the coroutine owns its copy and does not depend on the function
// object that captureFleetOrigin() returned.
QCoro::Task<> restoreFleetOrigin(FleetOrigin origin)
{
    LiveMapScreenState* screen = origin.screen;
    // An origin captured under one account is not brought back under another. Two missing view
    // scopes compare equal and pass.
    if (!screen || !screen->active() || accountOf(*screen) != origin.account)
        co_return;
    // A followed asset changed since the capture stays as it is now.
    if (!origin.following.isCurrent())
        origin.followedId = screen->selection().followedId;
    screen->setSearchFocus(false);
    screen->setMapFocused(false);
    screen->closeDetails();
    screen->setFleetOpen(true);
    emit screen->statsRefreshRequested(false);
    // The move runs later than this call, so it checks everything again: by then the screen may be
    // gone, the list closed, or an asset followed, and a followed asset keeps the camera.
    const auto moveBack = [origin] {
        LiveMapScreenState* s = origin.screen;
        if (!s || !s->view().mapReady || !s->selection().fleetOpen || s->selection().followedId || !origin.camera)
            return;
        emit s->moveRequested(origin.camera->latitude, origin.camera->longitude, origin.camera->zoom);
        s->viewChanged();
    };
    // With a frame source the move is added to its callbacks; without one it is queued to the
    // event loop, where Qt drops it if the screen is destroyed first.
    if (PostFrameCallbacks* frames = screen->services().frames)
        frames->add(screen, moveBack);
    else
        QMetaObject::invokeMethod(screen, moveBack, Qt::QueuedConnection);
}

} // namespace

// Records where the user is now and returns a function that leads back there. The function is
// empty when neither the fleet list nor the sidebar is showing, since there is then no list to
// return to.
std::function<QCoro::Task<>()> FleetPanelState::captureFleetOrigin() const
{
    if (!m_screen || (!m_screen->selection().fleetOpen && !m_screen->sidebarVisible()))
        return {};
    FleetOrigin origin;
    origin.screen = m_screen;
    origin.account = accountOf(*m_screen);
    origin.followedId = m_screen->selection().followedId;
    origin.following = m_screen->selection().followGeneration.current();
    if (m_screen->view().mapReady)
        origin.camera = m_screen->view().camera;
    return [origin] { return restoreFleetOrigin(origin); };
}

QString FleetPanelState::assetSelectionText() const
{
    if (!m_screen || !m_screen->assetSelectionActive())
        return {};
    const LiveMapController& data = m_screen->data();
    const QList<LiveMapAsset> loaded = data.assets();
    // "Available" counts the loaded assets and "with location" those of them that have a map
    // position. With 12 loaded, 9 located and 2 unavailable, the second line reads "12 available ·
    // 9 with location · 2 unavailable"; the last part is left out at zero.
    const auto located = std::count_if(loaded.begin(), loaded.end(),
                                       [](const LiveMapAsset& asset) { return asset.hasMapPosition(); });
    QString text = m_screen->mapScopeLabel() + u'\n' + QString::number(loaded.size()) + QStringLiteral(" available · ")
        + QString::number(located) + QStringLiteral(" with location");
    if (const qsizetype unavailable = data.unavailableAssetIds().size())
        text += QStringLiteral(" · ") + QString::number(unavailable) + QStringLiteral(" unavailable");
    return text;
}

int FleetPanelState::selectedCount() const
{
    return m_screen ? int(m_screen->selection().selection.size()) : 0;
}

bool FleetPanelState::showAllAssetsEnabled() const
{
    return m_screen && m_screen->active() && !m_screen->clientBusy();
}

// True only when nothing narrows the fleet: no favourites scope, asset selection, focused asset,
// site filter or pending client choice, and none of the filters that hasActiveFleetFilters()
// knows. A scope added elsewhere has to be tested here too, or "All assets" would look chosen
// while the list is narrowed.
bool FleetPanelState::allAssetsSelected() const
{
    if (!m_screen || m_screen->allClientFavourites() || m_screen->favourites().favouritesOnly
        || m_screen->assetSelectionActive() || m_screen->data().focusedAsset() || m_screen->filters().siteFilterId
        || m_screen->data().needsClientSelection())
        return false;
    return !hasActiveFleetFilters();
}

bool FleetPanelState::selecting() const
{
    return m_screen && m_screen->selection().selecting;
}

bool FleetPanelState::showOnlySelected() const
{
    return m_screen && m_screen->selection().selectionOnly;
}

// Called by rebuild() with the list as filtered and scoped to the tree node, and only while a
// screen is set.
void FleetPanelState::describeSelection(const QList<LiveMapAsset>& visible)
{
    m_selectionLine.clear();
    m_selectAllEnabled = false;
    const LiveMapScreenSelection& selection = m_screen->selection();
    const auto hidden = std::count_if(selection.selection.begin(), selection.selection.end(), [&](const QString& id) {
        return std::none_of(visible.begin(), visible.end(), [&id](const LiveMapAsset& a) { return a.assetId() == id; });
    });
    // Selected minus hidden is the number of visible assets already selected. With 5 selected, 2
    // of them hidden and 3 visible, 5 - 2 = 3 is not below 3, so there is nothing left to select;
    // with 4 visible it is enabled.
    m_selectAllEnabled = selection.selecting && qsizetype(selection.selection.size()) - hidden < visible.size();
    // In selecting mode the line appears even as "0 selected"; outside it, the line stays for as
    // long as ids remain selected.
    if (!selection.selecting && selection.selection.isEmpty())
        return;
    m_selectionLine = QString::number(selection.selection.size()) + QStringLiteral(" selected");
    if (hidden > 0)
        m_selectionLine += QStringLiteral(" · ") + QString::number(hidden) + QStringLiteral(" hidden by filters");
}

void FleetPanelState::setSelecting(bool on)
{
    if (!m_screen || m_screen->selection().selecting == on)
        return;
    m_screen->changeFleetFilters([on](LiveMapScreenFilters&, LiveMapScreenSelection& s) { s.selecting = on; });
}

void FleetPanelState::selectAllVisible()
{
    if (!m_screen || !m_screen->selection().selecting)
        return;
    // Uses the same filtering and tree scope as the list on show, and takes it before the change.
    // The ids are added to the selection, so selected assets that the filters hide stay selected.
    const QList<LiveMapAsset> visible = inTreeScope(m_screen->filteredCandidates());
    m_screen->changeFleetFilters([&visible](LiveMapScreenFilters&, LiveMapScreenSelection& s) {
        for (const LiveMapAsset& asset : visible)
            s.selection.insert(asset.assetId());
    });
    emit m_screen->statsRefreshRequested(false);
}

void FleetPanelState::setShowOnlySelected(bool on)
{
    // Cannot be switched on with nothing selected, as the list would come up empty.
    if (!m_screen || m_screen->selection().selectionOnly == on || (on && m_screen->selection().selection.isEmpty()))
        return;
    m_screen->changeFleetFilters([on](LiveMapScreenFilters&, LiveMapScreenSelection& s) {
        s.selectionOnly = on;
        if (!on)
            return;
        // The follow ends even when the followed asset is in the selection, whereas the opened
        // asset below is dropped only when it is not. Advancing the generation along with the
        // reset makes tokens taken earlier stale.
        if (s.followedId) {
            s.followGeneration.next();
            s.followedId.reset();
        }
        if (s.selectedId && !s.selection.contains(*s.selectedId)) {
            s.selectedId.reset();
            s.immobilisationGeneration.next();
        }
    });
    emit m_screen->statsRefreshRequested(false);
}

void FleetPanelState::toggleAssetSelection(const QString& assetId)
{
    if (!m_screen)
        return;
    m_screen->changeFleetFilters([&assetId](LiveMapScreenFilters&, LiveMapScreenSelection& s) {
        // QSet::remove() reports whether the id was there, so a single lookup decides between
        // taking it out and putting it in.
        if (!s.selection.remove(assetId))
            s.selection.insert(assetId);
        // Taking out the last id also ends "only selected", which would otherwise leave an empty
        // list.
        if (s.selection.isEmpty())
            s.selectionOnly = false;
    });
    emit m_screen->statsRefreshRequested(false);
}

// Drops the selected ids and "only selected" but leaves selecting mode on, so the user can start
// again at once.
void FleetPanelState::clearAssetSelection()
{
    if (!m_screen)
        return;
    m_screen->circleSelection().close();
    m_screen->changeFleetFilters([](LiveMapScreenFilters&, LiveMapScreenSelection& s) {
        s.selection.clear();
        s.selectionOnly = false;
    });
    emit m_screen->statsRefreshRequested(false);
}

void FleetPanelState::fitSelected()
{
    if (!m_screen)
        return;
    const QSet<QString>& ids = m_screen->selection().selection;
    QList<GeoPoint> points;
    // Walks the screen's assets and not the visible list, so selected assets hidden by filters are
    // fitted too.
    for (const LiveMapAsset& asset : m_screen->assets()) {
        if (!ids.contains(asset.assetId()))
            continue;
        if (const std::optional<GeoPoint> point = asset.mapPosition())
            points.append(*point);
    }
    if (points.isEmpty()) {
        emit m_screen->mapMessage(QStringLiteral("The selected assets have no GPS position."));
        return;
    }
    // Reached only with something to fit; when no selected asset has a position, the message is
    // shown and the follow goes on.
    m_screen->stopFollowing();
    emit m_screen->fitRequested(points, 16);
}

// Fits the filtered candidates without the tree scope. Unlike fitSelected() it shows no message
// when none of them has a position; the map simply stays where it is.
void FleetPanelState::fitVisible()
{
    if (!m_screen->view().mapReady)
        return;
    QList<GeoPoint> points;
    for (const LiveMapAsset& asset : m_screen->filteredCandidates())
        if (const std::optional<GeoPoint> point = asset.mapPosition())
            points.append(*point);
    if (!points.isEmpty())
        emit m_screen->fitRequested(points, 16);
}

void FleetPanelState::showAllAssets()
{
    showAllAssetsTask();
}

// Resets the panel's filters and selection at once, then walks the controller back to the whole
// fleet, and finally moves the map. Every wait may outlast the panel or the screen, hence the weak
// pointers.
QCoro::Task<> FleetPanelState::showAllAssetsTask()
{
    if (!showAllAssetsEnabled())
        co_return;
    QPointer<FleetPanelState> self(this);
    QPointer<LiveMapScreenState> screen(m_screen);
    LiveMapController& data = screen->data();

    screen->setSearchFocus(false);
    screen->setMapMenuOpen(false);
    screen->measurement().close();
    screen->circleSelection().close();
    screen->setSearchText(QString());

    // These flags are read before the reset below, which changes some of what they look at, and
    // they decide which steps run later.
    const bool focused = data.focusedAsset().has_value();
    const bool special = focused || screen->assetSelectionActive();
    const bool offered = screen->accountFavouritesAvailable();
    // Loading all clients is skipped only when they are already shown, have been loaded at least
    // once, and are neither loading nor in error.
    const bool allClientsNeeded =
        offered && !(data.showingAllClients() && data.revision() > 0 && !data.loading() && !data.error());
    const bool leaveSearchClient = !offered && data.searchClientId().has_value();
    // The opened and followed assets survive when the loaded fleet stays the same, as when only
    // filters are being cleared.
    const bool dropSelection = special || allClientsNeeded || leaveSearchClient || screen->allClientFavourites();

    // One rebuild for the whole reset; it also takes this request's number.
    screen->leaveFavouritesScope();
    screen->changeFleetFilters([dropSelection](LiveMapScreenFilters& f, LiveMapScreenSelection& s) {
        f.siteFilterId.reset();
        f.searchFilter.reset();
        f.siteFilterClientId.reset();
        f.statsMode = false;
        f.treeNodeKey.reset();
        f.treeNodeLabel.reset();
        f.treeNodeContext.reset();
        f.bucketAssetIds.reset();
        f.bucketLabel.reset();
        f.categoryFilterId.reset();
        f.categoryFilterLabel.reset();
        f.statusFilter.clear();
        f.powerFilter = QStringLiteral("all");
        f.watchlistRules.clear();
        f.collapsedGroups.clear();
        s.listedAssetIds.reset();
        s.selection.clear();
        s.selectionOnly = false;
        s.selecting = false;
        s.fleetOrigin = {};
        s.immobilisationGeneration.next();
        if (dropSelection) {
            s.selectedId.reset();
            if (s.followedId)
                s.followGeneration.next();
            s.followedId.reset();
        }
    });
    const Generation::Token request = screen->filters().fleetFilterGeneration.current();
    // False once the panel or screen is gone, the screen is inactive, or a later filter change has
    // taken a new number.
    const auto current = [&] { return self && screen && screen->active() && request.isCurrent(); };

    // The controller's steps in order; each is checked against newer requests after it.
    LiveMapController* controller = &data;
    // The conditions are settled before the first wait. A user offered all clients who has one
    // asset focused and one client loaded gets three steps: clear the focused asset, show all
    // clients, resume.
    std::vector<std::function<QCoro::Task<>()>> steps;
    if (special)
        steps.emplace_back([controller, focused] {
            return focused ? controller->clearFocusedAsset() : controller->clearAssetSelection();
        });
    if (offered && allClientsNeeded)
        steps.emplace_back([controller] { return controller->showAllClients(); });
    if (leaveSearchClient)
        steps.emplace_back([controller] { return controller->clearSearchClient(); });
    if (offered || leaveSearchClient || (data.revision() == 0 && !data.loading()))
        steps.emplace_back([controller] { return controller->resume(); });
    for (const std::function<QCoro::Task<>()>& step : steps) {
        QCoro::Task<> running = step();
        co_await std::move(running);
        // The controller pointer is used again only after this check has found the screen alive.
        if (!current())
            co_return;
    }

    emit screen->statsRefreshRequested(false);
    screen->viewChanged();
    // Runs after this coroutine has ended, so it holds copies and repeats the checks. While the
    // controller is still loading, the map is not moved.
    const auto fit = [self, screen, request] {
        if (!self || !screen || !screen->active() || !request.isCurrent() || screen->data().loading())
            return;
        if (const std::optional<LiveMapAsset> followed = screen->followed()) {
            if (const std::optional<GeoPoint> point = followed->mapPosition()) {
                // A followed asset is centred at the zoom in use, or at 16 without a camera; with
                // a follow the fleet is never fitted, even if that asset has no position.
                const double zoom = screen->view().camera ? screen->view().camera->zoom : 16.0;
                emit screen->centreRequested(point->latitude, point->longitude, zoom);
            }
            return;
        }
        self->fitVisible();
    };
    if (PostFrameCallbacks* frames = screen->services().frames)
        frames->add(this, fit);
    else
        QMetaObject::invokeMethod(this, fit, Qt::QueuedConnection);
}

} // namespace vantorel
