/*
 * Drives the asset activity panel's state object against a simulated platform and checks what it
 * shows, what it requests and what it hands to its host. The tests follow one path: build a panel,
 * give it a client and an asset with setInputs(), bring it to the front with setActive(true), wait
 * for feedShown(), then compare rows, texts and request counts. The host's side is played by
 * callbacks that record into m_opened, while the simulator's counters show whether a read took
 * place. The simulator, the panel and the client run on separate clocks, so polling and request
 * spacing are driven by advancing a clock instead of sleeping. A second group of tests needs no
 * simulator data and checks colours, station lines, captions and day labels as plain input and
 * output.
 */
#include "asset_activity_tests.h"

#include "core/isolated_text.h"
#include "support/core/fake_clock.h"
#include "live_map/activity/asset_activity_locations.h"
#include "live_map/activity/native_asset_activity_panel.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "sim/platform_simulator.h"
#include "support/qml/text_runs.h"
#include "support/settle_posted_work.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace vantorel {

using namespace testing;

namespace {

// Used both to count the timeline's reads and to delay or inspect them, so it has to match the
// path the panel requests.
const QString journalPathActivityPanel = QStringLiteral("/map-view/native-asset-activity/");
/// A day's three reads over a simulator that has just started can take well over 20 s on a
/// busy machine; this limit only guards against a hang.
constexpr int feedTimeoutMs = 90000;

/// What the panel handed its host.
struct Opened
{
    // Filled only by the callbacks set in panel(). The lists keep repeats, so a size of 1 proves
    // that the host was told once and not merely at least once.
    QList<QDateTime> histories;
    QStringList prestarts;
    QList<LiveMapException> errors;
};

} // namespace

// State shared by the tests is rebuilt in init() and the simulator is dropped in cleanup(). The
// panels themselves are locals of the test functions, so they are destroyed before cleanup() takes
// away the simulator and the client they were given.
class AssetActivityPanelTest : public QObject
{
    Q_OBJECT

    /// The simulator's time stands still: its trips and stops end at its "now", so a reload
    /// reads what the first load read however long the test runs.
    sim::ManualSimClock m_simClock;
    // Optional so that init() can build a new simulator for each test, with its request counts
    // starting over. It is given a pointer to m_simClock, which is declared before it and
    // therefore outlives it.
    std::optional<DispatchOnSimulator> m_sim;
    // The panel's clock: it decides what "today" is and when the trip follow-up is due. Advancing
    // it does not move client().clock, which spaces the address requests, nor m_simClock.
    FakeClock m_clock;
    Opened m_opened;

    SimulatorFixture& sim() { return m_sim->fixture; }
    SimClient& client() { return m_sim->client; }

    // Builds a panel without inputs and not in front, so a test can choose what to set before the
    // first read. The callbacks capture this test object and write to m_opened, which init()
    // empties.
    std::unique_ptr<NativeAssetActivityPanelState> panel()
    {
        NativeAssetActivityPanelCallbacks callbacks;
        callbacks.onOpenHistory = [this](QDateTime time) { m_opened.histories.append(time); };
        callbacks.onOpenPrestart = [this](QString id) { m_opened.prestarts.append(id); };
        callbacks.onRequestError = [this](const LiveMapException& error) { m_opened.errors.append(error); };
        return std::make_unique<NativeAssetActivityPanelState>(m_clock, std::move(callbacks));
    }

    // Takes an asset of client 1 by its position in the simulator's list. The index must exist,
    // because at() does not tolerate one out of range; the tests use 0 and 1, so client 1 needs at
    // least two assets.
    LiveMapAsset asset(int index = 0)
    {
        const QString id = QString::number(sim().control().assetIdsOfClient(1).at(index));
        return LiveMapAsset::fromJson(id, Json{{"client_id", "1"}});
    }

    // Counts since the simulator was created in init(). Tests that load more than once note the
    // value first and compare against it.
    int journalReads() { return sim().control().requestCount(journalPathActivityPanel); }

    /// The address texts of the shown rows, place by place.
    static QStringList placeTexts(const NativeAssetActivityPanelState& activity)
    {
        // Rows without places add nothing, because a missing key gives an empty list. The result
        // is therefore empty when addresses are off and also when the feed is hidden and has no
        // rows.
        QStringList texts;
        for (const QVariant& row : activity.rows())
            for (const QVariant& place : row.toMap().value(QStringLiteral("places")).toList())
                texts.append(place.toMap().value(QStringLiteral("text")).toString());
        return texts;
    }

    /// Until no shown place is still loading, moving the client's clock past the spacing of
    /// the map-service requests.
    bool settleAddresses(const NativeAssetActivityPanelState& activity)
    {
        // Each round waits up to 25 ms of real time for answers and then moves the client's clock
        // by 130 ms. The 800 rounds give at most about 20 s of waiting and 104 s of client time. A
        // panel showing no places at all passes at once, so callers check separately that there
        // are texts.
        for (int i = 0; i < 800; ++i) {
            if (waitUntil([&] { return !placeTexts(activity).contains(asset_activity_text::addressLoading.toString()); }, 25))
                return true;
            client().clock.advance(std::chrono::milliseconds(130));
        }
        return false;
    }

