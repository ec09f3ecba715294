/*
 * Tests a fleet table's state object in two ways: directly, by calling its methods and counting
 * its signals, and through the QML view drawn over it in a test window. Either way a test builds
 * an input, hands it over with setInput, and then reads back the pinned and body models, the
 * reported signals or the drawn cells. Cells are found by object names made of asset id and
 * column, such as "fleet-cell-2-reference". In the window tests the state is declared before the
 * harness, and a frame is awaited after loading, before cells are looked up. Tests with a matching
 * _data slot run once for each row that slot adds.
 */
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/wait_until.h"

#include "live_map/fleet/map_fleet_table_cell.h"
#include "live_map/fleet/map_fleet_table_state.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickItem>
#include <QSignalSpy>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <limits>

namespace vantorel {

namespace {

// Rows told at once, as first and last.
using Ranges = QList<QPair<int, int>>;

using Widths = QMap<QString, double>;

// Assets carry nothing but an id and a reference, so id "2" shows "R-2" in the reference column.
// Widths left empty mean the owner has set none. No status colour function is given; a test that
// needs one adds it to the returned input.
MapFleetTableInput inputOf(QStringList ids, QStringList columns, Widths widths = {})
{
    MapFleetTableInput input;
    for (const QString& id : ids)
        input.assets.append(LiveMapAsset::fromJson(id, {{"reference", ("R-" + id).toStdString()}}));
    input.columns = std::move(columns);
    input.columnWidths = std::move(widths);
    input.sortColumn = QStringLiteral("reference");
    return input;
}

/// The fleet table view over `table` in `harness`.
bool loadTable(testing::QmlHarness& harness, MapFleetTableState& table)
{
    // The view declares `state` as a required property, so it has to be supplied while loading and
    // can't be set later. The view gets a plain pointer to a table on the test's stack. Callers
    // declare the table before the harness, so that the harness is destroyed first and the view
    // never outlives the state it reads.
    return harness.loadInline(R"(
import QtQuick
import Vantorel.LiveMapFleet
Item {
    required property var state
    FleetTable { anchors.fill: parent; tableState: parent.state }
})", {{QStringLiteral("state"), QVariant::fromValue<QObject*>(&table)}});
}

/// `count` assets "1", "2", … named "Asset N" with references "R-N", over a fleet's usual columns;
/// the status marker is red for odd ids and blue for even ones.
MapFleetTableInput namedFleet(int count)
{
    // Ids count from 1 while model rows count from 0, so row 0 holds asset "1" with a red marker
    // and row 1 holds asset "2" with a blue one. The colour ignores the blink phase, which keeps
    // it predictable in tests that don't blink.
    MapFleetTableInput input;
    for (int id = 1; id <= count; ++id) {
        input.assets.append(LiveMapAsset::fromJson(
            QString::number(id),
            {{"reference", QStringLiteral("R-%1").arg(id).toStdString()},
             {"name", QStringLiteral("Asset %1").arg(id).toStdString()}}));
    }
    input.columns = {"reference", "name", "status", "speed", "site", "reported"};
    input.sortColumn = QStringLiteral("reference");
    input.statusColour = [](const LiveMapAsset& asset, bool) {
        return asset.assetId().toInt() % 2 ? QColor(Qt::red) : QColor(Qt::blue);
    };
    return input;
}

/// The table's cells drawn in the window now (a table view keeps spare cells hidden).
QList<MapFleetTableCell*> shownCells(QQuickItem* root)
{
    // Walks the item tree with an explicit stack instead of recursion. A hidden item is skipped
    // together with its children, since nothing below it can be drawn. Being visible doesn't mean
    // being inside the scrolled area, so a caller that cares about that must filter by position as
    // well.
    QList<MapFleetTableCell*> cells;
    QList<QQuickItem*> open{root};
    while (!open.isEmpty()) {
        QQuickItem* item = open.takeLast();
        if (!item->isVisible())
            continue;
        if (auto* cell = qobject_cast<MapFleetTableCell*>(item))
            cells.append(cell);
        open.append(item->childItems());
    }
    return cells;
}

int pixelsOf(const QImage& image, const QColor& colour)
{
    // Only exact matches count, with alpha ignored: a pixel blended at an antialiased edge differs
    // from the colour and is left out. Callers therefore compare with a number below the full area
    // of the shape.
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
    }
    return count;
}

int glyphCount(const MapFleetTableCell& cell)
{
    // Layout may split one text into several glyph runs, so the sizes are summed.
    int count = 0;
    for (const QGlyphRun& run : cell.glyphRuns())
        count += int(run.glyphIndexes().size());
    return count;
}

/// The left edge of the cell's drawn text, in the cell.
double textLeft(const MapFleetTableCell& cell)
{
    // With no glyphs the result stays at the largest double, which would pass a "not too far left"
    // check. Callers make sure first that something was drawn.
    double left = std::numeric_limits<double>::max();
    for (const QGlyphRun& run : cell.glyphRuns())
        left = std::min(left, cell.textPosition().x() + run.boundingRect().left());
    return left;
}

/// The right edge of the cell's drawn text, in the cell.
double textRight(const MapFleetTableCell& cell)
{
    // Starts at the text position, so a cell without glyphs reports its text's start and not zero.
    double right = cell.textPosition().x();
    for (const QGlyphRun& run : cell.glyphRuns())
        right = std::max(right, cell.textPosition().x() + run.boundingRect().right());
    return right;
}

QStringList menuValues(const QVariantList& menu, bool enabledOnly)
{
    // Entries without a "value" can't be chosen and are skipped, so the result lists just the
    // choices, in menu order. With enabledOnly, the greyed-out ones are dropped too.
    QStringList values;
    for (const QVariant& entry : menu) {
        const QVariantMap item = entry.toMap();
        if (item.contains("value") && (!enabledOnly || item.value("enabled").toBool()))
            values.append(item.value("value").toString());
    }
    return values;
}

// Qt Test finds the private slots by name through the meta-object. As the class is declared in a
// source file, its generated code comes in with the .moc include at the very end; without that
// include the program would not link.
class FleetTableStateTest : public QObject
{
    Q_OBJECT

private slots:
    void aResizeSurvivesRebuildsAndIsReportedOnce()
    {
        // Two parties hold column widths: the owner, who passes them in the input, and the table,
        // which keeps a working copy during a drag. The test checks which one wins at each step.
        MapFleetTableState table;
        table.setViewportWidth(1000);
        table.setInput(inputOf({"1", "2"}, {"reference", "status", "site"}));
        QSignalSpy widths(&table, &MapFleetTableState::columnWidthsChanged);
        table.beginResize(QStringLiteral("site"));
        table.resizeBy(QStringLiteral("site"), 30);
        table.resizeBy(QStringLiteral("site"), 60);
        // A drag in progress tells the owner nothing, so the many small moves of a pointer don't
        // each become a saved width.
        QCOMPARE(widths.count(), 0);
        // A live update rebuilds with the same columns and widths: the drag's width stays.
        table.setInput(inputOf({"1", "2", "3"}, {"reference", "status", "site"}));
        QCOMPARE(table.columnWidth(QStringLiteral("site")), 210.0);
        table.endResize();
        QCOMPARE(widths.count(), 1);
        // The report is a map of the widths that have been set, not of the whole table: reference
        // and status were never resized and are absent.
        QCOMPARE(widths.at(0).at(0).value<Widths>(), (Widths{{"site", 210}}));
        // Ending a resize when none is open must stay silent, or the owner would get the same
        // widths twice.
        table.endResize();
        QCOMPARE(widths.count(), 1);
        // New widths from the owner replace the working copy.
        table.setInput(inputOf({"1"}, {"reference", "status", "site"}, {{"site", 100}}));
        // The input now has a width of 100 for site where the one before had none. That difference
        // is what lets it override the dragged 210; an input with the same widths as before leaves
        // the drag alone.
        QCOMPARE(table.columnWidth(QStringLiteral("site")), 100.0);
    }

