#include "webview_test_registry.h"

#include "support/qml/qml_harness.h"
#include "support/qml/screen_themes.h"

#include <QJSValue>
#include <QQuickItem>
#include <QTest>

// Qt's build generates these for QML modules. They are declared here by hand, outside the
// namespace, because the definitions are global.
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Webview();
void qml_register_types_Vantorel_LiveMapSync();

namespace vantorel {

namespace {

// The panel's state as the view reads it, with a page dialog open; answers are recorded.
const QByteArray panelWithDialog =
    "import QtQuick\nimport Vantorel.Webview\n"
    "Item { property alias view: view; property var answers: []; property string theme: 'dark'\n"
    "  QtObject { id: panel\n"
    "    property Item webItem: null; property bool statusShown: false; property string statusBody: ''\n"
    "    property string errorText: ''; property bool dockButton: true; property bool docked: true\n"
    "    property string dialogKind: 'prompt'; property string dialogMessage: '<b>Rename</b> chat'\n"
    "    property string dialogDefaultText: 'Old name'\n"
    "    function answerDialog(accepted, text) { answers = answers.concat([[accepted, text]]); dialogKind = '' }\n"
    "    function dismissDialog() { answerDialog(false, '') }\n"
    "    function close() {} function reload() {} function toggleDocked() {} }\n"
    "  AiSidebarPanelView { id: view; anchors.fill: parent; theme: parent.theme; panel: panel } }";

// The panel's state while its page loads, after a failure or for an account without the
// assistant; "Try again" is counted.
QByteArray panelWithStatus(const QString& body, const QString& errorText)
{
    // Both values are pasted unescaped between single quotes, so they must not contain a single
    // quote, a backslash or a line break. The two-argument arg() fills both places in one pass, so
    // a "%2" inside the body would stay as it is.
    return QStringLiteral(
               "import QtQuick\nimport Vantorel.Webview\n"
               "Item { property int reloads: 0; property string theme: 'light'\n"
               "  QtObject { id: panel\n"
               "    property Item webItem: null; property bool statusShown: true; property string statusBody: '%1'\n"
               "    property string errorText: '%2'; property bool dockButton: true; property bool docked: false\n"
               "    property string dialogKind: ''; property string dialogMessage: ''\n"
               "    property string dialogDefaultText: ''\n"
               "    function answerDialog(accepted, text) {} function dismissDialog() {}\n"
               "    function close() {} function reload() { reloads += 1 } function toggleDocked() {} }\n"
               "  AiSidebarPanelView { anchors.fill: parent; theme: parent.theme; panel: panel } }")
        .arg(body, errorText)
        .toUtf8();
}

QVariantList answersOf(const testing::QmlHarness& harness)
{
    // A QML var property holding a JavaScript array can arrive wrapped in a QJSValue, which
    // toList() would not unpack. After the conversion one accepted prompt reads as a list with one
    // entry, itself the pair of true and the text.
    QVariant value = harness.root()->property("answers");
    if (value.canConvert<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    return value.toList();
}

} // namespace

// QTest runs the private slots as tests and feeds a slot from the one with the same name plus
// "_data". As the class lives in a .cpp file, the .moc include at the end supplies its meta-object
// code.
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
        // A QML Text guesses the format by default and would show the tags as bold type, so
        // matching the string alone would not prove that a page's markup stays literal.
        QCOMPARE(message->property("textFormat").toInt(), int(Qt::PlainText));
        QQuickItem* field = harness.findInWindow(QStringLiteral("ai-sidebar-dialog-field"));
        QVERIFY(field && field->isVisible());
        QCOMPARE(field->property("text").toString(), QStringLiteral("Old name"));
        harness.saveScreenshot(QStringLiteral("ai-panel-prompt"));

