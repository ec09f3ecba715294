/*
 * Runs the beacon history state and its page reader against queued replies and the simulated
 * platform, and checks what the list, map markers, camera, error text and range picker show. Tests
 * of the reader, query, label and layout call those functions directly and never start the
 * simulator. The others open a state through one shared helper, start it, wait until its load has
 * ended and then compare what it holds with the requests the simulator received. Callbacks from
 * the state land in two members of the test class, which are emptied before each test, as are the
 * simulator's faults and paging settings.
 */
#include "live_map/history/beacon_location_history.h"

#include "core/json.h"
#include "live_map/canvas/map_view.h"
#include "live_map/client/live_map_exception.h"
#include "history_screen/history_harness.h"
#include "live_map/sim_harness.h"
#include "sim/device_ledger.h"
#include "sim/platform_simulator.h"
#include "core/en_au_format.h"
#include "core/iso_date_time.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSignalSpy>
#include <QTest>

namespace vantorel {

using namespace testing;

namespace {

// The same path is used to queue replies, delay them and count requests, so a test's faults hit
// just the endpoint whose requests it inspects.
const QString historyPath = QStringLiteral("/map-view/beacon-history/");
// Both the opened states and the expected windows use this zone, so day limits agree whatever zone
// the machine runs in.
const QTimeZone brisbaneZone("Australia/Brisbane");

// Builds a complete, valid sighting and lays the keys of `extra` over it, so a test names only
// what differs. A null in `extra` stays in the item as a null value; it does not remove the key.
Json sightingJson(const char* extra)
{
    // The two raw strings are joined into one JSON text; the comma that separates their fields
    // ends the first one.
    Json item = decodeJson(R"({"id":"a","reader_name":"Ute 4","observed_at":"2026-03-10T01:02:03Z",)"
                           R"("rssi_dbm":-67,"latitude":-27.5,"longitude":153.0})");
    const Json changes = decodeJson(extra);
    for (auto it = changes.begin(); it != changes.end(); ++it)
        item[it.key()] = it.value();
    return item;
}

// Wraps sightings as the platform's page. Without `next` the cursor is written as null, which the
// reader takes as the last page.
Json pageJson(const Json& items, const Json& next = nullptr)
{
    return Json{{"sightings", items}, {"next_cursor", next}};
}

/// A tag-only asset of the account's clients that a reader has heard.
struct TagOnlyAsset
{
    // Stays empty when no tag fits, so a test can tell that from a real asset.
    QString assetId;
    QString clientId;
};

} // namespace

// QObject comes first among the bases because Qt's meta-object compiler requires it. The simulator
// is shared by the test functions, so a setting changed in one would carry into the next if `init`
// did not put it back.
class BeaconLocationHistoryTest : public QObject, protected LazySimulator
{
    Q_OBJECT

    void setLedger(const std::function<void(sim::DeviceLedger&)>& change)
    {
        // The change runs inside the simulator's own `run`, which hands over the platform, and not
        // on a ledger kept by the test. The lambdas capture by reference, so they must not be
        // stored beyond the call.
        sim().control().run([&](sim::PlatformSimulator& platform) { change(sim::DeviceLedger::of(platform)); });
    }

    // Finds the asset by walking the simulated fleet's tags, so no test depends on a fixed id.
    // `found` is read straight after `run`, which therefore has to finish the lambda before it
    // returns.
    TagOnlyAsset tagOnlyAsset(const QString& username)
    {
        TagOnlyAsset found;
        const sim::Account account = sim().account(username);
        sim().control().run([&](sim::PlatformSimulator& platform) {
            const sim::Fleet& fleet = platform.fleet();
            for (const sim::FleetTag& tag : fleet.tags()) {
                const sim::FleetAsset* owner = fleet.asset(tag.assetId);
                // The walk goes on after a match, so the empty check keeps the first one. `owner`
                // is tested before it is read, since a tag may name an asset the fleet lookup does
                // not give.
                if (found.assetId.isEmpty() && tag.readerAssetId != 0 && owner && !owner->hasTracker
                    && account.seesClient(owner->clientId))
                    found = {QString::number(owner->id), QString::number(owner->clientId)};
            }
        });
        return found;
    }

