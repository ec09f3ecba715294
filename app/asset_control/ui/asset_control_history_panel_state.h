#pragma once

#include "asset_control/asset_control_history_models.h"
#include "asset_control/asset_control_history_panel.h"
#include "asset_control/ui/asset_control_history_rows.h"
#include "prestart/ui/asset_date_range_picker.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace vantorel {

class AssetControlWorkspace;
class NativeAssetControlHistoryApi;

/// One asset's change history or device log, read page by page through the workspace's history
/// client. It loads only while its part of the screen and the workspace are active and forgets
/// what it loaded when either stops; every page is checked to belong to the asset, its client
/// and the pages already loaded; a lost session or a refusal stops it until another asset.
class AssetControlHistoryPanelState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* workspace READ workspaceObject WRITE setWorkspace NOTIFY configurationChanged)
    Q_PROPERTY(QString assetId READ assetId WRITE setAssetId NOTIFY configurationChanged)
    /// Empty: pages may name any client.
    Q_PROPERTY(QString clientId READ clientId WRITE setClientId NOTIFY configurationChanged)
    /// "changes" or "deviceLog".
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY configurationChanged)
    /// The panel's part of the screen is shown.
    Q_PROPERTY(bool screenActive READ screenActive WRITE setScreenActive NOTIFY configurationChanged)
    Q_PROPERTY(bool active READ active NOTIFY stateChanged)
    Q_PROPERTY(bool pageLoading READ pageLoading NOTIFY stateChanged)
    Q_PROPERTY(bool moreLoading READ moreLoading NOTIFY stateChanged)
    Q_PROPERTY(bool blocked READ blocked NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(bool moreEnabled READ moreEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString datesLabel READ datesLabel NOTIFY stateChanged)
    Q_PROPERTY(bool hasDates READ hasDates NOTIFY stateChanged)
    Q_PROPERTY(QString fromDay READ fromDay NOTIFY stateChanged)
    Q_PROPERTY(QString toDay READ toDay NOTIFY stateChanged)
    Q_PROPERTY(QString timeZoneText READ timeZoneText NOTIFY stateChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY stateChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY stateChanged)
    Q_PROPERTY(QString startedText READ startedText NOTIFY stateChanged)
    Q_PROPERTY(QString refreshTip READ refreshTip NOTIFY configurationChanged)
    Q_PROPERTY(QString who READ who WRITE setWho NOTIFY filtersChanged)
    Q_PROPERTY(QString kindFilter READ kindFilter NOTIFY filtersChanged)
    Q_PROPERTY(QString whatFilter READ whatFilter NOTIFY filtersChanged)
    Q_PROPERTY(QString fieldFilter READ fieldFilter NOTIFY filtersChanged)
    /// Each chip: name ("Author", "Record", "Field"), text, tip, value and its menu's entries
    /// (value, label), "All …" first.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY stateChanged)
    /// The loaded page's columns: key, label and whether shown.
    Q_PROPERTY(QVariantList columnChoices READ columnChoices NOTIFY stateChanged)
    Q_PROPERTY(QObject* changes READ changesModel CONSTANT)
    Q_PROPERTY(QObject* deviceTable READ deviceTableModel CONSTANT)
    Q_PROPERTY(vantorel::AssetDateRangePicker* datePicker READ datePicker CONSTANT)
    /// The device table's headings in order: text and tip.
    Q_PROPERTY(QVariantList headings READ headings NOTIFY stateChanged)

public:
    static constexpr const char* otherAsset = "The change history did not match this asset.";
    static constexpr const char* otherDeviceAsset = "The device log did not match this asset.";
    static constexpr const char* otherClient = "The asset allocation changed. Reopen its history.";
    static constexpr const char* changesMoved = "The change history moved. Refresh before loading more.";
    static constexpr const char* recordsMoved = "The device records changed. Refresh before loading more.";

    explicit AssetControlHistoryPanelState(QObject* parent = nullptr);
    ~AssetControlHistoryPanelState() override;

    QObject* workspaceObject() const;
    void setWorkspace(QObject* workspace);
    const QString& assetId() const { return m_assetId; }
    void setAssetId(const QString& id);
    QString clientId() const { return m_clientId.value_or(QString()); }
    void setClientId(const QString& id);
    QString kind() const { return m_deviceLog ? QStringLiteral("deviceLog") : QStringLiteral("changes"); }
    void setKind(const QString& kind);
    bool screenActive() const { return m_screenActive; }
    void setScreenActive(bool active);

    bool active() const;
    bool pageLoading() const { return m_pageLoading; }
    bool moreLoading() const { return m_moreLoading; }
    bool blocked() const { return m_blocked; }
    QString errorText() const { return m_errorText.value_or(QString()); }
    /// A page of the shown kind is in.
    bool loaded() const { return m_deviceLog ? m_devicePage.has_value() : m_changesPage.has_value(); }
    bool hasMore() const;
    bool moreEnabled() const { return hasMore() && !m_moreLoading && !m_errorText; }
    QString datesLabel() const;
    bool hasDates() const { return m_dates.from() && m_dates.to(); }
    QString fromDay() const { return m_dates.from().value_or(QString()); }
    QString toDay() const { return m_dates.to().value_or(QString()); }
    QString timeZoneText() const;
    QString countText() const;
    QString emptyText() const;
    QString startedText() const;
    QString refreshTip() const;
    /// "change history" or "device log".
    QString label() const;
    const QString& who() const { return m_who; }
    void setWho(const QString& text);
    const QString& kindFilter() const { return m_kindFilter; }
    const QString& whatFilter() const { return m_whatFilter; }
    const QString& fieldFilter() const { return m_fieldFilter; }
    QVariantList chips() const;
    QVariantList columnChoices() const;
    QVariantList headings() const;
    AssetControlChangeItems* changesModel() const { return m_changeItems; }
    AssetControlDeviceLogTable* deviceTableModel() const { return m_table; }

    const QList<AssetControlChange>& loadedChanges() const { return m_changes; }
    const QList<AssetControlDeviceLogRecord>& loadedRecords() const { return m_records; }
    const std::optional<QSet<QString>>& visibleColumns() const { return m_visibleColumns; }
    const std::optional<AssetControlDeviceLogPage>& devicePage() const { return m_devicePage; }
    /// The last failure told to the embedder.
    std::exception_ptr lastFailure() const { return m_lastFailure; }

    /// The first page again (refresh, retry, the author's search).
    Q_INVOKABLE void load();
    Q_INVOKABLE void more();
    /// Opens the date range picker, preset to the range in force.
    Q_INVOKABLE void chooseDates();
    /// A picked range of days, "YYYY-MM-DD"; the device log refuses more than 31 of them and
    /// keeps what it shows.
    Q_INVOKABLE void takeDates(const QString& from, const QString& to);
    Q_INVOKABLE void clearDates();
    /// `chip` is "Author", "Record" or "Field"; an empty value stands for all.
    Q_INVOKABLE void chooseFilter(const QString& chip, const QString& value);
    Q_INVOKABLE void applyColumns(const QStringList& keys);
    /// The Log tab's answer to a failure: the workspace takes a lost session, and restarts on
    /// the same asset after a refusal.
    Q_INVOKABLE void reportToWorkspace();
    /// The column chooser opened or closed; a stopped panel closes it, and the date picker.
    Q_INVOKABLE void overlayOpened();
    Q_INVOKABLE void overlayClosed();
    bool overlayOpen() const { return m_overlayOpen || m_picker->isOpen(); }
    AssetDateRangePicker* datePicker() const { return m_picker; }

signals:
    void configurationChanged();
    void stateChanged();
    void filtersChanged();
    /// A failed load or further page; `sessionLost` and `status` (0 when none) come from it.
    void failed(const QString& sentence, bool sessionLost, int status);
    /// The picker or chooser that is open must close.
    void closeOverlay();

private:
    QCoro::Task<> loadFirst();
    QCoro::Task<> loadMore();
    /// Settles configuration and activity once the values of one pass are all set.
    void schedule();
    void settle();
    void invalidate();
    void failure(std::exception_ptr error, quint64 generation);
    bool current(quint64 generation) const;
    void checkOwner(const std::optional<QString>& pageClient) const;
    void showRows();
    QList<AssetControlDeviceLogColumn> shownColumns() const;

    QPointer<AssetControlWorkspace> m_workspace;
    NativeAssetControlHistoryApi* m_api = nullptr;
    QString m_assetId;
    std::optional<QString> m_clientId;
    bool m_deviceLog = false;
    bool m_screenActive = false;
    bool m_wasActive = false;
    // What the loaded pages were asked with; another of these starts afresh.
    NativeAssetControlHistoryApi* m_appliedApi = nullptr;
    QString m_appliedAsset;
    std::optional<QString> m_appliedClient;
    bool m_appliedDeviceLog = false;
    QString m_who;
    AssetControlHistoryDates m_dates;
    std::optional<AssetControlChangesFilter> m_appliedFilter;
    QString m_kindFilter;
    QString m_whatFilter;
    QString m_fieldFilter;
    std::optional<AssetControlChangesPage> m_changesPage;
    std::optional<AssetControlDeviceLogPage> m_devicePage;
    QList<AssetControlChange> m_changes;
    QList<AssetControlDeviceLogRecord> m_records;
    std::optional<QSet<QString>> m_visibleColumns;
    std::optional<QString> m_errorText;
    bool m_pageLoading = false;
    bool m_moreLoading = false;
    bool m_blocked = false;
    bool m_overlayOpen = false;
    bool m_settlePosted = false;
    quint64 m_loadGeneration = 0;
    std::exception_ptr m_lastFailure;
    AssetControlChangeItems* m_changeItems;
    AssetControlDeviceLogTable* m_table;
    AssetDateRangePicker* m_picker;
};

} // namespace vantorel
