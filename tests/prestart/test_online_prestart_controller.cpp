// The online pre-start controller. The rules run against the simulator over real TLS with the
// platform's answers written out for each case and a live socket the test feeds by hand, on a
// FakeClock; the live class runs whole pre-starts over TLS and WSS against the simulator's own
// routes and its board of live statuses.
#include "online_prestart_tests.h"

#include "auth/test_support.h"
#include "config.h"
#include "core/json.h"
#include "core/uuid.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/api_client.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/api/online_prestart_controller.h"
#include "prestart/api/online_prestart_socket.h"
#include "support/core/fake_clock.h"
#include "sim/online_prestart_ledger.h"
#include "sim/platform_simulator.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

// QCOMPARE cannot print a JSON value; the dump of both says what differed.
#define CONTROLLER_COMPARE_JSON(actual, expected)                                                                      \
    do {                                                                                                               \
        const vantorel::Json actualJson_ = (actual);                                                                   \
        const vantorel::Json expectedJson_ = (expected);                                                               \
        QVERIFY2(actualJson_ == expectedJson_, (actualJson_.dump() + " != " + expectedJson_.dump()).c_str());          \
    } while (false)

namespace vantorel {
namespace {

using testing::finish;
using namespace std::chrono_literals;

// The rules cases all use this asset. Rows about another asset use this id plus one, 7302, so a
// mix-up shows as a mismatch.
constexpr qint64 rulesAssetId = 7301;
// Fixed rather than random, because receipts, look-up paths and live statuses must all name the
// same pre-start. A status under `c-41` therefore always belongs to a different pre-start than a
// submitted one.
const QString rulesSubmitUuid = QStringLiteral("3f0c9d5e-8a41-4c7b-9e2d-6b1a0f4c8d27");
/// The platform's time when it answers a preparation, and the device's at that moment.
const QDateTime rulesServerTime = QDateTime::fromMSecsSinceEpoch(FakeClock::defaultStartMs, Qt::UTC);

// Shared by both rigs: the rules cases answer these paths by hand, the live cases only count
// requests on them.
QString rulesOnlinePath(const QString& below)
{
    return QStringLiteral("/api/v1/prestart/online/") + below;
}

QString rulesPreparePath()
{
    return rulesOnlinePath(QStringLiteral("assets/%1/prepare/").arg(rulesAssetId));
}

QString rulesSignOutAssetPath()
{
    return rulesOnlinePath(QStringLiteral("assets/%1/signout/").arg(rulesAssetId));
}

// Builds a whole HTTP reply by hand, so that a case can choose any status and body. The length is
// taken from the encoded bytes, not from characters, so text outside ASCII still gives a correct
// Content-Length. `Connection: close` ends the connection after this one answer.
QByteArray rulesRawReply(int status, const Json& body)
{
    const QByteArray text = encodeJson(body);
    return "HTTP/1.1 " + QByteArray::number(status) + " Answer\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
}

// Milliseconds must stay in the text: the rig sets successive statuses as little as 1 ms apart,
// and in whole seconds they would look equally old.
std::string rulesIso(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

// Empty text becomes an empty object, which as a merge patch changes nothing. A row with "" as its
// preparation therefore gets the base preparation as it stands.
Json rulesJson(const QString& text)
{
    return text.isEmpty() ? Json::object() : decodeJson(text.toUtf8());
}

/// A live socket the test feeds by hand.
class FedPrestartSocket final : public OnlinePrestartSocket
{
public:
    // The counter belongs to the rig and is only referred to here, so the count outlives the
    // socket. The rig must in turn outlive each socket it hands out.
    explicit FedPrestartSocket(int& closes)
        : m_closes(closes)
    { }
    // Empty until endWith() gives the socket a code, and also when the test ends it without one.
    std::optional<int> closeCode() const override { return m_closeCode; }
    void close() override
    {
        // Counted once per socket, however often close() is called. A close after endWith() still
        // counts, since ending does not set `m_closed`.
        if (!m_closed)
            ++m_closes;
        m_closed = true;
    }

    // The frame goes through the same base class delivery a real socket would use. Cases read the
    // controller straight after feeding, without running the event loop, so they rely on the
    // message being handled before this returns.
    void feed(const Json& message) { deliverFrame(encodeJson(message)); }
    // For frames whose exact bytes matter, such as one that is no JSON object.
    void feedText(const QByteArray& text) { deliverFrame(text); }
    void endWith(std::optional<int> code)
    {
        // The code is stored before the end is announced, so that whoever hears of the end can
        // already read closeCode().
        m_closeCode = code;
        markEnded();
    }

private:
    int& m_closes;
    std::optional<int> m_closeCode;
    bool m_closed = false;
};

/// One controller over the simulator's TLS, its platform answers written by the test, its live
/// sockets fed by hand, on a FakeClock.
class RulesRig
{
    // What the clients below use comes first, so that the clients go before it.
    testing::SimulatorFixture& m_sim;

public:
    // Declared ahead of `m_startMs`, whose initialiser reads it, and ahead of the api and
    // controller that borrow it. Moving it below them would break construction or destruction.
    FakeClock clock;

private:
    // Lent to the api as a plain pointer, so it has to stay above `api` in the class and be
    // destroyed after it.
    QNetworkAccessManager m_network;
    // The handset identity on the next line is built on this store, so the order of these two
    // members matters.
    MemorySecureStore m_secrets;
    HandsetIdentity m_handset{m_secrets, [] { return uuidV4(); }};
    // The stopwatch reading that stands for `rulesServerTime`. platformNow() is right only if the
    // case prepares before it advances the clock, because the prepared answer carries that fixed
    // server time whenever it is given.
    const qint64 m_startMs = clock.monotonicMs();
    // Counts the statuses made so far, receipts included. It is added as milliseconds to each
    // observation time, which puts them in strict order even while the clock stands still.
    qint64 m_observations = 0;
    // The sockets are owned by whoever asked for the opening. These guarded pointers turn null
    // once a socket is destroyed, which lets socket() notice it.
    QList<QPointer<FedPrestartSocket>> m_sockets;
    int m_opens = 0;
    int m_closes = 0;
    int m_failures = 0;
    std::optional<int> m_failureStatus;
    QList<std::pair<QByteArray, QByteArray>> m_lastHeaders;

public:
    // The controller holds a reference to the api, so the api is declared first and destroyed
    // last.
    std::unique_ptr<OnlinePrestartApi> api;
    std::unique_ptr<OnlinePrestartController> controller;

    // By default the rig acts for a signed-in user. The kiosk cases pass a `pin` identity and
    // their own pass callbacks through `options`.
    explicit RulesRig(testing::SimulatorFixture& sim, Json identity = Json{{"mode", "user"}},
                      OnlinePrestartController::Options options = {})
        : m_sim(sim)
    {
        // finish() runs the task to its end, so the token is in the store before the first request
        // can be made.
        finish(m_handset.storeToken(QStringLiteral("handset-token-1")));
        OnlinePrestartApiOptions apiOptions;
        apiOptions.clock = &clock;
        apiOptions.network = &m_network;
        // Replaces the real WSS opening with open() below. The lambda holds `this`, so a rig must
        // stay where it was built.
        apiOptions.socketOpener = [this](QUrl url, QList<std::pair<QByteArray, QByteArray>> headers) {
            return open(std::move(url), std::move(headers));
        };
        api = std::make_unique<OnlinePrestartApi>(
            QUrl(sim.origin()), m_handset,
            []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("web-session-1"); }, apiOptions);
        // A factor of 1.0 leaves the delays without jitter, so that cases can expect exactly 3000
        // ms for a first reconnect. A case that brings its own source keeps it.
        if (!options.random)
            options.random = [] { return 1.0; };
        controller = std::make_unique<OnlinePrestartController>(*api, rulesAssetId, std::move(identity), clock,
                                                                std::move(options));
    }
    ~RulesRig()
    {
        // A stalled look-up still refers to the controller, so it is finished before any member
        // goes away.
        settle();
        // The simulator is shared by the whole class. Answers and stalls left behind would reach
        // the next case's rig.
        m_sim.control().clearFaults();
    }

    // With a fresh live status on top, this preparation allows a submission: checklist phase,
    // `can_submit`, a capture token, and a deadline 600 s ahead. Its state names no history id or
    // client uuid, so rows that need a pre-start have to add them.
    static Json basePreparation()
    {
        return Json{{"asset", {{"id", rulesAssetId}}},
                    {"guides", Json::array()},
                    {"observers", Json::array()},
                    {"server_time", rulesIso(rulesServerTime)},
                    {"phase", "checklist"},
                    {"state",
                     {{"asset_id", rulesAssetId},
                      {"status", "IGNITION_OFF_WILL_IMMOBILISE"},
                      {"observed_at", rulesIso(rulesServerTime)}}},
                    {"selected_template_id", 5},
                    {"can_submit", true},
                    {"capture_token", "capture-1"},
                    {"expires_at", rulesIso(rulesServerTime.addSecs(600))}};
    }

    /// Prepares with the base preparation changed by `patch` (a JSON merge patch).
    void prepare(const Json& patch = Json::object())
    {
        Json preparation = basePreparation();
        // In a merge patch a null removes the member. `{"capture_token": null}` therefore gives a
        // preparation with no token at all, while nested objects such as `state` are merged member
        // by member.
        preparation.merge_patch(patch);
        answer(rulesPreparePath(), 200, preparation);
        // On return the live socket has been opened, which is why cases can feed it at once. A
        // failed opening does not surface here: the back-off case prepares with nine failures
        // lined up.
        finish(controller->prepare(false, std::nullopt));
    }

    // Must be set before the request is made. Cases call it again for the same path when the next
    // request should get another answer.
    void answer(const QString& path, int status, const Json& body)
    {
        m_sim.control().answerRaw(path, rulesRawReply(status, body));
    }

    /// The platform's time as the controller estimates it: its answer's time plus the time since.
    QDateTime platformNow() const { return rulesServerTime.addMSecs(clock.monotonicMs() - m_startMs); }

    /// A live status observed `offsetMs` from the platform's present time, each later than the one before.
    Json liveState(const Json& patch, qint64 offsetMs = 0)
    {
        // The base status carries no permissions and no pre-start, so whatever a row needs from
        // live status must be in its patch.
        Json state{{"asset_id", rulesAssetId}, {"status", "IGNITION_OFF_WILL_IMMOBILISE"}};
        state.merge_patch(patch);
        // Set after the patch, so a patch cannot choose the time. With the clock still, the first
        // status is observed 1 ms after the platform's present time and the second 2 ms after it;
        // equal or older times could be ignored as outdated.
        state["observed_at"] = rulesIso(platformNow().addMSecs(offsetMs + ++m_observations));
        return state;
    }
    // Feeds the status under `state`, to the newest socket only. After a reconnect the earlier
    // socket can no longer be fed through the rig.
    void feedLive(const Json& patch, qint64 offsetMs = 0)
    {
        socket()->feed(Json{{"type", "prestart_state"}, {"state", liveState(patch, offsetMs)}});
    }

    FedPrestartSocket* socket() const
    {
        // Throws where a null pointer would crash the whole test run. The pointer is null when the
        // last socket has been destroyed, and the list is empty when no opening has succeeded.
        if (m_sockets.isEmpty() || !m_sockets.last())
            throw std::logic_error("No live socket is open.");
        return m_sockets.last();
    }
    // Counts attempts, failed ones included, because open() adds to it before deciding the
    // outcome.
    int opens() const { return m_opens; }
    /// A header of the last opening's handshake.
    QByteArray lastHeader(const QByteArray& name) const
    {
        // HTTP header names ignore case, so the search does too.
        for (const auto& [key, value] : m_lastHeaders)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
    /// Sockets the controller closed.
    int closes() const { return m_closes; }

    /// A receipt of the test's submission with its state changed by `statePatch`.
    Json receipt(const QString& outcome, const Json& statePatch)
    {
        // Names no `requires_live_confirmation`, and the controller then waits for live status
        // before it takes the command as done. A case that wants a settled receipt patches that
        // member to false.
        Json state{{"asset_id", rulesAssetId},
                   {"status", "IGNITION_ON"},
                   {"history_id", 41},
                   {"client_uuid", rulesSubmitUuid.toStdString()}};
        state.merge_patch(statePatch);
        // Uses the same counter as the live statuses, so a status fed after this receipt counts as
        // the later one.
        state["observed_at"] = rulesIso(platformNow().addMSecs(++m_observations));
        return Json{{"id", 41},
                    {"client_uuid", rulesSubmitUuid.toStdString()},
                    {"outcome", outcome.toStdString()},
                    {"state", state},
                    {"answers", Json::array()}};
    }
    // Used to bring the controller into a state, not to check the call itself. A 503 or a refusal
    // throws here and is swallowed, so the case has to check the controller afterwards.
    void submitAnswered(int status, const Json& body)
    {
        answer(rulesOnlinePath(QStringLiteral("submissions/")), status, body);
        try {
            finish(controller->submit(Json{{"client_uuid", rulesSubmitUuid.toStdString()}}));
        } catch (const OnlinePrestartException&) {
        }
    }
    // Answers the sign-out path of the asset. The live cases, which sign out a pre-start they
    // submitted themselves, see the request at `submissions/<uuid>/signout/` instead.
    void signOutAnswered(int status, const Json& body)
    {
        answer(rulesSignOutAssetPath(), status, body);
        try {
            finish(controller->signOut());
        } catch (const OnlinePrestartException&) {
        }
    }

    /// A look-up whose answer stalls, to see the controller while a request is out.
    void startLookup()
    {
        // The stall must be in place before the look-up starts, or the request would be answered.
        m_sim.control().stallReply(rulesOnlinePath(QStringLiteral("submissions/%1/").arg(rulesSubmitUuid)));
        // The task starts running at once, so the controller is busy when this returns. Keeping
        // the task lets settle() finish it later.
        m_inFlight.emplace(controller->reconcile(rulesSubmitUuid));
    }
    /// Lets a stalled look-up run out of time.
    void settle()
    {
        // With nothing in flight this does nothing and leaves the clock alone, so the destructor
        // can call it for every case.
        if (!m_inFlight)
            return;
        // Moves the controller's own clock past the request's time limit, so no real time is spent
        // waiting. Other timers due within the 61 s fire as well.
        clock.advance(61s);
        try {
            finish(std::move(*m_inFlight));
        } catch (const OnlinePrestartException&) {
        }
        // The task was moved from. Clearing it keeps a second settle() from finishing it again.
        m_inFlight.reset();
    }

    /// The next openings fail: refused with `status`, or unreachable without one.
    void failOpenings(int times, std::optional<int> status = std::nullopt)
    {
        // Replaces any failures still outstanding. Openings after the given number succeed again.
        m_failures = times;
        m_failureStatus = status;
    }

private:
    // A coroutine with its parameters taken by value, since references could dangle once it is
    // suspended. The url is not looked at.
    QCoro::Task<std::unique_ptr<OnlinePrestartSocket>> open(QUrl, QList<std::pair<QByteArray, QByteArray>> headers)
    {
        // Counted first, so a failing opening is seen as an attempt too.
        ++m_opens;
        m_lastHeaders = std::move(headers);
        if (m_failures > 0) {
            --m_failures;
            // Thrown inside a coroutine, so it reaches the controller when it awaits the opening.
            // With a status the kind is `refused`, without one `failed`.
            throw OnlinePrestartSocketOpenError(m_failureStatus ? OnlinePrestartSocketOpenError::Kind::refused
                                                                : OnlinePrestartSocketOpenError::Kind::failed,
                                                m_failureStatus, QStringLiteral("The opening failed."));
        }
        auto socket = std::make_unique<FedPrestartSocket>(m_closes);
        // Noted before ownership passes to the caller on the next line; afterwards the rig has no
        // other way to reach the socket.
        m_sockets.append(socket.get());
        co_return socket;
    }

    // Holds at most one stalled look-up, set by startLookup() and emptied by settle().
    std::optional<QCoro::Task<OnlinePrestartSubmission>> m_inFlight;
};

/// What happens after the first live status, before the getter is read.
enum class ControllerStep {
    // The getter is read right after the row's live status, or after the preparation alone if the
    // row sends none.
    none,
    /// The platform ends the live connection.
    disconnect,
    /// An unreadable status arrives; the connection stays.
    unreadable,
    // The owner suspends the controller while it has a preparation and a live status.
    suspend,
    // The owner disposes of the controller, after which it takes no further part.
    dispose,
    /// A look-up is still out when the getter is read.
    busy,
    /// A sign-out was answered; live status has not confirmed it yet.
    pendingSignOut,
    /// A sign-out got a 503: it may have landed.
    signOutLost,
    /// A submission got a 503: it may have landed.
    uncertain,
    /// A receipt that needs no live confirmation is held.
    receipt,
    // As `receipt`, but the submitted outcome is "failed", which must not count as ready to use.
    failedReceipt,
};

/// How one live message was taken.
enum class MessageTaken {
    // The status replaces the last one and the 45 s freshness time starts again.
    accepted,
    // Nothing moves: the last status stays, still fresh, and its deadline is not extended.
    ignored,
    // The last status stays in view but counts as stale, and the connection is kept.
    unreadable,
    /// An error of the message stream: the connection is dropped.
    disconnected,
};

} // namespace
} // namespace vantorel

// The macro has to stand at global scope and come before the types are used as data columns, so
// the namespaces are closed here and opened again below.
Q_DECLARE_METATYPE(vantorel::ControllerStep)
Q_DECLARE_METATYPE(vantorel::MessageTaken)

namespace vantorel {
namespace {

// The simulator is made once for the class, while each data row builds its own RulesRig. Whatever
// a case sets on the simulator therefore has to be undone by the rig's destructor.
class TestOnlinePrestartControllerRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<testing::SimulatorFixture>();
        m_sim->useAsAppPlatform();
    }
    void cleanupTestCase() { m_sim.reset(); }

