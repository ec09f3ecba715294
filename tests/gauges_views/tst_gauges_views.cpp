#include "../live_map/sim_harness.h"
#include "../live_map/task_runner.h"

#include "config.h"
#include "live_map/gauges/gauge_details_sheet.h"
#include "live_map/gauges/gauge_editor_state.h"
#include "live_map/gauges/gauge_views.h"
#include "live_map/gauges/live_gauges_panel_state.h"
#include "sim/recorded_history.h"
#include "support/core/fake_clock.h"
#include "support/qml/screen_themes.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/settle_posted_work.h"

#include <QFont>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QTest>

void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_LiveMapCanvas();
void qml_register_types_Vantorel_LiveMapGauges();

namespace vantorel::testing {

namespace {

const QByteArray panelInNavigator = "import QtQuick\nimport Vantorel.Navigation\nimport Vantorel.LiveMapGauges\n"
                                    "Navigator { id: nav; property QtObject panel\n"
                                    "  home: Item { Flickable { anchors.fill: parent; contentHeight: gauges.height\n"
                                    "    LiveGaugesPanel { id: gauges; objectName: \"panel\"; width: parent.width;"
                                    " panel: nav.panel } } } }";

// The panel in a loader the test can switch off, as a host that drops it.
const QByteArray panelInLoader = "import QtQuick\nimport Vantorel.Navigation\nimport Vantorel.LiveMapGauges\n"
                                 "Navigator { id: nav; property QtObject panel; property bool placed: true\n"
                                 "  home: Item { Loader { width: parent.width; active: nav.placed\n"
                                 "    sourceComponent: LiveGaugesPanel { panel: nav.panel } } } }";

// The panel as the app shows it: under a theme host, so the account's theme reaches it.
const QByteArray panelThemed = "import QtQuick\nimport Vantorel.Theme\nimport Vantorel.Navigation\n"
                               "import Vantorel.LiveMapGauges\n"
                               "VNThemeHost { id: host; property QtObject panel\n"
                               "  Rectangle { anchors.fill: parent; color: VN.surface\n"
                               "    Navigator { anchors.fill: parent\n"
                               "      home: Item { objectName: \"gauges-home\"\n"
                               "        Flickable { anchors.fill: parent; contentHeight: gauges.height\n"
                               "        LiveGaugesPanel { id: gauges; width: parent.width; panel: host.panel } } } } } }";

// The status row alone at a width the test sets.
const QByteArray rowAlone = "import QtQuick\nimport Vantorel.Navigation\nimport Vantorel.LiveMapGauges\n"
                            "Navigator { id: nav; property QtObject panel; property real rowWidth: 240\n"
                            "  home: Item { Component.onCompleted: { nav.panel.place(); nav.panel.setScreenActive(true) }\n"
                            "    GaugesStatusRow { width: nav.rowWidth; panel: nav.panel } } }";

QQuickItem* drawn(QmlHarness& harness, const QString& name)
{
    QQuickItem* found = nullptr;
    waitUntil([&] { return (found = harness.findInWindow(name)) && found->isVisible(); });
    return found;
}

bool press(QmlHarness& harness, const QString& name)
{
    QQuickItem* item = drawn(harness, name);
    return item && QMetaObject::invokeMethod(item, "clicked");
}

QString textOf(QmlHarness& harness, const QString& name)
{
    QQuickItem* item = drawn(harness, name);
    return item ? item->property("text").toString() : QString();
}

// Every Text drawn below `root` shows plain text.
void expectPlainText(QQuickItem* root)
{
    for (QQuickItem* child : root->childItems()) {
        if (QString::fromLatin1(child->metaObject()->className()).startsWith(u"QQuickText")
            && child->metaObject()->indexOfProperty("textFormat") >= 0 && !child->property("text").toString().isEmpty()
            && child->property("font").value<QFont>().family() != QStringLiteral("Material Icons"))
            QCOMPARE(child->property("textFormat").toInt(), int(Qt::PlainText));
        expectPlainText(child);
    }
}

// Whether a Text below `item` shows `text`.
bool drawnText(QQuickItem* item, const QString& text)
{
    for (QQuickItem* child : item->childItems())
        if ((child->metaObject()->indexOfProperty("textFormat") >= 0 && child->property("text").toString() == text)
            || drawnText(child, text))
            return true;
    return false;
}

// How many items below `root` carry `name`.
int madeBelow(QQuickItem* root, const QString& name)
{
    int made = 0;
    for (QQuickItem* child : root->childItems())
        made += (child->objectName() == name ? 1 : 0) + madeBelow(child, name);
    return made;
}

// Whether `item` lies across the window between its left and right edges.
bool withinWindowWidth(QQuickItem* item)
{
    if (!item)
        return false;
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return box.left() >= 0 && box.right() <= item->window()->width();
}

// Whether the window is between a frame's update request and the end of its polish; the test
// clears inPolish when the window says its animations and polish are done.
struct FramePolish : QObject
{
    bool inPolish = false;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            inPolish = true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class GaugesViewsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_sim;

