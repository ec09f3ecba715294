/*
 * Drives the fleet panel over a fake client and a fake clock and checks its list, chips, filters
 * and selection, and which rows the list, table and tree report when dots blink. Choices made on
 * the panel are stored in the screen's filters and selection, so tests change one and read the
 * other. Stream messages go in through the client's last socket; delayed saves and blink phases
 * come from advancing the clock, after which posted work is settled before the models are read.
 * Each panel test has its own screen and fleet, and only the last one calls a plain function
 * without them.
 */
#include "core/isolated_text.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/fleet/map_asset_sort.h"
#include "live_map/fleet/map_fleet_table_state.h"
#include "live_map/fleet/map_fleet_tree_view.h"
#include "live_map/fleet_panel/fleet_panel_state.h"
#include "live_map/fleet_panel/fleet_tree_scope.h"
#include "live_map_screen/screen_harness.h"
#include "support/settle_posted_work.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <random>

using namespace std::chrono_literals;

namespace vantorel::testing {

namespace {

// Writes the rows as short strings, so that one comparison covers kind, key and order:
// "h:category:3" for a header, "a:1" for an asset, and the bare kind for other rows, such as
// "empty".
QStringList describe(const FleetAssetListModel& model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex index = model.index(i);
        const QString kind = model.data(index, FleetAssetListModel::KindRole).toString();
        const QString key = model.data(index, FleetAssetListModel::KeyRole).toString();
        out.append(kind == u"header"      ? QStringLiteral("h:") + key
                       : kind == u"asset" ? QStringLiteral("a:") + key
                                          : kind);
    }
    return out;
}

// Gives id, count and the selected mark in one string, such as "no-comms 1 selected", in the order
// the panel lists the chips.
QStringList chipIds(const FleetPanelState& panel)
{
    QStringList out;
    for (const QVariant& chip : panel.quickStatusChips()) {
        const QVariantMap map = chip.toMap();
        out.append(map.value(QStringLiteral("id")).toString() + u' ' + map.value(QStringLiteral("count")).toString()
                   + (map.value(QStringLiteral("selected")).toBool() ? QStringLiteral(" selected") : QString()));
    }
    return out;
}

// Two sites of one customer of the map's client.
// Assets 1 to 5 (R1 to R5) at one site, the dots of the first, second and fourth flashing.
QList<LiveMapAsset> blinkingFleet(qint64 now)
{
    QList<LiveMapAsset> fleet;
    // Entry n belongs to asset n + 1, so "normal" and "no_comms_24_hours" fall on assets 3 and 5,
    // whose dots stay steady. The order matters: the blink tests count on rows 0 and 1 being
    // neighbours and on row 3 standing alone.
    const char* statuses[] = {"active", "immobilised", "normal", "transporting", "no_comms_24_hours"};
    for (int n = 0; n < 5; ++n)
        fleet.append(screenAsset(QString::number(n + 1), now, -27.4 - 0.01 * n, 153.0,
                                 Json{{"reference", "R" + std::to_string(n + 1)}, {"status", statuses[n]},
                                      {"customer_id", 8}, {"customer_name", "Acme"}, {"site_id", 11},
                                      {"site_name", "North"}}));
    return fleet;
}

// Assets 1 and 3 are at North, and the South asset 2 lies between them, so stepping through North
// has something to pass over.
QList<LiveMapAsset> treeFleet(qint64 now)
{
    const Json north{{"site_id", 11}, {"site_name", "North"}, {"customer_id", 8}, {"customer_name", "Acme"}};
    const Json south{{"site_id", 12}, {"site_name", "South"}, {"customer_id", 8}, {"customer_name", "Acme"}};
    return {screenAsset(QStringLiteral("1"), now, -27.4, 153.0, north),
            screenAsset(QStringLiteral("2"), now, -27.5, 153.1, south),
            screenAsset(QStringLiteral("3"), now, -27.6, 153.2, north)};
}

// The key of the site node labelled `label` in the panel's tree of the screen's candidates.
QString siteNodeKey(const FleetPanelState& panel, LiveMapScreenState& screen, const QString& label)
{
    // Walks the tree level by level: nodes are taken from the front and their children put at the
    // back. The first site with the label wins. The shared pointers keep the nodes alive during
    // the walk.
    QList<std::shared_ptr<const MapFleetTreeNode>> pending = panel.treeFor(screen.filteredCandidates()).roots();
    while (!pending.isEmpty()) {
        const std::shared_ptr<const MapFleetTreeNode> node = pending.takeFirst();
        if (node->type() == MapFleetTreeNodeType::site && node->label() == label)
            return node->key();
        pending.append(node->children());
    }
    // An empty key means that no site has this label.
    return {};
}

/// A shown screen over a small fleet, and its panel.
struct PanelFixture
{
    // Declared before the panel, so it outlives the panel, which was given a plain pointer to its
    // screen.
    ScreenHarness h;
    FleetPanelState panel;

    /// `fleet` makes the assets from the fake clock's time; none gives three assets of two
    /// categories and three statuses.
    explicit PanelFixture(std::function<QList<LiveMapAsset>(qint64)> fleetAt = {})
    {
        // The assets take their time from the same fake clock that the screen reads, so they start
        // out fresh whatever the real date is.
        const qint64 now = h.clock.nowMs();
        QList<LiveMapAsset> fleet;
        // Calling an empty std::function throws, so the default fleet is chosen by testing it
        // first.
        if (fleetAt)
            fleet = fleetAt(now);
        else
            fleet = {
                screenAsset(QStringLiteral("1"), now, -27.4, 153.0, {{"categories", {3}}, {"status", "active"}}),
                screenAsset(QStringLiteral("2"), now, -27.5, 153.1, {{"categories", {3, 4}}, {"status", "normal"}}),
                screenAsset(QStringLiteral("3"), now, -27.6, 153.2, {{"status", "no_comms_24_hours"}}),
            };
        h.client.standingFleet = std::move(fleet);
        h.start();
        h.show();
        panel.setScreen(h.screen.get());
    }

