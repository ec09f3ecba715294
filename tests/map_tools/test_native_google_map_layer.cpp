/*
 * Checks how a native Google map is kept in step with the tile map: the frame and camera worked
 * out from the map's size and insets, the map type and dark style, and the sync that sends camera
 * moves. The first two are plain functions, tested mostly by tables of rows. For the sync, a
 * HeldMap plays the native side: attach takes its move function, setWanted names the newest
 * camera, and the test decides when and how each move is answered. Moves leave from posted work or
 * after an earlier answer, so a test settles posted work or waits before it looks.
 */
#include "map_tools_tests.h"

#include "live_map/task_runner.h"
#include "support/settle_posted_work.h"

#include "held_answers.h"
#include "engine/channel_exceptions.h"
#include "live_map/canvas/map_camera.h"
#include "live_map/tools/native_google_map_layer.h"

#include <QTest>

namespace vantorel {

namespace {

// Declared outside HeldMap because the base class takes it as a template argument, before HeldMap
// itself exists.
enum class MoveAnswer {
    ok,
    platformError,
    missing
};

/// A native map whose camera moves the test answers one by one.
class HeldMap : public testing::HeldAnswers<MoveAnswer>
{
public:
    using Answer = MoveAnswer;

    // Filled before the answer is awaited, so a move that is still being held is already listed
    // here.
    QList<GoogleCameraPosition> moves;

    // The returned function keeps a pointer to this map, so the map must outlive the moves made
    // through it.
    NativeGoogleCameraSync::Move move()
    {
        // The position is taken by value: it then lives in the coroutine itself and stays valid
        // while the move is held.
        return [this](GoogleCameraPosition position) -> QCoro::Task<> {
            moves.append(position);
            // With hold set, the move stops here until releaseOne. A queued answer serves a single
            // move; with none queued the move succeeds.
            const Answer answer = co_await next();
            if (answer == Answer::platformError)
                throw engine::PlatformException(QStringLiteral("camera"), QStringLiteral("no camera"));
            if (answer == Answer::missing)
                throw engine::MissingPluginException(QStringLiteral("vantorel/google_map"), QStringLiteral("moveCamera"));
        };
    }
};

// The two zeros are bearing and tilt: a flat camera with north at the top.
GoogleCameraPosition at(double latitude, double longitude, double zoom = 12)
{
    return {0, {latitude, longitude}, 0, zoom};
}

} // namespace

class NativeGoogleMapLayerTest : public QObject
{
    Q_OBJECT

private slots:
    void theTargetIsTheMiddleOfTheFreePart_data()
    {
        // The stand-in tile camera maps a screen point (x, y) to latitude base - y / 10 and
        // longitude offset + x / 10, so each row's numbers can be read off by hand.
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("bottom");
        QTest::addColumn<double>("side");
        QTest::addColumn<double>("latitudeBase");
        QTest::addColumn<double>("longitudeOffset");
        // The three frame columns are the size and insets after they have been brought into range,
        // so they differ from the input in the odd rows.
        QTest::addColumn<QSizeF>("frameSize");
        QTest::addColumn<double>("frameBottom");
        QTest::addColumn<double>("frameSide");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        // The middle is (400, 300), which gives 50 - 30 = 20 and 0 + 40 = 40.
        QTest::newRow("no insets") << QSizeF(800, 600) << 0.0 << 0.0 << 50.0 << 0.0 //
                                   << QSizeF(800, 600) << 0.0 << 0.0 << 20.0 << 40.0;
        // 200 at the bottom leaves 400 of the height, so the middle moves up to y = 200 and the
        // latitude to 30. The side inset applies to both sides, so x stays at 400.
        QTest::newRow("a panel at the bottom") << QSizeF(800, 600) << 200.0 << 120.0 << 50.0 << 0.0
                                               << QSizeF(800, 600) << 200.0 << 120.0 << 30.0 << 40.0;
        // The inset is cut to 599 so that one pixel stays free. Its middle is y = 0.5, hence 50 -
        // 0.05 = 49.95.
        QTest::newRow("a bottom inset taller than the map") << QSizeF(800, 600) << 1000.0 << 0.0 << 50.0 << 0.0
                                                            << QSizeF(800, 600) << 599.0 << 0.0 << 49.95 << 40.0;
        QTest::newRow("negative insets are none") << QSizeF(800, 600) << -5.0 << -5.0 << 50.0 << 0.0
                                                  << QSizeF(800, 600) << 0.0 << 0.0 << 20.0 << 40.0;
        // The same rule sideways: (800 - 1) / 2 = 399.5 on each side leaves one pixel in the
        // middle.
        QTest::newRow("side insets wider than half the map") << QSizeF(800, 600) << 0.0 << 500.0 << 50.0 << 0.0
                                                             << QSizeF(800, 600) << 0.0 << 399.5 << 20.0 << 40.0;
        // A height of 0 is raised to 1, which leaves no room for an inset and puts the middle at y
        // = 0.5.
        QTest::newRow("a map of no height") << QSizeF(800, 0) << 30.0 << 0.0 << 50.0 << 0.0 //
                                            << QSizeF(800, 1) << 0.0 << 0.0 << 49.95 << 40.0;
        // A width of 0 is not raised, unlike the height. The side inset must then become 0 and not
        // the -0.5 that the formula would give.
        QTest::newRow("a map of no width") << QSizeF(0, 600) << 0.0 << 40.0 << 50.0 << 0.0 //
                                           << QSizeF(0, 600) << 0.0 << 0.0 << 20.0 << 0.0;
        // 150 - 30 = 120 is no latitude and is held at 90. Latitudes are cut at the poles, while
        // longitudes wrap around.
        QTest::newRow("past the pole") << QSizeF(800, 600) << 0.0 << 0.0 << 150.0 << 0.0 //
                                       << QSizeF(800, 600) << 0.0 << 0.0 << 90.0 << 40.0;
        QTest::newRow("past the south pole") << QSizeF(800, 600) << 0.0 << 0.0 << -100.0 << 0.0
                                             << QSizeF(800, 600) << 0.0 << 0.0 << -90.0 << 40.0;
        QTest::newRow("just short of the antimeridian") << QSizeF(800, 600) << 0.0 << 0.0 << 50.0 << 139.5
                                                        << QSizeF(800, 600) << 0.0 << 0.0 << 20.0 << 179.5;
        // 140 + 40 = 180 becomes -180: longitudes run from -180 up to, but not including, 180.
        QTest::newRow("on the antimeridian") << QSizeF(800, 600) << 0.0 << 0.0 << 50.0 << 140.0
                                             << QSizeF(800, 600) << 0.0 << 0.0 << 20.0 << -180.0;
        // -260 + 40 = -220, and one turn of 360 brings it to 140.
        QTest::newRow("west of -180") << QSizeF(800, 600) << 0.0 << 0.0 << 50.0 << -260.0 //
                                      << QSizeF(800, 600) << 0.0 << 0.0 << 20.0 << 140.0;
        // 700 + 40 = 740 needs two turns, 740 - 720 = 20, so adding or taking off 360 just once
        // would not be enough.
        QTest::newRow("more than a world east") << QSizeF(800, 600) << 0.0 << 0.0 << 50.0 << 700.0
                                                << QSizeF(800, 600) << 0.0 << 0.0 << 20.0 << 20.0;
        QTest::newRow("-180 stays") << QSizeF(800, 600) << 0.0 << 0.0 << 50.0 << -220.0 //
                                    << QSizeF(800, 600) << 0.0 << 0.0 << 20.0 << -180.0;
    }

