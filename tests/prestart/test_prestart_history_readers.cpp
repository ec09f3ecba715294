/*
 * Tests two readers of finished pre-starts, one for a person's own history and one for an asset's,
 * in two ways. The rule tables build a valid JSON reply, change one member through a JSON pointer
 * and hand the result straight to a reader's static check, so no request is involved. The
 * remaining tests run reads over HTTP against a simulator that initTestCase starts, signs in to
 * and enrols a handset with before any test runs. Those tests share the simulator, the api client
 * and the web session, so each seeds pre-starts on a new day and compares request counts before
 * and after its read.
 */
#include "online_prestart_tests.h"

#include "config.h"
#include "core/json.h"
#include "core/uuid.h"
#include "live_map/task_runner.h"
#include "reply_patch.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/api_client.h"
#include "prestart/api/asset_prestart_history_api.h"
#include "prestart/api/completed_prestarts_api.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/api/online_prestart_models.h"
#include "sim/online_prestart_ledger.h"
#include "sim/platform_simulator.h"
#include "support/core/fake_clock.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"

#include <QNetworkAccessManager>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

namespace vantorel {

namespace {

// The refusals as plain text: the tables store these strings as expected values and
// compareHistoryFailure recognises the account-changed ones by comparing against them.
const QString historyIncomplete = prestart_history_text::completedIncomplete.toString();
const QString historyChanged = prestart_history_text::completedAccountChanged.toString();
const QString assetHistoryIncomplete = prestart_history_text::assetIncomplete.toString();
const QString assetHistoryChanged = prestart_history_text::assetAccountChanged.toString();

// The fixtures are for website user 2; the asset ones for asset 42.
Json completedRowAt(qint64 id, const char* start)
{
    // The status is text and split_from is null on purpose: the tables show that a numeric status
    // or a split_from of 4 is refused. Callers change the id and start, and the rest stays valid
    // for both readers.
    return Json{{"id", id},
                {"asset_id", 42},
                {"operator_website_user_id", 2},
                {"pre_start_status", "3"},
                {"split_from", nullptr},
                {"in_use", false},
                {"asset_name", "Excavator"},
                {"asset_reference", "EX-1"},
                {"start_datetime", start},
                {"end_datetime", nullptr}};
}

Json assetRowAt(qint64 id, const char* start)
{
    Json row = completedRowAt(id, start);
    // An asset row is a person's row with three more members and without end_datetime. The missing
    // end is accepted, as the unchanged asset page passes, and a table row adds one back to test
    // it against the start.
    row["has_reported_issues"] = false;
    row["is_on_hire_checklist"] = false;
    row["operator_name"] = "Sam";
    row.erase("end_datetime");
    return row;
}

/// A page of three for the window 07:00 to 09:00 UTC on 5 March 2024, sent with the cursor "c1".
Json completedPage()
{
    // The order matters: newest start first and, for equal starts, the larger id first. 18:00 at
    // +10:00 is 08:00 UTC, so rows 12 and 11 start at the same instant and their ids decide. Row 9
    // starts at 07:00 UTC, exactly where the window opens, which is still inside it.
    return Json{{"version", 1},
                {"website_user_id", 2},
                {"results", Json::array({completedRowAt(12, "2024-03-05T08:00:00Z"),
                                         completedRowAt(11, "2024-03-05T18:00:00+10:00"),
                                         completedRowAt(9, "2024-03-05T07:00:00+00:00")})},
                {"has_more", true},
                {"next_cursor", "c2"}};
}

Json assetPage()
{
    // The same row with reported issues stands both first in the results and as the latest of the
    // recent issues, where a row without issues is refused. The count of 1 goes with it.
    Json latest = assetRowAt(12, "2024-03-05T08:00:00Z");
    latest["has_reported_issues"] = true;
    // This is a last page, so has_more is false and the cursor null, unlike completedPage. The
    // third row starts at 07:00 at -05:30, which is 12:30 UTC on 1 March; the table's end of
    // 12:29:59 UTC is one second too early because of that offset.
    return Json{{"version", 1},
                {"website_user_id", 2},
                {"asset_id", 42},
                {"results", Json::array({latest, assetRowAt(11, "2024-03-05T08:00:00Z"),
                                         assetRowAt(9, "2024-03-01T07:00:00-05:30")})},
                {"has_more", false},
                {"next_cursor", nullptr},
                {"recent_issues", Json{{"checked_at", "2024-03-05T09:00:00Z"},
                                       {"window_days", 7},
                                       {"minimum_count", 5},
                                       {"count", 1},
                                       {"latest", latest}}}};
}

/// Pre-start 12 with an answer holding photo 3 and a signature, under `mediaBase`.
Json historyDetail(Json row, const std::string& mediaBase)
{
    // The row comes by value, so these members are added to a copy of the caller's row.
    // `mediaBase` must end in a slash: with the person's base the photo url becomes
    // /api/v1/prestart/online/history/12/photos/3/, the exact form the checks ask for.
    row["version"] = 1;
    // The second answer has no question title and an empty photo list. Both are valid, while
    // leaving the photo list out altogether is refused by a table row.
    row["answers"] = Json::array({Json{{"answer", true},
                                       {"question_title", "Tyres"},
                                       {"photos", Json::array({Json{{"id", 3}, {"url", mediaBase + "photos/3/"}}})}},
                                  Json{{"answer", false}, {"photos", Json::array()}}});
    row["documents"] = Json::array();
    row["signature_url"] = mediaBase + "signature/";
    return row;
}

Json completedDetail()
{
    Json detail = historyDetail(completedRowAt(12, "2024-03-05T08:00:00Z"), "/api/v1/prestart/online/history/12/");
    // The person's detail names its owner under the same key as the lists do. The asset's detail
    // uses requesting_website_user_id, since its row already carries an operator who may be
    // someone else.
    detail["website_user_id"] = 2;
    return detail;
}

Json assetDetail()
{
    Json detail =
        historyDetail(assetRowAt(12, "2024-03-05T08:00:00Z"), "/api/v1/prestart/online/assets/42/history/12/");
    detail["requesting_website_user_id"] = 2;
    return detail;
}

/// The sentence and code of the check's failure; empty when it passed.
std::pair<QString, QString> historyFailureOf(const std::function<void()>& check)
{
    try {
        // Any other kind of exception is not caught here, so a check that breaks in an unexpected
        // way cannot pass for a refusal.
        check();
    } catch (const OnlinePrestartException& error) {
        return {error.detail(), error.code().value_or(QString())};
    }
    return {};
}

QDateTime utcAt(const char* text)
{
    // The text must carry a zone, as the callers' trailing Z does; without one it would be read as
    // local time and the window would shift with the machine's time zone.
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

/// The four replies whose rules the tables below break one at a time.
enum class HistoryReply { completedPage, completedDetail, assetPage, assetDetail };

struct HistoryRuleRow
{
    // The pointer is a JSON pointer into the reply: /results/0/id is the id of the first row, and
    // a last step of - stands for the place after the last element, so it appends.
    const char* name;
    const char* pointer;
    // JSON text of the new value; empty removes the member.
    QByteArray value;
    // Empty: the reply is accepted.
    QString sentence;
};

void addHistoryRules(HistoryReply reply, const char* kind, std::initializer_list<HistoryRuleRow> rows)
{
    // The kind goes in front of the name so that rows such as "as it is", present for every reply,
    // stay apart in the test output. The values are streamed in the order of the columns declared
    // by replyRules_data, and the reply travels as an int because that is the type of its column.
    for (const HistoryRuleRow& row : rows)
        QTest::addRow("%s, %s", kind, row.name) << int(reply) << QString::fromLatin1(row.pointer) << row.value
                                                << row.sentence;
}

QByteArray quotedRun(char c, int count)
{
    // The quotes make it the JSON text of a string and are not part of `count`: a run of 4096 is
    // 4098 bytes here and 4096 characters once parsed.
    return '"' + QByteArray(count, c) + '"';
}

const QString historyPath = QStringLiteral("/api/v1/prestart/online/history/");

/// Bytes the simulator keeps as a seeded pre-start's photo or signature.
QByteArray seededImage(const QByteArray& what)
{
    // `what` makes the images differ from each other, so a test that fetches the second photo
    // fails if it is given the first one or the signature.
    return QByteArray::fromHex("ffd8ffe0") + what;
}

/// What a reader's call ended with: the sentence, status and code of its failure, empty for a
/// success.
struct HistoryOutcome
{
    QString sentence;
    // Stays empty when the failure carries no HTTP status, which is what the tests expect of a
    // change of account. A status does not prove that something was sent: a read without a web
    // session ends with 401 and no request.
    std::optional<int> status;
    QString code;
};

// Turns a read that may throw into one that ends with a value, so a failure can be compared like
// any result. Lists, details and images have different result types but come out as the same task
// type, which lets the tests pick a call with ?: or return it from one lambda. The task is taken
// by value, so it lives in this coroutine's frame while it is awaited.
template <typename T>
QCoro::Task<HistoryOutcome> historyOutcomeOf(QCoro::Task<T> call)
{
    try {
        co_await call;
    } catch (const OnlinePrestartException& error) {
        co_return HistoryOutcome{error.detail(), error.status(), error.code().value_or(QString())};
    }
    co_return HistoryOutcome{};
}

} // namespace

/// The two history readers: the rules of every reply, one per row, and their reads against the
/// simulator.
class PrestartHistoryReadersTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testing::SimulatorFixture> m_sim;
    // Handed to m_handset, and therefore declared before it. Members are destroyed in reverse
    // order, so the store goes after the identity that was built on it.
    MemorySecureStore m_secrets;
    std::unique_ptr<HandsetIdentity> m_handset;
    // The api client gets this and m_clock by address. Both must outlive m_api, which holds
    // because they are declared before it and cleanupTestCase resets it first.
    QNetworkAccessManager m_network;
    FakeClock m_clock;
    /// What the client's web-session reader answers.
    std::optional<QString> m_webSession;
    // One client for every test. Each test builds its own readers on top of it, with the owner
    // check, asset and identity it needs.
    std::unique_ptr<OnlinePrestartApi> m_api;
    qint64 m_assetId = 0;
    qint64 m_websiteUserId = 0;
    // Raised before it is used, so the first window opens on 2 January 2024 and two calls do not
    // share a day. Later tests get later days, so a pre-start seeded now starts after those seeded
    // before it; aKioskOperatorReadsWithAPinPass relies on that to find its own one first in the
    // asset's list.
    int m_windows = 0;

