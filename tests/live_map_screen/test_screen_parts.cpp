/*
 * Checks which parts of the live map screen send a change signal for one given change, and that
 * the age tick sends none of them. The table-driven test settles the screen, attaches its signal
 * spies, makes a single change, lets the posted work run and compares the names that fired. That
 * order carries the test: spies made earlier would count the notices of the setup, and a
 * comparison made before the posted work ran could miss late ones.
 */
#include "screen_harness.h"

#include "live_map/client/live_map_controller.h"
#include "support/settle_posted_work.h"

#include <QSignalSpy>
#include <QTest>

#include <map>

namespace vantorel::testing {

namespace {

// Counts each part's notices (and the screen's own changed()) from the moment it is made.
struct PartNotices
{
    explicit PartNotices(LiveMapScreenState& screen)
    {
        // The fleet part is watched twice, once for each of its two signals, so a trail notice
        // shows up under a name of its own and would fail a row that lists only "fleet".
        add("scope", &screen.scope(), &LiveMapScreenScope::changed);
        add("favourites", &screen.favourites(), &LiveMapScreenFavourites::changed);
        add("view", &screen.view(), &LiveMapScreenView::changed);
        add("filters", &screen.filters(), &LiveMapScreenFilters::changed);
        add("selection", &screen.selection(), &LiveMapScreenSelection::changed);
        add("tools", &screen.tools(), &LiveMapScreenTools::changed);
        add("fleet", &screen.fleet(), &LiveMapScreenFleet::changed);
        add("trail", &screen.fleet(), &LiveMapScreenFleet::trailChanged);
        add("watchlist", &screen.watchlist(), &LiveMapScreenWatchlist::changed);
        add("screen", &screen, &LiveMapScreenState::changed);
    }

    // A template because each part is a different class with its own signal type. The name is the
    // map's key and emplace keeps an existing entry, so a second spy under a used name would be
    // dropped.
    template<typename Part, typename Signal>
    void add(const char* name, const Part* part, Signal signal)
    {
        spies.emplace(QString::fromLatin1(name), std::make_unique<QSignalSpy>(part, signal));
    }

    // The names that notified, in order of name.
    QStringList notified() const
    {
        // The map iterates in key order, not in the order of the notices. The expected lists must
        // therefore be alphabetical ("filters" before "fleet"), and a signal that fires several
        // times still gives one name.
        QStringList names;
        for (const auto& [name, spy] : spies)
            if (spy->count() > 0)
                names.append(name);
        return names;
    }

    std::map<QString, std::unique_ptr<QSignalSpy>> spies;
};

} // namespace

enum class ScreenPartChange { searchText, mapMenu, density, statusFilter, select, liveMessage, sameSearchText };

} // namespace vantorel::testing

// Lets the enum travel through the test table as a QVariant. The macro has to stand at global
// scope, which is why the namespace is closed before it and opened again after it.
Q_DECLARE_METATYPE(vantorel::testing::ScreenPartChange)

namespace vantorel::testing {

class LiveMapScreenPartsTest : public QObject
{
    Q_OBJECT

private slots:
    void aChangeNotifiesOnlyThePartsItMoves_data()
    {
        QTest::addColumn<ScreenPartChange>("change");
        QTest::addColumn<QStringList>("notified");
        // A fleet filter builds the candidates again (the fleet part) and counts as a view change.
        QTest::newRow("a search text") << ScreenPartChange::searchText
                                       << QStringList{"filters", "fleet", "screen", "view"};
        QTest::newRow("a status filter") << ScreenPartChange::statusFilter
                                         << QStringList{"filters", "fleet", "screen", "view"};
        QTest::newRow("the map menu") << ScreenPartChange::mapMenu << QStringList{"screen", "tools"};
        QTest::newRow("the density") << ScreenPartChange::density << QStringList{"screen", "view"};
        QTest::newRow("a selected asset") << ScreenPartChange::select << QStringList{"screen", "selection", "view"};
        // The live data is the screen's own: only the candidates' build moves.
        QTest::newRow("a live message") << ScreenPartChange::liveMessage << QStringList{"fleet", "screen"};
        // The setup leaves the search empty, so setting an empty text again changes nothing and no
        // part may notify, not even the screen.
        QTest::newRow("the same search text") << ScreenPartChange::sameSearchText << QStringList{};
    }

    void aChangeNotifiesOnlyThePartsItMoves()
    {
        QFETCH(ScreenPartChange, change);
        QFETCH(QStringList, notified);
        ScreenHarness h;
        h.client.standingFleet = QList<LiveMapAsset>{screenAsset(QStringLiteral("1"), h.clock.nowMs()),
                                                     screenAsset(QStringLiteral("2"), h.clock.nowMs(), -27.5)};
        h.start();
        h.show();
        // The search is set and cleared again, so that each row starts with an empty one; the
        // settling below uses up the notices of both calls.
        h.screen->setSearchText(QStringLiteral("1"));
        h.screen->setSearchText(QString());
        settlePostedWork();
        const PartNotices notices(*h.screen);
        switch (change) {
        case ScreenPartChange::searchText:
            h.screen->setSearchText(QStringLiteral("2"));
            break;
        case ScreenPartChange::sameSearchText:
            h.screen->setSearchText(QString());
            break;
        case ScreenPartChange::statusFilter:
            h.screen->setStatusFilter({QStringLiteral("active")});
            break;
        case ScreenPartChange::mapMenu:
            h.screen->setMapMenuOpen(true);
            break;
        case ScreenPartChange::density:
            h.screen->setDensity(QStringLiteral("comfortable"));
            break;
        case ScreenPartChange::select:
            h.screen->select(QStringLiteral("2"));
            break;
        case ScreenPartChange::liveMessage: {
            FakeLiveSocket* socket = h.client.lastSocket();
            QVERIFY(socket);
            socket->send(Json{{"1", {{"name", "Asset one"}}}});
            // Moves the fake clock by the controller's notify interval, so that the message's
            // notice falls due within this test without real waiting.
            h.clock.advance(LiveMapController::liveNotifyInterval);
            break;
        }
        }
        settlePostedWork();
        QCOMPARE(notices.notified(), notified);
    }

    void theAgeTickAndTheBlinkAreTheToolsOwnSignals()
    {
        ScreenHarness h;
        h.start();
        h.show();
        const PartNotices notices(*h.screen);
        // PartNotices does not watch this signal, so it needs its own spy.
        QSignalSpy ticks(&h.screen->tools(), &LiveMapScreenTools::ageTickChanged);
        h.clock.advance(LiveMapScreenState::ageInterval);
        settlePostedWork();
        // One interval gives exactly one tick. The counter lives in the tools part, yet that
        // part's changed() stays silent, so a listener to changed() alone does not learn of the
        // tick.
        QCOMPARE(ticks.count(), 1);
        QCOMPARE(h.screen->tools().ageTick, 1);
        QCOMPARE(notices.notified(), QStringList());
    }
};

std::unique_ptr<QObject> makeLiveMapScreenPartsTest()
{
    return std::make_unique<LiveMapScreenPartsTest>();
}

} // namespace vantorel::testing

#include "test_screen_parts.moc"