    // Gives a panel with seven days loaded and addresses still off. The window, the embedded flag
    // and the inputs are set before setActive(true), so the first load already uses them. It
    // returns the panel even when the feed did not appear, so callers must check feedShown()
    // themselves.
    std::unique_ptr<NativeAssetActivityPanelState> shownPanel(bool embedded = false)
    {
        // The simulator's recorded trips and stops are of the last days.
        m_clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        // The clock is moved before the panel is built, replacing the fixed March date from
        // init(), so the seven-day window ends on the real current day.
        auto activity = panel();
        activity->setMapService(QUrl(sim().origin()));
        activity->preset(7);
        activity->setEmbedded(embedded);
        activity->setInputs(client().api.get(), asset(), std::nullopt);
        activity->setActive(true);
        if (!waitUntil([&] { return activity->feedShown(); }, feedTimeoutMs))
            qWarning("no feed: %s", qPrintable(activity->error()));
        return activity;
    }

private slots:
    void init()
    {
        // The simulator's time is set before the simulator is created from it, and nothing moves
        // it during a test.
        m_simClock.set(QDateTime::currentMSecsSinceEpoch());
        m_sim.emplace(&m_simClock);
        m_opened = {};
        // Mid-morning, so today holds the simulator's whole working day.
        m_clock.setNowMs(QDateTime(QDate(2026, 3, 4), QTime(10, 30), Qt::LocalTime).toMSecsSinceEpoch());
    }

    // Runs after a test that failed as well, so no simulator is carried over into the next one.
    void cleanup() { m_sim.reset(); }

    // Nothing is read until the tab is in front; then today, from local midnight to the end of
    // the day, and the rows open the history at an item's start or the recorded pre-start.
    void loadsTodayWhenShownAndOpensItems()
    {
        const auto activity = panel();
        const int before = journalReads();
        activity->setInputs(client().api.get(), asset(), std::nullopt);
        // Lets posted work run first. Without it, a read that was wrongly queued by setInputs()
        // would not yet be counted and the comparison below would pass too early.
        settlePostedWork();
        QCOMPARE(journalReads(), before);
        QVERIFY(!activity->loading());

        activity->setActive(true);
        // Loading has to be set within setActive() itself, before any event is processed. Other
        // tests rely on this when they wait for loading() to become false.
        QVERIFY(activity->loading());
        QVERIFY2(waitUntil([&] { return activity->feedShown(); }, feedTimeoutMs), qPrintable(activity->error()));
        QVERIFY(!activity->loading());
        QCOMPARE(journalReads(), before + 1);
        // The values are read fully decoded so that percent-encoded characters of the ISO time
        // reach the parser as plain text. QDateTime compares moments, so a time written with
        // another offset would still be equal.
        const QUrlQuery query = sim().control().lastRequest(journalPathActivityPanel).query;
        const QDateTime midnight(QDate(2026, 3, 4), QTime(0, 0), Qt::LocalTime);
        QCOMPARE(QDateTime::fromString(query.queryItemValue(QStringLiteral("start_date_time"), QUrl::FullyDecoded),
                                       Qt::ISODateWithMs),
                 midnight);
        // The end is inclusive: the next midnight less 1 ms, which is 23:59:59.999 on 4 March.
        // That is why the caption below ends at 23:59 of the same day.
        QCOMPARE(QDateTime::fromString(query.queryItemValue(QStringLiteral("end_date_time"), QUrl::FullyDecoded),
                                       Qt::ISODateWithMs),
                 midnight.addDays(1).addMSecs(-1));
        QVERIFY(activity->caption().startsWith(QStringLiteral("04/03/2026 00:00 – 04/03/2026 23:59 · ")));

        // A reference into the panel's own feed, valid only while that feed is neither replaced
        // nor dropped. Nothing below reloads it.
        const QList<AssetActivityItem>& items = activity->feed()->items;
        const QVariantList rows = activity->rows();
        QCOMPARE(rows.size(), items.size());
        // One day header, on the first row.
        QCOMPARE(rows.first().toMap().value(QStringLiteral("day")).toString(), QStringLiteral("Today"));
        for (qsizetype i = 1; i < rows.size(); ++i)
            QCOMPARE(rows.at(i).toMap().value(QStringLiteral("day")).toString(), QString());

        qsizetype prestart = -1;
        qsizetype other = -1;
        // Leaves the last index of a pre-start in one variable and the last index of anything else
        // in the other. Either stays at -1 when the feed has no such item, which the next check
        // catches before the values are used as indexes.
        for (qsizetype i = 0; i < items.size(); ++i)
            (items[i].kind == AssetActivityKind::prestart ? prestart : other) = i;
        QVERIFY(prestart >= 0 && other >= 0);
        activity->activate(int(prestart));
        QCOMPARE(m_opened.prestarts, QStringList{*items[prestart].prestartId()});
        QVERIFY(m_opened.histories.isEmpty());
        activity->activate(int(other));
        QCOMPARE(m_opened.histories.size(), 1);
        // An item's start is in microseconds and the host gets a QDateTime, so it is divided by
        // 1000 before comparing: 5000000 in the item is 5000 ms here.
        QCOMPARE(m_opened.histories.first().toMSecsSinceEpoch(), items[other].start / 1000);
        // A row that is not there does nothing.
        activity->activate(int(items.size()));
        QCOMPARE(m_opened.histories.size(), 1);
        QCOMPARE(m_opened.prestarts.size(), 1);
    }

