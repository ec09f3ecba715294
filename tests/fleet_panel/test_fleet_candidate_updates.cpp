/*
 * Checks that fleet lists built with kept state equal lists built from nothing. Most list tests
 * drive a Session with short text steps, then call filterFleetCandidates twice on the same fleet
 * and rules: once with the session's order, which lives from build to build, and once without it,
 * as the answer to match. The tree tests do likewise with a FleetTreeScope against a MapFleetTree
 * built for the occasion. Each build leaves state for the next, so the order of the steps is part
 * of what is tested. Further tests count record handles and client name lookups, or compare the
 * substring search with Qt's.
 */
#include "fleet/fleet_fixtures.h"
#include "live_map/fleet/fleet_candidates.h"
#include "live_map/fleet/map_fleet_tree.h"
#include "live_map/fleet_panel/fleet_tree_scope.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTest>
#include <QThreadPool>

#include <memory>
#include <numeric>
#include <utility>

namespace vantorel::testing {

namespace {

constexpr qint64 minuteCandidateUpdates = 60'000;
// Session copies this into rules.nowMs in place of the real clock, and the receive times are
// offsets from it, so ages are the same on whatever day the tests run. An offset of -2 minutes is
// 07:58.
const qint64 startCandidateUpdates = QDateTime(QDate(2027, 1, 15), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch();

// Keeps the order of the list and any repeated id, so comparing two results compares sequence and
// duplicates, not just membership.
QStringList idsOfCandidateUpdates(const QList<LiveMapAsset>& assets)
{
    QStringList ids;
    for (const LiveMapAsset& asset : assets)
        ids.append(asset.assetId());
    return ids;
}

// Returns only the location part, which callers extend with further fields or merge into an
// existing record. The text keeps milliseconds, so no part of the given time is lost.
Json seenAt(qint64 ms)
{
    return {
        {"location",
         {{"receive_time", QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString()}}}};
}

// A small fleet with ties on every sort value, so the order rests on the asset ids too.
QList<LiveMapAsset> startingFleet()
{
    QList<LiveMapAsset> fleet;
    // Ignoring case, the six references are three pairs: B and b, a and A, C and c.
    const char* references[] = {"B", "a", "C", "b", "A", "c"};
    // Three assets share Yard and two share Depot, while the one at position 3 has an empty site
    // name. The expected counts of three in the search tests come from the Yard assets at
    // positions 0, 2 and 5.
    const char* sites[] = {"Yard", "Depot", "Yard", "", "Depot", "Yard"};
    const char* statuses[] = {"active", "normal", "active", "normal", "transporting", "normal"};
    for (int i = 0; i < 6; ++i) {
        // Two assets share each of three times: positions 0 and 3 are seen at 08:00, 1 and 4 at
        // 07:59, 2 and 5 at 07:58.
        Json fields = seenAt(startCandidateUpdates - (i % 3) * minuteCandidateUpdates);
        fields["reference"] = references[i];
        // Names are the references read backwards, so position 0 has reference B and name c.
        // Sorting by name therefore gives another order than sorting by reference.
        fields["name"] = references[5 - i];
        fields["site_name"] = sites[i];
        fields["status"] = statuses[i];
        // Multiplication and remainder bind before the addition and run left to right, so position
        // 3 gives 21 % 11 = 10 and id 20. The ids by position are 10, 17, 13, 20, 16, 12:
        // distinct, and not in list order. Steps such as "only 10 17" rely on them.
        fleet.append(fleetAsset(QString::number(10 + i * 7 % 11), std::move(fields)));
    }
    return fleet;
}

// Sites 1 and 2 of customers 5 and 6, of clients 100 and 200.
Json treeMetadata()
{
    // Customer 5 is given as a number and customer "6" as a string, so both forms of an id have to
    // lead to the same kind of key.
    return {{"sites", {{"1", {{"customer_id", 5}}}, {"2", {{"customer_id", "6"}}}}},
            {"customers", {{"5", {{"client_id", 100}}}, {"6", {{"client_id", 200}}}}}};
}

// Placed by the site, the customer, the own client, nothing, an unknown site; "1" comes twice.
QList<LiveMapAsset> treeFleetCandidateUpdates()
{
    // The site ids mix numbers and strings as well. The last "1" names site 2 although the first
    // names site 1; the expected results place both where the first one belongs, under client 100.
    return {fleetAsset(QStringLiteral("1"), {{"site_id", 1}}),
            fleetAsset(QStringLiteral("2"), {{"site_id", "2"}}),
            fleetAsset(QStringLiteral("3"), {{"customer_id", 5}}),
            fleetAsset(QStringLiteral("4"), {{"client_id", 300}}),
            fleetAsset(QStringLiteral("5")),
            fleetAsset(QStringLiteral("6"), {{"site_id", 1}, {"client_id", 200}}),
            fleetAsset(QStringLiteral("1"), {{"site_id", 2}}),
            fleetAsset(QStringLiteral("7"), {{"site_id", 9}})};
}

// The reference answer for the scope tests: builds the whole tree anew from the fleet and then
// picks one node's assets, with nothing carried over from an earlier call.
QStringList inBuiltTree(const QList<LiveMapAsset>& fleet, const QString& key, const Json* metadata,
                        const std::optional<QString>& loaded)
{
    return idsOfCandidateUpdates(fleetAssetsInTreeNode(fleet, MapFleetTree(fleet, {}, {}, metadata, loaded), key));
}

// Holds one test's fleet and rules together with the state kept between builds. Steps change the
// first two; a test then builds with and without the order and compares.
struct Session
{
    QList<LiveMapAsset> fleet = startingFleet();
    FleetCandidateRules rules;
    // Carries what one build leaves for the next. Only calls that receive its address use it, so
    // the comparison calls must leave it out or they would no longer be independent.
    FleetCandidateOrder order;
    // The client names by asset id, which the "client" step changes with the names generation.
    std::shared_ptr<QHash<QString, QString>> clients = std::make_shared<QHash<QString, QString>>();

    Session()
    {
        rules.nowMs = startCandidateUpdates;
        // A missing or non-string site name becomes an engaged optional holding a null string, not
        // an empty optional.
        rules.names.siteName = [](const LiveMapAsset& asset) -> std::optional<QString> {
            const Json* site = asset.field("site_name");
            return site && site->is_string() ? QString::fromStdString(site->get<std::string>()) : QString();
        };
        // The callback holds its own handle to the shared table and looks names up when called, so
        // a later "client" step shows through it without the callback being set again.
        rules.names.clientName = [clients = clients](const LiveMapAsset& asset) -> std::optional<QString> {
            return clients->value(asset.assetId());
        };
    }

    // One step: "<what> <position> <value>" changes a record, the others change the fleet or
    // the rules.
    void apply(const QString& step)
    {
        // Empty parts are kept by split, and some steps need that: "site 0 " has an empty third
        // word and so clears the site name, and a search text with several spaces is joined again
        // exactly as it was.
        const QStringList words = step.split(u' ');
        const QString& what = words[0];
        // Returns a reference into the fleet for the step to assign through. The position must
        // exist at that moment. The non-const index also detaches a shared list, so a list copied
        // earlier keeps its old records.
        const auto at = [&]() -> LiveMapAsset& { return fleet[words[1].toInt()]; };
        // value(2) yields an empty string when the third word is missing, where words[2] would be
        // out of range. The time steps do use words[2], so they need all three words; a word that
        // is no number counts as 0 there.
        const auto value = [&] { return words.value(2).toStdString(); };
        // Record steps assign the merged result over the old one, so the asset keeps its position
        // while its record is replaced. "seen" and "live" set the same kind of time, one through
        // merge and the other through mergeLiveUpdate, so both ways of updating are covered.
        // "only" without ids leaves an empty favourites set, whereas "all" removes the set.
        if (what == u"ref")
            at() = at().merge({{"reference", value()}});
        else if (what == u"noref")
            at() = at().merge({{"reference", nullptr}});
        else if (what == u"aref")
            at() = at().merge({{"asset_reference", value()}});
        else if (what == u"name")
            at() = at().merge({{"name", value()}});
        else if (what == u"site")
            at() = at().merge({{"site_name", value()}});
        else if (what == u"status")
            at() = at().merge({{"status", value()}});
        else if (what == u"seen")
            at() = at().merge(seenAt(startCandidateUpdates + words[2].toInt() * minuteCandidateUpdates));
        else if (what == u"live")
            at() = at().mergeLiveUpdate(seenAt(startCandidateUpdates + words[2].toInt() * minuteCandidateUpdates));
        else if (what == u"livename")
            at() = at().mergeLiveUpdate({{"name", value()}, {"location", seenAt(startCandidateUpdates)["location"]}});
        else if (what == u"speed")
            at() = at().merge({{"speed", 40}});
        else if (what == u"swap")
            fleet.swapItemsAt(words[1].toInt(), words[2].toInt());
        else if (what == u"drop")
            fleet.removeAt(words[1].toInt());
        else if (what == u"add")
            fleet.append(fleetAsset(words[1], {{"reference", value()}, {"name", value()}}));
        else if (what == u"sort")
            rules.sort = *MapAssetSort::fromName(words[1]);
        else if (what == u"only")
            rules.favouriteIds = QSet<QString>(words.begin() + 1, words.end());
        else if (what == u"all")
            rules.favouriteIds.reset();
        else if (what == u"search")
            rules.searchTerms = LiveMapAsset::searchTerms(QStringList(words.begin() + 1, words.end()).join(u' '));
        else if (what == u"names")
            rules.namesGeneration = words[1].toULongLong();
        else if (what == u"nonames")
            rules.namesGeneration.reset();
        else if (what == u"client") {
            // Names are stored by asset id, not by position, so they stay with their asset when a
            // later step swaps or drops records. Inserting again replaces the old name, and an
            // empty value clears it.
            clients->insert(at().assetId(), QString::fromStdString(value()));
            // No record changes when a client name does, so the generation is what tells a build
            // that names read before are out of date. It goes from unset to 1, or from 5 to 6.
            rules.namesGeneration = rules.namesGeneration.value_or(0) + 1;
        }
        else if (what == u"clock")
            rules.nowMs += words[1].toInt() * minuteCandidateUpdates;
        else if (what != u"again")
            QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
    }
};

} // namespace

// Qt Test runs the private slots through the meta-object; a slot ending in _data supplies the rows
// for the slot of the same name. Because a Q_OBJECT class is defined in a source file here, the
// generated moc file has to be included at the end.
class FleetCandidateUpdatesTest : public QObject
{
    Q_OBJECT

private slots:
    void keptBuildsMatchAFreshBuild_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("nothing changes") << QStringList{"again", "again"};
        QTest::newRow("updates that move no sort value") << QStringList{"speed 0", "speed 3", "seen 2 5"};
        // Position 5 holds reference c, so "ref 5 0" takes it from the back of the order to the
        // front. "again" then builds once more with nothing changed after the move.
        QTest::newRow("a reference moves to the front") << QStringList{"ref 5 0", "again"};
        QTest::newRow("a reference moves to the back") << QStringList{"ref 1 zz", "ref 4 zz"};
        QTest::newRow("a reference moves onto a tie") << QStringList{"ref 0 a", "ref 3 a", "ref 1 b"};
        QTest::newRow("several move at once, neighbours among them")
            << QStringList{"ref 0 c", "ref 2 a", "ref 4 b", "ref 1 0"};
        // Positions are read when a step runs: after "swap 0 5", position 0 holds asset 12, so
        // "ref 0 0" changes that asset and not asset 10.
        QTest::newRow("a record moves in the source") << QStringList{"swap 0 5", "ref 0 0", "swap 1 2"};
        // Dropping position 2 leaves five assets, so the added asset 99 lands at position 5 and is
        // the one "ref 5 0" changes.
        QTest::newRow("assets leave and come") << QStringList{"drop 2", "add 99 a", "ref 5 0", "drop 0"};
        // With the reference set to null, the asset_reference changes must move the asset, until
        // "ref 2 a" gives it a reference of its own again.
        QTest::newRow("a reference read from its fallback")
            << QStringList{"noref 2", "aref 2 0", "live 2 3", "aref 2 zz", "ref 2 a"};
        // The second "seen 5 10" ties position 5 with position 3 at 08:10, while position 0 drops
        // back to 07:40.
        QTest::newRow("newest first") << QStringList{"sort updated", "seen 3 10", "seen 0 -20", "seen 5 10", "speed 1"};
        QTest::newRow("by name") << QStringList{"sort name", "name 2 0", "ref 2 zz", "name 2 zz"};
        // "clock" moves rules.nowMs and touches no record, so the order may have to change
        // although every record is the same. After "clock 11" it is 08:11, and "seen 0 11" makes
        // position 0 current again; "clock -30" then sets 07:41, earlier than every receive time
        // in the fleet.
        QTest::newRow("status demoted by the clock")
            << QStringList{"sort status", "again", "clock 11", "seen 0 11", "status 1 active", "clock -30"};
        QTest::newRow("site names") << QStringList{"sort site", "site 3 Yard", "site 0 ", "site 1 Zoo"};
        QTest::newRow("stream updates between reference changes")
            << QStringList{"live 0 3", "live 0 4", "ref 0 zz", "live 0 9", "live 3 -2", "ref 3 0"};
        QTest::newRow("stream updates by name, one with a name")
            << QStringList{"sort name", "live 2 5", "livename 2 0", "live 2 6", "livename 4 zz", "live 4 1"};
        // The order kept for one sort must not be taken for another: the reference order is left,
        // replaced by the name order, and then asked for again before a reference moves.
        QTest::newRow("a sort change, then back") << QStringList{"ref 1 0", "sort name", "sort reference", "ref 1 zz"};
        // No asset has the id 24, so the favourites hold an id the fleet lacks. The later "only"
        // has no ids at all and leaves an empty set, which differs from "all".
        QTest::newRow("favourites come and go") << QStringList{"only 10 24", "ref 0 0", "all", "only", "all"};
        // "ref 3 x" takes away the only b of the asset at position 3 while b is being searched, so
        // it has to leave a list it was in. "ref 5 b" does the same for c at position 5.
        QTest::newRow("search narrows and widens")
            << QStringList{"search b", "ref 3 x", "search", "search c", "ref 5 b", "search"};
    }

