/*
 * Checks how the application's state, the window's visibility and its minimised flag become one
 * lifecycle state, and when a change counts as going to the background or coming back. The mapping
 * is first tested alone, then through a fake source that feeds a sequence of inputs, and last with
 * a real window. The background signals mark the crossing between two groups, resumed and inactive
 * on one side, hidden and paused on the other, so they are rarer than state changes.
 */
#include "platform_tests.h"

#include "platform/app_lifecycle.h"
#include "support/platform/fake_platform.h"

#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace vantorel;

using State = AppLifecycle::State;

namespace {

// The defaults describe an ordinary visible window, so a row names only what departs from that.
LifecycleInputs inputs(Qt::ApplicationState application, bool shown = true, bool minimised = false)
{
    return LifecycleInputs{application, shown, minimised};
}

} // namespace

// Lets the struct travel through QVariant, which the data columns and QFETCH rely on. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(LifecycleInputs)

class TestLifecycle : public QObject
{
    Q_OBJECT

private slots:
    // The rows fix an order of precedence. Suspension wins over everything, then a hidden
    // application, a hidden window or a minimised one, and only then does the focus decide between
    // resumed and inactive.
    void stateForTheDesktop_data()
    {
        QTest::addColumn<LifecycleInputs>("given");
        QTest::addColumn<State>("state");

        QTest::newRow("active, window shown") << inputs(Qt::ApplicationActive) << State::resumed;
        QTest::newRow("focus elsewhere") << inputs(Qt::ApplicationInactive) << State::inactive;
        QTest::newRow("minimised") << inputs(Qt::ApplicationInactive, true, true) << State::hidden;
        QTest::newRow("minimised but still active") << inputs(Qt::ApplicationActive, true, true) << State::hidden;
        QTest::newRow("window hidden") << inputs(Qt::ApplicationActive, false) << State::hidden;
        QTest::newRow("application hidden") << inputs(Qt::ApplicationHidden) << State::hidden;
        QTest::newRow("application suspended") << inputs(Qt::ApplicationSuspended) << State::paused;
        // Without the precedence of suspension this row would give hidden, since the window is not
        // shown.
        QTest::newRow("suspended while hidden") << inputs(Qt::ApplicationSuspended, false) << State::paused;
    }

    void stateForTheDesktop()
    {
        QFETCH(LifecycleInputs, given);
        QFETCH(State, state);
        QCOMPARE(AppLifecycle::stateFor(given), state);
    }

    // Each row starts from resumed and lists the inputs, the state names expected in order, and
    // how often the background is entered and left.
    void transitions_data()
    {
        QTest::addColumn<QList<LifecycleInputs>>("steps");
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<int>("toBackground");
        QTest::addColumn<int>("toForeground");

        const LifecycleInputs active = inputs(Qt::ApplicationActive);
        const LifecycleInputs unfocused = inputs(Qt::ApplicationInactive);
        const LifecycleInputs minimised = inputs(Qt::ApplicationInactive, true, true);
        const LifecycleInputs hiddenWindow = inputs(Qt::ApplicationActive, false);
        const LifecycleInputs suspended = inputs(Qt::ApplicationSuspended);

        // Inactive still counts as foreground, so losing the focus changes the state twice without
        // touching either counter.
        QTest::newRow("focus lost and regained is no return")
            << QList{unfocused, active} << QStringList{"inactive", "resumed"} << 0 << 0;
        QTest::newRow("minimised and restored")
            << QList{unfocused, minimised, active} << QStringList{"inactive", "hidden", "resumed"} << 1 << 1;
        QTest::newRow("window hidden and shown")
            << QList{hiddenWindow, active} << QStringList{"hidden", "resumed"} << 1 << 1;
        QTest::newRow("suspended and back") << QList{suspended, active} << QStringList{"paused", "resumed"} << 1 << 1;
        // Going from hidden to paused stays within the background, so three state changes make
        // just one entry and one return.
        QTest::newRow("hidden, then suspended, then back")
            << QList{minimised, suspended, active} << QStringList{"hidden", "paused", "resumed"} << 1 << 1;
        // The return is counted at the step to inactive, and the later step to resumed adds
        // nothing.
        QTest::newRow("restored without the focus, then focused")
            << QList{minimised, unfocused, active} << QStringList{"hidden", "inactive", "resumed"} << 1 << 1;
        // Equal inputs give the same state, and an unchanged state is not announced again.
        QTest::newRow("the same inputs twice") << QList{unfocused, unfocused} << QStringList{"inactive"} << 0 << 0;
        QTest::newRow("two trips to the background") << QList{minimised, active, hiddenWindow, active}
                                                     << QStringList{"hidden", "resumed", "hidden", "resumed"} << 2 << 2;
    }

    void transitions()
    {
        QFETCH(QList<LifecycleInputs>, steps);
        QFETCH(QStringList, states);
        QFETCH(int, toBackground);
        QFETCH(int, toForeground);

        // Declared before the lifecycle, which is given a pointer to it, so the source is
        // destroyed last.
        FakeLifecycleSource source;
        AppLifecycle lifecycle(&source);
        QCOMPARE(lifecycle.state(), State::resumed);
        QStringList seen;
        connect(&lifecycle, &AppLifecycle::stateChanged, this, [&](State state) { seen << AppLifecycle::name(state); });
        QSignalSpy background(&lifecycle, &AppLifecycle::enteredBackground);
        QSignalSpy foreground(&lifecycle, &AppLifecycle::returnedToForeground);
        // The checks follow without waiting, so each step has to take effect inside setInputs(). A
        // queued delivery would leave the lists empty here.
        for (const LifecycleInputs& step : steps)
            source.setInputs(step);

        QCOMPARE(seen, states);
        QCOMPARE(background.count(), toBackground);
        QCOMPARE(foreground.count(), toForeground);
    }

    void aRealWindowGoingAwayIsTheBackground()
    {
        QWindow window;
        QtLifecycleSource source;
        AppLifecycle lifecycle(&source);
        source.setWindow(&window);
        // The window has not been shown yet, so attaching it is enough to put the application in
        // the background.
        QVERIFY(lifecycle.isInBackground());

        QSignalSpy foreground(&lifecycle, &AppLifecycle::returnedToForeground);
        window.show();
        // Waits because showing a window passes through platform events. It asks for leaving the
        // background rather than for resumed, so the test does not depend on the window getting
        // the focus.
        QTRY_VERIFY(!lifecycle.isInBackground());
        QCOMPARE(foreground.count(), 1);

        QSignalSpy background(&lifecycle, &AppLifecycle::enteredBackground);
        window.hide();
        // The hidden window decides the state whatever the application's own state is at that
        // moment.
        QTRY_COMPARE(lifecycle.state(), State::hidden);
        QCOMPARE(background.count(), 1);
    }
};

REGISTER_PLATFORM_TEST(TestLifecycle)

#include "test_lifecycle.moc"
