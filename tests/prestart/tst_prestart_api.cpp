/*
 * Tests the handset's side of the pre-start API in three classes. The first feeds plain values to
 * the functions that sort replies, space retries and describe failures. The second checks which
 * keys the handset identity and the server capabilities leave in an in-memory secure store. The
 * third enrols handsets against one shared simulator and compares three views of each call: the
 * request the platform saw, the state it kept, and the ApiResult the client returned. Tests of
 * refused input compare request counts before and after to show that nothing was sent.
 */
#include "auth/test_support.h"
#include "config.h"
#include "core/json.h"
#include "live_map/task_runner.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/api_client.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/server_capabilities.h"
#include "support/core/fake_clock.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"
#include "support/test_classes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

using namespace vantorel;
using namespace vantorel::testing;
using namespace std::chrono_literals;

// Both enums travel through test tables as QVariant values, which needs them registered as
// metatypes. The macro has to stand outside any namespace, hence the full names.
Q_DECLARE_METATYPE(vantorel::UploadOutcome)
Q_DECLARE_METATYPE(vantorel::ApiEndpointGroup)

namespace {

// Expected error both when no token is stored and when an enrolment has stopped being current, so
// the wording must match the client's exactly.
constexpr const char* notEnrolled = "This device is not enrolled.";

// Pads n to twelve decimal digits: 5 gives an id ending in -000000000005. Different numbers keep
// the handsets of different tests apart on the shared simulator.
QString handsetIdOf(int n)
{
    return QStringLiteral("6f1c2b3a-4d5e-4f60-8a7b-%1").arg(n, 12, 10, QLatin1Char('0'));
}

Json bodyOf(const sim::SimRequest& request)
{
    return decodeJson(request.body);
}

// Builds a whole HTTP reply by hand, for answers the simulator would not give by itself. The
// length is taken from the body, so the client knows where it ends, and the connection closes
// after it.
QByteArray rawJsonReply(int status, const QByteArray& body, const QByteArray& type = "application/json")
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: " + type
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

/// A secure store that runs `onTokenWrite` as the handset token is written, before it lands.
class TokenWriteWatch : public SecureStore
{
public:
    MemorySecureStore inner;
    std::function<void()> onTokenWrite;

    // Reads and removals pass straight through; only the write of the token is watched.
    QCoro::Task<std::optional<QString>> read(QString key) override { return inner.read(std::move(key)); }
    QCoro::Task<> write(QString key, QString value) override
    {
        // Other keys, such as the handset id and the marks, do not trigger the callback. It runs
        // before the inner write, so a test can change state at the point where the answer is in
        // but the token is not yet stored.
        if (key == QLatin1String(HandsetIdentity::tokenKey) && onTokenWrite)
            onTokenWrite();
        return inner.write(std::move(key), std::move(value));
    }
    QCoro::Task<> remove(QString key) override { return inner.remove(std::move(key)); }
};

} // namespace

// QCOMPARE cannot print a JSON value; the dump of both says what differed.
#define COMPARE_JSON(actual, expected)                                                                                 \
    do {                                                                                                               \
        const Json actualJson_ = (actual);                                                                             \
        const Json expectedJson_ = (expected);                                                                         \
        QVERIFY2(actualJson_ == expectedJson_,                                                                         \
                 qPrintable(QString::fromStdString(actualJson_.dump() + " != " + expectedJson_.dump())));              \
    } while (false)

/// The reading of a handset reply: its outcome per kind of endpoint, the back-off and the text
/// of a failed call.
class TestHandsetReplies : public QObject
{
    Q_OBJECT

private slots:
    void classifyResponse_data()
    {
        QTest::addColumn<ApiEndpointGroup>("group");
        QTest::addColumn<int>("status");
        QTest::addColumn<UploadOutcome>("outcome");
        using G = ApiEndpointGroup;
        using O = UploadOutcome;
        // The name beside each group is there to make row titles unique, for example "upload 503".
        const QList<std::pair<G, const char*>> groups{
            {G::eligibility, "eligibility"}, {G::upload, "upload"}, {G::device, "device"}};
        // The statuses in this loop mean the same for all three groups. 403 and 404 depend on the
        // group and get their own rows below.
        for (const auto& [group, name] : groups) {
            for (int status : {200, 201, 304})
                QTest::addRow("%s %d", name, status) << group << status << O::accepted;
            QTest::addRow("%s 401", name) << group << 401 << O::reEnrol;
            // Apart from 200, 201 and 304, the success and redirect codes here are retried, as are
            // 429 and the 5xx codes. A 202 or 204 therefore does not count as accepted.
            for (int status : {429, 500, 503, 599, 100, 202, 204, 299, 300, 302, 303, 305, 399})
                QTest::addRow("%s %d", name, status) << group << status << O::retry;
            // These refusals would not change on a repeat, so they go to the dead letters instead
            // of being retried.
            for (int status : {400, 409, 410, 422, 499})
                QTest::addRow("%s %d", name, status) << group << status << O::deadLetter;
        }
        QTest::newRow("403 to an eligibility check") << G::eligibility << 403 << O::deviceRevoked;
        // A refused upload is given up without declaring the handset revoked, unlike the same 403
        // to an eligibility check or to the sync.
        QTest::newRow("403 to an upload") << G::upload << 403 << O::deadLetter;
        QTest::newRow("403 to the sync") << G::device << 403 << O::deviceRevoked;
        // Only an eligibility check reads 404 as a statement about the asset; for an upload or the
        // sync it is a dead letter.
        QTest::newRow("404 to an eligibility check") << G::eligibility << 404 << O::assetNotAvailable;
        QTest::newRow("404 to an upload") << G::upload << 404 << O::deadLetter;
        QTest::newRow("404 to the sync") << G::device << 404 << O::deadLetter;
    }

    void classifyResponse()
    {
        QFETCH(ApiEndpointGroup, group);
        QFETCH(int, status);
        QFETCH(UploadOutcome, outcome);
        // The namespace is spelled out because this slot has the same name and would otherwise
        // hide the function under test.
        QCOMPARE(vantorel::classifyResponse(group, status), outcome);
    }

    void retryDelay_data()
    {
        QTest::addColumn<int>("attempts");
        QTest::addColumn<qint64>("seconds");
        // The wait is 15 seconds doubled for each attempt after the first, so attempt 3 gives 15 *
        // 4 = 60. Zero and negative counts are treated like the first attempt.
        QTest::newRow("none yet") << 0 << qint64(15);
        QTest::newRow("a negative count") << -3 << qint64(15);
        QTest::newRow("1") << 1 << qint64(15);
        QTest::newRow("2") << 2 << qint64(30);
        QTest::newRow("3") << 3 << qint64(60);
        QTest::newRow("9") << 9 << qint64(3840);
        QTest::newRow("10") << 10 << qint64(7680);
        // Doubling would give 15 * 1024 = 15360 here, so this is the first count at which the cap
        // of 14400 seconds, four hours, applies.
        QTest::newRow("11") << 11 << qint64(14400);
        QTest::newRow("21") << 21 << qint64(14400);
        QTest::newRow("50") << 50 << qint64(14400);
        // The exponent has to be bounded before any doubling or shifting, since a count this large
        // would overflow it.
        QTest::newRow("the largest count") << std::numeric_limits<int>::max() << qint64(14400);
    }

    void retryDelay()
    {
        QFETCH(int, attempts);
        QFETCH(qint64, seconds);
        // Qualified for the same reason as above: the unqualified name would find this slot.
        QCOMPARE(vantorel::retryDelay(attempts).count(), seconds);
    }

