#pragma once

#include "core/json.h"
#include "live_map/history_data/asset_history.h"

#include <QList>

#include <optional>
#include <string>
#include <utility>

namespace vantorel::replay_fixture {

/// 1 May 2024 00:00:00 UTC in microseconds.
constexpr HistoryTimeUs t0 = 1714521600000000;
constexpr HistoryTimeUs second = 1000000;
constexpr HistoryTimeUs minute = 60 * second;

/// A record time as the platform writes it, to the microsecond, in UTC.
std::string iso(HistoryTimeUs time);

/// One feature at `time` with the given properties; a position when given as (lat, lon).
Json feature(HistoryTimeUs time, std::optional<std::pair<double, double>> position = std::nullopt,
             Json properties = Json::object());
/// A position `step` kilometres north of a fixed point: far enough apart that no halt forms.
std::pair<double, double> northOf(double km);

AssetHistory historyOf(const QList<Json>& features, const Json& data = Json::object());
/// Bare records (no position, ignition off) at these times.
AssetHistory historyAt(const QList<HistoryTimeUs>& times);

} // namespace vantorel::replay_fixture
