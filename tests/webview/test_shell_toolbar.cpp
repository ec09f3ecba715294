/*
 * Checks what the toolbar offers for a tab and what happens when an entry is chosen. One half of
 * the tests reads descriptions the shell computes, the back presentation and the nested list from
 * duoActions(), and the other half sends identifiers to handleDuoAction() and watches callbacks,
 * messages and the fake page. What is offered depends on the configuration, the tab's session
 * profile and the state the page reports for its header. Callbacks left unset in the configuration
 * are therefore part of a test's setup as much as those that are set.
 */
#include "webview_test_registry.h"

#include "shell_fixture.h"

#include <QTest>

namespace vantorel {

using testing::FakePageHost;
using testing::page;
using testing::ShellFixture;

namespace {

// Searches depth first, looking at an action before its menu, so an id such as "profile.logout" is
// found inside the profile entry. The pointer leads into the caller's list and is good only while
// that list lives unchanged. It is null when the id is missing.
const DuoToolbarAction* find(const QList<DuoToolbarAction>& actions, const QString& id)
{
    for (const DuoToolbarAction& a : actions) {
        if (a.identifier == id)
            return &a;
        if (const DuoToolbarAction* inner = find(a.menu, id))
            return inner;
    }
    return nullptr;
}

} // namespace

class ShellToolbarTest : public QObject
{
    Q_OBJECT

private slots:
    void backPresentation_data()
    {
        // The setup name picks the branch in the test body that brings the shell into the state;
        // the other columns are two inputs and the expected presentation.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("withHome");
        QTest::addColumn<bool>("inPageOnly");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("goesHome");
        QTest::addColumn<bool>("inside");
        QTest::newRow("keyboard open") << "keyboard" << true << false << true << "Hide keyboard" << false << true;
        QTest::newRow("page history") << "history" << true << false << true << "Back" << false << true;
        QTest::newRow("opened from another tab")
            << "opened" << true << false << true << "Back to Fleet" << false << false;
        // Restricted to in-page steps, the other tab is no longer a target, so the button hides
        // and the label falls back to plain "Back".
        QTest::newRow("opened, in-page only") << "opened" << true << true << false << "Back" << false << false;
        QTest::newRow("previous tab closed, older one used")
            << "closedPrevious" << true << false << true << "Back to Fleet" << false << false;
        // With no history and no earlier tab, the home callback alone decides: set, the button
        // shows and goes home; unset, it hides.
        QTest::newRow("nothing left, home set") << "alone" << true << false << true << "Home" << true << false;
        QTest::newRow("nothing left, no home") << "alone" << false << false << false << "Back" << false << false;
        // A registered action shows its label even when the navigator cannot go back; it acts in
        // the tab only when it says so.
        QTest::newRow("native back action")
            << "backAction" << true << false << true << "Close map options" << false << false;
    }
    void backPresentation()
    {
        QFETCH(QString, setup);
        QFETCH(bool, withHome);
        QFETCH(bool, inPageOnly);
        QFETCH(bool, shown);
        QFETCH(QString, label);
        QFETCH(bool, goesHome);
        QFETCH(bool, inside);
        ShellFixture f;
        WebviewShellConfig config;
        config.initialUrl = page("/fleet/");
        config.builders.liveMap = [] { return nullptr; };
        if (withHome)
            config.screens.onHome = [] {};
        f.start(config);
        // The reported title "Fleet" is what later appears in the label "Back to Fleet".
        f.pageOf(QStringLiteral("0"))->reportLoaded(page("/fleet/"), QStringLiteral("Fleet"));
        if (setup == QLatin1String("keyboard")) {
            f.shell->setKeyboardVisible(true);
        } else if (setup == QLatin1String("history")) {
            // A whole status is reported at once, so the current one is copied and only the back
            // flag changed; a fresh one would lose the loaded title and address.
            WebviewPageStatus status = f.pageOf(QStringLiteral("0"))->status();
            status.canGoBack = true;
            f.pageOf(QStringLiteral("0"))->report(status);
        } else if (setup == QLatin1String("opened")) {
            f.shell->openTab(page("/jobs/"));
        } else if (setup == QLatin1String("closedPrevious")) {
            f.shell->openTab(page("/jobs/"));
            f.shell->openTab(page("/drivers/"));
            // Opening "1" and then "2" records "0" and "1". With "1" closed, the step back from
            // "2" has to pass over it and reach "0", hence "Back to Fleet".
            f.shell->closeTabInWorkspace(f.shell->tab(QStringLiteral("1")));
            f.shell->selectTab(QStringLiteral("2"));
        } else if (setup == QLatin1String("backAction")) {
            f.shell->openNativeMapTab();
            // The handler is never run here, because only the presentation is read. Its third
            // companion value, false, is what makes the expected inside column false.
            auto handler = std::make_shared<const NativeWorkspaceBackAction::Handler>(
                []() -> QCoro::Task<bool> { co_return true; });
            f.shell->registerBackAction(*f.shell->selectedTabId(),
                                        NativeWorkspaceBackAction{QStringLiteral("Close map options"), handler, false});
        }
        const BackPresentation back = f.shell->backPresentation(f.shell->selected().get(), inPageOnly);
        QCOMPARE(back.shown, shown);
        QCOMPARE(back.label, label);
        QCOMPARE(back.goesHome, goesHome);
        QCOMPARE(back.insideTab, inside);
    }

