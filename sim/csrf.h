#pragma once

#include <QString>
#include <optional>

namespace vantorel::sim {

/// The platform's CSRF tokens in the published Django convention: a 32-character secret in the
/// `csrftoken` cookie, and request tokens that are that secret or a 64-character masked form of it.
class Csrf
{
public:
    static constexpr int SecretLength = 32;
    static constexpr int TokenLength = 64;

    /// A new secret of 32 letters and digits from the system's random source.
    static QString newSecret();
    /// A masked token of the secret (different every call, same secret underneath).
    static QString mask(const QString& secret);
    /// The secret a cookie or request token stands for, or none when it has the wrong form.
    static std::optional<QString> secretOf(const QString& token);
    /// True when both are well formed and stand for the same secret.
    static bool matches(const QString& cookieValue, const QString& requestToken);
    /// Letters and digits drawn from the system's random source.
    static QString randomAlnum(int length);
};

} // namespace vantorel::sim
