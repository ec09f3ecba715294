/*
 * Checks the dashcam code from the strict reading of JSON replies up to the Cameras tab, against a
 * platform simulator that lives for the whole run. The parser, draft and form tests work on
 * hand-made replies; the others send real requests and compare the outcome with what the simulator
 * counted and received. An API object has to fetch a page for an asset before it takes a capture
 * request, and it lets that page go when the account, asset or camera assignment no longer fits.
 * The simulator's ledger is shared by all tests, so a switch turned on there is turned off in the
 * same test, and capture requests go to assets no other capture test uses. Panels and API clients
 * run on a fake clock, which the tests advance by hand to reach a poll.
 */
#include "live_map/devices/dashcam_api.h"
#include "live_map/devices/dashcam_capture_form.h"
#include "live_map/devices/dashcam_panel.h"
#include "live_map/devices/dashcam_support.h"

#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "sim/device_ledger.h"
#include "sim/platform_simulator.h"
#include "sim/sim_control.h"
#include "support/settle_posted_work.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace vantorel {

using testing::failureOf;
using testing::run;
using testing::settlePostedWork;
using testing::SimClient;
using testing::SimulatorFixture;
using namespace std::chrono;

namespace {

// A library that passes every rule; each row changes one thing with a JSON merge patch.
Json baseLibrary()
{
    // The parts depend on each other. Because can_request is true, the revision, the token and the
    // earliest time must be there; because the library names client 9, the path of item 7 must
    // carry client_id=9 as well as asset_id=5. Changing an id here without changing the path makes
    // every row that expects acceptance fail. Sources and duration limits are left out, so that
    // their defaults apply.
    return Json::parse(R"({"version": 1, "website_user_id": "2", "asset_id": "5", "client_id": "9", "capabilities": {"supported": true, "preview_allowed": true, "can_request": true, "reason": "", "account_timezone": "Australia/Brisbane"}, "assignment_revision": "asg-5.0", "csrf_token": "abcdefghijklmnopqrstuvwxyz012345", "earliest_request_at": "2024-03-01T00:00:00Z", "requests": {"items": [{"id": "70", "request_token": "0b7e1e0c-2f61-4d3a-9c55-6a1f3b2c4d5e", "media_type": "video", "source": "1", "status": "pending", "requested_at": "2024-03-04T00:00:00Z", "requested_start_at": "2024-03-03T23:59:00Z", "requested_duration_s": 10, "media_ids": []}]}, "library": {"items": [{"id": "7", "media_type": "photo", "source": "2", "status": "received", "requested_at": "2024-03-04T00:00:00Z", "media_path": "/map-view/native-dashcam/media/7/?asset_id=5&client_id=9"}]}, "poll_after_seconds": 20})");
}

// Parses a fresh base for each call, so one row's change never reaches the next.
Json patched(const char* patch)
{
    Json value = baseLibrary();
    // In a merge patch, null removes a key, objects are merged key by key and arrays are replaced
    // whole. So {"csrf_token": null} takes the token away, while a patch of library.items has to
    // spell out the complete list it wants.
    value.merge_patch(Json::parse(patch));
    return value;
}

// Turns the two kinds of refusal into their sentence, so a table row can compare text. An empty
// string stands for "accepted". Any other exception passes through and fails the test, which keeps
// a crash in the JSON library from counting as a proper refusal.
QString refusal(const std::function<void()>& read)
{
    try {
        read();
    } catch (const LiveMapFormatError& error) {
        return error.message();
    } catch (const LiveMapArgumentError& error) {
        return error.message();
    }
    return {};
}

// Gives the raw tick count. The check in sentTimes() that the remainder by 1000000 is 123456 holds
// only while one tick of DashcamTime is a microsecond.
qint64 microsSinceEpoch(DashcamTime time)
{
    return time.time_since_epoch().count();
}

// Client 1 is the default because the asset list is read from the simulator for that client.
// Passing std::nullopt leaves the key out altogether, which is how the tests make an asset without
// an owning client.
LiveMapAsset assetOf(const QString& assetId, std::optional<QString> clientId = QStringLiteral("1"))
{
    Json record = Json::object();
    if (clientId)
        record["client_id"] = clientId->toStdString();
    return LiveMapAsset::fromJson(assetId, record);
}

// Start and duration stay empty because validate() refuses a snapshot that has either of them.
DashcamCaptureDraft photoDraft(const QString& token, DashcamSource source = DashcamSource::front)
{
    return {DashcamMediaType::photo, source, token, std::nullopt, std::nullopt};
}

// Two well-formed, different tokens in lower case. Sending the first one twice is a resend of one
// request; sending the second is a new request.
const QString firstToken = QStringLiteral("0b7e1e0c-2f61-4d3a-9c55-6a1f3b2c4d5e");
const QString secondToken = QStringLiteral("7d1c9a40-5b2e-4f80-8a11-2c3d4e5f6a7b");

// A dispatcher's client on the present day and its Cameras tab in front for `asset`.
struct ShownPanel
{
    // The client is declared before the panel, so it is built first and destroyed last. The panel
    // is given a bare pointer to the client's API and must not outlive it.
    SimClient client;
    NativeCamerasPanelState panel;

    ShownPanel(SimulatorFixture& fixture, const QString& asset, NativeCamerasPanelCallbacks callbacks = {})
        : client(fixture, QStringLiteral("dispatch"))
        , panel(std::move(callbacks))
    {
        // The fake clock is put on the present before the panel sees the client, since the
        // simulator dates its data by the real day. Activation comes last: it starts the first
        // read and needs the inputs in place.
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        panel.setInputs(client.api.get(), assetOf(asset), QStringLiteral("2"));
        panel.setActive(true);
    }

    /// Waits for the first page.
    [[nodiscard]] bool read()
    {
        // Turns the event loop while it waits, so the reply can arrive. It gives false after 20
        // seconds instead of failing by itself, so callers wrap it in QVERIFY.
        return QTest::qWaitFor([this] { return panel.library().has_value(); }, 20000);
    }
};

} // namespace

// One object of this class runs all test functions in the order they are declared, so the fixture,
// the asset list and the counter carry over from one test to the next. Tests that only read use
// the first assets of the list.
class DashcamTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;
    // The assets of client 1, filled once in initTestCase(). Adding tests that call freshAsset()
    // uses up more of them, and at() needs the list to be long enough.
    QList<int> m_assets;
    // Grows with each freshAsset() call and is not set back between tests, so no two calls in a
    // run get the same asset.
    int m_nextAsset = 0;

    // Valid from initTestCase() on, which creates the fixture.
    SimulatorFixture& sim() { return *m_fixture; }

    // Capture tests take assets of their own, so a request of one never waits behind another's;
    // clients run on a fake clock set to the simulator's present.
    QString freshAsset() { return QString::number(m_assets.at(m_nextAsset++)); }

    // Changes the simulator's state through its control object instead of touching the ledger
    // directly. The change lasts beyond the test, so a switch has to be turned off by the test
    // that turned it on.
    void setLedger(const std::function<void(sim::DeviceLedger&)>& change)
    {
        sim().control().run([&](sim::PlatformSimulator& platform) { change(sim::DeviceLedger::of(platform)); });
    }

    int captureCount()
    {
        // The lambda writes to this local by reference and the value is returned straight after,
        // so run() has to have finished the lambda by the time it returns.
        int count = 0;
        sim().control().run(
            [&](sim::PlatformSimulator& platform) { count = sim::DeviceLedger::of(platform).captureRequests; });
        return count;
    }

    // Builds the API for the session the client is signed in with and for user 2, the user the
    // simulator names in its replies. An empty function for active means that visibility does not
    // hold a call back; contextChecks() and downloads() pass one of their own.
    static std::unique_ptr<NativeDashcamApi> cameras(SimClient& client, std::function<bool()> active = {})
    {
        return std::make_unique<NativeDashcamApi>(client.api.get(), client.cookies.sessionId, QStringLiteral("2"),
                                                  std::move(active));
    }

