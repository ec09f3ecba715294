// The state of one asset's inspector and page over the simulator: what the body shows while
// nothing is chosen, loading, failed or loaded; the header's actions and menu; the page's tabs;
// and the list column's width as it is dragged, saved and reset.
#include "../asset_control/asset_control_client_rig.h"
#include "../asset_control_views/asset_control_qml_types.h"
#include "../asset_control_views/asset_control_views_support.h"

#include "support/qml/qml_harness.h"
#include "support/test_classes.h"
#include "support/wait_until.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/native_asset_control_api.h"
#include "asset_control/ui/asset_control_tab_item.h"
#include "asset_control/ui/asset_page_state.h"
#include "core/clock.h"
#include "core/json.h"
#include "live_map/client/live_map_asset.h"
#include "sim/asset_control_ledger.h"

#include <QCoro/QCoroTimer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace vantorel {

using testing::waitMs;
using testing::waitUntil;

namespace {

// Reads one field of every map in the list as text, in the list's order. An entry without the
// field gives an empty string instead of being skipped, so an index found in the result also fits
// the list it came from. A boolean field comes out as "true" or "false", which lets a test count
// the entries that are set.
QStringList keysIn(const QVariantList& list, const char* field)
{
    QStringList keys;
    for (const QVariant& entry : list)
        keys.append(entry.toMap().value(QString::fromLatin1(field)).toString());
    return keys;
}

} // namespace

// Qt Test runs init() before and cleanup() after every test function and every data row. The
// AssetPageState objects are locals of the tests, so they are gone before cleanup() drops the
// workspace they watch.
class TestAssetPageState : public QObject
{
    Q_OBJECT
    std::unique_ptr<testing::AssetControlClientRig> m_rig;
    // Declared after the rig so that it is destroyed first: its repository factory reaches the
    // client through m_rig.
    std::unique_ptr<AssetControlWorkspace> m_ws;

    /// A started workspace over the simulator once its first page is listed; false otherwise.
    bool started(std::function<QCoro::Task<std::optional<Json>>(QString)> latestPrestart = {})
    {
        AssetControlWorkspaceInputs in;
        in.repositoryFactory = [this] { return testing::readyClient(m_rig->client()); };
        // Left empty by the tests that do not look at the pre-start card.
        in.latestPrestart = std::move(latestPrestart);
        in.clock = &Clock::system();
        m_ws = std::make_unique<AssetControlWorkspace>(std::move(in));
        m_ws->setTabVisible(true);
        // Both conditions matter: items must be there and no load may be running. After true,
        // page()->items.at(0) can be read; the tests that read at(1) also rely on the simulator's
        // fleet listing a second asset.
        return waitUntil([&] { return m_ws->itemCount() > 0 && !m_ws->listLoading(); }, waitMs);
    }

private slots:
    void initTestCase()
    {
        testing::registerAssetControlQmlTypes();
        m_rig = std::make_unique<testing::AssetControlClientRig>();
    }
    void init() { m_rig->reset(); }
    // Runs after a failed check as well, so a workspace never carries over into the next test.
    void cleanup() { m_ws.reset(); }

    void nothingChosen()
    {
        // Declared before the state, so it outlives it when the locals are destroyed in reverse
        // order.
        const std::unique_ptr<AssetControlWorkspace> idle = testing::idleWorkspace();
        AssetPageState inspector;
        inspector.setWorkspace(idle.get());
        QCOMPARE(inspector.content(), QStringLiteral("empty"));
        QVERIFY(!inspector.retryShown());
        QVERIFY(inspector.actions().isEmpty());
        QVERIFY(inspector.tabs().isEmpty());
        // The page never stands empty: it waits for its asset.
        inspector.setPage(true);
        QCOMPARE(inspector.content(), QStringLiteral("skeleton"));
    }

