/*
 * Checks the immobilisation controller, which sends commands that must go out once, only after a
 * confirmation and only while no status refresh is due. Most tests build a Sheet: a controller
 * over a scripted backend whose replies stay pending until the test sets or fails them, so the
 * state in between can be inspected. The usual order is to confirm or refresh, answer through
 * nextCommand or nextFetch, wait until loading ends, then check the flags, the error text and the
 * states told to the owner. The last test runs the real client against the platform simulator and
 * counts the commands that arrive there.
 */
#include "details_tests.h"

#include "core/one_shot.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/details/immobilisation_sheet.h"
#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "sim/platform_simulator.h"
#include "sim/sim_control.h"
#include "support/settle_posted_work.h"

#include <QTest>

namespace vantorel::testing {

namespace {

// Builds a status in which only the two permissions vary. The asset reads Mobilised and has one
// log row, values that the permission test later expects to find unchanged.
LiveMapImmobilisation state(bool canImmobilise, bool canMobilise)
{
    LiveMapImmobilisation s;
    s.assetId = QStringLiteral("42");
    s.assetStatus = QStringLiteral("Mobilised");
    s.lastCommand = QStringLiteral("None");
    s.canImmobilise = canImmobilise;
    s.canMobilise = canMobilise;
    s.logHeaders = QStringList{"Time", "Command"};
    s.logRows = {QStringList{"9:00 am", "Immobilise"}};
    return s;
}

/// A backend whose replies the test gives one at a time; every command that reaches it counts.
class ScriptedBackend : public ImmobilisationBackend
{
public:
    int fetches = 0;
    // Raised as send begins, before its reply, so a test can read it while the command is still in
    // flight.
    int commands = 0;
    QList<LiveMapImmobilisationAction> sent;
    // The answer needsRefresh gives. It turns true when a command starts, takes the value of
    // refreshDueAfterCommand when the reply arrives, and turns false when a fetch succeeds.
    bool refreshDue = false;
    /// Set after each command reply: the client still reports a refresh due.
    bool refreshDueAfterCommand = false;
    // Tests set or fail this member after the backend has copied it, so both copies must share one
    // reply.
    OneShot<std::optional<LiveMapImmobilisation>> nextFetch;
    OneShot<LiveMapImmobilisation> nextCommand;

    QCoro::Task<std::optional<LiveMapImmobilisation>> fetch(QString) override
    {
        ++fetches;
        // Waits on a local copy that lives in the coroutine, since the member is replaced below.
        OneShot<std::optional<LiveMapImmobilisation>> reply = nextFetch;
        std::optional<LiveMapImmobilisation> result = co_await reply;
        // Gives the next call an unanswered reply. If the reply was a failure, co_await throws and
        // this line and the next are skipped, so the flag keeps its value.
        nextFetch = {};
        refreshDue = false;
        co_return result;
    }
    QCoro::Task<LiveMapImmobilisation> send(QString, LiveMapImmobilisationAction action) override
    {
        ++commands;
        sent.append(action);
        // Due from the moment the command leaves, so another sheet asking meanwhile is told to
        // refresh first.
        refreshDue = true;
        OneShot<LiveMapImmobilisation> reply = nextCommand;
        LiveMapImmobilisation result = co_await reply;
        nextCommand = {};
        // Reached only after a successful reply. After a failed command refreshDue stays true,
        // which is how an unconfirmed command leaves a refresh due even when
        // refreshDueAfterCommand is false.
        refreshDue = refreshDueAfterCommand;
        co_return result;
    }
    bool needsRefresh(const QString&) const override { return refreshDue; }
};

// One controller with its backend and a record of each state it reports to its owner. The callback
// keeps this pointer, so a Sheet has to stay where it was built.
struct Sheet
{
    std::shared_ptr<ScriptedBackend> backend = std::make_shared<ScriptedBackend>();
    QList<LiveMapImmobilisation> told;
    // Declared last and so destroyed first, while the told list its callback writes to still
    // exists.
    std::unique_ptr<ImmobilisationController> controller;