    // Trip summaries still being prepared are read again 3 s after each feed until they are
    // ready; a hidden tab stops the follow-up.
    void followsPendingTripSummaries_data()
    {
        QTest::addColumn<bool>("hide");
        QTest::newRow("until ready") << false;
        QTest::newRow("hidden tab") << true;
    }

    void followsPendingTripSummaries()
    {
        QFETCH(bool, hide);
        const QString analysis = QStringLiteral("/map-view/native-analysis/");
        // With 2, the first load and the first follow-up both find the summaries pending, and the
        // second follow-up finds them ready. It must be set before the panel loads.
        sim().control().setAnalysisPending(2);
        const auto activity = panel();
        activity->setInputs(client().api.get(), asset(), std::nullopt);
        activity->setActive(true);
        QVERIFY2(waitUntil([&] { return activity->feedShown(); }, feedTimeoutMs), qPrintable(activity->error()));
        QVERIFY(activity->feed()->tripsPending);
        QVERIFY(activity->tripPollScheduled());
        // The baseline includes whatever the first load itself asked for, so only follow-up reads
        // are counted from here on.
        const int reads = sim().control().requestCount(analysis);
        // 100 ms short of the 3 s delay: nothing may be read yet. The 100 ms added further down
        // completes the 3 s exactly and must set off the first follow-up.
        m_clock.advance(std::chrono::milliseconds(2900));
        settlePostedWork();
        QCOMPARE(sim().control().requestCount(analysis), reads);
        if (hide) {
            // Hiding cancels the scheduled follow-up at once. The 10 s that follow would cover
            // three follow-ups if it were still running.
            activity->setActive(false);
            QVERIFY(!activity->tripPollScheduled());
            m_clock.advance(std::chrono::seconds(10));
            settlePostedWork();
            QCOMPARE(sim().control().requestCount(analysis), reads);
            return;
        }
        m_clock.advance(std::chrono::milliseconds(100));
        // Still pending: another 3 s, then ready, and no more reads.
        QVERIFY(waitUntil([&] { return activity->tripPollScheduled(); }, feedTimeoutMs));
        QCOMPARE(sim().control().requestCount(analysis), reads + 1);
        QVERIFY(activity->feed()->tripsPending);
        m_clock.advance(std::chrono::seconds(3));
        QVERIFY(waitUntil([&] { return !activity->feed()->tripsPending; }, feedTimeoutMs));
        QCOMPARE(sim().control().requestCount(analysis), reads + 2);
        QVERIFY(!activity->tripPollScheduled());
        QVERIFY(!activity->feed()->notices.contains(asset_activity_text::tripsPreparing.toString()));
        m_clock.advance(std::chrono::seconds(10));
        settlePostedWork();
        QCOMPARE(sim().control().requestCount(analysis), reads + 2);
        // The follow-ups read the analysis only; the timeline itself was read once, by the first
        // load. The absolute count works because the simulator is new for this test.
        QCOMPARE(journalReads(), 1);
    }

    // Hosted by asset control: hiding the tab keeps the list out of sight; showing it again
    // with the same session shows it at once and reloads it quietly; a changed account drops it.
    void embeddedTabKeepsItsListForTheSameSession_data()
    {
        QTest::addColumn<bool>("accountChanged");
        QTest::newRow("same session") << false;
        QTest::newRow("another account meanwhile") << true;
    }

    void embeddedTabKeepsItsListForTheSameSession()
    {
        QFETCH(bool, accountChanged);
        const auto activity = panel();
        // Embedding has to be set for the list to survive hiding;
        // liveMapTabReloadsWhenShownAgain() covers a panel that leaves it unset.
        activity->setEmbedded(true);
        activity->setInputs(client().api.get(), asset(), std::nullopt);
        activity->setActive(true);
        QVERIFY2(waitUntil([&] { return activity->feedShown(); }, feedTimeoutMs), qPrintable(activity->error()));
        const qsizetype rows = activity->rows().size();
        QVERIFY(rows > 0);
        const int reads = journalReads();

        activity->setActive(false);
        QVERIFY(!activity->feedShown());
        QVERIFY(activity->rows().isEmpty());
        // feed() is the kept data and feedShown() says whether it may be seen. While the tab is
        // hidden the first is still there, but the second is false and rows() is empty.
        QVERIFY(activity->feed());
        if (accountChanged)
            client().session.value = QStringLiteral("another-session");
        // The session changes while the tab is hidden, so the panel can notice only when it is
        // shown again. It must compare sessions before showing the kept list, or the old account's
        // items would appear under the new one.
        activity->setActive(true);
        if (accountChanged) {
            QVERIFY(waitUntil([&] { return !activity->error().isEmpty(); }, feedTimeoutMs));
            QCOMPARE(activity->error(), asset_activity_text::accountChanged.toString());
            QVERIFY(!activity->feed());
            QVERIFY(!activity->feedShown());
            QCOMPARE(m_opened.errors.size(), 1);
            QCOMPARE(m_opened.errors.first().message(), asset_activity_text::accountChanged.toString());
            // The change is found before the timeline is requested, so the read count stays where
            // it was.
            QCOMPARE(journalReads(), reads);
            return;
        }
        // Shown again once the session is confirmed, while the quiet reload runs.
        QVERIFY(waitUntil([&] { return activity->feedShown(); }, feedTimeoutMs));
        QCOMPARE(activity->rows().size(), rows);
        // The count rises when the request reaches the simulator, while loading() ends when the
        // answer has been handled. Both are needed, or the checks below could run in the middle of
        // the reload.
        QVERIFY(waitUntil([&] { return journalReads() == reads + 1 && !activity->loading(); }, feedTimeoutMs));
        QVERIFY(activity->feedShown());
        QVERIFY(m_opened.errors.isEmpty());
    }

