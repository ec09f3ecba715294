/*
 * Keeps the routes in a list model, bottom first, and carries out the changes to it. A change
 * edits the model, makes the generation stale, refreshes the covered role, emits the signals,
 * tells the observers and, where a route leaves, finishes it last. maybePop() and requestPop() ask
 * the route's guards first; pop(), replace(), remove() and popUntil() do not. The push calls that
 * take a view, removeRoute() and the QJSValue form of afterNextFrame() run through callFromQml,
 * which keeps their exceptions out of the QML engine.
 */
#include "navigation/route_stack.h"

#include "navigation/qml_call.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <algorithm>
#include <stdexcept>

namespace vantorel {

int RouteListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_routes.size());
}

QVariant RouteListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
    case RouteRole:
        return QVariant::fromValue(m_routes[row]);
    // With a page, a page and a dialog, row 0 is covered by the page at row 1, while row 1 is not,
    // as only the dialog lies above it. The search starts one past the row, so the top route has
    // an empty range and is never covered.
    case CoveredRole:
        // A screen above hides everything below it; dialogs and sheets let it show through.
        return std::any_of(m_routes.begin() + static_cast<std::ptrdiff_t>(row) + 1, m_routes.end(),
                           [](const Route* r) { return !r->isModal(); });
    default:
        return {};
    }
}

QHash<int, QByteArray> RouteListModel::roleNames() const
{
    return {{RouteRole, "route"}, {CoveredRole, "covered"}};
}

RouteStack::RouteStack(QObject* parent)
    : QObject(parent)
    , m_model(new RouteListModel(this))
{
    m_afterFrame.setFrameSource(&m_windowFrames);
}

RouteStack::~RouteStack()
{
    // Routes finish with a null result; observers are not told about a stack going away.
    m_observers.clear();
    for (Route* route : m_model->m_routes)
        route->finish({});
}

Route* RouteStack::at(int index) const
{
    if (index < 0 || index >= depth())
        return nullptr;
    return m_model->m_routes[static_cast<std::size_t>(index)];
}

int RouteStack::indexOf(const Route* route) const
{
    const auto& routes = m_model->m_routes;
    const auto it = std::find(routes.begin(), routes.end(), route);
    return it == routes.end() ? -1 : static_cast<int>(it - routes.begin());
}

Route* RouteStack::below(const Route* route) const
{
    const int index = indexOf(route);
    // Index 0 is the bottom and -1 means the route is not listed; both give null.
    return index > 0 ? at(index - 1) : nullptr;
}

bool RouteStack::modalOpen() const
{
    const auto& routes = m_model->m_routes;
    return std::any_of(routes.begin(), routes.end(), [](const Route* r) { return r->isModal(); });
}

QQuickWindow* RouteStack::window() const
{
    return m_windowFrames.window();
}

void RouteStack::setWindow(QQuickWindow* window)
{
    if (m_windowFrames.window() == window)
        return;
    m_windowFrames.setWindow(window);
    emit windowChanged();
}

void RouteStack::setFrameSource(FrameSource* source)
{
    m_afterFrame.setFrameSource(source ? source : &m_windowFrames);
}

