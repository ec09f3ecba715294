/*
 * Remembers a sign-in and moves the session cookie between the web view and the secure store.
 * State-changing operations take a ticket or advance the generation when called, then wait in the
 * shared queue, and their steps check the ticket again after suspensions. A sign-out takes effect
 * before its own clearing is queued, so older work gives up at its next check and the clearing
 * runs after it. Plain reads, the unlock and the sign-in page use neither ticket nor queue.
 */
#include "auth/auth_gate.h"

#include "config.h"
#include "core/clock.h"
#include "core/debug_log.h"
#include "core/validation.h"
#include "platform/local_authentication.h"
#include "platform/secure_store.h"
#include "platform/web_auth_flow.h"
#include "platform/web_view_cookie_store.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace vantorel {

namespace {

const QString sessionCookieName = QStringLiteral("sessionid");
const QString csrfCookieName = QStringLiteral("csrftoken");

QUrl platformRoot()
{
    // Cookies are listed, set and removed against this address, and its scheme decides whether a
    // written cookie is marked secure.
    return QUrl(VantorelConfig::platformOrigin() + QLatin1Char('/'));
}

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

QString pathOrRoot(const QString& path)
{
    // An empty path counts as the root, so "" and "/" compare equal when copies of one cookie are
    // matched.
    return path.isEmpty() ? QStringLiteral("/") : path;
}

/// Work that reaches the web view's cookies after the gate was closed.
class GateClosedError : public std::logic_error
{
public:
    GateClosedError()
        : std::logic_error("the sign-in gate is closed")
    { }
};

} // namespace

AuthGateShared& AuthGateShared::process()
{
    // A function-local static is built once, on first use, even when several threads arrive
    // together.
    static AuthGateShared shared;
    return shared;
}

AuthGate::AuthGate(SecureStore& store, WebViewCookieStore& cookies, LocalAuthentication& localAuthentication,
                   WebAuthFlow& signInFlow, Clock& clock, AuthGateShared& shared)
    : m_store(store)
    , m_cookies(cookies)
    , m_localAuthentication(localAuthentication)
    , m_signInFlow(signInFlow)
    , m_clock(clock)
    , m_shared(shared)
{ }

void AuthGate::close()
{
    // Only a flag changes here: a cookie call already under way goes on, and the next
    // openCookies() throws.
    m_closed = true;
}

WebViewCookieStore& AuthGate::openCookies()
{
    // The web view's store goes with the views; work still running at the end must not touch it.
    if (m_closed)
        throw GateClosedError();
    return m_cookies;
}

bool AuthGate::isCurrent(const Ticket& ticket) const
{
    // The flag is needed besides the generation: an operation called after a sign-out captures the
    // newest generation and would pass the first test, yet it must not bring the session back.
    return m_shared.m_generation.isCurrent(ticket.generation) && !m_shared.m_signedOut;
}

AuthGate::Ticket AuthGate::capture() const
{
    return Ticket{m_shared.m_generation.current()};
}

AuthGate::Ticket AuthGate::advance(bool signedOut)
{
    // No suspension point lies between the two updates, so another coroutine on the same thread
    // cannot see the new flag with the old generation.
    m_shared.m_signedOut = signedOut;
    return Ticket{m_shared.m_generation.next()};
}

bool AuthGate::isAcceptableSessionValue(const QString& replacement)
{
    static const QRegularExpression pattern = validation::wholeStringPattern(QStringLiteral("[A-Za-z0-9]{16,64}"));
    return pattern.match(replacement).hasMatch();
}

std::optional<WebCookie> AuthGate::liveSessionCookie(const QList<WebCookie>& cookies, qint64 nowMs)
{
    // There is no early exit, so the last match wins: live values "a" and then "b" give "b".
    std::optional<WebCookie> live;
    for (const WebCookie& cookie : cookies) {
        if (cookie.name != sessionCookieName || cookie.value.isEmpty())
            continue;
        // A cookie without an expiry counts as live. One that expires exactly at nowMs is already
        // expired, in agreement with the >= test in restoreSteps().
        if (cookie.expiresMs && *cookie.expiresMs <= nowMs)
            continue;
        live = cookie;
    }
    return live;
}

void AuthGate::persistenceError(const QString& operation, const QString& typeName)
{
    // The failure's own text may quote a stored value, so only its type is logged.
    vnLog(u"VN-COOKIE", QStringLiteral("%1 failed (%2)").arg(operation, typeName));
}

