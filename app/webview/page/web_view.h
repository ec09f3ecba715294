#pragma once

#include "core/json.h"
#include "webview/page/page_scripts.h"
#include "webview/page/web_session_settings.h"
#include "webview/web_page_host.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>

#include <memory>
#include <optional>

class QQuickItem;

namespace vantorel {

/// One navigation the web view asks about. The answer is given before the handler returns;
/// allowed unless cancel() is called.
class WebNavigation
{
public:
    enum class Kind {
        Link,
        Typed,
        Form,
        BackForward,
        Reload,
        Redirect,
        Other
    };

    WebNavigation(QUrl url, bool mainFrame, Kind kind, bool userStarted)
        : m_url(std::move(url))
        , m_mainFrame(mainFrame)
        , m_kind(kind)
        , m_userStarted(userStarted)
    { }

    const QUrl& url() const { return m_url; }
    bool isMainFrame() const { return m_mainFrame; }
    Kind kind() const { return m_kind; }
    /// The person started it (a link or form, or the redirects that followed one), as opposed
    /// to a script or a server.
    bool isUserStarted() const { return m_userStarted; }

    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }

private:
    QUrl m_url;
    bool m_mainFrame;
    Kind m_kind;
    bool m_userStarted;
    bool m_cancelled = false;
};

/// Features a page may ask permission for.
enum class WebPermission {
    Notifications,
    Geolocation,
    Microphone,
    Camera,
    CameraAndMicrophone,
    ScreenCapture,
    ScreenAndAudioCapture,
    MouseLock,
    Unknown
};

/// A page's request for a new window, as the web view reports it.
struct WebWindowRequest
{
    std::optional<QUrl> url;
    bool userStarted = false;
};

/// A page's alert, confirm or prompt, as the web view reports it. A handler that shows it
/// claims it before returning and answers it later, once; an unclaimed one is left to the
/// engine, and a claimed one dropped without an answer is cancelled.
class WebScriptDialog
{
public:
    enum class Kind {
        Alert,
        Confirm,
        Prompt,
        BeforeUnload
    };
    using Answer = std::function<void(bool accepted, const QString& text)>;

    WebScriptDialog(Kind kind, QString message, QString defaultText, Answer answer)
        : m_kind(kind)
        , m_message(std::move(message))
        , m_defaultText(std::move(defaultText))
        , m_answer(std::move(answer))
    { }
    ~WebScriptDialog()
    {
        if (m_claimed)
            reject();
    }
    WebScriptDialog(const WebScriptDialog&) = delete;
    WebScriptDialog& operator=(const WebScriptDialog&) = delete;

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    const QString& defaultText() const { return m_defaultText; }
    void claim() { m_claimed = true; }
    bool isClaimed() const { return m_claimed; }
    bool isAnswered() const { return !m_answer; }

    /// Accepts, with the entered text for a prompt.
    void accept(const QString& text = {}) { answer(true, text); }
    void reject() { answer(false, {}); }

private:
    void answer(bool accepted, const QString& text)
    {
        if (Answer once = std::exchange(m_answer, {}))
            once(accepted, text);
    }

    Kind m_kind;
    QString m_message;
    QString m_defaultText;
    Answer m_answer;
    bool m_claimed = false;
};

/// How the web view was set up: its session's settings and its document-start scripts.
struct WebViewSetup
{
    WebSessionSettings settings;
    /// Runs in this order at document start, in the main frame only.
    QList<page_scripts::DocumentStartScript> scripts;
    /// Whether pages may call the app's handlers.
    bool bridge = true;
};

/// The embedded web view as the page host drives it: loads, history, scripts, the app's bridge
/// and the page's events in the order the page host handles them. The real one is a Qt
/// WebEngine view; tests use a scripted one.
class WebView : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// A plain GET of `address`; `noCache` reloads ignoring cached data.
    virtual void load(const QUrl& address, bool noCache) = 0;
    /// A first request other than a plain GET.
    virtual void loadRequest(const WebPageRequest& request) = 0;
    virtual void reload() = 0;
    virtual bool canGoBack() const = 0;
    virtual void goBack() = 0;
    /// The address of the document shown, or an empty address.
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;
    /// Runs `script` in the page's world and gives its completion value (null for none).
    /// Throws WebPageScriptException when the view goes away first.
    virtual QCoro::Task<Json> runScript(QString script) = 0;
    /// Answers the page's handler call `callId`.
    virtual void answer(int callId, bool ok, const Json& value) = 0;
    /// Whether a page may use `permission`; the answer is given at once.
    virtual void answerPermission(const QUrl& origin, WebPermission permission, bool granted) = 0;
    /// The visual item, for the page host's view.
    virtual QQuickItem* item() const = 0;
    /// The page host listens now: a navigation held back until then goes ahead.
    virtual void attach() { }

signals:
    /// Decide synchronously: cancel() or let it go.
    void navigationRequested(vantorel::WebNavigation* navigation);
    void loadStarted(const QUrl& url);
    /// The main document's HTTP status, reported before its load stop.
    void mainDocumentStatus(const QUrl& url, int status);
    /// The main document answered 400 or more (only the main document's status is known).
    void httpError(const QUrl& url, int status);
    void loadStopped(const QUrl& url);
    /// The main document could not be loaded: `type` names the failure, `description` is the
    /// engine's sentence.
    void loadError(const QUrl& url, const QString& type, const QString& description);
    void progressChanged(int progress);
    /// The document was committed at `url`.
    void pageCommitted(const QUrl& url);
    /// The history changed, with or without a new document (single-page applications).
    void historyUpdated(const QUrl& url);
    void titleChanged(const QString& title);
    /// The main document's HTTP method, as the request was sent.
    void mainDocumentMethod(const QUrl& url, const QString& method);
    void windowRequested(const vantorel::WebWindowRequest& request);
    void closeRequested();
    /// The page opened a JavaScript dialog; claim it to show it yourself.
    void scriptDialogRequested(std::shared_ptr<vantorel::WebScriptDialog> dialog);
    void focused();
    void permissionRequested(const QUrl& origin, vantorel::WebPermission permission);
    /// The page called a handler of the app; answer with answer(callId, …).
    void handlerCalled(int callId, const QString& name, const vantorel::Json& arguments);
    /// An asynchronous evaluation settled.
    void scriptSettled(const QString& nonce, bool ok, const vantorel::Json& value);
};

} // namespace vantorel
