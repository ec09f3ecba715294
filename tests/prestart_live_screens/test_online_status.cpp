// The live status screen. The tables class checks the status card, the failed-command and
// immobilised sentences and the actions row by row from snapshots, and the safety rule over
// every snapshot that is stale, missing, mismatched or hidden. The screen class runs the state
// over a real OnlinePrestartController against the simulator's TLS with the live socket fed by
// hand, on a FakeClock: the 10 s hint, the lock once the kiosk operator goes, the lifecycle, the
// PIN step, disposal and the standalone page in the place of a route.
#include "prestart_live_screens_tests.h"

#include "online_status_rig.h"

#include "auth/test_support.h"
#include "core/json.h"
#include "core/uuid.h"
#include "kiosk/kiosk_session.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "platform/app_lifecycle.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/api/online_prestart_controller.h"
#include "prestart/api/online_prestart_socket.h"
#include "prestart_screens/checklist/prestart_exit.h"
#include "prestart_screens/status/online_status_screen.h"
#include "sim/http_message.h"
#include "sim/platform_simulator.h"
#include "support/core/fake_clock.h"
#include "support/sim/simulator_fixture.h"
#include "support/wait_until.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

using StatusSnapshot = vantorel::OnlinePrestartStatusScreen::Snapshot;
// QTest::addColumn and QFETCH keep row values in a QVariant, so the snapshot type has to be known
// to Qt's meta-type system. The macro specialises a global template, which is why it and the alias
// stand outside the vantorel namespace and ahead of the first addColumn that uses the type.
Q_DECLARE_METATYPE(StatusSnapshot)

