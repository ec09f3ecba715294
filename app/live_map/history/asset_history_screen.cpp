#include "live_map/history/asset_history_screen.h"

#include "core/clock.h"
#include "core/validation.h"
#include "live_map/canvas/map_basemap.h"
#include "live_map/client/asset_values.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_fix.h"
#include "live_map/history/history_date_controls.h"
#include "live_map/history_data/history_route_geometry.h"
#include "navigation/frame_source.h"
#include "platform/app_lifecycle.h"

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

/// The screen's read of a reply: the history and its route, both made on the thread pool.
struct HistoryWithRoute
{
    using Ahead = AssetHistory::Ahead;

    AssetHistory history;

    static HistoryWithRoute fromBytes(QByteArrayView bytes, Ahead& ahead)
    {
        HistoryWithRoute read{AssetHistory::fromBytes(bytes, ahead)};
        read.history.route();
        return read;
    }
};

const QString loadingText = QStringLiteral("Loading location history…");
const QString readingText = QStringLiteral("Reading %1 MB of location history…");
const QString noHistoryText = QStringLiteral("No location history for this day.");
const QString loadFailedText = QStringLiteral("Could not load location history. Try again.");
const QString serverOutOfDateText = QStringLiteral("The server needs an update before this view is available.");
const QString notPermittedText = QStringLiteral("This view is not available with your current permissions.");
const QString badSpeedLimitText = QStringLiteral("Enter a whole-number limit from 1 to 300 km/h.");

bool isAnalysisPanel(HistoryPanelType panel)
{
    return AssetHistoryScreenState::sectionOf(panel).has_value();
}

/// The time of the asset's last record, "Z" added when it names no zone.
std::optional<QDateTime> lastRecordTime(const Json& asset)
{
    const Json* location = asset.is_object() ? jsonMember(asset, "location") : nullptr;
    const Json* time = location && location->is_object() ? jsonMember(*location, "record_time") : nullptr;
    const std::optional<HistoryTimeUs> read = asset_history_detail::timestamp(time);
    if (!read)
        return std::nullopt;
    return historyDateTime(*read);
}

} // namespace

AssetHistoryScreenState::AssetHistoryScreenState(AssetHistoryScreen screen, AssetHistoryScreenServices services,
                                                 QObject* parent)
    : QObject(parent)
    , m_screen(std::move(screen))
    , m_services(std::move(services))
{
    if (!m_screen.api)
        throw std::invalid_argument("A history screen needs a platform client.");
    if (!m_services.clock)
        m_services.clock = &Clock::system();
    m_dateControls = new HistoryDateControls(this, this);
    m_messageBar = new HistoryMessageBar(*m_services.clock, this);
    m_viewWorks = new HistoryViewWorks(this);
    connect(this, &AssetHistoryScreenState::changed, this, &AssetHistoryScreenState::statusChanged);
    connect(m_viewWorks, &HistoryViewWorks::changed, this, &AssetHistoryScreenState::statusChanged);
    m_analysisPoll = m_services.clock->createTimer(this);
    m_analysisPoll->setSingleShot(true);
    connect(m_analysisPoll, &Timer::timeout, this, [this] {
        if (m_mounted && m_active && isAnalysisPanel(m_panel))
            loadAnalysis();
    });
}

AssetHistoryScreenState::~AssetHistoryScreenState()
{
    dispose();
}

std::optional<QString> AssetHistoryScreenState::sectionOf(HistoryPanelType panel)
{
    switch (panel) {
    case HistoryPanelType::Trips:
    case HistoryPanelType::TripsAndStops:
        return QStringLiteral("trips");
    case HistoryPanelType::DriverBehaviour:
        return QStringLiteral("driver_behaviour");
    case HistoryPanelType::Speeding:
        return QStringLiteral("speeding");
    default:
        return std::nullopt;
    }
}

QDate AssetHistoryScreenState::today() const
{
    return now().date();
}

