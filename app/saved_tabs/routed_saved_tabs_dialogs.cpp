/*
 * Shows the saved-tabs dialogs as routes on the route stack and turns the way each one ends into
 * the answer of a coroutine. Three of them hand a state object to their view: the state emits
 * closed when it is done, which pops the route, and the caller then reads the state's result. The
 * delete confirmation has no state and takes its answer from the route itself. The stack is held
 * weakly, and a stack that is gone gives the same answer as a cancelled dialog.
 */
#include "saved_tabs/routed_saved_tabs_dialogs.h"

#include "navigation/route.h"
#include "navigation/route_stack.h"

#include <memory>

namespace vantorel {

namespace {

QUrl view(const char* file)
{
    return QUrl(QStringLiteral("qrc:/Vantorel/SavedTabs/") + QLatin1String(file));
}

/// Shows `state` in a dialog route until it closes or is dismissed; true when it closed
/// itself (its result is then its answer).
template <typename State>
QCoro::Task<bool> showDialog(QPointer<RouteStack> routes, State* state, const QString& name, QUrl source)
{
    if (!routes)
        co_return false;
    QPointer<Route> route = routes->push(new Route(Route::Kind::Dialog, name, std::move(source),
                                                   {{QStringLiteral("state"), QVariant::fromValue(state)}}));
    // Shared by this coroutine and the connected lambda, so it lasts as long as either of them
    // needs it.
    auto closedItself = std::make_shared<bool>(false);
    // The flag is set before the pop, because the pop can resume the coroutine below, which reads
    // it.
    QObject::connect(state, &State::closed, route, [route, closedItself] {
        *closedItself = true;
        if (route)
            route->pop(true);
    });
    if (route) {
        auto result = route->result();
        co_await result;
    }
    // The route's own result is dropped; only the flag tells a dialog that closed itself from one
    // that was dismissed.
    co_return bool(*closedItself);
}

/// The state lives until its route's view has gone.
template <typename State>
std::unique_ptr<State, void (*)(State*)> dialogState(State* state)
{
    // The state may still be emitting closed when its owner lets go, so deletion waits for the
    // event loop.
    return {state, [](State* s) { s->deleteLater(); }};
}

} // namespace

RoutedSavedTabsDialogs::RoutedSavedTabsDialogs(RouteStack& routes, QUrl origin)
    : m_routes(&routes)
    , m_origin(std::move(origin))
{ }

QCoro::Task<std::optional<SavedTabSet>> RoutedSavedTabsDialogs::saveTabs(std::optional<QString> selectedTabId,
                                                                         bool singleTab, QList<SavedTabEntry> tabs)
{
    const QUrl origin = m_origin;
    // The callback captures this, so this object must outlive the open dialog. An edit puts a
    // second route on the same stack.
    auto state = dialogState(
        new SaveTabsDialogState(std::move(selectedTabId), singleTab, std::move(tabs),
                                [this, origin](SavedTabEntry tab) { return editTab(std::move(tab), origin); }));
    auto shown = showDialog(m_routes, state.get(), QStringLiteral("save-tabs-dialog"), view("SaveTabsDialog.qml"));
    const bool answered = co_await shown;
    // A cancelled state has closed too, but with an empty result, so both ways out give none.
    co_return answered ? state->result() : std::nullopt;
}

QCoro::Task<std::optional<QString>> RoutedSavedTabsDialogs::name(QString title, QString initialName)
{
    auto state = dialogState(new SavedTabsNameDialogState(std::move(title), std::move(initialName)));
    auto shown =
        showDialog(m_routes, state.get(), QStringLiteral("saved-tabs-name-dialog"), view("SavedTabsNameDialog.qml"));
    const bool answered = co_await shown;
    co_return answered ? state->result() : std::nullopt;
}

QCoro::Task<std::optional<SavedTabEntry>> RoutedSavedTabsDialogs::editTab(std::optional<SavedTabEntry> tab, QUrl origin)
{
    auto state = dialogState(new SavedTabEditorState(std::move(tab), std::move(origin)));
    auto shown = showDialog(m_routes, state.get(), QStringLiteral("saved-tab-editor"), view("SavedTabEditor.qml"));
    const bool answered = co_await shown;
    co_return answered ? state->result() : std::nullopt;
}

QCoro::Task<bool> RoutedSavedTabsDialogs::confirmDeleteSet(QString setName)
{
    if (!m_routes)
        co_return false;
    QPointer<Route> route =
        m_routes->push(new Route(Route::Kind::Dialog, QStringLiteral("saved-tabs-delete-dialog"),
                                 view("SavedTabsDeleteDialog.qml"), {{QStringLiteral("setName"), setName}}));
    if (!route)
        co_return false;
    auto result = route->result();
    const QVariant answer = co_await result;
    // An invalid QVariant converts to false, so a route that ends without a value confirms
    // nothing.
    co_return answer.toBool();
}

} // namespace vantorel