    void aResizeMovesByUnscaledPixelsWithinTheRange()
    {
        // Widths are kept without the text scale and multiplied by it for display, so a stored
        // width stays valid when the scale changes. Here 120 is stored and 120 × 1.5 = 180 is
        // drawn.
        MapFleetTableState table;
        table.setTextScale(1.5);
        table.setInput(inputOf({"1"}, {"reference", "speed"}));
        table.beginResize(QStringLiteral("speed"));
        table.resizeBy(QStringLiteral("speed"), 30);
        QCOMPARE(table.columnWidth(QStringLiteral("speed")), 120.0);
        QCOMPARE(table.scaledWidth(QStringLiteral("speed")), 180.0);
        // A move far past the lower end stops at 88, the narrowest stored width. The limit applies
        // to the unscaled width, not to the drawn one.
        table.resizeBy(QStringLiteral("speed"), -1000);
        QCOMPARE(table.columnWidth(QStringLiteral("speed")), 88.0);
        table.endResize();
        QCOMPARE(table.rowHeight(), 49.0);
    }

    void theColumnMenuEnablesWhatCanChange()
    {
        MapFleetTableState table;
        // The two widths sit at the ends of the allowed range: speed is as wide as a column gets
        // and site as narrow.
        table.setInput(inputOf({"1"}, {"reference", "status", "speed", "site"}, {{"speed", 640}, {"site", 88}}));
        // The disabled entries are asked for as well here, which shows that reference has no move
        // entries at all, not just greyed-out ones.
        QCOMPARE(menuValues(table.columnMenu(QStringLiteral("reference")), false),
                 QStringList({"narrow", "wide", "reset"}));
        // Status stands right after reference, which keeps its leading place, so status can go
        // right but not left.
        QCOMPARE(menuValues(table.columnMenu(QStringLiteral("status")), true),
                 QStringList({"right", "narrow", "wide", "reset"}));
        // At 640 the column can't grow, so "wide" is off while both moves stay open.
        QCOMPARE(menuValues(table.columnMenu(QStringLiteral("speed")), true),
                 QStringList({"left", "right", "narrow", "reset"}));
        // Site is the last column and at its narrowest, so neither "right" nor "narrow" is
        // offered.
        QCOMPARE(menuValues(table.columnMenu(QStringLiteral("site")), true), QStringList({"left", "wide", "reset"}));

        QSignalSpy columns(&table, &MapFleetTableState::columnsChanged);
        QSignalSpy widths(&table, &MapFleetTableState::columnWidthsChanged);
        table.chooseColumnMenu(QStringLiteral("site"), QStringLiteral("left"));
        QCOMPARE(columns.count(), 1);
        // Moving left swaps site with its neighbour speed. The table applies the new order itself
        // as well as reporting it.
        QCOMPARE(table.columns(), QStringList({"reference", "status", "site", "speed"}));
        table.chooseColumnMenu(QStringLiteral("site"), QStringLiteral("wide"));
        QCOMPARE(widths.count(), 1);
        // One step of the menu is 24: 88 + 24 = 112.
        QCOMPARE(table.columnWidth(QStringLiteral("site")), 112.0);
        table.chooseColumnMenu(QStringLiteral("speed"), QStringLiteral("reset"));
        QCOMPARE(widths.count(), 2);
        // A reset removes the column's entry instead of writing a default into it. Speed's 640 is
        // gone from the second report, and only the width chosen for site remains.
        QCOMPARE(widths.at(1).at(0).value<Widths>(), (Widths{{"site", 112}}));
    }