    /// A history over the 31 days up to the simulator's recent sightings.
    std::unique_ptr<BeaconLocationHistoryState> open(SimClient& client, const TagOnlyAsset& tag)
    {
        // The state gets a plain pointer to the client's api. Tests declare the client before the
        // history, so the history is destroyed first.
        BeaconLocationHistory settings;
        settings.api = client.api.get();
        settings.assetId = tag.assetId;
        settings.title = QStringLiteral("Generator");
        settings.clientId = tag.clientId;
        // Today is taken in Brisbane, not in the machine's zone. If it is 10 March 2026 there, the
        // window opens at midnight on 7 February and closes with the end of 10 March.
        const QDate today = QDateTime::currentDateTime().toTimeZone(brisbaneZone).date();
        settings.initialWindow = AssetHistoryWindow::range(AssetHistoryWindow::forDay(today.addDays(-31), brisbaneZone).start(),
                                                           AssetHistoryWindow::forDay(today, brisbaneZone).end());
        // Both callbacks write to the test object, which outlives every history a test function
        // holds.
        settings.onSessionExpired = [this] { ++m_expiries; };
        settings.onWindowChanged = [this](const AssetHistoryWindow& w) { m_windows.append(w); };
        return std::make_unique<BeaconLocationHistoryState>(std::move(settings), nullptr, brisbaneZone);
    }

    // True after a failed load as well as a good one, so callers look at `error()` or the
    // sightings next. A wait straight after `start` or `loadMore` works because both set
    // `loading()` before they return.
    static bool settled(const BeaconLocationHistoryState& state) { return !state.loading(); }

