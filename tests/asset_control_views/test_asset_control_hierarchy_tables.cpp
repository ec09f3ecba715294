// What the hierarchy panel derives from the nodes in force, read as the panel's tables of cases:
// the totals of a node, the count labels, the path to a scope and the crumbs above it, the
// columns and the drill-down level, the search's open ancestors, the column width, the
// freshness line, and that each table is worked out only when its inputs change.
#include "asset_control_views_tests.h"

#include "asset_control/ui/asset_control_hierarchy_tables.h"

#include <QTest>

namespace vantorel {

namespace {

using Status = AssetControlStatus;

// Builds a node from keys of the form "type:id", split at the first colon. Without a parent the
// parent fields stay unset, which makes the node a root. The two counts are the node's own, as
// opposed to the counts in force that a test passes to update().
AssetControlScope node(const QString& key, const QString& name, const QString& parent = {},
                       std::optional<AssetControlStatusCounts> own = std::nullopt,
                       std::optional<qint64> total = std::nullopt)
{
    AssetControlScope::Fields fields;
    fields.type = key.section(u':', 0, 0);
    fields.id = key.section(u':', 1);
    fields.name = name;
    if (!parent.isEmpty()) {
        fields.parentType = parent.section(u':', 0, 0);
        fields.parentId = parent.section(u':', 1);
    }
    fields.assetCounts = own;
    fields.assetCount = total;
    return AssetControlScope(fields);
}

/// A client with two customers of three sites each, a second client with one customer of one
/// site, and a site whose customer is not in force.
QList<AssetControlScope> fleet()
{
    // The order is not the sorted one, and "alder Plant" and "depot" begin in lower case, so the
    // sorting has something to do. Just client:2 and site:200 carry counts of their own, and
    // customer:20 has no name. Each call makes a new list, which matters where a test checks when
    // the tables are built again.
    return {
        node("client:1", "Northline Haulage"),
        node("customer:10", "Quarry works", "client:1"),
        node("customer:11", "Civil works", "client:1"),
        node("site:100", "North pit", "customer:10"),
        node("site:101", "East pit", "customer:10"),
        node("site:102", "Weighbridge", "customer:10"),
        node("site:110", "Bypass", "customer:11"),
        node("site:111", "depot", "customer:11"),
        node("site:112", "Bridge", "customer:11"),
        node("client:2", "alder Plant", {}, AssetControlStatusCounts{{Status::all, 9}, {Status::active, 7}}, 9),
        node("customer:20", "", "client:2"),
        node("site:200", "Yard", "customer:20", std::nullopt, 4),
        node("site:900", "Orphan", "customer:99"),
    };
}

// Keeps the tables of cases short. Two calls with equal content still give two separate objects,
// and the last test depends on that.
AssetControlHierarchyCounts counts(const QHash<QString, AssetControlStatusCounts>& table)
{
    return AssetControlHierarchyCounts(table);
}

// The tables hand out pointers to nodes, while the breadcrumbs come as nodes by value, so there is
// one overload for each.
QStringList keysOf(const QList<const AssetControlScope*>& nodes)
{
    QStringList keys;
    for (const AssetControlScope* at : nodes)
        keys.append(at->key());
    return keys;
}

QStringList keysOf(const QList<AssetControlScope>& nodes)
{
    QStringList keys;
    for (const AssetControlScope& at : nodes)
        keys.append(at.key());
    return keys;
}

} // namespace

// Needs no workspace, simulator or clock: the tables and the text functions take their inputs as
// arguments. A slot whose name ends in _data fills the cases, and Qt Test runs the slot of the
// same name once for each row.
class TestAssetControlHierarchyTables : public QObject
{
    Q_OBJECT

private slots:
    void totals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("favourites");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // The parts are joined with a dot, and a part without a value is left out. The six sites
        // are the three of customer:10 and the three of customer:11. The 40 is the client's own
        // entry in the counts in force; it is not added up from the sites, of which site:100 alone
        // has an active count, 12.
        QTest::newRow("a client of two customers and six sites") << int(Status::active) << false << "client:1"
                                                                 << "2 cust · 6 sites · 40 active assets";
        QTest::newRow("a customer of one site") << int(Status::active) << false << "customer:20"
                                                << "1 site · 1 active asset";
        // Neither the counts in force nor the node has a number here, so the label stops after the
        // sites. Nothing is added up from below, and no zero is made up.
        QTest::newRow("a customer of three sites, no count") << int(Status::active) << false << "customer:11"
                                                             << "3 sites";
        QTest::newRow("a site with a count") << int(Status::active) << false << "site:100"
                                             << "12 active assets";
        QTest::newRow("a site without any count") << int(Status::active) << false << "site:101"
                                                  << "";
        // The node's own count for the status is 7. The 9 beside it is for all statuses and must
        // not be shown as active assets.
        QTest::newRow("the node's own counts when the counts in force lack it")
            << int(Status::active) << false << "client:2"
            << "1 cust · 1 site · 7 active assets";
        // site:200 has a total of 4 but no split by status, so the number can be used just when
        // every status is wanted. The next row asks for the deactivated ones and gets no count.
        QTest::newRow("the node's total only for all statuses") << int(Status::all) << false << "site:200"
                                                                << "4 assets";
        QTest::newRow("no total under another status") << int(Status::deactivated) << false << "site:200"
                                                       << "";
        // The node's own counts take in assets that are not favourites, so with favourites on they
        // are passed over and the label ends after the site.
        QTest::newRow("favourites take no count of the node's own") << int(Status::active) << true << "client:2"
                                                                    << "1 cust · 1 site";
        QTest::newRow("one activation ready favourite") << int(Status::activationReady) << true << "site:102"
                                                        << "1 activation ready favourite";
        // A zero in the table is an answer and is shown. That differs from site:101 above, which
        // has no entry and gets an empty text.
        QTest::newRow("zero is a count") << int(Status::deactivated) << false << "site:110"
                                         << "0 deactivated assets";
        QTest::newRow("a site whose customer is not in force") << int(Status::all) << false << "site:900"
                                                               << "";
    }
    void totals()
    {
        QFETCH(int, status);
        QFETCH(bool, favourites);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // client:2 and site:200 are left out on purpose, so that their rows have to fall back on
        // the node's own numbers.
        const auto inForce = counts({{"client:1", {{Status::active, 40}}},
                                     {"customer:20", {{Status::active, 1}}},
                                     {"site:100", {{Status::active, 12}}},
                                     {"site:102", {{Status::activationReady, 1}}},
                                     {"site:110", {{Status::deactivated, 0}}}});
        AssetControlHierarchyTables tables;
        // The tables hold nothing until update() has run, so it comes before any reading. The
        // status travels through the cases as an int and is turned back here.
        tables.update(fleet(), inForce, favourites, Status(status));
        QCOMPARE(tables.totals(key), expected);
    }

