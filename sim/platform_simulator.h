#pragma once

#include "sim/accounts.h"
#include "sim/asset_control_ledger.h"
#include "sim/asset_json.h"
#include "sim/fault_plan.h"
#include "sim/fleet.h"
#include "sim/fleet_motion.h"
#include "sim/gauge_layouts.h"
#include "sim/kiosk_ledger.h"
#include "sim/map_tools_ledger.h"
#include "sim/native_hub_ledger.h"
#include "sim/online_prestart_board.h"
#include "sim/online_prestart_ledger.h"
#include "sim/prestart_ledger.h"
#include "sim/recorded_history.h"
#include "sim/router.h"
#include "sim/session_store.h"
#include "sim/share_link_ledger.h"
#include "sim/sim_clock.h"
#include "sim/sim_options.h"
#include "sim/tls_identity.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

class QTcpSocket;

namespace vantorel::sim {

class SimHttpServer;
class StreamHub;

/// An immobiliser command as the platform received it.
struct ImmobilisationCommand
{
    int assetId = 0;
    QString action; // "immobilise" or "mobilise"
    int websiteUserId = 0;
    qint64 receivedMs = 0;
    bool failed = false; // answered with a command failure
};

/// The web platform, simulated: HTTPS and WebSockets on one loopback port, accounts, sessions,
/// the demo fleet and its endpoints. Everything in it lives on the thread that created it;
/// other threads reach it through SimControl.
class PlatformSimulator : public QObject
{
    Q_OBJECT
public:
    /// `clock` must outlive the simulator; none means the wall clock.
    explicit PlatformSimulator(const SimOptions& options, const SimClock* clock = nullptr, QObject* parent = nullptr);
    ~PlatformSimulator() override;

    /// Listens on 127.0.0.1; throws std::runtime_error when the port cannot be had.
    void start();
    quint16 port() const { return m_port; }
    /// "https://127.0.0.1:PORT"
    QString origin() const;
    const TlsIdentity& tls() const { return m_tls; }
    const SimOptions& options() const { return m_options; }

    const SimClock& clock() const { return *m_clock; }
    AccountDirectory& accounts() { return m_accounts; }
    SessionStore& sessions() { return m_sessions; }
    Fleet& fleet() { return m_fleet; }
    FleetMotion& motion() { return *m_motion; }
    const AssetJson& assetJson() const { return m_assetJson; }
    AssetControlLedger& assetControl() { return m_assetControl; }
    GaugeLayoutStore& gaugeLayouts() { return m_gaugeLayouts; }
    MapToolsLedger& mapTools() { return m_mapTools; }
    ShareLinkLedger& shareLinks() { return m_shareLinks; }
    /// The handset API's handsets, submissions and photos.
    PrestartLedger& prestart() { return m_prestart; }
    const PrestartLedger& prestart() const { return m_prestart; }
    /// The live status of online pre-starts that their sockets send.
    OnlinePrestartBoard& onlinePrestartBoard() { return *m_onlinePrestartBoard; }
    /// Online pre-starts by client UUID and history id, capture tokens and PIN passes.
    OnlinePrestartLedger& onlinePrestarts() { return m_onlinePrestarts; }
    KioskLedger& kiosks() { return m_kiosks; }
    /// The notification hub's inboxes, devices, push tests and switches.
    NativeHubLedger& nativeHub() { return m_nativeHub; }
    FaultPlan& faults() { return m_faults; }
    StreamHub& streams() { return *m_streams; }
    QList<ImmobilisationCommand>& immobilisationCommands() { return m_commands; }
    /// Requests received per path, faults and refusals included.
    int requestCount(const QString& path) const { return m_requestCounts.value(path); }
    /// Requests received on every path together.
    int totalRequestCount() const
    {
        int total = 0;
        for (int count : m_requestCounts)
            total += count;
        return total;
    }
    /// Requests per path whose answer is over: sent, or due while the client had already gone.
    /// Held answers (FaultRule::Kind::Delay) count once their time is up.
    int answeredCount(const QString& path) const { return m_answeredCounts.value(path); }
    /// Trickled bodies (FaultRule::Kind::Trickle) whose connection closed before they were sent.
    int bodiesCutShort() const { return m_bodiesCutShort; }
    /// The last request received on a path (method, query, headers, body), if any.
    std::optional<SimRequest> lastRequest(const QString& path) const;

    /// Ends a session as if it had expired; its streams close.
    bool expireSession(const QString& sessionId);
    /// Deletes an account: it can no longer sign in and its sessions end.
    bool deleteAccount(int websiteUserId);

    void pauseStream();
    void resumeStream();
    /// Runs `ticks` stream intervals now, paused or not.
    void stepStream(int ticks);
    bool streamPaused() const { return !m_tickTimer.isActive(); }

    /// Off, the platform predates watchlists: their readings endpoint answers 404.
    bool watchlistsEnabled() const { return m_watchlistsEnabled; }
    void setWatchlistsEnabled(bool on) { m_watchlistsEnabled = on; }
    /// A platform that does not know "/app-session/" answers it with this status (404 or
    /// 405); 0 serves it.
    int appSessionRefusal() const { return m_appSessionRefusal; }
    void setAppSessionRefusal(int status) { m_appSessionRefusal = status; }
    /// On, "/app-session/" speaks for an isolated web session of the user.
    bool appSessionIsolated() const { return m_appSessionIsolated; }
    void setAppSessionIsolated(bool on) { m_appSessionIsolated = on; }