    // The delay is 3000 ms doubled once per earlier attempt, capped at 120000 ms, and only then
    // multiplied by the jitter factor.
    void reconnectDelay_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<double>("factor");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("the first") << 0 << 1.0 << qint64(3000);
        QTest::newRow("the second") << 1 << 1.0 << qint64(6000);
        // Five doublings give 3000 × 32 = 96000 ms, the last value below the cap.
        QTest::newRow("the sixth") << 5 << 1.0 << qint64(96000);
        // A sixth doubling would give 192000 ms, so the cap applies from here on.
        QTest::newRow("the seventh is capped") << 6 << 1.0 << qint64(120000);
        QTest::newRow("past ten doublings") << 11 << 1.0 << qint64(120000);
        // A count this large must not overflow in the doubling; it has to come out at the cap like
        // any other late attempt.
        QTest::newRow("the largest count") << std::numeric_limits<int>::max() << 1.0 << qint64(120000);
        // Counts below zero are taken as the first attempt.
        QTest::newRow("a negative count") << -4 << 1.0 << qint64(3000);
        QTest::newRow("the lowest factor") << 0 << 0.8 << qint64(2400);
        // 120000 × 1.19 = 142800 ms. The factor comes after the cap, so a jittered delay can
        // exceed 120 s.
        QTest::newRow("the factor after the cap") << 9 << 1.19 << qint64(142800);
        // 96000 × 1.19 = 114240 ms: below the cap the factor works on the doubled value.
        QTest::newRow("the doubling below the cap") << 5 << 1.19 << qint64(114240);
    }
    void reconnectDelay()
    {
        QFETCH(int, attempt);
        QFETCH(double, factor);
        QFETCH(qint64, ms);
        QCOMPARE(OnlinePrestartController::reconnectDelay(attempt, factor).count(), ms);
    }

    // One seed must always give the same series and another seed a different one, with factors
    // from 0.8 up to but not including 1.2. The seeds are fixed, so the outcome does not vary
    // between runs.
    void seededJitterStaysInRange()
    {
        const auto first = OnlinePrestartController::seededJitter(17);
        const auto again = OnlinePrestartController::seededJitter(17);
        const auto other = OnlinePrestartController::seededJitter(18);
        bool differs = false;
        // Both start outside the range on the far side, so the first factor replaces them.
        double low = 2;
        double high = 0;
        for (int i = 0; i < 20000; ++i) {
            const double factor = first();
            // The factors are compared exactly, since both sources should do the same arithmetic
            // in the same order.
            QCOMPARE(again(), factor);
            // Because `||` stops early, the other source is drawn from only until its first
            // difference.
            differs = differs || other() != factor;
            low = std::min(low, factor);
            high = std::max(high, factor);
        }
        QVERIFY(differs);
        // The upper bound on `low`, like the lower bound on `high` below, shows that the factors
        // spread over the whole range and do not huddle around 1.
        QVERIFY2(low >= 0.8 && low < 0.81, qPrintable(QString::number(low)));
        QVERIFY2(high < 1.2 && high > 1.19, qPrintable(QString::number(high)));
    }

    // Failed openings back off 3, 6, 12 … 120 s, each times the next factor of the seeded source;
    // an accepted live status starts the count again.
    void reconnectsBackOffAndResetAfterALiveStatus()
    {
        // Declared before the rig, which holds a callback writing into it, so it is still there
        // when the rig is destroyed.
        QList<double> factors;
        OnlinePrestartController::Options options;
        // Passes on the seeded factors and notes each one, so the case can work out the exact
        // delay the controller should have chosen.
        options.random = [jitter = OnlinePrestartController::seededJitter(4242), &factors] {
            factors.append(jitter());
            return factors.last();
        };
        RulesRig rig(*m_sim, Json{{"mode", "user"}}, std::move(options));
        // Nine openings fail and the tenth succeeds, which covers the six doubling steps and three
        // delays at the cap.
        rig.failOpenings(9);
        rig.prepare();
        const QList<qint64> bases{3000, 6000, 12000, 24000, 48000, 96000, 120000, 120000, 120000};
        for (int i = 0; i < bases.size(); ++i) {
            // The reconnect timer must be the only one running. A second timer would make
            // msUntilNextTimer() speak for something else.
            QCOMPARE(rig.clock.activeTimerCount(), 1);
            // One factor is drawn per planned reconnect. Drawing more would shift the series and
            // spoil each later delay.
            QCOMPARE(factors.size(), i + 1);
            // The product is rounded to the nearest millisecond, and the controller's timer must
            // match exactly. A factor of 0.9 on the first delay, for instance, would give 2700 ms.
            const qint64 expected = std::llround(double(bases[i]) * factors[i]);
            QCOMPARE(rig.clock.msUntilNextTimer(), expected);
            QCOMPARE(rig.opens(), i + 1);
            rig.clock.advance(std::chrono::milliseconds(expected));
            // The opening runs through the event loop after the timer fires, so it is awaited
            // rather than read at once.
            QTRY_COMPARE(rig.opens(), i + 2);
        }
        QVERIFY(rig.controller->isConnected());
        // Being connected is not enough to reset the count; it takes a status the controller
        // accepts.
        rig.feedLive(Json::object());
        QVERIFY(rig.controller->isFresh());
        rig.socket()->endWith(1011);
        QCOMPARE(rig.controller->message(), QStringLiteral("Live status disconnected. Reconnecting…"));
        // Back at the 3000 ms base. Had the count gone on from nine failures, the base would be
        // 120000 ms.
        QCOMPARE(rig.clock.msUntilNextTimer(), std::llround(3000 * factors.last()));
    }

    // `preparation` is a merge patch on the base preparation, with "" for no change. `live` is a
    // patch on the base live status, or "none" to send no status at all. The step comes next, then
    // the clock moves by `advanceMs`, and `expected` is what the getter says at that point.
    void getters_data()
    {
        QTest::addColumn<QByteArray>("getter");
        QTest::addColumn<QString>("preparation");
        QTest::addColumn<QString>("live");
        QTest::addColumn<ControllerStep>("step");
        QTest::addColumn<int>("advanceMs");
        QTest::addColumn<bool>("expected");
        using S = ControllerStep;
        // Differs from `{}`, which does send a status, only without changes to the base one.
        const QString none = QStringLiteral("none");
        const QString fresh = QStringLiteral("{}");
        // A preparation of a pre-start that is already in use, as history 41 under `c-41`.
        // Readiness is then judged against that pair without a receipt.
        const QString inUse = QStringLiteral(R"({"phase": "in_use", "state": {"history_id": 41, "client_uuid": "c-41"}})");
        // The three members a guarded sign-out needs together: the platform offers it, supports
        // the guard, and names the history the guard is checked against.
        const QString signable =
            QStringLiteral(R"({"can_sign_out": true, "supports_guarded_signout": true, "history_id": 41})");
        // Also allows a guarded sign-out, so the same status can serve the row in which a sign-out
        // is waiting.
        const QString resendable =
            QStringLiteral(R"({"can_resend_start": true, "client_uuid": "c-41", "can_sign_out": true,
                               "supports_guarded_signout": true, "history_id": 41})");
        const QString ready = QStringLiteral(R"({"status": "READY_TO_USE", "history_id": 41, "client_uuid": "c-41"})");
        // Ready under the uuid the rig submits, so it matches the rig's receipt, where `ready`
        // above does not.
        const QString readyForReceipt =
            QStringLiteral(R"({"status": "READY_TO_USE", "history_id": 41, "client_uuid": "%1"})").arg(rulesSubmitUuid);