    LiveMapAsset assetWithCan(SimClient& client)
    {
        QString found;
        m_sim->control().run([&](sim::PlatformSimulator& s) {
            const int longHistory = sim::longHistoryAssetId(s.fleet());
            for (const sim::FleetAsset& a : s.fleet().assets())
                if (found.isEmpty() && a.clientId == 1 && a.id != longHistory && a.hasTracker && a.engineHours > 0
                    && a.id % 5 != 0 && a.activity == sim::Activity::Driving)
                    found = QString::number(a.id);
        });
        for (const LiveMapAsset& asset : run(client.api->fetchAssets({})))
            if (asset.assetId() == found)
                return asset;
        qFatal("the demo fleet's first client has no driving asset with CAN");
    }

    struct Shown
    {
        FakeClock clock{QDateTime::currentMSecsSinceEpoch()};
        LiveGaugesPanelState state;
        QmlHarness harness;
        std::optional<LiveMapAsset> asset;

        Shown(LiveGaugesPanelOptions options, QSize window)
            : state(clock, options)
            , harness(window)
        { }
    };

    std::unique_ptr<Shown> show(SimClient& client, LiveGaugesPanelOptions options, QSize window,
                                const QByteArray& qml = panelInNavigator)
    {
        auto shown = std::make_unique<Shown>(options, window);
        shown->asset = assetWithCan(client);
        shown->state.setAsset(client.api.get(), *shown->asset);
        if (!shown->harness.loadInline(qml,
                                       {{QStringLiteral("panel"), QVariant::fromValue<QObject*>(&shown->state)}}))
            return nullptr;
        const bool settled = waitUntil([&] {
            return shown->state.connected() && shown->state.document() && !shown->state.historyLoading()
                && !shown->state.tiles().isEmpty();
        });
        return settled ? std::move(shown) : nullptr;
    }

    /// The panel in its dialog form with the editor opened by its Customise button.
    std::unique_ptr<Shown> showEditorDialog(SimClient& client)
    {
        LiveGaugesPanelOptions options;
        options.editorDialog = true;
        auto shown = show(client, options, QSize(1200, 900));
        if (!shown || !press(shown->harness, QStringLiteral("gauges-status-customise"))
            || !drawn(shown->harness, QStringLiteral("gauge-editor-dialog")))
            return nullptr;
        return shown;
    }

    // A live message of one reading, "Probe Signal", for the shown asset; the sockets it went to.
    int pushProbe(Shown& shown, double value)
    {
        const Json record = {
            {"id", 1},
            {"record_time", shown.clock.now().toString(Qt::ISODateWithMs).toStdString()},
            {"can_data_decoded",
             {{"fields", {{"Probe Signal", {{"value", value}, {"measure", "kPa"}, {"is_fault", false}}}}}}}};
        const QByteArray text =
            QByteArray::fromStdString(Json{{"asset_id", shown.asset->assetId().toStdString()}, {"1", record}}.dump());
        return m_sim->control().pushCanMessage(shown.asset->assetId().toInt(), text);
    }

private slots:
    void initTestCase()
    {
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_LiveMapCanvas();
        qml_register_types_Vantorel_LiveMapGauges();
        m_sim = std::make_unique<SimulatorFixture>();
        m_sim->useAsAppPlatform();
    }

    void cleanupTestCase()
    {
        VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
        m_sim.reset();
    }

    // The live map's form: 3 columns, switches off; tiles above the compact cells, the status row
    // at level 1 in a sidebar's width, every text plain.
    void livePanel()
    {
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        auto shown = show(client, {}, QSize(520, 900));
        QVERIFY(shown);
        QmlHarness& h = shown->harness;
        QVERIFY(drawn(h, QStringLiteral("gauges-status-row")));
        QCOMPARE(drawn(h, QStringLiteral("gauges-status-row"))->property("level").toInt(), 1);
        QCOMPARE(textOf(h, QStringLiteral("gauges-feed-label")), QStringLiteral("Connected"));
        const QString first = shown->state.tiles().first().toMap().value(QStringLiteral("key")).toString();
        QQuickItem* tile = drawn(h, QStringLiteral("gauge-card-") + first);
        QVERIFY(tile);
        QVERIFY(tile->width() <= 520 / 2.0);
        QVERIFY(drawn(h, QStringLiteral("compact-gauges")));
        QVERIFY(drawn(h, QStringLiteral("compact-gauge-__meter_odo__1")));
        // Untinted: no dial anywhere, a range bar for dial gauges; the reading is made once, as
        // a hidden form would be laid out again on every message.
        QVERIFY(drawn(h, QStringLiteral("gauge-value-") + first));
        QCOMPARE(madeBelow(tile, QStringLiteral("gauge-value-") + first), 1);
        QCOMPARE(madeBelow(tile, QStringLiteral("gauge-dial-") + first), 0);
        QVERIFY(drawn(h, QStringLiteral("gauges-load-older"))->property("enabled").toBool());
        expectPlainText(h.window()->contentItem());
        QVERIFY(h.waitForFrame());
        h.saveScreenshot(QStringLiteral("gauges-panel"));
    }

