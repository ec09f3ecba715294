/*
 * Carries a layout density down the item tree and turns it into control sizes. A
 * NativeMapDensityScope holds the density, and the attached object finds the scope that governs
 * its item, listens to it and works out metrics at each read. Nothing computed is stored, so the
 * changed signal is enough to make QML read the new sizes.
 */
#include "live_map/canvas/native_map_density.h"

namespace vantorel {

QString nativeMapDensityName(NativeMapDensity density)
{
    return density == NativeMapDensity::comfortable ? QStringLiteral("comfortable") : QStringLiteral("compact");
}

// The match is exact and case-sensitive: "Compact" or an empty name gives nullopt, leaving the
// fallback to the caller.
std::optional<NativeMapDensity> nativeMapDensityFromName(const QString& name)
{
    if (name == u"compact")
        return NativeMapDensity::compact;
    if (name == u"comfortable")
        return NativeMapDensity::comfortable;
    return std::nullopt;
}

// The large flag overrides density here but not in the menu padding, so large and comfortable
// together give 48 and 16.
double NativeMapMetrics::iconButtonSize() const
{
    if (large)
        return 48;
    return density == NativeMapDensity::comfortable ? 44 : 36;
}

double NativeMapMetrics::menuHorizontalPadding() const
{
    return density == NativeMapDensity::comfortable ? 16 : 12;
}

QColor NativeMapMetrics::menuSurface(bool lightTheme)
{
    return lightTheme ? QColor(0xF4, 0xF6, 0xF8) : QColor(0x2C, 0x2C, 0x2C);
}

void NativeMapDensityScope::setDensity(NativeMapDensity density)
{
    if (density == m_density)
        return;
    // Stored before the signal, so that handlers reading density() get the new value.
    m_density = density;
    emit densityChanged();
}

NativeMapDensity NativeMapDensityScope::of(const QQuickItem* item)
{
    for (; item; item = item->parentItem())
        if (const auto* scope = qobject_cast<const NativeMapDensityScope*>(item))
            return scope->density();
    return NativeMapDensity::compact;
}

NativeMapDensityScope* NativeMapDensityScope::nearestAbove(const QQuickItem* item)
{
    // Starts at the parent, so a scope passed in never finds itself, whereas of() begins with the
    // item.
    for (QQuickItem* above = item ? item->parentItem() : nullptr; above; above = above->parentItem())
        if (auto* scope = qobject_cast<NativeMapDensityScope*>(above))
            return scope;
    return nullptr;
}

NativeMapMetricsAttached::NativeMapMetricsAttached(QObject* owner)
    : QObject(owner)
    , m_item(qobject_cast<QQuickItem*>(owner))
{
    if (m_item)
        connect(m_item, &QQuickItem::parentChanged, this, &NativeMapMetricsAttached::follow);
    follow();
}

NativeMapMetrics NativeMapMetricsAttached::metrics() const
{
    // A scope reads its own density; any other item the nearest scope's.
    const auto* own = qobject_cast<const NativeMapDensityScope*>(m_item);
    const NativeMapDensity density = own ? own->density() : (m_scope ? m_scope->density() : NativeMapDensity::compact);
    return {density, m_large};
}

void NativeMapMetricsAttached::setLarge(bool on)
{
    if (on == m_large)
        return;
    m_large = on;
    emit changed();
}

void NativeMapMetricsAttached::follow()
{
    NativeMapDensityScope* scope = NativeMapDensityScope::nearestAbove(m_item);
    // An item that is itself a scope is governed by its own density, so it replaces whatever was
    // found above.
    if (auto* own = qobject_cast<NativeMapDensityScope*>(m_item))
        scope = own;
    // An equal pointer is not enough: the watch must be live too. With no scope there is no watch,
    // so each call then goes on to emit changed().
    if (scope == m_scope && m_scopeWatch)
        return;
    disconnect(m_scopeWatch);
    m_scope = scope;
    if (m_scope)
        m_scopeWatch =
            connect(m_scope, &NativeMapDensityScope::densityChanged, this, &NativeMapMetricsAttached::changed);
    emit changed();
}

} // namespace vantorel
