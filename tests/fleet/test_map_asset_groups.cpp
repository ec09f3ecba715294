/*
 * Checks the grouping of map assets by distance from a point, using fleets written as short text,
 * a generated fleet and random fleets. Groups are flattened to one line of text by describe, so a
 * single comparison covers the keys, the members and the order of both. The fixed rows state their
 * expected text by hand, the whole-fleet test checks the ordering rules themselves, and the random
 * test compares with plainDistanceGroups, a simple second implementation that must be changed
 * together with the bands.
 */
#include "fleet_fixtures.h"
#include "fleet_tests.h"

#include "live_map/fleet/map_asset_groups.h"

#include <QHash>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <random>

namespace vantorel {

namespace {

using testing::fleetAsset;
using testing::locatedAsset;

// "id@latitude,longitude" places an asset; a bare id has no position.
QList<LiveMapAsset> fleetOf(const QStringList& specs)
{
    QList<LiveMapAsset> fleet;
    for (const QString& spec : specs) {
        const QStringList parts = spec.split(u'@');
        // No @ in the spec, so the whole text is the id.
        if (parts.size() == 1) {
            fleet.append(fleetAsset(spec));
            continue;
        }
        const QStringList at = parts[1].split(u',');
        fleet.append(locatedAsset(parts[0], {{"latitude", at[0].toDouble()}, {"longitude", at[1].toDouble()}}));
    }
    return fleet;
}

// "key=id,id;key=id".
QString describe(const QList<MapAssetGroup>& groups)
{
    QStringList parts;
    for (const MapAssetGroup& group : groups) {
        QStringList ids;
        for (const LiveMapAsset& asset : group.assets)
            ids.append(asset.assetId());
        parts.append(group.key + u'=' + ids.join(u','));
    }
    return parts.join(u';');
}

// The distance groups worked out the plain way: each placed asset's distance, a stable sort,
// and the band each distance falls in.
QString plainDistanceGroups(const QList<LiveMapAsset>& fleet, const GeoPoint& me)
{
    // Fifteen upper bounds make sixteen bands, 0 to 15, the last one open-ended.
    static const double bounds[] = {50,     100,     200,     300,     400,     500,       1000,     2000,
                                    5000,   10'000,  50'000,  100'000, 250'000, 500'000,   1'000'000};
    QList<std::pair<double, QString>> placed;
    QStringList unplaced;
    for (const LiveMapAsset& asset : fleet) {
        const std::optional<double> meters = mapAssetDistanceMeters(asset, me);
        // A distance that is missing, not finite or negative counts as no position. Letting a NaN
        // through would also break the ordering the sort relies on.
        if (meters && std::isfinite(*meters) && *meters >= 0)
            placed.append({*meters, asset.assetId()});
        else
            unplaced.append(asset.assetId());
    }
    // Stability keeps assets at the same distance in list order, which the expected text depends
    // on.
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList parts;
    int lastBand = -1;
    QStringList ids;
    for (const auto& [meters, id] : placed) {
        // upper_bound finds the first bound greater than the distance, so a distance equal to a
        // bound belongs to the band above it: 49.9 gives 0, 50 gives 1 and 100 gives 2.
        const int band = int(std::upper_bound(std::begin(bounds), std::end(bounds), meters) - std::begin(bounds));
        // The distances are sorted, so a change of band means the previous one is complete. The -1
        // start keeps an empty group from being written before the first asset.
        if (band != lastBand && lastBand >= 0) {
            parts.append(QStringLiteral("distance:%1=").arg(lastBand) + ids.join(u','));
            ids.clear();
        }
        lastBand = band;
        ids.append(id);
    }
    // The last band has no following change to write it out. With no placed assets lastBand is
    // still -1 and nothing is added.
    if (lastBand >= 0)
        parts.append(QStringLiteral("distance:%1=").arg(lastBand) + ids.join(u','));
    if (!unplaced.isEmpty())
        parts.append(QStringLiteral("distance:no-position=") + unplaced.join(u','));
    return parts.join(u';');
}

} // namespace

class FleetGroupingTest : public QObject
{
    Q_OBJECT

private slots:
    void distanceGroups_data()
    {
        QTest::addColumn<QString>("me");
        QTest::addColumn<QStringList>("fleet");
        QTest::addColumn<QString>("groups");
        // A thousandth of a degree of latitude is about 111 m.
        QTest::newRow("equal distances keep list order")
            << "-27.47,153.02"
            << QStringList{"a@-27.4703,153.02", "d@-27.4701,153.02", "b@-27.4703,153.02", "c@-27.4703,153.02"}
            << "distance:0=d,a,b,c";
        // At about 111,195 m to a degree, 0.00091 degrees is some 101 m and 0.00089 some 99 m, on
        // either side of the 100 m bound.
        QTest::newRow("either side of a band's edge")
            << "-27.47,153.02" << QStringList{"over@-27.47091,153.02", "under@-27.47089,153.02"}
            << "distance:1=under;distance:2=over";
        // The first asset is 0.001 degrees away across the line, about 111 m and so band 2; a
        // plain subtraction of longitudes would make it almost 360 degrees.
        QTest::newRow("the short way across the antimeridian")
            << "0,179.9995" << QStringList{"across@0,-179.9995", "near@0,179.999"}
            << "distance:1=near;distance:2=across";
        QTest::newRow("no position last, in list order")
            << "-27.47,153.02" << QStringList{"n1", "p@-27.47,153.02", "n2"} << "distance:0=p;distance:no-position=n1,n2";
        // Six degrees is about 667 km, under the last bound of 1,000 km; 18 and 20 degrees are
        // about 2,000 and 2,220 km, both past it.
        QTest::newRow("the open band and the one below it")
            << "0,0" << QStringList{"far@18,0", "farther@-20,0", "nearer@6,0"}
            << "distance:14=nearer;distance:15=far,farther";
        QTest::newRow("on the spot") << "10,20" << QStringList{"here@10,20", "there@10,20"} << "distance:0=here,there";
    }

