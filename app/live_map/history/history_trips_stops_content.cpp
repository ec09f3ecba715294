/*
 * Ties one history screen to the trips-and-stops panel, the address lookups and the replay.
 * setScreen subscribes to the screen's signals, and sync then makes a new report if the history or
 * its trips section differs from the pair used last time. The panel's choices come back through
 * the callbacks given in the constructor, which set the panel's own switches in turn. A chosen row
 * ends in selectRow, which needs both a screen with a history and a link that has a replay.
 */
#include "live_map/history/history_trips_stops_content.h"

#include "live_map/history/asset_history_screen.h"
#include "live_map/history/history_replay_link.h"
#include "live_map/history/history_screen_replay.h"
#include "live_map/history/history_trip_address_lookups.h"
#include "live_map/history_data/history_panels.h"
#include "live_map/history_replay/history_replay_controller.h"

#include <algorithm>

namespace vantorel {

namespace {

// A section that is absent and one that is not an object both give null, so callers handle the two
// alike.
const Json* tripsSection(const AssetHistoryScreenState& screen)
{
    const Json* section = jsonMember(screen.analysis(), "trips");
    return section && section->is_object() ? section : nullptr;
}

} // namespace

HistoryTripsStopsContent::HistoryTripsStopsContent(QObject* parent)
    : QObject(parent)
    , m_panel(new HistoryTripsStopsPanelState(this))
    , m_lookups(new HistoryTripAddressLookups(HistoryPanelType::TripsAndStops, this))
{
    // The order must match the fields of Callbacks. The first two both take a bool, so swapping
    // them would still compile.
    m_panel->setCallbacks({
        [this](bool stopsOnly) { m_panel->setStopsOnly(stopsOnly); },
        [this](bool kilometres) { m_panel->setUseKilometres(kilometres); },
        [this](const HistoryTripsStopsRow& row) { selectRow(row); },
        [this](const AssetActivityLocation& location) { m_lookups->resolve(location); },
    });
    // changed is emitted as well because attributionShown is worked out from these addresses.
    connect(m_lookups, &HistoryTripAddressLookups::addressesChanged, this, [this] {
        m_panel->setResolvedAddresses(m_lookups->addresses());
        emit changed();
    });
    connect(m_lookups, &HistoryTripAddressLookups::lookupsChanged, this,
            [this] { m_panel->setLookups(m_lookups->active(), m_lookups->generation()); });
}

HistoryTripsStopsContent::~HistoryTripsStopsContent() = default;

void HistoryTripsStopsContent::setScreen(AssetHistoryScreenState* screen)
{
    if (screen == m_screen)
        return;
    // Without this the previous screen would go on triggering sync. On the first call the
    // connections are empty and disconnecting them does nothing.
    disconnect(m_screenConnection);
    disconnect(m_selectionConnection);
    m_screen = screen;
    // The lookups get the new screen before the sync at the end runs them.
    m_lookups->setScreen(screen);
    if (m_screen) {
        m_panel->setZone(m_screen->zone());
        m_screenConnection = connect(m_screen, &AssetHistoryScreenState::changed, this, &HistoryTripsStopsContent::sync);
        m_selectionConnection =
            connect(m_screen, &AssetHistoryScreenState::selectionChanged, this, &HistoryTripsStopsContent::sync);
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
    return m_lookups->active();
}

bool HistoryTripsStopsContent::lookupsDenied() const
{
    return m_lookups->denied();
}

const QHash<QString, QString>& HistoryTripsStopsContent::addresses() const
{
    return m_lookups->addresses();
}

// The checks run in order of weight. A section with state "ready" and truncated true still gives
// the "too many trips" text, while "ready" alone gives no notice. A pending state or a running
// analysis comes next, and whatever remains, such as no section at all, gets the last text.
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
    // An analysis error alone is not enough: with a complete, ready section the notice is empty
    // and no retry is offered.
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
    // Runs before the shown() check, so the lookups also hear of the change that hides this view.
    m_lookups->sync();
    if (shown()) {
        // Dereferencing the history relies on shown() having checked loaded().
        const AssetHistory& history = *m_screen->history();
        const Json* section = tripsSection(*m_screen);
        // No section is stored as a null Json, so two syncs without one compare equal and keep the
        // report.
        const Json sectionValue = section ? *section : Json();
        // Both screen signals land here, and a mere selection change leaves the pair equal, so the
        // panel keeps its rows.
        if (!m_report || !m_reportHistory || !m_reportHistory->sameAs(history) || sectionValue != m_reportSection) {
            m_reportHistory = history;
            m_reportSection = sectionValue;
            m_report = std::make_shared<const HistoryTripsStopsReport>(history, section);
            m_panel->setReport(m_report);
        }
    }
    // Sent even when the view is not shown, so that bindings see shown turn false.
    emit changed();
}

void HistoryTripsStopsContent::selectRow(const HistoryTripsStopsRow& row)
{
    HistoryScreenReplay* replay = m_link ? m_link->replay() : nullptr;
    if (!replay || !m_screen || !m_screen->history())
        return;
    // May cut the trip out of the history at this moment; see HistoryTripsStopsRow::trip.
    if (const std::optional<AssetHistoryTrip> trip = row.trip()) {
        replay->selectTrip(*trip);
        return;
    }
    // Lets go of a trip chosen earlier before a single record or place is selected.
    replay->releaseTrip();
    if (row.record)
        if (const std::optional<qsizetype> index = history_panels::recordIndex(*m_screen->history(), *row.record)) {
            // A record that has no index in the current history falls through to the place below.
            replay->select(*index);
            return;
        }
    // Trip rows list the start before the finish, so the start wins if it has a position.
    // hasPosition also guards the dereferences below.
    const auto place = std::find_if(row.locations.cbegin(), row.locations.cend(),
                                    [](const AssetActivityLocation& l) { return l.hasPosition(); });
    if (place != row.locations.cend())
        replay->selectReportPlace({*place->latitude, *place->longitude}, place->label);
}

} // namespace vantorel