QCoro::Task<QList<WebCookie>> AuthGate::platformCookies()
{
    // The exception of a closed gate comes out of this task, and the callers' catch blocks turn it
    // into their usual failure result.
    co_return co_await openCookies().list(platformRoot());
}

QCoro::Task<std::optional<WebCookie>> AuthGate::findLiveSessionCookie()
{
    const QList<WebCookie> cookies = co_await platformCookies();
    // The clock is read after the listing has returned, so a cookie that expired during the wait
    // is not reported as live.
    co_return liveSessionCookie(cookies, m_clock.nowMs());
}

// ---- queued operations ----

QCoro::Task<bool> AuthGate::hasLoggedInBefore()
{
    const Ticket ticket = capture();
    auto step = queued([this, ticket]() {
        return recoverable(QStringLiteral("sign-in recovery"), ticket,
                           [this, ticket]() { return hasLoggedInSteps(ticket); });
    });
    co_return co_await step;
}

// The steps are taken by value, so the callable and its captures stay in this coroutine's frame
// until the awaited task ends.
QCoro::Task<bool> AuthGate::recoverable(QString operation, Ticket ticket, std::function<QCoro::Task<bool>()> steps)
{
    if (!isCurrent(ticket))
        co_return false;
    QString failure;
    try {
        co_return co_await steps();
    } catch (...) {
        // The exception is current only inside the handler, so its type name is taken here for use
        // further down.
        failure = currentExceptionTypeName();
    }
    persistenceError(operation, failure);
    // A failure overtaken by a sign-out ends as a plain false. A gate closed during a current
    // operation also arrives here and becomes a recovery failure.
    if (isCurrent(ticket))
        throw AuthSessionRecoveryException();
    co_return false;
}

// A stored "1" or "0" settles the answer. A missing flag, or any other text, falls through to the
// web view's cookies.
QCoro::Task<bool> AuthGate::hasLoggedInSteps(Ticket ticket)
{
    const std::optional<QString> flag = co_await m_store.read(key(hasLoggedInKey));
    if (!isCurrent(ticket))
        co_return false;
    if (flag == QLatin1String("1"))
        co_return true;
    // This must come before the cookie search: a session cookie that outlived the sign-out would
    // otherwise be remembered as a new sign-in.
    if (flag == QLatin1String("0"))
        co_return false;
    const std::optional<WebCookie> live = co_await findLiveSessionCookie();
    if (!live || !isCurrent(ticket))
        co_return false;
    // The result is not looked at: a failed backup is logged in saveCookie(), and the sign-in is
    // still remembered below.
    co_await saveCookie(*live, ticket);
    if (!isCurrent(ticket))
        co_return false;
    co_await m_store.write(key(hasLoggedInKey), QStringLiteral("1"));
    co_return isCurrent(ticket);
}

QCoro::Task<> AuthGate::markLoggedIn()
{
    // The signed-out flag is lifted at once, before the queued write, so operations called from
    // now on are current, while those captured earlier become stale.
    const Ticket ticket = advance(false);
    auto step = queued([this, ticket]() -> QCoro::Task<> {
        // A sign-out called while this waited keeps the "1" from being written. A store failure is
        // not caught here and reaches the caller.
        if (isCurrent(ticket))
            co_await m_store.write(key(hasLoggedInKey), QStringLiteral("1"));
    });
    co_await step;
}

QCoro::Task<> AuthGate::clearLoggedIn()
{
    // The new ticket is dropped because the clearing runs unconditionally; isCurrent() would
    // refuse it anyway while the flag is set. A later markLoggedIn() queues behind this, so its
    // "1" is written last.
    advance(true);
    auto step = queued([this]() { return forget(QStringLiteral("sign-out"), key(hasLoggedInKey), true); });
    co_await step;
}

QCoro::Task<> AuthGate::clearSessionCookie()
{
    // A backup that is already running sees the change at its next check, and the entries it has
    // written by then are removed by the body queued behind it.
    advance(true);
    auto step = queued([this]() { return clearSessionBody(); });
    co_await step;
}

// The flag goes first: if the process ends halfway, restoreSteps() finds "0" and returns before it
// uses what is left of the backup.
QCoro::Task<> AuthGate::clearSessionBody()
{
    // A sign-out goes through every step even when the store refuses one of them.
    co_await forget(QStringLiteral("sign-out"), key(hasLoggedInKey), true);
    co_await forget(QStringLiteral("sign-out"), key(sessionCookieKey), false);
    co_await forget(QStringLiteral("sign-out"), key(sessionCookieDomainKey), false);
    co_await forget(QStringLiteral("sign-out"), key(sessionCookieExpiresKey), false);
    co_await deleteSessionCookies();
}

