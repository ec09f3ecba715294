#include "live_map/canvas/native_map_density.h"

namespace vantorel {

QString nativeMapDensityName(NativeMapDensity density)
{
    return density == NativeMapDensity::comfortable ? QStringLiteral("comfortable") : QStringLiteral("compact");
}

std::optional<NativeMapDensity> nativeMapDensityFromName(const QString& name)
{
    if (name == u"compact")
        return NativeMapDensity::compact;
    if (name == u"comfortable")
        return NativeMapDensity::comfortable;
    return std::nullopt;
}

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

} // namespace vantorel