    /// A history shown on `map` whose one page holds `sightings`, loaded and fitted; none when
    /// the map did not start over Australia or the page did not come.
    std::unique_ptr<BeaconLocationHistoryState> openOnMap(SimClient& client, MapView& map, const Json& sightings)
    {
        // The reply must be queued before `start` sends the request; otherwise the simulator would
        // answer with its own sightings.
        sim().control().answerRaw(historyPath, rawJson(encodeJson(pageJson(sightings))));
        auto history = open(client, tagOnlyAsset(QStringLiteral("dispatch")));
        history->setMap(&map);
        // Attaching the map must not move it. The camera tests measure against zoom 4 and latitude
        // -25, so another starting place would make their results meaningless.
        if (map.zoom() != 4.0 || map.latitude() != -25.0)
            return nullptr;
        history->start();
        if (!waitUntil([&] { return settled(*history); }, 10000))
            return nullptr;
        // Without a frame source the fit after the frame is a queued call: run it now.
        QCoreApplication::sendPostedEvents(history.get(), QEvent::MetaCall);
        // The history goes on moving the map when a sighting is selected, so callers declare the
        // map first and let it outlive the history.
        return history;
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so a row never
    // sees the callbacks of the one before.
    void init()
    {
        m_expiries = 0;
        m_windows.clear();
        // Asking for `sim()` here would start the simulator even for tests that need none.
        if (simulatorStarted()) {
            sim().control().clearFaults();
            // Tests that need a second page lower the page size after this; the rest get up to 200
            // sightings in one reply.
            setLedger([](sim::DeviceLedger& l) {
                l.beaconHistoryPageSize = 200;
                l.repeatBeaconHistoryCursor = false;
            });
        }
    }

    // Qt Test calls this once, after the last test function, so the tests share one running
    // simulator until then.
    void cleanupTestCase() { stopSimulator(); }

    // Each row is one reply, the cursor sent for it and the text expected from the reader: id,
    // reader, signal, time and place divided by bars, with the next cursor added when there is
    // one.
    void pagesAreReadStrictly_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("sentCursor");
        // Empty: refused.
        QTest::addColumn<QString>("expected");

        // One sighting with the given changes is enough, as a single bad one must refuse the whole
        // page.
        const auto page = [](const char* extra, const Json& next = nullptr) {
            return encodeJson(pageJson(Json::array({sightingJson(extra)}), next));
        };
        QTest::newRow("a whole sighting") << page("{}") << QString() << "a|Ute 4|-67|2026-03-10T01:02:03Z|-27.5,153";
        QTest::newRow("a number id reads as its text") << page(R"({"id":12})") << QString()
                                                      << "12|Ute 4|-67|2026-03-10T01:02:03Z|-27.5,153";
        // -67.8 gives -67; rounding to the nearest or downward would give -68.
        QTest::newRow("a fraction of a signal is cut toward zero") << page(R"({"rssi_dbm":-67.8})") << QString()
                                                                  << "a|Ute 4|-67|2026-03-10T01:02:03Z|-27.5,153";
        QTest::newRow("no signal") << page(R"({"rssi_dbm":null})") << QString()
                                   << "a|Ute 4|none|2026-03-10T01:02:03Z|-27.5,153";
        QTest::newRow("a time without a zone is UTC") << page(R"({"observed_at":"2026-03-10T01:02:03"})") << QString()
                                                      << "a|Ute 4|-67|2026-03-10T01:02:03Z|-27.5,153";
        // Only the place is lost: the longitude is still good, but half a place is not kept, and
        // the sighting stays in the list.
        QTest::newRow("a latitude past 90 has no place") << page(R"({"latitude":91})") << QString()
                                                         << "a|Ute 4|-67|2026-03-10T01:02:03Z|none";
        QTest::newRow("a longitude that is no number has no place") << page(R"({"longitude":"153"})") << QString()
                                                                    << "a|Ute 4|-67|2026-03-10T01:02:03Z|none";
        QTest::newRow("no place at all") << page(R"({"latitude":null,"longitude":null})") << QString()
                                         << "a|Ute 4|-67|2026-03-10T01:02:03Z|none";
        // p2 differs from the p1 that was sent, so the page is accepted and its cursor is passed
        // on.
        QTest::newRow("a next page") << page("{}", "p2") << "p1" << "a|Ute 4|-67|2026-03-10T01:02:03Z|-27.5,153|next p2";

        QTest::newRow("not an object") << QByteArray("[]") << QString() << QString();
        QTest::newRow("no sightings list") << QByteArray(R"({"next_cursor":null})") << QString() << QString();
        QTest::newRow("a sighting that is no object") << QByteArray(R"({"sightings":[1]})") << QString() << QString();
        QTest::newRow("no reader name") << page(R"({"reader_name":null})") << QString() << QString();
        QTest::newRow("an unreadable time") << page(R"({"observed_at":"yesterday"})") << QString() << QString();
        QTest::newRow("a signal that is text") << page(R"({"rssi_dbm":"-60"})") << QString() << QString();
        // `sightingJson` can only set keys, so this row erases the id itself to test an absent key
        // and not a null one.
        QTest::newRow("no id") << encodeJson(pageJson(Json::array({[] {
                                      Json s = sightingJson("{}");
                                      s.erase("id");
                                      return s;
                                  }()})))
                               << QString() << QString();
        // Accepting this cursor would ask for the same page without end.
        QTest::newRow("the cursor just sent again") << page("{}", "p1") << "p1" << QString();
        // Only null ends the list; an empty cursor is refused and not quietly read as the last
        // page.
        QTest::newRow("an empty cursor") << page("{}", "") << QString() << QString();
        // Unlike an id, a numeric cursor is not turned into text.
        QTest::newRow("a cursor that is no text") << page("{}", 2) << QString() << QString();
    }