    void sameBackActionTwiceDoesNotRebuild()
    {
        ShellFixture f;
        WebviewShellConfig config;
        config.builders.liveMap = [] { return nullptr; };
        f.start(config);
        f.shell->openNativeMapTab();
        // One handler pointer is used for both registrations. std::function objects cannot be
        // compared with each other, so the shared pointer is what lets two actions be recognised
        // as the same.
        auto handler =
            std::make_shared<const NativeWorkspaceBackAction::Handler>([]() -> QCoro::Task<bool> { co_return true; });
        const NativeWorkspaceBackAction action{QStringLiteral("Close"), handler, true};
        f.shell->registerBackAction(*f.shell->selectedTabId(), action);
        // The revision is read after the first registration, which may change it. A screen can
        // then register its action again on each rebuild without causing another one.
        const int revision = f.shell->workspaceRevision();
        f.shell->registerBackAction(*f.shell->selectedTabId(), action);
        QCOMPARE(f.shell->workspaceRevision(), revision);
    }

    void toolbarEntries()
    {
        ShellFixture f;
        WebviewShellConfig config;
        config.screens.onHome = [] {};
        config.account.onSignOut = [] {};
        config.screens.onOpenNativeInbox = [] {};
        config.inboxUnread = 3;
        config.accountEmail = QStringLiteral("ann@fleet.test");
        config.isSuperuser = true;
        // Only the first three members are given, so there is no refresh callback and no engine,
        // and the entries must come from the state name and the count.
        config.preferencesSync = AccountSyncState{false, QStringLiteral("pending"), 120};
        f.start(config);
        const auto t = f.shell->selected();
        const QList<DuoToolbarAction> actions =
            f.shell->duoActions(t.get(), {}, QStringLiteral("Back"), false, false, false);
        QStringList ids;
        for (const DuoToolbarAction& a : actions)
            ids.append(a.identifier);
        // Only the top level is collected, and the comparison fixes the order as well as the set.
        // Entries such as "sync.pending" sit in menus and are reached through find().
        QCOMPARE(ids, (QStringList{"menu", "tabs", "home", "sync", "notifications", "profile"}));
        QCOMPARE(find(actions, "tabs")->label, QStringLiteral("Open tabs (1)"));
        // The badge carries the full count of 120, with no cap applied at this level.
        QCOMPARE(find(actions, "sync")->badge, std::optional<int>(120));
        QCOMPARE(find(actions, "sync.pending")->label, QStringLiteral("120 changes waiting to upload"));
        QCOMPARE(find(actions, "notifications")->badge, std::optional<int>(3));
        QCOMPARE(find(actions, "profile.identity")->label, QStringLiteral("ann@fleet.test"));
        // This entry needs the superuser flag set above; the next test shows that the flag alone
        // is not enough.
        QVERIFY(find(actions, "profile.shipping"));
        QCOMPARE(find(actions, "profile.logout")->label, QStringLiteral("Logout"));
        QVERIFY(find(actions, "profile.logout")->destructive);
        // Neither the header's ai flag nor assistantAvailable has been set in this test, so no
        // assistant entry may appear.
        QVERIFY(!find(actions, "ai"));
    }

