/*
 * Sends mouse and key events to a small QML window and asks UserInputWatch whether the watched
 * view was used just now. The table varies where the input lands, how old it is, whether the view
 * is visible and whether the input was already consumed. A second test shows that consuming one
 * press does not block the next. The watch has to exist before the input is sent, and age is
 * measured on a fake clock, so no test waits for real time to pass.
 */
#include "webview_page_tests.h"

#include "support/core/fake_clock.h"
#include "support/qml/qml_harness.h"
#include "webview/page/user_input_watch.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace vantorel;
using namespace vantorel::testing;
using namespace std::chrono_literals;

/// What counts as a person's own input on a web view: presses and keys on it, lately, once.
class TestUserInputWatch : public QObject
{
    Q_OBJECT

private slots:
    void inputOnTheView_data()
    {
        // Two words, the device and the target, which the test body tells apart by the start and
        // the end of the text. Empty text sends no input.
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<bool>("used");

        // The bare count is later turned back into milliseconds, so gestureWindow has to be
        // counted in milliseconds.
        const int window = int(UserInputWatch::gestureWindow.count());
        QTest::newRow("nothing happened") << "" << 0 << true << false << false;
        QTest::newRow("a press on the view") << "click view" << 0 << true << false << true;
        QTest::newRow("a press beside the view") << "click other" << 0 << true << false << false;
        QTest::newRow("a key while the view has focus") << "key view" << 0 << true << false << true;
        QTest::newRow("a key while another item has focus") << "key other" << 0 << true << false << false;
        // The window includes its last millisecond: input exactly that old still counts, and one
        // millisecond more is too old.
        QTest::newRow("a press at the end of the window") << "click view" << window << true << false << true;
        QTest::newRow("a press too long ago") << "click view" << window + 1 << true << false << false;
        QTest::newRow("a press on a hidden view") << "click view" << 0 << false << false << false;
        QTest::newRow("a press already taken") << "click view" << 0 << true << true << false;
    }

    void inputOnTheView()
    {
        QFETCH(QString, input);
        QFETCH(int, waitMs);
        QFETCH(bool, visible);
        QFETCH(bool, consumed);
        QFETCH(bool, used);

        // The two items split the 400 pixel width in half, so a click at x 100 lands in the middle
        // of the view and one at x 300 in the middle of the other item.
        QmlHarness harness(QSize(400, 200));
        QVERIFY(harness.loadInline("import QtQuick\nItem {\n"
                                   "  Item { objectName: \"view\"; x: 0; width: 200; height: 200 }\n"
                                   "  Item { objectName: \"other\"; x: 200; width: 200; height: 200 }\n"
                                   "}"));
        auto* view = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("view")));
        auto* other = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("other")));
        QVERIFY(view && other);
        FakeClock clock;
        UserInputWatch watch(*view, clock);
        // Visibility is set before the click, so in the hidden row the press falls where the view
        // would be but must not count for it.
        view->setVisible(visible);

        if (input.startsWith(QLatin1String("click")))
            QTest::mouseClick(harness.window(), Qt::LeftButton, {},
                              input.endsWith(QLatin1String("view")) ? QPoint(100, 100) : QPoint(300, 100));
        if (input.startsWith(QLatin1String("key"))) {
            // Key events go to the item with active focus, and a window has one only while it is
            // active. The test therefore waits for that item before it sends the key; otherwise
            // the key could reach nobody.
            harness.window()->requestActivate();
            (input.endsWith(QLatin1String("view")) ? view : other)->forceActiveFocus();
            QTRY_VERIFY(harness.window()->activeFocusItem());
            QTest::keyClick(harness.window(), Qt::Key_Return);
        }
        // Advancing after the input makes waitMs the age of that input when the watch is asked.
        clock.advance(std::chrono::milliseconds(waitMs));
        if (consumed)
            watch.consume();
        QCOMPARE(watch.recentlyUsed(), used);
    }

    void aLaterPressCountsAfresh()
    {
        QmlHarness harness(QSize(200, 200));
        QVERIFY(harness.loadInline("import QtQuick\nItem { Item { objectName: \"view\"; anchors.fill: parent } }"));
        auto* view = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("view")));
        QVERIFY(view);
        FakeClock clock;
        UserInputWatch watch(*view, clock);
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(50, 50));
        // The first press is used up here and can no longer count, so the true result at the end
        // has to come from the second press, 10 ms later.
        watch.consume();
        clock.advance(10ms);
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(50, 50));
        QVERIFY(watch.recentlyUsed());
    }
};

REGISTER_WEBVIEW_PAGE_TEST(TestUserInputWatch)
#include "test_user_input_watch.moc"
