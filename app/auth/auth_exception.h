#pragma once

#include <QString>

#include <stdexcept>

namespace vantorel {

/// A failure of the sign-in gate, with the sentence a screen may show.
class AuthException : public std::runtime_error
{
public:
    explicit AuthException(const QString& message);

    QString message() const { return m_message; }

private:
    QString m_message;
};

/// The saved sign-in could not be read or put back.
class AuthSessionRecoveryException : public AuthException
{
public:
    AuthSessionRecoveryException();

    static QString sentence();
};

/// The sign-in page came back without the one-time token ("Auth callback missing token").
class AuthCallbackException : public AuthException
{
public:
    AuthCallbackException();

    static QString sentence();
};

} // namespace vantorel
