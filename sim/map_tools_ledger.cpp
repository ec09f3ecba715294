/*
 * Holds the geofence circles and their alerts, which seed makes once from the fleet's sites. Both
 * kinds take their ids from one counter, so no circle made here shares an id with an alert. A
 * circle belongs to an alert through its own alertId, while an alert watches standalone circles
 * through linkedGeofences. The counts read both relations, and the removals keep them up to date.
 */
#include "sim/map_tools_ledger.h"

#include "sim/fleet.h"

#include <algorithm>

namespace vantorel::sim {

void MapToolsLedger::seed(const Fleet& fleet)
{
    // Later calls change nothing, so edits and removals made since the first one are kept.
    if (m_seeded)
        return;
    m_seeded = true;
    // Each client's first site gets a yard circle watched by an alert; every other site a
    // standalone circle.
    QList<int> alerted;
    for (const FleetSite& site : fleet.sites()) {
        SimGeofence zone;
        zone.id = nextId();
        zone.clientId = site.clientId;
        zone.name = site.name + QStringLiteral(" yard");
        zone.latitude = site.latitude;
        zone.longitude = site.longitude;
        // Gives 250, 375, 500 or 625. The first circle has id 9001, which leaves 1 when divided by
        // 4, so its radius is 375.
        zone.radius = 250 + (zone.id % 4) * 125;
        if (!alerted.contains(site.clientId)) {
            alerted.append(site.clientId);
            SimGeofenceAlert alert;
            alert.id = nextId();
            alert.clientId = site.clientId;
            alert.name = site.name + QStringLiteral(" arrivals");
            alert.emails = {QStringLiteral("dispatch@demo.vantorel.test")};
            alert.clients = {site.clientId};
            zone.alertId = alert.id;
            m_alerts.append(alert);
        } else if (!m_alerts.isEmpty() && m_alerts.last().clientId == site.clientId) {
            m_alerts.last().linkedGeofences.append(zone.id);
        }
        m_geofences.append(zone);
    }
}

// The pointer leads into the list, so it must not be used after circles are added or removed. An
// unknown id gives null.
SimGeofence* MapToolsLedger::geofence(int id)
{
    const auto found =
        std::find_if(m_geofences.begin(), m_geofences.end(), [id](const SimGeofence& g) { return g.id == id; });
    return found == m_geofences.end() ? nullptr : &*found;
}

SimGeofenceAlert* MapToolsLedger::alert(int id)
{
    const auto found =
        std::find_if(m_alerts.begin(), m_alerts.end(), [id](const SimGeofenceAlert& a) { return a.id == id; });
    return found == m_alerts.end() ? nullptr : &*found;
}

int MapToolsLedger::linkedCount(int geofenceId) const
{
    return int(std::count_if(m_alerts.begin(), m_alerts.end(), [geofenceId](const SimGeofenceAlert& a) {
        return a.linkedGeofences.contains(geofenceId);
    }));
}

int MapToolsLedger::zoneCount(const SimGeofenceAlert& alert) const
{
    // A client with three sites in a row starts with one owned and two linked circles, which makes
    // 3.
    const auto owned = std::count_if(m_geofences.begin(), m_geofences.end(),
                                     [&alert](const SimGeofence& g) { return g.alertId == alert.id; });
    return int(owned) + int(alert.linkedGeofences.size());
}

void MapToolsLedger::removeGeofence(int id)
{
    m_geofences.removeIf([id](const SimGeofence& g) { return g.id == id; });
    // Without this the alerts would go on counting the removed circle in zoneCount.
    for (SimGeofenceAlert& alert : m_alerts)
        alert.linkedGeofences.removeAll(id);
}

void MapToolsLedger::removeAlert(int id)
{
    // Owned circles go with their alert; linked standalone ones stay.
    m_geofences.removeIf([id](const SimGeofence& g) { return g.alertId == id; });
    m_alerts.removeIf([id](const SimGeofenceAlert& a) { return a.id == id; });
}

} // namespace vantorel::sim
