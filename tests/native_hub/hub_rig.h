#pragma once

#include "../live_map/sim_harness.h"

#include "native_hub/native_hub_api.h"
#include "sim/native_hub_ledger.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace vantorel::testing {

/// The hub client of the planner (user 3, clients 2 and 3) on a simulator of its own, and the
/// simulator's hub ledger, which every test may set up and read.
class HubRig
{
public:
    HubRig();

    SimulatorFixture& sim() { return *m_sim; }
    NativeHubApi& api() { return *m_api; }
    /// A new hub client over the same platform client, with its own fallback state.
    std::unique_ptr<NativeHubApi> freshApi();

    /// Changes the ledger's switches on the simulator's thread.
    void set(const std::function<void(sim::NativeHubLedger&)>& change);
    /// Forgets every switch, inbox change, device and request of the hub.
    void reset();
    /// The hub requests that reached `path`, in order.
    QList<sim::SimRequest> requests(const QString& path);
    /// Requests the simulator received on every path.
    int totalRequests();
    /// A JSON member of a request's body, as text ("" when absent).
    static QString bodyMember(const sim::SimRequest& request, const char* key);

private:
    std::unique_ptr<SimulatorFixture> m_sim;
    std::unique_ptr<SimClient> m_client;
    std::unique_ptr<NativeHubApi> m_api;
};

} // namespace vantorel::testing
