#include "live_map/history/history_trip_address_lookups.h"

#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/history/asset_history_screen.h"
#include "live_map/history/history_trip_locations.h"
#include "live_map/history/history_trips_stops_report.h"

namespace vantorel {

HistoryTripAddressLookups::HistoryTripAddressLookups(HistoryPanelType panel, QObject* parent)
    : QObject(parent)
    , m_panel(panel)
{ }

HistoryTripAddressLookups::~HistoryTripAddressLookups()
{
    *m_alive = false;
    if (m_repository)
        m_repository->dispose();
}

void HistoryTripAddressLookups::setScreen(AssetHistoryScreenState* screen)
{
    if (screen == m_screen)
        return;
    clear();
    m_screen = screen;
    if (m_screen)
        m_screenGeneration = m_screen->locationGeneration();
    emit lookupsChanged();
}

void HistoryTripAddressLookups::sync()
{
    // The trips view's refusal is its own state, gone once another view is chosen; the
    // trips-and-stops report's lasts for the screen's life.
    if (m_denied && m_panel == HistoryPanelType::Trips && m_screen && m_screen->panel() != m_panel)
        m_denied = false;
    if (m_screen && m_screen->locationGeneration() != m_screenGeneration) {
        m_screenGeneration = m_screen->locationGeneration();
        clear();
    }
    emit lookupsChanged();
}

bool HistoryTripAddressLookups::active() const
{
    return m_screen && m_screen->mounted() && m_screen->active() && !m_screen->sessionExpired() && !m_denied
        && m_screen->panel() == m_panel;
}

void HistoryTripAddressLookups::clear()
{
    ++m_generation;
    if (m_repository) {
        m_repository->dispose();
        m_repository.reset();
    }
    m_requests.clear();
    if (!m_addresses.isEmpty() || !m_unresolved.isEmpty()) {
        m_addresses.clear();
        m_unresolved.clear();
        emit addressesChanged();
    }
}

void HistoryTripAddressLookups::restart()
{
    clear();
    emit lookupsChanged();
}

void HistoryTripAddressLookups::resolve(const AssetActivityLocation& location)
{
    if (!active() || !location.hasPosition() || !location.address.value_or(QString()).trimmed().isEmpty())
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
        QPointer<HistoryTripAddressLookups> self = this;
        m_repository = std::make_unique<HistoryTripLocationRepository>(
            *api, std::move(session),
            [self, generation] { return self && self->active() && self->m_generation == generation; });
    }
    auto running = lookUp(location, key, m_generation);
    Q_UNUSED(running);
}

QCoro::Task<> HistoryTripAddressLookups::lookUp(AssetActivityLocation location, QString key, int generation)
{
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<QString> address;
    std::optional<LiveMapException> failure;
    bool failed = false;
    try {
        auto resolving = m_repository->resolve(std::move(location));
        address = co_await resolving;
    } catch (const LiveMapException& error) {
        failure = error;
    } catch (...) {
        failed = true;
    }
    // A lookup of an earlier generation, or one finishing after the view went, is dropped.
    if (!*alive || generation != m_generation || !active())
        co_return;
    if (failure) {
        if (failure->needsSignIn() || failure->statusCode() == 401) {
            if (m_screen)
                m_screen->reportAuthExpired();
        } else if (failure->statusCode() == 403) {
            // Refused once: no more lookups of this view (see sync for how long).
            m_denied = true;
            clear();
            emit lookupsChanged();
            co_return;
        }
    }
    const QString trimmed = address.value_or(QString()).trimmed();
    if (failure || failed || trimmed.isEmpty()) {
        m_unresolved.insert(key);
        emit addressesChanged();
        co_return;
    }
    m_addresses.insert(key, trimmed);
    emit addressesChanged();
}

} // namespace vantorel
