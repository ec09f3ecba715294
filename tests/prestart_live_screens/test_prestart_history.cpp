// The pre-start history as state objects: the rows' texts, de-duplication and merge; the device,
// asset and merged lists with their periods, paging and failures; a device row's detail and the
// platform entry's loader; and a merged page with a refused cursor against the simulator.
#include "prestart_live_screens_tests.h"

#include "auth/test_support.h"
#include "config.h"
#include "core/json.h"
#include "core/one_shot.h"
#include "core/uuid.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/api_client.h"
#include "prestart/api/completed_prestarts_api.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/api/online_prestart_models.h"
#include "prestart/ui/asset_date_range_picker.h"
#include "prestart_screens/answers/prestart_answers_screen.h"
#include "prestart_screens/history/prestart_history_detail.h"
#include "prestart_screens/history/prestart_history_rows.h"
#include "prestart_screens/history/prestart_history_screen.h"
#include "prestart_screens/prestart_stores_fixture.h"
#include "sim/online_prestart_ledger.h"
#include "sim/platform_simulator.h"
#include "support/core/fake_clock.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"
#include "support/wait_until.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QTest>
#include <QTimeZone>

#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vantorel {

using testing::finish;
using testing::settle;
using testing::waitUntil;

namespace {

// The brand that the services and the row helpers are given. The expected sentences below spell it
// out, so a change here means changing those as well.
const QString historyTestBrand = QStringLiteral("Acme Fleet");

// The asset snapshot that each fixture imports. It knows assets 1 and 2, so a row for asset 9
// cannot be named from the cache and shows as "Asset 9".
constexpr const char* historyTestFleet = R"({"server_time": "t", "user": {"website_user_id": 7},
    "assets": [{"id": 1, "asset_reference": "R-100", "asset_name": "Loader"},
               {"id": 2, "asset_reference": "R-200", "asset_name": "Crane"}]})";

