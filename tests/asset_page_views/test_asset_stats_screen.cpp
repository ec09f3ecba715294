// The Stats tab of an asset's page over the simulator, drawn offscreen in every theme and width
// without a QML warning and read by the screen check.
#include "../asset_control_views/asset_control_qml_types.h"
#include "asset_page_screen_support.h"

#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/test_classes.h"
#include "support/wait_until.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/native_asset_control_api.h"
#include "asset_control/ui/asset_control_motion.h"
#include "asset_control/ui/asset_control_tab_item.h"
#include "asset_control/ui/asset_stats_panel_state.h"
#include "core/clock.h"
#include "sim/asset_control_ledger.h"
#include "sim/platform_simulator.h"

#include <QQuickItem>
#include <QTest>

#include <algorithm>

namespace vantorel {

using testing::QmlHarness;
using testing::waitMs;
using testing::waitUntil;

// The tests share one client rig, which is built once and reset before each test, while every test
// makes its own harness and tab. The harness is declared before the tab in each test, so the tab
// is destroyed first, while the harness it was listed with still exists.
class AssetStatsScreenTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<testing::AssetControlClientRig> m_rig;

private slots:
    void initTestCase()
    {
        // The types are registered before any test builds a harness, because QML that uses an
        // unregistered type fails to load.
        testing::registerAssetControlQmlTypes();
        m_rig = std::make_unique<testing::AssetControlClientRig>();
        // Screens are read still: a fade under way would be read half drawn.
        AssetControlMotion::shared().setReduced(true);
    }
    // The motion setting is one shared object that outlives this class, so it is put back for
    // whatever runs later in the same process.
    void cleanupTestCase() { AssetControlMotion::shared().setReduced(false); }
    void init() { m_rig->reset(); }

