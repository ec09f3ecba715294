#pragma once

#include "native_hub/native_hub_api.h"
#include "native_hub/native_hub_models.h"
#include "native_hub/native_hub_selection.h"
#include "native_hub/native_inbox_items.h"
#include "native_hub/native_notification_client_picker.h"

#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

class Clock;
class NativeHubActiveFlag;
class Timer;

/// The push target the router sets while the hub is shown: the notification most recently
/// opened on the device, or none.
class NativeNotificationTargetValue : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    const std::optional<NativeNotificationTarget>& value() const { return m_value; }
    /// Notifies on every set, the same target again included: opening it again opens it again.
    void setValue(std::optional<NativeNotificationTarget> value);

signals:
    void valueChanged();

private:
    std::optional<NativeNotificationTarget> m_value;
};

/// A signal without arguments of some object, as an input the screen listens to.
struct NativeHubSignal
{
    QPointer<QObject> sender;
    QMetaMethod signal;

    template <typename Sender>
    static NativeHubSignal of(Sender* sender, void (Sender::*signal)())
    {
        return {sender, QMetaMethod::fromSignal(signal)};
    }
    bool operator==(const NativeHubSignal& other) const
    {
        return sender == other.sender && signal == other.signal;
    }
};

/// What the statistics page of an alert is opened with.
struct NativeInboxStatisticsRequest
{
    NativeNotificationStatisticsAction action;
    /// The inbox's client, or "all".
    QString clientId;
    /// Its name, or "All clients".
    QString clientName;
};

/// What the inbox screen is built with; the router may build it again with new ones.
struct NativeInboxInputs
{
    /// Not owned; the router keeps it while the screen shows it.
    NativeHubApi* api = nullptr;
    std::optional<QString> initialItemId;
    /// The hub's unread total for the app's count.
    std::function<void(int)> onUnreadCount;
    std::function<void()> onOpenDeviceAlerts;
    /// One emission each time the host reports that the inbox changed.
    NativeHubSignal inboxChanges;
    /// Not owned.
    QPointer<NativeNotificationTargetValue> notificationTarget;
    /// Runs one push test and gives the sentence to show.
    std::function<QCoro::Task<QString>()> onTestPush;
    /// The sentence that stops a push test (the enrolment's reason, or the set-up guide without
    /// an enrolment), or none when a test can run; read again on each `deviceAlertStateChanged`.
    std::function<std::optional<QString>()> testPushBlocker;
    NativeHubSignal deviceAlertStateChanged;
    /// Opens the statistics page over the inbox; gives what that page picked, if anything.
    std::function<QCoro::Task<std::optional<NativeHubSelection>>(NativeInboxStatisticsRequest, NativeHubActiveFlag*)>
        openStatistics;
    /// Whether the inbox's page is the top one (a page opened over it is not).
    std::function<bool()> isCurrentPage;
};

