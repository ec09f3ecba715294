/*
 * Follows a map screen through being shown, hidden, sent to the background and released, and
 * checks that its timers, fleet reads, live socket, display claim and blinking keep step.
 * setTickerEnabled() stands for switching tabs and setApp() for the state of the application and
 * its window. Time moves only through h.clock, so a period of minutes passes at once;
 * settlePostedWork() and h.frame() then let waiting work run. The fakes count what the screen asks
 * of them, and tests often take such a count first and compare the change.
 */
#include "screen_harness.h"

#include "live_map/client/live_map_controller.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/task_runner.h"
#include "support/settle_posted_work.h"

#include <QTest>

using namespace std::chrono_literals;

namespace vantorel::testing {

class LiveMapScreenLifecycleTest : public QObject
{
    Q_OBJECT

private slots:
    void aHiddenTabLoadsItsViewButStartsNothing()
    {
        ScreenHarness h;
        // start() without show() is a screen in a tab that has not been opened yet.
        h.start();
        QVERIFY(h.screen->scope().viewScope.has_value());
        // 200 s is longer than the 15 s, 60 s and 120 s periods used in the tests below, so a
        // timer started by mistake would have fired by now.
        h.clock.advance(200s);
        settlePostedWork();
        QCOMPARE(h.client.fleetReads, 0);
        QCOMPARE(h.client.socketOpens, 0);
        QVERIFY(h.screen->runningTimers().isEmpty());
        QCOMPARE(h.screen->ageTick(), 0);
    }

    void switchingTabsStopsAndRestartsEveryTimer()
    {
        ScreenHarness h;
        h.start();
        h.show();
        // A trail length and a selected asset are both set, so that the trail timer is among those
        // running and can be watched with the other two.
        h.screen->setTrailMinutes(30);
        h.screen->select(QStringLiteral("1"));
        settlePostedWork();
        const QStringList periodic{QStringLiteral("age"), QStringLiteral("stats"), QStringLiteral("trail")};
        for (const QString& name : periodic)
            QVERIFY2(h.screen->runningTimers().contains(name), qPrintable(name));
        QVERIFY(h.screen->data().isRunning());
        h.clock.advance(15s);
        // The age timer ticks every 15 s, so one tick has passed.
        QCOMPARE(h.screen->ageTick(), 1);

        h.screen->setTickerEnabled(false);
        settlePostedWork();
        for (const QString& name : periodic)
            QVERIFY2(!h.screen->runningTimers().contains(name), qPrintable(name));
        QVERIFY(!h.screen->data().isRunning());
        // Having no socket is accepted too; what matters is that none stays open.
        QVERIFY(h.client.lastSocket() == nullptr || h.client.lastSocket()->closed);
        // The count is taken after the tab is hidden, so a fetch that belongs to the shown time
        // can't blur the comparison.
        const int trailsWhileShown = h.trailFetches;
        // 180 s would be twelve age ticks and three trail loads if the timers still ran. Both
        // counts must stand still.
        h.clock.advance(180s);
        settlePostedWork();
        QCOMPARE(h.screen->ageTick(), 1);
        QCOMPARE(h.trailFetches, trailsWhileShown);

        // The return loads the trail once at once, then on its 60 s timer.
        h.screen->setTickerEnabled(true);
        settlePostedWork();
        QCOMPARE(h.trailFetches, trailsWhileShown + 1);
        for (const QString& name : periodic)
            QVERIFY2(h.screen->runningTimers().contains(name), qPrintable(name));
        h.clock.advance(60s);
        settlePostedWork();
        QCOMPARE(h.trailFetches, trailsWhileShown + 2);
        // The 60 s since the return add four ticks of 15 s to the one from before: 1 + 4 = 5. The
        // 180 s spent hidden are not made up for.
        QCOMPARE(h.screen->ageTick(), 5);
    }