namespace vantorel {
namespace {

using testing::finish;
using testing::waitUntil;
using namespace std::chrono_literals;
using Screen = OnlinePrestartStatusScreen;
using Command = OnlinePrestartController::Command;

using testing::OnlineStatusRig;
using testing::statusOperator;
using testing::statusOtherUuid;
using testing::statusPath;
using testing::statusReceiptUuid;
using testing::statusServerTime;
using testing::statusIso;
constexpr qint64 statusAssetId = testing::statusAssetId;

// The state describes the same pre-start as statusReceipt(): history id 41 and the same client
// uuid. A receipt and a state built from these helpers therefore match until a row overwrites
// clientUuid, and the mismatch rows depend on that.
OnlinePrestartState statusState(const QString& status)
{
    OnlinePrestartState state;
    state.assetId = 7601;
    state.status = status;
    state.historyId = 41;
    state.clientUuid = statusReceiptUuid;
    // This is the same instant that statusFresh() uses for now, so the state has an observation
    // time and is zero seconds old. Rows about an untimed state reset this field.
    state.observedAt = QDateTime::fromMSecsSinceEpoch(FakeClock::defaultStartMs, Qt::UTC);
    return state;
}

/// A fresh live status in an asset session that is in use.
StatusSnapshot statusFresh(const QString& status)
{
    // Flags not set here keep the defaults of Snapshot, and the rows rely on those meaning an
    // unlocked screen in the foreground with a valid session. readyToUse also stays unset, so even
    // a READY_TO_USE status from this helper is not yet a confirmed one; row 26 checks that
    // difference.
    StatusSnapshot s;
    s.now = QDateTime::fromMSecsSinceEpoch(FakeClock::defaultStartMs, Qt::UTC);
    s.phase = OnlinePrestartPhase::inUse;
    s.state = statusState(status);
    s.liveFresh = true;
    return s;
}

// The state inside the receipt is IGNITION_ON whatever the outcome, so a row's card depends on the
// outcome and on the live state, not on this word. The need for a live confirmation is kept on
// that inner state and not on the receipt itself. It defaults to true, the stricter case.
OnlinePrestartSubmission statusReceipt(const QString& outcome, bool requiresLiveConfirmation = true)
{
    OnlinePrestartSubmission receipt;
    receipt.id = 41;
    receipt.clientUuid = statusReceiptUuid;
    receipt.outcome = outcome;
    receipt.state = statusState(QStringLiteral("IGNITION_ON"));
    receipt.state.requiresLiveConfirmation = requiresLiveConfirmation;
    return receipt;
}

// The snapshot is taken by value, so shared bases such as ready, blocked and commands stay
// unchanged however many rows derive from them. The change runs before the function returns, which
// makes it fine for the lambdas below to capture local variables by reference. In nested calls the
// inner change is applied first.
StatusSnapshot statusWith(StatusSnapshot s, const std::function<void(StatusSnapshot&)>& change)
{
    change(s);
    return s;
}

// Turning the colour into a word lets a failed comparison print "amber" instead of an opaque
// colour value. A colour that is none of the three comes out as its hex name, which equals no
// expected word and so fails the row while showing what was used.
QString statusColourName(const QColor& colour)
{
    if (colour == Screen::green)
        return QStringLiteral("green");
    if (colour == Screen::amber)
        return QStringLiteral("amber");
    if (colour == Screen::red)
        return QStringLiteral("red");
    return colour.name();
}

/// The shown actions as "name" or "name (disabled)", each with its label when it is not the name.
QStringList statusShownActions(const Screen::Actions& actions)
{
    // The list follows the order of the add() calls below, and the lists are compared in order, so
    // the expected rows have to use the same sequence. A new action needs its own add() call here,
    // or no row would notice it being shown.
    QStringList shown;
    const auto add = [&shown](const char* name, const Screen::Action& action) {
        if (!action.shown)
            return;
        // The parentheses around the conditional matter, because + binds tighter than ?: and the
        // suffix would otherwise swallow the text before it. A disabled action reads: signOut
        // "Sign out of asset" (disabled).
        shown.append(QString::fromLatin1(name) + QStringLiteral(" \"") + action.label + QStringLiteral("\"")
                     + (action.enabled ? QString() : QStringLiteral(" (disabled)")));
    };
    add("reconnect", actions.reconnect);
    add("openCurrent", actions.openCurrent);
    add("refresh", actions.refresh);
    add("takeOver", actions.takeOver);
    add("chooseChecklist", actions.chooseChecklist);
    add("resendStart", actions.resendStart);
    add("signOut", actions.signOut);
    add("close", actions.close);
    return shown;
}

// The functions under test here are static and take a snapshot or a state, so no controller,
// network or running clock is involved. Qt Test calls the slot whose name ends in _data first and
// then runs its partner once per row. A rule about the card can therefore be checked by adding a
// row.
class TestOnlineStatusTables : public QObject
{
    Q_OBJECT

private slots:
    // The number in a row name groups the rows that expect the same rule to decide the card.
    // Several snapshots meet the conditions of two rules at once, and their expected card records
    // which one wins: a failed receipt on an otherwise ready asset belongs to 2, not to 14.
    // Changing the order of the checks in presentation() shows up in those combined rows.
    void presentation_data()
    {
        QTest::addColumn<StatusSnapshot>("snapshot");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("icon");
        // Only the beginning of the message is given, so wording after that prefix can change
        // without failing the row. The prefix has to be long enough to tell apart messages that
        // share a title, as in the two rows of 13.
        QTest::addColumn<QString>("messageStart");

        // The status word and the readyToUse flag are both needed for the green "Ready to use"
        // card. Using this snapshot as the base of a row that expects something else shows that
        // the added condition outranks full readiness.
        const StatusSnapshot ready = statusWith(statusFresh(QStringLiteral("READY_TO_USE")), [](StatusSnapshot& s) {
            s.readyToUse = true;
        });
        // The third argument is passed on as requiresLiveConfirmation. Leaving it out gives a
        // receipt that still waits for the asset's own confirmation.
        const auto withReceipt = [](StatusSnapshot s, const QString& outcome, bool live = true) {
            s.receipt = statusReceipt(outcome, live);
            return s;
        };
        // Only the phase says blocked here. The live state has an observation time but no block
        // code and no reason, so the rows of 5 and 6 can add one source of explanation at a time.
        const StatusSnapshot blocked = statusWith(statusFresh(QStringLiteral("IGNITION_OFF_WILL_IMMOBILISE")),
                                                  [](StatusSnapshot& s) { s.phase = OnlinePrestartPhase::blocked; });
        OnlinePrestartCurrentSession elsewhere;
        elsewhere.assetId = 7602;
        elsewhere.assetReference = QStringLiteral("EX-7602");
        elsewhere.canOpen = true;

        // The snapshot is still ready and fresh, yet a reviewed session whose phase has fallen
        // back to the checklist has ended, so "Ready to use" would be wrong. The next row differs
        // in having signedOut set on an abandoned state, which moves the decision on to the
        // abandoned card.
        QTest::newRow("1 reviewing, back in the checklist, not signed out")
            << statusWith(ready, [](StatusSnapshot& s) {
                   s.reviewing = true;
                   s.phase = OnlinePrestartPhase::checklist;
               })
            << "Asset session ended" << "green" << "check_circle" << "You are no longer signed in";
        QTest::newRow("1 not when the live status is signed out")
            << statusWith(statusFresh(QStringLiteral("PRESTART_ABANDONED")), [](StatusSnapshot& s) {
                   s.reviewing = true;
                   s.phase = OnlinePrestartPhase::checklist;
                   s.state->signedOut = true;
               })
            << "Signed out of asset" << "green" << "logout" << "This pre-start has ended.";
        // The live state claims readiness and is fresh, and the card must still be red. The failed
        // outcome of the submission outranks whatever the asset reports, and the next row shows
        // that losing the live status does not soften it either.
        QTest::newRow("2 a failed receipt, whatever the live status says")
            << withReceipt(ready, QStringLiteral("failed")) << "Faulty \u2014 do not operate" << "red" << "dangerous"
            << "This asset failed its pre-start.";
        QTest::newRow("2 a failed receipt over a stale status")
            << statusWith(withReceipt(ready, QStringLiteral("failed")), [](StatusSnapshot& s) { s.liveFresh = false; })
            << "Faulty \u2014 do not operate" << "red" << "dangerous" << "This asset failed its pre-start.";
        // Here a green card is right although the live status is stale, because this receipt does
        // not depend on the live channel. The safety table further down uses receipts that do
        // require live confirmation, so the two expectations do not collide.
        QTest::newRow("3 a receipt that needs no live confirmation")
            << statusWith(withReceipt(statusFresh(QStringLiteral("IGNITION_ON")), QStringLiteral("success-yes"), false),
                          [](StatusSnapshot& s) { s.liveFresh = false; })
            << "Pre-start recorded" << "green" << "fact_check" << "The platform has accepted this pre-start.";
        // The same kind of receipt gives way once the live state says PRESTART_ABANDONED: an ended
        // pre-start must not go on reading as a recorded one.
        QTest::newRow("3 not once the pre-start was abandoned")
            << withReceipt(statusFresh(QStringLiteral("PRESTART_ABANDONED")), QStringLiteral("success-yes"), false)
            << "Signed out of asset" << "green" << "logout" << "This pre-start has ended.";
        // The flag alone decides here, since there is no receipt to compare with. Row 8 reaches
        // the same title another way, by comparing the client uuids, and its message ends in
        // different advice.
        QTest::newRow("4 the session-mismatch flag")
            << statusWith(ready, [](StatusSnapshot& s) { s.sessionMismatch = true; }) << "Asset session changed"
            << "amber" << "person" << "The live status belongs to another pre-start. Keep the asset stopped. Refresh";
        // The offer to open the other asset needs two things: a current session that can be opened
        // and a way for the screen to open it, hasOpenCurrentAsset. The next row lacks the second,
        // so its message falls back to finishing with the other asset.
        QTest::newRow("5 active elsewhere, the current asset can be opened")
            << statusWith(blocked, [&elsewhere](StatusSnapshot& s) {
                   s.state->blockCode = QStringLiteral("active_other_asset");
                   s.state->currentSession = elsewhere;
                   s.hasOpenCurrentAsset = true;
               })
            << "Still signed in to another asset" << "amber" << "person" << "Open your current asset";
        QTest::newRow("5 active elsewhere, without a way to open it")
            << statusWith(blocked, [&elsewhere](StatusSnapshot& s) {
                   s.state->blockCode = QStringLiteral("active_other_asset");
                   s.state->currentSession = elsewhere;
               })
            << "Still signed in to another asset" << "amber" << "person" << "Finish using your current asset";
        // Without an observation time the live state has no say about the block code, so the code
        // from the preparation is used. The state itself is still present; only its time is
        // missing.
        QTest::newRow("5 the preparation's code when the live state has no time")
            << statusWith(blocked, [](StatusSnapshot& s) {
                   s.state->observedAt.reset();
                   s.preparationBlockCode = QStringLiteral("active_other_asset");
               })
            << "Still signed in to another asset" << "amber" << "person" << "Finish using your current asset";
        // With an observation time the live state's empty code counts as an answer: the asset is
        // not blocked by another session, and the older code from the preparation is ignored. The
        // reason is chosen separately, so the preparation's sentence is still shown on the general
        // "unavailable" card.
        QTest::newRow("6 a timed live state without a code outranks the preparation's")
            << statusWith(blocked, [](StatusSnapshot& s) {
                   s.preparationBlockCode = QStringLiteral("active_other_asset");
                   s.preparationBlockReason = QStringLiteral("Finish your other asset first.");
               })
            << "Pre-start unavailable" << "red" << "block" << "Finish your other asset first.";
        // A reason made only of spaces counts as none. Otherwise the card would show an empty
        // message while the live state has a usable sentence.
        QTest::newRow("6 the live reason when the preparation's is blank")
            << statusWith(blocked, [](StatusSnapshot& s) {
                   s.preparationBlockReason = QStringLiteral("  ");
                   s.state->blockReason = QStringLiteral("The asset is booked for service.");
               })
            << "Pre-start unavailable" << "red" << "block" << "The asset is booked for service.";
        QTest::newRow("6 neither reason") << blocked << "Pre-start unavailable" << "red" << "block"
                                          << "This asset cannot be pre-started right now.";
        // The refusal's sentence becomes part of the card's message. This is the one title for
        // which includesError is expected, and errorBanner() uses that to avoid showing the
        // sentence twice.
        QTest::newRow("7 a refusal")
            << statusWith(ready, [](StatusSnapshot& s) { s.refusal = QStringLiteral("Your access was removed."); })
            << "Live status refused" << "red" << "block" << "Your access was removed. Keep the asset stopped.";
        // sessionMismatch is not set, so the card has to find the conflict itself by comparing the
        // receipt's client uuid with that of the live state. A fresh status is no help when it
        // describes someone else's pre-start.
        QTest::newRow("8 a fresh status of another pre-start after a receipt")
            << statusWith(withReceipt(statusFresh(QStringLiteral("READY_TO_USE")), QStringLiteral("success-yes")),
                          [](StatusSnapshot& s) { s.state->clientUuid = statusOtherUuid; })
            << "Asset session changed" << "amber" << "person" << "The live status belongs to another pre-start. Keep "
                                                                 "the asset stopped and reopen it";
        // After an accepted receipt the ignition flag separates 9 from 10: on means wait for
        // mobilisation, off means turn it on.
        QTest::newRow("9 accepted, ignition on, fresh")
            << statusWith(withReceipt(statusFresh(QStringLiteral("IGNITION_ON")), QStringLiteral("success-yes")),
                          [](StatusSnapshot& s) { s.state->ignitionOn = true; })
            << "Waiting for mobilisation" << "amber" << "sync" << "The ignition is on.";
        // The title stays the same when the status goes stale, but the message may no longer claim
        // that the ignition is on. It goes back to what the receipt alone can support.
        QTest::newRow("9 accepted, ignition on, stale")
            << statusWith(withReceipt(statusFresh(QStringLiteral("IGNITION_ON")), QStringLiteral("success-yes")),
                          [](StatusSnapshot& s) {
                              s.state->ignitionOn = true;
                              s.liveFresh = false;
                          })
            << "Waiting for mobilisation" << "amber" << "sync" << "Pre-start accepted. Keep the asset stopped.";
        QTest::newRow("10 accepted, fresh")
            << withReceipt(statusFresh(QStringLiteral("ENABLED_IGNITION_OFF")), QStringLiteral("success-yes"))
            << "Turn the ignition on" << "amber" << "key" << "Pre-start accepted. Turn the ignition on, then wait";
        // With no live state at all, the accepted receipt still leads to a useful instruction
        // instead of the "Checking asset status" card of 12.
        QTest::newRow("10 accepted, no live status yet")
            << statusWith(withReceipt(statusFresh(QStringLiteral("IGNITION_ON")), QStringLiteral("success-yes")),
                          [](StatusSnapshot& s) {
                              s.state.reset();
                              s.liveFresh = false;
                          })
            << "Turn the ignition on" << "amber" << "key"
            << "Pre-start accepted. Turn the ignition on and keep the asset stopped.";
        // wasReady makes the difference from rows 9 and 10, where a stale status after a receipt
        // still gives the next start-up step. Once the asset has been ready, telling the operator
        // to begin again would be misleading, so the card says that the confirmation has been
        // lost.
        QTest::newRow("11 once ready, a stale status is not trusted")
            << statusWith(withReceipt(ready, QStringLiteral("success-yes")), [](StatusSnapshot& s) {
                   s.wasReady = true;
                   s.liveFresh = false;
               })
            << "Live confirmation unavailable" << "amber" << "sensors_off" << "Keep the asset stopped.";
        // liveFresh stays true in this row and the two after it. The background, the lock and the
        // missing operator must each be enough alone to withdraw the ready card, without waiting
        // for the status to go stale.
        QTest::newRow("11 in the background") << statusWith(ready, [](StatusSnapshot& s) { s.foreground = false; })
                                              << "Live confirmation unavailable" << "amber" << "sensors_off"
                                              << "Keep the asset stopped.";
        QTest::newRow("11 locked") << statusWith(ready, [](StatusSnapshot& s) { s.locked = true; })
                                   << "Live confirmation unavailable" << "amber" << "sensors_off"
                                   << "Keep the asset stopped.";
        QTest::newRow("11 the kiosk operator gone")
            << statusWith(ready, [](StatusSnapshot& s) { s.sessionValid = false; }) << "Live confirmation unavailable"
            << "amber" << "sensors_off" << "Keep the asset stopped.";
        // Freshness alone says nothing without a state. As no receipt exists either, the card can
        // only say that it is waiting.
        QTest::newRow("12 no live state")
            << statusWith(statusFresh(QString()), [](StatusSnapshot& s) { s.state.reset(); })
            << "Checking asset status" << "amber" << "sync" << "Waiting for a live response from the asset.";
        // The takeOver phase decides the title, whatever the status word says. canTakeOver only
        // changes the message, which must not invite the operator to do something the controller
        // does not allow.
        QTest::newRow("13 take over possible")
            << statusWith(statusFresh(QStringLiteral("READY_TO_USE")), [](StatusSnapshot& s) {
                   s.phase = OnlinePrestartPhase::takeOver;
                   s.canTakeOver = true;
               })
            << "Asset in use" << "amber" << "person" << "Another operator is signed in. Take over";
        QTest::newRow("13 take over not possible")
            << statusWith(statusFresh(QStringLiteral("READY_TO_USE")),
                          [](StatusSnapshot& s) { s.phase = OnlinePrestartPhase::takeOver; })
            << "Asset in use" << "amber" << "person" << "An operator is already signed in to this asset.";
        QTest::newRow("14 ready") << ready << "Ready to use" << "green" << "check_circle"
                                  << "The asset has confirmed that it is ready to use.";
        QTest::newRow("14 ready after the receipt") << withReceipt(ready, QStringLiteral("success-yes"))
                                                    << "Ready to use" << "green" << "check_circle"
                                                    << "The asset has confirmed";
        // The message comes from failedCommandMessage(), which reads canResendStart from the
        // state. The "Send again" button follows the separate flag of the same name on the
        // snapshot, as the actions table shows.
        QTest::newRow("15 a failed command")
            << statusWith(statusFresh(QStringLiteral("COMMAND_FAILED")),
                          [](StatusSnapshot& s) { s.state->canResendStart = true; })
            << "Asset request failed" << "red" << "error" << "The asset wasn't mobilised. Send it again, or sign out.";
        QTest::newRow("15 an error with a reason")
            << statusWith(statusFresh(QStringLiteral("ERROR")),
                          [](StatusSnapshot& s) { s.state->blockReason = QStringLiteral("Tracker offline."); })
            << "Asset request failed" << "red" << "error" << "Tracker offline.";
        QTest::newRow("15 an error without one")
            << statusFresh(QStringLiteral("ERROR")) << "Asset request failed" << "red" << "error"
            << "The asset could not confirm the request.";
        // A sign-out in progress outranks the fresh IGNITION_ON status, which would otherwise give
        // the mobilisation card of 19. The next row reaches the same card when no command is
        // pending but an earlier sign-out may have been carried out.
        QTest::newRow("16 a sign-out pending")
            << statusWith(statusFresh(QStringLiteral("IGNITION_ON")),
                          [](StatusSnapshot& s) { s.pendingCommand = Command::signOut; })
            << "Waiting for sign-out confirmation" << "amber" << "sync" << "Sign-out requested.";
        QTest::newRow("16 a sign-out that may have landed")
            << statusWith(statusFresh(QStringLiteral("IGNITION_ON")),
                          [](StatusSnapshot& s) { s.signOutUnconfirmed = true; })
            << "Waiting for sign-out confirmation" << "amber" << "sync" << "Sign-out requested.";
        // The status word is the same as in row 22. With signedOut and canAbandon set, what
        // remains is ending the pre-start and not signing out to immobilise, so the title changes.
        QTest::newRow("17 signed out, can abandon")
            << statusWith(statusFresh(QStringLiteral("IGNITION_OFF_SIGN_OUT_IMMOBILISE")),
                          [](StatusSnapshot& s) {
                              s.state->signedOut = true;
                              s.state->canAbandon = true;
                          })
            << "Finish signing out" << "amber" << "logout" << "Sign out to end this pre-start";
        QTest::newRow("18 abandoned") << statusFresh(QStringLiteral("PRESTART_ABANDONED")) << "Signed out of asset"
                                      << "green" << "logout" << "This pre-start has ended.";
        QTest::newRow("19 ignition on") << statusFresh(QStringLiteral("IGNITION_ON")) << "Waiting for mobilisation"
                                        << "amber" << "sync" << "Keep the asset stopped while it confirms mobilisation.";
        QTest::newRow("20 enabled, ignition off")
            << statusFresh(QStringLiteral("ENABLED_IGNITION_OFF")) << "Turn the ignition on" << "amber" << "key"
            << "Turn the ignition on, then wait here";
        QTest::newRow("21 ignition off, will immobilise")
            << statusFresh(QStringLiteral("IGNITION_OFF_WILL_IMMOBILISE")) << "Ignition is off" << "amber"
            << "power_settings_new" << "The asset will immobilise.";
        QTest::newRow("22 sign out to immobilise")
            << statusFresh(QStringLiteral("IGNITION_OFF_SIGN_OUT_IMMOBILISE")) << "Sign out to immobilise" << "amber"
            << "logout" << "The ignition is off. Sign out of the asset";
        // presentation() does not measure time. The screen runs the 10 s timer and passes the
        // result in as hintDue, which lets both wordings be tested here without a clock.
        QTest::newRow("23 immobilising, before the hint")
            << statusFresh(QStringLiteral("IMMOBILISATION_IN_PROGRESS")) << "Leave the ignition off" << "amber"
            << "sync" << "The asset is confirming immobilisation.";
        QTest::newRow("23 immobilising, the hint due")
            << statusWith(statusFresh(QStringLiteral("IMMOBILISATION_IN_PROGRESS")),
                          [](StatusSnapshot& s) { s.hintDue = true; })
            << "Turn the ignition on, then off" << "amber" << "sync" << "The asset has not confirmed immobilisation yet.";
        QTest::newRow("24 immobilised") << statusFresh(QStringLiteral("IMMOBILISED_PRE_START_DONE"))
                                        << "Asset immobilised" << "green" << "lock"
                                        << "The asset has confirmed immobilisation.";
        QTest::newRow("25 not required") << statusFresh(QStringLiteral("NOT_REQUIRED")) << "Pre-start recorded"
                                         << "green" << "fact_check" << "The pre-start was recorded.";
        // The platform's word is not enough: without the controller's readyToUse the card stays
        // amber. This keeps a single field of a response from declaring an asset usable.
        QTest::newRow("26 ready from the platform, not from the controller")
            << statusFresh(QStringLiteral("READY_TO_USE")) << "Status not confirmed" << "amber" << "help"
            << "The asset has not confirmed that it is ready to use.";
        // With wasReady set, the uuid mismatch no longer gives the "Asset session changed" card of
        // 8. The result is still not green, although readyToUse is set and the status is fresh.
        QTest::newRow("26 ready from another pre-start once ready")
            << statusWith(withReceipt(ready, QStringLiteral("success-yes")), [](StatusSnapshot& s) {
                   s.wasReady = true;
                   s.state->clientUuid = statusOtherUuid;
               })
            << "Status not confirmed" << "amber" << "help" << "The asset has not confirmed";
        // A word this build does not know must end in the cautious amber card, so that a new
        // status on the platform can't be mistaken for a good one.
        QTest::newRow("26 a status word not known") << statusFresh(QStringLiteral("BRAND_NEW")) << "Status not confirmed"
                                                    << "amber" << "help" << "The asset has not confirmed";
    }

