#pragma once

#include "sim/fault_plan.h"
#include "sim/online_prestart_data_sets.h"
#include "sim/platform_simulator.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace vantorel::sim {

/// The simulator's control interface for tests (never reachable over HTTP). Every call may come
/// from any thread: it runs on the simulator's own thread and waits for it.
class SimControl
{
public:
    explicit SimControl(PlatformSimulator* sim)
        : m_sim(sim)
    { }

    // Sessions and accounts
    /// Expires one session: its next page request goes to "/login/", JSON answers 401, streams close.
    bool expireSession(const QString& sessionId);
    /// Expires every session of an account; returns how many.
    int expireSessionsOf(int websiteUserId);
    /// Deletes an account: it cannot sign in again and its sessions see "/account-deleted/".
    bool deleteAccount(int websiteUserId);
    QStringList sessionIdsOf(int websiteUserId);

    // Faults, each on one exact path
    void failEndpoint(const QString& path, int status, int times = 1);
    void delayEndpoint(const QString& path, int delayMs, int times = 1);
    /// Sends half a reply and closes the connection; on a stream path the socket breaks after opening.
    void dropConnection(const QString& path, int times = 1);
    /// Lets the endpoint act, then closes the connection before a single byte of the reply.
    void dropBeforeReply(const QString& path, int times = 1);
    /// Sends the first half of the reply, then nothing more, keeping the connection open.
    void stallReply(const QString& path, int times = 1);
    /// Answers with exactly these bytes (status line, headers, body) and closes the connection.
    void answerRaw(const QString& path, const QByteArray& bytes, int times = 1);
    /// Answers 200 with a JSON body that never ends, until the client hangs up.
    void answerEndless(const QString& path, int times = 1);
    /// Answers 200 with `bytes` bytes of `contentType` (its first bytes a JPEG's), with or without
    /// its length; the body is made as it is sent, and one the client stops reading counts in
    /// bodiesCutShort().
    void answerLarge(const QString& path, const QByteArray& contentType, qint64 bytes, bool lengthStated,
                     int times = 1);
    /// Replies whose body the client stopped reading before its end.
    int bodiesCutShort();
    void clearFaults();

    // Counters
    int requestCount(const QString& path);
    /// Requests on a path whose answer is over, held ones included once their time is up.
    int answeredCount(const QString& path);
    /// The last request received on a path; throws std::logic_error when there was none.
    SimRequest lastRequest(const QString& path);
    QList<ImmobilisationCommand> immobilisationCommands();
    int immobilisationCommandCount();
    /// The next command for the asset answers with a command failure.
    void failNextImmobilisationCommand(int assetId);
    /// Off, the platform answers watchlist readings with 404, as one without watchlists does.
    void setWatchlistsEnabled(bool on);
    /// The next `times` history analysis replies answer every section as "pending".
    void setAnalysisPending(int times);
    /// How later analysis replies answer "trips" (recorded, unsupported, truncated, mismatched total).
    void setTripsScript(PlatformSimulator::TripsScript script);
    /// The "speeding"."default_limit_kmh" of the history context.
    void setDefaultSpeedLimit(double kmh);
    /// The recorded history's replies carry these readings too.
    void setHistoryReadings(RecordedReadings readings);
    /// The map page and its script hand out this map-service token; none restores the public one.
    void setMapPageToken(std::optional<QString> token);
    /// The asset whose recorded history reaches back 92 days.
    int longHistoryAssetId();
    /// 404 or 405: the platform answers "/app-session/" so, as one without saved tabs does;
    /// 0 serves it again.
    void setAppSessionRefusal(int status);
    /// On, "/app-session/" answers for an isolated web session ("is_isolated" true).
    void setAppSessionIsolated(bool on);

    // Streams
    void pauseStream();
    void resumeStream();
    void stepStream(int ticks = 1);
    int pushFleetMessage(const QByteArray& text);
    int pushCanMessage(int assetId, const QByteArray& text);
    /// The asset's live CAN messages at `perSecond` a second with at least `fields` signals each;
    /// 0 stops them.
    void setCanRate(int assetId, int perSecond, int fields = 0);
    /// Closes the asset's CAN streams normally; returns how many closed.
    int closeCanStreams(int assetId);
    void dropStreams();
    int fleetStreamCount();
    int canStreamCount();