    // Asset control's form: 8 columns, every switch on; all readings are tiles, dial gauges
    // with a usable value are dials, the customise control is labelled.
    void tintedDials()
    {
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        LiveGaugesPanelOptions options{.maxColumns = 8, .allTiles = true, .tinted = true, .compactTiles = true, .labelledCustomise = true, .editorDialog = true, .keyPrefix = QStringLiteral("asset-control-gauges-")};
        auto shown = show(client, options, QSize(1400, 900));
        QVERIFY(shown);
        QmlHarness& h = shown->harness;
        QVERIFY(shown->state.compactReadings().isEmpty());
        const QQuickItem* compact = h.findInWindow(QStringLiteral("compact-gauges"));
        QVERIFY(!compact || !compact->isVisible());
        QString dialKey;
        for (const QVariant& tile : shown->state.tiles())
            if (tile.toMap().value(QStringLiteral("dial")).toBool())
                dialKey = tile.toMap().value(QStringLiteral("key")).toString();
        QVERIFY2(!dialKey.isEmpty(), "the simulator's asset has a dial gauge with a value");
        QQuickItem* dial = drawn(h, QStringLiteral("gauge-dial-") + dialKey);
        QVERIFY(dial);
        QVERIFY(dial->height() > 20);
        QQuickItem* dialTile = drawn(h, QStringLiteral("gauge-card-") + dialKey);
        QVERIFY(dialTile);
        QCOMPARE(madeBelow(dialTile, QStringLiteral("gauge-value-") + dialKey), 1);
        QCOMPARE(textOf(h, QStringLiteral("gauges-status-customise")), QStringLiteral("Customise gauges"));
        QVERIFY(drawn(h, QStringLiteral("gauges-status-customise"))->property("enabled").toBool());
        QVERIFY(h.waitForFrame());
        h.saveScreenshot(QStringLiteral("gauges-tinted-dials"));
    }

    // Each form of the panel and of what it opens reads at every width in every account theme.
    void theScreenReadsAtEveryWidth_data()
    {
        QTest::addColumn<QString>("form");
        for (const char* form : {"live panel", "asset control", "tile details", "editor page", "editor dialog"})
            QTest::newRow(form) << QString::fromLatin1(form);
    }

