/*
 * Checks how a flat list of asset records becomes a tree of client, customer and site nodes. One
 * helper turns JSON text into records and another flattens the finished tree into lines of text,
 * so a test can compare a whole tree with one string list. The table rows feed a single test body
 * that Qt Test runs once per row. The other tests build their trees by hand to reach the client
 * choices, the name lookup, lookups by key and a larger list. The factory at the end hands the
 * test object out as a plain QObject.
 */
#include "fleet_fixtures.h"
#include "fleet_tests.h"

#include "live_map/fleet/map_fleet_tree.h"

#include <QTest>

namespace vantorel {

namespace {

using testing::fleetAsset;

// Each node as "key = label" with its asset ids, depth first in tree order.
QStringList outline(const MapFleetTree& tree)
{
    QStringList lines;
    // A lambda cannot name itself inside its own initialiser, so it receives itself as `self`. The
    // written `-> void` is needed as well: with a deduced return type, the recursive call would
    // use that type before it is known.
    const auto walk = [&lines](const auto& self, const MapFleetTreeNode& node) -> void {
        QString line = node.key() + QStringLiteral(" = ") + node.label();
        // Expected lines without this suffix therefore also assert that the node is loaded.
        if (!node.isLoaded())
            line += QStringLiteral(" (not loaded)");
        // `assets()` holds what sits directly on the node, which in the expected outlines is the
        // site level. `assetIds()` on a client also gathers the ids below it, so testing that
        // instead would put brackets on the upper levels too.
        if (!node.assets().isEmpty())
            line += QStringLiteral(" [") + node.assetIds().join(u',') + u']';
        lines.append(line);
        for (const auto& child : node.children())
            self(self, *child);
    };
    for (const auto& root : tree.roots())
        walk(walk, *root);
    return lines;
}

// Expects a JSON list whose items have a text `id` and a `fields` entry; a numeric `id` would make
// `get<std::string>()` throw. Order and repeated ids are kept, because several cases depend on
// both.
QList<LiveMapAsset> assetsOfFleetTree(const QByteArray& json)
{
    QList<LiveMapAsset> assets;
    for (const Json& item : decodeJson(json))
        assets.append(fleetAsset(QString::fromStdString(item["id"].get<std::string>()), item["fields"]));
    return assets;
}

// Qt Test runs the private slots as tests, and a slot ending in `_data` fills the table for the
// slot it is named after. As the class is declared in a source file, its generated meta-object
// code comes in through the .moc include at the bottom.
class FleetTreeTest : public QObject
{
    Q_OBJECT

private slots:
    // Column names and types must match the QFETCH lines in `build()`. The text `null` stands for
    // no metadata at all, and an empty `loaded` for no loaded client.
    void build_data()
    {
        QTest::addColumn<QByteArray>("assets");
        QTest::addColumn<QByteArray>("metadata");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QStringList>("outline");
        // The three levels exist even when no id is known, each with a `none` key, so an asset
        // sits at the same depth either way.
        QTest::newRow("no ids and no loaded client")
            << QByteArray(R"([{"id": "1", "fields": {}}])") << QByteArray("null") << QString()
            << QStringList{"client:none = No client", "client:none/customer:none = No customer",
                           "client:none/customer:none/site:none = No site [1]"};
        // The loaded client "9" fills the gap in the record. It has no name anywhere, so the label
        // is made from the id.
        QTest::newRow("the loaded client when the asset names none")
            << QByteArray(R"([{"id": "1", "fields": {"site_id": 4}}])") << QByteArray("null") << QStringLiteral("9")
            << QStringList{"client:9 = Client #9", "client:9/customer:none = No customer",
                           "client:9/customer:none/site:4 = Site #4 [1]"};
        // Site 12 leads to customer 5 in the metadata, and customer 5 to client 3. That derived
        // client wins over the loaded client 9. Ids may be numbers or text here, and the spaces
        // around " Builders " are trimmed.
        QTest::newRow("customer through the site, client through the customer")
            << QByteArray(R"([{"id": "1", "fields": {"site_id": "12"}}])")
            << QByteArray(R"({"sites": {"12": {"name": "Yard", "customer_id": 5}},
                "customers": {"5": {"name": " Builders ", "client_id": "3"}}, "clients": {"3": {"name": "Acme"}}})")
            << QStringLiteral("9")
            << QStringList{"client:3 = Acme", "client:3/customer:5 = Builders",
                           "client:3/customer:5/site:12 = Yard [1]"};
        QTest::newRow("raw names come before metadata")
            << QByteArray(R"([{"id": "1", "fields": {"client_id": 3, "client_name": "Own", "customer_id": 5,
                "customer_name": "Mine", "site_id": 12, "site_name": "Here"}}])")
            << QByteArray(R"({"sites": {"12": {"name": "Yard"}}, "customers": {"5": {"name": "Builders"}},
                "clients": {"3": {"name": "Acme"}}})")
            << QString()
            << QStringList{"client:3 = Own", "client:3/customer:5 = Mine", "client:3/customer:5/site:12 = Here [1]"};
        // Spaces, the number 7 and an empty string all count as no name. Without metadata to ask
        // next, the label is built from the id.
        QTest::newRow("blank and non-text names fall back")
            << QByteArray(R"([{"id": "1", "fields": {"client_id": 3, "client_name": "  ", "customer_id": 5,
                "customer_name": 7, "site_id": 12, "site_name": ""}}])")
            << QByteArray("null") << QString()
            << QStringList{"client:3 = Client #3", "client:3/customer:5 = Customer #5",
                           "client:3/customer:5/site:12 = Site #12 [1]"};
        // Zero, a leading zero, a value above 2147483647 and the floating-point 7.0 are all
        // treated as missing ids, whereas 2147483647 itself is accepted. Assets 1 and 2 therefore
        // share the `none` branch, and "Client #…" sorts before "No client".
        QTest::newRow("ids that are not ids")
            << QByteArray(R"([{"id": "1", "fields": {"client_id": "0", "customer_id": "012", "site_id": "12345678901"}},
                {"id": "2", "fields": {"client_id": 2147483648, "site_id": 7.0}},
                {"id": "3", "fields": {"client_id": 2147483647}}])")
            << QByteArray("null") << QString()
            << QStringList{"client:2147483647 = Client #2147483647",
                           "client:2147483647/customer:none = No customer",
                           "client:2147483647/customer:none/site:none = No site [3]",
                           "client:none = No client",
                           "client:none/customer:none = No customer",
                           "client:none/customer:none/site:none = No site [1,2]"};
        // The second record is dropped whole: site 2 gets no node, not even an empty one.
        QTest::newRow("the first of two assets with one id is placed")
            << QByteArray(R"([{"id": "1", "fields": {"site_id": 1}}, {"id": "1", "fields": {"site_id": 2}}])")
            << QByteArray("null") << QString()
            << QStringList{"client:none = No client", "client:none/customer:none = No customer",
                           "client:none/customer:none/site:1 = Site #1 [1]"};
        // Ignoring case puts "Alpha" before "beta". The two "Same" clients are ordered by key as
        // text, so `client:30` precedes `client:4` because '3' sorts before '4'.
        QTest::newRow("labels by lower case, equal labels by key")
            << QByteArray(R"([{"id": "1", "fields": {"client_id": 2, "client_name": "beta"}},
                {"id": "2", "fields": {"client_id": 1, "client_name": "Alpha"}},
                {"id": "3", "fields": {"client_id": 30, "client_name": "Same"}},
                {"id": "4", "fields": {"client_id": 4, "client_name": "Same"}}])")
            << QByteArray("null") << QString() << QStringList{"client:1 = Alpha",
                                                              "client:1/customer:none = No customer",
                                                              "client:1/customer:none/site:none = No site [2]",
                                                              "client:2 = beta",
                                                              "client:2/customer:none = No customer",
                                                              "client:2/customer:none/site:none = No site [1]",
                                                              "client:30 = Same",
                                                              "client:30/customer:none = No customer",
                                                              "client:30/customer:none/site:none = No site [3]",
                                                              "client:4 = Same",
                                                              "client:4/customer:none = No customer",
                                                              "client:4/customer:none/site:none = No site [4]"};
        // A key contains the whole path, which keeps site 9 of customer 1 apart from site 9 of
        // customer 2 although both take the name "Depot" from one metadata entry.
        QTest::newRow("equal site ids under two customers are two nodes")
            << QByteArray(R"([{"id": "1", "fields": {"customer_id": 1, "site_id": 9}},
                {"id": "2", "fields": {"customer_id": 2, "site_id": 9}}, {"id": "3", "fields": {"customer_id": 1, "site_id": 9}}])")
            << QByteArray(R"({"sites": {"9": {"name": "Depot"}}})") << QString()
            << QStringList{"client:none = No client", "client:none/customer:1 = Customer #1",
                           "client:none/customer:1/site:9 = Depot [1,3]", "client:none/customer:2 = Customer #2",
                           "client:none/customer:2/site:9 = Depot [2]"};
        // Records 1 and 4 reach customer 5 through the metadata, while 2 and 5 name it themselves.
        // Both routes end at one node, which must read 1,2,4,5 and not 1,4,2,5 as it would if the
        // routes were appended one after the other.
        QTest::newRow("records resolved apart onto one site keep the list's order")
            << QByteArray(R"([{"id": "1", "fields": {"site_id": 12}},
                {"id": "2", "fields": {"site_id": 12, "customer_id": 5}},
                {"id": "3", "fields": {"site_id": 13}}, {"id": "4", "fields": {"site_id": 12}},
                {"id": "5", "fields": {"site_id": 12, "customer_id": 5}}])")
            << QByteArray(R"({"sites": {"12": {"name": "Yard", "customer_id": 5}}})") << QString()
            << QStringList{"client:none = No client", "client:none/customer:5 = Customer #5",
                           "client:none/customer:5/site:12 = Yard [1,2,4,5]", "client:none/customer:none = No customer",
                           "client:none/customer:none/site:13 = Site #13 [3]"};
        // A site entry that is plain text and a customer table that is a list are passed over,
        // leaving the label to the id.
        QTest::newRow("metadata entries that are not maps")
            << QByteArray(R"([{"id": "1", "fields": {"site_id": 12}}])")
            << QByteArray(R"({"sites": {"12": "Yard"}, "customers": []})") << QString()
            << QStringList{"client:none = No client", "client:none/customer:none = No customer",
                           "client:none/customer:none/site:12 = Site #12 [1]"};
    }

    void build()
    {
        QFETCH(QByteArray, assets);
        QFETCH(QByteArray, metadata);
        QFETCH(QString, loaded);
        QFETCH(QStringList, outline);
        // Kept in a local because the tree takes a pointer to it. A JSON null is turned into a
        // null pointer below, so "no metadata" differs from metadata that is present but empty.
        const Json fleetMetadata = decodeJson(metadata);
        const MapFleetTree tree(assetsOfFleetTree(assets), {}, {}, fleetMetadata.is_null() ? nullptr : &fleetMetadata,
                                loaded.isEmpty() ? std::nullopt : std::optional(loaded));
        // The fetched variable `outline` hides the function of that name, hence the qualified
        // call.
        QCOMPARE(vantorel::outline(tree), outline);
    }

    void clientChoices()
    {
        const QList<LiveMapAsset> assets = assetsOfFleetTree(R"([{"id": "1", "fields": {"client_id": 5}}])");
        // Client 6 has a blank name, so its label comes from the id. The ids "07" and "x" are
        // invalid and must leave no node behind.
        const QList<LiveMapClient> clients{{"5", "Fives"}, {"6", "  "}, {"7", "Sevens"}, {"07", "Bad"}, {"x", "Bad"}};
        // Client 7 is the loaded one and client 5 has an asset, so neither is marked. Client 6 has
        // neither and shows as not loaded.
        const MapFleetTree tree(assets, clients, {}, nullptr, QStringLiteral("7"));
        // "Client #6" sorts before "Fives".
        QCOMPARE(outline(tree),
                 QStringList({"client:6 = Client #6 (not loaded)", "client:5 = Fives",
                              "client:5/customer:none = No customer", "client:5/customer:none/site:none = No site [1]",
                              "client:7 = Sevens"}));
        // Being loaded without assets gives a client node with no placeholder customer or site
        // below it.
        QVERIFY(tree.nodeForKey("client:7")->children().isEmpty());
    }

    void clientNameLookupComesFirst()
    {
        const QList<LiveMapAsset> assets = assetsOfFleetTree(R"([{"id": "1", "fields": {"client_id": 5, "client_name": "Raw"}},
                {"id": "2", "fields": {"client_id": 6, "client_name": "Raw six"}}])");
        // Asset 1 gets a padded name, which is trimmed and beats "Raw". Asset 2 gets a blank one,
        // which counts as no answer, so the record's own "Raw six" is used.
        const auto lookup = [](const LiveMapAsset& asset) -> std::optional<QString> {
            if (asset.assetId() == u"1")
                return QStringLiteral(" Looked up ");
            return QStringLiteral(" ");
        };
        const MapFleetTree tree(assets, {}, lookup);
        QCOMPARE(tree.nodeForKey("client:5")->label(), QStringLiteral("Looked up"));
        QCOMPARE(tree.nodeForKey("client:6")->label(), QStringLiteral("Raw six"));
    }

    // Sites that far outnumber a handful, their records interleaved and some ids repeated:
    // each site holds its own records, once each, in list order.
    void manySitesInterleaved()
    {
        constexpr int sites = 150;
        QList<LiveMapAsset> assets;
        for (int n = 0; n < 3 * sites; ++n) {
            assets.append(fleetAsset(QString::number(n + 1), Json{{"site_id", n % sites + 1}}));
            // For n = 0 this adds id 1 again at site 2, after it was already placed at site 1. If
            // the later record counted, site 2 would list a foreign id.
            if (n % 7 == 0) // a later record of the same id elsewhere is left out
                assets.append(fleetAsset(QString::number(n + 1), Json{{"site_id", (n + 1) % sites + 1}}));
        }
        const MapFleetTree tree(assets, {});
        for (int site = 1; site <= sites; ++site) {
            const MapFleetTreeNode* node =
                tree.nodeForKey(QStringLiteral("client:none/customer:none/site:%1").arg(site));
            QVERIFY(node);
            // Sites repeat every 150 records, so site 1 holds ids 1, 151 and 301.
            const QStringList expected{QString::number(site), QString::number(site + sites),
                                       QString::number(site + 2 * sites)};
            QCOMPARE(node->assetIds(), expected);
        }
        // The repeated records add nothing to the total, which stays at 450.
        QCOMPARE(tree.nodeForKey("client:none")->assetIds().size(), 3 * sites);
    }

    void index()
    {
        const QList<LiveMapAsset> assets = assetsOfFleetTree(R"([
            {"id": "1", "fields": {"client_id": 3, "customer_id": 5, "site_id": 12}},
            {"id": "2", "fields": {"client_id": 3, "customer_id": 5, "site_id": 13}},
            {"id": "3", "fields": {"client_id": 3, "customer_id": 6}},
            {"id": "4", "fields": {"client_id": 4}}])");
        const MapFleetTree tree(assets, {});
        const MapFleetTreeNode* site = tree.nodeForKey("client:3/customer:5/site:13");
        QVERIFY(site);
        QCOMPARE(site->type(), MapFleetTreeNodeType::site);
        // The id was the number 13 in the record but is text on the node.
        QCOMPARE(site->id(), std::optional(QStringLiteral("13")));
        const MapFleetTreeNode* client = tree.nodeForKey("client:3");
        QVERIFY(client);
        // An upper node answers for everything below it, here two sites of customer 5 and the
        // site-less asset of customer 6.
        QCOMPARE(client->assetIds(), QStringList({"1", "2", "3"}));
        QVERIFY(client->containsAsset("3"));
        QVERIFY(!client->containsAsset("4"));
        QCOMPARE(tree.nodeForKey("client:3/customer:6/site:none")->assetIds(), QStringList({"3"}));
        // Lookup needs the exact key: an unknown site, a trailing slash or a trailing newline
        // gives null and not the nearest node.
        QVERIFY(!tree.nodeForKey("client:3/customer:5/site:14"));
        QVERIFY(!tree.nodeForKey("client:3/"));
        QVERIFY(!tree.nodeForKey("client:3\n"));
    }
};

} // namespace

// The class is local to this source file, so callers hold it as a QObject, whose virtual
// destructor makes deletion through that type correct.
std::unique_ptr<QObject> makeFleetTreeTest()
{
    return std::make_unique<FleetTreeTest>();
}

} // namespace vantorel

#include "test_map_fleet_tree.moc"
