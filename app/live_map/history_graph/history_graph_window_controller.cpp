/*
 * Keeps the visible window of one loaded range, with a bounded list of committed windows and an
 * index into it for undo and redo. Commits go through setWindow(), which constrains the window,
 * ends a gesture and appends a step. A drag runs beginGesture(), previewWindow() for each move,
 * then commitGesture() or cancelGesture(); until then the preview only masks the committed window.
 */
#include "live_map/history_graph/history_graph_window_controller.h"

#include <algorithm>

namespace vantorel {

// The full window is the first step, so the list is never empty and m_index always names an entry.
HistoryGraphWindowController::HistoryGraphWindowController(HistoryGraphWindow fullWindow, QObject* parent)
    : QObject(parent)
    , m_full(fullWindow)
    , m_history{fullWindow}
{ }

HistoryGraphWindow HistoryGraphWindowController::window() const
{
    return m_preview ? *m_preview : m_history[m_index];
}

qint64 HistoryGraphWindowController::minimumSpanMicroseconds() const
{
    return std::min(m_full.span(), minimumSpan);
}

// With a full window of 0 to 10 s, 9.8 to 10 s grows to 1 s, would end at 10.8 s, and so slides
// back to 9 to 10 s.
HistoryGraphWindow HistoryGraphWindowController::constrained(HistoryGraphWindow window) const
{
    const qint64 span = std::clamp(window.span(), minimumSpanMicroseconds(), m_full.span());
    HistoryTimeUs start = std::max(window.start, m_full.start);
    if (start + span > m_full.end)
        start = m_full.end - span;
    return {start, start + span};
}

void HistoryGraphWindowController::setWindow(HistoryGraphWindow window)
{
    const HistoryGraphWindow w = constrained(window);
    const bool hadPreview = m_preview.has_value();
    m_preview.reset();
    m_gestureActive = false;
    if (w == m_history[m_index]) {
        // Dropping the preview can change what window() returns even though no step is added.
        if (hadPreview)
            emit changed();
        return;
    }
    // A new step drops the redo branch.
    m_history.resize(m_index + 1);
    m_history.append(w);
    if (m_history.size() > historyLimit)
        m_history.removeFirst();
    // Taken from the size because removeFirst() shifts the entries down once the limit is passed.
    m_index = m_history.size() - 1;
    emit changed();
}

void HistoryGraphWindowController::previewWindow(HistoryGraphWindow window)
{
    if (!m_gestureActive) {
        setWindow(window);
        return;
    }
    const HistoryGraphWindow w = constrained(window);
    if (w == this->window())
        return;
    m_preview = w;
    emit changed();
}

void HistoryGraphWindowController::beginGesture()
{
    m_gestureActive = true;
    m_preview.reset();
}

void HistoryGraphWindowController::commitGesture()
{
    const HistoryGraphWindow shown = window();
    m_gestureActive = false;
    setWindow(shown);
}

void HistoryGraphWindowController::cancelGesture()
{
    m_gestureActive = false;
    if (!m_preview)
        return;
    m_preview.reset();
    emit changed();
}

// A running preview is dropped and the step back is still taken; at the first step only the
// preview goes.
void HistoryGraphWindowController::back()
{
    const bool hadPreview = m_preview.has_value();
    m_gestureActive = false;
    m_preview.reset();
    if (m_index > 0) {
        --m_index;
        emit changed();
    } else if (hadPreview) {
        emit changed();
    }
}

void HistoryGraphWindowController::forward()
{
    const bool hadPreview = m_preview.has_value();
    m_gestureActive = false;
    m_preview.reset();
    if (m_index + 1 < m_history.size()) {
        ++m_index;
        emit changed();
    } else if (hadPreview) {
        emit changed();
    }
}

void HistoryGraphWindowController::reset()
{
    setWindow(m_full);
}

} // namespace vantorel
