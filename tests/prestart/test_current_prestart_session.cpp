// The app-wide current pre-start against the platform simulator over real TLS and WSS: the
// discovery, the live loop with its freshness window, polling and back-off, finishing, the
// refusals, and the sign-out with its confirmation by live status. The session runs on a fake
// clock; the simulator's clock stands still unless a test moves it.
#include "online_prestart_tests.h"

#include "auth/test_support.h"
#include "config.h"
#include "core/json.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/current_prestart_session.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/online_prestart_api.h"
#include "sim/online_prestart_ledger.h"
#include "sim/prestart_handset_access.h"
#include "sim/prestart_ledger.h"
#include "support/core/fake_clock.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

using namespace vantorel;
using namespace vantorel::testing;
using namespace std::chrono_literals;

namespace {

// This path keys the canned answers, the injected failures, the recorded requests and the count
// behind asked(), so all of them address the same endpoint.
const QString currentSessionPath = QStringLiteral("/api/v1/prestart/online/current-session/");
// heldSession() and heldState() must carry the same id, and the sign-out body is compared with it.
// Tests make a foreign session by departing from it, as 5102 or 1.
constexpr qint64 heldHistoryId = 5101;
const QString heldClientUuid = QStringLiteral("1c9f0a52-7d3e-4b8a-9f61-2e4d5c6b7a80");

QString signOutPathOf(int assetId)
{
    return QStringLiteral("/api/v1/prestart/online/assets/%1/signout/").arg(assetId);
}

QString socketPathOf(int assetId)
{
    return QStringLiteral("/ws/prestart/online/asset/%1/").arg(assetId);
}

// Writes a whole HTTP response by hand for answerRaw(). Content-Length counts the encoded bytes,
// so the reader knows where the body ends; the reason phrase is the same word for any status.
QByteArray jsonReply(int status, const Json& body)
{
    const QByteArray bytes = encodeJson(body);
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(bytes.size()) + "\r\nConnection: close\r\n\r\n" + bytes;
}

// UTC with milliseconds, so 0 becomes 1970-01-01T00:00:00.000Z. Both server_time and observed_at
// are written here, which keeps their difference exact to the millisecond.
std::string isoOf(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

// Runs the event loop until a refresh or resume has ended. The shot is a coroutine parameter, not
// a capture, so the coroutine's own frame keeps it alive for the whole wait.
void settleRun(OneShot<void> run)
{
    finish([](OneShot<void> shot) -> QCoro::Task<> { co_await shot; }(std::move(run)));
}

} // namespace

// One simulator and one enrolled handset serve all tests, while the client and the session are
// made anew for each. Two clocks run apart: m_clock drives the session's waits and the client,
// m_simClock gives the platform's time. Most tests go live first, change the board or push a
// frame, wait with QTRY for the network, and then move m_clock to reach a timer.
class TestCurrentPrestartSession : public QObject
{
    Q_OBJECT

private slots:
    // Makes what the tests share: the simulator, the person's web sign-in, and a handset enrolled
    // for that same person. The web session and the handset token therefore belong to one account.
    void initTestCase()
    {
        m_sim = std::make_unique<SimulatorFixture>(SimulatorFixture::testOptions(), &m_simClock);
        m_sim->useAsAppPlatform();
        const sim::Account person = m_sim->account(QStringLiteral("dispatch"));
        m_web = signInOverHttp(*m_sim, person.username);
        // Only plain values leave the lambda: the token and the asset id are copied to members,
        // while the reference to the handset is used inside run() alone.
        m_sim->control().run([&](sim::PlatformSimulator& platform) {
            // The enrolled id is the very string that m_handset generates for itself, so platform
            // and app speak of the same handset.
            const sim::SimHandset& handset =
                platform.prestart().enrol(QStringLiteral("6f1c2b3a-4d5e-4f60-8a7b-000000000e01"), person.websiteUserId,
                                          false);
            m_token = handset.token;
            m_assetId = int(sim::prestartAssetsOf(platform, handset).value(0)->id);
        });
        QVERIFY(m_assetId > 0);
        // makeApi() builds each client on this same m_handset, so storing the token once serves
        // every test.
        finish(m_handset.storeToken(m_token));
    }

    void cleanupTestCase()
    {
        m_sim.reset();
        // Takes the test configuration away again, so whatever runs next in this process does not
        // inherit it.
        VantorelConfig::overrideForTesting(std::nullopt);
    }

    // Brings the shared simulator back to a known state before the session exists. The counts are
    // noted here because the simulator keeps counting across tests, and asked(), sockets() and
    // signOuts() report only the difference.
    void init()
    {
        // answerCurrent() leaves its answer standing by default, so without this the last test's
        // answer would meet the next session's first question.
        m_sim->control().clearFaults();
        m_askedBefore = m_sim->control().requestCount(currentSessionPath);
        m_socketsBefore = m_sim->control().requestCount(socketPathOf(m_assetId));
        m_signOutsBefore = m_sim->control().requestCount(signOutPathOf(m_assetId));
        // The board keeps its state between tests too. A silence left on would keep the new
        // session from going live, and a finished status would end it at once.
        m_sim->control().run([&](sim::PlatformSimulator& platform) {
            platform.onlinePrestartBoard().setSilent(m_assetId, false);
            platform.onlinePrestartBoard().setState(m_assetId, heldState());
        });
        m_api = makeApi();
        // No jitter: each reconnect waits exactly its delay.
        m_session = std::make_unique<CurrentPrestartSession>(m_clock, [] { return 1.0; });
    }

