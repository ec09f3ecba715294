// The asset pre-start frame and the asset's history pages as state objects: the history list's
// page rules, failures and tiles, the detail's checks, and the frame's strip, history client,
// access watch and opening against the simulator over real TLS.
#include "prestart_live_screens_tests.h"

#include "asset_overview_sim.h"

#include "auth/test_support.h"
#include "core/json.h"
#include "core/one_shot.h"
#include "live_map/task_runner.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/api/online_prestart_models.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/cache/cache_db.h"
#include "prestart/cache/sync_snapshot.h"
#include "prestart_screens/overview/asset_prestart_history_screen.h"
#include "prestart_screens/overview/asset_prestart_overview.h"
#include "sim/online_prestart_ledger.h"
#include "sim/platform_simulator.h"
#include "support/core/scoped_time_zone.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vantorel {

using testing::waitUntil;

namespace {

// Compared with the screens' texts character by character; the apostrophe in the two texts that
// say “asset’s” is the curly one.
const QString overviewTestGeneral = QStringLiteral("Could not load pre-start history. Please try again.");
const QString overviewTestOffline = QStringLiteral("Pre-start history unavailable offline. Connect and try again.");
const QString overviewTestConnect = QStringLiteral("Connect to the platform to view this asset’s pre-start history.");
const QString overviewTestSignIn = QStringLiteral("Sign in again to view this asset’s pre-start history.");

/// An entry of asset 42's history as the list reads it.
Json overviewTestEntry(qint64 id)
{
    // Without changes this reads as a passed pre-start; its start, 08:07 UTC, is 18:07 in the
    // Brisbane zone the tests set.
    return Json{{"id", id},
                {"asset_id", 42},
                {"outcome", "success"},
                {"has_reported_issues", false},
                {"operator_name", "Sam Reyes"},
                {"operator_source", "user"},
                {"in_use", false},
                {"is_on_hire_checklist", false},
                {"start_datetime", "2024-03-05T08:07:00Z"}};
}

// `next` is a Json rather than a string so that a row can also send null, an empty text or a
// number as the cursor.
Json overviewTestPage(std::initializer_list<qint64> ids, Json next)
{
    Json results = Json::array();
    for (const qint64 id : ids)
        results.push_back(overviewTestEntry(id));
    return Json{{"results", results}, {"next_cursor", std::move(next)}};
}

/// Page readers that answer from a queue the test fills (a value or a failure each) and note
/// what they were asked; with `hold` set, each read waits for the test to settle it.
struct OverviewTestReader
{
    // Each read takes one entry and calls it inside the coroutine, so a queued failure is thrown
    // where a real one would be. The queue must hold an entry for each read: front() on an empty
    // deque is undefined.
    std::deque<std::function<Json()>> pages;
    std::deque<std::function<Json()>> details;
    // Noted when a read starts, so failed and unanswered reads count too; an empty optional is a
    // read of the first page.
    QList<std::optional<QString>> cursors;
    QList<int> limits;
    QList<qint64> detailIds;
    bool hold = false;
    // Copies of a OneShot share one result: the test settles the copy here and the read waiting on
    // its own copy goes on.
    std::vector<OneShot<Json>> held;
    /// How many held reads have gone back to their reader, answered or failed.
    int settledHeld = 0;

    void answer(Json page) { pages.push_back([page] { return page; }); }
    template <typename E>
    void fail(E error)
    {
        // The error is copied into the entry and thrown with its own type, so the screen can tell
        // an OnlinePrestartException from other exceptions.
        pages.push_back([error]() -> Json { throw error; });
    }

    // The page and detail readers point back to this object, so it must outlive the screen; the
    // tests declare it first.
    AssetPrestartHistoryReaders readers()
    {
        AssetPrestartHistoryReaders readers;
        readers.loadPage = [this](std::optional<QString> cursor, int limit) -> QCoro::Task<Json> {
            cursors.append(cursor);
            limits.append(limit);
            // A held read leaves `pages` alone, so a test that holds needs no queued pages.
            if (hold) {
                OneShot<Json> shot;
                held.push_back(shot);
                // Its destructor runs when the wait ends, by a value or by an exception, so both
                // kinds of late answer are counted.
                struct Settled
                {
                    int& count;
                    ~Settled() { ++count; }
                } settled{settledHeld};
                co_return co_await shot;
            }
            // Copied and popped before the call, so an entry that throws is used up and the next
            // read gets the next one.
            const std::function<Json()> next = pages.front();
            pages.pop_front();
            co_return next();
        };
        readers.loadDetail = [this](qint64 id) -> QCoro::Task<Json> {
            detailIds.append(id);
            const std::function<Json()> next = details.front();
            details.pop_front();
            co_return next();
        };
        readers.loadMedia = [](QString) -> QCoro::Task<QByteArray> { co_return QByteArray("image"); };
        return readers;
    }
};

/// How a failures row makes the next page read fail.
using OverviewTestFailure = std::function<void(OverviewTestReader&)>;

// False when the screen is still loading after 5 seconds, which fails the QVERIFY around it.
bool overviewTestSettled(AssetPrestartHistoryScreen& screen)
{
    return waitUntil([&] { return !screen.loading(); }, 5000);
}

// Keeps the order of the list, so a comparison checks the order as well as the ids.
QList<qint64> overviewTestIds(const AssetPrestartHistoryScreen& screen)
{
    QList<qint64> ids;
    for (const Json& entry : screen.entryObjects())
        ids.append(entry.at("id").get<qint64>());
    return ids;
}

} // namespace

/// The asset history list and detail over readers the test answers.
class AssetHistoryScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testing::ScopedTimeZone> m_zone;

