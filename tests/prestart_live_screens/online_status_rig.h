/*
 * Builds the parts an online pre-start status screen needs for one fixed asset and lets a test
 * play the platform's side. The constructor stores a handset token, then makes the API and the
 * controller on top of it. A test calls prepare() or submit(), which set the simulator's answers
 * and run the controller against them; connecting records a socket, and feed() sends states
 * through the last one, so it needs a prepare() first. feed() and submit() share one counter,
 * which makes each state they write later than the one before. screen() joins these parts into a
 * started screen.
 */
#pragma once

// One asset's online pre-start for the live status screen's tests: a controller over the
// simulator's TLS with its live socket fed by hand, the kiosk session and the lifecycle the test
// drives, on a FakeClock.

#include "auth/test_support.h"
#include "core/json.h"
#include "core/uuid.h"
#include "kiosk/kiosk_session.h"
#include "platform/app_lifecycle.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/api/online_prestart_controller.h"
#include "prestart/api/online_prestart_socket.h"
#include "prestart_screens/checklist/prestart_exit.h"
#include "prestart_screens/status/online_status_screen.h"
#include "sim/http_message.h"
#include "sim/platform_simulator.h"
#include "support/core/fake_clock.h"
#include "support/sim/simulator_fixture.h"

#include <QNetworkAccessManager>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vantorel::testing {