    // Reads the screen's filters, where the panel's status choices end up, rather than what the
    // panel displays.
    QSet<QString> statusFilter() const { return h.screen->filters().statusFilter; }
};

} // namespace

class FleetPanelStateTest : public QObject
{
    Q_OBJECT

private slots:
    // The view menu's sort and grouping: the chosen one is marked, a choice reorders the list
    // and counts as a view change, and an unknown name changes nothing.
    void theViewMenuSortsAndGroupsTheList()
    {
        ScreenHarness h;
        const qint64 now = h.clock.nowMs();
        // The ids, references and names give three different orders: 1 2 3 by id, 3 1 2 by
        // reference (A, B, C) and 2 3 1 by name (Alpha, Mid, Zeta). A list left in the wrong order
        // cannot match by chance.
        h.client.standingFleet = QList<LiveMapAsset>{
            screenAsset(QStringLiteral("1"), now, -27.4, 153.0, {{"reference", "B"}, {"name", "Zeta"}}),
            screenAsset(QStringLiteral("2"), now, -27.5, 153.1, {{"reference", "C"}, {"name", "Alpha"}}),
            screenAsset(QStringLiteral("3"), now, -27.6, 153.2, {{"reference", "A"}, {"name", "Mid"}})};
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        // Without groups the list has no header rows, so the strings below show the sort order
        // alone.
        panel.setGrouping(QStringLiteral("none"));
        // Collects the ids of all the marked options, so comparing with a list of one also proves
        // that no second option is marked.
        const auto chosen = [](const QVariantList& options) {
            QStringList ids;
            for (const QVariant& option : options)
                if (option.toMap().value(QStringLiteral("selected")).toBool())
                    ids.append(option.toMap().value(QStringLiteral("id")).toString());
            return ids;
        };
        QCOMPARE(chosen(panel.groupingOptions()), QStringList{QStringLiteral("none")});
        QCOMPARE(chosen(panel.sortOptions()), QStringList{QStringLiteral("reference")});
        QCOMPARE(describe(*panel.rows()), (QStringList{"a:3", "a:1", "a:2"}));
        // Read after the grouping was set, so that only the sort can raise it further.
        const quint64 changes = h.screen->view().viewChangeCount;
        panel.setAssetSort(QStringLiteral("name"));
        QCOMPARE(chosen(panel.sortOptions()), QStringList{QStringLiteral("name")});
        QCOMPARE(describe(*panel.rows()), (QStringList{"a:2", "a:3", "a:1"}));
        QVERIFY(h.screen->view().viewChangeCount > changes);
        // An unknown sort leaves "name" in place and adds no option to the menu.
        panel.setAssetSort(QStringLiteral("colour"));
        QCOMPARE(h.screen->filters().assetSort, QStringLiteral("name"));
        QCOMPARE(panel.sortOptions().size(), MapAssetSort::all().size());
    }

    void theListGroupsTheVisibleAssetsAndCollapsesAGroup()
    {
        PanelFixture f;
        // Asset 2 is in categories 3 and 4 and so is listed twice, and asset 3 has no category and
        // goes under "uncategorised". Three headers and four asset rows make the seven counted at
        // the end of this test.
        QCOMPARE(describe(*f.panel.rows()),
                 (QStringList{"h:category:3", "a:1", "a:2", "h:category:4", "a:2", "h:category:uncategorised", "a:3"}));
        // Collapsing keeps the header and hides the rows under it. Asset 1 disappears from the
        // list, but asset 2 can still be seen under category 4.
        f.panel.toggleGroup(QStringLiteral("category:3"));
        QCOMPARE(describe(*f.panel.rows()),
                 (QStringList{"h:category:3", "h:category:4", "a:2", "h:category:uncategorised", "a:3"}));
        // The collapsed groups travel with the remembered view.
        f.h.clock.advance(LiveMapScreenState::saveDelay);
        settlePostedWork();
        // The view is remembered only after the save delay, so the clock had to pass it and the
        // posted work had to run before this could be read.
        const std::optional<MapViewPreferences> remembered = f.h.remembered();
        QVERIFY(remembered);
        QCOMPARE(remembered->fields().collapsedAssetGroups, QStringList{QStringLiteral("category:3")});
        f.panel.toggleGroup(QStringLiteral("category:3"));
        QCOMPARE(describe(*f.panel.rows()).size(), 7);
    }

