// The hierarchy panel's state, the status and filter menu's state, the scope heading and the
// summary and chips over a workspace against the simulator on the fake clock: expanding with its
// grow-in, the search holding rows open, the presentations and their fallback, the crumbs, the
// menu that acts only for the run it opened in, the segment counts, the chips and the age.
#include "asset_control_views_tests.h"

#include "../asset_control/asset_control_workspace_fixture.h"

#include "asset_control/ui/asset_control_filter_state.h"
#include "asset_control/ui/asset_control_hierarchy_state.h"
#include "asset_control/ui/asset_control_scope_heading_state.h"
#include "asset_control/ui/asset_control_summary_state.h"

#include <QSignalSpy>

namespace vantorel {

using namespace testing;
using namespace std::chrono_literals;

namespace {

// Gives the keys in row order, so one comparison with a list checks which rows are there and how
// they are sorted.
template <typename Row>
QStringList keysOf(const KeyedListModel<Row>& model)
{
    QStringList keys;
    for (const Row& row : model.rows())
        keys.append(row.key());
    return keys;
}

// Finds a row by key, or null when the model has none. The pointer leads into the model's own
// rows, so it holds only until they are rebuilt; the tests look a row up again after a step that
// changes the panel.
template <typename Row>
const Row* rowOf(const KeyedListModel<Row>& model, const QString& key)
{
    for (const Row& row : model.rows())
        if (row.key() == key)
            return &row;
    return nullptr;
}

} // namespace

// Each test changes the simulator's ledger first where it needs to, then calls open() and gives
// the workspace to the states it checks. The states share that one workspace, so an action on one
// can be read back from another or from ws(). Requests started directly on the workspace are
// waited for with Pending and settle() before the next check.
class TestAssetControlHierarchyState : public AssetControlWorkspaceFixture
{
    Q_OBJECT

    const AssetControlScope* node(const QString& key)
    {
        // Reads the nodes as they stand at the call, so null also means that the node has been
        // filtered out by a client status.
        for (const AssetControlScope& scope : ws().scopeNodes())
            if (scope.key() == key)
                return &scope;
        return nullptr;
    }

    /// A shown site whose customer and client are shown too.
    const AssetControlScope* deepSite()
    {
        // The first site whose parent is among the nodes wins. The tests ask for it rather than
        // name a fixed key, so they do not depend on which sites the simulator makes.
        for (const AssetControlScope& scope : ws().scopeNodes())
            if (scope.type() == QLatin1String("site") && node(scope.parentKey()))
                return &scope;
        return nullptr;
    }

    // The site is a pointer into the workspace's nodes, while the two keys are strings of their
    // own. Both keys stay empty when no site was found, so a test checks the site before it uses
    // them.
    struct Way
    {
        const AssetControlScope* site = nullptr;
        QString customer;
        QString client;
    };
    /// A deep site with the keys of its customer and client.
    Way wayToDeepSite()
    {
        Way way{deepSite(), {}, {}};
        if (way.site) {
            way.customer = way.site->parentKey();
            // The customer needs no null check here, because deepSite() returns a site only after
            // it has found that parent.
            way.client = node(way.customer)->parentKey();
        }
        return way;
    }

