/*
 * Checks, saves and places the remembered position of one floating panel. fromJson() and
 * copyWith() both hand their values to the constructor, which applies the range rules, so a layout
 * that exists has passed them. resolve() then turns the stored anchors and size into a rectangle
 * for the current area without changing the layout. The kind names and their reverse lookup share
 * one switch, so the two directions agree.
 */
#include "live_map/sync/map_floating_panel_layout.h"

#include "live_map/client/live_map_exception.h"

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

constexpr int maximumOrder = 1000000;
constexpr double maximumSize = 4096;

[[noreturn]] void invalidLayout()
{
    throw LiveMapFormatError(QStringLiteral("Invalid saved map panel layout."));
}

bool isAnchor(double value)
{
    return std::isfinite(value) && value >= 0 && value <= 1;
}

bool isSize(double value)
{
    return std::isfinite(value) && value > 0 && value <= maximumSize;
}

// Accepts integers as well as decimals, since is_number() is true for both. A missing member is
// refused like one of the wrong type; the range is left to the constructor.
double number(const OrderedJson& json, std::string_view name)
{
    const OrderedJson* value = jsonMember(json, name);
    if (!value || !value->is_number())
        invalidLayout();
    return value->get<double>();
}

bool flag(const OrderedJson& json, std::string_view name)
{
    // Only an absent member means false; one that is present but cannot be read as a bool refuses
    // the whole layout.
    const OrderedJson* value = jsonMember(json, name);
    if (!value)
        return false;
    const std::optional<bool> read = jsonBool(*value);
    if (!read)
        invalidLayout();
    return *read;
}

// The upper limit of one dimension: the bounds, or a usable maximum cut to the bounds.
double limit(double bounds, std::optional<double> maximum)
{
    // With bounds of 800, a maximum of 500 gives 500, and a maximum of 1000, 0 or NaN gives 800.
    if (maximum && std::isfinite(*maximum) && *maximum > 0)
        return std::clamp(*maximum, 0.0, bounds);
    return bounds;
}

// The minimum is cut to the upper limit because std::clamp is undefined when its low end lies
// above its high end. A minimum of 500 under a limit of 300 becomes 300.
double smallest(double minimum, double upper)
{
    if (std::isfinite(minimum) && minimum > 0)
        return std::clamp(minimum, 0.0, upper);
    return 0;
}

} // namespace

QString mapFloatingPanelKindName(MapFloatingPanelKind kind)
{
    switch (kind) {
    case MapFloatingPanelKind::Fleet:
        return QStringLiteral("fleet");
    case MapFloatingPanelKind::Details:
        return QStringLiteral("details");
    case MapFloatingPanelKind::Layers:
        return QStringLiteral("layers");
    case MapFloatingPanelKind::Legend:
        return QStringLiteral("legend");
    case MapFloatingPanelKind::Measurement:
        return QStringLiteral("measurement");
    case MapFloatingPanelKind::Controls:
        return QStringLiteral("controls");
    }
    return {};
}

