/*
 * Keeps one JSON state per asset and turns each change to it into a full status message, emitted
 * as a signal for the socket side. State changes store the merged object first and then call
 * send(), so the message already carries the new values. Scripts are queued patches that go
 * through update() like any other change, and they advance only when setScript() or runDueSteps()
 * is called. Silence is merely recorded here: statusReady is emitted for a silenced asset too, and
 * the receiver has to ask isSilent().
 */
#include "sim/online_prestart_board.h"

#include "sim/route_values.h"

namespace vantorel::sim {

OnlinePrestartBoard::OnlinePrestartBoard(const SimClock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
{ }

nlohmann::json OnlinePrestartBoard::idleState(int assetId)
{
    return {{"asset_id", assetId},
            {"status", "IMMOBILISED_PRE_START_DONE"},
            {"history_id", nullptr},
            {"client_uuid", nullptr},
            {"pre_start_status", nullptr},
            {"signed_out", true},
            {"ignition_on", false},
            {"telemetry_fresh", true},
            {"immobilisation_confirmed_at", nullptr},
            {"can_sign_out", false},
            {"can_abandon", false},
            {"can_resend_start", false},
            {"resend_start_elsewhere", false},
            {"supports_guarded_signout", true},
            {"can_take_over", false},
            {"requires_live_confirmation", true},
            {"operator_name", nullptr},
            {"block_reason", nullptr},
            {"block_code", nullptr},
            {"current_session", nullptr}};
}

nlohmann::json OnlinePrestartBoard::state(int assetId) const
{
    const auto it = m_states.constFind(assetId);
    // Reading an asset that was never set builds the idle state afresh and stores nothing.
    return it == m_states.cend() ? idleState(assetId) : *it;
}

nlohmann::json OnlinePrestartBoard::observedState(int assetId, std::optional<qint64> observedAtMs) const
{
    nlohmann::json out = state(assetId);
    out["observed_at"] = route_values::isoMs(observedAtMs.value_or(m_clock.nowMs()));
    return out;
}

QByteArray OnlinePrestartBoard::message(int assetId, std::optional<qint64> observedAtMs) const
{
    const nlohmann::json message = {{"type", "prestart_state"}, {"state", observedState(assetId, observedAtMs)}};
    return QByteArray::fromStdString(message.dump());
}

void OnlinePrestartBoard::setState(int assetId, nlohmann::json state)
{
    // A JSON update() throws on a non-object, so such input becomes an empty object and yields the
    // plain idle state.
    if (!state.is_object())
        state = nlohmann::json::object();
    nlohmann::json full = idleState(assetId);
    // Members the caller leaves out fall back to their idle values here, whereas update() keeps
    // the stored ones.
    full.update(state);
    full["asset_id"] = assetId;
    m_states.insert(assetId, std::move(full));
    send(assetId);
}

void OnlinePrestartBoard::update(int assetId, const nlohmann::json& patch)
{
    nlohmann::json next = state(assetId);
    if (patch.is_object())
        next.update(patch);
    // Set after the merge, so a patch can't file the state under another asset's id.
    next["asset_id"] = assetId;
    m_states.insert(assetId, std::move(next));
    send(assetId);
}

void OnlinePrestartBoard::reset(int assetId)
{
    // Silence outlives a reset: m_silent is left alone.
    m_states.remove(assetId);
    m_scripts.remove(assetId);
    send(assetId);
}

void OnlinePrestartBoard::mobilise(int assetId, const nlohmann::json& readyState)
{
    if (!movesOnByItself && !waitsForIgnition) {
        update(assetId, readyState);
        return;
    }
    nlohmann::json waiting = readyState;
    waiting["status"] = "ENABLED_IGNITION_OFF";
    waiting["ignition_on"] = false;
    // The release goes through here, so nothing needs sending again.
    waiting["can_resend_start"] = false;
    update(assetId, waiting);
    if (!movesOnByItself) {
        // An older script would otherwise move the asset on while it should wait.
        m_scripts.remove(assetId);
        return;
    }
    // Delays add up: mobilised at 0 s, the asset shows IGNITION_ON at 2 s and READY_TO_USE at 6 s.
    setScript(assetId, {{ignitionAfterMs, {{"status", "IGNITION_ON"}, {"ignition_on", true}}},
                        {readyAfterMs, {{"status", "READY_TO_USE"}}}});
}

void OnlinePrestartBoard::setScript(int assetId, QList<ScriptStep> steps)
{
    if (steps.isEmpty()) {
        m_scripts.remove(assetId);
        return;
    }
    // Read before the list is moved from in the next statement. A negative delay counts as zero.
    const qint64 first = m_clock.nowMs() + std::max<qint64>(0, steps.first().afterMs);
    m_scripts.insert(assetId, Script{std::move(steps), first});
    // A first step without delay is applied before this call returns.
    runDueSteps();
}

void OnlinePrestartBoard::runDueSteps()
{
    const qint64 now = m_clock.nowMs();
    // A copy of the keys, because the steps below change m_scripts during the loop.
    const QList<int> assets = m_scripts.keys();
    for (int assetId : assets) {
        // A step may end the script (reset) or replace it; look it up again every time.
        for (;;) {
            auto it = m_scripts.find(assetId);
            if (it == m_scripts.end() || it->steps.isEmpty() || it->nextDueMs > now)
                break;
            const ScriptStep step = it->steps.takeFirst();
            // The next step counts from this due time, not from now, so a late call catches up:
            // with delays of 2 s and 4 s, one call at 7 s runs both steps in order and sends two
            // statuses.
            const qint64 due = it->nextDueMs;
            if (it->steps.isEmpty())
                m_scripts.erase(it);
            else
                it->nextDueMs = due + std::max<qint64>(0, it->steps.first().afterMs);
            // Comes last because a directly connected slot may call back into the board and change
            // m_scripts; the iterator isn't used after this.
            update(assetId, step.patch);
        }
    }
}

void OnlinePrestartBoard::setSilent(int assetId, bool silent)
{
    if (silent) {
        m_silent.insert(assetId);
    } else if (m_silent.remove(assetId)) {
        // Reached only if the asset really was silent, so repeating the call sends nothing.
        send(assetId);
    }
}

bool OnlinePrestartBoard::isSilent(int assetId) const
{
    return m_silent.contains(assetId);
}

void OnlinePrestartBoard::pushNow(int assetId)
{
    send(assetId);
}

void OnlinePrestartBoard::pushObservedAt(int assetId, qint64 offsetMs)
{
    // Only the message carries the shifted time; the stored state stays unchanged.
    emit statusReady(assetId, message(assetId, m_clock.nowMs() + offsetMs));
}

void OnlinePrestartBoard::pushRaw(int assetId, const QByteArray& frame, bool binary)
{
    emit frameReady(assetId, frame, binary);
}

void OnlinePrestartBoard::closeSockets(int assetId, int code, const QString& reason)
{
    emit closeRequested(assetId, code, reason);
}

void OnlinePrestartBoard::send(int assetId)
{
    emit statusReady(assetId, message(assetId));
}

} // namespace vantorel::sim
