#include "live_map/history_replay/history_split_controllers.h"

#include <algorithm>
#include <cmath>

namespace vantorel {

void HistoryMobileSplitController::resizeTo(double value)
{
    if (!std::isfinite(value))
        return;
    const double clamped = std::clamp(value, 0.0, 1.0);
    if (clamped == m_fraction)
        return;
    m_fraction = clamped;
    emit changed();
}

void HistoryMobileSplitController::ensureVisible(bool expanded)
{
    const double target = expanded ? 0.66 : 0.36;
    // A NaN fraction stays NaN here and is then ignored.
    resizeTo(std::isnan(m_fraction) ? m_fraction : std::max(m_fraction, target));
}

} // namespace vantorel