    void theStatisticsRefreshFollowsItsTwoMinuteTimer()
    {
        ScreenHarness h;
        h.start();
        h.show();
        int refreshes = 0;
        connect(h.screen.get(), &LiveMapScreenState::statsRefreshRequested, this, [&](bool force) {
            // A refresh by the timer is not forced. QVERIFY in a lambda leaves just the lambda, so
            // a forced one would be reported as a failure and also go uncounted.
            QVERIFY(!force);
            ++refreshes;
        });
        // 119 s and then 1 s meet the two minutes from both sides, so a period that is a little
        // short fails as well as one that is too long.
        h.clock.advance(119s);
        QCOMPARE(refreshes, 0);
        h.clock.advance(1s);
        QCOMPARE(refreshes, 1);
        h.setApp(Qt::ApplicationHidden, false);
        // 600 s would give five more refreshes if hiding the application did not stop the timer.
        h.clock.advance(600s);
        QCOMPARE(refreshes, 1);
    }

    void losingTheFocusKeepsTheMapLive()
    {
        ScreenHarness h;
        h.start();
        h.show();
        const int reads = h.client.fleetReads;
        FakeLiveSocket* socket = h.client.lastSocket();
        QVERIFY(socket);
        // An inactive application has lost the focus but may still be in full view, so the screen
        // must stay live: it keeps the same socket and the age goes on, with 30 s giving two
        // ticks.
        h.setApp(Qt::ApplicationInactive);
        QCOMPARE(h.lifecycle.state(), AppLifecycle::State::inactive);
        QVERIFY(h.screen->active());
        QVERIFY(h.screen->data().isRunning());
        QVERIFY(!socket->closed);
        h.clock.advance(30s);
        QCOMPARE(h.screen->ageTick(), 2);
        h.setApp(Qt::ApplicationActive);
        settlePostedWork();
        // The screen was not paused, so getting the focus back must cause neither a new read nor a
        // second socket.
        QCOMPARE(h.client.fleetReads, reads);
        QCOMPARE(h.client.socketOpens, 1);
    }

    void backgroundPausesAndTheReturnRefreshesOnce_data()
    {
        QTest::addColumn<int>("application");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("minimised");
        // Each row has a single reason to pause: the window hidden, the window minimised, or one
        // of two application states. Any of these is enough by itself.
        QTest::newRow("window hidden") << int(Qt::ApplicationActive) << false << false;
        QTest::newRow("window minimised") << int(Qt::ApplicationActive) << true << true;
        QTest::newRow("app hidden by the system") << int(Qt::ApplicationHidden) << true << false;
        QTest::newRow("app suspended") << int(Qt::ApplicationSuspended) << true << false;
    }

    void backgroundPausesAndTheReturnRefreshesOnce()
    {
        QFETCH(int, application);
        QFETCH(bool, shown);
        QFETCH(bool, minimised);
        ScreenHarness h;
        h.start();
        h.show();
        FakeLiveSocket* socket = h.client.lastSocket();
        QVERIFY(socket);
        h.setApp(Qt::ApplicationState(application), shown, minimised);
        QVERIFY(!h.screen->active());
        QVERIFY(socket->closed);
        QVERIFY(h.screen->runningTimers().isEmpty());
        h.clock.advance(120s);
        settlePostedWork();
        // 120 s would have been eight age ticks.
        QCOMPARE(h.screen->ageTick(), 0);
        // Taken after the pause, so the check below allows one read for the return and no more.
        const int reads = h.client.fleetReads;
        h.setApp(Qt::ApplicationActive);
        QVERIFY(waitUntil([&] { return !h.screen->data().loading(); }));
        settlePostedWork();
        QVERIFY(h.screen->active());
        QCOMPARE(h.client.fleetReads, reads + 1);
        // The old socket was closed by the pause, so the return opens a second one and does not
        // use the first again.
        QCOMPARE(h.client.socketOpens, 2);
        QVERIFY(h.screen->runningTimers().contains(QStringLiteral("age")));
    }

    void choosingAClientShowsItsWholeFleet_data()
    {
        QTest::addColumn<bool>("superuser");
        QTest::addColumn<bool>("assetSet");
        QTest::addColumn<bool>("chosen");
        // Choosing a client needs a superuser and a screen not bound to a set of assets. The other
        // two rows each miss one of these.
        QTest::newRow("a superuser on the favourites") << true << false << true;
        QTest::newRow("an account of two clients") << false << false << false;
        QTest::newRow("a superuser's asset set") << true << true << false;
    }

