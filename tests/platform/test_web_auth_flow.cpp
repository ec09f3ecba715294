/*
 * Runs the sign-in flow in a real web engine window against two local servers, one plain and one
 * over TLS. Each test that signs in takes a new flow from newFlow(), starts it through run(),
 * which turns a platform exception into a value, and waits for that outcome with complete(). The
 * servers start once, before the first test, because the request addresses hold their ports. The
 * flows share one fake clock, which a test moves by hand to reach a time limit. After each test,
 * cleanup() lets the window finish closing and then drops the flow.
 */
#include "platform_tests.h"

#include "config.h"
#include "platform/platform_exception.h"
#include "platform/web_engine_auth_flow.h"
#include "sim/tls_identity.h"
#include "support/core/fake_clock.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDesktopServices>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QPointer>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

using namespace vantorel;
using namespace std::chrono_literals;

namespace {

QHttpServerResponse redirectTo(const QByteArray& location)
{
    QHttpServerResponse response(QHttpServerResponse::StatusCode::Found);
    response.addHeader(QByteArrayLiteral("Location"), location);
    return response;
}

QHttpServerResponse page(const QByteArray& body)
{
    return QHttpServerResponse(QByteArrayLiteral("text/html"),
                               QByteArrayLiteral("<!doctype html><html><body>") + body
                                   + QByteArrayLiteral("</body></html>"));
}

// When run() returns, exactly one member is set: the callback address on success or the exception
// on failure.
struct Outcome
{
    std::optional<QUrl> callback;
    std::optional<PlatformException> failure;
};

// Other exception types are not caught and reach whoever awaits the task. The flow is held by
// reference and must outlive the task, while the request is the coroutine's own copy.
QCoro::Task<Outcome> run(WebEngineAuthFlow& flow, WebAuthRequest request)
{
    Outcome outcome;
    try {
        outcome.callback = co_await flow.authenticate(std::move(request));
    } catch (const PlatformException& error) {
        outcome.failure = error;
    }
    co_return outcome;
}

} // namespace

class TestWebAuthFlow : public QObject
{
    Q_OBJECT

private:
    QHttpServer m_server;
    quint16 m_port = 0;
    // The same sign-in page over TLS, with a certificate no system trusts.
    QHttpServer m_tlsServer;
    quint16 m_tlsPort = 0;
    sim::TlsIdentity m_identity = sim::TlsIdentity::generate();
    // Declared before the flow, which is built from it: members are destroyed in reverse order, so
    // the clock outlives the flow.
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<WebEngineAuthFlow> m_flow;

    // The test object keeps the flow, so a test function left early by a failed check does not
    // destroy it, and cleanup() can still wait for its window.
    WebEngineAuthFlow& newFlow()
    {
        m_flow = std::make_unique<WebEngineAuthFlow>(*m_clock);
        return *m_flow;
    }

    QUrl address(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }

    WebAuthRequest request(const QString& path) const
    {
        WebAuthRequest made;
        made.address = address(path);
        made.callbackScheme = QStringLiteral("vantorel-auth");
        made.timeout = 300000ms;
        return made;
    }

public slots:
    // What the engine would hand to the desktop; a callback (with its token) never goes there.
    void openedOutside(const QUrl& address) { m_openedOutside << address; }

private:
    QList<QUrl> m_openedOutside;

private slots:
    void initTestCase()
    {
        m_server.route(QStringLiteral("/login-redirect"),
                       [] { return redirectTo(QByteArrayLiteral("vantorel-auth://callback?token=from-redirect")); });
        m_server.route(QStringLiteral("/login-script"), [] {
            return page(
                QByteArrayLiteral("<script>location.href = 'vantorel-auth://callback?token=from-script';</script>"));
        });
        m_server.route(QStringLiteral("/login-variant"),
                       [] { return redirectTo(QByteArrayLiteral("vantorel-auth-dev://callback?token=from-variant")); });
        // The first navigation starts at once and the second after 50 ms, so a flow that took the
        // latest address could end with the token "second".
        m_server.route(QStringLiteral("/login-twice"), [] {
            return page(
                QByteArrayLiteral("<script>location.href = 'vantorel-auth://callback?token=first';"
                                  "setTimeout(() => { location.href = 'vantorel-auth://callback?token=second'; }, 50);"
                                  "</script>"));
        });
        m_server.route(QStringLiteral("/idle"), [] { return page(QByteArrayLiteral("<p>Sign in</p>")); });
        // QDesktopServices calls the slot by its name, so openedOutside has to stay an invokable
        // slot that takes one QUrl.
        for (const QString& scheme : {QStringLiteral("vantorel-auth"), QStringLiteral("vantorel-auth-dev")})
            QDesktopServices::setUrlHandler(scheme, this, "openedOutside");
        // Port 0 lets the system pick a free port; the result is the port in use, or 0 when
        // listening failed.
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
        QVERIFY(m_port != 0);

        m_tlsServer.route(QStringLiteral("/login-redirect"),
                          [] { return redirectTo(QByteArrayLiteral("vantorel-auth://callback?token=over-tls")); });
        // Has to come before listen(), which then serves HTTPS with this certificate.
        m_tlsServer.sslSetup(m_identity.certificate(), m_identity.privateKey());
        m_tlsPort = m_tlsServer.listen(QHostAddress::LocalHost, 0);
        QVERIFY(m_tlsPort != 0);
        m_clock = std::make_unique<FakeClock>(QDateTime::currentMSecsSinceEpoch());
    }

