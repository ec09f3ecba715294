#pragma once

#include "asset_control/asset_control_models.h"
#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>

#include <optional>

namespace vantorel {

/// Where the latest pre-start of an asset stands.
struct AssetStatsPrestart
{
    enum class Phase {
        waiting,
        record,
        none,
        failed
    };
    Phase phase = Phase::waiting;
    Json record;
};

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
QList<AssetStatsCard> assetStatsSummary(const AssetControlAsset& asset, const AssetStatsPrestart& prestart,
                                        const QDateTime& now);
QVariantList assetStatsSummaryView(const QList<AssetStatsCard>& cards);
/// Cards per row at `width`.
int assetStatsSummaryColumns(double width);

} // namespace vantorel
