/*
 * Checks the local part of the fleet search: which clients, customers, sites and categories match
 * a typed query, and how many loaded assets stand behind a filter. The slots share one constant
 * metadata tree and change nothing in it, so they do not depend on their order. Where a slot has a
 * twin ending in _data, Qt Test runs the twin first and then the slot once for each row, with
 * QFETCH reading the row's columns by name. The counting slots build a list of assets and a counts
 * object over it, then compare the count of a filter.
 */
#include "fleet_tests.h"

#include "core/json.h"
#include "live_map/fleet/map_fleet_search_counts.h"
#include "live_map/fleet/map_fleet_search_filter.h"

#include <QTest>

namespace vantorel {

namespace {

// The odd entries matter to the expected lists. Client "x" has no numeric id, customer 25 is not
// an object and site 15 has a blank name; none of them is in the list expected for "depot", though
// "Depot bad id" would match by its text. Links come as numbers and as strings (2 and "2"), and
// customer 99, which site 11 names, does not exist. A further name with "depot" in it would change
// the ranked results below.
const Json metadata = decodeJson(R"({
  "clients": {"1": {"name": "Harbour Civil"}, "2": {"name": "Depot Hire"}, "x": {"name": "Depot bad id"}},
  "customers": {
    "20": {"name": "Depot", "client_id": 2},
    "21": {"name": "City Depot", "client_id": "2"},
    "22": {"name": "Depot North", "client_id": 2},
    "23": {"name": "depot a"},
    "24": {"name": "Depot A", "client_id": 1},
    "25": "not a map"
  },
  "sites": {
    "9": {"name": "North Road Depot", "customer_id": 20, "client_id": 1},
    "10": {"name": "North Road", "customer_id": 20},
    "11": {"name": "West depot yard", "customer_id": "99"},
    "12": {"name": "East depot yard"},
    "13": {"name": "South depot yard", "customer_id": 21},
    "14": {"name": "Depot yard 14", "customer_id": 21},
    "15": {"name": "  "}
  },
  "categories": {
    "3": {"name": "Tippers", "description": "Rigid depot trucks"},
    "4": {"name": "Depot cranes"},
    "5": {"name": "Forklifts"},
    "6": {"name": "depot buses", "description": 7}
  }
})");

// Joins type and label, as in "site:Depot yard 14", so that one QCOMPARE checks kinds, names and
// order together.
QStringList labelsOf(const QList<MapFleetLocalEntity>& entities)
{
    QStringList labels;
    for (const MapFleetLocalEntity& entity : entities)
        labels.append(entity.filter.type() + QLatin1Char(':') + entity.filter.label());
    return labels;
}

LiveMapAsset assetOf(const QString& id, const char* json)
{
    return LiveMapAsset::fromJson(id, decodeJson(QByteArray(json)));
}

} // namespace

