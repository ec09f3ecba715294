// The simulated handset API, from the outside over real TLS: what it refuses, the snapshot it
// sends and its tag, and that a pre-start and a photo are each kept once however often they come.

#include "sim/platform_simulator.h"
#include "support/sim/sim_http.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"

#include <QPasswordDigestor>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>

using namespace vantorel;
using namespace vantorel::testing;
using nlohmann::json;

namespace {

json parsed(const QByteArray& body)
{
    return json::parse(body.constBegin(), body.constEnd(), nullptr, false);
}

// Taking a json parameter lets a test write its body as a braced list right in the call.
QByteArray jsonBytes(const json& value)
{
    return QByteArray::fromStdString(value.dump());
}

// Checks for an array first, because iterating over an object would visit its values and could
// pass by mistake. An empty array passes, so an asset without qualifications is accepted.
bool allIntegers(const json& list)
{
    return list.is_array()
        && std::all_of(list.begin(), list.end(), [](const json& v) { return v.is_number_integer(); });
}

// Builds a multipart body by hand, so that the tests decide every byte of it. An empty line
// divides the headers of a part from its content, the line break before a boundary belongs to the
// boundary, and two more dashes close the form. The image goes in unescaped and so must not
// contain the boundary.
QByteArray photoForm(const QByteArray& boundary, const QByteArray& photoUuid, const QByteArray& answerId,
                     const QByteArray& image)
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"photo_uuid\"\r\n\r\n" + photoUuid + "\r\n--"
        + boundary + "\r\nContent-Disposition: form-data; name=\"answer_id\"\r\n\r\n" + answerId + "\r\n--" + boundary
        + "\r\nContent-Disposition: form-data; name=\"image\"; filename=\"a.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n"
        + image + "\r\n--" + boundary + "--\r\n";
}

} // namespace

// The tests share one simulator, one "dispatch" web session and one personal handset. The session
// is used to enrol handsets, and the handset's token for the rest. Pre-starts and photos stay in
// the simulator from test to test, so each test that submits uses client uuids of its own.
class TestSimPrestart : public QObject
{
    Q_OBJECT

private slots:
    // The order matters: the session is signed in against the running simulator, and the enrolment
    // sends that session's cookie and CSRF token.
    void initTestCase()
    {
        m_sim = std::make_unique<SimulatorFixture>();
        m_web = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
        m_token = enrol("3c9e1f20-0000-4000-8000-000000000001", false);
    }
    void cleanupTestCase() { m_sim.reset(); }
    // Puts back the three switches and nothing else. What the tests have submitted or enrolled
    // stays, unlike in a test class that replaces the whole ledger.
    void cleanup()
    {
        m_sim->control().run([](sim::PlatformSimulator& s) {
            s.prestart().idAsText = false;
            s.prestart().answersByIndex = false;
            s.prestart().repeatedObserver = false;
        });
    }