QDateTime AssetHistoryScreenState::now() const
{
    return m_services.clock->now().toTimeZone(m_services.zone);
}

void AssetHistoryScreenState::start()
{
    if (m_started)
        return;
    m_started = true;
    m_mounted = true;
    if (m_services.lifecycle) {
        connect(m_services.lifecycle, &AppLifecycle::stateChanged, this, &AssetHistoryScreenState::onLifecycleChanged);
        // Only hidden or minimised counts: a window without the focus keeps its history live.
        m_appResumed = !m_services.lifecycle->isInBackground();
    }
    const QDate now = today();
    QDate day = now;
    if (m_screen.initialDay)
        day = *m_screen.initialDay;
    else if (m_screen.initialCursor)
        day = m_screen.initialCursor->toTimeZone(m_services.zone).date();
    else if (const std::optional<QDateTime> last = lastRecordTime(m_screen.assetData))
        day = last->toTimeZone(m_services.zone).date();
    m_day = std::min(day, now);
    m_rangeWindow = m_screen.initialWindow;
    m_panel = m_screen.initialPanel;
    m_pendingCursor = m_screen.initialCursor;
    load();
    fetchContext();
    if (m_screen.mapToken)
        useMapToken(*m_screen.mapToken);
    else
        fetchMapToken();
}

void AssetHistoryScreenState::dispose()
{
    if (!m_mounted && !m_started)
        return;
    m_mounted = false;
    m_started = false;
    m_loadGeneration.next();
    m_analysisGeneration.next();
    m_exportGeneration.next();
    m_viewWorks->reset();
    clearReportLocations();
    if (m_services.lifecycle)
        disconnect(m_services.lifecycle, nullptr, this, nullptr);
    cancelPoll();
    m_messageBar->clear();
}

void AssetHistoryScreenState::historyMessage(const QString& text)
{
    if (m_mounted)
        m_messageBar->show(text, true);
}

void AssetHistoryScreenState::replayUnavailable(const QString& text)
{
    m_messageBar->show(text, false);
}

QString AssetHistoryScreenState::assetLabel() const
{
    const QString label = m_screen.assetLabel.trimmed();
    return label.isEmpty() ? QStringLiteral("Asset ") + m_screen.assetId : label;
}

std::optional<NativePrestartTabRequest> AssetHistoryScreenState::prestartRequest(const QString& prestartId) const
{
    if (!m_mounted || !m_active)
        return std::nullopt;
    constexpr qsizetype labelUnits = 512;
    QString label = validation::leadingUtf16Units(validation::controlCharactersAsSpaces(assetLabel()).trimmed(), labelUnits);
    if (label.isEmpty())
        label = QStringLiteral("Asset #") + m_screen.assetId;
    return NativePrestartTabRequest(prestartId, m_screen.assetId, label, m_screen.clientId);
}

void AssetHistoryScreenState::close()
{
    if (m_mounted && m_screen.onClose)
        m_screen.onClose();
}

AssetHistoryWindow AssetHistoryScreenState::window() const
{
    return m_rangeWindow ? *m_rangeWindow : AssetHistoryWindow::forDay(m_day, m_services.zone);
}

QString AssetHistoryScreenState::statusText() const
{
    if (m_loading && m_replyBytes) {
        const double megabytes = std::max(0.1, double(*m_replyBytes) / 1e6);
        return readingText.arg(QString::number(megabytes, 'f', megabytes < 10 ? 1 : 0));
    }
    if (m_loading)
        return loadingText;
    if (m_error)
        return *m_error;
    if (m_history && m_history->records().isEmpty() && m_panel == HistoryPanelType::DataList)
        return noHistoryText;
    if (m_history && !panelPermitted())
        return notPermittedText;
    if (m_history) {
        if (const std::optional<QString> failed = m_viewWorks->failure(m_panel))
            return *failed;
        if (const QStringList running = m_viewWorks->runningFor(m_panel); !running.isEmpty())
            return QStringLiteral("Working out ") + HistoryViewWorks::joined(running) + QStringLiteral("…");
    }
    return QString();
}

