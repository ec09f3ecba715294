/*
 * Keeps one screen state and one map view in step, whichever of the two is set first. Either
 * setter reruns connectBoth(), which drops the old connections and cached marker state and wires
 * up only when both are present. From then on camera requests go to the map, while its position
 * and size go back to the screen. The screen's changed signal drives syncMarkers(), which hands
 * markers on only when the data, the filters or the pinned assets differ from last time.
 */
#include "live_map/screen/live_map_canvas_link.h"

#include "live_map/client/live_map_controller.h"
#include "live_map/screen/live_map_screen_state.h"

namespace vantorel {

LiveMapCanvasLink::LiveMapCanvasLink(QObject* parent)
    : QObject(parent)
{ }

void LiveMapCanvasLink::setScreen(LiveMapScreenState* screen)
{
    if (screen == m_screen)
        return;
    m_screen = screen;
    connectBoth();
    emit screenChanged();
}

void LiveMapCanvasLink::setMap(MapView* map)
{
    if (map == m_map)
        return;
    m_map = map;
    connectBoth();
    emit mapChanged();
}

void LiveMapCanvasLink::connectBoth()
{
    // The handles are needed because only one side may have been replaced: with a new map and the
    // same screen, the screen would otherwise go on moving the old map as well.
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        QObject::disconnect(c);
    m_connections.clear();
    m_markers = LiveMapMarkerInputs();
    m_pinned.clear();
    m_revision.reset();
    m_filterGeneration.reset();
    if (!m_screen || !m_map)
        return;
    // In each lambda that captures both, one is the sender and the other the context object, so Qt
    // drops the connection as soon as either is destroyed and the raw pointers are not used after
    // that.
    MapView* map = m_map;
    LiveMapScreenState* screen = m_screen;
    m_connections << connect(
        screen, &LiveMapScreenState::moveRequested, map,
        [map](double latitude, double longitude, double zoom) { map->moveTo(latitude, longitude, zoom); });
    m_connections << connect(
        screen, &LiveMapScreenState::centreRequested, map,
        [map](double latitude, double longitude, double zoom) { map->moveTo(latitude, longitude, zoom); });
    m_connections << connect(screen, &LiveMapScreenState::fitRequested, map,
                             [map, screen](const QList<GeoPoint>& points, double maxZoom) {
                                 map->fitPoints(points, screen->cameraPadding(), maxZoom, false);
                             });
    m_connections << connect(map, &MapView::positionChanged, screen, [map, screen](bool gesture) {
        screen->cameraMoved(map->latitude(), map->longitude(), map->zoom(), gesture);
    });
    m_connections << connect(map, &QQuickItem::widthChanged, screen,
                             [map, screen] { screen->setMapSize(map->size()); });
    m_connections << connect(map, &QQuickItem::heightChanged, screen,
                             [map, screen] { screen->setMapSize(map->size()); });
    m_connections << connect(screen, &LiveMapScreenState::changed, this, [this] { syncMarkers(false); });
    // Flashing markers and clusters follow the screen's one blink phase, on the tools part.
    const LiveMapScreenTools* tools = &screen->tools();
    m_connections << connect(tools, &LiveMapScreenTools::blinkChanged, map,
                             [map, tools] { map->setBlinkOn(tools->blinkOn); });
    // The signals above report later changes only, so the present blink phase and size are passed
    // on once here. An empty size means no layout yet; the width and height signals bring it
    // later.
    map->setBlinkOn(screen->blinkOn());
    if (!map->size().isEmpty())
        screen->setMapSize(map->size());
    syncMarkers(true);
}

void LiveMapCanvasLink::syncMarkers(bool force)
{
    if (!m_screen || !m_map)
        return;
    const qint64 revision = m_screen->data().revision();
    const quint64 generation = m_screen->filters().fleetFilterGeneration.value();
    bool changed = force;
    if (force || m_revision != revision || m_filterGeneration != generation) {
        m_revision = revision;
        m_filterGeneration = generation;
        // The call has to stay left of the ||: on the right, a forced sync would already have
        // `changed` true and skip filling the inputs.
        changed = m_screen->updateMarkerInputs(m_markers, force) || changed;
    }
    QSet<QString> pinned;
    if (const std::optional<QString>& selected = m_screen->selection().selectedId)
        pinned.insert(*selected);
    if (const std::optional<QString>& followed = m_screen->selection().followedId)
        pinned.insert(*followed);
    // A selection can change while the markers do not: going from {A} to {A, B} pinned still has
    // to reach the map.
    if (!changed && pinned == m_pinned)
        return;
    m_pinned = pinned;
    m_markers.handTo(*m_map, std::move(pinned), force);
}

} // namespace vantorel