    void theHandsetPathsRefuseWhatThePlatformRefuses_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<int>("status");
        QTest::newRow("the probe without credentials")
            << QByteArray("GET") << "/api/v1/prestart/sync/" << QByteArray() << 401;
        QTest::newRow("an unknown handset token")
            << QByteArray("GET") << "/api/v1/prestart/sync/" << QByteArray("Handset not-a-token") << 401;
        QTest::newRow("a bearer token") << QByteArray("GET") << "/api/v1/prestart/sync/" << QByteArray("Bearer x")
                                        << 401;
        // Enrolment goes by the web session and not by a handset token. With no cookie at all the
        // answer is 401; a session that lacks its CSRF token gets 403, as the next test shows.
        QTest::newRow("an enrolment without a web session")
            << QByteArray("POST") << "/api/v1/handsets/enrol/" << QByteArray() << 401;
        QTest::newRow("a submission without a token")
            << QByteArray("POST") << "/api/v1/prestart/submissions/" << QByteArray() << 401;
        QTest::newRow("PIN failures without a token")
            << QByteArray("POST") << "/api/v1/handsets/pin-failures/" << QByteArray() << 401;
    }

    void theHandsetPathsRefuseWhatThePlatformRefuses()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, authorization);
        QFETCH(int, status);
        SimHeaders headers{{"Accept", "application/json"}, {"Content-Type", "application/json"}};
        // An empty value in the row means that the header is left out, not sent empty.
        if (!authorization.isEmpty())
            headers.append({"Authorization", authorization});
        const SimHttpReply reply = simHttp(*m_sim, method, path, headers, method == "POST" ? "{}" : QByteArray());
        QCOMPARE(reply.status, status);
        // A refusal is still JSON with a "detail" text. If the body were no JSON, parsed() would
        // give a value without keys and this would fail too.
        QVERIFY(parsed(reply.body).contains("detail"));
    }

    void enrolmentNeedsTheWebSessionsCsrfToken()
    {
        // A complete and valid body, used for the first and the last attempt. As it gets 201 in
        // the end, the 403 can only come from the headers.
        const QByteArray body = jsonBytes({{"handset_id", "3c9e1f20-0000-4000-8000-000000000002"},
                                           {"platform", "windows"},
                                           {"app_version", "1.0.5"},
                                           {"shared_handset", false}});
        // The session without its token, as a cross-site form would send it.
        const SimHttpReply noToken = simHttp(*m_sim, "POST", QStringLiteral("/api/v1/handsets/enrol/"),
                                             {{"Cookie", "sessionid=" + m_web.sessionId.toLatin1()},
                                              {"Referer", m_sim->origin().toLatin1()},
                                              {"Content-Type", "application/json"}},
                                             body);
        QCOMPARE(noToken.status, 403);
        // With session and token in place the request gets as far as its body, and an id that is
        // no uuid is answered with 400, not 403.
        const SimHttpReply badBody = simHttp(*m_sim, "POST", QStringLiteral("/api/v1/handsets/enrol/"), enrolHeaders(),
                                             jsonBytes({{"handset_id", "not a uuid"}}));
        QCOMPARE(badBody.status, 400);
        const SimHttpReply ok =
            simHttp(*m_sim, "POST", QStringLiteral("/api/v1/handsets/enrol/"), enrolHeaders(), body);
        QCOMPARE(ok.status, 201);
        QVERIFY(parsed(ok.body)["token"].is_string());
    }

    void theSnapshotKeepsToItsFormat()
    {
        const SimHttpReply reply = get(QStringLiteral("/api/v1/prestart/sync/?pending_upload_count=2"));
        QCOMPARE(reply.status, 200);
        const json snapshot = parsed(reply.body);
        QVERIFY(snapshot["server_time"].is_string());
        QVERIFY(snapshot["stale_sync_warning_days"].is_number_integer());
        // Compared as json, so the type counts as well: an id sent as text would not equal the
        // account's number.
        QVERIFY(snapshot["user"]["website_user_id"] == json(m_sim->account(QStringLiteral("dispatch")).websiteUserId));
        // A personal handset names no kiosk asset and gets no PIN hashes.
        QVERIFY(!snapshot["handset"].contains("kiosk_asset_id"));
        QVERIFY(snapshot["operators"].empty());
        QVERIFY(snapshot["capabilities"]["native_live_prestarts"] == json(1));
        QVERIFY(!snapshot["assets"].empty());
        // The guide ids are gathered first, because the assets further down must refer to guides
        // that are in this same snapshot.
        QList<qint64> guideIds;
        for (const json& guide : snapshot["guides"]) {
            QVERIFY(guide["id"].is_number_integer());
            guideIds.append(guide["id"].get<qint64>());
            for (const json& question : guide["questions"])
                QVERIFY(question["id"].is_number_integer() && question["question_title"].is_string());
            for (const json& document : guide["documents"])
                QVERIFY(document["id"].is_number_integer() && document["document_url"].is_string());
        }
        const int dispatchClient = m_sim->account(QStringLiteral("dispatch")).clients.value(0);
        for (const json& asset : snapshot["assets"]) {
            QVERIFY(asset["id"].is_number_integer());
            // The account's first client is the expected one for all assets; an asset of another
            // client in the list would fail here.
            QVERIFY(asset["client_id"] == json(dispatchClient));
            QVERIFY(allIntegers(asset["guide_ids"]) && allIntegers(asset["qualification_ids"]));
            // A handset works from the snapshot while offline, so an asset that links to a guide
            // which was not sent would have a checklist that cannot be opened.
            for (const json& id : asset["guide_ids"])
                QVERIFY(guideIds.contains(id.get<qint64>()));
            QVERIFY(asset["serials"].is_array() && asset["serials"][0].is_string());
            QVERIFY(asset["offline_eligible"].is_boolean());
        }
        for (const json& held : snapshot["qualifications"]["held"])
            QVERIFY(held["website_user_id"].is_number_integer() && held["qualification_id"].is_number_integer());
        for (const json& required : snapshot["inductions"]["required"])
            QVERIFY(required["induction_id"].is_number_integer() && allIntegers(required["site_ids"]));
        QList<qint64> observers;
        for (const json& observer : snapshot["observers"])
            observers.append(observer["id"].get<qint64>());
        // A set drops repeats, so equal sizes mean that no observer is listed twice. The
        // repeatedObserver switch breaks this on purpose, which is why cleanup() has to turn it
        // off again.
        QCOMPARE(QSet<qint64>(observers.begin(), observers.end()).size(), observers.size());
    }

    void aSharedHandsetGetsItsOperatorsPinHashes_data()
    {
        QTest::addColumn<int>("operatorId");
        QTest::addColumn<QString>("pin");
        // QtTest runs initTestCase() before it asks for the data rows, so the simulator is already
        // there to give the account's number.
        const int dispatch = m_sim->account(QStringLiteral("dispatch")).websiteUserId;
        // The PIN is 24 followed by the account's number padded to two digits, so number 7 would
        // give 2407. The workshop row adds 68 to that, for six digits.
        QTest::newRow("an account holder's four digits")
            << dispatch << QStringLiteral("24%1").arg(dispatch, 2, 10, QLatin1Char('0'));
        const int workshop = m_sim->account(QStringLiteral("workshop")).websiteUserId;
        QTest::newRow("the workshop's six digits")
            << workshop << QStringLiteral("24%1").arg(workshop, 2, 10, QLatin1Char('0')) + QStringLiteral("68");
    }

    void aSharedHandsetGetsItsOperatorsPinHashes()
    {
        QFETCH(int, operatorId);
        QFETCH(QString, pin);
        // Enrols a handset of its own as shared and passes that token along by hand. The shared
        // m_token belongs to a personal handset, whose snapshot has an empty list of operators.
        const QByteArray token = enrol("3c9e1f20-0000-4000-8000-000000000003", true);
        const json snapshot = parsed(get(QStringLiteral("/api/v1/prestart/sync/"), token).body);
        QVERIFY(snapshot["handset"]["kiosk_asset_id"].is_number_integer());
        // Ties the row to the simulator: the PIN it reports for this operator must be the one
        // worked out in the data, before the hash is tested against it.
        QCOMPARE(m_sim->control().onlinePrestartOperatorPin(operatorId), pin);
        const auto it = std::find_if(snapshot["operators"].begin(), snapshot["operators"].end(),
                                     [&](const json& o) { return o["website_user_id"] == operatorId; });
        QVERIFY(it != snapshot["operators"].end());
        QVERIFY((*it)["pin_length"] == json(pin.size()));
        // The hash is one text of four parts split by dollar signs: the algorithm, the number of
        // rounds, the salt and the derived key in Base64.
        const QList<QByteArray> fields = QByteArray::fromStdString((*it)["pin_hash"].get<std::string>()).split('$');
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields[0], QByteArray("pbkdf2_sha256"));
        // Derives the key again from the PIN, as a handset has to when it checks one offline. The
        // salt is used as the text it is, not decoded first, and 32 bytes is the full length of a
        // SHA-256 result.
        const QByteArray derived = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toUtf8(), fields[2],
                                                                      fields[1].toInt(), 32);
        QCOMPARE(derived.toBase64(), fields[3]);
        // The screen's names list carries the same length, without the hash.
        const auto named = std::find_if(snapshot["online_operators"].begin(), snapshot["online_operators"].end(),
                                        [&](const json& o) { return o["website_user_id"] == operatorId; });
        QVERIFY(named != snapshot["online_operators"].end());
        QVERIFY((*named)["pin_length"] == json(pin.size()) && !named->contains("pin_hash"));
    }

    void aSnapshotThatDidNotChangeIs304()
    {
        const SimHttpReply first = get(QStringLiteral("/api/v1/prestart/sync/"));
        const QByteArray tag = first.header("etag");
        QVERIFY(!tag.isEmpty());
        // Sends back the tag just received. As nothing was submitted in between, the answer must
        // be 304 without a body, which spares the handset the download.
        const SimHttpReply again = simHttp(*m_sim, "GET", QStringLiteral("/api/v1/prestart/sync/"),
                                           {{"Authorization", "Handset " + m_token}, {"If-None-Match", tag}});
        QCOMPARE(again.status, 304);
        QVERIFY(again.body.isEmpty());
        // A tag that matches nothing must bring the whole snapshot again, not an error.
        const SimHttpReply other = simHttp(*m_sim, "GET", QStringLiteral("/api/v1/prestart/sync/"),
                                           {{"Authorization", "Handset " + m_token}, {"If-None-Match", "\"old\""}});
        QCOMPARE(other.status, 200);
        QCOMPARE(get(QStringLiteral("/api/v1/prestart/sync/?pending_upload_count=-1")).status, 400);
    }

    void eligibilityReadsAStickerAsOneSegment()
    {
        const qint64 assetId = firstAssetId();
        // The inner arg() builds the code from 1000 plus the asset's id, so asset 1001 has
        // vqx2001. It is written in small letters here, and the lookup has to accept that.
        const SimHttpReply bySticker = get(QStringLiteral("/api/v1/prestart/serials/%1/eligibility/")
                                               .arg(QStringLiteral("vqx%1").arg(1000 + assetId)));
        QCOMPARE(bySticker.status, 200);
        QVERIFY(parsed(bySticker.body)["id"] == json(assetId));
        QVERIFY(parsed(bySticker.body)["asset"].is_object() && parsed(bySticker.body)["guides"].is_array());
        // An encoded slash stays inside its segment: the code is looked up, and none has it.
        const SimHttpReply slash = get(QStringLiteral("/api/v1/prestart/serials/VQX%2F1/eligibility/"));
        QCOMPARE(slash.status, 404);
        // The text tells a failed lookup from a path that the simulator does not serve, since both
        // could answer 404.
        QVERIFY(parsed(slash.body)["detail"] == json("No asset of this handset has that code."));
        QCOMPARE(get(QStringLiteral("/api/v1/prestart/assets/999999/eligibility/")).status, 404);
    }

    void eligibilitySaysWhatTheSnapshotSays_data()
    {
        QTest::addColumn<qint64>("assetId");
        QTest::addColumn<bool>("offlineEligible");
        // The cast gives the value the exact type of its column. The two assets are chosen for
        // their opposite answers, so a flag stuck at one value would fail one of the rows.
        QTest::newRow("an asset pre-started offline") << qint64(1001) << true;
        QTest::newRow("an asset that releases its immobiliser online") << qint64(1021) << false;
    }
    void eligibilitySaysWhatTheSnapshotSays()
    {
        QFETCH(qint64, assetId);
        QFETCH(bool, offlineEligible);
        const json snapshot = parsed(get(QStringLiteral("/api/v1/prestart/sync/")).body);
        const auto listed = std::find_if(snapshot["assets"].begin(), snapshot["assets"].end(),
                                         [&](const json& a) { return a["id"] == json(assetId); });
        // Must come before the iterator is used: if the asset were not in the snapshot it would
        // point past the end.
        QVERIFY(listed != snapshot["assets"].end());
        QVERIFY((*listed)["offline_eligible"] == json(offlineEligible));
        const SimHttpReply byId = get(QStringLiteral("/api/v1/prestart/assets/%1/eligibility/").arg(assetId));
        QCOMPARE(byId.status, 200);
        const json answer = parsed(byId.body);
        QVERIFY(answer["offline_eligible"] == json(offlineEligible));
        // The flag is given twice, beside the asset and inside it, and the two must agree with
        // each other as well as with the snapshot.
        QVERIFY(answer["asset"]["offline_eligible"] == json(offlineEligible));
        // The checklists it answers are the ones the snapshot links, whole.
        QCOMPARE(answer["guides"].size(), (*listed)["guide_ids"].size());
        for (const json& guide : answer["guides"])
            QVERIFY(std::find(snapshot["guides"].begin(), snapshot["guides"].end(), guide) != snapshot["guides"].end());
    }

    // The steps build on each other: the reply to the pre-start gives the answer id that the photo
    // needs, and the sign-out and the history look up the same client uuid.
    void aPreStartAndItsPhotoAreKeptOnce()
    {
        const qint64 assetId = firstAssetId();
        // The client uuid marks a repeat. The second answer has a null question id on purpose, to
        // see how the reply names an answer that has none.
        const json payload{{"client_uuid", "5d6e7f80-0000-4000-8000-000000000001"},
                           {"asset_id", assetId},
                           {"answers", json::array({{{"question_id", 9011}}, {{"question_id", nullptr}}})}};
        const SimHttpReply first = post(QStringLiteral("/api/v1/prestart/submissions/"), jsonBytes(payload));
        QCOMPARE(first.status, 201);
        const json reply = parsed(first.body);
        QVERIFY(reply["id"].is_number_integer());
        QVERIFY(reply["answers"][0]["question_id"] == json(9011));
        // An answer without a question id is named by its place in the list, counted from 0, so
        // the second one is 1.
        QVERIFY(reply["answers"][1]["answer_index"] == json(1));
        const SimHttpReply again = post(QStringLiteral("/api/v1/prestart/submissions/"), jsonBytes(payload));
        // The same payload again gives 200 in place of 201 and the very same reply, so a handset
        // that missed the first answer can resend without making a second pre-start.
        QCOMPARE(again.status, 200);
        QVERIFY(parsed(again.body) == reply);

        const QString photos =
            QStringLiteral("/api/v1/prestart/submissions/5d6e7f80-0000-4000-8000-000000000001/photos/");
        const QByteArray answerId = QByteArray::number(reply["answers"][0]["answer_id"].get<qint64>());
        // The three bytes in front are how a JPEG file begins. The last hex escape ends at the
        // dash, which is no hex digit.
        const QByteArray form =
            photoForm("b0undary", "7a8b9c0d-0000-4000-8000-000000000001", answerId, "\xff\xd8\xff-jpeg");
        const SimHeaders multipart{{"Authorization", "Handset " + m_token},
                                   {"Content-Type", "multipart/form-data; boundary=b0undary"}};
        const SimHttpReply photo = simHttp(*m_sim, "POST", photos, multipart, form);
        QCOMPARE(photo.status, 201);
        // The photo uuid does for photos what the client uuid does for pre-starts: a repeat gives
        // 200 and the id already stored.
        const SimHttpReply photoAgain = simHttp(*m_sim, "POST", photos, multipart, form);
        QCOMPARE(photoAgain.status, 200);
        QVERIFY(parsed(photoAgain.body)["id"] == parsed(photo.body)["id"]);
        int kept = 0;
        // Looks into the simulator itself, since the replies alone could not show a second copy.
        // The count is taken out of the lambda so that QCOMPARE can end the test.
        m_sim->control().run([&](sim::PlatformSimulator& s) {
            kept = int(s.prestart().submission(QStringLiteral("5d6e7f80-0000-4000-8000-000000000001"))->photos.size());
        });
        QCOMPARE(kept, 1);
        // The boundary is read from the whole header value: quoted it is taken, with a line feed
        // after it or a quote left open it is no boundary.
        const QByteArray quotedForm =
            photoForm("b0undary", "7a8b9c0d-0000-4000-8000-000000000003", answerId, "\xff\xd8\xff-jpeg");
        const auto photoWithType = [&](const QByteArray& type) {
            return simHttp(*m_sim, "POST", photos, SimHeaders{{"Authorization", "Handset " + m_token}, {"Content-Type", type}},
                           quotedForm)
                .status;
        };
        QCOMPARE(photoWithType("multipart/form-data; boundary=b0undary\n"), 400);
        QCOMPARE(photoWithType("multipart/form-data; boundary=\"b0undary"), 400);
        // The 201 also shows that the two refused attempts stored nothing, as this uuid would
        // otherwise come back as a repeat with 200.
        QCOMPARE(photoWithType("multipart/form-data; boundary=\"b0undary\""), 201);
        // Another new uuid, with an answer id that is not one of this pre-start's, so the 400 is
        // about the answer.
        const QByteArray strangerAnswer = photoForm("b0undary", "7a8b9c0d-0000-4000-8000-000000000002", "1", "x");
        QCOMPARE(simHttp(*m_sim, "POST", photos, multipart, strangerAnswer).status, 400);
        // The form is a good one, but the pre-start in the path was not submitted: a missing
        // parent gives 404, where a bad field gives 400.
        QCOMPARE(simHttp(*m_sim, "POST",
                         QStringLiteral("/api/v1/prestart/submissions/5d6e7f80-0000-4000-8000-00000000ffff/photos/"),
                         multipart, form)
                     .status,
                 404);

        const QString signOut =
            QStringLiteral("/api/v1/prestart/submissions/5d6e7f80-0000-4000-8000-000000000001/signout/");
        // The time carries milliseconds and a Z for UTC, and both must be accepted. The second
        // call shows that text which is no time gets 400 even though the pre-start exists.
        QCOMPARE(post(signOut, jsonBytes({{"signed_out_at", "2026-03-01T08:30:05.250Z"}})).status, 200);
        QCOMPARE(post(signOut, jsonBytes({{"signed_out_at", "yesterday"}})).status, 400);
        const SimHttpReply history = get(QStringLiteral("/api/v1/prestart/history/?asset_id=%1&limit=5").arg(assetId));
        QCOMPARE(history.status, 200);
        // The first result must be this pre-start. The test below submits for the same asset but
        // runs later, since QtTest keeps the order of declaration.
        QVERIFY(parsed(history.body)["results"][0]["client_uuid"] == json("5d6e7f80-0000-4000-8000-000000000001"));
    }

    void theSwitchesPlayOlderPlatforms()
    {
        m_sim->control().run([](sim::PlatformSimulator& s) {
            s.prestart().idAsText = true;
            s.prestart().answersByIndex = true;
            s.prestart().repeatedObserver = true;
        });
        // Uses a client uuid of its own, because the one above is already kept and would count as
        // a repeat. The switches must be on before this request, as they shape its reply.
        const json reply = parsed(post(QStringLiteral("/api/v1/prestart/submissions/"),
                                       jsonBytes({{"client_uuid", "5d6e7f80-0000-4000-8000-000000000002"},
                                                  {"asset_id", firstAssetId()},
                                                  {"answers", json::array({{{"question_id", 9011}}})}}))
                                      .body);
        QVERIFY(reply["id"].is_string());
        // With answersByIndex on, even an answer that was sent with a question id is named by its
        // place alone, here 0.
        QVERIFY(!reply["answers"][0].contains("question_id"));
        QVERIFY(reply["answers"][0]["answer_index"] == json(0));
        const json snapshot = parsed(get(QStringLiteral("/api/v1/prestart/sync/")).body);
        QVERIFY(snapshot["observers"][0]["id"] == snapshot["observers"].back()["id"]);
    }

