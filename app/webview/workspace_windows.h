#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <map>
#include <optional>

namespace vantorel {

/// Where the pointer is: on the screen, over which window, and where in it.
struct WorkspacePointerLocation
{
    QPointF screenPosition;
    std::optional<int> viewId;
    std::optional<QPointF> localPosition;
};

/// The workspace windows of the process. This host has one window only, so the registry is
/// never available: every tab stays in the main window (view 0), nothing is transferred or
/// located, and no other window is known, so content for one is refused.
class WorkspaceWindows : public QObject
{
    Q_OBJECT

public:
    static constexpr int primaryViewId = 0;

    static WorkspaceWindows& instance();

    bool available() const { return false; }
    bool isDisposed() const { return m_disposed; }

    /// Closes a secondary window; the main window and unknown windows are left alone.
    void close(int viewId);
    /// Content for a secondary window; there is none here, so any view id is an argument error.
    void setContent(int viewId, QObject* content);
    /// Prepares moving native content between windows: 0, as no other window exists.
    int prepareTransfer(int fromViewId, const std::optional<QRectF>& sourceRect, int toViewId) const;
    /// The window under the pointer; none while unavailable. A non-finite position is an
    /// argument error whatever the state.
    std::optional<WorkspacePointerLocation> locatePointer(QPointF globalPosition, int sourceViewId) const;
    /// The rects of the known windows by view id, for the saved workspace: none here.
    std::map<int, QRectF> captureGeometry() const { return {}; }
    void dispose();

signals:
    void changed();

private:
    using QObject::QObject;

    bool m_disposed = false;
};

} // namespace vantorel