    /// A day of its own for each test's pre-starts, so the person's list in it holds only them.
    QDateTime newWindow() { return QDateTime(QDate(2024, 1, 1).addDays(++m_windows), QTime(0, 0), QTimeZone::utc()); }

    /// `count` finished pre-starts of the person on the asset, a minute apart from `from`, each
    /// with two answers (the first with `photos` photos) and a signature; their history ids in
    /// the order they started.
    QList<int> seedHistory(int count, const QDateTime& from, int photos = 1)
    {
        QList<int> ids;
        const int asset = int(m_assetId);
        const int person = int(m_websiteUserId);
        // The lambda fills `ids` by reference and the method returns it right after, so this call
        // must not return before the lambda is done.
        m_sim->control().run([&](sim::PlatformSimulator& platform) {
            for (int i = 0; i < count; ++i) {
                sim::SimOnlinePrestart prestart;
                prestart.assetId = asset;
                prestart.websiteUserId = person;
                // Starts rise with `i`, so the last id returned is the newest pre-start. With a
                // count of 5 they start at minutes 0 to 4 and each ends ten minutes after its
                // start, well inside the window's day.
                prestart.startMs = from.toMSecsSinceEpoch() + i * 60000;
                prestart.endMs = prestart.startMs + 600000;
                prestart.signedOut = true;
                prestart.templateTitle = QStringLiteral("Daily check");
                sim::SimOnlinePrestartAnswer first;
                first.questionTitle = QStringLiteral("Tyres");
                // The photos belong to the first answer and the second stays without any. The id
                // of 0 given here is not one a reader would accept, so tests take photo urls from
                // a detail they have read and do not build them from these values.
                for (int p = 0; p < photos; ++p)
                    first.photos.append({0, "image/jpeg", seededImage("photo " + QByteArray::number(p))});
                sim::SimOnlinePrestartAnswer second;
                second.questionTitle = QStringLiteral("Horn");
                prestart.answers = {first, second};
                prestart.signature = sim::SimOnlinePrestartImage{0, "image/png", seededImage("signature")};
                ids.append(platform.onlinePrestarts().add(prestart).id);
            }
        });
        return ids;
    }

    /// The asset's pre-starts as the platform holds them, newest first.
    QList<qint64> assetHistoryIds()
    {
        // Pairs of start and id, in that order, so that sorting them downwards gives the latest
        // start first and the larger id first among equal starts. That is the order the readers
        // demand of a page.
        QList<std::pair<qint64, qint64>> rows;
        const int asset = int(m_assetId);
        m_sim->control().run([&](sim::PlatformSimulator& platform) {
            // Goes through the pre-starts of every person and test and keeps those on the asset,
            // because the asset's history is not limited to one window.
            for (const sim::SimOnlinePrestart& prestart : platform.onlinePrestarts().prestarts()) {
                if (prestart.assetId == asset)
                    rows.append({prestart.startMs, prestart.id});
            }
        });
        std::sort(rows.begin(), rows.end(), std::greater<>());
        QList<qint64> ids;
        for (const auto& row : rows)
            ids.append(row.second);
        return ids;
    }

    QString assetHistoryPath() const
    {
        return QStringLiteral("/api/v1/prestart/online/assets/%1/history/").arg(m_assetId);
    }

    // The simulator serves the whole class, so a single count says little. Tests take it before
    // and after a read and compare the difference.
    int requests(const QString& path) { return m_sim->control().requestCount(path); }

