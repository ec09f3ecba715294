#pragma once

#include "webview/navigation/desktop_native_sidebar.h"
#include "webview/navigation/mobile_workspace_drawer.h"
#include "webview/workspace_view_state.h"

#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vantorel {

/// The state a window's desktop native sidebar binds to: where the sidebar stands for the width
/// the view gives it (shown, docked or floating with a scrim, kept built once shown) and the
/// drawer of the selected tab's menu, whose choices go back to the workspace.
class WorkspaceNativeSidebar : public WorkspaceViewState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int windowId READ windowId WRITE setWindowId NOTIFY inputsChanged)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY inputsChanged)
    Q_PROPERTY(bool visible READ isVisible NOTIFY sidebarChanged)
    Q_PROPERTY(bool docked READ docked NOTIFY sidebarChanged)
    Q_PROPERTY(bool retained READ retained NOTIFY sidebarChanged)
    Q_PROPERTY(bool scrim READ scrim NOTIFY sidebarChanged)
    Q_PROPERTY(double sidebarWidth READ sidebarWidth NOTIFY sidebarChanged)
    Q_PROPERTY(double slotWidth READ slotWidth NOTIFY sidebarChanged)
    Q_PROPERTY(double contentInset READ contentInset NOTIFY sidebarChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY sidebarChanged)
    Q_PROPERTY(bool homeEnabled READ homeEnabled NOTIFY sidebarChanged)
    Q_PROPERTY(bool dashSelected READ dashSelected NOTIFY sidebarChanged)
    Q_PROPERTY(bool appsSelected READ appsSelected NOTIFY sidebarChanged)
    Q_PROPERTY(QObject* drawer READ drawerObject CONSTANT)

public:
    explicit WorkspaceNativeSidebar(QObject* parent = nullptr);

    int windowId() const { return m_windowId; }
    void setWindowId(int windowId);
    double availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(double width);

    bool isVisible() const { return m_geometry.visible; }
    bool docked() const { return m_geometry.docked; }
    bool retained() const { return m_retained; }
    bool scrim() const { return m_geometry.visible && !m_geometry.docked; }
    double sidebarWidth() const { return m_geometry.width; }
    double slotWidth() const;
    double contentInset() const { return m_geometry.contentInset; }
    bool dark() const { return m_description.dark; }
    bool homeEnabled() const { return m_description.homeEnabled; }
    bool dashSelected() const { return m_description.dashSelected; }
    bool appsSelected() const { return m_description.appsSelected; }
    MobileWorkspaceDrawer* drawer() const { return m_drawer; }
    QObject* drawerObject() const { return m_drawer; }

    /// "home", "dash" or "apps".
    Q_INVOKABLE void quickAction(const QString& action);
    /// A tap on the scrim of a floating sidebar, or the logo's dashboard.
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void openDashboard() { quickAction(QStringLiteral("dash")); }
    Q_INVOKABLE void retry();

signals:
    void sidebarChanged();

private:
    void refresh() override;
    std::optional<double> viewport() const;

    int m_windowId = 0;
    double m_availableWidth = 0;
    bool m_retained = false;
    DesktopSidebarDescription m_description;
    WorkspaceNativeSidebarGeometry m_geometry;
    std::optional<Json> m_catalogueDocument;
    MobileWorkspaceDrawer* m_drawer;
};

} // namespace vantorel
