/*
 * Checks when the shell writes its workspace file, what goes into it and what a later shell makes
 * of it. The helpers build workspace JSON by hand for the restore tests, while the saving tests
 * activate recovery, change tabs and advance the fixture's clock until a write is due. Restore
 * tests put the file in place first, then start the shell and wait for restoreWorkspace. Two tests
 * join both halves by handing the file written by one fixture to a second one. Time moves only
 * through clock.advance, so the millisecond limits are exact.
 */
#include "webview_test_registry.h"

#include "shell_fixture.h"

#include "core/isolated_text.h"
#include "desktop/workspace_format_exception.h"
#include "saved_tabs/saved_tabs_account.h"

#include <QTest>

namespace vantorel {

using testing::FakePageHost;
using testing::page;
using testing::ShellFixture;
using testing::testAccount;
using testing::waitTask;

namespace {

using namespace std::chrono_literals;

// A workspace file for the test account with the given window objects.
QByteArray workspaceFile(const Json& windows, const Json& recentlyClosed = Json::array())
{
    // The file is filed under the test account's key, and the active window is fixed as "primary",
    // so the windows passed in should include one with that id.
    Json document{
        {"version", 1},
        {"account", testAccount.namespaceKey().toStdString()},
        {"workspace", {{"windows", windows}, {"recently_closed", recentlyClosed}, {"active_window", "primary"}}}};
    return encodeJson(document);
}

Json webTabJson(const QString& id, const QString& path)
{
    const std::string url = (testing::testOrigin + path).toStdString();
    // Id and title appear twice, on the tab and inside its "web" object, and both copies are built
    // from the same id: "a" gives the title "Page a".
    return Json{{"id", id.toStdString()},
                {"title", ("Page " + id).toStdString()},
                {"kind", "web"},
                {"web", {{"id", id.toStdString()}, {"title", ("Page " + id).toStdString()}, {"url", url}}}};
}

Json paneJson(const QString& id, const QStringList& tabs)
{
    // Starting from an array keeps an empty tab list as [] where a default Json would be written
    // as null.
    Json list = Json::array();
    for (const QString& t : tabs)
        list.push_back(t.toStdString());
    return Json{{"type", "pane"}, {"id", id.toStdString()}, {"tabs", list}};
}

Json windowJson(const QString& id, const QList<Json>& tabs, const Json& root)
{
    Json list = Json::array();
    for (const Json& t : tabs)
        list.push_back(t);
    // The focused pane is fixed as p0, so every root passed in has to contain a pane with that id.
    return Json{{"id", id.toStdString()}, {"tabs", list}, {"layout", {{"focused", "p0"}, {"root", root}}}};
}

// A balanced split tree over panes p<from>..p<from+count-1>, one tab each.
Json balancedPanes(int from, int count)
{
    // Pane and tab share a number, so the caller's window must list tabs named t<from> onwards for
    // the layout to find them.
    if (count == 1)
        return paneJson(QStringLiteral("p%1").arg(from), {QStringLiteral("t%1").arg(from)});
    // An odd count puts the extra pane in the second half: balancedPanes(0, 5) splits into p0 to
    // p1 and p2 to p4, so no number is skipped or used twice.
    const int half = count / 2;
    return Json{{"type", "split"},
                {"axis", "horizontal"},
                {"ratio", 0.5},
                {"first", balancedPanes(from, half)},
                {"second", balancedPanes(from + half, count - half)}};
}

// An area this app does not have, known only by its description.
NativeAreas reportsOnly()
{
    NativeAreas areas;
    NativeArea reports{QStringLiteral("reports"),
                       [](const std::optional<Json>& json) {
                           // Opening the area without a request falls back to the weekly report.
                           const Json request = json.value_or(Json{{"period", "week"}});
                           // Testing for an object first sends arrays, strings and numbers to the
                           // same exception as a missing or non-text period.
                           const Json* period = request.is_object() ? jsonMember(request, "period") : nullptr;
                           if (!period || !period->is_string())
                               throw WorkspaceFormatException("Invalid report.");
                           // The result is rebuilt from the period alone, so unknown members are
                           // dropped: {"period": "month", "extra": 1} becomes {"period": "month"}.
                           // Requests can then be compared in this reduced form.
                           return Json{{"period", *period}};
                       },
                       [](const std::optional<SavedTabsAccount>&) { return true; }};
    // The saved tab keeps its request under "report", while its kind is the area's own name,
    // "reports".
    reports.requestMember = QStringLiteral("report");
    // The title reads the period as text without checking, relying on the reader above having
    // rejected any other type.
    reports.title = [](const Json& request) {
        return QStringLiteral("Reports · ") + QString::fromStdString(request["period"].get<std::string>());
    };
    reports.tabIcon = QStringLiteral("summarize");
    reports.button = {QStringLiteral("workspace-open-reports"), QStringLiteral("summarize"),
                      QStringLiteral("Open reports")};
    areas.add(std::move(reports));
    return areas;
}

} // namespace

class ShellPersistenceTest : public QObject
{
    Q_OBJECT

private slots:
    void burstOfChangesWritesOnceAfterTheLast()
    {
        ShellFixture f;
        f.start();
        f.shell->activateWorkspaceRecovery(testAccount);
        f.clock.advance(800ms);
        QVERIFY(f.fileExists());
        // Removing the file turns its existence into a signal: if it is there again later, a new
        // write has happened.
        QFile::remove(f.filePath());
        f.shell->openTab(page("/a/"));
        f.clock.advance(300ms);
        f.shell->openTab(page("/b/"));
        f.clock.advance(300ms);
        f.shell->openTab(page("/c/"));
        // The three tabs open at 0, 300 and 600 ms. A delay of 750 ms counted from the first or
        // second would end at 750 or 1050, inside this step, so a missing file shows that each
        // change restarts the wait.
        f.clock.advance(749ms);
        QVERIFY(!f.fileExists());
        f.clock.advance(1ms);
        QVERIFY(f.fileExists());
        QFile::remove(f.filePath());
        // Five seconds is far longer than the save delay but well short of the periodic save
        // tested below, so any file here would be an unwanted repeat.
        f.clock.advance(5000ms);
        QVERIFY2(!f.fileExists(), "a second write without a change");
        const auto loaded = waitTask(f.store->load(testAccount));
        Q_UNUSED(loaded);
    }

