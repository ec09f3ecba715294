#include "live_map/canvas/map_glass.h"

namespace vantorel {

MapGlassLook mapGlassLook(bool dark, bool reduced)
{
    const auto argb = [](QRgb value) { return QColor::fromRgba(value); };
    if (reduced)
        return dark ? MapGlassLook{argb(0xFF242930), std::nullopt, argb(0x99FFFFFF), 1.5, 0}
                    : MapGlassLook{argb(0xFFF5F7FA), std::nullopt, argb(0x470F172A), 1.5, 0};
    return dark
        ? MapGlassLook{argb(0xB81D2229), std::pair{argb(0xBD343C46), argb(0xB51D232B)}, argb(0x40FFFFFF), 0.85, 16}
        : MapGlassLook{argb(0xD9FFFFFF), std::pair{argb(0xE0FFFFFF), argb(0xC7EEF3F8)}, argb(0xB8FFFFFF), 0.85, 16};
}

MapGlassShadow mapGlassShadow(bool dark, bool capsule)
{
    return {QColor::fromRgba(dark ? 0x40000000 : 0x26000000), capsule ? 6.0 : 5.0, capsule ? 20.0 : 14.0};
}

bool mapGlassReduced(const MapGlassPreferences& preferences)
{
    return preferences.reduceTransparency || preferences.increaseContrast || preferences.highContrast
        || preferences.accessibleNavigation || preferences.disableAnimations;
}

} // namespace vantorel
