#include "history_tests.h"

#include "live_map/history/asset_history_layout.h"
#include "live_map/history_data/asset_history.h"

#include <QTest>

#include <cmath>

namespace vantorel {

using history_fixture::feature;
using history_fixture::reply;

namespace hl = history_layout;

class HistoryLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void workspaceByWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("rail");
        QTest::newRow("719 is narrow") << 719.0 << false << false;
        QTest::newRow("720 is wide") << 720.0 << true << false;
        QTest::newRow("1099 has no rail") << 1099.0 << true << false;
        QTest::newRow("1100 has the rail") << 1100.0 << true << true;
    }

    void workspaceByWidth()
    {
        QFETCH(double, width);
        QFETCH(bool, wide);
        QFETCH(bool, rail);
        QCOMPARE(hl::wideWorkspace(width), wide);
        QCOMPARE(hl::railShown(width), rail);
    }

    void inspectorWidth_data()
    {
        QTest::addColumn<int>("panel");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("rail");
        QTest::addColumn<double>("expected");
        const int stops = int(HistoryPanelType::TripsAndStops);
        const int trips = int(HistoryPanelType::Trips);
        QTest::newRow("trips and stops with the rail") << stops << 1400.0 << true << 864.0;
        QTest::newRow("trips and stops without the rail") << stops << 900.0 << false << 540.0;
        QTest::newRow("trips and stops at its least") << stops << 720.0 << false << 360.0;
        QTest::newRow("trips and stops at its most") << stops << 2000.0 << true << 960.0;
        QTest::newRow("trips and stops below its least") << stops << 1100.0 << true << 564.0;
        QTest::newRow("with the rail, scaled") << trips << 1300.0 << true << 364.0;
        QTest::newRow("with the rail, at least 320") << trips << 1100.0 << true << 320.0;
        QTest::newRow("with the rail, at most 420") << trips << 1800.0 << true << 420.0;
        QTest::newRow("without the rail, at least 280") << trips << 720.0 << false << 280.0;
        QTest::newRow("without the rail, scaled") << trips << 900.0 << false << 342.0;
        QTest::newRow("without the rail, at most 360") << trips << 1000.0 << false << 360.0;
    }

    void inspectorWidth()
    {
        QFETCH(int, panel);
        QFETCH(double, width);
        QFETCH(bool, rail);
        QFETCH(double, expected);
        QCOMPARE(hl::inspectorWidth(HistoryPanelType(panel), width, rail), expected);
    }

    void roomyNarrowLayout_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("canPlay");
        QTest::addColumn<double>("textScale");
        QTest::addColumn<bool>("roomy");
        QTest::newRow("520 without a playable replay") << 520.0 << false << 1.0 << true;
        QTest::newRow("519 without a playable replay") << 519.0 << false << 1.0 << false;
        QTest::newRow("520 with a playable replay") << 520.0 << true << 1.0 << false;
        QTest::newRow("620 with a playable replay") << 620.0 << true << 1.0 << true;
        QTest::newRow("a text scale of exactly 1.5") << 800.0 << false << 1.5 << true;
        QTest::newRow("a text scale above 1.5") << 800.0 << false << 1.51 << false;
    }

    void roomyNarrowLayout()
    {
        QFETCH(double, height);
        QFETCH(bool, canPlay);
        QFETCH(double, textScale);
        QFETCH(bool, roomy);
        QCOMPARE(hl::roomy(height, canPlay, textScale), roomy);
    }

    void titleFollowsTheWindow_data()
    {
        QTest::addColumn<bool>("graphExpanded");
        QTest::addColumn<double>("windowWidth");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::newRow("a wide window names the asset") << false << 720.0 << "Truck 7"
                                                       << "Location history";
        QTest::newRow("a narrow window does not") << false << 719.0 << ""
                                                  << "Location history";
        QTest::newRow("the expanded graph") << true << 1400.0 << ""
                                            << "Usage graph";
    }

    void titleFollowsTheWindow()
    {
        QFETCH(bool, graphExpanded);
        QFETCH(double, windowWidth);
        QFETCH(QString, label);
        QFETCH(QString, text);
        const hl::Title title = hl::title(graphExpanded, windowWidth, QStringLiteral("Truck 7"));
        QCOMPARE(title.label, label);
        QCOMPARE(title.text, text);
    }

    void toolbarRows_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("textScale");
        QTest::addColumn<bool>("oneRow");
        QTest::newRow("1050 at 1") << 1050.0 << 1.0 << true;
        QTest::newRow("1049 at 1") << 1049.0 << 1.0 << false;
        QTest::newRow("1259 at 1.2") << 1259.0 << 1.2 << false;
        QTest::newRow("1260 at 1.2") << 1260.0 << 1.2 << true;
    }

    void toolbarRows()
    {
        QFETCH(double, width);
        QFETCH(double, textScale);
        QFETCH(bool, oneRow);
        QCOMPARE(hl::toolbarOneRow(width, textScale), oneRow);
    }

    void dataListSplit_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("textScale");
        QTest::addColumn<double>("share");
        QTest::addColumn<double>("lowest");
        QTest::addColumn<double>("highest");
        QTest::addColumn<double>("shown");
        QTest::addColumn<bool>("canIncrease");
        QTest::addColumn<bool>("canDecrease");
        QTest::newRow("714 wide at 1.4 is fixed") << 714.0 << 1.4 << 0.66 << 0.6 << 0.6 << 0.6 << false << false;
        QTest::newRow("1014 wide at 1") << 1014.0 << 1.0 << 0.66 << 0.36 << 0.72 << 0.66 << true << true;
        QTest::newRow("1014 wide, above the highest") << 1014.0 << 1.0 << 0.9 << 0.36 << 0.72 << 0.72 << false << true;
        QTest::newRow("1014 wide, below the lowest") << 1014.0 << 1.0 << 0.1 << 0.36 << 0.72 << 0.36 << true << false;
        QTest::newRow("no room") << 14.0 << 1.0 << 0.66 << 0.0 << 1.0 << 0.66 << true << true;
        QTest::newRow("narrower than the divider") << 6.0 << 1.0 << 0.66 << 0.0 << 1.0 << 0.66 << true << true;
    }

    void dataListSplit()
    {
        QFETCH(double, width);
        QFETCH(double, textScale);
        QFETCH(double, share);
        QFETCH(double, lowest);
        QFETCH(double, highest);
        QFETCH(double, shown);
        QFETCH(bool, canIncrease);
        QFETCH(bool, canDecrease);
        const hl::DataListSplit split = hl::dataListSplit(width, textScale, share);
        QVERIFY(qFuzzyCompare(1 + split.lowest, 1 + lowest));
        QVERIFY(qFuzzyCompare(1 + split.highest, 1 + highest));
        QVERIFY(qFuzzyCompare(1 + split.share, 1 + shown));
        QCOMPARE(split.canIncrease(), canIncrease);
        QCOMPARE(split.canDecrease(), canDecrease);
        QVERIFY(qFuzzyCompare(1 + split.listWidth + split.mapWidth, 1 + split.available));
        if (split.available == 0) {
            QCOMPARE(split.listWidth, 0.0);
            QCOMPARE(split.mapWidth, 0.0);
        }
    }

    void dataListSplitSteps()
    {
        // The arrow keys' steps stop at the limits; the share asked for is kept for a wider split.
        const hl::DataListSplit split = hl::dataListSplit(1014, 1, 0.70);
        QVERIFY(qFuzzyCompare(split.clamped(split.share + hl::dataListStep), 0.72));
        QVERIFY(qFuzzyCompare(split.clamped(0.38 - hl::dataListStep), 0.36));
        QCOMPARE(split.clamped(hl::defaultDataListShare), 0.66);
        const hl::DataListSplit narrow = hl::dataListSplit(714, 1.4, 0.70);
        QVERIFY(qFuzzyCompare(narrow.share, 0.6));
        QVERIFY(qFuzzyCompare(hl::dataListSplit(1014, 1, 0.70).share, 0.70));
    }

    void everyViewInOrder()
    {
        const QList<HistoryPanelType> views = historyPanelTypes();
        QStringList names;
        QStringList labels;
        for (HistoryPanelType view : views) {
            names.append(historyPanelName(view));
            labels.append(historyPanelLabel(view));
            QVERIFY(!historyPanelIcon(view).isEmpty());
        }
        QCOMPARE(names,
                 (QStringList{"assetDetails", "gauges", "usageGraph", "trips", "tripsAndStops", "driverBehaviour",
                              "speeding", "dataList", "canbusLogs", "dataPoint"}));
        QCOMPARE(labels,
                 (QStringList{"Asset details", "Gauges", "Usage graph", "Trips", "Trips & stops", "Driver behaviour",
                              "Speeding", "Data list", "CANBUS logs", "Data point"}));
    }

    void routeLinesTakeThePaletteInTurn()
    {
        // Eight trips of two moving records each, a stopped record between them.
        Json features = Json::array();
        const QDateTime base = QDateTime::fromString(QStringLiteral("2024-05-01T10:00:00Z"), Qt::ISODate);
        int n = 0;
        for (int trip = 0; trip < 8; ++trip)
            for (int step = 0; step < 3; ++step, ++n) {
                const bool on = step < 2;
                features.push_back(feature(
                    base.addSecs(n * 60).toString(Qt::ISODate).toStdString(), std::pair(-27.5, 153.0 + n * 0.01),
                    {{"id", std::to_string(n)}, {"ignition_input_status", on}, {"movement_trip_status", on}}));
            }
        const AssetHistory history = AssetHistory::fromJson(reply(features));
        QCOMPARE(history.trips().size(), 8);
        const QList<HistoryRouteLine> lines = historyRouteLines(history);
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines.at(0).colour, QColor(QStringLiteral("#00A2FF")));
        QCOMPARE(lines.at(1).colour, QColor(QStringLiteral("#FF5733")));
        QCOMPARE(lines.at(6).colour, QColor(QStringLiteral("#00FFEA")));
        QCOMPARE(lines.at(7).colour, QColor(QStringLiteral("#00A2FF")));
        QCOMPARE(lines.at(2).points, (QList<GeoPoint>{{-27.5, 153.06}, {-27.5, 153.07}}));
        QCOMPARE(historyRoutePoints(history).size(), 24);
    }
};

std::unique_ptr<QObject> makeHistoryLayoutTest()
{
    return std::make_unique<HistoryLayoutTest>();
}

} // namespace vantorel

#include "test_history_layout.moc"
