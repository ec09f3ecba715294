/*
 * Checks the state behind the recent movement menu: the texts its button shows and which menu
 * choices reach the owner. Minutes, loading, error and points are set first, and the texts are
 * worked out from their combination. Each opening has its own generation number, and a choice
 * counts only if it carries the number of the latest opening. Disabling, cancelling and disposing
 * end an opening, so the tests keep an old number and send choices late to see them dropped.
 */
#include "details_tests.h"

#include "live_map/details/recent_movement_menu.h"

#include <QSignalSpy>
#include <QTest>

namespace vantorel::testing {

class RecentMovementMenuTest : public QObject
{
    Q_OBJECT

private slots:
    void faceAndTexts_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("points");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("semantic");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("refresh");
        // Minutes of 0 mean off, and that overrides the error: no badge, no failure and no
        // refresh.
        QTest::newRow("off with an error set is not failed")
            << 0 << false << "Could not load" << false << false << ""
            << "Recent movement: Off"
            << ""
            << "Choose a time window to show recent movement." << false;
        QTest::newRow("30 without points") << 30 << false << "" << false << false << "30m"
                                           << "Recent movement: Last 30 minutes"
                                           << "No GPS movement"
                                           << "No movement with GPS positions in the last 30 minutes." << true;
        // The error counts only if something other than spaces is in it, so this row reads as a
        // normal window with points.
        QTest::newRow("15 with an error of spaces is not failed") << 15 << false << "   " << true << false << "15m"
                                                                  << "Recent movement: Last 15 minutes"
                                                                  << ""
                                                                  << "Last 15 minutes · updates each minute" << true;
        // Loading decides the texts here and also turns refresh off, so a second load cannot be
        // started on top of the first.
        QTest::newRow("15 with spaces while loading") << 15 << true << "  " << false << false << "15m"
                                                      << "Recent movement: Last 15 minutes"
                                                      << "Loading"
                                                      << "Loading recent movement…" << false;
        // The spaces around the message are ignored when deciding whether there is an error, but
        // they are kept in the text shown.
        QTest::newRow("60 failed shows the error unchanged")
            << 60 << false << " Could not load recent movement. " << false << true << "60m"
            << "Recent movement: Last 60 minutes"
            << "Could not load. Open to retry."
            << " Could not load recent movement. " << true;
    }
    void faceAndTexts()
    {
        QFETCH(int, minutes);
        QFETCH(bool, loading);
        QFETCH(QString, error);
        QFETCH(bool, points);
        RecentMovementMenuState state;
        state.setMinutes(minutes);
        state.setLoading(loading);
        state.setError(error);
        state.setHasPoints(points);
        // The expected values are read by column name, so only the four inputs are fetched above.
        QTEST(state.failed(), "failed");
        QTEST(state.badgeText(), "badge");
        QTEST(state.tooltip(), "tooltip");
        QTEST(state.semanticValue(), "semantic");
        QTEST(state.statusText(), "status");
        QTEST(state.refreshEnabled(), "refresh");
    }

    void entriesTickTheChosenWindow()
    {
        RecentMovementMenuState state;
        state.setMinutes(30);
        // openMenu both starts a new generation and returns the entries, which are ticked
        // according to the minutes set before it.
        const QVariantList entries = state.openMenu();
        QStringList labels, keys;
        QList<bool> ticked;
        // Gathers each property into its own list, so that one comparison covers the number of
        // entries and their order as well.
        for (const QVariant& entry : entries) {
            const QVariantMap map = entry.toMap();
            labels.append(map.value(QStringLiteral("label")).toString());
            keys.append(map.value(QStringLiteral("key")).toString());
            ticked.append(map.value(QStringLiteral("ticked")).toBool());
        }
        QCOMPARE(labels, (QStringList{"Off", "Last 15 minutes", "Last 30 minutes", "Last 60 minutes"}));
        QCOMPARE(keys,
                 (QStringList{"recent-movement-option-0", "recent-movement-option-15", "recent-movement-option-30",
                              "recent-movement-option-60"}));
        // Exactly one entry is ticked: 30 is the third of Off, 15, 30 and 60.
        QCOMPARE(ticked, (QList<bool>{false, false, true, false}));
    }

