/*
 * Builds the columns and rows of the daily utilisation table, newest day first, from days given
 * oldest first. Cells are matched to columns by position, so the two lists must keep the same
 * order and length.
 */
#include "live_map/activity/asset_utilisation_table.h"

#include "live_map/activity/asset_insights_format.h"

namespace vantorel {

const QList<AssetUtilisationTableColumn>& assetUtilisationTableColumns()
{
    // Built once and kept for the life of the program, so the returned reference stays valid.
    static const QList<AssetUtilisationTableColumn> columns{
        {QStringLiteral("Date"), 100, false},
        {QStringLiteral("Operating"), 90, true},
        {QStringLiteral("Idling"), 80, true},
        {QStringLiteral("Movement without ignition"), 156, true},
        {QStringLiteral("Source"), 220, false},
        {QStringLiteral("Updated (local time)"), 154, false},
    };
    return columns;
}

QList<AssetUtilisationTableRow> assetUtilisationTableRows(const QList<AssetUtilisationDay>& days,
                                                          const QTimeZone& zone)
{
    QList<AssetUtilisationTableRow> rows;
    rows.reserve(days.size());
    for (auto day = days.crbegin(); day != days.crend(); ++day) {
        // Any source other than this one tag, even an unknown one, reads as the daily summary.
        const QString source = day->source == QLatin1String("live_reconstruction")
            ? QStringLiteral("Current day reconstructed from telemetry")
            : QStringLiteral("Daily platform summary");
        // The table form omits " (local time)" because the column heading already says it.
        const QString updated = day->updatedAt
            ? insightsTimestampText(*day->updatedAt, InsightsTimestampForm::Table, zone)
            : QStringLiteral("—");
        // The row id comes from the date without padding, so 5 March 2024 ends in "2024-3-5"; it
        // is unique only while no day occurs twice.
        rows.append({QStringLiteral("asset-utilisation-day-%1-%2-%3")
                         .arg(day->date.year())
                         .arg(day->date.month())
                         .arg(day->date.day()),
                     {insightsDateText(day->date), assetInsightsDuration(day->operatingMinutes),
                      assetInsightsDuration(day->idleMinutes), assetInsightsDuration(day->movingMinutes), source,
                      updated}});
    }
    return rows;
}

} // namespace vantorel
