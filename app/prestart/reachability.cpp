/*
 * Tells whether the platform can be reached by running a probe and keeping its answer with the
 * time it arrived. A check hands back the kept answer while it is fresh; otherwise it awaits the
 * probe and stores the new result in a state shared by pointer. The network probe built here sends
 * one request to the platform origin and judges the reply by its status and redirect target.
 */
#include "prestart/reachability.h"

#include "config.h"
#include "core/clock.h"

#include "transport/platform_transport.h"

#include <QNetworkAccessManager>
#include <QPointer>

namespace vantorel {

namespace {

constexpr std::chrono::seconds probeHeadTimeout{10};
constexpr std::chrono::seconds probeBodyTimeout{5};

QCoro::Task<std::optional<QString>> noSession()
{
    co_return std::nullopt;
}

} // namespace

Reachability::Reachability(Probe probe, Clock& clock)
    : m_state(std::make_shared<State>())
{
    m_state->probe = std::move(probe);
    m_state->clock = &clock;
}

QCoro::Task<Reachable> Reachability::check(bool force)
{
    return checkWith(m_state, force);
}

// The state is taken by value so the coroutine frame owns a share. The probe's lambda lives in
// that state, and a suspended probe still reads its captures from there.
QCoro::Task<Reachable> Reachability::checkWith(std::shared_ptr<State> state, bool force)
{
    // An answer 29,999 ms old is reused; at 30,000 ms the probe runs again.
    if (!force && state->answer && state->clock->monotonicMs() - state->answeredAtMs < reuseFor.count())
        co_return Reachable(*state->answer);
    auto probe = state->probe();
    const Reachable answer = co_await probe;
    state->answer = answer;
    state->answeredAtMs = state->clock->monotonicMs();
    co_return answer;
}

void Reachability::invalidate()
{
    m_state->answer.reset();
}

Reachability::Probe Reachability::platformProbe(QNetworkAccessManager& network, Clock& clock)
{
    QPointer<QNetworkAccessManager> manager(&network);
    return [manager, &clock]() -> QCoro::Task<Reachable> {
        if (!manager)
            co_return Reachable::no;
        const QUrl origin(VantorelConfig::platformOrigin() + QLatin1Char('/'));
        // No session is needed to see whether the platform answers.
        PlatformTransport transport(
            origin, [] { return noSession(); }, clock, manager.data());
        PlatformTransport::Request request;
        request.url = origin;
        request.accept.clear();
        request.headTimeout = probeHeadTimeout;
        request.bodyTimeout = probeBodyTimeout;
        TransportReply reply;
        try {
            auto fetched = transport.fetch(RequestContext{}, std::move(request));
            reply = co_await fetched;
        } catch (const TransportFailure&) {
            co_return Reachable::no;
        }
        const int code = reply.statusCode;
        // The location is resolved against the origin first, so a relative one such as "/login"
        // keeps the platform's host.
        if (code >= 300 && code < 400) {
            const QUrl location = origin.resolved(QUrl(QString::fromUtf8(reply.header("location").value_or(""))));
            if (!VantorelConfig::isPlatformUrl(location))
                co_return Reachable::captivePortal;
        }
        co_return Reachable::yes;
    };
}

} // namespace vantorel
