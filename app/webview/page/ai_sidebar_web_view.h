#pragma once

#include "core/json.h"
#include "webview/ai_sidebar.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QQuickItem;

namespace vantorel {

class Clock;
class Timer;
class WebNavigation;
class WebScriptDialog;
class WebView;
class WebViewProvider;
struct WebWindowRequest;

/// One state report of the assistant page, validated.
struct AiSidebarBridgeSnapshot
{
    bool ready = false;
    bool available = false;
    bool open = false;
    bool docked = false;
    std::optional<double> savedWidth;
    bool reviewExpanded = false;
    QString agent;
    QString documentId;
    QString url;

    /// The report a page sent; the empty report when it is not a valid one.
    static AiSidebarBridgeSnapshot fromMessage(const Json& message);

    friend bool operator==(const AiSidebarBridgeSnapshot&, const AiSidebarBridgeSnapshot&) = default;
};

/// The assistant panel: a second web view on the primary web session showing the platform's
/// assistant page, reduced by its page script to the chat panel. It validates what the page
/// reports against the current document's token, keeps the page's docked state in step with
/// the workspace, falls back to the apps page once when the assistant page is missing, and
/// shows a status view while loading, after a failure or when the account has no assistant.
class AiSidebarWebViewState : public AiSidebarPanel
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem* webItem READ webItem NOTIFY changed)
    Q_PROPERTY(bool statusShown READ statusShown NOTIFY changed)
    /// "loading", "error" or "notEnabled".
    Q_PROPERTY(QString statusBody READ statusBody NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorTextForView NOTIFY changed)
    Q_PROPERTY(bool dockButton READ hasDockButton CONSTANT)
    Q_PROPERTY(bool docked READ isPushMode NOTIFY changed)
    /// The page's dialog on show: "confirm", "prompt" or empty.
    Q_PROPERTY(QString dialogKind READ dialogKind NOTIFY changed)
    Q_PROPERTY(QString dialogMessage READ dialogMessage NOTIFY changed)
    Q_PROPERTY(QString dialogDefaultText READ dialogDefaultText NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds loadTimeout{20000};

    /// `views` makes the web view on the primary session; `clock` times the load.
    AiSidebarWebViewState(WebViewProvider& views, Clock& clock, QString appVersion, AiSidebarInputs inputs,
                          AiSidebarCallbacks callbacks, QObject* parent = nullptr);
    ~AiSidebarWebViewState() override;

    void setInputs(const AiSidebarInputs& inputs) override;
    const AiSidebarInputs& inputs() const override { return m_inputs; }

    void open();
    void hide();
    void setDocked(bool docked);
    void setWidth(double width) override;
    /// Loads the page again, for "Try again" and a new agent.
    Q_INVOKABLE void reload();
    /// The header's close button.
    Q_INVOKABLE void close();
    /// The header's dock button.
    Q_INVOKABLE void toggleDocked();
    void dispose() override;

    QUrl hostUrl() const;
    QString userAgent() const { return m_userAgent.value_or(QString()); }
    QString documentToken() const { return m_documentToken; }
    const AiSidebarBridgeSnapshot& lastReport() const { return m_lastReport; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> errorText() const { return m_errorText; }
    bool isAppsFallback() const { return m_appsFallback; }
    WebView* view() const { return m_view.get(); }

    QQuickItem* webItem() const;
    bool statusShown() const;
    QString statusBody() const;
    QString errorTextForView() const { return m_errorText.value_or(QString()); }
    bool hasDockButton() const { return bool(m_callbacks.onToggleDocked); }
    bool isPushMode() const { return m_inputs.mode == AiSidebarMode::Push; }

    static bool isLoginPath(const QUrl& url);

    QString dialogKind() const;
    /// The page's message, or "Continue?" for a confirm and "Edit" for a prompt without one.
    QString dialogMessage() const;
    QString dialogDefaultText() const;
    /// "OK" or "Save" (`accepted`, with the field's text for a prompt), or "Cancel".
    Q_INVOKABLE void answerDialog(bool accepted, const QString& text = {});
    /// Closed without a choice: the page's request is cancelled.
    Q_INVOKABLE void dismissDialog() { answerDialog(false); }

signals:
    void changed();

private:
    void createView();
    void onNavigation(WebNavigation* navigation);
    void onWindowRequested(const WebWindowRequest& request);
    void onLoadStarted(const QUrl& url);
    void onLoadStopped(const QUrl& url);
    void onProgress(int progress);
    void onHttpError(const QUrl& url, int status);
    void onLoadError();
    void onHandlerCalled(int callId, const QString& name, const Json& arguments);
    void onScriptDialog(const std::shared_ptr<WebScriptDialog>& dialog);
    bool onBridgeChanged(const Json& arguments);
    bool onBridgeEvent(const Json& arguments);
    bool onBridgeOpenLink(const Json& arguments);
    bool isAllowedSidebarUrl(const QUrl& url) const;
    /// A platform link with "ai_chat" in its query, which the panel opens itself.
    static bool isPanelLink(const QUrl& url);
    void loadInPanel(const QUrl& url);
    /// Hands a link to the workspace; one off the platform only when a person started it.
    void openLink(const QUrl& url, bool userStarted);
    void armLoadTimeout();
    void cancelLoadTimeout();
    void fail(QString sentence);
    void newDocument();
    QCoro::Task<> probeAlreadyLoadedDocument();
    QCoro::Task<> installAndConfigure();
    QCoro::Task<> configureBridge();
    /// Runs one call on the page object, ignoring its result and errors.
    QCoro::Task<> callPage(QString call);
    void syncTheme();

    WebViewProvider& m_views;
    Clock& m_clock;
    QString m_appVersion;
    AiSidebarInputs m_inputs;
    AiSidebarCallbacks m_callbacks;
    std::unique_ptr<WebView> m_view;
    std::shared_ptr<WebScriptDialog> m_dialog;
    Timer* m_loadTimer = nullptr;
    QString m_documentToken;
    AiSidebarBridgeSnapshot m_lastReport;
    bool m_mounted = true;
    bool m_loading = true;
    bool m_documentLoaded = false;
    bool m_dockRequested = false;
    bool m_dockSynced = false;
    bool m_appsFallback = false;
    QString m_requestedAgent;
    std::optional<QString> m_errorText;
    std::optional<QString> m_userAgent;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vantorel
