/*
 * Drives the live map's device views and their state objects against canned data, with no platform
 * behind them. A view test builds a state from JSON fixtures, a fixed clock and stub coroutines,
 * hands it to inline QML through the harness, then finds items by object name, taps them and
 * compares what is drawn with the state. The photo address, size and description tests call the
 * C++ directly and load no QML. State objects are declared before the harness that shows them, so
 * the window and its bindings go first at the end of a test. The view tests also check the
 * problems the harness collected, so a stray QML warning can fail a test whose items look right.
 */
#include "live_map/devices/asset_photo.h"
#include "live_map/devices/beacon_enrollment.h"
#include "live_map/devices/beacon_history.h"
#include "live_map/devices/beacon_tools.h"
#include "ruptela/ruptela_session.h"

#include "live_map/task_runner.h"
#include "support/core/fake_clock.h"
#include "support/qml/qml_harness.h"
#include "support/tracker_target.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QQuickItem>
#include <QTcpServer>
#include <QTest>

// Declared by hand at global scope: inside the namespace below these would name different
// functions, and the calls in initTestCase would not link.
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_LiveMapDevices();
void qml_register_types_Vantorel_LiveMapActivity();
void qml_register_types_Vantorel_Navigation();

namespace vantorel::testing {

namespace {

// 5 March 2024 10:00:00 UTC.
constexpr qint64 tenAm = 1709632800000;

// One reader's sighting in the platform's JSON form. A sighting that is not recent gets no "state"
// or "fresh_until" member at all, and one without a place gets no coordinates, so the parsers meet
// absent members and not nulls.
Json reader(int id, const char* name, const char* seen, int rssi, bool recent, std::optional<GeoPoint> place = {})
{
    Json json{{"asset_id", id}, {"name", name}, {"observed_at", seen}, {"rssi_dbm", rssi}};
    if (recent) {
        json["state"] = "recent";
        // Five minutes after tenAm, so a recent reader is still fresh on the tests' clock.
        json["fresh_until"] = "2024-03-05T10:05:00Z";
    }
    if (place) {
        json["latitude"] = place->latitude;
        json["longitude"] = place->longitude;
    }
    return json;
}

// An asset with two tags. Tag 5 has a recent reader with a position and an older one without; tag
// 6 has no "readers" member, which covers a tag with no sightings.
LiveMapAsset taggedAsset()
{
    const GeoPoint yard{-27.4698, 153.0251};
    // In these nested braces a list becomes an object only when each element is a pair led by a
    // string. The two reader() results are objects, so "readers" becomes an array.
    Json tags = Json::array(
        {{{"id", 5},
          {"asset_id", 20},
          {"name", "Hilti drill tag"},
          {"readers",
           {reader(7, "Ute 12", "2024-03-05T09:58:00Z", -61, true, yard),
            reader(8, "Van 3", "2024-03-05T07:10:00Z", -84, false)}}},
         {{"id", 6}, {"asset_id", 20}, {"name", "Case tag"}}});
    return LiveMapAsset::fromJson("20", {{"name", "Hilti drill"}, {"bluetooth_beacons", tags}});
}

// A history of four scans by one reader, newest first. Three are five minutes apart with a
// position: 10:00, 09:55 and 09:50. The last, at 07:00, has no position and lies well apart from
// the others.
BeaconHistoryRecord historyRecord()
{
    const Json ute{{"asset_id", 7}, {"name", "Ute 12"}, {"rssi_dbm", -63}};
    BeaconHistoryRecord record;
    record.expected = {"Ute 12"};
    for (int k = 0; k < 3; ++k) {
        Json scan = ute;
        // 300'000 ms is five minutes, counted back from tenAm, so the first scan falls exactly on
        // the fake clock's time.
        scan["observed_at"] = QDateTime::fromMSecsSinceEpoch(tenAm - k * 300'000, QTimeZone::utc())
                                  .toString(Qt::ISODate)
                                  .toStdString();
        // The latitude shifts by 0.0001 degrees a scan, about 11 metres, so the scans are close
        // together but not on the same point.
        scan["latitude"] = -27.4698 + k * 0.0001;
        scan["longitude"] = 153.0251;
        record.history.append(ToolReader(scan));
    }
    Json old = ute;
    old["observed_at"] = "2024-03-05T07:00:00Z";
    record.history.append(ToolReader(old));
    return record;
}

// Serves every https image from one local file.
class LocalImages final : public QQmlAbstractUrlInterceptor
{
public:
    QUrl file;

    QUrl intercept(const QUrl& url, DataType) override
    {
        // The engine passes module and script addresses through here too, so anything that is not
        // https must come back unchanged or the QML itself would fail to load.
        return url.scheme() == QLatin1String("https") ? file : url;
    }
};

// A bridge that is never reached: the banner only reads the session's target and state.
class IdleTransport final : public RuptelaTransport
{
public:
    // The bare co_return makes this a coroutine that finishes without doing anything.
    QCoro::Task<> disconnect(QString) override { co_return; }
    QCoro::Task<engine::EncodableValue> getState() override { co_return engine::EncodableValue(); }
};

} // namespace

// Qt Test runs the private slots in order: initTestCase once before the tests, and a slot ending
// in _data only to supply rows to the test of the same name. Fixtures are local to each slot, so a
// test cannot lean on what an earlier one left behind.
class DevicesViewsTest : public QObject
{
    Q_OBJECT

private slots:
    // The inline QML below imports these modules by name, so the types have to be registered
    // before the first harness loads.
    void initTestCase()
    {
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_LiveMapDevices();
        qml_register_types_Vantorel_LiveMapActivity();
        qml_register_types_Vantorel_Navigation();
    }

