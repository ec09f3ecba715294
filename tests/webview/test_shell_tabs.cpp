/*
 * Checks the rules by which the shell opens, reuses, selects and closes tabs, using fake page
 * hosts and no window. A test builds a configuration, starts the fixture, calls the shell as the
 * interface would and reads back its tabs, layout, selection history and revision number. Native
 * tabs depend on builders in the configuration; those used here return null, since the tests look
 * at tab records and not at screens. Work the shell puts off until after a frame happens only when
 * the test calls frame(), so checks before and after that call fix the timing.
 */
#include "webview_test_registry.h"

#include "maintenance/maintenance_tab_request.h"
#include "shell_fixture.h"

#include <QTest>

namespace vantorel {

using testing::FakePageHost;
using testing::page;
using testing::ShellFixture;

class ShellTabsTest : public QObject
{
    Q_OBJECT

private slots:
    void startsWithHomeTab()
    {
        ShellFixture f;
        f.start();
        QCOMPARE(f.shell->openTabCount(), 1);
        // Without a start address the first tab, with id "0", is remembered as the startup home.
        // The second fixture gives an address, so its first tab opens there and no home id is
        // kept.
        QCOMPARE(f.shell->startupHomeId(), std::optional<QString>(QStringLiteral("0")));
        QCOMPARE(f.pages.made.size(), size_t(1));
        ShellFixture g;
        WebviewShellConfig config;
        config.initialUrl = page("/fleet/");
        g.start(config);
        QCOMPARE(g.shell->startupHomeId(), std::nullopt);
        QCOMPARE(g.pages.made.front()->options().initialUrl, std::optional<QUrl>(page("/fleet/")));
    }

