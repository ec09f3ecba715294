/*
 * Loads the boot view into a QML harness on top of a BootScreenState built by a fixture, then
 * checks which named items show, what they say, and what a click, key or mouse press does to that
 * state. A test usually follows one path: apply a theme, seed the fixture, call make(), let a
 * frame pass, then load the view with the state bound as bootState. Seeding comes before make() so
 * that the state starts from it. Many tests repeat per theme through a shared data table. Config
 * override, platform theme and wallpaper live outside the fixture, so they are set or reset around
 * the tests.
 */
#include "boot/boot_fixture.h"

#include "launcher/launcher_screen_state.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/queue/outbound_queue.h"
#include "prestart/ui/prestart_theme.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"

#include <QQuickItem>
#include <QTest>

void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Desktop();
void qml_register_types_Vantorel_Launcher();
void qml_register_types_Vantorel_Boot();

using namespace vantorel;
using namespace vantorel::testing;

namespace {

// The size matches the 1000x720 harness windows, and the home's sidebar being open depends on that
// width. The bootState the view works on is not set here; a test hands it over when it calls
// loadInline.
const QByteArray bootView = R"(
import QtQuick
import Vantorel.Boot
BootScreenView {
    width: 1000
    height: 720
}
)";

// A missing item gives "<missing>", so a comparison fails with a readable text instead of
// dereferencing null. An item that exists but has no text property gives an empty string.
QString textOf(QmlHarness& harness, const QString& name)
{
    QObject* item = harness.find(name);
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// QQuickItem::isVisible is the effective visibility, so an item inside a hidden parent counts as
// hidden. An item that does not exist also counts as not shown, which lets a negated check hold
// for pages that are not created yet. Opacity is not considered.
bool isShown(QmlHarness& harness, const QString& name)
{
    auto* item = qobject_cast<QQuickItem*>(harness.find(name));
    return item && item->isVisible();
}

// A home menu that is there at once.
class FixedSidebarCatalogue : public HomeSidebarCatalogueSource
{
public:
    explicit FixedSidebarCatalogue(QVariantList menu)
        : m_menu(std::move(menu))
    { }
    // The body awaits nothing, so it runs straight through to its result. It returns a copy and
    // leaves the member in place, so a second load gives the same menu.
    QCoro::Task<QVariantList> load() override
    {
        QVariantList menu = m_menu;
        co_return menu;
    }

private:
    QVariantList m_menu;
};

// Writes a synced pre-start cache of `assets` assets into the documents folder the boot screen
// opens, as a sync at `syncedAt` leaves it.
bool writeSyncedCache(const QString& documents, int assets, const QDateTime& syncedAt)
{
    // Starting from an explicit array keeps the value a list even when `assets` is 0. For 4 assets
    // the ids run from 1 to 4 and the references from PS-1 to PS-4.
    Json list = Json::array();
    for (int id = 1; id <= assets; ++id)
        list.push_back(Json{{"id", id}, {"asset_reference", "PS-" + std::to_string(id)}, {"asset_name", "Loader"}});
    // The server time here is fixed and independent of `syncedAt`, which goes to applySnapshot on
    // its own. A test that wants a certain sync age changes only `syncedAt`.
    const Json snapshot{{"server_time", "2026-03-02T08:00:00Z"}, {"user", {{"website_user_id", 42}}}, {"assets", list}};
    // The handle lives only for this call, and the cache built on it is declared later and so
    // destroyed first. Callers run this before make(), so this handle is already gone when the
    // boot state opens the same folder.
    std::unique_ptr<CacheDatabase> database = CacheDatabase::open(documents);
    AssetCache cache(*database);
    // The result goes back to the caller, which wraps it in QVERIFY, so a snapshot that was not
    // applied ends the test before a state is built on it.
    return finish(cache.applySnapshot(SyncSnapshot::fromJson(snapshot), QStringLiteral("\"e1\""),
                                      [] { return true; }, syncedAt));
}

// A completed pre-start saved on the device and not sent yet.
SubmissionToStore savedPrestart(const QString& clientUuid, const QDateTime& completedAt)
{
    // The client UUID goes into both the submission and its payload from the one argument, so the
    // two cannot disagree. Asset 1 exists in any cache that writeSyncedCache fills with at least
    // one asset.
    SubmissionToStore submission;
    submission.assetId = 1;
    submission.clientUuid = clientUuid;
    submission.completedAt = completedAt;
    submission.payload = OrderedJson{{"client_uuid", clientUuid.toStdString()}, {"answers", OrderedJson::array()}};
    return submission;
}

} // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name plus _data,
// whose rows it feeds in one at a time. initTestCase and cleanupTestCase run once around them all,
// and init runs again before every row.
class TestBootViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // This runs before any test or data function, so the rows that build their expected text
        // from VantorelConfig::appName() are made under the same override as the screens they are
        // compared with.
        VantorelConfig::overrideForTesting(bootHost, QList<QSslCertificate>{});
        // The types have to be registered before the first loadInline, because the import of
        // Vantorel.Boot in the inline view is resolved when it loads.
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Desktop();
        qml_register_types_Vantorel_Launcher();
        qml_register_types_Vantorel_Boot();
        // A failure here makes Qt Test skip all the test functions, so none of them runs with
        // themes that are not ready.
        QVERIFY(m_themes.ready());
    }
    // Takes back the override set in initTestCase, so it does not outlast the tests.
    void cleanupTestCase() { VantorelConfig::overrideForTesting(std::nullopt); }
    void init()
    {
        // Both values are reached through free functions and not through the fixture, so a new
        // fixture would not clear them. Resetting them before each row keeps one row's theme or
        // wallpaper from reaching the next; the test body applies its own theme afterwards.
        platformTheme().set(std::nullopt);
        platformWallpaper().set(std::nullopt);
    }

    void themes_data()
    {
        // The theme value does three jobs: it is passed to applyTheme, it ends the screenshot
        // names, and logoutPrompt picks its expected colour by it. A new row therefore also needs
        // a case in logoutPrompt, where any name other than light or dark is taken as glass.
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
        QTest::newRow("glass") << "glass";
    }

    // Qt Test finds data by function name, so each themed test needs its own forwarding slot even
    // though the table is shared.
    void welcomeCard_data() { themes_data(); }
    void welcomeCard()
    {
        QFETCH(QString, theme);
        applyTheme(theme);
        BootFixture f;
        BootScreenState& boot = f.make();
        f.frame();
        // Nothing was stored in the fixture before make(), and that is what leads to the welcome
        // view. signInErrorCard stores the logged-in key first and ends elsewhere.
        QCOMPARE(boot.view(), BootView::welcome);

        // The harness is declared after the fixture and so destroyed first: the view is torn down
        // while the fixture behind its state still exists. The other tests keep this order too.
        QmlHarness harness(QSize(1000, 720));
        QVERIFY(harness.loadInline(bootView, {{QStringLiteral("bootState"), QVariant::fromValue(&boot)}}));
        QVERIFY(isShown(harness, QStringLiteral("boot-card")));
        QVERIFY(!isShown(harness, QStringLiteral("boot-splash")));
        QCOMPARE(textOf(harness, QStringLiteral("card-title")),
                 QStringLiteral("Welcome to ") + VantorelConfig::appName());
        QCOMPARE(textOf(harness, QStringLiteral("card-message")),
                 QStringLiteral("Sign in to use %1 on this device.").arg(VantorelConfig::appName()));
        QVERIFY(!isShown(harness, QStringLiteral("card-detail")));
        harness.saveScreenshot(QStringLiteral("boot-welcome-") + theme);

        // The card's button runs the sign-in.
        f.flow.waitForTest();
        // This emits the button's signal directly, without a mouse event, so it checks the wiring
        // and not the hit area. The flow was told to wait beforehand, which holds the sign-in open
        // long enough to see the splash.
        QMetaObject::invokeMethod(harness.find(QStringLiteral("card-button")), "clicked");
        f.frame();
        QVERIFY(f.flow.isWaiting());
        QVERIFY(isShown(harness, QStringLiteral("boot-splash")));
        // Ends the sign-in that is still waiting and gives it a frame to unwind before the harness
        // and the fixture go out of scope.
        f.flow.cancel();
        f.frame();
    }

    void kioskEnrolmentPage_data() { themes_data(); }
    void kioskEnrolmentPage()
    {
        QFETCH(QString, theme);
        applyTheme(theme);
        BootFixture f;
        BootScreenState& boot = f.make();
        f.frame();
        QmlHarness harness(QSize(1000, 720));
        QVERIFY(harness.loadInline(bootView, {{QStringLiteral("bootState"), QVariant::fromValue(&boot)}}));
        QVERIFY(!isShown(harness, QStringLiteral("boot-kiosk-enrolment")));

        boot.openKioskEnrolment();
        // No frame runs between opening the page and this check, so the view must follow the
        // state's change at once through its bindings.
        QVERIFY(isShown(harness, QStringLiteral("boot-kiosk-enrolment")));
        QVERIFY(!isShown(harness, QStringLiteral("boot-card")));
        QVERIFY(isShown(harness, QStringLiteral("kiosk-enrolment-workspace")));
        QObject* bar = harness.find(QStringLiteral("kiosk-enrolment-app-bar"));
        QVERIFY(bar);
        QCOMPARE(bar->property("title").toString(), QStringLiteral("Set up this screen"));
        QObject* back = harness.find(QStringLiteral("kiosk-enrolment-back"));
        QVERIFY(back);
        QCOMPARE(back->property("tooltip").toString(), QStringLiteral("Back to sign in"));
        harness.saveScreenshot(QStringLiteral("boot-kiosk-enrolment-") + theme);

        // Its back button returns to the welcome card.
        QMetaObject::invokeMethod(back, "clicked");
        QVERIFY(!isShown(harness, QStringLiteral("boot-kiosk-enrolment")));
        QVERIFY(isShown(harness, QStringLiteral("boot-card")));
        QCOMPARE(boot.view(), BootView::welcome);
    }

    void signInErrorCard_data() { themes_data(); }
    void signInErrorCard()
    {
        QFETCH(QString, theme);
        applyTheme(theme);
        BootFixture f;
        // The logged-in key alone, without the full stored sign-in, makes the state try to sign in
        // by itself. Together with the failing flow set up next, it reaches signInFailed with no
        // click. Both must be in place before make().
        finish(f.store.write(AuthGate::hasLoggedInKey, QStringLiteral("1")));
        f.flow.failWith(QStringLiteral("Network unreachable"), PlatformException::Kind::failed);
        BootScreenState& boot = f.make();
        f.frame();
        QCOMPARE(boot.view(), BootView::signInFailed);

        QmlHarness harness(QSize(1000, 720));
        QVERIFY(harness.loadInline(bootView, {{QStringLiteral("bootState"), QVariant::fromValue(&boot)}}));
        QCOMPARE(textOf(harness, QStringLiteral("card-title")),
                 QStringLiteral("Sign in to ") + VantorelConfig::appName());
        // Only the start of the friendly message is pinned here. The flow's own error text belongs
        // in card-detail, which the welcome card keeps hidden.
        QVERIFY(textOf(harness, QStringLiteral("card-message")).startsWith(QStringLiteral("Couldn't reach ")));
        QVERIFY(isShown(harness, QStringLiteral("card-detail")));
        QCOMPARE(textOf(harness, QStringLiteral("card-detail")), QStringLiteral("Network unreachable"));
        harness.saveScreenshot(QStringLiteral("boot-sign-in-error-") + theme);
    }

    void nativeHome_data() { themes_data(); }
    void nativeHome()
    {
        QFETCH(QString, theme);
        applyTheme(theme);
        BootFixture f;
        f.storeSignedIn();
        // The superuser flag is set before make() so that the access refresh below, which must
        // report success, finds it on the account. The full set of cards is checked only after
        // that refresh.
        f.prepared.account.isSuperuser = true;
        BootScreenState& boot = f.make();
        f.frame();
        QVERIFY(finish(boot.refreshNativeWorkspaceAccess()));
        QCOMPARE(boot.view(), BootView::signedIn);

        QmlHarness harness(QSize(1000, 720));
        QVERIFY(harness.loadInline(bootView, {{QStringLiteral("bootState"), QVariant::fromValue(&boot)}}));
        QVERIFY(isShown(harness, QStringLiteral("boot-home")));
        QVERIFY(!isShown(harness, QStringLiteral("boot-workspace")));
        QVERIFY(isShown(harness, QStringLiteral("desktop-home-sidebar"))); // 1000 wide: open
        // QVERIFY2 prints the key of the first card that is not shown; a plain QVERIFY in a loop
        // would not tell which one it was.
        for (const QString& key :
             {QStringLiteral("launcher-option-dashboard"), QStringLiteral("launcher-option-live-map"),
              QStringLiteral("launcher-option-asset-control"), QStringLiteral("launcher-option-maintenance"),
              QStringLiteral("launcher-option-apps"), QStringLiteral("launcher-option-prestarts"),
              QStringLiteral("launcher-option-install-tracker")})
            QVERIFY2(isShown(harness, key), qPrintable(key));
        harness.saveScreenshot(QStringLiteral("boot-native-home-") + theme);

        // The sidebar toggle hides the menu; a card opens its page in the web workspace.
        QMetaObject::invokeMethod(harness.find(QStringLiteral("launcher-sidebar-toggle")), "clicked");
        QVERIFY(!isShown(harness, QStringLiteral("desktop-home-sidebar")));
        // Cards emit tapped where buttons emit clicked. invokeMethod only returns false for a name
        // it cannot find, and that result is not read here, so the visibility checks that follow
        // are what prove the tap worked.
        QMetaObject::invokeMethod(harness.find(QStringLiteral("launcher-option-apps")), "tapped");
        f.frame();
        QVERIFY(!isShown(harness, QStringLiteral("boot-home")));
        QVERIFY(isShown(harness, QStringLiteral("boot-workspace")));
    }

    void homeSidebarListsTheMenu()
    {
        applyTheme(QStringLiteral("light"));
        BootFixture f;
        f.storeSignedIn();
        // A menu section is a name with a list of pages, and a page is a title with a url. The url
        // also ends the sidebar item's object name, so /drivers/ is found as
        // home-sidebar-page-/drivers/.
        const auto page = [](const QString& title, const QString& url) {
            return QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("url"), url}};
        };
        const QVariantList menu{
            QVariantMap{{QStringLiteral("name"), QStringLiteral("Fleet")},
                        {QStringLiteral("pages"),
                         QVariantList{page(QStringLiteral("Assets"), QStringLiteral("/assets/")),
                                      page(QStringLiteral("Drivers"), QStringLiteral("/drivers/"))}}},
            QVariantMap{{QStringLiteral("name"), QStringLiteral("Safety")},
                        {QStringLiteral("pages"),
                         QVariantList{page(QStringLiteral("Pre-starts"), QStringLiteral("/prestarts/"))}}}};
        // The callback replaces the sidebar's source among the services the state is made with.
        // The factory captures the menu by value, so it does not depend on this function's local
        // however late it is called.
        BootScreenState& boot = f.make([&](BootScreenServices& s) {
            s.makeSidebarCatalogue = [menu] { return std::make_unique<FixedSidebarCatalogue>(menu); };
        });
        f.frame();
        QCOMPARE(boot.view(), BootView::signedIn);

        QmlHarness harness(QSize(1000, 720));
        QVERIFY(harness.loadInline(bootView, {{QStringLiteral("bootState"), QVariant::fromValue(&boot)}}));
        // The sidebar fills only after its menu has loaded, so the test lets that work run and a
        // frame be drawn before it expects the loading item gone and the pages shown.
        f.frame();
        QVERIFY(harness.waitForFrame());
        QVERIFY(isShown(harness, QStringLiteral("desktop-home-sidebar")));
        QVERIFY(!isShown(harness, QStringLiteral("sidebar-loading")));
        for (const QString& url :
             {QStringLiteral("/assets/"), QStringLiteral("/drivers/"), QStringLiteral("/prestarts/")})
            QVERIFY2(isShown(harness, QStringLiteral("home-sidebar-page-") + url), qPrintable(url));
        QCOMPARE(textOf(harness, QStringLiteral("home-sidebar-page-/prestarts/")), QStringLiteral("Pre-starts"));
        harness.saveScreenshot(QStringLiteral("home-sidebar-menu"));

        // A page of the menu opens in the web workspace, on the platform origin.
        QMetaObject::invokeMethod(harness.find(QStringLiteral("home-sidebar-page-/drivers/")), "clicked");
        f.frame();
        QVERIFY(isShown(harness, QStringLiteral("boot-workspace")));
        // Checked before the recorded calls are read through it, so a workspace that was never
        // made fails here instead of crashing.
        QVERIFY(f.workspace);
        // The url starts with a slash, so resolving it replaces the whole path of bootOrigin and
        // keeps its scheme and host. The workspace must be given the absolute address, not the
        // bare /drivers/.
        const QString opened = QStringLiteral("from home: open ")
            + QUrl(bootOrigin).resolved(QUrl(QStringLiteral("/drivers/"))).toString();
        QVERIFY2(f.workspace->calls.contains(opened), qPrintable(f.workspace->calls.join(QLatin1Char('\n'))));
    }

    void keyboardReachesAndOpensTheHomesCards()
    {
        applyTheme(QStringLiteral("light"));
        BootFixture f;
        f.storeSignedIn();
        BootScreenState& boot = f.make();
        f.frame();
        QmlHarness harness(QSize(1000, 720));
        QVERIFY(harness.loadInline(bootView, {{QStringLiteral("bootState"), QVariant::fromValue(&boot)}}));
        QVERIFY(isShown(harness, QStringLiteral("boot-home")));
        // Activation is only a request and completes later. Items get active focus only in an
        // active window, so the key presses below would prove nothing without the wait that
        // follows.
        harness.window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(harness.window()));

        auto* dashboard = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("launcher-option-dashboard")));
        auto* liveMap = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("launcher-option-live-map")));
        QVERIFY(dashboard && liveMap);
        // Tab walks the header, the sidebar and the quick buttons before it reaches the cards.
        for (int presses = 0; presses < 40 && !dashboard->hasActiveFocus(); ++presses)
            QTest::keyClick(harness.window(), Qt::Key_Tab);
        // The loop stops after 40 presses, so a focus chain that never reaches the card fails here
        // instead of hanging the test.
        QVERIFY(dashboard->hasActiveFocus());
        // Looks the ring up by object name below the card and gives null when there is none.
        // Callers test for null before asking whether it is visible.
        const auto ringOf = [](QQuickItem* card) {
            const auto rings = card->findChildren<QQuickItem*>(QStringLiteral("vn-card-focus"));
            return rings.isEmpty() ? nullptr : rings.first();
        };
        QVERIFY(ringOf(dashboard) && ringOf(dashboard)->isVisible());
        QVERIFY(ringOf(liveMap) && !ringOf(liveMap)->isVisible());
        // One Tab must move both the focus and the ring to the next card, and Backtab must bring
        // them back. This fixes the order of the first two cards as well as the drawing of the
        // ring.
        QTest::keyClick(harness.window(), Qt::Key_Tab);
        QVERIFY(liveMap->hasActiveFocus());
        QVERIFY(!ringOf(dashboard)->isVisible() && ringOf(liveMap)->isVisible());
        QTest::keyClick(harness.window(), Qt::Key_Backtab);
        QVERIFY(dashboard->hasActiveFocus());
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("home-light-focus"));

        // Enter opens the focused card's page in the web workspace.
        QTest::keyClick(harness.window(), Qt::Key_Return);
        f.frame();
        QVERIFY(!isShown(harness, QStringLiteral("boot-home")));
        QVERIFY(isShown(harness, QStringLiteral("boot-workspace")));
    }

    void aPressLandsOnTheCardDrawnUnderItWhileTheHomeChanges_data()
    {
        // Each row changes one thing only: the first moves the clock by 2 minutes with nothing
        // waiting, the second puts 1 pre-start in the queue count with the clock standing still.
        QTest::addColumn<int>("waiting");
        QTest::addColumn<int>("minutesLater");
        QTest::newRow("the pre-starts card's sync age moves on") << 0 << 2;
        QTest::newRow("a pre-start starts waiting to upload") << 1 << 0;
    }

    void aPressLandsOnTheCardDrawnUnderItWhileTheHomeChanges()
    {
        QFETCH(int, waiting);
        QFETCH(int, minutesLater);
        applyTheme(QStringLiteral("light"));
        BootFixture f;
        f.storeSignedIn();
        BootScreenState& boot = f.make();
        f.frame();
        LauncherScreenState& launcher = *boot.launcher();
        // This is a local copy that is edited and set back as a whole. It is kept for the second
        // change below, so that change alters only the waiting count and leaves the assets and
        // sync time as they were.
        LauncherScreenState::Inputs inputs = launcher.inputs();
        inputs.offlineStatus.cachedAssets = 3;
        // Using the fixture's own clock makes the sync age start at zero, so moving that clock
        // later is what changes the card's text.
        inputs.offlineStatus.lastSyncAt = f.clock.now();
        launcher.setInputs(inputs);

        QmlHarness harness(QSize(1000, 720));
        QVERIFY(harness.loadInline(bootView, {{QStringLiteral("bootState"), QVariant::fromValue(&boot)}}));
        QVERIFY(harness.waitForFrame());
        auto* liveMap = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("launcher-option-live-map")));
        QVERIFY(liveMap && liveMap->isVisible());
        // The centre is taken from the frame already drawn and kept as a plain point. It must be
        // computed before the change, since asking the card afterwards could follow it to a new
        // place.
        const QPoint drawn = liveMap->mapToScene(QPointF(liveMap->width() / 2, liveMap->height() / 2)).toPoint();

        // Another card's texts change after that frame, and the press comes before the next one.
        f.clock.advance(std::chrono::minutes(minutesLater));
        inputs.offlineStatus.waiting = waiting;
        launcher.setInputs(inputs);
        // A real mouse press goes to whatever lies at that point, unlike an emitted signal. No
        // frame is awaited after setInputs, so if the new text shifted the cards, the press would
        // reach the wrong one and the live map call would be missing.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, drawn);
        f.frame();
        QVERIFY(f.workspace);
        QVERIFY2(f.workspace->calls.contains(QStringLiteral("from home: live map")),
                 qPrintable(f.workspace->calls.join(QLatin1Char('\n'))));
        QVERIFY(!isShown(harness, QStringLiteral("boot-home")));
    }

    void logoutPrompt_data() { themes_data(); }
    void logoutPrompt()
    {
        QFETCH(QString, theme);
        applyTheme(theme);
        BootFixture f;
        f.storeSignedIn();
        // With no confirmLogout service the question is asked by the view's own dialog, which is
        // what this test looks at.
        BootScreenState& boot = f.make([](BootScreenServices& s) { s.confirmLogout = nullptr; });
        f.frame();
        QmlHarness harness(QSize(1000, 720));
        QVERIFY(harness.loadInline(bootView, {{QStringLiteral("bootState"), QVariant::fromValue(&boot)}}));
        QVERIFY(!isShown(harness, QStringLiteral("boot-logout")));
        QMetaObject::invokeMethod(harness.find(QStringLiteral("launcher-logout")), "clicked");
        settle();
        QVERIFY(isShown(harness, QStringLiteral("boot-logout")));
        QCOMPARE(
            textOf(harness, QStringLiteral("logout-text")),
            QStringLiteral("You will need to sign in again to use %1 on this device.").arg(VantorelConfig::appName()));
        // The body is drawn in the card's own ink, not in a grey from outside the card.
        const VNColumn column = theme == QLatin1String("light") ? VNColumn::light
            : theme == QLatin1String("dark")                    ? VNColumn::dark
                                                                : VNColumn::glass;
        // The text's property is spelled color, while the button below uses colour. A misspelt
        // name would give an invalid colour that fails the comparison.
        QCOMPARE(harness.find(QStringLiteral("logout-text"))->property("color").value<QColor>(),
                 VNPalette::ink(column));
        harness.saveScreenshot(theme == QLatin1String("light")       ? QStringLiteral("boot-logout-prompt")
                                   : theme == QLatin1String("glass") ? QStringLiteral("logout-dialog-glass")
                                                                     : QStringLiteral("boot-logout-prompt-dark"));
        // Logging out is drawn in the theme's error colour.
        QCOMPARE(harness.find(QStringLiteral("logout-confirm"))->property("colour").value<QColor>(),
                 QColor::fromRgba(0xFFC0392B));
        // Confirming must do more than close the dialog: the state goes back to welcome and the
        // card replaces the home.
        QMetaObject::invokeMethod(harness.find(QStringLiteral("logout-confirm")), "clicked");
        f.frame();
        QCOMPARE(boot.view(), BootView::welcome);
        QVERIFY(isShown(harness, QStringLiteral("boot-card")));
    }

    // After a sync the pre-start card reads the cache's asset count and the sync's age from the
    // device's own stores.
    void homeShowsTheSyncedPrestartCache_data() { themes_data(); }
    void homeShowsTheSyncedPrestartCache()
    {
        QFETCH(QString, theme);
        applyTheme(theme);
        BootFixture f;
        f.storeSignedIn();
        // The sync time is 5 * 60 = 300 seconds before the fixture's clock, which the card must
        // show as 5 min. The cache is written before make() so that the state finds it on its
        // first read.
        QVERIFY(writeSyncedCache(f.documents.path(), 4, f.clock.now().addSecs(-5 * 60)));
        BootScreenState& boot = f.make();
        f.frame();
        QCOMPARE(boot.view(), BootView::signedIn);
        // The cache reads on its own worker.
        QVERIFY(QTest::qWaitFor([&] {
            // Each poll runs a frame so that the worker's result can reach the state. lastSyncAt
            // stays empty until then, which makes it the sign that the cache has been read.
            f.frame();
            return boot.offlineStatus().lastSyncAt.has_value();
        }));
        QCOMPARE(boot.offlineStatus().cachedAssets, 4);

        QmlHarness harness(QSize(1000, 720));
        QVERIFY(harness.loadInline(bootView, {{QStringLiteral("bootState"), QVariant::fromValue(&boot)}}));
        QVERIFY(harness.waitForFrame());
        QVERIFY(isShown(harness, QStringLiteral("launcher-option-prestarts-subtitle")));
        QCOMPARE(textOf(harness, QStringLiteral("launcher-option-prestarts-subtitle")),
                 QStringLiteral("4 assets  \u00B7  synced 5 min ago"));
        harness.saveScreenshot(QStringLiteral("home-prestart-synced-") + theme);
        // The sweep goes through the themes by itself, so it runs in the light row only and is not
        // repeated for the others.
        if (theme != QLatin1String("light"))
            return;
        // The home as a person reads it, at every width and in every theme.
        const QStringList found = m_themes.sweep(harness, {QStringLiteral("home with a synced pre-start cache")},
                                                 QStringLiteral("home-prestart-synced"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The confirmation counts what the queue holds when it is asked, not what the home last read:
    // a pre-start saved after the home's status still counts, and an uploaded one does not.
    void logoutCountsThePrestartsTheQueueHoldsNow_data()
    {
        // The dialog must count saved minus uploaded: 3 saved and 1 sent leaves 2. The rows cover
        // none, one and several because the sentence and its pronouns change with the count, and
        // so does the button, which says "Log out anyway" as soon as anything is left.
        QTest::addColumn<int>("saved");
        QTest::addColumn<int>("uploaded");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("confirm");
        const QString none =
            QStringLiteral("You will need to sign in again to use %1 on this device.").arg(VantorelConfig::appName());
        QTest::newRow("none saved") << 0 << 0 << none << "Log out";
        QTest::newRow("one saved") << 1 << 0
                                   << "One completed pre-start is still saved on this device and has not uploaded yet. "
                                      "It stays on the device and will upload once there is signal, but nobody can "
                                      "see it until then."
                                   << "Log out anyway";
        QTest::newRow("three saved, one of them sent")
            << 3 << 1
            << "2 completed pre-starts are still saved on this device and have not uploaded yet. They stay on the "
               "device and will upload once there is signal, but nobody can see them until then."
            << "Log out anyway";
    }

    void logoutCountsThePrestartsTheQueueHoldsNow()
    {
        QFETCH(int, saved);
        QFETCH(int, uploaded);
        QFETCH(QString, text);
        QFETCH(QString, confirm);
        applyTheme(QStringLiteral("light"));
        BootFixture f;
        f.storeSignedIn();
        QVERIFY(writeSyncedCache(f.documents.path(), 2, f.clock.now()));
        BootScreenState& boot = f.make([](BootScreenServices& s) { s.confirmLogout = nullptr; });
        f.frame();
        // The home has read its status (the cache reads on its own worker) before anything is saved.
        QVERIFY(QTest::qWaitFor([&] {
            f.frame();
            return boot.offlineStatus().lastSyncAt.has_value();
        }));
        // Pins the starting point: the home's status has been read and holds no pending pre-start,
        // so any count in the dialog comes from what is queued below.
        QCOMPARE(boot.offlineStatus().pending, 0);
        // The queue is taken from the boot state itself, so the rows land in the very store the
        // state hands out.
        const BootScreenState::OfflineStores stores = finish(boot.offlineStores());
        QVERIFY(stores.queue);
        // The ids differ only in their last digit, so i has to stay below 10 for them to keep the
        // length of a UUID.
        for (int i = 0; i < saved; ++i)
            stores.queue->enqueueSubmission(
                savedPrestart(QStringLiteral("5b1f0c1e-0000-4000-8000-00000000000%1").arg(i), f.clock.now()));
        // The ids are built the same way as above, so the first ones saved are those marked as
        // sent. With 3 saved and 1 uploaded, id 0 is sent while 1 and 2 remain. A row must not
        // upload more than it saves.
        for (int i = 0; i < uploaded; ++i)
            stores.queue->markSubmissionUploaded(QStringLiteral("5b1f0c1e-0000-4000-8000-00000000000%1").arg(i), {},
                                                 100 + i);

        QmlHarness harness(QSize(1000, 720));
        QVERIFY(harness.loadInline(bootView, {{QStringLiteral("bootState"), QVariant::fromValue(&boot)}}));
        QMetaObject::invokeMethod(harness.find(QStringLiteral("launcher-logout")), "clicked");
        f.frame();
        QVERIFY(isShown(harness, QStringLiteral("boot-logout")));
        QCOMPARE(textOf(harness, QStringLiteral("logout-text")), text);
        QCOMPARE(harness.find(QStringLiteral("logout-confirm"))->property("text").toString(), confirm);
        // The sweep covers only the single pre-start row, whose text is one of the two long ones.
        if (saved == 1) {
            // The longer text as a person reads it over the dimmed home, which the dialog covers.
            const ScreenCheckRules rules{QStringLiteral("log-out confirmation with a pre-start saved"), {},
                                         {QStringLiteral("boot-home"), QStringLiteral("desktop-home-sidebar"),
                                          QStringLiteral("launcher-sidebar-toggle")}};
            const QStringList found = m_themes.sweep(harness, rules, QStringLiteral("logout-prestart-waiting"));
            QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        }

        // Cancel keeps the person signed in on the home.
        QVERIFY(harness.tap(QStringLiteral("logout-cancel")));
        // Gives the cancelled question a frame to finish before the test checks that nothing else
        // changed.
        f.frame();
        QVERIFY(!isShown(harness, QStringLiteral("boot-logout")));
        QCOMPARE(boot.view(), BootView::signedIn);
        QVERIFY(isShown(harness, QStringLiteral("boot-home")));
    }

private:
    void applyTheme(const QString& theme) { m_themes.apply(theme); }

    // One instance serves all tests, which is why its readiness is checked once in initTestCase.
    ScreenThemes m_themes;
};

// The generated main creates the application object before the test object, so m_themes is built
// with an application running. The moc file is included after the class because Q_OBJECT is used
// in a source file and the generated code needs the full definition.
QTEST_MAIN(TestBootViews)
#include "tst_boot_views.moc"
