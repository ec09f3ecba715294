#pragma once

#include "prestart/offline_types.h"

#include <QObject>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace vantorel {

class Clock;

/// Whether the platform can be reached now: a probe whose answer (yes, no or a captive portal)
/// is reused for 30 seconds unless a check is forced or the answer was invalidated.
class Reachability
{
public:
    /// Asks the network once; the probe of the running app is platformProbe().
    using Probe = std::function<QCoro::Task<Reachable>()>;

    static constexpr std::chrono::milliseconds reuseFor{30000};

    Reachability(Probe probe, Clock& clock);

    QCoro::Task<Reachable> check(bool force = false);
    /// Drops the kept answer (the network changed).
    void invalidate();

    /// A GET of the platform origin without redirects on `network`, timed on `clock`: any
    /// reply from the platform is yes, a redirect to another host is a captive portal, no
    /// reply is no. Both must outlive the probe's checks.
    static Probe platformProbe(QNetworkAccessManager& network, Clock& clock);

private:
    // Kept alive by a running check, which may outlive the probe's owner.
    struct State
    {
        Probe probe;
        Clock* clock = nullptr;
        std::optional<Reachable> answer;
        qint64 answeredAtMs = 0;
    };

    static QCoro::Task<Reachable> checkWith(std::shared_ptr<State> state, bool force);

    std::shared_ptr<State> m_state;
};

} // namespace vantorel
