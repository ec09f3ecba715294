#include "sim/asset_json.h"

#include "sim/asset_control_ledger.h"

#include <QDateTime>
#include <cmath>

namespace vantorel::sim {
namespace {

std::string str(const QString& s)
{
    return s.toStdString();
}

nlohmann::json textOrNull(const QString& s)
{
    return s.isEmpty() ? nlohmann::json(nullptr) : nlohmann::json(str(s));
}

double round6(double v)
{
    return std::round(v * 1e6) / 1e6;
}
double round1(double v)
{
    return std::round(v * 10) / 10;
}

// Which analogue inputs a tracker has wired: heavy vehicles carry a cargo sensor (temperature on
// input 2, humidity on input 3), machines a pressure sender on input 1 with no sensor set up.
enum class AnalogueFit {
    None,
    CargoSensor,
    PressureSender
};

AnalogueFit analogueFit(const FleetAsset& a, const FleetCategory* cat)
{
    if (!a.hasTracker || !cat)
        return AnalogueFit::None;
    if (cat->kind == FleetCategory::Kind::Vehicle && cat->id == 2)
        return AnalogueFit::CargoSensor;
    if (cat->kind == FleetCategory::Kind::Machine)
        return AnalogueFit::PressureSender;
    return AnalogueFit::None;
}

} // namespace

std::string AssetJson::isoTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate).toStdString();
}

nlohmann::json AssetJson::status(const FleetAsset& a) const
{
    const StatusCode s = m_fleet.statusOf(a);
    return nlohmann::json::array({statusWireCode(s), statusColourKey(s)});
}

nlohmann::json AssetJson::location(const FleetAsset& a) const
{
    if (!a.hasLocation())
        return nullptr;
    const bool ignition = a.ignitionOn();
    nlohmann::json j = {
        {"latitude", round6(a.latitude)},
        {"longitude", round6(a.longitude)},
        {"heading", int(std::lround(a.heading)) % 360},
        {"speed", a.moving() ? round1(a.speedKmh) : 0.0},
        {"record_time", isoTime(a.recordMs)},
        {"record_time_device", isoTime(a.recordMs)},
        {"receive_time", isoTime(a.receiveMs)},
        {"address", str(m_fleet.address(a))},
        {"ignition_input_status", ignition ? 1 : 0},
        {"movement_trip_status", a.moving() ? 1 : 0},
        {"output_1_status", a.immobilised ? 1 : 0},
        {"external_voltage", round1(a.batteryV)},
        {"satellites", a.moving() ? 11 : 9},
    };
    for (const AnalogueWire& wire : analogueWires(a))
        j["analogue_input_" + std::to_string(wire.input)] =
            analogueReading(a.id, wire, qint64(a.engineHours * 60));
    return j;
}

std::vector<AnalogueWire> AssetJson::analogueWires(const FleetAsset& a) const
{
    switch (analogueFit(a, m_fleet.category(a.categoryId))) {
    case AnalogueFit::CargoSensor:
        return {{2, 2.5, 30}, {3, 62, 150}};
    case AnalogueFit::PressureSender:
        return {{1, 3.5, 40}};
    case AnalogueFit::None:
        break;
    }
    return {};
}

double AssetJson::analogueReading(int assetId, const AnalogueWire& wire, qint64 engineMinutes)
{
    return round1(wire.base + double((qint64(assetId) * 37 + engineMinutes) % wire.span) / 10);
}

nlohmann::json AssetJson::beacons(const FleetAsset& a) const
{
    nlohmann::json list = nlohmann::json::array();
    for (int index : a.tagIndexes) {
        const FleetTag& t = m_fleet.tags()[index];
        nlohmann::json tag = {{"id", t.id}, {"asset_id", t.assetId}, {"name", str(t.name)}};
        nlohmann::json readers = nlohmann::json::array();
        if (t.readerAssetId != 0) {
            const FleetAsset* reader = m_fleet.asset(t.readerAssetId);
            const std::string observed = isoTime(t.observedMs);
            readers.push_back({{"asset_id", t.readerAssetId},
                               {"name", reader ? str(m_fleet.assetName(*reader)) : std::string()},
                               {"observed_at", observed},
                               {"rssi_dbm", t.rssiDbm}});
            tag["position"] = {
                {"latitude", round6(t.latitude)}, {"longitude", round6(t.longitude)}, {"observed_at", observed}};
        }
        tag["readers"] = readers;
        list.push_back(tag);
    }
    return list;
}

