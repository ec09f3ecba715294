/*
 * Checks how a running shell reacts when an update is prepared, when it is disposed, when a view
 * builder is withdrawn and when its pages report loads or use callbacks. Each test starts its own
 * ShellFixture, acts on the shell or on the page host behind a tab id, then checks the state left
 * behind. The update tests go through the process-wide WindowsUpdateLifecycle instance, which is
 * shared between tests, while everything else belongs to the fixture.
 */
#include "webview_test_registry.h"

#include "desktop/windows_update_lifecycle.h"
#include "maintenance/maintenance_tab_request.h"
#include "shell_fixture.h"

#include <QTest>

namespace vantorel {

using testing::page;
using testing::ShellFixture;
using testing::testAccount;
using testing::waitTask;

class ShellLifecycleTest : public QObject
{
    Q_OBJECT

private slots:
    void closeGuardNeedsConfirmedReadinessForUpdate()
    {
        ShellFixture f;
        WebviewShellConfig config;
        // A null view is enough because only the builder's presence matters here: it lets the tab
        // open and become the selected one.
        config.builders.areas[QStringLiteral("maintenance")] = [](const Json&) -> QObject* { return nullptr; };
        f.start(config);
        f.shell->activateWorkspaceRecovery(testAccount);
        f.shell->openNativeAreaTab(QStringLiteral("maintenance"));
        const auto tab = f.shell->selected();
        tab->closeGuard = std::make_shared<const WebviewTab::CloseGuard>([]() -> QCoro::Task<bool> { co_return true; });
        WindowsUpdateLifecycle& updates = WindowsUpdateLifecycle::instance();
        // A close guard that would agree to closing does not count as readiness, so preparation is
        // refused.
        QVERIFY(!waitTask(updates.prepare()));
        QCOMPARE(updates.message(),
                 std::optional<QString>(QStringLiteral("Finish editing or moving tabs before installing the update.")));
        // Both parts are supplied before the retry: a readiness guard that is the same shared
        // object as the close guard, and a check that answers true.
        tab->readinessGuard = tab->closeGuard;
        tab->readinessCheck = std::make_shared<const WebviewTab::ReadinessCheck>([] { return true; });
        QVERIFY(waitTask(updates.prepare()));
        // The preparation wrote the workspace.
        QVERIFY(f.fileExists());
    }

    void disposedShellLeavesTheCheckpoints()
    {
        ShellFixture f;
        f.start();
        QVERIFY(WindowsUpdateLifecycle::instance().isRegistered(f.shell.get()));
        f.shell->dispose();
        QVERIFY(!WindowsUpdateLifecycle::instance().isRegistered(f.shell.get()));
    }

    void withdrawnBuilderDiscardsItsTabs_data()
    {
        QTest::addColumn<bool>("withHome");
        QTest::newRow("home given: leaves after the frame") << true;
        QTest::newRow("no home: a platform tab is opened") << false;
    }
    void withdrawnBuilderDiscardsItsTabs()
    {
        QFETCH(bool, withHome);
        ShellFixture f;
        int homes = 0;
        WebviewShellConfig config;
        config.builders.areas[QStringLiteral("maintenance")] = [](const Json&) -> QObject* { return nullptr; };
        if (withHome)
            config.screens.onHome = [&] { ++homes; };
        f.start(config);
        f.shell->openNativeAreaTab(QStringLiteral("maintenance"));
        // With the start-up tab closed, the maintenance tab is the only one left, so withdrawing
        // its builder empties the shell.
        f.shell->closeTabInWorkspace(f.shell->tab(QStringLiteral("0")));
        WorkspaceTabSnapshot closed;
        closed.id = QStringLiteral("m");
        closed.title = QStringLiteral("Maintenance · Work orders");
        closed.kind = WorkspaceTabKind::NativeArea;
        closed.area = NativeAreaTab{QStringLiteral("maintenance"), NativeMaintenanceTabRequest{}.toJson()};
        f.shell->rememberClosedTab(closed);
        WebviewShellConfig without = f.shell->config();
        // The edit is made on a copy of the current configuration, so onHome and the other
        // settings survive and only this builder goes.
        without.builders.areas.erase(QStringLiteral("maintenance"));
        f.shell->reconfigure(without);
        // The remembered tab is gone as soon as reconfigure returns; the open tab is checked only
        // after a frame has run.
        QVERIFY(f.shell->recentlyClosed().isEmpty());
        f.frame();
        if (withHome) {
            QCOMPARE(f.shell->openTabCount(), 0);
            QCOMPARE(homes, 1);
        } else {
            QCOMPARE(f.shell->openTabCount(), 1);
            QVERIFY(f.shell->selected()->isWebTab());
        }
    }

    void originReportKeepsPendingAddress()
    {
        ShellFixture f;
        f.start();
        const auto t = f.shell->tab(QStringLiteral("0"));
        t->pendingUrl = page("/jobs/");
        auto* host = f.pageOf(QStringLiteral("0"));
        // A report for the origin root is not the arrival of /jobs/, so the address stays pending
        // until the matching report below turns it into the reopenable one.
        host->reportLoaded(page("/"), QStringLiteral("Dashboard"));
        QCOMPARE(t->reopenableUrl, std::nullopt);
        QCOMPARE(t->pendingUrl, std::optional<QUrl>(page("/jobs/")));
        host->reportLoaded(page("/jobs/"), QStringLiteral("Jobs"));
        QCOMPARE(t->reopenableUrl, std::optional<QUrl>(page("/jobs/")));
        QCOMPARE(t->pendingUrl, std::nullopt);
    }

    void notificationLinkOnlyFromSelectedPrimaryTab()
    {
        ShellFixture f;
        int opened = 0;
        WebviewShellConfig config;
        config.screens.onOpenNativeInbox = [&] { ++opened; };
        f.start(config);
        f.shell->openTab(page("/a/"));
        // Opening /a/ selected tab 1, so tab 0 is in the background. Its callback returns false
        // without reaching the inbox handler, which is why the count ends at 1 and not 2.
        auto& background = f.pageOf(QStringLiteral("0"))->options().callbacks;
        QVERIFY(!background.onOpenNativeNotifications());
        auto& front = f.pageOf(QStringLiteral("1"))->options().callbacks;
        QVERIFY(front.onOpenNativeNotifications());
        QCOMPARE(opened, 1);
    }
};

static testing::RegisterWebviewTest<ShellLifecycleTest> registerLifecycle;

} // namespace vantorel

#include "test_shell_lifecycle.moc"
