/*
 * Connects the platform's navigation menu to its two users. The home sidebar gets a source that
 * keeps one catalogue client and loads through it on request, while the web workspace gets
 * functions for checking a document, resolving an address and loading over HTTP. Both read the
 * session through the same gate.
 */
#include "boot/host/navigation_menu_wiring.h"

#include "auth/auth_gate.h"
#include "boot/boot_services.h"
#include "config.h"
#include "core/clock.h"
#include "webview/navigation/navigation_catalog_api.h"
#include "webview/webview_shell_state.h"

namespace vantorel {

namespace {

QUrl platformOrigin()
{
    return QUrl(VantorelConfig::platformOrigin());
}

/// The home's menu, loaded over HTTP for each ask.
class PlatformHomeMenu : public HomeSidebarCatalogueSource
{
public:
    PlatformHomeMenu(AuthGate& gate, QNetworkAccessManager* network)
        : m_api(platformOrigin(), gate.sessionReader(), Clock::system(), network)
    { }

    QCoro::Task<QVariantList> load() override
    {
        auto loading = m_api.load();
        co_return navigationMenuForHome(co_await loading);
    }

private:
    NavigationCatalogApi m_api;
};

// A free coroutine, so that nothing it reads lives in a lambda that may go while it waits.
QCoro::Task<Json> loadCatalogueDocument(AuthGate* gate, QNetworkAccessManager* network)
{
    // The client sits in the coroutine's frame and so lives until the load it started has
    // finished.
    NavigationCatalogApi api(platformOrigin(), gate->sessionReader(), Clock::system(), network);
    auto loading = api.load();
    co_return (co_await loading).toJson();
}

} // namespace

void wireNavigationMenu(BootScreenServices& boot, WebviewShellServices& shell, AuthGate& gate,
                        QNetworkAccessManager* network)
{
    AuthGate* readerGate = &gate;
    boot.makeSidebarCatalogue = [readerGate, network]() -> std::unique_ptr<HomeSidebarCatalogueSource> {
        return std::make_unique<PlatformHomeMenu>(*readerGate, network);
    };
    shell.readNavigationCatalog = [](const Json& document) {
        // Parsing and writing back gives the shell the catalogue's own form of the document; one
        // that cannot be parsed throws instead of being returned.
        return NavigationCatalog::fromJson(document, platformOrigin()).toJson();
    };
    shell.navigationPageAddress = [](const QString& address) { return navigationPageUri(address, platformOrigin()); };
    shell.loadPrimaryCatalogOverHttp = [readerGate, network] { return loadCatalogueDocument(readerGate, network); };
}

} // namespace vantorel
