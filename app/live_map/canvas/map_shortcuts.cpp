/*
 * Turns a key press into at most one signal for the live map. handle() gathers the bound flags and
 * the window's current focus into one set of conditions, mapShortcutFor() picks the action from
 * these and the key alone, and handle() emits the matching signal. The order of the checks decides
 * what works while text is being edited: the Ctrl bindings and Escape come before the focus check,
 * the plain keys after it.
 */
#include "live_map/canvas/map_shortcuts.h"

#include <QQuickWindow>

namespace vantorel {

MapShortcut mapShortcutFor(int key, Qt::KeyboardModifiers modifiers, const MapShortcutConditions& conditions)
{
    if (!conditions.active)
        return MapShortcut::none;
    // Without the keypad flag the exact comparisons below hold for both key blocks: keypad minus
    // arrives with KeypadModifier alone, so held is NoModifier and it zooms out.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (held == Qt::ControlModifier) {
        if (key == Qt::Key_F)
            return conditions.clientSwitching ? MapShortcut::none : MapShortcut::openSearch;
        if (key == Qt::Key_R)
            return conditions.assetsLoading ? MapShortcut::none : MapShortcut::refresh;
        // Ends every other Ctrl combination, so Ctrl+M does not reach the plain M below.
        return MapShortcut::none;
    }
    if (key == Qt::Key_Escape && held == Qt::NoModifier)
        return MapShortcut::back;
    if (conditions.textFocused)
        return MapShortcut::none;
    // "+" is Shift+"=" on the main keys, and a key of its own on the keypad.
    if ((key == Qt::Key_Equal && held == Qt::NoModifier) || (key == Qt::Key_Plus && held == Qt::ShiftModifier)
        || (key == Qt::Key_Plus && keypad && held == Qt::NoModifier))
        return MapShortcut::zoomIn;
    if ((key == Qt::Key_Question || key == Qt::Key_Slash) && held == Qt::ShiftModifier)
        return MapShortcut::shortcutsDialog;
    // Shifted or Alt keys not matched above stop here: Shift+F does not fit all.
    if (held != Qt::NoModifier)
        return MapShortcut::none;
    switch (key) {
    case Qt::Key_F:
        return MapShortcut::fitAll;
    case Qt::Key_L:
        return conditions.assetsLoading ? MapShortcut::none : MapShortcut::toggleLayers;
    case Qt::Key_M:
        return conditions.clientSwitching ? MapShortcut::none : MapShortcut::measurement;
    case Qt::Key_Minus:
        return MapShortcut::zoomOut;
    case Qt::Key_BracketLeft:
        return conditions.selectedAssetExists ? MapShortcut::previousAsset : MapShortcut::none;
    case Qt::Key_BracketRight:
        return conditions.selectedAssetExists ? MapShortcut::nextAsset : MapShortcut::none;
    default:
        return MapShortcut::none;
    }
}

bool isTextInput(const QQuickItem* item)
{
    // The nearest text item, from the item itself upwards, decides; a read-only one leaves the
    // plain keys working. A null item gives false.
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
            return !item->property("readOnly").toBool();
    }
    return false;
}

bool MapShortcuts::handle(int key, int modifiers)
{
    // Focus is looked up at each key press; without a scope or a window no text counts as focused.
    QQuickWindow* window = m_scope ? m_scope->window() : nullptr;
    const MapShortcutConditions conditions{m_active, window && isTextInput(window->activeFocusItem()),
                                           m_clientSwitching, m_assetsLoading, m_selectedAssetExists};
    switch (mapShortcutFor(key, Qt::KeyboardModifiers(modifiers), conditions)) {
    case MapShortcut::none:
        // A binding held back by its condition, such as Ctrl+R while assets load, is reported like
        // an unbound key.
        return false;
    case MapShortcut::openSearch:
        emit openSearch();
        break;
    case MapShortcut::refresh:
        emit refresh();
        break;
    case MapShortcut::back:
        emit back();
        break;
    case MapShortcut::fitAll:
        emit fitAll();
        break;
    case MapShortcut::toggleLayers:
        emit toggleLayers();
        break;
    case MapShortcut::measurement:
        emit toggleMeasurement();
        break;
    case MapShortcut::zoomIn:
        emit zoomBy(1);
        break;
    case MapShortcut::zoomOut:
        emit zoomBy(-1);
        break;
    case MapShortcut::previousAsset:
        emit adjacentAsset(-1);
        break;
    case MapShortcut::nextAsset:
        emit adjacentAsset(1);
        break;
    case MapShortcut::shortcutsDialog:
        emit showShortcuts();
        break;
    }
    return true;
}

} // namespace vantorel
