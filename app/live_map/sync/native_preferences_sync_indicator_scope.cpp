/*
 * Carries one flag on an item and lets code beneath it find that flag by climbing the parent
 * chain. The nearest scope decides, even when its flag is false and one farther out is true.
 * Direct children are kept at this item's size, both when it is resized and when a child is added.
 */
#include "live_map/sync/native_preferences_sync_indicator_scope.h"

namespace vantorel {

NativePreferencesSyncIndicatorScope::NativePreferencesSyncIndicatorScope(QQuickItem* parent)
    : QQuickItem(parent)
{ }

void NativePreferencesSyncIndicatorScope::setPresent(bool present)
{
    if (present == m_present)
        return;
    m_present = present;
    emit presentChanged();
}

NativePreferencesSyncIndicatorScope* NativePreferencesSyncIndicatorScope::nearest(const QQuickItem* item)
{
    for (const QQuickItem* at = item; at; at = at->parentItem()) {
        if (auto* scope = qobject_cast<NativePreferencesSyncIndicatorScope*>(const_cast<QQuickItem*>(at)))
            return scope;
    }
    return nullptr;
}

bool NativePreferencesSyncIndicatorScope::presentOf(const QQuickItem* item)
{
    const NativePreferencesSyncIndicatorScope* scope = nearest(item);
    return scope && scope->present();
}

void NativePreferencesSyncIndicatorScope::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A move without a resize leaves the children alone, since their positions are relative to
    // this item.
    if (newGeometry.size() == oldGeometry.size())
        return;
    for (QQuickItem* child : childItems())
        child->setSize(size());
}

void NativePreferencesSyncIndicatorScope::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemChildAddedChange && value.item)
        value.item->setSize(size());
}

} // namespace vantorel