    void aRebuildOfTheSameRowsKeepsTheViewsDelegates()
    {
        PanelFixture f;
        // A reset makes a view discard its delegates, while dataChanged lets them stay and read
        // new values. The two spies tell which way the panel took.
        QSignalSpy resets(f.panel.rows(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(f.panel.rows(), &QAbstractItemModel::dataChanged);
        // A stream message maps asset ids to the fields that changed; the other fields of asset 2
        // are not sent.
        f.h.client.lastSocket()->send({{"2", {{"name", "Renamed"}}}});
        f.h.clock.advance(200ms);
        settlePostedWork();
        QCOMPARE(resets.size(), 0);
        QVERIFY(!changes.isEmpty());
        // Row 2 is asset 2 under category 3, after the header in row 0 and asset 1 in row 1. The
        // new name does not move it, because the list is not sorted by name.
        QCOMPARE(f.panel.rows()->data(f.panel.rows()->index(2), FleetAssetListModel::TitleRole).toString(),
                 QStringLiteral("Renamed"));
        // The contrast to the rename: collapsing a group changes which rows there are, and that
        // does reset the model, once.
        f.panel.toggleGroup(QStringLiteral("category:4"));
        QCOMPARE(resets.size(), 1);
    }

    // A blink phase tells the list only which rows' dots flash, and only their colour: the panel
    // builds nothing again and the rows stay.
    void aBlinkPhaseRecoloursOnlyTheFlashingRows()
    {
        PanelFixture f(blinkingFleet);
        // With no headers, row n holds asset n + 1, and the row numbers below depend on that.
        f.panel.setGrouping(QStringLiteral("none"));
        // The grouping's save builds the screen again: done before the phases are watched.
        f.h.clock.advance(LiveMapScreenState::saveDelay);
        settlePostedWork();
        QCOMPARE(describe(*f.panel.rows()), (QStringList{"a:1", "a:2", "a:3", "a:4", "a:5"}));
        // Without a running blink timer the phases below would not come.
        QVERIFY(f.h.screen->runningTimers().contains(QStringLiteral("blink")));
        FleetAssetListModel& rows = *f.panel.rows();
        // Reads the dot's alpha through the model, as a view would; 255 is fully opaque.
        const auto alpha = [&rows](int row) {
            return rows.data(rows.index(row), FleetAssetListModel::StatusColourRole).value<QColor>().alpha();
        };
        QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&rows, &QAbstractItemModel::dataChanged);
        QSignalSpy rebuilt(&f.panel, &FleetPanelState::changed);
        // Two flips cover both directions. The phase at the start is not assumed: the expected one
        // is worked out from the current one.
        for (int flip = 0; flip < 2; ++flip) {
            changes.clear();
            const bool on = !f.h.screen->blinkOn();
            f.h.clock.advance(LiveMapScreenState::blinkInterval);
            QCOMPARE(f.h.screen->blinkOn(), on);
            // Neighbouring flashing rows share one signal: rows 0 and 1 come as one range and row
            // 3 as a range of its own, while the steady row 2 between them is not reported.
            QCOMPARE(changes.size(), 2);
            const QList<int> colourOnly{FleetAssetListModel::StatusColourRole};
            QCOMPARE(changes[0][0].toModelIndex().row(), 0);
            QCOMPARE(changes[0][1].toModelIndex().row(), 1);
            QCOMPARE(changes[0][2].value<QList<int>>(), colourOnly);
            QCOMPARE(changes[1][0].toModelIndex().row(), 3);
            QCOMPARE(changes[1][1].toModelIndex().row(), 3);
            QCOMPARE(changes[1][2].value<QList<int>>(), colourOnly);
            // A flashing dot is opaque in the on phase and fainter in the off phase; the two
            // steady rows checked next are opaque in both.
            for (const int flashing : {0, 1, 3})
                QCOMPARE(alpha(flashing) == 255, on);
            QCOMPARE(alpha(2), 255);
            QCOMPARE(alpha(4), 255);
        }
        QCOMPARE(resets.size(), 0);
        QCOMPARE(rebuilt.size(), 0);
        // A build in the off phase is read in that phase, and the next phase finds its rows anew.
        if (f.h.screen->blinkOn())
            f.h.clock.advance(LiveMapScreenState::blinkInterval);
        QVERIFY(!f.h.screen->blinkOn());
        // Asset 3 in row 2 starts to flash and asset 1 in row 0 stops. The flashing rows go from
        // 0, 1, 3 to 1, 2, 3.
        f.h.client.lastSocket()->send({{"3", {{"status", "active"}}}, {"1", {{"status", "normal"}}}});
        settlePostedWork();
        // Row 2 is already faint, before another phase has come, because the build read its colour
        // in the current off phase.
        QVERIFY(alpha(2) < 255);
        QCOMPARE(alpha(0), 255);
        changes.clear();
        f.h.clock.advance(LiveMapScreenState::blinkInterval);
        // The flashing rows 1, 2 and 3 are now adjacent, so one signal covers them. Row 0 is
        // outside the range, so the rows found before the build are no longer used.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0][0].toModelIndex().row(), 1);
        QCOMPARE(changes[0][1].toModelIndex().row(), 3);
        QCOMPARE(alpha(2), 255);
    }

    // A build of the same rows keeps what the list knew of the dots of the records it kept:
    // after renames, status changes, new positions and the clock passing the ten minutes that
    // demote a moving status (before the controller's sweep writes the record), each phase must
    // tell exactly the rows whose dot flashes.
    void eachPhaseTellsTheRowsThatFlashNow_data()
    {
        // The seed decides both the fleet and the steps, so a failing row can be repeated exactly.
        QTest::addColumn<int>("seed");
        QTest::addColumn<QString>("grouping");
        QTest::addRow("flat, seed 1") << 1 << QStringLiteral("none");
        QTest::addRow("flat, seed 2") << 2 << QStringLiteral("none");
        QTest::addRow("by category, seed 3") << 3 << QStringLiteral("category");
        QTest::addRow("by category, seed 4") << 4 << QStringLiteral("category");
    }

    void eachPhaseTellsTheRowsThatFlashNow()
    {
        QFETCH(int, seed);
        QFETCH(QString, grouping);
        // The standard fixes the numbers this generator gives for a seed. Taking remainders of
        // them, rather than using a library distribution, keeps the run the same with other
        // standard libraries.
        std::mt19937 dice{quint32(seed)};
        // Moving statuses flash until they are demoted; "immobilised" keeps the blink running.
        const char* statuses[] = {"active", "transporting", "pre_started", "normal", "no_comms_24_hours"};
        constexpr int count = 16;
        // The fleet is drawn from the same generator as the later steps, so one more or one fewer
        // draw in here changes the whole run. The captured references are used while the fixture
        // is being constructed.
        PanelFixture f([&dice, &statuses](qint64 now) {
            QList<LiveMapAsset> fleet;
            for (int n = 1; n <= count; ++n) {
                // Asset 1 is always "immobilised", and the messages below leave it out, so at
                // least one dot flashes throughout. The others get a drawn status and one category
                // from 1 to 3, which gives them one row each.
                const Json extra{{"status", n == 1 ? "immobilised" : statuses[dice() % 5]},
                                 {"categories", {1 + int(dice() % 3)}}};
                fleet.append(screenAsset(QString::number(n), now, -27.4 - 0.01 * n, 153.0, extra));
            }
            return fleet;
        });
        f.panel.setGrouping(grouping);
        // The save of the grouping is done here, before the spies exist, so its rebuild is not
        // counted.
        f.h.clock.advance(LiveMapScreenState::saveDelay);
        settlePostedWork();
        FleetAssetListModel& rows = *f.panel.rows();
        QSignalSpy changes(&rows, &QAbstractItemModel::dataChanged);
        QSignalSpy rebuilt(&f.panel, &FleetPanelState::changed);
        QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
        // Counts the steps in which both phases could be compared. It is checked at the end, so
        // that a run which skipped nearly all its steps does not pass.
        int compared = 0;
        for (int step = 0; step < 60; ++step) {
            const QString where = QStringLiteral("step %1").arg(step);
            // About a third of the steps only move the clock, by 5 to 204 seconds. One such step
            // cannot pass ten minutes by itself, so positions grow old over several steps; the
            // remaining steps change assets instead.
            if (dice() % 3 == 0) {
                // Long enough, now and then, to pass the ten minutes of the last positions.
                f.h.clock.advance(std::chrono::seconds(5 + dice() % 200));
            } else {
                Json message = Json::object();
                // Starts at 2 so that asset 1 keeps its status and its dot keeps flashing.
                for (int n = 2; n <= count; ++n) {
                    // Of the eight values, 0 renames, 1 changes the status alone, 2 changes the
                    // status with a position received now, and 3 to 7 leave the asset out. A
                    // status without a position leaves the old receive time, so a moving status
                    // can be demoted soon after it arrives.
                    const int what = int(dice() % 8);
                    const std::string id = std::to_string(n);
                    if (what == 0)
                        message[id] = {{"name", "Asset " + id + " #" + std::to_string(step)}};
                    else if (what == 1)
                        message[id] = {{"status", statuses[dice() % 5]}};
                    else if (what == 2)
                        message[id] = {
                            {"status", statuses[dice() % 5]},
                            {"location",
                             {{"latitude", -27.4 - 0.01 * n},
                              {"longitude", 153.0},
                              {"receive_time", QDateTime::fromMSecsSinceEpoch(f.h.clock.nowMs(), Qt::UTC)
                                                   .toString(Qt::ISODateWithMs)
                                                   .toStdString()}}}};
                }
                // The message stays empty when none of the fifteen draws was below 3; nothing is
                // sent then.
                if (!message.empty())
                    f.h.client.lastSocket()->send(message);
            }
            // Lets the changes reach the list before the phases are watched, so their signals are
            // not mistaken for those of a blink.
            f.h.clock.advance(200ms);
            settlePostedWork();
            QVERIFY2(f.h.screen->runningTimers().contains(QStringLiteral("blink")), qPrintable(where));
            // The rows told at the on phase and at the off phase, and the rows whose dot read
            // afresh off phase is not opaque: those that flash.
            std::optional<QSet<int>> toldOn;
            // An optional without a value means that the phase was not compared, which is
            // different from a phase that told no rows.
            std::optional<QSet<int>> toldOff;
            QSet<int> flashing;
            for (int phase = 0; phase < 2; ++phase) {
                // Both spies are emptied for each phase, so what they hold afterwards came from
                // this one advance of the clock.
                changes.clear();
                rebuilt.clear();
                const bool on = !f.h.screen->blinkOn();
                f.h.clock.advance(LiveMapScreenState::blinkInterval);
                QCOMPARE(f.h.screen->blinkOn(), on);
                // A build with the phase (the age tick) tells every row again: nothing to compare.
                if (!rebuilt.isEmpty())
                    break;
                // Unfolds the reported ranges, whose two ends are both included, into single rows.
                // How neighbouring rows are joined into signals does not matter here, only which
                // rows are covered.
                QSet<int> told;
                for (const QList<QVariant>& change : std::as_const(changes)) {
                    QCOMPARE(change[2].value<QList<int>>(), QList<int>{FleetAssetListModel::StatusColourRole});
                    for (int row = change[0].toModelIndex().row(); row <= change[1].toModelIndex().row(); ++row)
                        told.insert(row);
                }
                (on ? toldOn : toldOff) = told;
                // In the on phase the flashing dots are opaque like the steady ones, so the rows
                // that flash can be read only in the off phase.
                if (on)
                    continue;
                // Reads all the rows through the model instead of relying on the signals, which
                // makes this set independent of what was told. Headers have no dot of interest and
                // are left out by their kind.
                for (int row = 0; row < rows.rowCount(); ++row) {
                    const QModelIndex index = rows.index(row);
                    const QColor dot = rows.data(index, FleetAssetListModel::StatusColourRole).value<QColor>();
                    if (rows.data(index, FleetAssetListModel::KindRole).toString() == u"asset" && dot.alpha() != 255)
                        flashing.insert(row);
                }
            }
            // The break above leaves at least one of the two sets without a value, and the step
            // then counts as not compared.
            if (!toldOn || !toldOff)
                continue;
            // Asset 1 flashes in each step, so an empty set would mean that the reading went
            // wrong, and two empty sets would otherwise compare as equal.
            QVERIFY2(!flashing.isEmpty(), qPrintable(where));
            // Equality works in both directions: a missing row would keep a stale colour on
            // screen, and an extra row would be told to redraw for nothing.
            QVERIFY2(*toldOff == flashing, qPrintable(where));
            QVERIFY2(*toldOn == flashing, qPrintable(where));
            ++compared;
        }
        // Renames, status changes and new positions do not add, remove or move rows here, in
        // either grouping, so the model is never reset.
        QCOMPARE(resets.size(), 0);
        // Most phases fall between builds.
        QVERIFY(compared > 40);
    }

    // In the table and in the tree too, a blink phase builds nothing again: only the flashing
    // dots are told to read their colour.
    void theTableAndTheTreeRecolourOnlyTheirFlashingDots_data()
    {
        QTest::addColumn<bool>("tree");
        QTest::newRow("table") << false;
        QTest::newRow("tree") << true;
    }

    void theTableAndTheTreeRecolourOnlyTheirFlashingDots()
    {
        QFETCH(bool, tree);
        PanelFixture f(blinkingFleet);
        if (tree)
            f.panel.setFleetTree(true);
        else
            f.panel.setFleetTable(true);
        // Choosing the table or the tree is saved after a delay too, and that has to be over
        // before the spies start counting.
        f.h.clock.advance(LiveMapScreenState::saveDelay);
        settlePostedWork();
        QVERIFY(f.h.screen->runningTimers().contains(QStringLiteral("blink")));
        // The casts give both branches one type, as the conditional operator needs; from here on
        // the two views are tested through the common model interface.
        QAbstractItemModel* model = tree ? static_cast<QAbstractItemModel*>(f.panel.tree())
                                         : static_cast<QAbstractItemModel*>(f.panel.table()->bodyModel());
        int column = 0;
        if (tree) {
            // Every branch open, so the assets have rows.
            for (bool opened = true; opened;) {
                // Opening a node changes the rows below it, so the scan starts again from the top
                // after a press. The loop ends when a full pass finds no closed node.
                opened = false;
                for (int row = 0; row < model->rowCount() && !opened; ++row) {
                    const QModelIndex index = model->index(row, 0);
                    if (index.data(MapFleetTreeView::KindRole).toString() == u"node"
                        && !index.data(MapFleetTreeView::ExpandedRole).toBool()) {
                        f.panel.tree()->pressExpand(index.data(MapFleetTreeView::KeyRole).toString());
                        opened = true;
                    }
                }
            }
        } else {
            // The status dot is in a column of its own in the table, and indexOf gives -1 if that
            // column is not there. The tree keeps the column 0 set above.
            column = int(f.panel.table()->bodyModel()->columns().indexOf(QStringLiteral("status")));
            QVERIFY(column >= 0);
        }
        // The two views number their roles in separate enums, so the fitting one is turned into an
        // int that both can use.
        const int colourRole = tree ? int(MapFleetTreeView::StatusColourRole) : int(MapFleetTableModel::StatusColourRole);
        // Rows are looked up by asset id, because the tree has node rows between its assets and
        // the order of the table is not assumed.
        QHash<QString, int> rowOf;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString id = tree ? (model->index(row, 0).data(MapFleetTreeView::KindRole).toString() == u"asset"
                                           ? model->index(row, 0).data(MapFleetTreeView::KeyRole).toString()
                                           : QString())
                                    : f.panel.table()->assetAt(row)->assetId();
            if (!id.isEmpty())
                rowOf.insert(id, row);
        }
        // value() gives 0 for an id that is not in the map, which would pass for the first row, so
        // the number of assets found is checked before any lookup.
        QCOMPARE(rowOf.size(), 5);
        const auto alpha = [&](const char* id) {
            return model->index(rowOf.value(QString::fromLatin1(id)), column).data(colourRole).value<QColor>().alpha();
        };
        // The assets that are active, immobilised and transporting.
        const QSet<int> flashingRows{rowOf.value("1"), rowOf.value("2"), rowOf.value("4")};
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
        QSignalSpy rebuilt(&f.panel, &FleetPanelState::changed);
        for (int flip = 0; flip < 2; ++flip) {
            changes.clear();
            const bool on = !f.h.screen->blinkOn();
            f.h.clock.advance(LiveMapScreenState::blinkInterval);
            QCOMPARE(f.h.screen->blinkOn(), on);
            QSet<int> told;
            for (const QList<QVariant>& change : std::as_const(changes)) {
                QCOMPARE(change.at(2).value<QList<int>>(), QList<int>{colourRole});
                // Both corners of the range have to be in the status column: a signal over a whole
                // table row would make cells without a dot redraw.
                QCOMPARE(change.at(0).toModelIndex().column(), column);
                QCOMPARE(change.at(1).toModelIndex().column(), column);
                for (int row = change.at(0).toModelIndex().row(); row <= change.at(1).toModelIndex().row(); ++row)
                    told.insert(row);
            }
            // Only the set of rows is compared, not the number of signals, because the flashing
            // assets need not be neighbours in the tree or the table.
            QCOMPARE(told, flashingRows);
            for (const char* flashing : {"1", "2", "4"})
                QCOMPARE(alpha(flashing) == 255, on);
            QCOMPARE(alpha("3"), 255);
            QCOMPARE(alpha("5"), 255);
        }
        QCOMPARE(resets.size(), 0);
        QCOMPARE(rebuilt.size(), 0);
    }

