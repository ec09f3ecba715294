/*
 * Keeps floating panels in two stores: saved layouts by panel name, holding a size and a position
 * as fractions of the free space, and geometries by kind, holding the bounds and size limits last
 * given to rectFor. Moving, resizing and collapsing resolve a layout to a rectangle, change it,
 * and capture it back into a layout. These edits, like docking, locking and raising, do nothing
 * for a kind that rectFor has not registered. Layouts are replaced before changed is emitted, so
 * listeners read the new state.
 */
#include "live_map/screen/map_floating_panel_controller.h"

#include "live_map/client/live_map_exception.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vantorel {

namespace {

// The largest width or height a layout stores; it also stands for "no maximum" when a geometry is
// resolved.
constexpr double savedLimit = 4096;
// Once the front panel's order reaches this, bringToFront numbers the panels again instead of
// counting on.
constexpr int topOrderLimit = 1'000'000;

double dim(double size)
{
    return std::clamp(size, 1.0, savedLimit);
}

// The enum value doubles as a panel's stacking order until a layout is saved, and as the tie-break
// in ordered().
int indexOf(MapFloatingPanelKind kind)
{
    return int(kind);
}

// A zero offset is refused too, so a press without movement does not save a layout for an
// untouched panel.
bool finiteOffset(QPointF offset)
{
    return std::isfinite(offset.x()) && std::isfinite(offset.y()) && !offset.isNull();
}

bool movesLeft(MapFloatingPanelResizeEdge e)
{
    using E = MapFloatingPanelResizeEdge;
    return e == E::left || e == E::topLeft || e == E::bottomLeft;
}

// The plain "corner" is the bottom right one, so it counts here and in movesBottom.
bool movesRight(MapFloatingPanelResizeEdge e)
{
    using E = MapFloatingPanelResizeEdge;
    return e == E::right || e == E::topRight || e == E::corner;
}

bool movesTop(MapFloatingPanelResizeEdge e)
{
    using E = MapFloatingPanelResizeEdge;
    return e == E::top || e == E::topLeft || e == E::topRight;
}

bool movesBottom(MapFloatingPanelResizeEdge e)
{
    using E = MapFloatingPanelResizeEdge;
    return e == E::bottom || e == E::bottomLeft || e == E::corner;
}

} // namespace

// ---- one panel's geometry ----------------------------------------------------------------

QRectF MapFloatingPanelsController::Geometry::resolve(const MapFloatingPanelLayout& layout) const
{
    // A missing, non-finite or non-positive maximum means no limit beyond savedLimit.
    const auto limit = [](std::optional<double> value) {
        return value && std::isfinite(*value) && *value > 0 ? std::clamp(*value, 0.0, savedLimit) : savedLimit;
    };
    const QSizeF largest(limit(maximum ? std::optional<double>(maximum->width()) : std::nullopt),
                         limit(maximum ? std::optional<double>(maximum->height()) : std::nullopt));
    return layout.resolve(bounds, largest, minimum, collapsedHeight);
}

// The layout of a panel nobody has changed yet, derived from its default rectangle. Without usable
// rectangles it carries just the order.
MapFloatingPanelLayout MapFloatingPanelsController::Geometry::initial(int order) const
{
    if (!isUsableRect(bounds) || !isUsableRect(defaultRect))
        return MapFloatingPanelLayout(order);
    MapFloatingPanelLayout::Placement placement;
    placement.width = dim(defaultRect.width());
    placement.height = dim(defaultRect.height());
    return capture(defaultRect, MapFloatingPanelLayout(order, placement));
}

