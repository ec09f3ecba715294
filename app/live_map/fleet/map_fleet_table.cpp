#include "live_map/fleet/map_fleet_table.h"

#include "core/release_off_thread.h"

#include <QHash>
#include <QMutex>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

namespace vantorel {

namespace {

// A text made ready for ordinal comparison: its first UTF-16 units packed four to a number,
// so that most comparisons read neither the text nor the record it came from.
template <std::size_t Words>
struct PackedText
{
    static constexpr qsizetype packed = qsizetype(Words * 4);
    std::array<quint64, Words> words{};
    QString full; // only for longer texts

    explicit PackedText(const QString& text = {})
    {
        for (qsizetype i = 0; i < packed; ++i) {
            const quint64 unit = i < text.size() ? text[i].unicode() : 0;
            words[std::size_t(i / 4)] = (words[std::size_t(i / 4)] << 16) | unit;
        }
        if (text.size() > packed)
            full = text;
    }

    int compare(const PackedText& other) const
    {
        for (std::size_t i = 0; i < Words; ++i) {
            if (words[i] != other.words[i])
                return words[i] < other.words[i] ? -1 : 1;
        }
        if (full.isNull() && other.full.isNull())
            return 0;
        const auto rest = [](const QString& text) { return QStringView(text).sliced(std::min(packed, text.size())); };
        const int result = rest(full).compare(rest(other.full));
        return result < 0 ? -1 : (result > 0 ? 1 : 0);
    }
};

using PackedLabel = PackedText<6>; // 24 units hold most asset names whole
using PackedId = PackedText<3>;    // 12 units hold any entity id

// A sort value made ready for comparing, with the asset it belongs to.
struct SortKey
{
    enum Kind {
        none,
        number,
        text,
        fuel
    };
    Kind kind = none;
    bool litres = false; // of a fuel value
    double value = 0;
    PackedLabel lower;
    PackedId id;
    qsizetype index = 0;
};

SortKey keyOf(const MapFleetSortValue& value)
{
    SortKey key;
    if (const double* number = std::get_if<double>(&value)) {
        if (std::isfinite(*number)) {
            key.kind = SortKey::number;
            key.value = *number;
        }
    } else if (const QString* text = std::get_if<QString>(&value)) {
        if (!text->trimmed().isEmpty()) {
            key.kind = SortKey::text;
            key.lower = PackedLabel(text->toLower());
        }
    } else if (const MapFleetFuelSortValue* fuel = std::get_if<MapFleetFuelSortValue>(&value)) {
        key.kind = SortKey::fuel;
        key.value = fuel->value;
        key.litres = fuel->unit == u"L";
        // No text: the fuel column gives fuel values or none, so a fuel value only meets fuel
        // values, which compare by number, and a re-sort makes one key per changed record.
    }
    return key;
}

// The keys a record has been sorted by, per column, kept with the record: a column's value
// depends on the record alone unless it is the status (judged at a time) or a name the screen
// looks up.
struct RecordSortKeys
{
    mutable std::vector<std::optional<SortKey>> byColumn;
    PackedId id;
};

int columnSlot(const QString& column)
{
    static QMutex mutex;
    static QHash<QString, int> columnSlots;
    const QMutexLocker lock(&mutex);
    const auto found = columnSlots.constFind(column);
    if (found != columnSlots.cend())
        return *found;
    const int slot = int(columnSlots.size());
    columnSlots.insert(column, slot);
    return slot;
}

bool dependsOnRecordAlone(const QString& column, const MapFleetLookups& lookups)
{
    if (column == u"status")
        return false;
    if (column == u"site")
        return !lookups.siteName;
    if (column == u"client")
        return !lookups.clientName;
    if (column == u"category")
        return !lookups.categoryNames;
    return true;
}

const RecordSortKeys& recordKeys(const LiveMapAsset& asset)
{
    static const int slot = LiveMapAsset::newDerivedSlot();
    return asset.derivedValue<RecordSortKeys>(slot, [](const LiveMapAsset& record) {
        return RecordSortKeys{{}, PackedId(record.assetId())};
    });
}

const SortKey& statusKey(LiveMapStatus status)
{
    static const std::vector<SortKey> keys = [] {
        std::vector<SortKey> made;
        for (const LiveMapStatus each : LiveMapStatus::all())
            made.push_back(keyOf(each.label()));
        return made;
    }();
    return keys[std::size_t(status.value())];
}

// What `column` sorts the asset by; `slot` is the column's slot when its value depends on the
// record alone, else -1.
SortKey sortKey(const LiveMapAsset& asset, const QString& column, int slot, const MapFleetLookups& lookups,
                qint64 nowMs)
{
    const RecordSortKeys& cached = recordKeys(asset);
    SortKey key;
    if (column == u"status") {
        key = statusKey(asset.effectiveStatus(nowMs));
    } else if (slot < 0) {
        key = keyOf(mapFleetColumnSortValue(asset, column, lookups, nowMs));
    } else {
        if (std::size_t(slot) >= cached.byColumn.size())
            cached.byColumn.resize(std::size_t(slot) + 1);
        std::optional<SortKey>& stored = cached.byColumn[std::size_t(slot)];
        if (!stored)
            stored = keyOf(mapFleetColumnSortValue(asset, column, lookups, nowMs));
        key = *stored;
    }
    key.id = cached.id;
    return key;
}

int compareNumbers(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

int compareValues(const SortKey& a, const SortKey& b)
{
    if (a.kind == SortKey::fuel && b.kind == SortKey::fuel) {
        if (a.litres != b.litres)
            return a.litres ? -1 : 1; // litre readings before percentages
        return compareNumbers(a.value, b.value);
    }
    if (a.kind == SortKey::number && b.kind == SortKey::number)
        return compareNumbers(a.value, b.value);
    if (a.kind == SortKey::number && b.kind == SortKey::text)
        return -1;
    if (a.kind == SortKey::text && b.kind == SortKey::number)
        return 1;
    // Texts by their lower-cased text.
    return a.lower.compare(b.lower);
}

int compareKeys(const SortKey& a, const SortKey& b, bool ascending)
{
    int result = 0;
    if (a.kind == SortKey::none || b.kind == SortKey::none) {
        if (a.kind != b.kind)
            return a.kind == SortKey::none ? 1 : -1; // missing values last in both directions
    } else {
        result = compareValues(a, b);
        if (!ascending)
            result = -result;
    }
    return result != 0 ? result : a.id.compare(b.id);
}

// The part of a key that sorting moves around: small and trivially copied. Texts longer than
// the packed part are compared through the full keys, which stay in place.
struct CompactKey
{
    double value;
    std::array<quint64, 6> words;
    std::array<quint64, 3> id;
    quint32 index;
    quint8 kind;
    bool litres;
    bool longText;
    bool longId;
};

CompactKey compactOf(const SortKey& key)
{
    return CompactKey{key.value,  key.lower.words,          key.id.words,         quint32(key.index), quint8(key.kind),
                      key.litres, !key.lower.full.isNull(), !key.id.full.isNull()};
}

template <std::size_t Words>
int compareWords(const std::array<quint64, Words>& a, const std::array<quint64, Words>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

// compareKeys() on compact keys; `full` holds the full keys by index.
int compareCompact(const CompactKey& a, const CompactKey& b, bool ascending, const std::vector<SortKey>& full)
{
    const SortKey::Kind kindA = SortKey::Kind(a.kind);
    const SortKey::Kind kindB = SortKey::Kind(b.kind);
    int result = 0;
    if (kindA == SortKey::none || kindB == SortKey::none) {
        if (kindA != kindB)
            return kindA == SortKey::none ? 1 : -1;
    } else {
        if (kindA == SortKey::fuel && kindB == SortKey::fuel && a.litres != b.litres)
            result = a.litres ? -1 : 1;
        else if ((kindA == SortKey::number || kindA == SortKey::fuel) && kindA == kindB)
            result = compareNumbers(a.value, b.value);
        else if (kindA == SortKey::number && kindB == SortKey::text)
            result = -1;
        else if (kindA == SortKey::text && kindB == SortKey::number)
            result = 1;
        else if (a.longText || b.longText)
            result = full[a.index].lower.compare(full[b.index].lower);
        else
            result = compareWords(a.words, b.words);
        if (!ascending)
            result = -result;
    }
    if (result != 0)
        return result;
    if (a.longId || b.longId)
        return full[a.index].id.compare(full[b.index].id);
    return compareWords(a.id, b.id);
}

// The members a column's key is read from when it is read from those alone; empty when it
// reads more (the location, the time, readings worked out together). A new record of the same
// asset that shares these members keeps its key.
std::span<const std::string_view> keyMembers(const QString& column)
{
    static constexpr std::string_view reference[] = {"reference", "asset_reference"};
    static constexpr std::string_view name[] = {"name", "asset_name"};
    static constexpr std::string_view serial[] = {"serial_number"};
    static constexpr std::string_view client[] = {"client_name"};
    static constexpr std::string_view site[] = {"site_name"};
    if (column == u"reference")
        return reference;
    if (column == u"name")
        return name;
    if (column == u"serial")
        return serial;
    if (column == u"client")
        return client;
    if (column == u"site")
        return site;
    return {};
}

QString columnOrReference(const QString& sortColumn)
{
    return isMapFleetColumnId(sortColumn) ? sortColumn : QStringLiteral("reference");
}

} // namespace

int compareFleetAssets(const LiveMapAsset& a, const LiveMapAsset& b, const QString& sortColumn, bool ascending,
                       const MapFleetLookups& lookups, qint64 nowMs)
{
    const QString column = columnOrReference(sortColumn);
    const int slot = dependsOnRecordAlone(column, lookups) ? columnSlot(column) : -1;
    return compareKeys(sortKey(a, column, slot, lookups, nowMs), sortKey(b, column, slot, lookups, nowMs), ascending);
}

struct MapFleetSortIndex::Keys
{
    QString column;
    QList<LiveMapAsset> assets; // held so that a record's address cannot be reused meanwhile
    std::vector<SortKey> keys;
    // By position in `assets`, and the positions in the order last given for `ascending`.
    std::vector<CompactKey> compact;
    std::vector<quint32> sorted;
    bool ascending = true;
};

MapFleetSortIndex::MapFleetSortIndex()
    : m_keys(std::make_unique<Keys>())
{ }

MapFleetSortIndex::~MapFleetSortIndex() = default;

QList<qsizetype> MapFleetSortIndex::order(const QList<LiveMapAsset>& assets, const QString& sortColumn, bool ascending,
                                          const MapFleetLookups& lookups, qint64 nowMs)
{
    const QString column = columnOrReference(sortColumn);
    const int slot = dependsOnRecordAlone(column, lookups) ? columnSlot(column) : -1;
    const bool reuse = slot >= 0 && column == m_keys->column;
    std::vector<SortKey>& full = m_keys->keys;
    std::vector<CompactKey>& compact = m_keys->compact;
    std::vector<quint32>& sorted = m_keys->sorted;
    // The order before stands when the same records are sorted the same way again: only the
    // records whose keys were read again move.
    const bool resort = reuse && ascending == m_keys->ascending && assets.size() == m_keys->assets.size()
        && sorted.size() == std::size_t(assets.size());
    if (!reuse)
        full.clear();
    full.resize(std::size_t(assets.size()));
    compact.resize(full.size());
    std::vector<char> changed(resort ? full.size() : 0, 0);
    std::vector<quint32> moved;
    m_lastRead = 0;
    // Reused keys are read from the record alone, so the client's and site's are their members.
    const auto readAt = [&](qsizetype i) {
        full[std::size_t(i)].index = i;
        compact[std::size_t(i)] = compactOf(full[std::size_t(i)]);
        if (resort) {
            changed[std::size_t(i)] = 1;
            moved.push_back(quint32(i));
        }
        ++m_lastRead;
    };
    const std::span<const std::string_view> members = reuse ? keyMembers(column) : std::span<const std::string_view>();
    // The positions whose record is another than the one held there, found by their handles
    // alone; then those records, read a few ahead, as they lie scattered.
    std::vector<quint32> replaced;
    const qsizetype heldCount = reuse ? std::min(assets.size(), m_keys->assets.size()) : 0;
    const QList<LiveMapAsset>& before = std::as_const(m_keys->assets);
    for (qsizetype i = 0; i < heldCount; ++i) {
        if (!assets[i].isSameRecord(before[i]))
            replaced.push_back(quint32(i));
    }
    constexpr std::size_t far = 18;
    constexpr std::size_t middle = 12;
    constexpr std::size_t near = 6;
    for (std::size_t n = 0; n < replaced.size(); ++n) {
        if (n + far < replaced.size()) {
            before[replaced[n + far]].prefetch();
            assets[replaced[n + far]].prefetch();
        }
        if (n + middle < replaced.size()) {
            before[replaced[n + middle]].prefetchLayers();
            assets[replaced[n + middle]].prefetchLayers();
        }
        if (n + near < replaced.size()) {
            before[replaced[n + near]].prefetchChangedMembers();
            assets[replaced[n + near]].prefetchChangedMembers();
        }
        const qsizetype i = replaced[n];
        if (assets[i].isSameAsset(before[i])) {
            if (!members.empty() && assets[i].sharesFields(before[i], members))
                continue;
            // A new record of the asset: its value is read, its id stands, and the record
            // is left without a cache it would rarely be asked for again.
            SortKey key = keyOf(mapFleetColumnSortValue(assets[i], column, lookups, nowMs));
            SortKey& kept = full[std::size_t(i)];
            key.id = std::move(kept.id);
            // A value read the same as before keeps its place, as the order breaks ties by id.
            const bool same = resort && key.kind == kept.kind && key.litres == kept.litres && key.value == kept.value
                && key.lower.compare(kept.lower) == 0;
            kept = std::move(key);
            if (same) {
                kept.index = i;
                ++m_lastRead;
                continue;
            }
            readAt(i);
            continue;
        }
        full[std::size_t(i)] = sortKey(assets[i], column, slot, lookups, nowMs);
        readAt(i);
    }
    for (qsizetype i = heldCount; i < assets.size(); ++i) {
        full[std::size_t(i)] = sortKey(assets[i], column, slot, lookups, nowMs);
        readAt(i);
    }
    m_keys->column = slot >= 0 ? column : QString();
    QList<LiveMapAsset>& held = m_keys->assets;
    if (reuse && held.size() == assets.size() && held.isDetached()) {
        // The held list is ours alone once the caller's has moved on: bringing its replaced
        // records up to date lets go of those alone, where dropping it would release every one.
        // Letting go reads each record's count and what it holds, scattered as the records are:
        // many are let go on the pool.
        constexpr std::size_t many = 512;
        if (replaced.size() >= many) {
            std::vector<LiveMapAsset> dropped;
            dropped.reserve(replaced.size());
            for (const quint32 at : replaced)
                dropped.push_back(std::exchange(held[at], assets[at]));
            releaseOffThread(std::move(dropped));
        } else {
            constexpr std::size_t ahead = 8;
            for (std::size_t n = 0; n < replaced.size(); ++n) {
                if (n + ahead < replaced.size())
                    std::as_const(held)[replaced[n + ahead]].prefetch();
                held[replaced[n]] = assets[replaced[n]];
            }
        }
    } else {
        held = assets;
    }
    m_keys->ascending = ascending;
    if (resort) {
        if (!moved.empty()) {
            // The others keep their order; the read ones are sorted alone and merged in.
            std::vector<quint32> kept;
            kept.reserve(sorted.size() - moved.size());
            for (const quint32 at : sorted)
                if (!changed[at])
                    kept.push_back(at);
            // The read ones sorted as compact keys, which move cheaply, rather than as positions.
            std::vector<CompactKey> movedKeys;
            movedKeys.reserve(moved.size());
            for (const quint32 at : moved)
                movedKeys.push_back(compact[at]);
            std::sort(movedKeys.begin(), movedKeys.end(), [ascending, &full](const CompactKey& a, const CompactKey& b) {
                return compareCompact(a, b, ascending, full) < 0;
            });
            // As std::merge (the kept first among equals), asking for the kept keys ahead: they
            // lie in key order, scattered over the positions.
            constexpr std::size_t ahead = 8;
            std::size_t k = 0;
            std::size_t m = 0;
            std::size_t out = 0;
            while (k < kept.size() && m < movedKeys.size()) {
                if (k + ahead < kept.size()) {
                    // Both ends: a key may straddle two lines.
                    const CompactKey* next = &compact[kept[k + ahead]];
                    __builtin_prefetch(next);
                    __builtin_prefetch(reinterpret_cast<const char*>(next + 1) - 1);
                }
                if (compareCompact(movedKeys[m], compact[kept[k]], ascending, full) < 0)
                    sorted[out++] = movedKeys[m++].index;
                else
                    sorted[out++] = kept[k++];
            }
            for (; k < kept.size(); ++k)
                sorted[out++] = kept[k];
            for (; m < movedKeys.size(); ++m)
                sorted[out++] = movedKeys[m].index;
        }
    } else {
        // Sorted as compact keys, which move cheaply, rather than as positions into them.
        std::vector<CompactKey> keys(compact.begin(), compact.end());
        std::sort(keys.begin(), keys.end(), [ascending, &full](const CompactKey& a, const CompactKey& b) {
            return compareCompact(a, b, ascending, full) < 0;
        });
        sorted.resize(keys.size());
        for (std::size_t n = 0; n < keys.size(); ++n)
            sorted[n] = keys[n].index;
    }
    // Filled through its data: an append per position checks for room and sharing each time.
    QList<qsizetype> positions(qsizetype(sorted.size()));
    std::copy(sorted.begin(), sorted.end(), positions.data());
    return positions;
}

QList<LiveMapAsset> sortFleetAssets(const QList<LiveMapAsset>& assets, const QString& sortColumn, bool ascending,
                                    const MapFleetLookups& lookups, qint64 nowMs)
{
    MapFleetSortIndex index;
    QList<LiveMapAsset> sorted;
    sorted.reserve(assets.size());
    for (const qsizetype position : index.order(assets, sortColumn, ascending, lookups, nowMs))
        sorted.append(assets[position]);
    return sorted;
}

} // namespace vantorel
