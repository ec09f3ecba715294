// Web workspace: what the title bar and each pane's tab bar show and offer, tab drops on a
// bar, and the assistant panel's live resize.

#include "webview/webview_shell_state.h"

#include "live_map/sync/native_preferences_sync_indicator.h"
#include "webview/desktop_web_chrome_actions.h"

#include <QColor>

#include <cmath>

namespace vantorel {

namespace {

// Gives the #AARRGGBB form, so 0xff336699 becomes "#ff336699". fromRgba is needed because the
// plain QColor constructor ignores the alpha of a QRgb.
QString colourName(QRgb colour)
{
    return QColor::fromRgba(colour).name(QColor::HexArgb);
}

// Black on light or failed bars, white on dark ones.
QString foregroundFor(const WebviewPageStatus& status)
{
    return status.isDark() ? QStringLiteral("#ffffffff") : QStringLiteral("#ff000000");
}

// A labelled button shows its label; the others an icon for what they open.
WorkspaceBarButtonRow webButton(const DesktopWebChromeButton& button)
{
    // Cuts a fixed twelve characters without checking them, turning "desktop-web-ai" into "ai".
    // Every button key therefore has to begin with that prefix.
    const QString action = button.key.mid(QStringLiteral("desktop-web-").size());
    QString icon;
    // An action without an icon of its own gets the menu icon. The icon stays empty when there is
    // a label.
    if (button.label.isEmpty())
        icon = action == QLatin1String("ai")           ? QStringLiteral("auto_awesome")
            : action == QLatin1String("notifications") ? QStringLiteral("mail")
            : action == QLatin1String("feedback")      ? QStringLiteral("edit")
                                                       : QStringLiteral("menu");
    return WorkspaceBarButtonRow{button.key, action, icon, button.tooltip, button.label, button.badge, button.selected};
}

// Stands in for the page status when a pane has no selected tab, so the bars still have a title
// and colours to show.
WebviewPageStatus platformStatus()
{
    WebviewPageStatus status;
    status.title = QStringLiteral("Platform");
    return status;
}

} // namespace

// Keeps the layout's pane order and gives an empty list for an unknown window.
QStringList WebviewShellState::paneIds(int windowId) const
{
    QStringList ids;
    if (const auto it = m_layouts.find(windowId); it != m_layouts.end())
        for (const WorkspacePane& pane : it->second->panes())
            ids.append(pane.id);
    return ids;
}

// A pane without a selection is described with an empty selected id, so readers must treat the
// empty string as "no tab". An unknown window gives no rows.
QList<WorkspacePaneRow> WebviewShellState::describePanes(int windowId) const
{
    QList<WorkspacePaneRow> rows;
    const auto it = m_layouts.find(windowId);
    if (it == m_layouts.end())
        return rows;
    const QString focused = it->second->focusedPaneId();
    for (const WorkspacePane& pane : it->second->panes())
        rows.append(
            WorkspacePaneRow{pane.id, pane.id == focused, pane.selected.value_or(QString()), int(pane.tabs.size())});
    return rows;
}

QString WebviewShellState::focusedPaneId(int windowId) const
{
    const auto it = m_layouts.find(windowId);
    return it == m_layouts.end() ? QString() : it->second->focusedPaneId();
}

// Rows follow the order of the ids, but ids that no longer resolve to a tab are left out. A row's
// index can therefore differ from the tab's index in its pane.
QList<WorkspaceTabRow> WebviewShellState::tabRows(const QStringList& ids) const
{
    QList<WorkspaceTabRow> rows;
    for (const QString& id : ids) {
        const TabPtr t = tab(id);
        if (!t)
            continue;
        // A tab whose session has ended keeps its row but never shows as loading, so its spinner
        // cannot run on.
        const bool live = !sessionEnded(t->profile);
        const WebviewPageStatus shown = tabStatus(*t);
        rows.append(WorkspaceTabRow{t->id, shown.title, live && shown.loading, t->profile.label(),
                                    t->profile.email().value_or(QString()), colourName(t->profile.accent()),
                                    tabIcon(*t), t->isWebTab(), canRefreshTab(*t), t->kind() == WebviewTabKind::Map});
    }
    return rows;
}

// Returns nothing when the window or the pane is gone, which callers must tell apart from a bar
// with no tabs. With controlsOnly the bar carries no tabs, takes no drops and does not dock the
// map toolbar.
std::optional<PaneBarDescription> WebviewShellState::describePaneBar(int windowId, const QString& paneId,
                                                                     bool controlsOnly, bool integrated,
                                                                     bool paneHeader) const
{
    const auto it = m_layouts.find(windowId);
    if (it == m_layouts.end())
        return std::nullopt;
    const std::optional<WorkspacePane> pane = it->second->paneById(paneId);
    if (!pane)
        return std::nullopt;
    const TabPtr chosen = pane->selected ? tab(*pane->selected) : nullptr;
    const WebviewPageStatus status = chosen ? tabStatus(*chosen) : platformStatus();
    const bool severalPanes = it->second->paneCount() > 1;

    PaneBarDescription bar;
    if (!controlsOnly)
        bar.tabs = tabRows(pane->tabs);
    // Window 2 and pane "p1" give "workspace-strip-2-p1", with "-controls" added for the
    // controls-only bar. The suffix keeps the two apart when both exist for one pane.
    bar.key = controlsOnly ? QStringLiteral("workspace-strip-%1-%2-controls").arg(windowId).arg(paneId)
                           : QStringLiteral("workspace-strip-%1-%2").arg(windowId).arg(paneId);
    bar.selectedId = pane->selected.value_or(QString());
    bar.backgroundColour = colourName(status.topColour);
    bar.foregroundColour = foregroundFor(status);
    bar.showWorkspaceControls = !paneHeader;
    // A single pane in the main window has nowhere to send its tab. In another window the move is
    // offered even with one pane.
    bar.canMoveToOtherPane = severalPanes || windowId != mainViewId;
    bar.canMergePanes = severalPanes;
    bar.canReopenClosedTab = !m_recentlyClosed.isEmpty();
    bar.canSaveTab = bool(m_config.reports.onSaveTab);
    bar.canSaveSet = bool(m_config.reports.onSaveTabSet);
    bar.canOpenSaved = bool(m_config.screens.onOpenSavedTabs);
    bar.acceptsDrops = !controlsOnly;
    bar.integrated = integrated;
    // Limits the toolbar to the focused window's pane that has the map tab selected. The test for
    // a selection keeps a pane without a tab from matching when there is no map tab either.
    bar.docksMapToolbar = !controlsOnly && windowId == m_focusedWindowId && pane->selected
                          && toolbarMapTabId() == pane->selected;
    return bar;
}

// Describes the window through its focused pane, not through the workspace-wide selection, so each
// window's bar follows its own tab. It only reads state, and returns nothing for an unknown
// window.
std::optional<TitleBarDescription> WebviewShellState::describeTitleBar(int windowId) const
{
    const auto it = m_layouts.find(windowId);
    if (it == m_layouts.end())
        return std::nullopt;
    const WorkspacePane focused = it->second->focusedPane();
    const TabPtr t = focused.selected ? tab(*focused.selected) : nullptr;
    const WebviewPageStatus status = t ? tabStatus(*t) : platformStatus();
    const BackPresentation back = backPresentation(t.get());
    const int panes = it->second->paneCount();
    // False when t is null as well as when the session has ended. The later conditions rely on
    // this: they test live before they dereference t.
    const bool live = t && !sessionEnded(t->profile);
    const PrimaryProfileCache& profile = m_primaryProfile;
    const QList<const NativeArea*> areas = offeredAreas();
    const bool sidebarShown = desktopNativeSidebarVisibleIn(windowId, t.get());

    TitleBarDescription bar;
    // A page's own header controls beside a web tab: none while it loads or shows a failure; its
    // bell only when no native inbox stands in for it.
    DesktopWebChromeState chrome;
    if (live && t->isWebTab() && !status.loading && !status.failed)
        chrome = t->chromeState;
    // The panel counts as shown only beside a primary-profile tab, so the page's assistant button
    // is not marked as selected in another user's session.
    const bool assistantShown = t && t->profile.isPrimary() && aiSidebarVisibleIn(windowId, t.get());
    for (const DesktopWebChromeButton& button :
         DesktopWebChromeActions::buttons(chrome, !m_config.screens.onOpenNativeInbox, assistantShown))
        bar.webButtons.append(webButton(button));
    for (const NativeArea* area : areas)
        bar.areaButtons.append(
            WorkspaceBarButtonRow{area->button.objectName, area->kind, area->button.icon, area->button.tooltip});
    // Lists every known area with whether it is offered now, while the buttons above cover only
    // the offered ones.
    if (m_services.nativeAreas)
        for (const NativeArea& area : m_services.nativeAreas->all())
            bar.areasOffered.append({area.kind, bool(offeredArea(area.kind))});
    bar.paneCount = panes;
    bar.summary =
        QString::number(panes) + QStringLiteral(" panes · ") + (t ? status.title : QStringLiteral("Workspace"));
    bar.backLabel = back.label;
    bar.backEnabled = back.shown;
    bar.backGoesHome = back.goesHome;
    bar.backgroundColour = colourName(status.topColour);
    bar.foregroundColour = foregroundFor(status);
    bar.sidebarToggle = desktopNativeSidebarAvailable(t.get());
    bar.sidebarShown = sidebarShown;
    bar.sidebarTooltip = sidebarShown ? QStringLiteral("Hide menu") : QStringLiteral("Show menu");
    // The divider needs at least one neighbour: the home button, the map button or an area button.
    bar.homeDivider = m_config.screens.onHome || m_config.builders.liveMap || !areas.isEmpty();
    bar.appHome = bool(m_config.screens.onHome);
    bar.openMap = bool(m_config.builders.liveMap);
    bar.returnTabs = windowId != mainViewId;
    // Any one of search, inbox or preference sync is enough to show the account group; the single
    // buttons are then decided by their own flags.
    bar.accountControls = bool(m_config.screens.onOpenNativeSearch) || bool(m_config.screens.onOpenNativeInbox)
        || m_config.preferencesSync.has_value();
    bar.accountSearch = bool(m_config.screens.onOpenNativeSearch);
    bar.inbox = bool(m_config.screens.onOpenNativeInbox);
    bar.inboxTooltip = inboxTooltip(m_config.inboxUnread);
    bar.inboxBadge = inboxBadge(m_config.inboxUnread);
    // Native and web controls exclude each other, and both are off when there is no tab or its
    // session has ended.
    bar.nativeControls = live && !t->isWebTab();
    bar.webControls = live && t->isWebTab();
    bar.webHeader = live && t->isWebTab() && DesktopWebChromeActions::shown(chrome);
    bar.nativeAssistant = live && !t->isWebTab() && canUseNativeAi();
    bar.nativeAssistantShown = live && !t->isWebTab() && aiSidebarVisibleIn(windowId, t.get());
    bar.profileName = desktopNativeAccountName();
    bar.clientLabel = profile.clientLabel;
    // Only an explicit false turns off these four entries. An optional without a value compares
    // unequal to false, so an answer not yet known leaves the entry on.
    bar.canSelectClient = profile.hasClients != false;
    bar.usersPermissions = profile.usersPermissions != false;
    bar.systemSettings = profile.systemSettings != false;
    bar.sendFeedback = profile.feedback != false;
    bar.logout = bool(m_config.account.onSignOut);
    bar.trainingVideos = bool(m_config.screens.onOpenTraining);
    bar.theme = m_theme;
    return bar;
}

// Each optional action checks its handler or builder again, because the click may come from a bar
// drawn before the configuration changed. An unknown action only moves the focus.
void WebviewShellState::titleBarAction(int windowId, const QString& action, double viewportWidth)
{
    if (!m_mounted || !hasLayout(windowId))
        return;
    if (action == QLatin1String("home")) {
        // Only the primary window exists here, so nothing needs bringing forward first.
        if (m_config.screens.onHome)
            m_config.screens.onHome();
        return;
    }
    // Has to precede the actions below: handleBack and mergePanes take no window argument, so they
    // depend on the focus being in the clicked window.
    focusWindow(windowId);
    if (action == QLatin1String("back")) {
        handleBack();
    } else if (action == QLatin1String("sidebar")) {
        // A width of zero or less means the caller does not know it, and is passed on as no value
        // instead of as a real measurement.
        toggleDesktopNativeSidebar(windowId, viewportWidth > 0 ? std::optional<double>(viewportWidth) : std::nullopt);
    } else if (action == QLatin1String("map")) {
        if (m_config.builders.liveMap)
            openNativeMapTab();
    } else if (offeredArea(action)) {
        // Area kinds share one namespace with the fixed action names. An area called "back",
        // "sidebar" or "map" would never get here, while one called "search" would take precedence
        // over the search action below.
        openNativeAreaTab(action);
    } else if (action == QLatin1String("mergePanes")) {
        mergePanes();
    } else if (action == QLatin1String("search")) {
        if (m_config.screens.onOpenNativeSearch)
            m_config.screens.onOpenNativeSearch();
    } else if (action == QLatin1String("inbox")) {
        if (m_config.screens.onOpenNativeInbox)
            m_config.screens.onOpenNativeInbox();
    } else if (action == QLatin1String("assistant")) {
        toggleNativeAiSidebar(windowId);
    }
}

void WebviewShellState::tabDragStarted(const QString& id)
{
    m_draggingTabId = id;
}

void WebviewShellState::tabDragCancelled()
{
    m_draggingTabId.reset();
}

// The id is compared so that a late end of an earlier drag does not clear the mark of a newer one.
// Position and outcome are ignored.
void WebviewShellState::tabDragEnded(const QString& id, QPointF, bool)
{
    // Only the primary window exists, so a drop no target took never moves the tab.
    if (m_draggingTabId == id)
        m_draggingTabId.reset();
}

void WebviewShellState::openSavedTabs()
{
    if (m_mounted && m_config.screens.onOpenSavedTabs)
        m_config.screens.onOpenSavedTabs();
}

// The drag mark is cleared before anything is checked, so a refused drop ends the drag too. False
// means the tab or window is gone, or that dropTab refused.
bool WebviewShellState::dropOnTabBar(int windowId, const QString& paneId, const QString& id, int insertionIndex)
{
    m_draggingTabId.reset();
    const TabPtr t = tab(id);
    if (!t || !hasLayout(windowId))
        return false;
    // Only the lower bound is enforced here; an index past the last tab is handed to dropTab as it
    // is.
    int index = std::max(0, insertionIndex);
    // The insertion index counted the dragged tab's own slot when it sits before it.
    if (t->viewId == windowId)
        if (const std::optional<WorkspacePane> own = layout(windowId).paneForTab(id); own && own->id == paneId)
            if (const qsizetype at = own->tabs.indexOf(id); at >= 0 && at < index)
                --index;
    // Dragging A from A, B, C to the gap before C arrives as index 2. A sat at 0, so the index
    // becomes 1, and with A taken out of the list that gives B, A, C.
    return dropTab(id, windowId, paneId, std::nullopt, index);
}

// Called repeatedly while the panel's edge is dragged, so it changes only the width held in
// memory.
void WebviewShellState::setAiSidebarWidth(double width)
{
    if (!m_mounted)
        return;
    const double clamped = clampAssistantWidth(width);
    // Set even if the clamped width turns out the same, since the user has taken hold of the edge
    // either way.
    m_aiUserAdjusted = true;
    // Nothing is saved or sent to the panel's page until the resize ends.
    if (std::abs(clamped - m_aiWidth) >= 0.5)
        setState([&] { m_aiWidth = clamped; });
}

// Hands out the object that followAccountSync maintains; this object keeps ownership, so callers
// must not delete it.
QObject* WebviewShellState::syncIndicator() const
{
    return m_syncIndicator;
}

// Creates the indicator once and reuses it, so references already handed out by syncIndicator stay
// valid when the account changes. As its Qt parent, the shell deletes it.
void WebviewShellState::followAccountSync()
{
    if (!m_syncIndicator)
        m_syncIndicator = new NativePreferencesSyncIndicator(this);
    // Engine and label are both passed on every call, with null for the engine when no sync is
    // configured, so the indicator is not left with values from an earlier configuration.
    m_syncIndicator->setEngine(m_config.preferencesSync ? m_config.preferencesSync->engine.data() : nullptr);
    m_syncIndicator->setAccountLabelText(m_config.accountEmail);
}

} // namespace vantorel
