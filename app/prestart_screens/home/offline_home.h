#pragma once

#include "prestart/cache/cache_rows.h"
#include "prestart_screens/prestart_screen_services.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

class AssetCache;
class OnlinePrestartApi;
class OutboundQueue;
class RouteStack;

/// The account sync of the signed-in account as the pre-start home follows it; the start-up
/// router adapts its map preferences sync to this.
class PrestartAccountSyncSource : public QObject
{
    Q_OBJECT

public:
    struct Engine
    {
        /// The engine's platform origin (scheme, host and port).
        QString origin;
        qint64 websiteUserId = 0;
    };

    using QObject::QObject;

    /// The engine of the signed-in account, or none.
    virtual std::optional<Engine> engine() const = 0;

signals:
    /// Another engine, or none, took the place of the last.
    void engineChanged();
    /// The engine's status became synced.
    void synced();
};

/// What the start-up router opens the pre-start home with.
struct OfflineHomeInputs
{
    /// None owned; all outlive the home.
    AssetCache* assetCache = nullptr;
    OutboundQueue* queue = nullptr;
    /// The native online pre-start client as the router offers it now: none while the platform
    /// does not serve live pre-starts. Asked at each start, so the home follows the capability
    /// while it is open; empty: never online.
    std::function<QCoro::Task<OnlinePrestartApi*>()> onlineApi;
    std::function<QCoro::Task<bool>()> hasSignal;
    /// Drains, syncs or enrols the device; a sentence for the person, or none on success.
    std::function<QCoro::Task<std::optional<QString>>()> refreshOfflineData;
    std::function<void(const CachedAsset&)> openWebPrestart;
    /// Empty: no such button.
    std::function<void()> openWebPrestarts;
    std::function<void()> openWebInductions;
    /// The favourite asset ids of an account; empty: no favourites.
    std::function<QCoro::Task<QSet<qint64>>(qint64 websiteUserId)> loadFavouriteAssetIds;
    PrestartAccountSyncSource* accountSync = nullptr;
    std::function<bool()> isCurrent;
    PrestartAccessGeneration* accessGeneration = nullptr;
    /// Opens the completed pre-starts and answers an asset id to start anew, or none; empty
    /// until the history screens exist: no history buttons then.
    std::function<QCoro::Task<std::optional<qint64>>()> openHistory;
};

/// Pushes the pre-start home ("prestart-home", inside the theme host) and waits until it closes.
QCoro::Task<> openOfflineHome(RouteStack& stack, OfflineHomeInputs inputs, PrestartScreenServices services);

} // namespace vantorel
