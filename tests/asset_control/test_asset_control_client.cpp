/*
 * Runs the asset-control client against a simulated platform and compares what the caller gets
 * with what the simulator received. One rig, holding the simulator and the signed-in session,
 * serves the whole class and is reset after each row; a test takes a fresh client from it. The
 * usual path is to prime the simulator with a fault or a ledger switch, note a request count, run
 * the call, then check the result or the exception and how far the count moved. Order matters: the
 * client pins its session and learns the platform's features from its first calls, so many tests
 * bootstrap before they set a fault.
 */
#include "asset_control_client_rig.h"
#include "asset_control_row_checks.h"
#include "asset_control_tests.h"

#include "live_map/client/live_map_exception.h"
#include "live_map/devices/beacon_enrollment.h"

#include <QTest>

namespace vantorel {

using namespace testing;

namespace {

using Visibility = AssetControlHierarchyVisibility;

// Request counts and faults are looked up by path, so these must equal what the client asks for,
// down to the closing slash.
const QString createPath = QStringLiteral("/native-asset-control/create/");
const QString bulkOptionsPath = QStringLiteral("/native-asset-control/bulk-options/");
const QString bulkPath = QStringLiteral("/native-asset-control/bulk/");
const QString statsPath = QStringLiteral("/asset-control-2/assets/stats/");
const QString statsTilePath = QStringLiteral("/asset-control-2/assets/stats/tile/");

// These texts are compared word for word. The first goes with a lost session alone, the second
// with a lost session that is also flagged as an account change.
const QString sessionChanged = QStringLiteral("Your session changed or expired. Reopen Asset Control.");
const QString accountChanged = QStringLiteral("Your account changed. Reopen Asset Control.");
// Used for an endpoint or envelope the client cannot work with, where the next text is about the
// visibility filter alone. Both come with the serverUpdateRequired flag.
const QString serverUpdate = QStringLiteral("A server update is required to use native Asset Control.");
const QString filterUpdate =
    QStringLiteral("A server update is required to filter client, customer and site statuses.");

AssetControlScope clientScope(const QString& id)
{
    return scopeOf(QStringLiteral("client"), id);
}

/// A reference no other asset of the simulator has.
QString freshReference()
{
    // The counter lives as long as the process and is not touched by the rig's reset, so
    // successive rows get LISTED-1, LISTED-2 and so on. Tests search by this text and rely on at
    // most one match.
    static int made = 0;
    return QStringLiteral("LISTED-%1").arg(++made);
}

/// The counts a bootstrap gives the node of `key`.
AssetControlStatusCounts bootstrapCounts(const AssetControlBootstrap& bootstrap, const QString& key)
{
    // A node without counts gives an empty set of counts, while a key that no node has throws. A
    // misspelt key therefore fails the test instead of reading as zero.
    for (const AssetControlScope& node : bootstrap.scopes)
        if (node.key() == key)
            return node.assetCounts().value_or(AssetControlStatusCounts());
    throw std::runtime_error("no such node");
}

/// Clients with status "0" (active) only.
Visibility activeClientsOnly()
{
    // Unlike the default Visibility, which goes out as statuses 0 to 4, this one leaves something
    // out. The client may not quietly drop it, and that difference is what the filter tests rely
    // on.
    return Visibility(QStringList{QStringLiteral("0")}, true, true);
}

// Told when a reply cannot be read as JSON of the expected shape at all; the next text is for
// well-formed JSON holding a value the client does not know.
const QString couldNotLoad = QStringLiteral("Could not load Asset Control. Check your connection and try again.");
const QString invalidData = QStringLiteral("The server returned invalid asset data. Refresh and try again.");

/// A reply body the platform sent, spoilt as `fault` says.
QByteArray spoilt(QByteArray body, const QString& fault)
{
    // Half of an object has lost at least its closing brace, so the text stops being JSON. `body`
    // is a copy, which the faults below may change in place.
    if (fault == u"cut short")
        return body.left(body.size() / 2);
    // Position 1 is just behind the opening brace. The reply already has a version, so the name
    // now stands twice; a lenient parser would keep one of the two and carry on.
    if (fault == u"a name twice at the root")
        return body.insert(1, R"("version":1,)");
    // The first object is complete and correct here, so this is noticed only by a reader that
    // insists on reaching the end of the text.
    if (fault == u"text after the object")
        return body + " {}";
    // These three bytes are U+FEFF in UTF-8, put ahead of the opening brace.
    if (fault == u"a byte order mark")
        return "\xEF\xBB\xBF" + body;
    if (fault == u"a list at the root")
        return "[" + body + "]";
    // JSON knows no escape `\q`, so this is a fault of syntax inside a string. It sits deep in a
    // row, where a reader that skips over text quickly could miss it.
    if (fault == u"a bad escape in a row")
        return body.replace(R"("reference":")", R"("reference":"\q)");
    // A code `abc` becomes `xabc` in each place. The text stays valid JSON, so the refusal has to
    // come from the rules for values and not from the parser.
    if (fault == u"a row of another status")
        return body.replace(R"("code":")", R"("code":"x)");
    // Changes the version first and then calls itself for the second fault, so that both are in
    // one body. It depends on the reply being written without a space after the colon.
    if (fault == u"version 2 and a row of another status")
        return spoilt(body.replace(R"("version":1)", R"("version":2)"), QStringLiteral("a row of another status"));
    // Still valid JSON, like the altered status code; only the meaning of the value is wrong.
    if (fault == u"a scope of another type")
        return body.replace(R"("type":"site")", R"("type":"depot")");
    if (fault == u"version 2 and a scope of another type")
        return spoilt(body.replace(R"("version":1)", R"("version":2)"), QStringLiteral("a scope of another type"));
    // Catches a fault name misspelt in a table. A replacement that finds nothing to replace is not
    // noticed here but by the caller, which checks that the body changed.
    throw std::logic_error("unknown fault");
}

} // namespace

/// The asset-control client against the simulator over TLS: what each operation sends and
/// accepts, how every failure is worded, and the session and envelope rules.
class AssetControlClientTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<AssetControlClientRig> m_rig;
    // Valid between initTestCase and cleanupTestCase; outside that span the pointer is empty.
    AssetControlClientRig& rig() { return *m_rig; }

