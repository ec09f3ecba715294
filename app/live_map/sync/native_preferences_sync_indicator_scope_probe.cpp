/*
 * Mirrors the flag of the nearest scope above the probe. follow() finds that scope, swaps the
 * signal connection if it is a different one, and copies the flag; it runs on construction, on
 * completion and when the parent or scene changes.
 */
#include "live_map/sync/native_preferences_sync_indicator_scope_probe.h"

namespace vantorel {

NativePreferencesSyncIndicatorScopeProbe::NativePreferencesSyncIndicatorScopeProbe(QQuickItem* parent)
    : QQuickItem(parent)
{
    follow();
}

void NativePreferencesSyncIndicatorScopeProbe::componentComplete()
{
    QQuickItem::componentComplete();
    follow();
}

void NativePreferencesSyncIndicatorScopeProbe::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // An ancestor moved into a window (a pushed page) or the probe itself moved.
    if (change == ItemParentHasChanged || change == ItemSceneChange)
        follow();
}

void NativePreferencesSyncIndicatorScopeProbe::follow()
{
    NativePreferencesSyncIndicatorScope* scope = NativePreferencesSyncIndicatorScope::nearest(parentItem());
    if (scope != m_scope.data()) {
        // The former scope may still be alive, so without this its changes would go on calling the
        // probe.
        QObject::disconnect(m_flag);
        m_scope = scope;
        if (scope) {
            m_flag = connect(scope, &NativePreferencesSyncIndicatorScope::presentChanged, this,
                             [this] { setPresent(m_scope && m_scope->present()); });
        }
    }
    // Runs for an unchanged scope too; with no scope the flag falls back to false.
    setPresent(scope && scope->present());
}

void NativePreferencesSyncIndicatorScopeProbe::setPresent(bool present)
{
    if (present == m_present)
        return;
    m_present = present;
    emit presentChanged();
}

} // namespace vantorel
