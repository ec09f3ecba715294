// Web workspace: what the title bar and each pane's tab bar show and offer, tab drops on a
// bar, and the assistant panel's live resize.

#include "webview/webview_shell_state.h"

#include "webview/desktop_web_chrome_actions.h"

#include <QColor>

#include <cmath>

namespace vantorel {

namespace {

QString colourName(QRgb colour)
{
    return QColor::fromRgba(colour).name(QColor::HexArgb);
}

// Black on light or failed bars, white on dark ones.
QString foregroundFor(const WebviewPageStatus& status)
{
    return status.isDark() ? QStringLiteral("#ffffffff") : QStringLiteral("#ff000000");
}

WebviewPageStatus platformStatus()
{
    WebviewPageStatus status;
    status.title = QStringLiteral("Platform");
    return status;
}

} // namespace

QStringList WebviewShellState::paneIds(int windowId) const
{
    QStringList ids;
    if (const auto it = m_layouts.find(windowId); it != m_layouts.end())
        for (const WorkspacePane& pane : it->second->panes())
            ids.append(pane.id);
    return ids;
}

QString WebviewShellState::focusedPaneId(int windowId) const
{
    const auto it = m_layouts.find(windowId);
    return it == m_layouts.end() ? QString() : it->second->focusedPaneId();
}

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
        for (const QString& id : pane->tabs) {
            const TabPtr t = tab(id);
            if (!t)
                continue;
            const bool live = !sessionEnded(t->profile);
            const WebviewPageStatus shown = tabStatus(*t);
            bar.tabs.append(WorkspaceTabRow{t->id, shown.title, live && shown.loading, t->profile.label(),
                                            t->profile.email().value_or(QString()), colourName(t->profile.accent()),
                                            tabIcon(*t), t->isWebTab(), canRefreshTab(*t)});
        }
    bar.key = controlsOnly ? QStringLiteral("workspace-strip-%1-%2-controls").arg(windowId).arg(paneId)
                           : QStringLiteral("workspace-strip-%1-%2").arg(windowId).arg(paneId);
    bar.selectedId = pane->selected.value_or(QString());
    bar.backgroundColour = colourName(status.topColour);
    bar.foregroundColour = foregroundFor(status);
    bar.showWorkspaceControls = !paneHeader;
    bar.canMoveToOtherPane = severalPanes || windowId != mainViewId;
    bar.canMergePanes = severalPanes;
    bar.canReopenClosedTab = !m_recentlyClosed.isEmpty();
    bar.canSaveTab = bool(m_config.reports.onSaveTab);
    bar.canSaveSet = bool(m_config.reports.onSaveTabSet);
    bar.acceptsDrops = !controlsOnly;
    bar.integrated = integrated;
    return bar;
}

QVariantMap WebviewShellState::paneTabBar(int windowId, const QString& paneId, bool controlsOnly, bool integrated,
                                          bool paneHeader) const
{
    const std::optional<PaneBarDescription> bar =
        describePaneBar(windowId, paneId, controlsOnly, integrated, paneHeader);
    if (!bar)
        return {};
    QVariantList tabs;
    for (const WorkspaceTabRow& row : bar->tabs)
        tabs.append(QVariantMap{{QStringLiteral("id"), row.id},
                                {QStringLiteral("title"), row.title},
                                {QStringLiteral("loading"), row.loading},
                                {QStringLiteral("sessionLabel"), row.sessionLabel},
                                {QStringLiteral("sessionEmail"), row.sessionEmail},
                                {QStringLiteral("sessionColour"), row.sessionColour},
                                {QStringLiteral("icon"), row.icon},
                                {QStringLiteral("isWebTab"), row.isWebTab},
                                {QStringLiteral("canRefresh"), row.canRefresh}});
    return QVariantMap{
        {QStringLiteral("key"), bar->key},
        {QStringLiteral("tabs"), tabs},
        {QStringLiteral("selectedId"), bar->selectedId},
        {QStringLiteral("backgroundColour"), bar->backgroundColour},
        {QStringLiteral("foregroundColour"), bar->foregroundColour},
        {QStringLiteral("showWorkspaceControls"), bar->showWorkspaceControls},
        {QStringLiteral("canMoveToOtherPane"), bar->canMoveToOtherPane},
        {QStringLiteral("canMergePanes"), bar->canMergePanes},
        {QStringLiteral("canMoveToNewWindow"), bar->canMoveToNewWindow},
        {QStringLiteral("canSplit"), bar->canSplit},
        {QStringLiteral("canReopenClosedTab"), bar->canReopenClosedTab},
        {QStringLiteral("canSaveTab"), bar->canSaveTab},
        {QStringLiteral("canSaveSet"), bar->canSaveSet},
        {QStringLiteral("acceptsDrops"), bar->acceptsDrops},
        {QStringLiteral("integrated"), bar->integrated},
    };
}

