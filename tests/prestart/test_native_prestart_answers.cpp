/*
 * Checks the reader of a single pre-start in two ways: reply rules are tried on hand-built JSON
 * without a network, and sessions, headers, images and overlapping calls are tried over HTTP
 * against a simulator. The rule tests start from one accepted reply, change it, and compare the
 * sentence the check fails with, where an empty sentence means success. The simulator tests build
 * a Tab, fetch a record so that its image paths become allowed, and then ask for images by those
 * paths. One simulator serves the whole test object, so faults are cleared before each row, and
 * request counts are compared with a count taken earlier in the same test.
 */
#include "online_prestart_tests.h"

#include "config.h"
#include "core/json.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/native_history_session.h"
#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "prestart/api/native_prestart_answers_api.h"
#include "reply_patch.h"
#include "support/core/fake_clock.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"

#include <QTest>

#include <functional>
#include <memory>
#include <string>

namespace vantorel {

using testing::failureOf;
using testing::run;
using testing::SessionHolder;
using testing::SimulatorFixture;
using testing::waitUntil;

namespace {

// 20 << 20 is 20,971,520 bytes. The type is qint64 because the rows go into a qint64 column, and
// QtTest refuses a value whose type differs from its column's.
constexpr qint64 nativeTwentyMiB = qint64(20) << 20;
// More than the socket buffers on both sides can hold beyond what the client reads.
constexpr qint64 nativeFarPastBound = qint64(128) << 20;

/// A valid reply of the record page for pre-start 5 of asset 42 under client 7, for user 2.
Json validNativeReply()
{
    // Photo and signature urls both grow from this base, so the pre-start id in them agrees with
    // the record's id of 5. A change to one needs the same change to the other.
    const std::string base = "/map-view/native-prestart/5/";
    // Uses the primary names, title and answer_no_description. The alternatives question_title and
    // description are left out, so a row that removes a primary name has nothing to fall back on.
    const Json answer{{"title", "Tyres"},
                      {"question_context", "Walk around."},
                      {"answer", true},
                      {"answer_no_operates", false},
                      {"answer_no_description", ""},
                      {"photos", Json::array({Json{{"id", 9}, {"url", base + "photos/9/?asset_id=42"}}})}};
    // The ids differ in type on purpose: text in the envelope ("42"), numbers inside the record
    // (42). The rows that swap the type rely on this. The start, 06:30 at +10:00, is 20:30 UTC on
    // 4 March, twelve minutes before the end at 20:42Z. Compared as plain text the end would seem
    // to come first, so the reply also shows that times are compared as instants.
    return Json{{"version", 1},
                {"website_user_id", "2"},
                {"asset_id", "42"},
                {"client_id", "7"},
                {"record",
                 Json{{"id", 5},
                      {"asset_id", 42},
                      {"pre_start_status", "3"},
                      {"in_use", false},
                      {"outcome", "success"},
                      {"asset_name", "Excavator"},
                      {"asset_reference", "EX-1"},
                      {"operator_name", "Sam"},
                      {"template_title", "Daily check"},
                      {"observer_name", nullptr},
                      {"start_datetime", "2024-03-05T06:30:00+10:00"},
                      {"end_datetime", "2024-03-04T20:42:00Z"},
                      {"answers", Json::array({answer})},
                      {"documents", Json::array({Json{{"title", "Manual"}, {"is_signed", true}}})},
                      {"has_signature", true},
                      {"signature_url", base + "signature/?asset_id=42"}}}};
}

/// What a check or a call failed with, in the words a screen shows.
struct NativeFailure
{
    // Stays empty when nothing failed, so comparing it with QString() is the test for success.
    QString sentence;
    bool accountChanged = false;
    bool needsSignIn = false;
};

// Runs a synchronous call and turns its exception into a value that can be compared. An exception
// of another kind is not caught here and goes on to the caller.
NativeFailure nativeFailureOf(const std::function<void()>& call)
{
    // The first handler that matches wins, so the account-changed one stands ahead of the general
    // one. That keeps accountChanged true for it.
    try {
        call();
    } catch (const NativePrestartAccountChangedException& error) {
        return {error.message(), true, error.needsSignIn()};
    } catch (const LiveMapException& error) {
        return {error.message(), false, error.needsSignIn()};
    }
    return {};
}

/// What a call ended with: nothing for a success.
template <typename T>
QCoro::Task<NativeFailure> nativeOutcomeOf(QCoro::Task<T> call)
{
    // The task is a by-value parameter, so it lives in this coroutine's frame until the wait is
    // over. Its result is dropped; a test that needs the result stores it from inside the task, as
    // the photo size test does.
    try {
        co_await call;
    } catch (const NativePrestartAccountChangedException& error) {
        co_return NativeFailure{error.message(), true, error.needsSignIn()};
    } catch (const LiveMapException& error) {
        co_return NativeFailure{error.message(), false, error.needsSignIn()};
    }
    co_return NativeFailure{};
}

// The two sentences separate the two kinds of refusal: a reply that breaks a rule, and a reply or
// session that belongs to somebody else. Tests derive the expected accountChanged flag by
// comparing with nativeChanged, so the two texts have to differ.
const QString nativeIncomplete = native_prestart_text::incompleteAnswers.toString();
const QString nativeChanged = native_prestart_text::accountChanged.toString();

} // namespace

/// The map-side reader of one pre-start: the rules of its reply, and its session, map client and
/// images against the simulator.
class NativePrestartAnswersTest : public QObject
{
    Q_OBJECT

