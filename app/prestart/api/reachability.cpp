/*
 * Finds out whether the platform can be reached by sending a request without a session and reading
 * a refusal as the sign that the platform itself answered. check() goes through checkWith(), which
 * reuses a recent answer or runs the probe and stores what it gives, failures included. The stored
 * answer, probe and clock sit in a shared State, so a check still waiting for the network does not
 * depend on the Reachability object. invalidate() drops the answer, so the next check probes
 * again.
 */
#include "prestart/api/reachability.h"

#include "prestart/api/api_client.h"

#include "config.h"
#include "core/clock.h"
#include "transport/platform_transport.h"

#include <QNetworkAccessManager>
#include <QPointer>

namespace vantorel {

namespace {

QCoro::Task<std::optional<QString>> probeHasNoSession()
{
    co_return std::nullopt;
}

ReachabilityResult probeAnswerFor(int status)
{
    // Success is not a good sign here: a 200 to a request without a session ends up as
    // captivePortal, as does a 500.
    if (status == 401 || status == 403)
        return ReachabilityResult{Reachable::yes, std::nullopt};
    return ReachabilityResult{Reachable::captivePortal,
                              QStringLiteral("Unexpected %1 from the probe endpoint.").arg(status)};
}

} // namespace

Reachability::Reachability(Probe probe, Clock& clock)
    : m_state(std::make_shared<State>())
{
    m_state->probe = std::move(probe);
    m_state->clock = &clock;
}

QCoro::Task<ReachabilityResult> Reachability::check(bool force, std::optional<QDateTime> now)
{
    // Passes the shared pointer by value, which keeps State alive until the check ends.
    return checkWith(m_state, force, now ? *now : m_state->clock->now());
}

QCoro::Task<ReachabilityResult> Reachability::checkWith(std::shared_ptr<State> state, bool force, QDateTime now)
{
    // An answer exactly keepFor old is no longer used. A forced check skips this test but still
    // stores its result for later callers.
    if (!force && state->answer && state->answeredAt.msecsTo(now) < qint64(std::chrono::milliseconds(keepFor).count()))
        co_return ReachabilityResult(*state->answer);
    ReachabilityResult answer;
    try {
        auto probe = state->probe();
        answer = co_await probe;
    } catch (const std::exception& error) {
        answer = ReachabilityResult{Reachable::no, QString::fromUtf8(error.what())};
    }
    state->answer = answer;
    // The age counts from when the check was asked for, not from when the probe finished.
    state->answeredAt = now;
    co_return answer;
}

void Reachability::invalidate()
{
    m_state->answer.reset();
    m_state->answeredAt = QDateTime();
}

Reachability::Probe Reachability::platformProbe(QNetworkAccessManager& network, Clock& clock)
{
    QPointer<QNetworkAccessManager> manager(&network);
    // The captures live in the lambda object, not in the coroutine's frame, so the Probe must
    // outlive its running task; checkWith() ensures that by holding State. `clock` is a plain
    // reference, while `manager` turns null once the network manager is destroyed.
    return [manager, &clock]() -> QCoro::Task<ReachabilityResult> {
        if (!manager)
            co_return ReachabilityResult{Reachable::no, QStringLiteral("The app is closing.")};
        const QUrl origin(VantorelConfig::platformOrigin());
        PlatformTransport transport(
            origin, [] { return probeHasNoSession(); }, clock, manager.data());
        PlatformTransport::Request request;
        request.url = QUrl(VantorelConfig::platformOrigin() + QLatin1String(probePath));
        request.accept = "application/json";
        request.headTimeout = probeLimit;
        // The body has what the head left of the five seconds.
        request.bodyTimeout.reset();
        // Only the status matters; a portal's large page is not read.
        request.maxBodyBytes = qint64(64) << 10;
        try {
            auto fetched = transport.fetch(RequestContext{}, std::move(request));
            const TransportReply reply = co_await fetched;
            co_return probeAnswerFor(reply.statusCode);
        } catch (const TransportFailure& failure) {
            // The head had arrived before the body passed the limit, so its status still decides:
            // an oversized 401 page means reachable.
            if (failure.kind() == TransportFailure::Kind::tooLarge && failure.reply().statusCode > 0)
                co_return probeAnswerFor(failure.reply().statusCode);
            co_return ReachabilityResult{Reachable::no, handsetTransportFailureText(failure)};
        }
    };
}

} // namespace vantorel
