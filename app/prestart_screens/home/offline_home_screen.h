#pragma once

#include "core/generation.h"
#include "core/keyed_list_model.h"
#include "prestart/cache/cache_rows.h"
#include "prestart/queue/outbound_queue.h"
#include "prestart_screens/home/offline_home.h"
#include "prestart_screens/home/prestart_start.h"
#include "prestart_screens/parts/prestart_image_cache.h"
#include "prestart_screens/prestart_screen_services.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <optional>

namespace vantorel {

/// One tile of the pre-start home's asset list, as the view reads it.
struct PrestartHomeTile
{
    Q_GADGET
    Q_PROPERTY(qint64 assetId MEMBER assetId)
    Q_PROPERTY(QString reference MEMBER reference)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString serials MEMBER serials)
    Q_PROPERTY(QString owner MEMBER owner)
    Q_PROPERTY(QString imageUrl MEMBER imageUrl)
    Q_PROPERTY(QString photoLabel MEMBER photoLabel)
    Q_PROPERTY(bool offlineEligible MEMBER offlineEligible)
    Q_PROPERTY(bool favourite MEMBER favourite)

public:
    qint64 assetId = 0;
    QString reference;
    QString name;
    /// The sticker serials joined with ", "; empty without any.
    QString serials;
    /// The customer and the site that are not empty, joined with " - ".
    QString owner;
    QString imageUrl;
    /// The reference, or the name when the reference is empty.
    QString photoLabel;
    bool offlineEligible = true;
    bool favourite = false;

    qint64 key() const { return assetId; }
    bool operator==(const PrestartHomeTile&) const = default;
};

/// The asset list of the pre-start home, applied row by row.
class PrestartHomeTileModel : public KeyedListModel<PrestartHomeTile>
{
    Q_OBJECT

public:
    using KeyedListModel::KeyedListModel;
};

/// The pre-start home: the cached assets this device may pre-start (favourites first), their
/// search and sticker scan, how fresh the cache is and what waits in the queue; a tile's tap
/// starts a pre-start. Everything runs on the UI thread; loads overlap and only the newest one
/// is applied.
class OfflineHomeScreen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QAbstractItemModel* assets READ assets CONSTANT)
    Q_PROPERTY(vantorel::PrestartImageCache* imageCache READ imageCache CONSTANT)
    Q_PROPERTY(QUrl photoBase READ photoBase CONSTANT)
    Q_PROPERTY(QString backTooltip READ backTooltip CONSTANT)
    Q_PROPERTY(bool hasHistory READ hasHistory CONSTANT)
    Q_PROPERTY(bool hasWebPrestarts READ hasWebPrestarts CONSTANT)
    Q_PROPERTY(bool stale READ isStale NOTIFY changed)
    Q_PROPERTY(bool syncing READ isSyncing NOTIFY changed)
    Q_PROPERTY(bool busy READ isBusy NOTIFY changed)
    Q_PROPERTY(bool openingOnline READ isOpeningOnline NOTIFY changed)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString lastSyncText READ lastSyncText NOTIFY changed)
    Q_PROPERTY(QString staleNotice READ staleNotice NOTIFY changed)
    Q_PROPERTY(QString rejectedNotice READ rejectedNotice NOTIFY changed)
    Q_PROPERTY(QString awaitingNotice READ awaitingNotice NOTIFY changed)
    Q_PROPERTY(QString waitingNotice READ waitingNotice NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

public:
    /// `stack` shows the home; the scanner and the pre-start flow are pushed on it.
    OfflineHomeScreen(OfflineHomeInputs inputs, PrestartScreenServices services, RouteStack* stack,
                      QObject* parent = nullptr);
    ~OfflineHomeScreen() override;

    /// Loads the list, then refreshes the offline data once.
    void start();
    /// Drops every pending load and closes the image cache; nothing is applied afterwards.
    void end();

    QString searchText() const { return m_searchText; }
    /// Lists what matches at once (no delay).
    void setSearchText(const QString& text);
    QAbstractItemModel* assets() const { return m_tiles; }
    const QList<PrestartHomeTile>& tiles() const { return m_tiles->rows(); }
    PrestartImageCache* imageCache() const { return m_imageCache; }
    QUrl photoBase() const;
    QString backTooltip() const { return QStringLiteral("Back to ") + m_services.brandName; }
    bool hasHistory() const { return bool(m_inputs.openHistory); }
    bool hasWebPrestarts() const { return bool(m_inputs.openWebPrestarts); }
    bool isStale() const { return m_stale; }
    bool isSyncing() const { return m_syncing; }
    bool isBusy() const { return m_busy; }
    bool isOpeningOnline() const { return m_openingOnline; }
    /// The first load has been applied.
    bool isLoaded() const { return m_loaded; }
    QString message() const { return m_message.value_or(QString()); }
    QSet<qint64> favouriteIds() const { return m_favouriteIds; }
    QueueUiSummary queueSummary() const { return m_summary; }

    QString lastSyncText() const;
    QString staleNotice() const;
    QString rejectedNotice() const;
    QString awaitingNotice() const;
    QString waitingNotice() const;
    QString emptyText() const;

    /// The inputs changed (the router opened other stores or another account sync).
    void setInputs(OfflineHomeInputs inputs);

    // ---- what the view's controls do ----
    /// Runs one load of the list; awaited by tests.
    QCoro::Task<> load();
    /// Syncs the offline data; ignored while a refresh runs.
    QCoro::Task<> refresh();
    /// Starts a pre-start of the asset; ignored while busy.
    QCoro::Task<> openAsset(CachedAsset asset);
    /// Opens the code scanner and the asset of the scanned sticker.
    QCoro::Task<> scan();
    /// Opens the completed pre-starts, and the asset they answer.
    QCoro::Task<> openHistory();

    Q_INVOKABLE void refreshNow();
    Q_INVOKABLE void openTile(qint64 assetId);
    Q_INVOKABLE void scanNow();
    Q_INVOKABLE void openHistoryNow();
    Q_INVOKABLE void openWebPrestarts();
    Q_INVOKABLE void goBack();
    Q_INVOKABLE bool canGoBack() const;

signals:
    void searchTextChanged();
    void changed();

private:
    bool mounted() const { return !m_ended; }
    QCoro::Task<> startUp();
    QCoro::Task<> loadFavourites();
    void attachPreferencesSync();
    void detachPreferencesSync();
    bool favouritesAccountMatches() const;
    void clearFavourites();
    void applyTiles();
    PrestartFlowContext flowContext();

    OfflineHomeInputs m_inputs;
    PrestartScreenServices m_services;
    QPointer<RouteStack> m_stack;
    PrestartHomeTileModel* m_tiles;
    PrestartImageCache* m_imageCache = nullptr;

    QString m_searchText;
    QList<CachedAsset> m_assets;
    QHash<qint64, QString> m_serials;
    std::optional<SyncMetaRow> m_meta;
    bool m_stale = false;
    QueueUiSummary m_summary;
    QSet<qint64> m_favouriteIds;
    std::optional<qint64> m_favouritesAccount;
    QPointer<PrestartAccountSyncSource> m_attachedSync;
    QMetaObject::Connection m_syncedConnection;
    QMetaObject::Connection m_engineConnection;
    bool m_syncing = false;
    bool m_busy = false;
    bool m_openingOnline = false;
    bool m_loaded = false;
    bool m_ended = false;
    std::optional<QString> m_message;
    Generation m_loads;
    Generation m_favouriteLoads;
};

} // namespace vantorel