    SimulatorFixture m_sim;

    /// A workspace tab of a signed-in account: its session, its platform client and a reader.
    struct Tab
    {
        // Members are destroyed in reverse order of declaration, so the reader goes first, then
        // the client, the session, the clock and the cookie. Keep that order: the client is given
        // the clock's address, and the session a reader of the cookie. The lambdas below capture
        // this, so a Tab must stay where it was built; tests keep it as a local and pass it by
        // reference.
        SessionHolder cookie;
        // Answers the session's own question whether its owner is still current. It stays true in
        // these tests; they switch answersCurrent or replace the cookie instead.
        bool current = true;
        FakeClock clock;
        std::shared_ptr<NativeHistorySession> session;
        std::unique_ptr<LiveMapApi> client;
        bool answersCurrent = true;
        std::unique_ptr<NativePrestartAnswersApi> answers;

        Tab(SimulatorFixture& sim, const QString& username)
        {
            // The sign-in comes before the session is created, so the session starts with a cookie
            // already in place. Tests later overwrite or reset this value to imitate another
            // sign-in or a sign-out.
            cookie.value = testing::signInOverHttp(sim, username).sessionId;
            session = NativeHistorySession::create(cookie.reader(), [this] { return current; });
            LiveMapApiOptions options;
            options.clock = &clock;
            client = std::make_unique<LiveMapApi>(QUrl(sim.origin()), session->reader(), options);
            // The reader gets the website user id as decimal text, the form in which the reply's
            // website_user_id is compared. Its currency check is separate from the session's, so a
            // test can make the panel move on while the session stays the same.
            answers = std::make_unique<NativePrestartAnswersApi>(
                *client, session, QString::number(sim.account(username).websiteUserId),
                [this] { return answersCurrent; });
        }
    };

    // Needs the client to have at least one asset, since at(0) on an empty list is out of bounds.
    QString assetOf(int clientId) { return QString::number(m_sim.control().assetIdsOfClient(clientId).at(0)); }

    /// Reads pre-start 5 of the first asset of client 1 in `tab`; gives the asset.
    QString readRecord(Tab& tab)
    {
        // Tests that ask for photo 9 call this first, because media() refuses a path that the last
        // record did not list.
        const QString asset = assetOf(1);
        run(tab.answers->fetch(asset, QStringLiteral("1"), QStringLiteral("5")));
        return asset;
    }

    static QString photoPath(const QString& prestart, int photo, const QString& asset)
    {
        // Each arg() fills the lowest-numbered marker left. That works in a chain because ids are
        // digits and cannot bring in a new % marker. The result has to equal the url in the record
        // character by character to be accepted.
        return QStringLiteral("/map-view/native-prestart/%1/photos/%2/?asset_id=%3").arg(prestart).arg(photo).arg(asset);
    }

public:
    NativePrestartAnswersTest() { m_sim.useAsAppPlatform(); }
    // Passing no value for both settings takes the test's overrides away, so a test object run
    // later in the same process does not inherit them.
    ~NativePrestartAnswersTest() override { VantorelConfig::overrideForTesting(std::nullopt, std::nullopt); }

private slots:
    // QtTest calls init before every data row as well as before every plain test, so a delayed or
    // oversized answer set up for one row does not reach the next.
    void init() { m_sim.control().clearFaults(); }

