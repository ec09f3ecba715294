#pragma once

#include "boot/boot_fixture.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"

#include <memory>

namespace vantorel::testing {

/// The simulator as the app's platform for a whole test class.
inline std::unique_ptr<SimulatorFixture> startBootPlatform()
{
    auto sim = std::make_unique<SimulatorFixture>();
    sim->useAsAppPlatform();
    return sim;
}

inline void stopBootPlatform(std::unique_ptr<SimulatorFixture>& sim)
{
    sim.reset();
    VantorelConfig::overrideForTesting(std::nullopt);
}

/// A cookie of the simulator's host, as the web view keeps it.
inline WebCookie simulatorCookie(const QString& name, const QString& value)
{
    WebCookie cookie;
    cookie.name = name;
    cookie.value = value;
    cookie.domain = QStringLiteral("127.0.0.1");
    cookie.path = QStringLiteral("/");
    cookie.secure = true;
    cookie.httpOnly = name == QLatin1String("sessionid");
    return cookie;
}

/// Signs `username` in on the platform and puts the session and CSRF cookies in the web view's
/// store, as its sign-in page leaves them; the boot screen then resumes that sign-in.
inline SimSession signInOnBootPlatform(BootFixture& f, const SimulatorFixture& sim, const QString& username)
{
    const SimSession session = signInOverHttp(sim, username);
    f.cookies.insert(simulatorCookie(QStringLiteral("sessionid"), session.sessionId));
    f.cookies.insert(simulatorCookie(QStringLiteral("csrftoken"), session.csrfToken));
    finish(f.store.write(AuthGate::hasLoggedInKey, QStringLiteral("1")));
    return session;
}

} // namespace vantorel::testing
