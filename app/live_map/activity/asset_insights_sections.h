#pragma once

#include "core/json.h"
#include "live_map/activity/asset_insights.h"
#include "live_map/activity/asset_insights_chart.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariantList>

namespace vantorel {

/// One metric tile: a value without any digit ("Unavailable", "No reading") is shown muted.
struct AssetInsightsTile
{
    QString label;
    QString value;
    bool muted() const;
};

QVariantList insightsTilesVariant(const QList<AssetInsightsTile>& tiles);

QList<AssetInsightsTile> fuelInsightsTiles(const AssetFuelInsights& fuel);
QList<AssetInsightsTile> batteryInsightsTiles(const AssetEnergyInsights& energy);
QList<AssetInsightsTile> utilisationInsightsTiles(const AssetUtilisationInsights& utilisation);

/// One day's card: its date, then its lines.
struct AssetInsightsDayCard
{
    QString title;
    QStringList lines;
};

QVariantList insightsDayCardsVariant(const QList<AssetInsightsDayCard>& cards);
/// Newest day first; reading times in `zone`.
QList<AssetInsightsDayCard> fuelInsightsDayCards(const AssetFuelInsights& fuel,
                                                 const QTimeZone& zone = QTimeZone::systemTimeZone());
QList<AssetInsightsDayCard> batteryInsightsDayCards(const AssetEnergyInsights& energy,
                                                    const QTimeZone& zone = QTimeZone::systemTimeZone());

/// The sentence describing the platform's idling rule.
QString insightsIdleDefinition(const Json& definition);

/// The day charts of an answer; `primary` is the theme's primary colour.
AssetInsightsChartInput fuelInsightsChart(const NativeAssetInsights& insights, const QColor& primary);
AssetInsightsChartInput batteryInsightsChart(const NativeAssetInsights& insights, const QColor& primary);
AssetInsightsChartInput utilisationInsightsChart(const NativeAssetInsights& insights, const QColor& primary);

inline const QColor insightsAmber{0xFF, 0xA0, 0x00};
inline const QColor insightsBlue{0x21, 0x96, 0xF3};

} // namespace vantorel
