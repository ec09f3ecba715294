#pragma once

#include "asset_control/asset_control_models.h"
#include "core/json.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace vantorel {

/// One live reading of an asset as the fleet's readings word it: a short value and its sentence.
struct AssetStatsReading
{
    QString text;
    QString sentence;
};
/// The readings by key ("battery", "voltage", "signal", "gps").
using AssetStatsReadings = QHash<QString, AssetStatsReading>;
/// Reads them from a live record; the fleet's readings live a floor above, so the app hands this in.
using AssetStatsReadingsSource = std::function<AssetStatsReadings(const LiveMapAsset&)>;
void setAssetStatsReadingsSource(AssetStatsReadingsSource source);
/// The readings of the asset's live record through the source; none without either.
AssetStatsReadings assetStatsReadings(const AssetControlAsset& asset);

/// Where the latest pre-start of an asset stands.
using AssetStatsPrestart = AssetControlLatestPrestart;

/// One card of the local statistics summary; `tone` is "muted", "green", "amber", "red" or "purple".
struct AssetStatsCard
{
    QString key;
    QString title;
    QString icon;
    QString value;
    QString subtitle;
    QString tone;
    bool operator==(const AssetStatsCard&) const = default;
};

/// The six cards built from what the workspace holds of the asset, at `now`.
QList<AssetStatsCard> assetStatsSummary(const AssetControlAsset& asset, const AssetStatsReadings& readings,
                                        const AssetStatsPrestart& prestart, const QDateTime& now);
QVariantList assetStatsSummaryView(const QList<AssetStatsCard>& cards);
/// Cards per row at `width`.
int assetStatsSummaryColumns(double width);

} // namespace vantorel