    void theStatsTabDrawsItsTilesInEveryThemeAndWidth()
    {
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        // The theme is set before the harness exists, so the first drawing starts from a known
        // theme.
        themes.apply(QStringLiteral("light"));
        QmlHarness harness(QSize(1600, 900));
        std::unique_ptr<AssetControlTabItem> tab = testing::listedAssetControlTab(harness, *m_rig);
        QVERIFY(tab);
        QVERIFY(openStats(harness, *tab));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("asset-stats-panel")); }, waitMs));
        // Every tile has its blocks: the speeding tile's field holds the rule's limit.
        QVERIFY(waitUntil(
            [&] {
                // The lookup gives null until the item is visible, so it is tested before its text
                // is read. The text has to be exactly "80"; a value drawn as "80.0" would keep the
                // wait going until it times out.
                QQuickItem* limit = harness.findVisibleInWindow(QStringLiteral("asset-stats-limit-speeding"));
                return limit && limit->property("text").toString() == u"80";
            },
            waitMs));
        // Each tile is read on its own, so the others may still be on their way.
        QVERIFY(waitUntil(
            [&] {
                return harness.findVisibleInWindow(QStringLiteral("asset-stats-tile-fleet_status"))
                    && harness.findVisibleInWindow(QStringLiteral("asset-stats-window-utilisation"))
                    && harness.findVisibleInWindow(QStringLiteral("asset-stats-email-driver_behaviour"));
            },
            waitMs));
        // The panel and the local summary exclude each other. The test of the page without stats
        // checks the opposite case.
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-control-stats-summary")));

        // The page around the tab is the page share's, read by its own tests.
        const testing::ScreenCheckRules rules{
            QStringLiteral("Asset statistics"),
            {QStringLiteral("asset-control-header-subtitle"),
             QStringLiteral("Search reference, name, serial or category")},
            {QStringLiteral("asset-control-collection"), QStringLiteral("asset-control-status-pill"),
             QStringLiteral("asset-control-page-header*"), QStringLiteral("asset-control-page-list")}};
        // Findings are gathered over all themes and widths and judged once after the loops, so a
        // single run reports every broken combination instead of stopping at the first.
        QStringList found;
        for (const QString& theme : testing::ScreenThemes::all()) {
            themes.apply(theme);
            for (const int width : testing::ScreenCheck::widths) {
                harness.resizeWindow(QSize(width, 900));
                // The resize and the theme change show only once a new frame is drawn. Without
                // this wait the screenshot and the check could read the previous layout.
                QVERIFY(harness.waitForFrame());
                harness.saveScreenshot(QStringLiteral("asset-page-stats-%1-%2").arg(theme).arg(width));
                found += testing::ScreenCheck(harness.window(), rules).findings(theme);
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        themes.apply(QStringLiteral("light"));
        harness.resizeWindow(QSize(1600, 900));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("asset-page-stats"));
        // Problems are read last, so warnings raised during any theme, width or resize above also
        // fail the test.
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    void aWindowAndAReportGoThroughTheClient()
    {
        QmlHarness harness(QSize(1600, 900));
        std::unique_ptr<AssetControlTabItem> tab = testing::listedAssetControlTab(harness, *m_rig);
        QVERIFY(tab);
        QVERIFY(openStats(harness, *tab));
        QVERIFY(waitUntil(
            [&] { return harness.findVisibleInWindow(QStringLiteral("asset-stats-email-driver_behaviour")); }, waitMs));
        // The panel's state belongs to the tab's pane, an ancestor of the panel.
        AssetStatsPanelState* stats = nullptr;
        // The walk starts at the panel and climbs one parent at a time, looking only at direct
        // children, so an unrelated state deeper in another branch is not picked up. If the panel
        // is missing or the root is passed, the pointer stays null and the check below fails.
        for (QQuickItem* item = harness.findVisibleInWindow(QStringLiteral("asset-stats-panel")); item && !stats;
             item = item->parentItem())
            stats = item->findChild<AssetStatsPanelState*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(stats);
        // Every tile read first, so that the last tile request is the window's.
        QVERIFY(waitUntil(
            [&] {
                // The test for an empty list is needed because all_of is true for no elements,
                // which would end the wait before any tile is known.
                const QStringList keys = stats->tileKeys();
                return !keys.isEmpty()
                    && std::all_of(keys.begin(), keys.end(), [&](const QString& key) { return stats->tileOf(key); });
            },
            waitMs));

        stats->chooseWindow(QStringLiteral("driver_behaviour"), QStringLiteral("30d"));
        QVERIFY(waitUntil(
            [&] {
                // The tile and its window are each tested before use, since either may be null
                // while the new answer is on its way.
                const AssetStatTile* tile = stats->tileOf(QStringLiteral("driver_behaviour"));
                return tile && tile->window() && tile->window()->selected == u"30d";
            },
            waitMs));
        // The selected window in the state does not show what was asked for, so the query of the
        // last tile request is read as well.
        QCOMPARE(m_rig->lastRequest(QStringLiteral("/asset-control-2/assets/stats/tile/"))
                     ->query.queryItemValue(QStringLiteral("window")),
                 QStringLiteral("30d"));

        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-stats-email-driver_behaviour")));
        QVERIFY(waitUntil(
            [&] {
                QQuickItem* status = harness.findVisibleInWindow(QStringLiteral("asset-stats-status-driver_behaviour"));
                return status
                    && status->property("text").toString() == u"Report queued. It goes to your e-mail address.";
            },
            waitMs));
        // The list is copied out of the ledger and compared outside the callback, because a
        // failing QCOMPARE inside a lambda would return from the lambda only and the test would
        // run on.
        QList<sim::StatsEmail> emails;
        m_rig->set([&](sim::AssetControlLedger& ledger) { emails = ledger.emails; });
        // One tap must queue exactly one report. The size is compared first, as first() needs a
        // list that is not empty.
        QCOMPARE(emails.size(), 1);
        QCOMPARE(emails.first().tile, QStringLiteral("driver_behaviour"));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    void aPageWithoutStatsShowsTheLocalSummary()
    {
        QmlHarness harness(QSize(1100, 900));
        std::unique_ptr<AssetControlTabItem> tab = testing::listedAssetControlTab(harness, *m_rig);
        QVERIFY(tab);
        // A stats page that cannot be read leaves the six cards.
        m_rig->sim().control().run([](sim::PlatformSimulator& s) {
            sim::FaultRule rule;
            rule.kind = sim::FaultRule::Kind::Fail;
            rule.path = QStringLiteral("/asset-control-2/assets/stats/");
            rule.status = 500;
            s.faults().add(rule);
        });
        // The fault is already in place when the tab is opened, so no stats read can succeed
        // before it applies.
        QVERIFY(openStats(harness, *tab));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("asset-control-stats-summary")); },
                          waitMs));
        // The card's name is passed as the failure message, so a missing card is named in the
        // output.
        for (const char* card : {"status", "device", "battery", "power", "signal", "prestart"})
            QVERIFY2(harness.findVisibleInWindow(QStringLiteral("asset-control-stat-") + QLatin1String(card)), card);
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-stats-panel")));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("asset-page-stats-summary"));
        // The failed request must lead to the fallback without raising a QML warning.
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

private:
    // Selects the first listed asset, opens its page and taps the Stats tab, waiting for each
    // control before tapping it. The tab must already list at least one asset, as the first item
    // is read without a check. True means only that the last tap was made, so callers still wait
    // for the panel or the summary.
    static bool openStats(QmlHarness& harness, AssetControlTabItem& tab)
    {
        AssetControlWorkspace& workspace = *tab.workspace();
        auto selected = workspace.select(workspace.page()->items.at(0).id);
        // The result of the selection is not examined; the wait for the open button below shows
        // whether it took effect.
        Q_UNUSED(selected)
        if (!waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("asset-control-open-page")); }, waitMs))
            return false;
        if (!harness.tapWhenStill(QStringLiteral("asset-control-open-page")))
            return false;
        if (!waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("asset-control-page-tab-stats")); },
                       waitMs))
            return false;
        return harness.tapWhenStill(QStringLiteral("asset-control-page-tab-stats"));
    }
};

} // namespace vantorel

VN_REGISTER_TEST_CLASS(vantorel::AssetStatsScreenTest);
#include "test_asset_stats_screen.moc"
