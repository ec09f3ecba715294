/*
 * Builds the sign-in failures from one sentence each, kept both as the standard what() text and as
 * a QString, so a caller can show it without converting it back.
 */
#include "auth/auth_exception.h"

namespace vantorel {

AuthException::AuthException(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{ }

AuthSessionRecoveryException::AuthSessionRecoveryException()
    : AuthException(sentence())
{ }

QString AuthSessionRecoveryException::sentence()
{
    return QStringLiteral("Could not access your saved sign-in. Please try again.");
}

AuthCallbackException::AuthCallbackException()
    : AuthException(sentence())
{ }

QString AuthCallbackException::sentence()
{
    return QStringLiteral("Auth callback missing token");
}

} // namespace vantorel