// Turns a rectangle into a layout by storing its position as a share of the space the panel leaves
// free. In bounds 1000 wide, a panel 300 wide leaves 700, so a left offset of 350 is stored as
// 0.5. The same layout then fits bounds of another size.
MapFloatingPanelLayout MapFloatingPanelsController::Geometry::capture(const QRectF& rect,
                                                                      const MapFloatingPanelLayout& from) const
{
    if (!isUsableRect(bounds))
        return from;
    const double width = dim(rect.width());
    // A collapsed panel's rectangle shows its collapsed height, so the layout's own height is kept
    // for when it opens again.
    const double height = from.collapsed() ? from.height() : dim(rect.height());
    // Resolving first applies the size limits, so the free space is measured from the size the
    // panel will really have.
    const QRectF r = resolve(from.copyWith({.width = width, .height = height}));
    const double slackX = bounds.width() - r.width();
    const double slackY = bounds.height() - r.height();
    // A panel that fills the bounds has no free space, and 0 is stored rather than dividing by
    // zero. The clamp brings a rectangle dragged past an edge back to that edge.
    const double horizontal = slackX > 0 ? std::clamp((rect.left() - bounds.left()) / slackX, 0.0, 1.0) : 0.0;
    const double vertical = slackY > 0 ? std::clamp((rect.top() - bounds.top()) / slackY, 0.0, 1.0) : 0.0;
    return from.copyWith({.horizontal = horizontal,
                          .vertical = vertical,
                          .width = dim(r.width()),
                          .height = from.collapsed() ? from.height() : dim(r.height())});
}

// ---- the controller -----------------------------------------------------------------------

MapFloatingPanelsController::MapFloatingPanelsController(QObject* parent)
    : QObject(parent)
{ }

void MapFloatingPanelsController::replaceLayouts(const Layouts& layouts)
{
    // Names are checked before anything is stored, so a throw leaves the present layouts
    // untouched.
    for (auto it = layouts.begin(); it != layouts.end(); ++it)
        if (!mapFloatingPanelKindFromName(it.key()))
            throw LiveMapFormatError(QStringLiteral("Invalid saved map panel layout."));
    if (layouts == m_layouts)
        return;
    m_layouts = layouts;
    emit changed();
}

QRectF MapFloatingPanelsController::rectFor(MapFloatingPanelKind kind, const QRectF& bounds, const QRectF& defaultRect,
                                            QSizeF minimumSize, double collapsedHeight,
                                            std::optional<QSizeF> maximumSize)
{
    // Tested before the assignment below, which would make the kind present; m_registered thus
    // lists a kind once, in order of first use.
    if (!m_geometries.contains(kind))
        m_registered.append(kind);
    // The geometry is replaced on each call, so later edits work against the bounds of the latest
    // one. No signal is emitted.
    m_geometries[kind] = Geometry{bounds, defaultRect, minimumSize, maximumSize, collapsedHeight};
    return m_geometries[kind].resolve(current(kind));
}

std::optional<QRectF> MapFloatingPanelsController::currentRect(MapFloatingPanelKind kind) const
{
    const Geometry* g = geometry(kind);
    if (!g)
        return std::nullopt;
    return g->resolve(current(kind));
}

const MapFloatingPanelsController::Geometry* MapFloatingPanelsController::geometry(MapFloatingPanelKind kind) const
{
    const auto it = m_geometries.find(kind);
    return it == m_geometries.end() ? nullptr : &it->second;
}

std::optional<MapFloatingPanelLayout> MapFloatingPanelsController::remembered(MapFloatingPanelKind kind) const
{
    const auto it = m_layouts.constFind(mapFloatingPanelKindName(kind));
    if (it == m_layouts.constEnd())
        return std::nullopt;
    return *it;
}

// A saved layout wins; otherwise one is derived from the geometry on each call and not stored, so
// an untouched panel keeps following its default rectangle.
MapFloatingPanelLayout MapFloatingPanelsController::current(MapFloatingPanelKind kind) const
{
    if (const std::optional<MapFloatingPanelLayout> layout = remembered(kind))
        return *layout;
    const Geometry* g = geometry(kind);
    return g ? g->initial(indexOf(kind)) : MapFloatingPanelLayout(indexOf(kind));
}