// Builds a predictable uuid from a number: 1 is padded to twelve decimal digits and ends in
// 000000000001. Different numbers give different uuids, and the same number links a device row
// with its platform twin.
QString historyTestUuid(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// The Z at the end of the text makes the result a UTC time, so the machine's zone has no part in
// it.
QDateTime historyTestUtc(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// A queue row made by hand, without a store behind it, for asset 1. The default time of 01:00 UTC
// is 12:00 in Sydney in March, which the tests of the row texts count on.
QueuedSubmission historyTestRow(int n, QueueState state, std::optional<qint64> serverId = std::nullopt,
                                const char* completed = "2024-03-05T01:00:00Z")
{
    QueuedSubmission row;
    row.clientUuid = historyTestUuid(n);
    row.assetId = 1;
    row.state = state;
    row.serverId = serverId;
    row.completedAt = historyTestUtc(completed);
    row.payloadJson = QStringLiteral("{}");
    return row;
}

// One platform entry for asset 1. The client uuid is left out when none is given, so such an entry
// can match a device row by its id alone. The person defaults to 7, the one whose history the
// merged inputs ask for.
Json historyTestEntry(qint64 id, const char* start, const QString& uuid = {}, qint64 person = 7)
{
    Json entry{{"id", id},
               {"asset_id", 1},
               {"asset_name", "Loader"},
               {"asset_reference", "R-100"},
               {"operator_name", "Sam Reyes"},
               {"operator_website_user_id", person},
               {"outcome", "success"},
               {"in_use", false},
               {"start_datetime", start}};
    if (!uuid.isEmpty())
        entry["client_uuid"] = uuid.toStdString();
    return entry;
}

// The reply around a list of entries. By default it ends the paging: "has_more" is false and the
// cursor is null. A test that wants another page has to pass both.
Json historyTestPage(Json results, bool hasMore = false, Json next = nullptr, qint64 person = 7)
{
    return Json{{"version", 1},
                {"website_user_id", person},
                {"results", std::move(results)},
                {"has_more", hasMore},
                {"next_cursor", std::move(next)}};
}

// Gives the rows' keys and not their titles: "device:" with a client uuid, "server:" with an id,
// or "header". Keys identify a row even where two rows show the same text.
QStringList historyTestTitles(const PrestartHistoryScreen& screen)
{
    QStringList titles;
    for (const PrestartHistoryRow& row : screen.rowModel()->rows())
        titles.append(row.rowKey());
    return titles;
}

/// The platform's page reader as a test drives it: each call is kept, and answered by the next
/// reply in line (a JSON page or a failure), after its gate opens when one is given.
struct HistoryTestPlatform
{
    // What one call asked for. A missing start, end or cursor stays missing here, so a test can
    // tell "not sent" from an empty value.
    struct Call
    {
        std::optional<QDateTime> start;
        std::optional<QDateTime> end;
        std::optional<QString> cursor;
        int limit = 0;
    };
    using Reply = std::function<Json()>;

    // Calls, replies and gates are three separate lines in order of arrival. A gate goes to the
    // next call made, whatever reply that call gets, so to hold back the second call a test has to
    // queue a gate for the first one too.
    std::vector<Call> calls;
    std::deque<Reply> replies;
    std::deque<OneShot<void>> gates;

    void answer(Json page)
    {
        replies.push_back([page] { return page; });
    }
    // The failure is thrown when the reply is run, inside the coroutine, so the screen meets it at
    // its co_await just as it would a failed request.
    void refuse(OnlinePrestartException failure)
    {
        replies.push_back([failure]() -> Json { throw failure; });
    }

    // The returned function keeps a pointer to this object, so the platform has to outlive each
    // screen that holds the function. In the tests the fixture is declared before the screen and
    // is therefore destroyed after it.
    PrestartHistoryInputs::LoadHistory reader()
    {
        return [this](std::optional<QDateTime> start, std::optional<QDateTime> end, std::optional<QString> cursor,
                      int limit) -> QCoro::Task<Json> {
            // The call is recorded before anything is awaited. A test can count the calls while a
            // gate still holds the answer back.
            calls.push_back({start, end, cursor, limit});
            std::optional<OneShot<void>> gate;
            if (!gates.empty()) {
                gate = gates.front();
                gates.pop_front();
            }
            // The reply is taken now and not once the gate opens, so replies belong to calls in
            // the order the calls were made. With two calls and the first one held back, the
            // second gets the second reply although it finishes first. A call with no reply in
            // line fails with a runtime_error.
            Reply reply = replies.empty() ? Reply([]() -> Json { throw std::runtime_error("no reply"); })
                                          : replies.front();
            if (!replies.empty())
                replies.pop_front();
            if (gate) {
                // The copy shares its state with the handle the test kept, which is why calling
                // set on that handle lets this coroutine go on. As a local it lives in the
                // coroutine's frame for as long as the wait lasts.
                OneShot<void> waiting = *gate;
                co_await waiting;
            }
            co_return reply();
        };
    }
};

/// A detail reader that keeps the ids it is asked for and fails while `fail` holds.
PrestartServerDetailLoader::LoadDetail historyTestDetailReader(std::vector<qint64>& asked, bool& fail)
{
    // Both captures are references to the test's own variables. The flag is read at each call, so
    // a test can make the first read fail and then clear the flag to let a retry succeed.
    return [&asked, &fail](qint64 id) -> QCoro::Task<Json> {
        asked.push_back(id);
        if (fail)
            throw OnlinePrestartException(QStringLiteral("offline"));
        co_return Json{{"id", id}, {"outcome", "failed"}, {"answers", Json::array()}};
    };
}

/// A cache and a queue on a fake clock whose local time is Sydney's, and a route stack.
struct HistoryTestFixture : testing::PrestartStoresFixture
{
    RouteStack stack;
    HistoryTestPlatform platform;

    // The clock is set before the import because the snapshot is stamped with the clock's time.
    // The default range of the history is counted back from this same day.
    HistoryTestFixture()
    {
        // 13:00 on 5 March 2024 in Sydney (UTC+11).
        clock.setNowMs(historyTestUtc("2024-03-05T02:00:00Z").toMSecsSinceEpoch());
        importSnapshot(historyTestFleet, clock.now());
    }

    PrestartScreenServices services()
    {
        PrestartScreenServices s;
        s.clock = &clock;
        s.brandName = historyTestBrand;
        return s;
    }

    // Queues one finished pre-start as the app would, in the pending state. The owner can be left
    // empty for a row that belongs to no account; the merged list's filter does not accept such a
    // row.
    void store(int n, qint64 assetId, const char* completed, std::optional<qint64> owner = 7)
    {
        SubmissionToStore stored;
        stored.assetId = assetId;
        stored.clientUuid = historyTestUuid(n);
        stored.completedAt = historyTestUtc(completed);
        stored.ownerWebsiteUserId = owner;
        stored.ownerOrigin = QStringLiteral("https://platform.example");
        stored.payload = OrderedJson{{"client_uuid", stored.clientUuid.toStdString()}, {"outcome", "success"}};
        queue.enqueueSubmission(stored);
    }

    // The inputs of the merged list for person 7. The two sources are narrowed separately: the
    // filter chooses among the device rows, while the website user id is what the platform's page
    // and its entries are held against.
    PrestartHistoryInputs mergedInputs()
    {
        PrestartHistoryInputs inputs;
        inputs.assetCache = &cache;
        inputs.queue = &queue;
        inputs.allowStartNew = true;
        inputs.loadHistory = platform.reader();
        inputs.websiteUserId = 7;
        inputs.historyFilter = [](const QueuedSubmission& row) { return row.ownerWebsiteUserId == 7; };
        return inputs;
    }

    // Starts a screen and returns it once its device rows are in. The caller owns the screen and
    // has to drop it before the fixture, whose cache, queue, clock and stack it points to.
    std::unique_ptr<PrestartHistoryScreen> open(PrestartHistoryInputs inputs)
    {
        auto screen = std::make_unique<PrestartHistoryScreen>(std::move(inputs), services(), &stack);
        screen->start();
        // The cache answers from its own thread.
        const PrestartHistoryScreen* shown = screen.get();
        // A merged list is waited for by its device part alone, since a test may be holding the
        // platform's page behind a gate. Waiting for both parts would then run into the time
        // limit.
        waitUntil([shown] { return shown->merged() ? !shown->deviceLoading() : !shown->loading(); }, 5000);
        // Lets work that is already queued run, so that an ungated page has also been applied
        // before the test looks at the rows.
        settle();
        return screen;
    }
};

/// The fixture's time zone is Sydney's for the whole class, so a local day differs from UTC's.
class HistoryTestZone
{
public:
    // Both members are read in the initialiser list, before the body overwrites TZ. Sydney is
    // UTC+11 in February and March, so a local day starts at 13:00 UTC on the day before.
    HistoryTestZone()
        : m_saved(qgetenv("TZ"))
        , m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", "Australia/Sydney");
        tzset();
    }
    // Puts back what the constructor found. A variable that was not set is removed again, since an
    // empty TZ does not mean the same as none.
    ~HistoryTestZone()
    {
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_saved;
    // Kept beside the saved value because that value is empty both when TZ was unset and when it
    // was set to nothing.
    bool m_had;
};

} // namespace

/// The texts of the rows and the rules that choose which of them show, with no screen around.
class PrestartHistoryRowsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<HistoryTestZone> m_zone;

private slots:
    // The zone is set when the tests of this class begin and not when the object is made, so
    // creating several test objects up front does not change the zone for the others. The reset in
    // cleanupTestCase runs the destructor, which restores it.
    void initTestCase() { m_zone = std::make_unique<HistoryTestZone>(); }
    void cleanupTestCase() { m_zone.reset(); }

    void uploadState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("lastError");
        QTest::addColumn<QString>("text");
        QTest::newRow("uploaded") << int(QueueState::uploaded) << QString() << "Sent to Acme Fleet";
        QTest::newRow("refused with the platform's reason")
            << int(QueueState::deadLettered) << "The asset was retired." << "The asset was retired.";
        // A refused row shows the platform's own reason when there is one and this general
        // sentence otherwise. Pending and in-flight rows, further down, share one text.
        QTest::newRow("refused without a reason")
            << int(QueueState::deadLettered) << QString() << "Not accepted \u2014 needs attention";
        QTest::newRow("awaiting its receipt") << int(QueueState::awaitingOnlineConfirmation) << QString()
                                              << "Awaiting online confirmation \u2014 do not operate";
        QTest::newRow("pending") << int(QueueState::pending) << QString() << "Waiting to upload";
        QTest::newRow("in flight") << int(QueueState::inFlight) << QString() << "Waiting to upload";
    }
    void uploadState()
    {
        QFETCH(int, state);
        QFETCH(QString, lastError);
        QFETCH(QString, text);
        QueuedSubmission row = historyTestRow(1, QueueState(state));
        // A null string in the table means that no error was stored, so the optional is left
        // empty. Assigning it anyway would test a stored but empty reason, which is another case.
        if (!lastError.isNull())
            row.lastError = lastError;
        QCOMPARE(prestart_history::uploadState(row, historyTestBrand), text);
    }

    void deviceOutcome_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("detailLabel");
        // The platform's outcome is preferred to the one recorded on the device. In this row the
        // device said success and the platform said failed, so the label is "Fail".
        QTest::newRow("the platform's fail over a recorded pass")
            << R"({"server_outcome": "failed", "outcome": "success"})" << "Fail" << "Fail";
        // A defect that still operates is the one outcome in this table whose list label and
        // detail label differ.
        QTest::newRow("a recorded defect") << R"({"outcome": "success-no"})" << "Defect recorded"
                                           << "Defect recorded \u2014 asset still operable";
        // A platform outcome that is not text is passed over, and the device's own "failed"
        // decides.
        QTest::newRow("a platform outcome that is no text") << R"({"server_outcome": 3, "outcome": "failed"})"
                                                            << "Fail" << "Fail";
        QTest::newRow("no outcome") << "{}" << "Pass" << "Pass";
        // The closing brace is missing, so the body cannot be read at all. The word failed inside
        // it has no effect and the row shows "Pass", just like an empty object.
        QTest::newRow("not JSON") << "{\"outcome\": \"failed\"" << "Pass" << "Pass";
        QTest::newRow("a list, not an object") << R"([{"outcome": "failed"}])" << "Pass" << "Pass";
    }
    void deviceOutcome()
    {
        QFETCH(QString, payload);
        QFETCH(QString, label);
        QFETCH(QString, detailLabel);
        QueuedSubmission row = historyTestRow(1, QueueState::pending);
        row.payloadJson = payload;
        // No asset names are passed in, so the title falls back to the id. The time shown is the
        // default 01:00 UTC moved on by eleven hours.
        const auto prepared = prestart_history::prepareDeviceRows({row}, {}, historyTestBrand);
        QCOMPARE(prepared.at(0).row.outcomeLabel(), label);
        QCOMPARE(prepared.at(0).row.title(), QStringLiteral("Asset 1"));
        QCOMPARE(prepared.at(0).row.when(), QStringLiteral("05/03/2024  12:00"));
        // The longer label is made directly from the payload by the helpers for decoding and
        // choosing the outcome, while the short one above went through the whole preparation of a
        // row.
        const auto outcome = prestart_history::payloadOutcome(prestart_history::decodePayload(payload));
        QCOMPARE(prestart_history::outcomeDetailLabel(outcome), detailLabel);
    }

    void serverTile_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("showAsset");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("detail");
        // The start of 13:30 UTC on 4 March is 00:30 on 5 March in Sydney, so the expected date
        // differs from the one in the record. The adjoining string pieces are joined into a single
        // JSON object.
        const QByteArray full = R"({"id": 1, "asset_id": 4, "asset_name": "Loader", "asset_reference": "R-100", )"
                                R"("operator_name": "Sam", "operator_source": "guest", "in_use": true, )"
                                R"("outcome": "failed", "start_datetime": "2024-03-04T13:30:00Z"})";
        QTest::newRow("by asset, a guest still using it")
            << full << true << "Loader" << "Fail  \u00b7  05/03/2024  00:30"
            << "Sam  \u00b7  Signed in as a guest  \u00b7  Still in use";
        // The same entry as above with showAsset false. The operator moves up into the title and
        // is not repeated in the detail line.
        QTest::newRow("by operator") << full << false << "Sam" << "Fail  \u00b7  05/03/2024  00:30"
                                     << "Signed in as a guest  \u00b7  Still in use";
        // The title takes the asset's name, then its reference, then "Asset" with the id, and last
        // a dash; an empty text counts as missing. With no operator, guest or use to tell of, the
        // detail line names the platform instead.
        QTest::newRow("the reference when the name is empty")
            << QByteArray(R"({"asset_id": 4, "asset_name": "", "asset_reference": "R-100"})") << true << "R-100"
            << "Pass" << "On Acme Fleet";
        QTest::newRow("the asset id when both are empty")
            << QByteArray(R"({"asset_id": 4, "asset_name": "", "asset_reference": "", "outcome": "success-no"})")
            << true << "Asset 4" << "Defect recorded" << "On Acme Fleet";
        QTest::newRow("a dash without an asset id") << QByteArray(R"({"operator_source": "user"})") << true
                                                     << "Asset \u2014" << "Pass" << "On Acme Fleet";
        QTest::newRow("no operator name") << QByteArray(R"({"operator_name": "", "in_use": false})") << false
                                          << "Pre-start" << "Pass" << "On Acme Fleet";
    }
    void serverTile()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, showAsset);
        QFETCH(QString, title);
        QFETCH(QString, second);
        QFETCH(QString, detail);
        const auto prepared = prestart_history::prepareServerEntries({decodeJson(entry)}, showAsset, historyTestBrand);
        const PrestartHistoryRow& row = prepared.at(0).row;
        QCOMPARE(row.title(), title);
        // The second line is put together here in the way the expected text is written: the
        // outcome alone when there is no time, else the outcome, a dot and the time.
        QCOMPARE(row.when().isEmpty() ? row.outcomeLabel() : row.outcomeLabel() + "  \u00b7  " + row.when(), second);
        QCOMPARE(row.detail(), detail);
    }

    // The "n" in each entry is its position in the list, so the result shows which of two doubles
    // was kept. In each case here it is the earlier one.
    void uniqueEntries_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QList<int>>("kept");
        QTest::newRow("the same id twice")
            << QByteArray(R"([{"id": 5, "n": 0}, {"id": 6, "n": 1}, {"id": 5, "n": 2}])") << QList<int>{0, 1};
        // An id written as the text "5" is compared by its number and so matches the id 5.
        QTest::newRow("an id as digits is the same id")
            << QByteArray(R"([{"id": 5, "n": 0}, {"id": "5", "n": 1}])") << QList<int>{0};
        QTest::newRow("the same client uuid under another id")
            << QByteArray(R"([{"id": 5, "client_uuid": "a", "n": 0}, {"id": 6, "client_uuid": "a", "n": 1}])")
            << QList<int>{0};
        // An empty client uuid identifies nothing. If two empty ones counted as equal, entries 5
        // and 6 would wrongly become one.
        QTest::newRow("empty client uuids are no match")
            << QByteArray(R"([{"id": 5, "client_uuid": "", "n": 0}, {"id": 6, "client_uuid": "", "n": 1}])")
            << QList<int>{0, 1};
        // Without a readable id or a client uuid there is nothing to compare, so such entries are
        // all kept. The text "x5" does not pass as an id.
        QTest::newRow("entries without an id stay")
            << QByteArray(R"([{"n": 0}, {"n": 1}, {"id": "x5", "n": 2}])") << QList<int>{0, 1, 2};
    }
    void uniqueEntries()
    {
        QFETCH(QByteArray, entries);
        QFETCH(QList<int>, kept);
        const Json list = decodeJson(entries);
        QList<int> seen;
        for (const Json& entry : prestart_history::uniqueEntries(prestart_history::objectsOf(&list)))
            seen.append(entry["n"].get<int>());
        QCOMPARE(seen, kept);
    }

    // Which of a device row and its platform twin shows, and the order of what shows.
    void merge_data()
    {
        // The state decides which of the two shows. Once uploaded, the device row gives way to the
        // platform's entry; in each other state listed here it stays and the entry is hidden. The
        // second column says how the two are linked, by server id or by client uuid.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("twinById");
        QTest::addColumn<QStringList>("keys");
        const QString device = QStringLiteral("device:") + historyTestUuid(1);
        QTest::newRow("an uploaded row gives way to its twin by id")
            << int(QueueState::uploaded) << true << QStringList{"server:20", "server:10"};
        QTest::newRow("an uploaded row gives way to its twin by client uuid")
            << int(QueueState::uploaded) << false << QStringList{"server:20", "server:10"};
        QTest::newRow("a pending row stays and hides its twin")
            << int(QueueState::pending) << false << QStringList{"server:20", device};
        QTest::newRow("a row awaiting its receipt stays and hides its twin")
            << int(QueueState::awaitingOnlineConfirmation) << true << QStringList{"server:20", device};
        QTest::newRow("a refused row stays and hides its twin")
            << int(QueueState::deadLettered) << false << QStringList{"server:20", device};
    }
    void merge()
    {
        QFETCH(int, state);
        QFETCH(bool, twinById);
        QFETCH(QStringList, keys);
        // The device row was done at 01:00 UTC; its twin started before it, another entry after.
        const QueuedSubmission row = historyTestRow(1, QueueState(state), twinById ? std::optional<qint64>(10)
                                                                                   : std::nullopt);
        // The newest row comes first. Entry 20 started at 01:30, the device row was done at 01:00
        // and entry 10 started at 23:50 the evening before, so whichever twin is kept takes the
        // second place.
        const std::vector<Json> entries{historyTestEntry(20, "2024-03-05T01:30:00Z"),
                                        historyTestEntry(10, "2024-03-04T23:50:00Z",
                                                         twinById ? QString() : historyTestUuid(1))};
        // The last argument is the range of local days to keep, and an empty one keeps rows of any
        // day.
        const auto rows = prestart_history::mergeRows(prestart_history::prepareDeviceRows({row}, {}, historyTestBrand),
                                                      prestart_history::prepareServerEntries(entries, true,
                                                                                             historyTestBrand),
                                                      std::nullopt);
        QStringList seen;
        for (const PrestartHistoryRow& shown : rows)
            seen.append(shown.rowKey());
        QCOMPARE(seen, keys);
    }

    // A row belongs to the local day it was done on, whatever its UTC date; an entry whose start
    // cannot be read sorts after every other row.
    void mergeByLocalDay()
    {
        // 23:59 on 4 March in Sydney is 12:59 UTC on 4 March; 00:01 on 5 March is 13:01 UTC.
        const QueuedSubmission late = historyTestRow(1, QueueState::pending, std::nullopt, "2024-03-04T12:59:00Z");
        // Two minutes after the other row and on the same UTC date, but already on the next day in
        // Sydney. Going by UTC dates would put both rows in the 4 March range and none in the 5
        // March one.
        const QueuedSubmission early = historyTestRow(2, QueueState::pending, std::nullopt, "2024-03-04T13:01:00Z");
        Json unreadable = historyTestEntry(30, "yesterday");
        const std::vector<Json> entries{unreadable, historyTestEntry(31, "2023-01-01T00:00:00Z")};
        const auto device = prestart_history::prepareDeviceRows({late, early}, {}, historyTestBrand);
        const auto server = prestart_history::prepareServerEntries(entries, true, historyTestBrand);
        const auto keysOf = [](const QList<PrestartHistoryRow>& rows) {
            QStringList keys;
            for (const PrestartHistoryRow& row : rows)
                keys.append(row.rowKey());
            return keys;
        };
        const QString lateKey = QStringLiteral("device:") + historyTestUuid(1);
        const QString earlyKey = QStringLiteral("device:") + historyTestUuid(2);
        // Both ends of the range count, so the same day given twice means that one day.
        QCOMPARE(keysOf(prestart_history::mergeRows(device, {}, std::pair{QDate(2024, 3, 4), QDate(2024, 3, 4)})),
                 QStringList{lateKey});
        QCOMPARE(keysOf(prestart_history::mergeRows(device, {}, std::pair{QDate(2024, 3, 5), QDate(2024, 3, 5)})),
                 QStringList{earlyKey});
        // Entry 31 is more than a year older than the device rows and still comes before entry 30,
        // because a start that cannot be read sorts last.
        QCOMPARE(keysOf(prestart_history::mergeRows(device, server, std::nullopt)),
                 (QStringList{earlyKey, lateKey, "server:31", "server:30"}));
    }
};

