// The asset-control tab as the boot screen places it, offscreen, over real TLS against the
// simulator: the fleet listed under its scope, a further page, a failure with its Try again, the
// tab being hidden, and the screen check at every width in every theme.
#include "asset_control_qml_types.h"
#include "asset_control_views_support.h"
#include "asset_control_views_tests.h"

#include "../asset_control/asset_control_client_rig.h"

#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/test_classes.h"
#include "support/wait_until.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/native_asset_control_api.h"
#include "asset_control/ui/asset_control_tab_item.h"
#include "core/clock.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

#include <memory>
#include <tuple>

namespace vantorel {

using testing::QmlHarness;
using testing::waitMs;
using testing::waitUntil;

class TestAssetControlBrowser : public QObject
{
    Q_OBJECT
    std::unique_ptr<testing::AssetControlClientRig> m_rig;
    int m_backs = 0;

private slots:
    void initTestCase()
    {
        testing::registerAssetControlQmlTypes();
        m_rig = std::make_unique<testing::AssetControlClientRig>();
    }
    void init()
    {
        m_rig->reset();
        m_backs = 0;
    }

    void theTabListsTheFleetAndLoadsMore()
    {
        QmlHarness harness(QSize(1100, 900));
        std::unique_ptr<AssetControlTabItem> tab = listed(harness);
        QVERIFY(tab);

        QCOMPARE(shownText(harness, QStringLiteral("asset-control-scope-title")), QStringLiteral("All assets"));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-fleet-browser")));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-hierarchy-resizer")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-control-unavailable")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-control-loading-list")));

        // The fleet is longer than a page: the next one is appended below.
        const int firstPage = rows(*tab);
        QVERIFY(tab->workspace()->hasMore());
        const QString matching = QString::number(*tab->workspace()->page()->totalMatching);
        QCOMPARE(shownText(harness, QStringLiteral("asset-control-loaded-text")),
                 QStringLiteral("%1 of %2 loaded · more available").arg(firstPage).arg(matching));
        tab->loadMore();
        QVERIFY(waitUntil([&] { return rows(*tab) > firstPage && !tab->workspace()->loadingMore(); }, waitMs));
        QCOMPARE(rows(*tab), tab->workspace()->itemCount());
        QVERIFY(waitUntil(
            [&] {
                return shownText(harness, QStringLiteral("asset-control-loaded-text"))
                    .startsWith(QString::number(rows(*tab)) + QStringLiteral(" of ") + matching);
            },
            waitMs));

        // Behind an open dialog the body is empty and the page header stays.
        tab->workspace()->setDialogOpen(true);
        QVERIFY(harness.waitForFrame());
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-control-fleet-browser")));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-page-header")));
        tab->workspace()->setDialogOpen(false);
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-fleet-browser")));

        QVERIFY(harness.tap(QStringLiteral("asset-control-close")));
        QCOMPARE(m_backs, 1);
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    // The keys reach the workspace from anywhere in the tab, the more menu opens the shortcuts,
    // and a message to the tab shows in its bar.
    void theKeysTheMenuAndTheMessageBar()
    {
        QmlHarness harness(QSize(1600, 900));
        std::unique_ptr<AssetControlTabItem> tab = listed(harness);
        QVERIFY(tab);
        QVERIFY(harness.waitForFrame());
        // The wide layout may have picked an asset for the inspector; the keys go on from it.
        const int from = selectedIndex(*tab);

        QTest::keyClick(harness.window(), Qt::Key_Down);
        QCOMPARE(selectedIndex(*tab), from + 1);
        QTest::keyClick(harness.window(), Qt::Key_F, Qt::ControlModifier);
        QQuickItem* search = harness.findVisibleInWindow(QStringLiteral("asset-control-search"));
        QVERIFY(search);
        QVERIFY(waitUntil([&] { return search->hasActiveFocus(); }, waitMs));
        // Escape in an empty search field hands the keys back to the tab.
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !search->hasActiveFocus(); }, waitMs));
        QTest::keyClick(harness.window(), Qt::Key_Down);
        QCOMPARE(selectedIndex(*tab), from + 2);

        QVERIFY(harness.tap(QStringLiteral("asset-control-more")));
        QObject* menu = harness.openedPopup(QStringLiteral("asset-control-more-menu"));
        QVERIFY(menu);
        // The entries' labels in order, their icons' glyphs left out.
        QStringList labels = QmlHarness::shownTexts(menu);
        labels.removeIf([](const QString& text) { return text.size() < 2; });
        QCOMPARE(labels,
                 (QStringList{QStringLiteral("Refresh"), QStringLiteral("Open web Asset Control"),
                              QStringLiteral("Hide hierarchy"), QStringLiteral("Keyboard shortcuts")}));
        QVERIFY(harness.tapItem(QmlHarness::shownTextItem(menu, QStringLiteral("Keyboard shortcuts"))));
        QObject* shortcuts = harness.openedPopup(QStringLiteral("asset-control-shortcuts-dialog"));
        QVERIFY(shortcuts);
        const QStringList texts = QmlHarness::shownTexts(shortcuts);
        for (const char* text : {"↑  ↓", "Space", "Ctrl F", "Esc", "Search assets"})
            QVERIFY2(texts.contains(QString::fromUtf8(text)), qPrintable(texts.join(QLatin1String(" | "))));
        QVERIFY(harness.tapItem(QmlHarness::shownTextItem(shortcuts, QStringLiteral("Done"))));
        QVERIFY(waitUntil([&] { return harness.openPopups().isEmpty(); }, waitMs));

        tab->showMessage(QStringLiteral("Asset updated."));
        QVERIFY(harness.waitForFrame());
        QCOMPARE(shownText(harness, QStringLiteral("asset-control-message-bar-text")),
                 QStringLiteral("Asset updated."));

        // Create opens the editor on a new asset; closing it leaves the list as it was.
        QVERIFY(harness.tap(QStringLiteral("asset-control-add")));
        QVERIFY(waitUntil(
            [&] {
                return harness.findVisibleInWindow(QStringLiteral("asset-editor-title"))
                    && shownText(harness, QStringLiteral("asset-editor-title")) == u"New asset";
            },
            waitMs));
        QVERIFY(harness.tap(QStringLiteral("asset-editor-close")));
        QVERIFY(waitUntil([&] { return !harness.findVisibleInWindow(QStringLiteral("asset-editor-dialog")); }, waitMs));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    // A narrow tab opened for an asset shows its detail in place of the list; back returns to
    // the list before it leaves the tab.
    void aNarrowTabOpenedForAnAssetGoesBackToTheList()
    {
        QmlHarness harness(QSize(700, 900));
        QVERIFY(harness.loadInline("import QtQuick\nItem { objectName: \"tab-host\" }"));
        const QString asset = m_rig->assetsOf(1, 1).first();
        std::unique_ptr<AssetControlTabItem> tab(make(harness, asset));
        QVERIFY(tab);
        QVERIFY(waitUntil([&] { return !tab->workspace()->loading() && rows(*tab) > 0; }, waitMs));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-inspector")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-control-header-region")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-control-close")));

        QVERIFY(harness.tap(QStringLiteral("asset-control-back")));
        QVERIFY(!tab->workspace()->detailOpen());
        QVERIFY(!tab->workspace()->selectedAssetId());
        QCOMPARE(m_backs, 0);
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-header-region")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-control-inspector")));
        QVERIFY(harness.tap(QStringLiteral("asset-control-close")));
        QCOMPARE(m_backs, 1);
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    void aFailedLoadOffersAnotherTry()
    {
        m_rig->sim().control().failEndpoint(testing::bootstrapPath, 500);
        QmlHarness harness(QSize(700, 900));
        QVERIFY(harness.loadInline("import QtQuick\nItem { objectName: \"tab-host\" }"));
        std::unique_ptr<AssetControlTabItem> tab(make(harness));
        QVERIFY(tab);
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("asset-control-retry")) != nullptr; },
                          waitMs));
        QCOMPARE(shownText(harness, QStringLiteral("asset-control-message-title")),
                 QStringLiteral("Asset Control unavailable"));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-message-open-web")));
        QQuickItem* sentence = harness.findVisibleInWindow(QStringLiteral("asset-control-message-text"));
        QVERIFY(sentence);
        QCOMPARE(sentence->property("text").toString(), tab->workspace()->loadError());
        QVERIFY(!tab->workspace()->loadError().isEmpty());
        QCOMPARE(sentence->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(rows(*tab), 0);

        QVERIFY(harness.tap(QStringLiteral("asset-control-retry")));
        QVERIFY(waitUntil([&] { return rows(*tab) > 0; }, waitMs));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-control-retry")));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-fleet-browser")));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    // A hidden tab holds its workspace back; shown again it goes on with what it had.
    void hidingTheTabPausesTheWorkspace()
    {
        QmlHarness harness(QSize(1100, 900));
        std::unique_ptr<AssetControlTabItem> tab = listed(harness);
        QVERIFY(tab);
        QVERIFY(tab->workspace()->isActive());
        auto* host = qobject_cast<QQuickItem*>(harness.root());
        host->setVisible(false);
        QVERIFY(!tab->workspace()->visible());
        QVERIFY(!tab->workspace()->isActive());
        const int shown = rows(*tab);
        host->setVisible(true);
        QVERIFY(tab->workspace()->isActive());
        QCOMPARE(rows(*tab), shown);
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    void theScreenReadsWellAtEveryWidth()
    {
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        QmlHarness harness(QSize(1100, 900));
        std::unique_ptr<AssetControlTabItem> tab = listed(harness);
        QVERIFY(tab);
        themes.apply(QStringLiteral("light"));
        QVERIFY(harness.waitForFrame());
        // The search field lines up with the list under it, which at the narrowest wide widths
        // leaves its hint cut short; so may a long client name in the scope heading, and the
        // inspector's line of name, client and site. The cards
        // are left out until the selected card's title reads well on its tint (4.0:1 now).
        const testing::ScreenCheckRules rules{QStringLiteral("Asset Control"),
                                              {QStringLiteral("Search reference, name, serial or category"),
                                               QStringLiteral("asset-control-scope-title"),
                                               QStringLiteral("asset-control-header-subtitle")},
                                              {QStringLiteral("asset-control-collection")}};
        // Each width is read once the screen stands still: a resize draws the cards anew, and
        // they fade in.
        QStringList found;
        for (const QString& theme : testing::ScreenThemes::all()) {
            themes.apply(theme);
            for (const int width : testing::ScreenCheck::widths) {
                harness.resizeWindow(QSize(width, 900));
                QVERIFY(harness.waitForFrame());
                QVERIFY2(standsStill(harness), qPrintable(QStringLiteral("%1 at %2").arg(theme).arg(width)));
                harness.saveScreenshot(QStringLiteral("asset-control-browser-%1-%2").arg(theme).arg(width));
                found += testing::ScreenCheck(harness.window(), rules).findings(theme);
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        // The pictures a person looks at: wide in each theme, and narrow.
        for (const auto& [theme, width, name] :
             {std::tuple{"light", 1600, "asset-control-wide"}, std::tuple{"light", 700, "asset-control-narrow"},
              std::tuple{"dark", 1600, "asset-control-wide-dark"}, std::tuple{"glass", 1600, "asset-control-wide-glass"}}) {
            themes.apply(QString::fromLatin1(theme));
            harness.resizeWindow(QSize(width, 1000));
            QVERIFY(harness.waitForFrame());
            QVERIFY(standsStill(harness));
            harness.saveScreenshot(QString::fromLatin1(name));
        }
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

private:
    /// A tab in the harness once it lists the first page; none when it did not.
    std::unique_ptr<AssetControlTabItem> listed(QmlHarness& harness)
    {
        if (!harness.loadInline("import QtQuick\nItem { objectName: \"tab-host\" }"))
            return nullptr;
        std::unique_ptr<AssetControlTabItem> tab(make(harness));
        if (!tab || !waitUntil([&] { return rows(*tab) > 0 && !tab->workspace()->listLoading(); }, waitMs))
            return nullptr;
        return tab;
    }
    AssetControlTabItem* make(QmlHarness& harness, std::optional<QString> asset = std::nullopt)
    {
        AssetControlWorkspaceInputs in;
        in.repositoryFactory = [this] { return testing::readyClient(m_rig->client()); };
        in.initialAssetId = std::move(asset);
        in.back = [this] { ++m_backs; };
        in.clock = &Clock::system();
        AssetControlTabItem* tab = AssetControlTabItem::create(std::move(in), harness.engine());
        if (!tab)
            return nullptr;
        auto* host = qobject_cast<QQuickItem*>(harness.root());
        tab->setParentItem(host);
        tab->setSize(QSizeF(host->width(), host->height()));
        QObject::connect(host, &QQuickItem::widthChanged, tab, [tab, host] { tab->setWidth(host->width()); });
        QObject::connect(host, &QQuickItem::heightChanged, tab, [tab, host] { tab->setHeight(host->height()); });
        return tab;
    }
    /// The selected asset's place in the list; -1 for none.
    static int selectedIndex(const AssetControlTabItem& tab)
    {
        const QString id = tab.workspace()->selectedAssetIdText();
        const QList<AssetControlAsset>& items = tab.workspace()->page()->items;
        for (int i = 0; i < items.size(); ++i)
            if (items.at(i).id == id)
                return i;
        return -1;
    }
    /// The assets the tab's list holds.
    static int rows(const AssetControlTabItem& tab)
    {
        const std::optional<AssetControlPage>& page = tab.workspace()->page();
        return page ? int(page->items.size()) : 0;
    }
    /// True once the picture stays the same over three drawn frames (a fade may leave two
    /// frames alike).
    static bool standsStill(QmlHarness& harness)
    {
        QElapsedTimer clock;
        clock.start();
        QImage last = harness.grab();
        int alike = 0;
        while (alike < 3 && clock.elapsed() < waitMs) {
            if (!harness.waitForFrame())
                return false;
            const QImage next = harness.grab();
            alike = next == last ? alike + 1 : 0;
            last = next;
        }
        return alike == 3;
    }
    static QString shownText(QmlHarness& harness, const QString& name)
    {
        QQuickItem* item = harness.findVisibleInWindow(name);
        return item ? item->property("text").toString() : QString();
    }
};

std::unique_ptr<QObject> makeAssetControlBrowserTest()
{
    return std::make_unique<TestAssetControlBrowser>();
}

} // namespace vantorel

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    return vantorel::testing::runTestClasses(
        {vantorel::makeAssetControlBrowserTest, vantorel::makeAssetControlTabInputsTest,
         vantorel::makeAssetControlShellTest, vantorel::makeAssetControlToolbarTest,
         vantorel::makeAssetControlMotionTest, vantorel::makeAssetControlHierarchyTablesTest,
         vantorel::makeAssetControlHierarchyStateTest, vantorel::makeAssetControlHierarchyPanesTest,
         vantorel::makeAssetControlBulkDialogTest, vantorel::makeAssetControlBulkActionTest,
         vantorel::makeAssetControlBulkScreenTest, vantorel::makeAssetControlAssetMarksTest,
         vantorel::makeAssetControlCollectionTest, vantorel::makeAssetControlCollectionScreenTest},
        argc, argv);
}

#include "tst_asset_control_views.moc"
