#pragma once

#include "sim/asset_json.h"
#include "sim/fleet.h"
#include "sim/road_network.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <vector>

namespace vantorel::sim {

/// One tracker record of a recorded history, kept small: a long history holds hundreds of
/// thousands of them.
struct RecordedPoint
{
    qint64 ms = 0;
    double latitude = 0;
    double longitude = 0;
    double odometerKm = 0;
    float speedKmh = 0;
    float heading = 0;
    float limitKmh = 0;
    quint32 runSeconds = 0;
    qint16 event = -1; // event code, -1 for none
    bool ignition = false;
    bool moving = false;
    bool positioned = true; // false: the feature has no geometry
    bool fix = true;        // false: "fix_status" 1
};

/// A CAN record: fuel level and engine speed.
struct RecordedCan
{
    qint64 ms = 0;
    double fuelPct = 0;
    int rpm = 0;
};

/// What a reply carries beyond the tracker's usual fields; nothing unless a test asks.
struct RecordedReadings
{
    /// The voltages (the external one in millivolts), temperature, altitude and signal; a nested
    /// "io" object, in one record of 500 nested deeper than a column path may reach; in one
    /// record of 7 a device time without a zone.
    bool trackerFields = false;
    /// Decoded CAN fields beyond fuel and engine speed: a coolant temperature written as text,
    /// with now and then a no-data word or the -273 °C code, and a fault code; one record of 4
    /// has its decoded fields as JSON text.
    bool canFields = false;
    /// The fuel level in litres beside the percentage ("Fuel Level (L)"), of a 400-litre tank.
    bool fuelLitres = false;
};

/// A drive from an ignition on to its ignition off.
struct RecordedTrip
{
    int first = 0; // indexes into the points
    int last = 0;
    double distanceKm = 0;
    float maxSpeedKmh = 0;
};

struct RecordedSignIn
{
    qint64 ms = 0;
    int number = 0;
};

/// The recorded history of one asset: a working life on the city's roads, deterministic for the
/// asset and the first day, in time order. Two crews work each day, parked over midnight and at
/// the changeover, so 92 days hold about 790,000 records; each trip drives from an ignition on
/// (code 1) and a movement start (16) along the roads at about their limits, with
/// stretches of speeding (51), traffic halts, tunnels without a position and places without a
/// fix, to a stop inside the idle radius, idling or parked with the ignition off (20, 3). The
/// tracker's odometer and run-time counters rise with it; CAN records report the fuel, which a
/// refuel fills again; each shift begins with an operator's pre-start sign-in.
class RecordedHistory
{
public:
    /// What a recording is made of, in time order.
    struct Parts
    {
        std::vector<RecordedPoint> points;
        std::vector<RecordedCan> can;
        std::vector<RecordedTrip> trips;
        std::vector<RecordedSignIn> signIns;
    };

    /// `days` whole local days (UTC+10) ending with the day of `nowMs`.
    static RecordedHistory generate(const RoadNetwork& roads, const FleetAsset& asset, qint64 nowMs, int days);

    const Parts& parts() const { return m_parts; }
    qint64 startMs() const { return m_startMs; }

    /// The "/map-view/trips/" reply for start..end (ends included), written as text: a long
    /// window is too large to build as a tree first. Each record reads the tracker's `wires`.
    QByteArray reply(int assetId, qint64 startMs, qint64 endMs, const QString& address,
                     const std::vector<AnalogueWire>& wires = {}, const RecordedReadings& readings = {}) const;
    /// The same text in the pieces it is written in, in order: a long window's reply goes out
    /// piece by piece, never joined.
    std::vector<QByteArray> replyPieces(int assetId, qint64 startMs, qint64 endMs, const QString& address,
                                        const std::vector<AnalogueWire>& wires = {},
                                        const RecordedReadings& readings = {}) const;
    /// The analysis section `name` ("trips", "speeding", "driver_behaviour") of start..end.
    nlohmann::json section(const QString& name, qint64 startMs, qint64 endMs, double limitKmh) const;

    /// The shift's sign-in that the pre-start `prestartId` of this history signed in, or none.
    const RecordedSignIn* signInOf(qint64 prestartId) const;

    /// The operators' names, as the platform sends them (with HTML entities).
    static const QList<QByteArray>& operatorNames();

private:
    std::pair<int, int> span(qint64 startMs, qint64 endMs) const;

    Parts m_parts;
    qint64 m_startMs = 0;
    int m_assetId = 0;
};

/// The asset whose history reaches back the full 92 days: the first asset of the first client
/// whose tracker has reported.
int longHistoryAssetId(const Fleet& fleet);

} // namespace vantorel::sim
