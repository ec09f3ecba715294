/*
 * Lets a test run the workspace shell without a browser, a real clock or a display. OpsFixture
 * owns the fakes and hands pointers to them to the shell through the services struct; the shell
 * asks ScriptedPages for page hosts and gets ScriptedPage objects back. Control then runs both
 * ways: the shell's calls are counted or listed on the page, and the test plays the page by
 * calling its report methods, which fire the shell's callbacks. Start the shell first, then open
 * tabs, report pages and deliver frames.
 */
#pragma once

#include "config.h"
#include "desktop/native_areas.h"
#include "navigation/frame_source.h"
#include "navigation/message_bar_host.h"
#include "navigation/route_stack.h"
#include "support/core/fake_clock.h"
#include "webview/webview_shell_state.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <functional>
#include <memory>
#include <vector>

namespace vantorel::testing {

inline const QString opsOrigin = QStringLiteral("https://fleet.example.test");

// Joins the two as plain text, so the path must start with a slash.
inline QUrl at(const QString& path)
{
    return QUrl(opsOrigin + path);
}

/// A page host driven by the test: it reports what a page would, keeps a page history of its
/// own, answers scripts from a handler and records what the workspace asked of it.
class ScriptedPage : public WebPageHost
{
    Q_OBJECT

public:
    explicit ScriptedPage(WebPageHostOptions options)
        : m_options(std::move(options))
    { }

    const WebPageHostOptions& options() const { return m_options; }
    // Gives a reference that can be changed, so a test can fire or replace a callback directly.
    WebPageCallbacks& callbacks() { return m_options.callbacks; }

    // What the workspace asked.
    int backCalls = 0;
    int refreshCalls = 0;
    int keyboardDismissals = 0;
    int chromeConfigurations = 0;
    QList<std::pair<QUrl, bool>> deepLinks;
    QList<DesktopWebChromeAction> chromeActions;
    QStringList appliedThemes;
    QStringList scripts;

    // How the page answers.
    bool bridgeReady = true;
    bool refreshable = true;
    // Set by the test. Loading a page does not raise it; only goBack lowers it.
    int historyDepth = 0;
    // While this is unset, evaluate records the script and answers with a default Json value.
    std::function<Json(const QString& script)> answerScript;
    std::function<Json(const QString& body, const Json& arguments)> answerAsync;

    // The status is stored before the callback runs, so a listener that calls status() or
    // currentUrl() from inside it sees the new page.
    void report(const WebviewPageStatus& status)
    {
        m_status = status;
        if (m_options.callbacks.onPageChanged)
            m_options.callbacks.onPageChanged(status);
    }
    /// A settled GET document at `url`.
    void reportLoaded(const QUrl& url, const QString& title)
    {
        // The last value follows historyDepth, so set the depth before reporting if the page
        // should have something to go back to.
        report(WebviewPageStatus{title, false, 0xFFFFFFFF, false, url, true, historyDepth > 0});
    }
    /// A header state as the page's header script reports it.
    void reportChrome(DesktopWebChromeState state)
    {
        // Only an empty id is filled with the current token. A state that carries an older id is
        // passed on as it is, so a test can imitate a late report from a document that newDocument
        // has replaced.
        if (state.documentId.isEmpty())
            state.documentId = m_token;
        m_chrome = state;
        if (m_options.callbacks.onDesktopChromeChanged)
            m_options.callbacks.onDesktopChromeChanged(state);
    }
    /// A new document in the page (a reload or a navigation).
    void newDocument() { m_token = QUuid::createUuid().toString(QUuid::WithoutBraces); }