/// The three lists as state objects over real stores and a page reader the test answers.
class PrestartHistoryScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<HistoryTestZone> m_zone;

private slots:
    void initTestCase() { m_zone = std::make_unique<HistoryTestZone>(); }
    void cleanupTestCase() { m_zone.reset(); }

    // With only a cache and a queue given, the screen lists what the device holds. The empty texts
    // then speak of this device and do not mention a date range or the platform.
    void deviceListEmpty()
    {
        HistoryTestFixture f;
        PrestartHistoryInputs inputs;
        inputs.assetCache = &f.cache;
        inputs.queue = &f.queue;
        const auto screen = f.open(inputs);
        QVERIFY(!screen->loading());
        QCOMPARE(screen->rowModel()->rowCount(), 0);
        QCOMPARE(screen->title(), QStringLiteral("Completed pre-starts"));
        QCOMPARE(screen->emptyHeading(), QStringLiteral("No pre-starts done on this device yet"));
        QCOMPARE(screen->emptyText(), QStringLiteral("Pre-starts completed here are kept on the device so you can "
                                                     "check them without a connection."));
    }

    // Every row of the queue, newest first, named from the cache where it can be.
    void deviceListShowsEveryRow()
    {
        // Neither row belongs to person 7: one has no owner and the other belongs to 8. Both show,
        // because the plain device list does not filter by owner.
        HistoryTestFixture f;
        f.store(1, 1, "2024-03-01T01:00:00Z", std::nullopt);
        f.store(2, 9, "2024-03-03T01:00:00Z", 8);
        PrestartHistoryInputs inputs;
        inputs.assetCache = &f.cache;
        inputs.queue = &f.queue;
        const auto screen = f.open(inputs);
        QCOMPARE(historyTestTitles(*screen),
                 (QStringList{"device:" + historyTestUuid(2), "device:" + historyTestUuid(1)}));
        // Asset 9 is not in the imported snapshot, so its row is named by its id. The other row's
        // asset is in the cache and shows the name.
        QCOMPARE(screen->rowModel()->rows().at(0).title(), QStringLiteral("Asset 9"));
        QCOMPARE(screen->rowModel()->rows().at(1).title(), QStringLiteral("Loader"));
        QCOMPARE(screen->rowModel()->rows().at(1).detail(), QStringLiteral("Waiting to upload"));
    }

    // The asset's platform entries follow its device rows; a twin of a device row shows once.
    void assetListWithThePlatform_data()
    {
        QTest::addColumn<bool>("reached");
        QTest::newRow("the platform answers") << true;
        QTest::newRow("the platform cannot be reached") << false;
    }
    void assetListWithThePlatform()
    {
        QFETCH(bool, reached);
        HistoryTestFixture f;
        // The second row is for another asset. The expected keys leave it out in both runs.
        f.store(1, 1, "2024-03-04T01:00:00Z");
        f.store(2, 2, "2024-03-04T02:00:00Z");
        std::vector<qint64> asked;
        PrestartHistoryInputs inputs;
        inputs.assetCache = &f.cache;
        inputs.queue = &f.queue;
        inputs.assetId = 1;
        inputs.title = QStringLiteral("Loader");
        // The flag is captured by value and the list of asked ids by reference, so the test can
        // check after the screen has opened that the platform was asked once, for asset 1.
        inputs.loadAssetHistory = [&asked, reached](qint64 assetId) -> QCoro::Task<ApiResult> {
            asked.push_back(assetId);
            ApiResult result;
            // Not reaching the platform is shown here as a result that was not accepted. The test
            // of the empty list throws instead, and both ways end in the texts for an unreached
            // platform.
            if (!reached)
                co_return result;
            result.statusCode = 200;
            result.outcome = UploadOutcome::accepted;
            // Entry 40 has the client uuid of the device row and is dropped as its twin. The plain
            // string is no object and is skipped. That leaves entry 41 below the header.
            result.body = Json{{"results",
                                {historyTestEntry(40, "2024-03-04T00:30:00Z", historyTestUuid(1)), "not an entry",
                                 historyTestEntry(41, "2024-03-03T00:30:00Z")}}};
            co_return result;
        };
        const auto screen = f.open(inputs);
        const std::vector<qint64> once{1};
        QCOMPARE(asked, once);
        QCOMPARE(screen->title(), QStringLiteral("Loader"));
        const QStringList device{"device:" + historyTestUuid(1)};
        if (reached) {
            QCOMPARE(historyTestTitles(*screen), (device + QStringList{"header", "server:41"}));
            QCOMPARE(screen->rowModel()->rows().at(1).title(), QStringLiteral("From Acme Fleet"));
            // The list already belongs to one asset, so a platform row is titled by its operator.
            // The merged list, which spans assets, uses the asset's name.
            QCOMPARE(screen->rowModel()->rows().at(2).title(), QStringLiteral("Sam Reyes"));
            QCOMPARE(screen->serverNote(), QString());
        } else {
            QCOMPARE(historyTestTitles(*screen), device);
            // The note shows only while there are rows to stand beside it. When the list is empty
            // the same news is part of the empty text and the note stays empty.
            QCOMPARE(screen->serverNote(), QStringLiteral("Only pre-starts done on this device are shown. Others "
                                                          "appear when this device can reach Acme Fleet."));
        }
    }

    void assetListEmpty_data()
    {
        QTest::addColumn<bool>("reached");
        QTest::addColumn<QString>("text");
        QTest::newRow("the platform has none")
            << true << "Nothing on this device, and nothing in Acme Fleet for this asset.";
        QTest::newRow("the platform was not reached")
            << false
            << "Nothing on this device. Pre-starts done on the web or another device appear when this one can reach "
               "Acme Fleet.";
    }
    void assetListEmpty()
    {
        QFETCH(bool, reached);
        QFETCH(QString, text);
        HistoryTestFixture f;
        PrestartHistoryInputs inputs;
        inputs.queue = &f.queue;
        inputs.assetId = 2;
        // The exception leaves the coroutine at the screen's co_await, so this covers a loader
        // that fails outright, next to the one above that returns a result without success.
        inputs.loadAssetHistory = [reached](qint64) -> QCoro::Task<ApiResult> {
            if (!reached)
                throw std::runtime_error("offline");
            ApiResult result;
            result.outcome = UploadOutcome::accepted;
            result.body = Json{{"results", Json::array()}};
            co_return result;
        };
        const auto screen = f.open(inputs);
        QCOMPARE(screen->rowModel()->rowCount(), 0);
        QCOMPARE(screen->emptyHeading(), QStringLiteral("No pre-starts recorded for this asset"));
        QCOMPARE(screen->emptyText(), text);
        QCOMPARE(screen->serverNote(), QString());
    }

    // What each period sends: local midnights in UTC, or nothing for all dates.
    void periodsSendTheirRange_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("rangeText");
        // The range runs from one local midnight up to another, and the end is the midnight after
        // the last day. For 5 March in Sydney that is 13:00 UTC on 4 March up to 13:00 UTC on 5
        // March.
        QTest::newRow("today") << int(PrestartHistoryScreen::Period::today) << "2024-03-04T13:00:00Z"
                               << "2024-03-05T13:00:00Z" << "05/03/2024";
        // Today counts as one of the seven: 28 and 29 February and 1 to 5 March, as the year is a
        // leap year. The start is the midnight that begins 28 February, 13:00 UTC on the day
        // before.
        QTest::newRow("7 days") << int(PrestartHistoryScreen::Period::week) << "2024-02-27T13:00:00Z"
                                << "2024-03-05T13:00:00Z" << "28/02/2024 \u2013 05/03/2024";
        // 25 days from 5 to 29 February and five in March make 30, again with today included.
        QTest::newRow("30 days") << int(PrestartHistoryScreen::Period::month) << "2024-02-04T13:00:00Z"
                                 << "2024-03-05T13:00:00Z" << "05/02/2024 \u2013 05/03/2024";
        QTest::newRow("all") << int(PrestartHistoryScreen::Period::all) << QString() << QString() << "All dates";
    }
    void periodsSendTheirRange()
    {
        QFETCH(int, period);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, rangeText);
        HistoryTestFixture f;
        // One reply for the page that opening asks for and one for the period chosen afterwards.
        // With the second missing, the fake reader would fail that call.
        f.platform.answer(historyTestPage(Json::array()));
        f.platform.answer(historyTestPage(Json::array()));
        const auto screen = f.open(f.mergedInputs());
        // Opening asks for the last 30 days.
        QCOMPARE(f.platform.calls.size(), size_t(1));
        QCOMPARE(f.platform.calls[0].start, std::optional(historyTestUtc("2024-02-04T13:00:00Z")));
        screen->choosePeriod(period);
        settle();
        // Choosing the period that is already set, as the row for 30 days does, asks again as
        // well.
        QCOMPARE(f.platform.calls.size(), size_t(2));
        const HistoryTestPlatform::Call& call = f.platform.calls[1];
        QCOMPARE(call.start.has_value(), !start.isEmpty());
        QCOMPARE(call.end.has_value(), !end.isEmpty());
        if (call.start) {
            QCOMPARE(call.start->toUTC(), historyTestUtc(start.toLatin1().constData()));
            QCOMPARE(call.end->toUTC(), historyTestUtc(end.toLatin1().constData()));
        }
        // A new period starts from the first page, so no cursor from the range before may be sent
        // with it.
        QCOMPARE(call.cursor, std::nullopt);
        QCOMPARE(call.limit, 25);
        QCOMPARE(screen->period(), period);
        QCOMPARE(screen->rangeText(), rangeText);
    }

    // The custom range comes from the picker; cancelling it changes nothing, a second tap opens
    // it again, and the picked days become the range.
    void customDates()
    {
        HistoryTestFixture f;
        f.platform.answer(historyTestPage(Json::array()));
        f.platform.answer(historyTestPage(Json::array()));
        const auto screen = f.open(f.mergedInputs());
        const int custom = int(PrestartHistoryScreen::Period::custom);
        // Choosing the custom period just opens the picker. The period and the range stay as they
        // were until the dates are saved, and so dismissing needs nothing to be undone.
        screen->choosePeriod(custom);
        AssetDateRangePicker* picker = screen->picker();
        QVERIFY(picker->isOpen());
        QCOMPARE(picker->helpText(), QStringLiteral("Select pre-start dates"));
        // The picker starts from the range now shown, which is the default of 30 days.
        QCOMPARE(picker->startText(), QStringLiteral("05/02/2024"));
        QCOMPARE(picker->endText(), QStringLiteral("05/03/2024"));
        picker->dismiss();
        settle();
        QCOMPARE(screen->period(), int(PrestartHistoryScreen::Period::month));
        QCOMPARE(screen->rangeText(), QStringLiteral("05/02/2024 \u2013 05/03/2024"));
        // Still one call, the one from opening: a dismissed picker sends nothing. The second reply
        // waits for the save below.
        QCOMPARE(f.platform.calls.size(), size_t(1));

        screen->choosePeriod(custom);
        QVERIFY(picker->isOpen());
        picker->typeStart(QStringLiteral("01/01/2024"));
        picker->typeEnd(QStringLiteral("10/01/2024"));
        picker->save();
        settle();
        QCOMPARE(screen->period(), custom);
        QCOMPARE(screen->rangeText(), QStringLiteral("01/01/2024 \u2013 10/01/2024"));
        QCOMPARE(f.platform.calls.size(), size_t(2));
        // The typed days are both included. Midnight on 1 January in Sydney is 13:00 UTC on 31
        // December, and the end is the midnight after 10 January, 13:00 UTC on that same day.
        QCOMPARE(f.platform.calls[1].start->toUTC(), historyTestUtc("2023-12-31T13:00:00Z"));
        QCOMPARE(f.platform.calls[1].end->toUTC(), historyTestUtc("2024-01-10T13:00:00Z"));
    }

    // Device rows the filter accepts and platform entries merge; the person's own entries only.
    void mergedFirstPage()
    {
        HistoryTestFixture f;
        // The second row belongs to person 8 and is turned away by the filter. Entry 51 belongs to
        // person 99 and is left out too, although the page as a whole is for person 7.
        f.store(1, 1, "2024-03-05T01:00:00Z", 7);
        f.store(2, 1, "2024-03-05T01:10:00Z", 8);
        f.platform.answer(historyTestPage(Json{historyTestEntry(50, "2024-03-05T01:30:00Z"),
                                               historyTestEntry(51, "2024-03-05T01:20:00Z", {}, 99),
                                               historyTestEntry(52, "2024-03-04T20:00:00Z")}));
        const auto screen = f.open(f.mergedInputs());
        QVERIFY(!screen->serverLoading());
        QVERIFY(!screen->deviceLoading());
        // The order runs across both sources by time: 01:30 from the platform, 01:00 from the
        // device, then 20:00 of the day before from the platform.
        QCOMPARE(historyTestTitles(*screen),
                 (QStringList{"server:50", "device:" + historyTestUuid(1), "server:52"}));
        QCOMPARE(screen->rowModel()->rows().at(1).title(), QStringLiteral("Loader"));
        QVERIFY(!screen->hasMore());
        QCOMPARE(screen->serverMessage(), QString());
    }

    void withoutAFilterNoDeviceRowShows()
    {
        HistoryTestFixture f;
        f.store(1, 1, "2024-03-05T01:00:00Z", 7);
        f.platform.answer(historyTestPage(Json::array()));
        PrestartHistoryInputs inputs = f.mergedInputs();
        // An unset filter lets no device row through, not even the one that belongs to the person
        // shown. Nothing is taken as theirs unless the filter says so.
        inputs.historyFilter = {};
        const auto screen = f.open(inputs);
        QCOMPARE(screen->rowModel()->rowCount(), 0);
        QCOMPARE(screen->emptyHeading(), QStringLiteral("No completed pre-starts for these dates"));
        QCOMPARE(screen->emptyText(), QStringLiteral("Choose another date range to see earlier pre-starts."));
    }

    // Paging goes on only with a fresh, non-empty cursor while "has_more" holds.
    void paging_data()
    {
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<QString>("secondCursor");
        QTest::addColumn<bool>("moreAfter");
        QTest::newRow("a new cursor") << true << "c2" << true;
        // The platform says there is more but gives nothing to ask for it with, so the list ends
        // here in spite of "has_more".
        QTest::newRow("an empty cursor") << true << "" << false;
        // Getting back the cursor that was just sent would lead to the same page again and again,
        // so it counts as the end.
        QTest::newRow("the cursor just used") << true << "c1" << false;
        QTest::newRow("no more") << false << "c2" << false;
    }
    void paging()
    {
        QFETCH(bool, hasMore);
        QFETCH(QString, secondCursor);
        QFETCH(bool, moreAfter);
        HistoryTestFixture f;
        f.platform.answer(historyTestPage(Json{historyTestEntry(60, "2024-03-05T01:00:00Z")}, true, "c1"));
        // The second page repeats entry 60 from the first. The expected list holds it once, so a
        // page is checked against the entries already loaded and not only within itself.
        f.platform.answer(historyTestPage(Json{historyTestEntry(61, "2024-03-05T00:00:00Z"),
                                               historyTestEntry(60, "2024-03-05T01:00:00Z")},
                                          hasMore, secondCursor.toStdString()));
        OneShot<void> second;
        // Gates are handed out by call, so the first page needs one too. It is opened straight
        // away two lines below, and just the second page is held back.
        f.platform.gates.push_back(OneShot<void>());
        f.platform.gates.push_back(second);
        f.platform.gates.front().set();
        const auto screen = f.open(f.mergedInputs());
        QVERIFY(waitUntil([&] { return screen->hasMore(); }, 2000));
        screen->loadMoreNow();
        // loadingMore is true as soon as the press returns, before any event has run. That is what
        // lets the second press below see that a page is already on its way.
        QVERIFY(screen->loadingMore());
        // A second press while the page is on its way asks for nothing more.
        screen->loadMoreNow();
        second.set();
        settle();
        // Two calls in all: the one from opening and a single one for the two presses.
        QCOMPARE(f.platform.calls.size(), size_t(2));
        QCOMPARE(f.platform.calls[1].cursor, std::optional<QString>(QStringLiteral("c1")));
        QCOMPARE(historyTestTitles(*screen), (QStringList{"server:60", "server:61"}));
        QCOMPARE(screen->hasMore(), moreAfter);
        QVERIFY(!screen->loadingMore());
        // Without a cursor held, Load more asks for nothing.
        if (!moreAfter) {
            screen->loadMoreNow();
            settle();
            QCOMPARE(f.platform.calls.size(), size_t(2));
        }
    }

    // What each failure of a page does to the list and which sentence it shows.
    void pageFailures_data()
    {
        // In the status column 0 means that the failure carries no status, and an empty code means
        // that it carries no code. Both become empty optionals when the failure is built.
        QTest::addColumn<bool>("laterPage");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("signIn");
        QTest::addColumn<bool>("moreAfter");
        const QString signIn = QStringLiteral("Sign in again and reopen completed pre-starts to view your history.");
        const QString first =
            QStringLiteral("Server history is unavailable. Your saved pre-starts on this device are still shown.");
        const QString later = QStringLiteral("Could not load more pre-starts. Try again.");
        // These failures are about who is signed in. They empty the whole list, device rows
        // included, and drop the cursor, on a first page and on a later one alike.
        QTest::newRow("web session refused") << false << 401 << "web_session" << signIn << true << false;
        QTest::newRow("account changed") << false << 0 << "account_changed" << signIn << true << false;
        QTest::newRow("forbidden") << false << 403 << "" << signIn << true << false;
        QTest::newRow("forbidden on a later page") << true << 403 << "" << signIn << true << false;
        // A first page sends no cursor, so a 400 there cannot be about an expired one and gets the
        // general sentence. The same status on a later page means that the cursor was refused.
        QTest::newRow("first page answers 400") << false << 400 << "" << first << false << false;
        QTest::newRow("first page answers 500") << false << 500 << "" << first << false << false;
        QTest::newRow("a later page's cursor refused")
            << true << 400 << "stale_cursor" << "This history page has expired. Refresh to continue." << false
            << false;
        // Other failures of a later page keep the cursor, so Load more stays and a retry can go on
        // from the same place. A refused cursor is dropped, since sending it again could not help.
        QTest::newRow("a later page fails") << true << 503 << "" << later << false << true;
    }
    void pageFailures()
    {
        QFETCH(bool, laterPage);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(bool, signIn);
        QFETCH(bool, moreAfter);
        HistoryTestFixture f;
        f.store(1, 1, "2024-03-05T01:00:00Z", 7);
        // A later page needs a first one that succeeds and leaves a cursor. Without this reply the
        // failure below would meet the first page.
        if (laterPage)
            f.platform.answer(historyTestPage(Json{historyTestEntry(70, "2024-03-05T00:00:00Z")}, true, "c1"));
        f.platform.refuse(OnlinePrestartException(QStringLiteral("refused"),
                                                  status ? std::optional<int>(status) : std::nullopt,
                                                  code.isEmpty() ? std::nullopt : std::optional<QString>(code)));
        const auto screen = f.open(f.mergedInputs());
        if (laterPage) {
            screen->loadMoreNow();
            settle();
        }
        QCOMPARE(screen->serverMessage(), message);
        QCOMPARE(screen->signInNeeded(), signIn);
        QCOMPARE(screen->hasMore(), moreAfter);
        QVERIFY(!screen->serverLoading());
        QVERIFY(!screen->loadingMore());
        const QString device = QStringLiteral("device:") + historyTestUuid(1);
        if (signIn) {
            QCOMPARE(screen->rowModel()->rowCount(), 0);
            QCOMPARE(screen->emptyHeading(), QStringLiteral("Sign in to view completed pre-starts"));
            QCOMPARE(screen->emptyText(), QStringLiteral("Reopen this page after signing in."));
        } else {
            QVERIFY(historyTestTitles(*screen).contains(device));
            // A failure that does not ask for sign-in leaves what is already there: the device row
            // in each case, and entry 70 from the first page when a later page failed.
            QCOMPARE(historyTestTitles(*screen).contains(QStringLiteral("server:70")), laterPage);
        }
        // Retry asks for the held page again, else the first page.
        screen->retry();
        settle();
        // No reply is left for the retry, so the call itself fails. The fake records a call before
        // it answers, and that record is all this check needs. The cursor is "c1" after the 503,
        // and missing where the retry starts over.
        QCOMPARE(f.platform.calls.back().cursor,
                 moreAfter ? std::optional<QString>(QStringLiteral("c1")) : std::nullopt);
    }

    // A page for someone else, or without a person or a list, is a failure of its own kind.
    void repliesThatFail_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("signIn");
        QTest::newRow("another person") << QByteArray(R"({"website_user_id": 8, "results": []})") << true;
        // The person written as the text "7" is accepted as person 7, so this reply is the one in
        // the table that succeeds.
        QTest::newRow("the person as digits") << QByteArray(R"({"website_user_id": "7", "results": []})") << false;
        QTest::newRow("no person") << QByteArray(R"({"results": []})") << false;
        // An object where the list belongs is a failed page and not an empty one. It shows a
        // message but does not ask for sign-in, since the person is the right one.
        QTest::newRow("no results list") << QByteArray(R"({"website_user_id": 7, "results": {}})") << false;
    }
    void repliesThatFail()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, signIn);
        HistoryTestFixture f;
        f.platform.answer(decodeJson(reply));
        const auto screen = f.open(f.mergedInputs());
        QCOMPARE(screen->signInNeeded(), signIn);
        // The quoted 7 occurs in just one reply of the table, so searching the bytes picks out the
        // row that should show no message.
        const bool digitsAccepted = reply.contains("\"7\"");
        QCOMPARE(screen->serverMessage().isEmpty(), digitsAccepted);
    }

    // After a sign-in failure the device rows come back only with a page that succeeds.
    void signInClearsUntilAPageSucceeds()
    {
        HistoryTestFixture f;
        f.store(1, 1, "2024-03-05T01:00:00Z", 7);
        // This first failure clears the list, although the device row has been in the queue from
        // the start.
        f.platform.refuse(OnlinePrestartException(QStringLiteral("refused"), 401, QStringLiteral("web_session")));
        const auto screen = f.open(f.mergedInputs());
        QVERIFY(screen->signInNeeded());
        QCOMPARE(screen->rowModel()->rowCount(), 0);
        // The next refresh's device read ends first and is dropped while sign-in is needed; the
        // page that succeeds reads the device again.
        OneShot<void> gate;
        f.platform.gates.push_back(gate);
        f.platform.answer(historyTestPage(Json{historyTestEntry(80, "2024-03-05T00:00:00Z")}));
        screen->refreshNow();
        // The cache answers in order: once a later lookup is answered, the refresh's are too.
        QVERIFY(finish(f.cache.assetById(1)).has_value());
        settle();
        QCOMPARE(screen->rowModel()->rowCount(), 0);
        gate.set();
        // The device is read again after the page has succeeded, through the cache's own thread,
        // so the two rows arrive a little later and have to be waited for.
        QVERIFY(waitUntil([&] { return screen->rowModel()->rowCount() == 2; }, 2000));
        QVERIFY(!screen->signInNeeded());
        QCOMPARE(historyTestTitles(*screen), (QStringList{"device:" + historyTestUuid(1), "server:80"}));
    }

    // A page that comes back after a newer refresh began changes nothing.
    void anOlderRefreshIsDropped()
    {
        HistoryTestFixture f;
        OneShot<void> slow;
        // Only the first call gets a gate. It takes the reply with entry 90 when it starts and
        // keeps it, and the refresh made later gets entry 91 and finishes first.
        f.platform.gates.push_back(slow);
        f.platform.answer(historyTestPage(Json{historyTestEntry(90, "2024-03-05T00:00:00Z")}, true, "old"));
        f.platform.answer(historyTestPage(Json{historyTestEntry(91, "2024-03-05T00:00:00Z")}));
        const auto screen = f.open(f.mergedInputs());
        // Opening returned although the page is still held, because the helper waits only for the
        // device rows of a merged list.
        QVERIFY(screen->serverLoading());
        screen->refreshNow();
        settle();
        QCOMPARE(historyTestTitles(*screen), QStringList{"server:91"});
        slow.set();
        settle();
        QCOMPARE(historyTestTitles(*screen), QStringList{"server:91"});
        // The late page had a cursor named "old". That it is not taken over matters as much as its
        // rows, since Load more would otherwise go on from a page that is not shown.
        QVERIFY(!screen->hasMore());
        // Load more does nothing while a page is on its way.
        OneShot<void> pending;
        f.platform.gates.push_back(pending);
        f.platform.answer(historyTestPage(Json::array(), true, "c9"));
        screen->refreshNow();
        settle();
        screen->loadMoreNow();
        QCOMPARE(f.platform.calls.size(), size_t(3));
        // Lets the third call finish while the screen is still there, so that no coroutine is left
        // waiting on the gate when the test ends.
        pending.set();
        settle();
    }

    // Start a new pre-start in a refused row's detail closes the detail and the history, and
    // the opener receives the asset id; without the choice allowed the detail offers none.
    void startNewClosesTheHistory_data()
    {
        QTest::addColumn<bool>("allowStartNew");
        QTest::newRow("allowed") << true;
        QTest::newRow("not allowed") << false;
    }
    void startNewClosesTheHistory()
    {
        QFETCH(bool, allowStartNew);
        HistoryTestFixture f;
        f.store(1, 2, "2024-03-05T01:00:00Z", 7);
        // Turns the stored row into a refused one. The reason given here is the text that the list
        // shows for the row further down.
        f.queue.deadLetterSubmission(historyTestUuid(1), QStringLiteral("The asset was retired."));
        // A page below the history, so that there is something to return to. The test knows by
        // this name that both the history and the detail have closed.
        f.stack.push(new Route(Route::Kind::Page, QStringLiteral("home"), QUrl(QStringLiteral("qrc:/home.qml"))));
        PrestartHistoryInputs inputs;
        inputs.assetCache = &f.cache;
        inputs.queue = &f.queue;
        inputs.allowStartNew = allowStartNew;
        // The outer optional says whether the history has closed at all, and the inner one holds
        // the asset id it closed with. With a single optional, "still open" and "closed without a
        // choice" would look the same.
        std::optional<std::optional<qint64>> closedWith;
        // A named closure: the coroutine's captures live in it.
        const auto body = [&]() -> QCoro::Task<> {
            auto history = openPrestartHistory(f.stack, inputs, f.services());
            closedWith = co_await history;
        };
        // The body runs up to its wait for the history page and is then suspended. The task is
        // kept in a local while the rest of the test works the pages and ends that wait.
        auto opening = body();
        settle();
        QCOMPARE(f.stack.top()->name(), QStringLiteral("prestart-history"));
        // The page's state object is taken from the route's properties, where the page would find
        // it too. The cast gives null for any other type, which the next line checks.
        auto* screen = qobject_cast<PrestartHistoryScreen*>(
            f.stack.top()->properties().value(QStringLiteral("screen")).value<QObject*>());
        QVERIFY(screen);
        QVERIFY(waitUntil([screen] { return screen->rowModel()->rowCount() == 1; }, 5000));
        QCOMPARE(screen->rowModel()->rows().at(0).detail(), QStringLiteral("The asset was retired."));
        // The detail is on top as soon as this returns, so no settling is needed before the next
        // check.
        screen->openRowNow(0);
        QCOMPARE(f.stack.top()->name(), QStringLiteral("prestart-history-detail"));
        auto* detail = qobject_cast<PrestartHistoryDetailScreen*>(
            f.stack.top()->properties().value(QStringLiteral("screen")).value<QObject*>());
        QVERIFY(detail);
        QVERIFY(detail->refused());
        QCOMPARE(detail->title(), QStringLiteral("Crane"));
        QCOMPARE(detail->canStartNew(), allowStartNew);
        // Called in both runs. When starting anew is not allowed the call has no effect, and the
        // stack still shows the detail below.
        detail->startNew();
        settle();
        if (allowStartNew) {
            QVERIFY(closedWith.has_value());
            // The id is that of the row's asset, 2, and is passed through two pages: the detail
            // closes, then the history closes with it.
            QCOMPARE(*closedWith, std::optional<qint64>(2));
            QCOMPARE(f.stack.top()->name(), QStringLiteral("home"));
        } else {
            QCOMPARE(f.stack.top()->name(), QStringLiteral("prestart-history-detail"));
            // Without a choice the pages are closed one by one. Popping the history ends the
            // opener's wait with an empty id.
            f.stack.pop();
            settle();
            QCOMPARE(f.stack.top()->name(), QStringLiteral("prestart-history"));
            f.stack.pop();
            settle();
            QVERIFY(closedWith.has_value());
            QCOMPARE(*closedWith, std::nullopt);
        }
    }

    // Dismissing stamps the row, so the notice stays dismissed when the detail opens again.
    void dismissingTheNotice()
    {
        HistoryTestFixture f;
        f.store(1, 1, "2024-03-05T01:00:00Z", 7);
        f.queue.deadLetterSubmission(historyTestUuid(1), QStringLiteral("refused"));
        // A copy of the row as it is now. A later change in the queue does not reach it, which is
        // why the row is read again after the notice is dismissed.
        const QueuedSubmission row = *f.queue.submissionFor(historyTestUuid(1));
        // No asset name is given, so the title falls back to the asset's id.
        PrestartHistoryDetailScreen detail(row, std::nullopt, &f.queue, false, historyTestBrand);
        QVERIFY(!detail.dismissed());
        QCOMPARE(detail.title(), QStringLiteral("Asset 1"));
        finish(detail.dismissNotice());
        QVERIFY(detail.dismissed());
        QVERIFY(!detail.dismissing());
        QCOMPARE(detail.message(), QString());
        const QueuedSubmission stamped = *f.queue.submissionFor(historyTestUuid(1));
        QVERIFY(stamped.rejectionAcknowledgedAt.has_value());
        // A second detail made from the stored row, with no link to the first. It is dismissed
        // from the start because the time was written to the queue and not just kept on the page.
        PrestartHistoryDetailScreen again(stamped, std::nullopt, &f.queue, false, historyTestBrand);
        QVERIFY(again.dismissed());
    }

    // The detail's summary rows and answers come from the stored body; one that cannot be read
    // shows none of them.
    void detailSummary_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("answers");
        // These three rows show even when the body cannot be read, and they come first and in this
        // order. The checks below count on it when they use the positions 1, 2 and 3.
        const QStringList always{"Completed", "Outcome", "Upload"};
        // The hours are a number and the kilometres a text, and both give a row. The second answer
        // has no title, just an id, and still counts as one of the two.
        QTest::newRow("meters, observer, signature and answers")
            << R"({"outcome": "success-no", "reported_asset_hours": 1200.5, "reported_asset_kms": "88", )"
               R"("observer_id": 4, "signature": "data", "answers": [{"question_title": "Tyres", "answer": true}, )"
               R"({"question_id": 9, "answer": false, "answer_no_operates": true}]})"
            << always + QStringList{"Hours", "Kilometres", "Observer", "Signature"} << 2;
        QTest::newRow("a body that is no object") << "not json" << always << 0;
    }
    void detailSummary()
    {
        QFETCH(QString, payload);
        QFETCH(QStringList, labels);
        QFETCH(int, answers);
        QueuedSubmission row = historyTestRow(1, QueueState::uploaded, 5);
        row.payloadJson = payload;
        // The queue may be null for a page that is only read: nothing in this test writes back to
        // the row.
        const PrestartHistoryDetailScreen detail(row, std::nullopt, nullptr, false, historyTestBrand);
        QStringList seen;
        for (const QVariant& entry : detail.summaryRows())
            seen.append(entry.toMap().value(QStringLiteral("label")).toString());
        QCOMPARE(seen, labels);
        // The number of answers also tells the two table rows apart. With a readable body the
        // outcome is the recorded defect, and without one it falls back to "Pass".
        QCOMPARE(detail.summaryRows().at(1).toMap().value(QStringLiteral("value")).toString(),
                 answers ? QStringLiteral("Defect recorded \u2014 asset still operable") : QStringLiteral("Pass"));
        QCOMPARE(detail.summaryRows().at(2).toMap().value(QStringLiteral("value")).toString(),
                 QStringLiteral("Sent to Acme Fleet"));
        QCOMPARE(detail.answers().size(), answers);
        if (answers)
            QCOMPARE(detail.summaryRows().at(3).toMap().value(QStringLiteral("value")).toString(),
                     QStringLiteral("1200.5"));
        QVERIFY(!detail.refused());
    }

    // A platform entry's detail is the list entry with the detail's keys laid over it; a
    // missing id or a failed read offers Retry.
    void serverDetailLoader_data()
    {
        QTest::addColumn<QByteArray>("summary");
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<bool>("shown");
        QTest::newRow("read") << QByteArray(R"({"id": 12, "operator_name": "Sam", "outcome": "success"})") << false
                              << true;
        QTest::newRow("no id") << QByteArray(R"({"operator_name": "Sam"})") << false << false;
        // The list entry is good here and only the read fails, so this case can be retried with
        // success. A missing id cannot, as there is nothing to ask for.
        QTest::newRow("the read fails") << QByteArray(R"({"id": 12})") << true << false;
    }
    void serverDetailLoader()
    {
        QFETCH(QByteArray, summary);
        QFETCH(bool, readFails);
        QFETCH(bool, shown);
        std::vector<qint64> asked;
        bool fail = readFails;
        PrestartServerDetailLoader loader(decodeJson(summary), historyTestDetailReader(asked, fail), nullptr);
        finish(loader.load());
        QVERIFY(!loader.loading());
        QCOMPARE(loader.answers() != nullptr, shown);
        if (shown) {
            // The operator is known from the list entry alone, while the outcome is in both. It
            // was "success" in the list and is "failed" in the detail, so the detail's value has
            // to win.
            const Json& record = loader.answers()->record();
            QVERIFY(record["operator_name"] == Json("Sam"));
            QVERIFY(record["outcome"] == Json("failed"));
            QCOMPARE(loader.failure(), QString());
            return;
        }
        QCOMPARE(loader.failure(), QStringLiteral("Could not load this pre-start. Connect and try again."));
        // Without an id the loader fails before it asks, so the reader was not called. The
        // sentence shown is the same in both cases.
        QCOMPARE(asked.size(), size_t(readFails ? 1 : 0));
        if (readFails) {
            // The reader holds a reference to this flag, so the same loader now gets an answer on
            // its second try.
            fail = false;
            loader.retry();
            QVERIFY(waitUntil([&] { return loader.answers() != nullptr; }, 2000));
            QCOMPARE(asked.size(), size_t(2));
        }
    }
};

