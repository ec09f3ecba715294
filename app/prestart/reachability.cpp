#include "prestart/reachability.h"

#include "config.h"
#include "core/clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoro/QCoroNetworkReply>

namespace vantorel {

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

QCoro::Task<Reachable> Reachability::checkWith(std::shared_ptr<State> state, bool force)
{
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

Reachability::Probe Reachability::platformProbe(QNetworkAccessManager& network)
{
    QPointer<QNetworkAccessManager> manager(&network);
    return [manager]() -> QCoro::Task<Reachable> {
        if (!manager)
            co_return Reachable::no;
        QNetworkRequest request(QUrl(VantorelConfig::platformOrigin() + QLatin1Char('/')));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setSslConfiguration(VantorelConfig::sslConfiguration());
        request.setTransferTimeout(10000);
        QNetworkReply* reply = manager->get(request);
        QPointer<QNetworkReply> guard(reply);
        co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(15000));
        if (!guard)
            co_return Reachable::no;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        Reachable answer = Reachable::no;
        if (status.isValid()) {
            answer = Reachable::yes;
            const int code = status.toInt();
            if (code >= 300 && code < 400) {
                const QUrl location =
                    reply->url().resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
                if (!VantorelConfig::isPlatformUrl(location))
                    answer = Reachable::captivePortal;
            }
        }
        reply->deleteLater();
        co_return answer;
    };
}

} // namespace vantorel