    void cleanup()
    {
        // The session was given a bare pointer to the client in configure(), so it has to go
        // before the client does.
        m_session.reset();
        m_api.reset();
        // Delivers what is still queued now, so that it does not run in the middle of the next
        // test.
        QCoreApplication::sendPostedEvents();
    }

    void discoveryFollowsTheHeldSessionLive()
    {
        QVERIFY(goLive());
        QCOMPARE(m_session->current()->historyId, heldHistoryId);
        QCOMPARE(m_session->current()->clientUuid, std::optional<QString>(heldClientUuid));
        QCOMPARE(m_session->state()->status, QStringLiteral("READY_TO_USE"));
        QVERIFY(!m_session->message());
        QVERIFY(m_session->canSignOut());
        QCOMPARE(sockets(), 1);
        // Live, it asks the platform no more.
        m_clock.advance(40s);
        // 40 s lies past the 30 s poll but short of the 45 s silence limit. A poll that took no
        // notice of live status would show here as a refresh, while the connection is not yet
        // given up.
        QVERIFY(!m_session->isRefreshing());
        QVERIFY(m_session->isLive());
    }

    void withoutAnOpenSessionItAsksAgainEveryThirtySeconds_data()
    {
        QTest::addColumn<QByteArray>("session");
        QTest::newRow("no session") << QByteArray("null");
        QTest::newRow("a session that cannot be opened") << QByteArray(R"({"can_open": false})");
    }

    // Covers both ways of having nothing to follow: the platform names no session, or names one
    // with can_open false. Either way no socket is opened and only the poll goes on.
    void withoutAnOpenSessionItAsksAgainEveryThirtySeconds()
    {
        QFETCH(QByteArray, session);
        // A null row answers null for session and state alike; the other row is a patch laid over
        // an otherwise good session, so can_open alone makes the difference.
        if (decodeJson(session).is_null()) {
            answerCurrent(Json(), Json());
        } else {
            Json held = heldSession();
            held.update(decodeJson(session));
            answerCurrent(held, heldState());
        }
        configure();
        // The count rises when the platform receives the question, before the session has handled
        // the answer. Waiting for both makes sure the poll's 30 s have begun before the clock is
        // moved.
        QTRY_VERIFY(asked() == 1 && !m_session->isRefreshing());
        QVERIFY(!m_session->hasCurrent());
        QCOMPARE(sockets(), 0);
        // 29999 ms must not ask and one more must, which pins the interval to exactly 30 s.
        m_clock.advance(29999ms);
        QVERIFY(!m_session->isRefreshing());
        m_clock.advance(1ms);
        QVERIFY(m_session->isRefreshing());
        QTRY_VERIFY(asked() == 2 && !m_session->isRefreshing());
    }

    // The patches go over heldState(), which has pre-start status 2, signed_out false and live
    // confirmation required. Status 3 ends the session by itself, even with the ignition on. Being
    // signed out ends it only with the immobilisation done or when no live confirmation is
    // required; the last row has neither and must stay.
    void aFinishedStatusForgetsTheSession_data()
    {
        QTest::addColumn<QByteArray>("patchText");
        QTest::addColumn<bool>("finished");
        QTest::newRow("pre-start status 3") << QByteArray(R"({"pre_start_status": "3", "status": "IGNITION_ON"})")
                                            << true;
        QTest::newRow("signed out and immobilised")
            << QByteArray(R"({"signed_out": true, "status": "IMMOBILISED_PRE_START_DONE"})") << true;
        QTest::newRow("signed out without live confirmation")
            << QByteArray(R"({"signed_out": true, "status": "PRESTART_ABANDONED", "requires_live_confirmation": false})")
            << true;
        QTest::newRow("signed out, still immobilising")
            << QByteArray(R"({"signed_out": true, "status": "IMMOBILISATION_IN_PROGRESS"})") << false;
    }

    void aFinishedStatusForgetsTheSession()
    {
        QFETCH(QByteArray, patchText);
        const Json patch = decodeJson(patchText);
        QFETCH(bool, finished);
        QVERIFY(goLive());
        QSignalSpy changes(m_session.get(), &CurrentPrestartSession::changed);
        m_sim->control().run(
            [&](sim::PlatformSimulator& platform) { platform.onlinePrestartBoard().update(m_assetId, patch); });
        // The update travels over the socket, so the test waits for the first change before
        // judging. In the unfinished row that change must be the new status, taken without losing
        // the connection.
        QTRY_VERIFY(!changes.isEmpty());
        if (!finished) {
            QVERIFY(m_session->hasCurrent());
            QVERIFY(m_session->isLive());
            QCOMPARE(m_session->state()->status, QString::fromStdString(patch["status"].get<std::string>()));
            return;
        }
        QVERIFY(!m_session->hasCurrent());
        QVERIFY(!m_session->isConnected());
        // The reconnect's refresh looks for the next session; a slow platform still naming the
        // finished one does not bring it back.
        m_clock.advance(3s);
        QTRY_VERIFY(asked() == 2 && !m_session->isRefreshing());
        QVERIFY(!m_session->hasCurrent());
        // The canned answer still names the finished session as open. A second socket would mean
        // that the session had started to follow it again.
        QCOMPARE(sockets(), 1);
    }

