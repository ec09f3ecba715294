/*
 * Runs the kiosk PIN keypad, the PIN page and the signed-in bar in real QML windows, with the test
 * deciding the PIN answers and, where needed, the time. The tests load a small inline scene, find
 * items by object name, tap them, and compare what is shown with what the panel, session or
 * scripted check recorded. Answers arrive through coroutines and QML updates, so a test waits for
 * an item to appear before it reads it. Objects that QML refers to are declared before the
 * harness, so that they are destroyed after it.
 */
#include "kiosk_views/scripted_pin_check.h"
#include "live_map/task_runner.h"
#include "support/core/fake_clock.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"

#include "kiosk/kiosk_session.h"
#include "kiosk/pin_sign_in_panel.h"
#include "kiosk/pin_sign_in_screen.h"
#include "navigation/route.h"
#include "navigation/route_frame.h"
#include "navigation/route_stack.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

// These must stay at global scope: declared inside the vantorel namespace they would name
// different functions and the link would fail.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Kiosk();

namespace vantorel {

using testing::Pending;
using testing::QmlHarness;
using testing::scriptedPinEntry;
using testing::ScriptedPinCheck;
using testing::waitUntil;

namespace {

// The keypad on a screen's own background, as the locked pre-start shows it.
const QByteArray keypadScreen = "import QtQuick\nimport Vantorel.Theme\nimport Vantorel.Kiosk\n"
                                "Rectangle { id: screen; required property PinSignInPanelState panel\n"
                                "  color: screen.VN.surface\n"
                                "  PinSignInPanel { anchors.fill: parent; panel: screen.panel } }";

CachedAsset kioskAsset()
{
    CachedAsset asset;
    asset.id = 7;
    asset.reference = QStringLiteral("EX-07");
    // The tags let the PIN page test tell plain text from rich text, because the header must show
    // them literally.
    asset.name = QStringLiteral("Excavator <b>north</b> pit");
    return asset;
}

// A missing item reads as empty text, so a comparison fails with a message where a null pointer
// would crash the run.
QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

// An item left at AutoText fails here even when its present text has no tags, since a later name
// with tags would then be rendered as markup.
bool plain(QQuickItem* item)
{
    return item && item->property("textFormat").toInt() == int(Qt::PlainText);
}

// The screen in the light theme as `shot` for a person to look at, then what the screen check
// finds at every width in every theme.
QStringList shotAndFindings(QmlHarness& harness, const testing::ScreenThemes& themes, const QString& shot,
                            const QString& screen, int height = 900)
{
    // If no frame arrives the screenshot is skipped without failing the test; the callers assert
    // on the returned findings alone, where an empty list means a pass. `height` matches the
    // caller's window: 900 for the keypad and the PIN page, 200 for the bar.
    themes.apply(QStringLiteral("light"));
    if (harness.waitForFrame())
        harness.saveScreenshot(shot);
    const testing::ScreenCheckRules rules{screen, {}, {}};
    return testing::ScreenCheck::sweep(harness, rules, testing::ScreenThemes::all(),
                                       [&](const QString& theme) { themes.apply(theme); }, height);
}

// The member order matters: the check keeps a reference to the clock, so the clock has to be
// declared first. The check is shared because a panel's config takes its own pointer to it.
struct KioskViewFixture
{
    testing::ScreenThemes themes;
    FakeClock clock;
    std::shared_ptr<ScriptedPinCheck> check = std::make_shared<ScriptedPinCheck>(clock);
};

// False for a hidden item as well as for a disabled one, so a test that must tell the two apart
// also looks the item up itself. isEnabled() counts disabled ancestors too, so keys inside a
// disabled keypad read as disabled.
bool shownAndEnabled(QmlHarness& harness, const QString& name)
{
    QQuickItem* item = harness.findVisibleInWindow(name);
    return item && item->isEnabled();
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus `_data`. State lives in the locals of each test, except in the last one, which signs in to
// the app's shared session and locks it again before it ends.
class TestKioskViews : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests, because their inline QML imports these modules as soon as it is
    // loaded.
    void initTestCase()
    {
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Kiosk();
    }

    void eachStageReadsAtEveryWidth_data()
    {
        // The text columns are QString because Qt Test stores a streamed string literal as a
        // QString, and QFETCH must ask for the same type.
        QTest::addColumn<QString>("shot");
        QTest::addColumn<QList<int>>("lengths");
        QTest::addColumn<int>("lockout");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("shownText");
        // lockout: 0 open, 1 cooling down, 2 stopped
        QTest::newRow("fixed length") << "kiosk-keypad-fixed" << QList<int>{6, 6} << 0 << "pin-instruction"
                                      << "Enter your 6-digit PIN to start a pre-start.";
        // The PIN lengths pick the sentence: {6, 6} agree, so the row above can promise 6 digits,
        // while {4, 6} differ, so the operator has to say when the PIN is complete.
        QTest::newRow("variable length") << "kiosk-keypad-variable" << QList<int>{4, 6} << 0 << "pin-instruction"
                                         << "Enter your PIN, then tap Sign in.";
        QTest::newRow("cooling down") << "kiosk-keypad-cooldown" << QList<int>{4} << 1 << "pin-status-message"
                                      << PinSignInPanel::coolDownSentence;
        // An empty list adds no operators, and with no lockout set either, the missing operators
        // are the sole reason for this stage.
        QTest::newRow("nobody") << "kiosk-keypad-nobody" << QList<int>{} << 0 << "pin-nobody-signal"
                                << "Without signal there is no other way to sign in on this screen.";
        QTest::newRow("stopped") << "kiosk-keypad-stopped" << QList<int>{4} << 2 << "pin-stopped-title"
                                 << "Too many wrong PINs. This screen has stopped taking PINs. Ask your supervisor.";
    }

    void eachStageReadsAtEveryWidth()
    {
        QFETCH(QString, shot);
        QFETCH(QList<int>, lengths);
        QFETCH(int, lockout);
        QFETCH(QString, shownName);
        QFETCH(QString, shownText);
        KioskViewFixture f;
        QVERIFY(f.themes.ready());
        // Operators and lockout go in before the panel is built, since nothing later in the test
        // asks the panel to read them again. Ids start at 1, so {4, 6} gives operator 1 four
        // digits and operator 2 six.
        for (int i = 0; i < lengths.size(); ++i)
            f.check->operators.append(scriptedPinEntry(i + 1, lengths[i]));
        // Measured on the fixture's clock, which this test never advances, so the cool-down is
        // still running when the sweep ends.
        if (lockout == 1)
            f.check->lockoutAnswer = PinLockout::pinCoolingDown(f.clock.now().addSecs(60));
        if (lockout == 2)
            f.check->lockoutAnswer = PinLockout::pinStopped();
        PinSignInConfig config;
        config.asset = kioskAsset();
        config.identifier = f.check;
        config.leadText = QStringLiteral("Dana's pre-start is kept for her. Dana, sign in to carry on.");
        PinSignInPanel panel(f.clock, config);

        QmlHarness harness(QSize(1100, 900));
        // `panel` is a required property, so it has to be passed along with the load; setting it
        // afterwards would be too late for the scene to be created.
        QVERIFY(harness.loadInline(keypadScreen, {{QStringLiteral("panel"), QVariant::fromValue<QObject*>(&panel)}}));
        QVERIFY(f.themes.host(harness));
        // The panel gets its lockout and operators from coroutines, so the expected stage may show
        // only some time after the load.
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(shownName) != nullptr; }));
        QQuickItem* shown = harness.findVisibleInWindow(shownName);
        QCOMPARE(textOf(shown), shownText);
        QVERIFY(plain(shown));

