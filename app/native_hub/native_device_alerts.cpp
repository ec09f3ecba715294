#include "native_hub/native_device_alerts.h"

#include "config.h"
#include "core/account_document.h"
#include "core/clock.h"
#include "core/digest.h"
#include "core/origin.h"
#include "core/uuid.h"
#include "core/validation.h"
#include "engine/channel_exceptions.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_exception.h"
#include "platform/application_secure_store.h"
#include "platform/secure_store.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <stdexcept>

namespace vantorel {

using engine::EncodableMap;
using engine::EncodableValue;

namespace {

namespace text {
const QString accountChanged = QStringLiteral("Your account changed. Open notifications again.");
const QString notMatchingApi = QStringLiteral("Notification account does not match its verified API.");
const QString couldNotUpdate = QStringLiteral("Could not update device alerts. Please try again.");
const QString couldNotConnect = QStringLiteral("Device alerts could not connect. Please try again later.");
const QString unavailableInBuild = QStringLiteral("Device alerts are unavailable in this build.");
const QString unavailableInboxRemains =
    QStringLiteral("Device alerts are unavailable in this build. Your inbox remains available.");
const QString couldNotEnable = QStringLiteral("Device alerts could not be enabled. Check notification settings.");
const QString signInToEnable = QStringLiteral("Sign in again to enable device alerts for your account.");
const QString connectToEnable = QStringLiteral("Connect to the internet and try enabling device alerts again.");
const QString couldNotRegister = QStringLiteral("Vantorel could not register this device for alerts. Please try again later.");
const QString enableLater = QStringLiteral("Vantorel could not enable device alerts right now. Please try again shortly.");
const QString disabledInMyAccount = QStringLiteral("Device alerts are disabled in My Account.");
const QString enabledForAccount = QStringLiteral("Device alerts enabled for your account.");
const QString needsServerConfiguration =
    QStringLiteral("Your device is registered. Push delivery still needs server configuration.");
const QString signInOwnAccountToEnable = QStringLiteral("Sign in to your own account to enable device alerts.");
const QString invalidRegistration = QStringLiteral("Invalid native notification registration.");
const QString invalidProvider = QStringLiteral("Invalid native notification provider.");

const QString signInOwnAccountToTest = QStringLiteral("Sign in to your own account before testing push notifications.");
const QString finishSetupBeforeTest = QStringLiteral("Open Device alerts to finish setup before testing.");
const QString testReceived = QStringLiteral("Test notification received on this device.");
const QString testNotConfirmed =
    QStringLiteral("The test status is not yet confirmed. Look for a notification on this device before trying again.");
const QString testSubmitted = QStringLiteral(
    "Test submitted. Look for a notification on this device. Provider acceptance does not confirm delivery.");
const QString testQueued = QStringLiteral("Test queued. Delivery has not been confirmed yet. Check again later.");
const QString testFailed =
    QStringLiteral("The push service could not accept the test. Check Device alerts and try again later.");
const QString testInvalid =
    QStringLiteral("This device\u2019s push registration is no longer valid. Open Device alerts to register again.");
const QString testCancelled = QStringLiteral(
    "The test was cancelled because this device or account changed. Check Device alerts before trying again.");
const QString testExpired = QStringLiteral("The test expired before delivery was confirmed. Try again later.");
const QString testUnknown =
    QStringLiteral("The push service outcome is unknown. Look for a notification before trying again.");
const QString signInToTest = QStringLiteral("Sign in again before testing push notifications.");
const QString testConnection =
    QStringLiteral("Could not confirm the test request. Check your connection before trying again.");
const QString testUnverified =
    QStringLiteral("The test status could not be verified. Look for a notification on this device before trying again.");
const QString testIdentityChanged = QStringLiteral("Push test identity changed.");
} // namespace text

const QString installationKey = QStringLiteral("native_alerts_installation_v1");
const QString trueValue = QStringLiteral("true");

QString seenKey(const QString& accountNamespace)
{
    return NativeDeviceAlerts::enabledKey(accountNamespace) + QStringLiteral("_setup_seen");
}

QString revokeKey(const QString& accountNamespace)
{
    return NativeDeviceAlerts::enabledKey(accountNamespace) + QStringLiteral("_revoke");
}

const EncodableValue* member(const EncodableValue& map, const char* key)
{
    return map.isMap() ? map.find(EncodableValue(key)) : nullptr;
}

std::optional<QString> textMember(const EncodableValue& map, const char* key)
{
    const EncodableValue* value = member(map, key);
    if (!value || !value->isString())
        return std::nullopt;
    return value->asString();
}

bool isAvailable(const EncodableValue& reply)
{
    const EncodableValue* value = member(reply, "available");
    return value && value->isBool() && value->asBool();
}

// The first `count` code points, so that a cut never splits a surrogate pair.
QString leadingCodePoints(const QString& value, int count)
{
    qsizetype end = 0;
    for (int taken = 0; taken < count && end < value.size(); ++taken)
        end += value.at(end).isHighSurrogate() && end + 1 < value.size() ? 2 : 1;
    return value.left(end);
}

bool isRegistrationText(const QString& value, qsizetype maxLength)
{
    if (value.isEmpty() || value.size() > maxLength)
        return false;
    for (const QChar c : value) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

bool isDnsLabel(QStringView label)
{
    static const QRegularExpression pattern =
        validation::wholeStringPattern(QStringLiteral("[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?"));
    return pattern.match(label).hasMatch();
}

QString originText(const QUrl& address)
{
    try {
        return serialisedOrigin(address);
    } catch (const std::invalid_argument&) {
        return {};
    }
}

bool isNotImplementedOrRefused(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const engine::MissingPluginException&) {
        return true;
    } catch (const engine::PlatformException&) {
        return true;
    } catch (...) {
        return false;
    }
}

QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

// One serial chain: each task starts once the one queued before it has ended, however it ended.
struct NativeDeviceAlerts::Chain
{
    OneShot<> tail;