    // "Show addresses" looks up the places of the shown items; a kind filter looks up only its
    // own items, starting again from an empty cache; turning it off drops them.
    void showAddressesLooksUpTheShownItems()
    {
        const QString reverse = QString::fromLatin1(asset_activity_locations::reversePath);
        const auto activity = shownPanel();
        QVERIFY2(activity->feedShown(), qPrintable(activity->error()));
        QVERIFY(placeTexts(*activity).isEmpty());
        QVERIFY(!activity->attribution());
        // Gives a lookup started without being asked for the chance to reach the simulator before
        // the count is checked for zero.
        settlePostedWork();
        QCOMPARE(sim().control().requestCount(reverse), 0);

        activity->toggleAddresses();
        QVERIFY(activity->showAddresses());
        // The loading text is there straight after the toggle, before any answer. This also makes
        // the next wait meaningful, since settleAddresses() succeeds at once when nothing is
        // loading.
        QVERIFY(placeTexts(*activity).contains(asset_activity_text::addressLoading.toString()));
        QVERIFY(settleAddresses(*activity));
        const QStringList texts = placeTexts(*activity);
        // After settling, no text says that it is loading, so whatever is not the "unavailable"
        // text is an address that was found. Some places may stay without one; at least one must
        // be found.
        const qsizetype found = std::count_if(texts.cbegin(), texts.cend(), [](const QString& t) {
            return t != asset_activity_text::addressUnavailable.toString();
        });
        QVERIFY2(found > 0, qPrintable(texts.join(u'|')));
        QVERIFY(activity->attribution());
        const int lookedUp = sim().control().requestCount(reverse);
        QVERIFY(lookedUp > 0);
        QVERIFY(activity->locationError().isEmpty());

        const QList<AssetActivityItem>& items = activity->feed()->items;
        // Stops without a location are left out, because there is nothing to look up for them. The
        // number left must equal addressLookups() once the filter is on.
        const qsizetype stops = std::count_if(items.cbegin(), items.cend(), [](const AssetActivityItem& i) {
            return i.kind == AssetActivityKind::stop && !i.locations().isEmpty();
        });
        QVERIFY(stops > 0);
        activity->chooseKind(QStringLiteral("stop"));
        QCOMPARE(activity->addressLookups(), int(stops));
        QVERIFY(settleAddresses(*activity));
        // Resolved again with a new cache: the stops' places are asked for once more.
        QVERIFY(sim().control().requestCount(reverse) > lookedUp);

        activity->toggleAddresses();
        QVERIFY(!activity->showAddresses());
        QVERIFY(placeTexts(*activity).isEmpty());
        QCOMPARE(activity->addressLookups(), 0);
        QVERIFY(!activity->attribution());
    }

    // An account that changes while addresses are looked up ends the tab as a load's failure
    // would: the host hears of it and nothing is left shown. Another asset turns addresses off.
    void addressLookupFailures_data()
    {
        QTest::addColumn<bool>("accountChanged");
        QTest::newRow("account changed") << true;
        QTest::newRow("another asset") << false;
    }

    void addressLookupFailures()
    {
        QFETCH(bool, accountChanged);
        const auto activity = shownPanel();
        QVERIFY2(activity->feedShown(), qPrintable(activity->error()));
        activity->toggleAddresses();
        QVERIFY(activity->addressLookups() > 0);
        if (!accountChanged) {
            // The panel is still in front, so changing the asset clears the addresses at once and
            // starts a new load without another setActive() call.
            activity->setInputs(client().api.get(), asset(1), std::nullopt);
            QVERIFY(!activity->showAddresses());
            QCOMPARE(activity->addressLookups(), 0);
            QVERIFY(waitUntil([&] { return activity->feedShown(); }, feedTimeoutMs));
            QVERIFY(placeTexts(*activity).isEmpty());
            QVERIFY(m_opened.errors.isEmpty());
            return;
        }
        client().session.value = QStringLiteral("another-session");
        // Lookups are spaced by the client's clock, so it has to move for the next one to meet the
        // changed session. The loop ends at the first error, or after 400 rounds: 52 s of client
        // time and at most about 10 s of waiting.
        for (int i = 0; i < 400 && activity->error().isEmpty(); ++i) {
            waitUntil([&] { return !activity->error().isEmpty(); }, 25);
            client().clock.advance(std::chrono::milliseconds(130));
        }
        // This text comes from the address lookup and not from the timeline's load, which shows
        // that the lookup's failure was passed on as the panel's own error.
        QCOMPARE(activity->error(), asset_activity_locations::accountChanged.toString());
        QVERIFY(!activity->feedShown());
        QVERIFY(!activity->feed());
        QCOMPARE(activity->addressLookups(), 0);
        QCOMPARE(m_opened.errors.size(), 1);
        QVERIFY(m_opened.errors.first().needsSignIn());
        // A changed account is reported as the panel's error only. The address message is kept for
        // failures that leave the timeline standing, as in the next test.
        QVERIFY(activity->locationError().isEmpty());
    }

