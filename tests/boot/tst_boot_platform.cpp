// The boot screen's account checks over real sockets against the platform simulator.
#include "boot/boot_simulator.h"

#include "boot/native_map_sync_engine.h"
#include "desktop/native_tab_requests.h"
#include "native_hub/native_search_screen.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "live_map/sync/map_view_preferences_store.h"
#include "live_map/task_runner.h"
#include "live_map/sync/native_preferences_sync.h"
#include "saved_tabs/platform_saved_tabs_account_service.h"
#include "sim/platform_simulator.h"
#include "sim/preference_sync.h"

#include <QTest>

using namespace vantorel;
using namespace vantorel::testing;

namespace {

/// The account check of the app over the simulator.
class SimAccountResolver : public SavedTabsAccountResolver
{
public:
    // Hands the service the gate's own session reader, so the check sees whichever session the
    // fixture currently holds and not one fixed when the resolver was made.
    explicit SimAccountResolver(AuthGate& gate)
        : m_service(gate.sessionReader(), Clock::system())
    { }
    QCoro::Task<SavedTabsAccount> resolve() override { return m_service.resolve(); }
    void dispose() override { m_service.dispose(); }

private:
    PlatformSavedTabsAccountService m_service;
};

} // namespace

// Every test builds its own BootFixture, but all of them talk to the one simulator in m_sim. A
// fixture's cookies, store and boot screen are therefore new each time, while sessions and data on
// the simulator carry over to later tests. Most tests sign in, call make(), run one frame and then
// refresh the workspace access, since the verified account and the gated areas come from that
// refresh.
class TestBootPlatform : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_sim = startBootPlatform(); }
    void cleanupTestCase() { stopBootPlatform(m_sim); }
    // Qt Test runs this after each test function and each data row, failed ones included. A fault
    // that a row armed but did not use up would otherwise hit the next row's requests.
    void cleanup() { m_sim->control().clearFaults(); }

    void aPlatformWithoutTheSessionEndpointIsCheckedThroughTheProfile_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("404") << 404;
        QTest::newRow("405") << 405;
    }

    // With the session endpoint answering 404 or 405 the refresh still succeeds, and the account
    // is built from what the profile can tell. That gives the right user id but a generic name, no
    // email and no superuser flag, so the gated areas stay closed even for the admin.
    void aPlatformWithoutTheSessionEndpointIsCheckedThroughTheProfile()
    {
        QFETCH(int, status);
        BootFixture f;
        signIn(f, QStringLiteral("admin"));
        BootScreenState& boot = make(f);
        f.frame();
        m_sim->control().failEndpoint(QStringLiteral("/app-session/"), status, 5);
        QVERIFY(finish(boot.refreshNativeWorkspaceAccess()));
        const std::optional<SavedTabsAccount> account = boot.verifiedWorkspaceAccount();
        QVERIFY(account);
        QCOMPARE(account->name, QStringLiteral("My account"));
        // The simulator keeps the id as an int and the account as a qint64; QCOMPARE needs both
        // sides to have the same type.
        QCOMPARE(account->websiteUserId, qint64(m_sim->account(QStringLiteral("admin")).websiteUserId));
        QVERIFY(!account->isSuperuser);
        QVERIFY(!account->email);
        // The admin is a superuser on the platform, but the profile page does not say so.
        QVERIFY(!boot.nativeAreaAvailable(QStringLiteral("assetControl")));
        QVERIFY(!boot.nativeAreaAvailable(QStringLiteral("maintenance")));
    }

    void onlyADefiniteAnswerWithdrawsTheGatedWorkspaces_data()
    {
        // A status of 0 drops the connection before any byte of the answer.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        QTest::newRow("the platform is down for a moment") << 503 << true;
        QTest::newRow("the connection is lost") << 0 << true;
        QTest::newRow("the session was refused") << 401 << false;
        QTest::newRow("the session may not see it") << 403 << false;
    }

    // A failed refresh returns false in every row, so the return value cannot tell the cases
    // apart; the gated areas do. After 503 or a lost connection they stay as the last good answer
    // left them, while 401 and 403 take them away.
    void onlyADefiniteAnswerWithdrawsTheGatedWorkspaces()
    {
        QFETCH(int, status);
        QFETCH(bool, kept);
        BootFixture f;
        signIn(f, QStringLiteral("admin"));
        BootScreenState& boot = make(f);
        f.frame();
        // The first check must succeed and open the areas. Without it, the rows that expect them
        // closed would pass without anything having been withdrawn.
        QVERIFY(finish(boot.refreshNativeWorkspaceAccess()));
        QVERIFY(boot.nativeAreaAvailable(QStringLiteral("assetControl")));
        // 0 is no HTTP status, so that row needs the call that cuts the connection instead of the
        // one that answers with an error.
        if (status == 0) {
            m_sim->control().dropBeforeReply(QStringLiteral("/app-session/"), 5);
        } else {
            m_sim->control().failEndpoint(QStringLiteral("/app-session/"), status, 5);
        }
        QVERIFY(!finish(boot.refreshNativeWorkspaceAccess()));
        QCOMPARE(boot.nativeAreaAvailable(QStringLiteral("assetControl")), kept);
        QCOMPARE(boot.nativeAreaAvailable(QStringLiteral("maintenance")), kept);
    }

    void anExpiredSessionWithdrawsThem()
    {
        BootFixture f;
        const SimSession session = signIn(f, QStringLiteral("admin"));
        BootScreenState& boot = make(f);
        f.frame();
        QVERIFY(finish(boot.refreshNativeWorkspaceAccess()));
        // The session ends on the platform only; the fixture still holds its cookie, so the
        // refresh goes out with a session the platform no longer accepts.
        QVERIFY(m_sim->control().expireSession(session.sessionId));
        QVERIFY(!finish(boot.refreshNativeWorkspaceAccess()));
        QVERIFY(!boot.verifiedWorkspaceAccount());
    }

    // The account search lists the account's saved map views beside its platform hits; one
    // chosen opens a live map tab with that view.
    void theSearchOffersTheSavedMapViews()
    {
        BootFixture f;
        const SimSession session = signIn(f, QStringLiteral("admin"));
        RouteStack routes;
        // The home under the hub's pages, which pop back to it.
        routes.push(new Route(Route::Kind::Page, QStringLiteral("home"), QUrl(QStringLiteral("qrc:/home.qml"))));
        BootScreenState& boot = make(f, &routes);
        f.frame();
        QVERIFY(finish(boot.refreshNativeWorkspaceAccess()));
        const SavedTabsAccount account = *boot.verifiedWorkspaceAccount();
        boot.ensureNativeHub(account, session.sessionId);
        // The chosen view is sent to a running workspace, so one has to be open first. f.workspace
        // is checked after the next frame.
        boot.openWebWorkspace(QUrl(m_sim->origin() + QStringLiteral("/fleet/")));
        f.frame();
        QVERIFY(f.workspace);
        MapViewPreferencesFields fields;
        fields.satellite = true;
        fields.search = QStringLiteral("Tipper");
        const MapViewPreferences north(fields);
        // Origin and website user id together name the account whose views these are. The view has
        // to be stored under the same pair the hub was opened for, or the search would not list
        // it.
        const MapViewScope scope(account.origin, account.websiteUserId);
        finish(boot.mapPreferences().create(scope, QStringLiteral("North depot"), north));

        // The search completes once a result has been chosen, so it is held as pending here.
        // Waiting for it at this point would block the test before it could choose.
        Pending<void> search(boot.openNativeSearch());
        QTRY_VERIFY(routes.top() && routes.top()->name() == QLatin1String("native-search"));
        auto* screen = routes.top()->findChild<NativeSearchScreen*>();
        QVERIFY(screen);
        // The row's own "index" value is what chooseLocal takes, not the row's position in rows(),
        // which mixes local results with others. -1 stays when no row matches.
        int index = -1;
        for (const QVariant& row : screen->rows()) {
            const QVariantMap map = row.toMap();
            if (map.value("kind") == QLatin1String("local") && map.value("title") == QLatin1String("North depot")) {
                QCOMPARE(map.value("subtitle").toString(), QStringLiteral("Saved map view"));
                QCOMPARE(map.value("icon").toString(), QStringLiteral("map"));
                index = map.value("index").toInt();
            }
        }
        QVERIFY2(index >= 0, "the saved view is not among the local results");
        // Drops what opening the workspace recorded, so the comparison below covers only the call
        // made by the choice.
        f.workspace->calls.clear();
        screen->chooseLocal(index);
        search.get(10000);
        NativeMapTabRequest expected;
        expected.view = Json(north.toJson());
        QCOMPARE(f.workspace->calls, QStringList{QStringLiteral("map ") + expected.jsonText()});
    }

    void signingOutClosesWhatTheAccountHeld()
    {
        BootFixture f;
        const SimSession session = signIn(f, QStringLiteral("admin"));
        BootScreenState& boot = make(f);
        f.frame();
        QVERIFY(finish(boot.refreshNativeWorkspaceAccess()));
        // The hub client must exist before signing out; otherwise its absence afterwards would
        // prove nothing.
        boot.ensureNativeHub(*boot.verifiedWorkspaceAccount(), session.sessionId);
        QVERIFY(boot.hubClient());
        f.logoutAnswer = true;
        finish(boot.confirmLogout());
        f.frame();
        QVERIFY(!boot.verifiedWorkspaceAccount());
        QVERIFY(!boot.hubClient());
        QVERIFY(!boot.hubAnswered());
        QCOMPARE(boot.inboxCount(), 0);
        QCOMPARE(boot.mapSyncCount(), 0);
    }

    void aWorkspaceClientRefusesAnotherSession()
    {
        BootFixture f;
        const SimSession session = signIn(f, QStringLiteral("dispatch"));
        BootScreenState& boot = make(f);
        f.frame();
        // The client is tied to this session id when it is made. The first fetch shows that it
        // works for its own session, so the refusal below can only come from the changed cookie.
        std::unique_ptr<LiveMapApi> client = boot.createHistoryApi(session.sessionId);
        QCOMPARE(finish(client->fetchOwnProfileId(RequestContext{})),
                 qint64(m_sim->account(QStringLiteral("dispatch")).websiteUserId));
        // Another person signs in on the web view: the workspace's client does not follow.
        const SimSession other = signInOverHttp(*m_sim, QStringLiteral("planner"));
        // signInOverHttp does not touch the fixture. Inserting the cookie under the same name is
        // what makes the web view appear signed in as the planner.
        f.cookies.insert(cookieFor(other.sessionId));
        try {
            finish(client->fetchOwnProfileId(RequestContext{}));
            QFAIL("a client made for one session must refuse another");
        } catch (const LiveMapException& error) {
            QVERIFY2(error.message().startsWith(QLatin1String("Your account changed.")), qPrintable(error.message()));
        }
    }

    // The tracker link belongs to the account the platform last confirmed: another person's
    // session on the web view ends it at the next check, the same person's keeps it.
    void anotherAccountOnThePlatformEndsTheTrackerLink_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("ended");
        QTest::newRow("another person signed in") << "planner" << true;
        QTest::newRow("the same person again") << "admin" << false;
    }

    // The user id decides, not the session id. With "planner" the refresh returns false, the
    // tracker target is gone and the bridge saw one "disconnect s1"; with "admin" the session is
    // new but the person is the same, so the refresh returns true and the bridge saw no call.
    void anotherAccountOnThePlatformEndsTheTrackerLink()
    {
        QFETCH(QString, next);
        QFETCH(bool, ended);
        BootFixture f;
        signIn(f, QStringLiteral("admin"));
        BootScreenState& boot = make(f);
        f.frame();
        QVERIFY(finish(boot.refreshNativeWorkspaceAccess()));
        QCOMPARE(boot.verifiedWorkspaceAccount()->websiteUserId,
                 qint64(m_sim->account(QStringLiteral("admin")).websiteUserId));
        // Opened after the first check, so the link belongs to an account the platform has already
        // confirmed.
        f.openTrackerLink();
        const SimSession session = signInOverHttp(*m_sim, next);
        f.cookies.insert(cookieFor(session.sessionId));
        // Another primary account resets everything the first one held.
        QCOMPARE(finish(boot.refreshNativeWorkspaceAccess()), !ended);
        f.frame();
        QCOMPARE(f.tracker.target().has_value(), !ended);
        QCOMPARE(f.trackerBridge->calls, ended ? QStringList{"disconnect s1"} : QStringList());
    }

    void eachAccountKeepsOneEngineThroughTheAppsFactory()
    {
        BootFixture f;
        const SimSession admin = signIn(f, QStringLiteral("admin"));
        // Does not go through make(), because this test also needs the app's own map sync factory,
        // working in the fixture's support directory.
        BootScreenState& boot = f.make([&f](BootScreenServices& s) {
            s.makePlatformClient = nullptr;
            AuthGate* gate = &f.gate;
            s.makeAccountResolver = [gate] { return std::make_unique<SimAccountResolver>(*gate); };
            s.makeMapSync = nativeMapSyncFactory(s.supportDirectory);
        });
        f.frame();

        // The returned scope's account namespace is the key under which the boot screen keeps the
        // engine.
        const MapViewScope adminScope = finish(boot.verifyMapAccount());
        QCOMPARE(boot.mapSyncCount(), 1);
        MapSyncEngine* adminSync = boot.mapSyncFor(adminScope.accountNamespace());
        QVERIFY(adminSync && adminSync->engine());
        QCOMPARE(adminSync->engine()->accountNamespace(), adminScope.accountNamespace());
        // The engine syncs in the background, so its state is polled until it settles.
        QTRY_COMPARE(adminSync->engine()->status().state, NativePreferencesSyncState::synced);

        // The same account checked again keeps its engine.
        QCOMPARE(finish(boot.verifyMapAccount()), adminScope);
        QCOMPARE(boot.mapSyncCount(), 1);
        // Compares pointers: a replacement engine with the same namespace would fail here.
        QCOMPARE(boot.mapSyncFor(adminScope.accountNamespace()), adminSync);

        // The running workspace's title bar follows the account's engine.
        boot.openWebWorkspace(QUrl(m_sim->origin() + QStringLiteral("/fleet/")));
        f.frame();
        QVERIFY(f.workspace && f.workspace->inputs.preferencesSync);
        QCOMPARE(f.workspace->inputs.preferencesSync->engine.data(), static_cast<QObject*>(adminSync->engine()));

        const SimSession planner = signInOverHttp(*m_sim, QStringLiteral("planner"));
        const qint64 plannerId = m_sim->account(QStringLiteral("planner")).websiteUserId;
        // The planner's account is written out by hand and the fixture's cookies stay the admin's.
        // The admin thus remains the verified account, which the end of the test relies on.
        const SavedTabsAccount plannerAccount{QUrl(m_sim->origin()), plannerId, QStringLiteral("Planner"), std::nullopt,
                                              false};
        const MapViewScope plannerScope(QUrl(m_sim->origin()), plannerId);
        boot.ensureMapSync(plannerScope, planner.sessionId, plannerAccount);
        QCOMPARE(boot.mapSyncCount(), 2);
        MapSyncEngine* plannerSync = boot.mapSyncFor(plannerScope.accountNamespace());
        QVERIFY(plannerSync && plannerSync != adminSync);
        QCOMPARE(plannerSync->engine()->accountNamespace(), plannerScope.accountNamespace());
        QCOMPARE(boot.mapSyncFor(adminScope.accountNamespace()), adminSync);

        // The app's map view store hands each account's favourites to that account's engine.
        finish(boot.mapPreferences().setFavourite(adminScope, QStringLiteral("12"), std::nullopt, true));
        const QList<NativePreferenceEntry> adminFavourites = finish(adminSync->engine()->entries("favourite"));
        QCOMPARE(adminFavourites.size(), 1);
        QCOMPARE(adminFavourites.first().key, QStringLiteral("account:12"));
        QVERIFY(finish(plannerSync->engine()->entries("favourite")).isEmpty());
        const int adminId = m_sim->account(QStringLiteral("admin")).websiteUserId;
        // The upload follows on its own some time after the local write. The revision reads 0
        // until the platform has the entry.
        QTRY_VERIFY(uploadedRevision(adminId, "favourite", "account:12") > 0);

        // A new session for an account ends the engine made for the old one.
        const QPointer<NativePreferencesSync> oldEngine = adminSync->engine();
        // Any different session id counts as a new session, so an added "x" is enough. The count
        // stays at 2 because the admin's engine is replaced and not added to.
        boot.ensureMapSync(adminScope, admin.sessionId + QStringLiteral("x"), *boot.verifiedWorkspaceAccount());
        QCOMPARE(boot.mapSyncCount(), 2);
        QVERIFY(!oldEngine || oldEngine->isDisposed());
        NativePreferencesSync* newEngine = boot.mapSyncFor(adminScope.accountNamespace())->engine();
        QVERIFY(newEngine != oldEngine.data());
        // The open workspace is moved to the new engine without being opened again.
        QCOMPARE(f.workspace->inputs.preferencesSync->engine.data(), static_cast<QObject*>(newEngine));
    }

