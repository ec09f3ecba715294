#pragma once

#include "core/one_shot.h"
#include "engine/encodable_value.h"
#include "engine/method_channel.h"
#include "native_hub/device_alert_enrollment.h"
#include "native_hub/native_hub_api.h"
#include "native_hub/native_inbox_controller.h"
#include "saved_tabs/saved_tabs_account.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vantorel {

class Clock;
class SecureStore;
class Timer;

namespace engine {
class BinaryMessenger;
}

/// The hub calls device alerts make, each on the bound client. Tests hand in their own to
/// hold or fail an answer; an empty member calls NativeHubApi's.
struct DeviceAlertHubCalls
{
    std::function<QCoro::Task<NativePushDeviceRecord>(NativeHubApi&, QString installationId, NativeDeviceMetadata)>
        syncDevice;
    std::function<QCoro::Task<NativePushCapability>(NativeHubApi&, NativeDeviceRegistration)> registerDevice;
    std::function<QCoro::Task<>(NativeHubApi&, QString installationId)> unregisterDevice;
    std::function<QCoro::Task<NativePushTest>(NativeHubApi&, QString installationId, QString requestId)>
        requestPushTest;
    std::function<QCoro::Task<NativePushTest>(NativeHubApi&, QString installationId, QString requestId)>
        pushTestStatus;
};

/// What NativeDeviceAlerts works with; every member left empty takes the app's own.
struct NativeDeviceAlertsServices
{
    /// The host's end of "vantorel/native_notifications"; none: the process-wide messenger.
    engine::BinaryMessenger* messenger = nullptr;
    /// None: the app's secure store.
    SecureStore* store = nullptr;
    /// None: the system clock.
    Clock* clock = nullptr;
    DeviceAlertHubCalls hub;
    /// The push service's notification domain a Windows push channel must lie in (or under).
    QString windowsNotificationDomain = QStringLiteral("notify.windows.com");
};

/// A push token as the host hands it over for the hub.
struct DeviceAlertRegistration
{
    QString platform;
    QString provider;
    QString environment;
    QString token;
};

/// The one app-wide link between this device and push delivery of the notification hub: it tells
/// the host over "vantorel/native_notifications" which account is signed in, describes this device
/// to the hub and registers or unregisters it there, keeps a few per-account flags in the secure
/// store, publishes the device's enrolment, receives the notifications the host delivers for the
/// bound account and runs the push delivery test. A host that does not serve the channel leaves
/// device alerts off and the rest of the hub working.
///
/// The bound client must stay alive while it is bound: the router clears or unregisters before it
/// lets its hub client go. A sign-out's unregistration, which runs on after that, calls the hub
/// over a handle of its own on the client's platform client, and only while that still exists.
class NativeDeviceAlerts : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    static constexpr const char* channelName = "vantorel/native_notifications";
    static constexpr std::chrono::milliseconds unregisterTimeout{5000};
    static constexpr std::chrono::milliseconds repeatWindow{1000};
    static constexpr std::chrono::milliseconds pushTestDeadline{30000};
    static constexpr std::chrono::milliseconds pushTestPollInterval{1000};
    static constexpr int recentlyOpenedLimit = 64;
    static constexpr int receivedTestLimit = 16;

    explicit NativeDeviceAlerts(QObject* parent = nullptr);
    explicit NativeDeviceAlerts(NativeDeviceAlertsServices services, QObject* parent = nullptr);
    ~NativeDeviceAlerts() override;

    /// Binds the signed-in account and the hub client made for it. Throws std::logic_error
    /// "Notification account does not match its verified API." at once when the client is of
    /// another user or origin; binding the same account with the very same client does nothing.
    QCoro::Task<> bindAccount(const SavedTabsAccount& account, NativeHubApi& api);
    /// Forgets the account at once; the task ends once the host was told.
    QCoro::Task<> clearAccount();
    /// Signs this device out of device alerts for the bound account: the hub is asked to forget
    /// it, which is given up after 5 s (a revoke flag then keeps it owed to the next bind).
    QCoro::Task<> unregister();
    /// Reads the host status and the hub's record again and publishes a new enrolment; a call
    /// while one runs joins it.
    QCoro::Task<> refreshEnrollment();
    /// The user's own request to enable device alerts; the sentence to show.
    QCoro::Task<QString> enable();
    /// True when the host opened the system's notification settings.
    QCoro::Task<bool> openSettings();
    /// Records that the set-up offer was seen.
    QCoro::Task<> finishSetup();
    /// Sends a test notification to this device and follows it for up to 30 s; the sentence
    /// to show. A call while one runs gets that one's sentence.
    QCoro::Task<QString> testPush();
    /// The status the hub last gave the running test ("sent", "queued"…); none before its first
    /// answer, or without a test.
    std::optional<QString> testStatus() const;
    /// Ends the object: nothing is handled, sent or published afterwards.
    void dispose();

    std::optional<DeviceAlertEnrollment> enrollment() const { return m_enrollment; }
    bool refreshing() const { return m_refreshing; }
    bool isDisposed() const { return m_disposed; }

    /// A notification payload from the host, or none when anything in it is out of shape.
    static std::optional<NativeNotificationTarget> parseNotificationTarget(const engine::EncodableValue& payload);
    /// The kind and the event id: two deliveries of one notification share it.
    static QString deliveryKey(const NativeNotificationTarget& target);
    /// The device details of a host status or registration reply, in the hub's order.
    static NativeDeviceMetadata deviceDetails(const engine::EncodableValue& reply);
    /// The push registration of a host reply; throws LiveMapFormatError
    /// "Invalid native notification registration." or "Invalid native notification provider.".
    static DeviceAlertRegistration registrationOf(const engine::EncodableValue& reply, const QString& windowsDomain);
    /// Whether `token` is a push channel address of the Windows push service under `domain`,
    /// written exactly in its canonical form.
    static bool isValidWindowsChannel(const QString& token, const QString& domain);
    /// Whether `value` may name this installation (a well-formed UUID of either case).
    static bool isInstallationId(const QString& value);
    /// "native_alerts_enabled_" and the SHA-256 of the namespace: the key of its enabled flag.
    static QString enabledKey(const QString& accountNamespace);

