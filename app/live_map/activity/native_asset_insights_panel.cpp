#include "live_map/activity/native_asset_insights_panel.h"

#include "core/clock.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_exception.h"

#include <QDateTime>
#include <QVariantMap>

namespace vantorel {

namespace {

QString litres(double value)
{
    return QString::number(value, 'f', 1) + QStringLiteral(" L");
}

QString percent(double value)
{
    return QString::number(value, 'f', 0) + QLatin1Char('%');
}

QVariantMap line(const QString& label, const QString& value)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

} // namespace

NativeAssetInsightsPanelState::NativeAssetInsightsPanelState(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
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
    m_insights.reset();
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
        m_insights.reset();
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
    m_insights.reset();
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
    m_load.fail(*message);
    emit changed();
}

QString NativeAssetInsightsPanelState::windowText() const
{
    const QString format = QStringLiteral("d/M/yyyy");
    return m_from.toString(format) + QStringLiteral(" – ") + m_to.toString(format);
}

QString NativeAssetInsightsPanelState::durationText(double minutes)
{
    const qint64 whole = qint64(minutes + 0.5);
    return QStringLiteral("%1 h %2 min").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QVariantList NativeAssetInsightsPanelState::lines() const
{
    QVariantList list;
    if (!m_insights)
        return list;
    if (m_utilisation) {
        const AssetUtilisationInsights& use = m_insights->utilisation;
        if (use.rows.isEmpty())
            return list;
        list.append(line(QStringLiteral("Operating"), durationText(use.operatingMinutes)));
        list.append(line(QStringLiteral("Moving"), durationText(use.movingMinutes)));
        list.append(line(QStringLiteral("Idle"), durationText(use.idleMinutes)));
        if (use.utilisationPct)
            list.append(line(QStringLiteral("Utilisation"), percent(*use.utilisationPct)));
        return list;
    }
    const AssetFuelInsights& fuel = m_insights->fuel;
    if (fuel.hasAnyData) {
        list.append(line(QStringLiteral("Fuel used"), litres(fuel.consumed)));
        list.append(line(QStringLiteral("Refuelled"), litres(fuel.refuelled)));
        list.append(line(QStringLiteral("Suspected drains"), litres(fuel.drained)));
        if (fuel.latestLevel)
            list.append(line(QStringLiteral("Latest fuel level"),
                             fuel.levelMode && *fuel.levelMode == QLatin1String("l") ? litres(*fuel.latestLevel) : percent(*fuel.latestLevel)));
    }
    if (m_insights->energy && m_insights->energy->hasAnyData && m_insights->energy->latestPercent)
        list.append(line(QStringLiteral("Battery"), percent(*m_insights->energy->latestPercent)));
    return list;
}

QString NativeAssetInsightsPanelState::emptyText() const
{
    if (!m_insights || !lines().isEmpty())
        return QString();
    return m_utilisation ? QStringLiteral("No utilisation in this date range.")
                         : QStringLiteral("No fuel or battery data in this date range.");
}

} // namespace vantorel