    void countLabels_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("favourites");
        QTest::addColumn<QString>("expected");
        // The singular depends on the number 1 alone, so zero takes the plural further down. The
        // status "all" adds no word of its own.
        QTest::newRow("one asset") << qint64(1) << int(Status::all) << false << "1 asset";
        QTest::newRow("active assets") << qint64(12) << int(Status::active) << false << "12 active assets";
        // Favourites replace the noun "assets" and keep the status word in front of it.
        QTest::newRow("favourites") << qint64(3) << int(Status::activationReady) << true
                                    << "3 activation ready favourites";
        QTest::newRow("none deactivated") << qint64(0) << int(Status::deactivated) << false << "0 deactivated assets";
        // The digits stay together, with no separator for thousands in any locale.
        QTest::newRow("no grouping") << qint64(12345) << int(Status::all) << true << "12345 favourites";
        QTest::newRow("one favourite of all") << qint64(1) << int(Status::all) << true << "1 favourite";
    }
    void countLabels()
    {
        QFETCH(qint64, count);
        QFETCH(int, status);
        QFETCH(bool, favourites);
        QFETCH(QString, expected);
        QCOMPARE(assetControlCountLabel(count, Status(status), favourites), expected);
    }

    // The row for the whole fleet is no node, so there are no own counts to fall back on. Without
    // counts in force, or with counts that lack the status asked for, the subtitle is empty.
    void theAllScopeCountsOnlyFromTheCountsInForce()
    {
        AssetControlHierarchyTables tables;
        tables.update(fleet(), std::nullopt, false, Status::active);
        QCOMPARE(tables.allScopeSubtitle(), QString());
        tables.update(fleet(), counts({{"all", {{Status::active, 52}}}}), false, Status::active);
        QCOMPARE(tables.allScopeSubtitle(), QStringLiteral("52 active assets"));
        // The entry "all" is there, but it has a number for active alone. That gives an empty text
        // and not "0 deactivated assets".
        tables.update(fleet(), counts({{"all", {{Status::active, 52}}}}), false, Status::deactivated);
        QCOMPARE(tables.allScopeSubtitle(), QString());
    }

    void childrenAreSortedAndOrphansAreRoots()
    {
        AssetControlHierarchyTables tables;
        tables.update(fleet(), std::nullopt, false, Status::active);
        // In lower case "alder" comes before "Northline"; the site whose customer is missing is a root.
        QCOMPARE(keysOf(tables.children("all")), (QStringList{"client:2", "client:1", "site:900"}));
        // By name this is Bridge, Bypass, depot, which is not the order in which fleet() lists
        // them.
        QCOMPARE(keysOf(tables.children("customer:11")), (QStringList{"site:112", "site:110", "site:111"}));
        // A site has no entry among the parents, and asking about it simply gives false.
        QVERIFY(!tables.hasChildren("site:100"));
    }

    void paths_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QStringList>("crumbs");
        // The path ends with the scope itself and leaves out the fleet. The crumbs begin with the
        // fleet and end one step above the scope.
        QTest::newRow("a site") << "site:101" << QStringList{"client:1", "customer:10", "site:101"}
                                << QStringList{"all", "client:1", "customer:10"};
        QTest::newRow("a customer") << "customer:20" << QStringList{"client:2", "customer:20"}
                                    << QStringList{"all", "client:2"};
        QTest::newRow("a client") << "client:1" << QStringList{"client:1"} << QStringList{"all"};
        QTest::newRow("a site whose customer is not in force")
            << "site:900" << QStringList{"site:900"} << QStringList{"all"};
        // A key that is not among the nodes has no path at all, and its crumbs shrink to the way
        // back to the fleet.
        QTest::newRow("a scope not in force") << "site:555" << QStringList{} << QStringList{"all"};
        QTest::newRow("the whole fleet") << "all" << QStringList{} << QStringList{"all"};
    }
    void paths()
    {
        QFETCH(QString, scope);
        QFETCH(QStringList, path);
        QFETCH(QStringList, crumbs);
        AssetControlHierarchyTables tables;
        tables.update(fleet(), std::nullopt, false, Status::active);
        // The scope is built without a name or a parent, so the walk upwards has to look the node
        // up by its key. A walk that trusted the parent fields of the scope passed in would find
        // nothing above it.
        const AssetControlScope at = scope == QLatin1String("all") ? AssetControlScope::all() : node(scope, QString());
        QCOMPARE(keysOf(tables.scopePath(at)), path);
        QCOMPARE(keysOf(assetControlBreadcrumbs(fleet(), at)), crumbs);
    }

    // Parent links that loop end each walk instead of hanging it or counting a node twice.
    void loopedParentsEndTheWalks()
    {
        // The site lies under the customer, the customer under the client and the client under the
        // site again, so no node is a root and following the parents never ends by itself.
        const QList<AssetControlScope> nodes{node("site:3", "C", "customer:4"), node("customer:4", "D", "client:5"),
                                             node("client:5", "E", "site:3")};
        AssetControlHierarchyTables tables;
        tables.update(nodes, std::nullopt, false, Status::active);
        // Going up from the site gives the customer and then the client. The client's parent is
        // the site, which has been seen, so the walk stops there with three nodes, turned round to
        // start at the top.
        QCOMPARE(keysOf(tables.scopePath(node("site:3", {}))), (QStringList{"client:5", "customer:4", "site:3"}));
        // Going down from the client passes the customer and the site and then comes back to the
        // client, which is not counted or entered again.
        QCOMPARE(tables.totals("client:5"), QStringLiteral("1 cust · 1 site"));
        QCOMPARE(tables.totals("customer:4"), QStringLiteral("1 site"));
        QCOMPARE(keysOf(assetControlBreadcrumbs(nodes, node("site:3", {}))),
                 (QStringList{"all", "client:5", "customer:4"}));
        // "c" is found in the site's name "C" and in neither "D" nor "E". Its two ancestors are
        // opened, and the loop back to the site adds no third key.
        QCOMPARE(tables.searchOpenKeys("c").size(), 2);
    }

    void columns_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("last");
        // Sorted by lower-case name, the roots are alder, Northline and Orphan. The orphaned site
        // stands in the clients' column because that column shows the roots, whatever their type.
        QTest::newRow("the whole fleet") << "all" << QStringList{"CLIENTS"}
                                         << QStringList{"client:2", "client:1", "site:900"};
        QTest::newRow("a client") << "client:1" << QStringList{"CLIENTS", "CUSTOMERS"}
                                  << QStringList{"customer:11", "customer:10"};
        // A site opens no column of its own. It ends on the same three columns as its customer in
        // the next row, with the sites sorted as East pit, North pit, Weighbridge.
        QTest::newRow("a site") << "site:101" << QStringList{"CLIENTS", "CUSTOMERS", "SITES"}
                                << QStringList{"site:101", "site:100", "site:102"};
        QTest::newRow("a customer") << "customer:10" << QStringList{"CLIENTS", "CUSTOMERS", "SITES"}
                                    << QStringList{"site:101", "site:100", "site:102"};
    }
    void columns()
    {
        QFETCH(QString, scope);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, last);
        AssetControlHierarchyTables tables;
        tables.update(fleet(), std::nullopt, false, Status::active);
        const AssetControlScope at = scope == QLatin1String("all") ? AssetControlScope::all() : node(scope, QString());
        const QList<AssetControlHierarchyTables::Column> columns = tables.columns(at);
        QStringList shown;
        for (const AssetControlHierarchyTables::Column& column : columns)
            shown.append(column.header);
        QCOMPARE(shown, headers);
        // The last column is the one the scope has opened, so checking its nodes shows that the
        // columns went down the right branch. last() can be used because there is at least one
        // column for every scope.
        QCOMPARE(keysOf(columns.last().nodes), last);
    }

    void withoutNodesOneEmptyColumnRemains()
    {
        AssetControlHierarchyTables tables;
        tables.update({}, std::nullopt, false, Status::active);
        const QList<AssetControlHierarchyTables::Column> columns = tables.columns(AssetControlScope::all());
        // The column stays, with its header and no rows, so a caller may ask for the first or last
        // column without checking for an empty list.
        QCOMPARE(columns.size(), 1);
        QCOMPARE(columns.first().header, QStringLiteral("CLIENTS"));
        QVERIFY(columns.first().nodes.isEmpty());
        const AssetControlHierarchyTables::DrillLevel level = tables.drill(AssetControlScope::all());
        // The drill-down likewise always has a level to name: with no nodes it is the whole fleet
        // with an empty list.
        QCOMPARE(level.level.key(), QStringLiteral("all"));
        QVERIFY(level.rows.isEmpty());
    }

    void drill_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QStringList>("rows");
        // A leaf cannot be opened, so the level is its parent and the leaf is one of the rows. The
        // path ends at the level that is listed, not at the scope.
        QTest::newRow("a site stays among its siblings")
            << "site:101" << QStringList{"client:1", "customer:10"} << "customer:10"
            << QStringList{"site:101", "site:100", "site:102"};
        // A node with children becomes the level itself and so also the last entry of the path.
        QTest::newRow("a customer with sites opens them")
            << "customer:20" << QStringList{"client:2", "customer:20"} << "customer:20" << QStringList{"site:200"};
        QTest::newRow("the whole fleet lists the roots")
            << "all" << QStringList{} << "all" << QStringList{"client:2", "client:1", "site:900"};
        // The orphan has neither children nor a parent in force, so the level falls back to the
        // whole fleet and the path stays empty.
        QTest::newRow("a root leaf stays among the roots")
            << "site:900" << QStringList{} << "all" << QStringList{"client:2", "client:1", "site:900"};
    }
    void drill()
    {
        QFETCH(QString, scope);
        QFETCH(QStringList, path);
        QFETCH(QString, level);
        QFETCH(QStringList, rows);
        AssetControlHierarchyTables tables;
        tables.update(fleet(), std::nullopt, false, Status::active);
        const AssetControlScope at = scope == QLatin1String("all") ? AssetControlScope::all() : node(scope, QString());
        const AssetControlHierarchyTables::DrillLevel shown = tables.drill(at);
        QCOMPARE(keysOf(shown.path), path);
        QCOMPARE(shown.level.key(), level);
        QCOMPARE(keysOf(shown.rows), rows);
    }

    void searchOpenKeys_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("open");
        // The text is trimmed and compared without regard to case. "north pit" fits site:100
        // alone, since the client's "Northline" lacks the rest, and what opens is the way above
        // the match and not the match.
        QTest::newRow("one site") << "  NORTH pit " << QStringList{"client:1", "customer:10"};
        QTest::newRow("a client's own name opens nothing") << "alder" << QStringList{};
        // "b" is in Weighbridge under customer:10 and in Bypass and Bridge under customer:11. Both
        // customers open, and the client they share is in the result once.
        QTest::newRow("sites of two customers") << "b" << QStringList{"client:1", "customer:10", "customer:11"};
        // Blanks alone count as no search. Taken as a text they would fit every name with the
        // right blanks in it or, once trimmed, every name there is.
        QTest::newRow("an empty search") << "   " << QStringList{};
        QTest::newRow("nothing matches") << "zzz" << QStringList{};
    }
    void searchOpenKeys()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, open);
        AssetControlHierarchyTables tables;
        tables.update(fleet(), std::nullopt, false, Status::active);
        QStringList keys = tables.searchOpenKeys(search).values();
        // The keys come as a set without an order of their own, so both sides are sorted before
        // they are compared.
        keys.sort();
        open.sort();
        QCOMPARE(keys, open);
    }

    void columnWidths_data()
    {
        QTest::addColumn<double>("available");
        QTest::addColumn<double>("width");
        // The first two cases give the widest and the narrowest column, 240 and 120. The third
        // lies between them, so it shows that the width follows the space available and does not
        // jump from one end to the other.
        QTest::newRow("wide") << 600.0 << 240.0;
        QTest::newRow("narrow") << 200.0 << 120.0;
        QTest::newRow("between") << 300.0 << 136.0;
    }
    void columnWidths()
    {
        QFETCH(double, available);
        QFETCH(double, width);
        QCOMPARE(assetControlHierarchyColumnWidth(available), width);
    }

    void freshness_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("expected");
        // The first minute has no number. The text changes at exactly 60 seconds, so the cases
        // stand on both sides of that limit.
        QTest::newRow("59 seconds") << qint64(59) << false << "Updated just now";
        QTest::newRow("60 seconds") << qint64(60) << false << "Updated 1 min ago";
        // 59 minutes and 59 seconds are cut down to 59 minutes. Rounding up would give 60 minutes,
        // which the text never shows because hours begin there.
        QTest::newRow("59 minutes") << qint64(59 * 60 + 59) << false << "Updated 59 min ago";
        QTest::newRow("90 minutes") << qint64(90 * 60) << false << "Updated 1 h 30 min ago";
        // The minutes are kept even when they are zero, while from a day on the hours are dropped:
        // 26 hours are 1 day, and 49 hours are 2.
        QTest::newRow("two hours") << qint64(2 * 3600) << false << "Updated 2 h 0 min ago";
        QTest::newRow("26 hours") << qint64(26 * 3600) << false << "Updated 1 day ago";
        QTest::newRow("49 hours") << qint64(49 * 3600) << false << "Updated 2 days ago";
        // The load time lies 300 seconds ahead of the present. A negative age is treated as a
        // fresh one, so no minus sign reaches the text.
        QTest::newRow("a clock that went back") << qint64(-300) << false << "Updated just now";
        QTest::newRow("busy") << qint64(7200) << true << "Updating…";
    }
    void freshness()
    {
        QFETCH(qint64, seconds);
        QFETCH(bool, busy);
        QFETCH(QString, expected);
        // A fixed instant, so the result depends on the difference alone and not on when the test
        // runs.
        const QDateTime loaded = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        QCOMPARE(assetControlFreshnessText(loaded, loaded.addSecs(seconds), busy), expected);
    }

    void neverLoadedIsNotUpdatedYet()
    {
        QCOMPARE(assetControlFreshnessText(std::nullopt, QDateTime::currentDateTime(), false),
                 QStringLiteral("Not updated yet"));
        // A read under way is told before the question of an earlier one is asked, so the very
        // first load shows as updating too.
        QCOMPARE(assetControlFreshnessText(std::nullopt, QDateTime::currentDateTime(), true),
                 QStringLiteral("Updating…"));
    }

    // The panel asks for its tables on every rebuild; only a new input works them out again.
    void tablesAreWorkedOutOncePerInput()
    {
        // The same list is passed again and again below. Calling fleet() for each update would
        // hand over new nodes and have the children built each time.
        const QList<AssetControlScope> nodes = fleet();
        const std::optional<AssetControlHierarchyCounts> first = counts({{"site:100", {{Status::active, 1}}}});
        AssetControlHierarchyTables tables;
        // update() tells whether anything was worked out anew. The second call has the same four
        // inputs, so it returns false and both counters stay at 1.
        QVERIFY(tables.update(nodes, first, false, Status::active));
        QVERIFY(!tables.update(nodes, first, false, Status::active));
        QCOMPARE(tables.childrenBuilds(), 1);
        QCOMPARE(tables.totalsBuilds(), 1);

        // The status and the favourites change the numbers but not the tree. Each of the two calls
        // builds the totals once more, from 1 to 3, and leaves the children alone.
        QVERIFY(tables.update(nodes, first, false, Status::all));
        QVERIFY(tables.update(nodes, first, true, Status::all));
        QCOMPARE(tables.childrenBuilds(), 1);
        QCOMPARE(tables.totalsBuilds(), 3);

        // Equal counts read again are another reply: the totals follow it.
        const std::optional<AssetControlHierarchyCounts> again = counts({{"site:100", {{Status::active, 1}}}});
        QVERIFY(tables.update(nodes, again, true, Status::all));
        // Dropping the counts is a change as well, since the totals must stop showing them.
        // Together with the new reply before it, that takes the totals from 3 to 5.
        QVERIFY(tables.update(nodes, std::nullopt, true, Status::all));
        QCOMPARE(tables.childrenBuilds(), 1);
        QCOMPARE(tables.totalsBuilds(), 5);

        // Equal in content but another list, so it counts as new nodes. The totals are counted
        // along the tree, so they are built again together with the children.
        const QList<AssetControlScope> replaced = fleet();
        QVERIFY(tables.update(replaced, std::nullopt, true, Status::all));
        QCOMPARE(tables.childrenBuilds(), 2);
        QCOMPARE(tables.totalsBuilds(), 6);
    }
};

// Hands the test out as a plain QObject owned by the caller, which needs no header for the class.
std::unique_ptr<QObject> makeAssetControlHierarchyTablesTest()
{
    return std::make_unique<TestAssetControlHierarchyTables>();
}

} // namespace vantorel

#include "test_asset_control_hierarchy_tables.moc"