    // Waits until the change is through before the caller looks at any state. With
    // preserveCategory left false the category goes back to "all", which the test on clearing the
    // scope relies on.
    void changeScope(const AssetControlScope& scope, bool preserveCategory = false)
    {
        Pending<void> change(ws().changeScope(scope, preserveCategory));
        change.get(waitMs);
        settle();
    }

private slots:
    void initTestCase() { setUpRig(); }
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    void expandingGrowsTheChildrenInOnceEachTime()
    {
        open();
        AssetControlHierarchyState state;
        state.setWorkspace(&ws());
        const auto [site, customer, client] = wayToDeepSite();
        QVERIFY(site);
        const AssetControlTreeRow* clientRow = rowOf(*state.treeRows(), client);
        QVERIFY(clientRow);
        QVERIFY(clientRow->expandable);
        QVERIFY(!clientRow->open);
        // The count of customers leads the subtitle, and this client has exactly one. What follows
        // the dot is left open, since it depends on the simulator's sites and assets.
        QVERIFY2(clientRow->subtitle.startsWith(QStringLiteral("1 cust · ")), qPrintable(clientRow->subtitle));
        QVERIFY(!state.allSubtitle().isEmpty());

        state.toggleExpanded(client);
        const AssetControlTreeRow* customerRow = rowOf(*state.treeRows(), customer);
        QVERIFY(customerRow);
        QCOMPARE(customerRow->level, 1);
        // The place among the rows that are growing in, counted from 0. This client has one
        // customer, so that customer is the first.
        QCOMPARE(customerRow->growIndex, 0);
        // The token joins the number of the opening with the row's key. Opening the client is
        // number 1, opening the customer number 2 and opening the client again number 3; closing
        // it in between takes no number, which is why the last check expects grow-3.
        QCOMPARE(customerRow->growToken, QStringLiteral("grow-1-") + customer);
        // A token can be claimed once. The second claim fails, so a row that is drawn again within
        // the same opening does not play its grow-in twice.
        QVERIFY(state.claimGrow(customerRow->growToken));
        QVERIFY(!state.claimGrow(customerRow->growToken));
        QVERIFY(rowOf(*state.treeRows(), client)->open);

        // The customer's sites come in below it; only they rise in now, the customer no more.
        state.toggleExpanded(customer);
        const AssetControlTreeRow* siteRow = rowOf(*state.treeRows(), site->key());
        QVERIFY(siteRow);
        QCOMPARE(siteRow->level, 2);
        QVERIFY(siteRow->growIndex >= 0);
        // An index of -1 marks a row that is not growing in. The customer was shown before this
        // opening, so it must have lost the 0 it had above.
        QCOMPARE(rowOf(*state.treeRows(), customer)->growIndex, -1);

        // Closed and opened again, the client's children play again under a new token.
        state.toggleExpanded(client);
        // Closing takes the children out of the model; they are not kept as hidden rows.
        QVERIFY(!rowOf(*state.treeRows(), customer));
        state.toggleExpanded(client);
        QCOMPARE(rowOf(*state.treeRows(), customer)->growToken, QStringLiteral("grow-3-") + customer);
    }

    void aSearchHoldsTheWayToItsMatchesOpen()
    {
        open();
        AssetControlHierarchyState state;
        state.setWorkspace(&ws());
        const auto [site, customer, client] = wayToDeepSite();
        QVERIFY(site);
        // The build counters are noted after the first build, so the later checks measure just
        // what the search and the status change cause.
        const int totalsBefore = state.tables().totalsBuilds();
        const int childrenBefore = state.tables().childrenBuilds();

        // Blanks around the text and upper case must not matter, so the padded and capitalised
        // name still has to find the site.
        state.setSearchText(QStringLiteral("  ") + site->name().toUpper() + QStringLiteral(" "));
        const QStringList shown = keysOf(*state.treeRows());
        QVERIFY2(shown.contains(site->key()), qPrintable(shown.join(u',')));
        // The tree is a flat list in which a parent stands before its children, so the order of
        // the indexes shows the nesting.
        QVERIFY(shown.indexOf(client) < shown.indexOf(customer));
        QVERIFY(shown.indexOf(customer) < shown.indexOf(site->key()));
        // A held row is open because a match lies below it, not because the user opened it. The
        // site is the match itself and has nothing below it to show, so it is not held.
        QVERIFY(rowOf(*state.treeRows(), client)->held);
        QVERIFY(rowOf(*state.treeRows(), client)->open);
        QVERIFY(rowOf(*state.treeRows(), customer)->held);
        QVERIFY(!rowOf(*state.treeRows(), site->key())->held);
        // A held chevron does nothing.
        state.toggleExpanded(client);
        // The toggle must not be stored either. If it were, the client would still stand open once
        // the search is cleared, and the check for the customer's absence further down would fail.
        QVERIFY(!ws().expandedKeys().contains(client));
        QCOMPARE(state.treeEmptyText(), QString());

        state.setSearchText(QStringLiteral("zz no such node "));
        QVERIFY(keysOf(*state.treeRows()).isEmpty());
        // The sentence quotes the trimmed text: the blank typed after "node" does not appear
        // inside the quotation marks.
        QCOMPARE(state.treeEmptyText(), QStringLiteral("No clients, customers or sites match “zz no such node”."));

        // Keystrokes rebuild the rows, never the totals or the children.
        QCOMPARE(state.tables().totalsBuilds(), totalsBefore);
        QCOMPARE(state.tables().childrenBuilds(), childrenBefore);

        state.setSearchText(QString());
        // With the search gone the tree falls back to the user's own expanded keys. The client was
        // never among them, so its customer disappears while the client stays as a root.
        QVERIFY(!keysOf(*state.treeRows()).contains(customer));
        QVERIFY(keysOf(*state.treeRows()).contains(client));

        // Another status is another count in every total; the nodes stay as they were.
        Pending<void> status(ws().changeStatus(AssetControlStatus::all));
        status.get(waitMs);
        settle();
        QVERIFY(state.tables().totalsBuilds() > totalsBefore);
        QCOMPARE(state.tables().childrenBuilds(), childrenBefore);
        // Under the status "all" the label has no status word, so it ends in plain "assets" where
        // it said "active assets" before.
        QVERIFY2(rowOf(*state.treeRows(), client)->subtitle.endsWith(QStringLiteral(" assets"))
                     && !rowOf(*state.treeRows(), client)->subtitle.contains(QStringLiteral("active")),
                 qPrintable(rowOf(*state.treeRows(), client)->subtitle));
    }

