#pragma once

#include "asset_control/asset_control_access.h"
#include "asset_control/asset_control_models.h"
#include "asset_control/asset_control_scope.h"
#include "live_map/client/map_favourites.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

/// The account's favourites where the live map keeps them (its map view document), so a star
/// set on either side is the same star. The live map's sync folder makes one over its store.
struct AssetControlFavouriteStore
{
    /// The namespace of the map account ("<origin>|<website user id>").
    QString accountNamespace;
    /// Every favourite, after the account's entries were synchronised when a sync runs.
    std::function<QCoro::Task<QList<MapFavouriteRef>>()> loadAll;
    /// Every favourite as the stored document has it, without a network round.
    std::function<QCoro::Task<QList<MapFavouriteRef>>()> loadCached;
    /// Adds (true) or removes one favourite and queues its sync entry.
    std::function<QCoro::Task<>(QString assetId, std::optional<QString> clientId, bool favourite)> setFavourite;
};

/// The holder of the signed-in account's sync engine, as asset control follows it: which
/// engine it holds now (none is null; one engine is told from another by its address), and
/// that engine's account, end and state. The live map's sync folder implements it over its
/// engine, which asset control does not name.
class AssetControlSyncHolder : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QObject* engine() const = 0;
    /// The engine's account namespace.
    virtual QString engineNamespace(QObject* engine) const = 0;
    virtual bool engineDisposed(QObject* engine) const = 0;
    /// Whether the engine's last run completed in step with the platform.
    virtual bool engineSynced(QObject* engine) const = 0;

signals:
    /// The held engine changed.
    void engineChanged();
    /// The status of `engine` changed.
    void engineStatusChanged(QObject* engine);
};

/// The workspace's copy of the account's favourite assets, kept in step with the map view
/// document the live map shows: read when started and again after a completed sync round,
/// toggled one asset at a time. changed() follows every visible change. A run (start to pause)
/// never hands its results to a later run; a toggle drops a running read's result and asks for
/// a new one.
class AssetControlFavourites : public QObject
{
    Q_OBJECT

public:
    /// Completes while the asset-control session is the one the workspace opened, else fails
    /// with an AssetControlException.
    using SessionCheck = std::function<QCoro::Task<>()>;
    using Failure = std::function<void(const AssetControlException&)>;

    /// `holder` may be null (no account sync) and must outlive this object otherwise.
    AssetControlFavourites(AssetControlSyncHolder* holder, Failure onFailure, AssetControlFavouriteStore store,
                           SessionCheck sessionCheck, QObject* parent = nullptr);
    ~AssetControlFavourites() override;

    QCoro::Task<> start();
    /// Reads the references (from the stored document when `cached`).
    QCoro::Task<> refresh(bool cached = false);
    /// Adds the asset, or removes every reference that matches it; true when the change was
    /// saved. Refused (false) before the first read, while stopped, and while a toggle of the
    /// same asset is being saved.
    QCoro::Task<bool> toggle(QString assetId, std::optional<QString> clientId);
    void pause();
    void dispose();

    /// A reference matches when its asset id is the asset's and it has no client id or the
    /// asset's.
    bool isFavourite(const QString& assetId, const std::optional<QString>& clientId) const;
    bool isPending(const QString& assetId) const { return m_pending.contains(assetId); }

    /// In the order they were read; no two with the same key.
    const QList<MapFavouriteRef>& references() const { return m_references; }
    bool isStarted() const { return m_started; }
    bool isDisposed() const { return m_disposed; }
    bool isLoaded() const { return m_loaded; }
    bool isLoading() const { return m_loading; }
    const std::optional<AssetControlException>& lastFailure() const { return m_lastFailure; }

    static constexpr const char* failedSentence = "Could not load or save favourites. Your saved stars have been kept.";

signals:
    void changed();

private:
    /// True when the bound engine changed.
    bool bindSync();
    void onHolderChanged();
    void onEngineStatus(QObject* engine);
    void drain();
    void report(const AssetControlException& failure);
    QList<MapFavouriteRef> matching(const QString& assetId, const std::optional<QString>& clientId) const;

    QPointer<AssetControlSyncHolder> m_holder;
    Failure m_onFailure;
    AssetControlFavouriteStore m_store;
    SessionCheck m_sessionCheck;

    QList<MapFavouriteRef> m_references;
    QSet<QString> m_pending;
    QPointer<QObject> m_bound;
    bool m_started = false;
    bool m_disposed = false;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_refreshRequested = false;
    bool m_syncedReadPending = false;
    quint64 m_refreshGeneration = 0;
    quint64 m_runGeneration = 0;
    std::optional<AssetControlException> m_lastFailure;
};

/// The favourites-only view: every favourite asset found, the page of those that pass the
/// category and status filter, and the category counts under the status filter. Built in
/// memory, so a filter change needs no request.
struct AssetControlFavouriteQuery
{
    QList<AssetControlAsset> assets;
    AssetControlPage page;
    AssetControlCategories categories;

    /// The query of `assets` (in their order) under a category filter ("all", "uncategorised" or
    /// a category id) and a status, with the search, scope and sort it was read for.
    static AssetControlFavouriteQuery build(QList<AssetControlAsset> assets, const QString& category,
                                            const QString& search, const AssetControlScope& scope, const QString& sort,
                                            AssetControlStatus status);
    /// The same assets, search, scope and sort under another filter; a category filter outside
    /// the rules is refused (AssetControlFormatError).
    AssetControlFavouriteQuery filter(const QString& category, AssetControlStatus status) const;
};

/// Reads the favourite assets of `references` under `scope` through the client: pages of 100
/// assets of every status, filtered and sorted on the platform (`sort` when the sorting feature
/// is on, else "reference") when either feature is on, until every favourite was seen or the
/// list ends. Each page must echo what was asked. Fails with AssetControlArgumentError for a
/// search over 120 characters (once trimmed) or with a control character, with
/// AssetControlFormatError for a page that breaks a rule, and with AssetControlException "The
/// favourite view changed. Refresh to update the list." as soon as `stillCurrent` says no (it
/// is asked before and after every request). No references make no request.
QCoro::Task<AssetControlFavouriteQuery>
loadAssetControlFavouriteQuery(bool categoriesEnabled, QList<MapFavouriteRef> references,
                               std::function<bool()> stillCurrent, QString query, AssetControlRepository& client,
                               AssetControlScope scope, QString sort, bool sortingEnabled,
                               AssetControlHierarchyVisibility visibility);

/// The counts of a favourites-only view per hierarchy node: a zero entry for "all" and for each
/// of `scopes`, and each distinct asset counted once under every one of its nodes that has an
/// entry.
AssetControlHierarchyCounts assetControlFavouriteHierarchyCounts(const QList<AssetControlAsset>& assets,
                                                                 const QList<AssetControlScope>& scopes);

} // namespace vantorel
