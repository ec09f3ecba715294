/*
 * Builds the settings a web view starts with and works out the user agent a page sends. forPage()
 * derives the flags from where the page is shown and then fills the public fields, and toMap()
 * turns the result into JSON. resolvePageUserAgent() stands apart from the class; its result is
 * what a caller passes in as the agent.
 */
#include "webview/page/web_session_settings.h"

#include <QRegularExpression>
#include <QStringList>

#include <utility>

namespace vantorel {

WebSessionSettings WebSessionSettings::forPage(const WebSessionProfile& profile, bool embedded, bool secondaryDocument,
                                               bool noCache, QString userAgent)
{
    // Both window flags follow `embedded`, while shared cookies need all three conditions: a
    // primary page that is embedded gets windows but no shared cookies.
    WebSessionSettings settings(profile, QString(), embedded, profile.isPrimary() && !embedded && !secondaryDocument,
                                embedded, std::move(userAgent));
    settings.cacheMode = noCache ? CacheMode::NoCache : CacheMode::EngineDefault;
    settings.useOnDownloadStart = false;
    settings.mediaPlaybackRequiresUserGesture = false;
    settings.allowsInlineMediaPlayback = true;
    settings.allowsBackForwardNavigationGestures = !embedded;
    settings.iframeAllowFullscreen = true;
    return settings;
}

WebSessionSettings::WebSessionSettings(WebSessionProfile profile, QString applicationNameForUserAgent,
                                       bool javaScriptCanOpenWindowsAutomatically, bool sharedCookiesEnabled,
                                       bool supportMultipleWindows, QString userAgent)
    : m_profile(std::move(profile))
    , m_applicationName(std::move(applicationNameForUserAgent))
    , m_openWindows(javaScriptCanOpenWindowsAutomatically)
    , m_sharedCookies(sharedCookiesEnabled)
    , m_multipleWindows(supportMultipleWindows)
    , m_userAgent(std::move(userAgent))
{ }

Json WebSessionSettings::toMap() const
{
    Json map = {
        {"applicationNameForUserAgent", m_applicationName.toStdString()},
        {"javaScriptCanOpenWindowsAutomatically", m_openWindows},
        {"sharedCookiesEnabled", sharedCookiesEnabled()},
        {"supportMultipleWindows", m_multipleWindows},
        {"userAgent", m_userAgent.toStdString()},
        {"mediaPlaybackRequiresUserGesture", mediaPlaybackRequiresUserGesture},
        {"allowsInlineMediaPlayback", allowsInlineMediaPlayback},
        {"allowsBackForwardNavigationGestures", allowsBackForwardNavigationGestures},
        {"thirdPartyCookiesEnabled", thirdPartyCookiesEnabled},
        {"useShouldOverrideUrlLoading", useShouldOverrideUrlLoading},
        {"supportZoom", supportZoom},
        {"transparentBackground", transparentBackground},
    };
    if (cacheMode == CacheMode::NoCache)
        map["cacheMode"] = "LOAD_NO_CACHE";
    // An unset option leaves its key out, which is not the same as false: forPage() sets this one
    // to false, so its map does carry the key.
    if (useOnDownloadStart)
        map["useOnDownloadStart"] = *useOnDownloadStart;
    if (iframeAllowFullscreen)
        map["iframeAllowFullscreen"] = *iframeAllowFullscreen;
    if (!m_profile.isPrimary()) {
        map["vantorelSessionId"] = m_profile.identifier().toStdString();
        map["sharedCookiesEnabled"] = false;
    }
    return map;
}

QString resolvePageUserAgent(const QString& engineAgent, bool primary, const QString& appVersion)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    QStringList kept;
    // Removing the app's own part first keeps it from appearing twice. "Engine/5  VantorelApp/2
    // Web/1" leaves "Engine/5 Web/1", and a primary page then gets the current token at the end.
    // The match is case-sensitive and looks only at the start of a part.
    for (const QString& part : engineAgent.split(whiteSpace, Qt::SkipEmptyParts))
        if (!part.startsWith(QLatin1String("VantorelApp/")))
            kept.append(part);
    const QString cleaned = kept.join(QLatin1Char(' ')).trimmed();
    // The primary token carries the version compiled into the app; `appVersion` matters only for
    // the fallback of the other sessions.
    if (primary)
        return cleaned.isEmpty() ? QString() : cleaned + QLatin1Char(' ') + QLatin1String(appUserAgentToken);
    return cleaned.isEmpty() ? QStringLiteral("VantorelWebSession/") + appVersion : cleaned;
}

} // namespace vantorel
