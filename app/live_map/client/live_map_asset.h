#pragma once

#include "core/json.h"
#include "live_map/client/live_map_status.h"
#include "live_map/client/live_map_update.h"
#include "live_map/client/tagged_tool.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace vantorel {

struct AssetHotValues;

namespace live_map_detail {
struct AssetRecord;
struct RecordBases;

/// A value an area derived from a record, kept with it: one pointer a slot.
struct DerivedBox
{
    virtual ~DerivedBox() = default;
};

template <typename T>
struct DerivedBoxOf final : DerivedBox
{
    template <typename U>
    explicit DerivedBoxOf(U&& made)
        : value(std::forward<U>(made))
    { }
    const T value;
};
} // namespace live_map_detail

/// One asset as the platform describes it: its id, the platform's object kept whole and
/// frozen, and the values the screens derive from it (position, times, status, categories,
/// search text, Bluetooth tags), each computed once per record on first use.
///
/// Records never change; a live update makes a new record by merging. Copies are cheap and
/// share the record. The members of the object are shared between a record and the records
/// merged from it, so a merge copies only the members that changed.
/// Derived values are computed lazily without locking: read a record on one thread.
class LiveMapAsset
{
public:
    /// A record of `json` (any value; a non-object gives an empty object) for `assetId`.
    static LiveMapAsset fromJson(const QString& assetId, Json json);

    /// Makes the records of one reply, each keeping its object as the reply's text: the values
    /// the map reads are derived at once, the other members read on first use. The records
    /// share the reply's buffer and one block of what they were built with.
    class TextRecords
    {
    public:
        TextRecords();
        /// A record of the object whose strictly checked text is `text`, inside `buffer`, which
        /// the record shares; `object` is that object read where it lies.
        LiveMapAsset make(const QString& assetId, const QByteArray& buffer, std::string_view text,
                          const WireValue& object);

        /// Reads, on a few threads at once, the members every fleet list reads of every record
        /// (its sort keys, groups, tags and status facts) of `records`, all made here and read
        /// by nobody yet, then packs each record's text into a small buffer of its own, so that
        /// the reply's buffer goes with the last record made.
        void finish(const QList<LiveMapAsset>& records);

    private:
        std::shared_ptr<live_map_detail::RecordBases> m_bases;
    };

    const QString& assetId() const;

    /// A member of the platform's object, or null when it has none.
    const Json* field(std::string_view key) const;
    /// The platform's object (built on first use; prefer field() in hot code).
    const Json& data() const;
    /// Member names in sorted order.
    QStringList fieldNames() const;

    /// For "ignition_input_status" and "movement_trip_status" when they are keys of the
    /// location: the location's record time ("record_time_device", else "record_time").
    QMap<QString, std::optional<QDateTime>> activityObservationTimes() const;

    // Derived once per record.
    const Json* location() const;
    std::optional<double> latitude() const;
    std::optional<double> longitude() const;
    std::optional<double> heading() const;
    std::optional<double> speed() const;
    std::optional<QDateTime> lastUpdated() const;
    std::optional<qint64> lastUpdatedMs() const;
    std::optional<QDateTime> recordTime() const;
    std::optional<qint64> recordTimeMs() const;
    bool hasPosition() const;
    const QStringList& categoryIds() const;
    const QString& searchText() const;
    const QString& lowerSearchBase() const;
    const QList<TaggedTool>& bluetoothBeacons() const;
    /// The tag with the latest positioned observation, or null.
    const TaggedTool* locatedBeacon() const;
    /// The reader that saw a tag of this asset last, or null.
    const ToolReader* latestBeaconReader() const;
    std::optional<GeoPoint> mapPosition() const;
    /// mapPosition() with the cosine of its latitude in radians, which great-circle distances
    /// read; worked out once per record.
    struct MapPlace
    {
        GeoPoint point;
        double cosLatitude;
    };
    std::optional<MapPlace> mapPlace() const;
    /// mapPosition() in the Mercator square (mercatorSquare()): the square its live update
    /// brought when the position is that update's, else worked out here.
    std::optional<QPointF> mapSquare() const;

