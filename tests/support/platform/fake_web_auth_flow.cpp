#include "support/platform/fake_web_auth_flow.h"

#include <QCoro/QCoroSignal>

namespace vantorel {

void FakeWebAuthFlow::respondWith(const QUrl& callback)
{
    m_mode = Mode::respond;
    m_callback = callback;
}

void FakeWebAuthFlow::failWith(const QString& message, PlatformException::Kind kind)
{
    m_mode = Mode::fail;
    m_message = message;
    m_kind = kind;
}

void FakeWebAuthFlow::waitForTest()
{
    m_mode = Mode::wait;
}

QCoro::Task<QUrl> FakeWebAuthFlow::authenticate(WebAuthRequest request)
{
    m_requests << request;
    emit started();
    if (m_mode == Mode::respond)
        co_return QUrl(m_callback); // a copy: the fake answers every request alike
    if (m_mode == Mode::fail)
        throw PlatformException(m_message, m_kind);

    m_waiting = true;
    m_outcome.reset();
    co_await qCoro(this, &FakeWebAuthFlow::ended);
    if (m_outcome)
        co_return *m_outcome;
    throw PlatformException(cancelledMessage(), PlatformException::Kind::cancelled);
}

void FakeWebAuthFlow::finish(const QUrl& callback)
{
    if (!m_waiting)
        return;
    m_waiting = false;
    m_outcome = callback;
    emit ended();
}

void FakeWebAuthFlow::cancel()
{
    if (!m_waiting)
        return;
    m_waiting = false;
    m_outcome.reset();
    emit ended();
}

} // namespace vantorel