    explicit Sheet(LiveMapImmobilisation start = state(true, false))
    {
        controller = std::make_unique<ImmobilisationController>(
            backend, std::move(start), QStringLiteral("TRK-42"), QStringLiteral("Truck"),
            [this](const LiveMapImmobilisation& s) { told.append(s); });
    }

    // Opens the confirmation and answers it. If it does not open, QVERIFY records the failure and
    // returns from this helper only, so the answer is skipped but the calling test carries on.
    void confirm(const QString& action, bool yes)
    {
        QVERIFY(controller->beginConfirmation());
        controller->answerConfirmation(action, yes);
    }
};

} // namespace

class ImmobilisationSheetTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_sim;

private slots:
    // Qt Test calls this once after the last test. Only the simulator test fills m_sim; if that
    // test did not run, the reset does nothing.
    void cleanupTestCase() { m_sim.reset(); }

    void aConfirmedCommandGoesOutOnce()
    {
        Sheet sheet;
        sheet.confirm(QStringLiteral("immobilise"), true);
        // The reply is still unset, so the command is held in flight and loading can be observed.
        QVERIFY(sheet.controller->loading());
        QVERIFY(!sheet.controller->commandsEnabled());
        // A second press while the first runs: no confirmation opens and nothing is sent.
        QVERIFY(!sheet.controller->beginConfirmation());
        // An answer with no confirmation open must be ignored, so the count stays at 1.
        sheet.controller->answerConfirmation(QStringLiteral("immobilise"), true);
        QCOMPARE(sheet.backend->commands, 1);
        LiveMapImmobilisation after = state(false, true);
        after.notice = QStringLiteral("Immobilisation request received.");
        // Set before the reply, because the backend reads it as soon as the reply arrives.
        sheet.backend->refreshDueAfterCommand = true;
        sheet.backend->nextCommand.set(after);
        QVERIFY(waitUntil([&] { return !sheet.controller->loading(); }));
        QCOMPARE(sheet.backend->commands, 1);
        QCOMPARE(sheet.backend->sent, QList<LiveMapImmobilisationAction>{LiveMapImmobilisationAction::immobilise});
        QCOMPARE(sheet.told.size(), 1);
        QVERIFY(sheet.controller->needsRefresh());
        // With the status due again, a yes sends nothing.
        sheet.confirm(QStringLiteral("mobilise"), true);
        // Lets queued work run first; otherwise a command sent late would go unnoticed by the
        // count below.
        settlePostedWork();
        QCOMPARE(sheet.backend->commands, 1);
    }

    void needsRefreshRules_data()
    {
        QTest::addColumn<bool>("dueAtStart");
        QTest::addColumn<bool>("dueAfterCommand");
        QTest::addColumn<int>("failure"); // 0 none, 1 platform failure, 2 other failure
        QTest::addColumn<bool>("needsRefresh");
        QTest::addColumn<QString>("error");
        QTest::newRow("a command the client no longer marks") << false << false << 0 << false << "";
        QTest::newRow("a command the client still marks") << false << true << 0 << true << "";
        // The failure skips the backend's last assignment, so a refresh is due although
        // dueAfterCommand is false. The message shown is the exception's own text.
        QTest::newRow("a platform failure after a command")
            << false << false << 1 << true
            << "The platform did not confirm the command. Refresh the status before trying again.";
        // An exception of another type does not show its own text: the word socket is replaced by
        // a general message.
        QTest::newRow("any other failure after a command")
            << false << false << 2 << true << "Could not load immobilisation. Refresh and try again.";
    }
    void needsRefreshRules()
    {
        QFETCH(bool, dueAtStart);
        QFETCH(bool, dueAfterCommand);
        QFETCH(int, failure);
        Sheet sheet;
        sheet.backend->refreshDue = dueAtStart;
        sheet.backend->refreshDueAfterCommand = dueAfterCommand;
        // The command starts here and waits, which is why the reply can be chosen afterwards.
        sheet.confirm(QStringLiteral("immobilise"), true);
        if (failure == 1)
            sheet.backend->nextCommand.fail(std::make_exception_ptr(LiveMapException(
                QStringLiteral("The platform did not confirm the command. Refresh the status before trying again."))));
        else if (failure == 2)
            sheet.backend->nextCommand.fail(std::make_exception_ptr(std::runtime_error("socket")));
        else
            sheet.backend->nextCommand.set(state(false, true));
        QVERIFY(waitUntil([&] { return !sheet.controller->loading(); }));
        // QTEST compares with the column of that name in the current row, so needsRefresh and
        // error are not fetched above.
        QTEST(sheet.controller->needsRefresh(), "needsRefresh");
        QTEST(sheet.controller->errorText(), "error");
        // Failures keep the state as it was.
        QCOMPARE(sheet.controller->canImmobilise(), failure != 0);
    }

