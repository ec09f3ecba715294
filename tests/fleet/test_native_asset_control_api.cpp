/*
 * Runs NativeAssetControlApi against a simulated platform and checks which replies, statuses,
 * session changes and arguments it refuses. A test signs in through an AssetControlHarness, gets
 * its client from makeApi, plants a canned reply, a failure or a delay on one path, and inspects
 * the AssetControlException that the awaited call ends with. One simulator is shared by the tests,
 * so request counts are compared with a value read beforehand, and planted faults are cleared
 * after each test.
 */
#include "asset_control_harness.h"
#include "fleet_tests.h"
#include "live_map/task_runner.h"

#include "asset_control/native_asset_control_api.h"

#include <QTest>

namespace vantorel {

using namespace testing;

namespace {

const QString& bulkPathControlApi = assetControlBulkPath;
const QString& optionsPathControlApi = assetControlOptionsPath;

// Gets the client the way the application does, through the harness's repository factory, and
// waits for the task it returns.
std::unique_ptr<NativeAssetControlApi> makeApi(AssetControlHarness& harness)
{
    std::unique_ptr<AssetControlRepository> repository = run(harness.factory()());
    // The cast is unchecked, so the harness's factory must produce a NativeAssetControlApi.
    // Ownership passes from the released pointer straight into the new one.
    return std::unique_ptr<NativeAssetControlApi>(static_cast<NativeAssetControlApi*>(repository.release()));
}

// Builds an editor reply with its lists empty and its capabilities off, so that a test varies only
// account, asset and version. With asset "7" and user 12 it carries "asset_id": "7" and
// "website_user_id": "12": the user id is a number here but text in the reply, while the version
// stays a number.
QByteArray editorReply(const QString& assetId, int websiteUserId, int version = 1)
{
    return QStringLiteral(
               "{\"version\": %1, \"website_user_id\": \"%2\", \"asset_id\": \"%3\", \"revision\": \"r1\", "
               "\"fields\": {\"site_id\": null, \"category_ids\": []}, \"editable_fields\": [], "
               "\"choices\": {}, \"categories\": [], \"sites\": [], \"capabilities\": {\"editable_fields\": "
               "[], \"move\": false, \"activate\": false, \"deactivate\": false, \"activation_ready\": false}}")
        .arg(version)
        .arg(websiteUserId)
        .arg(assetId)
        .toUtf8();
}

} // namespace

// Holds the one simulator the tests share. The harness and the client are made anew inside each
// test, so a session changed by one test is not used by the next.
class AssetControlApiTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;
    // Valid only after initTestCase has made the fixture.
    SimulatorFixture& sim() { return *m_fixture; }
    // The count covers earlier tests too, which is why callers look at differences and not at the
    // number itself.
    int count(const QString& path) { return sim().control().requestCount(path); }

private slots:
    // Qt Test calls this once, before the first test function.
    void initTestCase()
    {
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
    }

    // Qt Test calls this after each test function and each data row, failed ones included, so a
    // planted fault does not reach the next row.
    void cleanup() { sim().control().clearFaults(); }

    // Each row departs from an acceptable reply in one respect only, so the sentence can be traced
    // to that check. The version that passes is 1, and no offset means the signed-in account.
    void editorRepliesAreCheckedAgainstTheAccountAndTheAsset_data()
    {
        QTest::addColumn<int>("userOffset");
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("otherAsset");
        QTest::addColumn<QString>("message");
        QTest::newRow("another account's reply") << 1 << 1 << false << "Your account changed. Reopen Asset Control.";
        QTest::newRow("another version") << 0 << 2 << false
                                         << "A server update is required to use native Asset Control.";
        QTest::newRow("another asset") << 0 << 1 << true
                                       << "The server returned invalid asset data. Refresh and try again.";
    }

    void editorRepliesAreCheckedAgainstTheAccountAndTheAsset()
    {
        QFETCH(int, userOffset);
        QFETCH(int, version);
        QFETCH(bool, otherAsset);
        QFETCH(QString, message);
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        // The first asset is the one asked for; the second only lends its id to the wrong reply.
        const QStringList ids = admin.assetsOf(1, 2);
        const auto api = makeApi(admin);
        sim().control().answerRaw(assetControlEditorPath(ids[0]),
                                  testing::rawJson(editorReply(otherAsset ? ids[1] : ids[0],
                                                               admin.websiteUserId.toInt() + userOffset, version)));
        // Here failureOf yields the exception the call ended with, so its sentence can be compared
        // directly.
        QCOMPARE(failureOf<AssetControlException>(api->loadEditor(ids[0])).message(), message);
    }

