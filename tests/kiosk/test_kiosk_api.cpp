/*
 * Runs the kiosk client, and the enrolment pages it depends on, against one simulated platform
 * shared by the whole class. Tests that need a screen enrol a new one, set a fault or a switch on
 * the simulator, make the call, and then compare both the parsed result and the request the
 * simulator recorded. The token travels in a cookie for the state call and in the path for
 * provisioning. The last test carries a provisioned credential on into a handset sync. Faults and
 * switches outlive a call, so they are reset after each run.
 */
#include "kiosk_tests.h"

#include "auth/test_support.h"
#include "config.h"
#include "kiosk/kiosk_api.h"
#include "live_map/task_runner.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/api_client.h"
#include "prestart/api/handset_identity.h"
#include "support/core/fake_clock.h"
#include "support/sim/sim_http.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace vantorel {

using namespace vantorel::testing;

namespace {

// Builds a whole HTTP reply by hand, with the length taken from the body. Extra headers are pasted
// in before "Connection", so each one must bring its own line ending, as "Location:
// /kiosk/state/moved/\r\n" does.
QByteArray kioskRawReply(const QByteArray& status, const QByteArray& contentType, const QByteArray& body,
                         const QByteArray& extraHeaders = {})
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + contentType + "\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "Connection: close\r\n\r\n" + body;
}

// One path for all screens, since the token is in the cookie. Its request count therefore adds up
// over the whole class, and tests compare it before and after.
const QString kioskStatePath = QStringLiteral("/kiosk/state/");

} // namespace

