// The current pre-start strip of the app shell over a real navigator: when the banner shows and
// hides as pages claim the status, where the strip sits, its height cap, the banner's two
// layouts either side of 440, its buttons and its presses; the screen check in every theme and
// the screenshots.
#include "prestart_live_screens_views_tests.h"

#include "core/json.h"
#include "navigation/current_prestart_route_observer.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "prestart/ui/themed_activity.h"
#include "prestart_screens/current/current_prestart_actions.h"
#include "prestart_screens/current/current_prestart_app_shell.h"
#include "prestart_screens/current/current_prestart_banner.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/current_prestart_test_feed.h"
#include "support/qml/text_runs.h"
#include "support/wait_until.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QTest>

#include <memory>

// Qt Test cases that drive the pre-start strip through a real shell, route stack and observer,
// while the test supplies the session facts and counts the two button actions. Each case builds a
// fresh rig, loads the shell, feeds it facts and settles before it reads geometry or visibility. A
// claim goes from an owner on a page to the observer and on to the strip, which shows its banner
// while there is a current session that the topmost full page does not claim. The theme and the
// activity reporter outlive a rig, so init() resets the one and the rig's destructor the other.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_PrestartCurrent();

using namespace vantorel;
using namespace vantorel::testing;

namespace {

// The owner at the end names asset 7, the same asset as the facts from currentViewsFacts(). That
// makes the zero owner count at the start of shownAndHidden() meaningful: the item exists and
// matches, and still is not counted because no route holds it.
const QByteArray currentViewsShell = R"qml(
import QtQuick
import Vantorel.Navigation
import Vantorel.Theme
import Vantorel.PrestartCurrent
CurrentPrestartAppShell {
    id: shell
    objectName: "current-views-shell"
    required property RouteStack routes
    strip: "qrc:/Vantorel/PrestartCurrent/CurrentPrestartStrip.qml"
    Navigator {
        stack: shell.routes
        home: Component {
            VNThemeHost {
                objectName: "current-views-home"
                Rectangle { anchors.fill: parent; color: VN.surface }
                Text { x: 24; y: 24; text: "Assets"; color: VN.ink; font.pixelSize: VN.heading.pixelSize }
            }
        }
    }
    // Outside every route: claims nothing.
    CurrentPrestartStatusOwner { objectName: "current-views-outside-owner"; assetId: 7 }
}
)qml";

// A page that shows asset `asset`'s status through one or two owners.
const QByteArray currentViewsStatusPage = R"qml(
import QtQuick
import Vantorel.Theme
import Vantorel.PrestartCurrent
VNThemeHost {
    id: page
    property int asset: 7
    property bool claims: true
    property bool second: false
    Column {
        CurrentPrestartStatusOwner {
            objectName: "current-views-owner"
            assetId: page.asset
            claimsStatus: page.claims
            width: 200; height: 40
            Text { text: "Ready to use"; color: page.VN.ink }
        }
        CurrentPrestartStatusOwner {
            objectName: "current-views-second-owner"
            assetId: 7
            claimsStatus: page.second
            width: 200; height: 40
        }
    }
}
)qml";

// Facts of a live session on asset 7, the asset the status page claims by default, so that a claim
// and the session match unless a test changes one of them. The status goes into the JSON text
// without escaping, so pass a plain word such as IGNITION_ON; a quote or a backslash would break
// the document. No message is set here; the tests that need a taller banner add their own.
CurrentPrestartFacts currentViewsFacts(const char* status = "READY_TO_USE")
{
    CurrentPrestartFacts facts;
    facts.current = OnlinePrestartCurrentSession::fromJson(decodeJson(QByteArrayLiteral(
        R"({"asset_id": 7, "history_id": 31, "asset_reference": "EX-04", "asset_name": "Excavator north", "can_open": true})")));
    facts.state = OnlinePrestartState::fromJson(
        decodeJson(QByteArray(R"({"asset_id": 7, "status": ")") + status + QByteArray(R"("})")));
    facts.connected = true;
    facts.stale = false;
    facts.canSignOut = true;
    return facts;
}

