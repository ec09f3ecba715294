/*
 * Mirrors the watchlist rules, the state of their readings and the power filter of one panel's
 * screen for QML, and passes user actions back. rebuild() copies the values into members when the
 * panel signals a change, and the getters work from that copy. The actions call the screen or the
 * panel and set no member here, so their effect shows once the panel emits changed().
 */
#include "live_map/fleet_panel/fleet_watchlist_controls.h"

#include "live_map/fleet/map_status_filter.h"
#include "live_map/fleet_panel/fleet_panel_state.h"
#include "live_map/screen/live_map_screen_state.h"

namespace vantorel {

FleetWatchlistControls::FleetWatchlistControls(QObject* parent)
    : QObject(parent)
{
}

QObject* FleetWatchlistControls::panelObject() const
{
    return m_panel.data();
}

void FleetWatchlistControls::setPanelObject(QObject* panel)
{
    setPanel(qobject_cast<FleetPanelState*>(panel));
}

void FleetWatchlistControls::setPanel(FleetPanelState* panel)
{
    if (m_panel == panel)
        return;
    // The connection belongs to the former panel and must go before m_connection is overwritten,
    // or its signals could no longer be cut off.
    disconnect(m_connection);
    m_panel = panel;
    if (panel)
        m_connection = connect(panel, &FleetPanelState::changed, this, &FleetWatchlistControls::rebuild);
    emit panelChanged();
    rebuild();
}

void FleetWatchlistControls::rebuild()
{
    LiveMapScreenState* screen = m_panel ? m_panel->screen() : nullptr;
    // Without a screen the members return to their initial values, so no figure of a former panel
    // lingers.
    if (!screen) {
        m_rules = 0;
        m_loading = false;
        m_error.clear();
        m_unknown = 0;
        m_power = QStringLiteral("all");
    } else {
        const LiveMapScreenWatchlist& readings = screen->watchlist();
        m_rules = screen->filters().watchlistRules.size();
        m_loading = readings.loading;
        m_error = readings.error.value_or(QString());
        // Counting runs over every loaded asset, so only while it can show.
        m_unknown = m_rules > 0 && !m_loading && m_error.isEmpty() ? screen->watchlistUndecidedCount() : 0;
        m_power = screen->filters().powerFilter;
    }
    emit changed();
}

QString FleetWatchlistControls::buttonText() const
{
    return m_rules > 0 ? QStringLiteral("Watchlist · %1 rules").arg(m_rules) : QStringLiteral("Watchlist");
}

QString FleetWatchlistControls::unknownText() const
{
    return m_unknown > 0 ? QStringLiteral("%1 unknown").arg(m_unknown) : QString();
}

int FleetWatchlistControls::powerIndex() const
{
    const std::optional<MapPowerFilter> filter = MapPowerFilter::fromName(m_power);
    // The index fits powerOptions() because both follow the order of MapPowerFilter::values(). A
    // name that is not known selects the entry for "all".
    return int(MapPowerFilter::values().indexOf(filter.value_or(MapPowerFilter::all)));
}

QVariantList FleetWatchlistControls::powerOptions() const
{
    QVariantList options;
    for (const MapPowerFilter filter : MapPowerFilter::values())
        options.append(QVariantMap{{QStringLiteral("name"), filter.wireName()}, {QStringLiteral("label"), filter.label()}});
    return options;
}

void FleetWatchlistControls::edit()
{
    if (LiveMapScreenState* screen = m_panel ? m_panel->screen() : nullptr)
        screen->requestWatchlistEditor();
}

void FleetWatchlistControls::refresh()
{
    // The panel may be gone or have no screen, and the button then does nothing.
    LiveMapScreenState* screen = m_panel ? m_panel->screen() : nullptr;
    if (screen && !screen->watchlist().loading)
        screen->loadWatchlistFacts(true);
}

void FleetWatchlistControls::clear()
{
    if (LiveMapScreenState* screen = m_panel ? m_panel->screen() : nullptr)
        screen->clearWatchlist();
}

void FleetWatchlistControls::setPowerFilter(const QString& name)
{
    if (m_panel && MapPowerFilter::fromName(name))
        m_panel->setPowerFilter(name);
}

} // namespace vantorel
