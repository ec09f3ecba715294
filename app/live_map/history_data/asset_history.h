#pragma once

#include "core/json.h"
#include "core/wire_json.h"
#include "live_map/client/asset_history_window.h"
#include "live_map/gauges/live_gauge_state.h"
#include "live_map/history_data/asset_history_can.h"
#include "live_map/history_data/asset_history_record.h"
#include "live_map/history_data/asset_history_trip.h"
#include "transport/body_watch.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vantorel {

class HistoryRouteGeometry;

/// An operator's sign-in on the asset, by pre-start or by driver id.
class AssetHistoryOperatorEvent
{
public:
    std::optional<HistoryTimeUs> time;
    QString name;
    QString source;
    bool registered = false;
    std::optional<QString> id;
    std::optional<QString> websiteUserId;
    std::optional<QString> prestartId;
    std::optional<QString> preStartStatus;
    std::optional<QString> sourceLabel;

    /// A stable key for grouping and removing duplicates.
    QString identity() const;
    bool matches(const AssetHistoryOperatorEvent& other) const;

    /// `decodeHtml` for the events of a history (their names may carry markup and entities).
    static AssetHistoryOperatorEvent fromMap(const Json& object, bool decodeHtml, std::optional<HistoryTimeUs> time);
    /// The operator of a trip summary's "operator" object; none when it names nobody.
    static std::optional<AssetHistoryOperatorEvent> fromSnapshot(const Json& object);
};

/// The stop rule the platform configured.
class AssetHistoryIdleSettings
{
public:
    double radiusMetres = 50;
    double minMinutes = 5;

    static AssetHistoryIdleSettings fromJson(const Json* value);
};

class AssetHistoryLogbookTrip
{
public:
    Json raw;
    HistoryTimeUs start = 0;
    HistoryTimeUs end = 0;

    std::optional<QString> id() const;
    bool needsAttention() const;
    std::optional<QString> purpose() const;
    std::optional<QString> classification() const;

    /// None when the bounds are missing or reversed.
    static std::optional<AssetHistoryLogbookTrip> fromJson(const Json& object);
};

class AssetHistoryLogbook
{
public:
    bool enrolled = false;
    QList<AssetHistoryLogbookTrip> trips;

    /// The logbook trip that overlaps `trip` most (within 90 s margins); none when not enrolled.
    const AssetHistoryLogbookTrip* forTrip(const AssetHistoryTrip& trip) const;
    static AssetHistoryLogbook fromJson(const Json* value);
};

class AssetHistoryAhead;

/// The loaded history of one asset over one window: records sorted by time with the trips and
/// stops cut from them once, CAN records, operator sign-ins, the logbook and the stop rule.
/// Immutable; copies share one instance, so every view reads the same lists.
class AssetHistory
{
public:
    /// An empty history.
    AssetHistory();

    /// Throws LiveMapFormatError ("Unexpected asset history data.", "Unexpected asset history
    /// record.", "Missing asset history properties.", "Invalid asset history timestamp.").
    static AssetHistory fromJson(const Json& reply);
    /// The same read straight from the reply's bytes, without a tree of the whole text (the
    /// client's reader for long histories, run on the thread pool). Also throws
    /// JsonDecodeError for text that is not one strict JSON object.
    static AssetHistory fromBytes(QByteArrayView bytes);
    /// fromBytes(), taking the records `ahead` read while the bytes came in.
    static AssetHistory fromBytes(QByteArrayView bytes, AssetHistoryAhead& ahead);
    /// What reads a reply's records while it comes in (LiveMapApi's reader of long histories).
    using Ahead = AssetHistoryAhead;

    const QList<AssetHistoryRecord>& records() const;
    /// The records with a position, read in place from records().
    const AssetHistoryRecordSpan& positionedRecords() const;
    const QList<AssetHistoryTrip>& trips() const;
    const QList<AssetHistoryTrip>& summaryTrips() const;
    const QList<AssetHistoryStop>& stops() const;
    const QList<AssetHistoryCanRecord>& canRecords() const;
    const QList<AssetHistoryOperatorEvent>& operatorEvents() const;
    const AssetHistoryIdleSettings& idleSettings() const;
    const AssetHistoryLogbook& logbook() const;

    /// The operator signed in at `time` (an event at most 12 hours older), or none.
    std::optional<AssetHistoryOperatorEvent> operatorAt(HistoryTimeUs time) const;
    /// The operator of a server trip summary object, or none.
    std::optional<AssetHistoryOperatorEvent> operatorForSummary(const Json& summary) const;
    /// A trip of every record within start..end (ends included); none when end is before start
    /// or no record lies inside.
    std::optional<AssetHistoryTrip> tripForWindow(const QDateTime& start, const QDateTime& end,
                                                  AssetHistoryTripType type = AssetHistoryTripType::combined) const;
    /// The same over exact history times; the trip's window is widened to whole milliseconds
    /// so that it still holds its first and last record.
    std::optional<AssetHistoryTrip> tripForWindow(HistoryTimeUs from, HistoryTimeUs to,
                                                  AssetHistoryTripType type = AssetHistoryTripType::combined) const;
    /// The gauge readings as they stood at `time`: records and CAN records up to it merged in
    /// effective-time order.
    LiveGaugeState gaugeStateAt(HistoryTimeUs time, const Json& assetData) const;
    /// Merges one reading into `state` as gaugeStateAt() does: the record at `position` of the
    /// records, or past them the CAN record at `position` minus the record count.
    void mergeGaugeReading(LiveGaugeState& state, qsizetype position, const Json* analogueInputs) const;

    /// The route as the map draws it, worked out once, on first use, for every copy (the
    /// screen's reader does it on the thread pool).
    const HistoryRouteGeometry& route() const;

    /// Whether two handles share one loaded history.
    bool sameAs(const AssetHistory& other) const { return m_data == other.m_data; }

private:
    struct Store;
    struct Data;
    class Reader;
    explicit AssetHistory(std::shared_ptr<const Data> data);

    std::shared_ptr<const Data> m_data;
};

/// A history reply's records read while the reply comes in, as the request's body watch:
/// AssetHistory::fromBytes() then reads only what it did not.
class AssetHistoryAhead : public BodyWatch
{
public:
    AssetHistoryAhead();
    ~AssetHistoryAhead() override;

    void grown(QByteArrayView soFar) override { m_reader.grow(soFar); }
    void kept(const QByteArray& body) override { m_reader.complete(body); }
    void moving() override { m_reader.stop(); }

private:
    friend class AssetHistory;
    struct Block
    {
        qsizetype first = 0;
        qsizetype count = 0;
        /// Sized and filled by the one reading thread of the chunk, not the feeding thread.
        std::shared_ptr<std::vector<AssetHistoryRecord>> records;
    };

    std::vector<Block> m_blocks; // listed on the feeding thread
    WireListAhead m_reader;
};

} // namespace vantorel