    // Each check's failure must carry the account-changed code exactly when it says so.
    static void compareHistoryFailure(const std::pair<QString, QString>& failure, const QString& sentence)
    {
        // A failed QCOMPARE returns from this helper and not from the test that called it. The
        // tests therefore call it as their last step, so nothing carries on after a mismatch.
        QCOMPARE(failure.first, sentence);
        const bool accountChanged = sentence == historyChanged || sentence == assetHistoryChanged;
        // An incomplete reply must carry no code at all: a refusal with the right sentence and a
        // stray code fails here, as does an account change without its code.
        QCOMPARE(failure.second, accountChanged ? QStringLiteral("account_changed") : QString());
    }

private slots:
    // QtTest runs this once before the first test. Its steps build on each other: signing in gives
    // the session and CSRF token for enrolment, the enrolled handset may then sync, and the
    // snapshot supplies the asset that the tests seed pre-starts on.
    void initTestCase()
    {
        m_sim = std::make_unique<testing::SimulatorFixture>();
        // Comes before handsetApi is built, as that client is given no address of its own. The
        // online client further down gets the simulator's origin explicitly.
        m_sim->useAsAppPlatform();
        const testing::SimSession web = testing::signInOverHttp(*m_sim, QStringLiteral("dispatch"));
        m_handset = std::make_unique<HandsetIdentity>(m_secrets, [] { return uuidV4(); });
        VantorelApi handsetApi(*m_handset, &m_network);
        const QString handsetId = testing::run(m_handset->handsetId());
        QVERIFY(testing::run(handsetApi.enrol(web.csrfToken, handsetId, web.sessionId)).accepted());
        const ApiResult snapshot = testing::run(handsetApi.sync(std::nullopt, 0));
        // The next line takes the first asset, so a missing body or an empty list has to stop the
        // set-up here. When initTestCase fails, QtTest runs none of the test functions.
        QVERIFY(snapshot.body && !(*snapshot.body)["assets"].empty());
        m_assetId = (*snapshot.body)["assets"][0]["id"].get<qint64>();
        m_websiteUserId = m_sim->account(QStringLiteral("dispatch")).websiteUserId;
        OnlinePrestartApiOptions options;
        options.clock = &m_clock;
        options.network = &m_network;
        // The session reader captures `this` and looks at m_webSession whenever the client asks.
        // That is why the session can be set after the client is built, and why a test can take it
        // away without building another client.
        m_api = std::make_unique<OnlinePrestartApi>(
            QUrl(m_sim->origin()), *m_handset,
            // A copy: QCoro moves from an lvalue handed to co_return.
            [this]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(m_webSession); }, options);
        m_webSession = web.sessionId;
    }

    // QtTest calls this before each test function and each data row. A failed QCOMPARE leaves a
    // test at once, so faults are cleared ahead of the next row and not at the end of the test
    // that set them.
    void init()
    {
        if (m_sim)
            m_sim->control().clearFaults();
    }

    void cleanupTestCase()
    {
        // The client goes first, while the simulator it talks to is still there.
        m_api.reset();
        m_sim.reset();
        VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
    }