    void pagesAreReadStrictly()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, sentCursor);
        QFETCH(QString, expected);
        // An empty column stands for the first page, which is asked for without a cursor.
        const std::optional<QString> sent = sentCursor.isEmpty() ? std::nullopt : std::optional(sentCursor);
        // The return matters: without it the code below would read the refused reply again,
        // outside the macro that expects the exception.
        if (expected.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(LiveMapFormatError, readBeaconSightingPage(decodeJson(reply), sent));
            return;
        }
        const BeaconSightingPage page = readBeaconSightingPage(decodeJson(reply), sent);
        // A failed QCOMPARE leaves the function, so `front()` is not reached on an empty list.
        QCOMPARE(page.sightings.size(), 1);
        const BeaconHistorySighting& s = page.sightings.front();
        // `QString::number` writes 153.0 as 153, which is why the expected texts have no decimals
        // there. The time is turned to UTC first so that it ends in Z.
        QString read = s.id + u'|' + s.readerName + u'|' + (s.rssiDbm ? QString::number(*s.rssiDbm) : u"none"_qs) + u'|'
            + s.observedAt.toUTC().toString(Qt::ISODate) + u'|'
            + (s.position ? QString::number(s.position->latitude) + u',' + QString::number(s.position->longitude)
                          : u"none"_qs);
        // Added only when a cursor was read, so the rows without this suffix also prove that a
        // null cursor gives none.
        if (page.nextCursor)
            read += u"|next "_qs + *page.nextCursor;
        QCOMPARE(read, expected);
    }

    // Brisbane is ten hours ahead of UTC all year, so 10 March starts at 14:00 UTC on the 9th and
    // ends at 14:00 UTC on the 10th.
    void aDayRunsMidnightToMidnight()
    {
        const AssetHistoryWindow day = AssetHistoryWindow::forDay(QDate(2026, 3, 10), brisbaneZone);
        const auto query = beaconHistoryQuery(QStringLiteral("42"), day, std::nullopt);
        // Comparing the whole list fixes the order of the pairs and shows that no cursor is sent
        // for the first page.
        QCOMPARE(query,
                 (QList<std::pair<QString, QString>>{{u"asset_id"_qs, u"42"_qs},
                                                     {u"start"_qs, u"2026-03-09T14:00:00.000Z"_qs},
                                                     {u"end"_qs, u"2026-03-10T14:00:00.000Z"_qs}}));
        // The cursor follows the window, which is still sent with later pages.
        QCOMPARE(beaconHistoryQuery(QStringLiteral("42"), day, u"p5"_qs).last(),
                 (std::pair<QString, QString>(u"cursor"_qs, u"p5"_qs)));
    }

    void theRangeButtonNamesItsDays_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QString>("label");
        QTest::newRow("one day") << QDate(2026, 3, 10) << QDate(2026, 3, 10) << "10/03/2026";
        QTest::newRow("two days") << QDate(2026, 3, 10) << QDate(2026, 3, 11) << "10/03/2026 – 11/03/2026";
    }

    void theRangeButtonNamesItsDays()
    {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QString, label);
        // The window closes at the midnight after `last`, yet the label has to name `last` itself:
        // a window for 10 March alone reads 10/03/2026, not a range up to the 11th.
        const AssetHistoryWindow window = AssetHistoryWindow::range(AssetHistoryWindow::forDay(first, brisbaneZone).start(),
                                                                    AssetHistoryWindow::forDay(last, brisbaneZone).end());
        QCOMPARE(beaconHistoryRangeLabel(window, brisbaneZone), label);
    }

    // The limit itself counts as wide: 779 still stacks, 780 does not.
    void theListSitsBesideTheMapFrom780()
    {
        QVERIFY(!BeaconLocationHistoryState::wideLayout(779));
        QVERIFY(BeaconLocationHistoryState::wideLayout(780));
    }

    void sightingsComePageByPage()
    {
        const TagOnlyAsset tag = tagOnlyAsset(QStringLiteral("dispatch"));
        QVERIFY(!tag.assetId.isEmpty());
        // Seven to a page forces many pages out of the simulator's sightings.
        setLedger([](sim::DeviceLedger& l) { l.beaconHistoryPageSize = 7; });
        SimClient client(sim(), QStringLiteral("dispatch"));
        auto history = open(client, tag);
        history->start();
        QVERIFY(history->loading());
        // The empty notice must wait for the reply, or it would flash up during each first load.
        QVERIFY(!history->emptyShown());
        QVERIFY(waitUntil([&] { return settled(*history); }, 10000));
        QCOMPARE(history->error(), QString());
        QCOMPARE(history->sightings().size(), 7);
        QVERIFY(history->loadMoreShown());
        const sim::SimRequest first = sim().control().lastRequest(historyPath);
        QCOMPARE(first.query.queryItemValue(u"asset_id"_qs), tag.assetId);
        // A first request with a cursor would skip the newest sightings.
        QVERIFY(!first.query.hasQueryItem(u"cursor"_qs));

        // The first page is already counted. The limit of 30 stops a cursor that never ends, and
        // the check after the loop then fails because more is still offered.
        int pages = 1;
        while (history->loadMoreShown() && pages < 30) {
            history->loadMore();
            // A page in flight blocks the next.
            history->loadMore();
            QVERIFY(history->loading());
            QVERIFY(waitUntil([&] { return settled(*history); }, 10000));
            QCOMPARE(history->error(), QString());
            ++pages;
        }
        QVERIFY(!history->loadMoreShown());
        // Each turn calls `loadMore` twice, so this equality holds only if the second call sent
        // nothing.
        QCOMPARE(sim().control().requestCount(historyPath), pages);
        // The recent scans and 30 older days of three.
        QVERIFY2(history->sightings().size() > 90, qPrintable(QString::number(history->sightings().size())));
        // A set drops repeats, so equal sizes mean no sighting came twice across the pages.
        QSet<QString> ids;
        int withoutFix = 0;
        for (const BeaconHistorySighting& s : history->sightings()) {
            ids.insert(s.id);
            withoutFix += !s.position;
        }
        QCOMPARE(ids.size(), history->sightings().size());
        // Without at least one sighting lacking a place, the marker and row checks below would not
        // show that such sightings are treated differently.
        QVERIFY(withoutFix > 0);
        // Sightings without a place keep their row but get no marker.
        QCOMPARE(history->markers().size(), history->sightings().size() - withoutFix);
        int rowsWithoutFix = 0;
        for (const QVariant& row : history->rows())
            rowsWithoutFix += row.toMap().value(u"subtitle"_qs).toString().endsWith(u" · No receiver fix");
        QCOMPARE(rowsWithoutFix, withoutFix);
        // The first seen is drawn last, on top.
        QCOMPARE(history->markers().last().toMap().value(u"id"_qs).toString(), history->sightings().front().id);
    }

    // The first page loads, the second comes back with the cursor just sent and is refused, and a
    // retry then gets it once the simulator pages normally.
    void aRepeatedCursorIsRefusedAndAskedAgain()
    {
        const TagOnlyAsset tag = tagOnlyAsset(QStringLiteral("dispatch"));
        setLedger([](sim::DeviceLedger& l) {
            l.beaconHistoryPageSize = 5;
            l.repeatBeaconHistoryCursor = true;
        });
        SimClient client(sim(), QStringLiteral("dispatch"));
        auto history = open(client, tag);
        history->start();
        QVERIFY(waitUntil([&] { return settled(*history); }, 10000));
        const std::optional<QString> cursor = history->nextCursor();
        QVERIFY(cursor);
        history->loadMore();
        QVERIFY(waitUntil([&] { return settled(*history); }, 10000));
        QCOMPARE(history->error(), QString::fromLatin1(BeaconLocationHistoryState::failedText));
        // The refused page held sightings too, but none are taken: the list stays at five and the
        // old cursor stays ready for the retry.
        QCOMPARE(history->sightings().size(), 5);
        QCOMPARE(history->nextCursor(), cursor);

        // The error button asks for the same page again; once the platform pages properly, it lands.
        setLedger([](sim::DeviceLedger& l) { l.repeatBeaconHistoryCursor = false; });
        history->retry();
        QVERIFY(waitUntil([&] { return settled(*history); }, 10000));
        QCOMPARE(sim().control().lastRequest(historyPath).query.queryItemValue(u"cursor"_qs), *cursor);
        QCOMPARE(history->error(), QString());
        // Five held and five from the repeated request; a page taken in part earlier would show
        // here as a different order of events.
        QCOMPARE(history->sightings().size(), 10);
    }

    // The second page brings c and then a again, now from Ute 9 at -80. The list must read a, b,
    // c, with a updated in first place and not appended.
    void aSightingSeenAgainKeepsItsPlace()
    {
        const TagOnlyAsset tag = tagOnlyAsset(QStringLiteral("dispatch"));
        const Json firstPage = pageJson(Json::array({sightingJson(R"({"id":"a"})"), sightingJson(R"({"id":"b"})")}), "p1");
        const Json secondPage = pageJson(Json::array({sightingJson(R"({"id":"c"})"),
                                                      sightingJson(R"({"id":"a","reader_name":"Ute 9","rssi_dbm":-80})")}));
        // The two replies are used in the order they are queued, one for `start` and one for
        // `loadMore`.
        sim().control().answerRaw(historyPath, rawJson(encodeJson(firstPage)));
        sim().control().answerRaw(historyPath, rawJson(encodeJson(secondPage)));
        SimClient client(sim(), QStringLiteral("dispatch"));
        auto history = open(client, tag);
        history->start();
        // Waiting for the button as well makes sure the first page's cursor was accepted before
        // the next one is asked for.
        QVERIFY(waitUntil([&] { return settled(*history) && history->loadMoreShown(); }, 10000));
        history->loadMore();
        QVERIFY(waitUntil([&] { return settled(*history); }, 10000));
        QStringList order;
        for (const BeaconHistorySighting& s : history->sightings())
            order.append(s.id + u' ' + s.readerName);
        QCOMPARE(order, (QStringList{u"a Ute 9"_qs, u"b Ute 4"_qs, u"c Ute 4"_qs}));
        QCOMPARE(history->sightings().front().rssiDbm, std::optional<int>(-80));
    }

    // One row fails by HTTP status, where the platform's text is shown as sent. The other succeeds
    // with 200 but has an object where the list belongs, so the general text is shown.
    void failuresKeepWhatIsHeld_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("expiries");
        QTest::newRow("the platform's own text") << 503 << QByteArray(R"({"error":"Tag history is resting."})")
                                                 << "Tag history is resting." << 0;
        QTest::newRow("a reply of another shape") << 200 << QByteArray(R"({"sightings":{}})")
                                                  << QString::fromLatin1(BeaconLocationHistoryState::failedText) << 0;
    }

    void failuresKeepWhatIsHeld()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(int, expiries);
        const TagOnlyAsset tag = tagOnlyAsset(QStringLiteral("dispatch"));
        setLedger([](sim::DeviceLedger& l) { l.beaconHistoryPageSize = 4; });
        SimClient client(sim(), QStringLiteral("dispatch"));
        auto history = open(client, tag);
        history->start();
        QVERIFY(waitUntil([&] { return settled(*history); }, 10000));
        QCOMPARE(history->sightings().size(), 4);
        // Queued only after the first page has landed, so the failure hits the second request.
        sim().control().answerRaw(historyPath, rawJson(body, status));
        history->loadMore();
        QVERIFY(waitUntil([&] { return settled(*history); }, 10000));
        QCOMPARE(history->error(), error);
        QCOMPARE(history->sightings().size(), 4);
        // The button still shows because the cursor outlives the failure, so the user can try
        // again.
        QVERIFY(history->loadMoreShown());
        QCOMPARE(m_expiries, expiries);
    }

    void aLostSignInIsTold()
    {
        const TagOnlyAsset tag = tagOnlyAsset(QStringLiteral("dispatch"));
        SimClient client(sim(), QStringLiteral("dispatch"));
        auto history = open(client, tag);
        // The session ends on the simulator's side while the client still holds its cookie, so the
        // client learns of it only from the reply.
        QVERIFY(sim().control().expireSession(client.cookies.sessionId));
        history->start();
        QVERIFY(waitUntil([&] { return settled(*history); }, 10000));
        QVERIFY(!history->error().isEmpty());
        QCOMPARE(m_expiries, 1);
        // An empty list after a failure says nothing about the asset, so the empty notice stays
        // hidden.
        QVERIFY(!history->emptyShown());
    }

    void anAssetOutOfScopeIsNotFound()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        // The client id is one the account does see, so only the asset id can cause the refusal.
        TagOnlyAsset outside{QStringLiteral("2147483000"), tagOnlyAsset(QStringLiteral("dispatch")).clientId};
        auto history = open(client, outside);
        history->start();
        QVERIFY(waitUntil([&] { return settled(*history); }, 10000));
        // The platform sent no text of its own.
        QCOMPARE(history->error(), u"Could not load map data (HTTP 404)."_qs);
        QVERIFY(history->sightings().isEmpty());
    }

    void aNewRangeDropsTheOldLoad()
    {
        const TagOnlyAsset tag = tagOnlyAsset(QStringLiteral("dispatch"));
        SimClient client(sim(), QStringLiteral("dispatch"));
        auto history = open(client, tag);
        // The delay must be set before `start`, so that the month's request is still open when the
        // new range is chosen.
        sim().control().delayEndpoint(historyPath, 400);
        history->start();
        const QDate today = QDateTime::currentDateTime().toTimeZone(brisbaneZone).date();
        // Reversed and out-of-bounds ranges are refused.
        QVERIFY(!history->chooseRange(today, today.addDays(-1)));
        // One day before 1 January 2000, the first day the range picker offers.
        QVERIFY(!history->chooseRange(QDate(1999, 12, 31), today));
        // A refused range must not reach the callback either, or its owner would hold a window
        // that is not loaded.
        QVERIFY(m_windows.isEmpty());
        // A day long ago, with nothing in it, replaces the slow month.
        QVERIFY(history->chooseRange(today.addDays(-200), today.addDays(-200)));
        QCOMPARE(m_windows.size(), 1);
        QCOMPARE(m_windows.front().start(), AssetHistoryWindow::forDay(today.addDays(-200), brisbaneZone).start());
        QCOMPARE(m_windows.front().end(), AssetHistoryWindow::forDay(today.addDays(-200), brisbaneZone).end());
        QCOMPARE(history->rangeLabel(), enau::numericDate(today.addDays(-200)));
        QVERIFY(waitUntil([&] { return settled(*history); }, 10000));
        // The slow month's reply comes back after the empty day's and changes nothing.
        QVERIFY(waitUntil([&] { return client.network.finished(historyPath) == 2; }, 10000));
        // The request counts as finished in the network layer; the pause lets the event loop
        // deliver any late result to the state before the checks.
        QTest::qWait(50);
        QVERIFY(history->sightings().isEmpty());
        QVERIFY(history->emptyShown());
    }

    void theRangeIsPickedAsAFirstAndALastDay()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        auto history = open(client, tagOnlyAsset(QStringLiteral("dispatch")));
        history->start();
        // With the first load over, `loading()` further down can only come from the newly picked
        // range.
        QVERIFY(waitUntil([&] { return settled(*history); }, 10000));
        HistoryDayPicker& picker = *history->dayPicker();
        const QDate today = QDateTime::currentDateTime().toTimeZone(brisbaneZone).date();
        history->pickRange();
        QVERIFY(picker.isOpen());
        QCOMPARE(picker.helpText(), u"First day"_qs);
        QCOMPARE(picker.first(), QDate(2000, 1, 1));
        QCOMPARE(picker.last(), QDate(2200, 12, 31));
        // The picker opens on the current window's first day, and the second step below on its
        // last.
        QCOMPARE(picker.selected(), today.addDays(-31));
        QVERIFY(picker.choose(today.addDays(-3)));
        // The last day is picked from the first one on.
        QVERIFY(waitUntil([&] { return picker.isOpen(); }, 5000));
        QCOMPARE(picker.helpText(), u"Last day"_qs);
        QCOMPARE(picker.first(), today.addDays(-3));
        QCOMPARE(picker.selected(), today);
        // The day before the chosen first day is refused and the picker stays open, so the next
        // choice still counts.
        QVERIFY(!picker.choose(today.addDays(-4)));
        // The first day alone changes nothing; the window is announced only with the last day.
        QVERIFY(m_windows.isEmpty());
        QVERIFY(picker.choose(today.addDays(-1)));
        QCOMPARE(m_windows.size(), 1);
        QCOMPARE(m_windows.front().start(), AssetHistoryWindow::forDay(today.addDays(-3), brisbaneZone).start());
        QCOMPARE(m_windows.front().end(), AssetHistoryWindow::forDay(today.addDays(-1), brisbaneZone).end());
        QVERIFY(history->loading());
        QVERIFY(waitUntil([&] { return settled(*history); }, 10000));
        const sim::SimRequest sent = sim().control().lastRequest(historyPath);
        QCOMPARE(sent.query.queryItemValue(u"start"_qs, QUrl::FullyDecoded),
                 isoUtcText(AssetHistoryWindow::forDay(today.addDays(-3), brisbaneZone).start()));
        // The last day picked is yesterday, so the end sent is the midnight at which today starts.
        QCOMPARE(sent.query.queryItemValue(u"end"_qs, QUrl::FullyDecoded),
                 isoUtcText(AssetHistoryWindow::forDay(today, brisbaneZone).start()));
    }

    // A zoom of -1 means that no exact zoom is expected, only one closer than the start and no
    // closer than 16.
    void theCameraFitsTheSightings_data()
    {
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("latitude");
        QTest::newRow("no place leaves the camera") << QByteArray(R"([{"latitude":null}])") << 4.0 << -25.0;
        // a and b share one point and c has no valid place, so three sightings count as one place
        // and get zoom 16.
        QTest::newRow("one place at street level")
            << QByteArray(R"([{"id":"a"},{"id":"b"},{"id":"c","latitude":91}])") << 16.0 << -27.5;
        // The middle of -27.5 and -27.6 is -27.55.
        QTest::newRow("several places are fitted") << QByteArray(R"([{"id":"a"},{"id":"b","latitude":-27.6}])")
                                                   << -1.0 << -27.55;
    }

    void theCameraFitsTheSightings()
    {
        QFETCH(QByteArray, items);
        QFETCH(double, zoom);
        QFETCH(double, latitude);
        Json list = Json::array();
        // Each change is written back to text because `sightingJson` takes text; the temporary
        // bytes live until that call has returned.
        for (const Json& extra : decodeJson(items))
            list.push_back(sightingJson(encodeJson(extra).constData()));
        SimClient client(sim(), QStringLiteral("dispatch"));
        MapView map;
        // The fit depends on the view's size, so it is set before the history is attached.
        map.setSize(QSizeF(800, 600));
        const auto history = openOnMap(client, map, list);
        QVERIFY(history);
        QVERIFY2(std::abs(map.latitude() - latitude) < 0.01, qPrintable(QString::number(map.latitude())));
        if (zoom > 0)
            QCOMPARE(map.zoom(), zoom);
        else
            QVERIFY2(map.zoom() > 4 && map.zoom() <= 16, qPrintable(QString::number(map.zoom())));
    }

    void aSelectionWithoutAPlaceLeavesTheCamera()
    {
        const Json list = Json::array({sightingJson(R"({"id":"far"})"),
                                       sightingJson(R"({"id":"nofix","latitude":null,"rssi_dbm":null})")});
        SimClient client(sim(), QStringLiteral("dispatch"));
        MapView map;
        map.setSize(QSizeF(800, 600));
        const auto history = openOnMap(client, map, list);
        QVERIFY(history);
        // Moves away from where the load fitted the camera, so that staying put and moving can be
        // told apart below.
        map.moveTo(-33.0, 151.0, 10);

        history->select(u"nofix"_qs);
        QCOMPARE(history->selectedId(), std::optional<QString>(u"nofix"_qs));
        QVERIFY(history->selectionShown());
        QCOMPARE(history->selectionTitle(), u"Ute 4"_qs);
        // No signal: nothing after the time.
        QVERIFY(!history->selectionText().contains(u"dBm"));
        QCOMPARE(map.latitude(), -33.0);
        // Rows keep the order of the page, so nofix is the second one.
        QCOMPARE(history->rows().at(1).toMap().value(u"selected"_qs).toBool(), true);
        QCOMPARE(history->rows().at(0).toMap().value(u"selected"_qs).toBool(), false);

        history->select(u"far"_qs);
        QVERIFY(history->selectionText().endsWith(u" · -67 dBm"));
        // Selecting a sighting with a place centres on it and goes from zoom 10 to street level.
        QCOMPARE(map.zoom(), 16.0);
        QVERIFY(std::abs(map.latitude() - -27.5) < 1e-6);
        history->clearSelection();
        QVERIFY(!history->selectionShown());
    }

    void aTileFailureIsShownOnce()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        auto history = open(client, tagOnlyAsset(QStringLiteral("dispatch")));
        // The history is never started, so no load can add to the signals counted here.
        QSignalSpy changes(history.get(), &BeaconLocationHistoryState::changed);
        history->reportTileError();
        history->reportTileError();
        QVERIFY(!history->tilesFailed()); // after the frame
        // Without a frame source each report is a queued call: run both.
        QCoreApplication::sendPostedEvents(history.get(), QEvent::MetaCall);
        QVERIFY(history->tilesFailed());
        // The second report finds the failure already set and emits nothing, so a map full of
        // failing tiles does not redraw the screen for each.
        QCOMPARE(changes.size(), 1);
    }

private:
    // Exact counts matter: a lost sign-in must be told once, not once per failed step.
    int m_expiries = 0;
    QList<AssetHistoryWindow> m_windows;
};

// The class is visible only in this source file, so callers get it as a QObject that they own and
// can hand to Qt Test.
std::unique_ptr<QObject> makeBeaconLocationHistoryTest()
{
    return std::make_unique<BeaconLocationHistoryTest>();
}

} // namespace vantorel

#include "test_beacon_location_history.moc"
