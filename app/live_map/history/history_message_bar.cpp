/*
 * Shows queued texts one at a time: a single-shot timer ends the current one through dismiss(),
 * which also starts the next.
 */
#include "live_map/history/history_message_bar.h"

#include "core/clock.h"

namespace vantorel {

HistoryMessageBar::HistoryMessageBar(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_timer(clock.createTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &Timer::timeout, this, &HistoryMessageBar::dismiss);
}

void HistoryMessageBar::show(const QString& text, bool replacing)
{
    if (replacing && m_shown) {
        // The replacement goes before whatever waits, as the one it hides did.
        m_waiting.prepend(text);
        // dismiss() takes the front of the queue: with A showing and B waiting, a replacing C
        // makes it C, B, and C shows next.
        dismiss();
        return;
    }
    if (m_shown) {
        m_waiting.append(text);
        return;
    }
    showNow(text);
}

void HistoryMessageBar::dismiss()
{
    if (!m_shown)
        return;
    m_timer->stop();
    if (!m_waiting.isEmpty()) {
        // `m_shown` stays true from one text to the next.
        showNow(m_waiting.takeFirst());
        return;
    }
    m_shown = false;
    m_text.clear();
    emit changed();
}

void HistoryMessageBar::clear()
{
    m_waiting.clear();
    dismiss();
}

void HistoryMessageBar::showNow(const QString& text)
{
    m_shown = true;
    m_text = text;
    m_timer->start(displayTime);
    emit changed();
}

} // namespace vantorel