    // Here the finished state comes in the answer to the question itself, before any socket. The
    // session must remember that this pre-start is over, or the second, healthy-looking answer
    // would bring it in.
    void aSessionAnsweredFinishedStaysOut()
    {
        answerCurrent(heldSession(), heldState(Json{{"signed_out", true}, {"status", "IMMOBILISED_PRE_START_DONE"}}));
        configure();
        QTRY_VERIFY(asked() == 1 && !m_session->isRefreshing());
        QVERIFY(!m_session->hasCurrent());
        // A later answer still naming it, its status not yet finished, does not bring it back.
        m_sim->control().clearFaults();
        answerCurrent(heldSession(), heldState());
        // Asked by hand, so the second question comes at once and settleRun() returns only when
        // its answer has been handled. No clock needs to move.
        settleRun(m_session->refresh());
        QCOMPARE(asked(), 2);
        QVERIFY(!m_session->hasCurrent());
        QCOMPARE(sockets(), 0);
    }

    void aRefusedQuestion_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("unsupported");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("message");
        QTest::newRow("404: no such feature") << 404 << true << false << QString();
        QTest::newRow("401") << 401 << false << true << CurrentPrestartSession::refusedMessage;
        QTest::newRow("403") << 403 << false << true << CurrentPrestartSession::refusedMessage;
        QTest::newRow("500") << 500 << false << false << CurrentPrestartSession::unavailableMessage;
    }

    // Sorts failures into three kinds: 404 means the feature is not there, 401 and 403 are
    // refusals, and a 500 counts as passing trouble. Starting live shows what each does to a
    // session already held.
    void aRefusedQuestion()
    {
        QFETCH(int, status);
        QFETCH(bool, unsupported);
        QFETCH(bool, refused);
        QFETCH(QString, message);
        QVERIFY(goLive());
        // The good answer from goLive() stands until it is cleared, so it is removed before the
        // failure is set.
        m_sim->control().clearFaults();
        m_sim->control().failEndpoint(currentSessionPath, status, -1);
        settleRun(m_session->refresh());
        QCOMPARE(m_session->isUnsupported(), unsupported);
        QCOMPARE(m_session->isRefused(), refused);
        QCOMPARE(m_session->messageText(), message);
        // A 404 or a refusal forgets the session; any other failure keeps it but trusts it no more.
        QCOMPARE(m_session->hasCurrent(), !unsupported && !refused);
        QCOMPARE(m_session->isLive(), false);
        // Only other failures are asked about again on their own.
        m_clock.advance(30s);
        QCOMPARE(m_session->isRefreshing(), !unsupported && !refused);
        if (unsupported || refused) {
            // Together with the 30 s above this makes 180 s, six poll intervals without a single
            // question.
            m_clock.advance(150s);
            QVERIFY(!m_session->isRefreshing());
            // Asked by hand, it asks again.
            m_sim->control().clearFaults();
            answerCurrent(heldSession(), heldState());
            settleRun(m_session->refresh());
            QVERIFY(!m_session->isUnsupported() && !m_session->isRefused());
            QVERIFY(m_session->hasCurrent());
        }
    }

    // A status for history 5102 while 5101 is followed must not be taken as news of the held
    // pre-start. The session drops the connection, says why, and asks the platform which session
    // is current.
    void aStatusOfAnotherSessionChecksAgain()
    {
        QVERIFY(goLive());
        QStringList messages;
        bool offeredSignOut = false;
        // The message lasts only until the refresh succeeds, so it is gathered at each change
        // while disconnected rather than read afterwards. The same moments must not offer a
        // sign-out, not even briefly.
        connect(m_session.get(), &CurrentPrestartSession::changed, this, [&] {
            if (!m_session->isConnected()) {
                messages << m_session->messageText();
                offeredSignOut = offeredSignOut || m_session->canSignOut();
            }
        });
        push(frame(Json{{"history_id", heldHistoryId + 1}}));
        QTRY_VERIFY(messages.contains(CurrentPrestartSession::sessionChangedMessage));
        QVERIFY(!offeredSignOut);
        // The refresh finds the platform's session and follows it again.
        QTRY_VERIFY(asked() == 2 && m_session->isLive());
        QVERIFY(!m_session->message());
        // The first connection was dropped and a second opened, so following again means a new
        // socket, not the old one kept.
        QCOMPARE(sockets(), 2);
    }

