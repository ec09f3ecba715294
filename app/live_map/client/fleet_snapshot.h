#pragma once

#include "live_map/client/live_map_status.h"

#include <QStringList>

#include <QtGlobal>

#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace vantorel {

class LiveMapAsset;

/// The values the canvas and the lists read of one asset on every frame, copied out of its
/// record so that a view reads a whole fleet without touching a record. Only values the record
/// derives while it is made: anything read from the rest of its object would parse it.
struct AssetHotValues
{
    static constexpr double none = std::numeric_limits<double>::quiet_NaN();

    double latitude = none; // of the drawn position; none when the asset is not drawn
    double longitude = none;
    double heading = none;
    double squareX = none; // the drawn position in the Mercator square (mercatorSquare())
    double squareY = none;
    std::optional<qint64> lastUpdatedMs;
    LiveMapStatus status; // the record's status as stored (demoted when stale)

    static AssetHotValues of(const LiveMapAsset& asset);
    bool hasPosition() const { return latitude == latitude && longitude == longitude; }
    bool operator==(const AssetHotValues& other) const;
};
static_assert(std::is_trivially_copyable_v<AssetHotValues>);

/// One revision of an asset set as the views read it, in map order. Never changed once made, so
/// every reader of the revision shares one. The values are plain data, so that the copy a merge
/// makes while a view holds the previous snapshot is one block copy.
class FleetSnapshot
{
public:
    FleetSnapshot(qint64 revision, std::shared_ptr<const std::vector<AssetHotValues>> values,
                  std::shared_ptr<const QStringList> assetIds);

    qint64 revision() const { return m_revision; }
    qsizetype size() const { return qsizetype(m_values->size()); }
    const AssetHotValues& at(qsizetype place) const { return (*m_values)[std::size_t(place)]; }
    const std::vector<AssetHotValues>& values() const { return *m_values; }
    /// The ids in the same order, shared by every snapshot of one set.
    const QStringList& assetIds() const { return *m_assetIds; }

private:
    qint64 m_revision;
    std::shared_ptr<const std::vector<AssetHotValues>> m_values;
    std::shared_ptr<const QStringList> m_assetIds;
};

/// The hot values of an asset set as merges write them, while views read immutable snapshots
/// of earlier revisions. A write into an array that a snapshot still holds goes to a second
/// array, brought up to date with just the places changed since the two last agreed, so that a
/// merge costs what it changes rather than a copy of the whole set.
class FleetHotValues
{
public:
    FleetHotValues();

    void reset(std::vector<AssetHotValues> values);
    void set(std::size_t place, const AssetHotValues& values);
    std::size_t size() const { return m_current->size(); }
    const AssetHotValues& at(std::size_t place) const { return (*m_current)[place]; }
    /// Asks the processor to start loading the values at `place`, to be written or read soon.
    void prefetch(std::size_t place) const
    {
        const auto* values = reinterpret_cast<const char*>(m_current->data() + place);
        __builtin_prefetch(values);
        __builtin_prefetch(values + sizeof(AssetHotValues) - 1);
    }
    /// The values as they are now; a later set() never changes what this returns.
    std::shared_ptr<const std::vector<AssetHotValues>> shared() const { return m_current; }

private:
    void makeWritable();

    std::shared_ptr<std::vector<AssetHotValues>> m_current;
    std::shared_ptr<std::vector<AssetHotValues>> m_spare;
    std::vector<std::size_t> m_spareBehind; // places where m_spare differs from m_current
    bool m_spareStale = false;              // m_spare differs in too many places to list
};

} // namespace vantorel
