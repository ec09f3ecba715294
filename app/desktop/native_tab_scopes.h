#pragma once

#include "core/json.h"
#include "desktop/native_tab_requests.h"
#include "desktop/native_workspace_back_action.h"

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class NativeAssetControlTabRequest;
class NativeMaintenanceTabRequest;
/// An action a screen offers for a bottom bar; the workspace shows none today.
struct NativeBottomBarAction;

/// A host callback that keeps its identity: two scopes hold the same callback when they hold
/// the very same function object.
template <typename Signature>
using NativeScopeCallback = std::shared_ptr<const std::function<Signature>>;

/// Asks whether a tab may close now (an editor with unsaved changes asks the user).
using NativeCloseGuard = NativeScopeCallback<QCoro::Task<bool>()>;
/// Answers whether the screen is in a state in which an update may be prepared.
using NativeReadinessCheck = NativeScopeCallback<bool()>;

/// What a native screen inside a workspace tab reaches of its host: going back, its local back
/// step, the request that now describes it, close guards and the assistant panel. Immutable;
/// the shell makes a new one on every rebuild of the tab, and an unset callback makes its
/// operation do nothing.
struct NativeWorkspaceTabScope
{
    NativeScopeCallback<void()> onClose;
    NativeScopeCallback<void()> onBack;
    NativeScopeCallback<void(const std::optional<NativeWorkspaceBackAction>&)> onBackAction;
    QString backLabel;
    bool backShowsHome = false;
    bool backEnabled = false;
    bool navigationProvided = false;
    NativeScopeCallback<void(const NativeMapTabRequest&)> onMapRequest;
    NativeScopeCallback<void(bool)> onFleetPanelVisibility;
    /// A native area's tab reporting the request that now describes it, as the area writes it.
    NativeScopeCallback<void(const Json& request)> onAreaRequest;
    NativeScopeCallback<void(const NativeCloseGuard&)> onCloseGuard;
    NativeScopeCallback<void(const NativeCloseGuard&, const NativeReadinessCheck&)> onCloseGuardReadiness;
    NativeScopeCallback<void()> onToggleAiPanel;
    bool aiPanelVisible = false;
    bool bottomNavigationProvided = false;
    NativeScopeCallback<void(const QList<NativeBottomBarAction>&)> onBottomActions;
    NativeScopeCallback<void(bool)> onBottomBarHidden;

    /// The nearest scope of this kind around `item`, or none outside a workspace tab.
    static std::shared_ptr<const NativeWorkspaceTabScope> maybeOf(const QQuickItem* item);

    void close() const;
    void back() const;
    /// None clears the tab's local back step.
    void registerBackAction(const std::optional<NativeWorkspaceBackAction>& action) const;
    void updateMapRequest(const NativeMapTabRequest& request) const;
    void updateAreaRequest(const Json& request) const;
    // Defined beside each request type, in its area's folder, so this floor names no area.
    void updateMaintenanceRequest(const NativeMaintenanceTabRequest& request) const;
    void updateAssetControlRequest(const NativeAssetControlTabRequest& request) const;
    /// None clears the guard.
    void registerCloseGuard(const NativeCloseGuard& guard) const;
    void registerCloseGuardReadiness(const NativeCloseGuard& guard, const NativeReadinessCheck& readiness) const;
    void toggleAiPanel() const;

    /// Whether screens that depend on the scope see a change: any field differs from `previous`,
    /// callbacks by identity.
    bool updateShouldNotify(const NativeWorkspaceTabScope& previous) const;
};

/// Opens native history tabs from inside a tab, and for a history tab, retitles it and keeps
/// its current request.
struct NativeHistoryTabsScope
{
    NativeScopeCallback<bool(const NativeHistoryTabRequest&)> onOpen;
    NativeScopeCallback<void(const QString&)> onTitle;
    NativeScopeCallback<void(const NativeHistoryTabRequest&)> onRequest;

    static std::shared_ptr<const NativeHistoryTabsScope> maybeOf(const QQuickItem* item);

    /// False when the host cannot open one.
    bool open(const NativeHistoryTabRequest& request) const;
    void updateTitle(const QString& title) const;
    void updateRequest(const NativeHistoryTabRequest& request) const;