    void distanceGroups()
    {
        QFETCH(QString, me);
        QFETCH(QStringList, fleet);
        QFETCH(QString, groups);
        const QStringList at = me.split(u',');
        const GeoPoint point{at[0].toDouble(), at[1].toDouble()};
        QCOMPARE(describe(groupMapAssets(fleetOf(fleet), MapAssetGrouping::distance, nullptr, point)), groups);
    }

    // A whole fleet, with many assets sharing a distance: every placed asset once, the bands in
    // order, each nearest first with ties in list order.
    void aWholeFleetIsSortedNearestFirst()
    {
        const GeoPoint me{-27.47, 153.02};
        QList<LiveMapAsset> fleet;
        // A fixed seed and unsigned wrap-around arithmetic give the same fleet on each run. The
        // top 24 bits divided by 2^24 yield a number from 0 up to but not including 1.
        quint32 seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return double(seed >> 8) / double(1u << 24);
        };
        for (int i = 0; i < 3000; ++i) {
            const QString id = QString::number(i);
            // Indexes 0, 97, 194 and so on get no position, which guarantees the group that is
            // expected last.
            if (i % 97 == 0) {
                fleet.append(fleetAsset(id));
                continue;
            }
            // A few hundred spots, from metres to thousands of kilometres away.
            const int spot = int(next() * 400);
            // The integer divisions turn the spot number into a power of ten from -5 to 1, a
            // factor from 1 to 5 and a small stretch. Spot 100 gives 0.001 * 5 * 1.02, or 0.0051
            // degrees. Assets that draw the same spot get identical coordinates and so tie
            // exactly.
            const double reach = std::pow(10.0, spot % 7 - 5) * (1 + spot / 7 % 5) * (1 + spot / 35 * 0.01);
            fleet.append(locatedAsset(id, {{"latitude", me.latitude + reach * 0.3},
                                           {"longitude", std::fmod(me.longitude + reach + 180, 360) - 180}}));
        }
        const QList<MapAssetGroup> groups = groupMapAssets(fleet, MapAssetGrouping::distance, nullptr, me);
        // Guards the test itself: a fleet squeezed into a few bands would prove little about their
        // order.
        QVERIFY(groups.size() > 8);
        QCOMPARE(groups.last().key, QStringLiteral("distance:no-position"));
        QHash<QString, qsizetype> orderOf;
        for (qsizetype i = 0; i < fleet.size(); ++i)
            orderOf.insert(fleet[i].assetId(), i);
        qsizetype seen = 0;
        int lastBand = -1;
        double lastMeters = -1;
        qsizetype lastOrder = -1;
        for (const MapAssetGroup& group : groups) {
            seen += group.assets.size();
            if (group.key == QLatin1String("distance:no-position"))
                continue;
            // Skips the nine characters of "distance:" to leave the band number.
            const int band = group.key.sliced(9).toInt();
            QVERIFY2(band > lastBand, qPrintable(group.key));
            QCOMPARE(group.title, mapAssetDistanceBandTitle(band));
            lastBand = band;
            for (const LiveMapAsset& asset : group.assets) {
                const double meters = *mapAssetDistanceMeters(asset, me);
                const qsizetype order = orderOf.value(asset.assetId());
                // The pair of distance and list position must rise strictly, which rules out a
                // repeated asset as well as a wrong order. The last values are not reset between
                // groups, so the rule also holds across a band's edge.
                QVERIFY2(meters > lastMeters || (meters == lastMeters && order > lastOrder),
                         qPrintable(asset.assetId()));
                lastMeters = meters;
                lastOrder = order;
            }
        }
        // With repeats among the placed assets ruled out above, the total shows whether any asset
        // was lost.
        QCOMPARE(seen, fleet.size());
    }

