/*
 * Drives the hub's search page against a simulated server and checks its requests, rows and
 * closing result. One HubSim serves the whole class, while a test builds its own SearchPage with a
 * fake clock, navigator, scanner and message bar. A test types, submits or scans, moves the clock
 * past the wait after a key where one applies, then waits in real time for the reply. Request
 * counters run on across tests, so a test takes a count first and compares against it. Faults and
 * switches set in one test are cleared by cleanup before the next.
 */
#include "live_map/task_runner.h"
#include "native_hub_screens/hub_sim.h"
#include "support/qml/text_runs.h"
#include "support/settle_posted_work.h"

#include "core/json.h"
#include "native_hub/native_hub_api.h"
#include "native_hub/native_hub_selection.h"
#include "native_hub/native_search_screen.h"
#include "navigation/message_bar_host.h"
#include "navigation/route_stack.h"

#include <QTest>

#include <memory>

namespace vantorel {

using testing::Pending;
using testing::settlePostedWork;
using testing::waitUntil;

namespace {

// The simulator's counters, delays, failures, refusals and raw answers are all keyed by this path,
// so the same constant must be used for setting a fault and for counting.
const QString searchPath = QStringLiteral("/native-hub/search/");

/// A scanner that hands back what the test put in, once asked.
struct FakeScanner
{
    // No value stands for a scanner that was closed without a code.
    std::optional<QString> next;
    int opened = 0;

    // The opener keeps a pointer to this scanner, so the scanner must outlive the screen that
    // holds the opener. It reads next when called, which lets a test choose the code after the
    // page is built.
    NativeSearchScreen::ScanOpener opener()
    {
        return [this]() -> QCoro::Task<std::optional<QString>> {
            ++opened;
            // Hands back a copy, so next keeps its value for another scan.
            co_return std::optional<QString>(next);
        };
    }
};

/// The search page over a navigator, with its own virtual time for the wait after a key.
struct SearchPage
{
    // Members are destroyed in reverse order, so screen, declared last, goes before the clock,
    // stack, scanner and message bar it was given. Keep it last.
    FakeClock clock;
    RouteStack stack;
    // The search page's entry on the stack. Tests take its result() before the call that closes
    // the page, so that the result is already being awaited when it arrives.
    Route* route = nullptr;
    FakeScanner scanner;
    MessageBarHost messages;
    std::unique_ptr<NativeSearchScreen> screen;

    explicit SearchPage(NativeHubApi& hub, QList<NativeHubLocalResult> local = {})
    {
        // A page below the search page, so closing the search has somewhere to return to and
        // leaves a depth of 1.
        stack.push(new Route(Route::Kind::Page, QStringLiteral("workspace"), QUrl(QStringLiteral("qrc:/home.qml"))));
        route =
            stack.push(new Route(Route::Kind::Page, QStringLiteral("search"), QUrl(QStringLiteral("qrc:/search.qml"))));
        screen = std::make_unique<NativeSearchScreen>(clock, NativeSearchScreen::Inputs{&hub, std::move(local)},
                                                      scanner.opener(), &messages);
        // Ties the screen to its route: an action, a local entry or "Asset Control" chosen on the
        // screen comes out as this route's result.
        screen->setRoute(route);
    }

