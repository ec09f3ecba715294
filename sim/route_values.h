#pragma once

#include "sim/fleet.h"
#include "sim/http_message.h"
#include "sim/request_context.h"
#include "sim/sim_clock.h"

#include <QString>
#include <optional>
#include <string>
#include <variant>

namespace vantorel::sim {

/// Reading what clients send to the endpoints of routes_history, routes_stats and routes_media.
namespace route_values {

/// An id of 1 to `maxDigits` digits without a leading zero, at most `maximum`.
std::optional<qint64> id(const QString& text, int maxDigits = 10, qint64 maximum = 2147483647);
/// A UTC time as clients send the windows of histories ("…Z"), in ms since the epoch.
std::optional<qint64> utcTime(const QString& text);
/// A time with its offset ("…Z" or "…+10:00"), in ms since the epoch.
std::optional<qint64> offsetTime(const QString& text);
/// The request body as a JSON object, when it is declared and parses as one.
std::optional<nlohmann::json> jsonBody(const RequestContext& ctx);
/// The platform answers up to 92 days of history or activity in one window.
inline constexpr qint64 maxWindowMs = 92 * dayMs;

/// A time in ms since the epoch as ISO 8601 UTC, to the second ("…T08:30:00Z").
std::string isoSeconds(qint64 ms);
/// A time in ms since the epoch as ISO 8601 UTC with milliseconds.
std::string isoMs(qint64 ms);
/// A 400 reply with the platform's error shape.
SimResponse badRequest(const QString& sentence);
/// A refusal in the tools' shape, {"ok": false, "error": sentence}, with the given status.
SimResponse refusal(int status, const QString& sentence);

/// The asset of the "asset_id" query parameter, when it lies in the request's map scope;
/// otherwise the refusal to send (400 for a malformed id, 404 for an asset out of scope).
std::variant<const FleetAsset*, SimResponse> scopedAsset(const RequestContext& ctx, bool allClientsPath);

/// A reply that confirms the all-clients scope when the request asked for it.
SimResponse confirmScope(SimResponse response, const MapScope& scope);

} // namespace route_values
} // namespace vantorel::sim
