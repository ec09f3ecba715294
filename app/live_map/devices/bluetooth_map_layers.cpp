/*
 * Groups the Bluetooth tags of assets by exact map point into cards, and turns these cards and a
 * list of beacon sightings into values for QML. A record yields a placement, which becomes an
 * entry at the asked time; entries at one point fold into a card, whose texts are written last.
 * One function does this in a single pass, while the memo keeps groups of list positions between
 * calls and builds again the cards that may have changed. The asset element stores the result of
 * its last update, and its list and its taps both read from that.
 */
#include "live_map/devices/bluetooth_map_layers.h"

#include "core/decimal_digits.h"
#include "core/isolated_text.h"
#include "live_map/client/tagged_tool.h"

#include <QColor>
#include <QHash>
#include <QStringBuilder>
#include <QVariantMap>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace vantorel {

namespace {

// Gives no point when a key is missing, is not a number or lies out of range. The finite test is
// needed beside the range test: a NaN compares false with 90 and would pass it.
std::optional<GeoPoint> pointOf(const QVariantMap& map)
{
    bool latOk = false;
    bool lngOk = false;
    const double latitude = map.value(QStringLiteral("latitude")).toDouble(&latOk);
    const double longitude = map.value(QStringLiteral("longitude")).toDouble(&lngOk);
    if (!latOk || !lngOk || !std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90
        || std::abs(longitude) > 180)
        return std::nullopt;
    return GeoPoint{latitude, longitude};
}

// One tag of an asset placed somewhere, with the reader that tells of it and what of the
// reading decides the lead.
struct TagEntry
{
    // Borrowed, like `reader`: both point into records that must outlive the entry.
    const LiveMapAsset* asset = nullptr;
    bool current = false;
    const ToolReader* reader = nullptr;
    std::optional<qint64> timeUs;
    // Stands for a reading without a strength, so that it loses to any real dBm value.
    int rssi = -1000;
};

TagEntry entryOf(const LiveMapAsset& asset, bool current, const ToolReader* reader)
{
    TagEntry entry{&asset, current, reader};
    if (reader) {
        entry.timeUs = reader->observedAtUs();
        entry.rssi = reader->rssiDbm().value_or(-1000);
    }
    return entry;
}

// Whether `next` leads a card over `kept`: in range now, then the later reading, then the
// stronger one; on a tie the kept entry stays.
bool leadsOver(const TagEntry& next, const TagEntry& kept)
{
    if (next.current != kept.current)
        return next.current;
    // With a time missing on either side, `next` leads if it alone has one. Two entries without
    // times keep the first, and their strengths are not compared.
    if (!next.timeUs || !kept.timeUs)
        return next.timeUs.has_value() && !kept.timeUs;
    if (*next.timeUs != *kept.timeUs)
        return *next.timeUs > *kept.timeUs;
    // Reached with equal times: -60 takes the lead from -80, while -80 against -80 leaves the kept
    // entry.
    return next.rssi > kept.rssi;
}

// What is gathered for one point before its texts are written. Entries must be folded in list
// order, since both the order of the ids and the winner of a tie depend on it.
struct Card
{
    GeoPoint point;
    QStringList assetIds;
    TagEntry lead;
    bool selected = false;
    // The asset whose id was appended last; comparing this pointer spares a search through
    // `assetIds`.
    const LiveMapAsset* last = nullptr;
};

// The next entry at a card's place.
void foldInto(Card& card, const QString& assetId, const TagEntry& entry, bool selected)
{
    // An asset's entries come together, so a repeat is always the last one added.
    if (card.last != entry.asset) {
        // Two tags of one asset at the same place thus give one id, and the card still carries the
        // asset's name instead of a count.
        card.assetIds.append(assetId);
        card.last = entry.asset;
    }
    card.selected = card.selected || selected;
    if (leadsOver(entry, card.lead))
        card.lead = entry;
}

// Finds the card of a point by hash. The index hands out 0, 1, 2... for new points and a card is
// appended for each, so an index is also the card's position in `m_cards`; cards must not be
// removed or reordered here.
class CardCollector
{
public:
    explicit CardCollector(qsizetype places) { m_cards.reserve(places); }

    void add(GeoPoint point, const QString& assetId, const TagEntry& entry, bool selected)
    {
        const tag_cards::PlaceKey key{point.latitude, point.longitude};
        const tag_cards::PlaceIndex::Found at = m_index.insert(key);
        if (at.added) {
            m_cards.append({point, {assetId}, entry, selected, entry.asset});
            return;
        }
        foldInto(m_cards[at.index], assetId, entry, selected);
    }

