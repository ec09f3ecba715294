/*
 * Maps the item's bounds to the scene once, then climbs through its parents shrinking a copy, so
 * the full rect survives next to the clipped one.
 */
#include "navigation/visible_scene_rect.h"

#include <QQuickItem>

#include <cmath>

namespace vantorel {

namespace {

bool finite(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height());
}

} // namespace

std::optional<VisibleSceneRect> visibleSceneRect(const QQuickItem* item)
{
    if (!item || !item->window() || item->width() <= 0 || item->height() <= 0)
        return std::nullopt;
    const QRectF full = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (!finite(full) || full.isEmpty())
        return std::nullopt;
    QRectF visible = full;
    for (const QQuickItem* at = item; at; at = at->parentItem()) {
        // opacity() is an item's own value, not multiplied by its parents', so each ancestor is
        // tested.
        if (!at->isVisible() || at->opacity() == 0)
            return std::nullopt;
        // An item's clip cuts its children, not itself. A full span of 0 to 100 under an ancestor
        // clipping 60 to 200 leaves 60 to 100.
        if (at != item && at->clip()) {
            visible = visible.intersected(at->mapRectToScene(at->clipRect()));
            if (visible.isEmpty())
                return std::nullopt;
        }
    }
    return VisibleSceneRect{full, visible};
}

} // namespace vantorel