    void choosingAClientShowsItsWholeFleet()
    {
        QFETCH(bool, superuser);
        QFETCH(bool, assetSet);
        QFETCH(bool, chosen);
        ScreenHarness h;
        const QList<LiveMapClient> clients{{QStringLiteral("5"), QStringLiteral("Five")},
                                           {QStringLiteral("6"), QStringLiteral("Six")}};
        h.client.standingBootstrap = screenBootstrap(superuser, clients);
        // Queues the answer to the selection of client 6. In the rows where choosing is refused it
        // is not taken, which the empty selectedClients confirms.
        h.client.selections.push_back(
            FakeControllerClient::value(screenBootstrap(superuser, clients, QStringLiteral("6"))));
        h.client.standingFleet =
            QList<LiveMapAsset>{screenAsset(QStringLiteral("61"), h.clock.nowMs()),
                                screenAsset(QStringLiteral("62"), h.clock.nowMs(), -27.5, 153.1)};
        if (assetSet) {
            h.inputs.assetIds = QStringList{QStringLiteral("61")};
            h.client.assetReader = [&h](const MapFavouriteRef& ref) {
                return screenAsset(ref.assetId(), h.clock.nowMs());
            };
        }
        h.start();
        h.show();
        QVERIFY2(h.screen->data().assetIds().has_value() == assetSet, "asset set");
        QCOMPARE(h.screen->canChooseClient(), chosen);
        // Puts a category filter, a selection and selection-only mode in place, so there is
        // something to clear. Left over, they could hide part of the new client's fleet.
        h.screen->changeFleetFilters([](LiveMapScreenFilters& f, LiveMapScreenSelection& s) {
            f.categoryFilterId = QStringLiteral("category:3");
            s.selection = {QStringLiteral("61")};
            s.selectionOnly = true;
        });
        // The token records the filter generation before the choice. Once it is no longer current,
        // work begun for the old filters can be recognised as out of date.
        const Generation::Token search = h.screen->filters().fleetFilterGeneration.current();
        run(h.screen->chooseClient(QStringLiteral("6")));
        settlePostedWork();
        if (!chosen) {
            // A refused choice must be without any effect: no request goes out and the filters
            // stay as they were.
            QVERIFY(h.client.selectedClients.isEmpty());
            QCOMPARE(h.screen->filters().categoryFilterId, std::optional<QString>(QStringLiteral("category:3")));
            return;
        }
        QCOMPARE(h.client.selectedClients, QStringList{QStringLiteral("6")});
        // The favourites scope had paused the fleet; the chosen client's fleet is read and live.
        QVERIFY(!h.screen->favourites().favouritesOnly);
        QVERIFY(!h.screen->data().needsClientSelection());
        QVERIFY(waitUntil([&] { return h.screen->data().assets().size() == 2 && h.screen->data().connected(); }));
        QVERIFY(!h.screen->filters().categoryFilterId);
        QVERIFY(h.screen->selection().selection.isEmpty());
        QVERIFY(!h.screen->selection().selectionOnly);
        QVERIFY(!search.isCurrent());
        // Both assets are offered, which shows that the cleared filters have reached the list and
        // not just the filter state.
        QCOMPARE(h.screen->filteredCandidates().size(), 2);
    }

    void twoSignInFailuresReportTheSessionOnce()
    {
        ScreenHarness h;
        // The standing fleet is removed, so that the reads meet the queued failures and can't be
        // answered by it.
        h.client.standingFleet.reset();
        const LiveMapException signedOut(QStringLiteral("Your session has expired. Sign in again."),
                                         {.statusCode = 401, .needsSignIn = true});
        // Two failures are queued: one for the first time the tab is shown and one for the read
        // when it is shown again.
        h.client.fleets.push_back(FakeControllerClient::failing<QList<LiveMapAsset>>(signedOut));
        h.client.fleets.push_back(FakeControllerClient::failing<QList<LiveMapAsset>>(signedOut));
        h.start();
        h.screen->setTickerEnabled(true);
        QVERIFY(waitUntil([&] { return h.screen->data().needsSignIn(); }));
        h.frame();
        QCOMPARE(h.sessionExpiredCalls, 1);
        // Hiding and showing the tab makes the screen try again. The second failure must not
        // report the expired session a second time, so the count stays at 1.
        h.screen->setTickerEnabled(false);
        h.screen->setTickerEnabled(true);
        settlePostedWork();
        h.frame();
        QCOMPARE(h.sessionExpiredCalls, 1);
    }