    void sameAddressTwiceGivesTwoTabs()
    {
        ShellFixture f;
        f.start();
        // Web tabs are not matched by address. The start tab is "0", so these become "1" and "2",
        // and the newest one is selected.
        f.shell->openTab(page("/fleet/"));
        f.shell->openTab(page("/fleet/"));
        QCOMPARE(f.shell->openTabCount(), 3);
        QCOMPARE(f.shell->selectedTabId(), std::optional<QString>(QStringLiteral("2")));
        QCOMPARE(f.shell->layout(0).focusedPane().tabs,
                 (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
    }

    void idsKeepCountingAfterClose()
    {
        ShellFixture f;
        f.start();
        f.shell->openTab(page("/a/"));
        f.shell->openTab(page("/b/"));
        f.shell->closeTabInWorkspace(f.shell->tab(QStringLiteral("2")));
        // Ids are not handed out again: after "2" is closed the next tab is "3", which leaves "0",
        // "1" and "3". A reused id could make stored references to the closed tab point to a new
        // one.
        f.shell->openTab(page("/c/"));
        QCOMPARE(f.shell->selectedTabId(), std::optional<QString>(QStringLiteral("3")));
        QCOMPARE(f.shell->allTabs().size(), size_t(3));
    }

    void selectionHistory_data()
    {
        QTest::addColumn<QStringList>("selections");
        QTest::addColumn<QStringList>("history");
        // History records the tab being left, not the one being entered. Starting on "0",
        // selecting "1" records "0", going back records "1", and selecting "1" again records "0".
        QTest::newRow("back and forth") << QStringList{"1", "0", "1"} << QStringList{"0", "1", "0"};
        QTest::newRow("reselecting the selected tab") << QStringList{"0", "0"} << QStringList{};
        QTest::newRow("unknown id") << QStringList{"9"} << QStringList{};
    }
    void selectionHistory()
    {
        QFETCH(QStringList, selections);
        QFETCH(QStringList, history);
        ShellFixture f;
        f.start();
        f.shell->openTab(page("/a/"));
        f.shell->selectTab(QStringLiteral("0"));
        // Opening and selecting during the setup has already filled the history. openFromHome()
        // leaves it empty, even with nothing to do in the callback, so the rows start from a clean
        // list with "0" selected.
        f.shell->openFromHome([] {});
        for (const QString& id : selections)
            f.shell->selectTab(id);
        QCOMPARE(f.shell->selectionHistory(), history);
    }

    void selectionHistoryKeepsLast100()
    {
        ShellFixture f;
        f.start();
        // The 101 opened tabs get the ids "1" to "101", and each opening records the tab before
        // it, so "0" to "100" would be 101 entries. The oldest is dropped, leaving "1" to "100".
        for (int i = 0; i < 101; ++i)
            f.shell->openTab(page(QStringLiteral("/p%1/").arg(i)));
        QCOMPARE(f.shell->selectionHistory().size(), 100);
        QCOMPARE(f.shell->selectionHistory().first(), QStringLiteral("1"));
        QCOMPARE(f.shell->selectionHistory().last(), QStringLiteral("100"));
    }

    void openFromHomeRecordsNothing()
    {
        ShellFixture f;
        f.start();
        f.shell->openTab(page("/a/"));
        // The callback both selects and opens, two steps that would otherwise add to the history,
        // and the entry from the earlier openTab() is gone afterwards as well.
        f.shell->openFromHome([&] {
            f.shell->selectTab(QStringLiteral("0"));
            f.shell->openTab(page("/b/"));
        });
        QVERIFY(f.shell->selectionHistory().isEmpty());
        // Recording works again after the callback: the tab opened inside it had the id "2", and
        // that is the one being left here.
        f.shell->selectTab(QStringLiteral("0"));
        QCOMPARE(f.shell->selectionHistory(), QStringList{QStringLiteral("2")});
    }

    void nextTabWrapsInFocusedPane_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<QString>("to");
        // The pane holds "0", "1" and "2" in that order, so forward from "2" lands on "0" and
        // backward from "0" lands on "2".
        QTest::newRow("last wraps to first") << "2" << false << "0";
        QTest::newRow("first wraps back to last") << "0" << true << "2";
        QTest::newRow("middle forward") << "1" << false << "2";
    }
    void nextTabWrapsInFocusedPane()
    {
        QFETCH(QString, from);
        QFETCH(bool, reverse);
        QFETCH(QString, to);
        ShellFixture f;
        f.start();
        f.shell->openTab(page("/a/"));
        f.shell->openTab(page("/b/"));
        f.shell->selectTab(from);
        f.shell->selectNextTab(reverse);
        QCOMPARE(f.shell->selectedTabId(), std::optional<QString>(to));
    }

    void nextTabWithOneTabDoesNothing()
    {
        ShellFixture f;
        f.start();
        // An unchanged revision shows that the call did not touch the workspace at all, which
        // comparing the selected tab alone could not tell.
        const int revision = f.shell->workspaceRevision();
        f.shell->selectNextTab();
        QCOMPARE(f.shell->workspaceRevision(), revision);
    }

    void syncPutsBackATabMissingFromLayouts()
    {
        ShellFixture f;
        f.start();
        f.shell->openTab(page("/a/"));
        // The layout is changed directly, without closing the tab in the shell. The shell still
        // owns tab "0", so it must return to a pane at once; otherwise it would stay open with no
        // place to show it.
        f.shell->layout(0).removeTab(QStringLiteral("0"));
        QVERIFY(f.shell->layout(0).paneForTab(QStringLiteral("0")).has_value());
    }

    void layoutSelectionBecomesWorkspaceSelection()
    {
        ShellFixture f;
        f.start();
        f.shell->openTab(page("/a/"));
        // The selection is made in the layout and read from the shell, so the two must not drift
        // apart.
        f.shell->layout(0).selectTab(QStringLiteral("0"));
        QCOMPARE(f.shell->selectedTabId(), std::optional<QString>(QStringLiteral("0")));
    }

    void tabCountReportedAfterFrameOnce()
    {
        ShellFixture f;
        QList<int> reported;
        WebviewShellConfig config;
        config.reports.onTabCountChanged = [&](int n) { reported.append(n); };
        f.start(config);
        // Starting the shell already creates a tab, yet the callback must not run before a frame
        // has passed.
        QVERIFY(reported.isEmpty());
        f.frame();
        QCOMPARE(reported, QList<int>{1});
        f.shell->closeTabInWorkspace(f.shell->tab(QStringLiteral("0")));
        // Closing the tab and this extra state change fall before the same frame, and a second
        // frame follows. The count of 0 must still be reported only once.
        f.shell->setState();
        f.frame();
        f.frame();
        QCOMPARE(reported, (QList<int>{1, 0}));
    }

    void summariesByKind()
    {
        ShellFixture f;
        WebviewShellConfig config;
        // The builder has to be set for a history tab to open, but the summary needs no real
        // screen, so null is enough.
        config.builders.history = [](const NativeHistoryTabRequest&) -> QObject* { return nullptr; };
        f.start(config);
        QVERIFY(f.shell->openNativeHistoryTab(
            NativeHistoryTabRequest(QStringLiteral("7"), QStringLiteral("Truck 7"), std::nullopt, QDate(2024, 3, 5))));
        const QList<WebviewTabInfo> infos = f.shell->searchableTabs();
        QCOMPARE(infos.size(), 2);
        QVERIFY(infos[0].isWebTab);
        QVERIFY(infos[0].icon.isEmpty());
        QCOMPARE(infos[0].sessionLabel, QStringLiteral("You"));
        QVERIFY(!infos[1].isWebTab);
        QCOMPARE(infos[1].icon, QStringLiteral("history"));
        // The title joins the label and the date, with the day first and no leading zeros: 5 March
        // 2024 becomes 5/3/2024.
        QCOMPARE(infos[1].title, QStringLiteral("Truck 7 · 5/3/2024"));
    }

    void nativeTabPresentedByTheme_data()
    {
        QTest::addColumn<QString>("theme");
        // The colours have a full alpha byte, which makes them too large for a signed int, so the
        // column is unsigned.
        QTest::addColumn<uint>("colour");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << "light" << 0xFFF4F6F8u << false;
        QTest::newRow("dark") << "dark" << 0xFF232323u << true;
        QTest::newRow("glass") << "glass" << 0xFF232323u << true;
    }
    void nativeTabPresentedByTheme()
    {
        QFETCH(QString, theme);
        QFETCH(uint, colour);
        QFETCH(bool, dark);
        ShellFixture f;
        WebviewShellConfig config;
        config.builders.liveMap = [] { return nullptr; };
        f.start(config);
        f.shell->setTheme(theme);
        f.shell->openNativeMapTab();
        // A native tab has no page to report a status, so its colour, darkness and title must come
        // from the shell. The glass theme gives the same colour as the dark one.
        const WebviewPageStatus status = f.shell->tabStatus(*f.shell->selected());
        QCOMPARE(status.topColour, QRgb(colour));
        QCOMPARE(status.isDark(), dark);
        QCOMPARE(status.title, QStringLiteral("Live Map"));
    }

    void nativeMapTabsAreReused()
    {
        ShellFixture f;
        WebviewShellConfig config;
        config.builders.liveMap = [] { return nullptr; };
        // Both builders are set because a plain open and an open with a request are served
        // separately.
        config.builders.mapRequest = [](const NativeMapTabRequest&) -> QObject* { return nullptr; };
        f.start(config);
        f.shell->openNativeMapTab();
        const QString live = *f.shell->selectedTabId();
        // Leaving the map tab first makes the next check meaningful: the second open has to find
        // the existing tab and select it again.
        f.shell->selectTab(QStringLiteral("0"));
        f.shell->openNativeMapTab();
        QCOMPARE(*f.shell->selectedTabId(), live);
        NativeMapTabRequest asset;
        asset.assetId = QStringLiteral("42");
        f.shell->openNativeMapTab(asset);
        const QString assetTab = *f.shell->selectedTabId();
        QVERIFY(assetTab != live);
        f.shell->selectTab(QStringLiteral("0"));
        // An equal request finds its own tab, while the plain map tab did not serve it. Home, live
        // map and asset map make three tabs in the end.
        f.shell->openNativeMapTab(asset);
        QCOMPARE(*f.shell->selectedTabId(), assetTab);
        QCOMPARE(f.shell->openTabCount(), 3);
    }

    void clientOnlyMapTabServesPlainOpen()
    {
        ShellFixture f;
        WebviewShellConfig config;
        config.builders.mapRequest = [](const NativeMapTabRequest&) -> QObject* { return nullptr; };
        f.start(config);
        NativeMapTabRequest client;
        client.clientId = QStringLiteral("3");
        f.shell->openNativeMapTab(client);
        const QString clientTab = *f.shell->selectedTabId();
        f.shell->selectTab(QStringLiteral("0"));
        // There is no live map builder here, so a plain open has to fall back on the tab whose
        // request names only a client.
        f.shell->openNativeMapTab();
        QCOMPARE(*f.shell->selectedTabId(), clientTab);
    }

    void nativeOpenersWithoutBuilders()
    {
        ShellFixture f;
        f.start();
        f.shell->openNativeMapTab();
        // This opener's result is not checked, so the tab count shows that nothing was opened. The
        // other two openers report the refusal by returning false.
        QCOMPARE(f.shell->openTabCount(), 1);
        QVERIFY(!f.shell->openNativeHistoryTab(
            NativeHistoryTabRequest(QStringLiteral("7"), QString(), std::nullopt, QDate(2024, 3, 5))));
        QVERIFY(!f.shell->openNativeAreaTab(QStringLiteral("maintenance")));
    }

    void maintenanceTabsDeduplicateByRequest()
    {
        ShellFixture f;
        WebviewShellConfig config;
        config.builders.areas[QStringLiteral("maintenance")] = [](const Json&) -> QObject* { return nullptr; };
        f.start(config);
        QVERIFY(f.shell->openNativeAreaTab(QStringLiteral("maintenance")));
        // The opener returns true both for a new tab and for a reused one, so only the count tells
        // them apart: home and one maintenance tab make 2.
        QVERIFY(f.shell->openNativeAreaTab(QStringLiteral("maintenance")));
        QCOMPARE(f.shell->openTabCount(), 2);
        NativeMaintenanceTabRequest parts;
        parts.section = QStringLiteral("parts");
        // A request for another section is not equal to the plain one and gets its own tab, whose
        // title names the section.
        QVERIFY(f.shell->openNativeAreaTab(QStringLiteral("maintenance"), parts.toJson()));
        QCOMPARE(f.shell->openTabCount(), 3);
        QCOMPARE(f.shell->tabStatus(*f.shell->selected()).title, QStringLiteral("Maintenance · Parts"));
    }

    void deepLinkFindsPrimaryWebTab()
    {
        ShellFixture f;
        WebviewShellConfig config;
        config.builders.liveMap = [] { return nullptr; };
        f.start(config);
        f.shell->openNativeMapTab();
        // The native map is selected when the link arrives. The shell goes back to the primary web
        // tab and hands the link to its page instead of opening a third tab.
        f.shell->openDeepLink(page("/fleet/"));
        QCOMPARE(f.shell->selectedTabId(), std::optional<QString>(QStringLiteral("0")));
        QCOMPARE(f.pageOf(QStringLiteral("0"))->deepLinks.size(), 1);
        QCOMPARE(f.pageOf(QStringLiteral("0"))->deepLinks.first().first, page("/fleet/"));
        // Once a link has been sent to the home tab, it no longer counts as the startup home.
        QCOMPARE(f.shell->startupHomeId(), std::nullopt);
    }

    void deepLinkWithOnlyNativeTabsOpensTab()
    {
        ShellFixture f;
        WebviewShellConfig config;
        config.builders.liveMap = [] { return nullptr; };
        f.start(config);
        f.shell->openNativeMapTab();
        // Closing the web tab leaves only the map, which cannot take a web address. The link
        // therefore gets a new tab, and map plus new tab make 2.
        f.shell->closeTabInWorkspace(f.shell->tab(QStringLiteral("0")));
        f.shell->openDeepLink(page("/fleet/"));
        QCOMPARE(f.shell->openTabCount(), 2);
        QCOMPARE(f.shell->selected()->targetUrl, std::optional<QUrl>(page("/fleet/")));
    }

    void switchLinkIsDeclinedWithMessage_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("message");
        // A user id of 12 is declined with a message, while 0 is not a valid id and is dropped
        // silently. In both rows the address must not become a tab.
        QTest::newRow("valid user") << "website_user_id=12" << true;
        QTest::newRow("invalid user") << "website_user_id=0" << false;
    }
    void switchLinkIsDeclinedWithMessage()
    {
        QFETCH(QString, query);
        QFETCH(bool, message);
        ShellFixture f;
        f.start();
        f.shell->openTab(page("/super_user_switch_login/?" + query));
        QCOMPARE(f.shell->openTabCount(), 1);
        QCOMPARE(f.messages.isShown(), message);
        if (message)
            QCOMPARE(f.messages.text(), QStringLiteral("Isolated user sessions are unavailable on this device."));
    }

