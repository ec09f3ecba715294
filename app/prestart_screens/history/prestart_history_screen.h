#pragma once

#include "core/json.h"
#include "core/keyed_list_model.h"
#include "prestart/api/api_client.h"
#include "prestart/cache/cache_rows.h"
#include "prestart/queue/queue_db.h"
#include "prestart/ui/asset_date_range_picker.h"
#include "prestart_screens/history/prestart_history_rows.h"
#include "prestart_screens/prestart_screen_services.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vantorel {

class AssetCache;
class OutboundQueue;
class PrestartMediaReader;
class Route;
class RouteStack;

/// What the pre-start history is opened with. The readers decide the mode: with `loadHistory`
/// the person's pre-starts on this device and on the platform in one list (merged); else with
/// `assetId` one asset's newest pre-starts (asset); else every pre-start kept on this device.
struct PrestartHistoryInputs
{
    /// A page of the person's completed pre-starts on the platform (the reply object).
    using LoadHistory = std::function<QCoro::Task<Json>(std::optional<QDateTime> start, std::optional<QDateTime> end,
                                                        std::optional<QString> cursor, int limit)>;
    /// One platform pre-start's record by its id.
    using LoadDetail = std::function<QCoro::Task<Json>(qint64 prestartId)>;
    /// The bytes of a photo or signature path of a platform pre-start.
    using LoadMedia = std::function<QCoro::Task<QByteArray>(QString path)>;
    /// Whether a row kept on this device belongs to the person.
    using HistoryFilter = std::function<bool(const QueuedSubmission&)>;
    /// The asset's latest platform pre-starts through this device's handset client.
    using LoadAssetHistory = std::function<QCoro::Task<ApiResult>(qint64 assetId)>;

    /// Neither owned; both outlive the history. The cache only names assets.
    AssetCache* assetCache = nullptr;
    OutboundQueue* queue = nullptr;
    /// A refused row's detail offers "Start a new pre-start", which closes the history with the
    /// row's asset id.
    bool allowStartNew = false;
    LoadHistory loadHistory;
    LoadDetail loadDetail;
    LoadMedia loadMedia;
    /// The person whose platform history is expected; a page for anyone else is a sign-in failure.
    std::optional<qint64> websiteUserId;
    /// Without it the merged list keeps no row of this device.
    HistoryFilter historyFilter;
    std::optional<qint64> assetId;
    /// The app bar title of the device and asset lists; empty: "Completed pre-starts".
    QString title;
    /// Asset list only; empty: only this device's rows are shown.
    LoadAssetHistory loadAssetHistory;
};

/// The rows of a history list, applied as changes.
class PrestartHistoryRowModel : public KeyedListModel<PrestartHistoryRow>
{
    Q_OBJECT

public:
    using KeyedListModel::KeyedListModel;
};

