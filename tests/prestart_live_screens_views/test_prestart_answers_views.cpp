// The answers page of one pre-start record on a navigator, offscreen: what it shows, its
// protected images with their retry, its close and refresh, and the screen check at every
// width in every theme.
#include "prestart_live_screens_views_tests.h"

#include "live_map/task_runner.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/qml/text_runs.h"
#include "support/wait_until.h"

#include "live_map/sim_harness.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"

#include "boot/host/native_prestart_tab_client.h"
#include "config.h"
#include "live_map/client/live_map_api.h"
#include "navigation/route.h"
#include "navigation/route_frame.h"
#include "navigation/route_stack.h"
#include "prestart_screens/answers/native_prestart_workspace.h"
#include "prestart_screens/answers/prestart_answers_screen.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QTest>

#include <memory>
#include <stdexcept>

// These are declared outside the namespace because the functions live in the global one. Inside
// vantorel the same lines would declare other functions, and the link would fail.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Desktop();
void qml_register_types_Vantorel_PrestartParts();
void qml_register_types_Vantorel_PrestartAnswers();

namespace vantorel {

using testing::Pending;
using testing::QmlHarness;
using testing::waitUntil;

namespace {

// The name home is the handle by which stackOf reaches the navigator's stack.
const QByteArray answersViewsNavigator =
    "import QtQuick\nimport Vantorel.Navigation\nNavigator { home: Item { objectName: \"home\" } }";

// Gives real PNG bytes, so the page has to decode them as it would a picture from the platform.
// The white block, 120 by 80 at 40, 40, makes the picture more than one flat colour.
QByteArray answersViewsPicture(QColor colour)
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(40, 40, 120, 80), Qt::white);
    // Painting is ended before the image is saved, so the file holds the finished picture and no
    // painter is still active on the image.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One record with both kinds of answer. The first is a plain yes; the second is a no that leaves
// the asset operable, with a context, a description and its own photo. With the signature that
// makes three protected images. The outcome success-no is the code behind the sentence "Defect
// recorded — asset still operable" that the test expects.
Json answersViewsRecord()
{
    return Json{
        {"operator_name", "Dana Whitlock"},
        {"asset_name", "Excavator 14"},
        {"asset_reference", "EX-14"},
        {"pre_start_status", "2"},
        {"outcome", "success-no"},
        {"start_datetime", "2024-07-03T06:05:00+00:00"},
        {"end_datetime", "2024-07-03T06:20:00+00:00"},
        {"template_title", "Daily excavator check"},
        {"hours", 1523.5},
        {"observer_name", "Sam Ortiz"},
        {"has_signature", true},
        {"signature_url", "/media/signature/"},
        {"answers",
         Json::array({
             {{"question_title", "Tracks and rollers free of damage"}, {"answer", true}, {"answer_no_operates", false},
              {"photos", Json::array({{{"id", 1}, {"url", "/media/photos/1/"}}})}},
             {{"question_title", "Hydraulic lines free of leaks"}, {"answer", false}, {"answer_no_operates", true},
              {"question_context", "Check the boom and the bucket cylinder."},
              {"answer_no_description", "Weeping fitting on the bucket ram"},
              {"photos", Json::array({{{"id", 2}, {"url", "/media/photos/2/"}}})}},
         })},
        {"documents", Json::array({{{"title", "Site induction"}, {"is_signed", true}}})},
    };
}

} // namespace

// The first test feeds the answers page from a local record and reader. The other two go through
// the workspace, which reads from the simulator with the signed-in session.
class TestPrestartAnswersViews : public QObject
{
    Q_OBJECT
    testing::SimulatorFixture m_sim;
    // Signed in once in initTestCase. Its reader is given both to the API and to the host in
    // inputs(), so the two act in the same session.
    testing::SessionHolder m_cookie;
    // Raised before each test and each data row, so no two of them ask for the same record. In a
    // full run the first gets 301, the workspace tab 302, and the two failure rows 303 and 304.
    int m_prestartId = 300;

public:
    TestPrestartAnswersViews() { m_sim.useAsAppPlatform(); }
    // The override is static state of the configuration and would outlast this object. Clearing it
    // keeps tests that run later in the same process from being pointed at a simulator that is
    // gone.
    ~TestPrestartAnswersViews() override { VantorelConfig::overrideForTesting(std::nullopt, std::nullopt); }

private slots:
    void initTestCase()
    {
        // The QML modules are registered before the first harness loads anything that imports
        // them.
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Desktop();
        qml_register_types_Vantorel_PrestartParts();
        qml_register_types_Vantorel_PrestartAnswers();
        m_cookie.value = testing::signInOverHttp(m_sim, QStringLiteral("dispatch")).sessionId;
    }
    // Qt Test calls this before every data row too, so a fault set by one row of the failure test
    // does not reach the next.
    void init()
    {
        m_sim.control().clearFaults();
        ++m_prestartId;
    }