    void thePresentationsFollowTheScope()
    {
        open();
        AssetControlHierarchyState state;
        state.setWorkspace(&ws());
        AssetControlScopeHeadingState heading;
        heading.setWorkspace(&ws());
        const AssetControlScope* site = deepSite();
        QVERIFY(site);
        // A copy, because the pointer leads into the workspace's nodes and the steps below change
        // the scope and the settings while still needing the site.
        const AssetControlScope siteScope = *site;
        const QString customer = site->parentKey();
        const QString client = node(customer)->parentKey();

        heading.chooseMode(QStringLiteral("columns"));
        // The heading and the panel do not know each other. The choice is written to the
        // workspace's view settings, and both read it from there.
        QCOMPARE(state.mode(), QStringLiteral("columns"));
        QCOMPARE(heading.selectedMode(), QStringLiteral("columns"));
        QCOMPARE(ws().viewSettings().hierarchyMode, QStringLiteral("columns"));
        // With the whole fleet in scope just the roots have a column. Further columns appear as
        // the scope goes down, so the site below brings the count to three.
        QCOMPARE(keysOf(*state.columns()), QStringList{QStringLiteral("column-0")});
        QCOMPARE(keysOf(*state.columnRows(0)).first(), QStringLiteral("all"));

        changeScope(siteScope);
        QCOMPARE(keysOf(*state.columns()), (QStringList{"column-0", "column-1", "column-2"}));
        QCOMPARE(state.columns()->rows().at(2).header, QStringLiteral("SITES"));
        QVERIFY(rowOf(*state.columnRows(0), client)->onPath);
        QVERIFY(rowOf(*state.columnRows(1), customer)->onPath);
        QVERIFY(rowOf(*state.columnRows(2), siteScope.key())->selected);
        // The last column holds the site's siblings too, and none of them may be marked. Exactly
        // the row of the scope itself lies on the path.
        for (const AssetControlListRow& row : state.columnRows(2)->rows())
            QCOMPARE(row.onPath, row.nodeKey == siteScope.key());

        heading.chooseMode(QStringLiteral("list"));
        // A site has nothing below it, so the list stays on the customer's sites with the site
        // selected among them, and the crumbs end at the customer.
        QCOMPARE(keysOf(*state.drillCrumbs()), (QStringList{"all", client, customer}));
        QVERIFY(rowOf(*state.drillRows(), siteScope.key())->selected);
        QVERIFY(!rowOf(*state.drillRows(), siteScope.key())->totals.isEmpty());

        // The heading names the site and walks up to its client; a crumb goes there.
        QCOMPARE(heading.title(), siteScope.label());
        QVERIFY(heading.scoped());
        QCOMPARE(heading.clearTooltip(), QStringLiteral("Clear scope: ") + siteScope.label());
        QCOMPARE(keysOf(*heading.crumbs()), (QStringList{"all", client, customer}));
        QCOMPARE(heading.crumbs()->rows().first().label, QStringLiteral("All assets"));
        // The count stands in its own string with its leading blanks and bracket, so the tooltip
        // can be the title and the count simply put together.
        QVERIFY(heading.matchingCount().startsWith(QStringLiteral("  (")));
        QCOMPARE(heading.titleTooltip(), heading.title() + heading.matchingCount());
        heading.chooseCrumb(customer);
        settle();
        QCOMPARE(ws().scope().key(), customer);
        // The crumbs are the same as for the site. A customer with sites becomes the level that is
        // listed, so it is the last crumb itself, and its sites are again the rows.
        QCOMPARE(keysOf(*state.drillCrumbs()), (QStringList{"all", client, customer}));
        QVERIFY(rowOf(*state.drillRows(), siteScope.key()));

        // Collapsed, no button is selected; a mode brings the panel back.
        state.collapse();
        QVERIFY(!ws().viewSettings().hierarchyVisible);
        // The stored mode is not what the buttons show while the panel is hidden: selectedMode()
        // is empty until a mode is chosen, and that choice also makes the panel visible.
        QCOMPARE(heading.selectedMode(), QString());
        heading.chooseMode(QStringLiteral("tree"));
        QVERIFY(ws().viewSettings().hierarchyVisible);
        QCOMPARE(heading.selectedMode(), QStringLiteral("tree"));
    }