    void presentation()
    {
        QFETCH(StatusSnapshot, snapshot);
        QFETCH(QString, title);
        QFETCH(QString, colour);
        QFETCH(QString, icon);
        QFETCH(QString, messageStart);

        const Screen::StatusPresentation shown = Screen::presentation(snapshot);
        QCOMPARE(shown.title, title);
        QCOMPARE(statusColourName(shown.colour), colour);
        QCOMPARE(shown.icon, icon);
        QVERIFY2(shown.message.startsWith(messageStart), qPrintable(shown.message));
        // Both wordings of the immobilisation card want the hint, the one before the 10 s and the
        // one after. If the second did not, reaching the deadline would itself withdraw the reason
        // for the hint. Every other row also checks that the flag is off.
        QCOMPARE(shown.wantsHint, title == QLatin1String("Leave the ignition off")
                                      || title == QLatin1String("Turn the ignition on, then off"));
        QCOMPARE(shown.includesError, title == QLatin1String("Live status refused"));
    }

    // signedOut decides first which command failed, the immobilise or the mobilise. When signed
    // out only canSignOut matters, so the two resend flags are set there to show that they are
    // ignored. When not signed out, being able to resend here comes before resending from
    // elsewhere, as the row with both flags set shows.
    void failedCommandMessage_data()
    {
        QTest::addColumn<bool>("signedOut");
        QTest::addColumn<bool>("canSignOut");
        QTest::addColumn<bool>("canResendStart");
        QTest::addColumn<bool>("elsewhere");
        QTest::addColumn<QString>("message");

        QTest::newRow("signed out, can sign out again")
            << true << true << true << false
            << "The immobilise didn't go. Sign out again to send it again, and keep the asset stopped.";
        QTest::newRow("signed out, cannot")
            << true << false << true << true
            << "The immobilise didn't go. Keep the asset stopped and contact your supervisor.";
        QTest::newRow("not signed out, can resend") << false << true << true << true
                                                    << "The asset wasn't mobilised. Send it again, or sign out.";
        QTest::newRow("not signed out, resend elsewhere")
            << false << true << false << true
            << "The asset wasn't mobilised. Send it again from the device that started this pre-start, or sign out.";
        QTest::newRow("not signed out, neither")
            << false << true << false << false
            << "The asset wasn't mobilised. Keep it stopped and contact your supervisor.";
    }