    void theTargetIsTheMiddleOfTheFreePart()
    {
        QFETCH(QSizeF, size);
        QFETCH(double, bottom);
        QFETCH(double, side);
        QFETCH(double, latitudeBase);
        QFETCH(double, longitudeOffset);
        QFETCH(QSizeF, frameSize);
        QFETCH(double, frameBottom);
        QFETCH(double, frameSide);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        const auto unproject = [&](QPointF point) {
            return GeoPoint{latitudeBase - point.y() / 10, longitudeOffset + point.x() / 10};
        };
        // The zoom of 13.25 is passed straight through, so it can be compared exactly below, while
        // the angles are allowed a rounding error.
        const NativeGoogleMapFrame frame = nativeGoogleMapFrame(size, 13.25, bottom, side, unproject);
        QCOMPARE(frame.size, frameSize);
        QCOMPARE(frame.bottomInset, frameBottom);
        QCOMPARE(frame.sideInset, frameSide);
        QVERIFY2(std::abs(frame.camera.target.latitude - latitude) < 1e-9,
                 qPrintable(QString::number(frame.camera.target.latitude, 'g', 17)));
        // The tolerance still tells -180 from 180, since the numbers are compared as they stand
        // and not as places on the globe.
        QVERIFY2(std::abs(frame.camera.target.longitude - longitude) < 1e-9,
                 qPrintable(QString::number(frame.camera.target.longitude, 'g', 17)));
        QCOMPARE(frame.camera.zoom, 13.25);
        QCOMPARE(frame.camera.bearing, 0.0);
        QCOMPARE(frame.camera.tilt, 0.0);
    }

