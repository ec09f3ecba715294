/*
 * Puts two pre-start pages on a route stack. For the viewer, a coroutine makes the page's state,
 * pushes a route that carries it, starts the opening and waits for the route to close, then turns
 * the closing value into a yes or no. The result page takes the place of a given route and gets
 * its texts and colour as ready-made properties, so it needs no state object.
 */
#include "prestart_screens/pages/prestart_pages.h"

#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "prestart_screens/pages/document_viewer_screen.h"
#include "prestart_screens/pages/prestart_result_screen.h"

#include <QPointer>
#include <QUrl>
#include <QVariant>

#include <stdexcept>

namespace vantorel {

QCoro::Task<bool> openDocumentViewer(RouteStack& stack, CachedDocument document, DocumentCache& cache,
                                     PrestartScreenServices)
{
    // The state outlives its route: the view may still read it while the route closes.
    auto* state = new DocumentViewerScreenState(std::move(document), cache);
    auto* route = new Route(Route::Kind::Page, QStringLiteral("/prestart/document"),
                            QUrl(QStringLiteral("qrc:/Vantorel/PrestartPages/DocumentViewerPage.qml")),
                            {{QStringLiteral("state"), QVariant::fromValue<QObject*>(state)}});
    QPointer<Route> pushed = stack.push(route);
    bool confirmed = false;
    // When the push yields no route there is nothing to wait for: no opening starts and the answer
    // stays false.
    if (pushed) {
        state->open();
        const QVariant closedWith = co_await pushed->result();
        // The type is tested first because toBool() alone would also accept a non-zero number or a
        // text such as "yes".
        confirmed = closedWith.typeId() == QMetaType::Bool && closedWith.toBool();
    }
    // Disposed before the deferred delete, so an opening that ends in between finds itself out of
    // date.
    state->dispose();
    state->deleteLater();
    co_return confirmed;
}

Route* replaceWithPrestartResult(Route& route, CachedAsset asset, PrestartOutcome outcome)
{
    RouteStack* stack = route.stack();
    if (!stack)
        throw std::logic_error("replaceWithPrestartResult needs a route on a stack");
    auto* result = new Route(Route::Kind::Page, QStringLiteral("/prestart/result"),
                             QUrl(QStringLiteral("qrc:/Vantorel/PrestartPages/PrestartResultPage.qml")),
                             PrestartResultScreen::of(asset, outcome).properties());
    return stack->replace(&route, result);
}

} // namespace vantorel
