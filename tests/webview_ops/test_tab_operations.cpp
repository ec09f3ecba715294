/*
 * Checks the life of a tab in the shell: opening, closing, reopening, saving, refreshing and the
 * shortcuts for these. Most tests start an OpsFixture, open scripted pages and act on tabs by id,
 * where the starting tab is 0 and later ones count up. A page counts as settled once its load has
 * been reported, which openLoaded does and a plain openTab does not; capture, saving and the list
 * of closed tabs depend on that. Native tabs come from builders set in the config before start().
 * Waiting close guards run on the fixture's fake clock, so a test decides when the answer arrives.
 */
#include "ops_fixture.h"
#include "ops_test_registry.h"

#include "boot/host/webview_workspace.h"
#include "core/debug_log.h"
#include "core/isolated_text.h"
#include "desktop/task_wait.h"
#include "maintenance/maintenance_tab_request.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

namespace vantorel {

using testing::at;
using testing::OpsFixture;

namespace {

// The values are fixed, so the profile given to endSession has the same identifier as the one
// openIsolated used.
WebSessionProfile otherUser()
{
    return WebSessionProfile::isolated(QStringLiteral("isolated-7c1d1a2e-3d5c-4b8e-9a0f-1b2c3d4e5f60"), 77,
                                       QStringLiteral("Robin"), QStringLiteral("robin@example.test"), 0xFF8E24AA);
}

// Opens a tab of another user's session (the workspace never makes one itself on this host).
QString openIsolated(OpsFixture& f, const QString& path)
{
    WebviewShellState::MakeTabOptions options;
    options.targetUrl = at(path);
    options.profile = otherUser();
    // newTab copies this choice along with the session, which newTabTakesTheSelectedTabsSession
    // checks.
    options.offerNative = false;
    const auto t = f.shell->makeTab(options);
    f.shell->setState([&] { f.shell->addTab(t); });
    return t->id;
}

// Stays suspended until the test moves the clock by one second. The clock is held by reference for
// that time, so it has to outlive the task.
QCoro::Task<bool> answerLater(FakeClock& clock, bool answer)
{
    QCoro::Task<> waiting = clock.sleep(std::chrono::seconds(1));
    co_await std::move(waiting);
    co_return answer;
}

} // namespace

// Expected ids follow from the order of opening: start() makes tab 0, and each further tab takes
// the next number, without reusing that of a closed one.
class TabOperationsTest : public QObject
{
    Q_OBJECT

private slots:
    void newTabTakesTheSelectedTabsSession_data()
    {
        QTest::addColumn<bool>("fromOtherUser");
        QTest::newRow("primary session: native screens offered") << false;
        QTest::newRow("another user's session: none offered") << true;
    }
    void newTabTakesTheSelectedTabsSession()
    {
        QFETCH(bool, fromOtherUser);
        OpsFixture f;
        f.start();
        f.openLoaded(QStringLiteral("/jobs/"), QStringLiteral("Jobs"));
        if (fromOtherUser)
            openIsolated(f, QStringLiteral("/drivers/"));
        const QString before = f.selected();
        f.shell->newTab();
        const auto made = f.shell->selected();
        // A different id shows that a tab was made and selected, not that the old one was reused.
        QVERIFY(made && made->id != before);
        QCOMPARE(made->profile.isPrimary(), !fromOtherUser);
        QCOMPARE(made->offerNative, !fromOtherUser);
        QCOMPARE(made->targetUrl, std::optional<QUrl>(QUrl(testing::opsOrigin)));
        // The new tab goes to the end of the focused pane, not next to the tab it was opened from.
        QCOMPARE(f.shell->layout(0).focusedPane().tabs.last(), made->id);
    }

