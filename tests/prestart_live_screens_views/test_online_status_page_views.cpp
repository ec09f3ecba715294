// The standalone live status page offscreen, as it takes the checklist's place after an online
// submit, over a real controller against the simulator's TLS with its live socket fed by hand:
// its app bar, sentence and actions for a live, a stale and a missing status, the way back, and
// the screen check at a narrow and the wide widths in every theme.
#include "prestart_live_screens_views_tests.h"

#include "../prestart_live_screens/online_status_rig.h"
#include "online_status_views_fixture.h"

#include "navigation/current_prestart_route_observer.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QScopeGuard>
#include <QTest>

#include <memory>

namespace vantorel {

using testing::OnlineStatusRig;
using testing::QmlHarness;
using testing::statusViewsPlain;
using testing::statusViewsShowsTitle;
using testing::statusViewsText;
using testing::statusViewsTitle;
using testing::waitUntil;

namespace {

const QByteArray statusPageChecklist = "import QtQuick\nItem { objectName: \"status-page-checklist\" }";

// Every action the page could show; each row names the ones it shows.
const QStringList statusPageActions{
    QStringLiteral("online-status-reconnect"),        QStringLiteral("online-status-open-current"),
    QStringLiteral("online-status-refresh"),          QStringLiteral("online-status-take-over"),
    QStringLiteral("online-status-choose-checklist"), QStringLiteral("online-status-resend"),
    QStringLiteral("online-status-sign-out"),         QStringLiteral("online-status-close")};

// The app's route stack over a home page, with the checklist on top and the banner's observer
// in place, in an offscreen window `width` wide.
struct StatusPageWindow
{
    RouteStack routes;
    CurrentPrestartRouteObserver observer{&routes};
    QmlHarness harness;
    QQmlComponent checklist{&harness.engine()};
    QPointer<Route> page;

    explicit StatusPageWindow(int width)
        : harness(QSize(width, 900))
    {
        CurrentPrestartStatusScope::place(harness.engine(), observer);
        checklist.setData(statusPageChecklist, QUrl(QStringLiteral("file:status-page-checklist.qml")));
    }

    // The checklist's online submit as it ends: the page takes the checklist route's place.
    bool open(OnlineStatusRig& rig)
    {
        if (!harness.loadInline(testing::statusViewsStackNavigator,
                                {{QStringLiteral("routes"), QVariant::fromValue<QObject*>(&routes)}}))
            return false;
        Route* shown = routes.push(new Route(Route::Kind::Page, QStringLiteral("/prestart/checklist"), &checklist));
        if (!waitUntil([&] { return shown->content() != nullptr; }, 5000))
            return false;
        page = replaceWithOnlineStatus(*shown, rig.inputs(), rig.services());
        return page
            && waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("online-status-card")); }, 5000);
    }

    OnlinePrestartStatusScreen* state() const
    {
        if (!page)
            return nullptr;
        return qobject_cast<OnlinePrestartStatusScreen*>(
            page->properties().value(QStringLiteral("state")).value<QObject*>());
    }
};

// How many items of the window's visual tree are named `name`.
int statusPageItemsNamed(QQuickItem* item, const QString& name)
{
    int count = item->objectName() == name ? 1 : 0;
    for (QQuickItem* child : item->childItems())
        count += statusPageItemsNamed(child, name);
    return count;
}

// A submitted checklist whose live status then reads `live`; stale once no message has come
// for the freshness window.
void statusPageSubmitted(OnlineStatusRig& rig, const Json& live, bool stale)
{
    rig.submit("success");
    if (!live.is_null())
        rig.feed(live);
    if (stale)
        rig.clock.advance(OnlinePrestartController::freshnessDeadline);
}

} // namespace

class TestOnlineStatusPageViews : public QObject
{
    Q_OBJECT

    std::unique_ptr<testing::SimulatorFixture> m_sim;

private slots:
    void initTestCase() { m_sim = testing::statusViewsSimulator(); }
    void cleanupTestCase() { m_sim.reset(); }

