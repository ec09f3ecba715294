// The simulator's live pre-start data and switches, from the outside over real TLS and WSS: the
// seeded histories (pages, people, guests, rows in use, recent issues, images), the named live
// statuses and their scripts, a stale status, a lost submit answer, the map-side record that
// loses its access, the demo run whose statuses move on by themselves, and a release held at
// the ignition.

#include "sim/online_prestart_data_sets.h"
#include "sim/platform_simulator.h"
#include "sim/prestart_handset_access.h"
#include "sim/route_values.h"
#include "support/sim/sim_http.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"

#include <QDateTime>
#include <QImage>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QTextDocumentFragment>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>

#include <nlohmann/json.hpp>

#include <memory>

// Lets the expected column of the named-status table hold json, fetched again with QFETCH. The
// macro specialises a Qt template, so it stands outside every namespace.
Q_DECLARE_METATYPE(nlohmann::json)

using namespace vantorel;
using namespace vantorel::testing;
using nlohmann::json;

namespace {

// Exceptions are switched off, so a body that is not JSON comes back as a discarded value. That
// value is not an object, and the first keyed read of it throws, so check the reply's status
// before reading keys.
json liveSimParsed(const QByteArray& body)
{
    return json::parse(body.constBegin(), body.constEnd(), nullptr, false);
}

// Null and every other non-string value give an empty string, which lets the paging loop treat a
// null next_cursor as the end. The key itself has to exist: operator[] on a const json cannot add
// a missing one.
QString liveSimText(const json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

/// A handset of dispatch with a live web session on one simulator.
struct LiveSimPerson
{
    // Both values are kept as Latin-1 bytes because they go straight into raw request headers,
    // over HTTP and on the socket handshake alike.
    QByteArray token;
    QByteArray webSession;
};

// Turns a seeded account name into credentials: the account's website user id is looked up first,
// then the handset token and the web session are both made for that same user. The lambda fills
// the local person by reference, so run has to be finished before person is returned.
LiveSimPerson liveSimEnrol(SimulatorFixture& sim, const QString& handsetId, const QString& username)
{
    LiveSimPerson person;
    const int userId = sim.account(username).websiteUserId;
    sim.control().run([&](sim::PlatformSimulator& s) {
        person.token = s.prestart().enrol(handsetId, userId, false).token.toLatin1();
        person.webSession = s.sessions().create(userId).id.toLatin1();
    });
    return person;
}

SimHeaders liveSimHeaders(const LiveSimPerson& person)
{
    return {{"Authorization", "Handset " + person.token},
            {"X-Prestart-Web-Session", person.webSession},
            {"Accept", "application/json"},
            {"Content-Type", "application/json"}};
}

// Ends in a slash, so callers append paths without a leading one. Photo and signature URLs taken
// from replies, and the map-view paths, are used as they are and do not get this prefix.
const QString liveSimBase = QStringLiteral("/api/v1/prestart/online/");

SimHttpReply liveSimPost(SimulatorFixture& sim, const LiveSimPerson& person, const QString& path, const json& body)
{
    return simHttp(sim, "POST", liveSimBase + path, liveSimHeaders(person), QByteArray::fromStdString(body.dump()));
}

/// The person prepares the asset (which must offer its checklist) and the body of a clean
/// submission under `uuid` against that preparation; an empty one when the checklist is not
/// offered.
json liveSimSubmission(SimulatorFixture& sim, const LiveSimPerson& person, int assetId, const QString& uuid)
{
    // The same identity goes into the preparation and the submission, so the capture token is used
    // by the person it was handed to.
    const json user = {{"mode", "user"}};
    const SimHttpReply prepared = liveSimPost(sim, person, QStringLiteral("assets/%1/prepare/").arg(assetId), {{"identity", user}});
    const json preparation = liveSimParsed(prepared.body);
    // The status is tested first because value() throws on a body that is not an object. A reply
    // without a phase falls back to null, which is not "checklist" either. An asset in use, for
    // example, answers "take_over" and yields a null body, which callers catch with is_null().
    if (prepared.status != 200 || preparation.value("phase", json()) != "checklist")
        return json();
    // Only builds the body; the caller posts it. That gap lets a test arm a switch, such as the
    // lost answer or the hold at the ignition, after the preparation and before the submission. An
    // answer of true is the one without a defect, and json::array keeps the single answer wrapped
    // in a list.
    return {{"client_uuid", uuid.toStdString()},
            {"asset_id", assetId},
            {"identity", user},
            {"capture_token", preparation["capture_token"]},
            {"answers", json::array({{{"question_id", 9011}, {"answer", true}}})}};
}

/// The frames one live socket received, as JSON.
struct LiveSimSocket
{
    std::unique_ptr<QWebSocket> socket = std::make_unique<QWebSocket>();
    QList<json> frames;
    int closeCode = 0;
};

// Returns before the connection is up, so callers wait for the first frame. The result lives on
// the heap because the handlers keep its address: moving the unique_ptr to the caller leaves that
// address valid.
std::unique_ptr<LiveSimSocket> liveSimOpen(SimulatorFixture& sim, const LiveSimPerson& person, int assetId)
{
    auto out = std::make_unique<LiveSimSocket>();
    LiveSimSocket* raw = out.get();
    // The handlers are connected before open(), so the first frame cannot be missed. They run from
    // the event loop, so frames grows only while a test waits in QTRY or qWait, never between two
    // plain statements. The socket is its own context object, which ends the connections with it.
    QObject::connect(raw->socket.get(), &QWebSocket::textMessageReceived, raw->socket.get(),
                     [raw](const QString& text) { raw->frames.append(liveSimParsed(text.toUtf8())); });
    QObject::connect(raw->socket.get(), &QWebSocket::disconnected, raw->socket.get(),
                     [raw] { raw->closeCode = int(raw->socket->closeCode()); });
    // The TLS handshake uses the configuration present when open() is called, so it must be set
    // before that.
    raw->socket->setSslConfiguration(sim.sslConfiguration());
    // The fixture's URL brings the host and port; only its scheme is replaced, since a web socket
    // over TLS needs wss.
    QUrl url = sim.url(QStringLiteral("/ws/prestart/online/asset/%1/").arg(assetId));
    url.setScheme(QStringLiteral("wss"));
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Handset " + person.token);
    request.setRawHeader("Origin", sim.origin().toLatin1());
    request.setRawHeader("X-Prestart-Web-Session", person.webSession);
    raw->socket->open(request);
    return out;
}

} // namespace

// Drives one shared simulator through HTTP and web sockets while setting its state through the
// control object. Qt Test runs the slots in declaration order, and they share the simulator, a
// manual clock that moves only when a test advances it, one enrolled person and the seeded set of
// ids and counts. Those counts describe the data before later tests submit pre-starts. Tests that
// change the online-only asset reset it on the board when they end, because the next one starts
// from its resting status. The demo run uses a simulator and clock of its own.
class TestSimLivePrestart : public QObject
{
    Q_OBJECT

private slots:
    // The fixture must exist before anyone can be enrolled on it or histories seeded. When a check
    // here fails, Qt Test runs none of the tests, so they can rely on the seeded ids being set.
    void initTestCase()
    {
        m_sim = std::make_unique<SimulatorFixture>(SimulatorFixture::testOptions(), &m_clock);
        m_dispatch = liveSimEnrol(*m_sim, QStringLiteral("5b0d3c1e-0000-4000-8000-00000000a001"), QStringLiteral("dispatch"));
        m_set = m_sim->control().seedLivePrestartHistory();
        QVERIFY(m_set.assetWithOneIssue > 0 && m_set.assetInUse > 0);
    }
    void cleanupTestCase() { m_sim.reset(); }
    // Qt Test calls this after each test and each data row, also when a check has failed and the
    // test returned early, so faults do not carry over into the next one.
    void cleanup() { m_sim->control().clearFaults(); }

