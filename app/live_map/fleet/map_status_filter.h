#pragma once

#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_status.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace vantorel {

/// A set of statuses, as the status filter holds them.
class MapStatusSet
{
public:
    MapStatusSet() = default;
    MapStatusSet(std::initializer_list<LiveMapStatus> statuses);

    bool contains(LiveMapStatus status) const { return (m_bits >> status.value()) & 1u; }
    void insert(LiveMapStatus status) { m_bits |= 1u << status.value(); }
    bool isEmpty() const { return m_bits == 0; }
    bool intersects(const MapStatusSet& other) const { return (m_bits & other.m_bits) != 0; }
    /// The statuses in legend order.
    QList<LiveMapStatus> toList() const;

    bool operator==(const MapStatusSet&) const = default;

private:
    quint32 m_bits = 0;
};

/// The local calendar day of a moment, for telling whether a pre-start happened today.
class MapLocalDay
{
public:
    explicit MapLocalDay(qint64 nowMs);

    qint64 nowMs() const { return m_nowMs; }
    /// True when the ISO 8601 date-time `text` falls on this local day; a text without a zone
    /// is a local time.
    bool contains(QStringView text) const;
    bool containsInstant(qint64 ms) const { return ms >= m_startMs && ms < m_endMs; }
    bool isDate(QDate date) const { return date == m_date; }

private:
    qint64 m_nowMs;
    QDate m_date;
    qint64 m_startMs;
    qint64 m_endMs;
};

/// What the statuses read of a record besides its status and times; read once per record.
struct MapAssetStatusFacts
{
    bool hasPrestart = false;
    std::optional<qint64> prestartInstantMs;
    std::optional<QDate> prestartLocalDate; // of a start written without a zone
    bool prestartFailed = false;
    std::optional<LiveMapStatus> service;
    std::size_t idHash = 0;
};
const MapAssetStatusFacts& mapAssetStatusFacts(const LiveMapAsset& asset);
/// The statuses of an asset whose effective status is `effective`.
MapStatusSet mapAssetStatuses(LiveMapStatus effective, const MapAssetStatusFacts& facts, const MapLocalDay& day);

/// Every status an asset counts under at `nowMs`: its effective status, a pre-start done today
/// or failed, and a service that is due or overdue.
MapStatusSet mapAssetStatuses(const LiveMapAsset& asset, qint64 nowMs);
/// The same against a day made once for many assets.
MapStatusSet mapAssetStatuses(const LiveMapAsset& asset, const MapLocalDay& day);
/// The hash of the asset's id, kept with the record.
std::size_t mapAssetIdHash(const LiveMapAsset& asset);
/// True when `statuses` is empty or holds any status the asset counts under.
bool mapAssetMatchesStatuses(const LiveMapAsset& asset, const MapStatusSet& statuses, qint64 nowMs);

/// The power filter of the fleet list, stored in the map view by name. It compares the
/// voltages as the tracker reports them, in volts, without reading large values as millivolts.
class MapPowerFilter
{
public:
    enum Value {
        all,
        disconnected,
        externalLow,
        internalLow,
    };

    constexpr MapPowerFilter(Value value = all)
        : m_value(value)
    { }

    static const QList<MapPowerFilter>& values();
    /// The filter whose name is `name`, or none.
    static std::optional<MapPowerFilter> fromName(QStringView name);

    constexpr Value value() const { return m_value; }
    QString wireName() const;
    /// The text of the power drop-down.
    QString label() const;
    bool matches(const LiveMapAsset& asset) const;

    constexpr bool operator==(const MapPowerFilter&) const = default;

private:
    Value m_value;
};

} // namespace vantorel
