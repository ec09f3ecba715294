// The asset's pre-start frame offscreen, on a navigator, over the simulator's TLS: the card of
// recent pre-starts that reported issues above the host's content, the card opening the latest
// entry's answers, the history button opening the asset's pre-starts by every operator, a row
// opening its record, and the screen check at every width in every theme.
#include "prestart_live_screens_views_tests.h"

#include "../prestart_live_screens/asset_overview_sim.h"

#include "navigation/route.h"
#include "navigation/route_frame.h"
#include "navigation/route_stack.h"
#include "prestart_screens/overview/asset_prestart_history_screen.h"
#include "prestart_screens/overview/asset_prestart_overview.h"
#include "support/core/scoped_time_zone.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/wait_until.h"

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>
#include <QTimeZone>

#include <memory>

// Seeds pre-starts in the simulator, shows the asset's page in a window, and then taps and reads
// it by object name as a person would. seed() fills an asset nobody has used and returns the start
// times that the expected texts are built from; openOverview() pushes the page on the navigator's
// stack and hands back its state. The QML modules, the time zone and the platform are set up once
// before the first test and shared, while each test has its own asset and window. Taps come after
// a wait for the item or for a frame, since data arrives over the network.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Desktop();
void qml_register_types_Vantorel_PrestartParts();
void qml_register_types_Vantorel_PrestartAnswers();
void qml_register_types_Vantorel_PrestartOverview();

namespace vantorel {

using testing::QmlHarness;
using testing::waitUntil;

namespace {

// The home item is what overviewViewsStack looks up by name to reach the route stack, so its
// objectName has to stay as it is.
const QByteArray overviewViewsNavigator =
    "import QtQuick\nimport Vantorel.Navigation\nNavigator { home: Item { objectName: \"home\" } }";

// A host's page in miniature: the frame around a checklist choice of its own.
const QByteArray overviewViewsPage =
    "import QtQuick\nimport QtQuick.Layouts\nimport Vantorel.Theme\nimport Vantorel.PrestartOverview\n"
    "VNThemeHost {\n"
    "    id: host\n"
    "    required property AssetPrestartOverviewState overview\n"
    "    AssetPrestartOverview {\n"
    "        anchors.fill: parent\n"
    "        overview: host.overview\n"
    "        ColumnLayout {\n"
    "            objectName: \"overview-views-content\"\n"
    "            anchors.fill: parent\n"
    "            anchors.margins: 16\n"
    "            spacing: 10\n"
    "            Text {\n"
    "                text: \"Which pre-start?\"\n"
    "                color: VN.ink\n"
    "                font.pixelSize: VN.heading.pixelSize\n"
    "                font.weight: VN.heading.weight\n"
    "            }\n"
    "            VNCard {\n"
    "                Layout.fillWidth: true\n"
    "                Text { width: parent.width; text: \"Daily check\"; color: parent.VN.ink; font.pixelSize: parent.VN.body.pixelSize }\n"
    "            }\n"
    "            Item { Layout.fillHeight: true }\n"
    "        }\n"
    "    }\n"
    "}\n";

// Used both for the process's local time and for the expected texts, so the two agree on any
// machine. The zone has no daylight saving, so hours counted back never cross a clock change.
const QByteArray overviewViewsZone = "Australia/Brisbane";

/// One pre-start of the fixture's asset as the platform keeps it.
struct OverviewViewsPrestart
{
    // Zero unless a row sets it. The tests use 2, 3 and 4 for accounts whose names they expect to
    // see, and 999 for one the platform does not have.
    int websiteUserId = 0;
    QString source = QStringLiteral("user");
    QString outcome = QStringLiteral("success");
    // Whole hours before the simulator's clock. seed() takes seven more minutes off, so 1 means a
    // start 67 minutes ago.
    qint64 hoursAgo = 0;
    // Stored the other way round, as signedOut, and shown in the history as the note that the
    // asset is still in use.
    bool inUse = false;
    bool onHire = false;
    // Empty: every answer was Yes.
    QString fault;
};

// A missing item gives an empty text, so a comparison fails with a readable message instead of a
// crash.
QString overviewViewsText(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

// Looks only at visible items, so a text that exists but is hidden also reads as empty.
QString overviewViewsText(QmlHarness& harness, const QString& name)
{
    return overviewViewsText(harness.findVisibleInWindow(name));
}

// Names and references come from the platform and must show letter for letter, without being read
// as markup. A missing item counts as not plain.
bool overviewViewsPlain(QQuickItem* item)
{
    return item && item->property("textFormat").toInt() == int(Qt::PlainText);
}

// Allows 15 seconds, because most of what it waits for appears only after a read from the
// simulator.
bool overviewViewsShows(QmlHarness& harness, const QString& name)
{
    return waitUntil([&] { return harness.findVisibleInWindow(name) != nullptr; }, 15000);
}

// The time as the app should show it. The zone is named outright here, so the expected text does
// not lean on the process setting.
QDateTime overviewViewsLocal(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone(overviewViewsZone));
}

// Goes from the home item to its route and on to the stack that holds it. The lookup does not ask
// for visibility, so it also works while another page covers home. Null if any step is missing.
RouteStack* overviewViewsStack(QmlHarness& harness)
{
    auto* home = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("home")));
    Route* route = home ? Navigation::routeOf(home) : nullptr;
    return route ? route->stack() : nullptr;
}

