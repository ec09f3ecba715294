#include "prestart_screens/checklist/prestart_screen.h"

#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "prestart_screens/checklist/prestart_screen_state.h"

#include <QPointer>
#include <QUrl>
#include <QVariant>

namespace vantorel {

QCoro::Task<std::optional<PrestartExit>> openPrestartScreen(RouteStack& stack, PrestartScreenInputs inputs,
                                                            PrestartScreenServices services)
{
    QPointer<PrestartScreenState> state = new PrestartScreenState(std::move(inputs), std::move(services));
    auto* route = new Route(Route::Kind::Page, QStringLiteral("/prestart/checklist"),
                            QUrl(QStringLiteral("qrc:/Vantorel/PrestartChecklist/PrestartChecklistPage.qml")),
                            {{QStringLiteral("state"), QVariant::fromValue<QObject*>(state.data())}});
    state->attachRoute(route);
    QPointer<Route> pushed = stack.push(route);
    QVariant closedWith;
    if (pushed) {
        state->open();
        closedWith = co_await pushed->result();
    }
    if (state) {
        state->dispose();
        // The page may still read the state while its route goes.
        state->deleteLater();
    }
    co_return prestartExitFrom(closedWith);
}

} // namespace vantorel