    // One broken rule per row, on an otherwise valid reply; a row without a sentence is accepted.
    void replyRules_data()
    {
        // The path of the member to change, such as "/record/answers/0/title" for the title of the
        // first answer.
        QTest::addColumn<QString>("pointer");
        // JSON text of the new value; empty removes the member.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("sentence");
        const auto row = [](const char* name, const char* pointer, const QByteArray& value, const QString& sentence) {
            QTest::newRow(name) << QString::fromLatin1(pointer) << value << sentence;
        };
        // The value is JSON text, so a bare 2 is a number and "\"2\"" would be a string. Website
        // user 2 is expected, yet the number is refused: the type counts as well as the digits.
        // Both website user rows end in the changed-account sentence, not the incomplete one.
        row("the website user as a number", "/website_user_id", "2", nativeChanged);
        row("another website user", "/website_user_id", "\"3\"", nativeChanged);
        row("version 2", "/version", "2", nativeIncomplete);
        // 1.0 equals 1 as a number but is still refused, so the version has to be written as an
        // integer.
        row("version 1.0", "/version", "1.0", nativeIncomplete);
        row("version as text", "/version", "\"1\"", nativeIncomplete);
        row("the envelope's asset as a number", "/asset_id", "42", nativeIncomplete);
        row("another asset in the envelope", "/asset_id", "\"43\"", nativeIncomplete);
        // Client 7 is asked for in this table, so a missing or null client is as wrong as another
        // one. Leaving it out is accepted when no client is asked for, which replyFallbacks
        // covers.
        row("no client for an asked client", "/client_id", "", nativeIncomplete);
        row("a null client for an asked client", "/client_id", "null", nativeIncomplete);
        row("another client", "/client_id", "\"8\"", nativeIncomplete);
        row("the client as a number", "/client_id", "7", nativeIncomplete);
        row("no record", "/record", "", nativeIncomplete);
        row("a record that is a list", "/record", "[]", nativeIncomplete);
        row("another pre-start", "/record/id", "6", nativeIncomplete);
        row("the pre-start id as text", "/record/id", "\"5\"", nativeIncomplete);
        row("the record's asset as text", "/record/asset_id", "\"42\"", nativeIncomplete);
        row("a status as a number", "/record/pre_start_status", "3", nativeIncomplete);
        row("an unknown status", "/record/pre_start_status", "\"4\"", nativeIncomplete);
        row("in use as text", "/record/in_use", "\"false\"", nativeIncomplete);
        row("an unknown outcome", "/record/outcome", "\"pass\"", nativeIncomplete);
        row("no template title", "/record/template_title", "", nativeIncomplete);
        row("an observer as a number", "/record/observer_name", "4", nativeIncomplete);
        // The observer may be absent, as here, or null, as in the base reply, but not a value of
        // another type.
        row("no observer", "/record/observer_name", "", {});
        // This member is not in the base reply, and adding it leaves the reply acceptable.
        row("an operator source", "/record/operator_source", "\"user\"", {});
        // Without an offset, 06:30 names no single instant and could not be compared with the end.
        row("a start without a zone", "/record/start_datetime", "\"2024-03-05T06:30:00\"", nativeIncomplete);
        row("a start in a zone without minutes", "/record/start_datetime", "\"2024-03-05T06:30:00+10\"", nativeIncomplete);
        row("a start that is no time", "/record/start_datetime", "\"2024-03-05 at 06:30Z\"", nativeIncomplete);
        row("a start of 65 characters", "/record/start_datetime", "\"2024-03-05T06:30:00.00000000000000000000000000000000000000000001Z\"",
            nativeIncomplete);
        // The start is 20:30:00Z on 4 March, so 20:29:59Z is one second too early. The next row
        // puts the end exactly at the start, which is accepted: a pre-start may last no time at
        // all.
        row("an end before the start", "/record/end_datetime", "\"2024-03-04T20:29:59Z\"", nativeIncomplete);
        row("an end at the start", "/record/end_datetime", "\"2024-03-04T20:30:00Z\"", {});
        row("no end", "/record/end_datetime", "", {});
        row("answers that are an object", "/record/answers", "{}", nativeIncomplete);
        row("an answer that is text", "/record/answers/0", "\"yes\"", nativeIncomplete);
        row("an answer as text", "/record/answers/0/answer", "\"true\"", nativeIncomplete);
        row("no still-operates flag", "/record/answers/0/answer_no_operates", "", nativeIncomplete);
        row("no title", "/record/answers/0/title", "", nativeIncomplete);
        row("the question's title in place of a title", "/record/answers/0/title", "null", nativeIncomplete);
        row("no question context", "/record/answers/0/question_context", "", nativeIncomplete);
        row("no description", "/record/answers/0/answer_no_description", "", nativeIncomplete);
        row("photos that are an object", "/record/answers/0/photos", "{}", nativeIncomplete);
        // The whole photo is replaced so that id and url agree on 0. The id's range is then the
        // one rule broken, not the match between id and url.
        row("a photo id of 0", "/record/answers/0/photos/0",
            R"({"id": 0, "url": "/map-view/native-prestart/5/photos/0/?asset_id=42"})", nativeIncomplete);
        row("a photo id as text", "/record/answers/0/photos/0/id", "\"9\"", nativeIncomplete);
        // A photo url must be exactly the one that follows from the pre-start, the photo id and
        // the asset. For 5, 9 and 42 that is /map-view/native-prestart/5/photos/9/?asset_id=42.
        // This row and the next three each alter one piece of it: the asset, the pre-start, the
        // photo, and the end of the query.
        row("a photo of another asset", "/record/answers/0/photos/0/url",
            "\"/map-view/native-prestart/5/photos/9/?asset_id=43\"", nativeIncomplete);
        row("a photo of another pre-start", "/record/answers/0/photos/0/url",
            "\"/map-view/native-prestart/6/photos/9/?asset_id=42\"", nativeIncomplete);
        row("a photo url that names another photo", "/record/answers/0/photos/0/url",
            "\"/map-view/native-prestart/5/photos/10/?asset_id=42\"", nativeIncomplete);
        row("a photo url with more to its query", "/record/answers/0/photos/0/url",
            "\"/map-view/native-prestart/5/photos/9/?asset_id=42&x=1\"", nativeIncomplete);
        row("a document without its signed flag", "/record/documents/0/is_signed", "", nativeIncomplete);
        row("a document title as a number", "/record/documents/0/title", "1", nativeIncomplete);
        // The url is still in the reply, so the flag contradicts it. Turning the flag off is
        // accepted once the url is gone too.
        row("a signature without one", "/record/has_signature", "false", nativeIncomplete);
        row("a signature url of another asset", "/record/signature_url",
            "\"/map-view/native-prestart/5/signature/?asset_id=43\"", nativeIncomplete);
        row("a signature url without its query", "/record/signature_url", "\"/map-view/native-prestart/5/signature/\"",
            nativeIncomplete);
    }