/// The notification hub's inbox: the alert feed of the signed-in account (all or unread, one
/// client, or the one notification a push opened), the summary of its other notifications, the
/// changes made to alerts one by one and in bulk, and the push test. Every asynchronous result is
/// applied only while the screen is shown, its generation unchanged and its hub client the same
/// object. It closes with `selected` for the router to open.
class NativeInboxScreen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(vantorel::NativeInboxItems* items READ items CONSTANT)
    // The feed.
    Q_PROPERTY(bool loading READ loading NOTIFY feedChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY feedChanged)
    Q_PROPERTY(QString error READ error NOTIFY feedChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY feedChanged)
    Q_PROPERTY(bool unreadOnly READ unreadOnly NOTIFY feedChanged)
    Q_PROPERTY(bool narrowedToOne READ narrowedToOne NOTIFY feedChanged)
    Q_PROPERTY(int unreadCount READ unreadCountOrMinus NOTIFY feedChanged)
    Q_PROPERTY(bool offersUnacknowledge READ offersUnacknowledge NOTIFY feedChanged)
    Q_PROPERTY(bool offersAcknowledge READ offersAcknowledge NOTIFY feedChanged)
    Q_PROPERTY(qint64 cardEpoch READ cardEpoch NOTIFY feedChanged)
    // Busy states.
    Q_PROPERTY(bool mutating READ mutating NOTIFY busyChanged)
    Q_PROPERTY(bool anyPending READ anyPending NOTIFY busyChanged)
    // The summary.
    Q_PROPERTY(bool summaryLoading READ summaryLoading NOTIFY summaryChanged)
    Q_PROPERTY(QString summaryError READ summaryError NOTIFY summaryChanged)
    Q_PROPERTY(bool summaryUnavailable READ summaryUnavailable NOTIFY summaryChanged)
    Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY summaryChanged)
    /// The loaded summary's other notifications, -1 without a summary.
    Q_PROPERTY(int sectionCount READ sectionCountOrMinus NOTIFY summaryChanged)
    // Selection mode and bulk updates.
    Q_PROPERTY(bool selecting READ selecting NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool bulkRunning READ bulkRunning NOTIFY bulkChanged)
    Q_PROPERTY(int bulkDone READ bulkDone NOTIFY bulkChanged)
    Q_PROPERTY(int bulkTotal READ bulkTotal NOTIFY bulkChanged)
    Q_PROPERTY(QString bulkStatus READ bulkStatus NOTIFY bulkChanged)
    // The client filter.
    Q_PROPERTY(bool clientFilterSupported READ clientFilterSupported NOTIFY clientFilterChanged)
    Q_PROPERTY(bool clientFilterLoading READ clientFilterLoading NOTIFY clientFilterChanged)
    Q_PROPERTY(bool clientChosen READ clientChosen NOTIFY clientFilterChanged)
    Q_PROPERTY(QString clientName READ clientName NOTIFY clientFilterChanged)
    Q_PROPERTY(QString clientNotice READ clientNotice NOTIFY clientFilterChanged)
    Q_PROPERTY(vantorel::NativeNotificationClientPicker* clientPicker READ clientPicker NOTIFY clientPickerChanged)
    // The push test.
    Q_PROPERTY(bool testing READ testing NOTIFY pushTestChanged)
    Q_PROPERTY(QString pushStatus READ pushStatus NOTIFY pushTestChanged)
    Q_PROPERTY(QString testGuide READ testGuide NOTIFY pushTestChanged)

