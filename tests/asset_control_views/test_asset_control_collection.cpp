// The asset collection's state over a workspace on the simulator: which of loading, a failure,
// the empty state, the cards or the table it shows, the empty state's actions, ticking and
// copying, and the table's sorting, columns, density and select-loaded box.
#include "asset_control_views_support.h"
#include "asset_control_views_tests.h"

#include "../asset_control/asset_control_workspace_fixture.h"

#include "asset_control/ui/asset_control_asset_marks.h"
#include "asset_control/ui/asset_control_collection_state.h"
#include "asset_control/ui/asset_control_fleet_table_state.h"
#include "asset_control/ui/asset_control_summary_state.h"
#include "asset_control/ui/asset_page_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

using namespace std::chrono_literals;

namespace vantorel {

using testing::settlePostedWork;
using testing::titlesOf;
using testing::waitMs;
using testing::waitUntil;

namespace {

// Keeps the order of the actions, so a comparison with a list checks which actions are offered and
// how they are arranged. A map without a "key" adds an empty string, so it shows up as a mismatch
// instead of dropping out.
QStringList actionKeys(const QVariantList& actions)
{
    QStringList keys;
    for (const QVariant& action : actions)
        keys.append(action.toMap().value(QStringLiteral("key")).toString());
    return keys;
}

} // namespace

// Each test opens the fixture's workspace where it needs one, binds one or more state objects to
// it, then acts on either side and reads the other. Checks placed before settle() pin what must
// hold as soon as the call returns; checks after it pin what the simulator's reply brings. Timed
// work moves through m_clock. The state objects are locals, so they are gone before cleanup()
// runs.
class TestAssetControlCollection : public testing::AssetControlWorkspaceFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpRig(); }
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    void theCardsFollowThePage()
    {
        open();
        AssetControlCollectionState state;
        state.setWorkspace(&ws());
        QCOMPARE(state.mode(), QStringLiteral("cards"));
        // This refers into the workspace's page and does not copy it, so it is used just until
        // loadMore(). The checks after that ask ws() for its page again.
        const QList<AssetControlAsset>& items = ws().page()->items;
        QVERIFY(items.size() > 2);
        QCOMPARE(state.cardKeys().rowCount(), int(items.size()));
        QCOMPARE(state.cardAt(1).value(QStringLiteral("title")).toString(), acmarks::title(items.at(1)));
        QCOMPARE(state.cardAt(1).value(QStringLiteral("location")).toString(), acmarks::location(items.at(1)));
        // The index one past the last card gives an empty map, so a caller can tell a missing card
        // by isEmpty().
        QVERIFY(state.cardAt(int(items.size())).isEmpty());

        // The next page is appended under the same cards.
        QVERIFY(state.hasMore());
        // The old count doubles as the index of the first appended card: with 20 cards listed
        // before, row 20 has to be item 20 of the grown page.
        const int before = state.cardKeys().rowCount();
        state.loadMore();
        QVERIFY(state.loadingMore());
        settle();
        QVERIFY(state.cardKeys().rowCount() > before);
        QCOMPARE(state.cardKeys().rowCount(), ws().itemCount());
        QCOMPARE(state.cardKeys().rows().at(before).assetId, ws().page()->items.at(before).id);

        // A table view shows cards until the layout is wide, and never where only cards may go.
        ws().changeView([](AssetControlWorkspace::ViewFields& fields) { fields.tableView = true; });
        QCOMPARE(state.mode(), QStringLiteral("cards"));
        ws().setWide(true);
        QCOMPARE(state.mode(), QStringLiteral("table"));
        // The card rows are dropped while the table shows. They have to be back as soon as
        // setCardsOnly() returns, since no settle() runs between that call and the count below.
        QCOMPARE(state.cardKeys().rowCount(), 0);
        state.setCardsOnly(true);
        QCOMPARE(state.mode(), QStringLiteral("cards"));
        QCOMPARE(state.cardKeys().rowCount(), ws().itemCount());
    }

    // A keystroke in the search moves the workspace's filters, list, selection and status at
    // once: each view reads it once, and the table, hidden while the list is read again, leaves
    // its rows unread until the new list is in.
    void aKeystrokeReadsEachViewOnce()
    {
        open();
        AssetControlCollectionState collection;
        collection.setWorkspace(&ws());
        AssetControlSummaryState summary;
        summary.setWorkspace(&ws());
        AssetPageState page;
        page.setWorkspace(&ws());
        AssetControlFleetTableState table;
        table.setWorkspace(&ws());
        // The cast gives access to the rows' asset ids, which the checks below need. It is
        // unchecked, so it holds just as long as the table's model really is an
        // AssetControlCardKeys.
        auto& rows = *static_cast<AssetControlCardKeys*>(table.rows());
        const int listed = rows.rowCount();
        QVERIFY(listed > 0);
        // The spies are made after every setWorkspace(), so that whatever binding the views
        // announces is not counted with the keystroke.
        QSignalSpy collectionRead(&collection, &AssetControlCollectionState::changed);
        QSignalSpy summaryRead(&summary, &AssetControlSummaryState::changed);
        QSignalSpy pageRead(&page, &AssetPageState::changed);
        QSignalSpy tableRead(&table, &AssetControlFleetTableState::changed);
        QSignalSpy replaced(&table, &AssetControlFleetTableState::rowsReplaced);

        // Nothing is settled before the counts are read: the single change of the collection, the
        // summary and the page has to arrive within this call. A view that answered each moved
        // part separately would count more than one.
        ws().searchChanged(QStringLiteral("HC"));
        QCOMPARE(collectionRead.size(), 1);
        QCOMPARE(summaryRead.size(), 1);
        QCOMPARE(pageRead.size(), 1);
        QCOMPARE(collection.mode(), QStringLiteral("loading"));
        QCOMPARE(tableRead.size(), 0);
        QCOMPARE(rows.rowCount(), listed);

        m_clock->advance(300ms);
        settle();
        QVERIFY(!ws().listLoading());
        // The table swaps its rows in one go when the new list is in, and says so with
        // rowsReplaced. The tick further down has to raise changed without it, which is how a
        // fresh list and a refresh in place are told apart.
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(rows.rowCount(), ws().itemCount());
        QCOMPARE(rows.rows().first().assetId, ws().page()->items.first().id);
        // The minute's tick reads the same rows again, in place.
        const int reads = tableRead.size();
        // The test raises the workspace's signal itself, so no minute has to pass on the clock.
        emit ws().ticked();
        QCOMPARE(tableRead.size(), reads + 1);
        QCOMPARE(replaced.size(), 1);
    }

    void aSearchMatchingNothingOffersItsWayBack()
    {
        open();
        AssetControlCollectionState state;
        state.setWorkspace(&ws());
        // The spaces around the text are deliberate: the message has to quote the search trimmed,
        // as “xk”.
        ws().searchChanged(QStringLiteral(" xk "));
        QCOMPARE(state.mode(), QStringLiteral("loading"));
        m_clock->advance(300ms);
        settle();
        QCOMPARE(state.mode(), QStringLiteral("empty"));
        QCOMPARE(state.emptyTitle(), QStringLiteral("No matching assets"));
        QVERIFY(state.emptyMessage().contains(QStringLiteral("“xk”")));
        // Active assets only is a filter in force.
        QCOMPARE(actionKeys(state.emptyActions()),
                 QStringList({QStringLiteral("asset-control-empty-clear-search"),
                              QStringLiteral("asset-control-empty-all-statuses")}));
        // An action is run by the key it was listed under. The search text is empty at once, while
        // the cards return after the clock has moved and the reply is in.
        state.runEmptyAction(QStringLiteral("asset-control-empty-clear-search"));
        QCOMPARE(ws().searchText(), QString());
        m_clock->advance(300ms);
        settle();
        QCOMPARE(state.mode(), QStringLiteral("cards"));

        ws().searchChanged(QStringLiteral("xk"));
        m_clock->advance(300ms);
        settle();
        // Dropping the status filter needs settle() but no move of the clock, unlike a change of
        // the search text. The search still matches nothing afterwards, so the empty state stays
        // and offers just the action that clears it.
        state.runEmptyAction(QStringLiteral("asset-control-empty-all-statuses"));
        settle();
        QCOMPARE(ws().status(), AssetControlStatus::all);
        QCOMPARE(actionKeys(state.emptyActions()), QStringList(QStringLiteral("asset-control-empty-clear-search")));
    }

    void aFailedLoadWithoutAssetsOffersRetry()
    {
        open();
        AssetControlCollectionState state;
        state.setWorkspace(&ws());
        // The failure is set after open(), so the first list loads and it is the retry that fails.
        // The collection then shows the error and not the cards it had before.
        rig().sim().control().failEndpoint(testing::assetsPath, 500);
        state.retry();
        QCOMPARE(state.mode(), QStringLiteral("loading"));
        settle();
        QCOMPARE(state.mode(), QStringLiteral("error"));
        QCOMPARE(state.errorText(), ws().listNotice());
        QVERIFY(!state.errorText().isEmpty());
        // Resetting the rig lifts the forced failure, so the next retry gets its list and the
        // error text goes.
        rig().reset();
        state.retry();
        settle();
        QCOMPARE(state.mode(), QStringLiteral("cards"));
        QVERIFY(state.errorText().isEmpty());
    }

    void ticksGiveTheBarItsActionsAndCopy()
    {
        open();
        AssetControlCollectionState state;
        state.setWorkspace(&ws());
        QSignalSpy messages(&state, &AssetControlCollectionState::message);
        QCOMPARE(state.checkedCount(), 0);
        QVERIFY(!state.canMove());
        QVERIFY(state.subscriptionOptions().isEmpty());

        // A copy of the items, so the expected titles and ids do not depend on what the workspace
        // does with its page while assets are ticked.
        const QList<AssetControlAsset> items = ws().page()->items;
        // Ticked out of order: the copy is in page order.
        for (int i : {2, 0, 1})
            state.setTicked(items.at(i).id, true);
        QCOMPARE(state.checkedCount(), 3);
        QVERIFY(state.isTicked(items.at(0).id));
        QVERIFY(!state.isTicked(items.at(3).id));
        // The expected offer comes from the same acmarks function, given the first three assets.
        // What is tested is that the state passes on the ticked assets and the management right,
        // not the rules of the offer themselves.
        const acmarks::BulkOffer offer = acmarks::bulkOffer(ws().management(), items.mid(0, 3));
        QCOMPARE(state.canMove(), offer.move);
        QCOMPARE(state.canEdit(), offer.edit);
        QCOMPARE(state.subscriptionOptions().size(), offer.subscription.size());
        // Makes sure the offers above were compared with management granted, since without it they
        // could agree merely by both being empty.
        QVERIFY(ws().management());

        state.copyTitles();
        QCOMPARE(QGuiApplication::clipboard()->text(), titlesOf(items.mid(0, 3)).join(QLatin1Char('\n')));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Selected references copied."));

        state.setTicked(items.at(0).id, false);
        QCOMPARE(state.checkedCount(), 2);
        state.clearTicks();
        QCOMPARE(state.checkedCount(), 0);
    }

    void entrancesPlayOncePerFreshList()
    {
        open();
        AssetControlCollectionState state;
        state.setWorkspace(&ws());
        const QString first = ws().page()->items.at(0).id;
        // Asking uses the entrance up: the first call for a card says to play it, a second call
        // for the same card says no.
        QVERIFY(state.takeEntrance(first, 0));
        QVERIFY(!state.takeEntrance(first, 0));
        // The position counts as well as the id: index 10 still gets an entrance and index 11 does
        // not, though neither was asked for before. The page needs at least twelve assets for
        // these reads.
        QVERIFY(state.takeEntrance(ws().page()->items.at(10).id, 10));
        QVERIFY(!state.takeEntrance(ws().page()->items.at(11).id, 11));
        const int generation = state.listGeneration();
        state.retry();
        settle();
        // A fresh list raises the generation and forgets the entrances taken, so the first card
        // may play again. The check asks for a higher number, not for exactly one more.
        QVERIFY(state.listGeneration() > generation);
        QVERIFY(state.takeEntrance(first, 0));
    }

    void theArrowKeysRevealTheSelectedCard()
    {
        open();
        AssetControlCollectionState state;
        state.setWorkspace(&ws());
        AssetControlFleetTableState table;
        table.setWorkspace(&ws());
        QSignalSpy cards(&state, &AssetControlCollectionState::reveal);
        QSignalSpy rows(&table, &AssetControlFleetTableState::reveal);
        for (int step = 0; step < 3; ++step) {
            // Settling after each step gives every move its own reveal, hence three signals from
            // each state. The table state answers too, although this test never turns the table
            // view on.
            ws().step(1);
            settle();
        }
        QCOMPARE(cards.size(), 3);
        QCOMPARE(rows.size(), 3);
        const int at = state.cardKeys().indexOf(ws().selectedAssetIdText());
        // Being above zero rules out both -1, which indexOf() gives for an unknown id, and the
        // first row, so the selection has really moved down.
        QVERIFY(at > 0);
        QCOMPARE(cards.last().first().toInt(), at);
        QCOMPARE(rows.last().first().toInt(), at);
        QCOMPARE(state.cardKeys().rows().at(at).assetId, ws().selectedAssetIdText());
        QCOMPARE(state.cardKeys().indexOf(QStringLiteral("no-such-asset")), -1);
    }

    void theListScrolledFlagFlipsOnlyPastFour()
    {
        AssetControlCollectionState state;
        QSignalSpy flips(&state, &AssetControlCollectionState::listScrolledChanged);
        // No workspace is needed here. The limit itself does not count as scrolled: 4 leaves the
        // flag off, 4.5 turns it on, 300 changes nothing, and 0 turns it off again, which makes
        // two signals for four calls.
        state.scrolledTo(4);
        QVERIFY(!state.listScrolled());
        state.scrolledTo(4.5);
        state.scrolledTo(300);
        QVERIFY(state.listScrolled());
        state.scrolledTo(0);
        QVERIFY(!state.listScrolled());
        QCOMPARE(flips.size(), 2);
    }

    void headingsSortThroughTheWorkspace()
    {
        open();
        AssetControlFleetTableState table;
        table.setWorkspace(&ws());
        QVERIFY(table.sortable());
        QCOMPARE(table.sort(), QStringLiteral("reference"));
        // The arrow is 1 for ascending, 2 for descending and 0 for a heading the list is not
        // sorted by. The tooltip names the direction the next press would give, so an ascending
        // column offers descending.
        QCOMPARE(table.sortArrow(QStringLiteral("reference")), 1);
        QCOMPARE(table.sortTooltip(QStringLiteral("Reference / name"), QStringLiteral("reference")),
                 QStringLiteral("Sort Reference / name descending"));
        table.sortBy(QStringLiteral("device"));
        settle();
        QCOMPARE(ws().sort(), QStringLiteral("device"));
        // The sort has to reach the platform as a query parameter, and not just reorder the rows
        // already loaded.
        QCOMPARE(rig().lastRequest(testing::assetsPath)->query.queryItemValue(QStringLiteral("sort")),
                 QStringLiteral("device"));
        // Pressing the sorted heading again reverses it, written as a leading minus: device, then
        // -device. Pressing another heading starts that one ascending.
        table.sortBy(QStringLiteral("device"));
        settle();
        QCOMPARE(ws().sort(), QStringLiteral("-device"));
        QCOMPARE(table.sortArrow(QStringLiteral("device")), 2);
        QCOMPARE(table.sortArrow(QStringLiteral("reference")), 0);
        table.sortBy(QStringLiteral("reference"));
        settle();
        QCOMPARE(ws().sort(), QStringLiteral("reference"));

        // Without the platform's sorting no heading sorts.
        rig().set([](sim::AssetControlLedger& ledger) { ledger.features.sorting = false; });
        // The workspace has to be initialized again to learn that the platform's features changed;
        // the headings stop sorting once that is settled.
        auto again = ws().initialize();
        Q_UNUSED(again)
        settle();
        QVERIFY(!table.sortable());
        // Counted just before the press, so that an equal count afterwards proves that no list was
        // asked for.
        const int pages = rig().requests(testing::assetsPath);
        table.sortBy(QStringLiteral("device"));
        settlePostedWork();
        QCOMPARE(ws().sort(), QStringLiteral("reference"));
        QCOMPARE(rig().requests(testing::assetsPath), pages);
    }

    void columnsAndDensityAreTheTablesAndSaved()
    {
        open();
        AssetControlFleetTableState table;
        table.setWorkspace(&ws());
        const QList<AssetControlFleetColumn> initial{
            AssetControlFleetColumn::allocation, AssetControlFleetColumn::state, AssetControlFleetColumn::subscription};
        QCOMPARE(table.shownColumns(), initial);
        QCOMPARE(table.gridWidth(), 318 + 218 + 200 + 144);

        table.toggleColumn(QStringLiteral("meters"));
        QCOMPARE(table.shownColumns().last(), AssetControlFleetColumn::meters);
        // Toggling takes a shown column out and puts a hidden one at the end, so a column toggled
        // twice loses its old place. Each change is saved to the workspace's view settings without
        // a separate step.
        table.toggleColumn(QStringLiteral("allocation"));
        QCOMPARE(table.shownColumns(),
                 QList({AssetControlFleetColumn::state, AssetControlFleetColumn::subscription,
                        AssetControlFleetColumn::meters}));
        QCOMPARE(ws().viewSettings().tableColumns, table.shownColumns());
        for (const char* name : {"allocation", "device", "serial", "categories"})
            table.toggleColumn(QString::fromLatin1(name));
        // With allocation back there are seven columns. The width was 880 with the first three, so
        // meters, device, serial and categories add 668 between them.
        QCOMPARE(table.gridWidth(), 1548);
        // An unknown column name is ignored, leaving the seven columns as they were.
        table.toggleColumn(QStringLiteral("nonsense"));
        QCOMPARE(table.shownColumns().size(), 7);

        // The arranged order applies only on Apply.
        table.beginArrange();
        // Resetting puts the initial three columns into the draft alone; the table goes on showing
        // its seven.
        table.resetDraft();
        QCOMPARE(table.draft(), initial);
        QCOMPARE(table.shownColumns().size(), 7);
        table.moveDraft(0, 2);
        // The first move takes allocation from place 0 to 2, giving state, subscription,
        // allocation. This one aims past the end and is ignored: had it been cut back to the last
        // place, state would have moved there and subscription would lead.
        table.moveDraft(0, 5);
        QCOMPARE(table.draft(),
                 QList({AssetControlFleetColumn::state, AssetControlFleetColumn::subscription,
                        AssetControlFleetColumn::allocation}));
        // Applying replaces the shown columns as a whole, so the table goes from seven to the
        // draft's three. The draft can still be read afterwards.
        table.applyDraft();
        QCOMPARE(table.shownColumns(), table.draft());
        QCOMPARE(ws().viewSettings().tableColumns, table.draft());

        QVERIFY(!table.compact());
        QCOMPARE(table.rowHeight(), 80.0);
        table.toggleCompact();
        QVERIFY(ws().viewSettings().compactTable);
        QCOMPARE(table.rowHeight(), 64.0);
        table.setTextScale(1.5);
        QCOMPARE(table.rowHeight(), 96.0);
        table.toggleCompact();
        QCOMPARE(table.rowHeight(), 120.0);
        // A row is 80 high, or 64 when compact, times the text scale: 64 × 1.5 = 96 and 80 × 1.5 =
        // 120. A scale below 1 does not shrink it, so 0.8 gives 80 and not 64.
        table.setTextScale(0.8);
        QCOMPARE(table.rowHeight(), 80.0);
    }

    void theSelectLoadedBoxAndTheCopyMenu()
    {
        open();
        AssetControlFleetTableState table;
        table.setWorkspace(&ws());
        QSignalSpy messages(&table, &AssetControlFleetTableState::message);
        const QList<AssetControlAsset> items = ws().page()->items;
        QCOMPARE(table.loadedCheckState(), int(Qt::Unchecked));
        table.toggle(items.at(1).id, true);
        QCOMPARE(table.loadedCheckState(), int(Qt::PartiallyChecked));
        QCOMPARE(table.selectionText(), QStringLiteral("1 of %1 loaded selected").arg(items.size()));
        // A tick for an asset that is not loaded is dropped.
        table.toggle(QStringLiteral("987654321"), true);
        QCOMPARE(table.selectedCount(), 1);
        // From a partly ticked list the box ticks all loaded assets; pressed again with all of
        // them ticked, it clears them.
        table.changeLoaded();
        QCOMPARE(table.loadedCheckState(), int(Qt::Checked));
        QCOMPARE(table.selectedCount(), int(items.size()));
        table.changeLoaded();
        QCOMPARE(table.loadedCheckState(), int(Qt::Unchecked));

        table.toggle(items.at(0).id, true);
        table.toggle(items.at(2).id, true);
        table.copySelection(QStringLiteral("reference"));
        // The expected text is built from the page's items, and the message counts the references
        // copied, not the rows ticked.
        const QStringList references =
            acmarks::identifiers(items, {items.at(0).id, items.at(2).id}, QStringLiteral("reference"));
        QVERIFY(!references.isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->text(), references.join(QLatin1Char('\n')));
        QCOMPARE(messages.last().first().toString(),
                 QString::number(references.size()) + QStringLiteral(" references copied."));
        QVERIFY(table.loadedText().endsWith(QStringLiteral(" loaded · more available")));
    }
};

// Hands the test out as a plain QObject, so that the caller needs no definition of the class. As
// the class with its Q_OBJECT lives in this source file, its moc output is included at the very
// end, after the definition.
std::unique_ptr<QObject> makeAssetControlCollectionTest()
{
    return std::make_unique<TestAssetControlCollection>();
}

} // namespace vantorel

#include "test_asset_control_collection.moc"