    // What a person reads on the page and may press, for each kind of status after the submit.
    // Nothing short of a fresh status of this pre-start offers sign out or send again, and the
    // page never offers the entry screen's take over or checklist choice.
    void thePageOfEachStatus_data()
    {
        QTest::addColumn<QByteArray>("live");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("shot");

        const QStringList closeOnly{QStringLiteral("online-status-close")};
        const QStringList reconnect{QStringLiteral("online-status-reconnect"), QStringLiteral("online-status-close")};
        const QString unavailable = QStringLiteral(
            "Keep the asset stopped. Reconnecting automatically; its last status does not confirm that it is ready "
            "to use.");
        const QByteArray ready =
            R"({"status": "READY_TO_USE", "operator_name": " Sam Operator ", "can_sign_out": true})";
        const QByteArray failed = R"({"status": "COMMAND_FAILED", "can_sign_out": true, "can_resend_start": true})";

        QTest::newRow("ignition")
            << QByteArray(R"({"status": "ENABLED_IGNITION_OFF"})") << false << "Turn the ignition on"
            << "Pre-start accepted. Turn the ignition on, then wait here for the asset to confirm that it is ready "
               "to use."
            << "Live platform status" << closeOnly << QString();
        QTest::newRow("no live status since the submit")
            << QByteArray("null") << false << "Turn the ignition on"
            << "Pre-start accepted. Turn the ignition on and keep the asset stopped. Connecting to live status; wait "
               "for confirmation before operating it."
            << "Waiting for live platform status" << reconnect << QString();
        QTest::newRow("ready") << ready << false << "Ready to use"
                               << "The asset has confirmed that it is ready to use."
                               << "Live platform status" << QStringList{"online-status-sign-out", "online-status-close"}
                               << "prestart-live-page";
        QTest::newRow("ready gone stale") << ready << true << "Live confirmation unavailable" << unavailable
                                          << "Waiting for live platform status" << reconnect << QString();
        QTest::newRow("send again") << failed << false << "Asset request failed"
                                    << "The asset wasn't mobilised. Send it again, or sign out."
                                    << "Live platform status"
                                    << QStringList{"online-status-resend", "online-status-sign-out",
                                                   "online-status-close"}
                                    << QString();
        QTest::newRow("send again gone stale") << failed << true << "Live confirmation unavailable" << unavailable
                                               << "Waiting for live platform status" << reconnect << QString();
        QTest::newRow("immobilised") << QByteArray(R"({"status": "IMMOBILISED_PRE_START_DONE", "signed_out": true})")
                                     << false << "Asset immobilised"
                                     << "The asset has confirmed immobilisation."
                                     << "Live platform status" << closeOnly << QString();
    }

    void thePageOfEachStatus()
    {
        QFETCH(QByteArray, live);
        QFETCH(bool, stale);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, connection);
        QFETCH(QStringList, actions);
        QFETCH(QString, shot);

        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        OnlineStatusRig rig(*m_sim);
        statusPageSubmitted(rig, decodeJson(live), stale);
        StatusPageWindow window(440);
        QVERIFY(window.open(rig));
        QmlHarness& harness = window.harness;

