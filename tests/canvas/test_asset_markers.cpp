/*
 * Checks how assets become markers on the map: which ones share a cluster, which are left out, and
 * what colour, size, label, tooltip and tap action they get. Positions are chosen as screen
 * pixels, turned into Mercator points by `at` and projected back by the camera under test, so the
 * gaps written in a test are the pixels that clustering measures. Fleet feeds layoutMarkers, while
 * the grouping tests call clusterAssets directly, and one of them compares it with the plain rule
 * in referenceClusters. The tests share constants only, so they can run in any order.
 */
#include "canvas_tests.h"

#include "live_map/canvas/asset_clusters.h"
#include "live_map/canvas/map_camera.h"
#include "live_map/canvas/map_markers.h"

#include <QTest>

#include <cmath>
#include <random>
#include <vector>

// Makes ClusterTap usable as a column in clusterTaps. The macro specialises a Qt template, so it
// stands outside namespace vantorel and gives the type's full name.
Q_DECLARE_METATYPE(vantorel::ClusterTap)

namespace vantorel {

namespace {

// The test files are compiled as one unit, so a constant in the unnamed namespace needs a name
// that no other test file uses. It has to come before zoom14, which reads it while being
// initialised.
const QSizeF viewportAssetMarkers(1000, 800);
const MapCamera zoom14({-27.47, 153.02}, 14, viewportAssetMarkers);

// The Mercator point of the place drawn at `screen` by `camera`.
QPointF at(const MapCamera& camera, QPointF screen)
{
    // The way through latitude and longitude brings a point back only to within rounding. Position
    // checks therefore allow a small tolerance or repeat the same projection.
    return MapCamera::mercator(camera.unproject(screen));
}

// Three parallel lists: entry n of each describes the same asset, so they must grow together
// through add. The tests refer to assets by this index, counted from 0, while the ids count from
// 1.
struct Fleet
{
    std::vector<QString> ids;
    std::vector<QPointF> squares;
    std::vector<QString> keys;

