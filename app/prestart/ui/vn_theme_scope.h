#pragma once

#include "navigation/content_slot.h"
#include "prestart/ui/prestart_theme.h"

#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// Hands the theme down the item tree: every item below reads its colours from the nearest
/// scope above it (through the `VN` attached object). Its children fill it.
///
/// `glass` may be left unset (undefined), and is then decided from the theme and whether the
/// platform's wallpaper is known. `backdrop` is the item that frosted surfaces below blur.
class VNThemeScope : public ContentSlot
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::VNThemeEnum::VNTheme theme READ theme WRITE setTheme NOTIFY fieldsChanged)
    Q_PROPERTY(QVariant glass READ glass WRITE setGlass RESET resetGlass NOTIFY fieldsChanged)
    Q_PROPERTY(bool blur READ blur WRITE setBlur NOTIFY fieldsChanged)
    Q_PROPERTY(bool wallpaperPainted READ wallpaperPainted WRITE setWallpaperPainted NOTIFY fieldsChanged)
    Q_PROPERTY(QQuickItem* backdrop READ backdrop WRITE setBackdrop NOTIFY backdropChanged)

public:
    explicit VNThemeScope(QQuickItem* parent = nullptr);

    VNScopeFields fields() const { return m_fields; }
    void setFields(const VNScopeFields& fields);

    VNTheme theme() const { return m_fields.theme; }
    void setTheme(VNTheme theme);
    QVariant glass() const;
    void setGlass(const QVariant& glass);
    void resetGlass();
    bool blur() const { return m_fields.blur; }
    void setBlur(bool blur);
    bool wallpaperPainted() const { return m_fields.wallpaperPainted; }
    void setWallpaperPainted(bool painted);
    QQuickItem* backdrop() const { return m_backdrop; }
    void setBackdrop(QQuickItem* backdrop);

    /// The nearest scope at or above `item`, or nullptr.
    static VNThemeScope* nearest(QQuickItem* item);

signals:
    /// Emitted only when one of the four fields really changed.
    void fieldsChanged();
    void backdropChanged();

private:
    VNScopeFields m_fields;
    QPointer<QQuickItem> m_backdrop;
};

} // namespace vantorel