    // Waits in real time and does not move the virtual clock. Since loading() is already true
    // during the wait after a key, a test must first advance the clock or call submit(), or this
    // runs into its time limit and returns false.
    bool settled() const
    {
        return waitUntil([&] { return !screen->loading(); });
    }
};

// The kinds in row order, duplicates kept, so tests can check both presence and position.
QStringList kindsOf(const QVariantList& rows)
{
    QStringList kinds;
    for (const QVariant& row : rows)
        kinds.append(row.toMap().value("kind").toString());
    return kinds;
}

// Takes a row's text where it has one and its title otherwise, so one helper reads headings and
// hints as well as results, whose rows are known by title.
QStringList textsOf(const QVariantList& rows, const QString& kind)
{
    QStringList texts;
    for (const QVariant& row : rows)
        if (row.toMap().value("kind").toString() == kind)
            texts.append(row.toMap().contains("text") ? row.toMap().value("text").toString()
                                                      : row.toMap().value("title").toString());
    return texts;
}

// Gives the first row with that key, or an empty map. A missing row therefore shows up as empty
// values in the comparisons that follow, not as a crash.
QVariantMap rowWithKey(const QVariantList& rows, const QString& key)
{
    for (const QVariant& row : rows)
        if (row.toMap().value("key").toString() == key)
            return row.toMap();
    return {};
}

// Entries "Tab 0" up to count - 1, with subtitles that alternate: even numbers are open tabs, odd
// ones saved views. For 35 entries that makes 18 open tabs and 17 saved views, which the filter
// test counts on. Their callbacks do nothing.
QList<NativeHubLocalResult> localEntries(int count)
{
    QList<NativeHubLocalResult> entries;
    for (int i = 0; i < count; ++i)
        entries.append({QStringLiteral("Tab %1").arg(i),
                        i % 2 ? QStringLiteral("Saved map view") : QStringLiteral("Open tab · Depot"),
                        QStringLiteral("tab"), [] {}});
    return entries;
}

} // namespace

// Q_OBJECT in a source file is why the matching .moc file is included at the very end. The
// simulator lives from initTestCase to cleanupTestCase, and the private slots in between run as
// tests.
class SearchScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testing::HubSim> m_sim;

    testing::HubSim& sim() { return *m_sim; }
    NativeHubApi& hub() { return *m_sim->hub; }
    // Requests that have reached the simulator, whether or not they were answered.
    int searches() { return sim().requests(searchPath); }
    int received() const { return m_sim->received(searchPath); }
    // Counted on the simulator's side, so a delayed request adds to it when its delay ends, even
    // if the client gave it up long before. received() counts the client's side of the same
    // exchange.
    int answered() { return sim().fixture.control().answeredCount(searchPath); }
    // Reads the latest request on the path, so wait for the expected search to arrive before
    // calling it.
    QString lastValue(const QString& key) { return sim().lastValue(searchPath, key); }

private slots:
    void initTestCase() { m_sim = std::make_unique<testing::HubSim>(); }

    // Qt Test runs this after each test function and each data row, also when one failed, so a
    // leftover fault cannot reach the next.
    void cleanup() { sim().reset(); }

    // Ends the simulator here and not with the test object, so that HubSim's destructor clears the
    // platform override while the class is still finishing.
    void cleanupTestCase() { m_sim.reset(); }

    void onlyTheLastKeystrokeSearches()
    {
        SearchPage page(hub());
        const int before = searches();
        // Three characters typed, but one after trimming: too short to search, so the hint shows
        // and nothing is loading.
        page.screen->edit(QStringLiteral(" r "));
        QVERIFY(!page.screen->loading());
        QVERIFY(textsOf(page.screen->rows(), QStringLiteral("hint")).size() == 1);
        page.screen->edit(QStringLiteral("re"));
        // Loading starts with the keystroke, before any request is sent.
        QVERIFY(page.screen->loading());
        page.clock.advance(std::chrono::milliseconds(100));
        page.screen->edit(QStringLiteral("red"));
        // The wait is 160 ms from the last key. "re" was typed at 0 and "red" at 100, so a wait
        // left over from "re" would fire at 160, inside this step to 259. The count must still be
        // unchanged here, and the next millisecond sends the search.
        page.clock.advance(std::chrono::milliseconds(159));
        QCOMPARE(searches(), before);
        page.clock.advance(std::chrono::milliseconds(1));
        QVERIFY(waitUntil([&] { return searches() == before + 1; }));
        QVERIFY(page.settled());
        // Counted again once the reply is in, to catch a second request that followed the first.
        QCOMPARE(searches(), before + 1);
        QCOMPARE(lastValue(QStringLiteral("q")), QStringLiteral("red"));
        QCOMPARE(lastValue(QStringLiteral("limit")), QStringLiteral("30"));
        QVERIFY(!page.screen->results().isEmpty());
        QVERIFY(page.screen->error().isEmpty());
    }

