#include "webview_test_registry.h"

#include "support/qml/qml_harness.h"

#include <QJSValue>
#include <QQuickItem>
#include <QTest>

void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Webview();
void qml_register_types_Vantorel_LiveMapSync();

namespace vantorel {

namespace {

// The panel's state as the view reads it, with a page dialog open; answers are recorded.
const QByteArray panelWithDialog =
    "import QtQuick\nimport Vantorel.Webview\n"
    "Item { property alias view: view; property var answers: []\n"
    "  QtObject { id: panel\n"
    "    property Item webItem: null; property bool statusShown: false; property string statusBody: ''\n"
    "    property string errorText: ''; property bool dockButton: true; property bool docked: true\n"
    "    property string dialogKind: 'prompt'; property string dialogMessage: '<b>Rename</b> chat'\n"
    "    property string dialogDefaultText: 'Old name'\n"
    "    function answerDialog(accepted, text) { answers = answers.concat([[accepted, text]]); dialogKind = '' }\n"
    "    function dismissDialog() { answerDialog(false, '') }\n"
    "    function close() {} function reload() {} function toggleDocked() {} }\n"
    "  AiSidebarPanelView { id: view; anchors.fill: parent; theme: 'dark'; panel: panel } }";

QVariantList answersOf(const testing::QmlHarness& harness)
{
    QVariant value = harness.root()->property("answers");
    if (value.canConvert<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    return value.toList();
}

} // namespace

class AiSidebarPanelViewTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Webview();
        qml_register_types_Vantorel_LiveMapSync();
    }

    void aPagesPromptIsAskedOverThePanelInPlainText()
    {
        testing::QmlHarness harness(QSize(420, 640));
        QVERIFY(harness.loadInline(panelWithDialog));
        QVERIFY(harness.waitForFrame());
        QQuickItem* message = harness.findInWindow(QStringLiteral("ai-sidebar-dialog-message"));
        QVERIFY(message && message->isVisible());
        QCOMPARE(message->property("text").toString(), QStringLiteral("<b>Rename</b> chat"));
        QCOMPARE(message->property("textFormat").toInt(), int(Qt::PlainText));
        QQuickItem* field = harness.findInWindow(QStringLiteral("ai-sidebar-dialog-field"));
        QVERIFY(field && field->isVisible());
        QCOMPARE(field->property("text").toString(), QStringLiteral("Old name"));
        harness.saveScreenshot(QStringLiteral("ai-panel-prompt"));

        field->setProperty("text", QStringLiteral("Route plan"));
        QVERIFY(harness.tap(QStringLiteral("ai-sidebar-dialog-ok")));
        QTRY_VERIFY(!harness.findInWindow(QStringLiteral("ai-sidebar-dialog"))->isVisible());
        const QVariantList answers = answersOf(harness);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.at(0).toList(), (QVariantList{true, QStringLiteral("Route plan")}));
    }

    void aTapBesideTheCardDismissesTheDialog()
    {
        testing::QmlHarness harness(QSize(420, 640));
        QVERIFY(harness.loadInline(panelWithDialog));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findInWindow(QStringLiteral("ai-sidebar-dialog"))->isVisible());
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(210, 20));
        QTRY_VERIFY(!harness.findInWindow(QStringLiteral("ai-sidebar-dialog"))->isVisible());
        const QVariantList answers = answersOf(harness);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.at(0).toList().at(0).toBool(), false);
    }
};

static testing::RegisterWebviewTest<AiSidebarPanelViewTest> registerAiSidebarPanelView;

} // namespace vantorel

#include "test_ai_sidebar_panel_view.moc"
