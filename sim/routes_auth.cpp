/*
 * Signs accounts in and out of the simulated platform, for a browser and for the app. A browser
 * posts its password to "/login/" and gets its session cookie at once. The app posts to
 * "/app-login/", receives a token in a callback URL, and trades it at "/app-exchange/" for the
 * same kind of session. Both ways meet in signInBrowser(), and "/app-session/" then describes the
 * signed-in account. Sessions and tokens live in the simulator's session store, so a token must be
 * issued there before it can be exchanged.
 */
#include "sim/csrf.h"
#include "sim/page_layout.h"
#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/routes.h"
#include "sim/streams.h"

#include <QUrl>

namespace vantorel::sim {
namespace {

const QString CallbackBase = QStringLiteral("vantorel-auth://callback");
// Used for every failed authenticate(), so the page does not tell whether the name or the password
// was wrong.
const QString WrongCredentials =
    QStringLiteral("Please enter a correct username and password. Note that both fields may be case-sensitive.");

SetCookie sessionCookie(const QString& id)
{
    return SetCookie{QStringLiteral("sessionid"), id, SessionStore::SessionCookieAgeSeconds, true, true, "Lax"};
}

// An age of 0 with an empty value makes the browser discard the cookie it holds under that name.
SetCookie deleteCookie(const QString& name, bool httpOnly)
{
    return SetCookie{name, QString(), 0, httpOnly, true, "Lax"};
}

QString formValue(const QUrlQuery& form, const char* name)
{
    return form.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
}

/// Starts a browser session for the account: a new session and a new CSRF secret, as a sign-in rotates it.
void signInBrowser(RequestContext& ctx, SimResponse& response, int websiteUserId)
{
    // Does not end an earlier session; exchange() does that itself before it calls this.
    const PlatformSession& session = ctx.sim.sessions().create(websiteUserId);
    response.cookie(sessionCookie(session.id));
    // Not httpOnly, unlike the session cookie, so a page's script can read it.
    response.cookie(SetCookie{QStringLiteral("csrftoken"), Csrf::newSecret(), 31449600, false, true, "Lax"});
}

// A failed sign-in also uses the default 200: the form comes back with the message and the typed
// name.
SimResponse signInPage(RequestContext& ctx, const QString& action, const QString& error, const QString& username,
                       const QString& next, int status = 200)
{
    return SimResponse::html(
        PageLayout::bare(QStringLiteral("Sign in"), PageLayout::signInForm(ctx, action, error, username, next)),
        status);
}

SimResponse appLogout(RequestContext& ctx)
{
    const QString id = ctx.request.cookie(QStringLiteral("sessionid"));
    if (!id.isEmpty()) {
        // The session ends and its open streams are closed with it, as a socket accepted earlier
        // would otherwise outlive the sign-out.
        ctx.sim.sessions().end(id);
        ctx.sim.streams().closeSession(id);
    }
    SimResponse r = signInPage(ctx, QStringLiteral("/app-login/"), QString(), QString(), QString());
    // Only a cookie the client sent is deleted; without one the request just shows the form.
    if (!id.isEmpty())
        r.cookie(deleteCookie(QStringLiteral("sessionid"), true));
    return r;
}

SimResponse appLogin(RequestContext& ctx)
{
    // Opening the address goes through the sign-out first, which ends any session of the cookie
    // and shows the form that posts back here.
    if (ctx.request.method == "GET")
        return SimResponse::redirect(QStringLiteral("/app-logout/"));
    const QUrlQuery form = ctx.request.form();
    const QString username = formValue(form, "username");
    const Account* account = ctx.sim.accounts().authenticate(username, formValue(form, "password"));
    if (!account)
        return signInPage(ctx, QStringLiteral("/app-login/"), WrongCredentials, username, QString());
    // No cookie is set here; the session starts only when exchange() redeems this token.
    const QString token = ctx.sim.sessions().issueToken(account->websiteUserId);
    QUrl callback(CallbackBase);
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("token"), token);
    callback.setQuery(q);
    return SimResponse::redirect(callback.toString(QUrl::FullyEncoded));
}

SimResponse browserLogin(RequestContext& ctx)
{
    if (ctx.request.method == "GET") {
        const QString next = safeNextPath(ctx.request.query.queryItemValue(QStringLiteral("next"), QUrl::FullyDecoded));
        return signInPage(ctx, QStringLiteral("/login/"), QString(), QString(), next);
    }
    const QUrlQuery form = ctx.request.form();
    const QString username = formValue(form, "username");
    // Checked again although the GET already did, because the value comes back through a form
    // field the client controls.
    const QString next = safeNextPath(formValue(form, "next"));
    const Account* account = ctx.sim.accounts().authenticate(username, formValue(form, "password"));
    if (!account)
        return signInPage(ctx, QStringLiteral("/login/"), WrongCredentials, username, next);
    SimResponse r = SimResponse::redirect(next);
    signInBrowser(ctx, r, account->websiteUserId);
    return r;
}

SimResponse exchange(RequestContext& ctx)
{
    const QString token = ctx.request.query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    // An empty token is never looked up and ends in the same error page as an unknown one.
    const std::optional<int> user = token.isEmpty() ? std::nullopt : ctx.sim.sessions().redeemToken(token);
    const Account* account = user ? ctx.sim.accounts().byId(*user) : nullptr;
    // The account may have been deleted after the token was issued, so a redeemed token alone is
    // not enough.
    if (!account || account->deleted)
        return SimResponse::htmlError(
            400, QStringLiteral("Sign-in link expired"),
            QStringLiteral("This sign-in link has expired or was already used. Sign in again."));
    SimResponse r = SimResponse::redirect(QStringLiteral("/"));
    const QString old = ctx.request.cookie(QStringLiteral("sessionid"));
    // Comes after the token is accepted, so an expired link leaves the current session alone.
    if (!old.isEmpty())
        ctx.sim.sessions().end(old);
    signInBrowser(ctx, r, account->websiteUserId);
    return r;
}

SimResponse appSession(RequestContext& ctx)
{
    // Zero means the address is served; a test sets another status to have it refused. Any status
    // but 405 carries the "Not found." text.
    if (const int refusal = ctx.sim.appSessionRefusal())
        return SimResponse::jsonError(
            refusal, refusal == 405 ? QStringLiteral("Method not allowed.") : QStringLiteral("Not found."));
    const Account* a = ctx.account();
    nlohmann::json j = {
        {"website_user_id", a->websiteUserId},
        {"name", a->name.toStdString()},
        {"is_superuser", a->isSuperuser},
        {"is_isolated", ctx.sim.appSessionIsolated()},
        {"email", a->email ? nlohmann::json(a->email->toStdString()) : nlohmann::json(nullptr)},
    };
    // The answer depends on who is signed in, so no cache may keep it.
    return SimResponse::json(j).header("Cache-Control", "no-store");
}

SimResponse accountDeleted(RequestContext&)
{
    return SimResponse::html(PageLayout::bare(
        QStringLiteral("Account deleted"),
        QStringLiteral("<div class=\"sign-in-card\"><h1>Account deleted</h1><p>This account has been permanently "
                       "deleted and can no longer be used to sign in.</p><a href=\"/login/\">Sign in</a></div>")));
}

} // namespace