        QVERIFY2(statusViewsShowsTitle(harness, title), qPrintable(statusViewsTitle(harness)));
        QCOMPARE(statusViewsText(harness.findVisibleInWindow(QStringLiteral("online-status-message"))), message);
        QCOMPARE(statusViewsText(harness.findVisibleInWindow(QStringLiteral("online-status-connection-text"))),
                 connection);
        // The receipt's notice stays above whatever the live status says.
        QCOMPARE(statusViewsText(harness.findVisibleInWindow(QStringLiteral("online-status-accepted"))),
                 QStringLiteral("Pre-start accepted. Follow the live instructions below."));
        // The app bar names the asset; the body does not repeat its name as the embedded view does.
        QCOMPARE(statusViewsText(harness.findVisibleInWindow(QStringLiteral("online-status-reference"))),
                 QStringLiteral("EX-7601"));
        QCOMPARE(statusViewsText(harness.findVisibleInWindow(QStringLiteral("online-status-app-bar-name"))),
                 QStringLiteral("Excavator 7601"));
        QVERIFY(statusViewsPlain(harness.findVisibleInWindow(QStringLiteral("online-status-reference"))));
        QVERIFY(statusViewsPlain(harness.findVisibleInWindow(QStringLiteral("online-status-app-bar-name"))));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("online-status-asset-name")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("kiosk-signed-in-bar")));
        // The operator shows only on a live status.
        QCOMPARE(statusViewsText(harness.findVisibleInWindow(QStringLiteral("online-status-operator"))),
                 live.contains("operator_name") && !stale ? QStringLiteral("Operator: Sam Operator") : QString());
        QCOMPARE(harness.findVisibleInWindow(QStringLiteral("online-status-resend-notice")) != nullptr,
                 actions.contains(QStringLiteral("online-status-resend")));
        // Each action the row offers is shown and can be pressed; no other is shown.
        for (const QString& action : statusPageActions) {
            QQuickItem* shown = harness.findVisibleInWindow(action);
            QVERIFY2((shown != nullptr) == actions.contains(action), qPrintable(action));
            if (shown)
                QVERIFY2(shown->isEnabled(), qPrintable(action));
        }

        if (!shot.isEmpty()) {
            for (const QString& theme : testing::ScreenThemes::all()) {
                themes.apply(theme);
                if (harness.waitForFrame() && harness.waitForFrame())
                    harness.saveScreenshot(shot + QLatin1Char('-') + theme);
            }
        }
        testing::ScreenCheckRules rules{QStringLiteral("Live status page, ") + QTest::currentDataTag(), {}, {}};
        // Either side of the width where the banner over the app puts its buttons below its texts.
        rules.alsoAt = {439, 440};
        const QStringList found = testing::statusViewsFindings(harness, themes, QString(), rules);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // On a kiosk the page's bottom bar names the operator. Locking the screen there ends the
    // page's session for good: the locked card under "Pre-starts", whose Close ends the page.
    void theKioskPageAndItsLock()
    {
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        OnlineStatusRig rig(*m_sim, testing::statusOperator);
        // The page follows the app's kiosk session.
        KioskSession::current().signIn(testing::statusOperator);
        const auto lockAfter = qScopeGuard([] { KioskSession::current().lock(); });
        statusPageSubmitted(rig, Json{{"status", "READY_TO_USE"}, {"can_sign_out", true}}, false);
        StatusPageWindow window(440);
        QVERIFY(window.open(rig));
        QmlHarness& harness = window.harness;
        QVERIFY(statusViewsShowsTitle(harness, QStringLiteral("Ready to use")));
        QCOMPARE(statusViewsText(harness.findVisibleInWindow(QStringLiteral("kiosk-signed-in-name"))),
                 QStringLiteral("Signed in: Sam Operator"));
        // Live messages keep the one bar.
        rig.feed(Json{{"status", "READY_TO_USE"}, {"can_sign_out", true}, {"operator_name", "Sam Operator"}});
        QVERIFY(waitUntil(
            [&] {
                return statusViewsText(harness.findVisibleInWindow(QStringLiteral("online-status-operator")))
                    == QLatin1String("Operator: Sam Operator");
            },
            5000));
        QCOMPARE(statusPageItemsNamed(harness.window()->contentItem(), QStringLiteral("kiosk-signed-in-bar")), 1);
        QQuickItem* signOut = harness.findVisibleInWindow(QStringLiteral("online-status-sign-out"));
        QVERIFY(signOut && signOut->isEnabled());
        testing::ScreenCheckRules rules{QStringLiteral("Live status page on a kiosk"), {}, {}};
        rules.alsoAt = {439, 440};
        QStringList found = testing::statusViewsFindings(harness, themes, QString(), rules);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        QVERIFY(harness.tap(QStringLiteral("kiosk-lock-screen")));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("online-status-locked")); }, 5000));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("online-status-card")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("online-status-sign-out")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("kiosk-signed-in-bar")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("online-status-reference")));
        QCOMPARE(statusViewsText(harness.findVisibleInWindow(QStringLiteral("macos-app-bar-title"))),
                 QStringLiteral("Pre-starts"));
        QCOMPARE(statusViewsText(harness.findVisibleInWindow(QStringLiteral("online-status-locked-message"))),
                 QStringLiteral("Sign in again to check this asset\u2019s live status."));
        QVERIFY(rig.controller->isSuspended());
        // Signing in again does not bring the status back.
        KioskSession::current().signIn(testing::statusOperator);
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("online-status-locked")));
        rules.screen = QStringLiteral("Live status page on a kiosk, locked");
        found = testing::statusViewsFindings(harness, themes, QString(), rules);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        const QPointer<OnlinePrestartStatusScreen> state = window.state();
        QVERIFY(harness.tap(QStringLiteral("online-status-locked-close")));
        QVERIFY(waitUntil([&] { return window.routes.depth() == 1 && state.isNull(); }, 5000));
    }

    // The app bar's back and the page's Close both end the page: the page under the checklist
    // shows again, the page's state goes, and the controller is left running for its opener.
    void backAndCloseEndThePage_data()
    {
        QTest::addColumn<QString>("control");

        QTest::newRow("back") << "macos-app-bar-back";
        QTest::newRow("close") << "online-status-close";
    }

    void backAndCloseEndThePage()
    {
        QFETCH(QString, control);

        OnlineStatusRig rig(*m_sim);
        statusPageSubmitted(rig, Json{{"status", "READY_TO_USE"}, {"can_sign_out", true}}, false);
        StatusPageWindow window(440);
        QVERIFY(window.open(rig));
        QVERIFY(statusViewsShowsTitle(window.harness, QStringLiteral("Ready to use")));
        QCOMPARE(window.routes.depth(), 2);
        QVERIFY(!window.harness.findVisibleInWindow(QStringLiteral("status-page-checklist")));
        const QPointer<OnlinePrestartStatusScreen> state = window.state();
        QVERIFY(state);

        QVERIFY(window.harness.tap(control));
        QVERIFY(waitUntil([&] { return window.routes.depth() == 1 && state.isNull(); }, 5000));
        QVERIFY(waitUntil([&] { return window.harness.findVisibleInWindow(QStringLiteral("home")); }, 5000));
        QVERIFY(!window.harness.findVisibleInWindow(QStringLiteral("online-status-card")));
        QVERIFY(!rig.controller->isSuspended());
        QVERIFY(!rig.controller->isDisposed());
        QVERIFY(rig.controller->readyToUse());
    }
};

std::unique_ptr<QObject> makeOnlineStatusPageViewsTest()
{
    return std::make_unique<TestOnlineStatusPageViews>();
}

} // namespace vantorel

#include "test_online_status_page_views.moc"
