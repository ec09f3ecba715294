#pragma once

#include "navigation/route.h"

#include <QColor>
#include <QObject>
#include <QQmlComponent>
#include <QQuickItem>
#include <QVariantMap>

#include <QtQml/qqmlregistration.h>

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

/// Opens a modal glass bottom sheet on the navigator that shows `context`: the glass theme around
/// a dark glass surface (radius 26) with a grab handle, `content` scrolling and `actions` (may be
/// null) pinned below. The sheet is at most `maxHeightFraction` of the height when given, else
/// 9/16 of it. Returns the route; its result is the value the sheet was popped with. Throws
/// std::logic_error when `context` is in no navigator.
Route* showMapGlassSheet(QQuickItem* context, QQmlComponent* content, QQmlComponent* actions,
                         std::optional<double> maxHeightFraction = std::nullopt);

/// The glass as QML reads it: the looks and shadows above, whether the look is reduced (the
/// host's and the platform's preferences), and the sheet.
class MapGlassStyle : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(MapGlass)
    QML_SINGLETON
    Q_PROPERTY(bool nativeAvailable READ nativeAvailable CONSTANT)
    Q_PROPERTY(bool reduced READ reduced NOTIFY preferencesChanged)
    Q_PROPERTY(bool highContrast READ highContrast WRITE setHighContrast NOTIFY preferencesChanged)
    Q_PROPERTY(bool disableAnimations READ disableAnimations WRITE setDisableAnimations NOTIFY preferencesChanged)

public:
    using QObject::QObject;

    bool nativeAvailable() const { return mapGlassNativeAvailable; }
    bool reduced() const;
    /// The platform's accessibility preferences (this host reports none by itself).
    bool highContrast() const { return m_preferences.highContrast; }
    void setHighContrast(bool on);
    bool disableAnimations() const { return m_preferences.disableAnimations; }
    void setDisableAnimations(bool on);

    /// {fill, gradientStart, gradientEnd (both only with a gradient), border, borderWidth, blurSigma}
    Q_INVOKABLE QVariantMap look(bool dark, bool reduced) const;
    /// {colour, offsetY, blurRadius}
    Q_INVOKABLE QVariantMap shadow(bool dark, bool capsule) const;
    /// showMapGlassSheet(); a fraction of 0 or less means the default limit.
    Q_INVOKABLE vantorel::Route* showSheet(QQuickItem* context, QQmlComponent* content,
                                           QQmlComponent* actions = nullptr, double maxHeightFraction = 0);

signals:
    void preferencesChanged();

private:
    MapGlassPreferences m_preferences;
};

} // namespace vantorel
