#include "live_map/history_replay/history_exports.h"

#include "core/clock.h"
#include "core/pool_task.h"
#include "engine/channel_exceptions.h"
#include "engine/method_channel.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_exception.h"
#include "core/release_off_thread.h"
#include "live_map/history_replay/history_csv_export.h"
#include "live_map/history_replay/history_export_save.h"

#include <QCoro/QCoroFuture>

#include <chrono>

namespace vantorel {

namespace {

using Format = HistoryExportRequest::Format;

[[noreturn]] void fail(const QString& message)
{
    throw LiveMapException(message);
}

QString formatName(Format format)
{
    switch (format) {
    case Format::csv:
        return QStringLiteral("csv");
    case Format::pdf:
        return QStringLiteral("pdf");
    case Format::excel:
        return QStringLiteral("excel");
    case Format::email:
        break;
    }
    return QStringLiteral("email");
}

// The section when the reply holds one as an object.
std::optional<Json> tripsOf(const std::optional<Json>& sections)
{
    if (!sections || !sections->is_object())
        return std::nullopt;
    const auto found = sections->find("trips");
    if (found == sections->end() || !found->is_object())
        return std::nullopt;
    return *found;
}

QString stateOf(const std::optional<Json>& trips)
{
    if (!trips)
        return {};
    return jsonString(trips->value("state", Json())).value_or(QString());
}

bool active(const HistoryExportRequest& request)
{
    return !request.isActive || request.isActive();
}

} // namespace

HistoryExports::HistoryExports(LiveMapApi& api, Clock& clock, HistoryExportReportBuilder buildReport,
                               QString documentsFolder, engine::BinaryMessenger* messenger)
    : m_api(api)
    , m_clock(clock)
    , m_buildReport(std::move(buildReport))
    , m_documentsFolder(std::move(documentsFolder))
    , m_messenger(messenger)
{ }

QString HistoryExports::localText(const QDateTime& time, const QTimeZone& zone)
{
    return time.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString HistoryExports::fileName(const HistoryExportRequest& request)
{
    const QString stem =
        history_csv::fileStem(request.assetReference, request.assetName) + u'_' + history_csv::fileDate(request.window);
    switch (request.format) {
    case Format::csv:
        return QStringLiteral("history_") + stem + QStringLiteral(".csv");
    case Format::excel:
        return QStringLiteral("trips_") + stem + QStringLiteral(".xlsx");
    case Format::pdf:
    case Format::email:
        break;
    }
    return QStringLiteral("trips_") + stem + QStringLiteral(".pdf");
}

Json HistoryExports::reportBody(const HistoryExportRequest& request, const HistoryExportReport& report,
                                const QString& timeZoneLabel)
{
    const bool email = request.format == Format::email;
    Json body = Json::object();
    body["asset_id"] = request.assetId.toStdString();
    body["rows"] = report.exportRows(request.locationLabels, request.useKilometres, request.stopsOnly);
    body["range_label"] = (localText(request.window.start(), request.zone) + QStringLiteral(" \u2013 ")
                           + localText(request.window.end(), request.zone))
                              .toStdString();
    body["timezone_label"] = timeZoneLabel.toStdString();
    body["distance_unit"] = request.useKilometres ? "km" : "mi";
    body["summary"] = report.summary();
    body["stops_only"] = request.stopsOnly;
    body["format"] = formatName(email ? request.emailFormat : request.format).toStdString();
    body["action"] = request.recipients ? "email" : "download";
    if (request.recipients)
        body["email_to"] = request.recipients->toStdString();
    return body;
}

QCoro::Task<QString> HistoryExports::timeZoneLabel(engine::BinaryMessenger* messenger, QTimeZone zone)
{
    const QString channelName = QStringLiteral("vantorel/map_files");
    const engine::MethodChannel channel =
        messenger ? engine::MethodChannel(channelName, messenger) : engine::MethodChannel(channelName);
    engine::EncodableValue reply;
    try {
        auto call = channel.invokeMethod(QStringLiteral("timeZone"), engine::EncodableValue());
        reply = co_await call;
    } catch (const engine::MissingPluginException&) {
        reply = engine::EncodableValue();
    }
    if (reply.isString() && !reply.asString().isEmpty())
        co_return reply.asString();
    co_return QString::fromUtf8(zone.id());
}

QCoro::Task<std::optional<QString>> HistoryExports::exportHistory(HistoryExportRequest request)
{
    // The screen may drop this object while an export waits: nothing below reads it after the
    // first wait. The client and clock are the tab's, which `isActive` answers for.
    LiveMapApi& api = m_api;
    Clock& clock = m_clock;
    const HistoryExportReportBuilder buildReport = m_buildReport;
    const QString documentsFolder = m_documentsFolder;
    engine::BinaryMessenger* const messenger = m_messenger;
    const QString name = fileName(request);
    if (request.format == Format::csv) {
        // Built on the pool: a long history's file takes longer than a frame. The save gets the
        // only reference on this thread, and frees it on the pool.
        QByteArray bytes;
        {
            auto building = onPool<QByteArray>(
                [history = request.history, zone = request.zone] { return history_csv::csv(history, zone); });
            bytes = co_await building;
        }
        if (!active(request)) {
            releaseOffThread(std::move(bytes));
            co_return std::nullopt;
        }
        auto saving = saveHistoryExport(messenger, name, std::move(bytes), documentsFolder);
        co_return co_await saving;
    }

    auto labelling = timeZoneLabel(messenger, request.zone);
    const QString zoneLabel = co_await labelling;

    std::optional<Json> trips = tripsOf(request.sections);
    if (!request.report) {
        for (int pass = 0; pass < maxAnalysisPasses && stateOf(trips) != u"ready"; ++pass) {
            if (!active(request))
                co_return std::nullopt;
            auto asking = api.fetchMapAnalysis({}, request.assetId, request.window, {QStringLiteral("trips")});
            const Json reply = co_await asking;
            if (!active(request))
                co_return std::nullopt;
            trips = tripsOf(reply);
            const QString state = stateOf(trips);
            if (state == u"ready")
                break;
            if (state != u"pending") {
                const std::optional<QString> message =
                    trips ? jsonString(trips->value("message", Json())) : std::nullopt;
                fail(message && !message->isEmpty()
                         ? *message
                         : QStringLiteral("Trip summaries are unavailable. Refresh and try again."));
            }
            auto waiting = clock.sleep(std::chrono::milliseconds(passWaitMs));
            co_await waiting;
        }
    }
    if (!active(request))
        co_return std::nullopt;
    if (!request.report && stateOf(trips) != u"ready")
        fail(QStringLiteral("Trip summaries are still being prepared. Try exporting again shortly."));
    const bool truncated = request.report ? request.report->truncated() : trips->value("truncated", false) == true;
    if (truncated)
        fail(QStringLiteral("This range has too many trips for one report. Select a shorter date range before "
                            "exporting."));
    const std::shared_ptr<const HistoryExportReport> report =
        request.report ? request.report : buildReport(request.history, *trips);
    const Json body = reportBody(request, *report, zoneLabel);
    if (!body["rows"].is_array() || body["rows"].empty())
        fail(QStringLiteral("There are no trips or stops to export in this range. You can still save the raw CSV "
                            "records."));

    if (request.recipients) {
        auto sending = api.postJson({}, QStringLiteral("/map-view/trips-export/"), body);
        co_await sending;
        co_return QStringLiteral("Report sent to ") + *request.recipients;
    }
    auto rendering = api.exportHistoryReport({}, body);
    const QByteArray bytes = co_await rendering;
    if (!active(request))
        co_return std::nullopt;
    auto saving = saveHistoryExport(messenger, name, bytes, documentsFolder);
    co_return co_await saving;
}

} // namespace vantorel