// The window in each theme, light under the plain name, for a person to look at.
void overviewViewsShoot(QmlHarness& harness, const testing::ScreenThemes& themes, const QString& name)
{
    // The pointer leaves the button the last tap hovered, so no hover shows in the shots.
    QTest::mouseMove(harness.window(), QPoint(harness.window()->width() / 2, harness.window()->height() - 8));
    // The light shot keeps the plain name and the others get the theme as a suffix: for name x and
    // a theme t the file is x-t.
    for (const QString& theme : testing::ScreenThemes::all()) {
        themes.apply(theme);
        // A frame has to be drawn after the theme changes, or the shot would still show the
        // previous one. Without a frame the shot is left out.
        if (harness.waitForFrame())
            harness.saveScreenshot(theme == QLatin1String("light") ? name : name + QLatin1Char('-') + theme);
    }
    // Leaves the window in the light theme, so the steps after the shots start from a known look.
    themes.apply(QStringLiteral("light"));
    harness.waitForFrame();
}

// Runs the screen check over all themes and returns what it found; an empty list means nothing was
// found. The screen name tells the reports of different pages apart.
QStringList overviewViewsFindings(QmlHarness& harness, const testing::ScreenThemes& themes, const QString& screen)
{
    const testing::ScreenCheckRules rules{screen, {}, {}};
    const QStringList found = testing::ScreenCheck::sweep(harness, rules, testing::ScreenThemes::all(),
                                                          [&](const QString& theme) { themes.apply(theme); }, 900);
    // The sweep ends in whatever theme came last, so light is put back and drawn before the caller
    // goes on tapping.
    themes.apply(QStringLiteral("light"));
    harness.waitForFrame();
    return found;
}

} // namespace

class AssetOverviewViewsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testing::ScopedTimeZone> m_zone;
    // Records added by one test stay for the next, which is why each test asks for an asset that
    // has none.
    testing::AssetOverviewSim m_platform;

    /// An asset no pre-start has touched, given `prestarts`; their start times, in order.
    QList<qint64> seed(CachedAsset& asset, const QList<OverviewViewsPrestart>& prestarts)
    {
        QList<qint64> starts;
        // The lambda works on the caller's asset and on starts by reference, and both are read as
        // soon as run() returns.
        m_platform.sim->control().run([&](sim::PlatformSimulator& platform) {
            asset = m_platform.untouched(platform);
            // Id 0 means no free asset was found. The list then stays empty, and callers check
            // asset.id before using it.
            if (asset.id == 0)
                return;
            // Whole minutes, so a start reads the same at any second of the run.
            const qint64 minute = 60000;
            // Integer division drops the seconds: 125000 ms becomes 2 minutes, which is 120000 ms.
            // The texts show minutes only, so the expected and the shown time cannot differ by a
            // part of one.
            const qint64 now = platform.clock().nowMs() / minute * minute;
            for (const OverviewViewsPrestart& seeded : prestarts) {
                sim::SimOnlinePrestart prestart;
                prestart.assetId = int(asset.id);
                prestart.websiteUserId = seeded.websiteUserId;
                prestart.operatorSource = seeded.source;
                prestart.outcome = seeded.outcome;
                prestart.templateTitle = QStringLiteral("Daily check");
                // For hoursAgo 1 the start lies 67 minutes back and the end, ten minutes later, 57
                // minutes back. With 0 the end would fall three minutes in the future, so the
                // tests start at 1.
                prestart.startMs = now - seeded.hoursAgo * 3600000 - 7 * minute;
                prestart.endMs = prestart.startMs + 10 * minute;
                prestart.signedOut = !seeded.inUse;
                prestart.onHire = seeded.onHire;
                sim::SimOnlinePrestartAnswer horn;
                horn.questionTitle = QStringLiteral("Horn works");
                // The record has a single question. An empty fault makes its answer Yes; any other
                // text makes it No and becomes the description of the issue.
                horn.answer = seeded.fault.isEmpty();
                horn.description = seeded.fault;
                prestart.answers = {horn};
                platform.onlinePrestarts().add(prestart);
                // Appended in the order of the input, so when a test lists its pre-starts newest
                // first, starts.at(i) is the time of history tile i.
                starts.append(prestart.startMs);
            }
        });
        return starts;
    }

    /// The harness's navigator with the frame's page for `asset` pushed on it; the page's state,
    /// or nullptr when either could not be made.
    AssetPrestartOverviewState* openOverview(QmlHarness& harness, const CachedAsset& asset)
    {
        // The stack exists only once the navigator is loaded, so a failed load skips the lookup
        // and ends in nullptr.
        RouteStack* stack = harness.loadInline(overviewViewsNavigator) ? overviewViewsStack(harness) : nullptr;
        if (!stack)
            return nullptr;
        AssetPrestartOverviewInputs inputs;
        inputs.asset = asset;
        // A plain pointer: the client stays with m_platform, which must not be stopped while the
        // page can still read.
        inputs.onlineApi = m_platform.api.get();
        inputs.websiteUserId = m_platform.websiteUserId;
        inputs.historyReady = true;
        // Asks for the strip of recent issues, whose card, failure and absence the three tests
        // look at.
        inputs.showRecentIssues = true;
        auto* overview = new AssetPrestartOverviewState(inputs, {});
        // The engine keeps the component for as long as the route may make its page.
        auto* component = new QQmlComponent(&harness.engine(), &harness.engine());
        // The page comes from a string, so it is given a made-up file name for QML to use in its
        // messages.
        component->setData(overviewViewsPage, QUrl(QStringLiteral("file:overview-views-page.qml")));
        // The key overview must match the required property of the page's root item; without it
        // the page could not be created.
        auto* page = new Route(Route::Kind::Page, QStringLiteral("/prestart/asset"), component,
                               {{QStringLiteral("overview"), QVariant::fromValue<QObject*>(overview)}});
        // Ties the state's life to the route, so both go together when the page is removed. It can
        // only be done now, because the route needed the state to be built.
        overview->setParent(page);
        // The home page is the first entry, so the stack is two deep from here on. The depths in
        // the tests count from that.
        stack->push(page);
        return overview;
    }