private slots:
    void initTestCase()
    {
        // QTest calls this once before the other tests, which all reach the simulator through this
        // fixture.
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
        for (int asset : sim().control().assetIdsOfClient(1))
            m_assets.append(asset);
    }

    void identifiers_data()
    {
        // The column holds JSON text, quotes included, not the bare identifier. That is how the
        // last row can give 12 as a JSON number and have it refused, although the same digits as
        // text would be well formed.
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("large");
        QTest::addColumn<bool>("accepted");
        // The two limits are the largest signed 32-bit and 64-bit numbers, each tested together
        // with the number one above it.
        QTest::newRow("largest default") << R"("2147483647")" << false << true;
        QTest::newRow("past default") << R"("2147483648")" << false << false;
        // Compared as text, "10000000000" comes before "2147483647" because 1 sorts before 2. The
        // row makes sure that the length or the numeric value counts.
        QTest::newRow("longer than default") << R"("10000000000")" << false << false;
        QTest::newRow("largest large") << R"("9223372036854775807")" << true << true;
        QTest::newRow("past large") << R"("9223372036854775808")" << true << false;
        QTest::newRow("zero") << R"("0")" << true << false;
        QTest::newRow("leading zero") << R"("01")" << true << false;
        QTest::newRow("minus") << R"("-1")" << true << false;
        // In the raw literal the backslash and n reach the JSON parser, which turns them into a
        // real line feed. A pattern ending in a plain $ would accept such a text, since $ also
        // matches before a final line feed.
        QTest::newRow("trailing line feed") << R"("12\n")" << true << false;
        QTest::newRow("number") << "12" << false << false;
    }

    void identifiers()
    {
        QFETCH(QString, json);
        QFETCH(bool, large);
        QFETCH(bool, accepted);
        // The value read is of no interest here, just whether reading it threw. Every refusal must
        // carry the same sentence, whatever rule was broken.
        const QString failure = refusal([&] { dashcamIdentifier(Json::parse(json.toStdString()), large); });
        QCOMPARE(failure.isEmpty(), accepted);
        if (!accepted)
            QCOMPARE(failure, dashcam_text::invalidReply.toString());
    }

    void timestamps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc"); // empty: refused
        // The offset is taken off to get UTC: 23:59:59 at +10:00 is 13:59:59, and a negative
        // offset is added, so 00:30 at -01:30 becomes 02:00. The first row is also a leap day,
        // which 2024 has and 2026 has not.
        QTest::newRow("offset and micros") << "2024-02-29T23:59:59.123456+10:00" << "2024-02-29T13:59:59.123456Z";
        // The text written back has three fraction digits when the time is a whole number of
        // milliseconds and six otherwise. So ".5" returns as ".500", while ".123456" returns
        // unchanged.
        QTest::newRow("millis") << "2026-12-16T08:00:00.5Z" << "2026-12-16T08:00:00.500Z";
        QTest::newRow("negative offset") << "2026-01-01T00:30:00-01:30" << "2026-01-01T02:00:00.000Z";
        QTest::newRow("not a leap year") << "2026-02-29T00:00:00Z" << "";
        QTest::newRow("year zero") << "0000-01-01T00:00:00Z" << "";
        QTest::newRow("seven fraction digits") << "2026-01-01T00:00:00.1234567Z" << "";
        QTest::newRow("no zone") << "2026-01-01T00:00:00" << "";
        QTest::newRow("month 13") << "2026-13-01T00:00:00Z" << "";
        QTest::newRow("hour 24") << "2026-01-01T24:00:00Z" << "";
        QTest::newRow("offset minutes 60") << "2026-01-01T00:00:00+01:60" << "";
        // Here the literal is an ordinary one, so the text really ends in a line feed.
        QTest::newRow("trailing line feed") << "2026-01-01T00:00:00Z\n" << "";
    }

    void timestamps()
    {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        const std::optional<DashcamTime> read = dashcamTimestamp(text);
        // The presence of a value is compared first; the text is compared only when there is one,
        // because reading an empty optional is undefined.
        QCOMPARE(read.has_value(), !utc.isEmpty());
        if (read)
            QCOMPARE(dashcamTimeText(*read), utc);
    }

    void sentTimes()
    {
        const DashcamTime time = *dashcamTimestamp(QStringLiteral("2024-02-29T13:59:59.123456Z"));
        QCOMPARE(microsSinceEpoch(time) % 1000000, 123456);
        // Taking 456 microseconds from .123456 leaves exactly .123000, so the short form with
        // three digits is expected. The full time in the next check keeps all six.
        QCOMPARE(dashcamTimeText(time - microseconds(456)), QStringLiteral("2024-02-29T13:59:59.123Z"));
        QCOMPARE(dashcamTimeText(time), QStringLiteral("2024-02-29T13:59:59.123456Z"));
    }

    void mediaPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("client"); // empty: the library names no client
        QTest::addColumn<bool>("allowed");
        // The allowed path is one exact spelling: the media id in the path, then asset_id, then
        // client_id if and only if the library names a client. Rows that mean the same to a web
        // server, such as the parameters in another order, are refused as well.
        const QString base = QStringLiteral("/map-view/native-dashcam/media/7/?asset_id=5");
        QTest::newRow("no client") << base << "" << true;
        QTest::newRow("client missing from path") << base << "9" << false;
        QTest::newRow("with client") << base + "&client_id=9" << "9" << true;
        QTest::newRow("other client") << base + "&client_id=8" << "9" << false;
        QTest::newRow("absolute") << "https://platform.example" + base << "" << false;
        QTest::newRow("fragment") << base + "#x" << "" << false;
        QTest::newRow("asset twice") << base + "&asset_id=5" << "" << false;
        QTest::newRow("extra parameter") << base + "&x=1" << "" << false;
        QTest::newRow("other order") << "/map-view/native-dashcam/media/7/?client_id=9&asset_id=5" << "9" << false;
        QTest::newRow("other media") << "/map-view/native-dashcam/media/8/?asset_id=5" << "" << false;
    }

    void mediaPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, client);
        QFETCH(bool, allowed);
        // The asset is fixed at 5 and the media id at 7, so a path that asks for media 8 fails
        // although it is well formed. An empty client column is turned into std::nullopt, meaning
        // that the library names none.
        QCOMPARE(dashcamMediaPathAllowed(Json(path.toStdString()), QStringLiteral("5"),
                                         client.isEmpty() ? std::nullopt : std::optional(client), QStringLiteral("7")),
                 allowed);
    }

    // One rule per row; every refusal refuses the whole reply with the one sentence.
    void libraries_data()
    {
        QTest::addColumn<QString>("patch");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("as it is") << "{}" << true;
        // A JSON parser reads 1.0 as a floating-point number. It equals 1 in value, so the row is
        // refused by its type.
        QTest::newRow("version 1.0") << R"({"version": 1.0})" << false;
        QTest::newRow("version text") << R"({"version": "1"})" << false;
        // Removing client_id is not enough: the item in the base names client 9 in its path, so
        // the list is replaced by one whose path leaves the client out. The next row has the same
        // list but keeps client 9, and must fail.
        QTest::newRow("no client") << R"({"client_id": null, "library": {"items": [{"id": "7", "media_type": "photo", "source": "2", "status": "received", "requested_at": "2024-03-04T00:00:00Z", "media_path": "/map-view/native-dashcam/media/7/?asset_id=5"}]}})" << true;
        QTest::newRow("path without the named client") << R"({"library": {"items": [{"id": "7", "media_type": "photo", "source": "2", "status": "received", "requested_at": "2024-03-04T00:00:00Z", "media_path": "/map-view/native-dashcam/media/7/?asset_id=5"}]}})" << false;
        QTest::newRow("sources empty") << R"({"capabilities": {"sources": []}})" << false;
        // There are three sources, front, rear and both, so a fourth entry cannot avoid repeating
        // one.
        QTest::newRow("four sources") << R"({"capabilities": {"sources": ["1", "2", "3", "1"]}})" << false;
        QTest::newRow("repeated source") << R"({"capabilities": {"sources": ["1", "1"]}})" << false;
        QTest::newRow("source as number") << R"({"capabilities": {"sources": [1]}})" << false;
        QTest::newRow("minimum 0") << R"({"capabilities": {"duration_min_s": 0}})" << false;
        QTest::newRow("maximum 31") << R"({"capabilities": {"duration_max_s": 31}})" << false;
        // The base gives no default duration, so 5 applies. With a maximum of 4 that default falls
        // outside the range, and the whole reply is refused instead of the default being cut to
        // fit.
        QTest::newRow("default above maximum") << R"({"capabilities": {"duration_max_s": 4}})" << false;
        // This row and the two after it each remove one thing a capture needs while can_request
        // stays true. The fourth removes the token but also turns requests off, and is accepted.
        QTest::newRow("requests without csrf") << R"({"csrf_token": null})" << false;
        QTest::newRow("requests without revision") << R"({"assignment_revision": null})" << false;
        QTest::newRow("requests without earliest time") << R"({"earliest_request_at": null})" << false;
        QTest::newRow("view only without csrf") << R"({"csrf_token": null, "capabilities": {"can_request": false}})" << true;
        // can_request is turned off too, so that the row does not depend on the rules for
        // requests.
        QTest::newRow("supported without preview") << R"({"capabilities": {"preview_allowed": false, "can_request": false}})" << false;
        // The unsupported rows strip the base step by step. The first leaves a request and an
        // item, the second the request, the third just a cursor. The last has nothing left, has
        // previews off as well, and is the one accepted.
        QTest::newRow("unsupported with an item") << R"({"capabilities": {"supported": false, "can_request": false}})" << false;
        QTest::newRow("unsupported with a request") << R"({"capabilities": {"supported": false, "can_request": false}, "library": {"items": []}})" << false;
        QTest::newRow("unsupported with a cursor") << R"({"capabilities": {"supported": false, "can_request": false}, "requests": null, "library": {"items": [], "next_cursor": "p20"}})" << false;
        QTest::newRow("unsupported and empty") << R"({"capabilities": {"supported": false, "preview_allowed": false, "can_request": false, "reason": "no_supported_camera"}, "requests": null, "library": {"items": []}})" << true;
        // The base's 20 passes; 9 and 301 do not, and neither does a reply without the value.
        // There is no default to fall back on, unlike for the durations.
        QTest::newRow("poll 9") << R"({"poll_after_seconds": 9})" << false;
        QTest::newRow("poll 301") << R"({"poll_after_seconds": 301})" << false;
        QTest::newRow("poll missing") << R"({"poll_after_seconds": null})" << false;
        QTest::newRow("legacy not boolean") << R"({"legacy_media": "yes"})" << false;
        QTest::newRow("reason missing") << R"({"capabilities": {"reason": null}})" << false;
        QTest::newRow("time zone empty") << R"({"capabilities": {"account_timezone": ""}})" << false;
        QTest::newRow("revision with a space") << R"({"assignment_revision": "asg 5"})" << false;
        // The token in the base has 32 characters. This one adds a 6 at its end, so the length
        // alone makes the difference.
        QTest::newRow("csrf of 33") << R"({"csrf_token": "abcdefghijklmnopqrstuvwxyz0123456"})" << false;
        // Trigger 11 is accepted and 12 is not. Both rows carry a label, because a trigger without
        // one is refused by the row after them.
        QTest::newRow("item trigger 12") << R"({"library": {"items": [{"id": "8", "media_type": "photo", "source": "1", "status": "pending", "requested_at": "2024-03-04T00:00:00Z", "trigger": "12", "trigger_label": "x"}]}})" << false;
        QTest::newRow("item trigger 11") << R"({"library": {"items": [{"id": "8", "media_type": "photo", "source": "1", "status": "pending", "requested_at": "2024-03-04T00:00:00Z", "trigger": "11", "trigger_label": "x"}]}})" << true;
        QTest::newRow("item trigger without label") << R"({"library": {"items": [{"id": "8", "media_type": "photo", "source": "1", "status": "pending", "requested_at": "2024-03-04T00:00:00Z", "trigger": "3"}]}})" << false;
        QTest::newRow("item latitude alone") << R"({"library": {"items": [{"id": "8", "media_type": "photo", "source": "1", "status": "pending", "requested_at": "2024-03-04T00:00:00Z", "latitude": 1.5}]}})" << false;
        // The path itself is correct for asset 5 and client 9. It is refused because an item that
        // is still being received may not offer a file yet.
        QTest::newRow("item path while receiving") << R"({"library": {"items": [{"id": "7", "media_type": "photo", "source": "2", "status": "receiving", "requested_at": "2024-03-04T00:00:00Z", "media_path": "/map-view/native-dashcam/media/7/?asset_id=5&client_id=9"}]}})" << false;
        QTest::newRow("item status in capitals") << R"({"library": {"items": [{"id": "8", "media_type": "photo", "source": "1", "status": "Pending", "requested_at": "2024-03-04T00:00:00Z"}]}})" << false;
        // The two items differ in media type but share id 8. Ids have to be unique in a page, as
        // the API and panel tests find an item again by its id.
        QTest::newRow("items repeated") << R"({"library": {"items": [{"id": "8", "media_type": "photo", "source": "1", "status": "pending", "requested_at": "2024-03-04T00:00:00Z"}, {"id": "8", "media_type": "video", "source": "1", "status": "pending", "requested_at": "2024-03-04T00:00:00Z"}]}})" << false;
        QTest::newRow("item control character") << R"({"library": {"items": [{"id": "8", "media_type": "photo", "source": "1", "status": "pending", "requested_at": "2024-03-04T00:00:00Z", "trigger": "3", "trigger_label": "a\u0007b"}]}})" << false;
        // A clip request must carry a start and a duration of at least one second; a snapshot
        // request must not carry a duration. The rows take one of these away or add it.
        QTest::newRow("clip request without start") << R"({"requests": {"items": [{"id": "70", "request_token": "0b7e1e0c-2f61-4d3a-9c55-6a1f3b2c4d5e", "media_type": "video", "source": "1", "status": "pending", "requested_at": "2024-03-04T00:00:00Z", "requested_duration_s": 10, "media_ids": []}]}})" << false;
        QTest::newRow("clip request of 0 s") << R"({"requests": {"items": [{"id": "70", "request_token": "0b7e1e0c-2f61-4d3a-9c55-6a1f3b2c4d5e", "media_type": "video", "source": "1", "status": "pending", "requested_at": "2024-03-04T00:00:00Z", "requested_start_at": "2024-03-03T23:59:00Z", "requested_duration_s": 0, "media_ids": []}]}})" << false;
        QTest::newRow("snapshot request with duration") << R"({"requests": {"items": [{"id": "70", "request_token": "0b7e1e0c-2f61-4d3a-9c55-6a1f3b2c4d5e", "media_type": "photo", "source": "1", "status": "pending", "requested_at": "2024-03-04T00:00:00Z", "requested_duration_s": 5, "media_ids": []}]}})" << false;
        // Hexadecimal digits in capitals would name the same token to a person, but tokens are
        // compared as text, so one spelling is allowed.
        QTest::newRow("request token upper case") << R"({"requests": {"items": [{"id": "71", "request_token": "0B7E1E0C-2F61-4D3A-9C55-6A1F3B2C4D5E", "media_type": "photo", "source": "1", "status": "pending", "requested_at": "2024-03-04T00:00:00Z", "media_ids": []}]}})" << false;
        QTest::newRow("request media ids repeated") << R"({"requests": {"items": [{"id": "71", "request_token": "0b7e1e0c-2f61-4d3a-9c55-6a1f3b2c4d5e", "media_type": "photo", "source": "1", "status": "received", "requested_at": "2024-03-04T00:00:00Z", "media_ids": ["7", "7"]}]}})" << false;
        QTest::newRow("request three media ids") << R"({"requests": {"items": [{"id": "71", "request_token": "0b7e1e0c-2f61-4d3a-9c55-6a1f3b2c4d5e", "media_type": "photo", "source": "1", "status": "received", "requested_at": "2024-03-04T00:00:00Z", "media_ids": ["7", "8", "9"]}]}})" << false;
    }

    void libraries()
    {
        QFETCH(QString, patch);
        QFETCH(bool, accepted);
        // The UTF-8 bytes are a temporary that lives until the end of this full expression.
        // patched() parses them within it, so the pointer is not used afterwards.
        const QString failure = refusal([&] { DashcamLibrary::fromJson(patched(patch.toUtf8().constData())); });
        QCOMPARE(failure, accepted ? QString() : dashcam_text::invalidReply.toString());
    }

    void libraryDefaults()
    {
        // The base names no sources and no durations, so the values checked below are the
        // defaults: all three sources and 1, 5 and 30 seconds.
        Json reply = baseLibrary();
        reply["capabilities"]["legacy_media"] = true;
        const DashcamLibrary library = DashcamLibrary::fromJson(reply);
        const QList<DashcamSource> all{DashcamSource::front, DashcamSource::rear, DashcamSource::both};
        QCOMPARE(library.sources, all);
        QCOMPARE(library.minimumDuration, 1);
        QCOMPARE(library.defaultDuration, 5);
        QCOMPARE(library.maximumDuration, 30);
        QVERIFY(library.legacyMedia); // read inside the capabilities when the top level has none
        // The value at the top level wins: the capabilities still say true, yet the library reads
        // false.
        reply["legacy_media"] = false;
        QVERIFY(!DashcamLibrary::fromJson(reply).legacyMedia);
        // A list of two plain strings becomes a JSON array, not a key with its value. The order
        // given is kept, rear before front, and this matters because the capture form takes the
        // first source when no filter fits.
        reply["capabilities"]["sources"] = {"2", "1"};
        const QList<DashcamSource> given{DashcamSource::rear, DashcamSource::front};
        QCOMPARE(DashcamLibrary::fromJson(reply).sources, given);
    }

    void drafts_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("withStart");
        QTest::addColumn<int>("duration"); // 0: none
        QTest::addColumn<QString>("failure");
        // A duration of 0 stands for "not set", so this table cannot express a clip of zero
        // seconds. Clips of 1 to 30 seconds are within the limits; the row with 31 is just past
        // them.
        QTest::newRow("snapshot") << false << firstToken << false << 0 << "";
        QTest::newRow("clip") << true << firstToken << true << 30 << "";
        QTest::newRow("bad token") << false << "not-a-token" << false << 0 << dashcam_text::invalidReply.toString();
        QTest::newRow("clip without start") << true << firstToken << false << 5 << dashcam_text::clipDraft.toString();
        QTest::newRow("clip of 31 s") << true << firstToken << true << 31 << dashcam_text::clipDraft.toString();
        QTest::newRow("snapshot with start") << false << firstToken << true << 0 << dashcam_text::snapshotDraft.toString();
        QTest::newRow("snapshot with duration") << false << firstToken << false << 5 << dashcam_text::snapshotDraft.toString();
    }

    void drafts()
    {
        QFETCH(bool, video);
        QFETCH(QString, token);
        QFETCH(bool, withStart);
        QFETCH(int, duration);
        QFETCH(QString, failure);
        DashcamCaptureDraft draft{video ? DashcamMediaType::video : DashcamMediaType::photo, DashcamSource::front,
                                  token, std::nullopt, std::nullopt};
        // Start and duration are set independently, so a row can give a snapshot a value it must
        // not have or leave one out of a clip.
        if (withStart)
            draft.start = *dashcamTimestamp(QStringLiteral("2024-03-04T00:00:00Z"));
        if (duration)
            draft.durationSeconds = duration;
        // validate() throws on a bad draft, so the result is the sentence of the first rule
        // broken, or empty for a good draft.
        QCOMPARE(refusal([&] { draft.validate(); }), failure);
    }

    void filters()
    {
        // "Both" is a source a capture can ask for but not one a list can be filtered by.
        QCOMPARE(refusal([] { DashcamFilters{std::nullopt, DashcamSource::both}.queryParameters(); }),
                 dashcam_text::frontOrRear.toString());
        // The items are compared in order: type first, then source. Rear is written with its code
        // 2. A filter without a value adds no item, so an empty filter adds nothing to the query.
        const LiveMapQueryItems both{{QStringLiteral("type"), QStringLiteral("video")},
                                     {QStringLiteral("source"), QStringLiteral("2")}};
        QCOMPARE((DashcamFilters{DashcamMediaType::video, DashcamSource::rear}.queryParameters()), both);
        QVERIFY(DashcamFilters{}.queryParameters().isEmpty());
        QVERIFY((DashcamFilters{DashcamMediaType::photo, std::nullopt} != DashcamFilters{std::nullopt, std::nullopt}));
        // Equal hashes for unequal values would be legal in a hash table. This asks for more: a
        // filter by type alone and one by source alone must not fall together.
        QVERIFY(qHash(DashcamFilters{DashcamMediaType::photo, std::nullopt})
                != qHash(DashcamFilters{std::nullopt, DashcamSource::front}));
    }

    void badArguments()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        // An empty session cannot identify anyone. A semicolon separates cookies and a line feed
        // ends a header line, so a session holding either could not be sent as one value. The
        // constructor refuses them, so no object with such a session exists.
        for (const QString& session : {QString(), QStringLiteral("a;b"), QStringLiteral("a\nb")}) {
            QCOMPARE(refusal([&] { NativeDashcamApi(client.api.get(), session, QStringLiteral("2"), {}); }),
                     dashcam_text::invalidSession.toString());
        }
        // The user id follows the same rule as identifiers in replies, so a leading zero is
        // refused even though 02 and 2 are equal as numbers.
        QCOMPARE(refusal([&] { NativeDashcamApi(client.api.get(), client.cookies.sessionId, QStringLiteral("02"), {}); }),
                 dashcam_text::invalidReply.toString());
    }

    // Every page of the library over TLS, each item read, and the cursor's end.
    void pagesThroughTheLibrary()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        const QString asset = freshAsset();
        auto api = cameras(client);
        QStringList ids;
        std::optional<QString> cursor;
        int pages = 0;
        // The first read passes no cursor, and each further read passes the one the last page
        // gave. The loop ends with the page that gives none.
        do {
            const DashcamLibrary page = run(api->fetch(assetOf(asset), cursor, {}));
            for (const DashcamMedia& item : page.items)
                ids.append(item.id);
            cursor = page.nextCursor;
            // QVERIFY leaves the function when it fails, so this also ends the loop if the cursors
            // never run out. The 45 items come as 20, 20 and 5, which makes three pages.
            QVERIFY(++pages <= 3);
        } while (cursor);
        QCOMPARE(ids.size(), 45);
        // The simulator numbers captures as the asset id times 100 plus a position from 1. For
        // asset 5 that would be 501 to 545, so the first and last id show that no page was skipped
        // or read twice.
        QCOMPARE(ids.first(), QString::number(asset.toLongLong() * 100 + 1));
        QCOMPARE(ids.last(), QString::number(asset.toLongLong() * 100 + 45));
        QVERIFY(api->hasPreviewContext());
        const sim::SimRequest sent = sim().control().lastRequest(QStringLiteral("/map-view/native-dashcam/"));
        QCOMPARE(sent.header("x-vantorel-map-client"), QByteArray("1"));
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("asset_id")), asset);
    }

    void filtersReachThePlatform_data()
    {
        // The enums travel through the table as integers, so that -1 can stand for no filter.
        QTest::addColumn<int>("type"); // -1 none
        QTest::addColumn<int>("source");
        QTest::newRow("photos") << int(DashcamMediaType::photo) << -1;
        QTest::newRow("rear clips") << int(DashcamMediaType::video) << int(DashcamSource::rear);
        QTest::newRow("front") << -1 << int(DashcamSource::front);
    }

    void filtersReachThePlatform()
    {
        QFETCH(int, type);
        QFETCH(int, source);
        SimClient client(sim(), QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        auto api = cameras(client);
        DashcamFilters filters;
        if (type >= 0)
            filters.type = DashcamMediaType(type);
        if (source >= 0)
            filters.source = DashcamSource(source);
        const DashcamLibrary page = run(api->fetch(assetOf(QString::number(m_assets.first())), std::nullopt, filters));
        // Without this check an empty page would pass the loop below without testing anything.
        QVERIFY(!page.items.isEmpty());
        for (const DashcamMedia& item : page.items) {
            QVERIFY(!filters.type || item.type == *filters.type);
            QVERIFY(!filters.source || item.source == *filters.source);
        }
    }

    void unmatchedFiltersAreRefused()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        const QString asset = QString::number(m_assets.first());
        auto api = cameras(client);
        run(api->fetch(assetOf(asset), std::nullopt, {}));
        // A platform that ignores the filter: its photos and clips are refused as a whole.
        const Json library = run(client.api->getJsonWithSession(
            client.api->withMapClient({}, QStringLiteral("1")), QStringLiteral("/map-view/native-dashcam/"),
            client.cookies.sessionId,
            {{QStringLiteral("asset_id"), asset}, {QStringLiteral("client_id"), QStringLiteral("1")}}));
        // The reply is a genuine one for the right user, asset and client, just read without a
        // filter. So nothing but the mismatch with the requested type is left to refuse it.
        sim().control().answerRaw(QStringLiteral("/map-view/native-dashcam/"),
                                  testing::rawJson(QByteArray::fromStdString(library.dump())));
        QCOMPARE(failureOf<LiveMapFormatError>(
                     api->fetch(assetOf(asset), std::nullopt, {DashcamMediaType::photo, std::nullopt}))
                     .message(),
                 dashcam_text::filtersMismatch.toString());
        // A refused page also ends the right to open files from the page read before it.
        QVERIFY(!api->hasPreviewContext());
    }

    void refusalsBeforeAnyRequest()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        const QString path = QStringLiteral("/map-view/native-dashcam/");
        const QString asset = QString::number(m_assets.first());
        auto api = cameras(client);
        // Counting requests shows where a refusal came from. An asset without a client and a
        // filter by both lenses must be turned down before anything is sent, so the count stays
        // the same.
        const int before = sim().control().requestCount(path);
        QCOMPARE(failureOf<LiveMapException>(api->fetch(assetOf(asset, std::nullopt), std::nullopt, {})).message(),
                 dashcam_text::noOwningClient.toString());
        QCOMPARE(failureOf<LiveMapArgumentError>(
                     api->fetch(assetOf(asset), std::nullopt, {std::nullopt, DashcamSource::both}))
                     .message(),
                 dashcam_text::frontOrRear.toString());
        QCOMPARE(sim().control().requestCount(path), before);
        run(api->fetch(assetOf(asset), std::nullopt, {}));
        QCOMPARE(failureOf<LiveMapException>(
                     api->fetch(assetOf(QString::number(m_assets.at(1))), std::nullopt, {}))
                     .message(),
                 dashcam_text::assetChanged.toString());
        // One request for the good read above, none for the second asset. An API object stays with
        // the asset it first read; another asset needs an object of its own.
        QCOMPARE(sim().control().requestCount(path), before + 1);
    }

    void contextChecks()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        const QString asset = QString::number(m_assets.first());
        // Declared before the API object, whose function refers to it, so that it outlives the
        // object.
        bool active = false;
        auto api = cameras(client, [&active] { return active; });
        QCOMPARE(failureOf<LiveMapException>(api->fetch(assetOf(asset), std::nullopt, {})).message(),
                 dashcam_text::notVisible.toString());
        active = true;
        // The session the API was built with no longer equals the current one, so the account has
        // changed. An empty current session is a different case: there is no account, and the
        // failure asks for sign-in.
        client.session.value = QStringLiteral("another-session");
        QCOMPARE(failureOf<LiveMapException>(api->verifyContext()).message(), dashcam_text::accountChanged.toString());
        client.session.value = QString();
        const LiveMapException signedOut = failureOf<LiveMapException>(api->verifyContext());
        QVERIFY(signedOut.needsSignIn());
        // Another account's reply for this asset is never used.
        client.session.value = client.cookies.sessionId;
        auto other = std::make_unique<NativeDashcamApi>(client.api.get(), client.cookies.sessionId,
                                                        QStringLiteral("3"), std::function<bool()>());
        // This API was built for user 3 while the simulator answers as user 2. The reply is well
        // formed, but it is dropped and no library is kept from it.
        QCOMPARE(failureOf<LiveMapException>(other->fetch(assetOf(asset), std::nullopt, {})).message(),
                 dashcam_text::contextChanged.toString());
        QVERIFY(!other->currentLibrary());
    }

    void expiredCursorIsA400()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        auto api = cameras(client);
        const LiveMapAsset asset = assetOf(QString::number(m_assets.first()));
        const DashcamLibrary first = run(api->fetch(asset, std::nullopt, {}));
        QVERIFY(first.nextCursor);
        // The switch spans exactly one read and is turned off before the comparisons. A failing
        // QCOMPARE leaves the function, and the switch would otherwise stay on for the tests that
        // follow.
        setLedger([](sim::DeviceLedger& l) { l.cameraCursorsExpired = true; });
        const LiveMapException expired = failureOf<LiveMapException>(api->fetch(asset, first.nextCursor, {}));
        setLedger([](sim::DeviceLedger& l) { l.cameraCursorsExpired = false; });
        QCOMPARE(expired.statusCode(), std::optional<int>(400));
        QVERIFY(!api->hasPreviewContext());
        // The failed read made the cursor no worse: the API accepts it again once the platform
        // does, and the page it leads to has items.
        QVERIFY(!run(api->fetch(asset, first.nextCursor, {})).items.isEmpty());
    }

    void assignmentChangeBetweenReads()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        auto api = cameras(client);
        const LiveMapAsset asset = assetOf(QString::number(m_assets.first()));
        run(api->fetch(asset, std::nullopt, {}));
        // Gives the camera assignment a new revision between two reads of the same API object. The
        // counter is not set back, which does no harm to later tests because their API objects
        // start without a known revision.
        setLedger([](sim::DeviceLedger& l) { ++l.cameraAssignment; });
        QCOMPARE(failureOf<LiveMapException>(api->fetch(asset, std::nullopt, {})).message(),
                 dashcam_text::assignmentChanged.toString());
        QVERIFY(!api->currentLibrary());
        QVERIFY(!api->hasPreviewContext());
        // Once, then the new assignment is read as it is.
        QVERIFY(run(api->fetch(asset, std::nullopt, {})).assignmentRevision);
        QVERIFY(api->hasPreviewContext());
    }

    // A snapshot, its resend with the same token, and another while it waits for the camera.
    void captureAndDuplicates()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        auto api = cameras(client);
        const LiveMapAsset asset = assetOf(freshAsset());
        // No page has been read yet, so there is no assignment revision or list of sources to
        // check the draft against. The capture is refused with the request to refresh.
        QCOMPARE(failureOf<LiveMapException>(api->requestCapture(asset, photoDraft(firstToken))).message(),
                 dashcam_text::refreshBeforeCapture.toString());
        run(api->fetch(asset, std::nullopt, {}));
        QCOMPARE(failureOf<LiveMapException>(api->requestCapture(asset, photoDraft(firstToken, DashcamSource::both)))
                     .message(),
                 dashcam_text::refreshBeforeCapture.toString());
        // Taken after the refusals, so the single increase checked further down belongs to the
        // first accepted snapshot.
        const int before = captureCount();
        const DashcamCaptureResult first = run(api->requestCapture(asset, photoDraft(firstToken)));
        QVERIFY(!first.duplicate);
        QCOMPARE(first.request.requestToken, firstToken);
        QCOMPARE(first.request.status, DashcamStatus::pending);
        // The token is what makes this a resend. The platform answers with the request it already
        // has, marked as a duplicate and with the same id.
        const DashcamCaptureResult again = run(api->requestCapture(asset, photoDraft(firstToken)));
        QVERIFY(again.duplicate);
        QCOMPARE(again.request.id, first.request.id);
        // Another lens while the first waits: the waiting request is the answer.
        const DashcamCaptureResult waiting =
            run(api->requestCapture(asset, photoDraft(secondToken, DashcamSource::rear)));
        QVERIFY(waiting.duplicate);
        QCOMPARE(waiting.request.id, first.request.id);
        QCOMPARE(captureCount(), before + 1);
        // A clip while a snapshot waits is not the same kind of request.
        const DashcamTime now{milliseconds(client.clock.nowMs())};
        // A third token and a valid start five minutes back make the draft acceptable by itself.
        // It fails because the platform answers with the waiting snapshot, and a snapshot cannot
        // stand in for a clip.
        const DashcamCaptureDraft clip{DashcamMediaType::video, DashcamSource::front,
                                       QStringLiteral("5e0c2a1b-3d4f-4a6b-8c7d-9e0f1a2b3c4d"), now - minutes(5), 10};
        QCOMPARE(failureOf<LiveMapFormatError>(api->requestCapture(asset, clip)).message(),
                 dashcam_text::existingMismatch.toString());
        const DashcamLibrary library = run(api->fetch(asset, std::nullopt, {}));
        // Three accepted sends and one clip leave a single request in the library, the first.
        QCOMPARE(library.requests.size(), 1);
        QCOMPARE(library.requests.first().id, first.request.id);
    }

    void clipRequests()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        auto api = cameras(client);
        const LiveMapAsset asset = assetOf(freshAsset());
        run(api->fetch(asset, std::nullopt, {}));
        const QString path = QStringLiteral("/map-view/native-dashcam/request/");
        const DashcamTime now{milliseconds(client.clock.nowMs())};
        const int before = sim().control().requestCount(path);
        // One second ahead of the clock is already too late, and eight days back lies before the
        // earliest time the platform gives. Both are refused without a request, as the unchanged
        // count shows.
        DashcamCaptureDraft clip{DashcamMediaType::video, DashcamSource::rear, firstToken, now + seconds(1), 10};
        QCOMPARE(failureOf<LiveMapException>(api->requestCapture(asset, clip)).message(),
                 dashcam_text::chooseStart.toString());
        clip.start = now - days(8);
        QCOMPARE(failureOf<LiveMapException>(api->requestCapture(asset, clip)).message(),
                 dashcam_text::chooseStart.toString());
        QCOMPARE(sim().control().requestCount(path), before);
        // The clock gives whole milliseconds, so adding 250 microseconds makes the last three of
        // the six fraction digits 250. The checks below use this to show that microseconds survive
        // the sending and the reply.
        clip.start = now - minutes(3) + microseconds(250);
        const DashcamCaptureResult result = run(api->requestCapture(asset, clip));
        QCOMPARE(result.request.requestedStart, clip.start);
        QCOMPARE(result.request.requestedDurationSeconds, std::optional<qint64>(10));
        const Json sent = Json::parse(sim().control().lastRequest(path).body.toStdString());
        QCOMPARE(QString::fromStdString(sent["start_at"].get<std::string>()), dashcamTimeText(*clip.start));
        QVERIFY(QString::fromStdString(sent["start_at"].get<std::string>()).endsWith(u"250Z"));
        QCOMPARE(QString::fromStdString(sent["source"].get<std::string>()), QStringLiteral("2"));
    }

    void captureAfterAssignmentChange()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        auto api = cameras(client);
        const LiveMapAsset asset = assetOf(freshAsset());
        run(api->fetch(asset, std::nullopt, {}));
        // The page was read under the old revision, so the capture is sent with a revision the
        // platform no longer holds. It answers 409 and counts no capture.
        setLedger([](sim::DeviceLedger& l) { ++l.cameraAssignment; });
        const int before = captureCount();
        const LiveMapException conflict =
            failureOf<LiveMapException>(api->requestCapture(asset, photoDraft(firstToken)));
        QCOMPARE(conflict.message(), dashcam_text::captureConflict.toString());
        QCOMPARE(conflict.statusCode(), std::optional<int>(409));
        QCOMPARE(captureCount(), before);
        QVERIFY(!api->currentLibrary());
        // The conflict took the library away, so the next attempt fails before it is sent. A new
        // read is needed to learn the new revision.
        QCOMPARE(failureOf<LiveMapException>(api->requestCapture(asset, photoDraft(firstToken))).message(),
                 dashcam_text::refreshBeforeCapture.toString());
    }

    void captureReplyMismatch()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        auto api = cameras(client);
        const QString assetId = freshAsset();
        const LiveMapAsset asset = assetOf(assetId);
        const DashcamLibrary library = run(api->fetch(asset, std::nullopt, {}));
        // Everything in this reply fits the request except the token: it names the second token
        // while the first is sent. The revision is copied from the page just read, so that it
        // cannot be the cause of the refusal.
        const Json reply{{"version", 1},
                         {"website_user_id", "2"},
                         {"asset_id", assetId.toStdString()},
                         {"client_id", "1"},
                         {"assignment_revision", library.assignmentRevision->toStdString()},
                         {"duplicate", false},
                         {"retry_after_seconds", 20},
                         {"request",
                          {{"id", "99"},
                           {"request_token", secondToken.toStdString()},
                           {"media_type", "photo"},
                           {"source", "1"},
                           {"status", "pending"},
                           {"requested_at", "2024-03-05T00:00:00Z"},
                           {"media_ids", Json::array()}}}};
        const QString path = QStringLiteral("/map-view/native-dashcam/request/");
        sim().control().answerRaw(path, testing::rawJson(QByteArray::fromStdString(reply.dump()), 202));
        QCOMPARE(failureOf<LiveMapFormatError>(api->requestCapture(asset, photoDraft(firstToken))).message(),
                 dashcam_text::requestMismatch.toString());
        Json bare = reply;
        bare.erase("request");
        sim().control().answerRaw(path, testing::rawJson(QByteArray::fromStdString(bare.dump()), 429));
        // This attempt gets as far as the reply, which shows that the mismatch before it did not
        // drop the page. With status 429 and no request in the body, the platform says that
        // another request is waiting.
        const LiveMapException waiting =
            failureOf<LiveMapException>(api->requestCapture(asset, photoDraft(firstToken)));
        QCOMPARE(waiting.message(), dashcam_text::requestWaiting.toString());
        QCOMPARE(waiting.statusCode(), std::optional<int>(429));
        Json elsewhere = reply;
        // Now the reply is about another asset. That casts doubt on the whole context, so the
        // library goes too, unlike in the two cases above.
        elsewhere["asset_id"] = "1";
        sim().control().answerRaw(path, testing::rawJson(QByteArray::fromStdString(elsewhere.dump()), 202));
        QCOMPARE(failureOf<LiveMapException>(api->requestCapture(asset, photoDraft(firstToken))).message(),
                 dashcam_text::captureContextChanged.toString());
        QVERIFY(!api->currentLibrary());
    }

    void downloads()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        bool active = true;
        auto api = cameras(client, [&active] { return active; });
        const QString assetId = QString::number(m_assets.first());
        const LiveMapAsset asset = assetOf(assetId);
        const DashcamLibrary library = run(api->fetch(asset, std::nullopt, {}));
        // The simulator's list begins with a photo followed by a clip, which the next two checks
        // make sure of before the files are compared by their endings.
        const DashcamMedia photo = library.items.at(0);
        const DashcamMedia clip = library.items.at(1);
        QCOMPARE(photo.type, DashcamMediaType::photo);
        QCOMPARE(clip.type, DashcamMediaType::video);
        for (const DashcamMedia& item : {photo, clip}) {
            const QString file = run(api->downloadMedia(asset, item));
            QVERIFY(file.endsWith(item.type == DashcamMediaType::video ? u".mp4" : u".jpg"));
            QVERIFY(QFileInfo(file).path().contains(u"vantorel-camera-"));
            QVERIFY(QFileInfo(file).size() > 0);
            // A finished download belongs to the caller, together with the folder made for it, so
            // the test removes the folder itself.
            QDir(QFileInfo(file).path()).removeRecursively();
        }
        // The copies are altered after the read. An item that is not fully received, or whose path
        // has an extra parameter, no longer matches what may be opened, and the user is told to
        // refresh.
        DashcamMedia pending = library.items.at(0);
        pending.status = DashcamStatus::receiving;
        QCOMPARE(failureOf<LiveMapException>(api->downloadMedia(asset, pending)).message(),
                 dashcam_text::refreshBeforeOpening.toString());
        DashcamMedia moved = photo;
        moved.mediaPath = *moved.mediaPath + "&x=1";
        QCOMPARE(failureOf<LiveMapException>(api->downloadMedia(asset, moved)).message(),
                 dashcam_text::refreshBeforeOpening.toString());
        active = false;
        QCOMPARE(failureOf<LiveMapException>(api->downloadMedia(asset, photo)).message(),
                 dashcam_text::notVisible.toString());
    }

    // A photo served as a clip is removed with its folder.
    void wrongKindOfFileLeavesNothing()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        auto api = cameras(client);
        const QString assetId = QString::number(m_assets.first());
        const LiveMapAsset asset = assetOf(assetId);
        const DashcamMedia photo = run(api->fetch(asset, std::nullopt, {})).items.at(0);
        // An MP4 file begins with a length and the word ftyp. Body and content type thus agree
        // with each other, and the user, asset and client headers are right; the file is wrong
        // just because the item is a photo.
        QByteArray video = QByteArray::fromHex("00000020") + "ftypisom" + QByteArray(64, 'x');
        sim().control().answerRaw(QStringLiteral("/map-view/native-dashcam/media/%1/").arg(photo.id),
                                  testing::rawReply(200,
                                                    {{"Content-Type", "video/mp4"},
                                                     {"X-Vantorel-Map-Website-User", "2"},
                                                     {"X-Vantorel-Map-Asset", assetId.toUtf8()},
                                                     {"X-Vantorel-Map-Client", "1"}},
                                                    video));
        // The list is taken before the download and compared afterwards, because the temporary
        // directory may hold camera folders from elsewhere.
        const QStringList before = QDir::temp().entryList({QStringLiteral("vantorel-camera-*")}, QDir::Dirs);
        QCOMPARE(failureOf<LiveMapException>(api->downloadMedia(asset, photo)).message(),
                 dashcam_text::fileChanged.toString());
        QCOMPARE(QDir::temp().entryList({QStringLiteral("vantorel-camera-*")}, QDir::Dirs), before);
    }

    // The light read the camera support lookup makes, and its 400 on an older platform.
    void lightCapabilitiesRead()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        const QString asset = QString::number(m_assets.first());
        const LiveMapApi::QueryItems query{{QStringLiteral("asset_id"), asset},
                                           {QStringLiteral("client_id"), QStringLiteral("1")},
                                           {QStringLiteral("mode"), QStringLiteral("capabilities")}};
        const RequestContext scoped = client.api->withMapClient({}, QStringLiteral("1"));
        // With mode=capabilities the reply holds the capabilities without the library, which makes
        // it cheap enough to ask for each asset that is looked at.
        const Json light = run(client.api->getJsonWithSession(scoped, QStringLiteral("/map-view/native-dashcam/"),
                                                             client.cookies.sessionId, query));
        QVERIFY(DashcamCapabilities::fromJson(light["capabilities"]).supported);
        QVERIFY(!light.contains("library"));
        setLedger([](sim::DeviceLedger& l) { l.cameraLightModeUnknown = true; });
        const LiveMapException unknown = failureOf<LiveMapException>(client.api->getJsonWithSession(
            scoped, QStringLiteral("/map-view/native-dashcam/"), client.cookies.sessionId, query));
        // Turned off before the comparison, so a failure there does not leave the simulator in the
        // older behaviour.
        setLedger([](sim::DeviceLedger& l) { l.cameraLightModeUnknown = false; });
        QCOMPARE(unknown.statusCode(), std::optional<int>(400));
    }
    void supportFollowsTheAsset()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        QStringList reported;
        NativeCameraSupport support([&reported](const LiveMapException& error) { reported.append(error.message()); });
        const QString path = QStringLiteral("/map-view/native-dashcam/");
        const QString assetId = QString::number(m_assets.first());
        // Of these fields the test later changes the position and the tracker's imei, one at a
        // time, to see which of them leads to a new question.
        Json record{{"client_id", "1"}, {"imei", "350000000000001"}, {"has_camera", true}, {"latitude", -27.4}};
        support.setInputs(client.api.get(), LiveMapAsset::fromJson(assetId, record), QStringLiteral("2"));
        QVERIFY(!support.camerasAvailable()); // nothing is asked before the inspector is in front
        const int before = sim().control().requestCount(path);
        support.setVisible(true);
        QTRY_VERIFY(support.camerasAvailable());
        QCOMPARE(sim().control().requestCount(path), before + 1);
        QCOMPARE(sim().control().lastRequest(path).query.queryItemValue(QStringLiteral("mode")),
                 QStringLiteral("capabilities"));
        // A position update is the same camera: no new question.
        record["latitude"] = -27.5;
        // The same asset, client, user and tracker: the answer stays valid, and position updates,
        // which come often, cost no request.
        support.setInputs(client.api.get(), LiveMapAsset::fromJson(assetId, record), QStringLiteral("2"));
        QVERIFY(support.camerasAvailable());
        QCOMPARE(sim().control().requestCount(path), before + 1);
        // Another tracker hides the cameras until the new answer.
        record["imei"] = "350000000000002";
        support.setInputs(client.api.get(), LiveMapAsset::fromJson(assetId, record), QStringLiteral("2"));
        // Checked without waiting. The old answer must be gone as soon as setInputs() returns, or
        // the cameras of one tracker would be offered for another.
        QVERIFY(!support.camerasAvailable());
        QTRY_VERIFY(support.camerasAvailable());
        QCOMPARE(sim().control().requestCount(path), before + 2);
        // Hidden or in the background the last answer stays and nothing is asked; back, it asks again.
        support.setForeground(false);
        support.setVisible(false);
        support.setForeground(true);
        QVERIFY(support.camerasAvailable());
        QCOMPARE(sim().control().requestCount(path), before + 2);
        support.setVisible(true);
        // The count is waited for, not the answer: camerasAvailable() stays true from before and
        // would be satisfied at once.
        QTRY_COMPARE(sim().control().requestCount(path), before + 3);
        QTRY_VERIFY(support.camerasAvailable());
        // A new platform client is asked again even with everything else equal.
        SimClient other(sim(), QStringLiteral("dispatch"));
        // The answer belongs to the API client that asked for it, so a new client drops it even
        // though asset, tracker and user are equal.
        support.setInputs(other.api.get(), LiveMapAsset::fromJson(assetId, record), QStringLiteral("2"));
        QVERIFY(!support.camerasAvailable());
        QTRY_VERIFY(support.camerasAvailable());
        QVERIFY(reported.isEmpty());
    }

    void supportAnswers_data()
    {
        QTest::addColumn<QByteArray>("reply"); // empty: the simulator's own answer
        QTest::addColumn<bool>("lightUnknown");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("report");
        // The light read is answered with 400 here, and the cameras still have to turn up, without
        // a report. An older platform is thus treated as a normal case and not as an error.
        QTest::newRow("older platform") << QByteArray() << true << true << "";
        QTest::newRow("no preview") << QByteArray(R"({"supported": true, "preview_allowed": false})") << false << false << "";
        // The text "true" is not the boolean true. The answer counts as no cameras, quietly,
        // because a report would trouble the user over a mere capability check.
        QTest::newRow("flag as text") << QByteArray(R"({"supported": "true", "preview_allowed": true})") << false << false << "";
        QTest::newRow("another asset") << QByteArray("other-asset") << false << false << dashcam_text::contextChanged.toString();
    }

    void supportAnswers()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, lightUnknown);
        QFETCH(bool, available);
        QFETCH(QString, report);
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString path = QStringLiteral("/map-view/native-dashcam/");
        const QString assetId = QString::number(m_assets.first());
        // A marker from the table, not a reply: the body names asset 1 instead of the asset asked
        // about, and that is the one row which expects a report.
        if (reply == "other-asset") {
            sim().control().answerRaw(path, testing::rawJson(R"({"version": 1, "website_user_id": "2", "asset_id": "1", "client_id": "1", "capabilities": {"supported": true, "preview_allowed": true}})"));
        } else if (!reply.isEmpty()) {
            const Json body{{"version", 1},
                            {"website_user_id", "2"},
                            {"asset_id", assetId.toStdString()},
                            {"client_id", "1"},
                            {"capabilities", Json::parse(reply.toStdString())}};
            sim().control().answerRaw(path, testing::rawJson(QByteArray::fromStdString(body.dump())));
        }
        setLedger([lightUnknown](sim::DeviceLedger& l) { l.cameraLightModeUnknown = lightUnknown; });
        QStringList reported;
        bool settled = false;
        NativeCameraSupport support([&reported](const LiveMapException& error) { reported.append(error.message()); });
        // Connected before setVisible(), because the signal can come while that call is still
        // running, as in supportWithoutClientStaysQuiet().
        connect(&support, &NativeCameraSupport::settled, this, [&settled] { settled = true; });
        support.setInputs(client.api.get(), assetOf(assetId), QStringLiteral("2"));
        support.setVisible(true);
        // Waiting for the signal is needed because some rows expect false, which
        // camerasAvailable() also gives before there is an answer.
        QTRY_VERIFY(settled);
        setLedger([](sim::DeviceLedger& l) { l.cameraLightModeUnknown = false; });
        QCOMPARE(support.camerasAvailable(), available);
        QCOMPARE(reported, report.isEmpty() ? QStringList() : QStringList{report});
    }

    void supportReportsSignIn()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        std::optional<LiveMapException> reported;
        NativeCameraSupport support([&reported](const LiveMapException& error) { reported = error; });
        // Signing out before the first question lets the lookup fail for want of a session. Unlike
        // a missing camera, this is reported, so that the host can ask for sign-in.
        client.session.value = QString();
        support.setInputs(client.api.get(), assetOf(QString::number(m_assets.first())), QStringLiteral("2"));
        support.setVisible(true);
        QTRY_VERIFY(reported.has_value());
        QVERIFY(reported->needsSignIn());
        QVERIFY(!support.camerasAvailable());
    }

    void supportWithoutClientStaysQuiet()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString path = QStringLiteral("/map-view/native-dashcam/");
        QStringList reported;
        NativeCameraSupport support([&reported](const LiveMapException& error) { reported.append(error.message()); });
        const int before = sim().control().requestCount(path);
        bool settled = false;
        connect(&support, &NativeCameraSupport::settled, this, [&settled] { settled = true; });
        support.setInputs(client.api.get(), assetOf(QString::number(m_assets.first()), std::nullopt),
                          QStringLiteral("2"));
        support.setVisible(true);
        // No QTRY here: without an owning client there is nothing to wait for, so the lookup has
        // to settle within setVisible() and without a request.
        QVERIFY(settled);
        QVERIFY(!support.camerasAvailable());
        QCOMPARE(sim().control().requestCount(path), before);
        QVERIFY(reported.isEmpty());
    }

    void captureFormOpens_data()
    {
        QTest::addColumn<QString>("sources"); // codes in the library's order
        QTest::addColumn<int>("filter");      // -1 none
        QTest::addColumn<int>("expected");
        // The filter chosen in the list is taken over as the lens if the library offers it.
        // Otherwise the first offered source is used, in the library's order: for ["2", "1"]
        // without a filter that is rear.
        QTest::newRow("filter offered") << R"(["1", "2"])" << int(DashcamSource::rear) << int(DashcamSource::rear);
        QTest::newRow("filter not offered") << R"(["1"])" << int(DashcamSource::rear) << int(DashcamSource::front);
        QTest::newRow("no filter") << R"(["2", "1"])" << -1 << int(DashcamSource::rear);
    }

    void captureFormOpens()
    {
        QFETCH(QString, sources);
        QFETCH(int, filter);
        QFETCH(int, expected);
        Json reply = baseLibrary();
        reply["capabilities"]["sources"] = Json::parse(sources.toStdString());
        reply["capabilities"]["duration_default_s"] = 12;
        const DashcamLibrary library = DashcamLibrary::fromJson(reply);
        // The time has a fraction of 750 milliseconds, which the start field drops without
        // rounding: 10:20:30.750 is shown as 10:20:30. A rounded start would lie ahead of the
        // present and be refused.
        const DashcamTime now = *dashcamTimestamp(QStringLiteral("2024-03-04T10:20:30.750Z"));
        DashcamCaptureForm form;
        // Before open() the field shows the general default of 5; opening replaces it with the
        // library's own, 12.
        QCOMPARE(form.durationText(), QStringLiteral("5"));
        form.open(DashcamMediaType::video, library, filter < 0 ? std::nullopt : std::optional(DashcamSource(filter)),
                  now);
        QCOMPARE(int(form.source()), expected);
        QCOMPARE(form.startText(), QStringLiteral("2024-03-04T10:20:30"));
        QCOMPARE(form.durationText(), QStringLiteral("12"));
        QVERIFY(form.requestToken());
        // A token made by the form must pass the same check as tokens in replies, or the
        // platform's answer to it could not be read.
        QCOMPARE(refusal([&] { dashcamRequestToken(Json(form.requestToken()->toStdString())); }), QString());
    }

    void captureFormChecks_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("error"); // empty: a draft is made
        QTest::addColumn<QString>("sent");
        const QString durations = QStringLiteral("Choose a duration from 2 to 20 seconds.");
        // A time without a zone is read as UTC, although the library names Australia/Brisbane as
        // the account's time zone. Spaces around a field and a final Z make no difference.
        QTest::newRow("typed without zone") << "2024-03-04T09:15:00" << "10" << "" << "2024-03-04T09:15:00.000Z";
        QTest::newRow("typed with Z") << " 2024-03-04T09:15:00Z " << " 7 " << "" << "2024-03-04T09:15:00.000Z";
        // dashcamTimestamp() accepts such an offset in replies; the form does not take it from the
        // user.
        QTest::newRow("numeric offset") << "2024-03-04T09:15:00+10:00" << "10" << capture_text::badStart.toString() << "";
        QTest::newRow("not a time") << "yesterday" << "10" << capture_text::badStart.toString() << "";
        QTest::newRow("duration 0") << "2024-03-04T09:15:00" << "0" << durations << "";
        QTest::newRow("duration above") << "2024-03-04T09:15:00" << "21" << durations << "";
        QTest::newRow("duration letters") << "2024-03-04T09:15:00" << "ten" << durations << "";
        // The present is fixed at 10:20:30 and the earliest time at the start of 1 March 2024.
        // This row is one second past the first, the next one second before the second.
        QTest::newRow("a second ahead") << "2024-03-04T10:20:31" << "10" << capture_text::outOfRange.toString() << "";
        QTest::newRow("before the earliest") << "2024-02-29T23:59:59" << "10" << capture_text::outOfRange.toString() << "";
    }

    void captureFormChecks()
    {
        QFETCH(QString, start);
        QFETCH(QString, duration);
        QFETCH(QString, error);
        QFETCH(QString, sent);
        Json reply = baseLibrary();
        // The limits 2 and 20 reappear in the expected sentence, so the text must be built from
        // the library and not from the general limits. The default has to lie between them, or the
        // reply itself would be refused.
        reply["capabilities"]["duration_min_s"] = 2;
        reply["capabilities"]["duration_max_s"] = 20;
        reply["capabilities"]["duration_default_s"] = 10;
        const DashcamLibrary library = DashcamLibrary::fromJson(reply);
        const DashcamTime now = *dashcamTimestamp(QStringLiteral("2024-03-04T10:20:30Z"));
        DashcamCaptureForm form;
        form.open(DashcamMediaType::video, library, std::nullopt, now);
        form.editStart(start);
        form.editDuration(duration);
        // prepare() gives either a draft or an error, never both in these rows; the two checks
        // after it hold the one against the other.
        const std::optional<DashcamCaptureDraft> draft = form.prepare(library, now);
        QCOMPARE(form.formError().value_or(QString()), error);
        QCOMPARE(draft.has_value(), error.isEmpty());
        if (draft)
            QCOMPARE(dashcamTimeText(*draft->start), sent);
    }

    void captureFormTokens()
    {
        const DashcamLibrary library = DashcamLibrary::fromJson(baseLibrary());
        const DashcamTime now = *dashcamTimestamp(QStringLiteral("2024-03-04T10:20:30Z"));
        DashcamCaptureForm form;
        form.open(DashcamMediaType::photo, library, std::nullopt, now);
        const QString first = form.prepare(library, now)->requestToken;
        // An unconfirmed answer keeps the form and its token for the resend.
        const DashcamCaptureForm::Failure unknown = form.failed(std::make_exception_ptr(std::runtime_error("reset")));
        QVERIFY(!unknown.refusal);
        QCOMPARE(unknown.message, capture_text::unconfirmed.toString());
        QVERIFY(form.isOpen());
        QCOMPARE(form.prepare(library, now)->requestToken, first);
        // Status 429 means "later", not "no". The form stays open with the same token and shows
        // the sentence itself instead of handing it to the panel.
        const DashcamCaptureForm::Failure busy =
            form.failed(std::make_exception_ptr(LiveMapException(dashcam_text::requestWaiting.toString(), 429)));
        QVERIFY(!busy.refusal);
        QCOMPARE(form.formError(), std::optional(dashcam_text::requestWaiting.toString()));
        QCOMPARE(form.prepare(library, now)->requestToken, first);
        // A changed draft is a different request. With the old token the platform would take it
        // for a resend and answer with the earlier one, so each edit of the form makes a new
        // token.
        form.chooseSource(DashcamSource::rear);
        QVERIFY(form.prepare(library, now)->requestToken != first);
        form.open(DashcamMediaType::video, library, std::nullopt, now);
        // Copied before the edit, since the form replaces its token in place.
        const QString opened = *form.requestToken();
        form.editDuration(QStringLiteral("6"));
        QVERIFY(*form.requestToken() != opened);
        // A refusal closes the form and hands its sentence to the panel.
        const DashcamCaptureForm::Failure refused =
            form.failed(std::make_exception_ptr(LiveMapException(dashcam_text::captureConflict.toString(), 409)));
        QVERIFY(refused.refusal);
        QCOMPARE(refused.message, dashcam_text::captureConflict.toString());
        QVERIFY(!form.isOpen());
        QVERIFY(!form.requestToken());
    }

    // A resend after an unconfirmed answer is the same request on the platform.
    void captureFormOverThePlatform()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        auto api = cameras(client);
        const LiveMapAsset asset = assetOf(freshAsset());
        const DashcamLibrary library = run(api->fetch(asset, std::nullopt, {}));
        const DashcamTime now{milliseconds(client.clock.nowMs())};
        DashcamCaptureForm form;
        form.open(DashcamMediaType::photo, library, DashcamSource::rear, now);
        const QString path = QStringLiteral("/map-view/native-dashcam/request/");
        // The prepared answer serves one request; the resend further down reaches the simulator
        // itself. The 503 therefore looks like a lost reply without any capture being counted.
        sim().control().answerRaw(path, testing::rawJson(R"({"error": "busy"})", 503));
        const int before = captureCount();
        std::exception_ptr lost;
        // The exception is kept as it was thrown, because failed() tells a refusal from an
        // unconfirmed answer by the exception's type and status.
        try {
            run(api->requestCapture(asset, *form.prepare(library, now)));
        } catch (...) {
            lost = std::current_exception();
        }
        QVERIFY(lost);
        QVERIFY(!form.failed(lost).refusal);
        QVERIFY(form.isOpen());
        const QString token = *form.requestToken();
        // The draft is prepared again from the open form and must come out with the token of the
        // failed attempt, which the platform then sees for the first time.
        const DashcamCaptureResult result = run(api->requestCapture(asset, *form.prepare(library, now)));
        QCOMPARE(result.request.requestToken, token);
        QCOMPARE(result.request.source, DashcamSource::rear);
        form.succeeded(result);
        QCOMPARE(form.notice(), std::optional(capture_text::queued.toString()));
        QVERIFY(!form.isOpen());
        // Opened again while that request waits: the waiting one is the answer.
        form.open(DashcamMediaType::photo, library, std::nullopt, now);
        // Opening the form again made a new token, so this is no resend. The platform still
        // answers with the waiting request, and the form tells the two cases apart by the result's
        // duplicate mark.
        form.succeeded(run(api->requestCapture(asset, *form.prepare(library, now))));
        QCOMPARE(form.notice(), std::optional(capture_text::waiting.toString()));
        QCOMPARE(captureCount(), before + 1);
    }

    // The Cameras tab reads the library only while in front, lists the first page and hands the
    // host where a capture was taken.
    void camerasPanelListsAndPinsCaptures()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        const QString asset = freshAsset();
        QList<std::pair<double, double>> points;
        NativeCamerasPanelCallbacks callbacks;
        callbacks.onCapturePoint = [&](double latitude, double longitude) { points.append({latitude, longitude}); };
        NativeCamerasPanelState panel(std::move(callbacks));
        const QString path = QStringLiteral("/map-view/native-dashcam/");
        const int before = sim().control().requestCount(path);
        panel.setInputs(client.api.get(), assetOf(asset), QStringLiteral("2"));
        // Gives work that setInputs() may have queued a chance to run; otherwise the unchanged
        // count would prove little.
        QCoreApplication::processEvents();
        QCOMPARE(sim().control().requestCount(path), before);

        panel.setActive(true);
        // loading() must be true as soon as setActive() returns. The wait on the next line would
        // end at once if it were set later.
        QVERIFY(panel.loading());
        QTRY_VERIFY_WITH_TIMEOUT(!panel.loading(), 20000);
        QCOMPARE(panel.error(), QString());
        const QVariantList rows = panel.rows();
        // One page of the 45 captures.
        QCOMPARE(rows.size(), 20);
        QCOMPARE(rows.first().toMap().value(QStringLiteral("id")).toString(),
                 QString::number(asset.toLongLong() * 100 + 1));
        QCOMPARE(sim().control().lastRequest(path).query.queryItemValue(QStringLiteral("asset_id")), asset);

        const DashcamMedia first = panel.library()->items.first();
        // Only the open capture's place is shown, once the context has been checked.
        panel.showLocation(first.id);
        // To show that nothing happens, the queued work has to run first. The row is not open yet,
        // so its place must not be handed on.
        settlePostedWork();
        QVERIFY(points.isEmpty());
        panel.toggleMedia(first.id);
        QCOMPARE(panel.expandedMediaId(), first.id);
        QVERIFY(panel.preview().value(QStringLiteral("placed")).toBool());
        panel.showLocation(first.id);
        // The point comes later, not within the call, because the context is checked before the
        // host is told.
        QTRY_COMPARE_WITH_TIMEOUT(points.size(), 1, 20000);
        QCOMPARE(points.first(), std::make_pair(*first.latitude, *first.longitude));
        // A closed row shows nothing.
        panel.toggleMedia(first.id);
        panel.showLocation(first.id);
        settlePostedWork();
        QCOMPARE(points.size(), 1);
    }

    // Pages forward and back by the platform's cursors; a filter goes back to the first page.
    void camerasPanelPagesAndFilters()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        const QString asset = freshAsset();
        NativeCamerasPanelState panel({});
        const QString path = QStringLiteral("/map-view/native-dashcam/");
        // The cursor is decoded in full before it is compared, since a query keeps some characters
        // percent-encoded and the platform's cursor is plain text.
        const auto sentCursor = [&] {
            return sim().control().lastRequest(path).query.queryItemValue(QStringLiteral("cursor"), QUrl::FullyDecoded);
        };
        panel.setInputs(client.api.get(), assetOf(asset), QStringLiteral("2"));
        panel.setActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(panel.library().has_value(), 20000);
        QCOMPARE(panel.pageText(), QStringLiteral("Page 1"));
        QVERIFY(panel.showPaging());
        QVERIFY(!panel.canPrevious());
        QVERIFY(panel.canNext());
        // Copied now because turning the page drops the library that holds it.
        const QString secondCursor = *panel.library()->nextCursor;

        panel.nextPage();
        QVERIFY(panel.loading());
        // This wait relies on nextPage() having emptied the library. If the old page stayed until
        // the reply came, the condition would hold at once and the checks would see the wrong
        // page.
        QTRY_VERIFY_WITH_TIMEOUT(panel.library().has_value(), 20000);
        QCOMPARE(sentCursor(), secondCursor);
        QCOMPARE(panel.pageText(), QStringLiteral("Page 2"));
        panel.nextPage();
        QTRY_VERIFY_WITH_TIMEOUT(panel.library().has_value(), 20000);
        QCOMPARE(panel.pageText(), QStringLiteral("Page 3"));
        // What is left of 45 captures after two pages of 20.
        QCOMPARE(panel.rows().size(), 5);
        QVERIFY(!panel.canNext());
        panel.previousPage();
        QTRY_VERIFY_WITH_TIMEOUT(panel.library().has_value(), 20000);
        QCOMPARE(panel.pageText(), QStringLiteral("Page 2"));
        // Going back sends the cursor of the second page again. The replies give a cursor for the
        // next page alone, so the panel has to remember those it used.
        QCOMPARE(sentCursor(), secondCursor);
        QCOMPARE(panel.rows().first().toMap().value("id").toString(), QString::number(asset.toLongLong() * 100 + 21));

        panel.setFilters(QStringLiteral("video"), QStringLiteral("2"));
        QTRY_VERIFY_WITH_TIMEOUT(panel.library().has_value(), 20000);
        QCOMPARE(panel.pageText(), QStringLiteral("Page 1"));
        const sim::SimRequest sent = sim().control().lastRequest(path);
        // A cursor belongs to the list it was given for, so the filtered read must start without
        // one.
        QVERIFY(!sent.query.hasQueryItem(QStringLiteral("cursor")));
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("type")), QStringLiteral("video"));
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("source")), QStringLiteral("2"));
        QVERIFY(!panel.rows().isEmpty());
        for (const QVariant& row : panel.rows())
            QCOMPARE(row.toMap().value("title").toString(), QStringLiteral("Rear · Video clip"));
        // Hidden and shown again: the same filters are read afresh.
        panel.setActive(false);
        QVERIFY(!panel.library());
        panel.setActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(panel.library().has_value(), 20000);
        QCOMPARE(sim().control().lastRequest(path).query.queryItemValue(QStringLiteral("type")), QStringLiteral("video"));
    }

    // A page whose cursor expired: the panel says so and "Try again" reads the first page.
    void camerasPanelExpiredPage()
    {
        // Declared ahead of the panel that counts into it through the callback, so it is still
        // there while the panel is destroyed.
        int reported = 0;
        NativeCamerasPanelCallbacks callbacks;
        callbacks.onError = [&](const LiveMapException&) { ++reported; };
        ShownPanel shown(sim(), freshAsset(), std::move(callbacks));
        QVERIFY(shown.read());
        NativeCamerasPanelState& panel = shown.panel;
        setLedger([](sim::DeviceLedger& ledger) { ledger.cameraCursorsExpired = true; });
        // The switch is set after the first page was read and cleared once the second has failed,
        // so only the read with a cursor meets it.
        panel.nextPage();
        QTRY_VERIFY_WITH_TIMEOUT(!panel.loading(), 20000);
        setLedger([](sim::DeviceLedger& ledger) { ledger.cameraCursorsExpired = false; });
        QCOMPARE(panel.error(), dashcam_text::pageExpired.toString());
        QCOMPARE(panel.card().value("title").toString(), QStringLiteral("Camera library unavailable"));
        QCOMPARE(reported, 1);
        // With the cursor kept, trying again would fail in the same way for ever. No poll is armed
        // either; the user decides when to read again.
        QVERIFY(!panel.cursor());
        QVERIFY(!panel.pollArmed());
        panel.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(panel.library().has_value(), 20000);
        QCOMPARE(panel.pageText(), QStringLiteral("Page 1"));
        QCOMPARE(panel.error(), QString());
    }

    // A snapshot request is listed at once; a second while it waits is the platform's duplicate,
    // counted once.
    void camerasPanelCaptureAndDuplicate()
    {
        ShownPanel shown(sim(), freshAsset());
        QVERIFY(shown.read());
        NativeCamerasPanelState& panel = shown.panel;
        QVERIFY(panel.canRequest());
        // Taken before both captures; the count must rise by one over the whole test.
        const int before = captureCount();
        panel.openCapture(QStringLiteral("photo"));
        QCOMPARE(panel.captureForm().value("title").toString(), QStringLiteral("Request a snapshot"));
        panel.submitCapture();
        QVERIFY(panel.submitting());
        QTRY_VERIFY_WITH_TIMEOUT(!panel.submitting(), 20000);
        QCOMPARE(panel.notice(), capture_text::queued.toString());
        // A successful request switches to the list of requests and closes the form, so the user
        // sees the new entry without another read.
        QVERIFY(panel.requestsView());
        QVERIFY(panel.captureForm().isEmpty());
        QCOMPARE(panel.requestsTabLabel(), QStringLiteral("Requests (1)"));
        const QVariantMap listed = panel.requestRows().first().toMap();
        QCOMPARE(listed.value("title").toString(), QStringLiteral("Front · Snapshot"));
        QCOMPARE(listed.value("progress").toString(), QStringLiteral("Waiting for camera"));
        QCOMPARE(captureCount(), before + 1);

        panel.openCapture(QStringLiteral("photo"));
        // Opening the form clears the old notice, which would otherwise look like the answer to
        // the new request.
        QVERIFY(panel.notice().isEmpty());
        panel.submitCapture();
        QTRY_VERIFY_WITH_TIMEOUT(!panel.submitting(), 20000);
        QCOMPARE(panel.notice(), capture_text::waiting.toString());
        // The answer carries the id of the request already listed, and the panel must replace that
        // entry rather than add a second.
        QCOMPARE(panel.requestRows().size(), 1);
        QCOMPARE(captureCount(), before + 1);
        // The platform's copy replaces the panel's own on the next read.
        panel.refresh();
        // A refresh keeps the page on show, so refreshing() is waited for here and not loading()
        // or the library. Afterwards the request is in the platform's page, and the panel's own
        // copy must not be listed beside it.
        QTRY_VERIFY_WITH_TIMEOUT(!panel.refreshing(), 20000);
        QCOMPARE(panel.library()->requests.size(), 1);
        QCOMPARE(panel.requestRows().size(), 1);
    }

    // A changed camera assignment refuses the request: the panel lets go and says why.
    void camerasPanelCaptureRefused()
    {
        ShownPanel shown(sim(), freshAsset());
        QVERIFY(shown.read());
        NativeCamerasPanelState& panel = shown.panel;
        panel.openCapture(QStringLiteral("video"));
        QCOMPARE(panel.captureForm().value("clip").toBool(), true);
        // After the page was read and before the form is sent, so the panel submits under an
        // outdated revision.
        setLedger([](sim::DeviceLedger& ledger) { ++ledger.cameraAssignment; });
        panel.submitCapture();
        // If the form refused its own draft, nothing would be sent; the message then shows the
        // form's error instead of a bare false.
        QVERIFY2(panel.submitting(), qPrintable(panel.form().formError().value_or(QString())));
        QTRY_VERIFY_WITH_TIMEOUT(!panel.submitting(), 20000);
        QCOMPARE(panel.card().value("title").toString(), QStringLiteral("Camera library unavailable"));
        QVERIFY(!panel.error().isEmpty());
        // A refusal by the platform takes everything with it: library, form and poll. A fresh read
        // with the new assignment brings the panel back.
        QVERIFY(!panel.library());
        QVERIFY(panel.captureForm().isEmpty());
        QVERIFY(!panel.pollArmed());
        panel.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(panel.library().has_value(), 20000);
        QCOMPARE(panel.error(), QString());
    }

    // The poll reads the library again 20 s after the last read, on the client's clock, while
    // the tab is shown; hidden, it stops.
    void camerasPanelPolls()
    {
        ShownPanel shown(sim(), freshAsset());
        QVERIFY(shown.read());
        NativeCamerasPanelState& panel = shown.panel;
        const QString path = QStringLiteral("/map-view/native-dashcam/");
        QVERIFY(panel.pollArmed());
        const int before = sim().control().requestCount(path);
        // 19.9 seconds plus the 0.1 further down make exactly the 20 seconds the platform asked
        // for. Nothing may be sent before the second step.
        shown.client.clock.advance(19900ms);
        settlePostedWork();
        QCOMPARE(sim().control().requestCount(path), before);
        shown.client.clock.advance(100ms);
        QTRY_COMPARE_WITH_TIMEOUT(sim().control().requestCount(path), before + 1, 20000);
        // The new read arms the next poll.
        QTRY_VERIFY_WITH_TIMEOUT(!panel.refreshing() && panel.pollArmed(), 20000);
        // The clock may move only once the next poll is armed, which is why the line above waits
        // for both conditions. Moved earlier, the 20 seconds would pass before the timer counts
        // them.
        shown.client.clock.advance(20s);
        QTRY_COMPARE_WITH_TIMEOUT(sim().control().requestCount(path), before + 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!panel.refreshing() && panel.pollArmed(), 20000);
        panel.setActive(false);
        QVERIFY(!panel.pollArmed());
        // Three times the interval, so a poll that was still running would certainly show.
        shown.client.clock.advance(60s);
        settlePostedWork();
        QCOMPARE(sim().control().requestCount(path), before + 2);
    }

    // An open received photo is downloaded into a private folder, which goes when the row closes.
    void camerasPanelViewerKeepsNoFile()
    {
        ShownPanel shown(sim(), freshAsset());
        QVERIFY(shown.read());
        NativeCamerasPanelState& panel = shown.panel;
        const DashcamMedia photo = panel.library()->items.first();
        QCOMPARE(photo.type, DashcamMediaType::photo);
        panel.toggleMedia(photo.id);
        QVERIFY(panel.viewer());
        // Opening the row creates the viewer; the download starts when the viewer itself is shown.
        panel.viewer()->setShown(true);
        QTRY_VERIFY_WITH_TIMEOUT(panel.viewer()->loaded(), 20000);
        // Kept as a copy, because closing the row destroys the viewer while the path is still
        // needed to see the folder go.
        const QString file = panel.viewer()->file();
        QVERIFY(QFileInfo::exists(file));
        // The mask covers Qt's permission bits for the group and for others; the folder may have
        // none of them.
        QCOMPARE(QFileInfo(QFileInfo(file).path()).permissions() & 0x0077, QFileDevice::Permissions());
        panel.toggleMedia(photo.id);
        QVERIFY(!panel.viewer());
        // The folder goes on the thread pool.
        QTRY_VERIFY(!QFileInfo::exists(QFileInfo(file).path()));

        // Hidden while it downloads: the download is dropped with its folder and no failure.
        panel.toggleMedia(photo.id);
        panel.viewer()->setShown(true);
        // The viewer has to be hidden in the middle of its download, and this makes sure that the
        // download is under way.
        QVERIFY(panel.viewer()->loading());
        panel.setActive(false);
        QVERIFY(!panel.viewer());
        panel.setActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(panel.library().has_value(), 20000);
        QCOMPARE(panel.error(), QString());
    }

    // Hidden while the read runs, its answer is dropped; a missing sign-in is reported and shown.
    void camerasPanelDropsStaleAnswers()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        std::optional<LiveMapException> reported;
        NativeCamerasPanelCallbacks callbacks;
        callbacks.onError = [&](const LiveMapException& error) { reported = error; };
        NativeCamerasPanelState panel(std::move(callbacks));
        const QString path = QStringLiteral("/map-view/native-dashcam/");
        // Three baselines: requests received and answered by the simulator, and requests finished
        // on the client's side. Together they show when the delayed reply has made its whole way.
        const int before = sim().control().requestCount(path);
        const int answered = sim().control().answeredCount(path);
        const int finished = client.network.finished(path);
        // The 300 milliseconds leave time to hide the panel after the request has arrived but
        // before its answer is sent.
        sim().control().delayEndpoint(path, 300);
        panel.setInputs(client.api.get(), assetOf(freshAsset()), QStringLiteral("2"));
        panel.setActive(true);
        // Hiding earlier could stop the read before it is sent, and there would be no late answer
        // to drop.
        QTRY_VERIFY_WITH_TIMEOUT(sim().control().requestCount(path) > before, 20000);
        panel.setActive(false);
        QVERIFY(!panel.loading());
        // Once the delayed answer has come back.
        QTRY_VERIFY_WITH_TIMEOUT(
            sim().control().answeredCount(path) > answered && client.network.finished(path) > finished, 20000);
        // The finished reply may still have queued work in the panel; it has to run before the
        // empty library means anything.
        settlePostedWork();
        QVERIFY(!panel.library());
        QCOMPARE(panel.error(), QString());

        client.session.value = QString();
        panel.setActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(reported.has_value(), 20000);
        QVERIFY(reported->needsSignIn());
        QVERIFY(!panel.loading());
        // The failure goes both ways: the callback gets the exception with its need for sign-in,
        // and the panel shows a sentence of its own.
        QCOMPARE(panel.error(), dashcam_text::panelSignIn.toString());
        QVERIFY(!panel.library());
    }
};

} // namespace vantorel

int main(int argc, char** argv)
{
    // Created before the test object, because network replies, timers and the waiting macros all
    // need its event loop. qExec() returns the number of failed tests, which becomes the exit
    // code.
    QCoreApplication app(argc, argv);
    vantorel::DashcamTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_live_map_devices_dashcam.moc"