    void replyRules()
    {
        QFETCH(QString, pointer);
        QFETCH(QByteArray, value);
        QFETCH(QString, sentence);
        // Every row starts from a fresh valid reply, so one row's change cannot leak into another.
        const Json reply = testing::patchedReply(validNativeReply(), pointer, value);
        QSet<QString> paths;
        const NativeFailure failure = nativeFailureOf([&] {
            // User 2, asset 42, client 7 and pre-start 5 are the values in the base reply. An
            // unpatched reply would pass, so a failure comes from the row's change.
            NativePrestartAnswersApi::checkReply(reply, QStringLiteral("2"), QStringLiteral("42"), QStringLiteral("7"),
                                                 QStringLiteral("5"), paths);
        });
        QCOMPARE(failure.sentence, sentence);
        QCOMPARE(failure.accountChanged, sentence == nativeChanged);
        QCOMPARE(failure.needsSignIn, false);
        // The two paths are the one photo and the signature. None of the accepted rows touches
        // either, so the number holds for all of them.
        if (sentence.isEmpty())
            QCOMPARE(paths.size(), 2);
    }

    // The accepted forms the table above cannot write as one change.
    void replyFallbacks()
    {
        QSet<QString> paths;
        // The question's title and the description stand in for the missing ones.
        Json reply = validNativeReply();
        // A reference into reply, so the edits below change the reply itself and not a copy.
        Json& answer = reply["record"]["answers"][0];
        // The two fallbacks are reached in different ways: the title is missing altogether, while
        // the description's first choice is present but null.
        answer.erase("title");
        answer["question_title"] = "Tyres";
        answer["answer_no_description"] = nullptr;
        answer["description"] = "All good";
        QCOMPARE(nativeFailureOf([&] {
                     NativePrestartAnswersApi::checkReply(reply, "2", "42", QStringLiteral("7"), "5", paths);
                 }).sentence,
                 QString());
        // Without a signature the flag may say so; no client asked, none needed.
        reply["record"].erase("signature_url");
        // The flag goes off together with the url; turned off alone, it is the contradiction
        // refused in the table above.
        reply["record"]["has_signature"] = false;
        reply.erase("client_id");
        // Emptied so that the comparison below sees what the second check added and nothing left
        // from the first, which had also listed the signature.
        paths.clear();
        QCOMPARE(nativeFailureOf([&] {
                     NativePrestartAnswersApi::checkReply(reply, "2", "42", std::nullopt, "5", paths);
                 }).sentence,
                 QString());
        QCOMPARE(paths, QSet<QString>{QStringLiteral("/map-view/native-prestart/5/photos/9/?asset_id=42")});
        // A client the platform names must still be a client id.
        reply["client_id"] = "07";
        // "07" has a leading zero and so is no id. It is refused even though no client was asked
        // for and there is nothing to compare it with.
        QCOMPARE(nativeFailureOf([&] {
                     NativePrestartAnswersApi::checkReply(reply, "2", "42", std::nullopt, "5", paths);
                 }).sentence,
                 nativeIncomplete);
    }