private:
    // The simulator is reached only inside run(), so the result comes back through a captured
    // local.
    long long uploadedRevision(int websiteUserId, const char* kind, const char* key)
    {
        long long revision = 0;
        m_sim->control().run([&](sim::PlatformSimulator& s) {
            revision = sim::preference_sync::revisionOf(s, websiteUserId, kind, key);
        });
        return revision;
    }

    static WebCookie cookieFor(const QString& value) { return simulatorCookie(QStringLiteral("sessionid"), value); }

    SimSession signIn(BootFixture& f, const QString& username) { return signInOnBootPlatform(f, *m_sim, username); }

    // Tests that follow page navigation pass their own route stack; the others leave it null.
    BootScreenState& make(BootFixture& f, RouteStack* routes = nullptr)
    {
        return f.make([&f, routes](BootScreenServices& s) {
            s.routes = routes;
            // The real platform clients and account check, over the simulator.
            s.makePlatformClient = nullptr;
            // The factory below is kept by the boot screen after this callback returns, so it
            // copies a pointer to the gate. The gate is part of the fixture, which must outlive
            // the screen.
            AuthGate* gate = &f.gate;
            s.makeAccountResolver = [gate] { return std::make_unique<SimAccountResolver>(*gate); };
        });
    }

    std::unique_ptr<SimulatorFixture> m_sim;
};

// Runs on a QCoreApplication: the sockets need an event loop, but no window system is required.
QTEST_GUILESS_MAIN(TestBootPlatform)
#include "tst_boot_platform.moc"