    // Opens the record with one photo that fails, checks the page in that state, then retries the
    // photo, refreshes and closes. The order matters: the retry control has to stay unpressed
    // until the screen check has seen it.
    void theRecordShowsWithItsImagesAndARetry()
    {
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(harness.loadInline(answersViewsNavigator));
        RouteStack* stack = stackOf(harness);
        QVERIFY(stack);

        // The second photo fails once, then reads.
        int photoTwoReads = 0;
        // The counter moves only for the second photo, because the path is compared first. Its
        // first read makes the counter 1 and throws, its second makes it 2 and returns a picture.
        // A throw inside the coroutine reaches whoever awaits the read, not the code that started
        // it.
        PrestartMediaReader reader([&](QString path) -> QCoro::Task<QByteArray> {
            if (path == QLatin1String("/media/photos/2/") && ++photoTwoReads == 1)
                throw std::runtime_error("refused");
            co_return answersViewsPicture(path.contains(QLatin1String("signature")) ? QColor(40, 40, 40)
                                                                                     : QColor(30, 110, 160));
        });
        int refreshed = 0;
        // The task stays pending as long as the page is open and finishes when it is popped below.
        // The page holds the reader by pointer, so the reader is declared earlier and outlives it.
        Pending<void> shown(openPrestartAnswers(*stack, {answersViewsRecord(), &reader, {}, [&] { ++refreshed; }}));
        // Waiting for the retry control covers two things at once: the page stands, and the second
        // photo has already failed.
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("protected-image-retry")) != nullptr; },
                          10000));

        QQuickItem* title = harness.findVisibleInWindow(QStringLiteral("macos-app-bar-title"));
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Pre-start"));
        QCOMPARE(shownValue(harness, QStringLiteral("outcome")), QStringLiteral("Defect recorded — asset still operable"));
        QCOMPARE(shownValue(harness, QStringLiteral("hours")), QStringLiteral("1523.5"));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("prestart-answers-photos-notice")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("prestart-answers-close")));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("prestart-answers-refresh")));

        // The label names the question, which proves that the failed image is the photo of the
        // second answer and not the first photo or the signature.
        QQuickItem* retry = harness.findVisibleInWindow(QStringLiteral("protected-image-retry"));
        QCOMPARE(testing::readableText(retry->property("text").toString()),
                 QStringLiteral("Photo for Hydraulic lines free of leaks unavailable · Retry"));

        // Run while the photo is still missing, so the long retry label is measured at the narrow
        // widths too.
        const QStringList found = findings(harness, themes, QStringLiteral("prestart-answers"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        // Tall enough that the failed photo is on screen to be pressed.
        harness.resizeWindow(QSize(1100, 1800));
        // The tap needs the item's new place, so the layout after the resize gets a frame first.
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap(QStringLiteral("protected-image-retry")));
        QVERIFY(waitUntil([&] { return !harness.findVisibleInWindow(QStringLiteral("protected-image-retry")); }, 10000));
        // Exactly two reads: the failed one and the retry. A page that read its images again on
        // each theme or width of the check above would have counted more.
        QCOMPARE(photoTwoReads, 2);

        QVERIFY(harness.tap(QStringLiteral("prestart-answers-refresh")));
        // Compared without a wait, so the refresh action has to run within the tap itself.
        QCOMPARE(refreshed, 1);
        // Popping from outside stands in for the user going back, and the pending task has to end
        // by it.
        stack->pop();
        QVERIFY(waitUntil([&] { return shown.isDone(); }, 5000));
        QVERIFY(harness.problems().isEmpty());
    }

    // A pre-start tab of the workspace: the record with its photos and signature from the
    // platform, and the screen check at every width in every theme.
    void theWorkspaceTabShowsTheRecord()
    {
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        QmlHarness harness(QSize(1100, 900));
        // The workspace is an item made in C++, not a route, so a bare item serves as its host and
        // no navigator is needed.
        QVERIFY(harness.loadInline("import QtQuick\nItem { objectName: \"tab-host\" }"));
        QQuickItem* tab = createNativePrestartWorkspace(inputs({}), harness.engine());
        QVERIFY(tab);
        // Declared after the harness, so the tab is deleted before the engine it was created with.
        std::unique_ptr<QQuickItem> owned(tab);
        place(harness, tab);
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("prestart-answers-summary")) != nullptr; },
                          20000));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("prestart-answers-close")));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("prestart-answers-refresh")));
        // The images are read after the record, so the summary can stand before any picture does.
        // This wait makes sure the screen check sees a loaded image.
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("protected-image-picture")) != nullptr; },
                          20000));
        const QStringList found = findings(harness, themes, QStringLiteral("prestart-workspace-tab"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        QVERIFY(harness.problems().isEmpty());
    }

    // The failure page: the sentence and Retry, and the back control only with a close action.
    void theFailurePageOffersRetry_data()
    {
        QTest::addColumn<bool>("withClose");
        QTest::newRow("a host without a close action") << false;
        QTest::newRow("a host with a close action") << true;
    }
    // Takes one tab from a refused read to a good one, with and without a close action, and
    // follows the press count of the back control all the way.
    void theFailurePageOffersRetry()
    {
        QFETCH(bool, withClose);
        QmlHarness harness(QSize(700, 900));
        QVERIFY(harness.loadInline("import QtQuick\nItem { objectName: \"tab-host\" }"));
        // Set before the tab is created, so its first read meets it. Nothing clears the fault
        // before Retry, yet the retry is expected to succeed, so the fault is used up by that one
        // read.
        m_sim.control().failEndpoint(QStringLiteral("/map-view/native-prestart/"), 403);
        int closed = 0;
        // An empty function is how a host says that it has no close action; the back control is
        // shown or left out by that.
        std::function<void()> onClose;
        if (withClose)
            onClose = [&closed] { ++closed; };
        std::unique_ptr<QQuickItem> tab(createNativePrestartWorkspace(inputs(onClose), harness.engine()));
        QVERIFY(tab);
        place(harness, tab.get());
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("native-prestart-retry")) != nullptr; },
                          20000));
        QQuickItem* sentence = harness.findVisibleInWindow(QStringLiteral("native-prestart-failure-text"));
        QVERIFY(sentence);
        QCOMPARE(sentence->property("text").toString(), native_prestart_workspace_text::noAccess.toString());
        // Plain text keeps the sentence from being read as markup.
        QCOMPARE(sentence->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(harness.findVisibleInWindow(QStringLiteral("native-prestart-close")) != nullptr, withClose);
        if (withClose) {
            QVERIFY(insideBar(harness, QStringLiteral("native-prestart-close"), QStringLiteral("native-prestart-app-bar")));
            // The action only counts, so the tab stays in place after the press and Retry can
            // still be tested on it.
            QVERIFY(harness.tap(QStringLiteral("native-prestart-close")));
            QCOMPARE(closed, 1);
        }
        QVERIFY(harness.tap(QStringLiteral("native-prestart-retry")));
        // The count must not move on Retry: it is still 1 with a close action and 0 without one.
        QCOMPARE(closed, int(withClose));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("prestart-answers-summary")) != nullptr; },
                          20000));
        // The back control follows the same rule on the answers page that replaces the failure
        // page.
        QCOMPARE(harness.findVisibleInWindow(QStringLiteral("prestart-answers-close")) != nullptr, withClose);
        if (withClose)
            QVERIFY(insideBar(harness, QStringLiteral("prestart-answers-close"), QStringLiteral("prestart-answers-app-bar")));
        // A press on the answers is not a press on the back control.
        QVERIFY(harness.tap(QStringLiteral("prestart-answers-summary")));
        QCOMPARE(closed, int(withClose));
        QVERIFY(harness.problems().isEmpty());
    }

