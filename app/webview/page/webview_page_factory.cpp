#include "webview/page/webview_page_factory.h"

#include "core/clock.h"
#include "core/debug_log.h"
#include "webview/page/main_frame_requests.h"
#include "webview/page/webview_page.h"

#include <QHash>
#include <QQuickWebEngineProfile>

namespace vantorel {

namespace {

/// The engine's own agent of each profile, read before the app first changes it: the agent is
/// set per profile, and a later read would give the app's.
QHash<const QQuickWebEngineProfile*, QString>& engineAgents()
{
    static QHash<const QQuickWebEngineProfile*, QString> agents;
    return agents;
}

/// One request watcher per profile: a profile takes one.
MainFrameRequests* requestsOf(QQuickWebEngineProfile* profile)
{
    static QHash<QQuickWebEngineProfile*, QPointer<MainFrameRequests>> watchers;
    QPointer<MainFrameRequests>& watcher = watchers[profile];
    if (!watcher) {
        watcher = new MainFrameRequests(profile);
        profile->setUrlRequestInterceptor(watcher);
    }
    return watcher;
}

} // namespace

WebviewPageFactory::WebviewPageFactory(QQmlEngine& engine, QQuickWebEngineProfile* profile,
                                       WebviewPageServices services)
    : m_engine(engine)
    , m_profile(profile)
    , m_services(std::move(services))
    , m_requests(requestsOf(profile))
{
    if (!m_profile)
        throw std::invalid_argument("The page factory needs the web session's profile.");
    if (!engineAgents().contains(m_profile))
        engineAgents().insert(m_profile, m_profile->httpUserAgent());
    m_services.views = this;
    m_services.engine = &m_engine;
}

WebviewPageFactory::~WebviewPageFactory() = default;

std::unique_ptr<WebPageHost> WebviewPageFactory::create(const WebPageHostOptions& options)
{
    return std::make_unique<WebviewPage>(options, m_services);
}

void WebviewPageFactory::discardPopup(int windowId)
{
    m_opening.erase(windowId);
    m_held.erase(windowId);
}

std::unique_ptr<WebView> WebviewPageFactory::create(const WebViewSetup& setup, std::optional<int> windowId)
{
    if (!windowId)
        return std::make_unique<QuickWebEngineView>(m_engine, m_profile, m_requests,
                                                    m_services.clock ? *m_services.clock : Clock::system(), setup);
    // The page of the popup's tab came while its opener still asks: the window opens in it.
    if (const auto opening = m_opening.find(*windowId); opening != m_opening.end()) {
        QPointer<QuickWebEngineView> opener = opening->second.opener;
        m_opening.erase(opening);
        if (!opener)
            return nullptr;
        return opener->openRequestedWindow(setup);
    }
    if (auto held = m_held.find(*windowId); held != m_held.end()) {
        std::unique_ptr<QuickWebEngineView> view = std::move(held->second);
        m_held.erase(held);
        return view;
    }
    return nullptr;
}

int WebviewPageFactory::beginPopup(WebView& opener, const WebViewSetup& setup)
{
    const int windowId = ++m_nextWindowId;
    m_opening.emplace(windowId, Opening{qobject_cast<QuickWebEngineView*>(&opener), setup});
    return windowId;
}

void WebviewPageFactory::endPopup(int windowId, bool accepted)
{
    const auto opening = m_opening.find(windowId);
    if (opening == m_opening.end())
        return;
    Opening pending = std::move(opening->second);
    m_opening.erase(opening);
    if (!accepted || !pending.opener)
        return;
    // The window must open before the request returns; it waits here for its page.
    if (std::unique_ptr<QuickWebEngineView> view = pending.opener->openRequestedWindow(pending.setup))
        m_held.emplace(windowId, std::move(view));
}

QString WebviewPageFactory::engineUserAgent(const WebSessionProfile& profile)
{
    Q_UNUSED(profile)
    return engineAgents().value(m_profile);
}

void WebviewPageFactory::applyUserAgent(const WebSessionProfile& profile, const QString& agent)
{
    // The agent belongs to the profile: every page of the primary session shares it. Other
    // sessions never get a profile of their own on this host.
    if (!profile.isPrimary() || agent.isEmpty() || m_profile->httpUserAgent() == agent)
        return;
    m_profile->setHttpUserAgent(agent);
    vnLog(u"[VN-UA]", QStringLiteral("primary agent set"));
}

} // namespace vantorel