private slots:
    // Brisbane is ten hours ahead of UTC all year, with no daylight saving, so the expected local
    // times hold in any month.
    void initTestCase() { m_zone = std::make_unique<testing::ScopedTimeZone>("Australia/Brisbane"); }
    void cleanupTestCase() { m_zone.reset(); }

    // The first page alone: what the list shows of it.
    void firstPage_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QList<qint64>>("shown");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("more");
        // Only a page that was read well and holds nothing counts as empty; the failing rows below
        // expect `empty` to be false.
        QTest::newRow("an empty first page") << QByteArray(R"({"results": [], "next_cursor": null})")
                                             << QList<qint64>{} << QString() << true << false;
        QTest::newRow("two entries and a next page") << encodeJson(overviewTestPage({12, 11}, "c1"))
                                                     << QList<qint64>{12, 11} << QString() << false << true;
        // A missing next_cursor ends the list just as null does, and an entry needs no more than
        // its two ids to be listed.
        QTest::newRow("the last page without next_cursor")
            << QByteArray(R"({"results": [{"id": 3, "asset_id": 42}]})") << QList<qint64>{3} << QString() << false
            << false;
        QTest::newRow("no results list") << QByteArray(R"({"results": {"id": 3}, "next_cursor": null})")
                                         << QList<qint64>{} << overviewTestGeneral << false << false;
        // Nothing of a bad page is kept: entry 3 is in order, yet it goes with entry 2 of asset
        // 43.
        QTest::newRow("a result for another asset fails the page")
            << QByteArray(R"({"results": [{"id": 3, "asset_id": 42}, {"id": 2, "asset_id": 43}], "next_cursor": null})")
            << QList<qint64>{} << overviewTestGeneral << false << false;
        // "3" is not turned into a number; the whole page fails.
        QTest::newRow("an id in text") << QByteArray(R"({"results": [{"id": "3", "asset_id": 42}], "next_cursor": null})")
                                       << QList<qint64>{} << overviewTestGeneral << false << false;
        QTest::newRow("an id repeated within the page")
            << QByteArray(R"({"results": [{"id": 3, "asset_id": 42}, {"id": 3, "asset_id": 42}], "next_cursor": null})")
            << QList<qint64>{} << overviewTestGeneral << false << false;
        // An empty text is not taken as the end of the list; it fails the page, though entry 12 is
        // in order.
        QTest::newRow("an empty next cursor") << encodeJson(overviewTestPage({12}, ""))
                                              << QList<qint64>{} << overviewTestGeneral << false << false;
        QTest::newRow("a next cursor that is not text") << encodeJson(overviewTestPage({12}, 7))
                                                        << QList<qint64>{} << overviewTestGeneral << false << false;
    }
    void firstPage()
    {
        QFETCH(QByteArray, page);
        QFETCH(QList<qint64>, shown);
        QFETCH(QString, error);
        QFETCH(bool, empty);
        QFETCH(bool, more);
        OverviewTestReader reader;
        reader.answer(decodeJson(page));
        AssetPrestartHistoryScreen screen(42, QStringLiteral("EX-42"), reader.readers(), {});
        // True before load() is called, so a page shown in between does not look like an empty
        // history.
        QVERIFY(screen.loading());
        screen.load();
        QVERIFY(overviewTestSettled(screen));
        QCOMPARE(overviewTestIds(screen), shown);
        QCOMPARE(screen.errorText(), error);
        QCOMPARE(screen.showEmpty(), empty);
        QCOMPARE(screen.showLoadMore(), more);
        // One read, with no cursor: a page that fails is not asked for again by itself.
        QCOMPARE(reader.cursors, QList<std::optional<QString>>{std::nullopt});
        QCOMPARE(reader.limits, QList<int>{25});
    }

    // A later page that breaks a rule: the entries already shown stay, "Load more" goes.
    void laterPage_data()
    {
        // The first page is the same in each row, entries 12 and 11 with cursor c1; a row gives
        // what follows it.
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QByteArray>("third");
        QTest::addColumn<QList<qint64>>("shown");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("more");
        QTest::newRow("the last page") << encodeJson(overviewTestPage({10, 9}, nullptr)) << QByteArray()
                                       << QList<qint64>{12, 11, 10, 9} << QString() << false;
        // Reading on with c1 would bring the same page again, so the answer to c1 may not name c1;
        // entry 10 is dropped with it.
        QTest::newRow("a cursor equal to the one sent") << encodeJson(overviewTestPage({10}, "c1")) << QByteArray()
                                                        << QList<qint64>{12, 11} << overviewTestGeneral << false;
        // The second page answers c1 with c2 and entry 10 stays. The third answers c2 with c1,
        // which differs from the cursor just sent but was used before, so entry 9 is dropped.
        QTest::newRow("a cursor received before") << encodeJson(overviewTestPage({10}, "c2"))
                                                  << encodeJson(overviewTestPage({9}, "c1"))
                                                  << QList<qint64>{12, 11, 10} << overviewTestGeneral << false;
        // Ids are checked against the entries already shown: 12 came with the first page, so the
        // new entry 10 is lost along with it.
        QTest::newRow("an id of the first page again") << encodeJson(overviewTestPage({10, 12}, nullptr)) << QByteArray()
                                                       << QList<qint64>{12, 11} << overviewTestGeneral << false;
        QTest::newRow("a result for another asset")
            << QByteArray(R"({"results": [{"id": 10, "asset_id": 7}], "next_cursor": null})") << QByteArray()
            << QList<qint64>{12, 11} << overviewTestGeneral << false;
    }
    void laterPage()
    {
        QFETCH(QByteArray, second);
        QFETCH(QByteArray, third);
        QFETCH(QList<qint64>, shown);
        QFETCH(QString, error);
        QFETCH(bool, more);
        OverviewTestReader reader;
        reader.answer(overviewTestPage({12, 11}, "c1"));
        reader.answer(decodeJson(second));
        if (!third.isEmpty())
            reader.answer(decodeJson(third));
        AssetPrestartHistoryScreen screen(42, QStringLiteral("EX-42"), reader.readers(), {});
        screen.load();
        QVERIFY(overviewTestSettled(screen));
        screen.loadMore();
        QVERIFY(overviewTestSettled(screen));
        if (!third.isEmpty()) {
            // The second page must have been accepted, or the third would never be read.
            QVERIFY(screen.showLoadMore());
            screen.loadMore();
            QVERIFY(overviewTestSettled(screen));
        }
        QCOMPARE(overviewTestIds(screen), shown);
        QCOMPARE(screen.errorText(), error);
        QCOMPARE(screen.showLoadMore(), more);
        QCOMPARE(reader.cursors.at(1), std::optional<QString>(QStringLiteral("c1")));
        // After a failure there is nothing more to load until a reload from the first page.
        const qsizetype asked = reader.cursors.size();
        // No page is queued by now, so the count of cursors must stay as it is; the row with the
        // last page comes through here too.
        screen.loadMore();
        QCOMPARE(reader.cursors.size(), asked);
    }

    // How a failed read of the second page leaves the list and what it says.
    void failures_data()
    {
        QTest::addColumn<OverviewTestFailure>("failWith");
        QTest::addColumn<bool>("emptied");
        QTest::addColumn<QString>("error");
        using Fail = OverviewTestFailure;
        // Builds a row's failure: the message, HTTP status and error code the platform gave, and
        // whether it was out of reach.
        const auto online = [](const char* detail, std::optional<int> status, std::optional<QString> code,
                               bool offline = false) -> Fail {
            const OnlinePrestartException error(QString::fromUtf8(detail), status, code, false, offline);
            return [error](OverviewTestReader& reader) { reader.fail(error); };
        };
        // Offline replaces the exception's own message with the screen's text and keeps the
        // entries.
        QTest::newRow("unreachable") << online("Could not reach the platform.", std::nullopt, std::nullopt, true)
                                     << false << overviewTestOffline;
        // 401 and 403 empty the list with no error code needed, and the platform's own message is
        // shown.
        QTest::newRow("status 401") << online("Sign in to view your completed pre-starts.", 401, std::nullopt) << true
                                    << QStringLiteral("Sign in to view your completed pre-starts.");
        QTest::newRow("status 403") << online("Not yours.", 403, std::nullopt) << true << QStringLiteral("Not yours.");
        // Here the code alone decides, as there is no HTTP status.
        QTest::newRow("account_changed") << online("Your account changed.", std::nullopt, QStringLiteral("account_changed"))
                                         << true << QStringLiteral("Your account changed.");
        // Status 400 comes with a code that empties the list; the 500 row further down has another
        // code and keeps it.
        QTest::newRow("web_session") << online("Sign in again.", 400, QStringLiteral("web_session")) << true
                                     << QStringLiteral("Sign in again.");
        QTest::newRow("pin_required") << online("Enter your PIN again.", 400, QStringLiteral("pin_required")) << true
                                      << QStringLiteral("Enter your PIN again.");
        QTest::newRow("screen_locked") << online("The screen is locked.", 423, QStringLiteral("screen_locked")) << true
                                       << QStringLiteral("The screen is locked.");
        QTest::newRow("another refusal") << online("Pre-start request failed (HTTP 500).", 500, QStringLiteral("oops"))
                                         << false << QStringLiteral("Pre-start request failed (HTTP 500).");
        // What the exception says, "socket gone", is not shown; the general text takes its place.
        QTest::newRow("any other failure")
            << Fail([](OverviewTestReader& reader) { reader.fail(std::runtime_error("socket gone")); }) << false
            << overviewTestGeneral;
    }
    void failures()
    {
        QFETCH(OverviewTestFailure, failWith);
        QFETCH(bool, emptied);
        QFETCH(QString, error);
        OverviewTestReader reader;
        reader.answer(overviewTestPage({12, 11}, "c1"));
        // Queued between the first page and the retry's page, so it meets the second read.
        failWith(reader);
        reader.answer(overviewTestPage({12}, nullptr));
        AssetPrestartHistoryScreen screen(42, QStringLiteral("EX-42"), reader.readers(), {});
        screen.load();
        QVERIFY(overviewTestSettled(screen));
        screen.loadMore();
        QVERIFY(overviewTestSettled(screen));
        QCOMPARE(overviewTestIds(screen), (emptied ? QList<qint64>{} : QList<qint64>{12, 11}));
        // Both forms of the list have to be emptied or kept together.
        QCOMPARE(screen.entries().size(), emptied ? 0 : 2);
        QCOMPARE(screen.errorText(), error);
        QVERIFY(!screen.showLoadMore());
        // A list emptied by a failure shows its error and does not claim that the asset has no
        // history.
        QVERIFY(!screen.showEmpty());
        // Retry starts again from the first page.
        screen.load();
        QVERIFY(overviewTestSettled(screen));
        QCOMPARE(reader.cursors.last(), std::optional<QString>());
        // Entry 12 was shown before the reload and is accepted again, so a reload forgets the
        // earlier ids instead of calling it a repeat.
        QCOMPARE(overviewTestIds(screen), QList<qint64>{12});
        QCOMPARE(screen.errorText(), QString());
    }

    // A pull-down during a load starts a new one; the first one's answer is dropped.
    void aNewerLoadReplacesTheOneInFlight()
    {
        OverviewTestReader reader;
        reader.hold = true;
        AssetPrestartHistoryScreen screen(42, QStringLiteral("EX-42"), reader.readers(), {});
        screen.load();
        screen.load();
        // No event loop runs between the two calls, so both reads begin inside load() itself and
        // wait side by side.
        QCOMPARE(reader.held.size(), size_t(2));
        reader.held.at(1).set(overviewTestPage({8}, nullptr));
        QVERIFY(overviewTestSettled(screen));
        // The older read answers last, with other entries and a cursor; none of it may reach the
        // list.
        reader.held.at(0).set(overviewTestPage({12, 11}, "c1"));
        // loading() is already false after the newer answer, so it cannot show when the older one
        // has come through; the count can.
        QVERIFY(waitUntil([&] { return reader.settledHeld == 2; }, 5000));
        QCOMPARE(overviewTestIds(screen), QList<qint64>{8});
        QVERIFY(!screen.showLoadMore());
        QVERIFY(!screen.loading());
        // A failure of a superseded load is dropped as well.
        screen.load();
        screen.load();
        // Reads 2 and 3 belong to this second pair; 3 is the newer one.
        reader.held.at(3).set(overviewTestPage({7}, nullptr));
        QVERIFY(overviewTestSettled(screen));
        reader.held.at(2).fail(std::make_exception_ptr(std::runtime_error("late")));
        QVERIFY(waitUntil([&] { return reader.settledHeld == 4; }, 5000));
        QCOMPARE(overviewTestIds(screen), QList<qint64>{7});
        QCOMPARE(screen.errorText(), QString());
    }

    void tiles_data()
    {
        QTest::addColumn<QByteArray>("changes");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("operatorName");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("passed") << QByteArray("{}") << "Passed" << "#1E8449" << false << "Sam Reyes"
                                << "Passed · 05/03/2024 18:07" << QStringList{};
        QTest::newRow("issues reported") << QByteArray(R"({"has_reported_issues": true})") << "Issues reported"
                                         << "#B9770E" << true << "Sam Reyes" << "Issues reported · 05/03/2024 18:07"
                                         << QStringList{};
        // The outcome takes precedence for label and colour, while the warning follows
        // has_reported_issues alone, as the row without issues shows.
        QTest::newRow("failed with issues") << QByteArray(R"({"outcome": "failed", "has_reported_issues": true})")
                                            << "Failed" << "#C0392B" << true << "Sam Reyes"
                                            << "Failed · 05/03/2024 18:07" << QStringList{};
        QTest::newRow("failed without issues") << QByteArray(R"({"outcome": "failed"})") << "Failed" << "#C0392B"
                                               << false << "Sam Reyes" << "Failed · 05/03/2024 18:07" << QStringList{};
        QTest::newRow("no operator name") << QByteArray(R"({"operator_name": ""})") << "Passed" << "#1E8449" << false
                                          << "Unknown operator" << "Passed · 05/03/2024 18:07" << QStringList{};
        // An unreadable time leaves its part of the summary blank but keeps the separator; a null
        // name is treated like an empty one.
        QTest::newRow("operator name absent, time unreadable")
            << QByteArray(R"({"operator_name": null, "start_datetime": "yesterday"})") << "Passed" << "#1E8449" << false
            << "Unknown operator" << "Passed · " << QStringList{};
        // The notes have a fixed order of their own: in_use comes first among the changes and its
        // note comes last.
        QTest::newRow("every note, in order")
            << QByteArray(R"({"in_use": true, "operator_source": "guest", "is_on_hire_checklist": true})") << "Passed"
            << "#1E8449" << false << "Sam Reyes" << "Passed · 05/03/2024 18:07"
            << QStringList{"On-hire checklist", "Signed in as a guest", "Still in use"};
    }
    void tiles()
    {
        QFETCH(QByteArray, changes);
        QFETCH(QString, label);
        QFETCH(QString, colour);
        QFETCH(bool, warning);
        QFETCH(QString, operatorName);
        QFETCH(QString, summary);
        QFETCH(QStringList, notes);
        Json entry = overviewTestEntry(5);
        // update() overwrites whole fields and stores null as a value, so the row with a null name
        // tests null and not a missing key.
        entry.update(decodeJson(changes));
        const QVariantMap tile = AssetPrestartHistoryScreen::tile(entry);
        QCOMPARE(tile.value("label").toString(), label);
        QCOMPARE(tile.value("colour").toString(), colour);
        QCOMPARE(tile.value("warning").toBool(), warning);
        QCOMPARE(tile.value("operatorName").toString(), operatorName);
        QCOMPARE(tile.value("summary").toString(), summary);
        QCOMPARE(tile.value("notes").toStringList(), notes);
    }

    // The list pads every part of its times; the frame's strip pads neither day nor month.
    void times_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("strip");
        QTest::newRow("UTC, converted to local") << "2024-03-05T08:07:00Z" << "05/03/2024 18:07" << "5/3/2024 · 18:07";
        // 23:30 at 05:30 behind UTC is 05:00 UTC on the 24th, which is 15:00 in Brisbane; the
        // fraction of a second is left out.
        QTest::newRow("an offset of its own") << "2024-11-23T23:30:00.250-05:30" << "24/11/2024 15:00"
                                              << "24/11/2024 · 15:00";
        // 14:05 UTC plus ten hours is 00:05 on the next day, and here also in the next month.
        QTest::newRow("past midnight locally") << "2024-01-31T14:05:00+00:00" << "01/02/2024 00:05"
                                               << "1/2/2024 · 00:05";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("unreadable") << "05/03/2024" << "" << "";
    }
    void times()
    {
        QFETCH(QString, text);
        QFETCH(QString, list);
        QFETCH(QString, strip);
        QCOMPARE(AssetPrestartHistoryScreen::when(text), list);
        QCOMPARE(AssetPrestartOverviewState::when(text), strip);
    }

    // The detail keeps only the record of the entry and asset it was opened for.
    void detail_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("error");
        QTest::newRow("its record") << QByteArray(R"({"id": 12, "asset_id": 42, "answers": []})") << true << QString();
        // Both ids have to match: this row has the right asset and the next one the right entry.
        QTest::newRow("another entry") << QByteArray(R"({"id": 13, "asset_id": 42, "answers": []})") << false
                                       << overviewTestGeneral;
        QTest::newRow("another asset") << QByteArray(R"({"id": 12, "asset_id": 41, "answers": []})") << false
                                       << overviewTestGeneral;
        // The digits are right, but ids in text are refused as they are in the list.
        QTest::newRow("ids in text") << QByteArray(R"({"id": "12", "asset_id": "42"})") << false << overviewTestGeneral;
        QTest::newRow("not an object") << QByteArray("[]") << false << overviewTestGeneral;
    }
    void detail()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, kept);
        QFETCH(QString, error);
        OverviewTestReader reader;
        reader.details.push_back([record] { return decodeJson(record); });
        // The answer for the retry, good in each row, so a failed record has to give way to it.
        reader.details.push_back([] { return Json{{"id", 12}, {"asset_id", 42}}; });
        AssetPrestartHistoryDetailScreen screen(42, 12, reader.readers(), {});
        // As with the list, loading() holds from the start and not from load().
        QVERIFY(screen.loading());
        screen.load();
        QVERIFY(waitUntil([&] { return !screen.loading(); }, 5000));
        // A refused record is not asked for again until load() is called.
        QCOMPARE(reader.detailIds, QList<qint64>{12});
        QCOMPARE(screen.hasRecord(), kept);
        QCOMPARE(screen.errorText(), error);
        if (kept)
            QCOMPARE(screen.record().value("id").toLongLong(), 12);
        // Retry asks again.
        screen.load();
        QVERIFY(waitUntil([&] { return !screen.loading(); }, 5000));
        QCOMPARE(reader.detailIds, (QList<qint64>{12, 12}));
        // Also for the rows that failed at first: the retry brings the record and clears the
        // error.
        QVERIFY(screen.hasRecord());
        QCOMPARE(screen.errorText(), QString());
    }

    void detailFailures_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("error");
        QTest::newRow("unreachable") << true << overviewTestOffline;
        QTest::newRow("refused") << false << QStringLiteral("Your account changed. Reopen this asset’s pre-starts.");
    }
    void detailFailures()
    {
        QFETCH(bool, offline);
        QFETCH(QString, error);
        OverviewTestReader reader;
        // Both rows throw the same exception but for `offline`, and that flag wins over the
        // message and the code.
        const OnlinePrestartException failure(QStringLiteral("Your account changed. Reopen this asset’s pre-starts."),
                                              std::nullopt, QStringLiteral("account_changed"), false, offline);
        reader.details.push_back([failure]() -> Json { throw failure; });
        AssetPrestartHistoryDetailScreen screen(42, 12, reader.readers(), {});
        screen.load();
        QVERIFY(waitUntil([&] { return !screen.loading(); }, 5000));
        QVERIFY(!screen.hasRecord());
        QCOMPARE(screen.errorText(), error);
    }
};

