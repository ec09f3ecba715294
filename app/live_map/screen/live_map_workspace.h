#pragma once

#include "live_map/screen/live_map_screen_state.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;

namespace vantorel {

class HistoryBookmarksStore;
class LiveMapApi;
class LiveMapApiControllerClient;
class NativePrestartTabRequest;
struct NativePrestartWorkspaceInputs;

/// What a live map tab is opened with; all given by the boot screen.
struct LiveMapWorkspaceConfig
{
    /// The boot screen's factory of platform clients (none: no expected session).
    std::function<std::unique_ptr<LiveMapApi>(std::optional<QString> expectedSession)> createApi;
    std::function<void(const QString& assetId)> onOpenAssetPage;
    std::function<void()> onSessionExpired;
    std::function<void()> onExit;
    std::function<QCoro::Task<MapViewScope>()> resolveAccount;
    MapViewPreferencesStore* viewStore = nullptr;
    /// Not owned; the app's one history bookmarks store, for the histories the map opens.
    HistoryBookmarksStore* bookmarkStore = nullptr;
    std::optional<NativeMapTabRequest> request;
    LiveMapScreenServices services;
    /// Present only where the account may use asset control.
    AssetControlRepositoryFactory createAssetControlRepository;
    /// Opens an asset's settings page in the workspace; present only where asset control is.
    std::function<QCoro::Task<>(QUrl address, std::function<bool()> isCurrent)> onOpenAssetSettings;
    /// Opens a map tab for the request, or brings forward the one that shows it; none opens
    /// nothing.
    std::function<void(const NativeMapTabRequest&)> onOpenMap;
    /// Opens an account search hit's asset map, history or pre-start.
    std::function<void(const NativeHubAction& action, const QString& label)> onNativeAction;
    /// Fills what a pre-start page pushed over the map reads through (its client factory and
    /// account check) when no workspace tab takes the request; none pushes no page.
    std::function<void(const NativePrestartTabRequest&, NativePrestartWorkspaceInputs&)> prestartPage;
};

/// The body of one live map tab: the tab's own platform client, made once, and the live map
/// screen over it. The screen closes the client when the tab (and with it this host) goes.
class LiveMapWorkspace : public QObject
{
    Q_OBJECT
    Q_PROPERTY(vantorel::LiveMapScreenState* screen READ screen CONSTANT)
    Q_PROPERTY(QUrl platformOrigin READ platformOrigin CONSTANT)

public:
    /// Throws std::invalid_argument when the factory makes no client.
    explicit LiveMapWorkspace(LiveMapWorkspaceConfig config, QObject* parent = nullptr);
    ~LiveMapWorkspace() override;

    LiveMapScreenState* screen() const { return m_screen.get(); }
    LiveMapApi& api() const { return *m_api; }
    const LiveMapWorkspaceConfig& config() const { return m_config; }
    QUrl platformOrigin() const;

    /// Whether openAssetOnMap can open anything.
    bool opensMaps() const { return bool(m_config.onOpenMap); }
    /// An asset this map does not hold, on a map of its own under `clientId`.
    void openAssetOnMap(const QString& assetId, const QString& clientId, const QString& label) const;

    /// The screen's view, owned by the caller; none when it cannot be made.
    QQuickItem* createView(QQmlEngine& engine);

    /// The screen's inputs for a tab request: the site, the asset or asset set and the view.
    static LiveMapScreenInputs inputsFor(const std::optional<NativeMapTabRequest>& request);

private:
    LiveMapWorkspaceConfig m_config;
    std::unique_ptr<LiveMapApi> m_api;
    std::unique_ptr<LiveMapApiControllerClient> m_client;
    std::unique_ptr<LiveMapScreenState> m_screen;
};

} // namespace vantorel