    void thePersonsHistoryPagesNewestFirstAndItsCursorCanBeRefused()
    {
        // The paging checks need more rows than one page holds. With 70 rows, for example, the
        // first page carries 50 and a cursor, the second carries 20 and a null cursor.
        QVERIFY(m_set.personRows > 50);
        QList<json> rows;
        QString cursor;
        int pages = 0;
        QStringList cursors;
        // Follows next_cursor until it comes back empty. The limit of ten pages ends the loop if
        // the cursor never runs out, and the page count check below then fails instead of the test
        // hanging.
        do {
            QString path = liveSimBase + QStringLiteral("history/?limit=50");
            // The cursor is opaque text, so it is percent-encoded: a plus, an ampersand or an
            // equals sign in it would otherwise change the query.
            if (!cursor.isEmpty())
                path += QStringLiteral("&cursor=") + QString::fromLatin1(QUrl::toPercentEncoding(cursor));
            const SimHttpReply reply = simHttp(*m_sim, "GET", path, liveSimHeaders(m_dispatch));
            QCOMPARE(reply.status, 200);
            const json page = liveSimParsed(reply.body);
            QVERIFY(page["results"].size() <= 50);
            for (const json& row : page["results"])
                rows.append(row);
            cursor = liveSimText(page["next_cursor"]);
            // The two ways of announcing another page have to agree: has_more is true exactly when
            // there is a cursor to follow.
            QCOMPARE(page["has_more"].get<bool>(), !cursor.isEmpty());
            if (!cursor.isEmpty())
                cursors.append(cursor);
            ++pages;
        } while (!cursor.isEmpty() && pages < 10);
        // Two pages of at most 50 hold for 51 to 100 seeded rows, so seeding more than 100 would
        // need a new number here.
        QCOMPARE(pages, 2);
        QCOMPARE(int(rows.size()), m_set.personRows);

        QSet<qint64> ids;
        QSet<QString> sources;
        bool onHire = false;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const json& row = rows.at(i);
            // The website user id is the person's on guest rows too, which is why the list can
            // hold both operator sources checked below.
            QCOMPARE(row["operator_website_user_id"].get<int>(), m_set.personId);
            ids.insert(row["id"].get<qint64>());
            sources.insert(liveSimText(row["operator_source"]));
            onHire = onHire || row["is_on_hire_checklist"].get<bool>();
            // The times are compared as text, which gives their order in time as long as all rows
            // use the same ISO format and zone. Equal times are allowed.
            if (i > 0)
                QVERIFY2(liveSimText(rows.at(i - 1)["start_datetime"]) >= liveSimText(row["start_datetime"]),
                         qPrintable(liveSimText(row["start_datetime"])));
        }
        // A row repeated on both sides of the page boundary would make the set smaller than the
        // list.
        QCOMPARE(int(ids.size()), int(rows.size()));
        QCOMPARE(sources, (QSet<QString>{QStringLiteral("user"), QStringLiteral("guest")}));
        QVERIFY(onHire);

