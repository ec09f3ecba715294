// The online entry's state over a real OnlinePrestartController against the simulator's TLS, the
// platform's preparations written out for each case and the live socket fed by hand, on a
// FakeClock and a navigator without a window: the checklist choices and their texts, which body
// shows, asking again for another checklist, what a checklist's result does to the entry, the PIN
// step, the background, an account or kiosk change, the operator's current asset, and the start
// flow's online road into the entry.
#include "prestart_live_screens_tests.h"

#include "online_entry_rig.h"

#include <QTest>

namespace vantorel {
namespace {

using namespace online_entry_testing;

/// A preparation blocked by `code`, with `session` as the operator's current one (null: none),
/// both as the answer and its live state carry them.
Json entryBlocked(const char* code, const Json& session)
{
    // The observation time is written as an ISO string of the rig's server time, the same form the
    // checklist later receives as its sync time.
    Json state{{"asset_id", entryAssetId},
               {"status", "IGNITION_OFF_WILL_IMMOBILISE"},
               {"pre_start_status", "0"},
               {"block_code", code},
               {"observed_at", entryIso(entryServerTime)}};
    // This is a patch with just the fields that matter to the case; the rig fills in the rest of
    // the preparation. The block code goes in at the top level as well as in the state, so both
    // readers see the same reason.
    Json patch{{"phase", "blocked"}, {"can_submit", false}, {"block_code", code}};
    // With a null session the key is left out of both places, so the entry meets an absent session
    // and not a JSON null.
    if (!session.is_null()) {
        state["current_session"] = session;
        patch["current_session"] = session;
    }
    patch["state"] = state;
    return patch;
}

// Titles keep the order of the choices, so a position in the result is also an index that choose()
// accepts; choosingAChecklist relies on this.
QStringList entryTitles(const QList<OnlinePrestartEntryScreen::Choice>& choices)
{
    QStringList titles;
    for (const auto& choice : choices)
        titles.append(choice.title);
    return titles;
}

// Subtitles run parallel to entryTitles, which lets a row compare the two lists position by
// position.
QStringList entrySubtitles(const QList<OnlinePrestartEntryScreen::Choice>& choices)
{
    QStringList subtitles;
    for (const auto& choice : choices)
        subtitles.append(choice.subtitle);
    return subtitles;
}

// ---- the choices, from preparations as the platform sends them

class TestOnlineEntryChoices : public QObject
{
    Q_OBJECT

private slots:
    // The three inputs are the platform's checklists, its flag for full questions and the on-hire
    // filter of the entry. The row names give the rule, the last two columns the rows it must
    // produce, in order.
    void choices_data()
    {
        QTest::addColumn<QByteArray>("guides");
        QTest::addColumn<bool>("fullQuestions");
        QTest::addColumn<bool>("onHireOnly");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("subtitles");

        const QByteArray none = "[]";
        // The two checklists have different question counts, 3 and 1, so a subtitle attached to
        // the wrong row would show.
        const QByteArray onHireOnly =
            R"([{"id": 32, "title": "On hire", "is_on_hire_checklist": true, "questions": [{"id": 1}, {"id": 2}, {"id": 3}]},
                {"id": 33, "title": "Off hire", "is_on_hire_checklist": true, "questions": [{"id": 4}]}])";
        // The on-hire checklist comes first here, so the expected lists also prove that the
        // platform's order is kept and not sorted by kind or title.
        const QByteArray mixed =
            R"([{"id": 32, "title": "On hire", "is_on_hire_checklist": true, "questions": [{"id": 1}]},
                {"id": 31, "title": "Daily checks", "questions": [{"id": 2}, {"id": 3}, {"id": 4}, {"id": 5}]}])";
        // Neither a title nor an on-hire flag is given. The title falls back to "Pre-start", the
        // count to 2, and the missing flag makes it an ordinary checklist.
        const QByteArray bare = R"([{"id": 34, "questions": []}])";

        QTest::newRow("no checklists: the standard choice alone")
            << none << true << false << QStringList{"Standard pre-start"} << QStringList{""};
        QTest::newRow("no checklists, repeat use")
            << none << false << false << QStringList{"Standard checks for this use"} << QStringList{""};
        QTest::newRow("only on-hire checklists still offer the standard first")
            << onHireOnly << true << false << QStringList{"Standard pre-start", "On hire", "Off hire"}
            << QStringList{"", "3 questions", "1 questions"};
        // "Daily checks" carries no on-hire flag, and one such checklist is enough to replace the
        // standard choice while full questions are required. Compare the row above, where both
        // checklists are on-hire and the standard stays in front.
        QTest::newRow("one ordinary checklist drops the standard")
            << mixed << true << false << QStringList{"On hire", "Daily checks"}
            << QStringList{"1 questions", "4 questions"};
        // These are the same checklists as in the row before, with full questions no longer
        // required: the standard choice returns at the front under its repeat-use title, and the
        // other two rows are unchanged.
        QTest::newRow("repeat use keeps the standard whatever the checklists")
            << mixed << false << false << QStringList{"Standard checks for this use", "On hire", "Daily checks"}
            << QStringList{"", "1 questions", "4 questions"};
        QTest::newRow("the on-hire choice lists only on-hire checklists")
            << mixed << true << true << QStringList{"On hire"} << QStringList{"1 questions"};
        QTest::newRow("the on-hire choice never adds the standard")
            << mixed << false << true << QStringList{"On hire"} << QStringList{"1 questions"};
        // The empty question list is counted as 2, not 0, since the operator is then asked the
        // standard questions. As an ordinary checklist it also drops the standard choice, which
        // leaves a single row.
        QTest::newRow("an untitled checklist without questions asks the two standard ones")
            << bare << true << false << QStringList{"Pre-start"} << QStringList{"2 questions"};
    }
    void choices()
    {
        QFETCH(QByteArray, guides);
        QFETCH(bool, fullQuestions);
        QFETCH(bool, onHireOnly);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, subtitles);

        // The reply goes through the real parser before the choices are computed, so fallbacks for
        // missing fields are covered too. checklistChoices is called on the class, so no screen,
        // stack or request takes part.
        const Json reply = entryPreparation(Json{{"guides", decodeJson(guides)}, {"requires_full_questions", fullQuestions}});
        const OnlinePrestartPreparation preparation = OnlinePrestartPreparation::fromJson(reply);
        const auto choices = OnlinePrestartEntryScreen::checklistChoices(preparation, onHireOnly);
        QCOMPARE(entryTitles(choices), titles);
        QCOMPARE(entrySubtitles(choices), subtitles);
        // The standard choice is the one without a checklist; every other row is its checklist.
        for (const auto& choice : choices)
            QCOMPARE(choice.guide.has_value(), choice.title != QLatin1String("Standard pre-start")
                                                   && choice.title != QLatin1String("Standard checks for this use"));
    }
};

