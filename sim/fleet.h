#pragma once

#include "sim/road_network.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <vector>

namespace vantorel::sim {

/// A customer account of the platform whose assets a user may see.
struct FleetClient
{
    int id = 0;
    QString name;
    QString customerName;
    QString code; // short reference prefix, "HLC"
};

/// A depot or yard of a client; parked assets sit near one.
struct FleetSite
{
    int id = 0;
    int clientId = 0;
    QString name;
    double latitude = 0;
    double longitude = 0;
    int node = 0; // nearest road junction
};

/// An asset category with how its members move.
struct FleetCategory
{
    enum class Kind {
        Vehicle,
        Machine,
        Towed,
        Tool
    };
    int id = 0;
    QString name;
    Kind kind = Kind::Vehicle;
    double maxKmh = 0;
};

/// The statuses of the platform's status table, in its order.
enum class StatusCode : quint8 {
    Normal,
    Active,
    Transporting,
    Immobilised,
    NoComms24Hours,
    NoComms72Hours,
    PreStartedInUse,
    PreStartedStd,
    PreStartFailed,
    PreStartImbActive,
    PreStarted,
    PreStartBreach,
    ServiceDue,
    ServiceOverdue,
    ServiceNotRequired,
    Unknown
};
constexpr int StatusCount = 16;
const char* statusWireCode(StatusCode s);
const char* statusColourKey(StatusCode s);

/// What an asset is doing right now.
enum class Activity : quint8 {
    Driving,      // ignition on, moving along roads
    Stopped,      // ignition on, standing (traffic, loading)
    Parked,       // ignition off
    Transported,  // moving with ignition off, on a truck or towed
    Silent,       // tracker has stopped reporting for a while
    NoComms24,    // last heard more than a day ago
    NoComms72,    // last heard more than three days ago
    NeverReported // tracker fitted, nothing received yet
};

/// One Bluetooth tag fixed to an asset, seen by reader-equipped vehicles.
struct FleetTag
{
    int id = 0;
    int assetId = 0;
    QString name;
    int readerAssetId = 0; // the vehicle that saw it last, 0 when never seen
    qint64 observedMs = 0;
    int rssiDbm = -70;
    double latitude = 0;
    double longitude = 0;
};

/// One asset of the demo fleet. Kept small: names and identifiers are derived from the id.
struct FleetAsset
{
    int id = 0;
    int clientId = 0;
    int siteId = 0;
    int categoryId = 0;
    int number = 0;                              // per-client running number in its references
    StatusCode fixedStatus = StatusCode::Normal; // pre-start and service statuses the platform assigns
    bool hasFixedStatus = false;
    Activity activity = Activity::Parked;
    Activity silentResume = Activity::Parked; // what a silent tracker was doing when it went quiet
    bool hasTracker = true;
    bool immobiliserFitted = false;
    bool immobilised = false;
    bool readerCapable = false;
    int pendingCommand = 0; // 0 none, 1 immobilise, 2 mobilise
    int pendingTicks = 0;
    bool failNextCommand = false;
    double latitude = 0;
    double longitude = 0;
    double heading = 0;
    double speedKmh = 0;
    double cruiseKmh = 0;
    int edge = -1;
    double edgePosM = 0;
    qint64 recordMs = 0;
    qint64 receiveMs = 0;
    int lastReportTick = 0;
    int modeReportsLeft = 0;
    double fuelPct = 60;
    double engineHours = 0;
    double odometerKm = 0;
    double batteryV = 12.6;
    qint64 idleSinceMs = 0;  // when it last stood with the ignition on; 0 when not known
    QList<int> tagIndexes;   // into Fleet::tags()
    QList<int> carriedTools; // asset ids of tool assets whose tags this reader sees

    /// What the platform last heard it doing (a silent tracker still shows its last report).
    Activity reported() const { return activity == Activity::Silent ? silentResume : activity; }
    bool ignitionOn() const { return reported() == Activity::Driving || reported() == Activity::Stopped; }
    bool moving() const { return reported() == Activity::Driving || reported() == Activity::Transported; }
    bool hasLocation() const { return hasTracker && activity != Activity::NeverReported; }
};

/// The demo fleet: clients, sites, categories and assets around the city, generated from a seed.
class Fleet
{
public:
    /// Builds the fleet from the fleet data file; `count` assets, deterministic for `seed`.
    static Fleet generate(const QByteArray& fleetJson, int count, quint32 seed, qint64 nowMs);

    const QList<FleetClient>& clients() const { return m_clients; }
    const QList<FleetSite>& sites() const { return m_sites; }
    const QList<FleetCategory>& categories() const { return m_categories; }
    std::vector<FleetAsset>& assets() { return m_assets; }
    const std::vector<FleetAsset>& assets() const { return m_assets; }
    QList<FleetTag>& tags() { return m_tags; }
    const QList<FleetTag>& tags() const { return m_tags; }
    const RoadNetwork& roads() const { return m_roads; }

    FleetAsset* asset(int id);
    const FleetAsset* asset(int id) const;
    const FleetClient* client(int id) const;
    const FleetSite* site(int id) const;
    const FleetCategory* category(int id) const;

    /// The status the platform shows for the asset now.
    StatusCode statusOf(const FleetAsset& a) const;
    QString assetName(const FleetAsset& a) const;
    QString assetReference(const FleetAsset& a) const;
    QString registration(const FleetAsset& a) const;  // empty for machines and tools
    QString trackerSerial(const FleetAsset& a) const; // empty without a tracker
    QString imei(const FleetAsset& a) const;
    QString vin(const FleetAsset& a) const;
    QString address(const FleetAsset& a) const;
    QString make(const FleetAsset& a) const;
    QString model(const FleetAsset& a) const;
    int year(const FleetAsset& a) const;

private:
    QList<FleetClient> m_clients;
    QList<FleetSite> m_sites;
    QList<FleetCategory> m_categories;
    std::vector<FleetAsset> m_assets;
    QList<FleetTag> m_tags;
    QHash<int, int> m_assetIndex;
    RoadNetwork m_roads;
};

} // namespace vantorel::sim
