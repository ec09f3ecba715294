// Web workspace: new, closed and reopened tabs, saving tabs, refreshing a page, and the
// workspace keys that run them.

#include "webview/webview_shell_state.h"

#include "config.h"
#include "core/debug_log.h"

#include <algorithm>

namespace vantorel {

// The new tab takes on the selected tab's profile, so one opened while working in another user's
// session stays in that session. With nothing selected it falls back to the primary profile.
void WebviewShellState::newTab()
{
    const TabPtr current = selected();
    const WebSessionProfile profile = current ? current->profile : WebSessionProfile::primary();
    MakeTabOptions options;
    options.targetUrl = QUrl(VantorelConfig::platformOrigin());
    options.profile = profile;
    // Native screens are offered only to the signed-in user's own pages.
    options.offerNative = profile.isPrimary();
    const TabPtr t = makeTab(options);
    setState([&] { addTab(t); });
}

void WebviewShellState::closeActiveTab()
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, so the confirmation still finishes.
    if (const TabPtr t = selected())
        closeTab(t->id);
}

// Takes the id by value because the coroutine may suspend while the guard asks, and a reference to
// the caller's string could dangle by then. A tab without a guard closes before the first
// suspension.
QCoro::Task<> WebviewShellState::closeTab(QString id)
{
    const TabPtr t = tab(id);
    // The closing flag turns a second request into a no-op while the first is still asking, so the
    // user gets one confirmation per tab.
    if (!t || t->closing)
        co_return;
    if (!t->closeGuard) {
        closeTabNow(id);
        co_return;
    }
    // This copy of the shared flag lives in the coroutine frame, so it can still be read after the
    // shell itself has been destroyed.
    const std::shared_ptr<bool> alive = m_alive;
    // Held while it asks: the screen may register another guard meanwhile.
    const std::shared_ptr<const WebviewTab::CloseGuard> guard = t->closeGuard;
    t->closing = true;
    bool allowed = false;
    // If the guard throws, allowed stays false and the tab remains open: a failed question counts
    // as a refusal.
    try {
        QCoro::Task<bool> asking = (*guard)();
        allowed = co_await std::move(asking);
    } catch (...) {
        vnLog(u"[VN-MAINTENANCE]", u"Close confirmation did not complete.");
    }
    // Cleared on every outcome, since a refused tab must be able to ask again on the next close.
    t->closing = false;
    // The alive test has to come first. Short-circuiting then keeps m_mounted from being read
    // through a destroyed object.
    if (!*alive || !allowed || !m_mounted || !t->open)
        co_return;
    // Compares the pointer, not the id, so the close goes ahead only if this very tab is still
    // listed after the wait.
    if (std::any_of(m_tabs.begin(), m_tabs.end(), [&](const TabPtr& listed) { return listed == t; }))
        closeTabNow(id);
}

// Closes without consulting the guard, so callers that need a confirmation go through closeTab. An
// id that is not among the visible tabs changes nothing beyond the pending feedback mark.
void WebviewShellState::closeTabNow(const QString& id)
{
    if (m_pendingFeedbackTabId == id)
        m_pendingFeedbackTabId.reset();
    const QList<TabPtr> open = visibleTabs();
    qsizetype position = -1;
    for (qsizetype i = 0; i < open.size(); ++i)
        if (open[i]->id == id)
            position = i;
    if (position < 0)
        return;
    const TabPtr t = open[position];
    // Captured before the tab is marked closed and taken out of its layout, while its state is
    // still whole. Tabs that yield no snapshot are closed but not remembered.
    const std::optional<WorkspaceTabSnapshot> remembered = captureWorkspaceTab(*t);
    setState([&] {
        if (remembered)
            rememberClosedTab(*remembered);
        t->open = false;
        ++t->generation;
        // The tab leaves its layout before a new selection is sought, so windowSelection below is
        // asked about a layout that no longer holds it.
        if (auto it = m_layouts.find(t->viewId); it != m_layouts.end())
            it->second->removeTab(t->id);
        // The first choice of successor is the tab selected in the focused window; the position in
        // the list matters only when that gives nothing usable.
        if (m_selectedId == t->id) {
            const TabPtr inWindow = hasLayout(m_focusedWindowId) ? windowSelection(m_focusedWindowId) : nullptr;
            m_selectedId = inWindow ? std::optional<QString>(inWindow->id) : std::nullopt;
        }
        if (!m_selectedId || *m_selectedId == t->id || !tab(*m_selectedId)) {
            // The tab that took the closed one's place in the list, else the last one.
            const QList<TabPtr> remaining = visibleTabs();
            // With A, B, C open, closing B (position 1) leaves A, C and picks index min(1, 1),
            // which is C. Closing C (position 2) leaves A, B and picks min(2, 1) = 1, which is B.
            m_selectedId = remaining.isEmpty()
                ? std::nullopt
                : std::optional<QString>(remaining[std::min(position, remaining.size() - 1)]->id);
        }
        collectClosedPages();
        // Without a home screen to fall back on, the workspace must not end up empty, so a tab on
        // the platform's own address replaces the last one.
        if (visibleTabs().isEmpty() && !m_config.screens.onHome) {
            MakeTabOptions home;
            home.targetUrl = QUrl(VantorelConfig::platformOrigin());
            addTab(makeTab(home));
        }
    });
    // Runs after the state change rather than inside it, so the home handler meets the finished
    // state.
    if (visibleTabs().isEmpty() && m_config.screens.onHome)
        m_config.screens.onHome();
}

