#pragma once

#include "core/json.h"
#include "live_map/client/fleet_snapshot.h"
#include "live_map/client/live_map_fix.h"

#include <QByteArrayView>
#include <QHash>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantorel {

/// One asset's part of a live-stream message, read ready to merge: the work that does not
/// depend on the record it will merge into (copying out the location and status, reading
/// their times) is done here, so a frame can be read off the UI thread and merged on it in a
/// fraction of a microsecond per asset.
class LiveMapUpdate
{
public:
    LiveMapUpdate() = default;
    /// Reads `update`, which must be an object (else std::invalid_argument). A location
    /// without a device record time takes its record time as that, as merging expects.
    static LiveMapUpdate read(Json update);

    /// The update as merging sees it.
    Json toJson() const;

    /// What deciding whether a later update follows from this one alone reads of it.
    live_map_detail::RecordMergeFacts mergeFacts() const
    {
        return {live_map_detail::FixShape::of(m_fix.get()), recordMs(), receiveMs()};
    }
    /// What the views draw of any record this update is merged into, when its fix alone decides
    /// that: the location carries the drawn position, heading and times, the status is there and
    /// nothing else comes with them. None otherwise.
    std::optional<AssetHotValues> drawnAlone() const;

private:
    friend class LiveMapAsset;
    friend class LiveFleetMessage;

    /// Reads `update`, at nesting depth `depth`, checking it as it goes as
    /// readWireMembersCheckedByReader() asks.
    static LiveMapUpdate read(const WireValue& update, int depth);
    /// True when this update is older than a location of `recordMs` and `receiveMs`, which a
    /// merge then keeps.
    bool isOlderThan(const std::optional<qint64>& recordMs, const std::optional<qint64>& receiveMs) const
    {
        return live_map_detail::isOlder(mergeFacts(), recordMs, receiveMs);
    }
    /// True when the location is an object (its fix then has it).
    bool hasLocationObject() const { return m_fix && m_fix->hasLocation; }
    /// The update's own location's record and receive times.
    std::optional<qint64> recordMs() const { return hasLocationObject() ? m_fix->recordMs() : std::nullopt; }
    std::optional<qint64> receiveMs() const { return hasLocationObject() ? m_fix->receiveTimeMs : std::nullopt; }
    /// The activity keys the location has, at its record time.
    live_map_detail::ActivityTimes activity() const;

    explicit LiveMapUpdate(live_map_detail::LiveFixPtr fix)
        : m_fix(std::move(fix))
    { }

    // Kept small: a frame holds one per asset it updates, and a deferred merge another.
    live_map_detail::LiveFixPtr m_fix; // the location (when an object) and the status
    // Every other member; none for none. Apart, so that copying and dropping an update (a
    // deferred merge does both) touches no JSON.
    std::shared_ptr<const Json> m_others;
};

/// The assets a fleet stream's reader holds, by id, with their places in its set; never
/// changed once made (a new set makes a new index with a new revision), so a frame can be
/// read against it on another thread.
struct LiveFleetIndex
{
    QHash<QString, qsizetype> places;
    quint64 revision = 0; // 0 is no index

    /// The place of the asset whose id has the UTF-8 `id`, or -1. Safe on any thread: the
    /// first call builds a table that a frame's ids are looked up in without making a text of
    /// each (`places` is not to change after that).
    qsizetype placeOf(std::string_view id) const;

private:
    struct Slot
    {
        std::uint64_t id = 0; // a decimal id's number; 0: empty
        qsizetype place = -1;
    };

    void build() const;

    mutable std::once_flag m_built;
    // Platform ids are mostly dense from 1: those up to a few times the fleet's size are read
    // straight from a small table, the rest hashed.
    mutable std::vector<std::int32_t> m_direct; // by id; -1: none
    mutable std::vector<Slot> m_slots;          // a power of two, at most half full
    mutable int m_shift = 64;
    mutable std::unordered_map<std::string, qsizetype> m_otherIds; // ids that are not plain decimals
};

/// A fleet stream message read ready to merge: the update of each member whose value is an
/// object, in the message's order of ids. Copies share the updates.
class LiveFleetMessage
{
public:
    struct Entry
    {
        /// The id's UTF-8, inside the message's one text of ids (ids are many and short: no
        /// text of its own for each).
        std::string_view id;
        LiveMapUpdate update;
        /// The asset's place in the index the message was read against; -1 when it has none.
        qsizetype place = -1;
        /// update.mergeFacts() and update.drawnAlone(), worked out as the frame is read: a merge
        /// that only draws the update then reads them in message order, not the scattered fix.
        live_map_detail::RecordMergeFacts facts;
        std::optional<AssetHotValues> drawn;

        QString assetId() const { return jsonQString(id); }
        /// The update, for a merge that keeps it: a drawn update's second handle, made as the
        /// frame was read, is taken the first time, so the UI thread counts no handle on a fix
        /// another thread made; a copy of `update` after that.
        LiveMapUpdate keptUpdate() const;

    private:
        friend class LiveFleetMessage;
        mutable live_map_detail::LiveFixPtr m_drawnFix;
    };

    LiveFleetMessage() = default;
    /// Reads `message`, which must be an object (else std::invalid_argument), looking each id
    /// up in `index` when there is one: a large fleet's lookups then cost the merge nothing.
    static LiveFleetMessage read(Json message, std::shared_ptr<const LiveFleetIndex> index = nullptr);

    /// read() of a frame's text, each update taken as it is decoded, without a tree of the
    /// whole frame. Throws JsonDecodeError for text that is not strict JSON and
    /// std::invalid_argument for JSON that is not an object.
    static LiveFleetMessage readText(QByteArrayView text, std::shared_ptr<const LiveFleetIndex> index = nullptr);
    /// readText() of a frame whose spare room, when there is enough, spares the parser a copy.
    static LiveFleetMessage readText(const QByteArray& text, std::shared_ptr<const LiveFleetIndex> index = nullptr);

    const std::vector<Entry>& entries() const;
    bool isEmpty() const { return entries().empty(); }
    bool empty() const { return isEmpty(); }
    /// The revision of the index the places come from; 0 when read without one.
    quint64 indexRevision() const { return m_indexRevision; }
    Json toJson() const;

private:
    struct Entries
    {
        std::vector<Entry> list;
        std::string ids;
    };

    static LiveFleetMessage readText(QByteArrayView text, std::shared_ptr<const LiveFleetIndex> index,
                                     std::size_t readablePast);
    static void add(Entries& entries, std::string_view assetId, const WireValue& value, const LiveFleetIndex* index);
    static LiveFleetMessage made(std::shared_ptr<Entries> entries, const LiveFleetIndex* index);

    std::shared_ptr<const Entries> m_entries;
    quint64 m_indexRevision = 0;
};

} // namespace vantorel

Q_DECLARE_METATYPE(vantorel::LiveFleetMessage)