    // The limits of a record, at them and one past them; texts count as UTF-16 units, so a
    // character beyond the basic plane counts twice.
    void recordLimits_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("accepted");
        // The wide title limit is the same 100,000 units as the plain one: 50,000 characters of
        // two units each. One character more makes 100,002. In UTF-8 the accepted title takes
        // 200,000 bytes, so a limit counted in bytes would fail this row.
        for (const auto& [what, limit] : {std::pair("answers", 2000), std::pair("documents", 2000),
                                          std::pair("photos", 100), std::pair("title", 100000),
                                          std::pair("template title", 100000), std::pair("wide title", 50000)}) {
            QTest::addRow("%d %s", limit, what) << QString::fromLatin1(what) << limit << true;
            QTest::addRow("%d %s", limit + 1, what) << QString::fromLatin1(what) << limit + 1 << false;
        }
    }

    void recordLimits()
    {
        QFETCH(QString, what);
        QFETCH(int, count);
        QFETCH(bool, accepted);
        Json reply = validNativeReply();
        Json& record = reply["record"];
        if (what == u"answers") {
            record["answers"] = Json::array();
            // Every copy lists the same photo 9, so the accepted row also shows that several
            // answers may share one photo.
            for (int i = 0; i < count; ++i)
                record["answers"].push_back(validNativeReply()["record"]["answers"][0]);
        } else if (what == u"documents") {
            record["documents"] = Json::array();
            for (int i = 0; i < count; ++i)
                record["documents"].push_back(Json{{"title", "Manual"}, {"is_signed", false}});
        } else if (what == u"photos") {
            Json& photos = record["answers"][0]["photos"];
            photos = Json::array();
            // Ids start at 1 because 0 is refused, and each url repeats its own id. Otherwise the
            // row would fail for a reason other than the number of photos.
            for (int i = 1; i <= count; ++i)
                photos.push_back(Json{{"id", i},
                                      {"url", "/map-view/native-prestart/5/photos/" + std::to_string(i) + "/?asset_id=42"}});
        } else if (what == u"title") {
            record["answers"][0]["title"] = std::string(size_t(count), 'x');
        } else if (what == u"template title") {
            record["template_title"] = std::string(size_t(count), 'x');
        } else {
            std::string wide;
            // Four UTF-8 bytes for one character beyond the basic plane, which becomes a surrogate
            // pair in UTF-16.
            for (int i = 0; i < count; ++i)
                wide += "\xF0\x9F\x9A\x9C";
            record["answers"][0]["title"] = wide;
        }
        QSet<QString> paths;
        const NativeFailure failure = nativeFailureOf(
            [&] { NativePrestartAnswersApi::checkReply(reply, "2", "42", QStringLiteral("7"), "5", paths); });
        QCOMPARE(failure.sentence, accepted ? QString() : nativeIncomplete);
    }