// The shared gate for moving, snapping and resizing: null when the panel is unregistered, has
// unusable bounds or is locked.
const MapFloatingPanelsController::Geometry* MapFloatingPanelsController::movable(MapFloatingPanelKind kind) const
{
    const Geometry* g = geometry(kind);
    if (!g || !isUsableRect(g->bounds) || current(kind).locked())
        return nullptr;
    return g;
}

void MapFloatingPanelsController::set(MapFloatingPanelKind kind, const MapFloatingPanelLayout& layout)
{
    const QString name = mapFloatingPanelKindName(kind);
    const auto it = m_layouts.constFind(name);
    // An equal layout is not stored again, which keeps a drag against an edge from emitting
    // changed without effect.
    if (it != m_layouts.constEnd() && *it == layout)
        return;
    Layouts next = m_layouts;
    next.insert(name, layout);
    m_layouts = std::move(next);
    emit changed();
}

void MapFloatingPanelsController::move(MapFloatingPanelKind kind, QPointF offset)
{
    if (!finiteOffset(offset))
        return;
    const Geometry* g = movable(kind);
    if (!g)
        return;
    // Capture clamps the result: with 700 free, a panel at 650 moved by 100 would be at 750 and is
    // stored as 1, flush with the far edge.
    const MapFloatingPanelLayout layout = current(kind);
    set(kind, g->capture(g->resolve(layout).translated(offset), layout));
}

// Snapping waits for the end of a drag; done in move, it would pull the panel back to the edge on
// each small step.
void MapFloatingPanelsController::finishMove(MapFloatingPanelKind kind)
{
    if (!m_edgeSnapping)
        return;
    const Geometry* g = movable(kind);
    if (!g)
        return;
    const MapFloatingPanelLayout layout = current(kind);
    const QRectF r = g->resolve(layout);
    const QRectF& b = g->bounds;
    const double left = std::abs(r.left() - b.left());
    const double right = std::abs(b.right() - r.right());
    const double top = std::abs(r.top() - b.top());
    const double bottom = std::abs(b.bottom() - r.bottom());
    double horizontal = layout.horizontal();
    // When both sides are within snapDistance the nearer one wins and a tie goes left: 4 from the
    // left and 2 from the right gives 1. The vertical choice below works the same way, with a tie
    // going to the top.
    if (left <= snapDistance && left <= right)
        horizontal = 0;
    else if (right <= snapDistance)
        horizontal = 1;
    double vertical = layout.vertical();
    if (top <= snapDistance && top <= bottom)
        vertical = 0;
    else if (bottom <= snapDistance)
        vertical = 1;
    set(kind, layout.copyWith({.horizontal = horizontal, .vertical = vertical}));
}

