#pragma once

#include <QColor>
#include <QPointer>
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

class NativeMapDensityScope;

/// What QML reads of the nearest density scope (`NativeMapDensityScope.iconButtonSize` and so
/// on): the metrics follow the scope's density and the item's place under its parent.
class NativeMapMetricsAttached : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool comfortable READ comfortable NOTIFY changed)
    Q_PROPERTY(bool large READ large WRITE setLarge NOTIFY changed)
    Q_PROPERTY(double iconButtonSize READ iconButtonSize NOTIFY changed)
    Q_PROPERTY(double menuPadding READ menuPadding NOTIFY changed)

public:
    explicit NativeMapMetricsAttached(QObject* owner);

    NativeMapMetrics metrics() const;
    bool comfortable() const { return metrics().density == NativeMapDensity::comfortable; }
    bool large() const { return m_large; }
    void setLarge(bool on);
    double iconButtonSize() const { return metrics().iconButtonSize(); }
    double menuPadding() const { return metrics().menuHorizontalPadding(); }

signals:
    void changed();

private:
    void follow();

    QQuickItem* m_item = nullptr;
    QPointer<NativeMapDensityScope> m_scope;
    QMetaObject::Connection m_scopeWatch;
    bool m_large = false;
};

/// Hands a density down the item tree; of() finds the nearest scope above an item.
class NativeMapDensityScope : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(vantorel::NativeMapMetricsAttached)
    Q_PROPERTY(bool comfortable READ comfortable WRITE setComfortable NOTIFY densityChanged)

public:
    using QQuickItem::QQuickItem;

    NativeMapDensity density() const { return m_density; }
    void setDensity(NativeMapDensity density);
    bool comfortable() const { return m_density == NativeMapDensity::comfortable; }
    void setComfortable(bool on) { setDensity(on ? NativeMapDensity::comfortable : NativeMapDensity::compact); }

    /// The density of the nearest scope at or above `item`; compact without one.
    static NativeMapDensity of(const QQuickItem* item);
    /// The nearest scope strictly above `item`, or null.
    static NativeMapDensityScope* nearestAbove(const QQuickItem* item);

    static NativeMapMetricsAttached* qmlAttachedProperties(QObject* owner)
    {
        return new NativeMapMetricsAttached(owner);
    }

signals:
    void densityChanged();

private:
    NativeMapDensity m_density = NativeMapDensity::compact;
};

} // namespace vantorel
