/*
 * Simulates tracker reports with a timing wheel, in which each slot holds the assets due on one
 * tick. tick() empties the current slot, has report() settle the time since the asset's last
 * report (position, fuel, hours, change of activity) and files the asset in a later slot. Commands
 * from sendCommand() are applied after that tick's reports, so they have the last word on an
 * asset's state. Assets are changed in place in the shared Fleet, and the wheel stores positions
 * in its asset vector, so that vector must not be reordered or shortened while this object is in
 * use.
 */
#include "sim/fleet_motion.h"

#include <algorithm>

namespace vantorel::sim {
namespace {

// Delays must stay below this, since a slot cannot tell one turn of the wheel from the next; the
// intervals drawn here reach 300 ticks at most.
constexpr int WheelSize = 1024;

} // namespace

FleetMotion::FleetMotion(Fleet& fleet, const SimClock& clock, int tickMs, quint32 seed)
    : m_fleet(fleet)
    , m_clock(clock)
    , m_tickMs(std::max(1, tickMs))
    , m_rng(quint64(seed) ^ 0x70c4ULL)
    , m_wheel(WheelSize)
{
    // Assets that start silent, long out of contact or never heard get no slot, so no report ever
    // comes from them.
    auto& assets = m_fleet.assets();
    for (int i = 0; i < int(assets.size()); ++i) {
        FleetAsset& a = assets[size_t(i)];
        a.lastReportTick = 0;
        if (a.hasTracker
            && (a.activity == Activity::Driving || a.activity == Activity::Transported
                || a.activity == Activity::Stopped || a.activity == Activity::Parked))
            schedule(i, 1 + m_rng.below(intervalFor(a))); // spread the first reports
    }
}

int FleetMotion::intervalFor(const FleetAsset& a)
{
    switch (a.activity) {
    case Activity::Driving:
    case Activity::Transported:
        return m_rng.between(4, 12);
    case Activity::Stopped:
        return m_rng.between(8, 20);
    default:
        return m_rng.between(60, 240); // parked trackers send a heartbeat now and then
    }
}

void FleetMotion::schedule(int assetIndex, int inTicks)
{
    // A delay of 0 or 1024 would land in the slot tick() has just emptied and wait a whole turn.
    // At tick 1020, a delay of 10 goes to slot 6.
    inTicks = std::clamp(inTicks, 1, WheelSize - 1);
    m_wheel[size_t((m_tick + inTicks) % WheelSize)].push_back(assetIndex);
}

void FleetMotion::sendCommand(FleetAsset& asset, int command)
{
    // A second command before the confirmation replaces the first and restarts the count, while
    // the id stays queued once. Sent after tick 10, a command counts down to 1 in tick 11 and
    // takes effect in tick 12.
    asset.pendingCommand = command;
    asset.pendingTicks = 2;
    if (!m_pendingCommands.contains(asset.id))
        m_pendingCommands.append(asset.id);
}

QList<int> FleetMotion::tick()
{
    ++m_tick;
    QList<int> changed;
    auto& bucket = m_wheel[size_t(m_tick % WheelSize)];
    // Swapping leaves the slot empty for its next turn and gives the loop a list that schedule()
    // cannot disturb.
    std::vector<int> due;
    due.swap(bucket);
    auto& assets = m_fleet.assets();
    for (int index : due) {
        FleetAsset& a = assets[size_t(index)];
        report(a, changed);
        // For a silent asset modeReportsLeft is a delay in ticks, not a count of reports: 120
        // brings it back 120 ticks from now.
        if (a.activity != Activity::NoComms24 && a.activity != Activity::NoComms72)
            schedule(index, a.activity == Activity::Silent ? a.modeReportsLeft : intervalFor(a));
    }
    for (auto it = m_pendingCommands.begin(); it != m_pendingCommands.end();) {
        FleetAsset* a = m_fleet.asset(*it);
        if (!a || --a->pendingTicks > 0) {
            ++it;
            continue;
        }
        if (a->pendingCommand == 1) {
            a->immobilised = true;
            // moving() looks through silence, so a vehicle that went quiet while driving is parked
            // too and does not drive on when its slot comes up.
            if (a->moving() || a->activity == Activity::Stopped)
                a->activity = Activity::Parked;
            a->speedKmh = 0;
        } else if (a->pendingCommand == 2) {
            a->immobilised = false;
        }
        a->pendingCommand = 0;
        a->recordMs = m_clock.nowMs() - 400;
        a->receiveMs = m_clock.nowMs();
        if (!changed.contains(a->id))
            changed.append(a->id);
        it = m_pendingCommands.erase(it);
    }
    return changed;
}

// Puts the asset at the start of a random road leaving the nearest junction. If none leaves it,
// edge stays negative and advance() does not move the asset.
void FleetMotion::startDriving(FleetAsset& a)
{
    const RoadNetwork& roads = m_fleet.roads();
    const int node = roads.nearestNode(a.latitude, a.longitude);
    const auto& out = roads.nodes()[node].outEdges;
    if (out.isEmpty())
        return;
    a.edge = out[m_rng.below(int(out.size()))];
    a.edgePosM = 0;
}

void FleetMotion::advance(FleetAsset& a, double seconds)
{
    const RoadNetwork& roads = m_fleet.roads();
    if (a.edge < 0)
        startDriving(a);
    if (a.edge < 0)
        return;
    double remaining = a.speedKmh / 3.6 * seconds;
    // At 36 km/h, 10 seconds give 100 m; with 60 m left on this road, 40 m carry over to the next.
    // The cap ends the walk even if zero-length roads use up no distance, and drops what remains
    // after 64 roads.
    for (int guard = 0; guard < 64 && remaining > 0; ++guard) {
        const RoadEdge& e = roads.edges()[a.edge];
        const double left = e.lengthM - a.edgePosM;
        if (remaining < left) {
            a.edgePosM += remaining;
            break;
        }
        remaining -= left;
        const auto& out = roads.nodes()[e.to].outEdges;
        // Turning straight back is a last resort, taken only where no other road leaves the
        // junction.
        QList<int> choices;
        for (int next : out)
            if (roads.edges()[next].to != e.from)
                choices.append(next);
        if (choices.isEmpty())
            choices = out;
        a.edge = choices[m_rng.below(int(choices.size()))];
        a.edgePosM = 0;
    }
    const RoadEdge& e = roads.edges()[a.edge];
    roads.pointOnEdge(a.edge, a.edgePosM, a.latitude, a.longitude);
    a.heading = e.bearingDeg;
    // This speed sets the distance covered by the next report: a cruise of 80 under a limit of 50
    // gives 39 to 50 km/h.
    a.speedKmh = std::min(a.cruiseKmh, e.limitKmh) * m_rng.range(0.78, 1.0);
}

void FleetMotion::report(FleetAsset& a, QList<int>& changed)
{
    const Activity before = a.activity;
    const int elapsedTicks = std::max(1, m_tick - a.lastReportTick);
    a.lastReportTick = m_tick;
    const double seconds = double(elapsedTicks) * m_tickMs / 1000.0;
    const FleetCategory* cat = m_fleet.category(a.categoryId);
    const bool vehicle = cat && cat->kind == FleetCategory::Kind::Vehicle;

    if (a.activity == Activity::Silent) {
        // Back in coverage: it catches up with where it went meanwhile.
        a.activity = a.silentResume;
        if (a.moving())
            advance(a, seconds);
    } else if (a.moving()) {
        advance(a, seconds);
        a.odometerKm += a.speedKmh * seconds / 3600.0;
    }
    // Runs before the change of activity below, so the elapsed time is charged to what the asset
    // was doing until now.
    if (a.ignitionOn()) {
        a.engineHours += seconds / 3600.0;
        a.fuelPct = std::max(2.0, a.fuelPct - seconds * m_rng.range(0.0005, 0.003));
    }

    // Change of what it does, now and then.
    if (--a.modeReportsLeft <= 0) {
        // Vehicles go from parked to stopped to driving, then back to stopped or parked. Machines
        // alternate between parked and stopped, and an immobilised asset stays parked.
        switch (a.activity) {
        case Activity::Driving:
            if (m_rng.chance(0.2)) {
                a.activity = Activity::Parked;
                a.modeReportsLeft = m_rng.between(2, 8);
            } else {
                a.activity = Activity::Stopped;
                a.modeReportsLeft = m_rng.between(1, 3);
            }
            a.speedKmh = 0;
            break;
        case Activity::Stopped:
            if (vehicle && !a.immobilised) {
                a.activity = Activity::Driving;
                a.modeReportsLeft = m_rng.between(6, 30);
                if (a.edge < 0)
                    startDriving(a);
                a.speedKmh = std::min(a.cruiseKmh, 50.0) * m_rng.range(0.5, 0.9);
            } else {
                a.activity = Activity::Parked;
                a.modeReportsLeft = m_rng.between(2, 6);
            }
            break;
        case Activity::Parked:
            if (a.immobilised) {
                a.modeReportsLeft = m_rng.between(4, 10);
            } else if (vehicle) {
                a.activity = Activity::Stopped; // ignition on before it pulls away
                a.modeReportsLeft = 1;
            } else if (cat && cat->kind == FleetCategory::Kind::Machine) {
                a.activity = Activity::Stopped; // back at work
                a.modeReportsLeft = m_rng.between(4, 12);
            } else {
                a.modeReportsLeft = m_rng.between(4, 12);
            }
            break;
        case Activity::Transported:
            a.activity = Activity::Parked;
            a.speedKmh = 0;
            a.modeReportsLeft = m_rng.between(3, 10);
            break;
        default:
            break;
        }
    } else if (a.activity == Activity::Driving && m_rng.chance(0.006)) {
        // Out of coverage for a while: no reports until it is back.
        a.silentResume = a.activity;
        a.activity = Activity::Silent;
        a.modeReportsLeft = m_rng.between(30, 300);
    }

    if (a.activity == Activity::Silent)
        return; // the report that was due never arrives
    const qint64 now = m_clock.nowMs();
    a.recordMs = now - m_rng.between(100, 1500);
    // Set only on entering the stop, so later reports from the same standstill keep the time it
    // began.
    if (a.activity == Activity::Stopped && before != Activity::Stopped)
        a.idleSinceMs = a.recordMs;
    a.receiveMs = now;
    changed.append(a.id);
    // Tags of carried tools take this asset's position and record time, and the tool is listed as
    // changed although it sent no report itself.
    for (int toolId : std::as_const(a.carriedTools)) {
        FleetAsset* tool = m_fleet.asset(toolId);
        if (!tool)
            continue;
        for (int t : std::as_const(tool->tagIndexes)) {
            FleetTag& tag = m_fleet.tags()[t];
            tag.readerAssetId = a.id;
            tag.observedMs = a.recordMs;
            tag.latitude = a.latitude;
            tag.longitude = a.longitude;
            tag.rssiDbm = -45 - m_rng.below(40);
        }
        changed.append(toolId);
    }
}

} // namespace vantorel::sim