    // The last call on a collector: the index would still name cards that have been moved out.
    QList<Card> take() { return std::move(m_cards); }

private:
    QList<Card> m_cards;
    tag_cards::PlaceIndex m_index;
};

bool isSelected(const LiveMapAsset& asset, const std::optional<QString>& selectedId)
{
    return selectedId && selectedId->size() == asset.assetId().size() && *selectedId == asset.assetId();
}

// The asset's own position, or nothing when it has none or lacks a coordinate.
std::optional<GeoPoint> ownPoint(const LiveMapAsset& asset)
{
    if (asset.hasPosition() && asset.latitude() && asset.longitude())
        return GeoPoint{*asset.latitude(), *asset.longitude()};
    return std::nullopt;
}

// The tag at its last position unless that is the asset's own place. The pointers are into
// the record, which the caller keeps.
tag_cards::Placement placementOf(const TaggedTool& tag, const std::optional<GeoPoint>& own)
{
    tag_cards::Placement placed;
    const std::optional<GeoPoint> point = tag.position();
    // An empty `own` equals no point, so an asset without a position still gets a card for its
    // tag.
    if (!point || point == own)
        return placed;
    placed.point = point;
    const ToolReader* found = nullptr;
    for (const ToolReader& reader : tag.readers())
        if (tag.readerAssetId() && reader.assetId() == *tag.readerAssetId()) {
            found = &reader;
            break;
        }
    // Current while the reader that reported the position still sees the tag from then.
    if (found && found->observedAtMs() && found->observedAtMs() == tag.positionObservedAtMs())
        placed.foundFreshUntilUs = found->freshUntilUs();
    // The reader named on the card may differ from `found`, which alone decides the freshness
    // above.
    placed.reader = tag.positionReader() ? &*tag.positionReader() : found;
    if (placed.reader) {
        placed.timeUs = placed.reader->observedAtUs();
        placed.rssi = placed.reader->rssiDbm().value_or(-1000);
    }
    return placed;
}

// One slot number, taken at first use and shared by all records, under which derivedValue() keeps
// the placement.
int placementSlot()
{
    static const int slot = LiveMapAsset::newDerivedSlot();
    return slot;
}

// Kept with the record, which never changes: a later full grouping (a list of another length)
// reads it without walking the record's tags again.
const tag_cards::Placement& placementOf(const LiveMapAsset& asset)
{
    // The id and hash are filled in even without a located tag, because the selection test reads
    // them for every record in a full grouping.
    return asset.derivedValue<tag_cards::Placement>(placementSlot(), [](const LiveMapAsset& record) {
        const TaggedTool* tag = record.locatedBeacon();
        tag_cards::Placement placed = tag ? placementOf(*tag, ownPoint(record)) : tag_cards::Placement{};
        placed.assetId = record.assetId();
        placed.idHash = qHash(placed.assetId);
        return placed;
    });
}

// Asks for the line where a string's count lies: copying a string writes it, and a write
// to a line not at hand holds up the loads after it.
void prefetchCount(const QString& text)
{
    // The cast drops const just to reach the header pointer. A prefetch changes no data, and it
    // does not fault on a null address such as an empty string may have.
    __builtin_prefetch(const_cast<QString::DataPointer&>(text.data_ptr()).d_ptr(), 1);
}

// isSelected() through the kept hash: most records are passed by without reading their id.
bool isSelected(const LiveMapAsset& asset, const tag_cards::Placement& placed, const std::optional<QString>& selectedId,
                size_t selectedHash)
{
    // Different ids can share a hash, so the strings are still compared after the hashes match.
    return selectedId && placed.idHash == selectedHash && isSelected(asset, selectedId);
}

// The entry of a placed tag at `nowMs`.
TagEntry placedEntry(const LiveMapAsset& asset, const tag_cards::Placement& placed, qint64 nowMs)
{
    // As ToolReader::recent(): fresh while its time is still ahead.
    const bool current = placed.foundFreshUntilUs && *placed.foundFreshUntilUs > nowMs * 1000;
    // The end is exclusive: with a freshness end of 5000000 µs the entry is current at 4999 ms and
    // no longer at 5000 ms. The memo's test of `nextFlipUs <= nowUs` has to keep the same edge.
    return {&asset, current, placed.reader, placed.timeUs, placed.rssi};
}

void addPlacement(CardCollector& cards, const LiveMapAsset& asset, const tag_cards::Placement& placed, qint64 nowMs,
                  bool selected)
{
    if (placed.point)
        cards.add(*placed.point, asset.assetId(), placedEntry(asset, placed, nowMs), selected);
}

// The selected asset's entries in order: each tag at every reader with a place that sees it
// now, else at its last position; never at the asset's own position.
template <typename Sink>
void forEachSelectedEntry(const LiveMapAsset& asset, qint64 nowMs, Sink&& sink)
{
    // Walks all of the asset's tags, where an unselected asset is placed by its located tag alone.
    // One asset can therefore yield several entries, also several at one point.
    const std::optional<GeoPoint> own = ownPoint(asset);
    for (const TaggedTool& tag : asset.bluetoothBeacons()) {
        bool seenNow = false;
        for (const ToolReader& reader : tag.readers())
            if (reader.recent(nowMs) && reader.position()) {
                // Set before the test against `own`: a tag seen now at the asset's own place gives
                // no entry there, yet must not fall back to its last position either.
                seenNow = true;
                if (reader.position() != own)
                    sink(*reader.position(), entryOf(asset, true, &reader));
            }
        if (!seenNow)
            if (const tag_cards::Placement placed = placementOf(tag, own); placed.point)
                sink(*placed.point, placedEntry(asset, placed, nowMs));
    }
}

void collectSelected(CardCollector& cards, const LiveMapAsset& asset, qint64 nowMs)
{
    forEachSelectedEntry(asset, nowMs, [&](const GeoPoint& point, const TagEntry& entry) {
        cards.add(point, asset.assetId(), entry, true);
    });
}

// The age a card shows changes only when this does.
qint64 ageMinutes(const ToolReader* reader, qint64 nowMs)
{
    const std::optional<qint64> time = reader ? reader->observedAtMs() : std::nullopt;
    // Whole minutes: 59999 ms gives 0 and 60000 ms gives 1. A missing time gives one fixed value,
    // so that such a card does not look changed from call to call.
    return time ? (nowMs - *time) / 60000 : std::numeric_limits<qint64>::min();
}

// Empty without a time, which cardOf() takes as the sign to leave the age out of the second line.
QString ageOf(const ToolReader& reader, qint64 nowMs)
{
    return reader.observedAtMs() ? beaconAge(reader.observedAtMs(), nowMs) : QString();
}

// Texts are joined in one go each, numbers written in place (a card's are built for every card
// of a large fleet).
BluetoothTagMarker cardOf(Card card, qint64 nowMs)
{
    BluetoothTagMarker marker;
    marker.point = card.point;
    marker.current = card.lead.current;
    marker.selected = card.selected;
    // Read before the ids are moved into the marker further down. With a single id, the lead's
    // asset is the one the card stands for.
    const bool named = card.assetIds.size() == 1;
    if (named) {
        QString name = card.lead.asset->name();
        marker.title = name.isEmpty() ? card.lead.asset->reference() : std::move(name);
    } else {
        // The digits live in a temporary that ends with this statement, so the joined text must
        // become a QString here and not be kept as an unfinished expression.
        marker.title = DecimalDigits(card.assetIds.size()).view() % u" Bluetooth assets";
    }
    marker.assetIds = std::move(card.assetIds);
    if (const ToolReader* reader = card.lead.reader) {
        marker.reader = *reader;
        // The asset's and the reader's names are the platform's, set apart from the marker's
        // own words; a name alone on the second line is a line of its own.
        const QString& raw = reader->name();
        const QString name = isolatedText(raw.trimmed());
        const QString title = named ? isolatedText(marker.title) : marker.title;
        if (marker.current) {
            marker.secondLine = raw;
            marker.tooltip = title % u"\nIn range of " % name;
        } else {
            const QString age = ageOf(*reader, nowMs);
            if (age.isEmpty())
                marker.secondLine = u"Last seen · " % name;
            else
                marker.secondLine = u"Last seen " % age % u" · " % name;
            marker.tooltip = title % u'\n' % QString(u"Last seen " % age % u" by " % name).trimmed();
        }
        if (const std::optional<int> rssi = reader->rssiDbm())
            marker.tooltip += u'\n' % DecimalDigits(*rssi).view() % u" dBm (" % beaconSignalQuality(*rssi) % u')';
    } else {
        marker.tooltip = marker.title;
    }
    return marker;
}

} // namespace

