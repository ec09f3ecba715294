#pragma once

#include "desktop/native_tab_requests.h"
#include "live_map/history/asset_history_screen.h"
#include "live_map/history/beacon_location_history.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class HistoryBookmarksStore;
class LiveMapApi;
class MapViewScope;
struct NativePrestartWorkspaceInputs;

/// The bookmarks' account check over a map account resolver: the verified account's namespace.
std::function<QCoro::Task<std::optional<QString>>()>
historyBookmarkAccount(std::function<QCoro::Task<MapViewScope>()> resolveAccount);

/// What a history tab is opened with; all given by its workspace.
struct NativeHistoryWorkspaceConfig
{
    /// The workspace's factory of platform clients (none: no expected session).
    std::function<std::unique_ptr<LiveMapApi>(std::optional<QString> expectedSession)> createApi;
    NativeHistoryTabRequest request;
    /// The tab's request changed (a window loaded or a view chosen): store it and retitle the tab.
    std::function<void(const NativeHistoryTabRequest&)> onRequestChanged;
    /// Told once when the platform no longer accepts the sign-in.
    std::function<void()> onSessionExpired;
    std::function<void()> onClose;
    AssetHistoryScreenServices services;
    /// The app's one bookmarks store (not owned) and the account check of its namespace; the
    /// screen keeps no bookmarks without both.
    HistoryBookmarksStore* bookmarkStore = nullptr;
    std::function<QCoro::Task<std::optional<QString>>()> bookmarkAccount;
    /// Fills what a pre-start's answers read through when they open as a page over the
    /// history, outside a workspace's tabs; none opens no page there.
    std::function<void(const NativePrestartTabRequest&, NativePrestartWorkspaceInputs&)> prestartPage;
};

/// The body of one history tab: the tab's own platform client, scoped to the asset's client,
/// and the history screen of its request, or the tag location history when the request asks for
/// Bluetooth history. Every window the screen loads and every view chosen
/// goes back into the request, so a saved workspace reopens the tab where it was.
class NativeHistoryWorkspace : public QObject
{
    Q_OBJECT
    Q_PROPERTY(vantorel::AssetHistoryScreenState* screen READ screen CONSTANT)
    Q_PROPERTY(QObject* tagHistory READ tagHistoryObject CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY requestChanged)

public:
    /// Throws std::invalid_argument when the factory makes no client.
    explicit NativeHistoryWorkspace(NativeHistoryWorkspaceConfig config, QObject* parent = nullptr);
    ~NativeHistoryWorkspace() override;

    /// None for a tag history.
    AssetHistoryScreenState* screen() const { return m_screen.get(); }
    /// None for a position history.
    BeaconLocationHistoryState* tagHistory() const { return m_tagHistory.get(); }
    QObject* tagHistoryObject() const { return m_tagHistory.get(); }
    LiveMapApi& api() const { return *m_api; }
    const NativeHistoryTabRequest& request() const { return m_request; }
    QString title() const { return m_request.title(); }

    /// The screen's description for a tab request; the asset is its id with the request's label
    /// as reference and name.
    static AssetHistoryScreen screenFor(const NativeHistoryTabRequest& request);

    static constexpr auto otherClientNote = "The live map is on another client. Compare another date for this "
                                            "asset, or return to its client to choose another asset.";
    static constexpr auto changedClientNote = "The live map changed clients. Compare another date for this "
                                              "asset, or return to its client to choose another asset.";
    static constexpr auto fleetFailedNote =
        "The fleet list could not load. You can still compare another date for this asset.";
    static constexpr auto accountChanged = "Your account changed. Reopen this history tab.";

signals:
    void requestChanged();

private:
    /// The fleet's assets for "Compare", while the platform's selected client is the history's.
    QCoro::Task<std::optional<HistoryComparisonCandidates>> comparisonCandidates();
    void store(NativeHistoryTabRequest request);
    void tellExpiry();
    void openTagHistory();

    NativeHistoryWorkspaceConfig m_config;
    NativeHistoryTabRequest m_request;
    std::unique_ptr<LiveMapApi> m_api;
    std::unique_ptr<AssetHistoryScreenState> m_screen;
    std::unique_ptr<BeaconLocationHistoryState> m_tagHistory;
    bool m_expiryTold = false;
};

} // namespace vantorel
