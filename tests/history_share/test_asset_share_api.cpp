/*
 * Runs NativeAssetShareApi against a simulated platform over HTTP and checks what callers get
 * back: created, listed and revoked links, or a LiveMapException with the right sentence, status
 * and flags. Qt Test calls init and cleanup around each test function and each data row, so
 * request counts, links and sessions start afresh. A typical test builds an api with apiFor, sets
 * the simulator up to misbehave through control(), starts an operation and waits for its outcome
 * through Pending. Request counts then show whether a refusal came before or after anything was
 * sent.
 */
#include "share_tests.h"

#include "core/debug_log.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/share/asset_share_api.h"
#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "sim/platform_simulator.h"
#include "support/sim/sim_http.h"

#include <QDateTime>
#include <QTest>

namespace vantorel {
namespace {

using testing::Pending;

const QString listPath = QStringLiteral("/share-link/list/");
const QString createPath = QStringLiteral("/share-link/create/");
const QString revokePath = QStringLiteral("/share-link/revoke/");

// Every log line and Qt message of the process while it lives.
struct CapturedLogs
{
    // Static because a Qt message handler is a plain function pointer with no room for an object.
    // Two instances alive at once would therefore share and clear the same list.
    static inline QStringList lines;
    QtMessageHandler previous;

    CapturedLogs()
    {
        lines.clear();
        // The lambda captures nothing, so that it converts to the handler pointer. It does not
        // pass messages on, so output is withheld until the destructor puts the previous handler
        // back.
        previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { lines.append(message); });
    }
    ~CapturedLogs() { qInstallMessageHandler(previous); }
};

// Q_OBJECT in a .cpp file needs the matching .moc include at the end of the file, or the slots
// have no generated code.
class AssetShareApiTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_fixture = std::make_unique<testing::SimulatorFixture>();
        m_fixture->useAsAppPlatform();
        m_client = std::make_unique<testing::SimClient>(*m_fixture, QStringLiteral("dispatch"));
        // Tests take their "now" from this clock, so draft windows end around the real current
        // time.
        m_client->clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        m_assetId = QString::number(m_fixture->control().assetIdsOfClient(1).first());
        // The test object outlives a single row, so the flag must be set again after the "context
        // closed" row has cleared it.
        m_open = true;
    }

    void cleanup()
    {
        // The client was built on the fixture, so it has to go first.
        m_client.reset();
        m_fixture.reset();
    }

    void construction_data()
    {
        QTest::addColumn<QString>("assetId");
        // A marker is needed because the empty string is itself a case under test and a QString
        // column cannot hold an absent value.
        QTest::addColumn<QString>("userId"); // "-": none given
        QTest::addColumn<bool>("accepted");
        // 2147483647 is 2^31 - 1, the largest signed 32-bit value; the next row is exactly one
        // more and must be refused.
        QTest::newRow("largest asset id") << "2147483647" << "-" << true;
        QTest::newRow("asset id over 32 bits") << "2147483648" << "-" << false;
        QTest::newRow("leading zero") << "042" << "-" << false;
        QTest::newRow("empty asset id") << "" << "-" << false;
        // In a QRegularExpression, "$" also matches just before a final line feed, so a check
        // anchored that way would accept this id.
        QTest::newRow("asset id with line feed") << "42\n" << "-" << false;
        QTest::newRow("given user id") << "42" << "2" << true;
        QTest::newRow("user id zero") << "42" << "0" << false;
        QTest::newRow("user id with letters") << "42" << "2a" << false;
        QTest::newRow("empty user id") << "42" << "" << false;
    }

    void construction()
    {
        QFETCH(QString, assetId);
        QFETCH(QString, userId);
        QFETCH(bool, accepted);
        // Stays empty unless the constructor throws, which lets one comparison at the end cover
        // both outcomes: an accepted row fails on an unexpected sentence, a refused row fails on a
        // missing one.
        QString refusal;
        try {
            NativeAssetShareApi api(*m_client->api, LiveMapAsset::fromJson(assetId, Json::object()),
                                    userId == u"-" ? std::nullopt : std::optional<QString>(userId), {});
            QCOMPARE(api.assetId(), assetId);
        } catch (const LiveMapArgumentError& e) {
            refusal = e.message();
        }
        QCOMPARE(refusal, accepted ? QString() : share_text::unverified.toString());
    }

    void createListVisitAndRevokeLeaveNoTokenInTheLogs()
    {
        CapturedLogs logs;
        // Gives the capture something to record. Without a line the search for the token would
        // pass over an empty list and prove nothing.
        DebugLog::instance().log(u"[VN-TEST]", u"capture");
        NativeAssetShareApi api = apiFor();
        const QDateTime now = m_client->clock.now();
        Pending<AssetShareCreated> creating(api.create(AssetShareDraft(now.addDays(-7), now, 30, QStringLiteral("Depot run"))));
        const AssetShareCreated created = creating.get();
        // The address is rebuilt from the simulator's origin and the returned token, so a wrong
        // host, path or missing final slash shows up here.
        QCOMPARE(created.url.toString(), m_fixture->origin() + QStringLiteral("/share/") + created.token + u'/');

        // The public page counts a visit.
        QCOMPARE(testing::simHttp(*m_fixture, "GET", created.url.path()).status, 200);

        Pending<QList<AssetShareLink>> listing(api.list());
        const QList<AssetShareLink> links = listing.get();
        QCOMPARE(links.size(), 1);
        const AssetShareLink& link = links.first();
        QCOMPARE(link.token, created.token);
        QCOMPARE(link.label, QStringLiteral("Depot run"));
        QCOMPARE(link.viewCount, 1);
        QVERIFY(link.valid);
        QVERIFY(!link.revoked);
        // The expected value is built from milliseconds, so the end of the window must come back
        // from the platform without being rounded to seconds.
        QCOMPARE(link.windowEnd, QDateTime::fromMSecsSinceEpoch(now.toMSecsSinceEpoch(), Qt::UTC));
        QCOMPARE(link.windowStart, link.windowEnd.addDays(-7));

        // Revoking keeps the link in the list: the second listing still has one entry, now revoked
        // and no longer valid.
        Pending<void> revoking(api.revoke(link));
        revoking.get();
        Pending<QList<AssetShareLink>> after(api.list());
        const QList<AssetShareLink> revoked = after.get();
        QCOMPARE(revoked.size(), 1);
        QVERIFY(revoked.first().revoked);
        QVERIFY(!revoked.first().valid);
        QCOMPARE(m_fixture->control().requestCount(revokePath), 1);

        // Must come before the search, so that lines still held by the log are searched too.
        DebugLog::instance().flush();
        QVERIFY(!CapturedLogs::lines.isEmpty());
        for (const QString& line : CapturedLogs::lines)
            QVERIFY2(!line.contains(created.token), qPrintable(line));
    }

    void failuresAreReworded_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("sentence");
        const QString forbidden = share_text::forbidden.toString();
        const QString unavailable = share_text::unavailable.toString();
        // Three operations with five statuses give 15 rows, plus two single ones below. 403 has
        // its own sentence, and 404, 405 and 501 share one, whatever the operation.
        for (const QString& op : {QStringLiteral("list"), QStringLiteral("create"), QStringLiteral("revoke")}) {
            QTest::addRow("%s 403", qPrintable(op)) << op << 403 << forbidden;
            QTest::addRow("%s 404", qPrintable(op)) << op << 404 << unavailable;
            QTest::addRow("%s 405", qPrintable(op)) << op << 405 << unavailable;
            QTest::addRow("%s 501", qPrintable(op)) << op << 501 << unavailable;
            // Other statuses depend on the operation: a failed list changed nothing, while a
            // failed create or revoke may have taken effect. So "list 500" expects listFailed and
            // "revoke 500" expects changeNotConfirmed.
            QTest::addRow("%s 500", qPrintable(op))
                << op << 500
                << (op == u"list" ? share_text::listFailed : share_text::changeNotConfirmed).toString();
        }
        QTest::newRow("list 400") << "list" << 400 << share_text::listFailed.toString();
        QTest::newRow("create 409") << "create" << 409 << share_text::changeNotConfirmed.toString();
    }

    void failuresAreReworded()
    {
        QFETCH(QString, operation);
        QFETCH(int, status);
        QFETCH(QString, sentence);
        NativeAssetShareApi api = apiFor();
        // Only a revocation needs an existing link; list and create rows start with none on the
        // platform.
        const std::optional<AssetShareLink> link = operation == u"revoke" ? std::optional(createdLink(api)) : std::nullopt;
        const QString path = operation == u"list" ? listPath : operation == u"create" ? createPath : revokePath;
        m_fixture->control().failEndpoint(path, status);
        const LiveMapException e = failureOf(api, operation, link);
        QCOMPARE(e.message(), sentence);
        // The sentence is replaced but the HTTP status is kept, and none of the three flags may be
        // set.
        QCOMPARE(e.statusCode(), std::optional<int>(status));
        QVERIFY(!e.needsSignIn());
        QVERIFY(!e.connectionFailure());
        QVERIFY(!e.cancelled());
    }

    void aLostConnectionDuringACreationIsNotConfirmed()
    {
        NativeAssetShareApi api = apiFor();
        // The request is carried out and only its answer is lost, as the listing at the end
        // confirms.
        m_fixture->control().dropBeforeReply(createPath);
        const LiveMapException e = failureOf(api, QStringLiteral("create"));
        QCOMPARE(e.message(), share_text::changeNotConfirmed.toString());
        QVERIFY(!e.connectionFailure());
        // The platform made the link: the caller must refresh before generating another.
        QCOMPARE(listed(api).size(), 1);
    }

    void nonConformingRepliesAreInvalidData_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("body");
        // "ok" has to be a JSON boolean: the text "true" is refused here, and the number 0 in the
        // last row gets the same sentence as a plain false.
        QTest::newRow("ok as text") << "list" << QByteArray("{\"ok\":\"true\",\"links\":[]}");
        QTest::newRow("no ok") << "list" << QByteArray("{\"links\":[]}");
        QTest::newRow("links not a list") << "list" << QByteArray("{\"ok\":true,\"links\":{}}");
        QTest::newRow("link not an object") << "list" << QByteArray("{\"ok\":true,\"links\":[1]}");
        QTest::newRow("creation without url") << "create" << QByteArray("{\"ok\":true,\"token\":\"x\"}");
        QTest::newRow("creation not ok") << "create" << QByteArray("{\"ok\":false}");
        QTest::newRow("revocation not ok") << "revoke" << QByteArray("{\"ok\":0}");
    }

    void nonConformingRepliesAreInvalidData()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, body);
        NativeAssetShareApi api = apiFor();
        const std::optional<AssetShareLink> link = operation == u"revoke" ? std::optional(createdLink(api)) : std::nullopt;
        const QString path = operation == u"list" ? listPath : operation == u"create" ? createPath : revokePath;
        m_fixture->control().answerRaw(path, testing::rawJson(body));
        const LiveMapException e = failureOf(api, operation, link);
        QCOMPARE(e.message(), share_text::invalidData.toString());
        // No status is reported, which sets a malformed reply apart from an HTTP failure.
        QCOMPARE(e.statusCode(), std::nullopt);
    }

    void aListWithATokenTwiceIsRefused()
    {
        NativeAssetShareApi api = apiFor();
        const AssetShareLink link = createdLink(api);
        // Duplicates the link inside the simulator. A link must have been created before this, as
        // first() needs an entry.
        m_fixture->control().run([&](sim::PlatformSimulator& s) {
            s.shareLinks().links().append(s.shareLinks().links().first());
        });
        QCOMPARE(failureOf(api, QStringLiteral("list")).message(), share_text::invalidData.toString());
        Q_UNUSED(link);
    }

    void aLinkRemovedByAnotherUserIsNotPosted()
    {
        NativeAssetShareApi api = apiFor();
        const AssetShareLink link = createdLink(api);
        // The test's copy of the link is now stale. The 404 below comes with no request to the
        // revoke path, so it was not that endpoint's answer.
        m_fixture->control().run([&](sim::PlatformSimulator& s) { QVERIFY(s.shareLinks().remove(link.token)); });
        const LiveMapException e = failureOf(api, QStringLiteral("revoke"), link);
        QCOMPARE(e.message(), share_text::unavailable.toString());
        QCOMPARE(e.statusCode(), std::optional<int>(404));
        QCOMPARE(m_fixture->control().requestCount(revokePath), 0);
    }

    void aLinkOffTheOriginIsNotRevoked()
    {
        NativeAssetShareApi api = apiFor();
        AssetShareLink link = createdLink(api);
        // Token and path stay right and only the host differs, so the refusal can only be due to
        // the origin. The last check lists again to show the link is still active.
        link.url = QUrl(QStringLiteral("https://elsewhere.example.test/share/") + link.token + u'/');
        QCOMPARE(failureOf(api, QStringLiteral("revoke"), link).message(), share_text::invalidData.toString());
        QCOMPARE(m_fixture->control().requestCount(revokePath), 0);
        QVERIFY(!listed(api).first().revoked);
    }

    void aRefusedDraftSendsNothing()
    {
        NativeAssetShareApi api = apiFor();
        const QDateTime now = m_client->clock.now();
        // The end lies one second after the client's clock; createdLink shows that an end equal to
        // now is accepted. The refusal arrives through the pending result, not as a throw from the
        // call.
        Pending<AssetShareCreated> creating(api.create(AssetShareDraft(now.addDays(-1), now.addSecs(1), 7, QString())));
        QCOMPARE(creating.failure<LiveMapArgumentError>().message(), share_text::endInFuture.toString());
        QCOMPARE(m_fixture->control().requestCount(QStringLiteral("/profile/")), 0);
        QCOMPARE(m_fixture->control().requestCount(createPath), 0);
    }

    void sessionAndAccountChecks_data()
    {
        QTest::addColumn<QString>("change"); // what happens after a first list
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<bool>("signIn");
        QTest::newRow("context closed") << "closed" << share_text::noLongerOpen.toString() << false;
        QTest::newRow("signed out") << "signed out" << share_text::signIn.toString() << true;
        QTest::newRow("another session") << "other session" << share_text::accountChanged.toString() << false;
        QTest::newRow("another expected account") << "other account" << share_text::accountChanged.toString() << false;
    }

    void sessionAndAccountChecks()
    {
        QFETCH(QString, change);
        QFETCH(QString, sentence);
        QFETCH(bool, signIn);
        // The session belongs to "dispatch", so an expected user id of 999 cannot match. That row
        // fails from its very first list, which is why the successful list below is skipped for
        // it.
        NativeAssetShareApi api = apiFor(change == u"other account" ? std::optional(QStringLiteral("999")) : std::nullopt);
        if (change != u"other account")
            QCOMPARE(listed(api).size(), 0);
        if (change == u"closed")
            m_open = false;
        else if (change == u"signed out")
            m_client->session.value.reset();
        else if (change == u"other session")
            m_client->session.value = testing::signInOverHttp(*m_fixture, QStringLiteral("planner")).sessionId;
        // Taken after the change and just before the failing call, as the rows do not start from
        // the same count. An equal count afterwards means no list request went out.
        const int lists = m_fixture->control().requestCount(listPath);
        const LiveMapException e = failureOf(api, QStringLiteral("list"));
        QCOMPARE(e.message(), sentence);
        QCOMPARE(e.needsSignIn(), signIn);
        QCOMPARE(m_fixture->control().requestCount(listPath), lists);
    }

    void anExpiredSessionReachesTheCallerUnchanged()
    {
        NativeAssetShareApi api = apiFor();
        QCOMPARE(listed(api).size(), 0);
        // Unlike the statuses in failuresAreReworded, 401 keeps the sentence from live_map_text
        // and asks for a sign-in.
        m_fixture->control().failEndpoint(listPath, 401);
        const LiveMapException e = failureOf(api, QStringLiteral("list"));
        QVERIFY(e.needsSignIn());
        QCOMPARE(e.message(), live_map_text::sessionExpired.toString());
    }