    void clearingTheScopeKeepsTheCategoryAndACrumbResetsIt()
    {
        open();
        AssetControlScopeHeadingState heading;
        heading.setWorkspace(&ws());
        // Copied out of the workspace's nodes, since the same site is used again after the scope
        // has changed twice.
        const AssetControlScope site = *deepSite();
        changeScope(site);
        Pending<void> category(ws().changeCategory(QStringLiteral("uncategorised")));
        category.get(waitMs);
        settle();
        // This path keeps the category, unlike the "all" crumb further down, although both end at
        // the whole fleet.
        heading.clearScope();
        settle();
        QCOMPARE(ws().scope(), AssetControlScope::all());
        QCOMPARE(ws().category(), QStringLiteral("uncategorised"));
        QVERIFY(!heading.scoped());
        QCOMPARE(heading.crumbs()->rowCount(), 0);

        changeScope(site);
        // Going back to the site has reset the category, so it has to be chosen again before the
        // crumb's own reset can be seen.
        QCOMPARE(ws().category(), QStringLiteral("all"));
        Pending<void> again(ws().changeCategory(QStringLiteral("uncategorised")));
        again.get(waitMs);
        settle();
        heading.chooseCrumb(QStringLiteral("all"));
        settle();
        QCOMPARE(ws().scope(), AssetControlScope::all());
        QCOMPARE(ws().category(), QStringLiteral("all"));
    }

    void withoutCategoriesTheCategoriesModeShowsTheTree()
    {
        // The ledger is changed before open(), so the workspace starts with the feature already
        // off.
        rig().set([](sim::AssetControlLedger& ledger) { ledger.features.categories = false; });
        open();
        AssetControlHierarchyState state;
        state.setWorkspace(&ws());
        AssetControlScopeHeadingState heading;
        heading.setWorkspace(&ws());
        QCOMPARE(heading.modes(), (QStringList{"tree", "columns", "list"}));
        heading.chooseMode(QStringLiteral("categories"));
        // The choice is stored as it was made, and just the mode that is shown falls back to the
        // tree. The setting is not rewritten by the fallback.
        QCOMPARE(ws().viewSettings().hierarchyMode, QStringLiteral("categories"));
        QCOMPARE(state.mode(), QStringLiteral("tree"));
        QCOMPARE(heading.selectedMode(), QStringLiteral("tree"));
        QVERIFY(!state.categoriesOffered());
        QCOMPARE(state.treeCategories()->rowCount(), 0);
        QVERIFY(state.treeRows()->rowCount() > 0);
    }

