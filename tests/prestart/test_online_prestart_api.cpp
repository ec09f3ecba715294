#include "online_prestart_tests.h"

#include "auth/test_support.h"
#include "core/json.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/api_client.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/online_prestart_api.h"
#include "support/core/fake_clock.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"
#include "sim/prestart_handset_access.h"
#include "support/wait_until.h"

#include <QCoro/QCoroSignal>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUuid>

#include <functional>

using namespace vantorel;
using namespace vantorel::testing;
using namespace std::chrono_literals;

namespace {

const QString onlineApiPath = QStringLiteral("/api/v1/prestart/online/");

QString apiTestUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

Json userIdentity()
{
    return Json{{"mode", "user"}};
}

/// What an operation failed with; marks the test failed when it did not fail.
template <typename T>
OnlinePrestartException apiFailureOf(QCoro::Task<T>&& task)
{
    try {
        finish(std::move(task));
    } catch (const OnlinePrestartException& failure) {
        return failure;
    }
    // The test goes on to compare this stand-in, which matches none of its expectations.
    QTest::qFail("the operation did not fail", __FILE__, __LINE__);
    return OnlinePrestartException(QStringLiteral("(the operation did not fail)"));
}

using ApiCall = std::function<QCoro::Task<>(OnlinePrestartApi&)>;

template <typename T>
QCoro::Task<> discardResult(QCoro::Task<T> task)
{
    co_await task;
}

/// Fires once a test lets a held step go on.
class ApiTestRelease : public QObject
{
    Q_OBJECT

signals:
    void released();
};

/// A secure store whose reads wait until the test releases them.
class HeldTokenStore : public SecureStore
{
public:
    MemorySecureStore inner;
    ApiTestRelease release;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        co_await qCoro(&release, &ApiTestRelease::released);
        auto value = inner.read(std::move(key));
        co_return co_await value;
    }
    QCoro::Task<> write(QString key, QString value) override { return inner.write(std::move(key), std::move(value)); }
    QCoro::Task<> remove(QString key) override { return inner.remove(std::move(key)); }
};

/// A live socket that only remembers being closed.
class StandInPrestartSocket : public OnlinePrestartSocket
{
public:
    explicit StandInPrestartSocket(std::shared_ptr<bool> closed)
        : m_closed(std::move(closed))
    { }

    std::optional<int> closeCode() const override { return std::nullopt; }
    void close() override { *m_closed = true; }

private:
    std::shared_ptr<bool> m_closed;
};

} // namespace

Q_DECLARE_METATYPE(ApiCall)

