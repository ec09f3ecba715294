#include "live_map/client/live_map_update.h"

#include "core/wire_json.h"
#include "core/wire_value_access.h"
#include "live_map/client/asset_values.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace vantorel {

using namespace live_map_detail;

LiveMapUpdate LiveMapUpdate::read(Json update)
{
    if (!update.is_object())
        throw std::invalid_argument("A live update needs an object");
    return read(WireValue::of(update), 0);
}

LiveMapUpdate LiveMapUpdate::read(const WireValue& update, int depth)
{
    LiveMapUpdate read;
    LiveFixReader fix;
    Json others;
    bool location = false;
    bool status = false;
    // Each name once: the frame's reader leaves that to the one who reads the update.
    auto once = [](bool& seen) {
        if (seen)
            refuseRepeatedWireName();
        seen = true;
    };
    // The location and status are read as they come: a value handed over is not copied.
    forEachWireMember(update, [&](std::string_view name, const WireValue& value) {
        if (name == "location") {
            once(location);
            if (value.kind() == WireValue::Kind::object) {
                fix.readLocation(value, depth + 1);
                return;
            }
        } else if (name == "status") {
            once(status);
            fix.readStatus(value, depth + 1);
            return;
        }
        if (others.is_null())
            others = Json::object();
        const auto [place, fresh] = others.get_ref<Json::object_t&>().try_emplace(std::string(name));
        if (!fresh)
            refuseRepeatedWireName();
        place->second = checkedWireJson(value, depth + 1);
    });
    if (!others.is_null())
        read.m_others = std::make_shared<const Json>(std::move(others));
    read.m_fix = fix.finish(true);
    return read;
}

ActivityTimes LiveMapUpdate::activity() const
{
    ActivityTimes times;
    if (!hasLocationObject())
        return times;
    if (m_fix->has(ignitionKey))
        times.ignition = m_fix->recordMs();
    if (m_fix->has(movementKey))
        times.movement = m_fix->recordMs();
    return times;
}

std::optional<AssetHotValues> LiveMapUpdate::drawnAlone() const
{
    const LiveFix* fix = m_fix.get();
    if (!fix || !fix->drawnAlone || m_others || !fix->square)
        return std::nullopt;
    AssetHotValues values;
    values.latitude = *fix->latitude;
    values.longitude = *fix->longitude;
    values.heading = fix->heading.value_or(AssetHotValues::none);
    values.squareX = fix->square->at.x();
    values.squareY = fix->square->at.y();
    values.lastUpdatedMs = fix->lastUpdatedMs();
    values.status = fix->knownStatus;
    return values;
}

Json LiveMapUpdate::toJson() const
{
    Json json = m_others ? *m_others : Json::object();
    if (m_fix && m_fix->hasLocation)
        json["location"] = m_fix->location();
    if (m_fix && m_fix->hasStatus)
        json["status"] = m_fix->status();
    return json;
}

namespace {

/// The number of an id of decimal digits without a leading zero, short enough for 64 bits;
/// 0 for any other id.
std::uint64_t decimalId(std::string_view id)
{
    if (id.empty() || id.size() > 18 || id.front() == '0')
        return 0;
    std::uint64_t number = 0;
    for (const char c : id) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + std::uint64_t(c - '0');
    }
    return number;
}

} // namespace

void LiveFleetIndex::build() const
{
    // Four bytes a place, at most a few times the fleet: one table that fits in the cache.
    const std::uint64_t directUpTo = 4 * std::uint64_t(places.size()) + 64;
    std::uint64_t largest = 0;
    qsizetype hashed = 0;
    for (auto it = places.cbegin(); it != places.cend(); ++it) {
        const std::uint64_t number = decimalId(it.key().toStdString());
        if (number != 0 && number <= directUpTo && it.value() <= std::numeric_limits<std::int32_t>::max())
            largest = std::max(largest, number);
        else
            ++hashed;
    }
    m_direct.assign(std::size_t(largest + 1), -1);
    std::size_t size = 16;
    m_shift = 60;
    while (size < 2 * std::size_t(hashed)) {
        size *= 2;
        --m_shift;
    }
    m_slots.assign(hashed > 0 ? size : 0, Slot());
    for (auto it = places.cbegin(); it != places.cend(); ++it) {
        const std::string id = it.key().toStdString();
        const std::uint64_t number = decimalId(id);
        if (number == 0) {
            m_otherIds.emplace(id, it.value());
            continue;
        }
        if (number <= largest && it.value() <= std::numeric_limits<std::int32_t>::max()) {
            m_direct[std::size_t(number)] = std::int32_t(it.value());
            continue;
        }
        std::size_t slot = std::size_t((number * 0x9E3779B97F4A7C15ull) >> m_shift);
        while (m_slots[slot].id != 0)
            slot = (slot + 1) & (size - 1);
        m_slots[slot] = {number, it.value()};
    }
}