    void theScreenReadsAtEveryWidth()
    {
        QFETCH(QString, form);
        ScreenThemes themes;
        QVERIFY(themes.ready());
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        LiveGaugesPanelOptions options;
        if (form == u"asset control")
            options = {.maxColumns = 8, .allTiles = true, .tinted = true, .compactTiles = true,
                       .labelledCustomise = true, .editorDialog = true, .keyPrefix = QStringLiteral("asset-control-gauges-")};
        options.editorDialog = form != u"editor page";
        auto shown = show(client, options, QSize(1100, 900), panelThemed);
        QVERIFY(shown);
        QmlHarness& h = shown->harness;
        if (form == u"tile details") {
            QVERIFY(h.waitForFrame());
            const QString key = shown->state.tiles().first().toMap().value(QStringLiteral("key")).toString();
            QVERIFY(h.tap(QStringLiteral("gauge-card-") + key));
            QVERIFY(waitUntil([&] { return shown->state.tileDetailsState()->isOpen(); }));
            QVERIFY(drawn(h, QStringLiteral("gauge-details-") + shown->state.tileDetailsState()->key()));
        } else if (form.startsWith(u"editor")) {
            QVERIFY(press(h, QStringLiteral("gauges-status-customise")));
            QVERIFY(drawn(h, form == u"editor page" ? QStringLiteral("gauge-editor-page")
                                                     : QStringLiteral("gauge-editor-dialog")));
            GaugeEditorState* editor = shown->state.editor();
            QVERIFY(editor);
            // A pinned row shows the pin list with its handle, size and unpin.
            QString key;
            for (const QVariant& row : editor->rows())
                if (key.isEmpty() && !row.toMap().value(QStringLiteral("pinned")).toBool())
                    key = row.toMap().value(QStringLiteral("key")).toString();
            QVERIFY(!key.isEmpty());
            QVERIFY(press(h, QStringLiteral("gauge-editor-pin-") + key));
            QVERIFY(drawn(h, QStringLiteral("gauge-pin-handle-") + key));
        }
        QVERIFY(h.waitForFrame());
        QStringList ignored{
            // The tiles' labels, units and footers are the secondary grey on the tile's faint
            // ink over the panel's light grey (3.7 to 4.0:1), and tinted values the tint itself:
            // the colours the gauges are drawn in.
            QStringLiteral("gauge-card-*"),
            // The page's notes and status lines: the small style on the page's surface (4.2:1).
            QStringLiteral("gauge-editor-note"), QStringLiteral("gauge-editor-explanation"),
            QStringLiteral("gauge-editor-status-*"), QStringLiteral("gauge-scope-label")};
        // Under a sheet's or a dialog's barrier the panel takes no press and is not read.
        if (form == u"tile details" || form == u"editor dialog")
            ignored.append(QStringLiteral("gauges-home"));
        const ScreenCheckRules rules{QStringLiteral("gauges ") + form, {}, ignored};
        const QStringList found = themes.sweep(h, rules, QStringLiteral("gauges-") + QString(form).replace(u' ', u'-'));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // Until a layout has loaded there is nothing to customise: the control is drawn disabled,
    // as an icon and labelled alike, and turns on once a retry reads the layout.
    void customiseWaitsForTheLayout_data()
    {
        QTest::addColumn<bool>("labelled");
        QTest::newRow("icon") << false;
        QTest::newRow("labelled") << true;
    }

    void customiseWaitsForTheLayout()
    {
        QFETCH(bool, labelled);
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        const QString layoutPath = QStringLiteral("/gauges/layout/");
        const int reads = m_sim->control().requestCount(layoutPath);
        m_sim->control().failEndpoint(layoutPath, 503, 1);
        LiveGaugesPanelOptions options;
        options.labelledCustomise = labelled;
        Shown shown(options, QSize(520, 900));
        shown.asset = assetWithCan(client);
        shown.state.setAsset(client.api.get(), *shown.asset);
        QmlHarness& h = shown.harness;
        QVERIFY(h.loadInline(panelInNavigator, {{QStringLiteral("panel"), QVariant::fromValue<QObject*>(&shown.state)}}));
        QVERIFY(waitUntil([&] { return !shown.state.layoutError().isEmpty(); }));
        QCOMPARE(m_sim->control().requestCount(layoutPath), reads + 1);
        QVERIFY(!shown.state.document());
        QQuickItem* customise = drawn(h, QStringLiteral("gauges-status-customise"));
        QVERIFY(customise);
        QCOMPARE(customise->property("text").toString() == QStringLiteral("Customise gauges"), labelled);
        QVERIFY(!customise->property("enabled").toBool());
        // Even a click that got through opens nothing.
        QVERIFY(press(h, QStringLiteral("gauges-status-customise")));
        QVERIFY(!shown.state.editor());

        QVERIFY(press(h, QStringLiteral("gauges-layout-error-retry")));
        QVERIFY(waitUntil([&] { return shown.state.document().has_value(); }));
        QVERIFY(waitUntil([&] {
            QQuickItem* item = h.findInWindow(QStringLiteral("gauges-status-customise"));
            return item && item->property("enabled").toBool();
        }));
    }

    // Narrow: the icon alone, short ages, and the whole panel inside the window.
    void narrowStatusRow()
    {
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        auto shown = show(client, {}, QSize(240, 700));
        QVERIFY(shown);
        QmlHarness& h = shown->harness;
        QQuickItem* row = drawn(h, QStringLiteral("gauges-status-row"));
        QVERIFY(waitUntil([&] { return row->property("level").toInt() == 3; }));
        QVERIFY(!h.findInWindow(QStringLiteral("gauges-feed-label"))->isVisible());
        QVERIFY(textOf(h, QStringLiteral("gauges-can-age")).startsWith(u"CAN "));
        QVERIFY(!textOf(h, QStringLiteral("gauges-tracker-age")).startsWith(u"Tracker"));
        QVERIFY(h.waitForFrame());
        h.saveScreenshot(QStringLiteral("gauges-status-narrow"));
        // A narrow sidebar shows the whole panel: nothing runs off the window's right edge.
        QVERIFY(withinWindowWidth(drawn(h, QStringLiteral("panel"))));
        QVERIFY(withinWindowWidth(row));
        QVERIFY(withinWindowWidth(drawn(h, QStringLiteral("gauges-status-customise"))));
        QVERIFY(withinWindowWidth(drawn(h, QStringLiteral("gauges-load-older"))));
        for (const QVariant& tile : shown->state.tiles()) {
            const QString name = QStringLiteral("gauge-card-") + tile.toMap().value(QStringLiteral("key")).toString();
            QVERIFY2(withinWindowWidth(drawn(h, name)), qPrintable(name));
        }
    }

    // At level 3 the tracker's age keeps its clock icon only while its part of the row is at
    // least 40 px wide.
    void narrowTrackerClock_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("clock");
        QTest::newRow("room for the icon") << 240 << true;
        QTest::newRow("too narrow for it") << 180 << false;
    }
    void narrowTrackerClock()
    {
        QFETCH(int, width);
        QFETCH(bool, clock);
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        auto shown = show(client, {}, QSize(520, 200), rowAlone);
        QVERIFY(shown);
        QmlHarness& h = shown->harness;
        h.root()->setProperty("rowWidth", width);
        QQuickItem* row = drawn(h, QStringLiteral("gauges-status-row"));
        QVERIFY(waitUntil([&] { return row->property("level").toInt() == 3; }));
        QVERIFY(h.waitForFrame());
        QQuickItem* segment = drawn(h, QStringLiteral("gauges-tracker-segment"));
        QQuickItem* icon = h.findInWindow(QStringLiteral("gauges-tracker-clock"));
        QVERIFY(segment && icon);
        QCOMPARE(segment->width() >= 40, clock);
        QCOMPARE(icon->isVisible(), clock);
    }

    // The information button opens one dialog however often it is pressed.
    void readingStatus()
    {
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        auto shown = show(client, {}, QSize(520, 900));
        QVERIFY(shown);
        QmlHarness& h = shown->harness;
        QVERIFY(press(h, QStringLiteral("gauges-status-info")));
        QVERIFY(drawn(h, QStringLiteral("gauges-status-details")));
        QVERIFY(press(h, QStringLiteral("gauges-status-info")));
        settlePostedWork();
        QObject* stack = h.root()->property("stack").value<QObject*>();
        QCOMPARE(stack->property("depth").toInt(), 2);
        QVERIFY(textOf(h, QStringLiteral("gauges-status-feed")) == QStringLiteral("Live CAN feed connected"));
        QVERIFY(h.waitForFrame());
        h.saveScreenshot(QStringLiteral("gauges-reading-status"));
        QVERIFY(press(h, QStringLiteral("gauges-status-close")));
        QVERIFY(waitUntil([&] { return stack->property("depth").toInt() == 1; }));
    }

