#pragma once

#include "auth/test_support.h"
#include "config.h"
#include "core/json.h"
#include "core/uuid.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/api_client.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/cache/cache_rows.h"
#include "sim/online_prestart_ledger.h"
#include "sim/platform_simulator.h"
#include "support/core/fake_clock.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"

#include <QList>
#include <QNetworkAccessManager>

#include <algorithm>
#include <memory>
#include <optional>

namespace vantorel::testing {

/// The simulator with "dispatch" signed in on an enrolled handset and the online client for
/// them, the assets the handset synced, and a supply of assets no pre-start has touched yet,
/// for the asset pre-start frame's tests.
struct AssetOverviewSim
{
    std::unique_ptr<SimulatorFixture> sim;
    MemorySecureStore secrets;
    std::unique_ptr<HandsetIdentity> handset;
    QNetworkAccessManager network;
    FakeClock clock;
    std::optional<QString> webSession;
    std::unique_ptr<OnlinePrestartApi> api;
    QList<CachedAsset> assets;
    int nextAsset = 0;
    qint64 websiteUserId = 0;
    QString operatorName;

    /// False when the sign-in, the enrolment or the sync failed.
    bool start()
    {
        sim = std::make_unique<SimulatorFixture>();
        sim->useAsAppPlatform();
        const SimSession web = signInOverHttp(*sim, QStringLiteral("dispatch"));
        handset = std::make_unique<HandsetIdentity>(secrets, [] { return uuidV4(); });
        VantorelApi handsetApi(*handset, &network);
        const QString handsetId = finish(handset->handsetId());
        if (!finish(handsetApi.enrol(web.csrfToken, handsetId, web.sessionId)).accepted())
            return false;
        const ApiResult snapshot = finish(handsetApi.sync(std::nullopt, 0));
        if (!snapshot.body)
            return false;
        for (const Json& row : (*snapshot.body)["assets"]) {
            CachedAsset asset;
            asset.id = row.at("id").get<qint64>();
            asset.reference = jsonString(row.at("asset_reference")).value_or(QString());
            asset.name = jsonString(row.at("asset_name")).value_or(QString());
            assets.append(asset);
        }
        const auto account = sim->account(QStringLiteral("dispatch"));
        websiteUserId = account.websiteUserId;
        operatorName = account.name;
        OnlinePrestartApiOptions options;
        options.clock = &clock;
        options.network = &network;
        api = std::make_unique<OnlinePrestartApi>(
            QUrl(sim->origin()), *handset,
            // A copy: QCoro moves from an lvalue handed to co_return.
            [this]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(webSession); }, options);
        webSession = web.sessionId;
        return !assets.isEmpty();
    }

    void stop()
    {
        api.reset();
        sim.reset();
        VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
    }

    /// The next asset without any pre-start on the platform (id 0 when none is left); call on
    /// the simulator's thread, inside control().run().
    CachedAsset untouched(sim::PlatformSimulator& platform)
    {
        while (nextAsset < assets.size()) {
            const CachedAsset candidate = assets.at(nextAsset++);
            const auto& all = platform.onlinePrestarts().prestarts();
            if (std::none_of(all.cbegin(), all.cend(),
                             [&](const sim::SimOnlinePrestart& p) { return p.assetId == candidate.id; }))
                return candidate;
        }
        return {};
    }
};

} // namespace vantorel::testing
