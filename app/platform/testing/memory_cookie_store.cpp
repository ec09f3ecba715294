/*
 * Keeps cookies in one list and leaves matching and validation to cookie_rules. Each asynchronous
 * operation passes hold_ first and reads the failure switches, the clock and the list only
 * afterwards, so a held operation acts on the state after its release.
 */
#include "platform/testing/memory_cookie_store.h"

#include "core/clock.h"
#include "platform/cookie_rules.h"
#include "platform/platform_exception.h"

namespace vantorel {

MemoryCookieStore::MemoryCookieStore(Clock& clock, QObject* parent)
    : QObject(parent)
    , clock_(clock)
{
}

void MemoryCookieStore::insert(const WebCookie& cookie)
{
    // Keeps one cookie per slot; a rewritten cookie moves to the end of the list.
    cookies_.removeIf([&](const WebCookie& held) { return cookie_rules::sameSlot(held, cookie); });
    cookies_.append(cookie);
}

QCoro::Task<QList<WebCookie>> MemoryCookieStore::list(QUrl address)
{
    co_await hold_.pass();
    if (failLists_)
        throw PlatformException(QStringLiteral("Could not read the web view's cookies."));
    co_return cookie_rules::sentTo(cookies_, address, clock_.nowMs());
}

QCoro::Task<bool> MemoryCookieStore::set(QUrl address, CookieWrite write)
{
    co_await hold_.pass();
    if (refuseWrites_)
        co_return false;
    const std::optional<WebCookie> cookie = cookie_rules::storedCookie(write, address, clock_.nowMs());
    // The rules yielded no cookie to store: the caller sees the same false as for a refused write,
    // and the list is unchanged.
    if (!cookie)
        co_return false;
    insert(*cookie);
    co_return true;
}

QCoro::Task<bool> MemoryCookieStore::remove(QString domain, QString name, QString path, QUrl address)
{
    co_await hold_.pass();
    if (refuseRemovals_)
        co_return false;
    cookies_.removeIf([&](const WebCookie& cookie) {
        return cookie_rules::isNamedByRemoval(cookie, domain, name, path, address);
    });
    // Also true when no cookie matched.
    co_return true;
}

} // namespace vantorel
