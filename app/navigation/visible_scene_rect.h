#pragma once

#include <QRectF>

#include <optional>

class QQuickItem;

namespace vantorel {

/// Where an item shows in its window: its whole rect and the part of it that its clipping
/// ancestors leave, both in scene coordinates.
struct VisibleSceneRect
{
    QRectF full;
    QRectF visible;
};

/// Walks from `item` up to the window's root: none when the item is not in a window, has no
/// size or a non-finite position, or when it or an ancestor is hidden or fully transparent
/// (a stack layout hides the children it does not show, so those count as hidden); every
/// clipping ancestor narrows the visible part, and clipping it away entirely gives none.
/// The pane surface, the map toolbar target and the title-strip regions all measure by it.
std::optional<VisibleSceneRect> visibleSceneRect(const QQuickItem* item);

} // namespace vantorel
