/*
 * Holds the theme fields for the items below and lets them find their scope by walking up the
 * tree. The field setters change one value in a copy and hand it to setFields(), the one place
 * that compares, stores and signals; the backdrop is kept and signalled apart.
 */
#include "prestart/ui/vn_theme_scope.h"

namespace vantorel {

VNThemeScope::VNThemeScope(QQuickItem* parent)
    : ContentSlot(parent)
{ }

void VNThemeScope::setFields(const VNScopeFields& fields)
{
    if (m_fields == fields)
        return;
    m_fields = fields;
    emit fieldsChanged();
}

void VNThemeScope::setTheme(VNTheme theme)
{
    VNScopeFields next = m_fields;
    next.theme = theme;
    setFields(next);
}

QVariant VNThemeScope::glass() const
{
    return m_fields.glass ? QVariant(*m_fields.glass) : QVariant();
}

void VNThemeScope::setGlass(const QVariant& glass)
{
    VNScopeFields next = m_fields;
    // Undefined or null clears the choice, while false is kept as an explicit one.
    if (glass.isValid() && !glass.isNull())
        next.glass = glass.toBool();
    else
        next.glass.reset();
    setFields(next);
}

void VNThemeScope::resetGlass()
{
    setGlass(QVariant());
}

void VNThemeScope::setBlur(bool blur)
{
    VNScopeFields next = m_fields;
    next.blur = blur;
    setFields(next);
}

void VNThemeScope::setWallpaperPainted(bool painted)
{
    VNScopeFields next = m_fields;
    next.wallpaperPainted = painted;
    setFields(next);
}

void VNThemeScope::setBackdrop(QQuickItem* backdrop)
{
    if (m_backdrop == backdrop)
        return;
    m_backdrop = backdrop;
    emit backdropChanged();
}

VNThemeScope* VNThemeScope::nearest(QQuickItem* item)
{
    // Follows visual parents, starting with the item itself, so a scope finds itself.
    for (QQuickItem* i = item; i; i = i->parentItem()) {
        if (auto* scope = qobject_cast<VNThemeScope*>(i))
            return scope;
    }
    return nullptr;
}

} // namespace vantorel
