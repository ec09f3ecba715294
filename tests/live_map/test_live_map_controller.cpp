/*
 * Drives a LiveMapController through a fake client, fake sockets and a virtual clock, and checks
 * what it then shows: its records, snapshot, revision, error text, and the reads it sent out. Most
 * tests build a Harness, queue the replies the next call will use, start the controller, then send
 * stream messages or advance the clock and compare. Replies have to be queued before the call or
 * the timer that reads them. The random tests keep a plain merge of each message beside the
 * controller as the expected value. A smaller group leaves the controller out and compares frame
 * reading with the strict decoder and place lookup with a hash.
 */
#include "fake_controller_client.h"
#include "json_compare.h"
#include "live_map_tests.h"
#include "task_runner.h"

#include "live_map/client/live_map_controller.h"
#include "support/core/fake_clock.h"
#include "support/settle_posted_work.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cmath>
#include <map>
#include <random>

namespace vantorel {

using testing::FakeControllerClient;
using testing::FakeLiveSocket;
using testing::run;
using testing::start;
using namespace std::chrono_literals;

namespace {

using Client = FakeControllerClient;
using Places = QHash<QString, qsizetype>;

/// The strict decoder's sentence for `bytes`.
/// `bytes` in an array with room after them (text after them that is not theirs).
QByteArray withRoomAfter(const QByteArray& bytes)
{
    // truncate() lowers the size but keeps the allocation, so the bytes behind the array's end
    // belong to it and are mostly closing braces. A reader that works in place and runs past the
    // size would meet them, which text ending exactly at its allocation could not show.
    QByteArray roomy = bytes + QByteArray(256, '}');
    roomy.truncate(bytes.size());
    return roomy;
}

/// `depth` lists, one inside the other.
QByteArray nestedLists(int depth)
{
    // nestedLists(2) is "[[]]" and nestedLists(0) is empty. The innermost list has no element, so
    // the text is exactly `depth` levels deep, which the tests at the depth limit count on.
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// Gives the text the strict decoder throws for `bytes`, so that expected errors follow its wording
// instead of repeating it. Only JsonDecodeError is caught; another exception would end the test.
QString strictSentenceOf(const QByteArray& bytes)
{
    try {
        decodeJson(bytes);
    } catch (const JsonDecodeError& error) {
        return QString::fromUtf8(error.what());
    }
    // Reached when the decoder accepted the bytes. The marker differs from an error sentence, so a
    // row that was wrongly expected to fail shows up as a readable mismatch.
    return QStringLiteral("(the strict decoder took it)");
}

// Writes virtual clock time as the replies carry it: UTC with milliseconds, so 1000 gives
// "1970-01-01T00:00:01.000Z". Dropping the milliseconds would shift times that do not fall on a
// whole second.
QString isoAt(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Builds a loaded asset at latitude -27.4 and longitude 153.0, the values later checks compare
// with when an update left a coordinate alone. It has a receive time but no record time and no
// heading.
LiveMapAsset assetAt(const QString& id, qint64 receivedMs, const char* status = "active", Json extra = Json::object())
{
    Json data{
        {"name", "Asset " + id.toStdString()},
        {"status", status},
        {"location", {{"latitude", -27.4}, {"longitude", 153.0}, {"receive_time", isoAt(receivedMs).toStdString()}}}};
    // Members of `extra` replace whole members of the default data. An extra "location" would
    // therefore drop the default coordinates and receive time instead of adding to them.
    for (auto& [key, value] : extra.items())
        data[key] = value;
    return LiveMapAsset::fromJson(id, data);
}

// With its defaults this is an ordinary account with no client choice to make, for which the
// controller goes straight on to load the fleet and open the stream. Tests about choosing a client
// pass `clients`, and `selected` when one is already chosen.
LiveMapBootstrap plainBootstrap(bool superuser = false, QList<LiveMapClient> clients = {},
                                std::optional<QString> selected = std::nullopt)
{
    LiveMapBootstrap bootstrap;
    bootstrap.mapboxToken = QStringLiteral("pk.test");
    bootstrap.csrf = QString(32, u'a');
    bootstrap.isSuperuser = superuser;
    bootstrap.clients = std::move(clients);
    bootstrap.selectedClientId = std::move(selected);
    return bootstrap;
}

// A failure with only the connection flag set: no status code and no request to sign in. The
// controller answers it with its growing reconnect delays and keeps the assets it has.
LiveMapException connectionTrouble()
{
    return LiveMapException(live_map_text::noConnection.toString(), {.connectionFailure = true});
}

// A failure that itself asks for a sign-in. The status is a parameter so that a test can pair the
// flag with 404, a status that alone would only mark an asset of a selection as unavailable.
LiveMapException signedOut(int status = 401)
{
    return LiveMapException(live_map_text::sessionExpired.toString(), {.statusCode = status, .needsSignIn = true});
}

/// The controller, its fake client and virtual time, set up for one test.
struct Harness
{
    // The clock and the client are declared before the controller because it is built on both.
    // Members are destroyed in reverse order, so the controller goes first and can still use them
    // while it shuts down.
    FakeClock clock;
    Client client;
    std::unique_ptr<LiveMapController> controller;

    // No `assetIds` means the whole fleet, while an empty list means a selection of nothing; the
    // two behave differently, so do not replace one with the other. `focused` limits the map to
    // one asset.
    explicit Harness(std::optional<QStringList> assetIds = std::nullopt,
                     std::optional<MapFavouriteRef> focused = std::nullopt)
    {
        // A default for tests that do not care about the account. Tests that do care assign
        // standingBootstrap again after the harness is made and before start(), which works
        // because the harness does not start the controller.
        client.standingBootstrap = plainBootstrap();
        controller = std::make_unique<LiveMapController>(client, std::move(assetIds), std::move(focused), &clock);
    }

    // Stamps each asset with the clock's time at this call, not at the time the reply is read. A
    // fleet built long before its reply is used would arrive already old, and its active assets
    // could read as demoted.
    QList<LiveMapAsset> fleet(std::initializer_list<const char*> ids) const
    {
        QList<LiveMapAsset> assets;
        for (const char* id : ids)
            assets.append(assetAt(QString::fromLatin1(id), clock.nowMs()));
        return assets;
    }

    // Queues one fleet reply and runs start() to its end, so the stream is open when this returns.
    // The order of `ids` is the order of the set, hence the place of each asset in lists and
    // snapshots.
    void startLive(std::initializer_list<const char*> ids)
    {
        client.fleets.push_back(Client::value(fleet(ids)));
        run(controller->start());
    }

    // Reads the controller's list, which also merges the stream updates still waiting. Tests that
    // need an update to stay unmerged look at the snapshot instead.
    QStringList ids() const
    {
        QStringList list;
        for (const LiveMapAsset& asset : controller->assets())
            list.append(asset.assetId());
        return list;
    }
};

/// Where the snapshot of the current revision differs from what the records read; empty when
/// it holds exactly their values.
QString snapshotMismatch(const LiveMapController& controller)
{
    // The snapshot is taken before any record is read. Reading records merges waiting updates, so
    // this order compares the drawn values made without the merge with those the merged records
    // give.
    const std::shared_ptr<const FleetSnapshot> snapshot = controller.snapshot();
    if (snapshot->revision() != controller.revision())
        return QStringLiteral("revision %1 for %2").arg(snapshot->revision()).arg(controller.revision());
    const QList<LiveMapAsset> assets = controller.assets();
    // The sizes are compared before the places are walked, so at(place) below stays within the
    // snapshot.
    if (snapshot->size() != assets.size() || snapshot->assetIds().size() != assets.size())
        return QStringLiteral("%1 values for %2 assets").arg(snapshot->size()).arg(assets.size());
    for (qsizetype place = 0; place < assets.size(); ++place) {
        if (snapshot->assetIds().value(place) != assets[place].assetId()
            || !(snapshot->at(place) == AssetHotValues::of(assets[place])))
            return QStringLiteral("asset %1 at %2").arg(assets[place].assetId()).arg(place);
    }
    return {};
}

/// `value` with every location time given as a number of seconds written as the date that many
/// seconds after `startMs`.
Json withTimes(Json value, qint64 startMs)
{
    // Only objects are walked: lists, numbers and texts come back unchanged. A start of 10000 and
    // "receive_time": 1.5 give the date of 11500 ms, and a negative number gives a time before the
    // start. A time already written as text is left alone, so a second pass changes nothing.
    if (value.is_object()) {
        for (auto& [key, member] : value.items()) {
            if ((key == "record_time" || key == "record_time_device" || key == "receive_time") && member.is_number())
                member = isoAt(startMs + qint64(member.get<double>() * 1000)).toStdString();
            else
                member = withTimes(member, startMs);
        }
    }
    return value;
}

/// What a random stream message is made of.
struct RandomMessage
{
    // Held by reference, so the list has to outlive the shape. The callers build the shape inside
    // the call to randomMessage, where that holds.
    const QStringList& ids;
    /// The chance of each asset to be in it, and of an update being a new name rather than a
    /// status and a place.
    int percent;
    int namePercent;
    // Whether each location also gets a random heading. That takes one more roll of the dice for
    // each place, so changing it changes all random choices that follow for the same seed.
    bool headings;
    int round;
    /// The place's times, in seconds after `startMs`.
    qint64 second;
    // The start of the test's clock. Added to `second` it gives the absolute time written into the
    // message; `second` has to keep up with the clock, or the updates arrive looking old.
    qint64 startMs;
};

/// A random stream message as `shape` says, merged into `expected` as the controller merges it
/// at `nowMs`.
Json randomMessage(std::mt19937& dice, const RandomMessage& shape, std::map<QString, LiveMapAsset>& expected,
                   qint64 nowMs)
{
    // The dice give 0 to 99 here, so 0 percent never happens and 100 always does. The number comes
    // straight from the generator, so one seed yields the same message contents in each run.
    auto chance = [&](int percent) { return int(dice() % 100) < percent; };
    Json message = Json::object();
    for (const QString& id : shape.ids) {
        // Assets that are passed over are left out of the message altogether, so the result can be
        // an empty object. The callers do not send an empty one.
        if (!chance(shape.percent))
            continue;
        Json update;
        if (chance(shape.namePercent)) {
            // The round is part of the name, such as "Asset 3 #17", so an update that was lost or
            // merged too late leaves a name from another round.
            update = Json{{"name", QStringLiteral("Asset %1 #%2").arg(id).arg(shape.round).toStdString()}};
        } else {
            // The latitude falls between -27.0 and -27.999 in steps of 0.001. The three times are
            // plain seconds at this point and become dates only when withTimes runs below.
            Json location{{"latitude", -27.0 - double(dice() % 1000) / 1000.0},
                          {"longitude", 153.0},
                          {"record_time", shape.second},
                          {"record_time_device", shape.second},
                          {"receive_time", shape.second}};
            if (shape.headings)
                location["heading"] = double(dice() % 360);
            update = Json{{"status", chance(50) ? "active" : "idle"}, {"location", location}};
        }
        message[id.toStdString()] = withTimes(update, shape.startMs);
    }
    // The expected records are merged from the finished message, the same JSON the caller sends,
    // and the stale check runs at the same clock time. expected.at() throws for an id that is not
    // in the map, so shape.ids and `expected` have to name the same assets.
    for (auto& [id, update] : message.items()) {
        LiveMapAsset& record = expected.at(QString::fromStdString(id));
        record = record.mergeLiveUpdate(update).demoteStale(nowMs);
    }
    return message;
}

} // namespace

// Each private slot is a test run by Qt Test, and a slot with the suffix _data supplies the rows
// for the slot of the same name. The class has no fields, so a test can rely only on what it sets
// up itself.
class ControllerTest : public QObject
{
    Q_OBJECT

private slots:
    // One message mixes a partial update, an id outside the set and a value that is no object.
    // Only the first may have an effect, and the message as a whole makes one revision.
    void liveLoadOpensTheStreamAndMerges()
    {
        Harness h;
        h.startLive({"1", "2", "3"});
        QVERIFY(h.controller->connected());
        QVERIFY(!h.controller->loading());
        QCOMPARE(h.ids(), (QStringList{"1", "2", "3"}));
        QCOMPARE(h.client.socketOpens, 1);
        const qint64 before = h.controller->revision();
        // Kept across the merge so that the end of the test can tell an old list from the new one,
        // and an untouched record from a replaced one.
        const QList<LiveMapAsset> viewList = h.controller->assets();

        // Without this step the time of the message would equal the time of the load, and the
        // check of lastUpdated() could not tell them apart.
        h.clock.advance(5s);
        // The location carries only a latitude. The merge has to go member by member, so the
        // longitude stays 153.0 instead of vanishing with the old location.
        h.client.lastSocket()->send({{"2", {{"name", "Renamed"}, {"location", {{"latitude", -27.5}}}}},
                                     {"99", {{"name", "Never seen"}}},
                                     {"3", "not a map"}});
        QCOMPARE(h.controller->revision(), before + 1);
        QCOMPARE(h.controller->assetById("2")->name(), QStringLiteral("Renamed"));
        QCOMPARE(*h.controller->assetById("2")->latitude(), -27.5);
        QCOMPARE(*h.controller->assetById("2")->longitude(), 153.0);
        QCOMPARE(h.controller->assetById("3")->name(), QStringLiteral("Asset 3"));
        QVERIFY(!h.controller->assetById("99"));
        QCOMPARE(h.controller->assetCount(), 3);
        QCOMPARE(h.controller->lastUpdated()->toMSecsSinceEpoch(), h.clock.nowMs());
        // A list handed out before the merge is not changed by it.
        QCOMPARE(viewList[1].name(), QStringLiteral("Asset 2"));
        // Only the merged record is new.
        QVERIFY(viewList[0].isSameRecord(h.controller->assets()[0]));
        QVERIFY(!viewList[1].isSameRecord(h.controller->assets()[1]));
    }

    void replacedRecordsAreFreedOffTheUiThread_data()
    {
        // The rows differ in who still holds the old record when it is replaced: nobody but the
        // set, the controller's list of the last revision, or a set that is replaced whole after a
        // reconnect.
        QTest::addColumn<bool>("viewHeldTheList");
        QTest::addColumn<bool>("newSet");
        QTest::newRow("a merge, nobody else holding the record") << false << false;
        QTest::newRow("a merge, the list of the last revision holding it") << true << false;
        QTest::newRow("a new fleet after the stream dropped") << false << true;
    }

    // Attaches a Probe to the record of asset 1, replaces that record and looks at which thread
    // ran the Probe's destructor. The Probe lives as long as the record, so its end marks the
    // moment the record was freed.
    void replacedRecordsAreFreedOffTheUiThread()
    {
        QFETCH(bool, viewHeldTheList);
        QFETCH(bool, newSet);
        // A value kept with the record that says on which thread it went.
        struct Probe
        {
            std::atomic<QThread*>* freedOn;
            ~Probe() { freedOn->store(QThread::currentThread()); }
        };
        // Static, so the rows of this test share one slot instead of asking for a new one each
        // time.
        static const int slot = LiveMapAsset::newDerivedSlot();
        // Declared before the harness and so destroyed after it: records that go with the harness
        // still have a valid place to write to. It is atomic because the write comes from another
        // thread than the read.
        std::atomic<QThread*> freedOn = nullptr;
        Harness h;
        h.startLive({"1", "2"});
        {
            // The inner scope ends this handle before the update arrives; held longer, it would
            // keep the old record alive and nothing would be freed. assets() also makes the
            // controller keep a list that holds the record, which assetById() alone does not.
            const LiveMapAsset asset =
                viewHeldTheList ? h.controller->assets().at(0) : *h.controller->assetById(QStringLiteral("1"));
            // The temporary Probe ends with this expression and writes this thread first. The
            // stored one ends with the record, so `freedOn` names another thread only after the
            // record was freed there.
            asset.derivedValue<std::shared_ptr<Probe>>(
                slot, [&](const LiveMapAsset&) { return std::make_shared<Probe>(Probe{&freedOn}); });
        }
        h.clock.advance(1s);
        if (newSet) {
            // The reply is queued before the stream ends, and the second that follows is the first
            // reconnect delay. The new set has the same two assets in the other order, but each
            // with a new record.
            h.client.fleets.push_back(Client::value(h.fleet({"2", "1"})));
            h.client.lastSocket()->end();
            h.clock.advance(1s);
            QCOMPARE(h.ids(), (QStringList{"2", "1"}));
        } else {
            h.client.lastSocket()->send({{"1", {{"location", {{"latitude", -27.6}}}}}});
            // Reading the list again brings it up to the new revision. Until then the controller's
            // earlier list may still hold the old record, so without this read there would be
            // nothing to free.
            if (viewHeldTheList)
                QCOMPARE(*h.controller->assets().at(0).latitude(), -27.6);
        }
        // The freeing is handed to another thread and may not have happened yet. Waiting for
        // posted work makes the two checks below independent of timing.
        testing::settlePostedWork();
        QVERIFY(freedOn.load() != nullptr);
        QVERIFY(freedOn.load() != QThread::currentThread());
        // A new fleet brings the loaded latitude of -27.4 back, while a merge leaves the -27.6
        // that was sent.
        QCOMPARE(*h.controller->assetById(QStringLiteral("1"))->latitude(), newSet ? -27.4 : -27.6);
    }

    // isSharedWith() is true only while two lists use the same storage, so it shows whether the
    // list was built again and not merely whether it is equal. Two reads within one revision have
    // to share.
    void listBuiltOncePerRevisionAndMergeDerivesOnlyChangedRecords()
    {
        Harness h;
        h.startLive({"1", "2", "3"});
        const QList<LiveMapAsset> first = h.controller->assets();
        QVERIFY(first.isSharedWith(h.controller->assets()));

        // The count covers records everywhere, not just this test's, so only the difference from
        // this starting point means anything.
        const qint64 derived = LiveMapAsset::positionDerivationCount();
        h.clock.advance(1s);
        h.client.lastSocket()->send({{"2", {{"location", {{"latitude", -27.6}}}}}});
        // The new record of asset 2 derives its values once; the others are the same records.
        QCOMPARE(LiveMapAsset::positionDerivationCount(), derived + 1);
        const QList<LiveMapAsset> second = h.controller->assets();
        QVERIFY(!second.isSharedWith(first));
        QVERIFY(second.isSharedWith(h.controller->assets()));
        QVERIFY(second[0].isSameRecord(first[0]));
        QVERIFY(second[2].isSameRecord(first[2]));
        QCOMPARE(*second[1].latitude(), -27.6);
        QCOMPARE(*first[1].latitude(), -27.4);
        QCOMPARE(LiveMapAsset::positionDerivationCount(), derived + 1);

        // A message that changes nothing known keeps the list.
        h.client.lastSocket()->send({{"9", {{"name", "Stranger"}}}});
        QVERIFY(second.isSharedWith(h.controller->assets()));
    }

    // A stream update whose drawn values follow from it alone is merged only when its record is
    // read; whenever and however the records are read, they and the snapshot must read as the
    // plain merge of every message at the time it came.
    void streamUpdatesReadAsTheirMergeWhenTheRecordIsRead_data()
    {
        // `steps` is a JSON list. "at" is seconds after the start, "send" is a stream message
        // whose times are also in seconds, and "sweep" tells the test to demote the expected
        // records at that point.
        QTest::addColumn<QByteArray>("steps");
        QTest::addColumn<QString>("reads"); // between steps: "none", "one" (asset 2) or "list"
        // Each update of asset 2 replaces status, place, heading and times together, so a later
        // one can take the place of an earlier one that still waits. The second step also reaches
        // asset 3, whose heading is null.
        const QByteArray full =
            R"([{"at": 1, "send": {"2": {"status": ["transporting", "blue"], "location": {"latitude": -27.5, "longitude": 153.1, "heading": 10, "record_time": 1, "record_time_device": 1, "receive_time": 1, "ignition_input_status": 1, "movement_trip_status": 1}}}},)"
            R"({"at": 2, "send": {"2": {"status": ["active", "green"], "location": {"latitude": -27.6, "longitude": 153.2, "heading": 20, "record_time": 2, "record_time_device": 2, "receive_time": 2, "ignition_input_status": 0, "movement_trip_status": 0}}, "3": {"status": "idle", "location": {"latitude": -27.7, "longitude": 153.3, "heading": null, "record_time": 2, "record_time_device": 2, "receive_time": 2}}}},)"
            R"({"at": 3, "send": {"2": {"status": ["stopped", "red"], "location": {"latitude": -27.8, "longitude": 153.4, "heading": 30, "record_time": 3, "record_time_device": 3, "receive_time": 3, "ignition_input_status": 1, "movement_trip_status": 0}}}}])";
        for (const char* reads : {"none", "one", "list"})
            QTest::addRow("full updates, reads: %s", reads) << full << QString::fromLatin1(reads);
        // Steps that cannot all be handled as whole replacements. Step 2 changes the latitude
        // only, step 4 adds a name, step 5 has record time 2 after a record of time 4, step 6 is
        // placed at 0, 0, step 7 was received 1200 s before the start, and step 8 carries a map
        // member and a second asset.
        const QByteArray mixed =
            R"([{"at": 1, "send": {"2": {"status": "active", "location": {"latitude": -27.5, "longitude": 153.1, "heading": 10, "record_time": 1, "record_time_device": 1, "receive_time": 1, "ignition_input_status": 1}}}},)"
            R"({"at": 2, "send": {"2": {"location": {"latitude": -27.9}}}},)"
            R"({"at": 3, "send": {"2": {"status": "idle", "location": {"latitude": -27.6, "longitude": 153.2, "heading": 20, "record_time": 3, "record_time_device": 3, "receive_time": 3}}}},)"
            R"({"at": 4, "send": {"2": {"status": "active", "name": "Renamed", "location": {"latitude": -27.7, "longitude": 153.3, "heading": 30, "record_time": 4, "record_time_device": 4, "receive_time": 4, "ignition_input_status": 0}}}},)"
            R"({"at": 5, "send": {"2": {"status": "stopped", "location": {"latitude": -26.0, "longitude": 152.0, "heading": 40, "record_time": 2, "record_time_device": 2, "receive_time": 5}}}},)"
            R"({"at": 6, "send": {"2": {"status": "stopped", "location": {"latitude": 0, "longitude": 0, "heading": 50, "record_time": 6, "record_time_device": 6, "receive_time": 6}}}},)"
            R"({"at": 7, "send": {"2": {"status": "active", "location": {"latitude": -27.1, "longitude": 153.1, "heading": 60, "record_time": -1200, "record_time_device": -1200, "receive_time": -1200}}}},)"
            R"({"at": 8, "send": {"2": {"status": "active", "location": {"latitude": -27.2, "longitude": 153.2, "heading": 70, "record_time": 8, "record_time_device": 8, "receive_time": 8, "io": {"a": 1}}}, "1": {"status": "active", "location": {"latitude": -27.3, "longitude": 153.3, "heading": 80, "record_time": 8, "record_time_device": 8, "receive_time": 8, "movement_trip_status": 1}}}},)"
            R"({"at": 9, "send": {"1": {"status": "idle", "location": {"latitude": -27.4, "longitude": 153.4, "heading": 90, "record_time": 9, "record_time_device": 9, "receive_time": 9}}}}])";
        for (const char* reads : {"none", "one", "list"})
            QTest::addRow("partial, other, older, unplaced, stale and map members, reads: %s", reads)
                << mixed << QString::fromLatin1(reads);
        // The update goes stale after 601 s; the sweep demotes it and the fleet's own records.
        const QByteArray stale =
            R"([{"at": 1, "send": {"2": {"status": "active", "location": {"latitude": -27.5, "longitude": 153.1, "heading": 10, "record_time": 1, "record_time_device": 1, "receive_time": 1}}}},)"
            R"({"at": 700, "sweep": true},)"
            R"({"at": 701, "send": {"2": {"status": "transporting", "location": {"latitude": -27.6, "longitude": 153.2, "heading": 20, "record_time": 701, "record_time_device": 701, "receive_time": 701}}}},)"
            R"({"at": 1330, "sweep": true}])";
        // The row set has no "one": it compares leaving the updates waiting until the end with
        // reading all records after each step.
        for (const char* reads : {"none", "list"})
            QTest::addRow("a deferred update going stale, reads: %s", reads) << stale << QString::fromLatin1(reads);
    }

    // Keeps an expected record for each asset by merging each message at once, and compares the
    // controller with it after each step. `reads` decides how much is merged in between: nothing,
    // asset 2 alone, or the whole list.
    void streamUpdatesReadAsTheirMergeWhenTheRecordIsRead()
    {
        QFETCH(QByteArray, steps);
        QFETCH(QString, reads);
        Harness h;
        const qint64 startMs = h.clock.nowMs();
        h.startLive({"1", "2", "3"});
        const QStringList ids{"1", "2", "3"};
        QList<LiveMapAsset> expected; // in the order of `ids`
        for (const QString& id : ids)
            expected.append(*h.controller->assetById(id));

        // Read without reading a record, so that nothing deferred is merged by the check.
        auto hotMismatch = [&](const QString& step) {
            // Each place is compared with the drawn values of the expected record. The result
            // names the step and the asset, as the step's JSON would otherwise be hard to find
            // from a failing comparison.
            const std::shared_ptr<const FleetSnapshot> snapshot = h.controller->snapshot();
            for (qsizetype place = 0; place < ids.size(); ++place) {
                if (!(snapshot->at(place) == AssetHotValues::of(expected[place])))
                    return QStringLiteral("%1: drawn values of asset %2").arg(step, ids[place]);
            }
            return QString();
        };
        for (const Json& step : Json::parse(steps.toStdString())) {
            const QString name = QString::fromStdString(step.dump());
            // "at" is an absolute time, so the clock moves by the difference to where it stands:
            // from 2 s to 3 s is 1000 ms. Steps have to be in rising order.
            h.clock.advance(std::chrono::milliseconds(startMs + qint64(step["at"].get<double>() * 1000)
                                                      - h.clock.nowMs()));
            if (step.contains("sweep")) {
                // The controller's own sweep has already run while the clock advanced. Only the
                // expected records are demoted here, to follow it.
                for (LiveMapAsset& record : expected)
                    record = record.demoteStale(h.clock.nowMs());
            }
            if (step.contains("send")) {
                const Json message = withTimes(step["send"], startMs);
                for (auto& [id, update] : message.items()) {
                    // A step may only name the assets 1, 2 and 3. For another id indexOf() gives
                    // -1, which is no place in `expected`.
                    LiveMapAsset& record = expected[ids.indexOf(QString::fromStdString(id))];
                    record = record.mergeLiveUpdate(update).demoteStale(h.clock.nowMs());
                }
                h.client.lastSocket()->send(message);
            }
            // Checked before the reads below, which merge what waits. After them, a wrong drawn
            // value of an unmerged update could no longer be seen.
            QCOMPARE(hotMismatch(name), QString());
            if (reads == u"one") {
                // Reading asset 2 merges its update alone, so updates of the other assets go on
                // waiting through later steps.
                QCOMPARE_JSON(h.controller->assetById("2")->data(), expected[1].data());
            } else if (reads == u"list") {
                QCOMPARE(snapshotMismatch(*h.controller), QString());
                for (qsizetype place = 0; place < ids.size(); ++place)
                    QCOMPARE_JSON(h.controller->assets()[place].data(), expected[place].data());
            }
        }
        // For the "none" rows this is the last look before anything is merged; the loop further
        // down then reads the records for the first time. The order keeps both states covered.
        QCOMPARE(hotMismatch(QStringLiteral("end")), QString());
        QCOMPARE(snapshotMismatch(*h.controller), QString());
        for (qsizetype place = 0; place < ids.size(); ++place) {
            const LiveMapAsset record = *h.controller->assetById(ids[place]);
            QCOMPARE_JSON(record.data(), expected[place].data());
            QCOMPARE(record.activityObservationTimes(), expected[place].activityObservationTimes());
            QCOMPARE(record.status().value(), expected[place].status().value());
        }
    }

    // The list is written in place when nobody holds the last one and copied otherwise: either
    // way it must read as the plain merge of every message, in the set's order, and a list held
    // must never change. Random messages, reads, holds and reloads in another order.
    void listsReadAsThePlainMergeHeldOrNot_data()
    {
        // The seed fixes the dice, so a failing row can be run again with the same messages, reads
        // and holds. Six seeds give six different mixtures.
        QTest::addColumn<int>("seed");
        for (int seed = 1; seed <= 6; ++seed)
            QTest::addRow("seed %d", seed) << seed;
    }

    // Each of the 300 rounds either reloads the set in another order or sends a random message,
    // then perhaps reads the list, keeps it or lets a kept one go. The lists kept are compared
    // again in each round that gets that far.
    void listsReadAsThePlainMergeHeldOrNot()
    {
        QFETCH(int, seed);
        std::mt19937 dice{quint32(seed)};
        auto chance = [&](int percent) { return int(dice() % 100) < percent; };
        Harness h;
        const qint64 startMs = h.clock.nowMs();
        h.startLive({"1", "2", "3", "4", "5", "6", "7", "8"});
        QStringList order{"1", "2", "3", "4", "5", "6", "7", "8"};
        std::map<QString, LiveMapAsset> expected;
        // Starts from the controller's own records, so the model takes over the loaded state and
        // differs only if a later merge does.
        for (const QString& id : order)
            expected.emplace(id, *h.controller->assetById(id));
        struct Held
        {
            // The list as the controller handed it out, possibly sharing its storage. A write in
            // place while this is held would show here.
            QList<LiveMapAsset> list;
            // Handles to the same records, copied one by one into storage of their own. A write
            // into the shared list cannot reach them, so they remember what the list held.
            std::vector<LiveMapAsset> records;
        };
        std::vector<Held> held;
        // Counts the clock's seconds since the start, so it has to go up with each advance. The
        // messages use it as their time; lagging behind, they would look older than the loaded
        // records.
        int second = 0;
        for (int round = 0; round < 300; ++round) {
            const QString step = QStringLiteral("round %1").arg(round);
            h.clock.advance(1s);
            ++second;
            if (chance(4)) {
                // The stream drops and the set comes back shuffled, of the same size.
                std::shuffle(order.begin(), order.end(), dice);
                QList<LiveMapAsset> fleet;
                // The assets are stamped before the one second reconnect delay, so they are one
                // second old when the set is loaded.
                for (const QString& id : std::as_const(order))
                    fleet.append(assetAt(id, h.clock.nowMs()));
                h.client.fleets.push_back(Client::value(fleet));
                h.client.lastSocket()->end();
                h.clock.advance(1s);
                ++second;
                QVERIFY2(h.controller->connected(), qPrintable(step));
                // The set has the same ids as before, so replacing the values is enough and
                // nothing has to be removed. The stale check mirrors the one the controller makes
                // at load.
                for (const LiveMapAsset& asset : std::as_const(fleet))
                    expected.insert_or_assign(asset.assetId(), asset.demoteStale(h.clock.nowMs()));
            } else {
                // Each of the eight assets has a 40 percent chance, so a message holds about three
                // updates. One in five of those is a name and the rest are places with a heading.
                const Json message = randomMessage(dice, {order, 40, 20, true, round, second, startMs}, expected,
                                                   h.clock.nowMs());
                if (!message.empty())
                    h.client.lastSocket()->send(message);
            }
            // About every second round goes by without a read, so writes from several messages
            // pile up before the next list is built.
            if (chance(50)) {
                const QList<LiveMapAsset> list = h.controller->assets();
                QCOMPARE(list.size(), order.size());
                for (qsizetype place = 0; place < order.size(); ++place) {
                    QVERIFY2(list[place].assetId() == order[place], qPrintable(step));
                    QCOMPARE_JSON(list[place].data(), expected.at(order[place]).data());
                    // Equal data would not be enough: the list and the lookup by id have to hand
                    // out the same record, or values derived from one would be worked out again
                    // for the other.
                    QVERIFY2(list[place].isSameRecord(*h.controller->assetById(order[place])), qPrintable(step));
                }
                // When the list is not kept, `list` ends with this block and nobody holds it, so
                // the next one may be written in place. Keeping it forces a copy, and the chance
                // mixes both.
                if (chance(30))
                    held.push_back({list, std::vector<LiveMapAsset>(list.cbegin(), list.cend())});
            }
            // Letting kept lists go in random order makes the storage free to write again at
            // different moments. The check for an empty vector also keeps the modulo from dividing
            // by zero.
            if (!held.empty() && chance(20))
                held.erase(held.begin() + qsizetype(dice() % held.size()));
            for (const Held& kept : held) {
                QCOMPARE(std::size_t(kept.list.size()), kept.records.size());
                for (std::size_t place = 0; place < kept.records.size(); ++place)
                    QVERIFY2(kept.list[qsizetype(place)].isSameRecord(kept.records[place]), qPrintable(step));
            }
        }
    }

    // The list is written in place from the places written since the last one: after every
    // step it must hold exactly the set's records, whatever wrote them (a merge, a deferred
    // update settled by a list or by one read, a stale sweep) and however the set was replaced
    // (assets added, dropped, reordered), with more writes between two lists than it holds.
    void theListHoldsEveryRecordWrittenSinceTheLast_data()
    {
        // `pool` is the number of ids a set can be drawn from, and `readPercent` the chance of
        // reading the list in a round. At 15 percent there are about seven rounds between reads,
        // and with 30 percent of the assets in most messages that makes more writes than the list
        // has places.
        QTest::addColumn<int>("seed");
        QTest::addColumn<int>("pool");
        QTest::addColumn<int>("readPercent");
        QTest::addRow("few assets, read often") << 1 << 6 << 70;
        QTest::addRow("few assets, read seldom") << 2 << 6 << 15;
        QTest::addRow("more assets, read often") << 3 << 40 << 70;
        QTest::addRow("more assets, read seldom") << 4 << 40 << 15;
        QTest::addRow("more assets, mixed") << 5 << 40 << 40;
    }

    // Beside messages this changes the set itself, lets long silences pass and reads single
    // records, in 400 random rounds. The list is compared only in the rounds chosen by
    // `readPercent`, so that unread writes can build up.
    void theListHoldsEveryRecordWrittenSinceTheLast()
    {
        QFETCH(int, seed);
        QFETCH(int, pool);
        QFETCH(int, readPercent);
        std::mt19937 dice{quint32(seed)};
        auto chance = [&](int percent) { return int(dice() % 100) < percent; };
        QStringList all;
        for (int n = 1; n <= pool; ++n)
            all.append(QString::number(n));
        Harness h;
        const qint64 startMs = h.clock.nowMs();
        // The first set takes half of the ids, 3 of 6 or 20 of 40. The others are left so that a
        // reload can bring assets the controller has not seen.
        QStringList order = all.mid(0, pool / 2);
        {
            QList<LiveMapAsset> fleet;
            for (const QString& id : std::as_const(order))
                fleet.append(assetAt(id, h.clock.nowMs()));
            h.client.fleets.push_back(Client::value(fleet));
            run(h.controller->start());
        }
        std::map<QString, LiveMapAsset> expected;
        for (const QString& id : std::as_const(order))
            expected.emplace(id, *h.controller->assetById(id));
        // At most one earlier list is held, just to decide whether the next may be written in
        // place. Its contents are not compared here.
        std::optional<QList<LiveMapAsset>> held;
        qint64 second = 0;
        for (int round = 0; round < 400; ++round) {
            const QString step = QStringLiteral("round %1").arg(round);
            // One roll picks the round: 0 to 4 reloads the set, 5 to 8 is a long silence, 9 to 19
            // reads one record, and 20 to 99 sends a message, so four rounds in five are messages.
            const int kind = int(dice() % 100);
            if (kind < 5) {
                // The stream drops and comes back with some assets added, some gone, in another order.
                std::shuffle(all.begin(), all.end(), dice);
                // The size runs from 1 to `pool`. It is never 0, which the random pick from
                // `order` further down needs for its modulo.
                order = all.mid(0, 1 + qsizetype(dice() % std::uint32_t(pool)));
                QList<LiveMapAsset> fleet;
                for (const QString& id : std::as_const(order))
                    fleet.append(assetAt(id, h.clock.nowMs(), chance(50) ? "active" : "idle"));
                h.client.fleets.push_back(Client::value(fleet));
                h.client.lastSocket()->end();
                h.clock.advance(1s);
                second += 1;
                QVERIFY2(h.controller->connected(), qPrintable(step));
                // Cleared first, since assets may have gone from the set. An old entry left here
                // would hide that the new set no longer has it.
                expected.clear();
                for (const LiveMapAsset& asset : std::as_const(fleet))
                    expected.emplace(asset.assetId(), asset.demoteStale(h.clock.nowMs()));
            } else if (kind < 9) {
                // A long silence: the sweeps demote every record, deferred updates included.
                h.clock.advance(11min);
                second += 11 * 60;
                for (auto& [id, record] : expected)
                    record = record.demoteStale(h.clock.nowMs());
            } else if (kind < 20) {
                // One record read, which merges its deferred update.
                const QString& id = order[qsizetype(dice() % std::uint32_t(order.size()))];
                // Both sides are only read in this round. The data has to match although the
                // controller may build the record just now, long after the message came.
                QCOMPARE_JSON(h.controller->assetById(id)->data(), expected.at(id).data());
            } else {
                h.clock.advance(1s);
                second += 1;
                // Places come without headings here, unlike in the test above, and each asset has
                // a 30 percent chance of an update. The expected records are merged inside this
                // call even if the message turns out empty.
                const Json message = randomMessage(dice, {order, 30, 15, false, round, second, startMs}, expected,
                                                   h.clock.nowMs());
                if (!message.empty())
                    h.client.lastSocket()->send(message);
            }
            if (!chance(readPercent))
                continue;
            const QList<LiveMapAsset> list = h.controller->assets();
            QCOMPARE(list.size(), order.size());
            for (qsizetype place = 0; place < list.size(); ++place) {
                const QString& id = order[place];
                QVERIFY2(list[place].assetId() == id, qPrintable(step));
                QVERIFY2(list[place].isSameRecord(*h.controller->assetById(id)), qPrintable(step + u' ' + id));
                QCOMPARE_JSON(list[place].data(), expected.at(id).data());
            }
            // A held list makes the next one a copy; the one after is written in place again.
            if (chance(20))
                held = list;
            else if (chance(50))
                held.reset();
        }
    }

    // Most of a large fleet waits to be merged while a few records are read one at a time and
    // updated again: the list of waiting updates fills up and is compacted in the middle of a
    // message, and every record still reads its latest update.
    void aFullListOfWaitingUpdatesLosesNone()
    {
        // Large enough that many updates wait at the same time while some are merged and replaced.
        // The load gives each asset time 0; only latitudes are compared, so its status does not
        // matter.
        constexpr int count = 4000;
        QList<LiveMapAsset> fleet;
        for (int n = 1; n <= count; ++n)
            fleet.append(assetAt(QString::number(n), 0));
        Harness h;
        const qint64 startMs = h.clock.nowMs();
        h.client.fleets.push_back(Client::value(fleet));
        run(h.controller->start());
        QCOMPARE(h.controller->assets().size(), count);
        // Indexed by the asset's number, so entry 0 is unused. It holds the latitude each asset
        // was last sent, starting with the loaded -27.4.
        std::vector<double> latitude(count + 1, -27.4);
        int second = 0;
        // Sends one message with a whole update for each asset from `from` to `to`, and notes the
        // latitude it should read from then on.
        const auto send = [&](int from, int to) {
            Json message = Json::object();
            ++second;
            for (int n = from; n <= to; ++n) {
                // Asset 1 gets -27.001001 in the first message and -27.002001 in the second. Each
                // message moves an asset by 0.001, so an update that was lost reads as the value
                // of an earlier message.
                latitude[std::size_t(n)] = -27.0 - 0.001 * second - 0.000001 * n;
                // A whole update: it waits to be merged until its record is read.
                message[std::to_string(n)] = withTimes(Json{{"status", "active"},
                                                            {"location",
                                                             {{"latitude", latitude[std::size_t(n)]},
                                                              {"longitude", 153.0},
                                                              {"heading", 5},
                                                              {"record_time", second},
                                                              {"record_time_device", second},
                                                              {"receive_time", second}}}},
                                                       startMs);
            }
            // The clock reaches the time written into the updates before they are sent, so they
            // arrive as received just now.
            h.clock.advance(1s);
            h.client.lastSocket()->send(message);
        };
        send(1, count);
        // Each round reads assets 1 to 1000, which merges what waits for them, and then makes them
        // wait again. Assets 1001 to 4000 stay unread throughout, so their updates from the first
        // message have to survive the 4000 that follow.
        for (int round = 0; round < 4; ++round) {
            for (int n = 1; n <= 1000; ++n)
                QCOMPARE(*h.controller->assetById(QString::number(n))->latitude(), latitude[std::size_t(n)]);
            send(1, 1000);
        }
        // The first read that reaches all assets. The place is the number minus one, since the
        // fleet was loaded in the order 1 to 4000.
        const QList<LiveMapAsset> list = h.controller->assets();
        for (int n = 1; n <= count; ++n)
            QCOMPARE(*list[n - 1].latitude(), latitude[std::size_t(n)]);
        QCOMPARE(snapshotMismatch(*h.controller), QString());
    }

    // The count of position derivations serves as a sign that a record was built. It may not move
    // when the update arrives or the snapshot is read, and has to go up by one at the first read
    // of the record.
    void aWholeStreamUpdateBuildsItsRecordOnlyWhenRead()
    {
        Harness h;
        const qint64 startMs = h.clock.nowMs();
        h.startLive({"1", "2"});
        // Reads the loaded record, so its own derivation is done before the count is taken.
        const LiveMapAsset before = *h.controller->assetById("2");
        const qint64 derived = LiveMapAsset::positionDerivationCount();
        h.clock.advance(1s);
        h.client.lastSocket()->send(withTimes(Json::parse(R"({"2": {"status": "idle", "location": {"latitude": -27.5, "longitude": 153.1, "heading": 5, "record_time": 1, "record_time_device": 1, "receive_time": 1}}})"), startMs));
        // Asset 2 stands at place 1. The snapshot shows the new latitude while the record is still
        // unbuilt, as the unchanged count below confirms.
        QCOMPARE(h.controller->snapshot()->at(1).latitude, -27.5);
        QCOMPARE(h.controller->snapshot()->at(1).status.value(), LiveMapStatus::fromCode(u"idle").value());
        QCOMPARE(LiveMapAsset::positionDerivationCount(), derived);
        const LiveMapAsset after = *h.controller->assetById("2");
        QVERIFY(!after.isSameRecord(before));
        QCOMPARE(*after.latitude(), -27.5);
        QCOMPARE(LiveMapAsset::positionDerivationCount(), derived + 1);
        // A second read returns the record built by the first, so the merge happens once for each
        // update and not once for each read.
        QVERIFY(after.isSameRecord(*h.controller->assetById("2")));
    }

    // The first merge that keeps a drawn update takes the handle the frame's reader made for it;
    // the same message merged again must still keep the whole update.
    void aMessageMergedTwiceStillKeepsItsUpdate()
    {
        Harness h;
        const qint64 startMs = h.clock.nowMs();
        h.startLive({"1", "2"});
        FakeLiveSocket* socket = h.client.lastSocket();
        h.clock.advance(1s);
        // Read against the socket's current index, as a frame from the stream would be, so that
        // the entries carry places of the current set.
        const LiveFleetMessage message = LiveFleetMessage::read(
            withTimes(Json::parse(R"({"2": {"status": "idle", "location": {"latitude": -27.5, "longitude": 153.1, "heading": 5, "record_time": 1, "record_time_device": 1, "receive_time": 1}}})"),
                      startMs),
            socket->fleetIndex());
        // Without a handle for the drawn update there would be nothing for the first merge to
        // take, and the rest of the test would prove nothing.
        QVERIFY(message.entries().front().drawn);
        // The signal is raised directly with one message object, twice. send() would read a
        // message of its own each time and so give each merge a fresh handle.
        emit socket->fleetMessageReceived(message);
        emit socket->fleetMessageReceived(message);
        QCOMPARE(h.controller->snapshot()->at(1).latitude, -27.5);
        const LiveMapAsset after = *h.controller->assetById("2");
        QCOMPARE(*after.latitude(), -27.5);
        QCOMPARE(*after.heading(), 5.0);
        QCOMPARE(after.statusCode(), QStringLiteral("idle"));
        QCOMPARE(snapshotMismatch(*h.controller), QString());
    }

    void snapshotPerRevisionHoldsWhatTheRecordsRead()
    {
        Harness h;
        h.startLive({"1", "2", "3"});
        const std::shared_ptr<const FleetSnapshot> first = h.controller->snapshot();
        // Two reads within one revision give the same object, not just an equal one, so a view can
        // compare pointers to see whether anything changed.
        QCOMPARE(h.controller->snapshot(), first);
        QCOMPARE(snapshotMismatch(*h.controller), QString());
        QCOMPARE(first->assetIds(), (QStringList{"1", "2", "3"}));
        QCOMPARE(first->at(1).status.value(), LiveMapStatus::active);

        h.clock.advance(1s);
        // The loaded assets have no heading. This adds one beside a new latitude, while the
        // longitude has to come through from the old record.
        h.client.lastSocket()->send({{"2", {{"location", {{"latitude", -27.6}, {"heading", 90}}}}}});
        const std::shared_ptr<const FleetSnapshot> second = h.controller->snapshot();
        QVERIFY(second != first);
        QCOMPARE(second->at(1).latitude, -27.6);
        QCOMPARE(second->at(1).longitude, 153.0);
        QCOMPARE(second->at(1).heading, 90.0);
        QCOMPARE(snapshotMismatch(*h.controller), QString());
        // A snapshot handed out before the merge keeps the values of its revision.
        QCOMPARE(first->at(1).latitude, -27.4);
        QVERIFY(std::isnan(first->at(1).heading));

        // The sweep's demotions reach the snapshot; the one held stays as it was.
        h.clock.advance(10min);
        QCOMPARE(h.controller->snapshot()->at(0).status.value(), LiveMapStatus::normal);
        QCOMPARE(second->at(0).status.value(), LiveMapStatus::active);
        QCOMPARE(snapshotMismatch(*h.controller), QString());
    }

    // In the old set asset 3 stood at place 2 and asset 1 at place 0. In the new set of two, place
    // 2 does not exist and place 0 belongs to asset 3, so using the old places would miss one
    // asset and rename the wrong one.
    void frameReadAgainstAnEarlierSetMergesById()
    {
        Harness h;
        h.startLive({"1", "2", "3"});
        // Shared ownership keeps the old index alive after its socket and its set are gone, just
        // as a frame still on its way would.
        const std::shared_ptr<const LiveFleetIndex> earlier = h.client.lastSocket()->fleetIndex();
        QVERIFY(earlier);
        QCOMPARE(earlier->places.value("3"), 2);
        // The stream drops and the set comes back smaller and in another order.
        h.client.fleets.push_back(Client::value(h.fleet({"3", "1"})));
        h.client.lastSocket()->end();
        h.clock.advance(1s);
        QVERIFY(h.controller->connected());
        QCOMPARE(h.ids(), (QStringList{"3", "1"}));
        FakeLiveSocket* socket = h.client.lastSocket();
        QVERIFY(socket->fleetIndex() != earlier);
        // A frame read while the old set was current: its places are those of the old set.
        emit socket->fleetMessageReceived(LiveFleetMessage::read(
            {{"3", {{"name", "Three"}}}, {"1", {{"name", "One"}}}, {"2", {{"name", "Two"}}}}, earlier));
        QCOMPARE(h.controller->assetById("3")->name(), QStringLiteral("Three"));
        QCOMPARE(h.controller->assetById("1")->name(), QStringLiteral("One"));
        // Asset 2 is named in the late frame but is no longer in the set. A late frame must not
        // bring it back.
        QVERIFY(!h.controller->assetById("2"));
        QCOMPARE(h.controller->assetCount(), 2);
        // Read against the current set, the places are used as they are.
        socket->send({{"1", {{"name", "Uno"}}}});
        QCOMPARE(h.controller->assets()[1].name(), QStringLiteral("Uno"));
        QCOMPARE(snapshotMismatch(*h.controller), QString());
    }

    void aByteOrderMarkMakesAnotherId()
    {
        // The literal is split after the mark because a hex escape takes in all hex digits that
        // follow, and "\xBF1" would be one escape. A conversion that drops a leading byte-order
        // mark would turn both names into "1".
        const LiveFleetMessage message = LiveFleetMessage::read({{"1", {{"name", "One"}}},
                                                                 {"\xEF\xBB\xBF"
                                                                  "1",
                                                                  {{"name", "Impostor"}}}},
                                                                nullptr);
        QStringList ids;
        for (const LiveFleetMessage::Entry& entry : message.entries())
            ids << entry.assetId();
        QCOMPARE(ids, (QStringList{QStringLiteral("1"), QStringLiteral("\uFEFF1")}));

        Harness h;
        h.startLive({"1"});
        const QString name = h.controller->assetById("1")->name();
        // With the mark kept, this id is not in the set, so the message changes nothing. With the
        // mark dropped it would rename asset 1.
        h.client.lastSocket()->send({{"\xEF\xBB\xBF"
                                      "1",
                                      {{"name", "Impostor"}}}});
        QCOMPARE(h.controller->assetById("1")->name(), name);
    }

    void framesReadAsTheirDecodedMessage_data()
    {
        // The rows are frames that have to be accepted, chosen so that each shape of member an
        // update can have is met at least once beside plain updates.
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("updates of three assets")
            << QByteArray(R"({"7": {"status": ["active", "green"], "location": {"latitude": -27.4, "longitude": 153.0,
                "record_time": "2024-03-05T10:00:00Z"}}, "3": {"name": "Three"}, "12": {"location": null}})");
        QTest::newRow("members that are not updates are passed over")
            << QByteArray(R"({"1": 5, "2": {"name": "Two"}, "3": [], "4": null})");
        QTest::newRow("an escaped byte-order mark makes another id")
            << QByteArray(R"({"1": {"name": "One"}, "\ufeff1": {"name": "Impostor"}})");
        // The number is 2 to the power of 64, one more than an unsigned 64-bit integer holds. The
        // frame still has to read exactly as the strict decoder reads it.
        QTest::newRow("an integer past 64 bits") << QByteArray(R"({"1": {"odometer": 18446744073709551616}})");
        // The same number, but after two good updates. What was already read has to appear once in
        // the message, however the reader deals with the number.
        QTest::newRow("an integer past 64 bits after updates were read")
            << QByteArray(R"({"7": {"name": "Seven"}, "3": {"location": {"latitude": -27.4}},
                "1": {"odometer": 18446744073709551616}})");
        QTest::newRow("no updates") << QByteArray("{}");
        QTest::newRow("long texts, texts given twice and statuses that are not texts") << QByteArray(
            R"({"7": {"status": ["idle", "idle", "grey", "x", "y"], "location": {"receive_time": "2024-03-05T10:00:00Z",
                "record_time": "2024-03-05T10:00:00Z", "address": "2024-03-05T10:00:00Z",
                "record_time_device": "2024-03-05T09:59:59Z", "latitude": -27.4, "longitude": 153.0,
                "road": "Unit 14, 1021-1035 Kingsford Smith Drive, Eagle Farm, Brisbane, Queensland 4009, Australia"}},
                "3": {"status": [{"code": "active"}], "location": {"address": "Depot", "speed": 4}},
                "1": {"status": "", "location": {}}})");
        // As deep as the strict decoder allows, in each part of an update.
        QTest::newRow("the deepest nesting allowed in each part of an update")
            << QByteArray("{\"1\": {\"location\": {\"address\": " + nestedLists(maxJsonDepth - 3) + ", \"road\": "
                          + nestedLists(maxJsonDepth - 3) + "}, \"status\": " + nestedLists(maxJsonDepth - 2)
                          + ", \"odometer\": " + nestedLists(maxJsonDepth - 2) + "}, \"2\": " + nestedLists(maxJsonDepth - 1)
                          + "}");
        // Three status lists: four texts, none at all, and texts that follow a number. Each has to
        // come back as it was sent, whatever the reader makes of it as a status.
        QTest::newRow("statuses of four texts, of none and of texts after another value")
            << QByteArray(R"({"7": {"status": ["idle", "grey", "x", "y"]}, "3": {"status": []},
                "1": {"status": [7, "active", "green"]}})");
    }

    // Compares the fast frame reader with two other ways to the same result: decoding strictly and
    // reading the message from that, and a copy of the frame's own updates put together by hand.
    void framesReadAsTheirDecodedMessage()
    {
        QFETCH(QByteArray, frame);
        // The index knows assets 1, 3 and 7 only. Rows that name 2, 4 or 12 therefore also cover
        // ids without a place in the set.
        auto index = std::make_shared<LiveFleetIndex>();
        index->places = {{QStringLiteral("1"), 0}, {QStringLiteral("3"), 1}, {QStringLiteral("7"), 2}};
        index->revision = 4;
        const LiveMapSocket::ReadFrame read = LiveMapSocket::readFrame(frame, LiveMapSocket::Frames::fleet, index);
        // get_if gives null when the frame was read as an error text instead of a message, and the
        // check below stops the test before the pointer is used.
        const auto* message = std::get_if<LiveFleetMessage>(&read);
        QVERIFY(message);
        const LiveFleetMessage expected = LiveFleetMessage::read(decodeJson(frame), index);
        QCOMPARE_JSON(message->toJson(), expected.toJson());
        // A frame with room after its bytes, as a text message's are, is read where it lies.
        const LiveMapSocket::ReadFrame readInPlace =
            LiveMapSocket::readFrame(withRoomAfter(frame), LiveMapSocket::Frames::fleet, index);
        QVERIFY(std::holds_alternative<LiveFleetMessage>(readInPlace));
        QCOMPARE_JSON(std::get<LiveFleetMessage>(readInPlace).toJson(), expected.toJson());
        // Each update once, however the frame was read.
        QCOMPARE(message->entries().size(), expected.entries().size());
        // Both read as the frame's own updates: those that are objects, a location without a
        // device time taking its record time as that.
        const Json decoded = decodeJson(frame);
        // Built from the decoded frame without the message reader, so a mistake shared by both
        // readings would still show against it.
        Json sent = Json::object();
        for (const auto& [id, update] : decoded.items()) {
            if (!update.is_object())
                continue;
            // The assignment copies the update into `sent` and the reference points at that copy.
            // The device time added below therefore leaves `decoded` as it was.
            Json& kept = sent[id] = update;
            Json* location = kept.contains("location") ? &kept["location"] : nullptr;
            if (location && location->is_object() && location->contains("record_time")
                && !location->contains("record_time_device"))
                (*location)["record_time_device"] = (*location)["record_time"];
        }
        QCOMPARE_JSON(message->toJson(), sent);
        QCOMPARE(message->indexRevision(), quint64(4));
        // Places are compared as a hash because the two readings may list their entries in
        // different order. The entry counts were compared above, as a hash would hide an asset
        // that comes twice.
        QHash<QString, qsizetype> places;
        for (const LiveFleetMessage::Entry& entry : message->entries())
            places.insert(entry.assetId(), entry.place);
        QHash<QString, qsizetype> expectedPlaces;
        for (const LiveFleetMessage::Entry& entry : expected.entries())
            expectedPlaces.insert(entry.assetId(), entry.place);
        QCOMPARE(places, expectedPlaces);
    }

    void fleetIndexFindsEveryPlace_data()
    {
        QTest::addColumn<Places>("places");
        QTest::newRow("dense ids from 1") << Places{{"1", 4}, {"2", 0}, {"3", 2}, {"5", 1}, {"6", 3}};
        // 2147483647 is the largest signed 32-bit number. Together with 1 and 2 in a set of five,
        // it would ask for a huge table if places were stored by number alone.
        QTest::newRow("ids far past the fleet's size, beside dense ones")
            << Places{{"1", 0}, {"2", 1}, {"2147483647", 2}, {"900000", 3}, {"73", 4}};
        // "07", "7" and the "7" behind a byte-order mark are three different ids. Turning them
        // into numbers without care would give all of them the same place.
        QTest::newRow("ids that are not plain decimals")
            << Places{{"07", 0}, {"A7", 1}, {"7", 2}, {"\ufeff7", 3}, {"", 4}};
        // Kept in 32 bits, 2 to the power of 33 would become 0, and 2 to the power of 31 plus 1
        // would turn negative. The row needs a 64-bit qsizetype.
        QTest::newRow("places past 32 bits")
            << Places{{"1", qsizetype(1) << 33}, {"2", 5}, {"4", (qsizetype(1) << 31) + 1}};
        QTest::newRow("no assets") << Places{};
    }

    void fleetIndexFindsEveryPlace()
    {
        QFETCH(Places, places);
        LiveFleetIndex index;
        index.places = places;
        // The lookup takes the id as UTF-8 bytes, the form it has in a frame, while the expected
        // places are keyed by QString.
        for (auto it = places.cbegin(); it != places.cend(); ++it)
            QCOMPARE(index.placeOf(it.key().toStdString()), it.value());
        // Neighbours of the ids held, and ids no asset has, find nothing.
        for (const char* absent : {"0", "4", "8", "9", "10", "74", "899999", "2147483646", "2147483648",
                                   "18446744073709551615", "007", "a7", " 7", "-1"}) {
            // The ids tried are shared by all rows, and some rows do hold one of them: "4" is an
            // asset in the row of large places. Those are passed over, and the rest have to give
            // -1.
            if (!places.contains(QString::fromLatin1(absent)))
                QCOMPARE(index.placeOf(absent), qsizetype(-1));
        }
    }

    void unreadableFramesAreMessageErrors_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("error");
        // The list holds an object that would be a fine message by itself. The rule is about the
        // outermost value, so both this and the text row give the unexpected message error.
        QTest::newRow("a list") << QByteArray(R"([{"1": {}}])") << live_map_text::unexpectedLiveMessage.toString();
        QTest::newRow("a text") << QByteArray(R"("{}")") << live_map_text::unexpectedLiveMessage.toString();
        QTest::newRow("an id twice") << QByteArray(R"({"1": {}, "1": {"name": "Again"}})")
                                     << QStringLiteral("JSON object repeats a member name");
        QTest::newRow("a name twice inside an update")
            << QByteArray(R"({"1": {"location": {"latitude": 1, "latitude": 2}}})")
            << QStringLiteral("JSON object repeats a member name");
        // Asset 1 is already read when the repeated name in asset 2 is found. The whole frame has
        // to fail, with no part of it handed on.
        QTest::newRow("a name twice in an update after others were read")
            << QByteArray(R"({"1": {"name": "One"}, "2": {"status": ["idle"], "status": ["active"]}})")
            << QStringLiteral("JSON object repeats a member name");
        // The expected sentence is taken from the strict decoder for the same bytes, so the fast
        // reader has to report the trailing text in exactly its words.
        QTest::newRow("a frame that goes on after its object")
            << QByteArray(R"({"1": {"name": "One"}} {"2": {}})") << strictSentenceOf(R"({"1": {"name": "One"}} {"2": {}})");
        // An update is checked as it is read: each part of it, whatever its reader makes of it.
        const QString repeated = QStringLiteral("JSON object repeats a member name");
        QTest::newRow("a member of an update given twice")
            << QByteArray(R"({"1": {"name": "One", "name": "Two"}})") << repeated;
        QTest::newRow("a location given twice, first as no object")
            << QByteArray(R"({"1": {"location": null, "location": {"latitude": 1}}})") << repeated;
        QTest::newRow("a location member of no usual name given twice")
            << QByteArray(R"({"1": {"location": {"road": "A", "latitude": 1, "road": "B"}}})") << repeated;
        QTest::newRow("a repeated name inside a location member of a usual name")
            << QByteArray(R"({"1": {"location": {"address": {"k": 1, "k": 2}}}})") << repeated;
        QTest::newRow("a repeated name inside a location member of no usual name")
            << QByteArray(R"({"1": {"location": {"road": [{"k": 1, "k": 2}]}}})") << repeated;
        QTest::newRow("a repeated name inside a status that is not a list of texts")
            << QByteArray(R"({"1": {"status": ["idle", {"code": "a", "code": "b"}]}})") << repeated;
        QTest::newRow("a repeated name inside another member of an update")
            << QByteArray(R"({"1": {"odometer": {"k": 1, "k": 2}}})") << repeated;
        QTest::newRow("a repeated name inside a member that is not an update")
            << QByteArray(R"({"1": [{"a": 1, "a": 2}], "2": {}})") << repeated;
        // The root object is the first level: a location's members are at the fourth.
        const QByteArray tooDeepInLocation = "{\"1\": {\"location\": {\"address\": " + nestedLists(maxJsonDepth - 2) + "}}}";
        QTest::newRow("a location member one level too deep")
            << tooDeepInLocation << strictSentenceOf(tooDeepInLocation);
        // The root object is level 1 and the update level 2, so the status starts at level 3.
        // maxJsonDepth - 1 lists then end at maxJsonDepth + 1, one past the limit.
        const QByteArray tooDeepInStatus = "{\"1\": {\"status\": " + nestedLists(maxJsonDepth - 1) + "}}";
        QTest::newRow("a status one level too deep") << tooDeepInStatus << strictSentenceOf(tooDeepInStatus);
        // The same count as for the status, in a member the reader has no special handling to
        // thank for: the limit holds for each part of an update.
        const QByteArray tooDeepInOther = "{\"1\": {\"odometer\": " + nestedLists(maxJsonDepth - 1) + "}}";
        QTest::newRow("another member of an update one level too deep")
            << tooDeepInOther << strictSentenceOf(tooDeepInOther);
        // The value sits directly under the root, so its lists start at level 2 and maxJsonDepth
        // of them end one too deep. Values that are no updates are passed over, but not before
        // they are checked.
        const QByteArray tooDeepNoUpdate = "{\"1\": " + nestedLists(maxJsonDepth) + "}";
        QTest::newRow("a member that is not an update one level too deep")
            << tooDeepNoUpdate << strictSentenceOf(tooDeepNoUpdate);
    }

    // Each frame is read twice, once as given and once with spare bytes behind it, and has to give
    // the same error text both times. No index is needed, as nothing gets as far as a place.
    void unreadableFramesAreMessageErrors()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, error);
        const LiveMapSocket::ReadFrame read = LiveMapSocket::readFrame(frame, LiveMapSocket::Frames::fleet, nullptr);
        const auto* text = std::get_if<QString>(&read);
        QVERIFY(text);
        QCOMPARE(*text, error);
        const LiveMapSocket::ReadFrame readInPlace =
            LiveMapSocket::readFrame(withRoomAfter(frame), LiveMapSocket::Frames::fleet, nullptr);
        QVERIFY(std::holds_alternative<QString>(readInPlace));
        QCOMPARE(std::get<QString>(readInPlace), error);
    }

    void unknownIdsChangeNothing()
    {
        Harness h;
        h.startLive({"1"});
        QSignalSpy spy(h.controller.get(), &LiveMapController::changed);
        const qint64 before = h.controller->revision();
        const auto updated = h.controller->lastUpdated();
        // Makes an update of lastUpdated() visible: if the message counted, the time would have
        // moved by a second.
        h.clock.advance(1s);
        h.client.lastSocket()->send({{"77", {{"name", "Stranger"}}}});
        QCOMPARE(h.controller->revision(), before);
        QCOMPARE(h.controller->lastUpdated(), updated);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(h.ids(), QStringList{"1"});
    }

    // The first change is told at once. Later ones come at 10 and 20 ms and are gathered; the next
    // notification comes at 120 ms, which is 100 ms after the last of them and not after the
    // first.
    void notificationsCoalesce()
    {
        Harness h;
        h.startLive({"1", "2"});
        QSignalSpy spy(h.controller.get(), &LiveMapController::changed);
        FakeLiveSocket* socket = h.client.lastSocket();
        socket->send({{"1", {{"name", "a"}}}});
        QCOMPARE(spy.count(), 1);
        h.clock.advance(10ms);
        socket->send({{"1", {{"name", "b"}}}});
        h.clock.advance(10ms);
        socket->send({{"2", {{"name", "c"}}}});
        QCOMPARE(spy.count(), 1);
        // Brings the time to 119 ms, one short of the end of the window. The single millisecond
        // after it pins the window to exactly 100 ms.
        h.clock.advance(99ms);
        QCOMPARE(spy.count(), 1);
        h.clock.advance(1ms);
        QCOMPARE(spy.count(), 2);
        // The last change of the burst was told; a quiet window says nothing more.
        h.clock.advance(500ms);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(h.controller->assetById("2")->name(), QStringLiteral("c"));

        // A single message later is exactly one notification.
        socket->send({{"2", {{"name", "d"}}}});
        h.clock.advance(1s);
        QCOMPARE(spy.count(), 3);
    }

    void reconnectDelaysGrowToThirtyTwoSeconds()
    {
        Harness h;
        h.startLive({"1"});
        h.client.lastSocket()->end();
        QCOMPARE(h.controller->error(), std::optional<QString>(live_map_text::liveLost.toString()));
        QVERIFY(!h.controller->connected());
        // The assets stay while reconnecting.
        QCOMPARE(h.ids(), QStringList{"1"});
        // One failure for each of the seven delays in the loop. Each failed read has to set up the
        // next attempt by itself.
        for (int i = 0; i < 7; ++i)
            h.client.fleets.push_back(Client::failing<QList<LiveMapAsset>>(connectionTrouble()));
        int reads = h.client.fleetReads;
        // The delay doubles from 1 s up to 32 s and then stays there, which the second 32 checks.
        for (const int seconds : {1, 2, 4, 8, 16, 32, 32}) {
            // Stops one millisecond short to show that the read does not come early; the next
            // millisecond has to bring it. A delay wrong by even that much fails one of the two
            // checks.
            h.clock.advance(std::chrono::milliseconds(seconds * 1000 - 1));
            QCOMPARE(h.client.fleetReads, reads);
            h.clock.advance(1ms);
            QCOMPARE(h.client.fleetReads, reads + 1);
            reads = h.client.fleetReads;
            QCOMPARE(h.controller->error(), std::optional<QString>(live_map_text::noConnection.toString()));
            QCOMPARE(h.ids(), QStringList{"1"});
        }
        // A success starts the sequence again at one second.
        h.client.fleets.push_back(Client::value(h.fleet({"1"})));
        h.clock.advance(32s);
        QVERIFY(h.controller->connected());
        h.client.lastSocket()->end();
        // Queued after the stream ended, which is in time because the read comes only when the
        // delay is over.
        h.client.fleets.push_back(Client::failing<QList<LiveMapAsset>>(connectionTrouble()));
        reads = h.client.fleetReads;
        h.clock.advance(999ms);
        QCOMPARE(h.client.fleetReads, reads);
        h.clock.advance(1ms);
        QCOMPARE(h.client.fleetReads, reads + 1);
    }

    void malformedFrameReconnects()
    {
        Harness h;
        h.startLive({"1"});
        // This is readable JSON, but a list and not an object of updates. It counts as a broken
        // stream and takes the normal reconnect path, beginning with a delay of one second.
        h.client.lastSocket()->sendText("[1, 2]");
        QCOMPARE(h.controller->error(), std::optional<QString>(live_map_text::unexpectedLiveUpdate.toString()));
        QVERIFY(!h.controller->connected());
        // The controller may have deleted the socket or only closed it. The test accepts both, as
        // all that matters is that no more frames come through it.
        QVERIFY(h.client.lastSocket() == nullptr || h.client.lastSocket()->closed);
        h.client.fleets.push_back(Client::value(h.fleet({"1"})));
        h.clock.advance(1s);
        QVERIFY(h.controller->connected());
        QCOMPARE(h.client.socketOpens, 2);
    }

    void signInFailureStopsReconnecting()
    {
        Harness h;
        h.startLive({"1", "2"});
        h.client.lastSocket()->end();
        h.client.fleets.push_back(Client::failing<QList<LiveMapAsset>>(signedOut()));
        h.clock.advance(1s);
        QVERIFY(h.controller->needsSignIn());
        QCOMPARE(h.controller->error(), std::optional<QString>(live_map_text::sessionExpired.toString()));
        // Unlike after a lost connection, the assets are cleared: they belong to a session that
        // has ended.
        QVERIFY(h.ids().isEmpty());
        QCOMPARE(h.client.scopes.last(), std::nullopt);
        QCOMPARE(h.client.allClientsModes.last(), false);
        const int reads = h.client.fleetReads;
        // Ten minutes cover the longest reconnect delay many times over, so a retry left running
        // would be seen in the read count.
        h.clock.advance(10min);
        QCOMPARE(h.client.fleetReads, reads);
        // A refresh tries again.
        h.client.fleets.push_back(Client::value(h.fleet({"1"})));
        run(h.controller->refresh());
        QVERIFY(!h.controller->needsSignIn());
        QVERIFY(h.controller->connected());
    }

    void pollingScopes401MeansSignedOut_data()
    {
        QTest::addColumn<bool>("searchScope");
        QTest::newRow("all clients") << false;
        QTest::newRow("search client") << true;
    }

    // The failure carries status 401 but no request to sign in, so in these two scopes the
    // controller has to conclude it from the status. It also leaves the scope and stops polling.
    void pollingScopes401MeansSignedOut()
    {
        QFETCH(bool, searchScope);
        Harness h;
        h.startLive({"1"});
        // A 401 whose failure does not itself ask for a sign-in.
        h.client.fleets.push_back(
            Client::failing<QList<LiveMapAsset>>(LiveMapException(live_map_text::couldNotLoadStatus(401), 401)));
        if (searchScope)
            run(h.controller->showSearchClient(QStringLiteral("5")));
        else
            run(h.controller->showAllClients());
        QVERIFY(h.controller->needsSignIn());
        QVERIFY(!h.controller->showingAllClients());
        QCOMPARE(h.controller->searchClientId(), std::nullopt);
        const int reads = h.client.fleetReads;
        h.clock.advance(5min);
        QCOMPARE(h.client.fleetReads, reads);
    }

    void allClientsPollsEveryFifteenSeconds()
    {
        Harness h;
        h.startLive({"1"});
        // A standing fleet and not a queued reply, because each poll reads again and a queued
        // reply would serve only one of them.
        h.client.standingFleet = h.fleet({"1", "2"});
        run(h.controller->showAllClients());
        QVERIFY(h.controller->showingAllClients());
        QCOMPARE(h.client.allClientsModes.last(), true);
        QCOMPARE(h.client.scopes.last(), std::nullopt);
        QVERIFY(h.controller->connected());
        QCOMPARE(h.ids(), (QStringList{"1", "2"}));
        QVERIFY(!h.controller->needsClientSelection());
        // The stream is closed in this scope; the map reloads instead.
        QVERIFY(h.client.sockets.first().isNull() || h.client.sockets.first()->closed);
        const int reads = h.client.fleetReads;
        h.clock.advance(15s);
        QCOMPARE(h.client.fleetReads, reads + 1);
        h.clock.advance(15s);
        QCOMPARE(h.client.fleetReads, reads + 2);
        QCOMPARE(h.client.socketOpens, 1);
    }

    // A search sets the client for reading, polls instead of streaming and does not count as
    // connected. Each asset in a reply has to belong to the client searched for or carry no client
    // at all.
    void searchClientScope()
    {
        Harness h;
        h.startLive({"1"});
        h.client.fleets.push_back(Client::value(QList<LiveMapAsset>{
            assetAt("8", h.clock.nowMs(), "normal", {{"client_id", 5}}), assetAt("9", h.clock.nowMs())}));
        run(h.controller->showSearchClient(QStringLiteral("5")));
        QCOMPARE(h.client.scopes.last(), std::optional<QString>(QStringLiteral("5")));
        QCOMPARE(h.controller->selectedClientId(), std::optional<QString>(QStringLiteral("5")));
        QCOMPARE(h.ids(), (QStringList{"8", "9"}));
        // Every asset carries the search client, even one the reply left without it.
        QCOMPARE(h.controller->assetById("9")->clientId(), std::optional<QString>(QStringLiteral("5")));
        QVERIFY(!h.controller->connected());
        QCOMPARE(h.client.bootstrapForces.last(), true);

        // Asset 8 now says client 6 while the search is for 5. The reply is refused and the list
        // emptied, so no asset of another client is shown under this search.
        h.client.fleets.push_back(
            Client::value(QList<LiveMapAsset>{assetAt("8", h.clock.nowMs(), "normal", {{"client_id", 6}})}));
        h.clock.advance(15s);
        QVERIFY(h.ids().isEmpty());
        QCOMPARE(h.controller->error(), std::optional<QString>(live_map_text::searchClientChanged.toString()));
    }

    void searchClientIds_data()
    {
        // Accepted ids are plain decimals from 1 to 2147483647 without a leading zero. The rows
        // stand on both sides of the upper limit and below the lower one.
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("eleven digits") << "12345678901" << false;
        QTest::newRow("2^31") << "2147483648" << false;
        QTest::newRow("leading zero") << "05" << false;
        QTest::newRow("2^31 - 1") << "2147483647" << true;
    }

    // A refused id has to leave the running scope alone: the stream stays connected and the assets
    // stay, with only the error set.
    void searchClientIds()
    {
        QFETCH(QString, clientId);
        QFETCH(bool, accepted);
        Harness h;
        h.startLive({"1"});
        h.client.standingFleet = QList<LiveMapAsset>{};
        run(h.controller->showSearchClient(clientId));
        QCOMPARE(h.controller->searchClientId().has_value(), accepted);
        if (!accepted) {
            QCOMPARE(h.controller->error(), std::optional<QString>(live_map_text::invalidSearchClient.toString()));
            // A refusal changes nothing else.
            QCOMPARE(h.ids(), QStringList{"1"});
            QVERIFY(h.controller->connected());
        }
    }

    void searchClientNeedsAnOrdinaryAccount()
    {
        Harness h;
        // The account is a superuser's, with client 5 both offered and selected. The search for 5
        // is still refused, so it is the kind of account that decides.
        h.client.standingBootstrap = plainBootstrap(true, {{"5", "Five"}}, QStringLiteral("5"));
        run(h.controller->start());
        run(h.controller->showSearchClient(QStringLiteral("5")));
        QCOMPARE(h.controller->error(), std::optional<QString>(live_map_text::cannotSearchClient.toString()));
    }

    // Several clients and none chosen: the controller stops before reading the fleet and is not
    // loading either, so a view should show the choice and not a progress sign.
    void ordinaryAccountWithSeveralClientsWaitsForAChoice()
    {
        Harness h;
        h.client.standingBootstrap = plainBootstrap(false, {{"2", "Two"}, {"3", "Three"}});
        run(h.controller->start());
        QVERIFY(h.controller->needsClientSelection());
        QCOMPARE(h.client.fleetReads, 0);
        QVERIFY(!h.controller->loading());
        // Client 2 is on the list, but the account is an ordinary one. The choice is refused
        // before anything is sent, which the empty selectedClients shows.
        run(h.controller->selectClient(QStringLiteral("2")));
        QCOMPARE(h.controller->error(), std::optional<QString>(live_map_text::chooseAvailableClient.toString()));
        QVERIFY(h.client.selectedClients.isEmpty());
    }

    void superuserChoosesAClient()
    {
        Harness h;
        const QList<LiveMapClient> clients{{"12", "Twelve"}, {"15", "Fifteen"}};
        h.client.standingBootstrap = plainBootstrap(true, clients);
        run(h.controller->start());
        QVERIFY(h.controller->needsClientSelection());
        // The reply to a choice is a new bootstrap that has to name the chosen client. It and the
        // fleet are both queued first, because selectClient() goes on to load the fleet in the
        // same run.
        h.client.selections.push_back(Client::value(plainBootstrap(true, clients, QStringLiteral("15"))));
        h.client.fleets.push_back(Client::value(h.fleet({"40", "41"})));
        run(h.controller->selectClient(QStringLiteral("15")));
        QCOMPARE(h.client.selectedClients, QStringList{"15"});
        QVERIFY(!h.controller->needsClientSelection());
        QVERIFY(!h.controller->selectingClient());
        QVERIFY(h.controller->connected());
        QCOMPARE(h.controller->selectedClient()->name, QStringLiteral("Fifteen"));
        QCOMPARE(h.ids(), (QStringList{"40", "41"}));
    }

    void chosenClientLeavesTheChoices()
    {
        Harness h;
        const QList<LiveMapClient> clients{{"12", "Twelve"}, {"15", "Fifteen"}};
        h.client.standingBootstrap = plainBootstrap(true, clients);
        run(h.controller->start());
        h.client.selections.push_back(Client::value(plainBootstrap(true, clients, QStringLiteral("15"))));
        h.client.fleets.push_back(Client::value(h.fleet({"40"})));
        run(h.controller->selectClient(QStringLiteral("15")));
        QVERIFY(h.controller->connected());

        // The chosen client 15 is no longer offered. The refresh must not go on with it, nor send
        // the choice again, but drop it along with its assets.
        h.client.standingBootstrap = plainBootstrap(true, {{"12", "Twelve"}});
        run(h.controller->refresh());
        QCOMPARE(h.controller->error(), std::optional<QString>(live_map_text::selectedClientGone.toString()));
        QVERIFY(h.ids().isEmpty());
        QCOMPARE(h.controller->selectedClientId(), std::nullopt);
        // The user chooses again; nothing is retried meanwhile.
        const int reads = h.client.fleetReads;
        h.clock.advance(5min);
        QCOMPARE(h.client.fleetReads, reads);
        QCOMPARE(h.client.selectedClients.size(), 1);
    }

    // An exception of another type than LiveMapException gets a general sentence, and its own text
    // "disk on fire" is not shown to the user. It is treated as passing, so the normal one second
    // reconnect follows.
    void otherFailuresAskToTryAgainAndReconnect()
    {
        Harness h;
        h.client.fleets.push_back(Client::failing<QList<LiveMapAsset>>(std::runtime_error("disk on fire")));
        run(h.controller->start());
        QCOMPARE(h.controller->error(), std::optional<QString>(live_map_text::couldNotConnectLiveMap.toString()));
        QVERIFY(!h.controller->needsSignIn());
        QVERIFY(!h.controller->connected());
        h.client.fleets.push_back(Client::value(h.fleet({"1"})));
        h.clock.advance(999ms);
        QCOMPARE(h.client.fleetReads, 1);
        h.clock.advance(1ms);
        QVERIFY(h.controller->connected());
        QCOMPARE(h.controller->error(), std::nullopt);
        QCOMPARE(h.ids(), QStringList{"1"});
    }

    void unconfirmedClientChoice()
    {
        Harness h;
        const QList<LiveMapClient> clients{{"12", "Twelve"}, {"15", "Fifteen"}};
        h.client.standingBootstrap = plainBootstrap(true, clients, QStringLiteral("12"));
        run(h.controller->start());
        // The request is for client 15, but the answer still names 12. Showing a fleet now could
        // show the wrong client's assets, so neither client is kept as selected.
        h.client.selections.push_back(Client::value(plainBootstrap(true, clients, QStringLiteral("12"))));
        run(h.controller->selectClient(QStringLiteral("15")));
        QCOMPARE(h.controller->error(), std::optional<QString>(live_map_text::clientNotConfirmed.toString()));
        QCOMPARE(h.controller->selectedClientId(), std::nullopt);
        QVERIFY(h.ids().isEmpty());
        // A failed choice waits for the user: nothing is retried.
        h.clock.advance(5min);
        QCOMPARE(h.client.selectedClients.size(), 1);
        QCOMPARE(h.client.fleetReads, 0);
    }

    void clientChoiceRefusals_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QString>("selectMessage");
        QTest::addColumn<QString>("allMessage");
        QTest::newRow("focused asset") << true << live_map_text::singleAssetChangeClients.toString()
                                       << live_map_text::singleAssetAllAssets.toString();
        QTest::newRow("asset selection") << false << live_map_text::selectionChangeClients.toString()
                                         << live_map_text::selectionAllAssets.toString();
    }

    void clientChoiceRefusals()
    {
        QFETCH(bool, focused);
        QFETCH(QString, selectMessage);
        QFETCH(QString, allMessage);
        // The controller is not started: both refusals come from how the map was opened and need
        // no loaded data. An empty selection is enough to count as one.
        Harness h(focused ? std::nullopt : std::optional<QStringList>(QStringList{}),
                  focused ? std::optional(MapFavouriteRef(QStringLiteral("4"))) : std::nullopt);
        run(h.controller->selectClient(QStringLiteral("3")));
        QCOMPARE(h.controller->error(), std::optional<QString>(selectMessage));
        run(h.controller->showAllClients());
        QCOMPARE(h.controller->error(), std::optional<QString>(allMessage));
        QVERIFY(!h.controller->showingAllClients());
    }

    void focusedAsset()
    {
        Harness h(std::nullopt, MapFavouriteRef(QStringLiteral("4")));
        // Checked before start(): the controller has already set the client scope once while it
        // was being built, to no client.
        QCOMPARE(h.client.scopes, QList<std::optional<QString>>{std::nullopt});
        // Answers each read of a single asset, here with client 9 so that the scope taken from the
        // asset can be told from the earlier empty one.
        h.client.assetReader = [&h](const MapFavouriteRef& ref) {
            return assetAt(ref.assetId(), h.clock.nowMs(), "normal", {{"client_id", "9"}});
        };
        run(h.controller->start());
        QCOMPARE(h.ids(), QStringList{"4"});
        QVERIFY(h.controller->connected());
        // The asset's own client becomes the map's client scope.
        QCOMPARE(h.client.scopes.last(), std::optional<QString>(QStringLiteral("9")));
        // A focused asset is polled every 15 s and opens no stream. It still counts as connected
        // after a good read.
        QCOMPARE(h.client.socketOpens, 0);
        h.clock.advance(15s);
        QCOMPARE(h.client.assetReads.size(), 2);

        // Without the focus the controller loads the whole fleet like a normal map, so it needs a
        // fleet reply from here on. The snapshot has to follow from one asset to two.
        h.client.standingFleet = h.fleet({"1", "2"});
        run(h.controller->clearFocusedAsset());
        QCOMPARE(h.controller->focusedAsset(), std::nullopt);
        QCOMPARE(h.client.bootstrapForces.last(), true);
        QCOMPARE(h.ids(), (QStringList{"1", "2"}));
        QVERIFY(h.controller->connected());
        QCOMPARE(snapshotMismatch(*h.controller), QString());
    }

    void selectionOfAnOrdinaryAccount()
    {
        QStringList ids;
        for (int i = 1; i <= 20; ++i)
            ids.append(QString::number(i));
        Harness h(ids);
        // Holds each asset read until the gate opens, so the reads pile up and the number in
        // flight at once can be counted.
        h.client.assetGate = OneShot<>();
        h.client.assetReader = [&h](const MapFavouriteRef& ref) {
            const int id = ref.assetId().toInt();
            // 404 and 403 mean that this asset cannot be shown. They mark it as unavailable and
            // leave the other 18 to load, unlike the failures in the next test.
            if (id == 3)
                throw LiveMapException(live_map_text::couldNotLoadStatus(404), 404);
            if (id == 4)
                throw LiveMapException(live_map_text::requestNotPermitted.toString(), 403);
            return assetAt(ref.assetId(), h.clock.nowMs());
        };
        auto started = start(h.controller->start());
        // start() is still running while this waits. The reads stop at eight of twenty because no
        // ninth is sent before one of them has ended.
        QVERIFY(testing::waitUntil([&] { return h.client.assetReadsInFlight == 8; }));
        // Opening the gate lets the eight waiting reads go on, and removing it afterwards means
        // the other twelve are not held at all.
        h.client.assetGate->set();
        h.client.assetGate.reset();
        started.get();
        QCOMPARE(h.client.mostAssetReadsInFlight, 8);
        QCOMPARE(h.controller->unavailableAssetIds(), (QSet<QString>{"3", "4"}));
        QCOMPARE(h.controller->assetCount(), 18);
        QVERIFY(h.controller->connected());
        QCOMPARE(h.client.assetReads.size(), 20);
        // The next poll asks for all twenty again, the two unavailable ones included, so an asset
        // that becomes available can come back.
        h.clock.advance(15s);
        QCOMPARE(h.client.assetReads.size(), 40);
        QCOMPARE(snapshotMismatch(*h.controller), QString());
    }

    void selectionFailuresOfAnOrdinaryAccount_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("another asset answered") << 0 << live_map_text::unexpectedLiveUpdate.toString();
        QTest::newRow("a 404 that asks for sign-in") << 1 << live_map_text::sessionExpired.toString();
        QTest::newRow("a server error") << 2 << live_map_text::couldNotLoadStatus(500);
    }

    // Asset 1 loads well and asset 2 fails in a way that is not simply "unavailable". The
    // selection is then given up whole: no asset is shown and none is marked unavailable.
    void selectionFailuresOfAnOrdinaryAccount()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        Harness h(QStringList{"1", "2"});
        h.client.assetReader = [&h, kind](const MapFavouriteRef& ref) {
            if (ref.assetId() == u"2") {
                if (kind == 0)
                    return assetAt(QStringLiteral("7"), h.clock.nowMs());
                // The status alone would mark the asset as unavailable, but the request to sign in
                // weighs more and makes it a failure of the session.
                if (kind == 1)
                    throw signedOut(404);
                throw LiveMapException(live_map_text::couldNotLoadStatus(500), 500);
            }
            return assetAt(ref.assetId(), h.clock.nowMs());
        };
        run(h.controller->start());
        QCOMPARE(h.controller->error(), std::optional<QString>(message));
        QVERIFY(h.ids().isEmpty());
        QVERIFY(h.controller->unavailableAssetIds().isEmpty());
    }

    // For a superuser the whole selection is read in one favourites request and not asset by
    // asset. The reply names which are loaded and which are unavailable.
    void selectionOfASuperuser()
    {
        Harness h(QStringList{"1", "2", "3"});
        h.client.standingBootstrap = plainBootstrap(true);
        auto snapshotAsset = [&h](const char* id) {
            const LiveMapAsset asset =
                assetAt(QString::fromLatin1(id), h.clock.nowMs(), "normal", {{"client_id", "5"}});
            return MapFavouriteAsset{MapFavouriteRef(QString::fromLatin1(id)), asset, QStringLiteral("5"),
                                     QStringLiteral("Five")};
        };
        // The 60 s in the reply replace the usual 15 s until the next read. The checks at 59 and
        // 60 s further down show that the poll follows it.
        h.client.favourites.push_back(Client::value(MapFavouritesSnapshot(
            {snapshotAsset("1"), snapshotAsset("3")}, {MapFavouriteRef(QStringLiteral("2"))}, 60s)));
        run(h.controller->start());
        QCOMPARE(h.client.favouriteReads.size(), 1);
        QCOMPARE(h.client.favouriteReads.first().size(), 3);
        QCOMPARE(h.ids(), (QStringList{"1", "3"}));
        QCOMPARE(h.controller->unavailableAssetIds(), QSet<QString>{"2"});
        // The snapshot asked for a longer interval.
        h.client.favourites.push_back(
            Client::value(MapFavouritesSnapshot({snapshotAsset("1"), snapshotAsset("2"), snapshotAsset("3")})));
        h.clock.advance(59s);
        QCOMPARE(h.client.favouriteReads.size(), 1);
        h.clock.advance(1s);
        QCOMPARE(h.client.favouriteReads.size(), 2);
        QCOMPARE(h.controller->assetCount(), 3);
    }

    void incompleteSuperuserSelections_data()
    {
        // Each asset asked for has to be in the reply exactly once, either loaded or unavailable.
        // The first row leaves asset 2 out and the second has it on both sides.
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QStringList>("unavailable");
        QTest::newRow("one missing") << QStringList{"1"} << QStringList{};
        QTest::newRow("loaded and unavailable") << QStringList{"1", "2"} << QStringList{"2"};
    }

    void incompleteSuperuserSelections()
    {
        QFETCH(QStringList, loaded);
        QFETCH(QStringList, unavailable);
        Harness h(QStringList{"1", "2"});
        h.client.standingBootstrap = plainBootstrap(true);
        QList<MapFavouriteAsset> entries;
        for (const QString& id : loaded)
            entries.append({MapFavouriteRef(id), assetAt(id, h.clock.nowMs()), std::nullopt, QString()});
        QList<MapFavouriteRef> gone;
        for (const QString& id : unavailable)
            gone.append(MapFavouriteRef(id));
        // The same bad reply is queued twice, for the start and for the retry one second later.
        h.client.favourites.push_back(Client::value(MapFavouritesSnapshot(entries, gone)));
        h.client.favourites.push_back(Client::value(MapFavouritesSnapshot(entries, gone)));
        run(h.controller->start());
        QCOMPARE(h.controller->error(), std::optional<QString>(live_map_text::unexpectedLiveUpdate.toString()));
        QVERIFY(h.ids().isEmpty());
        // It retries with the reconnect delays.
        h.clock.advance(999ms);
        QCOMPARE(h.client.favouriteReads.size(), 1);
        h.clock.advance(1ms);
        QCOMPARE(h.client.favouriteReads.size(), 2);
    }

    // Nothing was selected, so nothing has to be read, and the map counts as connected all the
    // same. The bootstrap is still read once.
    void emptySelection()
    {
        Harness h(QStringList{});
        run(h.controller->start());
        QVERIFY(h.controller->connected());
        QVERIFY(h.ids().isEmpty());
        QVERIFY(h.client.assetReads.isEmpty());
        // Only the stale sweep runs: no reload timer.
        QCOMPARE(h.clock.msUntilNextTimer(), qint64(60000));
        // Three polls of 15 s would fit into this time; the bootstrap count of 1 shows that none
        // ran. One second more would bring the sweep.
        h.clock.advance(59s);
        QCOMPARE(h.client.bootstrapForces.size(), 1);
    }

    void pauseDropsALateResult()
    {
        Harness h;
        OneShot<> gate;
        // The reply is held behind the gate, so the load can be stopped at a moment when its
        // result is still on the way.
        h.client.fleets.push_back(Client::held(h.fleet({"1"}), gate));
        auto started = start(h.controller->start());
        // Waits until the read is really out. Pausing earlier would only stop a load that had not
        // begun and would not test the late result.
        QVERIFY(testing::waitUntil([&] { return h.client.fleetReads == 1; }));
        h.controller->pause();
        // Opened after the pause: the result now arrives at a paused controller, which has to drop
        // it and open no stream.
        gate.set();
        started.get();
        QVERIFY(h.ids().isEmpty());
        QCOMPARE(h.client.socketOpens, 0);
        QVERIFY(!h.controller->loading());
        h.client.fleets.push_back(Client::value(h.fleet({"1", "2"})));
        run(h.controller->resume());
        QCOMPARE(h.ids(), (QStringList{"1", "2"}));
        QVERIFY(h.controller->connected());
    }

    // An active asset with no news for ten minutes reads as normal. One sweep makes one revision
    // and one notification for this, and the next sweep finds nothing left to change.
    void staleSweep()
    {
        Harness h;
        h.startLive({"1"});
        QCOMPARE(h.controller->assetById("1")->status().value(), LiveMapStatus::active);
        QSignalSpy spy(h.controller.get(), &LiveMapController::changed);
        const qint64 before = h.controller->revision();
        h.clock.advance(10min);
        QCOMPARE(h.controller->assetById("1")->status().value(), LiveMapStatus::normal);
        QCOMPARE(h.controller->revision(), before + 1);
        QCOMPARE(spy.count(), 1);
        h.clock.advance(60s);
        // Nothing more to demote, and no sightings to redraw.
        QCOMPARE(h.controller->revision(), before + 1);
        QCOMPARE(spy.count(), 1);
    }

    // Asset 1 starts with a tag that the new pages no longer list. The refresh replaces the
    // sightings of the whole set, so asset 1 loses its tag and asset 2 gains two.
    void sweepNotifiesForSightingsAndRefreshesThem()
    {
        Harness h;
        const Json tag{{"id", 5}, {"asset_id", "1"}, {"name", "Drill"}};
        h.client.fleets.push_back(Client::value(QList<LiveMapAsset>{
            assetAt("1", h.clock.nowMs(), "normal", {{"bluetooth_beacons", {tag}}}), assetAt("2", h.clock.nowMs())}));
        run(h.controller->start());
        int pages = 0;
        // Takes the third query item as the offset, so it depends on the order assignment, limit,
        // offset, which is checked below. The first page points to offset 100, and the second has
        // no next_offset and ends the reading.
        h.client.jsonReader = [&pages](const QString& path, const LiveMapQueryItems& query) {
            Q_ASSERT(path == u"/map-view/beacons/");
            ++pages;
            // The asset id comes as a number here and as a text on the next page; both have to
            // find asset 2. The tool of asset 55, which is not in the set, has to be left out.
            if (query.value(2).second == u"0")
                return Json{{"tools", {{{"id", 6}, {"asset_id", 2}, {"name", "Saw"}}}}, {"next_offset", 100}};
            return Json{
                {"tools", {{{"id", 7}, {"asset_id", "2"}, {"name", "Grinder"}}, {{"id", 8}, {"asset_id", 55}}}}};
        };
        QSignalSpy spy(h.controller.get(), &LiveMapController::changed);
        h.clock.advance(60s);
        QCOMPARE(pages, 2);
        QCOMPARE(h.client.jsonClients.first(), std::nullopt);
        QCOMPARE(h.client.jsonQueries.first(),
                 (LiveMapQueryItems{{"assignment", "linked"}, {"limit", "100"}, {"offset", "0"}}));
        // One notification for the sightings' ages, one for the refreshed tags.
        QCOMPARE(spy.count(), 2);
        QVERIFY(h.controller->assetById("1")->bluetoothBeacons().isEmpty());
        QCOMPARE(h.controller->assetById("2")->bluetoothBeacons().size(), 2);
        QCOMPARE(h.controller->assetById("2")->bluetoothBeacons()[1].name(), QStringLiteral("Grinder"));
        QCOMPARE(snapshotMismatch(*h.controller), QString());
    }

    void badTagPageChangesNothing()
    {
        Harness h;
        const Json tag{{"id", 5}, {"asset_id", "1"}, {"name", "Drill"}};
        h.client.fleets.push_back(Client::value(
            QList<LiveMapAsset>{assetAt("1", h.clock.nowMs(), "normal", {{"bluetooth_beacons", {tag}}})}));
        run(h.controller->start());
        // A next offset of 0 after the page at 0 would ask for the same page for ever. The page is
        // refused, and the old tags stay because no full new list was received.
        h.client.jsonReader = [](const QString&, const LiveMapQueryItems&) {
            return Json{{"tools", Json::array()}, {"next_offset", 0}};
        };
        const qint64 before = h.controller->revision();
        h.clock.advance(60s);
        QCOMPARE(h.controller->revision(), before);
        QCOMPARE(h.controller->assetById("1")->bluetoothBeacons().size(), 1);
    }

    void refusedTagPageClearsSightings()
    {
        Harness h;
        const Json tag{{"id", 5}, {"asset_id", "1"}, {"name", "Drill"}};
        h.client.fleets.push_back(Client::value(
            QList<LiveMapAsset>{assetAt("1", h.clock.nowMs(), "normal", {{"bluetooth_beacons", {tag}}})}));
        run(h.controller->start());
        // A 403 means the account may not see the tags, so the ones shown are cleared. A page that
        // cannot be used leaves them in place, and in neither case does the live connection end.
        h.client.jsonReader = [](const QString&, const LiveMapQueryItems&) -> Json {
            throw LiveMapException(live_map_text::requestNotPermitted.toString(), 403);
        };
        h.clock.advance(60s);
        QVERIFY(h.controller->assetById("1")->bluetoothBeacons().isEmpty());
        QVERIFY(h.controller->connected());
        QCOMPARE(snapshotMismatch(*h.controller), QString());
    }

    // After dispose() nothing may still be scheduled and no notification may come. A refresh
    // afterwards has to end without a read, so the fleet count stays at the one from the start.
    void disposeStopsEverything()
    {
        Harness h;
        h.startLive({"1"});
        QSignalSpy spy(h.controller.get(), &LiveMapController::changed);
        FakeLiveSocket* socket = h.client.lastSocket();
        h.controller->dispose();
        QVERIFY(socket == nullptr || socket->closed);
        QCOMPARE(h.clock.activeTimerCount(), 0);
        run(h.controller->refresh());
        QCOMPARE(h.client.fleetReads, 1);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(h.client.allClientsModes.last(), false);
    }
};

// Makes the test object for a caller that sees only a QObject, so the class can stay in this
// source. That is also why the generated moc code is included at the end.
std::unique_ptr<QObject> makeControllerTest()
{
    return std::make_unique<ControllerTest>();
}

} // namespace vantorel

#include "test_live_map_controller.moc"
