#include "transport/transport_failure.h"

namespace vantorel {

namespace {

const char* describe(TransportFailure::Kind kind)
{
    using Kind = TransportFailure::Kind;
    switch (kind) {
    case Kind::closed:
        return "platform transport closed";
    case Kind::cancelled:
        return "platform request cancelled";
    case Kind::timedOut:
        return "platform request timed out";
    case Kind::noConnection:
        return "no connection to the platform";
    case Kind::couldNotConnect:
        return "could not connect to the platform";
    case Kind::noSession:
        return "no platform session";
    case Kind::invalidSession:
        return "invalid platform session";
    case Kind::sessionChanged:
        return "platform session changed";
    case Kind::sessionExpired:
        return "platform session expired";
    case Kind::status:
        return "platform request refused";
    case Kind::tooLarge:
        return "platform reply too large";
    }
    return "platform request failed";
}

} // namespace

std::optional<QByteArray> TransportReply::header(const QByteArray& lowerName) const
{
    const auto it = headers.constFind(lowerName);
    if (it == headers.cend())
        return std::nullopt;
    return *it;
}

TransportFailure::TransportFailure(Kind kind, Stage stage, TransportReply reply)
    : std::runtime_error(describe(kind))
    , m_kind(kind)
    , m_stage(stage)
    , m_reply(std::move(reply))
{ }

std::optional<int> TransportFailure::statusCode() const
{
    if (m_reply.statusCode == 0)
        return std::nullopt;
    return m_reply.statusCode;
}

} // namespace vantorel
