#pragma once

#include "webview/page/quick_web_engine_view.h"
#include "webview/page/webview_page_services.h"
#include "webview/web_page_host.h"

#include <QHash>
#include <QPointer>

#include <map>
#include <memory>

class QQmlEngine;
class QQuickWebEngineProfile;

namespace vantorel {

class MainFrameRequests;

/// Builds the page hosts of the web workspace on Qt WebEngine, on the primary web session's
/// profile, and keeps the popup windows pages ask for until the page of their tab takes them.
class WebviewPageFactory : public WebPageHostFactory, public WebViewProvider
{
public:
    /// `engine` builds the views; `profile` is the primary session's (BrowserEnvironment's).
    /// The services' `views` is this factory.
    WebviewPageFactory(QQmlEngine& engine, QQuickWebEngineProfile* profile, WebviewPageServices services);
    ~WebviewPageFactory() override;

    // WebPageHostFactory
    std::unique_ptr<WebPageHost> create(const WebPageHostOptions& options) override;
    void discardPopup(int windowId) override;

    // WebViewProvider
    std::unique_ptr<WebView> create(const WebViewSetup& setup, std::optional<int> windowId) override;
    int beginPopup(WebView& opener, const WebViewSetup& setup) override;
    void endPopup(int windowId, bool accepted) override;
    QString engineUserAgent(const WebSessionProfile& profile) override;
    void applyUserAgent(const WebSessionProfile& profile, const QString& agent) override;

    /// Popup windows kept for a page that has not taken them yet.
    int heldPopupCount() const { return int(m_held.size()); }

private:
    struct Opening
    {
        QPointer<QuickWebEngineView> opener;
        WebViewSetup setup;
    };

    QQmlEngine& m_engine;
    QQuickWebEngineProfile* m_profile;
    WebviewPageServices m_services;
    MainFrameRequests* m_requests;
    int m_nextWindowId = 0;
    std::map<int, Opening> m_opening;
    std::map<int, std::unique_ptr<QuickWebEngineView>> m_held;
};

} // namespace vantorel