/// The kiosk pages' client against the simulator over TLS.
class TestKioskApi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<SimulatorFixture>();
        m_sim->useAsAppPlatform();
        const sim::Account dispatch = m_sim->account(QStringLiteral("dispatch"));
        m_userId = dispatch.websiteUserId;
        // value(0) gives 0 for an empty list, so an account without a client or an asset fails the
        // check below instead of starting the tests with a bad id.
        m_assetId = m_sim->control().assetIdsOfClient(dispatch.clients.value(0)).value(0);
        QVERIFY(m_assetId > 0);
    }

    // The binary holds several test classes, so the config override is cleared here and does not
    // reach the next one.
    void cleanupTestCase()
    {
        m_sim.reset();
        VantorelConfig::overrideForTesting(std::nullopt);
    }

    // QTest calls this after every data row, not just after every slot. Without it the handset
    // switch set by one provision row would change the result of the next.
    void cleanup()
    {
        m_sim->control().clearFaults();
        m_sim->control().setKioskBundleWithoutHandset(false);
        m_sim->control().setKioskScreenIdAsText(false);
    }

    // Follows a browser through enrolment: redirect to sign-in, form, post, start page. It then
    // retires the screen and expects the same address to answer 410.
    void theEnrolmentPageLeadsToTheStartPage()
    {
        // Without a session the platform asks for a sign-in first.
        const SimHttpReply anonymous = simHttp(*m_sim, "GET", QStringLiteral("/kiosk/enrol/"));
        QCOMPARE(anonymous.status, 302);
        QCOMPARE(anonymous.header("Location"), QByteArray("/login/?next=/kiosk/enrol/"));

        const SimSession web = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
        const SimHeaders cookies{{"Cookie", web.cookieHeader().toUtf8()}};
        const SimHttpReply page = simHttp(*m_sim, "GET", QStringLiteral("/kiosk/enrol/"), cookies);
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains(QStringLiteral("<option value=\"%1\">").arg(m_assetId).toUtf8()));
        // The form's CSRF value differs from page to page, so it is read out of the HTML. The
        // capture group runs up to the closing quote.
        const QRegularExpressionMatch field =
            QRegularExpression(QStringLiteral("name=\"csrfmiddlewaretoken\" value=\"([^\"]+)\""))
                .match(QString::fromUtf8(page.body));
        QVERIFY(field.hasMatch());

        QUrlQuery form;
        form.addQueryItem(QStringLiteral("csrfmiddlewaretoken"), field.captured(1));
        form.addQueryItem(QStringLiteral("asset_id"), QString::number(m_assetId));
        // Django's CSRF check over HTTPS looks at the Origin or Referer as well as the cookie and
        // the form field, so the post carries all of them, as a browser's would.
        const SimHeaders post{{"Cookie", web.cookieHeader().toUtf8()},
                              {"Content-Type", "application/x-www-form-urlencoded"},
                              {"Origin", m_sim->origin().toUtf8()},
                              {"Referer", (m_sim->origin() + "/kiosk/enrol/").toUtf8()}};
        const SimHttpReply enrolled = simHttp(*m_sim, "POST", QStringLiteral("/kiosk/enrol/"), post,
                                              form.toString(QUrl::FullyEncoded).toUtf8());
        QCOMPARE(enrolled.status, 302);
        // The platform picks the token during the post, so it can only be read from the simulator
        // afterwards and compared with the redirect.
        const QString token = m_sim->control().lastKioskToken();
        QCOMPARE(QString::fromUtf8(enrolled.header("Location")), "/kiosk/" + token + "/");
        // The start page's address is one the app takes a token from.
        QCOMPARE(KioskIdentity::tokenFromNavigation(m_sim->url("/kiosk/" + token + "/")), std::optional<QString>(token));

        QCOMPARE(simHttp(*m_sim, "GET", "/kiosk/" + token + "/").status, 200);
        QVERIFY(m_sim->control().retireKioskScreen(token));
        QCOMPARE(simHttp(*m_sim, "GET", "/kiosk/" + token + "/").status, 410);
    }

    // The raw column is used only when the screen is "raw". When answered is false the expected
    // result is empty, and the retired and asset columns have no effect.
    void status_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("retired");
        // 0: no asset; -1: the screen's own.
        QTest::addColumn<qint64>("assetId");
        const QByteArray json = "application/json";
        const auto ok = [&](const QByteArray& body) { return kioskRawReply("200 OK", json, body); };
        QTest::newRow("an active screen") << "enrolled" << QByteArray() << true << false << qint64(-1);
        // Retirement is an answer in its own right: the result has a value with its flag set and
        // no asset. An unknown token gives no value at all.
        QTest::newRow("a retired screen") << "retired" << QByteArray() << true << true << qint64(0);
        QTest::newRow("an unknown token") << "unknown" << QByteArray() << false << false << qint64(0);
        QTest::newRow("no asset yet") << "raw" << ok(R"({"ok": true, "asset_id": null})") << true << false << qint64(0);
        QTest::newRow("an asset") << "raw" << ok(R"({"ok": true, "asset_id": 9})") << true << false << qint64(9);
        // The body is pure ASCII here and in the koi8-r row below, so the bytes are the same. Only
        // the declared charset decides that this one is read and the other refused.
        QTest::newRow("a Latin-1 body")
            << "raw" << kioskRawReply("200 OK", "application/json; charset=ISO-8859-1", R"({"ok": true, "asset_id": 9})")
            << true << false << qint64(9);
        // A missing key is not the same as null: null says that the screen has no asset yet, while
        // a missing key makes the whole answer unusable.
        QTest::newRow("no asset key") << "raw" << ok(R"({"ok": true})") << false << false << qint64(0);
        QTest::newRow("asset 0") << "raw" << ok(R"({"ok": true, "asset_id": 0})") << false << false << qint64(0);
        QTest::newRow("a negative asset") << "raw" << ok(R"({"ok": true, "asset_id": -4})") << false << false
                                          << qint64(0);
        QTest::newRow("the asset as text") << "raw" << ok(R"({"ok": true, "asset_id": "9"})") << false << false
                                           << qint64(0);
        // 9.0 equals 9 in value but is a JSON decimal, and the id must be written as an integer.
        QTest::newRow("the asset as a decimal") << "raw" << ok(R"({"ok": true, "asset_id": 9.0})") << false << false
                                                << qint64(0);
        QTest::newRow("not ok") << "raw" << ok(R"({"ok": false, "asset_id": 9})") << false << false << qint64(0);
        QTest::newRow("ok as text") << "raw" << ok(R"({"ok": "true", "asset_id": 9})") << false << false << qint64(0);
        QTest::newRow("a list") << "raw" << ok(R"([{"ok": true, "asset_id": 9}])") << false << false << qint64(0);
        QTest::newRow("not JSON") << "raw" << ok("<html>ok</html>") << false << false << qint64(0);
        QTest::newRow("another charset")
            << "raw" << kioskRawReply("200 OK", "application/json; charset=koi8-r", R"({"ok": true, "asset_id": 9})")
            << false << false << qint64(0);
        QTest::newRow("a server error") << "raw" << kioskRawReply("500 Internal Server Error", json, R"({"ok": true})")
                                        << false << false << qint64(0);
        QTest::newRow("a redirect is not followed")
            << "raw" << kioskRawReply("302 Found", "text/html", "", "Location: /kiosk/state/moved/\r\n") << false
            << false << qint64(0);
    }

    void status()
    {
        QFETCH(QString, screen);
        QFETCH(QByteArray, raw);
        QFETCH(bool, answered);
        QFETCH(bool, retired);
        QFETCH(qint64, assetId);
        // Every row enrols a screen, even those that go on to replace the token or the reply, so
        // the screens pile up in the simulator.
        QString token = m_sim->control().enrolKioskScreen(m_assetId, m_userId);
        if (screen == u"retired")
            QVERIFY(m_sim->control().retireKioskScreen(token));
        else if (screen == u"unknown")
            token = QStringLiteral("not-a-token");
        else if (screen == u"raw")
            m_sim->control().answerRaw(kioskStatePath, raw);
        QNetworkAccessManager network;
        KioskApi api(&network);

        const std::optional<KioskStatus> status = finish(api.status(token));
        // Turns the column's code into the expected asset: -1 becomes the enrolled asset, 0
        // becomes none, and 9 stays 9.
        const std::optional<qint64> asset = assetId < 0 ? std::optional<qint64>(m_assetId)
            : assetId == 0                               ? std::nullopt
                                                         : std::optional<qint64>(assetId);
        QCOMPARE(status, answered ? std::optional<KioskStatus>(KioskStatus{retired, asset}) : std::nullopt);
        // Checked for the failing rows too: whatever the platform answers, the request must have
        // gone out as a GET with the token in its cookie.
        const sim::SimRequest sent = m_sim->control().lastRequest(kioskStatePath);
        QCOMPARE(sent.method, QByteArray("GET"));
        QCOMPARE(sent.cookie(QStringLiteral("vn_kiosk")), token);
        QCOMPARE(sent.header("accept"), QByteArray("application/json"));
        // Zero over all rows, since no other row points at this address. A client that followed
        // the redirect would raise it.
        QCOMPARE(m_sim->control().requestCount(QStringLiteral("/kiosk/state/moved/")), 0);
    }

    void aTokenThatCannotGoIntoACookieIsNotSent_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("empty") << QString();
        QTest::newRow("a cookie of its own") << QStringLiteral("abc; sessionid=stolen");
        QTest::newRow("a line break") << QStringLiteral("abc\r\nX-Other: 1");
        QTest::newRow("a path") << QStringLiteral("../../admin");
    }

    // Both calls must come back empty without any traffic. The state count alone would miss a
    // provision request, whose path is built from the token, so the simulator's total over all
    // paths is compared as well.
    void aTokenThatCannotGoIntoACookieIsNotSent()
    {
        QFETCH(QString, token);
        QNetworkAccessManager network;
        KioskApi api(&network);
        const int states = m_sim->control().requestCount(kioskStatePath);
        int all = 0;
        // The total is written into a local variable through the capture, so the test relies on
        // run having finished the function when it returns.
        m_sim->control().run([&](sim::PlatformSimulator& s) { all = s.totalRequestCount(); });
        QCOMPARE(finish(api.status(token)), std::optional<KioskStatus>());
        QCOMPARE(finish(api.provision(token)), std::optional<KioskProvisioning>());
        QCOMPARE(m_sim->control().requestCount(kioskStatePath), states);
        int after = 0;
        m_sim->control().run([&](sim::PlatformSimulator& s) { after = s.totalRequestCount(); });
        QCOMPARE(after, all);
    }

    void aSilentPlatformIsNoAnswerAfterTwentySeconds_data()
    {
        QTest::addColumn<bool>("provision");
        QTest::newRow("state") << false;
        QTest::newRow("provision") << true;
    }

    void aSilentPlatformIsNoAnswerAfterTwentySeconds()
    {
        QFETCH(bool, provision);
        const QString token = m_sim->control().enrolKioskScreen(m_assetId, m_userId);
        const QString path = provision ? "/kiosk/" + token + "/provision/" : kioskStatePath;
        // One hour in milliseconds, so the real reply cannot arrive while the test runs and only
        // the client's own limit can end the call.
        m_sim->control().delayEndpoint(path, 3600 * 1000);
        // The client gets pointers to the clock and the network manager, so both are declared
        // before it and destroyed after it.
        FakeClock clock;
        QNetworkAccessManager network;
        KioskApi api(&network, &clock);
        LogCapture log;
        // Taken before the call starts, since the state path has already been counted by earlier
        // tests.
        const int before = m_sim->control().requestCount(path);
        // True when the request is still out just before the limit and has no answer at it.
        const auto noAnswerAtTheLimit = [&](auto& asked) {
            // The clock may move only once the request has reached the simulator. Otherwise the 20
            // seconds might pass before the client has begun to count them.
            if (!waitUntil([&] { return m_sim->control().requestCount(path) > before; }))
                return false;
            // 19,999 ms and then 1 ms make exactly 20,000. Settling in between gives a limit that
            // fires too early the chance to show itself.
            clock.advance(19999ms);
            settle();
            if (asked.isDone())
                return false;
            clock.advance(1ms);
            // The 5000 bounds the wait in real time for the result to come through; the 20 seconds
            // themselves pass on the fake clock only. Done but without a value is the expected
            // outcome.
            return waitUntil([&] { return asked.isDone(); }, 5000) && !asked.get().has_value();
        };
        if (provision) {
            // The two calls give different result types, which is why the lambda takes its
            // argument as auto. Only provisioning has its log line checked.
            auto asked = start(api.provision(token));
            QVERIFY(noAnswerAtTheLimit(asked));
            QCOMPARE(log.lines(), QStringList{QStringLiteral("[VN-KIOSK] provision failed: no answer within 20 seconds")});
        } else {
            auto asked = start(api.status(token));
            QVERIFY(noAnswerAtTheLimit(asked));
        }
    }

    // An empty logged column stands for no log line at all. Failures are told apart by that line,
    // since the caller gets the same empty result for each of them.
    void provision_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("provisioned");
        QTest::addColumn<bool>("handset");
        QTest::addColumn<QString>("logged");
        QTest::newRow("with its handset") << "enrolled" << true << true << QString();
        QTest::newRow("without a handset") << "no handset" << true << false << QString();
        QTest::newRow("the screen id as text") << "screen id as text" << false << false
                                               << "[VN-KIOSK] provision failed: \"screen_id\" is missing or not an "
                                                  "integer";
        QTest::newRow("a retired screen") << "retired" << false << false << "[VN-KIOSK] provision refused 410";
        QTest::newRow("an unknown screen") << "unknown" << false << false << "[VN-KIOSK] provision refused 404";
        QTest::newRow("a connection dropped before the answer")
            << "dropped" << false << false << "[VN-KIOSK] provision failed: Could not connect to the platform.";
    }

    // Sets up the screen's condition, provisions once, then compares the bundle with the
    // simulator's own record, the log, and the request that was sent.
    void provision()
    {
        QFETCH(QString, screen);
        QFETCH(bool, provisioned);
        QFETCH(bool, handset);
        QFETCH(QString, logged);
        QString token = m_sim->control().enrolKioskScreen(m_assetId, m_userId);
        if (screen == u"no handset")
            m_sim->control().setKioskBundleWithoutHandset(true);
        else if (screen == u"screen id as text")
            m_sim->control().setKioskScreenIdAsText(true);
        else if (screen == u"retired")
            QVERIFY(m_sim->control().retireKioskScreen(token));
        else if (screen == u"unknown")
            token = QString(48, QLatin1Char('x'));
        else if (screen == u"dropped")
            m_sim->control().dropBeforeReply("/kiosk/" + token + "/provision/");
        // Faults are set before the client exists, and the dropped one is tied to this screen's
        // own path, which contains its token.
        QNetworkAccessManager network;
        KioskApi api(&network);
        LogCapture log;

        const std::optional<KioskProvisioning> bundle = finish(api.provision(token));
        QCOMPARE(bundle.has_value(), provisioned);
        if (bundle) {
            // The simulator's record gives the expected ids, so nothing here depends on which
            // numbers it hands out.
            const std::optional<sim::SimKioskScreen> kept = m_sim->control().kioskScreen(token);
            QVERIFY(kept);
            QCOMPARE(bundle->screenId(), qint64(kept->screenId));
            QCOMPARE(bundle->assetId(), std::optional<qint64>(m_assetId));
            QVERIFY(!bundle->assetReference().isEmpty());
            // Offline use goes with the handset: a bundle without one is still valid, but has it
            // switched off and holds neither a handset token nor a handset id.
            QCOMPARE(bundle->offlineEnabled(), handset);
            // The screen's credential is its kiosk token.
            QCOMPARE(bundle->handsetToken(), handset ? std::optional<QString>(token) : std::nullopt);
            QCOMPARE(bundle->handsetId(), handset ? std::optional<QString>(kept->handsetId) : std::nullopt);
        }
        QCOMPARE(log.lines(), logged.isNull() ? QStringList() : QStringList{logged});
        // The token is part of the request path, so a log message that quoted the address would
        // give away the screen's credential.
        QVERIFY(!log.mentions(token));
        // Looked up by this screen's path, so the refused and dropped rows must also have reached
        // the simulator. The POST has no body: the path alone names the screen.
        const sim::SimRequest sent = m_sim->control().lastRequest("/kiosk/" + token + "/provision/");
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.body, QByteArray());
        QCOMPARE(sent.header("accept"), QByteArray("application/json"));
    }

    // Joins the pieces end to end: the token from the bundle is stored as the handset's
    // credential, and a sync made with it must bring the operators' PIN hashes and the screen's
    // asset.
    void aProvisionedScreenSyncsWithItsOperatorsPinHashes()
    {
        // The account's last asset, beyond the few a handset's snapshot holds of its own accord.
        const QList<int> ids = m_sim->control().assetIdsOfClient(m_sim->account(QStringLiteral("dispatch")).clients.value(0));
        // With only a few assets the snapshot might hold the screen's own anyway, and the check on
        // it further down would show nothing.
        QVERIFY(ids.size() > 6);
        const int screenAsset = *std::max_element(ids.begin(), ids.end());
        const QString token = m_sim->control().enrolKioskScreen(screenAsset, m_userId);
        QNetworkAccessManager network;
        KioskApi kiosk(&network);
        const std::optional<KioskProvisioning> bundle = finish(kiosk.provision(token));
        QVERIFY(bundle && bundle->handsetToken());
        MemorySecureStore store;
        // The identity is built on the store and the sync client on the identity, so they are
        // declared in that order and destroyed in reverse.
        HandsetIdentity identity(store, [] { return QStringLiteral("6f1c2b3a-4d5e-4f60-8a7b-00000000c105"); });
        // Has to finish before the first sync, which needs the stored token as its credential.
        finish(identity.storeKioskToken(*bundle->handsetToken()));
        VantorelApi api(identity, &network);

        const ApiResult snapshot = finish(api.sync(std::nullopt, 0));
        QVERIFY2(snapshot.accepted(), qPrintable(snapshot.describe()));
        QVERIFY(snapshot.body);
        // A set drops repeats, so comparing it with {4, 6} shows that both PIN lengths occur and
        // no other does, however many operators there are.
        QSet<qint64> lengths;
        for (const Json& person : (*snapshot.body)["operators"]) {
            // The same algorithm prefix that verifyDjangoPassword accepts, so the hashes can be
            // checked on the handset.
            QVERIFY(person["pin_hash"].get<std::string>().starts_with("pbkdf2_sha256$"));
            lengths.insert(person["pin_length"].get<qint64>());
        }
        QCOMPARE(lengths, (QSet<qint64>{4, 6}));
        // The screen's own asset is in its snapshot, named as the kiosk's.
        QCOMPARE((*snapshot.body)["handset"]["kiosk_asset_id"].get<qint64>(), qint64(screenAsset));
        // The screen's asset must come first in the list, not merely be somewhere in it.
        QCOMPARE((*snapshot.body)["assets"][0]["id"].get<qint64>(), qint64(screenAsset));
        // A retired screen's credential syncs no more.
        QVERIFY(m_sim->control().retireKioskScreen(token));
        // Same client and same stored token as the accepted sync above, so the retirement alone
        // explains the 403.
        QCOMPARE(finish(api.sync(std::nullopt, 0)).statusCode, std::optional<int>(403));
    }

private:
    // Created in initTestCase and released in cleanupTestCase, so enrolled screens and request
    // counts carry over from one test to the next.
    std::unique_ptr<SimulatorFixture> m_sim;
    // Both ids belong to the "dispatch" account and stay 0 until initTestCase has read them from
    // the simulator.
    int m_userId = 0;
    int m_assetId = 0;
};

std::unique_ptr<QObject> makeKioskApiTest()
{
    return std::make_unique<TestKioskApi>();
}

} // namespace vantorel

#include "test_kiosk_api.moc"
