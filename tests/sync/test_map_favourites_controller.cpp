/*
 * Drives the favourites controller with a fake clock and a scripted platform, so polling, failures
 * and late replies are tested without a network or real waiting. A test queues answers, sets
 * references, starts the controller and advances the clock; the number of recorded reads shows
 * whether a request went out. Answers are used in the order they were queued. Replies arrive
 * through coroutines, so checks after an advance often use the QTRY macros, which let the event
 * loop run.
 */
#include "sync_tests.h"

#include "core/one_shot.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/sync/map_favourites_controller.h"
#include "live_map/task_runner.h"
#include "support/core/fake_clock.h"

#include <QSignalSpy>
#include <QTest>

#include <deque>
#include <functional>
#include <optional>

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using testing::run;
using testing::start;

QString isoAt(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Goes through the JSON parser, so the asset is built from platform-style data. The receive time
// matters most here, because the status ages by it.
LiveMapAsset assetAt(const QString& id, qint64 receivedMs)
{
    const Json data{
        {"name", "Asset " + id.toStdString()},
        {"status", "active"},
        {"location", {{"latitude", -27.4}, {"longitude", 153.0}, {"receive_time", isoAt(receivedMs).toStdString()}}}};
    return LiveMapAsset::fromJson(id, data);
}

// Without a client the reference is in the account scope, so its key starts with "account:".
MapFavouriteRef ref(const char* asset, std::optional<QString> client = std::nullopt)
{
    return MapFavouriteRef(QString::fromLatin1(asset), std::move(client));
}

// The platform's favourites read, scripted: each fetch takes the next answer, which may wait
// for a gate the test opens.
struct FakeFavourites
{
    struct Answer
    {
        // Called only once the gate is open; it either returns a snapshot or throws, so one type
        // serves both successes and failures.
        std::function<MapFavouritesSnapshot()> make;
        std::optional<OneShot<>> gate;
    };
    std::deque<Answer> answers;
    // The references of each fetch, added before an answer is taken, so failed requests count as
    // well.
    QList<QList<MapFavouriteRef>> reads;

    MapFavouritesController::Fetch fetch()
    {
        // Captures this, so the fake must outlive the controller that holds the callback.
        return [this](QList<MapFavouriteRef> refs) -> QCoro::Task<MapFavouritesSnapshot> {
            reads.append(refs);
            if (answers.empty())
                throw std::logic_error("no favourites answer queued");
            // The answer leaves the queue before any wait, so a second fetch that starts while the
            // first is held at its gate gets the next answer.
            Answer answer = answers.front();
            answers.pop_front();
            if (answer.gate) {
                const OneShot<> gate = *answer.gate;
                co_await gate;
            }
            co_return answer.make();
        };
    }

    void answer(MapFavouritesSnapshot snapshot)
    {
        answers.push_back({[snapshot] { return snapshot; }, std::nullopt});
    }
    // A template so that the error is thrown with its own type; the controller treats a
    // LiveMapException differently from other exceptions.
    template <typename E>
    void fail(E error)
    {
        answers.push_back({[error]() -> MapFavouritesSnapshot { throw error; }, std::nullopt});
    }
};

class FavouritesControllerTest : public QObject
{
    Q_OBJECT

    MapFavouriteAsset entry(const MapFavouriteRef& favourite, std::optional<QString> client = std::nullopt)
    {
        // Received at the fake clock's present time, so the asset starts out fresh. The client
        // passed here is the one the platform reports, which may differ from the one in the
        // reference.
        return {favourite, assetAt(favourite.assetId(), m_clock->nowMs()), client, QStringLiteral("Client")};
    }

    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeFavourites> m_platform;
    std::unique_ptr<MapFavouritesController> m_controller;

private slots:
    void init()
    {
        m_clock = std::make_unique<FakeClock>();
        m_platform = std::make_unique<FakeFavourites>();
        m_controller = std::make_unique<MapFavouritesController>(m_platform->fetch(), *m_clock);
    }

    void cleanup()
    {
        // The controller goes first, because it still uses the clock and the fake's callback.
        m_controller.reset();
        m_platform.reset();
        m_clock.reset();
    }

    void referencesCheckBothIds_data()
    {
        QTest::addColumn<QString>("assetId");
        QTest::addColumn<std::optional<QString>>("clientId");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("account scope") << QStringLiteral("12") << std::optional<QString>() << true;
        QTest::newRow("under a client") << QStringLiteral("12") << std::optional(QStringLiteral("3")) << true;
        QTest::newRow("asset id with a leading zero") << QStringLiteral("012") << std::optional<QString>() << false;
        QTest::newRow("client id with a leading zero")
            << QStringLiteral("12") << std::optional(QStringLiteral("03")) << false;
        // A regular expression ending in $ would accept this trailing line feed, so the row needs
        // a check of the whole string.
        QTest::newRow("client id with a line feed")
            << QStringLiteral("12") << std::optional(QStringLiteral("3\n")) << false;
        // A client id that is present but empty, unlike the absent one that means the account
        // scope.
        QTest::newRow("empty client id") << QStringLiteral("12") << std::optional(QString()) << false;
        QTest::newRow("client id of letters")
            << QStringLiteral("12") << std::optional(QStringLiteral("account")) << false;
    }

    void referencesCheckBothIds()
    {
        QFETCH(QString, assetId);
        QFETCH(std::optional<QString>, clientId);
        QFETCH(bool, accepted);
        try {
            // The constructor itself does the checking and throws. For accepted ids the key joins
            // scope and asset: "account:12" without a client, "3:12" under client 3.
            const MapFavouriteRef made(assetId, clientId);
            QVERIFY(accepted);
            QCOMPARE(made.key(), clientId.value_or(QStringLiteral("account")) + u':' + assetId);
        } catch (const LiveMapFormatError& error) {
            QVERIFY(!accepted);
            QCOMPARE(error.message(), QStringLiteral("Invalid favourite asset reference."));
        }
    }

    void equalSetInAnotherOrderChangesNothing()
    {
        m_controller->setRefs({ref("1"), ref("2", QStringLiteral("5"))});
        QSignalSpy changes(m_controller.get(), &MapFavouritesController::changed);
        // The same two favourites, reordered and with one repeated, so neither order nor
        // duplicates may count as a change.
        m_controller->setRefs({ref("2", QStringLiteral("5")), ref("1"), ref("1")});
        QCOMPARE(changes.count(), 0);
        m_controller->setRefs({ref("1")});
        QCOMPARE(changes.count(), 1);
        QCOMPARE(m_controller->refs().size(), 1);
    }

    void emptySetMakesNoRequestAndSetsNoTimer()
    {
        m_platform->answer(MapFavouritesSnapshot({entry(ref("1"))}));
        m_controller->setRefs({ref("1")});
        run(m_controller->start());
        QCOMPARE(m_controller->entries().size(), 1);

        m_controller->setRefs({});
        QTRY_VERIFY(!m_controller->loading());
        // Still the one read from before: clearing the references empties the lists without asking
        // the platform.
        QCOMPARE(m_platform->reads.size(), 1);
        QVERIFY(m_controller->entries().isEmpty());
        QVERIFY(m_controller->assets().isEmpty());
        // Only the 60-second ageing tick runs.
        QCOMPARE(m_clock->activeTimerCount(), 1);
        // The clock has not been advanced, so the whole minute is left.
        QCOMPARE(m_clock->msUntilNextTimer(), 60000);
    }

    void nextFetchFollowsThePlatformsIntervalAndKeepsItAfterAFailure()
    {
        m_controller->setRefs({ref("1")});
        // The third argument is the refresh interval the platform asks for, which replaces the
        // controller's own.
        m_platform->answer(MapFavouritesSnapshot({entry(ref("1"))}, {}, 60s));
        run(m_controller->start());
        QCOMPARE(m_controller->refreshInterval(), 60s);

        m_platform->fail(LiveMapException(QStringLiteral("Map request timed out. Try again.")));
        // Stopping one millisecond short and then adding it shows that the fetch falls exactly on
        // the interval, neither early nor late.
        m_clock->advance(59999ms);
        QCOMPARE(m_platform->reads.size(), 1);
        m_clock->advance(1ms);
        QTRY_COMPARE(m_platform->reads.size(), 2);
        QTRY_VERIFY(!m_controller->loading());
        QCOMPARE(m_controller->errorText(), QStringLiteral("Map request timed out. Try again."));

        m_platform->answer(MapFavouritesSnapshot({entry(ref("1"))}));
        // The failure brought no interval of its own, so this wait shows that the earlier 60
        // seconds still hold.
        m_clock->advance(59999ms);
        QCOMPARE(m_platform->reads.size(), 2);
        m_clock->advance(1ms);
        QTRY_COMPARE(m_platform->reads.size(), 3);
        QTRY_VERIFY(m_controller->error() == std::nullopt);
    }

    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("signIn");
        QTest::addColumn<bool>("emptied");
        // Whether another request goes out one interval after the failure.
        QTest::addColumn<bool>("retries");
        QTest::newRow("403 empties and keeps retrying") << 403 << false << true << true;
        QTest::newRow("404 empties and keeps retrying") << 404 << false << true << true;
        QTest::newRow("sign-in empties and stops") << 401 << true << true << false;
        QTest::newRow("network failure keeps the last entries") << 0 << false << false << true;
    }

    void failures()
    {
        QFETCH(int, status);
        QFETCH(bool, signIn);
        QFETCH(bool, emptied);
        QFETCH(bool, retries);
        m_controller->setRefs({ref("1"), ref("2")});
        // One entry and one unavailable reference, so that both lists have something to lose when
        // the failure empties them.
        m_platform->answer(MapFavouritesSnapshot({entry(ref("1"))}, {ref("2")}));
        run(m_controller->start());
        const std::optional<QDateTime> succeeded = m_controller->updatedAt();
        QVERIFY(succeeded);

        LiveMapExceptionDetails details;
        // Status 0 in the table stands for no HTTP reply at all: the status code stays unset and
        // the failure is marked as a connection failure.
        if (status != 0)
            details.statusCode = status;
        details.needsSignIn = signIn;
        details.connectionFailure = status == 0;
        m_platform->fail(LiveMapException(QStringLiteral("Could not reach the platform."), details));
        // The snapshot named no interval, so the controller's own 15 seconds apply.
        m_clock->advance(15s);
        QTRY_COMPARE(m_platform->reads.size(), 2);
        QTRY_VERIFY(!m_controller->loading());

        QCOMPARE(m_controller->errorText(), QStringLiteral("Could not reach the platform."));
        QCOMPARE(m_controller->signInRequired(), signIn);
        QCOMPARE(m_controller->entries().isEmpty(), emptied);
        QCOMPARE(m_controller->unavailable().isEmpty(), emptied);
        // The time of the last success survives every failure in the table, even those that empty
        // the lists.
        QCOMPARE(m_controller->updatedAt(), succeeded);

        m_platform->answer(MapFavouritesSnapshot({entry(ref("1"))}));
        m_clock->advance(15s);
        // Waiting cannot prove that a request will not come, so pending events are handled once
        // and the count is compared: 3 with a retry, 2 when polling has stopped.
        QCoreApplication::processEvents();
        QCOMPARE(m_platform->reads.size(), retries ? 3 : 2);
    }

    void otherFailuresGetTheFixedSentence()
    {
        m_controller->setRefs({ref("1")});
        m_platform->fail(std::runtime_error("decoder broke"));
        run(m_controller->start());
        // The text of an exception of another type must not reach the user.
        QCOMPARE(m_controller->errorText(), QStringLiteral("Could not refresh favourites. Try again."));
        QVERIFY(!m_controller->signInRequired());
    }

    void conflictingRepliesAreRefused_data()
    {
        QTest::addColumn<bool>("unaskedReference");
        QTest::newRow("an entry for a reference not asked for") << true;
        QTest::newRow("one asset under two client ids") << false;
    }

    void conflictingRepliesAreRefused()
    {
        QFETCH(bool, unaskedReference);
        // The same asset with and without a client: two favourites with two keys.
        const MapFavouriteRef own = ref("7");
        const MapFavouriteRef underClient = ref("7", QStringLiteral("3"));
        m_controller->setRefs({own, underClient});
        // Both favourites name asset 7 with the same client, which is no conflict: two entries,
        // but a single asset in assets().
        m_platform->answer(
            MapFavouritesSnapshot({entry(own, QStringLiteral("3")), entry(underClient, QStringLiteral("3"))}));
        run(m_controller->start());
        QCOMPARE(m_controller->entries().size(), 2);
        QCOMPARE(m_controller->assets().size(), 1);
        QVERIFY(m_controller->error() == std::nullopt);

        // Either the reply holds asset 8, which was not asked for, or it puts asset 7 under client
        // 4 in one entry and client 3 in the other.
        if (unaskedReference)
            m_platform->answer(MapFavouritesSnapshot({entry(ref("8"))}));
        else
            m_platform->answer(
                MapFavouritesSnapshot({entry(own, QStringLiteral("4")), entry(underClient, QStringLiteral("3"))}));
        run(m_controller->refresh());
        QCOMPARE(m_controller->errorText(), QStringLiteral("The platform returned conflicting favourite asset data."));
        // Nothing of that reply is used.
        QCOMPARE(m_controller->entries().size(), 2);
        QCOMPARE(m_controller->entries().first().clientId, QStringLiteral("3"));
    }

    void statusesAgeAtTheTickWithoutARequest()
    {
        m_controller->setRefs({ref("1")});
        // With 300 seconds until the next fetch, only the ageing tick can change anything within
        // the minute tested.
        m_platform->answer(MapFavouritesSnapshot({entry(ref("1"))}, {}, 300s));
        run(m_controller->start());
        const QString fresh = m_controller->assets().first().statusCode();
        QSignalSpy changes(m_controller.get(), &MapFavouritesController::changed);
        // The last report grows old on the wall clock; the next tick ages it.
        m_clock->setNowMs(m_clock->nowMs() + 11 * 60 * 1000);
        // The wall clock is now 11 minutes ahead, but 59 seconds do not reach the 60-second tick,
        // so the status must still be the old one.
        m_clock->advance(59s);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(m_controller->assets().first().statusCode(), fresh);
        m_clock->advance(1s);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(m_platform->reads.size(), 1);
        QVERIFY(m_controller->assets().first().statusCode() != fresh);
        // The lookup by id must give the aged asset too, not a copy from before the tick.
        QCOMPARE(m_controller->assetById(QStringLiteral("1"))->statusCode(),
                 m_controller->assets().first().statusCode());
    }

    void resultsAfterPauseOrNewRefsAreDropped_data()
    {
        QTest::addColumn<bool>("pauseMeanwhile");
        QTest::newRow("paused meanwhile") << true;
        QTest::newRow("references changed meanwhile") << false;
    }

    void resultsAfterPauseOrNewRefsAreDropped()
    {
        QFETCH(bool, pauseMeanwhile);
        m_controller->setRefs({ref("1")});
        const OneShot<> gate;
        const MapFavouriteAsset late = entry(ref("1"));
        // This answer is held at the gate for the first fetch. The next one serves the fetch that
        // new references start, and stays unused in the paused case.
        m_platform->answers.push_back({[late] { return MapFavouritesSnapshot({late}); }, gate});
        m_platform->answer(MapFavouritesSnapshot({entry(ref("2"))}));
        // Runs until the fetch waits at the gate, so the controller is loading while the test
        // pauses it or changes the references.
        auto starting = start(m_controller->start());
        QVERIFY(m_controller->loading());
        if (pauseMeanwhile) {
            m_controller->pause();
            QVERIFY(!m_controller->loading());
            // Pausing stops the ageing tick as well as the polling.
            QCOMPARE(m_clock->activeTimerCount(), 0);
        } else {
            m_controller->setRefs({ref("2")});
            // The new references are fetched at once, while the first fetch is still waiting.
            QTRY_COMPARE(m_controller->entries().size(), 1);
            QCOMPARE(m_controller->entries().first().ref, ref("2"));
        }
        // Only now does the old reply arrive. Waiting for the start to finish means the controller
        // has already dealt with it when the checks below run.
        gate.set();
        starting.get();
        if (pauseMeanwhile) {
            QVERIFY(m_controller->entries().isEmpty());
            // No fetch was accepted before the pause, so there is no time of a last success.
            QVERIFY(!m_controller->updatedAt());
        } else {
            QCOMPARE(m_controller->entries().first().ref, ref("2"));
        }
    }

    void disposeStopsEverything()
    {
        m_controller->setRefs({ref("1")});
        m_platform->answer(MapFavouritesSnapshot({entry(ref("1"))}));
        run(m_controller->start());
        QSignalSpy changes(m_controller.get(), &MapFavouritesController::changed);
        // From here on setRefs(), start() and refresh() must do nothing and signal nothing, but
        // the two tasks still finish, or run() would not return.
        m_controller->dispose();
        QCOMPARE(m_clock->activeTimerCount(), 0);
        m_controller->setRefs({ref("2")});
        run(m_controller->start());
        run(m_controller->refresh());
        // Far longer than both the polling interval and the ageing tick, so a timer left behind
        // would show up as a read or a change.
        m_clock->advance(10min);
        QCOMPARE(m_platform->reads.size(), 1);
        QCOMPARE(changes.count(), 0);
        QVERIFY(!m_controller->isActive());
    }
};

} // namespace

std::unique_ptr<QObject> makeFavouritesControllerTest()
{
    return std::make_unique<FavouritesControllerTest>();
}

} // namespace vantorel

#include "test_map_favourites_controller.moc"
