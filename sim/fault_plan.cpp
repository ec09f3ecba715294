#include "sim/fault_plan.h"

#include <stdexcept>

namespace vantorel::sim {

void FaultPlan::add(const FaultRule& rule)
{
    if (!rule.path.startsWith(QLatin1Char('/')))
        throw std::invalid_argument("a fault path starts with /");
    if (rule.remaining == 0 || rule.remaining < -1)
        throw std::invalid_argument("a fault applies to at least one request");
    if (rule.kind == FaultRule::Kind::Fail && (rule.status < 100 || rule.status > 599))
        throw std::invalid_argument("a failing status is between 100 and 599");
    m_rules.append(rule);
}

std::optional<FaultRule> FaultPlan::take(const QString& path)
{
    for (int i = 0; i < m_rules.size(); ++i) {
        FaultRule& rule = m_rules[i];
        if (rule.path != path)
            continue;
        const FaultRule used = rule;
        if (rule.remaining > 0 && --rule.remaining == 0)
            m_rules.removeAt(i);
        return used;
    }
    return std::nullopt;
}

} // namespace vantorel::sim