// The edge opposite the dragged one stays put. The new size is limited first and the moving edge
// is then derived from it.
void MapFloatingPanelsController::resize(MapFloatingPanelKind kind, QPointF offset, MapFloatingPanelResizeEdge edge)
{
    if (!finiteOffset(offset))
        return;
    const Geometry* g = movable(kind);
    const MapFloatingPanelLayout layout = current(kind);
    if (!g || layout.collapsed())
        return;
    const QRectF r = g->resolve(layout);
    const QRectF& b = g->bounds;
    // Asking for a size of 1 and of savedLimit lets resolve apply its own limits, so the smallest
    // and largest sizes here agree with what will be shown.
    const QSizeF smallest = g->resolve(layout.copyWith({.width = 1, .height = 1})).size();
    const QSizeF largest = g->resolve(layout.copyWith({.width = savedLimit, .height = savedLimit})).size();
    // The room from the fixed edge to the bounds on the dragged side. Dragging the left edge of a
    // panel at 600 to 900, in bounds starting at 0, allows up to 900. Clamping it to at least the
    // smallest size keeps the later std::clamp valid, as that needs its low end not above its high
    // end.
    const double across =
        std::clamp(movesLeft(edge) ? r.right() - b.left() : b.right() - r.left(), smallest.width(), largest.width());
    const double down =
        std::clamp(movesTop(edge) ? r.bottom() - b.top() : b.bottom() - r.top(), smallest.height(), largest.height());
    double width = r.width();
    // A left drag grows the panel when the offset is negative: -50 on a width of 300 gives 350.
    if (movesLeft(edge) || movesRight(edge))
        width = std::clamp(r.width() + (movesLeft(edge) ? -offset.x() : offset.x()), smallest.width(), across);
    double height = r.height();
    if (movesTop(edge) || movesBottom(edge))
        height = std::clamp(r.height() + (movesTop(edge) ? -offset.y() : offset.y()), smallest.height(), down);
    // Counted back from the fixed right edge, 900 - 350 = 550, so a panel at its size limit stops
    // instead of sliding along with the pointer.
    const double left = movesLeft(edge) ? r.right() - width : r.left();
    const double top = movesTop(edge) ? r.bottom() - height : r.top();
    set(kind, g->capture(QRectF(left, top, width, height), layout));
}

// Docking goes to a top corner and keeps the size. It does not go through movable(), so a lock
// does not stop it.
void MapFloatingPanelsController::dock(MapFloatingPanelKind kind, bool right)
{
    if (!geometry(kind))
        return;
    set(kind, current(kind).copyWith({.horizontal = right ? 1.0 : 0.0, .vertical = 0.0}));
}

void MapFloatingPanelsController::setCollapsed(MapFloatingPanelKind kind, bool collapsed)
{
    const Geometry* g = geometry(kind);
    if (!g)
        return;
    const MapFloatingPanelLayout layout = current(kind);
    if (layout.collapsed() == collapsed)
        return;
    // The fractions are captured anew to hold the top left corner in place. In bounds 1000 high, a
    // panel 600 high at 200 is stored as 0.5; collapsed to 40 it needs 200 / 960, about 0.21, as
    // 0.5 would drop it to 480.
    const QRectF r = g->resolve(layout);
    const MapFloatingPanelLayout changedLayout = layout.copyWith({.collapsed = collapsed});
    set(kind, g->capture(QRectF(r.topLeft(), g->resolve(changedLayout).size()), changedLayout));
}

bool MapFloatingPanelsController::isCollapsed(MapFloatingPanelKind kind) const
{
    // Reads saved layouts alone, so a panel without one counts as open, whether or not it is
    // registered.
    const std::optional<MapFloatingPanelLayout> layout = remembered(kind);
    return layout && layout->collapsed();
}

// Does not use movable(), which refuses locked panels and would make unlocking impossible.
void MapFloatingPanelsController::setLocked(MapFloatingPanelKind kind, bool locked)
{
    if (!geometry(kind))
        return;
    const MapFloatingPanelLayout layout = current(kind);
    if (layout.locked() != locked)
        set(kind, layout.copyWith({.locked = locked}));
}

bool MapFloatingPanelsController::isLocked(MapFloatingPanelKind kind) const
{
    const std::optional<MapFloatingPanelLayout> layout = remembered(kind);
    return layout && layout->locked();
}

// Sorts from back to front. Panels without a saved order use their enum value, which also settles
// equal orders, so the result does not depend on the order of the input.
QList<MapFloatingPanelKind> MapFloatingPanelsController::ordered(QList<MapFloatingPanelKind> kinds) const
{
    const auto orderOf = [this](MapFloatingPanelKind kind) {
        const std::optional<MapFloatingPanelLayout> layout = remembered(kind);
        return layout ? layout->order() : indexOf(kind);
    };
    std::stable_sort(kinds.begin(), kinds.end(), [&](MapFloatingPanelKind a, MapFloatingPanelKind b) {
        const int oa = orderOf(a);
        const int ob = orderOf(b);
        return oa != ob ? oa < ob : indexOf(a) < indexOf(b);
    });
    return kinds;
}