public:
    static constexpr int bulkBatchSize = 100;
    static constexpr std::chrono::milliseconds changesDebounce{250};
    static constexpr std::chrono::seconds snoozeLength{3600};

    /// `clock` is not owned and must outlive the screen. The screen counts as shown from show().
    NativeInboxScreen(Clock& clock, NativeInboxInputs inputs, QObject* parent = nullptr);
    ~NativeInboxScreen() override;

    /// First showing: takes the push target, listens for changes and sets up the client filter,
    /// which loads the first page.
    void show();
    /// The router built the screen again with these inputs.
    void setInputs(NativeInboxInputs inputs);
    /// Leaving the screen: every result still on its way is dropped.
    void close();
    bool isShown() const { return m_shown; }

    NativeInboxItems* items() { return &m_items; }
    const NativeInboxItems& loadedItems() const { return m_items; }
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    QString error() const { return m_error.value_or(QString()); }
    bool hasMore() const { return m_nextBefore.has_value(); }
    const std::optional<QString>& nextBefore() const { return m_nextBefore; }
    bool unreadOnly() const { return m_unreadOnly; }
    const std::optional<QString>& openItemId() const { return m_openItemId; }
    bool narrowedToOne() const { return m_openItemId.has_value(); }
    const std::optional<int>& unreadCount() const { return m_unreadCount; }
    int unreadCountOrMinus() const { return m_unreadCount.value_or(-1); }
    const QList<NativeInboxMutation>& supportedActions() const { return m_supportedActions; }
    bool supports(NativeInboxMutation mutation) const { return m_supportedActions.contains(mutation); }
    bool offersAcknowledge() const { return supports(NativeInboxMutation::acknowledge); }
    bool offersUnacknowledge() const { return supports(NativeInboxMutation::unacknowledge); }
    /// Changes whenever a card's callbacks would stop applying: a new load, filter or client.
    qint64 cardEpoch() const { return (qint64(m_apiSerial) << 32) | qint64(m_generation & 0xffffffffu); }

    bool mutating() const { return m_mutating; }
    bool anyPending() const { return !m_items.pending().isEmpty(); }

    bool summaryLoading() const { return m_summaryLoading; }
    QString summaryError() const { return m_summaryError.value_or(QString()); }
    bool summaryUnavailable() const { return m_summaryUnavailable; }
    bool hasSummary() const { return m_summary.has_value(); }
    const std::optional<NativeNotificationSummary>& summary() const { return m_summary; }
    const std::optional<int>& sectionCount() const { return m_sectionCount; }
    int sectionCountOrMinus() const { return m_summary ? m_summary->sectionCount() : -1; }

    bool selecting() const { return m_selecting; }
    int selectedCount() const { return int(m_items.selected().size()); }
    bool bulkRunning() const { return m_bulkRunning; }
    int bulkDone() const { return m_bulkDone; }
    int bulkTotal() const { return m_bulkTotal; }
    QString bulkStatus() const { return m_bulkStatus.value_or(QString()); }

    bool clientFilterReady() const { return m_clientFilterReady; }
    bool clientFilterSupported() const { return m_clientFilterSupported; }
    bool clientFilterLoading() const { return m_clientFilterLoading; }
    bool clientChosen() const { return m_client.has_value(); }
    const std::optional<NativeNotificationClient>& client() const { return m_client; }
    QString clientName() const;
    QString clientNotice() const { return m_clientNotice.value_or(QString()); }
    NativeNotificationClientPicker* clientPicker() const { return m_picker; }
    /// The client every feed, summary and change request carries: the chosen one, "all", or
    /// none while the platform does not filter by client.
    std::optional<QString> requestClientId() const;

    bool testing() const { return m_testing; }
    QString pushStatus() const { return m_pushStatus.value_or(QString()); }
    QString testGuide() const;
    bool statisticsOpen() const { return m_statisticsOpen; }

    // ---- what the view runs ----
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void setUnreadOnly(bool unreadOnly);
    /// "All notifications": leaves the one pushed notification.
    Q_INVOKABLE void showAllNotifications();
    Q_INVOKABLE void toggleSelection();
    Q_INVOKABLE void chooseClient();
    Q_INVOKABLE void retryClientFilter();
    Q_INVOKABLE void retrySummary();
    Q_INVOKABLE void testNotifications();
    Q_INVOKABLE void openDeviceAlerts();
    /// A card's tick; applied only on the card's epoch, outside a mutation, for a loaded item.
    Q_INVOKABLE void setItemSelected(const QString& id, bool selected, qint64 epoch);
    Q_INVOKABLE void selectAllLoaded();
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void acknowledgeSelected() { startBulk(NativeInboxMutation::acknowledge); }
    Q_INVOKABLE void unacknowledgeSelected() { startBulk(NativeInboxMutation::unacknowledge); }
    /// A card's options menu or acknowledge toggle: "read", "unread", "acknowledge",
    /// "unacknowledge" or "snooze".
    Q_INVOKABLE void mutateFromCard(const QString& id, const QString& mutation, qint64 epoch);
    /// A card's action button: marks the item read, then opens the confirmed action.
    Q_INVOKABLE void openItemAction(const QString& id, int actionIndex, qint64 epoch);
    Q_INVOKABLE void editFromCard(const QString& id, qint64 epoch);
    /// Tapping a card outside selection mode.
    Q_INVOKABLE void openStatisticsFromCard(const QString& id, qint64 epoch);
    /// A summary section's row or its open button.
    void openSummaryAction(const NativeHubAction& action, const QString& title, std::optional<QDateTime> occurredAt);
    /// What QML reads of the summary's sections: [{kind, title, actionLabel, count, previews}].
    Q_INVOKABLE QVariantList summarySections() const;
    Q_INVOKABLE void openSection(const QString& kind, int previewIndex);

    // ---- the operations, for the view's wiring and tests ----
    QCoro::Task<> load(bool more = false);
    QCoro::Task<> loadSummary(quint64 generation, std::optional<QString> clientId);
    QCoro::Task<> initializeClientFilter();
    /// The item as the platform now reports it, or none when nothing was applied.
    QCoro::Task<std::optional<NativeInboxItem>> mutate(NativeInboxItem item, NativeInboxMutation mutation);
    QCoro::Task<> bulkUpdate(NativeInboxMutation mutation);
    QCoro::Task<> editNotification(NativeInboxItem item, quint64 generation, quint64 apiSerial,
                                   std::optional<QString> clientId);
    QCoro::Task<> openStatistics(NativeInboxItem item);
    QCoro::Task<> openAction(NativeInboxItem item, QString kind);
    /// Whether an updated item still belongs in the feed.
    bool visibleAfterUpdate(const NativeInboxItem& item) const;

    quint64 generation() const { return m_generation; }
    quint64 apiSerial() const { return m_apiSerial; }