    // A lookup that fails for a reason that is not the platform's keeps the timeline and says
    // so once; nothing more is looked up until the person retries.
    void anAddressFailureOfItsOwnKeepsTheTimeline()
    {
        const QString reverse = QString::fromLatin1(asset_activity_locations::reversePath);
        const auto activity = shownPanel();
        QVERIFY2(activity->feedShown(), qPrintable(activity->error()));
        const int rows = int(activity->rows().size());
        // Set after the timeline has loaded, so that only the address lookups meet the failure to
        // read the session.
        client().session.storeFailure = "credential store unreadable";
        activity->toggleAddresses();
        QVERIFY(activity->showAddresses());
        QVERIFY(waitUntil([&] { return !activity->locationError().isEmpty(); }, 5000));
        QCOMPARE(activity->locationError(), asset_activity_text::addressesFailed.toString());
        QVERIFY(activity->feedShown());
        QVERIFY(activity->error().isEmpty());
        QCOMPARE(activity->rows().size(), rows);
        const QStringList texts = placeTexts(*activity);
        QVERIFY(!texts.isEmpty());
        // Every place shows the "unavailable" text. None may stay at "loading", since no lookup is
        // left that could replace it.
        QCOMPARE(texts, QStringList(texts.size(), asset_activity_text::addressUnavailable.toString()));
        QVERIFY(m_opened.errors.isEmpty());
        QCOMPARE(activity->addressLookups(), 0);

        // Mended, the store is not read again while the message stands.
        client().session.storeFailure.reset();
        const int reads = client().session.reads;
        // Ten rounds move the client's clock by 1.3 s, past the request spacing, so a lookup that
        // was still queued would show up as a session read or a request.
        for (int i = 0; i < 10; ++i) {
            settlePostedWork();
            client().clock.advance(std::chrono::milliseconds(130));
        }
        QCOMPARE(client().session.reads, reads);
        QCOMPARE(sim().control().requestCount(reverse), 0);

        activity->retryAddresses();
        QVERIFY(activity->locationError().isEmpty());
        QVERIFY(activity->addressLookups() > 0);
        QVERIFY(settleAddresses(*activity));
        QVERIFY(sim().control().requestCount(reverse) > 0);
        QVERIFY(activity->locationError().isEmpty());
        // The lists differ as soon as one place has a found address instead of the "unavailable"
        // text; not every place has to succeed.
        QVERIFY(placeTexts(*activity) != texts);
    }

    // Under asset control a paused tab keeps the addresses it found; shown again for the same
    // session they are there at once and are not asked for again.
    void embeddedTabKeepsItsAddresses()
    {
        const QString reverse = QString::fromLatin1(asset_activity_locations::reversePath);
        const auto activity = shownPanel(true);
        QVERIFY2(activity->feedShown(), qPrintable(activity->error()));
        activity->toggleAddresses();
        QVERIFY(settleAddresses(*activity));
        const QStringList texts = placeTexts(*activity);
        QVERIFY(!texts.isEmpty());
        const int lookups = activity->addressLookups();
        const int asked = sim().control().requestCount(reverse);
        const int reads = journalReads();

        activity->setActive(false);
        QVERIFY(placeTexts(*activity).isEmpty());
        activity->setActive(true);
        QVERIFY(waitUntil([&] { return activity->feedShown(); }, feedTimeoutMs));
        // Compared as soon as the feed is shown, without settling first, so the texts must come
        // from what was kept and not from a new lookup.
        QCOMPARE(placeTexts(*activity), texts);
        // Waits for the quiet reload to finish, because its new feed is what could set off the
        // same lookups again. Only then do unchanged counts prove that the addresses were reused.
        QVERIFY(waitUntil([&] { return journalReads() == reads + 1 && !activity->loading(); }, feedTimeoutMs));
        QVERIFY(settleAddresses(*activity));
        QCOMPARE(activity->addressLookups(), lookups);
        QCOMPARE(sim().control().requestCount(reverse), asked);
        QVERIFY(m_opened.errors.isEmpty());
    }

    // Without a host of its own the live map's tab reloads from nothing when shown again.
    void liveMapTabReloadsWhenShownAgain()
    {
        const auto activity = panel();
        activity->setInputs(client().api.get(), asset(), std::nullopt);
        activity->setActive(true);
        QVERIFY2(waitUntil([&] { return activity->feedShown(); }, feedTimeoutMs), qPrintable(activity->error()));
        activity->setActive(false);
        activity->setActive(true);
        // Checked directly after the call: no earlier list may show while the new read runs,
        // unlike with an embedded panel.
        QVERIFY(!activity->feedShown());
        QVERIFY(activity->loading());
        QVERIFY(waitUntil([&] { return activity->feedShown(); }, feedTimeoutMs));
    }