    void refusesAWebsiteUserThatIsNoId_data()
    {
        QTest::addColumn<QString>("websiteUserId");
        // An id is plain digits with no leading zero, sign, fraction or trailing character. "2\n"
        // is there because a pattern ending in $ can also match just before a final newline. The
        // eleven digits are refused for being too many.
        for (const char* bad : {"", "0", "02", "2\n", "12345678901", "-2", "2.0"})
            QTest::newRow(bad) << QString::fromLatin1(bad);
    }

    void refusesAWebsiteUserThatIsNoId()
    {
        QFETCH(QString, websiteUserId);
        SessionHolder cookie;
        const auto session = NativeHistorySession::create(cookie.reader(), [] { return true; });
        LiveMapApi client(QUrl(m_sim.origin()), session->reader());
        // The constructor itself refuses, so no reader with a bad id comes into being. The cookie
        // is empty and no request is made, which leaves the id as the cause.
        QCOMPARE(nativeFailureOf([&] { NativePrestartAnswersApi(client, session, websiteUserId, [] { return true; }); })
                     .sentence,
                 nativeIncomplete);
    }

    // The record under the asset's map client, then its images, and only those it listed.
    void fetchesTheRecordAndItsImages()
    {
        Tab tab(m_sim, QStringLiteral("dispatch"));
        const QString asset = assetOf(1);
        const Json record = run(tab.answers->fetch(asset, QStringLiteral("1"), QStringLiteral("5")));
        QCOMPARE(jsonInt64(record["id"]), std::optional<qint64>(5));
        QCOMPARE(record["answers"].size(), size_t(3));
        const sim::SimRequest asked = m_sim.control().lastRequest(QStringLiteral("/map-view/native-prestart/"));
        // The client given to fetch() travels as a header, while the pre-start id goes in the
        // query.
        QCOMPARE(asked.header("x-vantorel-map-client"), QByteArray("1"));
        QCOMPARE(asked.query.queryItemValue(QStringLiteral("prestart_id")), QStringLiteral("5"));
        // The simulator's record lists four images in all, signature included. Photo 12 is not
        // among them, which the unlisted case below depends on.
        QCOMPARE(tab.answers->allowedMediaPaths().size(), 4);

        const QString photo = photoPath(QStringLiteral("5"), 10, asset);
        // FF D8 FF is how a JPEG begins, and 89 followed by PNG is how a PNG begins. The checks
        // therefore show that image bytes came back, not an error page.
        QVERIFY(run(tab.answers->media(photo)).startsWith("\xFF\xD8\xFF"));
        // media() is given a path and no client, yet the request carries client 1: the reader
        // keeps the client of its last fetch.
        QCOMPARE(m_sim.control().lastRequest(QStringLiteral("/map-view/native-prestart/5/photos/10/"))
                     .header("x-vantorel-map-client"),
                 QByteArray("1"));
        const QString signature = QStringLiteral("/map-view/native-prestart/5/signature/?asset_id=") + asset;
        QVERIFY(run(tab.answers->media(signature)).startsWith("\x89PNG"));

        // A path of the right form that the record did not list is not asked for.
        const QString unlisted = photoPath(QStringLiteral("5"), 12, asset);
        // Comparing the count before and after proves that the reader refused by itself, without
        // asking the platform.
        const int before = m_sim.control().requestCount(QStringLiteral("/map-view/native-prestart/5/photos/12/"));
        QCOMPARE(run(nativeOutcomeOf(tab.answers->media(unlisted))).sentence,
                 native_prestart_text::imageNotOfPrestart.toString());
        QCOMPARE(m_sim.control().requestCount(QStringLiteral("/map-view/native-prestart/5/photos/12/")), before);

        // Another pre-start's record replaces the paths.
        run(tab.answers->fetch(asset, QStringLiteral("1"), QStringLiteral("6")));
        // The same photo was served a moment ago. It is refused now because the paths of pre-start
        // 6 took the place of those of 5 and were not added to them.
        QCOMPARE(run(nativeOutcomeOf(tab.answers->media(photo))).sentence,
                 native_prestart_text::imageNotOfPrestart.toString());
        QVERIFY(run(tab.answers->media(photoPath(QStringLiteral("6"), 10, asset))).startsWith("\xFF\xD8\xFF"));
    }

