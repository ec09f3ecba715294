#pragma once

#include "transport/platform_transport.h"
#include "webview/navigation/navigation_catalog.h"
#include "webview/navigation/navigation_menu_rules.h"

#include <QCoro/QCoroTask>

#include <chrono>

class QNetworkAccessManager;

namespace vantorel {

class Clock;

/// Loads the signed-in account's menu straight from the platform, without a web view: the apps
/// page read with the menu rules, then the apps' lazy menus four at a time, written as a
/// catalogue document and read back through the catalogue's checks. One object serves one load.
class NavigationCatalogApi
{
public:
    static constexpr qint64 maxPageBytes = 2097152;
    static constexpr qint64 maxMenuBytes = 1048576;
    static constexpr std::chrono::milliseconds timeout{15000};
    static constexpr int workers = 4;

    /// `network` is not owned; none gives the load a manager of its own.
    NavigationCatalogApi(QUrl origin, PlatformTransport::SessionReader sessionCookie, Clock& clock,
                         QNetworkAccessManager* network = nullptr);

    /// Fails with NavigationCatalogApiException, NavigationCatalogFormatError, or the transport's
    /// failure for a time-out or a broken connection.
    QCoro::Task<NavigationCatalog> load();

private:
    /// A GET of at most `maxBytes` that follows no redirect; the body as text and its type.
    QCoro::Task<std::pair<QString, QByteArray>> get(PlatformTransport& transport, QUrl url, QByteArray accept,
                                                    qint64 maxBytes, QString cookie, bool ajax);
    QCoro::Task<QList<navigation_menu::Page>> loadLazyMenu(PlatformTransport& transport, QUrl url, QString cookie);

    QUrl m_origin;
    PlatformTransport::SessionReader m_sessionCookie;
    Clock* m_clock;
    QNetworkAccessManager* m_network;
};

} // namespace vantorel
