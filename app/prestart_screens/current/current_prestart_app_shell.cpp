#include "prestart_screens/current/current_prestart_app_shell.h"

#include "prestart/api/current_prestart_session.h"

namespace vantorel {

CurrentPrestartAppShellState::CurrentPrestartAppShellState(QObject* parent)
    : QObject(parent)
    , m_banner(new CurrentPrestartBannerState(this))
{
    QPointer<CurrentPrestartAppShellState> self(this);
    m_banner->setActions(
        [self]() -> QCoro::Task<> {
            if (!self)
                co_return;
            auto viewing = self->viewIfAllowed();
            co_await viewing;
        },
        [self]() -> QCoro::Task<> {
            if (!self)
                co_return;
            auto signingOut = self->signOutIfAllowed();
            co_await signingOut;
        });
}

void CurrentPrestartAppShellState::setFeed(CurrentPrestartFeed* feed)
{
    if (feed == m_feed)
        return;
    disconnect(m_feedConnection);
    m_feed = feed;
    if (feed)
        m_feedConnection = connect(feed, &CurrentPrestartFeed::changed, this, &CurrentPrestartAppShellState::refresh);
    refresh();
    emit sourcesChanged();
}

void CurrentPrestartAppShellState::setRouteObserver(CurrentPrestartRouteObserver* observer)
{
    if (observer == m_observer)
        return;
    disconnect(m_observerConnection);
    m_observer = observer;
    if (observer)
        m_observerConnection = connect(observer, &CurrentPrestartRouteObserver::changed, this,
                                       &CurrentPrestartAppShellState::refresh);
    refresh();
    emit sourcesChanged();
}

void CurrentPrestartAppShellState::setRouteObserverObject(QObject* observer)
{
    setRouteObserver(qobject_cast<CurrentPrestartRouteObserver*>(observer));
}

void CurrentPrestartAppShellState::setActions(CurrentPrestartActions* actions)
{
    if (actions == m_actions)
        return;
    m_actions = actions;
    emit sourcesChanged();
}

void CurrentPrestartAppShellState::setActionsObject(QObject* actions)
{
    setActions(qobject_cast<CurrentPrestartActions*>(actions));
}

void CurrentPrestartAppShellState::componentComplete()
{
    if (!m_feed) {
        if (CurrentPrestartSession* session = CurrentPrestartSessionScope::maybeOf(this))
            setFeed(new CurrentPrestartSessionFeed(*session, this));
    }
    if (!m_observer)
        setRouteObserver(CurrentPrestartStatusScope::maybeOf(this));
}

bool CurrentPrestartAppShellState::actionsAllowedNow() const
{
    return m_observer && !m_observer->isDisposed() && m_observer->actionsAllowed();
}

void CurrentPrestartAppShellState::refresh()
{
    const CurrentPrestartFacts facts = m_feed ? m_feed->facts() : CurrentPrestartFacts{};
    const bool shown = facts.current && !(m_observer && m_observer->ownsVisibleStatusFor(facts.current->assetId));
    m_banner->setFacts(facts);
    m_banner->setActionsEnabled(actionsAllowedNow());
    if (shown != m_bannerShown) {
        m_bannerShown = shown;
        emit bannerShownChanged();
    }
}

QCoro::Task<> CurrentPrestartAppShellState::viewIfAllowed()
{
    QPointer<CurrentPrestartActions> actions = m_actions;
    if (!actionsAllowedNow() || !actions)
        co_return;
    auto viewing = actions->viewCurrentPrestart();
    co_await viewing;
}

QCoro::Task<> CurrentPrestartAppShellState::signOutIfAllowed()
{
    QPointer<CurrentPrestartActions> actions = m_actions;
    if (!actionsAllowedNow() || !actions)
        co_return;
    auto signingOut = actions->signOutCurrentPrestart();
    co_await signingOut;
}

} // namespace vantorel