    void closingMovesTheSelection_data()
    {
        QTest::addColumn<QString>("selectedBefore");
        QTest::addColumn<QString>("closed");
        QTest::addColumn<QString>("selectedAfter");
        QTest::newRow("an unselected tab: the selection stays") << "2"
                                                                << "1"
                                                                << "2";
        // Of 0, 1, 2, 3 the selected 1 goes and the tab that moves into its place, 2, is selected.
        QTest::newRow("the selected tab: its neighbour in the pane") << "1"
                                                                     << "1"
                                                                     << "2";
        // Nothing follows tab 3, so the selection falls back to the tab before it.
        QTest::newRow("the selected last tab: the one before it") << "3"
                                                                  << "3"
                                                                  << "2";
        QTest::newRow("an unknown id: nothing") << "2"
                                                << "9"
                                                << "2";
    }
    void closingMovesTheSelection()
    {
        QFETCH(QString, selectedBefore);
        QFETCH(QString, closed);
        QFETCH(QString, selectedAfter);
        OpsFixture f;
        f.start();
        // Three pages behind tab 0 give the ids 1, 2 and 3 that the rows refer to.
        for (const char* path : {"/a/", "/b/", "/c/"})
            f.openLoaded(QString::fromLatin1(path), QStringLiteral("Page"));
        f.shell->selectTab(selectedBefore);
        f.shell->closeTabNow(closed);
        QCOMPARE(f.selected(), selectedAfter);
        QVERIFY(!f.shell->layout(0).tabIds().contains(closed));
    }

    void closingTheLastTab_data()
    {
        QTest::addColumn<bool>("withHome");
        QTest::newRow("the native home takes over") << true;
        QTest::newRow("no home: a new platform tab") << false;
    }
    void closingTheLastTab()
    {
        QFETCH(bool, withHome);
        OpsFixture f;
        int homes = 0;
        WebviewShellConfig config;
        // Whether an onHome handler is set decides the outcome: with one, the workspace may be
        // left with no tab at all; without one, a fresh tab takes the place of the last.
        if (withHome)
            config.screens.onHome = [&] { ++homes; };
        f.start(config);
        f.shell->closeActiveTab();
        QCOMPARE(homes, withHome ? 1 : 0);
        QCOMPARE(f.shell->openTabCount(), withHome ? 0 : 1);
        if (!withHome) {
            // The replacement is a new tab with the next id, 1, and belongs to the primary
            // session.
            QCOMPARE(f.selected(), QStringLiteral("1"));
            QVERIFY(f.shell->selected()->profile.isPrimary());
        }
    }

    // A guard that fails counts as a refusal: the tab stays open, as after "no", and a line in the
    // log tells the two apart.
    void closeGuardDecides_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("the screen agrees") << "yes" << true;
        QTest::newRow("the user keeps editing") << "no" << false;
        QTest::newRow("the confirmation fails") << "throws" << false;
    }
    void closeGuardDecides()
    {
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        OpsFixture f;
        WebviewShellConfig config;
        // Returning null is enough: the area needs a builder for the tab to open, but the test
        // does not use a screen.
        config.builders.areas[QStringLiteral("maintenance")] = [](const Json&) -> QObject* { return nullptr; };
        f.start(config);
        f.shell->openNativeAreaTab(QStringLiteral("maintenance"));
        const QString id = f.selected();
        QStringList log;
        // Sends lines written earlier to the old sink, so the captured log holds what the close
        // itself writes.
        DebugLog::instance().flush();
        const auto previous = DebugLog::instance().setSink([&log](const QString& line) { log.append(line); });
        // Since the lambda is a coroutine, the exception does not leave the call. It is kept in
        // the task and thrown where closeTab awaits the answer, which is the path the "throws" row
        // takes.
        f.shell->tab(id)->closeGuard = std::make_shared<const WebviewTab::CloseGuard>([answer]() -> QCoro::Task<bool> {
            if (answer == QLatin1String("throws"))
                throw std::runtime_error("dialog failed");
            co_return answer == QLatin1String("yes");
        });
        testing::waitTask(f.shell->closeTab(id));
        // Flushed before the sink is put back, or the expected line could still be queued and go
        // to the old one.
        DebugLog::instance().flush();
        // The capturing sink refers to the local log, so it must be gone before the test returns.
        DebugLog::instance().setSink(previous);
        QCOMPARE(f.shell->tab(id) == nullptr, closed);
        // The mark set while the guard was asking has to be cleared again, because a tab still
        // marked as closing ignores further attempts to close it.
        if (!closed)
            QVERIFY(!f.shell->tab(id)->closing);
        QCOMPARE(log.join('\n').contains(QStringLiteral("[VN-MAINTENANCE] Close confirmation did not complete.")),
                 answer == QLatin1String("throws"));
    }