    void quickStatusChipsToggleTheirWholeGroup()
    {
        PanelFixture f;
        // The "alerts" group has no assets here and no chip, while the no-comms chip stands for
        // two statuses.
        QCOMPARE(chipIds(f.panel), (QStringList{"active 1", "normal 1", "no-comms 1"}));
        // Only one of the group's statuses chosen: the group is not selected, a tap adds the rest.
        f.h.screen->setStatusFilter({QStringLiteral("no_comms_24_hours")});
        f.panel.toggleQuickStatus(QStringLiteral("no-comms"));
        // The status that was already chosen stays and the missing one joins it, so the group now
        // counts as selected.
        QCOMPARE(f.statusFilter(), (QSet<QString>{"no_comms_24_hours", "no_comms_72_hours"}));
        QCOMPARE(describe(*f.panel.rows()), (QStringList{"h:category:uncategorised", "a:3"}));
        // The chips keep counting every status while the list narrows.
        QCOMPARE(chipIds(f.panel), (QStringList{"active 1", "normal 1", "no-comms 1 selected"}));
        QCOMPARE(f.panel.activeFiltersText(), QStringLiteral("Showing 1 of 3 assets"));
        // With the whole group chosen, a tap removes both of its statuses, which leaves no status
        // filter and no text about one.
        f.panel.toggleQuickStatus(QStringLiteral("no-comms"));
        QVERIFY(f.statusFilter().isEmpty());
        QCOMPARE(f.panel.activeFiltersText(), QString());
    }

