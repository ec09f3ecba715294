// Web workspace: the one back command, innermost step first, and the return to the tab
// visited before or to the native home.

#include "webview/webview_shell_state.h"

#include "core/debug_log.h"
#include "desktop/window_focus.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace vantorel {

void WebviewShellState::setWorkspaceRoute(Route* route)
{
    m_workspaceRoute = route;
}

bool WebviewShellState::workspaceRouteIsCurrent() const
{
    const RouteStack* routes = m_services.routes;
    if (!routes || routes->depth() == 0)
        return true;
    const Route* holder = m_workspaceRoute ? m_workspaceRoute.data() : routes->at(0);
    return routes->top() == holder;
}

void WebviewShellState::requestBack(int windowId)
{
    if (!m_mounted)
        return;
    focusWindow(windowId);
    handleBack();
}

void WebviewShellState::setNativeNavigator(const QString& tabId,
                                           std::shared_ptr<const std::function<QCoro::Task<bool>()>> pop)
{
    if (const TabPtr t = tab(tabId))
        t->navigatorPop = std::move(pop);
}

QCoro::Task<> WebviewShellState::handleBack()
{
    // One back at a time: presses while a step waits are dropped, not queued.
    if (!m_mounted || m_handlingBack)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    m_handlingBack = true;
    try {
        QCoro::Task<> step = runBackStep();
        co_await std::move(step);
    } catch (const std::exception& error) {
        vnLog(u"[VN-WORKSPACE]", QStringLiteral("back step failed (") + exceptionTypeName(error) + QLatin1Char(')'));
    }
    if (*alive)
        m_handlingBack = false;
}

QCoro::Task<> WebviewShellState::runBackStep()
{
    const std::shared_ptr<bool> alive = m_alive;
    // A dialog, sheet or page over the workspace closes first, and nothing else happens.
    if (!workspaceRouteIsCurrent()) {
        QCoro::Task<bool> popping = m_services.routes->maybePop();
        co_await std::move(popping);
        co_return;
    }
    const TabPtr t = selected();
    if (t && sessionEnded(t->profile)) {
        returnToPreviousContext(t->id);
        co_return;
    }
    if (m_keyboardVisible) {
        releaseKeyboardFocus();
        if (t && t->page) {
            QCoro::Task<> blurring = t->page->dismissKeyboard();
            co_await std::move(blurring);
            if (!*alive)
                co_return;
        }
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::inputMethod()->hide();
        co_return;
    }
    if (!t)
        co_return;
    if (t->isWebTab()) {
        // The page goes back in its history; without one it hands back to the workspace.
        if (t->page) {
            QCoro::Task<> going = t->page->goBack();
            co_await std::move(going);
        }
        co_return;
    }
    if (t->backAction && t->backAction->onBack) {
        const std::shared_ptr<const NativeWorkspaceBackAction::Handler> handler = t->backAction->onBack;
        QCoro::Task<bool> local = (*handler)();
        const bool handled = co_await std::move(local);
        if (!*alive || handled)
            co_return;
    }
    if (!m_mounted || selected() != t)
        co_return;
    bool popped = false;
    if (t->navigatorPop) {
        const std::shared_ptr<const std::function<QCoro::Task<bool>()>> pop = t->navigatorPop;
        QCoro::Task<bool> popping = (*pop)();
        popped = co_await std::move(popping);
        if (!*alive)
            co_return;
    }
    if (!popped && m_mounted)
        returnToPreviousContext(t->id);
}

void WebviewShellState::returnToPreviousContext(const QString& tabId)
{
    const TabPtr t = tab(tabId);
    if (!m_mounted || !t || m_selectedId != tabId)
        return;
    const TabPtr previous = previousBackTab(t.get());
    if (!previous) {
        m_selectionHistory.clear();
        if (m_config.screens.onHome)
            m_config.screens.onHome();
        return;
    }
    // Stepping back drops the history after the tab returned to and records nothing.
    const qsizetype at = m_selectionHistory.lastIndexOf(previous->id);
    if (at >= 0)
        m_selectionHistory = m_selectionHistory.mid(0, at);
    const bool stopped = m_historyStopped;
    m_historyStopped = true;
    try {
        selectTab(previous->id);
    } catch (...) {
        m_historyStopped = stopped;
        throw;
    }
    m_historyStopped = stopped;
}

} // namespace vantorel