void MapFloatingPanelsController::bringToFront(MapFloatingPanelKind kind)
{
    if (!geometry(kind))
        return;
    const QList<MapFloatingPanelKind> sorted =
        ordered(QList<MapFloatingPanelKind>(mapFloatingPanelKinds.begin(), mapFloatingPanelKinds.end()));
    // The front panel is left alone, so repeated clicks on it neither raise its order nor emit
    // changed.
    if (sorted.last() == kind)
        return;
    const std::optional<MapFloatingPanelLayout> top = remembered(sorted.last());
    const int topOrder = top ? top->order() : indexOf(sorted.last());
    // One above the present top is enough, 7 becoming 8, and the other panels' layouts need no
    // change.
    if (topOrder < topOrderLimit) {
        set(kind, current(kind).copyWith({.order = topOrder + 1}));
        return;
    }
    // The orders ran out: numbered again from the bottom, the raised panel last.
    Layouts next = m_layouts;
    for (qsizetype place = 0; place < sorted.size(); ++place) {
        const MapFloatingPanelKind k = sorted[place];
        // A panel that is neither saved nor registered is skipped, so no layout is saved for one
        // that has no geometry.
        if (!remembered(k) && !geometry(k))
            continue;
        next.insert(mapFloatingPanelKindName(k), current(k).copyWith({.order = int(place)}));
    }
    // Replaces the place the loop gave the raised panel. The loop's highest number is
    // sorted.size() - 1, so this one is above them.
    next.insert(mapFloatingPanelKindName(kind), current(kind).copyWith({.order = int(sorted.size())}));
    m_layouts = std::move(next);
    emit changed();
}

void MapFloatingPanelsController::reset(MapFloatingPanelKind kind)
{
    // With the entry gone, current() falls back to the default rectangle; the saved lock, collapse
    // and order go with it.
    Layouts next = m_layouts;
    if (next.remove(mapFloatingPanelKindName(kind)) == 0)
        return;
    m_layouts = std::move(next);
    emit changed();
}

void MapFloatingPanelsController::resetAll()
{
    if (m_layouts.isEmpty())
        return;
    m_layouts = {};
    emit changed();
}

void MapFloatingPanelsController::applyArrangement(MapPanelArrangement arrangement, const QRectF& bounds)
{
    // Registered panels come first so that those without a saved layout contribute their default
    // size. The saved layouts then add kinds that are not registered, which would otherwise be
    // lost when m_layouts is replaced.
    Layouts base;
    for (const MapFloatingPanelKind kind : std::as_const(m_registered))
        base.insert(mapFloatingPanelKindName(kind), current(kind));
    for (auto it = m_layouts.begin(); it != m_layouts.end(); ++it)
        base.insert(it.key(), it.value());
    const Layouts result = mapPanelArrangementLayouts(arrangement, bounds, base);
    // Choosing an arrangement ends map focus. This comes after the call that throws on unusable
    // bounds, so a failure changes nothing, and leaving focus is announced even if the layouts are
    // equal.
    const bool wasFocused = std::exchange(m_mapFocused, false);
    if (!wasFocused && result == m_layouts)
        return;
    m_layouts = result;
    emit changed();
}

void MapFloatingPanelsController::setEdgeSnapping(bool on)
{
    if (on == m_edgeSnapping)
        return;
    // Only finishMove reads this, so switching it on does not shift panels that already lie near
    // an edge.
    m_edgeSnapping = on;
    emit changed();
}

void MapFloatingPanelsController::setMapFocused(bool focused)
{
    if (focused == m_mapFocused)
        return;
    m_mapFocused = focused;
    emit changed();
}

// ---- arrangements -------------------------------------------------------------------------