std::size_t tag_cards::PlaceIndex::slotOf(const PlaceKey& key) const
{
    // Adding zero makes -0 into 0, so both hash alike.
    const auto latitude = std::bit_cast<quint64>(key.latitude + 0.0);
    // The bits are hashed, so points share a slot chain by exact coordinates, without any rounding
    // to a nearby place.
    const auto longitude = std::bit_cast<quint64>(key.longitude + 0.0);
    quint64 hash = (latitude ^ m_seed) * 0x9E3779B97F4A7C15ULL;
    hash = (hash ^ (hash >> 32) ^ longitude) * 0xC2B2AE3D27D4EB4FULL;
    // Multiplying carries bits upwards only, while the mask below keeps the low ones; the shift
    // brings the high bits down to where they count.
    hash ^= hash >> 29;
    // Masking works as a remainder because the table size is a power of two: 64 at first, then
    // doubled.
    return std::size_t(hash) & (m_slots.size() - 1);
}

// Returns the index of a known key or gives a new key the next number. Numbers run from 0 without
// gaps in order of first insertion, which lets callers keep a plain list beside the index.
tag_cards::PlaceIndex::Found tag_cards::PlaceIndex::insert(const PlaceKey& key)
{
    // Keeps at least half the slots free, so that the search below meets a free one and ends. With
    // 64 slots and 32 keys, 33 * 2 = 66 exceeds 64 and the table grows to 128. An empty table
    // grows here too, before the mask is taken.
    if (std::size_t(m_count + 1) * 2 > m_slots.size())
        grow();
    const std::size_t mask = m_slots.size() - 1;
    // Linear probing: a taken slot with another key sends the search to the next one, wrapping at
    // the end. It relies on keys not being removed one by one, as a gap would cut a chain short.
    for (std::size_t at = slotOf(key);; at = (at + 1) & mask) {
        Slot& slot = m_slots[at];
        // A negative index marks a free slot.
        if (slot.index < 0) {
            slot = {key, m_count};
            return {m_count++, true};
        }
        if (slot.key == key)
            return {slot.index, false};
    }
}

void tag_cards::PlaceIndex::grow()
{
    // The seed may change only while no keys are stored; a new one later would send lookups to
    // other slots than those the keys were put in.
    if (m_slots.empty())
        m_seed = QHashSeed::globalSeed();
    std::vector<Slot> before(std::max<std::size_t>(64, m_slots.size() * 2));
    // Swapped before rehashing, because slotOf() masks with the size of `m_slots` and must see the
    // new one.
    std::swap(before, m_slots);
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& slot : before) {
        if (slot.index < 0)
            continue;
        // The stored keys are distinct already, so a free slot is enough and no keys are compared.
        // The indices move along unchanged.
        std::size_t at = slotOf(slot.key);
        while (m_slots[at].index >= 0)
            at = (at + 1) & mask;
        m_slots[at] = slot;
    }
}