// ---- the screen over the simulator

class TestOnlineEntryFlow : public QObject
{
    Q_OBJECT

private slots:
    // One simulator serves all cases of this class and is registered as the app's platform before
    // the first rig is built. Each case then makes its own EntryRig on top of it, which keeps
    // scripted answers and request counts apart.
    void initTestCase() { m_platform.emplace().useAsAppPlatform(); }
    // The simulator is taken down once the last case has ended and its rig is gone, not later with
    // the test object.
    void cleanupTestCase() { m_platform.reset(); }

    // The list needs three things at once: the checklist phase, permission to submit, and not
    // being in review. The first three rows change one condition at a time; "in use" shows that
    // permission alone is not enough.
    void body_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<bool>("canSubmit");
        QTest::addColumn<bool>("reviewing");
        QTest::addColumn<QString>("body");

        QTest::newRow("checklist phase, can submit: the list") << "checklist" << true << false << "list";
        QTest::newRow("the same preparation in review: the status") << "checklist" << true << true << "status";
        QTest::newRow("checklist phase, cannot submit: the status") << "checklist" << false << false << "status";
        QTest::newRow("in use: the status") << "in_use" << true << false << "status";
        QTest::newRow("blocked: the status") << "blocked" << false << false << "status";
        QTest::newRow("take over: the status") << "take_over" << false << false << "status";
    }
    void body()
    {
        QFETCH(QString, phase);
        QFETCH(bool, canSubmit);
        QFETCH(bool, reviewing);
        QFETCH(QString, body);

        EntryRig rig(*m_platform);
        // The answer is set before the entry opens, because opening asks the platform at once.
        rig.answerPrepare(Json{{"phase", phase.toStdString()}, {"can_submit", canSubmit}});
        OnlinePrestartEntryInputs inputs = rig.inputs();
        inputs.reviewing = reviewing;
        OnlinePrestartEntryScreen* screen = rig.open(std::move(inputs));
        QVERIFY(screen);
        // Review mode has its own route name, which other cases use to tell the review of another
        // asset from the entry beneath it.
        QCOMPARE(rig.entryRoute()->name(), reviewing ? QStringLiteral("/prestart/current") : QStringLiteral("/prestart/online"));
        QCOMPARE(screen->body(), body);
        // statusIsBody() is checked against body() so that the two ways of asking cannot drift
        // apart.
        QCOMPARE(screen->statusIsBody(), body == QLatin1String("status"));
        QVERIFY(!screen->hasError());
        // Review mode offers neither take over nor another checklist.
        if (reviewing) {
            QVERIFY(!screen->offersTakeOver());
            QVERIFY(!screen->offersChooseChecklist());
        }
    }

    // Three prepares run in a row: refused, answered, refused again. The second leaves a
    // preparation behind, which is what makes the third refusal different from the first.
    void aFailureShowsItsSentenceAndTryAgainPrepares()
    {
        EntryRig rig(*m_platform);
        rig.refusePrepare(409, "phase_busy", "A pre-start request is still pending.");
        OnlinePrestartEntryScreen* screen = rig.open();
        QVERIFY(screen);
        QCOMPARE(screen->error(), QStringLiteral("A pre-start request is still pending."));
        // With an error set, the body is the list, not the status; the error text is read
        // separately through error().
        QCOMPARE(screen->body(), QStringLiteral("list"));

        rig.answerPrepare(Json{{"phase", "in_use"}});
        screen->tryAgain();
        // Both halves are needed: the count shows that the platform was asked a second time, and
        // loading being over shows that the entry has taken in the reply. The same pair is used
        // wherever a case waits for another prepare.
        QVERIFY(waitUntil([&] { return rig.prepares() == 2 && !screen->loading(); }, 10000));
        QVERIFY(!screen->hasError());
        QCOMPARE(screen->body(), QStringLiteral("status"));

        // A failure hides the status even while a preparation is held.
        rig.refusePrepare(410, "gone", "This pre-start is no longer active.");
        screen->refresh();
        QVERIFY(waitUntil([&] { return rig.prepares() == 3 && !screen->loading(); }, 10000));
        // The in-use preparation from the second prepare is still held and would show the status
        // by itself, so the list in the next check can only come from the error.
        QVERIFY(screen->hasPreparation());
        QCOMPARE(screen->body(), QStringLiteral("list"));
        QCOMPARE(screen->error(), QStringLiteral("This pre-start is no longer active."));
    }

    // The entry does not open the web form. It closes with an exit that tells its caller to, and
    // the start flow case further down shows that exit turned into PrestartCheck::openOnline.
    void openWebPrestartClosesWithOpenOnline()
    {
        EntryRig rig(*m_platform);
        rig.refusePrepare(503, "down", "Could not reach the platform. Check your connection and try again.");
        OnlinePrestartEntryScreen* screen = rig.open();
        QVERIFY(screen && screen->hasError());
        screen->openWebPrestart();
        QVERIFY(rig.closed());
        QCOMPARE(rig.outcome->exit, std::optional<PrestartExit>(PrestartExit::openOnline));
        QCOMPARE(rig.topName(), QStringLiteral("home"));
    }

    void choosingAChecklist_data()
    {
        // A choice is given by its title and turned into an index at run time, so a row does not
        // depend on the position in the list.
        QTest::addColumn<QString>("choice");
        QTest::addColumn<int>("prepares");
        QTest::addColumn<qint64>("openedGuide");

        // The preparation selected the daily checklist; the list is "Daily checks", "On hire".
        QTest::newRow("the selected checklist opens without asking again") << "Daily checks" << 1 << entryDailyId;
        QTest::newRow("another checklist asks again with its id") << "On hire" << 2 << entryHireId;
    }
    // A capture token belongs to the preparation it came with. Choosing the selected checklist
    // uses the one already held; choosing another replaces it first, and the checklist must then
    // get the new token.
    void choosingAChecklist()
    {
        QFETCH(QString, choice);
        QFETCH(int, prepares);
        QFETCH(qint64, openedGuide);

        EntryRig rig(*m_platform);
        rig.answerPrepare();
        OnlinePrestartEntryInputs inputs = rig.inputs();
        // The flag is set so that its path can be followed twice: into the second prepare, and
        // into the inputs of the opened checklist.
        inputs.takingOver = true;
        OnlinePrestartEntryScreen* screen = rig.open(std::move(inputs));
        QVERIFY(screen);
        const QStringList titles = entryTitles(screen->currentChoices());
        QCOMPARE(titles, (QStringList{"Daily checks", "On hire"}));

        // This second answer is used just by the "On hire" row. In the "Daily checks" row it stays
        // unasked for, and the token still being capture-e1 below proves it.
        rig.answerPrepare(Json{{"selected_template_id", entryHireId}, {"capture_token", "capture-e2"}});
        screen->choose(int(titles.indexOf(choice)));
        QVERIFY(waitUntil([&] { return rig.topName() == QLatin1String("/prestart/checklist"); }, 10000));
        QCOMPARE(rig.prepares(), prepares);
        if (prepares > 1) {
            // The null default makes a missing template_id compare unequal and fail the check,
            // where reading it directly could throw. The defaults in the taking_over checks are
            // likewise the opposite of what is expected.
            QVERIFY(rig.lastPrepare().value("template_id", Json()) == Json(openedGuide));
            QCOMPARE(rig.lastPrepare().value("taking_over", false), true);
        }
        // The entry stays alive under the checklist: away because another route covers it, and
        // opening until that route returns its result.
        QVERIFY(screen->away());
        QVERIFY(screen->opening());

        // The checklist gets the online inputs of the preparation it opens for.
        QCOMPARE(rig.checklist.opened.size(), 1);
        const PrestartScreenInputs& opened = rig.checklist.opened.first();
        QVERIFY(opened.guide);
        QCOMPARE(opened.guide->guide.id, openedGuide);
        QCOMPARE(opened.onlineController, rig.controller.get());
        // With one prepare the token is capture-e1 from the opening; with two it is capture-e2
        // from the answer scripted above.
        QCOMPARE(opened.captureToken, std::optional<QString>(prepares > 1 ? "capture-e2" : "capture-e1"));
        QCOMPARE(opened.guideSyncedAt, std::optional<QString>(QString::fromStdString(entryIso(entryServerTime))));
        QVERIFY(opened.takingOver);
        QVERIFY(!opened.repeatUse);
        QVERIFY(opened.observers && opened.observers->size() == 1);
        QCOMPARE(opened.asset.id, entryAssetId);
        // The online checklist gets no PIN check of its own; in this flow the PIN travels with the
        // prepare, as the PIN step cases show.
        QVERIFY(!opened.pinCheck);
    }

    void whatTheChecklistReturns_data()
    {
        // Both the value popped and the exit expected are written as names, which entryPopValue
        // and entryExitNamed translate, so that rows stay readable in the test output.
        QTest::addColumn<QString>("popped");
        QTest::addColumn<bool>("entryCloses");
        QTest::addColumn<QString>("exit");

        QTest::newRow("closed with no result: the entry closes too") << "none" << true << "none";
        QTest::newRow("handed over: passed on") << "handedOver" << true << "handedOver";
        QTest::newRow("the kiosk moved: passed on") << "machineMoved" << true << "machineMoved";
        QTest::newRow("recorded online: the entry stays with the live status") << "onlineRecorded" << false << "none";
    }
    // choose() waits for the checklist's route to return and decides by its result. Three of the
    // results end the entry; a recorded pre-start keeps it open and moves it to the status.
    void whatTheChecklistReturns()
    {
        QFETCH(QString, popped);
        QFETCH(bool, entryCloses);
        QFETCH(QString, exit);

        EntryRig rig(*m_platform);
        rig.answerPrepare();
        OnlinePrestartEntryScreen* screen = rig.open();
        QVERIFY(screen);
        // The screen may be destroyed with its route, so the wait further down goes through a
        // guarded pointer that becomes null instead of dangling.
        QPointer<OnlinePrestartEntryScreen> watched = screen;
        screen->choose(0);
        QVERIFY(waitUntil([&] { return rig.topName() == QLatin1String("/prestart/checklist"); }, 10000));
        rig.stack.top()->pop(entryPopValue(popped));
        if (entryCloses) {
            QVERIFY(rig.closed());
            QCOMPARE(rig.outcome->exit, entryExitNamed(exit));
            QCOMPARE(rig.topName(), QStringLiteral("home"));
            // The closed entry's screen must not be touched any more, so the checks that read it
            // are left to the recorded case.
            return;
        }
        QVERIFY(waitUntil([&] { return watched && !watched->opening(); }, 10000));
        QCOMPARE(rig.topName(), QStringLiteral("/prestart/online"));
        // The outcome is filled when the entry's route returns, so it not being done shows that
        // the entry is still open and not just still on top.
        QVERIFY(!rig.outcome->done);
        QVERIFY(screen->recorded());
        QVERIFY(!screen->away());
        // The preparation held is still in the checklist phase and can submit, which would
        // normally give the list. Being recorded overrides it, and it also takes away the offer to
        // take over and the recent issues.
        QCOMPARE(screen->body(), QStringLiteral("status"));
        QVERIFY(!screen->offersTakeOver());
        QVERIFY(!screen->showRecentIssues());
    }

    void theChecklistsOwnRecordedCallPopsItWithRecorded()
    {
        EntryRig rig(*m_platform);
        rig.answerPrepare();
        OnlinePrestartEntryScreen* screen = rig.open();
        QVERIFY(screen);
        screen->choose(0);
        QVERIFY(waitUntil([&] { return rig.topName() == QLatin1String("/prestart/checklist"); }, 10000));
        // The case pops nothing itself: the callback handed over in the checklist's inputs must
        // close the checklist and deliver the recorded result to the waiting entry.
        rig.checklist.opened.first().onOnlineRecorded();
        QVERIFY(waitUntil([&] { return screen->recorded(); }, 10000));
        QCOMPARE(rig.topName(), QStringLiteral("/prestart/online"));
    }

    // The gate runs after a choice is made and before the checklist opens. A refusal ends the
    // whole entry with no exit value, the same as a plain close, and does not return to the list.
    void aRefusedGateClosesTheEntry()
    {
        EntryRig rig(*m_platform);
        rig.answerPrepare();
        OnlinePrestartEntryInputs inputs = rig.inputs();
        QList<qint64> gated;
        // The asset is taken by value, so the coroutine holds its own copy. The list is captured
        // by reference and lives in the case, which outlasts the call.
        inputs.beforeChecklist = [&gated](CachedAsset asset) -> QCoro::Task<bool> {
            gated.append(asset.id);
            co_return false;
        };
        OnlinePrestartEntryScreen* screen = rig.open(std::move(inputs));
        QVERIFY(screen);
        screen->choose(0);
        QVERIFY(rig.closed());
        QCOMPARE(gated, QList<qint64>{entryAssetId});
        QCOMPARE(rig.outcome->exit, std::optional<PrestartExit>());
        // The opener was not reached, which shows that the gate is asked before the checklist and
        // not after it.
        QVERIFY(rig.checklist.opened.isEmpty());
    }

    // The choice is made from an old answer. What the second prepare says wins, so a checklist
    // that was on offer a moment ago is not opened once the asset is in use.
    void aReprepareThatClosesTheChecklistShowsTheStatus()
    {
        EntryRig rig(*m_platform);
        rig.answerPrepare();
        OnlinePrestartEntryScreen* screen = rig.open();
        QVERIFY(screen);
        // Asking again for the on-hire checklist finds the asset in use meanwhile.
        rig.answerPrepare(Json{{"phase", "in_use"}, {"selected_template_id", entryHireId}});
        // Index 1 is "On hire", which the held preparation did not select, so this asks again;
        // index 0 would open the checklist directly.
        screen->choose(1);
        // No new route appears in this case to wait for, so the end of the attempt is seen by
        // opening going back to false.
        QVERIFY(waitUntil([&] { return rig.prepares() == 2 && !screen->opening(); }, 10000));
        QVERIFY(rig.checklist.opened.isEmpty());
        QCOMPARE(screen->body(), QStringLiteral("status"));
        QCOMPARE(rig.topName(), QStringLiteral("/prestart/online"));
    }

    // The on-hire choice is a temporary mode of the entry, laid over a preparation that would show
    // the status. It swaps the body for a filtered list and lasts until the next prepare.
    void chooseAnotherChecklistListsTheOnHireOnes()
    {
        EntryRig rig(*m_platform);
        rig.answerPrepare(Json{{"phase", "in_use"}});
        OnlinePrestartEntryScreen* screen = rig.open();
        QVERIFY(screen);
        QCOMPARE(screen->body(), QStringLiteral("status"));
        QVERIFY(screen->offersChooseChecklist());
        screen->chooseAnotherChecklist();
        QCOMPARE(screen->body(), QStringLiteral("list"));
        // The held preparation has "Daily checks" as well; it is filtered out here, as in the
        // on-hire rows of TestOnlineEntryChoices.
        QCOMPARE(entryTitles(screen->currentChoices()), QStringList{"On hire"});
        // A later prepare clears it.
        rig.answerPrepare(Json{{"phase", "in_use"}});
        screen->refresh();
        QVERIFY(waitUntil([&] { return rig.prepares() == 2 && !screen->loading(); }, 10000));
        QVERIFY(!screen->onHireChoice());
        QCOMPARE(screen->body(), QStringLiteral("status"));

        // Without an on-hire checklist there is nothing to choose.
        rig.answerPrepare(Json{{"phase", "in_use"}, {"guides", Json::array({entryGuide(entryDailyId, "Daily", false, 1)})}});
        screen->refresh();
        QVERIFY(waitUntil([&] { return rig.prepares() == 3 && !screen->loading(); }, 10000));
        QVERIFY(!screen->offersChooseChecklist());
        // It is called although it is not offered, to show that the method checks the condition
        // itself and does not depend on a hidden button.
        screen->chooseAnotherChecklist();
        QVERIFY(!screen->onHireChoice());
    }

    void takeOverAsksAgainAndKeepsTheFlag()
    {
        EntryRig rig(*m_platform);
        // The asset waits to be taken over; a fresh live status says it can be.
        rig.answerPrepare(Json{{"phase", "take_over"}, {"can_submit", false}});
        OnlinePrestartEntryScreen* screen = rig.open();
        QVERIFY(screen);
        // The default is true, so a request that leaves the flag out fails here instead of passing
        // as false.
        QCOMPARE(rig.lastPrepare().value("taking_over", true), false);
        QVERIFY(!rig.controller->canTakeOver());
        // Not offered on a status that is not live: nothing is asked.
        screen->takeOver();
        // A prepare started by mistake might not have run yet; handling the pending events gives
        // it a chance to show in the count.
        QCoreApplication::processEvents();
        QCOMPARE(rig.prepares(), 1);

        // The flag of a prepare is reused by the later ones.
        rig.answerPrepare();
        // prepare(true) is called directly because takeOver() is closed without a live status.
        // This sets the flag that the later refresh must carry on.
        finish(screen->prepare(true));
        QCOMPARE(rig.lastPrepare().value("taking_over", false), true);
        QVERIFY(screen->takingOver());
        rig.answerPrepare();
        // refresh() takes no flag, so the true seen in the third request must come from what the
        // entry remembered.
        screen->refresh();
        QVERIFY(waitUntil([&] { return rig.prepares() == 3 && !screen->loading(); }, 10000));
        QCOMPARE(rig.lastPrepare().value("taking_over", false), true);
    }

    // The pins are what the keypad returns, in order; an empty list is a keypad closed without a
    // PIN. The error column is empty where a later attempt succeeds.
    void thePinStep_data()
    {
        QTest::addColumn<bool>("kiosk");
        QTest::addColumn<QStringList>("pins");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("error");

        const QString needed = QStringLiteral("Enter your PIN to start this pre-start.");
        QTest::newRow("an operator's PIN is sent with the same prepare") << true << QStringList{"482916"} << "list" << "";
        QTest::newRow("a wrong PIN, then the right one") << true << QStringList{"000000", "482916"} << "list" << "";
        QTest::newRow("the keypad closed: the first failure stays") << true << QStringList{} << "list" << needed;
        QTest::newRow("without an operator it is a failure like any other") << false << QStringList{} << "list" << needed;
    }
    // A refusal for a missing PIN leads to the keypad if there is an operator, and the same
    // prepare is then sent again with the PIN. Without an operator the refusal is shown as an
    // ordinary error.
    void thePinStep()
    {
        QFETCH(bool, kiosk);
        QFETCH(QStringList, pins);
        QFETCH(QString, body);
        QFETCH(QString, error);

        EntryRig rig(*m_platform, kiosk ? std::optional<KioskOperator>(entryOperator) : std::nullopt);
        rig.pins = pins;
        rig.refusePrepare(403, "pin_required", "Enter your PIN to start this pre-start.");
        // Every PIN but the last is refused. With "000000" and "482916" the script is: PIN
        // required, not recognised, then the answer, which makes three requests, one without a PIN
        // and one for each PIN.
        for (qsizetype i = 0; i + 1 < pins.size(); ++i)
            rig.refusePrepare(403, "pin_not_recognised", "That PIN was not recognised.");
        if (!pins.isEmpty())
            rig.answerPrepare();
        OnlinePrestartEntryScreen* screen = rig.open();
        QVERIFY(screen);
        // The keypad is asked for once even when two PINs are tried, so a wrong PIN is retried
        // within the same request for a PIN.
        QCOMPARE(rig.pinAsked, kiosk ? 1 : 0);
        QCOMPARE(screen->body(), body);
        QCOMPARE(screen->error(), error);
        QCOMPARE(rig.prepares(), 1 + int(pins.size()));
        if (!pins.isEmpty()) {
            const Json sent = rig.lastPrepare();
            // The PIN goes with the operator's identity of the same prepare.
            QCOMPARE(sent.at("identity").value("pin", std::string()), pins.last().toStdString());
            QCOMPARE(sent.at("identity").value("mode", std::string()), std::string("pin"));
            QVERIFY(screen->hasPreparation());
        } else {
            // The key must be absent, not empty: neither a closed keypad nor a missing operator
            // may put a PIN in the request.
            QVERIFY(!rig.lastPrepare().at("identity").contains("pin"));
        }
    }

    // The body decides who brings the controller back from the background. Under the list the
    // entry prepares again, since its answer may be out of date; under the status the controller
    // resumes without a new prepare.
    void theBackground_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<bool>("preparesAgain");

        QTest::newRow("the list: suspended, prepared again on return") << "checklist" << true;
        QTest::newRow("the status handles the controller itself") << "in_use" << false;
    }
    void theBackground()
    {
        QFETCH(QString, phase);
        QFETCH(bool, preparesAgain);

        EntryRig rig(*m_platform);
        rig.answerPrepare(Json{{"phase", phase.toStdString()}});
        OnlinePrestartEntryInputs inputs = rig.inputs();
        // This is set to see that the prepare made on return repeats the flag the entry was opened
        // with.
        inputs.takingOver = true;
        OnlinePrestartEntryScreen* screen = rig.open(std::move(inputs));
        QVERIFY(screen);
        QVERIFY(!rig.controller->isSuspended());

        rig.lifecycleSource.set(false);
        QVERIFY(!screen->foreground());
        QVERIFY(rig.controller->isSuspended());

        // The answer is scripted before the return to the foreground, because the list prepares as
        // soon as the change arrives. In the status row it is left over.
        rig.answerPrepare(Json{{"phase", phase.toStdString()}});
        rig.lifecycleSource.set(true);
        QVERIFY(screen->foreground());
        if (!preparesAgain) {
            // No spinner and no prepare of the entry's own: the status resumes its controller.
            QVERIFY(!screen->loading());
            QVERIFY(waitUntil([&] { return !rig.controller->isSuspended(); }, 10000));
            // One more round of events after the resume would bring out a prepare that started
            // late, before the count is checked.
            QCoreApplication::processEvents();
            QVERIFY(!screen->loading());
            QCOMPARE(rig.prepares(), 1);
            QCOMPARE(screen->body(), QStringLiteral("status"));
            return;
        }
        // This is checked before events are handled again: the spinner must replace the old list
        // at once, so that nothing can be chosen from it while the new answer is on its way.
        QVERIFY(screen->loading());
        QCOMPARE(screen->body(), QStringLiteral("loading"));
        QVERIFY(waitUntil([&] { return rig.prepares() == 2 && !screen->loading(); }, 10000));
        QVERIFY(!rig.controller->isSuspended());
        QCOMPARE(rig.lastPrepare().value("taking_over", false), true);
        QCOMPARE(screen->body(), QStringLiteral("list"));
    }

    // Two different exits are expected. A changed account or operator is a hand-over, while a
    // kiosk bound to another asset is a move, and the start flow treats them differently: the
    // first opens a new entry, the second ends the flow.
    void anAccountOrKioskChangeClosesTheEntry_data()
    {
        QTest::addColumn<bool>("kiosk");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("exit");

        QTest::newRow("the account is no longer current") << false << "account" << "handedOver";
        QTest::newRow("the operator signed out on the kiosk") << true << "sign-out" << "handedOver";
        QTest::newRow("the kiosk was bound to another asset") << true << "move" << "machineMoved";
    }
    void anAccountOrKioskChangeClosesTheEntry()
    {
        QFETCH(bool, kiosk);
        QFETCH(QString, change);
        QFETCH(QString, exit);

        EntryRig rig(*m_platform, kiosk ? std::optional<KioskOperator>(entryOperator) : std::nullopt);
        rig.answerPrepare();
        OnlinePrestartEntryScreen* screen = rig.open();
        QVERIFY(screen);
        QCOMPARE(screen->body(), QStringLiteral("list"));
        QVERIFY(screen->hasAccess());
        if (change == QLatin1String("account")) {
            // The account is marked as gone before the generation is raised, so that an entry that
            // checks it on that signal already finds it gone.
            rig.current = false;
            rig.generation.raise();
        } else if (change == QLatin1String("sign-out")) {
            rig.kiosk.lock();
        } else {
            rig.kiosk.moveTo(entryOtherAssetId);
        }
        QVERIFY(rig.closed());
        QCOMPARE(rig.outcome->exit, entryExitNamed(exit));
        // The controller belongs to the rig and outlives the entry, so it can still be asked here.
        // Left running, it would go on working for someone who no longer has access.
        QVERIFY(rig.controller->isSuspended());
        QCOMPARE(rig.topName(), QStringLiteral("home"));
    }

    void anAccountChangeClosesEveryRouteAbove()
    {
        EntryRig rig(*m_platform);
        rig.answerPrepare();
        OnlinePrestartEntryScreen* screen = rig.open();
        QVERIFY(screen);
        screen->choose(0);
        QVERIFY(waitUntil([&] { return rig.topName() == QLatin1String("/prestart/checklist"); }, 10000));
        rig.current = false;
        // Access is checked while the checklist is on top, so the entry has to close a route above
        // itself as well. The exit must be handedOver, not the empty one that a checklist closed
        // without a result would give.
        screen->accessLost();
        QVERIFY(rig.closed());
        QCOMPARE(rig.outcome->exit, std::optional<PrestartExit>(PrestartExit::handedOver));
        // A depth of 1 leaves just the home route, so neither the checklist nor the entry remains
        // on the stack.
        QCOMPARE(rig.stack.depth(), 1);
    }

    // The two calls to accessLost() differ in one thing, the account. While it is current, an
    // operator's entry that shows the status stays; once it is gone, the status no longer protects
    // the entry.
    void aKioskEntryKeepsItsStatusOnAnAccessCheck()
    {
        // With an operator, an access check while the status shows leaves the entry be.
        EntryRig rig(*m_platform, entryOperator);
        rig.answerPrepare(Json{{"phase", "in_use"}});
        OnlinePrestartEntryScreen* screen = rig.open();
        QVERIFY(screen);
        QVERIFY(screen->showingStatus());
        screen->accessLost();
        // A close that was merely queued would happen here and fail the checks that follow.
        QCoreApplication::processEvents();
        QVERIFY(!screen->closing());
        QCOMPARE(rig.topName(), QStringLiteral("/prestart/online"));
        // An account that is gone closes it all the same.
        rig.current = false;
        screen->accessLost();
        QVERIFY(rig.closed());
        QCOMPARE(rig.outcome->exit, std::optional<PrestartExit>(PrestartExit::handedOver));
    }

    void openCurrentAssetDoesNothing_data()
    {
        // Opening the current asset needs four things: the right block code, a session, another
        // asset's id in it, and can_open. Each row takes one of them away and leaves the rest in
        // order.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("session");

        QTest::newRow("the current session is this asset")
            << "active_other_asset" << QByteArray(R"({"asset_id": 7501, "history_id": 90, "can_open": true})");
        QTest::newRow("the current session cannot be opened")
            << "active_other_asset" << QByteArray(R"({"asset_id": 7502, "history_id": 90, "can_open": false})");
        QTest::newRow("another block code")
            << "asset_blocked" << QByteArray(R"({"asset_id": 7502, "history_id": 90, "can_open": true})");
        QTest::newRow("no current session") << "active_other_asset" << QByteArray("null");
    }
    void openCurrentAssetDoesNothing()
    {
        QFETCH(QString, code);
        QFETCH(QByteArray, session);

        EntryRig rig(*m_platform);
        // The temporary UTF-8 bytes live until the end of this statement, and entryBlocked copies
        // the code into the JSON before that. A decoded null session is left out of the answer
        // altogether.
        rig.answerPrepare(entryBlocked(code.toUtf8().constData(), decodeJson(session)));
        OnlinePrestartEntryScreen* screen = rig.open();
        QVERIFY(screen);
        // The task is run to its end here, so the checks below see the final state and not one
        // from before a late step.
        finish(screen->openCurrentMachine());
        // A depth of 2 is the home route and this entry: no review was opened on top.
        QCOMPARE(rig.stack.depth(), 2);
        QVERIFY(!screen->opening());
        QVERIFY(!screen->away());
        QVERIFY(!rig.controller->isSuspended());
        QCOMPARE(rig.prepares(), 1);
    }

    // The review is a second entry on top of the first, for the other asset. The first one
    // suspends its controller meanwhile and has to undo that when the review closes, or it would
    // stay loading with a silent controller.
    void openCurrentAssetReviewsItAndResumes()
    {
        EntryRig rig(*m_platform);
        rig.answerPrepare(entryBlocked("active_other_asset", Json{{"asset_id", entryOtherAssetId},
                                                                  {"history_id", 90},
                                                                  {"asset_reference", "EX-7502"},
                                                                  {"asset_name", "Excavator 7502"},
                                                                  {"can_open", true}}));
        OnlinePrestartEntryScreen* screen = rig.open();
        QVERIFY(screen);
        // Answers and request counts are kept by asset. This one is for the review and does not
        // serve or count as a prepare of the entry below.
        rig.answerPrepare(Json{{"phase", "in_use"}}, entryOtherAssetId);
        screen->openCurrentAsset();
        QVERIFY(waitUntil([&] { return rig.topName() == QLatin1String("/prestart/current"); }, 10000));
        QVERIFY(rig.controller->isSuspended());
        // All three flags stay set for as long as the review is open, which also keeps the covered
        // entry from being used.
        QVERIFY(screen->away() && screen->opening() && screen->loading());
        // The route publishes its screen through its "state" property. The rig did not open this
        // second entry itself, so the screen is fetched from there and cast.
        auto* review = qobject_cast<OnlinePrestartEntryScreen*>(
            rig.stack.top()->properties().value(QStringLiteral("state")).value<QObject*>());
        QVERIFY(review);
        QVERIFY(review->reviewing());
        QVERIFY(waitUntil([&] { return !review->loading(); }, 10000));
        QCOMPARE(review->assetId(), entryOtherAssetId);
        QCOMPARE(review->body(), QStringLiteral("status"));
        // A review just looks at the other asset, so its prepare must not claim it; the default of
        // true catches a missing flag.
        QVERIFY(rig.lastPrepare(entryOtherAssetId).value("taking_over", true) == false);

        // Back from the review: this screen resumes and prepares again.
        rig.answerPrepare();
        rig.stack.top()->pop();
        // The count of 2 covers this entry's own asset: one prepare on opening and one after the
        // review. The review's request is not in it.
        QVERIFY(waitUntil([&] { return rig.prepares() == 2 && !screen->loading(); }, 10000));
        QVERIFY(!screen->away());
        QVERIFY(!screen->opening());
        QVERIFY(!rig.controller->isSuspended());
        QCOMPARE(rig.topName(), QStringLiteral("/prestart/online"));
        QCOMPARE(screen->body(), QStringLiteral("list"));
    }

    void aHandOverInTheReviewIsPassedOn()
    {
        EntryRig rig(*m_platform);
        rig.answerPrepare(entryBlocked("active_other_asset",
                                       Json{{"asset_id", entryOtherAssetId}, {"history_id", 90}, {"can_open", true}}));
        OnlinePrestartEntryScreen* screen = rig.open();
        QVERIFY(screen);
        rig.answerPrepare(Json{{"phase", "in_use"}}, entryOtherAssetId);
        screen->openCurrentAsset();
        QVERIFY(waitUntil([&] { return rig.topName() == QLatin1String("/prestart/current"); }, 10000));
        // The review is closed from outside with a hand-over, as it would be after an operator
        // change. The entry below must pass the same exit on instead of resuming.
        rig.stack.top()->pop(prestartExitResult(PrestartExit::handedOver));
        QVERIFY(rig.closed());
        QCOMPARE(rig.outcome->exit, std::optional<PrestartExit>(PrestartExit::handedOver));
        // The entry closes without asking the platform again, unlike the return from a review
        // without a result.
        QCOMPARE(rig.prepares(), 1);
    }

    void aHeldPreparationIsShownWithoutAskingAgain()
    {
        EntryRig rig(*m_platform);
        rig.answerPrepare(Json{{"phase", "in_use"}});
        // The controller is prepared before a screen exists. The entry opened next must pick up
        // that answer, and just one is scripted, so a second request would also show in the count.
        finish(rig.controller->prepare(false, std::nullopt));
        OnlinePrestartEntryScreen* screen = rig.open();
        QVERIFY(screen);
        QVERIFY(waitUntil([&] { return screen->hasPreparation(); }, 10000));
        QCOMPARE(rig.prepares(), 1);
        QCOMPARE(screen->body(), QStringLiteral("status"));
    }

    void theStartFlowOpensTheEntryForAnOnlineAsset_data()
    {
        // Each pop closes one entry, in order. A hand-over makes the flow open another, so that
        // row has two pops and expects two entries; the other results end the flow after one.
        QTest::addColumn<QStringList>("pops");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("check");

        // The check is stored as an int to match the column's type; the result is cast in the same
        // way when it is compared.
        QTest::newRow("back from the entry") << QStringList{"none"} << 1 << int(PrestartCheck::proceed);
        QTest::newRow("the web pre-start") << QStringList{"openOnline"} << 1 << int(PrestartCheck::openOnline);
        QTest::newRow("a hand-over opens a new entry")
            << QStringList{"handedOver", "none"} << 2 << int(PrestartCheck::proceed);
        QTest::newRow("the kiosk moved") << QStringList{"machineMoved"} << 1 << int(PrestartCheck::machineMoved);
    }
    // The flow runs alongside the case: it opens an entry and waits, the case pops the entry, and
    // the flow goes on from the popped value until it has a PrestartCheck.
    void theStartFlowOpensTheEntryForAnOnlineAsset()
    {
        QFETCH(QStringList, pops);
        QFETCH(int, entries);
        QFETCH(int, check);

        EntryRig rig(*m_platform);
        const NativePrestartInputs start = rig.startInputs(true);
        PrestartFlowContext context;
        context.stack = &rig.stack;
        context.openChecklist = rig.checklist.opener();
        // The result is shared between the case and the running flow, and stays empty until the
        // flow has ended, which is how the end is noticed below.
        auto result = std::make_shared<std::optional<PrestartCheck>>();
        PrestartScreenServices services = rig.services();
        // The context, inputs and services are captured by value, so the flow does not depend on
        // these locals while it is suspended.
        auto running = entryCollectCheck(
            [context, start, services]() { return runNativePrestart(context, start, services); }, result);
        Q_UNUSED(running)
        int opened = 0;
        for (const QString& pop : pops) {
            // Each entry prepares for itself on opening, so every round needs its own answer, set
            // before the wait for the route.
            rig.answerPrepare();
            QVERIFY(waitUntil([&] { return rig.topName() == QLatin1String("/prestart/online"); }, 10000));
            ++opened;
            auto* screen = qobject_cast<OnlinePrestartEntryScreen*>(
                rig.stack.top()->properties().value(QStringLiteral("state")).value<QObject*>());
            QVERIFY(screen);
            QVERIFY(!screen->reviewing());
            QVERIFY(!screen->kioskMode());
            QVERIFY(waitUntil([&] { return !screen->loading(); }, 10000));
            QCOMPARE(screen->body(), QStringLiteral("list"));
            // The whole identity is compared, so an extra key such as a PIN would fail as well.
            QVERIFY(rig.lastPrepare().at("identity") == Json({{"mode", "user"}}));
            const QVariant value = entryPopValue(pop);
            rig.stack.top()->pop(value);
            // This lets the flow take the popped value and open the next entry or finish.
            QCoreApplication::processEvents();
        }
        QVERIFY(waitUntil([&] { return result->has_value(); }, 10000));
        QCOMPARE(opened, entries);
        // The first star reads the shared pointer, the second the optional; the wait above
        // guarantees that it has a value.
        QCOMPARE(int(**result), check);
        QCOMPARE(rig.topName(), QStringLiteral("home"));
    }

    // Without signal an asset that needs the online pre-start cannot be prepared, so the flow
    // refuses before an entry is opened or the platform is asked. The reason is left on screen in
    // the ineligible sheet.
    void anOnlineAssetWithoutSignalIsRefused()
    {
        EntryRig rig(*m_platform);
        const NativePrestartInputs start = rig.startInputs(false);
        PrestartFlowContext context;
        // No checklist opener is set, because this road ends before a checklist could be opened.
        context.stack = &rig.stack;
        const PrestartCheck check = finish(runNativePrestart(context, start, rig.services()));
        QCOMPARE(check, PrestartCheck::refused);
        QCOMPARE(rig.topName(), QString::fromLatin1(prestart_start_routes::ineligibleSheet));
        QCOMPARE(rig.prepares(), 0);
    }

private:
    // It is optional so that the simulator starts in initTestCase and not when the test object is
    // made. Cases may dereference it because that step has run before them.
    std::optional<testing::SimulatorFixture> m_platform;
};

} // namespace

// The test classes are local to this file, so the runner gets them through these two functions, as
// plain QObjects that it owns.
std::unique_ptr<QObject> makeOnlineEntryChoicesTest()
{
    return std::make_unique<TestOnlineEntryChoices>();
}

// Making the object starts no simulator yet; that waits until the test is run.
std::unique_ptr<QObject> makeOnlineEntryFlowTest()
{
    return std::make_unique<TestOnlineEntryFlow>();
}

} // namespace vantorel

#include "test_online_entry.moc"
