/*
 * Pins down how the shared windows object behaves where no detached windows are available:
 * transfers are answered with the main window's id, pointer lookups and captured geometry come
 * back empty, and closing does nothing visible. Content for a window and pointer positions that
 * are not finite are still refused with an exception. The tests all use the same instance, so
 * state left by one would be seen by the next.
 */
#include "webview_test_registry.h"

#include "webview/workspace_windows.h"

#include <QTest>

#include <limits>
#include <stdexcept>

namespace vantorel {

class WorkspaceWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void everyTabStaysInTheMainWindow()
    {
        WorkspaceWindows& windows = WorkspaceWindows::instance();
        QVERIFY(!windows.available());
        QCOMPARE(WorkspaceWindows::primaryViewId, 0);
        // The answer is 0, the value of primaryViewId, whether a rectangle is given or not and
        // whichever ids are passed.
        QCOMPARE(windows.prepareTransfer(0, QRectF(0, 0, 400, 300), 3), 0);
        QCOMPARE(windows.prepareTransfer(2, std::nullopt, 2), 0);
        QVERIFY(!windows.locatePointer(QPointF(10, 10), 0));
        QVERIFY(windows.captureGeometry().empty());
        // There is no result to compare; the calls only have to return without throwing, for the
        // main window's id as well as for one that was not opened here.
        windows.close(0);
        windows.close(4);
    }

    void contentForAnotherWindowIsRefused_data()
    {
        QTest::addColumn<int>("viewId");
        // The main window's id is refused as well, because setContent takes content for detached
        // windows only.
        QTest::newRow("the main window") << 0;
        QTest::newRow("a window this host never opens") << 3;
    }
    void contentForAnotherWindowIsRefused()
    {
        QFETCH(int, viewId);
        QObject content;
        try {
            WorkspaceWindows::instance().setContent(viewId, &content);
            // QFAIL records the failure and returns from the function; it does not throw, so the
            // handler below cannot hide it.
            QFAIL("content was taken");
        } catch (const std::invalid_argument& e) {
            // Only the start of the message is compared, which leaves its remainder free to
            // change. The explicit try block is there because the text is checked along with the
            // exception type.
            QVERIFY(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Unknown detached window")));
        }
    }

    void aPointerThatIsNotFiniteIsAnErrorEvenWhileUnavailable()
    {
        // Infinity is tried as x and NaN as y, so both coordinates must be checked. The finite
        // point (10, 10) in the first test gives an empty answer instead of an exception, so the
        // argument check has to come before the availability check.
        const double inf = std::numeric_limits<double>::infinity();
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, WorkspaceWindows::instance().locatePointer(QPointF(inf, 0), 0));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 WorkspaceWindows::instance().locatePointer(QPointF(0, std::nan("")), 0));
    }
};

static testing::RegisterWebviewTest<WorkspaceWindowsTest> registerWorkspaceWindows;

} // namespace vantorel

#include "test_workspace_windows.moc"
