#include "prestart/ui/vn_painted_item.h"

#include <QQuickPaintedItem>

namespace vantorel {

bool showPaintedContents(QQuickPaintedItem& item, bool shown)
{
    if (shown == item.flags().testFlag(QQuickItem::ItemHasContents))
        return false;
    // The scene graph drops the node when it next looks at contents the item no longer has:
    // asked while the item still has them.
    if (!shown)
        item.update();
    item.setFlag(QQuickItem::ItemHasContents, shown);
    if (shown)
        item.update();
    return !shown;
}

} // namespace vantorel
