#include "support/platform/fake_web_auth_flow.h"

#include <utility>

namespace vantorel {

namespace {

struct Ending
{
    std::coroutine_handle<>& waiter;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { waiter = handle; }
    void await_resume() const noexcept { }
};

} // namespace

FakeWebAuthFlow::~FakeWebAuthFlow()
{
    // A flow still waiting ends as a closed window would, now: no event reaches a fake that has
    // gone, and a suspended flow would outlive it.
    cancel();
    resume();
}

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
    co_await Ending{m_waiter};
    if (m_outcome)
        co_return QUrl(*m_outcome);
    throw PlatformException(cancelledMessage(), PlatformException::Kind::cancelled);
}

void FakeWebAuthFlow::finish(const QUrl& callback)
{
    if (!m_waiting)
        return;
    m_waiting = false;
    m_outcome = callback;
    end();
}

void FakeWebAuthFlow::cancel()
{
    if (!m_waiting)
        return;
    m_waiting = false;
    m_outcome.reset();
    end();
}

void FakeWebAuthFlow::end()
{
    emit ended();
    // The flow goes on from the event loop, as a window's would; see the destructor.
    QMetaObject::invokeMethod(
        this, [this] { resume(); }, Qt::QueuedConnection);
}

void FakeWebAuthFlow::resume()
{
    if (std::coroutine_handle<> waiter = std::exchange(m_waiter, {}))
        waiter.resume();
}

} // namespace vantorel