    // The kind pills count the whole feed; choosing one shows only its items, and a row still
    // opens its own item; a chosen kind without items keeps its pill at 0.
    void kindFilter()
    {
        const auto activity = panel();
        activity->setInputs(client().api.get(), asset(), std::nullopt);
        activity->setActive(true);
        QVERIFY2(waitUntil([&] { return activity->feedShown(); }, feedTimeoutMs), qPrintable(activity->error()));
        const QList<AssetActivityItem>& items = activity->feed()->items;
        // Finds a pill by name and gives an empty map when there is none, so isEmpty() on the
        // result later tells whether the pill is offered.
        const auto pill = [&](const QString& name) {
            for (const QVariant& p : activity->kindPills())
                if (p.toMap().value(QStringLiteral("name")) == name)
                    return p.toMap();
            return QVariantMap();
        };
        QCOMPARE(pill(QStringLiteral("all")).value(QStringLiteral("text")).toString(),
                 QStringLiteral("All %1").arg(items.size()));
        const qsizetype defects =
            std::count_if(items.cbegin(), items.cend(), [](const AssetActivityItem& i) { return i.kind == AssetActivityKind::defect; });
        QVERIFY(defects > 0);
        QCOMPARE(pill(QStringLiteral("defect")).value(QStringLiteral("text")).toString(),
                 QStringLiteral("Defects %1").arg(defects));

        activity->chooseKind(QStringLiteral("defect"));
        QCOMPARE(activity->rows().size(), defects);
        // The count of the "all" pill stays that of the whole feed, although only the defects are
        // shown now.
        QCOMPARE(pill(QStringLiteral("all")).value(QStringLiteral("count")).toLongLong(), items.size());
        QVERIFY(pill(QStringLiteral("defect")).value(QStringLiteral("selected")).toBool());
        const QVariantMap first = activity->rows().first().toMap();
        QCOMPARE(first.value(QStringLiteral("day")).toString(), QStringLiteral("Today"));
        // A row's "index" is its position in the whole feed, not among the filtered rows. If the
        // first defect is item 5 of the feed, it is row 0 here but must be activated as 5.
        activity->activate(first.value(QStringLiteral("index")).toInt());
        QCOMPARE(m_opened.histories.size(), 1);
        const AssetActivityItem& opened = items.at(first.value(QStringLiteral("index")).toInt());
        QCOMPARE(opened.kind, AssetActivityKind::defect);
        QCOMPARE(m_opened.histories.first().toMSecsSinceEpoch(), opened.start / 1000);

        // The simulator's day may or may not hold a refuel. Without one the pill is absent until
        // its kind is chosen; then it appears with 0 and the empty list explains itself.
        const bool refuels = std::any_of(items.cbegin(), items.cend(),
                                         [](const AssetActivityItem& i) { return i.kind == AssetActivityKind::refuel; });
        QVERIFY(pill(QStringLiteral("refuel")).isEmpty() == !refuels);
        if (!refuels) {
            activity->chooseKind(QStringLiteral("refuel"));
            QCOMPARE(pill(QStringLiteral("refuel")).value(QStringLiteral("text")).toString(), QStringLiteral("Refuels 0"));
            QVERIFY(activity->rows().isEmpty());
            QCOMPARE(activity->emptyText(), QStringLiteral("No refuels in this date range."));
        }
        // A name that is no kind must not keep the following choice of "all" from bringing back
        // every row.
        activity->chooseKind(QStringLiteral("nonsense"));
        activity->chooseKind(QStringLiteral("all"));
        QCOMPARE(activity->rows().size(), items.size());
    }

    // A pre-start entry without a pre-start to open has no action.
    void prestartWithoutIdHasNoAction()
    {
        // Without metadata the item offers no pre-start id, although its own id has the
        // "prestart:" form. With a source_id of 123 beside the id "prestart:123" it gives "123".
        AssetActivityItem item;
        item.kind = AssetActivityKind::prestart;
        item.id = QStringLiteral("prestart:0123");
        QVERIFY(!item.prestartId());
        item.id = QStringLiteral("prestart:123");
        item.metadata = Json{{"source_id", "123"}};
        QCOMPARE(item.prestartId(), std::optional<QString>(QStringLiteral("123")));
    }

