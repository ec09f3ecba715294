#pragma once

#include <QString>

#include <stdexcept>

namespace vantorel {

/// A failure of a platform facility (secure store, sign-in window, local authentication…),
/// with one sentence that a screen may show.
class PlatformException : public std::runtime_error
{
public:
    enum class Kind {
        failed,      ///< the facility answered with an error
        cancelled,   ///< the user closed or dismissed it
        timedOut,    ///< no answer in time
        unsupported, ///< this host does not offer the facility
    };

    explicit PlatformException(const QString& message, Kind kind = Kind::failed);

    QString message() const { return m_message; }
    Kind kind() const { return m_kind; }

private:
    QString m_message;
    Kind m_kind;
};

} // namespace vantorel