    // One broken rule per row, on an otherwise valid reply of each kind.
    void replyRules_data()
    {
        // Columns are matched by position and type with what addHistoryRules streams and by name
        // with the QFETCH lines in replyRules, so a change here needs both of those changed.
        QTest::addColumn<int>("reply");
        QTest::addColumn<QString>("pointer");
        // Removing a member and setting it to null are different cases: an empty value takes it
        // out of the reply, while the text null leaves it there with no value. For split_from both
        // pass, for operator_name a removal is refused.
        QTest::addColumn<QByteArray>("value");
        // A wrong version or person gives the account-changed sentence, and other broken rules
        // give the incomplete one. The type counts as well: a version of 1.0 or a person sent as
        // "2" is refused although the number looks right.
        QTest::addColumn<QString>("sentence");
        // Each new value leaves the other rules intact, so a refusal points to one rule. The
        // fourth result has id 8 at 07:00 UTC, in order and inside the window, so it breaks the
        // limit alone. The repeated id 12 sits on an earlier start, where the order would not
        // reveal it. The window includes its start and excludes its end: 17:00 at +10:00 is 07:00
        // UTC and passes, while 09:00 UTC is refused.
        addHistoryRules(HistoryReply::completedPage, "the person's page",
                        {
                            {"as it is", "/version", "1", {}},
                            {"version 2", "/version", "2", historyChanged},
                            {"version 1.0", "/version", "1.0", historyChanged},
                            {"another person", "/website_user_id", "3", historyChanged},
                            {"the person as text", "/website_user_id", "\"2\"", historyChanged},
                            {"results that are an object", "/results", "{}", historyIncomplete},
                            {"four results for a limit of three", "/results/-", encodeJson(completedRowAt(8, "2024-03-05T07:00:00Z")), historyIncomplete},
                            {"more with an empty cursor", "/next_cursor", "\"\"", historyIncomplete},
                            {"more without a cursor", "/next_cursor", "null", historyIncomplete},
                            {"no more with a cursor", "/has_more", "false", historyIncomplete},
                            {"more as text", "/has_more", "\"true\"", historyIncomplete},
                            {"a cursor of 4096 characters", "/next_cursor", quotedRun('c', 4096), {}},
                            {"a cursor of 4097 characters", "/next_cursor", quotedRun('c', 4097), historyIncomplete},
                            {"the cursor just sent", "/next_cursor", "\"c1\"", historyIncomplete},
                            {"a cursor as a number", "/next_cursor", "2", historyIncomplete},
                            {"a row that is text", "/results/1", "\"row\"", historyIncomplete},
                            {"an equal start with a larger id", "/results/1/id", "13", historyIncomplete},
                            {"a start later than the one before", "/results/2/start_datetime", "\"2024-03-05T08:00:01Z\"", historyIncomplete},
                            {"an id twice", "/results/2/id", "12", historyIncomplete},
                            {"an id as text", "/results/0/id", "\"12\"", historyIncomplete},
                            {"an id as a decimal", "/results/0/id", "12.0", historyIncomplete},
                            {"an asset of 0", "/results/0/asset_id", "0", historyIncomplete},
                            {"another operator", "/results/0/operator_website_user_id", "3", historyIncomplete},
                            {"a status as a number", "/results/0/pre_start_status", "1", historyIncomplete},
                            {"a split pre-start", "/results/0/split_from", "4", historyIncomplete},
                            {"no split at all", "/results/0/split_from", "", {}},
                            {"in use as text", "/results/0/in_use", "\"no\"", historyIncomplete},
                            {"no asset reference", "/results/0/asset_reference", "", historyIncomplete},
                            {"a start without a zone", "/results/0/start_datetime", "\"2024-03-05T08:00:00\"", historyIncomplete},
                            {"a start of 65 characters", "/results/0/start_datetime", "\"2024-03-05T08:00:00.000000000000000000000000000000000000000000001Z\"", historyIncomplete},
                            {"a start at the window's end", "/results/0/start_datetime", "\"2024-03-05T09:00:00Z\"", historyIncomplete},
                            {"a start before the window", "/results/2/start_datetime", "\"2024-03-05T06:59:59.999Z\"", historyIncomplete},
                            {"a start at the window's start", "/results/2/start_datetime", "\"2024-03-05T17:00:00+10:00\"", {}},
                            {"an end before the start", "/results/0/end_datetime", "\"2024-03-05T07:59:59Z\"", historyIncomplete},
                            {"an end after the start", "/results/0/end_datetime", "\"2024-03-05T08:10:00Z\"", {}},
                        });
        // Checked for person 2 and pre-start 12. A media url has to match the pre-start's and
        // photo's ids down to the last slash, so ids 13 or 4 in the path are refused, and so is a
        // path from the asset's history. The signature may be null or absent, but answers,
        // documents and each answer's photo list must be there.
        addHistoryRules(HistoryReply::completedDetail, "the person's pre-start",
                        {
                            {"as it is", "/id", "12", {}},
                            {"another person", "/website_user_id", "3", historyChanged},
                            {"version 2", "/version", "2", historyChanged},
                            {"another pre-start", "/id", "13", historyIncomplete},
                            {"another operator", "/operator_website_user_id", "3", historyIncomplete},
                            {"a status as a number", "/pre_start_status", "3", historyIncomplete},
                            {"no answers", "/answers", "", historyIncomplete},
                            {"no documents", "/documents", "", historyIncomplete},
                            {"documents that are an object", "/documents", "{}", historyIncomplete},
                            {"an answer that is a list", "/answers/1", "[]", historyIncomplete},
                            {"an answer as text", "/answers/0/answer", "\"yes\"", historyIncomplete},
                            {"an answer without photos", "/answers/1/photos", "", historyIncomplete},
                            {"a photo id of 0", "/answers/0/photos/0/id", "0", historyIncomplete},
                            {"a photo url without its last slash", "/answers/0/photos/0/url", "\"/api/v1/prestart/online/history/12/photos/3\"", historyIncomplete},
                            {"a photo url of another pre-start", "/answers/0/photos/0/url", "\"/api/v1/prestart/online/history/13/photos/3/\"", historyIncomplete},
                            {"a photo url of another photo", "/answers/0/photos/0/url", "\"/api/v1/prestart/online/history/12/photos/4/\"", historyIncomplete},
                            {"a signature url without its last slash", "/signature_url", "\"/api/v1/prestart/online/history/12/signature\"", historyIncomplete},
                            {"a signature url of an asset's history", "/signature_url", "\"/api/v1/prestart/online/assets/42/history/12/signature/\"", historyIncomplete},
                            {"no signature", "/signature_url", "null", {}},
                            {"no signature at all", "/signature_url", "", {}},
                        });
        // Checked for asset 42, person 2 and a limit of 3. Rows may belong to another operator or
        // to none, since the history is the asset's, but an operator of 0 is refused. In the
        // recent issues the window must be 7 and the minimum 5, and a count above 0 goes together
        // with a latest row: 0 with a row and 1 without one both fail, while 3 with a row passes.
        addHistoryRules(HistoryReply::assetPage, "the asset's page",
                        {
                            {"as it is", "/version", "1", {}},
                            {"another person", "/website_user_id", "3", assetHistoryChanged},
                            {"version 2", "/version", "2", assetHistoryChanged},
                            {"another asset", "/asset_id", "43", assetHistoryIncomplete},
                            {"the asset as text", "/asset_id", "\"42\"", assetHistoryIncomplete},
                            {"four results for a limit of three", "/results/-", encodeJson(assetRowAt(8, "2024-02-01T07:00:00Z")), assetHistoryIncomplete},
                            {"more without a cursor", "/has_more", "true", assetHistoryIncomplete},
                            {"an equal start with a larger id", "/results/1/id", "13", assetHistoryIncomplete},
                            {"a row of another asset", "/results/1/asset_id", "43", assetHistoryIncomplete},
                            {"an operator of 0", "/results/1/operator_website_user_id", "0", assetHistoryIncomplete},
                            {"an operator as text", "/results/1/operator_website_user_id", "\"2\"", assetHistoryIncomplete},
                            {"no operator", "/results/1/operator_website_user_id", "null", {}},
                            {"another person's row", "/results/1/operator_website_user_id", "7", {}},
                            {"no reported issues flag", "/results/1/has_reported_issues", "", assetHistoryIncomplete},
                            {"an on-hire flag as text", "/results/1/is_on_hire_checklist", "\"no\"", assetHistoryIncomplete},
                            {"no operator name", "/results/1/operator_name", "", assetHistoryIncomplete},
                            {"an end before the start", "/results/2/end_datetime", "\"2024-03-01T12:29:59Z\"", assetHistoryIncomplete},
                            {"no recent issues", "/recent_issues", "", assetHistoryIncomplete},
                            {"recent issues that are a list", "/recent_issues", "[]", assetHistoryIncomplete},
                            {"a check without a zone", "/recent_issues/checked_at", "\"2024-03-05T09:00:00\"", assetHistoryIncomplete},
                            {"a window of 14 days", "/recent_issues/window_days", "14", assetHistoryIncomplete},
                            {"a minimum of 4", "/recent_issues/minimum_count", "4", assetHistoryIncomplete},
                            {"a count of -1", "/recent_issues/count", "-1", assetHistoryIncomplete},
                            {"a count as a decimal", "/recent_issues/count", "1.0", assetHistoryIncomplete},
                            {"a count of 0 with a latest row", "/recent_issues/count", "0", assetHistoryIncomplete},
                            {"a count of 1 without a latest row", "/recent_issues/latest", "null", assetHistoryIncomplete},
                            {"a latest row without issues", "/recent_issues/latest/has_reported_issues", "false", assetHistoryIncomplete},
                            {"a latest row of another asset", "/recent_issues/latest/asset_id", "43", assetHistoryIncomplete},
                            {"a latest row that is broken", "/recent_issues/latest/in_use", "", assetHistoryIncomplete},
                            {"a count of 3", "/recent_issues/count", "3", {}},
                        });
        // The same rules as for the person's detail, with the asset added: it must be 42 in the
        // reply and in every media url. A url with a query is refused too, as the path is compared
        // as a whole.
        addHistoryRules(HistoryReply::assetDetail, "the asset's pre-start",
                        {
                            {"as it is", "/id", "12", {}},
                            {"another person", "/requesting_website_user_id", "3", assetHistoryChanged},
                            {"the person under the list's key", "/requesting_website_user_id", "", assetHistoryChanged},
                            {"version 2", "/version", "2", assetHistoryChanged},
                            {"another pre-start", "/id", "13", assetHistoryIncomplete},
                            {"another asset", "/asset_id", "43", assetHistoryIncomplete},
                            {"no reported issues flag", "/has_reported_issues", "", assetHistoryIncomplete},
                            {"a split pre-start", "/split_from", "4", assetHistoryIncomplete},
                            {"a photo url with a query", "/answers/0/photos/0/url", "\"/api/v1/prestart/online/assets/42/history/12/photos/3/?x=1\"", assetHistoryIncomplete},
                            {"a photo url of another asset", "/answers/0/photos/0/url", "\"/api/v1/prestart/online/assets/43/history/12/photos/3/\"", assetHistoryIncomplete},
                            {"a photo url without its last slash", "/answers/0/photos/0/url", "\"/api/v1/prestart/online/assets/42/history/12/photos/3\"", assetHistoryIncomplete},
                            {"a photo url of the person's history", "/answers/0/photos/0/url", "\"/api/v1/prestart/online/history/12/photos/3/\"", assetHistoryIncomplete},
                            {"a photo as text", "/answers/0/photos/0", "\"3\"", assetHistoryIncomplete},
                            {"a signature url of another pre-start", "/signature_url", "\"/api/v1/prestart/online/assets/42/history/11/signature/\"", assetHistoryIncomplete},
                            {"no signature", "/signature_url", "null", {}},
                        });
    }