    void describe_data()
    {
        QTest::addColumn<QString>("resultJson");
        QTest::addColumn<QString>("text");
        QTest::newRow("a time-out") << R"({"error": "The platform did not answer within 30 seconds."})"
                                    << "The platform did not answer within 30 seconds.";
        // Fixes the order of preference: the error first, then the detail in the body, then the
        // bare status.
        QTest::newRow("an error beats the detail") << R"({"error": "boom", "status": 400, "body": {"detail": "x"}})"
                                                   << "boom";
        QTest::newRow("the detail") << R"({"status": 403, "body": {"detail": "This handset has been retired."}})"
                                    << "This handset has been retired.";
        // A detail that is not a string is shown as compact JSON instead of being dropped or
        // throwing.
        QTest::newRow("a detail that is no text") << R"({"status": 400, "body": {"detail": ["a", 1]}})"
                                                  << R"(["a",1])";
        // A null detail counts as missing, so the text falls back to the status and does not read
        // "null".
        QTest::newRow("a null detail") << R"({"status": 500, "body": {"detail": null}})"
                                       << "HTTP 500";
        QTest::newRow("500 without a detail") << R"({"status": 500, "body": {}})"
                                              << "HTTP 500";
        // With no error, no body and no status, the status part itself becomes "no response".
        QTest::newRow("nothing at all") << "{}"
                                        << "HTTP no response";
    }

    void describe()
    {
        QFETCH(QString, resultJson);
        QFETCH(QString, text);
        const Json given = decodeJson(resultJson.toUtf8());
        ApiResult result;
        // Only keys present in the row are set, so the other members keep their defaults and the
        // fallbacks in describe() are really reached.
        if (given.contains("error"))
            result.error = QString::fromStdString(given["error"].get<std::string>());
        if (given.contains("status"))
            result.statusCode = given["status"].get<int>();
        if (given.contains("body"))
            result.body = given["body"];
        QCOMPARE(result.describe(), text);
    }
};

/// The handset credential and the server's capabilities in the secure store.
class TestHandsetIdentity : public QObject
{
    Q_OBJECT

private slots:
    void marks_data()
    {
        // In the two mark columns an empty cell means that the key must be gone from the store.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("kioskAfter");
        QTest::addColumn<QString>("retiringAfter");
        QTest::addColumn<QString>("tokenAfter");
        // Every row starts from a token "old" with both marks set.
        QTest::newRow("storeToken deletes both marks") << "storeToken"
                                                       << ""
                                                       << ""
                                                       << "new";
        QTest::newRow("storeKioskToken marks a kiosk token") << "storeKioskToken"
                                                             << "1"
                                                             << ""
                                                             << "new";
        QTest::newRow("clearToken deletes token and marks") << "clearToken"
                                                            << ""
                                                            << ""
                                                            << "";
        // Retiring a handset keeps its token, which is still there afterwards, and leaves the
        // kiosk mark alone.
        QTest::newRow("markRetiring keeps the kiosk mark") << "markRetiring"
                                                           << "1"
                                                           << "1"
                                                           << "old";
    }

    void marks()
    {
        QFETCH(QString, operation);
        QFETCH(QString, kioskAfter);
        QFETCH(QString, retiringAfter);
        QFETCH(QString, tokenAfter);
        MemorySecureStore store;
        finish(store.write(HandsetIdentity::tokenKey, QStringLiteral("old")));
        finish(store.write(HandsetIdentity::kioskKey, QStringLiteral("1")));
        // The markRetiring row starts from "0", so the "1" expected afterwards can only come from
        // the call. The other rows start from "1", so that a deletion can be seen.
        finish(store.write(HandsetIdentity::retiringKey,
                           operation == u"markRetiring" ? QStringLiteral("0") : QStringLiteral("1")));
        // The second argument makes a new handset id on demand. None of the operations here asks
        // for one.
        HandsetIdentity identity(store, [] { return QStringLiteral("unused"); });
        if (operation == u"storeToken")
            finish(identity.storeToken(QStringLiteral("new")));
        else if (operation == u"storeKioskToken")
            finish(identity.storeKioskToken(QStringLiteral("new")));
        else if (operation == u"clearToken")
            finish(identity.clearToken());
        else
            finish(identity.markRetiring());
        // Looks at the raw store, past the identity object, so that a mark left behind as "0" is
        // told apart from a deleted one.
        const QMap<QString, QString> values = store.values();
        // A deleted mark is gone, not "0".
        QCOMPARE(values.contains(HandsetIdentity::kioskKey), !kioskAfter.isEmpty());
        // value() gives an empty string for a missing key, which matches the empty cell of a
        // deleted mark.
        QCOMPARE(values.value(HandsetIdentity::kioskKey), kioskAfter);
        QCOMPARE(values.contains(HandsetIdentity::retiringKey), !retiringAfter.isEmpty());
        QCOMPARE(values.value(HandsetIdentity::retiringKey), retiringAfter);
        QCOMPARE(values.value(HandsetIdentity::tokenKey), tokenAfter);
        // The identity's own readers must agree with what the raw store holds.
        QCOMPARE(finish(identity.isKioskToken()), kioskAfter == u"1");
        QCOMPARE(finish(identity.isRetiring()), retiringAfter == u"1");
    }