    // Closing the row takes its open Reading status dialog with it.
    void readingStatusGoesWithTheRow()
    {
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        auto shown = show(client, {}, QSize(520, 900), panelInLoader);
        QVERIFY(shown);
        QmlHarness& h = shown->harness;
        QVERIFY(press(h, QStringLiteral("gauges-status-info")));
        QVERIFY(drawn(h, QStringLiteral("gauges-status-details")));
        QObject* stack = h.root()->property("stack").value<QObject*>();
        QCOMPARE(stack->property("depth").toInt(), 2);
        h.root()->setProperty("placed", false);
        QVERIFY(waitUntil([&] { return stack->property("depth").toInt() == 1; }));
        QVERIFY(waitUntil([&] { return !h.findInWindow(QStringLiteral("gauges-status-details")); }));
        QVERIFY(h.waitForFrame());
    }

    // A live message updates the tiles it touches where they are: no tile or compact cell is
    // built again, so a stream of 50 messages a second does not rebuild the grid or the card 50
    // times a second.
    void liveMessageKeepsTheTiles()
    {
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        auto shown = show(client, {}, QSize(520, 1400));
        QVERIFY(shown);
        QmlHarness& h = shown->harness;
        const auto push = [&](double value) { return pushProbe(*shown, value); };
        QCOMPARE(push(11), 1);
        QQuickItem* probe = drawn(h, QStringLiteral("gauge-card-Probe Signal"));
        QVERIFY(probe);
        const QString other = shown->state.tiles().first().toMap().value(QStringLiteral("key")).toString();
        QPointer<QQuickItem> first = drawn(h, QStringLiteral("gauge-card-") + other);
        QPointer<QQuickItem> kept = probe;
        QVERIFY(first);
        const QString odometerCell = QStringLiteral("compact-gauge-__meter_odo__1");
        QPointer<QQuickItem> odometer = drawn(h, odometerCell);
        QVERIFY(odometer);
        const auto shows = [&](const QString& display) {
            for (const QVariant& tile : shown->state.tiles())
                if (tile.toMap().value(QStringLiteral("key")) == QStringLiteral("Probe Signal"))
                    return tile.toMap().value(QStringLiteral("tileDisplay")).toString() == display;
            return false;
        };
        QVERIFY(waitUntil([&] { return shows(QStringLiteral("11")); }));
        const QVariantList compactBefore = shown->state.compactReadings();

        // Long enough for the meters' ages to move on, so the compact cells' texts change too.
        shown->clock.advance(std::chrono::minutes(2));
        QCOMPARE(push(12), 1);
        QVERIFY(waitUntil([&] { return shows(QStringLiteral("12")); }));
        settlePostedWork();
        QVERIFY(h.waitForFrame());
        QVERIFY(kept && first);
        QCOMPARE(h.findInWindow(QStringLiteral("gauge-card-Probe Signal")), kept.data());
        QCOMPARE(h.findInWindow(QStringLiteral("gauge-card-") + other), first.data());
        QVERIFY(odometer);
        QCOMPARE(h.findInWindow(odometerCell), odometer.data());
        QVERIFY(shown->state.compactReadings() != compactBefore);
        // The kept tile shows the new reading once its content is made, a few frames after it.
        QVERIFY(waitUntil([&] { return kept && drawnText(kept, QStringLiteral("12")); }));
    }

    // Tiles' contents are turned on a few per frame, in order; one dropped before its turn is
    // skipped, and with no window (or the window gone) nothing waits for a frame.
    void tileMakerSpreadsLoadersOverFrames()
    {
        GaugeTileMaker alone;
        QObject now;
        alone.add(&now);
        QVERIFY(now.property("active").toBool());
        QCOMPARE(alone.pending(), 0);

        QQuickWindow window;
        window.resize(80, 80);
        GaugeTileMaker maker;
        // Nothing fits after a frame's first loader.
        maker.setBudgetMs(1e-6);
        maker.setWindow(&window);
        std::vector<std::unique_ptr<QObject>> loaders;
        for (int i = 0; i < 4; ++i) {
            loaders.push_back(std::make_unique<QObject>());
            maker.add(loaders.back().get());
        }
        loaders[1].reset();
        // How many had been turned on when each frame was done, and in what order.
        QList<int> onAtFrame;
        QList<int> order;
        const auto count = [&] {
            int on = 0;
            for (const auto& loader : loaders)
                on += loader && loader->property("active").toBool();
            return on;
        };
        QObject::connect(&window, &QQuickWindow::afterAnimating, &maker, [&] {
            for (int i = 0; i < 4; ++i)
                if (loaders[i] && loaders[i]->property("active").toBool() && !order.contains(i))
                    order.append(i);
        }, Qt::DirectConnection);
        QObject::connect(&window, &QQuickWindow::frameSwapped, &maker, [&] { onAtFrame.append(count()); },
                         Qt::DirectConnection);
        QCOMPARE(count(), 0);
        window.show();
        QVERIFY(QTest::qWaitFor([&] { return onAtFrame.contains(3); }, 5000));
        QCOMPARE(maker.pending(), 0);
        QCOMPARE(order, (QList<int>{0, 2, 3}));
        // One a frame from the first that made any; the dropped one took no frame of its own.
        while (!onAtFrame.isEmpty() && onAtFrame.first() == 0)
            onAtFrame.removeFirst();
        QCOMPARE(onAtFrame.mid(0, 3), (QList<int>{1, 2, 3}));

        // Those left when the window goes are turned on at once.
        auto late = std::make_unique<QObject>();
        window.hide();
        maker.add(late.get());
        QVERIFY(!late->property("active").toBool());
        maker.setWindow(nullptr);
        QVERIFY(late->property("active").toBool());
        QCOMPARE(maker.pending(), 0);
    }