// Restores the entry at the front of the closed list. The entry is dropped only once the restore
// reports a tab for it, so a failed attempt can be repeated.
QCoro::Task<> WebviewShellState::reopenClosedTab()
{
    if (m_recentlyClosed.isEmpty() || m_restoring)
        co_return;
    const WorkspaceTabSnapshot snapshot = m_recentlyClosed.first();
    QHash<QString, QString> resolution;
    // Stays empty when no workspace account is set, so the restore is then given no generation to
    // compare.
    std::optional<quint64> generation;
    if (m_workspaceAccount)
        generation = m_workspaceGeneration.value();
    const SavedTabsRestoreResult result = restoreWorkspaceTabs({snapshot}, resolution, generation);
    if (!m_mounted)
        co_return;
    if (const auto it = resolution.constFind(snapshot.id); it != resolution.constEnd()) {
        const QString opened = *it;
        setState([&] {
            // Searched again by id instead of removing the first entry, because the list may have
            // changed during the restore.
            for (qsizetype i = 0; i < m_recentlyClosed.size(); ++i)
                if (m_recentlyClosed[i].id == snapshot.id) {
                    m_recentlyClosed.removeAt(i);
                    break;
                }
        });
        selectTab(opened);
    }
    if (!result.failures.isEmpty())
        workspaceMessage(result.failures.join(QLatin1Char('\n')));
}

// Tabs that cannot be saved are skipped without a report, so the result may be shorter than the
// input, or empty.
QList<WorkspaceTabSnapshot> WebviewShellState::captureTabs(const QList<TabPtr>& tabs) const
{
    const QUrl origin(VantorelConfig::platformOrigin());
    QList<WorkspaceTabSnapshot> captured;
    for (const TabPtr& t : tabs) {
        if (!t || !t->isWebTab())
            continue;
        // Only what the page settled on: a page still loading may yet land elsewhere.
        if (!t->status.url || !t->status.reopenable || sessionEnded(t->profile)
            || !savedTabUrlIsAllowed(*t->status.url, origin))
            continue;
        WorkspaceTabSnapshot snapshot;
        snapshot.id = t->id;
        snapshot.title = t->status.title;
        snapshot.kind = WorkspaceTabKind::Web;
        SavedTabEntry entry{t->id, t->status.title, *t->status.url, {}, {}, {}};
        // Only a tab of another user's session carries that user's id, name and colour; a primary
        // tab leaves these fields empty.
        if (!t->profile.isPrimary()) {
            entry.targetWebsiteUserId = t->profile.websiteUserId();
            entry.userName = t->profile.label();
            entry.colour = t->profile.accent();
        }
        snapshot.web = entry;
        captured.append(snapshot);
    }
    return captured;
}

void WebviewShellState::saveCurrentSet()
{
    if (m_config.reports.onSaveTabSet)
        m_config.reports.onSaveTabSet(captureTabs());
}

void WebviewShellState::saveCurrentTab()
{
    if (const TabPtr t = selected())
        saveTab(t->id);
}

// Goes through the same filter as a whole set, so the handler can receive an empty list, for
// instance when the page has no settled address yet.
void WebviewShellState::saveTab(const QString& id)
{
    const TabPtr t = tab(id);
    if (!t || !t->isWebTab() || !m_config.reports.onSaveTab)
        return;
    m_config.reports.onSaveTab(captureTabs({t}));
}

// Looks at the handler, tab kind and session but not at the page's address, so true does not
// promise that captureTabs will return an entry.
bool WebviewShellState::canSaveCurrentTab() const
{
    const TabPtr t = selected();
    return m_config.reports.onSaveTab && t && t->isWebTab() && !sessionEnded(t->profile);
}

bool WebviewShellState::canRefreshTab(const WebviewTab& t) const
{
    return t.isWebTab() && !sessionEnded(t.profile) && t.page && t.page->canRefresh();
}

void WebviewShellState::refreshTab(const QString& id)
{
    const TabPtr t = tab(id);
    // The condition is tested again here because the page or session may have changed since the
    // command was offered. It also covers a tab whose page is null.
    if (t && canRefreshTab(*t))
        t->page->refresh();
}

void WebviewShellState::runShortcut(const QString& command, int windowId, QObject* focusItem)
{
    if (!m_mounted)
        return;
    // In a text field this key belongs to the editor. The inherits test follows the class chain by
    // name, so controls derived from these two count as well, and returning here leaves the window
    // focus alone.
    if (command == QLatin1String("altBack") && focusItem
        && (focusItem->inherits("QQuickTextInput") || focusItem->inherits("QQuickTextEdit")))
        return;
    // Saving the set is about every tab; the other keys act in the window that has the focus.
    if (command != QLatin1String("saveSet"))
        focusWindow(windowId);
    // A command that matches none of these names does nothing further, though its window has
    // already been given the focus.
    if (command == QLatin1String("newTab"))
        newTab();
    else if (command == QLatin1String("closeTab"))
        closeActiveTab();
    else if (command == QLatin1String("saveTab"))
        saveCurrentTab();
    else if (command == QLatin1String("saveSet"))
        saveCurrentSet();
    else if (command == QLatin1String("nextTab"))
        selectNextTab(false);
    else if (command == QLatin1String("previousTab"))
        selectNextTab(true);
    else if (command == QLatin1String("back") || command == QLatin1String("altBack"))
        handleBack();
}

} // namespace vantorel
