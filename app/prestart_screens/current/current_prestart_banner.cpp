#include "prestart_screens/current/current_prestart_banner.h"

#include "core/debug_log.h"
#include "core/isolated_text.h"
#include "prestart/api/current_prestart_session.h"

#include <exception>
#include <utility>

namespace vantorel {

CurrentPrestartFacts CurrentPrestartFacts::of(const CurrentPrestartSession& session)
{
    CurrentPrestartFacts facts;
    facts.current = session.current();
    facts.state = session.state();
    facts.connected = session.isConnected();
    facts.stale = session.isStale();
    facts.awaitingSignOut = session.isAwaitingSignOut();
    facts.signOutUncertain = session.isSignOutUnconfirmed();
    facts.message = session.message();
    facts.canSignOut = session.canSignOut();
    return facts;
}

QString currentPrestartReference(const OnlinePrestartCurrentSession& current)
{
    return current.assetReference.trimmed().isEmpty() ? current.assetName : current.assetReference;
}

QString currentPrestartStatusText(const CurrentPrestartFacts& facts)
{
    if (facts.signOutUncertain)
        return QStringLiteral("Sign-out not confirmed — wait for status");
    if (facts.awaitingSignOut)
        return QStringLiteral("Waiting for sign-out confirmation");
    if (!facts.connected || facts.stale)
        return QStringLiteral("Live status unavailable");
    const std::optional<OnlinePrestartState>& state = facts.state;
    if (!state)
        return QStringLiteral("Status not confirmed");
    if (state->canAbandon && state->signedOut)
        return QStringLiteral("Sign out to finish this pre-start");
    if (state->canAbandon && state->requiresLiveConfirmation && !state->isError())
        return state->ignitionOn == true ? QStringLiteral("Waiting for mobilisation")
                                         : QStringLiteral("Turn the ignition on");
    const QString& status = state->status;
    if (status == QLatin1String("READY_TO_USE"))
        return QStringLiteral("Ready to use");
    if (status == QLatin1String("IGNITION_ON"))
        return state->ignitionOn == false ? QStringLiteral("Turn the ignition on")
                                          : QStringLiteral("Waiting for mobilisation");
    if (status == QLatin1String("ENABLED_IGNITION_OFF"))
        return QStringLiteral("Turn the ignition on");
    if (status == QLatin1String("IGNITION_OFF_WILL_IMMOBILISE"))
        return state->signedOut ? QStringLiteral("Waiting for immobilisation") : QStringLiteral("Ignition is off");
    if (status == QLatin1String("IGNITION_OFF_SIGN_OUT_IMMOBILISE"))
        return QStringLiteral("Sign out to immobilise");
    if (status == QLatin1String("IMMOBILISATION_IN_PROGRESS"))
        return QStringLiteral("Waiting for immobilisation");
    if (status == QLatin1String("IMMOBILISED_PRE_START_DONE"))
        return state->telemetryFresh == false ? QStringLiteral("Last confirmed immobilised")
                                              : QStringLiteral("Asset immobilised");
    if (state->isError())
        return QStringLiteral("Asset request failed");
    if (status == QLatin1String("NOT_REQUIRED"))
        return QStringLiteral("Pre-start recorded");
    return QStringLiteral("Status not confirmed");
}

CurrentPrestartSessionFeed::CurrentPrestartSessionFeed(CurrentPrestartSession& session, QObject* parent)
    : CurrentPrestartFeed(parent)
    , m_session(&session)
{
    connect(&session, &CurrentPrestartSession::changed, this, &CurrentPrestartFeed::changed);
}

CurrentPrestartFacts CurrentPrestartSessionFeed::facts() const
{
    return m_session ? CurrentPrestartFacts::of(*m_session) : CurrentPrestartFacts{};
}

CurrentPrestartBannerState::CurrentPrestartBannerState(QObject* parent)
    : QObject(parent)
{ }

void CurrentPrestartBannerState::setFacts(CurrentPrestartFacts facts)
{
    if (facts == m_facts)
        return;
    m_facts = std::move(facts);
    emit changed();
}

void CurrentPrestartBannerState::setActionsEnabled(bool enabled)
{
    if (enabled == m_actionsEnabled)
        return;
    m_actionsEnabled = enabled;
    emit changed();
}

void CurrentPrestartBannerState::setActions(Action view, Action signOut)
{
    m_view = std::move(view);
    m_signOut = std::move(signOut);
}

QString CurrentPrestartBannerState::titleLine() const
{
    if (!m_facts.current)
        return {};
    const bool finishing = m_facts.state && m_facts.state->signedOut;
    const QString lead = finishing ? QStringLiteral("Finishing pre-start") : QStringLiteral("Signed in");
    return lead + QStringLiteral(": ") + isolatedText(currentPrestartReference(*m_facts.current));
}

QString CurrentPrestartBannerState::statusLine() const
{
    if (!m_facts.current)
        return {};
    const QString text = currentPrestartStatusText(m_facts);
    const QString& name = m_facts.current->assetName;
    if (name.trimmed().isEmpty() || name == currentPrestartReference(*m_facts.current))
        return text;
    return isolatedText(name) + QStringLiteral(" · ") + text;
}

QString CurrentPrestartBannerState::accessibleText() const
{
    if (!m_facts.current)
        return {};
    QString text = titleLine() + QStringLiteral(". ") + statusLine();
    if (m_facts.message)
        text += QStringLiteral(". ") + *m_facts.message;
    return text;
}

bool CurrentPrestartBannerState::viewEnabled() const
{
    return m_actionsEnabled && !m_busy && m_facts.current && m_facts.current->canOpen;
}

bool CurrentPrestartBannerState::signOutEnabled() const
{
    return m_actionsEnabled && !m_busy && m_facts.current && m_facts.canSignOut;
}

QCoro::Task<> CurrentPrestartBannerState::runView()
{
    return run(m_view);
}

QCoro::Task<> CurrentPrestartBannerState::runSignOut()
{
    return run(m_signOut);
}

QCoro::Task<> CurrentPrestartBannerState::run(Action action)
{
    if (m_busy || !m_actionsEnabled)
        co_return;
    QPointer<CurrentPrestartBannerState> self(this);
    m_busy = true;
    emit changed();
    std::exception_ptr failure;
    try {
        if (action) {
            auto running = action();
            co_await running;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        self->m_busy = false;
        emit self->changed();
    }
    if (failure)
        std::rethrow_exception(failure);
}

namespace {

// A button's press has nobody to hand a failure to: the session's message tells the person.
QCoro::Task<> pressCurrentPrestartButton(CurrentPrestartBannerState* banner, bool signOut)
{
    try {
        auto running = signOut ? banner->runSignOut() : banner->runView();
        co_await running;
    } catch (...) {
        vnLog(logtag::prestart, QStringLiteral("current pre-start action failed: ") + currentExceptionTypeName());
    }
}

} // namespace

void CurrentPrestartBannerState::view()
{
    if (!viewEnabled())
        return;
    auto pressed = pressCurrentPrestartButton(this, false);
    Q_UNUSED(pressed)
}

void CurrentPrestartBannerState::signOut()
{
    if (!signOutEnabled())
        return;
    auto pressed = pressCurrentPrestartButton(this, true);
    Q_UNUSED(pressed)
}

} // namespace vantorel
