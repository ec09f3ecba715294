#pragma once

#include "core/one_shot.h"
#include "platform/web_auth_flow.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <deque>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickWebEngineProfile;
class QWebEngineCertificateError;
class QWebEngineNavigationRequest;
class QWebEngineLoadingInfo;

namespace vantorel {

class Clock;

/// The sign-in window: a web view in a window of its own over an off-the-record profile
/// (for an ephemeral request), which ends on the callback navigation, on close or Escape, on a
/// sign-in page that does not load, or on its time-out. One flow at a time; the flow object must outlive the flow it runs.
class WebEngineAuthFlow : public QObject, public WebAuthFlow
{
    Q_OBJECT

public:
    explicit WebEngineAuthFlow(Clock& clock, QObject* parent = nullptr);
    ~WebEngineAuthFlow() override;

    QCoro::Task<QUrl> authenticate(WebAuthRequest request) override;

    /// The window of the running flow, or null.
    QQuickWindow* window() const { return m_window; }
    /// True while the last flow's window, engine or profile has not yet gone.
    bool isReleasing() const { return !m_leaving.empty(); }

signals:
    /// The window of a new flow is on screen.
    void windowOpened(QQuickWindow* window);
    /// The last piece of a finished flow's window has gone.
    void released();

private slots:
    void onNavigationRequested(QWebEngineNavigationRequest* request);
    void onCertificateError(const QWebEngineCertificateError& error);
    void onLoadingChanged(const QWebEngineLoadingInfo& info);

private:
    class SchemeHandler;
    /// How the window's wait ended.
    enum class WaitEnd {
        callback,
        closed,
        timedOut
    };

    void complete(const QUrl& callback);
    void failLoad(const QWebEngineLoadingInfo& info);
    void tearDown();
    void leaveInOrder();
    void releaseNext();

    Clock& m_clock;
    WebAuthRequest m_request;
    bool m_running = false;
    bool m_closing = false;
    std::optional<QUrl> m_callback;
    std::optional<QString> m_loadFailure;
    std::optional<OneShot<WaitEnd>> m_wait;
    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickWebEngineProfile> m_ownProfile;
    // What a finished flow still has to let go of, in the order it goes.
    std::deque<QPointer<QObject>> m_leaving;
    std::unique_ptr<SchemeHandler> m_schemeHandler;
};

} // namespace vantorel
