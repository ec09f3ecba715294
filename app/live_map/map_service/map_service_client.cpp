/*
 * Sends GET requests to the map service and turns the answers into a JSON object or nothing. get()
 * registers its reply in a shared State, waits for the reply to finish or the time limit to pass,
 * then checks, parses and ends the reply. Both the client and a running get() hold the State, so
 * cancel(), dispose() or the client's destruction may come while a get() is suspended.
 */
#include "live_map/map_service/map_service_client.h"

#include "config.h"
#include "core/clock.h"
#include "core/one_shot.h"
#include "live_map/map_service/map_service_origin.h"
#include "transport/reply_abort.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace vantorel {

namespace {

QNetworkRequest mapServiceRequest(const QUrl& origin, const QString& path, QUrlQuery query, const QString& token)
{
    QUrl url = origin;
    // Replaces any path the origin had. The path is taken as decoded text: "%20" in it would go
    // out as "%2520".
    url.setPath(path);
    // A token that passed isPublicMapToken() has only characters that percent-encoding leaves as
    // they are.
    query.addQueryItem(QStringLiteral("access_token"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setSslConfiguration(VantorelConfig::sslConfiguration());
    // A redirect therefore comes back as a 3xx status, which get() answers with none, and the
    // token in the query is not sent on to the new address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    return request;
}

} // namespace

struct MapServiceClient::State
{
    Clock* clock = nullptr;
    QUrl origin;
    // Becomes null when a manager supplied by the caller is deleted; available() and get() test
    // for that.
    QPointer<QNetworkAccessManager> network;
    // Set only when the caller supplied no manager; network then points to this one.
    std::unique_ptr<QNetworkAccessManager> ownNetwork;
    QList<QPointer<QNetworkReply>> inFlight;
    bool disposed = false;
};

MapServiceClient::MapServiceClient(Clock& clock, std::optional<QUrl> origin, QNetworkAccessManager* network)
    : m_state(std::make_shared<State>())
{
    m_state->clock = &clock;
    m_state->origin = origin ? std::move(*origin) : mapServiceOrigin();
    if (network) {
        m_state->network = network;
    } else {
        m_state->ownNetwork = std::make_unique<QNetworkAccessManager>();
        m_state->network = m_state->ownNetwork.get();
    }
}

MapServiceClient::~MapServiceClient()
{
    dispose();
}

const QUrl& MapServiceClient::origin() const
{
    return m_state->origin;
}

bool MapServiceClient::available() const
{
    return !m_state->disposed && m_state->network;
}

void MapServiceClient::cancel()
{
    // The list is taken out first: if ending a reply resumes its get() at once, that get() edits
    // inFlight, which must not be the list walked here.
    const QList<QPointer<QNetworkReply>> running = std::exchange(m_state->inFlight, {});
    for (const QPointer<QNetworkReply>& reply : running)
        endReply(reply);
}

void MapServiceClient::dispose()
{
    State& s = *m_state;
    if (s.disposed)
        return;
    // Set before cancel(), so a caller woken by the cancelling finds the client disposed and
    // cannot start a new request.
    s.disposed = true;
    cancel();
    // Later: a request's coroutine may still be on its way back to a reply of this manager.
    if (s.ownNetwork)
        s.ownNetwork.release()->deleteLater();
}

QCoro::Task<std::optional<Json>> MapServiceClient::get(QString path, QUrlQuery query, QString token)
{
    // The state, not the client: the client may go while a request runs.
    const std::shared_ptr<State> state = m_state;
    if (state->disposed || !state->network || !isPublicMapToken(token))
        co_return std::nullopt;

    const QPointer<QNetworkReply> reply = state->network->get(mapServiceRequest(state->origin, path, query, token));
    state->inFlight.append(reply);
    // Settled by whichever comes first: true from the finished signal, false from the time limit.
    OneShot<bool> finished;
    QObject::connect(reply, &QNetworkReply::finished, reply, [finished] { finished.set(true); });
    // Checked while the body streams in: nothing past the limit is waited for. This runs in the
    // reply's own signal, so the reply is ended once the signal has returned.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [r = reply.data()](qint64 received, qint64) {
        if (received > maximumBodyBytes)
            endReplyAfterSignal(r);
    });
    finished.expireAfter(*state->clock, timeout, false);
    const bool arrived = co_await finished;

    std::optional<Json> answer;
    // The reply may have been deleted during the wait, hence the pointer test. Finishing alone is
    // not success: an aborted reply can also emit finished, and its error then keeps it from being
    // read.
    if (arrived && reply && reply->error() == QNetworkReply::NoError
        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200) {
        const QByteArray body = reply->readAll();
        // The limit is inclusive: a body of exactly 1,048,576 bytes is parsed, one byte more gives
        // none.
        if (body.size() <= maximumBodyBytes) {
            // With exceptions off, malformed text yields a discarded value, which is no object and
            // so gives none, as an array does.
            Json decoded = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
            if (decoded.is_object())
                answer = std::move(decoded);
        }
    }
    // Also sweeps out entries whose reply has already been deleted.
    state->inFlight.removeIf([&reply](const QPointer<QNetworkReply>& running) { return !running || running == reply; });
    if (reply)
        endReply(reply);
    co_return answer;
}

} // namespace vantorel
