#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The integrated title strip of a window: whether the app draws it, how tall it is and how
/// much room the window buttons take at each end. Disabled on this host, where the window has
/// its own title bar; screens read the disabled defaults.
struct MacosChromeMetrics
{
    Q_GADGET
    QML_VALUE_TYPE(macosChromeMetrics)
    Q_PROPERTY(bool enabled MEMBER enabled)
    Q_PROPERTY(double height MEMBER height)
    Q_PROPERTY(double leadingInset MEMBER leadingInset)
    Q_PROPERTY(double trailingInset MEMBER trailingInset)
    Q_PROPERTY(bool fullScreen MEMBER fullScreen)

public:
    static constexpr double defaultHeight = 52;
    static constexpr double defaultLeadingInset = 96;
    static constexpr double defaultTrailingInset = 12;

    bool enabled = false;
    double height = defaultHeight;
    double leadingInset = defaultLeadingInset;
    double trailingInset = defaultTrailingInset;
    bool fullScreen = false;

    /// What a window starts with on this host: the chrome off.
    static MacosChromeMetrics initial() { return {}; }
    /// Metrics as a host reports them: a missing or null key keeps its default, "fullScreen"
    /// counts only when exactly true, and the chrome is on. A present key of the wrong type
    /// is an argument error.
    static MacosChromeMetrics fromMap(const QVariantMap& map);
    /// Inside a tab's content: never drawn, no insets, full screen as the window is.
    MacosChromeMetrics insideWindowContent() const;

    friend bool operator==(const MacosChromeMetrics&, const MacosChromeMetrics&) = default;
};

/// The chrome's metrics for views: always the initial ones on this host, whose windows have
/// their own title bars, so no title-strip regions are ever registered.
class MacosChrome : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(vantorel::MacosChromeMetrics metrics READ metrics CONSTANT)
    Q_PROPERTY(vantorel::MacosChromeMetrics contentMetrics READ contentMetrics CONSTANT)

public:
    using QObject::QObject;

    static MacosChromeMetrics metrics() { return MacosChromeMetrics::initial(); }
    static MacosChromeMetrics contentMetrics() { return metrics().insideWindowContent(); }
};

} // namespace vantorel