        // A cursor handed out before the list changed is refused, as the platform does.
        m_sim->control().expireOnlinePrestartCursors();
        // This is the cursor that fetched the second page above with a 200, so the refusal comes
        // from the expiry and not from a malformed value.
        const SimHttpReply stale = simHttp(
            *m_sim, "GET",
            liveSimBase + QStringLiteral("history/?limit=50&cursor=")
                + QString::fromLatin1(QUrl::toPercentEncoding(cursors.first())),
            liveSimHeaders(m_dispatch));
        QCOMPARE(stale.status, 400);
        QCOMPARE(liveSimText(liveSimParsed(stale.body)["code"]), QStringLiteral("stale_cursor"));
    }

    void anAssetsRecentIssuesCountTheLastWeek_data()
    {
        // The number only selects one of the seeded assets in the test: 1 and 3 pick the assets
        // with that many issues, anything else the asset in use.
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("latestOperator");
        QTest::newRow("one reported issue, dispatch's") << 1 << 1 << QStringLiteral("Sam Nguyen");
        QTest::newRow("three, the newest of them dispatch's failure") << 3 << 3 << QStringLiteral("Sam Nguyen");
        QTest::newRow("an asset in use without issues") << 0 << 0 << QString();
    }

    void anAssetsRecentIssuesCountTheLastWeek()
    {
        QFETCH(int, which);
        QFETCH(int, count);
        QFETCH(QString, latestOperator);
        const int asset = which == 1 ? m_set.assetWithOneIssue : which == 3 ? m_set.assetWithThreeIssues : m_set.assetInUse;
        const SimHttpReply reply = simHttp(*m_sim, "GET", liveSimBase + QStringLiteral("assets/%1/history/?limit=50").arg(asset),
                                           liveSimHeaders(m_dispatch));
        QCOMPARE(reply.status, 200);
        const json page = liveSimParsed(reply.body);
        const json& recent = page["recent_issues"];
        QCOMPARE(recent["count"].get<int>(), count);
        // The latest issue is null exactly when the count is zero, so its fields are read only
        // inside the branch below. The empty operator name of the last data row is therefore never
        // compared.
        QCOMPARE(recent["latest"].is_null(), count == 0);
        if (count > 0) {
            QCOMPARE(liveSimText(recent["latest"]["operator_name"]), latestOperator);
            QVERIFY(recent["latest"]["has_reported_issues"].get<bool>());
        }
        // Every asset's history is several people's, the asset's rows only.
        QSet<int> people;
        for (const json& row : page["results"]) {
            QCOMPARE(row["asset_id"].get<int>(), asset);
            people.insert(row["operator_website_user_id"].get<int>());
        }
        QVERIFY2(people.size() >= 2, qPrintable(QString::number(people.size())));
    }

    void aRowInUseShowsInTheHistoryTheLiveStatusAndThePreparation_data()
    {
        QTest::addColumn<bool>("guest");
        QTest::newRow("a user's") << false;
        QTest::newRow("a kiosk guest's") << true;
    }

    // Looks at one open pre-start from three sides: the asset's history, the board's live state
    // and a new preparation. The history id and operator name must match between the first two,
    // for a signed-in user as well as for a kiosk guest.
    void aRowInUseShowsInTheHistoryTheLiveStatusAndThePreparation()
    {
        QFETCH(bool, guest);
        const int asset = guest ? m_set.assetInUseByGuest : m_set.assetInUse;
        const int prestart = guest ? m_set.prestartInUseByGuest : m_set.prestartInUse;
        const json page = liveSimParsed(
            simHttp(*m_sim, "GET", liveSimBase + QStringLiteral("assets/%1/history/?limit=50").arg(asset),
                    liveSimHeaders(m_dispatch))
                .body);
        // The history is newest first, so the row in use has to be the first one. It is a
        // reference into page, which must stay alive as long as newest is read.
        const json& newest = page["results"][0];
        QCOMPARE(newest["id"].get<int>(), prestart);
        QVERIFY(newest["in_use"].get<bool>());
        QCOMPARE(liveSimText(newest["pre_start_status"]), QStringLiteral("2"));
        QCOMPARE(liveSimText(newest["operator_source"]), guest ? QStringLiteral("guest") : QStringLiteral("user"));
        // A pre-start still in use has no end yet, so the field is present and null.
        QVERIFY(newest["end_datetime"].is_null());
        const json state = m_sim->control().onlinePrestartState(asset);
        QCOMPARE(state["history_id"].get<int>(), prestart);
        QCOMPARE(liveSimText(state["status"]), QStringLiteral("READY_TO_USE"));
        QCOMPARE(liveSimText(state["operator_name"]), liveSimText(newest["operator_name"]));
        // Dispatch arriving at it is asked to take over.
        const SimHttpReply prepared =
            liveSimPost(*m_sim, m_dispatch, QStringLiteral("assets/%1/prepare/").arg(asset), {{"identity", {{"mode", "user"}}}});
        QCOMPARE(prepared.status, 200);
        QCOMPARE(liveSimText(liveSimParsed(prepared.body)["phase"]), QStringLiteral("take_over"));
    }