private:
    // Builds the inputs through the live map's own tab client, so the test uses the same wiring as
    // that tab. The API factory keeps its own copy of the simulator's origin but also captures
    // this object, so the inputs must not be used after it is gone.
    NativePrestartWorkspaceInputs inputs(std::function<void()> onClose)
    {
        WebWorkspaceMapHost host;
        host.createApi = [this, origin = QUrl(m_sim.origin())](std::optional<QString>) {
            return std::make_unique<LiveMapApi>(origin, m_cookie.reader());
        };
        host.readSession = m_cookie.reader();
        // Needs the simulator's client 1 to have at least one asset, as the first is taken without
        // a check.
        const QString asset = QString::number(m_sim.control().assetIdsOfClient(1).at(0));
        NativePrestartWorkspaceInputs made = LiveMapPrestartTabClient::inputsFor(
            host, NativePrestartTabRequest(QString::number(m_prestartId), asset, QStringLiteral("Excavator"),
                                           QStringLiteral("1")));
        // The request to the tab client carries no close action, so it is added to the finished
        // inputs.
        made.onClose = std::move(onClose);
        return made;
    }
    // Setting the parent item only places the tab in the scene; the unique_ptr of the caller still
    // owns it. The two connections keep its size equal to the host's while the screen check
    // changes the window, and they end with the tab because it is their context object.
    static void place(QmlHarness& harness, QQuickItem* tab)
    {
        auto* host = qobject_cast<QQuickItem*>(harness.root());
        tab->setParentItem(host);
        tab->setSize(QSizeF(host->width(), host->height()));
        QObject::connect(host, &QQuickItem::widthChanged, tab, [tab, host] { tab->setWidth(host->width()); });
        QObject::connect(host, &QQuickItem::heightChanged, tab, [tab, host] { tab->setHeight(host->height()); });
    }
    // The back control sits in its bar at its own size; one the size of the page would take
    // every press on the page.
    static bool insideBar(QmlHarness& harness, const QString& control, const QString& bar)
    {
        QQuickItem* button = harness.findVisibleInWindow(control);
        QQuickItem* appBar = harness.findVisibleInWindow(bar);
        if (!button || !appBar)
            return false;
        // Both rectangles are mapped to the scene, as the two items may have different parents. A
        // button stretched over the whole 700 by 900 page would reach below the bar, and the
        // result would be false.
        const QRectF placed = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        return appBar->mapRectToScene(QRectF(0, 0, appBar->width(), appBar->height())).contains(placed);
    }
    static RouteStack* stackOf(QmlHarness& harness)
    {
        auto* home = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("home")));
        Route* route = home ? Navigation::routeOf(home) : nullptr;
        return route ? route->stack() : nullptr;
    }
    // The row is found by its key, so outcome looks for prestart-answers-row-outcome. The value is
    // searched for below that row because its name does not carry the key. A missing row gives an
    // empty text, which fails the comparison instead of crashing.
    static QString shownValue(QmlHarness& harness, const QString& key)
    {
        QQuickItem* row = harness.findVisibleInWindow(QStringLiteral("prestart-answers-row-") + key);
        QQuickItem* value = row ? QmlHarness::findBelow(row, QStringLiteral("answer-row-value")) : nullptr;
        return value ? value->property("text").toString() : QString();
    }
    // Saves one picture in the light theme, then sweeps all themes and returns what was found,
    // empty when nothing was. The theme is applied before the frame is awaited, so the picture
    // shows it. The sweep changes the window, so a caller sets its own size again afterwards.
    static QStringList findings(QmlHarness& harness, const testing::ScreenThemes& themes, const QString& shot)
    {
        themes.apply(QStringLiteral("light"));
        if (harness.waitForFrame())
            harness.saveScreenshot(shot);
        const testing::ScreenCheckRules rules{QStringLiteral("Pre-start answers"), {}, {}};
        return testing::ScreenCheck::sweep(harness, rules, testing::ScreenThemes::all(),
                                           [&](const QString& theme) { themes.apply(theme); }, 900);
    }
};

// Hands the test out as a QObject, so the runner needs no knowledge of the class.
std::unique_ptr<QObject> makePrestartAnswersViewsTest()
{
    return std::make_unique<TestPrestartAnswersViews>();
}

} // namespace vantorel

#include "test_prestart_answers_views.moc"
