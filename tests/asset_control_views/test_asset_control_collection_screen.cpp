// The asset collection drawn offscreen over the simulator: the cards with three ticked and their
// selection bar, the fleet table of a wide layout with a heading sorted, the empty state of a
// search matching nothing, each without a QML warning and read by the screen check; and a
// reference holding markup, which shows as written and loads nothing.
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
#include "asset_control/ui/asset_control_asset_marks.h"
#include "asset_control/ui/asset_control_motion.h"
#include "asset_control/ui/asset_control_tab_item.h"
#include "core/clock.h"
#include "sim/fleet.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include <utility>

namespace vantorel {

using testing::QmlHarness;
using testing::titlesOf;
using testing::waitMs;
using testing::waitUntil;

namespace {

const QByteArray host = R"(
import QtQuick
import Vantorel.Theme
import Vantorel.AssetControl
VNThemeHost {
    id: host
    objectName: "tab-host"
    property AssetControlTabItem tab: null
    Loader {
        anchors.fill: parent
        active: host.tab !== null
        sourceComponent: AssetControlCollection { tab: host.tab }
    }
}
)";

} // namespace

class TestAssetControlCollectionScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<testing::AssetControlClientRig> m_rig;

    testing::AssetControlClientRig& rig() { return *m_rig; }