QVariantMap WebviewShellState::titleBar(int windowId) const
{
    const auto it = m_layouts.find(windowId);
    if (it == m_layouts.end())
        return {};
    const WorkspacePane focused = it->second->focusedPane();
    const TabPtr t = focused.selected ? tab(*focused.selected) : nullptr;
    const WebviewPageStatus status = t ? tabStatus(*t) : platformStatus();
    const BackPresentation back = backPresentation(t.get());
    const int panes = it->second->paneCount();
    const bool live = t && !sessionEnded(t->profile);
    const PrimaryProfileCache& profile = m_primaryProfile;
    const QList<const NativeArea*> areas = offeredAreas();
    const bool anyShortcut = m_config.screens.onHome || m_config.builders.liveMap || !areas.isEmpty();
    const bool sidebarShown = desktopNativeSidebarVisibleIn(windowId, t.get());

    // A page's own header controls beside a web tab: none while it loads or shows a failure; its
    // bell only when no native inbox stands in for it.
    QVariantList webButtons;
    DesktopWebChromeState chrome;
    if (live && t->isWebTab() && !status.loading && !status.failed)
        chrome = t->chromeState;
    const bool assistantShown = t && t->profile.isPrimary() && aiSidebarVisibleIn(windowId, t.get());
    for (const DesktopWebChromeButton& button :
         DesktopWebChromeActions::buttons(chrome, !m_config.screens.onOpenNativeInbox, assistantShown))
        webButtons.append(QVariantMap{
            {QStringLiteral("key"), button.key},
            {QStringLiteral("action"), button.key.mid(QStringLiteral("desktop-web-").size())},
            {QStringLiteral("tooltip"), button.tooltip},
            {QStringLiteral("label"), button.label},
            {QStringLiteral("badge"), button.badge},
            {QStringLiteral("selected"), button.selected},
        });
    QVariantList areaButtons;
    for (const NativeArea* area : areas)
        areaButtons.append(QVariantMap{
            {QStringLiteral("kind"), area->kind},
            {QStringLiteral("objectName"), area->button.objectName},
            {QStringLiteral("icon"), area->button.icon},
            {QStringLiteral("tooltip"), area->button.tooltip},
        });
    QVariantMap bar{
        {QStringLiteral("paneCount"), panes},
        {QStringLiteral("summary"),
         QString::number(panes) + QStringLiteral(" panes · ") + (t ? status.title : QStringLiteral("Workspace"))},
        {QStringLiteral("backLabel"), back.label},
        {QStringLiteral("backEnabled"), back.shown},
        {QStringLiteral("backGoesHome"), back.goesHome},
        {QStringLiteral("backgroundColour"), colourName(status.topColour)},
        {QStringLiteral("foregroundColour"), foregroundFor(status)},
        {QStringLiteral("sidebarToggle"), desktopNativeSidebarAvailable(t.get())},
        {QStringLiteral("sidebarShown"), sidebarShown},
        {QStringLiteral("sidebarTooltip"), sidebarShown ? QStringLiteral("Hide menu") : QStringLiteral("Show menu")},
        {QStringLiteral("homeDivider"), anyShortcut},
        {QStringLiteral("appHome"), bool(m_config.screens.onHome)},
        {QStringLiteral("openMap"), bool(m_config.builders.liveMap)},
        {QStringLiteral("areaButtons"), areaButtons},
        {QStringLiteral("returnTabs"), windowId != mainViewId},
        {QStringLiteral("accountControls"),
         bool(m_config.screens.onOpenNativeSearch) || bool(m_config.screens.onOpenNativeInbox)
             || m_config.preferencesSync.has_value()},
        {QStringLiteral("accountSearch"), bool(m_config.screens.onOpenNativeSearch)},
        {QStringLiteral("inbox"), bool(m_config.screens.onOpenNativeInbox)},
        {QStringLiteral("inboxTooltip"), inboxTooltip(m_config.inboxUnread)},
        {QStringLiteral("inboxBadge"), inboxBadge(m_config.inboxUnread)},
        {QStringLiteral("nativeControls"), live && !t->isWebTab()},
        {QStringLiteral("webControls"), live && t->isWebTab()},
        {QStringLiteral("webHeader"), live && t->isWebTab() && DesktopWebChromeActions::shown(chrome)},
        {QStringLiteral("webButtons"), webButtons},
        {QStringLiteral("nativeAssistant"), live && !t->isWebTab() && canUseNativeAi()},
        {QStringLiteral("nativeAssistantShown"), live && !t->isWebTab() && aiSidebarVisibleIn(windowId, t.get())},
        {QStringLiteral("profileName"), desktopNativeAccountName()},
        {QStringLiteral("clientLabel"), profile.clientLabel},
        {QStringLiteral("canSelectClient"), profile.hasClients != false},
        {QStringLiteral("usersPermissions"), profile.usersPermissions != false},
        {QStringLiteral("systemSettings"), profile.systemSettings != false},
        {QStringLiteral("sendFeedback"), profile.feedback != false},
        {QStringLiteral("logout"), bool(m_config.account.onSignOut)},
    };
    if (m_services.nativeAreas)
        for (const NativeArea& area : m_services.nativeAreas->all())
            bar.insert(QStringLiteral("open") + area.kind.left(1).toUpper() + area.kind.mid(1),
                       bool(offeredArea(area.kind)));
    return bar;
}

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
    focusWindow(windowId);
    if (action == QLatin1String("back")) {
        handleBack();
    } else if (action == QLatin1String("sidebar")) {
        toggleDesktopNativeSidebar(windowId, viewportWidth > 0 ? std::optional<double>(viewportWidth) : std::nullopt);
    } else if (action == QLatin1String("map")) {
        if (m_config.builders.liveMap)
            openNativeMapTab();
    } else if (offeredArea(action)) {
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

bool WebviewShellState::dropOnTabBar(int windowId, const QString& paneId, const QString& id, int insertionIndex)
{
    m_draggingTabId.reset();
    const TabPtr t = tab(id);
    if (!t || !hasLayout(windowId))
        return false;
    int index = std::max(0, insertionIndex);
    // The insertion index counted the dragged tab's own slot when it sits before it.
    if (t->viewId == windowId)
        if (const std::optional<WorkspacePane> own = layout(windowId).paneForTab(id); own && own->id == paneId)
            if (const qsizetype at = own->tabs.indexOf(id); at >= 0 && at < index)
                --index;
    return dropTab(id, windowId, paneId, std::nullopt, index);
}

void WebviewShellState::setAiSidebarWidth(double width)
{
    if (!m_mounted)
        return;
    const double clamped = clampAssistantWidth(width);
    m_aiUserAdjusted = true;
    // Nothing is saved or sent to the panel's page until the resize ends.
    if (std::abs(clamped - m_aiWidth) >= 0.5)
        setState([&] { m_aiWidth = clamped; });
}

} // namespace vantorel
