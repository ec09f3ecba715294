// The simulator the hub's benchmarks share, and alerts in the reply's form made from its inbox.
#include "native_hub_bench.h"

#include "config.h"

#include <QCoro/QCoroTask>

#include <stdexcept>

namespace vantorel::bench {

// The order matters: the hub takes the client's api and the planner's id, so both are in place
// before it is made.
HubBenchSim::HubBenchSim()
{
    fixture.useAsAppPlatform();
    client = std::make_unique<testing::SimClient>(fixture, QStringLiteral("planner"));
    userId = QString::number(fixture.account(QStringLiteral("planner")).websiteUserId);
    hub = std::make_unique<NativeHubApi>(*client->api, userId);
}

HubBenchSim::~HubBenchSim()
{
    // The hub uses the client's api and goes first; both are gone before the override is cleared.
    hub.reset();
    client.reset();
    VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
}

namespace {
std::unique_ptr<HubBenchSim> sharedSim;
}

HubBenchSim& HubBenchSim::shared()
{
    if (!sharedSim)
        sharedSim = std::make_unique<HubBenchSim>();
    return *sharedSim;
}

void HubBenchSim::release()
{
    // Left to static destruction, the simulator would go only after main had returned and its
    // application object was gone.
    sharedSim.reset();
}

Json HubBenchSim::get(const QString& path, LiveMapApi::QueryItems query)
{
    return QCoro::waitFor(client->api->getJson(RequestContext(), path, std::move(query)));
}

Json inboxItemsJson(int newest, int count)
{
    // Fetched once per process and kept after release(), since this is a separate copy.
    static const Json samples = HubBenchSim::shared().get(QStringLiteral("/native-hub/inbox/"))["items"];
    if (samples.empty())
        throw std::runtime_error("the simulator's inbox is empty");
    Json items = Json::array();
    for (int n = 0; n < count; ++n) {
        // The samples repeat in turn while the ids count down: newest 1000000 and count 50 give
        // 1000000 to 999951.
        Json item = samples.at(std::size_t(n) % samples.size());
        const std::string id = std::to_string(newest - n);
        item["id"] = id;
        if (item.contains("stats_action") && item["stats_action"].is_object())
            item["stats_action"]["event_id"] = id;
        items.push_back(std::move(item));
    }
    return items;
}

Json inboxReplyJson(Json items, const QString& userId, bool more)
{
    // Read before the items are moved into the reply; for ids 1000000 to 999951 the next page
    // starts before "999951".
    const std::string last = items.empty() ? std::string() : items.back()["id"].get<std::string>();
    return {{"version", 1},
            {"website_user_id", userId.toStdString()},
            {"unread_count", 120},
            {"next_before", more ? Json(last) : Json()},
            {"supported_actions", {"read", "unread", "acknowledge", "unacknowledge", "snooze"}},
            {"items", std::move(items)}};
}

} // namespace vantorel::bench