    bool updateShouldNotify(const NativeHistoryTabsScope& previous) const;
};

/// Opens pre-start answer tabs from inside a tab.
struct NativePrestartTabsScope
{
    NativeScopeCallback<bool(const NativePrestartTabRequest&)> onOpen;

    static std::shared_ptr<const NativePrestartTabsScope> maybeOf(const QQuickItem* item);

    /// False when the host opened nothing (tabs of an isolated user's session).
    bool open(const NativePrestartTabRequest& request) const;

    bool updateShouldNotify(const NativePrestartTabsScope& previous) const;
};

/// The item the shell wraps around a native tab's content: it carries the tab's scopes for the
/// screens inside (found through maybeOf by walking up the item tree) and sizes its children to
/// itself. Setting a scope notifies only when it changed for the screens.
class NativeTabScopeItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool inWorkspaceTab READ inWorkspaceTab NOTIFY workspaceScopeChanged)
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY workspaceScopeChanged)
    Q_PROPERTY(bool backShowsHome READ backShowsHome NOTIFY workspaceScopeChanged)
    Q_PROPERTY(bool backEnabled READ backEnabled NOTIFY workspaceScopeChanged)
    Q_PROPERTY(bool navigationProvided READ navigationProvided NOTIFY workspaceScopeChanged)
    Q_PROPERTY(bool aiPanelVisible READ aiPanelVisible NOTIFY workspaceScopeChanged)
    Q_PROPERTY(bool bottomNavigationProvided READ bottomNavigationProvided NOTIFY workspaceScopeChanged)

public:
    explicit NativeTabScopeItem(QQuickItem* parent = nullptr);

    void setWorkspaceScope(std::shared_ptr<const NativeWorkspaceTabScope> scope);
    void setHistoryScope(std::shared_ptr<const NativeHistoryTabsScope> scope);
    void setPrestartScope(std::shared_ptr<const NativePrestartTabsScope> scope);
    /// The workspace's map toolbar controller that a map screen publishes its label to; none
    /// outside a workspace that docks one.
    void setMapToolbar(QObject* controller);
    QObject* mapToolbar() const { return m_mapToolbar; }
    const std::shared_ptr<const NativeWorkspaceTabScope>& workspaceScope() const { return m_workspace; }
    const std::shared_ptr<const NativeHistoryTabsScope>& historyScope() const { return m_history; }
    const std::shared_ptr<const NativePrestartTabsScope>& prestartScope() const { return m_prestart; }

    /// The nearest item around `item` (itself included) that carries a workspace, history or
    /// pre-start scope.
    static NativeTabScopeItem* nearestWorkspace(const QQuickItem* item);
    static NativeTabScopeItem* nearestHistory(const QQuickItem* item);
    static NativeTabScopeItem* nearestPrestart(const QQuickItem* item);

    bool inWorkspaceTab() const { return m_workspace != nullptr; }
    QString backLabel() const { return m_workspace ? m_workspace->backLabel : QString(); }
    bool backShowsHome() const { return m_workspace && m_workspace->backShowsHome; }
    bool backEnabled() const { return m_workspace && m_workspace->backEnabled; }
    bool navigationProvided() const { return m_workspace && m_workspace->navigationProvided; }
    bool aiPanelVisible() const { return m_workspace && m_workspace->aiPanelVisible; }
    bool bottomNavigationProvided() const { return m_workspace && m_workspace->bottomNavigationProvided; }

    Q_INVOKABLE void back() const;
    Q_INVOKABLE void close() const;
    Q_INVOKABLE void toggleAiPanel() const;

signals:
    void workspaceScopeChanged();
    void historyScopeChanged();
    void prestartScopeChanged();
    void mapToolbarChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void fitChildren();

    std::shared_ptr<const NativeWorkspaceTabScope> m_workspace;
    std::shared_ptr<const NativeHistoryTabsScope> m_history;
    std::shared_ptr<const NativePrestartTabsScope> m_prestart;
    QPointer<QObject> m_mapToolbar;
};

} // namespace vantorel