    // As in the app, whose window incubates for the engine: a message bringing many readings
    // at once makes their tiles over the next frames, and every one of them ends up drawn with
    // its value; a label's tooltip is made when the pointer rests on it, as plain text.
    void tilesMadeBetweenFramesShowTheirReadings()
    {
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        auto shown = show(client, {}, QSize(520, 4000));
        QVERIFY(shown);
        QmlHarness& h = shown->harness;
        h.engine().setIncubationController(h.window()->incubationController());
        Json fields = Json::object();
        for (int i = 0; i < 30; ++i)
            fields["Burst <b>" + std::to_string(i) + "</b>"] = {{"value", 100 + i}, {"measure", "kPa"}, {"is_fault", false}};
        const Json record = {{"id", 1},
                             {"record_time", shown->clock.now().toString(Qt::ISODateWithMs).toStdString()},
                             {"can_data_decoded", {{"fields", fields}}}};
        const QByteArray text =
            QByteArray::fromStdString(Json{{"asset_id", shown->asset->assetId().toStdString()}, {"1", record}}.dump());
        QCOMPARE(m_sim->control().pushCanMessage(shown->asset->assetId().toInt(), text), 1);
        for (int i = 0; i < 30; ++i) {
            const QString key = QStringLiteral("Burst <b>%1</b>").arg(i);
            QQuickItem* value = drawn(h, QStringLiteral("gauge-value-") + key);
            QVERIFY2(value, qPrintable(key));
            QCOMPARE(value->property("text").toString(), QString::number(100 + i));
        }
        QQuickItem* card = drawn(h, QStringLiteral("gauge-card-Burst <b>7</b>"));
        QVERIFY(card);
        QQuickItem* label = nullptr;
        for (QQuickItem* item : card->findChildren<QQuickItem*>())
            if (item->property("text").toString() == QStringLiteral("Burst <b>7</b>")
                && item->property("font").value<QFont>().pixelSize() == 12)
                label = item;
        QVERIFY(label);
        const QPoint centre = label->mapToScene(QPointF(label->width() / 2, label->height() / 2)).toPoint();
        QTest::mouseMove(h.window(), centre);
        QQuickItem* tip = drawn(h, QStringLiteral("map-plain-tooltip-text"));
        QVERIFY(tip);
        QCOMPARE(tip->property("text").toString(), QStringLiteral("Burst <b>7</b>"));
        QCOMPARE(tip->property("textFormat").toInt(), int(Qt::PlainText));
    }

    // In a window, live messages are drawn in the frame's polish: every redraw they cause comes
    // between the window's update request and the end of its polish, so what it changes is
    // laid out and drawn in that frame, and the last reading is on screen.
    void liveMessagesAreDrawnInTheFrame()
    {
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        auto shown = show(client, {}, QSize(520, 1400));
        QVERIFY(shown);
        QmlHarness& h = shown->harness;
        QVERIFY(h.waitForFrame());
        FramePolish phase;
        h.window()->installEventFilter(&phase);
        QObject scope;
        connect(h.window(), &QQuickWindow::afterAnimating, &scope, [&] { phase.inPolish = false; },
                Qt::DirectConnection);
        int inFrame = 0;
        int outside = 0;
        connect(&shown->state, &LiveGaugesPanelState::changed, &scope, [&] { ++(phase.inPolish ? inFrame : outside); });
        for (int value = 21; value <= 25; ++value)
            QCOMPARE(pushProbe(*shown, value), 1);
        QVERIFY(waitUntil([&] {
            QQuickItem* text = h.findInWindow(QStringLiteral("gauge-value-Probe Signal"));
            return text && text->property("text").toString() == QStringLiteral("25");
        }));
        QVERIFY(h.waitForFrame());
        h.window()->removeEventFilter(&phase);
        QCOMPARE(outside, 0);
        QVERIFY(inFrame >= 1);
    }

