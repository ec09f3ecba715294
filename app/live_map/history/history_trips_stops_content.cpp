#include "live_map/history/history_trips_stops_content.h"

#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/history/asset_history_screen.h"
#include "live_map/history/history_panels.h"
#include "live_map/history/history_replay_link.h"
#include "live_map/history/history_trip_locations.h"
#include "live_map/history_replay/history_replay_controller.h"
#include "live_map/history_replay/history_screen_replay.h"

#include <algorithm>

namespace vantorel {

namespace {

const Json* tripsSection(const AssetHistoryScreenState& screen)
{
    const Json* section = jsonMember(screen.analysis(), "trips");
    return section && section->is_object() ? section : nullptr;
}

} // namespace

HistoryTripsStopsContent::HistoryTripsStopsContent(QObject* parent)
    : QObject(parent)
    , m_panel(new HistoryTripsStopsPanelState(this))
{
    m_panel->setCallbacks({
        [this](bool stopsOnly) { m_panel->setStopsOnly(stopsOnly); },
        [this](bool kilometres) { m_panel->setUseKilometres(kilometres); },
        [this](const HistoryTripsStopsRow& row) { selectRow(row); },
        [this](const AssetActivityLocation& location) { resolve(location); },
    });
}

HistoryTripsStopsContent::~HistoryTripsStopsContent()
{
    *m_alive = false;
    if (m_repository)
        m_repository->dispose();
}

void HistoryTripsStopsContent::setScreen(AssetHistoryScreenState* screen)
{
    if (screen == m_screen)
        return;
    disconnect(m_screenConnection);
    clearLookups();
    m_screen = screen;
    if (m_screen) {
        m_screenGeneration = m_screen->locationGeneration();
        m_panel->setZone(m_screen->zone());
        m_screenConnection = connect(m_screen, &AssetHistoryScreenState::changed, this, &HistoryTripsStopsContent::sync);
    }
    emit linksChanged();
    sync();
}

bool HistoryTripsStopsContent::shown() const
{
    return m_screen && m_screen->loaded() && m_screen->panel() == HistoryPanelType::TripsAndStops;
}

bool HistoryTripsStopsContent::lookupsActive() const
{
    return m_screen && m_screen->mounted() && m_screen->active() && !m_screen->sessionExpired() && !m_denied
        && m_screen->panel() == HistoryPanelType::TripsAndStops;
}

QString HistoryTripsStopsContent::noticeText() const
{
    if (!m_screen)
        return {};
    const Json* section = tripsSection(*m_screen);
    const Json* state = section ? jsonMember(*section, "state") : nullptr;
    const bool ready = state && *state == "ready";
    const Json* truncated = section ? jsonMember(*section, "truncated") : nullptr;
    if (truncated && truncated->is_boolean() && truncated->get<bool>())
        return QStringLiteral("This period has too many trips. Choose a shorter range for a complete report.");
    if (ready)
        return {};
    if (m_screen->analysisLoading() || (state && *state == "pending"))
        return QStringLiteral("Preparing trip summaries. Showing calculated trips from loaded history.");
    return QStringLiteral("Showing calculated trips from loaded history.");
}

bool HistoryTripsStopsContent::retryShown() const
{
    return !noticeText().isEmpty() && m_screen && !m_screen->analysisErrorText().isEmpty();
}

void HistoryTripsStopsContent::retry()
{
    if (m_screen)
        m_screen->loadAnalysis();
}

void HistoryTripsStopsContent::sync()
{
    if (!m_screen)
        return;
    if (m_screen->locationGeneration() != m_screenGeneration) {
        m_screenGeneration = m_screen->locationGeneration();
        clearLookups();
    }
    if (shown()) {
        const AssetHistory& history = *m_screen->history();
        const Json* section = tripsSection(*m_screen);
        const Json sectionValue = section ? *section : Json();
        if (!m_report || !m_reportHistory || !m_reportHistory->sameAs(history) || sectionValue != m_reportSection) {
            m_reportHistory = history;
            m_reportSection = sectionValue;
            m_report = std::make_shared<const HistoryTripsStopsReport>(history, section);
            m_panel->setReport(m_report);
        }
    }
    m_panel->setLookups(lookupsActive(), m_generation);
    emit changed();
}

void HistoryTripsStopsContent::clearLookups()
{
    ++m_generation;
    if (m_repository) {
        m_repository->dispose();
        m_repository.reset();
    }
    m_requests.clear();
    if (!m_addresses.isEmpty()) {
        m_addresses.clear();
        m_panel->setResolvedAddresses({});
    }
    m_panel->setLookups(lookupsActive(), m_generation);
}

void HistoryTripsStopsContent::selectRow(const HistoryTripsStopsRow& row)
{
    HistoryScreenReplay* replay = m_link ? m_link->replay() : nullptr;
    if (!replay || !m_screen || !m_screen->history())
        return;
    if (const std::optional<AssetHistoryTrip> trip = row.trip()) {
        replay->selectTrip(*trip);
        return;
    }
    replay->releaseTrip();
    if (row.record)
        if (const std::optional<qsizetype> index = history_panels::recordIndex(*m_screen->history(), *row.record)) {
            replay->select(*index);
            return;
        }
    const auto place = std::find_if(row.locations.cbegin(), row.locations.cend(),
                                    [](const AssetActivityLocation& l) { return l.hasPosition(); });
    if (place != row.locations.cend())
        replay->selectReportPlace({*place->latitude, *place->longitude});
}

void HistoryTripsStopsContent::resolve(const AssetActivityLocation& location)
{
    if (!lookupsActive() || !location.hasPosition() || !location.address.value_or(QString()).trimmed().isEmpty())
        return;
    const QString key = historyTripsStopsLocationKey(location);
    if (m_addresses.contains(key) || m_requests.contains(key))
        return;
    m_requests.insert(key);
    if (!m_repository) {
        LiveMapApi* api = m_screen->screen().api;
        if (!api)
            return;
        QPointer<LiveMapApi> guarded = api;
        LiveMapApi::SessionReader session = [guarded]() -> QCoro::Task<std::optional<QString>> {
            if (!guarded)
                co_return std::nullopt;
            QString value;
            try {
                value = co_await guarded->readSession();
            } catch (const LiveMapException& error) {
                if (!error.needsSignIn())
                    throw;
            }
            co_return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
        };
        const int generation = m_generation;
        QPointer<HistoryTripsStopsContent> self = this;
        m_repository = std::make_unique<HistoryTripLocationRepository>(
            *api, std::move(session),
            [self, generation] { return self && self->lookupsActive() && self->m_generation == generation; });
    }
    auto running = lookUp(location, key, m_generation);
    Q_UNUSED(running);
}

QCoro::Task<> HistoryTripsStopsContent::lookUp(AssetActivityLocation location, QString key, int generation)
{
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<QString> address;
    std::optional<LiveMapException> failure;
    try {
        auto resolving = m_repository->resolve(std::move(location));
        address = co_await resolving;
    } catch (const LiveMapException& error) {
        failure = error;
    } catch (...) {
        co_return;
    }
    if (!*alive || generation != m_generation || !lookupsActive())
        co_return;
    if (failure) {
        if (failure->needsSignIn() || failure->statusCode() == 401) {
            if (m_screen)
                m_screen->reportAuthExpired();
        } else if (failure->statusCode() == 403) {
            // Refused once: no more lookups while this screen lives.
            m_denied = true;
            clearLookups();
            emit changed();
        }
        co_return;
    }
    const QString trimmed = address.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        co_return;
    m_addresses.insert(key, trimmed);
    m_panel->setResolvedAddresses(m_addresses);
    emit changed();
}

} // namespace vantorel
