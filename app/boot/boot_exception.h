#pragma once

#include <QString>

#include <stdexcept>

namespace vantorel {

/// A failure of the boot screen's own checks (the map account, a workspace that changed), with
/// the sentence the caller shows.
class BootException : public std::runtime_error
{
public:
    explicit BootException(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    { }

    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace vantorel
