#pragma once

#include "webview/page/web_view.h"
#include "webview/page/webview_page_services.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>
#include <tuple>

namespace vantorel::testing {

/// A web view that records what the page host asks of it and emits the engine's events on
/// demand, in the order the real view does.
class FakeWebView : public WebView
{
    Q_OBJECT

public:
    explicit FakeWebView(WebViewSetup setup, std::optional<int> windowId);

    void load(const QUrl& address, bool noCache) override;
    void loadRequest(const WebPageRequest& request) override;
    void reload() override { ++reloads; }
    bool canGoBack() const override { return history; }
    void goBack() override { ++backs; }
    QUrl url() const override { return current; }
    QString title() const override { return currentTitle; }
    QCoro::Task<Json> runScript(QString script) override;
    void answer(int callId, bool ok, const Json& value) override;
    void answerPermission(const QUrl& origin, WebPermission permission, bool granted) override;
    QQuickItem* item() const override { return nullptr; }
    void attach() override { attached = true; }

    // Engine events.
    /// Asks the page about a navigation; true when it let it go.
    bool navigate(const QUrl& url, bool main = true, WebNavigation::Kind kind = WebNavigation::Kind::Link,
                  bool userStarted = true);
    void startLoad(const QUrl& url);
    void commit(const QUrl& url);
    /// The main document's status, an HTTP error when it is 400 or more, progress 100, stop.
    void finishLoad(const QUrl& url, int status = 200);
    /// A whole visit: the decision, and when allowed the start, commit and stop. True when allowed.
    bool visit(const QUrl& url, int status = 200, WebNavigation::Kind kind = WebNavigation::Kind::Link);
    void failLoad(const QUrl& url, const QString& description);
    /// A page's call of a handler; its answer lands in `answers`.
    int call(const QString& name, const Json& arguments);
    std::optional<Json> answerTo(int callId) const;
    /// Settles an asynchronous evaluation whose script is `script` (the nonce is read from it).
    void settleEvaluation(const QString& script, bool ok, const Json& value);
    /// The page opens a JavaScript dialog; its answer lands in `dialogAnswers`. False when no
    /// handler claimed it (the engine would show its own).
    bool openDialog(WebScriptDialog::Kind kind, const QString& message, const QString& defaultText = {});

    WebViewSetup setup;
    std::optional<int> windowId;
    QList<QUrl> loads;
    QList<WebPageRequest> requests;
    int reloads = 0;
    int backs = 0;
    bool history = false;
    bool attached = false;
    QUrl current;
    QString currentTitle;
    QStringList scripts;
    /// Answers each script; null when not set.
    std::function<Json(const QString& script)> respond;
    QList<std::tuple<int, bool, Json>> answers;
    QList<std::tuple<QUrl, WebPermission, bool>> permissions;
    /// Accepted or not, and the text, per answered dialog.
    QList<std::pair<bool, QString>> dialogAnswers;

private:
    int m_nextCall = 0;
};

/// Makes fake web views and keeps them for the test.
class FakeWebViews : public WebViewProvider
{
public:
    std::unique_ptr<WebView> create(const WebViewSetup& setup, std::optional<int> windowId) override;
    int beginPopup(WebView& opener, const WebViewSetup& setup) override;
    void endPopup(int windowId, bool accepted) override;
    QString engineUserAgent(const WebSessionProfile& profile) override;
    void applyUserAgent(const WebSessionProfile& profile, const QString& agent) override;

    FakeWebView* last() const { return views.isEmpty() ? nullptr : views.back().data(); }

    QList<QPointer<FakeWebView>> views;
    QString engineAgent = QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) Chrome/102.0 Safari/537.36");
    QStringList appliedAgents;
    QList<std::pair<int, bool>> endedPopups;
    /// Popup windows that are gone when their page asks for them.
    QList<int> goneWindows;

private:
    int m_nextWindow = 100;
};

} // namespace vantorel::testing
