#include "boot/boot_fixture.h"

#include "launcher/launcher_screen_state.h"
#include "prestart/ui/prestart_theme.h"
#include "support/qml/qml_harness.h"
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

const QByteArray bootView = R"(
import QtQuick
import Vantorel.Boot
BootScreenView {
    width: 1000
    height: 720
}
)";

QString textOf(QmlHarness& harness, const QString& name)
{
    QObject* item = harness.find(name);
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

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
    QCoro::Task<QVariantList> load() override { co_return m_menu; }

private:
    QVariantList m_menu;
};

} // namespace

class TestBootViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VantorelConfig::overrideForTesting(bootHost, QList<QSslCertificate>{});
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Desktop();
        qml_register_types_Vantorel_Launcher();
        qml_register_types_Vantorel_Boot();
        QVERIFY(m_themes.ready());
    }
    void cleanupTestCase() { VantorelConfig::overrideForTesting(std::nullopt); }
    void init()
    {
        platformTheme().set(std::nullopt);
        platformWallpaper().set(std::nullopt);
    }

    void themes_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
        QTest::newRow("glass") << "glass";
    }

    void welcomeCard_data() { themes_data(); }
    void welcomeCard()
    {
        QFETCH(QString, theme);
        applyTheme(theme);
        BootFixture f;
        BootScreenState& boot = f.make();
        f.frame();
        QCOMPARE(boot.view(), BootView::welcome);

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
        QMetaObject::invokeMethod(harness.find(QStringLiteral("card-button")), "clicked");
        f.frame();
        QVERIFY(f.flow.isWaiting());
        QVERIFY(isShown(harness, QStringLiteral("boot-splash")));
        f.flow.cancel();
        f.frame();
    }

    void signInErrorCard_data() { themes_data(); }
    void signInErrorCard()
    {
        QFETCH(QString, theme);
        applyTheme(theme);
        BootFixture f;
        finish(f.store.write(AuthGate::hasLoggedInKey, QStringLiteral("1")));
        f.flow.failWith(QStringLiteral("Network unreachable"), PlatformException::Kind::failed);
        BootScreenState& boot = f.make();
        f.frame();
        QCOMPARE(boot.view(), BootView::signInFailed);

        QmlHarness harness(QSize(1000, 720));
        QVERIFY(harness.loadInline(bootView, {{QStringLiteral("bootState"), QVariant::fromValue(&boot)}}));
        QCOMPARE(textOf(harness, QStringLiteral("card-title")),
                 QStringLiteral("Sign in to ") + VantorelConfig::appName());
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
        BootScreenState& boot = f.make([&](BootScreenServices& s) {
            s.makeSidebarCatalogue = [menu] { return std::make_unique<FixedSidebarCatalogue>(menu); };
        });
        f.frame();
        QCOMPARE(boot.view(), BootView::signedIn);

        QmlHarness harness(QSize(1000, 720));
        QVERIFY(harness.loadInline(bootView, {{QStringLiteral("bootState"), QVariant::fromValue(&boot)}}));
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
        QVERIFY(f.workspace);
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
        harness.window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(harness.window()));

        auto* dashboard = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("launcher-option-dashboard")));
        auto* liveMap = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("launcher-option-live-map")));
        QVERIFY(dashboard && liveMap);
        // Tab walks the header, the sidebar and the quick buttons before it reaches the cards.
        for (int presses = 0; presses < 40 && !dashboard->hasActiveFocus(); ++presses)
            QTest::keyClick(harness.window(), Qt::Key_Tab);
        QVERIFY(dashboard->hasActiveFocus());
        const auto ringOf = [](QQuickItem* card) {
            const auto rings = card->findChildren<QQuickItem*>(QStringLiteral("vn-card-focus"));
            return rings.isEmpty() ? nullptr : rings.first();
        };
        QVERIFY(ringOf(dashboard) && ringOf(dashboard)->isVisible());
        QVERIFY(ringOf(liveMap) && !ringOf(liveMap)->isVisible());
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
        LauncherScreenState::Inputs inputs = launcher.inputs();
        inputs.offlineStatus.cachedAssets = 3;
        inputs.offlineStatus.lastSyncAt = f.clock.now();
        launcher.setInputs(inputs);

        QmlHarness harness(QSize(1000, 720));
        QVERIFY(harness.loadInline(bootView, {{QStringLiteral("bootState"), QVariant::fromValue(&boot)}}));
        QVERIFY(harness.waitForFrame());
        auto* liveMap = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("launcher-option-live-map")));
        QVERIFY(liveMap && liveMap->isVisible());
        const QPoint drawn = liveMap->mapToScene(QPointF(liveMap->width() / 2, liveMap->height() / 2)).toPoint();

        // Another card's texts change after that frame, and the press comes before the next one.
        f.clock.advance(std::chrono::minutes(minutesLater));
        inputs.offlineStatus.waiting = waiting;
        launcher.setInputs(inputs);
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
        QCOMPARE(harness.find(QStringLiteral("logout-text"))->property("color").value<QColor>(),
                 VNPalette::ink(column));
        harness.saveScreenshot(theme == QLatin1String("light")       ? QStringLiteral("boot-logout-prompt")
                                   : theme == QLatin1String("glass") ? QStringLiteral("logout-dialog-glass")
                                                                     : QStringLiteral("boot-logout-prompt-dark"));
        // Logging out is drawn in the theme's error colour.
        QCOMPARE(harness.find(QStringLiteral("logout-confirm"))->property("colour").value<QColor>(),
                 QColor::fromRgba(0xFFC0392B));
        QMetaObject::invokeMethod(harness.find(QStringLiteral("logout-confirm")), "clicked");
        f.frame();
        QCOMPARE(boot.view(), BootView::welcome);
        QVERIFY(isShown(harness, QStringLiteral("boot-card")));
    }

private:
    void applyTheme(const QString& theme) { m_themes.apply(theme); }

    ScreenThemes m_themes;
};

QTEST_MAIN(TestBootViews)
#include "tst_boot_views.moc"
