#pragma once

#include "core/json.h"

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickItem;

namespace vantorel {

class AppLifecycle;
class AreaClientSession;
class Clock;
class HistoryBookmarksStore;
class LiveMapApi;
class MapViewPreferencesStore;
class MapViewScope;
class NativeHistoryTabRequest;
class NativeMapTabRequest;
class NativePreferencesSync;

struct NativeHubAction;
struct NativeWorkspaceTabScope;

/// What the tabs of a native area reach of the boot screen that hosts them. The boot screen is
/// the one implementation; each area's tabs take what they need, so the boot screen names no
/// area's types.
class NativeAreaHost
{
public:
    virtual ~NativeAreaHost() = default;

    /// The sign-in generation now, for a tab to capture.
    virtual quint64 sessionGeneration() const = 0;
    /// The boot screen is still mounted and `generation` is still its sign-in generation.
    virtual bool stillCurrent(quint64 generation) const = 0;
    /// The session an area's client is made in.
    virtual std::shared_ptr<AreaClientSession> clientSession() = 0;
    virtual bool areaAvailable(const QString& kind) const = 0;
    /// Signs out as expired.
    virtual void signOutExpired() = 0;
    virtual void openMap(const NativeMapTabRequest& request) = 0;
    virtual void openHistory(const NativeHistoryTabRequest& request) = 0;
    virtual void openHubAction(const NativeHubAction& action, const QString& label) = 0;
    /// An address on the platform's origin, in the web workspace.
    virtual void openWeb(const QUrl& address) = 0;
    /// An asset's settings page, while `generation` holds.
    virtual QCoro::Task<> openAssetSettings(QUrl address, quint64 generation) = 0;
    /// Opens a tab of another area, behind its account check.
    virtual void openArea(const QString& kind, const Json& request) = 0;
    /// The newest pre-start of an asset; none when there is none or it cannot be asked.
    virtual QCoro::Task<std::optional<Json>> latestPrestart(QString assetId) = 0;
    /// A platform client, pinned to `expectedSession` when given; none once the screen is gone.
    virtual std::unique_ptr<LiveMapApi> createClient(std::optional<QString> expectedSession) = 0;
    /// The app's one history bookmarks store.
    virtual HistoryBookmarksStore& historyBookmarks() = 0;
    /// The app's one map view store.
    virtual MapViewPreferencesStore& mapPreferences() = 0;
    virtual QCoro::Task<MapViewScope> verifyMapAccount() = 0;
    /// The verified account's preference sync engine; none without one.
    virtual NativePreferencesSync* accountSync() const = 0;
    /// The application-support directory.
    virtual QString supportDirectory() const = 0;
    virtual Clock& clock() const = 0;
    /// None counts the app as in the foreground.
    virtual AppLifecycle* lifecycle() const = 0;
};

/// What one tab's builder is given besides its request.
struct NativeAreaTabContext
{
    QQmlEngine& engine;
    /// The scope of the tab the content is in now; none before it is placed, or outside a tab.
    std::function<std::shared_ptr<const NativeWorkspaceTabScope>()> scope;
};

/// One area's tabs of one boot screen: made with the boot screen, and holding what its tabs
/// share (stores, holders).
class NativeAreaTabs
{
public:
    virtual ~NativeAreaTabs() = default;
    /// The content of a tab for a request the area read; none when it cannot be made.
    virtual QQuickItem* build(const Json& request, const NativeAreaTabContext& context) = 0;
    /// The verified account's sync engine may be another one now.
    virtual void accountSyncChanged() { }
};

using NativeAreaTabsFactory = std::function<std::unique_ptr<NativeAreaTabs>(NativeAreaHost& host)>;
/// The tab builders of the app's areas, by tab kind.
using NativeAreaTabFactories = std::map<QString, NativeAreaTabsFactory>;

} // namespace vantorel
