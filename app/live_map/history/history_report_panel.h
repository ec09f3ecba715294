#pragma once

#include "core/json.h"
#include "live_map/history_data/asset_history.h"

#include <QObject>
#include <QSet>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vantorel {

enum class HistoryReportType { speeding, driverBehaviour };

namespace history_panels {
/// "start – end": each side the local clock of a readable time, else the value's trimmed text.
QString range(const Json* start, const Json* end, const QTimeZone& zone);
/// A colour text of six hexadecimal digits (with or without "#") as "#rrggbb"; else "#dc3545".
QString bandColour(const Json* value);
/// The band names to show: "band_order" when it is a list, else the keys of "band_colours";
/// only non-blank texts that name a colour count.
QStringList speedingBands(const Json& section);
/// The section of `type` in an analysis map (null when there is no analysis); empty when the
/// analysis holds no such section and has no "state" of its own.
Json reportSection(HistoryReportType type, const Json& analysis);
} // namespace history_panels

/// The speeding and driver behaviour reports' state: the analysis section's loading, failed and
/// unavailable states, and once ready the report as a flat list of rows for the view. Every row
/// that links to the history carries an action the view runs by the row's position.
class HistoryReportPanelState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the history screen")
    /// {kind "heading" | "hint" | "progress" | "button" | "fields" | "bands" | "trip" | "tile",
    /// key, …} in display order.
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)

public:
    struct Inputs
    {
        HistoryReportType type = HistoryReportType::speeding;
        AssetHistory history;
        /// The analysis map, or null when there is none yet.
        Json analysis;
        bool loading = false;
        QString error;
        bool speedingOnly = false;
        QTimeZone zone = QTimeZone::systemTimeZone();
    };

    struct Callbacks
    {
        std::function<void()> refresh;
        std::function<void(const AssetHistoryRecord&)> selectRecord;
        std::function<void(const Json&)> showSpeedingTrip;
        std::function<void(const Json&)> showSpeedingStretch;
        std::function<void()> toggleSpeedingOnly;
    };

    explicit HistoryReportPanelState(QObject* parent = nullptr);

    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return m_inputs; }

    QVariantList items() const { return m_items; }

    /// Runs the action of the row at `index`; rows without one do nothing.
    Q_INVOKABLE void activate(int index);
    /// Opens or closes the speeding trip card with this identity.
    Q_INVOKABLE void toggleTrip(const QString& identity);
    /// Another view was chosen: every trip card closes again.
    void forgetViewState();

signals:
    void changed();

private:
    using Action = std::function<void()>;

    void rebuild();
    void add(QVariantMap item, Action action = {});
    void heading(const QString& text);
    void hint(const QString& text);
    void fields(const QString& key, const QList<std::pair<QString, QString>>& rows);
    void speedingReport(const Json& section);
    void driverReport(const Json& section);
    /// The record a report row links to: the one whose id is the row's "record_id", else the
    /// one nearest its "record_time".
    const AssetHistoryRecord* recordFor(const Json* recordId, const Json* recordTime) const;
    void eventTile(const QString& key, const Json* recordId, const Json* recordTime, const QString& title,
                   const QString& subtitle, QVariantMap extra, Action onTap);

    Inputs m_inputs;
    Callbacks m_callbacks;
    QVariantList m_items;
    QList<Action> m_actions;
    QSet<QString> m_expanded;
    QHash<QString, qsizetype> m_recordIndex;
};

} // namespace vantorel