    void secondCloseWhileTheGuardAsksIsIgnored()
    {
        OpsFixture f;
        WebviewShellConfig config;
        config.builders.areas[QStringLiteral("maintenance")] = [](const Json&) -> QObject* { return nullptr; };
        f.start(config);
        f.shell->openNativeAreaTab(QStringLiteral("maintenance"));
        const QString id = f.selected();
        int asked = 0;
        // Not a coroutine itself: it counts the question and passes on the task made by
        // answerLater. The count thus shows how often the guard was asked, not how often it
        // answered.
        f.shell->tab(id)->closeGuard = std::make_shared<const WebviewTab::CloseGuard>([&]() -> QCoro::Task<bool> {
            ++asked;
            return answerLater(f.clock, true);
        });
        // The returned tasks are not kept. The first close carries on by itself and finishes once
        // the clock moves.
        f.shell->closeTab(id);
        f.shell->closeTab(id);
        // This mark is what turns the second call away while the first is still waiting.
        QVERIFY(f.shell->tab(id)->closing);
        f.clock.advance(std::chrono::seconds(1));
        QCOMPARE(asked, 1);
        QVERIFY(!f.shell->tab(id));
    }

    // The guard says yes after its tab is already gone. That late answer must neither close
    // another tab nor put the closed one on the list a second time.
    void lateGuardAnswerForATabClosedMeanwhile()
    {
        OpsFixture f;
        WebviewShellConfig config;
        config.builders.areas[QStringLiteral("maintenance")] = [](const Json&) -> QObject* { return nullptr; };
        f.start(config);
        f.openLoaded(QStringLiteral("/jobs/"), QStringLiteral("Jobs"));
        f.shell->openNativeAreaTab(QStringLiteral("maintenance"));
        const QString id = f.selected();
        f.shell->tab(id)->closeGuard = std::make_shared<const WebviewTab::CloseGuard>(
            [&]() -> QCoro::Task<bool> { return answerLater(f.clock, true); });
        f.shell->closeTab(id);
        // closeTabNow does not ask the guard, so it can take the tab away while the first close is
        // still waiting.
        f.shell->closeTabNow(id);
        const qsizetype remembered = f.shell->recentlyClosed().size();
        f.clock.advance(std::chrono::seconds(1));
        // The starting tab and the jobs page are left.
        QCOMPARE(f.shell->openTabCount(), 2);
        QCOMPARE(f.shell->recentlyClosed().size(), remembered);
    }

    // 21 pages are closed in the order /p0/ to /p20/. The list runs from newest to oldest, so it
    // begins with /p20/ and ends with /p1/, and /p0/ has dropped out.
    void recentlyClosedKeepsTheNewest20()
    {
        OpsFixture f;
        f.start();
        QStringList ids;
        for (int i = 0; i < 21; ++i)
            ids.append(f.openLoaded(QStringLiteral("/p%1/").arg(i), QStringLiteral("Page %1").arg(i)));
        for (const QString& id : ids)
            f.shell->closeTabNow(id);
        QCOMPARE(f.shell->recentlyClosed().size(), 20);
        QCOMPARE(f.shell->recentlyClosed().first().web->url, at(QStringLiteral("/p20/")));
        QCOMPARE(f.shell->recentlyClosed().last().web->url, at(QStringLiteral("/p1/")));
    }

    void postedPopupThatNeverSettledIsNotRemembered()
    {
        OpsFixture f;
        f.start();
        const QString opener = f.openLoaded(QStringLiteral("/reports/"), QStringLiteral("Reports"));
        // Opened and closed at once, so that the list has one proper entry before the popup is
        // closed.
        f.shell->closeTabNow(f.openLoaded(QStringLiteral("/jobs/"), QStringLiteral("Jobs")));
        // The popup came from a POST and has no address of its own, so there is nothing it could
        // be reopened from.
        QVERIFY(f.shell->openPopup(opener, WebPopupRequest{std::nullopt, QStringLiteral("POST"), 4}));
        f.shell->closeTabNow(f.selected());
        // Still one: closing the popup has added nothing, and reopening brings back the jobs page.
        QCOMPARE(f.shell->recentlyClosed().size(), 1);
        testing::waitTask(f.shell->reopenClosedTab());
        QCOMPARE(f.shell->selected()->targetUrl, std::optional<QUrl>(at(QStringLiteral("/jobs/"))));
    }

