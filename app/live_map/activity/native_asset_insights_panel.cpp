/*
 * Holds what one asset's insights tab shows and reads it again when the asset, the window or the
 * tab's visibility calls for it. Changes to that state can lead to load(), which starts run();
 * run() stores the answer in m_insights, builds the charts from it and emits changed(). The tiles,
 * charts and texts about an answer go through shown(), which withholds one that must stay out of
 * sight. A read carries a generation from m_load and leaves the state alone once it is stale. Code
 * that changes m_insights has to call buildCharts() afterwards, since the charts are separate
 * objects.
 */
#include "live_map/activity/native_asset_insights_panel.h"

#include "core/clock.h"
#include "live_map/activity/asset_insights_format.h"
#include "live_map/activity/asset_insights_sections.h"
#include "live_map/activity/asset_utilisation_table.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_exception.h"

#include <QDateTime>
#include <QVariantMap>

namespace vantorel {


NativeAssetInsightsPanelState::NativeAssetInsightsPanelState(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_embedded({asset_insights_text::accountChanged, asset_insights_text::accountUnverified})
    , m_picker(new AssetDateRangePicker(this))
{
    m_to = today();
    // Both ends count, so six days back makes seven: 1 March to 7 March.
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
    // When update() returns false the answer and a running read stay as they are. Otherwise the
    // answer goes, but the window and the section are kept for the new inputs.
    if (!PanelInputs::update(m_inputs, api, asset, std::move(websiteUserId)))
        return;
    // Done even for a tab that is not active, where no load follows to clear the previous asset's
    // figures.
    invalidate();
    emit changed();
    if (m_load.active())
        load();
}

void NativeAssetInsightsPanelState::setActive(bool active)
{
    if (!m_load.setActive(active))
        return;
    if (!active) {
        // An embedded tab keeps m_insights and its charts while hidden. Only the running read and
        // a message about picked dates go.
        if (m_embedded.embedded()) {
            // Kept out of sight until the session is confirmed again.
            m_load.drop();
            m_pickError.clear();
            m_embedded.pause();
            emit changed();
            return;
        }
        // Out of sight the figures are not kept.
        invalidate();
        emit changed();
        return;
    }
    // Resuming needs a kept answer and an API to check the session with; without them the tab
    // takes the ordinary load below.
    if (m_embedded.resumable(m_insights.has_value()) && m_inputs && m_inputs->api) {
        // Dropped before generation() is read, so that the stale check belongs to the state after
        // the drop.
        m_load.drop();
        // The kept answer shows again at once; the quiet reload keeps it while it runs.
        auto resuming = m_embedded.resume(m_inputs->api, m_load.staleCheck(m_load.generation()),
                                          {[this] {
                                               emit changed();
                                               load(true);
                                           },
                                           [this](QString sentence) {
                                               // The order matters: invalidate() resets m_load, so
                                               // the sentence is handed over only after that.
                                               invalidate();
                                               m_load.fail(std::move(sentence));
                                               emit changed();
                                           },
                                           [this](const LiveMapException& error) {
                                               if (m_onRequestError)
                                                   m_onRequestError(error);
                                           }});
        Q_UNUSED(resuming);
        return;
    }
    load();
}

// Forgets the answer, its session, its charts and both kinds of error. It does not emit changed(),
// which is left to the callers.
void NativeAssetInsightsPanelState::invalidate()
{
    m_load.reset();
    m_pickError.clear();
    m_insights.reset();
    m_embedded.forget();
    // With m_insights already empty this only removes the old charts.
    buildCharts();
}

void NativeAssetInsightsPanelState::setEmbedded(bool embedded)
{
    // A repeated value ends here, so it neither drops the answer nor starts a read.
    if (!m_embedded.setEmbedded(embedded))
        return;
    invalidate();
    emit changed();
    if (m_load.active())
        load();
}

void NativeAssetInsightsPanelState::setOnRequestError(std::function<void(const LiveMapException&)> onRequestError)
{
    m_onRequestError = std::move(onRequestError);
}

void NativeAssetInsightsPanelState::leaveForeground()
{
    // A plain tab that is not active gave up its answer in setActive(false). An embedded one may
    // still keep one, so it goes on.
    if (!m_embedded.embedded() && !m_load.active())
        return;
    invalidate();
    emit changed();
}

// Decides for the getters whether there is an answer to show. The pointer leads into m_insights,
// so it is good only until that is reset or replaced.
const NativeAssetInsights* NativeAssetInsightsPanelState::shown() const
{
    if (!m_insights || !m_embedded.shows(m_load.active()))
        return nullptr;
    return &*m_insights;
}

void NativeAssetInsightsPanelState::preset(int days)
{
    if (days != 7 && days != 30)
        return;
    m_to = today();
    // The first day is days - 1 back because today counts too: 30 days ending on 30 March start on
    // 1 March.
    m_from = m_to.addDays(-(days - 1));
    // A new window overtakes a running read and an open choice of dates.
    m_load.drop();
    // Emitted here as well because load() returns without a signal when the tab is inactive or has
    // no API, and the window text has changed all the same.
    emit changed();
    load();
}

void NativeAssetInsightsPanelState::chooseDates()
{
    // Not a new generation: a load or a hidden tab in the meantime overtakes the choice.
    m_picker->open({QDate(2000, 1, 1), today(), m_from, m_to, QStringLiteral("Choose up to 92 calendar days")},
                   {92, m_load.staleCheck(m_load.generation()),
                    [this](QDate start, QDate end) {
                        // The window moves only for a range the picker accepts; until then the old
                        // window and its answer stay.
                        m_from = start;
                        m_to = end;
                        emit changed();
                        load();
                    },
                    [this] {
                        // The window and the answer are left alone. error() puts this message
                        // before a load's own error.
                        m_pickError = asset_insights_text::rangeTooLong.toString();
                        emit changed();
                    }});
}

void NativeAssetInsightsPanelState::selectSection(const QString& section)
{
    // Both sections come from one answer: switching never reads.
    const bool utilisation = section == QLatin1String("utilisation");
    // Ignores the section already shown and unknown names. An unknown name makes utilisation
    // false: with fuel in front the first test stops it, with utilisation in front the second
    // does.
    if (utilisation == m_utilisation || (!utilisation && section != QLatin1String("fuel")))
        return;
    m_utilisation = utilisation;
    emit changed();
}

void NativeAssetInsightsPanelState::load(bool quiet)
{
    // Returns silently, so a caller that changed something has to emit changed() itself.
    if (!m_load.active() || !m_inputs || !m_inputs->api)
        return;
    const quint64 generation = m_load.start();
    m_pickError.clear();
    // A quiet reload leaves the earlier answer and its charts in place until run() replaces them
    // or fails.
    if (!quiet) {
        m_insights.reset();
        m_embedded.dropSession();
        buildCharts();
    }
    // A QCoro task begins to run at the call, so the loading state is announced before run() can
    // finish or fail.
    emit changed();
    // The inputs and the window go in by value, so later changes to the members cannot alter a
    // read under way.
    auto running = run(generation, *m_inputs, m_from, m_to, quiet);
    // Letting go of the task does not cancel it; run() reports its outcome through the members.
    Q_UNUSED(running);
}

// Pins the session, fetches, then confirms the session before anything is stored. A throw at any
// of these steps leads to the failure part at the end.
QCoro::Task<> NativeAssetInsightsPanelState::run(quint64 generation, PanelInputs inputs, QDate from, QDate to,
                                                 bool quiet)
{
    const std::function<bool()> stale = m_load.staleCheck(generation);
    std::exception_ptr failure;
    try {
        if (!inputs.api)
            co_return;
        auto pinning = m_embedded.pin(inputs.api, quiet, stale);
        const std::optional<QString> pinned = co_await pinning;
        // The inputs, the window or the tab may have changed during an await, so the check is
        // repeated after each one, before any member is written.
        if (stale())
            co_return;
        NativeAssetInsightsApi client(*inputs.api, inputs.websiteUserId, [stale] { return !stale(); });
        auto fetching = client.fetch(inputs.asset, from, to);
        NativeAssetInsights insights = co_await fetching;
        if (stale())
            co_return;
        // The answer is still a local here, so if confirming throws, it never reaches m_insights.
        auto confirming = m_embedded.confirm(inputs.api, pinned, stale);
        co_await confirming;
        if (stale())
            co_return;
        // Answer, session, charts and load state are all set before the single changed(), so that
        // bindings never read a half-updated mix.
        m_insights = std::move(insights);
        m_embedded.loaded(pinned);
        buildCharts();
        m_load.finish();
        emit changed();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    const std::optional<QString> message = PanelLoad::failureSentence<AssetInsightsFormatError>(
        failure, {asset_insights_text::loadFailed, std::nullopt, asset_insights_text::notAvailable}, m_onRequestError,
        stale);
    // No sentence means there is nothing to tell the user, and the state stays untouched.
    if (!message)
        co_return;
    // A range can be refused while the read runs. Its message would hide this failure, because
    // error() prefers it.
    m_pickError.clear();
    // After a quiet reload the earlier answer is still here; an embedded tab gives it up when the
    // reload fails.
    if (m_embedded.embedded()) {
        m_insights.reset();
        m_embedded.dropSession();
        buildCharts();
    }
    m_load.fail(*message);
    emit changed();
}

QString NativeAssetInsightsPanelState::windowText() const
{
    return insightsDateText(m_from) + QStringLiteral(" – ") + insightsDateText(m_to);
}

QString NativeAssetInsightsPanelState::zoneText() const
{
    return shown() ? QStringLiteral("Whole calendar days · ") + shown()->window.timezone : QString();
}

void NativeAssetInsightsPanelState::setPrimaryColour(const QColor& colour)
{
    if (colour == m_primary)
        return;
    m_primary = colour;
    // The colour goes into the chart data when it is made, so a new colour needs new charts.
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
    // Without an answer the three pointers stay null.
    if (!m_insights)
        return;
    // Built from m_insights rather than shown(), so an answer kept out of sight has its charts
    // ready; chart() and batteryChart() do the hiding.
    if (!m_insights->fuel.rows.isEmpty())
        m_fuelChart = new AssetInsightsChartData(fuelInsightsChart(*m_insights, m_primary), this);
    if (m_insights->energy && m_insights->energy->hasAnyData && !m_insights->energy->rows.isEmpty())
        m_batteryChart = new AssetInsightsChartData(batteryInsightsChart(*m_insights, m_primary), this);
    if (!m_insights->utilisation.rows.isEmpty())
        m_utilisationChart = new AssetInsightsChartData(utilisationInsightsChart(*m_insights, m_primary), this);
}

AssetInsightsChartData* NativeAssetInsightsPanelState::chart() const
{
    if (!shown())
        return nullptr;
    if (m_utilisation)
        return m_utilisationChart;
    // With battery data, fuel shows below it only when it has some.
    if (batteryChart() && !shown()->fuel.hasAnyData)
        return nullptr;
    return m_fuelChart;
}

AssetInsightsChartData* NativeAssetInsightsPanelState::batteryChart() const
{
    return m_utilisation || !shown() ? nullptr : m_batteryChart.data();
}

QString NativeAssetInsightsPanelState::chartTitle() const
{
    // A chart implies an answer, so shown() can be dereferenced below.
    if (!chart())
        return QString();
    if (m_utilisation)
        return QStringLiteral("Daily activity");
    const AssetFuelInsights& fuel = shown()->fuel;
    // Without a level mode the chart is about consumption. With one, "pct" gives "%" and any other
    // mode "L".
    if (!fuel.levelMode)
        return QStringLiteral("Daily fuel consumed (L)");
    return QStringLiteral("End-of-day tank level (") + (*fuel.levelMode == QLatin1String("pct") ? "%" : "L")
        + QLatin1Char(')');
}

QVariantList NativeAssetInsightsPanelState::chartLegend() const
{
    const AssetInsightsChartData* shownChart = chart();
    if (!shownChart || shownChart->input()->line)
        return {};
    const AssetInsightsChartInput& input = *shownChart->input();
    QVariantList legend;
    // value() yields a default colour for a series beyond the end of the colours, where at() would
    // be out of range.
    for (qsizetype i = 0; i < input.seriesLabels.size(); ++i)
        legend.append(QVariantMap{{QStringLiteral("label"), input.seriesLabels.at(i)},
                                  {QStringLiteral("colour"), input.colours.value(i)}});
    return legend;
}

QString NativeAssetInsightsPanelState::coverageText() const
{
    if (!chart())
        return QString();
    // Taken from the answer's own window, since m_from and m_to can move on before load() clears
    // the answer.
    const qint64 days = shown()->window.days();
    if (m_utilisation)
        return QStringLiteral("%1 of %2 days available · %3. Missing days are not zero activity.")
            .arg(shown()->utilisation.rows.size())
            .arg(days)
            .arg(shown()->utilisation.dataTimezone);
    return QStringLiteral("Daily summaries · %1 of %2 days available. Missing days are not zero activity.")
        .arg(shown()->fuel.rows.size())
        .arg(days);
}

QString NativeAssetInsightsPanelState::batteryCoverageText() const
{
    // buildCharts() makes a battery chart only when energy is set, so this test also covers the
    // dereference below.
    if (!batteryChart())
        return QString();
    return QStringLiteral("%1 of %2 days available. Missing days are not zero charge.")
        .arg(shown()->energy->rows.size())
        .arg(shown()->window.days());
}

QString NativeAssetInsightsPanelState::idleDefinitionText() const
{
    if (!shown() || !m_utilisation || shown()->utilisation.rows.isEmpty())
        return QString();
    return insightsIdleDefinition(shown()->utilisation.idleDefinition);
}

QVariantList NativeAssetInsightsPanelState::utilisationRows() const
{
    QVariantList list;
    if (!shown() || !m_utilisation)
        return list;
    for (const AssetUtilisationTableRow& row : assetUtilisationTableRows(shown()->utilisation.rows))
        list.append(QVariantMap{{QStringLiteral("key"), row.key}, {QStringLiteral("cells"), row.cells}});
    return list;
}

QVariantList NativeAssetInsightsPanelState::dayCards() const
{
    // Fuel days, under the fuel part of "Fuel & energy" whenever its tiles show.
    if (lines().isEmpty() || m_utilisation)
        return {};
    return insightsDayCardsVariant(fuelInsightsDayCards(shown()->fuel));
}

QVariantList NativeAssetInsightsPanelState::batteryDayCards() const
{
    // Tiles exist only when energy is set, which the dereference below relies on.
    if (batteryLines().isEmpty())
        return {};
    return insightsDayCardsVariant(batteryInsightsDayCards(*shown()->energy));
}

QVariantList NativeAssetInsightsPanelState::utilisationColumns() const
{
    // The columns do not depend on the answer or the section, in keeping with the CONSTANT
    // property.
    QVariantList list;
    for (const AssetUtilisationTableColumn& column : assetUtilisationTableColumns())
        list.append(QVariantMap{{QStringLiteral("header"), column.header},
                                {QStringLiteral("width"), column.width},
                                {QStringLiteral("numeric"), column.numeric}});
    return list;
}

QVariantList NativeAssetInsightsPanelState::lines() const
{
    if (!shown())
        return {};
    if (m_utilisation)
        return shown()->utilisation.rows.isEmpty()
            ? QVariantList()
            : insightsTilesVariant(utilisationInsightsTiles(shown()->utilisation));
    const AssetFuelInsights& fuel = shown()->fuel;
    // Fuel without any data gives way once the battery has tiles, as in chart(). Without battery
    // tiles its rows still get theirs.
    if (fuel.rows.isEmpty() || (!batteryLines().isEmpty() && !fuel.hasAnyData))
        return {};
    return insightsTilesVariant(fuelInsightsTiles(fuel));
}

QVariantList NativeAssetInsightsPanelState::batteryLines() const
{
    // The same conditions as for the battery chart in buildCharts(), so tiles and chart appear
    // together.
    if (!shown() || m_utilisation || !shown()->energy || !shown()->energy->hasAnyData
        || shown()->energy->rows.isEmpty())
        return {};
    return insightsTilesVariant(batteryInsightsTiles(*shown()->energy));
}

QString NativeAssetInsightsPanelState::emptyText() const
{
    // While loading or after a failure there is no answer, and that must not read as an empty
    // range.
    if (!shown())
        return QString();
    if (m_utilisation)
        return shown()->utilisation.rows.isEmpty() ? QStringLiteral("No utilisation summaries in this date range.")
                                                      : QString();
    const bool battery = shown()->energy && shown()->energy->hasAnyData;
    // Tested before fuel, so the battery sentence is returned even when the range has fuel rows.
    if (battery && shown()->energy->rows.isEmpty())
        return QStringLiteral("No battery charge summaries in this date range. Try a different date range.");
    // Battery rows alone are enough to leave the text empty, even with no fuel rows.
    if (battery || !shown()->fuel.rows.isEmpty())
        return QString();
    return shown()->fuel.hasAnyData
        ? QStringLiteral("No fuel summaries in this date range. Try a different date range.")
        : QStringLiteral("This asset has no fuel summary data yet.");
}

} // namespace vantorel