    void replyRules()
    {
        QFETCH(int, reply);
        QFETCH(QString, pointer);
        QFETCH(QByteArray, value);
        QFETCH(QString, sentence);
        // Filled by the switch and run after it. Each lambda captures its patched reply by value,
        // because the reply built inside a case is gone by the time the check runs. A kind without
        // a case would leave this empty, and calling it would throw an exception that
        // historyFailureOf does not catch.
        std::function<void()> check;
        switch (HistoryReply(reply)) {
        case HistoryReply::completedPage:
            // The arguments fit the fixture: person 2, a limit of 3, the cursor "c1" that was
            // sent, then the window's start and end. Sending "c1" is what makes a next_cursor of
            // "c1" a repeat, and the limit of 3 is what makes a fourth row one too many.
            check = [answer = testing::patchedReply(completedPage(), pointer, value)] {
                CompletedPrestartsApi::checkPage(answer, 2, 3, QStringLiteral("c1"), utcAt("2024-03-05T07:00:00Z"),
                                                 utcAt("2024-03-05T09:00:00Z"));
            };
            break;
        case HistoryReply::completedDetail:
            check = [answer = testing::patchedReply(completedDetail(), pointer, value)] {
                CompletedPrestartsApi::checkDetail(answer, 2, 12);
            };
            break;
        case HistoryReply::assetPage:
            check = [answer = testing::patchedReply(assetPage(), pointer, value)] {
                AssetPrestartHistoryApi::checkPage(answer, 42, 2, 3, QStringLiteral("c1"));
            };
            break;
        case HistoryReply::assetDetail: {
            // Not const like the captured replies of the other cases, since one row needs a second
            // change: the patch removes the detail's own key and the person is then put under the
            // key the lists use. The right person under the wrong key must still be refused.
            Json answer = testing::patchedReply(assetDetail(), pointer, value);
            // The list's key in place of the detail's.
            if (pointer == u"/requesting_website_user_id" && value.isEmpty())
                answer["website_user_id"] = 2;
            check = [answer] { AssetPrestartHistoryApi::checkDetail(answer, 42, 2, 12); };
            break;
        }
        }
        compareHistoryFailure(historyFailureOf(check), sentence);
    }

    // No recent issues at all: a count of 0 goes with no latest row, absent or null.
    void assetPageWithoutIssues_data()
    {
        QTest::addColumn<QByteArray>("latest");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("absent") << QByteArray();
    }

    void assetPageWithoutIssues()
    {
        QFETCH(QByteArray, latest);
        Json reply = testing::patchedReply(assetPage(), QStringLiteral("/recent_issues/latest"), latest);
        // Both changes are needed together. The rule table shows that a count of 0 with a latest
        // row, or a count of 1 without one, is refused.
        reply["recent_issues"]["count"] = 0;
        compareHistoryFailure(historyFailureOf([&] { AssetPrestartHistoryApi::checkPage(reply, 42, 2, 3, std::nullopt); }),
                              QString());
    }

    // Both details take up to 2000 answers.
    void detailAnswerLimit_data()
    {
        QTest::addColumn<bool>("assetHistory");
        QTest::addColumn<int>("count");
        // The limit itself and one more, for each reader: 2000 answers pass and 2001 do not.
        for (const bool asset : {false, true}) {
            for (const int count : {2000, 2001})
                QTest::addRow("%s, %d answers", asset ? "an asset's" : "the person's", count) << asset << count;
        }
    }

    void detailAnswerLimit()
    {
        QFETCH(bool, assetHistory);
        QFETCH(int, count);
        Json reply = assetHistory ? assetDetail() : completedDetail();
        // A copy and not a reference, because the next line replaces the list it comes from. The
        // repeated answers all hold photo 3 with the same url, so the 2000 row also shows that a
        // photo may appear in more than one answer.
        const Json answer = reply["answers"][0];
        reply["answers"] = Json::array();
        for (int i = 0; i < count; ++i)
            reply["answers"].push_back(answer);
        const auto failure = historyFailureOf([&] {
            if (assetHistory)
                AssetPrestartHistoryApi::checkDetail(reply, 42, 2, 12);
            else
                CompletedPrestartsApi::checkDetail(reply, 2, 12);
        });
        compareHistoryFailure(failure, count <= 2000 ? QString() : assetHistory ? assetHistoryIncomplete
                                                                                  : historyIncomplete);
    }

    // Both lists page from the first page to the last by their cursors, newest first.
    void bothHistoriesPageToTheirEnd()
    {
        const QDateTime from = newWindow();
        const QList<int> seeded = seedHistory(5, from);
        // The owner check answers true throughout, so that a failure in this test comes from the
        // paging itself.
        CompletedPrestartsApi completed(*m_api, m_websiteUserId, [] { return true; });
        QList<qint64> ids;
        std::optional<QString> cursor;
        int pages = 0;
        // Five pre-starts at two a page come as 2, 2 and 1, which makes three pages. The limit of
        // ten ends the loop if the cursors lead nowhere; the page count then fails the test
        // instead of hanging it.
        do {
            const Json page = testing::run(completed.list(cursor, from.addDays(1), 2, from));
            for (const Json& row : page["results"])
                ids.append(row["id"].get<qint64>());
            // The cursor is read only when there is more, because on the last page it is null and
            // cannot be read as a string.
            cursor = page["has_more"].get<bool>() ? std::optional(jsonQString(page["next_cursor"].get<std::string>()))
                                                  : std::nullopt;
            ++pages;
        } while (cursor && pages < 10);
        QCOMPARE(pages, 3);
        // Seeded oldest first and listed newest first, so the ids come back in reverse.
        QCOMPARE(ids, (QList<qint64>{seeded[4], seeded[3], seeded[2], seeded[1], seeded[0]}));
        // The last request is the one for the third page, so it must carry the cursor of the
        // second as well as the limit.
        const QUrlQuery sent = m_sim->control().lastRequest(historyPath).query;
        QCOMPARE(sent.queryItemValue(QStringLiteral("limit")), QStringLiteral("2"));
        QVERIFY(sent.hasQueryItem(QStringLiteral("cursor")));

        // This list has no window and holds what other tests seeded on the asset too. The expected
        // ids are therefore taken from the simulator itself, and the number of pages is not
        // checked.
        AssetPrestartHistoryApi asset(*m_api, m_assetId, m_websiteUserId);
        QList<qint64> assetIds;
        cursor.reset();
        pages = 0;
        do {
            const Json page = testing::run(asset.list(2, cursor));
            for (const Json& row : page["results"])
                assetIds.append(row["id"].get<qint64>());
            cursor = page["has_more"].get<bool>() ? std::optional(jsonQString(page["next_cursor"].get<std::string>()))
                                                  : std::nullopt;
            ++pages;
        } while (cursor && pages < 100);
        QCOMPARE(assetIds, assetHistoryIds());
        // Guards against two empty lists comparing equal: at least the five seeded here must be
        // present.
        QVERIFY(assetIds.size() >= 5);
    }