    // Follows tag 5 from the sightings tile to a selected row, then switches how that row's place
    // is drawn by giving and taking away a map token.
    void bluetoothTab()
    {
        FakeClock clock(tenAm);
        // The callbacks do nothing because this test looks at what is drawn, not at what the tab
        // asks of its host.
        BeaconHistoryHost host;
        host.locate = [](GeoPoint) {};
        host.selectSighting = [](const BeaconMapSighting&) {};
        host.toggleAll = [](const QList<BeaconMapSighting>&, bool) {};
        host.directions = [](GeoPoint) {};
        host.viewHistory = [](std::optional<qint64>) {};
        AssetBeaconDetailsState details(
            clock,
            [](std::optional<QString>, QString, QString) -> BeaconHistoryState::Load {
                // The loader ignores which tag or asset it is asked for and answers with the same
                // record.
                return []() -> QCoro::Task<BeaconHistoryRecord> { co_return historyRecord(); };
            },
            host);
        details.setAsset(taggedAsset(), QStringLiteral("3"));
        QmlHarness harness(QSize(420, 900));
        // The tab sits in a Flickable whose content height follows it, so it can be taller than
        // the 900 pixel window. Its width is tied to the frame since a Flickable does not size its
        // children.
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapDevices\nFlickable { id: frame; property QtObject details; contentHeight: tab.implicitHeight; AssetBluetoothTab { id: tab; width: frame.width; details: frame.details } }",
                                   {{"details", QVariant::fromValue<QObject*>(&details)}}));
        QVERIFY(harness.tap("beacon-recent-sightings-tile"));
        // The fixture's numeric tag id 5 is looked up as the string "5".
        BeaconHistoryState* history = details.history(QStringLiteral("5"));
        QVERIFY(history);
        QVERIFY(!history->rows().isEmpty());
        // The location item is looked for only after the row is selected and a frame has passed,
        // which gives QML time to build it.
        history->selectRow(history->rows()[0].id);
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findInWindow("beacon-sighting-location-" + history->rows()[0].id));
        QVERIFY(harness.findVisibleInWindow("beacon-sighting-place-" + history->rows()[0].id));
        harness.saveScreenshot(QStringLiteral("asset-bluetooth-tab"));
        // With the map's token the place is an address line, on a service here that answers
        // nothing, so it keeps the coordinates.
        QTcpServer service;
        // Listening without a port lets the system pick a free one, so test runs side by side do
        // not collide. The port is read back for the address below.
        QVERIFY(service.listen(QHostAddress::LocalHost));
        details.setMapAddress(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(service.serverPort())),
                              QStringLiteral("pk.test"));
        QVERIFY(harness.waitForFrame());
        QQuickItem* line = harness.findVisibleInWindow("beacon-sighting-address-" + history->rows()[0].id);
        QVERIFY(line);
        QVERIFY(!harness.findVisibleInWindow("beacon-sighting-place-" + history->rows()[0].id));
        // With no answer from the service the address line has to show the same text as the row's
        // own "place" value.
        QCOMPARE(harness.findVisibleInWindow(QStringLiteral("asset-address-text"))->property("text").toString(),
                 history->rowList()[0].toMap().value("place").toString());
        // The service address stays and only the token goes, which must bring the plain place line
        // back: the choice between the two lines follows the token both ways.
        details.setMapAddress(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(service.serverPort())), QString());
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findVisibleInWindow("beacon-sighting-place-" + history->rows()[0].id));
        QVERIFY(harness.problems().isEmpty());
    }

    // The same sightings from the other side: asset 7 is the receiver, and the panel lists the
    // tagged assets it has heard.
    void receiverPanel()
    {
        FakeClock clock(tenAm);
        ReceiverBluetoothAssetsState receiver(clock);
        // Both readers carry asset id 7, the id of the receiver given to setInputs. One sighting
        // is a minute old on the fake clock and the other two hours old; both assets must still
        // get a row.
        const Json seenNow = reader(7, "R", "2024-03-05T09:59:00Z", -58, true);
        const Json seenBefore = reader(7, "R", "2024-03-05T08:00:00Z", -80, false);
        receiver.setInputs(LiveMapAsset::fromJson("7", {{"client_id", 3}}),
                           {{QStringLiteral("20"), QStringLiteral("Hilti drill"), ToolReader(seenNow)},
                            {QStringLiteral("21"), QStringLiteral("Generator 4"), ToolReader(seenBefore)}},
                           nullptr);
        receiver.setActive(true);
        QmlHarness harness(QSize(420, 400));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapDevices\nItem { property QtObject receiver; ReceiverBluetoothAssets { width: parent.width; receiver: parent.receiver } }",
                                   {{"receiver", QVariant::fromValue<QObject*>(&receiver)}}));
        QVERIFY(harness.findInWindow("detected-asset-20"));
        QVERIFY(harness.findInWindow("detected-asset-21"));
        harness.saveScreenshot(QStringLiteral("receiver-bluetooth-assets"));
        QVERIFY(harness.problems().isEmpty());
    }

    // An empty "uri" column means the address is refused. The accepted rows are a path resolved
    // against the base, an https address on another host, and plain http only when it matches the
    // base's origin.
    void photoAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("uri");
        const QString secure = QStringLiteral("https://fleet.example.test");
        const QString plain = QStringLiteral("http://127.0.0.1:8443");
        QTest::newRow("a path on the platform") << "/media/a.jpg" << secure << "https://fleet.example.test/media/a.jpg";
        QTest::newRow("blanks around") << "  /media/a.jpg " << secure << "https://fleet.example.test/media/a.jpg";
        QTest::newRow("only blanks") << "   " << secure << "";
        // The host is the base's own, yet plain http is refused because the base is https.
        QTest::newRow("http under an https base") << "http://fleet.example.test/a.jpg" << secure << "";
        QTest::newRow("http on the http base's origin") << "http://127.0.0.1:8443/a.jpg" << plain
                                                        << "http://127.0.0.1:8443/a.jpg";
        QTest::newRow("http on another port") << "http://127.0.0.1:8444/a.jpg" << plain << "";
        QTest::newRow("http on another host") << "http://127.0.0.2:8443/a.jpg" << plain << "";
        QTest::newRow("https anywhere") << "https://cdn.example.test/a.jpg" << secure << "https://cdn.example.test/a.jpg";
        // A name before the host is refused even over https, where the same host without one is
        // accepted in the row above.
        QTest::newRow("user information") << "https://me@cdn.example.test/a.jpg" << secure << "";
        QTest::newRow("another scheme") << "file:///etc/passwd" << secure << "";
        QTest::newRow("no host") << "https:///a.jpg" << secure << "";
    }

    // A refused address comes back as no value, which value_or turns into an empty QUrl, so it
    // compares equal to the empty string in the row.
    void photoAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, base);
        QFETCH(QString, uri);
        QCOMPARE(assetPhotoUri(address, QUrl(base)).value_or(QUrl()).toString(), uri);
    }

    // The rows fit 0.45 of the square's size, held between 16 and 28: 52 gives 23.4, 30 would give
    // 13.5 and is raised to 16, 72 would give 32.4 and is cut to 28.
    void photoSquare_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("icon");
        QTest::newRow("52") << 52.0 << 23.4;
        QTest::newRow("30") << 30.0 << 16.0;
        QTest::newRow("72") << 72.0 << 28.0;
    }

    void photoSquare()
    {
        QFETCH(double, size);
        QFETCH(double, icon);
        // QCOMPARE allows a small relative error between doubles, so 23.4 need not match to the
        // last bit.
        QCOMPARE(assetPhotoPlaceholderSize(size), icon);
    }

    // Sets the state through its property names, as QML would. A misspelt name would only create a
    // dynamic property, and the checks on the description would then fail.
    void photoDescriptions()
    {
        AssetPhotoState photo;
        photo.setProperty("label", QStringLiteral("EX-12"));
        photo.setProperty("base", QUrl("https://fleet.example.test"));
        // Blanks count as no address, so the description says there is no photo and the preview
        // stays shut although it is switched on.
        photo.setProperty("address", QStringLiteral("  "));
        photo.setProperty("preview", true);
        QCOMPARE(photo.description(), QStringLiteral("No photo available for EX-12"));
        QVERIFY(!photo.opensPreview());
        photo.setProperty("address", QStringLiteral("/p.jpg"));
        QCOMPARE(photo.description(), QStringLiteral("View photo of EX-12"));
        QCOMPARE(photo.tooltip(), QStringLiteral("View asset photo"));
        // With the preview off the same photo is only described: the text no longer offers to view
        // it and the tooltip is gone.
        photo.setProperty("preview", false);
        QCOMPARE(photo.description(), QStringLiteral("Photo of EX-12"));
        QCOMPARE(photo.tooltip(), QString());
        photo.setProperty("size", 72.0);
        photo.setProperty("pixelRatio", 2.5);
        // The photo is decoded for device pixels: a 72 wide square at a ratio of 2.5 needs 72 x
        // 2.5 = 180.
        QCOMPARE(photo.decodeWidth(), 180);
    }

    // Without an address the square must show its placeholder and log no image error.
    void photoPlaceholderView()
    {
        QmlHarness harness(QSize(200, 200));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapDevices\nItem { AssetPhoto { objectName: \"photo\"; size: 72; label: \"EX-12\"; address: \"\"; preview: true } }"));
        QQuickItem* placeholder = harness.findInWindow("asset-photo-placeholder");
        QVERIFY(placeholder);
        QVERIFY(placeholder->isVisible());
        QVERIFY(harness.problems().isEmpty());
    }

    // The thumbnail opens the full-window preview of the photo.
    void photoPreview()
    {
        // Holds the picture on disk for the length of the test; the folder is removed with this
        // object, after the harness that reads from it.
        QTemporaryDir folder;
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(QColor(70, 110, 150));
        QVERIFY(image.save(folder.filePath(QStringLiteral("photo.png"))));
        LocalImages images;
        images.file = QUrl::fromLocalFile(folder.filePath(QStringLiteral("photo.png")));
        QmlHarness harness(QSize(480, 640));
        // Added before the QML loads, so the thumbnail's first request already goes to the local
        // file and not to the network. The engine does not own the interceptor.
        harness.engine().addUrlInterceptor(&images);
        // Runs before the harness is destroyed, also when a failed check returns early, so the
        // engine is still there to drop its pointer.
        const auto detach = qScopeGuard([&] { harness.engine().removeUrlInterceptor(&images); });
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapDevices\nItem { AssetPhoto { objectName: \"photo\"; x: 20; y: 20; size: 72; label: \"EX-12 Excavator\"; base: \"https://fleet.example.test\"; address: \"/media/ex-12.jpg\"; preview: true } }"));
        QQuickItem* thumbnail = harness.findInWindow("asset-photo-thumbnail");
        QVERIFY(thumbnail);
        // 1 is Image.Ready. Loading may take several turns of the event loop, hence the retrying
        // check before the tap.
        QTRY_COMPARE(thumbnail->property("status").toInt(), 1);
        QVERIFY(harness.tap("photo"));
        // A Popup is not an item, so a search among the window's items can miss it; the second
        // lookup goes through the harness's general find.
        QObject* preview = harness.findInWindow("asset-photo-preview");
        if (!preview)
            preview = harness.find("asset-photo-preview");
        QVERIFY(preview);
        // A popup counts as opened only when its enter transition is over, so this waits for the
        // animation before the screenshot is taken.
        QTRY_VERIFY(preview->property("opened").toBool());
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("asset-photo-preview"));
        QVERIFY(harness.problems().isEmpty());
    }

    // With a target the strip sits above the app and names the tracker's asset and state; a tap
    // asks for the tracker page. Without one the content fills the window.
    void trackerBanner()
    {
        // The session is never connected to anything; setOwner and follow alone give it the target
        // that the banner shows.
        RuptelaSession session(std::make_unique<IdleTransport>());
        QmlHarness harness(QSize(480, 300));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.Navigation\nRuptelaConnectionBanner { id: banner; width: 480; height: 300; property int taps: 0; onTapped: taps += 1; Rectangle { objectName: \"app-content\"; color: \"#dde3ea\" } }",
                                   {{"session", QVariant::fromValue<QObject*>(&session)}}));
        QQuickItem* content = harness.findInWindow("app-content");
        QVERIFY(content);
        // Measured in scene coordinates before there is a target, to have the height at which the
        // strip's later push can be seen.
        QCOMPARE(content->mapToScene(QPointF(0, 0)).y(), 0.0);
        const RuptelaTarget target = primeMoverTracker();
        session.setOwner(QStringLiteral("owner-1"));
        session.follow(target, QStringLiteral("s1"), {});
        QVERIFY(session.bannerVisible());
        QVERIFY(harness.waitForFrame());
        QQuickItem* strip = harness.findVisibleInWindow("ruptela-session-banner");
        QVERIFY(strip);
        // The content moves down by exactly the strip's height, so the strip neither covers it nor
        // leaves a gap.
        QCOMPARE(content->mapToScene(QPointF(0, 0)).y(), strip->height());
        QVERIFY(harness.tap("ruptela-session-banner"));
        QCOMPARE(harness.root()->property("taps").toInt(), 1);
        harness.saveScreenshot(QStringLiteral("ruptela-banner"));
        QVERIFY(harness.problems().isEmpty());
    }

    // Enrols two tags in one go, then lets the platform answer with no rows, which leaves the
    // outcome unknown and must lock the form.
    void enrolmentBatch()
    {
        BeaconEnrollmentApi api;
        // One callback serves two questions: an empty query asks for the sites, and a query with
        // items asks what may be done at a site. This site may create assets.
        api.options = [](LiveMapQueryItems query) -> QCoro::Task<Json> {
            if (query.isEmpty())
                co_return Json{{"sites", {{{"id", 4}, {"name", "Rocklea depot"}, {"client_id", 3}}}}};
            co_return Json{{"can_create", true}};
        };
        // An empty "assets" list for two submitted tags tells the form nothing about what was
        // saved. That is the answer which locks it.
        api.enroll = [](Json) -> QCoro::Task<Json> { co_return Json{{"assets", Json::array()}}; };
        BeaconEnrollmentState enrolment(std::move(api), std::nullopt, QStringLiteral("3"), QStringLiteral("7"),
                                        {Json{{"protocol", "mac"}, {"identifier", "AC233FA1B2C3"}},
                                         Json{{"protocol", "eddystone"}, {"identifier", "EDDY-7-3"}}});
        enrolment.loadSites();
        // Only the first tag is given a name here, yet the save label below counts both tags.
        enrolment.setName(0, QStringLiteral("Compressor"));
        QmlHarness harness(QSize(480, 760));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapDevices\nItem { property QtObject enrolment; BeaconEnrollmentScreen { anchors.fill: parent; enrolment: parent.enrolment } }",
                                   {{"enrolment", QVariant::fromValue<QObject*>(&enrolment)}}));
        QVERIFY(harness.findInWindow("beacon-enrolment-save"));
        QCOMPARE(enrolment.saveLabel(), QStringLiteral("Save 2 tags"));
        harness.saveScreenshot(QStringLiteral("beacon-enrolment-batch"));
        // The site box lists the client's sites.
        QTRY_VERIFY(harness.findVisibleInWindow("beacon-enrolment-site"));
        QVERIFY(harness.tap("beacon-enrolment-site"));
        // The list belongs to the box's popup and not to the box, so the popup is fetched as an
        // object and its texts are read from there.
        auto* sites = harness.findInWindow("beacon-enrolment-site")->property("popup").value<QObject*>();
        QVERIFY(sites);
        QTRY_VERIFY(sites->property("opened").toBool());
        QVERIFY(harness.waitForFrame());
        QVERIFY2(QmlHarness::shownTexts(sites).contains(QStringLiteral("Rocklea depot")),
                 qPrintable(QmlHarness::shownTexts(sites).join(u'|')));
        // Closed first, so that the list no longer lies over the form when Save is tapped.
        QVERIFY(harness.closePopup(sites));
        // The platform answers with no rows: the form locks and says why; only Back stays.
        QVERIFY(harness.tap("beacon-enrolment-save"));
        // The answer arrives through a coroutine, so the lock is waited for and not expected right
        // after the tap.
        QTRY_VERIFY(enrolment.isLocked());
        QVERIFY(harness.waitForFrame());
        QQuickItem* error = harness.findInWindow("beacon-enrolment-error");
        QVERIFY(error && error->isVisible());
        QCOMPARE(error->property("text").toString(), QStringLiteral("Check the assets before trying again."));
        // Save must stay off while locked, since a second try could enrol tags that the first one
        // had already saved.
        QVERIFY(!harness.findInWindow("beacon-enrolment-save")->isEnabled());
        QVERIFY(harness.findInWindow("beacon-enrolment-back")->isEnabled());
        // The lock is logged; nothing else may be.
        QCOMPARE(harness.takeProblems(),
                 QStringList{"vantorel.beacons.enrolment: enrolment outcome unknown; the form is locked"});
    }

    // Each tag's button opens the site's asset chooser over the form; a tapped row becomes that
    // tag's asset, drawn as the platform wrote it; Cancel closes the chooser with no answer.
    void enrolmentChoosesAnAssetPerTag()
    {
        BeaconEnrollmentApi api;
        QStringList searches;
        // The size of the query tells the three questions apart: none for the sites, one item for
        // the site's rights, more for an asset search whose text is the second item's value. The
        // bodies never suspend, which matters because a lambda coroutine reads its captures from
        // the lambda object, not from its own frame.
        api.options = [&searches](LiveMapQueryItems query) -> QCoro::Task<Json> {
            if (query.isEmpty())
                co_return Json{{"sites", {{{"id", 4}, {"name", "Rocklea depot"}, {"client_id", 3}}}}};
            if (query.size() == 1)
                co_return Json{{"can_create", false}};
            searches.append(query.at(1).second);
            // The first name holds an ampersand and a tag on purpose, to show that names from the
            // platform are not read as markup.
            co_return Json{{"assets",
                            {{{"id", 9}, {"reference", "EX-9"}, {"name", "Drill & <b>saw</b>"}, {"site_id", 4}},
                             {{"id", 12}, {"reference", "EX-12"}, {"name", "Compressor"}, {"site_id", 4}}}}};
        };
        api.enroll = [](Json) -> QCoro::Task<Json> { co_return Json{{"assets", Json::array()}}; };
        BeaconEnrollmentState enrolment(std::move(api), std::nullopt, QStringLiteral("3"), QStringLiteral("7"),
                                        {Json{{"protocol", "mac"}, {"identifier", "AC233FA1B2C3"}},
                                         Json{{"protocol", "eddystone"}, {"identifier", "EDDY-7-3"}}});
        enrolment.loadSites();
        QmlHarness harness(QSize(480, 760));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapDevices\nItem { property QtObject enrolment; BeaconEnrollmentScreen { anchors.fill: parent; enrolment: parent.enrolment } }",
                                   {{"enrolment", QVariant::fromValue<QObject*>(&enrolment)}}));
        // Numbers in these object names count from 0, so this is the second tag's button.
        QVERIFY(harness.tap("beacon-enrolment-choose-1"));
        // Waiting for the second row means that both assets of the answer are listed.
        QTRY_VERIFY(harness.findVisibleInWindow("beacon-asset-chooser-row-1"));
        // Opening the chooser sends exactly one search, with no text in it.
        QCOMPARE(searches, QStringList{QString()});
        auto* drawn = harness.findInWindow("beacon-asset-chooser-row-0")->property("contentItem").value<QObject*>();
        QVERIFY(drawn);
        // U+2068 and U+2069 isolate the reference and the name from each other, so a right-to-left
        // name cannot reorder the text around it.
        QCOMPARE(drawn->property("text").toString(),
                 QStringLiteral("\u2068EX-9\u2069 · \u2068Drill & <b>saw</b>\u2069"));
        // Plain text is what makes the tag in the name appear as typed; a format guessed from the
        // content could draw it as bold.
        QCOMPARE(drawn->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("beacon-asset-chooser"));
        QVERIFY(harness.tap("beacon-asset-chooser-row-0"));
        QTRY_VERIFY(!harness.findVisibleInWindow("beacon-asset-chooser"));
        QVERIFY(!enrolment.chooser());
        const QVariantList blocks = enrolment.tagBlocks();
        // The choice belongs to the tag whose button was tapped: the first tag still has no asset
        // while the second has one.
        QVERIFY(!blocks[0].toMap()["hasAsset"].toBool());
        QCOMPARE(blocks[1].toMap()["assetLabel"].toString(),
                 QStringLiteral("\u2068EX-9\u2069 · \u2068Drill & <b>saw</b>\u2069"));
        QCOMPARE(harness.findInWindow("beacon-enrolment-choose-1")->property("text").toString(),
                 QStringLiteral("Choose another asset"));
        // The site cannot create assets and the first tag has none yet.
        QVERIFY(!harness.findInWindow("beacon-enrolment-save")->isEnabled());

        // Second round, on the first tag: the chooser opens again and Cancel leaves that tag as it
        // was.
        QVERIFY(harness.tap("beacon-enrolment-choose-0"));
        QTRY_VERIFY(harness.findVisibleInWindow("beacon-asset-chooser-cancel"));
        QVERIFY(harness.tap("beacon-asset-chooser-cancel"));
        // The state drops its chooser and the view then takes the window away, so both are waited
        // for.
        QTRY_VERIFY(!enrolment.chooser());
        QTRY_VERIFY(!harness.findVisibleInWindow("beacon-asset-chooser"));
        QVERIFY(!enrolment.tagBlocks()[0].toMap()["hasAsset"].toBool());
    }
};

} // namespace vantorel::testing

// The harness needs a running QGuiApplication, so the application is made before the tests. qExec
// returns the number of failed tests, which becomes the exit code.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    vantorel::testing::DevicesViewsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_live_map_devices_views.moc"