    // Hidden while the read runs, the answer is dropped; another asset forgets what was shown and
    // reads again while in front.
    void staleAnswersAreDropped()
    {
        const auto activity = panel();
        activity->setInputs(client().api.get(), asset(0), std::nullopt);
        const int before = journalReads();
        // These counts are taken before the read starts, so that the wait further down can tell
        // this answer from earlier traffic.
        const int answered = sim().control().answeredCount(journalPathActivityPanel);
        const int finished = client().network.finished(journalPathActivityPanel);
        // The 300 ms delay leaves time to hide the tab after the request has reached the simulator
        // but before the answer is back.
        sim().control().delayEndpoint(journalPathActivityPanel, 300);
        activity->setActive(true);
        QVERIFY(waitUntil([&] { return journalReads() > before; }));
        activity->setActive(false);
        QVERIFY(!activity->loading());
        // Once the delayed answer has come back.
        QVERIFY(waitUntil([&] {
            return sim().control().answeredCount(journalPathActivityPanel) > answered
                && client().network.finished(journalPathActivityPanel) > finished;
        }));
        settlePostedWork();
        QVERIFY(!activity->feedShown());
        QCOMPARE(activity->error(), QString());

        activity->setActive(true);
        QVERIFY(waitUntil([&] { return activity->feedShown(); }, feedTimeoutMs));
        const int reads = journalReads();
        activity->setInputs(client().api.get(), asset(1), std::nullopt);
        QVERIFY(!activity->feedShown());
        QVERIFY(activity->loading());
        QVERIFY(waitUntil([&] { return activity->feedShown(); }, feedTimeoutMs));
        QCOMPARE(journalReads(), reads + 1);
        QCOMPARE(sim().control().lastRequest(journalPathActivityPanel).query.queryItemValue(QStringLiteral("asset_id")),
                 asset(1).assetId());
        // A newer record of the same asset reads nothing.
        activity->setInputs(client().api.get(), asset(1).merge(Json{{"name", "Renamed"}}), std::nullopt);
        QVERIFY(activity->feedShown());
        QCOMPARE(journalReads(), reads + 1);
    }

    // Failures show their sentence and go to the host; a needed sign-in is told as such.
    void failuresAreShownAndReported_data()
    {
        // Only whether the status is zero matters: a non-zero value clears the session, and zero
        // keeps it and passes "999999" to setInputs() instead, which ends in the mismatch message.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("signIn");
        QTest::newRow("signed out") << 401 << true;
        QTest::newRow("account changed") << 0 << false;
    }

    void failuresAreShownAndReported()
    {
        QFETCH(int, status);
        QFETCH(bool, signIn);
        const auto activity = panel();
        if (status)
            client().session.value.reset();
        activity->setInputs(client().api.get(), asset(), status ? std::nullopt : std::optional(QStringLiteral("999999")));
        activity->setActive(true);
        // Waits for the load to end either way, since no feed is expected. The error shown and the
        // one given to the host must then carry the same message.
        QVERIFY(waitUntil([&] { return !activity->loading(); }, feedTimeoutMs));
        QVERIFY(!activity->feedShown());
        QCOMPARE(m_opened.errors.size(), 1);
        QCOMPARE(m_opened.errors.first().needsSignIn(), signIn);
        QCOMPARE(activity->error(), m_opened.errors.first().message());
        QCOMPARE(activity->error(),
                 signIn ? asset_activity_text::signIn.toString() : asset_activity_text::echoMismatch.toString());
    }

