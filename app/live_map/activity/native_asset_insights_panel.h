#pragma once

#include "live_map/activity/asset_insights.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/panel_load.h"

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

/// The Insights tab of one asset: its fuel and battery, and its utilisation, per calendar day
/// over the last 7 days (or 30), read when the tab is in front with the app in the foreground.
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
    /// 7 or 30.
    Q_PROPERTY(int windowDays READ windowDays NOTIFY changed)
    /// "d/m/yyyy – d/m/yyyy", the days included.
    Q_PROPERTY(QString windowText READ windowText NOTIFY changed)
    /// [{label, value}] of the section shown; empty before an answer.
    Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

public:
    explicit NativeAssetInsightsPanelState(Clock& clock, QObject* parent = nullptr);
    ~NativeAssetInsightsPanelState() override;

    /// Another client, asset or account forgets what was shown.
    void setInputs(LiveMapApi* api, const LiveMapAsset& asset, std::optional<QString> websiteUserId);
    /// The tab is in front and the app in the foreground.
    void setActive(bool active);

    bool loading() const { return m_load.loading(); }
    QString error() const { return m_load.error(); }
    QString section() const { return m_utilisation ? QStringLiteral("utilisation") : QStringLiteral("fuel"); }
    int windowDays() const { return int(m_from.daysTo(m_to)) + 1; }
    QString windowText() const;
    QDate from() const { return m_from; }
    QDate to() const { return m_to; }
    const std::optional<NativeAssetInsights>& insights() const { return m_insights; }
    QVariantList lines() const;
    QString emptyText() const;

    /// The last `days` calendar days to today; 7 or 30, others are ignored.
    Q_INVOKABLE void preset(int days);
    Q_INVOKABLE void selectSection(const QString& section);
    Q_INVOKABLE void retry() { load(); }

    /// "12 h 05 min" of a number of minutes.
    static QString durationText(double minutes);

signals:
    void changed();

private:
    QDate today() const;
    void load();
    QCoro::Task<> run(quint64 generation, PanelInputs inputs, QDate from, QDate to);

    Clock& m_clock;
    std::optional<PanelInputs> m_inputs;
    QDate m_from;
    QDate m_to;
    bool m_utilisation = false;
    std::optional<NativeAssetInsights> m_insights;
    PanelLoad m_load;
};

} // namespace vantorel
