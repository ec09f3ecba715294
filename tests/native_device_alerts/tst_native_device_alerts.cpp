/*
 * Supplies canned platform replies, a fake hub and a harness for the device-alert tests, and holds
 * the program's entry point. The two serve functions load a TestHost with one answer per method
 * name and then start serving. FakeHub stands in for the network: it logs the calls that reach it
 * and answers from fields a test can change, or rethrows a failure the test has set. AlertsHarness
 * joins the host's messenger, the store, the clock and that fake hub into a NativeDeviceAlerts
 * object, which bind() then ties to an account.
 */
#include "device_alert_tests.h"

#include "support/test_classes.h"

#include <QCoreApplication>
#include <QTest>

namespace vantorel::testing {

// This one map answers status, register and refreshRegistration in serveAsWindows, so registering
// there brings back no token.
EncodableValue windowsStatus()
{
    return EncodableMap{
        {"platform", "windows"},
        {"provider", "wns"},
        {"environment", "production"},
        {"payload_version", "3"},
        {"permission_status", "unsupported"},
        {"device_name", "yard-pc"},
        {"device_model", "Windows PC"},
        {"os_version", "Windows"},
        {"app_version", "4.2.0"},
        {"available", false},
        {"reason", windowsReason},
    };
}

void serveAsWindows(TestHost& host)
{
    host.answers.insert(QStringLiteral("setAccount"), [](const engine::MethodCall& call, engine::MethodResult& result) {
        const EncodableValue* origin = call.arguments.isMap() ? call.arguments.find("origin") : nullptr;
        if (!origin || !origin->isString() || !origin->asString().startsWith(QLatin1String("https://")))
            result.error(QStringLiteral("invalid_account"), QStringLiteral("Invalid notification account."));
        else
            result.success();
    });
    host.answer(QStringLiteral("clearAccount"), {});
    host.answer(QStringLiteral("status"), windowsStatus());
    host.answer(QStringLiteral("register"), windowsStatus());
    host.answer(QStringLiteral("refreshRegistration"), windowsStatus());
    host.answer(QStringLiteral("openSettings"), true);
    host.answer(QStringLiteral("getInitialNotification"), {});
    host.serve();
}

EncodableValue iosStatus(const QString& permission, bool available)
{
    return EncodableMap{
        {"platform", "ios"},         {"provider", "apns"},         {"environment", "production"},
        {"payload_version", "3"},    {"permission_status", permission}, {"device_name", "Dana's iPhone"},
        {"device_model", "iPhone"},  {"os_version", "17.2"},       {"app_version", "4.2.0"},
        {"available", available},
    };
}

EncodableValue iosRegistration(const QString& permission)
{
    // A registration is the status map plus a token. The token is added whatever the permission
    // is, so its presence says nothing about whether alerts are allowed.
    EncodableValue reply = iosStatus(permission);
    reply.asMap()[EncodableValue("token")] = EncodableValue("a1b2c3d4e5f6");
    return reply;
}

void serveAsPushHost(TestHost& host, const QString& permission)
{
    host.answer(QStringLiteral("setAccount"), {});
    host.answer(QStringLiteral("clearAccount"), {});
    host.answer(QStringLiteral("status"), iosStatus(permission));
    host.answer(QStringLiteral("register"), iosRegistration(permission));
    host.answer(QStringLiteral("refreshRegistration"), iosRegistration(permission));
    host.answer(QStringLiteral("openSettings"), false);
    host.answer(QStringLiteral("getInitialNotification"), {});
    host.serve();
}

// Takes the ids and origin as raw values, so a test can put the wrong type in a member; payloadFor
// is the well-formed variant, with user 3 sent as the text "3".
EncodableValue payload(const QString& kind, EncodableValue eventId, EncodableValue userId, EncodableValue origin)
{
    return EncodableMap{{"kind", kind}, {"event_id", eventId}, {"website_user_id", userId}, {"origin", origin}};
}

EncodableValue payloadFor(const QString& kind, const QString& eventId, qint64 userId, const QString& origin)
{
    return payload(kind, eventId, QString::number(userId), origin);
}

NativePushDeviceRecord readyRecord(const QString& installationId)
{
    NativePushDeviceRecord record;
    record.installationId = installationId;
    record.alertsEnabled = true;
    record.active = true;
    record.serverConfigured = true;
    record.pushRegistered = true;
    record.signedIn = true;
    record.payloadVersion = QStringLiteral("3");
    return record;
}

FakeHub::FakeHub()
{
    capability.configured = true;
    capability.provider = QStringLiteral("apns");
    capability.device = readyRecord();
}

DeviceAlertHubCalls FakeHub::hubCalls()
{
    // The lambdas capture this FakeHub by pointer, so it must outlive whatever holds the returned
    // calls. They ignore the NativeHubApi they are given, so nothing is sent through it.
    DeviceAlertHubCalls hub;
    hub.syncDevice = [this](NativeHubApi&, QString id, NativeDeviceMetadata metadata) {
        return sync(std::move(id), std::move(metadata));
    };
    hub.registerDevice = [this](NativeHubApi&, NativeDeviceRegistration registration) {
        return enrol(std::move(registration));
    };
    hub.unregisterDevice = [this](NativeHubApi&, QString id) { return unregister(std::move(id)); };
    hub.requestPushTest = [this](NativeHubApi&, QString id, QString requestId) {
        return test(QStringLiteral("requestPushTest"), std::move(id), std::move(requestId));
    };
    hub.pushTestStatus = [this](NativeHubApi&, QString id, QString requestId) {
        return test(QStringLiteral("pushTestStatus"), std::move(id), std::move(requestId));
    };
    return hub;
}

QCoro::Task<NativePushDeviceRecord> FakeHub::sync(QString id, NativeDeviceMetadata metadata)
{
    // The call is logged before the failure is thrown, so a failed sync still counts in calls and
    // synced.
    calls.append(QStringLiteral("syncDevice"));
    synced.append(metadata);
    if (syncFailure)
        std::rethrow_exception(syncFailure);
    // Works on a copy: the answer carries the id that was asked for, while the test's own record
    // stays as it was set.
    NativePushDeviceRecord answer = *record;
    answer.installationId = id;
    co_return answer;
}

QCoro::Task<NativePushCapability> FakeHub::enrol(NativeDeviceRegistration registration)
{
    calls.append(QStringLiteral("registerDevice"));
    registrations.append(registration);
    if (registerFailure)
        std::rethrow_exception(registerFailure);
    co_return capability;
}

QCoro::Task<> FakeHub::unregister(QString id)
{
    calls.append(QStringLiteral("unregisterDevice"));
    unregistered.append(id);
    if (holdUnregister) {
        // Waits on a local copy kept in the coroutine frame. The call is already logged by now, so
        // a test can see that it has arrived before opening the gate.
        const OneShot<> gate = unregisterGate;
        co_await gate;
    }
}

QCoro::Task<NativePushTest> FakeHub::test(QString call, QString id, QString requestId)
{
    calls.append(call);
    requestIds.append(requestId);
    // Holds back just the request; a pushTestStatus call passes straight through even while
    // holdTestRequest is set.
    if (holdTestRequest && call == QLatin1String("requestPushTest")) {
        const OneShot<> gate = testGate;
        co_await gate;
    }
    // Checked after the gate, so a test may set the failure while the request is being held.
    if (testFailure)
        std::rethrow_exception(testFailure);
    // Steps through the replies and then stays on the last one: with two replies and a count
    // starting at 0, the indexes are 0, 1, 1. Requests and polls share the count. testReplies must
    // not be empty.
    const int index = std::min<int>(m_testReads++, int(testReplies.size()) - 1);
    NativePushTest reply = testReplies.at(index)(requestId);
    reply.installationId = id;
    co_return reply;
}

AlertsHarness::AlertsHarness()
{
    // The services keep plain pointers to the host's messenger, the store and the clock, and the
    // hub calls point back to hub, so these members must outlive alerts.
    NativeDeviceAlertsServices services;
    services.messenger = &host.messenger.appEnd();
    services.store = &store;
    services.clock = &clock;
    services.hub = hub.hubCalls();
    alerts = std::make_unique<NativeDeviceAlerts>(std::move(services));
}

std::unique_ptr<NativeHubApi> AlertsHarness::hubClient(const QString& origin, qint64 userId)
{
    auto client = std::make_unique<LiveMapApi>(QUrl(origin), []() -> QCoro::Task<std::optional<QString>> {
        co_return QStringLiteral("session");
    });
    return std::make_unique<NativeHubApi>(std::move(client), QString::number(userId));
}

bool AlertsHarness::bind()
{
    const Finished<void> bound = started(alerts->bindAccount(account, *api));
    // False means either that binding took longer than five seconds or that it failed; the error
    // is read only once the task is done.
    return QTest::qWaitFor([&] { return bound.done(); }, 5000) && !bound.error();
}

} // namespace vantorel::testing

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qRegisterMetaType<vantorel::NativeNotificationTarget>();
    return vantorel::testing::runTestClasses(
        {
            vantorel::makeDeviceAlertChannelTest,
            vantorel::makeDeviceAlertPushTestTest,
            vantorel::makeDeviceAlertSetupTest,
            vantorel::makeDeviceAlertSimulatorTest,
        },
        argc, argv);
}
