/*
 * Stands in for the engine's web view and its provider, with no page loaded and no script run.
 * Requests from the page host are stored in public lists or counters. The event methods emit the
 * WebView signals from inside the call, so slots connected directly have finished when the method
 * returns. Handler calls and their answers are matched by call id, and script evaluations by the
 * nonce in their text.
 */
#include "fake_web_view.h"

#include <QRegularExpression>

namespace vantorel::testing {

FakeWebView::FakeWebView(WebViewSetup viewSetup, std::optional<int> window)
    : setup(std::move(viewSetup))
    , windowId(window)
{ }

void FakeWebView::load(const QUrl& address, bool noCache)
{
    Q_UNUSED(noCache)
    loads.append(address);
}

void FakeWebView::loadRequest(const WebPageRequest& request)
{
    requests.append(request);
}

// The text is taken by value, so the coroutine frame holds its own copy. It is recorded before
// `respond` runs, so a responder already finds it in `scripts`.
QCoro::Task<Json> FakeWebView::runScript(QString script)
{
    scripts.append(script);
    co_return respond ? respond(script) : Json();
}

void FakeWebView::answer(int callId, bool ok, const Json& value)
{
    answers.append({callId, ok, value});
}

void FakeWebView::answerPermission(const QUrl& origin, WebPermission permission, bool granted)
{
    permissions.append({origin, permission, granted});
}

bool FakeWebView::navigate(const QUrl& url, bool main, WebNavigation::Kind kind, bool userStarted)
{
    // The decision object lives on this stack frame, so a slot must decide during the emit and may
    // not keep the pointer.
    WebNavigation navigation(url, main, kind, userStarted);
    emit navigationRequested(&navigation);
    return !navigation.isCancelled();
}

void FakeWebView::startLoad(const QUrl& url)
{
    emit loadStarted(url);
    emit progressChanged(10);
}

void FakeWebView::commit(const QUrl& url)
{
    // Set before the signals, so a slot that asks for url() gets the new address.
    current = url;
    emit pageCommitted(url);
    emit historyUpdated(url);
}

void FakeWebView::finishLoad(const QUrl& url, int status)
{
    emit mainDocumentStatus(url, status);
    // 404 emits httpError between the status and the final progress; 399 would not.
    if (status >= 400)
        emit httpError(url, status);
    emit progressChanged(100);
    emit loadStopped(url);
}

bool FakeWebView::visit(const QUrl& url, int status, WebNavigation::Kind kind)
{
    if (!navigate(url, true, kind, true))
        return false;
    startLoad(url);
    commit(url);
    finishLoad(url, status);
    return true;
}

void FakeWebView::failLoad(const QUrl& url, const QString& description)
{
    emit loadError(url, QStringLiteral("connection -102"), description);
    emit progressChanged(100);
}

int FakeWebView::call(const QString& name, const Json& arguments)
{
    // Ids start at 1. A host that replies at once has its answer stored before the id is returned.
    const int id = ++m_nextCall;
    emit handlerCalled(id, name, arguments);
    return id;
}

std::optional<Json> FakeWebView::answerTo(int callId) const
{
    // A refusal comes back wrapped as {"refused": value}, so it differs from a success; nullopt
    // means no answer so far.
    for (const auto& [id, ok, value] : answers)
        if (id == callId)
            return ok ? value : Json{{"refused", value}};
    return std::nullopt;
}

void FakeWebView::settleEvaluation(const QString& script, bool ok, const Json& value)
{
    static const QRegularExpression nonce(QStringLiteral("var nonce = \"([0-9a-f-]+)\""));
    const QRegularExpressionMatch match = nonce.match(script);
    if (match.hasMatch())
        emit scriptSettled(match.captured(1), ok, value);
}

std::unique_ptr<WebView> FakeWebViews::create(const WebViewSetup& setup, std::optional<int> windowId)
{
    if (windowId && goneWindows.contains(*windowId))
        return nullptr;
    auto view = std::make_unique<FakeWebView>(setup, windowId);
    // The caller owns the view. The list holds a QPointer that turns null once the view is
    // destroyed, so last() can return null even when the list is not empty.
    views.append(view.get());
    return view;
}

int FakeWebViews::beginPopup(WebView& opener, const WebViewSetup& setup)
{
    Q_UNUSED(opener)
    Q_UNUSED(setup)
    return ++m_nextWindow;
}

void FakeWebViews::endPopup(int windowId, bool accepted)
{
    endedPopups.append({windowId, accepted});
}

QString FakeWebViews::engineUserAgent(const WebSessionProfile& profile)
{
    Q_UNUSED(profile)
    return engineAgent;
}

void FakeWebViews::applyUserAgent(const WebSessionProfile& profile, const QString& agent)
{
    Q_UNUSED(profile)
    appliedAgents.append(agent);
}

bool FakeWebView::openDialog(WebScriptDialog::Kind kind, const QString& message, const QString& defaultText)
{
    auto dialog = std::make_shared<WebScriptDialog>(kind, message, defaultText, [this](bool accepted, const QString& text) {
        dialogAnswers.append({accepted, text});
    });
    // The dialog is shared, so a handler may keep it and answer later, but it has to claim it
    // during the emit.
    emit scriptDialogRequested(dialog);
    return dialog->isClaimed();
}

} // namespace vantorel::testing