    void aStartWithARefreshDueHoldsCommandsUntilARefreshClearsIt()
    {
        Sheet sheet;
        sheet.backend->refreshDue = true;
        // Replaces the controller that Sheet built, so that this one starts with the refresh
        // already due. It gets no callback, so nothing is added to told.
        sheet.controller =
            std::make_unique<ImmobilisationController>(sheet.backend, state(true, false), "TRK-42", "Truck", nullptr);
        QVERIFY(sheet.controller->needsRefresh());
        QVERIFY(!sheet.controller->commandsEnabled());
        // The confirmation still opens while a refresh is due; it is the yes that sends nothing.
        sheet.confirm(QStringLiteral("immobilise"), true);
        QCOMPARE(sheet.backend->commands, 0);
        sheet.controller->refresh();
        // A successful fetch clears refreshDue in the backend, and that enables the commands
        // again.
        sheet.backend->nextFetch.set(state(true, false));
        QVERIFY(waitUntil([&] { return !sheet.controller->loading(); }));
        QVERIFY(!sheet.controller->needsRefresh());
        QVERIFY(sheet.controller->commandsEnabled());
        // A refresh failure does not mark a refresh due.
        sheet.controller->refresh();
        sheet.backend->nextFetch.fail(std::make_exception_ptr(LiveMapException(QStringLiteral("Server down."))));
        QVERIFY(waitUntil([&] { return !sheet.controller->loading(); }));
        QVERIFY(!sheet.controller->needsRefresh());
        QCOMPARE(sheet.controller->errorText(), QStringLiteral("Server down."));
    }

    void cancellingOrAnOfferGoneSendsNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("yes");
        QTest::newRow("cancel") << "immobilise" << false;
        // The default sheet allows only immobilise, so even a yes to mobilise must not be sent.
        QTest::newRow("mobilise is not offered") << "mobilise" << true;
        QTest::newRow("an unknown command") << "start" << true;
    }
    void cancellingOrAnOfferGoneSendsNothing()
    {
        QFETCH(QString, action);
        QFETCH(bool, yes);
        Sheet sheet;
        sheet.confirm(action, yes);
        // Gives a wrongly queued command the chance to reach the backend before the count is read.
        settlePostedWork();
        QCOMPARE(sheet.backend->commands, 0);
        // The confirmation closes whatever the answer was, and the sheet is ready for another try.
        QVERIFY(!sheet.controller->confirming());
        QVERIFY(sheet.controller->commandsEnabled());
    }

    void permissionLossRevokesTheControls_data()
    {
        QTest::addColumn<bool>("command");
        QTest::addColumn<bool>("needsRefresh");
        // Both rows end with no permission but differ in the refresh: a fetch without a result
        // leaves none due, while the failed command leaves the backend's flag true.
        QTest::newRow("a refresh answers no permission") << false << false;
        QTest::newRow("a command answers 403") << true << true;
    }
    void permissionLossRevokesTheControls()
    {
        QFETCH(bool, command);
        Sheet sheet;
        if (command) {
            sheet.confirm(QStringLiteral("immobilise"), true);
            sheet.backend->nextCommand.fail(
                std::make_exception_ptr(LiveMapException(ImmobilisationController::noPermission, 403)));
        } else {
            sheet.controller->refresh();
            // An empty result, as opposed to an exception, is how a fetch reports that permission
            // is gone.
            sheet.backend->nextFetch.set(std::nullopt);
        }
        QVERIFY(waitUntil([&] { return !sheet.controller->loading(); }));
        QVERIFY(!sheet.controller->canImmobilise());
        QVERIFY(!sheet.controller->canMobilise());
        QCOMPARE(sheet.controller->errorText(), ImmobilisationController::noPermission);
        QTEST(sheet.controller->needsRefresh(), "needsRefresh");
        // Only the two permissions are withdrawn; the last known status and the log stay readable.
        QCOMPARE(sheet.controller->assetStatus(), QStringLiteral("Mobilised"));
        QCOMPARE(sheet.controller->logRows().size(), 1);
        // The owner is told once, with the withdrawn permissions, so that it does not go on
        // offering the command.
        QCOMPARE(sheet.told.size(), 1);
        QVERIFY(!sheet.told.first().canImmobilise);
    }

    void aSignInFailureClosesTheSheetWithoutAnError()
    {
        Sheet sheet;
        int closed = 0;
        // The callback disposes the controller from within the controller's own failure handling,
        // so that handling must cope with being disposed at this point.
        sheet.controller->setCloseForSignIn([&] {
            ++closed;
            sheet.controller->dispose();
        });
        sheet.controller->refresh();
        sheet.backend->nextFetch.fail(std::make_exception_ptr(
            LiveMapException(QStringLiteral("Sign in again."), LiveMapException::Details{.needsSignIn = true})));
        QVERIFY(waitUntil([&] { return closed == 1; }));
        // Runs whatever is still queued, so that a second close or a late error would show in the
        // checks below.
        settlePostedWork();
        QCOMPARE(closed, 1);
        QVERIFY(sheet.controller->errorText().isEmpty());
        QVERIFY(sheet.told.isEmpty());
    }

    void aClosedSheetDropsTheResultInFlight()
    {
        Sheet sheet;
        sheet.confirm(QStringLiteral("immobilise"), true);
        // Disposed while the command is in flight. The reply then changes neither told nor the
        // permissions, so immobilise still reads as allowed, as at the start.
        sheet.controller->dispose();
        sheet.backend->nextCommand.set(state(false, true));
        settlePostedWork();
        QVERIFY(sheet.told.isEmpty());
        QVERIFY(sheet.controller->canImmobilise());
        QVERIFY(!sheet.controller->beginConfirmation());
    }

    void fieldsAndLog()
    {
        QCOMPARE(ImmobilisationController::fieldValue(QString()), QStringLiteral("Unknown"));
        // Two headers meet three cells. Time and Command label the first two; the third has no
        // header and is named by its position counted from one, Entry 3.
        const auto fields = ImmobilisationController::logFields({"Time", "Command"}, {"9:00", "Mobilise", "Sent"});
        QCOMPARE(fields.size(), 3);
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's arguments.
        QCOMPARE(fields.at(2), (std::pair<QString, QString>("Entry 3", "Sent")));
        QCOMPARE(fields.at(1).first, QStringLiteral("Command"));
        Sheet sheet;
        QCOMPARE(sheet.controller->confirmTitle("immobilise"), QStringLiteral("Confirm immobilisation"));
        QCOMPARE(sheet.controller->confirmTitle("mobilise"), QStringLiteral("Confirm mobilisation"));
        QCOMPARE(sheet.controller->confirmQuestion("mobilise"), QStringLiteral("You are about to mobilise TRK-42."));
        QCOMPARE(sheet.controller->confirmButton("immobilise"), QStringLiteral("Yes, immobilise"));
        QVERIFY(sheet.controller->confirmDetail("immobilise").startsWith(u"The asset will be unable to start"));
        QVERIFY(sheet.controller->confirmDetail("mobilise").startsWith(u"The asset will be able to start"));
    }

    void againstThePlatformOneCommandThenRefreshFirst()
    {
        m_sim = std::make_unique<SimulatorFixture>();
        m_sim->useAsAppPlatform();
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        QString asset;
        // Takes the first asset that fits: once asset is filled, isEmpty stops later ones from
        // replacing it. The lambda writes to a local by reference, so it has to finish before the
        // check below.
        m_sim->control().run([&asset](sim::PlatformSimulator& s) {
            for (const sim::FleetAsset& a : s.fleet().assets())
                if (asset.isEmpty() && a.clientId == 1 && a.immobiliserFitted && a.hasTracker
                    && a.activity != sim::Activity::Silent && a.activity != sim::Activity::NoComms24
                    && a.activity != sim::Activity::NoComms72 && a.activity != sim::Activity::NeverReported)
                    asset = QString::number(a.id);
        });
        QVERIFY(!asset.isEmpty());
        auto backend = std::make_shared<LiveMapApiImmobilisation>(*client.api, QStringLiteral("1"));
        const std::optional<LiveMapImmobilisation> start = run(backend->fetch(asset));
        QVERIFY(start);
        ImmobilisationController controller(backend, *start, asset, QString(), nullptr);
        // The simulated asset may start in either state, so the command is the one its status
        // allows.
        const QString action = start->canImmobilise ? QStringLiteral("immobilise") : QStringLiteral("mobilise");
        // Taken as a starting value, so that the later check counts only the commands of this
        // test.
        const int before = m_sim->control().immobilisationCommandCount();
        QVERIFY(controller.beginConfirmation());
        controller.answerConfirmation(action, true);
        // The same press delivered twice (a double tap on "Yes") sends nothing more.
        controller.answerConfirmation(action, true);
        // Another sheet over the same client while the command is in flight: the client refuses.
        ImmobilisationController second(backend, *start, asset, QString(), nullptr);
        QVERIFY(second.needsRefresh());
        // Calls run directly, without a confirmation, so that the refusal comes from the client
        // and not from the sheet's own question.
        second.run(start->canImmobilise ? LiveMapImmobilisationAction::immobilise
                                        : LiveMapImmobilisationAction::mobilise);
        // Either controller may finish first, so both must be idle before their results are
        // compared.
        QVERIFY(waitUntil([&] { return !controller.loading() && !second.loading(); }));
        QVERIFY2(controller.errorText().isEmpty(), qPrintable(controller.errorText()));
        QCOMPARE(second.errorText(), QStringLiteral("Refresh the status before sending another command."));
        QVERIFY(second.needsRefresh());
        // Three attempts were made, the double yes and the second sheet, and just one command
        // reached the platform.
        QCOMPARE(m_sim->control().immobilisationCommandCount(), before + 1);
        // Reading the status again lets the second sheet send.
        second.refresh();
        QVERIFY(waitUntil([&] { return !second.loading(); }));
        QVERIFY(!second.needsRefresh());
        QVERIFY(second.commandsEnabled());
        // The constructor itself refuses the text 01, although it accepts 1 above.
        QVERIFY_THROWS_EXCEPTION(LiveMapArgumentError, LiveMapApiImmobilisation(*client.api, QStringLiteral("01")));
    }
};

std::unique_ptr<QObject> makeImmobilisationSheetTest()
{
    return std::make_unique<ImmobilisationSheetTest>();
}

} // namespace vantorel::testing

#include "test_immobilisation_sheet.moc"