    void loadedAssetOffersItsActionsAndTabs()
    {
        QVERIFY(started());
        // A copy, not a reference, since the workspace goes on changing while the test still
        // compares against this asset.
        const AssetControlAsset first = m_ws->page()->items.at(0);
        AssetPageState state;
        state.setWorkspace(m_ws.get());
        // The result is only held, not waited on; the load is followed through the state's content
        // instead.
        auto selected = m_ws->select(first.id);
        Q_UNUSED(selected)
        QVERIFY(waitUntil([&] { return state.content() == u"asset"; }, waitMs));
        QCOMPARE(state.assetId(), first.id);
        // The title is compared with the loaded detail, not with the list's entry.
        QCOMPARE(state.title(), acmarks::title(m_ws->detail()->item));
        // Actions name their entries under "key", the menu under "value"; the wrong field would
        // give only empty strings.
        QVERIFY(keysIn(state.actions(), "key").contains(QStringLiteral("open-page")));
        QVERIFY(keysIn(state.menu(), "value").contains(QStringLiteral("records")));

        // The workspace's open page and the state's page role are separate. The trigger opens the
        // page in the workspace, while this state goes on as an inspector until setPage(true)
        // below.
        state.trigger(QStringLiteral("open-page"));
        QVERIFY(m_ws->assetPageOpen());
        state.setPage(true);
        QVERIFY(!keysIn(state.actions(), "key").contains(QStringLiteral("open-page")));
        const QStringList tabs = keysIn(state.tabs(), "key");
        QCOMPARE(tabs.first(), QStringLiteral("overview"));
        // Only the first tab and the last five are fixed here; tabs between them may differ by
        // asset. With eight tabs, mid(3) would give these five.
        QCOMPARE(tabs.mid(tabs.size() - 5), (QStringList{"history", "activity", "stats", "log", "documents"}));
        QCOMPARE(keysIn(state.tabs(), "current").count(QStringLiteral("true")), 1);
        state.chooseTab(QStringLiteral("log"));
        QCOMPARE(state.currentTab(), QStringLiteral("log"));
        const QVariantList after = state.tabs();
        QCOMPARE(after.at(tabs.indexOf(QStringLiteral("log"))).toMap().value(QStringLiteral("current")).toBool(), true);
        QCOMPARE(after.at(0).toMap().value(QStringLiteral("current")).toBool(), false);
        // Every reading kind stands on the page, with or without its value.
        QCOMPARE(keysIn(state.readings(), "key"),
                 (QStringList{"engine_hours", "odometer_km", "fuel_percent", "supply_voltage"}));
        // Closing the page leaves the selection alone, so the inspector still has its asset.
        state.closePage();
        QVERIFY(!m_ws->assetPageOpen());
        QCOMPARE(m_ws->selectedAssetIdText(), first.id);
    }