    void keptBuildsMatchAFreshBuild()
    {
        QFETCH(QStringList, steps);
        Session session;
        // Every list a build handed out stays as it was while later builds reuse their lists.
        QList<std::pair<QList<LiveMapAsset>, QStringList>> handedOut;
        // The build with the kept order runs first, and both see the same fleet and rules. A
        // failed QVERIFY2 returns from this lambda only, so the remaining steps still run and
        // report under their own text.
        const auto check = [&](const QString& after) {
            const QList<LiveMapAsset> kept = filterFleetCandidates(session.fleet, session.rules, &session.order);
            const QStringList fresh = idsOfCandidateUpdates(filterFleetCandidates(session.fleet, session.rules));
            // Equal ids do not prove equal records: a kept list could answer with the right ids
            // but records from before an update. The loop after this therefore asks that each
            // listed record is one the fleet holds now.
            QVERIFY2(idsOfCandidateUpdates(kept) == fresh, qPrintable(after));
            for (qsizetype i = 0; i < kept.size(); ++i)
                QVERIFY2(std::any_of(session.fleet.cbegin(), session.fleet.cend(),
                                     [&](const LiveMapAsset& asset) { return asset.isSameRecord(kept[i]); }),
                         qPrintable(after + QStringLiteral(": a record the fleet no longer holds")));
            handedOut.append({kept, fresh});
        };
        // The first build starts from an empty order, so the state that the first step is tested
        // against exists only after it.
        check(QStringLiteral("the first build"));
        for (const QString& step : steps) {
            session.apply(step);
            check(step);
        }
        // Compares only at the end, when all later builds have had their chance to write into a
        // list that was handed out. std::as_const keeps the loop from detaching the outer list.
        for (const auto& [list, ids] : std::as_const(handedOut))
            QCOMPARE(idsOfCandidateUpdates(list), ids);
    }

