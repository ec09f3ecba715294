#include "prestart_screens/current/current_prestart_actions.h"

#include <utility>

namespace vantorel {

namespace {

QCoro::Task<> runCurrentPrestartAction(CurrentPrestartActions::Action action)
{
    // The copy keeps the function alive even when the host replaces it while it runs.
    if (!action)
        co_return;
    auto running = action();
    co_await running;
}

} // namespace

CurrentPrestartActions::CurrentPrestartActions(QObject* parent)
    : QObject(parent)
{ }

void CurrentPrestartActions::setViewCurrentPrestart(Action action)
{
    m_view = std::move(action);
}

void CurrentPrestartActions::setSignOutCurrentPrestart(Action action)
{
    m_signOut = std::move(action);
}

QCoro::Task<> CurrentPrestartActions::viewCurrentPrestart()
{
    return runCurrentPrestartAction(m_view);
}

QCoro::Task<> CurrentPrestartActions::signOutCurrentPrestart()
{
    return runCurrentPrestartAction(m_signOut);
}

} // namespace vantorel
