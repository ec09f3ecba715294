/*
 * Turns the status, power, bucket and watchlist filters of a panel's screen into a list of chip
 * maps, and turns the removal of a chip back into a change of that filter. Panel signals lead to
 * rebuild(), which reads the filters afresh and emits changed(). remove() and reset() call the
 * panel and leave the chip list alone, so a chip goes when the panel signals its change. The keys
 * that rebuild() writes are the ones remove() takes apart, so the two must agree.
 */
#include "live_map/fleet_panel/fleet_status_filter_chips.h"

#include "live_map/canvas/map_markers.h"
#include "live_map/client/live_map_status.h"
#include "live_map/fleet/map_status_filter.h"
#include "live_map/fleet_panel/fleet_panel_state.h"
#include "live_map/screen/live_map_screen_state.h"

namespace vantorel {

namespace {

const QString statusPrefix = QStringLiteral("status:");

QVariantMap chip(const QString& key, const QString& label, const QString& colour = {})
{
    return {{QStringLiteral("key"), key},
            {QStringLiteral("label"), label},
            {QStringLiteral("removeTip"), QStringLiteral("Remove ") + label},
            {QStringLiteral("colour"), colour}};
}

} // namespace

FleetStatusFilterChips::FleetStatusFilterChips(QObject* parent)
    : QObject(parent)
{
}

QObject* FleetStatusFilterChips::panelObject() const
{
    return m_panel.data();
}

void FleetStatusFilterChips::setPanelObject(QObject* panel)
{
    // An object of another type casts to null, which detaches the current panel just as passing
    // null does.
    setPanel(qobject_cast<FleetPanelState*>(panel));
}

void FleetStatusFilterChips::setPanel(FleetPanelState* panel)
{
    if (m_panel == panel)
        return;
    // Without this the former panel, if still alive, would go on triggering rebuild() beside the
    // new one.
    disconnect(m_connection);
    disconnect(m_blinkConnection);
    m_panel = panel;
    if (panel) {
        m_connection = connect(panel, &FleetPanelState::changed, this, &FleetStatusFilterChips::rebuild);
        // A handful of chips: they are simply made again in the new phase.
        m_blinkConnection =
            connect(panel, &FleetPanelState::blinkPhaseChanged, this, &FleetStatusFilterChips::rebuild);
    }
    // Sent before rebuild(), so a direct listener still reads the former panel's chips here;
    // changed() follows with the new ones.
    emit panelChanged();
    rebuild();
}

void FleetStatusFilterChips::setWithReset(bool on)
{
    if (m_withReset == on)
        return;
    m_withReset = on;
    rebuild();
}

void FleetStatusFilterChips::rebuild()
{
    m_chips.clear();
    LiveMapScreenState* screen = m_panel ? m_panel->screen() : nullptr;
    if (screen) {
        const LiveMapScreenFilters& f = screen->filters();
        // The legend's order, so that the chips keep their places as statuses come and go. A
        // flashing status's dot is made again at each blink phase, so it flashes with the map's.
        for (const LiveMapStatus status : LiveMapStatus::all()) {
            // A code in the filter that LiveMapStatus::all() does not list gets no chip.
            if (f.statusFilter.contains(status.code()))
                m_chips.append(chip(statusPrefix + status.code(), status.label(),
                                    markerColour(status.colourKey(), screen->blinkOn()).name(QColor::HexArgb)));
        }
        // A name that MapPowerFilter does not know gives no chip, the same as "all".
        if (const std::optional<MapPowerFilter> power = MapPowerFilter::fromName(f.powerFilter);
            power && *power != MapPowerFilter::all)
            m_chips.append(chip(QStringLiteral("power"), power->label()));
        if (f.bucketLabel)
            m_chips.append(chip(QStringLiteral("bucket"), *f.bucketLabel));
        if (!f.watchlistRules.isEmpty())
            m_chips.append(chip(QStringLiteral("watchlist"),
                                QStringLiteral("Watchlist · %1 rules").arg(f.watchlistRules.size())));
    }
    // With the bar, its "Clear all" is the way out.
    m_resetShown = m_withReset && !m_chips.isEmpty() && m_panel->activeFiltersText().isEmpty();
    emit changed();
}

void FleetStatusFilterChips::reset()
{
    if (m_panel)
        m_panel->resetFilters();
}

void FleetStatusFilterChips::remove(const QString& key)
{
    LiveMapScreenState* screen = m_panel ? m_panel->screen() : nullptr;
    if (!screen)
        return;
    if (key.startsWith(statusPrefix)) {
        // A copy is edited, and the panel is called only if the code was in it: "status:x" takes
        // out "x".
        QSet<QString> codes = screen->filters().statusFilter;
        if (codes.remove(key.mid(statusPrefix.size())))
            m_panel->setStatusCodes(codes);
    } else if (key == u"power") {
        m_panel->setPowerFilter(QStringLiteral("all"));
    } else if (key == u"bucket") {
        m_panel->clearBucketFilter();
    } else if (key == u"watchlist") {
        m_panel->clearWatchlistFilter();
    }
}

} // namespace vantorel