    void reordersOfIdentityColumnsReportNothing()
    {
        // The last argument tells the side of the target: false puts the column before it, as the
        // final reorder shows. Reference and name hold the front of the table whatever is asked.
        MapFleetTableState table;
        table.setInput(inputOf({"1"}, {"reference", "name", "status", "speed"}));
        QSignalSpy columns(&table, &MapFleetTableState::columnsChanged);
        // Putting speed before name, moving reference behind speed and dropping a column on itself
        // all end in the order that was there already. An unchanged order must not be reported, as
        // the owner would take it for a new choice.
        table.reorder(QStringLiteral("speed"), QStringLiteral("name"), false);
        table.reorder(QStringLiteral("reference"), QStringLiteral("speed"), true);
        table.reorder(QStringLiteral("speed"), QStringLiteral("speed"), true);
        QCOMPARE(columns.count(), 0);
        table.reorder(QStringLiteral("speed"), QStringLiteral("status"), false);
        QCOMPARE(columns.count(), 1);
        QCOMPARE(columns.at(0).at(0).toStringList(), QStringList({"reference", "name", "speed", "status"}));
    }

    void pinnedColumnsFollowTheViewportAndSplitTheModels()
    {
        // The same three columns are shown at three viewport widths. Columns that no longer fit
        // the pinned side move to the body model, so both models together still hold the three of
        // them.
        MapFleetTableState table;
        table.setViewportWidth(400);
        // Status is given first and reference last on purpose: the pinned list below still comes
        // out as reference, name.
        table.setInput(inputOf({"1", "2"}, {"status", "name", "reference"}));
        QCOMPARE(table.pinnedColumns(), QStringList({"reference", "name"}));
        QCOMPARE(table.pinnedModel()->columnCount(), 2);
        QCOMPARE(table.bodyModel()->columnAt(0), QStringLiteral("status"));
        // The two pinned columns take 300 of the 400, which leaves 100 for the body. At 390 only
        // 90 would be left, and name goes over to the body.
        QCOMPARE(table.pinnedWidth(), 300.0);
        table.setViewportWidth(390);
        QCOMPARE(table.pinnedColumns(), QStringList({"reference"}));
        QCOMPARE(table.bodyModel()->columnCount(), 2);
        table.setViewportWidth(240);
        QVERIFY(table.pinnedColumns().isEmpty());
        // With nothing pinned, reference is column 0 of the body, ahead of status despite the
        // input's order. Row 1 is the second asset, hence "R-2".
        QCOMPARE(table.bodyModel()->data(table.bodyModel()->index(1, 0), Qt::DisplayRole).toString(),
                 QStringLiteral("R-2"));
    }

