#pragma once

#include <QColor>
#include <QQuickItem>
#include <QString>

#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

/// How densely the map's controls are laid out; the map view stores it by name.
enum class NativeMapDensity {
    compact,
    comfortable
};

QString nativeMapDensityName(NativeMapDensity density);
std::optional<NativeMapDensity> nativeMapDensityFromName(const QString& name);

/// The control sizes that follow from a density.
struct NativeMapMetrics
{
    NativeMapDensity density = NativeMapDensity::compact;
    bool large = false; // force the largest control size

    /// The square of an icon button: 48 when large, else 36 compact or 44 comfortable.
    double iconButtonSize() const;
    /// The horizontal padding of a menu row on each side: 12 compact, 16 comfortable.
    double menuHorizontalPadding() const;
    /// The colour of menus on the map.
    static QColor menuSurface(bool lightTheme);
};

/// Hands a density down the item tree; of() finds the nearest scope above an item.
class NativeMapDensityScope : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool comfortable READ comfortable WRITE setComfortable NOTIFY densityChanged)

public:
    using QQuickItem::QQuickItem;

    NativeMapDensity density() const { return m_density; }
    void setDensity(NativeMapDensity density);
    bool comfortable() const { return m_density == NativeMapDensity::comfortable; }
    void setComfortable(bool on) { setDensity(on ? NativeMapDensity::comfortable : NativeMapDensity::compact); }

    /// The density of the nearest scope at or above `item`; compact without one.
    static NativeMapDensity of(const QQuickItem* item);

signals:
    void densityChanged();

private:
    NativeMapDensity m_density = NativeMapDensity::compact;
};

} // namespace vantorel
