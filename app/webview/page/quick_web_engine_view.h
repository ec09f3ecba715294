#pragma once

#include "core/one_shot.h"
#include "webview/page/web_view.h"

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>

#include <map>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickWebEngineProfile;
class QWebEngineCertificateError;
class QWebEngineLoadingInfo;
class QWebEngineNavigationRequest;
class QWebEngineNewWindowRequest;

namespace vantorel {

class Clock;
class MainFrameRequests;
class UserInputWatch;

/// The object pages reach over the web channel: calls of the app's handlers, the outcomes of
/// the app's asynchronous scripts, and the answers back. Everything it receives is size-capped
/// and decoded strictly before it goes further.
///
/// The view's one channel serves each of its documents in turn, and the engine hands whatever
/// the app sends to the document shown at that moment. So each call names the document that
/// made it, the app's handlers get call ids of their own, and every answer names the document
/// and that document's id, for the page to drop answers meant for a document before it.
class PageChannel : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxCallText = 1 << 20;
    static constexpr int maxSettleText = 8 << 20;
    /// Calls the app has not answered yet; past this the oldest is forgotten.
    static constexpr int maxOpenCalls = 1024;

    using QObject::QObject;

    Q_INVOKABLE void call(const QString& document, int id, const QString& name, const QString& argumentsJson);
    Q_INVOKABLE void settle(const QString& nonce, bool ok, const QString& valueJson);

    /// Answers the call the app knows as `callId`; nothing when it is answered or forgotten.
    void answer(int callId, bool ok, const QString& json);

    std::function<void(int, const QString&, const Json&)> onCall;
    std::function<void(const QString&, bool, const Json&)> onSettle;

signals:
    void answered(const QString& document, int id, bool ok, const QString& json);

private:
    struct OpenCall
    {
        QString document;
        int id = 0;
    };
    int m_nextCall = 0;
    std::map<int, OpenCall> m_open;
};

/// The web view of a page on Qt WebEngine (a QML WebEngineView). It turns the engine's events
/// into the page host's: the engine decides navigations synchronously and gives no method, so
/// methods come from the profile's request watcher; only the main document's HTTP status is
/// known; a document's commit and single-page history changes both arrive as address changes.
class QuickWebEngineView : public WebView
{
    Q_OBJECT

public:
    /// `clock` times the person's input that makes a link theirs.
    QuickWebEngineView(QQmlEngine& engine, QQuickWebEngineProfile* profile, MainFrameRequests* requests, Clock& clock,
                       const WebViewSetup& setup, QObject* parent = nullptr);
    ~QuickWebEngineView() override;

    void load(const QUrl& address, bool noCache) override;
    void loadRequest(const WebPageRequest& request) override;
    void reload() override;
    bool canGoBack() const override;
    void goBack() override;
    QUrl url() const override;
    QString title() const override;
    QCoro::Task<Json> runScript(QString script) override;
    void answer(int callId, bool ok, const Json& value) override;
    void answerPermission(const QUrl& origin, WebPermission permission, bool granted) override;
    QQuickItem* item() const override { return m_item; }
    void attach() override;

    /// While the page reports a window request: a new view (same profile) that the new window
    /// opens in; null when no request is pending. The view defers its first navigation until a
    /// page attaches to it.
    std::unique_ptr<QuickWebEngineView> openRequestedWindow(const WebViewSetup& setup);

    // From the view's QML.
    Q_INVOKABLE void requestWindow(QObject* request);
    Q_INVOKABLE void requestScriptDialog(QObject* request);
    Q_INVOKABLE bool requestPermission(const QUrl& origin, int feature);
    Q_INVOKABLE void scriptFinished(int id, const QString& json);

private slots:
    void onNavigationRequested(QWebEngineNavigationRequest* request);
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void onUrlChanged();
    void onTitleChanged();
    void onProgressChanged();
    void onCloseRequested();
    void onCertificateError(const QWebEngineCertificateError& error);
    void onActiveFocusChanged(bool focus);

private:
    class InItemSignal;

    void setUrl(const QUrl& address);
    /// Loads the window's first document that was held until a page attached.
    void loadDeferredNavigation();
    void applySetup(const WebViewSetup& setup);

    QQmlEngine& m_engine;
    QQuickWebEngineProfile* m_profile;
    Clock& m_clock;
    QPointer<MainFrameRequests> m_requests;
    WebViewSetup m_setup;
    QQuickItem* m_item = nullptr;
    UserInputWatch* m_input = nullptr;
    PageChannel* m_channel = nullptr;
    QJSValue m_callbackFactory;
    int m_nextScript = 0;
    QHash<int, OneShot<Json>> m_scripts;

    QWebEngineNewWindowRequest* m_pendingWindow = nullptr;
    std::optional<bool> m_permissionAnswer;
    bool m_attached = true;
    std::optional<QUrl> m_deferredNavigation;
    /// The window's first document as refused until a page listened: the engine reports that
    /// refusal as a failed load, at times only after the page is there.
    std::optional<QUrl> m_refusedFirstDocument;
    /// That refusal until the engine reports its load stopped or failed: a load begun before
    /// then is dropped with it.
    std::optional<QUrl> m_refusalEnding;
    bool m_settingUrl = false;
    bool m_loading = false;
    /// Within the page's answer to a navigation the engine asks about.
    bool m_askingPage = false;
    /// How deep the item's own signals are on the stack: a page that ends the view in answer to
    /// one of them must not delete the item inside it.
    int m_inItemSignal = 0;
    /// The last main-document navigation the page let through, and whether a person started it.
    std::optional<QUrl> m_navigatingUrl;
    bool m_navigationUserStarted = false;
    /// The first navigation of a popup whose window a person asked for counts as theirs.
    bool m_windowUserStarted = false;
    std::optional<QUrl> m_cancelledMain;
    std::optional<QUrl> m_refusedMain;
};

} // namespace vantorel