    // A tile's details follow the reading; another asset pauses them.
    void detailsPaused()
    {
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        auto shown = show(client, {}, QSize(520, 900));
        QVERIFY(shown);
        QmlHarness& h = shown->harness;
        // Live CAN messages can add tiles before the first one, so the sheet names the tile tapped.
        QVERIFY(h.waitForFrame());
        const QString tapped = shown->state.tiles().first().toMap().value(QStringLiteral("key")).toString();
        QVERIFY(h.tap(QStringLiteral("gauge-card-") + tapped));
        GaugeDetailsSheetState* sheet = shown->state.tileDetailsState();
        QVERIFY(waitUntil([&] { return sheet->isOpen(); }));
        const QString key = sheet->key();
        QVERIFY(drawn(h, QStringLiteral("gauge-details-") + key));
        QVERIFY(sheet->live());
        QVERIFY(!h.findInWindow(QStringLiteral("gauge-details-paused"))->isVisible());

        std::optional<LiveMapAsset> other;
        for (const LiveMapAsset& asset : run(client.api->fetchAssets({})))
            if (!other && asset.assetId() != shown->asset->assetId())
                other = asset;
        QVERIFY(other);
        shown->state.setAsset(client.api.get(), *other);
        QVERIFY(drawn(h, QStringLiteral("gauge-details-paused")));
        QVERIFY(!sheet->live());
        QVERIFY(sheet->fields().first().toMap().value(QStringLiteral("value")).toString().startsWith(u"Updates paused"));
        QVERIFY(h.waitForFrame());
        h.saveScreenshot(QStringLiteral("gauges-details-paused"));
        QVERIFY(press(h, QStringLiteral("gauge-details-close")));
        QVERIFY(waitUntil([&] { return !sheet->isOpen(); }));
    }

    // The page form covers the panel (which pauses) and closes after a save went through.
    void editorPage()
    {
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        auto shown = show(client, {}, QSize(520, 900));
        QVERIFY(shown);
        QmlHarness& h = shown->harness;
        QVERIFY(press(h, QStringLiteral("gauges-status-customise")));
        QVERIFY(drawn(h, QStringLiteral("gauge-editor-page")));
        QVERIFY(waitUntil([&] { return !shown->state.active(); }));
        // A second press while it is open opens nothing.
        QVERIFY(!shown->state.canCustomise());
        GaugeEditorState* editor = shown->state.editor();
        QVERIFY(editor);
        const QString key = editor->rows().first().toMap().value(QStringLiteral("key")).toString();
        QVERIFY(press(h, QStringLiteral("gauge-editor-pin-") + key));
        QVERIFY(drawn(h, key));
        QCOMPARE(textOf(h, QStringLiteral("gauge-editor-status-") + key), QStringLiteral("Pinned"));
        QVERIFY(h.waitForFrame());
        h.saveScreenshot(QStringLiteral("gauges-editor-page"));
        // A pinned gauge's size box lists the three sizes.
        const QString size = QStringLiteral("gauge-pin-size-") + key;
        QVERIFY(drawn(h, size));
        QVERIFY(h.tap(size));
        auto* sizes = h.findInWindow(size)->property("popup").value<QObject*>();
        QVERIFY(sizes && waitUntil([&] { return sizes->property("opened").toBool(); }));
        QVERIFY(h.waitForFrame());
        QCOMPARE(QmlHarness::shownTexts(sizes).mid(0, 3), (QStringList{u"Small"_qs, u"Medium"_qs, u"Large"_qs}));
        QVERIFY(h.closePopup(sizes));

        const int saves = m_sim->control().requestCount(QStringLiteral("/gauges/layout/save/"));
        QVERIFY(press(h, QStringLiteral("gauge-editor-save")));
        QVERIFY(waitUntil([&] { return !shown->state.editor(); }));
        QCOMPARE(m_sim->control().requestCount(QStringLiteral("/gauges/layout/save/")), saves + 1);
        // Back on screen the panel reads the saved layout again.
        QVERIFY(waitUntil([&] { return shown->state.active() && shown->state.document()
                                     && shown->state.document()->resolved.isPinned(key); }));
    }

    // A pin moves where its handle is dragged with the mouse, in the page (whose content scrolls)
    // as in the dialog.
    void pinsMoveByDraggingTheirHandle_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QSize>("window");
        QTest::newRow("page") << false << QSize(520, 900);
        QTest::newRow("dialog") << true << QSize(1200, 900);
    }

