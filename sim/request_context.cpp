/*
 * Works out who sent a request and which clients it may touch: the session cookie leads to a
 * session, the session to an account, and the account to the client scope. visibleClients() and
 * mapScope() read what resolveSession() stored, so until it has run they find no clients. The CSRF
 * methods need no session: they work on the request's cookies, headers and form, and queue a
 * cookie for the reply when one has to be set.
 */
#include "sim/request_context.h"

#include "sim/csrf.h"
#include "sim/platform_simulator.h"

#include <QRegularExpression>
#include <QUrl>

namespace vantorel::sim {
namespace {

constexpr qint64 CsrfCookieAgeSeconds = 31449600; // a year, as the platform does

} // namespace

RequestContext::RequestContext(PlatformSimulator& simulator, const SimRequest& req)
    : sim(simulator)
    , request(req)
{ }

void RequestContext::resolveSession()
{
    const QString id = request.cookie(QStringLiteral("sessionid"));
    if (id.isEmpty())
        return;
    m_session = sim.sessions().find(id);
    if (m_session) {
        m_account = sim.accounts().byId(m_session->websiteUserId);
        // A session is of no use without its account, so both pointers are cleared together. This
        // path still returns early, which leaves endedSession() at Unknown.
        if (!m_account || m_account->deleted) {
            m_session = nullptr;
            m_account = nullptr;
        }
        return;
    }
    m_ended = sim.sessions().takeEnded(id);
}

QString RequestContext::origin() const
{
    return QStringLiteral("https://") + QString::fromLatin1(request.header("host"));
}

bool RequestContext::isSameOrigin(const QString& url) const
{
    const QUrl u(url);
    const QUrl mine(origin());
    return u.isValid() && u.scheme() == QLatin1String("https") && u.userInfo().isEmpty()
        && u.host().compare(mine.host(), Qt::CaseInsensitive) == 0 && u.port(443) == mine.port(443);
}

std::optional<QString> RequestContext::csrfFailure() const
{
    // An Origin header, when the browser sends one, must be ours; without it the Referer must be.
    if (request.hasHeader("origin")) {
        const QString o = QString::fromLatin1(request.header("origin"));
        if (o != origin())
            return QStringLiteral("Origin checking failed - %1 does not match any trusted origins.").arg(o);
    } else {
        if (!request.hasHeader("referer"))
            return QStringLiteral("Referer checking failed - no Referer.");
        const QString referer = QString::fromLatin1(request.header("referer"));
        if (!isSameOrigin(referer))
            return QStringLiteral("Referer checking failed - %1 does not match any trusted origins.").arg(referer);
    }
    const QString cookie = request.cookie(QStringLiteral("csrftoken"));
    if (cookie.isEmpty())
        return QStringLiteral("CSRF cookie not set.");
    if (!Csrf::secretOf(cookie))
        return QStringLiteral("CSRF cookie has incorrect length.");
    QString token = QString::fromLatin1(request.header("x-csrftoken"));
    // The header wins. The form field is read only for a URL-encoded form, so a JSON write has to
    // send its token in the header.
    if (token.isEmpty() && request.header("content-type").startsWith("application/x-www-form-urlencoded"))
        token = request.form().queryItemValue(QStringLiteral("csrfmiddlewaretoken"), QUrl::FullyDecoded);
    if (token.isEmpty())
        return QStringLiteral("CSRF token missing.");
    if (!Csrf::secretOf(token))
        return QStringLiteral("CSRF token has incorrect length.");
    if (!Csrf::matches(cookie, token))
        return QStringLiteral("CSRF token incorrect.");
    return std::nullopt;
}

QString RequestContext::csrfSecret()
{
    // The new secret comes first because the request's cookie stays missing or invalid for the
    // whole request. Without this, each call would make another secret and queue another cookie,
    // and the form tokens on one page would disagree.
    if (m_newSecret)
        return *m_newSecret;
    if (const auto secret = Csrf::secretOf(request.cookie(QStringLiteral("csrftoken"))))
        return *secret;
    m_newSecret = Csrf::newSecret();
    SetCookie c{QStringLiteral("csrftoken"), *m_newSecret, CsrfCookieAgeSeconds, false, true, "Lax"};
    m_replyCookies.append(c);
    return *m_newSecret;
}

void RequestContext::sendCsrfCookie()
{
    const QString secret = csrfSecret();
    // csrfSecret() may just have queued this cookie, or an earlier call here did; a second one
    // would be a duplicate.
    for (const SetCookie& c : std::as_const(m_replyCookies))
        if (c.name == QLatin1String("csrftoken"))
            return;
    m_replyCookies.append(SetCookie{QStringLiteral("csrftoken"), secret, CsrfCookieAgeSeconds, false, true, "Lax"});
}

QString RequestContext::maskedToken(const QString& secret)
{
    return Csrf::mask(secret);
}

QList<int> RequestContext::visibleClients() const
{
    QList<int> out;
    if (!m_account)
        return out;
    for (const FleetClient& c : sim.fleet().clients())
        if (m_account->seesClient(c.id))
            out.append(c.id);
    return out;
}

std::variant<MapScope, SimResponse> RequestContext::mapScope(bool mapClientPath, bool allClientsPath) const
{
    MapScope scope;
    const QList<int> visible = visibleClients();
    // The rules run from the most specific request to the default, and the first that applies
    // decides. This one returns before the map-client header is looked at.
    if (allClientsPath && request.header("x-vantorel-express") == "1") {
        scope.clients = visible;
        scope.allClients = true;
        return scope;
    }
    if (mapClientPath && request.hasHeader("x-vantorel-map-client")) {
        static const QRegularExpression id(QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]{0,9}")));
        const QString value = QString::fromLatin1(request.header("x-vantorel-map-client"));
        // Ten digits can exceed an int: toInt() gives 0 for 9999999999, and that must then be
        // among the visible ids to pass. A malformed id and a client of someone else get the same
        // 403.
        if (!id.match(value).hasMatch() || !visible.contains(value.toInt()))
            return SimResponse::json({{"error", "This client is not available to your account."}}, 403);
        scope.clients = {value.toInt()};
        return scope;
    }
    // The stored selection is checked against the account again. If it is no longer visible, an
    // ordinary account falls back to its visible clients and a superuser gets an empty scope.
    if (m_session && m_session->selectedClientId && visible.contains(*m_session->selectedClientId)) {
        scope.clients = {*m_session->selectedClientId};
    } else if (m_account && !m_account->isSuperuser) {
        scope.clients = visible; // a superuser works in one chosen client at a time
    }
    return scope;
}

} // namespace vantorel::sim
