/*
 * Runs one asset menu at a time, from opening through an optional settings lookup to the choice
 * made in it. openFor records the asset, scope and client, then either shows the menu at once or
 * leaves that to prepare; the popup answers through choose. Lookups and choices can suspend, so
 * each opening takes a new m_generation, and a resumed step tests it before changing the menu.
 * invalidate ends a menu from outside and finish ends it from within; both clear the same fields,
 * but only invalidate asks the popup to close.
 */
#include "live_map/fleet_panel/fleet_asset_menu.h"

#include "asset_control/asset_control_access.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/fleet/map_asset_settings.h"
#include "live_map/fleet_panel/fleet_asset_list_model.h"
#include "live_map/fleet_panel/fleet_panel_state.h"
#include "live_map/screen/live_map_screen_state.h"
#include "live_map/sync/map_favourites_controller.h"

#include <QPointer>

namespace vantorel {

namespace {

// `value` is the key that chooseTask compares against, so a new entry needs a branch there;
// without one, choosing it merely closes the menu.
QVariantMap entry(const char* value, const QString& label, bool enabled)
{
    return {{QStringLiteral("value"), QString::fromLatin1(value)},
            {QStringLiteral("label"), label},
            {QStringLiteral("enabled"), enabled}};
}

} // namespace

FleetAssetMenu::FleetAssetMenu(FleetPanelState& panel)
    : QObject(&panel)
    , m_panel(panel)
{ }

QStringList FleetAssetMenu::values() const
{
    QStringList values;
    for (const QVariant& item : m_entries)
        values.append(item.toMap().value(QStringLiteral("value")).toString());
    return values;
}

bool FleetAssetMenu::enabled(const QString& value) const
{
    for (const QVariant& item : m_entries) {
        const QVariantMap map = item.toMap();
        if (map.value(QStringLiteral("value")).toString() == value)
            return map.value(QStringLiteral("enabled")).toBool();
    }
    // An unlisted value counts as disabled, so chooseTask turns down "settings" when prepare left
    // that entry out.
    return false;
}

bool FleetAssetMenu::openFor(const QString& assetId)
{
    LiveMapScreenState* screen = m_panel.screen();
    if (!screen || m_open || !screen->active() || screen->clientBusy())
        return false;
    // Looked up before any member changes, so a refused opening leaves the state as it was.
    const std::optional<LiveMapAsset> asset = screen->assetById(assetId);
    if (!asset)
        return false;
    ++m_generation;
    m_open = true;
    m_assetId = assetId;
    // The scope and client at opening time are what current() later compares with the live screen.
    m_scopeKey = screen->categoryScopeKey();
    m_clientId = m_panel.assetClientId(*asset);
    m_settingsListed = false;
    const LiveMapScreenInputs& inputs = screen->inputs();
    // The settings entry needs both a way to look the action up and a way to open it. With either
    // missing there is nothing to wait for and the popup shows at once.
    if (inputs.createAssetControlRepository && inputs.onOpenAssetSettings) {
        m_loadingId = assetId;
        emit changed();
        m_panel.menuStateChanged();
        // The returned task is dropped: a QCoro task starts immediately and keeps running without
        // its handle. If the lookup never suspends, showRequested is emitted before openFor
        // returns.
        prepare(m_generation);
        return true;
    }
    m_entries = buildEntries(*asset);
    emit changed();
    m_panel.menuStateChanged();
    emit showRequested();
    return true;
}

std::function<bool()> FleetAssetMenu::currentTest(int generation) const
{
    // QPointer needs a non-const object, hence the cast; the test itself only reads. The
    // generation is compared as well because current() alone would also hold for a later menu
    // opened in the same view.
    const QPointer<FleetAssetMenu> self(const_cast<FleetAssetMenu*>(this));
    return [self, generation] { return self && self->m_generation == generation && self->current(); };
}

QCoro::Task<> FleetAssetMenu::prepare(int generation)
{
    const QPointer<FleetAssetMenu> self(this);
    const std::function<bool()> isCurrent = currentTest(generation);
    const QString id = m_assetId;
    std::optional<AssetControlAction> action;
    std::exception_ptr failure;
    bool dropMenu = false;
    try {
        auto lookup = MapAssetSettings::loadAction(id, m_panel.screen()->inputs().createAssetControlRepository,
                                                   isCurrent);
        action = co_await lookup;
    } catch (const AssetControlException& error) {
        failure = std::current_exception();
        // A lost sign-in or another account ends the menu; a refusal of this function or of
        // this asset only leaves the entry out.
        dropMenu = error.sessionLost() || error.accountChanged();
        const bool silent = error.statusCode() == 403 || error.flags().serverUpdateRequired;
        if (!dropMenu && silent)
            failure = nullptr;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Reached with the same generation when the view went stale before sync() noticed. After an
    // invalidate() the generation has moved on and finish does nothing.
    if (!isCurrent()) {
        finish(generation);
        co_return;
    }
    // A failure that does not drop the menu is reported and the popup still opens, without the
    // settings entry, because `action` stayed empty.
    if (failure)
        m_panel.reportAssetControlFailure(failure,
                                          QStringLiteral("Could not check asset settings permissions. Try again."));
    if (!self)
        co_return;
    // Tested again because the menu may have ended while the failure was being reported.
    if (dropMenu || !isCurrent()) {
        finish(generation);
        co_return;
    }
    // Must be cleared before showRequested, since chooseTask ignores choices while a loading id is
    // set.
    m_loadingId.clear();
    m_settingsListed = action.has_value();
    // Fetched afresh: the asset's position or favourite state may have changed during the lookup.
    if (const std::optional<LiveMapAsset> asset = m_panel.screen()->assetById(m_assetId))
        m_entries = buildEntries(*asset);
    emit changed();
    m_panel.menuStateChanged();
    emit showRequested();
}

bool FleetAssetMenu::current() const
{
    LiveMapScreenState* screen = m_panel.screen();
    if (!m_open || !screen || !screen->active() || screen->clientBusy() || screen->data().needsSignIn())
        return false;
    if (screen->allClientFavourites() && screen->favouritesController().signInRequired())
        return false;
    if (screen->categoryScopeKey() != m_scopeKey)
        return false;
    const std::optional<LiveMapAsset> asset = screen->assetById(m_assetId);
    // Two unresolved clients compare equal, so an asset without a known client stays current until
    // one is resolved for it.
    return asset && m_panel.assetClientId(*asset) == m_clientId;
}

void FleetAssetMenu::sync()
{
    if (!m_open)
        return;
    if (!current()) {
        invalidate();
        return;
    }
    if (const std::optional<LiveMapAsset> asset = m_panel.screen()->assetById(m_assetId)) {
        QVariantList entries = buildEntries(*asset);
        // `changed` is emitted only for a real difference, for instance when the asset loses its
        // position and "copy" becomes disabled.
        if (entries != m_entries) {
            m_entries = std::move(entries);
            emit changed();
        }
    }
}

void FleetAssetMenu::invalidate()
{
    const bool wasOpen = m_open;
    // Makes every test handed out by currentTest fail and turns a pending finish into a no-op,
    // even if a new menu opens before the old step resumes.
    ++m_generation;
    m_open = false;
    m_assetId.clear();
    m_loadingId.clear();
    m_entries.clear();
    if (wasOpen) {
        emit closeRequested();
        emit changed();
        m_panel.menuStateChanged();
    }
}

void FleetAssetMenu::finish(int generation)
{
    // A late step may not close a newer menu. If menu 4 is invalidated (5) while its site picker
    // runs and another opens (6), finish(4) returns here.
    if (generation != m_generation || !m_open)
        return;
    m_open = false;
    m_assetId.clear();
    m_loadingId.clear();
    m_entries.clear();
    emit changed();
    m_panel.menuStateChanged();
}

void FleetAssetMenu::choose(const QString& value)
{
    chooseTask(value);
}

// `value` is taken by copy because a reference parameter could dangle once the coroutine suspends.
QCoro::Task<> FleetAssetMenu::chooseTask(QString value)
{
    // A popup cannot close before it showed: nothing is chosen while the lookup runs.
    if (!m_open || !m_loadingId.isEmpty())
        co_return;
    const int generation = m_generation;
    const QPointer<FleetAssetMenu> self(this);
    // A dismissal arrives as an empty value and ends here, as does a choice made after the view
    // changed.
    if (!current() || value.isEmpty() || !enabled(value)) {
        finish(generation);
        co_return;
    }
    // current() has just established that the screen and the asset exist, so both are dereferenced
    // without another test.
    LiveMapScreenState& screen = *m_panel.screen();
    const std::optional<LiveMapAsset> asset = screen.assetById(m_assetId);
    // A copy, since invalidate() can clear m_assetId while the action is running.
    const QString id = m_assetId;
    // The menu stays open, and every actions button disabled, until the choice has run.
    if (value == QLatin1String("history")) {
        screen.openHistory(id, HistoryPanelType::Gauges);
    } else if (value == QLatin1String("tripsAndStops")) {
        screen.openHistory(id, HistoryPanelType::TripsAndStops);
    } else if (value == QLatin1String("follow")) {
        screen.toggleFollow(id);
    } else if (value == QLatin1String("favourite")) {
        auto toggling = screen.toggleFavourite(*asset);
        co_await toggling;
    } else if (value == QLatin1String("details")) {
        screen.select(id);
    } else if (value == QLatin1String("categories")) {
        auto assigning = m_panel.setAssetCategories({id});
        co_await assigning;
    } else if (value == QLatin1String("site")) {
        auto assigning = m_panel.setAssetSite({id});
        co_await assigning;
    } else if (value == QLatin1String("settings")) {
        auto opening = openSettings(generation);
        co_await opening;
    } else if (value == QLatin1String("copy")) {
        screen.copyAssetLocation(id);
    }
    if (self)
        finish(generation);
}

QCoro::Task<> FleetAssetMenu::openSettings(int generation)
{
    const QPointer<FleetAssetMenu> self(this);
    const QPointer<LiveMapScreenState> screen(m_panel.screen());
    const LiveMapScreenInputs& inputs = screen->inputs();
    // Copied out of the inputs, which belong to the screen and may go with it while this coroutine
    // is suspended.
    const AssetControlRepositoryFactory factory = inputs.createAssetControlRepository;
    const auto open = inputs.onOpenAssetSettings;
    if (!factory || !open)
        co_return;
    const std::function<bool()> isCurrent = currentTest(generation);
    // Marks the row as loading and blocks further choices. It is not reset here; finish, called by
    // chooseTask afterwards, or invalidate clears it.
    m_loadingId = m_assetId;
    emit changed();
    m_panel.menuStateChanged();
    std::exception_ptr failure;
    try {
        // Looked up again: the permission may have gone while the menu was shown.
        auto lookup = MapAssetSettings::loadAction(m_assetId, factory, isCurrent);
        const std::optional<AssetControlAction> action = co_await lookup;
        if (!self || !screen || !isCurrent())
            co_return;
        if (!action) {
            emit screen->mapMessage(QStringLiteral("You do not have permission to open asset settings."));
            co_return;
        }
        auto opening = open(QUrl(action->path), isCurrent);
        co_await opening;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure that arrives after the menu went stale is dropped without a message.
    if (failure && self && isCurrent())
        m_panel.reportAssetControlFailure(failure, QStringLiteral("Could not open asset settings. Please try again."));
}

QVariantList FleetAssetMenu::buildEntries(const LiveMapAsset& asset) const
{
    const LiveMapScreenState& screen = *m_panel.screen();
    const QString id = asset.assetId();
    // A followed asset keeps its entry enabled even without a map position, so that following can
    // still be stopped.
    const bool followed = screen.selection().followedId == id;
    const bool favourite = screen.isFavourite(asset);
    QVariantList entries{
        entry("history", QStringLiteral("Location history"), true),
        entry("tripsAndStops", QStringLiteral("Trips & stops"), true),
        entry("follow", followed ? QStringLiteral("Stop following") : QStringLiteral("Follow asset"),
              followed || asset.hasMapPosition()),
        entry("favourite", favourite ? QStringLiteral("Remove favourite") : QStringLiteral("Add favourite"),
              screen.canEditFavourites() && !screen.favouriteSaving(id)),
        entry("details", QStringLiteral("Asset details"), true),
    };
    // Both assignment entries stay listed but disabled while an assignment is already running.
    if (screen.inputs().createAssetControlRepository) {
        const bool assignable = m_panel.categoryActionsEnabled();
        entries.append(entry("categories", QStringLiteral("Set categories…"), assignable));
        entries.append(entry("site", QStringLiteral("Change site…"), assignable));
    }
    if (m_settingsListed)
        entries.append(entry("settings", QStringLiteral("Asset settings"), true));
    entries.append(entry("copy", QStringLiteral("Copy location"), asset.hasMapPosition()));
    return entries;
}

} // namespace vantorel