        // The one submit row at time 0 in which everything holds. Most rows after it change a
        // single condition, so a failing row points to that condition.
        QTest::newRow("canSubmit: live, prepared, capture ahead") << QByteArray("canSubmit") << "" << fresh << S::none << 0 << true;
        QTest::newRow("canSubmit: the connection ended") << QByteArray("canSubmit") << "" << fresh << S::disconnect << 0 << false;
        QTest::newRow("canSubmit: an unreadable status") << QByteArray("canSubmit") << "" << fresh << S::unreadable << 0 << false;
        // The preparation brings a status of its own, but only one from the live connection counts
        // for submitting.
        QTest::newRow("canSubmit: only the preparation's status") << QByteArray("canSubmit") << "" << none << S::none << 0 << false;
        // Here `can_submit` is true and the client uuid matches. Only the history id differs, 42
        // against 41, and that alone must block the submission.
        QTest::newRow("canSubmit: another session is live")
            << QByteArray("canSubmit") << QStringLiteral(R"({"phase": "in_use", "can_submit": true, "state": {"history_id": 41, "client_uuid": "c-41"}})")
            << QStringLiteral(R"({"history_id": 42, "client_uuid": "c-41"})") << S::none << 0 << false;
        QTest::newRow("canSubmit: suspended") << QByteArray("canSubmit") << "" << fresh << S::suspend << 0 << false;
        QTest::newRow("canSubmit: a request is out") << QByteArray("canSubmit") << "" << fresh << S::busy << 0 << false;
        // Starts from `signable`, because a sign-out has to be possible before one can be left
        // waiting.
        QTest::newRow("canSubmit: a sign-out waits") << QByteArray("canSubmit") << "" << signable << S::pendingSignOut << 0 << false;
        // A fresh status is fed again after the lost answer, so it is the open question about the
        // submission that blocks, not staleness.
        QTest::newRow("canSubmit: a submission may have landed") << QByteArray("canSubmit") << "" << fresh << S::uncertain << 0 << false;
        QTest::newRow("canSubmit: a receipt is held") << QByteArray("canSubmit") << "" << fresh << S::receipt << 0 << false;
        QTest::newRow("canSubmit: the platform says no") << QByteArray("canSubmit") << R"({"can_submit": false})" << fresh << S::none << 0 << false;
        QTest::newRow("canSubmit: no capture token") << QByteArray("canSubmit") << R"({"capture_token": null})" << fresh << S::none << 0 << false;
        // An empty token is as good as none.
        QTest::newRow("canSubmit: an empty capture token") << QByteArray("canSubmit") << R"({"capture_token": ""})" << fresh << S::none << 0 << false;
        // Without a deadline the capture cannot be shown to be valid, so submitting is off,
        // although captureExpired stays false for the same preparation.
        QTest::newRow("canSubmit: no capture deadline") << QByteArray("canSubmit") << R"({"expires_at": null})" << fresh << S::none << 0 << false;
        // The deadline is 1 s after the server's time and exactly 1000 ms pass. Reaching the
        // deadline already counts as expired; the next row, at 999 ms, is still in time.
        QTest::newRow("canSubmit: the capture deadline reached")
            << QByteArray("canSubmit") << capture(1) << fresh << S::none << 1000 << false;
        QTest::newRow("canSubmit: just before the capture deadline")
            << QByteArray("canSubmit") << capture(1) << fresh << S::none << 999 << true;

        QTest::newRow("captureExpired: deadline ahead") << QByteArray("captureExpired") << capture(1) << fresh << S::none << 999 << false;
        QTest::newRow("captureExpired: deadline reached") << QByteArray("captureExpired") << capture(1) << fresh << S::none << 1000 << true;
        // Expiry needs a deadline to pass, so without one it never comes, here after 5 s.
        QTest::newRow("captureExpired: no deadline") << QByteArray("captureExpired") << R"({"expires_at": null})" << fresh << S::none << 5000 << false;
        // The platform's clock is an hour behind the device's. The deadline lies 5 s after the
        // platform's own time, so after 4 s there is 1 s left. Compared with the device's clock it
        // would have passed almost an hour ago.
        QTest::newRow("captureExpired: deadline from the platform's clock, not the device's")
            << QByteArray("captureExpired")
            << QStringLiteral(R"({"server_time": "%1", "expires_at": "%2"})")
                   .arg(QString::fromStdString(rulesIso(rulesServerTime.addSecs(-3600))),
                        QString::fromStdString(rulesIso(rulesServerTime.addSecs(-3595))))
            << fresh << S::none << 4000 << false;

        // True only when the lapsed capture is the one thing in the way, so that a new preparation
        // would make submitting possible.
        QTest::newRow("canSubmitAfterRefresh: capture lapsed, all else ready")
            << QByteArray("canSubmitAfterRefresh") << capture(1) << fresh << S::none << 1000 << true;
        // While the capture is valid, canSubmit covers the case and this getter stays false; the
        // two are not true together.
        QTest::newRow("canSubmitAfterRefresh: capture still valid")
            << QByteArray("canSubmitAfterRefresh") << capture(1) << fresh << S::none << 999 << false;
        // A new capture does not help when the platform refuses for another reason.
        QTest::newRow("canSubmitAfterRefresh: the platform says no")
            << QByteArray("canSubmitAfterRefresh") << capture(1, R"("can_submit": false)") << fresh << S::none << 1000 << false;
        QTest::newRow("canSubmitAfterRefresh: stale")
            << QByteArray("canSubmitAfterRefresh") << capture(1) << fresh << S::unreadable << 1000 << false;
        QTest::newRow("canSubmitAfterRefresh: a request is out")
            << QByteArray("canSubmitAfterRefresh") << capture(1) << fresh << S::busy << 1000 << false;
        QTest::newRow("canSubmitAfterRefresh: a receipt is held")
            << QByteArray("canSubmitAfterRefresh") << capture(1) << fresh << S::receipt << 1000 << false;
        QTest::newRow("canSubmitAfterRefresh: a submission may have landed")
            << QByteArray("canSubmitAfterRefresh") << capture(1) << fresh << S::uncertain << 1000 << false;

        QTest::newRow("canPrepareAgain: idle") << QByteArray("canPrepareAgain") << "" << fresh << S::none << 0 << true;
        // Preparing is an ordinary request and has to work even when live status is what failed.
        QTest::newRow("canPrepareAgain: needs no live status") << QByteArray("canPrepareAgain") << "" << fresh << S::disconnect << 0 << true;
        QTest::newRow("canPrepareAgain: suspended") << QByteArray("canPrepareAgain") << "" << fresh << S::suspend << 0 << false;
        QTest::newRow("canPrepareAgain: disposed") << QByteArray("canPrepareAgain") << "" << fresh << S::dispose << 0 << false;
        QTest::newRow("canPrepareAgain: a request is out") << QByteArray("canPrepareAgain") << "" << fresh << S::busy << 0 << false;
        QTest::newRow("canPrepareAgain: a sign-out waits") << QByteArray("canPrepareAgain") << "" << signable << S::pendingSignOut << 0 << false;
        // A new preparation must wait until it is known whether the earlier submission landed.
        QTest::newRow("canPrepareAgain: a submission may have landed") << QByteArray("canPrepareAgain") << "" << fresh << S::uncertain << 0 << false;
        QTest::newRow("canPrepareAgain: a receipt is held") << QByteArray("canPrepareAgain") << "" << fresh << S::receipt << 0 << false;

        QTest::newRow("canSignOut: guarded, with a history id") << QByteArray("canSignOut") << "" << signable << S::none << 0 << true;
        // A history id of 0 names no pre-start, so it cannot serve as the guard.
        QTest::newRow("canSignOut: guarded, history id 0")
            << QByteArray("canSignOut") << "" << R"({"can_sign_out": true, "supports_guarded_signout": true, "history_id": 0})"
            << S::none << 0 << false;
        // Without the guard the controller cannot tell the platform which pre-start is meant, so
        // it needs a receipt of its own to go by.
        QTest::newRow("canSignOut: unguarded, no receipt")
            << QByteArray("canSignOut") << "" << R"({"can_sign_out": true, "history_id": 41})" << S::none << 0 << false;
        // The live status carries the receipt's uuid, so it is known to be the pre-start this
        // controller sent, and signing out is allowed without the guard.
        QTest::newRow("canSignOut: unguarded, the receipt's pre-start")
            << QByteArray("canSignOut") << ""
            << QStringLiteral(R"({"can_sign_out": true, "history_id": 41, "client_uuid": "%1"})").arg(rulesSubmitUuid)
            << S::receipt << 0 << true;
        // The history id agrees with the receipt, but the uuid does not, and that is enough to
        // refuse.
        QTest::newRow("canSignOut: unguarded, another pre-start than the receipt's")
            << QByteArray("canSignOut") << "" << R"({"can_sign_out": true, "history_id": 41, "client_uuid": "c-41"})"
            << S::receipt << 0 << false;
        // Leaving a pre-start counts as a form of signing out and is read through the same getter.
        QTest::newRow("canSignOut: leaving, guarded")
            << QByteArray("canSignOut") << "" << R"({"can_abandon": true, "supports_guarded_signout": true, "history_id": 41})"
            << S::none << 0 << true;
        // With both `can_abandon` and `can_sign_out` set, the command would be to leave, and
        // leaving always needs the guard. The matching receipt does not make up for it.
        QTest::newRow("canSignOut: leaving unguarded, though the receipt's could sign out")
            << QByteArray("canSignOut") << ""
            << QStringLiteral(R"({"can_abandon": true, "can_sign_out": true, "history_id": 41, "client_uuid": "%1"})")
                   .arg(rulesSubmitUuid)
            << S::receipt << 0 << false;
        QTest::newRow("canSignOut: the platform offers none")
            << QByteArray("canSignOut") << "" << R"({"supports_guarded_signout": true, "history_id": 41})" << S::none << 0 << false;
        QTest::newRow("canSignOut: stale") << QByteArray("canSignOut") << "" << signable << S::unreadable << 0 << false;
        QTest::newRow("canSignOut: a request is out") << QByteArray("canSignOut") << "" << signable << S::busy << 0 << false;
        QTest::newRow("canSignOut: one waits already") << QByteArray("canSignOut") << "" << signable << S::pendingSignOut << 0 << false;
        // A fresh status offers the sign-out again, but it may describe the time before the lost
        // one landed, so it is not offered twice.
        QTest::newRow("canSignOut: one may have landed") << QByteArray("canSignOut") << "" << signable << S::signOutLost << 0 << false;

        QTest::newRow("canResendStart: offered with a pre-start") << QByteArray("canResendStart") << "" << resendable << S::none << 0 << true;
        // Of the commands here this is the one a waiting sign-out does not block.
        QTest::newRow("canResendStart: not held up by a waiting sign-out")
            << QByteArray("canResendStart") << "" << resendable << S::pendingSignOut << 0 << true;
        // The start command is sent for a particular pre-start, so without its uuid there is
        // nothing to address.
        QTest::newRow("canResendStart: no client uuid")
            << QByteArray("canResendStart") << "" << R"({"can_resend_start": true})" << S::none << 0 << false;
        QTest::newRow("canResendStart: an empty client uuid")
            << QByteArray("canResendStart") << "" << R"({"can_resend_start": true, "client_uuid": ""})" << S::none << 0 << false;
        QTest::newRow("canResendStart: not offered") << QByteArray("canResendStart") << "" << R"({"client_uuid": "c-41"})" << S::none << 0 << false;
        QTest::newRow("canResendStart: stale") << QByteArray("canResendStart") << "" << resendable << S::unreadable << 0 << false;
        QTest::newRow("canResendStart: a request is out") << QByteArray("canResendStart") << "" << resendable << S::busy << 0 << false;