    // The rows fix the order of the rules for a pre-start: "fail" or "breach" wins over "pass",
    // capitals do not matter, and any other status keeps the kind's own colour. The defect row
    // carries "Passed" to show that a defect's colour ignores the status.
    void itemColours_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("icon");
        QTest::newRow("trip") << int(AssetActivityKind::trip) << "" << "#007ea3" << "route";
        QTest::newRow("stop") << int(AssetActivityKind::stop) << "" << "#6b7785" << "local_parking";
        QTest::newRow("refuel") << int(AssetActivityKind::refuel) << "" << "#b9770e" << "local_gas_station";
        QTest::newRow("pre-start without status") << int(AssetActivityKind::prestart) << "" << "#4f57cf" << "fact_check";
        QTest::newRow("pre-start passed") << int(AssetActivityKind::prestart) << "Passed" << "#1e8449" << "fact_check";
        QTest::newRow("pre-start failed, in capitals") << int(AssetActivityKind::prestart) << "FAILED" << "#c0392b"
                                                       << "fact_check";
        QTest::newRow("pre-start fail and pass") << int(AssetActivityKind::prestart) << "Pass, 1 fail" << "#c0392b"
                                                 << "fact_check";
        QTest::newRow("pre-start breach") << int(AssetActivityKind::prestart) << "Passed (breach)" << "#c0392b"
                                          << "fact_check";
        QTest::newRow("pre-start pending") << int(AssetActivityKind::prestart) << "Pending" << "#4f57cf" << "fact_check";
        QTest::newRow("defect") << int(AssetActivityKind::defect) << "Passed" << "#c0392b" << "report_problem";
        QTest::newRow("work order") << int(AssetActivityKind::workorder) << "" << "#d9622b" << "build";
        QTest::newRow("service") << int(AssetActivityKind::service) << "" << "#138a8a" << "event_available";
        QTest::newRow("driver id") << int(AssetActivityKind::driverid) << "" << "#4f57cf" << "badge";
        QTest::newRow("alert") << int(AssetActivityKind::alert) << "" << "#c0392b" << "notifications";
    }

    void itemColours()
    {
        QFETCH(int, kind);
        QFETCH(QString, status);
        AssetActivityItem item;
        item.kind = AssetActivityKind(kind);
        // An empty column leaves the status as a new item has it, instead of setting it to an
        // empty string.
        if (!status.isEmpty())
            item.status = status;
        QTEST(assetActivityItemColour(item).name(), "colour");
        QTEST(assetActivityKindIcon(item.kind), "icon");
    }

    void stationLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("metres");
        QTest::addColumn<QString>("distance");
        QTest::newRow("149.5 rounds up") << "Depot Fuel" << 149.5 << "150";
        QTest::newRow("149.49 rounds down") << "Depot Fuel" << 149.49 << "149";
        QTest::newRow("half a metre") << "Depot Fuel" << 0.5 << "1";
        QTest::newRow("at the place") << "Depot Fuel" << 0.0 << "0";
        // The name must go in as plain text. If the line were built with successive arg() calls,
        // the "%1" inside the name would be taken as the place for the distance, and 12 would land
        // in the name.
        QTest::newRow("a name that looks like a placeholder") << "Bay %1" << 12.0 << "12";
    }

    // The station's name is the platform's, set apart from the line's own words.
    void stationLine()
    {
        QFETCH(QString, name);
        QFETCH(double, metres);
        QFETCH(QString, distance);
        // The expected line is put together by hand, with the name wrapped by isolatedText() and
        // the distance as whole metres, halves rounded up: 149.5 gives 150 and 149.49 gives 149.
        QCOMPARE(assetActivityStationLine({name, metres}),
                 QStringLiteral("Nearby service station: ") + isolatedText(name) + QStringLiteral(" · ") + distance
                     + QStringLiteral(" m away"));
    }

    // Direction controls in a station's name turn the name alone; the distance after it reads in order.
    void aStationNameTurnsOnlyItself_data()
    {
        QTest::addColumn<QString>("name");
        // The override and the isolate are opened but never closed within the name, so without
        // outside protection their effect would run on into the distance.
        QTest::newRow("an override, an isolate and a mark") << QString::fromUtf16(u"\u202EBP\u2066 Depot\u200F");
        QTest::newRow("a right-to-left name") << QString::fromUtf16(u"\u05D3\u05DC\u05E7 \u05E6\u05E4\u05D5\u05DF");
    }

    void aStationNameTurnsOnlyItself()
    {
        QFETCH(QString, name);
        const QString line = assetActivityStationLine({name, 150.0});
        const QString lead = QStringLiteral("Nearby service station: ");
        const QString tail = QStringLiteral(" · 150 m away");
        QVERIFY(line.startsWith(lead) && line.endsWith(tail));
        // The start and length mark what lies between the fixed lead and tail, which is the name
        // with whatever characters set it apart. An empty answer means that no problem was found.
        const QString problem = testing::textRunProblem(line, lead.size(), line.size() - lead.size() - tail.size());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // The compact toolbar's texts follow the window and the kind filter without a load.
    void compactTexts()
    {
        // No inputs are set and the panel is never brought to the front, so these texts can depend
        // only on the clock, the preset and the chosen kind.
        const auto activity = panel();
        activity->preset(1);
        QCOMPARE(activity->compactCaption(), QStringLiteral("04/03/2026 · Local time"));
        QCOMPARE(activity->periodName(), QStringLiteral("Today"));
        QCOMPARE(activity->filterTooltip(), QStringLiteral("Activity filter: All"));
        activity->preset(7);
        activity->chooseKind(QStringLiteral("defect"));
        // The seven days include today: 26, 27 and 28 February and 1 to 4 March.
        QCOMPARE(activity->compactCaption(), QStringLiteral("26/02/2026 – 04/03/2026 · Local time · Defects"));
        QCOMPARE(activity->periodName(), QStringLiteral("7 days"));
        QCOMPARE(activity->filterTooltip(), QStringLiteral("Activity filter: Defects"));
        QVERIFY(activity->caption().startsWith(QStringLiteral("26/02/2026 00:00 – 04/03/2026 23:59 · Chronological")));
    }

    void dayLabels_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("label");
        const QDate today(2026, 3, 4);
        QTest::newRow("today") << QDateTime(today, QTime(0, 0), Qt::LocalTime) << "Today";
        // One minute before midnight is already "Yesterday", because the label goes by calendar
        // date and not by the hours that have passed.
        QTest::newRow("yesterday, last minute") << QDateTime(today.addDays(-1), QTime(23, 59), Qt::LocalTime)
                                                << "Yesterday";
        QTest::newRow("earlier") << QDateTime(QDate(2026, 2, 24), QTime(8, 0), Qt::LocalTime) << "Tue 24 Feb";
        // A day after today gets its weekday and date like an older one; there is no word of its
        // own for tomorrow.
        QTest::newRow("after today") << QDateTime(today.addDays(1), QTime(8, 0), Qt::LocalTime) << "Thu 5 Mar";
    }

    void dayLabels()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, label);
        // dayLabel() takes microseconds, so the milliseconds are multiplied by 1000. Today's date
        // is passed in, which makes the labels independent of the clocks used above.
        QCOMPARE(NativeAssetActivityPanelState::dayLabel(time.toMSecsSinceEpoch() * 1000, QDate(2026, 3, 4)), label);
    }
};

// The test class is defined only in this source file, so it is handed out as a plain QObject for
// the caller to own and run.
std::unique_ptr<QObject> makeAssetActivityPanelTest()
{
    return std::make_unique<AssetActivityPanelTest>();
}

} // namespace vantorel

#include "test_asset_activity_panel.moc"
