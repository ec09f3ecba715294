// One search keystroke on the pre-start home over 5,000 cached assets: from the changed text
// through the one cache search to the asset list holding the new rows. The list model takes
// the change row by row; the view builds only the tiles it shows.
#include "prestart/cache/asset_cache.h"
#include "prestart/cache/cache_db.h"
#include "prestart/cache/sync_snapshot.h"
#include "prestart/queue/outbound_queue.h"
#include "prestart/queue/queue_db.h"
#include "prestart_screens/home/offline_home_screen.h"
#include "support/core/fake_clock.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

vantorel::SyncSnapshot homeBenchSnapshot(int assets)
{
    vantorel::SyncSnapshot snapshot;
    snapshot.serverTime = QStringLiteral("t");
    for (int i = 1; i <= assets; ++i) {
        vantorel::SnapshotAsset asset;
        asset.id = i;
        asset.reference = QStringLiteral("EX-%1").arg(i, 5, 10, QLatin1Char('0'));
        asset.name = QStringLiteral("Excavator %1").arg(i % 37);
        asset.serials = {QStringLiteral("VQX%1").arg(i, 6, 10, QLatin1Char('0'))};
        snapshot.assets.append(asset);
    }
    return snapshot;
}

// Waits for the screen to apply the load the keystroke started.
bool homeBenchType(vantorel::OfflineHomeScreen& screen, const QString& text)
{
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    const QMetaObject::Connection applied =
        QObject::connect(&screen, &vantorel::OfflineHomeScreen::changed, &loop, &QEventLoop::quit);
    deadline.start(5000);
    screen.setSearchText(text);
    loop.exec();
    QObject::disconnect(applied);
    return deadline.isActive();
}

void homeSearch(benchmark::State& state)
{
    constexpr int assets = 5000;
    QTemporaryDir folder;
    vantorel::FakeClock clock;
    std::unique_ptr<vantorel::CacheDatabase> database = vantorel::CacheDatabase::open(folder.path());
    vantorel::AssetCache cache(*database, clock);
    std::unique_ptr<vantorel::QueueDatabase> queueDatabase = vantorel::QueueDatabase::open(folder.path());
    vantorel::OutboundQueue queue(*queueDatabase, clock);
    bool imported = false;
    {
        QEventLoop loop;
        auto import = [&]() -> QCoro::Task<> {
            auto apply = cache.applySnapshot(homeBenchSnapshot(assets), std::nullopt, [] { return true; },
                                             clock.now());
            imported = co_await apply;
            loop.quit();
        };
        auto run = import();
        if (!imported)
            loop.exec();
    }
    if (!imported) {
        state.SkipWithError("the cache could not be filled");
        return;
    }
    vantorel::OfflineHomeInputs inputs;
    inputs.assetCache = &cache;
    inputs.queue = &queue;
    vantorel::PrestartScreenServices services;
    services.clock = &clock;
    vantorel::OfflineHomeScreen screen(inputs, services, nullptr);
    if (!homeBenchType(screen, QStringLiteral(" "))) {
        state.SkipWithError("the list did not load");
        return;
    }
    // A person narrowing the list and widening it again: every asset, then a tenth, then one.
    const QStringList keystrokes{QStringLiteral("ex-0"), QStringLiteral("ex-01"), QStringLiteral("ex-012"),
                                 QStringLiteral("ex-01"), QStringLiteral("ex-0"), QString()};
    qsizetype next = 0;
    for (auto _ : state) {
        if (!homeBenchType(screen, keystrokes.at(next))) {
            state.SkipWithError("a keystroke was not applied");
            return;
        }
        next = (next + 1) % keystrokes.size();
    }
    state.counters["rows"] = double(screen.tiles().size());
}

} // namespace

BENCHMARK(homeSearch)->Name("homeSearch/5000")->Unit(benchmark::kMillisecond);