    // At most one flag is set per status. A 403 sets none, yet it still ends in an exception that
    // carries its status code.
    void statusesSetTheirFlags_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<bool>("signIn");
        QTest::addColumn<bool>("conflict");
        QTest::newRow("409 is a conflict") << 409 << false << false << true;
        QTest::newRow("405 needs a platform update") << 405 << true << false << false;
        QTest::newRow("501 needs a platform update") << 501 << true << false << false;
        QTest::newRow("401 needs a new sign-in") << 401 << false << true << false;
        QTest::newRow("403 is refused without flags") << 403 << false << false << false;
    }

    void statusesSetTheirFlags()
    {
        QFETCH(int, status);
        QFETCH(bool, unavailable);
        QFETCH(bool, signIn);
        QFETCH(bool, conflict);
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QString id = admin.assetsOf(1, 1).first();
        const auto api = makeApi(admin);
        sim().control().failEndpoint(assetControlEditorPath(id), status);
        const auto error = failureOf<AssetControlException>(api->loadEditor(id));
        QCOMPARE(error.flags().serverUpdateRequired, unavailable);
        QCOMPARE(error.sessionLost(), signIn);
        QCOMPARE(error.flags().editConflict, conflict);
        // Even a 401 is no account change: the session is lost, but nothing shows that someone
        // else signed in.
        QVERIFY(!error.accountChanged());
        QCOMPARE(error.statusCode(), status);
    }

    // Takes one client through a valid session, a replaced one and none at all. The last two both
    // count as a lost session, and only the replaced one counts as a changed account.
    void aChangedOrMissingWebSessionIsReported()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const auto api = makeApi(admin);
        run(api->verifySession());
        // The same user name signs in again, which yields another session id. That is enough to be
        // reported as an account change, so the client goes by the session and not by the name.
        admin.session.value = testing::signInOverHttp(sim(), QStringLiteral("admin")).sessionId;
        const auto changed = failureOf<AssetControlException>(api->verifySession());
        QCOMPARE(changed.message(), QStringLiteral("Your account changed. Reopen Asset Control."));
        QVERIFY(changed.sessionLost() && changed.accountChanged());
        // Empties the optional id, as after a sign-out. With no session to compare, the sentence
        // speaks of a changed or expired session instead.
        admin.session.value.reset();
        const auto missing = failureOf<AssetControlException>(api->verifySession());
        QCOMPARE(missing.message(), QStringLiteral("Your session changed or expired. Reopen Asset Control."));
        QVERIFY(missing.sessionLost() && !missing.accountChanged());
    }

    void anotherSignInDuringARequestIsAnAccountChange()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QString id = admin.assetsOf(1, 1).first();
        const auto api = makeApi(admin);
        run(api->verifySession());
        // The delay holds the reply back long enough for the session to be swapped while the
        // request is still under way.
        sim().control().delayEndpoint(assetControlEditorPath(id), 400);
        const int before = count(assetControlEditorPath(id));
        // Starts the load without waiting for it, so the test can act in the meantime.
        auto loading = testing::start(api->loadEditor(id));
        // Waits until the simulator has counted the request. Swapping the session earlier could
        // trip a check made before sending, and this test is about the one made after.
        QVERIFY(testing::waitUntil([&] { return count(assetControlEditorPath(id)) == before + 1; }));
        admin.session.value = testing::signInOverHttp(sim(), QStringLiteral("dispatch")).sessionId;
        // Waits for the load to end and takes its exception. The reply itself is in order, so the
        // refusal comes from the session that changed meanwhile.
        const auto error = loading.failure<AssetControlException>();
        QCOMPARE(error.message(), QStringLiteral("Your account changed. Reopen Asset Control."));
        QVERIFY(error.sessionLost() && error.accountChanged());
    }

    // An empty site id stands for no site, and {} for no fields. A move needs a site and takes no
    // fields, an edit needs fields and takes no site, and an activation takes no fields.
    void bulkChangesTakeOnlyTheirOwnArguments_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QString>("siteId");
        QTest::addColumn<QString>("message");
        const QString invalid = QStringLiteral("Invalid fields for this bulk action.");
        // A move that brings fields has a sentence of its own, unlike the other wrong
        // combinations.
        QTest::newRow("a move with fields") << "move" << QByteArray("{\"category_ids\": []}") << "11"
                                            << "A move cannot edit other fields.";
        QTest::newRow("a move without a site") << "move" << QByteArray("{}") << QString() << invalid;
        QTest::newRow("an edit without fields") << "edit" << QByteArray("{}") << QString() << invalid;
        QTest::newRow("an edit with a site") << "edit" << QByteArray("{\"category_ids\": []}") << "11" << invalid;
        QTest::newRow("an activation with fields")
            << "activate" << QByteArray("{\"category_ids\": []}") << QString() << invalid;
        QTest::newRow("an unknown operation")
            << "delete" << QByteArray("{}") << QString() << "Invalid bulk asset operation.";
    }

    void bulkChangesTakeOnlyTheirOwnArguments()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, fields);
        QFETCH(QString, siteId);
        QFETCH(QString, message);
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const auto api = makeApi(admin);
        const QList<AssetControlRevision> revisions{{admin.assetsOf(1, 1).first(), QStringLiteral("r1")}};
        const int before = count(bulkPathControlApi);
        // The refusal is a std::invalid_argument thrown by the call itself. The returned task is
        // never awaited, so an exception kept inside it would not reach this handler.
        try {
            auto sent = api->bulkMutate(revisions, operation, decodeJson(fields),
                                        siteId.isEmpty() ? std::nullopt : std::optional<QString>(siteId));
            // Reached only when the call returns normally, which fails the row.
            QFAIL("the change was accepted");
        } catch (const std::invalid_argument& error) {
            QCOMPARE(QString::fromUtf8(error.what()), message);
        }
        // The arguments are checked before anything is sent, so the simulator must have seen no
        // further bulk request.
        QCOMPARE(count(bulkPathControlApi), before);
    }

    void repliesOfOtherAssetsAreRefused()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QStringList ids = admin.assetsOf(1, 2);
        const auto api = makeApi(admin);
        const QList<AssetControlRevision> revisions{{ids[0], QStringLiteral("r1")}};
        // Version and account are right in each reply below, so a refusal can come only from the
        // part that follows them.
        const QByteArray envelope = "\"version\": 1, \"website_user_id\": \"" + admin.websiteUserId.toUtf8() + "\"";
        // The options name the second asset although the first was asked about.
        sim().control().answerRaw(optionsPathControlApi,
                                  testing::rawJson("{" + envelope + ", \"asset_ids\": [\"" + ids[1].toUtf8()
                                                   + "\"], \"sites\": [], \"capabilities\": {\"editable_fields\": [], "
                                                     "\"move\": false, \"activate\": false, \"deactivate\": false, "
                                                     "\"activation_ready\": false}, \"categories\": [], "
                                                     "\"editable_fields\": [], \"choices\": {}}"));
        // Each refusal reaches the user as invalid data, or for a change as one not confirmed; a reply
        // that passes every check is read.
        const QString invalid = QStringLiteral("The server returned invalid asset data. Refresh and try again.");
        const QString unconfirmed = QStringLiteral(
            "The save could not be confirmed. Reload the asset before trying again. Your changes have been kept.");
        QCOMPARE(failureOf<AssetControlException>(api->loadBulkOptions(revisions)).message(), invalid);

        // The asset comes back at site "12". The moves below ask for site 11 or 12, so this same
        // item is a mismatch in one case and a match in the other.
        const QByteArray item = "{\"id\": \"" + ids[0].toUtf8()
            + "\", \"reference\": \"R-1\", \"name\": \"Tipper\", \"site_id\": \"12\", "
              "\"subscription_status\": {\"code\": \"active\", \"label\": \"\"}, "
              "\"snapshot\": {\"id\": \""
            + ids[0].toUtf8() + "\"}}";
        // The reply names the requested asset both as applied and as its item, which leaves the
        // operation as the only part that varies.
        const auto result = [&](const char* operation) {
            return testing::rawJson("{" + envelope + ", \"operation\": \"" + operation + "\", \"applied_ids\": [\""
                                    + ids[0].toUtf8() + "\"], \"items\": [" + item + "]}");
        };
        // The operation matches, but site 11 was asked for and the item reports 12, so the move
        // counts as unconfirmed.
        sim().control().answerRaw(bulkPathControlApi, result("move"));
        QCOMPARE(failureOf<AssetControlException>(
                     api->bulkMutate(revisions, QStringLiteral("move"), Json::object(), QStringLiteral("11")))
                     .message(),
                 unconfirmed);
        // Now the site matches, but the reply answers an edit where a move was sent.
        sim().control().answerRaw(bulkPathControlApi, result("edit"));
        QCOMPARE(failureOf<AssetControlException>(
                     api->bulkMutate(revisions, QStringLiteral("move"), Json::object(), QStringLiteral("12")))
                     .message(),
                 unconfirmed);
        // Operation, asset and site all agree. This shows that the canned reply is otherwise
        // acceptable and that the two refusals came from their single mismatch.
        sim().control().answerRaw(bulkPathControlApi, result("move"));
        const AssetControlBulkResult moved =
            run(api->bulkMutate(revisions, QStringLiteral("move"), Json::object(), QStringLiteral("12")));
        QCOMPARE(moved.items.first().siteId, std::optional<QString>(QStringLiteral("12")));
    }
};

std::unique_ptr<QObject> makeAssetControlApiTest()
{
    return std::make_unique<AssetControlApiTest>();
}

} // namespace vantorel

#include "test_native_asset_control_api.moc"