    void theDisplayClaimFollowsActivity()
    {
        ScreenHarness h;
        h.start();
        h.show();
        h.screen->setKeepAwake(true);
        settlePostedWork();
        // The calls are compared as a whole list, so a claim made twice or a release too many
        // fails the test as surely as a missing one.
        QCOMPARE(h.keepAwakeHost.calls, QList<bool>{true});
        h.screen->setTickerEnabled(false);
        settlePostedWork();
        QCOMPARE(h.keepAwakeHost.calls, (QList<bool>{true, false}));
        // Hiding the tab gives up the claim but leaves the user's switch on. That is how the claim
        // comes back by itself when the tab is shown again.
        QVERIFY(h.screen->tools().keepAwake);
        h.screen->setTickerEnabled(true);
        settlePostedWork();
        QCOMPARE(h.keepAwakeHost.calls, (QList<bool>{true, false, true}));
        // Releasing the screen must give up the claim too, or the display would stay awake with no
        // map left to show.
        h.screen->release();
        settlePostedWork();
        QCOMPARE(h.keepAwakeHost.calls, (QList<bool>{true, false, true, false}));
        QVERIFY(!h.keepAwake.awake());
    }

    void aRefusedDisplayClaimTurnsTheSwitchOff_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        // Kinds 0 to 3 pick the exception the fake host throws. Only the platform error that has a
        // message of its own passes it on to the user.
        QTest::newRow("no such call") << 0
                                      << QStringLiteral("Keeping the display awake is unavailable on this device.");
        QTest::newRow("platform error with a message") << 1 << QStringLiteral("The screen saver refused.");
        QTest::newRow("platform error without a message")
            << 2 << QStringLiteral("Could not change the display setting.");
        QTest::newRow("another failure") << 3 << QStringLiteral("Could not change the display setting.");
    }