signals:
    void feedChanged();
    void busyChanged();
    void summaryChanged();
    void selectionChanged();
    void bulkChanged();
    void clientFilterChanged();
    void clientPickerChanged();
    void pushTestChanged();
    /// A message bar; `durationMs` 0 is the bar's own time.
    void message(const QString& text, int durationMs);
    void scrollToTopRequested();
    /// The inbox closes with this for the router to open.
    void selected(const vantorel::NativeHubSelection& selection);

private slots:
    void changesArrived();

private:
    bool isCurrent(quint64 generation, quint64 apiSerial) const
    {
        return m_shown && generation == m_generation && apiSerial == m_apiSerial;
    }
    bool pageIsCurrent() const { return !m_inputs.isCurrentPage || m_inputs.isCurrentPage(); }
    void notifyCount();
    void clearFeed();
    void invalidateStatistics();
    bool recoverClientFilter(const std::exception_ptr& error, quint64 generation);
    void fallBackToAllClients();
    QCoro::Task<> pickClient();
    void closeClientPicker(bool afterFrame = false);
    bool applyNotificationTarget(std::optional<NativeNotificationTarget> target = std::nullopt);
    bool belongsToAccount(const NativeNotificationTarget& target) const;
    void notificationTargetChanged();
    void listenToTarget(NativeNotificationTargetValue* target);
    void watchChanges();
    void debounceFired();
    void setPending(const QString& id, bool pending);
    void setSelected(QSet<QString> ids);
    void endSelecting();
    void startBulk(NativeInboxMutation mutation);
    QCoro::Task<> runTest();
    void reloadIfPending();
    const NativeInboxItem* cardItem(const QString& id, qint64 epoch) const;
    bool cardBusy() const;
    bool feedLoading() const { return m_loading || m_loadingMore; }
    void emitAll();
    static QString failureSentence(const std::exception_ptr& error, const QString& fallback);
    static std::optional<int> statusOf(const std::exception_ptr& error);

    Clock& m_clock;
    NativeInboxInputs m_inputs;
    bool m_shown = false;
    quint64 m_apiSerial = 1;

    NativeInboxItems m_items;
    std::optional<QString> m_nextBefore;
    std::optional<int> m_unreadCount;
    QList<NativeInboxMutation> m_supportedActions;
    std::optional<NativeNotificationSummary> m_summary;
    std::optional<int> m_sectionCount;
    bool m_summaryLoading = false;
    bool m_summaryUnavailable = false;
    std::optional<QString> m_summaryError;
    bool m_loading = false;
    bool m_loadingMore = false;
    std::optional<QString> m_error;
    bool m_unreadOnly = false;
    std::optional<QString> m_openItemId;
    bool m_selecting = false;
    bool m_mutating = false;
    bool m_bulkRunning = false;
    int m_bulkDone = 0;
    int m_bulkTotal = 0;
    std::optional<QString> m_bulkStatus;
    bool m_reloadPending = false;
    std::optional<NativeNotificationTarget> m_deferredTarget;
    bool m_deferredOpenItem = false;
    std::optional<QString> m_deferredOpenItemId;
    bool m_clientFilterReady = false;
    bool m_clientFilterSupported = false;
    bool m_clientFilterLoading = false;
    std::optional<NativeNotificationClient> m_client;
    std::optional<NativeNotificationClientsPage> m_clientsPage;
    std::optional<QString> m_clientNotice;
    QPointer<NativeNotificationClientPicker> m_picker;
    bool m_testing = false;
    std::optional<QString> m_pushStatus;
    QPointer<NativeHubActiveFlag> m_statisticsValid;
    bool m_statisticsOpen = false;
    QMetaObject::Connection m_changesConnection;
    QMetaObject::Connection m_targetConnection;
    QMetaObject::Connection m_deviceAlertConnection;
    Timer* m_changesDebounce = nullptr;

    quint64 m_generation = 0;
    quint64 m_clientFilterGeneration = 0;
    quint64 m_pickerGeneration = 0;
    quint64 m_bulkGeneration = 0;
    quint64 m_mutationGeneration = 0;
    quint64 m_testGeneration = 0;
};

} // namespace vantorel
