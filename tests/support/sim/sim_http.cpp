/*
 * Sends one blocking HTTPS request to the simulator and copies the answer into a plain value that
 * outlives the network objects. Each call builds its own access manager, so no cookie or
 * connection carries over to the next. The lookup methods then work on the copied headers and
 * cookies alone.
 */
#include "support/sim/sim_http.h"

#include "support/sim/simulator_fixture.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QTimer>

namespace vantorel::testing {
namespace {

/// Keeps nothing, so only the cookies a request sets by hand go out.
class NoCookieJar final : public QNetworkCookieJar
{
public:
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
};

} // namespace

QByteArray SimHttpReply::header(const QByteArray& name) const
{
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

// An absent cookie and one with an empty value both give an empty string; setCookie() tells them
// apart.
QString SimHttpReply::cookie(const QByteArray& name) const
{
    const QNetworkCookie* c = setCookie(name);
    return c ? QString::fromLatin1(c->value()) : QString();
}

// The last match wins, as in a browser: after "a=1" and then "a=2" the result holds 2. The pointer
// leads into `cookies`, so it is valid only while this reply lives and its list is unchanged.
const QNetworkCookie* SimHttpReply::setCookie(const QByteArray& name) const
{
    const QNetworkCookie* found = nullptr;
    for (const QNetworkCookie& c : cookies)
        if (c.name() == name)
            found = &c;
    return found;
}

SimHttpReply simHttp(const SimulatorFixture& fixture, const QByteArray& method, const QString& pathAndQuery,
                     const SimHeaders& headers, const QByteArray& body, int timeoutMs)
{
    QNetworkAccessManager nam;
    nam.setCookieJar(new NoCookieJar);
    QNetworkRequest request(fixture.url(pathAndQuery));
    request.setSslConfiguration(fixture.sslConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [k, v] : headers)
        request.setRawHeader(k, v);
    QNetworkReply* reply = nam.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(timeoutMs);
    // A quit() sent before exec() would be lost, so a reply that is already finished must not
    // enter the loop.
    if (!reply->isFinished())
        loop.exec();
    SimHttpReply r;
    if (!reply->isFinished()) {
        reply->abort();
        r.error = QNetworkReply::OperationCanceledError;
        delete reply;
        return r;
    }
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.error = reply->error();
    for (const auto& [k, v] : reply->rawHeaderPairs()) {
        if (k.compare("Set-Cookie", Qt::CaseInsensitive) == 0) {
            // Qt joins repeated Set-Cookie headers with line feeds, so each line is parsed as a
            // cookie of its own.
            for (const QByteArray& line : v.split('\n'))
                r.cookies += QNetworkCookie::parseCookies(line);
        }
        r.headers.append({k, v});
    }
    r.body = reply->readAll();
    delete reply;
    return r;
}

} // namespace vantorel::testing