/// The asset's pre-start frame against the simulator: its strip, its history client, the
/// watch on access and the opening of history pages.
class AssetOverviewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testing::ScopedTimeZone> m_zone;
    testing::AssetOverviewSim m_platform;
    // These references name parts of m_platform, so it must be declared before them. This one
    // refers to the pointer itself, so it follows whatever fixture that pointer holds later.
    std::unique_ptr<testing::SimulatorFixture>& m_sim = m_platform.sim;
    qint64& m_websiteUserId = m_platform.websiteUserId;
    QString& m_operatorName = m_platform.operatorName;
    QList<CachedAsset>& m_assets = m_platform.assets;

    /// An asset of the fleet whose history no test has touched, with `clean` pre-starts
    /// without issues and `withIssues` that reported issues over the last hours; the history
    /// ids of the ones with issues, newest first.
    QList<int> freshAsset(CachedAsset& asset, int clean, int withIssues)
    {
        QList<int> issues;
        // The lambda writes to locals by reference that are read right after, so this relies on
        // run() coming back only when it has finished.
        m_sim->control().run([&](sim::PlatformSimulator& platform) {
            asset = m_platform.untouched(platform);
            // Id 0 means that no untouched asset was found; the tests check `asset.id > 0` before
            // they go on.
            if (asset.id == 0)
                return;
            const qint64 now = platform.clock().nowMs();
            for (int i = 0; i < clean + withIssues; ++i) {
                sim::SimOnlinePrestart prestart;
                prestart.assetId = int(asset.id);
                prestart.websiteUserId = int(m_websiteUserId);
                // Starts lie one hour apart going back from now, and each pre-start lasts ten
                // minutes, so none overlap. The first one added is the newest.
                prestart.startMs = now - (i + 1) * 3600000;
                prestart.endMs = prestart.startMs + 600000;
                prestart.signedOut = true;
                // An answer of false is a reported issue. With 1 clean and 3 with issues, i = 0, 1
                // and 2 answer false and i = 3 answers true, so the oldest is the clean one.
                sim::SimOnlinePrestartAnswer answer;
                answer.questionTitle = QStringLiteral("Tyres");
                // The newest ones reported issues.
                answer.answer = i >= withIssues;
                prestart.answers = {answer};
                const int id = platform.onlinePrestarts().add(prestart).id;
                if (i < withIssues)
                    issues.append(id);
            }
        });
        return issues;
    }

    qint64 startOf(int historyId)
    {
        qint64 start = 0;
        m_sim->control().run([&](sim::PlatformSimulator& platform) {
            // The result is dereferenced at once, so `historyId` has to be one that freshAsset()
            // returned.
            start = platform.onlinePrestarts().byId(historyId)->startMs;
        });
        return start;
    }

    QString historyPath(const CachedAsset& asset) const
    {
        return QStringLiteral("/api/v1/prestart/online/assets/%1/history/").arg(asset.id);
    }

    // The count runs on through the whole class, so a test notes it beforehand and compares the
    // difference.
    int requests(const QString& path) { return m_sim->control().requestCount(path); }

    // The usual case: signed in, connected and with the strip on. Tests change single fields of
    // it, such as `historyReady` or `onlineApi`.
    AssetPrestartOverviewInputs inputsFor(const CachedAsset& asset)
    {
        AssetPrestartOverviewInputs inputs;
        inputs.asset = asset;
        inputs.onlineApi = m_platform.api.get();
        inputs.websiteUserId = m_websiteUserId;
        inputs.historyReady = true;
        inputs.showRecentIssues = true;
        return inputs;
    }

    // Longer than the 5 seconds for the queued readers, since the summary is a request over TLS.
    static bool stripSettled(AssetPrestartOverviewState& overview)
    {
        return waitUntil([&] { return !overview.loading(); }, 15000);
    }

    /// The history page a host was handed, with the hook that shows it until the test closes it.
    struct ShownPages
    {
        // Does not keep a page alive: an entry turns null when its route is deleted.
        QList<QPointer<Route>> pages;
        std::vector<OneShot<>> closes;
        AssetPrestartOverviewInputs::OpenHistoryPage hook()
        {
            // Suspends until the test sets the matching entry of `closes`, and the frame's
            // opening() stays true for that time. Both lists grow together, so index 0 in each is
            // the same page.
            return [this](Route* page) -> QCoro::Task<> {
                pages.append(page);
                OneShot<> closed;
                closes.push_back(closed);
                co_await closed;
            };
        }
        template <typename Screen>
        Screen* screen(int index) const
        {
            // The route carries its screen in a property; the result is null when the page is gone
            // or shows a screen of another type.
            return pages.at(index) ? qobject_cast<Screen*>(pages.at(index)->properties().value("screen").value<QObject*>())
                                   : nullptr;
        }
    };