        // The other stages have no keypad to check. A cooling-down panel does stay in this stage,
        // which is why the keys are expected to be enabled only when `lockout` is 0.
        if (panel.stage() == PinSignInPanel::Stage::pin) {
            // False for two different reasons: a fixed length hides the button, and a variable
            // length shows it disabled because no digit has been typed. The next comparison tells
            // them apart.
            QCOMPARE(shownAndEnabled(harness, QStringLiteral("pin-sign-in-submit")), false);
            QCOMPARE(harness.findVisibleInWindow(QStringLiteral("pin-sign-in-submit")) != nullptr,
                     panel.variableLength());
            for (const QString& key : {QStringLiteral("pin-key-5"), QStringLiteral("pin-key-clear"),
                                       QStringLiteral("pin-key-delete")})
                QCOMPARE(shownAndEnabled(harness, key), lockout == 0);
            // Probes past the last circle as well as up to it. If circleCount() is 6, dots 0 to 5
            // must be visible and dot 6 must not.
            for (int dot = 0; dot < 7; ++dot)
                QCOMPARE(harness.findVisibleInWindow(QStringLiteral("pin-dot-%1").arg(dot)) != nullptr,
                         dot < panel.circleCount());
        }
        const QStringList found =
            shotAndFindings(harness, f.themes, shot, QStringLiteral("PIN keypad, ") + QTest::currentDataTag());
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The keys type into the circles, and what the check answers shows in the status line.
    void theKeysTypeAndTheStatusLineAnswers()
    {
        KioskViewFixture f;
        // The lengths differ, so the panel cannot tell when a PIN is complete and the check starts
        // only when Sign in is tapped.
        f.check->operators = {scriptedPinEntry(1, 4), scriptedPinEntry(2, 6)};
        // Holding the check keeps the panel in its checking state until the test settles it, so
        // that state can be inspected without a race.
        f.check->holdChecks = true;
        PinSignInConfig config;
        config.asset = kioskAsset();
        config.identifier = f.check;
        PinSignInPanel panel(f.clock, config);

        QmlHarness harness(QSize(700, 900));
        QVERIFY(harness.loadInline(keypadScreen, {{QStringLiteral("panel"), QVariant::fromValue<QObject*>(&panel)}}));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("pin-key-1")) != nullptr; }));
        // The digits go 1, 10, 109, back to 10 after Delete, then 107. This covers the zero key
        // and shows that Delete takes off just the last digit.
        for (const QString& key : {QStringLiteral("pin-key-1"), QStringLiteral("pin-key-0"), QStringLiteral("pin-key-9"),
                                   QStringLiteral("pin-key-delete"), QStringLiteral("pin-key-7")})
            QVERIFY2(harness.tap(key), qPrintable(key));
        QCOMPARE(panel.digits(), QStringLiteral("107"));
        // What a screen reader says of the circles and of the keys without a digit.
        const auto spoken = [&](const QString& name) {
            QQuickItem* item = harness.findVisibleInWindow(name);
            // Qt owns the interface it returns, so it must not be deleted here. A hidden item or
            // one without an interface gives an empty string, which fails the comparison.
            QAccessibleInterface* read = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
            return read ? read->text(QAccessible::Name) : QString();
        };
        // The circles announce a count, so the PIN itself is not read aloud.
        QCOMPARE(spoken(QStringLiteral("pin-dots")), QStringLiteral("3 digits entered"));
        QCOMPARE(spoken(QStringLiteral("pin-key-delete")), QStringLiteral("Delete"));
        QCOMPARE(spoken(QStringLiteral("pin-key-clear")), QStringLiteral("Clear"));
        QCOMPARE(spoken(QStringLiteral("pin-key-7")), QStringLiteral("7"));
        // Three digits fill dots 0 to 2, so these two lines look at the last filled circle and the
        // first empty one.
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("pin-dot-2"))->property("filled").toBool());
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("pin-dot-3"))->property("filled").toBool());

        QVERIFY(harness.tap(QStringLiteral("pin-sign-in-submit")));
        // Read without waiting, because identify() logs the PIN before it suspends on the held
        // answer.
        QCOMPARE(f.check->identified, QStringList{QStringLiteral("107")});
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("pin-checking")) != nullptr; }));
        QCOMPARE(textOf(harness.findVisibleInWindow(QStringLiteral("pin-checking"))), QStringLiteral("Checking your PIN\u2026"));
        QVERIFY(!shownAndEnabled(harness, QStringLiteral("pin-key-1")));

        // One check was started, so first() is the one the panel waits on. The tags in the message
        // must reach the status line as typed characters.
        f.check->held.first().set(PinOutcome::pinCheckUnavailable(QStringLiteral("<i>Server</i> busy")));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("pin-status-message")) != nullptr; }));
        QQuickItem* status = harness.findVisibleInWindow(QStringLiteral("pin-status-message"));
        QCOMPARE(textOf(status), QStringLiteral("<i>Server</i> busy"));
        QVERIFY(plain(status));
        // Neither of these waits: once the message shows, the keys must already be back and the
        // checking line gone.
        QVERIFY(shownAndEnabled(harness, QStringLiteral("pin-key-1")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("pin-checking")));
    }

    // `accepted` is the value the caller of the page must receive: false when the operator goes
    // back, true after a recognised PIN.
    void thePinPageAnswersHowItClosed_data()
    {
        QTest::addColumn<bool>("typePin");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("back") << false << false;
        QTest::newRow("an accepted PIN") << true << true;
    }

    void thePinPageAnswersHowItClosed()
    {
        QFETCH(bool, typePin);
        QFETCH(bool, accepted);
        // Named so that it lives until the test ends; an unnamed temporary would be gone before
        // the pointer reaches the back arrow.
        const testing::HoverEffects hovering;
        KioskViewFixture f;
        QVERIFY(f.themes.ready());
        // Only this function makes 2468 the right PIN. The operators list stays empty, because the
        // page is handed the one operator whose PIN it asks for.
        f.check->answer = [](const QString& pin) {
            return pin == QLatin1String("2468") ? PinOutcome::pinAccepted({40, QStringLiteral("Dana Reyes")})
                                                : PinOutcome::pinNotRecognised();
        };
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(harness.loadInline(
            "import QtQuick\nimport Vantorel.Navigation\nNavigator { home: Item { objectName: \"home\" } }"));
        auto* home = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("home")));
        QVERIFY(home);
        // The page answers only when it closes, so the task is held in `asked` while the test
        // works the keypad: isDone() tells whether it has closed and get() gives the answer.
        Pending<bool> asked(askForPinAgain(home, kioskAsset(), f.check, scriptedPinEntry(40, 4, QStringLiteral("Dana Reyes")),
                                           QStringLiteral("Enter your PIN to send this")));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("pin-key-2")) != nullptr; }));
        QQuickItem* title = harness.findVisibleInWindow(QStringLiteral("pin-header-title"));
        QCOMPARE(textOf(title), QStringLiteral("Enter your PIN to send this"));
        QVERIFY(plain(title));
        QQuickItem* assetLine = harness.findVisibleInWindow(QStringLiteral("pin-header-asset"));
        QCOMPARE(textOf(assetLine), QStringLiteral("EX-07 \u00B7 Excavator <b>north</b> pit"));
        QVERIFY(plain(assetLine));
        QCOMPARE(textOf(harness.findVisibleInWindow(QStringLiteral("pin-operator-name"))), QStringLiteral("Dana Reyes"));

        if (typePin) {
            // A wrong PIN leaves the page open; the right one closes it.
            for (const QString& digits : {QStringLiteral("1111"), QStringLiteral("2468")}) {
                // Before 1111 this shows that the page is still waiting; before 2468 it shows that
                // the wrong PIN did not close it.
                QVERIFY(!asked.isDone());
                // No Sign in tap is needed: the operator's PIN has 4 digits, so the fourth one
                // starts the check. The circles must be empty again after 1111, or 2468 would not
                // be checked as a PIN of its own.
                for (QChar digit : digits)
                    QVERIFY(harness.tap(QStringLiteral("pin-key-") + digit));
            }
        } else {
            // Swept in this row alone, since in the other one typing closes the page. The hover
            // comes afterwards, which keeps the tooltip out of the screenshot and the findings.
            const QStringList found =
                shotAndFindings(harness, f.themes, QStringLiteral("kiosk-pin-again"), QStringLiteral("PIN page"));
            QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
            // The back arrow says what it does when pointed at.
            testing::hover(harness.window(), harness.findVisibleInWindow(QStringLiteral("pin-header-back")));
            QVERIFY(waitUntil([&] { return !harness.openPopups().isEmpty(); }, 5000));
            QCOMPARE(harness.openPopups().first()->property("text").toString(), QStringLiteral("Back"));
            QVERIFY(harness.tap(QStringLiteral("pin-header-back")));
        }
        QCOMPARE(asked.get(), accepted);
        // Each PIN is checked once and in the order typed, and going back checks nothing.
        QCOMPARE(f.check->verified, typePin ? (QStringList{QStringLiteral("1111"), QStringLiteral("2468")}) : QStringList());
        // Looks for the key whether visible or not, so the page has to be removed and not just
        // hidden.
        QVERIFY(waitUntil([&] { return !harness.findInWindow(QStringLiteral("pin-key-2")); }));
    }

    // An answer that comes while another page covers the keypad signs nobody in, and the keys
    // work again once the keypad is back on top.
    void anAnswerUnderAnotherPageIsDropped()
    {
        KioskViewFixture f;
        // With a single operator the length is fixed at 4, so the fourth tap below starts the held
        // check by itself.
        f.check->operators = {scriptedPinEntry(1, 4)};
        f.check->holdChecks = true;
        QList<KioskOperator> signedIn;
        PinSignInConfig config;
        config.asset = kioskAsset();
        config.identifier = f.check;
        // The callback writes to `signedIn` by reference, so the list is declared before the panel
        // and outlives it.
        config.onSignIn = [&signedIn](const KioskOperator& who) { signedIn.append(who); };
        PinSignInPanel panel(f.clock, config);
        QmlHarness harness(QSize(700, 900));
        // The keypad is the home page of a Navigator, which gives it a route and a stack on which
        // another page can cover it.
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.Navigation\nimport Vantorel.Kiosk\n"
                                   "Item { id: r; required property PinSignInPanelState panel\n"
                                   "  Navigator { anchors.fill: parent; home: PinSignInPanel { panel: r.panel } } }",
                                   {{QStringLiteral("panel"), QVariant::fromValue<QObject*>(&panel)}}));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("pin-key-2")) != nullptr; }));
        for (const QString& key : {QStringLiteral("pin-key-2"), QStringLiteral("pin-key-4"), QStringLiteral("pin-key-6"),
                                   QStringLiteral("pin-key-8")})
            QVERIFY(harness.tap(key));
        QCOMPARE(f.check->held.size(), 1);

        // Any item inside the page leads to its route, so a key serves as well as the page itself.
        Route* home = Navigation::routeOf(harness.findVisibleInWindow(QStringLiteral("pin-key-2")));
        QVERIFY(home && home->stack());
        QQmlComponent cover(&harness.engine());
        cover.setData("import QtQuick\nRectangle { objectName: \"cover\"; color: \"grey\" }", QUrl());
        // The QPointer turns null if the route is deleted, so the test below can check it before
        // calling pop().
        QPointer<Route> over = home->stack()->push(new Route(Route::Kind::Page, QStringLiteral("cover"), &cover));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("cover")) != nullptr; }));
        // Must hold before the answer is settled, otherwise the rest would not test a covered
        // keypad.
        QVERIFY(!panel.pageActive());
        // The answer is an accepted PIN, which leaves the covering page as the only reason for not
        // signing in.
        f.check->held.first().set(PinOutcome::pinAccepted({1, QStringLiteral("Person 1")}));
        // Waiting for the panel to finish shows that it has received the answer. Without this the
        // empty list could just mean that the answer was still on its way.
        QVERIFY(waitUntil([&] { return !panel.busy(); }));
        QVERIFY(signedIn.isEmpty());

        QVERIFY(over && over->pop());
        QVERIFY(waitUntil([&] { return shownAndEnabled(harness, QStringLiteral("pin-key-2")); }));
        QVERIFY(panel.pageActive());
        // The four digits are dropped with the answer, so the operator starts again from empty
        // circles.
        QCOMPARE(panel.digitCount(), 0);
    }

    void theBarNamesTheOperatorUntilTheScreenLocks_data()
    {
        QTest::addColumn<bool>("byIdle");
        QTest::newRow("Lock screen") << false;
        QTest::newRow("the idle timer") << true;
    }

    void theBarNamesTheOperatorUntilTheScreenLocks()
    {
        QFETCH(bool, byIdle);
        const testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        FakeClock clock;
        // The session runs on a fake clock, so the idle row can reach the limit without really
        // waiting for it.
        KioskSession session(clock);
        QmlHarness harness(QSize(1100, 200));
        // The alias passes the initial property on to the bar, so the bar has this session from
        // the start and not the app's own.
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.Kiosk\n"
                                   "Item { property alias session: bar.session\n"
                                   "  KioskSignedInBar { id: bar; width: parent.width } }",
                                   {{QStringLiteral("session"), QVariant::fromValue<QObject*>(&session)}}));
        QVERIFY(themes.host(harness));
        // A frame has to be drawn first, or the bar would count as hidden merely because nothing
        // had been shown yet.
        QVERIFY(harness.waitForFrame());
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("kiosk-signed-in-bar")));

        session.signIn({40, QStringLiteral("Dana <b>Reyes</b>")});
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("kiosk-signed-in-bar")) != nullptr; }));
        QQuickItem* name = harness.findVisibleInWindow(QStringLiteral("kiosk-signed-in-name"));
        QCOMPARE(textOf(name), QStringLiteral("Signed in: Dana <b>Reyes</b>"));
        QVERIFY(plain(name));
        if (!byIdle) {
            // The sweep needs a signed-in operator, so it runs before the lock, and in one row
            // because the bar looks the same in both.
            const QStringList found = shotAndFindings(harness, themes, QStringLiteral("kiosk-signed-in-bar"),
                                                      QStringLiteral("kiosk signed-in bar"), 200);
            QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
            QVERIFY(harness.tap(QStringLiteral("kiosk-lock-screen")));
        } else {
            // Advances by exactly the limit, so reaching it must already lock the screen.
            clock.advance(KioskSession::idleLimit);
        }
        // The session must be signed out at once, whereas the bar is given time to follow.
        QVERIFY(!session.operatorSignedIn());
        QVERIFY(waitUntil([&] { return !harness.findVisibleInWindow(QStringLiteral("kiosk-signed-in-bar")); }));
    }

    void aBarWithoutASessionShowsTheAppsOwn()
    {
        // This session outlives the test, and the check for a hidden bar below relies on nobody
        // being signed in to it at the start.
        KioskSession& app = KioskSession::current();
        QmlHarness harness(QSize(700, 200));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.Kiosk\n"
                                   "Item { KioskSignedInBar { width: parent.width } }"));
        QVERIFY(harness.waitForFrame());
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("kiosk-signed-in-bar")));
        app.signIn({41, QStringLiteral("Sam Ortiz")});
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("kiosk-signed-in-bar")) != nullptr; }));
        QCOMPARE(textOf(harness.findVisibleInWindow(QStringLiteral("kiosk-signed-in-name"))),
                 QStringLiteral("Signed in: Sam Ortiz"));
        // Locking through the bar shows that its button acts on the same session as its name, and
        // leaves that session signed out.
        QVERIFY(harness.tap(QStringLiteral("kiosk-lock-screen")));
        QVERIFY(!app.operatorSignedIn());
        QVERIFY(waitUntil([&] { return !harness.findVisibleInWindow(QStringLiteral("kiosk-signed-in-bar")); }));
    }
};

} // namespace vantorel

int main(int argc, char** argv)
{
    // Must exist before the tests create windows or ask for accessibility interfaces. qExec()
    // returns the number of failed tests, so the exit code is 0 only when they all pass.
    QGuiApplication app(argc, argv);
    vantorel::TestKioskViews test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kiosk_views.moc"
