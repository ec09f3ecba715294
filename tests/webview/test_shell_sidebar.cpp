/*
 * Checks the rules for the navigation sidebar and the assistant sidebar: when each may be shown,
 * how the assistant's width is settled and where its links lead. Window ids and widths are passed
 * in as plain numbers, so no real window is laid out. Page states are fed in through the fixture's
 * page hosts, and the shell is then asked what it would show. Choices are remembered per shell,
 * which is why some tests need a fresh fixture.
 */
#include "webview_test_registry.h"

#include "platform/url_launcher.h"
#include "shell_fixture.h"

#include <QTest>

namespace vantorel {

using testing::FakePageHost;
using testing::page;
using testing::ShellFixture;

namespace {

// Stands in for the system launcher: it keeps each address in order and reports success, so no
// outside program is started during a test.
class RecordingLauncher : public UrlLauncher
{
public:
    QList<QUrl> launched;
    bool launch(const QUrl& address) override
    {
        launched.append(address);
        return true;
    }
};

} // namespace

class ShellSidebarTest : public QObject
{
    Q_OBJECT

private slots:
    void narrowWindowStartsClosedAndKeepsTheChoice()
    {
        ShellFixture f;
        f.start();
        QVERIFY(!f.shell->isDesktopNativeSidebarOpen(0, 700.0));
        QVERIFY(f.shell->isDesktopNativeSidebarOpen(0, 800.0));
        // The toggle flips what is showing at the given width. At 700 the sidebar is closed by
        // default, so this opens it, and the choice then holds at 1400 as well.
        f.shell->toggleDesktopNativeSidebar(0, 700.0);
        QVERIFY(f.shell->isDesktopNativeSidebarOpen(0, 700.0));
        QVERIFY(f.shell->isDesktopNativeSidebarOpen(0, 1400.0));
        // A fresh shell is needed because the first one already holds an explicit choice that
        // hides the default.
        ShellFixture g;
        g.start();
        g.shell->toggleDesktopNativeSidebar(0, 800.0);
        QVERIFY(!g.shell->isDesktopNativeSidebarOpen(0, 800.0));
    }

    void sidebarAvailability_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("catalogue");
        QTest::addColumn<bool>("available");
        QTest::newRow("loading sign-in page") << "/login/" << true << true << false;
        QTest::newRow("loading exchange with a token") << "/app-exchange/?token=x" << true << true << false;
        // While a page loads, a known catalogue is enough to keep the sidebar up, except on
        // sign-in and exchange addresses. Once loading ends, the page's own header has to be
        // ready, so the last row is refused despite its catalogue.
        QTest::newRow("loading page, catalogue known") << "/map-view/" << true << true << true;
        QTest::newRow("loading page, no catalogue") << "/map-view/" << true << false << false;
        QTest::newRow("loaded page without ready header") << "/map-view/" << false << true << false;
    }
    void sidebarAvailability()
    {
        QFETCH(QString, path);
        QFETCH(bool, loading);
        QFETCH(bool, catalogue);
        QFETCH(bool, available);
        ShellFixture f;
        f.start();
        if (catalogue)
            f.shell->setNavigationCatalog(QStringLiteral("primary"), Json{{"version", 1}});
        WebviewPageStatus status;
        status.loading = loading;
        status.url = page(path);
        f.pageOf(QStringLiteral("0"))->report(status);
        QCOMPARE(f.shell->desktopNativeSidebarAvailable(f.shell->selected().get()), available);
    }

    void readyHeaderAndNativeTabsMakeItAvailable()
    {
        ShellFixture f;
        WebviewShellConfig config;
        config.builders.liveMap = [] { return nullptr; };
        f.start(config);
        DesktopWebChromeState ready;
        ready.ready = true;
        // No catalogue is set in this test, so the ready header alone makes the sidebar available.
        f.pageOf(QStringLiteral("0"))->options().callbacks.onDesktopChromeChanged(ready);
        QVERIFY(f.shell->desktopNativeSidebarAvailable(f.shell->selected().get()));
        f.shell->openNativeMapTab();
        QVERIFY(f.shell->desktopNativeSidebarAvailable(f.shell->selected().get()));
        // A native map tab has no web page of its own, so the menu is given the /map/ address as
        // its current place.
        QCOMPARE(f.shell->mobileMenuCurrentUrl(f.shell->selected().get()), std::optional<QUrl>(page("/map/")));
        QVERIFY(!f.shell->desktopNativeSidebarAvailable(nullptr));
    }