std::optional<MapFloatingPanelKind> mapFloatingPanelKindFromName(QStringView name)
{
    // The match is exact and case-sensitive. A new kind needs an entry in the array as well as a
    // case in the switch, or its name is not found here.
    for (const MapFloatingPanelKind kind : mapFloatingPanelKinds) {
        if (mapFloatingPanelKindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

MapFloatingPanelLayout::MapFloatingPanelLayout(int order, Placement placement)
    : m_placement(placement)
    , m_order(order)
{
    // Both ends of the order range, 0 and 1000000, are accepted. The anchor and size tests also
    // refuse NaN, so later arithmetic and comparisons work on finite numbers.
    if (!isAnchor(m_placement.horizontal) || !isAnchor(m_placement.vertical) || !isSize(m_placement.width)
        || !isSize(m_placement.height) || m_order < 0 || m_order > maximumOrder)
        invalidLayout();
}

MapFloatingPanelLayout MapFloatingPanelLayout::fromJson(const OrderedJson& json)
{
    if (!json.is_object())
        invalidLayout();
    Placement placement{number(json, "horizontal"), number(json, "vertical"), number(json, "width"),
                        number(json, "height"),     flag(json, "collapsed"),  flag(json, "locked")};
    // The order is range-checked in 64 bits before it is narrowed: 4294967297 cast straight to int
    // would become 1 and pass. A layout without the member gets order 0.
    qint64 order = 0;
    if (const OrderedJson* value = jsonMember(json, "order")) {
        const std::optional<qint64> read = jsonInt64(*value);
        if (!read || *read < 0 || *read > maximumOrder)
            invalidLayout();
        order = *read;
    }
    return MapFloatingPanelLayout(int(order), placement);
}

OrderedJson MapFloatingPanelLayout::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["horizontal"] = m_placement.horizontal;
    json["vertical"] = m_placement.vertical;
    json["width"] = m_placement.width;
    json["height"] = m_placement.height;
    json["collapsed"] = m_placement.collapsed;
    json["locked"] = m_placement.locked;
    json["order"] = m_order;
    return json;
}

MapFloatingPanelLayout MapFloatingPanelLayout::copyWith(const Changes& changes) const
{
    // Building through the constructor checks the merged values again, so a change outside the
    // limits throws and this layout stays as it was.
    return MapFloatingPanelLayout(
        changes.order.value_or(m_order),
        {changes.horizontal.value_or(m_placement.horizontal), changes.vertical.value_or(m_placement.vertical),
         changes.width.value_or(m_placement.width), changes.height.value_or(m_placement.height),
         changes.collapsed.value_or(m_placement.collapsed), changes.locked.value_or(m_placement.locked)});
}

QRectF MapFloatingPanelLayout::resolve(const QRectF& bounds, std::optional<QSizeF> maximum, QSizeF minimum,
                                       double collapsedHeight) const
{
    // The clamps below need a positive, finite width and height as their upper ends, so this test
    // has to come first.
    if (!isUsableRect(bounds))
        return QRectF(0, 0, 0, 0);
    const double widthLimit = limit(bounds.width(), maximum ? std::optional(maximum->width()) : std::nullopt);
    const double heightLimit = limit(bounds.height(), maximum ? std::optional(maximum->height()) : std::nullopt);
    // A stored width of 360 with a minimum of 320 in bounds 300 wide gives a limit of 300, a
    // minimum cut to 300, and so a panel of 300.
    const double panelWidth = std::clamp(m_placement.width, smallest(minimum.width(), widthLimit), widthLimit);
    double panelHeight = 0;
    // The maximum and minimum heights are not applied to a collapsed panel, but the bounds are. A
    // collapsed height that is not finite and positive leaves the panel 0 tall.
    if (m_placement.collapsed) {
        if (std::isfinite(collapsedHeight) && collapsedHeight > 0)
            panelHeight = std::clamp(collapsedHeight, 0.0, bounds.height());
    } else {
        panelHeight = std::clamp(m_placement.height, smallest(minimum.height(), heightLimit), heightLimit);
    }
    // The anchor divides the space left over, not the whole width. In bounds from 0 to 1000 a 360
    // wide panel has 640 free: anchor 0 puts it at 0, 0.5 at 320, and 1 at 640, flush with the
    // right edge.
    const double left = bounds.left() + (bounds.width() - panelWidth) * m_placement.horizontal;
    const double top = bounds.top() + (bounds.height() - panelHeight) * m_placement.vertical;
    return QRectF(left, top, panelWidth, panelHeight);
}

bool MapFloatingPanelLayout::operator==(const MapFloatingPanelLayout& other) const
{
    return m_placement.horizontal == other.m_placement.horizontal && m_placement.vertical == other.m_placement.vertical
        && m_placement.width == other.m_placement.width && m_placement.height == other.m_placement.height
        && m_placement.collapsed == other.m_placement.collapsed && m_placement.locked == other.m_placement.locked
        && m_order == other.m_order;
}

size_t qHash(const MapFloatingPanelLayout& layout, size_t seed)
{
    // Uses the same seven fields as operator==. A field added to the hash alone would let equal
    // layouts hash differently and break lookups in hashed containers.
    return qHashMulti(seed, layout.horizontal(), layout.vertical(), layout.width(), layout.height(), layout.collapsed(),
                      layout.locked(), layout.order());
}

bool isUsableRect(const QRectF& rect)
{
    return std::isfinite(rect.left()) && std::isfinite(rect.top()) && std::isfinite(rect.width())
        && std::isfinite(rect.height()) && rect.width() > 0 && rect.height() > 0;
}

} // namespace vantorel
