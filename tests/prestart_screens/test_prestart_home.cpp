/*
 * Drives the offline pre-start flow and its home screen with Qt Test, against a real cache and
 * queue, a fake clock and a route stack no window shows. A flow runs as a coroutine while the test
 * plays the operator: it waits until a named route is on top, reads its properties and pops it
 * with the value a tap would give. The popped value resumes the flow, whose result is collected in
 * a shared outcome that the test polls. The order is the same throughout: import a snapshot, build
 * the inputs, start the flow, answer its routes, wait for it to end, then compare.
 */
#include "prestart_screens_tests.h"
#include "prestart_stores_fixture.h"

#include "prestart_home_queue.h"

#include "auth/test_support.h"
#include "core/json.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/cache/cache_db.h"
#include "prestart/cache/sync_snapshot.h"
#include "prestart/prestart_home_toolbar_controller.h"
#include "prestart/queue/outbound_queue.h"
#include "prestart/queue/queue_db.h"
#include "prestart_screens/home/offline_home_screen.h"
#include "prestart_screens/home/prestart_start.h"
#include "support/core/fake_clock.h"
#include "support/wait_until.h"

#include <QCoro/QCoroTimer>

#include <QSignalSpy>
#include <QThread>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace vantorel {

namespace prestart_home_testing {

using testing::finish;
using testing::waitUntil;

// Assets of every kind the start meets: checklists cached, one not offline-eligible, one whose
// checklists are all missing, one with none, one needing a ticket the account lacks, one at a
// site whose induction the account has not done.
constexpr const char* homeFleet = R"({"server_time": "t", "user": {"website_user_id": 7},
    "stale_sync_warning_days": 3,
    "assets": [
        {"id": 1, "asset_reference": "R-100", "asset_name": "Loader", "serials": ["VQX0042"], "guide_ids": [10, 11],
         "customer_name": "Acme", "site_name": "North pit", "image_main_url": "/media/loader.jpg"},
        {"id": 2, "asset_reference": "R-200", "asset_name": "Crane", "offline_eligible": false},
        {"id": 3, "asset_reference": "R-300", "asset_name": "Dozer", "guide_ids": [99]},
        {"id": 4, "asset_reference": "R-400", "asset_name": "Truck"},
        {"id": 5, "asset_reference": "R-500", "asset_name": "Forklift", "qualification_ids": [3]},
        {"id": 6, "asset_reference": "R-600", "asset_name": "Grader", "site_id": 4}],
    "guides": [{"id": 10, "title": "Daily check", "questions": [{"id": 1}, {"id": 2}, {"id": 3}]},
               {"id": 11, "questions": []}],
    "qualifications": {"available": [{"id": 3, "name": "Forklift licence"}]},
    "inductions": {"available": [{"id": 2, "name": "Site safety"}],
                   "required": [{"website_user_id": 7, "induction_id": 2, "site_ids": [4]}]}})";

// Handed to the screens as the brand name, so it comes back inside the expected sentences, such as
// "Open in Acme Fleet". Changing it means changing those texts too.
const QString homeBrand = QStringLiteral("Acme Fleet");

/// A cache, a queue and a navigator in a folder of their own, on a fake clock.
struct HomeFixture : testing::PrestartStoresFixture
{
    // The one stack that the flow, the home screen and the test share. The flow pushes onto it and
    // the test pops from it.
    RouteStack stack;

    // The stack starts with one page, so a depth of 1 at the end of a test means that everything
    // the flow opened has been closed again.
    HomeFixture() { stack.push(new Route(Route::Kind::Page, QStringLiteral("home"), QUrl(QStringLiteral("qrc:/prestart-home-test/Home.qml")))); }

    // Without a time the snapshot counts as synced at the fake clock's present. Tests of sync age
    // pass an earlier time instead of moving the clock.
    bool import(const char* json, std::optional<QDateTime> syncedAt = std::nullopt)
    {
        return importSnapshot(json, syncedAt.value_or(clock.now()));
    }
    // The result is dereferenced without a check, so a snapshot holding this id must have been
    // imported first.
    CachedAsset asset(qint64 id) { return *finish(cache.assetById(id)); }

    PrestartScreenServices services() const
    {
        PrestartScreenServices services;
        // The services take a clock they may change, while this method is const, hence the cast.
        // They get the address of the fixture's own clock, so the fixture has to outlive whatever
        // uses them.
        services.clock = const_cast<FakeClock*>(&clock);
        services.brandName = homeBrand;
        // The favourites tests compare an account's origin with this one, so their matching rows
        // must spell it the same way.
        services.platformOrigin = QUrl(QStringLiteral("https://fleet.example"));
        return services;
    }

    // An empty stack gives an empty name, which lets a wait poll this at any moment without
    // testing for a top route first.
    QString topName() const { return stack.top() ? stack.top()->name() : QString(); }
    /// Waits until `name` is on top.
    bool shows(const QString& name) { return waitUntil([&] { return topName() == name; }, 5000); }
};

/// What a flow came to, collected without blocking the test.
template <typename T>
struct HomeOutcome
{
    // Stays empty until the flow returns, and for good if it throws. Check failure before
    // dereferencing it.
    std::optional<T> value;
    std::exception_ptr failure;
    // Set after either ending, success or failure, so it is the flag to wait on; value alone could
    // not tell a failed flow from a running one.
    bool done = false;
};

// Starts the flow and returns at its first suspension, leaving the test free to answer routes.
// Both parameters are taken by value, so the callable and the outcome live in the coroutine's
// frame for as long as it runs. What the callable captured by reference is not kept alive: those
// locals must last until done is set.
template <typename T>
QCoro::Task<> homeCollect(std::function<QCoro::Task<T>()> make, std::shared_ptr<HomeOutcome<T>> into)
{
    try {
        // The call sits inside the try as well, so an exception thrown before there is a task to
        // await is collected like one thrown later.
        auto task = make();
        into->value = co_await task;
    } catch (...) {
        into->failure = std::current_exception();
    }
    // Written last, so a test that sees it can read value and failure as final.
    into->done = true;
}

// The counterpart for flows without a result. It collects no exception: if the flow throws, the
// flag stays false and the test fails by running out of waiting time.
QCoro::Task<> homeCollectVoid(std::function<QCoro::Task<>()> make, std::shared_ptr<bool> done)
{
    auto task = make();
    co_await task;
    *done = true;
}

/// Stands in for the checklist: a page of that name whose pop value is its exit.
struct ChecklistStandIn
{
    // One entry for each opening, in order. An empty entry means that the flow passed no guide.
    QList<std::optional<qint64>> guides;
    // Counts openings, so a test can show that a flow ended without reaching the checklist.
    int opened = 0;

    std::function<QCoro::Task<std::optional<PrestartExit>>(RouteStack&, PrestartScreenInputs, PrestartScreenServices)>
    opener()
    {
        return [this](RouteStack& stack, PrestartScreenInputs inputs,
                      PrestartScreenServices) -> QCoro::Task<std::optional<PrestartExit>> {
            return open(stack, std::move(inputs));
        };
    }

    // Records what the flow asked for before it suspends, so the counts are already right while
    // the page is still open.
    QCoro::Task<std::optional<PrestartExit>> open(RouteStack& stack, PrestartScreenInputs inputs)
    {
        ++opened;
        guides.append(inputs.guide ? std::optional<qint64>(inputs.guide->guide.id) : std::nullopt);
        // The stack is given the new route, and this only watches it through a QPointer, which
        // turns null if the route is deleted.
        QPointer<Route> route =
            stack.push(new Route(Route::Kind::Page, QStringLiteral("/prestart/checklist"), QUrl(QStringLiteral("qrc:/prestart-home-test/Checklist.qml"))));
        // Suspends until the test pops the page. The popped value is what decides how the flow
        // goes on.
        const QVariant closedWith = co_await route->result();
        co_return prestartExitFrom(closedWith);
    }
};