    void failedCommandMessage()
    {
        QFETCH(bool, signedOut);
        QFETCH(bool, canSignOut);
        QFETCH(bool, canResendStart);
        QFETCH(bool, elsewhere);
        QFETCH(QString, message);

        // The complete sentence is compared here, not just its beginning as in presentation(). The
        // same state is then placed in a fresh snapshot, so the helper and the card can't drift
        // apart.
        OnlinePrestartState state = statusState(QStringLiteral("COMMAND_FAILED"));
        state.signedOut = signedOut;
        state.canSignOut = canSignOut;
        state.canResendStart = canResendStart;
        state.resendStartElsewhere = elsewhere;
        QCOMPARE(Screen::failedCommandMessage(state), message);
        // The card shows the same sentence.
        StatusSnapshot s = statusFresh(QStringLiteral("COMMAND_FAILED"));
        s.state = state;
        QCOMPARE(Screen::presentation(s).message, message);
    }

    // The rows are points on one timeline, with times set in immobilised(): the base confirmation
    // is at 07:05, the observation at 08:05 and now at 09:05. A confirmation counts only if it is
    // not later than the observation, or than now when there is no observation time. The optional
    // freshness has three cases, and only an explicit false leads to the time check.
    void immobilised_data()
    {
        QTest::addColumn<std::optional<bool>>("telemetryFresh");
        QTest::addColumn<QDateTime>("confirmedAt");
        QTest::addColumn<bool>("observed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("message");

        // A local time, so that the expected text holds in every time zone.
        const QDateTime confirmed(QDate(2026, 3, 4), QTime(7, 5), Qt::LocalTime);
        // The expected text is day first, on a 24-hour clock and in local time. The snapshot holds
        // the confirmation in UTC, so this sentence also checks the conversion back.
        const QString lastConfirmed = QStringLiteral("The tracker last confirmed immobilisation at 04/03/2026 07:05. "
                                                     "The tracker is not sending fresh updates.");
        const QString notConfirmed = QStringLiteral("The tracker has not supplied a valid immobilisation confirmation "
                                                    "time. Keep the asset stopped and wait for an update.");

        QTest::newRow("fresh telemetry") << std::optional<bool>(true) << QDateTime() << true << "Asset immobilised"
                                         << "green" << "The asset has confirmed immobilisation.";
        // The confirmation time is 09:05, later than the 08:05 observation, and would be rejected
        // if it were looked at. It is not, because telemetry that says nothing about its freshness
        // is treated like fresh telemetry.
        QTest::newRow("telemetry not said") << std::optional<bool>() << confirmed.addSecs(7200) << true
                                            << "Asset immobilised" << "green"
                                            << "The asset has confirmed immobilisation.";
        QTest::newRow("stale, no confirmation time") << std::optional<bool>(false) << QDateTime() << true
                                                     << "Status not confirmed" << "amber" << notConfirmed;
        // 07:05 plus 7200 s is 09:05, an hour after the observation at 08:05. A tracker can't have
        // confirmed something after the moment it was observed, so the time is unusable and the
        // card turns amber.
        QTest::newRow("stale, confirmed after it was observed")
            << std::optional<bool>(false) << confirmed.addSecs(7200) << true << "Status not confirmed" << "amber"
            << notConfirmed;
        QTest::newRow("stale, confirmed before it was observed")
            << std::optional<bool>(false) << confirmed << true << "Last confirmed immobilised" << "green"
            << lastConfirmed;
        QTest::newRow("stale, no observation time: now stands in")
            << std::optional<bool>(false) << confirmed << false << "Last confirmed immobilised" << "green"
            << lastConfirmed;
        // 07:05 plus three hours is 10:05, later than now at 09:05. Without an observation time
        // now is the upper limit, so a confirmation from the future is still rejected.
        QTest::newRow("stale, confirmed after now without an observation time")
            << std::optional<bool>(false) << confirmed.addSecs(3 * 3600) << false << "Status not confirmed" << "amber"
            << notConfirmed;
    }

    void immobilised()
    {
        QFETCH(std::optional<bool>, telemetryFresh);
        QFETCH(QDateTime, confirmedAt);
        QFETCH(bool, observed);
        QFETCH(QString, title);
        QFETCH(QString, colour);
        QFETCH(QString, message);

        // This has to be the same time as in immobilised_data(), since the expected sentence is
        // written out there while the observation time and now are worked out from it here.
        const QDateTime confirmed(QDate(2026, 3, 4), QTime(7, 5), Qt::LocalTime);
        StatusSnapshot s = statusFresh(QStringLiteral("IMMOBILISED_PRE_START_DONE"));
        s.state->telemetryFresh = telemetryFresh;
        // An invalid QDateTime in the table stands for no confirmation, so the optional is left
        // empty. Storing the invalid value would test a different case.
        if (confirmedAt.isValid())
            s.state->immobilisationConfirmedAt = confirmedAt.toUTC();
        // The explicit optional gives both branches of the conditional a common type; a plain
        // QDateTime and nullopt have none, and the line would not compile.
        s.state->observedAt = observed ? std::optional<QDateTime>(confirmed.addSecs(3600).toUTC()) : std::nullopt;
        s.now = confirmed.addSecs(2 * 3600).toUTC();
        const Screen::StatusPresentation shown = Screen::presentation(s);
        QCOMPARE(shown.title, title);
        QCOMPARE(statusColourName(shown.colour), colour);
        QCOMPARE(shown.message, message);
    }

    void actions_data()
    {
        QTest::addColumn<StatusSnapshot>("snapshot");
        QTest::addColumn<QStringList>("shown");

        // The has flags say that the screen was given a way to carry out an action, and the can
        // flags that the controller allows it. Both kinds are set, so that the rows derived from
        // this snapshot show what takes a command away or disables it.
        const StatusSnapshot commands =
            statusWith(statusFresh(QStringLiteral("COMMAND_FAILED")), [](StatusSnapshot& s) {
                s.hasTakeOver = true;
                s.hasChooseChecklist = true;
                s.canTakeOver = true;
                s.canResendStart = true;
                s.canSignOut = true;
            });
        OnlinePrestartCurrentSession elsewhere;
        elsewhere.assetId = 7602;
        elsewhere.canOpen = true;
        // The other session is known, can be opened and the screen has a way to open it. The last
        // rows of the table vary this one step at a time.
        const StatusSnapshot activeElsewhere =
            statusWith(statusFresh(QStringLiteral("IGNITION_ON")), [&elsewhere](StatusSnapshot& s) {
                s.phase = OnlinePrestartPhase::blocked;
                s.state->blockCode = QStringLiteral("active_other_asset");
                s.state->currentSession = elsewhere;
                s.hasOpenCurrentAsset = true;
            });

        QTest::newRow("fresh, every command offered")
            << commands
            << QStringList{"takeOver \"Take over and complete pre-start\"",
                           "chooseChecklist \"Choose another checklist\"", "resendStart \"Send again\"",
                           "signOut \"Sign out of asset\"", "close \"Close\""};
        // Reviewing removes the actions that would start another pre-start, while the commands for
        // the one under review stay. They are hidden and not just disabled, as an operator could
        // do nothing to enable them here.
        QTest::newRow("reviewing: no take over, no other checklist")
            << statusWith(commands, [](StatusSnapshot& s) { s.reviewing = true; })
            << QStringList{"resendStart \"Send again\"", "signOut \"Sign out of asset\"", "close \"Close\""};
        // When the reviewed session has ended there is nothing left to command, although
        // canSignOut and canResendStart are still set. Only closing the screen remains.
        QTest::newRow("reviewed session ended: no sign-out, no resend")
            << statusWith(commands, [](StatusSnapshot& s) {
                   s.reviewing = true;
                   s.phase = OnlinePrestartPhase::checklist;
               })
            << QStringList{"close \"Close\""};
        // Submit is pending, none of the four commands shown, and it still disables them all. They
        // keep their places, and Close stays usable so that a slow request can't hold the operator
        // on the screen.
        QTest::newRow("a command pending disables the commands")
            << statusWith(commands, [](StatusSnapshot& s) { s.pendingCommand = Command::submit; })
            << QStringList{"takeOver \"Take over and complete pre-start\" (disabled)",
                           "chooseChecklist \"Choose another checklist\" (disabled)",
                           "resendStart \"Send again\" (disabled)", "signOut \"Sign out of asset\" (disabled)",
                           "close \"Close\""};
        QTest::newRow("stale: reconnect, every command disabled")
            << statusWith(commands, [](StatusSnapshot& s) { s.liveFresh = false; })
            << QStringList{"reconnect \"Reconnect\"", "takeOver \"Take over and complete pre-start\" (disabled)",
                           "chooseChecklist \"Choose another checklist\" (disabled)",
                           "resendStart \"Send again\" (disabled)", "signOut \"Sign out of asset\" (disabled)",
                           "close \"Close\""};
        // Reconnecting shows its progress in the label, and disabling the button at the same time
        // prevents a second attempt on top of the first.
        QTest::newRow("stale and busy: connecting")
            << statusWith(statusFresh(QStringLiteral("IGNITION_ON")), [](StatusSnapshot& s) {
                   s.liveFresh = false;
                   s.busy = true;
               })
            << QStringList{"reconnect \"Connecting\u2026\" (disabled)", "close \"Close\""};
        // liveFresh is still true, but a screen in the background does not count as live, so the
        // reconnect action appears. It is disabled because the connection is taken up again when
        // the app returns to the front.
        QTest::newRow("stale in the background")
            << statusWith(statusFresh(QStringLiteral("IGNITION_ON")), [](StatusSnapshot& s) { s.foreground = false; })
            << QStringList{"reconnect \"Reconnect\" (disabled)", "close \"Close\""};
        // A blocked asset is offered a refresh in place of a reconnect, even when the live status
        // is stale, so the two buttons do not appear together.
        QTest::newRow("blocked: refresh, no reconnect")
            << statusWith(statusFresh(QStringLiteral("IGNITION_ON")), [](StatusSnapshot& s) {
                   s.phase = OnlinePrestartPhase::blocked;
                   s.liveFresh = false;
               })
            << QStringList{"refresh \"Refresh status\"", "close \"Close\""};
        QTest::newRow("refreshing")
            << statusWith(statusFresh(QStringLiteral("IGNITION_ON")), [](StatusSnapshot& s) {
                   s.phase = OnlinePrestartPhase::blocked;
                   s.refreshing = true;
               })
            << QStringList{"refresh \"Refreshing\u2026\" (disabled)", "close \"Close\""};
        // The channel is working here, so a reconnect would not help; what is needed is a refresh.
        // The commands are disabled because they might otherwise act on a pre-start that is not
        // the one on screen.
        QTest::newRow("a session mismatch: refresh, commands disabled")
            << statusWith(commands, [](StatusSnapshot& s) { s.sessionMismatch = true; })
            << QStringList{"refresh \"Refresh status\"", "takeOver \"Take over and complete pre-start\" (disabled)",
                           "chooseChecklist \"Choose another checklist\" (disabled)",
                           "resendStart \"Send again\" (disabled)", "signOut \"Sign out of asset\" (disabled)",
                           "close \"Close\""};
        QTest::newRow("active elsewhere: open the current asset")
            << activeElsewhere
            << QStringList{"openCurrent \"Open current asset\"", "refresh \"Refresh status\"", "close \"Close\""};
        // Opening the other asset also disables the refresh, though its label does not change to
        // "Refreshing…", since no refresh is running. Close is still available.
        QTest::newRow("active elsewhere, opening it")
            << statusWith(activeElsewhere, [](StatusSnapshot& s) { s.openingCurrent = true; })
            << QStringList{"openCurrent \"Open current asset\" (disabled)", "refresh \"Refresh status\" (disabled)",
                           "close \"Close\""};
        // This snapshot keeps hasOpenCurrentAsset, so the action disappears because of the
        // session's own canOpen. Only the copy is changed, and activeElsewhere stays as it was.
        QTest::newRow("active elsewhere, it cannot be opened")
            << statusWith(activeElsewhere, [](StatusSnapshot& s) { s.state->currentSession->canOpen = false; })
            << QStringList{"refresh \"Refresh status\"", "close \"Close\""};
    }

    void actions()
    {
        QFETCH(StatusSnapshot, snapshot);
        QFETCH(QStringList, shown);
        QCOMPARE(statusShownActions(Screen::actions(snapshot)), shown);
    }

    // Whatever the controller claims, a status that is stale, missing, of another session or
    // not on a screen in use never reads as safe and enables none of the commands.
    void unconfirmedStatusNeverReadsAsSafe_data()
    {
        // The first loops give 7 statuses times 6 faults times 2 receipt cases, 84 rows, and the
        // last two add 4 more. A new status that could give a green card belongs in the list
        // below, which then tests it against the six faults at once.
        QTest::addColumn<StatusSnapshot>("snapshot");

        const QStringList statuses{"READY_TO_USE", "IGNITION_ON", "ENABLED_IGNITION_OFF", "IMMOBILISED_PRE_START_DONE",
                                   "PRESTART_ABANDONED", "NOT_REQUIRED", "COMMAND_FAILED"};
        // The change is held in a std::function because the lambdas in the list have different
        // types. The name is a plain C string, as addRow() formats it with %s.
        const QList<std::pair<const char*, std::function<void(StatusSnapshot&)>>> faults{
            {"stale", [](StatusSnapshot& s) { s.liveFresh = false; }},
            {"missing",
             [](StatusSnapshot& s) {
                 s.state.reset();
                 s.liveFresh = false;
             }},
            {"another session", [](StatusSnapshot& s) { s.sessionMismatch = true; }},
            {"in the background", [](StatusSnapshot& s) { s.foreground = false; }},
            {"locked", [](StatusSnapshot& s) { s.locked = true; }},
            {"operator gone", [](StatusSnapshot& s) { s.sessionValid = false; }},
        };
        for (const QString& status : statuses) {
            for (const auto& [fault, apply] : faults) {
                for (const bool withReceipt : {false, true}) {
                    StatusSnapshot s = statusFresh(status);
                    // Everything the controller could claim at once.
                    s.readyToUse = true;
                    s.canTakeOver = true;
                    s.canSignOut = true;
                    s.canResendStart = true;
                    s.hasTakeOver = true;
                    s.hasChooseChecklist = true;
                    if (withReceipt)
                        s.receipt = statusReceipt(QStringLiteral("success-yes"));
                    // The fault goes in last, so it works against the complete set of claims. If
                    // it came before them, a claim set later could undo it and the row would test
                    // nothing.
                    apply(s);
                    QTest::addRow("%s, %s%s", qPrintable(status), fault, withReceipt ? ", after a receipt" : "") << s;
                }
            }
        }
        // These rows are fresh and in the foreground, and nothing but the uuid is wrong. Both
        // values of wasReady are needed because they lead to different cards, "Asset session
        // changed" in row 8 and "Status not confirmed" in row 26, and neither may be green.
        for (const bool wasReady : {false, true}) {
            for (const char* status : {"READY_TO_USE", "IGNITION_ON"}) {
                StatusSnapshot s = statusFresh(QString::fromLatin1(status));
                s.readyToUse = true;
                s.wasReady = wasReady;
                s.receipt = statusReceipt(QStringLiteral("success-yes"));
                s.state->clientUuid = statusOtherUuid;
                QTest::addRow("%s of another pre-start than the receipt%s", status, wasReady ? ", once ready" : "")
                    << s;
            }
        }
    }

    void unconfirmedStatusNeverReadsAsSafe()
    {
        QFETCH(StatusSnapshot, snapshot);
        const Screen::StatusPresentation shown = Screen::presentation(snapshot);
        QVERIFY2(shown.title != QLatin1String("Ready to use"), qPrintable(shown.title));
        // This asks more than the title check above. It rules out any green card, including "Asset
        // immobilised", "Signed out of asset" and "Pre-start recorded", which several of the
        // listed statuses give when they are confirmed.
        QVERIFY2(shown.colour != Screen::green, qPrintable(shown.title));
        // A snapshot without a receipt or without a state is not a mismatch, so the rows with a
        // missing state go on to the action checks. The rows that stop here have been checked for
        // their title and colour.
        const bool mismatchedReceipt = snapshot.receipt && snapshot.state
            && snapshot.state->clientUuid != std::optional<QString>(snapshot.receipt->clientUuid);
        if (mismatchedReceipt)
            return;
        const Screen::Actions actions = Screen::actions(snapshot);
        QVERIFY(!actions.takeOver.enabled);
        QVERIFY(!actions.chooseChecklist.enabled);
        QVERIFY(!actions.resendStart.enabled);
        QVERIFY(!actions.signOut.enabled);
    }

    // The same snapshot made fresh and matching does read as safe: the rule above is not
    // kept by never saying so.
    void aFreshMatchingReadyStatusReadsAsSafe()
    {
        // This differs from the rows of the table above only in having no fault, which shows that
        // those rows would otherwise be able to turn green and enable the sign-out.
        StatusSnapshot s = statusFresh(QStringLiteral("READY_TO_USE"));
        s.readyToUse = true;
        s.canSignOut = true;
        s.receipt = statusReceipt(QStringLiteral("success-yes"));
        QCOMPARE(Screen::presentation(s).title, QStringLiteral("Ready to use"));
        QCOMPARE(Screen::presentation(s).colour, Screen::green);
        QVERIFY(Screen::actions(s).signOut.enabled);
    }

    // The notice depends on more than the outcome. A failed receipt is "faulty" whatever else is
    // set. When live instructions still follow, both success outcomes give "accepted". When they
    // do not, because no confirmation is required or the pre-start was abandoned, "success-no"
    // gives "defect" and "success-yes" needs no notice.
    void receiptNoticeAndErrorBanner_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("requiresLive");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("notice");

        QTest::newRow("no receipt") << QString() << true << "IGNITION_ON" << "";
        QTest::newRow("accepted, live instructions follow") << "success-yes" << true << "IGNITION_ON" << "accepted";
        QTest::newRow("a defect that lets it run, live") << "success-no" << true << "IGNITION_ON" << "accepted";
        QTest::newRow("failed") << "failed" << true << "READY_TO_USE" << "faulty";
        QTest::newRow("a defect, no live confirmation") << "success-no" << false << "IGNITION_ON" << "defect";
        QTest::newRow("a defect, abandoned") << "success-no" << true << "PRESTART_ABANDONED" << "defect";
        QTest::newRow("fine, no live confirmation") << "success-yes" << false << "IGNITION_ON" << "";
    }