// One shell with everything it reads. Call load() first and go on only if it returns true; after
// that a test changes the feed, the routes or the page's properties and calls settle() before it
// checks the result.
struct CurrentViewsRig
{
    explicit CurrentViewsRig(QSize size = QSize(1100, 700))
        : harness(size)
    {
        // The observer is placed on the engine before any document is loaded, so that the strip
        // and the owners can find it from the start. load() ends by checking that the strip did
        // pick up this very object.
        CurrentPrestartStatusScope::place(harness.engine(), observer);
        // The page is compiled from memory; the URL only gives it a name for error messages and a
        // base for relative paths.
        statusPage.setData(currentViewsStatusPage, QUrl(QStringLiteral("file:current-views-status.qml")));
        // Neither action suspends, so the count is already up when the call returns.
        actions.setViewCurrentPrestart([this]() -> QCoro::Task<> {
            ++views;
            co_return;
        });
        actions.setSignOutCurrentPrestart([this]() -> QCoro::Task<> {
            ++signOuts;
            co_return;
        });
    }
    // The reporter is set through a static call and, in buttonsAndPresses(), refers to a local
    // counter of that test. Clearing it here keeps it from being called in a later test, also when
    // a failed check returns early.
    ~CurrentViewsRig() { ThemedActivity::setReporter({}); }

    bool load()
    {
        // The shell document declares routes as a required property, so it has to be passed at
        // creation; setting it afterwards would be too late.
        if (!harness.loadInline(currentViewsShell,
                                {{QStringLiteral("routes"), QVariant::fromValue<QObject*>(&routes)},
                                 {QStringLiteral("actions"), QVariant::fromValue<QObject*>(&actions)}}))
            return false;
        // The strip is the item of a loader and may come later than the shell itself. The feed can
        // only be handed over once the strip's state object exists.
        if (!waitUntil([&] { return strip() && shellState(); }, 5000))
            return false;
        shellState()->setFeed(&feed);
        return shellState()->routeObserver() == &observer;
    }

    QQuickItem* shell() const { return qobject_cast<QQuickItem*>(harness.root()); }
    QQuickItem* strip() const
    {
        // Null until the loader has made its item. shellState() and stripShown() pass that on as
        // null and false, so both can be polled while the shell loads.
        auto* loader = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("current-prestart-shell-strip")));
        return loader ? qvariant_cast<QQuickItem*>(loader->property("item")) : nullptr;
    }
    QQuickItem* content() const { return qobject_cast<QQuickItem*>(harness.find(QStringLiteral("current-prestart-shell-content"))); }
    CurrentPrestartAppShellState* shellState() const
    {
        QQuickItem* shown = strip();
        return shown ? qvariant_cast<CurrentPrestartAppShellState*>(shown->property("shellState")) : nullptr;
    }
    // Both conditions count: a strip that says it is shown but has no height is not visible to the
    // user.
    bool stripShown() const { return strip() && strip()->property("shown").toBool() && strip()->height() > 0; }
    QQuickItem* drawn(const QString& name) const { return harness.findInWindow(name); }

    // Every route is built from the one statusPage component, and the map sets the properties of
    // its own copy of the page. The tests do not use a route's pointer again once the stack has
    // removed or popped it.
    Route* pushStatusPage(const QString& name, int asset = 7, bool claims = true)
    {
        return routes.push(new Route(Route::Kind::Page, name, &statusPage,
                                     {{QStringLiteral("asset"), asset}, {QStringLiteral("claims"), claims}}));
    }
    // The same page with its claim off. Its owners are still there, so this also covers an owner
    // that is present but does not claim.
    Route* pushPlainPage(const QString& name)
    {
        return routes.push(new Route(Route::Kind::Page, name, &statusPage,
                                     {{QStringLiteral("claims"), false}}));
    }
    Route* pushDialog()
    {
        return routes.push(new Route(Route::Kind::Dialog, QStringLiteral("dialog"), &statusPage,
                                     {{QStringLiteral("claims"), false}}));
    }
    // Two frames: the one the change lands in, and the one after which the observer tells.
    bool settle()
    {
        return harness.waitForFrame() && harness.waitForFrame() && harness.waitForFrame();
    }

    // The stack and what the strip reads outlive the window that shows them.
    RouteStack routes;
    // Takes the address of routes, so it must stay declared below it.
    CurrentPrestartRouteObserver observer{&routes};
    CurrentPrestartTestFeed feed;
    CurrentPrestartActions actions;
    // Members are built in the order they are declared and destroyed in reverse, whatever the
    // constructor's list says. Here the harness with its window goes before the actions, the feed,
    // the observer and the routes that its items refer to.
    QmlHarness harness;
    // Needs the harness's engine, so it comes after the harness and is destroyed before it.
    QQmlComponent statusPage{&harness.engine()};
    int views = 0;
    int signOuts = 0;
};

} // namespace

class TestCurrentPrestartViews : public QObject
{
    Q_OBJECT