    // An image past 20 MiB is refused once its head says so, or as soon as its body passes
    // the bound; one of exactly 20 MiB is read whole. A body far past the bound shows the client
    // hung up while the simulator was still sending it.
    void aPhotoPastTwentyMiBIsNotRead_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("lengthStated");
        // Both framings are needed. With a stated length the head alone is enough to refuse;
        // without one the reader has to count the bytes as they arrive.
        for (const bool stated : {true, false}) {
            const char* framing = stated ? "with its length" : "without a length";
            QTest::addRow("20 MiB %s", framing) << nativeTwentyMiB << stated;
            QTest::addRow("21 MiB %s", framing) << (qint64(21) << 20) << stated;
            QTest::addRow("128 MiB %s", framing) << nativeFarPastBound << stated;
        }
    }

    void aPhotoPastTwentyMiBIsNotRead()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, lengthStated);
        Tab tab(m_sim, QStringLiteral("dispatch"));
        const QString asset = readRecord(tab);
        // Set after the record was read, and for photo 9, which that record lists. The call then
        // gets past the path check and reaches the oversized body.
        m_sim.control().answerLarge(QStringLiteral("/map-view/native-prestart/5/photos/9/"), "image/jpeg", bytes,
                                    lengthStated);
        // The simulator's counter runs on across rows, so the later check looks for a rise above
        // this value and not for a fixed number.
        const int cutShort = m_sim.control().bodiesCutShort();
        const QString photo = photoPath(QStringLiteral("5"), 9, asset);
        // -1 tells a read that never finished from one that gave an empty image.
        qint64 read = -1;
        // A coroutine made from a capturing lambda uses the captures in the lambda object, not
        // copies of its own. The lambda is therefore a named local that outlives the run() below.
        const auto reading = [&]() -> QCoro::Task<> {
            auto media = tab.answers->media(photo);
            read = (co_await media).size();
        };
        const NativeFailure failure = run(nativeOutcomeOf(reading()));
        if (bytes <= nativeTwentyMiB) {
            QCOMPARE(failure.sentence, QString());
            QCOMPARE(read, bytes);
            return;
        }
        QCOMPARE(failure.sentence, live_map_text::prestartImageUnreadable.toString());
        // The 21 MiB rows skip this check, because the last megabyte may already sit in socket
        // buffers and the simulator can finish sending before it notices. With 128 MiB it must
        // still be sending. The wait is there because the simulator learns of the hang-up a little
        // after the client fails.
        if (bytes >= nativeFarPastBound)
            QVERIFY(waitUntil([&] { return m_sim.control().bodiesCutShort() > cutShort; }));
    }

    // The owner moving on, or the session changing, while the record is on its way fails the
    // fetch even though the platform answered; a missing session asks for a sign-in.
    void aChangeDuringTheFetchFailsIt_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<bool>("needsSignIn");
        QTest::newRow("the panel moved on") << "current" << nativeChanged << false;
        QTest::newRow("another session") << "session" << nativeChanged << false;
        // Signing out has its own sentence and the sign-in flag, and is not reported as a changed
        // account.
        QTest::newRow("signed out") << "signed out" << live_map_text::signInToOpenHistory.toString() << true;
    }

    void aChangeDuringTheFetchFailsIt()
    {
        QFETCH(QString, change);
        QFETCH(QString, sentence);
        QFETCH(bool, needsSignIn);
        Tab tab(m_sim, QStringLiteral("dispatch"));
        const QString path = QStringLiteral("/map-view/native-prestart/");
        // The delay holds the answer back long enough for the change to happen while the fetch is
        // waiting.
        m_sim.control().delayEndpoint(path, 300);
        const int before = m_sim.control().requestCount(path);
        auto pending =
            testing::start(nativeOutcomeOf(tab.answers->fetch(assetOf(1), QStringLiteral("1"), QStringLiteral("5"))));
        // The change is made once the simulator has counted the request. Made sooner, it could be
        // caught before anything was sent, which is a different case with its own test.
        QVERIFY(waitUntil([&] { return m_sim.control().requestCount(path) > before; }));
        if (change == u"current")
            tab.answersCurrent = false;
        else if (change == u"session")
            tab.cookie.value = testing::signInOverHttp(m_sim, QStringLiteral("dispatch")).sessionId;
        else
            tab.cookie.value.reset();
        const NativeFailure failure = pending.get();
        QCOMPARE(failure.sentence, sentence);
        QCOMPARE(failure.accountChanged, sentence == nativeChanged);
        QCOMPARE(failure.needsSignIn, needsSignIn);
        // A failed fetch leaves no image path allowed, although the platform did answer with a
        // record.
        QVERIFY(tab.answers->allowedMediaPaths().isEmpty());
    }

    // Once the session nativeChanged, the same client fails every call, before any request.
    void aChangedSessionStaysChanged()
    {
        Tab tab(m_sim, QStringLiteral("dispatch"));
        const QString asset = readRecord(tab);
        // The reader fetched successfully with the old session, so this shows a change noticed
        // between calls and not during one.
        tab.cookie.value = testing::signInOverHttp(m_sim, QStringLiteral("dispatch")).sessionId;
        const QString path = QStringLiteral("/map-view/native-prestart/");
        const int before = m_sim.control().requestCount(path);
        QVERIFY(run(nativeOutcomeOf(tab.answers->fetch(asset, QStringLiteral("1"), QStringLiteral("5"))))
                    .accountChanged);
        QVERIFY(run(nativeOutcomeOf(tab.answers->media(photoPath(QStringLiteral("5"), 9, asset))))
                    .accountChanged);
        // The count was taken after the new sign-in, so an equal count means neither call was
        // sent.
        QCOMPARE(m_sim.control().requestCount(path), before);
    }

    // An image that arrives after another record was asked for belongs to no record; after the
    // same record was read again, it does.
    void anImageOverlappingAFetch_data()
    {
        QTest::addColumn<QString>("refetched");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("another pre-start") << "6" << false;
        // Reading 5 again lists photo 9 once more, so the image still belongs to the record on
        // show.
        QTest::newRow("the same pre-start") << "5" << true;
    }

    void anImageOverlappingAFetch()
    {
        QFETCH(QString, refetched);
        QFETCH(bool, accepted);
        Tab tab(m_sim, QStringLiteral("dispatch"));
        const QString asset = readRecord(tab);
        const QString imagePath = QStringLiteral("/map-view/native-prestart/5/photos/9/");
        // This delay has to outlast the whole fetch below, which goes to another path and is not
        // held back.
        m_sim.control().delayEndpoint(imagePath, 1500);
        const int before = m_sim.control().requestCount(imagePath);
        auto image = testing::start(nativeOutcomeOf(tab.answers->media(photoPath(QStringLiteral("5"), 9, asset))));
        QVERIFY(waitUntil([&] { return m_sim.control().requestCount(imagePath) > before; }));
        run(tab.answers->fetch(asset, QStringLiteral("1"), refetched));
        // Guards the test itself: had the image arrived before the fetch ended, the two calls
        // would not have overlapped and the result would prove nothing.
        QVERIFY(!image.isDone());
        const NativeFailure failure = image.get();
        // The refused image is reported as a changed account, the same failure as for a new
        // session, although here the record and not the session moved on.
        QCOMPARE(failure.accountChanged, !accepted);
        QCOMPARE(failure.sentence, accepted ? QString() : nativeChanged);
    }
};

// The class is defined in this source file alone, so the runner gets it as a plain QObject that it
// owns. Q_OBJECT in a source file also needs the .moc include at the end, or the test's
// meta-object code would be missing at link time.
std::unique_ptr<QObject> makeNativePrestartAnswersTest()
{
    return std::make_unique<NativePrestartAnswersTest>();
}

} // namespace vantorel

#include "test_native_prestart_answers.moc"