void tag_cards::PlaceIndex::clear()
{
    m_slots.clear();
    m_count = 0;
}

QList<BluetoothTagMarker> bluetoothTagMarkers(const QList<LiveMapAsset>& assets,
                                              const std::optional<QString>& selectedId, qint64 nowMs)
{
    // A first guess at the number of cards: an unselected asset adds at most one, a selected one
    // may add more.
    CardCollector cards(assets.size());
    for (const LiveMapAsset& asset : assets) {
        if (isSelected(asset, selectedId))
            collectSelected(cards, asset, nowMs);
        else
            addPlacement(cards, asset, placementOf(asset), nowMs, false);
    }
    QList<BluetoothTagMarker> markers;
    QList<Card> collected = cards.take();
    markers.reserve(collected.size());
    for (Card& card : collected)
        markers.append(cardOf(std::move(card), nowMs));
    return markers;
}

// Empties the whole memo for a list of `size` records; groupAll() must follow, as it counts on
// finding no groups or members.
void BluetoothTagMarkersMemo::reset(qsizetype size)
{
    // A shared placement without a point, so that the pointers are not null before the real ones
    // are set, and join() and leave() pass over it.
    static const tag_cards::Placement nowhere;
    m_placements.assign(std::size_t(size), &nowhere);
    m_selected.clear();
    m_selectedId.reset();
    m_groups.clear();
    m_groupAt.clear();
    m_order.clear();
    m_orderDirty = true;
    m_shownGroups.clear();
    m_markers.clear();
}

// The group number of a point, making the group if the point is new. Numbers stay valid until
// reset(): a group that loses its last member keeps its place and is used again when a record
// returns there.
qsizetype BluetoothTagMarkersMemo::groupAt(const GeoPoint& point)
{
    const tag_cards::PlaceIndex::Found found = m_groupAt.insert({point.latitude, point.longitude});
    if (found.added)
        m_groups.emplace_back();
    return found.index;
}

// Adds a list position to the group of its placement, which must already be the new one. Records
// without a point belong to no group.
void BluetoothTagMarkersMemo::join(qsizetype position)
{
    const tag_cards::Placement& placed = *m_placements[std::size_t(position)];
    if (!placed.point)
        return;
    tag_cards::Group& group = m_groups[std::size_t(groupAt(*placed.point))];
    const auto at = std::lower_bound(group.members.begin(), group.members.end(), position);
    // The cards are ordered by first members, so only a new first member disturbs the order. With
    // members 4 and 9, adding 2 does and adding 7 does not; a first member in an empty group
    // counts as well.
    m_orderDirty = m_orderDirty || at == group.members.begin();
    group.members.insert(at, position);
    group.dirty = true;
}

// Takes a position out of its group. The group is looked up through the stored placement, so this
// has to run before that pointer is replaced.
void BluetoothTagMarkersMemo::leave(qsizetype position)
{
    const tag_cards::Placement& placed = *m_placements[std::size_t(position)];
    if (!placed.point)
        return;
    tag_cards::Group& group = m_groups[std::size_t(groupAt(*placed.point))];
    const auto at = std::lower_bound(group.members.begin(), group.members.end(), position);
    // Not a member, so neither the group nor the order is marked.
    if (at == group.members.end() || *at != position)
        return;
    // Removing the first member changes the group's sort key, or leaves the group empty and out of
    // the order.
    m_orderDirty = m_orderDirty || at == group.members.begin();
    group.members.erase(at);
    group.dirty = true;
}

void BluetoothTagMarkersMemo::groupAll(const QList<LiveMapAsset>& assets, const std::optional<QString>& selectedId)
{
    // The list is held because the placements and their readers are pointers into its records.
    m_assets = assets;
    const qsizetype size = m_assets.size();
    // Each record's placement lies three reads away (the record, its derived values, the
    // placement): first a loop of those loads alone, asking for them a few records ahead.
    const int slot = placementSlot();
    constexpr qsizetype ahead = 16;
    // Two stages of prefetch, 32 and then 16 records ahead: for record 40 the derived values are
    // asked for at step 8, its slot at step 24, and the placement is read at step 40.
    for (qsizetype i = 0; i < size; ++i) {
        if (i + 2 * ahead < size)
            m_assets.at(i + 2 * ahead).prefetchDerived();
        if (i + ahead < size)
            m_assets.at(i + ahead).prefetchDerivedSlot(slot);
        m_placements[std::size_t(i)] = &placementOf(m_assets.at(i));
    }
    // The 0 without a selection cannot match by chance, since isSelected() tests for an id first.
    const size_t selectedHash = selectedId ? qHash(*selectedId) : 0;
    // Each record's group next, so that every group's members are allocated once.
    constexpr qsizetype none = -1;
    // Stays at -1 for selected records and for those without a point, which join no group.
    std::vector<qsizetype> groupOf(std::size_t(size), none);
    std::vector<qsizetype> counts;
    for (qsizetype i = 0; i < size; ++i) {
        if (i + ahead < size) {
            // Both ends: a placement spans two lines.
            const auto* next = m_placements[std::size_t(i + ahead)];
            __builtin_prefetch(next);
            __builtin_prefetch(reinterpret_cast<const char*>(next + 1) - 1);
        }
        // A selected record keeps its placement too, for when it is no longer selected.
        const tag_cards::Placement& placed = *m_placements[std::size_t(i)];
        if (isSelected(m_assets.at(i), placed, selectedId, selectedHash)) {
            // Pushed in ascending order, which the binary searches and the set difference in
            // regroup() require.
            m_selected.push_back(i);
        } else if (placed.point) {
            const qsizetype g = groupAt(*placed.point);
            // A new point has just made a group, and its count starts at zero.
            counts.resize(m_groups.size());
            ++counts[std::size_t(g)];
            groupOf[std::size_t(i)] = g;
        }
    }
    for (std::size_t g = 0; g < counts.size(); ++g)
        m_groups[g].members.reserve(std::size_t(counts[g]));
    for (qsizetype i = 0; i < size; ++i)
        if (const qsizetype g = groupOf[std::size_t(i)]; g != none)
            m_groups[std::size_t(g)].members.push_back(i); // in ascending order
    m_orderDirty = true;
}

