// Web workspace: the start of a theme or client choice for a tab's session: which pages of the
// session may be read, the page to load out of sight when none can, the dialogs' theme, and
// what the workspace learns back.

#include "vantorel_version.h"
#include "webview/webview_shell_state.h"

#include "config.h"

namespace vantorel {

QCoro::Task<> WebviewShellState::showMobileProfilePreference(QString tabId, QString kind)
{
    const std::shared_ptr<bool> alive = m_alive;
    const TabPtr t = tab(tabId);
    QCoro::Task<> framing = nextFrame();
    co_await std::move(framing);
    if (!*alive || !m_mounted || !m_services.profilePreferences || !t)
        co_return;
    const auto sourceCheck = [this, alive, t] {
        return *alive && m_mounted && t->open && selected() == t && !sessionEnded(t->profile);
    };
    if (!sourceCheck())
        co_return;

    const WebSessionProfile profile = t->profile;
    const auto ready = [&](const TabPtr& candidate) {
        return candidate->open && candidate->profile.identifier() == profile.identifier() && candidate->page
            && candidate->page->canUseDesktopChrome();
    };
    ProfilePreferenceRequest request;
    request.kind = kind;
    request.profile = profile;
    if (ready(t))
        request.sources.append(t->id);
    for (const TabPtr& candidate : m_tabs)
        if (candidate != t && ready(candidate))
            request.sources.append(candidate->id);
    // The primary session's pages set the app's own theme; another user's have their own.
    request.theme = profile.isPrimary() ? m_theme : sessionTheme(profile.identifier()).value_or(m_theme);

    WebPageHostOptions& hidden = request.hiddenPage;
    hidden.embedded = true;
    hidden.secondaryDocument = true;
    hidden.hideSidebar = false;
    hidden.nativeEntry = false;
    hidden.noCache = false;
    hidden.active = false;
    hidden.profile = profile;
    hidden.theme = request.theme;
    hidden.initialUrl =
        kind == QLatin1String("client") ? QUrl(VantorelConfig::platformOrigin()) : QUrl(VantorelConfig::profileUrl());
    hidden.offerNative = false;
    hidden.appVersion = QStringLiteral(VANTOREL_VERSION);
    hidden.workspaceActive = true;
    const WebPageHostOptions tabOptions = pageOptionsFor(t);
    hidden.callbacks.onAuthExpired = tabOptions.callbacks.onAuthExpired;
    hidden.callbacks.onAccountDeleted = tabOptions.callbacks.onAccountDeleted;

    request.sourceCheck = sourceCheck;
    request.pageOf = [this, alive](const QString& id) -> WebPageHost* {
        if (!*alive)
            return nullptr;
        const TabPtr source = tab(id);
        return source ? source->page.get() : nullptr;
    };
    request.onThemeChanged = [this, alive, profile](const QString& theme) {
        // The primary session's pages set the app's theme themselves.
        if (!*alive || !m_mounted || profile.isPrimary())
            return;
        if (m_sessionThemes.value(profile.identifier()) != theme)
            setState([&] { m_sessionThemes.insert(profile.identifier(), theme); });
    };
    hidden.callbacks.onThemeChanged = request.onThemeChanged;
    request.onClientChanged = [this, alive, profile] {
        // The menu of apps and pages depends on the client.
        if (*alive && m_mounted)
            clearNavigationCatalog(profile);
    };
    if (profile.isPrimary()) {
        request.onClientSelected = [this, alive](const QString& label) {
            if (!*alive || !m_mounted)
                return;
            setState([&] {
                m_primaryProfile.hasClients = true;
                if (!label.isEmpty())
                    m_primaryProfile.clientLabel = label;
            });
        };
        request.onClientsLoaded = [this, alive](bool hasClients, const std::optional<QString>& label) {
            if (!*alive || !m_mounted)
                return;
            setState([&] {
                m_primaryProfile.hasClients = hasClients;
                if (!hasClients)
                    m_primaryProfile.clientLabel.clear();
                else if (label && !label->isEmpty())
                    m_primaryProfile.clientLabel = *label;
            });
        };
    }
    QCoro::Task<> showing = m_services.profilePreferences->show(std::move(request));
    co_await std::move(showing);
}

} // namespace vantorel
