/*
 * Runs the asset-control client against a simulated platform and checks which arguments it refuses
 * locally, what it sends otherwise, and how hierarchy counts are added up from asset pages. One
 * rig serves the whole class: it hands out clients, counts the requests that arrive and exposes
 * the platform's ledger. Most refusal tests go through one helper that compares the request count
 * before and after a call, so a refusal that comes only after a request does not pass. The
 * hierarchy tests switch the platform's own scope counts off in the ledger to force paging, and
 * therefore rely on the rig being reset after each test.
 */
#include "asset_control_client_rig.h"
#include "asset_control_tests.h"

#include <QTest>

namespace vantorel {

using namespace testing;

namespace {

using Visibility = AssetControlHierarchyVisibility;

// A stats form action the client accepts. Using it here means a refused "stats e-mail" call can
// only be due to the asset id.
const QString statsEmailPath = QStringLiteral("/asset-control-2/assets/stats/email/");

} // namespace

/// What the asset-control client refuses before anything is sent, and the hierarchy counts it
/// builds when the bootstrap does not carry them.
class AssetControlClientChecksTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<AssetControlClientRig> m_rig;
    // Valid only between initTestCase and cleanupTestCase, because the pointer is dereferenced
    // without a check.
    AssetControlClientRig& rig() { return *m_rig; }

    // Gives calls with different result types one common type, so callWithId can return any of
    // them. The task is taken by value and thus lives in this coroutine's own frame until the
    // wrapped call has finished; a reference could dangle once callWithId returns.
    template <typename T>
    static QCoro::Task<> awaited(QCoro::Task<T> task)
    {
        // The result is dropped, but an exception from the call is rethrown here and reaches
        // whoever runs the wrapper.
        co_await task;
    }

    /// The name of the argument `call` is refused for before anything is sent (empty for a value
    /// rule of no name); none when it ran, or when a request reached the platform.
    template <typename Call>
    std::optional<QString> refusedArgument(Call call)
    {
        // Taken before the call is even created, since a client method may throw while it is being
        // started and not only while it is awaited. Whatever the call does not need to prove, such
        // as a bootstrap, has to run before this point.
        const int before = rig().totalRequests();
        std::optional<QString> name;
        try {
            // The lambda is invoked inside the try as well, so arguments built within it, such as
            // a scope or a revision, may also be what refuses the value.
            run(call());
        } catch (const AssetControlArgumentError& error) {
            // This handler stands before the std::invalid_argument one: handlers are tried in
            // order, and the broader one would lose the name if the two types are related.
            name = error.name();
        } catch (const std::invalid_argument&) {
            // An empty name still fills the optional, which keeps "refused by an unnamed rule"
            // apart from "not refused". Other exception types are not caught and fail the test.
            name = QString();
        }
        // Compares totals over all paths, so a request to an unexpected page also voids the
        // refusal. For example, 3 requests before and 4 after gives nullopt even when the right
        // error was thrown.
        return rig().totalRequests() == before ? name : std::nullopt;
    }

