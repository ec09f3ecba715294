#pragma once

#include "webview/ai_sidebar.h"
#include "webview/workspace_view_state.h"

#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The state a window's assistant surface binds to: where the assistant panel lies for the
/// width the view gives it (beside the panes, over them, or hidden but kept built), and the
/// answers to the panel's resize handle.
class AiSidebarSurfaceState : public WorkspaceViewState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int windowId READ windowId WRITE setWindowId NOTIFY inputsChanged)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY inputsChanged)
    Q_PROPERTY(bool visible READ isVisible NOTIFY surfaceChanged)
    Q_PROPERTY(bool push READ isPush NOTIFY surfaceChanged)
    Q_PROPERTY(bool retained READ retained NOTIFY surfaceChanged)
    Q_PROPERTY(double panelWidth READ panelWidth NOTIFY surfaceChanged)
    Q_PROPERTY(double slotWidth READ slotWidth NOTIFY surfaceChanged)
    Q_PROPERTY(double inset READ inset NOTIFY surfaceChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY surfaceChanged)
    /// "light", "dark" or "glass".
    Q_PROPERTY(QString theme READ theme NOTIFY surfaceChanged)
    Q_PROPERTY(QObject* panel READ panel NOTIFY surfaceChanged)
    /// What assistive technologies read: the width, and the widths a nudge gives.
    Q_PROPERTY(QString widthText READ widthText NOTIFY surfaceChanged)
    Q_PROPERTY(QString widerText READ widerText NOTIFY surfaceChanged)
    Q_PROPERTY(QString narrowerText READ narrowerText NOTIFY surfaceChanged)

public:
    static constexpr double nudgeStep = 24;

    explicit AiSidebarSurfaceState(QObject* parent = nullptr);

    int windowId() const { return m_windowId; }
    void setWindowId(int windowId);
    double availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(double width);

    const AiSidebarGeometry& geometry() const { return m_geometry; }
    bool isVisible() const { return m_geometry.visible; }
    bool isPush() const { return m_geometry.push; }
    bool retained() const { return m_retained; }
    double panelWidth() const { return m_geometry.width; }
    double slotWidth() const { return m_geometry.visible ? m_geometry.width : m_liveWidth; }
    double inset() const { return m_geometry.inset; }
    bool dragging() const { return m_dragging; }
    QString theme() const { return m_theme; }
    QObject* panel() const;
    QString widthText() const;
    QString widerText() const;
    QString narrowerText() const;

    Q_INVOKABLE void dragStarted();
    /// The pointer at `x` in the surface's own coordinates.
    Q_INVOKABLE void dragMoved(double x);
    Q_INVOKABLE void dragEnded();
    Q_INVOKABLE void nudge(double step);
    Q_INVOKABLE void resetWidth();

signals:
    void surfaceChanged();

private:
    void refresh() override;

    int m_windowId = 0;
    double m_availableWidth = 0;
    bool m_retained = false;
    bool m_dragging = false;
    double m_liveWidth = AiSidebarPreferences::defaultWidth;
    QString m_theme = QStringLiteral("light");
    AiSidebarGeometry m_geometry;
};

} // namespace vantorel
