/*
 * Asks for a PIN on a page of its own and lets the caller await whether it was accepted. It builds
 * a panel, pushes a route showing it onto the navigator of the given item, and waits for that
 * route's result. An accepted PIN pops the route with true, which is the only result that counts
 * as accepted.
 */
#include "kiosk/pin_sign_in_screen.h"

#include "core/clock.h"
#include "kiosk/pin_sign_in_panel.h"
#include "navigation/route.h"
#include "navigation/route_frame.h"
#include "navigation/route_stack.h"

#include <QPointer>
#include <QUrl>
#include <QVariant>

#include <stdexcept>

namespace vantorel {

QCoro::Task<bool> askForPinAgain(QQuickItem* context, CachedAsset asset, std::shared_ptr<PinIdentifier> identifier,
                                 std::optional<PinEntry> entry, QString title)
{
    Route* shown = context ? Navigation::routeOf(context) : nullptr;
    RouteStack* stack = shown ? shown->stack() : nullptr;
    if (!stack)
        throw std::logic_error("askForPinAgain needs an item shown by a navigator");

    // The page's route is known only once it exists; the panel's callback reaches it through this.
    auto page = std::make_shared<QPointer<Route>>();
    // Built before the asset is moved into the configuration.
    const QString assetLine = PinSignInPanel::assetLine(asset);
    PinSignInConfig config;
    config.asset = std::move(asset);
    config.identifier = std::move(identifier);
    config.entry = std::move(entry);
    // Holds a guarded pointer, so a sign-in reported after the route was destroyed does nothing.
    config.onSignIn = [page](const KioskOperator&) {
        if (*page)
            (*page)->pop(true);
    };
    // The panel outlives its route, whose view may still read it while the route closes.
    auto* panel = new PinSignInPanel(Clock::system(), std::move(config));
    auto* route = new Route(Route::Kind::Page, QStringLiteral("pin-sign-in"),
                            QUrl(QStringLiteral("qrc:/Vantorel/Kiosk/PinSignInPage.qml")),
                            {{QStringLiteral("panel"), QVariant::fromValue<QObject*>(panel)},
                             {QStringLiteral("title"), title},
                             {QStringLiteral("assetLine"), assetLine}});
    *page = route;
    QPointer<Route> pushed = stack->push(route);
    bool accepted = false;
    // If no route comes back from the push there is nothing to wait for, and the answer stays
    // false.
    if (pushed) {
        const QVariant closedWith = co_await pushed->result();
        // The type is tested too, because a QVariant converts freely: a page closed with the text
        // "yes" would otherwise turn into true.
        accepted = closedWith.typeId() == QMetaType::Bool && closedWith.toBool();
    }
    // The panel has no parent, so it is released here, once control is back in the event loop.
    panel->deleteLater();
    co_return accepted;
}

} // namespace vantorel
