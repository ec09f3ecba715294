/*
 * Opens category and site assignment sessions on a simulated platform and checks what they read,
 * send and refuse. Most tests set up the assets first, then open a session, which notes each
 * asset's revision, and finally save and compare the platform's state and the number of requests
 * with what was there before. The set-up has to come before the opening, because a later change
 * counts as an edit made elsewhere. A session is good for one save: once an edit has been sent it
 * is spent, while a choice refused before sending leaves it usable.
 */
#include "asset_control_harness.h"
#include "fleet_tests.h"
#include "live_map/json_compare.h"
#include "live_map/task_runner.h"

#include "asset_control/native_asset_control_api.h"
#include "live_map/fleet/map_site_assignment.h"
#include "sim/http_message.h"

#include <QSignalSpy>
#include <QTest>

namespace vantorel {

using namespace testing;

namespace {

const QString& bulkPath = assetControlBulkPath;
const QString& optionsPath = assetControlOptionsPath;

QString editorPath(const QString& assetId)
{
    return assetControlEditorPath(assetId);
}

// Stands in for the check that the fleet view is still current, in tests where the view does not
// change.
bool always()
{
    return true;
}

/// A reply of the platform for answerRaw, for the account of `harness`.
QByteArray reply(const AssetControlHarness& harness, Json body)
{
    // Both keys overwrite whatever the body held, so callers pass only the part that their test is
    // about.
    body["version"] = 1;
    body["website_user_id"] = harness.websiteUserId.toStdString();
    return testing::rawJson(QByteArray::fromStdString(body.dump()));
}

// Only the move right varies. The list of fields names site_id even when moving is denied, so the
// test without that right leaves site_id out of the reply's own field list separately.
Json capabilities(bool move)
{
    return {{"editable_fields", {"category_ids", "site_id"}},
            {"move", move},
            {"activate", false},
            {"deactivate", false},
            {"activation_ready", false}};
}

} // namespace

// The simulator is made once and serves every test in the class, so each test sets the categories
// or sites it depends on.
class AssignmentSessionTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;
    SimulatorFixture& sim() { return *m_fixture; }
    // The tests compare this with a count taken earlier, because the simulator also receives
    // requests from opening sessions and from other tests.
    int count(const QString& path) { return sim().control().requestCount(path); }

