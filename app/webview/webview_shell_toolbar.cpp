// Web workspace: the back presentation, the toolbar description and the keyboard actions.

#include "webview/webview_shell_state.h"

#include "config.h"

namespace vantorel {

// Walks the selection history from its last entry to its first and returns the first tab that back
// can still lead to. Ids that no longer resolve to a tab, the current tab and tabs with an ended
// session are passed over. With history A, B, C, where C is current and B's session has ended, the
// answer is A.
WebviewShellState::TabPtr WebviewShellState::previousBackTab(const WebviewTab* current) const
{
    for (auto it = m_selectionHistory.crbegin(); it != m_selectionHistory.crend(); ++it) {
        const TabPtr candidate = tab(*it);
        if (!candidate || candidate.get() == current || sessionEnded(candidate->profile))
            continue;
        return candidate;
    }
    return nullptr;
}

// The first rule that applies wins: keyboard, steps inside the tab, previous tab, home, hidden.
// insideTab tells whether the step stays within the tab. A null tab skips the in-tab rules but can
// still lead to a previous tab or home.
BackPresentation WebviewShellState::backPresentation(const WebviewTab* t, bool inPageOnly) const
{
    if (m_keyboardVisible)
        return BackPresentation{true, false, QStringLiteral("Hide keyboard"), true};
    if (t) {
        // An ended session rules out every step inside the tab, so back then leaves the tab or is
        // hidden.
        const bool ended = sessionEnded(t->profile);
        const bool native = !t->isWebTab();
        const bool pops = native && !ended && t->nativeCanPop;
        // The screen's own action outranks a plain pop and supplies the label. A non-local action
        // still counts as inside the tab when the screen's navigator can pop.
        if (native && !ended && t->backAction)
            return BackPresentation{true, false, t->backAction->label, t->backAction->local || pops};
        if (pops)
            return BackPresentation{true, false, QStringLiteral("Back"), true};
        if (!native && !ended && t->status.canGoBack)
            return BackPresentation{true, false, QStringLiteral("Back"), true};
    }
    // Callers that ask only for steps inside the page stop here, before the rules that would leave
    // the tab.
    if (inPageOnly)
        return BackPresentation{false, false, QStringLiteral("Back"), false};
    if (const TabPtr previous = previousBackTab(t))
        return BackPresentation{true, false, QStringLiteral("Back to ") + tabStatus(*previous).title, false};
    if (m_config.screens.onHome)
        return BackPresentation{true, true, QStringLiteral("Home"), false};
    return BackPresentation{false, false, QStringLiteral("Back"), false};
}

bool WebviewShellState::offersShippingLogs(const WebviewTab* t) const
{
    return t && t->profile.isPrimary() && m_config.isSuperuser;
}

QList<DuoToolbarAction> WebviewShellState::duoActions(const WebviewTab* t, const DesktopWebChromeState& headerState,
                                                      const QString& backLabel, bool showBack, bool assistantShown,
                                                      bool offerFeedback) const
{
    const std::optional<AccountSyncState>& sync = m_config.preferencesSync;
    // An unavailable sync is shown even with nothing waiting, whereas local and pending need at
    // least one change. Pending with a count of 0 gives no entry, and neither does syncing.
    const bool syncEntry = sync && !sync->disposed
        && (sync->status == QLatin1String("unavailable")
            || (sync->pendingCount >= 1
                && (sync->status == QLatin1String("local") || sync->status == QLatin1String("pending"))));

    // Each fallback test trims first, so an address of spaces only gives way to the page's user
    // name, and that in turn to the profile's label. With no tab the result may be empty, and the
    // identity row is then left out.
    QString identity;
    if (!t || t->profile.isPrimary())
        identity = m_config.accountEmail;
    else
        identity = t->profile.email().value_or(QString());
    if (identity.trimmed().isEmpty())
        identity = headerState.userName;
    if (identity.trimmed().isEmpty())
        identity = t ? t->profile.label() : QString();
    identity = identity.trimmed();

    bool assistant = false;
    if (t && !sessionEnded(t->profile)) {
        // A native tab relies on the primary session for the assistant, so that session must be
        // live as well as the tab's own. A web tab qualifies when its page reports the assistant
        // or, on the primary profile, when the assistant is already shown, which keeps an entry
        // there to hide it.
        if (!t->isWebTab())
            assistant = m_config.assistantAvailable && !sessionEnded(WebSessionProfile::primary());
        else if (headerState.ai)
            assistant = true;
        else
            assistant = t->profile.isPrimary() && assistantShown;
    }

    QList<DuoToolbarAction> actions;
    actions.append({QStringLiteral("menu"), QStringLiteral("Menu"), QStringLiteral("line.3.horizontal")});
    DuoToolbarAction tabs{QStringLiteral("tabs"), QStringLiteral("Open tabs (%1)").arg(openTabCount()),
                          QStringLiteral("square.on.square")};
    tabs.badge = openTabCount();
    actions.append(tabs);
    if (m_config.screens.onHome)
        actions.append({QStringLiteral("home"), QStringLiteral("Home"), QStringLiteral("house")});
    if (showBack)
        actions.append({QStringLiteral("back"), backLabel, QStringLiteral("chevron.backward")});
    if (m_config.screens.onOpenNativeSearch)
        actions.append(
            {QStringLiteral("search"), QStringLiteral("Search my account"), QStringLiteral("magnifyingglass")});
    if (assistant) {
        DuoToolbarAction ai{QStringLiteral("ai"), QStringLiteral("Vantorel AI"), QStringLiteral("sparkles")};
        ai.selected = assistantShown;
        actions.append(ai);
    }
    if (syncEntry) {
        DuoToolbarAction entry{QStringLiteral("sync"), QStringLiteral("Account sync"),
                               QStringLiteral("arrow.triangle.2.circlepath")};
        // Left unset at zero, unlike the tabs badge, which carries its count in either case.
        if (sync->pendingCount >= 1)
            entry.badge = sync->pendingCount;
        DuoToolbarAction status{QStringLiteral("sync.status"),
                                sync->status == QLatin1String("unavailable")
                                    ? QStringLiteral("Account sync is unavailable")
                                    : QStringLiteral("Saved on this device"),
                                QString()};
        // The status and pending rows are only text; the refresh row is the one that
        // handleDuoAction answers.
        status.enabled = false;
        entry.menu.append(status);
        if (sync->pendingCount >= 1) {
            DuoToolbarAction pending{QStringLiteral("sync.pending"),
                                     QString::number(sync->pendingCount) + QStringLiteral(" changes waiting to upload"),
                                     QString()};
            pending.enabled = false;
            entry.menu.append(pending);
        }
        entry.menu.append(
            {QStringLiteral("sync.refresh"), QStringLiteral("Refresh now"), QStringLiteral("arrow.clockwise")});
        actions.append(entry);
    }
    if (m_config.screens.onOpenNativeInbox || headerState.notifications) {
        DuoToolbarAction bell{QStringLiteral("notifications"), QStringLiteral("My notifications"),
                              QStringLiteral("bell")};
        // The count comes from the same side that handleDuoAction opens: the native inbox when its
        // callback is set, otherwise the page.
        bell.badge = m_config.screens.onOpenNativeInbox ? m_config.inboxUnread : headerState.notificationCount;
        actions.append(bell);
    }
    DuoToolbarAction profile{QStringLiteral("profile"), QStringLiteral("My profile"),
                             QStringLiteral("person.crop.circle")};
    // handleDuoAction runs the profile entries only with a selected tab, so without one the menu
    // is disabled.
    profile.enabled = t != nullptr;
    const auto item = [](const char* id, const char* label, const char* symbol, const char* group) {
        DuoToolbarAction a{QString::fromLatin1(id), QString::fromUtf8(label), QString::fromLatin1(symbol)};
        a.group = QString::fromLatin1(group);
        return a;
    };
    if (!identity.isEmpty()) {
        DuoToolbarAction who{QStringLiteral("profile.identity"), identity, QString()};
        who.group = QStringLiteral("identity");
        who.enabled = false;
        profile.menu.append(who);
    }
    profile.menu.append(item("profile.client", "Client", "building.2", "preferences"));
    profile.menu.append(item("profile.theme", "Theme", "paintpalette", "preferences"));
    profile.menu.append(item("profile.account", "Profile", "person", "account"));
    if (assistant)
        profile.menu.append(item("profile.ai", "AI assistant", "sparkles", "account"));
    profile.menu.append(item("profile.settings", "System settings", "gearshape", "account"));
    if (offersShippingLogs(t))
        profile.menu.append(item("profile.shipping", "Shipping logs", "shippingbox", "account"));
    profile.menu.append(item("profile.guides", "Help", "questionmark.circle", "support"));
    if (offerFeedback)
        profile.menu.append(item("profile.feedback", "Send feedback", "text.bubble", "support"));
    // Signing out of the primary profile needs the account callback, while another session can be
    // closed without it.
    if (t && (!t->profile.isPrimary() || m_config.account.onSignOut)) {
        DuoToolbarAction logout = item("profile.logout", t->profile.isPrimary() ? "Logout" : "Close user session",
                                       "rectangle.portrait.and.arrow.right", "session");
        logout.destructive = true;
        profile.menu.append(logout);
    }
    actions.append(profile);
    return actions;
}

void WebviewShellState::handleDuoAction(const QString& actionId, const QString& tabId)
{
    // tabId names the tab the toolbar was described for. If another tab has been selected since,
    // the action is dropped and cannot reach the wrong page; an empty id matches when nothing is
    // selected.
    const TabPtr t = selected();
    if (!m_mounted || !m_config.workspaceActive || (t ? t->id : QString()) != tabId)
        return;
    if (actionId == QLatin1String("back")) {
        handleBack();
    } else if (actionId == QLatin1String("home")) {
        if (m_config.screens.onHome)
            m_config.screens.onHome();
    } else if (actionId == QLatin1String("search")) {
        if (m_config.screens.onOpenNativeSearch)
            m_config.screens.onOpenNativeSearch();
    } else if (actionId == QLatin1String("notifications")) {
        if (m_config.screens.onOpenNativeInbox)
            m_config.screens.onOpenNativeInbox();
        else if (t && t->page)
            t->page->performDesktopChromeAction(DesktopWebChromeAction::Notifications);
    } else if (actionId == QLatin1String("ai") || actionId == QLatin1String("profile.ai")) {
        // profile.ai is handled here, ahead of the general profile branch, so the button and the
        // menu entry act alike. The session is checked again because it may have ended since the
        // toolbar was built.
        if (!t || sessionEnded(t->profile))
            return;
        if (!t->isWebTab())
            toggleNativeAiSidebar(t->viewId);
        else if (t->profile.isPrimary() && aiSidebarVisibleIn(t->viewId, t.get()))
            hideAssistant();
        else
            performMobileChromeAction(DesktopWebChromeAction::Ai, t->id);
    } else if (actionId == QLatin1String("sync.refresh")) {
        refreshAccountSync();
    } else if (actionId == QLatin1String("tabs")) {
        showMobileTabs();
    } else if (actionId == QLatin1String("menu")) {
        showMobileMenu();
    } else if (t && actionId.startsWith(QLatin1String("profile."))) {
        runProfileToolbarAction(actionId, t->id);
    }
}

QCoro::Task<> WebviewShellState::refreshAccountSync()
{
    // The state is copied because m_config may change while the pass is suspended; the copy in the
    // coroutine frame keeps the callback alive until the pass ends.
    const std::optional<AccountSyncState> sync = m_config.preferencesSync;
    if (!sync || sync->disposed || sync->status == QLatin1String("syncing") || !sync->refresh)
        co_return;
    // This shared copy of the flag outlives the object, so it can be read after the wait even if
    // the workspace is gone by then.
    const std::shared_ptr<bool> alive = m_alive;
    bool failed = false;
    try {
        QCoro::Task<> pass = sync->refresh();
        co_await std::move(pass);
    } catch (...) {
        failed = true;
    }
    // The flag must be tested before m_config, since a destroyed object has no members to read.
    if (failed && *alive && m_config.preferencesSync)
        workspaceMessage(QStringLiteral("Could not sync. Your saved changes remain on this device."));
}

} // namespace vantorel