// Brings the groups up to date for a list of the same length, touching just the records that were
// replaced or whose selection changed. `m_selectedId` must still hold the id of the previous call.
void BluetoothTagMarkersMemo::regroup(const QList<LiveMapAsset>& assets, const std::optional<QString>& selectedId)
{
    const qsizetype size = assets.size();
    // Records kept in the same place of the list are found by identity, without reading them.
    std::vector<qsizetype> changed;
    for (qsizetype i = 0; i < size; ++i)
        if (!assets.at(i).isSameRecord(m_assets.at(i)))
            changed.push_back(i);
    const auto changedAt = [&](qsizetype i) { return std::binary_search(changed.cbegin(), changed.cend(), i); };

    // The selected asset's records: a kept record keeps its id.
    std::vector<qsizetype> selected;
    // A new id can match any record, so the whole list is read. With the same id, it is enough to
    // look at the former matches and the replaced records.
    if (selectedId != m_selectedId) {
        if (selectedId)
            for (qsizetype i = 0; i < size; ++i)
                if (isSelected(assets.at(i), selectedId))
                    selected.push_back(i);
    } else if (selectedId) {
        for (const qsizetype i : m_selected)
            if (!changedAt(i))
                selected.push_back(i);
        for (const qsizetype i : changed)
            if (isSelected(assets.at(i), selectedId))
                selected.push_back(i);
        // Two ascending runs were appended one after the other; sorting restores the single order
        // that the searches below need.
        std::sort(selected.begin(), selected.end());
    }

    // Regroup what was replaced or moved into or out of the selection.
    std::vector<qsizetype> touched = changed;
    // Example: 3 was selected, 8 is now, and 5 was replaced. The touched positions are 3, 5 and 8;
    // 5 and 8 leave their groups, then 3 and 5 join.
    std::set_symmetric_difference(m_selected.cbegin(), m_selected.cend(), selected.cbegin(), selected.cend(),
                                  std::back_inserter(touched));
    std::sort(touched.begin(), touched.end());
    // A record that was replaced and also changed its selection is listed twice, and joining twice
    // would put its position into the group twice.
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    const auto selectedAt = [](const std::vector<qsizetype>& list, qsizetype i) {
        return std::binary_search(list.cbegin(), list.cend(), i);
    };
    // All leaving is done before any placement is replaced. Positions that were selected are
    // skipped, as they were in no group.
    for (const qsizetype i : touched)
        if (!selectedAt(m_selected, i))
            leave(i);
    // Placement pointers of untouched records outlast this, because the new list holds the very
    // same records at those positions.
    m_assets = assets;
    for (const qsizetype i : touched) {
        if (changedAt(i))
            m_placements[std::size_t(i)] = &placementOf(m_assets.at(i));
        if (!selectedAt(selected, i))
            join(i);
    }
    m_selected = std::move(selected);
}

