#include "screen_harness.h"

#include "live_map/canvas/map_camera.h"
#include "live_map/screen/live_map_marker_inputs.h"

#include <QTest>

#include <cmath>
#include <memory>

namespace vantorel::testing {

namespace {

QList<LiveMapAsset> fleetOf(const QStringList& ids)
{
    QList<LiveMapAsset> out;
    for (const QString& id : ids)
        out.append(screenAsset(id, 1'700'000'000'000, -27.0 - id.toInt() * 0.01, 153.0,
                               Json{{"reference", "R" + id.toStdString()}}));
    return out;
}

LiveMapAsset moved(const LiveMapAsset& asset, double latitude)
{
    return asset.merge(Json{{"location", {{"latitude", latitude}}}});
}

} // namespace

class LiveMapScreenMarkersTest : public QObject
{
    Q_OBJECT

private slots:
    void markersDrawInTheOrderOfTheirIds()
    {
        LiveMapMarkerInputs inputs;
        QVERIFY(inputs.update(fleetOf({QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")})));
        const MarkerAssets& a = inputs.assets();
        QCOMPARE(a.ids, (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
        QCOMPARE(a.labels[0], QStringLiteral("R1"));
        QCOMPARE(a.squares[2], MapCamera::mercator(GeoPoint{-27.03, 153.0}));
        QVERIFY(std::isnan(a.headings[0]));
    }

    void onlyTheChangedRecordsAreWrittenAgain()
    {
        LiveMapMarkerInputs inputs;
        QList<LiveMapAsset> fleet = fleetOf({QStringLiteral("7"), QStringLiteral("5"), QStringLiteral("6")});
        inputs.update(fleet);
        fleet[1] = moved(fleet[1], -30.0);
        QVERIFY(inputs.update(fleet));
        QCOMPARE(inputs.lastWritten(), 1);
        // "5" draws first.
        QCOMPARE(inputs.assets().squares[0], MapCamera::mercator(GeoPoint{-30.0, 153.0}));
        QCOMPARE(inputs.assets().squares[1], MapCamera::mercator(GeoPoint{-27.06, 153.0}));
        QVERIFY(!inputs.update(fleet));
        QCOMPARE(inputs.lastWritten(), 0);
    }

    void aChangeOfShapeBuildsTheInputsAfresh_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("an asset more") << 0;
        QTest::newRow("the same count, another asset") << 1;
        QTest::newRow("an asset loses its position") << 2;
    }

    void aChangeOfShapeBuildsTheInputsAfresh()
    {
        QFETCH(int, change);
        LiveMapMarkerInputs inputs;
        QList<LiveMapAsset> fleet = fleetOf({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        inputs.update(fleet);
        std::vector<QString> expected{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
        if (change == 0) {
            fleet.append(fleetOf({QStringLiteral("4")}));
            expected.push_back(QStringLiteral("4"));
        } else if (change == 1) {
            fleet[2] = fleetOf({QStringLiteral("9")}).first();
            expected[2] = QStringLiteral("9");
        } else {
            fleet[1] = LiveMapAsset::fromJson(QStringLiteral("2"), Json{{"name", "Asset 2"}});
            expected.erase(expected.begin() + 1);
        }
        QVERIFY(inputs.update(fleet));
        QCOMPARE(inputs.assets().ids, expected);
        QCOMPARE(inputs.lastWritten(), qsizetype(expected.size()));
        QCOMPARE(inputs.assets().squares.size(), expected.size());
    }
};

std::unique_ptr<QObject> makeLiveMapScreenMarkersTest()
{
    return std::make_unique<LiveMapScreenMarkersTest>();
}

} // namespace vantorel::testing

#include "test_screen_markers.moc"
