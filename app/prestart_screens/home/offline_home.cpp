/*
 * Shows the pre-start home as a page on the route stack and suspends until that route gives its
 * result, then ends the screen object and leaves its deletion to the event loop.
 */
#include "prestart_screens/home/offline_home.h"

#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "prestart_screens/home/offline_home_screen.h"

#include <QPointer>
#include <QUrl>
#include <QVariant>

namespace vantorel {

QCoro::Task<> openOfflineHome(RouteStack& stack, OfflineHomeInputs inputs, PrestartScreenServices services)
{
    // The screen outlives its route, whose view may still read it while the route closes.
    auto* screen = new OfflineHomeScreen(std::move(inputs), std::move(services), &stack);
    QPointer<Route> route =
        stack.push(new Route(Route::Kind::Page, QStringLiteral("prestart-home"),
                             QUrl(QStringLiteral("qrc:/Vantorel/PrestartHome/PrestartHomePage.qml")),
                             {{QStringLiteral("screen"), QVariant::fromValue<QObject*>(screen)}}));
    screen->start();
    // Without a route there is nothing to wait for, and the screen is ended at once.
    if (route)
        co_await route->result();
    screen->end();
    screen->deleteLater();
}

} // namespace vantorel
