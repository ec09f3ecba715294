#pragma once

#include "boot/web_workspace_handle.h"
#include "navigation/frame_source.h"
#include "webview/webview_shell_state.h"

#include <QPointer>
#include <QQmlEngine>

#include <memory>

class QQmlEngine;
class QQuickItem;

namespace vantorel {

/// The web workspace as the boot screen drives it: a WebviewShellState with its view,
/// configured from the boot screen's inputs.
class WebviewWorkspace : public WebWorkspaceHandle
{
    Q_OBJECT

public:
    /// `engine` builds the view; without one there is no view (headless use).
    WebviewWorkspace(WebWorkspaceConfig config, WebviewShellServices services, QQmlEngine* engine = nullptr,
                     QObject* parent = nullptr);
    ~WebviewWorkspace() override;

    WebviewShellState& state() { return *m_state; }

    QQuickItem* view() const override;
    void setInputs(const WebWorkspaceInputs& inputs) override;
    bool hasOpenTabs() const override;
    void openTab(const QUrl& address, bool offerNative) override;
    void openFromHome(const std::function<void()>& open) override;
    void openDeepLink(const QUrl& address) override;
    void openLiveMapTab() override;
    void openNativeMapTab(const NativeMapTabRequest& request) override;
    void openNativeHistoryTab(const NativeHistoryTabRequest& request) override;
    bool openNativeTab(const QString& kind, const Json& request) override;
    QCoro::Task<std::optional<SavedTabsRestoreResult>> restoreWorkspace(SavedTabsAccount account) override;
    QCoro::Task<SavedTabsRestoreResult> restoreSavedTabs(QList<SavedTabEntry> tabs,
                                                         std::optional<QString> selectedTabId) override;
    void cancelWorkspaceRestoration() override;
    void activateWorkspaceRecovery(const SavedTabsAccount& account) override;
    void deactivateWorkspace() override;
    QList<SearchableWorkspaceTab> searchableTabs() const override;
    void selectTab(const QString& id) override;
    std::optional<QVariantList> primaryNavigationCatalog() const override;

    /// The workspace key of a signed-in account.
    static WorkspaceAccount workspaceAccount(const SavedTabsAccount& account);
    /// Captured tabs as the saved-tab entries the save dialog takes: fresh ids, the focused
    /// tab's entry selected, tabs without a reusable address counted as skipped.
    static SavedTabsSnapshot savedTabsSnapshot(const QList<WorkspaceTabSnapshot>& captured, int offered,
                                               const std::optional<QString>& focusedTabId);

private:
    WebviewShellConfig shellConfig(const WebWorkspaceInputs& inputs) const;
    /// A live map tab's content: its host and the screen's view; none without a map host.
    QObject* buildLiveMap(const std::optional<NativeMapTabRequest>& request) const;
    /// A history tab's content: its host and the screen's view; none without a map host.
    QObject* buildHistory(const NativeHistoryTabRequest& request) const;
    /// A pre-start tab over the map host's client factory and account check.
    QObject* buildArea(const QString& kind, const Json& request) const;
    QObject* buildPrestart(const NativePrestartTabRequest& request) const;

    WebWorkspaceConfig m_config;
    QPointer<QQmlEngine> m_engine;
    Clock* m_clock = nullptr;
    // The map screens' "after the frame", on the workspace's frames.
    std::unique_ptr<PostFrameCallbacks> m_mapFrames;
    std::unique_ptr<WebviewShellState> m_state;
    QPointer<QQuickItem> m_view;
    // The home's menu of the primary session's catalogue, read again only when that changes.
    mutable std::optional<Json> m_homeMenuDocument;
    mutable std::optional<QVariantList> m_homeMenu;
};

} // namespace vantorel
