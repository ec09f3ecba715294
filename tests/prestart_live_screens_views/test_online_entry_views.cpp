// The online entry page offscreen, over a real controller against the simulator's TLS: the
// checklist choices in the asset's pre-start frame, a choice opening its checklist, a failure
// with "Try again" and "Open the web pre-start", the live status as the body, and the screen
// check at every width in every theme.
#include "prestart_live_screens_views_tests.h"

#include "../prestart_live_screens/online_entry_rig.h"

#include "navigation/route_frame.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"

#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

// Two tests drive the entry page in an offscreen window, each with its own EntryRig on one shared
// simulator fixture. A test loads a Navigator, takes the route stack from its home item, sets the
// rig's answer to the prepare request, and then opens the entry on that stack. Taps and refreshes
// cause further requests, so the answer has to be set before each of them. Results are read from
// named visible items and from the rig's counters. The rig ends before the window's problems are
// collected.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Kiosk();
void qml_register_types_Vantorel_PrestartParts();
void qml_register_types_Vantorel_PrestartChecklist();
void qml_register_types_Vantorel_PrestartStatus();
void qml_register_types_Vantorel_PrestartOverview();
void qml_register_types_Vantorel_PrestartCurrent();
void qml_register_types_Vantorel_PrestartEntry();

namespace vantorel {

using testing::QmlHarness;
using namespace online_entry_testing;

namespace {

const QByteArray entryViewsNavigator =
    "import QtQuick\nimport Vantorel.Navigation\nNavigator { home: Item { objectName: \"home\" } }";

// Goes from the home item to its route and on to the stack that holds it. A missing item or route
// gives null, so callers check the result before opening anything on it.
RouteStack* entryViewsStack(QmlHarness& harness)
{
    auto* home = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("home")));
    Route* route = home ? Navigation::routeOf(home) : nullptr;
    return route ? route->stack() : nullptr;
}

// A missing item and an item without text both give an empty string, so a match with a non-empty
// text also proves that the item is visible.
QString entryViewsText(QmlHarness& harness, const QString& name)
{
    QQuickItem* item = harness.findVisibleInWindow(name);
    return item ? item->property("text").toString() : QString();
}

// The warnings seen, less the overview's note that the recent pre-starts could not be read
// (this rig's platform answers no history for the account): that is a log line of the frame's,
// not a fault of the page.
QStringList entryViewsProblems(QmlHarness& harness)
{
    QStringList problems = harness.takeProblems();
    problems.removeIf([](const QString& line) {
        return line.contains(QLatin1String("recent pre-start history could not be read"));
    });
    return problems;
}

// Polls for up to ten seconds, since items appear only after an answer has come back over the
// connection. False means the time ran out.
bool entryViewsShows(QmlHarness& harness, const QString& name)
{
    return waitUntil([&] { return harness.findVisibleInWindow(name) != nullptr; }, 10000);
}

} // namespace

class TestOnlineEntryViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Kiosk();
        qml_register_types_Vantorel_PrestartParts();
        qml_register_types_Vantorel_PrestartChecklist();
        qml_register_types_Vantorel_PrestartStatus();
        qml_register_types_Vantorel_PrestartOverview();
        qml_register_types_Vantorel_PrestartCurrent();
        qml_register_types_Vantorel_PrestartEntry();
        // Built here rather than with the test object, and kept until cleanupTestCase so that both
        // tests use the same platform.
        m_platform.emplace().useAsAppPlatform();
    }
    void cleanupTestCase() { m_platform.reset(); }

    void theChoicesOpenTheirChecklist()
    {
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(harness.loadInline(entryViewsNavigator));
        RouteStack* stack = entryViewsStack(harness);
        QVERIFY(stack);
        // Declared before the rig, so the folder and its page outlive the rig even when a failed
        // check returns early.
        QTemporaryDir pages;
        QFile standIn(pages.filePath(QStringLiteral("ChecklistStandIn.qml")));
        QVERIFY(standIn.open(QIODevice::WriteOnly));
        standIn.write("import QtQuick\nRectangle { objectName: \"checklist-stand-in\"; color: \"white\" }\n");
        // Closing flushes the written text to disk before the QML engine reads the file by its
        // URL.
        standIn.close();

        std::optional<EntryRig> made;
        // The optional lets the test end the rig while the harness is still there to report
        // problems. The reference is valid only until the reset.
        EntryRig& rig = made.emplace(*m_platform, std::nullopt, stack);
        rig.checklist.page = QUrl::fromLocalFile(standIn.fileName());
        rig.answerPrepare();
        OnlinePrestartEntryScreen* screen = rig.open();
        QVERIFY(screen);
        // Choices are numbered from 0, so this waits for the second one. Once it shows, the checks
        // below need no wait of their own.
        QVERIFY(entryViewsShows(harness, QStringLiteral("online-entry-choice-1")));
        QCOMPARE(entryViewsText(harness, QStringLiteral("online-entry-heading")), QStringLiteral("Which pre-start?"));
        QCOMPARE(entryViewsText(harness, QStringLiteral("online-entry-asset")), QStringLiteral("Excavator 7501"));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-prestart-history")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("online-status-view")));

        themes.apply(QStringLiteral("light"));
        // A frame that never comes skips the screenshot without failing the test.
        if (harness.waitForFrame())
            harness.saveScreenshot(QStringLiteral("prestart-online-entry"));
        const testing::ScreenCheckRules rules{QStringLiteral("online pre-start entry"), {}, {}};
        // The sweep calls back to apply each theme in turn. An empty list is a pass; otherwise the
        // findings are printed one per line.
        const QStringList found = testing::ScreenCheck::sweep(harness, rules, testing::ScreenThemes::all(),
                                                              [&](const QString& theme) { themes.apply(theme); });
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        // The on-hire card is another checklist: asked for again, then opened.
        rig.answerPrepare(Json{{"selected_template_id", entryHireId}});
        QVERIFY(harness.tap(QStringLiteral("online-entry-choice-1")));
        QVERIFY(entryViewsShows(harness, QStringLiteral("checklist-stand-in")));
        // One request from opening the page and one from the tap make 2; opening the choice from
        // the first answer would leave 1.
        QCOMPARE(rig.prepares(), 2);
        // Also guards the next line: a failed comparison returns, so first() is never called on an
        // empty list.
        QCOMPARE(rig.checklist.opened.size(), 1);
        QCOMPARE(rig.checklist.opened.first().guide->guide.id, entryHireId);

        // Recorded: the page shows the live status in place of the choices.
        stack->top()->pop(prestartExitResult(PrestartExit::onlineRecorded));
        QVERIFY(entryViewsShows(harness, QStringLiteral("online-status-view")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("online-entry-list")));
        // The entry goes first, with its frame and whatever the frame still had to say.
        made.reset();
        // Runs what the teardown left in the event queue, so that its warnings are in before the
        // problems are taken.
        QCoreApplication::processEvents();
        const QStringList problems = entryViewsProblems(harness);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void aFailureOffersTryAgainAndTheWebPrestart()
    {
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(harness.loadInline(entryViewsNavigator));
        RouteStack* stack = entryViewsStack(harness);
        QVERIFY(stack);
        std::optional<EntryRig> made;
        EntryRig& rig = made.emplace(*m_platform, std::nullopt, stack);
        // The banner has to show this message word for word, in place of the heading and choices.
        rig.refusePrepare(409, "phase_busy", "A pre-start request is still pending.");
        OnlinePrestartEntryScreen* screen = rig.open();
        QVERIFY(screen);
        QVERIFY(entryViewsShows(harness, QStringLiteral("online-entry-try-again")));
        QCOMPARE(entryViewsText(harness, QStringLiteral("prestart-banner-text")),
                 QStringLiteral("A pre-start request is still pending."));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("online-entry-heading")));
        themes.apply(QStringLiteral("light"));
        const testing::ScreenCheckRules rules{QStringLiteral("online pre-start entry failure"), {}, {}};
        const QStringList found = testing::ScreenCheck::sweep(harness, rules, testing::ScreenThemes::all(),
                                                              [&](const QString& theme) { themes.apply(theme); });
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        // Set before the tap, because the retry sends its request at once and would otherwise be
        // refused again.
        rig.answerPrepare();
        QVERIFY(harness.tap(QStringLiteral("online-entry-try-again")));
        QVERIFY(entryViewsShows(harness, QStringLiteral("online-entry-choice-0")));
        // The refused request counts too: one refused and one answered make 2.
        QCOMPARE(rig.prepares(), 2);

        rig.refusePrepare(409, "phase_busy", "A pre-start request is still pending.");
        // This time the failure arrives while the choices are already listed, not on first
        // opening.
        screen->refresh();
        QVERIFY(entryViewsShows(harness, QStringLiteral("online-entry-open-web")));
        QVERIFY(harness.tap(QStringLiteral("online-entry-open-web")));
        // Has to hold before the outcome is read on the next line; a page still open ends the test
        // here.
        QVERIFY(rig.closed());
        // Comparing with an optional makes a missing exit a failed comparison rather than a read
        // of an empty value.
        QCOMPARE(rig.outcome->exit, std::optional<PrestartExit>(PrestartExit::openOnline));
        // The entry goes first, with its frame and whatever the frame still had to say.
        made.reset();
        QCoreApplication::processEvents();
        const QStringList problems = entryViewsProblems(harness);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

private:
    std::optional<testing::SimulatorFixture> m_platform;
};

// The test class is local to this source file, so callers receive it as a plain QObject, which
// they then own.
std::unique_ptr<QObject> makeOnlineEntryViewsTest()
{
    return std::make_unique<TestOnlineEntryViews>();
}

} // namespace vantorel

#include "test_online_entry_views.moc"