    void add(QPointF square, const QString& key = QStringLiteral("green"))
    {
        // The number is taken before the push and padded to three digits: the first asset sees
        // size 0 and becomes 001, which leads to the marker key asset-001.
        ids.push_back(QStringLiteral("%1").arg(ids.size() + 1, 3, 10, QLatin1Char('0')));
        squares.push_back(square);
        keys.push_back(key);
    }
    // The pinned set holds indexes into the lists, not ids, so {0} pins asset 001. Labels are off
    // unless asked for.
    MarkerLayerInput input(QSet<qsizetype> pinned = {}, bool labels = false) const
    {
        return {ids, squares, keys, std::move(pinned), true, labels};
    }
};

// Keeps the order of the clusters, so an expected {3, 2} also fixes which cluster was made first.
QList<qsizetype> sizesOf(const QList<AssetCluster>& clusters)
{
    QList<qsizetype> sizes;
    for (const AssetCluster& cluster : clusters)
        sizes << cluster.size();
    return sizes;
}

// The expected form of a cluster. The anchor is the screen point of the first member and never
// moves; the sum adds up the later members only, so the centre is (anchor + sum) / members.size().
struct ReferenceCluster
{
    QList<qsizetype> members;
    QPointF anchor;
    QPointF sum;
    bool pinned = false;
};

int referenceCell(double coordinate)
{
    // A plain cast would round towards zero. For an asset just left of or above the viewport, a
    // quotient of -0.2 must give cell -1 and not share cell 0 with 0.2.
    return int(std::floor(coordinate / clusterCellSize));
}

// The joining rule read plainly, over every cluster made so far: the first unpinned anchor
// within 50 pixels, visiting the 3 x 3 cells around the asset's by column, then row, then age.
QList<ReferenceCluster> referenceClusters(const std::vector<QPointF>& squares, const MapCamera& camera,
                                          const ClusterRequest& request)
{
    QList<ReferenceCluster> made;
    for (qsizetype place = 0; place < qsizetype(squares.size()); ++place) {
        // NaN in x marks an asset without a position. It is skipped but keeps its index, so the
        // members of later clusters still refer to the input list.
        if (std::isnan(squares[std::size_t(place)].x()))
            continue;
        const bool pinned = request.pinned.contains(place);
        const QPointF point = camera.projectMercator(squares[std::size_t(place)]);
        // Culling comes before joining, so an asset outside the viewport can neither join a
        // cluster nor start one. A pinned asset is exempt.
        if (request.viewport && !pinned && !request.viewport->contains(point))
            continue;
        // -1 means that no anchor has been found yet. All three loops test it, so the first match
        // ends the search even when a nearer anchor would follow.
        qsizetype joined = -1;
        if (request.clustering && !pinned) {
            for (int dx = -1; dx <= 1 && joined < 0; ++dx)
                for (int dy = -1; dy <= 1 && joined < 0; ++dy)
                    for (qsizetype n = 0; n < made.size() && joined < 0; ++n) {
                        const QPointF anchor = made[n].anchor;
                        const QPointF offset = anchor - point;
                        // Compares squares: 2500 is 50 x 50, and a gap of exactly 50 still joins.
                        // An offset of (42, 25) gives 1764 + 625 = 2389 and joins; (46, 23) gives
                        // 2116 + 529 = 2645 and does not.
                        if (!made[n].pinned && referenceCell(anchor.x()) == referenceCell(point.x()) + dx
                            && referenceCell(anchor.y()) == referenceCell(point.y()) + dy
                            && offset.x() * offset.x() + offset.y() * offset.y() <= 2500)
                            joined = n;
                    }
        }
        if (joined >= 0) {
            // The anchor is left as it was. If it followed the centre, a cluster could creep along
            // a row of assets and take in ones far from its first member.
            made[joined].members << place;
            made[joined].sum += point;
        } else {
            // The sum starts at zero because the anchor is counted apart from it. A pinned asset
            // arrives here without a search, with joined still at -1.
            made.append({{place}, point, {}, pinned});
        }
    }
    return made;
}

} // namespace

// A slot whose name ends in _data fills the table for the slot of the same name, which then runs
// once per row. Q_OBJECT in a .cpp file needs the .moc include at the end, or the class would not
// link.
class AssetMarkersTest : public QObject
{
    Q_OBJECT

private slots:
    void joinsWithinFiftyPixels_data()
    {
        QTest::addColumn<double>("gap");
        QTest::addColumn<QList<qsizetype>>("sizes");
        QTest::newRow("exactly 50 pixels apart join") << 50.0 << QList<qsizetype>{2};
        QTest::newRow("50.5 pixels apart stay apart") << 50.5 << QList<qsizetype>{1, 1};
    }

    void joinsWithinFiftyPixels()
    {
        QFETCH(double, gap);
        QFETCH(QList<qsizetype>, sizes);
        // Diagonal, so the second lands in a neighbouring cell rather than the same one.
        const double step = gap / std::sqrt(2.0);
        const std::vector<QPointF> squares{at(zoom14, {310, 310}), at(zoom14, {310 + step, 310 + step})};
        const QList<AssetCluster> clusters = clusterAssets(squares, zoom14, {});
        QCOMPARE(sizesOf(clusters), sizes);
        // Only a joined pair has a common centre to check: the mean of both points, half a step
        // from the first.
        if (sizes.size() == 1) {
            QCOMPARE(clusterDiameter(clusters.first().size()), 44.0);
            QVERIFY(std::abs(clusters.first().centre().x() - (310 + step / 2)) < 1e-6);
        }
    }

    void clustersOnlyUpToZoom14_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("markers");
        QTest::newRow("zoom 14 groups") << 14.0 << 1;
        QTest::newRow("zoom 14.01 does not") << 14.01 << 3;
    }

    void clustersOnlyUpToZoom14()
    {
        QFETCH(double, zoom);
        QFETCH(int, markers);
        // The assets are placed with the camera under test, so they stand 10 pixels apart at
        // either zoom and only the zoom limit can change the count.
        const MapCamera camera = zoom14.withZoom(zoom);
        Fleet fleet;
        for (int n = 0; n < 3; ++n)
            fleet.add(at(camera, {400 + 10.0 * n, 400}));
        QCOMPARE(layoutMarkers(fleet.input(), camera).size(), markers);
    }

    void membershipFollowsTheAnchor_data()
    {
        // With a viewport the grid is dense and keeps what it found around each cell.
        QTest::addColumn<bool>("withViewport");
        QTest::newRow("without a viewport") << false;
        QTest::newRow("with a viewport") << true;
    }

