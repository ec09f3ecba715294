#pragma once

#include "core/json.h"
#include "live_map/fleet/map_watchlist_rule.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <chrono>
#include <optional>
#include <variant>

namespace vantorel {

/// A watchlist time stamp: absent or null gives none; otherwise text of at most 50 characters
/// that ends in "Z" or a "+hh:mm"/"-hh:mm" offset and reads as an ISO-8601 date-time.
/// LiveMapFormatError otherwise.
std::optional<MapWatchlistTime> readMapWatchlistTime(const Json* value);
/// The same instant to the millisecond, UTC.
QDateTime mapWatchlistDateTime(MapWatchlistTime time);
MapWatchlistTime mapWatchlistTime(const QDateTime& time);

/// What a rule tests at an instant: a boolean or a number.
using MapWatchlistReading = std::variant<bool, double>;

/// The readings of one asset from one facts reply, with the reply's freshness window.
class MapWatchlistFacts
{
public:
    /// Reads one element of a reply's "assets"; `freshnessMinutes` is the reply's window,
    /// already checked by the caller. LiveMapFormatError with the reading's sentence otherwise.
    static MapWatchlistFacts fromJson(const Json& object, qint64 freshnessMinutes);

    /// The reading of `field` at `at`, or none when it is missing or no longer current.
    std::optional<MapWatchlistReading> valueFor(MapWatchlistField field, MapWatchlistTime at) const;

    const QString& assetId() const { return m_assetId; }
    bool fresh() const { return m_fresh; }
    bool canFresh() const { return m_canFresh; }
    std::optional<MapWatchlistTime> observedAt() const { return m_observedAt; }
    std::optional<MapWatchlistTime> idleSince() const { return m_idleSince; }
    std::optional<MapWatchlistTime> canRecordedAt() const { return m_canRecordedAt; }
    std::optional<bool> ignition() const { return m_ignition; }
    std::optional<bool> movement() const { return m_movement; }
    std::optional<bool> idling() const { return m_idling; }
    std::optional<double> fuelPercent() const { return m_fuelPercent; }
    std::optional<double> voltage() const { return m_voltage; }
    std::optional<double> speed() const { return m_speed; }
    qint64 freshnessMinutes() const { return m_freshnessMinutes; }

private:
    MapWatchlistFacts() = default;

    bool isLiveCurrent(MapWatchlistTime at) const;
    bool isCanCurrent(MapWatchlistTime at) const;
    bool isWithinWindow(std::optional<MapWatchlistTime> since, MapWatchlistTime at) const;

    QString m_assetId;
    bool m_fresh = false;
    bool m_canFresh = false;
    std::optional<MapWatchlistTime> m_observedAt;
    std::optional<MapWatchlistTime> m_idleSince;
    std::optional<MapWatchlistTime> m_canRecordedAt;
    std::optional<bool> m_ignition;
    std::optional<bool> m_movement;
    std::optional<bool> m_idling;
    std::optional<double> m_fuelPercent;
    std::optional<double> m_voltage;
    std::optional<double> m_speed;
    qint64 m_freshnessMinutes = 0;
};

/// Whether an asset meets every rule at `at` (`facts` null when it has none): true for no
/// rules, false as soon as one rule is false, none when a rule is undecided and none is false.
std::optional<bool> mapWatchlistMatches(const QList<MapWatchlistRule>& rules, const MapWatchlistFacts* facts,
                                        MapWatchlistTime at);

namespace watchlist_text {
inline constexpr QStringView invalidAssetFacts = u"Invalid watchlist asset facts.";
inline constexpr QStringView invalidCanFacts = u"Invalid watchlist CAN facts.";
inline constexpr QStringView invalidCanFreshness = u"Invalid watchlist CAN freshness.";
inline constexpr QStringView invalidState = u"Invalid watchlist state.";
inline constexpr QStringView invalidReading = u"Invalid watchlist reading.";
inline constexpr QStringView invalidTimestamp = u"Invalid watchlist timestamp.";
inline constexpr QStringView invalidDateTime = u"Invalid ISO-8601 date-time.";
} // namespace watchlist_text

} // namespace vantorel
