/*
 * Walks the sign-in in three requests, each feeding the next: the page gives a CSRF cookie and a
 * form token, the form post gives a one-time token, and the exchange gives the session cookies. A
 * step whose reply lacks what the next one needs throws, and so does a timeout, since its status
 * is 0.
 */
#include "support/sim/sim_sign_in.h"

#include "support/sim/sim_http.h"
#include "support/sim/simulator_fixture.h"

#include <QRegularExpression>
#include <QUrlQuery>
#include <stdexcept>

namespace vantorel::testing {

QString SimSession::cookieHeader() const
{
    return QStringLiteral("sessionid=%1; csrftoken=%2").arg(sessionId, csrfToken);
}

SimSession signInOverHttp(const SimulatorFixture& fixture, const QString& username, const QString& password)
{
    const SimHttpReply page = simHttp(fixture, "GET", QStringLiteral("/app-logout/"));
    const QString anonymousCsrf = page.cookie("csrftoken");
    // The pattern needs `name` directly before `value` and a token of letters and digits only.
    static const QRegularExpression field(QStringLiteral("name=\"csrfmiddlewaretoken\" value=\"([A-Za-z0-9]+)\""));
    const auto token = field.match(QString::fromUtf8(page.body));
    if (page.status != 200 || anonymousCsrf.isEmpty() || !token.hasMatch())
        throw std::runtime_error("sign-in: the sign-in page did not offer a CSRF-protected form");

    // Encoding keeps a character such as "&" inside its field: the password "p&w" is sent as
    // "p%26w".
    const QByteArray form = "csrfmiddlewaretoken=" + token.captured(1).toLatin1()
        + "&username=" + QUrl::toPercentEncoding(username) + "&password=" + QUrl::toPercentEncoding(password);
    // The cookie is set by hand because simHttp() carries none over from the page request.
    const SimHttpReply signedIn = simHttp(fixture, "POST", QStringLiteral("/app-login/"),
                                          {{"Content-Type", "application/x-www-form-urlencoded"},
                                           {"Cookie", "csrftoken=" + anonymousCsrf.toLatin1()},
                                           {"Referer", fixture.url(QStringLiteral("/app-logout/")).toEncoded()}},
                                          form);
    // The callback's own scheme is not one to request over HTTP; the address is only parsed for
    // its token.
    const QUrl callback(QString::fromLatin1(signedIn.header("Location")));
    const QString oneTime = QUrlQuery(callback).queryItemValue(QStringLiteral("token"));
    if (signedIn.status != 302 || callback.scheme() != QLatin1String("vantorel-auth") || oneTime.isEmpty())
        throw std::runtime_error("sign-in: the form did not redirect to the callback (wrong password?)");

    const SimHttpReply exchanged =
        simHttp(fixture, "GET",
                QStringLiteral("/app-exchange/?token=") + QString::fromLatin1(QUrl::toPercentEncoding(oneTime)));
    SimSession s{exchanged.cookie("sessionid"), exchanged.cookie("csrftoken")};
    if (exchanged.status != 302 || s.sessionId.isEmpty() || s.csrfToken.isEmpty())
        throw std::runtime_error("sign-in: the exchange did not set the session cookies");
    return s;
}

// An unknown username throws std::invalid_argument from account() before any request is sent.
SimSession signInOverHttp(const SimulatorFixture& fixture, const QString& username)
{
    return signInOverHttp(fixture, username, fixture.account(username).password);
}

} // namespace vantorel::testing