    void oneCharacterSearchesNothing()
    {
        SearchPage page(hub());
        const int before = searches();
        // The spaces do not count towards the two characters a search needs.
        page.screen->edit(QStringLiteral("  x  "));
        // Far beyond the 160 ms wait, so a timer started by mistake would have fired.
        page.clock.advance(std::chrono::milliseconds(1000));
        QCOMPARE(searches(), before);
        QVERIFY(!page.screen->loading());
        QCOMPARE(textsOf(page.screen->rows(), QStringLiteral("hint")),
                 QStringList{native_search_text::shortQuery.toString()});
        QCOMPARE(textsOf(page.screen->rows(), QStringLiteral("heading")), QStringList{QStringLiteral("Your account")});
    }

    void theNextKeystrokeCancelsASlowSearch()
    {
        SearchPage page(hub());
        // The delay holds the first search; the checks below rely on the second being answered
        // while the first is still waiting.
        sim().fixture.control().delayEndpoint(searchPath, 3000);
        const int before = searches();
        const int answeredBefore = answered();
        const int finishedBefore = received();
        page.screen->edit(QStringLiteral("redgum"));
        page.clock.advance(std::chrono::milliseconds(160));
        // The first request must have reached the simulator before the next key, or there would be
        // nothing in flight to cancel.
        QVERIFY(waitUntil([&] { return searches() == before + 1; }));
        page.screen->edit(QStringLiteral("tipper"));
        // The held request is given up at once, not left to run.
        QVERIFY(waitUntil([&] { return received() == finishedBefore + 1; }));
        // Cancelling does not shorten the wait: the new text has its own 160 ms before it is sent.
        page.clock.advance(std::chrono::milliseconds(160));
        QVERIFY(page.settled());
        QCOMPARE(searches(), before + 2);
        QCOMPARE(lastValue(QStringLiteral("q")), QStringLiteral("tipper"));
        // Only the second was answered by now; the cancelled one said nothing.
        QCOMPARE(answered(), answeredBefore + 1);
        QVERIFY(page.screen->error().isEmpty());
        QStringList shown;
        for (const NativeSearchResult& result : page.screen->results())
            shown.append(result.title);
        // Without this, two empty lists would compare equal below and prove nothing.
        QVERIFY(!shown.isEmpty());
        // The held reply arrives later and changes nothing.
        QVERIFY(waitUntil([&] { return answered() == answeredBefore + 2; }));
        // Lets queued work run first, so that a late reply wrongly taken in would already have
        // changed the results.
        settlePostedWork();
        QStringList after;
        for (const NativeSearchResult& result : page.screen->results())
            after.append(result.title);
        QCOMPARE(after, shown);
        QVERIFY(page.screen->error().isEmpty());
    }

    void theSearchKeySearchesAtOnce()
    {
        SearchPage page(hub());
        const int before = searches();
        page.screen->edit(QStringLiteral("redgum"));
        page.screen->submit();
        // Submitting also stops the wait begun by the edit. Were the timer left running, the same
        // text would be searched a second time 160 ms later.
        QCOMPARE(page.clock.activeTimerCount(), 0);
        QVERIFY(waitUntil([&] { return searches() == before + 1; }));
        QVERIFY(page.settled());
        QVERIFY(!page.screen->results().isEmpty());
        // One character is not searched from the key either.
        page.screen->edit(QStringLiteral("r"));
        page.screen->submit();
        // No request is expected, so there is nothing to wait for; posted work is run so that a
        // wrong one would have the chance to go out.
        settlePostedWork();
        QCOMPARE(searches(), before + 1);
    }