    void theTileMapsCameraIsFollowed()
    {
        // A tile map panned past the antimeridian: its centre reads east of 180.
        const MapCamera camera(GeoPoint{-17.5, 178.0}, 9, QSizeF(1000, 700));
        // worldSize is the width in pixels of 360 degrees, so this pan covers 3 degrees. Dragging
        // the map to the left moves the centre east, from 178 to 181.
        const MapCamera east = camera.panned(QPointF(-camera.worldSize() * 3 / 360, 0));
        const NativeGoogleMapFrame frame =
            nativeGoogleMapFrame(east.viewport(), east.zoom(), 100, 0, [&east](QPointF p) { return east.unproject(p); });
        // The bottom inset of 100 leaves 600 of the 700 pixels, so the middle of the free part is
        // (500, 300). The tile camera reports about 181 there, and the native camera must get
        // about -179.
        const GeoPoint shown = east.unproject(QPointF(500, 300));
        QVERIFY2(shown.longitude > 180, qPrintable(QString::number(shown.longitude)));
        QVERIFY(std::abs(frame.camera.target.longitude - (shown.longitude - 360)) < 1e-9);
        QVERIFY(std::abs(frame.camera.target.latitude - shown.latitude) < 1e-9);
        // The free part's middle lies north of the map's centre.
        QVERIFY(frame.camera.target.latitude > east.centre().latitude);
    }

    void mapTypeAndStyle_data()
    {
        QTest::addColumn<bool>("satellite");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("styled");
        QTest::newRow("normal") << false << false << "normal" << false;
        QTest::newRow("dark") << false << true << "normal" << true;
        QTest::newRow("satellite") << true << false << "hybrid" << false;
        QTest::newRow("dark satellite keeps the imagery") << true << true << "hybrid" << false;
    }

    // The dark style belongs to the plain map only. Over satellite imagery no style is returned at
    // all, which is not the same as an empty one.
    void mapTypeAndStyle()
    {
        QFETCH(bool, satellite);
        QFETCH(bool, dark);
        QFETCH(QString, type);
        QFETCH(bool, styled);
        QCOMPARE(nativeGoogleMapType(satellite), type);
        const std::optional<Json> style = nativeGoogleMapStyle(satellite, dark);
        QCOMPARE(style.has_value(), styled);
        // Rows without a style end here, because the comparison below reads the value.
        if (!styled)
            return;
        // With no feature the featureType key is left out, so the rule applies to the whole map.
        const auto rule = [](const char* feature, const char* element, const char* colour) {
            Json entry{{"elementType", element}, {"stylers", Json::array({Json{{"color", colour}}})}};
            if (feature)
                entry["featureType"] = feature;
            return entry;
        };
        const Json expected = Json::array({rule(nullptr, "geometry", "#232323"),
                                           rule(nullptr, "labels.text.fill", "#c9d1d7"),
                                           rule(nullptr, "labels.text.stroke", "#232323"),
                                           rule("road", "geometry", "#3b4149"),
                                           rule("road.highway", "geometry", "#665943"),
                                           rule("water", "geometry", "#122d3b"),
                                           rule("poi.park", "geometry", "#26392e")});
        // Compared as text, so a failure prints both styles. The order of the rules counts as
        // well.
        QCOMPARE(QString::fromStdString(style->dump()), QString::fromStdString(expected.dump()));
    }

    // Only one move runs at a time, and only the newest camera is remembered while it does.
    // Cameras wanted in between are skipped, so a slow native map never works through a backlog,
    // yet still ends on the last one.
    void theNativeMapEndsOnTheNewestCamera()
    {
        HeldMap map;
        QStringList failures;
        NativeGoogleCameraSync sync([&failures](const QString& sentence) { failures << sentence; });
        // Without a native map nothing is sent; its initial position covers the first frame.
        sync.setWanted(at(1, 1));
        testing::settlePostedWork();
        QVERIFY(map.moves.isEmpty());

        map.hold = true;
        sync.attach(map.move());
        // Attaching sends the camera wanted earlier at once, without waiting for posted work.
        QVERIFY(map.moves == QList<GoogleCameraPosition>{at(1, 1)});
        // The map moves three times while the first move runs.
        sync.setWanted(at(2, 2));
        sync.setWanted(at(3, 3));
        sync.setWanted(at(4, 4));
        testing::settlePostedWork();
        // Three more cameras were wanted, but no second move has started beside the first.
        QCOMPARE(map.waiting(), 1);
        map.releaseOne();
        // The second condition ends the wait if the sync stops without a further move, so the
        // comparison below fails and shows the moves.
        QVERIFY(testing::waitUntil([&] { return map.waiting() == 1 || !sync.synchronizing(); }));
        QVERIFY((map.moves == QList<GoogleCameraPosition>{at(1, 1), at(4, 4)}));
        map.releaseOne();
        QVERIFY(testing::waitUntil([&] { return !sync.synchronizing(); }));
        // A camera counts as applied once its move has succeeded, and that is what the next wanted
        // camera is compared with.
        QVERIFY(sync.applied() == std::optional(at(4, 4)));
        // An unchanged camera sends nothing.
        sync.setWanted(at(4, 4));
        testing::settlePostedWork();
        QCOMPARE(map.moves.size(), 2);
        QVERIFY(failures.isEmpty());
    }