    // One pre-start with its answers, and its photo and signature, through either reader.
    void aDetailAndItsImages_data()
    {
        QTest::addColumn<bool>("assetHistory");
        QTest::newRow("the person's history") << false;
        QTest::newRow("the asset's history") << true;
    }

    void aDetailAndItsImages()
    {
        QFETCH(bool, assetHistory);
        const int id = seedHistory(1, newWindow(), 2).first();
        CompletedPrestartsApi completed(*m_api, m_websiteUserId, [] { return true; });
        AssetPrestartHistoryApi asset(*m_api, m_assetId, m_websiteUserId);
        // The condition is evaluated first, so just the chosen reader sends a request.
        const Json detail = testing::run(assetHistory ? asset.detail(id) : completed.detail(id));
        QCOMPARE(detail["id"].get<qint64>(), qint64(id));
        QCOMPARE(detail["answers"].size(), size_t(2));
        const Json& photos = detail["answers"][0]["photos"];
        QCOMPARE(photos.size(), size_t(2));
        // Takes the url as the detail gave it, so the test also covers that the urls a detail
        // check accepts are ones the same reader can load.
        const auto media = [&](const Json& url) {
            const QString path = jsonQString(url.get<std::string>());
            return testing::run(assetHistory ? asset.media(path) : completed.media(path));
        };
        // The second photo is asked for, so a reader or url that ignores which photo is meant
        // would return other bytes.
        QCOMPARE(media(photos[1]["url"]), seededImage("photo 1"));
        QCOMPARE(media(detail["signature_url"]), seededImage("signature"));
    }

    // The owner moving on before a read sends nothing; moving on while it is under way fails it
    // even though the platform answered.
    void aChangeOfAccountFailsTheRead_data()
    {
        QTest::addColumn<bool>("assetHistory");
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("duringTheRead");
        // Two readers, three calls and two moments give twelve rows.
        for (const bool asset : {false, true}) {
            for (const char* call : {"list", "detail", "media"}) {
                for (const bool during : {false, true})
                    QTest::addRow("%s %s, %s", asset ? "asset" : "completed", call,
                                  during ? "while it is under way" : "before it")
                        << asset << QString::fromLatin1(call) << during;
            }
        }
    }

    void aChangeOfAccountFailsTheRead()
    {
        QFETCH(bool, assetHistory);
        QFETCH(QString, call);
        QFETCH(bool, duringTheRead);
        const QDateTime from = newWindow();
        const int id = seedHistory(1, from).first();
        const QString detailPath = assetHistory ? assetHistoryPath() + QString::number(id) + u'/'
                                                : historyPath + QString::number(id) + u'/';
        // Read through separate readers without an owner check, as the readers under test may
        // already be out of date. It also comes before the requests are counted, so it does not
        // add to the difference compared at the end.
        const Json detail = testing::run(assetHistory ? AssetPrestartHistoryApi(*m_api, m_assetId, m_websiteUserId).detail(id)
                                                      : CompletedPrestartsApi(*m_api, m_websiteUserId, {}).detail(id));
        const QString photo = jsonQString(detail["answers"][0]["photos"][0]["url"].get<std::string>());
        const QString path = call == u"list" ? (assetHistory ? assetHistoryPath() : historyPath)
            : call == u"detail"              ? detailPath
                                             : photo;
        // False from the start stands for an owner who has already moved on. Otherwise it starts
        // true and is switched while the reply is held back.
        bool current = !duringTheRead ? false : true;
        // Captures by reference, so both readers see the later switch to false.
        const auto isCurrent = [&current] { return current; };
        CompletedPrestartsApi completed(*m_api, m_websiteUserId, isCurrent);
        AssetPrestartHistoryApi asset(*m_api, m_assetId, m_websiteUserId, Json{{"mode", "user"}}, isCurrent);
        // Creates the call when it is invoked, after the request count has been taken and the
        // delay set.
        const auto read = [&]() -> QCoro::Task<HistoryOutcome> {
            if (call == u"list")
                return assetHistory ? historyOutcomeOf(asset.list(5)) : historyOutcomeOf(completed.list({}, {}, 5, from));
            if (call == u"detail")
                return assetHistory ? historyOutcomeOf(asset.detail(id)) : historyOutcomeOf(completed.detail(id));
            return assetHistory ? historyOutcomeOf(asset.media(photo)) : historyOutcomeOf(completed.media(photo));
        };
        const int before = requests(path);
        // Holds the reply back so that there is time to change the owner between the request and
        // the answer. The delay must be set before the read starts.
        if (duringTheRead)
            m_sim->control().delayEndpoint(path, 300);
        auto pending = testing::start(read());
        if (duringTheRead) {
            // Waits until the simulator has counted the request. Switching the owner any sooner
            // could stop the read before it was sent, which is the case the other rows cover.
            QVERIFY(testing::waitUntil([&] { return requests(path) > before; }));
            current = false;
        }
        const HistoryOutcome outcome = pending.get();
        QCOMPARE(outcome.sentence, assetHistory ? assetHistoryChanged : historyChanged);
        QCOMPARE(outcome.code, QStringLiteral("account_changed"));
        // No status even when the platform answered: the failure is the reader's own and does not
        // come from the reply.
        QCOMPARE(outcome.status, std::optional<int>());
        // One request more when the owner moved on during the read, none when it happened before.
        QCOMPARE(requests(path), before + (duringTheRead ? 1 : 0));
    }