QString safeNextPath(const QString& next)
{
    // Only a path on this host passes: "/assets/?page=2" is returned unchanged, while an empty
    // value, "//host/x" and "/\host" become "/". Browsers read a backslash there as a slash, so
    // the last two would lead to another host.
    if (!next.startsWith(QLatin1Char('/')) || next.startsWith(QLatin1String("//"))
        || next.startsWith(QLatin1String("/\\")))
        return QStringLiteral("/");
    const QUrl u(next);
    if (!u.isValid() || !u.scheme().isEmpty() || !u.host().isEmpty())
        return QStringLiteral("/");
    return next;
}

void addAuthRoutes(Router& router)
{
    router.add(QStringLiteral("/app-logout/"), {"GET"}, RouteKind::Public, appLogout);
    router.add(QStringLiteral("/app-login/"), {"GET", "POST"}, RouteKind::Public, appLogin);
    router.add(QStringLiteral("/login/"), {"GET", "POST"}, RouteKind::Public, browserLogin);
    router.add(QStringLiteral("/app-exchange/"), {"GET"}, RouteKind::Public, exchange);
    // The one handler here that reads ctx.account(), and it does so without a null check, so it
    // needs a route kind that provides an account.
    router.add(QStringLiteral("/app-session/"), {"GET"}, RouteKind::Json, appSession);
    router.add(QStringLiteral("/account-deleted/"), {"GET"}, RouteKind::Public, accountDeleted);
}

} // namespace vantorel::sim
