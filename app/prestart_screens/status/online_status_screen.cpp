/*
 * Turns the state of an OnlinePrestartController, the kiosk session and the app's lifecycle into
 * the card, notices and buttons of a live pre-start status. snapshot() gathers that state, and the
 * static rules work from the gathered data alone. Changes arrive through onController(),
 * onSession() and onLifecycle(), which bring the hint countdown up to date and then emit
 * changed(). Taps start coroutines that check the rules again before they act. start() must run
 * before changes are followed, and dispose() ends the following for good.
 */
#include "prestart_screens/status/online_status_screen.h"

#include "core/clock.h"
#include "core/debug_log.h"
#include "kiosk/kiosk_session.h"
#include "kiosk/platform_pin.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "platform/app_lifecycle.h"

#include <QQuickItem>
#include <QUrl>
#include <QVariant>

#include <exception>
#include <stdexcept>
#include <utility>

namespace vantorel {

using Command = OnlinePrestartController::Command;

namespace {

// With this status a receipt no longer speaks for itself: presentation() passes over the recorded
// card and receiptNotice() stops answering "accepted".
const QString liveStatusAbandoned = QStringLiteral("PRESTART_ABANDONED");

// Unset, empty and whitespace-only texts all count as blank, so a caller may dereference the
// optional once this is false.
bool liveStatusBlank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

// Fills the four fields every card has. includesError and wantsHint keep their defaults; the
// branches of presentation() that need them set them afterwards.
OnlinePrestartStatusScreen::StatusPresentation liveStatusCard(QString icon, QColor colour, QString title,
                                                              QString message)
{
    OnlinePrestartStatusScreen::StatusPresentation shown;
    shown.icon = std::move(icon);
    shown.colour = std::move(colour);
    shown.title = std::move(title);
    shown.message = std::move(message);
    return shown;
}

OnlinePrestartStatusScreen::Action liveStatusAction(bool shown, bool enabled, QString label)
{
    // A hidden action is never enabled: shown false with enabled true gives false for both.
    return OnlinePrestartStatusScreen::Action{shown, shown && enabled, std::move(label)};
}

/// Runs one of the screen's actions from a tap: a failure there is only logged.
QCoro::Task<> runLiveStatusAction(QPointer<OnlinePrestartStatusScreen> screen,
                                  QCoro::Task<> (OnlinePrestartStatusScreen::*action)())
{
    if (!screen)
        co_return;
    // The slots that start an action drop the returned task, so an exception that got past this
    // point would reach nobody.
    try {
        auto running = (screen.data()->*action)();
        co_await running;
    } catch (const std::exception& error) {
        vnLog(logtag::prestart, QStringLiteral("live status action failed: ") + QString::fromUtf8(error.what()));
    }
}

/// Signs out, or sends the start again, with the PIN when one is given.
QCoro::Task<> liveStatusCommand(QPointer<OnlinePrestartController> controller, bool signingOut,
                                std::optional<QString> pin)
{
    // The PIN step can call this long after the tap, when the controller may be gone. Throwing
    // tells the PIN step that nothing was sent; a plain return would look like success.
    if (!controller)
        throw OnlinePrestartException(QStringLiteral("The pre-start has closed."));
    if (signingOut) {
        auto signing = controller->signOut(std::move(pin));
        co_await signing;
    } else {
        auto sending = controller->resendStart(std::move(pin));
        co_await sending;
    }
}

} // namespace

// Green marks a settled outcome, not only readiness: a recorded pre-start and a confirmed
// immobilisation are green too. Amber asks for waiting or a step by the operator, red is a failure
// or refusal.
const QColor OnlinePrestartStatusScreen::green{0x1E, 0x84, 0x49};
const QColor OnlinePrestartStatusScreen::amber{0xB9, 0x77, 0x0E};
const QColor OnlinePrestartStatusScreen::red{0xC0, 0x39, 0x2B};

void OnlinePrestartStatusScreen::Snapshot::readController(const OnlinePrestartController& controller)
{
    if (const auto& preparation = controller.preparation()) {
        phase = preparation->phase;
        preparationBlockReason = preparation->blockReason;
        preparationBlockCode = preparation->blockCode;
        preparationCurrentSession = preparation->currentSession;
    } else {
        // Cleared one by one, so reading into a Snapshot that was filled before leaves no block
        // reason or session of an earlier preparation.
        phase.reset();
        preparationBlockReason.reset();
        preparationBlockCode.reset();
        preparationCurrentSession.reset();
    }
    state = controller.state();
    // A connection alone is not enough: the controller must also call its data fresh and hold a
    // state. A fresh reading therefore implies that state is set.
    liveFresh = controller.isConnected() && controller.isFresh() && controller.state().has_value();
    if (const auto& error = controller.lastError())
        refusal = error->detail();
    else
        refusal.reset();
    sessionMismatch = controller.sessionMismatch();
    wasReady = controller.wasReady();
    busy = controller.isBusy();
    readyToUse = controller.readyToUse();
    canTakeOver = controller.canTakeOver();
    receipt = controller.receipt();
    pendingCommand = controller.pendingCommand();
    commandSlow = controller.commandSlow();
    uncertainUuid = controller.uncertainUuid().has_value();
    signOutUnconfirmed = controller.signOutUnconfirmed();
    errorText = controller.message();
    canSignOut = controller.canSignOut();
    canResendStart = controller.canResendStart();
}

// ---- derived conditions ----

bool OnlinePrestartStatusScreen::isFresh(const Snapshot& s)
{
    // Fresh data counts only while the screen is in front, unlocked and its session valid. In the
    // background even a connected controller gives false here.
    return s.foreground && !s.locked && s.sessionValid && s.liveFresh;
}

// Needs no fresh status, because refreshing and opening the current asset must work when the live
// status is old. One running action or pending command holds back the others.
bool OnlinePrestartStatusScreen::canUseStatusActions(const Snapshot& s)
{
    return s.foreground && !s.locked && s.sessionValid && !s.openingCurrent && !s.refreshing && !s.busy
        && s.pendingCommand == Command::none;
}

// Stricter than canUseStatusActions(): a command goes to the asset, so the status must be fresh
// and belong to this pre-start, and a reviewed session must not have ended.
bool OnlinePrestartStatusScreen::canCommand(const Snapshot& s)
{
    return isFresh(s) && canUseStatusActions(s) && !reviewedSessionEnded(s) && !s.sessionMismatch;
}

bool OnlinePrestartStatusScreen::isBlocked(const Snapshot& s)
{
    return s.phase == OnlinePrestartPhase::blocked;
}

std::optional<QString> OnlinePrestartStatusScreen::blockCode(const Snapshot& s)
{
    // A live state that says when it was observed speaks for itself, even when it names no code.
    if (s.state && s.state->observedAt)
        return s.state->blockCode;
    // Without an observation time the live state can only add a code, not withdraw one. If the
    // preparation says "active_other_asset" and the live state has neither time nor code, the
    // preparation's code stands; with a time, the answer is no code.
    if (s.state && s.state->blockCode)
        return s.state->blockCode;
    return s.preparationBlockCode;
}

// Follows the same precedence as blockCode(), so the code and the session it refers to come from
// the same source where possible. Change the two together.
std::optional<OnlinePrestartCurrentSession> OnlinePrestartStatusScreen::currentSession(const Snapshot& s)
{
    if (s.state && s.state->observedAt)
        return s.state->currentSession;
    if (s.state && s.state->currentSession)
        return s.state->currentSession;
    return s.preparationCurrentSession;
}

// Needs the blocked phase as well as the code; the same code in another phase does not count.
bool OnlinePrestartStatusScreen::activeElsewhere(const Snapshot& s)
{
    return isBlocked(s) && blockCode(s) == QStringLiteral("active_other_asset");
}

// When an existing session is under review, a return to the checklist phase means that session is
// over. A state still marked signed out is excepted, because its sign-out is then still being
// followed.
bool OnlinePrestartStatusScreen::reviewedSessionEnded(const Snapshot& s)
{
    return s.reviewing && s.phase == OnlinePrestartPhase::checklist && !(s.state && s.state->signedOut);
}

// ---- the card ----

QString OnlinePrestartStatusScreen::failedCommandMessage(const OnlinePrestartState& state)
{
    // signedOut tells which command failed: after a sign-out it was the immobilise, otherwise the
    // mobilise. Each text offers only steps the state allows.
    if (state.signedOut) {
        if (state.canSignOut)
            return QStringLiteral("The immobilise didn't go. Sign out again to send it again, and keep the asset stopped.");
        return QStringLiteral("The immobilise didn't go. Keep the asset stopped and contact your supervisor.");
    }
    if (state.canResendStart)
        return QStringLiteral("The asset wasn't mobilised. Send it again, or sign out.");
    if (state.resendStartElsewhere)
        return QStringLiteral(
            "The asset wasn't mobilised. Send it again from the device that started this pre-start, or sign out.");
    return QStringLiteral("The asset wasn't mobilised. Keep it stopped and contact your supervisor.");
}

OnlinePrestartStatusScreen::StatusPresentation
OnlinePrestartStatusScreen::immobilisedPresentation(const OnlinePrestartState& state, const QDateTime& now)
{
    // A missing freshness flag counts as fresh; only an explicit false leads to the checks of the
    // confirmation time.
    if (state.telemetryFresh.value_or(true))
        return liveStatusCard(QStringLiteral("lock"), green, QStringLiteral("Asset immobilised"),
                              QStringLiteral("The asset has confirmed immobilisation."));
    const QDateTime observed = state.observedAt.value_or(now);
    // A confirmation later than the observation cannot be relied on: confirmed 10:05 but observed
    // 10:00 gives the amber card. Without an observation time, now takes its place.
    if (!state.immobilisationConfirmedAt || *state.immobilisationConfirmedAt > observed)
        return liveStatusCard(QStringLiteral("help"), amber, QStringLiteral("Status not confirmed"),
                              QStringLiteral("The tracker has not supplied a valid immobilisation confirmation time. "
                                             "Keep the asset stopped and wait for an update."));
    const QString at = state.immobilisationConfirmedAt->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    return liveStatusCard(QStringLiteral("lock"), green, QStringLiteral("Last confirmed immobilised"),
                          QStringLiteral("The tracker last confirmed immobilisation at ") + at
                              + QStringLiteral(". The tracker is not sending fresh updates."));
}

// The first matching branch wins, so the order is the rule. Outcomes that hold without a
// connection come first, then mismatches, blocks and refusals, then the wait after a receipt. Only
// below the freshness check is the live status read as current.
OnlinePrestartStatusScreen::StatusPresentation OnlinePrestartStatusScreen::presentation(const Snapshot& s)
{
    const bool fresh = isFresh(s);
    const std::optional<OnlinePrestartState>& live = s.state;
    const QString status = live ? live->status : QString();

    if (reviewedSessionEnded(s))
        return liveStatusCard(QStringLiteral("check_circle"), green, QStringLiteral("Asset session ended"),
                              QStringLiteral("You are no longer signed in to this asset. Close this screen to return "
                                             "to your pre-start."));
    // Comes before the connection and block checks, so a failed pre-start keeps its warning even
    // while offline or when the live status looks ready.
    if (s.receipt && s.receipt->failed())
        return liveStatusCard(QStringLiteral("dangerous"), red, QStringLiteral("Faulty \u2014 do not operate"),
                              QStringLiteral("This asset failed its pre-start. Tag it out and tell your supervisor."));
    // Such a receipt is complete without live confirmation, so a lost connection does not turn
    // this card amber.
    if (s.receipt && !s.receipt->state.requiresLiveConfirmation && status != liveStatusAbandoned)
        return liveStatusCard(QStringLiteral("fact_check"), green, QStringLiteral("Pre-start recorded"),
                              QStringLiteral("The platform has accepted this pre-start. It does not change the "
                                             "asset\u2019s mobilisation status."));
    if (s.sessionMismatch)
        return liveStatusCard(QStringLiteral("person"), amber, QStringLiteral("Asset session changed"),
                              QStringLiteral("The live status belongs to another pre-start. Keep the asset stopped. "
                                             "Refresh the status, or close this screen and reopen the asset to review "
                                             "its current session."));
    if (isBlocked(s)) {
        if (activeElsewhere(s)) {
            const auto current = currentSession(s);
            // The same condition shows the button in actions(): permission from the platform and a
            // callback to open the asset with. The text must not point to a button that is absent.
            const bool canOpen = current && current->canOpen && s.hasOpenCurrentAsset;
            return liveStatusCard(
                QStringLiteral("person"), amber, QStringLiteral("Still signed in to another asset"),
                canOpen ? QStringLiteral("Open your current asset to check its live status and finish using it "
                                         "before starting this pre-start.")
                        : QStringLiteral("Finish using your current asset before starting this pre-start. Ask your "
                                         "supervisor if you cannot access it."));
        }
        // The preparation's reason is preferred, then the live one, then a stock sentence. Blank
        // texts are passed over, so the card never shows an empty message.
        QString reason;
        if (!liveStatusBlank(s.preparationBlockReason))
            reason = *s.preparationBlockReason;
        else if (live && !liveStatusBlank(live->blockReason))
            reason = *live->blockReason;
        else
            reason = QStringLiteral("This asset cannot be pre-started right now.");
        return liveStatusCard(QStringLiteral("block"), red, QStringLiteral("Pre-start unavailable"), reason);
    }
    if (s.refusal) {
        StatusPresentation shown = liveStatusCard(QStringLiteral("block"), red, QStringLiteral("Live status refused"),
                                                  *s.refusal + QStringLiteral(" Keep the asset stopped."));
        // Lets errorBanner() leave out its own copy when the controller's error text is this same
        // refusal.
        shown.includesError = true;
        return shown;
    }

    // An accepted pre-start waits here until the asset has been ready once. A sign-out, pending or
    // unconfirmed, ends the wait, as does a live state that is signed out or in error, since those
    // have cards of their own further down.
    const bool awaitingConfirmation = s.receipt && s.receipt->state.requiresLiveConfirmation && !s.wasReady
        && !s.readyToUse && s.pendingCommand != Command::signOut && !s.signOutUnconfirmed
        && (!live || (!live->signedOut && !live->isError()));
    if (awaitingConfirmation) {
        // A live state without a client UUID differs from the receipt's too, so it also counts as
        // another pre-start.
        if (fresh && live && live->clientUuid != std::optional<QString>(s.receipt->clientUuid))
            return liveStatusCard(QStringLiteral("person"), amber, QStringLiteral("Asset session changed"),
                                  QStringLiteral("The live status belongs to another pre-start. Keep the asset stopped "
                                                 "and reopen it to check the current session."));
        if (live && live->ignitionOn == true)
            return liveStatusCard(
                QStringLiteral("sync"), amber, QStringLiteral("Waiting for mobilisation"),
                fresh ? QStringLiteral("The ignition is on. Keep the asset stopped while it confirms that it is ready "
                                       "to use.")
                      : QStringLiteral("Pre-start accepted. Keep the asset stopped. Connecting to live status to "
                                       "confirm that it is ready to use."));
        return liveStatusCard(QStringLiteral("key"), amber, QStringLiteral("Turn the ignition on"),
                              fresh ? QStringLiteral("Pre-start accepted. Turn the ignition on, then wait here for the "
                                                     "asset to confirm that it is ready to use.")
                                    : QStringLiteral("Pre-start accepted. Turn the ignition on and keep the asset "
                                                     "stopped. Connecting to live status; wait for confirmation before "
                                                     "operating it."));
    }
    // Everything below trusts the live status. A status that was ready before the connection
    // dropped ends here as amber.
    if (!fresh)
        return liveStatusCard(QStringLiteral("sensors_off"), amber, QStringLiteral("Live confirmation unavailable"),
                              QStringLiteral("Keep the asset stopped. Reconnecting automatically; its last status does "
                                             "not confirm that it is ready to use."));
    // readController() sets liveFresh only along with a state, so this covers snapshots filled in
    // another way. The code after it dereferences live freely.
    if (!live)
        return liveStatusCard(QStringLiteral("sync"), amber, QStringLiteral("Checking asset status"),
                              QStringLiteral("Waiting for a live response from the asset."));
    if (s.phase == OnlinePrestartPhase::takeOver)
        return liveStatusCard(QStringLiteral("person"), amber, QStringLiteral("Asset in use"),
                              s.canTakeOver ? QStringLiteral("Another operator is signed in. Take over to complete "
                                                             "your own pre-start before using the asset.")
                                            : QStringLiteral("An operator is already signed in to this asset."));
    // The controller only calls a status of this pre-start ready; the card checks it again.
    const bool matchesReceipt = !s.receipt || live->clientUuid == std::optional<QString>(s.receipt->clientUuid);
    if (s.readyToUse && matchesReceipt)
        return liveStatusCard(QStringLiteral("check_circle"), green, QStringLiteral("Ready to use"),
                              QStringLiteral("The asset has confirmed that it is ready to use."));
    // Comes after the ready check, so a state the controller calls ready for this pre-start shows
    // as ready even if it also counts as an error.
    if (live->isError()) {
        QString message;
        if (status == QLatin1String("COMMAND_FAILED"))
            message = failedCommandMessage(*live);
        else if (!liveStatusBlank(live->blockReason))
            message = *live->blockReason;
        else
            message = QStringLiteral("The asset could not confirm the request. Keep it stopped and contact your "
                                     "supervisor.");
        return liveStatusCard(QStringLiteral("error"), red, QStringLiteral("Asset request failed"), message);
    }
    // Comes before the status texts, so a status from before the sign-out request does not ask the
    // operator to turn the ignition on.
    if (s.pendingCommand == Command::signOut || s.signOutUnconfirmed)
        return liveStatusCard(QStringLiteral("sync"), amber, QStringLiteral("Waiting for sign-out confirmation"),
                              QStringLiteral("Sign-out requested. Keep the asset stopped while it confirms "
                                             "immobilisation."));
    if (live->canAbandon && live->signedOut)
        return liveStatusCard(QStringLiteral("logout"), amber, QStringLiteral("Finish signing out"),
                              QStringLiteral("Sign out to end this pre-start and choose another asset."));
    if (status == liveStatusAbandoned)
        return liveStatusCard(QStringLiteral("logout"), green, QStringLiteral("Signed out of asset"),
                              QStringLiteral("This pre-start has ended. You can choose another asset."));
    if (status == QLatin1String("IGNITION_ON"))
        return liveStatusCard(QStringLiteral("sync"), amber, QStringLiteral("Waiting for mobilisation"),
                              QStringLiteral("Keep the asset stopped while it confirms mobilisation."));
    if (status == QLatin1String("ENABLED_IGNITION_OFF"))
        return liveStatusCard(QStringLiteral("key"), amber, QStringLiteral("Turn the ignition on"),
                              QStringLiteral("Turn the ignition on, then wait here for the asset to confirm that it is "
                                             "ready to use."));
    if (status == QLatin1String("IGNITION_OFF_WILL_IMMOBILISE"))
        return liveStatusCard(QStringLiteral("power_settings_new"), amber, QStringLiteral("Ignition is off"),
                              QStringLiteral("The asset will immobilise. Wait for confirmation before leaving."));
    if (status == QLatin1String("IGNITION_OFF_SIGN_OUT_IMMOBILISE"))
        return liveStatusCard(QStringLiteral("logout"), amber, QStringLiteral("Sign out to immobilise"),
                              QStringLiteral("The ignition is off. Sign out of the asset to request immobilisation, "
                                             "then wait for confirmation."));
    if (status == QLatin1String("IMMOBILISATION_IN_PROGRESS")) {
        StatusPresentation shown =
            s.hintDue ? liveStatusCard(QStringLiteral("sync"), amber, QStringLiteral("Turn the ignition on, then off"),
                                       QStringLiteral("The asset has not confirmed immobilisation yet. Turn the "
                                                      "ignition on and then off to wake the tracker. Keep the asset "
                                                      "stopped and wait for confirmation."))
                      : liveStatusCard(QStringLiteral("sync"), amber, QStringLiteral("Leave the ignition off"),
                                       QStringLiteral("The asset is confirming immobilisation. Keep it stopped while "
                                                      "you wait."));
        // Set for both texts. syncHint() keeps the countdown only while the card wants it; if the
        // due text did not ask for it, the next sync would cancel the hint and start again.
        shown.wantsHint = true;
        return shown;
    }
    if (status == QLatin1String("IMMOBILISED_PRE_START_DONE"))
        return immobilisedPresentation(*live, s.now);
    if (status == QLatin1String("NOT_REQUIRED"))
        return liveStatusCard(QStringLiteral("fact_check"), green, QStringLiteral("Pre-start recorded"),
                              QStringLiteral("The pre-start was recorded. This asset does not require live "
                                             "mobilisation confirmation."));
    // A status not known here lands on amber and never on a green card, so a new platform status
    // stays cautious until a branch is added for it.
    return liveStatusCard(QStringLiteral("help"), amber, QStringLiteral("Status not confirmed"),
                          QStringLiteral("The asset has not confirmed that it is ready to use. Keep it stopped and "
                                         "wait for an update."));
}

// Answers a key for the notice beside the card, or an empty string for none.
QString OnlinePrestartStatusScreen::receiptNotice(const Snapshot& s)
{
    if (!s.receipt)
        return {};
    const QString status = s.state ? s.state->status : QString();
    if (!s.receipt->failed() && s.receipt->state.requiresLiveConfirmation && status != liveStatusAbandoned)
        return QStringLiteral("accepted");
    if (s.receipt->failed())
        return QStringLiteral("faulty");
    // Either outcome field is enough to report a defect. The checks above come first, so a receipt
    // still needing live confirmation answers "accepted" even when it has a defect, unless its
    // status is abandoned.
    if (s.receipt->outcome == QLatin1String("success-no") || s.receipt->computedOutcome == QLatin1String("success-no"))
        return QStringLiteral("defect");
    return {};
}

QString OnlinePrestartStatusScreen::errorBanner(const Snapshot& s, const StatusPresentation& shown)
{
    if (s.errorText.isEmpty())
        return {};
    // Only the identical text is suppressed. An error that differs from the refusal on the card is
    // still shown.
    if (shown.includesError && s.refusal && *s.refusal == s.errorText)
        return {};
    return s.errorText;
}

// Being shown and being enabled are decided apart: with sign-out possible and the controller busy,
// the button stays in place but is disabled. The methods behind the buttons test their conditions
// again.
OnlinePrestartStatusScreen::Actions OnlinePrestartStatusScreen::actions(const Snapshot& s)
{
    const bool blocked = isBlocked(s);
    const bool fresh = isFresh(s);
    const bool statusActions = canUseStatusActions(s);
    const bool command = canCommand(s);
    const bool ended = reviewedSessionEnded(s);
    const auto current = currentSession(s);

    Actions shown;
    // Not tied to canUseStatusActions(), which would rule it out during a pending command, when a
    // lost connection has to be restored too.
    shown.reconnect = liveStatusAction(!blocked && !fresh, !s.busy && s.foreground,
                                       s.busy ? QStringLiteral("Connecting\u2026") : QStringLiteral("Reconnect"));
    shown.openCurrent = liveStatusAction(activeElsewhere(s) && current && current->canOpen && s.hasOpenCurrentAsset,
                                         statusActions, QStringLiteral("Open current asset"));
    // Offered where commands or a reconnect do not help: a blocked pre-start hides the reconnect
    // button, and a session mismatch turns canCommand() off.
    shown.refresh = liveStatusAction(blocked || s.sessionMismatch, statusActions,
                                     s.refreshing ? QStringLiteral("Refreshing\u2026") : QStringLiteral("Refresh status"));
    // Needs the callback as well as the controller's consent, so a page without the callback does
    // not show it. While reviewing it stays hidden.
    shown.takeOver = liveStatusAction(!s.reviewing && s.hasTakeOver && s.canTakeOver, command,
                                      QStringLiteral("Take over and complete pre-start"));
    shown.chooseChecklist = liveStatusAction(!s.reviewing && s.hasChooseChecklist, command,
                                             QStringLiteral("Choose another checklist"));
    shown.resendStart = liveStatusAction(!ended && s.canResendStart, command, QStringLiteral("Send again"));
    shown.signOut = liveStatusAction(!ended && s.canSignOut, command, QStringLiteral("Sign out of asset"));
    shown.close = liveStatusAction(true, true, QStringLiteral("Close"));
    return shown;
}

QVariantMap OnlinePrestartStatusScreen::actionMap(const Action& action)
{
    return {{QStringLiteral("shown"), action.shown},
            {QStringLiteral("enabled"), action.enabled},
            {QStringLiteral("label"), action.label}};
}

// ---- the screen ----

OnlinePrestartStatusScreen::OnlinePrestartStatusScreen(OnlinePrestartStatusInputs inputs,
                                                       PrestartScreenServices services, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_services(std::move(services))
    , m_hooks(std::move(hooks))
{
}

// Covers an owner that did not dispose of the screen itself; a second dispose() returns at once.
OnlinePrestartStatusScreen::~OnlinePrestartStatusScreen()
{
    dispose();
}

// The session handed in through the hooks wins over the app-wide one. Go through here so that
// checks and connections use the same object.
KioskSession& OnlinePrestartStatusScreen::session() const
{
    return m_hooks.kioskSession ? *m_hooks.kioskSession : KioskSession::current();
}

bool OnlinePrestartStatusScreen::sessionValid() const
{
    // Without a kiosk operator there is no kiosk session to match, so the screen cannot lock for
    // this reason.
    if (!m_inputs.kioskOperator)
        return true;
    KioskSession& kiosk = session();
    if (kiosk.signedInOperator() != m_inputs.kioskOperator)
        return false;
    // A kiosk bound to asset 7 invalidates a screen for asset 9. A kiosk with no bound asset, or
    // with no id for it, passes.
    return !kiosk.hasBoundAsset() || !kiosk.boundAssetId() || *kiosk.boundAssetId() == m_inputs.asset.id;
}

// Combines the controller's state with the screen's own flags, callbacks and time. Take one
// snapshot per decision, so that its conditions describe the same moment. Without a controller,
// that part keeps its defaults.
OnlinePrestartStatusScreen::Snapshot OnlinePrestartStatusScreen::snapshot() const
{
    Snapshot s;
    if (m_inputs.controller)
        s.readController(*m_inputs.controller);
    s.foreground = m_foreground;
    s.locked = m_locked;
    s.sessionValid = sessionValid();
    s.openingCurrent = m_openingCurrent;
    s.refreshing = m_refreshing;
    s.hintDue = m_hintDue;
    s.reviewing = m_inputs.reviewing;
    s.hasTakeOver = bool(m_inputs.takeOver);
    s.hasChooseChecklist = bool(m_inputs.chooseChecklist);
    s.hasOpenCurrentAsset = bool(m_inputs.openCurrentAsset);
    s.now = m_services.clockOrSystem().now();
    return s;
}

bool OnlinePrestartStatusScreen::hintRunning() const
{
    return m_hintTimer && m_hintTimer->isActive();
}

bool OnlinePrestartStatusScreen::showsLockedCard() const
{
    return m_locked || !sessionValid();
}

// A pending command counts even when the controller is not busy, so progress stays visible until
// the command is settled.
bool OnlinePrestartStatusScreen::working() const
{
    const OnlinePrestartController* controller = m_inputs.controller.data();
    return controller && (controller->isBusy() || controller->pendingCommand() != Command::none);
}

QString OnlinePrestartStatusScreen::statusAnnouncement() const
{
    const StatusPresentation shown = currentPresentation();
    return shown.title + QStringLiteral(". ") + shown.message;
}

// Empty unless the block is about another asset, so a session left over from some other block is
// not named.
QString OnlinePrestartStatusScreen::elsewhereReference() const
{
    const Snapshot s = snapshot();
    const auto current = currentSession(s);
    if (!activeElsewhere(s) || !current)
        return {};
    return current->assetReference.trimmed();
}

QString OnlinePrestartStatusScreen::elsewhereName() const
{
    const Snapshot s = snapshot();
    const auto current = currentSession(s);
    if (!activeElsewhere(s) || !current)
        return {};
    return current->assetName.trimmed();
}

QString OnlinePrestartStatusScreen::operatorLine() const
{
    const Snapshot s = snapshot();
    // The name is shown only from a fresh state, and not while blocked by another asset, where it
    // could be taken for this asset's operator.
    if (!isFresh(s) || activeElsewhere(s) || !s.state || liveStatusBlank(s.state->operatorName))
        return {};
    return QStringLiteral("Operator: ") + s.state->operatorName->trimmed();
}

bool OnlinePrestartStatusScreen::slowNotice() const
{
    return m_inputs.controller && m_inputs.controller->commandSlow();
}

bool OnlinePrestartStatusScreen::uncertainNotice() const
{
    return m_inputs.controller && m_inputs.controller->uncertainUuid().has_value();
}

QString OnlinePrestartStatusScreen::errorBanner() const
{
    const Snapshot s = snapshot();
    return errorBanner(s, presentation(s));
}

// Depends on the sign-out button being shown, so the text does not mention a button that is
// absent.
QString OnlinePrestartStatusScreen::signOutHint() const
{
    const Snapshot s = snapshot();
    if (!actions(s).signOut.shown || !s.state || !s.state->canAbandon)
        return {};
    return QStringLiteral("Not using this asset? Sign out to end this pre-start and choose another asset.");
}

void OnlinePrestartStatusScreen::setPinContext(QQuickItem* item)
{
    // withPin() opens the PIN dialog from this item. Without it and without the askPin hook, no
    // PIN is asked for.
    m_pinContext = item;
}

// Takes effect once, and not after dispose(). The first lifecycle state is read directly, because
// the signal reports only later changes.
void OnlinePrestartStatusScreen::start()
{
    if (m_started || m_disposed)
        return;
    m_started = true;
    if (AppLifecycle* lifecycle = m_services.lifecycle) {
        // On the desktop a window that merely lost the focus is still watched: only the
        // background (hidden or paused) counts as leaving.
        m_foreground = !lifecycle->isInBackground();
        m_lifecycleConnection =
            connect(lifecycle, &AppLifecycle::stateChanged, this, &OnlinePrestartStatusScreen::onLifecycle);
    }
    listenToController();
    if (m_inputs.kioskOperator) {
        m_sessionConnection = connect(&session(), &KioskSession::changed, this, &OnlinePrestartStatusScreen::onSession);
        // The session may have become invalid before the connection was made, and no signal would
        // then report it.
        lockIfSessionInvalid();
    }
    syncHint();
    emit changed();
}

void OnlinePrestartStatusScreen::listenToController()
{
    // Drops the old connection first, so a replaced controller stops driving the screen and the
    // same one is not connected twice.
    disconnect(m_controllerConnection);
    if (m_inputs.controller)
        m_controllerConnection = connect(m_inputs.controller.data(), &OnlinePrestartController::changed, this,
                                         &OnlinePrestartStatusScreen::onController);
}

void OnlinePrestartStatusScreen::setInputs(OnlinePrestartStatusInputs inputs)
{
    // Both comparisons need the old inputs, so they come before the move. A changed display name
    // counts as an operator change of its own.
    const bool controllerReplaced = inputs.controller != m_inputs.controller;
    const bool operatorChanged = inputs.kioskOperator != m_inputs.kioskOperator
        || (inputs.kioskOperator && m_inputs.kioskOperator
            && inputs.kioskOperator->displayName != m_inputs.kioskOperator->displayName);
    m_inputs = std::move(inputs);
    // The inputs are only stored here; the connections to their controller and session are made by
    // start().
    if (!mounted()) {
        emit changed();
        return;
    }
    if (controllerReplaced) {
        listenToController();
        // A new controller could report the same asset, history and UUID. The hint key would then
        // match and the old countdown, or a hint already due, would carry over.
        cancelHint();
    }
    if (operatorChanged) {
        // Without this, each change of operator would add a connection and onSession() would run
        // several times per change.
        disconnect(m_sessionConnection);
        if (m_inputs.kioskOperator)
            m_sessionConnection =
                connect(&session(), &KioskSession::changed, this, &OnlinePrestartStatusScreen::onSession);
    }
    // Does not use lockIfSessionInvalid(), which returns early on a locked screen. A controller
    // newly handed to a screen already locked or in the background must be suspended too, and the
    // next step does that.
    if (!sessionValid())
        m_locked = true;
    if ((!m_foreground || m_locked) && m_inputs.controller)
        m_inputs.controller->suspend();
    syncHint();
    emit changed();
}

void OnlinePrestartStatusScreen::dispose()
{
    if (m_disposed)
        return;
    // Set first, so a coroutine that resumes later finds the screen closed. The controller is not
    // suspended here; only the connections to it end.
    m_disposed = true;
    cancelHint();
    disconnect(m_lifecycleConnection);
    disconnect(m_controllerConnection);
    disconnect(m_sessionConnection);
}

// Suspends the controller only when the lock begins. Nothing in the class takes the lock back, so
// a screen once locked stays locked even if the operator returns.
void OnlinePrestartStatusScreen::lockIfSessionInvalid()
{
    if (m_locked || sessionValid())
        return;
    m_locked = true;
    if (m_inputs.controller)
        m_inputs.controller->suspend();
}

void OnlinePrestartStatusScreen::onLifecycle()
{
    if (!mounted() || !m_services.lifecycle)
        return;
    const bool resumed = !m_services.lifecycle->isInBackground();
    // Changes that stay on one side, such as from hidden to paused, end here, so resume() and
    // suspend() are called only on a real crossing.
    if (resumed == m_foreground)
        return;
    m_foreground = resumed;
    if (OnlinePrestartController* controller = m_inputs.controller.data()) {
        if (m_foreground && !m_locked && sessionValid()) {
            // Resuming reconnects on its own; nothing here waits for it.
            auto resuming = controller->resume();
            Q_UNUSED(resuming);
        } else {
            // Also reached on coming to the front while locked or with an invalid session, so the
            // controller stays suspended there.
            controller->suspend();
        }
    }
    syncHint();
    emit changed();
}

void OnlinePrestartStatusScreen::onSession()
{
    if (!mounted())
        return;
    // The lock comes before the hint and the signal, so views that read the screen on changed()
    // already see the locked card.
    lockIfSessionInvalid();
    syncHint();
    emit changed();
}

void OnlinePrestartStatusScreen::onController()
{
    if (!mounted())
        return;
    // Runs first, so a hint that no longer applies is gone before the views read the new card.
    syncHint();
    emit changed();
}

// ---- the immobilisation hint ----

void OnlinePrestartStatusScreen::cancelHint()
{
    if (m_hintTimer) {
        // Deletion waits for the event loop, so the timer is stopped first and cannot fire in
        // between. Clearing both keys makes the next syncHint() start from nothing.
        m_hintTimer->stop();
        m_hintTimer->deleteLater();
        m_hintTimer = nullptr;
    }
    m_timerKey.reset();
    m_hintKey.reset();
    m_hintDue = false;
}

void OnlinePrestartStatusScreen::syncHint()
{
    const StatusPresentation shown = currentPresentation();
    // The countdown belongs to the card shown, not to the raw status: when a lost connection or
    // another card takes over, it is dropped and later begins anew.
    if (!shown.wantsHint) {
        cancelHint();
        return;
    }
    const Snapshot s = snapshot();
    // The key names the immobilisation being waited for. A new history id or client UUID is a new
    // wait with a full delay.
    const HintKey key{m_inputs.asset.id, s.state ? s.state->historyId : std::nullopt,
                      s.state ? s.state->clientUuid : std::nullopt};
    // The countdown for this key is running or its hint is already due. Without this return, each
    // controller change would restart the delay and the hint might not appear.
    if (m_hintKey == key)
        return;
    cancelHint();
    // Has to follow cancelHint(), which clears both keys.
    m_hintKey = key;
    m_timerKey = key;
    // The timer comes from the services' clock, so a clock handed in also controls this delay.
    m_hintTimer = m_services.clockOrSystem().createTimer(this);
    m_hintTimer->setSingleShot(true);
    connect(m_hintTimer, &Timer::timeout, this, &OnlinePrestartStatusScreen::onHintTimer);
    m_hintTimer->start(hintDelay);
}

void OnlinePrestartStatusScreen::onHintTimer()
{
    if (!mounted())
        return;
    // Kept before the reset, because syncHint() below may start a countdown for a different key
    // and fill both keys again.
    const std::optional<HintKey> timerKey = m_timerKey;
    if (m_hintTimer) {
        // The timer is still emitting its signal, so it must not be deleted directly.
        m_hintTimer->deleteLater();
        m_hintTimer = nullptr;
    }
    m_timerKey.reset();
    syncHint();
    // If the wait is unchanged, syncHint() left m_hintKey alone and the hint is due. If the card
    // changed, the key is now empty; if the wait changed, it is a new key with its own timer.
    if (timerKey && m_hintKey == timerKey)
        m_hintDue = true;
    emit changed();
}

// ---- the actions ----

void OnlinePrestartStatusScreen::reconnect()
{
    // QCoro tasks start at once and run on when the task object is dropped, so the tap returns
    // while the work goes on.
    runLiveStatusAction(this, &OnlinePrestartStatusScreen::reconnectNow);
}

void OnlinePrestartStatusScreen::openCurrentAsset()
{
    runLiveStatusAction(this, &OnlinePrestartStatusScreen::openCurrentAssetNow);
}

void OnlinePrestartStatusScreen::refreshStatus()
{
    runLiveStatusAction(this, &OnlinePrestartStatusScreen::refreshStatusNow);
}

void OnlinePrestartStatusScreen::signOut()
{
    runLiveStatusAction(this, &OnlinePrestartStatusScreen::signOutNow);
}

void OnlinePrestartStatusScreen::resendStart()
{
    runLiveStatusAction(this, &OnlinePrestartStatusScreen::resendStartNow);
}

// Checked again at the tap, since the state may have changed after the view drew the button.
void OnlinePrestartStatusScreen::takeOver()
{
    const Snapshot s = snapshot();
    if (canCommand(s) && s.canTakeOver && m_inputs.takeOver)
        m_inputs.takeOver();
}

void OnlinePrestartStatusScreen::chooseChecklist()
{
    if (canCommand(snapshot()) && m_inputs.chooseChecklist)
        m_inputs.chooseChecklist();
}

QCoro::Task<> OnlinePrestartStatusScreen::reconnectNow()
{
    QPointer<OnlinePrestartController> controller = m_inputs.controller;
    // Does not ask for a fresh status, which is what this is meant to restore, but a locked or
    // background screen must not reconnect a suspended controller.
    if (!controller || !m_foreground || m_locked || !sessionValid())
        co_return;
    auto reconnecting = controller->reconnect();
    co_await reconnecting;
}

QCoro::Task<> OnlinePrestartStatusScreen::openCurrentAssetNow()
{
    const Snapshot s = snapshot();
    const auto current = currentSession(s);
    if (!canUseStatusActions(s) || !activeElsewhere(s) || !current || !current->canOpen || !m_inputs.openCurrentAsset)
        co_return;
    const QPointer<OnlinePrestartStatusScreen> self(this);
    // A copy, because setInputs() may replace m_inputs or the screen may go while the callback is
    // still running.
    const auto open = m_inputs.openCurrentAsset;
    // canUseStatusActions() is false while this is set, so a second tap does nothing and the other
    // status actions wait.
    m_openingCurrent = true;
    emit changed();
    // The failure is held back so the flag is cleared first; otherwise one failed open would leave
    // the buttons disabled.
    std::exception_ptr failure;
    try {
        auto opening = open();
        co_await opening;
    } catch (...) {
        failure = std::current_exception();
    }
    // The screen may have been destroyed during the wait. The failure is rethrown either way and
    // logged by the starter of the action.
    if (self) {
        m_openingCurrent = false;
        emit changed();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> OnlinePrestartStatusScreen::refreshStatusNow()
{
    if (!canUseStatusActions(snapshot()))
        co_return;
    const QPointer<OnlinePrestartStatusScreen> self(this);
    const auto refresh = m_inputs.refresh;
    QPointer<OnlinePrestartController> controller = m_inputs.controller;
    // Leaves before the flag is raised, as there would be nothing to wait for.
    if (!refresh && !controller)
        co_return;
    m_refreshing = true;
    emit changed();
    std::exception_ptr failure;
    try {
        // A refresh callback takes precedence; without one, reconnecting the controller fetches
        // the status again.
        if (refresh) {
            auto refreshing = refresh();
            co_await refreshing;
        } else {
            auto reconnecting = controller->reconnect();
            co_await reconnecting;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        m_refreshing = false;
        emit changed();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> OnlinePrestartStatusScreen::signOutNow()
{
    auto running = commandNow(true);
    co_await running;
}

QCoro::Task<> OnlinePrestartStatusScreen::resendStartNow()
{
    auto running = commandNow(false);
    co_await running;
}

// Sends the command without a PIN first and asks only when the answer is "pin_required". For a
// sign-out that means signOut() with no PIN, the refusal, withPin() with its prompt, then
// signOut() with the PIN entered.
QCoro::Task<> OnlinePrestartStatusScreen::commandNow(bool signingOut)
{
    QPointer<OnlinePrestartController> controller = m_inputs.controller;
    const Snapshot s = snapshot();
    // Besides the general rules, the controller must allow the particular command: sign-out and
    // resend have flags of their own.
    if (!controller || !canCommand(s) || !(signingOut ? s.canSignOut : s.canResendStart))
        co_return;
    const QPointer<OnlinePrestartStatusScreen> self(this);
    bool needsPin = false;
    try {
        auto sending = liveStatusCommand(controller, signingOut, std::nullopt);
        co_await sending;
    } catch (const OnlinePrestartException& refusal) {
        // Other refusals stay the controller's error text, shown as the red banner.
        needsPin = refusal.code() == QStringLiteral("pin_required");
    } catch (const std::exception& error) {
        vnLog(logtag::prestart, QStringLiteral("live status command failed: ") + QString::fromUtf8(error.what()));
    }
    // A success, any other refusal and a closed screen all end here; only the PIN refusal
    // continues.
    if (!self || !needsPin)
        co_return;
    // The callback holds the controller weakly and does not use the screen, so it can be called
    // after either has gone; liveStatusCommand() then throws if the controller is missing.
    auto asking = withPin([controller, signingOut](QString pin) { return liveStatusCommand(controller, signingOut, pin); },
                          signingOut ? QStringLiteral("Enter your PIN to sign out")
                                     : QStringLiteral("Enter your PIN to send it again"));
    co_await asking;
}

QCoro::Task<> OnlinePrestartStatusScreen::withPin(std::function<QCoro::Task<>(QString)> send, QString message)
{
    // A PIN belongs to a kiosk operator. Without one the refusal is not followed by a prompt.
    if (!mounted() || !m_inputs.kioskOperator)
        co_return;
    const QPointer<OnlinePrestartStatusScreen> self(this);
    try {
        // The hook replaces the dialog entirely and needs no item to open it from.
        if (m_hooks.askPin) {
            auto asking = m_hooks.askPin(std::move(send), message);
            co_await asking;
        } else {
            QQuickItem* context = m_pinContext.data();
            if (!context)
                co_return;
            auto asking = askForPlatformPin(context, std::move(send), m_inputs.asset, *m_inputs.kioskOperator, message);
            co_await asking;
        }
    } catch (const std::exception& error) {
        vnLog(logtag::prestart, QStringLiteral("live status PIN step failed: ") + QString::fromUtf8(error.what()));
    }
    // Reached after a failed PIN step as well, because the exception was caught above, so the
    // views read the outcome in both cases.
    if (self)
        emit changed();
}

// ---- the standalone page ----

Route* replaceWithOnlineStatus(Route& route, OnlinePrestartStatusInputs inputs, PrestartScreenServices services)
{
    RouteStack* stack = route.stack();
    // Thrown before anything is created, so on failure the present route stays as it was.
    if (!stack)
        throw std::logic_error("replaceWithOnlineStatus needs a route on a stack");
    // The standalone page takes over none of the embedding screen's callbacks. The snapshot then
    // reports them absent, which hides take over, choose checklist and open current asset, and
    // refreshing falls back to the controller's reconnect.
    inputs.embedded = false;
    inputs.takeOver = nullptr;
    inputs.chooseChecklist = nullptr;
    inputs.openCurrentAsset = nullptr;
    inputs.refresh = nullptr;
    inputs.reviewing = false;
    // Created without a parent, so it lives until the page's finished signal below deletes it.
    auto* state = new OnlinePrestartStatusScreen(std::move(inputs), std::move(services));
    auto* page = new Route(Route::Kind::Page, QString(),
                           QUrl(QStringLiteral("qrc:/Vantorel/PrestartStatus/OnlinePrestartStatusPage.qml")),
                           {{QStringLiteral("state"), QVariant::fromValue<QObject*>(state)}});
    // Disposing at once stops the screen from following changes, while the deletion waits for the
    // event loop.
    QObject::connect(page, &Route::finished, state, [state] {
        state->dispose();
        // The page may still read the state while its route goes.
        state->deleteLater();
    });
    // The old route is not used after this call, as replacing it may end its life.
    Route* shown = stack->replace(&route, page);
    // Started only once the page is on the stack, when it is ready to show the changes.
    state->start();
    return shown;
}

} // namespace vantorel