    void isolatedTabOffersCloseSessionWithoutShippingLogs()
    {
        ShellFixture f;
        WebviewShellConfig config;
        // The superuser flag is on, so the missing shipping entry below can only come from the
        // isolated session.
        config.isSuperuser = true;
        f.start(config);
        WebviewShellState::MakeTabOptions options;
        options.profile = WebSessionProfile::isolated(QStringLiteral("isolated-x"), 9, QStringLiteral("Ann"),
                                                      QStringLiteral("ann@x.test"), 0xFFE67E22);
        options.targetUrl = page("/fleet/");
        const auto t = f.shell->makeTab(options);
        // The tab is built by hand, because openTab() takes no session profile. Adding it inside
        // setState() makes the insertion part of a workspace update.
        f.shell->setState([&] { f.shell->addTab(t); });
        const QList<DuoToolbarAction> actions = f.shell->duoActions(t.get(), {}, QString(), false, false, false);
        QCOMPARE(find(actions, "profile.logout")->label, QStringLiteral("Close user session"));
        QVERIFY(!find(actions, "profile.shipping"));
        // The identity comes from the tab's own profile, not from the account in the
        // configuration, which has no email here.
        QCOMPARE(find(actions, "profile.identity")->label, QStringLiteral("ann@x.test"));
        const auto noTab = f.shell->duoActions(nullptr, {}, QString(), false, false, false);
        // With no tab at all the profile entry stays in the toolbar, but it is disabled and offers
        // no logout.
        QVERIFY(!find(noTab, "profile")->enabled);
        QVERIFY(!find(noTab, "profile.logout"));
    }

    void pageNotificationsWithoutInbox()
    {
        ShellFixture f;
        f.start();
        DesktopWebChromeState header;
        header.ready = true;
        header.notifications = true;
        // No native inbox callback is set, so the badge has to take the page's own count of 7
        // instead of the configured unread number.
        header.notificationCount = 7;
        header.ai = true;
        const auto actions = f.shell->duoActions(f.shell->selected().get(), header, QString(), false, false, false);
        QCOMPARE(find(actions, "notifications")->badge, std::optional<int>(7));
        QVERIFY(find(actions, "ai"));
    }

    void actionForAnotherTabIsIgnored()
    {
        ShellFixture f;
        int homes = 0;
        WebviewShellConfig config;
        config.screens.onHome = [&] { ++homes; };
        f.start(config);
        f.shell->openTab(page("/a/"));
        // Opening a tab has selected "1", so a press that still names "0" comes from an outdated
        // toolbar and must not run. The same action naming "1" does run.
        f.shell->handleDuoAction(QStringLiteral("home"), QStringLiteral("0"));
        QCOMPARE(homes, 0);
        f.shell->handleDuoAction(QStringLiteral("home"), QStringLiteral("1"));
        QCOMPARE(homes, 1);
    }

    void notificationsWithoutInboxAskThePage()
    {
        ShellFixture f;
        f.start();
        f.shell->handleDuoAction(QStringLiteral("notifications"), QStringLiteral("0"));
        // Without an inbox callback the press is passed on to the page of the selected tab,
        // exactly once.
        QCOMPARE(f.pageOf(QStringLiteral("0"))->chromeActions,
                 QList<DesktopWebChromeAction>{DesktopWebChromeAction::Notifications});
    }

