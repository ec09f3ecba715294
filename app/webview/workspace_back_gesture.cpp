/*
 * Judges a finished drag by its offset from the press point and its final speed, and runs the back
 * command when it counts as an inward swipe. Press and move only record; release decides. While a
 * command is awaited the busy flag stays set, and drags released meanwhile are dropped.
 */
#include "webview/workspace_back_gesture.h"

#include <cmath>

namespace vantorel {

namespace workspace_back_gesture {

QRectF stripRect(QSizeF size, bool rightToLeft)
{
    // A wrapper narrower than the strip, say 12 wide, gets a strip of 12, so it never sticks out.
    const double width = std::min(edgeWidth, size.width());
    return QRectF(rightToLeft ? size.width() - width : 0, 0, width, size.height());
}

bool goesBack(QPointF delta, double velocityX, bool rightToLeft)
{
    const double sign = rightToLeft ? -1 : 1;
    const double dx = delta.x() * sign;
    const double dy = std::abs(delta.y());
    // An infinite or NaN speed counts as 0, leaving only the long swipe able to go back.
    const double v = (std::isfinite(velocityX) ? velocityX : 0) * sign;
    // With 30 across and 10 down, a speed of 700 goes back and 500 does not; 80 across and 80 down
    // never does.
    return dx > dy && (dx >= longSwipe || (dx >= shortSwipe && v >= flingSpeed));
}

} // namespace workspace_back_gesture

WorkspaceBackGestureState::WorkspaceBackGestureState(QObject* parent)
    : QObject(parent)
{ }

WorkspaceBackGestureState::~WorkspaceBackGestureState()
{
    *m_alive = false;
}

void WorkspaceBackGestureState::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Forgets a drag in progress, so enabling again before its release cannot complete it.
    if (!enabled)
        cancel();
    emit enabledChanged();
}

void WorkspaceBackGestureState::setRightToLeft(bool rightToLeft)
{
    if (rightToLeft == m_rightToLeft)
        return;
    m_rightToLeft = rightToLeft;
    emit rightToLeftChanged();
}

void WorkspaceBackGestureState::press(QPointF position)
{
    m_start = position;
    m_delta = {};
}

void WorkspaceBackGestureState::move(QPointF position)
{
    if (m_start)
        m_delta = position - *m_start;
}

void WorkspaceBackGestureState::cancel()
{
    m_start.reset();
    m_delta = {};
}

void WorkspaceBackGestureState::release(double velocityX)
{
    if (!m_start)
        return;
    // Copied first, because cancel() zeroes m_delta.
    const QPointF delta = m_delta;
    cancel();
    if (!m_enabled || m_busy || !workspace_back_gesture::goesBack(delta, velocityX, m_rightToLeft))
        return;
    goBack();
}

QCoro::Task<> WorkspaceBackGestureState::goBack()
{
    // This copy lives in the coroutine, so the flag stays readable after the object is destroyed
    // during the await.
    const std::shared_ptr<bool> alive = m_alive;
    m_busy = true;
    emit busyChanged();
    // Cleared also when the command fails; the failure is the command's to report.
    struct ClearBusy
    {
        WorkspaceBackGestureState* self;
        std::shared_ptr<bool> alive;
        ~ClearBusy()
        {
            if (*alive) {
                self->m_busy = false;
                emit self->busyChanged();
            }
        }
    } clear{this, alive};
    if (m_onBack) {
        QCoro::Task<> going = m_onBack();
        co_await std::move(going);
    }
}

} // namespace vantorel
