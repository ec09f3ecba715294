/*
 * Checks the pure rules that turn a chrome state into toolbar buttons. The tests fill a plain
 * state struct, pass it with two flags to static functions and compare the returned keys, labels,
 * tooltips, badges and selection. Nothing is shared between tests, so they can run in any order.
 */
#include "webview_test_registry.h"

#include "webview/desktop_web_chrome_actions.h"

#include <QTest>

namespace vantorel {

class DesktopWebChromeActionsTest : public QObject
{
    Q_OBJECT

private slots:
    void notReadyHidesEverything()
    {
        DesktopWebChromeState state;
        state.ai = state.notifications = state.account = state.navigation = true;
        // Readiness outranks the feature flags: with ready left at its default, four enabled
        // features still give no button and no frame.
        QVERIFY(DesktopWebChromeActions::buttons(state, true, false).isEmpty());
        QVERIFY(!DesktopWebChromeActions::shown(state));
    }

    void feedbackAloneShowsOnlyTheFrame()
    {
        DesktopWebChromeState state;
        state.ready = true;
        state.feedback = true;
        QVERIFY(DesktopWebChromeActions::shown(state));
        // The frame and the button list are separate answers: feedback makes the frame appear but
        // adds no button, so an empty list does not mean hidden chrome.
        QVERIFY(DesktopWebChromeActions::buttons(state, true, false).isEmpty());
    }

    void notificationBadge_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("badge");
        QTest::newRow("none") << 0 << "Notifications"
                              << "";
        QTest::newRow("some") << 7 << "Notifications (7)"
                              << "7";
        // Only the badge is capped. A count of 100 shows "99+" there while the tooltip keeps the
        // exact number; 0 gives an empty badge and a tooltip without parentheses.
        QTest::newRow("a hundred") << 100 << "Notifications (100)"
                                   << "99+";
    }
    void notificationBadge()
    {
        QFETCH(int, count);
        QFETCH(QString, tooltip);
        QFETCH(QString, badge);
        DesktopWebChromeState state;
        state.ready = true;
        state.notifications = true;
        state.notificationCount = count;
        const auto buttons = DesktopWebChromeActions::buttons(state, true, false);
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons[0].key, QStringLiteral("desktop-web-notifications"));
        QCOMPARE(buttons[0].tooltip, tooltip);
        QCOMPARE(buttons[0].badge, badge);
        // The same state with the first flag false yields no button, so a pending count alone does
        // not bring it up.
        QVERIFY(DesktopWebChromeActions::buttons(state, false, false).isEmpty());
    }

    void orderLabelsAndSelection()
    {
        DesktopWebChromeState state;
        state.ready = true;
        state.account = state.ai = state.navigation = true;
        state.activeMenu = QStringLiteral("navigation");
        const auto buttons = DesktopWebChromeActions::buttons(state, true, true);
        // The flags were set as account, AI, navigation, yet the result is navigation, AI,
        // account: the order is fixed by the function.
        QCOMPARE(buttons.size(), 3);
        QCOMPARE(buttons[0].key, QStringLiteral("desktop-web-navigation"));
        QVERIFY(buttons[0].selected);
        QCOMPARE(buttons[1].tooltip, QStringLiteral("Vantorel AI"));
        // Two buttons can be selected at once: navigation through activeMenu, AI through the last
        // flag.
        QVERIFY(buttons[1].selected);
        QCOMPARE(buttons[2].label, QStringLiteral("Account"));
        QVERIFY(DesktopWebChromeActions::compact(999));
        QVERIFY(!DesktopWebChromeActions::compact(1000));
    }
};

static testing::RegisterWebviewTest<DesktopWebChromeActionsTest> registerChromeActions;

} // namespace vantorel

#include "test_desktop_web_chrome_actions.moc"