    void aRefusedDisplayClaimTurnsTheSwitchOff()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        ScreenHarness h;
        // The host fails when called, so the error comes out of the claim itself and the screen
        // has to turn it into a message.
        h.keepAwakeHost.failure = [kind] {
            if (kind == 0)
                throw MapKeepAwakeUnavailable();
            if (kind == 1)
                throw MapKeepAwakePlatformError(QStringLiteral("The screen saver refused."));
            if (kind == 2)
                throw MapKeepAwakePlatformError(std::nullopt);
            // An exception of no special kind. Its text is technical and must not reach the user,
            // who gets the general message.
            throw std::runtime_error("bus gone");
        };
        h.start();
        h.show();
        h.screen->setKeepAwake(true);
        settlePostedWork();
        QVERIFY(!h.screen->tools().keepAwake);
        QCOMPARE(h.screen->keepAwakeError(), message);
        // Shows that the claim was really tried before the switch went off. value(0) gives false
        // on an empty list, so a missing call fails the check and does not break the test run.
        QCOMPARE(h.keepAwakeHost.calls.value(0), true);
        QVERIFY(!h.keepAwake.awake());
    }

    void blinkingRunsOnlyWhileWantedAndShownAndRestsVisible()
    {
        ScreenHarness h;
        h.client.standingFleet = QList<LiveMapAsset>{
            screenAsset(QStringLiteral("1"), h.clock.nowMs(), -27.4, 153.0, Json{{"status", "normal"}})};
        h.start();
        h.show();
        QVERIFY(!h.screen->runningTimers().contains(QStringLiteral("blink")));
        // The shown asset starts to flash, as the fleet read again on the return says too.
        h.client.lastSocket()->send(Json{{"1", {{"status", "active"}}}});
        (*h.client.standingFleet)[0] = h.client.standingFleet->first().merge(Json{{"status", "active"}});
        // The phase starts visible and changes every 500 ms, so it reads off, on, off at 500, 1000
        // and 1500 ms.
        h.clock.advance(500ms);
        QVERIFY(!h.screen->blinkOn());
        h.clock.advance(500ms);
        QVERIFY(h.screen->blinkOn());
        h.clock.advance(500ms);
        QVERIFY(!h.screen->blinkOn());
        h.screen->setTickerEnabled(false);
        settlePostedWork();
        QVERIFY(!h.screen->runningTimers().contains(QStringLiteral("blink")));
        // The tab was hidden in the off phase. The phase must return to visible, or the asset
        // would stay missing from the map while nothing blinks.
        QVERIFY(h.screen->blinkOn());
        h.screen->setTickerEnabled(true);
        h.clock.advance(500ms);
        QVERIFY(!h.screen->blinkOn());
        // Here too the flash ends in the off phase, so stopping the timer has to bring the asset
        // back into view.
        h.client.lastSocket()->send(Json{{"1", {{"status", "normal"}}}});
        settlePostedWork();
        QVERIFY(h.screen->blinkOn());
        QVERIFY(!h.screen->runningTimers().contains(QStringLiteral("blink")));
    }

    // The screen asks for blinking itself: while an asset it shows, or the selected one, flashes.
    void blinkingFollowsWhatTheScreenShows_data()
    {
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<qint64>("receivedAgoMs");
        QTest::addColumn<QStringList>("statusFilter");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("blinks");
        // By their place in the list, asset 1 flashes and asset 2 does not, which is what the
        // selected ids "1" and "2" in the rows refer to.
        const QStringList flashingAndSolid{QStringLiteral("active"), QStringLiteral("normal")};
        const QStringList solid{QStringLiteral("normal")};
        QTest::newRow("nothing flashes") << QStringList{QStringLiteral("normal"), QStringLiteral("service_due")}
                                         << qint64(0) << QStringList() << QString() << false;
        QTest::newRow("a shown asset flashes") << flashingAndSolid << qint64(0) << QStringList() << QString() << true;
        QTest::newRow("the flashing asset filtered out by status")
            << flashingAndSolid << qint64(0) << solid << QString() << false;
        // The filter hides asset 1 from the list, but it is selected, and that alone keeps the
        // blinking on. With asset 2 selected, as in the next row, nothing on show flashes.
        QTest::newRow("the selected asset flashes while filtered out")
            << flashingAndSolid << qint64(0) << solid << QStringLiteral("1") << true;
        QTest::newRow("a solid asset selected, the flashing one filtered out")
            << flashingAndSolid << qint64(0) << solid << QStringLiteral("2") << false;
        // A stale trip is shown as normal: its effective status does not flash.
        QTest::newRow("a stale trip") << flashingAndSolid << LiveMapAsset::staleAfterMs + 60'000 << QStringList()
                                      << QString() << false;
    }

    void blinkingFollowsWhatTheScreenShows()
    {
        QFETCH(QStringList, statuses);
        QFETCH(qint64, receivedAgoMs);
        QFETCH(QStringList, statusFilter);
        QFETCH(QString, selected);
        QFETCH(bool, blinks);
        ScreenHarness h;
        QList<LiveMapAsset> fleet;
        // Ids count from 1, and each asset lies 0.01 degrees south of the one before, so no two
        // share a place. The age of the data is set by moving the time of receipt back.
        for (qsizetype n = 0; n < statuses.size(); ++n)
            fleet.append(screenAsset(QString::number(n + 1), h.clock.nowMs() - receivedAgoMs, -27.4 - 0.01 * n, 153.0,
                                     Json{{"status", statuses[n].toStdString()}}));
        h.client.standingFleet = fleet;
        h.start();
        h.show();
        if (!statusFilter.isEmpty())
            h.screen->setStatusFilter(QSet<QString>(statusFilter.begin(), statusFilter.end()));
        if (!selected.isEmpty())
            h.screen->select(selected);
        settlePostedWork();
        QCOMPARE(h.screen->runningTimers().contains(QStringLiteral("blink")), blinks);
        h.clock.advance(LiveMapScreenState::blinkInterval);
        // After one interval a blinking screen is in its off phase, while one that does not blink
        // is still visible. So blinkOn() has to be the opposite of the expected value.
        QCOMPARE(h.screen->blinkOn(), !blinks);
        // Hidden, nothing blinks and the phase rests visible; shown again, it blinks as before.
        h.screen->setTickerEnabled(false);
        settlePostedWork();
        QVERIFY(!h.screen->runningTimers().contains(QStringLiteral("blink")));
        QVERIFY(h.screen->blinkOn());
        // A further interval while hidden shows that the phase really rests, and was not just
        // caught in its visible half.
        h.clock.advance(LiveMapScreenState::blinkInterval);
        QVERIFY(h.screen->blinkOn());
        h.screen->setTickerEnabled(true);
        settlePostedWork();
        QCOMPARE(h.screen->runningTimers().contains(QStringLiteral("blink")), blinks);
    }

    // A stream message that ends the only flash stops the timer; one that starts a flash starts it.
    void aStreamMessageTurnsBlinkingOnAndOff()
    {
        ScreenHarness h;
        h.client.standingFleet =
            QList<LiveMapAsset>{screenAsset(QStringLiteral("1"), h.clock.nowMs(), -27.4, 153.0,
                                            Json{{"status", "normal"}})};
        h.start();
        h.show();
        QVERIFY(!h.screen->runningTimers().contains(QStringLiteral("blink")));
        FakeLiveSocket* socket = h.client.lastSocket();
        QVERIFY(socket);
        socket->send(Json{{"1", {{"status", "immobilised"}}}});
        // The first message is told as soon as posted work runs, with no move of the clock.
        settlePostedWork();
        QVERIFY(h.screen->runningTimers().contains(QStringLiteral("blink")));
        socket->send(Json{{"1", {{"status", "normal"}}}});
        // Messages close together are told in one notice.
        h.clock.advance(LiveMapController::liveNotifyInterval);
        settlePostedWork();
        QVERIFY(!h.screen->runningTimers().contains(QStringLiteral("blink")));
    }

    void aTileFailureShowsAfterTheFrameOnce()
    {
        ScreenHarness h;
        h.start();
        h.show();
        int changes = 0;
        connect(h.screen.get(), &LiveMapScreenState::changed, this, [&] { ++changes; });
        // Two failures before one frame, as when several tiles fail together, must lead to a
        // single change.
        h.screen->reportTileFailure();
        h.screen->reportTileFailure();
        settlePostedWork();
        // Running posted work is not enough: the notice waits for the frame.
        QVERIFY(!h.screen->tileFailureShown());
        h.frame();
        QVERIFY(h.screen->tileFailureShown());
        QCOMPARE(changes, 1);
        // The failure is already on show, so a later report has nothing to change and sends no
        // signal.
        h.screen->reportTileFailure();
        h.frame();
        QCOMPARE(changes, 1);
    }

    void aSelectedAssetThatLeavesTheSetClosesItsDetails()
    {
        ScreenHarness h;
        h.start();
        h.show();
        h.screen->select(QStringLiteral("2"));
        QCOMPARE(h.screen->selection().selectedId, QStringLiteral("2"));
        // The generation is kept to see that it moves on. Work on immobilisation begun for asset 2
        // must not be taken as current once its details have closed.
        const quint64 immobilisation = h.screen->selection().immobilisationGeneration.value();
        // The next read returns a fleet without asset 2, the selected one.
        h.client.standingFleet = QList<LiveMapAsset>{screenAsset(QStringLiteral("1"), h.clock.nowMs())};
        run(h.screen->data().refresh());
        settlePostedWork();
        QVERIFY(!h.screen->selection().selectedId);
        QVERIFY(h.screen->selection().immobilisationGeneration.value() > immobilisation);
    }

    void releaseSavesAPendingChangeOnceReleasesTheClaimAndClosesTheClient()
    {
        ScreenHarness h;
        h.start();
        h.show();
        h.screen->mapLaidOut();
        h.frame();
        h.screen->setKeepAwake(true);
        // The move leaves a save waiting on its timer. The clock is not moved after this, so the
        // timer can't fire and the saved zoom of 11 has to come from release().
        h.screen->cameraMoved(-33.9, 151.2, 11, true);
        settlePostedWork();
        QVERIFY(h.screen->runningTimers().contains(QStringLiteral("save")));
        h.screen->release();
        QVERIFY(waitUntil([&] { return h.remembered().has_value(); }));
        QCOMPARE(h.remembered()->fields().zoom, std::optional<double>(11));
        QCOMPARE(h.apiCloses, 1);
        settlePostedWork();
        QVERIFY(!h.keepAwake.awake());
        QVERIFY(h.screen->runningTimers().isEmpty());
        h.screen.reset();
        // release() has closed the client already, and destroying the screen afterwards must not
        // close it again.
        QCOMPARE(h.apiCloses, 1);
    }
};

std::unique_ptr<QObject> makeLiveMapScreenLifecycleTest()
{
    return std::make_unique<LiveMapScreenLifecycleTest>();
}

} // namespace vantorel::testing

#include "test_screen_lifecycle.moc"