    /// Runs one operation of the table on a fresh client; the path it is expected on.
    QString runOperation(const QString& name)
    {
        // Each branch makes a minimal check of the reply and throws when it fails, as the QCOMPARE
        // family returns from a void function and cannot be used in one that returns a path. The
        // caller turns the exception into a failure and uses the path to find the request.
        const auto api = rig().client();
        const QStringList ids = rig().assetsOf(1, 3);
        const QString site = rig().siteOf(1);
        if (name == u"bootstrap") {
            const AssetControlBootstrap bootstrap = run(api->bootstrap());
            if (bootstrap.scopes.isEmpty() || !bootstrap.features.management || !bootstrap.assetCounts)
                throw std::runtime_error("an empty bootstrap");
            return bootstrapPath;
        }
        if (name == u"summary") {
            // The search is two blanks. The table expects a query with no search item, so the
            // client has to trim the text and then leave the item out.
            const AssetControlSummary summary =
                run(api->summary(QStringLiteral("all"), QStringLiteral("  "), clientScope(QStringLiteral("1")),
                                 AssetControlStatus::all, Visibility()));
            if (summary.total < 3)
                throw std::runtime_error("an empty summary");
            return summaryPath;
        }
        if (name == u"categories") {
            const AssetControlCategories categories =
                run(api->categories(AssetControlScope::all(), AssetControlStatus::active, Visibility()));
            if (categories.items.isEmpty() || categories.allCount == 0)
                throw std::runtime_error("no categories");
            return categoriesPath;
        }
        if (name == u"list") {
            // Two rows per page make a second page necessary. The cursor of the first must be
            // there, and the page fetched with it must start with another asset, or paging would
            // go round in a circle.
            const AssetControlPage page = run(
                api->list(std::nullopt, clientScope(QStringLiteral("1")), AssetControlStatus::all, Visibility(), 2));
            if (page.items.size() != 2 || !page.nextCursor)
                throw std::runtime_error("not a first page of two");
            const AssetControlPage next = run(
                api->list(page.nextCursor, clientScope(QStringLiteral("1")), AssetControlStatus::all, Visibility(), 2));
            if (next.items.isEmpty() || next.items.first().id == page.items.first().id)
                throw std::runtime_error("the next page repeats the first");
            return assetsPath;
        }
        if (name == u"listFiltered") {
            // The minus in front of the field name asks for descending order and has to reach the
            // query unchanged.
            const AssetControlPage page =
                run(api->listFiltered(QStringLiteral("all"), std::nullopt, QString(), AssetControlScope::all(),
                                      QStringLiteral("-name"), AssetControlStatus::deactivated, Visibility(), 5));
            if (page.items.isEmpty())
                throw std::runtime_error("no deactivated assets");
            return assetsPath;
        }
        if (name == u"detail") {
            if (run(api->detail(ids[0])).item.id != ids[0])
                throw std::runtime_error("another asset");
            return assetPath(ids[0]);
        }
        if (name == u"loadEditor") {
            // Compared with the simulator's own record, so a revision that is merely present in
            // the reply is not enough.
            if (run(api->loadEditor(ids[0])).revision != rig().revisionOf(ids[0]))
                throw std::runtime_error("another revision");
            return assetPath(ids[0]) + QStringLiteral("edit/");
        }
        if (name == u"loadNewEditor") {
            // Nothing is compared: a reply the client cannot accept makes `run` throw, and that is
            // the check.
            run(api->loadNewEditor(site));
            return createPath;
        }
        if (name == u"saveEditor") {
            // Read ahead of the save, since afterwards the simulator reports the new revision. The
            // returned one must differ from this and equal the simulator's current one, which
            // rules out both an unchanged and an invented value.
            const QString before = rig().revisionOf(ids[0]);
            const AssetControlEditorData saved =
                run(api->saveEditor(ids[0], before, Json{{"name", "Renamed by the client test"}}));
            if (saved.revision == before || saved.revision != rig().revisionOf(ids[0]))
                throw std::runtime_error("the save did not move the revision on");
            return assetPath(ids[0]) + QStringLiteral("edit/");
        }
        if (name == u"createAsset") {
            // Shares its path with loadNewEditor; the method column, POST here and GET there,
            // tells the two requests apart. The same holds for saving and loading an editor.
            const AssetControlDetail created =
                run(api->createAsset(Json{{"reference", "NEW-1"}, {"name", "A new trailer"}}, site));
            if (created.item.siteId != site || created.item.reference != u"NEW-1")
                throw std::runtime_error("not the asset asked for");
            return createPath;
        }
        if (name == u"loadBulkOptions") {
            // A bulk call names each asset together with the revision the caller last saw, so the
            // platform can notice a change made in between.
            const QList<AssetControlRevision> revisions{{ids[0], rig().revisionOf(ids[0])},
                                                        {ids[1], rig().revisionOf(ids[1])}};
            if (run(api->loadBulkOptions(revisions)).sites.isEmpty())
                throw std::runtime_error("no sites for one client's assets");
            return bulkOptionsPath;
        }
        if (name == u"bulkMutate") {
            const QList<AssetControlRevision> revisions{{ids[0], rig().revisionOf(ids[0])},
                                                        {ids[1], rig().revisionOf(ids[1])}};
            // The number of items is compared with the number asked for, so a change applied to
            // one asset alone does not pass.
            const AssetControlBulkResult result = run(api->bulkMutate(revisions, QStringLiteral("deactivate")));
            if (result.items.size() != 2)
                throw std::runtime_error("not every asset changed");
            return bulkPath;
        }
        if (name == u"readHistoryJson") {
            // The option map becomes the query, which the table checks as `page=1`.
            const Json page = run(api->readHistoryJson(ids[0], QStringLiteral("changes"), {{"page", "1"}}));
            if (!page.contains("items"))
                throw std::runtime_error("not a page of changes");
            return assetPath(ids[0]) + QStringLiteral("changes/");
        }
        if (name == u"readStatsTiles") {
            if (!run(api->readStatsTiles(ids[0])).contains(QStringLiteral("stats-tile")))
                throw std::runtime_error("no tiles");
            return statsPath;
        }
        if (name == u"readStatsTile") {
            // `colour` is a name the client does not know, put beside a valid one. The call must
            // still go through and the tile must show the window of 30 days.
            const QMap<QString, QString> options{{QStringLiteral("window"), QStringLiteral("30d")},
                                                 {QStringLiteral("colour"), QStringLiteral("red")}};
            if (!run(api->readStatsTile(ids[0], QStringLiteral("fuel"), options)).contains(u"data-window=\"30d\""))
                throw std::runtime_error("not the window asked for");
            return statsTilePath;
        }
        if (name == u"emailStatsReport") {
            // The path is taken from the client's own list of e-mail paths and handed back to the
            // caller, so the request is looked up under the path that was really used.
            AssetStatEmail email{NativeAssetControlApi::statsEmailPaths().first(),
                                 {{QStringLiteral("report"), QStringLiteral("summary")},
                                  {QStringLiteral("recipient"), QStringLiteral("fleet@example.com")}}};
            run(api->emailStatsReport(ids[0], email));
            return email.actionPath;
        }
        // Reached when a name in the table has no branch above; the caller reports it like a
        // failed operation.
        throw std::logic_error("unknown operation");
    }

private slots:
    // Qt Test calls the first of these once ahead of the tests, the second once after them and
    // `cleanup` after each row. State set in the simulator is therefore meant to last for one row.
    void initTestCase() { m_rig = std::make_unique<AssetControlClientRig>(); }
    void cleanupTestCase() { m_rig.reset(); }
    void cleanup() { rig().reset(); }

