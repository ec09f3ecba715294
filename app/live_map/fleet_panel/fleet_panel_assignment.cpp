/*
 * Connects the fleet panel to the flow that assigns categories and sites, and decides when those
 * actions may be used. makeAssignmentFlow builds the flow from callbacks into the screen; whether
 * m_assignment exists then decides whether the actions are offered. The asset menu, the selection
 * actions and drops on a category group all end in setAssetCategories or setAssetSite, which start
 * nothing while the flow is busy.
 */
#include "live_map/client/live_map_controller.h"
#include "live_map/fleet/map_assignment_flow.h"
#include "live_map/fleet_panel/fleet_asset_menu.h"
#include "live_map/fleet_panel/fleet_panel_state.h"
#include "live_map/fleet_panel/fleet_selection_actions.h"
#include "live_map/screen/live_map_screen_state.h"

#include <QRegularExpression>

namespace vantorel {

namespace {

const QString categoryGroupPrefix = QStringLiteral("category:");

/// The category id of a named category group's key, none for another group.
std::optional<QString> groupCategoryId(const QString& groupKey)
{
    // The whole remainder must be a number without a leading zero: "category:42" gives "42", while
    // "category:0", "category:042" and "category:" give none.
    static const QRegularExpression id(QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]*")));
    if (!groupKey.startsWith(categoryGroupPrefix))
        return std::nullopt;
    const QString rest = groupKey.mid(categoryGroupPrefix.size());
    return id.match(rest).hasMatch() ? std::optional<QString>(rest) : std::nullopt;
}

} // namespace

void FleetPanelState::makeAssignmentFlow()
{
    // The old flow goes first, so a screen without a repository factory leaves the panel with
    // none.
    m_assignment.reset();
    LiveMapScreenState* screen = m_screen;
    if (!screen || !screen->inputs().createAssetControlRepository)
        return;
    // The callbacks hold this screen and not m_screen, so a change of screen needs a new flow.
    // They are guarded because either object may be gone when a callback runs.
    const QPointer<LiveMapScreenState> guard(screen);
    const QPointer<FleetPanelState> self(this);
    MapAssignmentFlowHost host;
    host.createRepository = screen->inputs().createAssetControlRepository;
    host.actionsAvailable = [guard] { return guard && guard->categoryActionsAvailable(); };
    host.scopeKey = [guard] { return guard ? guard->categoryScopeKey() : QString(); };
    host.assetKnown = [guard](const QString& id) { return guard && guard->assetById(id).has_value(); };
    // Read at call time, so a picker host set after the flow was made is still found.
    host.context = [self]() -> QQuickItem* { return self ? self->m_pickerHost.data() : nullptr; };
    host.message = [guard](const QString& text) {
        if (guard)
            emit guard->mapMessage(text);
    };
    host.sessionExpired = [guard] {
        if (guard)
            guard->reportSignInNeeded();
    };
    host.learnCategories = [guard](const QList<AssetControlCategory>& categories) {
        QList<QPair<QString, QString>> names;
        for (const AssetControlCategory& category : categories)
            names.append({category.id, category.name});
        if (guard)
            guard->learnCategoryNames(names);
    };
    host.active = [guard] { return guard && guard->active(); };
    // The capture lives in the lambda object, not in the coroutine frame; `guard` is therefore
    // used only before the first suspension.
    host.refresh = [guard]() -> QCoro::Task<> {
        if (guard) {
            auto refreshing = guard->refreshCategoryAssets();
            co_await refreshing;
        }
    };
    m_assignment = std::make_unique<MapAssignmentFlow>(std::move(host));
    connect(m_assignment.get(), &MapAssignmentFlow::changed, this, &FleetPanelState::changed);
}

bool FleetPanelState::assetActionsShown() const
{
    return m_assignment != nullptr;
}

// Differs from selectedActionsShown only by the busy test: during an assignment the selection's
// actions stay visible but cannot be used.
bool FleetPanelState::categoryActionsEnabled() const
{
    return m_screen && m_assignment && m_screen->categoryActionsAvailable() && !m_assignment->busy();
}

QStringList FleetPanelState::assignmentAssetIds() const
{
    return m_assignment ? m_assignment->assetIds() : QStringList();
}

bool FleetPanelState::selectedActionsShown() const
{
    return m_screen && m_assignment && m_screen->categoryActionsAvailable();
}

bool FleetPanelState::selectedActionsEnabled() const
{
    return selectedAssetActions(selectedCount(), selectedActionsShown(), categoryBusy()).enabled;
}

QString FleetPanelState::selectedActionsTooltip() const
{
    return selectedAssetActions(selectedCount(), selectedActionsShown(), categoryBusy()).tooltip;
}

bool FleetPanelState::categoryBusy() const
{
    return m_assignment && m_assignment->busy();
}

void FleetPanelState::chooseSelectedAssetAction(const QString& value)
{
    if (!m_screen || !selectedActionsEnabled())
        return;
    // A copy: the selection may change while the picker is open.
    QStringList ids = m_screen->selection().selection.values();
    // Gives the flow an order that does not depend on how the selection stores its ids.
    ids.sort();
    // Anything other than "site" means categories. The task handle can be dropped, since a QCoro
    // task goes on running without it.
    auto running = value == u"site" ? setAssetSite(std::move(ids)) : setAssetCategories(std::move(ids));
    Q_UNUSED(running);
}

QString FleetPanelState::dragScopeKey() const
{
    return m_screen ? m_screen->categoryScopeKey() : QString();
}

std::optional<QString> FleetPanelState::assetClientId(const LiveMapAsset& asset) const
{
    return m_screen ? m_screen->fleetAssetLookups().resolvedClientId(asset) : std::nullopt;
}

void FleetPanelState::setPickerHost(QQuickItem* item)
{
    m_pickerHost = item;
}

QCoro::Task<> FleetPanelState::setAssetCategories(QStringList assetIds, std::optional<QString> addCategoryId,
                                                  QString categoryName)
{
    // Checked here as well as in the controls, because an assignment may have started since the
    // control was last enabled. The call then ends without a message.
    if (!m_assignment || !categoryActionsEnabled())
        co_return;
    auto running = m_assignment->setCategories(std::move(assetIds), std::move(addCategoryId), std::move(categoryName));
    co_await running;
}

QCoro::Task<> FleetPanelState::setAssetSite(QStringList assetIds)
{
    if (!m_assignment || !categoryActionsEnabled())
        co_return;
    auto running = m_assignment->setSite(std::move(assetIds));
    co_await running;
}

void FleetPanelState::reportAssetControlFailure(std::exception_ptr error, const QString& fallback)
{
    if (m_assignment)
        m_assignment->reportFailure(std::move(error), fallback);
}

bool FleetPanelState::canDropOnGroup(const QString& assetId, const QString& groupKey, const QString& scopeKey) const
{
    // `scopeKey` comes from the caller's drag and must equal the present one, so a drag begun in
    // another scope is refused. So is a category the asset already has, as the drop would change
    // nothing.
    const std::optional<QString> categoryId = groupCategoryId(groupKey);
    if (!categoryId || !categoryActionsEnabled() || scopeKey != dragScopeKey())
        return false;
    const std::optional<LiveMapAsset> asset = m_screen->assetById(assetId);
    return asset && !asset->categoryIds().contains(*categoryId);
}

void FleetPanelState::dragEnteredGroup(const QString& assetId, const QString& groupKey, const QString& scopeKey)
{
    // toggleGroup would close an open group, so it is called only for a collapsed one.
    // canDropOnGroup goes first because it also establishes that m_screen is set.
    if (!canDropOnGroup(assetId, groupKey, scopeKey) || !m_screen->filters().collapsedGroups.contains(groupKey))
        return;
    toggleGroup(groupKey);
}

void FleetPanelState::dropOnGroup(const QString& assetId, const QString& groupKey, const QString& title,
                                  const QString& scopeKey)
{
    // Tested again at the drop, since the scope, the asset or the busy state may have changed
    // since the drag entered. Passing also means that groupCategoryId below yields an id.
    if (!canDropOnGroup(assetId, groupKey, scopeKey))
        return;
    setAssetCategories({assetId}, groupCategoryId(groupKey), title);
}

} // namespace vantorel