// Q_OBJECT in a .cpp file needs the .moc include at the end, since Qt Test finds the slots through
// the generated meta-object.
class FleetSearchLocalTest : public QObject
{
    Q_OBJECT

private slots:
    // Results go by kind, clients before customers before sites, and are ranked within the kind.
    // For "depot", customer "depot a" stands before "Depot North", so names are compared without
    // case first; code units only part "Depot A" from "depot a".
    void matchesTheHierarchyByEveryWord_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("withoutClients");
        QTest::addColumn<QStringList>("labels");
        // One character finds nothing, although "Harbour Civil" contains an "a".
        QTest::newRow("one character") << "a" << false << QStringList();
        QTest::newRow("blanks around two characters")
            << "  ha  " << false << QStringList({"client:Harbour Civil"});
        // The words may stand in another order than in the name. Site 10, "North Road", lacks
        // "depot" and drops out.
        QTest::newRow("every word in one name")
            << "north depot" << false << QStringList({"customer:Depot North", "site:North Road Depot"});
        // Exact, then prefix, then the rest; equal names in code-unit order, then by numeric id.
        QTest::newRow("ranked, five of a kind")
            << "depot" << false
            << QStringList({"client:Depot Hire", "customer:Depot", "customer:Depot A", "customer:depot a",
                            "customer:Depot North", "customer:City Depot", "site:Depot yard 14",
                            "site:East depot yard", "site:North Road Depot", "site:South depot yard",
                            "site:West depot yard"});
        // Client 2 alone has both words in its name. Its customers do not match through the name
        // of their client, so nothing is left.
        QTest::newRow("clients left out") << "depot hire" << true << QStringList();
    }
    void matchesTheHierarchyByEveryWord()
    {
        QFETCH(QString, query);
        QFETCH(bool, withoutClients);
        QFETCH(QStringList, labels);
        QCOMPARE(labelsOf(MapFleetSearchFilter::matchingHierarchy(&metadata, query, withoutClients, std::nullopt)),
                 labels);
    }

    // An empty selected, clientId or detail stands for none.
    void saysWhereEachMatchSits_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("detail");
        // Customer 21 gives its client as the string "2", which still leads to the name of client
        // 2.
        QTest::newRow("a customer under its client") << "city depot" << "" << "customer-21" << "2" << "Depot Hire";
        QTest::newRow("a customer without a client, none selected") << "depot a" << "" << "customer-23" << "" << "";
        QTest::newRow("a customer takes the selected client") << "depot a" << "1" << "customer-23" << "1"
                                                               << "Harbour Civil";
        // The site's own client id is not read; its customer's is.
        QTest::newRow("a site under its customer") << "north road depot" << "" << "site-9" << "2"
                                                   << "Depot · Depot Hire";
        // Customer 99 is not in the metadata, so no client follows from it and the selected client
        // 1 steps in. The detail then has no customer part.
        QTest::newRow("a site of an unknown customer") << "west depot" << "1" << "site-11" << "1" << "Harbour Civil";
    }
    void saysWhereEachMatchSits()
    {
        QFETCH(QString, query);
        QFETCH(QString, selected);
        QFETCH(QString, key);
        QFETCH(QString, clientId);
        QFETCH(QString, detail);
        const QList<MapFleetLocalEntity> found = MapFleetSearchFilter::matchingHierarchy(
            &metadata, query, false, selected.isEmpty() ? std::nullopt : std::optional(selected));
        // "depot a" also matches customer 24, "Depot A", so the entry is looked up by key and not
        // by position.
        const auto it = std::find_if(found.cbegin(), found.cend(),
                                     [&](const MapFleetLocalEntity& entity) { return entity.filter.key() == key; });
        // QVERIFY leaves the slot when it fails, so the end iterator is not dereferenced below.
        QVERIFY(it != found.cend());
        QCOMPARE(it->filter.clientId().value_or(QString()), clientId);
        QCOMPARE(it->detail, detail);
    }

    // Matches by name come before matches by description: "Tippers" is found through "Rigid depot
    // trucks" and stands last. "depot buses" precedes "Depot cranes" because case is ignored; code
    // units would put the capital first. The description of category 6 is a number, which does not
    // stop the match by name.
    void matchesCategoriesByNameAndDescription()
    {
        QStringList labels;
        for (const MapFleetSearchFilter& filter : MapFleetSearchFilter::matchingCategories(&metadata, "depot"))
            labels.append(filter.key() + QLatin1Char(':') + filter.label());
        QCOMPARE(labels, QStringList({"category-6:depot buses", "category-4:Depot cranes", "category-3:Tippers"}));
        QVERIFY(MapFleetSearchFilter::matchingCategories(&metadata, "d").isEmpty());
        // Metadata may be null, which gives an empty list.
        QVERIFY(MapFleetSearchFilter::matchingCategories(nullptr, "depot").isEmpty());
    }

    // None and 0 are different answers here. Client 2 gets 3: asset 101 once, 102 through customer
    // 21, and 103 through site 13 and then its customer 21.
    void countsTheLoadedAssets_data()
    {
        QTest::addColumn<bool>("allClients");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<qint64>("count"); // -1: none
        // Assets: 101 (client 2, twice in the list), 102 (customer 21), 103 (site 13, category
        // 4 listed twice), 104 (customer 99 that the metadata lacks), 105 (client 7).
        QTest::newRow("a client of the loaded assets") << false << false << "client" << "2" << "" << qint64(3);
        // No asset leads to client 8 and the list of known clients is empty, so there is no count.
        // With all clients shown, the next row gets 0 for the same filter.
        QTest::newRow("a client nobody names") << false << false << "client" << "8" << "" << qint64(-1);
        QTest::newRow("a client every client shows") << true << false << "client" << "8" << "" << qint64(0);
        QTest::newRow("a client of another client") << false << false << "client" << "2" << "3" << qint64(0);
        QTest::newRow("a customer") << false << false << "customer" << "21" << "2" << qint64(2);
        // The metadata puts customer 21 under client 2, but a customer filter that carries no
        // client itself still gets no count.
        QTest::newRow("a customer without a client") << false << false << "customer" << "21" << "" << qint64(-1);
        // Neither asset 104 nor the metadata gives customer 99 a client, yet the asset counts
        // under client 7 when all clients are shown.
        QTest::newRow("a customer of no known client, any client")
            << true << false << "customer" << "99" << "7" << qint64(1);
        QTest::newRow("a site") << false << false << "site" << "13" << "2" << qint64(1);
        // Assets 101 and 103 have category 4. The second record of 101 adds nothing, nor do the
        // two spellings "4" and 4 within 103.
        QTest::newRow("a category counted once an asset") << false << false << "category" << "4" << "" << qint64(2);
        QTest::newRow("a category of one client") << false << false << "category" << "4" << "2" << qint64(2);
        // Client 7 is known through asset 105, which lists no categories, so the answer is 0 and
        // not none.
        QTest::newRow("a category of a client without it") << false << false << "category" << "4" << "7" << qint64(0);
        QTest::newRow("an asset") << false << false << "asset" << "101" << "" << qint64(-1);
        // While the metadata loads, the asset of customer 99 may belong to any client.
        QTest::newRow("pending: a client") << false << true << "client" << "2" << "" << qint64(-1);
        QTest::newRow("pending: a category of one client") << false << true << "category" << "4" << "2" << qint64(-1);
        // Without a client in the filter it does not matter where asset 104 belongs, so the count
        // stands even while pending.
        QTest::newRow("pending: a category") << false << true << "category" << "4" << "" << qint64(2);
    }
    void countsTheLoadedAssets()
    {
        QFETCH(bool, allClients);
        QFETCH(bool, pending);
        QFETCH(QString, type);
        QFETCH(QString, id);
        QFETCH(QString, clientId);
        QFETCH(qint64, count);
        const QList<LiveMapAsset> assets{
            assetOf("101", R"({"client_id": 2, "categories": [{"id": 4}]})"),
            assetOf("101", R"({"client_id": 2, "categories": [{"id": 4}]})"),
            assetOf("102", R"({"customer_id": 21})"),
            assetOf("103", R"({"site_id": "13", "categories": ["4", 4, "bad"]})"),
            assetOf("104", R"({"customer_id": 99})"),
            assetOf("105", R"({"client_id": "7"})"),
        };
        const MapFleetSearchAssetCounts counts(assets, allClients, {}, &metadata, pending, std::nullopt);
        const MapFleetSearchFilter filter(type, id, QStringLiteral("x"),
                                          clientId.isEmpty() ? std::nullopt : std::optional(clientId));
        // The -1 of a row becomes an empty optional here, which keeps it apart from a real count
        // of 0.
        QCOMPARE(counts.countFor(filter), count < 0 ? std::nullopt : std::optional(count));
    }

    // Counted by where each record stands, whatever lies between records of one place, with each
    // asset once however far apart its records are.
    void countsEachAssetOnce_data()
    {
        // An array of pairs, because a JSON object could not hold the same asset id twice.
        QTest::addColumn<QByteArray>("fleet"); // [[id, record], ...]
        QTest::addColumn<int>("copies");       // the fleet repeated, ids and all
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<qint64>("count");
        // Client 2 has assets 1 and 4 by their own field, and 2 and 5 through site 13 and customer
        // 21. Asset 6 is at site 13 too but names client 1 itself, and that wins.
        const QByteArray interleaved = R"([["1", {"client_id": 2}], ["2", {"site_id": 13}], ["3", {"client_id": 1}],
            ["4", {"client_id": 2}], ["5", {"site_id": 13}], ["6", {"site_id": 13, "client_id": 1}]])";
        QTest::newRow("a client between others") << interleaved << 1 << "client" << "2" << "" << qint64(4);
        QTest::newRow("a site between others") << interleaved << 1 << "site" << "13" << "2" << qint64(2);
        QTest::newRow("a site's record of its own client") << interleaved << 1 << "site" << "13" << "1" << qint64(1);
        // 400 copies make 2400 records with the same six ids, and the count stays 4.
        QTest::newRow("a client of a whole fleet repeated")
            << interleaved << 400 << "client" << "2" << "" << qint64(4);
        // Asset 1 is both first and last, with other places between. Category 5 therefore counts 3
        // assets, of which 2 and 3 belong to client 2 and asset 1 to client 1.
        const QByteArray categories = R"([["1", {"client_id": 1, "categories": [5]}],
            ["2", {"site_id": 13, "categories": [5, 3]}], ["3", {"customer_id": 21, "categories": [{"id": 5}]}],
            ["1", {"client_id": 1, "categories": [5]}]])";
        QTest::newRow("a category over two clients") << categories << 1 << "category" << "5" << "" << qint64(3);
        QTest::newRow("a category of one of them") << categories << 1 << "category" << "5" << "2" << qint64(2);
        QTest::newRow("a category of the other") << categories << 1 << "category" << "5" << "1" << qint64(1);
        QTest::newRow("a category of one place") << categories << 1 << "category" << "3" << "2" << qint64(1);
        QTest::newRow("a customer of two places") << categories << 1 << "customer" << "21" << "2" << qint64(2);
    }
    void countsEachAssetOnce()
    {
        QFETCH(QByteArray, fleet);
        QFETCH(int, copies);
        QFETCH(QString, type);
        QFETCH(QString, id);
        QFETCH(QString, clientId);
        QFETCH(qint64, count);
        QList<LiveMapAsset> assets;
        const Json records = decodeJson(fleet);
        for (int copy = 0; copy < copies; ++copy)
            for (const Json& record : records)
                assets.append(LiveMapAsset::fromJson(jsonQString(record.at(0).get<std::string>()), record.at(1)));
        const MapFleetSearchAssetCounts counts(assets, false, {}, &metadata, false, std::nullopt);
        const MapFleetSearchFilter filter(type, id, QStringLiteral("x"),
                                          clientId.isEmpty() ? std::nullopt : std::optional(clientId));
        // No row expects none, so a missing count fails here.
        QCOMPARE(counts.countFor(filter), std::optional(count));
    }

    // Asset 2 belongs to client 3 and client 3 is in the known list, yet with client 2 selected it
    // gets no count.
    void countsOnlyTheSelectedClient()
    {
        const QList<LiveMapAsset> assets{assetOf("1", R"({"client_id": 2})"), assetOf("2", R"({"client_id": 3})")};
        const MapFleetSearchAssetCounts counts(assets, false, {"3"}, &metadata, false, QStringLiteral("2"));
        QCOMPARE(counts.countFor(MapFleetSearchFilter("client", "2", "x")), std::optional<qint64>(1));
        // The known clients stand only when no client is selected.
        QCOMPARE(counts.countFor(MapFleetSearchFilter("client", "3", "x")), std::nullopt);
        // Client 4 has no asset; being in the known list is what turns its answer from none into
        // 0.
        const MapFleetSearchAssetCounts unselected(assets, false, {"4"}, &metadata, false, std::nullopt);
        QCOMPARE(unselected.countFor(MapFleetSearchFilter("client", "4", "x")), std::optional<qint64>(0));
    }
};

// The caller owns the test object.
std::unique_ptr<QObject> makeFleetSearchLocalTest()
{
    return std::make_unique<FleetSearchLocalTest>();
}

} // namespace vantorel

#include "test_map_fleet_search_local.moc"