    ScreenThemes m_themes;

private slots:
    void initTestCase()
    {
        // The inline documents import these three modules, so their types must be registered
        // before the first rig loads one.
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_PrestartCurrent();
        QVERIFY(m_themes.ready());
    }
    // Runs before each test and each data row, so a test that stops halfway through a theme change
    // does not pass its theme on.
    void init() { m_themes.apply(QStringLiteral("light")); }

    // The edge cases of when the banner shows, over the real navigator and real owners.
    void shownAndHidden()
    {
        CurrentViewsRig rig;
        QVERIFY(rig.load());
        QVERIFY(rig.settle());
        // No current pre-start: an empty strip, whatever the routes.
        QVERIFY(!rig.stripShown());
        // With an empty strip the navigator has the full height of the shell and no gap is left at
        // the top.
        QCOMPARE(rig.content()->y(), 0.0);
        QCOMPARE(rig.content()->height(), rig.shell()->height());
        QCOMPARE(rig.observer.statusOwnerCount(), 0);

        rig.feed.set(currentViewsFacts());
        QVERIFY(rig.settle());
        QVERIFY(rig.stripShown());
        // Strip and content share the shell's height exactly: the content starts where the strip
        // ends and takes the rest.
        QCOMPARE(rig.content()->y(), rig.strip()->height());
        QCOMPARE(rig.content()->height(), rig.shell()->height() - rig.strip()->height());
        QVERIFY(rig.shellState()->banner()->viewEnabled());

        // The entry on "/prestart/current" shows the asset: hidden.
        Route* entry = rig.pushStatusPage(QStringLiteral("/prestart/current"));
        QVERIFY(rig.settle());
        // The page holds two owner items, but the second starts with claimsStatus false, so the
        // count is 1.
        QCOMPARE(rig.observer.statusOwnerCount(), 1);
        QVERIFY(!rig.stripShown());
        // A dialog above it leaves it hidden.
        Route* dialog = rig.pushDialog();
        QVERIFY(rig.settle());
        QVERIFY(!rig.stripShown());
        // No settle here: removing the dialog and pushing the next page are judged together after
        // one settle.
        rig.routes.remove(dialog);
        // A full page above shows it again, both buttons off while "/prestart/current" is open.
        Route* details = rig.pushPlainPage(QStringLiteral("details"));
        QVERIFY(rig.settle());
        QVERIFY(rig.stripShown());
        QVERIFY(!rig.drawn(QStringLiteral("current-prestart-view"))->isEnabled());
        QVERIFY(!rig.drawn(QStringLiteral("current-prestart-sign-out"))->isEnabled());
        rig.routes.remove(details);
        QVERIFY(rig.settle());
        QVERIFY(!rig.stripShown());

        // The owner rebuilt without its claim, then for another asset: the banner shows.
        QQuickItem* page = entry->content();
        // The changes below are made through this pointer, so the test must stop here if the route
        // has no content.
        QVERIFY(page);
        page->setProperty("claims", false);
        QVERIFY(rig.settle());
        QVERIFY(rig.stripShown());
        page->setProperty("claims", true);
        // The claim is on again but for asset 8, while the session is on asset 7. A claim hides
        // the banner only for the asset it names.
        page->setProperty("asset", 8);
        QVERIFY(rig.settle());
        QVERIFY(rig.stripShown());
        page->setProperty("asset", 7);
        QVERIFY(rig.settle());
        QVERIFY(!rig.stripShown());
        // A second owner on the page keeps the claim when the first lets go.
        page->setProperty("second", true);
        // The second owner, fixed on asset 7, claims before the first lets go and both changes
        // fall before one settle, so the asset is never left unclaimed.
        page->setProperty("claims", false);
        QVERIFY(rig.settle());
        QVERIFY(!rig.stripShown());
        page->setProperty("second", false);
        QVERIFY(rig.settle());
        QVERIFY(rig.stripShown());
        page->setProperty("claims", true);
        QVERIFY(rig.settle());
        QVERIFY(!rig.stripShown());

        // Two pages claim the asset: popping the top one hands the claim to the page below.
        rig.pushStatusPage(QStringLiteral("/prestart/online"));
        QVERIFY(rig.settle());
        QVERIFY(!rig.stripShown());
        // The covered page keeps its claim, which is why the count is 2 and why the pop below
        // needs no new claim.
        QCOMPARE(rig.observer.statusOwnerCount(), 2);
        rig.routes.pop();
        QVERIFY(rig.settle());
        QVERIFY(!rig.stripShown());
        QCOMPARE(rig.observer.statusOwnerCount(), 1);
        // The entry goes: its claim goes with it.
        rig.routes.pop();
        QVERIFY(rig.settle());
        QCOMPARE(rig.observer.statusOwnerCount(), 0);
        QVERIFY(rig.stripShown());
        // "/prestart/current" is no longer on the stack, so the button that was off under the
        // details page works again.
        QVERIFY(rig.drawn(QStringLiteral("current-prestart-view"))->isEnabled());

        // The session ends: the strip is empty again.
        rig.feed.set({});
        // Empty facts carry no current session, the same state the rig started in.
        QVERIFY(rig.settle());
        QVERIFY(!rig.stripShown());
        QCOMPARE(rig.content()->height(), rig.shell()->height());
    }

