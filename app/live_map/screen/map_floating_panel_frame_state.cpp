/*
 * Presents one panel of the shared controller to QML and passes its gestures back. Inputs arrive
 * through setInputs, refresh registers them with the controller and keeps the returned rectangle,
 * and the getters derive their values from that rectangle, the inputs and the controller. A
 * gesture changes only the controller, whose changed signal leads back to refresh and from there
 * to the view. The controller is held weakly, so methods test it before use and do nothing or
 * return a plain default without it.
 */
#include "live_map/screen/map_floating_panel_frame_state.h"

#include <QVariantMap>

#include <array>
#include <utility>

namespace vantorel {

namespace frame = map_floating_panel_frame;

namespace {

using Edge = MapFloatingPanelResizeEdge;

// Read in both directions: grips hand these names to QML and resizeTo takes them back. An edge
// missing here would get an empty name and could not be resized.
constexpr std::array<std::pair<Edge, const char*>, 8> edgeNames{{
    {Edge::left, "left"},
    {Edge::right, "right"},
    {Edge::top, "top"},
    {Edge::bottom, "bottom"},
    {Edge::topLeft, "topLeft"},
    {Edge::topRight, "topRight"},
    {Edge::bottomLeft, "bottomLeft"},
    {Edge::corner, "corner"},
}};

// The match is exact and case-sensitive; an unknown name gives none, and resizeTo then resizes
// nothing.
std::optional<Edge> edgeNamed(const QString& name)
{
    for (const auto& [edge, text] : edgeNames) {
        if (name == QLatin1String(text))
            return edge;
    }
    return std::nullopt;
}

QString nameOf(Edge edge)
{
    for (const auto& [value, text] : edgeNames) {
        if (value == edge)
            return QString::fromLatin1(text);
    }
    return {};
}

QVariantMap rectMap(const QRectF& rect)
{
    return {{QStringLiteral("x"), rect.x()},
            {QStringLiteral("y"), rect.y()},
            {QStringLiteral("width"), rect.width()},
            {QStringLiteral("height"), rect.height()}};
}

} // namespace

MapFloatingPanelFrame::MapFloatingPanelFrame(MapFloatingPanelsController* controller, MapFloatingPanelKind kind,
                                             QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_kind(kind)
{
    // Nothing is registered here, so the rectangle stays null until the first refresh.
    if (controller)
        connect(controller, &MapFloatingPanelsController::changed, this, &MapFloatingPanelFrame::refresh);
}

namespace {

// Callbacks cannot be compared, so onHide counts only by being set or not, which decides a menu
// entry; onClose affects no value shown and is left out. A new input that a getter depends on must
// be added here, or the view will not hear of its change.
bool sameValues(const MapFloatingPanelFrame::Inputs& a, const MapFloatingPanelFrame::Inputs& b)
{
    return a.bounds == b.bounds && a.defaultRect == b.defaultRect && a.title == b.title
        && a.titleDetail == b.titleDetail && a.accessoryWidth == b.accessoryWidth && a.minimum == b.minimum
        && a.maximum == b.maximum && a.headerHeight == b.headerHeight && a.largeControls == b.largeControls
        && a.compactDensity == b.compactDensity && a.textScale == b.textScale
        && a.titleTextWidth == b.titleTextWidth && bool(a.onHide) == bool(b.onHide)
        && a.closeTooltip == b.closeTooltip;
}

} // namespace

void MapFloatingPanelFrame::setInputs(Inputs inputs)
{
    // The screen hands its inputs in on every change of its own; most change nothing here.
    const bool same = m_controller && m_controller->currentRect(m_kind) && sameValues(inputs, m_inputs);
    // The comparison has to come before this move, which overwrites the old inputs. Asking for
    // currentRect there makes the first call refresh even when the inputs equal the defaults,
    // since the panel still has to be registered.
    m_inputs = std::move(inputs);
    if (!same)
        refresh();
}

// Runs for the frame's own inputs and for any change of the controller, even one to another panel,
// because stacking and map focus are shared. Calling rectFor from the controller's own signal does
// not loop, as registering a geometry never notifies. The header height serves as the collapsed
// height.
void MapFloatingPanelFrame::refresh()
{
    if (m_controller)
        m_rect = m_controller->rectFor(m_kind, m_inputs.bounds, m_inputs.defaultRect, m_inputs.minimum, headerHeight(),
                                       m_inputs.maximum);
    emit changed();
}

bool MapFloatingPanelFrame::collapsed() const
{
    return m_controller && m_controller->isCollapsed(m_kind);
}

bool MapFloatingPanelFrame::locked() const
{
    return m_controller && m_controller->isLocked(m_kind);
}

bool MapFloatingPanelFrame::hidden() const
{
    return m_controller && m_controller->mapFocused() && m_kind != MapFloatingPanelKind::Controls;
}

double MapFloatingPanelFrame::buttonExtent() const
{
    return frame::buttonExtent(m_inputs.largeControls, m_inputs.compactDensity);
}

double MapFloatingPanelFrame::headerHeight() const
{
    return frame::effectiveHeaderHeight(m_inputs.headerHeight, buttonExtent());
}

double MapFloatingPanelFrame::bodyHeight() const
{
    // Laid out at its expanded height, so a collapsed body keeps its state and size.
    double expanded = m_rect.height();
    if (collapsed() && m_controller) {
        const QString key = mapFloatingPanelKindName(m_kind);
        const auto layouts = m_controller->layouts();
        // The remembered layout is resolved again as if expanded. With a 44 header and a
        // remembered height of 300 the body stays 256, although the collapsed rectangle alone
        // would give 0.
        if (layouts.contains(key))
            expanded = layouts.value(key, MapFloatingPanelLayout(0))
                           .copyWith({.collapsed = false})
                           .resolve(m_inputs.bounds, m_inputs.maximum, m_inputs.minimum, headerHeight())
                           .height();
    }
    return std::max(0.0, expanded - headerHeight());
}

frame::HeaderFit MapFloatingPanelFrame::fit() const
{
    return frame::fitHeader(m_rect.width(), buttonExtent(), m_inputs.textScale, m_inputs.accessoryWidth,
                            m_inputs.titleTextWidth);
}

QString MapFloatingPanelFrame::collapseTooltip() const
{
    return frame::collapseTooltip(m_inputs.title, collapsed());
}

QString MapFloatingPanelFrame::lockTooltip() const
{
    return frame::lockTooltip(m_inputs.title, locked());
}

QString MapFloatingPanelFrame::closeTooltip() const
{
    return m_inputs.closeTooltip.isEmpty() ? QStringLiteral("Close ") + m_inputs.title + QStringLiteral(" panel")
                                           : m_inputs.closeTooltip;
}

// The one source for grips, gripEdges and gripRects, so every name in gripEdges has its rectangle
// in gripRects.
QList<frame::Grip> MapFloatingPanelFrame::gripList() const
{
    return frame::resizeGrips(m_rect.size(), headerHeight(), m_inputs.largeControls, locked(), collapsed());
}

QVariantList MapFloatingPanelFrame::grips() const
{
    QVariantList list;
    for (const frame::Grip& grip : gripList()) {
        QVariantMap entry = rectMap(grip.rect);
        entry.insert(QStringLiteral("edge"), nameOf(grip.edge));
        list.append(entry);
    }
    return list;
}

QStringList MapFloatingPanelFrame::gripEdges() const
{
    QStringList edges;
    for (const frame::Grip& grip : gripList())
        edges.append(nameOf(grip.edge));
    return edges;
}

QVariantMap MapFloatingPanelFrame::gripRects() const
{
    QVariantMap rects;
    for (const frame::Grip& grip : gripList())
        rects.insert(nameOf(grip.edge), rectMap(grip.rect));
    return rects;
}

// Ranks the panel within the whole list of kinds, so frames sharing a controller get places on one
// common scale. Zero is the bottom, and also the answer without a controller.
int MapFloatingPanelFrame::stackIndex() const
{
    if (!m_controller)
        return 0;
    return int(m_controller
                   ->ordered(QList<MapFloatingPanelKind>(mapFloatingPanelKinds.begin(), mapFloatingPanelKinds.end()))
                   .indexOf(m_kind));
}

QVariantList MapFloatingPanelFrame::menuEntries() const
{
    QVariantList list;
    for (const frame::MenuEntry& entry :
         frame::optionsMenu(m_inputs.title, fit(), collapsed(), locked(), bool(m_inputs.onHide))) {
        list.append(QVariantMap{{QStringLiteral("text"), entry.text},
                                {QStringLiteral("value"), entry.value},
                                {QStringLiteral("icon"), QString()},
                                {QStringLiteral("enabled"), true},
                                {QStringLiteral("divider"), entry.divider()}});
    }
    return list;
}

// Takes the values that optionsMenu puts in its entries, so the two must change together; other
// values, such as a divider's empty one, do nothing.
void MapFloatingPanelFrame::choose(const QString& value)
{
    if (!m_controller)
        return;
    if (value == QStringLiteral("collapse"))
        toggleCollapsed();
    else if (value == QStringLiteral("lock"))
        toggleLocked();
    else if (value == QStringLiteral("left"))
        m_controller->dock(m_kind);
    else if (value == QStringLiteral("right"))
        m_controller->dock(m_kind, true);
    else if (value == QStringLiteral("reset"))
        m_controller->reset(m_kind);
    else if (value == QStringLiteral("hide") && m_inputs.onHide) {
        // Called through a copy, because the action may lead to setInputs, which would replace the
        // stored function while it is still running.
        const std::function<void()> hide = m_inputs.onHide;
        hide();
    }
}

void MapFloatingPanelFrame::drag(double dx, double dy)
{
    if (m_controller && !locked())
        m_controller->move(m_kind, QPointF(dx, dy));
}

void MapFloatingPanelFrame::finishDrag()
{
    if (m_controller && !locked())
        m_controller->finishMove(m_kind);
}

void MapFloatingPanelFrame::startResize(QPointF position)
{
    m_resizeFrom = position;
}

// Passes on steps, not the total offset: a press at (100, 50) followed by (110, 50) and (115, 52)
// resizes by (10, 0) and then (5, 2).
void MapFloatingPanelFrame::resizeTo(const QString& edge, QPointF position)
{
    const std::optional<Edge> grip = edgeNamed(edge);
    if (!m_resizeFrom) {
        // An update without a start only starts counting from here.
        m_resizeFrom = position;
        return;
    }
    const QPointF delta = position - *m_resizeFrom;
    // Moves on even for an unknown edge, so that a later valid update does not include the skipped
    // distance.
    m_resizeFrom = position;
    if (grip && m_controller)
        m_controller->resize(m_kind, delta, *grip);
}

void MapFloatingPanelFrame::endResize()
{
    // Otherwise an update arriving without a new press would be measured from the old gesture's
    // last point and make the panel jump.
    m_resizeFrom.reset();
}

void MapFloatingPanelFrame::toggleCollapsed()
{
    if (m_controller)
        m_controller->setCollapsed(m_kind, !collapsed());
}

void MapFloatingPanelFrame::toggleLocked()
{
    if (m_controller)
        m_controller->setLocked(m_kind, !locked());
}

void MapFloatingPanelFrame::raise()
{
    if (m_controller)
        m_controller->bringToFront(m_kind);
}

void MapFloatingPanelFrame::close()
{
    // Copied for the same reason as the hide action: closing may replace the inputs during the
    // call.
    if (const std::function<void()> onClose = m_inputs.onClose)
        onClose();
}

} // namespace vantorel
