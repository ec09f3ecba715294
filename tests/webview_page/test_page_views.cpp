/*
 * Shows the real views in a test window and checks which of their parts are visible after each
 * step. The page tests build a WebviewPage through ShownPage and steer it with scripted web view
 * events; the scanner tests push a Route onto the stack of a Navigator loaded from inline QML.
 * Clicks are sent as the item's "clicked" signal. Events have to be processed between an action
 * and its check, by settleEvents or a QTRY macro.
 */
#include "webview_page_tests.h"

#include "fake_web_view.h"

#include "bridges/scanner_bridge.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "support/core/fake_clock.h"
#include "support/qml/qml_harness.h"
#include "webview/page/webview_page.h"

#include <QQuickItem>
#include <QTest>

using namespace vantorel;
using namespace vantorel::testing;

namespace {

// The search is recursive and goes by objectName, so renaming an item in QML makes this return
// null.
QQuickItem* child(QObject* root, const char* name)
{
    return root ? root->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
}

/// A page host with its view in the harness's window, over a scripted web view.
struct ShownPage
{
    // The page is given raw pointers to clock and views. Both are declared before it, so they are
    // destroyed after it.
    FakeClock clock;
    FakeWebViews views;
    std::unique_ptr<WebviewPage> page;
    QQuickItem* view = nullptr;

    ShownPage(QmlHarness& harness, WebPageHostOptions options)
    {
        WebviewPageServices services;
        services.clock = &clock;
        services.views = &views;
        // The engine belongs to the harness, so the harness has to outlive this object; the tests
        // declare it first.
        services.engine = &harness.engine();
        page = std::make_unique<WebviewPage>(std::move(options), services);
        // If the view is not a QQuickItem this is null, placing it is skipped, and the test's own
        // QVERIFY reports it.
        view = qobject_cast<QQuickItem*>(page->view());
        if (view) {
            // The visual parent puts the item into the window's scene. It does not take ownership.
            view->setParentItem(qobject_cast<QQuickItem*>(harness.root()));
            // An item does not take on its parent's size, so it is set here.
            view->setSize(harness.window()->size());
        }
        settleEvents();
    }
};

} // namespace

/// Offscreen smoke tests of the page's own views and the scanner screen; any QML warning fails.
class TestPageViews : public QObject
{
    Q_OBJECT

private slots:
    void thePageShowsTheSplashThenTheUnreachablePanel()
    {
        QmlHarness harness(QSize(800, 600));
        QVERIFY(harness.loadInline("import QtQuick\nItem {}"));
        WebPageHostOptions options;
        // Only the home callback is given; the checks below expect the home button to show and the
        // prestarts button to stay hidden.
        options.callbacks.onHome = [] {};
        ShownPage shown(harness, options);
        QQuickItem* view = shown.view;
        QVERIFY(view);

        QVERIFY(child(view, "webview-page-splash")->isVisible());
        QVERIFY(!child(view, "webview-page-unreachable")->isVisible());
        QVERIFY(!child(view, "webview-page-bar")->isVisible());
        harness.saveScreenshot(QStringLiteral("webview-page-splash"));

        FakeWebView& web = *shown.views.last();
        const QUrl address(QString::fromLatin1(testOrigin) + QStringLiteral("/guides/"));
        // The three events follow the order of a real load and carry the same address.
        web.navigate(address);
        web.startLoad(address);
        web.failLoad(address, QStringLiteral("The platform closed the connection."));
        settleEvents();
        QVERIFY(!child(view, "webview-page-splash")->isVisible());
        QQuickItem* panel = child(view, "webview-page-unreachable");
        QVERIFY(panel->isVisible());
        QCOMPARE(child(panel, "unreachable-sentence")->property("text").toString(),
                 QStringLiteral("The platform closed the connection."));
        QVERIFY(child(panel, "unreachable-home")->isVisible());
        QVERIFY(!child(panel, "unreachable-prestarts")->isVisible());
        harness.saveScreenshot(QStringLiteral("webview-page-unreachable"));

        // "Try again" asks the view for the page once more.
        const int loads = web.loads.size();
        // Emitting the signal needs no mouse position. The load count is compared with the one
        // taken just before, so earlier loads do not matter.
        QMetaObject::invokeMethod(child(panel, "unreachable-retry"), "clicked");
        settleEvents();
        QCOMPARE(web.loads.size(), loads + 1);
        QVERIFY(!panel->isVisible());
    }