private:
    // The web session's headers, used to enrol. Handset requests carry an Authorization header in
    // place of these.
    SimHeaders enrolHeaders() const
    {
        return {{"Cookie", m_web.cookieHeader().toLatin1()},
                {"X-CSRFToken", m_web.csrfToken.toLatin1()},
                {"Referer", m_sim->origin().toLatin1()},
                {"Content-Type", "application/json"}};
    }

    QByteArray enrol(const char* handsetId, bool shared)
    {
        const SimHttpReply reply = simHttp(*m_sim, "POST", QStringLiteral("/api/v1/handsets/enrol/"), enrolHeaders(),
                                           jsonBytes({{"handset_id", handsetId},
                                                      {"platform", "windows"},
                                                      {"app_version", "1.0.5"},
                                                      {"shared_handset", shared}}));
        // Ends the whole run at once. QVERIFY cannot be used in a function that returns a value,
        // and without a token hardly a test here could go on.
        if (reply.status != 201)
            qFatal("enrolment gave %d", reply.status);
        return QByteArray::fromStdString(parsed(reply.body)["token"].get<std::string>());
    }

    // An empty token stands for the shared personal handset; a test that enrols another one passes
    // its token in.
    SimHttpReply get(const QString& path, const QByteArray& token = {})
    {
        return simHttp(*m_sim, "GET", path, {{"Authorization", "Handset " + (token.isEmpty() ? m_token : token)}});
    }

    SimHttpReply post(const QString& path, const QByteArray& body)
    {
        return simHttp(*m_sim, "POST", path,
                       {{"Authorization", "Handset " + m_token}, {"Content-Type", "application/json"}}, body);
    }

    // Fetches the snapshot afresh on each call and takes the first asset, so the tests need not
    // know an id beforehand. It relies on the list not being empty, which
    // theSnapshotKeepsToItsFormat() checks.
    qint64 firstAssetId()
    {
        return parsed(get(QStringLiteral("/api/v1/prestart/sync/")).body)["assets"][0]["id"].get<qint64>();
    }

    std::unique_ptr<SimulatorFixture> m_sim;
    SimSession m_web;
    // The token of the personal handset enrolled in initTestCase(), sent after the word "Handset"
    // by get() and post().
    QByteArray m_token;
};

QTEST_GUILESS_MAIN(TestSimPrestart)
#include "tst_sim_prestart.moc"
