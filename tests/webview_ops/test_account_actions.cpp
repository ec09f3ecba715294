/*
 * Checks what the shell's header and profile menu do when the primary user's tab, a native tab or
 * another user's isolated tab is selected. A test fills a WebviewShellConfig with counting
 * callbacks or stub builders, starts OpsFixture with it, opens tabs and calls chromeAction() or
 * profileMenuAction(). Help from the profile menu only takes effect in a later frame, so f.frame()
 * must run before its result is read. Outcomes are then read from the counters, the pages and the
 * shell's tabs.
 */
#include "ops_fixture.h"
#include "ops_test_registry.h"

#include <QTest>

namespace vantorel {

using testing::at;
using testing::OpsFixture;

namespace {

// Gives the same identifier on every call, so several tabs can belong to one isolated user and a
// tab's profile can be compared with a fresh dana().
WebSessionProfile dana()
{
    return WebSessionProfile::isolated(QStringLiteral("isolated-1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"), 66,
                                       QStringLiteral("Dana"), QStringLiteral("dana@example.test"), 0xFF43A047);
}

// makeTab() only builds the tab; it joins the workspace through addTab(), run inside setState().
// Callers count on the new tab being selected afterwards: the help test acts on the selected tab
// right after this call.
QString openAsAccountActions(OpsFixture& f, const WebSessionProfile& profile, const QString& path)
{
    WebviewShellState::MakeTabOptions options;
    options.targetUrl = at(path);
    options.profile = profile;
    options.offerNative = false;
    const auto t = f.shell->makeTab(options);
    f.shell->setState([&] { f.shell->addTab(t); });
    return t->id;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table, and the slot of
// the same name then runs once for each row, reading its columns with QFETCH.
class AccountActionsTest : public QObject
{
    Q_OBJECT

private slots:
    void inboxBadgeAndTooltip_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("tooltip");
        // Zero gives an empty badge and a tooltip without a count.
        QTest::newRow("none") << 0 << ""
                              << "My notifications";
        QTest::newRow("seven") << 7 << "7"
                               << "My notifications (7 need attention)";
        QTest::newRow("ninety-nine") << 99 << "99"
                                     << "My notifications (99 need attention)";
        // Only the badge is capped: 99 still shows as "99" and 100 becomes "99+", while the
        // tooltip keeps the exact 100.
        QTest::newRow("a hundred") << 100 << "99+"
                                   << "My notifications (100 need attention)";
    }
    void inboxBadgeAndTooltip()
    {
        QFETCH(int, unread);
        QFETCH(QString, badge);
        QFETCH(QString, tooltip);
        QCOMPARE(WebviewShellState::inboxBadge(unread), badge);
        QCOMPARE(WebviewShellState::inboxTooltip(unread), tooltip);
    }

    // The rows follow the order of the fallbacks: the configured account name, then the user name
    // a primary page reported, then the fixed word "Account".
    void theProfileButtonsName_data()
    {
        QTest::addColumn<QString>("accountName");
        QTest::addColumn<QString>("pageUserName");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the account's name") << "Alex"
                                            << "Page Alex"
                                            << "Alex";
        // Two spaces count as no name, so a plain isEmpty() test on the account name would not
        // satisfy this row.
        QTest::newRow("blank: a primary page's user name") << "  "
                                                           << "Page Alex"
                                                           << "Page Alex";
        QTest::newRow("nothing known") << ""
                                       << ""
                                       << "Account";
    }
    void theProfileButtonsName()
    {
        QFETCH(QString, accountName);
        QFETCH(QString, pageUserName);
        QFETCH(QString, shown);
        OpsFixture f;
        WebviewShellConfig config;
        config.accountName = accountName;
        f.start(config);
        const QString own = f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        // With an empty name the page sends no chrome report at all, so the last row covers a
        // shell that has heard nothing from its page.
        if (!pageUserName.isEmpty()) {
            DesktopWebChromeState chrome;
            chrome.userName = pageUserName;
            f.pageOf(own)->reportChrome(chrome);
        }
        QCOMPARE(f.shell->desktopNativeAccountName(), shown);
    }

    // The shell answers "notifications" itself through onOpenNativeInbox. The counter goes to 1
    // with the primary tab selected and to 2 with Dana's tab selected.
    void notificationsOpenTheNativeInboxWhateverTheTab()
    {
        int inbox = 0;
        OpsFixture f;
        WebviewShellConfig config;
        config.screens.onOpenNativeInbox = [&] { ++inbox; };
        f.start(config);
        const QString own = f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        f.shell->chromeAction(0, QStringLiteral("notifications"));
        openAsAccountActions(f, dana(), QStringLiteral("/b/"));
        f.shell->chromeAction(0, QStringLiteral("notifications"));
        QCOMPARE(inbox, 2);
        // Neither notification was passed on to the primary page. This has to be checked before
        // the account action below, which does land in the same list.
        QVERIFY(f.pageOf(own)->chromeActions.isEmpty());
        // Other header actions reach the selected page.
        f.shell->selectTab(own);
        f.shell->chromeAction(0, QStringLiteral("account"));
        QCOMPARE(f.pageOf(own)->chromeActions, QList<DesktopWebChromeAction>{DesktopWebChromeAction::Account});
    }

    void helpOpensTheGuides_data()
    {
        QTest::addColumn<bool>("isolated");
        QTest::addColumn<bool>("newTab");
        QTest::newRow("beside a native tab: a new web tab") << false << true;
        QTest::newRow("in another user's web tab: that same tab") << true << false;
    }
    void helpOpensTheGuides()
    {
        QFETCH(bool, isolated);
        QFETCH(bool, newTab);
        OpsFixture f;
        WebviewShellConfig config;
        // A builder returning null is enough, because the test looks at the tabs and not at the
        // map's content.
        config.builders.liveMap = [] { return nullptr; };
        f.start(config);
        QString from;
        if (isolated) {
            from = openAsAccountActions(f, dana(), QStringLiteral("/b/"));
        } else {
            f.shell->openNativeMapTab();
            from = f.selected();
        }
        const int tabs = f.shell->openTabCount();
        // The count is read twice after this call. Beside a native tab it is still the old number
        // before f.frame() and one higher after it, which shows that the action waits for the
        // frame.
        f.shell->profileMenuAction(0, QStringLiteral("help"));
        QCOMPARE(f.shell->openTabCount(), tabs); // after the frame
        f.frame();
        QCOMPARE(f.shell->openTabCount(), tabs + (newTab ? 1 : 0));
        const auto shown = f.shell->selected();
        const QUrl guides = at(QStringLiteral("/guides/"));
        if (newTab) {
            // The guides open for the primary user in a web tab of their own, and the native tab
            // is not reused.
            QVERIFY(shown->id != from && shown->isWebTab() && shown->profile.isPrimary());
            QCOMPARE(shown->targetUrl, std::optional<QUrl>(guides));
        } else {
            // Dana's tab is reused and keeps her profile, so the guides open in her session. The
            // address is found in pendingUrl here, where a newly made tab has it in targetUrl.
            QCOMPARE(shown->id, from);
            QCOMPARE(shown->profile.identifier(), dana().identifier());
            QCOMPARE(shown->pendingUrl, std::optional<QUrl>(guides));
        }
    }

    // The waiting action belongs to the tab that was selected when it was asked for. Selecting tab
    // "0" before the frame runs drops it, although help beside a native tab would otherwise have
    // added a tab.
    void aProfileActionWhoseTabLeftDuringTheFrameDoesNothing()
    {
        OpsFixture f;
        WebviewShellConfig config;
        config.builders.liveMap = [] { return nullptr; };
        f.start(config);
        f.shell->openNativeMapTab();
        const int tabs = f.shell->openTabCount();
        f.shell->profileMenuAction(0, QStringLiteral("help"));
        f.shell->selectTab(QStringLiteral("0"));
        f.frame();
        QCOMPARE(f.shell->openTabCount(), tabs);
    }

    void usersAndPermissionsUntilAPageSaysNo()
    {
        OpsFixture f;
        f.start();
        // The cached value starts as false, yet the title bar offers the entry. Until a page has
        // reported, false means "not known" and is shown as true; only a ready report that says
        // false hides it.
        QVERIFY(!f.shell->primaryProfile().usersPermissions);
        QCOMPARE(f.shell->describeTitleBar(0).value().usersPermissions, true);
        DesktopWebChromeState chrome;
        chrome.ready = true;
        chrome.usersPermissions = false;
        chrome.url = at(QStringLiteral("/")).toString();
        f.pageOf(QStringLiteral("0"))->reportChrome(chrome);
        QCOMPARE(f.shell->describeTitleBar(0).value().usersPermissions, false);
    }

    void loggingOut_data()
    {
        QTest::addColumn<bool>("fromOtherUser");
        QTest::newRow("from another user's tab: that user's tabs close") << true;
        QTest::newRow("from a primary tab: the sign-out is asked for") << false;
    }
    // Logging out acts on the user of the selected tab. From Dana's second tab both of her tabs
    // close, including the one not selected, and onSignOut is not called. From a primary tab
    // onSignOut is called once and her tabs stay open.
    void loggingOut()
    {
        QFETCH(bool, fromOtherUser);
        int signOuts = 0;
        OpsFixture f;
        WebviewShellConfig config;
        config.account.onSignOut = [&] { ++signOuts; };
        f.start(config);
        const QString own = f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        const QString first = openAsAccountActions(f, dana(), QStringLiteral("/b/"));
        const QString second = openAsAccountActions(f, dana(), QStringLiteral("/c/"));
        f.shell->selectTab(fromOtherUser ? second : own);
        f.shell->profileMenuAction(0, QStringLiteral("logout"));
        f.frame();
        QCOMPARE(signOuts, fromOtherUser ? 0 : 1);
        // Covers both ways a tab can be gone: the shell no longer finds the id, or it still has
        // the tab with open set to false.
        const auto isOpen = [&](const QString& id) {
            const auto t = f.shell->tab(id);
            return t && t->open;
        };
        QCOMPARE(isOpen(first), !fromOtherUser);
        QCOMPARE(isOpen(second), !fromOtherUser);
        QVERIFY(isOpen(own));
        QVERIFY(isOpen(QStringLiteral("0")));
    }

    void theAssistantButtonBesideANativeTab()
    {
        OpsFixture f;
        WebviewShellConfig config;
        config.assistantAvailable = true;
        // The area's key matters later: the sidebar's agent is expected to carry the same name,
        // "maintenance".
        config.builders.areas[QStringLiteral("maintenance")] = [](const Json&) -> QObject* { return nullptr; };
        f.start(config);
        // Offered by the configuration alone: no page has reported on the assistant yet.
        QVERIFY(f.shell->canUseNativeAi());
        QVERIFY(f.shell->openNativeAreaTab(QStringLiteral("maintenance")));
        f.shell->toggleNativeAiSidebar(0);
        QVERIFY(f.shell->aiSidebarVisibleIn(0, f.shell->selected().get()));
        QCOMPARE(f.shell->aiSidebarAgent(), QStringLiteral("maintenance"));
        // The profile menu in that window hides the panel.
        f.shell->profileMenuAction(0, QStringLiteral("open"));
        QVERIFY(!f.shell->aiSidebarVisibleIn(0, f.shell->selected().get()));
        // The panel is hidden at this point, so the first toggle shows it and the second hides it
        // again.
        f.shell->toggleNativeAiSidebar(0);
        f.shell->toggleNativeAiSidebar(0);
        QVERIFY(!f.shell->aiSidebarVisibleIn(0, f.shell->selected().get()));
    }
};

// Without this object the class would still compile, but its tests would not be in opsTests().
static testing::RegisterOpsTest<AccountActionsTest> registerAccountActions;

} // namespace vantorel

#include "test_account_actions.moc"