bool AssetHistoryScreenState::panelReady() const
{
    return m_history && !m_viewWorks->waiting(m_panel) && !m_viewWorks->failure(m_panel);
}

bool AssetHistoryScreenState::viewsReady() const
{
    return m_history && m_viewWorks->ready();
}

QString AssetHistoryScreenState::progressText() const
{
    return m_history ? m_viewWorks->progressText() : QString();
}

bool AssetHistoryScreenState::viewReady(const QString& panelName) const
{
    const std::optional<HistoryPanelType> panel = historyPanelFromName(panelName);
    return panel && m_history && !m_viewWorks->waiting(*panel) && !m_viewWorks->failure(*panel);
}

QString AssetHistoryScreenState::historySummary() const
{
    if (!m_history)
        return QStringLiteral("Location history");
    qsizetype trips = m_history->summaryTrips().size();
    const Json* section = jsonMember(m_analysis, "trips");
    const Json* state = section && section->is_object() ? jsonMember(*section, "state") : nullptr;
    if (state && *state == "ready") {
        const Json* total = jsonMember(*section, "total_items");
        const Json* items = jsonMember(*section, "items");
        if (total && total->is_number_integer())
            trips = total->get<qsizetype>();
        else if (items && items->is_array())
            trips = qsizetype(items->size());
    }
    return QStringLiteral("%1 %2 · %3 locations")
        .arg(trips)
        .arg(trips == 1 ? QStringLiteral("trip") : QStringLiteral("trips"))
        .arg(m_history->positionedRecords().size());
}

QVariantMap AssetHistoryScreenState::initialCamera() const
{
    const Json* location = jsonMember(m_screen.assetData, "location");
    const auto number = [location](const char* key) -> std::optional<double> {
        const Json* value = location && location->is_object() ? jsonMember(*location, key) : nullptr;
        return value && value->is_number() ? std::optional(value->get<double>()) : std::nullopt;
    };
    const std::optional<double> latitude = number("latitude");
    const std::optional<double> longitude = number("longitude");
    if (live_map_detail::isMapPosition(latitude, longitude))
        return {{QStringLiteral("latitude"), *latitude}, {QStringLiteral("longitude"), *longitude},
                {QStringLiteral("zoom"), 12}};
    return {{QStringLiteral("latitude"), -25.0}, {QStringLiteral("longitude"), 134.0}, {QStringLiteral("zoom"), 4}};
}

bool AssetHistoryScreenState::panelPermitted() const
{
    // Only the two reports have a capability of their own; their entries are their section names.
    if ((m_panel != HistoryPanelType::Speeding && m_panel != HistoryPanelType::DriverBehaviour) || !m_context)
        return true;
    const Json* capabilities = jsonMember(*m_context, "capabilities");
    const Json* allowed = capabilities && capabilities->is_object()
        ? jsonMember(*capabilities, sectionOf(m_panel)->toStdString())
        : nullptr;
    return !(allowed && allowed->is_boolean() && !allowed->get<bool>());
}

// ---- loading ------------------------------------------------------------------------------

void AssetHistoryScreenState::loadWindow(const AssetHistoryWindow& window)
{
    if (!m_mounted)
        return;
    m_rangeWindow = window;
    m_day = window.start().toTimeZone(m_services.zone).date();
    m_pendingCursor.reset();
    load();
}

void AssetHistoryScreenState::load(std::optional<QDate> day)
{
    if (!m_mounted)
        return;
    const Generation::Token token = m_loadGeneration.next();
    clearReportLocations();
    m_exportGeneration.next();
    m_exporting = false;
    if (day) {
        m_pendingCursor.reset();
        m_day = *day;
        m_rangeWindow.reset();
    }
    m_loading = true;
    m_replyBytes.reset();
    m_error.reset();
    m_history.reset();
    m_viewWorks->reset();
    m_selectedRecord.reset();
    m_speedingOnly = false;
    m_replayTime.reset();
    m_analysis = Json::object();
    m_analysisError.reset();
    m_analysisLoading = false;
    m_analysisResumePending = false;
    emit changed();

    const AssetHistoryWindow shown = window();
    afterFrame([this, token, shown] {
        if (m_mounted && token.isCurrent() && m_screen.onWindowChanged)
            m_screen.onWindowChanged(shown);
    });
    // No analysis result or poll of the history before reaches this one.
    m_analysisGeneration.next();
    cancelPoll();
    fetchHistory(token, shown);
}

