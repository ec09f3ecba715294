#pragma once

#include "live_map/sim_harness.h"

#include "config.h"
#include "native_hub/native_hub_api.h"
#include "sim/native_hub_ledger.h"
#include "sim/platform_simulator.h"

#include <QString>
#include <QUrlQuery>

#include <functional>
#include <memory>

namespace vantorel::testing {

/// The simulator's notification hub for a test class, with the planner signed in and a hub
/// client of that account over a platform client whose replies are counted.
struct HubSim
{
    SimulatorFixture fixture;
    std::unique_ptr<SimClient> client;
    QString userId;
    std::unique_ptr<NativeHubApi> hub;

    HubSim()
    {
        fixture.useAsAppPlatform();
        client = std::make_unique<SimClient>(fixture, QStringLiteral("planner"));
        userId = QString::number(fixture.account(QStringLiteral("planner")).websiteUserId);
        hub = std::make_unique<NativeHubApi>(*client->api, userId);
    }

    ~HubSim()
    {
        hub.reset();
        client.reset();
        VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
    }

    int requests(const QString& path) { return fixture.control().requestCount(path); }
    /// Replies on `path` that this client has taken in, cancelled ones included.
    int received(const QString& path) const { return client->network.finished(path); }
    QString lastValue(const QString& path, const QString& key)
    {
        return fixture.control().lastRequest(path).query.queryItemValue(key, QUrl::FullyDecoded);
    }
    bool lastHas(const QString& path, const QString& key)
    {
        return fixture.control().lastRequest(path).query.hasQueryItem(key);
    }
    /// Changes the hub's switches on the simulator's thread.
    void switches(const std::function<void(sim::NativeHubLedger&)>& change)
    {
        fixture.control().run([&](sim::PlatformSimulator& simulator) { change(simulator.nativeHub()); });
    }
    /// No faults and no switches: the hub as it starts.
    void reset()
    {
        fixture.control().clearFaults();
        switches([](sim::NativeHubLedger& ledger) {
            ledger.refusals.clear();
            ledger.envelopes.clear();
            ledger.statisticsBreak = sim::HubStatisticsBreak::none;
        });
    }
};

} // namespace vantorel::testing
