#pragma once

#include "sim/accounts.h"
#include "sim/http_message.h"
#include "sim/session_store.h"

#include <QList>
#include <QStringList>
#include <optional>
#include <variant>

namespace vantorel::sim {

class PlatformSimulator;

/// Which clients a map request covers, after the map-client and all-clients headers.
struct MapScope
{
    QList<int> clients;
    bool allClients = false; // the reply confirms the all-clients scope
};

/// One request on its way through the simulator: the request, its session and account, and the
/// checks every endpoint shares (session, CSRF, origin, client scope).
class RequestContext
{
public:
    RequestContext(PlatformSimulator& sim, const SimRequest& request);

    PlatformSimulator& sim;
    const SimRequest& request;
    QStringList captures; // groups of a route pattern

    PlatformSession* session() const { return m_session; }
    Account* account() const { return m_account; }
    /// The session of the `sessionid` cookie, when it is live and its account not deleted.
    void resolveSession();
    /// What became of a dead session cookie (known only for deleted accounts).
    EndedSession endedSession() const { return m_ended; }

    /// "https://" and the request's own host, which is how Django compares origins.
    QString origin() const;
    bool isSameOrigin(const QString& url) const;
    /// Why the platform's CSRF check refuses this write, or none when it passes.
    std::optional<QString> csrfFailure() const;

    /// The secret of the request's valid `csrftoken` cookie, or a new one that the reply sets.
    QString csrfSecret();
    /// A masked form token of csrfSecret(), for a form's "csrfmiddlewaretoken" field.
    QString formToken() { return maskedToken(csrfSecret()); }
    /// Re-sends the CSRF cookie on the reply (the platform does so on pages with forms).
    void sendCsrfCookie();
    QList<SetCookie>& replyCookies() { return m_replyCookies; }

    /// The clients the account may see at all.
    QList<int> visibleClients() const;
    /// Applies the map-client headers: `mapClientPath` and `allClientsPath` say which rules the
    /// path takes. Refuses a client the account may not see with 403.
    std::variant<MapScope, SimResponse> mapScope(bool mapClientPath, bool allClientsPath) const;

private:
    static QString maskedToken(const QString& secret);

    PlatformSession* m_session = nullptr;
    Account* m_account = nullptr;
    EndedSession m_ended = EndedSession::Unknown;
    std::optional<QString> m_newSecret;
    QList<SetCookie> m_replyCookies;
};

} // namespace vantorel::sim