    void aMarkCountsOnlyWhenExactlyOne_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("set");
        QTest::newRow("1") << "1" << true;
        // Only the exact text "1" sets a mark: no other word for true is recognised, and the last
        // row shows that spaces are not trimmed.
        QTest::newRow("true") << "true" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("1 with a space") << " 1" << false;
    }

    void aMarkCountsOnlyWhenExactlyOne()
    {
        QFETCH(QString, stored);
        QFETCH(bool, set);
        MemorySecureStore store;
        // The same text goes under both keys, as the two marks follow the same rule.
        finish(store.write(HandsetIdentity::kioskKey, stored));
        finish(store.write(HandsetIdentity::retiringKey, stored));
        HandsetIdentity identity(store, [] { return QStringLiteral("unused"); });
        QCOMPARE(finish(identity.isKioskToken()), set);
        QCOMPARE(finish(identity.isRetiring()), set);
    }

    void anEmptyTokenIsNone()
    {
        MemorySecureStore store;
        HandsetIdentity identity(store, [] { return QStringLiteral("unused"); });
        // Three states in turn: no key, an empty value and a real token. The first two must look
        // alike to callers, so that an empty token is never taken for an enrolment.
        QCOMPARE(finish(identity.token()), std::nullopt);
        finish(store.write(HandsetIdentity::tokenKey, QString()));
        QCOMPARE(finish(identity.token()), std::nullopt);
        finish(store.write(HandsetIdentity::tokenKey, QStringLiteral("t")));
        QCOMPARE(finish(identity.token()), std::optional<QString>(QStringLiteral("t")));
    }

    void theHandsetIdIsMadeOnce()
    {
        MemorySecureStore store;
        int made = 0;
        // The counter goes up with each id made, so both the number of calls and the id in use can
        // be checked.
        HandsetIdentity identity(store, [&made] { return handsetIdOf(++made); });
        const QString first = finish(identity.handsetId());
        QCOMPARE(first, handsetIdOf(1));
        // The second call returns the stored id without making another; otherwise this would be
        // number 2.
        QCOMPARE(finish(identity.handsetId()), first);
        QCOMPARE(store.values().value(HandsetIdentity::handsetIdKey), first);
        // A stored empty id is made again.
        finish(store.write(HandsetIdentity::handsetIdKey, QString()));
        QCOMPARE(finish(identity.handsetId()), handsetIdOf(2));
        // Clearing the token leaves the handset id in place, so a later enrolment is still for the
        // same handset.
        finish(identity.clearToken());
        QCOMPARE(store.values().value(HandsetIdentity::handsetIdKey), handsetIdOf(2));
        // One id for the first call and one for the emptied key; the remaining calls reused what
        // was stored.
        QCOMPARE(made, 2);
    }

    void nativeLivePrestarts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("supported");
        QTest::newRow("1") << "1" << true;
        // Support is tied to exactly 1. A higher number is not read as "at least 1".
        QTest::newRow("2") << "2" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("not a number") << "yes" << false;
        // A null QString marks the row in which nothing is written, which the isNull() check below
        // tells apart from an empty text.
        QTest::newRow("no key") << QString() << false;
    }

    void nativeLivePrestarts()
    {
        QFETCH(QString, stored);
        QFETCH(bool, supported);
        MemorySecureStore store;
        if (!stored.isNull())
            finish(store.write(ServerCapabilities::nativeLivePrestartsKey, stored));
        ServerCapabilities capabilities(store);
        QCOMPARE(finish(capabilities.nativeLivePrestarts()), supported);
    }

    void aFailingReadIsZeroUntilTheNextRecord()
    {
        MemorySecureStore store;
        finish(store.write(ServerCapabilities::nativeLivePrestartsKey, QStringLiteral("1")));
        store.setFailReads(true);
        ServerCapabilities capabilities(store);
        // A store that cannot be read must not make the call fail; it is answered as not
        // supported.
        QCOMPARE(finish(capabilities.nativeLivePrestarts()), false);
        store.setFailReads(false);
        // Kept in memory: the store is not read again.
        QCOMPARE(finish(capabilities.nativeLivePrestarts()), false);
        // record() updates both the value in memory and the store, which ends the effect of the
        // earlier failed read.
        finish(capabilities.record(1));
        QCOMPARE(finish(capabilities.nativeLivePrestarts()), true);
        QCOMPARE(store.values().value(ServerCapabilities::nativeLivePrestartsKey), QStringLiteral("1"));
        // Withdrawing support writes "0" and keeps the key, unlike the marks of the handset
        // identity, which are deleted.
        finish(capabilities.record(0));
        QCOMPARE(finish(capabilities.nativeLivePrestarts()), false);
        QCOMPARE(store.values().value(ServerCapabilities::nativeLivePrestartsKey), QStringLiteral("0"));
    }

    void currentIsOneInstancePerStore()
    {
        MemorySecureStore store;
        MemorySecureStore other;
        ServerCapabilities& first = ServerCapabilities::current(store);
        // Addresses are compared, because an equal but separate instance would keep its own value
        // in memory and could disagree after a record().
        QCOMPARE(&ServerCapabilities::current(store), &first);
        // The cast to the base class gives both pointers the same type for QCOMPARE.
        QCOMPARE(&ServerCapabilities::current(other).store(), static_cast<SecureStore*>(&other));
    }
};

/// Every handset call against the simulator over real TLS: the request the platform saw and
/// what the client made of the reply.
class TestHandsetApi : public QObject
{
    Q_OBJECT

private slots:
    // Runs once for the class. The simulator and the web session are shared by the tests below, so
    // what one test leaves on the platform is still there for the next.
    void initTestCase()
    {
        m_sim = std::make_unique<SimulatorFixture>();
        m_sim->useAsAppPlatform();
        m_web = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    }
    // Runs after each test, also a failed one, so a delay or a prepared reply cannot leak into the
    // next.
    void cleanup() { m_sim->control().clearFaults(); }
    void cleanupTestCase()
    {
        // Runs once after the last test. The simulator is owned by the class and not by a single
        // test, so it is released here.
        m_sim.reset();
        VantorelConfig::overrideForTesting(std::nullopt);
    }