/// What a step of a script pops the top route with.
QVariant homePopValue(const QString& value)
{
    // An invalid QVariant, the same as popping without a value: the operator went back or tapped
    // outside.
    if (value == QLatin1String("null"))
        return {};
    // The exits are wrapped by the same helper a checklist's result has to match, because open()
    // turns the popped value back into an exit with prestartExitFrom().
    if (value == QLatin1String("handedOver"))
        return prestartExitResult(PrestartExit::handedOver);
    if (value == QLatin1String("machineMoved"))
        return prestartExitResult(PrestartExit::machineMoved);
    // Whatever reads as a whole number is popped as an int, the rest as text. So "0" becomes the
    // index of the first entry in the choice, while "open-in" stays the string a sheet's button
    // gives.
    bool isNumber = false;
    const int number = value.toInt(&isNumber);
    return isNumber ? QVariant(number) : QVariant(value);
}

/// Runs the steps "route=value": each waits for that route on top and pops it with the value.
bool homeRunScript(HomeFixture& f, const QStringList& steps)
{
    // Stops at the first route that does not appear. An empty script succeeds at once, so the
    // caller still has to wait for the flow to end.
    for (const QString& step : steps) {
        // Splits at the first equals sign: "/prestart/asset=0" gives the route "/prestart/asset"
        // and the value "0". The value below runs to the end of the step, so it could itself
        // contain an equals sign.
        const QString name = step.section(QLatin1Char('='), 0, 0);
        // The flow reads the database between routes, so the next one appears some time after a
        // pop. Popping without this wait could close the home page or the wrong route.
        if (!f.shows(name)) {
            // The warning names both routes, since the QVERIFY around this function reports no
            // more than a false result.
            qWarning("expected %s on top, found %s", qPrintable(name), qPrintable(f.topName()));
            return false;
        }
        f.stack.top()->pop(homePopValue(step.section(QLatin1Char('='), 1)));
    }
    return true;
}

// Results are compared as text so that a failed comparison prints a readable name. The switch has
// no default, which lets a compiler warn when an enumerator is added and not handled here.
QString homeCheckName(PrestartCheck check)
{
    switch (check) {
    case PrestartCheck::proceed:
        return QStringLiteral("proceed");
    case PrestartCheck::refused:
        return QStringLiteral("refused");
    case PrestartCheck::machineMoved:
        return QStringLiteral("machineMoved");
    case PrestartCheck::notSignedIn:
        return QStringLiteral("notSignedIn");
    case PrestartCheck::openInductions:
        return QStringLiteral("openInductions");
    case PrestartCheck::openOnline:
        return QStringLiteral("openOnline");
    }
    // Reached only by a value outside the listed enumerators. The empty text equals none of the
    // expected names, so such a result fails the comparison.
    return {};
}

// Flattens a sheet's lines to "kind: text" with the note joined on directly. In "bullet: Site
// safety  Not done" the two blanks therefore come from the text or the note, not from here.
QStringList homeLineTexts(const Route* route)
{
    QStringList texts;
    for (const QVariant& line : route->properties().value(QStringLiteral("lines")).toList()) {
        const QVariantMap map = line.toMap();
        texts.append(map.value(QStringLiteral("kind")).toString() + QStringLiteral(": ")
                     + map.value(QStringLiteral("text")).toString() + map.value(QStringLiteral("note")).toString());
    }
    return texts;
}

/// The account sync as the home follows it, driven by the test.
class HomeAccountSync : public PrestartAccountSyncSource
{
public:
    // Empty stands for having no account engine. Assigning it sends no signal: a test that wants
    // the home to notice must emit engineChanged() or synced() itself.
    std::optional<Engine> current;
    std::optional<Engine> engine() const override { return current; }
};

} // namespace prestart_home_testing

using namespace prestart_home_testing;

// Runs the start without a home screen around it, from the checks through the choice to the
// checklist, and then the step above it that turns the result into a callback. The tables name
// each case; the steps in a row are the operator's answers in order.
class TestPrestartStartFlow : public QObject
{
    Q_OBJECT

private slots:
    void results_data()
    {
        QTest::addColumn<qint64>("assetId");
        QTest::addColumn<qint64>("templateId"); // 0: none
        // Says whether the app has an inductions page to go to, which decides if the inductions
        // sheet may offer it.
        QTest::addColumn<bool>("canOpenInductions");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("result");
        // How often the checklist is opened. This separates a "proceed" that came from a checklist
        // from one that came from backing out.
        QTest::addColumn<int>("checklists");

        const QString tickets = QStringLiteral("prestart-tickets-sheet=");
        const QString inductions = QStringLiteral("prestart-inductions-sheet=");
        const QString choice = QStringLiteral("/prestart/asset=");
        const QString checklist = QStringLiteral("/prestart/checklist=");
        // Asset 2 is marked as not offline-eligible, and the test sets no online client, so the
        // flow gives up before it opens any route.
        QTest::newRow("not offline-eligible without an online API")
            << qint64(2) << qint64(0) << false << QStringList{} << "openOnline" << 0;
        // Asset 3 names checklist 99 while the cache holds 10 and 11. Having ids with none of them
        // cached is not the same as having no ids: asset 4 has none and gets the standard
        // pre-start.
        QTest::newRow("every checklist missing from the cache")
            << qint64(3) << qint64(0) << false << QStringList{} << "openOnline" << 0;
        // The link asks for checklist 12. Although 10 and 11 are cached for asset 1, the flow does
        // not fall back to offering those.
        QTest::newRow("a link's checklist not cached, others are")
            << qint64(1) << qint64(12) << false << QStringList{} << "openOnline" << 0;
        // A cached checklist from a link does not skip the choice: that page still opens, and
        // backing out of it ends the flow.
        QTest::newRow("a link's checklist cached") << qint64(1) << qint64(10) << false
                                                   << QStringList{choice + "null"} << "proceed" << 0;
        // Backing out also gives "proceed", so that result alone does not prove that a pre-start
        // was recorded.
        QTest::newRow("backing out of the choice") << qint64(4) << qint64(0) << false
                                                   << QStringList{choice + "null"} << "proceed" << 0;
        QTest::newRow("a recorded pre-start") << qint64(1) << qint64(0) << false
                                              << QStringList{choice + "0", checklist + "null"} << "proceed" << 1;
        QTest::newRow("tickets refused, Got it")
            << qint64(5) << qint64(0) << false << QStringList{tickets + "dismiss"} << "refused" << 0;
        QTest::newRow("tickets refused, tapped outside")
            << qint64(5) << qint64(0) << false << QStringList{tickets + "null"} << "refused" << 0;
        // The button on the sheet turns a refusal into the online road, where the platform can
        // check newer tickets than this device has.
        QTest::newRow("tickets refused, open in the platform")
            << qint64(5) << qint64(0) << false << QStringList{tickets + "open-in"} << "openOnline" << 0;
        // Inductions that are due only inform: "continue" leads on to the choice, unlike missing
        // tickets, which end the flow.
        QTest::newRow("inductions due never block")
            << qint64(6) << qint64(0) << true << QStringList{inductions + "continue", choice + "null"} << "proceed"
            << 0;
        QTest::newRow("inductions opened in the platform")
            << qint64(6) << qint64(0) << true << QStringList{inductions + "open-in"} << "openInductions" << 0;
        // After a handover the flow starts over for the next operator: inductions, choice and
        // checklist, then inductions and choice again. The second choice is backed out of, so the
        // checklist was opened once.
        QTest::newRow("handed over: every check again")
            << qint64(6) << qint64(0) << false
            << QStringList{inductions + "continue", choice + "0", checklist + "handedOver", inductions + "continue",
                           choice + "null"}
            << "proceed" << 1;
        // Here the flow must not start over, because the asset it was started for is no longer the
        // one at hand. The result goes back to the caller at once.
        QTest::newRow("the kiosk moved to another asset")
            << qint64(4) << qint64(0) << false << QStringList{choice + "0", checklist + "machineMoved"}
            << "machineMoved" << 1;
    }