    void membershipFollowsTheAnchor()
    {
        QFETCH(bool, withViewport);
        ClusterRequest request;
        if (withViewport)
            request.viewport =
                QRectF(QPointF(-cullMargin, -cullMargin), viewportAssetMarkers + QSizeF(2 * cullMargin, 2 * cullMargin));
        // B joins A (40 px); C is 45 px from B but 85 from A, so it starts its own cluster;
        // D, in C's cell after C was made there, joins C; E is 42.5 px from both A and C and
        // joins A, the older one.
        const std::vector<QPointF> squares{at(zoom14, {100, 100}), at(zoom14, {140, 100}), at(zoom14, {185, 100}),
                                           at(zoom14, {195, 100}), at(zoom14, {142.5, 100})};
        const QList<AssetCluster> clusters = clusterAssets(squares, zoom14, request);
        QCOMPARE(sizesOf(clusters), (QList<qsizetype>{3, 2}));
        QCOMPARE(clusters[0].members(), (QList<qsizetype>{0, 1, 4}));
        QCOMPARE(clusters[1].members(), (QList<qsizetype>{2, 3}));
        // The anchor must still be the first asset's own point, although two more assets have
        // joined it.
        QCOMPARE(clusters[0].anchor(), zoom14.projectMercator(squares[0]));
    }

    void joinsTheFirstAnchorInVisitingOrder_data()
    {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<bool>("withViewport");
        QTest::addColumn<QList<QList<qsizetype>>>("members");
        // The last asset, in cell (4, 4), has nine anchors in the 3 x 3 cells around it; only the
        // ninth in visiting order, in the last cell (5, 5), is within 50 pixels.
        const QList<QPointF> ninth{{152, 152}, {152, 203}, {152, 254}, {203, 152}, {203, 203},
                                   {203, 254}, {298, 152}, {298, 203}, {262, 264}, {249, 226}};
        // (249, 226) is 13 and 38 pixels from the ninth anchor (262, 264): 169 + 1444 = 1613,
        // within 2500. The nearest of the other eight is (203, 203) with 2645, so a search that
        // gave up after eight anchors would leave the last asset alone.
        const QList<QList<qsizetype>> ninthJoined{{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8, 9}};
        // Two anchors within 50 pixels: the one a column to the left is visited first, although
        // the other is older and nearer.
        const QList<QPointF> leftFirst{{262, 230}, {198, 250}, {240, 225}};
        // (240, 225) lies in column 4. The older anchor (262, 230) in column 5 is about 23 pixels
        // away and (198, 250) in column 3 about 49, yet column 3 is visited first and wins.
        const QList<QList<qsizetype>> leftJoined{{0}, {1, 2}};
        QTest::newRow("the ninth anchor around, with a viewport") << ninth << true << ninthJoined;
        QTest::newRow("the ninth anchor around, without a viewport") << ninth << false << ninthJoined;
        QTest::newRow("the left column before an older anchor, with a viewport") << leftFirst << true << leftJoined;
        QTest::newRow("the left column before an older anchor, without a viewport") << leftFirst << false << leftJoined;
    }

    void joinsTheFirstAnchorInVisitingOrder()
    {
        QFETCH(QList<QPointF>, points);
        QFETCH(bool, withViewport);
        QFETCH(QList<QList<qsizetype>>, members);
        ClusterRequest request;
        if (withViewport)
            request.viewport =
                QRectF(QPointF(-cullMargin, -cullMargin), viewportAssetMarkers + QSizeF(2 * cullMargin, 2 * cullMargin));
        std::vector<QPointF> squares;
        for (const QPointF& point : points)
            squares.push_back(at(zoom14, point));
        QList<QList<qsizetype>> made;
        for (const AssetCluster& cluster : clusterAssets(squares, zoom14, request))
            made << cluster.members();
        QCOMPARE(made, members);
    }