    void theCategoriesSectionOpensWithAFilter()
    {
        open();
        AssetControlHierarchyState state;
        state.setWorkspace(&ws());
        QVERIFY(state.categoriesOffered());
        QVERIFY(!state.categoriesOpen());
        QCOMPARE(state.treeCategories()->rowCount(), 0);
        QVERIFY(ws().categories());
        // Copied, because choosing a category makes the workspace read again while the id and the
        // name are still needed below.
        const AssetControlCategory first = ws().categories()->items.first();

        state.chooseCategory(first.id);
        settle();
        QVERIFY(state.categoryFiltered());
        QVERIFY(state.categoriesOpen());
        // The two fixed rows come before the categories from the server, so the first two keys are
        // known whatever the simulator holds.
        QCOMPARE(keysOf(*state.treeCategories()).mid(0, 2), (QStringList{"all", "uncategorised"}));
        QVERIFY(rowOf(*state.treeCategories(), first.id)->selected);
        state.toggleCategories();
        // The filter opens the section but does not hold it open: the user can still close it, and
        // then its rows leave the model.
        QVERIFY(!state.categoriesOpen());
        QCOMPARE(state.treeCategories()->rowCount(), 0);

        // The categories presentation searches the names; the two fixed rows always stay.
        state.setSearchText(first.name.toUpper());
        // categoryRows() belongs to the categories presentation and is filled even though the
        // section in the tree has just been closed.
        QVERIFY(keysOf(*state.categoryRows()).contains(first.id));
        state.setSearchText(QStringLiteral("no category is named this"));
        QCOMPARE(keysOf(*state.categoryRows()), (QStringList{"all", "uncategorised"}));
        // The count comes from the server's reply and not from the rows that match, so a search
        // that finds nothing leaves it unchanged.
        QCOMPARE(rowOf(*state.categoryRows(), QStringLiteral("all"))->count,
                 QString::number(ws().categories()->allCount));
    }

    // A failed category read leaves the counts out and says so where the categories would be.
    void failedCategoriesShowTheSentenceAndNoCounts()
    {
        // Set before open(), so that the first read of the categories is already the one that
        // fails.
        rig().sim().control().failEndpoint(categoriesPath, 500);
        open();
        AssetControlHierarchyState state;
        state.setWorkspace(&ws());
        QVERIFY(!ws().categories());
        QCOMPARE(state.categoriesNote(), QString::fromUtf8(AssetControlWorkspace::countsFailed));
        QCOMPARE(keysOf(*state.categoryRows()), (QStringList{"all", "uncategorised"}));
        // An unknown count is an empty string. A "0" here would tell the user that there are no
        // assets.
        for (const AssetControlCategoryRow& row : state.categoryRows()->rows())
            QCOMPARE(row.count, QString());
        AssetControlSummaryState summary;
        summary.setWorkspace(&ws());
        QCOMPARE(summary.summaryError(), QString::fromUtf8(AssetControlWorkspace::countsFailed));
        QVERIFY(summary.summaryShown());
    }