        QTest::newRow("readyToUse: the pre-start in use is ready") << QByteArray("readyToUse") << inUse << ready << S::none << 0 << true;
        QTest::newRow("readyToUse: not yet ready")
            << QByteArray("readyToUse") << inUse << R"({"status": "IGNITION_ON", "history_id": 41, "client_uuid": "c-41"})"
            << S::none << 0 << false;
        // Signing out takes priority over a status that still reads ready.
        QTest::newRow("readyToUse: signed out")
            << QByteArray("readyToUse") << inUse
            << R"({"status": "READY_TO_USE", "signed_out": true, "history_id": 41, "client_uuid": "c-41"})" << S::none
            << 0 << false;
        // The asset is ready for some other pre-start. In the checklist phase with no receipt,
        // nothing ties that status to this controller.
        QTest::newRow("readyToUse: a checklist not sent yet") << QByteArray("readyToUse") << "" << ready << S::none << 0 << false;
        QTest::newRow("readyToUse: the receipt's pre-start") << QByteArray("readyToUse") << "" << readyForReceipt << S::receipt << 0 << true;
        // Status, history and uuid all match; only the receipt's outcome stands in the way.
        QTest::newRow("readyToUse: a failed receipt")
            << QByteArray("readyToUse") << "" << readyForReceipt << S::failedReceipt << 0 << false;
        QTest::newRow("readyToUse: another pre-start than the receipt's") << QByteArray("readyToUse") << "" << ready << S::receipt << 0 << false;
        // The uuid is the same but the history is 42, not 41, so the status does not speak for the
        // prepared pre-start.
        QTest::newRow("readyToUse: another session")
            << QByteArray("readyToUse") << inUse << R"({"status": "READY_TO_USE", "history_id": 42, "client_uuid": "c-41"})"
            << S::none << 0 << false;
        QTest::newRow("readyToUse: stale") << QByteArray("readyToUse") << inUse << ready << S::unreadable << 0 << false;
        // The permissions to sign out are in the status so that the step can send its sign-out;
        // the row then shows that a waiting one hides readiness.
        QTest::newRow("readyToUse: a sign-out waits")
            << QByteArray("readyToUse") << inUse
            << R"({"status": "READY_TO_USE", "history_id": 41, "client_uuid": "c-41", "can_sign_out": true,
                   "supports_guarded_signout": true})"
            << S::pendingSignOut << 0 << false;

        QTest::newRow("canTakeOver: offered") << QByteArray("canTakeOver") << "" << R"({"can_take_over": true})" << S::none << 0 << true;
        QTest::newRow("canTakeOver: not offered") << QByteArray("canTakeOver") << "" << fresh << S::none << 0 << false;
        QTest::newRow("canTakeOver: stale") << QByteArray("canTakeOver") << "" << R"({"can_take_over": true})" << S::unreadable << 0 << false;
        QTest::newRow("canTakeOver: a request is out") << QByteArray("canTakeOver") << "" << R"({"can_take_over": true})" << S::busy << 0 << false;
        // Carries the sign-out permissions as well, so that the step has something to sign out.
        QTest::newRow("canTakeOver: a sign-out waits")
            << QByteArray("canTakeOver") << ""
            << R"({"can_take_over": true, "can_sign_out": true, "supports_guarded_signout": true, "history_id": 41})"
            << S::pendingSignOut << 0 << false;
    }
    // Builds each row's situation in a fixed order: preparation, live status, step, passing time.
    // Each step checks that it really reached its state, so that an expected `false` cannot come
    // from a step that did nothing.
    void getters()
    {
        QFETCH(QByteArray, getter);
        QFETCH(QString, preparation);
        QFETCH(QString, live);
        QFETCH(ControllerStep, step);
        QFETCH(int, advanceMs);
        QFETCH(bool, expected);

        RulesRig rig(*m_sim);
        rig.prepare(rulesJson(preparation));
        const bool hasLive = live != QLatin1String("none");
        // Kept because several steps feed the same status again after a request has made the
        // controller stale.
        const Json livePatch = hasLive ? rulesJson(live) : Json::object();
        if (hasLive)
            rig.feedLive(livePatch);
        OnlinePrestartController& controller = *rig.controller;
        switch (step) {
        case ControllerStep::none:
            break;
        case ControllerStep::disconnect:
            rig.socket()->endWith(1000);
            QVERIFY(!controller.isConnected());
            break;
        case ControllerStep::unreadable:
            // The state names the asset but has no status, which makes it unreadable.
            rig.socket()->feed(Json{{"type", "prestart_state"}, {"state", {{"asset_id", rulesAssetId}}}});
            QVERIFY(controller.isStale());
            break;
        case ControllerStep::suspend:
            controller.suspend();
            break;
        case ControllerStep::dispose:
            controller.dispose();
            break;
        case ControllerStep::busy:
            rig.startLookup();
            QVERIFY(controller.isBusy());
            break;
        case ControllerStep::pendingSignOut:
            // The answer's state is built by liveState() too, so it is later than the first live
            // status and earlier than the one fed next.
            rig.signOutAnswered(200, Json{{"state", rig.liveState(livePatch)}});
            // A status from an answer is not live. Feeding the row's status again leaves the
            // waiting command as the only thing that can block.
            rig.feedLive(livePatch);
            QCOMPARE(controller.pendingCommand(), OnlinePrestartController::Command::signOut);
            break;
        case ControllerStep::signOutLost:
            // A 503 does not tell whether the platform acted, so the controller has to treat the
            // sign-out as possibly done.
            rig.signOutAnswered(503, Json{{"detail", "Try again shortly."}});
            rig.feedLive(livePatch);
            QVERIFY(controller.signOutUnconfirmed());
            break;
        case ControllerStep::uncertain:
            rig.submitAnswered(503, Json{{"detail", "Try again shortly."}});
            rig.feedLive(livePatch);
            QCOMPARE(controller.uncertainUuid(), std::optional<QString>(rulesSubmitUuid));
            break;
        case ControllerStep::receipt:
        case ControllerStep::failedReceipt:
            // Without the need for live confirmation no command stays pending, so these rows test
            // the held receipt alone.
            rig.submitAnswered(200, rig.receipt(step == ControllerStep::receipt ? QStringLiteral("success")
                                                                                : QStringLiteral("failed"),
                                                Json{{"requires_live_confirmation", false}}));
            QVERIFY(controller.receipt());
            rig.feedLive(livePatch);
            break;
        }
        // The excluded steps end the live state or the controller on purpose. For all others the
        // status must be fresh, or a row could pass because its status was ignored.
        if (step != ControllerStep::disconnect && step != ControllerStep::unreadable && step != ControllerStep::suspend
            && step != ControllerStep::dispose && hasLive)
            QVERIFY2(controller.isFresh(), "the row's last live status was not taken");
        // The rows wait 5 s at most, far below the 45 s freshness time, so waiting does not make a
        // status stale.
        rig.clock.advance(std::chrono::milliseconds(advanceMs));
        // Read as the screens will, through the controller's properties.
        const QVariant value = controller.property(getter.constData());
        // property() gives an invalid value for an unknown name, and toBool() would turn that into
        // false. Without this check a misspelt getter would pass in every row that expects false.
        QVERIFY2(value.isValid(), getter.constData());
        QCOMPARE(value.toBool(), expected);
    }

    // `lastOffsetMs` places the last good status and `observedOffsetMs` the row's message, each
    // relative to the platform's estimated time when it arrives. A row may set `observed_at`
    // itself; otherwise the test fills it in.
    void liveMessages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<qint64>("lastOffsetMs");
        QTest::addColumn<qint64>("observedOffsetMs");
        QTest::addColumn<MessageTaken>("taken");
        using T = MessageTaken;
        // Offsets are from the platform's time as estimated when each message arrives; the last
        // good status came 40 s before the row's message.
        const qint64 longAgo = -39000;
        // Names no `observed_at`, because the right time is known only when the message is fed.
        const QString good = QStringLiteral(R"({"type": "prestart_state", "state": {"asset_id": %1, "status": "READY_TO_USE"}})")
                                 .arg(rulesAssetId);
        QTest::newRow("a status under \"state\"") << good << longAgo << qint64(0) << T::accepted;
        QTest::newRow("a status inline")
            << QStringLiteral(R"({"type": "prestart_state", "asset_id": %1, "status": "READY_TO_USE"})").arg(rulesAssetId)
            << longAgo << qint64(0) << T::accepted;
        QTest::newRow("a null \"state\" means the message itself")
            << QStringLiteral(R"({"type": "prestart_state", "state": null, "asset_id": %1, "status": "READY_TO_USE"})")
                   .arg(rulesAssetId)
            << longAgo << qint64(0) << T::accepted;
        // A time somewhat ahead of the estimate is accepted, since the estimate need not match the
        // platform's clock exactly.
        QTest::newRow("observed 10 s after the platform's estimated time") << good << longAgo << qint64(10000) << T::accepted;
        // The limit is inclusive. The last status was observed 39 s before its arrival and this
        // message 40 s later, so at −45 s it is still about 34 s newer than the last one.
        QTest::newRow("observed 45 s before it") << good << longAgo << qint64(-45000) << T::accepted;
        // Still newer than the last status by about 33 s, so only its age of more than 45 s can be
        // the reason it is ignored.
        QTest::newRow("observed 46 s before it") << good << longAgo << qint64(-46000) << T::ignored;
        // Count from the arrival of the last status: that one was observed at +30001 ms, this one
        // at 40000 − 10002 = +29998 ms. It is 3 ms older and well within 45 s, so only the order
        // rules it out.
        QTest::newRow("observed before the last status, within 45 s")
            << good << qint64(30000) << qint64(-10002) << T::ignored;
        // The state inside would be accepted. The type alone decides that the message is none of
        // the controller's business.
        QTest::newRow("another type")
            << QStringLiteral(R"({"type": "heartbeat", "state": {"asset_id": %1, "status": "READY_TO_USE"}})").arg(rulesAssetId)
            << longAgo << qint64(0) << T::ignored;
        QTest::newRow("no type")
            << QStringLiteral(R"({"state": {"asset_id": %1, "status": "READY_TO_USE"}})").arg(rulesAssetId) << longAgo
            << qint64(0) << T::ignored;
        // A status for 7302 on this asset's connection counts as an error, not as something to
        // pass over.
        QTest::newRow("another asset")
            << QStringLiteral(R"({"type": "prestart_state", "state": {"asset_id": %1, "status": "READY_TO_USE"}})")
                   .arg(rulesAssetId + 1)
            << longAgo << qint64(0) << T::unreadable;
        // The explicit null is left alone by the test, which fills in the time only where the
        // member is missing.
        QTest::newRow("no observation time")
            << QStringLiteral(R"({"type": "prestart_state", "state": {"asset_id": %1, "status": "READY_TO_USE", "observed_at": null}})")
                   .arg(rulesAssetId)
            << longAgo << qint64(0) << T::unreadable;
        QTest::newRow("no status")
            << QStringLiteral(R"({"type": "prestart_state", "state": {"asset_id": %1}})").arg(rulesAssetId) << longAgo
            << qint64(0) << T::unreadable;
        QTest::newRow("a state that is text")
            << QStringLiteral(R"({"type": "prestart_state", "state": "READY_TO_USE"})") << longAgo << qint64(0)
            << T::unreadable;
        // One member of the wrong type spoils the whole status, though asset and status are fine.
        QTest::newRow("a wrongly typed member")
            << QStringLiteral(R"({"type": "prestart_state", "state": {"asset_id": %1, "status": "READY_TO_USE", "client_uuid": 5}})")
                   .arg(rulesAssetId)
            << longAgo << qint64(0) << T::unreadable;
        // Valid JSON, but not an object, so there is no message to read. This counts as a fault of
        // the stream and costs the connection.
        QTest::newRow("a frame that is no object")
            << QStringLiteral(R"(["prestart_state"])") << longAgo << qint64(0) << T::disconnected;
    }
    // Feeds one good status, waits 40 s, then feeds the row's message and checks the status,
    // freshness, timer and connection that follow from it.
    void liveMessages()
    {
        QFETCH(QString, message);
        QFETCH(qint64, lastOffsetMs);
        QFETCH(qint64, observedOffsetMs);
        QFETCH(MessageTaken, taken);

        RulesRig rig(*m_sim);
        rig.prepare();
        // The platform's estimated time moves on with the device's stopwatch.
        rig.clock.advance(40s);
        // Most rows observe this one 39 s in the past. It is within 45 s, so it is accepted and
        // freshness starts from its arrival.
        rig.feedLive(Json::object(), lastOffsetMs);
        OnlinePrestartController& controller = *rig.controller;
        QVERIFY(controller.isFresh());
        rig.clock.advance(40s);
        QVERIFY(controller.isFresh());
        // 45 s less the 40 s that passed leaves 5000 ms. The deadline runs from when the status
        // arrived, not from when it was observed; otherwise the 39 s old status would be stale by
        // now.
        const qint64 untilStale = rig.clock.msUntilNextTimer();
        QCOMPARE(untilStale, qint64(5000));

        Json frame;
        try {
            frame = decodeJson(message.toUtf8());
        } catch (const JsonDecodeError&) {
            QFAIL("the row's message is no JSON");
        }
        // Finds the object the controller will read as the status: `state` if it is an object, the
        // message itself if `state` is missing or null, and nothing if it is of another type or
        // the frame is no object. Whether `state` exists is tested before it is indexed, because
        // indexing a missing member would add it.
        Json* state = frame.is_object() && frame.contains("state") && frame["state"].is_object() ? &frame["state"]
            : frame.is_object() && !frame.contains("state") ? &frame
            : frame.is_object() && frame["state"].is_null() ? &frame
                                                            : nullptr;
        // Tests for the member, not for its value, so a row's null `observed_at` reaches the
        // controller as null.
        if (state && !state->contains("observed_at"))
            (*state)["observed_at"] = rulesIso(rig.platformNow().addMSecs(observedOffsetMs));
        rig.socket()->feedText(encodeJson(frame));

        switch (taken) {
        case MessageTaken::accepted:
            QCOMPARE(controller.status(), QStringLiteral("READY_TO_USE"));
            QVERIFY(controller.isFresh());
            // The full 45 s again, which shows that the freshness time was restarted.
            QCOMPARE(rig.clock.msUntilNextTimer(), qint64(45000));
            break;
        case MessageTaken::ignored:
            QCOMPARE(controller.status(), QStringLiteral("IGNITION_OFF_WILL_IMMOBILISE"));
            QVERIFY(controller.isFresh());
            // An ignored message must not lengthen the life of the last status, so the 5 s still
            // stand.
            QCOMPARE(rig.clock.msUntilNextTimer(), untilStale);
            break;
        case MessageTaken::unreadable:
            QCOMPARE(controller.status(), QStringLiteral("IGNITION_OFF_WILL_IMMOBILISE"));
            QVERIFY(controller.isStale());
            // Tells this outcome from the next: the status is stale, but the same socket may still
            // bring a good one.
            QVERIFY(controller.isConnected());
            QCOMPARE(controller.message(), QStringLiteral("The platform sent an unreadable live pre-start status."));
            break;
        case MessageTaken::disconnected:
            QVERIFY(!controller.isConnected());
            // The controller itself closed the socket; the test never ended it.
            QCOMPARE(rig.closes(), 1);
            QCOMPARE(controller.message(), QStringLiteral("Live status disconnected. Reconnecting…"));
            break;
        }
    }

    // Only a status the controller accepts keeps the connection fresh.
    void freshnessDeadlineCountsFromTheLastGoodStatus()
    {
        RulesRig rig(*m_sim);
        rig.prepare();
        rig.feedLive(Json::object());
        rig.clock.advance(30s);
        // Arrives after 30 s but is no status. If it counted, the deadline would move from 45 s to
        // 75 s and the check below would fail.
        rig.socket()->feed(Json{{"type", "ping"}});
        // 30 + 14 = 44 s since the last good status, 1 s before the deadline.
        rig.clock.advance(14s);
        QVERIFY(rig.controller->isFresh());
        QCOMPARE(rig.opens(), 1);
        // Attached only now, so that what it records comes from the deadline and not from the
        // feeding above.
        QSignalSpy changes(rig.controller.get(), &OnlinePrestartController::changed);
        rig.clock.advance(1s);
        QVERIFY(rig.controller->isStale());
        QVERIFY(!changes.isEmpty());
        // The clock is not moved again, so this reconnect comes at once and not after the 3 s
        // back-off.
        QTRY_COMPARE(rig.opens(), 2);
        QVERIFY(rig.controller->isConnected());
    }

    // `ends` tells whether the live status finishes the waiting command. `waitMs` passes between
    // the command's answer and that status.
    void commandConfirmation_data()
    {
        QTest::addColumn<OnlinePrestartController::Command>("command");
        QTest::addColumn<QString>("live");
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<bool>("ends");
        using C = OnlinePrestartController::Command;
        // The submission's receipt is history 41 under the submitted uuid and needs live confirmation.
        const auto mine = [](const char* members) {
            // Both placeholders are filled in one call, so text inside `members` is never taken
            // for a placeholder.
            return QStringLiteral(R"({"history_id": 41, "client_uuid": "%1", %2})").arg(rulesSubmitUuid, members);
        };
        QTest::newRow("submit: ready to use") << C::submit << mine(R"("status": "READY_TO_USE")") << 0 << true;
        QTest::newRow("submit: ignition on") << C::submit << mine(R"("status": "IGNITION_ON")") << 0 << false;
        // `NOT_REQUIRED` ends the command only when the status also says that no live confirmation
        // is needed; the next row leaves that out and keeps waiting.
        QTest::newRow("submit: not required, no confirmation needed")
            << C::submit << mine(R"("status": "NOT_REQUIRED", "requires_live_confirmation": false)") << 0 << true;
        QTest::newRow("submit: not required, yet confirmation needed")
            << C::submit << mine(R"("status": "NOT_REQUIRED")") << 0 << false;
        QTest::newRow("submit: signed out, immobilised")
            << C::submit << mine(R"("status": "IMMOBILISED_PRE_START_DONE", "signed_out": true)") << 0 << true;
        QTest::newRow("submit: signed out, abandoned")
            << C::submit << mine(R"("status": "PRESTART_ABANDONED", "signed_out": true)") << 0 << true;
        // The word in the status is not enough: until `signed_out` is set, the command goes on
        // waiting.
        QTest::newRow("submit: abandoned, not signed out")
            << C::submit << mine(R"("status": "PRESTART_ABANDONED")") << 0 << false;
        // An offer to leave shows that the platform is past handling the submission, so the wait
        // ends although the ignition is merely on.
        QTest::newRow("submit: may be abandoned") << C::submit << mine(R"("status": "IGNITION_ON", "can_abandon": true)") << 0 << true;
        QTest::newRow("submit: may be started again")
            << C::submit << mine(R"("status": "IGNITION_ON", "can_resend_start": true)") << 0 << true;
        // A failed command is a final answer and ends the wait. `ERROR` in the next row is not
        // taken as one.
        QTest::newRow("submit: the command failed") << C::submit << mine(R"("status": "COMMAND_FAILED")") << 0 << true;
        QTest::newRow("submit: an error") << C::submit << mine(R"("status": "ERROR")") << 0 << false;
        // Uuid and history must both match the receipt. This row has the wrong uuid, the next the
        // wrong history, and neither ends the wait.
        QTest::newRow("submit: ready, another pre-start")
            << C::submit << R"({"status": "READY_TO_USE", "history_id": 41, "client_uuid": "c-41"})" << 0 << false;
        QTest::newRow("submit: ready, another history")
            << C::submit << QStringLiteral(R"({"status": "READY_TO_USE", "history_id": 42, "client_uuid": "%1"})")
                                .arg(rulesSubmitUuid)
            << 0 << false;

        // The sign-out is of history 41, pre-start c-41, which may sign out with the guard.
        const auto target = [](const char* members) {
            // Each row is about the pre-start being signed out; the rows differ in status and in
            // what the platform offers next.
            return QStringLiteral(R"({"history_id": 41, "client_uuid": "c-41", "supports_guarded_signout": true, %1})")
                .arg(members);
        };
        // `pre_start_status` is text here and a number in the next row, and both forms must be
        // read as finished.
        QTest::newRow("signOut: signed out, pre-start finished")
            << C::signOut << target(R"("status": "IMMOBILISATION_IN_PROGRESS", "signed_out": true, "pre_start_status": "3")")
            << 0 << true;
        QTest::newRow("signOut: finished, even in an error state")
            << C::signOut << target(R"("status": "ERROR", "signed_out": true, "pre_start_status": 3)") << 0 << true;
        // The record is not finished at "2", but signed out and immobilised together are enough.
        QTest::newRow("signOut: signed out, immobilised")
            << C::signOut << target(R"("status": "IMMOBILISED_PRE_START_DONE", "signed_out": true, "pre_start_status": "2")")
            << 0 << true;
        QTest::newRow("signOut: signed out, no confirmation needed")
            << C::signOut << target(R"("status": "IGNITION_OFF_SIGN_OUT_IMMOBILISE", "signed_out": true, "requires_live_confirmation": false)")
            << 0 << true;
        // Signed out but still immobilising, with no finished record, so the sign-out has not yet
        // run its course.
        QTest::newRow("signOut: signed out, still immobilising")
            << C::signOut << target(R"("status": "IMMOBILISATION_IN_PROGRESS", "signed_out": true, "can_sign_out": true)")
            << 0 << false;
        // The reverse of the row before: immobilised, yet not signed out.
        QTest::newRow("signOut: immobilised, not signed out")
            << C::signOut << target(R"("status": "IMMOBILISED_PRE_START_DONE", "can_sign_out": true)") << 0 << false;
        QTest::newRow("signOut: may be left now")
            << C::signOut << target(R"("status": "IGNITION_ON", "can_abandon": true)") << 0 << true;
        QTest::newRow("signOut: signed out, command failed")
            << C::signOut << target(R"("status": "COMMAND_FAILED", "signed_out": true, "can_sign_out": true)") << 0 << true;
        // An offer to sign out again may simply predate the command. It is believed only from 30 s
        // on: at 29000 ms the command still waits, at 30000 ms it ends.
        QTest::newRow("signOut: offered again before 30 s")
            << C::signOut << target(R"("status": "IGNITION_ON", "can_sign_out": true)") << 29000 << false;
        QTest::newRow("signOut: offered again after 30 s")
            << C::signOut << target(R"("status": "IGNITION_ON", "can_sign_out": true)") << 30000 << true;
        // Finished in every respect, but for history 42, so it says nothing about the sign-out of
        // 41.
        QTest::newRow("signOut: finished, another history")
            << C::signOut
            << R"({"history_id": 42, "client_uuid": "c-41", "status": "IMMOBILISED_PRE_START_DONE", "signed_out": true, "pre_start_status": "3"})"
            << 0 << false;
    }
    // Sends a command, checks that it waits, then feeds one live status and sees whether the wait
    // is over.
    void commandConfirmation()
    {
        QFETCH(OnlinePrestartController::Command, command);
        QFETCH(QString, live);
        QFETCH(int, waitMs);
        QFETCH(bool, ends);
        using C = OnlinePrestartController::Command;

        RulesRig rig(*m_sim);
        rig.prepare();
        OnlinePrestartController& controller = *rig.controller;
        if (command == C::submit) {
            rig.feedLive(Json::object());
            rig.submitAnswered(200, rig.receipt(QStringLiteral("success"), Json::object()));
        } else {
            // The status that makes the sign-out possible also fixes its target: history 41 under
            // `c-41`.
            const Json signable{{"history_id", 41},
                                {"client_uuid", "c-41"},
                                {"can_sign_out", true},
                                {"supports_guarded_signout", true},
                                {"status", "IGNITION_ON"}};
            rig.feedLive(signable);
            rig.signOutAnswered(200, Json{{"state", rig.liveState(signable)}});
        }
        QCOMPARE(controller.pendingCommand(), command);
        // The answer carried a status, but only the live connection can make the controller fresh.
        QVERIFY(controller.isStale());
        // At most 30 s, below the 45 s freshness time, so the wait brings no reconnect of its own.
        rig.clock.advance(std::chrono::milliseconds(waitMs));
        rig.feedLive(rulesJson(live));
        QCOMPARE(controller.pendingCommand(), ends ? C::none : command);
        // The status was taken in every row. Where the command still waits, it is because the
        // status did not confirm it, not because it was ignored.
        QCOMPARE(controller.isFresh(), true);
    }

    // A command that waits 20 s is shown as slow and stays pending.
    void aCommandWaitingTwentySecondsIsSlow()
    {
        RulesRig rig(*m_sim);
        rig.prepare();
        rig.feedLive(Json::object());
        rig.submitAnswered(200, rig.receipt(QStringLiteral("success"), Json::object()));
        // Belongs to the submitted pre-start but does not confirm it, so the command goes on
        // waiting with a fresh status.
        rig.feedLive(Json{{"status", "IGNITION_ON"}, {"history_id", 41}, {"client_uuid", rulesSubmitUuid.toStdString()}});
        // The clock has not moved since the submission, so this is 1 ms short of the 20 s.
        rig.clock.advance(19999ms);
        QVERIFY(!rig.controller->commandSlow());
        QSignalSpy changes(rig.controller.get(), &OnlinePrestartController::changed);
        rig.clock.advance(1ms);
        QVERIFY(rig.controller->commandSlow());
        // Becoming slow is announced once, which is how a screen learns of it without asking.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(rig.controller->pendingCommand(), OnlinePrestartController::Command::submit);
        rig.feedLive(Json{{"status", "READY_TO_USE"}, {"history_id", 41}, {"client_uuid", rulesSubmitUuid.toStdString()}});
        // Slowness is no end state: a late confirmation still finishes the command and clears the
        // mark.
        QCOMPARE(rig.controller->pendingCommand(), OnlinePrestartController::Command::none);
        QVERIFY(!rig.controller->commandSlow());
        QVERIFY(rig.controller->readyToUse());
        QVERIFY(rig.controller->wasReady());
    }

    // "already_received" on a first attempt is a plain refusal; on a repeat of an attempt whose
    // answer may have been lost, it is handled as one more lost answer.
    void alreadyReceived_data()
    {
        QTest::addColumn<bool>("repeat");
        QTest::newRow("a first attempt") << false;
        QTest::newRow("a repeat") << true;
    }
    // The repeat row first loses an answer and then gets a 404 for the same uuid, after which
    // sending again is allowed. Both rows then receive the same 409, and the controller must judge
    // it by what went before.
    void alreadyReceived()
    {
        QFETCH(bool, repeat);
        RulesRig rig(*m_sim);
        rig.prepare();
        rig.feedLive(Json::object());
        OnlinePrestartController& controller = *rig.controller;
        if (repeat) {
            rig.submitAnswered(503, Json{{"detail", "Try again shortly."}});
            QCOMPARE(controller.uncertainUuid(), std::optional<QString>(rulesSubmitUuid));
            // The 404 says that the platform holds nothing under this uuid, which settles the open
            // question.
            rig.answer(rulesOnlinePath(QStringLiteral("submissions/%1/").arg(rulesSubmitUuid)), 404,
                       Json{{"detail", "No pre-start was received with this UUID."}});
            // The look-up reports the 404 to its caller as an exception, although it has also done
            // its work of clearing the doubt.
            QVERIFY_THROWS_EXCEPTION(OnlinePrestartException, finish(controller.reconcile(rulesSubmitUuid)));
            QVERIFY(!controller.uncertainUuid());
            QVERIFY(controller.canSubmit());
        }
        rig.answer(rulesOnlinePath(QStringLiteral("submissions/")), 409,
                   Json{{"detail", "This pre-start was already received."}, {"code", "already_received"}});
        try {
            finish(controller.submit(Json{{"client_uuid", rulesSubmitUuid.toStdString()}}));
            QFAIL("a refused submission was taken");
        } catch (const OnlinePrestartException& refused) {
            QCOMPARE(refused.detail(), QStringLiteral("This pre-start was already received."));
            QCOMPARE(refused.status(), std::optional<int>(409));
            // On a repeat the refusal may mean that the earlier attempt did land, so it is
            // reported as a possible change on the platform.
            QCOMPARE(refused.mutation(), repeat);
            // The plain "already received" mark is given only on a first attempt; a repeat is
            // presented as a lost answer instead.
            QCOMPARE(refused.alreadyReceived(), !repeat);
        }
        // On the repeat the uuid becomes uncertain again, so the next step is another look-up and
        // not another submission.
        QCOMPARE(controller.uncertainUuid().has_value(), repeat);
        QCOMPARE(controller.pendingCommand(),
                 repeat ? OnlinePrestartController::Command::submit : OnlinePrestartController::Command::none);
        QCOMPARE(controller.message(), QStringLiteral("This pre-start was already received."));
        QVERIFY(!controller.isBusy());
        QVERIFY(!controller.isSending());
    }

    // Once a pre-start was sent under one uuid, another is refused before anything is sent.
    void anotherUuidWaitsForTheFirst()
    {
        RulesRig rig(*m_sim);
        rig.prepare();
        rig.feedLive(Json::object());
        rig.submitAnswered(503, Json{{"detail", "Try again shortly."}});
        // The simulator's counters run on across cases, so the number is noted here and compared,
        // not expected to be 1.
        const int sent = m_sim->control().requestCount(rulesOnlinePath(QStringLiteral("submissions/")));
        try {
            finish(rig.controller->submit(Json{{"client_uuid", uuidV4().toStdString()}}));
            QFAIL("a second uuid was sent");
        } catch (const OnlinePrestartException& refused) {
            QCOMPARE(refused.detail(), QStringLiteral("Check the original pre-start before starting another attempt."));
        }
        // The exception alone would not show where the refusal came from. The unchanged count
        // shows that nothing was sent.
        QCOMPARE(m_sim->control().requestCount(rulesOnlinePath(QStringLiteral("submissions/"))), sent);
    }

    // A kiosk operator's PIN goes with the first preparation only; the pass the platform hands
    // out is kept and goes with the renewal that a 4403 close asks for, whose own pass is kept too.
    void aKioskOperatorsPassIsRenewedAfterA4403()
    {
        // Stands in for the store of passes and keeps each one given out, in order. It is declared
        // before the options whose callbacks refer to it.
        QStringList kept;
        OnlinePrestartController::Options options;
        options.pinPassKeeper = [&kept](const QString& pass) { kept.append(pass); };
        options.pinPassReader = [&kept]() -> std::optional<QString> {
            return kept.isEmpty() ? std::nullopt : std::optional<QString>(kept.last());
        };
        const Json kiosk{{"mode", "pin"}, {"operator_id", 77}};
        RulesRig rig(*m_sim, kiosk, std::move(options));
        // Prepared by hand, since the rig's prepare() passes no PIN.
        Json preparation = RulesRig::basePreparation();
        preparation["pin_session"] = "pass-1";
        rig.answer(rulesPreparePath(), 200, preparation);
        finish(rig.controller->prepare(false, std::nullopt, QStringLiteral("4321")));
        QCOMPARE(kept, QStringList{QStringLiteral("pass-1")});
        // The identity sent is the rig's own with the typed PIN added.
        CONTROLLER_COMPARE_JSON(decodeJson(m_sim->control().lastRequest(rulesPreparePath()).body)["identity"],
                                (Json{{"mode", "pin"}, {"operator_id", 77}, {"pin", "4321"}}));
        // The live connection names the operator too, in a header of its handshake.
        QCOMPARE(rig.lastHeader("X-Prestart-Operator"), QByteArray("77"));
        rig.feedLive(Json::object());

        rig.socket()->endWith(4403);
        QVERIFY(rig.controller->mustPrepareAgain());
        preparation["pin_session"] = "pass-2";
        // A new token in the renewal, so that the check further down can tell whether the shown
        // preparation was replaced.
        preparation["capture_token"] = "capture-2";
        rig.answer(rulesPreparePath(), 200, preparation);
        // The first back-off delay, exactly 3 s because the rig's jitter factor is 1.0.
        rig.clock.advance(3s);
        QTRY_COMPARE(rig.opens(), 2);
        // The renewal carries the kept pass in place of the PIN, which is not used a second time.
        CONTROLLER_COMPARE_JSON(decodeJson(m_sim->control().lastRequest(rulesPreparePath()).body)["identity"],
                                (Json{{"mode", "pin"}, {"operator_id", 77}, {"pin_session", "pass-1"}}));
        QCOMPARE(kept, (QStringList{QStringLiteral("pass-1"), QStringLiteral("pass-2")}));
        // The renewal only restores access. The preparation on show, with its first capture token,
        // stays.
        QCOMPARE(rig.controller->preparation()->captureToken, std::optional<QString>(QStringLiteral("capture-1")));
        rig.feedLive(Json::object());
        QVERIFY(rig.controller->isFresh());
    }

    // A kiosk operator's command carries the PIN typed for it, else the kept pass, else neither.
    void aKioskOperatorsSignOutCarriesTheirSecret_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("identity");
        QTest::newRow("a PIN typed for it") << "2468" << "pass-9" << R"({"mode": "pin", "operator_id": 77, "pin": "2468"})";
        QTest::newRow("the kept pass") << "" << "pass-9" << R"({"mode": "pin", "operator_id": 77, "pin_session": "pass-9"})";
        QTest::newRow("neither") << "" << "" << R"({"mode": "pin", "operator_id": 77})";
    }
    void aKioskOperatorsSignOutCarriesTheirSecret()
    {
        QFETCH(QString, pin);
        QFETCH(QString, pass);
        QFETCH(QString, identity);
        OnlinePrestartController::Options options;
        // Holds a copy of the row's pass. An empty pass is reported as none, so that no empty
        // `pin_session` is sent.
        options.pinPassReader = [pass]() -> std::optional<QString> {
            return pass.isEmpty() ? std::nullopt : std::optional<QString>(pass);
        };
        options.pinPassKeeper = [](const QString&) {};
        RulesRig rig(*m_sim, Json{{"mode", "pin"}, {"operator_id", 77}}, std::move(options));
        rig.prepare();
        const Json signable{{"can_sign_out", true}, {"supports_guarded_signout", true}, {"history_id", 41}};
        rig.feedLive(signable);
        rig.answer(rulesSignOutAssetPath(), 200, Json{{"state", rig.liveState(signable)}});
        // An empty PIN in the row stands for none typed, and only then may the pass be used.
        finish(rig.controller->signOut(pin.isEmpty() ? std::nullopt : std::optional<QString>(pin)));
        const Json sent = decodeJson(m_sim->control().lastRequest(rulesSignOutAssetPath()).body);
        CONTROLLER_COMPARE_JSON(sent["identity"], rulesJson(identity));
        // The history the operator saw is sent along, so the platform can compare it with the one
        // now open.
        CONTROLLER_COMPARE_JSON(sent["expected_history_id"], Json(41));
        // The live status offered signing out, not leaving, so the request must not mention
        // leaving.
        QVERIFY(!sent.contains("abandon"));
    }

    // A sign-out answered with another asset's status was still sent: it may have landed, and
    // the controller waits for live status rather than offering it again.
    void aSignOutAnsweredForAnotherAssetMayHaveLanded()
    {
        RulesRig rig(*m_sim);
        rig.prepare();
        const Json signable{{"can_sign_out", true}, {"supports_guarded_signout", true}, {"history_id", 41}};
        rig.feedLive(signable);
        Json answered = rig.liveState(signable);
        // Changed after liveState() has set the time, so the asset is the only thing wrong with
        // the answer.
        answered["asset_id"] = rulesAssetId + 1;
        rig.answer(rulesSignOutAssetPath(), 200, Json{{"state", answered}});
        try {
            finish(rig.controller->signOut());
            QFAIL("another asset's status was taken");
        } catch (const OnlinePrestartException& refused) {
            QCOMPARE(refused.detail(), QStringLiteral("Pre-start returned another asset."));
            // The request reached the platform even though its answer cannot be used, so the
            // caller is told that something may have changed.
            QVERIFY(refused.mutation());
        }
        QVERIFY(rig.controller->signOutUnconfirmed());
        QCOMPARE(rig.controller->pendingCommand(), OnlinePrestartController::Command::signOut);
        rig.feedLive(signable);
        QVERIFY(rig.controller->isFresh());
        // The fresh status still offers a sign-out. It stays off because the earlier one is
        // unsettled, not because the status is stale.
        QVERIFY(!rig.controller->canSignOut());
    }

    // A preparation for another asset is refused and says so.
    void aPreparationOfAnotherAssetIsRefused_data()
    {
        QTest::addColumn<QString>("patch");
        // The asset is named twice in a preparation, and each row spoils one of the two, so both
        // must be checked.
        QTest::newRow("the asset") << QStringLiteral(R"({"asset": {"id": %1}})").arg(rulesAssetId + 1);
        QTest::newRow("its state") << QStringLiteral(R"({"state": {"asset_id": %1}})").arg(rulesAssetId + 1);
    }
    void aPreparationOfAnotherAssetIsRefused()
    {
        QFETCH(QString, patch);
        RulesRig rig(*m_sim);
        Json preparation = RulesRig::basePreparation();
        preparation.merge_patch(rulesJson(patch));
        rig.answer(rulesPreparePath(), 200, preparation);
        try {
            finish(rig.controller->prepare(false, std::nullopt));
            QFAIL("another asset's preparation was taken");
        } catch (const OnlinePrestartException& refused) {
            QCOMPARE(refused.detail(), QStringLiteral("Pre-start returned another asset."));
        }
        QVERIFY(!rig.controller->isBusy());
        QVERIFY(!rig.controller->hasPreparation());
        QCOMPARE(rig.controller->message(), QStringLiteral("Pre-start returned another asset."));
        // The refusal comes before any live connection is tried.
        QCOMPARE(rig.opens(), 0);
    }