    void theLatestPrestartIsAskedOnceAndShared_data()
    {
        // The answer picks what the fake request does: 0 returns a record, 1 returns nothing, 2
        // throws. An empty title means the test works out the expected one from the asset's
        // status.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("note");
        QTest::newRow("a record") << 0 << "Failed"
                                  << "";
        // The tracker's own status stands in, with a note only when the history failed.
        QTest::newRow("no record") << 1 << ""
                                   << "";
        QTest::newRow("the history unreadable") << 2 << ""
                                                << "Pre-start history is unavailable right now; showing what the "
                                                   "tracker reports.";
    }
    // An inspector and a page watch the same workspace, and the fake request counts its calls, so
    // a second request made by either state would show in the count.
    void theLatestPrestartIsAskedOnceAndShared()
    {
        QFETCH(int, answer);
        QFETCH(QString, title);
        QFETCH(QString, note);
        int asked = 0;
        QVERIFY(started([&asked, answer](QString) -> QCoro::Task<std::optional<Json>> {
            // Counted before the first suspension, so the count can be checked while the request
            // is still running.
            ++asked;
            // Keeps the request open long enough for the loading card to be seen before the answer
            // arrives.
            co_await QCoro::sleepFor(std::chrono::milliseconds(100));
            if (answer == 2)
                throw std::runtime_error("the pre-start history is down");
            co_return answer == 0 ? std::optional<Json>(Json{{"outcome", "failed"}}) : std::nullopt;
        }));
        const QString id = m_ws->page()->items.at(0).id;
        auto selected = m_ws->select(id);
        Q_UNUSED(selected)
        AssetPageState inspector;
        inspector.setWorkspace(m_ws.get());
        AssetPageState page;
        // Set before the workspace here, so this state never stands as an inspector over it.
        page.setPage(true);
        page.setWorkspace(m_ws.get());
        QVERIFY(waitUntil([&] { return page.content() == u"asset"; }, waitMs));
        // Only the page shows the card; it breathes while the one request runs.
        QVERIFY(inspector.latestPrestart().isEmpty());
        QCOMPARE(page.latestPrestart().value(QStringLiteral("loading")).toBool(), true);
        // The waiting phase is held by the workspace, per asset, which is what lets both states
        // share one request.
        QCOMPARE(m_ws->latestPrestart(id).phase, AssetControlLatestPrestart::Phase::waiting);
        QCOMPARE(asked, 1);

        QVERIFY(waitUntil([&] { return page.latestPrestart().value(QStringLiteral("loading")) == false; }, waitMs));
        const QVariantMap card = page.latestPrestart();
        // For the record row this is "Failed", from the outcome "failed". For the other two it is
        // the card title made from the tracker's status code and the row's note.
        const QString expected =
            title.isEmpty() ? acpage::prestartStateCard(m_ws->detail()->item.record->statusCode(), note).title : title;
        QCOMPARE(card.value(QStringLiteral("title")).toString(), expected);
        QCOMPARE(card.value(QStringLiteral("note")).toString(), note);
        QCOMPARE(asked, 1);
        // A failure stays until the page opens afresh, which asks again.
        emit m_ws->dataChanged();
        QCOMPARE(asked, 1);
        // Opening the page takes the count from 1 to 2, where the change signal above left it at
        // 1.
        m_ws->openAssetPage();
        QVERIFY(waitUntil([&] { return asked == 2; }, waitMs));
    }

    void eachAssetOpensOnItsOverviewWithItsColumnTexts()
    {
        QVERIFY(started());
        const QList<AssetControlAsset>& items = m_ws->page()->items;
        const QString first = items.at(0).id;
        const QString second = items.at(1).id;
        AssetPageState state;
        // The speed text ends in the asset's id, so a row filled from another asset would be
        // noticed.
        state.setColumnTexts([](const LiveMapAsset& record) {
            return acpage::ColumnTexts{{QStringLiteral("ignition"), QStringLiteral("On")},
                                       {QStringLiteral("speed"), QStringLiteral("42 km/h ") + record.assetId()}};
        });
        state.setWorkspace(m_ws.get());
        auto selected = m_ws->select(first);
        Q_UNUSED(selected)
        QVERIFY(waitUntil([&] { return state.assetId() == first; }, waitMs));
        const QVariantList status = state.statusRows();
        QCOMPARE(status.at(1).toMap().value(QStringLiteral("value")).toString(), QStringLiteral("On"));
        // The function gives texts for ignition and speed only; a row without a text shows a dash.
        QCOMPARE(status.at(2).toMap().value(QStringLiteral("value")).toString(), QStringLiteral("—"));
        QCOMPARE(state.telematicsRows().at(1).toMap().value(QStringLiteral("value")).toString(),
                 QStringLiteral("42 km/h ") + first);

        // Choosing the same asset again keeps the tab, choosing another one returns to the
        // overview.
        state.setInspectorTab(QStringLiteral("activity"));
        selected = m_ws->select(first);
        QVERIFY(waitUntil([&] { return state.content() == u"asset"; }, waitMs));
        QCOMPARE(state.inspectorTab(), QStringLiteral("activity"));
        selected = m_ws->select(second);
        QVERIFY(waitUntil([&] { return state.assetId() == second; }, waitMs));
        QCOMPARE(state.inspectorTab(), QStringLiteral("overview"));
    }

