#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace vantorel::sim {

class PlatformSimulator;

/// Switches of the account preference endpoint, for tests; call them on the simulator's thread
/// (SimControl::run).
namespace preference_sync {

/// Off, a client's own acknowledged writes are left out of the entries it pulls.
void setEcho(PlatformSimulator& sim, bool on);
/// The account can no longer use the item ("kind|key"): pulls list it as unavailable and
/// uploads to it are rejected.
void markUnavailable(PlatformSimulator& sim, int websiteUserId, const std::string& kind, const std::string& key);
/// Stores an item as another device wrote it, whatever its value, at the next revision.
void storeUnchecked(PlatformSimulator& sim, int websiteUserId, const std::string& kind, const std::string& key,
                    const nlohmann::json& value);
/// The revision the account holds for an item; 0 without one.
long long revisionOf(PlatformSimulator& sim, int websiteUserId, const std::string& kind, const std::string& key);

} // namespace preference_sync
} // namespace vantorel::sim