private:
    // Gives a preparation patch whose capture ends `seconds` after the server's time. `more` adds
    // members: capture(1, R"("can_submit": false)") yields an object with both `expires_at` and
    // `can_submit`.
    static QString capture(int seconds, const char* more = nullptr)
    {
        // The closing brace is left off here and added at the end, so that further members can
        // follow.
        QString text = QStringLiteral(R"({"expires_at": "%1")")
                           .arg(QString::fromStdString(rulesIso(rulesServerTime.addSecs(seconds))));
        if (more)
            text += QStringLiteral(", ") + QLatin1String(more);
        return text + QLatin1Char('}');
    }

    std::unique_ptr<testing::SimulatorFixture> m_sim;
};

/// One controller over the simulator's own routes and live sockets (TLS and WSS), on a
/// FakeClock, for the signed-in user of `webSession`.
class LiveRig
{
public:
    // The simulator and the handset belong to the caller and must outlive the rig. Everything else
    // the controller depends on is a member of the rig.
    LiveRig(testing::SimulatorFixture& sim, HandsetIdentity& handset, QString webSession, qint64 assetId)
        : m_sim(sim)
        , m_assetId(assetId)
    {
        OnlinePrestartApiOptions options;
        options.clock = &clock;
        options.network = &m_network;
        // Counts the controller's connection attempts as it makes them, before any reaches the platform.
        OnlinePrestartSocket::Options socket;
        // Copied from the api's own limit, so that both give up on an opening after the same time.
        socket.openingLimit = options.socketOpenTimeout;
        // The real opener is made once and moved into the wrapper, which passes on its arguments
        // unchanged. Both run on the rig's FakeClock, so an opening times out only when a case
        // moves it.
        options.socketOpener = [this, open = nativeOnlinePrestartSocketOpener(VantorelConfig::sslConfiguration(), clock,
                                                                              socket)](
                                   QUrl url, QList<std::pair<QByteArray, QByteArray>> headers) {
            ++opens;
            return open(std::move(url), std::move(headers));
        };
        api = std::make_unique<OnlinePrestartApi>(
            QUrl(sim.origin()), handset,
            [webSession]() -> QCoro::Task<std::optional<QString>> { co_return webSession; }, options);
        OnlinePrestartController::Options controllerOptions;
        controllerOptions.random = [] { return 1.0; };
        controller = std::make_unique<OnlinePrestartController>(*api, assetId, Json{{"mode", "user"}}, clock,
                                                                std::move(controllerOptions));
        // The simulator counts across all cases. These starting values let requests() speak only
        // of this rig.
        for (const QString& counted : {preparePath(), socketPath(), path(QStringLiteral("submissions/"))})
            m_before.insert(counted, sim.control().requestCount(counted));
    }

