/*
 * Builds the fleet views test program: it tests the watchlist editor itself and runs the other
 * fleet test classes through their factory functions. The editor is tested as a bare state object,
 * with rules going in as JSON and coming out as JSON, and as a dialog opened over a small QML
 * navigator. For the dialog a test starts the coroutine, waits until its items exist, works them
 * by object name and then reads the result. The QML types have to be registered before any such
 * scene is loaded.
 */
#include "live_map/task_runner.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/test_classes.h"

#include "core/json.h"
#include "live_map/fleet/map_watchlist_editor.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

// Defined at global scope by the QML modules, so they are declared outside the namespace; inside
// it they would name other functions and fail to link.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_LiveMapFleet();

namespace vantorel {

// These factories have no header. Each declaration has to match its definition in the test's own
// source, and a new class needs a line here and an entry in main.
std::unique_ptr<QObject> makeFleetTableStateTest();
std::unique_ptr<QObject> makeFleetTreeViewTest();
std::unique_ptr<QObject> makeAssignmentPickerTest();
std::unique_ptr<QObject> makeAssignmentFlowTest();
std::unique_ptr<QObject> makeFleetSearchResultsTest();
std::unique_ptr<QObject> makeFleetViewOptionsTest();

using testing::Pending;
using testing::QmlHarness;
using testing::start;
using testing::waitUntil;

namespace {

// Goes through the same parser for every test, so the rules are as the parser makes them and not
// put together by hand.
QList<MapWatchlistRule> rulesOf(const QByteArray& json)
{
    return parseMapWatchlistRules(decodeJson(json));
}

QByteArray jsonOf(const QList<MapWatchlistRule>& rules)
{
    // Starts as an array, so that no rules encode as an empty list. The result is compared byte
    // for byte, which tells 20 from 20.0 and also checks the order of the rules.
    Json list = Json::array();
    for (const MapWatchlistRule& rule : rules)
        list.push_back(rule.toJson());
    return encodeJson(list);
}

// Many tests count on this order: index 0 is the boolean rule and index 1 the numeric one.
const QByteArray twoRules = R"([{"field":"ignition","operator":"eq","value":true},)"
                            R"({"field":"idle_minutes","operator":"gte","value":20}])";

} // namespace

class WatchlistEditorTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the class's first test. Without it the imports in the inline
    // QML would not be found if the linker had dropped the modules' own registration. Registered
    // types stay for the whole process.
    void initTestCase()
    {
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_LiveMapFleet();
    }