    // A selection that goes (a keystroke in the search) empties the inspector; its lists, which
    // the view hides then, stay those of the last asset until another one shows.
    void theListsOfAGoneSelectionStayHidden()
    {
        QVERIFY(started());
        const QString first = m_ws->page()->items.at(0).id;
        AssetPageState state;
        state.setColumnTexts([](const LiveMapAsset& record) {
            return acpage::ColumnTexts{{QStringLiteral("speed"), QStringLiteral("42 km/h ") + record.assetId()}};
        });
        state.setWorkspace(m_ws.get());
        auto selected = m_ws->select(first);
        QVERIFY(waitUntil([&] { return state.assetId() == first; }, waitMs));
        // Snapshots from before the search, compared with the lists once the selection is gone.
        const QVariantList facts = state.facts();
        const QVariantList actions = state.actions();
        QVERIFY(!actions.isEmpty());
        const QString speed = QStringLiteral("42 km/h ") + first;
        QCOMPARE(state.telematicsRows().at(1).toMap().value(QStringLiteral("value")).toString(), speed);

        // The checks below follow without a wait: the selection must go at once, not when the new
        // list arrives.
        m_ws->searchChanged(QStringLiteral("H"));
        QCOMPARE(state.content(), QStringLiteral("empty"));
        QVERIFY(state.assetId().isEmpty());
        QVERIFY(state.title().isEmpty());
        QCOMPARE(state.facts(), facts);
        QCOMPARE(state.actions(), actions);
        QCOMPARE(state.telematicsRows().at(1).toMap().value(QStringLiteral("value")).toString(), speed);

        // More than one match is needed, so that an asset other than the first can be chosen.
        QVERIFY(waitUntil([&] { return !m_ws->listLoading() && m_ws->itemCount() > 1; }, waitMs));
        // If the earlier asset still heads the list, the second entry is taken, otherwise the
        // first.
        const QString next =
            m_ws->page()->items.at(0).id == first ? m_ws->page()->items.at(1).id : m_ws->page()->items.at(0).id;
        selected = m_ws->select(next);
        Q_UNUSED(selected)
        QVERIFY(waitUntil([&] { return state.assetId() == next; }, waitMs));
        QCOMPARE(state.telematicsRows().at(1).toMap().value(QStringLiteral("value")).toString(),
                 QStringLiteral("42 km/h ") + next);
    }

    void failedDetailOffersAnotherTry()
    {
        QVERIFY(started());
        const QString id = m_ws->page()->items.at(1).id;
        // Marked missing after the list has loaded, so the asset can still be selected and only
        // its detail fails.
        m_rig->set([&](sim::AssetControlLedger& ledger) { ledger.missingAssets.insert(id.toInt()); });
        AssetPageState state;
        state.setWorkspace(m_ws.get());
        auto selected = m_ws->select(id);
        Q_UNUSED(selected)
        QVERIFY(waitUntil([&] { return state.content() == u"error"; }, waitMs));
        QVERIFY(!state.errorText().isEmpty());
        QVERIFY(state.retryShown());
        QVERIFY(state.title().isEmpty());
        // The asset must be back before retry(), which loads the same selection without another
        // select().
        m_rig->set([&](sim::AssetControlLedger& ledger) { ledger.missingAssets.remove(id.toInt()); });
        state.retry();
        QVERIFY(waitUntil([&] { return state.content() == u"asset"; }, waitMs));
        QCOMPARE(state.assetId(), id);
    }

