#pragma once

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace vantorel {

class Clock;

/// Whether the platform answers now.
enum class Reachable {
    yes,
    no,
    /// A network answers, but it is not the platform (a captive portal).
    captivePortal
};

/// One answer of the reachability probe, with what was seen when it is not yes.
struct ReachabilityResult
{
    Reachable reachable = Reachable::no;
    std::optional<QString> message;

    bool operator==(const ReachabilityResult&) const = default;
};

/// Whether the platform can be reached right now, telling a dead network apart from one that
/// answers but is not the platform. An answer is kept for 30 seconds unless a check is forced
/// or the answer is invalidated (the network changed).
class Reachability
{
public:
    /// Asks the network once; the probe of the running app is platformProbe().
    using Probe = std::function<QCoro::Task<ReachabilityResult>()>;

    static constexpr std::chrono::seconds keepFor{30};
    static constexpr std::chrono::seconds probeLimit{5};
    /// Below the platform origin; it needs a handset credential, so without one the platform
    /// itself answers 401 or 403.
    static constexpr const char* probePath = "/api/v1/prestart/sync/";

    /// `clock` gives the default `now` of a check and must outlive the instance.
    Reachability(Probe probe, Clock& clock);

    /// The kept answer when it is younger than 30 s at `now` (an answer from `now`'s future
    /// counts as young), else a new probe's, which is then kept. A forced check always probes.
    /// Never fails.
    QCoro::Task<ReachabilityResult> check(bool force = false, std::optional<QDateTime> now = std::nullopt);
    /// Forgets the kept answer and its time.
    void invalidate();

    /// A GET of the probe path on the platform origin with "Accept: application/json" and no
    /// credentials, limited to 5 seconds on `clock`: 401 or 403 is yes; any other status is a
    /// captive portal ("Unexpected N from the probe endpoint."); no reply is no, with the
    /// failure's text. `network` and `clock` must outlive the probe's checks.
    static Probe platformProbe(QNetworkAccessManager& network, Clock& clock);

private:
    // Kept alive by a running check, which may outlive the probe's owner.
    struct State
    {
        Probe probe;
        Clock* clock = nullptr;
        std::optional<ReachabilityResult> answer;
        QDateTime answeredAt;
    };

    static QCoro::Task<ReachabilityResult> checkWith(std::shared_ptr<State> state, bool force, QDateTime now);

    std::shared_ptr<State> m_state;
};

} // namespace vantorel