    void receiptNoticeAndErrorBanner()
    {
        QFETCH(QString, outcome);
        QFETCH(bool, requiresLive);
        QFETCH(QString, status);
        QFETCH(QString, notice);

        StatusSnapshot s = statusFresh(status);
        // An empty outcome in the table means that the snapshot has no receipt at all, which is
        // not the same as a receipt with an empty outcome.
        if (!outcome.isEmpty())
            s.receipt = statusReceipt(outcome, requiresLive);
        QCOMPARE(Screen::receiptNotice(s), notice);
    }

    void theErrorBannerLeavesOutTheRefusalItRepeats()
    {
        // Two conditions must hold before the banner is left out: the card already includes the
        // error, and the text is the same. The test breaks them one at a time, first with another
        // error while the refusal is on the card, then with the same text after the refusal has
        // gone.
        StatusSnapshot s = statusFresh(QStringLiteral("IGNITION_ON"));
        s.refusal = QStringLiteral("Your access was removed.");
        s.errorText = QStringLiteral("Your access was removed.");
        QCOMPARE(Screen::errorBanner(s, Screen::presentation(s)), QString());
        s.errorText = QStringLiteral("Live status disconnected. Reconnecting\u2026");
        QCOMPARE(Screen::errorBanner(s, Screen::presentation(s)), s.errorText);
        // Without the refusal on the card the sentence is shown.
        s.refusal.reset();
        s.errorText = QStringLiteral("Your access was removed.");
        QCOMPARE(Screen::errorBanner(s, Screen::presentation(s)), s.errorText);
    }
};

// The simulator is shared by all the tests of this class, while each test builds its own rig with
// its own clock, kiosk session, lifecycle source and controller. State on the simulator can
// outlast a test, so request counts are compared with a value taken just before the action.
class TestOnlineStatusScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<testing::SimulatorFixture> m_sim;

private slots:
    // Qt Test runs this once before the first test and cleanupTestCase() once after the last. The
    // simulator has to be running and set as the app's platform before a rig is built on it.
    void initTestCase()
    {
        m_sim = std::make_unique<testing::SimulatorFixture>();
        m_sim->useAsAppPlatform();
    }
    void cleanupTestCase() { m_sim.reset(); }

