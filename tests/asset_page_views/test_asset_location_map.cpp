// The location card's map over the simulator: the blank box until the map token is in, then the
// map; the coordinates when the token cannot be had; no request for an asset without a position
// or for a card not yet shown; and a failure that comes back for a client the card no longer has.
#include "../asset_control/asset_control_client_rig.h"

#include "support/test_classes.h"
#include "support/wait_until.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/native_asset_control_api.h"
#include "asset_control/ui/asset_control_location_map_state.h"
#include "asset_control/ui/asset_page_marks.h"
#include "asset_control/ui/asset_page_state.h"
#include "core/clock.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/map_service/map_service_origin.h"
#include "sim/fault_plan.h"
#include "sim/platform_simulator.h"

#include <QTest>

namespace vantorel {

using testing::waitMs;
using testing::waitUntil;

class TestAssetLocationMap : public QObject
{
    Q_OBJECT
    std::unique_ptr<testing::AssetControlClientRig> m_rig;
    std::unique_ptr<AssetControlWorkspace> m_ws;
    std::unique_ptr<AssetPageState> m_page;

    bool started()
    {
        AssetControlWorkspaceInputs in;
        in.repositoryFactory = [this] { return testing::readyClient(m_rig->client()); };
        in.clock = &Clock::system();
        m_ws = std::make_unique<AssetControlWorkspace>(std::move(in));
        m_ws->setTabVisible(true);
        if (!waitUntil([&] { return m_ws->itemCount() > 0 && !m_ws->listLoading(); }, waitMs))
            return false;
        m_page = std::make_unique<AssetPageState>();
        m_page->setWorkspace(m_ws.get());
        return true;
    }

    /// The first listed asset whose snapshot has a position (or has none), shown on the page.
    std::optional<AssetControlAsset> shown(bool positioned)
    {
        for (const AssetControlAsset& asset : m_ws->page()->items) {
            const bool has =
                asset.record && asset.record->hasPosition() && asset.record->latitude() && asset.record->longitude();
            if (has != positioned)
                continue;
            auto selected = m_ws->select(asset.id);
            Q_UNUSED(selected)
            if (!waitUntil([&] { return m_page->content() == u"asset" && m_page->assetId() == asset.id; }, waitMs))
                return std::nullopt;
            return asset;
        }
        return std::nullopt;
    }

    void fault(sim::FaultRule rule)
    {
        rule.path = QStringLiteral("/map/");
        m_rig->sim().control().run([rule](sim::PlatformSimulator& s) { s.faults().add(rule); });
    }

    /// The next map bootstrap answers after 300 ms.
    void slowBootstrap()
    {
        sim::FaultRule slow;
        slow.kind = sim::FaultRule::Kind::Delay;
        slow.delayMs = 300;
        fault(slow);
    }

private slots:
    void initTestCase() { m_rig = std::make_unique<testing::AssetControlClientRig>(); }
    void init() { m_rig->reset(); }
    void cleanup()
    {
        m_page.reset();
        m_ws.reset();
        m_rig->sim().control().clearFaults();
    }

    void theMapFollowsTheBlankBoxOnceTheTokenIsIn()
    {
        QVERIFY(started());
        const std::optional<AssetControlAsset> asset = shown(true);
        QVERIFY(asset);
        // The bootstrap takes a while, so the box is seen before the map.
        slowBootstrap();
        const int before = m_rig->requests(QStringLiteral("/map/"));

        AssetControlLocationMapState map;
        map.setAsset(m_page.get());
        QCOMPARE(map.mode(), QStringLiteral("blank"));
        // Nothing is asked for until the card is shown.
        QCOMPARE(map.tokenRequests(), 0);
        map.setShown(true);
        QCOMPARE(map.mode(), QStringLiteral("blank"));
        QVERIFY(waitUntil([&] { return map.mode() == u"map"; }, waitMs));
        QVERIFY(isPublicMapToken(map.tileToken()));
        QCOMPARE(map.tokenRequests(), 1);
        QCOMPARE(m_rig->requests(QStringLiteral("/map/")), before + 1);
        QCOMPARE(map.latitude(), *asset->record->latitude());
        QCOMPARE(map.longitude(), *asset->record->longitude());
        QCOMPARE(map.platformOrigin().resolved(QUrl(QStringLiteral("/"))),
                 QUrl(m_rig->sim().origin()).resolved(QUrl(QStringLiteral("/"))));

        // A newer snapshot of the same asset keeps the token; another asset asks again, of the
        // bootstrap the client keeps.
        emit m_ws->dataChanged();
        QCOMPARE(map.mode(), QStringLiteral("map"));
        QCOMPARE(map.tokenRequests(), 1);
        const QString other = [&] {
            for (const AssetControlAsset& each : m_ws->page()->items)
                if (each.id != asset->id && each.record && each.record->hasPosition())
                    return each.id;
            return QString();
        }();
        QVERIFY(!other.isEmpty());
        auto selected = m_ws->select(other);
        Q_UNUSED(selected)
        QVERIFY(waitUntil([&] { return m_page->assetId() == other && map.mode() == u"map"; }, waitMs));
        QCOMPARE(map.tokenRequests(), 2);
        QCOMPARE(m_rig->requests(QStringLiteral("/map/")), before + 1);
    }

