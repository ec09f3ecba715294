/*
 * Records when a press, touch or key last landed on one item, by filtering the events of the
 * window that holds it. The filter moves along when the item changes windows. Each hit writes a
 * time and a flag, which recentlyUsed() reads until consume() clears the flag; events are only
 * observed and always passed on.
 */
#include "webview/page/user_input_watch.h"

#include "core/clock.h"

#include <QKeyEvent>
#include <QPointerEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace vantorel {

UserInputWatch::UserInputWatch(QQuickItem& item, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_item(&item)
    , m_clock(clock)
{
    connect(&item, &QQuickItem::windowChanged, this, &UserInputWatch::watchWindow);
    watchWindow(item.window());
}

void UserInputWatch::watchWindow(QQuickWindow* window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool UserInputWatch::recentlyUsed() const
{
    // The limit is inclusive: a click at 1000 ms still counts at 6000 ms and no longer at 6001 ms.
    return m_used && m_clock.monotonicMs() - m_lastUseMs <= gestureWindow.count();
}

void UserInputWatch::consume()
{
    m_used = false;
}

bool UserInputWatch::landsOnItem(QEvent* event) const
{
    if (!m_item || !m_item->isVisible() || !m_item->isEnabled())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd: {
        auto* pointer = static_cast<QPointerEvent*>(event);
        if (pointer->pointCount() == 0)
            return false;
        // The filter sits on the window, so the point arrives in scene coordinates; for a touch
        // with several points only the first one decides.
        const QPointF local = m_item->mapFromScene(pointer->point(0).scenePosition());
        return m_item->contains(local);
    }
    case QEvent::KeyPress: {
        // Keys go to the focused item: the engine's own input item sits inside the view.
        const QQuickItem* focused = m_window ? m_window->activeFocusItem() : nullptr;
        return focused && (focused == m_item || m_item->isAncestorOf(focused));
    }
    default:
        return false;
    }
}

bool UserInputWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && landsOnItem(event)) {
        m_lastUseMs = m_clock.monotonicMs();
        m_used = true;
    }
    return false;
}

} // namespace vantorel
