/*
 * Holds per-request settings as a value: the "with" methods return a changed copy and leave the
 * original alone. An AbortSignal emits fired() at most once.
 */
#include "live_map/request_context.h"

namespace vantorel {

void AbortSignal::fire()
{
    if (fired_)
        return;
    fired_ = true;
    emit fired();
}

AbortTrigger::AbortTrigger()
    : signal_(std::make_shared<AbortSignal>())
{
}

RequestContext RequestContext::withAbortTrigger(AbortTrigger trigger) const
{
    RequestContext inner = *this;
    inner.abortTrigger_ = std::move(trigger);
    return inner;
}

// The outer optional tells whether this key has an override; an inner empty one is an override
// that names no client.
std::optional<std::optional<QString>> RequestContext::mapClientOverride(quint64 clientKey) const
{
    for (const auto& [key, clientId] : mapClients_) {
        if (key == clientKey)
            return clientId;
    }
    return std::nullopt;
}

RequestContext RequestContext::withMapClientOverride(quint64 clientKey, std::optional<QString> clientId) const
{
    RequestContext inner = *this;
    // Dropping the old entry keeps one per key, so the lookup, which stops at its first match,
    // finds the newest.
    inner.mapClients_.removeIf([clientKey](const auto& entry) { return entry.first == clientKey; });
    inner.mapClients_.append({clientKey, std::move(clientId)});
    return inner;
}

} // namespace vantorel
