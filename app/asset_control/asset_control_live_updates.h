#pragma once

#include "asset_control/asset_control_access.h"
#include "asset_control/asset_control_scope.h"
#include "core/json.h"
#include "core/one_shot.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class Clock;
class LiveMapApi;
class LiveMapSocket;
class Timer;

/// How often and how soon the live updates ask for a quiet refresh and reconnect.
struct AssetControlLiveTimings
{
    std::chrono::milliseconds periodic{30000};
    std::chrono::milliseconds debounce{300};
};

/// Keeps an asset-control workspace current while it is shown: listens to the platform's
/// change feed of the hierarchy, asks for a quiet refresh when a client, customer, site or asset
/// changes, every 30 s in any case and after the feed comes back; reconnects a dropped feed
/// after 1, 2, 4, 8, 16 and then every 32 s. Its one visible value is whether the feed is
/// connected. A lost or changed session stops it and goes to the failure callback.
class AssetControlLiveUpdates : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)

public:
    using FailureCallback = std::function<void(const AssetControlException&)>;
    using RefreshOperation = std::function<QCoro::Task<>(AssetControlLiveRefreshReason)>;
    /// Completes while the session is the one the workspace started with; fails otherwise.
    using SessionCheck = std::function<QCoro::Task<>()>;

    /// `api` opens the feed and `clock` runs every timer; both must outlive this object.
    AssetControlLiveUpdates(LiveMapApi& api, FailureCallback onFailure, RefreshOperation refresh,
                            SessionCheck verifyAccount, Clock& clock, AssetControlLiveTimings timings = {},
                            QObject* parent = nullptr);
    ~AssetControlLiveUpdates() override;

    /// 2^min(n, 5) seconds for the n-th consecutive failed connection, counted from 0.
    static std::chrono::seconds defaultReconnectDelay(int failures);

    void start(bool refresh);
    void pause();
    void dispose();

    bool connected() const { return m_connected; }
    bool isRunning() const { return m_running; }
    bool isDisposed() const { return m_disposed; }
    /// A dropped or refused feed waits for its next attempt.
    bool reconnectPending() const;
    /// The reason the next quiet refresh will carry, if one is queued.
    std::optional<AssetControlLiveRefreshReason> pendingReason() const { return m_pending; }
    /// Structure-change messages heard over this object's life.
    int heardChanges() const { return m_heardChanges; }

    /// Whether one feed message announces a change of the hierarchy.
    static bool isStructureChange(const Json& message);

signals:
    void connectedChanged();

private:
    void queueRefresh(AssetControlLiveRefreshReason reason);
    void startDebounce();
    QCoro::Task<> flush();
    QCoro::Task<> openSocket(quint64 run);
    void connectionFailed(quint64 run, quint64 attempt, std::exception_ptr error);
    QCoro::Task<> handleFailure(quint64 run, std::exception_ptr error);
    /// The failure as asset control reports it, after a session check that may replace it.
    QCoro::Task<std::optional<AssetControlException>> translate(std::exception_ptr error);
    void stopForAccount(const AssetControlException& error);
    void closeConnection();
    void setConnected(bool connected);
    bool inRun(quint64 run) const { return m_running && !m_disposed && run == m_run; }
    Timer* makeTimer(bool singleShot);

    LiveMapApi& m_api;
    FailureCallback m_onFailure;
    RefreshOperation m_refresh;
    SessionCheck m_verifyAccount;
    Clock& m_clock;
    AssetControlLiveTimings m_timings;

    bool m_running = false;
    bool m_disposed = false;
    bool m_connected = false;
    bool m_refreshInFlight = false;
    bool m_connectedBefore = false;
    quint64 m_run = 0;
    quint64 m_attempt = 0;
    int m_failures = 0;
    int m_heardChanges = 0;

    std::unique_ptr<LiveMapSocket> m_socket;
    std::unique_ptr<Timer> m_periodic;
    std::unique_ptr<Timer> m_debounce;
    std::unique_ptr<Timer> m_reconnect;
    std::optional<AssetControlLiveRefreshReason> m_pending;
    /// Settles once the last socket handed to close has closed.
    OneShot<> m_closing;
};

} // namespace vantorel
