#pragma once

#include "auth/test_support.h"
#include "core/json.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/cache/cache_db.h"
#include "prestart/cache/sync_snapshot.h"
#include "prestart/queue/outbound_queue.h"
#include "prestart/queue/queue_db.h"
#include "support/core/fake_clock.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vantorel::testing {

/// The two pre-start stores the screens are handed, in a folder of their own, on a fake clock.
struct PrestartStoresFixture
{
    FakeClock clock;
    QTemporaryDir folder;
    std::unique_ptr<CacheDatabase> database = CacheDatabase::open(folder.path());
    AssetCache cache{*database, clock};
    std::unique_ptr<QueueDatabase> queueDatabase = QueueDatabase::open(folder.path());
    OutboundQueue queue{*queueDatabase, clock};

    /// Fills the cache with the sync answer `json` as synced at `syncedAt`.
    bool importSnapshot(const char* json, const QDateTime& syncedAt)
    {
        return finish(cache.applySnapshot(SyncSnapshot::fromJson(decodeJson(QByteArrayView(json))),
                                          QStringLiteral("\"e1\""), [] { return true; }, syncedAt));
    }
};

} // namespace vantorel::testing