    // A fleet read again gives every asset a new record: once the lists are built from it, none
    // of them holds a record of the fleet before, which would keep a whole fleet's worth alive.
    void aFleetReadAgainLetsGoOfTheOldRecords_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("every asset listed") << "all";
        QTest::newRow("every asset listed, the changed places told") << "told";
        QTest::newRow("favourites") << "favourites";
        QTest::newRow("a node of the tree") << "tree";
    }

    void aFleetReadAgainLetsGoOfTheOldRecords()
    {
        QFETCH(QString, how);
        Session session;
        // All three ids are in the starting fleet, at positions 0, 2 and 4, so the filtered list
        // is not empty and leaves assets out.
        if (how == u"favourites")
            session.apply(QStringLiteral("only 10 13 16"));
        FleetTreeScope scope;
        const Json metadata = treeMetadata();
        qint64 revision = 0;
        // Answers whatever revision it is asked about with every position, 0 up to size - 1, since
        // reading the fleet again replaces every record. It reads session.fleet when called, so it
        // follows the fleet through the exchange below.
        const FleetSourceChanges changes{0, [&](qint64) {
            std::vector<qsizetype> all(std::size_t(session.fleet.size()));
            std::iota(all.begin(), all.end(), qsizetype(0));
            return std::optional(std::move(all));
        }};
        // Each build raises the revision, so the source never appears unchanged between two
        // builds. Only "told" hands the changes on; the pointer is to a local and is good for that
        // one call.
        const auto build = [&] {
            FleetSourceChanges told = changes;
            told.revision = ++revision;
            if (how == u"tree")
                return scope.assetsIn(session.fleet, QStringLiteral("client:200"), &metadata, QStringLiteral("200"));
            return filterFleetCandidates(session.fleet, session.rules, &session.order,
                                         how == u"told" ? &told : nullptr);
        };
        // Merging a speed into each asset gives the same ids in the same order with new records.
        // The revision is 3 by then, after the three builds, which differs from the 40 set by the
        // "speed" step.
        const auto readAgain = [&] {
            QList<LiveMapAsset> fleet;
            for (const LiveMapAsset& asset : std::as_const(session.fleet))
                fleet.append(asset.merge({{"speed", revision}}));
            return fleet;
        };
        // Replaces the fleet before the first build, so the scope never sees the starting one. For
        // client 200 with 200 loaded, the node holds assets 2, 5, 6 and 7.
        if (how == u"tree")
            session.fleet = treeFleetCandidateUpdates();
        // A few builds first, so that both kept lists are full.
        for (int i = 0; i < 3; ++i) {
            session.apply(QStringLiteral("speed 0"));
            QVERIFY(!build().isEmpty());
        }
        // readAgain runs before the exchange, so it copies from the old fleet. The old list is
        // then moved out, which leaves this variable as the one intended holder of the old
        // records.
        const QList<LiveMapAsset> before = std::exchange(session.fleet, readAgain());
        // This is the build that has to let go of the old records; its result is kept in a
        // variable but refers to the new fleet.
        const QList<LiveMapAsset> built = build();
        QVERIFY(!built.isEmpty());
        // A task still running in the global pool could hold a record and count as a second
        // handle, so the pool is drained before the handles are checked.
        QThreadPool::globalInstance()->waitForDone();
        // Iterates by reference, because a copy of the asset would itself be another handle and
        // make isOnlyHandle false.
        for (const LiveMapAsset& asset : before)
            QVERIFY2(asset.isOnlyHandle(), qPrintable(asset.assetId()));
        // And the lists still answer as a fresh build does.
        if (how == u"tree")
            QCOMPARE(idsOfCandidateUpdates(build()),
                     inBuiltTree(session.fleet, QStringLiteral("client:200"), &metadata, QStringLiteral("200")));
        else
            QCOMPARE(idsOfCandidateUpdates(build()),
                     idsOfCandidateUpdates(filterFleetCandidates(session.fleet, session.rules)));
    }

