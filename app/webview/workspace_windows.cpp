/*
 * Answers workspace window requests on a host with a single window: closing does nothing, a
 * transfer is always 0 and a valid pointer position finds no window. Bad arguments still throw.
 */
#include "webview/workspace_windows.h"

#include <cmath>
#include <stdexcept>

namespace vantorel {

WorkspaceWindows& WorkspaceWindows::instance()
{
    // Created on first use and never deleted, so it stays valid for callers that run during static
    // destruction.
    static WorkspaceWindows* windows = new WorkspaceWindows();
    return *windows;
}

void WorkspaceWindows::close(int viewId)
{
    // The main window is the app's; no secondary window is ever opened on this host.
    Q_UNUSED(viewId)
}

void WorkspaceWindows::setContent(int viewId, QObject* content)
{
    Q_UNUSED(content)
    if (m_disposed)
        return;
    // Reached for every view id, the primary 0 included, until dispose() has run; after that the
    // call is ignored silently.
    throw std::invalid_argument("Unknown detached window (viewId " + std::to_string(viewId) + ")");
}

int WorkspaceWindows::prepareTransfer(int fromViewId, const std::optional<QRectF>& sourceRect, int toViewId) const
{
    Q_UNUSED(fromViewId)
    Q_UNUSED(sourceRect)
    Q_UNUSED(toViewId)
    return 0;
}

std::optional<WorkspacePointerLocation> WorkspaceWindows::locatePointer(QPointF globalPosition, int sourceViewId) const
{
    Q_UNUSED(sourceViewId)
    if (!std::isfinite(globalPosition.x()) || !std::isfinite(globalPosition.y()))
        throw std::invalid_argument("sourcePosition must be finite");
    return std::nullopt;
}

void WorkspaceWindows::dispose()
{
    // Nothing here resets the flag, so disposal is final for the process.
    m_disposed = true;
}

} // namespace vantorel
