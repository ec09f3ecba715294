/*
 * Signs a demo account in on the simulator, hands out asset-control clients for it, and reads or
 * changes the simulator's records directly so that a test can play the platform's side. Clients
 * made by factory() borrow the harness's clock and session, so the destructor holds on until they
 * are gone.
 */
#include "asset_control_harness.h"

#include "asset_control/native_asset_control_api.h"
#include "sim/platform_simulator.h"
#include "support/settle_posted_work.h"
#include "support/wait_until.h"

#include <QCoreApplication>

#include <algorithm>

namespace vantorel::testing {

AssetControlHarness::AssetControlHarness(SimulatorFixture& f, const QString& username)
    : fixture(f)
    , cookies(signInOverHttp(f, username))
    , websiteUserId(QString::number(f.account(username).websiteUserId))
{
    // Clients read the session through session.reader(), so the id from the sign-in has to be in
    // place before factory() is used.
    session.value = cookies.sessionId;
}

AssetControlHarness::~AssetControlHarness()
{
    // A client the screen let go can still wait for a late reply or for its deferred delete,
    // and a reply that comes after the clock is gone would read freed memory.
    waitUntil(
        [this] {
            // Deferred deletes are sent by hand because ordinary event processing can leave them
            // pending. A QPointer turns null when its object is destroyed, and with no clients
            // made the condition holds at once.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return std::all_of(clients.cbegin(), clients.cend(), [](const QPointer<LiveMapApi>& c) { return c.isNull(); });
        },
        10000);
    settlePostedWork();
}

AssetControlRepositoryFactory AssetControlHarness::factory()
{
    // The lambda keeps a pointer to the harness, so the harness must outlive it. The body has no
    // co_await and runs straight through; one added here would also need the lambda object to live
    // until the coroutine resumes.
    return [this]() -> QCoro::Task<std::unique_ptr<AssetControlRepository>> {
        LiveMapApiOptions options;
        options.clock = &clock;
        auto client = std::make_unique<LiveMapApi>(QUrl(fixture.origin()), session.reader(), options);
        // The raw pointers are taken before the move below, which leaves client empty.
        lastClient = client.get();
        clients.append(client.get());
        ++clientsMade;
        co_return std::make_unique<NativeAssetControlApi>(std::move(client), websiteUserId);
    };
}

QStringList AssetControlHarness::assetsOf(int clientId, int count)
{
    QStringList ids;
    // Gives fewer ids than count when the client has fewer assets.
    for (const int id : fixture.control().assetIdsOfClient(clientId).mid(0, count))
        ids.append(QString::number(id));
    return ids;
}

void AssetControlHarness::setCategories(const QString& assetId, const QList<int>& categoryIds)
{
    fixture.control().run([&](sim::PlatformSimulator& sim) {
        // The asset must exist in the simulated fleet, as the lookup is dereferenced unchecked.
        // Text that is not a number becomes id 0.
        sim.assetControl().record(*sim.fleet().asset(assetId.toInt())).categoryIds = categoryIds;
    });
}

QList<int> AssetControlHarness::categoriesOf(const QString& assetId)
{
    QList<int> ids;
    fixture.control().run([&](sim::PlatformSimulator& sim) {
        ids = sim.assetControl().record(*sim.fleet().asset(assetId.toInt())).categoryIds;
    });
    return ids;
}

int AssetControlHarness::siteOf(const QString& assetId)
{
    int site = 0;
    fixture.control().run([&](sim::PlatformSimulator& sim) {
        site = sim.assetControl().record(*sim.fleet().asset(assetId.toInt())).siteId;
    });
    return site;
}

void AssetControlHarness::setSite(const QString& assetId, int siteId)
{
    fixture.control().run([&](sim::PlatformSimulator& sim) {
        // Writes the field without calling touch, unlike changeElsewhere.
        sim.assetControl().record(*sim.fleet().asset(assetId.toInt())).siteId = siteId;
    });
}

void AssetControlHarness::changeElsewhere(const QString& assetId)
{
    fixture.control().run(
        [&](sim::PlatformSimulator& sim) { sim.assetControl().touch(*sim.fleet().asset(assetId.toInt())); });
}

void AssetControlHarness::setUnavailable(int status)
{
    fixture.control().run([&](sim::PlatformSimulator& sim) { sim.assetControl().unavailableStatus = status; });
}

} // namespace vantorel::testing
