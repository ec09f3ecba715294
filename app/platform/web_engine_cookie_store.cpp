#include "platform/web_engine_cookie_store.h"

#include "core/clock.h"
#include "core/debug_log.h"
#include "platform/cookie_rules.h"

#include <QDateTime>
#include <QTimeZone>
#include <QWebEngineCookieStore>

#include <algorithm>

namespace vantorel {

namespace {

// A cookie on a reserved name that never reaches a server: the store reports it only after
// it has handled every request made before it, which is how the first load shows its end.
const QByteArray syncMarkerName = QByteArrayLiteral("vantorel-cookie-mirror");
const QUrl syncMarkerAddress(QStringLiteral("https://cookie-mirror.invalid/"));

WebCookie fromNative(const QNetworkCookie& native)
{
    WebCookie cookie;
    cookie.name = QString::fromUtf8(native.name());
    cookie.value = QString::fromUtf8(native.value());
    cookie.domain = native.domain().toLower();
    cookie.path = native.path().isEmpty() ? QStringLiteral("/") : native.path();
    if (!native.isSessionCookie())
        cookie.expiresMs = native.expirationDate().toMSecsSinceEpoch();
    cookie.secure = native.isSecure();
    cookie.httpOnly = native.isHttpOnly();
    return cookie;
}

QNetworkCookie toNative(const WebCookie& cookie)
{
    QNetworkCookie native(cookie.name.toUtf8(), cookie.value.toUtf8());
    // Qt's store turns an empty domain into a host-only cookie of the address it is given.
    if (!cookie.isHostOnly())
        native.setDomain(cookie.domain);
    native.setPath(cookie.path);
    if (cookie.expiresMs)
        native.setExpirationDate(QDateTime::fromMSecsSinceEpoch(*cookie.expiresMs, QTimeZone::utc()));
    native.setSecure(cookie.secure);
    native.setHttpOnly(cookie.httpOnly);
    return native;
}

// Qt deletes by name every cookie that a request to an address would carry; this is the
// narrowest address that still carries `cookie`.
QUrl deletionAddress(const WebCookie& cookie)
{
    QUrl address;
    address.setScheme(QStringLiteral("https"));
    address.setHost(cookie.isHostOnly() ? cookie.domain : cookie.domain.mid(1));
    address.setPath(cookie.path);
    return address;
}

} // namespace

WebEngineCookieStore::WebEngineCookieStore(QWebEngineCookieStore* store, Clock& clock, QObject* parent)
    : WebEngineCookieStore(store, clock, Timeouts{}, parent)
{ }

WebEngineCookieStore::WebEngineCookieStore(QWebEngineCookieStore* store, Clock& clock, Timeouts timeouts,
                                           QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_clock(clock)
    , m_timeouts(timeouts)
    , m_firstAnswer(this)
{
    m_firstAnswer.expireAfter(clock, timeouts.firstLoad, false);
    connect(store, &QWebEngineCookieStore::cookieAdded, this, &WebEngineCookieStore::onAdded);
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, &WebEngineCookieStore::onRemoved);
    store->loadAllCookies();
    QNetworkCookie marker(syncMarkerName, QByteArrayLiteral("1"));
    marker.setPath(QStringLiteral("/"));
    store->setCookie(marker, syncMarkerAddress);
}

WebEngineCookieStore::~WebEngineCookieStore() = default;

bool WebEngineCookieStore::isSyncMarker(const QNetworkCookie& cookie) const
{
    return cookie.name() == syncMarkerName && cookie.domain() == syncMarkerAddress.host();
}

void WebEngineCookieStore::onAdded(const QNetworkCookie& native)
{
    const std::optional<RemovedPlace> removed = std::exchange(m_lastRemoved, std::nullopt);
    if (isSyncMarker(native)) {
        if (m_store)
            m_store->deleteCookie(QNetworkCookie(syncMarkerName), syncMarkerAddress);
        m_firstAnswer.set(true);
        return;
    }
    const WebCookie cookie = fromNative(native);
    // Set again with its value, a cookie keeps its creation time and so its place in what a
    // request sends; with a new value it is the youngest. The engine reports the change as the
    // old cookie's removal directly followed by the addition.
    const auto held = std::find_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& entry) { return cookie_rules::sameSlot(entry.cookie, cookie); });
    if (held != m_entries.end() && held->cookie.value == cookie.value) {
        *held = Entry{cookie, native};
    } else if (held != m_entries.end()) {
        m_entries.erase(held);
        m_entries.append(Entry{cookie, native});
    } else if (removed && cookie_rules::sameSlot(removed->cookie, cookie) && removed->cookie.value == cookie.value) {
        m_entries.insert(std::min(removed->index, m_entries.size()), Entry{cookie, native});
    } else {
        m_entries.append(Entry{cookie, native});
    }
    for (const Expectation& expectation : std::as_const(m_expectations)) {
        if (!expectation.removal && cookie_rules::sameSlot(expectation.cookie, cookie)
            && expectation.cookie.value == cookie.value)
            expectation.seen.set(true);
    }
}

