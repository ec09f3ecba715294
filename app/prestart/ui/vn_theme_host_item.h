#pragma once

#include "prestart/ui/prestart_theme.h"
#include "prestart/ui/vn.h"

#include <QPointer>
#include <QPointerEvent>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The state behind VNThemeHost: decides from the platform's theme and wallpaper and from
/// the scope around it which theme applies, whether glass is rendered, whether this host lays
/// the wallpaper and what its own scope reports as painted. Reports pointer-downs as activity.
class VNThemeHostItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool wallpaper READ wallpaper WRITE setWallpaper NOTIFY wallpaperChanged)
    Q_PROPERTY(QQuickItem* wallpaperLayer READ wallpaperLayer WRITE setWallpaperLayer NOTIFY backdropChanged)
    Q_PROPERTY(QQuickItem* fallbackBackdrop READ fallbackBackdrop WRITE setFallbackBackdrop NOTIFY backdropChanged)
    Q_PROPERTY(QQuickItem* backdrop READ backdrop NOTIFY backdropChanged)
    Q_PROPERTY(vantorel::VNThemeEnum::VNTheme theme READ theme NOTIFY decisionChanged)
    Q_PROPERTY(bool glassRenderable READ glassRenderable NOTIFY decisionChanged)
    Q_PROPERTY(bool laysWallpaper READ laysWallpaper NOTIFY decisionChanged)
    Q_PROPERTY(bool wallpaperPainted READ wallpaperPainted NOTIFY decisionChanged)
    Q_PROPERTY(bool enclosingPainted READ enclosingPainted NOTIFY decisionChanged)
    Q_PROPERTY(QUrl wallpaperUrl READ wallpaperUrl NOTIFY wallpaperUrlChanged)
    Q_PROPERTY(vantorel::VNMaterialTheme material READ material NOTIFY decisionChanged)

public:
    explicit VNThemeHostItem(QQuickItem* parent = nullptr);

    bool wallpaper() const { return m_wallpaper; }
    void setWallpaper(bool wallpaper);
    QQuickItem* wallpaperLayer() const { return m_wallpaperLayer; }
    void setWallpaperLayer(QQuickItem* layer);
    /// What frosted surfaces blur when neither this host nor an enclosing one has a wallpaper
    /// (a sheet blurs the route beneath it).
    QQuickItem* fallbackBackdrop() const { return m_fallbackBackdrop; }
    void setFallbackBackdrop(QQuickItem* backdrop);
    QQuickItem* backdrop() const;

    VNHostDecision decision() const { return m_decision; }
    VNTheme theme() const { return m_decision.theme; }
    bool glassRenderable() const { return m_decision.glassRenderable; }
    bool laysWallpaper() const { return m_decision.laysWallpaper; }
    bool wallpaperPainted() const { return m_decision.wallpaperPainted; }
    bool enclosingPainted() const;
    QUrl wallpaperUrl() const;
    VNMaterialTheme material() const;

    /// Reports a pointer-down anywhere in the host, once per press however many items and
    /// hosts it passes through.
    void reportPointerDown(QPointerEvent& event);

signals:
    void wallpaperChanged();
    void backdropChanged();
    void decisionChanged();
    void wallpaperUrlChanged();

protected:
    // Presses on children are seen on their way down, presses on empty space arrive here;
    // neither is ever taken, so the control under the pointer works as if no host were there.
    bool childMouseEventFilter(QQuickItem* child, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void touchEvent(QTouchEvent* event) override;

private:
    void decide();

    bool m_wallpaper = true;
    QPointer<QQuickItem> m_wallpaperLayer;
    QPointer<QQuickItem> m_fallbackBackdrop;
    VNScopeFollower* m_enclosing;
    VNHostDecision m_decision;
};

} // namespace vantorel