    void choicesReachTheOwnerOnlyFromTheCurrentMenu()
    {
        RecentMovementMenuState state;
        QList<int> chosen;
        int retries = 0;
        state.setOnSelected([&](int m) { chosen.append(m); });
        state.setOnRetry([&] { ++retries; });
        // A window is chosen first because refresh is disabled while the minutes are 0, and the
        // retry below needs it.
        state.setMinutes(30);
        state.openMenu();
        // Kept from the first opening, to be used once more after the menu has been opened again.
        const int first = state.generation();
        // The ticked entry again still reports.
        state.choose(first, 30);
        QCOMPARE(chosen, QList<int>{30});
        state.openMenu();
        // A menu built before the latest opening does nothing.
        state.choose(first, 60);
        QCOMPARE(chosen, QList<int>{30});
        // The value -1 stands for refresh and not for a window, so it calls the retry callback and
        // leaves chosen alone.
        state.choose(state.generation(), -1);
        QCOMPARE(retries, 1);
        // Refresh while a load runs does nothing.
        state.setLoading(true);
        state.openMenu();
        // The generation is current here, so only the running load can be what stops the retry.
        state.choose(state.generation(), -1);
        QCOMPARE(retries, 1);
    }

    void aDisabledButtonClosesItsMenuAndIgnoresLateChoices()
    {
        RecentMovementMenuState state;
        QList<int> chosen;
        state.setOnSelected([&](int m) { chosen.append(m); });
        QSignalSpy close(&state, &RecentMovementMenuState::closeMenuRequested);
        state.openMenu();
        // The number of the opening that is about to be closed, for the two late choices below.
        const int opened = state.generation();
        state.setEnabled(false);
        // Disabling asks the view to close the menu once, and the state already counts it as
        // closed.
        QCOMPARE(close.count(), 1);
        QVERIFY(!state.menuOpen());
        state.choose(opened, 30);
        state.setEnabled(true);
        // Enabling the button again does not revive the old opening, so its number stays
        // worthless.
        state.choose(opened, 30);
        QVERIFY(chosen.isEmpty());
        // Disabling with no menu open asks nothing to close.
        state.setEnabled(false);
        QCOMPARE(close.count(), 1);
    }

    void removalClosesTheMenuAndDropsTheCallbacks()
    {
        auto state = std::make_unique<RecentMovementMenuState>();
        int retries = 0;
        state->setOnRetry([&] { ++retries; });
        // With a window set and no load running, refresh would be accepted, so dispose alone must
        // be what silences it.
        state->setMinutes(15);
        state->openMenu();
        const int opened = state->generation();
        QSignalSpy close(state.get(), &RecentMovementMenuState::closeMenuRequested);
        // Dispose ends the menu but does not delete the object, which is why a late choice can
        // still be sent to it.
        state->dispose();
        QCOMPARE(close.count(), 1);
        state->choose(opened, -1);
        QCOMPARE(retries, 0);
    }

    void cancellingLeavesNothingToClose()
    {
        RecentMovementMenuState state;
        QSignalSpy close(&state, &RecentMovementMenuState::closeMenuRequested);
        state.openMenu();
        // The view reports that the menu has already gone, so disabling afterwards has nothing to
        // close and emits no request.
        state.menuCancelled();
        state.setEnabled(false);
        QCOMPARE(close.count(), 0);
    }
};

std::unique_ptr<QObject> makeRecentMovementMenuTest()
{
    // Hands the test to the caller as a QObject it owns, since the class itself is not declared in
    // any header included here.
    return std::make_unique<RecentMovementMenuTest>();
}

} // namespace vantorel::testing

#include "test_recent_movement_menu.moc"
