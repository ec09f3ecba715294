#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace vantorel {

/// The failure of one native area: a sentence for the user, the area's flags and the HTTP status
/// when the platform gave one. Each area names its own type over its own flags, so that a
/// caller catches one area's failures apart from another's.
template <typename Flags>
class AreaException : public std::runtime_error
{
public:
    AreaException(const QString& message, Flags flags, std::optional<int> statusCode = std::nullopt)
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_flags(flags)
        , m_statusCode(statusCode)
    { }

    QString message() const { return m_message; }
    const Flags& flags() const { return m_flags; }
    std::optional<int> statusCode() const { return m_statusCode; }

private:
    QString m_message;
    Flags m_flags;
    std::optional<int> m_statusCode;
};

} // namespace vantorel