    void aFailedBootstrapLeavesTheCoordinates()
    {
        QVERIFY(started());
        const std::optional<AssetControlAsset> asset = shown(true);
        QVERIFY(asset);
        sim::FaultRule broken;
        broken.status = 500;
        fault(broken);

        AssetControlLocationMapState map;
        map.setAsset(m_page.get());
        map.setShown(true);
        QVERIFY(waitUntil([&] { return map.mode() == u"fallback"; }, waitMs));
        QCOMPARE(map.fallbackText(), acpage::positionText(*asset->record->latitude(), *asset->record->longitude()));
        QVERIFY(map.tileToken().isEmpty());
        // It stays on the coordinates: the next snapshot does not ask again.
        emit m_ws->dataChanged();
        QCOMPARE(map.mode(), QStringLiteral("fallback"));
        QCOMPARE(map.tokenRequests(), 1);
    }

    void anAssetWithoutAPositionAsksForNothing()
    {
        QVERIFY(started());
        const std::optional<AssetControlAsset> asset = shown(false);
        QVERIFY2(asset, "the demo fleet lists an asset that has never reported a position");
        const int before = m_rig->requests(QStringLiteral("/map/"));
        AssetControlLocationMapState map;
        map.setAsset(m_page.get());
        map.setShown(true);
        QCOMPARE(map.mode(), QStringLiteral("fallback"));
        QCOMPARE(map.fallbackText(), QStringLiteral("No reported position"));
        // A request is counted as it starts, so none has.
        QCOMPARE(map.tokenRequests(), 0);
        QCOMPARE(m_rig->requests(QStringLiteral("/map/")), before);
    }

    void anotherClientIsAskedAgain()
    {
        QVERIFY(started());
        const std::optional<AssetControlAsset> asset = shown(true);
        QVERIFY(asset);
        // The first client's bootstrap is slow to fail; the tab's next client answers.
        sim::FaultRule slowFailure;
        slowFailure.kind = sim::FaultRule::Kind::Trickle;
        slowFailure.status = 500;
        slowFailure.raw = QByteArray(3 * 1024, 'x');
        slowFailure.delayMs = 200;
        fault(slowFailure);
        const int before = m_rig->requests(QStringLiteral("/map/"));
        AssetControlLocationMapState map;
        map.setAsset(m_page.get());
        map.setShown(true);
        QVERIFY(waitUntil([&] { return m_rig->requests(QStringLiteral("/map/")) > before; }, waitMs));
        QCOMPARE(map.tokenRequests(), 1);

        // Started again, the tab has another client, whose bootstrap the card asks for.
        auto restarted = m_ws->initialize(asset->id);
        Q_UNUSED(restarted)
        QVERIFY(waitUntil([&] { return map.tokenRequests() == 2; }, waitMs));
        // The first client went with the restart, and its slow failure with it.
        QVERIFY(waitUntil([&] { return map.mode() == u"map"; }, waitMs));
    }

    void aReplyWhileHiddenWaitsForTheCardToShowAgain()
    {
        QVERIFY(started());
        QVERIFY(shown(true));
        slowBootstrap();
        const int before = m_rig->requests(QStringLiteral("/map/"));
        AssetControlLocationMapState map;
        map.setAsset(m_page.get());
        map.setShown(true);
        map.setShown(false);
        QVERIFY(waitUntil([&] { return m_rig->requests(QStringLiteral("/map/")) > before; }, waitMs));
        // The answer came while hidden and was dropped.
        QVERIFY(waitUntil([&] { return map.tokenReplies() == 1; }, waitMs));
        QCOMPARE(map.mode(), QStringLiteral("blank"));
        map.setShown(true);
        QVERIFY(waitUntil([&] { return map.mode() == u"map"; }, waitMs));
        QCOMPARE(map.tokenRequests(), 2);
    }

    void theBasemapFollowsTheTheme()
    {
        AssetControlLocationMapState map;
        QCOMPARE(map.style(), QStringLiteral("streets-v12"));
        map.setLight(false);
        QCOMPARE(map.style(), QStringLiteral("dark-v11"));
        map.setLight(true);
        QCOMPARE(map.style(), QStringLiteral("streets-v12"));
    }
};

} // namespace vantorel

VN_REGISTER_TEST_CLASS(vantorel::TestAssetLocationMap);
#include "test_asset_location_map.moc"
