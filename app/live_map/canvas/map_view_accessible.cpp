/*
 * Presents a MapView to assistive technology as a small tree built on demand. Once the factory is
 * installed, Qt's request for a map's interface yields a MapViewAccessible, which makes a
 * MapMarkerAccessible the first time a place is asked for and remembers its id. Marker interfaces
 * hold only the map and a place, so name, rectangle and press all go to whichever marker has that
 * place at the time of the call. The map's interface deletes the marker interfaces it registered
 * when it goes.
 */
#include "live_map/canvas/map_view_accessible.h"

#include "live_map/canvas/map_markers.h"
#include "live_map/canvas/map_view.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QHash>
#include <QPointer>
#include <QQuickWindow>

namespace vantorel {

namespace {

// One marker, known by its place in the map's marker list while the map has it.
class MapMarkerAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    MapMarkerAccessible(MapView* map, int index)
        : m_map(map)
        , m_index(index)
    { }

    // The QPointer turns null when the map is destroyed and the count is read afresh: place 2 is
    // valid with three markers and stops being so at two. Only the upper bound is tested, because
    // child() turns away negative places.
    bool isValid() const override { return m_map && m_index < m_map->markerCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_map ? m_map->window() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_map.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name && isValid() ? m_map->markerAccessibleName(m_index) : QString();
    }
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRectF box = m_map->markerBox(m_index);
        // Rounds outwards, so the integer rectangle covers the whole box: a left edge at 10.3 with
        // width 20 becomes 10 to 31.
        return QRectF(m_map->mapToGlobal(box.topLeft()), box.size()).toAlignedRect();
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !isValid() || !m_map->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt reaches doAction() only through this cast. The static_cast matters because the action
        // base lies at its own address within the object, which a plain conversion of this to
        // void* would miss.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        // A client may still hold this interface after the marker list has shrunk, so the place is
        // checked again before the tap.
        if (action == pressAction() && isValid())
            m_map->tapMarker(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<MapView> m_map;
    int m_index = 0;
};

// The map: its markers are its children, in drawing order.
class MapViewAccessible final : public QAccessibleObject
{
public:
    explicit MapViewAccessible(MapView* map)
        : QAccessibleObject(map)
    { }

    ~MapViewAccessible() override
    {
        // Marker interfaces have no QObject whose destruction could make Qt's cache drop them, so
        // they are removed here by id.
        for (const QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
    }

    MapView* map() const { return static_cast<MapView*>(object()); }

    QAccessibleInterface* parent() const override
    {
        if (QQuickItem* item = map()->parentItem())
            return QAccessible::queryAccessibleInterface(item);
        return QAccessible::queryAccessibleInterface(map()->window());
    }
    int childCount() const override { return map()->markerCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // One interface per place, kept: a place stays valid while the map has that many markers.
        if (const auto found = m_children.constFind(index); found != m_children.cend())
            return QAccessible::accessibleInterface(*found);
        auto* marker = new MapMarkerAccessible(map(), index);
        // Registering hands the interface to Qt's cache, which owns it from then on; only the id
        // is kept, and later calls look the interface up by it.
        m_children.insert(index, QAccessible::registerAccessibleInterface(marker));
        return marker;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Searches by interface, since a marker interface does not reveal its place. Entries
        // outlive a shrinking list: if three places were made and two markers remain, the one
        // stored under 2 gives -1.
        for (auto it = m_children.cbegin(); it != m_children.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key() < childCount() ? it.key() : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Screen coordinates are brought into the map's own before the hit test; a negative result
        // means no marker is there.
        const int index = map()->markerAt(map()->mapFromGlobal(QPointF(x, y)));
        return index >= 0 ? child(index) : nullptr;
    }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? QStringLiteral("Map") : QString();
    }
    QRect rect() const override
    {
        const QRectF area = map()->mapRectToScene(map()->boundingRect());
        const QPointF origin = map()->window() ? map()->window()->mapToGlobal(QPoint(0, 0)) : QPointF();
        return area.translated(origin).toAlignedRect();
    }
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !map()->isVisible();
        state.focusable = true;
        state.focused = map()->hasActiveFocus();
        return state;
    }

private:
    mutable QHash<int, QAccessible::Id> m_children;
};

// Qt tries the class names up the object's inheritance chain, so a subclass of MapView is served
// too. The static_cast relies on the name match.
QAccessibleInterface* mapViewFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("vantorel::MapView") && object && object->isQuickItemType())
        return new MapViewAccessible(static_cast<MapView*>(object));
    return nullptr;
}

} // namespace

void installMapViewAccessibility()
{
    // The initialiser of a local static runs once, so later calls do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(&mapViewFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QString MapView::markerAccessibleName(int n) const
{
    if (n < 0 || n >= m_markers.size())
        return {};
    const MapMarker& marker = m_markers[n];
    if (marker.cluster) {
        // The label of a cluster is made from its size and the number of alerts, which is worked
        // out from the colour keys of all its members.
        QStringList keys;
        for (const qsizetype member : marker.members)
            keys.append(m_assets->colourKeys[std::size_t(member)]);
        return clusterAccessibleLabel(marker.members.size(), clusterAlertCount(keys));
    }
    // A marker that is no cluster stands for its first member, so the member list must not be
    // empty.
    const std::size_t asset = std::size_t(marker.members.first());
    // The status list may be shorter than the labels: with two statuses, asset 2 is read out by
    // its label alone, without a trailing comma.
    const QString status = asset < m_assets->statusLabels.size() ? m_assets->statusLabels[asset] : QString();
    return status.isEmpty() ? m_assets->labels[asset] : m_assets->labels[asset] + QStringLiteral(", ") + status;
}

} // namespace vantorel