void RouteStack::addObserver(RouteObserver* observer)
{
    if (!observer)
        throw std::invalid_argument("RouteStack::addObserver needs an observer");
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void RouteStack::removeObserver(RouteObserver* observer)
{
    std::erase(m_observers, observer);
}

template <typename Call>
void RouteStack::notify(Call call)
{
    // An observer may add or remove observers while it is told.
    const std::vector<RouteObserver*> observers = m_observers;
    // The copy fixes who can be told: an observer added meanwhile waits for the next change, and
    // one removed meanwhile is skipped, as it may already be destroyed.
    for (RouteObserver* observer : observers) {
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            call(observer);
    }
}

void RouteStack::adopt(Route* route)
{
    if (!route)
        throw std::invalid_argument("RouteStack needs a route");
    // Callers adopt before they touch the model, so a throw leaves the list as it was. The
    // finished check is needed because finish() clears m_stack, and that pointer alone would let a
    // popped route back in.
    if (route->isFinished() || route->m_stack)
        throw std::logic_error("A route can be on a stack only once");
    route->setParent(this);
    route->m_stack = this;
}

void RouteStack::release(Route* route, const QVariant& result)
{
    route->finish(result);
    // The deletion is deferred because Route::pop() gets here through its own stack, so the
    // route's code may still be running.
    route->deleteLater();
}

void RouteStack::refreshCovered()
{
    // Adding or taking away a page can change the role of the rows below it, so the whole range is
    // reported. An empty list has no valid index to give.
    if (depth() > 0)
        emit m_model->dataChanged(m_model->index(0), m_model->index(depth() - 1), {RouteListModel::CoveredRole});
}

Route* RouteStack::push(Route* route)
{
    adopt(route);
    Route* previous = top();
    const int row = depth();
    m_model->beginInsertRows({}, row, row);
    m_model->m_routes.push_back(route);
    m_model->endInsertRows();
    m_generation.invalidate();
    refreshCovered();
    emit changed();
    emit pushed(route, previous);
    notify([&](RouteObserver* o) { o->didPush(route, previous); });
    return route;
}

bool RouteStack::pop(const QVariant& result)
{
    if (!canPop())
        return false;
    Route* route = top();
    const int row = depth() - 1;
    m_model->beginRemoveRows({}, row, row);
    m_model->m_routes.pop_back();
    m_model->endRemoveRows();
    m_generation.invalidate();
    refreshCovered();
    Route* previous = top();
    emit changed();
    emit popped(route, previous);
    notify([&](RouteObserver* o) { o->didPop(route, previous); });
    // Released last, so signal handlers and observers still get an unfinished route, and a resumed
    // waiter finds the stack already changed and announced.
    release(route, result);
    return true;
}

QCoro::Task<bool> RouteStack::maybePop(QVariant result)
{
    if (!canPop())
        co_return false;
    // A guard may wait for the user's answer, and the stack or the route can be destroyed
    // meanwhile; these locals live on in the coroutine and tell.
    QPointer<RouteStack> self(this);
    QPointer<Route> route(top());
    // Comparing the top alone would miss a push and a pop made during the wait: the same route is
    // on top again, yet the answer was given for an earlier state.
    const Generation::Token generation = m_generation.current();
    const bool allowed = co_await route->consultPopGuards();
    if (!allowed || !self || !route)
        co_return false;
    // The stack moved on while the guard was asking; the answer is about a stale state.
    if (!generation.isCurrent() || self->top() != route)
        co_return false;
    co_return self->pop(result);
}

void RouteStack::requestPop()
{
    // The weak pointer is a parameter because a coroutine copies its parameters into its own
    // frame. A capture would live in the lambda object, which is gone after this statement while a
    // guard may still be waiting.
    [](QPointer<RouteStack> self) -> QCoro::Task<void> {
        if (self)
            co_await self->maybePop();
    }(this);
}

Route* RouteStack::replace(Route* oldRoute, Route* replacement, const QVariant& result)
{
    const int row = indexOf(oldRoute);
    if (row < 0)
        throw std::invalid_argument("RouteStack::replace: the route is not on this stack");
    // An unknown oldRoute has thrown by now, before the replacement is taken over. Replacing a
    // route with itself throws here, as it is already on a stack.
    adopt(replacement);
    // A RouteFrame shows one route for its whole life, so the row is removed and inserted anew
    // rather than reported as changed.
    m_model->beginRemoveRows({}, row, row);
    m_model->m_routes.erase(m_model->m_routes.begin() + row);
    m_model->endRemoveRows();
    m_model->beginInsertRows({}, row, row);
    m_model->m_routes.insert(m_model->m_routes.begin() + row, replacement);
    m_model->endInsertRows();
    m_generation.invalidate();
    refreshCovered();
    emit changed();
    emit replaced(replacement, oldRoute);
    notify([&](RouteObserver* o) { o->didReplace(replacement, oldRoute); });
    release(oldRoute, result);
    return replacement;
}

void RouteStack::remove(Route* route)
{
    const int row = indexOf(route);
    if (row < 0)
        throw std::invalid_argument("RouteStack::remove: the route is not on this stack");
    if (depth() == 1)
        throw std::logic_error("RouteStack::remove: the last route cannot be removed");
    // With A, B, C, removing B gives row 1 and A as previous; removing A gives row 0 and null.
    Route* previous = row > 0 ? at(row - 1) : nullptr;
    m_model->beginRemoveRows({}, row, row);
    m_model->m_routes.erase(m_model->m_routes.begin() + row);
    m_model->endRemoveRows();
    m_generation.invalidate();
    refreshCovered();
    emit changed();
    emit removed(route, previous);
    notify([&](RouteObserver* o) { o->didRemove(route, previous); });
    release(route, {});
}

void RouteStack::popUntil(const std::function<bool(Route*)>& keep)
{
    // With A, B, C and a keep that accepts only A, C and B are popped and A stays. If keep accepts
    // none, the loop ends once canPop() is false.
    while (canPop() && !keep(top()))
        pop();
}

void RouteStack::afterNextFrame(QObject* context, std::function<void()> callback)
{
    m_afterFrame.add(context, std::move(callback));
}

Route* RouteStack::makeRoute(Route::Kind kind, const QVariant& view, const QVariantMap& properties, const QString& name)
{
    if (auto* component = qobject_cast<QQmlComponent*>(view.value<QObject*>()))
        return new Route(kind, name, component, properties);
    // A view that is not a component is read as an address; without an engine a relative one stays
    // relative.
    QUrl url = view.toUrl();
    if (url.isRelative()) {
        if (QQmlEngine* engine = qmlEngine(this))
            url = engine->baseUrl().resolved(url);
    }
    return new Route(kind, name, url, properties);
}

Route* RouteStack::push(const QVariant& view, const QVariantMap& properties, const QString& name)
{
    // The inner push is the Route* overload; if it or makeRoute() throws, the view gets null.
    return callFromQml(this, [&] { return push(makeRoute(Route::Kind::Page, view, properties, name)); });
}

Route* RouteStack::pushDialog(const QVariant& view, const QVariantMap& properties, const QString& name)
{
    return callFromQml(this, [&] { return push(makeRoute(Route::Kind::Dialog, view, properties, name)); });
}

Route* RouteStack::pushSheet(const QVariant& view, const QVariantMap& properties, const QString& name)
{
    return callFromQml(this, [&] { return push(makeRoute(Route::Kind::Sheet, view, properties, name)); });
}

void RouteStack::removeRoute(Route* route)
{
    callFromQml(this, [&] { remove(route); });
}

void RouteStack::afterNextFrame(const QJSValue& callback)
{
    callFromQml(this, [&] {
        if (!callback.isCallable())
            throw std::invalid_argument("afterNextFrame needs a function");
        // The function runs after this call has returned, so the lambda holds its own copy of the
        // JavaScript value.
        afterNextFrame(this, [callback]() mutable { callback.call(); });
    });
}

} // namespace vantorel
