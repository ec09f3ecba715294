#include "transport/request_context.h"

namespace vantorel {

void AbortSignal::fire()
{
    if (m_fired)
        return;
    m_fired = true;
    emit fired();
}

AbortTrigger::AbortTrigger()
    : m_signal(std::make_shared<AbortSignal>())
{ }

RequestContext RequestContext::withAbortTrigger(AbortTrigger trigger) const
{
    RequestContext inner = *this;
    inner.m_abortTrigger = std::move(trigger);
    return inner;
}

std::optional<std::optional<QString>> RequestContext::mapClientOverride(quint64 clientKey) const
{
    for (const auto& [key, clientId] : m_mapClients) {
        if (key == clientKey)
            return clientId;
    }
    return std::nullopt;
}

RequestContext RequestContext::withMapClientOverride(quint64 clientKey, std::optional<QString> clientId) const
{
    RequestContext inner = *this;
    inner.m_mapClients.removeIf([clientKey](const auto& entry) { return entry.first == clientKey; });
    inner.m_mapClients.append({clientKey, std::move(clientId)});
    return inner;
}

} // namespace vantorel