/// The pre-start history in one of its three modes. The device and asset lists load once on
/// opening and again after a row's detail closes; the merged list refreshes on opening, on a
/// period change and on request, pages on with the platform's cursor, and merges, de-duplicates
/// and sorts once per change of its data, never per redraw. Everything runs on the UI thread;
/// a read that returns after a newer refresh, or after the screen ended, changes nothing.
class PrestartHistoryScreen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Mode mode READ mode CONSTANT)
    /// The merged list (periods, paging, refresh) rather than a device or asset list.
    Q_PROPERTY(bool merged READ merged CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QAbstractItemModel* rows READ rowModel CONSTANT)
    /// Device and asset lists: the first read has not ended.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString emptyHeading READ emptyHeading NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    /// The asset list's note when the platform could not be reached; else empty.
    Q_PROPERTY(QString serverNote READ serverNote NOTIFY changed)
    /// Merged list: the period (an index of periodLabels), the range and its text.
    Q_PROPERTY(int period READ period NOTIFY changed)
    Q_PROPERTY(QStringList periodLabels READ periodLabels CONSTANT)
    Q_PROPERTY(QString rangeText READ rangeText NOTIFY changed)
    Q_PROPERTY(bool serverLoading READ serverLoading NOTIFY changed)
    Q_PROPERTY(bool deviceLoading READ deviceLoading NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(bool signInNeeded READ signInNeeded NOTIFY changed)
    Q_PROPERTY(QString serverMessage READ serverMessage NOTIFY changed)
    Q_PROPERTY(QString deviceMessage READ deviceMessage NOTIFY changed)
    /// A next page is offered ("Load more").
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(vantorel::AssetDateRangePicker* picker READ picker CONSTANT)

public:
    enum class Mode { device, asset, merged };
    Q_ENUM(Mode)
    enum class Period { today, week, month, all, custom };
    Q_ENUM(Period)

    using Range = std::optional<std::pair<QDate, QDate>>;

    static constexpr int pageSize = 25;

    /// `stack` shows the details; it outlives the screen.
    PrestartHistoryScreen(PrestartHistoryInputs inputs, PrestartScreenServices services, RouteStack* stack,
                          QObject* parent = nullptr);
    ~PrestartHistoryScreen() override;

    /// The route that shows the history; a start-new choice pops it with the asset id.
    void setRoute(Route* route);
    /// Loads (device and asset lists) or refreshes (merged list).
    void start();
    /// The screen's route closed: every read still running is dropped.
    void end();

    Mode mode() const { return m_mode; }
    bool merged() const { return m_mode == Mode::merged; }
    QString title() const { return m_title; }
    PrestartHistoryRowModel* rowModel() const { return m_rows; }
    bool loading() const { return m_loading; }
    QString emptyHeading() const;
    QString emptyText() const;
    QString serverNote() const;
    int period() const { return int(m_period); }
    static QStringList periodLabels();
    Range range() const { return m_range; }
    QString rangeText() const;
    bool serverLoading() const { return m_serverLoading; }
    bool deviceLoading() const { return m_deviceLoading; }
    bool loadingMore() const { return m_loadingMore; }
    bool signInNeeded() const { return m_signInNeeded; }
    QString serverMessage() const { return m_serverMessage.value_or(QString()); }
    QString deviceMessage() const { return m_deviceMessage.value_or(QString()); }
    bool hasMore() const { return m_nextCursor.has_value(); }
    AssetDateRangePicker* picker() const { return m_picker; }
    /// The merged list's platform entries as applied (after de-duplication).
    const std::vector<Json>& serverEntries() const { return m_serverEntries; }
    const std::vector<QueuedSubmission>& deviceRows() const { return m_deviceRows; }

    /// Sets the period (a custom one through the picker) and refreshes; also when unchanged.
    Q_INVOKABLE void choosePeriod(int period);
    QCoro::Task<> refresh();
    Q_INVOKABLE void refreshNow();
    QCoro::Task<> loadMore();
    Q_INVOKABLE void loadMoreNow();
    /// The banner's Retry: the held page again, else a refresh.
    Q_INVOKABLE void retry();
    /// Opens the detail of the row at `index` of the list.
    QCoro::Task<> openRow(int index);
    Q_INVOKABLE void openRowNow(int index);

signals:
    void changed();

private:
    QCoro::Task<> loadDeviceList();
    QCoro::Task<> loadAssetServer(qint64 assetId);
    QCoro::Task<QHash<qint64, CachedAsset>> lookUpAssets(std::vector<qint64> ids, bool together);
    QCoro::Task<> loadLocal(int generation);
    QCoro::Task<> fetchPage(int generation, std::optional<QString> cursor);
    void setPeriod(Period period, Range range);
    bool stale(int generation) const;
    void rebuildRows();
    QCoro::Task<> openDeviceRow(QueuedSubmission submission);
    QCoro::Task<> openServerRow(Json entry);
    QDate today() const;

    PrestartHistoryInputs m_inputs;
    PrestartScreenServices m_services;
    QPointer<RouteStack> m_stack;
    QPointer<Route> m_route;
    Mode m_mode;
    QString m_title;
    PrestartHistoryRowModel* m_rows;
    AssetDateRangePicker* m_picker;
    PrestartMediaReader* m_mediaReader = nullptr;
    bool m_ended = false;

    std::vector<QueuedSubmission> m_deviceRows;
    QHash<qint64, CachedAsset> m_assets;
    std::vector<Json> m_serverEntries;
    std::vector<prestart_history::PreparedDeviceRow> m_preparedDevice;
    std::vector<prestart_history::PreparedServerEntry> m_preparedServer;

    // Device and asset lists.
    bool m_loading = true;
    bool m_serverTried = false;
    bool m_serverReached = false;

    // Merged list.
    Period m_period = Period::month;
    Range m_range;
    std::optional<QString> m_nextCursor;
    QSet<QString> m_usedCursors;
    bool m_deviceLoading = true;
    bool m_serverLoading = true;
    bool m_loadingMore = false;
    bool m_signInNeeded = false;
    std::optional<QString> m_serverMessage;
    std::optional<QString> m_deviceMessage;
    int m_generation = 0;
};

/// Pushes the history ("prestart-history", inside the theme host) and waits until it closes:
/// the asset id to start a new pre-start for, or none.
QCoro::Task<std::optional<qint64>> openPrestartHistory(RouteStack& stack, PrestartHistoryInputs inputs,
                                                       PrestartScreenServices services);

} // namespace vantorel