    // Computed on each use.
    QString statusCode() const;
    LiveMapStatus status() const;
    std::optional<QString> clientId() const;
    std::optional<QString> siteId() const;
    QString clientName() const;
    QString name() const;
    QString reference() const;
    QString serialNumber() const;
    /// "site_id", "customer_id" and "client_id" as numbers, each 0 where the record has none or
    /// one that is not a whole number from 1 to 2147483647 (asset_values::smallIdNumber); read
    /// with the members every list reads, so comparing them makes nothing.
    struct PlaceIds
    {
        qint32 site = 0;
        qint32 customer = 0;
        qint32 client = 0;
    };
    PlaceIds placeIds() const;
    std::optional<QString> address() const;
    std::optional<QString> imageUrl() const;
    bool bluetoothReaderCapable() const;
    bool bluetoothReaderHasHistory() const;
    bool hasMapPosition() const { return mapPosition().has_value(); }
    bool bluetoothOnly() const;

    /// A new record with `partial` (an object) merged in: maps merge recursively, any other
    /// value replaces the old one, null is stored as null and no key is removed.
    LiveMapAsset merge(Json partial) const;
    /// merge() for a live-stream update, which never moves an asset back to an older
    /// position: an update older than the record keeps its other keys only (and an update
    /// with nothing else gives this record).
    LiveMapAsset mergeLiveUpdate(Json update) const;
    /// The same for an update read ahead (see LiveMapUpdate): what the stream merges with.
    LiveMapAsset mergeLiveUpdate(const LiveMapUpdate& update) const;
    /// What the views read of mergeLiveUpdate(update).demoteStale(nowMs), when it follows from
    /// the update alone: its location and status replace the record's whole, carry the position,
    /// times and status, are not older than the record and are not stale at `nowMs`. With
    /// `deferred`, an update already taken that way over this record and not merged yet, the
    /// same holds for `update` laid over both: merging only `update` into this record then
    /// gives what merging both would. None otherwise: the update is to be merged.
    std::optional<AssetHotValues> hotValuesAfter(const LiveMapUpdate& update, qint64 nowMs,
                                                 const LiveMapUpdate* deferred = nullptr) const;
    /// The same from what it reads of the record and of the update (its mergeFacts() and
    /// drawnAlone()), kept apart so that a stream's merge reads neither the records nor the
    /// fixes of the updates it only draws.
    static std::optional<AssetHotValues> hotValuesAfter(const live_map_detail::RecordMergeFacts& record,
                                                        const live_map_detail::RecordMergeFacts& update,
                                                        const std::optional<AssetHotValues>& drawn, qint64 nowMs,
                                                        const live_map_detail::RecordMergeFacts* deferred = nullptr);
    live_map_detail::RecordMergeFacts mergeFacts() const;
    /// This record when its status is still the effective one at `nowMs`, else a record whose
    /// "status" holds the effective status's code and colour key.
    LiveMapAsset demoteStale(qint64 nowMs) const;
    /// How long after its last update a record's moving or pre-start status is demoted.
    static constexpr qint64 staleAfterMs = 600'000;
    /// The status, demoted when the last update is 10 minutes or more before `nowMs`.
    LiveMapStatus effectiveStatus(qint64 nowMs) const;
    /// From when on the record's status is demoted; none while it has no last update, so that
    /// effectiveStatus() reads the same at any time.
    std::optional<qint64> staleFromMs() const;
    /// effectiveStatus() at the system clock's now.
    LiveMapStatus effectiveStatus() const;

    /// The query trimmed, lower-cased and split at white space; empty gives none.
    static QStringList searchTerms(QStringView query);
    bool matchesSearchTerms(const QStringList& terms, const QStringList& categoryNames = {},
                            const std::optional<QString>& clientName = std::nullopt,
                            const std::optional<QString>& customerName = std::nullopt,
                            const std::optional<QString>& siteName = std::nullopt) const;