    void pinsMoveByDraggingTheirHandle()
    {
        QFETCH(bool, dialog);
        QFETCH(QSize, window);
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        LiveGaugesPanelOptions options;
        options.editorDialog = dialog;
        auto shown = show(client, options, window);
        QVERIFY(shown);
        QmlHarness& h = shown->harness;
        QVERIFY(press(h, QStringLiteral("gauges-status-customise")));
        GaugeEditorState* editor = nullptr;
        QVERIFY(waitUntil([&] { return (editor = shown->state.editor()) != nullptr; }));
        // Readings another test pinned for this asset stay as they are.
        QStringList keys;
        for (const QVariant& row : editor->rows())
            if (keys.size() < 3 && !row.toMap().value(QStringLiteral("pinned")).toBool())
                keys << row.toMap().value(QStringLiteral("key")).toString();
        QCOMPARE(keys.size(), 3);
        const auto pinOrder = [&] {
            QStringList order;
            for (const QVariant& pin : editor->property("pins").toList())
                if (const QString key = pin.toMap().value(QStringLiteral("key")).toString(); keys.contains(key))
                    order << key;
            return order;
        };
        for (const QString& key : std::as_const(keys)) {
            QVERIFY(press(h, QStringLiteral("gauge-editor-pin-") + key));
            QVERIFY(drawn(h, QStringLiteral("gauge-pin-handle-") + key));
        }
        QCOMPARE(pinOrder(), keys);
        QVERIFY(h.waitForFrame());

        // The last pin's handle pressed and moved up two rows, as a person drags it.
        QQuickItem* handle = drawn(h, QStringLiteral("gauge-pin-handle-") + keys.last());
        QQuickItem* first = drawn(h, QStringLiteral("gauge-pin-handle-") + keys.first());
        QVERIFY(handle && first);
        const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        const QPoint to(from.x(), first->mapToScene(QPointF(0, first->height() / 2)).toPoint().y());
        QQuickItem* row = drawn(h, keys.last());
        QVERIFY(row);
        const double rowAt = row->mapToScene(QPointF(0, 0)).y();
        QTest::mousePress(h.window(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 12; ++step)
            QTest::mouseMove(h.window(), from + (to - from) * step / 12, 10);
        // While it is held the row follows the pointer.
        QVERIFY(h.waitForFrame());
        QVERIFY2(qAbs(row->mapToScene(QPointF(0, 0)).y() - (rowAt + (to.y() - from.y()))) < 2,
                 qPrintable(QString::number(row->mapToScene(QPointF(0, 0)).y() - rowAt) + u' ' + QString::number(to.y() - from.y())));
        QTest::mouseRelease(h.window(), Qt::LeftButton, {}, to, 10);
        QVERIFY(waitUntil([&] { return pinOrder() == QStringList{keys.at(2), keys.at(0), keys.at(1)}; }));
    }

    // The dialog form's Reset menu and its scope list open from their controls and offer the
    // editor's choices.
    void editorDialogLists_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("reset menu") << true;
        QTest::newRow("scope list") << false;
    }

    void editorDialogLists()
    {
        QFETCH(bool, reset);
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        auto shown = showEditorDialog(client);
        QVERIFY(shown);
        QmlHarness& h = shown->harness;
        GaugeEditorState* editor = shown->state.editor();
        QVERIFY(editor);
        QVERIFY(h.waitForFrame());
        QObject* popup = nullptr;
        if (reset) {
            QVERIFY(h.tap(QStringLiteral("gauge-editor-reset")));
            popup = h.openedPopup(QStringLiteral("gauge-editor-reset-menu"));
        } else {
            const QString box = QStringLiteral("gauge-scope-") + editor->scope();
            QVERIFY(h.tap(box));
            popup = h.findInWindow(box)->property("popup").value<QObject*>();
            QVERIFY(popup && waitUntil([&] { return popup->property("opened").toBool(); }));
            QVERIFY(h.waitForFrame());
        }
        QVERIFY(popup);
        const QStringList shownTexts = QmlHarness::shownTexts(popup);
        const QVariantList choices = reset ? editor->resetChoices() : editor->scopeChoices();
        QVERIFY(!choices.isEmpty());
        for (const QVariant& choice : choices)
            QVERIFY2(shownTexts.contains(choice.toMap().value(QStringLiteral("label")).toString()),
                     qPrintable(shownTexts.join(u'|')));
        QVERIFY(h.closePopup(popup));
        QVERIFY(press(h, QStringLiteral("gauge-editor-cancel")));
        QVERIFY(waitUntil([&] { return !shown->state.editor(); }));
    }

    // A compact reading's details open as a sheet over the panel and close from it.
    void compactDetailsSheet()
    {
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        auto shown = show(client, {}, QSize(520, 1600));
        QVERIFY(shown);
        QmlHarness& h = shown->harness;
        const QString key = QStringLiteral("__meter_odo__1");
        QVERIFY(drawn(h, QStringLiteral("compact-gauge-") + key));
        QVERIFY(h.waitForFrame());
        QVERIFY(h.tap(QStringLiteral("compact-gauge-") + key));
        QVERIFY(drawn(h, QStringLiteral("gauge-details-") + key));
        QObject* stack = h.root()->property("stack").value<QObject*>();
        QCOMPARE(stack->property("depth").toInt(), 2);
        QVERIFY(shown->state.compactDetailsState()->isOpen());
        QVERIFY(press(h, QStringLiteral("gauge-details-close")));
        QVERIFY(waitUntil([&] { return stack->property("depth").toInt() == 1; }));
        QVERIFY(!shown->state.compactDetailsState()->isOpen());
    }

    // The dialog form keeps the panel live under it.
    void editorDialog()
    {
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        auto shown = showEditorDialog(client);
        QVERIFY(shown);
        QmlHarness& h = shown->harness;
        QVERIFY(shown->state.active());
        QCOMPARE(textOf(h, QStringLiteral("gauge-editor-summary")).section(QStringLiteral(" · "), 1),
                 QStringLiteral("changes for this asset inherit your default wherever possible."));
        QVERIFY(drawn(h, QStringLiteral("gauge-scope-user_asset")));
        QVERIFY(h.waitForFrame());
        h.saveScreenshot(QStringLiteral("gauges-editor-dialog"));
        QVERIFY(press(h, QStringLiteral("gauge-editor-cancel")));
        QVERIFY(waitUntil([&] { return !shown->state.editor(); }));
        QVERIFY(shown->state.canCustomise());
    }
};

} // namespace vantorel::testing

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    vantorel::testing::GaugesViewsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gauges_views.moc"
