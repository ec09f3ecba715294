#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantorel::sim {

class Fleet;

/// One geofence circle of a client, standalone or owned by one alert.
struct SimGeofence
{
    int id = 0;
    int clientId = 0;
    QString name;
    double latitude = 0;
    double longitude = 0;
    int radius = 0;
    std::optional<int> alertId; // the owning alert
};

/// One geofence alert: who hears of which assets entering or leaving which circles.
struct SimGeofenceAlert
{
    int id = 0;
    int clientId = 0;
    QString name;
    QStringList emails;
    QList<int> clients, customers, sites, assets;
    QList<int> linkedGeofences; // standalone circles it watches without owning them
};

/// The geofences and alerts the map tools edit, made from the fleet's sites on first use.
class MapToolsLedger
{
public:
    void seed(const Fleet& fleet);

    QList<SimGeofence>& geofences() { return m_geofences; }
    QList<SimGeofenceAlert>& alerts() { return m_alerts; }
    SimGeofence* geofence(int id);
    SimGeofenceAlert* alert(int id);
    int nextId() { return m_nextId++; }

    /// How many alerts link a standalone circle.
    int linkedCount(int geofenceId) const;
    int zoneCount(const SimGeofenceAlert& alert) const;
    void removeGeofence(int id);
    void removeAlert(int id);

    /// On, the geofence and alert lists also carry entries whose ids are no ids (a path, a line
    /// feed at the end), as a compromised or broken platform might send.
    bool hostileIds = false;
    /// Writes received on the geofence and alert endpoints, refused ones included.
    int writes = 0;

private:
    bool m_seeded = false;
    QList<SimGeofence> m_geofences;
    QList<SimGeofenceAlert> m_alerts;
    int m_nextId = 9001;
};

} // namespace vantorel::sim
