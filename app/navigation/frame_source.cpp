/*
 * Runs queued callbacks once a frame has been shown. PostFrameCallbacks stores them and asks its
 * source for a frame, and the source's frameDone starts runPending(); the window source relays
 * real swaps, the manual one fires on demand.
 */
#include "navigation/frame_source.h"

#include <stdexcept>

namespace vantorel {

WindowFrameSource::WindowFrameSource(QObject* parent)
    : FrameSource(parent)
{ }

void WindowFrameSource::setWindow(QQuickWindow* window)
{
    if (m_window == window)
        return;
    disconnect(m_connection);
    m_window = window;
    if (window) {
        // frameSwapped may come from the render thread; callbacks belong on the UI thread.
        m_connection =
            connect(window, &QQuickWindow::frameSwapped, this, &FrameSource::frameDone, Qt::QueuedConnection);
    }
}

void WindowFrameSource::requestFrame()
{
    if (m_window)
        m_window->update();
}

void ManualFrameSource::deliverFrame()
{
    // Cleared first, so a request made by a callback during delivery stays recorded.
    m_requested = false;
    emit frameDone();
}

PostFrameCallbacks::PostFrameCallbacks(QObject* parent)
    : QObject(parent)
{ }

void PostFrameCallbacks::setFrameSource(FrameSource* source)
{
    if (m_source == source)
        return;
    disconnect(m_connection);
    m_source = source;
    if (source) {
        m_connection = connect(source, &FrameSource::frameDone, this, &PostFrameCallbacks::runPending);
        // Callbacks added before there was a source have asked nobody for a frame yet.
        if (!m_pending.empty())
            source->requestFrame();
    }
}

void PostFrameCallbacks::add(QObject* context, std::function<void()> callback)
{
    if (!callback)
        throw std::invalid_argument("PostFrameCallbacks::add needs a callback");
    // hadContext tells a context that was deleted, whose callback is dropped, from one that was
    // never given.
    m_pending.push_back(Pending{context, context != nullptr, std::move(callback)});
    if (m_source)
        m_source->requestFrame();
}

void PostFrameCallbacks::runPending()
{
    std::vector<Pending> due;
    // Swapping empties m_pending, so callbacks added during the loop wait for the next frame and
    // cannot disturb the iteration.
    due.swap(m_pending);
    for (Pending& pending : due) {
        if (pending.hadContext && !pending.context)
            continue;
        pending.callback();
    }
    if (!m_pending.empty() && m_source)
        m_source->requestFrame();
}

} // namespace vantorel