    void recoveryTimerSchedulesASave()
    {
        ShellFixture f;
        f.start();
        f.shell->activateWorkspaceRecovery(testAccount);
        f.clock.advance(800ms);
        QFile::remove(f.filePath());
        // No tab changes after the first save, so only a recurring timer can cause another.
        // Nothing may be written by 29.8 s after activation, and the file must be back by 31.55 s,
        // which leaves room for the 750 ms save delay after the timer fires.
        f.clock.advance(29000ms);
        QVERIFY(!f.fileExists());
        f.clock.advance(1750ms);
        QVERIFY(f.fileExists());
    }

    void backgroundWritesAtOnce()
    {
        ShellFixture f;
        f.start();
        f.shell->activateWorkspaceRecovery(testAccount);
        f.shell->openTab(page("/a/"));
        // The clock has not moved since the tab was opened, so the delayed save cannot have run
        // and the file must come from this call.
        f.shell->appLifecycleChanged(false);
        // Pending events need a turn of the real event loop for the write to finish; advancing the
        // clock is not involved.
        QCoreApplication::processEvents();
        QVERIFY(f.fileExists());
    }

    void aChangeWaitingForItsSaveIsWrittenWhenTheShellGoes()
    {
        ShellFixture f;
        f.start();
        f.shell->activateWorkspaceRecovery(testAccount);
        f.clock.advance(800ms);
        QFile::remove(f.filePath());
        f.shell->openTab(page("/last/"));
        f.clock.advance(100ms);
        // Only 100 ms of the 750 ms wait have passed. Nothing runs the event loop between this
        // call and the check, so the waiting change has to be on disk when dispose returns.
        f.shell->dispose();
        QVERIFY2(f.fileExists(), "the last change was lost with the shell");
        QVERIFY(f.readFile().contains("/last/"));
    }

