#pragma once

#include <QColor>

#include <optional>
#include <utility>

namespace vantorel {

/// The drawn background of a glass surface: fill, optional diagonal gradient (top left to
/// bottom right), border and the blur of what lies behind (0: none).
struct MapGlassLook
{
    QColor fill;
    std::optional<std::pair<QColor, QColor>> gradient;
    QColor border;
    double borderWidth = 0;
    double blurSigma = 0;
};

/// The look for dark or light glass, full or reduced (opaque, wider border, no blur).
MapGlassLook mapGlassLook(bool dark, bool reduced);

/// The shadow behind a glass surface.
struct MapGlassShadow
{
    QColor colour;
    double offsetY = 0;
    double blurRadius = 0;
};

MapGlassShadow mapGlassShadow(bool dark, bool capsule);

/// What the host and the platform ask for; any of them reduces the glass.
struct MapGlassPreferences
{
    bool reduceTransparency = false;
    bool increaseContrast = false;
    bool highContrast = false;
    bool accessibleNavigation = false;
    bool disableAnimations = false;
};

bool mapGlassReduced(const MapGlassPreferences& preferences);

/// Native glass is never offered on this host: the capability probe answers without asking.
inline constexpr bool mapGlassNativeAvailable = false;

} // namespace vantorel