    QString path(const QString& below) const { return rulesOnlinePath(below); }
    QString preparePath() const { return path(QStringLiteral("assets/%1/prepare/").arg(m_assetId)); }
    // The live socket has its own path outside the `api/v1` tree, so path() cannot be used for it.
    QString socketPath() const { return QStringLiteral("/ws/prestart/online/asset/%1/").arg(m_assetId); }
    /// Requests on `path` since the rig was made.
    int requests(const QString& path) const { return m_sim.control().requestCount(path) - m_before.value(path); }

    /// Prepares and waits for the first live status.
    bool prepareLive()
    {
        finish(controller->prepare(false, std::nullopt));
        // Waits up to 5 s of real time while the FakeClock stands still, so no deadline of the
        // controller can pass meanwhile.
        return QTest::qWaitFor([this] { return controller->isFresh(); }, 5000);
    }

    /// A checklist of the prepared template, all answered yes.
    static Json payload(const QString& uuid)
    {
        // Holds only what the owner supplies. Asset, identity and capture token are added by the
        // controller when it sends.
        return Json{{"client_uuid", uuid.toStdString()},
                    {"outcome", "success"},
                    {"answers", Json::array({Json{{"answer", true}}})}};
    }

    testing::SimulatorFixture& m_sim;
    const qint64 m_assetId;
    // Request counts at the time the rig was made, by path.
    QHash<QString, int> m_before;
    // Stands before the api and the controller, like the network manager below, so that both
    // outlive what uses them.
    FakeClock clock;
    QNetworkAccessManager m_network;
    // Counts attempts on this side. Compared with the requests on the socket path, it shows
    // whether an attempt was made at all.
    int opens = 0;
    std::unique_ptr<OnlinePrestartApi> api;
    std::unique_ptr<OnlinePrestartController> controller;
};