QMap<QString, MapFloatingPanelLayout> mapPanelArrangementLayouts(MapPanelArrangement arrangement, const QRectF& bounds,
                                                                 const QMap<QString, MapFloatingPanelLayout>& base)
{
    if (!isUsableRect(bounds))
        throw std::invalid_argument("Use finite positive bounds.");
    const double w = bounds.width();
    const double h = bounds.height();
    // Bounds 800 high give 736, and 200 high give 240.
    const double panelHeight = dim(std::max(240.0, 0.92 * h));
    // At a width of 1000 the fleet panel gets 440 in fleetDesk. The details panel gets 420 in
    // assetInspection and otherwise 320, since 0.3 of the width would be just 300.
    const double fleetWidth =
        arrangement == MapPanelArrangement::fleetDesk ? dim(std::clamp(0.44 * w, 360.0, 720.0)) : 320.0;
    const double detailsWidth = arrangement == MapPanelArrangement::assetInspection
        ? dim(std::clamp(0.42 * w, 360.0, 560.0))
        : dim(std::clamp(0.3 * w, 320.0, 420.0));

    // Starting from base carries over entries that are not placed below.
    QMap<QString, MapFloatingPanelLayout> result = base;
    const auto baseOf = [&](MapFloatingPanelKind kind) {
        const auto it = base.constFind(mapFloatingPanelKindName(kind));
        return it != base.constEnd() ? std::optional<MapFloatingPanelLayout>(*it) : std::nullopt;
    };
    const auto place = [&](MapFloatingPanelKind kind, double horizontal, double vertical, std::optional<double> width,
                           std::optional<double> height, bool collapsed) {
        // Changing a copy of the existing layout keeps its order and lock; a panel without one
        // starts with its enum value as order.
        const MapFloatingPanelLayout from = baseOf(kind).value_or(MapFloatingPanelLayout(int(kind)));
        result.insert(mapFloatingPanelKindName(kind),
                      from.copyWith({.horizontal = horizontal,
                                     .vertical = vertical,
                                     .width = width,
                                     .height = height,
                                     .collapsed = collapsed}));
    };
    // The tool panels keep their own size, else a small default.
    const auto toolWidth = [&](MapFloatingPanelKind kind) {
        const std::optional<MapFloatingPanelLayout> b = baseOf(kind);
        return dim(b ? b->width() : 280);
    };
    const auto toolHeight = [&](MapFloatingPanelKind kind) {
        const std::optional<MapFloatingPanelLayout> b = baseOf(kind);
        return dim(b ? b->height() : 320);
    };
    using K = MapFloatingPanelKind;
    // The fleet panel sits at the top left, open in fleetDesk alone; the details panel sits at the
    // top right, collapsed in mapFirst alone.
    place(K::Fleet, 0, 0, fleetWidth, panelHeight, arrangement != MapPanelArrangement::fleetDesk);
    place(K::Details, 1, 0, detailsWidth, panelHeight, arrangement == MapPanelArrangement::mapFirst);
    // The tool panels start collapsed at the bottom, but their height is stored so that opening
    // them brings back a full panel.
    place(K::Layers, 1, 1, toolWidth(K::Layers), toolHeight(K::Layers), true);
    place(K::Legend, 0, 1, toolWidth(K::Legend), toolHeight(K::Legend), true);
    place(K::Measurement, 1, 1, toolWidth(K::Measurement), toolHeight(K::Measurement), true);
    // The size matters little here: the controls bar passes its own size to rectFor as both
    // limits, and this layout decides just its place, centred at the bottom.
    const MapFloatingPanelLayout controls =
        baseOf(K::Controls).value_or(MapFloatingPanelLayout(5, {.width = 560, .height = 36}));
    result.insert(mapFloatingPanelKindName(K::Controls),
                  controls.copyWith({.horizontal = 0.5, .vertical = 1, .collapsed = false}));
    return result;
}

} // namespace vantorel
