/*
 * Stands in for real web pages in workspace tests: the factory hands out hosts that load nothing,
 * and a test drives them by hand. Calls from the workspace end up in public lists and counters,
 * while statuses travel the other way, from report() through the callback held in the options. The
 * factory gives ownership of a host to its caller and keeps a raw pointer for the test.
 */
#pragma once

#include "webview/web_page_host.h"

#include <QList>

#include <QUuid>
#include <functional>

#include <memory>
#include <vector>

namespace vantorel::testing {

/// A page host that loads nothing: it records what the workspace asks of it and lets a test
/// report statuses and header states as a page would.
class FakePageHost : public WebPageHost
{
    Q_OBJECT

public:
    explicit FakePageHost(WebPageHostOptions options)
        : m_options(std::move(options))
    { }

    const WebPageHostOptions& options() const { return m_options; }
    QList<std::pair<QUrl, bool>> deepLinks;
    int backCalls = 0;
    QList<DesktopWebChromeAction> chromeActions;
    bool chromeUsable = true;
    QList<Json> asyncArguments;
    /// Answers evaluateAsync(); without one the page gives null.
    std::function<QCoro::Task<Json>()> asyncAnswer;
    bool waitingForExchange = false;

    /// Reports a status through the page's callback, as a load would.
    void report(const WebviewPageStatus& status)
    {
        // Stored before the callback runs, so a callback that asks for status() or currentUrl()
        // already sees the new page.
        m_status = status;
        if (m_options.callbacks.onPageChanged)
            m_options.callbacks.onPageChanged(status);
    }
    /// A settled GET document at `url`.
    void reportLoaded(const QUrl& url, const QString& title)
    {
        report(WebviewPageStatus{title, false, 0xFFFFFFFF, false, url, true, false});
    }

    WebviewPageStatus status() const override { return m_status; }
    bool hasWebView() const override { return true; }
    quint64 webViewSerial() const override { return 1; }
    bool isWaitingForExchange() const override { return waitingForExchange; }
    std::optional<QUrl> currentUrl() const override { return m_status.url; }
    QString documentToken() const override { return m_token; }
    DesktopWebChromeState chromeState() const override { return {}; }
    bool canUseDesktopChrome() const override { return chromeUsable; }
    bool canRefresh() const override { return true; }
    // Replaces the options whole, callbacks included: a later report() goes to the new callback,
    // and the active flag comes from the new options too.
    void reconfigure(const WebPageHostOptions& options) override { m_options = options; }
    void setActive(bool active) override { m_options.active = active; }
    void openDeepLink(const QUrl& address, bool offerNative, bool) override
    {
        deepLinks.append({address, offerNative});
    }
    QCoro::Task<> goBack() override
    {
        // A QCoro task starts running when it is called, so the count has gone up by the time
        // goBack() returns, awaited or not.
        ++backCalls;
        co_return;
    }
    QCoro::Task<> refresh() override { co_return; }
    QCoro::Task<> dismissKeyboard() override { co_return; }
    QCoro::Task<> performDesktopChromeAction(DesktopWebChromeAction action) override
    {
        chromeActions.append(action);
        co_return;
    }
    QCoro::Task<Json> evaluate(QString) override { co_return Json(); }
    QCoro::Task<Json> evaluateAsync(QString, Json arguments, std::chrono::milliseconds) override
    {
        // Recorded before the answer is awaited, so a test can inspect the call while its answer
        // is still pending.
        asyncArguments.append(arguments);
        if (!asyncAnswer)
            co_return Json();
        QCoro::Task<Json> answer = asyncAnswer();
        Json value = co_await std::move(answer);
        co_return value;
    }
    QObject* view() const override { return nullptr; }

private:
    WebPageHostOptions m_options;
    WebviewPageStatus m_status;
    // Made once per host: it stays the same across report() and reconfigure(), and differs between
    // two hosts.
    QString m_token = QUuid::createUuid().toString(QUuid::WithoutBraces);
};

/// Makes FakePageHosts and remembers every one it made.
class FakePageHostFactory : public WebPageHostFactory
{
public:
    std::unique_ptr<WebPageHost> create(const WebPageHostOptions& options) override
    {
        auto host = std::make_unique<FakePageHost>(options);
        made.push_back(host.get());
        return host;
    }
    void discardPopup(int windowId) override { discarded.append(windowId); }

    // In order of creation and not owned: an entry stays here after its host is destroyed, so use
    // it only while the workspace still holds that page.
    std::vector<FakePageHost*> made;
    QList<int> discarded;
};

} // namespace vantorel::testing