    // A fresh immobilisation in progress asks to leave the ignition off for 10 s, then to turn
    // it on and off; another pre-start or another card in between starts the 10 s again.
    void theImmobilisationHint_data()
    {
        // The due time counts from the first immobilising status. A change at 6 s that starts the
        // wait again gives 6000 + 10000 = 16000 ms; one that does not leaves it at 10000 ms.
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("dueAfterMs");

        QTest::newRow("the same pre-start throughout") << "" << 10000;
        QTest::newRow("its history id changes at 6 s") << "history" << 16000;
        QTest::newRow("its client uuid changes at 6 s") << "uuid" << 16000;
        QTest::newRow("another status at 6 s, back at once") << "status" << 16000;
        QTest::newRow("a repeat of the same status at 6 s") << "repeat" << 10000;
    }

    void theImmobilisationHint()
    {
        QFETCH(QString, change);
        QFETCH(int, dueAfterMs);

        OnlineStatusRig rig(*m_sim);
        // A preparation that names no pre-start yet, so that the live channel may name one and
        // then another.
        rig.prepare(Json{{"phase", "checklist"}, {"state", {{"history_id", nullptr}, {"client_uuid", nullptr}}}});
        const Json immobilising{{"status", "IMMOBILISATION_IN_PROGRESS"}};
        rig.feed(immobilising);
        // The status is fed before the screen exists, so the screen has to start its timer from
        // the state it finds when it is created and not only from later updates.
        auto screen = rig.screen();
        QCOMPARE(screen->statusTitle(), QStringLiteral("Leave the ignition off"));
        QVERIFY(screen->hintRunning());

        rig.clock.advance(6000ms);
        if (change == QLatin1String("history"))
            rig.feed(Json{{"status", "IMMOBILISATION_IN_PROGRESS"}, {"history_id", 42}});
        else if (change == QLatin1String("uuid"))
            rig.feed(Json{{"status", "IMMOBILISATION_IN_PROGRESS"}, {"client_uuid", statusOtherUuid.toStdString()}});
        else if (change == QLatin1String("status")) {
            // The status in between must stop the timer at once. Both updates arrive at the same
            // clock time, so a screen that compared only the status before and after would wrongly
            // keep the first 6 s.
            rig.feed(Json{{"status", "IGNITION_OFF_WILL_IMMOBILISE"}});
            QVERIFY(!screen->hintRunning());
            rig.feed(immobilising);
        } else if (change == QLatin1String("repeat"))
            rig.feed(immobilising);
        QCOMPARE(screen->statusTitle(), QStringLiteral("Leave the ignition off"));

        // This stops 1 ms before the deadline. With 10000 it advances 3999 ms, to 9999 in all;
        // with 16000 it advances 9999 ms, to 15999. The single millisecond that follows must then
        // make the hint due, which pins the limit exactly.
        rig.clock.advance(std::chrono::milliseconds(dueAfterMs - 6000 - 1));
        QCOMPARE(screen->statusTitle(), QStringLiteral("Leave the ignition off"));
        QVERIFY(!screen->hintDue());
        rig.clock.advance(1ms);
        QVERIFY(screen->hintDue());
        QCOMPARE(screen->statusTitle(), QStringLiteral("Turn the ignition on, then off"));
        // The timer fires once and then rests. The hint stays due until the status changes, with
        // no need for another tick.
        QVERIFY(!screen->hintRunning());

        // A new status ends the hint; coming back waits 10 s again.
        rig.feed(Json{{"status", "IGNITION_ON"}});
        QVERIFY(!screen->hintDue());
        rig.feed(immobilising);
        QCOMPARE(screen->statusTitle(), QStringLiteral("Leave the ignition off"));
    }

