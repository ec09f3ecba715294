#pragma once

#include "sim/fleet.h"
#include "sim/sim_clock.h"
#include "sim/sim_random.h"

#include <QList>
#include <vector>

namespace vantorel::sim {

/// Moves the fleet one stream interval at a time. Each tracker reports on its own schedule,
/// so a tick touches only the assets that report on it, which keeps large fleets cheap.
class FleetMotion
{
public:
    FleetMotion(Fleet& fleet, const SimClock& clock, int tickMs, quint32 seed);

    /// Runs one interval and returns the ids of the assets whose record changed, in order.
    QList<int> tick();
    int ticks() const { return m_tick; }
    int tickMs() const { return m_tickMs; }

    /// Queues an immobiliser command; the tracker confirms it two intervals later.
    void sendCommand(FleetAsset& asset, int command);

private:
    void schedule(int assetIndex, int inTicks);
    void report(FleetAsset& a, QList<int>& changed);
    void advance(FleetAsset& a, double seconds);
    void startDriving(FleetAsset& a);
    int intervalFor(const FleetAsset& a);

    Fleet& m_fleet;
    const SimClock& m_clock;
    int m_tickMs;
    int m_tick = 0;
    SimRandom m_rng;
    std::vector<std::vector<int>> m_wheel;
    QList<int> m_pendingCommands; // asset ids
};

} // namespace vantorel::sim