qsizetype LiveFleetIndex::placeOf(std::string_view id) const
{
    std::call_once(m_built, [this] { build(); });
    const std::uint64_t number = decimalId(id);
    if (number == 0) {
        const auto it = m_otherIds.find(std::string(id));
        return it == m_otherIds.end() ? -1 : it->second;
    }
    if (number < m_direct.size() && m_direct[std::size_t(number)] >= 0)
        return m_direct[std::size_t(number)];
    if (m_slots.empty())
        return -1;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = std::size_t((number * 0x9E3779B97F4A7C15ull) >> m_shift);; slot = (slot + 1) & mask) {
        if (m_slots[slot].id == number)
            return m_slots[slot].place;
        if (m_slots[slot].id == 0)
            return -1;
    }
}

void LiveFleetMessage::add(Entries& entries, std::string_view assetId, const WireValue& value,
                           const LiveFleetIndex* index)
{
    if (value.kind() != WireValue::Kind::object) {
        // Passed over, but still strict JSON.
        checkWireValue(value, 1);
        return;
    }
    entries.ids.append(assetId);
    // Only the id's size for now: the views are set once the text of ids stops growing.
    Entry entry;
    entry.id = std::string_view(entries.ids.data(), assetId.size());
    entry.update = LiveMapUpdate::read(value, 1);
    if (index)
        entry.place = index->placeOf(assetId);
    entry.facts = entry.update.mergeFacts();
    entry.drawn = entry.update.drawnAlone();
    if (entry.drawn)
        entry.m_drawnFix = entry.update.m_fix;
    entries.list.push_back(std::move(entry));
}

LiveMapUpdate LiveFleetMessage::Entry::keptUpdate() const
{
    if (m_drawnFix)
        return LiveMapUpdate(std::move(m_drawnFix));
    return update;
}

LiveFleetMessage LiveFleetMessage::made(std::shared_ptr<Entries> entries, const LiveFleetIndex* index)
{
    std::size_t at = 0;
    for (Entry& entry : entries->list) {
        entry.id = std::string_view(entries->ids).substr(at, entry.id.size());
        at += entry.id.size();
    }
    LiveFleetMessage read;
    read.m_entries = std::move(entries);
    read.m_indexRevision = index ? index->revision : 0;
    return read;
}

LiveFleetMessage LiveFleetMessage::read(Json message, std::shared_ptr<const LiveFleetIndex> index)
{
    if (!message.is_object())
        throw std::invalid_argument("A fleet message needs an object");
    auto entries = std::make_shared<Entries>();
    entries->list.reserve(message.size());
    for (auto& [key, value] : message.get_ref<Json::object_t&>())
        add(*entries, key, WireValue::of(value), index.get());
    return made(std::move(entries), index.get());
}

LiveFleetMessage LiveFleetMessage::readText(QByteArrayView text, std::shared_ptr<const LiveFleetIndex> index)
{
    return readText(text, std::move(index), 0);
}

LiveFleetMessage LiveFleetMessage::readText(const QByteArray& text, std::shared_ptr<const LiveFleetIndex> index)
{
    // A text frame's bytes come from a conversion that leaves room after them. The room after
    // the bytes themselves, not the array's capacity, which counts room before them too; a
    // copy shares the bytes, and asking it detaches nothing.
    QByteArray shared = text;
    return readText(text, std::move(index), std::size_t(std::max<qsizetype>(0, shared.data_ptr().freeSpaceAtEnd())));
}

LiveFleetMessage LiveFleetMessage::readText(QByteArrayView text, std::shared_ptr<const LiveFleetIndex> index,
                                            std::size_t readablePast)
{
    auto entries = std::make_shared<Entries>();
    // An update takes a few hundred bytes of a frame: room for them all at once.
    entries->list.reserve(std::size_t(text.size()) / 256);
    // Each update is checked as it is read, in one pass over its part of the parser's tree.
    const bool object = readWireMembersCheckedByReader(
        text, [&](std::string_view id, const WireValue& value) { add(*entries, id, value, index.get()); },
        readablePast);
    if (!object)
        throw std::invalid_argument("A fleet message needs an object");
    return made(std::move(entries), index.get());
}

const std::vector<LiveFleetMessage::Entry>& LiveFleetMessage::entries() const
{
    static const std::vector<Entry> none;
    return m_entries ? m_entries->list : none;
}

Json LiveFleetMessage::toJson() const
{
    Json json = Json::object();
    for (const Entry& entry : entries())
        json[std::string(entry.id)] = entry.update.toJson();
    return json;
}

} // namespace vantorel