    void results()
    {
        QFETCH(qint64, assetId);
        QFETCH(qint64, templateId);
        QFETCH(bool, canOpenInductions);
        QFETCH(QStringList, steps);
        QFETCH(QString, result);
        QFETCH(int, checklists);
        HomeFixture f;
        QVERIFY(f.import(homeFleet));
        ChecklistStandIn checklist;
        int probes = 0;
        PrestartFlowContext context;
        context.stack = &f.stack;
        context.openChecklist = checklist.opener();
        NativePrestartInputs inputs;
        inputs.asset = f.asset(assetId);
        inputs.assetCache = &f.cache;
        inputs.queue = &f.queue;
        // Counts its calls so the test can show that runNativePrestart() leaves the signal alone.
        // Probing belongs to openPrestart(), which acts on the result.
        inputs.hasSignal = [&probes]() -> QCoro::Task<bool> {
            ++probes;
            co_return true;
        };
        inputs.canOpenInductions = canOpenInductions;
        // Zero in the table means that no link was followed, so the field is left empty instead of
        // asking for a checklist with id 0.
        if (templateId)
            inputs.initialTemplateId = templateId;
        auto outcome = std::make_shared<HomeOutcome<PrestartCheck>>();
        // The flow runs on whenever a wait below lets the event loop turn. It uses the locals
        // captured here by reference, so they are declared before it and the test waits for its
        // end before returning.
        auto run = homeCollect<PrestartCheck>(
            [&] { return runNativePrestart(context, inputs, f.services()); }, outcome);
        QVERIFY(homeRunScript(f, steps));
        QVERIFY(waitUntil([&] { return outcome->done; }, 5000));
        // Must come before the result is read, since a failed flow leaves value empty.
        QVERIFY(!outcome->failure);
        QCOMPARE(homeCheckName(*outcome->value), result);
        QCOMPARE(checklist.opened, checklists);
        QCOMPARE(probes, 0);
        // Only the home page is left, so the flow has closed its routes on every road in the
        // table.
        QCOMPARE(f.stack.depth(), 1);
    }

    void theChoiceListsTheCachedChecklists_data()
    {
        QTest::addColumn<qint64>("assetId");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("pick");
        // Zero in the table stands for an empty guide, which the checklist receives when the asset
        // has no checklist ids.
        QTest::addColumn<qint64>("guide"); // 0: the standard pre-start
        // Asset 1 has checklists 10 and 11. The first has a title and three questions and gives
        // "Daily check / 3 questions"; the second has neither, so it is listed under the standard
        // name and counted as 2 questions.
        QTest::newRow("a named checklist") << qint64(1)
                                           << QStringList{"Daily check / 3 questions", "Standard pre-start / 2 questions"}
                                           << 0 << qint64(10);
        // Entry 1 looks like the standard pre-start but is still checklist 11, and that id must
        // reach the checklist page so the record belongs to the right one.
        QTest::newRow("an unnamed checklist without questions")
            << qint64(1) << QStringList{"Daily check / 3 questions", "Standard pre-start / 2 questions"} << 1
            << qint64(11);
        // Without checklist ids there is one entry, whose subtitle says "safety questions", and
        // the checklist gets no guide at all.
        QTest::newRow("no checklist ids: the standard pre-start")
            << qint64(4) << QStringList{"Standard pre-start / 2 safety questions"} << 0 << qint64(0);
    }

    void theChoiceListsTheCachedChecklists()
    {
        QFETCH(qint64, assetId);
        QFETCH(QStringList, entries);
        QFETCH(int, pick);
        QFETCH(qint64, guide);
        HomeFixture f;
        QVERIFY(f.import(homeFleet));
        ChecklistStandIn checklist;
        PrestartFlowContext context;
        context.stack = &f.stack;
        context.openChecklist = checklist.opener();
        NativePrestartInputs inputs;
        inputs.asset = f.asset(assetId);
        inputs.assetCache = &f.cache;
        inputs.queue = &f.queue;
        auto outcome = std::make_shared<HomeOutcome<PrestartCheck>>();
        auto run = homeCollect<PrestartCheck>([&] { return runNativePrestart(context, inputs, f.services()); },
                                              outcome);
        QVERIFY(f.shows(QStringLiteral("/prestart/asset")));
        // Read while the page is open, because the route should not be relied on once it has been
        // popped.
        const QVariantMap shown = f.stack.top()->properties();
        QCOMPARE(shown.value(QStringLiteral("assetName")).toString(), inputs.asset.name);
        QStringList listed;
        for (const QVariant& entry : shown.value(QStringLiteral("entries")).toList())
            listed.append(entry.toMap().value(QStringLiteral("title")).toString() + QStringLiteral(" / ")
                          + entry.toMap().value(QStringLiteral("subtitle")).toString());
        QCOMPARE(listed, entries);
        // The choice answers with an index into the entries, not with a checklist id: for asset 1,
        // popping 1 picks checklist 11.
        f.stack.top()->pop(pick);
        QVERIFY(homeRunScript(f, {QStringLiteral("/prestart/checklist=null")}));
        QVERIFY(waitUntil([&] { return outcome->done; }, 5000));
        // Comparing the whole list also proves that the checklist was opened exactly once.
        QCOMPARE(checklist.guides, (QList<std::optional<qint64>>{guide ? std::optional<qint64>(guide) : std::nullopt}));
    }

