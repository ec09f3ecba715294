// Web workspace: what a native tab's screen reaches of the workspace through its scopes, and
// the requests such screens report back.

#include "webview/webview_shell_state.h"

#include "desktop/workspace_format_exception.h"

#include <QPointer>

namespace vantorel {

namespace {

// Wraps a function in a shared, constant pointer. Scopes copy the pointer, so rebuilt scopes carry
// the very same callback object.
template <typename Signature, typename Function>
NativeScopeCallback<Signature> hook(Function function)
{
    return std::make_shared<const std::function<Signature>>(std::move(function));
}

} // namespace

// True when the tab is the one showing in some pane of its window. That pane need not have the
// focus, so two tabs side by side both count as shown.
bool WebviewShellState::tabShown(const WebviewTab& t) const
{
    const auto it = m_layouts.find(t.viewId);
    if (it == m_layouts.end())
        return false;
    for (const WorkspacePane& pane : it->second->panes())
        if (pane.selected == t.id)
            return true;
    return false;
}

// Picks the one map that gets the docked toolbar in the focused window. The focused pane wins;
// otherwise the first pane showing a map does. With maps in both panes and the focus on the right,
// the right one is chosen; if the right pane shows a web page instead, the left map is.
std::optional<QString> WebviewShellState::toolbarMapTabId() const
{
    const auto it = m_layouts.find(m_focusedWindowId);
    if (it == m_layouts.end())
        return std::nullopt;
    const auto mapShownIn = [this](const WorkspacePane& pane) -> std::optional<QString> {
        const TabPtr shown = pane.selected ? tab(*pane.selected) : nullptr;
        return shown && shown->isNativeMap ? std::optional<QString>(shown->id) : std::nullopt;
    };
    if (const std::optional<QString> focused = mapShownIn(it->second->focusedPane()))
        return focused;
    for (const WorkspacePane& pane : it->second->panes())
        if (const std::optional<QString> shown = mapShownIn(pane))
            return shown;
    return std::nullopt;
}

// Builds the callbacks a native screen may call at a time of its own choosing. They hold a guarded
// pointer that becomes null when the shell is destroyed, and a tab id instead of the tab, so a
// screen does not keep either alive.
NativeTabHooks WebviewShellState::nativeHooksFor(const QString& tabId, bool primarySession)
{
    const QPointer<WebviewShellState> self(this);
    // Each callback finds its tab again, so a screen that outlives the tab or the shell does nothing.
    NativeTabHooks hooks;
    hooks.close = hook<void()>([self, tabId] {
        if (self && self->tab(tabId))
            self->requestCloseTab(tabId);
    });
    // handleBack takes no tab, so a request from a tab that is not selected is dropped rather than
    // moving another tab back.
    hooks.back = hook<void()>([self, tabId] {
        if (self && self->m_selectedId == tabId)
            self->handleBack();
    });
    // Accepted only while the tab is on screen. An empty action is passed on too, which is how a
    // screen withdraws the one it registered.
    hooks.backAction = hook<void(const std::optional<NativeWorkspaceBackAction>&)>(
        [self, tabId](const std::optional<NativeWorkspaceBackAction>& action) {
            const TabPtr t = self ? self->tab(tabId) : nullptr;
            if (t && t->open && self->tabShown(*t))
                self->registerBackAction(tabId, action);
        });
    hooks.mapRequest = hook<void(const NativeMapTabRequest&)>([self, tabId](const NativeMapTabRequest& request) {
        if (self)
            self->updateNativeMapRequest(tabId, request);
    });
    // Needs no tab id, because the request opens a tab of its own and does not change the one that
    // asks.
    hooks.openHistory = hook<bool(const NativeHistoryTabRequest&)>(
        [self](const NativeHistoryTabRequest& request) { return self && self->openNativeHistoryTab(request); });
    hooks.historyTitle = hook<void(const QString&)>([self, tabId](const QString& title) {
        if (self)
            self->updateNativeHistoryTitle(tabId, title);
    });
    hooks.historyRequest =
        hook<void(const NativeHistoryTabRequest&)>([self, tabId](const NativeHistoryTabRequest& request) {
            if (self)
                self->updateNativeHistoryRequest(tabId, request);
        });
    // Pre-start answers open only from the primary session's tabs.
    hooks.openPrestart =
        hook<bool(const NativePrestartTabRequest&)>([self, primarySession](const NativePrestartTabRequest& request) {
            return primarySession && self && self->openNativePrestartTab(request);
        });
    hooks.areaRequest = hook<void(const Json&)>([self, tabId](const Json& request) {
        if (self)
            self->updateNativeAreaRequest(tabId, request);
    });
    return hooks;
}

// Gives the tab's screen new scope objects that reflect the current state. ensurePages calls it on
// each pass for an open native tab, so back labels and the docked toolbar follow changes in
// selection and layout. Without a scope item there is nothing to update.
void WebviewShellState::updateNativeScopes(WebviewTab& t)
{
    NativeTabScopeItem* item = t.nativeContent ? t.nativeContent->scopeItem() : nullptr;
    if (!item)
        return;
    // Made once and kept with the tab, so later passes hand over the same callbacks. The
    // primary-session flag is therefore fixed on the first pass.
    if (!t.nativeHooks)
        t.nativeHooks = nativeHooksFor(t.id, t.profile.isPrimary());
    const NativeTabHooks& hooks = *t.nativeHooks;

    auto workspace = std::make_shared<NativeWorkspaceTabScope>();
    workspace->onClose = hooks.close;
    workspace->onBack = hooks.back;
    workspace->onBackAction = hooks.backAction;
    const BackPresentation back = backPresentation(&t);
    workspace->backLabel = back.label;
    workspace->backShowsHome = back.goesHome;
    workspace->backEnabled = back.shown;
    // The reporting hooks are given only to the kind of tab they concern; on other screens they
    // stay unset.
    if (t.isNativeMap)
        workspace->onMapRequest = hooks.mapRequest;
    if (t.nativeArea)
        workspace->onAreaRequest = hooks.areaRequest;
    item->setWorkspaceScope(std::move(workspace));

    auto history = std::make_shared<NativeHistoryTabsScope>();
    history->onOpen = hooks.openHistory;
    if (t.nativeHistory) {
        history->onTitle = hooks.historyTitle;
        history->onRequest = hooks.historyRequest;
    }
    item->setHistoryScope(std::move(history));

    auto prestart = std::make_shared<NativePrestartTabsScope>();
    prestart->onOpen = hooks.openPrestart;
    item->setPrestartScope(std::move(prestart));
    // Only one map docks: the others keep their toolbar over their own map.
    item->setMapToolbar(t.isNativeMap && toolbarMapTabId() == t.id ? m_mapToolbar.get() : nullptr);
}

// Keeps the map's latest state for the saved workspace. Reports from closed or hidden tabs are
// ignored, so what is stored comes from a map on screen.
void WebviewShellState::updateNativeMapRequest(const QString& tabId, const NativeMapTabRequest& request)
{
    const TabPtr t = tab(tabId);
    if (!m_mounted || !t || !t->open || !t->isNativeMap || !tabShown(*t))
        return;
    NativeMapTabRequest next = request;
    // A map opened for an asset stays that asset's map. If the tab holds asset 7 and the screen
    // reports asset 9 with other settings, asset 7 with its client and label is kept and the
    // remaining fields are taken. If either side names no asset, the report is taken whole.
    if (t->nativeMapRequest && t->nativeMapRequest->assetId && request.assetId) {
        next.assetId = t->nativeMapRequest->assetId;
        next.clientId = t->nativeMapRequest->clientId;
        next.assetLabel = t->nativeMapRequest->assetLabel;
    }
    // Compared as text so that a repeated report does not schedule another save.
    if (t->nativeMapRequest && t->nativeMapRequest->jsonText() == next.jsonText())
        return;
    t->nativeMapRequest = std::move(next);
    scheduleWorkspaceSave();
}

void WebviewShellState::updateNativeAreaRequest(const QString& tabId, const Json& request)
{
    const TabPtr t = tab(tabId);
    // Stays null if the tab is gone, is not an area tab, or its area is no longer offered. The
    // test on area below therefore also covers a missing tab, and must come before t is used.
    const NativeArea* area = t && t->nativeArea ? offeredArea(t->nativeArea->kind) : nullptr;
    if (!m_mounted || !area || !t->open || !tabShown(*t))
        return;
    // The new request is read into a separate value first, so a request that fails to read leaves
    // the tab's stored one untouched.
    NativeAreaTab next{t->nativeArea->kind, {}};
    try {
        next.request = area->readRequest(request);
    } catch (const WorkspaceFormatException&) {
        // A request its own area does not read is not kept: the file would not open again.
        return;
    }
    if (next == *t->nativeArea)
        return;
    t->nativeArea = std::move(next);
    // The title is derived from the request, so it changes with it. It goes through onPageChanged,
    // which ignores an unchanged status and schedules the redraw.
    WebviewPageStatus status = t->status;
    status.title = area->titleOf(t->nativeArea->request);
    onPageChanged(tabId, status);
    scheduleWorkspaceSave();
}

void WebviewShellState::updateNativeHistoryRequest(const QString& tabId, const NativeHistoryTabRequest& request)
{
    const TabPtr t = tab(tabId);
    if (!m_mounted || !t || !t->open || !t->nativeHistory || !tabShown(*t))
        return;
    // Unlike a map request, a report for another asset or client is refused whole and not merged:
    // the tab stays with the history it was opened for.
    if (request.assetId() != t->nativeHistory->assetId() || request.clientId() != t->nativeHistory->clientId())
        return;
    if (request.toJson() == t->nativeHistory->toJson())
        return;
    t->nativeHistory = request;
    scheduleWorkspaceSave();
}

} // namespace vantorel
