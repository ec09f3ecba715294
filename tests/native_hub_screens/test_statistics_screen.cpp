/*
 * Drives the alert statistics screen against a simulated hub and checks what it asks for, what it
 * shows and when it closes. The simulator is started once for the suite and also supplies the
 * alerts to open, while a test builds its own page with its own route stack and frames. Building
 * the page, making a choice, refreshing or asking for earlier events can send a request, and the
 * tests wait for the loads to end before they read the outcome. Request counts are compared with a
 * count taken beforehand. The simulator is reset after every run, so a delay or failure does not
 * reach the next one.
 */
#include "live_map/task_runner.h"
#include "native_hub_screens/hub_sim.h"
#include "support/qml/text_runs.h"
#include "support/settle_posted_work.h"

#include "native_hub/native_hub_active_flag.h"
#include "native_hub/native_hub_api.h"
#include "native_hub/native_notification_statistics_screen.h"
#include "navigation/frame_source.h"
#include "navigation/message_bar_host.h"
#include "navigation/route_stack.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace vantorel {

using testing::Pending;
using testing::readableText;
using testing::settlePostedWork;
using testing::waitUntil;

namespace {

// The counts, delays and failures in this suite are keyed by this path, so it has to match what
// the screen requests.
const QString statisticsPath = QStringLiteral("/native-hub/alert-statistics/");

/// The statistics page of one alert over a navigator whose frames the test hands out.
struct StatisticsPage
{
    FakeClock clock;
    ManualFrameSource frames;
    RouteStack stack;
    // The route of the statistics page, one above the inbox. The screen is given it so that it can
    // tell whether it is covered and can finish it with a result.
    Route* route = nullptr;
    // Plays the inbox's switch: it starts on, and a test sets it to false to turn the page off.
    NativeHubActiveFlag active{true};
    MessageBarHost messages;
    // Keep this member last. Members are destroyed in reverse order, so the screen goes first,
    // while the clock, stack, flag and message bar it was given still exist.
    std::unique_ptr<NativeNotificationStatisticsScreen> screen;

    // Building a page starts its first load, so a test that counts requests takes its count before
    // this. The hub is passed on by address and has to outlive the page.
    StatisticsPage(NativeHubApi& hub, const NativeNotificationStatisticsAction& action)
    {
        // With this source, work put off to the next frame waits for deliverFrame, so a test can
        // look at the state in between.
        stack.setFrameSource(&frames);
        // The inbox lies underneath so that closing the statistics page shows as a depth falling
        // from 2 to 1.
        stack.push(new Route(Route::Kind::Page, QStringLiteral("inbox"), QUrl(QStringLiteral("qrc:/inbox.qml"))));
        route = stack.push(
            new Route(Route::Kind::Page, QStringLiteral("statistics"), QUrl(QStringLiteral("qrc:/statistics.qml"))));
        NativeNotificationStatisticsScreen::Inputs inputs;
        inputs.api = &hub;
        inputs.statisticsAction = action;
        inputs.active = &active;
        screen = std::make_unique<NativeNotificationStatisticsScreen>(clock, inputs, &messages);
        screen->setRoute(route);
    }

    // Loading the page and loading earlier events have separate flags, and either may be running.
    // The outcome of the wait is returned, so a caller has to check it.
    bool settled() const
    {
        return waitUntil([&] { return !screen->loading() && !screen->loadingMore(); });
    }
};

// Finds a selector by its key. An unknown key gives a null string, which then fails the comparison
// with the expected value.
QString choiceValue(const NativeNotificationStatisticsScreen& screen, const QString& key)
{
    for (const QVariant& choice : screen.choices())
        if (choice.toMap().value("key").toString() == key)
            return choice.toMap().value("value").toString();
    return QString();
}

} // namespace

class StatisticsScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testing::HubSim> m_sim;
    // Filled once from the inbox. Most tests open the first alert; the test of new inputs switches
    // to the second.
    QList<NativeNotificationStatisticsAction> m_alerts;

    testing::HubSim& sim() { return *m_sim; }
    NativeHubApi& hub() { return *m_sim->hub; }
    int requests() { return sim().requests(statisticsPath); }
    // Requests and replies are counted apart, because the reply to a delayed request trails behind
    // it.
    int received() const { return m_sim->received(statisticsPath); }
    QString lastValue(const QString& key) { return sim().lastValue(statisticsPath, key); }
    bool lastHas(const QString& key) { return sim().lastHas(statisticsPath, key); }

private slots:
    // Qt Test calls this once before the tests. The alerts come from the simulator's own inbox, so
    // their ids are ones it knows.
    void initTestCase()
    {
        m_sim = std::make_unique<testing::HubSim>();
        const NativeInboxPage page = Pending<NativeInboxPage>(hub().inbox({})).get();
        for (const NativeInboxItem& item : page.items)
            if (item.statisticsAction)
                m_alerts.append(*item.statisticsAction);
        // The test of new inputs needs a second alert. A failure here keeps the tests from running
        // at all, rather than letting at(1) run past the end.
        QVERIFY(m_alerts.size() >= 2);
    }

    // Qt Test calls this after each test function and, for a table, after each row.
    void cleanup() { sim().reset(); }

    void cleanupTestCase() { m_sim.reset(); }

    void opensWithTheDefaultsAndPinsTheReplysZone()
    {
        const int before = requests();
        StatisticsPage page(hub(), m_alerts.at(0));
        // The load is under way as soon as the page is built, before settled() has let a reply in,
        // and refreshing is disabled meanwhile.
        QVERIFY(page.screen->loading());
        QVERIFY(!page.screen->refreshEnabled());
        QVERIFY(page.settled());
        QCOMPARE(requests(), before + 1);
        QCOMPARE(lastValue(QStringLiteral("event_id")), m_alerts.at(0).eventId);
        QCOMPARE(lastValue(QStringLiteral("scope")), QStringLiteral("asset"));
        QCOMPARE(lastValue(QStringLiteral("client_id")), QStringLiteral("all"));
        QCOMPARE(lastValue(QStringLiteral("range")), QStringLiteral("30d"));
        QCOMPARE(lastValue(QStringLiteral("clock")), QStringLiteral("occurrence"));
        QCOMPARE(lastValue(QStringLiteral("repeat_gap_minutes")), QStringLiteral("30"));
        QCOMPARE(lastValue(QStringLiteral("timeline_limit")), QStringLiteral("20"));
        // The first request leaves the zone to the platform. The reply names one, and the second
        // request below sends it back, so later figures stay in the same zone.
        QVERIFY(!lastHas(QStringLiteral("timezone")));
        QVERIFY(page.screen->sections());
        QVERIFY(page.screen->error().isEmpty());
        QCOMPARE(
            readableText(page.screen->timezoneLine()),
            QStringLiteral("Charts and labelled times use Australia/Brisbane. Any fallback timestamp is explicitly "
                           "marked UTC."));
        // Picking the entry already chosen loads again, now in the zone the first reply named.
        page.screen->choose(QStringLiteral("stats-scope"), QStringLiteral("asset"));
        QVERIFY(page.settled());
        QCOMPARE(requests(), before + 2);
        QCOMPARE(lastValue(QStringLiteral("timezone")), QStringLiteral("Australia/Brisbane"));
    }

    // The platform's counters come in its own order, and each group keeps it, whatever the names.
    void eachGroupsCountersKeepThePlatformsOrder()
    {
        StatisticsPage page(hub(), m_alerts.at(0));
        QVERIFY(page.settled());
        const std::optional<NativeNotificationStatistics> stats = page.screen->statistics();
        QVERIFY(stats);
        // Reads the names by walking through the counters; a lookup by name would pass whatever
        // their order.
        const auto names = [](const NativeStatisticsCounters& counters) {
            QStringList read;
            for (const auto& [name, count] : counters)
                read.append(name);
            return read;
        };
        // Here read comes before acknowledged, and below sent comes before failed, so a container
        // sorted by name would fail.
        QCOMPARE(names(stats->currentEngagement), QStringList({"read", "acknowledged", "snoozed", "unread"}));
        QCOMPARE(names(stats->delivery.value(QStringLiteral("email"))), QStringList({"sent", "failed"}));
        QCOMPARE(names(stats->delivery.value(QStringLiteral("decisions"))), QStringList({"push", "email", "skipped"}));
        QCOMPARE(names(stats->delivery.value(QStringLiteral("coverage"))),
                 QStringList({"with_device", "without_accepted_timestamp"}));
    }

    void earlierEventsFollowTheCursorAgainstTheFirstMoment()
    {
        StatisticsPage page(hub(), m_alerts.at(0));
        // Both choices are made without waiting for the first load. The wide scope and the long
        // range give the timeline enough events for several pages.
        page.screen->choose(QStringLiteral("stats-scope"), QStringLiteral("all"));
        page.screen->choose(QStringLiteral("stats-range"), QStringLiteral("90d"));
        QVERIFY(page.settled());
        // 20 matches the timeline_limit that the request carries.
        QCOMPARE(page.screen->timelineItems().size(), 20);
        QVERIFY(page.screen->canLoadMore());
        const QString asOf = lastValue(QStringLiteral("as_of"));
        // A load from the top names no moment. The one its reply gives is kept below, to be
        // compared with what the further pages send.
        QVERIFY(asOf.isEmpty());
        const QDateTime firstMoment = page.screen->statistics()->asOf();
        QStringList ids;
        while (page.screen->canLoadMore()) {
            // The list runs from the newest event to the oldest, so the last one shown marks where
            // the next page goes on.
            const QString cursor = page.screen->timelineItems().constLast().event.id;
            const int before = requests();
            page.screen->loadMore();
            // A second press while the first runs asks nothing more.
            page.screen->loadMore();
            QVERIFY(page.screen->loadingMore());
            QCOMPARE(page.screen->moreText(), QStringLiteral("Loading…"));
            QVERIFY(page.settled());
            QCOMPARE(requests(), before + 1);
            QCOMPARE(lastValue(QStringLiteral("timeline_before")), cursor);
            // Further pages repeat the moment of the first reply, so the whole timeline is read as
            // of one instant. The text is parsed before comparing, so the way it is written does
            // not matter.
            QCOMPARE(QDateTime::fromString(lastValue(QStringLiteral("as_of")), Qt::ISODateWithMs), firstMoment);
            QVERIFY(page.screen->moreError().isEmpty());
        }
        for (const NativeStatisticsTimelineItem& item : page.screen->timelineItems())
            ids.append(item.event.id);
        // More than 40 at 20 a page means that at least two further pages came in, so the cursor
        // has moved on. The ids are compared as numbers below, because as text 99 would come after
        // 100.
        QVERIFY(ids.size() > 40);
        // Newest first, each once, and the rows follow.
        for (int i = 1; i < ids.size(); ++i)
            QVERIFY2(ids.at(i).toLongLong() < ids.at(i - 1).toLongLong(), qPrintable(ids.at(i)));
        // The model behind the view has to grow along with the list of items, not just show the
        // newest page.
        QCOMPARE(page.screen->timeline()->rowCount(), ids.size());
        // With no cursor left there is nothing to ask for.
        const int before = requests();
        page.screen->loadMore();
        QCOMPARE(requests(), before);
        QCOMPARE(page.screen->moreText(), QStringLiteral("Load earlier events"));
    }

    void onlyTheNewestChoiceIsShown()
    {
        // The delay has to be in place before the page is built, since building it sends the
        // request that is to be held.
        sim().fixture.control().delayEndpoint(statisticsPath, 1500);
        const int before = requests();
        StatisticsPage page(hub(), m_alerts.at(0));
        // The platform must have the first request before the second choice goes out, otherwise
        // there might be no older reply to ignore.
        QVERIFY(waitUntil([&] { return requests() == before + 1; }));
        const int receivedBefore = received();
        page.screen->choose(QStringLiteral("stats-scope"), QStringLiteral("all"));
        QVERIFY(page.settled());
        QVERIFY(page.screen->sections()->subject().startsWith(QStringLiteral("All permitted assets · ")));
        // The held reply of the first choice comes back and changes nothing.
        QVERIFY(waitUntil([&] { return received() == receivedBefore + 2; }));
        // The reply is in, but its handling may still be waiting in the event loop. Without this
        // step the checks below could pass before the screen had seen it.
        settlePostedWork();
        QVERIFY(page.screen->sections()->subject().startsWith(QStringLiteral("All permitted assets · ")));
        // The figures behind the page, and not just its heading, have to belong to the newer
        // choice.
        QCOMPARE(page.screen->statistics()->selection.value("scope", std::string()), std::string("all"));
        QVERIFY(!page.screen->loading());
    }

    void failuresReadAsTheirSentence_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("envelope");
        QTest::addColumn<int>("broken");
        QTest::addColumn<QString>("sentence");
        // These two values leave a reply as it should be. Each row departs from the normal course
        // in one thing, so its sentence has a single cause.
        const int honest = int(sim::HubEnvelope::honest);
        const int whole = int(sim::HubStatisticsBreak::none);
        QTest::newRow("404") << 404 << honest << whole
                             << "This alert may no longer be available, or this server needs a statistics update.";
        QTest::newRow("405") << 405 << honest << whole
                             << "This alert may no longer be available, or this server needs a statistics update.";
        QTest::newRow("403") << 403 << honest << whole
                             << "These statistics are no longer available for this account or client.";
        QTest::newRow("400") << 400 << honest << whole
                             << "This statistics range is unavailable. Choose at most 90 calendar days.";
        QTest::newRow("500") << 500 << honest << whole
                             << "Alert statistics could not load. Check your connection and try again.";
        // Status 0 sets up no failure of the request, so here the content of the reply is what
        // gets refused.
        QTest::newRow("a reply for another account")
            << 0 << int(sim::HubEnvelope::otherUser) << whole << "Your sign-in changed. Reopen Notifications.";
        // A reply that contradicts itself reads like a server failure, and none of its figures are
        // shown.
        QTest::newRow("a reply whose hours do not add up")
            << 0 << honest << int(sim::HubStatisticsBreak::hourSum)
            << "Alert statistics could not load. Check your connection and try again.";
        QTest::newRow("a reply for another clock")
            << 0 << honest << int(sim::HubStatisticsBreak::otherClock)
            << "Alert statistics could not load. Check your connection and try again.";
    }
    void failuresReadAsTheirSentence()
    {
        QFETCH(int, status);
        QFETCH(int, envelope);
        QFETCH(int, broken);
        QFETCH(QString, sentence);
        // The trouble is set up before the page is built, because its first load is the one that
        // has to fail.
        if (status)
            sim().fixture.control().failEndpoint(statisticsPath, status);
        sim().switches([&](sim::NativeHubLedger& hub) {
            if (envelope != int(sim::HubEnvelope::honest))
                hub.envelopes.insert(statisticsPath, sim::HubEnvelope(envelope));
            hub.statisticsBreak = sim::HubStatisticsBreak(broken);
        });
        StatisticsPage page(hub(), m_alerts.at(0));
        QVERIFY(page.settled());
        QCOMPARE(page.screen->error(), sentence);
        QVERIFY(!page.screen->sections());
        QCOMPARE(page.screen->timeline()->rowCount(), 0);
        // "Try again" loads afresh and clears the failure.
        sim().reset();
        page.screen->refresh();
        QVERIFY(page.settled());
        QVERIFY(page.screen->error().isEmpty());
        QVERIFY(page.screen->sections());
    }

    void aFailureOfEarlierEventsKeepsTheFiguresUnlessItIsFinal_data()
    {
        QTest::addColumn<int>("status");
        // Marks the answers after which the page cannot go on: 403 and 404 take away what was
        // loaded, while 400 and 500 leave it in place.
        QTest::addColumn<bool>("final");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("a server error stays under the timeline")
            << 500 << false << "Alert statistics could not load. Check your connection and try again.";
        QTest::newRow("a range refusal too")
            << 400 << false << "This statistics range is unavailable. Choose at most 90 calendar days.";
        QTest::newRow("a refusal clears the page")
            << 403 << true << "These statistics are no longer available for this account or client.";
        QTest::newRow("a gone endpoint too")
            << 404 << true << "This alert may no longer be available, or this server needs a statistics update.";
    }
    void aFailureOfEarlierEventsKeepsTheFiguresUnlessItIsFinal()
    {
        QFETCH(int, status);
        QFETCH(bool, final);
        QFETCH(QString, sentence);
        StatisticsPage page(hub(), m_alerts.at(0));
        page.screen->choose(QStringLiteral("stats-scope"), QStringLiteral("all"));
        QVERIFY(page.settled());
        QVERIFY(page.screen->canLoadMore());
        // Set once the first load has settled, so it is the request for earlier events that fails.
        sim().fixture.control().failEndpoint(statisticsPath, status);
        page.screen->loadMore();
        QVERIFY(page.settled());
        if (final) {
            QCOMPARE(page.screen->error(), sentence);
            QVERIFY(page.screen->moreError().isEmpty());
            QVERIFY(!page.screen->sections());
            QVERIFY(!page.screen->statistics());
            // With the timeline gone there is no cursor left, so the button for more has to go as
            // well.
            QVERIFY(!page.screen->canLoadMore());
            QCOMPARE(page.screen->timeline()->rowCount(), 0);
            return;
        }
        // The two errors are kept apart: this one belongs under the timeline, and the page's own
        // error stays empty so that the figures remain visible.
        QCOMPARE(page.screen->moreError(), sentence);
        QVERIFY(page.screen->error().isEmpty());
        QVERIFY(page.screen->sections());
        QCOMPARE(page.screen->timeline()->rowCount(), 20);
        // Its "Try again" asks for the same earlier events.
        const QString cursor = page.screen->timelineItems().constLast().event.id;
        // Nothing is reset before this press, so the test counts on failEndpoint failing a single
        // request.
        page.screen->loadMore();
        QVERIFY(page.settled());
        QCOMPARE(lastValue(QStringLiteral("timeline_before")), cursor);
        QVERIFY(page.screen->moreError().isEmpty());
        QVERIFY(page.screen->timeline()->rowCount() > 20);
    }

    void aCustomRangeOfAtMostNinetyDays_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("taken");
        QTest::newRow("90 calendar days") << 90 << true;
        QTest::newRow("91 calendar days") << 91 << false;
        QTest::newRow("one day") << 1 << true;
    }
    void aCustomRangeOfAtMostNinetyDays()
    {
        QFETCH(int, days);
        QFETCH(bool, taken);
        StatisticsPage page(hub(), m_alerts.at(0));
        QVERIFY(page.settled());
        // The platform's date is used instead of the machine's, because in the platform's zone it
        // may already be another day.
        const QDate today = QDate::fromString(
            QString::fromStdString(page.screen->statistics()->selection.value("today", std::string())), Qt::ISODate);
        // A missing or malformed date would turn the sums below into nonsense, so the test stops
        // here.
        QVERIFY(today.isValid());
        // This only opens the dialog. The range stays at 30d until a pair of dates is accepted, as
        // the refused case below shows.
        page.screen->choose(QStringLiteral("stats-range"), QStringLiteral("custom"));
        AssetDateRangePicker* picker = page.screen->picker();
        QVERIFY(picker->isOpen());
        // The first opening proposes the last 30 days up to the platform's today.
        QCOMPARE(picker->start(), std::optional<QDate>(today.addDays(-29)));
        // Both ends count, so 29 days back together with today makes 30.
        QCOMPARE(picker->end(), std::optional<QDate>(today));
        QCOMPARE(readableText(picker->helpText()), QStringLiteral("Up to 90 days · Australia/Brisbane"));
        // For the same reason 90 days start 89 days before today, 91 days start 90 before, and one
        // day starts today.
        const QDate start = today.addDays(-(days - 1));
        // The first tap sets the start and the second the end; for a single day both fall on the
        // same date.
        picker->tapDay(start.year(), start.month(), start.day());
        picker->tapDay(today.year(), today.month(), today.day());
        // Counted after the taps, so a new request can only come from saving.
        const int before = requests();
        picker->save();
        QVERIFY(!picker->isOpen());
        // A refused range shows a message and sends nothing, and the earlier range stays, with no
        // dates kept from the attempt.
        if (!taken) {
            QCOMPARE(page.messages.text(), QStringLiteral("Choose at most 90 calendar days."));
            QCOMPARE(requests(), before);
            QCOMPARE(page.screen->range(), QStringLiteral("30d"));
            QVERIFY(!page.screen->from());
            return;
        }
        QVERIFY(page.settled());
        QCOMPARE(requests(), before + 1);
        QCOMPARE(lastValue(QStringLiteral("range")), QStringLiteral("custom"));
        QCOMPARE(lastValue(QStringLiteral("from")), start.toString(Qt::ISODate));
        QCOMPARE(lastValue(QStringLiteral("to")), today.toString(Qt::ISODate));
        QVERIFY(page.screen->error().isEmpty());
        const QString label = start.toString(Qt::ISODate) + QStringLiteral(" – ") + today.toString(Qt::ISODate);
        // The range selector comes second, and its last entry is the custom one, which shows the
        // chosen dates as its text.
        QCOMPARE(
            page.screen->choices().at(1).toMap().value("entries").toList().constLast().toMap().value("text").toString(),
            label);
        // Opened again, it proposes what was chosen.
        page.screen->choose(QStringLiteral("stats-range"), QStringLiteral("custom"));
        QCOMPARE(picker->start(), std::optional<QDate>(start));
        QCOMPARE(picker->end(), std::optional<QDate>(today));
        picker->dismiss();
        // Another range forgets the dates.
        page.screen->choose(QStringLiteral("stats-range"), QStringLiteral("7d"));
        QVERIFY(page.settled());
        QVERIFY(!lastHas(QStringLiteral("from")));
        QCOMPARE(choiceValue(*page.screen, QStringLiteral("stats-range")), QStringLiteral("7d"));
    }

    void aRangePickedAfterANewerLoadIsDropped()
    {
        StatisticsPage page(hub(), m_alerts.at(0));
        QVERIFY(page.settled());
        page.screen->choose(QStringLiteral("stats-range"), QStringLiteral("custom"));
        AssetDateRangePicker* picker = page.screen->picker();
        QVERIFY(picker->isOpen());
        // This starts a newer load while the dialog is still open. The dialog belongs to the state
        // before it, so saving neither sends a request nor changes the range.
        page.screen->refresh();
        QVERIFY(page.settled());
        const int before = requests();
        picker->save();
        QCOMPARE(requests(), before);
        QCOMPARE(page.screen->range(), QStringLiteral("30d"));
    }

    void turningInactiveClosesTheDialogAndThePage()
    {
        StatisticsPage page(hub(), m_alerts.at(0));
        QVERIFY(page.settled());
        page.screen->choose(QStringLiteral("stats-range"), QStringLiteral("custom"));
        QVERIFY(page.screen->picker()->isOpen());
        // A load held by the platform when the inbox turns the page off is ignored when it ends.
        sim().fixture.control().delayEndpoint(statisticsPath, 800);
        const int receivedBefore = received();
        // The dialog is still open when this choice goes out, so turning the page off finds both a
        // dialog and a running load.
        page.screen->choose(QStringLiteral("stats-clock"), QStringLiteral("recorded"));
        QVERIFY(page.screen->loading());
        // Attached after the choice, which has already emptied the sections, so any signal from
        // here on would come from the closing or the late reply.
        QSignalSpy sections(page.screen.get(), &NativeNotificationStatisticsScreen::sectionsChanged);
        page.active.setValue(false);
        // The screen counts as closed at once, while its dialog and its route stay until the next
        // frame.
        QVERIFY(page.screen->isClosed());
        // Both go after the frame, the dialog first.
        QVERIFY(page.screen->picker()->isOpen());
        QCOMPARE(page.stack.depth(), 2);
        page.frames.deliverFrame();
        QVERIFY(!page.screen->picker()->isOpen());
        QCOMPARE(page.stack.depth(), 1);
        QVERIFY(waitUntil([&] { return received() == receivedBefore + 1; }));
        settlePostedWork();
        // Had the late reply been used, the sections would have been filled and the signal sent.
        QCOMPARE(sections.count(), 0);
        QVERIFY(!page.screen->sections());
        // Nothing more is asked for.
        const int before = requests();
        page.screen->refresh();
        page.screen->choose(QStringLiteral("stats-scope"), QStringLiteral("all"));
        QCOMPARE(requests(), before);
    }

    void timelineButtonsCloseThePageOnlyWhileTheirRowHolds()
    {
        StatisticsPage page(hub(), m_alerts.at(0));
        page.screen->choose(QStringLiteral("stats-scope"), QStringLiteral("all"));
        QVERIFY(page.settled());
        // The cast is unchecked and holds only while the screen's timeline really is a
        // NativeStatisticsTimelineModel.
        const auto* model = static_cast<NativeStatisticsTimelineModel*>(page.screen->timeline());
        // A row may have no buttons, so the first one that does is looked for; -1 means none was
        // found.
        int row = -1;
        for (int i = 0; i < model->rows().size() && row < 0; ++i)
            if (!model->rows().at(i).buttons.isEmpty())
                row = i;
        QVERIFY(row >= 0);
        // A copy, so the id and generation stay as they were shown, whatever happens to the model
        // afterwards.
        const NativeStatisticsTimelineRow shown = model->rows().at(row);
        const QVariantMap button = shown.buttons.constFirst().toMap();
        // The button names its action's place in the event. That index is used here rather than
        // the button's place in the row.
        const int index = button.value("index").toInt();
        const NativeStatisticsTimelineItem& item = page.screen->timelineItems().at(row);
        QVERIFY(shown.occurredLine.startsWith(QStringLiteral("Occurred: ")));

        // Covered by another route, the page stays.
        Route* dialog = page.stack.push(
            new Route(Route::Kind::Dialog, QStringLiteral("dialog"), QUrl(QStringLiteral("qrc:/dialog.qml"))));
        // The arguments are those of the accepted press further down, so the covering dialog is
        // the only thing that holds this one back.
        page.screen->openTimelineAction(shown.itemId, index, shown.generation);
        QCOMPARE(page.stack.depth(), 3);
        page.stack.remove(dialog);
        // A row of an earlier load does nothing.
        page.screen->openTimelineAction(shown.itemId, index, shown.generation - 1);
        QCOMPARE(page.stack.depth(), 2);

        // Attached before the press, because the press finishes the route and takes it off the
        // stack.
        Pending<QVariant> result(page.route->result());
        page.screen->openTimelineAction(shown.itemId, index, shown.generation);
        // The page does not open the target itself. It closes and leaves the action, the asset's
        // name and the time of the event to whoever waits for the route's result.
        const auto navigation = result.get().value<NativeStatisticsNavigation>();
        QCOMPARE(page.stack.depth(), 1);
        QCOMPARE(navigation.action, item.event.actions.at(index));
        QCOMPARE(navigation.assetName, item.event.assetName);
        QCOMPARE(navigation.occurredAt, item.event.occurredAt);
        QCOMPARE(button.value("label").toString(),
                 navigation.action.kind == QLatin1String("map") ? QStringLiteral("Locate") : QStringLiteral("History"));
    }

    void timelineButtonsDoNothingOnceTheInboxTurnsThePageOff()
    {
        StatisticsPage page(hub(), m_alerts.at(0));
        page.screen->choose(QStringLiteral("stats-scope"), QStringLiteral("all"));
        QVERIFY(page.settled());
        const auto* model = static_cast<NativeStatisticsTimelineModel*>(page.screen->timeline());
        NativeStatisticsTimelineRow shown;
        // Keeps the first row that has buttons; an id that is still empty serves as the sign that
        // none has been found yet.
        for (const NativeStatisticsTimelineRow& row : model->rows())
            if (!row.buttons.isEmpty() && shown.itemId.isEmpty())
                shown = row;
        QVERIFY(!shown.itemId.isEmpty());
        page.active.setValue(false);
        // No frame has been delivered, so the page is still on top of the stack. The press fails
        // because the screen is closed, not because its route is gone.
        page.screen->openTimelineAction(shown.itemId, shown.buttons.constFirst().toMap().value("index").toInt(),
                                        shown.generation);
        QCOMPARE(page.stack.depth(), 2);
        QVERIFY(!page.route->isFinished());
    }

    void newInputsStartOverOnlyForAnotherAlert()
    {
        StatisticsPage page(hub(), m_alerts.at(0));
        // These three choices differ from the defaults, so what starts over later and what is kept
        // can be told apart.
        page.screen->choose(QStringLiteral("stats-clock"), QStringLiteral("recorded"));
        page.screen->choose(QStringLiteral("stats-repeat-gap"), QStringLiteral("60"));
        page.screen->choose(QStringLiteral("stats-scope"), QStringLiteral("all"));
        QVERIFY(page.settled());
        QCOMPARE(
            page.screen->clockNote(),
            QStringLiteral("Recorded time is when Vantorel stored the event. It is not proof of sending or delivery."));
        // The same alert and client: nothing happens.
        int before = requests();
        // Taken from the screen's own inputs, so the label is the one thing that differs.
        NativeNotificationStatisticsScreen::Inputs same = page.screen->inputs();
        same.clientLabel = QStringLiteral("Redgum");
        page.screen->setInputs(same);
        QCOMPARE(page.screen->clientLabel(), QStringLiteral("Redgum"));
        // The new label is taken over without another load, since it changes nothing in the
        // request.
        QCOMPARE(requests(), before);
        QCOMPARE(page.screen->scope(), QStringLiteral("all"));
        // Another alert: the choices start over except the repeat gap, and the zone is asked again.
        NativeNotificationStatisticsScreen::Inputs other = same;
        // The client stays as it was, so the other alert alone causes the new load.
        other.statisticsAction = m_alerts.at(1);
        page.screen->setInputs(other);
        QVERIFY(page.settled());
        QCOMPARE(requests(), before + 1);
        QCOMPARE(lastValue(QStringLiteral("event_id")), m_alerts.at(1).eventId);
        QCOMPARE(lastValue(QStringLiteral("scope")), QStringLiteral("asset"));
        QCOMPARE(lastValue(QStringLiteral("clock")), QStringLiteral("occurrence"));
        QCOMPARE(lastValue(QStringLiteral("repeat_gap_minutes")), QStringLiteral("60"));
        // The zone learned for the first alert has to be forgotten, otherwise it would be sent
        // along here.
        QVERIFY(!lastHas(QStringLiteral("timezone")));
        // The note belongs to the recorded clock, so it goes when the clock falls back to
        // occurrence.
        QVERIFY(page.screen->clockNote().isEmpty());
    }
};

std::unique_ptr<QObject> makeStatisticsScreenTest()
{
    return std::make_unique<StatisticsScreenTest>();
}

} // namespace vantorel

#include "test_statistics_screen.moc"
