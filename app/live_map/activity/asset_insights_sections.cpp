/*
 * Turns the fuel, battery and utilisation figures of an answer into what the insights tab shows:
 * metric tiles, day cards, chart inputs and one sentence on the idling rule. Tiles and cards are
 * built as plain structs first and then flattened into variant maps for the view. The day rows
 * must arrive oldest first: cards walk them backwards to put the newest day on top, and the
 * battery tiles take the last row as the latest day. A missing figure becomes words in tiles and
 * cards but stays an empty value in a chart, so it is never drawn as zero.
 */
#include "live_map/activity/asset_insights_sections.h"

#include "core/json.h"
#include "live_map/activity/asset_insights_format.h"

#include <QRegularExpression>
#include <QVariantMap>

namespace vantorel {

namespace {

// The flag decides, not the number: when it is false the value is ignored, so a total without
// litre data cannot pass for "0 L".
QString litresOr(bool available, double value)
{
    return available ? insightsNumberText(value) + QStringLiteral(" L") : QStringLiteral("Unavailable");
}

QString percentOr(const std::optional<double>& value)
{
    return value ? insightsNumberText(*value) + QStringLiteral(" %") : QStringLiteral("No reading");
}

/// A number as it came in the reply: integers bare, decimals in their shortest form.
std::optional<QString> replyNumber(const Json& definition, const char* key)
{
    const auto found = definition.find(key);
    // A value of another type, such as a quoted number, gives the same empty result as a missing
    // key. A caller that must tell the two apart has to look the key up itself.
    if (found == definition.end() || !found->is_number())
        return std::nullopt;
    return jsonQString(found->dump());
}

std::optional<QString> replyText(const Json& definition, const char* key)
{
    const auto found = definition.find(key);
    if (found == definition.end() || !found->is_string())
        return std::nullopt;
    return jsonQString(found->get<std::string>());
}

// Only the mode "pct" gives a percent sign; an empty mode or any other text falls back to litres.
QString fuelUnit(const AssetFuelInsights& fuel)
{
    return fuel.levelMode == QStringLiteral("pct") ? QStringLiteral("%") : QStringLiteral("L");
}

} // namespace

bool AssetInsightsTile::muted() const
{
    // Muting is read off the finished text, so "0 min" and "<1 min" stay prominent while "No
    // engine-on time" is muted. Rewording a placeholder to include a digit would end its muting.
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    return !value.contains(digit);
}

QVariantList insightsTilesVariant(const QList<AssetInsightsTile>& tiles)
{
    // The view finds these entries by key, so the key strings must change together with whatever
    // reads them.
    QVariantList list;
    for (const AssetInsightsTile& tile : tiles)
        list.append(QVariantMap{{QStringLiteral("label"), tile.label},
                                {QStringLiteral("value"), tile.value},
                                {QStringLiteral("muted"), tile.muted()}});
    return list;
}

QList<AssetInsightsTile> fuelInsightsTiles(const AssetFuelInsights& fuel)
{
    // The tank level does not depend on litresAvailable: a tank reporting in percent can show "62
    // %" beside three "Unavailable" tiles.
    return {
        {QStringLiteral("Consumed"), litresOr(fuel.litresAvailable, fuel.consumed)},
        {QStringLiteral("Refuelled"), litresOr(fuel.litresAvailable, fuel.refuelled)},
        {QStringLiteral("Suspected drain"), litresOr(fuel.litresAvailable, fuel.drained)},
        {QStringLiteral("Last tank level"),
         fuel.latestLevel ? insightsNumberText(*fuel.latestLevel) + QLatin1Char(' ') + fuelUnit(fuel)
                          : QStringLiteral("No reading")},
    };
}

QList<AssetInsightsTile> batteryInsightsTiles(const AssetEnergyInsights& energy)
{
    // last() must not be called on an empty list, so an answer without rows uses a default day
    // instead.
    const AssetEnergyDay last = energy.rows.isEmpty() ? AssetEnergyDay{} : energy.rows.last();
    return {
        {QStringLiteral("Last state of charge"), percentOr(energy.latestPercent)},
        {QStringLiteral("Latest day minimum"), percentOr(last.minValue)},
        {QStringLiteral("Latest day maximum"), percentOr(last.maxValue)},
        {QStringLiteral("Latest day readings"), QString::number(last.samples)},
    };
}

QList<AssetInsightsTile> utilisationInsightsTiles(const AssetUtilisationInsights& utilisation)
{
    // An empty percentage is kept apart from 0: the first reads "No engine-on time", the second "0
    // %".
    return {
        {QStringLiteral("Operating"), insightsMinutesText(utilisation.operatingMinutes)},
        {QStringLiteral("Idling"), insightsMinutesText(utilisation.idleMinutes)},
        {QStringLiteral("Movement without ignition"), insightsMinutesText(utilisation.movingMinutes)},
        {QStringLiteral("Utilisation"), utilisation.utilisationPct
             ? insightsNumberText(*utilisation.utilisationPct) + QStringLiteral(" %")
             : QStringLiteral("No engine-on time")},
    };
}

QVariantList insightsDayCardsVariant(const QList<AssetInsightsDayCard>& cards)
{
    QVariantList list;
    for (const AssetInsightsDayCard& card : cards)
        list.append(QVariantMap{{QStringLiteral("title"), card.title}, {QStringLiteral("lines"), card.lines}});
    return list;
}

QList<AssetInsightsDayCard> fuelInsightsDayCards(const AssetFuelInsights& fuel, const QTimeZone& zone)
{
    // Lower case because the text lands in the middle of a line, unlike the placeholders of the
    // tiles.
    const auto litres = [](const std::optional<double>& value) {
        return value ? insightsNumberText(*value) + QStringLiteral(" L") : QStringLiteral("no reading");
    };
    QList<AssetInsightsDayCard> cards;
    for (auto day = fuel.rows.crbegin(); day != fuel.rows.crend(); ++day) {
        // Two kinds of gap are told apart: "unavailable" when the day has no litre data at all,
        // "no reading" when it has but this one figure is missing.
        const QString consumed = day->litresAvailable ? litres(day->consumedLitres) : QStringLiteral("unavailable");
        const QString refuelled = day->litresAvailable ? litres(day->refuelledLitres) : QStringLiteral("unavailable");
        QStringList lines{QStringLiteral("Consumed ") + consumed + QStringLiteral(" · Refuelled ") + refuelled,
                          QStringLiteral("%1 refuel events · %2 suspected drain events")
                              .arg(day->refuelEvents)
                              .arg(day->drainEvents)};
        // Without litre data the drain line is left out, as the first line already says
        // "unavailable"; the event counts above are shown either way.
        if (day->litresAvailable)
            lines.append(QStringLiteral("Suspected drain ") + litres(day->suspectedDrainLitres));
        lines.append(QStringLiteral("Tank level ")
                     + (day->level ? insightsNumberText(*day->level) + QLatin1Char(' ') + fuelUnit(fuel)
                                   : QStringLiteral("no reading")));
        if (day->lastReadingAt)
            lines.append(QStringLiteral("Last reading ")
                         + insightsTimestampText(*day->lastReadingAt, InsightsTimestampForm::Panel, zone));
        cards.append({insightsDateText(day->date), lines});
    }
    return cards;
}

QList<AssetInsightsDayCard> batteryInsightsDayCards(const AssetEnergyInsights& energy, const QTimeZone& zone)
{
    QList<AssetInsightsDayCard> cards;
    for (auto day = energy.rows.crbegin(); day != energy.rows.crend(); ++day) {
        QStringList lines{QStringLiteral("Last ") + percentOr(day->lastValue) + QStringLiteral(" · Minimum ")
                              + percentOr(day->minValue) + QStringLiteral(" · Maximum ") + percentOr(day->maxValue),
                          QStringLiteral("Sample average ") + percentOr(day->avgValue)
                              + QStringLiteral(" · %1 readings").arg(day->samples)};
        // A day without a reading time gets two lines instead of three, so nothing may rely on a
        // fixed line count.
        if (day->lastReadingAt)
            lines.append(QStringLiteral("Last reading ")
                         + insightsTimestampText(*day->lastReadingAt, InsightsTimestampForm::Panel, zone));
        cards.append({insightsDateText(day->date), lines});
    }
    return cards;
}

QString insightsIdleDefinition(const Json& definition)
{
    if (!definition.is_object())
        return QStringLiteral("Idling uses the platform’s configured detection rules.");
    // The fallback to the plain key applies only when the effective one is absent. If it is
    // present but not a number, such as null, the radius stays empty and the general sentence
    // below is used rather than a figure that may not apply to this asset. The minutes follow the
    // same rule.
    std::optional<QString> radius = replyNumber(definition, "effective_asset_radius_m");
    if (definition.find("effective_asset_radius_m") == definition.end())
        radius = replyNumber(definition, "radius_m");
    std::optional<QString> minutes = replyNumber(definition, "effective_asset_min_minutes");
    if (definition.find("effective_asset_min_minutes") == definition.end())
        minutes = replyNumber(definition, "min_minutes");
    const std::optional<QString> strategy = replyText(definition, "asset_strategy");
    if (!radius || !minutes)
        return QStringLiteral("Idling uses the platform’s configured detection rules.");
    const std::optional<QString> rpm = replyNumber(definition, "asset_rpm_threshold");
    // An empty strategy compares unequal to any text, so no separate check is needed before these
    // comparisons.
    if (strategy == QStringLiteral("rpm") && rpm)
        return QStringLiteral("Configured idling: ignition on with RPM at or below %1 rpm for at least %2 min.")
            .arg(*rpm, *minutes);
    // The placeholders are filled in argument order, and here the minutes come first, the reverse
    // of the radius sentence below.
    if (strategy == QStringLiteral("movement"))
        return QStringLiteral("Configured idling: ignition on with no movement for at least %1 min; a missing "
                              "movement flag uses the %2 m radius fallback.")
            .arg(*minutes, *radius);
    QString text = (strategy == QStringLiteral("radius") ? QStringLiteral("Configured") : QStringLiteral("Client default"))
        + QStringLiteral(" idling: ignition on within a %1 m radius for at least %2 min.").arg(*radius, *minutes);
    // With only radius_m 50 and min_minutes 5 the result is "Client default idling: ignition on
    // within a 50 m radius for at least 5 min. Device overrides may apply."
    if (definition.find("asset_strategy") == definition.end())
        text += QStringLiteral(" Device overrides may apply.");
    return text;
}

AssetInsightsChartInput fuelInsightsChart(const NativeAssetInsights& insights, const QColor& primary)
{
    const AssetFuelInsights& fuel = insights.fuel;
    // A known level mode makes this a tank level chart; without one it falls back to daily
    // consumption in litres. Label, unit and the values picked below must all follow this same
    // choice.
    const bool level = fuel.levelMode.has_value();
    const QString unit = level ? fuelUnit(fuel) : QStringLiteral("L");
    AssetInsightsChartInput input;
    input.description = QStringLiteral("Fuel trend. Missing days have no reading. Daily values are listed below.");
    input.from = insights.window.from;
    input.to = insights.window.to;
    input.colours = {primary};
    input.seriesLabels = {level ? QStringLiteral("Tank level") : QStringLiteral("Consumed")};
    // The unit is captured by value because the formatter is called after this function has
    // returned.
    input.formatValue = [unit](double value) { return insightsNumberText(value) + QLatin1Char(' ') + unit; };
    input.line = true;
    // A percentage gets a fixed scale, so a tank at 40 % stands at 40 % of the height instead of
    // filling the chart.
    if (fuel.levelMode == QStringLiteral("pct"))
        input.maxValue = 100;
    for (const AssetFuelDay& day : fuel.rows) {
        // Left empty when the day has no figure; the point is still added, with one empty value
        // for the single series.
        std::optional<double> value;
        if (level)
            value = day.level;
        else if (day.litresAvailable)
            value = day.consumedLitres;
        input.points.append({day.date, {value}});
    }
    return input;
}

AssetInsightsChartInput batteryInsightsChart(const NativeAssetInsights& insights, const QColor& primary)
{
    AssetInsightsChartInput input;
    input.description =
        QStringLiteral("Daily battery state of charge. Missing days have no reading; exact percentages are listed below.");
    input.from = insights.window.from;
    input.to = insights.window.to;
    input.colours = {primary};
    input.seriesLabels = {QStringLiteral("Battery charge")};
    input.formatValue = [](double value) { return insightsNumberText(value) + QStringLiteral(" %"); };
    input.line = true;
    input.maxValue = 100;
    // Without energy data the input keeps its window and labels but has no points.
    if (insights.energy)
        for (const AssetEnergyDay& day : insights.energy->rows)
            input.points.append({day.date, {day.lastValue}});
    return input;
}

AssetInsightsChartInput utilisationInsightsChart(const NativeAssetInsights& insights, const QColor& primary)
{
    AssetInsightsChartInput input;
    input.description = QStringLiteral(
        "Daily operating, idle and movement-without-ignition time. Exact values are listed below.");
    input.from = insights.window.from;
    input.to = insights.window.to;
    // Colours, labels and the values of each point are matched by position, so a new or moved
    // series must change in all three lists.
    input.colours = {primary, insightsAmber, insightsBlue};
    input.seriesLabels = {QStringLiteral("Operating"), QStringLiteral("Idling"), QStringLiteral("Movement without ignition")};
    input.formatValue = assetInsightsDuration;
    // The three times are stacked as bars, and with no maxValue set the scale comes from the data.
    input.line = false;
    for (const AssetUtilisationDay& day : insights.utilisation.rows)
        input.points.append({day.date, {day.operatingMinutes, day.idleMinutes, day.movingMinutes}});
    return input;
}

} // namespace vantorel