    Chain() { tail.set(); }
};

namespace {

template <typename T>
QCoro::Task<T> chained(std::shared_ptr<OneShot<>> turn, OneShot<> done, std::function<QCoro::Task<T>()> task)
{
    struct End
    {
        OneShot<> done;
        ~End() { done.set(); }
    } end{done};
    const OneShot<> previous = *turn;
    co_await previous;
    auto step = task();
    co_return co_await step;
}

} // namespace

template <typename T>
QCoro::Task<T> NativeDeviceAlerts::serial(std::function<QCoro::Task<T>()> task)
{
    const OneShot<> done;
    auto turn = std::make_shared<OneShot<>>(m_network->tail);
    m_network->tail = done;
    return chained<T>(std::move(turn), done, std::move(task));
}

template <typename T>
QCoro::Task<T> NativeDeviceAlerts::stateSerial(std::function<QCoro::Task<T>()> task)
{
    const OneShot<> done;
    auto turn = std::make_shared<OneShot<>>(m_state->tail);
    m_state->tail = done;
    return chained<T>(std::move(turn), done, std::move(task));
}

// ---- the push test's parts ----

namespace {

enum class TestStop {
    received,
    timeout,
    cancelled,
    // The run has ended: lets go of whoever still waits on the signal.
    finished,
};

// One step of a run: its operation's value or failure, or the stop that came first.
template <typename T>
struct TestStep
{
    std::optional<T> value;
    std::exception_ptr failure;
    std::optional<TestStop> stop;
};

template <typename T>
QCoro::Task<> feedValue(QCoro::Task<T> operation, OneShot<TestStep<T>> step)
{
    TestStep<T> outcome;
    try {
        outcome.value.emplace(co_await operation);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    step.set(std::move(outcome));
}

template <typename T>
QCoro::Task<> feedStop(OneShot<TestStop> stop, OneShot<TestStep<T>> step)
{
    const TestStop reason = co_await stop;
    TestStep<T> outcome;
    outcome.stop = reason;
    step.set(std::move(outcome));
}

// Whichever ends first; an operation that loses runs on and is ignored.
template <typename T>
QCoro::Task<TestStep<T>> raced(OneShot<TestStop> stop, QCoro::Task<T> operation)
{
    const OneShot<TestStep<T>> step;
    auto value = feedValue<T>(std::move(operation), step);
    auto stopped = feedStop<T>(stop, step);
    Q_UNUSED(value)
    Q_UNUSED(stopped)
    co_return co_await step;
}

} // namespace

struct NativeDeviceAlerts::PushTestRun
{
    quint64 generation = 0;
    QString requestId = uuidV4();
    OneShot<TestStop> stop;
    QSet<QString> received;
    std::optional<QString> testId;
    std::optional<QString> status; // the hub's last word on it
    std::unique_ptr<Timer> deadline;
    std::unique_ptr<Timer> poll;
};

struct NativeDeviceAlerts::PushTest
{
    std::shared_ptr<PushTestRun> run;
    OneShot<QString> result;
};

// ---- creation and the channel ----

NativeDeviceAlerts::NativeDeviceAlerts(QObject* parent)
    : NativeDeviceAlerts(NativeDeviceAlertsServices{}, parent)
{ }

NativeDeviceAlerts::NativeDeviceAlerts(NativeDeviceAlertsServices services, QObject* parent)
    : QObject(parent)
    , m_channel(services.messenger ? engine::MethodChannel(QString::fromLatin1(channelName), services.messenger)
                                   : engine::MethodChannel(QString::fromLatin1(channelName)))
    , m_store(services.store ? services.store : &ApplicationSecureStore::instance())
    , m_clock(services.clock ? services.clock : &Clock::system())
    , m_hub(std::move(services.hub))
    , m_windowsDomain(std::move(services.windowsNotificationDomain))
    , m_network(std::make_shared<Chain>())
    , m_state(std::make_shared<Chain>())
{
    if (!m_hub.syncDevice)
        m_hub.syncDevice = [](NativeHubApi& api, QString id, NativeDeviceMetadata details) {
            return api.syncDevice(std::move(id), std::move(details));
        };
    if (!m_hub.registerDevice)
        m_hub.registerDevice = [](NativeHubApi& api, NativeDeviceRegistration registration) {
            return api.registerDevice(std::move(registration));
        };
    if (!m_hub.unregisterDevice)
        m_hub.unregisterDevice = [](NativeHubApi& api, QString id) { return api.unregisterDevice(std::move(id)); };
    if (!m_hub.requestPushTest)
        m_hub.requestPushTest = [](NativeHubApi& api, QString id, QString requestId) {
            return api.requestPushTest(std::move(id), std::move(requestId));
        };
    if (!m_hub.pushTestStatus)
        m_hub.pushTestStatus = [](NativeHubApi& api, QString id, QString requestId) {
            return api.pushTestStatus(std::move(id), std::move(requestId));
        };
    const Self self(this);
    m_channel.setMethodCallHandler(
        [self](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result) {
            if (self)
                self->handle(call, result);
            else
                result->success();
        });
}

NativeDeviceAlerts::~NativeDeviceAlerts()
{
    dispose();
}

void NativeDeviceAlerts::dispose()
{
    if (m_disposed)
        return;
    cancelTest();
    m_disposed = true;
    ++m_generation;
    m_refresh.reset();
    m_channel.setMethodCallHandler({});
    setRefreshing(false);
}

bool NativeDeviceAlerts::isCurrent(quint64 generation) const
{
    return !m_disposed && m_generation == generation && m_account.has_value();
}

bool NativeDeviceAlerts::stillCurrent(const Self& self, quint64 generation)
{
    return self && self->isCurrent(generation);
}

QCoro::Task<EncodableValue> NativeDeviceAlerts::call(QString method, EncodableValue arguments)
{
    return m_channel.invokeMethod(method, arguments);
}

void NativeDeviceAlerts::handle(const engine::MethodCall& call, const std::shared_ptr<engine::MethodResult>& result)
{
    if (!m_disposed) {
        if (call.method == QLatin1String("notificationOpened")) {
            acceptOpened(call.arguments);
        } else if (call.method == QLatin1String("inboxChanged")) {
            const std::optional<NativeNotificationTarget> target = parseNotificationTarget(call.arguments);
            if (matches(target)) {
                observeTest(*target);
                emit inboxChanged();
            }
        } else if (call.method == QLatin1String("tokenChanged")) {
            auto registration = onTokenChanged(call.arguments);
            Q_UNUSED(registration)
        }
    }
    result->success();
}

void NativeDeviceAlerts::setEnrollment(std::optional<DeviceAlertEnrollment> enrollment)
{
    if (!enrollment && !m_enrollment)
        return;
    m_enrollment = std::move(enrollment);
    emit enrollmentChanged();
}

void NativeDeviceAlerts::setRefreshing(bool refreshing)
{
    if (m_refreshing == refreshing)
        return;
    m_refreshing = refreshing;
    emit refreshingChanged();
}

// ---- binding ----

QCoro::Task<> NativeDeviceAlerts::bindAccount(const SavedTabsAccount& account, NativeHubApi& api)
{
    if (m_disposed)
        return nothing();
    const QString accountOrigin = originText(account.origin);
    if (api.websiteUserId() != QString::number(account.websiteUserId) || accountOrigin.isEmpty()
        || originText(api.client().origin()) != accountOrigin)
        throw std::logic_error(text::notMatchingApi.toStdString());
    if (m_account && m_account->accountNamespace() == account.accountNamespace() && m_api == &api)
        return nothing();
    cancelTest();
    ++m_generation;
    m_account = account;
    m_api = &api;
    m_refresh.reset();
    setEnrollment(std::nullopt);
    setRefreshing(false);
    m_recentlyOpened.clear();
    return completeBind(m_generation);
}

QCoro::Task<> NativeDeviceAlerts::completeBind(quint64 generation)
{
    const Self self(this);
    const QString accountNamespace = m_account->accountNamespace();
    EncodableMap arguments{{EncodableValue("websiteUserId"), EncodableValue(m_account->websiteUserId)},
                           {EncodableValue("origin"), EncodableValue(originText(m_account->origin))}};
    try {
        auto setAccount = call(QStringLiteral("setAccount"), EncodableValue(std::move(arguments)));
        co_await setAccount;
        if (!stillCurrent(self, generation))
            co_return;
        auto initial = self->call(QStringLiteral("getInitialNotification"));
        const EncodableValue payload = co_await initial;
        if (!stillCurrent(self, generation))
            co_return;
        self->acceptOpened(payload);
        auto owed = self->flagIsSet(revokeKey(accountNamespace));
        const bool revokeOwed = co_await owed;
        if (revokeOwed && stillCurrent(self, generation)) {
            auto settle = self->settleOwedUnregistration(generation, accountNamespace);
            co_await settle;
        }
        if (!stillCurrent(self, generation))
            co_return;
        auto refresh = self->refreshEnrollment();
        co_await refresh;
    } catch (...) {
        if (!isNotImplementedOrRefused(std::current_exception()))
            throw;
    }
}

// A sign-out that could not reach the hub left the unregistration owed: settle it first.
QCoro::Task<> NativeDeviceAlerts::settleOwedUnregistration(quint64 generation, QString accountNamespace)
{
    const Self self(this);
    auto dropEnabled = stateSerial<void>([self, generation, accountNamespace]() -> QCoro::Task<> {
        if (stillCurrent(self, generation)) {
            auto remove = self->m_store->remove(NativeDeviceAlerts::enabledKey(accountNamespace));
            co_await remove;
        }
    });
    co_await dropEnabled;
    if (!self)
        co_return;
    auto stored = self->storedInstallationId();
    const std::optional<QString> id = co_await stored;
    if (!id || !stillCurrent(self, generation))
        co_return;
    auto unregistration = self->hubUnregistration([self] { return self ? self->m_api : nullptr; }, *id,
                                                  accountNamespace, generation);
    co_await unregistration;
}

// The hub is asked to forget this installation, in the network chain; given up after 5 s, and
// the revoke flag goes only when the hub confirmed in time. Every failure is ignored.
QCoro::Task<> NativeDeviceAlerts::hubUnregistration(std::function<NativeHubApi*()> client, QString installationId,
                                                    QString accountNamespace, std::optional<quint64> generation)
{
    const Self self(this);
    auto abandoned = std::make_shared<bool>(false);
    auto job = serial<bool>([self, client, installationId, accountNamespace, generation, abandoned]() -> QCoro::Task<bool> {
        if (!self || (generation && !self->isCurrent(*generation)))
            co_return false;
        NativeHubApi* const api = client();
        if (!api)
            co_return false;
        auto forget = self->m_hub.unregisterDevice(*api, installationId);
        co_await forget;
        if (*abandoned || !self || (generation && !self->isCurrent(*generation)))
            co_return false;
        auto dropRevoke = self->stateSerial<void>([self, accountNamespace, generation]() -> QCoro::Task<> {
            if (self && (!generation || self->isCurrent(*generation))) {
                auto remove = self->m_store->remove(revokeKey(accountNamespace));
                co_await remove;
            }
        });
        co_await dropRevoke;
        co_return true;
    });
    const OneShot<bool> outcome = settledBy<bool>(std::move(job));
    outcome.expireAfter(*m_clock, unregisterTimeout, false);
    try {
        const bool confirmed = co_await outcome;
        if (!confirmed)
            *abandoned = true;
    } catch (...) {
        *abandoned = true;
    }
}

void NativeDeviceAlerts::forgetAccount()
{
    cancelTest();
    ++m_generation;
    m_account.reset();
    m_api = nullptr;
    m_recentlyOpened.clear();
    m_refresh.reset();
    setEnrollment(std::nullopt);
    setRefreshing(false);
}

QCoro::Task<> NativeDeviceAlerts::clearAccount()
{
    if (m_disposed)
        return nothing();
    forgetAccount();
    return sendClearAccount();
}

QCoro::Task<> NativeDeviceAlerts::sendClearAccount()
{
    try {
        auto clear = call(QStringLiteral("clearAccount"));
        co_await clear;
    } catch (...) {
        if (!isNotImplementedOrRefused(std::current_exception()))
            throw;
    }
}

QCoro::Task<> NativeDeviceAlerts::unregister()
{
    const Self self(this);
    NativeHubApi* const api = m_api;
    const std::optional<SavedTabsAccount> account = m_account;
    // The router lets its client go once the account is cleared, while this goes on for up to
    // 5 s: the hub is called over a handle of this task's own on the same platform client, and
    // not at all once that client has gone.
    std::shared_ptr<NativeHubApi> handle;
    QPointer<LiveMapApi> platform;
    if (api) {
        handle = std::make_shared<NativeHubApi>(api->client(), api->websiteUserId());
        platform = &api->client();
    }
    auto clear = clearAccount();
    if (!account) {
        co_await clear;
        co_return;
    }
    const QString accountNamespace = account->accountNamespace();
    auto owe = stateSerial<std::optional<QString>>(
        [self, api, accountNamespace]() -> QCoro::Task<std::optional<QString>> {
            if (!self)
                co_return std::nullopt;
            auto stored = self->storedInstallationId();
            std::optional<QString> id = co_await stored;
            std::optional<QString> counted;
            if (self && api && id) {
                auto write = self->m_store->write(revokeKey(accountNamespace), trueValue);
                co_await write;
                counted = id;
            }
            if (self) {
                auto remove = self->m_store->remove(NativeDeviceAlerts::enabledKey(accountNamespace));
                co_await remove;
            }
            co_return counted;
        });
    const std::optional<QString> id = co_await owe;
    co_await clear;
    if (!self || !api || !id)
        co_return;
    auto unregistration = self->hubUnregistration(
        [handle, platform]() -> NativeHubApi* { return platform ? handle.get() : nullptr; }, *id, accountNamespace,
        std::nullopt);
    co_await unregistration;
}

// ---- refresh and status ----

QCoro::Task<> NativeDeviceAlerts::refreshEnrollment()
{
    if (m_disposed || !m_account)
        co_return;
    if (m_refresh && !m_refresh->isSettled()) {
        const OneShot<> running = *m_refresh;
        co_await running;
        co_return;
    }
    const OneShot<> done;
    m_refresh = done;
    setRefreshing(true);
    auto run = runRefresh(done, m_generation);
    Q_UNUSED(run)
    co_await done;
}

QCoro::Task<> NativeDeviceAlerts::runRefresh(OneShot<> done, quint64 generation)
{
    const Self self(this);
    try {
        auto ask = call(QStringLiteral("status"));
        const EncodableValue status = co_await ask;
        if (stillCurrent(self, generation)) {
            if (status.isNull()) {
                auto enabled = self->flagIsSet(NativeDeviceAlerts::enabledKey(self->m_account->accountNamespace()));
                const bool set = co_await enabled;
                if (set && stillCurrent(self, generation)) {
                    auto implicitly = self->enableWith(false, generation);
                    co_await implicitly;
                }
            } else if (!status.isMap()) {
                throw std::runtime_error("the host's status is not a map");
            } else {
                auto sync = self->syncStatus(status, true, generation);
                co_await sync;
            }
        }
    } catch (...) {
        if (!isNotImplementedOrRefused(std::current_exception()) && stillCurrent(self, generation)
            && self->m_enrollment)
            self->setEnrollment(self->m_enrollment->copyWith(text::couldNotUpdate));
    }
    if (self && !self->m_disposed && self->m_generation == generation && self->m_refresh == done) {
        self->m_refresh.reset();
        self->setRefreshing(false);
    }
    done.set();
}

QCoro::Task<> NativeDeviceAlerts::syncStatus(EncodableValue status, bool automaticEnable, quint64 generation)
{
    const Self self(this);
    if (!isCurrent(generation) || status.isNull())
        co_return;
    const NativeDeviceMetadata details = deviceDetails(status);
    DeviceAlertEnrollment probe;
    probe.metadata = details;
    const QString platform = probe.detail(QStringLiteral("platform")).value_or(QString());
    static const QStringList platforms{QStringLiteral("ios"), QStringLiteral("android"), QStringLiteral("macos"),
                                       QStringLiteral("windows")};
    if (!platforms.contains(platform) || !probe.detail(QStringLiteral("permission_status")))
        co_return;
    auto idTask = installationId();
    const QString id = co_await idTask;
    if (!stillCurrent(self, generation))
        co_return;
    const QString accountNamespace = self->m_account->accountNamespace();
    auto seenTask = self->flagIsSet(seenKey(accountNamespace));
    const bool seen = co_await seenTask;
    if (!stillCurrent(self, generation))
        co_return;
    auto failed = std::make_shared<bool>(false);
    auto sync = self->serial<std::optional<NativePushDeviceRecord>>(
        [self, generation, id, details, failed]() -> QCoro::Task<std::optional<NativePushDeviceRecord>> {
            if (!stillCurrent(self, generation))
                co_return std::nullopt;
            try {
                auto ask = self->m_hub.syncDevice(*self->m_api, id, details);
                co_return co_await ask;
            } catch (...) {
                *failed = true;
                co_return std::nullopt;
            }
        });
    const std::optional<NativePushDeviceRecord> record = co_await sync;
    if (!stillCurrent(self, generation))
        co_return;
    DeviceAlertEnrollment enrollment;
    enrollment.accountNamespace = accountNamespace;
    enrollment.metadata = details;
    enrollment.available = isAvailable(status);
    enrollment.device = record;
    if (*failed)
        enrollment.message = text::couldNotConnect;
    if (seen)
        enrollment.offerSetup = false;
    else if (platform == QLatin1String("ios") || platform == QLatin1String("android"))
        enrollment.offerSetup = true;
    else
        enrollment.offerSetup = enrollment.available;
    self->setEnrollment(enrollment);
    if (automaticEnable && enrollment.allowed() && record && record->alertsEnabled && enrollment.available) {
        auto implicitly = self->enableWith(false, generation);
        const QString outcome = co_await implicitly;
        if (stillCurrent(self, generation) && self->m_enrollment)
            self->setEnrollment(self->m_enrollment->copyWith(outcome));
    }
}

// ---- enabling and registration ----

QCoro::Task<QString> NativeDeviceAlerts::enable()
{
    if (m_disposed || !m_account)
        co_return text::signInOwnAccountToEnable;
    auto run = enableWith(true, m_generation);
    co_return co_await run;
}

QCoro::Task<QString> NativeDeviceAlerts::enableWith(bool explicitly, quint64 generation)
{
    const Self self(this);
    try {
        auto ask = call(explicitly ? QStringLiteral("register") : QStringLiteral("refreshRegistration"));
        const EncodableValue reply = co_await ask;
        if (!stillCurrent(self, generation))
            co_return text::accountChanged;
        if (isAvailable(reply)) {
            const DeviceAlertRegistration registration = registrationOf(reply, self->m_windowsDomain);
            const QString accountNamespace = self->m_account->accountNamespace();
            auto write = self->stateSerial<void>([self, generation, accountNamespace]() -> QCoro::Task<> {
                if (stillCurrent(self, generation)) {
                    auto put = self->m_store->write(NativeDeviceAlerts::enabledKey(accountNamespace), trueValue);
                    co_await put;
                }
            });
            co_await write;
            if (!stillCurrent(self, generation))
                co_return text::accountChanged;
            auto registering = self->registerWith(registration, deviceDetails(reply), explicitly, generation);
            const QString outcome = co_await registering;
            if (stillCurrent(self, generation)) {
                auto sync = self->syncStatus(reply, false, generation);
                co_await sync;
            }
            co_return outcome;
        }
        EncodableValue latest = reply;
        try {
            auto again = self->call(QStringLiteral("status"));
            EncodableValue second = co_await again;
            if (!second.isNull())
                latest = std::move(second);
        } catch (...) {
            if (!isNotImplementedOrRefused(std::current_exception()))
                throw;
        }
        if (!self)
            co_return text::accountChanged;
        auto sync = self->syncStatus(latest, false, generation);
        co_await sync;
        if (!stillCurrent(self, generation))
            co_return text::accountChanged;
        const std::optional<QString> reason = textMember(reply, "reason");
        co_return reason && reason->size() <= 500 ? *reason : text::unavailableInBuild;
    } catch (const engine::MissingPluginException&) {
        co_return text::unavailableInboxRemains;
    } catch (const engine::PlatformException& error) {
        co_return error.message() && !error.message()->isEmpty() ? *error.message() : text::couldNotEnable;
    } catch (const LiveMapException& error) {
        if (!stillCurrent(self, generation))
            co_return text::accountChanged;
        const std::optional<int> status = error.statusCode();
        if (error.needsSignIn() || status == 401 || status == 403)
            co_return text::signInToEnable;
        if (error.connectionFailure())
            co_return text::connectToEnable;
        if (status == 400)
            co_return text::couldNotRegister;
        co_return text::enableLater;
    }
}

QCoro::Task<QString> NativeDeviceAlerts::registerWith(DeviceAlertRegistration registration,
                                                      NativeDeviceMetadata details, bool explicitly,
                                                      quint64 generation)
{
    const Self self(this);
    auto task = serial<QString>([self, registration, details, explicitly, generation]() -> QCoro::Task<QString> {
        if (!stillCurrent(self, generation))
            co_return text::accountChanged;
        auto idTask = self->installationId();
        const QString id = co_await idTask;
        if (!stillCurrent(self, generation))
            co_return text::accountChanged;
        NativeDeviceRegistration request;
        request.installationId = id;
        request.platform = registration.platform;
        request.provider = registration.provider;
        request.environment = registration.environment;
        request.token = registration.token;
        request.metadata = details;
        request.enableAlerts = explicitly;
        auto ask = self->m_hub.registerDevice(*self->m_api, request);
        const NativePushCapability capability = co_await ask;
        if (!stillCurrent(self, generation))
            co_return text::accountChanged;
        const QString accountNamespace = self->m_account->accountNamespace();
        auto dropRevoke = self->stateSerial<void>([self, generation, accountNamespace]() -> QCoro::Task<> {
            if (stillCurrent(self, generation)) {
                auto remove = self->m_store->remove(revokeKey(accountNamespace));
                co_await remove;
            }
        });
        co_await dropRevoke;
        if (capability.device && !capability.device->alertsEnabled)
            co_return text::disabledInMyAccount;
        if (capability.configured)
            co_return text::enabledForAccount;
        co_return capability.reason.value_or(text::needsServerConfiguration);
    });
    co_return co_await task;
}

QCoro::Task<> NativeDeviceAlerts::onTokenChanged(EncodableValue arguments)
{
    const Self self(this);
    if (!m_account)
        co_return;
    const quint64 generation = m_generation;
    try {
        auto enabled = flagIsSet(enabledKey(m_account->accountNamespace()));
        const bool set = co_await enabled;
        if (!set || !stillCurrent(self, generation) || !arguments.isMap())
            co_return;
        const DeviceAlertRegistration registration = registrationOf(arguments, self->m_windowsDomain);
        auto registering = self->registerWith(registration, deviceDetails(arguments), false, generation);
        co_await registering;
    } catch (...) {
        // A token the hub did not take is offered again by the next refresh.
    }
}

QCoro::Task<bool> NativeDeviceAlerts::openSettings()
{
    try {
        auto ask = call(QStringLiteral("openSettings"));
        const EncodableValue reply = co_await ask;
        co_return reply.isBool() && reply.asBool();
    } catch (...) {
        if (!isNotImplementedOrRefused(std::current_exception()))
            throw;
    }
    co_return false;
}

QCoro::Task<> NativeDeviceAlerts::finishSetup()
{
    if (!m_account)
        co_return;
    if (m_enrollment)
        setEnrollment(m_enrollment->copyWith(std::nullopt, false));
    const Self self(this);
    const quint64 generation = m_generation;
    const QString accountNamespace = m_account->accountNamespace();
    try {
        auto write = stateSerial<void>([self, generation, accountNamespace]() -> QCoro::Task<> {
            if (stillCurrent(self, generation)) {
                auto put = self->m_store->write(seenKey(accountNamespace), trueValue);
                co_await put;
            }
        });
        co_await write;
    } catch (...) {
        // The offer comes back on the next start; nothing else depends on it.
    }
}

// ---- the secure store ----

QString NativeDeviceAlerts::enabledKey(const QString& accountNamespace)
{
    return QStringLiteral("native_alerts_enabled_") + sha256Hex(QStringView(accountNamespace));
}

QCoro::Task<bool> NativeDeviceAlerts::flagIsSet(QString key)
{
    auto read = m_store->read(std::move(key));
    const std::optional<QString> value = co_await read;
    co_return value == trueValue;
}

QCoro::Task<std::optional<QString>> NativeDeviceAlerts::storedInstallationId()
{
    auto read = m_store->read(installationKey);
    const std::optional<QString> value = co_await read;
    if (value && isInstallationId(*value))
        co_return value;
    co_return std::nullopt;
}

namespace {

QCoro::Task<QString> readOrMakeInstallationId(SecureStore* store)
{
    auto read = store->read(installationKey);
    const std::optional<QString> value = co_await read;
    if (value && NativeDeviceAlerts::isInstallationId(*value))
        co_return *value;
    const QString made = uuidV4();
    auto write = store->write(installationKey, made);
    co_await write;
    co_return made;
}

} // namespace

QCoro::Task<QString> NativeDeviceAlerts::installationId()
{
    const Self self(this);
    if (!m_installation)
        m_installation = settledBy<QString>(readOrMakeInstallationId(m_store));
    const OneShot<QString> shared = *m_installation;
    try {
        co_return co_await shared;
    } catch (...) {
        // The next caller tries again.
        if (self && self->m_installation == shared)
            self->m_installation.reset();
        throw;
    }
}

bool NativeDeviceAlerts::isInstallationId(const QString& value)
{
    static const QRegularExpression pattern = validation::wholeStringPattern(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"
                       "|0{8}-0{4}-0{4}-0{4}-0{12}|f{8}-f{4}-f{4}-f{4}-f{12}"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(value).hasMatch();
}

// ---- the host's payloads ----

std::optional<NativeNotificationTarget> NativeDeviceAlerts::parseNotificationTarget(const EncodableValue& payload)
{
    if (!payload.isMap())
        return std::nullopt;
    const std::optional<QString> kind = textMember(payload, "kind");
    if (!kind
        || (*kind != QLatin1String("native_inbox") && *kind != QLatin1String("native_summary")
            && *kind != QLatin1String("native_test")))
        return std::nullopt;
    const std::optional<QString> eventId = textMember(payload, "event_id");
    if (!eventId || !validation::isEntityId(*eventId, 2147483647))
        return std::nullopt;
    const EncodableValue* user = member(payload, "website_user_id");
    QString userText;
    if (user && user->isString())
        userText = user->asString();
    else if (user && user->isInt())
        userText = QString::number(user->asInt64());
    const std::optional<qint64> userId = validation::parseEntityId(userText, 2147483647);
    if (!userId)
        return std::nullopt;
    const std::optional<QString> origin = textMember(payload, "origin");
    if (!origin || origin->size() > 300)
        return std::nullopt;
    const QUrl address(*origin, QUrl::StrictMode);
    if (!address.isValid() || !VantorelConfig::isAllowedPlatformOrigin(address) || address.host().isEmpty()
        || !address.userInfo().isEmpty() || originText(address) != *origin)
        return std::nullopt;
    NativeNotificationTarget target;
    target.kind = *kind;
    target.eventId = *eventId;
    target.websiteUserId = *userId;
    target.platformOrigin = address;
    return target;
}

QString NativeDeviceAlerts::deliveryKey(const NativeNotificationTarget& target)
{
    return target.kind + QLatin1Char(':') + target.eventId;
}

bool NativeDeviceAlerts::matches(const std::optional<NativeNotificationTarget>& target) const
{
    return target && m_account && target->websiteUserId == m_account->websiteUserId
        && !originText(m_account->origin).isEmpty()
        && originText(target->platformOrigin) == originText(m_account->origin);
}

void NativeDeviceAlerts::acceptOpened(const EncodableValue& payload)
{
    const std::optional<NativeNotificationTarget> target = parseNotificationTarget(payload);
    if (m_disposed || !matches(target))
        return;
    observeTest(*target);
    const qint64 now = m_clock->monotonicMs();
    m_recentlyOpened.removeIf([now](const std::pair<QString, qint64>& entry) {
        return now - entry.second >= repeatWindow.count();
    });
    const QString key = deliveryKey(*target);
    for (const auto& entry : std::as_const(m_recentlyOpened)) {
        if (entry.first == key)
            return;
    }
    if (m_recentlyOpened.size() >= recentlyOpenedLimit)
        m_recentlyOpened.removeFirst();
    m_recentlyOpened.append({key, now});
    emit opened(*target);
}

NativeDeviceMetadata NativeDeviceAlerts::deviceDetails(const EncodableValue& reply)
{
    NativeDeviceMetadata details;
    static const std::pair<const char*, int> keys[] = {
        {"platform", 60},     {"provider", 60},     {"environment", 60}, {"permission_status", 60},
        {"device_name", 60},  {"device_model", 60}, {"os_version", 40},  {"app_version", 40},
    };
    for (const auto& [key, limit] : keys) {
        const std::optional<QString> value = textMember(reply, key);
        if (value && validation::isFreeText(*value))
            details.append({QString::fromLatin1(key), leadingCodePoints(*value, limit)});
    }
    const std::optional<QString> payloadVersion = textMember(reply, "payload_version");
    if (payloadVersion
        && (*payloadVersion == QLatin1String("1") || *payloadVersion == QLatin1String("2")
            || *payloadVersion == QLatin1String("3")))
        details.append({QStringLiteral("payload_version"), *payloadVersion});
    return details;
}

DeviceAlertRegistration NativeDeviceAlerts::registrationOf(const EncodableValue& reply, const QString& windowsDomain)
{
    DeviceAlertRegistration registration;
    const std::pair<const char*, QString*> fields[] = {
        {"platform", &registration.platform},
        {"provider", &registration.provider},
        {"environment", &registration.environment},
        {"token", &registration.token},
    };
    for (const auto& [key, field] : fields) {
        const std::optional<QString> value = textMember(reply, key);
        if (!value || !isRegistrationText(*value, field == &registration.token ? 4096 : 32))
            throw LiveMapFormatError(text::invalidRegistration);
        *field = *value;
    }
    const QString& platform = registration.platform;
    const QString& provider = registration.provider;
    const bool paired = ((platform == QLatin1String("ios") || platform == QLatin1String("macos"))
                         && provider == QLatin1String("apns"))
        || (platform == QLatin1String("android") && provider == QLatin1String("fcm"))
        || (platform == QLatin1String("windows") && provider == QLatin1String("wns"));
    const bool knownEnvironment = registration.environment == QLatin1String("development")
        || registration.environment == QLatin1String("production");
    if (!paired || !knownEnvironment)
        throw LiveMapFormatError(text::invalidProvider);
    if (platform == QLatin1String("windows")
        && (registration.environment != QLatin1String("production")
            || !isValidWindowsChannel(registration.token, windowsDomain)))
        throw LiveMapFormatError(text::invalidProvider);
    return registration;
}

bool NativeDeviceAlerts::isValidWindowsChannel(const QString& token, const QString& domain)
{
    const QUrl address(token, QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != QLatin1String("https") || address.hasFragment())
        return false;
    const qsizetype authorityStart = token.indexOf(QLatin1String("://"));
    if (authorityStart < 0)
        return false;
    qsizetype authorityEnd = token.size();
    for (const QChar end : {QChar(u'/'), QChar(u'?'), QChar(u'#')}) {
        const qsizetype at = token.indexOf(end, authorityStart + 3);
        if (at >= 0 && at < authorityEnd)
            authorityEnd = at;
    }
    const QStringView authority = QStringView(token).mid(authorityStart + 3, authorityEnd - authorityStart - 3);
    if (authority.isEmpty() || authority.contains(u'@') || !address.userInfo().isEmpty())
        return false;
    if (address.port(443) != 443)
        return false;
    const QString host = address.host(QUrl::FullyEncoded);
    if (host.isEmpty() || host.size() > 253)
        return false;
    QUrl canonical = address;
    canonical.setPort(-1);
    if (canonical.toString(QUrl::FullyEncoded) != token)
        return false;
    if (host == domain)
        return true;
    if (!host.endsWith(QLatin1Char('.') + domain))
        return false;
    const QString added = host.left(host.size() - domain.size() - 1);
    const QStringList labels = added.split(QLatin1Char('.'));
    for (const QString& label : labels) {
        if (!isDnsLabel(label))
            return false;
    }
    return true;
}

// ---- the push test ----

std::optional<QString> NativeDeviceAlerts::testStatus() const
{
    return m_test ? m_test->run->status : std::nullopt;
}

QCoro::Task<QString> NativeDeviceAlerts::testPush()
{
    if (m_disposed || !m_account || !m_api)
        co_return text::signInOwnAccountToTest;
    if (m_test) {
        const OneShot<QString> running = m_test->result;
        co_return co_await running;
    }
    if (!m_enrollment || m_enrollment->accountNamespace != m_account->accountNamespace())
        co_return text::finishSetupBeforeTest;
    if (const std::optional<QString> reason = m_enrollment->testPushUnavailableReason())
        co_return *reason;
    auto test = std::make_shared<PushTest>();
    test->run = std::make_shared<PushTestRun>();
    const std::shared_ptr<PushTestRun> run = test->run;
    run->generation = m_generation;
    run->deadline.reset(m_clock->createTimer(nullptr));
    run->deadline->setSingleShot(true);
    const OneShot<TestStop> stop = run->stop;
    connect(run->deadline.get(), &Timer::timeout, this, [stop] { stop.set(TestStop::timeout); });
    run->deadline->start(pushTestDeadline);
    m_test = test;
    const OneShot<QString> result = test->result;
    const Self self(this);
    auto finish = [](Self owner, std::shared_ptr<PushTest> ended) -> QCoro::Task<> {
        QString sentence;
        try {
            auto running = owner->runPushTest(ended->run);
            sentence = co_await running;
        } catch (...) {
            sentence = text::testUnverified;
        }
        ended->run->deadline->stop();
        if (ended->run->poll)
            ended->run->poll->stop();
        ended->run->stop.set(TestStop::finished);
        if (owner && owner->m_test == ended)
            owner->m_test.reset();
        ended->result.set(sentence);
    };
    auto running = finish(self, test);
    Q_UNUSED(running)
    co_return co_await result;
}

namespace {

QString failureSentence(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const NativePushTestException& error) {
        return error.message();
    } catch (const LiveMapException& error) {
        return error.needsSignIn() ? text::signInToTest : text::testConnection;
    } catch (...) {
        return text::testUnverified;
    }
}

QCoro::Task<bool> pollTick(Timer* timer)
{
    const OneShot<bool> ticked;
    auto connection = QObject::connect(timer, &Timer::timeout, [ticked] { ticked.set(true); });
    auto gone = QObject::connect(timer, &QObject::destroyed, [ticked] { ticked.set(false); });
    timer->start(NativeDeviceAlerts::pushTestPollInterval);
    const bool tick = co_await ticked;
    QObject::disconnect(connection);
    QObject::disconnect(gone);
    co_return tick;
}

QString testStopped(TestStop reason, const std::optional<NativePushTest>& last)
{
    if (reason == TestStop::received)
        return text::testReceived;
    if (reason == TestStop::timeout && last && last->status == QLatin1String("sent"))
        return text::testSubmitted;
    if (reason == TestStop::timeout && last && last->pending())
        return text::testQueued;
    if (reason == TestStop::timeout)
        return text::testNotConfirmed;
    return text::accountChanged;
}

} // namespace

QCoro::Task<QString> NativeDeviceAlerts::runPushTest(std::shared_ptr<PushTestRun> run)
{
    const Self self(this);
    const quint64 generation = run->generation;
    auto idStep = raced<QString>(run->stop, installationId());
    const TestStep<QString> id = co_await idStep;
    if (!stillCurrent(self, generation))
        co_return text::accountChanged;
    if (id.stop) {
        if (*id.stop == TestStop::received)
            co_return text::testReceived;
        if (*id.stop == TestStop::timeout)
            co_return text::testNotConfirmed;
        co_return text::accountChanged;
    }
    if (id.failure)
        co_return failureSentence(id.failure);
    const QString installation = *id.value;
    auto next = raced<NativePushTest>(run->stop,
                                             self->m_hub.requestPushTest(*self->m_api, installation, run->requestId));
    std::optional<NativePushTest> last;
    while (true) {
        const TestStep<NativePushTest> outcome = co_await next;
        if (!stillCurrent(self, generation))
            co_return text::accountChanged;
        if (outcome.stop)
            co_return testStopped(*outcome.stop, last);
        if (outcome.failure)
            co_return failureSentence(outcome.failure);
        const NativePushTest test = *outcome.value;
        if (run->testId && *run->testId != test.id)
            co_return failureSentence(std::make_exception_ptr(LiveMapFormatError(text::testIdentityChanged)));
        run->testId = test.id;
        run->status = test.status;
        last = test;
        if (run->received.contains(test.id))
            co_return text::testReceived;
        const QString& status = test.status;
        if (status == QLatin1String("sent")) {
            const OneShot<TestStop> stop = run->stop;
            const TestStop reason = co_await stop;
            if (!stillCurrent(self, generation))
                co_return text::accountChanged;
            co_return testStopped(reason, test);
        }
        if (test.pending()) {
            if (!run->poll) {
                run->poll.reset(self->m_clock->createTimer(nullptr));
                run->poll->setSingleShot(true);
            }
            auto wait = raced<bool>(run->stop, pollTick(run->poll.get()));
            const TestStep<bool> waited = co_await wait;
            if (!stillCurrent(self, generation))
                co_return text::accountChanged;
            if (waited.stop)
                co_return testStopped(*waited.stop, test);
            next = raced<NativePushTest>(
                run->stop, self->m_hub.pushTestStatus(*self->m_api, installation, run->requestId));
            continue;
        }
        if (status == QLatin1String("failed"))
            co_return text::testFailed;
        if (status == QLatin1String("invalid"))
            co_return text::testInvalid;
        if (status == QLatin1String("cancelled"))
            co_return text::testCancelled;
        if (status == QLatin1String("expired"))
            co_return text::testExpired;
        co_return text::testUnknown;
    }
}

void NativeDeviceAlerts::observeTest(const NativeNotificationTarget& target)
{
    if (target.kind != QLatin1String("native_test") || !m_test || !isCurrent(m_test->run->generation))
        return;
    PushTestRun& run = *m_test->run;
    if (run.received.size() < receivedTestLimit)
        run.received.insert(target.eventId);
    if (run.testId == target.eventId)
        run.stop.set(TestStop::received);
}

void NativeDeviceAlerts::cancelTest()
{
    if (!m_test)
        return;
    const std::shared_ptr<PushTest> test = std::exchange(m_test, nullptr);
    test->run->stop.set(TestStop::cancelled);
    test->run->deadline->stop();
    if (test->run->poll)
        test->run->poll->stop();
}

} // namespace vantorel