    // Random fleets against the plain sort: many assets on one spot, spots a hair apart whose
    // distances differ only in their last digits, spots on the bands' edges, assets without a
    // position, and the spot itself.
    void randomFleetsGroupAsThePlainSort_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("size");
        for (const quint32 seed : {1u, 7u, 42u, 2024u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed << 4000;
        QTest::newRow("a fleet of two") << 5u << 2;
    }
    void randomFleetsGroupAsThePlainSort()
    {
        QFETCH(quint32, seed);
        QFETCH(int, size);
        // The standard fixes this generator's sequence but not how uniform_real_distribution uses
        // it, so a seed may give another fleet with another standard library. Both sides of the
        // comparison get the same fleet, so the test still holds.
        std::mt19937 random(seed);
        const GeoPoint me{-27.47, 153.02};
        const auto uniform = [&random](double low, double high) {
            return std::uniform_real_distribution<double>(low, high)(random);
        };
        // A degree of latitude is about 111 km; a band's edge of d metres is d / 111195 degrees.
        QList<GeoPoint> spots;
        for (int s = 0; s < 60; ++s) {
            // Drawing the exponent evenly, from 0.00001 to about 20 degrees, fills the near bands
            // as well as the far ones; drawing the distance evenly would leave the near ones
            // almost empty.
            const double degrees = std::pow(10.0, uniform(-5, 1.3));
            spots.append({me.latitude + degrees * uniform(-1, 1), me.longitude + degrees * uniform(-1, 1)});
        }
        for (const double edge : {50.0, 100.0, 1000.0, 50'000.0, 1'000'000.0})
            spots.append({me.latitude + edge / 111'195.0, me.longitude});
        spots.append(me);
        QList<LiveMapAsset> fleet;
        for (int i = 0; i < size; ++i) {
            const QString id = QString::number(i);
            // Of twenty kinds, 0 has no position, 1 to 7 are nudged slightly off their spot and 8
            // to 19 sit exactly on it.
            const int kind = int(random() % 20);
            if (kind == 0) {
                fleet.append(fleetAsset(id));
                continue;
            }
            GeoPoint at = spots[qsizetype(random() % quint32(spots.size()))];
            // A few ulps of a degree apart: the same distance to a millionth, not to the last bit.
            if (kind < 8)
                at.latitude += double(int(random() % 9) - 4) * 1e-13;
            fleet.append(locatedAsset(id, {{"latitude", at.latitude}, {"longitude", at.longitude}}));
        }
        QCOMPARE(describe(groupMapAssets(fleet, MapAssetGrouping::distance, nullptr, me)),
                 plainDistanceGroups(fleet, me));
        // Asked again, as the list is regrouped on every change.
        QCOMPARE(describe(groupMapAssets(fleet, MapAssetGrouping::distance, nullptr, me)),
                 plainDistanceGroups(fleet, me));
    }
};

std::unique_ptr<QObject> makeFleetGroupingTest()
{
    // The class is visible only in this file, so the runner gets it as a QObject, whose virtual
    // destructor makes deleting it through the base correct.
    return std::make_unique<FleetGroupingTest>();
}

} // namespace vantorel

#include "test_map_asset_groups.moc"
