// The Log tab's surroundings over a workspace on the simulator: offered only where the platform
// keeps the history, on the asset's client, and on the kind last chosen, whichever asset opens.

#include "../asset_control/asset_control_workspace_fixture.h"

#include "asset_control/ui/asset_page_log_tab_state.h"
#include "support/test_classes.h"

#include <QTest>

namespace vantorel {

class AssetPageLogTabTest : public testing::AssetControlWorkspaceFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpRig(); }
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    void theKindStaysForTheNextAsset()
    {
        open();
        const QList<AssetControlAsset>& items = ws().page()->items;
        QVERIFY(items.size() >= 2);
        AssetControlLogTabState first;
        first.setWorkspace(&ws());
        first.setAssetId(items.at(0).id);
        QVERIFY(first.offered());
        QCOMPARE(first.clientId(), items.at(0).clientId.value_or(QString()));
        QCOMPARE(first.historyKind(), QStringLiteral("changes"));
        first.setHistoryKind(QStringLiteral("deviceLog"));
        AssetControlLogTabState next;
        next.setWorkspace(&ws());
        next.setAssetId(items.at(1).id);
        QCOMPARE(next.historyKind(), QStringLiteral("deviceLog"));
        QCOMPARE(next.clientId(), items.at(1).clientId.value_or(QString()));
    }

    void aPlatformWithoutTheHistoryOffersTheWebPage()
    {
        rig().set([](sim::AssetControlLedger& ledger) { ledger.features.history = false; });
        open();
        AssetControlLogTabState tab;
        tab.setWorkspace(&ws());
        tab.setAssetId(ws().page()->items.first().id);
        QVERIFY(!tab.offered());
    }
};

} // namespace vantorel

VN_REGISTER_TEST_CLASS(vantorel::AssetPageLogTabTest);
#include "test_asset_page_log_tab.moc"
