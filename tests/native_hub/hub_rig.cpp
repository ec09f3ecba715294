/*
 * Sets up one simulator with a signed-in platform client and a hub client for user 3. Ledger
 * access goes through the simulator's control, which runs the given callback on the simulator.
 */
#include "hub_rig.h"

#include "sim/platform_simulator.h"

#include <nlohmann/json.hpp>

namespace vantorel::testing {

HubRig::HubRig()
    : m_sim(std::make_unique<SimulatorFixture>())
{
    m_sim->useAsAppPlatform();
    m_client = std::make_unique<SimClient>(*m_sim, QStringLiteral("planner"));
    m_api = freshApi();
}

std::unique_ptr<NativeHubApi> HubRig::freshApi()
{
    return std::make_unique<NativeHubApi>(*m_client->api, QStringLiteral("3"));
}

void HubRig::set(const std::function<void(sim::NativeHubLedger&)>& change)
{
    m_sim->control().run([&](sim::PlatformSimulator& s) { change(s.nativeHub()); });
}

void HubRig::reset()
{
    // Endpoint faults belong to the control and not to the ledger, so replacing the ledger alone
    // would leave them active for the next test.
    m_sim->control().clearFaults();
    set([](sim::NativeHubLedger& ledger) { ledger = sim::NativeHubLedger(); });
}

QList<sim::SimRequest> HubRig::requests(const QString& path)
{
    QList<sim::SimRequest> found;
    m_sim->control().run([&](sim::PlatformSimulator& s) { found = s.nativeHub().requests(path); });
    return found;
}

int HubRig::totalRequests()
{
    int total = 0;
    m_sim->control().run([&](sim::PlatformSimulator& s) { total = s.totalRequestCount(); });
    return total;
}

QString HubRig::bodyMember(const sim::SimRequest& request, const char* key)
{
    // With exceptions turned off, a malformed body parses to a discarded value, which is no object
    // and so gives "".
    const nlohmann::json body =
        nlohmann::json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
    if (!body.is_object() || !body.contains(key))
        return {};
    // Text comes back without quotes and other values as JSON, so the number 3 and the text "3"
    // read alike.
    return QString::fromStdString(body[key].is_string() ? body[key].get<std::string>() : body[key].dump());
}

} // namespace vantorel::testing
