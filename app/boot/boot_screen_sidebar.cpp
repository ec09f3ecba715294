// The boot screen's duties for the home sidebar: the platform's menu for the home, the
// assistant availability, and where a menu page, the training videos and the inductions go.
#include "boot/boot_screen_state.h"

#include "config.h"
#include "core/debug_log.h"
#include "platform/url_launcher.h"

#include <QUrlQuery>

namespace vantorel {

// Settles which menu the sidebar uses. A catalogue the workspace already has is copied into the
// account session, and otherwise one is loaded through loadHomeSidebarCatalog. With force set a
// load is started even when the workspace has a catalogue.
void BootScreenState::ensureHomeSidebarCatalog(bool force)
{
    if (!m_mounted || !m_signedIn || m_welcome || m_accountDeleted)
        return;
    const std::optional<QVariantList> primary = workspace() ? workspace()->primaryNavigationCatalog() : std::nullopt;
    if (force || !primary) {
        // An unforced call loads at most once per account session, because attempted stays true
        // after a failure. Without it each redraw of the home would ask again. A forced call
        // passes this check, but not the one for a load still running.
        if (!force && (m_account->homeMenu().catalogue || m_account->homeMenu().attempted))
            return;
        if (m_account->homeMenu().loading)
            return;
        if (!m_services.makeSidebarCatalogue) {
            // No menu reader on this build: the sidebar keeps its quick actions only.
            m_account->homeMenu().attempted = true;
            redraw();
            return;
        }
        m_account->homeMenu().attempted = true;
        // The load carries this number and compares it when it returns, so an answer overtaken by
        // a newer load is dropped.
        const quint64 generation = m_sidebarGeneration.next().value();
        m_account->homeMenu().loading = true;
        m_account->homeMenu().error.reset();
        redraw();
        auto load = loadHomeSidebarCatalog(generation);
        Q_UNUSED(load)
        return;
    }
    // Only a changed catalogue is stored and drawn, so repeated calls with the same menu cost no
    // redraw.
    if (m_account->homeMenu().catalogue != primary) {
        m_account->homeMenu().catalogue = primary;
        m_account->homeMenu().loading = false;
        m_account->homeMenu().error.reset();
        redraw();
    }
}

QCoro::Task<> BootScreenState::loadHomeSidebarCatalog(quint64 generation)
{
    QPointer<BootScreenState> self(this);
    std::optional<QVariantList> catalogue;
    if (m_services.makeSidebarCatalogue) {
        try {
            // The source is held by the coroutine itself, so it lives until its load has answered.
            std::unique_ptr<HomeSidebarCatalogueSource> source = m_services.makeSidebarCatalogue();
            auto load = source->load();
            catalogue = co_await load;
        } catch (...) {
            // An exception from the factory or from the load ends the same way as an empty answer,
            // with the error text below.
            catalogue.reset();
        }
    }
    // An outdated load leaves the loading flag alone, since by then the flag belongs to the newer
    // load.
    if (!alive(self) || m_sidebarGeneration.value() != generation)
        co_return;
    m_account->homeMenu().loading = false;
    if (catalogue) {
        m_account->homeMenu().catalogue = catalogue;
        m_account->homeMenu().error.reset();
    } else {
        // Only the error is set here. A catalogue from an earlier load stays in place.
        m_account->homeMenu().error =
            QStringLiteral("Could not load your navigation menu. Check your connection and try again.");
    }
    redraw();
}

// A check belongs to one pair of account namespace and session cookie. The same pair is not asked
// again while its answer is known or on its way, and a change of either starts a new check.
void BootScreenState::ensureNativeAiAvailability(const QString& sessionCookie, const QString& accountNamespace)
{
    AccountSession& account = *m_account;
    if (account.assistantCheckedFor(accountNamespace, sessionCookie)
        && (account.assistantKnown() || account.assistantChecking()))
        return;
    // The pair is recorded before the request starts, because runAssistantCheck compares its own
    // copies with it after the wait.
    account.startAssistantCheck(accountNamespace, sessionCookie);
    if (!account.assistantService()) {
        if (!m_services.makeAssistantCheck)
            return;
        account.setAssistantService(m_services.makeAssistantCheck());
    }
    const quint64 generation = m_assistantGeneration.next().value();
    account.setAssistantChecking(true);
    auto running = runAssistantCheck(generation, account.assistantService(), sessionCookie, accountNamespace);
    Q_UNUSED(running)
}

// The cookie and the namespace are taken by value because the coroutine goes on after its caller
// has returned.
QCoro::Task<> BootScreenState::runAssistantCheck(quint64 generation, AssistantAccessCheck* service,
                                                 QString sessionCookie, QString accountNamespace)
{
    QPointer<BootScreenState> self(this);
    auto ask = service->checkAvailable(sessionCookie);
    const std::optional<bool> answer = co_await ask;
    // The answer counts only if the screen is alive, no newer check has started and the account
    // session still holds the same pair.
    if (!alive(self) || m_assistantGeneration.value() != generation
        || !m_account->assistantCheckedFor(accountNamespace, sessionCookie))
        co_return;
    if (m_account->finishAssistantCheck(answer))
        redraw();
}

void BootScreenState::clearNativeAiAvailability()
{
    // Raising the generation first makes a check that is still waiting discard its answer instead
    // of refilling the cleared state.
    m_assistantGeneration.invalidate();
    m_account->clearAssistant();
}

void BootScreenState::openDesktopHomeSidebarPage(const QString& rawUrl)
{
    const QUrl origin(VantorelConfig::platformOrigin());
    // A relative address such as "/map" is completed with the platform's origin. An absolute one
    // keeps its own host, which the next check can then refuse.
    const QUrl url = origin.resolved(QUrl(rawUrl));
    if (!url.isValid() || !VantorelConfig::isPlatformUrl(url))
        return;
    if (m_services.mapRequestFromUrl) {
        if (const std::optional<NativeMapTabRequest> request = m_services.mapRequestFromUrl(url)) {
            auto open = openNativeMapRequest(*request);
            Q_UNUSED(open)
            return;
        }
    }
    const QString path = url.path();
    // "/map" and "/map/" open the live map. An address such as "/map?zoom=5" that was not turned
    // into a map request above goes on to the web workspace.
    if ((path == QLatin1String("/map") || path == QLatin1String("/map/")) && !url.hasQuery()) {
        auto open = openLiveMap();
        Q_UNUSED(open)
        return;
    }
    openHomeMenuDestination(url);
}

void BootScreenState::openHomeMenuDestination(const QUrl& url)
{
    if (url.path() == QLatin1String("/app/offline-prestarts/")) {
        openOfflinePrestarts();
        return;
    }
    openWebWorkspace(url);
}

QCoro::Task<> BootScreenState::openTrainingVideos()
{
    if (!VantorelConfig::trainingPath())
        co_return;
    QPointer<BootScreenState> self(this);
    // Resolving the address can take a while. If the session changes in that time, nothing is
    // opened and no message is shown.
    const quint64 generation = m_sessionGeneration.value();
    QUrl address = VantorelConfig::trainingSiteUrl(*VantorelConfig::trainingPath());
    if (m_services.resolveTrainingUrl) {
        auto resolve = m_services.resolveTrainingUrl();
        address = co_await resolve;
    }
    if (!alive(self) || m_sessionGeneration.value() != generation)
        co_return;
    // A missing launcher counts as a failed launch, so the user still gets the message.
    const bool opened = m_services.urlLauncher && m_services.urlLauncher->launch(address);
    if (!opened)
        savedTabsMessage(QStringLiteral("Could not open the training videos. Please try again."));
}

} // namespace vantorel