private slots:
    void initTestCase()
    {
        testing::registerAssetControlQmlTypes();
        m_rig = std::make_unique<testing::AssetControlClientRig>();
        // Screens are read still: an entrance under way would be read half faded.
        AssetControlMotion::shared().setReduced(true);
    }
    void cleanupTestCase() { AssetControlMotion::shared().setReduced(false); }
    void init()
    {
        m_rig->reset();
        m_messages.clear();
    }

    // The screen drawn over the simulator: cards, three ticked, the table and an empty search.
    void theScreenDrawsWithoutWarnings()
    {
        QmlHarness harness(QSize(1100, 800));
        const ListedTab tab = listed(harness);
        QVERIFY(tab);
        AssetControlWorkspace& workspace = *tab->workspace();
        harness.root()->setProperty("tab", QVariant::fromValue<QObject*>(tab.get()));
        const QString firstId = workspace.page()->items.at(0).id;
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("asset-control-asset-") + firstId); },
                          waitMs));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-load-more")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-control-selection-bar")));

        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        themes.apply(QStringLiteral("light"));
        QVERIFY(harness.tap(QStringLiteral("asset-control-asset-") + firstId));
        QVERIFY(waitUntil([&] { return workspace.selectedAssetIdText() == firstId; }, waitMs));
        // The pointer leaves the cards for the margin at the right, so that no card is hovered.
        QTest::mouseMove(harness.window(), QPoint(harness.window()->width() - 3, 3));
        // Titles, names, places and trackers elide in their columns by design. The status pill and
        // the operating status are drawn in the fleet's fixed status colours, which read as the
        // live map's do rather than to the contrast rule; their words are the status itself.
        const QStringList cut{QStringLiteral("asset-control-card-title"), QStringLiteral("asset-control-card-name"),
                              QStringLiteral("asset-control-card-location"),
                              QStringLiteral("asset-control-card-tracker")};
        const QStringList statusColoured{QStringLiteral("asset-control-status-pill"),
                                         QStringLiteral("asset-control-card-operation")};
        QStringList found = themes.sweep(harness, {QStringLiteral("Asset cards"), cut, statusColoured},
                                         QStringLiteral("asset-control-cards"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        // The arrow keys move the selection down the list, which keeps the selected card in view.
        themes.apply(QStringLiteral("light"));
        auto* list = qobject_cast<QQuickItem*>(harness.findVisibleInWindow(QStringLiteral("asset-control-list")));
        QVERIFY(list);
        for (int step = 0; step < 12; ++step)
            workspace.step(1);
        const QString stepped = workspace.selectedAssetIdText();
        QVERIFY(stepped != firstId);
        QVERIFY(waitUntil(
            [&] {
                QQuickItem* card = harness.findVisibleInWindow(QStringLiteral("asset-control-card-") + stepped);
                if (!card)
                    return false;
                const QRectF shown = card->mapRectToItem(list, QRectF(0, 0, card->width(), card->height()));
                return shown.top() >= 0 && shown.bottom() <= list->height();
            },
            waitMs));
        QVERIFY(list->property("contentY").toDouble() > 0);
        list->setProperty("contentY", 0);
        QVERIFY(harness.waitForFrame());

        for (int i = 0; i < 3; ++i)
            QVERIFY(harness.tap(QStringLiteral("asset-control-tick-") + workspace.page()->items.at(i).id));
        QCOMPARE(workspace.tickedAssetIds().size(), 3);
        QQuickItem* count = nullptr;
        QVERIFY(waitUntil(
            [&] { return (count = harness.findVisibleInWindow(QStringLiteral("asset-control-selection-count"))); },
            waitMs));
        QCOMPARE(count->property("text").toString(), QStringLiteral("3 selected"));
        QQuickItem* bar = harness.findVisibleInWindow(QStringLiteral("asset-control-selection-bar"));
        QVERIFY(bar);
        // The bar fades in.
        QVERIFY(waitUntil([&] { return bar->opacity() == 1.0; }, waitMs));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("asset-control-selection-bar"));
        QVERIFY(harness.tap(QStringLiteral("asset-control-copy-titles")));
        QCOMPARE(QGuiApplication::clipboard()->text(), titlesOf(workspace.checkedAssets()).join(QLatin1Char('\n')));
        QCOMPARE(m_messages.last(), QStringLiteral("Selected references copied."));

        // The bar floats over the cards by design, which the sweep above read without it.
        QTest::mouseMove(harness.window(), QPoint(harness.window()->width() - 3, 3));
        found = themes.sweep(harness, {QStringLiteral("Selection bar"), {}, {QStringLiteral("asset-control-list")}},
                             QStringLiteral("asset-control-selection-bar"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        // Narrower than 560 the bar's buttons are icons, their words in tooltips.
        const auto moveLabel = [&] {
            QQuickItem* move = harness.findVisibleInWindow(QStringLiteral("asset-control-bulk-move"));
            return move ? QmlHarness::shownTextItem(move, QStringLiteral("Move")) : nullptr;
        };
        QVERIFY(!bar->property("compact").toBool());
        QVERIFY(moveLabel());
        harness.resizeWindow(QSize(540, 800));
        QVERIFY(waitUntil([&] { return bar->property("compact").toBool() && !moveLabel(); }, waitMs));
        QCOMPARE(harness.findVisibleInWindow(QStringLiteral("asset-control-bulk-move"))->property("tip").toString(),
                 QStringLiteral("Move selected assets"));
        harness.resizeWindow(QSize(1100, 800));
        QVERIFY(waitUntil([&] { return !bar->property("compact").toBool() && moveLabel(); }, waitMs));

        // The table on a wide layout.
        harness.resizeWindow(QSize(1100, 800));
        themes.apply(QStringLiteral("light"));
        workspace.setWide(true);
        workspace.changeView([](AssetControlWorkspace::ViewFields& fields) { fields.tableView = true; });
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("asset-fleet-row-") + firstId); },
                          waitMs));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-fleet-selection-bar")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-control-selection-bar")));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("asset-control-table"));
        QVERIFY(harness.tap(QStringLiteral("asset-fleet-sort-site")));
        QVERIFY(
            waitUntil([&] { return workspace.sort() == QLatin1String("site") && !workspace.listLoading(); }, waitMs));

        // An empty search.
        workspace.searchChanged(QStringLiteral("xk"));
        QQuickItem* title = nullptr;
        QVERIFY(waitUntil(
            [&] { return (title = harness.findVisibleInWindow(QStringLiteral("asset-control-message-title"))); },
            waitMs));
        QCOMPARE(title->property("text").toString(), QStringLiteral("No matching assets"));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-empty-clear-search")));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("asset-control-empty"));
        QVERIFY(harness.tap(QStringLiteral("asset-control-empty-clear-search")));
        QVERIFY(waitUntil([&] { return workspace.itemCount() > 0 && !workspace.listLoading(); }, waitMs));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    // A search over the table reads the list again under the placeholder: the table is hidden
    // meanwhile, not made anew, its rows left as they were, and shows the new list from its top
    // in the same rows view.
    void theTableStaysMadeWhileASearchReadsTheList()
    {
        QmlHarness harness(QSize(1100, 800));
        const ListedTab tab = listedTable(harness);
        QVERIFY(tab);
        AssetControlWorkspace& workspace = *tab->workspace();
        QQuickItem* rows = harness.findVisibleInWindow(QStringLiteral("asset-fleet-rows"));
        QVERIFY(rows);
        const QPointer<QQuickItem> made(rows);
        const int listed = rows->property("count").toInt();
        QVERIFY(listed > 0);
        QVERIFY(rows->property("contentHeight").toDouble() > rows->height() + 200);
        rows->setProperty("contentY", rows->property("originY").toDouble() + 200);
        QVERIFY(harness.waitForFrame());

        workspace.searchChanged(QStringLiteral("HC"));
        QVERIFY(workspace.listLoading());
        QVERIFY(waitUntil([&] { return !rows->isVisible(); }, waitMs));
        QVERIFY(harness.waitForFrame());
        QVERIFY(made);
        QCOMPARE(harness.findInWindow(QStringLiteral("asset-fleet-rows")), rows);
        QCOMPARE(rows->property("count").toInt(), listed);

        QVERIFY(waitUntil([&] { return !workspace.listLoading() && rows->isVisible(); }, waitMs));
        QVERIFY(made);
        QCOMPARE(harness.findVisibleInWindow(QStringLiteral("asset-fleet-rows")), rows);
        QVERIFY(workspace.itemCount() > 0);
        QCOMPARE(rows->property("count").toInt(), workspace.itemCount());
        QVERIFY(harness.waitForFrame());
        QCOMPARE(rows->property("contentY").toDouble(), rows->property("originY").toDouble());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-fleet-row-") + workspace.page()->items.first().id));

        // Cards chosen: the table goes.
        workspace.changeView([](AssetControlWorkspace::ViewFields& fields) { fields.tableView = false; });
        QVERIFY(waitUntil([&] { return !made; }, waitMs));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-list")));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    // The column order dialog: its ends cannot move further out, nothing changes before Apply, and
    // a table without chosen columns says that only reference and name are shown.
    void theColumnOrderDialogAppliesOnlyOnApply()
    {
        QmlHarness harness(QSize(1100, 800));
        const ListedTab tab = listedTable(harness);
        QVERIFY(tab);
        AssetControlWorkspace& workspace = *tab->workspace();

        QObject* dialog = openColumnOrder(harness);
        QVERIFY(dialog);
        QQuickItem* firstUp = nullptr;
        QVERIFY(waitUntil(
            [&] { return (firstUp = harness.findVisibleInWindow(QStringLiteral("asset-fleet-order-up-allocation"))); },
            waitMs));
        QVERIFY(!firstUp->isEnabled());
        QQuickItem* lastDown = harness.findVisibleInWindow(QStringLiteral("asset-fleet-order-down-subscription"));
        QVERIFY(lastDown);
        QVERIFY(!lastDown->isEnabled());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-fleet-order-down-allocation"))->isEnabled());

        QVERIFY(harness.tap(QStringLiteral("asset-fleet-order-down-allocation")));
        QVERIFY(waitUntil(
            [&] {
                QQuickItem* up = harness.findVisibleInWindow(QStringLiteral("asset-fleet-order-up-state"));
                return up && !up->isEnabled();
            },
            waitMs));
        // Not applied yet.
        QCOMPARE(workspace.viewSettings().tableColumns.first(), AssetControlFleetColumn::allocation);
        QVERIFY(harness.tap(QStringLiteral("asset-fleet-column-order-apply")));
        QVERIFY(waitUntil(
            [&] { return workspace.viewSettings().tableColumns.first() == AssetControlFleetColumn::state; }, waitMs));
        QCOMPARE(workspace.viewSettings().tableColumns,
                 QList({AssetControlFleetColumn::state, AssetControlFleetColumn::allocation,
                        AssetControlFleetColumn::subscription}));

        // A table made again starts from the saved columns; with none, the dialog says so.
        harness.root()->setProperty("tab", QVariant());
        workspace.changeView([](AssetControlWorkspace::ViewFields& fields) { fields.tableColumns.clear(); });
        harness.root()->setProperty("tab", QVariant::fromValue<QObject*>(tab.get()));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("asset-fleet-arrange-columns")); },
                          waitMs));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-fleet-sort-site")));
        QVERIFY(openColumnOrder(harness));
        QVERIFY(waitUntil(
            [&] { return harness.findVisibleInWindow(QStringLiteral("asset-fleet-column-order-empty")) != nullptr; },
            waitMs));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-fleet-order-row-allocation")));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    // A column dragged by its handle in the order dialog moves by the rows it crossed, rounded,
    // and no further than either end; Apply keeps that order.
    void aDraggedColumnMovesByTheRowsItCrossed_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<int>("by");
        QTest::addColumn<QStringList>("order");
        const QStringList start{QStringLiteral("allocation"), QStringLiteral("state"), QStringLiteral("subscription")};
        QTest::newRow("down one row") << "allocation" << 50 << QStringList{"state", "allocation", "subscription"};
        QTest::newRow("down past the end") << "allocation" << 300 << QStringList{"state", "subscription", "allocation"};
        QTest::newRow("up two rows") << "subscription" << -96 << QStringList{"subscription", "allocation", "state"};
        QTest::newRow("under half a row") << "allocation" << 20 << start;
    }
    void aDraggedColumnMovesByTheRowsItCrossed()
    {
        QFETCH(QString, dragged);
        QFETCH(int, by);
        QFETCH(QStringList, order);
        QmlHarness harness(QSize(1100, 800));
        const ListedTab tab = listedTable(harness);
        QVERIFY(tab);
        AssetControlWorkspace& workspace = *tab->workspace();
        QObject* dialog = openColumnOrder(harness);
        QVERIFY(dialog);
        auto* table = dialog->property("table").value<QObject*>();
        QVERIFY(table);
        QQuickItem* handle = nullptr;
        QVERIFY(waitUntil(
            [&] { return (handle = harness.findVisibleInWindow(QStringLiteral("asset-fleet-order-drag-") + dragged)); },
            waitMs));
        QVERIFY(harness.waitForFrame());

        const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        QTest::mousePress(harness.window(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(harness.window(), from + QPoint(0, by * step / 10));
        QTest::mouseRelease(harness.window(), Qt::LeftButton, {}, from + QPoint(0, by));

        const auto names = [](const QVariantList& columns) {
            QStringList out;
            for (const QVariant& column : columns)
                out.append(column.toMap().value(QStringLiteral("name")).toString());
            return out;
        };
        QVERIFY(waitUntil([&] { return names(table->property("draftColumns").toList()) == order; }, waitMs));
        QVERIFY(harness.tap(QStringLiteral("asset-fleet-column-order-apply")));
        const QHash<QString, AssetControlFleetColumn> columnNamed{
            {QStringLiteral("allocation"), AssetControlFleetColumn::allocation},
            {QStringLiteral("state"), AssetControlFleetColumn::state},
            {QStringLiteral("subscription"), AssetControlFleetColumn::subscription}};
        QList<AssetControlFleetColumn> saved;
        for (const QString& name : order)
            saved.append(columnNamed.value(name));
        QVERIFY(waitUntil([&] { return workspace.viewSettings().tableColumns == saved; }, waitMs));
        QCOMPARE(names(table->property("columns").toList()), order);
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    // The list ends with Load more, which reads Loading assets… and takes no press until the page
    // is in.
    void loadMoreShowsItsProgress()
    {
        QmlHarness harness(QSize(900, 800));
        const ListedTab tab = listed(harness);
        QVERIFY(tab);
        AssetControlWorkspace& workspace = *tab->workspace();
        harness.root()->setProperty("tab", QVariant::fromValue<QObject*>(tab.get()));
        QQuickItem* list = nullptr;
        QVERIFY(waitUntil([&] { return (list = harness.findVisibleInWindow(QStringLiteral("asset-control-list"))); },
                          waitMs));
        QVERIFY(QMetaObject::invokeMethod(list, "positionViewAtEnd"));
        QQuickItem* button = nullptr;
        QVERIFY(waitUntil(
            [&] { return (button = harness.findVisibleInWindow(QStringLiteral("asset-control-load-more"))); }, waitMs));
        QQuickItem* label = QmlHarness::findBelow(button, QStringLiteral("asset-control-load-more-text"));
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), QStringLiteral("Load more assets"));
        const int before = workspace.itemCount();
        QVERIFY(harness.tapItem(button));
        QVERIFY(workspace.loadingMore());
        QCOMPARE(label->property("text").toString(), QStringLiteral("Loading assets…"));
        QVERIFY(!button->isEnabled());
        QVERIFY(waitUntil([&] { return !workspace.loadingMore(); }, waitMs));
        QVERIFY(workspace.itemCount() > before);
        QVERIFY(waitUntil([&] { return button->isEnabled(); }, waitMs));
        QCOMPARE(label->property("text").toString(), QStringLiteral("Load more assets"));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    // A reference is platform text: markup in it shows as written and loads nothing.
    void markupInAReferenceShowsLiterally()
    {
        const QString probe = QStringLiteral("/collection-probe.png");
        const QString reference = QStringLiteral("<img src=\"") + rig().sim().origin() + probe + QStringLiteral("\">A");
        QString assetId;
        rig().set([&](sim::AssetControlLedger& ledger) {
            sim::FleetAsset& first = ledger.fleet().assets().front();
            ledger.record(first).reference = reference;
            ledger.changed();
            assetId = QString::number(first.id);
        });
        QmlHarness harness(QSize(900, 800));
        const ListedTab tab = listed(harness);
        QVERIFY(tab);
        AssetControlWorkspace& workspace = *tab->workspace();
        harness.root()->setProperty("tab", QVariant::fromValue<QObject*>(tab.get()));
        // The search finds the asset by the text inside the markup.
        workspace.searchChanged(QStringLiteral("collection-probe"));
        QVERIFY(waitUntil([&] { return workspace.itemCount() == 1 && !workspace.listLoading(); }, waitMs));
        QCOMPARE(workspace.page()->items.first().id, assetId);
        QQuickItem* shown = nullptr;
        QVERIFY(waitUntil(
            [&] {
                QQuickItem* card = harness.findVisibleInWindow(QStringLiteral("asset-control-card-") + assetId);
                shown = card ? QmlHarness::findBelow(card, QStringLiteral("asset-control-card-title")) : nullptr;
                return shown && !shown->property("text").toString().isEmpty();
            },
            waitMs));
        QCOMPARE(shown->property("text").toString(), reference);
        QCOMPARE(shown->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.waitForFrame());
        QCOMPARE(rig().requests(probe), 0);
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

private:
    QStringList m_messages;

    /// A tab over the simulator that lists its first page; gone, it takes the collection off the
    /// host first, so that nothing drawn reads a tab being released.
    struct ListedTab
    {
        QmlHarness* harness = nullptr;
        std::unique_ptr<AssetControlTabItem> item;

        ListedTab() = default;
        ListedTab(ListedTab&& other) noexcept
            : harness(std::exchange(other.harness, nullptr))
            , item(std::move(other.item))
        { }
        ~ListedTab()
        {
            if (harness && harness->root())
                harness->root()->setProperty("tab", QVariant());
        }
        AssetControlTabItem* get() const { return item.get(); }
        AssetControlTabItem* operator->() const { return item.get(); }
        explicit operator bool() const { return bool(item); }
    };

    /// A listed tab shown as the table of a wide layout, once its toolbar shows; none otherwise.
    ListedTab listedTable(QmlHarness& harness)
    {
        ListedTab tab = listed(harness);
        if (!tab)
            return tab;
        tab->workspace()->setWide(true);
        tab->workspace()->changeView([](AssetControlWorkspace::ViewFields& fields) { fields.tableView = true; });
        harness.root()->setProperty("tab", QVariant::fromValue<QObject*>(tab.get()));
        if (!waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("asset-fleet-arrange-columns")); },
                       waitMs)) {
            harness.root()->setProperty("tab", QVariant());
            tab.item.reset();
        }
        return tab;
    }

    /// The table's column order dialog, opened from its toolbar; nullptr when it does not open.
    static QObject* openColumnOrder(QmlHarness& harness)
    {
        if (!harness.tap(QStringLiteral("asset-fleet-arrange-columns")))
            return nullptr;
        return harness.openedPopup(QStringLiteral("asset-fleet-column-order-dialog"));
    }

    /// The collection's host in the harness over a tab that lists its first page; none otherwise.
    ListedTab listed(QmlHarness& harness)
    {
        ListedTab tab;
        if (!harness.loadInline(host))
            return tab;
        tab.item.reset(makeTab(harness));
        tab.harness = &harness;
        if (tab.item
            && !waitUntil([&] { return tab->workspace()->itemCount() > 0 && !tab->workspace()->listLoading(); },
                          waitMs))
            tab.item.reset();
        return tab;
    }

    AssetControlTabItem* makeTab(QmlHarness& harness)
    {
        AssetControlWorkspaceInputs in;
        in.repositoryFactory = [this] { return testing::readyClient(rig().client()); };
        in.clock = &Clock::system();
        AssetControlTabItem* tab = AssetControlTabItem::create(std::move(in), harness.engine());
        if (!tab)
            return nullptr;
        auto* root = qobject_cast<QQuickItem*>(harness.root());
        tab->setParentItem(root);
        tab->setZ(-1);
        tab->setSize(QSizeF(root->width(), root->height()));
        // The collection covers the tab's own plain list.
        tab->view()->setVisible(false);
        connect(tab, &AssetControlTabItem::messageShown, this,
                [this](const QString& text) { m_messages.append(text); });
        return tab;
    }
};

std::unique_ptr<QObject> makeAssetControlCollectionScreenTest()
{
    return std::make_unique<TestAssetControlCollectionScreen>();
}

} // namespace vantorel

#include "test_asset_control_collection_screen.moc"