    // Walks from the asset's history to its latest issue, from there to the detail record, and
    // then fetches each image URL found in it.
    void aDefectsPhotosAndSignatureAreImages()
    {
        const json page = liveSimParsed(
            simHttp(*m_sim, "GET",
                    liveSimBase + QStringLiteral("assets/%1/history/?limit=50").arg(m_set.assetWithThreeIssues),
                    liveSimHeaders(m_dispatch))
                .body);
        const int id = page["recent_issues"]["latest"]["id"].get<int>();
        const SimHttpReply reply = simHttp(
            *m_sim, "GET", liveSimBase + QStringLiteral("assets/%1/history/%2/").arg(m_set.assetWithThreeIssues).arg(id),
            liveSimHeaders(m_dispatch));
        QCOMPARE(reply.status, 200);
        const json detail = liveSimParsed(reply.body);
        QStringList urls;
        bool defect = false;
        for (const json& answer : detail["answers"]) {
            // An answer of false is what marks a defect. One is enough; the other answers may be
            // true.
            defect = defect || !answer["answer"].get<bool>();
            for (const json& photo : answer["photos"])
                urls.append(liveSimText(photo["url"]));
        }
        QVERIFY(defect);
        QVERIFY(!urls.isEmpty());
        QVERIFY(detail["has_signature"].get<bool>());
        urls.append(liveSimText(detail["signature_url"]));
        // The URLs are requested exactly as the record gives them, with the same handset headers
        // as the record itself.
        for (const QString& url : std::as_const(urls)) {
            const SimHttpReply image = simHttp(*m_sim, "GET", url, liveSimHeaders(m_dispatch));
            QCOMPARE(image.status, 200);
            // A 200 alone would also pass for a text body. QImage::fromData returns a null image
            // when the bytes cannot be decoded, so this proves a real picture arrived.
            QVERIFY2(!QImage::fromData(image.body).isNull(), qPrintable(url));
        }
    }

    void eachNamedStatusSetsWhatItNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("status");
        QTest::addColumn<json>("expected");
        // The name is both the row's label and the status the test plays. The expected object
        // lists only the fields that set this status apart; other fields of the state are not
        // compared.
        const auto row = [](const char* name, const char* status, json expected) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(status) << expected;
        };
        row("enabled-ignition-off", "ENABLED_IGNITION_OFF", {{"ignition_on", false}, {"signed_out", false}});
        row("ignition-on", "IGNITION_ON", {{"ignition_on", true}, {"signed_out", false}});
        row("ready-to-use", "READY_TO_USE", {{"signed_out", false}, {"can_sign_out", true}});
        row("ignition-off-will-immobilise", "IGNITION_OFF_WILL_IMMOBILISE", {{"ignition_on", false}});
        row("ignition-off-sign-out-immobilise", "IGNITION_OFF_SIGN_OUT_IMMOBILISE", {{"can_sign_out", true}});
        row("immobilisation-in-progress", "IMMOBILISATION_IN_PROGRESS", {{"signed_out", true}});
        // This row and the next share one status text. Only the freshness of the telemetry and the
        // missing confirmation time tell them apart.
        row("immobilised", "IMMOBILISED_PRE_START_DONE", {{"telemetry_fresh", true}, {"pre_start_status", "3"}});
        row("immobilised-unconfirmed", "IMMOBILISED_PRE_START_DONE",
            {{"telemetry_fresh", false}, {"immobilisation_confirmed_at", nullptr}});
        // The five failed commands share a status and differ in their flags. Once signed out, the
        // question is whether signing out again is offered; while still signed in, it is whether
        // the start can be sent again here, elsewhere or not at all.
        row("command-failed-sign-out-again", "COMMAND_FAILED", {{"signed_out", true}, {"can_sign_out", true}});
        row("command-failed-after-sign-out", "COMMAND_FAILED", {{"signed_out", true}, {"can_sign_out", false}});
        row("command-failed-send-again", "COMMAND_FAILED", {{"signed_out", false}, {"can_resend_start", true}});
        row("command-failed-send-elsewhere", "COMMAND_FAILED",
            {{"signed_out", false}, {"can_resend_start", false}, {"resend_start_elsewhere", true}});
        row("command-failed", "COMMAND_FAILED",
            {{"signed_out", false}, {"can_resend_start", false}, {"resend_start_elsewhere", false}});
        row("error-without-reason", "ERROR", {{"block_reason", nullptr}});
        row("not-required", "NOT_REQUIRED", {{"requires_live_confirmation", false}});
        row("finish-signing-out", "IGNITION_OFF_SIGN_OUT_IMMOBILISE", {{"signed_out", true}, {"can_abandon", true}});
        row("abandoned", "PRESTART_ABANDONED", {{"signed_out", true}, {"pre_start_status", "3"}});
        row("unknown-status", "MAINTENANCE_HOLD", json::object());
    }

    void eachNamedStatusSetsWhatItNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, status);
        QFETCH(json, expected);
        const int asset = m_set.onlineOnlyAsset;
        // The ids are put on the board before the status is played, so that the checks at the end
        // can show that playing a status leaves them alone.
        m_sim->control().setOnlinePrestartState(asset, {{"history_id", 4242}, {"client_uuid", "9f0e8d7c-0000-4000-8000-000000000042"}});
        QVERIFY(m_sim->control().playOnlinePrestartStatus(asset, name));
        const json state = m_sim->control().onlinePrestartState(asset);
        QCOMPARE(liveSimText(state["status"]), status);
        // An expected null also has to be there as null: immobilisation_confirmed_at, for
        // instance, must be a field holding null. The message prints the actual value, since one
        // row can check several fields.
        for (const auto& [key, value] : expected.items())
            QVERIFY2(state[key] == value, qPrintable(QString::fromStdString(key + " is " + state[key].dump())));
        // The pre-start the status belongs to stays the same.
        QCOMPARE(state["history_id"].get<int>(), 4242);
        QCOMPARE(liveSimText(state["client_uuid"]), QStringLiteral("9f0e8d7c-0000-4000-8000-000000000042"));
        m_sim->control().run([asset](sim::PlatformSimulator& s) { s.onlinePrestartBoard().reset(asset); });
    }

    void theImmobilisedConfirmationTimesSitEitherSideOfNow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("sign");
        QTest::newRow("last confirmed twenty minutes ago") << QStringLiteral("immobilised-last-confirmed") << -1;
        QTest::newRow("confirmed later than it is observed") << QStringLiteral("immobilised-confirmed-later") << 1;
    }

    void theImmobilisedConfirmationTimesSitEitherSideOfNow()
    {
        QFETCH(QString, name);
        QFETCH(int, sign);
        const int asset = m_set.onlineOnlyAsset;
        QVERIFY(m_sim->control().playOnlinePrestartStatus(asset, name));
        const json state = m_sim->control().onlinePrestartState(asset);
        QCOMPARE(state["telemetry_fresh"].get<bool>(), false);
        // A null or missing time text parses to an invalid date, so the validity check comes
        // before any arithmetic.
        const QDateTime confirmed = QDateTime::fromString(liveSimText(state["immobilisation_confirmed_at"]), Qt::ISODateWithMs);
        QVERIFY(confirmed.isValid());
        // One comparison covers both directions. A confirmation 20 minutes back gives -1,200,000
        // ms, times -1 is above zero; a later one gives a positive difference times 1. The clock
        // is the simulator's manual one, not the wall clock.
        QVERIFY((confirmed.toMSecsSinceEpoch() - m_clock.nowMs()) * sign > 0);
        m_sim->control().run([asset](sim::PlatformSimulator& s) { s.onlinePrestartBoard().reset(asset); });
    }

    void anUnknownNameIsRefusedAndScriptsNothing()
    {
        const int asset = m_set.onlineOnlyAsset;
        QVERIFY(!m_sim->control().playOnlinePrestartStatus(asset, QStringLiteral("ready")));
        // The first name is valid and the second is not, so this shows that a script is refused as
        // a whole and does not play up to the bad name.
        QVERIFY(!m_sim->control().scriptOnlinePrestartStatuses(
            asset, {QStringLiteral("ignition-on"), QStringLiteral("no-such-status")}, 1000));
        // Five seconds cover both steps of one second each, had they been scheduled. The real wait
        // after it gives the simulator time to notice that its clock moved.
        m_clock.advance(5000);
        QTest::qWait(300);
        QCOMPARE(liveSimText(m_sim->control().onlinePrestartState(asset)["status"]),
                 QStringLiteral("IMMOBILISED_PRE_START_DONE"));
    }

    void aScriptOfEveryNamedStatusReachesTheSocketInOrder()
    {
        const int asset = m_set.onlineOnlyAsset;
        auto live = liveSimOpen(*m_sim, m_dispatch, asset);
        // The first frame comes from connecting. Waiting for it keeps it from being counted as the
        // first step of the script.
        QTRY_COMPARE_WITH_TIMEOUT(live->frames.size(), 1, 15000);
        const QStringList names = sim::livePrestartStatusNames();
        QVERIFY(m_sim->control().scriptOnlinePrestartStatuses(asset, names, 3000));
        QStringList seen;
        for (int step = 0; step < names.size(); ++step) {
            // Frames are awaited by their number and not by their status, because several names in
            // a row carry the same status text, such as COMMAND_FAILED.
            const qsizetype before = live->frames.size();
            // Moves exactly one step and waits for its frame before the next. Advancing several
            // steps at once would make them due at the same moment, and observed_at could no
            // longer be matched to the clock step by step.
            m_clock.advance(3000);
            QTRY_VERIFY_WITH_TIMEOUT(live->frames.size() > before, 15000);
            const json& frame = live->frames.back();
            QCOMPARE(liveSimText(frame["type"]), QStringLiteral("prestart_state"));
            QCOMPARE(liveSimText(frame["state"]["observed_at"]), QString::fromStdString(sim::route_values::isoMs(m_clock.nowMs())));
            seen.append(liveSimText(frame["state"]["status"]));
        }
        QStringList expected;
        // Only the status text is read from the patch, so the time passed in does not matter and
        // zero will do.
        for (const QString& name : names)
            expected.append(liveSimText(sim::livePrestartStatusPatch(name, 0)->at("status")));
        QCOMPARE(seen, expected);
        m_sim->control().run([asset](sim::PlatformSimulator& s) { s.onlinePrestartBoard().reset(asset); });
    }

    void aStaleStatusIsAMinuteOldAndThenNothingComes()
    {
        const int asset = m_set.onlineOnlyAsset;
        auto live = liveSimOpen(*m_sim, m_dispatch, asset);
        QTRY_COMPARE_WITH_TIMEOUT(live->frames.size(), 1, 15000);
        m_sim->control().makeOnlinePrestartStale(asset);
        QTRY_COMPARE_WITH_TIMEOUT(live->frames.size(), 2, 15000);
        const QDateTime observed = QDateTime::fromString(liveSimText(live->frames.back()["state"]["observed_at"]), Qt::ISODateWithMs);
        // The manual clock stands still between the call and this check, so the age can be
        // compared to the millisecond.
        QCOMPARE(observed.toMSecsSinceEpoch(), m_clock.nowMs() - 60000);
        // Past the heartbeat, still nothing.
        m_clock.advance(sim::OnlinePrestartBoard::heartbeatMs * 2);
        m_sim->control().updateOnlinePrestartState(asset, {{"status", "READY_TO_USE"}});
        QTest::qWait(500);
        QCOMPARE(live->frames.size(), 2);
        // Ending the silence brings one frame without a further update, which makes three.
        m_sim->control().silenceOnlinePrestart(asset, false);
        QTRY_COMPARE_WITH_TIMEOUT(live->frames.size(), 3, 15000);
        m_sim->control().run([asset](sim::PlatformSimulator& s) { s.onlinePrestartBoard().reset(asset); });
    }

    void aLostSubmitAnswerIsKeptAndFoundAgain()
    {
        const int asset = m_set.onlineOnlyAsset;
        const QString uuid = QStringLiteral("0d1e2f30-0000-4000-8000-00000000b001");
        const json body = liveSimSubmission(*m_sim, m_dispatch, asset, uuid);
        QVERIFY(!body.is_null());
        // Armed after the preparation, so that the submission is the request whose answer gets
        // lost.
        m_sim->control().loseOnlinePrestartSubmitAnswer();
        const SimHttpReply lost = liveSimPost(*m_sim, m_dispatch, QStringLiteral("submissions/"), body);
        // The client sees a failed request, yet the count below shows the simulator took the
        // submission in once. This is the case where a handset cannot know whether its pre-start
        // arrived.
        QVERIFY2(lost.error != QNetworkReply::NoError, lost.body.constData());
        QVERIFY(!lost.body.contains("already_received"));
        QCOMPARE(m_sim->control().onlinePrestartReceivedCount(uuid), 1);
        // The client's own UUID is the way back to the submission, since the lost answer never
        // delivered any other id.
        const SimHttpReply found = simHttp(*m_sim, "GET", liveSimBase + QStringLiteral("submissions/%1/").arg(uuid),
                                           liveSimHeaders(m_dispatch));
        QCOMPARE(found.status, 200);
        QCOMPARE(liveSimText(liveSimParsed(found.body)["client_uuid"]), uuid);
        // Only one answer was lost: the same write again is told it already arrived.
        const SimHttpReply again = liveSimPost(*m_sim, m_dispatch, QStringLiteral("submissions/"), body);
        QCOMPARE(again.status, 409);
        QCOMPARE(liveSimText(liveSimParsed(again.body)["code"]), QStringLiteral("already_received"));
        // Leave the asset free for the other tests.
        const SimHttpReply out =
            liveSimPost(*m_sim, m_dispatch, QStringLiteral("submissions/%1/signout/").arg(uuid), {{"identity", {{"mode", "user"}}}});
        QCOMPARE(out.status, 200);
        m_sim->control().run([asset](sim::PlatformSimulator& s) { s.onlinePrestartBoard().reset(asset); });
    }

    void aMapSideRecordLosesItsPhotoThenItself()
    {
        m_web = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
        const int asset = m_set.assetWithOneIssue;
        const auto get = [&](const QString& path) {
            // The map side knows the browser session, so these requests carry its cookie and not
            // the handset headers.
            return simHttp(*m_sim, "GET", path, {{"Cookie", m_web.cookieHeader().toLatin1()}, {"Accept", "application/json"}});
        };
        const QString record = QStringLiteral("/map-view/native-prestart/?asset_id=%1&prestart_id=").arg(asset);
        const QString photo = QStringLiteral("/map-view/native-prestart/%1/photos/9/?asset_id=%2");
        QCOMPARE(get(record + QStringLiteral("8801")).status, 200);
        QCOMPARE(get(photo.arg(8801).arg(asset)).status, 200);
        m_sim->control().endNativePrestartAccess(8801);
        // Its record still reads until a photo of it has answered 404.
        QCOMPARE(get(record + QStringLiteral("8801")).status, 200);
        // The order of these requests is the test. The first photo request after access ended
        // answers 404 and closes the record; from then on the record, the photo and the signature
        // all answer 403. A photo request placed before the record read above would already have
        // closed it.
        QCOMPARE(get(photo.arg(8801).arg(asset)).status, 404);
        QCOMPARE(get(record + QStringLiteral("8801")).status, 403);
        QCOMPARE(get(photo.arg(8801).arg(asset)).status, 403);
        QCOMPARE(get(QStringLiteral("/map-view/native-prestart/8801/signature/?asset_id=%1").arg(asset)).status, 403);
        // Other records keep their access.
        QCOMPARE(get(record + QStringLiteral("8802")).status, 200);
        QCOMPARE(get(photo.arg(8802).arg(asset)).status, 200);
    }

    // The pre-start behind a crew's sign-in on the map's history reads as that sign-in: its
    // operator, its outcome, and it ends as the crew signs in.
    void aSignInsPrestartReadsAsItsSignIn()
    {
        m_web = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
        const int asset = m_sim->control().longHistoryAssetId();
        const auto get = [&](const QString& path) {
            return simHttp(*m_sim, "GET", path, {{"Cookie", m_web.cookieHeader().toLatin1()}, {"Accept", "application/json"}});
        };
        const QString from = QString::fromStdString(sim::route_values::isoMs(m_clock.nowMs() - 2 * 24 * 3600 * 1000));
        const QString to = QString::fromStdString(sim::route_values::isoMs(m_clock.nowMs()));
        // The asset fills the first placeholder, then both times are filled in one pass, so text
        // in the first time is never taken for a placeholder.
        const SimHttpReply history =
            get(QStringLiteral("/map-view/trips/?asset_id=%1&start_date_time=%2&end_date_time=%3").arg(asset).arg(from, to));
        QCOMPARE(history.status, 200);
        const json events = liveSimParsed(history.body)["data"]["operator_events"];
        QVERIFY(events.size() >= 2);
        // The first and last events stand for both ends of the history; the list holds copies of
        // them.
        for (const json& event : {events.front(), events.back()}) {
            const SimHttpReply reply = get(QStringLiteral("/map-view/native-prestart/?asset_id=%1&prestart_id=%2")
                                               .arg(asset)
                                               .arg(event["prestart_id"].get<qint64>()));
            QCOMPARE(reply.status, 200);
            const json record = liveSimParsed(reply.body)["record"];
            // The event's name is HTML while the record's is plain text, so markup and entities
            // are removed before the two are compared.
            QCOMPARE(liveSimText(record["operator_name"]),
                     QTextDocumentFragment::fromHtml(liveSimText(event["name"])).toPlainText());
            QCOMPARE(liveSimText(record["outcome"]), QStringLiteral("failed"));
            const qint64 signedIn = QDateTime::fromString(liveSimText(event["time"]), Qt::ISODateWithMs).toMSecsSinceEpoch();
            const qint64 ended = QDateTime::fromString(liveSimText(record["end_datetime"]), Qt::ISODate).toMSecsSinceEpoch();
            // The event's time is read with milliseconds while the record's may stop at whole
            // seconds. A sign-in at 10:00:05.700 against an end at 10:00:05 differs by 700 ms and
            // passes; a full second does not.
            QVERIFY2(std::abs(ended - signedIn) < 1000, qPrintable(liveSimText(record["end_datetime"])));
        }
        // A pre-start the history holds no sign-in of keeps the demo's record.
        const SimHttpReply other = get(QStringLiteral("/map-view/native-prestart/?asset_id=%1&prestart_id=4999").arg(asset));
        QCOMPARE(other.status, 200);
        QCOMPARE(liveSimText(liveSimParsed(other.body)["record"]["operator_name"]), QStringLiteral("Demo Operator"));
    }

    void theDemoRunStartsWithHistoriesAndItsStatusesMoveOnByThemselves()
    {
        // Declared before the simulator that is given its address, so it is destroyed after it.
        // Being separate from m_clock, its large steps do not reach the shared simulator.
        sim::ManualSimClock clock;
        sim::SimOptions options = SimulatorFixture::testOptions();
        // Has to be set before the fixture is built, as the options are passed to its constructor.
        options.livePrestarts = true;
        SimulatorFixture demo(options, &clock);
        const LiveSimPerson person =
            liveSimEnrol(demo, QStringLiteral("5b0d3c1e-0000-4000-8000-00000000a003"), QStringLiteral("dispatch"));
        const json history =
            liveSimParsed(simHttp(demo, "GET", liveSimBase + QStringLiteral("history/?limit=5"), liveSimHeaders(person)).body);
        QCOMPARE(history["results"].size(), 5u);
        QVERIFY(history["has_more"].get<bool>());

        // The demo's asset that needs release: no offline copy, a checklist to fill in.
        const int asset = 1021;
        // This preparation is only looked at. The submission below prepares the asset again and
        // uses the token of that second preparation.
        const json preparation = liveSimParsed(
            liveSimPost(demo, person, QStringLiteral("assets/%1/prepare/").arg(asset), {{"identity", {{"mode", "user"}}}}).body);
        QCOMPARE(preparation["asset"]["offline_eligible"].get<bool>(), false);
        QVERIFY(!preparation["guides"].empty());
        const json body = liveSimSubmission(demo, person, asset, QStringLiteral("0d1e2f30-0000-4000-8000-00000000c001"));
        QVERIFY(!body.is_null());
        const SimHttpReply submitted = liveSimPost(demo, person, QStringLiteral("submissions/"), body);
        QCOMPARE(submitted.status, 201);
        QCOMPARE(liveSimText(liveSimParsed(submitted.body)["state"]["status"]), QStringLiteral("ENABLED_IGNITION_OFF"));
        // Combines two kinds of time: the manual clock jumps by ms at once, then the state is
        // polled in real time for up to waitMs. It returns true as soon as the status matches and
        // false when the wait runs out, so a negative check costs its full wait.
        const auto statusAfter = [&](qint64 ms, const char* status, int waitMs = 10000) {
            clock.advance(ms);
            return QTest::qWaitFor(
                [&] { return liveSimText(demo.control().onlinePrestartState(asset)["status"]) == QLatin1String(status); },
                waitMs);
        };
        // The board looks at the clock many times a second: a second is plenty to see it early.
        QVERIFY(!statusAfter(sim::OnlinePrestartBoard::ignitionAfterMs - 500, "IGNITION_ON", 1000));
        // The last 500 ms bring the total to exactly ignitionAfterMs since the submission. The
        // ready delay that follows is added on top, so it counts from the ignition.
        QVERIFY(statusAfter(500, "IGNITION_ON"));
        QCOMPARE(demo.control().onlinePrestartState(asset)["ignition_on"].get<bool>(), true);
        QVERIFY(statusAfter(sim::OnlinePrestartBoard::readyAfterMs, "READY_TO_USE"));
        // Released as it should be: nothing to send again, the sign-out offered.
        QCOMPARE(demo.control().onlinePrestartState(asset)["can_resend_start"].get<bool>(), false);
        QCOMPARE(demo.control().onlinePrestartState(asset)["can_sign_out"].get<bool>(), true);

        const SimHttpReply out =
            liveSimPost(demo, person, QStringLiteral("assets/%1/signout/").arg(asset), {{"identity", {{"mode", "user"}}}});
        QCOMPARE(out.status, 200);
        QCOMPARE(liveSimText(liveSimParsed(out.body)["state"]["status"]), QStringLiteral("IMMOBILISATION_IN_PROGRESS"));
        QVERIFY(statusAfter(3000, "IMMOBILISED_PRE_START_DONE"));
    }

    void withoutTheDemoAnAcceptedPreStartIsReadyAtOnce()
    {
        const int asset = m_set.onlineOnlyAsset;
        const QString uuid = QStringLiteral("0d1e2f30-0000-4000-8000-00000000d001");
        const json body = liveSimSubmission(*m_sim, m_dispatch, asset, uuid);
        QVERIFY(!body.is_null());
        const SimHttpReply submitted = liveSimPost(*m_sim, m_dispatch, QStringLiteral("submissions/"), body);
        QCOMPARE(submitted.status, 201);
        // The status is read from the answer to the submission itself, with no step of the clock
        // in between.
        QCOMPARE(liveSimText(liveSimParsed(submitted.body)["state"]["status"]), QStringLiteral("READY_TO_USE"));
        // Signing out ends the accepted pre-start before the board is reset. The next test
        // prepares the same asset and needs its checklist, not a take-over.
        liveSimPost(*m_sim, m_dispatch, QStringLiteral("submissions/%1/signout/").arg(uuid), {{"identity", {{"mode", "user"}}}});
        m_sim->control().run([asset](sim::PlatformSimulator& s) { s.onlinePrestartBoard().reset(asset); });
    }

    // Held at the ignition, the asset waits there whatever the time until the test plays on,
    // and the status it is played keeps the pre-start's history id and UUID.
    void anAcceptedPreStartCanWaitAtTheIgnition()
    {
        const int asset = m_set.onlineOnlyAsset;
        const QString uuid = QStringLiteral("0d1e2f30-0000-4000-8000-00000000e001");
        const json body = liveSimSubmission(*m_sim, m_dispatch, asset, uuid);
        QVERIFY(!body.is_null());
        // The hold is on only around the submission. Switching it off again does not release the
        // pre-start accepted meanwhile, as the unchanged status further down shows.
        m_sim->control().setOnlinePrestartsWaitForIgnition(true);
        const SimHttpReply submitted = liveSimPost(*m_sim, m_dispatch, QStringLiteral("submissions/"), body);
        m_sim->control().setOnlinePrestartsWaitForIgnition(false);
        QCOMPARE(submitted.status, 201);
        const json receipt = liveSimParsed(submitted.body);
        QCOMPARE(liveSimText(receipt["state"]["status"]), QStringLiteral("ENABLED_IGNITION_OFF"));
        QCOMPARE(receipt["state"]["can_resend_start"].get<bool>(), false);
        QCOMPARE(receipt["state"]["can_sign_out"].get<bool>(), true);
        // One second more than both delays of the demo run together, so a pre-start moving on by
        // itself would have reached its ready status by now.
        m_clock.advance(sim::OnlinePrestartBoard::ignitionAfterMs + sim::OnlinePrestartBoard::readyAfterMs + 1000);
        QTest::qWait(500);
        QCOMPARE(liveSimText(m_sim->control().onlinePrestartState(asset)["status"]), QStringLiteral("ENABLED_IGNITION_OFF"));
        QVERIFY(m_sim->control().playOnlinePrestartStatus(asset, QStringLiteral("ready-to-use")));
        const json ready = m_sim->control().onlinePrestartState(asset);
        QCOMPARE(liveSimText(ready["status"]), QStringLiteral("READY_TO_USE"));
        QCOMPARE(liveSimText(ready["client_uuid"]), uuid);
        QCOMPARE(ready["history_id"].get<int>(), receipt["state"]["history_id"].get<int>());
        liveSimPost(*m_sim, m_dispatch, QStringLiteral("submissions/%1/signout/").arg(uuid), {{"identity", {{"mode", "user"}}}});
        m_sim->control().run([asset](sim::PlatformSimulator& s) { s.onlinePrestartBoard().reset(asset); });
    }

private:
    // Declared before m_sim, so it is destroyed after the simulator that was given its address.
    sim::ManualSimClock m_clock;
    std::unique_ptr<SimulatorFixture> m_sim;
    LiveSimPerson m_dispatch;
    // The browser session of the map-side tests. Each of them signs in anew, so neither depends on
    // the other having run.
    SimSession m_web;
    // Filled once by initTestCase and only read afterwards; the tests take asset ids, pre-start
    // ids and row counts from it.
    sim::LivePrestartHistorySet m_set;
};

// Provides the application object and with it the event loop that the sockets and waits need. As
// the Q_OBJECT class sits in a source file, its generated moc code has to be included after the
// class.
QTEST_MAIN(TestSimLivePrestart)
#include "tst_sim_live_prestart.moc"