    void redrawsOfOneTurnCostOneMove()
    {
        HeldMap map;
        NativeGoogleCameraSync sync({});
        sync.attach(map.move());
        for (int n = 1; n <= 5; ++n)
            sync.setWanted(at(n, n));
        // setWanted does not send anything itself; it leaves that to posted work. All five calls
        // fall before that work runs, so only (5, 5) goes out.
        QVERIFY(map.moves.isEmpty());
        testing::settlePostedWork();
        QVERIFY(map.moves == QList<GoogleCameraPosition>{at(5, 5)});
        QVERIFY(sync.applied() == std::optional(at(5, 5)));
    }

    void failuresAreTold_data()
    {
        // The answer is stored as an int, a type Qt Test can hold in a column without further
        // registration, and turned back into the enum in the test.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("the move fails") << int(HeldMap::Answer::platformError)
                                        << "Google Maps could not update its camera.";
        QTest::newRow("no native map on this host") << int(HeldMap::Answer::missing)
                                                    << "Google Maps is unavailable on this device.";
    }

    void failuresAreTold()
    {
        QFETCH(int, answer);
        QFETCH(QString, sentence);
        HeldMap map;
        // One answer is queued, so only the first move fails and the repeat below succeeds.
        map.answers = {HeldMap::Answer(answer)};
        QStringList failures;
        NativeGoogleCameraSync sync([&failures](const QString& text) { failures << text; });
        sync.setWanted(at(1, 1));
        sync.attach(map.move());
        QVERIFY(testing::waitUntil([&] { return !sync.synchronizing(); }));
        QCOMPARE(failures, QStringList{sentence});
        // A failed move leaves nothing applied. That is why the same camera is sent again below
        // and not skipped as unchanged.
        QVERIFY(!sync.applied());
        // The next redraw tries again.
        sync.setWanted(at(1, 1));
        testing::settlePostedWork();
        QCOMPARE(map.moves.size(), 2);
        QVERIFY(sync.applied() == std::optional(at(1, 1)));
        // Still the one sentence from the first attempt: the repeat succeeded and added none.
        QCOMPARE(failures.size(), 1);
    }

    void aFailureAfterTheMapWentIsNotTold_data()
    {
        QTest::addColumn<bool>("disposed");
        QTest::newRow("the layer is gone") << true;
        QTest::newRow("a new native map") << false;
    }

    // The first move is held, its map goes away, and only then does the move fail. Neither after
    // dispose nor after a new map is attached may that late failure be told, because it concerns a
    // map that is no longer shown.
    void aFailureAfterTheMapWentIsNotTold()
    {
        QFETCH(bool, disposed);
        HeldMap map;
        map.hold = true;
        map.answers = {HeldMap::Answer::platformError};
        QStringList failures;
        NativeGoogleCameraSync sync([&failures](const QString& text) { failures << text; });
        sync.setWanted(at(1, 1));
        sync.attach(map.move());
        QCOMPARE(map.waiting(), 1);
        // A separate map with nothing held and no failure queued, so any sentence told could only
        // come from the old one.
        HeldMap next;
        if (disposed)
            sync.dispose();
        else
            sync.attach(next.move());
        map.releaseOne();
        QVERIFY(testing::waitUntil([&] { return !sync.synchronizing(); }));
        // Work posted by the late failure gets its turn before the checks, or a sentence told a
        // moment later would be missed.
        testing::settlePostedWork();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u',')));
        QVERIFY(!sync.applied());
    }
};

// Hands the test out as a QObject, with ownership going to the caller.
std::unique_ptr<QObject> makeNativeGoogleMapLayerTest()
{
    return std::make_unique<NativeGoogleMapLayerTest>();
}

} // namespace vantorel

#include "test_native_google_map_layer.moc"
