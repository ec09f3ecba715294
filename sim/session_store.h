#pragma once

#include "sim/sim_clock.h"

#include <QHash>
#include <QString>
#include <optional>

namespace vantorel::sim {

/// One signed-in platform session (the value of the `sessionid` cookie).
struct PlatformSession
{
    QString id;
    int websiteUserId = 0;
    std::optional<int> selectedClientId; // the client chosen on the platform (superusers)
    qint64 createdMs = 0;
};

/// What became of a session id that is no longer live.
enum class EndedSession {
    Unknown,
    AccountDeleted
};

/// The platform's sessions and one-time sign-in tokens. Lives on the simulator's thread.
class SessionStore
{
public:
    static constexpr qint64 TokenLifetimeMs = 5 * 60 * 1000;
    static constexpr qint64 SessionCookieAgeSeconds = 14 * 24 * 3600;

    explicit SessionStore(const SimClock& clock)
        : m_clock(clock)
    { }

    /// A new session for the account; the id is 32 random lowercase letters and digits.
    PlatformSession& create(int websiteUserId);
    PlatformSession* find(const QString& sessionId);
    /// Ends one session; true when it was live.
    bool end(const QString& sessionId);
    /// Ends every session of the account; returns how many.
    int endAllOf(int websiteUserId);
    /// Ends every session of a deleted account and remembers them, so their next page
    /// request can be sent to the account-deleted page once.
    int markDeleted(int websiteUserId);
    /// How a dead session id ended; reading an AccountDeleted answer forgets it.
    EndedSession takeEnded(const QString& sessionId);
    QList<PlatformSession> sessionsOf(int websiteUserId) const;

    /// A one-time token that the exchange turns into a session.
    QString issueToken(int websiteUserId);
    /// The account of a token that is known, unused and fresh; the token is spent either way.
    std::optional<int> redeemToken(const QString& token);

private:
    struct Token
    {
        int websiteUserId = 0;
        qint64 issuedMs = 0;
        bool used = false;
    };
    const SimClock& m_clock;
    QHash<QString, PlatformSession> m_sessions;
    QHash<QString, Token> m_tokens;
    QHash<QString, EndedSession> m_ended;
};

} // namespace vantorel::sim