// Runs whole pre-starts against the platform's own behaviour. Two clocks are in play: the
// simulator's, which moves the asset along, and the rig's, which drives the controller's timers.
// Neither moves unless a case advances it.
class TestOnlinePrestartControllerLive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The simulator keeps a pointer to the clock, which is therefore a member declared before
        // it.
        m_sim = std::make_unique<testing::SimulatorFixture>(testing::SimulatorFixture::testOptions(), &m_simClock);
        m_sim->useAsAppPlatform();
        const testing::SimSession web = testing::signInOverHttp(*m_sim, QStringLiteral("dispatch"));
        m_webSession = web.sessionId;
        m_handset = std::make_unique<HandsetIdentity>(m_secrets, [] { return uuidV4(); });
        // Needed only to enrol the handset and find an asset; the cases talk through the rig's own
        // api.
        VantorelApi handsetApi(*m_handset, &m_network);
        const QString handsetId = finish(m_handset->handsetId());
        // Enrolment ties the handset to the signed-in web user, and the later requests depend on
        // it.
        QVERIFY(finish(handsetApi.enrol(web.csrfToken, handsetId, web.sessionId)).accepted());
        const ApiResult snapshot = finish(handsetApi.sync(std::nullopt, 0));
        // Checked before the first asset is read, since an empty list would have no element to
        // index.
        QVERIFY(snapshot.body && !(*snapshot.body)["assets"].empty());
        m_assetId = (*snapshot.body)["assets"][0]["id"].get<qint64>();
        // Lets cleanup() find the pre-starts this user left open.
        m_websiteUserId = m_sim->account(QStringLiteral("dispatch")).websiteUserId;
    }
    void cleanupTestCase() { m_sim.reset(); }

    // Each case starts with the asset free and nobody's pre-start open.
    void init() { m_rig = std::make_unique<LiveRig>(*m_sim, *m_handset, m_webSession, m_assetId); }
    void cleanup()
    {
        // The controller goes first, so that it does not react to the board being reset.
        m_rig.reset();
        m_sim->control().clearFaults();
        const int person = m_websiteUserId;
        const int asset = int(m_assetId);
        // Ids are captured by value, so the function does not depend on this test object.
        m_sim->control().run([person, asset](sim::PlatformSimulator& sim) {
            // Signing out is what takes a pre-start out of openOfPerson(). If it did not, this
            // loop would never end.
            while (sim::SimOnlinePrestart* open = sim.onlinePrestarts().openOfPerson(person))
                open->signedOut = true;
            // A case may stop while the asset is silenced, and the next one would then wait in
            // vain for its first status.
            sim.onlinePrestartBoard().setSilent(asset, false);
            sim.onlinePrestartBoard().reset(asset);
        });
    }

    void aSubmittedPreStartIsReadyOnceLiveStatusSaysSo()
    {
        OnlinePrestartController& controller = liveController();
        LiveRig& rig = *m_rig;
        QCOMPARE(controller.preparation()->phase, OnlinePrestartPhase::checklist);
        QVERIFY(controller.canSubmit());
        QVERIFY(!controller.readyToUse());

        const QString uuid = uuidV4();
        // The answer's receipt alone does not make the asset ready; that waits for the live status
        // pushed below.
        const OnlinePrestartSubmission receipt = finish(controller.submit(LiveRig::payload(uuid)));
        QCOMPARE(receipt.clientUuid, uuid);
        // Reads what really went over the wire. The payload had only the uuid, outcome and
        // answers, so the members checked next were added by the controller.
        const Json sent = decodeJson(m_sim->control().lastRequest(rig.path(QStringLiteral("submissions/"))).body);
        CONTROLLER_COMPARE_JSON(sent["asset_id"], Json(m_assetId));
        CONTROLLER_COMPARE_JSON(sent["identity"], (Json{{"mode", "user"}}));
        CONTROLLER_COMPARE_JSON(sent["capture_token"], Json(controller.preparation()->captureToken->toStdString()));
        CONTROLLER_COMPARE_JSON(sent["taking_over"], Json(false));
        CONTROLLER_COMPARE_JSON(sent["submitted_offline"], Json(false));

        // Asks for the next status at once, because the simulator's clock stands still and no
        // heartbeat would come by itself.
        nextStatus();
        QVERIFY(QTest::qWaitFor([&] { return controller.readyToUse(); }, 5000));
        QCOMPARE(controller.pendingCommand(), OnlinePrestartController::Command::none);
        QVERIFY(controller.wasReady());
        QVERIFY(!controller.canSubmit());
        // Live confirmation must not have led to a second submission.
        QCOMPARE(rig.requests(rig.path(QStringLiteral("submissions/"))), 1);
    }

    // The platform kept the pre-start but its answer was lost: the look-up finds the receipt and
    // the pre-start goes on as if the answer had come.
    void aLostAnswerIsReconciled()
    {
        OnlinePrestartController& controller = liveController();
        LiveRig& rig = *m_rig;
        const QString uuid = uuidV4();
        // The platform handles the request and then drops the connection, so the record exists
        // while the controller has seen no answer.
        m_sim->control().dropBeforeReply(rig.path(QStringLiteral("submissions/")));
        try {
            finish(controller.submit(LiveRig::payload(uuid)));
            QFAIL("the lost answer was taken for one");
        } catch (const OnlinePrestartException& lost) {
            // The caller can tell from this that the pre-start may have landed and has to be
            // looked up, not simply sent again.
            QVERIFY(lost.mutation());
        }
        QCOMPARE(controller.uncertainUuid(), std::optional<QString>(uuid));
        QVERIFY(!controller.canSubmit());
        // A new preparation is closed off too, until the look-up has answered.
        QVERIFY(!controller.canPrepareAgain());
        QCOMPARE(controller.message(), QStringLiteral("The response was lost. Check this pre-start before trying again."));

        const OnlinePrestartSubmission receipt = finish(controller.reconcile(uuid));
        QCOMPARE(receipt.clientUuid, uuid);
        QVERIFY(!controller.uncertainUuid());
        // The receipt found is held as if it had come with the submission.
        QCOMPARE(controller.receipt()->id, receipt.id);
        nextStatus();
        QVERIFY(QTest::qWaitFor([&] { return controller.readyToUse(); }, 5000));
        // One submission in all. The look-up asks at the path with the uuid and is not counted
        // here.
        QCOMPARE(rig.requests(rig.path(QStringLiteral("submissions/"))), 1);
    }

    // A submission the platform never took: the look-up answers 404 and the same pre-start is
    // sent again, once.
    void aLookupNotFoundLetsItSendAgain()
    {
        OnlinePrestartController& controller = liveController();
        LiveRig& rig = *m_rig;
        const QString uuid = uuidV4();
        // The fault serves one request: the later submission in this case succeeds without its
        // being cleared.
        m_sim->control().failEndpoint(rig.path(QStringLiteral("submissions/")), 503);
        QVERIFY_THROWS_EXCEPTION(OnlinePrestartException, finish(controller.submit(LiveRig::payload(uuid))));
        QCOMPARE(controller.uncertainUuid(), std::optional<QString>(uuid));

        try {
            finish(controller.reconcile(uuid));
            QFAIL("a pre-start the platform never took was found");
        } catch (const OnlinePrestartException& missing) {
            QCOMPARE(missing.status(), std::optional<int>(404));
        }
        QVERIFY(!controller.uncertainUuid());
        QCOMPARE(controller.pendingCommand(), OnlinePrestartController::Command::none);
        // The live status has stayed fresh through it all, so settling the question is enough to
        // allow submitting again.
        QVERIFY(controller.canSubmit());
        // The 404 frees the same pre-start only. A different uuid is still refused, and the case
        // must go on with the first.
        QVERIFY_THROWS_EXCEPTION(OnlinePrestartException, finish(controller.submit(LiveRig::payload(uuidV4()))));
        const OnlinePrestartSubmission receipt = finish(controller.submit(LiveRig::payload(uuid)));
        QCOMPARE(receipt.clientUuid, uuid);
        nextStatus();
        QVERIFY(QTest::qWaitFor([&] { return controller.readyToUse(); }, 5000));
    }

    // Signing out: the asset immobilises, and the command ends only once live status says the
    // pre-start is done, signed out, its record finished.
    void aSignOutEndsThroughImmobilisation()
    {
        OnlinePrestartController& controller = liveController();
        LiveRig& rig = *m_rig;
        const QString uuid = uuidV4();
        finish(controller.submit(LiveRig::payload(uuid)));
        nextStatus();
        // Both are awaited, since signing out is allowed only by what the live status offers.
        QVERIFY(QTest::qWaitFor([&] { return controller.readyToUse() && controller.canSignOut(); }, 5000));

        finish(controller.signOut());
        // The request names the submitted pre-start by its uuid and is sent once.
        QCOMPARE(rig.requests(rig.path(QStringLiteral("submissions/%1/signout/").arg(uuid))), 1);
        nextStatus();
        QVERIFY(QTest::qWaitFor([&] { return controller.isFresh(); }, 5000));
        // Fresh and signed out, but the asset is still on its way to being immobilised, so the
        // command stays pending.
        QCOMPARE(controller.status(), QStringLiteral("IMMOBILISATION_IN_PROGRESS"));
        QCOMPARE(controller.pendingCommand(), OnlinePrestartController::Command::signOut);
        QVERIFY(!controller.canSignOut());

        // Moves the platform's clock, not the controller's. Two seconds are enough for the
        // immobilisation to finish, and the status that follows needs no push from the case.
        m_simClock.advance(2 * sim::secondMs);
        QVERIFY(QTest::qWaitFor(
            [&] { return controller.pendingCommand() == OnlinePrestartController::Command::none; }, 5000));
        QCOMPARE(controller.status(), QStringLiteral("IMMOBILISED_PRE_START_DONE"));
        QVERIFY(controller.state()->signedOut);
        // "3" is the finished record. Together with the sign-out and the immobilised status it is
        // the full end state.
        QCOMPARE(controller.state()->preStartStatus, std::optional<QString>(QStringLiteral("3")));
        QVERIFY(!controller.signOutUnconfirmed());
        QVERIFY(!controller.readyToUse());
    }

    // Sending the start command again takes the platform's answer as a status from a request,
    // and waits for no confirmation.
    void theStartCommandIsSentAgain()
    {
        OnlinePrestartController& controller = liveController();
        LiveRig& rig = *m_rig;
        const QString uuid = uuidV4();
        finish(controller.submit(LiveRig::payload(uuid)));
        nextStatus();
        QVERIFY(QTest::qWaitFor([&] { return controller.readyToUse() && controller.canResendStart(); }, 5000));

        // Silent, no live status can end a command that should never have started.
        m_sim->control().silenceOnlinePrestart(int(m_assetId), true);
        // The earlier status allowed this. Once the answer arrives the controller is stale until
        // the platform speaks again.
        finish(controller.resendStart());
        QCOMPARE(rig.requests(rig.path(QStringLiteral("submissions/%1/resend-start/").arg(uuid))), 1);
        // Unlike a submission or sign-out, this leaves no command waiting.
        QCOMPARE(controller.pendingCommand(), OnlinePrestartController::Command::none);
        QVERIFY(!controller.isBusy());
        QVERIFY(!controller.isSending());
        QVERIFY(controller.isStale());
        // The answer's status was taken as the current state even though it is not live.
        QCOMPARE(controller.state()->clientUuid, std::optional<QString>(uuid));
        m_sim->control().silenceOnlinePrestart(int(m_assetId), false);
        // The case pushes nothing here: lifting the silence is enough to bring the next status.
        QVERIFY(QTest::qWaitFor([&] { return controller.readyToUse(); }, 5000));

        // A refusal lands in the message and reaches the caller.
        m_sim->control().failEndpoint(rig.path(QStringLiteral("submissions/%1/resend-start/").arg(uuid)), 409);
        // The exception reaches the caller, and the message is set for the screen. With no detail
        // in the answer, the message is made from the status code.
        QVERIFY_THROWS_EXCEPTION(OnlinePrestartException, finish(controller.resendStart()));
        QCOMPARE(controller.message(), QStringLiteral("Pre-start request failed (HTTP 409)."));
        QVERIFY(!controller.isBusy());
    }

    // A close with 4403 makes the next reconnect ask for a preparation first; what the
    // platform answers to it decides whether the connection follows.
    void aClose4403PreparesAgainFirst_data()
    {
        // `renewal` is the status the platform answers the new preparation with. `stops` means
        // that the controller gives up until it is asked again; where neither flag is set it goes
        // on trying by timer.
        QTest::addColumn<int>("renewal");
        QTest::addColumn<bool>("reconnects");
        QTest::addColumn<bool>("stops");
        QTest::newRow("prepared again") << 200 << true << false;
        // A 403 or 400 would come out the same on a further try, so the controller stops and keeps
        // the error.
        QTest::newRow("refused with 403") << 403 << false << true;
        QTest::newRow("refused with 400") << 400 << false << true;
        // 429, 408 and 5xx answers may pass with time, so they only lead to another delayed
        // attempt.
        QTest::newRow("too many requests") << 429 << false << false;
        QTest::newRow("timed out on the platform") << 408 << false << false;
        QTest::newRow("a server fault") << 502 << false << false;
    }
    void aClose4403PreparesAgainFirst()
    {
        QFETCH(int, renewal);
        QFETCH(bool, reconnects);
        QFETCH(bool, stops);
        OnlinePrestartController& controller = liveController();
        LiveRig& rig = *m_rig;
        const std::optional<QString> token = controller.preparation()->captureToken;
        QCOMPARE(rig.requests(rig.preparePath()), 1);
        // Together with the line above this fixes the starting point: one preparation and one
        // connection before the close.
        QCOMPARE(rig.requests(rig.socketPath()), 1);

        // Set before the socket is closed, so that it is in place when the renewal comes.
        if (renewal != 200)
            m_sim->control().failEndpoint(rig.preparePath(), renewal);
        m_sim->control().closeOnlinePrestartSockets(int(m_assetId), 4403);
        QVERIFY(QTest::qWaitFor([&] { return !controller.isConnected(); }, 5000));
        QVERIFY(controller.mustPrepareAgain());
        QCOMPARE(rig.clock.msUntilNextTimer(), qint64(3000));
        rig.clock.advance(3s);
        // Both conditions are needed: the platform counts a request before the controller has
        // dealt with its answer.
        QVERIFY(QTest::qWaitFor([&] { return rig.requests(rig.preparePath()) == 2 && !controller.isBusy(); }, 5000));
        if (reconnects) {
            QVERIFY(QTest::qWaitFor([&] { return controller.isFresh(); }, 5000));
            // A second connection, made only after the renewal was granted.
            QCOMPARE(rig.requests(rig.socketPath()), 2);
            // The renewal only renews: the preparation shown stays.
            QCOMPARE(controller.preparation()->captureToken, token);
            return;
        }
        // Counted in the opener itself, so an attempt that never reached the platform would show
        // as well.
        QCOMPARE(rig.opens, 1);
        QCOMPARE(rig.requests(rig.socketPath()), 1);
        QVERIFY(!controller.isConnected());
        QCOMPARE(controller.lastError().has_value(), stops);
        // A timer still running means that another try is planned. After a final refusal none may
        // be left.
        QCOMPARE(rig.clock.activeTimerCount() > 0, !stops);
        if (stops) {
            QCOMPARE(controller.lastError()->status(), std::optional<int>(renewal));
            // Starts over at once, without the clock being moved. The fault was used up by the
            // refused renewal, so this one is granted.
            controller.askAgain();
            QVERIFY(QTest::qWaitFor([&] { return controller.isFresh(); }, 5000));
            // The first preparation, the refused renewal and the one just asked for.
            QCOMPARE(rig.requests(rig.preparePath()), 3);
            QVERIFY(!controller.lastError());
        }
    }

    // The platform falls silent: 45 s after the last status the controller is stale and connects
    // again; the next status makes it live.
    void theFreshnessDeadlineReconnects()
    {
        OnlinePrestartController& controller = liveController();
        LiveRig& rig = *m_rig;
        m_sim->control().silenceOnlinePrestart(int(m_assetId), true);
        const int sentBefore = m_sim->control().onlinePrestartMessagesSent(int(m_assetId));
        // Both clocks move together here: the platform's, so that its heartbeats fall due and are
        // held back by the silence, and the controller's, for its deadline.
        m_simClock.advance(44 * sim::secondMs);
        rig.clock.advance(44s);
        QVERIFY(controller.isFresh());
        QCOMPARE(rig.requests(rig.socketPath()), 1);
        m_simClock.advance(sim::secondMs);
        rig.clock.advance(1s);
        // 44 + 1 = 45 s since the last status, exactly the deadline.
        QVERIFY(controller.isStale());
        // The new connection is made without waiting for the back-off, as the controller's clock
        // is not moved further.
        QVERIFY(QTest::qWaitFor([&] { return rig.requests(rig.socketPath()) == 2 && controller.isConnected(); }, 5000));
        // The platform sent the new socket nothing, so nothing can make it fresh yet.
        QCOMPARE(m_sim->control().onlinePrestartMessagesSent(int(m_assetId)), sentBefore);
        QVERIFY(controller.isStale());
        m_sim->control().silenceOnlinePrestart(int(m_assetId), false);
        QVERIFY(QTest::qWaitFor([&] { return controller.isFresh(); }, 5000));
        // Falling silent is no loss of access, so the reconnect asks for no new preparation.
        QCOMPARE(rig.requests(rig.preparePath()), 1);
    }

    // Answers that come after suspend() or dispose() change nothing; the owner still gets a
    // preparation it asked for.
    void aPreparationAfterSuspendChangesNothing()
    {
        // Uses the rig directly, because liveController() would already have prepared and the
        // answer has to arrive after the suspension.
        LiveRig& rig = *m_rig;
        OnlinePrestartController& controller = *rig.controller;
        // The delay is in real time and keeps the answer away until suspend() has run.
        m_sim->control().delayEndpoint(rig.preparePath(), 300);
        auto preparing = controller.prepare(false, std::nullopt);
        // The request is on its way as soon as prepare() returns its task, before anything awaits
        // it.
        QVERIFY(controller.isBusy());
        controller.suspend();
        // suspend() lets go of the request at once and does not wait for its answer.
        QVERIFY(!controller.isBusy());
        const OnlinePrestartPreparation late = finish(std::move(preparing));
        QCOMPARE(late.asset.id, m_assetId);
        QVERIFY(!controller.hasPreparation());
        QVERIFY(!controller.state());
        QCOMPARE(rig.requests(rig.socketPath()), 0);
        // While suspended, a preparation is refused without being sent; the count further down
        // shows this.
        QVERIFY_THROWS_EXCEPTION(OnlinePrestartException, finish(controller.prepare(false, std::nullopt)));

        // With no preparation held, resuming has to make one before it can connect.
        finish(controller.resume());
        QVERIFY(QTest::qWaitFor([&] { return controller.isFresh(); }, 5000));
        // The late one and the one made by resume(). The refused call in between sent nothing.
        QCOMPARE(rig.requests(rig.preparePath()), 2);
        QVERIFY(controller.hasPreparation());
    }

    // The receipt is kept because it proves that the pre-start landed, and losing it could lead to
    // a second submission. Everything a screen would notice, from the signal to the message, stays
    // still until the controller is resumed.
    void aReceiptAfterSuspendIsKeptButChangesNothingElse()
    {
        OnlinePrestartController& controller = liveController();
        LiveRig& rig = *m_rig;
        const QString uuid = uuidV4();
        m_sim->control().delayEndpoint(rig.path(QStringLiteral("submissions/")), 300);
        auto submitting = controller.submit(LiveRig::payload(uuid));
        controller.suspend();
        // Attached after suspend(), so that a notice from the suspension itself is not counted.
        QSignalSpy changes(&controller, &OnlinePrestartController::changed);
        finish(std::move(submitting));
        QVERIFY(changes.isEmpty());
        QCOMPARE(controller.receipt()->clientUuid, uuid);
        QVERIFY(!controller.isBusy());
        QVERIFY(!controller.isConnected());
        QVERIFY(controller.message().isEmpty());

        finish(controller.resume());
        nextStatus();
        QVERIFY(QTest::qWaitFor([&] { return controller.readyToUse(); }, 5000));
        // The preparation was still held, so resuming only connected again.
        QCOMPARE(rig.requests(rig.preparePath()), 1);
    }

    // A suspension counts even once resumed: the answer of a submission sent before it is kept,
    // but is not taken as this preparation's.
    void aReceiptAfterSuspendAndResumeIsOnlyKept()
    {
        OnlinePrestartController& controller = liveController();
        LiveRig& rig = *m_rig;
        // Silent, the platform sends no status that could stand for the controller's own notices.
        m_sim->control().silenceOnlinePrestart(int(m_assetId), true);
        const QString uuid = uuidV4();
        // Long enough for suspend() and resume() both to run before the answer comes.
        m_sim->control().delayEndpoint(rig.path(QStringLiteral("submissions/")), 800);
        auto submitting = controller.submit(LiveRig::payload(uuid));
        controller.suspend();
        finish(controller.resume());
        // The reconnect waits for the submission on its way.
        QVERIFY(!controller.isConnected());
        // The reconnect is put off by the usual first delay, since the submission is still out.
        QCOMPARE(rig.clock.msUntilNextTimer(), qint64(3000));
        QVERIFY(!controller.receipt());
        QSignalSpy changes(&controller, &OnlinePrestartController::changed);
        QCOMPARE(finish(std::move(submitting)).clientUuid, uuid);
        // The receipt is kept for its owner, yet no change is announced, because it belongs to the
        // time before the suspension.
        QCOMPARE(controller.receipt()->clientUuid, uuid);
        QVERIFY(changes.isEmpty());
        // The submission still counts as waiting for live status, which has to settle it after the
        // reconnect.
        QCOMPARE(controller.pendingCommand(), OnlinePrestartController::Command::submit);
        QVERIFY(!controller.isBusy());
        rig.clock.advance(3s);
        // Now that the submission has been answered, the delayed reconnect goes through.
        QVERIFY(QTest::qWaitFor([&] { return controller.isConnected(); }, 5000));
    }

    // The caller still gets the answer to the submission it made, but the disposed controller
    // keeps nothing from it, not even the receipt that a suspended one would keep.
    void nothingChangesAfterDispose()
    {
        OnlinePrestartController& controller = liveController();
        LiveRig& rig = *m_rig;
        const QString uuid = uuidV4();
        m_sim->control().delayEndpoint(rig.path(QStringLiteral("submissions/")), 300);
        auto submitting = controller.submit(LiveRig::payload(uuid));
        QSignalSpy changes(&controller, &OnlinePrestartController::changed);
        controller.dispose();
        // A second call must be harmless and, like the first, send no signal.
        controller.dispose();
        QCOMPARE(finish(std::move(submitting)).clientUuid, uuid);
        // The platform has let the socket go: nothing it sends now can reach the controller.
        QVERIFY(QTest::qWaitFor([&] { return m_sim->control().onlinePrestartSocketCount(int(m_assetId)) == 0; }, 5000));
        m_sim->control().updateOnlinePrestartState(int(m_assetId), Json{{"status", "IGNITION_ON"}});
        // Longer than both the first back-off delay and the 45 s freshness time, so any timer left
        // running would have fired.
        rig.clock.advance(60s);
        QVERIFY(changes.isEmpty());
        QVERIFY(!controller.receipt());
        QVERIFY(!controller.isConnected());
        // Nothing may stay scheduled, or a timer could act on a controller its owner has given up.
        QCOMPARE(rig.clock.activeTimerCount(), 0);
        // Requests made after disposal are refused, and the refusal reaches the caller as an
        // exception.
        QVERIFY_THROWS_EXCEPTION(OnlinePrestartException, finish(controller.reconcile(uuid)));
    }