QCoro::Task<> AuthGate::forget(QString operation, QString storeKey, bool writeZero)
{
    try {
        // The sign-in flag is set to "0" and not removed, because hasLoggedInSteps() takes a
        // missing flag as undecided and would accept a live cookie.
        if (writeZero)
            co_await m_store.write(storeKey, QStringLiteral("0"));
        else
            co_await m_store.remove(storeKey);
    } catch (...) {
        persistenceError(operation, currentExceptionTypeName());
    }
}

QCoro::Task<bool> AuthGate::restoreSessionCookie()
{
    const Ticket ticket = capture();
    auto step = queued([this, ticket]() {
        return recoverable(QStringLiteral("restore"), ticket, [this, ticket]() { return restoreSteps(ticket); });
    });
    co_return co_await step;
}

// A stored "0" ends the restore, a live cookie comes next and refreshes the backup, and the backup
// itself is the last choice. A missing flag does not stop the restore.
QCoro::Task<bool> AuthGate::restoreSteps(Ticket ticket)
{
    const std::optional<QString> flag = co_await m_store.read(key(hasLoggedInKey));
    if (flag == QLatin1String("0"))
        co_return false;
    std::optional<WebCookie> live = co_await findLiveSessionCookie();
    if (!isCurrent(ticket))
        co_return false;
    if (live) {
        // The web view already has its session, so a backup that could not be saved does not
        // change the result.
        co_await saveCookie(*live, ticket);
        co_return isCurrent(ticket);
    }

    const std::optional<QString> value = co_await m_store.read(key(sessionCookieKey));
    const std::optional<QString> domain = co_await m_store.read(key(sessionCookieDomainKey));
    const std::optional<QString> expiresText = co_await m_store.read(key(sessionCookieExpiresKey));
    std::optional<qint64> expiresMs;
    // Keeps an unreadable expiry apart from a missing one: without an expiry the cookie gets the
    // default lifetime, with an unreadable one the backup is not used.
    bool expiryReadable = true;
    if (expiresText) {
        bool ok = false;
        const qint64 parsed = expiresText->toLongLong(&ok);
        if (ok)
            expiresMs = parsed;
        else
            expiryReadable = false;
    }
    if (!isCurrent(ticket))
        co_return false;
    if (!value || value->isEmpty() || !expiryReadable)
        co_return false;
    // With a saved expiry of 1000, a clock at 999 goes on and a clock at 1000 stops.
    if (expiresMs && m_clock.nowMs() >= *expiresMs)
        co_return false;

    // The store reads above suspend, and a page may have set a session meanwhile. Asking again
    // keeps the older backup from replacing it.
    live = co_await findLiveSessionCookie();
    if (!isCurrent(ticket))
        co_return false;
    if (live) {
        co_await saveCookie(*live, ticket);
        co_return isCurrent(ticket);
    }

    // The lookup just above found nothing live, so this clears expired or empty leftovers on the
    // known domain forms before one cookie is written.
    co_await deleteSessionCookies();
    if (!isCurrent(ticket))
        co_return false;

    CookieWrite write;
    write.name = sessionCookieName;
    write.value = *value;
    // saveCookie() stores no entry for an empty domain, so a missing entry turns back into an
    // empty domain here.
    write.domain = domain.value_or(QString());
    write.path = QStringLiteral("/");
    write.expiresMs = expiresMs;
    // A saved expiry is an absolute time and is kept, so restoring does not prolong the session.
    // The maximum age is set only when there is none.
    if (!expiresMs)
        write.maxAgeSeconds = restoredMaxAgeSeconds;
    write.secure = platformRoot().scheme() == QLatin1String("https");
    write.httpOnly = true;
    const bool accepted = co_await openCookies().set(platformRoot(), write);
    if (!isCurrent(ticket))
        co_return false;
    if (accepted)
        co_return true;
    // A refused write is a failure, unlike the false results above, which mean that nothing usable
    // was found. recoverable() catches this, logs it and throws the same type again.
    throw AuthSessionRecoveryException();
}

QCoro::Task<bool> AuthGate::backupSessionCookie()
{
    const Ticket ticket = capture();
    auto step = queued([this, ticket]() { return backupBody(ticket); });
    co_return co_await step;
}

