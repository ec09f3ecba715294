/*
 * Turns the workspace's description of a window's sidebar, together with the width the view gives,
 * into the state QML binds to. A refresh reads the description, computes the geometry, passes the
 * menu to the drawer and signals only on a difference. User actions go the other way, to the
 * workspace shell, and leave the state held here untouched until a later refresh.
 */
#include "webview/workspace_native_sidebar.h"

#include "config.h"
#include "core/debug_log.h"

#include <QTimer>

#include <algorithm>

namespace vantorel {

WorkspaceNativeSidebar::WorkspaceNativeSidebar(QObject* parent)
    : WorkspaceViewState(parent)
    , m_drawer(new MobileWorkspaceDrawer(this))
{
    // The shell is looked up at each choice, so a page chosen while there is none is ignored.
    connect(m_drawer, &MobileWorkspaceDrawer::pageChosen, this, [this](const NavigationPage& page) {
        if (WebviewShellState* shell = workspace())
            shell->openDesktopSidebarPage(m_windowId, page.url, viewport());
    });
}

void WorkspaceNativeSidebar::setWindowId(int windowId)
{
    setInput(m_windowId, windowId);
}

void WorkspaceNativeSidebar::setAvailableWidth(double width)
{
    setInput(m_availableWidth, width);
}

double WorkspaceNativeSidebar::slotWidth() const
{
    // While hidden, the slot still reports a usable width: the available one, but at least 180 and
    // at most the standard width. A width of 0 gives 180.
    if (m_geometry.visible)
        return m_geometry.width;
    return std::clamp(m_availableWidth, 180.0, workspace_native_sidebar_layout::standardWidth);
}

std::optional<double> WorkspaceNativeSidebar::viewport() const
{
    // Zero, the value before the view sets a width, is passed on as unknown and not as a real
    // size.
    return m_availableWidth > 0 ? std::optional<double>(m_availableWidth) : std::nullopt;
}

void WorkspaceNativeSidebar::quickAction(const QString& action)
{
    if (WebviewShellState* shell = workspace())
        shell->desktopSidebarQuickAction(m_windowId, action, viewport());
}

void WorkspaceNativeSidebar::dismiss()
{
    if (WebviewShellState* shell = workspace())
        shell->setDesktopNativeSidebarOpen(m_windowId, false, viewport());
}

void WorkspaceNativeSidebar::retry()
{
    if (WebviewShellState* shell = workspace())
        shell->retryDesktopSidebarCatalog(m_windowId);
}

void WorkspaceNativeSidebar::refresh()
{
    WebviewShellState* shell = workspace();
    std::optional<DesktopSidebarDescription> described =
        shell ? shell->describeDesktopSidebar(m_windowId, viewport()) : std::nullopt;
    DesktopSidebarDescription d = described ? std::move(*described) : DesktopSidebarDescription{};
    const WorkspaceNativeSidebarGeometry geometry =
        workspace_native_sidebar_layout::compute(m_availableWidth, d.open, d.overlayWhenNarrow);
    // Once true it stays true, so hiding the sidebar does not tear its view down.
    const bool retained = m_retained || geometry.visible;

    // The document is remembered before it is parsed, so an unreadable one is tried once and not
    // on every refresh. The drawer then gets a null catalogue, as it does when there is no
    // document.
    if (d.catalogue != m_catalogueDocument) {
        m_catalogueDocument = d.catalogue;
        std::shared_ptr<const NavigationCatalog> catalogue;
        if (d.catalogue)
            try {
                catalogue = std::make_shared<const NavigationCatalog>(
                    NavigationCatalog::fromJson(*d.catalogue, QUrl(VantorelConfig::platformOrigin())));
            } catch (const std::exception& error) {
                vnLog(u"[VN-NAV]",
                      QStringLiteral("sidebar catalogue unreadable (") + exceptionTypeName(error) + QLatin1Char(')'));
            }
        m_drawer->setCatalogue(std::move(catalogue));
    }
    m_drawer->setLoading(d.loading);
    m_drawer->setErrorMessage(d.error);
    m_drawer->setCurrentUrl(d.currentUrl);
    m_drawer->setDark(d.dark);

    // A sidebar shown for the first time asks for its menu once the current change is over.
    if (geometry.visible && !d.catalogue && !d.loading && !d.error)
        QTimer::singleShot(0, this, [this] {
            // Looked up again because the shell may have gone by the time the timer fires.
            if (WebviewShellState* s = workspace())
                s->retryDesktopSidebarCatalog(m_windowId, false);
        });

    // The comparison has to come before d is moved from.
    if (d == m_description && geometry == m_geometry && retained == m_retained)
        return;
    m_description = std::move(d);
    m_geometry = geometry;
    m_retained = retained;
    emit sidebarChanged();
}

} // namespace vantorel