    void switchStartAddressOpensHomeThenDeclines()
    {
        ShellFixture f;
        WebviewShellConfig config;
        config.initialUrl = page("/super_user_switch_login/?website_user_id=5");
        f.start(config);
        // The switch address is replaced before the first page is made, so the page starts at the
        // home address and never receives the switch link.
        QCOMPARE(f.pages.made.front()->options().initialUrl, std::optional<QUrl>(VantorelConfig::homeUrl()));
        QVERIFY(!f.messages.isShown());
        // The message waits for the first frame after the start, so it is absent before this call
        // and shown after it.
        f.frame();
        QVERIFY(f.messages.isShown());
    }

    void popupBecomesTabOrNativeMap()
    {
        ShellFixture f;
        WebviewShellConfig config;
        config.builders.mapRequest = [](const NativeMapTabRequest&) -> QObject* { return nullptr; };
        f.start(config);
        // The reference belongs to the page of tab "0", which stays open throughout, so it is
        // still good for the second popup.
        auto& callbacks = f.pageOf(QStringLiteral("0"))->options().callbacks;
        QVERIFY(callbacks.onPopupRequested(WebPopupRequest{page("/report/"), QStringLiteral("post"), 7}));
        // The method arrives as "post" and is stored in upper case. The new tab also remembers
        // which tab asked for it.
        QCOMPARE(f.shell->selected()->initialNavigationMethod, std::optional<QString>(QStringLiteral("POST")));
        QCOMPARE(f.shell->selected()->parentId, std::optional<QString>(QStringLiteral("0")));
        QVERIFY(callbacks.onPopupRequested(WebPopupRequest{page("/map/?asset_id=4"), QString(), 8}));
        // A map address becomes a native tab, so no web page will take over popup 8 and it has to
        // be discarded. Popup 7 became a web tab and must not be in this list.
        QCOMPARE(f.pages.discarded, QList<int>{8});
        QVERIFY(f.shell->selected()->isNativeMap);
        QCOMPARE(f.shell->selected()->nativeMapRequest->assetId, std::optional<QString>(QStringLiteral("4")));
    }

    void equalStatusChangesNothing()
    {
        ShellFixture f;
        f.start();
        FakePageHost* host = f.pageOf(QStringLiteral("0"));
        host->reportLoaded(page("/fleet/"), QStringLiteral("Fleet"));
        f.frame();
        // The first report and its frame are allowed to change the revision. It is read only
        // afterwards, so that just the identical second report is measured.
        const int revision = f.shell->workspaceRevision();
        host->reportLoaded(page("/fleet/"), QStringLiteral("Fleet"));
        f.frame();
        QCOMPARE(f.shell->workspaceRevision(), revision);
        QCOMPARE(f.shell->tab(QStringLiteral("0"))->reopenableUrl, std::optional<QUrl>(page("/fleet/")));
    }
};

// The class lives in a source file, so the generated .moc is included below; without it the
// Q_OBJECT parts would not link.
static testing::RegisterWebviewTest<ShellTabsTest> registerTabs;

} // namespace vantorel

#include "test_shell_tabs.moc"
