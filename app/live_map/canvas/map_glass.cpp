/*
 * Chooses the colours, border, blur and shadow of glass surfaces, decides when the plainer reduced
 * look applies, and opens the glass bottom sheet. The free functions hold the rules and keep no
 * state; MapGlassStyle stores the preferences and repackages the results as maps for QML. Its
 * look() takes the reduced flag from the caller and does not consult the stored preferences, so a
 * caller passes in what reduced() reports.
 */
#include "live_map/canvas/map_glass.h"

#include "navigation/qml_call.h"
#include "navigation/route_frame.h"
#include "navigation/route_stack.h"

#include <QAccessible>

#include <stdexcept>

namespace vantorel {

MapGlassLook mapGlassLook(bool dark, bool reduced)
{
    // The values are 0xAARRGGBB. QColor's constructor from a QRgb ignores the alpha, which would
    // make each translucent colour opaque, so fromRgba is used.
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
    // Black at alpha 0x40 (64 of 255, about 25%) on dark glass and 0x26 (38 of 255, about 15%) on
    // light; the capsule shape changes only the offset and the blur.
    return {QColor::fromRgba(dark ? 0x40000000 : 0x26000000), capsule ? 6.0 : 5.0, capsule ? 20.0 : 14.0};
}

bool mapGlassReduced(const MapGlassPreferences& preferences)
{
    return preferences.reduceTransparency || preferences.increaseContrast || preferences.highContrast
        || preferences.accessibleNavigation || preferences.disableAnimations;
}

Route* showMapGlassSheet(QQuickItem* context, QQmlComponent* content, QQmlComponent* actions,
                         std::optional<double> maxHeightFraction)
{
    if (!content)
        throw std::invalid_argument("showMapGlassSheet needs a content component");
    // A null context leaves the stack null as well, so it ends in the same logic_error as an item
    // outside a navigator.
    Route* below = context ? Navigation::routeOf(context) : nullptr;
    RouteStack* stack = below ? below->stack() : nullptr;
    if (!stack)
        throw std::logic_error("showMapGlassSheet needs an item shown by a navigator");
    // Both components are stored as QObject pointers, the type the variants then hold; null
    // actions still give an entry, with a null pointer in it.
    QVariantMap properties{{QStringLiteral("contentComponent"), QVariant::fromValue(static_cast<QObject*>(content))},
                           {QStringLiteral("actionsComponent"), QVariant::fromValue(static_cast<QObject*>(actions))}};
    // Without a positive fraction the property is left out, so the sheet's own default limit
    // stands. A fraction above 1 is capped: 1.4 becomes 1.0.
    if (maxHeightFraction && *maxHeightFraction > 0)
        properties.insert(QStringLiteral("maxHeightFraction"), std::min(1.0, *maxHeightFraction));
    return stack->push(new Route(Route::Kind::Sheet, QStringLiteral("map-glass-sheet"),
                                 QUrl(QStringLiteral("qrc:/Vantorel/LiveMapCanvas/MapGlassSheetRoute.qml")),
                                 properties));
}

bool MapGlassStyle::reduced() const
{
    // Works on a copy, so an active screen reader counts for this answer without being stored as a
    // preference.
    MapGlassPreferences preferences = m_preferences;
    // A screen reader in use is the desktop's accessible navigation.
    preferences.accessibleNavigation = preferences.accessibleNavigation || QAccessible::isActive();
    return mapGlassReduced(preferences);
}

void MapGlassStyle::setHighContrast(bool on)
{
    // An unchanged value emits nothing, which spares the bindings a needless update; a real change
    // also notifies reduced, which shares the signal.
    if (on == m_preferences.highContrast)
        return;
    m_preferences.highContrast = on;
    emit preferencesChanged();
}

void MapGlassStyle::setDisableAnimations(bool on)
{
    if (on == m_preferences.disableAnimations)
        return;
    m_preferences.disableAnimations = on;
    emit preferencesChanged();
}

QVariantMap MapGlassStyle::look(bool dark, bool reduced) const
{
    const MapGlassLook glass = mapGlassLook(dark, reduced);
    QVariantMap result{{QStringLiteral("fill"), glass.fill},
                       {QStringLiteral("border"), glass.border},
                       {QStringLiteral("borderWidth"), glass.borderWidth},
                       {QStringLiteral("blurSigma"), glass.blurSigma}};
    // Without a gradient the two keys are absent rather than empty, so QML reads them as
    // undefined.
    if (glass.gradient) {
        result.insert(QStringLiteral("gradientStart"), glass.gradient->first);
        result.insert(QStringLiteral("gradientEnd"), glass.gradient->second);
    }
    return result;
}

QVariantMap MapGlassStyle::shadow(bool dark, bool capsule) const
{
    const MapGlassShadow shadow = mapGlassShadow(dark, capsule);
    return {{QStringLiteral("colour"), shadow.colour},
            {QStringLiteral("offsetY"), shadow.offsetY},
            {QStringLiteral("blurRadius"), shadow.blurRadius}};
}

Route* MapGlassStyle::showSheet(QQuickItem* context, QQmlComponent* content, QQmlComponent* actions,
                                double maxHeightFraction)
{
    // showMapGlassSheet throws for null content or a context outside a navigator; run in this
    // lambda, such a throw passes through callFromQml first.
    return callFromQml(this, [&] {
        return showMapGlassSheet(context, content, actions,
                                 maxHeightFraction > 0 ? std::optional<double>(maxHeightFraction) : std::nullopt);
    });
}

} // namespace vantorel