    // Losing the kiosk operator locks the screen for the rest of its life and suspends the
    // controller; the same operator signing in again does not unlock it.
    void losingTheOperatorLocksForGood_data()
    {
        QTest::addColumn<QString>("loss");

        QTest::newRow("signed out") << "signOut";
        QTest::newRow("another operator signed in") << "other";
        QTest::newRow("idle for 300 s") << "idle";
        QTest::newRow("the screen moved to another asset") << "moved";
    }

    void losingTheOperatorLocksForGood()
    {
        QFETCH(QString, loss);

        // The rig is given an operator because the lock concerns only screens opened for one.
        // Without that, the changes to the kiosk session below would have nothing to be compared
        // with.
        OnlineStatusRig rig(*m_sim, statusOperator);
        rig.prepare();
        rig.feed(Json{{"status", "READY_TO_USE"}});
        auto screen = rig.screen();
        QVERIFY(!screen->showsLockedCard());
        QVERIFY(screen->fresh());

        // These are four different ways for the session to stop belonging to this operator at this
        // asset. The idle case moves the fake clock by the session's own limit, so it takes no
        // real time and follows the limit if that changes.
        if (loss == QLatin1String("signOut"))
            rig.kiosk.lock();
        else if (loss == QLatin1String("other"))
            rig.kiosk.signIn(KioskOperator{4202, QStringLiteral("Alex Other")});
        else if (loss == QLatin1String("idle"))
            rig.clock.advance(KioskSession::idleLimit);
        else
            rig.kiosk.moveTo(statusAssetId + 1);
        QVERIFY(screen->showsLockedCard());
        QVERIFY(screen->isLocked());
        QVERIFY(rig.controller->isSuspended());
        QVERIFY(!screen->fresh());

        // Clearing the asset and signing in the same operator undoes the causes of the loss, so
        // the kiosk session is good again. The card must stay locked all the same: the lock is
        // remembered and not worked out anew from the session.
        rig.kiosk.moveTo(std::nullopt);
        rig.kiosk.signIn(statusOperator);
        QVERIFY(screen->showsLockedCard());
        // Coming back to the front does not resume a locked screen's controller.
        rig.lifecycleSource.set(Qt::ApplicationHidden);
        rig.lifecycleSource.set(Qt::ApplicationActive);
        QVERIFY(rig.controller->isSuspended());
    }

    void aScreenOpenedForAnOperatorWhoIsNotSignedInStartsLocked()
    {
        OnlineStatusRig rig(*m_sim, statusOperator);
        rig.prepare();
        // The kiosk is locked before the screen is built, so the screen will see no change of
        // session later. It has to check the operator while it is being created, or it would stay
        // open and leave the controller running.
        rig.kiosk.lock();
        auto screen = rig.screen();
        QVERIFY(screen->showsLockedCard());
        QVERIFY(rig.controller->isSuspended());
    }

    void theBackgroundSuspendsAndTheFrontResumes()
    {
        OnlineStatusRig rig(*m_sim);
        rig.prepare();
        rig.feed(Json{{"status", "READY_TO_USE"}});
        auto screen = rig.screen();
        QVERIFY(screen->fresh());

        // Another window taking the focus is not the background.
        rig.lifecycleSource.set(Qt::ApplicationInactive);
        QVERIFY(screen->isForeground());
        QVERIFY(!rig.controller->isSuspended());

        // Hiding the app has to take effect straight away: the controller is suspended, the ready
        // card is withdrawn and Reconnect is disabled, with no wait for the status to grow old.
        rig.lifecycleSource.set(Qt::ApplicationHidden);
        QVERIFY(!screen->isForeground());
        QVERIFY(rig.controller->isSuspended());
        QCOMPARE(screen->statusTitle(), QStringLiteral("Live confirmation unavailable"));
        QVERIFY(!screen->currentActions().reconnect.enabled);

        // The number of sockets is noted before the return to the front, because the first
        // connection is already counted. Resuming means opening a new one, which happens
        // asynchronously, so the test waits up to 10 s for the count to rise.
        const int opened = int(rig.sockets.size());
        rig.lifecycleSource.set(Qt::ApplicationActive);
        QVERIFY(screen->isForeground());
        QVERIFY(!rig.controller->isSuspended());
        QVERIFY(waitUntil([&rig, opened] { return rig.sockets.size() > opened; }, 10000));
    }

    // "pin_required" on a kiosk opens the PIN step with the action's own message, and the PIN
    // entered goes with the request; without a kiosk operator nothing further happens.
    void aCommandThatNeedsThePin_data()
    {
        QTest::addColumn<bool>("kiosk");
        QTest::addColumn<bool>("signingOut");

        QTest::newRow("sign out on a kiosk") << true << true;
        QTest::newRow("send again on a kiosk") << true << false;
        QTest::newRow("sign out without an operator") << false << true;
    }