// Returns the cards for this moment as a reference to the memo's own list, whose content the next
// call changes.
const QList<BluetoothTagMarker>& BluetoothTagMarkersMemo::markers(const QList<LiveMapAsset>& assets,
                                                                  const std::optional<QString>& selectedId,
                                                                  qint64 nowMs)
{
    const qsizetype size = assets.size();
    // A clock that went back also needs a full grouping: a group remembers just the next end of
    // freshness, which cannot tell that an entry already expired is current again.
    if (size != m_assets.size() || nowMs < m_nowMs || qsizetype(m_placements.size()) != size) {
        reset(size);
        groupAll(assets, selectedId);
    } else {
        regroup(assets, selectedId);
    }
    // Set after regroup(), which compares the new id with the old one.
    m_selectedId = selectedId;
    m_nowMs = nowMs;

    // The selected asset's entries, each with its place in the order of the whole list.
    struct SelectedEntry
    {
        qsizetype position;
        int rank;
        GeoPoint point;
        TagEntry entry;
    };
    // Filled completely before pointers to its elements are taken below, as growing it would move
    // them.
    std::vector<SelectedEntry> chosen;
    int rank = 0;
    for (const qsizetype i : m_selected)
        forEachSelectedEntry(m_assets.at(i), nowMs, [&](const GeoPoint& point, const TagEntry& entry) {
            chosen.push_back({i, rank++, point, entry});
        });
    QHash<qsizetype, std::vector<const SelectedEntry*>> chosenAt;
    std::vector<qsizetype> chosenGroups; // in the order their first selected entry comes
    for (const SelectedEntry& entry : chosen) {
        // May make a group without members, for a place where the selected asset alone appears.
        const qsizetype g = groupAt(entry.point);
        auto& list = chosenAt[g];
        if (list.empty())
            chosenGroups.push_back(g);
        list.push_back(&entry);
    }

    // A group is built again when its records moved, the selection touches it now or did last
    // time, a member's freshness ran out, or the age its card shows moved.
    const qint64 nowUs = nowMs * 1000;
    // Merges the group's members with the selected entries there in list order, as a single pass
    // over all assets would meet them, so ids and ties come out the same. It needs at least one
    // entry, which shown groups have: either a member or a selected entry.
    const auto rebuild = [&](qsizetype g) -> BluetoothTagMarker {
        tag_cards::Group& group = m_groups[std::size_t(g)];
        const std::vector<const SelectedEntry*>* extra = nullptr;
        if (const auto found = chosenAt.constFind(g); found != chosenAt.cend())
            extra = &*found;
        std::optional<Card> card;
        const auto add = [&](const GeoPoint& point, const QString& assetId, const TagEntry& entry, bool isChosen) {
            if (card) {
                foldInto(*card, assetId, entry, isChosen);
                return;
            }
            card = Card{point, {}, entry, isChosen, entry.asset};
            card->assetIds.reserve(qsizetype(group.members.size() + (extra ? extra->size() : 0)));
            card->assetIds.append(assetId);
        };
        // Ends up as the earliest freshness end among current members: of 7000000 and 9000000 it
        // keeps 7000000, and the card is built again on the first call at or after that. Selected
        // entries need no part in it, since `withSelected` forces the next build anyway.
        group.nextFlipUs.reset();
        std::size_t next = 0;
        const auto addChosenBefore = [&](qsizetype position) {
            while (extra && next < extra->size() && (*extra)[next]->position < position) {
                const SelectedEntry& chosenEntry = *(*extra)[next];
                add(chosenEntry.point, chosenEntry.entry.asset->assetId(), chosenEntry.entry, true);
                ++next;
            }
        };
        for (const qsizetype m : group.members) {
            addChosenBefore(m);
            const tag_cards::Placement& placed = *m_placements[std::size_t(m)];
            const TagEntry entry = placedEntry(m_assets.at(m), placed, nowMs);
            if (entry.current && (!group.nextFlipUs || *placed.foundFreshUntilUs < *group.nextFlipUs))
                group.nextFlipUs = placed.foundFreshUntilUs;
            add(*placed.point, placed.assetId, entry, false);
        }
        // No list position reaches this limit, so the selected entries after the last member are
        // all added.
        addChosenBefore(std::numeric_limits<qsizetype>::max());
        // Remembered so that the next call builds the card again and drops these entries if the
        // selection has moved on.
        group.withSelected = extra != nullptr;
        group.dirty = false;
        // Read before the card is moved into cardOf() below.
        group.leadReader = card->lead.reader;
        group.ageMinutes = ageMinutes(card->lead.reader, nowMs);
        return cardOf(std::move(*card), nowMs);
    };

    // Holds the groups with members, by first member. A position lies in one group at most, so no
    // two first members are equal.
    if (m_orderDirty) {
        m_order.clear();
        for (qsizetype g = 0; g < qsizetype(m_groups.size()); ++g)
            if (!m_groups[std::size_t(g)].members.empty())
                m_order.push_back(g);
        const auto byFirstMember = [this](qsizetype a, qsizetype b) {
            return m_groups[std::size_t(a)].members.front() < m_groups[std::size_t(b)].members.front();
        };
        // A full grouping makes the groups in the order of their first members.
        if (!std::is_sorted(m_order.begin(), m_order.end(), byFirstMember))
            std::sort(m_order.begin(), m_order.end(), byFirstMember);
        m_orderDirty = false;
    }

    // The cards in the order of their places' first entries: a group's first member, or the
    // selected asset's first entry there when that comes earlier.
    using Key = std::pair<qsizetype, int>;
    // Example: a group with first member 12 and a selected entry from position 5 gets key (5, 0),
    // and so comes before a group whose first member is 7, with key (7, -1). The rank orders
    // places that one selected record opens.
    const auto keyOf = [&](qsizetype g) {
        const tag_cards::Group& group = m_groups[std::size_t(g)];
        Key key{std::numeric_limits<qsizetype>::max(), 0};
        if (!group.members.empty())
            key = {group.members.front(), -1};
        if (const auto found = chosenAt.constFind(g); found != chosenAt.cend())
            key = std::min(key, Key{found->front()->position, found->front()->rank});
        return key;
    };
    std::vector<std::pair<Key, qsizetype>> chosenOrder;
    for (const qsizetype g : chosenGroups)
        chosenOrder.emplace_back(keyOf(g), g);
    std::sort(chosenOrder.begin(), chosenOrder.end());
    std::vector<qsizetype> shown;
    shown.reserve(m_order.size() + chosenOrder.size());
    std::size_t c = 0;
    // Merges two sorted runs: the groups without selected entries in their kept order, and the few
    // with them from `chosenOrder`. The latter are skipped here so that they are not shown twice.
    for (const qsizetype g : m_order) {
        if (chosenAt.contains(g))
            continue;
        const Key key{m_groups[std::size_t(g)].members.front(), -1};
        while (c < chosenOrder.size() && chosenOrder[c].first < key)
            shown.push_back(chosenOrder[c++].second);
        shown.push_back(g);
    }
    while (c < chosenOrder.size())
        shown.push_back(chosenOrder[c++].second);

    // A card not built again was shown last time (a group with members always is; one shown for
    // the selection alone is always built), so it moves from where it was.
    bool same = shown == m_shownGroups;
    QList<BluetoothTagMarker> previous;
    if (!same) {
        // Leaves `m_markers` empty, so that appending in the order of `shown` puts card k at index
        // k.
        previous = std::exchange(m_markers, {});
        m_markers.reserve(qsizetype(shown.size()));
    }
    // The freshness test is the counterpart of placedEntry(): once the end is reached, the entry
    // is no longer current and the lead may change.
    const auto isStale = [&](qsizetype g) {
        const tag_cards::Group& group = m_groups[std::size_t(g)];
        return group.dirty || group.withSelected || chosenAt.contains(g)
            || (group.nextFlipUs && *group.nextFlipUs <= nowUs)
            || ageMinutes(group.leadReader, nowMs) != group.ageMinutes;
    };
    // The ids a card copies lie apart from the rest: the cards a few places on ask for them.
    constexpr qsizetype idsAhead = 3;
    const auto prefetchIds = [&](qsizetype k) {
        // A card that is kept copies no ids, so nothing is fetched for it.
        if (k >= qsizetype(shown.size()) || !isStale(shown[std::size_t(k)]))
            return;
        for (const qsizetype m : m_groups[std::size_t(shown[std::size_t(k)])].members)
            prefetchCount(m_placements[std::size_t(m)]->assetId);
    };
    // Covers the first three cards; the loop below asks for the one three places on.
    for (qsizetype k = 0; k < idsAhead; ++k)
        prefetchIds(k);
    for (qsizetype k = 0; k < qsizetype(shown.size()); ++k) {
        const qsizetype g = shown[std::size_t(k)];
        tag_cards::Group& group = m_groups[std::size_t(g)];
        // Taken before rebuild(), which clears the flags it depends on.
        const bool stale = isStale(g);
        prefetchIds(k + idsAhead);
        if (!same)
            m_markers.append(stale ? rebuild(g) : std::move(previous[group.shownAt]));
        else if (stale)
            m_markers[k] = rebuild(g);
        // Written after the move above, which still needs the index from the previous call.
        group.shownAt = k;
    }
    m_shownGroups = std::move(shown);
    return m_markers;
}