private slots:
    // The modules have to be registered before a harness loads QML that imports them, and the zone
    // is set before the platform starts. If the platform does not start, Qt Test runs none of the
    // tests.
    void initTestCase()
    {
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Desktop();
        qml_register_types_Vantorel_PrestartParts();
        qml_register_types_Vantorel_PrestartAnswers();
        qml_register_types_Vantorel_PrestartOverview();
        m_zone = std::make_unique<testing::ScopedTimeZone>(overviewViewsZone.constData());
        QVERIFY(m_platform.start());
    }

    // Undoes the setup in reverse: first the platform stops, then the process gets its time zone
    // back.
    void cleanupTestCase()
    {
        m_platform.stop();
        m_zone.reset();
    }

    void theIssuesAndTheAssetsHistory()
    {
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        themes.apply(QStringLiteral("light"));
        // Newest first: a guest still on the asset who reported a fault, a failed check by
        // this person, a clean on-hire one and one by an account the platform no longer knows.
        CachedAsset asset;
        // The values follow the struct's fields: account, source, outcome, hours, in use, on hire,
        // fault. Two rows carry a fault, the ones 1 and 5 hours old, and these are the two the
        // headline counts.
        const QList<qint64> starts =
            seed(asset, {{4, QStringLiteral("guest"), QStringLiteral("success-no"), 1, true, false, QStringLiteral("Horn silent")},
                         {2, QStringLiteral("user"), QStringLiteral("failed"), 5, false, false, QStringLiteral("Brakes soft")},
                         {3, QStringLiteral("user"), QStringLiteral("success"), 26, false, true, QString()},
                         {999, QStringLiteral("user"), QStringLiteral("success"), 50, false, false, QString()}});
        QVERIFY(asset.id > 0);
        QVERIFY(!asset.reference.isEmpty());

        QmlHarness harness(QSize(1100, 900));
        AssetPrestartOverviewState* overview = openOverview(harness, asset);
        QVERIFY(overview);
        RouteStack* stack = overviewViewsStack(harness);
        // A guarded pointer to the page's route. It is checked at the end, to show that opening
        // and closing other pages did not delete it.
        QPointer<Route> ownRoute = stack->top();

        // The card: how many recent pre-starts reported issues, whose was the latest and when.
        QVERIFY(overviewViewsShows(harness, QStringLiteral("asset-prestart-issues-banner")));
        QCOMPARE(overviewViewsText(harness, QStringLiteral("macos-app-bar-title")), asset.reference);
        QCOMPARE(overviewViewsText(harness, QStringLiteral("asset-prestart-issues-headline")),
                 QStringLiteral("2 recent pre-starts reported issues"));
        QCOMPARE(overviewViewsText(harness, QStringLiteral("asset-prestart-issues-action")),
                 QStringLiteral("View latest answers · Jordan Lee"));
        // The card shows the newest of the two, which is row 0. Its date has no leading zeros,
        // unlike the padded dates in the history tiles.
        QCOMPARE(overviewViewsText(harness, QStringLiteral("asset-prestart-issues-when")),
                 overviewViewsLocal(starts.at(0)).toString(QStringLiteral("d/M/yyyy · HH:mm")));
        for (const QString& line : {QStringLiteral("asset-prestart-issues-headline"), QStringLiteral("asset-prestart-issues-action"),
                                    QStringLiteral("macos-app-bar-title")})
            QVERIFY2(overviewViewsPlain(harness.findVisibleInWindow(line)), qPrintable(line));
        // The strip shows one thing at a time: with the card there, neither the waiting nor the
        // failed form may be visible.
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-prestart-issues-checking")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-prestart-issues-failed")));
        // The host's content starts under the strip and takes the rest of the page.
        QQuickItem* strip = harness.findVisibleInWindow(QStringLiteral("asset-prestart-issues-strip"));
        QQuickItem* content = harness.findVisibleInWindow(QStringLiteral("asset-prestart-overview-content"));
        QVERIFY(strip && content);
        // Both boxes are turned into scene coordinates, since positions relative to different
        // parents could not be compared.
        const QRectF stripBox = strip->mapRectToScene(QRectF(0, 0, strip->width(), strip->height()));
        const QRectF contentBox = content->mapRectToScene(QRectF(0, 0, content->width(), content->height()));
        QVERIFY(stripBox.height() > 0);
        // Equal edges mean no gap and no overlap between strip and content.
        QCOMPARE(contentBox.top(), stripBox.bottom());
        QCOMPARE(contentBox.bottom(), qreal(harness.window()->height()));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("overview-views-content")));

        overviewViewsShoot(harness, themes, QStringLiteral("prestart-overview-issues"));
        QStringList found = overviewViewsFindings(harness, themes, QStringLiteral("asset pre-start overview"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        // The card opens the latest entry that reported issues, over the frame's page.
        QVERIFY(harness.tap(QStringLiteral("asset-prestart-issues-banner")));
        QVERIFY(overviewViewsShows(harness, QStringLiteral("prestart-answers-answer-0")));
        // Home, the asset's page and the answers make three.
        QCOMPARE(stack->depth(), 3);
        // Stays true for as long as the page opened from here is on top, and is false again after
        // the way back.
        QVERIFY(overview->opening());
        // The name of the value item is shared by the rows, so the search starts below the
        // operator's row.
        QCOMPARE(overviewViewsText(QmlHarness::findBelow(harness.findVisibleInWindow(QStringLiteral("prestart-answers-row-operator")),
                                                         QStringLiteral("answer-row-value"))),
                 QStringLiteral("Jordan Lee"));
        QQuickItem* answer = harness.findVisibleInWindow(QStringLiteral("prestart-answers-answer-0"));
        QCOMPARE(overviewViewsText(QmlHarness::findBelow(answer, QStringLiteral("answer-question"))),
                 QStringLiteral("Horn works"));
        QCOMPARE(overviewViewsText(QmlHarness::findBelow(answer, QStringLiteral("answer-value"))), QStringLiteral("No"));
        QVERIFY(harness.tap(QStringLiteral("macos-app-bar-back")));
        // Waits for both, as the stack and the flag need not change in the same moment.
        QVERIFY(waitUntil([&] { return stack->depth() == 2 && !overview->opening(); }, 5000));
        QVERIFY(overviewViewsShows(harness, QStringLiteral("asset-prestart-issues-banner")));

        // The history button: every operator's pre-starts of the asset, newest first.
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap(QStringLiteral("asset-prestart-history")));
        // Tile 3 is the last of the four seeded, so once it shows the whole list has been laid
        // out.
        QVERIFY(overviewViewsShows(harness, QStringLiteral("asset-history-tile-3")));
        QCOMPARE(stack->depth(), 3);
        // The list's state travels as a property of its route. The cast gives null if the top page
        // is a different one.
        auto* list = qobject_cast<AssetPrestartHistoryScreen*>(
            stack->top()->properties().value(QStringLiteral("screen")).value<QObject*>());
        QVERIFY(list);
        // Tiles can be there before the state has finished, and the refresh button is only
        // expected to be enabled after that.
        QVERIFY(waitUntil([&] { return !list->loading(); }, 15000));
        QCOMPARE(overviewViewsText(harness, QStringLiteral("macos-app-bar-title")), QStringLiteral("Previous pre-starts"));
        QCOMPARE(overviewViewsText(harness, QStringLiteral("asset-prestart-history-title")), asset.reference);
        QVERIFY(overviewViewsPlain(harness.findVisibleInWindow(QStringLiteral("asset-prestart-history-title"))));
        QCOMPARE(overviewViewsText(harness, QStringLiteral("asset-prestart-history-subtitle")),
                 QStringLiteral("Pre-starts from all operators"));
        QQuickItem* refresh = harness.findVisibleInWindow(QStringLiteral("asset-prestart-history-refresh"));
        QVERIFY(refresh && refresh->isEnabled());
        // Four rows fit on the first page, so there is nothing more to load, and a filled list
        // must not show its empty form.
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-prestart-history-more")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-prestart-history-empty")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-history-unavailable")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-history-tile-4")));

        // What one history tile should read, in the order of the seeded pre-starts.
        struct Row
        {
            QString operatorName;
            QString label;
            QString icon;
            QStringList notes;
        };
        // The first row passed its check in part but reported an issue, so it has a label of its
        // own. The last has an account the platform cannot name, and a general wording stands in
        // for the name.
        const QList<Row> rows{
            {QStringLiteral("Jordan Lee"), QStringLiteral("Issues reported"), QStringLiteral("warning"),
             {QStringLiteral("Signed in as a guest"), QStringLiteral("Still in use")}},
            // A failed check that also reported issues reads Failed, with the warning sign.
            {QStringLiteral("Sam Nguyen"), QStringLiteral("Failed"), QStringLiteral("warning"), {}},
            {QStringLiteral("Priya Shah"), QStringLiteral("Passed"), QStringLiteral("fact_check"),
             {QStringLiteral("On-hire checklist")}},
            {QStringLiteral("Unknown operator"), QStringLiteral("Passed"), QStringLiteral("fact_check"), {}},
        };
        QList<QColor> colours;
        for (int i = 0; i < rows.size(); ++i) {
            const QString name = QStringLiteral("asset-history-tile-%1").arg(i);
            QQuickItem* tile = harness.findVisibleInWindow(name);
            QVERIFY2(tile, qPrintable(name));
            QQuickItem* operatorLine = QmlHarness::findBelow(tile, QStringLiteral("asset-history-tile-operator"));
            QQuickItem* summary = QmlHarness::findBelow(tile, QStringLiteral("asset-history-tile-summary"));
            QCOMPARE(overviewViewsText(operatorLine), rows.at(i).operatorName);
            QVERIFY(overviewViewsPlain(operatorLine));
            QVERIFY(summary);
            // Collected here and compared after the loop, when all four colours are known.
            colours.append(summary->property("color").value<QColor>());
            QCOMPARE(overviewViewsText(summary),
                     rows.at(i).label + QStringLiteral(" · ")
                         + overviewViewsLocal(starts.at(i)).toString(QStringLiteral("dd/MM/yyyy HH:mm")));
            QQuickItem* icon = QmlHarness::findBelow(tile, QStringLiteral("asset-history-tile-icon"));
            QVERIFY(icon);
            QCOMPARE(icon->property("name").toString(), rows.at(i).icon);
            QStringList notes;
            // Notes are numbered from 0 and end at the first that is missing or hidden. Comparing
            // the whole list also catches a note that should not be there.
            for (int n = 0;; ++n) {
                QQuickItem* note = QmlHarness::findBelow(tile, QStringLiteral("asset-history-tile-note-%1").arg(n));
                if (!note || !note->isVisible())
                    break;
                notes.append(overviewViewsText(note));
            }
            QCOMPARE(notes, rows.at(i).notes);
        }
        // The three results are told apart by colour, not by the words alone.
        QCOMPARE(colours.size(), 4);
        // Rows 0, 1 and 2 stand for issues, failed and passed. All three pairs are compared,
        // because two differences would not rule out that the third pair is equal. Row 3 passed as
        // well and must match row 2.
        QVERIFY(colours.at(0) != colours.at(1));
        QVERIFY(colours.at(1) != colours.at(2));
        QVERIFY(colours.at(0) != colours.at(2));
        QCOMPARE(colours.at(2), colours.at(3));

        overviewViewsShoot(harness, themes, QStringLiteral("prestart-asset-history"));
        found = overviewViewsFindings(harness, themes, QStringLiteral("asset pre-start history"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        // A row opens its own record.
        QVERIFY(harness.tap(QStringLiteral("asset-history-tile-1")));
        QVERIFY(overviewViewsShows(harness, QStringLiteral("prestart-answers-answer-0")));
        QCOMPARE(stack->depth(), 4);
        QCOMPARE(overviewViewsText(QmlHarness::findBelow(
                     harness.findVisibleInWindow(QStringLiteral("prestart-answers-row-operator")),
                     QStringLiteral("answer-row-value"))),
                 QStringLiteral("Sam Nguyen"));
        QVERIFY(harness.tap(QStringLiteral("macos-app-bar-back")));
        // Back goes one page at a time: from four to the history at three, then to the asset's
        // page at two.
        QVERIFY(waitUntil([&] { return stack->depth() == 3; }, 5000));
        QVERIFY(overviewViewsShows(harness, QStringLiteral("asset-history-tile-0")));
        QVERIFY(harness.tap(QStringLiteral("macos-app-bar-back")));
        QVERIFY(waitUntil([&] { return stack->depth() == 2 && !overview->opening(); }, 5000));
        QVERIFY(ownRoute);

        // Anything the harness noted as a problem during the whole run fails the test, even if
        // every text was right.
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    // A failed read says so where it happened and offers Retry: the strip under the app bar,
    // with the host's content still below it, and the history page in place of its rows.
    void aFailedReadOffersRetry()
    {
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        themes.apply(QStringLiteral("light"));
        CachedAsset asset;
        const QList<qint64> starts =
            seed(asset, {{2, QStringLiteral("user"), QStringLiteral("success-no"), 3, false, false, QStringLiteral("Horn silent")}});
        QVERIFY(asset.id > 0);
        // The strip and the history page read from the same address, so one fault reaches both.
        const QString historyPath = QStringLiteral("/api/v1/prestart/online/assets/%1/history/").arg(asset.id);
        sim::SimControl& platform = m_platform.sim->control();
        // Ten failures are set up, more than the strip's first read needs, so a repeated read
        // fails too and the failed form stays until the faults are cleared.
        platform.failEndpoint(historyPath, 500, 10);

        QmlHarness harness(QSize(1100, 900));
        AssetPrestartOverviewState* overview = openOverview(harness, asset);
        QVERIFY(overview);

        QVERIFY(overviewViewsShows(harness, QStringLiteral("asset-prestart-issues-failed")));
        QCOMPARE(overviewViewsText(harness, QStringLiteral("asset-prestart-issues-failure")),
                 QStringLiteral("Recent pre-start history unavailable"));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-prestart-issues-retry")));
        // The card must not show beside the failure, as nothing is known about recent issues.
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-prestart-issues-banner")));
        QQuickItem* strip = harness.findVisibleInWindow(QStringLiteral("asset-prestart-issues-strip"));
        QQuickItem* content = harness.findVisibleInWindow(QStringLiteral("asset-prestart-overview-content"));
        QVERIFY(strip && content);
        QVERIFY(strip->height() > 0);
        // The strip keeps its height when the read fails, and the host's content begins exactly
        // where it ends.
        QCOMPARE(content->mapToScene(QPointF(0, 0)).y(), strip->mapToScene(QPointF(0, strip->height())).y());
        QStringList found = overviewViewsFindings(harness, themes, QStringLiteral("asset pre-start overview, failed strip"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        // Has to come before the tap, or Retry would run into the failures that are left.
        platform.clearFaults();
        QVERIFY(harness.tap(QStringLiteral("asset-prestart-issues-retry")));
        QVERIFY(overviewViewsShows(harness, QStringLiteral("asset-prestart-issues-banner")));
        // With a single pre-start the headline has no number, and the action below leaves out the
        // word latest.
        QCOMPARE(overviewViewsText(harness, QStringLiteral("asset-prestart-issues-headline")),
                 QStringLiteral("A recent pre-start reported issues"));
        QCOMPARE(overviewViewsText(harness, QStringLiteral("asset-prestart-issues-action")),
                 QStringLiteral("View answers · Sam Nguyen"));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-prestart-issues-failed")));

        // The platform out of reach: the history page says so, and Retry reads the rows.
        platform.dropConnection(historyPath, 10);
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap(QStringLiteral("asset-prestart-history")));
        // The lost connection shows in place of the rows, with a text about being offline that
        // differs from the one in the strip.
        QVERIFY(overviewViewsShows(harness, QStringLiteral("asset-history-unavailable")));
        QCOMPARE(overviewViewsText(harness, QStringLiteral("asset-history-unavailable-text")),
                 QStringLiteral("Pre-start history unavailable offline. Connect and try again."));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-history-tile-0")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-prestart-history-more")));
        // Unavailable and empty are different answers: a list that could not be read must not
        // claim that there are no pre-starts.
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-prestart-history-empty")));
        found = overviewViewsFindings(harness, themes, QStringLiteral("asset pre-start history, unavailable"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        platform.clearFaults();
        QVERIFY(harness.tap(QStringLiteral("asset-history-retry")));
        QVERIFY(overviewViewsShows(harness, QStringLiteral("asset-history-tile-0")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-history-unavailable")));
        QQuickItem* tile = harness.findVisibleInWindow(QStringLiteral("asset-history-tile-0"));
        QCOMPARE(overviewViewsText(QmlHarness::findBelow(tile, QStringLiteral("asset-history-tile-summary"))),
                 QStringLiteral("Issues reported · ")
                     + overviewViewsLocal(starts.at(0)).toString(QStringLiteral("dd/MM/yyyy HH:mm")));
        // One pre-start was seeded, so a second tile would mean that the retry added its rows
        // twice.
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-history-tile-1")));

        const QStringList problems = harness.takeProblems();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // No pre-start with issues: no strip, the content right under the app bar. A history longer
    // than a page ends in "Load more", which brings the rest under the rows already shown.
    void noIssuesAndALongerHistory()
    {
        CachedAsset asset;
        QList<OverviewViewsPrestart> prestarts;
        // Runs from 1 to 27 hours ago, newest first and without a fault. That is two more than the
        // 25 rows of a first page.
        for (int i = 0; i < 27; ++i)
            prestarts.append({2, QStringLiteral("user"), QStringLiteral("success"), i + 1, false, false, QString()});
        const QList<qint64> starts = seed(asset, prestarts);
        QVERIFY(asset.id > 0);
        const QString historyPath = QStringLiteral("/api/v1/prestart/online/assets/%1/history/").arg(asset.id);
        // The count is taken before the page opens, so its own first read is included in the
        // differences below.
        const int before = m_platform.sim->control().requestCount(historyPath);

        QmlHarness harness(QSize(1100, 900));
        AssetPrestartOverviewState* overview = openOverview(harness, asset);
        QVERIFY(overview);
        // Waits for the request itself first. Loading could also be false before the read began,
        // and a missing strip would then prove nothing.
        QVERIFY(waitUntil([&] { return m_platform.sim->control().requestCount(historyPath) == before + 1; }, 15000));
        QVERIFY(waitUntil([&] { return !overview->loading(); }, 15000));
        QVERIFY(overviewViewsShows(harness, QStringLiteral("overview-views-content")));
        QVERIFY(harness.waitForFrame());
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-prestart-issues-strip")));
        QQuickItem* bar = harness.findVisibleInWindow(QStringLiteral("asset-prestart-overview-app-bar"));
        QQuickItem* content = harness.findVisibleInWindow(QStringLiteral("asset-prestart-overview-content"));
        QVERIFY(bar && content);
        // Without a strip no space is kept for one: the content starts at the lower edge of the
        // app bar.
        QCOMPARE(content->mapToScene(QPointF(0, 0)).y(), bar->mapToScene(QPointF(0, bar->height())).y());

        QVERIFY(harness.tap(QStringLiteral("asset-prestart-history")));
        // Asks only that the tile exists, visible or not, as the next step scrolls the list
        // anyway.
        QVERIFY(waitUntil([&] { return harness.findInWindow(QStringLiteral("asset-history-tile-0")) != nullptr; }, 15000));
        auto* rows = qobject_cast<QQuickItem*>(harness.findVisibleInWindow(QStringLiteral("asset-prestart-history-list")));
        QVERIFY(rows);
        // The end of the list, where a person finds the button.
        QMetaObject::invokeMethod(rows, "positionViewAtEnd");
        QVERIFY(overviewViewsShows(harness, QStringLiteral("asset-prestart-history-more")));
        // Tiles count from 0, so 24 is the last of the first 25. Tile 25 is looked for among
        // hidden items too, and must not exist yet.
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-history-tile-24")));
        QVERIFY(!harness.findInWindow(QStringLiteral("asset-history-tile-25")));
        QVERIFY(harness.waitForFrame());
        // The scroll position, read after a frame so that the jump to the end has been laid out.
        const qreal atTheButton = rows->property("contentY").toReal();
        QVERIFY(harness.tap(QStringLiteral("asset-prestart-history-more")));
        // The count of the list covers rows outside the visible part as well, for which there may
        // be no tile.
        QVERIFY(waitUntil([&] { return rows->property("count").toInt() == 27; }, 15000));
        QVERIFY(harness.waitForFrame());
        // The rows already read stay where they were, under the person's eyes.
        QCOMPARE(rows->property("contentY").toReal(), atTheButton);
        // The added rows lie below the kept position, so the list has to be moved to its end once
        // more to reach them.
        QMetaObject::invokeMethod(rows, "positionViewAtEnd");
        QVERIFY(harness.waitForFrame());
        QQuickItem* last = harness.findVisibleInWindow(QStringLiteral("asset-history-tile-26"));
        QVERIFY(last);
        // The oldest row ends up last, which shows that the second page continues the first in the
        // same order.
        QCOMPARE(overviewViewsText(QmlHarness::findBelow(last, QStringLiteral("asset-history-tile-summary"))),
                 QStringLiteral("Passed · ") + overviewViewsLocal(starts.at(26)).toString(QStringLiteral("dd/MM/yyyy HH:mm")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-prestart-history-more")));
        QVERIFY(!harness.findInWindow(QStringLiteral("asset-history-tile-27")));
        // Three reads in all: one for the strip, one for the first page of the history and one for
        // Load more. A higher number would mean a page was read twice.
        QCOMPARE(m_platform.sim->control().requestCount(historyPath), before + 3);

        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }
};

// Hands the class to main as a plain QObject, so its definition can stay in this .cpp.
std::unique_ptr<QObject> makeAssetOverviewViewsTest()
{
    return std::make_unique<AssetOverviewViewsTest>();
}

} // namespace vantorel

#include "test_asset_overview_views.moc"