private slots:
    void initTestCase()
    {
        m_zone = std::make_unique<testing::ScopedTimeZone>("Australia/Brisbane");
        QVERIFY(m_platform.start());
        // One fresh asset goes to each freshAsset() call: three in recentIssues, two in
        // aRebuildForAnotherAssetStartsAgain and one each in withoutTheStrip,
        // signInAgainUntilASyncStoredTheUser and tapsWhileOpeningAreIgnored, eight in all.
        QVERIFY(m_assets.size() >= 8);
    }

    void cleanupTestCase()
    {
        m_platform.stop();
        m_zone.reset();
    }

    // The strip after the summary: the card's lines by the count, nothing without issues.
    void recentIssues_data()
    {
        QTest::addColumn<int>("clean");
        QTest::addColumn<int>("withIssues");
        QTest::addColumn<QString>("strip");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("action");
        // One issue has a headline of its own without a number, and the action speaks of the
        // latest only when there are several.
        QTest::newRow("count 1") << 2 << 1 << "issues" << "A recent pre-start reported issues" << "View answers · ";
        QTest::newRow("count 3") << 1 << 3 << "issues" << "3 recent pre-starts reported issues"
                                 << "View latest answers · ";
        QTest::newRow("count 0") << 2 << 0 << "none" << "" << "";
    }
    void recentIssues()
    {
        QFETCH(int, clean);
        QFETCH(int, withIssues);
        QFETCH(QString, strip);
        QFETCH(QString, headline);
        QFETCH(QString, action);
        CachedAsset asset;
        const QList<int> issues = freshAsset(asset, clean, withIssues);
        QVERIFY(asset.id > 0);
        const int before = requests(historyPath(asset));
        ShownPages shown;
        AssetPrestartOverviewInputs inputs = inputsFor(asset);
        inputs.openHistoryPage = shown.hook();
        AssetPrestartOverviewState overview(inputs, {});
        // Constructing the frame already asks for the summary; nothing else in this test starts
        // it.
        QCOMPARE(overview.strip(), QStringLiteral("checking"));
        QVERIFY(stripSettled(overview));
        QCOMPARE(requests(historyPath(asset)), before + 1);
        QCOMPARE(overview.title(), asset.reference);
        QCOMPARE(overview.strip(), strip);
        QCOMPARE(overview.issuesHeadline(), headline);
        // The operator's name comes from the simulator at run time, so the rows stop at the
        // separator.
        QCOMPARE(overview.issuesAction(), action.isEmpty() ? QString() : action + m_operatorName);
        if (issues.isEmpty()) {
            QCOMPARE(overview.issuesWhen(), QString());
            return;
        }
        // Worked out here from the ledger's own start time, so a wrong zone or padding in the
        // frame's text shows.
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(startOf(issues.first()), QTimeZone(QByteArrayLiteral("Australia/Brisbane")));
        QCOMPARE(overview.issuesWhen(), QStringLiteral("%1/%2/%3 · %4")
                                             .arg(start.date().day())
                                             .arg(start.date().month())
                                             .arg(start.date().year())
                                             .arg(start.toString(QStringLiteral("HH:mm"))));

        // The card opens the newest entry that reported issues, through the same client.
        overview.openLatest();
        QVERIFY(waitUntil([&] { return !shown.pages.isEmpty(); }, 5000));
        // The page is up and the hook still waits, so the frame counts as opening.
        QVERIFY(overview.opening());
        auto* detail = shown.screen<AssetPrestartHistoryDetailScreen>(0);
        QVERIFY(detail);
        QVERIFY(waitUntil([&] { return !detail->loading(); }, 15000));
        QCOMPARE(detail->errorText(), QString());
        QCOMPARE(detail->prestartId(), qint64(issues.first()));
        QCOMPARE(detail->record().value("id").toLongLong(), qint64(issues.first()));
        // Its photos and signature come through the frame's reader too.
        const QString signature = detail->record().value("signature_url").toString();
        // A record may come without a signature, and then there is nothing to load.
        if (!signature.isEmpty()) {
            const QByteArray bytes = testing::finish(detail->readers().loadMedia(signature));
            QVERIFY(!bytes.isEmpty());
        }
        shown.closes.front().set();
        // The frame's coroutine has to end while `shown` and `overview`, both locals, still exist.
        QVERIFY(waitUntil([&] { return !overview.opening(); }, 5000));
    }

    // Switched off: no summary request, no strip; the history button still works.
    void withoutTheStrip()
    {
        // The asset does have issues, so a missing strip can only come from the switch.
        CachedAsset asset;
        freshAsset(asset, 0, 2);
        QVERIFY(asset.id > 0);
        const int before = requests(historyPath(asset));
        ShownPages shown;
        AssetPrestartOverviewInputs inputs = inputsFor(asset);
        inputs.showRecentIssues = false;
        inputs.openHistoryPage = shown.hook();
        AssetPrestartOverviewState overview(inputs, {});
        // Asked outright, the summary still makes no request.
        overview.loadRecent();
        QVERIFY(stripSettled(overview));
        QCOMPARE(overview.strip(), QStringLiteral("none"));
        QVERIFY(!overview.loading());
        QCOMPARE(requests(historyPath(asset)), before);

        overview.openHistory();
        QVERIFY(waitUntil([&] { return !shown.pages.isEmpty(); }, 5000));
        auto* list = shown.screen<AssetPrestartHistoryScreen>(0);
        QVERIFY(list);
        QCOMPARE(list->title(), asset.reference);
        QVERIFY(overviewTestSettled(*list));
        QCOMPARE(list->errorText(), QString());
        QCOMPARE(list->entryObjects().size(), size_t(2));
        QCOMPARE(requests(historyPath(asset)), before + 1);
        QCOMPARE(list->entries().first().toMap().value("label").toString(), QStringLiteral("Issues reported"));
        shown.closes.front().set();
        QVERIFY(waitUntil([&] { return !overview.opening(); }, 5000));
    }

    // Without the client or before the entry is ready, the history pages say to connect.
    void notConnected_data()
    {
        QTest::addColumn<bool>("withClient");
        QTest::addColumn<bool>("ready");
        QTest::newRow("no online client") << false << true;
        QTest::newRow("not ready") << true << false;
    }
    void notConnected()
    {
        QFETCH(bool, withClient);
        QFETCH(bool, ready);
        // No request is made, so any asset will do.
        const CachedAsset asset = m_assets.first();
        const int before = requests(historyPath(asset));
        ShownPages shown;
        AssetPrestartOverviewInputs inputs = inputsFor(asset);
        inputs.onlineApi = withClient ? m_platform.api.get() : nullptr;
        inputs.historyReady = ready;
        inputs.openHistoryPage = shown.hook();
        AssetPrestartOverviewState overview(inputs, {});
        overview.openHistory();
        QVERIFY(waitUntil([&] { return !shown.pages.isEmpty(); }, 5000));
        auto* list = shown.screen<AssetPrestartHistoryScreen>(0);
        QVERIFY(list);
        QVERIFY(overviewTestSettled(*list));
        // The page opens all the same and carries the message in place of entries.
        QCOMPARE(list->errorText(), overviewTestConnect);
        QVERIFY(list->entryObjects().empty());
        QCOMPARE(requests(historyPath(asset)), before);
        shown.closes.front().set();
        QVERIFY(waitUntil([&] { return !overview.opening(); }, 5000));
    }

    // No user id given and none stored with the last sync: sign in again. A failed client is
    // not kept: once a sync stored the id, Retry reads the history without a reset.
    void signInAgainUntilASyncStoredTheUser()
    {
        CachedAsset asset;
        freshAsset(asset, 1, 0);
        QVERIFY(asset.id > 0);
        // Declared before the database, so the folder is removed after the database has been
        // closed.
        QTemporaryDir folder;
        std::unique_ptr<CacheDatabase> database = CacheDatabase::open(folder.path());
        QVERIFY(database);
        AssetCache cache(*database, m_platform.clock);
        ShownPages shown;
        AssetPrestartOverviewInputs inputs = inputsFor(asset);
        // With no id given, the cache is the other source of the user, and it is still empty.
        inputs.websiteUserId = std::nullopt;
        inputs.assetCache = &cache;
        inputs.openHistoryPage = shown.hook();
        AssetPrestartOverviewState overview(inputs, {});
        QVERIFY(stripSettled(overview));
        QCOMPARE(overview.strip(), QStringLiteral("failed"));
        QCOMPARE(overview.failureText(), QStringLiteral("Recent pre-start history unavailable"));

        overview.openHistory();
        QVERIFY(waitUntil([&] { return !shown.pages.isEmpty(); }, 5000));
        auto* list = shown.screen<AssetPrestartHistoryScreen>(0);
        QVERIFY(list);
        QVERIFY(overviewTestSettled(*list));
        QCOMPARE(list->errorText(), overviewTestSignIn);

        // The smallest snapshot that matters here: it has no assets or guides, only the user's id.
        const QByteArray synced = QStringLiteral(R"({"server_time": "2024-03-05T08:00:00Z",
            "user": {"website_user_id": %1}, "assets": [], "guides": []})")
                                      .arg(m_websiteUserId)
                                      .toUtf8();
        QVERIFY(testing::finish(cache.applySnapshot(SyncSnapshot::fromJson(decodeJson(synced)),
                                                    QStringLiteral("\"e1\""), [] { return true; },
                                                    QDateTime::currentDateTimeUtc())));
        // The page was opened before the sync and is not rebuilt, so its reader looks the user up
        // anew on this call.
        list->load();
        QVERIFY(overviewTestSettled(*list));
        QCOMPARE(list->errorText(), QString());
        QCOMPARE(list->entryObjects().size(), size_t(1));
        // The strip's Retry reads with the stored user too.
        overview.loadRecent();
        QVERIFY(stripSettled(overview));
        // The only pre-start is clean, so a strip that works shows nothing.
        QCOMPARE(overview.strip(), QStringLiteral("none"));
        shown.closes.front().set();
        QVERIFY(waitUntil([&] { return !overview.opening(); }, 5000));
    }

    // Access lost while a history page is open over the frame's page: both close.
    void accessLostClosesThePages()
    {
        const CachedAsset asset = m_assets.first();
        RouteStack stack;
        stack.push(new Route(Route::Kind::Page, QStringLiteral("home"), QUrl(QStringLiteral("qrc:/overview-test/Home.qml"))));
        bool access = true;
        PrestartAccessGeneration changes;
        AssetPrestartOverviewInputs inputs = inputsFor(asset);
        // Captured by reference: the test takes access away by changing the local and then raises
        // `changes`.
        inputs.hasAccess = [&] { return access; };
        inputs.accessChanges = &changes;
        // With no openHistoryPage hook the history page goes onto this stack.
        inputs.stack = &stack;
        auto* own = new Route(Route::Kind::Page, QStringLiteral("/prestart/asset"), QUrl(QStringLiteral("qrc:/overview-test/Page.qml")));
        // Made with its route as parent, so it goes when the route is deleted, which may happen
        // while this test runs.
        auto* overview = new AssetPrestartOverviewState(inputs, {}, own);
        // Tells the frame which route is its own, to close when access is lost.
        overview->setRoute(own);
        stack.push(own);
        QVERIFY(stripSettled(*overview));
        overview->openHistory();
        QVERIFY(waitUntil([&] { return stack.depth() == 3; }, 5000));
        QVERIFY(overview->opening());
        // A QPointer, since closing may delete the route before the last check.
        QPointer<Route> history = stack.top();
        QVERIFY(history->name().isEmpty());

        // A change that keeps access changes nothing.
        changes.raise();
        QCOMPARE(stack.depth(), 3);
        access = false;
        changes.raise();
        // No wait: both pages have left the stack by the time raise() returns.
        QCOMPARE(stack.depth(), 1);
        QCOMPARE(stack.top()->name(), QStringLiteral("home"));
        QVERIFY(!history || history->isFinished());
    }

    // With the host's reaction, the host closes itself; the frame leaves the routes alone.
    void accessLostAsksTheHost()
    {
        const CachedAsset asset = m_assets.first();
        RouteStack stack;
        stack.push(new Route(Route::Kind::Page, QStringLiteral("home"), QUrl(QStringLiteral("qrc:/overview-test/Home.qml"))));
        auto* own = stack.push(new Route(Route::Kind::Page, QStringLiteral("/prestart/online"), QUrl(QStringLiteral("qrc:/overview-test/Page.qml"))));
        bool access = true;
        int lost = 0;
        PrestartAccessGeneration changes;
        AssetPrestartOverviewInputs inputs = inputsFor(asset);
        // Keeps the summary request out of a test that is about access alone.
        inputs.showRecentIssues = false;
        inputs.hasAccess = [&] { return access; };
        inputs.accessChanges = &changes;
        // A host that gives this takes over the closing, so the stack keeps its two routes
        // although setRoute() named one.
        inputs.onAccessLost = [&] { ++lost; };
        AssetPrestartOverviewState overview(inputs, {});
        overview.setRoute(own);
        access = false;
        changes.raise();
        QCOMPARE(lost, 1);
        QCOMPARE(stack.depth(), 2);
        // Without access, the history button opens nothing.
        overview.openHistory();
        // Gives an opening that was only queued the chance to show up before the checks.
        QCoreApplication::processEvents();
        QCOMPARE(stack.depth(), 2);
        QVERIFY(!overview.opening());
    }

    // One history page at a time: taps while one is opening are ignored.
    void tapsWhileOpeningAreIgnored()
    {
        CachedAsset asset;
        freshAsset(asset, 0, 3);
        QVERIFY(asset.id > 0);
        ShownPages shown;
        AssetPrestartOverviewInputs inputs = inputsFor(asset);
        inputs.openHistoryPage = shown.hook();
        AssetPrestartOverviewState overview(inputs, {});
        QVERIFY(stripSettled(overview));
        QCOMPARE(overview.strip(), QStringLiteral("issues"));
        overview.openLatest();
        QVERIFY(waitUntil([&] { return shown.pages.size() == 1; }, 5000));
        // Taps on either button are dropped, not kept for later: the second page is the one opened
        // after the first closes.
        overview.openLatest();
        overview.openHistory();
        QCoreApplication::processEvents();
        QCOMPARE(shown.pages.size(), 1);
        shown.closes.front().set();
        // The next tap counts only once opening() is false, so the test waits for it.
        QVERIFY(waitUntil([&] { return !overview.opening(); }, 5000));
        overview.openHistory();
        QVERIFY(waitUntil([&] { return shown.pages.size() == 2; }, 5000));
        QVERIFY(shown.screen<AssetPrestartHistoryScreen>(1));
        shown.closes.back().set();
        QVERIFY(waitUntil([&] { return !overview.opening(); }, 5000));
    }

    // Rebuilt for another asset: the strip starts again and the earlier answer is dropped.
    void aRebuildForAnotherAssetStartsAgain()
    {
        // Different counts tell the two answers apart: 3 issues give "3 recent pre-starts reported
        // issues", one gives the headline without a number.
        CachedAsset first;
        freshAsset(first, 0, 3);
        QVERIFY(first.id > 0);
        CachedAsset second;
        freshAsset(second, 0, 1);
        QVERIFY(second.id > 0);
        AssetPrestartOverviewState overview(inputsFor(first), {});
        QCOMPARE(overview.strip(), QStringLiteral("checking"));
        const int generation = overview.generation();
        // No event loop has run since construction, so the first asset's answer is still on its
        // way when the inputs change.
        overview.update(inputsFor(second));
        QVERIFY(overview.generation() > generation);
        QVERIFY(stripSettled(overview));
        QCOMPARE(overview.title(), second.reference);
        QCOMPARE(overview.issuesHeadline(), QStringLiteral("A recent pre-start reported issues"));
        // The same inputs again are no reset.
        const int settled = overview.generation();
        const int before = requests(historyPath(second));
        overview.update(inputsFor(second));
        // An unchanged generation and request count show that equal inputs are compared and passed
        // over.
        QCOMPARE(overview.generation(), settled);
        QCOMPARE(requests(historyPath(second)), before);
    }
};

std::unique_ptr<QObject> makeAssetHistoryScreenTest()
{
    return std::make_unique<AssetHistoryScreenTest>();
}

std::unique_ptr<QObject> makeAssetOverviewTest()
{
    return std::make_unique<AssetOverviewTest>();
}

} // namespace vantorel

#include "test_asset_overview.moc"
