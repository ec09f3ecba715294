/*
 * Lets a screen deep in the item tree reach the tab that hosts it. A lookup walks from the screen
 * up through its parent items to the first host carrying the wanted kind of scope and hands out
 * that scope, which then forwards requests through optional callbacks. The host item swaps whole
 * scopes instead of editing them, and signals only when a comparison with the held one shows a
 * difference. It also keeps its children at its own size.
 */
#include "desktop/native_tab_scopes.h"

namespace vantorel {

namespace {

template <typename Signature, typename... Args>
void call(const NativeScopeCallback<Signature>& callback, Args&&... args)
{
    // A callback can be unset in two ways, as a null pointer or as a pointer to an empty
    // std::function; both are tested because calling an empty std::function throws
    // std::bad_function_call.
    if (callback && *callback)
        (*callback)(std::forward<Args>(args)...);
}

// The getter passed in picks the kind of scope, and a host lacking that kind is passed over. If an
// inner host holds just a history scope and an outer one a workspace scope, a workspace lookup
// from inside returns the outer host.
template <typename Scope>
NativeTabScopeItem* nearest(const QQuickItem* item,
                            const std::shared_ptr<const Scope>& (NativeTabScopeItem::*scope)() const)
{
    // The walk starts at the item itself, so a host can find its own scope; a null item skips the
    // loop and yields null.
    for (const QQuickItem* at = item; at; at = at->parentItem())
        if (auto* host = qobject_cast<NativeTabScopeItem*>(const_cast<QQuickItem*>(at)); host && (host->*scope)())
            return host;
    return nullptr;
}

} // namespace

// The result shares ownership: a caller that keeps it holds the scope alive after the host has
// replaced it, but goes on reading the old fields.
std::shared_ptr<const NativeWorkspaceTabScope> NativeWorkspaceTabScope::maybeOf(const QQuickItem* item)
{
    NativeTabScopeItem* host = NativeTabScopeItem::nearestWorkspace(item);
    return host ? host->workspaceScope() : nullptr;
}

void NativeWorkspaceTabScope::close() const
{
    call(onClose);
}

void NativeWorkspaceTabScope::back() const
{
    call(onBack);
}

void NativeWorkspaceTabScope::registerBackAction(const std::optional<NativeWorkspaceBackAction>& action) const
{
    call(onBackAction, action);
}

void NativeWorkspaceTabScope::updateMapRequest(const NativeMapTabRequest& request) const
{
    call(onMapRequest, request);
}

void NativeWorkspaceTabScope::updateAreaRequest(const Json& request) const
{
    call(onAreaRequest, request);
}

void NativeWorkspaceTabScope::registerCloseGuard(const NativeCloseGuard& guard) const
{
    call(onCloseGuard, guard);
}

void NativeWorkspaceTabScope::registerCloseGuardReadiness(const NativeCloseGuard& guard,
                                                          const NativeReadinessCheck& readiness) const
{
    call(onCloseGuardReadiness, guard, readiness);
}

void NativeWorkspaceTabScope::toggleAiPanel() const
{
    call(onToggleAiPanel);
}

bool NativeWorkspaceTabScope::updateShouldNotify(const NativeWorkspaceTabScope& previous) const
{
    // Callbacks are shared pointers, so != compares addresses: the same lambda wrapped in a new
    // function object counts as a change. A field added to the struct has to be compared here too,
    // or setWorkspaceScope stays silent when it alone changes.
    return onClose != previous.onClose || onBack != previous.onBack || onBackAction != previous.onBackAction
        || backLabel != previous.backLabel || backShowsHome != previous.backShowsHome
        || backEnabled != previous.backEnabled || navigationProvided != previous.navigationProvided
        || onMapRequest != previous.onMapRequest || onFleetPanelVisibility != previous.onFleetPanelVisibility
        || onAreaRequest != previous.onAreaRequest || onCloseGuard != previous.onCloseGuard
        || onCloseGuardReadiness != previous.onCloseGuardReadiness || onToggleAiPanel != previous.onToggleAiPanel
        || aiPanelVisible != previous.aiPanelVisible || bottomNavigationProvided != previous.bottomNavigationProvided
        || onBottomActions != previous.onBottomActions || onBottomBarHidden != previous.onBottomBarHidden;
}

std::shared_ptr<const NativeHistoryTabsScope> NativeHistoryTabsScope::maybeOf(const QQuickItem* item)
{
    NativeTabScopeItem* host = NativeTabScopeItem::nearestHistory(item);
    return host ? host->historyScope() : nullptr;
}

bool NativeHistoryTabsScope::open(const NativeHistoryTabRequest& request) const
{
    // False covers a null pointer, an empty function and a host that declines, tested in that
    // order so that nothing unset is called.
    return onOpen && *onOpen && (*onOpen)(request);
}

void NativeHistoryTabsScope::updateTitle(const QString& title) const
{
    call(onTitle, title);
}

void NativeHistoryTabsScope::updateRequest(const NativeHistoryTabRequest& request) const
{
    call(onRequest, request);
}

bool NativeHistoryTabsScope::updateShouldNotify(const NativeHistoryTabsScope& previous) const
{
    return onOpen != previous.onOpen || onTitle != previous.onTitle || onRequest != previous.onRequest;
}

std::shared_ptr<const NativePrestartTabsScope> NativePrestartTabsScope::maybeOf(const QQuickItem* item)
{
    NativeTabScopeItem* host = NativeTabScopeItem::nearestPrestart(item);
    return host ? host->prestartScope() : nullptr;
}

bool NativePrestartTabsScope::open(const NativePrestartTabRequest& request) const
{
    return onOpen && *onOpen && (*onOpen)(request);
}

bool NativePrestartTabsScope::updateShouldNotify(const NativePrestartTabsScope& previous) const
{
    return onOpen != previous.onOpen;
}

NativeTabScopeItem::NativeTabScopeItem(QQuickItem* parent)
    : QQuickItem(parent)
{ }

namespace {

// A new scope replaces the held one; listeners hear of it only when the screens would see a
// difference (a scope appearing or going away always counts).
template <typename Scope>
bool replaceScope(std::shared_ptr<const Scope>& held, std::shared_ptr<const Scope> scope)
{
    // With either side null there are no fields to compare, so the pointers decide: null to null
    // is silent, null to a scope or back notifies. This has to run before the move below, which
    // empties `scope`.
    const bool notify = !held || !scope ? held != scope : scope->updateShouldNotify(*held);
    held = std::move(scope);
    return notify;
}

} // namespace

void NativeTabScopeItem::setWorkspaceScope(std::shared_ptr<const NativeWorkspaceTabScope> scope)
{
    // The signal follows the swap, so a slot that reads backLabel or backEnabled already gets the
    // new scope's values.
    if (replaceScope(m_workspace, std::move(scope)))
        emit workspaceScopeChanged();
}

void NativeTabScopeItem::setHistoryScope(std::shared_ptr<const NativeHistoryTabsScope> scope)
{
    if (replaceScope(m_history, std::move(scope)))
        emit historyScopeChanged();
}

void NativeTabScopeItem::setPrestartScope(std::shared_ptr<const NativePrestartTabsScope> scope)
{
    if (replaceScope(m_prestart, std::move(scope)))
        emit prestartScopeChanged();
}

void NativeTabScopeItem::setMapToolbar(QObject* controller)
{
    if (m_mapToolbar == controller)
        return;
    // Held through a QPointer, so the host does not keep the controller alive and reads null once
    // it is destroyed.
    m_mapToolbar = controller;
    emit mapToolbarChanged();
}

NativeTabScopeItem* NativeTabScopeItem::nearestWorkspace(const QQuickItem* item)
{
    return nearest(item, &NativeTabScopeItem::workspaceScope);
}

NativeTabScopeItem* NativeTabScopeItem::nearestHistory(const QQuickItem* item)
{
    return nearest(item, &NativeTabScopeItem::historyScope);
}

NativeTabScopeItem* NativeTabScopeItem::nearestPrestart(const QQuickItem* item)
{
    return nearest(item, &NativeTabScopeItem::prestartScope);
}

void NativeTabScopeItem::back() const
{
    if (m_workspace)
        m_workspace->back();
}

void NativeTabScopeItem::close() const
{
    if (m_workspace)
        m_workspace->close();
}

void NativeTabScopeItem::toggleAiPanel() const
{
    if (m_workspace)
        m_workspace->toggleAiPanel();
}

void NativeTabScopeItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A pure move, such as x from 0 to 10 at an unchanged 800 by 600, leaves the children's sizes
    // valid.
    if (newGeometry.size() != oldGeometry.size())
        fitChildren();
}

void NativeTabScopeItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // A child added later gets its size here, since its arrival does not change this item's own
    // geometry.
    if (change == ItemChildAddedChange && value.item)
        value.item->setSize(size());
}

void NativeTabScopeItem::fitChildren()
{
    for (QQuickItem* child : childItems())
        child->setSize(size());
}

} // namespace vantorel
