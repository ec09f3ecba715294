#include "live_map/client/live_map_update.h"

#include "core/wire_json.h"
#include "live_map/client/asset_values.h"

#include <stdexcept>

namespace vantorel {

using namespace live_map_detail;

LiveMapUpdate LiveMapUpdate::read(Json update)
{
    if (!update.is_object())
        throw std::invalid_argument("A live update needs an object");
    LiveMapUpdate read;
    auto& members = update.get_ref<Json::object_t&>();
    Json* location = nullptr;
    if (auto it = members.find("location"); it != members.end() && it->second.is_object()) {
        location = &it->second;
        read.m_locationObject = true;
        read.m_recordMs = recordTimeOf(*location);
        read.m_receiveMs = asset_values::dateMs(jsonMember(*location, "receive_time"));
        read.m_activity = activityOf(*location);
        if (!location->contains("record_time_device") && asset_values::dateMs(jsonMember(*location, "record_time"))) {
            // A device time left over from an earlier record must not outrank this record's time.
            (*location)["record_time_device"] = (*location)["record_time"];
        }
    }
    std::optional<Json> locationValue;
    if (location) {
        locationValue = std::move(*location);
        members.erase("location");
    }
    std::optional<Json> statusValue;
    if (const auto status = members.find("status"); status != members.end()) {
        statusValue = std::move(status->second);
        members.erase(status);
    }
    read.m_fix = makeLiveFix(std::move(locationValue), std::move(statusValue));
    if (!members.empty())
        read.m_others = std::move(update);
    return read;
}

Json LiveMapUpdate::toJson() const
{
    Json json = m_others.is_null() ? Json::object() : m_others;
    if (m_fix && m_fix->hasLocation)
        json["location"] = m_fix->location();
    if (m_fix && m_fix->hasStatus)
        json["status"] = m_fix->status();
    return json;
}

void LiveFleetMessage::add(std::vector<Entry>& entries, QString assetId, Json value, const LiveFleetIndex* index)
{
    if (!value.is_object())
        return;
    Entry entry{std::move(assetId), LiveMapUpdate::read(std::move(value))};
    if (index)
        entry.place = index->places.value(entry.assetId, -1);
    entries.push_back(std::move(entry));
}

LiveFleetMessage LiveFleetMessage::read(Json message, std::shared_ptr<const LiveFleetIndex> index)
{
    if (!message.is_object())
        throw std::invalid_argument("A fleet message needs an object");
    auto entries = std::make_shared<std::vector<Entry>>();
    entries->reserve(message.size());
    for (auto& [key, value] : message.get_ref<Json::object_t&>())
        add(*entries, jsonQString(key), std::move(value), index.get());
    LiveFleetMessage read;
    read.m_entries = std::move(entries);
    read.m_indexRevision = index ? index->revision : 0;
    return read;
}

LiveFleetMessage LiveFleetMessage::readText(QByteArrayView text, std::shared_ptr<const LiveFleetIndex> index)
{
    auto entries = std::make_shared<std::vector<Entry>>();
    const bool object = decodeWireMembers(
        text, [&](std::string_view id, Json value) { add(*entries, jsonQString(id), std::move(value), index.get()); });
    if (!object)
        throw std::invalid_argument("A fleet message needs an object");
    LiveFleetMessage read;
    read.m_entries = std::move(entries);
    read.m_indexRevision = index ? index->revision : 0;
    return read;
}

const std::vector<LiveFleetMessage::Entry>& LiveFleetMessage::entries() const
{
    static const std::vector<Entry> none;
    return m_entries ? *m_entries : none;
}

Json LiveFleetMessage::toJson() const
{
    Json json = Json::object();
    for (const Entry& entry : entries())
        json[entry.assetId.toStdString()] = entry.update.toJson();
    return json;
}

} // namespace vantorel
