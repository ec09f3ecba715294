/*
 * Loads the whole shell from QML over a fixture that already has two tabs, then checks that both
 * tabs, a hidden Back control and the selected tab's title arrive in the scene. The type
 * registrations have to run before the load, and the tabs are set up before it too, so the scene
 * is built from finished data.
 */
#include "webview_test_registry.h"

#include "shell_fixture.h"
#include "support/qml/qml_harness.h"

#include <QTest>

// Declared outside the namespace, because a declaration inside vantorel would name a different
// function and fail to link.
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Webview();
void qml_register_types_Vantorel_LiveMapSync();

namespace vantorel {

using testing::page;
using testing::ShellFixture;

class ShellViewTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Webview();
        qml_register_types_Vantorel_LiveMapSync();
    }

    void showsTabsAndTitleWithoutWarnings()
    {
        ShellFixture f;
        WebviewShellConfig config;
        config.initialUrl = page("/fleet/");
        f.start(config);
        f.pageOf(QStringLiteral("0"))->reportLoaded(page("/fleet/"), QStringLiteral("Fleet"));
        f.shell->openTab(page("/jobs/"));
        testing::QmlHarness harness(QSize(1200, 800));
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Webview/WebviewShell.qml")),
                             {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(f.shell.get())}}));
        QVERIFY(harness.find(QStringLiteral("webview-tab-0")));
        QVERIFY(harness.find(QStringLiteral("webview-tab-1")));
        QObject* back = harness.find(QStringLiteral("workspace-back"));
        QVERIFY(back);
        QCOMPARE(back->property("text").toString(), QStringLiteral("Back"));
        QCOMPARE(back->property("visible").toBool(), false);
        // The tab opened last has the id 1; selecting 0 again makes its reported title, Fleet, the
        // one expected below once a frame has passed.
        f.shell->selectTab(QStringLiteral("0"));
        QVERIFY(harness.waitForFrame());
        QCOMPARE(harness.find(QStringLiteral("workspaceTitle"))->property("text").toString(), QStringLiteral("Fleet"));
        harness.saveScreenshot(QStringLiteral("webview_shell"));
    }
};

static testing::RegisterWebviewTest<ShellViewTest> registerView;

} // namespace vantorel

#include "test_shell_view.moc"
