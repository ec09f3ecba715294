// The live status screen offscreen, over a real controller against the simulator's TLS with its
// live socket fed by hand: the embedded view, what it shows for the ready, stale and immobilised
// states, what its controls do, the locked card, and the screen check at every width in every theme.
#include "prestart_live_screens_views_tests.h"

#include "../prestart_live_screens/online_status_rig.h"
#include "online_status_views_fixture.h"

#include "navigation/current_prestart_route_observer.h"
#include "navigation/route.h"
#include "navigation/route_frame.h"
#include "navigation/route_stack.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

#include <memory>

namespace vantorel {

using testing::OnlineStatusRig;
using testing::QmlHarness;
using testing::statusViewsFindings;
using testing::statusViewsPlain;
using testing::statusViewsShowsTitle;
using testing::statusViewsStackNavigator;
using testing::statusViewsText;
using testing::statusViewsTitle;
using testing::waitUntil;
using namespace std::chrono_literals;

namespace {

// The object name home is what statusViewsStack searches for, so renaming it here would leave the
// locked card test without a stack.
const QByteArray statusViewsNavigator =
    "import QtQuick\nimport Vantorel.Navigation\nNavigator { home: Item { objectName: \"home\" } }";

// A page that claims no status. It plays both the checklist that gets replaced and the details
// page pushed on top.
const QByteArray statusViewsPlainPage = "import QtQuick\nItem { objectName: \"status-views-plain-page\" }";

// The entry screen's frame in miniature: the embedded view as a page's body.
const QByteArray statusViewsEmbedded =
    "import QtQuick\nimport Vantorel.Theme\nimport Vantorel.PrestartParts\nimport Vantorel.PrestartStatus\n"
    "VNThemeHost {\n"
    "    id: host\n"
    "    required property OnlinePrestartStatusScreen screen\n"
    "    PrestartScaffold { anchors.fill: parent; body: OnlinePrestartStatusView { state: host.screen } }\n"
    "}\n";

// The navigator made from inline QML owns its stack, so it is reached from inside: the home item
// gives its route, and the route its stack. The result is null when the item or its route is not
// there, and the caller checks for that.
RouteStack* statusViewsStack(QmlHarness& harness)
{
    auto* home = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("home")));
    Route* route = home ? Navigation::routeOf(home) : nullptr;
    return route ? route->stack() : nullptr;
}

} // namespace

// The tests share one simulator, while each builds its own rig, screen and harness. Anything
// counted on the simulator therefore has to be compared with a value taken just before the step
// under test.
class TestOnlineStatusViews : public QObject
{
    Q_OBJECT

    std::unique_ptr<testing::SimulatorFixture> m_sim;

private slots:
    void initTestCase() { m_sim = testing::statusViewsSimulator(); }
    void cleanupTestCase() { m_sim.reset(); }

    // Each row pairs a platform status and its age with the texts and controls expected on screen.
    // The ready and stale rows feed the same READY_TO_USE status, so what differs between them
    // comes from the clock alone.
    void theEmbeddedViewOfEachState_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<QString>("shot");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QStringList>("buttons");