    void aLiveUpdateOfTheSameRowsKeepsTheModel()
    {
        // A model reset makes a view drop its cells and lose its place, so it is kept for a real
        // change of rows. The same ids in the same order give one dataChanged instead.
        MapFleetTableState table;
        table.setInput(inputOf({"1", "2"}, {"reference"}));
        QSignalSpy resets(table.bodyModel(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(table.bodyModel(), &QAbstractItemModel::dataChanged);
        table.setInput(inputOf({"1", "2"}, {"reference"}));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changes.count(), 1);
        // The same two ids in another order count as different rows, because row numbers now point
        // to other assets.
        table.setInput(inputOf({"2", "1"}, {"reference"}));
        QCOMPARE(resets.count(), 1);
    }

    // A blink phase tells the table only which status dots flash: those cells, that role, in
    // one range per run of neighbouring rows, and nothing is reset.
    void aBlinkPhaseRecoloursOnlyTheFlashingCells_data()
    {
        // Flashing lists asset ids, from 1, and ranges lists model rows, from 0. Ids 2, 3, 4 and 6
        // are rows 1, 2, 3 and 5, so they are told as {1, 3} and {5, 5}.
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("flashing");
        QTest::addColumn<Ranges>("ranges");
        const QStringList withStatus{"reference", "name", "status", "speed"};
        QTest::newRow("apart") << withStatus << QStringList{"1", "4"} << Ranges{{0, 0}, {3, 3}};
        QTest::newRow("neighbours in one range")
            << withStatus << QStringList{"2", "3", "4", "6"} << Ranges{{1, 3}, {5, 5}};
        QTest::newRow("status first") << QStringList{"status", "reference"} << QStringList{"5", "6"}
                                      << Ranges{{4, 5}};
        QTest::newRow("none flashing") << withStatus << QStringList{} << Ranges{};
        QTest::newRow("no status column")
            << QStringList{"reference", "speed"} << QStringList{"1", "2"} << Ranges{};
    }

    void aBlinkPhaseRecoloursOnlyTheFlashingCells()
    {
        QFETCH(QStringList, columns);
        QFETCH(QStringList, flashing);
        QFETCH(Ranges, ranges);
        const QColor steady(10, 120, 10);
        const QColor faded(200, 0, 0, 40);
        const QColor lit(200, 0, 0);
        // The set is shared, not copied: the colour function keeps a pointer to it, and so does
        // the copy of that function inside the table. Changing the set later in the test therefore
        // changes what the table is told, without a new function.
        auto flashes = std::make_shared<QSet<QString>>(flashing.begin(), flashing.end());
        MapFleetTableInput input = inputOf({"1", "2", "3", "4", "5", "6"}, columns);
        input.statusColour = [=](const LiveMapAsset& asset, bool on) {
            return flashes->contains(asset.assetId()) ? (on ? lit : faded) : steady;
        };
        MapFleetTableState table;
        table.setViewportWidth(1600);
        table.setInput(input);
        MapFleetTableModel* models[] = {table.pinnedModel(), table.bodyModel()};
        // Status may be in either half of the table, or in neither, so its model is looked up
        // instead of assumed. It stays null for the case without a status column.
        MapFleetTableModel* statusSide = nullptr;
        for (MapFleetTableModel* model : models) {
            if (model->columns().contains(QStringLiteral("status")))
                statusSide = model;
        }
        QCOMPARE(statusSide != nullptr, columns.contains(QStringLiteral("status")));
        const int statusColumn = statusSide ? int(statusSide->columns().indexOf(QStringLiteral("status"))) : -1;
        // Uses statusSide without a check, so it may only be called when there is a status column.
        const auto colourAt = [&](int row) {
            return statusSide->data(statusSide->index(row, statusColumn), MapFleetTableModel::StatusColourRole)
                .value<QColor>();
        };
        // A QSignalSpy can't be copied. The arrays work because each element is built in place
        // from its initialiser.
        QSignalSpy resets[] = {QSignalSpy(models[0], &QAbstractItemModel::modelReset),
                               QSignalSpy(models[1], &QAbstractItemModel::modelReset)};
        QSignalSpy changes[] = {QSignalSpy(models[0], &QAbstractItemModel::dataChanged),
                                QSignalSpy(models[1], &QAbstractItemModel::dataChanged)};
        // The table starts in the on phase, so false comes first: starting with true would be no
        // change and tell nothing. The spies are emptied before each phase so that it is judged on
        // its own signals.
        for (const bool on : {false, true, false}) {
            for (QSignalSpy& spy : changes)
                spy.clear();
            table.setBlinkOn(on);
            Ranges told;
            for (int side = 0; side < 2; ++side) {
                // Read through as_const, because looping over a non-const Qt list may detach it
                // and copy its contents.
                for (const QList<QVariant>& change : std::as_const(changes[side])) {
                    // A signal from the other model would mean that cells with no marker were
                    // being redrawn.
                    QCOMPARE(models[side], statusSide);
                    const QModelIndex first = change.at(0).toModelIndex();
                    const QModelIndex last = change.at(1).toModelIndex();
                    QCOMPARE(first.column(), statusColumn);
                    QCOMPARE(last.column(), statusColumn);
                    QCOMPARE(change.at(2).value<QList<int>>(), QList<int>{MapFleetTableModel::StatusColourRole});
                    told.append({first.row(), last.row()});
                }
            }
            QCOMPARE(told, ranges);
            // Colours are read for the steady rows too, since a row that wasn't told about must
            // still answer with its unchanged colour.
            for (int row = 0; statusSide && row < 6; ++row)
                QCOMPARE(colourAt(row), flashes->contains(QString::number(row + 1)) ? (on ? lit : faded) : steady);
        }
        // The same phase again tells nothing.
        for (QSignalSpy& spy : changes)
            spy.clear();
        // The loop ended in the off phase, so this call repeats the current one.
        table.setBlinkOn(false);
        QCOMPARE(changes[0].size() + changes[1].size(), 0);
        QCOMPARE(resets[0].size() + resets[1].size(), 0);
        if (!statusSide)
            return;
        // A build in the off phase is read in that phase, and the next phase finds its rows anew.
        *flashes = {QStringLiteral("6")};
        // The new input brings its own phase along with the new set of flashing ids. Without it
        // the rebuild would not be read in the off phase.
        input.blinkOn = false;
        table.setInput(input);
        QCOMPARE(colourAt(5), faded);
        QCOMPARE(colourAt(0), steady);
        for (QSignalSpy& spy : changes)
            spy.clear();
        table.setBlinkOn(true);
        const QSignalSpy& told = statusSide == models[0] ? changes[0] : changes[1];
        // Only row 5, asset "6", is told. Rows that flashed before the rebuild must have been
        // forgotten, or a second range would turn up here.
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.at(0).at(0).toModelIndex().row(), 5);
        QCOMPARE(told.at(0).at(1).toModelIndex().row(), 5);
        QCOMPARE(colourAt(5), lit);
    }

    void theCellMenuCopiesWhatIsShownNow()
    {
        // The menu is a snapshot of when it was opened, while the copy looks the cell up again by
        // asset and column. A live update in between thus gives "R-new", although the open menu
        // still says "R-1".
        MapFleetTableState table;
        table.setInput(inputOf({"1"}, {"reference"}));
        const QVariantList menu = table.cellMenu(QStringLiteral("1"), QStringLiteral("reference"));
        QCOMPARE(menu.size(), 2);
        QCOMPARE(menu.at(0).toMap().value("label").toString(), QStringLiteral("Copy Reference"));
        QCOMPARE(menu.at(0).toMap().value("subtitle").toString(), QStringLiteral("R-1"));
        QCOMPARE(menu.at(1).toMap().value("label").toString(), QStringLiteral("Asset actions"));
        MapFleetTableInput renamed = inputOf({"1"}, {"reference"});
        renamed.assets[0] = LiveMapAsset::fromJson(QStringLiteral("1"), {{"reference", "R-new"}});
        table.setInput(renamed);
        QCOMPARE(table.copyCell(QStringLiteral("1"), QStringLiteral("reference")), QStringLiteral("R-new"));
        // An asset that isn't in the table gives an empty text, which covers one that leaves while
        // its menu is open.
        QCOMPARE(table.copyCell(QStringLiteral("9"), QStringLiteral("reference")), QString());
        QSignalSpy menus(&table, &MapFleetTableState::contextMenuRequested);
        // Choosing "asset" doesn't act on the asset here: it asks the owner for its menu and
        // passes on the place, of which the 5 is checked below.
        table.chooseCellMenu(QStringLiteral("1"), QStringLiteral("reference"), QStringLiteral("asset"), 5, 6);
        QCOMPARE(menus.count(), 1);
        QCOMPARE(menus.at(0).at(1).toDouble(), 5.0);
    }