    void aCommandThatNeedsThePin()
    {
        QFETCH(bool, kiosk);
        QFETCH(bool, signingOut);

        OnlineStatusRig rig(*m_sim, kiosk ? std::optional<KioskOperator>(statusOperator) : std::nullopt);
        rig.prepare();
        // The two commands need different states to be offered: a sign-out from a ready asset that
        // supports the guarded form, and a resend after a failed command. The check below that the
        // action is enabled makes sure that a missing request is not simply due to a disabled
        // button.
        rig.feed(Json{{"status", signingOut ? "READY_TO_USE" : "COMMAND_FAILED"},
                      {"can_sign_out", true},
                      {"supports_guarded_signout", true},
                      {"can_resend_start", !signingOut}});
        auto screen = rig.screen();
        const QString path = signingOut
            ? statusPath(QStringLiteral("assets/%1/signout/").arg(statusAssetId))
            : statusPath(QStringLiteral("submissions/%1/resend-start/").arg(statusReceiptUuid));
        QVERIFY(signingOut ? screen->currentActions().signOut.enabled : screen->currentActions().resendStart.enabled);

        const Json pinRequired{{"detail", "Enter your PIN to continue."}, {"code", "pin_required"}};
        // Two answers are prepared for the same path: the first refuses the request for want of a
        // PIN, the second accepts the repeat. Without a kiosk operator there is no repeat, so the
        // second goes unused.
        rig.answer(path, 401, pinRequired);
        rig.answer(path, 200,
                   Json{{"asset_id", statusAssetId},
                        {"status", "IGNITION_ON"},
                        {"history_id", 41},
                        {"client_uuid", statusReceiptUuid.toStdString()},
                        {"observed_at", statusIso(statusServerTime)}});
        // The rows share the simulator and two of them use the sign-out path, so the total may
        // already include earlier requests. The difference counts just those made by this command:
        // 2 with a PIN step and 1 without.
        const int before = m_sim->control().requestCount(path);
        rig.pins = {QStringLiteral("2468")};
        finish(signingOut ? screen->signOutNow() : screen->resendStartNow());

        if (!kiosk) {
            QVERIFY(rig.pinMessages.isEmpty());
            QCOMPARE(m_sim->control().requestCount(path) - before, 1);
            return;
        }
        QCOMPARE(rig.pinMessages, QStringList{signingOut ? QStringLiteral("Enter your PIN to sign out")
                                                         : QStringLiteral("Enter your PIN to send it again")});
        QCOMPARE(m_sim->control().requestCount(path) - before, 2);
        // The last request is the repeat made after the PIN step, and the PIN has to be inside its
        // identity object. Finding it there shows that it went with the command and was not just
        // asked for.
        const Json sent = decodeJson(m_sim->control().lastRequest(path).body);
        QCOMPARE(QString::fromStdString(sent.at("identity").at("pin").get<std::string>()), QStringLiteral("2468"));
    }

    // Other refusals are not raised here: the controller keeps the sentence, the red banner
    // shows it, and no PIN is asked for.
    void anotherRefusalShowsAsTheBanner()
    {
        // An operator is signed in, so a PIN step would be possible here. That none opens is
        // therefore due to the code "asset_moving" and not to a missing kiosk session.
        OnlineStatusRig rig(*m_sim, statusOperator);
        rig.prepare();
        rig.feed(Json{{"status", "READY_TO_USE"}, {"can_sign_out", true}, {"supports_guarded_signout", true}});
        auto screen = rig.screen();
        const QString path = statusPath(QStringLiteral("assets/%1/signout/").arg(statusAssetId));
        rig.answer(path, 409, Json{{"detail", "The asset is moving."}, {"code", "asset_moving"}});
        finish(screen->signOutNow());
        QVERIFY(rig.pinMessages.isEmpty());
        // The test looks for the platform's sentence within the banner, which leaves the screen
        // free to put other words around it.
        QVERIFY2(screen->errorBanner().contains(QStringLiteral("The asset is moving.")),
                 qPrintable(screen->errorBanner()));
    }

    // The screen going neither suspends nor disposes the controller it was given.
    void closingTheScreenLeavesTheController()
    {
        OnlineStatusRig rig(*m_sim);
        rig.prepare();
        rig.feed(Json{{"status", "READY_TO_USE"}});
        auto screen = rig.screen();
        // The screen is destroyed while the rig still holds the controller. Others may go on using
        // that controller, so its live connection has to stay fresh and not merely undisposed.
        screen.reset();
        QVERIFY(!rig.controller->isSuspended());
        QVERIFY(!rig.controller->isDisposed());
        QVERIFY(rig.controller->isFresh());
    }

    // The standalone page takes the route's place with the asset, the controller and the
    // operator and no callbacks; its state goes with its route.
    void theStandalonePageTakesTheRoutesPlace()
    {
        OnlineStatusRig rig(*m_sim, statusOperator);
        rig.prepare();
        rig.feed(Json{{"status", "READY_TO_USE"}, {"can_sign_out", true}, {"supports_guarded_signout", true}});
        // The standalone page watches the app's kiosk session.
        KioskSession::current().signIn(statusOperator);
        // The app's session is shared by the whole process, unlike the rig's own. A failed QVERIFY
        // returns from the test early, and the guard still signs the operator out then, so later
        // tests don't start with one signed in.
        const auto signOutAfter = qScopeGuard([] { KioskSession::current().lock(); });
        RouteStack stack;
        // A route below the checklist makes the depth check meaningful: replacing the checklist
        // keeps the depth at 2, whereas pushing the page on top of it would give 3.
        stack.push(new Route(Route::Kind::Page, QStringLiteral("home"), QUrl(QStringLiteral("qrc:/status-test/Home.qml"))));
        QPointer<Route> checklist = stack.push(new Route(Route::Kind::Page, QStringLiteral("/prestart/checklist"),
                                                         QUrl(QStringLiteral("qrc:/status-test/Checklist.qml"))));
        // A callback and the embedded flag are set on purpose to values the page must not take
        // over. The checks below then show that both were dropped, while the controller and the
        // operator were passed on.
        OnlinePrestartStatusInputs inputs = rig.inputs();
        inputs.takeOver = [] {};
        inputs.embedded = true;
        Route* page = replaceWithOnlineStatus(*checklist, inputs, rig.services());
        QCOMPARE(stack.top(), page);
        QCOMPARE(stack.depth(), 2);
        QCOMPARE(page->source(), QUrl(QStringLiteral("qrc:/Vantorel/PrestartStatus/OnlinePrestartStatusPage.qml")));
        // The page hands its state object to QML through the "state" property, so the test fetches
        // it from there. The QPointer does not keep the object alive and turns null when it is
        // deleted, which the end of the test relies on.
        QPointer<Screen> state =
            qobject_cast<Screen*>(page->properties().value(QStringLiteral("state")).value<QObject*>());
        QVERIFY(state);
        QVERIFY(!state->embedded());
        QCOMPARE(state->inputs().controller.data(), rig.controller.get());
        QCOMPARE(state->inputs().kioskOperator, std::optional<KioskOperator>(statusOperator));
        QVERIFY(!state->inputs().takeOver);
        QCOMPARE(state->statusTitle(), QStringLiteral("Ready to use"));
        QVERIFY(state->currentActions().signOut.enabled);

        stack.pop();
        // The state may be deleted a little after the pop, through the event loop, so the test
        // waits for it. The controller must outlive it without being suspended, as it was only
        // lent to the page.
        QVERIFY(waitUntil([&state] { return state.isNull(); }, 5000));
        QVERIFY(!rig.controller->isSuspended());
    }
};

} // namespace

// The test classes are in an unnamed namespace and can't be named from elsewhere, so the runner
// gets them from these two functions as plain QObjects. The caller owns the result. Because the
// classes are declared in a .cpp file, the generated .moc has to be included at its end for their
// slots to be found.
std::unique_ptr<QObject> makeOnlineStatusTablesTest()
{
    return std::make_unique<TestOnlineStatusTables>();
}

std::unique_ptr<QObject> makeOnlineStatusScreenTest()
{
    return std::make_unique<TestOnlineStatusScreen>();
}

} // namespace vantorel

#include "test_online_status.moc"
