#pragma once

#include "auth/test_support.h"
#include "core/json.h"
#include "core/uuid.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/cache/cache_db.h"
#include "prestart/cache/sync_snapshot.h"
#include "prestart/queue/outbound_queue.h"
#include "prestart/queue/queue_db.h"
#include "support/core/fake_clock.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QNetworkAccessManager>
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

/// An online pre-start client of a loopback port where nothing listens: every request fails at
/// once.
struct UnreachableOnlineApi
{
    QNetworkAccessManager network;
    MemorySecureStore secrets;
    HandsetIdentity handset{secrets, [] { return uuidV4(); }};
    OnlinePrestartApi api;

    explicit UnreachableOnlineApi(Clock& clock)
        : api(QUrl(QStringLiteral("https://127.0.0.1:9")), handset, {}, OnlinePrestartApiOptions{&clock, &network})
    { }
};

} // namespace vantorel::testing