    void assistantToggleOnPrimaryWebTab()
    {
        ShellFixture f;
        WebviewShellConfig config;
        config.assistantAvailable = true;
        f.start(config);
        f.shell->showAssistant(0);
        // The sidebar is open, so the first press only closes it and the page is not told
        // anything.
        f.shell->handleDuoAction(QStringLiteral("ai"), QStringLiteral("0"));
        QVERIFY(!f.shell->aiSidebarVisibleIn(0, f.shell->selected().get()));
        QVERIFY(f.pageOf(QStringLiteral("0"))->chromeActions.isEmpty());
        // With the sidebar closed, the same press now goes to the page. The two presses together
        // show that one identifier has two meanings depending on the sidebar.
        f.shell->handleDuoAction(QStringLiteral("ai"), QStringLiteral("0"));
        // The page's own action runs after the frame, for the same document.
        f.frame();
        QCOMPARE(f.pageOf(QStringLiteral("0"))->chromeActions,
                 QList<DesktopWebChromeAction>{DesktopWebChromeAction::Ai});
    }

    void syncRefresh_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("passes");
        QTest::addColumn<bool>("message");
        QTest::newRow("pending changes") << "pending" << false << 1 << false;
        // A pass is already under way in this row, so the press must not start a second one, and
        // it stays silent.
        QTest::newRow("already syncing") << "syncing" << false << 0 << false;
        QTest::newRow("failing pass") << "pending" << true << 1 << true;
    }
    void syncRefresh()
    {
        QFETCH(QString, status);
        QFETCH(bool, fails);
        QFETCH(int, passes);
        QFETCH(bool, message);
        ShellFixture f;
        int ran = 0;
        WebviewShellConfig config;
        // The counter rises before the throw, so a failing pass still counts as one run. The
        // closure takes fails by value and ran by reference, so the test can read the counter
        // afterwards.
        config.preferencesSync = AccountSyncState{false, status, 2, [&ran, fails]() -> QCoro::Task<> {
                                                      ++ran;
                                                      if (fails)
                                                          throw std::runtime_error("offline");
                                                      co_return;
                                                  }};
        f.start(config);
        f.shell->handleDuoAction(QStringLiteral("sync.refresh"), QStringLiteral("0"));
        // Turns the event loop once, so that anything the press has queued is done before the
        // counter and the message are checked.
        QCoreApplication::processEvents();
        QCOMPARE(ran, passes);
        QCOMPARE(f.messages.isShown(), message);
        if (message)
            QCOMPARE(f.messages.text(), QStringLiteral("Could not sync. Your saved changes remain on this device."));
    }

    void saveShortcutsNeedTheirCallbacks()
    {
        ShellFixture f;
        QList<QList<WorkspaceTabSnapshot>> saved;
        WebviewShellConfig config;
        config.initialUrl = page("/fleet/");
        config.builders.liveMap = [] { return nullptr; };
        // Only the callback for saving a single tab is set; nothing is configured for saving a
        // whole set.
        config.reports.onSaveTab = [&](const QList<WorkspaceTabSnapshot>& tabs) { saved.append(tabs); };
        f.start(config);
        f.pageOf(QStringLiteral("0"))->reportLoaded(page("/fleet/"), QStringLiteral("Fleet"));
        f.shell->saveCurrentTab();
        QCOMPARE(saved.size(), 1);
        // The snapshot holds the address the page reported as loaded, which is why the page is
        // reported before the save.
        QCOMPARE(saved[0].first().web->url, page("/fleet/"));
        f.shell->openNativeMapTab();
        // The map tab is selected now and the callback is still set, yet no second save arrives,
        // so the native map tab is not offered for saving.
        f.shell->saveCurrentTab();
        QCOMPARE(saved.size(), 1);
        // Without its own callback this shortcut does nothing; in particular it does not fall back
        // on the one for single tabs.
        f.shell->saveCurrentSet();
        QCOMPARE(saved.size(), 1);
    }
};

static testing::RegisterWebviewTest<ShellToolbarTest> registerToolbar;

} // namespace vantorel

#include "test_shell_toolbar.moc"