QCoro::Task<bool> AuthGate::backupBody(Ticket ticket)
{
    if (!isCurrent(ticket))
        co_return false;
    try {
        // No ticket check is needed after the lookup, since saveCookie() starts with one. Without
        // a live session the earlier backup stays as it is.
        const std::optional<WebCookie> live = co_await findLiveSessionCookie();
        if (!live)
            co_return false;
        co_return co_await saveCookie(*live, ticket);
    } catch (...) {
        // Reached when the lookup fails or the gate is closed; saveCookie() handles store failures
        // itself.
        persistenceError(QStringLiteral("backup"), currentExceptionTypeName());
    }
    co_return false;
}

QCoro::Task<bool> AuthGate::replaceSessionCookie(QString expected, QString replacement)
{
    // Checked before queueing, so an unacceptable value is turned down without waiting or touching
    // a cookie.
    if (!isAcceptableSessionValue(replacement))
        co_return false;
    const Ticket ticket = capture();
    auto step = queued([this, ticket, expected, replacement]() { return replaceBody(ticket, expected, replacement); });
    co_return co_await step;
}

QCoro::Task<bool> AuthGate::replaceBody(Ticket ticket, QString expected, QString replacement)
{
    if (!isCurrent(ticket))
        co_return false;
    try {
        const QList<WebCookie> cookies = co_await platformCookies();
        const std::optional<WebCookie> live = liveSessionCookie(cookies, m_clock.nowMs());
        if (!isCurrent(ticket))
            co_return false;
        // Works as a compare and swap: if "A" is expected but the live value is already "B", the
        // session has moved on and nothing is written.
        if (!live || live->value != expected)
            co_return false;

        CookieWrite write;
        write.name = sessionCookieName;
        write.value = replacement;
        // Name, domain and path together identify a cookie, so taking them over from the live one
        // overwrites it in place. Its expiry is carried over too, and no default lifetime is
        // added.
        write.domain = live->domain;
        write.path = pathOrRoot(live->path);
        write.expiresMs = live->expiresMs;
        write.secure = platformRoot().scheme() == QLatin1String("https");
        write.httpOnly = true;
        const bool accepted = co_await openCookies().set(platformRoot(), write);
        if (!accepted || !isCurrent(ticket))
            co_return false;

        // Old copies of the session on other domains or paths would shadow the new one.
        for (const WebCookie& cookie : cookies) {
            // The list dates from before the write. Only copies that held the old value are
            // removed; a cookie with a different value is left alone.
            if (cookie.name != sessionCookieName || cookie.value != expected)
                continue;
            // This entry is the one just overwritten; removing it would delete the replacement.
            if (cookie.domain == live->domain && pathOrRoot(cookie.path) == pathOrRoot(live->path))
                continue;
            if (!isCurrent(ticket))
                co_return false;
            co_await openCookies().remove(cookie.domain, sessionCookieName, pathOrRoot(cookie.path), platformRoot());
        }

        // An accepted write is not taken as proof: the backup changes only once the web view
        // reports the replacement as its live session. If another value is found, the result is
        // false.
        const std::optional<WebCookie> now = co_await findLiveSessionCookie();
        if (now && now->value == replacement && isCurrent(ticket)) {
            co_await saveCookie(*now, ticket);
            co_return isCurrent(ticket);
        }
    } catch (...) {
        persistenceError(QStringLiteral("native session update"), currentExceptionTypeName());
    }
    co_return false;
}

QCoro::Task<bool> AuthGate::saveCookie(WebCookie cookie, Ticket ticket)
{
    // The ticket is checked before and after the three entries, not between them. A
    // clearSessionCookie() called in between is queued behind this operation and removes what was
    // still written.
    if (!isCurrent(ticket))
        co_return false;
    try {
        co_await m_store.write(key(sessionCookieKey), cookie.value);
        // An absent domain or expiry must delete the stored entry, or the new value would be
        // paired with the previous cookie's data.
        if (cookie.domain.isEmpty())
            co_await m_store.remove(key(sessionCookieDomainKey));
        else
            co_await m_store.write(key(sessionCookieDomainKey), cookie.domain);
        if (cookie.expiresMs)
            co_await m_store.write(key(sessionCookieExpiresKey), QString::number(*cookie.expiresMs));
        else
            co_await m_store.remove(key(sessionCookieExpiresKey));
        co_return isCurrent(ticket);
    } catch (...) {
        persistenceError(QStringLiteral("backup"), currentExceptionTypeName());
    }
    co_return false;
}