    // A search that grows skips the unchanged records that missed the shorter one; every
    // other change must search them again.
    void searchesAsTheyAreTypedMatchAFreshBuild_data()
    {
        QTest::addColumn<QStringList>("steps");
        // Going back from "yard" to "yar" widens the search, so records skipped for the longer
        // text have to be looked at again.
        QTest::newRow("typed a letter at a time, then erased")
            << QStringList{"search y", "search ya", "search yar", "search yard", "search yar", "search y", "search"};
        // A longer text is not always a narrower one: "Yard" lacks "yd" yet contains "yad"'s
        // successor "yard", and it lacks "yrd" but contains "rd". A miss may be carried over only
        // when the old text is inside the new one.
        QTest::newRow("a letter in the middle")
            << QStringList{"search yd", "search yad", "search yard", "search yrd", "search rd"};
        // Splitting "de" into "d e" asks for less, since a record can hold both letters without
        // holding them side by side. Joining "dep ot" into "depot" asks for more.
        QTest::newRow("a second term, and a space inside one")
            << QStringList{"search de", "search de a", "search de ab", "search d e", "search dep ot", "search depot"};
        QTest::newRow("the terms reordered, one repeated")
            << QStringList{"search b de", "search de b", "search de b b", "search dep bx"};
        QTest::newRow("the same text twice") << QStringList{"search ya", "search ya", "search yar"};
        // Nothing matches "bz" until "ref 3 zbz", so repeating the same search must find that
        // record. It misses "bzz" and comes back once its name is bzz, again under an unchanged
        // search.
        QTest::newRow("a record changes between letters")
            << QStringList{"search b", "ref 0 a", "search bz", "ref 3 zbz", "search bz", "search bzz", "name 3 bzz",
                           "search bzz"};
        // Records shift position when one is dropped or swapped, so what is remembered about a
        // miss must follow the record and not its place in the list.
        QTest::newRow("records leave, come and move")
            << QStringList{"search y", "drop 1", "search ya", "add 77 yard", "search yar", "swap 0 4", "search yard"};
        // Position 2 stands at Yard and misses "depo"; the live update then names it depot, so
        // that earlier miss no longer holds for "depot".
        QTest::newRow("a live update between letters")
            << QStringList{"search dep", "live 1 3", "search depo", "livename 2 depot", "search depot"};
        QTest::newRow("filters change between letters")
            << QStringList{"search y", "only 10 17", "search ya", "all", "search yar", "sort site", "search yard"};
        // The asset records stay the same while the names change, so a miss on "ac" from before
        // "client 3 Acme" must not outlive the new generation. "client 3 " empties the name again.
        QTest::newRow("a client name comes between letters")
            << QStringList{"search ac", "client 3 Acme", "search acm", "client 0 ACME", "search acme", "client 3 ",
                           "search acme"};
        // Generation 4 is used before and after Acme is added: the "client" step raises 5 to 6,
        // then "names 4" returns to a number already seen, with different names behind it. What
        // was remembered under the first 4 must not answer for the second.
        QTest::newRow("the names generation goes back and comes again")
            << QStringList{"names 4", "search ac", "names 5", "client 2 Acme", "names 4", "search acm", "nonames",
                           "search acme", "names 6", "search acme"};
    }