QCoro::Task<> AssetHistoryScreenState::fetchHistory(Generation::Token token, AssetHistoryWindow window)
{
    QPointer<AssetHistoryScreenState> self(this);
    try {
        // The pool reads the reply; meanwhile the status says how much it reads.
        auto fetch = m_screen.api->fetchHistoryRangeOnPool<HistoryWithRoute>(
            {}, m_screen.assetId, window, [this, self, token](qsizetype bytes) {
                if (!self || !m_mounted || !token.isCurrent())
                    return;
                m_replyBytes = bytes;
                emit statusChanged();
            });
        AssetHistory history = (co_await fetch).history;
        if (!token.isCurrent() || !self || !m_mounted)
            co_return;
        historyArrived(std::move(history), window);
    } catch (const std::exception& failure) {
        if (!token.isCurrent() || !self || !m_mounted)
            co_return;
        const auto* map = dynamic_cast<const LiveMapException*>(&failure);
        m_loading = false;
        m_replyBytes.reset();
        m_error = map ? map->message() : loadFailedText;
        emit changed();
        if (map && map->needsSignIn())
            reportAuthExpired();
    }
}

void AssetHistoryScreenState::historyArrived(AssetHistory history, const AssetHistoryWindow& window)
{
    m_history = std::move(history);
    m_loading = false;
    m_replyBytes.reset();
    const QList<AssetHistoryRecord>& records = m_history->records();
    const std::optional<QDateTime> cursor = std::exchange(m_pendingCursor, std::nullopt);
    if (!records.isEmpty())
        m_replayTime = records.first().time;
    if (cursor && !records.isEmpty() && *cursor >= window.start() && *cursor <= window.end()) {
        // The record nearest the cursor; the earlier one of two equally near.
        const HistoryTimeUs at = historyTime(*cursor);
        const auto after = std::lower_bound(records.cbegin(), records.cend(), at,
                                            [](const AssetHistoryRecord& r, HistoryTimeUs t) { return r.time < t; });
        qsizetype best = after - records.cbegin();
        if (best == records.size() || (best > 0 && at - records.at(best - 1).time <= records.at(best).time - at))
            --best;
        // Among records of the same time the first one counts.
        while (best > 0 && records.at(best - 1).time == records.at(best).time)
            --best;
        m_selectedRecord = best;
        m_replayTime = records.at(best).time;
    }
    // The route shows with this change; the views' work runs meanwhile and each view shows
    // once its own share has come back.
    m_viewWorks->start({*m_history, window, m_replayTime, m_selectedRecord});
    emit changed();
    afterFrame([this, token = m_loadGeneration.current()] {
        if (m_mounted && token.isCurrent())
            emit fitRequested();
    });
    if (isAnalysisPanel(m_panel))
        loadAnalysis();
}

void AssetHistoryScreenState::selectRecord(qsizetype index)
{
    if (!m_mounted || !m_history || index < 0 || index >= m_history->records().size())
        return;
    m_selectedRecord = index;
    m_replayTime = m_history->records().at(index).time;
    emit selectionChanged();
}

void AssetHistoryScreenState::clearSelection()
{
    if (!m_selectedRecord)
        return;
    m_selectedRecord.reset();
    emit selectionChanged();
}

// ---- analysis -------------------------------------------------------------------------------