    /// The recorded history of an asset, made on first use: 92 days for the long-history
    /// asset, the last 3 days for the others.
    const RecordedHistory& recordedHistory(const FleetAsset& asset);
    /// The next `times` analysis replies answer every section asked for as "pending".
    int analysisPendingLeft() const { return m_analysisPendingLeft; }
    void setAnalysisPending(int times) { m_analysisPendingLeft = times; }
    bool takeAnalysisPending();
    /// The next `times` activity journals carry one item that breaks the reply's rules.
    void setActivityBroken(int times) { m_activityBrokenLeft = times; }
    bool takeActivityBroken() { return m_activityBrokenLeft > 0 && m_activityBrokenLeft-- > 0; }
    /// What the journal's defects are titled, as a driver typed it; empty keeps the usual title.
    const std::string& defectTitle() const { return m_defectTitle; }
    void setDefectTitle(std::string title) { m_defectTitle = std::move(title); }
    /// How the analysis replies that are not pending answer their "trips" section.
    enum class TripsScript {
        recorded,
        /// "state" "unsupported" with a message.
        unsupported,
        /// Ready, with "truncated" true.
        truncated,
        /// Ready, with a "total_items" one more than its items.
        mismatchedTotal,
    };
    void setTripsScript(TripsScript script) { m_tripsScript = script; }
    void applyTripsScript(nlohmann::json& trips) const;
    /// The "default_limit_kmh" of the native context (100 unless set).
    double defaultSpeedLimit() const { return m_defaultSpeedLimit; }
    void setDefaultSpeedLimit(double kmh) { m_defaultSpeedLimit = kmh; }
    /// What the recorded history's replies carry beyond the usual fields.
    const RecordedReadings& historyReadings() const { return m_historyReadings; }
    void setHistoryReadings(RecordedReadings readings) { m_historyReadings = readings; }
    /// The map-service token the map page and its script hand out: the seed's public token
    /// unless a platform misconfigured with another one is played.
    QString mapPageToken() const;
    void setMapPageToken(std::optional<QString> token) { m_mapPageToken = std::move(token); }

    /// How long the assistant thinks before each reply.
    int assistantDelayMs() const { return m_assistantDelayMs; }
    void setAssistantDelayMs(int ms) { m_assistantDelayMs = ms; }

    /// The request handling behind the HTTP server (public for the server class only).
    bool handleHttp(SimRequest request, QTcpSocket* socket);
    /// The refusal of the last WebSocket upgrade that handleHttp turned down.
    SimResponse takeRefusal();

private:
    void runTick();
    SimResponse respond(const Route* route, const QStringList& captures, const SimRequest& request);
    void writeResponse(QTcpSocket* socket, const SimResponse& response, const SimRequest& request);
    /// Writes what `make` gives after `delayMs`, unless the client has gone by then.
    void writeLater(QTcpSocket* socket, const SimRequest& request, int delayMs, std::function<SimResponse()> make);
    void streamBody(QTcpSocket* socket, std::shared_ptr<const StreamedBody> body, bool closing);

    SimOptions m_options;
    SystemSimClock m_systemClock;
    const SimClock* m_clock;
    TlsIdentity m_tls;
    AccountDirectory m_accounts;
    SessionStore m_sessions;
    Fleet m_fleet;
    AssetJson m_assetJson;
    AssetControlLedger m_assetControl;
    GaugeLayoutStore m_gaugeLayouts;
    MapToolsLedger m_mapTools;
    ShareLinkLedger m_shareLinks;
    PrestartLedger m_prestart;
    std::unique_ptr<OnlinePrestartBoard> m_onlinePrestartBoard;
    OnlinePrestartLedger m_onlinePrestarts;
    KioskLedger m_kiosks;
    NativeHubLedger m_nativeHub;
    std::unique_ptr<FleetMotion> m_motion;
    FaultPlan m_faults;
    Router m_router;
    QList<ImmobilisationCommand> m_commands;
    QHash<QString, int> m_requestCounts;
    QHash<QString, int> m_answeredCounts;
    int m_bodiesCutShort = 0;
    QHash<QString, SimRequest> m_lastRequests;
    SimResponse m_refusal;
    QTimer m_tickTimer;
    std::unique_ptr<SimHttpServer> m_server;
    std::unique_ptr<StreamHub> m_streams;
    quint16 m_port = 0;
    bool m_watchlistsEnabled = true;
    int m_assistantDelayMs = 0;
    int m_appSessionRefusal = 0;
    bool m_appSessionIsolated = false;
    std::map<int, std::unique_ptr<const RecordedHistory>> m_recordedHistories;
    int m_analysisPendingLeft = 0;
    int m_activityBrokenLeft = 0;
    std::string m_defectTitle;
    TripsScript m_tripsScript = TripsScript::recorded;
    double m_defaultSpeedLimit = 100;
    RecordedReadings m_historyReadings;
    std::optional<QString> m_mapPageToken;
};

} // namespace vantorel::sim
