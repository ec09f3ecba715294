/*
 * Opens sheets and dialogs as routes on the navigator around an item. The open functions check
 * their components, find the stack and push a route naming a QML file and the components it shows.
 * The show functions build on them and wait for the route's result.
 */
#include "prestart/ui/vn_popups.h"

#include "navigation/route_frame.h"
#include "navigation/route_stack.h"

#include <QPointer>
#include <stdexcept>

namespace vantorel {

namespace {

// `caller` only serves the exception's text. A null item, an item without a route and a route
// without a stack all end in the same exception.
RouteStack& stackOf(QQuickItem* context, const char* caller)
{
    Route* route = context ? Navigation::routeOf(context) : nullptr;
    RouteStack* stack = route ? route->stack() : nullptr;
    if (!stack)
        throw std::logic_error(std::string(caller) + " needs an item shown by a navigator");
    return *stack;
}

// The variant holds a bare QObject pointer, so it does not keep the component alive.
QVariant componentValue(QQmlComponent* component)
{
    return QVariant::fromValue(static_cast<QObject*>(component));
}

} // namespace

Route* openVNSheet(QQuickItem* context, QQmlComponent* content, QQmlComponent* actions)
{
    if (!content || !actions)
        throw std::invalid_argument("showVNSheet needs a content and an actions component");
    RouteStack& stack = stackOf(context, "showVNSheet");
    return stack.push(new Route(Route::Kind::Sheet, QStringLiteral("vn-sheet"),
                                QUrl(QStringLiteral("qrc:/Vantorel/Theme/VNSheetRoute.qml")),
                                {{QStringLiteral("contentComponent"), componentValue(content)},
                                 {QStringLiteral("actionsComponent"), componentValue(actions)}}));
}

Route* openVNDialog(QQuickItem* context, QQmlComponent* content)
{
    if (!content)
        throw std::invalid_argument("showVNDialog needs a content component");
    RouteStack& stack = stackOf(context, "showVNDialog");
    return stack.push(new Route(Route::Kind::Dialog, QStringLiteral("vn-dialog"),
                                QUrl(QStringLiteral("qrc:/Vantorel/Theme/VNDialogRoute.qml")),
                                {{QStringLiteral("contentComponent"), componentValue(content)}}));
}

QCoro::Task<QVariant> showVNSheet(QQuickItem* context, QQmlComponent* content, QQmlComponent* actions)
{
    // The coroutine starts at the call, so the sheet is pushed before anyone awaits. An exception
    // from opening is kept in the task and surfaces at co_await.
    QPointer<Route> route = openVNSheet(context, content, actions);
    co_return co_await route->result();
}

QCoro::Task<QVariant> showVNDialog(QQuickItem* context, QQmlComponent* content)
{
    QPointer<Route> route = openVNDialog(context, content);
    co_return co_await route->result();
}

} // namespace vantorel