    void theMenuActsOnlyForTheRunItOpenedIn()
    {
        open();
        AssetControlFilterState filters;
        filters.setWorkspace(&ws());
        // The default status is "active", and that alone counts as narrowed although no client
        // status is hidden. Choosing "assetAll" below takes the mark away.
        QVERIFY(filters.narrowed());
        QCOMPARE(filters.triggerTooltip(),
                 QStringLiteral("Hierarchy and asset filters. Asset subscription: Active. "
                                "Client statuses: Active, Inactive, Suspended, Trial, Closed."));
        filters.openMenu();
        // Rows are found by the entry's name, while chooseEntry() takes a different word such as
        // "assetAll" or "clientClosed".
        QVERIFY(rowOf(*filters.menuEntries(), QStringLiteral("asset-control-hierarchy-filter-active"))->ticked);
        QVERIFY(rowOf(*filters.menuEntries(), QStringLiteral("asset-control-client-status-4"))->enabled);
        QVERIFY(!rowOf(*filters.menuEntries(), QStringLiteral("asset-control-filter-update-note")));
        filters.chooseEntry(QStringLiteral("assetAll"));
        settle();
        QCOMPARE(ws().status(), AssetControlStatus::all);
        QVERIFY(!filters.narrowed());

        // A menu opened before the workspace started again does nothing.
        filters.openMenu();
        Pending<void> restart(ws().initialize());
        restart.get(waitMs);
        settle();
        filters.chooseEntry(QStringLiteral("clientClosed"));
        settle();
        QVERIFY(ws().effectiveVisibility().isDefault());

        filters.openMenu();
        filters.chooseEntry(QStringLiteral("clientClosed"));
        settle();
        // The mask has one bit for each client status. Closed is number 4, so hiding it leaves
        // bits 0 to 3 for Active, Inactive, Suspended and Trial: 1 + 2 + 4 + 8 = 15.
        QCOMPARE(ws().effectiveVisibility().clientStatusMask(), 15);
        QVERIFY(filters.narrowed());
        QVERIFY(
            filters.triggerTooltip().endsWith(QStringLiteral("Client statuses: Active, Inactive, Suspended, Trial.")));
        filters.openMenu();
        QVERIFY(!rowOf(*filters.menuEntries(), QStringLiteral("asset-control-client-status-4"))->ticked);
        filters.chooseEntry(QStringLiteral("sites"));
        settle();
        // Deactivated sites are a switch of their own. Hiding them must leave the mask at 15, or
        // the closed clients would come back.
        QVERIFY(!ws().effectiveVisibility().showDeactivatedSites());
        QCOMPARE(ws().effectiveVisibility().clientStatusMask(), 15);
    }

    // Hiding a client's status sends its site's scope back to the whole fleet; showing it again
    // does not bring the site back.
    void showingAClientStatusAgainKeepsTheWholeFleet()
    {
        // Gives client 2 the status 4, which is Closed, before the workspace reads its nodes.
        // Hiding closed clients then takes away exactly the branch that the scope below is in.
        rig().set([](sim::AssetControlLedger& ledger) { ledger.clientStatuses[2] = QStringLiteral("4"); });
        open();
        AssetControlFilterState filters;
        filters.setWorkspace(&ws());
        const AssetControlScope* site = nullptr;
        for (const AssetControlScope& scope : ws().scopeNodes())
            if (scope.type() == QLatin1String("site") && scope.parentKey() == QLatin1String("customer:2"))
                site = &scope;
        QVERIFY(site);
        changeScope(*site);
        // The same entry turns the status off here and on again further down, so the two halves of
        // the test differ just in what was in force before.
        filters.openMenu();
        filters.chooseEntry(QStringLiteral("clientClosed"));
        settle();
        QCOMPARE(ws().scope(), AssetControlScope::all());
        QVERIFY(!node(QStringLiteral("client:2")));
        filters.openMenu();
        filters.chooseEntry(QStringLiteral("clientClosed"));
        settle();
        QVERIFY(ws().effectiveVisibility().isDefault());
        QVERIFY(node(QStringLiteral("client:2")));
        QCOMPARE(ws().scope(), AssetControlScope::all());
    }

    void withoutServerFilteringOnlyTheStatusActs()
    {
        rig().set([](sim::AssetControlLedger& ledger) { ledger.features.hierarchyVisibility = false; });
        open();
        AssetControlFilterState filters;
        filters.setWorkspace(&ws());
        filters.openMenu();
        QVERIFY(rowOf(*filters.menuEntries(), QStringLiteral("asset-control-filter-update-note")));
        // Notes and headings in the menu are passed over by their kind. Among the choices, those
        // for the asset status must be enabled and the others disabled.
        for (const AssetControlFilterEntry& entry : filters.menuEntries()->rows())
            if (entry.kind == QLatin1String("choice"))
                QCOMPARE(entry.enabled, entry.name.startsWith(QStringLiteral("asset-control-hierarchy-filter-")));
        // A disabled entry can still be passed to chooseEntry(), so the state itself has to refuse
        // it.
        filters.chooseEntry(QStringLiteral("clientActive"));
        settle();
        QVERIFY(ws().effectiveVisibility().isDefault());
        filters.chooseEntry(QStringLiteral("assetDeactivated"));
        settle();
        QCOMPARE(ws().status(), AssetControlStatus::deactivated);
    }