    void aSelectedGroupWithoutAssetsStillShowsItsChip()
    {
        PanelFixture f;
        f.panel.toggleQuickStatus(QStringLiteral("alerts"));
        // An unselected group with a count of 0 has no chip, but a selected one keeps it;
        // otherwise the filter that empties the list could not be tapped off again.
        QCOMPARE(chipIds(f.panel), (QStringList{"active 1", "normal 1", "no-comms 1", "alerts 0 selected"}));
        // A list without matches holds one row of the kind "empty", not zero rows.
        QCOMPARE(describe(*f.panel.rows()), QStringList{QStringLiteral("empty")});
        QCOMPARE(f.panel.emptyText(), QStringLiteral("No assets match your filters."));
    }

    void aStatusChangeWhileTheMapIsHiddenIsDropped()
    {
        PanelFixture f;
        f.h.screen->setTickerEnabled(false);
        // Confirms that turning the ticker off really made the screen inactive, on which the
        // dropped tap depends.
        QVERIFY(!f.h.screen->active());
        f.panel.toggleQuickStatus(QStringLiteral("active"));
        QVERIFY(f.statusFilter().isEmpty());
        // A category choice applies all the same.
        f.panel.filterGroup(QStringLiteral("category:4"));
        QCOMPARE(f.h.screen->filters().categoryFilterId, QStringLiteral("category:4"));
    }