    /// Starts the call with `id` in the given place; throws what the call throws.
    QCoro::Task<> callWithId(NativeAssetControlApi& api, const QString& place, const QString& id)
    {
        // A real asset and its current revision fill the places not under test, so that `id` is
        // the only bad argument. They are looked up while refusedArgument is already counting, so
        // these lookups must not add to the request total.
        const QString good = rig().assetsOf(1, 1).first();
        const QString revision = rig().revisionOf(good);
        if (place == u"detail")
            return awaited(api.detail(id));
        if (place == u"loadEditor")
            return awaited(api.loadEditor(id));
        if (place == u"saveEditor")
            return awaited(api.saveEditor(id, revision, Json{{"name", "x"}}));
        if (place == u"new editor's site")
            return awaited(api.loadNewEditor(id));
        if (place == u"new asset's site")
            return awaited(api.createAsset(Json{{"reference", "R"}}, id));
        // The site is a real one and the id becomes the only entry of the category list, so this
        // covers ids buried in a field map and not just direct parameters.
        if (place == u"new asset's category")
            return awaited(api.createAsset(Json{{"category_ids", {id.toStdString()}}}, rig().siteOf(1)));
        // The id under test sits in the selection itself here; the two places after it keep a good
        // selection and put the id in the target site or in the edited fields.
        if (place == u"bulk asset")
            return awaited(api.bulkMutate({{id, revision}}, QStringLiteral("activate")));
        if (place == u"bulk site")
            return awaited(api.bulkMutate({{good, revision}}, QStringLiteral("move"), Json::object(), id));
        if (place == u"bulk category")
            return awaited(
                api.bulkMutate({{good, revision}}, QStringLiteral("edit"), Json{{"category_ids", {id.toStdString()}}}));
        if (place == u"bulk options")
            return awaited(api.loadBulkOptions({{id, revision}}));
        if (place == u"list category")
            return awaited(api.listFiltered(id, std::nullopt, QString(), AssetControlScope::all(),
                                            QStringLiteral("reference"), AssetControlStatus::all, Visibility()));
        // The kind of history and the tile name below are ordinary values, again leaving the id as
        // the only reason to refuse.
        if (place == u"history")
            return awaited(api.readHistoryJson(id, QStringLiteral("changes"), {}));
        if (place == u"stats")
            return awaited(api.readStatsTiles(id));
        if (place == u"stats tile")
            return awaited(api.readStatsTile(id, QStringLiteral("fuel"), {}));
        if (place == u"stats e-mail")
            return awaited(
                api.emailStatsReport(id, {statsEmailPath, {{QStringLiteral("recipient"), QStringLiteral("a@b.co")}}}));
        // The scope is built inside the counted call. It makes no difference to the test whether
        // the scope's constructor or the summary call turns the id down.
        if (place == u"scope") {
            AssetControlScope::Fields fields;
            fields.type = QStringLiteral("site");
            fields.id = id;
            return awaited(
                api.summary(std::nullopt, QString(), AssetControlScope(fields), AssetControlStatus::all, Visibility()));
        }
        // A place misspelt in the data table must not look like a refusal. std::logic_error is the
        // base of std::invalid_argument, not the reverse, so refusedArgument lets it through and
        // the row fails.
        throw std::logic_error("unknown place");
    }

private slots:
    // One rig is built for the whole class; the tests share it and each creates its own client.
    void initTestCase() { m_rig = std::make_unique<AssetControlClientRig>(); }
    void cleanupTestCase() { m_rig.reset(); }
    // Qt Test calls this after every test function and after every data row. Without it, ledger
    // switches such as scopeCounts and the list of sent e-mails would carry over, and the
    // expectations of exactly 0 or 1 e-mail would depend on the order of the rows.
    void cleanup() { rig().reset(); }

