/*
 * Reads an asset's statistics from the simulator with the real client and checks what the tile
 * parser makes of the replies. Most tests go through tile(), which runs one read to its end and
 * parses the answer, and then look at the tile's blocks, window, speed limit or foot items. The
 * rig, the client and the asset id are made once and shared, and the rig is reset before each test
 * because some tests change its ledger. Request records and the ledger show what reached the
 * platform.
 */
#include "../asset_control/asset_control_client_rig.h"
#include "../live_map/task_runner.h"

#include "asset_control/asset_stats_tiles.h"
#include "sim/asset_control_ledger.h"
#include "support/test_classes.h"

#include <QElapsedTimer>
#include <QTest>

namespace vantorel {

using namespace testing;

namespace {

using StatOptions = QMap<QString, QString>;

// The result points into `tile`, so the tile must be a named object that outlives it. Null when no
// block is a foot.
const StatFoot* statsPlatformFoot(const AssetStatTile& tile)
{
    for (const StatBlock& block : tile.blocks)
        if (const auto* foot = std::get_if<StatFoot>(&block))
            return foot;
    return nullptr;
}

// Finds the first foot item of type T, which must be one of the alternatives of StatFootItem. The
// pointer has the same lifetime limit as the foot's, and null covers both a missing foot and a
// missing item.
template <typename T>
const T* statsPlatformItem(const AssetStatTile& tile)
{
    if (const StatFoot* foot = statsPlatformFoot(tile))
        for (const StatFootItem& item : foot->items)
            if (const auto* found = std::get_if<T>(&item))
                return found;
    return nullptr;
}

} // namespace

/// The statistics of an asset read from the simulator over TLS through the client and the reader.
class AssetStatsPlatformTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<AssetControlClientRig> m_rig;
    std::unique_ptr<NativeAssetControlApi> m_api;
    QString m_asset;

    AssetStatTile tile(const QString& key, const StatOptions& options = {})
    {
        return parseAssetStatTile(run(m_api->readStatsTile(m_asset, key, options)));
    }

private slots:
    void initTestCase()
    {
        m_rig = std::make_unique<AssetControlClientRig>();
        m_api = m_rig->client();
        m_asset = m_rig->assetsOf(1, 1).first();
    }

    void init() { m_rig->reset(); }

    void cleanupTestCase()
    {
        // The client is released before the rig it came from.
        m_api.reset();
        m_rig.reset();
    }

    void thePageListsTheTilesThatThenRead()
    {
        const QList<AssetStatTileRef> refs = parseAssetStatTiles(run(m_api->readStatsTiles(m_asset)));
        QStringList keys;
        for (const AssetStatTileRef& ref : refs)
            keys.append(ref.key);
        QCOMPARE(keys,
                 (QStringList{"fleet_status", "utilisation", "engine_hours", "fuel", "driver_behaviour", "speeding"}));
        QCOMPARE(refs.first().title, QStringLiteral("Fleet status"));
        // Each key the platform listed is read in turn, and the key is printed if its tile comes
        // back empty.
        for (const QString& key : keys)
            QVERIFY2(!tile(key).blocks.isEmpty(), qPrintable(key));
    }

    void aPollingTileAsksForItsReReadOnEveryReply()
    {
        const int before = m_rig->requests(QStringLiteral("/asset-control-2/assets/stats/tile/"));
        // Three reads show that the request to reload comes with later replies too, not just the
        // first, and the count below shows that each one reached the platform.
        for (int read = 0; read < 3; ++read) {
            const AssetStatTile polled = tile(QStringLiteral("fleet_status"), {{"refresh", "1"}});
            QVERIFY(polled.reload);
            QCOMPARE(*polled.reload, (StatOptions{{"refresh", "1"}}));
        }
        QCOMPARE(m_rig->requests(QStringLiteral("/asset-control-2/assets/stats/tile/")), before + 3);
    }