    void anUnreadableStatusMarksItStale_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("a state that is not an object") << QByteArray(R"({"type": "prestart_state", "state": "READY"})");
        QTest::newRow("no asset id")
            << QByteArray(R"({"type": "prestart_state", "state": {"status": "READY_TO_USE", "observed_at": "2024-03-05T00:00:00Z"}})");
        QTest::newRow("no observed_at") << QByteArray();
    }

    void anUnreadableStatusMarksItStale()
    {
        QFETCH(QByteArray, text);
        QVERIFY(goLive());
        // The empty row stands for a state that is good in all but one point: it is built here
        // without the observed_at that frame() would add.
        if (text.isEmpty()) {
            Json state = heldState(Json{{"status", "IGNITION_ON"}});
            text = encodeJson(Json{{"type", "prestart_state"}, {"state", state}});
        }
        push(text);
        QTRY_COMPARE(m_session->messageText(), CurrentPrestartSession::unreadableMessage);
        QVERIFY(m_session->isStale());
        QVERIFY(!m_session->canSignOut());
        // The last row carried IGNITION_ON, yet the old status stands: nothing is taken over from
        // a frame that cannot be read in full.
        QCOMPARE(m_session->state()->status, QStringLiteral("READY_TO_USE"));
        // The connection stays; the next good status is trusted again.
        QVERIFY(m_session->isConnected());
        push(frame(Json{{"status", "IGNITION_ON"}}));
        QTRY_VERIFY(m_session->isLive());
        QVERIFY(!m_session->message());
        QCOMPARE(m_session->state()->status, QStringLiteral("IGNITION_ON"));
    }

    void aFrameThatIsNoObjectReconnects()
    {
        QVERIFY(goLive());
        // Valid JSON, but not an object. Unlike an object with a bad state, which only marks the
        // status stale, this costs the connection, and the wait of 3 s before the reconnect
        // begins.
        push("[1, 2]");
        QTRY_VERIFY(!m_session->isConnected());
        QVERIFY(!m_session->message());
        m_clock.advance(2999ms);
        QVERIFY(!m_session->isRefreshing());
        m_clock.advance(1ms);
        QVERIFY(m_session->isRefreshing());
        QTRY_VERIFY(m_session->isLive());
        QCOMPARE(sockets(), 2);
    }

    // Counted from the first live status, the connection is given up at 45 s, reopened at 48 s,
    // polled at 78 s, given up again at 93 s and reopened at 99 s. An open socket that brings no
    // status does not put the wait back to 3 s, so the second one is 6 s. The questions add up to
    // four: discovery, reconnect, poll, reconnect.
    void silenceReconnectsAfterAGrowingWait()
    {
        QVERIFY(goLive());
        m_sim->control().run(
            [&](sim::PlatformSimulator& platform) { platform.onlinePrestartBoard().setSilent(m_assetId, true); });
        m_clock.advance(44999ms);
        QVERIFY(m_session->isLive());
        m_clock.advance(1ms);
        QVERIFY(!m_session->isConnected());
        QVERIFY(m_session->isStale());
        // The first reconnect waits 3 s; the poll does not run meanwhile.
        m_clock.advance(2999ms);
        QVERIFY(!m_session->isRefreshing());
        m_clock.advance(1ms);
        QVERIFY(m_session->isRefreshing());
        // All three are awaited because the 45 s of silence count from the opening; moving the
        // clock before the socket is open would shift every later step.
        QTRY_VERIFY(sockets() == 2 && m_session->isConnected() && !m_session->isRefreshing());
        // Open but silent, it is not live: the poll asks again after 30 s.
        m_clock.advance(30s);
        QVERIFY(m_session->isRefreshing());
        QTRY_VERIFY(asked() == 3 && !m_session->isRefreshing());
        // Still silent 45 s after opening: the next wait is twice as long.
        m_clock.advance(15s);
        QVERIFY(!m_session->isConnected());
        m_clock.advance(5999ms);
        QVERIFY(!m_session->isRefreshing());
        // The silence ends just before the last millisecond, so the coming connection receives a
        // status and can go live.
        m_sim->control().run(
            [&](sim::PlatformSimulator& platform) { platform.onlinePrestartBoard().setSilent(m_assetId, false); });
        m_clock.advance(1ms);
        QVERIFY(m_session->isRefreshing());
        QTRY_VERIFY(m_session->isLive());
        QCOMPARE(asked(), 4);
    }

    // stopwatchMs is how long the session's clock has run since it learned the platform's time,
    // offsetMs how far the status is stamped from that time. Their difference is the age: 30000
    // and 0 give 30 s old, which is taken, 50000 and 0 give 50 s, which is not. 0 and 45000 give
    // 45 s ahead, still taken. The last row is only 1 s old but falls behind the status already
    // taken.
    void theFreshnessWindow_data()
    {
        QTest::addColumn<qint64>("stopwatchMs");
        QTest::addColumn<qint64>("offsetMs");
        QTest::addColumn<bool>("taken");
        QTest::newRow("50 s after the platform's time") << qint64(0) << qint64(50000) << false;
        QTest::newRow("45 s after it") << qint64(0) << qint64(45000) << true;
        QTest::newRow("30 s before it") << qint64(30000) << qint64(0) << true;
        QTest::newRow("50 s before it") << qint64(50000) << qint64(0) << false;
        QTest::newRow("before the last status taken") << qint64(0) << qint64(-1000) << false;
    }

    void theFreshnessWindow()
    {
        QFETCH(qint64, stopwatchMs);
        QFETCH(qint64, offsetMs);
        QFETCH(bool, taken);
        QVERIFY(goLive());
        QSignalSpy changes(m_session.get(), &CurrentPrestartSession::changed);
        QStringList seen;
        // The status under test may be replaced by the next one at once, so each word is noted as
        // it appears instead of being read at the end.
        connect(m_session.get(), &CurrentPrestartSession::changed, this, [&] { seen << m_session->statusWord(); });
        // The platform's clock stands still while the session's stopwatch runs; a status now and
        // then keeps the connection trusted.
        for (qint64 left = stopwatchMs; left > 0;) {
            // Steps of 30 s stay below the 45 s silence limit. For 50000 the clock moves 30 s, a
            // status is pushed and awaited, then it moves the last 20 s; for 30000 one step is
            // enough and nothing is pushed.
            const qint64 step = std::min<qint64>(left, 30000);
            m_clock.advance(std::chrono::milliseconds(step));
            left -= step;
            if (left > 0) {
                const qsizetype before = changes.size();
                push(frame(Json::object()));
                QTRY_VERIFY(changes.size() > before);
            }
        }
        push(frame(Json{{"status", "IGNITION_ON"}}, offsetMs));
        // A later status that is surely taken tells the one before it has been read.
        push(frame(Json{{"status", "ENABLED_IGNITION_OFF"}}, stopwatchMs + 45000));
        QTRY_COMPARE(m_session->statusWord(), QStringLiteral("ENABLED_IGNITION_OFF"));
        QCOMPARE(seen.contains(QStringLiteral("IGNITION_ON")), taken);
        QVERIFY(m_session->isLive());
    }

    // heldState() already offers a guarded sign-out, so each patch takes away or swaps one thing.
    // Leaving may stand in for signing out, but without the guard neither offer counts.
    void canSignOutOnlyOnFreshGuardedStatus_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("signing out offered and guarded") << QByteArray("{}") << true;
        QTest::newRow("leaving offered and guarded") << QByteArray(R"({"can_sign_out": false, "can_abandon": true})")
                                                     << true;
        QTest::newRow("signing out offered without the guard") << QByteArray(R"({"supports_guarded_signout": false})")
                                                               << false;
        QTest::newRow("neither offered") << QByteArray(R"({"can_sign_out": false})") << false;
    }

    void canSignOutOnlyOnFreshGuardedStatus()
    {
        QFETCH(QByteArray, patch);
        QFETCH(bool, allowed);
        QVERIFY(goLive());
        Json status = decodeJson(patch);
        // goLive() ends on READY_TO_USE, so another word shows when the patched status has
        // arrived. Without it the test could judge the old one.
        status["status"] = "IGNITION_ON";
        push(frame(status));
        QTRY_COMPARE(m_session->statusWord(), QStringLiteral("IGNITION_ON"));
        QVERIFY(m_session->isLive());
        QCOMPARE(m_session->canSignOut(), allowed);
        if (!allowed) {
            // The refusal comes from the session itself: it throws, and the count shows that no
            // request reached the platform.
            QVERIFY_THROWS_EXCEPTION(OnlinePrestartException, finish(m_session->signOut()));
            QCOMPARE(signOuts(), 0);
        }
    }

    // The status is fresh and guarded throughout; the running refresh alone withholds the
    // sign-out, as its answer may name another session. Once it has ended the offer returns
    // without a new status.
    void canSignOutWaitsForARunningRefresh()
    {
        QVERIFY(goLive());
        QVERIFY(m_session->canSignOut());
        OneShot<void> run = m_session->refresh();
        QVERIFY(m_session->isRefreshing());
        QVERIFY(!m_session->canSignOut());
        // The clause checks the wording too, so a sign-out that failed for some other reason would
        // not pass as this refusal.
        try {
            finish(m_session->signOut());
            QFAIL("signed out during a refresh");
        } catch (const OnlinePrestartException& error) {
            QCOMPARE(error.detail(), CurrentPrestartSession::freshConfirmationRequiredMessage);
        }
        settleRun(run);
        QVERIFY(m_session->canSignOut());
        QCOMPARE(signOuts(), 0);
    }

    void aSignOutConfirmedByLiveStatus()
    {
        QVERIFY(goLive());
        // A canned reply keeps the outcome in the test's hands: the reply says only that
        // immobilising is under way, and the board is then moved step by step below.
        m_sim->control().answerRaw(
            signOutPathOf(m_assetId),
            jsonReply(200, Json{{"state", heldState(Json{{"status", "IMMOBILISATION_IN_PROGRESS"}, {"can_sign_out", false}})}}));
        QStringList flags;
        connect(m_session.get(), &CurrentPrestartSession::changed, this, [&] {
            flags << QStringLiteral("%1%2%3")
                         .arg(m_session->isSigningOut() ? "S" : "-", m_session->isAwaitingSignOut() ? "A" : "-",
                              m_session->isSignOutUnconfirmed() ? "U" : "-");
        });
        finish(m_session->signOut());
        const Json sent = decodeJson(m_sim->control().lastRequest(signOutPathOf(m_assetId)).body);
        // The body names the pre-start it means to end and the person's mode, and nothing else; a
        // person in user mode sends no PIN.
        QVERIFY2(sent == (Json{{"identity", {{"mode", "user"}}}, {"expected_history_id", heldHistoryId}}),
                 sent.dump().c_str());
        // Exactly two changes: signing out and awaiting are set together when the request starts,
        // then the reply ends the first and leaves the second. An accepted request is thus not yet
        // a finished sign-out.
        QCOMPARE(flags, QStringList({"SA-", "-A-"}));
        QVERIFY(!m_session->canSignOut());
        // The platform immobilises, then reports the pre-start done: the session is over.
        m_sim->control().run([&](sim::PlatformSimulator& platform) {
            platform.onlinePrestartBoard().update(m_assetId, Json{{"status", "IMMOBILISATION_IN_PROGRESS"}, {"can_sign_out", false}});
        });
        QTRY_COMPARE(m_session->statusWord(), QStringLiteral("IMMOBILISATION_IN_PROGRESS"));
        QVERIFY(m_session->isAwaitingSignOut());
        m_sim->control().run([&](sim::PlatformSimulator& platform) {
            platform.onlinePrestartBoard().update(m_assetId, Json{{"status", "IMMOBILISED_PRE_START_DONE"}, {"signed_out", true}});
        });
        QTRY_VERIFY(!m_session->hasCurrent());
        // The live status settles everything at once, so no flag may outlast the session it
        // belonged to.
        QVERIFY(!m_session->isAwaitingSignOut() && !m_session->isSignOutUnconfirmed() && !m_session->isSigningOut());
    }

    void aSignOutThatFails_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("uncertain");
        QTest::addColumn<QString>("message");
        QTest::newRow("the answer lost")
            << "lost" << true << QStringLiteral("The response was lost. Check this pre-start before trying again.");
        QTest::newRow("refused with 400") << "400" << false << QStringLiteral("That asset is already signed out.");
        QTest::newRow("a 503") << "503" << true << QStringLiteral("Pre-start request failed (HTTP 503).");
        QTest::newRow("the state of another session")
            << "other" << true << CurrentPrestartSession::signOutMismatchMessage;
    }

    // What matters is whether the sign-out may have taken effect. A 400 is a plain no, so the
    // offer stays open; a lost answer, a 503 or a reply about history 1 leaves it in doubt, and
    // the session goes on waiting for live status.
    void aSignOutThatFails()
    {
        QFETCH(QString, reply);
        QFETCH(bool, uncertain);
        QFETCH(QString, message);
        QVERIFY(goLive());
        const QString path = signOutPathOf(m_assetId);
        if (reply == QLatin1String("lost"))
            m_sim->control().dropBeforeReply(path);
        else if (reply == QLatin1String("400"))
            m_sim->control().answerRaw(path, jsonReply(400, Json{{"detail", "That asset is already signed out."}}));
        else if (reply == QLatin1String("503"))
            m_sim->control().answerRaw(path, jsonReply(503, Json::object()));
        else
            m_sim->control().answerRaw(path, jsonReply(200, Json{{"state", heldState(Json{{"history_id", 1}})}}));
        try {
            finish(m_session->signOut());
            QFAIL("the sign-out went through");
        } catch (const OnlinePrestartException& error) {
            QCOMPARE(error.detail(), message);
            // mutation() is how the caller learns of the doubt, and it must agree with the
            // session's own flags below.
            QCOMPARE(error.mutation(), uncertain);
        }
        QVERIFY(!m_session->isSigningOut());
        QCOMPARE(m_session->isAwaitingSignOut(), uncertain);
        QCOMPARE(m_session->isSignOutUnconfirmed(), uncertain);
        QCOMPARE(m_session->messageText(), message);
        // What may have landed is not offered again until live status settles it.
        QCOMPARE(m_session->canSignOut(), !uncertain);
    }

    void aKioskOperatorsSignOutCarriesItsSecret_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("storedPassText"); // a null text: no pass kept
        QTest::addColumn<QByteArray>("secret");
        // Both a PIN and a stored pass are at hand in this row, so it also shows that the typed
        // PIN wins and the pass is left out.
        QTest::newRow("a typed PIN") << "4821" << "pass-7" << QByteArray(R"({"pin": "4821"})");
        QTest::newRow("the stored PIN pass") << QString() << "pass-7" << QByteArray(R"({"pin_session": "pass-7"})");
        QTest::newRow("an empty stored pass") << QString() << "" << QByteArray("{}");
        QTest::newRow("no stored pass") << QString() << QString() << QByteArray("{}");
    }

    void aKioskOperatorsSignOutCarriesItsSecret()
    {
        QFETCH(QString, pin);
        QFETCH(QString, storedPassText);
        QFETCH(QByteArray, secret);
        // A null text becomes no pass and an empty text a pass without content. They reach the
        // session as different values, and neither may add a secret to the request.
        const std::optional<QString> storedPass =
            storedPassText.isNull() ? std::nullopt : std::optional<QString>(storedPassText);
        const int operatorId = m_sim->account(QStringLiteral("dispatch")).websiteUserId;
        const Json identity{{"mode", "pin"}, {"operator_id", operatorId}};
        answerCurrent(heldSession(), heldState());
        m_session->configure(m_api.get(), CurrentPrestartSession::PersonRecord{1, 1}, identity,
                             [storedPass] { return storedPass; });
        QTRY_VERIFY(m_session->isLive());
        // The operator is named in the question as well, since the platform has to know whose
        // current session is meant.
        QCOMPARE(m_sim->control().lastRequest(currentSessionPath).query.queryItemValue(QStringLiteral("operator_id")),
                 QString::number(operatorId));
        m_sim->control().answerRaw(signOutPathOf(m_assetId), jsonReply(200, Json{{"state", heldState()}}));
        finish(m_session->signOut(pin.isEmpty() ? std::nullopt : std::optional<QString>(pin)));
        // The secret is added to the identity, not put in its place: mode and operator_id must
        // still be there.
        Json expected = identity;
        expected.update(decodeJson(secret));
        const Json sent = decodeJson(m_sim->control().lastRequest(signOutPathOf(m_assetId)).body);
        QVERIFY2(sent["identity"] == expected, sent.dump().c_str());
    }

    void onlyAnotherBindingStartsOver_data()
    {
        QTest::addColumn<bool>("sameKey");
        QTest::addColumn<bool>("sameIdentity");
        QTest::addColumn<bool>("sameApi");
        QTest::newRow("the same binding") << true << true << true;
        QTest::newRow("another owner key") << false << true << true;
        QTest::newRow("another identity") << true << false << true;
        QTest::newRow("another client") << true << true << false;
    }

    // A binding is the owner key, the identity and the client together. Configuring the same three
    // again must leave the live session alone; a change in any one forgets it and asks anew.
    void onlyAnotherBindingStartsOver()
    {
        QFETCH(bool, sameKey);
        QFETCH(bool, sameIdentity);
        QFETCH(bool, sameApi);
        QVERIFY(goLive());
        const std::unique_ptr<OnlinePrestartApi> other = makeApi();
        const Json identity = sameIdentity ? Json{{"mode", "user"}}
                                           : Json{{"mode", "pin"}, {"operator_id", m_sim->account(QStringLiteral("dispatch")).websiteUserId}};
        m_session->configure(sameApi ? m_api.get() : other.get(),
                             CurrentPrestartSession::PersonRecord{1, sameKey ? 1u : 2u}, identity);
        const bool same = sameKey && sameIdentity && sameApi;
        // Checked straight after configure(), before any event runs, so starting over has to take
        // effect within the call itself.
        QCOMPARE(m_session->isRefreshing(), !same);
        QCOMPARE(m_session->hasCurrent(), same);
        QTRY_VERIFY(asked() == (same ? 1 : 2) && m_session->isLive());
        // The session may be bound to the local client, which dies at the end of this test, before
        // cleanup() destroys the session. Clearing lets go of it in time.
        m_session->clear();
    }

    // After dispose() the session is inert: a second dispose, a configure, a resume, a pushed
    // status and the timers all pass without a question or a change signal. The disposal itself is
    // silent too.
    void disposeActsOnce()
    {
        QVERIFY(goLive());
        QSignalSpy changes(m_session.get(), &CurrentPrestartSession::changed);
        m_session->dispose();
        QVERIFY(m_session->isDisposed());
        QVERIFY(!m_session->hasCurrent() && !m_session->isConnected() && !m_session->canSignOut());
        m_session->dispose();
        configure();
        // The run handed out by a disposed session must still end, or this wait would not return.
        settleRun(m_session->resume());
        push(frame(Json{{"status", "IGNITION_ON"}}));
        // One minute is past the reconnect wait, the 30 s poll and the 45 s silence limit, so a
        // timer left running would show as a second question.
        m_clock.advance(60s);
        QCOMPARE(asked(), 1);
        QVERIFY(changes.isEmpty());
        QVERIFY(!m_session->hasCurrent());
    }

    void suspendingDropsWhatComesLateAndResumeAsksAgain()
    {
        // The first answer stalls half way and fails once its time is up, after the app went to
        // the background and came back.
        m_sim->control().stallReply(currentSessionPath);
        configure();
        // Joins the question that configure() has already started, since the count stays at one.
        // The handle is kept to wait for that old run later.
        const OneShot<void> stalled = m_session->refresh();
        QTRY_COMPARE(asked(), 1);
        m_session->suspend();
        QVERIFY(!m_session->isRefreshing());
        answerCurrent(heldSession(), heldState());
        settleRun(m_session->resume());
        QCOMPARE(asked(), 2);
        QTRY_VERIFY(m_session->isLive());
        // The client runs on this clock as well, so 31 s bring its stalled request to its time
        // limit. The new connection is still within its 45 s of silence.
        m_clock.advance(31s);
        // Waits until the old failure has been handled. Had it been applied, it would have cost
        // the live state or left a message.
        settleRun(stalled);
        QVERIFY(m_session->isLive());
        QVERIFY(!m_session->message());
    }

    // The one test without canned answers: the question and the sign-out go to the simulator's own
    // handling, so both sides are tried together.
    void thePlatformsOwnPrestartIsFoundAndSignedOut()
    {
        // The platform holds the person's pre-start on the asset, as one begun elsewhere.
        const int person = m_sim->account(QStringLiteral("dispatch")).websiteUserId;
        const QString uuid = QStringLiteral("7d2e4f10-3a5b-4c6d-8e9f-0a1b2c3d4e5f");
        int historyId = 0;
        m_sim->control().run([&](sim::PlatformSimulator& platform) {
            sim::SimOnlinePrestart prestart;
            prestart.clientUuid = uuid;
            prestart.assetId = m_assetId;
            prestart.websiteUserId = person;
            prestart.startMs = m_simClock.nowMs();
            historyId = platform.onlinePrestarts().add(prestart).id;
            // The board and the stored pre-start must name the same ids, or the first live status
            // would look like another session's and start a new check.
            platform.onlinePrestartBoard().setState(
                m_assetId, heldState(Json{{"history_id", historyId}, {"client_uuid", uuid.toStdString()}}));
        });
        configure();
        QTRY_VERIFY(m_session->isLive());
        QCOMPARE(m_session->current()->historyId, qint64(historyId));
        QCOMPARE(m_session->current()->clientUuid, std::optional<QString>(uuid));
        finish(m_session->signOut());
        QTRY_COMPARE(m_session->statusWord(), QStringLiteral("IMMOBILISATION_IN_PROGRESS"));
        QVERIFY(m_session->isAwaitingSignOut());
        QVERIFY(!m_session->canSignOut());
        // The platform confirms the immobilisation a moment later: the pre-start is over.
        m_simClock.advance(2500);
        QTRY_VERIFY(!m_session->hasCurrent());
        QVERIFY(!m_session->isAwaitingSignOut() && !m_session->isSigningOut());
        // The session's own clock has to pass the 3 s reconnect wait before it looks for the next
        // pre-start; this time the platform itself has none to name.
        m_clock.advance(3s);
        QTRY_VERIFY(asked() == 2 && !m_session->isRefreshing());
        QVERIFY(!m_session->hasCurrent());
    }