    // From 440 wide the buttons sit beside the texts; at 439 under them, on the right.
    void widths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        QTest::newRow("439") << 439 << false;
        QTest::newRow("440") << 440 << true;
        QTest::newRow("1100") << 1100 << true;
    }
    void widths()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        CurrentViewsRig rig(QSize(width, 700));
        QVERIFY(rig.load());
        rig.feed.set(currentViewsFacts());
        QVERIFY(rig.settle());
        QVERIFY(rig.stripShown());
        QQuickItem* banner = rig.drawn(QStringLiteral("current-prestart-banner"));
        QQuickItem* texts = rig.drawn(QStringLiteral("current-prestart-texts"));
        QQuickItem* buttons = rig.drawn(QStringLiteral("current-prestart-buttons"));
        QVERIFY(banner && texts && buttons);
        QCOMPARE(banner->width(), double(width));
        // Both boxes are mapped into the banner's coordinates, because positions taken from
        // different parents could not be compared.
        const QRectF textBox = texts->mapRectToItem(banner, QRectF(0, 0, texts->width(), texts->height()));
        const QRectF buttonBox = buttons->mapRectToItem(banner, QRectF(0, 0, buttons->width(), buttons->height()));
        if (beside) {
            QVERIFY(buttonBox.left() >= textBox.right());
            // Asks only that the two overlap in height, not that their tops line up.
            QVERIFY(buttonBox.top() < textBox.bottom());
        } else {
            QVERIFY(buttonBox.top() >= textBox.bottom());
        }
        // Either way the buttons end at the banner's right edge, 44 high at least.
        QVERIFY(qAbs(buttonBox.right() - (banner->width() - 12)) <= 1);
        QVERIFY(rig.drawn(QStringLiteral("current-prestart-view"))->height() >= 44);
    }

    // With the app's own window chrome the strip goes under the navigator.
    void stripPlace_data()
    {
        QTest::addColumn<bool>("customChrome");
        QTest::newRow("above") << false;
        QTest::newRow("below with custom chrome") << true;
    }
    void stripPlace()
    {
        QFETCH(bool, customChrome);
        CurrentViewsRig rig;
        QVERIFY(rig.load());
        // Set on a shell that is already loaded, so the layout has to follow the property and not
        // just its value at creation.
        rig.shell()->setProperty("customChrome", customChrome);
        rig.feed.set(currentViewsFacts());
        QVERIFY(rig.settle());
        QVERIFY(rig.stripShown());
        const QRectF strip = rig.strip()->mapRectToItem(rig.shell(), QRectF(0, 0, rig.strip()->width(), rig.strip()->height()));
        const qreal height = rig.shell()->height();
        QCOMPARE(strip.width(), rig.shell()->width());
        if (customChrome) {
            QCOMPARE(strip.bottom(), height);
            QCOMPARE(rig.content()->y(), 0.0);
        } else {
            QCOMPARE(strip.top(), 0.0);
            QCOMPARE(rig.content()->y(), strip.height());
        }
        // Holds in both places: the navigator gives up exactly the strip's height and neither
        // covers the other.
        QCOMPARE(rig.content()->height(), height - strip.height());
    }

    // A banner taller than 40 % of the window keeps to it and scrolls.
    void heightCap()
    {
        // At 439 wide the buttons stack under the texts, which makes the banner taller; at 300
        // high the cap is 120.
        CurrentViewsRig rig(QSize(439, 300));
        QVERIFY(rig.load());
        CurrentPrestartFacts facts = currentViewsFacts();
        facts.message = QStringLiteral("Sign-out was not confirmed. Wait for live status before you leave the asset, "
                                       "and ask your supervisor when it does not come.");
        rig.feed.set(facts);
        QVERIFY(rig.settle());
        QQuickItem* banner = rig.drawn(QStringLiteral("current-prestart-banner"));
        // Checked first, because the strip's 120 proves a cap only if the banner wants more than
        // that.
        QVERIFY(banner->implicitHeight() > 0.4 * 300);
        QCOMPARE(rig.strip()->height(), 0.4 * 300);
        // A Flickable keeps its children in an inner content item, so the scrolling item is two
        // parents up from the banner.
        auto* scroller = banner->parentItem() ? banner->parentItem()->parentItem() : nullptr;
        QVERIFY(scroller);
        QVERIFY(scroller->property("interactive").toBool());
        // Without the message it fits and is as tall as the banner.
        rig.feed.set(currentViewsFacts());
        QVERIFY(rig.settle());
        QVERIFY(banner->implicitHeight() < 0.4 * 300);
        QCOMPARE(rig.strip()->height(), banner->implicitHeight());
    }

    // The buttons run the root's actions; a press anywhere counts as kiosk activity; the
    // banner's accessible name carries its lines.
    void buttonsAndPresses()
    {
        CurrentViewsRig rig;
        QVERIFY(rig.load());
        int touches = 0;
        ThemedActivity::setReporter([&] { ++touches; });
        rig.feed.set(currentViewsFacts("IGNITION_ON"));
        QVERIFY(rig.settle());
        QVERIFY(rig.harness.tap(QStringLiteral("current-prestart-view")));
        QTRY_COMPARE(rig.views, 1);
        // A lower bound only; the exact count per press is checked on the status text below.
        QVERIFY(touches >= 1);
        QVERIFY(rig.harness.waitForFrame());
        QVERIFY(rig.harness.tap(QStringLiteral("current-prestart-sign-out")));
        QTRY_COMPARE(rig.signOuts, 1);
        const int before = touches;
        // The status text is not a button: the press adds exactly one to the activity count and
        // runs no action.
        QVERIFY(rig.harness.tap(QStringLiteral("current-prestart-status")));
        QCOMPARE(touches, before + 1);
        QCOMPARE(rig.views, 1);

        QQuickItem* banner = rig.drawn(QStringLiteral("current-prestart-banner"));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(banner);
        QVERIFY(accessible);
        // The name is built from the facts: EX-04 is the asset_reference, Excavator north the
        // asset_name, and the last part is the wording for IGNITION_ON.
        QCOMPARE(readableText(accessible->text(QAccessible::Name)),
                 QStringLiteral("Signed in: EX-04. Excavator north · Waiting for mobilisation"));
        QCOMPARE(readableText(rig.drawn(QStringLiteral("current-prestart-title"))->property("text").toString()),
                 QStringLiteral("Signed in: EX-04"));
    }

    void screens_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("shot");
        QTest::newRow("wide") << 1100 << QStringLiteral("prestart-banner-wide");
        QTest::newRow("narrow") << 439 << QStringLiteral("prestart-banner-narrow");
    }
    void screens()
    {
        QFETCH(int, width);
        QFETCH(QString, shot);
        CurrentViewsRig rig(QSize(width, 700));
        QVERIFY(rig.load());
        CurrentPrestartFacts facts = currentViewsFacts("IGNITION_ON");
        facts.message = QStringLiteral("Sign-out was not confirmed. Wait for live status.");
        rig.feed.set(facts);
        QVERIFY(rig.settle());
        QVERIFY(rig.stripShown());
        for (const QString& theme : ScreenThemes::all()) {
            m_themes.apply(theme);
            QVERIFY(rig.settle());
            // The file name joins shot and theme, for example prestart-banner-wide-light.
            rig.harness.saveScreenshot(shot + u'-' + theme);
        }
        const ScreenCheckRules rules{shot, {}, {}, {439}};
        const QStringList findings = ScreenCheck::sweep(rig.harness, rules, ScreenThemes::all(),
                                                        [&](const QString& theme) { m_themes.apply(theme); });
        // The sweep changes themes as it goes. The light theme is put back before the check below,
        // which returns from the test when there are findings.
        m_themes.apply(QStringLiteral("light"));
        // All findings go into one message, one per line, so a single run shows every problem.
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(u'\n')));
    }
};

namespace vantorel {

// The test class is local to this source, so callers get it as a plain QObject, which is all
// QTest::qExec needs, and own it.
std::unique_ptr<QObject> makeCurrentPrestartViewsTest()
{
    return std::make_unique<TestCurrentPrestartViews>();
}

} // namespace vantorel

#include "test_current_prestart_views.moc"