bool AssetHistoryScreenState::pendingAnalysis() const
{
    const std::optional<QString> section = sectionOf(m_panel);
    if (!section)
        return false;
    const Json* value = jsonMember(m_analysis, section->toStdString());
    if (!value || !value->is_object())
        return false;
    const Json* state = jsonMember(*value, "state");
    return state && state->is_string() && state->get_ref<const std::string&>() == "pending";
}

bool AssetHistoryScreenState::pollArmed() const
{
    return m_analysisPoll->isActive();
}

void AssetHistoryScreenState::cancelPoll()
{
    m_analysisPoll->stop();
}

void AssetHistoryScreenState::loadAnalysis()
{
    const std::optional<QString> section = sectionOf(m_panel);
    if (!m_mounted || !m_history || !m_active || !section)
        return;
    cancelPoll();
    m_analysisResumePending = false;
    const Generation::Token token = m_analysisGeneration.next();
    m_analysisLoading = true;
    m_analysisError.reset();
    emit changed();
    // The limit belongs to the speeding view alone: a default the client refuses must not
    // fail the other views.
    const std::optional<double> limit = *section == u"speeding" ? m_defaultLimitKmh : std::nullopt;
    fetchAnalysis(token, *section, limit);
}

QCoro::Task<> AssetHistoryScreenState::fetchAnalysis(Generation::Token token, QString section,
                                                     std::optional<double> limit)
{
    QPointer<AssetHistoryScreenState> self(this);
    try {
        auto fetch = m_screen.api->fetchMapAnalysis({}, m_screen.assetId, window(), {section}, limit);
        const Json reply = co_await fetch;
        if (!token.isCurrent() || !self || !m_mounted)
            co_return;
        bool pending = false;
        for (auto it = reply.begin(); it != reply.end(); ++it) {
            if (!it.value().is_object() || !it.value().contains("state"))
                continue;
            m_analysis[it.key()] = it.value();
            const Json& state = it.value().at("state");
            pending = pending || (state.is_string() && state.get_ref<const std::string&>() == "pending");
        }
        m_analysisLoading = false;
        emit changed();
        if (pending)
            m_analysisPoll->start(analysisPollInterval);
    } catch (const std::exception& failure) {
        if (!token.isCurrent() || !self || !m_mounted)
            co_return;
        const auto* map = dynamic_cast<const LiveMapException*>(&failure);
        m_analysisLoading = false;
        if (map && map->statusCode() == 404)
            m_analysisError = serverOutOfDateText;
        else if (map)
            m_analysisError = map->message();
        else
            m_analysisError = QString::fromUtf8(failure.what());
        emit changed();
        if (map && map->needsSignIn())
            reportAuthExpired();
    }
}

QCoro::Task<> AssetHistoryScreenState::fetchContext()
{
    QPointer<AssetHistoryScreenState> self(this);
    try {
        auto fetch = m_screen.api->fetchMapContext({}, m_screen.assetId);
        Json reply = co_await fetch;
        if (!self || !m_mounted)
            co_return;
        m_context = std::move(reply);
        if (!m_speedLimitEdited) {
            const Json* speeding = jsonMember(*m_context, "speeding");
            const Json* limit =
                speeding && speeding->is_object() ? jsonMember(*speeding, "default_limit_kmh") : nullptr;
            if (limit && limit->is_number()) {
                m_defaultLimitKmh = limit->get<double>();
                m_speedLimitText = QString::number(std::llround(*m_defaultLimitKmh));
            }
        }
        emit changed();
        if (m_panel == HistoryPanelType::Speeding)
            loadAnalysis();
    } catch (const LiveMapException& failure) {
        // Without a context no default limit is sent and every view counts as permitted.
        if (self && m_mounted && failure.needsSignIn())
            reportAuthExpired();
    } catch (const std::exception&) {
    }
}