    // Opened as the map's controls open it, as a dialog over the navigator: its rules shown, a
    // rule's lists opened, and Cancel gives nothing back.
    void opensAsADialogOverTheMap()
    {
        QmlHarness harness(QSize(760, 900));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.Navigation\nNavigator { home: Item { objectName: \"map\" } }"));
        auto* map = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("map")));
        QVERIFY(map);
        // Holds the running dialog and its result. The optional stays empty unless the dialog is
        // closed by applying it.
        Pending<std::optional<MapWatchlistEditorResult>> shown(showMapWatchlistEditor(map, false, rulesOf(twoRules)));
        // The dialog opens over several turns of the event loop. Once the second rule is visible,
        // both rows are there.
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("watchlist-rule-1")) != nullptr; }));
        QVERIFY(harness.waitForFrame());
        // A rule's field and its comparison each open their list, the current choice in it.
        for (const QString& box : {QStringLiteral("watchlist-field-0"), QStringLiteral("watchlist-operator-1")}) {
            QQuickItem* control = harness.findVisibleInWindow(box);
            QVERIFY2(control, qPrintable(box));
            QVERIFY(harness.tap(box));
            // The control is a combo box, whose list is a separate popup object and not one of its
            // child items.
            auto* list = control->property("popup").value<QObject*>();
            QVERIFY(list);
            // A popup reports opened only after its opening transition has ended, so its texts are
            // not read halfway.
            QVERIFY(waitUntil([&] { return list->property("opened").toBool(); }));
            QVERIFY(harness.waitForFrame());
            QVERIFY2(QmlHarness::shownTexts(list).contains(control->property("currentText").toString()),
                     qPrintable(QmlHarness::shownTexts(list).join(u'|')));
            // Closed before the next round, as an open list could catch the tap meant for the
            // other control.
            QVERIFY(harness.closePopup(list));
        }
        QVERIFY(harness.tap(QStringLiteral("watchlist-cancel")));
        QVERIFY(!shown.get().has_value());
        // The result arrives before the dialog's items are gone, so their removal is waited for
        // separately.
        QVERIFY(waitUntil([&] { return !harness.findInWindow(QStringLiteral("watchlist-editor")); }));
    }

    void theEditorReadsAtEveryWidth()
    {
        const testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        // Starts wide, then the sweep takes the dialog through its sizes and, by the function
        // given to it, through each theme.
        QmlHarness harness(QSize(1600, 900));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.Navigation\nNavigator { home: Item { objectName: \"map\" } }"));
        auto* map = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("map")));
        QVERIFY(map);
        Pending<std::optional<MapWatchlistEditorResult>> shown(showMapWatchlistEditor(map, false, rulesOf(twoRules)));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("watchlist-rule-1")) != nullptr; }));
        QVERIFY(themes.host(harness));
        QVERIFY(harness.waitForFrame());
        themes.saveScreenshots(harness, QStringLiteral("watchlist-editor-check"));
        const testing::ScreenCheckRules rules{QStringLiteral("watchlist editor"), {}, {}};
        const QStringList found = testing::ScreenCheck::sweep(harness, rules, testing::ScreenThemes::all(),
                                                              [&](const QString& theme) { themes.apply(theme); });
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        // Ends the dialog's coroutine before the harness and its window are destroyed.
        QVERIFY(harness.tap(QStringLiteral("watchlist-cancel")));
        QVERIFY(!shown.get().has_value());
    }

    void givesBackTheRulesItWasOpenedWith()
    {
        // Three values that are easily lost on the way: a false, a decimal, and a whole number
        // that must not come back as 20.0.
        const QByteArray rules = R"([{"field":"ignition","operator":"eq","value":false},)"
                                 R"({"field":"fuel_percent","operator":"lt","value":15.5},)"
                                 R"({"field":"idle_minutes","operator":"gte","value":20}])";
        MapWatchlistEditorState editor(false, rulesOf(rules));
        QCOMPARE(editor.rows().size(), 3);
        // A number is held as the text for its input field, and accept turns it back into a
        // number.
        QCOMPARE(editor.rows().at(1).toMap().value("value"), QVariant(QStringLiteral("15.5")));
        QVERIFY(editor.accept());
        QCOMPARE(jsonOf(editor.result()->rules), rules);
        QVERIFY(!editor.result()->name);
    }

    void buildsEachRuleWithItsCheck_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("rule");
        // An empty rule marks the rows in which accept has to refuse.
        const QByteArray refused;
        QTest::newRow("a whole number stays whole")
            << "idle_minutes"
            << "gt"
            << " 20 " << QByteArray(R"({"field":"idle_minutes","operator":"gt","value":20})");
        // The blanks around " 20 " are dropped before the number is read.
        QTest::newRow("a decimal stays decimal")
            << "voltage"
            << "lt"
            << "11.8" << QByteArray(R"({"field":"voltage","operator":"lt","value":11.8})");
        QTest::newRow("fuel of 100") << "fuel_percent"
                                     << "lte"
                                     << "100" << QByteArray(R"({"field":"fuel_percent","operator":"lte","value":100})");
        QTest::newRow("fuel above 100") << "fuel_percent"
                                        << "lte"
                                        << "100.5" << refused;
        QTest::newRow("a negative number") << "speed"
                                           << "gt"
                                           << "-1" << refused;
        QTest::newRow("no number") << "speed"
                                   << "gt"
                                   << "" << refused;
        QTest::newRow("words") << "speed"
                               << "gt"
                               << "fast" << refused;
        // Quoted, this is a valid JSON string that contains digits. It is refused because only a
        // bare number counts.
        QTest::newRow("a number in quotes") << "speed"
                                            << "gt"
                                            << "\"20\"" << refused;
    }
    void buildsEachRuleWithItsCheck()
    {
        QFETCH(QString, field);
        QFETCH(QString, op);
        QFETCH(QString, typed);
        QFETCH(QByteArray, rule);
        MapWatchlistEditorState editor(false, {});
        editor.addRule();
        // The field goes first: it decides which operators are allowed, and changing its kind
        // replaces operator and value.
        editor.setField(0, field);
        editor.setOperator(0, op);
        editor.setValue(0, typed);
        QCOMPARE(editor.accept(), !rule.isEmpty());
        if (rule.isEmpty()) {
            // Only the upper limit depends on the field, 100 for fuel and a thousand million for
            // the others.
            const QString message = field == QStringLiteral("fuel_percent")
                                        ? QStringLiteral("Enter a value from 0 to 100.")
                                        : QStringLiteral("Enter a value from 0 to 1,000,000,000.");
            // The list has one entry per rule, and an empty string stands for no error. That is
            // why clearing the message below leaves one entry and not an empty list.
            QCOMPARE(editor.valueErrors(), QStringList{message});
            QVERIFY(!editor.result());
            // A valid value clears the message.
            editor.setValue(0, QStringLiteral("1"));
            QCOMPARE(editor.valueErrors(), QStringList{QString()});
            return;
        }
        QCOMPARE(jsonOf(editor.result()->rules), '[' + rule + ']');
    }

    void fieldsAndOperatorsStayTestable()
    {
        MapWatchlistEditorState editor(false, rulesOf(twoRules));
        // A boolean field takes only "eq".
        editor.setOperator(0, QStringLiteral("lt"));
        QCOMPARE(editor.rows().at(0).toMap().value("operator"), QVariant(QStringLiteral("eq")));
        // The operators on offer follow the field: one for a boolean, five for a number.
        QCOMPARE(editor.rows().at(0).toMap().value("operators").toList().size(), 1);
        QCOMPARE(editor.rows().at(1).toMap().value("operators").toList().size(), 5);
        // Between numeric fields the operator and the number stay.
        editor.setField(1, QStringLiteral("speed"));
        QCOMPARE(editor.rows().at(1).toMap().value("operator"), QVariant(QStringLiteral("gte")));
        QCOMPARE(editor.rows().at(1).toMap().value("value"), QVariant(QStringLiteral("20")));
        // To a boolean field: "eq" and the default value.
        editor.setField(1, QStringLiteral("movement"));
        QVERIFY(editor.accept());
        QCOMPARE(jsonOf(editor.result()->rules),
                 QByteArray(R"([{"field":"ignition","operator":"eq","value":true},)"
                            R"({"field":"movement","operator":"eq","value":true}])"));
        // Unknown names change nothing.
        editor.setField(0, QStringLiteral("rpm"));
        // "ne" is not an operator of the editor, as "rpm" is not a field. Both calls leave the row
        // as it was.
        editor.setOperator(0, QStringLiteral("ne"));
        QCOMPARE(editor.rows().at(0).toMap().value("field"), QVariant(QStringLiteral("ignition")));
    }

    void typingAValueKeepsTheRows()
    {
        MapWatchlistEditorState editor(false, rulesOf(twoRules));
        QSignalSpy rows(&editor, &MapWatchlistEditorState::rowsChanged);
        // The view's rows are rebuilt only for changes of shape, so a field being typed in
        // keeps its focus.
        editor.setValue(1, QStringLiteral("3"));
        editor.setValue(1, QStringLiteral("35"));
        // Two edits and no rowsChanged, yet rows() already returns the new text. A view that
        // listens only to this signal does not see edits made in code.
        QCOMPARE(rows.count(), 0);
        QCOMPARE(editor.rows().at(1).toMap().value("value"), QVariant(QStringLiteral("35")));
        editor.setOperator(1, QStringLiteral("lt"));
        editor.addRule();
        // One signal for the operator and one for the added rule, as both change what a row has to
        // show.
        QCOMPARE(rows.count(), 2);
    }

    void holdsAtMostEightRules()
    {
        MapWatchlistEditorState editor(false, {});
        // Ten attempts, of which the last two do nothing.
        for (int i = 0; i < 10; ++i)
            editor.addRule();
        QCOMPARE(editor.rows().size(), MapWatchlistRule::maxRules);
        QVERIFY(!editor.canAddRule());
        editor.removeRule(3);
        // Index 42 is out of range and ignored, so 8 rules less one leaves 7.
        editor.removeRule(42);
        QCOMPARE(editor.rows().size(), 7);
        QVERIFY(editor.canAddRule());
    }

    void savesAsANamedViewOnlyWhenOffered()
    {
        MapWatchlistEditorState offered(true, rulesOf(twoRules));
        offered.setSaveAsView(true);
        // Only blanks, which count as no name once trimmed. The refusal leaves no result, even
        // though the rules are valid.
        offered.setViewName(QStringLiteral("   "));
        QVERIFY(!offered.accept());
        QCOMPARE(offered.nameError(), QStringLiteral("Enter a name of up to 100 characters."));
        QVERIFY(!offered.result());
        offered.setViewName(QStringLiteral("  Idle trucks  "));
        QVERIFY(offered.accept());
        QCOMPARE(offered.result()->name, std::optional<QString>(QStringLiteral("Idle trucks")));

        MapWatchlistEditorState notOffered(false, rulesOf(twoRules));
        // Not offered, so the flag stays off. The name is then neither checked nor returned.
        notOffered.setSaveAsView(true);
        notOffered.setViewName(QStringLiteral("Idle trucks"));
        QVERIFY(!notOffered.saveAsView());
        QVERIFY(notOffered.accept());
        QVERIFY(!notOffered.result()->name);
    }

    void valuesAreCheckedByTheirField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::newRow("fuel 0") << "fuel_percent"
                                << "0" << true;
        QTest::newRow("fuel 100") << "fuel_percent"
                                  << "100" << true;
        QTest::newRow("fuel 12.5") << "fuel_percent"
                                   << " 12.5 " << true;
        QTest::newRow("fuel 100.5") << "fuel_percent"
                                    << "100.5" << false;
        QTest::newRow("fuel -1") << "fuel_percent"
                                 << "-1" << false;
        QTest::newRow("fuel words") << "fuel_percent"
                                    << "full" << false;
        // The limit itself is allowed, and the next row is half above it.
        QTest::newRow("speed a thousand million") << "speed"
                                                  << "1000000000" << true;
        QTest::newRow("speed above") << "speed"
                                     << "1000000000.5" << false;
        // A readable number far beyond the range, refused for its size and not for its form.
        QTest::newRow("speed far above") << "speed"
                                         << "1e300" << false;
    }
    void valuesAreCheckedByTheirField()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        const std::optional<MapWatchlistField> parsed = parseMapWatchlistField(jsonText(field));
        QVERIFY(parsed);
        // Needs no editor, so the check can be tested without building rules. An empty message
        // means that the value is valid.
        const QString message = MapWatchlistEditorState::valueMessage(*parsed, typed);
        QCOMPARE(message.isEmpty(), valid);
        if (!valid)
            QCOMPARE(message, field == QStringLiteral("fuel_percent")
                                  ? QStringLiteral("Enter a value from 0 to 100.")
                                  : QStringLiteral("Enter a value from 0 to 1,000,000,000."));
    }

    void namesAreTrimmedAndPlain_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("blanks only") << "    " << false;
        // Trimming removes blanks only at the ends. A control character inside the name remains
        // and makes it invalid.
        QTest::newRow("a tab") << "Idle\ttrucks" << false;
        QTest::newRow("delete character") << QString("Idle") + QChar(127) << false;
        QTest::newRow("101 characters") << QString(101, u'a') << false;
        // The length is taken after trimming: 104 characters typed, 100 counted.
        QTest::newRow("100 characters with blanks around") << "  " + QString(100, u'a') + "  " << true;
    }
    void namesAreTrimmedAndPlain()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(MapWatchlistEditorState::nameMessage(name).isEmpty(), valid);
    }

    void presetsReplaceEveryRule_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QByteArray>("rules");
        QTest::newRow("low fuel") << "lowFuel" << QByteArray(R"([{"field":"fuel_percent","operator":"lt","value":15}])");
        QTest::newRow("idling") << "idling" << QByteArray(R"([{"field":"idle_minutes","operator":"gte","value":20}])");
        QTest::newRow("moving, ignition off")
            << "movingIgnitionOff"
            << QByteArray(R"([{"field":"movement","operator":"eq","value":true},)"
                          R"({"field":"ignition","operator":"eq","value":false}])");
    }
    void presetsReplaceEveryRule()
    {
        QFETCH(QString, preset);
        QFETCH(QByteArray, rules);
        // Starts with two rules, so a preset that added to them would give a longer list than
        // expected.
        MapWatchlistEditorState editor(false, rulesOf(twoRules));
        editor.applyPreset(preset);
        QVERIFY(editor.accept());
        QCOMPARE(jsonOf(editor.result()->rules), rules);
    }

    void aNewFieldStartsAfresh()
    {
        MapWatchlistEditorState editor(false, rulesOf(R"([{"field":"fuel_percent","operator":"lt","value":15}])"));
        // From a number to a boolean neither "lt" nor 15 makes sense, so the row starts again with
        // "eq" and true.
        editor.setField(0, QStringLiteral("movement"));
        QVariantMap row = editor.rows().at(0).toMap();
        QCOMPARE(row.value("operator"), QVariant(QStringLiteral("eq")));
        QCOMPARE(row.value("value"), QVariant(true));
        QCOMPARE(row.value("boolean"), QVariant(true));
        // Back to a number, the row gets "gte" and 20. The earlier "lt" and 15 are not remembered.
        editor.setField(0, QStringLiteral("voltage"));
        row = editor.rows().at(0).toMap();
        QCOMPARE(row.value("operator"), QVariant(QStringLiteral("gte")));
        QCOMPARE(row.value("value"), QVariant(QStringLiteral("20")));
        // No rules applies too, and Add rule gives idling for at least 20 minutes.
        editor.clearRules();
        QVERIFY(editor.rows().isEmpty());
        // An added rule is complete from the start, so accept succeeds without further input.
        editor.addRule();
        QVERIFY(editor.accept());
        QCOMPARE(jsonOf(editor.result()->rules), QByteArray(R"([{"field":"idle_minutes","operator":"gte","value":20}])"));
    }

    void showsTheRulesForAScreenshot()
    {
        testing::QmlHarness harness(QSize(640, 820));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.Navigation\nNavigator { home: Item { objectName: \"map\" } }"));
        auto* map = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("map")));
        QVERIFY(map);
        auto pending = start(showMapWatchlistEditor(map, true, rulesOf(twoRules)));
        QVERIFY(waitUntil([&] { return harness.find(QStringLiteral("watchlist-apply")) != nullptr; }));
        // The dialog's root item exposes its state object. The wait above makes sure that the item
        // exists before it is used.
        auto* editor = qobject_cast<MapWatchlistEditorState*>(
            harness.find(QStringLiteral("watchlist-editor"))->property("editor").value<QObject*>());
        QVERIFY(editor);
        // Set on the state directly. The message appears beneath the field without waiting for
        // Apply.
        editor->setValue(1, QStringLiteral("-5"));
        editor->setSaveAsView(true);
        QVERIFY(harness.waitForFrame());
        QCOMPARE(harness.find(QStringLiteral("watchlist-value-error-1"))->property("text").toString(),
                 QStringLiteral("Enter a value from 0 to 1,000,000,000."));
        QVERIFY(harness.find(QStringLiteral("watchlist-on-0"))->property("checked").toBool());
        // Each rule's choices show its own field and comparison.
        QCOMPARE(harness.find(QStringLiteral("watchlist-field-0"))->property("displayText").toString(),
                 QStringLiteral("Ignition"));
        QCOMPARE(harness.find(QStringLiteral("watchlist-field-1"))->property("displayText").toString(),
                 QStringLiteral("Idling for (minutes)"));
        QCOMPARE(harness.find(QStringLiteral("watchlist-operator-1"))->property("displayText").toString(),
                 QStringLiteral("at least"));
        harness.saveScreenshot(QStringLiteral("watchlist-editor"));
        // Refused, since a view is to be saved and no name was given. The dialog stays open with
        // the name error, which is why Cancel can still be tapped.
        QVERIFY(harness.tap(QStringLiteral("watchlist-apply")));
        QVERIFY(harness.waitForFrame());
        QCOMPARE(harness.find(QStringLiteral("watchlist-name-error"))->property("text").toString(),
                 QStringLiteral("Enter a name of up to 100 characters."));
        QVERIFY(harness.tap(QStringLiteral("watchlist-cancel")));
        // Cancel gives an empty result whatever was edited before.
        QVERIFY(!pending.get());
    }

    void opensOverTheMapAndClosesWithTheRules_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("closesWithRules");
        // Both buttons go through the same edits, so the cancel row shows that valid changes are
        // dropped as well.
        QTest::newRow("apply") << "watchlist-apply" << true;
        QTest::newRow("cancel") << "watchlist-cancel" << false;
    }
    void opensOverTheMapAndClosesWithTheRules()
    {
        QFETCH(QString, button);
        QFETCH(bool, closesWithRules);
        testing::QmlHarness harness(QSize(600, 760));
        QVERIFY(harness.loadInline(R"(
import QtQuick
import Vantorel.Navigation
Navigator {
    home: Item { objectName: "map" }
})"));
        auto* map = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("map")));
        QVERIFY(map);
        auto pending = start(showMapWatchlistEditor(map, true, rulesOf(twoRules)));
        QVERIFY(waitUntil([&] { return harness.find(QStringLiteral("watchlist-apply")) != nullptr; }));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.find(QStringLiteral("watchlist-rule-1")));
        QVERIFY(harness.find(QStringLiteral("watchlist-save-view"))->property("visible").toBool());
        auto* editor = qobject_cast<MapWatchlistEditorState*>(
            harness.find(QStringLiteral("watchlist-editor"))->property("editor").value<QObject*>());
        QVERIFY(editor);
        // The ignition rule goes and the idling rule moves up to index 0, so its number field is
        // now "watchlist-number-0".
        editor->removeRule(0);
        QVERIFY(harness.waitForFrame());
        // Typed into the view, the value reaches the editor and the field stays the same item.
        QObject* number = harness.find(QStringLiteral("watchlist-number-0"));
        QVERIFY(number);
        // Setting the text from code does not emit textEdited, which Qt Quick keeps for edits by
        // the user. The next line emits it so that the view passes the value on.
        number->setProperty("text", QStringLiteral("35"));
        QVERIFY(QMetaObject::invokeMethod(number, "textEdited"));
        // The same pointer means that the row was not rebuilt, so a user would keep focus while
        // typing.
        QCOMPARE(harness.find(QStringLiteral("watchlist-number-0")), number);
        editor->setSaveAsView(true);
        editor->setViewName(QStringLiteral(" Idle "));
        QVERIFY(harness.waitForFrame());
        QVERIFY(QMetaObject::invokeMethod(harness.find(button), "clicked"));
        const std::optional<MapWatchlistEditorResult> result = pending.get();
        QCOMPARE(result.has_value(), closesWithRules);
        if (closesWithRules) {
            // 20 became 35 through the view's field alone, which proves the way from the input
            // item to the result.
            QCOMPARE(jsonOf(result->rules), QByteArray(R"([{"field":"idle_minutes","operator":"gte","value":35}])"));
            QCOMPARE(result->name, std::optional<QString>(QStringLiteral("Idle")));
        }
        // Either button takes the dialog down. This is awaited so that nothing of it is left when
        // the harness goes.
        QVERIFY(waitUntil([&] { return harness.find(QStringLiteral("watchlist-apply")) == nullptr; }));
    }
};

} // namespace vantorel

// The application object must exist before any window or QML scene is made. The classes are passed
// as factories, so no test object is built until the runner asks for it. The runner's return value
// is the exit status.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    return vantorel::testing::runTestClasses({[] { return std::make_unique<vantorel::WatchlistEditorTest>(); },
                                              vantorel::makeFleetTableStateTest, vantorel::makeFleetTreeViewTest,
                                              vantorel::makeAssignmentPickerTest, vantorel::makeAssignmentFlowTest,
                                              vantorel::makeFleetSearchResultsTest, vantorel::makeFleetViewOptionsTest},
                                             argc, argv);
}

#include "tst_fleet_views.moc"
