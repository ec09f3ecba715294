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
    QPointer<Route> liveStatus = state ? state->liveStatusRoute() : nullptr;
    if (state) {
        state->dispose();
        // The page may still read the state while its route goes.
        state->deleteLater();
    }
    // The live status that took the checklist's place still reads the online controller: its
    // creator keeps the controller until that page closes too.
    if (liveStatus && !liveStatus->isFinished())
        co_await liveStatus->result();
    co_return prestartExitFrom(closedWith);
}

} // namespace vantorel