QCoro::Task<> AssetHistoryScreenState::fetchMapToken()
{
    QPointer<AssetHistoryScreenState> self(this);
    try {
        auto read = m_screen.api->bootstrap({});
        const LiveMapBootstrap bootstrap = co_await read;
        if (self && m_mounted)
            useMapToken(bootstrap.mapboxToken);
    } catch (const LiveMapException& failure) {
        if (!self || !m_mounted)
            co_return;
        if (failure.needsSignIn())
            reportAuthExpired();
        else
            reportTileFailure();
    } catch (const std::exception&) {
        if (self && m_mounted)
            reportTileFailure();
    }
}

void AssetHistoryScreenState::useMapToken(const QString& token)
{
    // A token of another form would carry a secret into every tile address.
    if (!isPublicMapToken(token)) {
        reportTileFailure();
        return;
    }
    if (token == m_tileToken)
        return;
    m_tileToken = token;
    emit changed();
}

QUrl AssetHistoryScreenState::platformOrigin() const
{
    return m_screen.api->origin();
}

void AssetHistoryScreenState::selectPanelNamed(const QString& name)
{
    if (const std::optional<HistoryPanelType> panel = historyPanelFromName(name))
        selectPanel(*panel);
}

void AssetHistoryScreenState::selectPanel(HistoryPanelType panel)
{
    if (!m_mounted)
        return;
    // The view chosen again asks for its section anew and keeps its address lookups.
    const bool newView = panel != m_panel;
    const bool leavesFullWidth = m_dataListExpanded && panel != HistoryPanelType::DataList;
    const bool leavesGraph = m_graphExpanded && panel != HistoryPanelType::UsageGraph;
    const bool leavesSpeedingOnly = m_speedingOnly && panel != HistoryPanelType::Speeding;
    if (newView || leavesFullWidth || leavesGraph || leavesSpeedingOnly) {
        if (newView)
            clearReportLocations();
        m_panel = panel;
        if (leavesSpeedingOnly)
            m_speedingOnly = false;
        if (leavesFullWidth)
            m_dataListExpanded = false;
        if (leavesGraph)
            m_graphExpanded = false;
        emit changed();
        if (newView && m_screen.onPanelChanged)
            m_screen.onPanelChanged(panel);
    }
    loadAnalysis();
}

void AssetHistoryScreenState::showTappedRecord()
{
    if (!m_mounted)
        return;
    clearReportLocations();
    m_panel = HistoryPanelType::DataPoint;
    m_speedingOnly = false;
    m_dataListExpanded = false;
    emit changed();
    if (m_screen.onPanelChanged)
        m_screen.onPanelChanged(m_panel);
}

void AssetHistoryScreenState::toggleDataListExpanded()
{
    if (!m_mounted)
        return;
    emit focusReleaseRequested();
    m_dataListExpanded = !m_dataListExpanded;
    emit changed();
}

void AssetHistoryScreenState::toggleGraphExpanded()
{
    if (!m_mounted)
        return;
    emit replayPauseRequested();
    m_graphExpanded = !m_graphExpanded;
    emit changed();
}

void AssetHistoryScreenState::setDataListShare(double share)
{
    if (!m_mounted || share == m_dataListShare)
        return;
    m_dataListShare = share;
    emit changed();
}

void AssetHistoryScreenState::setSpeedingOnly(bool on)
{
    if (!m_mounted || on == m_speedingOnly)
        return;
    m_speedingOnly = on;
    emit changed();
}

void AssetHistoryScreenState::setAllMarkers(bool on)
{
    if (!m_mounted || on == m_allMarkers)
        return;
    m_allMarkers = on;
    emit changed();
}

void AssetHistoryScreenState::setGraphShare(double share)
{
    if (!m_mounted || share == m_graphShare)
        return;
    m_graphShare = share;
    emit changed();
}

void AssetHistoryScreenState::collapseGraph()
{
    if (!m_mounted || !m_graphExpanded)
        return;
    m_graphExpanded = false;
    emit changed();
}

void AssetHistoryScreenState::collapseFullScreen()
{
    if (m_dataListExpanded)
        toggleDataListExpanded();
    else
        collapseGraph();
}