private:
    /// The online client of the signed-in person on the enrolled handset, on the fake clock.
    std::unique_ptr<OnlinePrestartApi> makeApi()
    {
        OnlinePrestartApiOptions options;
        // With the session's clock, a request runs out of time when a test advances it, not after
        // a real wait.
        options.clock = &m_clock;
        options.network = &m_network;
        return std::make_unique<OnlinePrestartApi>(
            QUrl(m_sim->origin()), m_handset,
            [this]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(m_web.sessionId); },
            options);
    }

    // The ids agree with those of heldState(), as a session and a state that differ count as two
    // pre-starts. can_open has to be true for the session to be followed.
    Json heldSession() const
    {
        return Json{{"asset_id", m_assetId},     {"asset_reference", "T1"}, {"asset_name", "Tipper"},
                    {"history_id", heldHistoryId}, {"client_uuid", heldClientUuid.toStdString()},
                    {"can_open", true},           {"requires_live_confirmation", true}};
    }

    /// The live state of the held pre-start, ready to use, offering a guarded sign-out.
    Json heldState(const Json& patch = Json::object()) const
    {
        // Laid in three layers, the later winning: the idle state, the held pre-start, then the
        // caller's patch, which can therefore override any field.
        Json state = sim::OnlinePrestartBoard::idleState(m_assetId);
        state.update(Json{{"status", "READY_TO_USE"},
                          {"history_id", heldHistoryId},
                          {"client_uuid", heldClientUuid.toStdString()},
                          {"pre_start_status", "2"},
                          {"signed_out", false},
                          {"ignition_on", true},
                          {"telemetry_fresh", true},
                          {"can_sign_out", true},
                          {"supports_guarded_signout", true},
                          {"requires_live_confirmation", true}});
        state.update(patch);
        return state;
    }

    /// The platform answers every current-session question with `session` and `state`, at its
    /// present time, until the faults are cleared.
    void answerCurrent(const Json& session, const Json& state, int times = -1)
    {
        // server_time is where the session learns the platform's time, against which it later
        // judges how old a status is, so it comes from the same clock as the stamps in frame().
        m_sim->control().answerRaw(currentSessionPath,
                                   jsonReply(200, Json{{"server_time", isoOf(m_simClock.nowMs())},
                                                       {"current_session", session},
                                                       {"state", state}}),
                                   times);
    }

    // The usual binding. onlyAnotherBindingStartsOver() repeats the same values for its unchanged
    // row, so the two have to be altered together.
    void configure()
    {
        m_session->configure(m_api.get(), CurrentPrestartSession::PersonRecord{1, 1}, Json{{"mode", "user"}});
    }

    // The simulator outlives the tests: each counts its own requests.
    int asked() { return m_sim->control().requestCount(currentSessionPath) - m_askedBefore; }
    // Counts the requests that open a socket, so it tells how many connections were tried, not how
    // many are open.
    int sockets() { return m_sim->control().requestCount(socketPathOf(m_assetId)) - m_socketsBefore; }
    int signOuts() { return m_sim->control().requestCount(signOutPathOf(m_assetId)) - m_signOutsBefore; }

    /// A live frame of the held pre-start with `patch`, observed `offsetMs` from the simulator's now.
    QByteArray frame(const Json& patch, qint64 offsetMs = 0) const
    {
        Json state = heldState(patch);
        // Set after the patch, so the stamp follows offsetMs whatever the patch holds. A frame
        // without one has to be built by hand.
        state["observed_at"] = isoOf(m_simClock.nowMs() + offsetMs);
        return encodeJson(Json{{"type", "prestart_state"}, {"state", state}});
    }

    // Takes finished text rather than a state, so that a test can also send what no proper status
    // would look like.
    void push(const QByteArray& text)
    {
        m_sim->control().run(
            [&](sim::PlatformSimulator& platform) { platform.onlinePrestartBoard().pushRaw(m_assetId, text); });
    }

    /// Configured over a platform that holds the pre-start, and live on its first status.
    bool goLive()
    {
        // The answer has to stand before configure(), which asks at once.
        answerCurrent(heldSession(), heldState());
        configure();
        // These 10 s are real time for the network; the fake clock does not move. The result is
        // returned because a QVERIFY in here would leave only this helper, not the test that
        // called it.
        if (QTest::qWaitFor([&] { return m_session->isLive(); }, 10000))
            return true;
        qWarning("not live: asked %d, sockets %d, current %d, connected %d, message \"%s\"", asked(), sockets(),
                 int(m_session->hasCurrent()), int(m_session->isConnected()), qPrintable(m_session->messageText()));
        return false;
    }

    // Members die in reverse order, so the clocks outlast the simulator, the client and the
    // session that point to them.
    FakeClock m_clock;
    sim::ManualSimClock m_simClock;
    std::unique_ptr<SimulatorFixture> m_sim;
    SimSession m_web;
    QString m_token;
    int m_assetId = 0;
    int m_askedBefore = 0;
    int m_socketsBefore = 0;
    int m_signOutsBefore = 0;
    MemorySecureStore m_store;
    // Keeps a reference to m_store, which is why the store is declared before it.
    HandsetIdentity m_handset{m_store, [] { return QStringLiteral("6f1c2b3a-4d5e-4f60-8a7b-000000000e01"); }};
    QNetworkAccessManager m_network;
    std::unique_ptr<OnlinePrestartApi> m_api;
    std::unique_ptr<CurrentPrestartSession> m_session;
};

// Hands the test out as a plain QObject, so the runner needs to know nothing of the class, which
// is defined in this source alone. That is also why the moc output is included below.
std::unique_ptr<QObject> vantorel::makeCurrentPrestartSessionTest()
{
    return std::make_unique<TestCurrentPrestartSession>();
}

#include "test_current_prestart_session.moc"