    void aCategoryFilterShowsOneGroupAndLetsGoOfAnAssetOutsideIt()
    {
        PanelFixture f;
        // Asset 1 is only in category 3, so a filter on category 4 takes it out of the list and
        // its selection has to go.
        f.h.screen->select(QStringLiteral("1"));
        QCOMPARE(f.h.screen->selection().selectedId, QStringLiteral("1"));
        f.panel.filterGroup(QStringLiteral("category:4"));
        // Asset 2 is in category 3 as well, but under the filter only the chosen group has a
        // header, so the asset is listed once.
        QCOMPARE(describe(*f.panel.rows()), (QStringList{"h:category:4", "a:2"}));
        // No name is known for category 4 in this fixture, so the chip falls back to its number.
        QCOMPARE(f.panel.categoryChip(), QStringLiteral("Category: ") + isolatedText(u"Category #4"));
        QVERIFY(!f.h.screen->selection().selectedId);
        QCOMPARE(f.panel.activeFiltersText(), QStringLiteral("Showing 1 of 3 assets"));
        // The chosen group's button clears the filter again.
        f.panel.filterGroup(QStringLiteral("category:4"));
        QVERIFY(!f.h.screen->filters().categoryFilterId);
        QCOMPARE(describe(*f.panel.rows()).size(), 7);
    }

    void clearAllDropsTheSearchAndEveryLocalFilter()
    {
        PanelFixture f;
        f.panel.setSearchText(QStringLiteral("asset"));
        f.panel.filterGroup(QStringLiteral("category:3"));
        f.panel.toggleQuickStatus(QStringLiteral("active"));
        // The filters add up: category 3 leaves assets 1 and 2, and of these only 1 is active. The
        // search text lets that one through as well.
        QCOMPARE(describe(*f.panel.rows()), (QStringList{"h:category:3", "a:1"}));
        QCOMPARE(f.panel.activeFiltersText(), QStringLiteral("Showing 1 of 3 assets"));
        f.panel.clearAll();
        QCOMPARE(f.panel.searchText(), QString());
        QVERIFY(f.statusFilter().isEmpty());
        QVERIFY(!f.h.screen->filters().categoryFilterId);
        QCOMPARE(f.panel.activeFiltersText(), QString());
        // Seven rows again: three headers and four asset rows, with asset 2 under both of its
        // categories.
        QCOMPARE(describe(*f.panel.rows()).size(), 7);
    }

    void aSearchNarrowsTheListByTheSiteName()
    {
        PanelFixture f([](qint64 now) {
            return QList<LiveMapAsset>{
                screenAsset(QStringLiteral("1"), now, -27.4, 153.0, {{"site_name", "North yard"}}),
                screenAsset(QStringLiteral("2"), now, -27.5, 153.1, {{"site_name", "South yard"}})};
        });
        // The outer blanks and the capitals are there on purpose: "  NORTH " still has to find
        // "North yard".
        f.panel.setSearchText(QStringLiteral("  NORTH "));
        QCOMPARE(describe(*f.panel.rows()), (QStringList{"h:category:uncategorised", "a:1"}));
        // Row 0 is the group's header, so the found asset is in row 1.
        QCOMPARE(f.panel.rows()->data(f.panel.rows()->index(1), FleetAssetListModel::SiteLineRole).toString(),
                 QStringLiteral("North yard"));
    }

