#pragma once

#include "sim/sim_clock.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vantorel::sim {

/// The platform's live view of online pre-starts: per asset the status its live socket
/// ("/ws/prestart/online/asset/<id>/") sends. The online pre-start routes change it (prepare,
/// submit, sign-out, resend); tests script it and play the platform's odd moments through
/// SimControl. Every status goes out as {"type": "prestart_state", "state": {…}} with
/// "observed_at" on the simulator clock. Lives on the simulator's thread.
class OnlinePrestartBoard : public QObject
{
    Q_OBJECT

public:
    /// The platform sends an open socket its asset's status at least this often.
    static constexpr qint64 heartbeatMs = 15 * secondMs;

    /// One step of a scripted sequence: `afterMs` of simulator time after the step before it
    /// (the first: after the script was set), the state takes the members of `patch`.
    struct ScriptStep
    {
        qint64 afterMs = 0;
        nlohmann::json patch;
    };

    explicit OnlinePrestartBoard(const SimClock& clock, QObject* parent = nullptr);

    /// An asset without a pre-start under way: immobilised, nothing offered, no person on it.
    static nlohmann::json idleState(int assetId);

    /// The asset's state as the platform holds it, without "observed_at": idleState() until
    /// something set it. Keys: "asset_id", "status", "history_id", "client_uuid",
    /// "pre_start_status", "signed_out", "ignition_on", "telemetry_fresh",
    /// "immobilisation_confirmed_at", the "can_*" flags, "resend_start_elsewhere",
    /// "supports_guarded_signout", "requires_live_confirmation", "operator_name", "block_reason",
    /// "block_code", "current_session".
    nlohmann::json state(int assetId) const;
    /// The state with "observed_at" set to `observedAtMs` on the simulator clock (now when none).
    nlohmann::json observedState(int assetId, std::optional<qint64> observedAtMs = std::nullopt) const;
    /// The live message of the asset's state, observed as observedState() says.
    QByteArray message(int assetId, std::optional<qint64> observedAtMs = std::nullopt) const;

    /// Replaces the asset's state ("asset_id" always the asset's own) and sends it now.
    void setState(int assetId, nlohmann::json state);
    /// Sets the members of `patch` in the asset's state and sends it now.
    void update(int assetId, const nlohmann::json& patch);
    /// Back to idleState(), the script dropped; sends it.
    void reset(int assetId);

    /// On (the demo run, which has no test controls), an accepted pre-start's asset moves on
    /// by itself: it asks for the ignition, sees it on after `ignitionAfterMs` and is ready to use
    /// `readyAfterMs` later, with no start to send again. Off, it is ready at once.
    bool movesOnByItself = false;
    static constexpr qint64 ignitionAfterMs = 2 * secondMs;
    static constexpr qint64 readyAfterMs = 4 * secondMs;
    /// On (tests), an accepted pre-start's asset asks for the ignition and stays there until a
    /// test plays its next status. Moving on by itself comes first.
    bool waitsForIgnition = false;
    /// The asset was released under a pre-start: `readyState` (a patch whose "status" is
    /// "READY_TO_USE") now, or the ignition step before it (waiting there, or moving on by
    /// itself).
    void mobilise(int assetId, const nlohmann::json& readyState);

    // What tests play, through SimControl.
    /// Replaces the asset's script; its steps run as the simulator clock passes their times.
    void setScript(int assetId, QList<ScriptStep> steps);
    /// Runs the script steps whose time has come; the socket side calls it as time goes by.
    void runDueSteps();
    /// Silenced, the asset's sockets get no frame at all (no status, no heartbeat) until it
    /// speaks again, which sends the present status at once.
    void setSilent(int assetId, bool silent);
    bool isSilent(int assetId) const;
    /// Sends the present status now, unchanged.
    void pushNow(int assetId);
    /// Sends the present status observed `offsetMs` from now (negative: in the past).
    void pushObservedAt(int assetId, qint64 offsetMs);
    /// Sends exactly this frame, as text or as binary, to the asset's sockets.
    void pushRaw(int assetId, const QByteArray& frame, bool binary = false);
    /// Closes the asset's sockets with `code` (4403: the client must prepare again).
    void closeSockets(int assetId, int code, const QString& reason = QString());

signals:
    /// A status message for each open socket of the asset (silence is the sender's to check).
    void statusReady(int assetId, const QByteArray& message);
    /// A frame chosen by a test, for each open socket of the asset.
    void frameReady(int assetId, const QByteArray& frame, bool binary);
    void closeRequested(int assetId, int code, const QString& reason);

private:
    struct Script
    {
        QList<ScriptStep> steps;
        qint64 nextDueMs = 0;
    };

    void send(int assetId);

    const SimClock& m_clock;
    QHash<int, nlohmann::json> m_states;
    QHash<int, Script> m_scripts;
    QSet<int> m_silent;
};

} // namespace vantorel::sim