    void theSheetsSayWhy_data()
    {
        // Each row brings its own snapshot, because the wording depends on who the operator is and
        // which tickets are held, not just on the asset.
        QTest::addColumn<QByteArray>("snapshot");
        QTest::addColumn<qint64>("assetId");
        QTest::addColumn<bool>("canOpenInductions");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("openIn");
        QTest::addColumn<QString>("dismiss");
        QTest::newRow("tickets missing")
            << QByteArray(homeFleet) << qint64(5) << false << "prestart-tickets-sheet" << "badge"
            << QStringList{"body: You can't pre-start this asset without these tickets:", "bullet: Forklift licence",
                           "small: If you've renewed a ticket since this device last synced, it doesn't know yet. "
                           "Sync with signal, then try again."}
            << "Open in Acme Fleet" << "Got it";
        // Linked qualifications turn "these tickets" into "one of these tickets". Ticket 4 is held
        // but expired in 2001, so it is listed twice: as one of the tickets that would do, and
        // among the operator's expired ones.
        QTest::newRow("any one ticket, and expired ones")
            << QByteArray(R"({"server_time": "t", "user": {"website_user_id": 7},
                "assets": [{"id": 5, "asset_name": "Forklift", "qualification_ids": [3, 4],
                            "include_linked_qualifications": true}],
                "qualifications": {"available": [{"id": 3, "name": "Forklift licence"}, {"id": 4, "name": "HR"}],
                    "held": [{"website_user_id": 7, "qualification_id": 4, "expiry": "2001-01-01T00:00:00Z"}]}})")
            << qint64(5) << false << "prestart-tickets-sheet" << "badge"
            << QStringList{"body: You can't pre-start this asset without one of these tickets:",
                           "bullet: Forklift licence", "bullet: HR", "body: Your expired tickets:", "bullet: HR",
                           "small: If you've renewed a ticket since this device last synced, it doesn't know yet. "
                           "Sync with signal, then try again."}
            << "Open in Acme Fleet" << "Got it";
        // This snapshot has no user, so the device cannot tell whose tickets to look up. The sheet
        // then asks for a sync instead of claiming that tickets are missing, and carries another
        // icon.
        QTest::newRow("the device cannot know the operator")
            << QByteArray(R"({"server_time": "t", "assets": [{"id": 5, "asset_name": "Forklift",
                "qualification_ids": [3]}]})")
            << qint64(5) << false << "prestart-tickets-sheet" << "sync_problem"
            << QStringList{"body: This asset needs tickets, and this device has to sync with Acme Fleet before it "
                           "can check yours.",
                           "small: Connect to the internet once so it can sync, then try again."}
            << "Open in Acme Fleet" << "Got it";
        // Shared by the two rows below, since the missing inductions page changes the button and
        // not the explanation.
        const QStringList due{"body: This asset needs these inductions completed:", "bullet: Site safety  Not done",
                              "body: You can still do this pre-start.",
                              "small: If you've completed one since this device last synced, it doesn't know yet."};
        QTest::newRow("inductions, with the inductions page")
            << QByteArray(homeFleet) << qint64(6) << true << "prestart-inductions-sheet" << "school" << due
            << "Open in Acme Fleet" << "Continue";
        // With no inductions page to open, the text of that button is empty and "Continue" is the
        // one way on.
        QTest::newRow("inductions, without it")
            << QByteArray(homeFleet) << qint64(6) << false << "prestart-inductions-sheet" << "school" << due << ""
            << "Continue";
    }

    void theSheetsSayWhy()
    {
        QFETCH(QByteArray, snapshot);
        QFETCH(qint64, assetId);
        QFETCH(bool, canOpenInductions);
        QFETCH(QString, sheet);
        QFETCH(QString, icon);
        QFETCH(QStringList, lines);
        QFETCH(QString, openIn);
        QFETCH(QString, dismiss);
        HomeFixture f;
        QVERIFY(f.import(snapshot.constData()));
        PrestartFlowContext context;
        context.stack = &f.stack;
        const CachedAsset asset = f.asset(assetId);
        auto outcome = std::make_shared<HomeOutcome<PrestartClearance>>();
        // Calls the check directly, without the choice or a queue, so the sheet is the only route
        // to answer.
        auto run = homeCollect<PrestartClearance>(
            [&] { return checkBeforePrestart(context, asset, f.cache, canOpenInductions, f.services()); }, outcome);
        QVERIFY(f.shows(sheet));
        // Points at the open sheet, so the comparisons that use it come before the pop.
        const Route* shown = f.stack.top();
        QCOMPARE(shown->kind(), Route::Kind::Sheet);
        QCOMPARE(shown->properties().value(QStringLiteral("title")).toString(), asset.name);
        QCOMPARE(shown->properties().value(QStringLiteral("icon")).toString(), icon);
        QCOMPARE(homeLineTexts(shown), lines);
        QCOMPARE(shown->properties().value(QStringLiteral("openInText")).toString(), openIn);
        QCOMPARE(shown->properties().value(QStringLiteral("dismissText")).toString(), dismiss);
        // Closing the sheet lets the coroutine finish before the locals it refers to go out of
        // scope. Which clearance results is not compared here.
        f.stack.top()->pop();
        QVERIFY(waitUntil([&] { return outcome->done; }, 5000));
    }

    void anAccountThatChangesEndsTheFlow_data()
    {
        // The account changes while the last route of the steps is open.
        QTest::addColumn<QStringList>("steps");
        // Without steps the account has already changed when the flow starts, so it has to end
        // before it opens a route.
        QTest::newRow("changed before the start") << QStringList{};
        QTest::newRow("changed while the choice is open") << QStringList{QStringLiteral("/prestart/asset=0")};
        QTest::newRow("changed while the checklist is open")
            << QStringList{QStringLiteral("/prestart/asset=0"), QStringLiteral("/prestart/checklist=handedOver")};
    }

    void anAccountThatChangesEndsTheFlow()
    {
        QFETCH(QStringList, steps);
        HomeFixture f;
        QVERIFY(f.import(homeFleet));
        ChecklistStandIn checklist;
        PrestartFlowContext context;
        context.stack = &f.stack;
        context.openChecklist = checklist.opener();
        NativePrestartInputs inputs;
        inputs.asset = f.asset(4);
        inputs.assetCache = &f.cache;
        inputs.queue = &f.queue;
        // True at first whenever there are steps, so the flow gets as far as the route named last.
        // With no steps it is false from the beginning.
        auto current = std::make_shared<bool>(!steps.isEmpty());
        inputs.isCurrent = [current] { return *current; };
        auto outcome = std::make_shared<HomeOutcome<PrestartCheck>>();
        auto run = homeCollect<PrestartCheck>([&] { return runNativePrestart(context, inputs, f.services()); },
                                              outcome);
        if (!steps.isEmpty()) {
            // Plays all steps but the last. For the third row that answers the choice and leaves
            // the checklist open.
            QVERIFY(homeRunScript(f, steps.mid(0, steps.size() - 1)));
            const QString last = steps.last().section(QLatin1Char('='), 0, 0);
            // The last route has to be open before the account changes; otherwise the flow could
            // notice too early, and the row would test an earlier moment than its name says.
            QVERIFY(f.shows(last));
            *current = false;
            // Pops an ordinary answer, one that would normally lead on: entry 0 opens a checklist
            // and "handedOver" starts over. Ending with "notSignedIn" therefore shows that the
            // flow asks again after each of these waits.
            f.stack.top()->pop(homePopValue(steps.last().section(QLatin1Char('='), 1)));
        }
        QVERIFY(waitUntil([&] { return outcome->done; }, 5000));
        QCOMPARE(homeCheckName(*outcome->value), QStringLiteral("notSignedIn"));
        // One step means the account changed at the choice, so the picked checklist must not open.
        // Two steps mean it was already open once.
        QCOMPARE(checklist.opened, steps.size() > 1 ? 1 : 0);
        QCOMPARE(f.stack.depth(), 1);
    }

    // The flow's owner can vanish while a sheet is open. The flow must then stop instead of
    // pushing the choice onto a stack its screen has left, and it reports this the same way as a
    // changed account.
    void aScreenThatWentAwayEndsTheFlow()
    {
        HomeFixture f;
        QVERIFY(f.import(homeFleet));
        bool shown = true;
        PrestartFlowContext context;
        context.stack = &f.stack;
        context.mounted = [&shown] { return shown; };
        NativePrestartInputs inputs;
        inputs.asset = f.asset(6);
        inputs.assetCache = &f.cache;
        inputs.queue = &f.queue;
        auto outcome = std::make_shared<HomeOutcome<PrestartCheck>>();
        auto run = homeCollect<PrestartCheck>([&] { return runNativePrestart(context, inputs, f.services()); },
                                              outcome);
        QVERIFY(f.shows(QStringLiteral("prestart-inductions-sheet")));
        // Changed while the sheet is open, so the flow can find out only after the pop resumes it.
        shown = false;
        f.stack.top()->pop();
        QVERIFY(waitUntil([&] { return outcome->done; }, 5000));
        QCOMPARE(homeCheckName(*outcome->value), QStringLiteral("notSignedIn"));
        QCOMPARE(f.stack.depth(), 1);
    }

    void theHomeActsOnTheResult_data()
    {
        QTest::addColumn<qint64>("assetId");
        QTest::addColumn<QString>("signal"); // "yes", "no" or "fails"
        QTest::addColumn<QStringList>("steps");
        // The callbacks that ran, joined by commas. Empty text means that the home was asked for
        // nothing.
        QTest::addColumn<QString>("done"); // what the home was asked to do
        QTest::newRow("online only, with signal: the web pre-start")
            << qint64(2) << "yes" << QStringList{} << "web";
        QTest::newRow("online only, without signal: the sheet")
            << qint64(2) << "no" << QStringList{QStringLiteral("prestart-ineligible-sheet=dismiss")} << "";
        // A probe that throws counts as having no signal, so the operator sees the explanation
        // instead of an error.
        QTest::newRow("online only, the probe fails: the sheet")
            << qint64(2) << "fails" << QStringList{QStringLiteral("prestart-ineligible-sheet=null")} << "";
        // Backing out runs the recorded callback too, because the flow answers "proceed" in both
        // cases.
        QTest::newRow("backing out: reload and refresh")
            << qint64(4) << "yes" << QStringList{QStringLiteral("/prestart/asset=null")} << "recorded";
        QTest::newRow("refused: nothing") << qint64(5) << "yes"
                                          << QStringList{QStringLiteral("prestart-tickets-sheet=dismiss")} << "";
        // Leaving the tickets sheet for the platform joins the online road, so the signal is
        // probed here as well before the web page opens.
        QTest::newRow("tickets opened in the platform: the web pre-start")
            << qint64(5) << "yes" << QStringList{QStringLiteral("prestart-tickets-sheet=open-in")} << "web";
        QTest::newRow("inductions: the inductions page")
            << qint64(6) << "yes" << QStringList{QStringLiteral("prestart-inductions-sheet=open-in")} << "inductions";
    }

    void theHomeActsOnTheResult()
    {
        QFETCH(qint64, assetId);
        QFETCH(QString, signal);
        QFETCH(QStringList, steps);
        QFETCH(QString, done);
        HomeFixture f;
        QVERIFY(f.import(homeFleet));
        QStringList asked;
        PrestartFlowContext context;
        context.stack = &f.stack;
        NativePrestartInputs inputs;
        inputs.asset = f.asset(assetId);
        inputs.assetCache = &f.cache;
        inputs.queue = &f.queue;
        // The body is a coroutine, so the exception is not thrown at the call: it is kept in the
        // task and comes out where the flow awaits it.
        inputs.hasSignal = [signal]() -> QCoro::Task<bool> {
            if (signal == QLatin1String("fails"))
                throw std::runtime_error("no route to host");
            co_return signal == QLatin1String("yes");
        };
        inputs.onRecorded = [&asked] { asked.append(QStringLiteral("recorded")); };
        auto finished = std::make_shared<bool>(false);
        auto run = homeCollectVoid(
            [&] {
                return openPrestart(
                    context, inputs, [&asked] { asked.append(QStringLiteral("inductions")); },
                    [&asked] { asked.append(QStringLiteral("web")); }, f.services());
            },
            finished);
        // The rows with another signal all use asset 2, which is why the heading below can be
        // fixed to "Crane".
        if (signal != QLatin1String("yes")) {
            QVERIFY(f.shows(QStringLiteral("prestart-ineligible-sheet")));
            const Route* sheet = f.stack.top();
            QCOMPARE(sheet->properties().value(QStringLiteral("title")).toString(), QStringLiteral("Connection required"));
            QCOMPARE(homeLineTexts(sheet),
                     (QStringList{"heading: Crane",
                                  QString::fromUtf8("body: This asset uses its pre-start to release the immobiliser, "
                                                    "so it has to be done online \u2014 the result has to reach Acme "
                                                    "Fleet before the asset can be started."),
                                  "small: Connect to the internet, then select this asset again to complete its "
                                  "pre-start and follow its live status."}));
            // With no signal there is nothing to open in the platform, so the sheet must not offer
            // it.
            QVERIFY(sheet->properties().value(QStringLiteral("openInText")).toString().isEmpty());
        }
        QVERIFY(homeRunScript(f, steps));
        QVERIFY(waitUntil([&] { return *finished; }, 5000));
        // Joining the names checks which callbacks ran, how often and in what order: a second web
        // call would give "web,web".
        QCOMPARE(asked.join(QLatin1Char(',')), done);
        QCOMPARE(f.stack.depth(), 1);
    }
};