    // A cell makes its copy button only while the pointer is on it, and the button copies the
    // cell's text.
    void theCopyButtonComesWithThePointer()
    {
        MapFleetTableState table;
        table.setInput(inputOf({"1", "2"}, {"reference", "status"}));
        testing::QmlHarness harness(QSize(700, 300));
        QVERIFY(loadTable(harness, table));
        QVERIFY(harness.waitForFrame());
        const QString copy = QStringLiteral("fleet-copy-2-reference");
        auto* cell = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("fleet-cell-2-reference")));
        QVERIFY(cell);
        QVERIFY(!harness.find(copy));
        // Emptied first, so that the text found later can only come from this click and not from
        // something copied earlier.
        QGuiApplication::clipboard()->clear();
        QTest::mouseMove(harness.window(), cell->mapToScene(QPointF(20, cell->height() / 2)).toPoint());
        // The button is made in answer to the pointer's move, which takes a turn of the event
        // loop, so its arrival is waited for.
        QTRY_VERIFY(harness.find(copy));
        auto* button = qobject_cast<QQuickItem*>(harness.find(copy));
        // The button's place is read only after a frame, when it has been laid out; a click aimed
        // earlier could miss it.
        QVERIFY(harness.waitForFrame());
        const QPoint onButton = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        QTest::mouseMove(harness.window(), onButton);
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, onButton);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("R-2"));
        // Off the table, the cell is bare again.
        QTest::mouseMove(harness.window(), QPoint(690, 290));
        QTRY_VERIFY(!harness.find(copy));
    }

    // The table's menus and tooltips, opened as a person opens them: a column's options button,
    // a cell's menu from the keyboard, and the tooltips of a header and of a cell under the pointer.
    void theTablesPopupsOpen_data()
    {
        // `how` picks the gesture and `item` the object it is made on. An empty `popup` stands for
        // a tooltip, which is found as the open popup and not by name.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("popup");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("column options") << "tap" << "fleet-column-options-reference" << "fleetColumnMenu"
                                        << QStringList{"Narrower column", "Reset column width"};
        QTest::newRow("cell menu") << "menu key" << "fleet-cell-2-reference" << "fleetCellMenu"
                                   << QStringList{"Copy Reference", "R-2", "Asset actions"};
        QTest::newRow("header tooltip") << "hover" << "fleet-sort-status" << "" << QStringList{"Status"};
        QTest::newRow("cell tooltip") << "hover" << "fleet-cell-2-reference" << "" << QStringList{"R-2"};
    }

    void theTablesPopupsOpen()
    {
        QFETCH(QString, how);
        QFETCH(QString, item);
        QFETCH(QString, popup);
        QFETCH(QStringList, texts);
        MapFleetTableState table;
        table.setInput(inputOf({"1", "2"}, {"reference", "status"}));
        testing::QmlHarness harness(QSize(700, 300));
        QVERIFY(loadTable(harness, table));
        QVERIFY(harness.waitForFrame());
        auto* target = qobject_cast<QQuickItem*>(harness.find(item));
        QVERIFY(target);
        if (how == QLatin1String("tap")) {
            QVERIFY(harness.tap(item));
        } else if (how == QLatin1String("menu key")) {
            // A key goes to the item with focus, so the cell must have it before the menu key is
            // pressed.
            target->forceActiveFocus();
            QTest::keyClick(harness.window(), Qt::Key_Menu);
        } else {
            testing::hover(harness.window(), target);
        }
        QObject* opened = nullptr;
        if (popup.isEmpty()) {
            // A tooltip appears after a delay, so the wait is generous: up to five seconds, ending
            // as soon as one opens.
            QVERIFY(testing::waitUntil([&] { return !harness.openPopups().isEmpty(); }, 5000));
            opened = harness.openPopups().first();
        } else {
            opened = harness.openedPopup(popup);
        }
        QVERIFY(opened);
        const QStringList shown = testing::QmlHarness::shownTexts(opened);
        for (const QString& text : texts)
            QVERIFY2(shown.contains(text), qPrintable(shown.join(u'|')));
        // Closing is part of the check.
        QVERIFY(harness.closePopup(opened));
    }

    // Each cell takes its row's shade: selected or not, odd or even, in both halves of the table.
    void theCellsShadeTheirRows()
    {
        MapFleetTableState table;
        MapFleetTableInput input = inputOf({"1", "2", "3", "4"}, {"reference", "status"});
        // Assets 2 and 3 are rows 1 and 2, so the four rows cover the four cases: plain even,
        // selected odd, selected even and plain odd.
        input.selectedIds = {QStringLiteral("2"), QStringLiteral("3")};
        table.setInput(input);
        testing::QmlHarness harness(QSize(900, 300));
        QVERIFY(loadTable(harness, table));
        QVERIFY(harness.waitForFrame());
        QObject* view = harness.find(QStringLiteral("fleetTable"));
        QVERIFY(view);
        const auto shade = [&](const char* name) { return view->property(name).value<QColor>(); };
        // What a cell shows: its own colour laid over the table's background.
        QObject* background = harness.find(QStringLiteral("fleetTableBackground"));
        QVERIFY(background);
        const auto shown = [&](const QString& name) {
            // The cell is looked up by name on each call, so the same helper gives the current
            // colour after the selection has changed.
            const QColor own = harness.find(name)->property("color").value<QColor>();
            const QColor under = background->property("color").value<QColor>();
            // Ordinary blending with the cell's alpha: a fully transparent cell gives the
            // background, an opaque one its own colour.
            const auto over = [a = own.alphaF()](float top, float bottom) { return top * a + bottom * (1 - a); };
            return QColor::fromRgbF(over(own.redF(), under.redF()), over(own.greenF(), under.greenF()),
                                    over(own.blueF(), under.blueF()));
        };
        // Equal to an 8-bit step: the colours are worked out in floating point in two ways.
        const auto same = [](const QColor& a, const QColor& b) {
            // The allowance is one step per channel, so 200 matches 199 or 201 but not 202.
            return qAbs(a.red() - b.red()) <= 1 && qAbs(a.green() - b.green()) <= 1 && qAbs(a.blue() - b.blue()) <= 1;
        };
        const QList<QColor> expected{shade("baseColour"), shade("selectedOddColour"), shade("selectedColour"),
                                     shade("oddColour")};
        // On a white table an odd row's light tint changes nothing, so only the selected shades must
        // stand apart.
        QCOMPARE(QSet<QRgb>({expected[0].rgba(), expected[1].rgba(), expected[2].rgba()}).size(), 3);
        for (const QString& column : {QStringLiteral("reference"), QStringLiteral("status")}) {
            for (int row = 0; row < 4; ++row) {
                const QString name = QStringLiteral("fleet-cell-%1-").arg(row + 1) + column;
                QObject* cell = harness.find(name);
                QVERIFY2(cell, qPrintable(name));
                QVERIFY2(same(shown(name), expected[row]),
                         qPrintable(name + u' ' + shown(name).name() + u' ' + expected[row].name()));
            }
        }
        // A new selection reshades the rows it touches.
        input.selectedIds = {QStringLiteral("1")};
        table.setInput(input);
        // Only the first check waits. The other two rows are reshaded by the same update, so they
        // are read directly: row 1 falls back to the odd shade and row 2 to the base shade.
        QTRY_VERIFY(same(shown(QStringLiteral("fleet-cell-1-status")), shade("selectedColour")));
        QVERIFY(same(shown(QStringLiteral("fleet-cell-2-status")), shade("oddColour")));
        QVERIFY(same(shown(QStringLiteral("fleet-cell-3-status")), shade("baseColour")));
    }

    // A scroll hands the cells other rows and, sideways, other columns: every cell drawn shows
    // the asset and column of its place, with its name, text, accessible name, shade and marker.
    void reusedCellsShowTheirNewPlace_data()
    {
        // `rowsDown` is in rows, and may be a fraction, while `across` is in pixels. The table has
        // 2000 rows, so even 1500 leaves it well short of its end.
        QTest::addColumn<double>("rowsDown");
        QTest::addColumn<double>("across");
        QTest::newRow("one row down") << 1.0 << 0.0;
        QTest::newRow("far down") << 700.0 << 0.0;
        QTest::newRow("sideways") << 0.0 << 260.0;
        QTest::newRow("far down and sideways") << 1500.0 << 400.0;
        QTest::newRow("half a row") << 350.5 << 0.0;
    }

    void theTableReadsAtEveryWidth()
    {
        // Themes are applied to the loaded view, so they are hosted in the harness after loading
        // and before the first frame is awaited.
        const testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        MapFleetTableState table;
        table.setInput(namedFleet(12));
        testing::QmlHarness harness(QSize(1600, 900));
        QVERIFY(loadTable(harness, table));
        QVERIFY(themes.host(harness));
        QVERIFY(harness.waitForFrame());
        themes.saveScreenshots(harness, QStringLiteral("fleet-table-check"));
        const testing::ScreenCheckRules rules{QStringLiteral("fleet table"), {}, {}};
        // The sweep calls back to switch the theme and returns its findings as texts. They are
        // joined into one message, so a failing run shows them all at once.
        const QStringList found = testing::ScreenCheck::sweep(harness, rules, testing::ScreenThemes::all(),
                                                              [&](const QString& theme) { themes.apply(theme); });
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void reusedCellsShowTheirNewPlace()
    {
        QFETCH(double, rowsDown);
        QFETCH(double, across);
        MapFleetTableState table;
        MapFleetTableInput input = namedFleet(2000);
        table.setInput(input);
        testing::QmlHarness harness(QSize(700, 360));
        QVERIFY(loadTable(harness, table));
        QVERIFY(harness.waitForFrame());
        auto* body = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("fleetTableBody")));
        QVERIFY(body);
        auto* root = qobject_cast<QQuickItem*>(harness.root());
        // Notes which row and column each cell object shows before the scroll. The same object
        // found later with another place is the proof that it was reused and not made anew.
        QHash<MapFleetTableCell*, QPair<int, int>> before;
        for (MapFleetTableCell* cell : shownCells(root))
            before.insert(cell, {cell->row(), cell->column()});
        QVERIFY(!before.isEmpty());

        // Scrolls by setting the position directly, so the view jumps past the rows between and
        // must give its cells their new places in one go.
        body->setProperty("contentY", rowsDown * table.rowHeight());
        body->setProperty("contentX", across);
        QVERIFY(harness.waitForFrame());
        // Spare cells keep their last place, out of sight.
        const QRectF seen = body->parentItem()->mapRectToScene(
            QRectF(0, body->y(), body->parentItem()->width(), body->height()));
        QList<MapFleetTableCell*> cells = shownCells(root);
        // The area spans the parent's full width, so pinned cells count as well, but only the
        // body's height, which leaves out cells above or below the scrolled part.
        cells.removeIf([&](MapFleetTableCell* cell) {
            return !cell->mapRectToScene(QRectF(QPointF(), cell->size())).intersects(seen);
        });
        QVERIFY(!cells.isEmpty());
        int moved = 0;
        int lowest = std::numeric_limits<int>::max();
        for (MapFleetTableCell* cell : cells) {
            MapFleetTableModel* model = cell->tableModel();
            // The cell's own model tells which half it is in; its column number means something
            // only within that model.
            QVERIFY(model == table.pinnedModel() || model == table.bodyModel());
            const int row = cell->row();
            QVERIFY(row >= 0 && row < input.assets.size());
            lowest = std::min(lowest, row);
            const QString asset = input.assets.at(row).assetId();
            const QString column = model->columnAt(cell->column());
            QVERIFY(!column.isEmpty());
            const QString where = cell->objectName();
            QCOMPARE(where, QStringLiteral("fleet-cell-") + asset + u'-' + column);
            // Cells are placed in the scrolled content, so a row's position depends on its number
            // alone and not on how far the table was scrolled.
            QCOMPARE(cell->y(), row * table.rowHeight());
            QCOMPARE(cell->display(), table.cellText(asset, column));
            QCOMPARE(cell->property("display").toString(), cell->display());
            QCOMPARE(cell->accessibleName(), table.columnLabel(column) + QStringLiteral(": ") + cell->display());
            // The accessible object is asked too, since a screen reader reads from there and could
            // otherwise be told the cell's former asset.
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(cell);
            QVERIFY(read);
            QCOMPARE(read->role(), QAccessible::Cell);
            QCOMPARE(read->text(QAccessible::Name), cell->accessibleName());
            // The shade is a sum: 1 for an odd row and 4 for the status column, so row 3 gives 5
            // under status and 1 elsewhere. Nothing is selected in this test.
            QCOMPARE(cell->shade(), row % 2 + (column == u"status" ? 4 : 0));
            // The phase is on, as no blink has been set. Cells of other columns must be
            // transparent, or a cell reused from the status column would keep its marker.
            QCOMPARE(cell->statusColour(), column == u"status" ? input.statusColour(input.assets.at(row), true)
                                                              : QColor(Qt::transparent));
            // The texts here fit their columns and are drawn a glyph a character.
            QVERIFY2(glyphCount(*cell) == cell->display().size(), qPrintable(where));
            // A cell that wasn't there before is skipped: it is new, so it says nothing about
            // reuse.
            if (before.contains(cell) && before.value(cell) != qMakePair(row, cell->column()))
                ++moved;
        }
        // The view is where it was scrolled, and it did hand some cells another place.
        QCOMPARE(lowest, int(rowsDown));
        QVERIFY(moved > 0);
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(u'\n')));
    }

    // A live update of the same rows redraws the cells that show them, in place.
    void aLiveUpdateRedrawsTheCellsInPlace()
    {
        MapFleetTableState table;
        MapFleetTableInput input = namedFleet(3);
        table.setInput(input);
        testing::QmlHarness harness(QSize(700, 300));
        QVERIFY(loadTable(harness, table));
        QVERIFY(harness.waitForFrame());
        // The pointer is kept across the update, to tell a cell that was changed from one that was
        // replaced by another of the same name.
        auto* cell = qobject_cast<MapFleetTableCell*>(harness.find(QStringLiteral("fleet-cell-2-name")));
        QVERIFY(cell);
        QCOMPARE(cell->display(), QStringLiteral("Asset 2"));
        input.assets[1] = LiveMapAsset::fromJson(QStringLiteral("2"), {{"reference", "R-2"}, {"name", "Tipper"}});
        table.setInput(input);
        QVERIFY(harness.waitForFrame());
        // The same object under the same name means the cell was not rebuilt, so focus or a
        // pointer on it would not be lost.
        QCOMPARE(harness.find(QStringLiteral("fleet-cell-2-name")), cell);
        QCOMPARE(cell->display(), QStringLiteral("Tipper"));
        QCOMPARE(cell->accessibleName(), QStringLiteral("Name: Tipper"));
        // Six glyphs for "Tipper", where "Asset 2" has seven characters: the drawn text changed
        // and not just the value behind it.
        QCOMPARE(glyphCount(*cell), 6);
    }

    // The status marker is drawn in the colour of the blink phase, in the window and where the
    // cell paints for a GPU; other columns draw none.
    void theStatusMarkerIsDrawnInItsPhase()
    {
        MapFleetTableState table;
        MapFleetTableInput input = namedFleet(2);
        // Both assets change colour with the phase, red when on and blue when off, so a marker
        // left over from the other phase is easy to spot.
        input.statusColour = [](const LiveMapAsset&, bool on) { return on ? QColor(Qt::red) : QColor(Qt::blue); };
        table.setInput(input);
        testing::QmlHarness harness(QSize(900, 300));
        QVERIFY(loadTable(harness, table));
        QVERIFY(harness.waitForFrame());
        auto* status = qobject_cast<MapFleetTableCell*>(harness.find(QStringLiteral("fleet-cell-1-status")));
        auto* speed = qobject_cast<MapFleetTableCell*>(harness.find(QStringLiteral("fleet-cell-1-speed")));
        QVERIFY(status && speed);
        // The marker's pixels: the dot's inside is drawn in the colour itself, the text in black.
        const auto seen = [&](MapFleetTableCell* cell, const QColor& colour) {
            // Grabs the window anew on each call, then cuts out the cell. The aligned rectangle is
            // rounded outwards, so a cell at a fractional position loses no pixels.
            const QImage window = harness.grab();
            const QRect place = (cell->mapRectToScene(QRectF(QPointF(), cell->size()))).toAlignedRect();
            return pixelsOf(window.copy(place), colour);
        };
        const auto painted = [&](MapFleetTableCell* cell, const QColor& colour) {
            // Calls the cell's paint directly on a white image of the cell's size, which tests
            // that way of drawing apart from what the window shows.
            QImage image(cell->size().toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            cell->paint(&painter);
            painter.end();
            return pixelsOf(image, colour);
        };
        // A 10 px dot's inside, its edge left out.
        constexpr int dot = 50;
        // A circle 10 px across covers about 78 pixels (π × 5²). Asking for more than 50 leaves
        // room for the blended edge but still fails for a missing or much smaller dot.
        QVERIFY(seen(status, Qt::red) > dot);
        QVERIFY(painted(status, Qt::red) > dot);
        QCOMPARE(seen(status, Qt::blue), 0);
        QCOMPARE(seen(speed, Qt::red), 0);
        QCOMPARE(painted(speed, Qt::red), 0);
        // Only the phase changes here, with no new input, so the marker must be redrawn by the
        // blink alone.
        table.setBlinkOn(false);
        QVERIFY(harness.waitForFrame());
        QCOMPARE(status->statusColour(), QColor(Qt::blue));
        QVERIFY(seen(status, Qt::blue) > dot);
        QCOMPARE(seen(status, Qt::red), 0);
        QVERIFY(painted(status, Qt::blue) > dot);
    }

    // A text wider than its room is cut with an ellipsis inside it, the room that the copy
    // button takes included; the cell's value stays whole.
    void aLongTextIsElidedWithinItsRoom_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("pointedAt");
        QTest::addColumn<bool>("elided");
        // Sixty wide letters after "R-" make 62 characters, far more than the column has room for
        // in any usual font.
        const QString longOne = QStringLiteral("R-") + QString(60, u'W');
        QTest::newRow("fits") << QStringLiteral("R-1") << false << false;
        QTest::newRow("fits beside the copy button") << QStringLiteral("R-1") << true << false;
        QTest::newRow("too long") << longOne << false << true;
        QTest::newRow("too long beside the copy button") << longOne << true << true;
        // Kept to the right edge, as a text item shows a right-to-left script.
        QTest::newRow("right to left") << QStringLiteral("שלום") << false << false;
        QTest::newRow("right to left, too long") << QString(60, QChar(0x05E9)) << false << true;
    }

    void aLongTextIsElidedWithinItsRoom()
    {
        QFETCH(QString, reference);
        QFETCH(bool, pointedAt);
        QFETCH(bool, elided);
        MapFleetTableState table;
        MapFleetTableInput input = namedFleet(2);
        input.assets[0] = LiveMapAsset::fromJson(QStringLiteral("1"), {{"reference", reference.toStdString()}});
        table.setInput(input);
        testing::QmlHarness harness(QSize(900, 300));
        QVERIFY(loadTable(harness, table));
        QVERIFY(harness.waitForFrame());
        auto* cell = qobject_cast<MapFleetTableCell*>(harness.find(QStringLiteral("fleet-cell-1-reference")));
        QVERIFY(cell);
        // Taken before the pointer arrives, to have the inset without the button for comparison.
        const double roomWithout = cell->textRightInset();
        if (pointedAt) {
            // From off the table, as the last case may have left the pointer on this place.
            QTest::mouseMove(harness.window(), QPoint(890, 290));
            QTest::mouseMove(harness.window(), cell->mapToScene(QPointF(20, cell->height() / 2)).toPoint());
            QTRY_VERIFY(harness.find(QStringLiteral("fleet-copy-1-reference")));
            // The button may exist before the text has made way for it, so the larger inset is
            // waited for separately, and then a frame in which the text is laid out again.
            QTRY_VERIFY(cell->textRightInset() > roomWithout);
            QVERIFY(harness.waitForFrame());
        }
        QCOMPARE(cell->display(), reference);
        // Must come before the edge checks: with nothing drawn, the left edge would be a huge
        // number and pass.
        QVERIFY(glyphCount(*cell) > 0);
        // The ellipsis stands for the letters it replaces, so a cut text has fewer glyphs than
        // characters. The value itself was checked above and stays whole.
        QCOMPARE(glyphCount(*cell) < reference.size(), elided);
        QVERIFY2(textRight(*cell) <= cell->width() - cell->textRightInset(),
                 qPrintable(QString::number(textRight(*cell))));
        // The text's room starts 10 px in (a glyph may reach a little past its advance).
        QVERIFY2(textLeft(*cell) >= 9, qPrintable(QString::number(textLeft(*cell))));
        // A left-to-right text that fits has no reason to reach the right edge, so it is checked
        // the other way round.
        if (elided || reference.isRightToLeft()) {
            // Cut, not short of its room, or kept to its right edge: the text ends near the end
            // of the room.
            QVERIFY2(textRight(*cell) > cell->width() - cell->textRightInset() - 30,
                     qPrintable(QString::number(textRight(*cell))));
        } else {
            // A short text such as "R-1" starts at the left, so it ends in the left half of the
            // cell, with or without the copy button.
            QVERIFY(textRight(*cell) < cell->width() / 2);
        }
    }
};

} // namespace

// The test class is in an unnamed namespace and can't be named from other source files. This
// function hands out an instance as a plain QObject, which is enough for Qt Test to find its
// slots, and the caller owns it.
std::unique_ptr<QObject> makeFleetTableStateTest()
{
    return std::make_unique<FleetTableStateTest>();
}

} // namespace vantorel

#include "test_fleet_table_state.moc"
