// The read models of asset control: the shared value rules, the bootstrap, summary, category and
// page replies, one asset row with its bounded snapshot, and an asset's detail.

#include "asset_control_model_fixtures.h"
#include "asset_control_row_checks.h"
#include "asset_control_tests.h"

#include "asset_control/asset_control_access.h"
#include "asset_control/asset_control_models.h"
#include "asset_control/asset_control_text_scan.h"

#include <QTest>

namespace vantorel {

using namespace model_tests;

namespace {

// These sentences are compared word for word, so rewording one in the models breaks the rows that
// expect it.
const QString badCount = QStringLiteral("Invalid asset count.");
const QString tooLarge = QStringLiteral("The asset snapshot is too large.");
const QString badValue = QStringLiteral("Invalid asset snapshot value.");

// A valid reply from which the tests make their variants. The counts agree, 6 = 3 + 1 + 2, and the
// scopes form a chain from client 2 over customer 3 to site 4. Changes address the scopes by
// position, so reordering them would alter what many rows test.
const char* bootstrap = R"({"version": 1, "website_user_id": "42",
    "capabilities": {"management_v1": true, "sorting": true, "categories": false, "bulk_limit": 50},
    "asset_counts": {"all": 6, "active": 3, "activation_ready": 1, "deactivated": 2},
    "scopes": [
      {"type": "client", "id": "2", "name": "Redgum Earthmoving", "account_status": "0", "account_status_known": true},
      {"type": "customer", "id": "3", "name": "Redgum North", "parent_type": "client", "parent_id": "2", "is_active": true},
      {"type": "site", "id": "4", "name": "Acacia Ridge yard", "parent_type": "customer", "parent_id": "3", "is_active": false}]})";

// Members without the surrounding braces, to be pasted into the summary and the category reply.
const char* echo = R"("scope": {"type": "client", "id": "2"}, "query": "tip", "status": "all")";

// A valid page of one row. The changes are applied after the row is in place, so a path such as
// /items/1 adds a second row beside it and /items replaces the list.
Json pageWith(const std::vector<Change>& changes)
{
    Json page = changed(R"({"version": 1, "website_user_id": "42", "next_cursor": "c:2", "sort": "-name",
        "category": "uncategorised", "total_matching": 1, "scope": {"type": "client", "id": "2"}, "query": "tip",
        "status": "all", "counts": {"all": 1, "active": 1, "activation_ready": 0, "deactivated": 0}, "items": []})");
    page["items"].push_back(changed(assetRow));
    return changed(std::move(page), changes);
}

/// The refusal of a page read from its tree and, in the words the client reads it in, from its
/// text; a row reads the same either way, so a test of one checks both.
QString pageRefusal(const Json& page)
{
    // Where the two readers disagree, the result is a combined sentence that equals no expected
    // refusal, so the comparison fails and shows both answers.
    const QString fromTree = refusalOf([&] { AssetControlPage::fromJson(page); });
    const QString fromText = refusalOf([&] { AssetControlPage::fromJsonText(encodeJson(page)); });
    return fromTree == fromText ? fromTree : QStringLiteral("tree: ") + fromTree + QStringLiteral("; text: ") + fromText;
}

/// A page of the one row `row`.
Json pageOf(Json row)
{
    Json page = pageWith({});
    page["items"] = Json::array();
    page["items"].push_back(std::move(row));
    return page;
}

// The snapshot is moved into the row and not set through a list of changes, so that a very deep
// one is not copied on the way.
Json rowWithSnapshot(Json snapshot)
{
    Json row = changed(assetRow);
    row["snapshot"] = std::move(snapshot);
    return row;
}

/// {"n": value}, moved in: a deep value is never copied, as a copy recurses.
Json holding(Json value)
{
    Json holder = Json::object();
    holder["n"] = std::move(value);
    return holder;
}

/// Both objects' members in one.
Json merged(Json first, const Json& second)
{
    // With the second argument true, objects present under the same key are merged and not
    // replaced. The callers' keys differ, so the count of values is that of both objects less one
    // root.
    first.update(second, true);
    return first;
}

/// `count` euro signs: three bytes each, one character.
std::string euros(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "\xe2\x82\xac";
    return text;
}

/// A snapshot nested `depth` levels below its root: {"n": {"n": ... 0}}.
Json nested(int depth)
{
    // Built from the inside outwards in a loop with moves, so building even 200,000 levels takes
    // no recursion. nested(0) is the bare number 0.
    Json value = 0;
    for (int i = 0; i < depth; ++i) {
        Json outer = Json::object();
        outer["n"] = std::move(value);
        value = std::move(outer);
    }
    return value;
}

/// An object of `lists` lists of `items` numbers each: 1 + lists * (1 + items) values.
Json wide(int lists, int items)
{
    // For example wide(4, 999) holds 1 + 4 * 1000 = 4,001 values, and wide(256, 0) is an object of
    // 256 empty lists.
    Json value = Json::object();
    for (int i = 0; i < lists; ++i)
        value["k" + std::to_string(i)] = repeated(Json(i), std::size_t(items));
    return value;
}

// The item is left null here because the row is a text of its own; detailWith() puts it in. Fuel
// has a unit but no value, which is a valid reading.
const char* detail = R"({"version": 1, "website_user_id": "42", "item": null,
    "readings": {"engine_hours": {"value": 1520.5, "unit": "h", "observed_at": "2024-05-01T10:00:00Z"},
                 "odometer_km": {"value": 88000, "unit": "km", "observed_at": "2024-05-01T10:00:00+10:00"},
                 "fuel_percent": {"unit": "%"}, "supply_voltage": {"value": 24.1, "unit": "V"}},
    "actions": [{"key": "map", "label": "Show on map", "path": "/map/?asset_id=12"},
                {"key": "web", "label": "Open", "path": "/asset-control-2/?asset_id=12"}]})";

// The row goes in before the changes are applied, so they can reach into it with paths such as
// /item/subscription_status/code.
Json detailWith(const std::vector<Change>& changes)
{
    Json base = changed(detail);
    base["item"] = changed(assetRow);
    return changed(std::move(base), changes);
}

} // namespace