    // Live pre-start statuses: the board and its sockets ("/ws/prestart/online/asset/<id>/")
    /// The asset's live state as the platform holds it, without "observed_at".
    nlohmann::json onlinePrestartState(int assetId);
    /// Replaces the asset's live state; its sockets get it at once.
    void setOnlinePrestartState(int assetId, const nlohmann::json& state);
    /// Sets these members of the asset's live state; its sockets get it at once.
    void updateOnlinePrestartState(int assetId, const nlohmann::json& patch);
    /// Statuses in sequence: each step's members once its time has passed on the simulator clock.
    void scriptOnlinePrestart(int assetId, QList<OnlinePrestartBoard::ScriptStep> steps);
    /// Silent, the asset's sockets get nothing, heartbeats included; speaking again sends the status.
    void silenceOnlinePrestart(int assetId, bool silent);
    /// Sends the present status now, observed now.
    void pushOnlinePrestartStatus(int assetId);
    /// Sends the present status observed `offsetMs` from now (negative: in the past).
    void pushOnlinePrestartStatusObservedAt(int assetId, qint64 offsetMs);
    /// Sends exactly this frame (a non-object, an unreadable status…), as text or binary.
    void pushOnlinePrestartFrame(int assetId, const QByteArray& frame, bool binary = false);
    /// Closes the asset's sockets with this close code (4403: prepare again).
    void closeOnlinePrestartSockets(int assetId, int code);
    int onlinePrestartSocketCount(int assetId);
    /// Messages the asset's live sockets were sent so far.
    int onlinePrestartMessagesSent(int assetId);

    // Online pre-starts: what the platform keeps of them beside their live status
    /// Adds `count` finished pre-starts of the person on the asset, one a minute going back from
    /// now, each with a failed answer that has a photo, and a signature; their history ids,
    /// newest first.
    QList<int> seedOnlinePrestartHistory(int websiteUserId, int assetId, int count);
    /// How many times the pre-start of this client UUID was sent online, repeats included; 0 when
    /// none was received.
    int onlinePrestartReceivedCount(const QString& clientUuid);
    /// Every history cursor handed out so far answers 400 with the code "stale_cursor".
    void expireOnlinePrestartCursors();
    /// How long a preparation's capture token is taken, from its preparation.
    void setOnlinePrestartCaptureLifetime(qint64 ms);
    /// A PIN pass for the operator, as the PIN sign-in gives one.
    QString issueOnlinePrestartPinPass(int websiteUserId);
    /// The operator's PIN.
    QString onlinePrestartOperatorPin(int websiteUserId);
    /// Off, the platform is one from before the kiosk PIN sign-in, which it answers 404.
    void setPinSignInServed(bool on);
    /// An administrator locks (or unlocks) the operator's PIN.
    void lockOperatorPin(int websiteUserId, bool locked);
    /// The asset's kiosk screen is locked against (or opened again for) PIN sign-in.
    void lockPinScreen(int assetId, bool locked);
    /// The histories the demo starts with (several people, guests, rows in use, reported issues);
    /// what was added and where.
    LivePrestartHistorySet seedLivePrestartHistory();
    /// On, an accepted pre-start's asset asks for the ignition, sees it on and is ready to use
    /// by itself, as in the demo run; off (the default), it is ready at once.
    void setOnlinePrestartsMoveOn(bool on);
    /// On, an accepted pre-start's asset asks for the ignition ("ENABLED_IGNITION_OFF") and
    /// stays there until the test plays its next status; off (the default), it is ready at once.
    void setOnlinePrestartsWaitForIgnition(bool on);
    /// Plays one of livePrestartStatusNames() on the asset now (its history id and client UUID
    /// kept); false for an unknown name.
    bool playOnlinePrestartStatus(int assetId, const QString& name);
    /// Plays the named statuses one after another, `stepMs` of simulator time apart, the first
    /// after `stepMs`; false (and nothing scripted) when a name is unknown.
    bool scriptOnlinePrestartStatuses(int assetId, const QStringList& names, qint64 stepMs);
    /// The next `times` submissions are kept but their answer is lost: the connection closes
    /// half-way through it.
    void loseOnlinePrestartSubmitAnswer(int times = 1);
    /// The asset's sockets get its status as observed a minute ago, then nothing more (no
    /// heartbeat) until silenceOnlinePrestart(assetId, false).
    void makeOnlinePrestartStale(int assetId);
    /// The map-side record ("/map-view/native-prestart/") loses its access: its photos answer
    /// 404, and from the first of those on the record and its images answer 403.
    void endNativePrestartAccess(qint64 prestartId);

    // Kiosk screens
    /// Enrols a kiosk screen of the asset as the account's enrolment page does; its token.
    QString enrolKioskScreen(int assetId, int websiteUserId);
    /// The token the platform issued last, or an empty text when it issued none.
    QString lastKioskToken();
    /// The screen of a token, or none.
    std::optional<SimKioskScreen> kioskScreen(const QString& token);
    /// Retires the screen of a token: its pages answer 410 and its credential is refused.
    bool retireKioskScreen(const QString& token);
    /// Provisioning bundles leave "handset" out.
    void setKioskBundleWithoutHandset(bool on);
    /// Provisioning bundles carry "screen_id" as text.
    void setKioskScreenIdAsText(bool on);

    // The demo fleet, read from the simulator's side
    QList<int> assetIdsOfClient(int clientId);
    /// The asset's record as the fleet endpoints send it, as JSON text; empty for an unknown id.
    QByteArray assetJson(int assetId);

    /// Runs `fn` on the simulator's thread and waits for it.
    void run(const std::function<void(PlatformSimulator&)>& fn);

private:
    QPointer<PlatformSimulator> m_sim;
};

} // namespace vantorel::sim