// Without `showAll` just the chosen sighting remains, and without a choice none, since an empty
// optional equals no id.
QList<BeaconMapSighting> shownBeaconSightings(const QList<BeaconMapSighting>& sightings,
                                              const std::optional<QString>& chosenId, bool showAll)
{
    QList<BeaconMapSighting> shown;
    for (const BeaconMapSighting& sighting : sightings)
        if (showAll || chosenId == sighting.id)
            shown.append(sighting);
    // Highest number first and the chosen one last: 1, 2 and 3 with 2 chosen come out as 3, 1, 2.
    // Equal numbers keep their given order.
    std::stable_sort(shown.begin(), shown.end(), [&](const BeaconMapSighting& a, const BeaconMapSighting& b) {
        const bool aChosen = chosenId == a.id;
        const bool bChosen = chosenId == b.id;
        if (aChosen != bChosen)
            return bChosen;
        return a.number > b.number;
    });
    return shown;
}

QString beaconSightingTooltip(const BeaconMapSighting& sighting, qint64 nowMs)
{
    // Both texts go into one arg() call, which replaces the marks in a single pass; a reader name
    // containing %1 is then left as it is.
    QStringList lines{
        QStringLiteral("#%1 · %2").arg(QString::number(sighting.number), isolatedText(sighting.readerName)),
        beaconSightingTime(sighting.timeMs, sighting.earliestMs, nowMs)};
    if (sighting.rssiDbm)
        lines.append(QStringLiteral("%1 dBm (%2)").arg(*sighting.rssiDbm).arg(beaconSignalQuality(*sighting.rssiDbm)));
    // A single scan is the plain case and gets no line.
    if (sighting.scans > 1)
        lines.append(QStringLiteral("%1 scans").arg(sighting.scans));
    return lines.join(QLatin1Char('\n'));
}

// ---- the QML elements ---------------------------------------------------------------------

void BluetoothAssetMarkers::setAssets(const QList<LiveMapAsset>& assets, const std::optional<QString>& selectedId,
                                      qint64 nowMs)
{
    m_markers = m_memo.markers(assets, selectedId, nowMs);
    // Built anew on each call, also for markers the memo kept, as the signal look is worked out
    // for `nowMs`. The order matches `m_markers`, so one index serves both lists.
    m_cards.clear();
    m_cards.reserve(m_markers.size());
    for (const BluetoothTagMarker& marker : std::as_const(m_markers)) {
        BluetoothTagCard card;
        card.latitude = marker.point.latitude;
        card.longitude = marker.point.longitude;
        card.assetIds = marker.assetIds;
        card.title = marker.title;
        card.secondLine = marker.secondLine;
        card.tooltip = marker.tooltip;
        card.current = marker.current;
        card.selected = marker.selected;
        card.hasReader = marker.reader.has_value();
        // Without a reader the signal fields keep their defaults, and markers() leaves their keys
        // out.
        if (marker.reader) {
            BeaconSignalLook look = beaconSignalLook(*marker.reader, !marker.current, true, std::nullopt, nowMs);
            card.signalBars = look.bars;
            card.signalColour = look.active;
            card.signalLabel = std::move(look.label);
        }
        m_cards.append(QVariant::fromValue(std::move(card)));
    }
    emit markersChanged();
}