QList<const FleetCategory*> AssetJson::categories(const FleetAsset& a) const
{
    // What asset control changed is what the fleet endpoints serve.
    const AssetControlRecord* record = m_ledger ? m_ledger->find(a) : nullptr;
    const QList<int> ids = record ? record->categoryIds : QList<int>{a.categoryId};
    QList<const FleetCategory*> found;
    for (const int id : ids)
        if (const FleetCategory* category = m_fleet.category(id))
            found.append(category);
    return found;
}

nlohmann::json AssetJson::full(const FleetAsset& a) const
{
    const FleetClient* client = m_fleet.client(a.clientId);
    const FleetSite* site = m_fleet.site(a.siteId);
    const FleetCategory* cat = m_fleet.category(a.categoryId);
    const QString name = m_fleet.assetName(a);
    const QString rego = m_fleet.registration(a);
    const QString vin = m_fleet.vin(a);
    const QList<const FleetCategory*> assigned = categories(a);
    nlohmann::json categoryList = nlohmann::json::array();
    for (const FleetCategory* category : assigned)
        categoryList.push_back({{"id", category->id}, {"name", str(category->name)}});
    nlohmann::json j = {
        {"id", a.id},
        {"asset_id", a.id},
        {"name", str(name)},
        {"reference", str(m_fleet.assetReference(a))},
        {"serial_number", str(m_fleet.trackerSerial(a))},
        {"device_serial_number", str(m_fleet.trackerSerial(a))},
        {"imei", textOrNull(m_fleet.imei(a))},
        {"registration", textOrNull(rego)},
        {"vin", textOrNull(vin)},
        {"client_id", a.clientId},
        {"client_name", client ? str(client->name) : std::string()},
        {"customer_name", client ? str(client->customerName) : std::string()},
        {"site_id", site ? nlohmann::json(site->id) : nlohmann::json(nullptr)},
        {"site_name", site ? str(site->name) : std::string()},
        {"category_name", assigned.isEmpty() ? std::string() : str(assigned.first()->name)},
        {"categories", categoryList},
        {"status", status(a)},
        {"model", a.hasTracker ? nlohmann::json("VT-4G") : nlohmann::json("no_tracker")},
        {"image_main_url", nullptr},
        {"immobiliser_fitted", a.immobiliserFitted},
        {"bluetooth_reader_capable", a.readerCapable},
        {"bluetooth_reader_has_history", a.readerCapable},
        {"bluetooth_beacons", beacons(a)},
        {"manufacturer_details",
         {{"make", str(m_fleet.make(a))},
          {"model", str(m_fleet.model(a))},
          {"year", m_fleet.year(a)},
          {"registration", textOrNull(rego)},
          {"vin", textOrNull(vin)},
          {"serial_number", nullptr}}},
        {"location", location(a)},
    };
    if (a.hasTracker && cat && cat->kind != FleetCategory::Kind::Towed) {
        j["canbus_counters"] = {{"Engine_Hours", round1(a.engineHours)}, {"Fuel_Level", round1(a.fuelPct)}};
        if (a.odometerKm > 0)
            j["canbus_counters"]["Total_Mileage"] = std::round(a.odometerKm);
        // The tracker's own meters: hour meter 1 counts ignition time.
        j["hour_meter"] = {{"hour_meter_1", round1(a.engineHours)}, {"hour_meter_1_name", "0"}};
        if (a.odometerKm > 0)
            j["odometer"] = {{"odometer_1", std::round(a.odometerKm)}};
    }
    switch (analogueFit(a, cat)) {
    case AnalogueFit::CargoSensor:
        j["analogue_inputs"] = {{"sensor_1_name", "Cargo"}, {"sensor_1_input_1", "2"}, {"sensor_1_input_2", "3"}};
        break;
    case AnalogueFit::PressureSender:
        j["analogue_inputs"] = {{"sensor_1_name", ""}, {"sensor_1_input_1", "0"}, {"sensor_1_input_2", "0"}};
        break;
    case AnalogueFit::None:
        break;
    }
    return j;
}

nlohmann::json AssetJson::partial(const FleetAsset& a) const
{
    nlohmann::json j = {{"status", status(a)}};
    if (a.hasLocation())
        j["location"] = location(a);
    if (!a.tagIndexes.isEmpty())
        j["bluetooth_beacons"] = beacons(a);
    return j;
}

} // namespace vantorel::sim
