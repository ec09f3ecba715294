#pragma once

#include "core/json.h"

#include <QHashFunctions>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vantorel {

/// The floating panels of the live map, in their fixed order.
enum class MapFloatingPanelKind {
    Fleet,
    Details,
    Layers,
    Legend,
    Measurement,
    Controls
};

inline constexpr std::array<MapFloatingPanelKind, 6> mapFloatingPanelKinds{
    MapFloatingPanelKind::Fleet,  MapFloatingPanelKind::Details,     MapFloatingPanelKind::Layers,
    MapFloatingPanelKind::Legend, MapFloatingPanelKind::Measurement, MapFloatingPanelKind::Controls,
};

/// The kind's name ("fleet", "details", …): its key in a map view's "panel_layouts".
QString mapFloatingPanelKindName(MapFloatingPanelKind kind);
/// The kind named exactly `name`, or none.
std::optional<MapFloatingPanelKind> mapFloatingPanelKindFromName(QStringView name);

/// A floating panel's placement without its stacking order, with the values a construction
/// leaves out.
struct MapFloatingPanelPlacement
{
    double horizontal = 0;
    double vertical = 0;
    double width = 360;
    double height = 520;
    bool collapsed = false;
    bool locked = false;
};
/// The fields MapFloatingPanelLayout::copyWith() replaces; unset ones are copied.
struct MapFloatingPanelChanges
{
    std::optional<double> horizontal;
    std::optional<double> vertical;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<bool> collapsed;
    std::optional<bool> locked;
    std::optional<int> order;
};

/// The remembered placement of one floating panel: two anchors between 0 and 1 over the free
/// space of the panel area (so the panel keeps to its edge when the area changes size), its
/// size, whether it is collapsed to its header or locked, and its stacking order. Every
/// instance is valid; a construction that breaks a limit throws LiveMapFormatError
/// "Invalid saved map panel layout.".
class MapFloatingPanelLayout
{
public:
    using Placement = MapFloatingPanelPlacement;
    using Changes = MapFloatingPanelChanges;

    static constexpr double defaultCollapsedHeight = 36;

    explicit MapFloatingPanelLayout(int order, Placement placement = {});

    /// Reads {"horizontal", "vertical", "width", "height"[, "collapsed", "locked", "order"]};
    /// other members are ignored.
    static MapFloatingPanelLayout fromJson(const OrderedJson& json);
    /// All seven members in their order, the four sizes as decimals.
    OrderedJson toJson() const;
    MapFloatingPanelLayout copyWith(const Changes& changes) const;

    /// The rectangle the panel takes inside `bounds`: the size clamped between `minimum` and
    /// `maximum` (each dimension only where it is finite and above 0) and to the bounds, then
    /// placed by the anchors. A collapsed panel is `collapsedHeight` tall whatever the limits.
    /// Bounds that are not a usable rectangle give the empty rectangle at the origin.
    QRectF resolve(const QRectF& bounds, std::optional<QSizeF> maximum, QSizeF minimum,
                   double collapsedHeight = defaultCollapsedHeight) const;

    double horizontal() const { return m_placement.horizontal; }
    double vertical() const { return m_placement.vertical; }
    double width() const { return m_placement.width; }
    double height() const { return m_placement.height; }
    bool collapsed() const { return m_placement.collapsed; }
    bool locked() const { return m_placement.locked; }
    int order() const { return m_order; }

    bool operator==(const MapFloatingPanelLayout& other) const;

private:
    Placement m_placement;
    int m_order;
};

/// Combines the seven fields in their order.
size_t qHash(const MapFloatingPanelLayout& layout, size_t seed = 0);

/// Finite left and top, finite width and height above 0.
bool isUsableRect(const QRectF& rect);

} // namespace vantorel