    // A test ends when its sign-in window has really gone, not while the engine still takes it down.
    void cleanup()
    {
        // The flow may be gone already, when a test dropped it itself. The wait keeps the event
        // loop running, which the window's teardown needs.
        if (m_flow)
            QTRY_VERIFY_WITH_TIMEOUT(!m_flow->isReleasing(), 30000);
        m_flow.reset();
    }

    void cleanupTestCase()
    {
        VantorelConfig::overrideForTesting(std::nullopt);
        for (const QString& scheme : {QStringLiteral("vantorel-auth"), QStringLiteral("vantorel-auth-dev")})
            QDesktopServices::unsetUrlHandler(scheme);
    }

    void completesWithTheCallbackAddress_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("scheme");

        QTest::newRow("server redirect") << "/login-redirect"
                                         << "from-redirect"
                                         << "vantorel-auth";
        QTest::newRow("page script") << "/login-script"
                                     << "from-script"
                                     << "vantorel-auth";
        QTest::newRow("variant of the scheme") << "/login-variant"
                                               << "from-variant"
                                               << "vantorel-auth-dev";
        QTest::newRow("second callback ignored") << "/login-twice"
                                                 << "first"
                                                 << "vantorel-auth";
    }

    void completesWithTheCallbackAddress()
    {
        QFETCH(QString, path);
        QFETCH(QString, token);
        QFETCH(QString, scheme);

        WebEngineAuthFlow& flow = newFlow();
        // The spy is attached before run(), because the window opens while that call is still
        // starting the flow; attached later, it would miss the signal.
        QSignalSpy opened(&flow, &WebEngineAuthFlow::windowOpened);
        const Outcome outcome = complete(run(flow, request(path)));
        QVERIFY2(outcome.callback.has_value(), outcome.failure ? qPrintable(outcome.failure->message()) : "no result");
        QCOMPARE(outcome.callback->scheme(), scheme);
        QCOMPARE(QUrlQuery(*outcome.callback).queryItemValue(QStringLiteral("token")), token);
        QCOMPARE(opened.count(), 1);
        // The window is gone once the flow completed.
        QTRY_VERIFY(flow.window() == nullptr);
        // The desktop handlers cover both schemes, so an empty list shows that the callback,
        // variant included, stayed inside the flow.
        QCOMPARE(m_openedOutside, QList<QUrl>());
    }

    void closingTheWindowCancels()
    {
        WebEngineAuthFlow& flow = newFlow();
        // Closing is queued, so it happens after the handlers of windowOpened have returned and
        // not in the middle of the signal.
        connect(&flow, &WebEngineAuthFlow::windowOpened, this,
                [](QQuickWindow* window) { QMetaObject::invokeMethod(window, &QWindow::close, Qt::QueuedConnection); });
        const Outcome outcome = complete(run(flow, request(QStringLiteral("/idle"))));
        QVERIFY(!outcome.callback);
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->kind(), PlatformException::Kind::cancelled);
        QVERIFY(outcome.failure->message().contains(QLatin1String("cancelled")));
    }

    void runningOutOfTimeFailsWithItsOwnText()
    {
        WebEngineAuthFlow& flow = newFlow();
        WebAuthRequest slow = request(QStringLiteral("/idle"));
        slow.timeout = 5000ms;
        auto pending = run(flow, slow);
        // A QCoro task starts at once and runs up to its first real wait, so the window already
        // exists without a turn of the event loop.
        QVERIFY(flow.window() != nullptr);
        // Checks both sides of the limit: at 4999 ms the task is still pending, and one more
        // millisecond reaches the request's 5000 ms.
        m_clock->advance(4999ms);
        QVERIFY(!pending.isReady());
        m_clock->advance(1ms);
        const Outcome outcome = complete(std::move(pending));
        QVERIFY(!outcome.callback);
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->kind(), PlatformException::Kind::timedOut);
        // A timeout must not read like a closed window, whose text contains "cancelled"; ignoring
        // case also catches the word at the start of a sentence.
        QVERIFY(!outcome.failure->message().contains(QLatin1String("cancel"), Qt::CaseInsensitive));
        QTRY_VERIFY(flow.window() == nullptr);
    }

    void aFinishedFlowCanRunAgain()
    {
        WebEngineAuthFlow& flow = newFlow();
        const Outcome first = complete(run(flow, request(QStringLiteral("/login-redirect"))));
        QVERIFY(first.callback);
        // The second run uses another page so that its token tells the runs apart: a result kept
        // from the first would be "from-redirect".
        const Outcome second = complete(run(flow, request(QStringLiteral("/login-script"))));
        QVERIFY(second.callback);
        QCOMPARE(QUrlQuery(*second.callback).queryItemValue(QStringLiteral("token")), QStringLiteral("from-script"));
    }

    void theExtraCertificateIsTrustedAndNoOther_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("the platform's extra certificate") << true;
        QTest::newRow("no extra certificate") << false;
    }

    // Both rows load the same page from the TLS server and differ in the configuration's list of
    // extra certificates. The override is set before newFlow(), so the flow is built with it in
    // place.
    void theExtraCertificateIsTrustedAndNoOther()
    {
        QFETCH(bool, trusted);
        VantorelConfig::overrideForTesting(QStringLiteral("127.0.0.1:%1").arg(m_tlsPort),
                                           trusted ? QList{m_identity.certificate()} : QList<QSslCertificate>{});
        WebEngineAuthFlow& flow = newFlow();
        WebAuthRequest secure = request(QString());
        secure.address = QUrl(QStringLiteral("https://127.0.0.1:%1/login-redirect").arg(m_tlsPort));
        secure.timeout = 60000ms;
        auto pending = run(flow, secure);
        if (trusted) {
            const Outcome outcome = complete(std::move(pending));
            QVERIFY(outcome.callback);
            QCOMPARE(QUrlQuery(*outcome.callback).queryItemValue(QStringLiteral("token")), QStringLiteral("over-tls"));
            return;
        }
        // A refused certificate fails the page's load, which ends the flow at once.
        const Outcome outcome = complete(std::move(pending));
        QVERIFY(!outcome.callback);
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->kind(), PlatformException::Kind::failed);
        QVERIFY2(outcome.failure->message().startsWith(QLatin1String("Network error: ")),
                 qPrintable(outcome.failure->message()));
        QTRY_VERIFY(flow.window() == nullptr);
    }

    void aSignInPageThatDoesNotLoadEndsTheFlow()
    {
        // A port that was just given up: nothing listens there, so the connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        // Read before close(), because a server that no longer listens reports port 0.
        const quint16 port = closed.serverPort();
        closed.close();
        WebEngineAuthFlow& flow = newFlow();
        WebAuthRequest refused = request(QString());
        refused.address = QUrl(QStringLiteral("http://127.0.0.1:%1/app-logout/").arg(port));
        const Outcome outcome = complete(run(flow, refused));
        QVERIFY(!outcome.callback);
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->kind(), PlatformException::Kind::failed);
        // The engine's error name in the text shows that the load failed for the intended reason
        // and not through some other network error.
        QVERIFY2(outcome.failure->message().contains(QLatin1String("CONNECTION_REFUSED")),
                 qPrintable(outcome.failure->message()));
        QTRY_VERIFY(flow.window() == nullptr);
    }

    void escapeCancels()
    {
        WebEngineAuthFlow& flow = newFlow();
        connect(&flow, &WebEngineAuthFlow::windowOpened, this, [](QQuickWindow* window) {
            // The key press waits for a later turn of the event loop, outside the signal. With the
            // window as context, the call is dropped if the window goes first.
            QTimer::singleShot(0, window, [window] {
                QVERIFY(QTest::qWaitForWindowExposed(window));
                QTest::keyClick(window, Qt::Key_Escape);
            });
        });
        const Outcome outcome = complete(run(flow, request(QStringLiteral("/idle"))));
        QVERIFY(!outcome.callback);
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->kind(), PlatformException::Kind::cancelled);
        QTRY_VERIFY(flow.window() == nullptr);
    }

    void theWindowGoesBeforeTheProfile_data()
    {
        QTest::addColumn<bool>("dropTheFlow");
        QTest::newRow("on later turns of the event loop") << false;
        QTest::newRow("with the flow object") << true;
    }

    // Qt WebEngine needs a profile to outlive the pages that use it, so the order of destruction
    // is recorded by name. It has to be the same whether the flow takes the pieces down over later
    // turns of the event loop or in its destructor.
    void theWindowGoesBeforeTheProfile()
    {
        QFETCH(bool, dropTheFlow);
        WebEngineAuthFlow& flow = newFlow();
        // Shared: the pieces may go after a failed check has left this function.
        auto gone = std::make_shared<QStringList>();
        QPointer<QObject> profile;
        connect(&flow, &WebEngineAuthFlow::windowOpened, this, [gone, &profile](QQuickWindow* window) {
            auto* view = window->property("view").value<QObject*>();
            profile = view->property("profile").value<QObject*>();
            for (auto [piece, name] : {std::pair<QObject*, QString>{view, QStringLiteral("view")},
                                       {window, QStringLiteral("window")},
                                       {profile.data(), QStringLiteral("profile")}})
                connect(piece, &QObject::destroyed, [gone, name] { *gone << name; });
        });
        const Outcome outcome = complete(run(flow, request(QStringLiteral("/login-redirect"))));
        QVERIFY(outcome.callback);
        // The QPointer turns null when its object is destroyed, so this also shows that the
        // profile is still alive when the flow completes.
        QVERIFY(profile);
        if (dropTheFlow) {
            // The destructor has to finish the whole teardown before it returns, since no event
            // loop runs before the comparison below. The reference flow must not be used after
            // this.
            m_flow.reset();
        } else {
            // Nothing is taken down inside the event that ended the flow.
            QCOMPARE(*gone, QStringList());
            QTRY_VERIFY_WITH_TIMEOUT(!flow.isReleasing(), 30000);
        }
        QCOMPARE(*gone, (QStringList{QStringLiteral("view"), QStringLiteral("window"), QStringLiteral("profile")}));
    }

    // The app's own scheme also matches with a hyphen and a suffix: vantorel-auth-dev passes,
    // vantorel-authx does not. Another scheme has to match exactly, so other-app-x is refused for
    // other-app.
    void callbackSchemesOfAFlow_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("callback");

        QTest::newRow("the scheme") << "vantorel-auth://callback?token=x"
                                    << "vantorel-auth" << true;
        QTest::newRow("a variant") << "vantorel-auth-dev://callback"
                                   << "vantorel-auth" << true;
        QTest::newRow("a letter after the scheme") << "vantorel-authx://callback"
                                                   << "vantorel-auth" << false;
        QTest::newRow("the platform") << "https://app.fleet.test/"
                                      << "vantorel-auth" << false;
        QTest::newRow("another app's scheme, exactly") << "other-app://done"
                                                       << "other-app" << true;
        QTest::newRow("variants only for the app's scheme") << "other-app-x://done"
                                                            << "other-app" << false;
    }

    void callbackSchemesOfAFlow()
    {
        QFETCH(QString, address);
        QFETCH(QString, scheme);
        QFETCH(bool, callback);
        QCOMPARE(WebAuthFlow::isCallback(QUrl(address), scheme), callback);
    }
};

REGISTER_PLATFORM_TEST(TestWebAuthFlow)

#include "test_web_auth_flow.moc"
