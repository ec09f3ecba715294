/*
 * Clears the active item's focus after checking for a GUI application and a focused Quick window.
 */
#include "desktop/window_focus.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

namespace vantorel {

void releaseKeyboardFocus()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    auto* window = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow());
    if (!window)
        return;
    // The content item is the scene's root, so it is left alone.
    if (QQuickItem* item = window->activeFocusItem(); item && item != window->contentItem())
        item->setFocus(false);
}

} // namespace vantorel