    // Bad filters are refused before anything is sent; the limits themselves are sent.
    void filtersAreCheckedBeforeSending_data()
    {
        QTest::addColumn<bool>("assetHistory");
        QTest::addColumn<int>("limit");
        // -1 stands for no cursor and 0 for an empty one. They differ: without a cursor the first
        // page is asked for, while an empty cursor is refused.
        QTest::addColumn<int>("cursorLength");
        // Seconds from the window's start to its end; 0 for no end.
        QTest::addColumn<int>("endAfter");
        QTest::addColumn<bool>("sent");
        // Both readers take limits from 1 to 50 and cursors of up to 4096 characters, so each
        // limit is tested on both of its sides.
        for (const bool asset : {false, true}) {
            const char* reader = asset ? "asset" : "completed";
            QTest::addRow("%s, a limit of 0", reader) << asset << 0 << -1 << 0 << false;
            QTest::addRow("%s, a limit of 51", reader) << asset << 51 << -1 << 0 << false;
            QTest::addRow("%s, an empty cursor", reader) << asset << 10 << 0 << 0 << false;
            QTest::addRow("%s, a cursor of 4097 characters", reader) << asset << 10 << 4097 << 0 << false;
            QTest::addRow("%s, a limit of 1", reader) << asset << 1 << -1 << 0 << true;
            QTest::addRow("%s, a limit of 50", reader) << asset << 50 << -1 << 0 << true;
            QTest::addRow("%s, a cursor of 4096 characters", reader) << asset << 10 << 4096 << 0 << true;
        }
        // The end must lie after the start: 0 and -1 seconds are refused and 1 second is sent.
        // These rows are for the person's reader, as the asset's list takes no window.
        QTest::newRow("completed, an end at the start") << false << 10 << -1 << 0 << false;
        QTest::newRow("completed, an end before the start") << false << 10 << -1 << -1 << false;
        QTest::newRow("completed, an end a second after the start") << false << 10 << -1 << 1 << true;
    }

    void filtersAreCheckedBeforeSending()
    {
        QFETCH(bool, assetHistory);
        QFETCH(int, limit);
        QFETCH(int, cursorLength);
        QFETCH(int, endAfter);
        QFETCH(bool, sent);
        const QDateTime from = newWindow();
        const std::optional<QString> cursor =
            cursorLength < 0 ? std::nullopt : std::optional(QString(cursorLength, u'c'));
        // The window's end is given for every completed row here, the start only where the row
        // is about the end.
        const bool aboutTheEnd = !assetHistory && limit == 10 && cursorLength < 0;
        // Start and end are both given for the three rows about the end, recognised by a limit of
        // 10 and no cursor, and for no other row. With endAfter at -1 the window would end one
        // second before it starts.
        const std::optional<QDateTime> start = aboutTheEnd ? std::optional(from) : std::nullopt;
        const std::optional<QDateTime> end = aboutTheEnd ? std::optional(from.addSecs(endAfter)) : std::nullopt;
        const QString path = assetHistory ? assetHistoryPath() : historyPath;
        const int before = requests(path);
        CompletedPrestartsApi completed(*m_api, m_websiteUserId, [] { return true; });
        AssetPrestartHistoryApi asset(*m_api, m_assetId, m_websiteUserId);
        const HistoryOutcome outcome = testing::run(assetHistory ? historyOutcomeOf(asset.list(limit, cursor))
                                                                 : historyOutcomeOf(completed.list(cursor, end, limit, start)));
        // For rows that are sent, the request count alone is compared. A cursor of 4096 letters
        // did not come from the platform, so its answer to that is of no concern here.
        if (!sent) {
            QCOMPARE(outcome.sentence, prestart_history_text::invalidFilters.toString());
            QCOMPARE(outcome.code, QString());
        }
        QCOMPARE(requests(path), before + (sent ? 1 : 0));
    }