constexpr qint64 statusAssetId = 7601;
inline const QString statusReceiptUuid = QStringLiteral("6b1f2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
inline const QString statusOtherUuid = QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-111111111111");
inline const KioskOperator statusOperator{4201, QStringLiteral("Sam Operator")};
inline const QDateTime statusServerTime = QDateTime::fromMSecsSinceEpoch(FakeClock::defaultStartMs, Qt::UTC);

// Milliseconds stay in the text because observations made at one clock reading differ by single
// milliseconds.
inline std::string statusIso(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

// `below` carries no leading slash but keeps its closing one: "submissions/" becomes
// "/api/v1/prestart/online/submissions/".
inline QString statusPath(const QString& below)
{
    return QStringLiteral("/api/v1/prestart/online/") + below;
}

/// A live socket the test feeds by hand.
class StatusFedSocket final : public OnlinePrestartSocket
{
public:
    std::optional<int> closeCode() const override { return std::nullopt; }
    void close() override { }
    void feed(const Json& message) { deliverFrame(encodeJson(message)); }
};

/// The app's lifecycle as the test sets it.
class StatusLifecycleSource final : public LifecycleSource
{
public:
    LifecycleInputs inputs() const override { return m_inputs; }
    void set(Qt::ApplicationState state)
    {
        // Stored before the signal, so a slot that calls inputs() reads the new state.
        m_inputs.application = state;
        emit changed();
    }

private:
    LifecycleInputs m_inputs;
};

/// One asset's online pre-start: a controller over the simulator's TLS with its live socket
/// fed by hand, the kiosk session and the lifecycle the test drives, on a FakeClock.
class OnlineStatusRig
{
    // Borrowed: the fixture must outlive the rig, whose destructor still uses it.
    testing::SimulatorFixture& m_sim;

public:
    // Members are destroyed in reverse order, so the clock, network and handset declared first
    // outlive the API and controller that refer to them.
    FakeClock clock;
    QNetworkAccessManager network;
    MemorySecureStore secrets;
    HandsetIdentity handset{secrets, [] { return uuidV4(); }};
    std::unique_ptr<OnlinePrestartApi> api;
    std::unique_ptr<OnlinePrestartController> controller;
    KioskSession kiosk{clock};
    StatusLifecycleSource lifecycleSource;
    AppLifecycle lifecycle{&lifecycleSource};
    // Not owned here; an entry turns null once the socket it names is deleted.
    QList<QPointer<StatusFedSocket>> sockets;
    /// The messages the PIN keypad stand-in was opened with.
    QStringList pinMessages;
    /// The PINs it enters in turn; when they run out it is closed.
    QStringList pins;

    // With a `person` the kiosk is signed in and the controller gets a PIN pass; without one
    // neither is set up.
    explicit OnlineStatusRig(testing::SimulatorFixture& sim, std::optional<KioskOperator> person = std::nullopt)
        : m_sim(sim)
        , m_person(person)
    {
        finish(handset.storeToken(QStringLiteral("handset-token-1")));
        OnlinePrestartApiOptions apiOptions{.clock = &clock, .network = &network};
        // The address and headers are ignored and every connection gets a hand-fed socket. The
        // captured `this` ties the API to the rig's address.
        apiOptions.socketOpener = [this](QUrl, QList<std::pair<QByteArray, QByteArray>>) { return openSocket(); };
        api = std::make_unique<OnlinePrestartApi>(
            QUrl(sim.origin()), handset,
            []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("web-session-1"); }, apiOptions);
        OnlinePrestartController::Options options;
        options.random = [] { return 1.0; };
        if (person) {
            options.pinPassReader = [] { return std::optional<QString>(QStringLiteral("pin-pass-1")); };
            // Discards what it is given, so the reader above returns the same pass throughout.
            options.pinPassKeeper = [](const QString&) {};
            kiosk.signIn(*person);
        }
        controller = std::make_unique<OnlinePrestartController>(*api, statusAssetId, prestartIdentity(person), clock,
                                                                std::move(options));
    }
    ~OnlineStatusRig()
    {
        controller->dispose();
        m_sim.control().clearFaults();
    }

    void answer(const QString& path, int status, const Json& body)
    {
        m_sim.control().answerRaw(path, sim::SimResponse::json(body, status).serialize());
    }

    /// Prepares with the base preparation (an asset in use) changed by `patch`.
    void prepare(const Json& patch = Json::object())
    {
        Json preparation{{"asset", {{"id", statusAssetId}}},
                         {"guides", Json::array()},
                         {"observers", Json::array()},
                         {"server_time", statusIso(statusServerTime)},
                         {"phase", "in_use"},
                         {"state",
                          {{"asset_id", statusAssetId},
                           {"status", "IGNITION_ON"},
                           {"history_id", 41},
                           {"client_uuid", statusReceiptUuid.toStdString()},
                           {"observed_at", statusIso(statusServerTime)}}},
                         {"can_submit", false}};
        // A merge patch goes into nested objects and removes a key whose patch value is null:
        // {"state": {"history_id": null}} drops history_id and leaves asset_id as it was.
        preparation.merge_patch(patch);
        answer(statusPath(QStringLiteral("assets/%1/prepare/").arg(statusAssetId)), 200, preparation);
        finish(controller->prepare(false, std::nullopt));
        // feed() takes the last socket of this list, so an empty one is reported here rather than
        // there.
        if (sockets.isEmpty())
            throw std::logic_error("The live status did not connect.");
    }

    /// Prepares a checklist that may be sent, and sends it: the platform answers `outcome`.
    void submit(const char* outcome)
    {
        prepare(Json{{"phase", "checklist"},
                     {"state", {{"status", "IGNITION_OFF_WILL_IMMOBILISE"}, {"history_id", nullptr}, {"client_uuid", nullptr}}},
                     {"can_submit", true},
                     {"capture_token", "capture-s1"},
                     {"selected_template_id", 5},
                     {"expires_at", statusIso(statusServerTime.addSecs(600))}});
        feed(Json{{"status", "IGNITION_OFF_WILL_IMMOBILISE"}, {"history_id", nullptr}, {"client_uuid", nullptr}});
        // Observed after the state just fed: in a new rig with the clock untouched, that one is 1
        // ms past the server time and this one 2 ms.
        Json state{{"asset_id", statusAssetId}, {"status", "ENABLED_IGNITION_OFF"}, {"history_id", 41},
                   {"client_uuid", statusReceiptUuid.toStdString()},
                   {"observed_at", statusIso(platformNow().addMSecs(++m_observations))}};
        answer(statusPath(QStringLiteral("submissions/")), 200,
               Json{{"id", 41}, {"client_uuid", statusReceiptUuid.toStdString()}, {"outcome", outcome},
                    {"state", state}, {"answers", Json::array()}});
        finish(controller->submit(Json{{"client_uuid", statusReceiptUuid.toStdString()}}));
    }

    // Server time plus what the clock has advanced since the rig was built: 5000 ms on the clock
    // gives statusServerTime plus 5 s.
    QDateTime platformNow() const { return statusServerTime.addMSecs(clock.monotonicMs() - m_startMs); }

    /// A live status observed now on the platform's clock.
    void feed(const Json& patch)
    {
        Json state{{"asset_id", statusAssetId}, {"status", "IGNITION_ON"}, {"history_id", 41},
                   {"client_uuid", statusReceiptUuid.toStdString()}};
        state.merge_patch(patch);
        // Set after the patch, so a patch cannot choose its own observation time.
        state["observed_at"] = statusIso(platformNow().addMSecs(++m_observations));
        sockets.last()->feed(Json{{"type", "prestart_state"}, {"state", state}});
    }

    OnlinePrestartStatusInputs inputs() const
    {
        OnlinePrestartStatusInputs inputs;
        inputs.asset.id = statusAssetId;
        inputs.asset.reference = QStringLiteral("EX-7601");
        inputs.asset.name = QStringLiteral("Excavator 7601");
        // The rig keeps ownership, so a screen must be gone before the rig.
        inputs.controller = controller.get();
        inputs.kioskOperator = m_person;
        return inputs;
    }

    PrestartScreenServices services()
    {
        PrestartScreenServices services;
        services.clock = &clock;
        services.network = &network;
        services.lifecycle = &lifecycle;
        return services;
    }

    OnlinePrestartStatusScreen::Hooks hooks()
    {
        OnlinePrestartStatusScreen::Hooks hooks;
        hooks.kioskSession = &kiosk;
        hooks.askPin = [this](std::function<QCoro::Task<>(QString)> send, QString message) {
            // Noted before any PIN is tried, so an opening with no PINs left is recorded too.
            pinMessages.append(message);
            return enterPins(std::move(send));
        };
        return hooks;
    }

    std::unique_ptr<OnlinePrestartStatusScreen> screen(OnlinePrestartStatusInputs inputs)
    {
        auto shown = std::make_unique<OnlinePrestartStatusScreen>(std::move(inputs), services(), hooks());
        shown->start();
        return shown;
    }
    std::unique_ptr<OnlinePrestartStatusScreen> screen() { return screen(inputs()); }

private:
    QCoro::Task<std::unique_ptr<OnlinePrestartSocket>> openSocket()
    {
        auto socket = std::make_unique<StatusFedSocket>();
        // The raw pointer is taken before co_return moves the ownership to the caller.
        sockets.append(socket.get());
        co_return socket;
    }

    // Sends one PIN after another until one is accepted. An OnlinePrestartException moves on to
    // the next PIN; any other exception leaves the coroutine. With two PINs and the first refused,
    // the second is sent and the result is true.
    QCoro::Task<bool> enterPins(std::function<QCoro::Task<>(QString)> send)
    {
        while (!pins.isEmpty()) {
            const QString pin = pins.takeFirst();
            try {
                auto sending = send(pin);
                co_await sending;
                co_return true;
            } catch (const OnlinePrestartException&) {
            }
        }
        co_return false;
    }

    std::optional<KioskOperator> m_person;
    const qint64 m_startMs = clock.monotonicMs();
    qint64 m_observations = 0;
};

} // namespace vantorel::testing
