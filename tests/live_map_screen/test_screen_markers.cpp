#include "screen_harness.h"

#include "live_map/canvas/map_camera.h"
#include "live_map/screen/live_map_marker_inputs.h"

#include <QTest>

#include <algorithm>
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

bool sameInputs(const MarkerAssets& a, const MarkerAssets& b)
{
    const auto headings = [](const std::vector<double>& x, const std::vector<double>& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                          [](double p, double q) { return (std::isnan(p) && std::isnan(q)) || p == q; });
    };
    return a.ids == b.ids && a.squares == b.squares && a.colourKeys == b.colourKeys && a.labels == b.labels
        && a.statusLabels == b.statusLabels && headings(a.headings, b.headings);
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

    // Written in place, message after message, the inputs are what a fresh build of the same
    // records gives: what the in-place write keeps of the drawn record must still hold.
    void writtenInPlaceEqualsAFreshBuild_data()
    {
        QTest::addColumn<Json>("first");
        QTest::addColumn<Json>("second");
        QTest::addColumn<bool>("live");
        const Json place{{"location", {{"latitude", -30.0}, {"longitude", 152.0}, {"heading", 90}}}};
        const Json later{{"location", {{"latitude", -31.0}, {"longitude", 151.0}}}};
        QTest::newRow("stream: the place twice") << place << later << true;
        QTest::newRow("stream: the status, then the place") << Json{{"status", "no_comms_24_hours"}} << later << true;
        QTest::newRow("stream: the place, then the status")
            << place << Json{{"status", "immobilised"}, {"location", {{"latitude", -32.0}}}} << true;
        QTest::newRow("stream: the status back") << Json{{"status", "normal"}} << Json{{"status", "active"}} << true;
        QTest::newRow("a new reference, then a move") << Json{{"reference", "Crane 9"}} << later << false;
        QTest::newRow("no reference: the name, then another name")
            << Json{{"reference", ""}} << Json{{"name", "Crane <b>north</b>"}} << false;
        QTest::newRow("a move, then a new reference and status")
            << place << Json{{"reference", "Ute 4"}, {"status", "normal"}} << false;
    }

    void writtenInPlaceEqualsAFreshBuild()
    {
        QFETCH(Json, first);
        QFETCH(Json, second);
        QFETCH(bool, live);
        const auto change = [live](const LiveMapAsset& asset, const Json& update) {
            return live ? asset.mergeLiveUpdate(update) : asset.merge(update);
        };
        LiveMapMarkerInputs inputs;
        QList<LiveMapAsset> fleet =
            fleetOf({QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("8"), QStringLiteral("6")});
        inputs.update(fleet);
        for (const Json& update : {first, second}) {
            fleet[1] = change(fleet[1], update);
            fleet[2] = change(fleet[2], update);
            QVERIFY(inputs.update(fleet));
            QCOMPARE(inputs.lastWritten(), 2);
            LiveMapMarkerInputs fresh;
            fresh.update(fleet);
            QVERIFY(sameInputs(inputs.assets(), fresh.assets()));
        }
    }

    void aChangeOfShapeBuildsTheInputsAfresh_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("an asset more") << 0;
        QTest::newRow("the same count, another asset") << 1;
        QTest::newRow("an asset loses its position") << 2;
        // A record written in place before the change further on is found.
        QTest::newRow("a move, then another asset") << 3;
        QTest::newRow("a move, then an asset loses its position") << 4;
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
            if (change >= 3)
                fleet[0] = moved(fleet[0], -20.0);
            if (change == 3) {
                fleet[2] = fleetOf({QStringLiteral("9")}).first();
                expected[2] = QStringLiteral("9");
            } else {
                fleet[1] = LiveMapAsset::fromJson(QStringLiteral("2"), Json{{"name", "Asset 2"}});
                expected.erase(expected.begin() + 1);
            }
        }
        QVERIFY(inputs.update(fleet));
        QCOMPARE(inputs.assets().ids, expected);
        QCOMPARE(inputs.lastWritten(), qsizetype(expected.size()));
        QCOMPARE(inputs.assets().squares.size(), expected.size());
        LiveMapMarkerInputs fresh;
        fresh.update(fleet);
        QVERIFY(sameInputs(inputs.assets(), fresh.assets()));
    }
};

std::unique_ptr<QObject> makeLiveMapScreenMarkersTest()
{
    return std::make_unique<LiveMapScreenMarkersTest>();
}

} // namespace vantorel::testing

#include "test_screen_markers.moc"
