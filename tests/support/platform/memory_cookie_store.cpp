#include "support/platform/memory_cookie_store.h"

#include "core/clock.h"
#include "platform/cookie_rules.h"
#include "platform/platform_exception.h"

namespace vantorel {

MemoryCookieStore::MemoryCookieStore(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
{ }

void MemoryCookieStore::insert(const WebCookie& cookie)
{
    cookie_rules::keepInStore(m_cookies, cookie);
}

QCoro::Task<QList<WebCookie>> MemoryCookieStore::list(QUrl address)
{
    co_await m_hold.pass();
    if (m_failLists)
        throw PlatformException(QStringLiteral("Could not read the web view's cookies."));
    co_return cookie_rules::sentTo(m_cookies, address, m_clock.nowMs());
}

QCoro::Task<bool> MemoryCookieStore::set(QUrl address, CookieWrite write)
{
    co_await m_hold.pass();
    if (m_refuseWrites)
        co_return false;
    const std::optional<WebCookie> cookie = cookie_rules::storedCookie(write, address, m_clock.nowMs());
    if (!cookie)
        co_return false;
    insert(*cookie);
    co_return true;
}

QCoro::Task<bool> MemoryCookieStore::remove(QString domain, QString name, QString path, QUrl address)
{
    co_await m_hold.pass();
    if (m_refuseRemovals)
        co_return false;
    m_cookies.removeIf(
        [&](const WebCookie& cookie) { return cookie_rules::isNamedByRemoval(cookie, domain, name, path, address); });
    co_return true;
}

} // namespace vantorel