QCoro::Task<> AuthGate::deleteSessionCookies()
{
    const QString root = VantorelConfig::sessionCookieRootDomain();
    // The forms are no domain, the link host, and the root with and without a leading dot. A
    // cookie is removed only under the domain it was stored with, so each is tried.
    const QStringList domains{QString(), VantorelConfig::universalLinkHost(), QLatin1Char('.') + root, root};
    for (const QString& domain : domains) {
        // The exception of a closed gate is swallowed here as well, so a sign-out still runs to
        // its end.
        try {
            co_await openCookies().remove(domain, sessionCookieName, QStringLiteral("/"), platformRoot());
        } catch (...) {
            // One domain form failing never keeps the others.
        }
    }
}

// ---- reads ----

QCoro::Task<std::optional<QString>> AuthGate::readSessionCookie()
{
    try {
        // No ticket is checked, so a session can still be reported between the call of a sign-out
        // and its queued deletion.
        const std::optional<WebCookie> live = co_await findLiveSessionCookie();
        if (live)
            co_return live->value;
    } catch (...) {
        persistenceError(QStringLiteral("session read"), currentExceptionTypeName());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<WebviewCredentials>> AuthGate::readWebviewCredentials()
{
    try {
        const QList<WebCookie> cookies = co_await platformCookies();
        std::optional<QString> session;
        std::optional<QString> csrf;
        // For each name the last non-empty value wins; an empty one later in the list does not
        // wipe out an earlier one.
        for (const WebCookie& cookie : cookies) {
            if (cookie.value.isEmpty())
                continue;
            if (cookie.name == sessionCookieName)
                session = cookie.value;
            else if (cookie.name == csrfCookieName)
                csrf = cookie.value;
        }
        // Both values are required together. The log says which one was found, without quoting it.
        if (!session || !csrf) {
            vnLog(u"VN-ENROL",
                  QStringLiteral("webview credentials incomplete (session=%1, csrf=%2)")
                      .arg(session ? QStringLiteral("true") : QStringLiteral("false"),
                           csrf ? QStringLiteral("true") : QStringLiteral("false")));
            co_return std::nullopt;
        }
        co_return WebviewCredentials{*session, *csrf};
    } catch (...) {
        // The failure's text could quote a cookie, so only its type is logged.
        vnLog(u"VN-ENROL", QStringLiteral("credential read error: ") + currentExceptionTypeName());
    }
    co_return std::nullopt;
}

std::function<QCoro::Task<std::optional<QString>>()> AuthGate::sessionReader()
{
    // The reader holds a plain pointer to this gate, so it must not be called once the gate is
    // destroyed.
    return [this]() { return readSessionCookie(); };
}

// ---- unlock and sign-in ----

QCoro::Task<bool> AuthGate::unlockWithBiometric()
{
    try {
        if (!co_await m_localAuthentication.isDeviceSupported()) {
            vnLog(u"VN-BIO", u"device not supported, passthrough");
            co_return true;
        }
        const QStringList enrolled = co_await m_localAuthentication.enrolledBiometrics();
        if (enrolled.isEmpty()) {
            vnLog(u"VN-BIO", u"no biometric enrolled, passthrough");
            co_return true;
        }
        LocalAuthenticationOptions options;
        options.biometricOnly = false;
        options.sticky = true;
        options.systemErrorDialogs = false;
        options.sensitiveTransaction = true;
        const bool passed =
            co_await m_localAuthentication.authenticate(QStringLiteral("Unlock ") + VantorelConfig::appName(), options);
        vnLog(
            u"VN-BIO",
            QStringLiteral("authenticate returned %1").arg(passed ? QStringLiteral("true") : QStringLiteral("false")));
        co_return passed;
    } catch (...) {
        // An exception ends in false and never in the passthrough of the branches above.
        vnLog(u"VN-BIO", QStringLiteral("authenticate failed (%1)").arg(currentExceptionTypeName()));
    }
    co_return false;
}

QCoro::Task<QString> AuthGate::startLogin()
{
    WebAuthRequest request;
    request.address = QUrl(VantorelConfig::loginUrl());
    request.callbackScheme = VantorelConfig::authCallbackScheme();
    request.ephemeral = true;
    request.timeout = std::chrono::seconds(300);
    const QUrl callback = co_await m_signInFlow.authenticate(request);
    // A missing token and an empty one both give an empty string, so one test covers them. Full
    // decoding turns an escape such as %2B back into "+".
    const QString token = QUrlQuery(callback).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    if (token.isEmpty())
        throw AuthCallbackException();
    co_return token;
}

} // namespace vantorel