    void searchesAsTheyAreTypedMatchAFreshBuild()
    {
        QFETCH(QStringList, steps);
        Session session;
        // A Session starts without a names generation; this gives it one before the first build,
        // so the first "client" step raises it to 2.
        session.apply(QStringLiteral("names 1"));
        const auto check = [&](const QString& after) {
            const QList<LiveMapAsset> kept = filterFleetCandidates(session.fleet, session.rules, &session.order);
            QVERIFY2(idsOfCandidateUpdates(kept) == idsOfCandidateUpdates(filterFleetCandidates(session.fleet, session.rules)), qPrintable(after));
        };
        check(QStringLiteral("the first build"));
        for (const QString& step : steps) {
            session.apply(step);
            check(step);
        }
    }

    void randomSearchesMatchAFreshBuild_data()
    {
        QTest::addColumn<quint32>("seed");
        // Each seed is a row of its own, so a failure names the sequence that led to it and that
        // row can be run alone.
        for (const quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u})
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }

    void randomSearchesMatchAFreshBuild()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        const QString letters = QStringLiteral("abcdy ");
        // bounded(5) leaves out the space at the end of the letters. A space inside a generated
        // word would be split off when the step is read and lost from the value.
        const auto word = [&](int length) {
            QString text;
            for (int i = 0; i < length; ++i)
                text.append(letters[random.bounded(5)]);
            return text;
        };
        Session session;
        session.apply(QStringLiteral("names 1"));
        // Adds ids 100 to 129 to the six starting assets, so the fleet has 36 and the ids 100 to
        // 105 in the "only" step exist.
        for (int i = 0; i < 30; ++i)
            session.apply(QStringLiteral("add %1 %2").arg(100 + i).arg(word(1 + random.bounded(6))));
        QString query;
        for (int round = 0; round < 400; ++round) {
            QString step;
            // Nine picks in twenty insert a character, three remove one and one clears the text;
            // the rest change a record, the fleet or the filter. With an empty text, picks 9 to 11
            // have nothing to remove and fall through to the default case, which adds an asset.
            const int pick = random.bounded(20);
            if (pick < 9) {
                // A letter, or a space, somewhere in the text.
                query.insert(random.bounded(int(query.size()) + 1), letters[random.bounded(int(letters.size()))]);
            } else if (pick < 12 && !query.isEmpty()) {
                query.remove(random.bounded(int(query.size())), 1);
            } else if (pick == 12) {
                query.clear();
            } else {
                const QString at = QString::number(random.bounded(int(session.fleet.size())));
                switch (pick) {
                case 13: step = QStringLiteral("name ") + at + u' ' + word(3); break;
                case 14: step = QStringLiteral("client ") + at + u' ' + word(2); break;
                case 15: step = QStringLiteral("live ") + at + QStringLiteral(" 2"); break;
                case 16: step = QStringLiteral("only 100 101 102 103 104 105 ") + session.fleet[at.toInt()].assetId(); break;
                case 17: step = QStringLiteral("all"); break;
                case 18: step = QStringLiteral("swap 0 ") + at; break;
                // Round numbers do not repeat and the starting ids are all below 200, so each
                // added id is new: round 5 adds asset 205.
                default: step = QStringLiteral("add %1 %2").arg(200 + round).arg(word(4)); break;
                }
            }
            if (!step.isEmpty())
                session.apply(step);
            // The search runs every round, also when the text did not change, so updates are
            // tested under a repeated search as well as a typed one.
            session.apply(QStringLiteral("search ") + query);
            const QList<LiveMapAsset> kept = filterFleetCandidates(session.fleet, session.rules, &session.order);
            QVERIFY2(idsOfCandidateUpdates(kept) == idsOfCandidateUpdates(filterFleetCandidates(session.fleet, session.rules)),
                     qPrintable(QStringLiteral("round %1, \"%2\" after %3").arg(round).arg(query, step)));
        }
    }

    void aLongerSearchLooksOnlyAtWhatTheShorterKept()
    {
        Session session;
        // Counts calls of the name callback. It shows how much work a build did, which the
        // resulting ids cannot show.
        int asked = 0;
        session.rules.names.clientName = [&asked](const LiveMapAsset&) -> std::optional<QString> {
            ++asked;
            return QStringLiteral("Acme");
        };
        session.rules.namesGeneration = 1;
        // Resets the count first, so each number checked below belongs to one build.
        const auto build = [&](const char* query) {
            asked = 0;
            session.apply(QStringLiteral("search ") + QString::fromUtf8(query));
            return idsOfCandidateUpdates(filterFleetCandidates(session.fleet, session.rules, &session.order));
        };
        // "yar" is in the site of three assets; the others are asked for their client.
        QCOMPARE(build("yar").size(), 3);
        // The three Yard assets match by their site and are not asked for a client; the other
        // three are asked once each, and "Acme" does not contain "yar".
        QCOMPARE(asked, 3);
        // The longer text asks none of the three that missed "yar" again.
        QCOMPARE(build("yard").size(), 3);
        QCOMPARE(asked, 0);
        // A shorter one looks at them again, with the names it read before.
        QCOMPARE(build("ya").size(), 3);
        QCOMPARE(asked, 0);
        // A changed record is asked again; new names ask them all again.
        session.apply(QStringLiteral("name 1 zz"));
        QCOMPARE(build("yar").size(), 3);
        // The "name" step replaced one record, at position 1, which is a Depot asset. It alone is
        // asked again, and the names read for the other two stay in use.
        QCOMPARE(asked, 1);
        session.rules.namesGeneration = 2;
        QCOMPARE(build("yard").size(), 3);
        // "yard" extends "yar" and would ask nobody, as above, but the new generation makes the
        // earlier misses void, so the three are asked again.
        QCOMPARE(asked, 3);
    }

    // The search's own substring test against QString's, over texts of every length around
    // the eight characters it tests at once, terms cut from the text or made up.
    void theTextSearchFindsWhatContainsFinds_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<QString>("alphabet");
        QTest::newRow("two letters") << 11u << QStringLiteral("ab");
        QTest::newRow("letters and a line feed") << 12u << QStringLiteral("abc\n");
        // The text is drawn by UTF-16 unit, so the alphabet has five entries and the halves of the
        // surrogate pair can turn up apart or in the wrong order.
        QTest::newRow("beyond Latin-1, a surrogate pair") << 13u << QStringLiteral("a\u00e9\u4e2d\U0001F69A");
        // U+0061 and U+0161 share the low byte, U+0100 and U+0161 the high byte, and U+6100 is
        // U+0061 with its bytes swapped. A comparison that looks at one byte or slips by one would
        // match falsely.
        QTest::newRow("characters that differ in one byte") << 14u << QStringLiteral("a\u0161\u0100\u6100");
    }
    void theTextSearchFindsWhatContainsFinds()
    {
        QFETCH(quint32, seed);
        QFETCH(QString, alphabet);
        QRandomGenerator random(seed);
        const auto text = [&](int length) {
            QString made;
            while (made.size() < length)
                made.append(alphabet[random.bounded(int(alphabet.size()))]);
            return made.left(length);
        };
        int found = 0;
        for (int round = 0; round < 4000; ++round) {
            // Lengths run from 0 to 39, so texts shorter than eight characters and texts that are
            // no multiple of eight both occur.
            const QString haystack = text(random.bounded(40));
            QString term;
            if (random.bounded(2) && !haystack.isEmpty()) {
                const int from = random.bounded(int(haystack.size()));
                // The length is 1 up to what remains after the start: from 7 in a text of 10 it is
                // 1 to 3. The term is thus never empty and never cut short.
                term = haystack.mid(from, 1 + random.bounded(int(haystack.size()) - from));
                // Now and then one character off.
                if (random.bounded(3) == 0)
                    term[random.bounded(int(term.size()))] = alphabet[random.bounded(int(alphabet.size()))];
            } else {
                // Made-up terms have 0 to 5 characters, so the empty term is asked for too, and
                // QStringView's answer decides what is right for it.
                term = text(random.bounded(6));
            }
            const bool expected = QStringView(haystack).contains(term);
            found += expected;
            QVERIFY2(fleetTextContains(haystack, term) == expected,
                     qPrintable(QStringLiteral("\"%1\" in \"%2\"").arg(term, haystack)));
        }
        // Both answers were asked for often.
        QVERIFY(found > 400 && found < 3600);
    }

    void theTreeScopeMatchesTheBuiltTree_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a client by its customers") << "client:100" << QString() << QStringList{"1", "3", "1"};
        QTest::newRow("a customer") << "client:100/customer:5" << QString() << QStringList{"1", "3", "1"};
        QTest::newRow("a site, a repeated id going with its first")
            << "client:100/customer:5/site:1" << QString() << QStringList{"1", "1"};
        // Asset 2 gets here through site 2 and customer 6. Asset 6 stands on site 1, which leads
        // to client 100, but its own client 200 wins. The second "1" is on site 2 and still stays
        // with the first.
        QTest::newRow("the own client over the site's") << "client:200" << QString() << QStringList{"2", "6"};
        QTest::newRow("the own client with no customer")
            << "client:300/customer:none/site:none" << QString() << QStringList{"4"};
        QTest::newRow("no client") << "client:none" << QString() << QStringList{"5", "7"};
        QTest::newRow("the loaded client takes the unplaced") << "client:77"
                                                              << "77" << QStringList{"5", "7"};
        QTest::newRow("an invalid loaded client is none") << "client:none"
                                                          << "07" << QStringList{"5", "7"};
        // "client:1" is the beginning of "client:100" as text but names another node, so matching
        // keys by plain prefix would wrongly return assets here.
        QTest::newRow("a key that only begins another") << "client:1" << QString() << QStringList{};
        QTest::newRow("a part of a key") << "client:100/customer:5/site" << QString() << QStringList{};
        QTest::newRow("no such node") << "client:900" << QString() << QStringList{};
    }

    void theTreeScopeMatchesTheBuiltTree()
    {
        QFETCH(QString, key);
        QFETCH(QString, loaded);
        QFETCH(QStringList, expected);
        const QList<LiveMapAsset> fleet = treeFleetCandidateUpdates();
        const Json metadata = treeMetadata();
        // The rows write "no loaded client" as an empty string, which is turned into an empty
        // optional here; "07" is passed on as it is.
        const std::optional<QString> client = loaded.isEmpty() ? std::nullopt : std::optional<QString>(loaded);
        FleetTreeScope scope;
        QCOMPARE(idsOfCandidateUpdates(scope.assetsIn(fleet, key, &metadata, client)), expected);
        QCOMPARE(inBuiltTree(fleet, key, &metadata, client), expected);
    }

    void theKeptTreeScopeFollowsWhatChanged_data()
    {
        // "kept" expects the scope to reuse its whole answer, "placed" expects it to work out
        // places again. A stream update that leaves the site alone expects neither: the answer
        // needs the new record, but its place still holds.
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("placed");
        QTest::newRow("the same list") << "same" << true << false;
        QTest::newRow("the same records in another list") << "copy" << true << false;
        QTest::newRow("a stream update") << "live" << false << false;
        QTest::newRow("a stream update that moves the site") << "live site" << false << true;
        QTest::newRow("a record moves to another site") << "site" << false << true;
        QTest::newRow("the metadata changes where it was") << "metadata" << false << true;
        QTest::newRow("the metadata goes") << "no metadata" << false << true;
        QTest::newRow("another node") << "key" << false << true;
        QTest::newRow("another loaded client") << "loaded" << false << true;
        QTest::newRow("an asset leaves") << "drop" << false << true;
        QTest::newRow("two assets change places") << "swap" << false << true;
    }

    void theKeptTreeScopeFollowsWhatChanged()
    {
        QFETCH(QString, step);
        QFETCH(bool, kept);
        QFETCH(bool, placed);
        QList<LiveMapAsset> fleet = treeFleetCandidateUpdates();
        Json metadata = treeMetadata();
        QString key = QStringLiteral("client:200");
        std::optional<QString> loaded = QStringLiteral("200");
        const Json* given = &metadata;
        FleetTreeScope scope;
        // The parentheses are needed: without them the preprocessor would take the commas between
        // the braces as separating macro arguments.
        QCOMPARE(idsOfCandidateUpdates(scope.assetsIn(fleet, key, given, loaded)), (QStringList{"2", "5", "6", "7"}));
        QVERIFY(scope.lastPlaced());
        QList<LiveMapAsset> asked = fleet;
        if (step == u"copy") {
            // Copies through iterators, so the list has storage of its own but the same records.
            // The scope has to compare the records to see that nothing changed.
            asked = QList<LiveMapAsset>(fleet.cbegin(), fleet.cend());
        } else if (step == u"live") {
            asked[1] = asked[1].mergeLiveUpdate(seenAt(startCandidateUpdates));
        } else if (step == u"live site") {
            Json update = seenAt(startCandidateUpdates);
            update["site_id"] = 2;
            asked[0] = asked[0].mergeLiveUpdate(update);
        } else if (step == u"site") {
            asked[0] = asked[0].merge({{"site_id", 2}});
        } else if (step == u"metadata") {
            // Changes the object that the pointer already given to the scope refers to. The
            // address stays equal, so comparing pointers would miss that site 1 now leads to
            // customer 6.
            metadata["sites"]["1"]["customer_id"] = 6;
        } else if (step == u"no metadata") {
            given = nullptr;
        } else if (step == u"key") {
            key = QStringLiteral("client:100");
        } else if (step == u"loaded") {
            loaded.reset();
        } else if (step == u"drop") {
            asked.removeLast();
        } else if (step == u"swap") {
            asked.swapItemsAt(0, 1);
        }
        // The last...() values describe the latest call, so they are read right after this one.
        const QList<LiveMapAsset> result = scope.assetsIn(asked, key, given, loaded);
        QCOMPARE(scope.lastKept(), kept);
        QCOMPARE(scope.lastPlaced(), placed);
        QCOMPARE(idsOfCandidateUpdates(result), inBuiltTree(asked, key, given, loaded));
        // Places kept or not, the answer holds the records asked about.
        for (const LiveMapAsset& asset : result)
            QVERIFY(std::any_of(asked.cbegin(), asked.cend(),
                                [&](const LiveMapAsset& a) { return a.isSameRecord(asset); }));
    }

    // Random stream updates, moves between sites and customers, and now and then another node
    // or metadata: the kept scope, placing moved records alone, matches the built tree's answer
    // each round, also while earlier answers are still held.
    void randomTreeUpdatesMatchTheBuiltTree_data()
    {
        QTest::addColumn<bool>("repeatedId");
        QTest::newRow("distinct ids") << false;
        QTest::newRow("an id twice") << true;
    }
    void randomTreeUpdatesMatchTheBuiltTree()
    {
        QFETCH(bool, repeatedId);
        QList<LiveMapAsset> fleet;
        for (int i = 0; i < 12; ++i)
            fleet.append(fleetAsset(QString::number(i), {{"site_id", 1 + i % 3}}));
        // Position 7 takes the id of position 2 but names site 2, where position 2 names site 3,
        // so the repeated id starts with two different sites.
        if (repeatedId)
            fleet[7] = fleetAsset(QStringLiteral("2"), {{"site_id", 2}});
        Json metadata = treeMetadata();
        metadata["sites"]["3"] = {{"customer_id", 6}};
        const QStringList keys{"client:100", "client:200/customer:6", "client:100/customer:5/site:1", "client:none"};
        QString key = keys.first();
        FleetTreeScope scope;
        QRandomGenerator random(20270116);
        QList<QList<LiveMapAsset>> held;
        int alone = 0;
        for (int round = 0; round < 400; ++round) {
            for (int change = random.bounded(4); change > 0; --change) {
                const int at = random.bounded(int(fleet.size()));
                switch (random.bounded(4)) {
                case 0:
                    fleet[at] = fleet[at].mergeLiveUpdate(seenAt(startCandidateUpdates + round * minuteCandidateUpdates));
                    break;
                case 1:
                    // Site ids run from 1 to 4, and the metadata knows 1 to 3, so an asset can
                    // also move to an unknown site.
                    fleet[at] = fleet[at].merge({{"site_id", 1 + random.bounded(4)}});
                    break;
                case 2:
                    // The site is set to null along with the new customer, so that the customer
                    // and not the old site decides the place.
                    fleet[at] = fleet[at].merge({{"customer_id", 5 + random.bounded(2)}, {"site_id", nullptr}});
                    break;
                default:
                    // Gives client 200 or 300. No step takes a client id away again, so over the
                    // rounds more and more assets are placed by their own client.
                    fleet[at] = fleet[at].merge({{"client_id", 200 + random.bounded(2) * 100}});
                }
            }
            if (round % 60 == 59)
                key = keys[random.bounded(int(keys.size()))];
            if (round % 90 == 89)
                metadata["sites"]["1"]["customer_id"] = 5 + random.bounded(2);
            const QList<LiveMapAsset> kept = scope.assetsIn(fleet, key, &metadata, std::nullopt);
            QCOMPARE(idsOfCandidateUpdates(kept), inBuiltTree(fleet, key, &metadata, std::nullopt));
            // The records of this round, not those of an earlier one.
            for (const LiveMapAsset& asset : kept)
                QVERIFY(std::any_of(fleet.cbegin(), fleet.cend(), [&](const LiveMapAsset& a) { return a.isSameRecord(asset); }));
            // Counts the rounds in which the scope replaced moved records alone. Equal ids would
            // not show whether that path was ever taken; the check after the loop does.
            if (scope.lastReplaced() > 0)
                ++alone;
            // Keeps about a third of the answers until the test ends, so later rounds work while
            // older lists are still shared.
            if (random.bounded(3) == 0)
                held.append(kept);
        }
        // Moved records are placed alone only while no id comes twice.
        QCOMPARE(alone > 0, !repeatedId);
    }

    void randomUpdatesMatchAFreshBuild_data()
    {
        QTest::addColumn<QString>("sort");
        // Takes the rows from MapAssetSort::all(), so each sort listed there is tested under the
        // name that the "sort" step reads.
        for (const MapAssetSort sort : MapAssetSort::all())
            QTest::newRow(qPrintable(sort.wireName())) << sort.wireName();
    }

    void randomUpdatesMatchAFreshBuild()
    {
        QFETCH(QString, sort);
        Session session;
        session.apply(QStringLiteral("sort ") + sort);
        QRandomGenerator random(20270115);
        const QStringList kinds{"ref", "name", "site", "status", "seen", "speed", "live", "livename"};
        // Any value can meet any kind of step. For the time steps a word such as "Yard" counts as
        // 0 minutes, and "speed" ignores its value.
        const QStringList values{"a", "b", "B", "c", "Yard", "normal", "active", "0", "5"};
        QList<LiveMapAsset> previous;
        for (int round = 0; round < 300; ++round) {
            // None to three changes a round, so builds with nothing changed are mixed in with the
            // others.
            const int changes = random.bounded(4);
            for (int change = 0; change < changes; ++change) {
                const int at = random.bounded(int(session.fleet.size()));
                session.apply(kinds[random.bounded(int(kinds.size()))] + u' ' + QString::number(at) + u' '
                              + values[random.bounded(int(values.size()))]);
            }
            // Happens in rounds 49, 99 and so on up to 299: six times 4 minutes, which moves the
            // clock from 08:00 to 08:24 while records keep arriving with times around the start.
            if (round % 50 == 49)
                session.apply(QStringLiteral("clock 4"));
            if (round % 70 == 69)
                session.apply(QStringLiteral("swap 1 4"));
            const QList<LiveMapAsset> kept = filterFleetCandidates(session.fleet, session.rules, &session.order);
            QCOMPARE(idsOfCandidateUpdates(kept), idsOfCandidateUpdates(filterFleetCandidates(session.fleet, session.rules)));
            // A list the caller still holds makes a later build start a list of its own.
            previous = kept;
        }
    }
};

// The class is defined in this source file, so other code gets the test as a plain QObject. The
// caller owns it.
std::unique_ptr<QObject> makeFleetCandidateUpdatesTest()
{
    return std::make_unique<FleetCandidateUpdatesTest>();
}

} // namespace vantorel::testing

#include "test_fleet_candidate_updates.moc"