    void enrolmentStoresTheToken()
    {
        MemorySecureStore store;
        // Both marks are set beforehand, so the checks further down show that an enrolment removes
        // them.
        finish(store.write(HandsetIdentity::kioskKey, QStringLiteral("1")));
        finish(store.write(HandsetIdentity::retiringKey, QStringLiteral("1")));
        HandsetIdentity identity(store, [] { return handsetIdOf(1); });
        VantorelApi api(identity, &m_network);
        const QString handsetId = finish(identity.handsetId());
        const ApiResult result = finish(api.enrol(m_web.csrfToken, handsetId, m_web.sessionId));
        QVERIFY2(result.accepted(), qPrintable(result.describe()));
        // A first enrolment creates the handset, hence 201 and not 200.
        QCOMPARE(result.statusCode, std::optional<int>(201));
        QString issued;
        // The token is fetched from the platform's own record and compared with the stored one, so
        // the test does not rely on the client's reading of the reply. The result is used right
        // after run() returns.
        m_sim->control().run([&](sim::PlatformSimulator& s) { issued = s.prestart().handset(handsetId)->token; });
        QVERIFY(!issued.isEmpty());
        QCOMPARE(store.values().value(HandsetIdentity::tokenKey), issued);
        QVERIFY(!store.values().contains(HandsetIdentity::kioskKey));
        QVERIFY(!store.values().contains(HandsetIdentity::retiringKey));

        const sim::SimRequest seen = m_sim->control().lastRequest(QStringLiteral("/api/v1/handsets/enrol/"));
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.header("content-type"), QByteArray("application/json"));
        // Enrolment is authorised by the web session: its cookie, the CSRF token and a referer of
        // the same origin. There is no handset token yet, so no authorization header may appear.
        QCOMPARE(seen.header("cookie"), m_web.cookieHeader().toUtf8());
        QCOMPARE(seen.header("x-csrftoken"), m_web.csrfToken.toUtf8());
        QCOMPARE(seen.header("referer"), m_sim->origin().toUtf8());
        QVERIFY(!seen.hasHeader("authorization"));
        // The extra parentheses around the expected value stop the preprocessor from splitting the
        // braced list at its commas.
        COMPARE_JSON(bodyOf(seen),
                     (Json{{"handset_id", handsetId.toStdString()},
                           {"platform", "windows"},
                           {"app_version", "1.0.5"},
                           {"shared_handset", false}}));
    }

    void anEnrolmentWithoutALiveWebSessionStoresNothing()
    {
        MemorySecureStore store;
        HandsetIdentity identity(store, [] { return handsetIdOf(2); });
        VantorelApi api(identity, &m_network);
        // The handset id is finished inside the argument list, so it exists before the enrolment
        // starts. The session id "gone" belongs to no session on the platform.
        const ApiResult result =
            finish(api.enrol(m_web.csrfToken, finish(identity.handsetId()), QStringLiteral("gone")));
        QCOMPARE(result.statusCode, std::optional<int>(401));
        QCOMPARE(result.outcome, UploadOutcome::reEnrol);
        // A refused enrolment must not leave a token key behind, not even an empty one.
        QVERIFY(!store.values().contains(HandsetIdentity::tokenKey));
    }

    void credentialsThatCannotGoIntoACookieAreNotSent()
    {
        MemorySecureStore store;
        HandsetIdentity identity(store, [] { return handsetIdOf(3); });
        VantorelApi api(identity, &m_network);
        // Other tests call this endpoint too, so only the change in the count says anything about
        // this call.
        const int before = m_sim->control().requestCount(QStringLiteral("/api/v1/handsets/enrol/"));
        // The semicolon would end the session cookie and start a second one, admin=1. Such a value
        // is refused before a request is built.
        const ApiResult result = finish(api.enrol(m_web.csrfToken, handsetIdOf(3), m_web.sessionId + "; admin=1"));
        QCOMPARE(result.outcome, UploadOutcome::reEnrol);
        // No status means that no reply was received, which sets this apart from the 401 the
        // platform gives to a dead session.
        QCOMPARE(result.statusCode, std::nullopt);
        QCOMPARE(m_sim->control().requestCount(QStringLiteral("/api/v1/handsets/enrol/")), before);
    }

    void anEnrolmentTokenThatIsNotTextFails_data()
    {
        QTest::addColumn<int>("status");
        // A token of the wrong type raises the error whatever the status says, so both an
        // accepting and a refusing reply are tried.
        QTest::newRow("accepted") << 201;
        QTest::newRow("refused") << 400;
    }

    void anEnrolmentTokenThatIsNotTextFails()
    {
        QFETCH(int, status);
        // The simulator is made to answer with the number 42 as the token, using the status of the
        // row.
        m_sim->control().answerRaw(QStringLiteral("/api/v1/handsets/enrol/"), rawJsonReply(status, R"({"token": 42})"));
        MemorySecureStore store;
        HandsetIdentity identity(store, [] { return handsetIdOf(4); });
        VantorelApi api(identity, &m_network);
        // This failure comes as an exception and not as an ApiResult, so callers of enrol() have
        // to handle both.
        QVERIFY_THROWS_EXCEPTION(HandsetEnrolmentError,
                                 finish(api.enrol(m_web.csrfToken, handsetIdOf(4), m_web.sessionId)));
        QVERIFY(!store.values().contains(HandsetIdentity::tokenKey));
    }

    // The person signs out, or the device is forgotten, while the platform answers: the token it
    // issued belongs to the session that ended.
    void anEnrolmentThatIsNoLongerCurrentLeavesNoUsableToken_data()
    {
        QTest::addColumn<bool>("endsWhileWriting");
        QTest::addColumn<int>("device");
        // The two rows end the session on either side of the answer: while the platform still
        // holds it back, and after it has arrived but before the token lands. Each row uses its
        // own handset number.
        QTest::newRow("it ended before the answer") << false << 5;
        QTest::newRow("it ended while the token was written") << true << 6;
    }

    void anEnrolmentThatIsNoLongerCurrentLeavesNoUsableToken()
    {
        QFETCH(bool, endsWhileWriting);
        QFETCH(int, device);
        TokenWriteWatch store;
        // Starts with the retiring mark set, so the last check can tell whether it is still set
        // when the enrolment has been discarded.
        finish(store.inner.write(HandsetIdentity::retiringKey, QStringLiteral("1")));
        bool current = true;
        // The callback flips the flag inside the token write itself, a moment the test could not
        // hit reliably by timing.
        if (endsWhileWriting)
            store.onTokenWrite = [&current] { current = false; };
        else
            m_sim->control().delayEndpoint(QStringLiteral("/api/v1/handsets/enrol/"), 50);
        // The device number is copied into the lambda; both rows need an id of their own, as the
        // simulator keeps what it has enrolled.
        HandsetIdentity identity(store, [device] { return handsetIdOf(device); });
        VantorelApi api(identity, &m_network);
        const QString handsetId = finish(identity.handsetId());
        const int answered = m_sim->control().answeredCount(QStringLiteral("/api/v1/handsets/enrol/"));
        // The last argument asks whether the enrolment still counts. It reads the local flag by
        // reference, so the flag has to outlive the pending call.
        Pending<ApiResult> enrolment(
            api.enrol(m_web.csrfToken, handsetId, m_web.sessionId, [&current] { return current; }));
        // The call has been started and its answer is delayed by 50 ms, so the session ends while
        // the request is under way.
        if (!endsWhileWriting)
            current = false;
        const ApiResult result = enrolment.get();

        // The platform did answer, so the missing status below is the client's decision to discard
        // the reply and not a lost connection.
        QCOMPARE(m_sim->control().answeredCount(QStringLiteral("/api/v1/handsets/enrol/")), answered + 1);
        QCOMPARE(result.outcome, UploadOutcome::reEnrol);
        QCOMPARE(result.statusCode, std::nullopt);
        QCOMPARE(result.error, std::optional<QString>(notEnrolled));
        // A token already written may, like an earlier sign-in's, only drain what is queued.
        QCOMPARE(store.inner.values().contains(HandsetIdentity::tokenKey), endsWhileWriting);
        // Whether or not a token was written, the retiring mark is "1" at the end, so a token left
        // in the store is not taken for a current sign-in.
        QCOMPARE(store.inner.values().value(HandsetIdentity::retiringKey), QStringLiteral("1"));
    }

    void syncSendsTheCountAndTheTagAndA304IsAccepted()
    {
        // enrolled() adds 100 to its number, so this is handset 110. Each test takes a number of
        // its own.
        Enrolled device = enrolled(10);
        const ApiResult full = finish(device.api->sync(std::nullopt, 3));
        QVERIFY2(full.accepted(), qPrintable(full.describe()));
        QCOMPARE(full.statusCode, std::optional<int>(200));
        // The presence of the body is tested first, as the later parts dereference it.
        QVERIFY(full.body && full.body->contains("server_time") && (*full.body)["assets"].is_array());
        QVERIFY(full.entityTag && !full.entityTag->isEmpty());
        sim::SimRequest seen = m_sim->control().lastRequest(QStringLiteral("/api/v1/prestart/sync/"));
        // After enrolment, calls carry the handset token under the Handset scheme in place of the
        // web session's cookie.
        QCOMPARE(seen.header("authorization"), "Handset " + device.token.toUtf8());
        QCOMPARE(seen.query.queryItemValue(QStringLiteral("pending_upload_count")), QStringLiteral("3"));
        // Without a tag from an earlier sync there is nothing to compare against, so the
        // conditional header is left out.
        QVERIFY(!seen.hasHeader("if-none-match"));
        std::optional<int> pending;
        // Reads back what the platform recorded, which shows that the count was understood and not
        // merely present in the address.
        m_sim->control().run([&](sim::PlatformSimulator& s) {
            pending = s.prestart().handset(device.handsetId)->lastPendingUploadCount;
        });
        QCOMPARE(pending, std::optional<int>(3));

        // Sends back the tag just received. Nothing changed in between, so the platform answers
        // 304 without repeating the snapshot.
        const ApiResult unchanged = finish(device.api->sync(full.entityTag, 0));
        QCOMPARE(unchanged.statusCode, std::optional<int>(304));
        QCOMPARE(unchanged.outcome, UploadOutcome::accepted);
        // A 304 is accepted and yet has no body, so accepted() alone does not permit dereferencing
        // it.
        QVERIFY(!unchanged.body);
        seen = m_sim->control().lastRequest(QStringLiteral("/api/v1/prestart/sync/"));
        QCOMPARE(seen.header("if-none-match"), full.entityTag->toUtf8());
        QCOMPARE(seen.query.queryItemValue(QStringLiteral("pending_upload_count")), QStringLiteral("0"));
    }

    void anUnknownTokenMustEnrolAgain()
    {
        MemorySecureStore store;
        // The token is written straight into the store, skipping enrolment, so the platform has
        // never issued it.
        finish(store.write(HandsetIdentity::tokenKey, QStringLiteral("not-a-token")));
        HandsetIdentity identity(store, [] { return handsetIdOf(11); });
        VantorelApi api(identity, &m_network);
        const ApiResult result = finish(api.sync(std::nullopt, 0));
        QCOMPARE(result.statusCode, std::optional<int>(401));
        QCOMPARE(result.outcome, UploadOutcome::reEnrol);
        // The text comes from the platform's reply, while the outcome follows from the status 401.
        QCOMPARE(result.describe(), QStringLiteral("Invalid handset token."));
    }

    void aRetiredHandsetIsRevoked()
    {
        Enrolled device = enrolled(12);
        // Retired on the platform only: the device still holds its token and learns of it from the
        // next reply.
        m_sim->control().run([&](sim::PlatformSimulator& s) { s.prestart().retire(device.handsetId); });
        const ApiResult result = finish(device.api->sync(std::nullopt, 0));
        QCOMPARE(result.outcome, UploadOutcome::deviceRevoked);
        QCOMPARE(result.describe(), QStringLiteral("This handset has been retired."));
    }

    void eligibilityByAssetAndBySticker()
    {
        Enrolled device = enrolled(13);
        // The id comes from a real snapshot, so it is an asset this handset may ask about.
        const qint64 assetId = firstAssetId(device);
        const ApiResult byId = finish(device.api->eligibility(assetId));
        QVERIFY2(byId.accepted(), qPrintable(byId.describe()));
        QCOMPARE((*byId.body)["id"].get<qint64>(), assetId);
        QCOMPARE(m_sim->control()
                     .lastRequest(QStringLiteral("/api/v1/prestart/assets/%1/eligibility/").arg(assetId))
                     .header("authorization"),
                 "Handset " + device.token.toUtf8());

        // An id outside the handset's assets. For an eligibility check the 404 becomes
        // assetNotAvailable and not a dead letter.
        const ApiResult gone = finish(device.api->eligibility(999999));
        QCOMPARE(gone.statusCode, std::optional<int>(404));
        QCOMPARE(gone.outcome, UploadOutcome::assetNotAvailable);

        // Sticker codes of the simulator's assets are VQX followed by 1000 plus the id, so asset 5
        // has VQX1005. Looking one up must lead to the same asset as the id.
        const QString sticker = QStringLiteral("VQX%1").arg(1000 + assetId);
        const ApiResult bySticker = finish(device.api->eligibilityBySerial(sticker));
        QVERIFY2(bySticker.accepted(), qPrintable(bySticker.describe()));
        QCOMPARE((*bySticker.body)["id"].get<qint64>(), assetId);
    }

    void aStickerCodeGoesInOneSegment_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("seenPath");
        // seenPath is the path as the simulator records it: an encoded slash stays %2F, while a
        // space, a question mark and a hash show up decoded.
        QTest::newRow("a slash and a space") << "AB/12 3"
                                             << "/api/v1/prestart/serials/AB%2F12 3/eligibility/";
        QTest::newRow("a dot inside") << "A.B"
                                      << "/api/v1/prestart/serials/A.B/eligibility/";
        // Unencoded, the question mark would start the query and the hash a fragment, and the
        // platform would receive only "A" as the code.
        QTest::newRow("a question mark and a hash") << "A?b#c"
                                                    << "/api/v1/prestart/serials/A?b#c/eligibility/";
        // Encoding the slash keeps the two dots from standing alone as a step up, so the code
        // remains one segment.
        QTest::newRow("dots around a slash") << "../x"
                                             << "/api/v1/prestart/serials/..%2Fx/eligibility/";
    }

    void aStickerCodeGoesInOneSegment()
    {
        QFETCH(QString, serial);
        QFETCH(QString, seenPath);
        Enrolled device = enrolled(14);
        // Counted under the exact path expected. A code split into several segments would arrive
        // under another path and leave this count unchanged.
        const int before = m_sim->control().requestCount(seenPath);
        const ApiResult result = finish(device.api->eligibilityBySerial(serial));
        // No asset has these codes: the platform looked them up as one code and found none.
        QCOMPARE(result.statusCode, std::optional<int>(404));
        QCOMPARE(result.outcome, UploadOutcome::assetNotAvailable);
        QCOMPARE(result.describe(), QStringLiteral("No asset of this handset has that code."));
        QCOMPARE(m_sim->control().requestCount(seenPath), before + 1);
    }

    void aStickerCodeThatIsAPathStepIsRefusedUnsent_data()
    {
        QTest::addColumn<QString>("serial");
        // Codes of one or two dots cannot be protected by encoding, because URL handling resolves
        // such segments away, and an empty code leaves no segment at all. They are refused on the
        // device.
        QTest::newRow("one dot") << ".";
        QTest::newRow("two dots") << "..";
        QTest::newRow("empty") << "";
    }

    void aStickerCodeThatIsAPathStepIsRefusedUnsent()
    {
        QFETCH(QString, serial);
        Enrolled device = enrolled(15);
        // Besides the literal path, these are the places a request could land if the segment were
        // resolved. With "..", serials/../eligibility/ becomes /api/v1/prestart/eligibility/.
        const QStringList paths{QStringLiteral("/api/v1/prestart/serials/%1/eligibility/").arg(serial),
                                QStringLiteral("/api/v1/prestart/eligibility/"), QStringLiteral("/api/v1/prestart/"),
                                QStringLiteral("/api/v1/prestart/serials/eligibility/"),
                                QStringLiteral("/api/v1/prestart/serials//eligibility/")};
        QList<int> before;
        for (const QString& path : paths)
            before.append(m_sim->control().requestCount(path));
        const ApiResult result = finish(device.api->eligibilityBySerial(serial));
        // Same outcome as a code the platform does not know, so callers need no separate case; the
        // missing status shows that it was decided locally.
        QCOMPARE(result.outcome, UploadOutcome::assetNotAvailable);
        QCOMPARE(result.statusCode, std::nullopt);
        QCOMPARE(result.describe(), QStringLiteral("Sticker code not recognised: ") + serial);
        for (int i = 0; i < paths.size(); ++i)
            QCOMPARE(m_sim->control().requestCount(paths[i]), before[i]);
    }

    void aPreStartUuidThatIsAPathStepIsRefusedUnsent_data()
    {
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<bool>("photo");
        // The uuid is a path segment in both the photo and the sign-out address, so the rows cover
        // both calls.
        QTest::newRow("a photo of ..") << ".." << true;
        QTest::newRow("a sign-out of .") << "." << false;
        QTest::newRow("a sign-out of nothing") << "" << false;
    }

    void aPreStartUuidThatIsAPathStepIsRefusedUnsent()
    {
        QFETCH(QString, uuid);
        QFETCH(bool, photo);
        Enrolled device = enrolled(25);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("p.jpg"));
        {
            // The photo really exists, so a missing file cannot be what stops the upload.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("jpeg");
        }
        // The addresses that remain if the uuid is resolved or left out: submissions/../photos/
        // becomes /api/v1/prestart/photos/, and an empty uuid leaves a double slash.
        const QStringList paths{QStringLiteral("/api/v1/prestart/photos/"),
                                QStringLiteral("/api/v1/prestart/signout/"),
                                QStringLiteral("/api/v1/photos/"),
                                QStringLiteral("/api/v1/signout/"),
                                QStringLiteral("/api/v1/prestart/submissions/photos/"),
                                QStringLiteral("/api/v1/prestart/submissions/signout/"),
                                QStringLiteral("/api/v1/prestart/submissions//photos/"),
                                QStringLiteral("/api/v1/prestart/submissions//signout/")};
        QList<int> before;
        for (const QString& p : paths)
            before.append(m_sim->control().requestCount(p));
        const ApiResult result = photo ? finish(device.api->uploadPhoto(1, uuid, path, QStringLiteral("p")))
                                       : finish(device.api->signOut(uuid, QDateTime::currentDateTimeUtc()));
        // A dead letter and not a retry, since the same uuid would be refused each time.
        QCOMPARE(result.outcome, UploadOutcome::deadLetter);
        QCOMPARE(result.statusCode, std::nullopt);
        QCOMPARE(result.describe(), QStringLiteral("Pre-start UUID not valid: ") + uuid);
        for (int i = 0; i < paths.size(); ++i)
            QCOMPARE(m_sim->control().requestCount(paths[i]), before[i]);
    }

    void aSubmissionIsOnePerClientUuid()
    {
        Enrolled device = enrolled(16);
        const qint64 assetId = firstAssetId(device);
        // Fixed and not random, so the second submission below can reuse it and the stored rows
        // can be searched for it.
        const QString uuid = QStringLiteral("0b7d3c2e-1111-4a2b-9c3d-%1").arg(16, 12, 10, QLatin1Char('0'));
        const Json payload{
            {"client_uuid", uuid.toStdString()},
            {"asset_id", assetId},
            {"outcome", "success"},
            {"submitted_offline", true},
            {"answers",
             Json::array({{{"question_id", 9011}, {"answer", true}}, {{"question_id", nullptr}, {"answer", false}}})}};
        // The payload is handed over as encoded bytes; the comparison with the body seen shows
        // that it arrives with the same content.
        const ApiResult first = finish(device.api->submit(encodeJson(payload)));
        QVERIFY2(first.accepted(), qPrintable(first.describe()));
        QCOMPARE(first.statusCode, std::optional<int>(201));
        const sim::SimRequest seen = m_sim->control().lastRequest(QStringLiteral("/api/v1/prestart/submissions/"));
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.header("content-type"), QByteArray("application/json"));
        QCOMPARE(seen.header("authorization"), "Handset " + device.token.toUtf8());
        COMPARE_JSON(bodyOf(seen), payload);
        // A reference into the body of the first result, which therefore has to stay alive until
        // the last comparison below.
        const Json& answers = (*first.body)["answers"];
        QCOMPARE(answers.size(), std::size_t(2));
        COMPARE_JSON(answers[0]["question_id"], Json(9011));
        // An answer without a question id is kept as null and is neither dropped nor given a
        // number.
        QVERIFY(answers[1]["question_id"].is_null());

        // Repeats the same bytes, as a retry after a lost reply would. The platform must recognise
        // the client_uuid and return the first record with its id and answers.
        const ApiResult again = finish(device.api->submit(encodeJson(payload)));
        QVERIFY(again.accepted());
        COMPARE_JSON((*again.body)["id"], (*first.body)["id"]);
        COMPARE_JSON((*again.body)["answers"], answers);
        // Counts on the platform itself, because equal ids in the two replies would not rule out a
        // second stored row.
        int kept = 0;
        m_sim->control().run([&](sim::PlatformSimulator& s) {
            for (const sim::SimPrestartSubmission& row : s.prestart().submissions())
                kept += row.clientUuid == uuid ? 1 : 0;
        });
        QCOMPARE(kept, 1);
    }

    void aSubmissionForAnAssetElsewhereIsDeadLettered()
    {
        Enrolled device = enrolled(17);
        // The same unknown asset that is merely not available in an eligibility check is final for
        // an upload, so the submission is dead-lettered.
        const ApiResult result = finish(device.api->submit(
            encodeJson(Json{{"client_uuid", "0b7d3c2e-2222-4a2b-9c3d-000000000017"}, {"asset_id", 999999}})));
        QCOMPARE(result.statusCode, std::optional<int>(404));
        QCOMPARE(result.outcome, UploadOutcome::deadLetter);
    }

    void aPhotoIsStreamedFromItsFileOncePerPhotoUuid()
    {
        Enrolled device = enrolled(18);
        const QString uuid = QStringLiteral("0b7d3c2e-3333-4a2b-9c3d-000000000018");
        // A photo belongs to an answer, and the platform gives out answer ids only with a
        // submission, so one is sent first.
        const ApiResult submitted = finish(device.api->submit(
            encodeJson(Json{{"client_uuid", uuid.toStdString()},
                            {"asset_id", firstAssetId(device)},
                            {"answers", Json::array({{{"question_id", 9011}, {"answer", true}}})}})));
        QVERIFY2(submitted.accepted(), qPrintable(submitted.describe()));
        const qint64 answerId = (*submitted.body)["answers"][0]["answer_id"].get<qint64>();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("photo-1.jpg"));
        // 300 KiB, so the upload is far larger than a trivial body. Each byte is written in the
        // loop below, so leaving the array uninitialised does no harm.
        QByteArray bytes(300 * 1024, Qt::Uninitialized);
        // The values run 0, 131, 11 and so on, repeating after 251 bytes. Since 251 is prime,
        // blocks of a usual size never line up with the pattern, and a lost or swapped block
        // changes the hash.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 131) % 251);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const QString photoUuid = QStringLiteral("9a8b7c6d-4444-4e5f-8a9b-000000000018");
        const ApiResult first = finish(device.api->uploadPhoto(answerId, uuid, path, photoUuid));
        QVERIFY2(first.accepted(), qPrintable(first.describe()));
        QCOMPARE(first.statusCode, std::optional<int>(201));
        // The same photo uuid again, as in a retry. The platform must find the earlier photo and
        // not store a second one.
        const ApiResult again = finish(device.api->uploadPhoto(answerId, uuid, path, photoUuid));
        QVERIFY(again.accepted());
        COMPARE_JSON((*again.body)["id"], (*first.body)["id"]);

        const sim::SimRequest seen =
            m_sim->control().lastRequest(QStringLiteral("/api/v1/prestart/submissions/%1/photos/").arg(uuid));
        QCOMPARE(seen.header("authorization"), "Handset " + device.token.toUtf8());
        // The boundary is chosen anew for a request, so only the start of the header can be
        // compared.
        QVERIFY(seen.header("content-type").startsWith("multipart/form-data; boundary="));
        QList<sim::SimPrestartPhoto> photos;
        m_sim->control().run([&](sim::PlatformSimulator& s) { photos = s.prestart().submission(uuid)->photos; });
        QCOMPARE(photos.size(), 1);
        QCOMPARE(photos[0].photoUuid, photoUuid);
        QCOMPARE(photos[0].answerId, int(answerId));
        // Only the last part of the path goes to the platform, not the folder on the device.
        QCOMPARE(photos[0].fileName, QStringLiteral("photo-1.jpg"));
        QCOMPARE(photos[0].contentType, QByteArray("image/jpeg"));
        // Both uploads reached the platform, although the list holds one photo.
        QCOMPARE(photos[0].received, 2);
        // Hashes are compared in place of the bytes, which keeps a failure message short.
        QCOMPARE(QCryptographicHash::hash(photos[0].bytes, QCryptographicHash::Sha256),
                 QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    }

    void aMissingPhotoIsDeadLetteredWithoutReadingTheToken()
    {
        MemorySecureStore store;
        // Set before anything else happens, so any token read on the way would show up as a
        // failure and not pass unnoticed.
        store.setFailReads(true);
        HandsetIdentity identity(store, [] { return handsetIdOf(19); });
        VantorelApi api(identity, &m_network);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("gone.jpg"));
        const QString uuid = QStringLiteral("0b7d3c2e-5555-4a2b-9c3d-000000000019");
        const QString seenPath = QStringLiteral("/api/v1/prestart/submissions/%1/photos/").arg(uuid);
        const int before = m_sim->control().requestCount(seenPath);
        // A failing store would throw at a token read: none happens.
        const ApiResult result = finish(api.uploadPhoto(1, uuid, path, QStringLiteral("p")));
        // The file is checked before the credential. A photo that is gone will not come back, so
        // the upload is final and not retried.
        QCOMPARE(result.outcome, UploadOutcome::deadLetter);
        QCOMPARE(result.statusCode, std::nullopt);
        QCOMPARE(result.describe(), QStringLiteral("Photo file missing: ") + path);
        QCOMPARE(m_sim->control().requestCount(seenPath), before);
    }

    void signOutPinFailuresAndHistory()
    {
        Enrolled device = enrolled(20);
        const qint64 assetId = firstAssetId(device);
        const QString uuid = QStringLiteral("0b7d3c2e-6666-4a2b-9c3d-000000000020");
        // Sign-out and history both need a submission the platform knows, so one is made first.
        QVERIFY(finish(device.api->submit(encodeJson(Json{{"client_uuid", uuid.toStdString()}, {"asset_id", assetId}})))
                    .accepted());

        // A local time goes as the same instant in UTC.
        const QDateTime local = QDateTime(QDate(2026, 3, 1), QTime(18, 30, 5, 250), QTimeZone(10 * 3600));
        const ApiResult signedOut = finish(device.api->signOut(uuid, local));
        QVERIFY2(signedOut.accepted(), qPrintable(signedOut.describe()));
        const sim::SimRequest seenSignOut =
            m_sim->control().lastRequest(QStringLiteral("/api/v1/prestart/submissions/%1/signout/").arg(uuid));
        QCOMPARE(seenSignOut.header("content-type"), QByteArray("application/json"));
        // 18:30:05.250 at ten hours ahead of UTC is 08:30:05.250 on the same day. The milliseconds
        // are kept and the zone is written as Z.
        COMPARE_JSON(bodyOf(seenSignOut), (Json{{"signed_out_at", "2026-03-01T08:30:05.250Z"}}));
        // A sign-out for a submission the platform has never seen counts as an upload that cannot
        // succeed later.
        QCOMPARE(finish(device.api->signOut(QStringLiteral("0b7d3c2e-6666-4a2b-9c3d-999999999999"), local)).outcome,
                 UploadOutcome::deadLetter);

        int totalBefore = 0;
        // The platform adds up the failures of all handsets, so the test compares the total before
        // and after.
        m_sim->control().run([&](sim::PlatformSimulator& s) { totalBefore = s.prestart().pinFailures(); });
        const ApiResult reported = finish(device.api->reportPinFailures(4));
        QVERIFY2(reported.accepted(), qPrintable(reported.describe()));
        COMPARE_JSON(bodyOf(m_sim->control().lastRequest(QStringLiteral("/api/v1/handsets/pin-failures/"))),
                     (Json{{"failures", 4}}));
        int totalAfter = 0;
        m_sim->control().run([&](sim::PlatformSimulator& s) { totalAfter = s.prestart().pinFailures(); });
        // The reported number is added to the total, not stored in place of it.
        QCOMPARE(totalAfter, totalBefore + 4);

        const ApiResult history = finish(device.api->history(assetId));
        QVERIFY2(history.accepted(), qPrintable(history.describe()));
        const sim::SimRequest seenHistory = m_sim->control().lastRequest(QStringLiteral("/api/v1/prestart/history/"));
        // The caller passes only the asset; the limit of 5 is added by the client.
        QCOMPARE(seenHistory.pathWithQuery(),
                 QStringLiteral("/api/v1/prestart/history/?asset_id=%1&limit=5").arg(assetId));
        const Json& results = (*history.body)["results"];
        // Searches the rows for this submission without relying on its position, as other tests
        // may have left rows for the same asset.
        QVERIFY(std::any_of(results.begin(), results.end(),
                            [&](const Json& row) { return row["client_uuid"] == uuid.toStdString(); }));
        // History treats an unknown asset as an eligibility check does, not as an upload does.
        QCOMPARE(finish(device.api->history(999999)).outcome, UploadOutcome::assetNotAvailable);
    }

    void withoutATokenNothingIsSent()
    {
        // The store stays empty, so each call below has to stop at the missing token.
        MemorySecureStore store;
        HandsetIdentity identity(store, [] { return handsetIdOf(21); });
        VantorelApi api(identity, &m_network);
        QTemporaryDir folder;
        const QString photo = folder.filePath(QStringLiteral("p.jpg"));
        {
            // The file must exist here, because uploadPhoto looks for it before it reads the token
            // and would otherwise report a dead letter.
            QFile file(photo);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("jpeg");
        }
        const QString uuid = QStringLiteral("0b7d3c2e-7777-4a2b-9c3d-000000000021");
        // One address per call below, each built from the same arguments, so a request that
        // slipped out would raise one of the counts.
        const QStringList paths{QStringLiteral("/api/v1/prestart/sync/"),
                                QStringLiteral("/api/v1/prestart/assets/5/eligibility/"),
                                QStringLiteral("/api/v1/prestart/serials/VQX1005/eligibility/"),
                                QStringLiteral("/api/v1/prestart/submissions/"),
                                QStringLiteral("/api/v1/prestart/submissions/%1/photos/").arg(uuid),
                                QStringLiteral("/api/v1/prestart/submissions/%1/signout/").arg(uuid),
                                QStringLiteral("/api/v1/handsets/pin-failures/"),
                                QStringLiteral("/api/v1/prestart/history/")};
        QList<int> before;
        for (const QString& path : paths)
            before.append(m_sim->control().requestCount(path));
        // The elements of a braced list are evaluated from left to right, and finish() waits for
        // each call, so the eight calls run one after another.
        const QList<ApiResult> results{
            finish(api.sync(std::nullopt, 0)),
            finish(api.eligibility(5)),
            finish(api.eligibilityBySerial(QStringLiteral("VQX1005"))),
            finish(api.submit(encodeJson(Json{{"client_uuid", uuid.toStdString()}}))),
            finish(api.uploadPhoto(1, uuid, photo, QStringLiteral("p"))),
            finish(api.signOut(uuid, QDateTime::currentDateTimeUtc())),
            finish(api.reportPinFailures(1)),
            finish(api.history(5)),
        };
        for (const ApiResult& result : results) {
            // Asking for a new enrolment, not a retry, since repeating the call cannot help while
            // no token is stored.
            QCOMPARE(result.outcome, UploadOutcome::reEnrol);
            QCOMPARE(result.statusCode, std::nullopt);
            QCOMPARE(result.describe(), QString::fromLatin1(notEnrolled));
        }
        for (int i = 0; i < paths.size(); ++i)
            QCOMPARE(m_sim->control().requestCount(paths[i]), before[i]);
    }

    void replyBodies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<UploadOutcome>("outcome");
        // An empty cell means that the result must have no body.
        QTest::addColumn<QString>("body");
        // A body that is valid JSON but not an object is wrapped under "data", so readers of the
        // result can rely on an object.
        QTest::newRow("a JSON list") << rawJsonReply(200, "[1, 2]") << 200 << UploadOutcome::accepted
                                     << R"({"data":[1,2]})";
        QTest::newRow("a JSON text") << rawJsonReply(200, R"("ok")") << 200 << UploadOutcome::accepted
                                     << R"({"data":"ok"})";
        // Text that is not JSON gives no body and no error; the status alone decides, and 502
        // means retry.
        QTest::newRow("an HTML page") << rawJsonReply(502, "<html>Bad gateway</html>", "text/html") << 502
                                      << UploadOutcome::retry << QString();
        // An empty 200 is accepted without a body, whereas the empty 204 in the next row is
        // retried.
        QTest::newRow("an empty 200") << rawJsonReply(200, {}) << 200 << UploadOutcome::accepted << QString();
        QTest::newRow("a 204") << rawJsonReply(204, {}) << 204 << UploadOutcome::retry << QString();
        // The body is kept even when the outcome is a retry.
        QTest::newRow("a 202 with a body")
            << rawJsonReply(202, R"({"queued": true})") << 202 << UploadOutcome::retry << R"({"queued":true})";
        // The redirect is not followed: the result shows the 302 itself. Following it would fetch
        // the sign-in page in place of the sync.
        QTest::newRow("a redirect") << QByteArray("HTTP/1.1 302 Found\r\nLocation: /login/\r\nContent-Length: 0\r\n"
                                                  "Connection: close\r\n\r\n")
                                    << 302 << UploadOutcome::retry << QString();
    }

    void replyBodies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(UploadOutcome, outcome);
        QFETCH(QString, body);
        Enrolled device = enrolled(22);
        // Prepared after the enrolment and for the sync address only, so enrolling the device is
        // not affected.
        m_sim->control().answerRaw(QStringLiteral("/api/v1/prestart/sync/"), reply);
        const ApiResult result = finish(device.api->sync(std::nullopt, 0));
        QCOMPARE(result.statusCode, std::optional<int>(status));
        QCOMPARE(result.outcome, outcome);
        // error is kept for calls without a usable reply. Here a reply did arrive, so it stays
        // unset even for the retry rows.
        QCOMPARE(result.error, std::nullopt);
        // Both sides are compared as compact JSON text, with a missing body turned into an empty
        // string.
        QCOMPARE(result.body ? QString::fromUtf8(encodeJson(*result.body)) : QString(), body);
    }

    void noReplyIsARetry()
    {
        Enrolled device = enrolled(23);
        // Twice: Qt's stack sends a GET once more when its connection breaks before a reply.
        m_sim->control().dropBeforeReply(QStringLiteral("/api/v1/prestart/sync/"), 2);
        const ApiResult result = finish(device.api->sync(std::nullopt, 0));
        // With no status to classify, a broken connection counts as temporary, and the error text
        // is the only account of what happened.
        QCOMPARE(result.outcome, UploadOutcome::retry);
        QCOMPARE(result.statusCode, std::nullopt);
        QVERIFY(result.error && !result.error->isEmpty());
    }

    void aSilentPlatformIsARetryAfterThirtySeconds()
    {
        // Declared before the device, so the clock outlives the client that holds a pointer to it.
        FakeClock clock;
        Enrolled device = enrolled(24, &clock);
        const QString uuid = QStringLiteral("0b7d3c2e-8888-4a2b-9c3d-000000000024");
        const QString path = QStringLiteral("/api/v1/prestart/submissions/");
        // The platform holds its answer back for an hour, far beyond the limit, so the only way
        // for the call to end is the time-out.
        m_sim->control().delayEndpoint(path, 3600 * 1000);
        const int before = m_sim->control().requestCount(path);
        auto submit = start(device.api->submit(encodeJson(Json{{"client_uuid", uuid.toStdString()}, {"asset_id", 1}})));
        // Waits until the platform has the request, so the time-out below is measured on a call
        // that is really under way.
        QVERIFY(waitUntil([&] { return m_sim->control().requestCount(path) > before; }));
        // One millisecond short of the limit. settle() lets pending work run, so a time-out that
        // fired too early would be noticed.
        clock.advance(29999ms);
        settle();
        QVERIFY(!submit.isDone());
        // Completes the 30000 ms. The fake clock moves at once, so the test does not wait half a
        // minute.
        clock.advance(1ms);
        const ApiResult result = submit.get(2000);
        QCOMPARE(result.outcome, UploadOutcome::retry);
        QCOMPARE(result.statusCode, std::nullopt);
        QCOMPARE(result.describe(), QStringLiteral("The platform did not answer within 30 seconds."));
    }

