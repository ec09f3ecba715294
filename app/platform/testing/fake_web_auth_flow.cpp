/*
 * Plays a sign-in according to the mode last set: it returns the callback, throws, or suspends
 * until finish() or cancel() emits ended(). After that signal, an empty outcome_ means cancelled.
 */
#include "platform/testing/fake_web_auth_flow.h"

#include <QCoro/QCoroSignal>

namespace vantorel {

void FakeWebAuthFlow::respondWith(const QUrl& callback)
{
    mode_ = Mode::respond;
    callback_ = callback;
}

void FakeWebAuthFlow::failWith(const QString& message, PlatformException::Kind kind)
{
    mode_ = Mode::fail;
    message_ = message;
    kind_ = kind;
}

void FakeWebAuthFlow::waitForTest()
{
    mode_ = Mode::wait;
}

QCoro::Task<QUrl> FakeWebAuthFlow::authenticate(WebAuthRequest request)
{
    requests_ << request;
    // Emitted before the mode is read, so a directly connected slot can still choose the answer
    // for this request.
    emit started();
    if (mode_ == Mode::respond)
        co_return QUrl(callback_); // a copy: the fake answers every request alike
    if (mode_ == Mode::fail)
        throw PlatformException(message_, kind_);

    waiting_ = true;
    outcome_.reset();
    co_await qCoro(this, &FakeWebAuthFlow::ended);
    if (outcome_)
        co_return *outcome_;
    throw PlatformException(cancelledMessage(), PlatformException::Kind::cancelled);
}

void FakeWebAuthFlow::finish(const QUrl& callback)
{
    if (!waiting_)
        return;
    // Cleared before the signal, so a second finish() or cancel() is ignored, even one made by
    // code that the signal resumes.
    waiting_ = false;
    outcome_ = callback;
    emit ended();
}

void FakeWebAuthFlow::cancel()
{
    if (!waiting_)
        return;
    waiting_ = false;
    outcome_.reset();
    emit ended();
}

} // namespace vantorel
