// The hierarchy's nodes and which of them a visibility filter shows: the node reader's rules, the
// filter's wire forms, and the walk up each node's chain of parents.

#include "asset_control_model_fixtures.h"
#include "asset_control_tests.h"

#include "asset_control/asset_control_scope.h"

#include <QTest>

// Runs each reader and filter as Qt Test slots, where a slot ending in _data fills the table for
// the slot of the same name. Reader tests start from one accepted JSON text, apply a row's edits
// and compare the refusal text, an empty text meaning the input is accepted. Filter tests build
// nodes directly from their fields, so they can also use shapes the reader refuses, and compare
// the keys that come back, in order. The tests share no mutable state, so they can run in any
// order.
Q_DECLARE_METATYPE(vantorel::AssetControlHierarchyVisibility)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace vantorel {

using namespace model_tests;

namespace {

AssetControlScope scope(const char* json)
{
    return AssetControlScope::fromJson(decodeJson(QByteArray(json)));
}

// Skips the JSON reader, so any status text can be tried. Leaving known out means nobody told
// whether the status is known, which differs from being told false.
AssetControlScope client(int id, const char* status, std::optional<bool> known = std::nullopt)
{
    AssetControlScope::Fields fields;
    fields.type = QStringLiteral("client");
    fields.id = QString::number(id);
    fields.accountStatus = QString::fromLatin1(status);
    fields.accountStatusKnown = known;
    return AssetControlScope(std::move(fields));
}

// Checks nothing about the pairing of types: the loop and long chain tests rely on this to put a
// site under a site.
AssetControlScope child(const char* type, int id, const char* parentType, int parentId, bool active = true)
{
    AssetControlScope::Fields fields;
    fields.type = QString::fromLatin1(type);
    fields.id = QString::number(id);
    fields.parentType = QString::fromLatin1(parentType);
    fields.parentId = QString::number(parentId);
    fields.active = active;
    return AssetControlScope(std::move(fields));
}

// Keeps order and repeats, so comparing the result checks where each node stands and how often it
// occurs, not just which nodes are there.
QStringList keysOf(const QList<AssetControlScope>& scopes)
{
    QStringList keys;
    for (const AssetControlScope& scope : scopes)
        keys.append(scope.key());
    return keys;
}

/// Client 1 (status "1") over customer 10 over site 100; client 2 (status "0") over the
/// deactivated customer 20 with its active site 200, a deactivated site 201 straight under the
/// client, and the active customer 21.
QList<AssetControlScope> hierarchy()
{
    // The expected lists of the chain tests follow this order, as the filter drops nodes without
    // moving the others. Moving an entry here means moving it in those rows too.
    return {client(1, "1"),
            child("customer", 10, "client", 1),
            child("site", 100, "customer", 10),
            client(2, "0"),
            child("customer", 20, "client", 2, false),
            child("site", 200, "customer", 20),
            child("site", 201, "client", 2, false),
            child("customer", 21, "client", 2)};
}

} // namespace

// Declared in a .cpp file, so the moc output has to be included at the end of this file for
// Q_OBJECT to link.
class TestAssetControlScope : public QObject
{
    Q_OBJECT

private slots:
    void readsTheAllScope()
    {
        const AssetControlScope all = scope(R"({"type": "all"})");
        // The key is the bare type, without the colon and id that a node's key carries.
        QCOMPARE(all.key(), QStringLiteral("all"));
        QCOMPARE(all.label(), QStringLiteral("All assets"));
        // The label is supplied by the scope itself; the name stays empty because the JSON gave
        // none.
        QCOMPARE(all.name(), QString());
        QVERIFY(all.active());
        QVERIFY(!all.assetCounts() && !all.assetCount() && !all.id());
        QCOMPARE(all, AssetControlScope::all());
    }

    void readsANode()
    {
        // The counts have to agree for the node to be read at all: 1 active + 0 ready + 3
        // deactivated = 4, which is also asset_count.
        const AssetControlScope site = scope(R"({"type": "site", "id": "7", "name": "", "parent_type": "client",
            "parent_id": "12", "asset_count": 4, "is_active": false,
            "asset_counts": {"all": 4, "active": 1, "activation_ready": 0, "deactivated": 3}})");
        QCOMPARE(site.key(), QStringLiteral("site:7"));
        // Built in the same form as key(), type, colon, id, so a parent key can be compared with
        // the key of the parent node.
        QCOMPARE(site.parentKey(), QStringLiteral("client:12"));
        // An empty name falls back to the type, so the label is never blank here.
        QCOMPARE(site.label(), QStringLiteral("site"));
        QVERIFY(!site.active());
        QCOMPARE(site.assetCounts()->value(AssetControlStatus::deactivated), 3);
        // Equal by type and id alone.
        QCOMPARE(site, scope(R"({"type": "site", "id": "7", "name": "Yard"})"));
        // Equal nodes must hash alike, or a QHash or QSet would hold the same node twice. The name
        // therefore has to stay out of the hash as it does out of the comparison.
        QCOMPARE(qHash(site), qHash(scope(R"({"type": "site", "id": "7", "name": "Yard"})")));
        // Ids are distinct only within a type: site 7 and customer 7 are two nodes.
        QVERIFY(!(site == scope(R"({"type": "customer", "id": "7"})")));
    }

    // Each row edits the customer given in the slot below: id 10 under client 1, with 7 + 1 + 2 =
    // 10 assets. A row that breaks several rules at once also fixes which refusal is reported.
    void appliesTheNodeRules_data()
    {
        QTest::addColumn<std::vector<Change>>("changes");
        QTest::addColumn<QString>("refusal");
        const QString fine;
        const QString identity = QStringLiteral("Invalid asset scope identity.");
        const QString parent = QStringLiteral("Invalid asset scope parent.");
        const QString activation = QStringLiteral("Invalid hierarchy activation.");
        const QString type = QStringLiteral("Invalid asset scope type.");
        QTest::newRow("a customer under a client") << std::vector<Change>{} << fine;
        QTest::newRow("the all scope with an id") << std::vector{set("/type", "all")} << identity;
        // The parent goes too, since a client with a parent is refused by itself; only the missing
        // id is left to object to.
        QTest::newRow("a client without an id")
            << std::vector{set("/type", "client"), erase("/id"), erase("/parent_type"), erase("/parent_id")} << identity;
        // Null counts as no id and breaks the identity rule, whereas a number, in the next row, is
        // an id of the wrong form and gets another refusal.
        QTest::newRow("a null id") << std::vector{set("/id", nullptr)} << identity;
        QTest::newRow("an id sent as a number") << std::vector{set("/id", 5)}
                                                << QStringLiteral("Invalid asset control identifier.");
        // Ids are kept as text, so "05" and "5" would make two different keys for one number.
        QTest::newRow("an id with a leading zero") << std::vector{set("/id", "05")}
                                                   << QStringLiteral("Invalid asset control identifier.");
        QTest::newRow("another type") << std::vector{set("/type", "fleet")} << type;
        // The parent stays client 1 from the base text. A site may hang under a client or a
        // customer, a customer under a client but not under another customer.
        QTest::newRow("a site under a client") << std::vector{set("/type", "site")} << fine;
        QTest::newRow("a site under a customer")
            << std::vector{set("/type", "site"), set("/parent_type", "customer")} << fine;
        QTest::newRow("a customer under a customer") << std::vector{set("/parent_type", "customer")} << parent;
        QTest::newRow("a client with a parent") << std::vector{set("/type", "client")} << parent;
        // The parent's type is refused as a type, before the question of whether it suits a
        // customer.
        QTest::newRow("a parent of type all") << std::vector{set("/parent_type", "all")} << type;
        QTest::newRow("a parent type without its id") << std::vector{erase("/parent_id")} << parent;
        // Null counts as absent here, so this leaves half a parent. Type and id must come together
        // or, as in the next row, not at all.
        QTest::newRow("a parent id without its type") << std::vector{set("/parent_type", nullptr)} << parent;
        QTest::newRow("no parent at all") << std::vector{erase("/parent_id"), erase("/parent_type")} << fine;
        // Unlike id and name, a null flag is not taken as absent: leaving is_active out is
        // accepted, sending null is refused.
        QTest::newRow("is_active null") << std::vector{set("/is_active", nullptr)} << activation;
        QTest::newRow("is_active as a number") << std::vector{set("/is_active", 1)} << activation;
        QTest::newRow("no is_active") << std::vector{erase("/is_active")} << fine;
        QTest::newRow("account_status_known as a text") << std::vector{set("/account_status_known", "true")}
                                                        << activation;
        // The breakdown still says all = 10, so 9 contradicts it. The next row drops the
        // breakdown, and the same 9 is accepted.
        QTest::newRow("counts of 10 beside an asset count of 9") << std::vector{set("/asset_count", 9)}
                                                                 << QStringLiteral("Inconsistent scope asset counts.");
        QTest::newRow("an asset count alone") << std::vector{erase("/asset_counts"), set("/asset_count", 9)} << fine;
        // -1 also disagrees with the breakdown's 10, but the value itself is refused first.
        QTest::newRow("a negative asset count") << std::vector{set("/asset_count", -1)}
                                                << QStringLiteral("Invalid asset count.");
        // Equal to 10 in value, yet refused: the count must be stored as a JSON integer, not as a
        // floating-point number.
        QTest::newRow("an asset count of 10.0") << std::vector{set("/asset_count", 10.0)}
                                                << QStringLiteral("Invalid asset count.");
        // The parts now give 5 + 1 + 2 = 8 against all = 10.
        QTest::newRow("lifecycle counts that do not add up") << std::vector{set("/asset_counts/active", 5)}
                                                             << QStringLiteral("Inconsistent lifecycle asset counts.");
        // The extra 0 leaves the sum at 10, so it is the unexpected key that is refused and not
        // the arithmetic.
        QTest::newRow("lifecycle counts with a fifth key") << std::vector{set("/asset_counts/closed", 0)}
                                                           << QStringLiteral("Invalid lifecycle asset counts.");
        QTest::newRow("a null name") << std::vector{set("/name", nullptr)} << fine;
        // 600 characters is the last accepted length; the next row goes one past it.
        QTest::newRow("a name of 600 characters") << std::vector{set("/name", std::string(600, 'n'))} << fine;
        QTest::newRow("a name of 601 characters") << std::vector{set("/name", std::string(601, 'n'))}
                                                  << QStringLiteral("Invalid asset control response text.");
        // Only ten characters long, so the refusal comes from the line feed and not from the
        // length.
        QTest::newRow("a name with a line feed") << std::vector{set("/name", "North\nYard")}
                                                 << QStringLiteral("Invalid asset control response text.");
        QTest::newRow("an account status of 41 characters")
            << std::vector{set("/account_status", std::string(41, '0'))}
            << QStringLiteral("Invalid asset control response text.");
        QTest::newRow("not an object") << std::vector{set("", Json::array())}
                                       << QStringLiteral("Invalid asset control response object.");
    }

    void appliesTheNodeRules()
    {
        QFETCH(std::vector<Change>, changes);
        QFETCH(QString, refusal);
        const char* customer = R"({"type": "customer", "id": "10", "name": "Redgum North", "parent_type": "client",
            "parent_id": "1", "is_active": true, "account_status_known": true, "account_status": "0",
            "asset_count": 10, "asset_counts": {"all": 10, "active": 7, "activation_ready": 1, "deactivated": 2}})";
        // The node read is thrown away; only the refusal counts. An accepting row must therefore
        // give no refusal at all, which also catches a rule that has become too strict.
        QCOMPARE(refusalOf([&] { AssetControlScope::fromJson(changed(customer, changes)); }), refusal);
    }

    void readsTheLifecycleStatusByItsWireName_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("refusal");
        const QString refused = QStringLiteral("Invalid asset lifecycle.");
        QTest::newRow("activation_ready") << Json("activation_ready") << QString();
        QTest::newRow("all") << Json("all") << QString();
        QTest::newRow("the member name activationReady") << Json("activationReady") << refused;
        QTest::newRow("upper case") << Json("ACTIVE") << refused;
        // The enum's numeric value is no substitute for the name, so reordering the members cannot
        // change how a reply is read.
        QTest::newRow("its index") << Json(1) << refused;
        QTest::newRow("null") << Json(nullptr) << refused;
    }

    void readsTheLifecycleStatusByItsWireName()
    {
        QFETCH(Json, value);
        QFETCH(QString, refusal);
        // Accepted names must be written back exactly as they came. For a refused value the inner
        // comparison is not reached, so a number or null never gets to jsonString. A failing inner
        // QCOMPARE returns from the lambda only, but Qt Test still records the failure.
        QCOMPARE(refusalOf([&] {
                     const AssetControlStatus status = assetControlStatusFromJson(value);
                     QCOMPARE(assetControlStatusWire(status), jsonString(value).value());
                 }),
                 refusal);
    }

    // The flag is optional: without it the code decides, and with it the flag does. The last
    // column is the result under a filter that leaves out code 3.
    void toldClientStatusesAreKnown_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<std::optional<bool>>("known");
        QTest::addColumn<bool>("isKnown");
        QTest::addColumn<bool>("shownWithoutTrial");
        QTest::newRow("status 0") << QStringLiteral("0") << std::optional<bool>() << true << true;
        QTest::newRow("status 3, known") << QStringLiteral("3") << std::optional(true) << true << false;
        QTest::newRow("status 7") << QStringLiteral("7") << std::optional<bool>() << false << false;
        // Being told false outweighs the code: "0" is in the filter below, yet the client stays
        // hidden.
        QTest::newRow("status 0 reported unknown") << QStringLiteral("0") << std::optional(false) << false << false;
        // Codes are compared as text, so "00" is not read as 0.
        QTest::newRow("status 00") << QStringLiteral("00") << std::optional<bool>() << false << false;
    }

    void toldClientStatusesAreKnown()
    {
        QFETCH(QString, status);
        QFETCH(std::optional<bool>, known);
        QFETCH(bool, isKnown);
        QFETCH(bool, shownWithoutTrial);
        // The temporary byte array lives until the end of this statement, and client() copies the
        // characters into a QString before that.
        const AssetControlScope node = client(1, status.toLatin1().constData(), known);
        QCOMPARE(node.isKnownClientStatus(), isKnown);
        // Every status shown: an unknown one too.
        QVERIFY(AssetControlHierarchyVisibility().allows(node));
        // Leaving out a single code also hides clients of unknown status, such as 7, because no
        // code in the list matches them. The full list above lets them through.
        const AssetControlHierarchyVisibility withoutTrial({"0", "1", "2", "4"}, true, true);
        QCOMPARE(withoutTrial.allows(node), shownWithoutTrial);
    }

    void theDefaultVisibilityShowsEverything()
    {
        const AssetControlHierarchyVisibility& visibility = AssetControlHierarchyVisibility::defaultVisibility();
        QCOMPARE(visibility.clientStatuses(), QStringList({"0", "1", "2", "3", "4"}));
        const QMap<QString, QString> query = visibility.query();
        QCOMPARE(query.value("client_statuses"), QStringLiteral("0,1,2,3,4"));
        QCOMPARE(query.value("show_deactivated_customers"), QStringLiteral("1"));
        QCOMPARE(query.value("show_deactivated_sites"), QStringLiteral("1"));
        // With the three values checked above, this rules out any further parameter in the query.
        QCOMPARE(query.size(), 3);
        QVERIFY(visibility.isDefault());
    }

    void aNarrowedVisibilityKeepsItsCodesInTableOrder()
    {
        // Given as 4, 0 and expected back as 0, 4, so two filters with the same codes compare
        // equal and send the same query whatever order they were built in.
        const AssetControlHierarchyVisibility visibility({"4", "0"}, false, true);
        QCOMPARE(visibility.clientStatuses(), QStringList({"0", "4"}));
        QCOMPARE(visibility.query().value("client_statuses"), QStringLiteral("0,4"));
        QCOMPARE(visibility.query().value("show_deactivated_customers"), QStringLiteral("0"));
        QVERIFY(!visibility.isDefault());
        // The second argument demands the canonical order, so this also proves that toJson writes
        // the codes in that order.
        QCOMPARE(AssetControlHierarchyVisibility::fromJson(visibility.toJson(), true), visibility);
        // No codes is a filter of its own, showing no client; it must not turn into the default on
        // the way through JSON.
        const AssetControlHierarchyVisibility none({}, true, true);
        QCOMPARE(none.query().value("client_statuses"), QString());
        QCOMPARE(AssetControlHierarchyVisibility::fromJson(none.toJson(), true), none);

        // An argument that is nullopt or left out keeps the present value: the codes stay 0 and 4,
        // the customer flag becomes true, and the site flag stays true.
        const AssetControlHierarchyVisibility wider = visibility.copyWith(std::nullopt, true);
        QCOMPARE(wider.clientStatuses(), QStringList({"0", "4"}));
        QVERIFY(wider.showDeactivatedCustomers() && wider.showDeactivatedSites());
        // Being the default depends on the values alone, not on having come from
        // defaultVisibility().
        QVERIFY(visibility.copyWith(QStringList{"0", "1", "2", "3", "4"}, true, true).isDefault());
        QCOMPARE(refusalOf([&] { visibility.copyWith(QStringList{"5"}); }),
                 QStringLiteral("Invalid client status filter."));
        // The space is not trimmed away, and one bad code refuses the whole list although "0" is
        // valid.
        QCOMPARE(refusalOf([] { AssetControlHierarchyVisibility({"0", " 1"}, true, true); }),
                 QStringLiteral("Invalid client status filter."));
    }

    // Two expectations per row: plain for the ordinary reading, canonical for the strict one. They
    // differ only for codes out of order, which plain reading accepts.
    void readsAVisibility_data()
    {
        QTest::addColumn<std::vector<Change>>("changes");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("canonical");
        const QString fine;
        const QString invalid = QStringLiteral("Invalid hierarchy visibility.");
        QTest::newRow("codes in table order") << std::vector<Change>{} << fine << fine;
        QTest::newRow("codes out of order") << std::vector{set("/client_statuses", {"2", "0"})} << fine
                                            << QStringLiteral("Noncanonical hierarchy visibility.");
        // A repeat is refused even by plain reading; it is not merged into one code.
        QTest::newRow("a repeated code") << std::vector{set("/client_statuses", {"0", "0"})} << invalid << invalid;
        QTest::newRow("a code outside the five") << std::vector{set("/client_statuses", {"5"})} << invalid << invalid;
        QTest::newRow("a code as a number") << std::vector{set("/client_statuses", {0})} << invalid << invalid;
        QTest::newRow("no codes") << std::vector{set("/client_statuses", Json::array())} << fine << fine;
        QTest::newRow("a fourth key") << std::vector{set("/show_all", true)} << invalid << invalid;
        QTest::newRow("a missing flag") << std::vector{erase("/show_deactivated_sites")} << invalid << invalid;
        // The 1 and 0 belong to the query form; JSON takes real booleans. The comma-joined codes
        // in the next row are likewise the query's form and not JSON's.
        QTest::newRow("a flag as 1") << std::vector{set("/show_deactivated_customers", 1)} << invalid << invalid;
        QTest::newRow("codes as a text") << std::vector{set("/client_statuses", "0,2")} << invalid << invalid;
    }

    void readsAVisibility()
    {
        QFETCH(std::vector<Change>, changes);
        QFETCH(QString, plain);
        QFETCH(QString, canonical);
        // Built once and read twice, so both readings judge the same value.
        const Json json = changed(
            R"({"client_statuses": ["0", "2"], "show_deactivated_customers": false, "show_deactivated_sites": true})",
            changes);
        QCOMPARE(refusalOf([&] { AssetControlHierarchyVisibility::fromJson(json); }), plain);
        QCOMPARE(refusalOf([&] { AssetControlHierarchyVisibility::fromJson(json, true); }), canonical);
    }

    void showsNodesWhoseWholeChainIsShown_data()
    {
        QTest::addColumn<AssetControlHierarchyVisibility>("visibility");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("everything") << AssetControlHierarchyVisibility()
                                    << QStringList{"client:1", "customer:10", "site:100", "client:2", "customer:20",
                                                   "site:200", "site:201", "customer:21"};
        // Customer 10 and site 100 are active and break no rule themselves; they go because client
        // 1 above them is hidden.
        QTest::newRow("clients of status 1 hidden with their active customers and sites")
            << AssetControlHierarchyVisibility({"0", "2", "3", "4"}, true, true)
            << QStringList{"client:2", "customer:20", "site:200", "site:201", "customer:21"};
        // Site 200 goes with customer 20. Site 201 is deactivated too, but hangs straight under
        // client 2 and falls under the site flag, which is on.
        QTest::newRow("deactivated customers hidden, with the active site below one")
            << AssetControlHierarchyVisibility({"0", "1", "2", "3", "4"}, false, true)
            << QStringList{"client:1", "customer:10", "site:100", "client:2", "site:201", "customer:21"};
        // Only site 201 goes: site 200 is active, and its deactivated customer is still shown.
        QTest::newRow("deactivated sites hidden") << AssetControlHierarchyVisibility({"0", "1", "2", "3", "4"}, true, false)
                                                  << QStringList{"client:1", "customer:10", "site:100", "client:2",
                                                                 "customer:20", "site:200", "customer:21"};
        // Every chain in the hierarchy ends at a client, so hiding all clients leaves nothing.
        QTest::newRow("no client status shown") << AssetControlHierarchyVisibility({}, true, true) << QStringList{};
    }

    void showsNodesWhoseWholeChainIsShown()
    {
        QFETCH(AssetControlHierarchyVisibility, visibility);
        QFETCH(QStringList, shown);
        QCOMPARE(keysOf(visibility.visibleScopes(hierarchy())), shown);
    }

    void aLoopHidesEveryNodeOnIt()
    {
        // The reply's rules never let a chain loop; the filter must still end on one.
        const QList<AssetControlScope> scopes{child("site", 40, "site", 41), child("site", 41, "site", 40),
                                              child("site", 42, "site", 40), client(5, "0"),
                                              child("site", 43, "client", 5)};
        // The default filter would allow each of these nodes alone, so only the loop hides 40 and
        // 41. Site 42 is not on the loop but leads into it and goes as well, while site 43 is
        // untouched.
        QCOMPARE(keysOf(AssetControlHierarchyVisibility().visibleScopes(scopes)), QStringList({"client:5", "site:43"}));
    }

    // Neither customer 99 nor client 98 is in the list. A chain that breaks off this way is judged
    // by the nodes that are present.
    void aNodeWithoutItsParentIsShownWhenAllowed()
    {
        const QList<AssetControlScope> orphans{child("site", 9, "customer", 99), child("customer", 8, "client", 98, false)};
        QCOMPARE(keysOf(AssetControlHierarchyVisibility().visibleScopes(orphans)), QStringList({"site:9", "customer:8"}));
        // Customer 8 now goes because it is deactivated, not because its client is absent. The
        // status filter does not touch site 9, as no client is there to be judged.
        QCOMPARE(keysOf(AssetControlHierarchyVisibility({"0"}, false, true).visibleScopes(orphans)),
                 QStringList({"site:9"}));
    }

    void decidesEachNodeOnceHoweverLongItsChain()
    {
        // A chain of 20,000 nodes given from its deepest end: each node is decided once, not once
        // for every node below it, and the walk up needs no stack of its own.
        constexpr int length = 20000;
        QList<AssetControlScope> scopes;
        // Ids run from 1000 to 20999, each naming the next id as its parent. Going through the
        // list from the front thus meets the longest chain first.
        for (int i = 0; i < length; ++i)
            scopes.append(child("site", 1000 + i, "site", 1001 + i));
        // Node 21000 ends the chain, since the last parent named above is 1000 + 20000. That makes
        // 20,001 nodes in all.
        scopes.append(AssetControlScope(AssetControlScope::Fields{QStringLiteral("site"), QString::number(1000 + length)}));
        // Starts at a value no count can have, so a call that failed to write it would be noticed.
        qsizetype decided = -1;
        QCOMPARE(AssetControlHierarchyVisibility().visibleScopes(scopes, &decided).size(), scopes.size());
        // Walking every chain to its end afresh would take 20001 × 20002 / 2 = 200,030,001
        // decisions instead of 20,001.
        QCOMPARE(decided, scopes.size());

        // The root hidden hides the whole chain, still deciding each node once.
        scopes.last() = AssetControlScope(AssetControlScope::Fields{
            QStringLiteral("site"), QString::number(1000 + length), {}, {}, {}, {}, false});
        // The root is replaced by a deactivated site and deactivated sites are hidden. The fields
        // are set by position, so a change in the order of the Fields members would alter what
        // this tests.
        QVERIFY(AssetControlHierarchyVisibility({"0"}, true, false).visibleScopes(scopes, &decided).isEmpty());
        // The same variable is passed again and must hold 20,001, not 40,002: each call sets the
        // count afresh and does not add to it.
        QCOMPARE(decided, scopes.size());
    }

    void aLaterNodeOfTheSameKeyStandsForTheEarlier()
    {
        // Customer 10's parent is the later client 1 (status 0), which the filter shows; the
        // earlier one (status 1) is then shown too, as the key was decided shown.
        const QList<AssetControlScope> scopes{child("customer", 10, "client", 1), client(1, "1"), client(1, "0")};
        // Had the earlier client stood for the key, its status 1 would have hidden all three. Both
        // entries of client 1 come back, as the filter does not merge repeats.
        QCOMPARE(keysOf(AssetControlHierarchyVisibility({"0"}, true, true).visibleScopes(scopes)),
                 QStringList({"customer:10", "client:1", "client:1"}));
    }

    void countsPerNodeAndStatus()
    {
        const AssetControlHierarchyCounts counts(
            {{QStringLiteral("client:1"), {{AssetControlStatus::all, 3}, {AssetControlStatus::active, 3}}}});
        // The lookup goes by the node's key, client:1, so the node passed in need not carry any
        // counts itself.
        QCOMPARE(counts.countFor(client(1, "0"), AssetControlStatus::active), std::optional<qint64>(3));
        // A status without an entry gives no value rather than 0, which keeps "not told" apart
        // from "none".
        QCOMPARE(counts.countFor(client(1, "0"), AssetControlStatus::deactivated), std::nullopt);
        QCOMPARE(counts.countFor(client(2, "0"), AssetControlStatus::all), std::nullopt);
        // The all scope is not made up by summing the nodes: without an entry of its own it has no
        // count.
        QCOMPARE(counts.countFor(AssetControlScope::all(), AssetControlStatus::all), std::nullopt);
    }

    void fleetColumnsGoByTheirMemberNames()
    {
        // Goes through the whole column list, so a column added there is checked for a name that
        // leads back to it.
        for (const AssetControlFleetColumn column : assetControlFleetColumns)
            QCOMPARE(assetControlFleetColumnFromName(assetControlFleetColumnName(column)), std::optional(column));
        // A heading meant for display is not a member name, and in the next line a trailing space
        // is not trimmed.
        QCOMPARE(assetControlFleetColumnFromName(u"Serial number"), std::nullopt);
        QCOMPARE(assetControlFleetColumnFromName(u"serial "), std::nullopt);
        // Compared as a list, so the order of the initial columns is fixed as well as the choice.
        QCOMPARE(assetControlInitialFleetColumns(),
                 QList({AssetControlFleetColumn::allocation, AssetControlFleetColumn::state,
                        AssetControlFleetColumn::subscription}));
    }
};

// The test class is visible in this file only, so the caller gets it as a plain QObject, which it
// then owns.
std::unique_ptr<QObject> makeAssetControlScopeTest()
{
    return std::make_unique<TestAssetControlScope>();
}

} // namespace vantorel

#include "test_asset_control_scope.moc"
