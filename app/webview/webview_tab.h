#pragma once

#include "desktop/native_areas.h"
#include "desktop/native_tab_requests.h"
#include "desktop/native_tab_scopes.h"
#include "desktop/native_workspace_back_action.h"
#include "webview/native_tab_content.h"
#include "webview/web_page_host.h"
#include "webview/web_session_profile.h"

#include <QRgb>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

enum class WebviewTabKind {
    Web,
    Map,
    History,
    Prestart,
    NativeArea
};

/// The icon name of a tab kind in tab summaries; empty for web tabs and for native areas,
/// whose icon their area gives.
QString webviewTabKindIcon(WebviewTabKind kind);

/// One tab of the web workspace: a platform page (with its page host) or a native screen.
/// The host callbacks of one native tab's scopes, made once with the tab's content so that
/// the scopes set again on every change keep their identity (and tell the screens nothing new).
struct NativeTabHooks
{
    NativeScopeCallback<void()> close;
    NativeScopeCallback<void()> back;
    NativeScopeCallback<void(const std::optional<NativeWorkspaceBackAction>&)> backAction;
    NativeScopeCallback<void(const NativeMapTabRequest&)> mapRequest;
    NativeScopeCallback<bool(const NativeHistoryTabRequest&)> openHistory;
    NativeScopeCallback<void(const QString&)> historyTitle;
    NativeScopeCallback<void(const NativeHistoryTabRequest&)> historyRequest;
    NativeScopeCallback<bool(const NativePrestartTabRequest&)> openPrestart;
    NativeScopeCallback<void(const Json&)> areaRequest;
};

struct WebviewTab
{
    using CloseGuard = std::function<QCoro::Task<bool>()>;
    using ReadinessCheck = std::function<bool()>;

    QString id;
    bool nativeEntry = true;
    /// The window whose layout holds the tab; 0 until placed.
    int viewId = 0;
    bool isNativeMap = false;
    std::optional<NativeMapTabRequest> nativeMapRequest;
    std::optional<NativeHistoryTabRequest> nativeHistory;
    std::optional<NativePrestartTabRequest> nativePrestart;
    /// The tab of a native area, by the area's kind and its request.
    std::optional<NativeAreaTab> nativeArea;

    std::shared_ptr<const CloseGuard> closeGuard;
    std::shared_ptr<const CloseGuard> readinessGuard;
    std::shared_ptr<const ReadinessCheck> readinessCheck;
    std::optional<NativeWorkspaceBackAction> backAction;
    /// The native screen's own navigator can go back.
    bool nativeCanPop = false;
    /// Pops a route of the native screen's own navigator; true when it did.
    std::shared_ptr<const std::function<QCoro::Task<bool>()>> navigatorPop;

    /// A close is being confirmed.
    bool closing = false;
    /// A catalogue read of the tab's page is in progress.
    bool readingCatalog = false;
    /// Raised when a catalogue read starts, on deactivation and when the tab closes.
    quint64 generation = 0;

    std::optional<QUrl> reopenableUrl;
    std::optional<QUrl> pendingUrl;
    std::optional<QString> initialToken;
    std::optional<int> windowId;
    std::optional<QString> parentId;
    WebSessionProfile profile = WebSessionProfile::primary();
    std::optional<WebPageRequest> initialRequest;
    std::optional<QString> initialNavigationMethod;
    std::optional<QUrl> targetUrl;
    bool offerNative = true;
    bool open = true;
    WebviewPageStatus status;
    DesktopWebChromeState chromeState;

    /// The page host of a web tab, made when the tab is first placed.
    std::unique_ptr<WebPageHost> page;
    /// The content of a native tab, made when the tab is first placed.
    std::unique_ptr<NativeTabContent> nativeContent;
    std::optional<NativeTabHooks> nativeHooks;

    WebviewTabKind kind() const;
    bool isWebTab() const { return kind() == WebviewTabKind::Web; }
};

/// The summary of one tab for the tabs bar and for searching tabs.
struct WebviewTabInfo
{
    QString id;
    QString title;
    bool tabLoading = false;
    QString sessionLabel;
    std::optional<QString> sessionEmail;
    QRgb sessionColour = WebSessionProfile::primaryAccent;
    /// Icon name of a native kind; empty for web tabs.
    QString icon;
    bool isWebTab = true;
    bool canRefresh = true;
    std::optional<QString> subtitle;
    bool toolbarActive = false;
};

/// The back control offered for a tab.
struct BackPresentation
{
    bool shown = false;
    bool goesHome = false;
    QString label = QStringLiteral("Back");
    bool insideTab = false;

    friend bool operator==(const BackPresentation&, const BackPresentation&) = default;
};

/// One entry of the workspace's toolbar description.
struct DuoToolbarAction
{
    QString identifier;
    QString label;
    QString symbol;
    bool enabled = true;
    bool selected = false;
    bool destructive = false;
    std::optional<int> badge;
    QString group;
    QList<DuoToolbarAction> menu;
};

} // namespace vantorel