    void assetsOfOneSiteKeepTheirPlacesAcrossStreamUpdates()
    {
        // The Yard assets arrive as 7, 5, 6 and tie on the site name. They have to settle as 5, 6,
        // 7 after Depot's asset 4, and an order taken from their arrival would differ from that.
        PanelFixture f([](qint64 now) {
            return QList<LiveMapAsset>{screenAsset(QStringLiteral("7"), now, -27.4, 153.0, {{"site_name", "Yard"}}),
                                       screenAsset(QStringLiteral("5"), now, -27.5, 153.1, {{"site_name", "Yard"}}),
                                       screenAsset(QStringLiteral("6"), now, -27.6, 153.2, {{"site_name", "Yard"}}),
                                       screenAsset(QStringLiteral("4"), now, -27.6, 153.2, {{"site_name", "Depot"}})};
        });
        // Sort and grouping are set in one change to the filters; without groups the list shows
        // the sort order alone.
        f.h.screen->changeFleetFilters([](LiveMapScreenFilters& filters, LiveMapScreenSelection&) {
            filters.assetSort = QStringLiteral("site");
            filters.grouping = QStringLiteral("none");
        });
        const QStringList expected{"a:4", "a:5", "a:6", "a:7"};
        QCOMPARE(describe(*f.panel.rows()), expected);
        for (int round = 0; round < 5; ++round) {
            // The rounds send a new speed to assets 5, 6, 7, 5 and 6 in turn. Speed plays no part
            // in the order, so an update must not shuffle the assets that tie.
            f.h.client.lastSocket()->send({{QString::number(5 + round % 3).toStdString(), {{"speed", round * 10}}}});
            f.h.clock.advance(200ms);
            settlePostedWork();
            QCOMPARE(describe(*f.panel.rows()), expected);
        }
    }

    void aTapSelectsOrTogglesTheMultiSelection()
    {
        PanelFixture f;
        f.panel.openAsset(QStringLiteral("2"));
        QCOMPARE(f.h.screen->selection().selectedId, QStringLiteral("2"));
        // Row 2 is asset 2 under category 3, after the header and asset 1.
        QVERIFY(f.panel.rows()->data(f.panel.rows()->index(2), FleetAssetListModel::SelectedRole).toBool());
        // From here on a tap adds an asset to the multi-selection or takes it out, instead of
        // opening it.
        f.h.screen->changeFleetFilters(
            [](LiveMapScreenFilters&, LiveMapScreenSelection& selection) { selection.selecting = true; });
        f.panel.openAsset(QStringLiteral("3"));
        f.panel.openAsset(QStringLiteral("1"));
        f.panel.openAsset(QStringLiteral("3"));
        // Asset 3 was tapped twice, in and out again, so only asset 1 is left. The single
        // selection made before, asset 2, is not touched by these taps.
        QCOMPARE(f.h.screen->selection().selection, QSet<QString>{QStringLiteral("1")});
        QCOMPARE(f.h.screen->selection().selectedId, QStringLiteral("2"));
    }

    void aTreeNodeScopesTheListAndChoosingItAgainClearsIt()
    {
        PanelFixture f(treeFleet);
        f.panel.setFleetTree(true);
        const QString north = siteNodeKey(f.panel, *f.h.screen, QStringLiteral("North"));
        QVERIFY(!north.isEmpty());
        // Selects the South asset before North is chosen, so there is a selection for the scope to
        // drop.
        f.h.screen->select(QStringLiteral("2"));
        f.panel.setTreeScope(north, QStringLiteral("North"));
        // These assets have no categories, so the list puts the two North ones under a single
        // "uncategorised" header.
        QCOMPARE(describe(*f.panel.rows()), (QStringList{"h:category:uncategorised", "a:1", "a:3"}));
        QCOMPARE(f.panel.treeChip(), QStringLiteral("Tree: ") + isolatedText(u"North"));
        QCOMPARE(f.panel.activeFiltersText(), QStringLiteral("Showing 2 of 3 assets"));
        // The selected asset is not under the node: its details close.
        QVERIFY(!f.h.screen->selection().selectedId);
        // The same key a second time works as a toggle and clears the scope. The four rows
        // afterwards are one header and the three assets.
        f.panel.setTreeScope(north, QStringLiteral("North"));
        QVERIFY(!f.panel.activeTreeNodeKey());
        QCOMPARE(describe(*f.panel.rows()).size(), 4);
    }

    // A node is a filter even when it holds the whole fleet: the bar shows, with "Clear all",
    // and "All assets" is not the current choice.
    void aNodeHoldingEveryAssetStillCountsAsAFilter()
    {
        // Both assets are at North, so choosing that node hides nothing, and a check that only
        // compared counts would see no filter.
        PanelFixture f([](qint64 now) {
            const Json north{{"site_id", 11}, {"site_name", "North"}, {"customer_id", 8}, {"customer_name", "Acme"}};
            return QList<LiveMapAsset>{screenAsset(QStringLiteral("1"), now, -27.4, 153.0, north),
                                       screenAsset(QStringLiteral("2"), now, -27.5, 153.1, north)};
        });
        f.panel.setFleetTree(true);
        QVERIFY(f.panel.allAssetsSelected());
        QCOMPARE(f.panel.activeFiltersText(), QString());
        f.panel.setTreeScope(siteNodeKey(f.panel, *f.h.screen, QStringLiteral("North")), QStringLiteral("North"));
        QVERIFY(f.panel.activeTreeNodeKey());
        // The text appears although 2 of 2 are shown; before the node was chosen it was empty for
        // the same list.
        QCOMPARE(f.panel.activeFiltersText(), QStringLiteral("Showing 2 of 2 assets"));
        QVERIFY(!f.panel.allAssetsSelected());
        QVERIFY(f.panel.hasLocalFilters());
    }

