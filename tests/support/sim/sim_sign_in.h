#pragma once

#include <QString>

namespace vantorel::testing {

class SimulatorFixture;

/// The platform cookies of a signed-in session.
struct SimSession
{
    QString sessionId; // the `sessionid` cookie
    QString csrfToken; // the `csrftoken` cookie

    /// "sessionid=…; csrftoken=…", for a Cookie header.
    QString cookieHeader() const;
};

/// Signs in over real HTTP as a person would: the sign-in page, the form post, the callback's
/// one-time token and the exchange. Blocks (with its own event loop) for at most 15 s and throws
/// std::runtime_error, saying which step failed, when the platform does not play along.
SimSession signInOverHttp(const SimulatorFixture& fixture, const QString& username, const QString& password);
/// The same with the demo password of the account.
SimSession signInOverHttp(const SimulatorFixture& fixture, const QString& username);

} // namespace vantorel::testing