    // Crosses 16 places with 5 malformed ids, giving 80 rows. A new client method that takes an id
    // needs an entry in this list and a branch of the same name in callWithId.
    void everyIdIsCheckedWholeBeforeItIsSent_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("id");
        const QStringList places{QStringLiteral("detail"),
                                 QStringLiteral("loadEditor"),
                                 QStringLiteral("saveEditor"),
                                 QStringLiteral("new editor's site"),
                                 QStringLiteral("new asset's site"),
                                 QStringLiteral("new asset's category"),
                                 QStringLiteral("bulk asset"),
                                 QStringLiteral("bulk site"),
                                 QStringLiteral("bulk category"),
                                 QStringLiteral("bulk options"),
                                 QStringLiteral("list category"),
                                 QStringLiteral("history"),
                                 QStringLiteral("stats"),
                                 QStringLiteral("stats tile"),
                                 QStringLiteral("stats e-mail"),
                                 QStringLiteral("scope")};
        // Each id slips past a common shortcut. A pattern ending in "$" can match before a final
        // line feed, "012" converts to the number 12, and "12/../7" begins with digits but would
        // change the request path. 2147483648 is 2^31, one more than a signed 32-bit integer
        // holds.
        const QList<std::pair<const char*, QString>> ids{{"ending in a line feed", QStringLiteral("12\n")},
                                                         {"ending in a carriage return", QStringLiteral("12\r")},
                                                         {"a leading zero", QStringLiteral("012")},
                                                         {"a path step", QStringLiteral("12/../7")},
                                                         {"beyond 32 bits", QStringLiteral("2147483648")}};
        for (const QString& place : places)
            for (const auto& [what, id] : ids)
                QTest::addRow("%s, %s", qPrintable(place), what) << place << id;
    }

    void everyIdIsCheckedWholeBeforeItIsSent()
    {
        QFETCH(QString, place);
        QFETCH(QString, id);
        const auto api = rig().client();
        // The bootstrap sends a request of its own, so it has to be finished before
        // refusedArgument starts counting.
        run(api->bootstrap());
        // Checks only that there was a refusal, because the name of the argument differs from
        // place to place.
        QVERIFY(refusedArgument([&] { return callWithId(*api, place, id); }));
    }

    // The other side of the 2147483648 row: 2^31 - 1 must get through. The platform has no such
    // asset, so the 404 shows that the answer came from there and not from a local check.
    void theLargestIdIsSent()
    {
        const auto api = rig().client();
        const auto error = failureOf<AssetControlException>(api->detail(QStringLiteral("2147483647")));
        QCOMPARE(error.statusCode(), std::optional<int>(404));
        QCOMPARE(rig().lastRequest(assetPath(QStringLiteral("2147483647")))->method, QByteArray("GET"));
    }

    // Each action resembles the accepted path or belongs to another page, and all must be refused.
    // A prefix test would let "email/x/" and "email/?to=all" through, and a suffix test would let
    // the address on another host through; only comparing the whole text refuses them all.
    void aStatsE_mailFormPostsOnlyToTheStatsPages_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("another page of the platform") << "/asset-control-2/assets/";
        QTest::newRow("the e-mail page without its slash") << "/asset-control-2/assets/stats/email";
        QTest::newRow("a page below it") << "/asset-control-2/assets/stats/email/x/";
        QTest::newRow("the e-mail page and a line feed") << "/asset-control-2/assets/stats/email/\n";
        QTest::newRow("the e-mail page with a query") << "/asset-control-2/assets/stats/email/?to=all";
        QTest::newRow("the e-mail page on another host") << "https://example.com/asset-control-2/assets/stats/email/";
        QTest::newRow("the e-mail page with no host") << "//example.com/asset-control-2/assets/stats/email/";
        QTest::newRow("the sign-out page") << "/logout/";
        QTest::newRow("no action") << "";
    }

    void aStatsE_mailFormPostsOnlyToTheStatsPages()
    {
        QFETCH(QString, action);
        const QString id = rig().assetsOf(1, 1).first();
        const auto api = rig().client();
        run(api->bootstrap());
        // The recipient is well formed, so the action alone decides the outcome.
        const AssetStatEmail email{action, {{QStringLiteral("recipient"), QStringLiteral("fleet@example.com")}}};
        QCOMPARE(refusedArgument([&] { return api->emailStatsReport(id, email); }),
                 std::optional<QString>(QStringLiteral("email")));
        // Starts at -1 so that 0 can only come from the ledger: if the function passed to set()
        // never ran, the comparison would fail.
        int sent = -1;
        rig().set([&](sim::AssetControlLedger& ledger) { sent = int(ledger.emails.size()); });
        QCOMPARE(sent, 0);
    }

    // The number is an index into statsEmailPaths(), where the report comes first and the single
    // tile second. Changing that order makes the row names wrong without failing the test.
    void aStatsE_mailReachesThePlatformWithItsAsset_data()
    {
        QTest::addColumn<int>("form");
        QTest::newRow("the report") << 0;
        QTest::newRow("one tile") << 1;
    }

    void aStatsE_mailReachesThePlatformWithItsAsset()
    {
        QFETCH(int, form);
        const QString id = rig().assetsOf(1, 1).first();
        const auto api = rig().client();
        // Taking the path from the client's own list ties the accepted actions to pages the
        // simulated platform really serves.
        const QString action = NativeAssetControlApi::statsEmailPaths().at(form);
        const QString page = run(api->emailStatsReport(
            id,
            {action,
             {{QStringLiteral("tile"), QStringLiteral("fuel")}, {QStringLiteral("recipient"), "ops@example.com"}}}));
        QVERIFY(page.contains(QStringLiteral("ops@example.com")));
        // The list is copied out of the ledger, so the checks below do not hold on to the
        // platform's state.
        QList<sim::StatsEmail> emails;
        rig().set([&](sim::AssetControlLedger& ledger) { emails = ledger.emails; });
        QCOMPARE(emails.size(), 1);
        QCOMPARE(emails.first().path, action);
        // The ledger keeps the asset as a number while the client works with text, hence the
        // conversion.
        QCOMPARE(emails.first().assetId, id.toInt());
        QCOMPARE(emails.first().recipient, QStringLiteral("ops@example.com"));
    }

    // The rows sit just outside the limits: 121 characters where 120 pass, and 0 and 101 assets
    // where a page holds 1 to 100. An empty argument name stands for the cursor rule, which
    // refuses without naming an argument.
    void searchesAndPageArgumentsAreCheckedBeforeSending_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("cursor");
        QTest::addColumn<QString>("argument");
        QTest::newRow("121 characters") << QString(121, QLatin1Char('a')) << 50 << QString() << "search";
        QTest::newRow("a tab") << "tip\ttruck" << 50 << QString() << "search";
        // Trimming would remove this line feed, so the refusal shows that control characters are
        // looked for in the text as it was typed.
        QTest::newRow("a line feed after the text") << "truck\n" << 50 << QString() << "search";
        QTest::newRow("no assets a page") << "" << 0 << QString() << "limit";
        QTest::newRow("101 assets a page") << "" << 101 << QString() << "limit";
        QTest::newRow("a cursor with a space") << "" << 50 << "o:1 0" << QString();
        QTest::newRow("a cursor ending in a line feed") << "" << 50 << "o:10\n" << QString();
    }

    void searchesAndPageArgumentsAreCheckedBeforeSending()
    {
        QFETCH(QString, search);
        QFETCH(int, limit);
        QFETCH(QString, cursor);
        QFETCH(QString, argument);
        const auto api = rig().client();
        QCOMPARE(refusedArgument([&] {
                     // An empty cursor column means the first page and is passed as no cursor at
                     // all, so the search and limit rows are not refused on account of the cursor.
                     return api->list(cursor.isEmpty() ? std::nullopt : std::optional<QString>(cursor),
                                      AssetControlScope::all(), AssetControlStatus::all, Visibility(), limit, search);
                 }),
                 std::optional<QString>(argument));
    }

    // The text is 2 + 120 + 1 = 123 characters long and still passes, so the limit of 120 applies
    // after the outer spaces are removed. Both the page's query and the request's "q" must carry
    // the trimmed text.
    void aSearchOf120CharactersIsSentTrimmed()
    {
        const QString text = QStringLiteral("  ") + QString(120, QLatin1Char('z')) + QStringLiteral(" ");
        const AssetControlPage page = run(rig().client()->list(std::nullopt, AssetControlScope::all(),
                                                               AssetControlStatus::all, Visibility(), 50, text));
        QCOMPARE(page.query, text.trimmed());
        QCOMPARE(rig().lastRequest(assetsPath)->query.queryItemValue(QStringLiteral("q")), text.trimmed());
    }

    // Every row breaks a rule about the selection or about what an operation may carry. The fields
    // are kept as JSON text so that each row can state them literally, including a null.
    void bulkArgumentsAreCheckedBeforeSending_data()
    {
        QTest::addColumn<int>("assets");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QString>("site");
        QTest::newRow("no assets") << 0 << false << "activate" << QByteArray("{}") << QString();
        QTest::newRow("101 assets") << 101 << false << "activate" << QByteArray("{}") << QString();
        QTest::newRow("one asset twice") << 2 << true << "activate" << QByteArray("{}") << QString();
        QTest::newRow("a move with fields") << 1 << false << "move" << QByteArray("{\"name\": \"x\"}") << "11";
        QTest::newRow("an edit without fields") << 1 << false << "edit" << QByteArray("{}") << QString();
        QTest::newRow("an activation with a site") << 1 << false << "activate" << QByteArray("{}") << "11";
        QTest::newRow("an edit with a null setting")
            << 1 << false << "edit" << QByteArray("{\"mobility\": null}") << QString();
        QTest::newRow("an unknown operation") << 1 << false << "delete" << QByteArray("{}") << QString();
    }

    void bulkArgumentsAreCheckedBeforeSending()
    {
        QFETCH(int, assets);
        QFETCH(bool, repeat);
        QFETCH(QString, operation);
        QFETCH(QByteArray, fields);
        QFETCH(QString, site);
        const auto api = rig().client();
        // Built outside the counted call on purpose: a revision that refused its own values here
        // would fail the test instead of passing for a refusal by bulkMutate.
        QList<AssetControlRevision> revisions;
        // With `repeat` both entries get id "5"; otherwise the ids run 1, 2, 3 and so on, so the
        // row of 101 assets contains no duplicate and fails on its number alone.
        for (int i = 0; i < assets; ++i)
            revisions.append({QString::number(repeat ? 5 : i + 1), QStringLiteral("r1")});
        QVERIFY(refusedArgument([&] {
            // A row with malformed JSON does not pass by accident, since a parse error is not a
            // std::invalid_argument.
            return api->bulkMutate(revisions, operation, Json::parse(fields.toStdString()),
                                   site.isEmpty() ? std::nullopt : std::optional<QString>(site));
        }));
    }

    // Loads the same hierarchy twice, first from counts in the bootstrap and then by paging, and
    // expects equal numbers.
    void hierarchyCountsByPagesAgreeWithThePlatformsOwn()
    {
        const auto api = rig().client();
        const AssetControlBootstrap counted = run(api->bootstrap());
        QVERIFY(counted.assetCounts);
        const int pagesBefore = rig().requests(assetsPath);
        const AssetControlHierarchyCounts own = run(loadAssetControlHierarchyCounts(
            *api, counted, [] { return true; }, Visibility()));
        // When the bootstrap carries the counts, no asset page may be fetched.
        QCOMPARE(rig().requests(assetsPath), pagesBefore);

        // The switch must come before the second bootstrap, because it is the bootstrap that tells
        // the loader whether counts are there.
        rig().set([](sim::AssetControlLedger& ledger) { ledger.scopeCounts = false; });
        const AssetControlBootstrap uncounted = run(api->bootstrap());
        const AssetControlHierarchyCounts paged = run(loadAssetControlHierarchyCounts(
            *api, uncounted, [] { return true; }, Visibility()));
        QVERIFY(rig().requests(assetsPath) > pagesBefore);
        // The loop below only asks for scopes the bootstrap lists; comparing the sizes also
        // catches entries for scopes it does not.
        QCOMPARE(paged.counts().size(), own.counts().size());
        for (const AssetControlScope& scope : counted.scopes)
            for (const AssetControlStatus status : assetControlStatuses)
                QCOMPARE(paged.countFor(scope, status), own.countFor(scope, status));
        QCOMPARE(paged.countFor(AssetControlScope::all(), AssetControlStatus::all),
                 std::optional<qint64>(counted.assetCounts->value(AssetControlStatus::all)));
    }

    // The callback lets a caller abandon a long count, for example when its view has moved on.
    // Abandoning must raise an error and not return a partial count.
    void hierarchyCountsStopWhenNoLongerWanted()
    {
        rig().set([](sim::AssetControlLedger& ledger) { ledger.scopeCounts = false; });
        const auto api = rig().client();
        const AssetControlBootstrap bootstrap = run(api->bootstrap());
        const int before = rig().requests(assetsPath);
        int asked = 0;
        // The answers are yes, yes, no. One page is fetched within the two yeses, and the third
        // answer stops the work before another request, hence `before + 1`.
        const auto error = failureOf<AssetControlException>(loadAssetControlHierarchyCounts(
            *api, bootstrap, [&] { return ++asked <= 2; }, Visibility()));
        QCOMPARE(error.message(), QStringLiteral("The asset hierarchy changed. Refresh to update counts."));
        QCOMPARE(rig().requests(assetsPath), before + 1);
    }

    // Feeds pages to the tally by hand, with no client, to control exactly what repeats between
    // them.
    void theTallyCountsAnAssetOnTwoPagesOnceAndRefusesACursorMetBefore()
    {
        AssetControlScope::Fields fields;
        fields.type = QStringLiteral("client");
        fields.id = QStringLiteral("4");
        const AssetControlScope client(fields);
        const auto asset = [](const char* id, AssetControlStatus status) {
            AssetControlAsset item;
            item.id = QString::fromLatin1(id);
            item.clientId = QStringLiteral("4");
            item.status = status;
            return item;
        };
        // The totals describe a fleet with one deactivated asset and the rest active: `all` 3
        // gives 2 active, and `all` 2 gives 1. The pages added below have to contain exactly such
        // a fleet.
        const auto page = [](QList<AssetControlAsset> items, std::optional<QString> next, qint64 all) {
            AssetControlPage built;
            built.items = std::move(items);
            built.nextCursor = std::move(next);
            built.counts = {{AssetControlStatus::all, all},
                            {AssetControlStatus::active, all - 1},
                            {AssetControlStatus::activationReady, 0},
                            {AssetControlStatus::deactivated, 1}};
            return built;
        };
        AssetControlHierarchyTally tally({client});
        tally.add(page({asset("1", AssetControlStatus::active), asset("2", AssetControlStatus::deactivated)},
                       QStringLiteral("c1"), 3));
        QCOMPARE(tally.next(), std::optional<QString>(QStringLiteral("c1")));
        // The platform moved on between pages and sends asset 2 again.
        tally.add(page({asset("2", AssetControlStatus::deactivated), asset("3", AssetControlStatus::active)},
                       std::nullopt, 3));
        // The pages list 2 + 2 = 4 rows for 3 assets. Counting rows would give 4 in all and 2
        // deactivated; counting by id gives 3 and 1, which agrees with the totals the pages state.
        const AssetControlHierarchyCounts counts = tally.finish();
        QCOMPARE(counts.countFor(client, AssetControlStatus::all), std::optional<qint64>(3));
        QCOMPARE(counts.countFor(client, AssetControlStatus::deactivated), std::optional<qint64>(1));
        QCOMPARE(counts.countFor(AssetControlScope::all(), AssetControlStatus::active), std::optional<qint64>(2));

        AssetControlHierarchyTally looping({client});
        looping.add(page({asset("1", AssetControlStatus::active)}, QStringLiteral("c1"), 2));
        try {
            // Both assets have arrived by now and the totals fit, so the cursor is the only thing
            // wrong. Following "c1" again would request the same page without end.
            looping.add(page({asset("2", AssetControlStatus::deactivated)}, QStringLiteral("c1"), 2));
            QFAIL("a cursor met before was followed");
        } catch (const AssetControlFormatError& error) {
            QCOMPARE(error.message(), QStringLiteral("Repeated hierarchy asset page."));
        }
    }

    // Each page is a complete reply that differs in one telling point, and the expected message
    // says which check has to notice it.
    void hierarchyCountsRefusePagesThatDoNotAddUp_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("message");
        const QByteArray counts =
            "\"counts\": {\"all\": 1, \"active\": 1, \"activation_ready\": 0, \"deactivated\": 0}";
        // Repeats the question the loader asks: all assets, no search, any status. Without it a
        // row could be refused for its echo and not for the point it is about.
        const QByteArray echo = "\"scope\": {\"type\": \"all\"}, \"query\": \"\", \"status\": \"all\"";
        QTest::newRow("counts another fleet")
            << QByteArray("\"counts\": {\"all\": 2, \"active\": 2, \"activation_ready\": 0, \"deactivated\": 0}, "
                          "\"items\": [], "
                          + echo)
            << "The asset hierarchy changed while loading.";
        // The list is empty although the totals say 1, so this page does not add up either.
        // Expecting the page message fixes that the sort is judged first.
        QTest::newRow("a page of another sort")
            << QByteArray(counts + ", \"items\": [], \"sort\": \"name\", " + echo) << "Invalid hierarchy asset page.";
    }

    void hierarchyCountsRefusePagesThatDoNotAddUp()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, message);
        // With counts in the bootstrap the loader would not fetch a page, and the prepared reply
        // would go unused.
        rig().set([](sim::AssetControlLedger& ledger) {
            ledger.scopeCounts = false;
            ledger.features.hierarchyVisibility = false;
        });
        const auto api = rig().client();
        const AssetControlBootstrap bootstrap = run(api->bootstrap());
        // Replaces the answer for the asset list only after the bootstrap has been read from the
        // simulated platform in the usual way.
        rig().sim().control().answerRaw(assetsPath, rig().reply(page));
        try {
            // Creating the task stands inside the try too, so an error is caught whether it
            // appears at the start or while the task runs.
            auto counting = loadAssetControlHierarchyCounts(
                *api, bootstrap, [] { return true; }, Visibility());
            run(std::move(counting));
            QFAIL("the counts were accepted");
        } catch (const AssetControlFormatError& error) {
            QCOMPARE(error.message(), message);
        }
    }
};

// Hands the test out as a plain QObject, so a runner needs no declaration of the class. The class
// exists only in this source file, which is why its moc output is included at the end.
std::unique_ptr<QObject> makeAssetControlClientChecksTest()
{
    return std::make_unique<AssetControlClientChecksTest>();
}

} // namespace vantorel

#include "test_asset_control_client_checks.moc"
