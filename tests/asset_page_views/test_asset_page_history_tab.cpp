// The History tab over a workspace on the simulator: the host's history workspace is made once
// per asset that can be shown on the map and kept until another asset's page or another run.

#include "../asset_control/asset_control_workspace_fixture.h"

#include "asset_control/ui/asset_page_history_tab_state.h"
#include "support/test_classes.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QTest>

#include <memory>

namespace vantorel {

// Drives the tab state over a workspace whose history builder notes the asset id of every call, so
// a kept history can be told from one made again. A test opens the workspace, selects an asset
// with a map action, then gives the tab its workspace, its asset and its shown flag before reading
// history(). QPointers show when an item is really destroyed, which needs the posted deferred
// deletes sent by hand first.
class AssetPageHistoryTabTest : public testing::AssetControlWorkspaceFixture
{
    Q_OBJECT

    QStringList m_built;
    bool m_withBuilder = true;

    void openWithBuilder()
    {
        AssetControlWorkspaceInputs in = inputs(AssetControlScope::all(), std::nullopt);
        if (m_withBuilder)
            in.historyBuilder = [this](const AssetControlAsset& asset) -> QObject* {
                m_built.append(asset.id);
                // The item gets no parent and no test deletes it; the tests expect it to be gone
                // after suspend() or a change of asset.
                return new QQuickItem;
            };
        m_ws = std::make_unique<AssetControlWorkspace>(std::move(in));
        m_ws->setApplicationState(AppLifecycle::State::resumed);
        m_ws->setTabVisible(true);
        settle();
    }

    /// The first listed asset whose detail offers the map, selected; empty when none does.
    QString selectMappable()
    {
        for (const AssetControlAsset& asset : ws().page()->items) {
            ws().select(asset.id);
            // The detail arrives after select() returns. A timeout ends the whole search with an
            // empty id instead of trying the next asset.
            if (!testing::waitUntil([&] { return !ws().detailLoading() && ws().detail(); }, testing::waitMs))
                return {};
            // The wait accepts any loaded detail, so the id is compared too, in case the detail
            // belongs to another asset.
            for (const AssetControlAction& action : ws().detail()->actions)
                if (action.key == u"map" && ws().detail()->item.id == asset.id)
                    return asset.id;
        }
        return {};
    }

private slots:
    void initTestCase() { setUpRig(); }
    void init()
    {
        setUpTest();
        m_built.clear();
        m_withBuilder = true;
    }
    void cleanup() { tearDownTest(); }

    void theHistoryIsKeptWhileThePageStaysOnTheAsset()
    {
        openWithBuilder();
        const QString id = selectMappable();
        QVERIFY(!id.isEmpty());
        AssetPageHistoryTabState tab;
        tab.setWorkspace(&ws());
        tab.setAssetId(id);
        // Workspace and asset id alone build nothing; showing the tab does.
        QVERIFY(!tab.history());
        QVERIFY(m_built.isEmpty());
        tab.setShown(true);
        QPointer<QQuickItem> first = tab.history();
        QVERIFY(first);
        QCOMPARE(m_built, QStringList{id});
        // Leaving the tab and coming back, even through another tab object, finds the same one.
        tab.setShown(false);
        // A hidden tab answers null while the item lives on, as the next showing proves.
        QVERIFY(!tab.history());
        tab.setShown(true);
        QCOMPARE(tab.history(), first.data());
        {
            AssetPageHistoryTabState again;
            again.setWorkspace(&ws());
            again.setAssetId(id);
            again.setShown(true);
            QCOMPARE(again.history(), first.data());
        }
        QCOMPARE(m_built.size(), 1);

        // Another run of the workspace makes it again.
        ws().suspend();
        // An item released with deleteLater() dies when this event is delivered, and no event loop
        // runs here to do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!tab.history());
        QVERIFY(!first);
    }

    void anotherAssetsPageDropsIt()
    {
        openWithBuilder();
        const QString id = selectMappable();
        QVERIFY(!id.isEmpty());
        AssetPageHistoryTabState tab;
        tab.setWorkspace(&ws());
        tab.setAssetId(id);
        tab.setShown(true);
        QPointer<QQuickItem> first = tab.history();
        QVERIFY(first);
        // The tab stays shown, so the null history comes from the change of asset alone.
        tab.setAssetId(QStringLiteral("999999999"));
        QVERIFY(!tab.history());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        tab.setAssetId(id);
        QVERIFY(tab.history());
        // The same id twice: coming back builds a second item, because the first was dropped.
        QCOMPARE(m_built, (QStringList{id, id}));
    }

    void withoutTheHostsHistoryTheWebBlockShows()
    {
        m_withBuilder = false;
        openWithBuilder();
        const QString id = selectMappable();
        QVERIFY(!id.isEmpty());
        AssetPageHistoryTabState tab;
        tab.setWorkspace(&ws());
        tab.setAssetId(id);
        tab.setShown(true);
        QVERIFY(!tab.history());
    }
};

} // namespace vantorel

VN_REGISTER_TEST_CLASS(vantorel::AssetPageHistoryTabTest);
#include "test_asset_page_history_tab.moc"
