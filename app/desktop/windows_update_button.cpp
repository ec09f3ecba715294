/*
 * Puts two questions to the update lifecycle, each in a coroutine that nobody awaits. start() asks
 * whether to show the button, and press() asks for a check, whose failure shows a message until
 * the timer clears it. Each coroutine keeps its own copy of the alive flag, because the button can
 * be destroyed before the answer comes.
 */
#include "desktop/windows_update_button.h"

#include "core/clock.h"
#include "desktop/windows_update_lifecycle.h"

namespace vantorel {

const QString WindowsUpdateButtonState::failureMessage = QStringLiteral("The update check could not be started.");

WindowsUpdateButtonState::WindowsUpdateButtonState(QObject* parent)
    : WindowsUpdateButtonState(WindowsUpdateLifecycle::instance(), Clock::system(), parent)
{ }

WindowsUpdateButtonState::WindowsUpdateButtonState(WindowsUpdateLifecycle& lifecycle, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_lifecycle(lifecycle)
    , m_clock(clock)
    , m_messageTimer(clock.createTimer(this))
{
    m_messageTimer->setSingleShot(true);
    connect(m_messageTimer, &Timer::timeout, this, [this] {
        m_message.clear();
        emit messageChanged();
    });
}

WindowsUpdateButtonState::~WindowsUpdateButtonState()
{
    *m_alive = false;
}

void WindowsUpdateButtonState::start()
{
    if (m_started)
        return;
    // Set before the question goes out, so a second start() during the wait does not ask again.
    m_started = true;
    askAvailability();
}

QCoro::Task<> WindowsUpdateButtonState::askAvailability()
{
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<bool> asking = m_lifecycle.isAvailable();
    const bool available = co_await std::move(asking);
    // The flag is tested first, since m_shown may no longer exist.
    if (!*alive || available == m_shown)
        co_return;
    m_shown = available;
    emit shownChanged();
}

void WindowsUpdateButtonState::press()
{
    checkForUpdates();
}

// A check that starts leaves an earlier failure message to its timer.
QCoro::Task<> WindowsUpdateButtonState::checkForUpdates()
{
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<bool> asking = m_lifecycle.checkForUpdates();
    const bool started = co_await std::move(asking);
    // A button that went away meanwhile tells nobody.
    if (!*alive || started)
        co_return;
    showMessage();
}

void WindowsUpdateButtonState::showMessage()
{
    m_message = failureMessage;
    emit messageChanged();
    m_messageTimer->start(messageDuration);
}

} // namespace vantorel