    void nextAndPreviousStayWithinTheNode_data()
    {
        // An empty `selected` stands for no selection, and the offset is 1 for next and -1 for
        // previous. North holds assets 1 and 3.
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("reached");
        QTest::newRow("next passes over an asset outside it") << "1" << 1 << "3";
        QTest::newRow("previous") << "3" << -1 << "1";
        // Stepping does not wrap around: from the last asset of the node, next stays on it.
        QTest::newRow("past its end nothing changes") << "3" << 1 << "3";
        QTest::newRow("next with none selected is its first") << "" << 1 << "1";
        QTest::newRow("previous with none selected is its last") << "" << -1 << "3";
    }

    void nextAndPreviousStayWithinTheNode()
    {
        QFETCH(QString, selected);
        QFETCH(int, offset);
        QFETCH(QString, reached);
        PanelFixture f(treeFleet);
        f.panel.setFleetTree(true);
        f.panel.setTreeScope(siteNodeKey(f.panel, *f.h.screen, QStringLiteral("North")), QStringLiteral("North"));
        if (!selected.isEmpty())
            f.h.screen->select(selected);
        // The step is asked of the screen, not of the panel, so the node has to limit the screen's
        // own idea of the neighbouring asset.
        f.h.screen->adjacentAsset(offset);
        QCOMPARE(f.h.screen->selection().selectedId, std::optional<QString>(reached));
    }

    // A circle adds only the assets the list shows under the node.
    void aCircleSelectsWithinTheNode()
    {
        PanelFixture f(treeFleet);
        f.panel.setFleetTree(true);
        f.panel.setTreeScope(siteNodeKey(f.panel, *f.h.screen, QStringLiteral("North")), QStringLiteral("North"));
        // This test accepts any point, as a circle around everything would, so only the node can
        // keep South's asset 2 out of the selection.
        f.h.screen->circleSelectionFinished([](GeoPoint) { return true; });
        QCOMPARE(f.h.screen->selection().selection, (QSet<QString>{QStringLiteral("1"), QStringLiteral("3")}));
        QCOMPARE(f.h.screen->tools().circleHits, 2);
    }

    void aNodeKeepsTheSelectedAssetItHolds()
    {
        PanelFixture f(treeFleet);
        f.panel.setFleetTree(true);
        // Asset 3 is at North, so the scope chosen next has no reason to close its details.
        f.h.screen->select(QStringLiteral("3"));
        f.panel.setTreeScope(siteNodeKey(f.panel, *f.h.screen, QStringLiteral("North")), QStringLiteral("North"));
        QCOMPARE(f.h.screen->selection().selectedId, QStringLiteral("3"));
    }

    void aNodeAppliesOnlyInTheContextItWasChosenIn()
    {
        PanelFixture f(treeFleet);
        f.panel.setFleetTree(true);
        const QString north = siteNodeKey(f.panel, *f.h.screen, QStringLiteral("North"));
        f.panel.setTreeScope(north, QStringLiteral("North"));
        const QString context = f.panel.treeContext();
        // The ending means no favourites, not all clients and no chosen client. The account part
        // in front of it is not checked here.
        QVERIFY(context.endsWith(QStringLiteral("|false|false|null")));
        // Only the context stored with the node is changed; its key stays in the filters.
        f.h.screen->changeFleetFilters([](LiveMapScreenFilters& filters, LiveMapScreenSelection&) {
            filters.treeNodeContext = QStringLiteral("another|false|true|null");
        });
        QVERIFY(!f.panel.activeTreeNodeKey());
        QCOMPARE(describe(*f.panel.rows()).size(), 4);
        // Putting the old context back makes the node active again, which shows that a foreign
        // context sets it aside without deleting it.
        f.h.screen->changeFleetFilters(
            [&context](LiveMapScreenFilters& filters, LiveMapScreenSelection&) { filters.treeNodeContext = context; });
        QCOMPARE(f.panel.activeTreeNodeKey(), north);
        // Turning the tree off lets go of the node.
        f.panel.setFleetTree(false);
        // Here the key itself is gone, unlike with the changed context above, so turning the tree
        // on again would not bring the node back.
        QVERIFY(!f.h.screen->filters().treeNodeKey);
        QCOMPARE(f.panel.treeChip(), QString());
    }

    void treeContexts_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("favourites");
        QTest::addColumn<bool>("allClients");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("context");
        QTest::newRow("nothing known") << "" << false << false << ""
                                       << "null|false|false|null";
        QTest::newRow("one client") << "https://platform.test|42" << false << false << "7"
                                    << "https://platform.test|42|false|false|7";
        QTest::newRow("favourites of all clients") << "a|1" << true << true << ""
                                                   << "a|1|true|true|null";
    }

    void treeContexts()
    {
        QFETCH(QString, account);
        QFETCH(bool, favourites);
        QFETCH(bool, allClients);
        QFETCH(QString, client);
        QFETCH(QString, context);
        // The columns are plain strings, so an empty one is turned into a missing value here; the
        // function is called with no screen or panel.
        QCOMPARE(fleetTreeContext(account.isEmpty() ? std::nullopt : std::optional<QString>(account), favourites,
                                  allClients, client.isEmpty() ? std::nullopt : std::optional<QString>(client)),
                 context);
    }
};

std::unique_ptr<QObject> makeFleetPanelStateTest()
{
    return std::make_unique<FleetPanelStateTest>();
}

} // namespace vantorel::testing

#include "test_fleet_panel_state.moc"