    // Two tabs are open before reopening, the starting one and the jobs page. Just the "closed"
    // row adds a third; "stillOpen" selects a tab that already shows the address.
    void reopen_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("openAfter");
        QTest::newRow("the address is open in a settled tab: that tab is selected") << "stillOpen" << 2;
        QTest::newRow("not open: a new tab at the saved address") << "closed" << 3;
        QTest::newRow("nothing remembered: nothing") << "empty" << 2;
    }
    void reopen()
    {
        QFETCH(QString, situation);
        QFETCH(int, openAfter);
        OpsFixture f;
        f.start();
        // Settles the starting tab, whose load start() does not report here.
        f.pageOf(QStringLiteral("0"))->reportLoaded(at(QStringLiteral("/")), QStringLiteral("Home"));
        const QString jobs = f.openLoaded(QStringLiteral("/jobs/"), QStringLiteral("Jobs"));
        // A second tab on the same address is closed while the first stays open, which makes the
        // remembered address one that is still shown.
        if (situation == "stillOpen")
            f.shell->closeTabNow(f.openLoaded(QStringLiteral("/jobs/"), QStringLiteral("Jobs")));
        else if (situation == "closed")
            f.shell->closeTabNow(f.openLoaded(QStringLiteral("/drivers/"), QStringLiteral("Drivers")));
        // Moves the selection away from the jobs page, so that finding it selected later is the
        // work of the reopen.
        f.shell->selectTab(QStringLiteral("0"));
        testing::waitTask(f.shell->reopenClosedTab());
        QCOMPARE(f.shell->openTabCount(), openAfter);
        // The entry is used up even when reopening merely selected an existing tab.
        QVERIFY(!f.shell->canReopenClosedTab());
        if (situation == "stillOpen")
            QCOMPARE(f.selected(), jobs);
        else if (situation == "closed")
            QCOMPARE(f.shell->selected()->targetUrl, std::optional<QUrl>(at(QStringLiteral("/drivers/"))));
        else
            QCOMPARE(f.selected(), QStringLiteral("0"));
    }

    void reopenThatFailsKeepsTheEntryAndSaysWhy()
    {
        OpsFixture f;
        f.start();
        WorkspaceTabSnapshot gone;
        gone.id = QStringLiteral("41");
        gone.title = QStringLiteral("Workshop");
        gone.kind = WorkspaceTabKind::NativeArea;
        gone.area = NativeAreaTab{QStringLiteral("maintenance"), NativeMaintenanceTabRequest{}.toJson()};
        // The entry is put on the list directly, because start() was given no builder for this
        // area and such a tab could not be opened and closed here.
        f.shell->rememberClosedTab(gone);
        testing::waitTask(f.shell->reopenClosedTab());
        // The entry stays, so reopening can be tried again.
        QCOMPARE(f.shell->recentlyClosed().size(), 1);
        QCOMPARE(f.messages.text(), isolatedText(u"Workshop") + QStringLiteral(": this native view is unavailable."));
    }

    void captureKeepsSettledPagesOfLiveSessions()
    {
        OpsFixture f;
        WebviewShellConfig config;
        config.builders.liveMap = [] { return nullptr; };
        f.start(config);
        f.pageOf(QStringLiteral("0"))->reportLoaded(at(QStringLiteral("/")), QStringLiteral("Home"));
        const QString jobs = f.openLoaded(QStringLiteral("/jobs/"), QStringLiteral("Jobs"));
        f.shell->openTab(at(QStringLiteral("/loading/")));
        f.shell->openNativeMapTab();
        // This page has settled too, and its session is live, yet it is left out: a sign-in page
        // is not worth restoring.
        const QString login = f.openLoaded(QStringLiteral("/login/"), QStringLiteral("Sign in"));
        const QList<WorkspaceTabSnapshot> captured = f.shell->captureTabs();
        // Five tabs were opened in all. The starting page and the jobs page are captured; the one
        // still loading, the map and the sign-in page are not.
        QCOMPARE(captured.size(), 2);
        QCOMPARE(captured[0].web->url, at(QStringLiteral("/")));
        QCOMPARE(captured[1].id, jobs);
        QCOMPARE(captured[1].web->title, QStringLiteral("Jobs"));
        // Tabs of the primary session carry neither a user name nor a colour.
        QVERIFY(captured[1].web->userName == std::nullopt && captured[1].web->colour == std::nullopt);
        Q_UNUSED(login)
    }

    // The map is in neither number. In the first row 2 entries and 1 skipped make up the three
    // page tabs; in the second nothing has settled, so all three are skipped.
    void savingThroughTheWorkspaceCountsSkippedTabs_data()
    {
        QTest::addColumn<bool>("loadedTabs");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("skipped");
        QTest::newRow("two settled pages, one loading, one map") << true << 2 << 1;
        QTest::newRow("no page can be saved") << false << 0 << 3;
    }
    void savingThroughTheWorkspaceCountsSkippedTabs()
    {
        QFETCH(bool, loadedTabs);
        QFETCH(int, entries);
        QFETCH(int, skipped);
        OpsFixture f;
        QList<SavedTabsSnapshot> sets;
        WebWorkspaceConfig config;
        config.initialUrl = at(QStringLiteral("/"));
        config.onSaveTabSet = [&](const SavedTabsSnapshot& snapshot) { sets.append(snapshot); };
        // The workspace is built directly instead of through f.start(), and the fixture lends its
        // services.
        WebviewWorkspace workspace(config, f.services);
        WebviewShellState& shell = workspace.state();
        const auto pageOf = [&](const QString& id) {
            // The cast relies on those services making scripted pages, and is used here for page
            // tabs alone.
            return static_cast<testing::ScriptedPage*>(shell.tab(id)->page.get());
        };
        if (loadedTabs)
            pageOf(QStringLiteral("0"))->reportLoaded(at(QStringLiteral("/")), QStringLiteral("Home"));
        shell.openTab(at(QStringLiteral("/jobs/")));
        if (loadedTabs)
            pageOf(*shell.selectedTabId())->reportLoaded(at(QStringLiteral("/jobs/")), QStringLiteral("Jobs"));
        shell.openTab(at(QStringLiteral("/loading/")));
        shell.openNativeMapTab();
        shell.saveCurrentSet();
        // The set is reported even when it holds no entry, so the second row gets its count of
        // skipped tabs too.
        QCOMPARE(sets.size(), 1);
        QCOMPARE(int(sets[0].tabs.size()), entries);
        QCOMPARE(sets[0].skipped, skipped);
        // New ids every time: a second capture of the same tabs shares none.
        shell.saveCurrentSet();
        // The saved ids also differ from the numbers 0 and 1. In the row without entries the loop
        // does not run, and the counts above are the whole check.
        for (int i = 0; i < entries; ++i)
            QVERIFY(sets[0].tabs[i].id != sets[1].tabs[i].id && sets[0].tabs[i].id != QString::number(i));
    }

    void savingOneTab_data()
    {
        QTest::addColumn<bool>("native");
        QTest::addColumn<int>("calls");
        QTest::newRow("a settled page") << false << 1;
        QTest::newRow("a native tab: nothing") << true << 0;
    }
    void savingOneTab()
    {
        QFETCH(bool, native);
        QFETCH(int, calls);
        OpsFixture f;
        QList<QList<WorkspaceTabSnapshot>> saved;
        WebviewShellConfig config;
        config.builders.liveMap = [] { return nullptr; };
        config.reports.onSaveTab = [&](const QList<WorkspaceTabSnapshot>& tabs) { saved.append(tabs); };
        f.start(config);
        f.openLoaded(QStringLiteral("/jobs/"), QStringLiteral("Jobs"));
        if (native)
            f.shell->openNativeMapTab();
        // The query and the shortcut must agree: where saving is not offered, the shortcut reports
        // nothing either.
        QCOMPARE(f.shell->canSaveCurrentTab(), !native);
        f.shell->runShortcut(QStringLiteral("saveTab"), 0);
        QCOMPARE(saved.size(), calls);
        if (calls)
            QCOMPARE(saved[0].first().web->url, at(QStringLiteral("/jobs/")));
    }

    void refreshIsOffered_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<bool>("offered");
        QTest::newRow("a page of the live primary session") << "web" << true;
        QTest::newRow("a page that cannot reload now") << "notRefreshable" << false;
        QTest::newRow("a native tab") << "native" << false;
        QTest::newRow("a page of an ended session") << "ended" << false;
    }
    // Asks twice for each row, once through canRefreshTab and once by calling refreshTab, since
    // the call itself has to hold back when a refresh is not offered.
    void refreshIsOffered()
    {
        QFETCH(QString, tab);
        QFETCH(bool, offered);
        OpsFixture f;
        WebviewShellConfig config;
        config.builders.liveMap = [] { return nullptr; };
        f.start(config);
        QString id = f.openLoaded(QStringLiteral("/jobs/"), QStringLiteral("Jobs"));
        if (tab == "notRefreshable")
            f.pageOf(id)->refreshable = false;
        if (tab == "native") {
            f.shell->openNativeMapTab();
            id = f.selected();
        }
        if (tab == "ended") {
            id = openIsolated(f, QStringLiteral("/drivers/"));
            // The tab stays open after its session has ended, so it can still be asked about.
            f.shell->endSession(otherUser(), QStringLiteral("This user account has been deleted."));
        }
        QCOMPARE(f.shell->canRefreshTab(*f.shell->tab(id)), offered);
        testing::ScriptedPage* page = f.pageOf(id);
        f.shell->refreshTab(id);
        // A native tab has no scripted page, and there the query above is the whole check.
        if (page)
            QCOMPARE(page->refreshCalls, offered ? 1 : 0);
    }

    // Tabs 0, 1 and 2 are open and 2 is selected when the command runs. From there next wraps
    // round to 0, while previous and back both lead to 1.
    void shortcuts_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("selectedAfter");
        QTest::addColumn<int>("openAfter");
        QTest::newRow("new tab") << "newTab"
                                 << "3" << 4;
        QTest::newRow("close tab") << "closeTab"
                                   << "1" << 2;
        QTest::newRow("next tab wraps") << "nextTab"
                                        << "0" << 3;
        QTest::newRow("previous tab") << "previousTab"
                                      << "1" << 3;
        QTest::newRow("back to the tab visited before") << "back"
                                                        << "1" << 3;
        // An unknown command is ignored: 2 stays selected and three tabs stay open.
        QTest::newRow("an unknown key") << "zoom"
                                        << "2" << 3;
    }
    void shortcuts()
    {
        QFETCH(QString, command);
        QFETCH(QString, selectedAfter);
        QFETCH(int, openAfter);
        OpsFixture f;
        f.start();
        f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        f.openLoaded(QStringLiteral("/b/"), QStringLiteral("B"));
        f.shell->runShortcut(command, 0);
        // A frame passes before the checks, so a command that finishes its work in the next frame
        // is covered as well.
        f.frame();
        QCOMPARE(f.selected(), selectedAfter);
        QCOMPARE(f.shell->openTabCount(), openAfter);
    }

    // Follows the selection instead of the page's history: the page has no step of its own, so a
    // back that goes through moves from tab 1 to tab 0.
    void altLeftInATextFieldDoesNotGoBack()
    {
        OpsFixture f;
        f.start();
        f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        QQmlEngine engine;
        QQmlComponent field(&engine);
        field.setData("import QtQuick\nTextInput {}", QUrl(QStringLiteral("file:field.qml")));
        // create() gives null when the text does not compile, hence the check before the pointer
        // is used.
        std::unique_ptr<QObject> input(field.create());
        QVERIFY(input);
        f.shell->runShortcut(QStringLiteral("altBack"), 0, input.get());
        f.frame();
        QCOMPARE(f.selected(), QStringLiteral("1"));
        // Without a focused item nothing holds the shortcut back, and the same command now goes to
        // the tab visited before.
        f.shell->runShortcut(QStringLiteral("altBack"), 0, nullptr);
        f.frame();
        QCOMPARE(f.selected(), QStringLiteral("0"));
    }
};

// Constructed during static initialisation, like the registrations of the other test classes.
static testing::RegisterOpsTest<TabOperationsTest> registerTabOperations;

} // namespace vantorel

#include "test_tab_operations.moc"