    // A row sets one fault and leaves the others neutral: refusal 0, an honest envelope and empty
    // raw bytes each mean that nothing is changed. The sentence is what the user must read.
    void failuresReadAsTheirSentence_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::addColumn<int>("envelope");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("sentence");
        const int honest = int(sim::HubEnvelope::honest);
        QTest::newRow("404") << 404 << honest << QByteArray() << "This feature needs the Vantorel server update.";
        QTest::newRow("405") << 405 << honest << QByteArray() << "This feature needs the Vantorel server update.";
        QTest::newRow("a reply for another account")
            << 0 << int(sim::HubEnvelope::otherUser) << QByteArray() << "Your account changed. Reopen this screen.";
        QTest::newRow("a result of an unknown kind")
            << 0 << honest
            << QByteArray(R"({"version": 1, "website_user_id": "USER", "results": [{"type": "driver", "id": "4",
                             "title": "Sam"}]})")
            << "Search could not load. Try again.";
    }
    void failuresReadAsTheirSentence()
    {
        QFETCH(int, refusal);
        QFETCH(int, envelope);
        QFETCH(QByteArray, raw);
        QFETCH(QString, sentence);
        SearchPage page(hub());
        // Inside the lambda, hub is the simulator's ledger and hides the class's own hub() method.
        sim().switches([&](sim::NativeHubLedger& hub) {
            if (refusal)
                hub.refusals.insert(searchPath, refusal);
            if (envelope != int(sim::HubEnvelope::honest))
                hub.envelopes.insert(searchPath, sim::HubEnvelope(envelope));
        });
        // USER becomes the signed-in id, so the reply passes the account check and the failure
        // comes from the unknown type "driver" alone.
        if (!raw.isEmpty())
            sim().fixture.control().answerRaw(searchPath, testing::rawJson(raw.replace("USER", sim().userId.toUtf8())));
        page.screen->edit(QStringLiteral("redgum"));
        page.screen->submit();
        QVERIFY(page.settled());
        QCOMPARE(page.screen->error(), sentence);
        QCOMPARE(textsOf(page.screen->rows(), QStringLiteral("failure")), QStringList{sentence});
        // A failed search must not also claim that nothing was found.
        QVERIFY(!kindsOf(page.screen->rows()).contains(QStringLiteral("empty")));
        // Retry searches again and the failure goes.
        sim().reset();
        // Taken after the failed search, so the retry accounts for exactly one more. The clock is
        // not moved either, so retry must search without the wait after a key.
        const int before = searches();
        page.screen->retry();
        QVERIFY(page.settled());
        QCOMPARE(searches(), before + 1);
        QVERIFY(page.screen->error().isEmpty());
        QVERIFY(!page.screen->results().isEmpty());
    }

    // The same text is submitted twice. The first reply fills the list, and the HTTP 500 on the
    // second sets the error without emptying it.
    void aFailedSearchAgainKeepsTheResults()
    {
        SearchPage page(hub());
        page.screen->edit(QStringLiteral("redgum"));
        page.screen->submit();
        QVERIFY(page.settled());
        const qsizetype shown = page.screen->results().size();
        // Guards the later size comparison, which would hold trivially for an empty list.
        QVERIFY(shown > 0);
        sim().fixture.control().failEndpoint(searchPath, 500);
        page.screen->submit();
        QVERIFY(page.settled());
        QCOMPARE(page.screen->error(), QStringLiteral("Could not load map data (HTTP 500)."));
        QCOMPARE(page.screen->results().size(), shown);
        const QStringList kinds = kindsOf(page.screen->rows());
        QVERIFY(kinds.indexOf(QStringLiteral("failure")) < kinds.indexOf(QStringLiteral("result")));
    }

    void resultsAreGroupedByTheirFirstKind()
    {
        SearchPage page(hub());
        // The order is asset, client, asset, so the second asset can only be listed under "Assets
        // (2)" if rows are regrouped. "Loader" has no actions or reference, which shows that both
        // may be left out.
        const QByteArray reply = QByteArray(R"({"version": 1, "website_user_id": "USER", "results": [
            {"type": "asset", "id": "501", "client_id": "2", "title": "Tipper 7", "reference": "T7",
             "actions": [{"kind": "map", "asset_id": "501", "client_id": "2"},
                         {"kind": "web", "asset_id": "501", "client_id": "2", "path": "/asset-control-2/?asset_id=501"},
                         {"kind": "prestart", "asset_id": "501", "client_id": "2"}]},
            {"type": "client", "id": "2", "client_id": "2", "title": "Redgum", "client_name": "Redgum", "asset_count": 1,
             "actions": [{"kind": "map", "client_id": "2"}]},
            {"type": "asset", "id": "502", "client_id": "2", "title": "Loader"}]})")
                                     .replace("USER", sim().userId.toUtf8());
        sim().fixture.control().answerRaw(searchPath, testing::rawJson(reply));
        page.screen->edit(QStringLiteral("re"));
        page.screen->submit();
        QVERIFY(page.settled());
        // Groups stand in the order in which their kind first appears: assets lead because "Tipper
        // 7" came first, and "Loader" moves up ahead of "Redgum".
        QCOMPARE(textsOf(page.screen->rows(), QStringLiteral("heading")),
                 (QStringList{QStringLiteral("Assets (2)"), QStringLiteral("Clients (1)")}));
        QCOMPARE(textsOf(page.screen->rows(), QStringLiteral("result")),
                 (QStringList{QStringLiteral("Tipper 7"), QStringLiteral("Loader"), QStringLiteral("Redgum")}));
        // Row keys are built from the type and id of the result, here asset and 501.
        const QVariantMap tipper = rowWithKey(page.screen->rows(), QStringLiteral("native-search-asset-501"));
        QStringList labels;
        for (const QVariant& button : tipper.value("buttons").toList())
            labels.append(button.toMap().value("label").toString());
        // Its own asset-control link is left to "Asset Control".
        QCOMPARE(labels, (QStringList{QStringLiteral("Locate"), QStringLiteral("Pre-start")}));
        QCOMPARE(tipper.value("assetControlKey").toString(), QStringLiteral("native-search-asset-control-501"));
        // The reference is wrapped in the Unicode first strong isolate and pop directional isolate
        // characters, which keep its text direction from affecting the words around it.
        QCOMPARE(tipper.value("identifiers").toString(), QStringLiteral("Ref ") + QChar(0x2068) + "T7" + QChar(0x2069));
        const QVariantMap client = rowWithKey(page.screen->rows(), QStringLiteral("native-search-client-2"));
        // A count of one reads in the singular.
        QCOMPARE(client.value("subtitle").toString(), QStringLiteral("1 asset"));
        QVERIFY(!client.contains("assetControlKey"));
        QVERIFY(!kindsOf(page.screen->rows()).contains(QStringLiteral("empty")));
        QVERIFY(!textsOf(page.screen->rows(), QStringLiteral("heading")).contains(QStringLiteral("Your account")));

        // "Asset Control" closes the page with its own action, which the router reads again.
        Pending<QVariant> result(page.route->result());
        // Uses the index stored in the row, because rows also contain headings and so a row's
        // position is not the result's position.
        page.screen->openAssetControl(tipper.value("index").toInt());
        const auto selection = result.get().value<NativeHubSelection>();
        QVERIFY(selection.action);
        QCOMPARE(selection.title, QStringLiteral("Tipper 7"));
        // The action must survive being written to JSON and read back unchanged, since that is how
        // it is read again after the page has closed.
        QCOMPARE(NativeHubAction::fromJson(selection.action->toJson()), *selection.action);
        // The reply's path named only the asset; the selection's path also carries the client,
        // with client_id=2 added to the query.
        QCOMPARE(selection.action->path,
                 std::optional<QString>(QStringLiteral("/asset-control-2/?asset_id=501&client_id=2")));
        // Only the page below is left.
        QCOMPARE(page.stack.depth(), 1);
    }

    void anActionClosesWithItAndTheTitle()
    {
        SearchPage page(hub());
        page.screen->edit(QStringLiteral("redgum"));
        page.screen->submit();
        QVERIFY(page.settled());
        // Looks for the first result that offers an action, since not every result need have one;
        // the loop stops as soon as card is set.
        int card = -1;
        for (int i = 0; i < page.screen->results().size() && card < 0; ++i)
            if (!page.screen->results().at(i).actions.isEmpty())
                card = i;
        QVERIFY(card >= 0);
        // A copy taken before the action runs, so the comparison does not depend on the screen
        // after it closes.
        const NativeSearchResult hit = page.screen->results().at(card);
        Pending<QVariant> result(page.route->result());
        page.screen->runAction(card, 0);
        const auto selection = result.get().value<NativeHubSelection>();
        QCOMPARE(selection.action, std::optional<NativeHubAction>(hit.actions.at(0)));
        QCOMPARE(selection.title, hit.title);
        // An action and a local entry exclude each other in a selection; the router can tell them
        // apart by which one is set.
        QVERIFY(!selection.localResult);
    }

    void localEntriesFollowTheFieldFromTheFirstCharacter()
    {
        // Five more entries than are listed at once, so the limit of 30 shows. The clock is never
        // moved here, so the edits below filter the local entries without a search being sent.
        SearchPage page(hub(), localEntries(35));
        QCOMPARE(textsOf(page.screen->rows(), QStringLiteral("local")).size(), 30);
        QCOMPARE(textsOf(page.screen->rows(), QStringLiteral("heading")).constFirst(),
                 QStringLiteral("Open tabs and saved views"));
        // "tab 1" matches Tab 1 and Tab 10 to Tab 19, case aside.
        page.screen->edit(QStringLiteral("TAB 1"));
        QCOMPARE(textsOf(page.screen->rows(), QStringLiteral("local")).size(), 11);
        // One character already narrows them: only the open tabs' subtitles hold an "o".
        page.screen->edit(QStringLiteral("o"));
        // Entries 0, 2, up to 34 make 18, below the limit of 30, so the count shows the filter and
        // not the cut.
        QCOMPARE(textsOf(page.screen->rows(), QStringLiteral("local")).size(), 18);
        page.screen->edit(QStringLiteral("zz"));
        // With no local match the heading goes too, instead of standing over an empty group.
        QVERIFY(!textsOf(page.screen->rows(), QStringLiteral("heading"))
                     .contains(QStringLiteral("Open tabs and saved views")));
        page.screen->clear();
        QCOMPARE(page.screen->text(), QString());
        QCOMPARE(textsOf(page.screen->rows(), QStringLiteral("local")).size(), 30);

        Pending<QVariant> result(page.route->result());
        // The field was cleared first, so position 3 is the same in the filtered and the full
        // list.
        page.screen->chooseLocal(3);
        const auto selection = result.get().value<NativeHubSelection>();
        QVERIFY(selection.localResult);
        QCOMPARE(selection.localResult->title, QStringLiteral("Tab 3"));
        // Title and action stay empty for a local entry; what was chosen is carried in localResult
        // alone.
        QVERIFY(selection.title.isEmpty());
        QVERIFY(!selection.action);
    }

    // A sticker code is tidied: " vqx 0042 " loses its spaces and leading zeros and becomes
    // "VQX42". Another identifier is only trimmed and keeps its inner space. A single letter is
    // too short to search and no value means the scanner was closed; both leave "redgum" in the
    // field.
    void aScannedCodeIsSearchedAtOnce_data()
    {
        QTest::addColumn<std::optional<QString>>("scanned");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("searched");
        QTest::newRow("a sticker code") << std::optional<QString>(" vqx 0042 ") << "VQX42" << true;
        QTest::newRow("an identifier") << std::optional<QString>("  3566 7788 ") << "3566 7788" << true;
        QTest::newRow("a single letter") << std::optional<QString>("a") << "redgum" << false;
        QTest::newRow("nothing") << std::optional<QString>() << "redgum" << false;
    }
    void aScannedCodeIsSearchedAtOnce()
    {
        QFETCH(std::optional<QString>, scanned);
        QFETCH(QString, field);
        QFETCH(bool, searched);
        SearchPage page(hub());
        // A finished search comes first, so the rows that must change nothing have text and
        // results to keep.
        page.screen->edit(QStringLiteral("redgum"));
        page.screen->submit();
        QVERIFY(page.settled());
        const qsizetype shown = page.screen->results().size();
        const int before = searches();
        page.scanner.next = scanned;
        page.screen->scan();
        QVERIFY(waitUntil([&] { return !page.screen->scanning(); }));
        QCOMPARE(page.scanner.opened, 1);
        QCOMPARE(page.screen->text(), field);
        // The cursor ends up behind the last character, ready for more typing.
        QCOMPARE(page.screen->cursorPosition(), int(field.size()));
        if (searched) {
            // The clock is not moved, so a scanned code must be searched without the wait after a
            // key. The tidied text is what goes out as q, not the raw scan.
            QVERIFY(waitUntil([&] { return searches() == before + 1; }));
            QCOMPARE(lastValue(QStringLiteral("q")), field);
            QVERIFY(page.settled());
            return;
        }
        settlePostedWork();
        QCOMPARE(searches(), before);
        QCOMPARE(page.screen->results().size(), shown);
        // A code that cannot be searched is explained in the message bar, whereas closing the
        // scanner was the user's choice and says nothing.
        QCOMPARE(page.messages.text(), scanned ? native_search_text::unsearchableScan.toString() : QString());
    }

    // The value the scanner page closes with decides the outcome: a string comes back as the text,
    // an invalid QVariant as no value.
    void theScannerOpensForAnyCodeAndHandsBackItsText_data()
    {
        QTest::addColumn<QVariant>("closedWith");
        QTest::addColumn<std::optional<QString>>("text");
        QTest::newRow("a code") << QVariant(QStringLiteral("VQX17")) << std::optional<QString>(QStringLiteral("VQX17"));
        QTest::newRow("closed without one") << QVariant() << std::optional<QString>();
    }
    void theScannerOpensForAnyCodeAndHandsBackItsText()
    {
        QFETCH(QVariant, closedWith);
        QFETCH(std::optional<QString>, text);
        RouteStack stack;
        stack.push(new Route(Route::Kind::Page, QStringLiteral("search"), QUrl(QStringLiteral("qrc:/search.qml"))));
        // scannerOn gives an opener, and the second pair of parentheses calls it. The scanner page
        // is pushed during that call, which is why the depth can be checked straight away.
        Pending<std::optional<QString>> scanned(NativeSearchScreen::scannerOn(&stack)());
        QCOMPARE(stack.depth(), 2);
        QCOMPARE(stack.top()->source(), QUrl(QStringLiteral("qrc:/Vantorel/Bridges/ScannerScreen.qml")));
        QCOMPARE(stack.top()->properties().value("kind").toString(), QStringLiteral("all"));
        // Closes the scanner page in the user's place, which lets the waiting task finish.
        QVERIFY(stack.top()->pop(closedWith));
        QCOMPARE(scanned.get(), text);
    }

    void anotherClientSearchesAgainUnderIt()
    {
        SearchPage page(hub());
        page.screen->edit(QStringLiteral("redgum"));
        page.screen->submit();
        QVERIFY(page.settled());
        // Same platform client and account as before, so a different hub client object is by
        // itself enough to search again. It is declared after page and would be destroyed first,
        // hence the explicit reset of the screen at the end.
        NativeHubApi other(*sim().client->api, sim().userId);
        const int before = searches();
        page.screen->setInputs({&other, {}});
        // Results from the earlier client go at once, while the text stays and is searched again
        // after the usual 160 ms.
        QVERIFY(page.screen->results().isEmpty());
        QVERIFY(page.screen->loading());
        page.clock.advance(std::chrono::milliseconds(160));
        QVERIFY(waitUntil([&] { return searches() == before + 1; }));
        QVERIFY(page.settled());
        QVERIFY(!page.screen->results().isEmpty());
        // The page goes before the client it was handed.
        page.screen.reset();
    }
};

// The caller owns the test object. This factory is the way in from outside, as the class is
// defined in this source file.
std::unique_ptr<QObject> makeSearchScreenTest()
{
    return std::make_unique<SearchScreenTest>();
}

} // namespace vantorel

#include "test_search_screen.moc"