    WebviewPageStatus status() const override { return m_status; }
    bool hasWebView() const override { return true; }
    quint64 webViewSerial() const override { return 1; }
    bool isWaitingForExchange() const override { return false; }
    std::optional<QUrl> currentUrl() const override { return m_status.url; }
    QString documentToken() const override { return m_token; }
    DesktopWebChromeState chromeState() const override { return m_chrome; }
    bool canUseDesktopChrome() const override { return bridgeReady; }
    bool canRefresh() const override { return refreshable; }
    // Replaces the callbacks together with the other options, so later reports go to the new ones.
    void reconfigure(const WebPageHostOptions& options) override { m_options = options; }
    void setActive(bool active) override { m_options.active = active; }
    void openDeepLink(const QUrl& address, bool offerNative, bool) override
    {
        deepLinks.append({address, offerNative});
    }
    // With a depth of 1, the first call lowers it to 0 and fires nothing; the second finds 0 and
    // calls onBackExhausted. No new status is reported either way, so a test that expects an
    // earlier page must report it itself.
    QCoro::Task<> goBack() override
    {
        ++backCalls;
        if (historyDepth > 0)
            --historyDepth;
        else if (m_options.callbacks.onBackExhausted)
            m_options.callbacks.onBackExhausted();
        co_return;
    }
    QCoro::Task<> refresh() override
    {
        // QCoro tasks start running when called, so the counter goes up even if the caller never
        // awaits the task. The co_return is what makes the function a coroutine.
        ++refreshCalls;
        co_return;
    }
    QCoro::Task<> dismissKeyboard() override
    {
        ++keyboardDismissals;
        co_return;
    }
    QCoro::Task<> performDesktopChromeAction(DesktopWebChromeAction action) override
    {
        chromeActions.append(action);
        co_return;
    }
    QCoro::Task<Json> evaluate(QString script) override
    {
        scripts.append(script);
        Json value = answerScript ? answerScript(script) : Json();
        co_return value;
    }
    // Shares the scripts list with evaluate, which keeps the order of calls across both. The
    // arguments reach the handler but are not recorded, and the timeout is ignored, so the answer
    // comes at once.
    QCoro::Task<Json> evaluateAsync(QString body, Json arguments, std::chrono::milliseconds) override
    {
        scripts.append(body);
        Json value = answerAsync ? answerAsync(body, arguments) : Json();
        co_return value;
    }
    QObject* view() const override { return nullptr; }
    QCoro::Task<> configureDesktopChrome() override
    {
        ++chromeConfigurations;
        co_return;
    }
    void applyReportedTheme(const QString& theme) override { appliedThemes.append(theme); }

private:
    WebPageHostOptions m_options;
    WebviewPageStatus m_status;
    DesktopWebChromeState m_chrome;
    QString m_token = QUuid::createUuid().toString(QUuid::WithoutBraces);
};

/// Makes ScriptedPages and remembers every one, in order.
class ScriptedPages : public WebPageHostFactory
{
public:
    std::unique_ptr<WebPageHost> create(const WebPageHostOptions& options) override
    {
        auto page = std::make_unique<ScriptedPage>(options);
        // The plain pointer is kept before ownership goes to the caller. onMade then runs while
        // the shell does not have the page yet, which is the moment to set its answers or history.
        made.push_back(page.get());
        if (onMade)
            onMade(*page);
        return page;
    }
    void discardPopup(int) override { }

    // These pointers own nothing: an entry dangles once the shell destroys that page, so do not
    // follow it after its tab or the shell is gone.
    std::vector<ScriptedPage*> made;
    std::function<void(ScriptedPage&)> onMade;
};

/// A workspace on a fake clock, scripted pages, hand-driven frames and a route stack.
struct OpsFixture
{
    // Members are destroyed in reverse order, so the shell, declared last, goes before the objects
    // its services point to. Keep it last. The services hold addresses of these members, so the
    // fixture must stay where it was built and not be copied or moved.
    FakeClock clock;
    ScriptedPages pages;
    ManualFrameSource frames;
    MessageBarHost messages;
    RouteStack routes;
    QTemporaryDir dir;
    std::shared_ptr<WorkspaceSessionStore> store;
    WebviewShellServices services;
    std::unique_ptr<WebviewShellState> shell;

    OpsFixture()
    {
        // Set before the store and the shell are made, and to the same host as opsOrigin, so
        // addresses built with at() belong to the platform's host.
        VantorelConfig::overrideForTesting(QStringLiteral("fleet.example.test"));
        // The lambda holds its own copy of the path, so it does not refer back to the directory
        // object.
        store = std::make_shared<WorkspaceSessionStore>(standardNativeAreas(), [path = dir.path()] { return path; });
        routes.setFrameSource(&frames);
        services.clock = &clock;
        services.pages = &pages;
        services.frames = &frames;
        services.messages = &messages;
        services.store = store;
        services.routes = &routes;
        services.nativeAreas = &standardNativeAreas();
    }
    ~OpsFixture()
    {
        // The shell is destroyed first, while the test host is still in force; then the override
        // is lifted so that it does not leak into the next test.
        shell.reset();
        VantorelConfig::overrideForTesting(std::nullopt);
    }

    // Must be called before the helpers below, which use shell without a check. A second call
    // builds the new shell before the old one is destroyed, and references to the old one are
    // invalid from then on.
    WebviewShellState& start(WebviewShellConfig config = {})
    {
        if (!config.initialUrl)
            config.initialUrl = at(QStringLiteral("/"));
        shell = std::make_unique<WebviewShellState>(std::move(config), services);
        return *shell;
    }

    ScriptedPage* pageOf(const QString& tabId) const
    {
        const auto tab = shell->tab(tabId);
        // The cast is unchecked and holds because the shell gets its pages from the ScriptedPages
        // factory. An unknown tab id gives null.
        return tab ? static_cast<ScriptedPage*>(tab->page.get()) : nullptr;
    }
    /// Opens a primary tab at `path` and reports it loaded with `title`; gives its id.
    QString openLoaded(const QString& path, const QString& title)
    {
        // Relies on the new tab being selected at once and on its page already existing, since
        // both the id and the page are dereferenced without a check.
        shell->openTab(at(path));
        const QString id = *shell->selectedTabId();
        pageOf(id)->reportLoaded(at(path), title);
        frame();
        return id;
    }
    QString selected() const { return shell->selectedTabId().value_or(QString()); }
    /// Presents frames and runs what they released.
    void frame()
    {
        // Three rounds, because work released by one frame can post events or ask for a further
        // frame. A longer chain needs another call.
        for (int i = 0; i < 3; ++i) {
            frames.deliverFrame();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
};

} // namespace vantorel::testing
