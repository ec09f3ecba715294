#pragma once

#include "core/one_shot.h"
#include "engine/in_process_messenger.h"
#include "engine/method_channel.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_exception.h"
#include "native_hub/native_device_alerts.h"
#include "native_hub/native_hub_api.h"
#include "platform/memory_secure_store.h"
#include "saved_tabs/saved_tabs_account.h"
#include "support/core/fake_clock.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

Q_DECLARE_METATYPE(vantorel::NativeNotificationTarget)

namespace vantorel {

std::unique_ptr<QObject> makeDeviceAlertChannelTest();
std::unique_ptr<QObject> makeDeviceAlertPushTestTest();
std::unique_ptr<QObject> makeDeviceAlertSetupTest();
std::unique_ptr<QObject> makeDeviceAlertSimulatorTest();

namespace testing {

using engine::EncodableMap;
using engine::EncodableValue;

inline const QString platformOrigin = QStringLiteral("https://platform.example");
inline const QString windowsReason =
    QStringLiteral("This Windows build does not include device alerts. Your inbox remains available.");

/// A coroutine's end as a test can wait for it with QTRY_VERIFY or a fake clock's advance.
template <typename T>
struct Finished
{
    struct State
    {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    bool done() const { return state->done; }
    T value() const { return *state->value; }
    std::exception_ptr error() const { return state->error; }
};

template <>
struct Finished<void>
{
    struct State
    {
        bool done = false;
        std::exception_ptr error;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    bool done() const { return state->done; }
    std::exception_ptr error() const { return state->error; }
};

template <typename T>
Finished<T> started(QCoro::Task<T> task)
{
    Finished<T> finished;
    [](QCoro::Task<T> run, std::shared_ptr<typename Finished<T>::State> state) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await run;
            else
                state->value.emplace(co_await run);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    }(std::move(task), finished.state);
    return finished;
}

/// The host's end of "vantorel/native_notifications": it records every call and answers each
/// method as told; a method it is not told of is not implemented. Left unserved it is a host
/// without the channel at all.
struct TestHost
{
    engine::InProcessMessenger messenger;
    engine::MethodChannel channel{QString::fromLatin1(NativeDeviceAlerts::channelName), &messenger.hostEnd()};
    QList<engine::MethodCall> calls;
    QMap<QString, std::function<void(const engine::MethodCall&, engine::MethodResult&)>> answers;

    void serve()
    {
        channel.setMethodCallHandler(
            [this](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result) {
                calls.append(call);
                const auto answer = answers.constFind(call.method);
                if (answer == answers.constEnd())
                    result->notImplemented();
                else
                    (*answer)(call, *result);
            });
    }

    QStringList methods() const
    {
        QStringList names;
        for (const engine::MethodCall& call : calls)
            names.append(call.method);
        return names;
    }

    void answer(const QString& method, EncodableValue value)
    {
        answers.insert(method, [value](const engine::MethodCall&, engine::MethodResult& result) { result.success(value); });
    }

    /// Calls the app as a host that delivers push does.
    Finished<EncodableValue> deliver(const QString& method, EncodableValue payload)
    {
        return started(channel.invokeMethod(method, payload));
    }
};

/// The Windows host of this build: serves every call, reports device alerts unavailable.
EncodableValue windowsStatus();
void serveAsWindows(TestHost& host);
/// A host that delivers push on iOS with the given permission.
EncodableValue iosStatus(const QString& permission = QStringLiteral("granted"), bool available = true);
EncodableValue iosRegistration(const QString& permission = QStringLiteral("granted"));
void serveAsPushHost(TestHost& host, const QString& permission = QStringLiteral("granted"));

EncodableValue payload(const QString& kind, EncodableValue eventId, EncodableValue userId, EncodableValue origin);
EncodableValue payloadFor(const QString& kind, const QString& eventId, qint64 userId = 42,
                          const QString& origin = platformOrigin);

NativePushDeviceRecord readyRecord(const QString& installationId = {});

/// The hub as device alerts see it: records every call and answers from what the test set.
/// A held call answers only when its gate opens.
class FakeHub
{
public:
    QStringList calls;
    QList<NativeDeviceMetadata> synced;
    QList<NativeDeviceRegistration> registrations;
    QStringList unregistered;
    QStringList requestIds;

    std::optional<NativePushDeviceRecord> record = readyRecord();
    std::exception_ptr syncFailure;
    NativePushCapability capability;
    std::exception_ptr registerFailure;
    bool holdUnregister = false;
    OneShot<> unregisterGate;
    /// Replies of the push test: the request's first, then one per status read; the last repeats.
    QList<std::function<NativePushTest(const QString& requestId)>> testReplies;
    std::exception_ptr testFailure;
    /// The push test's request answers only when this gate opens.
    bool holdTestRequest = false;
    OneShot<> testGate;

    int reads(const QString& call) const { return int(calls.count(call)); }

    FakeHub();
    DeviceAlertHubCalls hubCalls();

private:
    QCoro::Task<NativePushDeviceRecord> sync(QString id, NativeDeviceMetadata metadata);
    QCoro::Task<NativePushCapability> enrol(NativeDeviceRegistration registration);
    QCoro::Task<> unregister(QString id);
    QCoro::Task<NativePushTest> test(QString call, QString id, QString requestId);
    int m_testReads = 0;
};

/// Device alerts over a test host, a memory store, a fake clock and a fake hub, with the
/// account 42 of platform.example and its hub client.
struct AlertsHarness
{
    FakeClock clock;
    MemorySecureStore store;
    TestHost host;
    FakeHub hub;
    SavedTabsAccount account{QUrl(platformOrigin), 42, QStringLiteral("Dana")};
    std::unique_ptr<NativeHubApi> api = hubClient(platformOrigin, 42);
    std::unique_ptr<NativeDeviceAlerts> alerts;

    AlertsHarness();
    static std::unique_ptr<NativeHubApi> hubClient(const QString& origin, qint64 userId);
    /// Binds the account and waits for the bind to end; false when it did not end in time.
    bool bind();
    QString enabledKey() const { return NativeDeviceAlerts::enabledKey(account.accountNamespace()); }
};

} // namespace testing
} // namespace vantorel