    // Edit, the records entry and the one-asset bulk changes are requests of the tab, for the
    // dialogs that answer them; the host's own openers get the asset itself.
    void actionsGoToTheTabAndTheHost()
    {
        testing::QmlHarness harness(QSize(1100, 800));
        QVERIFY(harness.loadInline("import QtQuick\nItem {}"));
        QList<QString> mapped;
        AssetControlWorkspaceInputs in;
        in.repositoryFactory = [this] { return testing::readyClient(m_rig->client()); };
        in.openMapAsset = [&](const AssetControlAsset& asset) { mapped.append(asset.id); };
        in.clock = &Clock::system();
        std::unique_ptr<AssetControlTabItem> tab(AssetControlTabItem::create(std::move(in), harness.engine()));
        QVERIFY(tab);
        // Gives the tab its place in the scene only; the unique_ptr still owns it.
        tab->setParentItem(qobject_cast<QQuickItem*>(harness.root()));
        AssetControlWorkspace& ws = *tab->workspace();
        QVERIFY(waitUntil([&] { return ws.itemCount() > 0 && !ws.listLoading(); }, waitMs));
        const QString id = ws.page()->items.at(0).id;
        AssetPageState state;
        // The state takes its workspace from the tab; setWorkspace() is not called here.
        state.setTab(tab.get());
        auto selected = ws.select(id);
        Q_UNUSED(selected)
        QVERIFY(waitUntil([&] { return state.content() == u"asset"; }, waitMs));

        QSignalSpy editor(tab.get(), &AssetControlTabItem::editorRequested);
        QSignalSpy records(tab.get(), &AssetControlTabItem::recordsRequested);
        QSignalSpy bulk(tab.get(), &AssetControlTabItem::bulkRequested);
        // The dialog that answers a request holds the workspace's dialog open; each is let go here.
        state.trigger(QStringLiteral("edit"));
        QCOMPARE(editor.size(), 1);
        QCOMPARE(editor.at(0).at(0).toString(), id);
        // Without this the next trigger would be refused, as the last "edit" below is.
        ws.setDialogOpen(false);
        state.trigger(QStringLiteral("records"));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.at(0), (QVariantList{id, QStringLiteral("changes")}));
        ws.setDialogOpen(false);
        state.trigger(QStringLiteral("move"));
        QCOMPARE(bulk.size(), 1);
        QCOMPARE(bulk.at(0), (QVariantList{QStringLiteral("move"), id}));
        // Goes to the host's openMapAsset, not through a signal of the tab.
        state.trigger(QStringLiteral("map"));
        QCOMPARE(mapped, QList<QString>{id});
        // A second dialog does not start while one stands.
        ws.setDialogOpen(true);
        state.trigger(QStringLiteral("edit"));
        QCOMPARE(editor.size(), 1);
        ws.setDialogOpen(false);
        // The state lets go of the tab before the tab is destroyed. The harness's problems are
        // read afterwards, so warnings from the teardown count too.
        state.setTab(nullptr);
        tab.reset();
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    void listColumnDragsWithinItsBoundsAndSavesAtTheEnd()
    {
        QVERIFY(started());
        AssetPageState state;
        state.setWorkspace(m_ws.get());
        state.setPage(true);
        state.setRowWidth(1100);
        // The saved 500 is wider than a row of 1100 allows, so the column shows 444 while the
        // saved width stays 500.
        m_ws->changeView([](AssetControlWorkspace::ViewFields& view) { view.pageListWidth = 500; });
        QCOMPARE(state.listMaximum(), 444.0);
        QCOMPARE(state.listWidth(), 444.0);
        state.listDragged(100);
        QCOMPARE(state.listWidth(), 444.0);
        // 444 less 1000 falls below the minimum, so the width stops at 260.
        state.listDragged(-1000);
        QCOMPARE(state.listWidth(), 260.0);
        // Nothing is saved while the drag goes on.
        QCOMPARE(m_ws->pageListWidth(), 500.0);
        state.listDragEnded();
        QCOMPARE(m_ws->pageListWidth(), 260.0);
        QCOMPARE(state.listWidth(), 260.0);
        // Resetting saves at once, with no drag to end. The default of 340 lies between 260 and
        // 444, so it is shown as it is.
        state.resetList();
        QCOMPARE(m_ws->pageListWidth(), 340.0);
        QCOMPARE(state.listWidth(), 340.0);
    }
};

} // namespace vantorel

// The class declares Q_OBJECT in a .cpp, so the moc include below has to stay after its
// definition.
VN_REGISTER_TEST_CLASS(vantorel::TestAssetPageState);
#include "test_asset_page_state.moc"