signals:
    /// A notification of the bound account that the user opened on the device.
    void opened(const vantorel::NativeNotificationTarget& target);
    /// The host reported a change of the bound account's inbox.
    void inboxChanged();
    void enrollmentChanged();
    void refreshingChanged();

private:
    struct PushTestRun;
    struct PushTest;
    struct Chain;

    using Self = QPointer<NativeDeviceAlerts>;

    bool isCurrent(quint64 generation) const;
    static bool stillCurrent(const Self& self, quint64 generation);
    void handle(const engine::MethodCall& call, const std::shared_ptr<engine::MethodResult>& result);
    void acceptOpened(const engine::EncodableValue& payload);
    bool matches(const std::optional<NativeNotificationTarget>& target) const;
    void setEnrollment(std::optional<DeviceAlertEnrollment> enrollment);
    void setRefreshing(bool refreshing);
    void forgetAccount();

    QCoro::Task<engine::EncodableValue> call(QString method, engine::EncodableValue arguments = {});
    QCoro::Task<> completeBind(quint64 generation);
    QCoro::Task<> settleOwedUnregistration(quint64 generation, QString accountNamespace);
    QCoro::Task<> sendClearAccount();
    QCoro::Task<> runRefresh(OneShot<> done, quint64 generation);
    QCoro::Task<> syncStatus(engine::EncodableValue status, bool automaticEnable, quint64 generation);
    QCoro::Task<QString> enableWith(bool explicitly, quint64 generation);
    QCoro::Task<QString> registerWith(DeviceAlertRegistration registration, NativeDeviceMetadata details,
                                      bool explicitly, quint64 generation);
    QCoro::Task<> onTokenChanged(engine::EncodableValue arguments);
    QCoro::Task<QString> installationId();
    QCoro::Task<std::optional<QString>> storedInstallationId();
    QCoro::Task<bool> flagIsSet(QString key);
    /// `client` gives the hub client to call when the task's turn comes, or none to give up.
    QCoro::Task<> hubUnregistration(std::function<NativeHubApi*()> client, QString installationId,
                                    QString accountNamespace, std::optional<quint64> generation);

    template <typename T>
    QCoro::Task<T> serial(std::function<QCoro::Task<T>()> task);
    template <typename T>
    QCoro::Task<T> stateSerial(std::function<QCoro::Task<T>()> task);

    QCoro::Task<QString> runPushTest(std::shared_ptr<PushTestRun> run);
    void observeTest(const NativeNotificationTarget& target);
    void cancelTest();

    engine::MethodChannel m_channel;
    SecureStore* m_store;
    Clock* m_clock;
    DeviceAlertHubCalls m_hub;
    QString m_windowsDomain;

    std::optional<SavedTabsAccount> m_account;
    NativeHubApi* m_api = nullptr;
    quint64 m_generation = 0;
    bool m_disposed = false;
    std::optional<DeviceAlertEnrollment> m_enrollment;
    bool m_refreshing = false;
    std::optional<OneShot<>> m_refresh;
    std::shared_ptr<Chain> m_network;
    std::shared_ptr<Chain> m_state;
    std::optional<OneShot<QString>> m_installation;
    /// Delivery keys of opened notifications with the monotonic time they were accepted, oldest first.
    QList<std::pair<QString, qint64>> m_recentlyOpened;
    std::shared_ptr<PushTest> m_test;
};

} // namespace vantorel