    // Waits until the opening has finished, so the session returned has already read its editors.
    // Tests that expect the opening to fail call open() directly.
    std::shared_ptr<MapCategoryAssignmentSession> openCategories(AssetControlHarness& harness, const QStringList& ids)
    {
        return run(MapCategoryAssignment::open(ids, harness.factory(), always));
    }

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
    }

    // The unavailable status is put back to 0 besides clearing the faults; otherwise a 405 or 501
    // could carry over into the tests that follow.
    void cleanup()
    {
        sim().control().clearFaults();
        sim().control().run([](sim::PlatformSimulator& s) { s.assetControl().unavailableStatus = 0; });
    }

    void openingReadsEveryEditorAndOffersWhatAllShare()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QStringList ids = admin.assetsOf(1, 2);
        admin.setCategories(ids[0], {2, 5});
        admin.setCategories(ids[1], {2});
        const auto session = openCategories(admin, ids);
        QCOMPARE(session->assetIds(), ids);
        QCOMPARE(session->editors().size(), 2);
        // The first asset holds 2 and 5 and the second only 2, so 5 is not shown as assigned.
        QCOMPARE(session->assignedCategoryIds(), QStringList{"2"});
        QCOMPARE(session->categories().size(), 8);
        QCOMPARE(session->revisions().size(), 2);
        for (qsizetype i = 0; i < ids.size(); ++i) {
            // Editors and revisions follow the order of the selection, so the same index means the
            // same asset in all three lists.
            QCOMPARE(session->revisions()[i].assetId, ids[i]);
            QCOMPARE(session->revisions()[i].expectedRevision, session->editors()[i].revision);
        }
    }

    void addingToSeveralAssetsKeepsWhatOnlySomeHold()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QStringList ids = admin.assetsOf(1, 2);
        // The assets share 1, and the user then chooses 1 and 3. The first asset therefore goes
        // from 1, 5 to 1, 5, 3 and the second from 1 to 1, 3. These are different sets, so one
        // edit cannot serve both.
        admin.setCategories(ids[0], {1, 5});
        admin.setCategories(ids[1], {1});
        const auto session = openCategories(admin, ids);
        QCOMPARE(session->assignedCategoryIds(), QStringList{"1"});
        const int bulks = count(bulkPath);
        const AssetControlBulkResult result = run(session->replaceCategories({"1", "3"}));
        QCOMPARE(admin.categoriesOf(ids[0]), (QList<int>{1, 5, 3}));
        QCOMPARE(admin.categoriesOf(ids[1]), (QList<int>{1, 3}));
        // One edit per resulting set, each with the revisions read at opening.
        QCOMPARE(count(bulkPath), bulks + 2);
        const Json last = decodeJson(sim().control().lastRequest(bulkPath).body);
        QCOMPARE_JSON(last["operation"], Json("edit"));
        // The last request carries the second asset alone, so the groups are sent in the order of
        // the selection.
        QCOMPARE_JSON(last["assets"], Json::array({session->revisions()[1].toJson()}));
        QCOMPARE_JSON(last["fields"], Json({{"category_ids", {"1", "3"}}}));
        // The results of both edits are merged into one, with the ids in the order of the
        // selection.
        QCOMPARE(result.appliedIds, ids);
        QCOMPARE(result.items.size(), 2);
        // The save has used up the revisions read at opening, so a second one is refused locally.
        // The unchanged count below shows that nothing was sent.
        QCOMPARE(failureOf<AssetControlException>(session->replaceCategories({"1"})).message(),
                 QStringLiteral("Reload category editing before saving again."));
        QCOMPARE(count(bulkPath), bulks + 2);
    }

    void removingASharedCategoryLeavesTheOthers()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QStringList ids = admin.assetsOf(1, 3);
        admin.setCategories(ids[0], {1, 5});
        admin.setCategories(ids[1], {1});
        admin.setCategories(ids[2], {6, 1});
        const auto session = openCategories(admin, ids);
        // Only 1 is held by all three assets, so choosing nothing takes away just that one. The
        // first keeps 5, the third keeps 6, and the second ends with none.
        run(session->replaceCategories({}));
        QCOMPARE(admin.categoriesOf(ids[0]), QList<int>{5});
        QCOMPARE(admin.categoriesOf(ids[1]), QList<int>{});
        QCOMPARE(admin.categoriesOf(ids[2]), QList<int>{6});
    }

    void assetsEndingAlikeGoInOneEdit()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QStringList ids = admin.assetsOf(1, 2);
        // The same two categories in a different order. Both are shared and neither is chosen
        // below, so both assets end with 4 alone and fit into one edit.
        admin.setCategories(ids[0], {1, 2});
        admin.setCategories(ids[1], {2, 1});
        const auto session = openCategories(admin, ids);
        const int bulks = count(bulkPath);
        run(session->replaceCategories({"4"}));
        QCOMPARE(count(bulkPath), bulks + 1);
        const Json sent = decodeJson(sim().control().lastRequest(bulkPath).body);
        // Each asset still goes with its own entry, although the two travel in the same request.
        QCOMPARE(sent["assets"].size(), std::size_t(2));
        QCOMPARE(admin.categoriesOf(ids[0]), QList<int>{4});
        QCOMPARE(admin.categoriesOf(ids[1]), QList<int>{4});
    }

    void aChangeSavedElsewhereIsRefusedAsAConflict()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QStringList ids = admin.assetsOf(1, 2);
        admin.setCategories(ids[0], {1});
        admin.setCategories(ids[1], {1});
        const auto session = openCategories(admin, ids);
        // The change comes after the opening, so the revision that the session holds for this
        // asset is out of date.
        admin.changeElsewhere(ids[1]);
        const int bulks = count(bulkPath);
        const auto error = failureOf<AssetControlException>(session->replaceCategories({"1", "2"}));
        QVERIFY(error.flags().editConflict);
        QCOMPARE(error.statusCode(), 409);
        // No edit went out: the conflict is found before the first one is sent. This also protects
        // the first asset, whose revision was still good and which would otherwise have been saved
        // alone.
        QCOMPARE(count(bulkPath), bulks);
        QCOMPARE(admin.categoriesOf(ids[0]), QList<int>{1});
        // The busy mark has to be cleared on failure too, or the session would look as if it were
        // still saving.
        QVERIFY(!session->isBusy());
    }

    void aRefusedEditStopsBeforeTheNextGroupAndSpendsTheSession()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QStringList ids = admin.assetsOf(1, 2);
        // The two assets end with different sets, 1, 5, 3 and 1, 3, so the save needs two edits.
        admin.setCategories(ids[0], {1, 5});
        admin.setCategories(ids[1], {1});
        const auto session = openCategories(admin, ids);
        // Here the bulk endpoint itself refuses, so the conflict appears only after an edit has
        // been sent.
        sim().control().failEndpoint(bulkPath, 409);
        const int bulks = count(bulkPath);
        const auto error = failureOf<AssetControlException>(session->replaceCategories({"1", "3"}));
        QVERIFY(error.flags().editConflict);
        // One request only: the first group was refused, and the second was never sent.
        QCOMPARE(count(bulkPath), bulks + 1);
        QCOMPARE(admin.categoriesOf(ids[1]), QList<int>{1});
        // A session whose edit has gone out may not be used again, even when the platform refused
        // that edit. The second attempt below sends nothing.
        QVERIFY(session->isSpent());
        const auto again = failureOf<AssetControlException>(session->replaceCategories({"1", "3"}));
        QCOMPARE(again.message(), QStringLiteral("Reload category editing before saving again."));
        QCOMPARE(count(bulkPath), bulks + 1);
    }

    void aGroupChangedElsewhereStopsTheGroupsAfterIt()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QStringList ids = admin.assetsOf(1, 3);
        // With 3 added the assets end with 1, 5, 3, then 1, 3, then 1, 6, 3. All three sets
        // differ, so there are three groups and three edits to send.
        admin.setCategories(ids[0], {1, 5});
        admin.setCategories(ids[1], {1});
        admin.setCategories(ids[2], {1, 6});
        const auto session = openCategories(admin, ids);
        // The first group's reply is held back while the second group's asset changes elsewhere.
        sim().control().delayEndpoint(bulkPath, 1000);
        const int bulks = count(bulkPath);
        auto saving = testing::start(session->replaceCategories({"1", "3"}));
        // Waits for the first group's request to arrive, so that the change below falls between
        // the first edit and the second.
        QVERIFY(testing::waitUntil([&] { return count(bulkPath) == bulks + 1; }));
        admin.changeElsewhere(ids[1]);
        const auto error = saving.failure<AssetControlException>();
        QVERIFY(error.flags().editConflict);
        QCOMPARE(error.statusCode(), 409);
        // The second group's edit was sent and refused, and the third group's never left.
        QCOMPARE(count(bulkPath), bulks + 2);
        // The first group stays saved, as nothing is rolled back. A save across several groups can
        // therefore fail with part of it applied.
        QCOMPARE(admin.categoriesOf(ids[0]), (QList<int>{1, 5, 3}));
        QCOMPARE(admin.categoriesOf(ids[1]), QList<int>{1});
        QCOMPARE(admin.categoriesOf(ids[2]), (QList<int>{1, 6}));
        QVERIFY(session->isSpent());
    }

    void choicesOutsideTheOfferAreRefusedWithoutARequest_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QString>("message");
        QStringList tooMany;
        for (int i = 1; i <= 101; ++i)
            tooMany.append(QString::number(i));
        // A well-formed id that these assets are not offered, so it passes the check of the list
        // and fails the check against the offer.
        QTest::newRow("a category nobody offers")
            << QStringList{"999"} << "A selected category is unavailable for these assets.";
        // The ids run from 1 to 101 and include some that are not offered, yet the message is
        // about the number. The list itself is checked before the offer.
        QTest::newRow("101 categories") << tooMany << "Choose up to 100 distinct categories.";
        QTest::newRow("a repeated category") << QStringList{"1", "1"} << "Choose up to 100 distinct categories.";
    }

    void choicesOutsideTheOfferAreRefusedWithoutARequest()
    {
        QFETCH(QStringList, chosen);
        QFETCH(QString, message);
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const auto session = openCategories(admin, admin.assetsOf(1, 1));
        // Both endpoints are counted, so neither a fresh read of the options nor an edit can go
        // unnoticed.
        const int requests = count(optionsPath) + count(bulkPath);
        const auto error = failureOf<AssetControlException>(session->replaceCategories(chosen));
        QCOMPARE(error.message(), message);
        QCOMPARE(count(optionsPath) + count(bulkPath), requests);
        // Nothing was sent, so the user can correct the choice and save with the same session.
        QVERIFY(!session->isSpent());
    }

    void openingRefusesABadSelectionBeforeMakingAClient_data()
    {
        QTest::addColumn<QStringList>("ids");
        QStringList tooMany;
        for (int i = 1; i <= 101; ++i)
            tooMany.append(QString::number(i));
        QTest::newRow("no asset") << QStringList();
        QTest::newRow("101 assets") << tooMany;
        QTest::newRow("a repeated id") << QStringList{"4", "4"};
        QTest::newRow("a leading zero") << QStringList{"04"};
    }

    void openingRefusesABadSelectionBeforeMakingAClient()
    {
        QFETCH(QStringList, ids);
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QString sentence = QStringLiteral("Choose between 1 and 100 distinct assets.");
        // The same bad lists go to both kinds of assignment, which share the rule and the
        // sentence.
        QCOMPARE(failureOf<AssetControlException>(MapCategoryAssignment::open(ids, admin.factory(), always)).message(),
                 sentence);
        QCOMPARE(failureOf<AssetControlException>(MapSiteAssignment::open(ids, admin.factory(), always)).message(),
                 sentence);
        // Still zero after both openings: the selection is checked before the factory is called.
        QCOMPARE(admin.clientsMade, 0);
    }

    // 405 means that the method is not allowed and 501 that it is not implemented. Both are taken
    // to mean that the platform lacks asset control, and the status is kept in the error.
    void aPlatformWithoutAssetControlFailsOpeningAsUnavailable_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("405") << 405;
        QTest::newRow("501") << 501;
    }

    void aPlatformWithoutAssetControlFailsOpeningAsUnavailable()
    {
        QFETCH(int, status);
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        admin.setUnavailable(status);
        const auto error = failureOf<AssetControlException>(
            MapCategoryAssignment::open(admin.assetsOf(1, 1), admin.factory(), always));
        QVERIFY(error.flags().serverUpdateRequired);
        QCOMPARE(error.statusCode(), status);
    }

    void aFleetViewReplacedDuringAnEditorReadStopsOpening()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QStringList ids = admin.assetsOf(1, 1);
        // Holds the editor's reply back, so the view can change while the read is still under way.
        sim().control().delayEndpoint(editorPath(ids[0]), 400);
        bool current = true;
        // Counted before the opening starts, so one more request can only be the read made by this
        // opening.
        const int before = count(editorPath(ids[0]));
        // The callback refers to the local `current`, which must therefore outlive the opening;
        // the test waits for the failure before it returns.
        auto opening = testing::start(MapCategoryAssignment::open(ids, admin.factory(), [&] { return current; }));
        QVERIFY(testing::waitUntil([&] { return count(editorPath(ids[0])) == before + 1; }));
        current = false;
        const auto error = opening.failure<AssetControlException>();
        // The changed view is noticed after the delayed read, and the reply is dropped without
        // giving a session.
        QCOMPARE(error.message(), QStringLiteral("The fleet view changed. Open category editing again."));
    }

    void addingOneCategoryByDragKeepsTheOthers()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QStringList ids = admin.assetsOf(1, 2);
        admin.setCategories(ids[0], {6, 2});
        // Opened for the first asset alone, because a category can be added by drag to only one
        // asset at a time.
        const auto session = openCategories(admin, {ids[0]});
        run(session->addCategory(QStringLiteral("4")));
        // The new category goes to the end, and the asset's own order 6, 2 stays as it was.
        QCOMPARE(admin.categoriesOf(ids[0]), (QList<int>{6, 2, 4}));

        // Needs a new session, as the first one was spent by its save. The temporary pointer keeps
        // this session alive until the whole statement has ended.
        const auto invalid = failureOf<AssetControlException>(openCategories(admin, {ids[0]})->addCategory("04"));
        QCOMPARE(invalid.message(), QStringLiteral("This category cannot be added. Reload the fleet."));
        QVERIFY(!invalid.flags().editConflict && !invalid.flags().serverUpdateRequired);

        // The pair opens normally; the number of assets matters only when a category is added.
        const auto pair = openCategories(admin, ids);
        QCOMPARE(failureOf<AssetControlException>(pair->addCategory(QStringLiteral("4"))).message(),
                 QStringLiteral("Drag one asset at a time to add a category."));
    }

    void addingAHeldCategoryConfirmsItWithoutAChange()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QString id = admin.assetsOf(1, 1).first();
        admin.setCategories(id, {3});
        const auto session = openCategories(admin, {id});
        const int bulks = count(bulkPath);
        const int reads = count(editorPath(id));
        // The asset already holds 3, so there is nothing to edit. One more editor read confirms
        // that this is still true on the platform, as the two counts below show.
        run(session->addCategory(QStringLiteral("3")));
        QCOMPARE(count(bulkPath), bulks);
        QCOMPARE(count(editorPath(id)), reads + 1);

        const auto stale = openCategories(admin, {id});
        // The session still believes that the asset holds 3, while the platform now has only 5.
        // The confirming read finds the difference and reports a conflict; the category is not
        // quietly added back.
        admin.setCategories(id, {5});
        const auto error = failureOf<AssetControlException>(stale->addCategory(QStringLiteral("3")));
        QCOMPARE(error.message(), QStringLiteral("The asset categories changed. Open category editing again."));
        QVERIFY(error.flags().editConflict);
    }

    void closingClosesTheClientOnceAndEndsTheSession()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const auto session = openCategories(admin, admin.assetsOf(1, 1));
        // The spy needs a client, so it comes after the opening, and it has to be in place before
        // the first close() to catch the signal.
        QSignalSpy closing(admin.lastClient, &LiveMapApi::closing);
        session->close();
        // A second close() does nothing, so several owners may close the session without agreeing
        // on who does it.
        session->close();
        QCOMPARE(closing.count(), 1);
        // A closed session has its own sentence, different from the one for a session spent by a
        // save.
        QCOMPARE(failureOf<AssetControlException>(session->replaceCategories({})).message(),
                 QStringLiteral("Category editing was closed. Open it again to continue."));
    }

    void movingAssetsToASite()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QStringList ids = admin.assetsOf(1, 2);
        admin.setSite(ids[0], 11);
        admin.setSite(ids[1], 13);
        const auto apart = run(MapSiteAssignment::open(ids, admin.factory(), always));
        // The assets stand on sites 11 and 13, so there is no common site to show as the current
        // one.
        QCOMPARE(apart->currentSiteId(), std::nullopt);
        QCOMPARE(apart->sites().size(), 3);
        const int bulks = count(bulkPath);
        // 21 is a well-formed id that is not offered, while "12\n" below is no id at all. Each
        // gets its own sentence, neither sends a request, and the session can still make the move
        // afterwards.
        QCOMPARE(failureOf<AssetControlException>(apart->replaceSite(QStringLiteral("21"))).message(),
                 QStringLiteral("This site is unavailable for the selected assets."));
        QCOMPARE(failureOf<AssetControlException>(apart->replaceSite(QStringLiteral("12\n"))).message(),
                 QStringLiteral("Choose a valid site."));
        QCOMPARE(count(bulkPath), bulks);
        const AssetControlBulkResult result = run(apart->replaceSite(QStringLiteral("12")));
        QCOMPARE(result.operation, QStringLiteral("move"));
        QCOMPARE(admin.siteOf(ids[0]), 12);
        QCOMPARE(admin.siteOf(ids[1]), 12);

        // The first session is spent, so the new state is read through a second one. Both assets
        // are now on 12, which becomes the current site.
        const auto together = run(MapSiteAssignment::open(ids, admin.factory(), always));
        QCOMPARE(together->currentSiteId(), std::optional<QString>(QStringLiteral("12")));
    }

    void theSharedSiteIsOfferedAsCurrent_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("current");
        QTest::newRow("different sites") << 11 << 13 << QString();
        QTest::newRow("one site") << 12 << 12 << "12";
        // Two assets without a site do not count as sharing one. The 0 stands for no site, and it
        // must not come out as a site with the id 0.
        QTest::newRow("no site at all") << 0 << 0 << QString();
        // One missing site is enough to leave no current site, so 12 is not shown as if it applied
        // to both.
        QTest::newRow("one with a site, one without") << 12 << 0 << QString();
    }

    void theSharedSiteIsOfferedAsCurrent()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QString, current);
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QStringList ids = admin.assetsOf(1, 2);
        admin.setSite(ids[0], first);
        admin.setSite(ids[1], second);
        const auto session = run(MapSiteAssignment::open(ids, admin.factory(), always));
        // An empty text in the column stands for no value, because the optional itself is not a
        // column type here.
        QCOMPARE(session->currentSiteId(), current.isEmpty() ? std::nullopt : std::optional<QString>(current));
    }

    void aSiteTheFreshOptionsNoLongerListIsRefusedBeforeTheMove()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QStringList ids = admin.assetsOf(1, 1);
        admin.setSite(ids[0], 11);
        const auto session = run(MapSiteAssignment::open(ids, admin.factory(), always));
        // The canned options list only site 11, although the session was offered 12 when it
        // opened.
        sim().control().answerRaw(optionsPath,
                                  reply(admin,
                                        {{"asset_ids", {ids[0].toStdString()}},
                                         {"sites",
                                          Json::array({{{"id", "11"},
                                                        {"name", "Eagle Farm depot"},
                                                        {"customer_name", "Harbourline Group"},
                                                        {"client_name", "Harbourline Civil"}}})},
                                         {"capabilities", capabilities(true)},
                                         {"categories", Json::array()},
                                         {"editable_fields", {"category_ids", "site_id"}},
                                         {"choices", Json::object()}}));
        const int bulks = count(bulkPath);
        // 12 passes the check against the offer read at opening and fails against the options read
        // afresh just before the move, hence a sentence of its own.
        QCOMPARE(failureOf<AssetControlException>(session->replaceSite(QStringLiteral("12"))).message(),
                 QStringLiteral("This site is no longer available. Reopen site assignment."));
        QCOMPARE(count(bulkPath), bulks);
        QVERIFY(!session->isSpent());
        // The canned reply was used up by the first attempt, so this one gets the simulator's real
        // options and the move goes through. It also shows that a refusal before the edit leaves
        // the session usable.
        run(session->replaceSite(QStringLiteral("12")));
        QCOMPARE(admin.siteOf(ids[0]), 12);
    }

    void anEditorWithoutTheMoveRightFailsSiteOpening()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QString id = admin.assetsOf(1, 1).first();
        // The editor reply is complete and readable; only the move right and the site_id field are
        // withheld.
        sim().control().answerRaw(editorPath(id),
                                  reply(admin,
                                        {{"asset_id", id.toStdString()},
                                         {"revision", "r1"},
                                         {"fields", {{"site_id", "11"}, {"category_ids", Json::array()}}},
                                         {"editable_fields", {"category_ids"}},
                                         {"choices", Json::object()},
                                         {"categories", Json::array()},
                                         {"sites", Json::array()},
                                         {"capabilities", capabilities(false)}}));
        // The missing right is reported at opening, before the user can pick a site that could not
        // be saved.
        const auto error = failureOf<AssetControlException>(MapSiteAssignment::open({id}, admin.factory(), always));
        QCOMPARE(error.message(), QStringLiteral("You do not have permission to assign these assets to a site."));
        QCOMPARE(error.statusCode(), 403);
    }

    void aResultStillCarryingAnotherCategoryIsNotVerified()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QString id = admin.assetsOf(1, 1).first();
        admin.setCategories(id, {1});
        const auto session = openCategories(admin, {id});
        // The reply claims that the edit was applied, but the asset comes back with categories 2
        // and 7 although only 2 was chosen. A reply that merely contains the chosen category is
        // not enough: the whole set has to match.
        sim().control().answerRaw(
            bulkPath,
            reply(admin,
                  {{"operation", "edit"},
                   {"applied_ids", {id.toStdString()}},
                   {"items",
                    Json::array({{{"id", id.toStdString()},
                                  {"reference", "R-1"},
                                  {"name", "Tipper"},
                                  {"subscription_status", {{"code", "active"}, {"label", ""}}},
                                  {"snapshot", {{"id", id.toStdString()}}},
                                  {"categories",
                                   Json::array({{{"id", "2"}, {"name", "B"}}, {{"id", "7"}, {"name", "C"}}})}}})}}));
        QCOMPARE(failureOf<AssetControlException>(session->replaceCategories({"2"})).message(),
                 QStringLiteral("Could not verify the updated asset categories. Reload the fleet."));
        // The edit has been sent and may well have been saved, so the session cannot be used again
        // although the call failed.
        QVERIFY(session->isSpent());
        QVERIFY(!session->isBusy());
    }

    void aMoveOfAssetsChangedElsewhereIsRefused()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QStringList ids = admin.assetsOf(1, 1);
        const auto session = run(MapSiteAssignment::open(ids, admin.factory(), always));
        // Read before the change elsewhere, so the comparison at the end does not depend on which
        // site the asset happens to have.
        const int siteBefore = admin.siteOf(ids[0]);
        admin.changeElsewhere(ids[0]);
        // Takes a site from the session's own offer, so the refusal can only come from the
        // outdated revision.
        const auto error = failureOf<AssetControlException>(session->replaceSite(session->sites().first().id));
        QVERIFY(error.flags().editConflict);
        QCOMPARE(admin.siteOf(ids[0]), siteBefore);
    }
};

std::unique_ptr<QObject> makeAssignmentSessionTest()
{
    return std::make_unique<AssignmentSessionTest>();
}

} // namespace vantorel

#include "test_map_assignment_sessions.moc"