void WebEngineCookieStore::onRemoved(const QNetworkCookie& native)
{
    m_lastRemoved.reset();
    if (isSyncMarker(native))
        return;
    const WebCookie cookie = fromNative(native);
    const auto held = std::find_if(m_entries.cbegin(), m_entries.cend(), [&](const Entry& entry) {
        return cookie_rules::sameSlot(entry.cookie, cookie) && entry.cookie.value == cookie.value;
    });
    if (held != m_entries.cend()) {
        const qsizetype index = held - m_entries.cbegin();
        m_entries.removeAt(index);
        const bool deletionOfOurs = std::any_of(m_expectations.cbegin(), m_expectations.cend(),
                                                [](const Expectation& expectation) { return expectation.removal; });
        if (!deletionOfOurs)
            m_lastRemoved = RemovedPlace{cookie, index};
    }
    for (const Expectation& expectation : std::as_const(m_expectations)) {
        if (expectation.removal && cookie_rules::sameSlot(expectation.cookie, cookie))
            expectation.seen.set(true);
    }
}

QList<WebCookie> WebEngineCookieStore::mirrored() const
{
    QList<WebCookie> cookies;
    cookies.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        cookies << entry.cookie;
    return cookies;
}

QCoro::Task<> WebEngineCookieStore::firstLoad()
{
    const bool answered = co_await m_firstAnswer;
    if (!answered && !std::exchange(m_saidNoFirstAnswer, true))
        vnLog(u"[VN-COOKIE]", u"cookie store gave no first answer in time; reading what it reported so far");
}

QCoro::Task<bool> WebEngineCookieStore::expect(bool removal, const WebCookie& cookie,
                                               const std::function<void()>& change)
{
    if (!m_store)
        co_return false;
    OneShot<bool> event(this);
    event.expireAfter(m_clock, m_timeouts.change, false);
    m_expectations.append(Expectation{removal, cookie, event});
    m_lastRemoved.reset();
    change();
    const bool seen = co_await event;
    m_expectations.removeIf([&](const Expectation& expectation) { return expectation.seen == event; });
    co_return seen;
}

QCoro::Task<QList<WebCookie>> WebEngineCookieStore::list(QUrl address)
{
    co_await firstLoad();
    co_return cookie_rules::sentTo(mirrored(), address, m_clock.nowMs());
}

QCoro::Task<bool> WebEngineCookieStore::set(QUrl address, CookieWrite write)
{
    co_await firstLoad();
    const std::optional<WebCookie> cookie = cookie_rules::storedCookie(write, address, m_clock.nowMs());
    if (!cookie)
        co_return false;
    const QNetworkCookie native = toNative(*cookie);
    const bool taken = co_await expect(false, *cookie, [&] { m_store->setCookie(native, address); });
    if (!taken)
        vnLog(u"[VN-COOKIE]", QStringLiteral("cookie store did not take the cookie %1").arg(cookie->name));
    co_return taken;
}

QCoro::Task<bool> WebEngineCookieStore::remove(QString domain, QString name, QString path, QUrl address)
{
    co_await firstLoad();
    QList<WebCookie> targets;
    for (const Entry& entry : std::as_const(m_entries)) {
        if (cookie_rules::isNamedByRemoval(entry.cookie, domain, name, path, address))
            targets << entry.cookie;
    }
    bool removedAll = true;
    for (const WebCookie& target : std::as_const(targets)) {
        if (!co_await removeOne(target, targets))
            removedAll = false;
    }
    co_return removedAll;
}

QCoro::Task<bool> WebEngineCookieStore::removeOne(const WebCookie& target, const QList<WebCookie>& targets)
{
    const QUrl address = deletionAddress(target);
    // Cookies of the same name that the deletion takes along but nobody asked to delete;
    // they are put back as they were.
    QList<QNetworkCookie> keep;
    for (const Entry& entry : std::as_const(m_entries)) {
        const WebCookie& other = entry.cookie;
        if (other.name != target.name || cookie_rules::sameSlot(other, target))
            continue;
        // An expired cookie is gone for the engine already; there is nothing to put back.
        if (other.expiresMs && *other.expiresMs <= m_clock.nowMs())
            continue;
        const bool asked = std::any_of(targets.cbegin(), targets.cend(),
                                       [&](const WebCookie& t) { return cookie_rules::sameSlot(t, other); });
        WebCookie reachable = other;
        reachable.secure = false;
        reachable.expiresMs.reset();
        if (!asked && cookie_rules::isSentTo(reachable, address, 0)) {
            QNetworkCookie copy = entry.native;
            // Qt reports a host-only cookie with its host as domain; set back like that, it
            // would become a cookie for the whole domain.
            if (other.isHostOnly())
                copy.setDomain(QString());
            keep << copy;
        }
    }

    const QString name = target.name;
    const bool removed =
        co_await expect(true, target, [&] { m_store->deleteCookie(QNetworkCookie(name.toUtf8()), address); });
    for (const QNetworkCookie& native : std::as_const(keep)) {
        WebCookie cookie = fromNative(native);
        if (cookie.domain.isEmpty())
            cookie.domain = address.host();
        const QUrl origin = deletionAddress(cookie);
        const bool restored = co_await expect(false, cookie, [&] { m_store->setCookie(native, origin); });
        if (!restored)
            vnLog(u"[VN-COOKIE]", QStringLiteral("could not put back the cookie %1 after a deletion").arg(cookie.name));
    }
    if (!removed)
        vnLog(u"[VN-COOKIE]", QStringLiteral("cookie store did not delete the cookie %1").arg(name));
    co_return removed;
}

} // namespace vantorel
