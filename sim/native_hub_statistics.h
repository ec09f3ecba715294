#pragma once

#include "sim/http_message.h"
#include "sim/native_hub_ledger.h"
#include "sim/request_context.h"

#include <nlohmann/json.hpp>
#include <variant>

namespace vantorel::sim {

/// The alert statistics that GET "/native-hub/alert-statistics/" answers for the account's
/// inbox event of "event_id": every count (daily, hours, weekdays, heatmap, repeats,
/// engagement, delivery) is made from one list of the rule's firings, so all of them agree,
/// unless the ledger's switch breaks one rule. The body without its envelope, or the refusal.
std::variant<nlohmann::ordered_json, SimResponse> alertStatistics(RequestContext& ctx, NativeHubLedger& ledger);

} // namespace vantorel::sim