/// A merged page over the simulator's completed history, and its cursor refused once expired.
class PrestartHistorySimTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testing::SimulatorFixture> m_sim;
    // The order of these members matters: the handset identity refers to the secrets, and the api
    // uses the handset, the network and the clock. Members are destroyed in reverse order, so the
    // api goes before what it refers to.
    MemorySecureStore m_secrets;
    std::unique_ptr<HandsetIdentity> m_handset;
    QNetworkAccessManager m_network;
    FakeClock m_apiClock;
    // The api asks for this through a function each time it needs it, so the value can be set
    // after the api has been made.
    std::optional<QString> m_webSession;
    std::unique_ptr<OnlinePrestartApi> m_api;
    qint64 m_assetId = 0;
    qint64 m_websiteUserId = 0;

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<testing::SimulatorFixture>();
        // This changes settings that the whole process shares, and so cleanupTestCase has to clear
        // them again for the tests that follow.
        m_sim->useAsAppPlatform();
        const testing::SimSession web = testing::signInOverHttp(*m_sim, QStringLiteral("dispatch"));
        m_handset = std::make_unique<HandsetIdentity>(m_secrets, [] { return uuidV4(); });
        VantorelApi handsetApi(*m_handset, &m_network);
        const QString handsetId = finish(m_handset->handsetId());
        // The device is enrolled with the web session just opened. The sync below depends on it,
        // since that call is made as this handset.
        QVERIFY(finish(handsetApi.enrol(web.csrfToken, handsetId, web.sessionId)).accepted());
        const ApiResult snapshot = finish(handsetApi.sync(std::nullopt, 0));
        QVERIFY(snapshot.body && !(*snapshot.body)["assets"].empty());
        // The asset comes from the simulator's own snapshot, so the test does not rely on a fixed
        // id. The line before checks that the list is not empty.
        m_assetId = (*snapshot.body)["assets"][0]["id"].get<qint64>();
        m_websiteUserId = m_sim->account(QStringLiteral("dispatch")).websiteUserId;
        OnlinePrestartApiOptions options;
        options.clock = &m_apiClock;
        options.network = &m_network;
        // The function reads the session when it is called and not now, so the assignment that
        // follows this block still takes effect.
        m_api = std::make_unique<OnlinePrestartApi>(
            QUrl(m_sim->origin()), *m_handset,
            [this]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(m_webSession); },
            options);
        m_webSession = web.sessionId;
    }

    void cleanupTestCase()
    {
        // The api is dropped before the simulator it talks to, and the shared settings are cleared
        // last.
        m_api.reset();
        m_sim.reset();
        VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
    }

    void aMergedPageAndARefusedCursor()
    {
        // 30 pre-starts a minute apart on one day in the past: more than a page.
        const QDateTime day(QDate(2023, 6, 1), QTime(0, 0), QTimeZone::utc());
        QStringList uuids;
        qint64 newestId = 0;
        const int asset = int(m_assetId);
        const int person = int(m_websiteUserId);
        // The uuids and the newest id are filled through references and read straight after this
        // call, so the lambda has to be finished when run returns.
        m_sim->control().run([&](sim::PlatformSimulator& platform) {
            for (int i = 0; i < 30; ++i) {
                sim::SimOnlinePrestart prestart;
                prestart.assetId = asset;
                prestart.websiteUserId = person;
                prestart.clientUuid = uuidV4();
                // The starts run from 00:00 to 00:29 UTC, and each pre-start ends 30 seconds
                // later. The last one added is the newest, and its end of 00:29:30 is the time
                // given to the device's copy below.
                prestart.startMs = day.toMSecsSinceEpoch() + i * 60000;
                prestart.endMs = prestart.startMs + 30000;
                prestart.signedOut = true;
                uuids.append(prestart.clientUuid);
                newestId = platform.onlinePrestarts().add(prestart).id;
            }
        });
        HistoryTestFixture f;
        // This device sent the newest of them, and keeps one still waiting to go.
        f.store(1, m_assetId, "2023-06-01T00:29:00Z", m_websiteUserId);
        SubmissionToStore sent;
        sent.assetId = m_assetId;
        sent.clientUuid = uuids.last();
        sent.completedAt = historyTestUtc("2023-06-01T00:29:30Z");
        sent.ownerWebsiteUserId = m_websiteUserId;
        f.queue.enqueueSubmission(sent);
        // Marks the device's copy as uploaded under the platform's id. The two are now linked by
        // id as well as by client uuid, and an uploaded row gives way to its twin.
        f.queue.markSubmissionUploaded(sent.clientUuid, {}, newestId);

        CompletedPrestartsApi completed(*m_api, m_websiteUserId, [] { return true; });
        PrestartHistoryInputs inputs = f.mergedInputs();
        inputs.websiteUserId = m_websiteUserId;
        const qint64 owner = m_websiteUserId;
        inputs.historyFilter = [owner](const QueuedSubmission& row) { return row.ownerWebsiteUserId == owner; };
        // The function refers to the local api object, which is declared before the screen and so
        // outlives it. The reader and the list call take their arguments in different orders: the
        // start comes first here and last there.
        inputs.loadHistory = [&completed](std::optional<QDateTime> start, std::optional<QDateTime> end,
                                          std::optional<QString> cursor, int limit) -> QCoro::Task<Json> {
            auto page = completed.list(cursor, end, limit, start);
            Json reply = co_await page;
            co_return reply;
        };
        // The screen is made directly and not through the fixture's open, which would first wait
        // for the default range. Saving the custom dates begins a newer request, and the result of
        // the older one no longer counts.
        auto screen = std::make_unique<PrestartHistoryScreen>(std::move(inputs), f.services(), &f.stack);
        screen->start();
        // The seeded day only: the account may hold other pre-starts.
        screen->choosePeriod(int(PrestartHistoryScreen::Period::custom));
        screen->picker()->typeStart(QStringLiteral("01/06/2023"));
        screen->picker()->typeEnd(QStringLiteral("01/06/2023"));
        screen->picker()->save();
        // The two sources load separately, so both have to be done before the merged keys are
        // checked.
        QVERIFY(waitUntil([&] { return !screen->serverLoading() && !screen->deviceLoading(); }, 10000));
        QCOMPARE(screen->serverMessage(), QString());
        QCOMPARE(screen->serverEntries().size(), size_t(25));
        QVERIFY(screen->hasMore());
        // The uploaded row gives way to its platform twin; the waiting one stays.
        const QStringList keys = historyTestTitles(*screen);
        // 25 platform entries and the one waiting row. The uploaded row adds nothing, because its
        // twin is the newest entry and so is on the first page.
        QCOMPARE(keys.size(), 26);
        QVERIFY(!keys.contains(QStringLiteral("device:") + uuids.last()));
        QVERIFY(keys.contains(QStringLiteral("device:") + historyTestUuid(1)));

        // The cursor that the screen holds is still non-empty and unused, so the screen sends it.
        // The refusal has to come from the platform.
        m_sim->control().expireOnlinePrestartCursors();
        screen->loadMoreNow();
        QVERIFY(waitUntil([&] { return !screen->loadingMore(); }, 10000));
        QCOMPARE(screen->serverMessage(), QStringLiteral("This history page has expired. Refresh to continue."));
        QVERIFY(!screen->hasMore());
        // The entries already loaded stay after the refusal; what is lost is the way to the next
        // page.
        QCOMPARE(screen->serverEntries().size(), size_t(25));

        // The refused cursor is gone, so this asks for the first page again and gets a fresh
        // cursor with it. The next Load more can then fetch the remaining five.
        screen->retry();
        QVERIFY(waitUntil([&] { return !screen->serverLoading(); }, 10000));
        QCOMPARE(screen->serverMessage(), QString());
        screen->loadMoreNow();
        QVERIFY(waitUntil([&] { return !screen->loadingMore(); }, 10000));
        QCOMPARE(screen->serverEntries().size(), size_t(30));
        QVERIFY(!screen->hasMore());
        // 30 platform entries and the waiting row. The uploaded row still does not show, although
        // the list was built anew.
        QCOMPARE(historyTestTitles(*screen).size(), 31);
        screen->end();
    }
};

// The three test classes are handed out as plain QObjects, so whoever runs them needs neither
// their definitions nor their moc output.
std::unique_ptr<QObject> makePrestartHistoryRowsTest()
{
    return std::make_unique<PrestartHistoryRowsTest>();
}

std::unique_ptr<QObject> makePrestartHistoryScreenTest()
{
    return std::make_unique<PrestartHistoryScreenTest>();
}

std::unique_ptr<QObject> makePrestartHistorySimTest()
{
    return std::make_unique<PrestartHistorySimTest>();
}

} // namespace vantorel

#include "test_prestart_history.moc"