// Tests the screen object that holds the asset list, its sync state, notices, search and scanner,
// and that starts the flow tested above. Most tests build it with loadedHome(), so the first list
// is there before they act; those about the time before or during a first load construct it
// themselves.
class TestOfflineHomeScreen : public QObject
{
    Q_OBJECT

private slots:
    // Ages are rounded down to the largest full unit. 23 h 59 min is 86340 s, still short of the
    // 86400 s of a day, so it reads "23 h". A sync time ahead of the clock, as after a clock
    // change, reads as just now and not as a negative age.
    void lastSyncTexts_data()
    {
        QTest::addColumn<qint64>("agoSeconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("59 s") << qint64(59) << "Synced just now";
        QTest::newRow("60 s") << qint64(60) << "Synced 1 min ago";
        QTest::newRow("59 min") << qint64(59 * 60) << "Synced 59 min ago";
        QTest::newRow("60 min") << qint64(60 * 60) << "Synced 1 h ago";
        QTest::newRow("23 h 59") << qint64(23 * 3600 + 59 * 60) << "Synced 23 h ago";
        QTest::newRow("24 h") << qint64(24 * 3600) << "Synced 1 d ago";
        QTest::newRow("in the future") << qint64(-2 * 3600) << "Synced just now";
    }

    void lastSyncTexts()
    {
        QFETCH(qint64, agoSeconds);
        QFETCH(QString, text);
        HomeFixture f;
        // The age is subtracted from the fake clock's time. For the row in the future, -7200
        // becomes an import stamped two hours ahead.
        QVERIFY(f.import(homeFleet, f.clock.now().addSecs(-agoSeconds)));
        const std::unique_ptr<OfflineHomeScreen> home = loadedHome(f, homeInputs(f));
        OfflineHomeScreen& screen = *home;
        QCOMPARE(screen.lastSyncText(), text);
    }

    void aFreshDeviceSyncsAtOnce()
    {
        HomeFixture f;
        OfflineHomeInputs inputs = homeInputs(f);
        // Holds the sync open until the test has looked at the state in between. Without it the
        // sync could be over before the first check.
        auto release = std::make_shared<bool>(false);
        int refreshes = 0;
        inputs.refreshOfflineData = [release, &refreshes]() -> QCoro::Task<std::optional<QString>> {
            ++refreshes;
            while (!*release)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            throw std::runtime_error("no signal");
        };
        // Built without loadedHome(), because the texts before anything is loaded are part of the
        // test.
        OfflineHomeScreen screen(inputs, f.services(), &f.stack);
        QCOMPARE(screen.lastSyncText(), QStringLiteral("Not synced yet"));
        // Nothing asks for a refresh here: with no sync on record, the start begins one by itself.
        screen.start();
        QVERIFY(waitUntil([&] { return screen.isSyncing(); }, 5000));
        QCOMPARE(screen.lastSyncText(), QString::fromUtf8("First sync in progress\u2026"));
        QCOMPARE(screen.emptyText(), QString::fromUtf8("Syncing pre-starts for the first time\u2026\nKeep the app open "
                                                       "until syncing finishes."));
        // A second refresh while one runs is not started.
        finish(screen.refresh());
        // The second refresh() finished although the first was still held, so it neither waited
        // for the running one nor called the callback again.
        QCOMPARE(refreshes, 1);
        *release = true;
        QVERIFY(waitUntil([&] { return !screen.isSyncing(); }, 5000));
        // The operator sees a general sentence. The text of the exception does not appear in it.
        QCOMPARE(screen.message(), QStringLiteral("Could not sync pre-starts. Please try again."));
        QCOMPARE(screen.emptyText(), QString::fromUtf8("This device hasn\u2019t synced pre-starts yet.\nConnect to the "
                                                       "internet and pull down to sync."));
        QCOMPARE(screen.lastSyncText(), QStringLiteral("Not synced yet"));
    }

    void aRefreshShowsItsSentenceAndReloads_data()
    {
        QTest::addColumn<QString>("answer"); // "-" for none
        QTest::addColumn<QString>("message");
        QTest::newRow("synced") << "-" << "";
        QTest::newRow("a sentence of the sync") << "This device is not enrolled." << "This device is not enrolled.";
    }

    void aRefreshShowsItsSentenceAndReloads()
    {
        QFETCH(QString, answer);
        QFETCH(QString, message);
        HomeFixture f;
        OfflineHomeInputs inputs = homeInputs(f);
        // Plays a sync that fills the cache and then reports. Stamping the import with the fake
        // clock is what makes the home say "Synced just now" afterwards.
        inputs.refreshOfflineData = [&f, answer]() -> QCoro::Task<std::optional<QString>> {
            auto imported = f.cache.applySnapshot(SyncSnapshot::fromJson(decodeJson(QByteArrayView(homeFleet))),
                                                  std::nullopt, [] { return true; }, f.clock.now());
            co_await imported;
            // The dash stands for an empty answer, which means success with nothing to tell. Any
            // other text is a sentence the home shows as it is.
            co_return answer == QLatin1String("-") ? std::nullopt : std::optional<QString>(answer);
        };
        const std::unique_ptr<OfflineHomeScreen> home = loadedHome(f, inputs);
        OfflineHomeScreen& screen = *home;
        // Shows that the list was empty before, so the six tiles below can only come from the
        // reload after the refresh.
        QCOMPARE(screen.tiles().size(), 0);
        QCOMPARE(screen.emptyText(), QString::fromUtf8("This device hasn\u2019t synced pre-starts yet.\nConnect to the "
                                                       "internet and pull down to sync."));
        finish(screen.refresh());
        QCOMPARE(screen.message(), message);
        // Holds for both rows: a sentence from the sync does not keep the home from reading what
        // was imported.
        QCOMPARE(screen.tiles().size(), 6);
        QCOMPARE(screen.lastSyncText(), QStringLiteral("Synced just now"));
    }

    void theTilesShowTheAsset()
    {
        HomeFixture f;
        QVERIFY(f.import(homeFleet));
        const std::unique_ptr<OfflineHomeScreen> home = loadedHome(f, homeInputs(f));
        OfflineHomeScreen& screen = *home;
        QCOMPARE(screen.tiles().size(), 6);
        const PrestartHomeTile loader = screen.tiles().at(0);
        QCOMPARE(loader.reference, QStringLiteral("R-100"));
        QCOMPARE(loader.serials, QStringLiteral("VQX0042"));
        // Customer and site are joined with a dash. Asset 2 has neither, and its owner is then
        // empty rather than a lone dash.
        QCOMPARE(loader.owner, QStringLiteral("Acme - North pit"));
        QCOMPARE(loader.imageUrl, QStringLiteral("/media/loader.jpg"));
        QVERIFY(loader.offlineEligible);
        QVERIFY(!screen.tiles().at(1).offlineEligible);
        QCOMPARE(screen.tiles().at(1).owner, QString());
        // The text can be asked for while tiles are shown. It follows from the sync state and the
        // search, and here says what a synced device with no assets would display.
        QCOMPARE(screen.emptyText(), QStringLiteral("No pre-start assets are available.\nPull down to refresh."));
    }

    void staleDataNamesTheWarningDays_data()
    {
        QTest::addColumn<qint64>("agoDays");
        QTest::addColumn<bool>("stale");
        // The snapshot sets the limit to 3 days, and reaching it is enough: at exactly three days
        // the data is already stale.
        QTest::newRow("two days") << qint64(2) << false;
        QTest::newRow("three days") << qint64(3) << true;
        QTest::newRow("nine days") << qint64(9) << true;
    }

    void staleDataNamesTheWarningDays()
    {
        QFETCH(qint64, agoDays);
        QFETCH(bool, stale);
        HomeFixture f;
        QVERIFY(f.import(homeFleet, f.clock.now().addDays(-agoDays)));
        const std::unique_ptr<OfflineHomeScreen> home = loadedHome(f, homeInputs(f));
        OfflineHomeScreen& screen = *home;
        QCOMPARE(screen.isStale(), stale);
        // The sentence names the limit and not the age, so after nine days it still says 3.
        QCOMPARE(screen.staleNotice(), stale ? QStringLiteral("Not synced for 3 days. Return this device to reception "
                                                              "so it can sync with Acme Fleet.")
                                             : QString());
    }

    void queueNotices_data()
    {
        QTest::addColumn<int>("rejected");
        QTest::addColumn<int>("awaiting");
        QTest::addColumn<int>("waiting");
        QTest::addColumn<QStringList>("notices");
        // Noun and verb follow the count, so one rejected record "was" and two "were" not
        // accepted. The second sentence of the waiting notice does not change: it says "They are"
        // for a single record too.
        QTest::newRow("one, two, one")
            << 1 << 2 << 1
            << QStringList{"1 pre-start was not accepted. The records are saved on this device and will not upload "
                           "automatically.",
                           "2 online pre-starts awaiting confirmation. Reconnect to check their status. Do not operate "
                           "until confirmed.",
                           "1 pre-start waiting to upload. They are saved on this device."};
        QTest::newRow("two, one, three")
            << 2 << 1 << 3
            << QStringList{"2 pre-starts were not accepted. The records are saved on this device and will not upload "
                           "automatically.",
                           "1 online pre-start awaiting confirmation. Reconnect to check their status. Do not operate "
                           "until confirmed.",
                           "3 pre-starts waiting to upload. They are saved on this device."};
        QTest::newRow("nothing queued") << 0 << 0 << 0 << QStringList{"", "", ""};
    }

    void queueNotices()
    {
        QFETCH(int, rejected);
        QFETCH(int, awaiting);
        QFETCH(int, waiting);
        QFETCH(QStringList, notices);
        HomeFixture f;
        QVERIFY(f.import(homeFleet));
        // The counts go in the order rejected, awaiting, waiting, and the queue is filled before
        // the home loads, so the first load already finds them.
        prestart_home_queue::fillHomeQueue(f.queue, rejected, awaiting, waiting);
        const std::unique_ptr<OfflineHomeScreen> home = loadedHome(f, homeInputs(f));
        OfflineHomeScreen& screen = *home;
        QCOMPARE((QStringList{screen.rejectedNotice(), screen.awaitingNotice(), screen.waitingNotice()}), notices);
    }

    void favouritesComeFirstForTheirOwnAccount_data()
    {
        QTest::addColumn<bool>("engine");
        QTest::addColumn<qint64>("engineAccount");
        QTest::addColumn<QString>("engineOrigin");
        QTest::addColumn<bool>("first");
        // With no account engine to compare with, the cache's own account counts and its
        // favourites are used.
        QTest::newRow("no account sync") << false << qint64(0) << "" << true;
        QTest::newRow("the cache's account and platform") << true << qint64(7) << "https://fleet.example" << true;
        QTest::newRow("another account") << true << qint64(8) << "https://fleet.example" << false;
        QTest::newRow("another platform") << true << qint64(7) << "https://other.example" << false;
        // The host begins with the platform's address but is a different one. The origin has to
        // match as a whole, not just at its start.
        QTest::newRow("the platform's host as a prefix") << true << qint64(7) << "https://fleet.example.evil" << false;
    }

    void favouritesComeFirstForTheirOwnAccount()
    {
        QFETCH(bool, engine);
        QFETCH(qint64, engineAccount);
        QFETCH(QString, engineOrigin);
        QFETCH(bool, first);
        HomeFixture f;
        QVERIFY(f.import(homeFleet));
        // Declared before the home that keeps a pointer to it, so it is destroyed after it.
        HomeAccountSync sync;
        if (engine)
            sync.current = PrestartAccountSyncSource::Engine{engineOrigin, engineAccount};
        OfflineHomeInputs inputs = homeInputs(f);
        // Records the accounts asked for, which shows more than the order of the tiles: whether
        // the favourites were read at all.
        QList<qint64> askedFor;
        inputs.loadFavouriteAssetIds = [&askedFor](qint64 account) -> QCoro::Task<QSet<qint64>> {
            askedFor.append(account);
            co_return QSet<qint64>{4};
        };
        inputs.accountSync = &sync;
        const std::unique_ptr<OfflineHomeScreen> home = loadedHome(f, inputs);
        OfflineHomeScreen& screen = *home;
        // Asset 4 is the favourite. It leads when the accounts match; otherwise the list keeps the
        // cache's order and starts with asset 1.
        QCOMPARE(screen.tiles().at(0).assetId, first ? 4 : 1);
        QCOMPARE(screen.tiles().at(0).favourite, first);
        // When the account or platform differs, the store is not even asked. When they match, it
        // is asked once, for account 7 from the snapshot.
        QCOMPARE(askedFor, first ? QList<qint64>{7} : QList<qint64>{});
    }

    void aSyncedAccountMovesNewFavouritesUp()
    {
        HomeFixture f;
        QVERIFY(f.import(homeFleet));
        HomeAccountSync sync;
        sync.current = PrestartAccountSyncSource::Engine{QStringLiteral("https://fleet.example"), 7};
        QSet<qint64> favourites{4};
        OfflineHomeInputs inputs = homeInputs(f);
        inputs.loadFavouriteAssetIds = [&favourites](qint64) -> QCoro::Task<QSet<qint64>> {
            QSet<qint64> now = favourites;
            co_return now;
        };
        inputs.accountSync = &sync;
        const std::unique_ptr<OfflineHomeScreen> home = loadedHome(f, inputs);
        OfflineHomeScreen& screen = *home;
        QCOMPARE(homeTileIds(screen).mid(0, 2), (QList<qint64>{4, 1}));
        // Created after the first load, so it counts only the resets caused by the changes below.
        QSignalSpy resets(screen.assets(), &QAbstractItemModel::modelReset);
        favourites = {4, 6};
        // The changed set has no effect until this signal tells the home to read the favourites
        // again.
        emit sync.synced();
        QVERIFY(waitUntil([&] { return screen.favouriteIds().size() == 2; }, 5000));
        // Favourites come first and both groups keep their cached order: 4 and 6, then 1, 2, 3 and
        // 5.
        QCOMPARE(homeTileIds(screen), (QList<qint64>{4, 6, 1, 2, 3, 5}));
        // The rows have to move without a model reset, since a reset would make a view drop its
        // scroll position and delegates.
        QCOMPARE(resets.count(), 0);
        // Another account's engine takes the favourites away.
        sync.current = PrestartAccountSyncSource::Engine{QStringLiteral("https://fleet.example"), 9};
        // The engine now belongs to account 9 while the cache is still account 7's, so the marks
        // go and the order returns to that of the cache.
        emit sync.engineChanged();
        QVERIFY(waitUntil([&] { return screen.favouriteIds().isEmpty(); }, 5000));
        QCOMPARE(homeTileIds(screen), (QList<qint64>{1, 2, 3, 4, 5, 6}));
    }

    void aFailedFavouritesLoadKeepsThem()
    {
        HomeFixture f;
        QVERIFY(f.import(homeFleet));
        // The first load succeeds and gives the home something to keep; from then on the store
        // fails.
        bool fail = false;
        OfflineHomeInputs inputs = homeInputs(f);
        inputs.loadFavouriteAssetIds = [&fail](qint64) -> QCoro::Task<QSet<qint64>> {
            if (fail)
                throw std::runtime_error("store unreadable");
            co_return QSet<qint64>{6};
        };
        const std::unique_ptr<OfflineHomeScreen> home = loadedHome(f, inputs);
        OfflineHomeScreen& screen = *home;
        fail = true;
        // The load itself must not fail because of the favourites, or this wait would pass the
        // exception on.
        finish(screen.load());
        QCOMPARE(screen.favouriteIds(), QSet<qint64>{6});
        QCOMPARE(screen.tiles().at(0).assetId, 6);
    }

    void aKeystrokeListsWhatMatchesRowByRow()
    {
        HomeFixture f;
        QVERIFY(f.import(homeFleet));
        const std::unique_ptr<OfflineHomeScreen> home = loadedHome(f, homeInputs(f));
        OfflineHomeScreen& screen = *home;
        QSignalSpy resets(screen.assets(), &QAbstractItemModel::modelReset);
        QSignalSpy changedRows(screen.assets(), &QAbstractItemModel::dataChanged);
        // Every reference in the snapshot starts with "R-", so this matches all six assets despite
        // the lower case, and no row has anything to redraw.
        screen.setSearchText(QStringLiteral("r-"));
        // Waits for a load after each change of the search, so the list is settled before it is
        // compared.
        finish(screen.load());
        QCOMPARE(homeTileIds(screen).size(), 6);
        QCOMPARE(changedRows.count(), 0);
        // Matches the serial VQX0042, so neither case nor blanks count in a search.
        screen.setSearchText(QStringLiteral("vqx 0042"));
        finish(screen.load());
        QCOMPARE(homeTileIds(screen), QList<qint64>{1});
        QCOMPARE(resets.count(), 0);
        // The text is quoted back exactly as typed, including the blank at its end.
        screen.setSearchText(QStringLiteral("nothing like it "));
        finish(screen.load());
        QVERIFY(homeTileIds(screen).isEmpty());
        QCOMPARE(screen.emptyText(), QStringLiteral("No assets match \"nothing like it \"."));
    }

    void aScanFindsTheStickersAsset_data()
    {
        QTest::addColumn<QString>("scanned");
        // Asset 1 is the only one with a serial, so each scan that finds something must open the
        // choice for it.
        QTest::addColumn<QString>("opened"); // the route that opened, or "" when the search was filled
        QTest::addColumn<QString>("search");
        QTest::newRow("a sticker") << "  vqx 0042 " << "/prestart/asset" << "";
        // The digits alone are enough; the letters before them can be left out.
        QTest::newRow("a sticker without its prefix") << "0042" << "/prestart/asset" << "";
        // The sticker is taken from the address's pre_start_id parameter, so the printed codes can
        // hold a whole link.
        QTest::newRow("an address with the sticker")
            << "https://fleet.example/prestart/?pre_start_id=VQX0042" << "/prestart/asset" << "";
        // A parameter without a value is no sticker. The whole scanned text then goes into the
        // search, as for a sticker that no asset has, so the operator can see what was read.
        QTest::newRow("an address with an empty sticker")
            << "https://fleet.example/prestart/?pre_start_id=" << "" << "https://fleet.example/prestart/?pre_start_id=";
        QTest::newRow("a sticker no asset has") << "VQX9999" << "" << "VQX9999";
    }

    void aScanFindsTheStickersAsset()
    {
        QFETCH(QString, scanned);
        QFETCH(QString, opened);
        QFETCH(QString, search);
        HomeFixture f;
        QVERIFY(f.import(homeFleet));
        const std::unique_ptr<OfflineHomeScreen> home = loadedHome(f, homeInputs(f));
        OfflineHomeScreen& screen = *home;
        auto finished = std::make_shared<bool>(false);
        auto run = homeCollectVoid([&] { return screen.scan(); }, finished);
        QVERIFY(f.shows(QStringLiteral("scanner")));
        QCOMPARE(f.stack.top()->kind(), Route::Kind::Dialog);
        QCOMPARE(f.stack.top()->properties().value(QStringLiteral("kind")).toString(), QStringLiteral("qr"));
        // The scanner answers with the raw text; trimming and reading the address are left to the
        // home.
        f.stack.top()->pop(scanned);
        if (!opened.isEmpty()) {
            QVERIFY(f.shows(opened));
            QCOMPARE(f.stack.top()->properties().value(QStringLiteral("assetName")).toString(), QStringLiteral("Loader"));
            // The home stays busy past the scanner, for as long as the start it led to is running.
            QVERIFY(screen.isBusy());
            f.stack.top()->pop();
        }
        QVERIFY(waitUntil([&] { return *finished; }, 5000));
        QCOMPARE(screen.searchText(), search);
        QVERIFY(!screen.isBusy());
        if (!search.isEmpty()) {
            // The search text is set before the list has been filtered, so the empty list has to
            // be waited for.
            QVERIFY(waitUntil([&] { return homeTileIds(screen).isEmpty(); }, 5000));
            QCOMPARE(screen.emptyText(), QStringLiteral("No assets match \"") + search + QStringLiteral("\"."));
        }
    }

    void aClosedScannerChangesNothing()
    {
        HomeFixture f;
        QVERIFY(f.import(homeFleet));
        const std::unique_ptr<OfflineHomeScreen> home = loadedHome(f, homeInputs(f));
        OfflineHomeScreen& screen = *home;
        // A closed scanner gives no text. The scan must still finish, without filling the search
        // or starting anything.
        auto finished = std::make_shared<bool>(false);
        auto run = homeCollectVoid([&] { return screen.scan(); }, finished);
        QVERIFY(f.shows(QStringLiteral("scanner")));
        f.stack.top()->pop();
        QVERIFY(waitUntil([&] { return *finished; }, 5000));
        QCOMPARE(screen.searchText(), QString());
        QCOMPARE(f.stack.depth(), 1);
    }

    void aSecondTapWhileBusyDoesNothing()
    {
        HomeFixture f;
        QVERIFY(f.import(homeFleet));
        const std::unique_ptr<OfflineHomeScreen> home = loadedHome(f, homeInputs(f));
        OfflineHomeScreen& screen = *home;
        screen.openTile(4);
        QVERIFY(f.shows(QStringLiteral("/prestart/asset")));
        QVERIFY(screen.isBusy());
        // Both calls must be dropped, not kept for later: a start for asset 1 or a scanner would
        // otherwise appear on top of the open choice or after it.
        screen.openTile(1);
        screen.scanNow();
        // Lets the event loop run for a moment, so that a route opened by mistake would have time
        // to show up in the depth checked next.
        QTest::qWait(50);
        // The home page and the one choice page.
        QCOMPARE(f.stack.depth(), 2);
        QCOMPARE(f.stack.top()->properties().value(QStringLiteral("assetName")).toString(), QStringLiteral("Truck"));
        f.stack.top()->pop();
        QVERIFY(waitUntil([&] { return !screen.isBusy(); }, 5000));
        // The same tap that was ignored works once the first start has ended, so being busy does
        // not outlast it.
        screen.openTile(1);
        QVERIFY(f.shows(QStringLiteral("/prestart/asset")));
        QCOMPARE(f.stack.top()->properties().value(QStringLiteral("assetName")).toString(), QStringLiteral("Loader"));
        f.stack.top()->pop();
        QVERIFY(waitUntil([&] { return !screen.isBusy(); }, 5000));
    }

    void anOnlineOnlyAssetOpensTheWebPrestart()
    {
        HomeFixture f;
        QVERIFY(f.import(homeFleet));
        OfflineHomeInputs inputs = homeInputs(f);
        auto release = std::make_shared<bool>(false);
        // Keeps the probe waiting so the busy state can be seen. Asset 2 is online-only, so the
        // start reaches this probe without opening a route.
        inputs.hasSignal = [release]() -> QCoro::Task<bool> {
            while (!*release)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_return true;
        };
        QList<qint64> webOpened;
        inputs.openWebPrestart = [&webOpened](const CachedAsset& asset) { webOpened.append(asset.id); };
        const std::unique_ptr<OfflineHomeScreen> home = loadedHome(f, inputs);
        OfflineHomeScreen& screen = *home;
        screen.openTile(2);
        QVERIFY(screen.isBusy());
        // A flag of its own beside isBusy(), true while an online start is being looked into and
        // no page is open yet to show for it.
        QVERIFY(screen.isOpeningOnline());
        *release = true;
        QVERIFY(waitUntil([&] { return !screen.isBusy(); }, 5000));
        QVERIFY(!screen.isOpeningOnline());
        QCOMPARE(webOpened, QList<qint64>{2});
    }

    // The home asks for the online client at each start, not once when it opens: an asset that
    // must be pre-started online takes the native road while the client is offered, and the
    // platform's page once it no longer is.
    void anOnlineOnlyAssetFollowsTheOfferedOnlineClient()
    {
        HomeFixture f;
        QVERIFY(f.import(homeFleet));
        testing::UnreachableOnlineApi online(f.clock);
        OfflineHomeInputs inputs = homeInputs(f);
        inputs.hasSignal = []() -> QCoro::Task<bool> { co_return true; };
        // A shared pointer to the client pointer, so the test can change what is offered after the
        // home has been built.
        auto offered = std::make_shared<OnlinePrestartApi*>(nullptr);
        auto asks = std::make_shared<int>(0);
        inputs.onlineApi = [offered, asks]() -> QCoro::Task<OnlinePrestartApi*> {
            ++*asks;
            co_return *offered;
        };
        QList<qint64> webOpened;
        inputs.openWebPrestart = [&webOpened](const CachedAsset& asset) { webOpened.append(asset.id); };
        const std::unique_ptr<OfflineHomeScreen> home = loadedHome(f, inputs);
        OfflineHomeScreen& screen = *home;
        // Neither building the home nor loading its list asks for the client.
        QCOMPARE(*asks, 0);

        *offered = &online.api;
        screen.openTile(2);
        QVERIFY(waitUntil([&] { return f.topName() == QLatin1String("/prestart/online"); }, 5000));
        // One start asks once, and with the native page open the web callback has not run.
        QCOMPARE(*asks, 1);
        QVERIFY(webOpened.isEmpty());
        // Leaving the native page ends the start. It must not go on to the web page as a
        // substitute.
        QVERIFY(f.stack.top()->pop());
        QVERIFY(waitUntil([&] { return !screen.isBusy(); }, 5000));
        QCOMPARE(f.topName(), QStringLiteral("home"));

        *offered = nullptr;
        screen.openTile(2);
        QVERIFY(waitUntil([&] { return !screen.isBusy(); }, 5000));
        // The second start asked again instead of reusing the client it got before, and so took
        // the web road.
        QCOMPARE(*asks, 2);
        QCOMPARE(webOpened, QList<qint64>{2});
        QCOMPARE(f.topName(), QStringLiteral("home"));
    }

    void aFailedStartClearsBusyAndPassesTheFailureOn()
    {
        HomeFixture f;
        QVERIFY(f.import(homeFleet));
        OfflineHomeInputs inputs = homeInputs(f);
        // Thrown inside the start rather than by a callback the home expects to fail, so unlike a
        // failed sync it is not turned into a message.
        inputs.isCurrent = []() -> bool { throw std::runtime_error("session store unreadable"); };
        const std::unique_ptr<OfflineHomeScreen> home = loadedHome(f, inputs);
        OfflineHomeScreen& screen = *home;
        bool threw = false;
        try {
            // Waiting for the task rethrows what the start threw, which is how the caller gets to
            // know of it.
            finish(screen.openAsset(f.asset(4)));
        } catch (const std::runtime_error&) {
            threw = true;
        }
        QVERIFY(threw);
        // Busy has to be cleared on the way out of a failure too; otherwise the home would ignore
        // every later tap.
        QVERIFY(!screen.isBusy());
        QCOMPARE(f.stack.depth(), 1);
    }

    void aStartNewForAnAssetNoLongerCached()
    {
        HomeFixture f;
        QVERIFY(f.import(homeFleet));
        OfflineHomeInputs inputs = homeInputs(f);
        int histories = 0;
        // Answers with the id of the asset to start a new pre-start for. 999 is not in the
        // snapshot, as when an asset disappears from the cache while the history is open.
        inputs.openHistory = [&histories]() -> QCoro::Task<std::optional<qint64>> {
            ++histories;
            co_return qint64(999);
        };
        OfflineHomeScreen screen(inputs, f.services(), &f.stack);
        QVERIFY(screen.hasHistory());
        finish(screen.load());
        finish(screen.openHistory());
        QCOMPARE(histories, 1);
        QCOMPARE(screen.message(), QStringLiteral("This asset is no longer available. Refresh the asset list."));
        QCOMPARE(f.stack.depth(), 1);
        // The history is offered only when its callback is set, and homeInputs() leaves it empty.
        QVERIFY(!OfflineHomeScreen(homeInputs(f), f.services(), &f.stack).hasHistory());
    }

    void anEndedScreenAppliesNothing()
    {
        HomeFixture f;
        QVERIFY(f.import(homeFleet));
        OfflineHomeScreen screen(homeInputs(f), f.services(), &f.stack);
        // The database's worker is kept busy, so the load's reads wait behind this one.
        auto busy = f.database->run<int>([](CacheConnection&) {
            // Long enough for the load to be started and the screen ended before the first read
            // can return.
            QThread::msleep(150);
            return 0;
        });
        auto loading = screen.load();
        // Comes after the load has begun and before its reads are answered, which is the moment
        // this test is about.
        screen.end();
        // The load still has to finish, not hang, although its answers are thrown away.
        finish(std::move(loading));
        QCOMPARE(finish(std::move(busy)), 0);
        QVERIFY(screen.tiles().isEmpty());
        // A load that ended too late does not count as loaded, so its result left no trace in the
        // screen's state.
        QVERIFY(!screen.isLoaded());
    }

private:
    /// A home over the fixture, its first list loaded.
    static std::unique_ptr<OfflineHomeScreen> loadedHome(HomeFixture& f, OfflineHomeInputs inputs)
    {
        auto screen = std::make_unique<OfflineHomeScreen>(std::move(inputs), f.services(), &f.stack);
        // Waits for the list, so tests can read tiles and texts right away. A failing load would
        // throw here, before the test itself begins.
        finish(screen->load());
        return screen;
    }
    // The least a home needs: the two stores and a probe that finds no signal. The other callbacks
    // stay empty, and a test sets those it is about before it builds the home.
    static OfflineHomeInputs homeInputs(HomeFixture& f)
    {
        OfflineHomeInputs inputs;
        inputs.assetCache = &f.cache;
        inputs.queue = &f.queue;
        inputs.hasSignal = []() -> QCoro::Task<bool> { co_return false; };
        return inputs;
    }
    // The ids in the order the tiles are shown, so a comparison checks both the selection and the
    // sorting.
    static QList<qint64> homeTileIds(const OfflineHomeScreen& screen)
    {
        QList<qint64> ids;
        for (const PrestartHomeTile& tile : screen.tiles())
            ids.append(tile.assetId);
        return ids;
    }
};

// Checks that disposing the toolbar controller twice is allowed and announced once: the second
// call leaves it disposed and sends no further signal.
class TestPrestartHomeToolbar : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheFirstDisposeNotifies()
    {
        PrestartHomeToolbarController controller;
        QSignalSpy changed(&controller, &PrestartHomeToolbarController::changed);
        QVERIFY(!controller.isDisposed());
        controller.dispose();
        QVERIFY(controller.isDisposed());
        controller.dispose();
        QVERIFY(controller.isDisposed());
        QCOMPARE(changed.count(), 1);
    }
};

// The test classes are defined in this source file, so a runner gets them through this function
// and the two below, as plain QObjects it owns. For the same reason the .moc file is included at
// the very end, after the classes it belongs to.
std::unique_ptr<QObject> makePrestartStartFlowTest()
{
    return std::make_unique<TestPrestartStartFlow>();
}

std::unique_ptr<QObject> makeOfflineHomeScreenTest()
{
    return std::make_unique<TestOfflineHomeScreen>();
}

std::unique_ptr<QObject> makePrestartHomeToolbarTest()
{
    return std::make_unique<TestPrestartHomeToolbar>();
}

} // namespace vantorel

#include "test_prestart_home.moc"
