#pragma once

#include "core/json.h"
#include "live_map/client/asset_history_window.h"
#include "live_map/history_data/asset_history.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTimeZone>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class Clock;
class LiveMapApi;

namespace engine {
class BinaryMessenger;
}

/// What an export reads of a trips-and-stops report; the analysis panels' report provides it.
class HistoryExportReport
{
public:
    virtual ~HistoryExportReport() = default;
    virtual bool truncated() const = 0;
    /// The report's rows as the platform renders them, with the day rows between.
    virtual Json exportRows(const QHash<QString, QString>& locationLabels, bool useKilometres,
                            bool stopsOnly) const = 0;
    /// {"stop_count", "stopped_engine_on", "stopped_engine_off", "total_stopped"}.
    virtual Json summary() const = 0;
};

/// Builds the report of a history from its trips section when no panel has one open.
using HistoryExportReportBuilder =
    std::function<std::shared_ptr<const HistoryExportReport>(const AssetHistory& history, const Json& trips)>;

/// The choices of one export from the history screen's Export menu.
struct HistoryExportRequest
{
    enum class Format { csv, pdf, excel, email };

    Format format = Format::csv;
    QString assetId;
    QString assetReference;
    QString assetName;
    AssetHistory history;
    AssetHistoryWindow window{QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()),
                              QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc())};
    /// The screen's analysis reply by section; only "trips" is read.
    std::optional<Json> sections;
    /// The open trips-and-stops panel's report, if any.
    std::shared_ptr<const HistoryExportReport> report;
    QHash<QString, QString> locationLabels;
    /// Comma-separated addresses, for an e-mailed report only.
    std::optional<QString> recipients;
    /// The e-mailed attachment: pdf or excel.
    Format emailFormat = Format::pdf;
    bool useKilometres = true;
    bool stopsOnly = false;
    /// False once the screen has gone or loaded another history.
    std::function<bool()> isActive;
    /// The zone local times are written in.
    QTimeZone zone = QTimeZone::systemTimeZone();
};

/// The four exports of a loaded history: the records as CSV (built off the UI thread), and the
/// trips-and-stops report rendered by the platform as PDF or Excel, or e-mailed.
class HistoryExports
{
public:
    static constexpr int maxAnalysisPasses = 30;
    static constexpr int passWaitMs = 2000;

    /// `messenger` none: the process-wide one. `documentsFolder` takes the file where the host
    /// has no save dialog.
    HistoryExports(LiveMapApi& api, Clock& clock, HistoryExportReportBuilder buildReport, QString documentsFolder,
                   engine::BinaryMessenger* messenger = nullptr);

    /// The sentence to show, or none (cancelled, or the screen moved on). Failures are
    /// LiveMapException sentences, shown after "Could not export: ".
    QCoro::Task<std::optional<QString>> exportHistory(HistoryExportRequest request);

    /// The body of the report request.
    static Json reportBody(const HistoryExportRequest& request, const HistoryExportReport& report,
                           const QString& timeZoneLabel);
    /// "trips_" or "history_", the file stem, "_", the file date and the extension.
    static QString fileName(const HistoryExportRequest& request);
    /// Local YYYY-MM-DD HH:MM:SS.
    static QString localText(const QDateTime& time, const QTimeZone& zone);

private:
    static QCoro::Task<QString> timeZoneLabel(engine::BinaryMessenger* messenger, QTimeZone zone);

    LiveMapApi& m_api;
    Clock& m_clock;
    HistoryExportReportBuilder m_buildReport;
    QString m_documentsFolder;
    engine::BinaryMessenger* m_messenger;
};

} // namespace vantorel
