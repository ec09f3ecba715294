#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// What a key does on the live map.
enum class MapShortcut {
    none,
    openSearch,
    refresh,
    back,
    fitAll,
    toggleLayers,
    measurement,
    zoomIn,
    zoomOut,
    previousAsset,
    nextAsset,
    shortcutsDialog
};

/// What the keys depend on besides the key itself.
struct MapShortcutConditions
{
    bool active = false;      // shown and in the foreground
    bool textFocused = false; // an editable text field has the focus
    bool clientSwitching = false;
    bool assetsLoading = false;
    bool selectedAssetExists = false;
};

/// The binding of `key` with exactly `modifiers` (the keypad flag aside, so Num Lock does not
/// matter), or none.
MapShortcut mapShortcutFor(int key, Qt::KeyboardModifiers modifiers, const MapShortcutConditions& conditions);

/// Whether `item` is an editable text field or lies inside one.
bool isTextInput(const QQuickItem* item);

/// The live map's keyboard shortcuts as QML uses them: handle() a key event of the screen and the
/// matching signal fires; the conditions are bound by the screen.
class MapShortcuts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active MEMBER m_active NOTIFY conditionsChanged)
    Q_PROPERTY(bool clientSwitching MEMBER m_clientSwitching NOTIFY conditionsChanged)
    Q_PROPERTY(bool assetsLoading MEMBER m_assetsLoading NOTIFY conditionsChanged)
    Q_PROPERTY(bool selectedAssetExists MEMBER m_selectedAssetExists NOTIFY conditionsChanged)
    // The item whose window's focus tells whether a text field is being typed into.
    Q_PROPERTY(QQuickItem* scope MEMBER m_scope NOTIFY conditionsChanged)

public:
    using QObject::QObject;

    /// True when the key did something (the event is then taken).
    Q_INVOKABLE bool handle(int key, int modifiers);

signals:
    void conditionsChanged();
    void openSearch();
    void refresh();
    void back();
    void fitAll();
    void toggleLayers();
    void toggleMeasurement();
    void zoomBy(int delta);
    void adjacentAsset(int offset);
    void showShortcuts();

private:
    bool m_active = false;
    bool m_clientSwitching = false;
    bool m_assetsLoading = false;
    bool m_selectedAssetExists = false;
    QPointer<QQuickItem> m_scope;
};

} // namespace vantorel
