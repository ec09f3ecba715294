#pragma once

#include <QByteArray>
#include <QHash>

#include <optional>
#include <stdexcept>

namespace vantorel {

/// A platform reply: status, headers with lower-case names, the body's bytes.
struct TransportReply
{
    int statusCode = 0;
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;

    std::optional<QByteArray> header(const QByteArray& lowerName) const;
};

/// How a platform request failed, in the classes every area client turns into its own
/// sentence. It carries no sentence of its own.
class TransportFailure : public std::runtime_error
{
public:
    enum class Kind {
        closed,          ///< the transport was closed or destroyed
        cancelled,       ///< the abort trigger fired
        timedOut,        ///< no head, or no body data, in time
        noConnection,    ///< the connection could not be made or broke
        couldNotConnect, ///< any other failure of the HTTP stack (TLS, proxy, a closed client)
        noSession,       ///< the session reader has no session
        invalidSession,  ///< the session cannot go into a cookie
        sessionChanged,  ///< the reader no longer gives the request's session
        sessionExpired,  ///< 401, or a redirect to the sign-in page
        status,          ///< a status the request does not accept
        tooLarge,        ///< a body declared or grown beyond the request's limit
    };

    /// Where in the pipeline it failed: reading the session, the exchange, the session
    /// check after it, or the reply's status.
    enum class Stage {
        session,
        exchange,
        recheck,
        reply,
    };

    TransportFailure(Kind kind, Stage stage, TransportReply reply = {});

    Kind kind() const { return m_kind; }
    Stage stage() const { return m_stage; }
    /// The status of a reply that arrived; none before one did.
    std::optional<int> statusCode() const;
    /// The reply whose status failed (sessionExpired and status), else empty.
    const TransportReply& reply() const { return m_reply; }

    bool needsSignIn() const { return m_kind == Kind::noSession || m_kind == Kind::sessionExpired; }
    bool connectionFailure() const
    {
        return m_kind == Kind::timedOut || m_kind == Kind::noConnection || m_kind == Kind::couldNotConnect;
    }
    bool cancelled() const { return m_kind == Kind::cancelled; }

private:
    Kind m_kind;
    Stage m_stage;
    TransportReply m_reply;
};

} // namespace vantorel
