#pragma once

#include "platform/platform_exception.h"
#include "platform/web_auth_flow.h"

#include <QList>
#include <QObject>

#include <coroutine>
#include <optional>

namespace vantorel {

/// A sign-in flow for tests: records each request and answers with a prepared callback
/// address or failure, or waits until the test finishes or cancels it.
class FakeWebAuthFlow : public QObject, public WebAuthFlow
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~FakeWebAuthFlow() override;

    QCoro::Task<QUrl> authenticate(WebAuthRequest request) override;

    /// The next flows complete with `callback` at once.
    void respondWith(const QUrl& callback);
    /// The next flows fail at once with `message` and `kind`.
    void failWith(const QString& message, PlatformException::Kind kind);
    /// The next flows wait for finish() or cancel().
    void waitForTest();

    /// Ends the waiting flow with `callback`.
    void finish(const QUrl& callback);
    /// Ends the waiting flow as if its window was closed.
    void cancel();

    QList<WebAuthRequest> requests() const { return m_requests; }
    bool isWaiting() const { return m_waiting; }

signals:
    void started();
    void ended();

private:
    enum class Mode {
        respond,
        fail,
        wait
    };

    void end();
    void resume();

    Mode m_mode = Mode::wait;
    QUrl m_callback;
    QString m_message;
    PlatformException::Kind m_kind = PlatformException::Kind::failed;
    QList<WebAuthRequest> m_requests;
    bool m_waiting = false;
    std::optional<QUrl> m_outcome;
    std::coroutine_handle<> m_waiter;
};

} // namespace vantorel