        QTest::newRow("ignition") << "ENABLED_IGNITION_OFF" << false << "prestart-live-ignition"
                                  << "Turn the ignition on" << "Live platform status"
                                  << QStringList{"online-status-close"};
        QTest::newRow("ready") << "READY_TO_USE" << false << "prestart-live-ready" << "Ready to use"
                               << "Live platform status"
                               << QStringList{"online-status-sign-out", "online-status-close"};
        QTest::newRow("stale") << "READY_TO_USE" << true << "prestart-live-stale" << "Live confirmation unavailable"
                               << "Waiting for live platform status"
                               << QStringList{"online-status-reconnect", "online-status-close"};
        QTest::newRow("immobilised") << "IMMOBILISED_PRE_START_DONE" << false << "prestart-live-immobilised"
                                     << "Asset immobilised" << "Live platform status"
                                     << QStringList{"online-status-close"};
    }

    // Feeds one status through the live socket, builds the screen from it and reads the result
    // back from the QML items. The tap at the end comes after the screen check because it changes
    // what the view shows.
    void theEmbeddedViewOfEachState()
    {
        QFETCH(QString, status);
        QFETCH(bool, stale);
        QFETCH(QString, shot);
        QFETCH(QString, title);
        QFETCH(QString, connection);
        QFETCH(QStringList, buttons);

        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        OnlineStatusRig rig(*m_sim);
        rig.prepare();
        // This is true in the stale row as well, since it also sends READY_TO_USE. Its sign-out
        // flags are then true, and the missing sign-out button in that row is down to the lost
        // freshness, not to a refusal by the platform.
        const bool ready = status == QLatin1String("READY_TO_USE");
        // The operator's name has two spaces on either side on purpose: the view is expected to
        // show "Operator: Sam Operator", so the padding has to be trimmed on the way.
        rig.feed(Json{{"status", status.toStdString()},
                      {"operator_name", "  Sam Operator "},
                      {"can_sign_out", ready},
                      {"supports_guarded_signout", ready}});
        // The clock moves after the feed, so the status is exactly freshnessDeadline old. That age
        // already counts as stale, and nothing here waits in real time.
        if (stale)
            rig.clock.advance(OnlinePrestartController::freshnessDeadline);
        OnlinePrestartStatusInputs inputs = rig.inputs();
        inputs.embedded = true;
        auto screen = rig.screen(inputs);

        // Declared after the screen, so it is destroyed before it. The QML holds the screen by
        // plain pointer and must not outlive it.
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(harness.loadInline(statusViewsEmbedded,
                                   {{QStringLiteral("screen"), QVariant::fromValue<QObject*>(screen.get())}}));
        QVERIFY2(statusViewsShowsTitle(harness, title), qPrintable(statusViewsTitle(harness)));
        // The platform's words are never read as markup.
        QVERIFY(statusViewsPlain(harness.findVisibleInWindow(QStringLiteral("online-status-title"))));
        // A stale view shows no operator, as the comparison further down expects an empty text, so
        // there is no item to check in that row.
        if (!stale)
            QVERIFY(statusViewsPlain(harness.findVisibleInWindow(QStringLiteral("online-status-operator"))));
        QCOMPARE(statusViewsText(harness.findVisibleInWindow(QStringLiteral("online-status-asset-name"))),
                 QStringLiteral("Excavator 7601"));
        QCOMPARE(statusViewsText(harness.findVisibleInWindow(QStringLiteral("online-status-connection-text"))),
                 connection);
        QCOMPARE(statusViewsText(harness.findVisibleInWindow(QStringLiteral("online-status-operator"))),
                 stale ? QString() : QStringLiteral("Operator: Sam Operator"));
        // The check works both ways: a listed button that is missing fails, and so does an
        // unlisted one that shows. In the immobilised row, for example, none of these five may be
        // visible.
        for (const QString& button : {QStringLiteral("online-status-reconnect"), QStringLiteral("online-status-sign-out"),
                                      QStringLiteral("online-status-resend"), QStringLiteral("online-status-take-over"),
                                      QStringLiteral("online-status-refresh")}) {
            QQuickItem* shown = harness.findVisibleInWindow(button);
            QVERIFY2((shown != nullptr) == buttons.contains(button), qPrintable(button));
            if (shown)
                QVERIFY2(shown->isEnabled(), qPrintable(button));
        }

        // The row's tag goes into the label, as in "Live status, stale", so a finding tells which
        // state it came from.
        const QStringList found = statusViewsFindings(
            harness, themes, shot, {QStringLiteral("Live status, ") + QTest::currentDataTag(), {}, {}});
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        // Both conditions are needed, because ready alone also holds in the stale row, where there
        // is no sign-out button to tap.
        if (ready && !stale) {
            // Sign out goes to the platform and waits for its confirmation.
            const QString path = testing::statusPath(QStringLiteral("assets/%1/signout/").arg(testing::statusAssetId));
            // The answer is in place before the tap, so the request finds it. Although it says
            // signed_out, the title expected afterwards is still the waiting one.
            rig.answer(path, 200,
                       Json{{"asset_id", testing::statusAssetId},
                            {"status", "IGNITION_ON"},
                            {"signed_out", true},
                            {"observed_at", testing::statusIso(rig.platformNow())}});
            // Taken before the tap and compared as a difference, since the simulator lives on
            // across rows and tests.
            const int before = m_sim->control().requestCount(path);
            QVERIFY(harness.tap(QStringLiteral("online-status-sign-out")));
            QVERIFY(waitUntil([&] { return m_sim->control().requestCount(path) == before + 1; }, 5000));
            QVERIFY(statusViewsShowsTitle(harness, QStringLiteral("Waiting for sign-out confirmation")));
        }
        if (stale) {
            // Reconnecting has to open a further socket, so the number already in the rig is noted
            // before the tap. With one socket there beforehand, the wait ends at two.
            const int opened = int(rig.sockets.size());
            rig.answer(testing::statusPath(QStringLiteral("assets/%1/prepare/").arg(testing::statusAssetId)), 200,
                       Json{{"asset", {{"id", testing::statusAssetId}}},
                            {"guides", Json::array()},
                            {"observers", Json::array()},
                            {"server_time", testing::statusIso(rig.platformNow())},
                            {"phase", "in_use"},
                            {"state", {{"asset_id", testing::statusAssetId}, {"status", "IGNITION_ON"}}}});
            QVERIFY(harness.tap(QStringLiteral("online-status-reconnect")));
            QVERIFY(waitUntil([&] { return rig.sockets.size() > opened; }, 5000));
        }
    }

    // The standalone page that replaces the checklist claims its asset's status while it is the
    // top page, so the banner over the app stands aside; a page above it or its end lets go.
    void theStandalonePageClaimsTheStatus()
    {
        // The first half sets up a checklist page that claims nothing. The rest follows one claim
        // through its life: made by the replacing page, released under another page, taken back,
        // and released for good on removal.
        OnlineStatusRig rig(*m_sim);
        rig.prepare();
        rig.feed(Json{{"status", "READY_TO_USE"}});
        // The stack belongs to the test here and is passed to the navigator as a property. It is
        // declared before the observer and the harness, which both point at it, so it is destroyed
        // after them.
        RouteStack routes;
        CurrentPrestartRouteObserver observer{&routes};
        QmlHarness harness(QSize(1100, 900));
        // The observer is put on the engine before any QML is loaded, so the pages created later
        // can find it.
        CurrentPrestartStatusScope::place(harness.engine(), observer);
        QVERIFY(harness.loadInline(statusViewsStackNavigator,
                                   {{QStringLiteral("routes"), QVariant::fromValue<QObject*>(&routes)}}));
        QQmlComponent plain(&harness.engine());
        plain.setData(statusViewsPlainPage, QUrl(QStringLiteral("file:status-views-plain.qml")));
        Route* checklist = routes.push(new Route(Route::Kind::Page, QStringLiteral("/prestart/checklist"), &plain));
        QVERIFY(waitUntil([&] { return checklist->content() != nullptr; }, 5000));
        // A claim that should not come cannot be waited for, as the check would pass at once. Two
        // frames give a wrong claim the time to appear before the line below looks for it.
        QVERIFY(harness.waitForFrame() && harness.waitForFrame());
        QVERIFY(!observer.ownsVisibleStatusFor(testing::statusAssetId));

        // The checklist route is given up here and is not used again. The new page is held by a
        // QPointer because the stack may delete it, and the pointer then turns null instead of
        // dangling.
        QPointer<Route> page = replaceWithOnlineStatus(*checklist, rig.inputs(), rig.services());
        QVERIFY(statusViewsShowsTitle(harness, QStringLiteral("Ready to use")));
        QVERIFY(waitUntil([&] { return observer.ownsVisibleStatusFor(testing::statusAssetId); }, 5000));
        // A claim names one asset. The neighbouring id stays unclaimed, so the banner for another
        // asset is not held back by this page.
        QVERIFY(!observer.ownsVisibleStatusFor(testing::statusAssetId + 1));

        // Covering the page releases the claim without closing the page, and removing the cover
        // brings the claim back without a new push.
        Route* above = routes.push(new Route(Route::Kind::Page, QStringLiteral("details"), &plain));
        QVERIFY(waitUntil([&] { return !observer.ownsVisibleStatusFor(testing::statusAssetId); }, 5000));
        routes.remove(above);
        QVERIFY(waitUntil([&] { return observer.ownsVisibleStatusFor(testing::statusAssetId); }, 5000));

        // A pointer that is still set shows that being covered did not destroy the page, and it
        // keeps a null out of the removal below.
        QVERIFY(page);
        routes.remove(page);
        QVERIFY(waitUntil([&] { return !observer.ownsVisibleStatusFor(testing::statusAssetId); }, 5000));
    }

    // Once the kiosk operator has gone the view shows the locked card; its Close pops the page.
    void theLockedCard()
    {
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        // The rig gets a kiosk operator here, unlike in the other tests, so there is a session for
        // the lock to end.
        OnlineStatusRig rig(*m_sim, testing::statusOperator);
        rig.prepare();
        rig.feed(Json{{"status", "READY_TO_USE"}});
        auto screen = rig.screen();

        QmlHarness harness(QSize(700, 900));
        QVERIFY(harness.loadInline(statusViewsNavigator));
        RouteStack* stack = statusViewsStack(harness);
        QVERIFY(stack);
        QQmlComponent page(&harness.engine());
        page.setData(statusViewsEmbedded, QUrl());
        // The screen travels as a property of the route and fills the required property of the
        // embedded QML; without it the page's content could not be created.
        stack->push(new Route(Route::Kind::Page, QStringLiteral("/prestart/online"), &page,
                              {{QStringLiteral("screen"), QVariant::fromValue<QObject*>(screen.get())}}));
        // The normal view has to be seen first. Otherwise a view that was locked from the start
        // would pass, and the change would go untested.
        QVERIFY(statusViewsShowsTitle(harness, QStringLiteral("Ready to use")));

        rig.kiosk.lock();
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("online-status-locked")); }, 5000));
        // Looked at only once the locked card is up, so this proves the status card was replaced
        // and not merely still on its way.
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("online-status-card")));
        QCOMPARE(statusViewsText(harness.findVisibleInWindow(QStringLiteral("online-status-locked-title"))),
                 QStringLiteral("Session ended"));
        const QStringList found =
            statusViewsFindings(harness, themes, QString(), {QStringLiteral("Live status, locked"), {}, {}});
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        QVERIFY(harness.tap(QStringLiteral("online-status-locked-close")));
        // A depth of one is the home page alone: the push above made it two, and Close takes it
        // back.
        QVERIFY(waitUntil([&] { return stack->depth() == 1; }, 5000));
    }
};

// The test class is known only in this file, so it is handed out as a QObject that the caller owns
// and can run.
std::unique_ptr<QObject> makeOnlineStatusViewsTest()
{
    return std::make_unique<TestOnlineStatusViews>();
}

} // namespace vantorel

#include "test_online_status_views.moc"