        // Changed from the default, so the answer checked below can only come from the field and
        // not from the panel's "Old name".
        field->setProperty("text", QStringLiteral("Route plan"));
        QVERIFY(harness.tap(QStringLiteral("ai-sidebar-dialog-ok")));
        QTRY_VERIFY(!harness.findInWindow(QStringLiteral("ai-sidebar-dialog"))->isVisible());
        const QVariantList answers = answersOf(harness);
        // Exactly one answer: closing the dialog after OK must not also send a dismissal.
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.at(0).toList(), (QVariantList{true, QStringLiteral("Route plan")}));
    }

    void aTapBesideTheCardDismissesTheDialog()
    {
        testing::QmlHarness harness(QSize(420, 640));
        QVERIFY(harness.loadInline(panelWithDialog));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findInWindow(QStringLiteral("ai-sidebar-dialog"))->isVisible());
        // Halfway across the 420 pixel width and 20 pixels from the top, which relies on the card
        // not reaching that high.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(210, 20));
        QTRY_VERIFY(!harness.findInWindow(QStringLiteral("ai-sidebar-dialog"))->isVisible());
        const QVariantList answers = answersOf(harness);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.at(0).toList().at(0).toBool(), false);
    }

    void theStatusShowsProgressOrWhatFailed_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("retry");
        QTest::newRow("loading") << "loading" << "" << QStringLiteral("Loading Vantorel AI\u2026") << true << false;
        // For an error the expected sentence is the panel's errorText unchanged. The loading and
        // not enabled rows pass no error text, so their wording comes from the view itself.
        QTest::newRow("failed") << "error"
                                << "Could not connect to Vantorel AI. Check your connection and try again."
                                << "Could not connect to Vantorel AI. Check your connection and try again." << false
                                << true;
        QTest::newRow("failed with markup") << "error" << "Could not load <i>Vantorel AI</i> (502)."
                                            << "Could not load <i>Vantorel AI</i> (502)." << false << true;
        QTest::newRow("not enabled") << "notEnabled" << ""
                                     << "Vantorel AI is not enabled for this account." << false << false;
    }

    void theStatusShowsProgressOrWhatFailed()
    {
        QFETCH(QString, body);
        QFETCH(QString, errorText);
        QFETCH(QString, sentence);
        QFETCH(bool, busy);
        QFETCH(bool, retry);
        testing::QmlHarness harness(QSize(420, 640));
        QVERIFY(harness.loadInline(panelWithStatus(body, errorText)));
        QVERIFY(harness.waitForFrame());
        QQuickItem* status = harness.findInWindow(QStringLiteral("ai-sidebar-status"));
        QVERIFY(status && status->isVisible());
        QQuickItem* text = harness.findInWindow(QStringLiteral("ai-sidebar-status-text"));
        QVERIFY(text && text->isVisible());
        QCOMPARE(text->property("text").toString(), sentence);
        QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
        QQuickItem* ring = harness.findInWindow(QStringLiteral("ai-sidebar-progress"));
        QVERIFY(ring);
        QCOMPARE(ring->isVisible(), busy);
        // Checked apart from visibility, since a hidden ring could still be running its animation.
        QCOMPARE(ring->property("running").toBool(), busy);
        QQuickItem* again = harness.findInWindow(QStringLiteral("ai-sidebar-retry"));
        QVERIFY(again);
        QCOMPARE(again->isVisible(), retry);
        // Spaces in the row's name become dashes, so "failed with markup" is saved as
        // "ai-panel-status-failed-with-markup".
        harness.saveScreenshot(QStringLiteral("ai-panel-status-")
                               + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        if (retry) {
            QVERIFY(harness.tap(QStringLiteral("ai-sidebar-retry")));
            // The count starts at 0 in a newly loaded document, so one tap must give exactly 1.
            QTRY_COMPARE(harness.root()->property("reloads").toInt(), 1);
        }
    }

    // The panel follows the account's theme, which its host hands it by name.
    void thePanelReadsInEveryTheme_data()
    {
        QTest::addColumn<QByteArray>("qml");
        // A row carries a whole QML document, which lets the status panels and the dialog panel
        // share one test body.
        QTest::newRow("loading") << panelWithStatus(QStringLiteral("loading"), QString());
        QTest::newRow("failed") << panelWithStatus(
            QStringLiteral("error"), QStringLiteral("Could not connect to Vantorel AI. Check your connection and try again."));
        QTest::newRow("not enabled") << panelWithStatus(QStringLiteral("notEnabled"), QString());
        QTest::newRow("a page's prompt") << panelWithDialog;
    }

    void thePanelReadsInEveryTheme()
    {
        QFETCH(QByteArray, qml);
        testing::QmlHarness harness(QSize(420, 900));
        QVERIFY(harness.loadInline(qml));
        QVERIFY(harness.waitForFrame());
        const testing::ScreenCheckRules rules{QStringLiteral("assistant panel, ") + QTest::currentDataTag(), {}, {}};
        // The apostrophe is dropped and spaces become dashes: "a page's prompt" in a theme named
        // dark is saved as "ai-panel-a-pages-prompt-dark".
        const QString shot = QString::fromLatin1(QTest::currentDataTag()).remove(u'\'').replace(u' ', u'-');
        // The panel is handed its theme by name rather than reading the theme host's.
        const QStringList found = testing::ScreenCheck::sweep(
            harness, rules, testing::ScreenThemes::all(), [&](const QString& theme) {
                // Set on the root, because the view's theme is bound to its parent's.
                harness.root()->setProperty("theme", theme);
                // The status fades to the theme's colour; it is read once there.
                QQuickItem* status = harness.findInWindow(QStringLiteral("ai-sidebar-status"));
                // A failed check here returns from the lambda only: the failure is recorded, but
                // the sweep itself is not stopped. The status item must exist for the prompt row
                // as well, although statusShown is false there.
                QVERIFY(status && status->parentItem());
                // Waits until the status has the same colour as its parent's panelColour; going on
                // earlier would catch a blend of two themes.
                QVERIFY(QTest::qWaitFor([&] {
                    return status->property("color") == status->parentItem()->property("panelColour");
                }));
                // If no frame arrives the picture is skipped without failing the test.
                if (harness.waitForFrame())
                    harness.saveScreenshot(QStringLiteral("ai-panel-%1-%2").arg(shot, theme));
            });
        // The findings are joined one to a line, so a single failure message lists them all.
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

// An object at namespace scope, so it is constructed at program start and nothing else here has to
// name the test class.
static testing::RegisterWebviewTest<AiSidebarPanelViewTest> registerAiSidebarPanelView;

} // namespace vantorel

#include "test_ai_sidebar_panel_view.moc"