    void aWindowAndALimitReachThePlatform()
    {
        // No limit is sent, so the 80 comes from the rule and fromRule is set.
        const AssetStatTile ruled = tile(QStringLiteral("speeding"), {{"window", "30d"}});
        QVERIFY(ruled.speedLimit());
        QCOMPARE(ruled.speedLimit()->value, QStringLiteral("80"));
        QVERIFY(ruled.speedLimit()->fromRule);
        QVERIFY(ruled.window());
        QCOMPARE(ruled.window()->selected, QStringLiteral("30d"));

        // A typed limit of 95 takes the place of the rule's 80. The unknown option is left out of
        // the request, as the sent query shows.
        const AssetStatTile typed =
            tile(QStringLiteral("speeding"), {{"window", "90d"}, {"limit", "95"}, {"bogus", "x"}});
        QCOMPARE(typed.speedLimit()->value, QStringLiteral("95"));
        QVERIFY(!typed.speedLimit()->fromRule);
        const QUrlQuery sent = m_rig->lastRequest(QStringLiteral("/asset-control-2/assets/stats/tile/"))->query;
        QCOMPARE(sent.queryItemValue(QStringLiteral("limit")), QStringLiteral("95"));
        QVERIFY(!sent.hasQueryItem(QStringLiteral("bogus")));

        // A rule limit of 0 means there is none: the value is then empty, not "0".
        m_rig->set([](sim::AssetControlLedger& ledger) { ledger.statsRuleLimit = 0; });
        const AssetStatTile unruled = tile(QStringLiteral("speeding"));
        QCOMPARE(unruled.speedLimit()->value, QString());
        QVERIFY(!unruled.speedLimit()->fromRule);
    }

    void aReportFormOfATileIsSentAndItsChipsRead()
    {
        // Kept in a variable because `form` points into it.
        const AssetStatTile read = tile(QStringLiteral("driver_behaviour"), {{"window", "30d"}});
        const AssetStatEmail* form = statsPlatformItem<AssetStatEmail>(read);
        QVERIFY(form);
        QCOMPARE(form->fields.value(QStringLiteral("window")), QStringLiteral("30d"));
        const QString reply = run(m_api->emailStatsReport(m_asset, *form));
        // The reply holds only foot items, so it is wrapped in a foot element for the tile parser
        // to find them.
        const AssetStatTile answer =
            parseAssetStatTile(QStringLiteral("<div class=\"ac2-tile-foot\">") + reply + QStringLiteral("</div>"));
        QVERIFY(statsPlatformItem<StatChip>(answer));
        QCOMPARE(statsPlatformItem<StatChip>(answer)->text, QStringLiteral("Report queued."));
        QList<sim::StatsEmail> emails;
        // The list is copied out of the ledger, and the checks run on the copy.
        m_rig->set([&](sim::AssetControlLedger& ledger) { emails = ledger.emails; });
        QCOMPARE(emails.size(), 1);
        QCOMPARE(emails.first().path, form->actionPath);
        QCOMPARE(emails.first().assetId, m_asset.toInt());
        QCOMPARE(emails.first().tile, QStringLiteral("driver_behaviour"));
    }

    void aTileLinkStaysOnTheSite()
    {
        const AssetStatTile read = tile(QStringLiteral("speeding"));
        const StatChip* chip = statsPlatformItem<StatChip>(read);
        QVERIFY(chip);
        // The link is a path without a host.
        QCOMPARE(chip->href, QStringLiteral("/asset-control-2/?asset_id=") + m_asset);
    }

    void aSlowTileAnswersLate()
    {
        // The delay is in milliseconds, like the timer's reading. A filled tile after at least 600
        // shows that the client waited for the late answer.
        m_rig->set([](sim::AssetControlLedger& ledger) { ledger.slowStatsTiles.insert(QStringLiteral("fuel"), 600); });
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!tile(QStringLiteral("fuel")).blocks.isEmpty());
        QVERIFY(timer.elapsed() >= 600);
    }
};

} // namespace vantorel

VN_REGISTER_TEST_CLASS(vantorel::AssetStatsPlatformTest);
#include "test_asset_stats_platform.moc"