private:
    // An enrolled handset with the objects it depends on. The api refers to the identity and the
    // identity to the store, so the order matters: members are destroyed from last to first, api
    // before identity before store. Being on the heap, they keep their addresses when the struct
    // is moved.
    struct Enrolled
    {
        std::unique_ptr<MemorySecureStore> store;
        std::unique_ptr<HandsetIdentity> identity;
        std::unique_ptr<VantorelApi> api;
        QString handsetId;
        QString token;
    };

    // Enrols a fresh handset and returns it ready for calls. Adding 100 keeps its id apart from
    // the low numbers that other tests pass to handsetIdOf directly.
    Enrolled enrolled(int n, Clock* clock = nullptr)
    {
        Enrolled device;
        device.store = std::make_unique<MemorySecureStore>();
        device.handsetId = handsetIdOf(100 + n);
        // The id is copied into the lambda, because the local struct may be moved away while the
        // identity lives on.
        device.identity = std::make_unique<HandsetIdentity>(*device.store, [id = device.handsetId] { return id; });
        // Enrolled on the real clock; the calls under test run on `clock`.
        VantorelApi enrolment(*device.identity, &m_network);
        const ApiResult result = finish(enrolment.enrol(m_web.csrfToken, device.handsetId, m_web.sessionId));
        // QVERIFY returns from a void function and cannot be used here. Without an enrolment the
        // calling test has no meaning, so the program stops.
        if (!result.accepted())
            qFatal("enrolment failed: %s", qPrintable(result.describe()));
        device.token = device.store->values().value(HandsetIdentity::tokenKey);
        // A second client on the same identity finds the token that the enrolment stored. Without
        // a clock argument it is given a null pointer.
        device.api = std::make_unique<VantorelApi>(*device.identity, &m_network, clock);
        return device;
    }

    // Fetches a full snapshot on each call, so it also adds a sync request to the simulator's
    // record. A test that looks at the last sync has to allow for that.
    qint64 firstAssetId(Enrolled& device)
    {
        const ApiResult snapshot = finish(device.api->sync(std::nullopt, 0));
        // Both conditions are checked before the first element is read, since indexing an empty
        // list would be undefined.
        if (!snapshot.body || (*snapshot.body)["assets"].empty())
            qFatal("the snapshot has no assets");
        return (*snapshot.body)["assets"][0]["id"].get<qint64>();
    }

    std::unique_ptr<SimulatorFixture> m_sim;
    SimSession m_web;
    // Shared by the clients of all tests in this class, which hold a pointer to it and are gone
    // before it is destroyed.
    QNetworkAccessManager m_network;
};

// Passes factories and not finished objects, so creating each test object is left to the runner.
// The application object comes first because network calls need Qt's event loop.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return vantorel::testing::runTestClasses({[] { return std::make_unique<TestHandsetReplies>(); },
                                              [] { return std::make_unique<TestHandsetIdentity>(); },
                                              [] { return std::make_unique<TestHandsetApi>(); }},
                                             argc, argv);
}

#include "tst_prestart_api.moc"