    void thePageOutsideTheWorkspaceHasItsOwnBar()
    {
        QmlHarness harness(QSize(800, 600));
        QVERIFY(harness.loadInline("import QtQuick\nItem {}"));
        WebPageHostOptions options;
        // The first test leaves this option at its default and expects the bar to be hidden.
        options.embedded = false;
        ShownPage shown(harness, options);
        QVERIFY(child(shown.view, "webview-page-bar")->isVisible());
    }

    void theScannerClosesWithTheEnteredCode()
    {
        QmlHarness harness(QSize(600, 700));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.Navigation\n"
                                   "Navigator { objectName: \"navigator\"; home: Component { Item {} } }"));
        auto* stack = harness.root()->property("stack").value<RouteStack*>();
        QVERIFY(stack);
        auto* route = new Route(Route::Kind::Page, QStringLiteral("scanner"),
                                QUrl(QStringLiteral("qrc:/Vantorel/Bridges/ScannerScreen.qml")),
                                {{QStringLiteral("kind"), QStringLiteral("all")}});
        stack->push(route);
        QTRY_VERIFY(route->content());
        // The route may be deleted once it is popped. The QPointer turns null then, which the last
        // check accepts as well as a finished route.
        QPointer<Route> watched(route);
        QQuickItem* screen = route->content();
        QQuickItem* field = child(screen, "scanner-manual-code");
        QVERIFY(field);
        // Key clicks sent to the window reach the item with active focus, so the field must have
        // it before any typing.
        QTRY_VERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("placeholderText").toString(), QStringLiteral("Code or identifier"));
        harness.saveScreenshot(QStringLiteral("scanner-manual"));

        // Blanks only: nothing happens and no error shows.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(harness.window(), Qt::Key_Space);
        // The field keeps the blanks as typed, so it is the submit step that treats them as no
        // input.
        QCOMPARE(field->property("text").toString(), QStringLiteral("   "));
        QMetaObject::invokeMethod(child(screen, "scanner-manual-submit"), "clicked");
        QVERIFY(!child(screen, "scanner-error")->isVisible());
        QCOMPARE(stack->depth(), 2);

        // The code has blanks around it and Return is pressed twice, yet the stack must settle at
        // depth 1, the home route.
        field->setProperty("text", QStringLiteral("  ST-00412  "));
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QTRY_COMPARE(stack->depth(), 1);
        QVERIFY(watched.isNull() || watched->isFinished());
    }

    void theScannerRefusesACodeWithControlCharacters()
    {
        QmlHarness harness(QSize(600, 700));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.Navigation\n"
                                   "Navigator { home: Component { Item {} } }"));
        auto* stack = harness.root()->property("stack").value<RouteStack*>();
        auto* route = new Route(Route::Kind::Page, QStringLiteral("scanner"),
                                QUrl(QStringLiteral("qrc:/Vantorel/Bridges/ScannerScreen.qml")), {});
        stack->push(route);
        QTRY_VERIFY(route->content());
        QQuickItem* screen = route->content();
        QQuickItem* field = child(screen, "scanner-manual-code");
        QVERIFY(field);
        // The tab is set through the property, because a typed Tab key could move the focus
        // instead.
        field->setProperty("text", QStringLiteral("ST\t00412"));
        QMetaObject::invokeMethod(child(screen, "scanner-manual-submit"), "clicked");
        QTRY_VERIFY(child(screen, "scanner-error")->isVisible());
        QCOMPARE(child(screen, "scanner-error")->property("text").toString(),
                 QStringLiteral("Enter a valid sticker code or link."));
        // The value is read as alpha, red, green, blue: FF is opaque, then C0, 39 and 2B.
        QCOMPARE(child(screen, "scanner-error")->property("color").value<QColor>(), QColor::fromRgba(0xFFC0392B));
        // Depth 2 is home plus scanner, so a refused code leaves the screen open.
        QCOMPARE(stack->depth(), 2);
        harness.saveScreenshot(QStringLiteral("scanner-invalid"));
    }
};

REGISTER_WEBVIEW_PAGE_TEST(TestPageViews)
#include "test_page_views.moc"