private:
    NativeAssetShareApi apiFor(std::optional<QString> userId = std::nullopt)
    {
        return NativeAssetShareApi(*m_client->api, LiveMapAsset::fromJson(m_assetId, Json::object()), std::move(userId),
                                   [this] { return m_open; });
    }

    QList<AssetShareLink> listed(NativeAssetShareApi& api)
    {
        Pending<QList<AssetShareLink>> listing(api.list());
        return listing.get();
    }

    // Creates and then lists, because creation returns an AssetShareCreated while revoke takes an
    // AssetShareLink. first() is the new link only as long as the asset has no other.
    AssetShareLink createdLink(NativeAssetShareApi& api)
    {
        const QDateTime now = m_client->clock.now();
        Pending<AssetShareCreated> creating(api.create(AssetShareDraft(now.addDays(-1), now, 7, QStringLiteral("Yard"))));
        creating.get();
        return listed(api).first();
    }

    // Runs one operation that is expected to fail and returns its exception. Anything but "list"
    // or "create" is taken as a revocation, and then link must hold a value, as it is dereferenced
    // unchecked.
    LiveMapException failureOf(NativeAssetShareApi& api, const QString& operation,
                               const std::optional<AssetShareLink>& link = std::nullopt)
    {
        const QDateTime now = m_client->clock.now();
        if (operation == u"list") {
            Pending<QList<AssetShareLink>> run(api.list());
            return run.failure<LiveMapException>();
        }
        if (operation == u"create") {
            Pending<AssetShareCreated> run(api.create(AssetShareDraft(now.addDays(-1), now, 7, QString())));
            return run.failure<LiveMapException>();
        }
        Pending<void> run(api.revoke(*link));
        return run.failure<LiveMapException>();
    }

    // Declared before the client so that default destruction, which runs in reverse, also ends the
    // client first.
    std::unique_ptr<testing::SimulatorFixture> m_fixture;
    std::unique_ptr<testing::SimClient> m_client;
    QString m_assetId;
    bool m_open = true;
};

} // namespace

// The class is local to this file, so the runner can reach it only as a QObject through this
// function.
std::unique_ptr<QObject> makeAssetShareApiTest()
{
    return std::make_unique<AssetShareApiTest>();
}

} // namespace vantorel

#include "test_asset_share_api.moc"