    /// Asks the processor to start loading what a merge reads of the record; a loop over
    /// scattered records calls it a few records ahead.
    void prefetch() const;
    /// The same for what isSameAsset() and sharesFields() read next, once prefetch() has come.
    void prefetchLayers() const;
    /// And then for the members a merge set, once prefetchLayers() has come.
    void prefetchChangedMembers() const;
    /// The same for what mapPlace() reads.
    void prefetchMapPlace() const;
    /// The same for what derivedValue() reads, in two steps a loop takes some records apart:
    /// first the record's own part, then (once that has come) the slot.
    void prefetchDerived() const;
    void prefetchDerivedSlot(int slot) const;

    /// True when both handles share one record (a merge that changed nothing is not one).
    bool isSameRecord(const LiveMapAsset& other) const { return m_record == other.m_record; }
    /// True when each of `keys` is one stored member of both records, or a member of neither:
    /// what is read of those members alone reads the same in both. A merge leaves the members it
    /// did not set shared; records made apart answer false for members either has.
    bool sharesFields(const LiveMapAsset& other, std::span<const std::string_view> keys) const;
    /// True when both are records of one asset. Records merged from one record share its
    /// members and answer without reading their ids.
    bool isSameAsset(const LiveMapAsset& other) const;
    /// True when no other handle shares the record: letting go of this one frees it.
    bool isOnlyHandle() const { return m_record.use_count() == 1; }
    /// True when every member but the live location and status is shared with `other`: one
    /// was merged from the other by live updates of those alone. Never true for records that
    /// differ elsewhere; records of equal members made apart may still answer false.
    bool sharesMembersBesideLive(const LiveMapAsset& other) const;

    /// How many times records have derived their position and times so far in this process;
    /// each record does it at most once, which tests check by reading this.
    static qint64 positionDerivationCount();
    /// How many records of a reply's text have made their whole object so far in this process.
    static qint64 objectReadCount();

    /// A slot for a value that another area derives from records (see derivedValue()); take
    /// one per kind of value, once.
    static int newDerivedSlot();
    /// The value in `slot`, made by `make(*this)` on first use and kept with the record: it
    /// lives as long as the record, and a merge starts the new record without it.
    template <typename T, typename Make>
    const T& derivedValue(int slot, Make&& make) const
    {
        std::unique_ptr<const live_map_detail::DerivedBox>& stored = derivedSlot(slot);
        if (!stored)
            stored = std::make_unique<const live_map_detail::DerivedBoxOf<T>>(make(*this));
        return static_cast<const live_map_detail::DerivedBoxOf<T>&>(*stored).value;
    }

    /// The value in `slot` made by `make(field(key))`, from the member `key` alone, on first use
    /// (a slot keeps one key). While the record's `key` is its base's, the value is kept with
    /// the base, so the records merges make without setting `key` read it without making it.
    template <typename T, typename Make>
    const T& memberDerivedValue(int slot, std::string_view key, Make&& make) const
    {
        std::unique_ptr<const live_map_detail::DerivedBox>& stored = memberDerivedSlot(slot, key);
        if (!stored)
            stored = std::make_unique<const live_map_detail::DerivedBoxOf<T>>(make(field(key)));
        return static_cast<const live_map_detail::DerivedBoxOf<T>&>(*stored).value;
    }

private:
    std::unique_ptr<const live_map_detail::DerivedBox>& derivedSlot(int slot) const;
    std::unique_ptr<const live_map_detail::DerivedBox>& memberDerivedSlot(int slot, std::string_view key) const;

    explicit LiveMapAsset(std::shared_ptr<const live_map_detail::AssetRecord> record);

    std::shared_ptr<const live_map_detail::AssetRecord> m_record;
};

/// A category id as the fleet and its groupings compare them: text or a number, trimmed, 1 to
/// 200 characters without control characters; integer literals (decimal, or hexadecimal after
/// "0x") of any length become their canonical decimal text, whole non-negative numbers up to
/// 2^53 - 1 their integer text; negative or fractional numbers give none; other text stays.
std::optional<QString> normalizeMapCategoryId(const Json& value);

} // namespace vantorel
