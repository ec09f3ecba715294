#include "screen_harness.h"

#include "live_map/client/live_map_exception.h"
#include "live_map/task_runner.h"
#include "live_map/tools/native_map_tools.h"
#include "support/settle_posted_work.h"

#include <QTest>

namespace vantorel::testing {

namespace {

/// A screen whose context offers one tile, "fuel", after `contextFailures` failed reads, and
/// whose tiles are all ready; it records the ids of every tile read.
struct StatsScreen
{
    ScreenHarness h;
    int contextFailures = 0;
    QList<QStringList> tileIds;

    explicit StatsScreen(std::optional<QStringList> assetIds = std::nullopt, int failures = 0)
        : contextFailures(failures)
    {
        h.client.jsonReader = [this](const QString& path, const LiveMapQueryItems&) -> Json {
            if (path != QLatin1String(NativeMapTools::contextPath))
                return Json::object();
            if (contextFailures > 0) {
                --contextFailures;
                throw LiveMapException(QStringLiteral("Map tools could not load. Try again."), 500);
            }
            return Json{{"fleet_tiles", Json::array({{{"key", "fuel"}, {"title", "Fuel"}}})}};
        };
        h.client.statsReader = [this](const QString&, const QString& tile, const QStringList& ids, bool) {
            tileIds.append(ids);
            return Json{{"state", "ready"}, {"tile", tile.toStdString()}, {"buckets", Json::array()}};
        };
        h.inputs.assetIds = std::move(assetIds);
        h.start();
        h.show();
    }

    void statusTab(bool on)
    {
        h.screen->changeFleetFilters([on](LiveMapScreenFilters& f, LiveMapScreenSelection&) { f.statsMode = on; });
    }

    void refresh(bool force)
    {
        emit h.screen->statsRefreshRequested(force);
        settlePostedWork();
    }
};

} // namespace

class LiveMapScreenStatsTest : public QObject
{
    Q_OBJECT

private slots:
    void statisticsLoadInTheStatusTabOfAPlainShownMap_data()
    {
        QTest::addColumn<int>("situation");
        QTest::addColumn<bool>("loads");
        QTest::newRow("the Status tab") << 0 << true;
        QTest::newRow("the asset list") << 1 << false;
        QTest::newRow("a map of chosen assets") << 2 << false;
        QTest::newRow("a hidden tab") << 3 << false;
    }

    void statisticsLoadInTheStatusTabOfAPlainShownMap()
    {
        QFETCH(int, situation);
        QFETCH(bool, loads);
        StatsScreen s(situation == 2 ? std::optional<QStringList>(QStringList{QStringLiteral("1")}) : std::nullopt);
        s.statusTab(situation != 1);
        if (situation == 3)
            s.h.screen->setTickerEnabled(false);
        s.refresh(false);
        s.refresh(true);
        QCOMPARE(s.tileIds.isEmpty(), !loads);
        if (loads) {
            // The visible assets, once: the second, forced ask is a new load of the same ids.
            QCOMPARE(s.tileIds, (QList<QStringList>{{"1", "2"}, {"1", "2"}}));
            QVERIFY(s.h.screen->mapTools().tiles().contains(QStringLiteral("fuel")));
        }
    }

    // Within two minutes the same assets are not read again; a filter that hides one reads the
    // rest at once.
    void aNewAssetSetIsReadAtOnce()
    {
        StatsScreen s;
        s.statusTab(true);
        s.refresh(false);
        s.refresh(false);
        QCOMPARE(s.tileIds.size(), 1);
        s.h.screen->setSearchText(QStringLiteral("Asset 2"));
        s.refresh(false);
        QCOMPARE(s.tileIds.last(), QStringList{QStringLiteral("2")});
    }

    // The panel's refresh button on a map whose tools failed to load: the context is asked for
    // again, and the statistics follow once it is there.
    void aForcedRefreshLoadsTheMissingContextFirst()
    {
        StatsScreen s(std::nullopt, 1000);
        QVERIFY(!s.h.screen->mapTools().context());
        s.statusTab(true);
        s.contextFailures = 0;
        s.refresh(false);
        QVERIFY(s.tileIds.isEmpty());
        QVERIFY(!s.h.screen->mapTools().context());
        s.refresh(true);
        QVERIFY(s.h.screen->mapTools().context());
        QCOMPARE(s.tileIds.size(), 1);
        QVERIFY(s.h.screen->mapTools().tiles().contains(QStringLiteral("fuel")));
    }
};

std::unique_ptr<QObject> makeLiveMapScreenStatsTest()
{
    return std::make_unique<LiveMapScreenStatsTest>();
}

} // namespace vantorel::testing

#include "test_screen_stats.moc"
