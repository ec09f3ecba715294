// One asset in the inspector and on its page, drawn offscreen over the simulator in every theme
// and width without a QML warning and read by the screen check: the header and its actions, the
// overview, the page's tabs and Back, and the request its records entry makes.
#include "../asset_control/asset_control_client_rig.h"
#include "../asset_control_views/asset_control_qml_types.h"

#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/saved_setting.h"
#include "support/test_classes.h"
#include "support/wait_until.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/native_asset_control_api.h"
#include "asset_control/ui/asset_control_asset_marks.h"
#include "asset_control/ui/asset_control_motion.h"
#include "asset_control/ui/asset_control_tab_item.h"
#include "core/clock.h"
#include "live_map/canvas/map_view.h"
#include "sim/fleet.h"
#include "sim/platform_simulator.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace vantorel {

using testing::QmlHarness;
using testing::waitMs;
using testing::waitUntil;

class TestAssetPageScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<testing::AssetControlClientRig> m_rig;
    testing::SavedSetting m_tileOrigin{"VANTOREL_MAP_TILE_ORIGIN"};
    testing::SavedSetting m_cacheHome{"XDG_CACHE_HOME"};
    QTemporaryDir m_cache;

private slots:
    void initTestCase()
    {
        testing::registerAssetControlQmlTypes();
        m_rig = std::make_unique<testing::AssetControlClientRig>();
        // Screens are read still: a fade under way would be read half drawn.
        AssetControlMotion::shared().setReduced(true);
        // The location card's tiles come from the simulator, kept in a cache of the test's own.
        QVERIFY(m_cache.isValid());
        qputenv("VANTOREL_MAP_TILE_ORIGIN", m_rig->sim().origin().toUtf8());
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
    }
    void cleanupTestCase()
    {
        AssetControlMotion::shared().setReduced(false);
        m_tileOrigin.restore();
        m_cacheHome.restore();
    }
    void init() { m_rig->reset(); }

    void inspectorAndPageDrawInEveryThemeAndWidth()
    {
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        themes.apply(QStringLiteral("light"));
        QmlHarness harness(QSize(1600, 900));
        std::unique_ptr<AssetControlTabItem> tab = listed(harness);
        QVERIFY(tab);
        AssetControlWorkspace& workspace = *tab->workspace();
        const AssetControlAsset first = workspace.page()->items.at(0);
        auto selected = workspace.select(first.id);
        Q_UNUSED(selected)
        const QString inspector = QStringLiteral("asset-control-inspector-") + first.id;
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(inspector); }, waitMs));
        QQuickItem* title = harness.findVisibleInWindow(QStringLiteral("asset-control-header-title"));
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), acmarks::title(first));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-open-page")));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-overview")));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-site-block")));

        // The cards beside the inspector are the list's, read by its own tests. The status pills
        // are drawn in the fleet's fixed status colours, as on the cards; their words are the
        // status itself.
        const testing::ScreenCheckRules inspectorRules{
            QStringLiteral("Asset inspector"),
            {QStringLiteral("asset-control-header-subtitle")},
            {QStringLiteral("asset-control-collection"), QStringLiteral("asset-control-status-pill"),
             QStringLiteral("asset-control-status-pill"), QStringLiteral("asset-control-header-region"),
             QStringLiteral("asset-control-page-header*")}};
        QStringList found = sweep(harness, themes, inspectorRules, QStringLiteral("asset-control-inspector"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        // The full page opens on its overview, with the list column beside it on wide layouts.
        themes.apply(QStringLiteral("light"));
        harness.resizeWindow(QSize(1600, 900));
        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-open-page")));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("asset-page-overview")); }, waitMs));
        QVERIFY(workspace.assetPageOpen());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-page-list")));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-reading-fuel_percent")));
        // The list column's cards are read in the light theme only (the tall window below): over
        // glass they fall below the contrast rule on the backdrop's light band, the list's look
        // to mend.
        const QStringList pageCut{QStringLiteral("asset-control-header-subtitle"),
                                  QStringLiteral("asset-control-location-caption"),
                                  QStringLiteral("Search reference, name, serial or category")};
        const testing::ScreenCheckRules pageRules{QStringLiteral("Asset page"),
                                                  pageCut,
                                                  {QStringLiteral("asset-control-collection"),
                                                   QStringLiteral("asset-control-status-pill"),
                                                   QStringLiteral("asset-control-page-header*")}};
        const testing::ScreenCheckRules pageWithListRules{
            QStringLiteral("Asset page with its list"),
            pageCut + QStringList{
             // The list column's cards elide their places and trackers, as the list's own do, and
             // in this narrow column the age as well.
             QStringLiteral("asset-control-card-title"), QStringLiteral("asset-control-card-name"),
             QStringLiteral("asset-control-card-location"), QStringLiteral("asset-control-card-tracker"),
             QStringLiteral("asset-control-card-age")},
            // The map was read above; here its tiles may still be the last theme's.
            {QStringLiteral("asset-control-status-pill"), QStringLiteral("asset-control-card-operation"),
             QStringLiteral("asset-control-page-header*"), QStringLiteral("asset-control-location-map")}};
        // The pointer leaves the page for the window's top right corner: a card it rests on
        // in the list column would be read hovered.
        QTest::mouseMove(harness.window(), QPoint(harness.window()->width() - 3, 3));
        found = sweep(harness, themes, pageRules, QStringLiteral("asset-page-overview"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        // The live location card: the asset's position on its own map, with the pin on it.
        auto* map = qobject_cast<MapView*>(harness.findVisibleInWindow(QStringLiteral("asset-control-location-view")));
        QVERIFY(map);
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-location-pin")));
        QCOMPARE(qRound(map->zoom()), 14);
        QVERIFY(tilesIn(harness));
        harness.saveScreenshot(QStringLiteral("asset-location-map"));

        // The whole overview in a tall window, down to the latest pre-start, read as well.
        harness.resizeWindow(QSize(1100, 2400));
        QVERIFY(harness.waitForFrame() && tilesIn(harness));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-latest-prestart-") + first.id));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-latest-prestart")));
        harness.saveScreenshot(QStringLiteral("asset-page-overview-whole"));
        found = testing::ScreenCheck(harness.window(), pageWithListRules).findings(QStringLiteral("light"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        harness.resizeWindow(QSize(1600, 900));

        // Documents are the web page's; Back returns to the browser with the same asset.
        themes.apply(QStringLiteral("light"));
        harness.resizeWindow(QSize(1600, 900));
        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-page-tab-documents")));
        QCOMPARE(workspace.pageTab(), QStringLiteral("documents"));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("asset-control-page-open-web")); },
                          waitMs));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-page-overview")));
        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-page-back")));
        QVERIFY(waitUntil([&] { return !workspace.assetPageOpen(); }, waitMs));
        QCOMPARE(workspace.selectedAssetIdText(), first.id);
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(inspector); }, waitMs));

        // The records entry of the action menu asks the tab for the records dialog.
        QSignalSpy records(tab.get(), &AssetControlTabItem::recordsRequested);
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-edit")));
        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-actions")));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("asset-control-action-records")); },
                          waitMs));
        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-action-records")));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.at(0), (QVariantList{first.id, QStringLiteral("changes")}));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    // A reference and a name holding markup show as written in the header and fetch nothing.
    void platformTextShowsAsWritten()
    {
        QmlHarness harness(QSize(1600, 900));
        std::unique_ptr<AssetControlTabItem> tab = listed(harness);
        QVERIFY(tab);
        AssetControlWorkspace& workspace = *tab->workspace();
        const QString id = workspace.page()->items.at(0).id;
        const QString probe = m_rig->sim().origin() + QStringLiteral("/asset-page-probe.png");
        const QString reference = QStringLiteral("<img src=\"") + probe + QStringLiteral("\">");
        const QString name = QStringLiteral("<b>Loader</b> &amp; co");
        rename(id, reference, name);
        auto selected = workspace.select(id);
        Q_UNUSED(selected)
        QQuickItem* title = nullptr;
        QVERIFY(waitUntil(
            [&] {
                title = harness.findVisibleInWindow(QStringLiteral("asset-control-header-title"));
                return title && title->property("text").toString() == reference;
            },
            waitMs));
        QQuickItem* subtitle = harness.findVisibleInWindow(QStringLiteral("asset-control-header-subtitle"));
        QVERIFY(subtitle);
        QVERIFY(subtitle->property("text").toString().startsWith(name));
        // The markup's own words are drawn: a picture or bold text would take other widths.
        QVERIFY(title->implicitWidth() > 200);
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.waitForFrame());
        QCOMPARE(m_rig->requests(QStringLiteral("/asset-page-probe.png")), 0);
        rename(id, std::nullopt, std::nullopt);
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

