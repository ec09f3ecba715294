#include "live_map/activity/native_asset_insights_panel.h"

#include "core/clock.h"
#include "live_map/activity/asset_insights_format.h"
#include "live_map/activity/asset_insights_sections.h"
#include "live_map/activity/asset_utilisation_table.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_exception.h"

#include <QDateTime>
#include <QVariantMap>

namespace vantorel {


NativeAssetInsightsPanelState::NativeAssetInsightsPanelState(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_picker(new AssetDateRangePicker(this))
{
    m_to = today();
    m_from = m_to.addDays(-6);
}

NativeAssetInsightsPanelState::~NativeAssetInsightsPanelState() = default;

QDate NativeAssetInsightsPanelState::today() const
{
    // The local calendar day; the window's days are plain calendar days from here on.
    return QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::LocalTime).date();
}

void NativeAssetInsightsPanelState::setInputs(LiveMapApi* api, const LiveMapAsset& asset,
                                              std::optional<QString> websiteUserId)
{
    if (!PanelInputs::update(m_inputs, api, asset, std::move(websiteUserId)))
        return;
    m_load.reset();
    m_pickError.clear();
    m_insights.reset();
    buildCharts();
    emit changed();
    if (m_load.active())
        load();
}

void NativeAssetInsightsPanelState::setActive(bool active)
{
    if (!m_load.setActive(active))
        return;
    if (!active) {
        // Out of sight the figures are not kept.
        m_load.reset();
        m_pickError.clear();
        m_insights.reset();
        buildCharts();
        emit changed();
        return;
    }
    load();
}

void NativeAssetInsightsPanelState::preset(int days)
{
    if (days != 7 && days != 30)
        return;
    m_to = today();
    m_from = m_to.addDays(-(days - 1));
    // A new window overtakes a running read and an open choice of dates.
    m_load.drop();
    emit changed();
    load();
}

void NativeAssetInsightsPanelState::chooseDates()
{
    // Not a new generation: a load or a hidden tab in the meantime overtakes the choice.
    const quint64 generation = m_load.generation();
    const QPointer<NativeAssetInsightsPanelState> self(this);
    m_picker->open({QDate(2000, 1, 1), today(), m_from, m_to, QStringLiteral("Choose up to 92 calendar days")},
                   [self, generation](const AssetDateRange& range) {
                       if (self)
                           self->choose(generation, range);
                   });
}

void NativeAssetInsightsPanelState::choose(quint64 generation, const AssetDateRange& range)
{
    if (!range || !m_load.active() || m_load.generation() != generation)
        return;
    const auto [start, end] = *range;
    if (start.daysTo(end) >= 92) {
        m_pickError = asset_insights_text::rangeTooLong.toString();
        emit changed();
        return;
    }
    m_from = start;
    m_to = end;
    emit changed();
    load();
}

void NativeAssetInsightsPanelState::selectSection(const QString& section)
{
    // Both sections come from one answer: switching never reads.
    const bool utilisation = section == QLatin1String("utilisation");
    if (utilisation == m_utilisation || (!utilisation && section != QLatin1String("fuel")))
        return;
    m_utilisation = utilisation;
    emit changed();
}

void NativeAssetInsightsPanelState::load()
{
    if (!m_load.active() || !m_inputs || !m_inputs->api)
        return;
    const quint64 generation = m_load.start();
    m_pickError.clear();
    m_insights.reset();
    buildCharts();
    emit changed();
    auto running = run(generation, *m_inputs, m_from, m_to);
    Q_UNUSED(running);
}

QCoro::Task<> NativeAssetInsightsPanelState::run(quint64 generation, PanelInputs inputs, QDate from, QDate to)
{
    const std::function<bool()> stale = m_load.staleCheck(generation);
    std::exception_ptr failure;
    try {
        if (!inputs.api)
            co_return;
        NativeAssetInsightsApi client(*inputs.api, inputs.websiteUserId, [stale] { return !stale(); });
        auto fetching = client.fetch(inputs.asset, from, to);
        NativeAssetInsights insights = co_await fetching;
        if (stale())
            co_return;
        m_insights = std::move(insights);
        buildCharts();
        m_load.finish();
        emit changed();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    const std::optional<QString> message = PanelLoad::failureSentence<AssetInsightsFormatError>(
        failure, {asset_insights_text::loadFailed, std::nullopt, asset_insights_text::notAvailable}, {}, stale);
    if (!message)
        co_return;
    m_pickError.clear();
    m_load.fail(*message);
    emit changed();
}

QString NativeAssetInsightsPanelState::windowText() const
{
    return insightsDateText(m_from) + QStringLiteral(" – ") + insightsDateText(m_to);
}

QString NativeAssetInsightsPanelState::zoneText() const
{
    return m_insights ? QStringLiteral("Whole calendar days · ") + m_insights->window.timezone : QString();
}

void NativeAssetInsightsPanelState::setPrimaryColour(const QColor& colour)
{
    if (colour == m_primary)
        return;
    m_primary = colour;
    buildCharts();
    emit changed();
}

void NativeAssetInsightsPanelState::buildCharts()
{
    // Each answer draws new charts; the view lets go of the old ones before they go.
    for (QPointer<AssetInsightsChartData>* chart : {&m_fuelChart, &m_batteryChart, &m_utilisationChart}) {
        if (*chart)
            (*chart)->deleteLater();
        *chart = nullptr;
    }
    if (!m_insights)
        return;
    if (!m_insights->fuel.rows.isEmpty())
        m_fuelChart = new AssetInsightsChartData(fuelInsightsChart(*m_insights, m_primary), this);
    if (m_insights->energy && m_insights->energy->hasAnyData && !m_insights->energy->rows.isEmpty())
        m_batteryChart = new AssetInsightsChartData(batteryInsightsChart(*m_insights, m_primary), this);
    if (!m_insights->utilisation.rows.isEmpty())
        m_utilisationChart = new AssetInsightsChartData(utilisationInsightsChart(*m_insights, m_primary), this);
}

AssetInsightsChartData* NativeAssetInsightsPanelState::chart() const
{
    if (m_utilisation)
        return m_utilisationChart;
    // With battery data, fuel shows below it only when it has some.
    if (batteryChart() && !m_insights->fuel.hasAnyData)
        return nullptr;
    return m_fuelChart;
}

AssetInsightsChartData* NativeAssetInsightsPanelState::batteryChart() const
{
    return m_utilisation ? nullptr : m_batteryChart.data();
}

QString NativeAssetInsightsPanelState::chartTitle() const
{
    if (!chart())
        return QString();
    if (m_utilisation)
        return QStringLiteral("Daily activity");
    const AssetFuelInsights& fuel = m_insights->fuel;
    if (!fuel.levelMode)
        return QStringLiteral("Daily fuel consumed (L)");
    return QStringLiteral("End-of-day tank level (") + (*fuel.levelMode == QLatin1String("pct") ? "%" : "L")
        + QLatin1Char(')');
}

QString NativeAssetInsightsPanelState::coverageText() const
{
    if (!chart())
        return QString();
    const qint64 days = m_insights->window.days();
    if (m_utilisation)
        return QStringLiteral("%1 of %2 days available · %3. Missing days are not zero activity.")
            .arg(m_insights->utilisation.rows.size())
            .arg(days)
            .arg(m_insights->utilisation.dataTimezone);
    return QStringLiteral("Daily summaries · %1 of %2 days available. Missing days are not zero activity.")
        .arg(m_insights->fuel.rows.size())
        .arg(days);
}

QString NativeAssetInsightsPanelState::batteryCoverageText() const
{
    if (!batteryChart())
        return QString();
    return QStringLiteral("%1 of %2 days available. Missing days are not zero charge.")
        .arg(m_insights->energy->rows.size())
        .arg(m_insights->window.days());
}

QString NativeAssetInsightsPanelState::idleDefinitionText() const
{
    if (!m_insights || !m_utilisation || m_insights->utilisation.rows.isEmpty())
        return QString();
    return insightsIdleDefinition(m_insights->utilisation.idleDefinition);
}

QVariantList NativeAssetInsightsPanelState::utilisationRows() const
{
    QVariantList list;
    if (!m_insights || !m_utilisation)
        return list;
    for (const AssetUtilisationTableRow& row : assetUtilisationTableRows(m_insights->utilisation.rows))
        list.append(QVariantMap{{QStringLiteral("key"), row.key}, {QStringLiteral("cells"), row.cells}});
    return list;
}

QVariantList NativeAssetInsightsPanelState::utilisationColumns() const
{
    QVariantList list;
    for (const AssetUtilisationTableColumn& column : assetUtilisationTableColumns())
        list.append(QVariantMap{{QStringLiteral("header"), column.header},
                                {QStringLiteral("width"), column.width},
                                {QStringLiteral("numeric"), column.numeric}});
    return list;
}

QVariantList NativeAssetInsightsPanelState::lines() const
{
    if (!m_insights)
        return {};
    if (m_utilisation)
        return m_insights->utilisation.rows.isEmpty()
            ? QVariantList()
            : insightsTilesVariant(utilisationInsightsTiles(m_insights->utilisation));
    const AssetFuelInsights& fuel = m_insights->fuel;
    if (fuel.rows.isEmpty() || (!batteryLines().isEmpty() && !fuel.hasAnyData))
        return {};
    return insightsTilesVariant(fuelInsightsTiles(fuel));
}

QVariantList NativeAssetInsightsPanelState::batteryLines() const
{
    if (!m_insights || m_utilisation || !m_insights->energy || !m_insights->energy->hasAnyData
        || m_insights->energy->rows.isEmpty())
        return {};
    return insightsTilesVariant(batteryInsightsTiles(*m_insights->energy));
}

QString NativeAssetInsightsPanelState::emptyText() const
{
    if (!m_insights)
        return QString();
    if (m_utilisation)
        return m_insights->utilisation.rows.isEmpty() ? QStringLiteral("No utilisation summaries in this date range.")
                                                      : QString();
    const bool battery = m_insights->energy && m_insights->energy->hasAnyData;
    if (battery && m_insights->energy->rows.isEmpty())
        return QStringLiteral("No battery charge summaries in this date range. Try a different date range.");
    if (battery || !m_insights->fuel.rows.isEmpty())
        return QString();
    return m_insights->fuel.hasAnyData
        ? QStringLiteral("No fuel summaries in this date range. Try a different date range.")
        : QStringLiteral("This asset has no fuel summary data yet.");
}

} // namespace vantorel