    void aShellWithNothingWaitingWritesNothingAsItGoes()
    {
        ShellFixture f;
        f.start();
        f.shell->activateWorkspaceRecovery(testAccount);
        f.clock.advance(800ms);
        QFile::remove(f.filePath());
        // The first save has already covered every change, so disposing must not put the removed
        // file back.
        f.shell->dispose();
        QVERIFY(!f.fileExists());
    }

    void captureCleansTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("saved");
        QTest::newRow("line break and tab") << "Fleet\nlist\tA"
                                            << "Fleet list A";
        // A title made only of white space has nothing left after cleaning and is replaced by the
        // name of a new tab.
        QTest::newRow("untitled") << " \n "
                                  << "New tab";
        QTest::newRow("600 characters") << QString(600, QLatin1Char('x')) << QString(512, QLatin1Char('x'));
        // This character takes two UTF-16 units. After 511 letters its first half would be unit
        // 512, so a plain cut would leave half a character; the expected title drops it whole and
        // stops at 511.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x9A\x9A");
        QTest::newRow("emoji split at 512")
            << QString(511, QLatin1Char('x')) + emoji + "tail" << QString(511, QLatin1Char('x'));
    }
    void captureCleansTitles()
    {
        QFETCH(QString, title);
        QFETCH(QString, saved);
        ShellFixture f;
        f.start();
        f.pageOf(QStringLiteral("0"))->reportLoaded(page("/fleet/"), title);
        const auto shot = f.shell->captureWorkspaceTab(*f.shell->tab(QStringLiteral("0")));
        QVERIFY(shot.has_value());
        QCOMPARE(shot->title, saved);
        QCOMPARE(shot->web->title, saved);
    }