/// The onlineApiPath pre-start client against the simulator over real TLS: every operation with the
/// headers it sends, the platform's refusals, lost answers and time-outs, the bounds of its
/// replies and what it refuses to send.
class TestOnlinePrestartApi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<SimulatorFixture>();
        m_sim->useAsAppPlatform();
        m_web = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
        m_userId = m_sim->account(QStringLiteral("dispatch")).websiteUserId;
        m_sim->control().run([this](sim::PlatformSimulator& s) {
            m_token = s.prestart().enrol(m_handsetId, m_userId, false).token;
            const sim::SimHandset* handset = s.prestart().handset(m_handsetId);
            for (const sim::FleetAsset* asset : sim::prestartAssetsOf(s, *handset))
                m_assets.append(asset->id);
        });
        QVERIFY(m_assets.size() >= 4);
        finish(m_store.write(QString::fromLatin1(HandsetIdentity::tokenKey), m_token));
    }

    void init()
    {
        m_session = m_web.sessionId;
        m_api = makeApi();
    }

    void cleanup()
    {
        m_api.reset();
        m_sim->control().clearFaults();
        // A test that stopped half-way leaves no pre-start of the person in use for the next one.
        m_sim->control().run([](sim::PlatformSimulator& s) {
            for (const sim::SimOnlinePrestart& prestart : s.onlinePrestarts().prestarts())
                s.onlinePrestarts().byId(prestart.id)->signedOut = true;
        });
    }

    void cleanupTestCase() { m_sim.reset(); }

    void originsAreCheckedAtConstruction_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://platform.example" << true;
        QTest::newRow("http with a port") << "http://127.0.0.1:8000" << true;
        QTest::newRow("another scheme") << "ftp://platform.example" << false;
        QTest::newRow("a secure socket scheme") << "wss://platform.example" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("user information") << "https://me@platform.example" << false;
        QTest::newRow("a user and a password") << "https://me:secret@platform.example" << false;
    }

    void originsAreCheckedAtConstruction()
    {
        QFETCH(QString, origin);
        QFETCH(bool, accepted);
        try {
            OnlinePrestartApi api(QUrl(origin), m_identity);
            QVERIFY(accepted);
            QCOMPARE(api.origin().path(), QStringLiteral("/"));
        } catch (const OnlinePrestartArgumentError& error) {
            QVERIFY(!accepted);
            QCOMPARE(error.name(), QStringLiteral("origin"));
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Invalid platform origin"));
        }
    }

    void prepareSendsTheHandsetAndThePerson()
    {
        const qint64 asset = m_assets.at(0);
        const OnlinePrestartPreparation preparation = finish(m_api->prepare(asset, userIdentity(), false));
        QCOMPARE(preparation.asset.id, asset);
        QCOMPARE(preparation.phase, OnlinePrestartPhase::checklist);
        QVERIFY(preparation.canSubmit);
        QVERIFY(preparation.captureToken && !preparation.captureToken->isEmpty());
        QVERIFY(preparation.expiresAt && *preparation.expiresAt > preparation.serverTime);
        QVERIFY(!preparation.guides.isEmpty());
        QCOMPARE(preparation.state.assetId, asset);

        const sim::SimRequest sent = m_sim->control().lastRequest(prepare(asset));
        QCOMPARE(sent.header("authorization"), "Handset " + m_token.toUtf8());
        QCOMPARE(sent.header("x-prestart-web-session"), m_session.toUtf8());
        QCOMPARE(sent.header("origin"), m_sim->origin().toUtf8());
        QCOMPARE(sent.header("accept"), QByteArray("application/json"));
        QCOMPARE(sent.header("content-type"), QByteArray("application/json"));
        const Json body = decodeJson(sent.body);
        QVERIFY(body == Json({{"identity", userIdentity()}, {"taking_over", false}}));
    }

    void aSubmissionIsKeptOnceAndRepeatsAreAlreadyReceived()
    {
        const qint64 asset = m_assets.at(1);
        const QString uuid = apiTestUuid();
        const OnlinePrestartSubmission receipt = submitNew(asset, uuid);
        QCOMPARE(receipt.clientUuid, uuid);
        QCOMPARE(receipt.answers.size(), 2);
        QCOMPARE(receipt.state.status, QStringLiteral("READY_TO_USE"));
        QCOMPARE(receipt.state.historyId, std::optional<qint64>(receipt.id));
        const Json sent = decodeJson(m_sim->control().lastRequest(onlineApiPath + "submissions/").body);
        QVERIFY(sent.at("submitted_offline") == Json(false));

        const OnlinePrestartException repeat = apiFailureOf(m_api->submit(payload(asset, uuid, m_lastCapture)));
        QVERIFY(repeat.alreadyReceived());
        QCOMPARE(repeat.status(), std::optional<int>(409));
        // A refusal below 500 means the platform did not apply it.
        QVERIFY(!repeat.mutation());
        QVERIFY(!repeat.offline());
        QCOMPARE(m_sim->control().onlinePrestartReceivedCount(uuid), 2);

        const OnlinePrestartSubmission found = finish(m_api->lookup(uuid, userIdentity()));
        QCOMPARE(found.id, receipt.id);
        QCOMPARE(found.answers, receipt.answers);
        finish(m_api->signOut(uuid, userIdentity()));
    }

    void thePlatformHoldsOnePrestartPerUuidWhicheverWayItCame()
    {
        VantorelApi handsetApi(m_identity, &m_network);
        // Online first: the handset API answers the offline copy with the same pre-start.
        const qint64 asset = m_assets.at(2);
        const QString onlineFirst = apiTestUuid();
        const OnlinePrestartSubmission receipt = submitNew(asset, onlineFirst);
        const Json offline{{"client_uuid", onlineFirst.toStdString()}, {"asset_id", asset}, {"answers", Json::array()}};
        const ApiResult repeat = finish(handsetApi.submit(encodeJson(offline)));
        QVERIFY(repeat.accepted());
        QCOMPARE(repeat.body->at("id").get<qint64>(), receipt.id);
        bool heldOffline = true;
        m_sim->control().run([&](sim::PlatformSimulator& s) { heldOffline = s.prestart().submission(onlineFirst); });
        QVERIFY(!heldOffline);
        finish(m_api->signOut(onlineFirst, userIdentity()));

        // Offline first: the onlineApiPath API refuses it as already received.
        const QString offlineFirst = apiTestUuid();
        const Json stored{{"client_uuid", offlineFirst.toStdString()}, {"asset_id", asset}, {"answers", Json::array()}};
        QVERIFY(finish(handsetApi.submit(encodeJson(stored))).accepted());
        const OnlinePrestartPreparation preparation = finish(m_api->prepare(asset, userIdentity(), false));
        QVERIFY(preparation.captureToken);
        const OnlinePrestartException refused =
            apiFailureOf(m_api->submit(payload(asset, offlineFirst, *preparation.captureToken)));
        QVERIFY(refused.alreadyReceived());
        QCOMPARE(m_sim->control().onlinePrestartReceivedCount(offlineFirst), 0);
    }

    void aLookupOfAnUnknownUuidIsA404()
    {
        const OnlinePrestartException failure = apiFailureOf(m_api->lookup(apiTestUuid(), userIdentity()));
        QCOMPARE(failure.status(), std::optional<int>(404));
        QVERIFY(!failure.offline());
        QVERIFY(!failure.mutation());
    }

    void aSubmissionWithAnExpiredCaptureIsRefused()
    {
        const qint64 asset = m_assets.at(2);
        m_sim->control().setOnlinePrestartCaptureLifetime(-1);
        const OnlinePrestartPreparation preparation = finish(m_api->prepare(asset, userIdentity(), false));
        m_sim->control().setOnlinePrestartCaptureLifetime(10 * 60 * 1000);
        QVERIFY(preparation.captureToken);
        const OnlinePrestartException failure =
            apiFailureOf(m_api->submit(payload(asset, apiTestUuid(), *preparation.captureToken)));
        QVERIFY(failure.captureExpired());
        QVERIFY(!failure.mutation());
    }

    void aPathUuidMustBeAUuid_data()
    {
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<ApiCall>("call");
        const QList<std::pair<const char*, QString>> texts{
            {"dot dot", QStringLiteral("..")},
            {"a path upwards", QStringLiteral("../current-session")},
            {"a slash", QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e/..")},
            {"empty", QString()},
            {"a line feed after a uuid", QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e\n")},
            {"a query", QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e?x=1")},
        };
        for (const auto& [name, uuid] : texts) {
            QTest::addRow("lookup, %s", name) << uuid << ApiCall([uuid](OnlinePrestartApi& api) {
                return discardResult(api.lookup(uuid, userIdentity()));
            });
            QTest::addRow("sign-out, %s", name) << uuid << ApiCall([uuid](OnlinePrestartApi& api) {
                return discardResult(api.signOut(uuid, userIdentity()));
            });
            QTest::addRow("resend, %s", name) << uuid << ApiCall([uuid](OnlinePrestartApi& api) {
                return discardResult(api.resendStart(uuid, userIdentity()));
            });
        }
    }

    void aPathUuidMustBeAUuid()
    {
        QFETCH(ApiCall, call);
        const int before = allRequests();
        const OnlinePrestartException failure = apiFailureOf(call(*m_api));
        QCOMPARE(failure.detail(), QStringLiteral("A pre-start UUID is required."));
        QCOMPARE(allRequests(), before);
    }

    void signOutsEndThePrestart()
    {
        const qint64 asset = m_assets.at(3);
        const QString uuid = apiTestUuid();
        const OnlinePrestartSubmission receipt = submitNew(asset, uuid);

        const OnlinePrestartState resent = finish(m_api->resendStart(uuid, userIdentity()));
        QCOMPARE(resent.status, QStringLiteral("READY_TO_USE"));
        QVERIFY(resent.canResendStart);

        const OnlinePrestartException unidentified = apiFailureOf(m_api->signOutAsset(asset, true, std::nullopt, userIdentity()));
        QCOMPARE(unidentified.detail(), QStringLiteral("The current pre-start must be identified before leaving it."));
        QCOMPARE(m_sim->control().requestCount(onlineApiPath + QStringLiteral("assets/%1/signout/").arg(asset)), 0);

        const OnlinePrestartState state = finish(m_api->signOutAsset(asset, false, receipt.id, userIdentity()));
        QVERIFY(state.signedOut);
        QCOMPARE(state.historyId, std::optional<qint64>(receipt.id));
        QCOMPARE(state.status, QStringLiteral("IMMOBILISATION_IN_PROGRESS"));
        const Json body = decodeJson(m_sim->control().lastRequest(onlineApiPath + QStringLiteral("assets/%1/signout/").arg(asset)).body);
        QVERIFY(body == Json({{"identity", userIdentity()}, {"expected_history_id", receipt.id}}));

        // Signed out, the pre-start takes no further command.
        const OnlinePrestartException again = apiFailureOf(m_api->signOut(uuid, userIdentity()));
        QCOMPARE(again.status(), std::optional<int>(409));
        QVERIFY(again.notYetCompletable());
        QVERIFY(!again.mutation());
    }

    void theCurrentSessionFollowsThePrestart()
    {
        const OnlinePrestartCurrentSessionSnapshot before = finish(m_api->currentSession(userIdentity()));
        QVERIFY(!before.session && !before.state);

        const qint64 asset = m_assets.at(0);
        const QString uuid = apiTestUuid();
        const OnlinePrestartSubmission receipt = submitNew(asset, uuid);
        const OnlinePrestartCurrentSessionSnapshot during = finish(m_api->currentSession(userIdentity()));
        QVERIFY(during.session && during.state);
        QCOMPARE(during.session->assetId, asset);
        QCOMPARE(during.session->historyId, receipt.id);
        QCOMPARE(during.session->clientUuid, std::optional<QString>(uuid));
        QCOMPARE(m_sim->control().lastRequest(onlineApiPath + "current-session/").header("x-prestart-web-session"),
                 m_session.toUtf8());

        finish(m_api->signOut(uuid, userIdentity()));
        const OnlinePrestartCurrentSessionSnapshot after = finish(m_api->currentSession(userIdentity()));
        QVERIFY(!after.session && !after.state);
    }

    void aKioskOperatorNamesItselfAndSignsInWithItsPin()
    {
        const int operatorId = m_userId;
        const qint64 asset = m_assets.at(0);
        const QString pin = m_sim->control().onlinePrestartOperatorPin(operatorId);
        const KioskPinAuthentication signedIn = finish(m_api->authenticateKioskPin(asset, pin));
        QCOMPARE(signedIn.websiteUserId, qint64(operatorId));
        QVERIFY(!signedIn.pinSession.isEmpty());

        const Json kiosk{{"mode", "pin"}, {"operator_id", operatorId}};
        finish(m_api->currentSession(kiosk));
        const sim::SimRequest sent = m_sim->control().lastRequest(onlineApiPath + "current-session/");
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("operator_id")), QString::number(operatorId));
        QVERIFY(!sent.hasHeader("x-prestart-web-session"));

        Json withPin = kiosk;
        withPin["pin"] = pin.toStdString();
        const OnlinePrestartPreparation preparation = finish(m_api->prepare(asset, withPin, false));
        QVERIFY(preparation.pinSession && !preparation.pinSession->isEmpty());

        const OnlinePrestartException wrong = apiFailureOf(m_api->authenticateKioskPin(asset, QStringLiteral("0000")));
        QVERIFY(wrong.pinNotRecognised());
        const int before = m_sim->control().requestCount(onlineApiPath + QStringLiteral("assets/%1/pin-signin/").arg(asset));
        const OnlinePrestartException tooShort = apiFailureOf(m_api->authenticateKioskPin(asset, QStringLiteral("123")));
        QCOMPARE(tooShort.detail(), QStringLiteral("That PIN was not recognised."));
        QCOMPARE(m_sim->control().requestCount(onlineApiPath + QStringLiteral("assets/%1/pin-signin/").arg(asset)), before);
    }

    void aPinSignInThePlatformDoesNotServe_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("404") << 404;
        QTest::newRow("405") << 405;
    }

    void aPinSignInThePlatformDoesNotServe()
    {
        QFETCH(int, status);
        const qint64 asset = m_assets.at(0);
        m_sim->control().failEndpoint(onlineApiPath + QStringLiteral("assets/%1/pin-signin/").arg(asset), status);
        const OnlinePrestartException failure = apiFailureOf(m_api->authenticateKioskPin(asset, QStringLiteral("1234")));
        QCOMPARE(failure.code(), std::optional<QString>(QStringLiteral("pin_signin_unavailable")));
        QCOMPARE(failure.detail(),
                 QStringLiteral("The server needs the kiosk PIN sign-in update. Ask your administrator to update Vantorel."));
    }

    void theCompletedHistoryIsReadPageByPage()
    {
        const QList<int> seeded = m_sim->control().seedOnlinePrestartHistory(m_userId, int(m_assets.at(0)), 7);
        // Earlier tests left pre-starts of their own: the pages hold every one, newest first.
        QList<qint64> ids;
        std::optional<QString> cursor;
        int pages = 0;
        do {
            const Json page = finish(m_api->completedHistory(std::nullopt, std::nullopt, cursor, 3));
            QVERIFY(page.at("results").size() <= 3);
            for (const Json& row : page.at("results"))
                ids.append(row.at("id").get<qint64>());
            cursor = page.at("has_more").get<bool>() ? std::optional(jsonQString(page.at("next_cursor").get<std::string>()))
                                                     : std::nullopt;
            ++pages;
        } while (cursor && pages < 20);
        QVERIFY(!cursor);
        for (int id : seeded)
            QVERIFY(ids.contains(id));
        QCOMPARE(QSet<qint64>(ids.begin(), ids.end()).size(), ids.size());
        const sim::SimRequest sent = m_sim->control().lastRequest(onlineApiPath + "history/");
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("limit")), QStringLiteral("3"));
        QCOMPARE(sent.header("x-prestart-web-session"), m_session.toUtf8());

        const Json first = finish(m_api->completedHistory(std::nullopt, std::nullopt, std::nullopt, 2));
        const QString next = jsonQString(first.at("next_cursor").get<std::string>());
        m_sim->control().expireOnlinePrestartCursors();
        const OnlinePrestartException stale = apiFailureOf(m_api->completedHistory(std::nullopt, std::nullopt, next, 2));
        QCOMPARE(stale.status(), std::optional<int>(400));
        QCOMPARE(stale.code(), std::optional<QString>(QStringLiteral("stale_cursor")));

        const Json detail = finish(m_api->completedHistoryDetail(seeded.first()));
        QCOMPARE(detail.at("id").get<int>(), seeded.first());
        const QString photo = jsonQString(detail.at("answers").at(1).at("photos").at(0).at("url").get<std::string>());
        const QByteArray bytes = finish(m_api->completedHistoryMedia(photo));
        QVERIFY(bytes.startsWith(QByteArray::fromHex("ffd8ff")));
        QCOMPARE(m_sim->control().lastRequest(photo).header("accept"),
                 QByteArray("image/*, application/octet-stream, application/json"));
    }

    void anAssetsHistoryIsReadByAUserAndByAnOperatorsPinPass()
    {
        const int asset = int(m_assets.at(2));
        const QList<int> seeded = m_sim->control().seedOnlinePrestartHistory(m_userId, asset, 4);
        const Json page = finish(m_api->assetHistory(asset, userIdentity(), std::nullopt, 3));
        QCOMPARE(page.at("results").size(), std::size_t(3));
        QCOMPARE(page.at("asset_id").get<int>(), asset);
        const QString cursor = jsonQString(page.at("next_cursor").get<std::string>());
        const Json rest = finish(m_api->assetHistory(asset, userIdentity(), cursor, 3));
        QVERIFY(!rest.at("results").empty());

        const QString pass = m_sim->control().issueOnlinePrestartPinPass(m_userId);
        const Json kiosk{{"mode", "pin"}, {"operator_id", m_userId}, {"pin_session", pass.toStdString()}};
        const Json detail = finish(m_api->assetHistoryDetail(asset, seeded.first(), kiosk));
        QCOMPARE(detail.at("requesting_website_user_id").get<int>(), m_userId);
        const QString path = onlineApiPath + QStringLiteral("assets/%1/history/%2/").arg(asset).arg(seeded.first());
        const sim::SimRequest sent = m_sim->control().lastRequest(path);
        QCOMPARE(sent.header("x-prestart-pin-session"), pass.toUtf8());
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("operator_id")), QString::number(m_userId));
        const QByteArray signature = finish(m_api->assetHistoryMedia(asset, path + "signature/", kiosk));
        QVERIFY(signature.startsWith(QByteArray::fromHex("89504e47")));

        // A PIN is not a PIN pass: the history is not asked for at all.
        const int before = m_sim->control().requestCount(onlineApiPath + QStringLiteral("assets/%1/history/").arg(asset));
        const Json withPin{{"mode", "pin"}, {"operator_id", m_userId}, {"pin", "1234"}};
        const OnlinePrestartException refused = apiFailureOf(m_api->assetHistory(asset, withPin, std::nullopt, 3));
        QCOMPARE(refused.detail(), QStringLiteral("Enter your PIN again to view this asset\u2019s pre-starts."));
        QVERIFY(refused.pinNeeded());
        QCOMPARE(refused.status(), std::optional<int>(401));
        QCOMPARE(m_sim->control().requestCount(onlineApiPath + QStringLiteral("assets/%1/history/").arg(asset)), before);
    }

    void imagesAreBoundedOnEveryPath_data()
    {
        QTest::addColumn<bool>("assetPath");
        QTest::addColumn<bool>("lengthStated");
        QTest::newRow("completed, length stated") << false << true;
        QTest::newRow("completed, no length") << false << false;
        QTest::newRow("asset, length stated") << true << true;
        QTest::newRow("asset, no length") << true << false;
    }

    void imagesAreBoundedOnEveryPath()
    {
        QFETCH(bool, assetPath);
        QFETCH(bool, lengthStated);
        const int asset = int(m_assets.at(1));
        const int id = m_sim->control().seedOnlinePrestartHistory(m_userId, asset, 1).first();
        const QString path = assetPath ? onlineApiPath + QStringLiteral("assets/%1/history/%2/signature/").arg(asset).arg(id)
                                       : onlineApiPath + QStringLiteral("history/%1/signature/").arg(id);
        const int cutBefore = m_sim->control().bodiesCutShort();
        m_sim->control().answerLarge(path, "image/jpeg", qint64(21) << 20, lengthStated);
        const OnlinePrestartException failure = apiFailureOf(assetPath ? m_api->assetHistoryMedia(asset, path, userIdentity())
                                                                    : m_api->completedHistoryMedia(path));
        QCOMPARE(failure.detail(), QStringLiteral("Could not load the pre-start image."));
        QVERIFY(!failure.offline());
        // Refused on its declared length, the body is never read to its end.
        if (lengthStated)
            QVERIFY(waitUntil([&] { return m_sim->control().bodiesCutShort() > cutBefore; }, 10000));
    }

    void anImageAnswerMustBeAnImage_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<std::optional<int>>("status");
        const auto answer = [](const QByteArray& status, const QByteArray& type) {
            return "HTTP/1.1 " + status + "\r\nContent-Type: " + type
                + "\r\nContent-Length: 4\r\nConnection: close\r\n\r\nabcd";
        };
        QTest::newRow("an image type with parameters") << answer("200 OK", "Image/PNG; charset=binary") << true
                                                       << std::optional<int>();
        QTest::newRow("octet stream") << answer("200 OK", "application/octet-stream") << true << std::optional<int>();
        QTest::newRow("html") << answer("200 OK", "text/html") << false << std::optional<int>(200);
        QTest::newRow("no type") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nabcd")
                                 << false << std::optional<int>(200);
        QTest::newRow("another success") << answer("203 Non-Authoritative", "image/png") << false
                                         << std::optional<int>(203);
        QTest::newRow("a redirect") << answer("302 Found", "image/png") << false << std::optional<int>(302);
        QTest::newRow("not found") << answer("404 Not Found", "application/json") << false << std::optional<int>(404);
    }

    void anImageAnswerMustBeAnImage()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, accepted);
        QFETCH(std::optional<int>, status);
        const QString path = onlineApiPath + QStringLiteral("history/7/photos/8/");
        m_sim->control().answerRaw(path, reply);
        if (accepted) {
            QCOMPARE(finish(m_api->completedHistoryMedia(path)), QByteArray("abcd"));
            return;
        }
        const OnlinePrestartException failure = apiFailureOf(m_api->completedHistoryMedia(path));
        QCOMPARE(failure.detail(), QStringLiteral("Could not load the pre-start image."));
        QCOMPARE(failure.status(), status);
    }

    void imagePathsAreCheckedBeforeSending_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("assetPath");
        QTest::newRow("another area") << "/map-view/native-prestart/1/photos/2/" << false;
        QTest::newRow("an id with a leading zero") << "/api/v1/prestart/online/history/07/signature/" << false;
        QTest::newRow("no last slash") << "/api/v1/prestart/online/history/7/signature" << false;
        QTest::newRow("a line feed at the end") << "/api/v1/prestart/online/history/7/signature/\n" << false;
        QTest::newRow("another host") << "https://elsewhere.example/api/v1/prestart/online/history/7/signature/" << false;
        QTest::newRow("an asset path on the completed read")
            << "/api/v1/prestart/online/assets/3/history/7/signature/" << false;
        QTest::newRow("another asset's path") << "/api/v1/prestart/online/assets/4/history/7/signature/" << true;
        QTest::newRow("a completed path on the asset read") << "/api/v1/prestart/online/history/7/signature/" << true;
        QTest::newRow("a path upwards") << "/api/v1/prestart/online/assets/3/history/7/../../9/signature/" << true;
    }

    void imagePathsAreCheckedBeforeSending()
    {
        QFETCH(QString, path);
        QFETCH(bool, assetPath);
        const int before = allRequests();
        const OnlinePrestartException failure =
            apiFailureOf(assetPath ? m_api->assetHistoryMedia(3, path, userIdentity()) : m_api->completedHistoryMedia(path));
        QCOMPARE(failure.detail(), QStringLiteral("Invalid pre-start image."));
        QCOMPARE(allRequests(), before);
    }

    void refusalsSayWhetherAWriteMayHaveLanded_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("mutation");
        for (int status : {400, 403, 404, 408, 409, 429, 499})
            QTest::addRow("a write answered %d", status) << true << status << false;
        for (int status : {500, 502, 503})
            QTest::addRow("a write answered %d", status) << true << status << true;
        for (int status : {408, 429, 500, 503})
            QTest::addRow("a read answered %d", status) << false << status << false;
    }

    void refusalsSayWhetherAWriteMayHaveLanded()
    {
        QFETCH(bool, write);
        QFETCH(int, status);
        QFETCH(bool, mutation);
        const QString uuid = apiTestUuid();
        m_sim->control().failEndpoint(write ? onlineApiPath + "submissions/" : onlineApiPath + "submissions/" + uuid + "/", status);
        const OnlinePrestartException failure = write ? apiFailureOf(m_api->submit(payload(m_assets.at(0), uuid, "cap")))
                                                      : apiFailureOf(m_api->lookup(uuid, userIdentity()));
        QCOMPARE(failure.status(), std::optional<int>(status));
        QCOMPARE(failure.mutation(), mutation);
        QVERIFY(!failure.offline());
    }

    void theRefusalsOwnWordsAreKept_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<int>("status");
        const auto reply = [](const QByteArray& status, const QByteArray& body) {
            return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        };
        QTest::newRow("a detail and a code")
            << reply("404 Not Found", R"({"detail": "No such asset.", "code": "asset_not_found"})")
            << "No such asset." << std::optional<QString>("asset_not_found") << 404;
        QTest::newRow("no detail") << reply("409 Conflict", R"({"code": "phase_in_use"})")
                                   << "Pre-start request failed (HTTP 409)." << std::optional<QString>("phase_in_use")
                                   << 409;
        QTest::newRow("a body that is no JSON") << reply("500 Internal Server Error", "<h1>oops</h1>")
                                                << "Pre-start request failed (HTTP 500)." << std::optional<QString>()
                                                << 500;
        QTest::newRow("a redirect is not followed")
            << QByteArray("HTTP/1.1 302 Found\r\nLocation: /login/\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            << "Pre-start request failed (HTTP 302)." << std::optional<QString>() << 302;
    }

    void theRefusalsOwnWordsAreKept()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, detail);
        QFETCH(std::optional<QString>, code);
        QFETCH(int, status);
        m_sim->control().answerRaw(onlineApiPath + "current-session/", reply);
        const OnlinePrestartException failure = apiFailureOf(m_api->currentSession(userIdentity()));
        QCOMPARE(failure.detail(), detail);
        QCOMPARE(failure.code(), code);
        QCOMPARE(failure.status(), std::optional<int>(status));
    }

    void aSuccessMustCarryAJsonObject_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("a list") << QByteArray("[]");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("invalid UTF-8") << QByteArray("{\"server_time\": \"\xff\"}");
        QTest::newRow("no JSON") << QByteArray("ok");
    }

    void aSuccessMustCarryAJsonObject()
    {
        QFETCH(QByteArray, body);
        m_sim->control().answerRaw(onlineApiPath + "current-session/",
                                   "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                       + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        const OnlinePrestartException failure = apiFailureOf(m_api->currentSession(userIdentity()));
        QCOMPARE(failure.detail(), QStringLiteral("The platform returned an unreadable pre-start response."));
        QCOMPARE(failure.status(), std::optional<int>());
    }

    void aJsonReplyOver32MiBIsUnreadable_data()
    {
        QTest::addColumn<bool>("lengthStated");
        QTest::newRow("length stated") << true;
        QTest::newRow("no length") << false;
    }

    void aJsonReplyOver32MiBIsUnreadable()
    {
        QFETCH(bool, lengthStated);
        // A valid object just over the bound: read whole, it would be a good answer.
        QByteArray body = "{\"results\": [], \"has_more\": false, \"padding\": \"";
        body += QByteArray((qint64(32) << 20) - body.size() - 1, 'x');
        body += "\"}";
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
        if (lengthStated)
            head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        m_sim->control().answerRaw(onlineApiPath + "history/", head + "\r\n" + body);
        const OnlinePrestartException failure = apiFailureOf(m_api->completedHistory(std::nullopt, std::nullopt, std::nullopt, 5));
        QCOMPARE(failure.detail(), QStringLiteral("The platform returned an unreadable pre-start response."));
    }

    void anUnreadableModelIsAnIncompleteResponse()
    {
        const QByteArray body = R"({"server_time": "2026-03-01T10:00:00Z", "current_session": null, "state": {"asset_id": 1, "status": "READY_TO_USE"}})";
        m_sim->control().answerRaw(onlineApiPath + "current-session/",
                                   "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                       + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        const OnlinePrestartException failure = apiFailureOf(m_api->currentSession(userIdentity()));
        QCOMPARE(failure.detail(), QStringLiteral("The platform returned an incomplete pre-start response."));
        QVERIFY(!failure.mutation());
    }

    void aLostWriteAnswerMayHaveLanded()
    {
        const qint64 asset = m_assets.at(3);
        const OnlinePrestartPreparation preparation = finish(m_api->prepare(asset, userIdentity(), false));
        QVERIFY(preparation.captureToken);
        const QString uuid = apiTestUuid();
        m_sim->control().dropBeforeReply(onlineApiPath + "submissions/");
        const OnlinePrestartException lost = apiFailureOf(m_api->submit(payload(asset, uuid, *preparation.captureToken)));
        QCOMPARE(lost.detail(), QStringLiteral("The response was lost. Check this pre-start before trying again."));
        QVERIFY(lost.mutation());
        QVERIFY(lost.offline());
        QCOMPARE(lost.status(), std::optional<int>());
        // It landed: the look-up finds it, and the platform kept it once.
        const OnlinePrestartSubmission found = finish(m_api->lookup(uuid, userIdentity()));
        QCOMPARE(found.clientUuid, uuid);
        QCOMPARE(m_sim->control().onlinePrestartReceivedCount(uuid), 1);
        finish(m_api->signOut(uuid, userIdentity()));
    }

    void aRequestWithoutAnAnswerTimesOutOnTheClock_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("detail");
        QTest::newRow("a write") << true << "The response was lost. Check this pre-start before trying again.";
        QTest::newRow("a read") << false << "Could not reach the platform. Check your connection and try again.";
    }

    void aRequestWithoutAnAnswerTimesOutOnTheClock()
    {
        QFETCH(bool, write);
        QFETCH(QString, detail);
        FakeClock clock;
        OnlinePrestartApiOptions options;
        options.clock = &clock;
        options.network = &m_network;
        m_api = makeApi(options);
        const QString uuid = apiTestUuid();
        const QString path = write ? onlineApiPath + "submissions/" : onlineApiPath + "submissions/" + uuid + "/";
        m_sim->control().delayEndpoint(path, 120000);
        const int before = m_sim->control().requestCount(path);
        std::optional<OnlinePrestartException> failure;
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            try {
                if (write)
                    co_await m_api->submit(payload(m_assets.at(0), uuid, "cap"));
                else
                    co_await m_api->lookup(uuid, userIdentity());
            } catch (const OnlinePrestartException& e) {
                failure = e;
            }
            done = true;
        };
        auto task = run();
        QVERIFY(waitUntil([&] { return m_sim->control().requestCount(path) > before; }, 10000));
        clock.advance(29s);
        QCoreApplication::processEvents();
        QVERIFY(!done);
        clock.advance(2s);
        QVERIFY(waitUntil([&] { return done; }, 10000));
        QVERIFY(failure);
        QCOMPARE(failure->detail(), detail);
        QCOMPARE(failure->mutation(), write);
        QVERIFY(failure->offline());
    }

    void nothingIsSentWithoutWhatTheRequestNeeds_data()
    {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<std::optional<QString>>("session");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<std::optional<QString>>("code");
        const std::optional<QString> none;
        QTest::newRow("no handset token") << none << std::optional<QString>("s1")
                                          << "This handset must be enrolled before starting an online pre-start."
                                          << std::optional<QString>("not_enrolled");
        QTest::newRow("a token with a line feed") << std::optional<QString>("abc\ndef") << std::optional<QString>("s1")
                                                  << "This handset must be enrolled before starting an online pre-start."
                                                  << std::optional<QString>("not_enrolled");
        QTest::newRow("no web session") << std::optional<QString>("t1") << none
                                        << "Sign in again on this phone to carry on." << std::optional<QString>("web_session");
        QTest::newRow("a web session with a semicolon") << std::optional<QString>("t1") << std::optional<QString>("a;b")
                                                         << "Sign in again on this phone to carry on."
                                                         << std::optional<QString>("web_session");
        QTest::newRow("a web session with a blank") << std::optional<QString>("t1") << std::optional<QString>("a b")
                                                     << "Sign in again on this phone to carry on."
                                                     << std::optional<QString>("web_session");
    }

    void nothingIsSentWithoutWhatTheRequestNeeds()
    {
        QFETCH(std::optional<QString>, token);
        QFETCH(std::optional<QString>, session);
        QFETCH(QString, detail);
        QFETCH(std::optional<QString>, code);
        MemorySecureStore store;
        if (token)
            finish(store.write(QString::fromLatin1(HandsetIdentity::tokenKey), *token));
        HandsetIdentity identity(store, [] { return apiTestUuid(); });
        OnlinePrestartApi api(QUrl(m_sim->origin()), identity,
                              [session]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(session); },
                              OnlinePrestartApiOptions{nullptr, &m_network});
        const int before = allRequests();
        const OnlinePrestartException failure = apiFailureOf(api.prepare(m_assets.at(0), userIdentity(), false));
        QCOMPARE(failure.detail(), detail);
        QCOMPARE(failure.code(), code);
        QCOMPARE(allRequests(), before);
    }

    void aClosedClientSendsNothing()
    {
        m_api->close();
        const int before = allRequests();
        const OnlinePrestartException failure = apiFailureOf(m_api->currentSession(userIdentity()));
        QCOMPARE(failure.detail(), QStringLiteral("Pre-start API is closed."));
        QVERIFY(!failure.offline());
        const OnlinePrestartException socket = apiFailureOf(m_api->connect(m_assets.at(0), userIdentity()));
        QCOMPARE(socket.detail(), QStringLiteral("Pre-start API is closed."));
        QCOMPARE(allRequests(), before);
    }

    void theLiveChannelOpensAsThePerson()
    {
        const qint64 asset = m_assets.at(0);
        std::unique_ptr<OnlinePrestartSocket> socket = finish(m_api->connect(asset, userIdentity()));
        QVERIFY(socket);
        QVERIFY(waitUntil([&] { return m_sim->control().onlinePrestartSocketCount(int(asset)) == 1; }, 10000));
        socket->close();

        // An operator the platform does not let follow this asset is refused on the handshake.
        const Json stranger{{"mode", "pin"}, {"operator_id", 999999}};
        const OnlinePrestartException refused = apiFailureOf(m_api->connect(asset, stranger));
        QCOMPARE(refused.detail(), QStringLiteral("The platform refused the live pre-start status."));
        QCOMPARE(refused.status(), std::optional<int>(403));
        QVERIFY(!refused.offline());

        const OnlinePrestartException noAsset = apiFailureOf(m_api->connect(0, userIdentity()));
        QCOMPARE(noAsset.detail(), QStringLiteral("An asset is required."));
    }

    void aClientClosedDuringTheTokenReadSendsNothing()
    {
        HeldTokenStore store;
        finish(store.inner.write(QString::fromLatin1(HandsetIdentity::tokenKey), m_token));
        HandsetIdentity identity(store, [] { return apiTestUuid(); });
        OnlinePrestartApi api(QUrl(m_sim->origin()), identity, {}, OnlinePrestartApiOptions{nullptr, &m_network});
        const int before = allRequests();
        std::optional<OnlinePrestartException> failure;
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            try {
                co_await api.authenticateKioskPin(m_assets.at(0), QStringLiteral("1234"));
            } catch (const OnlinePrestartException& e) {
                failure = e;
            }
            done = true;
        };
        auto task = run();
        api.close();
        emit store.release.released();
        QVERIFY(waitUntil([&] { return done; }, 10000));
        QVERIFY(failure);
        QCOMPARE(failure->detail(), QStringLiteral("Pre-start API is closed."));
        QCOMPARE(allRequests(), before);
    }

    void aClientGoneWhileTheWebSessionIsReadSendsNothing()
    {
        ApiTestRelease release;
        bool asked = false;
        OnlinePrestartApiOptions options;
        options.network = &m_network;
        m_api = std::make_unique<OnlinePrestartApi>(
            QUrl(m_sim->origin()), m_identity,
            [&release, &asked, session = m_session]() -> QCoro::Task<std::optional<QString>> {
                asked = true;
                co_await qCoro(&release, &ApiTestRelease::released);
                co_return std::optional<QString>(session);
            },
            options);
        const int before = allRequests();
        std::optional<OnlinePrestartException> failure;
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            try {
                co_await m_api->currentSession(userIdentity());
            } catch (const OnlinePrestartException& e) {
                failure = e;
            }
            done = true;
        };
        auto task = run();
        QVERIFY(waitUntil([&] { return asked; }, 10000));
        m_api.reset();
        emit release.released();
        QVERIFY(waitUntil([&] { return done; }, 10000));
        QVERIFY(failure);
        QCOMPARE(failure->detail(), QStringLiteral("Pre-start API is closed."));
        QCOMPARE(allRequests(), before);
    }

    void aSocketThatOpensAfterTheClientClosedIsClosed()
    {
        ApiTestRelease release;
        bool asked = false;
        const auto closed = std::make_shared<bool>(false);
        OnlinePrestartApiOptions options;
        options.network = &m_network;
        options.socketOpener = [&](QUrl, QList<std::pair<QByteArray, QByteArray>>)
            -> QCoro::Task<std::unique_ptr<OnlinePrestartSocket>> {
            asked = true;
            co_await qCoro(&release, &ApiTestRelease::released);
            co_return std::make_unique<StandInPrestartSocket>(closed);
        };
        m_api = makeApi(options);
        std::optional<OnlinePrestartException> failure;
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            try {
                co_await m_api->connect(m_assets.at(0), userIdentity());
            } catch (const OnlinePrestartException& e) {
                failure = e;
            }
            done = true;
        };
        auto task = run();
        QVERIFY(waitUntil([&] { return asked; }, 10000));
        m_api->close();
        emit release.released();
        QVERIFY(waitUntil([&] { return done; }, 10000));
        QVERIFY(failure);
        QCOMPARE(failure->detail(), QStringLiteral("Live pre-start connection ended."));
        QVERIFY(!failure->offline());
        QVERIFY(*closed);
    }

    void theSocketsFailuresHaveTheirSentences_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<std::optional<int>>("status");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("offline");
        const int refused = int(OnlinePrestartSocketOpenError::Kind::refused);
        const int failed = int(OnlinePrestartSocketOpenError::Kind::failed);
        QTest::newRow("401 on the handshake") << refused << std::optional<int>(401)
                                              << "The platform refused the live pre-start status." << false;
        QTest::newRow("403 on the handshake") << refused << std::optional<int>(403)
                                              << "The platform refused the live pre-start status." << false;
        QTest::newRow("no connection or a time-out") << failed << std::optional<int>()
                                                     << "Could not connect to live pre-start status." << true;
    }

    void theSocketsFailuresHaveTheirSentences()
    {
        QFETCH(int, kind);
        QFETCH(std::optional<int>, status);
        QFETCH(QString, detail);
        QFETCH(bool, offline);
        OnlinePrestartApiOptions options;
        options.network = &m_network;
        QList<QByteArray> sentHeaders;
        QUrl sentUrl;
        options.socketOpener = [&](QUrl url, QList<std::pair<QByteArray, QByteArray>> headers)
            -> QCoro::Task<std::unique_ptr<OnlinePrestartSocket>> {
            sentUrl = url;
            for (const auto& [name, value] : headers)
                sentHeaders.append(name + ": " + value);
            throw OnlinePrestartSocketOpenError(OnlinePrestartSocketOpenError::Kind(kind), status, QStringLiteral("no"));
            co_return std::unique_ptr<OnlinePrestartSocket>();
        };
        m_api = makeApi(options);
        const Json kiosk{{"mode", "pin"}, {"operator_id", 42}};
        const OnlinePrestartException failure = apiFailureOf(m_api->connect(m_assets.at(0), kiosk));
        QCOMPARE(failure.detail(), detail);
        QCOMPARE(failure.status(), status);
        QCOMPARE(failure.offline(), offline);
        QCOMPARE(sentUrl.scheme(), QStringLiteral("wss"));
        QCOMPARE(sentUrl.path(), QStringLiteral("/ws/prestart/online/asset/%1/").arg(m_assets.at(0)));
        QCOMPARE(sentHeaders, (QList<QByteArray>{"Authorization: Handset " + m_token.toUtf8(),
                                                 "Origin: " + m_sim->origin().toUtf8(), "X-Prestart-Operator: 42"}));
    }

    void personHeaders_data()
    {
        QTest::addColumn<QByteArray>("identity");
        QTest::addColumn<bool>("assetHistory");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QList<QByteArray>>("headers");
        QTest::addColumn<QString>("refusal");
        const QString none;
        const QByteArray longPass =
            "{\"mode\": \"pin\", \"operator_id\": 3, \"pin_session\": \"" + QByteArray(4097, 'p') + "\"}";
        const auto row = [](const char* name, const QByteArray& identity, bool assetHistory, const QString& session,
                            const QList<QByteArray>& headers, const QString& refusal) {
            QTest::newRow(name) << identity << assetHistory << session << headers << refusal;
        };
        row("a user's request carries the web session", R"({"mode": "user"})", false, "s1",
            {"X-Prestart-Web-Session: s1"}, none);
        row("an operator's request carries none", R"({"mode": "pin", "operator_id": 3})", false, "s1", {}, none);
        row("a user's request without a session", R"({"mode": "user"})", false, "", {},
            "Sign in again on this phone to carry on.");
        row("a user's asset history carries the web session", R"({"mode": "user"})", true, "s1",
            {"X-Prestart-Web-Session: s1"}, none);
        row("an operator's asset history carries the PIN pass",
            R"({"mode": "pin", "operator_id": 3, "pin_session": "pass-1"})", true, "s1",
            {"X-Prestart-Pin-Session: pass-1"}, none);
        row("an operator's asset history without a pass", R"({"mode": "pin", "operator_id": 3})", true, "s1", {},
            "Enter your PIN again to view this asset\u2019s pre-starts.");
        row("a PIN pass with a blank", R"({"mode": "pin", "operator_id": 3, "pin_session": "a b"})", true, "s1", {},
            "Enter your PIN again to view this asset\u2019s pre-starts.");
        row("a PIN pass of 4097 characters", longPass, true, "s1", {},
            "Enter your PIN again to view this asset\u2019s pre-starts.");
        row("a PIN of three digits", R"({"mode": "pin", "operator_id": 3, "pin": "123"})", true, "s1", {},
            "A valid pre-start operator is required.");
    }

    void personHeaders()
    {
        QFETCH(QByteArray, identity);
        QFETCH(bool, assetHistory);
        QFETCH(QString, session);
        QFETCH(QList<QByteArray>, headers);
        QFETCH(QString, refusal);
        m_session = session;
        const Json value = decodeJson(identity);
        try {
            const OnlinePrestartApi::Headers given =
                finish(assetHistory ? m_api->assetHistoryHeaders(value) : m_api->personHeaders(value));
            QVERIFY(refusal.isEmpty());
            QList<QByteArray> written;
            for (const auto& [name, text] : given)
                written.append(name + ": " + text);
            QCOMPARE(written, headers);
        } catch (const OnlinePrestartException& failure) {
            QCOMPARE(failure.detail(), refusal);
        }
    }

    void everyRouteWantsAHandset_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("authorization");
        QTest::newRow("current session without a credential") << QByteArray("GET") << "current-session/" << QByteArray();
        QTest::newRow("submissions without a credential") << QByteArray("POST") << "submissions/" << QByteArray();
        QTest::newRow("a history without a credential") << QByteArray("GET") << "history/?limit=5" << QByteArray();
        QTest::newRow("an unknown token") << QByteArray("GET") << "current-session/" << QByteArray("Handset nope");
        QTest::newRow("another scheme") << QByteArray("POST") << "submissions/" << QByteArray("Bearer x");
    }

    void everyRouteWantsAHandset()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, authorization);
        QNetworkRequest request(m_sim->url(onlineApiPath + path));
        request.setSslConfiguration(m_sim->sslConfiguration());
        request.setRawHeader("X-Prestart-Web-Session", m_session.toUtf8());
        request.setRawHeader("Content-Type", "application/json");
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        QNetworkReply* reply = m_network.sendCustomRequest(request, method, QByteArray("{}"));
        QVERIFY(waitUntil([reply] { return reply->isFinished(); }, 10000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
        reply->deleteLater();
    }

private:
    std::unique_ptr<OnlinePrestartApi> makeApi(OnlinePrestartApiOptions options = {})
    {
        if (!options.network)
            options.network = &m_network;
        return std::make_unique<OnlinePrestartApi>(
            QUrl(m_sim->origin()), m_identity,
            [this]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(m_session); }, options);
    }

    static QString prepare(qint64 asset) { return onlineApiPath + QStringLiteral("assets/%1/prepare/").arg(asset); }

    Json payload(qint64 asset, const QString& uuid, const QString& capture)
    {
        return Json{{"identity", userIdentity()},
                    {"asset_id", asset},
                    {"client_uuid", uuid.toStdString()},
                    {"capture_token", capture.toStdString()},
                    {"taking_over", false},
                    {"outcome", "success"},
                    {"answers", Json::array({{{"question_id", 9011}, {"answer", true}},
                                             {{"question_id", 9012}, {"answer", true}}})}};
    }

    /// Prepares the asset and submits a passing pre-start under `uuid`.
    OnlinePrestartSubmission submitNew(qint64 asset, const QString& uuid)
    {
        const OnlinePrestartPreparation preparation = finish(m_api->prepare(asset, userIdentity(), false));
        if (preparation.phase != OnlinePrestartPhase::checklist || !preparation.captureToken)
            throw std::logic_error("the asset is not ready for a checklist");
        m_lastCapture = *preparation.captureToken;
        return finish(m_api->submit(payload(asset, uuid, m_lastCapture)));
    }

    /// Requests the simulator received, on any path.
    int allRequests()
    {
        int n = 0;
        m_sim->control().run([&](sim::PlatformSimulator& s) { n = s.totalRequestCount(); });
        return n;
    }

    QNetworkAccessManager m_network;
    std::unique_ptr<SimulatorFixture> m_sim;
    SimSession m_web;
    int m_userId = 0;
    QString m_handsetId = apiTestUuid();
    QString m_token;
    QList<qint64> m_assets;
    MemorySecureStore m_store;
    HandsetIdentity m_identity{m_store, [this] { return m_handsetId; }};
    QString m_session;
    QString m_lastCapture;
    std::unique_ptr<OnlinePrestartApi> m_api;
};

std::unique_ptr<QObject> vantorel::makeOnlinePrestartApiTest()
{
    return std::make_unique<TestOnlinePrestartApi>();
}

#include "test_online_prestart_api.moc"