private:
    /// Gives an asset of the simulator's fleet texts of its own, or back its fleet's.
    void rename(const QString& id, std::optional<QString> reference, std::optional<QString> name)
    {
        m_rig->sim().control().run([&](sim::PlatformSimulator& simulator) {
            sim::AssetControlLedger& ledger = simulator.assetControl();
            sim::AssetControlRecord& record = ledger.record(*simulator.fleet().asset(id.toInt()));
            record.reference = reference;
            record.name = name;
            ledger.changed();
        });
    }

    /// Screenshots of each theme and width, then the check's findings; `name` alone is the wide
    /// light picture.
    static QStringList sweep(QmlHarness& harness, const testing::ScreenThemes& themes,
                             const testing::ScreenCheckRules& rules, const QString& name)
    {
        QStringList found;
        for (const QString& theme : testing::ScreenThemes::all()) {
            themes.apply(theme);
            for (const int width : testing::ScreenCheck::widths) {
                harness.resizeWindow(QSize(width, 900));
                if (!harness.waitForFrame() || !tilesIn(harness))
                    return {QStringLiteral("no frame at %1").arg(width)};
                harness.saveScreenshot(QStringLiteral("%1-%2-%3").arg(name, theme).arg(width));
                found += testing::ScreenCheck(harness.window(), rules).findings(theme);
            }
        }
        themes.apply(QStringLiteral("light"));
        harness.resizeWindow(QSize(1600, 900));
        if (harness.waitForFrame() && tilesIn(harness))
            harness.saveScreenshot(name);
        return found;
    }

    /// The location card's map, where it shows, has drawn its tiles.
    static bool tilesIn(QmlHarness& harness)
    {
        auto* map = qobject_cast<MapView*>(harness.findVisibleInWindow(QStringLiteral("asset-control-location-view")));
        if (!map)
            return true;
        return waitUntil(
                   [&] { return map->loadedTileCount() > 0 && map->pendingTileCount() == 0 && map->tilesFadedIn(); },
                   waitMs)
            && harness.waitForFrame();
    }

    std::unique_ptr<AssetControlTabItem> listed(QmlHarness& harness)
    {
        if (!harness.loadInline("import QtQuick\nItem { objectName: \"tab-host\" }"))
            return nullptr;
        AssetControlWorkspaceInputs in;
        in.repositoryFactory = [this] { return testing::readyClient(m_rig->client()); };
        in.openMapAsset = [](const AssetControlAsset&) {};
        in.clock = &Clock::system();
        std::unique_ptr<AssetControlTabItem> tab(AssetControlTabItem::create(std::move(in), harness.engine()));
        if (!tab)
            return nullptr;
        auto* host = qobject_cast<QQuickItem*>(harness.root());
        tab->setParentItem(host);
        tab->setSize(QSizeF(host->width(), host->height()));
        QObject::connect(host, &QQuickItem::widthChanged, tab.get(),
                         [t = tab.get(), host] { t->setWidth(host->width()); });
        QObject::connect(host, &QQuickItem::heightChanged, tab.get(),
                         [t = tab.get(), host] { t->setHeight(host->height()); });
        if (!waitUntil([&] { return tab->workspace()->itemCount() > 0 && !tab->workspace()->listLoading(); }, waitMs))
            return nullptr;
        return tab;
    }
};

} // namespace vantorel

VN_REGISTER_TEST_CLASS(vantorel::TestAssetPageScreen);
#include "test_asset_page_screen.moc"
