/*
 * Builds the JSON the simulator answers to a prepare request and the objects an entry screen works
 * with, then opens that screen on a route stack and collects what its route ends with. A test sets
 * the answer with answerPrepare() or refusePrepare() and then calls open(), which pushes the entry
 * and waits for its loading to end. When the route closes, the shared EntryOutcome is filled, and
 * closed() waits for that. The entry gets pointers into the rig, so the rig has to outlive it; its
 * destructor pops the routes before it disposes the controller.
 */
#pragma once

// The online entry over a real OnlinePrestartController against the simulator's TLS, with the
// platform's preparations written out by each test and the live socket fed by hand, on a
// FakeClock: shared by the entry's state tests and its view test.

#include "../prestart_screens/prestart_stores_fixture.h"

#include "auth/test_support.h"
#include "core/json.h"
#include "core/uuid.h"
#include "kiosk/kiosk_session.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "platform/app_lifecycle.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/api/online_prestart_controller.h"
#include "prestart/api/online_prestart_socket.h"
#include "prestart_screens/entry/online_entry_screen.h"
#include "prestart_screens/home/prestart_start.h"
#include "sim/http_message.h"
#include "sim/platform_simulator.h"
#include "support/core/fake_clock.h"
#include "support/sim/simulator_fixture.h"
#include "support/wait_until.h"

#include <QNetworkAccessManager>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vantorel::online_entry_testing {

using testing::finish;
using testing::waitUntil;

constexpr qint64 entryAssetId = 7501;
constexpr qint64 entryOtherAssetId = 7502;
constexpr qint64 entryDailyId = 31;
constexpr qint64 entryHireId = 32;
const KioskOperator entryOperator{4101, QStringLiteral("Sam Operator")};
// The platform's time equals the fake clock's default start, so the two agree until a test
// advances the clock or patches server_time.
const QDateTime entryServerTime = QDateTime::fromMSecsSinceEpoch(FakeClock::defaultStartMs, Qt::UTC);