QVariantList BluetoothAssetMarkers::markers() const
{
    QVariantList maps;
    maps.reserve(m_cards.size());
    for (const QVariant& entry : m_cards) {
        // The unchecked cast holds because setAssets() puts nothing but BluetoothTagCard values
        // into `m_cards`; another type there would be read as the wrong object.
        const auto& card = *static_cast<const BluetoothTagCard*>(entry.constData());
        QVariantMap map{{"latitude", card.latitude},
                        {"longitude", card.longitude},
                        {"assetIds", card.assetIds},
                        {"title", card.title},
                        {"secondLine", card.secondLine},
                        {"tooltip", card.tooltip},
                        {"current", card.current},
                        {"selected", card.selected},
                        {"hasReader", card.hasReader}};
        if (card.hasReader) {
            map.insert("signalBars", card.signalBars);
            map.insert("signalColour", card.signalColour);
            map.insert("signalLabel", card.signalLabel);
        }
        maps.append(map);
    }
    return maps;
}

void BluetoothAssetMarkers::tap(int index)
{
    // An index outside the current list, such as one from before the list shrank, is ignored.
    if (index < 0 || index >= m_markers.size())
        return;
    const BluetoothTagMarker& marker = m_markers[index];
    emit tapped(marker.assetIds, marker.point.latitude, marker.point.longitude);
}

// Reads the sightings given as maps, dropping those without an id or a usable point. The result
// can be shorter than `m_sightings`, so positions in the two do not correspond.
QList<BeaconMapSighting> BluetoothSightingsMapLayer::sightingList() const
{
    QList<BeaconMapSighting> sightings;
    for (const QVariant& entry : m_sightings) {
        const QVariantMap sighting = entry.toMap();
        const QString id = sighting.value(QStringLiteral("id")).toString();
        if (const std::optional<GeoPoint> point = pointOf(sighting); point && !id.isEmpty()) {
            BeaconMapSighting read{id, *point};
            // A missing number becomes 1, while a value that cannot be read as a number gives 0.
            read.number = sighting.value(QStringLiteral("number"), 1).toInt();
            read.readerName = sighting.value(QStringLiteral("readerName")).toString();
            sightings.append(read);
        }
    }
    return sightings;
}

QVariantList BluetoothSightingsMapLayer::shown() const
{
    // An empty id means no choice; passed on as a value, it would count as a chosen id.
    const std::optional<QString> chosen = m_chosenId.isEmpty() ? std::nullopt : std::optional(m_chosenId);
    // Tooltips come ready-made in the maps and are not part of a BeaconMapSighting, so they are
    // matched up again by id. Of two entries with one id, the later tooltip serves for both.
    QHash<QString, QString> tooltips;
    for (const QVariant& entry : m_sightings) {
        const QVariantMap sighting = entry.toMap();
        tooltips.insert(sighting.value(QStringLiteral("id")).toString(), sighting.value(QStringLiteral("tooltip")).toString());
    }
    QVariantList list;
    for (const BeaconMapSighting& sighting : shownBeaconSightings(sightingList(), chosen, m_showAll)) {
        // Pin 1 cyan, 2 and 3 blue, the rest slate; the chosen one amber.
        const bool isChosen = chosen == sighting.id;
        // The choice is tested first, so a chosen pin 1 is amber and not cyan.
        const QRgb colour = isChosen ? 0xFFFFCF56 : sighting.number == 1 ? 0xFF06B6D4 : sighting.number <= 3 ? 0xFF0284C7 : 0xFF475569;
        list.append(QVariantMap{
            {"id", sighting.id},
            {"latitude", sighting.position.latitude},
            {"longitude", sighting.position.longitude},
            {"number", sighting.number},
            {"chosen", isChosen},
            {"colour", QColor::fromRgba(colour)},
            {"chip",
             QStringLiteral("#%1 · %2").arg(QString::number(sighting.number), isolatedText(sighting.readerName))},
            {"tooltip", tooltips.value(sighting.id)}});
    }
    return list;
}

// The points of the line joining the sightings, in their given order and not in the drawing order
// of shown(). Empty unless all sightings are shown and at least two can be placed.
QVariantList BluetoothSightingsMapLayer::path() const
{
    const QList<BeaconMapSighting> sightings = sightingList();
    QVariantList points;
    if (!m_showAll || sightings.size() < 2)
        return points;
    for (const BeaconMapSighting& sighting : sightings)
        points.append(QVariantMap{{"latitude", sighting.position.latitude}, {"longitude", sighting.position.longitude}});
    return points;
}

// Reports the first sighting with this id and does nothing for an unknown one. `m_chosenId` is
// left unchanged here; the choice is merely announced by the signal.
void BluetoothSightingsMapLayer::choose(const QString& id)
{
    for (const BeaconMapSighting& sighting : sightingList())
        if (sighting.id == id) {
            emit selected(sighting.id, sighting.position.latitude, sighting.position.longitude);
            return;
        }
}

} // namespace vantorel