    void captureAddress_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("withBody");
        QTest::addColumn<bool>("captured");
        // An empty method means the option is left unset, so this row covers a tab that has only
        // its target address.
        QTest::newRow("never reopenable: start address") << "" << false << true;
        QTest::newRow("explicit GET") << "GET" << false << true;
        QTest::newRow("POST first navigation") << "POST" << false << false;
        QTest::newRow("started with a request") << "" << true << false;
    }
    void captureAddress()
    {
        QFETCH(QString, method);
        QFETCH(bool, withBody);
        QFETCH(bool, captured);
        ShellFixture f;
        f.start();
        WebviewShellState::MakeTabOptions options;
        options.targetUrl = page("/reports/");
        if (!method.isEmpty())
            options.initialNavigationMethod = method;
        if (withBody)
            options.initialRequest = WebPageRequest{page("/reports/"), "POST", {}, "a=1"};
        const auto t = f.shell->makeTab(options);
        // makeTab only builds the tab; it joins the shell through addTab, and the change is made
        // inside setState.
        f.shell->setState([&] { f.shell->addTab(t); });
        const auto shot = f.shell->captureWorkspaceTab(*t);
        // Reopening by address can only repeat a plain GET, so a tab begun by POST or with a
        // request of its own yields no snapshot.
        QCOMPARE(shot.has_value(), captured);
        if (shot)
            QCOMPARE(shot->web->url, page("/reports/"));
    }

    void captureSkipsUnsafeAndUnavailable()
    {
        ShellFixture f;
        WebviewShellConfig config;
        config.builders.areas[QStringLiteral("maintenance")] = [](const Json&) -> QObject* { return nullptr; };
        f.start(config);
        // The page loads normally, yet its address is one that must not be reopened, so capture
        // returns nothing.
        f.pageOf(QStringLiteral("0"))->reportLoaded(page("/reset-password/"), QStringLiteral("Reset"));
        QVERIFY(!f.shell->captureWorkspaceTab(*f.shell->tab(QStringLiteral("0"))));
        f.shell->openNativeAreaTab(QStringLiteral("maintenance"));
        // Holding the tab here keeps it available for the last check even if reconfigure removes
        // it from the shell.
        const auto maintenance = f.shell->selected();
        QVERIFY(f.shell->captureWorkspaceTab(*maintenance));
        WebviewShellConfig without = f.shell->config();
        without.builders.areas.erase(QStringLiteral("maintenance"));
        f.shell->reconfigure(without);
        // The same tab could be captured a moment ago; without a builder it could not be shown
        // again, so it is left out.
        QVERIFY(!f.shell->captureWorkspaceTab(*maintenance));
    }

    void saveFailureIsShownOnce()
    {
        ShellFixture f;
        // The support folder is a plain file, so the workspace folder cannot be made.
        QFile blocker(f.dir.path() + "/workspaces");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        f.start();
        f.shell->activateWorkspaceRecovery(testAccount);
        f.clock.advance(800ms);
        QCOMPARE(
            f.messages.text(),
            QStringLiteral("Could not save workspace recovery on this device. Your open tabs are still available."));
        f.messages.hide();
        // This change causes a second failing save. The message was hidden by hand just before, so
        // it would be visible again if the failure were reported twice.
        f.shell->openTab(page("/a/"));
        f.clock.advance(800ms);
        QVERIFY(!f.messages.isShown());
    }

    void flushWithFailOnErrorPassesTheFailure()
    {
        ShellFixture f;
        QFile blocker(f.dir.path() + "/workspaces");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        f.start();
        f.shell->activateWorkspaceRecovery(testAccount);
        // With true the caller receives the exception and the shell shows no message. The clock
        // stays still, so no delayed save can fail on its own and blur the result.
        QVERIFY_THROWS_EXCEPTION(std::exception, waitTask(f.shell->flushWorkspace(true)));
        QVERIFY(!f.messages.isShown());
    }

    void recentlyClosedKeepsNewest20()
    {
        ShellFixture f;
        f.start();
        for (int i = 0; i < 25; ++i) {
            WorkspaceTabSnapshot s;
            s.id = QString::number(i);
            s.title = QStringLiteral("T");
            s.kind = WorkspaceTabKind::Map;
            f.shell->rememberClosedTab(s);
        }
        // Ids 0 to 24 are remembered in turn. The newest goes to the front and the oldest five
        // fall off the end, leaving 24 down to 5.
        QCOMPARE(f.shell->recentlyClosed().size(), 20);
        QCOMPARE(f.shell->recentlyClosed().first().id, QStringLiteral("24"));
        QCOMPARE(f.shell->recentlyClosed().last().id, QStringLiteral("5"));
    }

    void deactivateStopsSaving()
    {
        ShellFixture f;
        f.start();
        f.shell->activateWorkspaceRecovery(testAccount);
        f.shell->deactivateWorkspace();
        // Forty seconds outlast both the delay after a change and the periodic save, so neither
        // may still be active.
        f.clock.advance(40000ms);
        QVERIFY(!f.fileExists());
    }

    void restoreKeepsDuplicatesOfTheFile()
    {
        ShellFixture f;
        // Two tabs deliberately share one address. A workspace brings both back, unlike a saved
        // tab set, which folds them as the next test shows.
        f.writeFile(workspaceFile(Json::array({windowJson(
            "primary", {webTabJson("a", "/fleet/"), webTabJson("b", "/fleet/")}, paneJson("p0", {"a", "b"}))})));
        f.start();
        const SavedTabsRestoreResult result = waitTask(f.shell->restoreWorkspace(testAccount));
        QCOMPARE(result.opened, 2);
        QCOMPARE(result.failures, QStringList{});
        // The untouched start-up home tab was closed.
        QCOMPARE(f.shell->openTabCount(), 2);
        QVERIFY(f.shell->isSaving());
        QVERIFY(!f.shell->isRestoring());
    }

    void savedTabSetFoldsDuplicates()
    {
        ShellFixture f;
        f.start();
        const SavedTabEntry entry{QStringLiteral("x"), QStringLiteral("Fleet"), page("/fleet/"), {}, {}, {}};
        SavedTabEntry again = entry;
        again.id = QStringLiteral("y");
        // The requested selection "zz" matches neither entry, and the restored tab still ends up
        // selected.
        const SavedTabsRestoreResult result = waitTask(f.shell->restoreSavedTabs({entry, again}, QStringLiteral("zz")));
        QCOMPARE(result.opened, 1);
        QCOMPARE(result.alreadyOpen, 1);
        QCOMPARE(f.shell->selected()->targetUrl, std::optional<QUrl>(page("/fleet/")));
    }

    void savedTabRefusals()
    {
        ShellFixture f;
        f.start();
        SavedTabEntry unsafe{QStringLiteral("1"), QStringLiteral("Login"), page("/login/"), {}, {}, {}};
        SavedTabEntry isolated{QStringLiteral("2"), QStringLiteral("Other"), page("/fleet/"), 9, QStringLiteral("Ann"),
                               0xFF00FF00};
        // Only the id differs from the entry before, so both refusals produce the same text. Three
        // entries therefore give two messages: repeated failures are listed once.
        SavedTabEntry isolatedAgain = isolated;
        isolatedAgain.id = QStringLiteral("3");
        const SavedTabsRestoreResult result =
            waitTask(f.shell->restoreSavedTabs({unsafe, isolated, isolatedAgain}, std::nullopt));
        QCOMPARE(result.opened, 0);
        QCOMPARE(result.failures,
                 (QStringList{isolatedText(u"Login") + QStringLiteral(": this page address cannot be reopened."),
                              isolatedText(u"Other")
                                  + QStringLiteral(": isolated user sessions are unavailable on this device.")}));
    }

    void restoreReusesOpenReopenableTab()
    {
        ShellFixture f;
        f.writeFile(
            workspaceFile(Json::array({windowJson("primary", {webTabJson("a", "/fleet/")}, paneJson("p0", {"a"}))})));
        WebviewShellConfig config;
        config.initialUrl = page("/fleet/");
        f.start(config);
        // The load report makes /fleet/ the tab's reopenable address, which lets restore recognise
        // it as the saved tab instead of opening a second one.
        f.pageOf(QStringLiteral("0"))->reportLoaded(page("/fleet/"), QStringLiteral("Fleet"));
        const SavedTabsRestoreResult result = waitTask(f.shell->restoreWorkspace(testAccount));
        QCOMPARE(result.opened, 0);
        QCOMPARE(result.alreadyOpen, 1);
        QCOMPARE(f.shell->openTabCount(), 1);
    }

    void restoreMergesOversizedLayout()
    {
        ShellFixture f;
        QList<Json> tabs;
        // The ids t0 to t19 must match those balancedPanes puts in its panes.
        for (int i = 0; i < 20; ++i)
            tabs.append(webTabJson(QStringLiteral("t%1").arg(i), QStringLiteral("/page-%1/").arg(i)));
        f.writeFile(workspaceFile(Json::array({windowJson("primary", tabs, balancedPanes(0, 20))})));
        f.start();
        const SavedTabsRestoreResult result = waitTask(f.shell->restoreWorkspace(testAccount));
        QCOMPARE(result.opened, 20);
        // Twenty panes are too many to keep, so the split tree is given up for a single pane, but
        // none of the twenty tabs is lost.
        QCOMPARE(f.shell->layout(0).paneCount(), 1);
        QCOMPARE(f.shell->layout(0).tabIds().size(), 20);
    }

    void restoreKeepsSplitOfPrimaryAndMergesDetachedWindow()
    {
        ShellFixture f;
        const Json split{{"type", "split"},
                         {"axis", "horizontal"},
                         {"ratio", 0.4},
                         {"first", paneJson("p0", {"a"})},
                         {"second", paneJson("p1", {"b"})}};
        // The second window also calls its pane p0, so pane ids are unique only within a window
        // and merging must not confuse the two.
        f.writeFile(
            workspaceFile(Json::array({windowJson("primary", {webTabJson("a", "/a/"), webTabJson("b", "/b/")}, split),
                                       windowJson("window-3", {webTabJson("c", "/c/")}, paneJson("p0", {"c"}))})));
        f.start();
        waitTask(f.shell->restoreWorkspace(testAccount));
        // The primary split keeps its two panes, and tab c joins them in window 0 instead of
        // getting a window or pane of its own.
        QCOMPARE(f.shell->layout(0).paneCount(), 2);
        QCOMPARE(f.shell->layout(0).tabIds().size(), 3);
        QCOMPARE(f.shell->focusedWindowId(), 0);
    }

    void restoreWithoutMaintenanceBuilder()
    {
        ShellFixture f;
        const Json maintenance{{"id", "m"},
                               {"title", "Maintenance · Parts"},
                               {"kind", "maintenance"},
                               {"maintenance", {{"section", "parts"}}}};
        // The same tab is placed both among the open tabs and among the recently closed ones,
        // since each list is filtered when its builder is absent.
        f.writeFile(workspaceFile(Json::array({windowJson("primary", {maintenance}, paneJson("p0", {"m"}))}),
                                  Json::array({maintenance})));
        f.start();
        const SavedTabsRestoreResult result = waitTask(f.shell->restoreWorkspace(testAccount));
        // Only one failure is expected for the two copies.
        QCOMPARE(result.failures, QStringList{isolatedText(u"Maintenance · Parts")
                                              + QStringLiteral(": this native view is unavailable.")});
        QVERIFY(f.shell->recentlyClosed().isEmpty());
        // Nothing was opened, so the start-up home tab stays.
        QCOMPARE(f.shell->openTabCount(), 1);
    }

    void usedStartupHomeIsKept()
    {
        ShellFixture f;
        f.writeFile(
            workspaceFile(Json::array({windowJson("primary", {webTabJson("a", "/a/")}, paneJson("p0", {"a"}))})));
        f.start();
        // Loading another page counts as use, so the start-up tab is no longer replaced: it stays
        // beside the restored one, making two.
        f.pageOf(QStringLiteral("0"))->reportLoaded(page("/fleet/"), QStringLiteral("Fleet"));
        waitTask(f.shell->restoreWorkspace(testAccount));
        QCOMPARE(f.shell->openTabCount(), 2);
    }

    void unreadableFileIsKept()
    {
        ShellFixture f;
        const QByteArray broken = "{not json";
        f.writeFile(broken);
        f.start();
        const SavedTabsRestoreResult result = waitTask(f.shell->restoreWorkspace(testAccount));
        QCOMPARE(result.failures,
                 QStringList{QStringLiteral(
                     "Your previous workspace could not be restored. Its local recovery file has been kept.")});
        // Saving stays off after a failed read. Otherwise the next change would overwrite the only
        // copy of the earlier workspace.
        QVERIFY(!f.shell->isSaving());
        f.shell->openTab(page("/a/"));
        // The new tab and forty seconds would trigger both kinds of save, yet the file must remain
        // byte for byte the same.
        f.clock.advance(40000ms);
        QCOMPARE(f.readFile(), broken);
    }

    void anAreaPlugsInThroughItsDescriptionAlone()
    {
        // Declared before both fixtures, the areas are destroyed after them and outlive the shells
        // that use them.
        const NativeAreas areas = reportsOnly();
        ShellFixture f(areas);
        WebviewShellConfig config;
        config.builders.areas[QStringLiteral("reports")] = [](const Json&) -> QObject* { return nullptr; };
        f.start(config);
        f.shell->activateWorkspaceRecovery(testAccount);
        const int before = f.shell->openTabCount();
        QVERIFY(f.shell->openNativeAreaTab(QStringLiteral("reports"), Json{{"period", "month"}, {"extra", 1}}));
        const QString id = *f.shell->selectedTabId();
        // Going back to the first tab makes the next open call prove something: it has to find and
        // select the report tab again.
        f.shell->selectTab(QStringLiteral("0"));
        // The same request once the area has read it: the open tab, not a second one.
        QVERIFY(f.shell->openNativeAreaTab(QStringLiteral("reports"), Json{{"period", "month"}}));
        QCOMPARE(*f.shell->selectedTabId(), id);
        QCOMPARE(f.shell->openTabCount(), before + 1);
        QCOMPARE(f.shell->tabStatus(*f.shell->selected()).title, QStringLiteral("Reports · month"));
        // A number as period is refused by the area's own reader, and its exception reaches the
        // caller instead of becoming a false result.
        QVERIFY_THROWS_EXCEPTION(WorkspaceFormatException,
                                 f.shell->openNativeAreaTab(QStringLiteral("reports"), Json{{"period", 3}}));
        // The maintenance area has neither a description nor a builder in this fixture, so opening
        // it simply returns false.
        QVERIFY(!f.shell->openNativeAreaTab(QStringLiteral("maintenance")));
        QCOMPARE(f.shell->searchableTabs().last().icon, QStringLiteral("summarize"));
        const TitleBarDescription bar = f.shell->describeTitleBar(0).value();
        QVERIFY(bar.offersArea(QStringLiteral("reports")));
        QCOMPARE(bar.areaButtons.size(), 1);
        QCOMPARE(bar.areaButtons[0].objectName, QStringLiteral("workspace-open-reports"));
        QCOMPARE(bar.areaButtons[0].action, QStringLiteral("reports"));

        f.frame();
        f.clock.advance(800ms);
        const Json saved = decodeJson(f.readFile());
        const Json& tabs = saved["workspace"]["windows"][0]["tabs"];
        const auto reportTab =
            std::find_if(tabs.begin(), tabs.end(), [](const Json& t) { return t["kind"] == "reports"; });
        QVERIFY(reportTab != tabs.end());
        // Comparing the encoded text shows that "extra" was dropped before saving, not merely
        // ignored when read.
        QCOMPARE(encodeJson((*reportTab)["report"]), encodeJson(Json{{"period", "month"}}));

        // A second shell with the same areas and configuration reads the first one's file, so
        // nothing can be carried over in memory.
        ShellFixture g(areas);
        g.writeFile(f.readFile());
        g.start(config);
        const SavedTabsRestoreResult result = waitTask(g.shell->restoreWorkspace(testAccount));
        QVERIFY(result.failures.isEmpty());
        QList<std::shared_ptr<WebviewTab>> restored;
        for (const auto& t : g.shell->visibleTabs())
            if (t->nativeArea)
                restored.append(t);
        QCOMPARE(restored.size(), 1);
        QCOMPARE(restored[0]->nativeArea->kind, QStringLiteral("reports"));
        QCOMPARE(encodeJson(restored[0]->nativeArea->request), encodeJson(Json{{"period", "month"}}));
        QCOMPARE(g.shell->tabStatus(*restored[0]).title, QStringLiteral("Reports · month"));
    }

    void savedWorkspaceRoundTrip()
    {
        ShellFixture f;
        WebviewShellConfig config;
        config.initialUrl = page("/fleet/");
        config.builders.history = [](const NativeHistoryTabRequest&) -> QObject* { return nullptr; };
        f.start(config);
        f.shell->activateWorkspaceRecovery(testAccount);
        f.pageOf(QStringLiteral("0"))->reportLoaded(page("/fleet/"), QStringLiteral("Fleet"));
        f.shell->openTab(page("/jobs/"));
        // The null builder above is enough for this tab to open; its title will be composed from
        // the vehicle name and the date.
        f.shell->openNativeHistoryTab(
            NativeHistoryTabRequest(QStringLiteral("7"), QStringLiteral("Truck 7"), std::nullopt, QDate(2024, 3, 5)));
        f.frame();
        f.clock.advance(800ms);
        QVERIFY(f.fileExists());

        ShellFixture g;
        g.writeFile(f.readFile());
        g.start(config);
        const SavedTabsRestoreResult result = waitTask(g.shell->restoreWorkspace(testAccount));
        // The three tabs are fleet, jobs and history. The new shell also starts at /fleet/, so the
        // sum is checked without fixing whether that tab was opened or found already open.
        QCOMPARE(result.opened + result.alreadyOpen, 3);
        QStringList titles;
        for (const auto& t : g.shell->visibleTabs())
            titles.append(g.shell->tabStatus(*t).title);
        // The date is written day first without padding, so 5 March 2024 becomes 5/3/2024.
        QVERIFY(titles.contains(QStringLiteral("Truck 7 · 5/3/2024")));
    }
};

static testing::RegisterWebviewTest<ShellPersistenceTest> registerPersistence;

} // namespace vantorel

#include "test_shell_persistence.moc"