// Most tests pair a table of changes to a valid reply with the sentence the reader must refuse it
// with. The expected text is a default QString, named fine, where the reply has to be accepted, so
// one comparison covers both outcomes and also catches a refusal for the wrong reason.
class TestAssetControlModels : public QObject
{
    Q_OBJECT

private slots:
    void checksValueRules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        const QString fine;
        const QString revision = QStringLiteral("Invalid asset revision.");
        const QString cursor = QStringLiteral("Invalid asset control cursor.");
        const QString sort = QStringLiteral("Invalid asset sort.");
        // Ids run from 1 to the largest signed 32-bit number and are written without leading
        // zeros, so that one asset has one spelling.
        QTest::newRow("id 2147483647") << "id" << "2147483647" << fine;
        QTest::newRow("id 2147483648") << "id" << "2147483648" << badId;
        QTest::newRow("id 0") << "id" << "0" << badId;
        QTest::newRow("id 012") << "id" << "012" << badId;
        // A pattern that ends in $ would let a single trailing line feed through; this row and the
        // one for revisions guard against that.
        QTest::newRow("id with a line feed after it") << "id" << "12\n" << badId;
        QTest::newRow("revision of 2048 characters") << "revision" << QString(2048, 'r') << fine;
        QTest::newRow("revision of 2049 characters") << "revision" << QString(2049, 'r') << revision;
        QTest::newRow("revision with every allowed sign") << "revision" << "Az09_:.-" << fine;
        QTest::newRow("empty revision") << "revision" << "" << revision;
        QTest::newRow("revision with a slash") << "revision" << "r/1" << revision;
        QTest::newRow("revision with a line feed after it") << "revision" << "r1\n" << revision;
        QTest::newRow("cursor") << "cursor" << "page:2" << fine;
        QTest::newRow("cursor with a space") << "cursor" << "page 2" << cursor;
        QTest::newRow("sort -status") << "sort" << "-status" << fine;
        QTest::newRow("sort device") << "sort" << "device" << fine;
        // One leading minus reverses the order; a second is refused, and so are names that are not
        // sort fields or differ in case.
        QTest::newRow("sort --name") << "sort" << "--name" << sort;
        QTest::newRow("sort by id") << "sort" << "id" << sort;
        QTest::newRow("sort Name") << "sort" << "Name" << sort;
        // A category filter is one of two fixed words or an id. Anything else is judged as an id,
        // which is why the misspelt word is refused with the sentence for ids.
        QTest::newRow("category all") << "category" << "all" << fine;
        QTest::newRow("category uncategorised") << "category" << "uncategorised" << fine;
        QTest::newRow("category 7") << "category" << "7" << fine;
        QTest::newRow("category uncategorized") << "category" << "uncategorized" << badId;
        QTest::newRow("category 07") << "category" << "07" << badId;
    }

    void checksValueRules()
    {
        QFETCH(QString, rule);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        // An accepted value has to come back unchanged, without trimming or normalising. A failed
        // comparison in here leaves the lambda alone, but the test is still marked as failed.
        QCOMPARE(refusalOf([&] {
                     QString accepted;
                     if (rule == u"id")
                         accepted = assetControlId(text);
                     else if (rule == u"revision")
                         accepted = assetControlRevision(text);
                     else if (rule == u"cursor")
                         accepted = assetControlCursor(text);
                     else if (rule == u"sort")
                         accepted = assetControlSort(text);
                     else
                         accepted = assetControlCategoryFilter(text);
                     QCOMPARE(accepted, text);
                 }),
                 refusal);
    }

    // Ids travel as JSON strings. A number is refused even where its digits would make a valid id.
    void anIdSentAsANumberIsRefused()
    {
        QCOMPARE(refusalOf([] { asset_control_values::identifier(Json(42)); }), badId);
        QCOMPARE(asset_control_values::identifier(Json("42")), QStringLiteral("42"));
    }

    void readsABootstrap()
    {
        const AssetControlBootstrap read = AssetControlBootstrap::fromJson(changed(bootstrap));
        QCOMPARE(read.scopes.size(), 3);
        // The key is made of the parent's type and id, in the form in which a scope names itself,
        // so a child can be matched to its parent.
        QCOMPARE(read.scopes[2].parentKey(), QStringLiteral("customer:3"));
        QVERIFY(read.features.management && read.features.sorting && !read.features.categories);
        QCOMPARE(read.features.bulkLimit, 50);
        QCOMPARE(read.assetCounts->value(AssetControlStatus::deactivated), 2);

        // Both members are optional, but they differ when absent: the features fall back to their
        // defaults, while the counts stay empty so that unknown is not mistaken for zero.
        const AssetControlBootstrap bare = AssetControlBootstrap::fromJson(
            changed(bootstrap, {erase("/capabilities"), erase("/asset_counts")}));
        QCOMPARE(bare.features, AssetControlFeatures());
        QVERIFY(!bare.assetCounts);
    }

    void appliesTheBootstrapRules_data()
    {
        QTest::addColumn<std::vector<Change>>("changes");
        QTest::addColumn<QString>("refusal");
        const QString fine;
        const QString scopes = QStringLiteral("Duplicate or invalid asset scopes.");
        const QString metadata = QStringLiteral("Missing hierarchy activation metadata.");
        // "all" is a valid scope for a page to echo, but not one the platform may list among its
        // nodes.
        QTest::newRow("the all scope among the scopes") << std::vector{set("/scopes/1", {{"type", "all"}})} << scopes;
        QTest::newRow("the same client twice") << std::vector{set("/scopes/1", {{"type", "client"}, {"id", "2"}})}
                                               << scopes;
        // Scopes are unique by type and id together, so customer:3 and site:3 may stand side by
        // side.
        QTest::newRow("a customer and a site of the same id") << std::vector{set("/scopes/2/id", "3")} << fine;
        QTest::newRow("a bulk limit of 100") << std::vector{set("/capabilities/bulk_limit", 100)} << fine;
        QTest::newRow("a bulk limit of 101") << std::vector{set("/capabilities/bulk_limit", 101)}
                                             << QStringLiteral("Invalid asset bulk limit.");
        // A negative limit already fails the general rule for counts and carries that sentence,
        // while 101 passes it and fails the rule for the limit.
        QTest::newRow("a bulk limit of -1") << std::vector{set("/capabilities/bulk_limit", -1)} << badCount;
        QTest::newRow("a feature flag as a text") << std::vector{set("/capabilities/sorting", "yes")}
                                                  << QStringLiteral("Invalid asset permission.");
        // null counts as an absent flag here, whereas a text in its place is refused.
        QTest::newRow("a null feature flag") << std::vector{set("/capabilities/sorting", nullptr)} << fine;
        QTest::newRow("capabilities as a list") << std::vector{set("/capabilities", Json::array())}
                                                << QStringLiteral("Invalid asset control response object.");
        QTest::newRow("a numeric website user id") << std::vector{set("/website_user_id", 42)} << badId;
        QTest::newRow("no scopes") << std::vector{erase("/scopes")} << badList;
        // The rows are all the same client, so this also fixes the order of the checks: the length
        // of the list is judged before duplicates are looked for.
        QTest::newRow("10,001 scopes") << std::vector{set("/scopes", repeated({{"type", "client"}, {"id", "2"}}, 10001))}
                                       << badList;
        // 5 against 3 + 1 + 2 = 6.
        QTest::newRow("lifecycle counts one short")
            << std::vector{set("/asset_counts/all", 5)} << QStringLiteral("Inconsistent lifecycle asset counts.");
        QTest::newRow("lifecycle counts without deactivated")
            << std::vector{erase("/asset_counts/deactivated")} << QStringLiteral("Invalid lifecycle asset counts.");
        // The hierarchy capability makes the activation metadata obligatory. The fixture does not
        // set it, so each of these rows switches it on and then takes one member away; the last
        // row of the table takes members away with the capability off and is accepted.
        QTest::newRow("hierarchy filters without a client's status")
            << std::vector{set("/capabilities/hierarchy_visibility_v1", true), erase("/scopes/0/account_status")}
            << metadata;
        QTest::newRow("hierarchy filters without a client's status flag")
            << std::vector{set("/capabilities/hierarchy_visibility_v1", true), erase("/scopes/0/account_status_known")}
            << metadata;
        QTest::newRow("hierarchy filters without a site's activation")
            << std::vector{set("/capabilities/hierarchy_visibility_v1", true), erase("/scopes/2/is_active")} << metadata;
        QTest::newRow("hierarchy filters with every node's metadata")
            << std::vector{set("/capabilities/hierarchy_visibility_v1", true)} << fine;
        QTest::newRow("no metadata without hierarchy filters")
            << std::vector{erase("/scopes/0/account_status"), erase("/scopes/2/is_active")} << fine;
    }

    void appliesTheBootstrapRules()
    {
        QFETCH(std::vector<Change>, changes);
        QFETCH(QString, refusal);
        const Json tree = changed(bootstrap, changes);
        // The reply is read as a tree and again as text, and both readers must refuse it in the
        // same words.
        QCOMPARE(refusalOf([&] { AssetControlBootstrap::fromJson(tree); }), refusal);
        QCOMPARE(refusalOf([&] { AssetControlBootstrap::fromJsonText(encodeJson(tree)); }), refusal);
    }

    // The summary splits 6 assets three ways: 3 + 1 + 2 by status, 4 + 2 by installation and 5 + 1
    // by tracking. Each split must add up to the total by itself, so the rows upset one at a time,
    // for example active 2, which gives 5.
    void appliesTheSummaryAndCategoryRules_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<std::vector<Change>>("changes");
        QTest::addColumn<QString>("refusal");
        const QString fine;
        const QString summary = QStringLiteral("Inconsistent asset summary counts.");
        const QString categories = QStringLiteral("Invalid asset category counts.");
        QTest::newRow("a summary") << "summary" << std::vector<Change>{} << fine;
        QTest::newRow("a summary whose statuses do not add up") << "summary"
                                                               << std::vector{set("/summary/active", 2)} << summary;
        QTest::newRow("a summary whose installed counts do not add up")
            << "summary" << std::vector{set("/summary/installed", 5)} << summary;
        QTest::newRow("a summary whose tracked counts do not add up")
            << "summary" << std::vector{set("/summary/not_tracked", 0)} << summary;
        QTest::newRow("a summary without a count") << "summary" << std::vector{erase("/summary/tracked")} << badCount;
        // The status is written activation_ready on the wire; the spelling in camel case is not
        // accepted.
        QTest::newRow("a summary of status activationReady")
            << "summary" << std::vector{set("/status", "activationReady")} << QStringLiteral("Invalid asset lifecycle.");
        QTest::newRow("a query of 121 characters") << "summary" << std::vector{set("/query", std::string(121, 'q'))}
                                                   << badText;
        QTest::newRow("a category filter 0") << "summary" << std::vector{set("/category", "0")} << badId;
        QTest::newRow("category counts") << "categories" << std::vector<Change>{} << fine;
        // Each count is held against the 6 of all_count singly and not as a sum: the fixture has 6
        // uncategorised and 6 Tippers at once and is accepted.
        QTest::newRow("more uncategorised than all") << "categories" << std::vector{set("/uncategorised_count", 7)}
                                                     << categories;
        QTest::newRow("a category over all") << "categories" << std::vector{set("/items/0/count", 7)} << categories;
        // A missing count here makes the whole category entry invalid, so the sentence is the one
        // for categories and not the one for counts.
        QTest::newRow("a category without its count")
            << "categories" << std::vector{erase("/items/0/count")} << QStringLiteral("Invalid or duplicate asset categories.");
        QTest::newRow("a category twice")
            << "categories" << std::vector{set("/items/1/id", "5")} << QStringLiteral("Invalid or duplicate asset categories.");
        QTest::newRow("a category of 601 characters")
            << "categories" << std::vector{set("/items/0/name", std::string(601, 'c'))} << badText;
    }

    void appliesTheSummaryAndCategoryRules()
    {
        QFETCH(QString, reply);
        QFETCH(std::vector<Change>, changes);
        QFETCH(QString, refusal);
        // The replies are put together from pieces so that both share the echoed scope, query and
        // status. They are kept as std::string because changed() is given a C string, which stays
        // valid only while its owner lives.
        const std::string summary = std::string(R"({"version": 1, "website_user_id": "42", "category": "all", )") + echo
            + R"(, "summary": {"total": 6, "active": 3, "activation_ready": 1, "deactivated": 2,
                "installed": 4, "not_installed": 2, "tracked": 5, "not_tracked": 1}})";
        const std::string categories = std::string(R"({"version": 1, "website_user_id": "42", )") + echo
            + R"(, "all_count": 6, "uncategorised_count": 6,
                "items": [{"id": "5", "name": "Tippers", "count": 6}, {"id": "6", "name": "Loaders", "count": 0}]})";
        // The inner comparisons run only when the reply was accepted, and make sure that it was
        // read and not merely let through.
        QCOMPARE(refusalOf([&] {
                     if (reply == u"summary")
                         QCOMPARE(AssetControlSummary::fromJson(changed(summary.c_str(), changes)).tracked, 5);
                     else
                         QCOMPARE(AssetControlCategories::fromJson(changed(categories.c_str(), changes)).items.size(), 2);
                 }),
                 refusal);
    }

    void readsAPage()
    {
        const AssetControlPage page = AssetControlPage::fromJson(pageWith({}));
        QCOMPARE(page.items.size(), 1);
        QCOMPARE(page.nextCursor, std::optional(QStringLiteral("c:2")));
        QCOMPARE(page.sort, QStringLiteral("-name"));
        QCOMPARE(page.category, QStringLiteral("uncategorised"));
        QCOMPARE(page.scope.key(), QStringLiteral("client:2"));
        QCOMPARE(page.totalMatching, std::optional<qint64>(1));
        // Without a sort or category the page reads as sorted by reference over all categories,
        // and without a cursor it is the last one.
        const AssetControlPage plain =
            AssetControlPage::fromJson(pageWith({erase("/sort"), erase("/category"), erase("/next_cursor")}));
        QCOMPARE(plain.sort, QStringLiteral("reference"));
        QCOMPARE(plain.category, QStringLiteral("all"));
        QVERIFY(!plain.nextCursor);
    }

    void appliesThePageRules_data()
    {
        QTest::addColumn<std::vector<Change>>("changes");
        QTest::addColumn<QString>("refusal");
        const QString counts = QStringLiteral("Invalid asset counts.");
        // The counts must have just the four known keys; a further one is refused even at 0, where
        // it could not upset the sum.
        QTest::newRow("counts with a fifth key") << std::vector{set("/counts/retired", 0)} << counts;
        QTest::newRow("counts without one") << std::vector{erase("/counts/activation_ready")} << counts;
        // all is 2 while the statuses add up to 1.
        QTest::newRow("all one more than the sum") << std::vector{set("/counts/all", 2)}
                                                   << QStringLiteral("Inconsistent asset lifecycle counts.");
        QTest::newRow("a count of 2147483648") << std::vector{set("/counts/all", 2147483648LL)} << badCount;
        // As with the scopes, 101 copies of one asset are refused for their number before they are
        // refused as duplicates.
        QTest::newRow("101 items") << std::vector{set("/items", repeated(changed(assetRow), 101))} << badList;
        QTest::newRow("the same asset twice") << std::vector{set("/items/1", changed(assetRow))}
                                              << QStringLiteral("Duplicate assets.");
        QTest::newRow("a cursor with a space") << std::vector{set("/next_cursor", "c 2")}
                                               << QStringLiteral("Invalid asset control cursor.");
        QTest::newRow("an unknown sort") << std::vector{set("/sort", "imei")} << QStringLiteral("Invalid asset sort.");
        // The page's status is the filter it was asked with, so "all" is allowed here; as the
        // status of a single asset it is refused.
        QTest::newRow("a status of the all filter") << std::vector{set("/status", "all")} << QString();
        QTest::newRow("no scope") << std::vector{erase("/scope")} << QStringLiteral("Invalid asset control response object.");
        QTest::newRow("a negative total") << std::vector{set("/total_matching", -1)} << badCount;
    }

    void appliesThePageRules()
    {
        QFETCH(std::vector<Change>, changes);
        QFETCH(QString, refusal);
        // Goes through pageRefusal(), so that each rule is checked on the tree and on the text.
        QCOMPARE(pageRefusal(pageWith(changes)), refusal);
    }

    void readsAnAssetRow()
    {
        const AssetControlAsset asset = AssetControlAsset::fromJson(changed(assetRow));
        QCOMPARE(asset.id, QStringLiteral("12"));
        QCOMPARE(asset.siteId, std::optional(QStringLiteral("4")));
        QCOMPARE(asset.status, AssetControlStatus::active);
        QCOMPARE(asset.revision, QStringLiteral("r:17"));
        QVERIFY(asset.capabilities.move && asset.capabilities.deactivate && !asset.capabilities.activate);
        QCOMPARE(asset.capabilities.editableFields, QStringList({"name", "site_id"}));
        QCOMPARE(asset.categories->size(), 1);
        // The engine hours are read from the row's readings; the odometer is an empty optional and
        // not 0, so a missing meter can be told from a new one.
        QCOMPARE(asset.engineHours, std::optional(1520.5));
        QVERIFY(!asset.odometerKm);
        // The record is the kept snapshot. It answers for the asset's id and gives its fields as
        // raw JSON.
        QCOMPARE(asset.record->assetId(), QStringLiteral("12"));
        QCOMPARE(asset.record->field("name")->get<std::string>(), "Tipper 7");

        // The snapshot's client goes together with the row's: left behind, it would name a client
        // the row lacks and be refused as a different identity.
        const AssetControlAsset bare = AssetControlAsset::fromJson(changed(
            assetRow, {erase("/revision"), erase("/capabilities"), erase("/categories"), erase("/readings"),
                       erase("/client_id"), erase("/client_name"), erase("/snapshot/client_id")}));
        // A missing revision reads as an empty one, though an empty text sent as a revision is
        // refused.
        QCOMPARE(bare.revision, QString());
        QCOMPARE(bare.capabilities, AssetControlCapabilities());
        QVERIFY(!bare.categories && !bare.engineHours && !bare.clientId);
        QCOMPARE(bare.clientName, QString());
    }

    void appliesTheAssetRowRules_data()
    {
        QTest::addColumn<std::vector<Change>>("changes");
        QTest::addColumn<QString>("refusal");
        const QString fine;
        const QString identity = QStringLiteral("The asset snapshot identity differs.");
        const QString subscription = QStringLiteral("Invalid asset subscription status.");
        const QString reading = QStringLiteral("Invalid asset reading.");
        // The snapshot may give the id as the integer 12 where the row has the text "12". The
        // decimal 12.0 is not taken as that id, though it is numerically equal.
        QTest::newRow("a snapshot id as the number 12") << std::vector{set("/snapshot/id", 12)} << fine;
        QTest::newRow("a snapshot id of another asset") << std::vector{set("/snapshot/id", "13")} << identity;
        QTest::newRow("a snapshot id as the decimal 12.0") << std::vector{set("/snapshot/id", 12.0)} << identity;
        // null is a statement that there is no site and so contradicts the row's site. A member
        // the snapshot does not have at all contradicts nothing: the snapshots of
        // boundsTheSnapshot leave out the site and are accepted.
        QTest::newRow("a null snapshot site beside a row site") << std::vector{set("/snapshot/site_id", nullptr)}
                                                                << identity;
        QTest::newRow("a snapshot customer the row lacks")
            << std::vector{erase("/customer_id"), set("/snapshot/customer_id", "3")} << identity;
        QTest::newRow("null ids in both") << std::vector{set("/site_id", nullptr), set("/snapshot/site_id", nullptr)}
                                          << fine;
        QTest::newRow("a row without an id") << std::vector{erase("/id")} << badId;
        QTest::newRow("a site id with a leading zero") << std::vector{set("/site_id", "04")} << badId;
        QTest::newRow("status all") << std::vector{set("/subscription_status/code", "all")} << subscription;
        QTest::newRow("status retired") << std::vector{set("/subscription_status/code", "retired")} << subscription;
        QTest::newRow("a status as a text") << std::vector{set("/subscription_status", "active")} << subscription;
        QTest::newRow("a status label of 101 characters")
            << std::vector{set("/subscription_status/label", std::string(101, 'l'))} << badText;
        QTest::newRow("no snapshot") << std::vector{erase("/snapshot")}
                                     << QStringLiteral("Invalid asset control response object.");
        // The reference has to be present, but it may be empty.
        QTest::newRow("an empty reference") << std::vector{set("/reference", "")} << fine;
        QTest::newRow("no reference") << std::vector{erase("/reference")} << badText;
        QTest::newRow("a name of 2000 characters") << std::vector{set("/name", std::string(2000, 'n'))} << fine;
        QTest::newRow("a name of 2001 characters") << std::vector{set("/name", std::string(2001, 'n'))} << badText;
        QTest::newRow("an IMEI of 129 characters") << std::vector{set("/imei", std::string(129, '1'))} << badText;
        QTest::newRow("a revision with a space") << std::vector{set("/revision", "r 17")}
                                                 << QStringLiteral("Invalid asset revision.");
        // The list is short; it is refused because colour is not a field that can be edited. The
        // next row shows that a known field may not be repeated either.
        QTest::newRow("a thirteenth editable field")
            << std::vector{set("/capabilities/editable_fields", {"name", "colour"})}
            << QStringLiteral("Invalid editable asset fields.");
        QTest::newRow("an editable field twice") << std::vector{set("/capabilities/editable_fields", {"name", "name"})}
                                                 << QStringLiteral("Invalid editable asset fields.");
        // Permissions must be JSON booleans. A number is not read as true.
        QTest::newRow("a permission as 1") << std::vector{set("/capabilities/move", 1)}
                                           << QStringLiteral("Invalid asset permission.");
        // A row's odometer is a stored meter, which has no moment of observation; a detail's
        // reading may carry one.
        QTest::newRow("a stored odometer with an observation time")
            << std::vector{set("/readings/odometer_km/observed_at", "2024-05-01T10:00:00Z")}
            << QStringLiteral("Stored asset meter has an invalid timestamp.");
        QTest::newRow("a stored odometer in miles") << std::vector{set("/readings/odometer_km/unit", "mi")} << reading;
        // Readings may be missing altogether, but once present they must include the odometer.
        QTest::newRow("stored readings without the odometer") << std::vector{erase("/readings/odometer_km")} << reading;
        QTest::newRow("negative engine hours") << std::vector{set("/readings/engine_hours/value", -0.5)} << reading;
    }

    void appliesTheAssetRowRules()
    {
        QFETCH(std::vector<Change>, changes);
        QFETCH(QString, refusal);
        // Each row is judged three times: alone, in a page read from its tree, and in a page read
        // from its text. The refusal of a row has to come out of the page unaltered.
        QCOMPARE(refusalOf([&] { AssetControlAsset::fromJson(changed(assetRow, changes)); }), refusal);
        QCOMPARE(pageRefusal(pageOf(changed(assetRow, changes))), refusal);
    }

    // Four limits act together: depth 12, 1,000 items in a list, 256 members in an object and
    // 5,000 values in all. Each pair of rows stands just on and just over one limit and keeps
    // within the others, so the sentence tells which limit was hit.
    void boundsTheSnapshot_data()
    {
        QTest::addColumn<Json>("snapshot");
        QTest::addColumn<QString>("refusal");
        const QString fine;
        // Puts the value under "v" beside a matching id, so that the snapshot passes the identity
        // check and only the value decides.
        const auto under = [](Json value) {
            Json snapshot{{"id", "12"}};
            snapshot["v"] = std::move(value);
            return snapshot;
        };
        // The root is depth 0 and "v" depth 1.
        QTest::newRow("a value at depth 12") << under(nested(11)) << fine;
        QTest::newRow("a value at depth 13") << under(nested(12)) << tooLarge;
        QTest::newRow("a list of 1000 items") << under(repeated(1, 1000)) << fine;
        QTest::newRow("a list of 1001 items") << under(repeated(1, 1001)) << badValue;
        QTest::newRow("an object of 256 members") << wide(256, 0) << fine;
        QTest::newRow("an object of 257 members") << wide(257, 0) << badValue;
        // Root, "id", "v", and 4,997 more: 5,000 values in all.
        QTest::newRow("5,000 values") << merged(under(repeated(1, 997)), wide(4, 999)) << fine;
        QTest::newRow("5,001 values") << merged(under(repeated(1, 998)), wide(4, 999)) << tooLarge;
        QTest::newRow("a text of 16,000 characters") << under(std::string(16000, 't')) << fine;
        QTest::newRow("a text of 16,001 characters") << under(std::string(16001, 't'))
                                                     << QStringLiteral("Invalid asset snapshot text.");
        // The limit is on characters and not on bytes: 16,000 euro signs take 48,000 bytes in
        // UTF-8 and still pass.
        QTest::newRow("a text of 16,000 characters beyond the Latin range") << under(euros(16000)) << fine;
        QTest::newRow("a text of 16,001 characters beyond the Latin range")
            << under(euros(16001)) << QStringLiteral("Invalid asset snapshot text.");
        // The length is given explicitly, as the text would otherwise end at the NUL and lose what
        // the row is about.
        QTest::newRow("a text with a NUL") << under(std::string("a\0b", 3))
                                           << QStringLiteral("Invalid asset snapshot text.");
        QTest::newRow("a key of 201 characters") << under(Json{{std::string(201, 'k'), 1}}) << badText;
        QTest::newRow("a key of 200 characters") << under(Json{{std::string(200, 'k'), 1}}) << fine;
        // Keys follow the rule for texts, which refuses control characters, U+007F included.
        QTest::newRow("a key with a tab") << under(Json{{"a\tb", 1}}) << badText;
        QTest::newRow("a key with U+007F") << under(Json{{"a\x7f", 1}}) << badText;
        QTest::newRow("a number that is not finite") << under(Json(std::numeric_limits<double>::infinity())) << badValue;
    }

    void boundsTheSnapshot()
    {
        QFETCH(Json, snapshot);
        QFETCH(QString, refusal);
        QCOMPARE(refusalOf([&] { AssetControlAsset::fromJson(rowWithSnapshot(snapshot)); }), refusal);
        // JSON text has no infinity: that row is for the tree alone.
        if (QByteArray(QTest::currentDataTag()) != "a number that is not finite")
            QCOMPARE(pageRefusal(pageOf(rowWithSnapshot(snapshot))), refusal);
    }

    void refusesADeepOrAWideSnapshotWithoutExhaustingTheStack()
    {
        // Far deeper than any call stack takes one frame a level, and far wider than the budget:
        // both refused as too large after a bounded walk.
        QCOMPARE(refusalOf([] { AssetControlAsset::fromJson(rowWithSnapshot(holding(nested(200000)))); }), tooLarge);
        // 256 members and 1,000 items are both just allowed, so it is the total of 1 + 256 * 1001
        // = 256,257 values that is refused. The walk should stop at the budget and not visit them
        // all.
        QCOMPARE(refusalOf([] { AssetControlAsset::fromJson(rowWithSnapshot(wide(256, 1000))); }), tooLarge);
        // The same for lists in a list: a thousand lists of a thousand numbers, each within its
        // own limit, but over a million values together.
        Json lists = Json::array();
        for (int i = 0; i < 1000; ++i)
            lists.push_back(repeated(i, 1000));
        QCOMPARE(refusalOf([&] { AssetControlAsset::fromJson(rowWithSnapshot(holding(std::move(lists)))); }), tooLarge);
    }

    void readsAReading_data()
    {
        QTest::addColumn<Json>("reading");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("refusal");
        const QString fine;
        const QString reading = QStringLiteral("Invalid asset reading.");
        const QString time = QStringLiteral("Invalid asset reading observation time.");
        // The ceiling of 100 belongs to percentages; 150 km is fine. Below zero is refused
        // whatever the unit.
        QTest::newRow("100 %") << Json{{"value", 100}, {"unit", "%"}} << "%" << fine;
        QTest::newRow("100.5 %") << Json{{"value", 100.5}, {"unit", "%"}} << "%" << reading;
        QTest::newRow("150 km") << Json{{"value", 150}, {"unit", "km"}} << "km" << fine;
        // A reading without a value is valid and means that nothing was measured. The unit is
        // obligatory and must be the one the caller expects.
        QTest::newRow("no value") << Json{{"unit", "V"}} << "V" << fine;
        QTest::newRow("a value as a text") << Json{{"value", "12"}, {"unit", "V"}} << "V" << reading;
        QTest::newRow("below zero") << Json{{"value", -1}, {"unit", "h"}} << "h" << reading;
        QTest::newRow("another unit") << Json{{"value", 1}, {"unit", "km"}} << "h" << reading;
        QTest::newRow("no unit") << Json{{"value", 1}} << "h" << reading;
        QTest::newRow("observed with an offset")
            << Json{{"unit", "h"}, {"observed_at", "2024-05-01T10:00:00.250+10:00"}} << "h" << fine;
        // A time without a zone would be read differently from place to place, so Z or an offset
        // with its colon is required.
        QTest::newRow("observed without a zone") << Json{{"unit", "h"}, {"observed_at", "2024-05-01T10:00:00"}} << "h"
                                                 << time;
        QTest::newRow("observed with an offset without its colon")
            << Json{{"unit", "h"}, {"observed_at", "2024-05-01T10:00:00+1000"}} << "h" << time;
        QTest::newRow("observed on a date alone") << Json{{"unit", "h"}, {"observed_at", "2024-05-01Z"}} << "h" << time;
        // The end looks like a valid offset, so checking the zone is not enough; the whole text
        // must also parse as a time.
        QTest::newRow("observed at a time that does not parse")
            << Json{{"unit", "h"}, {"observed_at", "2024-05-01Tnoon+10:00"}} << "h" << time;
        // Another trailing line feed that a pattern ending in $ would miss.
        QTest::newRow("observed with a line feed after it")
            << Json{{"unit", "h"}, {"observed_at", "2024-05-01T10:00:00Z\n"}} << "h" << time;
        QTest::newRow("observed as a number") << Json{{"unit", "h"}, {"observed_at", 1714557600}} << "h" << time;
    }

    void readsAReading()
    {
        QFETCH(Json, reading);
        QFETCH(QString, unit);
        QFETCH(QString, refusal);
        // The expected unit is passed in because the reading cannot know which meter it belongs
        // to.
        QCOMPARE(refusalOf([&] { AssetControlReading::fromJson(reading, unit); }), refusal);
    }

    void namesTheStatusAndTheSpecifications()
    {
        const AssetControlAsset asset = AssetControlAsset::fromJson(changed(assetRow));
        // The expected list also fixes the order and the labels in which the specifications are
        // shown.
        const QList<std::pair<QString, QString>> expected{{QStringLiteral("Make"), QStringLiteral("Volvo")},
                                                          {QStringLiteral("Manufactured"), QStringLiteral("2019")}};
        // The model with a line break and the serial of spaces are left out; the make is trimmed.
        QCOMPARE(asset.specifications(), expected);
        QCOMPARE(asset.statusLabel(), QStringLiteral("Active"));
        // An empty label falls back to a name made for the status code. Manufacturer details that
        // are a text and not an object yield no specifications, but do not make the row invalid.
        const AssetControlAsset unlabelled = AssetControlAsset::fromJson(changed(
            assetRow, {set("/subscription_status", {{"code", "activation_ready"}, {"label", ""}}),
                       set("/snapshot/manufacturer_details", "Volvo")}));
        QCOMPARE(unlabelled.statusLabel(), QStringLiteral("Activation ready"));
        QVERIFY(unlabelled.specifications().isEmpty());
        // A label that is sent wins over the name for the code, which is still active here.
        const AssetControlAsset relabelled =
            AssetControlAsset::fromJson(changed(assetRow, {set("/subscription_status/label", "On hold")}));
        QCOMPARE(relabelled.statusLabel(), QStringLiteral("On hold"));
    }

    void readsADetail()
    {
        const AssetControlDetail read = AssetControlDetail::fromJson(detailWith({}));
        QCOMPARE(read.assetId, QStringLiteral("12"));
        QCOMPARE(read.item.reference, QStringLiteral("TIP-07"));
        QCOMPARE(read.readings.size(), 4);
        // The detail's readings carry their observation time, which a row's stored meter may not.
        QCOMPARE(read.readings.value("odometer_km").observedAt,
                 std::optional(QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC)));
        // The reading is present with its unit, so all four are counted, but its value is empty.
        QVERIFY(!read.readings.value("fuel_percent").value);
        QCOMPARE(read.actions.size(), 2);
        // An action's asset id is taken from the query of its path.
        QCOMPARE(read.actions[0].assetId(), QStringLiteral("12"));
    }

    void appliesTheDetailRules_data()
    {
        QTest::addColumn<std::vector<Change>>("changes");
        QTest::addColumn<QString>("refusal");
        const QString fine;
        const QString actions = QStringLiteral("Invalid or duplicate asset actions.");
        const QString path = QStringLiteral("Invalid asset action path.");
        const QString readings = QStringLiteral("Invalid asset readings.");
        // The readings must be the four known ones, no more and no fewer, even if the additional
        // one is well formed.
        QTest::newRow("a fifth reading") << std::vector{set("/readings/oil", {{"unit", "%"}})} << readings;
        QTest::newRow("no supply voltage") << std::vector{erase("/readings/supply_voltage")} << readings;
        QTest::newRow("a reading as a number") << std::vector{set("/readings/fuel_percent", 50)} << readings;
        QTest::newRow("fuel over 100 %") << std::vector{set("/readings/fuel_percent/value", 100.5)}
                                         << QStringLiteral("Invalid asset reading.");
        // Only the item's status changes, so the map action left in the fixture becomes the fault.
        // The next row takes that action out and the remaining web action is accepted.
        QTest::newRow("a map action of a deactivated asset")
            << std::vector{set("/item/subscription_status/code", "deactivated")} << actions;
        QTest::newRow("a web action of a deactivated asset")
            << std::vector{set("/item/subscription_status/code", "deactivated"), erase("/actions/0")} << fine;
        // Two actions may not share a key, even with different labels.
        QTest::newRow("two map actions") << std::vector{set("/actions/1", {{"key", "map"}, {"label", "Map"},
                                                                          {"path", "/map/?asset_id=12"}})}
                                         << actions;
        // The path is well formed, but it leads to asset 13 while the detail is about asset 12.
        QTest::newRow("an action of another asset") << std::vector{set("/actions/1/path", "/asset-control-2/?asset_id=13")}
                                                    << actions;
        // From here on the path is held to one exact form: the page belonging to the action's key,
        // then ?asset_id= and the id, with nothing before, between or after.
        QTest::newRow("a second query parameter") << std::vector{set("/actions/0/path", "/map/?asset_id=12&zoom=3")}
                                                  << path;
        QTest::newRow("the parameter twice") << std::vector{set("/actions/0/path", "/map/?asset_id=12&asset_id=12")}
                                             << path;
        QTest::newRow("a fragment") << std::vector{set("/actions/0/path", "/map/?asset_id=12#top")} << path;
        // A lone # carries no fragment, yet the path is not in the exact form and is refused all
        // the same.
        QTest::newRow("an empty fragment") << std::vector{set("/actions/0/path", "/map/?asset_id=12#")} << path;
        QTest::newRow("no slash after the page") << std::vector{set("/actions/0/path", "/map?asset_id=12")} << path;
        // This page is valid for the settings action, as the last row shows, but the key here is
        // map: which page is allowed depends on the key.
        QTest::newRow("another page") << std::vector{set("/actions/0/path", "/asset_settings/?asset_id=12")} << path;
        QTest::newRow("a longer page") << std::vector{set("/actions/0/path", "/map/assets/?asset_id=12")} << path;
        QTest::newRow("a dot segment") << std::vector{set("/actions/0/path", "/map/./?asset_id=12")} << path;
        // A path that starts with two slashes is resolved as a host name and would leave the
        // platform, though it looks relative.
        QTest::newRow("another host") << std::vector{set("/actions/0/path", "//evil.example/map/?asset_id=12")} << path;
        QTest::newRow("a scheme") << std::vector{set("/actions/0/path", "https://evil.example/map/?asset_id=12")} << path;
        QTest::newRow("a backslash") << std::vector{set("/actions/0/path", "/map/\\?asset_id=12")} << path;
        // %31 is an encoded 1, so the id would decode to 12. The path is judged as it was sent,
        // and encoded characters are not accepted.
        QTest::newRow("an encoded id") << std::vector{set("/actions/0/path", "/map/?asset_id=%312")} << path;
        // The shape of the path is right in this row and the next, so they get as far as the rule
        // for ids and carry its sentence.
        QTest::newRow("an id with a leading zero") << std::vector{set("/actions/0/path", "/map/?asset_id=012")} << badId;
        QTest::newRow("an empty id") << std::vector{set("/actions/0/path", "/map/?asset_id=")} << badId;
        QTest::newRow("an unknown key") << std::vector{set("/actions/0/key", "history")}
                                        << QStringLiteral("Invalid asset action key.");
        QTest::newRow("a label of 201 characters") << std::vector{set("/actions/0/label", std::string(201, 'l'))}
                                                   << badText;
        // Empty objects are not valid actions either, but the length of the list is judged first.
        QTest::newRow("33 actions") << std::vector{set("/actions", repeated(Json::object(), 33))} << badList;
        QTest::newRow("settings and pre-start actions")
            << std::vector{set("/actions/0", {{"key", "settings"}, {"label", "Settings"},
                                              {"path", "/asset_settings/?asset_id=12"}}),
                           set("/actions/1", {{"key", "prestart"}, {"label", "Pre-start"}, {"path", "/pre-start/?asset_id=12"}})}
            << fine;
    }

    void appliesTheDetailRules()
    {
        QFETCH(std::vector<Change>, changes);
        QFETCH(QString, refusal);
        QCOMPARE(refusalOf([&] { AssetControlDetail::fromJson(detailWith(changes)); }), refusal);
    }

    // The text reader hands the items out one by one and parses the rest separately, so its result
    // is compared with that of the tree reader field by field. The callback receives the members
    // other than the items.
    void readsAPageFromItsTextAsFromItsTree()
    {
        // The snapshot's id has to change with the row's, or the second row would be refused for
        // its identity.
        const Json tree = pageWith({set("/items/1", changed(assetRow, {set("/id", "13"), set("/snapshot/id", "13")}))});
        Json envelope;
        const AssetControlPage fromText =
            AssetControlPage::fromJsonText(encodeJson(tree), [&](const Json& others) { envelope = others; });
        const AssetControlPage fromTree = AssetControlPage::fromJson(tree);
        QCOMPARE(fromText.items.size(), 2);
        for (qsizetype i = 0; i < fromText.items.size(); ++i) {
            // Returns a description of the first difference, so an empty text means that the rows
            // agree.
            QCOMPARE(testing::assetRowDifference(fromText.items[i], fromTree.items[i]), QString());
            QCOMPARE(fromText.items[i].record->assetId(), fromTree.items[i].id);
        }
        QCOMPARE(fromText.nextCursor, fromTree.nextCursor);
        QCOMPARE(fromText.counts, fromTree.counts);
        QCOMPARE(fromText.scope.key(), fromTree.scope.key());
        QCOMPARE(envelope.at("version").get<int>(), 1);
        QVERIFY(!envelope.contains("items"));
    }

    void readsAPageTextInAnyMemberOrderAndSpacing_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The row's snapshot before its id, texts holding brackets, quotes and escapes, and
        // spacing wherever JSON allows it.
        const QByteArray row = " { \"snapshot\" : { \"id\" : \"7\", \"note\" : \"a \\\"}]\\\" and a \\\\ [{\", "
                               "\"l\": [ \"]\", \"\\u005d\" ] } ,\n \"id\" : \"7\", \"reference\" : \"R-7\", "
                               "\"name\" : \"Seven \\\"quoted\\\" {x}\", "
                               "\"subscription_status\" : {\"code\":\"active\",\"label\":\"\"} } ";
        const QByteArray counts = "\"counts\" : {\"all\": 1, \"active\": 1, \"activation_ready\": 0, \"deactivated\": 0}, "
                                  "\"scope\": {\"type\": \"all\"}, \"query\": \"\", \"status\": \"all\"";
        // With the items last, their rows are met after the counts and the scope; with the items
        // first, before them. The reader may not depend on either order.
        QTest::newRow("items last") << "{ " + counts + ", \"items\" : [" + row + "] }";
        QTest::newRow("items first") << "{\"items\":[" + row + "],\t" + counts + "}   ";
        // Past 64 bytes the text is read a block at a time: an escape right at a block's end.
        QByteArray padded = "{" + counts + ", \"items\": [{\"id\": \"7\", \"reference\": \"R-7\", \"name\": \"\", "
                            "\"subscription_status\": {\"code\": \"active\", \"label\": \"\"}, "
                            "\"snapshot\": {\"id\": \"7\", \"t\": \"";
        // Blocks count from the row's first byte: the escaping backslash is a block's last byte.
        const qsizetype rowStart = padded.indexOf("[{") + 1;
        // Stops one byte short of a multiple of 64, so that the next byte appended, the backslash,
        // becomes the last of its block.
        while ((padded.size() - rowStart + 1) % 64 != 0)
            padded += 'x';
        // The text goes on with an escaped backslash and then the quote that closes the string. If
        // the scan forgot at the block's edge that an escape was open, it would take the second
        // backslash for a new escape, skip the closing quote and misread the brackets after it.
        padded += "\\\\\", \"u\": \"\\\"]}\", \"v\": [1, [2, [3]]]}}]}";
        QTest::newRow("an escape at a block's end") << padded;
    }

    void readsAPageTextInAnyMemberOrderAndSpacing()
    {
        QFETCH(QByteArray, text);
        const AssetControlPage fromTree = AssetControlPage::fromJson(decodeJson(text));
        const AssetControlPage fromText = AssetControlPage::fromJsonText(text);
        QCOMPARE(fromText.items.size(), 1);
        QCOMPARE(fromText.items[0].id, QStringLiteral("7"));
        QCOMPARE(fromText.items[0].name, fromTree.items[0].name);
        QCOMPARE(fromText.items[0].record->assetId(), QStringLiteral("7"));
        // Compares the whole snapshot, so a string cut in the wrong place shows even if the row's
        // own fields came out right.
        QVERIFY(fromText.items[0].record->data() == fromTree.items[0].record->data());
    }

    void refusesAPageTextTheStrictDecoderRefuses_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The replacements below depend on how encodeJson() writes: no spaces, and next_cursor
        // directly after the items. Where a pattern did not match, the page would stay valid, and
        // the test notices that.
        const QByteArray page = encodeJson(pageWith({}));
        QTest::newRow("a name twice at the root") << QByteArray(page).insert(1, R"("query": "x", )");
        QTest::newRow("a name twice in a row") << QByteArray(page).replace(R"("id":"12")", R"("id":"12","id":"12")");
        QTest::newRow("text after the object") << page + " {}";
        QTest::newRow("a byte order mark") << QByteArray("\xEF\xBB\xBF") + page;
        // The text stops before the snapshot, just after a comma, and is then closed as if the
        // list and the page had ended, which leaves the row's brace open.
        QTest::newRow("a row cut short") << page.left(page.indexOf(R"("snapshot")")) + "]}";
        QTest::newRow("a bad escape in a row") << QByteArray(page).replace(R"("TIP-07")", R"("TIP\q07")");
        QTest::newRow("a comma too many") << QByteArray(page).replace(R"(],"next_cursor")", R"(,],"next_cursor")");
    }

    // Cutting the text into rows must not make the reader more lenient than decodeJson(), nor
    // change its words: the same fault has to be reported with the same message.
    void refusesAPageTextTheStrictDecoderRefuses()
    {
        QFETCH(QByteArray, text);
        QString strict;
        try {
            decodeJson(text);
        } catch (const JsonDecodeError& error) {
            strict = QString::fromUtf8(error.what());
        }
        // Guards the table itself: if the decoder accepted the text, the row would no longer be
        // testing a refusal.
        QVERIFY(!strict.isEmpty());
        // The prefix sets a decoder's error apart from a refusal by the model, whose sentence
        // comes without one.
        QCOMPARE(refusalOf([&] { AssetControlPage::fromJsonText(text); }), QStringLiteral("another error: ") + strict);
    }

    void refusesADeepSnapshotText()
    {
        // Deep, but within what the decoder takes: the walk of the parser's tree refuses it.
        QByteArray snapshot = R"({"id": "12", "n": )";
        for (int i = 0; i < 400; ++i)
            snapshot += R"({"n": )";
        snapshot += "0" + QByteArray(401, '}');
        // The snapshot is removed first and the new one inserted as raw text before site_name.
        // Leaving the old one in would give the row the same name twice, which the decoder refuses
        // before depth is looked at.
        const QByteArray text = encodeJson(pageOf(changed(assetRow, {erase("/snapshot")})))
                                    .replace(R"("site_name")", R"("snapshot":)" + snapshot + R"(,"site_name")");
        QCOMPARE(refusalOf([&] { AssetControlPage::fromJsonText(text); }), tooLarge);
    }

    void readsABootstrapFromItsTextAsFromItsTree()
    {
        // The capability is switched on so that the rules for activation metadata run in both
        // readers as well.
        const Json tree = changed(bootstrap, {set("/capabilities/hierarchy_visibility_v1", true)});
        const AssetControlBootstrap fromText = AssetControlBootstrap::fromJsonText(encodeJson(tree));
        const AssetControlBootstrap fromTree = AssetControlBootstrap::fromJson(tree);
        QCOMPARE(fromText.scopes, fromTree.scopes);
        QCOMPARE(fromText.scopes.last().parentKey(), QStringLiteral("customer:3"));
        QCOMPARE(fromText.features, fromTree.features);
        QCOMPARE(fromText.assetCounts, fromTree.assetCounts);
    }

    void cutsARootObjectIntoItsMembersAndItems_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("items");
        // The item opens with 7 bytes and is filled up with 56 more, so the backslash is byte 64
        // and the quote it escapes is byte 65. The scan must carry the escape over, or the
        // brackets that follow inside the string would end the item too early.
        const auto quoteAcrossBlocks = [](char before) {
            // An escaped quote whose backslash ends one 64-byte block of the item and whose
            // quote starts the next, followed by brackets inside the same text.
            QByteArray item = "{\"t\": \"";
            while ((item.size() + 1) % 64 != 0)
                item += before;
            item += "\\\"]}]\", \"u\": [1, {\"v\": \"]\"}]}";
            // The same item twice, so that a wrong end of the first also shows in the second, and
            // a member after the list to check that the scan finds its way back to the root.
            return R"({"a": 1, "items": [)" + item + "," + item + R"(], "b": "x"})";
        };
        QTest::newRow("an escaped quote across blocks") << quoteAcrossBlocks('x') << 2;
        QTest::newRow("an escaped quote across blocks after an escaped backslash")
            << quoteAcrossBlocks('x').replace("\"t\": \"x", "\"t\": \"\\\\") << 2;
        // One item of each short kind, among them an empty string and null, which still count as
        // items.
        QTest::newRow("nothing but items") << QByteArray(R"({"items":[[],{},"",0,null]})") << 5;
        QTest::newRow("no items") << QByteArray(R"( { "items" : [ ] } )") << 0;
        // Runs of spaces and digits longer than several blocks, without any quote or bracket in
        // them, followed by nesting that has to be counted back down to the item's own level.
        QTest::newRow("long plain items") << (R"({"items": [)" + QByteArray(200, ' ') + R"([)" + QByteArray(300, '1')
                                              + R"(], {"k": [[[["deep"]]]]}]})")
                                          << 2;
    }

    // The pieces are views into text, so it has to outlive them. Each piece is decoded by itself
    // and compared with the matching part of the whole, which proves that the cuts fall exactly at
    // the borders.
    void cutsARootObjectIntoItsMembersAndItems()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, items);
        const Json whole = decodeJson(text);
        std::vector<std::string_view> heard;
        const std::optional<asset_control_text::RootCut> cut = asset_control_text::cutRootObject(
            std::string_view(text.constData(), std::size_t(text.size())), "items",
            [&](std::size_t index, std::string_view item) {
                // Items are reported in order as they are found, with an index that starts at 0;
                // the list returned at the end must hold the same pieces.
                QCOMPARE(index, heard.size());
                heard.push_back(item);
            });
        QVERIFY(cut && cut->items);
        QCOMPARE(int(cut->items->size()), items);
        QVERIFY(heard == *cut->items);
        for (int i = 0; i < items; ++i)
            QVERIFY(decodeJson(QByteArray::fromStdString(std::string((*cut->items)[std::size_t(i)])))
                    == whole.at("items").at(std::size_t(i)));
        // The items were compared above, so the other members remain. Name and value are copied
        // into strings because a view has no terminating NUL and the decoder takes a QByteArray.
        for (const asset_control_text::RootMember& member : cut->members)
            if (member.name != "items")
                QVERIFY(decodeJson(QByteArray::fromStdString(std::string(member.value))) == whole.at(std::string(member.name)));
    }

    // The cut gives up on these without judging them: it returns nothing, and whether the text is
    // valid JSON is left to the decoder. A list, for one, is valid JSON but has no members to cut.
    void leavesAnUnusualRootToTheStrictDecoder_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("a list") << QByteArray("[]");
        QTest::newRow("a name with an escape") << QByteArray("{\"it\\u0065ms\": []}");
        // Taking either of the two lists would hide the repeated name from the decoder, which
        // refuses it.
        QTest::newRow("a name twice") << QByteArray(R"({"items": [], "items": []})");
        QTest::newRow("text after the object") << QByteArray(R"({"items": []} x)");
        QTest::newRow("a missing comma") << QByteArray(R"({"items": [1 2]})");
        // The bracket and brace at the end belong to a string that is never closed, so they must
        // not be taken for the end of the list and the object.
        QTest::newRow("a text cut short") << QByteArray("{\"items\": [\"a]}");
    }

    void leavesAnUnusualRootToTheStrictDecoder()
    {
        QFETCH(QByteArray, text);
        // No callback is passed here, as the items are not wanted; the cut must work without one.
        QVERIFY(!asset_control_text::cutRootObject(std::string_view(text.constData(), std::size_t(text.size())), "items"));
    }
};

std::unique_ptr<QObject> makeAssetControlModelsTest()
{
    // Handed out as a QObject because the class is declared in this source alone, which is also
    // why its moc output is included below.
    return std::make_unique<TestAssetControlModels>();
}

} // namespace vantorel

#include "test_asset_control_models.moc"