bool AssetHistoryScreenState::takeBackAction()
{
    if (m_graphExpanded) {
        m_graphExpanded = false;
        emit changed();
        return false;
    }
    if (!m_dataListExpanded)
        return true;
    m_dataListExpanded = false;
    emit changed();
    return false;
}

void AssetHistoryScreenState::editSpeedLimit(const QString& text)
{
    if (!m_mounted || text == m_speedLimitText)
        return;
    m_speedLimitText = text;
    m_speedLimitEdited = true;
    emit changed();
}

bool AssetHistoryScreenState::applySpeedLimit()
{
    if (!m_mounted)
        return false;
    bool ok = false;
    const double limit = m_speedLimitText.trimmed().toDouble(&ok);
    // The client refuses any other limit, and the refusal would stand in for the report.
    if (!ok || !std::isfinite(limit) || limit < 1 || limit > 300 || limit != std::floor(limit)) {
        historyMessage(badSpeedLimitText);
        return false;
    }
    m_speedLimitEdited = true;
    m_defaultLimitKmh = limit;
    m_speedingOnly = false;
    m_analysis.erase("speeding");
    emit changed();
    emit speedLimitApplied();
    loadAnalysis();
    return true;
}

// ---- activity ---------------------------------------------------------------------------------

void AssetHistoryScreenState::setTickerEnabled(bool enabled)
{
    m_tickerEnabled = enabled;
    syncActivity();
}

void AssetHistoryScreenState::onLifecycleChanged()
{
    if (!m_mounted)
        return;
    const bool resumed = !m_services.lifecycle->isInBackground();
    if (resumed == m_appResumed)
        return;
    m_appResumed = resumed;
    emit changed();
    syncActivity();
}

void AssetHistoryScreenState::syncActivity()
{
    const bool next = m_mounted && m_tickerEnabled && m_appResumed;
    if (next == m_active)
        return;
    m_active = next;
    if (next) {
        emit changed();
        const std::optional<QString> section = sectionOf(m_panel);
        const Json* held = section ? jsonMember(m_analysis, section->toStdString()) : nullptr;
        if (section && (m_analysisResumePending || !held || held->is_null()))
            loadAnalysis();
        return;
    }
    clearReportLocations();
    m_exportGeneration.next();
    m_exporting = false;
    m_analysisResumePending = m_analysisLoading || m_analysisPoll->isActive() || pendingAnalysis();
    cancelPoll();
    m_analysisGeneration.next();
    m_analysisLoading = false;
    emit changed();
}

// ---- exports ----------------------------------------------------------------------------------

Generation::Token AssetHistoryScreenState::beginExport()
{
    const Generation::Token token = m_exportGeneration.next();
    m_exporting = true;
    emit changed();
    return token;
}

void AssetHistoryScreenState::finishExport(const Generation::Token& token)
{
    if (!m_mounted || !token.isCurrent() || !m_exporting)
        return;
    m_exporting = false;
    emit changed();
}

// ---- sign-in, tiles, report locations ---------------------------------------------------------

void AssetHistoryScreenState::reportAuthExpired()
{
    if (m_sessionExpired || !m_mounted)
        return;
    m_sessionExpired = true;
    clearReportLocations();
    m_exportGeneration.next();
    m_exporting = false;
    emit changed();
    if (m_screen.onSessionExpired)
        m_screen.onSessionExpired();
}

void AssetHistoryScreenState::reportTileFailure()
{
    afterFrame([this] {
        if (!m_mounted || m_tileFailureShown)
            return;
        m_tileFailureShown = true;
        emit changed();
    });
}

void AssetHistoryScreenState::clearReportLocations()
{
    // Late address replies are dropped; the lookups themselves belong to the report views.
    m_locationGeneration.next();
}

void AssetHistoryScreenState::afterFrame(std::function<void()> callback)
{
    if (m_services.frames)
        m_services.frames->add(this, std::move(callback));
    else
        QMetaObject::invokeMethod(this, std::move(callback), Qt::QueuedConnection);
}

} // namespace vantorel