    void matchesThePlainRuleOnAFleet_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("withViewport");
        QTest::addColumn<bool>("clustering");
        QTest::newRow("grouped, culled") << 12.0 << true << true;
        QTest::newRow("grouped, all kept") << 12.0 << false << true;
        QTest::newRow("sparse groups, culled") << 14.0 << true << true;
        QTest::newRow("ungrouped, culled") << 15.0 << true << false;
    }

    // Runs clusterAssets and referenceClusters on the same mixed fleet. A shortcut in the grid
    // search that altered the grouping would show up as a different member list.
    void matchesThePlainRuleOnAFleet()
    {
        QFETCH(double, zoom);
        QFETCH(bool, withViewport);
        QFETCH(bool, clustering);
        const MapCamera camera = zoom14.withZoom(zoom);
        // Spread over three viewports so that some are culled; some share a spot, on cell
        // edges or have no position; a few pinned, inside and outside the viewport.
        std::mt19937 random(21);
        // Multiplied by the viewport this gives x from -1000 to 2000 and y from -800 to 1600. Both
        // sides read the same squares, so no expected number depends on how the standard library
        // draws.
        std::uniform_real_distribution<double> across(-1, 2);
        std::vector<QPointF> squares;
        for (int n = 0; n < 3000; ++n) {
            QPointF screen(viewportAssetMarkers.width() * across(random), viewportAssetMarkers.height() * across(random));
            if (n % 97 == 0)
                screen = QPointF(50.0 * (n % 13), 50.0 * (n % 11));
            // The order of the cases matters: a missing position wins over a copied spot, and that
            // over the drawn point. Asset 5 has no position; asset 7 copies asset 3, which is
            // pinned, so an unpinned asset lies exactly on a pinned one; asset 97 stands at (300,
            // 450).
            squares.push_back(n % 211 == 5      ? QPointF(qQNaN(), qQNaN())
                                  : n % 50 == 7 ? squares[std::size_t(n / 2)]
                                                : at(camera, screen));
        }
        ClusterRequest request;
        request.clustering = clustering;
        request.pinned = {0, 3, 100, 1500, 2999};
        if (withViewport)
            request.viewport =
                QRectF(QPointF(-cullMargin, -cullMargin), viewportAssetMarkers + QSizeF(2 * cullMargin, 2 * cullMargin));
        const QList<ReferenceCluster> expected = referenceClusters(squares, camera, request);
        const QList<AssetCluster> clusters = clusterAssets(squares, camera, request);
        // Has to come before the loop, which uses one index for both lists.
        QCOMPARE(clusters.size(), expected.size());
        // Markers of several assets, or the rule is not exercised.
        if (clustering)
            QVERIFY(std::any_of(expected.cbegin(), expected.cend(),
                                [](const ReferenceCluster& c) { return c.members.size() >= 5; }));
        for (qsizetype n = 0; n < clusters.size(); ++n) {
            QCOMPARE(clusters[n].members(), expected[n].members);
            QCOMPARE(clusters[n].anchor(), expected[n].anchor);
            // The anchor is added back because the sum leaves it out. The tolerance below allows
            // for rounding when the points are added up in another way.
            const QPointF centre = (expected[n].anchor + expected[n].sum) / double(expected[n].members.size());
            QVERIFY(std::abs(clusters[n].centre().x() - centre.x()) < 1e-9);
            QVERIFY(std::abs(clusters[n].centre().y() - centre.y()) < 1e-9);
        }
    }

    // The other nine lie 2 pixels below the pinned asset and at most 24 to its right, well within
    // joining range, so only the pin keeps them apart.
    void aPinnedAssetStandsAlone()
    {
        Fleet fleet;
        fleet.add(at(zoom14, {500, 400}));
        for (int n = 0; n < 9; ++n)
            fleet.add(at(zoom14, {500 + 3.0 * n, 402}));
        const QList<MapMarker> markers = layoutMarkers(fleet.input({0}), zoom14);
        QCOMPARE(markers.size(), 2);
        QVERIFY(!markers[0].cluster && markers[0].pinned);
        QCOMPARE(markers[0].key, QStringLiteral("asset-001"));
        QVERIFY(markers[1].cluster);
        QCOMPARE(markers[1].members.size(), 9);
        // The key of a cluster comes from its first member, here index 1 with the id 002.
        QCOMPARE(markers[1].key, QStringLiteral("cluster-002"));
        // Nothing joins a pinned asset, wherever it stands in the input.
        fleet.squares[0] = fleet.squares[5];
        // Assets 0 and 5 now share the point (512, 402), and the pin moves to 5. Asset 0 starts
        // the cluster, and assets 6 to 9, which are read after the pinned one, still join asset 0.
        const QList<MapMarker> again = layoutMarkers(fleet.input({5}), zoom14);
        QCOMPARE(again.size(), 2);
        QCOMPARE(again[1].members, (QList<qsizetype>{5}));
        QCOMPARE(again[0].members.size(), 9);
    }

    void cullsFrom41Assets_data()
    {
        QTest::addColumn<int>("assets");
        QTest::addColumn<bool>("pinFarOne");
        QTest::addColumn<bool>("farOneDrawn");
        QTest::newRow("40 assets are all placed") << 40 << false << true;
        QTest::newRow("with 41 a far one is left out") << 41 << false << false;
        QTest::newRow("unless it is pinned") << 41 << true << true;
    }

    void cullsFrom41Assets()
    {
        QFETCH(int, assets);
        QFETCH(bool, pinFarOne);
        QFETCH(bool, farOneDrawn);
        // Above zoom 14, so that nothing groups.
        const MapCamera camera = zoom14.withZoom(15);
        Fleet fleet;
        // 200 pixels past the left edge, beyond the 96-pixel margin.
        fleet.add(at(camera, {-200, 300}));
        // Fifteen to a row, 60 pixels apart. The last one, n = 40, lands at (620, 140), so only
        // the first asset is ever outside the viewport.
        for (int n = 1; n < assets; ++n)
            fleet.add(at(camera, {60.0 * (n % 15) + 20, 60.0 * (n / 15) + 20}));
        const QList<MapMarker> markers =
            layoutMarkers(fleet.input(pinFarOne ? QSet<qsizetype>{0} : QSet<qsizetype>{}), camera);
        const bool drawn =
            std::any_of(markers.begin(), markers.end(), [](const MapMarker& m) { return m.key == "asset-001"; });
        QCOMPARE(drawn, farOneDrawn);
        // The total includes the far asset, so leaving it out gives 40 markers for 41 assets. The
        // count also shows that no near asset was dropped with it.
        QCOMPARE(markers.size(), farOneDrawn ? assets : assets - 1);
    }

    // The rows stand on both sides of each step, at 9 and 10 and at 49 and 50. The font grows only
    // at the second step.
    void sizesClustersByMembers_data()
    {
        QTest::addColumn<int>("members");
        QTest::addColumn<double>("diameter");
        QTest::addColumn<int>("fontSize");
        QTest::newRow("2") << 2 << 44.0 << 14;
        QTest::newRow("9") << 9 << 44.0 << 14;
        QTest::newRow("10") << 10 << 50.0 << 14;
        QTest::newRow("49") << 49 << 50.0 << 14;
        QTest::newRow("50") << 50 << 56.0 << 15;
    }

    void sizesClustersByMembers()
    {
        QFETCH(int, members);
        QFETCH(double, diameter);
        QFETCH(int, fontSize);
        QCOMPARE(clusterDiameter(members), diameter);
        // The font size is worked out from the diameter, not from the number of members.
        QCOMPARE(clusterCountFontSize(diameter), fontSize);
    }

    void colours_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("blinkOn");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("named") << "purple" << true << QColor(0x80, 0x00, 0x80);
        QTest::newRow("flashing, phase on") << "red_flashing" << true << QColor(0xFF, 0, 0);
        // In the off phase the colour stays and only its alpha drops, to 46 of 255.
        QTest::newRow("flashing, phase off") << "red_flashing" << false << QColor(0xFF, 0, 0, 46);
        QTest::newRow("steady, phase off") << "green" << false << QColor(0, 0xFF, 0);
        QTest::newRow("unknown name") << "teal" << true << QColor(0x88, 0x88, 0x88);
        QTest::newRow("hexadecimal") << "#00AAFF" << true << QColor(0x00, 0xAA, 0xFF);
        // The _flashing ending is not taken off a hexadecimal key, so the key ends up with the
        // same grey as an unknown name.
        QTest::newRow("hexadecimal, flashing") << "#00AAFF_flashing" << true << QColor(0x88, 0x88, 0x88);
        // The leading FF is dropped and not read as alpha: the low 24 bits of FF00AAFF are 00AAFF,
        // drawn opaque.
        QTest::newRow("more than 24 bits keep the low ones") << "#FF00AAFF" << true << QColor(0x00, 0xAA, 0xFF);
    }

    void colours()
    {
        QFETCH(QString, key);
        QFETCH(bool, blinkOn);
        QFETCH(QColor, colour);
        const QColor drawn = markerColour(key, blinkOn);
        // QColor::rgb() reports full alpha whatever the colour's own is, so alpha needs a
        // comparison of its own.
        QCOMPARE(drawn.rgb(), colour.rgb());
        QCOMPARE(drawn.alpha(), colour.alpha());
        // mapColour takes no phase and stays opaque even for a flashing key.
        QCOMPARE(mapColour(key).alpha(), 255);
    }

    void slicesAndAlertsOfACluster()
    {
        const QStringList keys{"red", "green", "green"};
        const QList<ClusterSlice> slices = clusterSlices(keys, true);
        // Equal colours are added up into one slice, and the slices keep the order in which their
        // colours first appear.
        QCOMPARE(slices, (QList<ClusterSlice>{{QColor(0xFF, 0, 0), 1}, {QColor(0, 0xFF, 0), 2}}));
        QCOMPARE(clusterAlertCount(keys), 1);
        QCOMPARE(clusterAccessibleLabel(3, 1), QStringLiteral("3 grouped assets, 1 alert"));
        QCOMPARE(clusterAccessibleLabel(4, 2), QStringLiteral("4 grouped assets, 2 alerts"));
        QCOMPARE(clusterAccessibleLabel(3, 0), QStringLiteral("3 grouped assets"));
        // With the phase off a flashing green is a colour of its own.
        QCOMPARE(clusterSlices({"green", "green_flashing", "green"}, false).size(), 2);
        QCOMPARE(clusterSlices({"green", "green_flashing", "green"}, true).size(), 1);
    }

    void tooltips_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<std::optional<double>>("speed");
        QTest::addColumn<std::optional<QString>>("client");
        QTest::addColumn<QString>("text");
        QTest::newRow("no speed, no client")
            << "EX-12" << std::optional<double>() << std::optional<QString>() << "EX-12 · Normal\nUpdated just now";
        // A speed of 0 is left out of the text just like an unknown one.
        QTest::newRow("speed 0") << "EX-12" << std::optional(0.0) << std::optional<QString>()
                                 << "EX-12 · Normal\nUpdated just now";
        QTest::newRow("12.5 rounds to 13") << "EX-12" << std::optional(12.5) << std::optional<QString>("Acme")
                                           << "EX-12 · Normal · 13 km/h\nAcme · Updated just now";
        // An empty reference falls back to the name Loader 3, and an empty client is treated as
        // none, so no stray separator is left on the second line.
        QTest::newRow("no reference, an empty client") << "" << std::optional(80.4) << std::optional<QString>("")
                                                       << "Loader 3 · Normal · 80 km/h\nUpdated just now";
    }

    void tooltips()
    {
        QFETCH(QString, reference);
        QFETCH(std::optional<double>, speed);
        QFETCH(std::optional<QString>, client);
        QFETCH(QString, text);
        QCOMPARE(assetMarkerTooltip({reference, "Loader 3", "Normal", speed, client, "just now"}), text);
    }

    // The statuses are ordered by count and cut to three. Immobilised and Ignition trip both occur
    // once; Immobilised comes earlier in the list and takes the last place.
    void clusterTooltipCountsTheCommonestStatuses()
    {
        const QStringList labels{"Normal", "Immobilised", "Normal", "Unknown", "Ignition trip", "Normal", "Unknown"};
        QCOMPARE(clusterTooltip(labels), QStringLiteral("7 grouped assets\n3 Normal · 2 Unknown · 1 Immobilised"));
    }

    // Both ends of the range from 0 to 360 are headings. Values outside are refused and not
    // wrapped, so -5 is not read as 355.
    void headingArrows_data()
    {
        QTest::addColumn<std::optional<double>>("heading");
        QTest::addColumn<bool>("arrow");
        QTest::newRow("-5") << std::optional(-5.0) << false;
        QTest::newRow("361") << std::optional(361.0) << false;
        QTest::newRow("0") << std::optional(0.0) << true;
        QTest::newRow("360") << std::optional(360.0) << true;
        QTest::newRow("unknown") << std::optional<double>() << false;
    }

    void headingArrows()
    {
        QFETCH(std::optional<double>, heading);
        QFETCH(bool, arrow);
        QCOMPARE(showsHeadingArrow(heading), arrow);
    }

    void labelsDeclutter_data()
    {
        QTest::addColumn<int>("markers");
        QTest::addColumn<QSet<qsizetype>>("pinned");
        QTest::addColumn<QList<bool>>("shown");
        QTest::newRow("two overlapping both show") << 2 << QSet<qsizetype>{} << QList<bool>{true, true};
        // Thinning starts at three markers. The first label stays; the others are 30 and 60 pixels
        // from it, less than the box width of 96.
        QTest::newRow("three overlapping thin out") << 3 << QSet<qsizetype>{} << QList<bool>{true, false, false};
        // Pinned labels show even where they overlap each other, and they take the room before the
        // unpinned marker that comes first in the input.
        QTest::newRow("pinned ones always show") << 3 << QSet<qsizetype>{1, 2} << QList<bool>{false, true, true};
    }

    void labelsDeclutter()
    {
        QFETCH(int, markers);
        QFETCH(QSet<qsizetype>, pinned);
        QFETCH(QList<bool>, shown);
        Fleet fleet;
        // Above the clustering limit, so that each asset keeps a marker and a label of its own.
        const MapCamera camera = zoom14.withZoom(16);
        // 30 pixels apart: every label box overlaps the others.
        for (int n = 0; n < markers; ++n)
            fleet.add(at(camera, {400 + 30.0 * n, 400}));
        QList<bool> labels;
        for (const MapMarker& marker : layoutMarkers(fleet.input(pinned, true), camera))
            labels << marker.showLabel;
        QCOMPARE(labels, shown);
        for (const MapMarker& marker : layoutMarkers(fleet.input(pinned, false), camera))
            QVERIFY(!marker.showLabel);
    }

    void touchingLabelBoxesDoNotOverlap()
    {
        // Boxes are 96 wide: 96 pixels apart they touch, 95 apart they overlap.
        const std::vector<int> priorities{2, 2};
        QCOMPARE(declutterLabels(std::vector<QPointF>{{0, 0}, {96, 0}}, priorities), (QList<bool>{true, true}));
        QCOMPARE(declutterLabels(std::vector<QPointF>{{0, 0}, {95, 0}}, priorities), (QList<bool>{true, false}));
        // An alert's label goes before an ordinary one placed earlier.
        QCOMPARE(declutterLabels(std::vector<QPointF>{{0, 0}, {10, 0}}, std::vector<int>{2, 1}),
                 (QList<bool>{false, true}));
        // Lower numbers are placed first: 0 for a pinned marker, 1 for red or a flashing colour, 2
        // for the others.
        QCOMPARE(labelPriority(false, "red"), 1);
        QCOMPARE(labelPriority(false, "blue_flashing"), 1);
        QCOMPARE(labelPriority(false, "blue"), 2);
        QCOMPARE(labelPriority(true, "blue"), 0);
    }

    void clusterTaps_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("oneSpot");
        QTest::addColumn<ClusterTap>("action");
        QTest::newRow("zoom 13, spread out: fit") << 13.0 << false << ClusterTap::fitMembers;
        QTest::newRow("zoom 13, one spot: list") << 13.0 << true << ClusterTap::listMembers;
        // At zoom 14 a spread-out cluster lists its members too; fitting them is for lower zooms.
        QTest::newRow("zoom 14: list") << 14.0 << false << ClusterTap::listMembers;
    }

    void clusterTaps()
    {
        QFETCH(double, zoom);
        QFETCH(bool, oneSpot);
        QFETCH(ClusterTap, action);
        // These are latitudes and longitudes, not Mercator points. One member 0.0001 degrees away
        // from the other two is enough to count as spread out.
        const std::vector<QPointF> positions{{-27.5, 153.0}, {-27.5, oneSpot ? 153.0 : 153.0001}, {-27.5, 153.0}};
        QCOMPARE(clusterTapAction(zoom, positions), action);
    }
};

std::unique_ptr<QObject> makeAssetMarkersTest()
{
    return std::make_unique<AssetMarkersTest>();
}

} // namespace vantorel

#include "test_asset_markers.moc"