    void assistantOnlyInItsWindowAndNeverOverIsolatedTabs()
    {
        ShellFixture f;
        WebviewShellConfig config;
        config.assistantAvailable = true;
        f.start(config);
        f.shell->showAssistant(0);
        QVERIFY(f.shell->aiSidebarVisibleIn(0, f.shell->selected().get()));
        QVERIFY(!f.shell->aiSidebarVisibleIn(3, f.shell->selected().get()));
        WebviewShellState::MakeTabOptions options;
        options.profile = WebSessionProfile::isolated(QStringLiteral("isolated-a"), 9, QStringLiteral("Ann"),
                                                      std::nullopt, 0xFFE67E22);
        // The tab is built but never added to the shell; the visibility rule looks only at the tab
        // it is handed.
        const auto isolated = f.shell->makeTab(options);
        QVERIFY(!f.shell->aiSidebarVisibleIn(0, isolated.get()));
        // Withdrawing the assistant hides it in the window where it was shown, without a separate
        // call to close it.
        f.shell->onAiSidebarAvailabilityChanged(false);
        QVERIFY(!f.shell->aiSidebarVisibleIn(0, f.shell->selected().get()));
        QVERIFY(!f.shell->canUseNativeAi());
    }

    void assistantWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("stored");
        QTest::newRow("too wide") << 2000.0 << 1100.0;
        QTest::newRow("too narrow") << 100.0 << 340.0;
        // NaN compares false with both bounds, so clamping alone would not catch it; the expected
        // result is the fixed width 430.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 430.0;
        QTest::newRow("within bounds") << 512.0 << 512.0;
    }
    void assistantWidth()
    {
        QFETCH(double, width);
        QFETCH(double, stored);
        ShellFixture f;
        f.start();
        f.shell->commitAiSidebarWidth(width);
        QCOMPARE(f.shell->aiSidebarWidth(), stored);
    }

    void savedWidthReportsRules()
    {
        ShellFixture f;
        f.start();
        // A reported width this close to the current one leaves 430 in place, while the clearly
        // different 600 is taken over.
        f.shell->onAiSidebarSavedWidthReported(430.6);
        QCOMPARE(f.shell->aiSidebarWidth(), 430.0);
        f.shell->onAiSidebarSavedWidthReported(600);
        QCOMPARE(f.shell->aiSidebarWidth(), 600.0);
        // A width committed here takes precedence from now on: neither the reported 800 nor the
        // preferred 900 replaces 500, and the sidebar remains undocked.
        f.shell->commitAiSidebarWidth(500);
        f.shell->onAiSidebarSavedWidthReported(800);
        f.shell->applyAssistantPreferences(true, 900);
        QCOMPARE(f.shell->aiSidebarWidth(), 500.0);
        QVERIFY(!f.shell->aiSidebarDocked());
    }

    void assistantLinks()
    {
        ShellFixture f;
        RecordingLauncher launcher;
        WebviewShellConfig config;
        config.builders.mapRequest = [](const NativeMapTabRequest&) -> QObject* { return nullptr; };
        // The shell is built by hand instead of through start so that the recording launcher can
        // be passed in; the other services are the fixture's own.
        f.shell = std::make_unique<WebviewShellState>(
            config, WebviewShellServices{&f.clock, &f.pages, &f.frames, &f.messages, f.store, &launcher, {}});
        f.shell->openAiSidebarLink(QUrl(QStringLiteral("https://elsewhere.test/doc")));
        QCOMPARE(launcher.launched, QList<QUrl>{QUrl(QStringLiteral("https://elsewhere.test/doc"))});
        f.shell->openAiSidebarLink(QUrl(QStringLiteral("mailto:help@elsewhere.test")));
        // The count is still 1, so the mail address was not passed to the launcher, unlike the web
        // address before it.
        QCOMPARE(launcher.launched.size(), 1);
        // Addresses on the shell's own origin stay inside it: the map link becomes a native map
        // tab and /jobs/ a web tab. With the start-up tab that makes three.
        f.shell->openAiSidebarLink(page("/map/?asset_id=5"));
        QVERIFY(f.shell->selected()->isNativeMap);
        f.shell->openAiSidebarLink(page("/jobs/"));
        QCOMPARE(f.shell->selected()->targetUrl, std::optional<QUrl>(page("/jobs/")));
        QCOMPARE(f.shell->openTabCount(), 3);
    }
};

static testing::RegisterWebviewTest<ShellSidebarTest> registerSidebar;

} // namespace vantorel

#include "test_shell_sidebar.moc"
