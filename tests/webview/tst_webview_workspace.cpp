#include "shell_fixture.h"

#include "maintenance/maintenance_tab_request.h"
#include "webview/webview_workspace.h"

#include <QGuiApplication>
#include <QTest>

namespace vantorel {

using testing::page;
using testing::ShellFixture;
using testing::waitTask;

class WebviewWorkspaceTest : public QObject
{
    Q_OBJECT

private:
    static SavedTabsAccount account()
    {
        SavedTabsAccount a;
        a.origin = QUrl(testing::testOrigin);
        a.websiteUserId = 42;
        return a;
    }

private slots:
    void savedTabsSnapshotTakesFreshIdsAndCountsSkipped()
    {
        WorkspaceTabSnapshot web;
        web.id = QStringLiteral("3");
        web.title = QStringLiteral("Fleet");
        web.web = SavedTabEntry{QStringLiteral("3"), QStringLiteral("Fleet"), page("/fleet/"), {}, {}, {}};
        const SavedTabsSnapshot snapshot = WebviewWorkspace::savedTabsSnapshot({web}, 3, QStringLiteral("3"));
        QCOMPARE(snapshot.tabs.size(), 1);
        QVERIFY(snapshot.tabs[0].id != QStringLiteral("3"));
        QCOMPARE(snapshot.selectedTabId, std::optional<QString>(snapshot.tabs[0].id));
        QCOMPARE(snapshot.skipped, 2);
    }

    void accountKeysTheWorkspaceFileByItsNamespace()
    {
        const SavedTabsAccount a = account();
        QCOMPARE(WebviewWorkspace::workspaceAccount(a).namespaceKey(), a.accountNamespace());
    }

    void restoreAnswersNoneForTheBoundAccount()
    {
        ShellFixture f;
        WebWorkspaceConfig config;
        config.initialUrl = page("/fleet/");
        WebviewWorkspace workspace(config, f.services());
        const auto first = waitTask(workspace.restoreWorkspace(account()));
        QVERIFY(first.has_value());
        const auto second = waitTask(workspace.restoreWorkspace(account()));
        QVERIFY(!second.has_value());
    }

    void inputsSwitchNativeKindsAndInbox()
    {
        ShellFixture f;
        int inbox = 0;
        WebWorkspaceConfig config;
        config.onOpenNativeInbox = [&] { ++inbox; };
        WebviewWorkspace workspace(config, f.services());
        QVERIFY(!workspace.openNativeTab(QStringLiteral("maintenance"), NativeMaintenanceTabRequest{}.toJson()));
        WebWorkspaceInputs inputs;
        inputs.workspaceActive = true;
        inputs.nativeAreas = QStringList{QStringLiteral("maintenance")};
        inputs.inboxOffered = true;
        workspace.setInputs(inputs);
        QVERIFY(workspace.openNativeTab(QStringLiteral("maintenance"), NativeMaintenanceTabRequest{}.toJson()));
        workspace.state().handleDuoAction(QStringLiteral("notifications"), *workspace.state().selectedTabId());
        QCOMPARE(inbox, 1);
        inputs.nativeAreas.clear();
        workspace.setInputs(inputs);
        f.frame();
        QCOMPARE(workspace.searchableTabs().size(), 1);
    }
};

} // namespace vantorel

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    vantorel::WebviewWorkspaceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webview_workspace.moc"