private:
    // A status from an answer is not live: the platform's next one (its heartbeat at the latest)
    // makes the controller live again.
    void nextStatus() { m_sim->control().pushOnlinePrestartStatus(int(m_assetId)); }
    /// The case's controller, prepared and live.
    OnlinePrestartController& liveController()
    {
        // QVERIFY returns from its function without a value, which cannot be done where a
        // reference is due. qFail() only records the failure, so the calling case runs on with a
        // controller that is not live.
        if (!m_rig->prepareLive())
            QTest::qFail("The prepared pre-start did not go live.", __FILE__, __LINE__);
        return *m_rig->controller;
    }

    // Comes before the simulator, which keeps a pointer to it.
    sim::ManualSimClock m_simClock;
    std::unique_ptr<testing::SimulatorFixture> m_sim;
    QNetworkAccessManager m_network;
    // The handset identity refers to this store, so it is declared first and destroyed after it.
    MemorySecureStore m_secrets;
    std::unique_ptr<HandsetIdentity> m_handset;
    QString m_webSession;
    qint64 m_assetId = 0;
    int m_websiteUserId = 0;
    // One rig per case, made in init() and dropped in cleanup(). As the last member it would also
    // be the first to go.
    std::unique_ptr<LiveRig> m_rig;
};

} // namespace

// The test class is hidden in the unnamed namespace, so the test runner can only get one through
// this function, as a plain QObject it owns.
std::unique_ptr<QObject> makeOnlinePrestartControllerRulesTest()
{
    return std::make_unique<TestOnlinePrestartControllerRules>();
}

std::unique_ptr<QObject> makeOnlinePrestartControllerLiveTest()
{
    return std::make_unique<TestOnlinePrestartControllerLive>();
}

} // namespace vantorel

#include "test_online_prestart_controller.moc"
