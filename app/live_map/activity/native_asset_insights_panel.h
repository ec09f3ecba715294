#pragma once

#include "prestart/ui/asset_date_range_picker.h"
#include "live_map/activity/asset_insights.h"
#include "live_map/activity/asset_insights_chart.h"
#include "live_map/activity/embedded_panel_session.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/panel_load.h"

#include <QColor>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

class Clock;
class LiveMapApi;
class LiveMapException;

/// The Insights tab of one asset: its fuel and battery, and its utilisation, per calendar day
/// over the last 7 days, 30, or any range of up to 92 picked, read when the tab is in front with
/// the app in the foreground.
/// Hiding the tab drops what was read; an answer for changed inputs, a hidden tab or an older
/// window is dropped.
class NativeAssetInsightsPanelState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the asset inspector.")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    /// "fuel" ("Fuel & energy") or "utilisation" ("Utilisation").
    Q_PROPERTY(QString section READ section NOTIFY changed)
    /// The days of the window, both ends included.
    Q_PROPERTY(int windowDays READ windowDays NOTIFY changed)
    /// "01/03/2024 – 07/03/2024".
    Q_PROPERTY(QString windowText READ windowText NOTIFY changed)
    /// "Whole calendar days · UTC" while an answer is shown, else empty.
    Q_PROPERTY(QString zoneText READ zoneText NOTIFY changed)
    Q_PROPERTY(bool dataShown READ dataShown NOTIFY changed)
    /// [{label, value, muted}] of the section shown; empty before an answer.
    Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
    /// [{label, value, muted}] of the battery; empty without battery data.
    Q_PROPERTY(QVariantList batteryLines READ batteryLines NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    /// The section's day chart, and the battery's; null when there is none.
    Q_PROPERTY(vantorel::AssetInsightsChartData* chart READ chart NOTIFY changed)
    Q_PROPERTY(vantorel::AssetInsightsChartData* batteryChart READ batteryChart NOTIFY changed)
    Q_PROPERTY(QString chartTitle READ chartTitle NOTIFY changed)
    /// The stacked chart's key, {label, colour} per series in order; empty for a line chart.
    Q_PROPERTY(QVariantList chartLegend READ chartLegend NOTIFY changed)
    /// "Daily summaries · 3 of 7 days available. Missing days are not zero activity." and the like.
    Q_PROPERTY(QString coverageText READ coverageText NOTIFY changed)
    Q_PROPERTY(QString batteryCoverageText READ batteryCoverageText NOTIFY changed)
    Q_PROPERTY(QString idleDefinitionText READ idleDefinitionText NOTIFY changed)
    /// [{title, lines}] of the fuel days and the battery days, newest first.
    Q_PROPERTY(QVariantList dayCards READ dayCards NOTIFY changed)
    Q_PROPERTY(QVariantList batteryDayCards READ batteryDayCards NOTIFY changed)
    /// [{key, cells}] of the utilisation table, newest day first.
    Q_PROPERTY(QVariantList utilisationRows READ utilisationRows NOTIFY changed)
    /// [{header, width, numeric}].
    Q_PROPERTY(QVariantList utilisationColumns READ utilisationColumns CONSTANT)
    Q_PROPERTY(vantorel::AssetDateRangePicker* picker READ picker CONSTANT)
    /// The theme's primary colour, which the charts draw in.
    Q_PROPERTY(QColor primaryColour READ primaryColour WRITE setPrimaryColour NOTIFY changed)

public:
    explicit NativeAssetInsightsPanelState(Clock& clock, QObject* parent = nullptr);
    ~NativeAssetInsightsPanelState() override;

    /// Another client, asset or account forgets what was shown.
    void setInputs(LiveMapApi* api, const LiveMapAsset& asset, std::optional<QString> websiteUserId);
    /// The tab is in front and the app in the foreground.
    void setActive(bool active);
    /// Hosted by asset control: the session of a load is pinned; a hidden tab keeps its answer
    /// out of sight and shows it again only once the session is the same, then reloads quietly.
    void setEmbedded(bool embedded);
    /// Every LiveMapException that ends a load or a session check; optional.
    void setOnRequestError(std::function<void(const LiveMapException&)> onRequestError);
    /// The app left the foreground: an embedded tab drops even an answer kept out of sight.
    void leaveForeground();

    bool loading() const { return m_load.loading(); }
    QString error() const { return m_pickError.isEmpty() ? m_load.error() : m_pickError; }
    QString section() const { return m_utilisation ? QStringLiteral("utilisation") : QStringLiteral("fuel"); }
    int windowDays() const { return int(m_from.daysTo(m_to)) + 1; }
    QString windowText() const;
    QDate from() const { return m_from; }
    QDate to() const { return m_to; }
    const std::optional<NativeAssetInsights>& insights() const { return m_insights; }
    QString zoneText() const;
    /// Embedded, only while active with its session confirmed.
    bool dataShown() const { return shown() != nullptr; }
    QVariantList lines() const;
    QVariantList batteryLines() const;
    QString emptyText() const;
    AssetInsightsChartData* chart() const;
    AssetInsightsChartData* batteryChart() const;
    QString chartTitle() const;
    QVariantList chartLegend() const;
    QString coverageText() const;
    QString batteryCoverageText() const;
    QString idleDefinitionText() const;
    QVariantList utilisationRows() const;
    QVariantList dayCards() const;
    QVariantList batteryDayCards() const;
    QVariantList utilisationColumns() const;
    AssetDateRangePicker* picker() const { return m_picker; }
    QColor primaryColour() const { return m_primary; }
    void setPrimaryColour(const QColor& colour);

    /// The last `days` calendar days to today; 7 or 30, others are ignored.
    Q_INVOKABLE void preset(int days);
    /// Opens the picker on the window; a range it closes with becomes the window while nothing
    /// newer happened to the tab.
    Q_INVOKABLE void chooseDates();
    Q_INVOKABLE void selectSection(const QString& section);
    Q_INVOKABLE void retry() { load(); }

signals:
    void changed();

private:
    QDate today() const;
    void load(bool quiet = false);
    void invalidate();
    const NativeAssetInsights* shown() const;
    void buildCharts();
    QCoro::Task<> run(quint64 generation, PanelInputs inputs, QDate from, QDate to, bool quiet);

    Clock& m_clock;
    std::optional<PanelInputs> m_inputs;
    QDate m_from;
    QDate m_to;
    bool m_utilisation = false;
    std::optional<NativeAssetInsights> m_insights;
    PanelLoad m_load;
    EmbeddedPanelSession m_embedded;
    std::function<void(const LiveMapException&)> m_onRequestError;
    /// A picked range that was too long; the next load forgets it.
    QString m_pickError;
    QColor m_primary{0x1E, 0x5B, 0xB8};
    QPointer<AssetInsightsChartData> m_fuelChart;
    QPointer<AssetInsightsChartData> m_batteryChart;
    QPointer<AssetInsightsChartData> m_utilisationChart;
    AssetDateRangePicker* m_picker;
};

} // namespace vantorel