    void theSegmentsCountThePage()
    {
        open();
        AssetControlFilterState filters;
        filters.setWorkspace(&ws());
        QCOMPARE(keysOf(*filters.segments()), (QStringList{"all", "active", "deactivated", "activation_ready"}));
        const AssetControlStatusCounts& counts = ws().page()->counts;
        qint64 sum = 0;
        for (const AssetControlStatusSegment& segment : filters.segments()->rows()) {
            const AssetControlStatus status = assetControlStatusFromWire(segment.wire);
            QCOMPARE(segment.badge, QString::number(counts.value(status)));
            QCOMPARE(segment.selected, status == AssetControlStatus::active);
            // "all" is left out of the sum because it is the total. Its badge must equal active,
            // deactivated and activation ready added up, so no asset is counted twice or left out.
            if (status != AssetControlStatus::all)
                sum += counts.value(status);
        }
        QCOMPARE(rowOf(*filters.segments(), QStringLiteral("all"))->badge, QString::number(sum));
        // The status in force again reads nothing.
        const int lists = rig().requests(assetsPath);
        filters.chooseStatus(QStringLiteral("active"));
        // Posted work is run first, so that a request caused by the choice would already be in the
        // count that is compared.
        settlePostedWork();
        QCOMPARE(rig().requests(assetsPath), lists);
        filters.chooseStatus(QStringLiteral("activation_ready"));
        settle();
        QCOMPARE(ws().status(), AssetControlStatus::activationReady);
        QVERIFY(rowOf(*filters.segments(), QStringLiteral("activation_ready"))->selected);
    }

    void theChipsListAndRemoveTheFilters()
    {
        open();
        AssetControlSummaryState summary;
        summary.setWorkspace(&ws());
        QCOMPARE(summary.chips()->rowCount(), 0);
        QVERIFY(!summary.clearAllShown());

        Pending<void> status(ws().changeStatus(AssetControlStatus::all));
        status.get(waitMs);
        settle();
        QCOMPARE(keysOf(*summary.chips()), QStringList{QStringLiteral("status")});
        QCOMPARE(summary.chips()->rows().first().text, QStringLiteral("Status: All assets"));
        // One chip over the whole fleet can be removed by itself, so "Clear all" is not offered.
        // It takes a second chip, as with the search below, or a scope besides the one chip.
        QVERIFY(!summary.clearAllShown());

        ws().searchChanged(QStringLiteral("  pump "));
        // The chip appears as soon as the text changes, before the clock has moved, and it shows
        // the text without its blanks.
        QCOMPARE(keysOf(*summary.chips()), (QStringList{"search", "status"}));
        QCOMPARE(summary.chips()->rows().first().text, QStringLiteral("Search: “pump”"));
        QVERIFY(summary.clearAllShown());
        summary.removeChip(QStringLiteral("search"));
        QCOMPARE(ws().searchText(), QString());
        // Moves the clock on so that what the two changes of the search text left waiting can run
        // now and not in the middle of the next step.
        m_clock->advance(300ms);
        settle();

        summary.removeChip(QStringLiteral("status"));
        settle();
        QCOMPARE(ws().status(), AssetControlStatus::active);
        QCOMPARE(summary.chips()->rowCount(), 0);

        // One chip under a client scope offers Clear all, which takes both back.
        changeScope(*node(deepSite()->parentKey()));
        // No category has this id, so the chip has no name to show and falls back to "Selected
        // category".
        Pending<void> category(ws().changeCategory(QStringLiteral("999999")));
        category.get(waitMs);
        settle();
        QCOMPARE(summary.chips()->rows().first().text, QStringLiteral("Category: Selected category"));
        QVERIFY(summary.clearAllShown());
        summary.clearAll();
        settle();
        QCOMPARE(ws().scope(), AssetControlScope::all());
        QCOMPARE(ws().category(), QStringLiteral("all"));
        QCOMPARE(summary.chips()->rowCount(), 0);
    }