    // Without a web session a user's history is not asked for.
    void aReadWithoutAWebSession_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("the person's list") << "completed list";
        QTest::newRow("a pre-start of the person") << "completed detail";
        QTest::newRow("a photo of the person's pre-start") << "completed media";
        QTest::newRow("the asset's list") << "asset list";
        QTest::newRow("a pre-start of the asset") << "asset detail";
    }

    void aReadWithoutAWebSession()
    {
        QFETCH(QString, call);
        // Seeded before the session is taken away, so the detail and photo calls name a pre-start
        // that exists and cannot fail for want of one.
        const int id = seedHistory(1, newWindow()).first();
        const QString photo = historyPath + QString::number(id) + QStringLiteral("/signature/");
        // Kept so that it can be put back for the tests that follow, which use the same client.
        const std::optional<QString> session = m_webSession;
        m_webSession.reset();
        CompletedPrestartsApi completed(*m_api, m_websiteUserId, [] { return true; });
        AssetPrestartHistoryApi asset(*m_api, m_assetId, m_websiteUserId);
        const auto read = [&]() -> QCoro::Task<HistoryOutcome> {
            if (call == u"completed list")
                return historyOutcomeOf(completed.list({}, {}, 5, {}));
            if (call == u"completed detail")
                return historyOutcomeOf(completed.detail(id));
            if (call == u"completed media")
                return historyOutcomeOf(completed.media(photo));
            if (call == u"asset list")
                return historyOutcomeOf(asset.list(5));
            return historyOutcomeOf(asset.detail(id));
        };
        const int before = requests(historyPath) + requests(assetHistoryPath());
        const HistoryOutcome outcome = testing::run(read());
        // Put back before the comparisons, because a failed QCOMPARE leaves the test at once and
        // every later read would then run without a session.
        m_webSession = session;
        QCOMPARE(outcome.sentence, QStringLiteral("Sign in again on this phone to carry on."));
        // The 401 is the client's own answer, as the count below shows that no request reached
        // either list.
        QCOMPARE(outcome.status, std::optional<int>(401));
        QCOMPARE(outcome.code, QStringLiteral("web_session"));
        QCOMPARE(requests(historyPath) + requests(assetHistoryPath()), before);
    }

    // A photo past 20 MiB is not loaded through either reader, with its length or without; one
    // of exactly 20 MiB is.
    void aPhotoPastTwentyMiBIsNotLoaded_data()
    {
        QTest::addColumn<bool>("assetHistory");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("lengthStated");
        // The limit is 20 << 20, or 20971520 bytes, and that size still loads. Without a stated
        // length the size shows only as the bytes arrive, so those rows need a check during the
        // transfer.
        for (const bool asset : {false, true}) {
            const char* reader = asset ? "asset" : "completed";
            QTest::addRow("%s, 20 MiB with its length", reader) << asset << (qint64(20) << 20) << true;
            QTest::addRow("%s, 20 MiB without a length", reader) << asset << (qint64(20) << 20) << false;
            QTest::addRow("%s, 21 MiB with its length", reader) << asset << (qint64(21) << 20) << true;
            QTest::addRow("%s, 21 MiB without a length", reader) << asset << (qint64(21) << 20) << false;
            QTest::addRow("%s, 128 MiB without a length", reader) << asset << (qint64(128) << 20) << false;
        }
    }

    void aPhotoPastTwentyMiBIsNotLoaded()
    {
        QFETCH(bool, assetHistory);
        QFETCH(qint64, bytes);
        QFETCH(bool, lengthStated);
        const int id = seedHistory(1, newWindow()).first();
        CompletedPrestartsApi completed(*m_api, m_websiteUserId, [] { return true; });
        AssetPrestartHistoryApi asset(*m_api, m_assetId, m_websiteUserId);
        const Json detail = testing::run(assetHistory ? asset.detail(id) : completed.detail(id));
        const QString photo = jsonQString(detail["answers"][0]["photos"][0]["url"].get<std::string>());
        // Set after the detail has been read, since the photo's path is not known before that.
        m_sim->control().answerLarge(photo, "image/jpeg", bytes, lengthStated);
        // Taken before the read, because the count covers the whole life of the simulator.
        const int cutShort = m_sim->control().bodiesCutShort();
        if (bytes <= (qint64(20) << 20)) {
            QCOMPARE(testing::run(assetHistory ? asset.media(photo) : completed.media(photo)).size(), bytes);
            return;
        }
        const HistoryOutcome outcome =
            testing::run(assetHistory ? historyOutcomeOf(asset.media(photo)) : historyOutcomeOf(completed.media(photo)));
        QCOMPARE(outcome.sentence, QStringLiteral("Could not load the pre-start image."));
        // For the largest body the transfer itself must have been broken off, not just its result
        // thrown away. The simulator may notice this after the read has ended, hence the wait. The
        // rows of 21 MiB promise no more than the failure.
        if (bytes >= (qint64(128) << 20))
            QVERIFY(testing::waitUntil([&] { return m_sim->control().bodiesCutShort() > cutShort; }));
    }

    // The platform's own refusal of a cursor it no longer knows passes through unchanged.
    void aStaleCursorIsThePlatformsRefusal()
    {
        // Three pre-starts at one a page make sure that the first page has a next one, and so a
        // cursor to expire.
        seedHistory(3, newWindow());
        AssetPrestartHistoryApi asset(*m_api, m_assetId, m_websiteUserId);
        const Json first = testing::run(asset.list(1));
        QVERIFY(first["has_more"].get<bool>());
        // Has to come between the two reads: the cursor is valid when it is handed out and stale
        // when it is sent back.
        m_sim->control().expireOnlinePrestartCursors();
        const HistoryOutcome outcome =
            testing::run(historyOutcomeOf(asset.list(1, jsonQString(first["next_cursor"].get<std::string>()))));
        // Unlike the readers' own refusals, this one carries the status of a reply, which shows
        // that the request was sent.
        QCOMPARE(outcome.status, std::optional<int>(400));
        QCOMPARE(outcome.code, QStringLiteral("stale_cursor"));
        QCOMPARE(outcome.sentence, QStringLiteral("This page of pre-starts is no longer available. Refresh and try again."));
    }

    // A kiosk operator reads the asset's history with a PIN pass; a PIN in its place is asked
    // for again before anything is sent.
    void aKioskOperatorReadsWithAPinPass_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::newRow("a PIN pass") << "pin_session";
        QTest::newRow("a PIN") << "pin";
    }

    void aKioskOperatorReadsWithAPinPass()
    {
        QFETCH(QString, secret);
        const int id = seedHistory(1, newWindow()).first();
        const QString pass = m_sim->control().issueOnlinePrestartPinPass(int(m_websiteUserId));
        Json identity{{"mode", "pin"}, {"operator_id", m_websiteUserId}};
        // The column's text is itself the key, so the identity holds either a pin_session or a
        // pin, and not both.
        identity[secret.toStdString()] = secret == u"pin" ? std::string("1234") : pass.toStdString();
        AssetPrestartHistoryApi asset(*m_api, m_assetId, m_websiteUserId, identity);
        const int before = requests(assetHistoryPath());
        if (secret == u"pin") {
            const HistoryOutcome outcome = testing::run(historyOutcomeOf(asset.list(5)));
            QCOMPARE(outcome.sentence, QStringLiteral("Enter your PIN again to view this asset\u2019s pre-starts."));
            QCOMPARE(outcome.code, QStringLiteral("pin_required"));
            // The reader refuses the plain PIN by itself, so the PIN does not leave the phone
            // through this call.
            QCOMPARE(requests(assetHistoryPath()), before);
            return;
        }
        const Json page = testing::run(asset.list(5));
        // The new pre-start lies in the latest window so far, so it comes first in the asset's
        // list.
        QCOMPARE(page["results"][0]["id"].get<qint64>(), qint64(id));
        const sim::SimRequest sent = m_sim->control().lastRequest(assetHistoryPath());
        // The pass travels in a header and the operator's id in the query, so the pass does not
        // become part of the url.
        QCOMPARE(sent.header("x-prestart-pin-session"), pass.toUtf8());
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("operator_id")), QString::number(m_websiteUserId));
        // The same pass serves a second read, so it is not used up by the list.
        QCOMPARE(testing::run(asset.detail(id))["id"].get<qint64>(), qint64(id));
    }

    // An id of 0, asked for or held, is no id: refused as incomplete before anything is sent.
    void anIdOfZeroSendsNothing_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("the person's pre-start 0") << "completed detail" << historyIncomplete;
        QTest::newRow("the asset's pre-start 0") << "asset detail" << assetHistoryIncomplete;
        QTest::newRow("asset 0") << "asset 0" << assetHistoryIncomplete;
        QTest::newRow("website user 0") << "user 0" << assetHistoryIncomplete;
    }

    void anIdOfZeroSendsNothing()
    {
        QFETCH(QString, call);
        QFETCH(QString, sentence);
        CompletedPrestartsApi completed(*m_api, m_websiteUserId, [] { return true; });
        // For the two rows about a held id the reader itself is built with a 0 and then asked for
        // a list. The other rows build valid readers and ask for pre-start 0.
        AssetPrestartHistoryApi asset(*m_api, call == u"asset 0" ? 0 : m_assetId,
                                      call == u"user 0" ? 0 : m_websiteUserId);
        // The path of asset 0 is counted separately, because assetHistoryPath names the real asset
        // and would miss a request sent for asset 0.
        const int before = m_sim->control().requestCount(historyPath) + requests(assetHistoryPath())
            + requests(QStringLiteral("/api/v1/prestart/online/assets/0/history/"));
        const HistoryOutcome outcome =
            testing::run(call == u"completed detail" ? historyOutcomeOf(completed.detail(0))
                         : call == u"asset detail"   ? historyOutcomeOf(asset.detail(0))
                                                     : historyOutcomeOf(asset.list(5)));
        QCOMPARE(outcome.sentence, sentence);
        QCOMPARE(m_sim->control().requestCount(historyPath) + requests(assetHistoryPath())
                     + requests(QStringLiteral("/api/v1/prestart/online/assets/0/history/")),
                 before);
    }
};

std::unique_ptr<QObject> makePrestartHistoryReadersTest()
{
    // The class is declared in this source file alone, so the test program gets it through this
    // function as a plain QObject and owns the result.
    return std::make_unique<PrestartHistoryReadersTest>();
}

} // namespace vantorel

#include "test_prestart_history_readers.moc"
