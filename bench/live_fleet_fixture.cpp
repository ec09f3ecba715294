/*
 * Makes repeatable fleet data and helps benchmarks feed it in. A full reply describes assets 1 to
 * count as they stood 30 seconds before startMs; numbered rounds of stream messages then update a
 * tenth of them at a time, at startMs or later, so every update is newer than the reply. Use the
 * same count for both, so that updates name assets the reply holds. Messages can be had as JSON or
 * already read on a pool thread, and coroutines can be driven to their end from plain code.
 */
#include "live_fleet_fixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThreadPool>

#include <future>
#include <memory>

namespace vantorel {

// The format has whole seconds only, so milliseconds are dropped; times a second apart, as the
// stream rounds are, stay distinct.
std::string isoAt(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate).toStdString();
}

// Draws two numbers from the generator, latitude first, so an asset's position depends on how many
// assets were made before it. The other varying fields come from the id: asset 5 gets client 2,
// site 13, category 6 and an immobiliser.
Json assetJson(int id, std::mt19937& random)
{
    std::uniform_real_distribution<double> offset(-0.2, 0.2);
    const std::string time = isoAt(startMs - 30000);
    return {{"id", id},
            {"asset_id", id},
            {"name", "Asset " + std::to_string(id)},
            {"reference", "HLC-" + std::to_string(id)},
            {"serial_number", "VT4G" + std::to_string(1000000 + id)},
            {"device_serial_number", "VT4G" + std::to_string(1000000 + id)},
            {"imei", "35" + std::to_string(1000000000000LL + id)},
            {"registration", "ABC" + std::to_string(id % 1000)},
            {"vin", "JTEBU5JR" + std::to_string(100000000 + id)},
            {"client_id", 1 + id % 4},
            {"client_name", "Harbourline Civil"},
            {"customer_name", "Harbourline Group"},
            {"site_id", 11 + id % 3},
            {"site_name", "Eagle Farm depot"},
            {"category_name", "Light vehicles"},
            {"categories", {{{"id", 1 + id % 6}, {"name", "Light vehicles"}}}},
            {"status", {"active", "green_flashing"}},
            {"model", "VT-4G"},
            {"image_main_url", nullptr},
            {"immobiliser_fitted", id % 5 == 0},
            {"bluetooth_reader_capable", id % 9 == 0},
            {"bluetooth_reader_has_history", false},
            {"bluetooth_beacons", Json::array()},
            {"manufacturer_details",
             {{"make", "Toyota"}, {"model", "Hilux"}, {"year", 2019}, {"registration", "ABC"}, {"vin", nullptr}}},
            {"location",
             {{"latitude", -27.47 + offset(random)},
              {"longitude", 153.02 + offset(random)},
              {"heading", id % 360},
              {"speed", 42.5},
              {"record_time", time},
              {"record_time_device", time},
              {"receive_time", time},
              {"address", "12 Kingsford Smith Dr, Hamilton"},
              {"ignition_input_status", 1},
              {"movement_trip_status", 1},
              {"output_1_status", 0},
              {"external_voltage", 13.8},
              {"satellites", 11}}},
            {"canbus_counters", {{"Engine_Hours", 1234.5}, {"Fuel_Level", 61.0}}}};
}

// The fixed seed gives the same positions on each run. Assets are joined as text, which keeps them
// in number order, where sorted keys would put 10 before 2. A count of 0 gives an empty object.
QByteArray fleetReply(int count)
{
    std::mt19937 random(7);
    std::string text = "{";
    for (int id = 1; id <= count; ++id) {
        if (id > 1)
            text += ',';
        text += '"' + std::to_string(id) + "\":" + assetJson(id, random).dump();
    }
    text += '}';
    return QByteArray::fromStdString(text);
}

// Holds only the fields that change, for one asset in ten.
Json streamMessage(int count, int round)
{
    Json message = Json::object();
    const std::string time = isoAt(startMs + round * 1000);
    // Round 3 updates assets 4, 14, 24 and so on, and ten rounds in a row reach each asset once.
    // If the first id is above count, the message is an empty object.
    for (int id = 1 + round % 10; id <= count; id += 10) {
        message[std::to_string(id)] = {{"status", {"transporting", "blue_flashing"}},
                                       {"location",
                                        {{"latitude", -27.4 - 0.0001 * round},
                                         {"longitude", 153.0 + 0.0001 * round},
                                         {"heading", (id + round) % 360},
                                         {"speed", 55.0},
                                         {"record_time", time},
                                         {"record_time_device", time},
                                         {"receive_time", time},
                                         {"ignition_input_status", 1},
                                         {"movement_trip_status", 1}}}};
    }
    return message;
}

// Blocks the caller until a thread of the global pool has built and read the message. Don't call
// it from that pool when no other thread is free, as it would wait for a task that cannot start.
LiveFleetMessage streamMessageReadOffThread(int count, int round, std::shared_ptr<const LiveFleetIndex> index)
{
    std::promise<LiveFleetMessage> read;
    std::future<LiveFleetMessage> message = read.get_future();
    // Capturing by reference works because the caller stays in message.get() until the value is
    // set, which keeps its locals and parameters alive; the index can be moved from, as the caller
    // doesn't use it again.
    QThreadPool::globalInstance()->start([&] {
        const QByteArray text = QByteArray::fromStdString(streamMessage(count, round).dump());
        LiveMapSocket::ReadFrame frame = LiveMapSocket::readFrame(text, LiveMapSocket::Frames::fleet, std::move(index));
        read.set_value(std::get<LiveFleetMessage>(std::move(frame)));
    });
    return message.get();
}

// Turns a coroutine into a blocking call by handling events until it has finished. It needs a
// QCoreApplication and returns only if the task completes.
void runToEnd(QCoro::Task<> task)
{
    auto done = std::make_shared<bool>(false);
    // Task and flag are passed as parameters, not captured: parameters are kept in the coroutine's
    // own frame, while captures would die with the temporary lambda at the end of this statement.
    [](QCoro::Task<> t, std::shared_ptr<bool> flag) -> QCoro::Task<> {
        co_await t;
        *flag = true;
    }(std::move(task), done);
    while (!*done)
        QCoreApplication::processEvents();
}

} // namespace vantorel