    // The indicator is told of the feed's state itself, not only on the workspace's changes.
    void theLiveIndicatorFollowsTheFeed()
    {
        open();
        AssetControlSummaryState summary;
        summary.setWorkspace(&ws());
        QVERIFY(waitUntil([&] { return summary.liveConnected(); }, waitMs));
        settle();
        // Made after the feed is connected and the work has settled, so the count starts at zero
        // for the drop.
        QSignalSpy changes(&summary, &AssetControlSummaryState::changed);
        int toldAtTheDrop = -1;
        // Qt calls the slots of a signal in the order they were connected. The summary connected
        // itself in setWorkspace(), so it has had its turn when this lambda runs and must have
        // announced one change. A summary that waited for the workspace's own change would give 0.
        // The start value -1 keeps the first drop's count from being overwritten by the
        // reconnection.
        connect(ws().liveUpdates(), &AssetControlLiveUpdates::connectedChanged, this, [&] {
            if (toldAtTheDrop < 0)
                toldAtTheDrop = int(changes.count());
        });
        rig().sim().control().run([](sim::PlatformSimulator& s) { s.streams().assetControlFeed().dropAll(); });
        QVERIFY(waitUntil([&] { return !summary.liveConnected(); }, waitMs));
        QCOMPARE(toldAtTheDrop, 1);
        // The indicator stays visible while the feed is down; what changes is whether it shows a
        // connection.
        QVERIFY(summary.liveShown());
        // The feed waits on the fake clock before it connects again, so without this step the wait
        // below would run out.
        m_clock->advance(1s);
        QVERIFY(waitUntil([&] { return summary.liveConnected(); }, waitMs));
        m_clock->advance(300ms);
        settle();
        // The lambda refers to local variables but is tied to the test object, which outlives this
        // function. Left connected, a later change of the feed would write to variables that are
        // gone.
        disconnect(ws().liveUpdates(), nullptr, this, nullptr);
    }

    void theSummaryTellsTheListsAge()
    {
        open();
        AssetControlSummaryState summary;
        // The summary has to read the clock the test moves. It is set before the workspace so that
        // the first age is already worked out from it.
        summary.setClock(*m_clock);
        summary.setWorkspace(&ws());
        QVERIFY(summary.summaryShown());
        QCOMPARE(summary.freshness(), QStringLiteral("Updated just now"));
        const AssetControlSummary& counts = *ws().summary();
        QCOMPARE(summary.facts(),
                 (QStringList{QString::number(counts.tracked) + QStringLiteral(" with tracker"),
                              QString::number(counts.notTracked) + QStringLiteral(" without tracker"),
                              QString::number(counts.installed) + QStringLiteral(" installed")}));
        QVERIFY(summary.liveShown());

        // The feed's periodic refresh would read the list again while the clock moves on, and
        // when it lands depends on the network: the age is the list's as first read.
        ws().liveUpdates()->pause();
        // The workspace's minute redraws the age.
        m_clock->advance(60s);
        QCOMPARE(summary.freshness(), QStringLiteral("Updated 1 min ago"));
        // 60 seconds and 89 minutes make 90 minutes since the list was read, and no new read has
        // reset the age on the way.
        m_clock->advance(89min);
        QCOMPARE(summary.freshness(), QStringLiteral("Updated 1 h 30 min ago"));

        summary.refreshList();
        // Checked before settle(), while the read is still under way: the busy text takes the
        // place of the age at once.
        QCOMPARE(summary.freshness(), QStringLiteral("Updating…"));
        QVERIFY(summary.busy());
        settle();
        QCOMPARE(summary.freshness(), QStringLiteral("Updated just now"));
    }
};

// The class is defined in this source file alone, so its maker hands it out as a plain QObject
// that the caller owns.
std::unique_ptr<QObject> makeAssetControlHierarchyStateTest()
{
    return std::make_unique<TestAssetControlHierarchyState>();
}

} // namespace vantorel

#include "test_asset_control_hierarchy_state.moc"
