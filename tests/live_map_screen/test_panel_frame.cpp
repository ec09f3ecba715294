/*
 * Checks the arithmetic that lays out a floating map panel and the controls bar: header buttons,
 * title and accessory widths, options menu, resize grips and bar size. Most tests pass plain
 * numbers to functions of map_floating_panel_frame; one drives a MapFloatingControlsBar through
 * setInputs() and then measure(). fitHeader() decides which buttons stay in the header, and
 * optionsMenu() takes that result to list the ones that left, so the two are checked together.
 * Table tests take their rows from the slot of the same name ending in _data, whose column names
 * and types must match the QFETCH lines.
 */
#include "live_map/screen/map_floating_controls_bar.h"
#include "live_map/screen/map_floating_panel_frame.h"

#include <QTest>

#include <memory>

// addColumn() and QFETCH() handle these as meta types. The macro has to stand at global scope,
// ahead of the tables that use the types.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<QSizeF>)

namespace vantorel::testing {

namespace {

namespace frame = map_floating_panel_frame;
using Edge = MapFloatingPanelResizeEdge;

// A divider becomes "-", so one list comparison covers the wording, the order and the grouping of
// a menu.
QStringList texts(const QList<frame::MenuEntry>& entries)
{
    QStringList list;
    for (const frame::MenuEntry& entry : entries)
        list.append(entry.divider() ? QStringLiteral("-") : entry.text);
    return list;
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data is called first and its partner
// then runs once per row.
class MapPanelFrameTest : public QObject
{
    Q_OBJECT

private slots:
    void buttonsAndHeaders()
    {
        // The first flag outranks the second: with both set the extent is 48, not 36.
        QCOMPARE(frame::buttonExtent(false, true), 36.0);
        QCOMPARE(frame::buttonExtent(false, false), 44.0);
        QCOMPARE(frame::buttonExtent(true, true), 48.0);
        // The header is at least as tall as its buttons: 36 against 44 gives 44, while 52 is kept.
        QCOMPARE(frame::effectiveHeaderHeight(36, 44), 44.0);
        QCOMPARE(frame::effectiveHeaderHeight(52, 44), 52.0);
    }

    // The lock button gives way first and collapse second. Leaving out a button frees 44 of width
    // and adds its entry to the menu.
    void headerButtonsThatDoNotFitMoveToTheMenu_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("textScale");
        QTest::addColumn<std::optional<double>>("accessory");
        QTest::addColumn<bool>("lock");
        QTest::addColumn<bool>("collapse");
        QTest::addColumn<QStringList>("menu");
        const QStringList plain{"Dock left", "Dock right", "-", "Reset panel"};
        // Moved buttons form a group of their own above the docking entries, with collapse ahead
        // of lock.
        const QStringList both = QStringList{"Collapse Asset panel", "Lock Asset panel", "-"} + plain;
        // 4 x 44 + 64 + 112 + 8 = 360 > 300 and 64 + 112 + 8 + 3 x 44 = 316 > 300.
        QTest::newRow("300 with the accessory") << 300.0 << 1.0 << std::optional<double>(112) << false << false << both;
        QTest::newRow("400 with the accessory") << 400.0 << 1.0 << std::optional<double>(112) << true << true << plain;
        QTest::newRow("360 with the accessory") << 360.0 << 1.0 << std::optional<double>(112) << true << true << plain;
        // One pixel short of 360, so lock goes; the remaining 3 x 44 + 64 + 112 + 8 = 316 fits in
        // 359 and collapse stays.
        QTest::newRow("359 with the accessory") << 359.0 << 1.0 << std::optional<double>(112) << false << true
                                                << QStringList{"Lock Asset panel", "-"} + plain;
        // Without an accessory: 4 x 44 + 64 = 240.
        QTest::newRow("240 plain") << 240.0 << 1.0 << std::optional<double>() << true << true << plain;
        // Without lock the header needs 3 x 44 + 64 = 196: that fits in 239, but not in the 195 of
        // the next row, which loses collapse too.
        QTest::newRow("239 plain") << 239.0 << 1.0 << std::optional<double>() << false << true
                                   << QStringList{"Lock Asset panel", "-"} + plain;
        QTest::newRow("195 plain") << 195.0 << 1.0 << std::optional<double>() << false << false << both;
        // Large text: the title needs 50 x 2 = 100.
        QTest::newRow("240 plain, text 2")
            << 240.0 << 2.0 << std::optional<double>() << false << true << QStringList{"Lock Asset panel", "-"} + plain;
    }
    // At text scale 2 the title's 100 replaces the minimum of 64: 176 + 100 = 276 is over 240,
    // while 132 + 100 = 232 fits once lock is gone.
    void headerButtonsThatDoNotFitMoveToTheMenu()
    {
        QFETCH(double, width);
        QFETCH(double, textScale);
        QFETCH(std::optional<double>, accessory);
        QFETCH(bool, lock);
        QFETCH(bool, collapse);
        QFETCH(QStringList, menu);
        const frame::HeaderFit fit = frame::fitHeader(width, 44, textScale, accessory, 30);
        QCOMPARE(fit.lockShown, lock);
        QCOMPARE(fit.collapseShown, collapse);
        // The menu is built from the fit checked above, so a button that leaves the header without
        // reaching the menu, or shows in both, fails the row.
        QCOMPARE(texts(frame::optionsMenu(QStringLiteral("Asset"), fit, false, false, false)), menu);
        QVERIFY(fit.titleWidth >= 0);
        // In rows with an accessory the three parts together must stay within the header; 1e-9
        // absorbs floating point rounding.
        QVERIFY(fit.titleWidth + fit.accessoryWidth + 44 * fit.buttonCount() <= width + 1e-9 || !accessory);
    }

    void theTitleAreaAndAccessoryShareTheRest()
    {
        // The title's upper limit here is 600 - 176 - 8 - 112 = 304, so the 244 below is not
        // clamped.
        const frame::HeaderFit wide = frame::fitHeader(600, 44, 1, 112, 30);
        QCOMPARE(wide.accessoryWidth, 112.0);
        // (600 - 112) / 2 = 244, within 64..(600 - 176 - 8 - 112).
        QCOMPARE(wide.titleWidth, 244.0);
        // With no accessory there is no halving and no gap: the title gets all that four buttons
        // leave, 300 - 176 = 124.
        const frame::HeaderFit plain = frame::fitHeader(300, 44, 1, std::nullopt, 0);
        QCOMPARE(plain.titleWidth, 300.0 - 4 * 44);
    }

    void theMenuNamesTheStateAndOffersHiding()
    {
        // 195 is one less than three buttons and the title need, so both entries are in the menu.
        // The three flags turn Collapse into Expand and Lock into Unlock, and add the last group.
        const frame::HeaderFit cramped = frame::fitHeader(195, 44, 1, std::nullopt, 0);
        QCOMPARE(texts(frame::optionsMenu(QStringLiteral("Fleet"), cramped, true, true, true)),
                 (QStringList{"Expand Fleet panel", "Unlock Fleet panel", "-", "Dock left", "Dock right", "-",
                              "Reset panel", "-", "Hide asset sidebar"}));
        QCOMPARE(frame::collapseTooltip(QStringLiteral("Fleet"), false), QStringLiteral("Collapse Fleet panel"));
        QCOMPARE(frame::lockTooltip(QStringLiteral("Fleet"), true), QStringLiteral("Unlock Fleet panel"));
    }

    void gripsAreLeftOutWhileLockedCollapsedOrAllHeader()
    {
        // Either flag alone removes the grips, and so does a height of 44 that the header fills
        // completely.
        QVERIFY(frame::resizeGrips(QSizeF(300, 400), 44, false, true, false).isEmpty());
        QVERIFY(frame::resizeGrips(QSizeF(300, 400), 44, false, false, true).isEmpty());
        QVERIFY(frame::resizeGrips(QSizeF(300, 44), 44, false, false, false).isEmpty());
        const QList<frame::Grip> grips = frame::resizeGrips(QSizeF(300, 400), 44, false, false, false);
        QCOMPARE(grips.size(), 8);
        // Grips are read by index, so their order counts. Side grips are 6 thick and leave 16 free
        // at both ends for the corners: 400 - 2 x 16 = 368 long, and the right one starts at 300 -
        // 6 = 294.
        QCOMPARE(grips.at(0), (frame::Grip{Edge::left, QRectF(0, 16, 6, 368)}));
        QCOMPARE(grips.at(1), (frame::Grip{Edge::right, QRectF(294, 16, 6, 368)}));
        QCOMPARE(grips.at(2), (frame::Grip{Edge::top, QRectF(16, 0, 268, 6)}));
        QCOMPARE(grips.at(7), (frame::Grip{Edge::corner, QRectF(284, 384, 16, 16)}));
    }

    void gripsShrinkOnSmallPanelsAndGrowWithLargeControls()
    {
        // Half the smaller side is 10: both insets are 10.
        const QList<frame::Grip> small = frame::resizeGrips(QSizeF(20, 300), 10, false, false, false);
        // Two corners of 16 would need 32 on a side of 20 and overlap; cut to 10 they just meet.
        // The lower one starts at 300 - 10 = 290.
        QCOMPARE(small.at(4), (frame::Grip{Edge::topLeft, QRectF(0, 0, 10, 10)}));
        QCOMPARE(small.at(6), (frame::Grip{Edge::bottomLeft, QRectF(0, 290, 10, 10)}));
        const QList<frame::Grip> large = frame::resizeGrips(QSizeF(400, 400), 48, true, false, false);
        // Side grips are now 10 thick. The left one runs from 24 to 400 - 48 = 352, a length of
        // 328.
        QCOMPARE(large.at(0), (frame::Grip{Edge::left, QRectF(0, 24, 10, 400 - 24 - 48)}));
        QCOMPARE(large.at(7), (frame::Grip{Edge::corner, QRectF(352, 352, 48, 48)}));
    }

    // The width stays between 240 and the default width, and the bounds then cap both width and
    // height.
    void theControlsBarKeepsItsWidthLimits_data()
    {
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<double>("defaultWidth");
        QTest::addColumn<std::optional<QSizeF>>("measured");
        QTest::addColumn<QSizeF>("size");
        const QRectF wide(0, 0, 1200, 800);
        QTest::newRow("before measuring") << wide << 600.0 << std::optional<QSizeF>() << QSizeF(600, 44);
        QTest::newRow("measured narrow") << wide << 600.0 << std::optional<QSizeF>(QSizeF(120, 44)) << QSizeF(240, 44);
        QTest::newRow("measured wider than the limit")
            << wide << 600.0 << std::optional<QSizeF>(QSizeF(900, 88)) << QSizeF(600, 88);
        // A default below the minimum does not lower it: 300 measured against a default of 100
        // still ends at 240.
        QTest::newRow("a narrow default") << wide << 100.0 << std::optional<QSizeF>(QSizeF(300, 44)) << QSizeF(240, 44);
        // The measured 150 is raised towards 240 but stops at the 200 of the bounds, and the
        // height drops from 44 to 30.
        QTest::newRow("narrow bounds") << QRectF(0, 0, 200, 30) << 600.0 << std::optional<QSizeF>(QSizeF(150, 44))
                                       << QSizeF(200, 30);
        // QSizeF() is the invalid size of -1 by -1, which is not equal to an empty size of 0 by 0.
        QTest::newRow("unusable bounds") << QRectF(0, 0, 0, 800) << 600.0 << std::optional<QSizeF>() << QSizeF();
    }
    void theControlsBarKeepsItsWidthLimits()
    {
        QFETCH(QRectF, bounds);
        QFETCH(double, defaultWidth);
        QFETCH(std::optional<QSizeF>, measured);
        QFETCH(QSizeF, size);
        QCOMPARE(frame::controlsBarSize(bounds, QRectF(0, 0, defaultWidth, 44), measured, 44), size);
    }

    // The bar's first place is wider than the map a panel leaves free; once measured it ends at
    // that free map's right edge, never under the panel, and stays inside its first place.
    void theMeasuredBarEndsWhereTheMapIsFree_data()
    {
        // The first place ends at 264 + 560 = 824. The bar's right end is the smaller of that and
        // freeRight, so the first row starts at 720 - 450 = 270.
        QTest::addColumn<double>("freeRight");
        QTest::addColumn<double>("measuredWidth");
        QTest::addColumn<QRectF>("rect");
        // The map from 264 to 1100 (a 1100 px window beside the app's menu), the details panel
        // from 720: the first place is 560 wide from the map's left.
        QTest::newRow("fits the free map") << 720.0 << 450.0 << QRectF(270, 16, 450, 44);
        // 600 - 450 = 150 lies left of the first place, so the bar starts at 264 and runs past the
        // free map.
        QTest::newRow("wider than the free map") << 600.0 << 450.0 << QRectF(264, 16, 450, 44);
        // 1000 is beyond 824, so the bar ends at 824 and starts at 824 - 450 = 374.
        QTest::newRow("the free map reaches past the first place") << 1000.0 << 450.0 << QRectF(374, 16, 450, 44);
        // NaN means that no free edge is known; the first place alone then sets the right end.
        QTest::newRow("no free map told") << qQNaN() << 450.0 << QRectF(374, 16, 450, 44);
    }
    void theMeasuredBarEndsWhereTheMapIsFree()
    {
        QFETCH(double, freeRight);
        QFETCH(double, measuredWidth);
        QFETCH(QRectF, rect);
        // The bar gets a pointer to the controller, so the controller is declared first and
        // destroyed last.
        MapFloatingPanelsController controller;
        MapFloatingControlsBar bar(&controller);
        bar.setInputs({.bounds = QRectF(264, 0, 836, 800),
                       .defaultRect = QRectF(264, 16, 560, 48),
                       .freeRight = freeRight,
                       .buttonExtent = 44});
        // Before measuring, the bar fills the width of its first place, but its height is the
        // button extent of 44 and not the 48 of defaultRect.
        QCOMPARE(bar.rect(), QRectF(264, 16, 560, 44));
        bar.measure(measuredWidth, 44);
        QCOMPARE(bar.rect(), rect);
    }

    void smallHeightChangesDoNotRemeasure()
    {
        // With nothing measured yet a usable size counts as new. After that a height change of 0.5
        // is ignored and one of 0.6 is not.
        QVERIFY(frame::remeasures(std::nullopt, QSizeF(300, 44)));
        QVERIFY(!frame::remeasures(QSizeF(300, 44), QSizeF(300, 44.5)));
        QVERIFY(frame::remeasures(QSizeF(300, 44), QSizeF(300, 44.6)));
        // Widths behave as if rounded up: 300.2 needs 301, which is more than a held 300 but equal
        // to a held 301.
        QVERIFY(frame::remeasures(QSizeF(300, 44), QSizeF(300.2, 44)));
        QVERIFY(!frame::remeasures(QSizeF(301, 44), QSizeF(300.2, 44)));
        // A zero width or an infinite height is refused even when no earlier measurement exists.
        QVERIFY(!frame::remeasures(std::nullopt, QSizeF(0, 44)));
        QVERIFY(!frame::remeasures(std::nullopt, QSizeF(300, qInf())));
    }
};

// The class is local to this source, so the caller gets it as a QObject and owns it.
std::unique_ptr<QObject> makeMapPanelFrameTest()
{
    return std::make_unique<MapPanelFrameTest>();
}

} // namespace vantorel::testing

#include "test_panel_frame.moc"