    // The query column is the decoded text in the exact order the client writes it. An empty one
    // means that the query of that row is not compared.
    void everyOperationReachesItsEndpointAndAcceptsTheReply_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("query");
        // A default Visibility is not left out but written in full: the five client statuses and
        // both flags as 1.
        QTest::newRow("bootstrap") << "bootstrap" << QByteArray("GET")
                                   << "client_statuses=0,1,2,3,4&show_deactivated_customers=1&show_deactivated_sites=1";
        // No search item appears between `category` and `client_statuses`, which is the proof that
        // the blank search was dropped.
        QTest::newRow("summary, search trimmed away")
            << "summary" << QByteArray("GET")
            << "scope=client&id=1&status=all&category=all&client_statuses=0,1,2,3,4&show_deactivated_customers=1"
               "&show_deactivated_sites=1";
        QTest::newRow("categories") << "categories" << QByteArray("GET")
                                    << "scope=all&status=active&client_statuses=0,1,2,3,4"
                                       "&show_deactivated_customers=1&show_deactivated_sites=1";
        // This operation sends two requests, and the second carries a cursor the table cannot know
        // in advance.
        QTest::newRow("list, two pages") << "list" << QByteArray("GET") << QString();
        QTest::newRow("listFiltered") << "listFiltered" << QByteArray("GET")
                                      << "scope=all&status=deactivated&limit=5&sort=-name&category=all"
                                         "&client_statuses=0,1,2,3,4&show_deactivated_customers=1"
                                         "&show_deactivated_sites=1";
        QTest::newRow("detail") << "detail" << QByteArray("GET") << QString();
        QTest::newRow("loadEditor, no visibility") << "loadEditor" << QByteArray("GET") << QString();
        QTest::newRow("loadNewEditor") << "loadNewEditor" << QByteArray("GET") << QString();
        QTest::newRow("saveEditor") << "saveEditor" << QByteArray("POST") << QString();
        QTest::newRow("createAsset") << "createAsset" << QByteArray("POST") << QString();
        QTest::newRow("loadBulkOptions") << "loadBulkOptions" << QByteArray("POST") << QString();
        QTest::newRow("bulkMutate") << "bulkMutate" << QByteArray("POST") << QString();
        QTest::newRow("readHistoryJson") << "readHistoryJson" << QByteArray("GET") << "page=1";
        QTest::newRow("readStatsTiles") << "readStatsTiles" << QByteArray("GET") << QString();
        QTest::newRow("readStatsTile, unknown option dropped") << "readStatsTile" << QByteArray("GET") << QString();
        QTest::newRow("emailStatsReport") << "emailStatsReport" << QByteArray("POST") << QString();
    }

    // Runs the named operation, then asks the simulator for the last request on the returned path
    // and compares method and query. The simulator's view counts here, as a client could report
    // success without having sent what was expected.
    void everyOperationReachesItsEndpointAndAcceptsTheReply()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, method);
        QFETCH(QString, query);
        // The total must have grown by the end, which shows that the row itself sent something and
        // did not merely find an older request.
        const int before = rig().totalRequests();
        QString path;
        // An exception thrown through a test slot would not be reported as an ordinary failure of
        // this row, so it is caught and its text passed on.
        try {
            path = runOperation(operation);
        } catch (const std::exception& error) {
            QFAIL(error.what());
        }
        const std::optional<sim::SimRequest> last = rig().lastRequest(path);
        QVERIFY(last);
        QCOMPARE(last->method, method);
        // Fully decoded, so that commas and similar characters are compared as plain text, however
        // they were escaped on the wire.
        if (!query.isEmpty())
            QCOMPARE(last->query.toString(QUrl::FullyDecoded), query);
        QVERIFY(rig().totalRequests() > before);
    }

    // One option per row, with a value at or beyond the edge of what its name accepts. Refused
    // options are dropped without an error, so `kept` is false for them.
    void theTileOptionsKeepOnlyTheirOwnForms_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a window") << "window"
                                  << "last_30" << true;
        // One character more than twenty, made of letters that would be fine in a shorter value;
        // the length alone is the reason to refuse it.
        QTest::newRow("a window of 21 characters") << "window"
                                                   << "abcdefghijklmnopqrstu" << false;
        // In Perl-style patterns `$` also matches before a closing line feed, so a pattern that
        // ends that way would let `7d` with a line feed through.
        QTest::newRow("a window ending in a line feed") << "window"
                                                        << "7d\n"
                                                        << false;
        QTest::newRow("a day") << "from"
                               << "2026-01-31" << true;
        // The first ten characters are a valid day, so the value must be matched as a whole and
        // not by its beginning.
        QTest::newRow("a day with a time") << "to"
                                           << "2026-01-31T00:00" << false;
        QTest::newRow("a limit") << "limit"
                                 << "250" << true;
        // With 250 accepted, 025 and 1000 mark the two edges: no zero in front and no more than
        // three digits.
        QTest::newRow("a limit with a leading zero") << "limit"
                                                     << "025" << false;
        QTest::newRow("a limit of four digits") << "limit"
                                                << "1000" << false;
        QTest::newRow("the rule's limit") << "limit_source"
                                          << "rule" << true;
        QTest::newRow("another limit source") << "limit_source"
                                              << "user" << false;
        QTest::newRow("a refresh") << "refresh"
                                   << "1" << true;
        QTest::newRow("a refresh of true") << "refresh"
                                           << "true" << false;
        // The tile's name is an argument of its own in readStatsTile and is not accepted as an
        // option.
        QTest::newRow("another option") << "tile"
                                        << "fuel" << false;
    }

    void theTileOptionsKeepOnlyTheirOwnForms()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(bool, kept);
        // The result is judged by whether the name is still there. With a single entry going in,
        // nothing else can account for the answer.
        const QMap<QString, QString> options = NativeAssetControlApi::statsOptions({{name, value}});
        QCOMPARE(options.contains(name), kept);
    }

    // Pairs an operation with a status and the exact words and flags that must come out. The same
    // status can read differently by the kind of call: 404 on one asset means the asset is gone,
    // while 404 on the bootstrap means the platform lacks the endpoint.
    void failuresAreWordedByStatusAndKindOfCall_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("conflict");
        // Added to failed writes the user can try again from the same form. The rows for 401, 409
        // and 501 go without it although they are writes.
        const QString kept = QStringLiteral(" Your changes have been kept.");
        // After a 500 the client cannot know whether the write was applied, so the text asks for a
        // reload and does not claim that nothing was saved.
        const QString notConfirmed = "The save could not be confirmed. Reload the asset before trying again." + kept;
        QTest::newRow("401 on a read") << "detail" << 401 << sessionChanged << false << true << false;
        QTest::newRow("401 on a write") << "saveEditor" << 401 << sessionChanged << false << true << false;
        QTest::newRow("405 on a read") << "detail" << 405 << serverUpdate << true << false << false;
        QTest::newRow("501 on a write") << "saveEditor" << 501 << serverUpdate << true << false << false;
        // A path without an asset in it should exist on any platform that supports the client, so
        // 404 here and on the bulk change counts as a need for a server update.
        QTest::newRow("404 on the bootstrap") << "bootstrap" << 404 << serverUpdate << true << false << false;
        QTest::newRow("404 on a bulk change") << "bulkMutate" << 404 << serverUpdate << true << false << false;
        // The one row with the conflict flag, which lets a caller offer a reload without having to
        // read the message.
        QTest::newRow("409 on a save") << "saveEditor" << 409
                                       << "These asset details changed. Reload the latest details before saving again."
                                       << false << false << true;
        QTest::newRow("400 on a read") << "loadEditor" << 400 << "Check the Asset Control search and try again."
                                       << false << false << false;
        QTest::newRow("422 on a write") << "saveEditor" << 422 << "Check the asset details and try again." + kept
                                        << false << false << false;
        QTest::newRow("403 on a read") << "detail" << 403 << "You do not have permission to view these assets." << false
                                       << false << false;
        QTest::newRow("403 on a write") << "saveEditor" << 403
                                        << "You do not have permission for this asset action." + kept << false << false
                                        << false;
        QTest::newRow("404 on an asset") << "detail" << 404 << "This asset is no longer available." << false << false
                                         << false;
        // The same status as for a single asset, but the list is asked for a scope, so the words
        // speak of the client, customer or site.
        QTest::newRow("404 on a page of assets")
            << "list" << 404
            << "This client, customer or site is no longer available. Refresh and choose another scope." << false
            << false << false;
        QTest::newRow("404 on the stats")
            << "readStatsTiles" << 404 << "This asset or its stats are no longer available." << false << false << false;
        QTest::newRow("500 on a read") << "detail" << 500
                                       << "Could not load Asset Control. Check your connection and try again." << false
                                       << false << false;
        QTest::newRow("500 on a write") << "saveEditor" << 500 << notConfirmed << false << false << false;
        // Sending an e-mail changes no asset, yet it is a write whose outcome is unknown and is
        // worded like a save.
        QTest::newRow("500 on an e-mail") << "emailStatsReport" << 500 << notConfirmed << false << false << false;
    }

    // Makes the chosen endpoint fail once the client is bootstrapped, runs the one matching call
    // and compares message, flags and status.
    void failuresAreWordedByStatusAndKindOfCall()
    {
        QFETCH(QString, operation);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, update);
        QFETCH(bool, session);
        QFETCH(bool, conflict);
        const QStringList ids = rig().assetsOf(1, 2);
        // Loading and saving an editor share a path, so the operation decides which of the two
        // calls meets the failure.
        const QMap<QString, QString> paths{
            {QStringLiteral("detail"), assetPath(ids[0])},
            {QStringLiteral("saveEditor"), assetPath(ids[0]) + QStringLiteral("edit/")},
            {QStringLiteral("loadEditor"), assetPath(ids[0]) + QStringLiteral("edit/")},
            {QStringLiteral("bootstrap"), bootstrapPath},
            {QStringLiteral("bulkMutate"), bulkPath},
            {QStringLiteral("list"), assetsPath},
            {QStringLiteral("readStatsTiles"), statsPath},
            {QStringLiteral("emailStatsReport"), NativeAssetControlApi::statsEmailPaths().first()}};
        const auto api = rig().client();
        // The write's token comes first, so that only the call itself meets the failure.
        run(api->bootstrap());
        // Set after the bootstrap above. In the bootstrap row that first call succeeds and the
        // second, made below, meets the failure.
        rig().sim().control().failEndpoint(paths.value(operation), status);
        // Filled on whichever branch runs: the last `else` takes the one name left in the table,
        // the e-mail, so the value can be read below without a further test.
        std::optional<AssetControlException> error;
        if (operation == u"detail")
            error = failureOf<AssetControlException>(api->detail(ids[0]));
        else if (operation == u"loadEditor")
            error = failureOf<AssetControlException>(api->loadEditor(ids[0]));
        else if (operation == u"saveEditor")
            error = failureOf<AssetControlException>(
                api->saveEditor(ids[0], rig().revisionOf(ids[0]), Json{{"name", "Changed"}}));
        else if (operation == u"bootstrap")
            error = failureOf<AssetControlException>(api->bootstrap());
        else if (operation == u"bulkMutate")
            error = failureOf<AssetControlException>(
                api->bulkMutate({{ids[0], rig().revisionOf(ids[0])}}, QStringLiteral("activate")));
        else if (operation == u"list")
            error = failureOf<AssetControlException>(
                api->list(std::nullopt, AssetControlScope::all(), AssetControlStatus::all, Visibility()));
        else if (operation == u"readStatsTiles")
            error = failureOf<AssetControlException>(api->readStatsTiles(ids[0]));
        else
            error = failureOf<AssetControlException>(api->emailStatsReport(
                ids[0], {paths.value(operation), {{QStringLiteral("recipient"), QStringLiteral("a@example.com")}}}));
        QCOMPARE(error->message(), message);
        QCOMPARE(error->flags().serverUpdateRequired, update);
        QCOMPARE(error->sessionLost(), session);
        QCOMPARE(error->flags().editConflict, conflict);
        // Not even the 401 rows count as a change of account: the cookie the app holds is still
        // the one the client started with.
        QVERIFY(!error->accountChanged());
        QCOMPARE(error->statusCode(), std::optional<int>(status));
    }

    // Each row is the inside of a JSON object with USER in place of the signed-in user's id. The
    // first four spoil the version, the other three the user.
    void repliesMustCarryTheEnvelopeOfThisAccount_data()
    {
        QTest::addColumn<QByteArray>("envelope");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("accountFlag");
        QTest::newRow("version 2") << QByteArray("\"version\": 2, \"website_user_id\": \"USER\"") << serverUpdate
                                   << true << false;
        // The number must be a JSON number equal to 1. Text that reads as 1 is refused, and so is
        // 1.5, which a conversion to an integer would have cut down to 1.
        QTest::newRow("version 1 as text")
            << QByteArray("\"version\": \"1\", \"website_user_id\": \"USER\"") << serverUpdate << true << false;
        QTest::newRow("version 1.5") << QByteArray("\"version\": 1.5, \"website_user_id\": \"USER\"") << serverUpdate
                                     << true << false;
        QTest::newRow("no version") << QByteArray("\"website_user_id\": \"USER\"") << serverUpdate << true << false;
        // The right user, but without quotes. The type counts as much as the value.
        QTest::newRow("the user as a number")
            << QByteArray("\"version\": 1, \"website_user_id\": USER") << accountChanged << false << true;
        // For a user 7 this gives "17": another id that ends in the right one, so comparing a part
        // of the text would not do.
        QTest::newRow("another user") << QByteArray("\"version\": 1, \"website_user_id\": \"1USER\"") << accountChanged
                                      << false << true;
        QTest::newRow("no user") << QByteArray("\"version\": 1") << accountChanged << false << true;
    }

    // Has the simulator answer an editor request with nothing but the envelope under test, and
    // checks how the client names the fault.
    void repliesMustCarryTheEnvelopeOfThisAccount()
    {
        QFETCH(QByteArray, envelope);
        QFETCH(QString, message);
        QFETCH(bool, update);
        QFETCH(bool, accountFlag);
        const QString id = rig().assetsOf(1, 1).first();
        // The search for USER minds case, so the lower-case `user` within the member's name stays
        // as it is.
        envelope.replace("USER", rig().websiteUserId().toUtf8());
        // The body has none of the editor's own members. The messages expected are still those of
        // the envelope, so it has to be checked ahead of the rest.
        rig().sim().control().answerRaw(assetPath(id) + QStringLiteral("edit/"), rawJson("{" + envelope + "}"));
        const auto error = failureOf<AssetControlException>(rig().client()->loadEditor(id));
        QCOMPARE(error.message(), message);
        QCOMPARE(error.flags().serverUpdateRequired, update);
        QCOMPARE(error.accountChanged(), accountFlag);
        // An account change counts as a lost session too, so the one column serves both flags. The
        // version rows have neither.
        QCOMPARE(error.sessionLost(), accountFlag);
    }

    // The same rule as in the table above, here met by a bootstrap the simulator writes itself.
    void aPlatformNamingTheUserAsANumberIsAnAccountChange()
    {
        rig().set([](sim::AssetControlLedger& ledger) { ledger.numericUserId = true; });
        const auto error = failureOf<AssetControlException>(rig().client()->bootstrap());
        QCOMPARE(error.message(), accountChanged);
        QVERIFY(error.sessionLost() && error.accountChanged());
    }

    // Once a client has worked with a session, another session value ends its use, and it must
    // notice that without asking the platform.
    void theFirstSessionIsPinned()
    {
        const QString id = rig().assetsOf(1, 1).first();
        const auto api = rig().client();
        // This call fixes the session. Without it the swap below would happen before the client
        // had anything to compare with.
        run(api->verifyAccount());
        const std::optional<QString> first = rig().session().value;
        // Puts a newly made session into the place the client reads it from, as a sign-in
        // elsewhere in the app would.
        rig().session().value = signInOverHttp(rig().sim(), QStringLiteral("admin")).sessionId;
        const int before = rig().requests(assetPath(id));
        const auto error = failureOf<AssetControlException>(api->detail(id));
        // Put back ahead of the checks, because a failing QCOMPARE returns at once and would leave
        // the swapped session in the shared rig.
        rig().session().value = first;
        QCOMPARE(error.message(), accountChanged);
        QVERIFY(error.sessionLost() && error.accountChanged());
        // The count has not moved, so the asset was not requested under the other session.
        QCOMPARE(rig().requests(assetPath(id)), before);
    }

    // The counterpart of the test above: the session is swapped while the request is under way, so
    // the client has to compare again when the reply arrives.
    void aSessionChangedDuringACallWinsOverItsReply()
    {
        const QString id = rig().assetsOf(1, 1).first();
        const auto api = rig().client();
        // Holds the reply back long enough for the swap to happen in between.
        rig().sim().control().delayEndpoint(assetPath(id), 300);
        const int before = rig().requests(assetPath(id));
        auto loading = start(api->detail(id));
        // Waits for the request to reach the simulator. Swapping earlier would have the call
        // refused before it is sent, which is another case.
        QVERIFY(waitUntil([&] { return rig().requests(assetPath(id)) == before + 1; }));
        const std::optional<QString> first = rig().session().value;
        rig().session().value = signInOverHttp(rig().sim(), QStringLiteral("dispatch")).sessionId;
        // The simulator was given no fault, so nothing is wrong with the reply itself; it is
        // refused because it belongs to a session the app no longer holds.
        const auto error = loading.failure<AssetControlException>();
        rig().session().value = first;
        QCOMPARE(error.message(), accountChanged);
        QVERIFY(error.sessionLost() && error.accountChanged());
    }

    // Here the platform ends the session and the app's cookie does not change. The result must be
    // the wording for an expired session, with no account change.
    void aSessionEndedOnThePlatformMidRunIsReported()
    {
        const QString id = rig().assetsOf(1, 1).first();
        const auto api = rig().client();
        run(api->detail(id));
        // The platform ends a session of its own; the cookie the app holds stays the same.
        const QString session = *rig().session().value;
        // The ledger ends the session when this path is asked for, so the first `detail` above
        // succeeds and the next one meets 401.
        rig().set([&](sim::AssetControlLedger& ledger) { ledger.endSessionOn = assetPath(id); });
        const auto error = failureOf<AssetControlException>(api->detail(id));
        QCOMPARE(error.message(), sessionChanged);
        QVERIFY(error.sessionLost());
        QVERIFY(!error.accountChanged());
        QCOMPARE(error.statusCode(), std::optional<int>(401));
        // The old session is dead, so the rig gets a new one for whatever runs next; the check
        // below makes sure that it really is another.
        rig().session().value = signInOverHttp(rig().sim(), QStringLiteral("admin")).sessionId;
        QVERIFY(rig().session().value != session);
    }

    // The default visibility hides nothing, so a platform that refuses the filter can be asked
    // once more without it and the answer means the same.
    void anOlderPlatformIsAskedAgainWithoutTheVisibilityFilter()
    {
        rig().set([](sim::AssetControlLedger& ledger) { ledger.refuseVisibilityQuery = true; });
        const auto api = rig().client();
        const int before = rig().requests(summaryPath);
        const AssetControlSummary summary =
            run(api->summary(std::nullopt, QString(), AssetControlScope::all(), AssetControlStatus::all, Visibility()));
        QVERIFY(summary.total > 0);
        // Two requests for one call: the one refused with the filter and the one repeated without.
        // The last must lack the filter and still carry the scope.
        QCOMPARE(rig().requests(summaryPath), before + 2);
        const sim::SimRequest last = *rig().lastRequest(summaryPath);
        QVERIFY(!last.query.hasQueryItem(QStringLiteral("client_statuses")));
        QCOMPARE(last.query.queryItemValue(QStringLiteral("scope")), QStringLiteral("all"));
    }

    // The counterpart for a filter that does hide something. Repeating the request without it
    // would bring rows the user had excluded, so the refusal is passed on.
    void aFilteredReadRefusedByThePlatformIsNotAskedAgain()
    {
        const auto api = rig().client();
        // Bootstrapped while the platform still takes the filter, so the client believes it is
        // supported and really sends it. The switch below has to come afterwards.
        run(api->bootstrap());
        rig().set([](sim::AssetControlLedger& ledger) { ledger.refuseVisibilityQuery = true; });
        const int before = rig().requests(assetsPath);
        const auto error = failureOf<AssetControlException>(
            api->list(std::nullopt, AssetControlScope::all(), AssetControlStatus::all, activeClientsOnly()));
        QCOMPARE(error.message(), QStringLiteral("Check the Asset Control search and try again."));
        // A single request, where the default visibility in the test above led to two.
        QCOMPARE(rig().requests(assetsPath), before + 1);
    }

    // What counts is what the client has learnt. In the first row the platform offers the feature,
    // but no bootstrap has told the client, so the filter is refused.
    void aVisibilityFilterNeedsAPlatformThatOffersIt_data()
    {
        QTest::addColumn<bool>("bootstrapFirst");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("before any bootstrap") << false << true << false;
        QTest::newRow("after a bootstrap without the feature") << true << false << false;
        QTest::newRow("after a bootstrap with the feature") << true << true << true;
    }

    // Asks for a filtered list and expects either a request that carries the filter or a refusal
    // made by the client alone.
    void aVisibilityFilterNeedsAPlatformThatOffersIt()
    {
        QFETCH(bool, bootstrapFirst);
        QFETCH(bool, offered);
        QFETCH(bool, accepted);
        rig().set([&](sim::AssetControlLedger& ledger) { ledger.features.hierarchyVisibility = offered; });
        const auto api = rig().client();
        if (bootstrapFirst)
            run(api->bootstrap());
        // Counted before the list call is made, so a request sent at any moment from then on would
        // show.
        const int before = rig().requests(assetsPath);
        auto listing = api->list(std::nullopt, AssetControlScope::all(), AssetControlStatus::all, activeClientsOnly());
        if (accepted) {
            run(std::move(listing));
            const sim::SimRequest last = *rig().lastRequest(assetsPath);
            QCOMPARE(last.query.queryItemValue(QStringLiteral("client_statuses")), QStringLiteral("0"));
            // The checks below are for the refused rows, and the listing has been moved from by
            // now.
            return;
        }
        const auto error = failureOf<AssetControlException>(std::move(listing));
        QCOMPARE(error.message(), filterUpdate);
        QVERIFY(error.flags().serverUpdateRequired);
        // Refused without a request: the platform was not given the chance to ignore the filter
        // and return too much.
        QCOMPARE(rig().requests(assetsPath), before);
    }

    // A reply may state the filter it was made with. One that names another filter describes other
    // data than was asked for and must not be shown.
    void aReplyWhoseFilterDiffersIsRefused()
    {
        const auto api = rig().client();
        run(api->bootstrap());
        const QString id = rig().assetsOf(1, 1).first();
        // Names clients of status 0 alone and leaves out deactivated sites, while the call below
        // asks for no such limits.
        const QByteArray visibility = "\"hierarchy_visibility\": {\"client_statuses\": [\"0\"], "
                                      "\"show_deactivated_customers\": true, \"show_deactivated_sites\": false}";
        rig().sim().control().answerRaw(assetPath(id), rig().reply(visibility));
        const auto error = failureOf<AssetControlException>(api->detail(id));
        QCOMPARE(error.message(), QStringLiteral("The server returned invalid asset data. Refresh and try again."));
        // No status, as HTTP itself went well and the fault lies in the content.
        QCOMPARE(error.statusCode(), std::nullopt);
    }

    // One asset and one scope the platform does not have, each told in its own words and neither
    // mistaken for an outdated server.
    void aMissingAssetOrScopeIsNoLongerAvailable()
    {
        const QStringList ids = rig().assetsOf(1, 2);
        rig().set([&](sim::AssetControlLedger& ledger) { ledger.missingAssets.insert(ids[0].toInt()); });
        const auto api = rig().client();
        const auto asset = failureOf<AssetControlException>(api->detail(ids[0]));
        QCOMPARE(asset.message(), QStringLiteral("This asset is no longer available."));
        QVERIFY(!asset.flags().serverUpdateRequired);
        // The second asset still loads through the same client, so a 404 for one asset leaves the
        // client usable.
        QCOMPARE(run(api->detail(ids[1])).item.id, ids[1]);
        // The id 999 stands for a client the simulator has no record of.
        const auto scope = failureOf<AssetControlException>(
            api->list(std::nullopt, clientScope(QStringLiteral("999")), AssetControlStatus::all, Visibility()));
        QCOMPARE(
            scope.message(),
            QStringLiteral("This client, customer or site is no longer available. Refresh and choose another scope."));
        QCOMPARE(scope.statusCode(), std::optional<int>(404));
    }

    // A 403 belongs to the asset it was given for. It must neither end the session nor bar the
    // next asset.
    void aForbiddenAssetIsRefusedAlone()
    {
        const QStringList ids = rig().assetsOf(1, 2);
        rig().set([&](sim::AssetControlLedger& ledger) { ledger.forbiddenAssets.insert(ids[0].toInt()); });
        const auto api = rig().client();
        const auto error = failureOf<AssetControlException>(api->loadEditor(ids[0]));
        QCOMPARE(error.message(), QStringLiteral("You do not have permission to view these assets."));
        QCOMPARE(error.statusCode(), std::optional<int>(403));
        QCOMPARE(run(api->loadEditor(ids[1])).assetId, ids[1]);
    }

    // A write needs a token that comes with the bootstrap. Two writes begun before there is one
    // must wait for the same bootstrap.
    void writesStartedTogetherShareOneBootstrap()
    {
        const QStringList ids = rig().assetsOf(1, 2);
        const auto api = rig().client();
        const int before = rig().requests(bootstrapPath);
        // Both are started before either is waited for. Run one after the other, the second would
        // find the token in place and the test would show nothing.
        auto first = start(api->saveEditor(ids[0], rig().revisionOf(ids[0]), Json{{"name", "First"}}));
        auto second = start(api->saveEditor(ids[1], rig().revisionOf(ids[1]), Json{{"name", "Second"}}));
        QCOMPARE(first.get().assetId, ids[0]);
        QCOMPARE(second.get().assetId, ids[1]);
        // One more than before; had each write fetched its own token, it would be two.
        QCOMPARE(rig().requests(bootstrapPath), before + 1);
    }

    // A bootstrap that failed must not be kept as the shared one, or no later write of this client
    // could succeed.
    void aFailedTokenBootstrapIsTriedAgainByTheNextWrite()
    {
        const QString id = rig().assetsOf(1, 1).first();
        const auto api = rig().client();
        rig().sim().control().failEndpoint(bootstrapPath, 503);
        const auto error =
            failureOf<AssetControlException>(api->saveEditor(id, rig().revisionOf(id), Json{{"name", "Once"}}));
        // The wording is that of a failed read, with nothing about a save, since the bootstrap
        // failed and the save itself was not sent.
        QCOMPARE(error.message(), QStringLiteral("Could not load Asset Control. Check your connection and try again."));
        // Taken after the failed attempt, so the one request counted below is the second write's
        // own.
        const int before = rig().requests(bootstrapPath);
        QCOMPARE(run(api->saveEditor(id, rig().revisionOf(id), Json{{"name", "Twice"}})).assetId, id);
        QCOMPARE(rig().requests(bootstrapPath), before + 1);
    }

    // The bootstrap says whether assets can be managed. Without that feature a write ends on the
    // client's side, here shown with the stats e-mail.
    void aPlatformWithoutManagementRefusesWritesBeforeSendingThem()
    {
        rig().set([](sim::AssetControlLedger& ledger) { ledger.features.management = false; });
        const QString id = rig().assetsOf(1, 1).first();
        const auto api = rig().client();
        const QString email = NativeAssetControlApi::statsEmailPaths().first();
        // Counts the e-mail path alone; the client is free to bootstrap in order to learn of the
        // missing feature.
        const int before = rig().requests(email);
        const auto error = failureOf<AssetControlException>(
            api->emailStatsReport(id, {email, {{QStringLiteral("recipient"), QStringLiteral("a@example.com")}}}));
        QCOMPARE(error.message(), QStringLiteral("A server update is required to manage assets natively."));
        QVERIFY(error.flags().serverUpdateRequired);
        QCOMPARE(rig().requests(email), before);
    }

    // Enrolment calls go through an asset-control client and must follow its rules: its context in
    // the query, its session in the cookie and its refusal after a swap.
    void tagEnrolmentNamesAssetControlUnderThePinnedSession()
    {
        const QString optionsPath = QStringLiteral("/beacons/onboarding/options/");
        const QString enrolPath = QStringLiteral("/beacons/onboarding/enroll/");
        const auto api = rig().client();
        const BeaconEnrollmentApi enrolment = BeaconEnrollmentApi::forAssetControl(*api);
        // No options are passed in, so the context found in the query below was added by the
        // enrolment object. This first call also fixes the session.
        const Json options = run(enrolment.options({}));
        QVERIFY(options.contains("sites"));
        const sim::SimRequest asked = *rig().lastRequest(optionsPath);
        QCOMPARE(asked.query.queryItemValue(QStringLiteral("context")), QStringLiteral("asset_control"));
        QCOMPARE(asked.cookie(QStringLiteral("sessionid")), *rig().session().value);

        const std::optional<QString> first = rig().session().value;
        rig().session().value = signInOverHttp(rig().sim(), QStringLiteral("admin")).sessionId;
        const int before = rig().requests(enrolPath);
        // The error has the asset-control type although the call is an enrolment, so a caller
        // handles one kind of session failure.
        const auto error = failureOf<AssetControlException>(enrolment.enroll(Json{{"site_id", "11"}}));
        rig().session().value = first;
        QCOMPARE(error.message(), accountChanged);
        QCOMPARE(rig().requests(enrolPath), before);
    }

    // Calling a closed client is a mistake of the calling code. It comes as a std::logic_error
    // from the client underneath and is not dressed up as a failure to load assets.
    void aClosedClientFailsWithThePlatformClientsOwnError()
    {
        const QString id = rig().assetsOf(1, 1).first();
        const auto api = rig().client();
        run(api->bootstrap());
        api->close();
        QVERIFY(api->isClosed());
        const int before = rig().totalRequests();
        QCOMPARE(QString::fromUtf8(failureOf<std::logic_error>(api->detail(id)).what()),
                 QStringLiteral("Live map API is closed."));
        // Nothing went out, on whatever path.
        QCOMPARE(rig().totalRequests(), before);
    }

    // The pages differ in scope, status, order and length. An empty client means the whole fleet.
    void aPageReadFromItsTextIsThePageTheStrictReaderReads_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<int>("limit");
        QTest::newRow("a client's first page") << "1"
                                               << "all"
                                               << "reference" << 7;
        QTest::newRow("the deactivated by name, down") << QString() << "deactivated"
                                                       << "-name" << 5;
        QTest::newRow("a full page by status") << QString() << "all"
                                               << "status" << 100;
    }

    // The client reads a page straight from the reply's text, while fromJson reads a decoded tree.
    // Both are given the same request, and each row and count must agree.
    void aPageReadFromItsTextIsThePageTheStrictReaderReads()
    {
        QFETCH(QString, client);
        QFETCH(QString, status);
        QFETCH(QString, sort);
        QFETCH(int, limit);
        const AssetControlScope scope = client.isEmpty() ? AssetControlScope::all() : clientScope(client);
        const auto api = rig().client();
        const AssetControlPage page =
            run(api->listFiltered(QStringLiteral("all"), std::nullopt, QString(), scope, sort,
                                  assetControlStatusFromWire(status), Visibility(), limit));
        // The same request again, its body decoded whole and read from the tree.
        LiveMapQueryItems query;
        // Taken from what the simulator received and not written out again, so the two requests
        // cannot drift apart. Decoded here because the items are encoded anew when they are sent.
        for (const auto& [name, value] : rig().lastRequest(assetsPath)->query.queryItems(QUrl::FullyDecoded))
            query.append({name, value});
        const AssetControlPage strict = AssetControlPage::fromJson(
            run(api->client().getJsonWithSession(RequestContext{}, assetsPath, *rig().session().value, query)));
        // Without this, two empty pages would agree and the loop below would compare nothing.
        QVERIFY(!page.items.isEmpty());
        QCOMPARE(page.items.size(), strict.items.size());
        // The helper returns a description of the first difference, and an empty text means there
        // is none. The sizes were compared above, so the index fits both lists.
        for (qsizetype i = 0; i < page.items.size(); ++i)
            QCOMPARE(assetRowDifference(page.items[i], strict.items[i]), QString());
        QCOMPARE(page.nextCursor, strict.nextCursor);
        QCOMPARE(page.counts, strict.counts);
        QCOMPARE(page.totalMatching, strict.totalMatching);
        // Scope and order are held against the request, which catches the case where both readers
        // agree on a wrong echo.
        QCOMPARE(page.scope.key(), scope.key());
        QCOMPARE(page.sort, sort);
    }

    // The same comparison of the two readers for the bootstrap, followed by a save that shows the
    // members outside the hierarchy were read as well.
    void aBootstrapReadFromItsTextIsTheOneTheStrictReaderReads()
    {
        const auto api = rig().client();
        const AssetControlBootstrap bootstrap = run(api->bootstrap());
        // The query spells out what a default Visibility sends, so both replies are made for the
        // same filter.
        const AssetControlBootstrap strict = AssetControlBootstrap::fromJson(
            run(api->client().getJsonWithSession(RequestContext{}, bootstrapPath, *rig().session().value,
                                                 {{QStringLiteral("client_statuses"), QStringLiteral("0,1,2,3,4")},
                                                  {QStringLiteral("show_deactivated_customers"), QStringLiteral("1")},
                                                  {QStringLiteral("show_deactivated_sites"), QStringLiteral("1")}})));
        // More than three nodes, so the loop below has parents and children to compare.
        QVERIFY(bootstrap.scopes.size() > 3);
        QCOMPARE(bootstrap.scopes, strict.scopes);
        for (qsizetype i = 0; i < bootstrap.scopes.size(); ++i) {
            // Name, counts and parent are compared by themselves, so the test does not lean on
            // what equality of scopes covers.
            QCOMPARE(bootstrap.scopes[i].name(), strict.scopes[i].name());
            QCOMPARE(bootstrap.scopes[i].assetCounts(), strict.scopes[i].assetCounts());
            QCOMPARE(bootstrap.scopes[i].parentKey(), strict.scopes[i].parentKey());
        }
        QCOMPARE(bootstrap.features, strict.features);
        QCOMPARE(bootstrap.assetCounts, strict.assetCounts);
        QVERIFY(api->supportsHierarchyVisibility());
        // The token came with the bootstrap's other members: a save needs no second bootstrap.
        const QString id = rig().assetsOf(1, 1).first();
        const int before = rig().requests(bootstrapPath);
        QCOMPARE(run(api->saveEditor(id, rig().revisionOf(id), Json{{"name", "Saved with the token"}})).assetId, id);
        QCOMPARE(rig().requests(bootstrapPath), before);
    }

    // Faults of syntax lead to one message, values the client does not know to another, and a
    // wrong version to the server update, whatever else is wrong.
    void aSpoiltPageOrBootstrapIsToldAsBefore_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        // The fault's name goes into the row's title and also into the column that `spoilt` is
        // given, so the two cannot differ.
        for (const char* fault : {"cut short", "a name twice at the root", "text after the object", "a byte order mark",
                                  "a list at the root", "a bad escape in a row"})
            QTest::addRow("a page: %s", fault) << "list" << fault << couldNotLoad;
        QTest::newRow("a page: a row of another status") << "list"
                                                         << "a row of another status" << invalidData;
        // The envelope is checked before any row is read by the rules.
        QTest::newRow("a page: version 2 and a row of another status")
            << "list"
            << "version 2 and a row of another status" << serverUpdate;
        // Shorter than the list for pages: the byte order mark and the bad escape, which needs a
        // row's reference, are tried on a page alone.
        for (const char* fault : {"cut short", "a name twice at the root", "text after the object", "a list at the root"})
            QTest::addRow("a bootstrap: %s", fault) << "bootstrap" << fault << couldNotLoad;
        QTest::newRow("a bootstrap: a scope of another type") << "bootstrap"
                                                              << "a scope of another type" << invalidData;
        QTest::newRow("a bootstrap: version 2 and a scope of another type")
            << "bootstrap"
            << "version 2 and a scope of another type" << serverUpdate;
    }

    // Fetches a real reply, spoils it as the row says and has the simulator serve the result, so
    // that all but the one fault is as the platform writes it.
    void aSpoiltPageOrBootstrapIsToldAsBefore()
    {
        QFETCH(QString, operation);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        const auto api = rig().client();
        const bool page = operation == u"list";
        const QString path = page ? assetsPath : bootstrapPath;
        const LiveMapQueryItems query{{QStringLiteral("scope"), QStringLiteral("all")},
                                      {QStringLiteral("status"), QStringLiteral("all")},
                                      {QStringLiteral("limit"), QStringLiteral("50")}};
        // Fixes the session while the simulator still answers normally, so it is not this step
        // that meets the spoilt reply.
        run(api->verifyAccount());
        const QByteArray body =
            run(api->client().getBodyWithSession(RequestContext{}, path, *rig().session().value, page ? query : LiveMapQueryItems{}));
        const QByteArray bad = spoilt(body, fault);
        // Several faults are text replacements that do nothing if the text is not found. Such a
        // row would otherwise test an intact reply.
        QVERIFY(bad != body);
        rig().sim().control().answerRaw(path, rawJson(bad));
        const auto error = page ? failureOf<AssetControlException>(api->list(std::nullopt, AssetControlScope::all(),
                                                                             AssetControlStatus::all, Visibility()))
                                : failureOf<AssetControlException>(api->bootstrap());
        QCOMPARE(error.message(), message);
        // The reply arrived with a good status and was refused for its content. None of these
        // faults may be taken for an expired session either.
        QCOMPARE(error.statusCode(), std::nullopt);
        QCOMPARE(error.flags().serverUpdateRequired, message == serverUpdate);
        QVERIFY(!error.sessionLost());
    }

    // The columns are names and not scopes, because the ids are known only after the test has read
    // the hierarchy.
    void aCreatedAssetIsListedInItsOwnScopesOnly_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("listed");
        QTest::newRow("the whole fleet") << "all" << true;
        QTest::newRow("its client") << "client" << true;
        QTest::newRow("its customer") << "customer" << true;
        QTest::newRow("its site") << "site" << true;
        QTest::newRow("another site of its client") << "other site" << false;
        QTest::newRow("another client") << "other client" << false;
    }

    // Creates an asset at one site and searches for it by its reference in the scope of the row.
    // It must show up in each scope above that site and in none beside it.
    void aCreatedAssetIsListedInItsOwnScopesOnly()
    {
        QFETCH(QString, scope);
        QFETCH(bool, listed);
        const auto api = rig().client();
        const QString site = rig().siteOf(1);
        QString otherSite;
        QString otherClient;
        // The other site has the same customer, which makes it the nearest scope that must not
        // list the asset. With several candidates the last one is taken.
        for (const AssetControlScope& node : run(api->bootstrap()).scopes) {
            if (node.type() == u"site" && node.parentKey() == u"customer:1" && node.id() != site)
                otherSite = *node.id();
            if (node.type() == u"client" && node.id() != u"1")
                otherClient = *node.id();
        }
        // If the simulator's fleet lacked either, the rows for other scopes would prove nothing.
        QVERIFY(!otherSite.isEmpty() && !otherClient.isEmpty());
        const QMap<QString, AssetControlScope> scopes{
            {QStringLiteral("all"), AssetControlScope::all()},
            {QStringLiteral("client"), clientScope(QStringLiteral("1"))},
            {QStringLiteral("customer"), scopeOf(QStringLiteral("customer"), QStringLiteral("1"))},
            {QStringLiteral("site"), scopeOf(QStringLiteral("site"), site)},
            {QStringLiteral("other site"), scopeOf(QStringLiteral("site"), otherSite)},
            {QStringLiteral("other client"), clientScope(otherClient)}};
        // As the search text, this narrows the page to the new asset, so the size is 1 or 0
        // whatever else the scope holds.
        const QString reference = freshReference();
        const AssetControlDetail created =
            run(api->createAsset(Json{{"reference", reference.toStdString()}, {"name", "Listed trailer"}}, site));
        const AssetControlPage page =
            run(api->listFiltered(QStringLiteral("all"), std::nullopt, reference, scopes.value(scope),
                                  QStringLiteral("reference"), AssetControlStatus::all, Visibility(), 100));
        if (!listed) {
            QVERIFY(page.items.isEmpty());
            // The counts follow the search and scope as the rows do, so they must be zero as well
            // and not those of the whole scope.
            QCOMPARE(page.counts.value(AssetControlStatus::all), 0);
            return;
        }
        QCOMPARE(page.items.size(), 1);
        const AssetControlAsset& row = page.items.first();
        QCOMPARE(row.id, created.assetId);
        QCOMPARE(row.reference, reference);
        QCOMPARE(row.siteId, std::optional<QString>(site));
        // A new asset starts out ready for activation and not active; the count on the next line
        // agrees with it.
        QCOMPARE(row.status, AssetControlStatus::activationReady);
        QCOMPARE(page.counts.value(AssetControlStatus::activationReady), 1);
        // Its status's pages hold it; another status's do not.
        const auto ofStatus = [&](AssetControlStatus status) {
            // The same search limited to one status, so the filter on status is tested apart from
            // the scope.
            return run(api->list(std::nullopt, scopes.value(scope), status, Visibility(), 100, reference)).items.size();
        };
        QCOMPARE(ofStatus(AssetControlStatus::activationReady), 1);
        QCOMPARE(ofStatus(AssetControlStatus::active), 0);
    }

    // Creates one asset and compares the figures before and after. Differences are used because
    // the simulator's fleet gives the starting values.
    void aCreatedAssetCountsInItsScopesSummaryCategoriesAndHierarchy()
    {
        const auto api = rig().client();
        const QString site = rig().siteOf(1);
        const AssetControlScope siteScope = scopeOf(QStringLiteral("site"), site);
        // Both helpers send a new request when called, so the calls after the creation see the
        // changed platform.
        const auto categoriesNow = [&] { return run(api->categories(siteScope, AssetControlStatus::all, Visibility())); };
        const auto summaryNow = [&] {
            return run(api->summary(std::nullopt, QString(), siteScope, AssetControlStatus::all, Visibility()));
        };
        const AssetControlCategories categoriesBefore = categoriesNow();
        QVERIFY(!categoriesBefore.items.isEmpty());
        // Taken from the end of the list, and the same place is read again below, where the id is
        // compared before the count.
        const AssetControlCategory category = categoriesBefore.items.last();
        const AssetControlSummary before = summaryNow();
        const AssetControlBootstrap bootstrapBefore = run(api->bootstrap());

        // The asset gets a category but no name. The category is why the uncategorised count must
        // stay as it was.
        run(api->createAsset(Json{{"reference", freshReference().toStdString()},
                                  {"category_ids", {category.id.toStdString()}}},
                             site));

        const AssetControlSummary after = summaryNow();
        QCOMPARE(after.total, before.total + 1);
        QCOMPARE(after.activationReady, before.activationReady + 1);
        // The figures are independent splits of one total: with 10 assets before, the total goes
        // to 11, ready goes up by one and active stays. Not installed and not tracked go up by one
        // each.
        QCOMPARE(after.active, before.active);
        QCOMPARE(after.notInstalled, before.notInstalled + 1);
        QCOMPARE(after.installed, before.installed);
        QCOMPARE(after.notTracked, before.notTracked + 1);
        const AssetControlCategories categoriesAfter = categoriesNow();
        QCOMPARE(categoriesAfter.allCount, categoriesBefore.allCount + 1);
        QCOMPARE(categoriesAfter.uncategorisedCount, categoriesBefore.uncategorisedCount);
        QCOMPARE(categoriesAfter.items.last().id, category.id);
        // A category may come without a count, which is taken as zero before one is added.
        QCOMPARE(categoriesAfter.items.last().count, std::optional<qint64>(category.count.value_or(0) + 1));

        const AssetControlBootstrap bootstrap = run(api->bootstrap());
        // The growth of a node between the two bootstraps. A key missing from either throws in
        // bootstrapCounts.
        const auto grew = [&](const QString& key, AssetControlStatus status) {
            return bootstrapCounts(bootstrap, key).value(status) - bootstrapCounts(bootstrapBefore, key).value(status);
        };
        QCOMPARE(bootstrap.assetCounts->value(AssetControlStatus::all),
                 bootstrapBefore.assetCounts->value(AssetControlStatus::all) + 1);
        QCOMPARE(grew(siteScope.key(), AssetControlStatus::activationReady), 1);
        // The asset was created at a site, so the client above must grow with it, while the active
        // count of the customer stays.
        QCOMPARE(grew(QStringLiteral("client:1"), AssetControlStatus::all), 1);
        QCOMPARE(grew(QStringLiteral("customer:1"), AssetControlStatus::active), 0);

        // Counted over the pages of the whole fleet, the node holds what the bootstrap said.
        rig().set([](sim::AssetControlLedger& ledger) { ledger.scopeCounts = false; });
        // The bootstrap passed in is fetched after the switch above, so it has no scope counts of
        // its own to hand back.
        const AssetControlHierarchyCounts counted = run(loadAssetControlHierarchyCounts(
            *api, run(api->bootstrap()), [] { return true; }, Visibility()));
        // Checked for each status, not just the one that grew, against the counts the platform
        // gave earlier.
        for (const AssetControlStatus status : assetControlStatuses)
            QCOMPARE(counted.countFor(siteScope, status), std::optional<qint64>(bootstrapCounts(bootstrap, siteScope.key()).value(status)));
    }

    // Takes a created asset through loading, saving, listing and a late save, checking that one
    // revision runs through all of these.
    void aCreatedAssetIsEditedAsAnyOther()
    {
        const auto api = rig().client();
        const QString site = rig().siteOf(1);
        const QString reference = freshReference();
        const AssetControlDetail created =
            run(api->createAsset(Json{{"reference", reference.toStdString()}, {"name", "New trailer"}}, site));
        const AssetControlEditorData loaded = run(api->loadEditor(created.assetId));
        QCOMPARE(loaded.assetId, created.assetId);
        // The revision in the reply to the creation is the one the editor loads, so a save could
        // have used it directly.
        QCOMPARE(loaded.revision, created.item.revision);
        QCOMPARE(loaded.values.at("reference").get<std::string>(), reference.toStdString());
        QCOMPARE(loaded.values.at("site_id").get<std::string>(), site.toStdString());

        const AssetControlEditorData saved =
            run(api->saveEditor(created.assetId, loaded.revision, Json{{"name", "Renamed trailer"}}));
        QVERIFY(saved.revision != loaded.revision);
        QCOMPARE(saved.values.at("name").get<std::string>(), std::string("Renamed trailer"));
        // The list must already show the new name and the revision the save returned; a row kept
        // from before the save would fail here.
        const AssetControlPage page = run(api->list(std::nullopt, scopeOf(QStringLiteral("site"), site),
                                                    AssetControlStatus::all, Visibility(), 100, reference));
        QCOMPARE(page.items.size(), 1);
        QCOMPARE(page.items.first().name, QStringLiteral("Renamed trailer"));
        QCOMPARE(page.items.first().revision, saved.revision);
        // Uses the revision from before the first save, which the platform has since replaced.
        const auto late = failureOf<AssetControlException>(
            api->saveEditor(created.assetId, loaded.revision, Json{{"name", "Saved late"}}));
        QVERIFY(late.flags().editConflict);
        QCOMPARE(late.statusCode(), std::optional<int>(409));
    }

    // Puts a created asset and one of the simulator's own into the same bulk call, so that neither
    // kind is handled apart.
    void aCreatedAssetTakesPartInBulkChanges()
    {
        const auto api = rig().client();
        const QString site = rig().siteOf(1);
        const QString reference = freshReference();
        const AssetControlDetail created = run(api->createAsset(Json{{"reference", reference.toStdString()}}, site));
        const QString fleetAsset = rig().assetsOf(1, 1).first();
        const QList<AssetControlRevision> revisions{{created.assetId, created.item.revision},
                                                    {fleetAsset, rig().revisionOf(fleetAsset)}};
        const AssetControlBulkOptions options = run(api->loadBulkOptions(revisions));
        // Compared as sets, since the order of the ids is not part of the rule. The extra brackets
        // keep the comma within the braces from splitting the macro's arguments.
        QCOMPARE(QSet<QString>(options.assetIds.cbegin(), options.assetIds.cend()),
                 (QSet<QString>{created.assetId, fleetAsset}));
        QVERIFY(!options.sites.isEmpty());

        const AssetControlBulkResult result = run(api->bulkMutate(revisions, QStringLiteral("deactivate")));
        QCOMPARE(result.items.size(), 2);
        // Searched for in the whole fleet under the new status, which shows that the change was
        // stored and not only reported.
        const AssetControlPage page = run(api->list(std::nullopt, AssetControlScope::all(),
                                                    AssetControlStatus::deactivated, Visibility(), 100, reference));
        QCOMPARE(page.items.size(), 1);
        QCOMPARE(page.items.first().id, created.assetId);
        // The change raised its revision: the one it was created at is now a conflict.
        QVERIFY(page.items.first().revision != created.item.revision);
        // Sends the asset's first revision again. The bulk call has to report the conflict just as
        // a single save does.
        const auto late = failureOf<AssetControlException>(
            api->bulkMutate({{created.assetId, created.item.revision}}, QStringLiteral("activate")));
        QVERIFY(late.flags().editConflict);
    }

    // Two saves start from one loaded revision. The first moves the asset on, so the second must
    // be refused, or it would overwrite what it had not seen.
    void aStaleRevisionIsAConflict()
    {
        const QString id = rig().assetsOf(1, 1).first();
        const auto api = rig().client();
        const QString loaded = run(api->loadEditor(id)).revision;
        run(api->saveEditor(id, loaded, Json{{"name", "Saved elsewhere first"}}));
        const auto error = failureOf<AssetControlException>(api->saveEditor(id, loaded, Json{{"name", "Late"}}));
        QVERIFY(error.flags().editConflict);
        QCOMPARE(error.statusCode(), std::optional<int>(409));
    }

    // A change the platform applied whose reply never came is not sent again: sent twice, the
    // second would meet the first's new revision and report a conflict with itself.
    void aChangeWhoseReplyIsLostIsNotSentAgain_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("save") << "saveEditor";
        QTest::newRow("create") << "createAsset";
        QTest::newRow("bulk change") << "bulkMutate";
    }

    // The request arrives and the reply is dropped. The client must report a failure, not send the
    // change again, and not call it a conflict.
    void aChangeWhoseReplyIsLostIsNotSentAgain()
    {
        QFETCH(QString, operation);
        const QString id = rig().assetsOf(1, 1).first();
        // Read before the call: it goes out with the change and is later compared with the
        // simulator's record.
        const QString revision = rig().revisionOf(id);
        const auto api = rig().client();
        // The token is fetched now, so the dropped reply is that of the change itself.
        run(api->bootstrap());
        const QString path = operation == u"saveEditor" ? assetPath(id) + QStringLiteral("edit/")
            : operation == u"createAsset"               ? createPath
                                                        : bulkPath;
        const int before = rig().requests(path);
        // The simulator handles the request and then gives no answer, which to the client looks
        // the same as a change that was not applied.
        rig().sim().control().dropBeforeReply(path);
        std::optional<AssetControlException> error;
        if (operation == u"saveEditor")
            error = failureOf<AssetControlException>(api->saveEditor(id, revision, Json{{"name", "Lost reply"}}));
        else if (operation == u"createAsset")
            error = failureOf<AssetControlException>(
                api->createAsset(Json{{"reference", freshReference().toStdString()}}, rig().siteOf(1)));
        else
            error = failureOf<AssetControlException>(api->bulkMutate({{id, revision}}, QStringLiteral("deactivate")));
        QVERIFY(error);
        QVERIFY(!error->flags().editConflict);
        // Exactly one more request: none would mean that the change was not sent, two that it was
        // repeated.
        QCOMPARE(rig().requests(path), before + 1);
        // Left out for a creation, where `id` is an asset the call did not touch and its revision
        // has no reason to move.
        if (operation != u"createAsset")
            QVERIFY(rig().revisionOf(id) != revision); // it was applied
    }
};

// Hands the test over as a plain QObject, so that a runner needs neither this class nor its
// header.
std::unique_ptr<QObject> makeAssetControlClientTest()
{
    return std::make_unique<AssetControlClientTest>();
}

} // namespace vantorel

#include "test_asset_control_client.moc"
