/*
 * Holds live sessions, notes on deleted accounts' sessions and one-time tokens in three separate
 * hashes, timed by the injected clock. Redeeming a token yields an account id but creates no
 * session; that takes a separate create() call. Sessions get no age check here: they stay until
 * they are removed.
 */
#include "sim/session_store.h"

#include "sim/csrf.h"

namespace vantorel::sim {

PlatformSession& SessionStore::create(int websiteUserId)
{
    QString id;
    do {
        id = Csrf::randomAlnum(32).toLower();
    } while (m_sessions.contains(id));
    PlatformSession s;
    s.id = id;
    s.websiteUserId = websiteUserId;
    s.createdMs = m_clock.nowMs();
    // The reference points into the hash, so do not keep it, or a pointer from find(), across a
    // later insertion or removal.
    return m_sessions.insert(id, s).value();
}

PlatformSession* SessionStore::find(const QString& sessionId)
{
    auto it = m_sessions.find(sessionId);
    return it == m_sessions.end() ? nullptr : &it.value();
}

bool SessionStore::end(const QString& sessionId)
{
    return m_sessions.remove(sessionId) > 0;
}

int SessionStore::endAllOf(int websiteUserId)
{
    int n = 0;
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (it->websiteUserId == websiteUserId) {
            it = m_sessions.erase(it);
            ++n;
        } else {
            ++it;
        }
    }
    return n;
}

int SessionStore::markDeleted(int websiteUserId)
{
    int n = 0;
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (it->websiteUserId == websiteUserId) {
            // The id is copied out before erase() destroys the session that holds it.
            m_ended.insert(it->id, EndedSession::AccountDeleted);
            it = m_sessions.erase(it);
            ++n;
        } else {
            ++it;
        }
    }
    // Unredeemed tokens of the account are spent too, or one could still yield its id; they are
    // not counted in the result.
    for (auto it = m_tokens.begin(); it != m_tokens.end(); ++it)
        if (it->websiteUserId == websiteUserId)
            it->used = true;
    return n;
}

EndedSession SessionStore::takeEnded(const QString& sessionId)
{
    // For an absent id, take() returns a value-initialised enum, which is Unknown, the first
    // enumerator.
    return m_ended.take(sessionId);
}

QList<PlatformSession> SessionStore::sessionsOf(int websiteUserId) const
{
    QList<PlatformSession> out;
    for (const PlatformSession& s : m_sessions)
        if (s.websiteUserId == websiteUserId)
            out.append(s);
    return out;
}

QString SessionStore::issueToken(int websiteUserId)
{
    QString token;
    do {
        token = Csrf::randomAlnum(43);
    } while (m_tokens.contains(token));
    m_tokens.insert(token, Token{websiteUserId, m_clock.nowMs(), false});
    return token;
}

std::optional<int> SessionStore::redeemToken(const QString& token)
{
    auto it = m_tokens.find(token);
    if (it == m_tokens.end() || it->used)
        return std::nullopt;
    // Spent before the age test, so a late attempt uses the token up; an age of exactly 300000 ms
    // still passes.
    it->used = true;
    if (m_clock.nowMs() - it->issuedMs > TokenLifetimeMs)
        return std::nullopt;
    return it->websiteUserId;
}

} // namespace vantorel::sim
