#include "navigation/message_bar_host.h"

namespace vantorel {

MessageBarHost::MessageBarHost(QObject* parent)
    : MessageBarHost(QtDelayScheduler::shared(), parent)
{ }

MessageBarHost::MessageBarHost(DelayScheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_scheduler(&scheduler)
{ }

void MessageBarHost::show(const QString& text, bool persistent)
{
    m_text = text;
    m_shown = true;
    m_persistent = persistent;
    const int serial = ++m_serial;
    emit changed();
    if (!persistent) {
        // Only this message's own time hides it; a later message has a serial of its own.
        m_scheduler->schedule(this, displayTime, [this, serial] {
            if (m_serial == serial)
                hide();
        });
    }
}

void MessageBarHost::hide()
{
    if (!m_shown)
        return;
    m_shown = false;
    emit changed();
}

} // namespace vantorel
