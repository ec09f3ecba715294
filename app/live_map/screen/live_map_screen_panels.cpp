/*
 * Keeps the floating frames and the controls bar of the wide map layouts in step with the screen's
 * state. setScreen() builds them over the screen's panels controller and connects the screen's
 * changed() to sync(), which works out their inputs afresh. User actions go back through the close
 * and hide callbacks, which call the screen's own methods. The controls bar is placed last,
 * because its starting place depends on the rectangles of the fleet and details frames. A newly
 * measured bar size brings one more sync().
 */
#include "live_map/screen/live_map_screen_panels.h"

#include "live_map/client/live_map_controller.h"
#include "live_map/screen/live_map_layout.h"
#include "live_map/screen/map_visible_area.h"

#include <algorithm>

namespace vantorel {

// Only a count of exactly 1 takes the singular: 0 gives "0 assets", and 1 with a listed group
// gives "1 asset here".
QString fleetPanelTitleDetail(qsizetype visibleAssets, bool listed)
{
    return QString::number(visibleAssets) + (visibleAssets == 1 ? QStringLiteral(" asset") : QStringLiteral(" assets"))
        + (listed ? QStringLiteral(" here") : QString());
}

namespace {

// The favourites scope is tested first, so its title wins when all clients are shown as well.
QString fleetPanelTitle(const LiveMapScreenState& screen)
{
    if (screen.allClientFavourites())
        return QStringLiteral("Favourites · All clients");
    if (screen.data().showingAllClients())
        return QStringLiteral("All assets · All clients");
    return QStringLiteral("Fleet");
}

} // namespace

LiveMapScreenPanels::LiveMapScreenPanels(QObject* parent)
    : QObject(parent)
{ }

LiveMapScreenPanels::~LiveMapScreenPanels() = default;

void LiveMapScreenPanels::setScreen(LiveMapScreenState* screen)
{
    if (screen == m_screen)
        return;
    // Without this the earlier screen's changes would go on driving sync() for the new one.
    disconnect(m_connection);
    m_screen = screen;
    // These frames were built over the earlier screen's panels controller, so none is carried
    // over; with a null screen they simply stay empty.
    m_fleet.reset();
    m_details.reset();
    m_controls.reset();
    m_navigation.reset();
    m_measurement.reset();
    m_layers.reset();
    m_legend.reset();
    if (screen) {
        MapFloatingPanelsController* panels = &screen->panels();
        m_fleet = std::make_unique<MapFloatingPanelFrame>(panels, MapFloatingPanelKind::Fleet);
        m_details = std::make_unique<MapFloatingPanelFrame>(panels, MapFloatingPanelKind::Details);
        m_controls = std::make_unique<MapFloatingControlsBar>(panels);
        // The free map the bar starts in must hold the bar: once it is measured, that is looked
        // for again.
        connect(m_controls.get(), &MapFloatingControlsBar::changed, this, [this] {
            // sync() stores the size it used before it hands the bar its inputs, so a changed()
            // raised by those inputs finds the sizes equal and does not start another round.
            if (m_controls && m_controls->measured() != m_barSizeUsed)
                sync();
        });
        m_navigation = std::make_unique<MapAssetNavigation>(screen);
        m_measurement = std::make_unique<MapFloatingPanelFrame>(panels, MapFloatingPanelKind::Measurement);
        m_layers = std::make_unique<MapFloatingPanelFrame>(panels, MapFloatingPanelKind::Layers);
        m_legend = std::make_unique<MapFloatingPanelFrame>(panels, MapFloatingPanelKind::Legend);
        m_connection = connect(screen, &LiveMapScreenState::changed, this, &LiveMapScreenPanels::sync);
        sync();
    }
    // Emitted last, since every frame property notifies through this signal: QML then reads frames
    // that are already built and have been through a first sync().
    emit screenChanged();
}

void LiveMapScreenPanels::setPinShown(bool shown)
{
    if (shown == m_pinShown)
        return;
    // Stored before sync(), which passes it on for the bar's default rectangle.
    m_pinShown = shown;
    sync();
    emit pinShownChanged();
}

void LiveMapScreenPanels::sync()
{
    LiveMapScreenState* screen = m_screen;
    // m_fleet stands for all the frames here, as setScreen() makes and drops them together.
    if (!screen || !m_fleet)
        return;
    const LiveMapLayoutInputs in = screen->layoutInputs();
    if (!live_map_layout::usesSidebar(in))
        return;
    const QRectF bounds = live_map_layout::panelBounds(in);
    // Any density but "comfortable" counts as compact, an unknown name included.
    const bool compact = screen->view().density != QLatin1String("comfortable");
    const double headerHeight = screen->panelHeaderHeight();
    // The callbacks below are kept by the frames and run later, when the screen may be gone; each
    // tests this pointer before it calls.
    QPointer<LiveMapScreenState> guarded(screen);

    MapFloatingPanelFrame::Inputs fleet;
    fleet.bounds = bounds;
    fleet.defaultRect = live_map_layout::fleetPanelRect(in);
    fleet.title = fleetPanelTitle(*screen);
    fleet.titleDetail =
        fleetPanelTitleDetail(screen->filteredCandidates().size(), screen->selection().listedAssetIds.has_value());
    fleet.minimum = QSizeF(280, 200);
    fleet.headerHeight = headerHeight;
    fleet.compactDensity = compact;
    // Hiding and closing are the same action for the fleet panel: both put the sidebar away.
    const auto hide = [guarded] {
        if (guarded)
            guarded->hideFleetSidebar();
    };
    fleet.onHide = hide;
    fleet.onClose = hide;
    fleet.closeTooltip = QStringLiteral("Hide asset sidebar");
    m_fleet->setInputs(std::move(fleet));

    // The details header steps through the fleet list as the map's keys do.
    if (const std::optional<QString>& selected = screen->selection().selectedId) {
        const QList<LiveMapAsset> order = screen->fleetListOrder();
        const auto at = std::find_if(order.cbegin(), order.cend(),
                                     [&](const LiveMapAsset& asset) { return asset.assetId() == *selected; });
        // The position counts from 0: the third of 8 listed assets gives 2 and 8, while a selected
        // asset that is not in the list gives -1 and 8. With nothing selected the navigation is
        // not updated at all.
        m_navigation->update(assetNavigationAt(at == order.cend() ? -1 : int(at - order.cbegin()), int(order.size())));
    }

    MapFloatingPanelFrame::Inputs details;
    details.bounds = bounds;
    // Read after the navigation's update above, so the width belongs to the position just set.
    details.accessoryWidth = m_navigation->headerWidth();
    details.defaultRect = live_map_layout::detailsPanelRect(in);
    details.title = QStringLiteral("Asset");
    details.minimum = QSizeF(280, 200);
    details.headerHeight = headerHeight;
    details.compactDensity = compact;
    details.onClose = [guarded] {
        if (guarded)
            guarded->closeDetails();
    };
    details.closeTooltip = QStringLiteral("Close asset details");
    m_details->setInputs(std::move(details));

    // The tool panels, each closed by its own action.
    const auto tool = [&](MapFloatingPanelFrame& frame, QRectF defaultRect, QString title, QSizeF minimum,
                          QString closeTooltip, std::function<void(LiveMapScreenState&)> close) {
        MapFloatingPanelFrame::Inputs inputs;
        inputs.bounds = bounds;
        inputs.defaultRect = defaultRect;
        inputs.title = std::move(title);
        inputs.minimum = minimum;
        inputs.headerHeight = headerHeight;
        inputs.compactDensity = compact;
        // The action gets the screen as an argument instead of capturing it, so this one check
        // covers the actions of all three tool panels.
        inputs.onClose = [guarded, close = std::move(close)] {
            if (guarded)
                close(*guarded);
        };
        inputs.closeTooltip = std::move(closeTooltip);
        frame.setInputs(std::move(inputs));
    };
    tool(*m_measurement, live_map_layout::measurementPanelRect(in), QStringLiteral("Measure"), QSizeF(280, 160),
         QStringLiteral("Close measurement"), [](LiveMapScreenState& s) { s.closeMeasurement(); });
    tool(*m_layers, live_map_layout::layersPanelRect(in), QStringLiteral("Map layers"), QSizeF(280, 200),
         QStringLiteral("Close map layers"), [](LiveMapScreenState& s) { s.setLayersPanelOpen(false); });
    tool(*m_legend, live_map_layout::legendPanelRect(in), QStringLiteral("Legend"), QSizeF(200, 96),
         QStringLiteral("Hide colour legend"), [](LiveMapScreenState& s) { s.hideLegend(); });

    // The bar starts at the top right of the largest part of the map no shown panel covers.
    QList<QRectF> covered;
    // The rectangles are read after setInputs() above, so they follow this round's inputs. Each is
    // grown by 8 on every side to keep the bar at a distance: a panel from x 16 to 296 covers 8 to
    // 304. While the map is focused, neither panel counts as covering it.
    if (!screen->view().mapFocused) {
        if (screen->sidebarVisible())
            covered.append(m_fleet->rect().adjusted(-8, -8, 8, 8));
        if (screen->detailsShown())
            covered.append(m_details->rect().adjusted(-8, -8, 8, 8));
    }
    // The button that brings the sidebar back stays in sight and within reach.
    if (screen->showSidebarButtonShown())
        covered.append(screen->showSidebarButtonRect().adjusted(-8, -8, 8, 8));
    m_barSizeUsed = m_controls->measured();
    // The room asked for is at least 240 wide and 16 higher than the bar: a measured 180 by 40
    // asks for 240 by 56, and 300 by 40 for 300 by 56. Until the bar is measured, 240 by 96 stands
    // in.
    const QSizeF barRoom = m_barSizeUsed
                               ? QSizeF(std::max(240.0, m_barSizeUsed->width()), m_barSizeUsed->height() + 16)
                               : QSizeF(240, 96);
    const QRectF free = largestUnobscuredMapRect(bounds, covered, barRoom);
    m_controls->setInputs({.bounds = bounds,
                           .defaultRect = mapFloatingControlsRect(bounds, free, m_pinShown),
                           .freeRight = free.right(),
                           .buttonExtent = map_floating_panel_frame::buttonExtent(false, compact)});
}

} // namespace vantorel
