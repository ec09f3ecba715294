/*
 * Gathers what the history screen shows into an export request and runs it, at once for a file or
 * after a recipients step for e-mail. exportAs builds the request; for e-mail it waits in m_email
 * until send adds the recipients and attachment format, or cancelEmail drops it. Both routes end
 * in the coroutine run, which starts only if the screen still holds the load the request was made
 * from. The screen keeps the exporting state between beginExport and finishExport, and its message
 * bar tells the outcome.
 */
#include "live_map/history/history_export_menu.h"

#include "core/json.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/history/asset_history_screen.h"
#include "live_map/history/history_screen_replay.h"
#include "live_map/history/history_trips_stops_content.h"
#include "live_map/history/history_trips_stops_export.h"
#include "live_map/history_replay/history_replay_controller.h"
#include "platform/standard_directories.h"

#include <memory>

namespace vantorel {

namespace {

using Format = HistoryExportRequest::Format;

std::optional<Format> formatNamed(const QString& name)
{
    if (name == u"pdf")
        return Format::pdf;
    if (name == u"excel")
        return Format::excel;
    if (name == u"csv")
        return Format::csv;
    if (name == u"email")
        return Format::email;
    return std::nullopt;
}

// Whatever jsonString cannot read as text, such as a missing member, comes out empty.
QString assetTextExportMenu(const Json& asset, const char* member)
{
    return jsonString(asset.value(member, Json())).value_or(QString());
}

} // namespace

HistoryExportMenu::HistoryExportMenu(QObject* parent)
    : HistoryLinkedState(parent)
{ }

HistoryExportMenu::~HistoryExportMenu() = default;

void HistoryExportMenu::setTripsStops(HistoryTripsStopsContent* content)
{
    if (m_tripsStops == content)
        return;
    m_tripsStops = content;
    emit changed();
}

bool HistoryExportMenu::exporting() const
{
    AssetHistoryScreenState* s = screen();
    return s && s->exporting();
}

bool HistoryExportMenu::enabled() const
{
    AssetHistoryScreenState* s = screen();
    if (!s || s->loading() || s->exporting() || !s->history())
        return false;
    // Stops alone are enough to export, even without records.
    return !s->history()->records().isEmpty() || !s->history()->stops().isEmpty();
}

void HistoryExportMenu::setRecipients(const QString& text)
{
    if (m_recipients == text)
        return;
    m_recipients = text;
    emit changed();
}

QString HistoryExportMenu::attachment() const
{
    return m_attachment == Format::excel ? QStringLiteral("excel") : QStringLiteral("pdf");
}

void HistoryExportMenu::setAttachment(const QString& format)
{
    // Any name but "excel" means PDF.
    const Format next = format == u"excel" ? Format::excel : Format::pdf;
    if (next == m_attachment)
        return;
    m_attachment = next;
    emit changed();
}

QString HistoryExportMenu::sendLabel() const
{
    return m_attachment == Format::excel ? QStringLiteral("Send Excel") : QStringLiteral("Send PDF");
}

// Reads everything from the screen in one go, so an e-mail sent later still carries what was shown
// when exportAs ran.
std::optional<HistoryExportRequest> HistoryExportMenu::gather(Format format) const
{
    AssetHistoryScreenState* s = screen();
    if (!s || !s->history())
        return std::nullopt;
    HistoryExportRequest request;
    request.format = format;
    request.assetId = s->screen().assetId;
    request.assetReference = assetTextExportMenu(s->screen().assetData, "reference");
    request.assetName = assetTextExportMenu(s->screen().assetData, "name");
    // The screen's label stands in only when the asset has neither a reference nor a name.
    if (request.assetReference.isEmpty() && request.assetName.isEmpty())
        request.assetName = s->assetLabel();
    request.history = *s->history();
    request.window = s->window();
    request.sections = s->analysis();
    request.zone = s->zone();
    // Only the trips-and-stops view's own report carries its switches and addresses.
    if (s->panel() == HistoryPanelType::TripsAndStops && m_tripsStops && m_tripsStops->report()) {
        request.report = historyTripsStopsExportReport(m_tripsStops->report(), s->zone());
        request.stopsOnly = m_tripsStops->panel()->stopsOnly();
        request.useKilometres = m_tripsStops->panel()->useKilometres();
    }
    // Address labels go along whichever panel is open, unlike the report above.
    if (m_tripsStops)
        request.locationLabels = m_tripsStops->addresses();
    return request;
}

void HistoryExportMenu::exportAs(const QString& name)
{
    const std::optional<Format> format = formatNamed(name);
    AssetHistoryScreenState* s = screen();
    // A waiting e-mail also blocks a new export, so its request is not overwritten.
    if (!format || !s || !s->mounted() || !s->history() || s->exporting() || m_email)
        return;
    std::optional<HistoryExportRequest> request = gather(*format);
    if (!request)
        return;
    if (HistoryScreenReplay* r = replay(); r && r->controller())
        r->controller()->pause();
    // Each export starts from PDF, so an Excel choice does not carry over to the next e-mail.
    m_attachment = Format::pdf;
    if (*format == Format::email) {
        m_recipients.clear();
        // The load number is kept with the request, so run can tell whether the screen has loaded
        // something else meanwhile.
        m_email = Pending{std::move(*request), s->loadGeneration()};
        emit changed();
        return;
    }
    // The coroutine starts at once and carries on after this local task is gone.
    auto running = run(std::move(*request), s->loadGeneration());
    Q_UNUSED(running)
}

void HistoryExportMenu::send()
{
    const QString recipients = m_recipients.trimmed();
    if (!m_email || recipients.isEmpty())
        return;
    // Moved out and reset before signalling, so a second send finds nothing waiting.
    Pending pending = std::move(*m_email);
    m_email.reset();
    m_recipients.clear();
    pending.request.recipients = recipients;
    pending.request.emailFormat = m_attachment;
    emit changed();
    auto running = run(std::move(pending.request), pending.loadGeneration);
    Q_UNUSED(running)
}

void HistoryExportMenu::cancelEmail()
{
    if (!m_email)
        return;
    m_email.reset();
    m_recipients.clear();
    emit changed();
}

// Arguments are taken by value because the coroutine outlives the call. After the co_await it uses
// only its own locals, not members of this menu, which may be gone by then; keep it so.
QCoro::Task<> HistoryExportMenu::run(HistoryExportRequest request, quint64 loadGeneration)
{
    QPointer<AssetHistoryScreenState> s(screen());
    // True while the screen still shows the load the request came from. An e-mail gathered at load
    // 4 is not exported once the screen is at load 5.
    const auto sameHistory = [s, loadGeneration] {
        return s && s->mounted() && s->history() && s->loadGeneration() == loadGeneration && s->active()
            && !s->sessionExpired();
    };
    if (!sameHistory() || !s->screen().api || !s->clock())
        co_return;
    // Begun only after the checks, so the early return leaves no export open.
    const Generation::Token token = s->beginExport();
    const auto current = [s, token, sameHistory] { return token.isCurrent() && sameHistory(); };
    // Lets the exporter ask whether its result is still wanted.
    request.isActive = current;
    // Held by the coroutine, so it stays alive across the wait.
    auto exports = std::make_shared<HistoryExports>(
        *s->screen().api, *s->clock(), historyTripsStopsExportBuilder(s->zone()),
        m_documents.isEmpty() ? StandardDirectories::documents() : m_documents, m_messenger);
    std::optional<QString> result;
    std::exception_ptr failure;
    try {
        auto exporting = exports->exportHistory(std::move(request));
        result = co_await exporting;
    } catch (...) {
        // Kept for later, because the screen must be checked again before an error can be shown on
        // it.
        failure = std::current_exception();
    }
    // Looser than the test handed to the exporter: a new load in the meantime must not stop the
    // export from being reported and finished.
    if (!s || !s->mounted() || !token.isCurrent())
        co_return;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const LiveMapException& error) {
            s->messageBar()->show(QStringLiteral("Could not export: ") + error.message(), true);
            if (error.needsSignIn())
                s->reportAuthExpired();
        } catch (const std::exception& error) {
            s->messageBar()->show(QStringLiteral("Could not export: ") + QString::fromUtf8(error.what()), true);
        }
    } else if (result) {
        // No result and no failure ends without a message.
        s->messageBar()->show(*result, true);
    }
    // Reached after success, a reported failure or an empty result, so the exporting state is
    // released in each case.
    s->finishExport(token);
}

} // namespace vantorel