// Converts to UTC before writing, so 10:00 at two hours ahead of UTC becomes 08:00:00.000Z.
inline std::string entryIso(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

inline QString entryPreparePath(qint64 assetId = entryAssetId)
{
    return QStringLiteral("/api/v1/prestart/online/assets/%1/prepare/").arg(assetId);
}

// Ids start at 801 and order at 1: a count of 3 gives 801, 802 and 803. The numbering starts
// afresh for each guide, so two guides share question ids. A count of 0 gives an empty array, not
// null.
inline Json entryQuestions(int count)
{
    Json questions = Json::array();
    for (int i = 1; i <= count; ++i)
        questions.push_back(Json{{"id", 800 + i}, {"question_title", "Check " + std::to_string(i)}, {"order", i}});
    return questions;
}

// A null title leaves the key out of the guide altogether, which differs from sending an empty or
// null title.
inline Json entryGuide(qint64 id, const char* title, bool onHire, int questions)
{
    Json guide{{"id", id}, {"is_on_hire_checklist", onHire}, {"questions", entryQuestions(questions)}};
    if (title)
        guide["title"] = title;
    return guide;
}

/// The ordinary checklist and the on-hire one, in the platform's order.
inline Json entryBothGuides()
{
    return Json::array({entryGuide(entryDailyId, "Daily checks", false, 3), entryGuide(entryHireId, "On hire", true, 4)});
}

// A full answer that allows submitting, with the daily checklist selected and a capture that
// expires 600 seconds after the server time. The asset id goes into both the asset and its state,
// so the two agree unless the patch changes one of them.
inline Json entryPreparation(const Json& patch = Json::object(), qint64 assetId = entryAssetId)
{
    Json body{{"asset", {{"id", assetId}, {"asset_reference", "EX-" + std::to_string(assetId)},
                         {"asset_name", "Excavator " + std::to_string(assetId)}, {"offline_eligible", false}}},
              {"guides", entryBothGuides()},
              {"observers", Json::array({Json{{"id", 61}, {"full_name", "Ola Observer"}}})},
              {"server_time", entryIso(entryServerTime)},
              {"phase", "checklist"},
              {"state",
               {{"asset_id", assetId},
                {"status", "IGNITION_OFF_WILL_IMMOBILISE"},
                {"pre_start_status", "0"},
                {"observed_at", entryIso(entryServerTime)}}},
              {"selected_template_id", entryDailyId},
              {"requires_full_questions", true},
              {"can_submit", true},
              {"capture_token", "capture-e1"},
              {"expires_at", entryIso(entryServerTime.addSecs(600))}};
    // Follows JSON merge patch: objects merge key by key, arrays are replaced whole, and null
    // removes a key. Patching {"state": {"pre_start_status": "1"}} keeps the other state fields,
    // while {"capture_token": null} drops the token.
    body.merge_patch(patch);
    return body;
}

/// A live socket the test feeds by hand.
class EntryFedSocket final : public OnlinePrestartSocket
{
public:
    // Reports no close code, and close() does nothing, so closing it from the code under test has
    // no effect a test could wait for.
    std::optional<int> closeCode() const override { return std::nullopt; }
    void close() override { }
};

/// The app's lifecycle as the test sets it.
class EntryLifecycleSource final : public LifecycleSource
{
public:
    LifecycleInputs inputs() const override { return m_inputs; }
    // The value is stored before the signal goes out, so a listener that reads inputs() sees the
    // new one. The signal is sent even when the value stays the same.
    void set(bool shown)
    {
        m_inputs.windowShown = shown;
        emit changed();
    }

private:
    LifecycleInputs m_inputs;
};

/// Stands in for the checklist: a page of that name whose pop value is its exit.
struct EntryChecklistStandIn
{
    // The inputs of each checklist opened, in order, so a test can check what the entry handed
    // over.
    QList<PrestartScreenInputs> opened;
    /// The page the stand-in shows; a view test gives it a real one.
    QUrl page = QUrl(QStringLiteral("qrc:/online-entry-test/Checklist.qml"));

    std::function<QCoro::Task<std::optional<PrestartExit>>(RouteStack&, PrestartScreenInputs, PrestartScreenServices)>
    opener()
    {
        return [this](RouteStack& stack, PrestartScreenInputs inputs, PrestartScreenServices) {
            return open(stack, std::move(inputs));
        };
    }

    // Stays suspended until the page is popped, then reads the exit out of the pop value. A test
    // closes the page with entryPopValue(), which writes the value this reads.
    QCoro::Task<std::optional<PrestartExit>> open(RouteStack& stack, PrestartScreenInputs inputs)
    {
        opened.append(inputs);
        QPointer<Route> route = stack.push(new Route(Route::Kind::Page, QStringLiteral("/prestart/checklist"), page));
        const QVariant closedWith = co_await route->result();
        co_return prestartExitFrom(closedWith);
    }
};

/// What the entry's route came to, collected without blocking the test.
struct EntryOutcome
{
    // Empty while the route is open, after a close without an exit, and after a failure; done and
    // failure tell these apart.
    std::optional<PrestartExit> exit;
    std::exception_ptr failure;
    bool done = false;
};

// Takes the factory by value, so the coroutine keeps its captures for as long as it is suspended.
// A QCoro task starts at once, so make() has already run up to its first wait when this returns.
inline QCoro::Task<> entryCollect(std::function<QCoro::Task<std::optional<PrestartExit>>()> make,
                           std::shared_ptr<EntryOutcome> into)
{
    try {
        auto task = make();
        into->exit = co_await task;
    } catch (...) {
        // Nobody awaits this task, so an exception is kept here for the test to look at.
        into->failure = std::current_exception();
    }
    // Set last and on both paths, so whoever sees done as true can read a final exit or failure.
    into->done = true;
}

// Unlike entryCollect(), this catches nothing: after an exception the value stays empty, and the
// exception stays with the returned task.
inline QCoro::Task<> entryCollectCheck(std::function<QCoro::Task<PrestartCheck>()> make,
                                std::shared_ptr<std::optional<PrestartCheck>> into)
{
    auto task = make();
    *into = co_await task;
}

/// One online entry: a controller over the simulator's TLS, a navigator with a home page under
/// the entry, the kiosk session, the lifecycle and the account check the test drives.
class EntryRig
{
public:
    // The order of the members matters. Later ones are built from earlier ones, such as the kiosk
    // session from the stores' clock and the handset from the secrets, and destruction runs
    // backwards, so the controller goes before the client, the network and the stores.
    testing::PrestartStoresFixture stores;
    QNetworkAccessManager network;
    MemorySecureStore secrets;
    HandsetIdentity handset{secrets, [] { return uuidV4(); }};
    std::unique_ptr<OnlinePrestartApi> api;
    std::unique_ptr<OnlinePrestartController> controller;
    KioskSession kiosk{stores.clock};
    EntryLifecycleSource lifecycleSource;
    AppLifecycle lifecycle{&lifecycleSource};
    PrestartAccessGeneration generation;
    // Stays empty when a view test hands in its own stack. It is declared ahead of the reference
    // that may point to it.
    RouteStack ownStack;
    /// The rig's own navigator with a home page, or the one a view test hands in.
    RouteStack& stack;
    EntryChecklistStandIn checklist;
    // Read anew whenever the entry asks isCurrent, so a test can turn it false while the entry is
    // open.
    bool current = true;
    // Shared with the collecting coroutine, which may still write to it after the rig has gone.
    std::shared_ptr<EntryOutcome> outcome = std::make_shared<EntryOutcome>();
    // Counts how often the keypad was opened, not how many PINs were entered.
    int pinAsked = 0;
    /// The PINs the keypad stand-in enters, in turn; when they run out it is closed.
    QStringList pins;

    explicit EntryRig(testing::SimulatorFixture& platform, std::optional<KioskOperator> person = std::nullopt,
                      RouteStack* shownOn = nullptr)
        : stack(shownOn ? *shownOn : ownStack)
        , m_sim(platform)
        , m_person(person)
    {
        finish(handset.storeToken(QStringLiteral("handset-token-1")));
        OnlinePrestartApiOptions apiOptions{.clock = &stores.clock, .network = &network};
        // Ignores the address and headers and hands out an EntryFedSocket, so no live connection
        // is opened.
        apiOptions.socketOpener = [](QUrl, QList<std::pair<QByteArray, QByteArray>>) { return entryOpenSocket(); };
        api = std::make_unique<OnlinePrestartApi>(
            QUrl(platform.origin()), handset,
            []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("web-session-1"); }, apiOptions);
        // Reads m_person, which the initializer list has set by now.
        controller = makeController(entryAssetId);
        // The rig's own stack needs a page beneath the entry. A stack handed in is expected to
        // have its own.
        if (!shownOn)
            stack.push(new Route(Route::Kind::Page, QStringLiteral("home"), QUrl(QStringLiteral("qrc:/online-entry-test/Home.qml"))));
        if (person)
            kiosk.signIn(*person);
        // The simulator can outlive a rig and keeps counting, so prepares() reports the
        // difference: 5 requests before and 7 now make 2.
        m_before = platform.control().requestCount(entryPreparePath());
    }
    ~EntryRig()
    {
        // The route goes first, so that the screen is disposed before its controller.
        while (stack.canPop())
            stack.pop();
        // Lets what the pops have queued run while the controller is still there.
        QCoreApplication::processEvents();
        controller->dispose();
        // The simulator is only borrowed, so answers set through this rig would otherwise meet the
        // next one.
        m_sim.control().clearFaults();
    }

    std::unique_ptr<OnlinePrestartController> makeController(qint64 assetId)
    {
        OnlinePrestartController::Options options;
        // A fixed value makes whatever the controller derives from it the same in each run.
        options.random = [] { return 1.0; };
        if (m_person) {
            // For a kiosk operator the reader finds no kept PIN pass and the keeper drops a new
            // one, so none passes from one controller to another. Without an operator the options
            // keep their defaults.
            options.pinPassReader = [] { return std::optional<QString>(); };
            options.pinPassKeeper = [](const QString&) {};
        }
        return std::make_unique<OnlinePrestartController>(*api, assetId, prestartIdentity(m_person), stores.clock,
                                                          std::move(options));
    }

    PrestartScreenServices services()
    {
        PrestartScreenServices services;
        services.clock = &stores.clock;
        services.network = &network;
        services.lifecycle = &lifecycle;
        services.brandName = QStringLiteral("Acme Fleet");
        services.platformOrigin = QUrl(m_sim.origin());
        return services;
    }

    // Built afresh on each call, so a test can change a field before passing it to open().
    // Reference and name match what entryPreparation() builds for 7501: "EX-7501" and "Excavator
    // 7501".
    OnlinePrestartEntryInputs inputs()
    {
        OnlinePrestartEntryInputs inputs;
        inputs.asset.id = entryAssetId;
        inputs.asset.reference = QStringLiteral("EX-7501");
        inputs.asset.name = QStringLiteral("Excavator 7501");
        inputs.asset.offlineEligible = false;
        inputs.controller = controller.get();
        inputs.assetCache = &stores.cache;
        inputs.queue = &stores.queue;
        inputs.kioskOperator = m_person;
        inputs.isCurrent = [this] { return current; };
        inputs.accessGeneration = &generation;
        return inputs;
    }

    /// The start flow's inputs for this asset, over the rig's online client.
    NativePrestartInputs startInputs(bool signal)
    {
        NativePrestartInputs start;
        start.asset = inputs().asset;
        start.assetCache = &stores.cache;
        start.queue = &stores.queue;
        start.onlineApi = api.get();
        // The signal is copied in and stays as it was given, and isCurrent is fixed at true here
        // instead of following the rig's flag.
        start.hasSignal = [signal]() -> QCoro::Task<bool> { co_return signal; };
        start.isCurrent = [] { return true; };
        return start;
    }

    OnlinePrestartEntryHooks hooks()
    {
        OnlinePrestartEntryHooks hooks;
        hooks.kioskSession = &kiosk;
        hooks.openChecklist = checklist.opener();
        hooks.askForPin = [this](std::function<QCoro::Task<>(QString)> send) { return enterPins(std::move(send)); };
        return hooks;
    }

    /// The next preparation the platform answers for `assetId`.
    void answerPrepare(const Json& patch = Json::object(), qint64 assetId = entryAssetId)
    {
        m_sim.control().answerRaw(entryPreparePath(assetId),
                                  sim::SimResponse::json(entryPreparation(patch, assetId), 200).serialize());
    }
    // Answers for entryAssetId alone. A test of the other asset has no refusal from here.
    void refusePrepare(int status, const char* code, const char* detail)
    {
        m_sim.control().answerRaw(entryPreparePath(),
                                  sim::SimResponse::json(Json{{"detail", detail}, {"code", code}}, status).serialize());
    }

    /// Opens the entry and waits until its first prepare has ended.
    OnlinePrestartEntryScreen* open(OnlinePrestartEntryInputs entry)
    {
        OnlinePrestartEntryScreen* screen = push(std::move(entry));
        // Gives the prepare ten seconds and then throws, so a test does not go on with a screen
        // that is still loading. A null screen is returned as it is, without waiting.
        if (screen && !waitUntil([screen] { return !screen->loading(); }, 10000))
            throw std::logic_error("The entry's prepare did not end.");
        return screen;
    }
    OnlinePrestartEntryScreen* open() { return open(inputs()); }

    /// Opens the entry and answers its screen as soon as its route is up.
    OnlinePrestartEntryScreen* push(OnlinePrestartEntryInputs entry)
    {
        // The entry pushes its route before its first wait, so the depth must have grown by
        // exactly one when entryCollect() returns: from 1 to 2 over the home page. Otherwise the
        // entry ended early or put up something else, and the caller gets null.
        const int depth = stack.depth();
        auto running = entryCollect(
            [this, entry = std::move(entry)]() mutable {
                return openOnlinePrestartEntry(stack, std::move(entry), services(), hooks());
            },
            outcome);
        // Dropping the task does not stop the coroutine; it goes on and reports through the
        // outcome.
        Q_UNUSED(running)
        if (stack.depth() != depth + 1)
            return nullptr;
        m_entryRoute = stack.top();
        // The screen is read from the route's "state" property. Any other type there gives null.
        return qobject_cast<OnlinePrestartEntryScreen*>(
            m_entryRoute->properties().value(QStringLiteral("state")).value<QObject*>());
    }

    Route* entryRoute() const { return m_entryRoute; }
    QString topName() const { return stack.top() ? stack.top()->name() : QString(); }
    int prepares() const { return m_sim.control().requestCount(entryPreparePath()) - m_before; }
    Json lastPrepare(qint64 assetId = entryAssetId) const
    {
        return decodeJson(m_sim.control().lastRequest(entryPreparePath(assetId)).body);
    }
    /// Waits until the entry's route has closed.
    bool closed() { return waitUntil([this] { return outcome->done; }, 10000); }

private:
    static QCoro::Task<std::unique_ptr<OnlinePrestartSocket>> entryOpenSocket()
    {
        co_return std::make_unique<EntryFedSocket>();
    }

    // Enters the PINs in turn until one is accepted. With "1111" refused and "2222" accepted, the
    // first send throws, the loop goes on, and the result is true with pinAsked raised by one.
    // Exceptions of other types end the attempt and reach the caller.
    QCoro::Task<bool> enterPins(std::function<QCoro::Task<>(QString)> send)
    {
        ++pinAsked;
        while (!pins.isEmpty()) {
            const QString pin = pins.takeFirst();
            try {
                auto sending = send(pin);
                co_await sending;
                co_return true;
            } catch (const OnlinePrestartException&) {
            }
        }
        // No PINs left, or none to begin with, counts as the keypad being closed.
        co_return false;
    }

    testing::SimulatorFixture& m_sim;
    std::optional<KioskOperator> m_person;
    int m_before = 0;
    // Turns null once the route is deleted, so entryRoute() never returns a dangling pointer.
    QPointer<Route> m_entryRoute;
};

/// "none", "openOnline", "handedOver", "machineMoved" or "onlineRecorded" as an exit.
inline std::optional<PrestartExit> entryExitNamed(const QString& name)
{
    if (name == QLatin1String("openOnline"))
        return PrestartExit::openOnline;
    if (name == QLatin1String("handedOver"))
        return PrestartExit::handedOver;
    if (name == QLatin1String("machineMoved"))
        return PrestartExit::machineMoved;
    if (name == QLatin1String("onlineRecorded"))
        return PrestartExit::onlineRecorded;
    // Both "none" and a name not listed above end up here, as no exit.
    return std::nullopt;
}

// No exit becomes an invalid QVariant, which is what a page popped without a value gives.
inline QVariant entryPopValue(const QString& name)
{
    const std::optional<PrestartExit> exit = entryExitNamed(name);
    return exit ? prestartExitResult(*exit) : QVariant();
}

} // namespace vantorel::online_entry_testing
