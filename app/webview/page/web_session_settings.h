#pragma once

#include "core/json.h"
#include "vantorel_version.h"
#include "webview/web_session_profile.h"

#include <QString>

#include <optional>

namespace vantorel {

/// The per-view settings of a web view of one web session: what the page host and the
/// assistant panel hand to the web view they build.
class WebSessionSettings
{
public:
    enum class CacheMode {
        EngineDefault,
        NoCache
    };

    /// The settings a page host passes: windows and popups for pages in the workspace,
    /// cookies shared with the app only for a primary page outside the workspace (never for
    /// another session), media without a gesture, swipes only outside the workspace.
    static WebSessionSettings forPage(const WebSessionProfile& profile, bool embedded, bool secondaryDocument,
                                      bool noCache, QString userAgent);

    WebSessionSettings(WebSessionProfile profile, QString applicationNameForUserAgent,
                       bool javaScriptCanOpenWindowsAutomatically, bool sharedCookiesEnabled,
                       bool supportMultipleWindows, QString userAgent);

    const WebSessionProfile& profile() const { return m_profile; }
    const QString& applicationNameForUserAgent() const { return m_applicationName; }
    bool javaScriptCanOpenWindowsAutomatically() const { return m_openWindows; }
    /// Always false for a session other than the primary one.
    bool sharedCookiesEnabled() const { return m_sharedCookies && m_profile.isPrimary(); }
    bool supportMultipleWindows() const { return m_multipleWindows; }
    /// Empty: the engine's own agent.
    const QString& userAgent() const { return m_userAgent; }

    CacheMode cacheMode = CacheMode::EngineDefault;
    std::optional<bool> useOnDownloadStart;
    bool mediaPlaybackRequiresUserGesture = true;
    bool allowsInlineMediaPlayback = false;
    bool allowsBackForwardNavigationGestures = true;
    std::optional<bool> iframeAllowFullscreen;

    // Fixed for every web session.
    static constexpr bool thirdPartyCookiesEnabled = true;
    static constexpr bool useShouldOverrideUrlLoading = true;
    static constexpr bool supportZoom = false;
    static constexpr bool transparentBackground = true;

    /// The settings as the web view's map; a session other than the primary one also carries
    /// "vantorelSessionId" (its id) and "sharedCookiesEnabled" false.
    Json toMap() const;

private:
    WebSessionProfile m_profile;
    QString m_applicationName;
    bool m_openWindows;
    bool m_sharedCookies;
    bool m_multipleWindows;
    QString m_userAgent;
};

/// The user agent of a page: the engine's own agent with every "VantorelApp/" part removed and
/// the runs of white space made single spaces; a primary page adds "VantorelApp/" and the app version (and
/// keeps the engine's agent unchanged when that is empty: the result is then empty), any
/// other session uses the cleaned agent or, when that is empty, "VantorelWebSession/" and
/// the app version.
QString resolvePageUserAgent(const QString& engineAgent, bool primary, const QString& appVersion);

/// The app's token in the primary session's agent.
inline constexpr const char* appUserAgentToken = "VantorelApp/" VANTOREL_VERSION;

} // namespace vantorel
