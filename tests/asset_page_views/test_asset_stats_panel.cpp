/*
 * Drives the statistics panel's state against an in-memory platform and a clock moved by hand, so
 * that loads, timed re-reads, late replies and email sends run without real waiting. The
 * platform's coroutines are handed to the panel as callbacks; they note each request and draw HTML
 * from the options it carried, so the text a tile shows tells which request it came from. A test
 * sets how the platform behaves, shows the panel, settles posted work or advances the clock, and
 * then reads the panel's state. The panel holds on to both platform and clock, so it has to be
 * destroyed before them.
 */
#include "asset_control/ui/asset_stats_panel_state.h"

#include "support/core/fake_clock.h"
#include "support/settle_posted_work.h"
#include "support/test_classes.h"

#include <QTest>

#include <chrono>
#include <stdexcept>

namespace vantorel {

using namespace std::chrono_literals;
using testing::settlePostedWork;

namespace {

using StatOptions = QMap<QString, QString>;

// The address a polling fragment names in its hx-get; the options for the re-read follow it as a
// query.
const QString statsPollPath = QStringLiteral("/asset-control-2/assets/stats/tile/");

/// A platform of statistics on the fake clock: tiles drawn from their options, each reply as
/// late as the test says.
struct StatsPanelPlatform
{
    // The one member without a default, so the struct can be made from a clock alone. The clock
    // must outlive the platform and any reply still asleep on it.
    FakeClock& clock;
    // The tiles the page lists, in page order.
    QStringList keys;
    bool pageFails = false;
    /// Tiles whose fragment asks to be read again.
    QSet<QString> polling;
    /// Tiles with a speed-limit field and its value when no limit is asked for.
    QHash<QString, QString> limits;
    // Tiles whose reads throw. Looked up when the read is made, so a later change does not touch a
    // reply already on its way.
    QSet<QString> failing;
    /// Markup put before the foot of a tile.
    QHash<QString, QString> extra;
    // How long a tile's reply takes on the fake clock. A missing or zero entry answers without
    // sleeping.
    QHash<QString, int> delayMs;
    // Every tile request with its options, in the order made, including those that fail or whose
    // replies are later dropped.
    QList<std::pair<QString, StatOptions>> reads;
    QList<AssetStatEmail> emails;
    QString emailReply;
    bool emailFails = false;
    int emailDelayMs = 0;

    // Draws a tile as blocks in a fixed order: hero, optional limit field, extra markup, optional
    // polling element, foot. The hero shows window and limit as asked for: no options give "7d/",
    // a 30-day window with a limit of 80 gives "30d/80".
    QString fragment(const QString& key, const StatOptions& options) const
    {
        const QString window = options.value(QStringLiteral("window"), QStringLiteral("7d"));
        QString html = QStringLiteral("<div class=\"ac2-tile-hero\"><b class=\"ac2-tile-hero__num\">%1</b></div>")
                           .arg(window + u'/' + options.value(QStringLiteral("limit")));
        // The input shows the limit asked for or, without one, the rule's own, which is how a test
        // can tell whether the panel kept a typed value or took the fragment's.
        if (limits.contains(key))
            html += QStringLiteral("<div class=\"ac2-spd-limit\"><input value=\"%1\">"
                                   "<span class=\"ac2-spd-limit__note\" title=\"rule\">rule</span></div>")
                        .arg(options.value(QStringLiteral("limit"), limits.value(key)));
        html += extra.value(key);
        // The element's address carries the window and refresh=1, and its presence is what asks
        // the panel to read the tile again.
        if (polling.contains(key))
            html += QStringLiteral("<i hx-get=\"%1?tile=%2&window=%3&refresh=1\"></i>").arg(statsPollPath, key, window);
        // The foot holds the window choice first and the email action second, so the action has
        // index 1. Its hx-vals carry the window drawn, for example {"w":"7d"}, which should come
        // back as the form's fields.
        html += QStringLiteral("<div class=\"ac2-tile-foot\"><select><option value=\"7d\">7</option>"
                               "<option value=\"30d\"%1>30</option></select>"
                               "<b hx-post=\"/asset-control-2/assets/stats/speeding-email/\" hx-vals='{\"w\":\"%2\"}'>"
                               "Email</b></div>")
                    .arg(window == u"30d" ? QStringLiteral(" selected") : QString(), window);
        return html;
    }

    QCoro::Task<QString> readTiles(QString)
    {
        // An exception thrown inside a coroutine is kept in its task and reaches whoever awaits
        // it, so the panel meets it as a failed page read.
        if (pageFails)
            throw std::runtime_error("no page");
        QString page;
        for (const QString& key : keys)
            page += QStringLiteral("<div class=\"ac2-stat-tile\" data-tile=\"%1\">%1</div>").arg(key);
        co_return page;
    }

    QCoro::Task<QString> readTile(QString, QString key, StatOptions options)
    {
        // The request is noted, and both the reply and its failure are settled, before any sleep.
        // A test can therefore change the platform while a reply is on its way, and the late reply
        // still tells what was asked at the time.
        reads.append({key, options});
        const QString html = fragment(key, options);
        const bool fails = failing.contains(key);
        if (const int delay = delayMs.value(key))
            co_await clock.sleep(std::chrono::milliseconds(delay));
        if (fails)
            throw std::runtime_error("tile failed");
        co_return html;
    }

    QCoro::Task<QString> email(QString, AssetStatEmail form)
    {
        // Noted before the delay, so a second send would be counted while the first is still
        // waiting. Unlike in readTile(), the failure flag and the reply are read after the delay.
        emails.append(form);
        if (emailDelayMs)
            co_await clock.sleep(std::chrono::milliseconds(emailDelayMs));
        if (emailFails)
            throw std::runtime_error("not sent");
        co_return emailReply;
    }

    // The callbacks capture this object by pointer, so the platform must neither move nor be
    // destroyed while a panel can still call them.
    AssetStatsPanelCalls calls()
    {
        return {[this](QString id) { return readTiles(std::move(id)); },
                [this](QString id, QString key, StatOptions options) {
                    return readTile(std::move(id), std::move(key), std::move(options));
                },
                [this](QString id, AssetStatEmail form) { return email(std::move(id), std::move(form)); }};
    }

    int readsOf(const QString& key) const
    {
        return int(std::count_if(reads.cbegin(), reads.cend(), [&](const auto& read) { return read.first == key; }));
    }
};

/// What the tile shows: its hero, the window and limit it was drawn for.
QString statsPanelShows(const AssetStatsPanelState& panel, const QString& key)
{
    // Gives "nothing" for an unknown tile, for one without blocks and for one whose first block is
    // not a hero, so a comparison fails readably instead of reading a wrong variant.
    const AssetStatTile* tile = panel.tileOf(key);
    if (!tile || tile->blocks.isEmpty() || !std::holds_alternative<StatHero>(tile->blocks.first()))
        return QStringLiteral("nothing");
    return std::get<StatHero>(tile->blocks.first()).value;
}

QString statsPanelMessage(const AssetStatsPanelState& panel, const QString& key)
{
    // A missing message reads as an empty string, so "no message" can be compared with QString().
    return panel.tileView(key).value(QStringLiteral("message")).toString();
}

} // namespace

/// The statistics panel over a platform on the fake clock: its loads, timers and actions.
class AssetStatsPanelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<StatsPanelPlatform> m_platform;
    std::unique_ptr<AssetStatsPanelState> m_panel;

    StatsPanelPlatform& platform() { return *m_platform; }
    AssetStatsPanelState& panel() { return *m_panel; }

    // Builds a panel for asset 42 and shows it last, since showing is what starts the tile reads.
    // Settling lets replies without a delay arrive; delayed ones stay on the way until the clock
    // is advanced.
    void show(const QStringList& keys)
    {
        platform().keys = keys;
        m_panel = std::make_unique<AssetStatsPanelState>();
        panel().setCalls(platform().calls(), m_clock.get());
        panel().setAssetId(QStringLiteral("42"));
        panel().setShown(true);
        settlePostedWork();
    }

private slots:
    void init()
    {
        m_clock = std::make_unique<FakeClock>();
        m_platform = std::make_unique<StatsPanelPlatform>(StatsPanelPlatform{*m_clock});
    }

    void cleanup()
    {
        // The panel goes first, as it holds callbacks into the platform and a pointer to the
        // clock; the platform goes before the clock it refers to.
        m_panel.reset();
        m_platform.reset();
        m_clock.reset();
    }

    void everyTileLoadsAtOnceWhenFirstShown()
    {
        // With equal delays, reads made one after another would show a single request before the
        // clock moves. Three requests at time zero prove that they run side by side.
        platform().delayMs = {{"utilisation", 1000}, {"speeding", 1000}, {"fuel", 1000}};
        platform().keys = {QStringLiteral("utilisation"), QStringLiteral("speeding"), QStringLiteral("fuel")};
        m_panel = std::make_unique<AssetStatsPanelState>();
        panel().setCalls(platform().calls(), m_clock.get());
        panel().setAssetId(QStringLiteral("42"));
        settlePostedWork();
        // Before it is shown, the panel already reports "loading", though no tile has been asked
        // for.
        QCOMPARE(panel().status(), QStringLiteral("loading"));
        QVERIFY(platform().reads.isEmpty());

        panel().setShown(true);
        settlePostedWork();
        QCOMPARE(platform().reads.size(), 3);
        QCOMPARE(panel().status(), QStringLiteral("tiles"));
        QCOMPARE(panel().tileKeys(), platform().keys);
        QCOMPARE(panel().tileView(QStringLiteral("fuel")).value("phase").toString(), QStringLiteral("waiting"));

        // One second brings all three replies, as their delays overlap.
        m_clock->advance(1s);
        for (const QString& key : platform().keys) {
            QCOMPARE(statsPanelShows(panel(), key), QStringLiteral("7d/"));
            QCOMPARE(panel().tileView(key).value("phase").toString(), QStringLiteral("content"));
        }
        QCOMPARE(panel().tileView(QStringLiteral("speeding")).value("icon").toString(), QStringLiteral("dial"));
    }

    void aPageThatFailsOrListsNothingLeavesNoTiles()
    {
        platform().pageFails = true;
        show({QStringLiteral("fuel")});
        QCOMPARE(panel().status(), QStringLiteral("failed"));
        QVERIFY(platform().reads.isEmpty());

        platform().pageFails = false;
        platform().keys.clear();
        // start() reads the page again on the same panel, so each of the three outcomes is reached
        // from the one before it.
        panel().start();
        settlePostedWork();
        QCOMPARE(panel().status(), QStringLiteral("empty"));

        platform().keys = {QStringLiteral("fuel")};
        panel().start();
        settlePostedWork();
        QCOMPARE(panel().status(), QStringLiteral("tiles"));
        QCOMPARE(statsPanelShows(panel(), QStringLiteral("fuel")), QStringLiteral("7d/"));
    }

    void aTileThatFailsKeepsWhatItShowed()
    {
        platform().failing = {QStringLiteral("fuel")};
        show({QStringLiteral("fuel")});
        // With nothing shown yet, a failed read leaves the tile in "failed". Further down, a
        // failure after a good load leaves the phase at "content".
        QCOMPARE(panel().tileView(QStringLiteral("fuel")).value("phase").toString(), QStringLiteral("failed"));

        platform().failing.clear();
        panel().retryTile(QStringLiteral("fuel"));
        settlePostedWork();
        QCOMPARE(statsPanelShows(panel(), QStringLiteral("fuel")), QStringLiteral("7d/"));

        platform().failing = {QStringLiteral("fuel")};
        panel().chooseWindow(QStringLiteral("fuel"), QStringLiteral("30d"));
        settlePostedWork();
        QCOMPARE(panel().tileView(QStringLiteral("fuel")).value("phase").toString(), QStringLiteral("content"));
        // The failed read was for 30 days, so the hero staying at "7d/" shows that the old content
        // was kept.
        QCOMPARE(statsPanelShows(panel(), QStringLiteral("fuel")), QStringLiteral("7d/"));
    }

    void aPollingTileIsReadAgainEverySixSecondsAndTheRefreshLeavesItAlone()
    {
        platform().polling = {QStringLiteral("fleet_status")};
        show({QStringLiteral("fleet_status"), QStringLiteral("fuel")});
        QCOMPARE(platform().reads.size(), 2);

        // One millisecond short of six seconds nothing is read; the next millisecond brings the
        // second read.
        m_clock->advance(5999ms);
        QCOMPARE(platform().readsOf(QStringLiteral("fleet_status")), 1);
        m_clock->advance(1ms);
        QCOMPARE(platform().readsOf(QStringLiteral("fleet_status")), 2);
        // The re-read sends the options the fragment named, "refresh" included, once.
        QCOMPARE(platform().reads.last().second, (StatOptions{{"window", "7d"}, {"refresh", "1"}}));
        // "refresh" belongs to the single request only. Were it kept among the tile's options,
        // later window or limit requests would carry it too.
        QCOMPARE(panel().optionsOf(QStringLiteral("fleet_status")), (StatOptions{{"window", "7d"}}));

        // Brings the clock to 120 s. The polling tile has its first read and 120 / 6 = 20
        // re-reads, so 21; the other tile has its first read and one two-minute refresh, so 2. A
        // refresh that also touched the polling tile would give 22.
        m_clock->advance(120s - 6s);
        QCOMPARE(platform().readsOf(QStringLiteral("fleet_status")), 21);
        QCOMPARE(platform().readsOf(QStringLiteral("fuel")), 2);
        m_clock->advance(120s);
        QCOMPARE(platform().readsOf(QStringLiteral("fuel")), 3);
        // At 240 s there are 240 / 6 = 40 re-reads and the first, so 41.
        QCOMPARE(platform().readsOf(QStringLiteral("fleet_status")), 41);
    }

    void aHiddenPanelMakesNoTileRequestUntilItShowsAgain()
    {
        platform().polling = {QStringLiteral("fleet_status")};
        show({QStringLiteral("fleet_status"), QStringLiteral("fuel")});
        const int before = int(platform().reads.size());

        panel().setShown(false);
        // Three minutes pass while hidden, enough for many polls and a two-minute refresh, yet the
        // count stays as it was.
        m_clock->advance(60s);
        m_clock->advance(120s);
        QCOMPARE(platform().reads.size(), before);

        // The re-read that fell due while hidden runs as soon as the panel shows again.
        panel().setShown(true);
        settlePostedWork();
        // Just one read is made up, however many polls fell due, and the fuel tile's missed
        // refresh is not made up at all.
        QCOMPARE(platform().reads.size(), before + 1);
        QCOMPARE(platform().reads.last().first, QStringLiteral("fleet_status"));
        m_clock->advance(6s);
        // Polling has resumed with its usual six-second gap.
        QCOMPARE(platform().reads.size(), before + 2);
    }

    void aSlowQuietReplyAfterAWindowChangeIsDropped()
    {
        platform().polling = {QStringLiteral("fleet_status")};
        show({QStringLiteral("fleet_status")});
        // Set after the first load, so only the re-read at 6 s is slow: it answers at 11 s.
        platform().delayMs.insert(QStringLiteral("fleet_status"), 5000);
        m_clock->advance(6s); // the quiet re-read of the 7-day window is under way
        QCOMPARE(platform().readsOf(QStringLiteral("fleet_status")), 2);

        // This applies to the next read only. The 30-day reply is asked for at 6 s and arrives at
        // 7 s, overtaking the quiet one.
        platform().delayMs.insert(QStringLiteral("fleet_status"), 1000);
        panel().chooseWindow(QStringLiteral("fleet_status"), QStringLiteral("30d"));
        m_clock->advance(1s);
        QCOMPARE(statsPanelShows(panel(), QStringLiteral("fleet_status")), QStringLiteral("30d/"));

        m_clock->advance(5s); // the quiet reply answers on the way
        // At 12 s the 7-day reply has come and gone without effect. The next poll of the 30-day
        // tile falls due at 13 s, so no newer read could have hidden a wrong result.
        QCOMPARE(statsPanelShows(panel(), QStringLiteral("fleet_status")), QStringLiteral("30d/"));
        QCOMPARE(panel().optionsOf(QStringLiteral("fleet_status")), (StatOptions{{"window", "30d"}}));
    }

    void aLimitBeingTypedSurvivesAQuietRefreshOnly()
    {
        platform().limits = {{"speeding", "60"}};
        show({QStringLiteral("speeding")});
        QCOMPARE(panel().limitText(QStringLiteral("speeding")), QStringLiteral("60"));

        // Typed but not applied: the text is in the field, while the tile's content is still drawn
        // for the rule's 60.
        panel().setLimitText(QStringLiteral("speeding"), QStringLiteral("80"));
        m_clock->advance(120s);
        QCOMPARE(platform().reads.size(), 2);
        QCOMPARE(panel().limitText(QStringLiteral("speeding")), QStringLiteral("80"));

        panel().refresh();
        settlePostedWork();
        QCOMPARE(platform().reads.last().second.value(QStringLiteral("refresh")), QStringLiteral("1"));
        // A refresh asked for by the user draws the tile afresh, so the field goes back to the
        // fragment's 60 and the typed 80 is gone.
        QCOMPARE(panel().limitText(QStringLiteral("speeding")), QStringLiteral("60"));
    }

    void aWindowChoiceCarriesTheLimitInItsForm_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<StatOptions>("sent");
        // Zero and an empty field both count as no limit, so the option is left out rather than
        // sent as 0.
        QTest::newRow("zero") << "0" << StatOptions{{"window", "30d"}};
        QTest::newRow("empty") << "" << StatOptions{{"window", "30d"}};
        // The spaces are trimmed, and as 60 equals the limit the tile was drawn with by the rule,
        // the request also says where the limit came from.
        QTest::newRow("the rule's own limit")
            << " 60 " << StatOptions{{"window", "30d"}, {"limit", "60"}, {"limit_source", "rule"}};
        // 450 is above the 300 that applyLimit() accepts, yet a window choice carries it
        // unchecked.
        QTest::newRow("typed and not applied") << "450" << StatOptions{{"window", "30d"}, {"limit", "450"}};
    }

    void aWindowChoiceCarriesTheLimitInItsForm()
    {
        QFETCH(QString, typed);
        QFETCH(StatOptions, sent);
        platform().limits = {{"speeding", "60"}};
        show({QStringLiteral("speeding")});
        panel().setLimitText(QStringLiteral("speeding"), typed);
        panel().chooseWindow(QStringLiteral("speeding"), QStringLiteral("30d"));
        settlePostedWork();
        QCOMPARE(platform().reads.last().second, sent);
    }

    void applyingALimitChecksItsRange_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sends");
        // The rows stand on both sides of each bound: 0 and 1, 300 and 301. Empty text and a word
        // fail as well, since they are no numbers.
        QTest::newRow("301") << "301" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("a word") << "fast" << false;
        QTest::newRow("300") << "300" << true;
        QTest::newRow("1 with spaces") << " 1 " << true;
    }

    void applyingALimitChecksItsRange()
    {
        QFETCH(QString, typed);
        QFETCH(bool, sends);
        platform().limits = {{"speeding", "60"}};
        show({QStringLiteral("speeding")});
        // Moves off the default window first, so the test also shows that applying a limit keeps
        // the chosen 30 days.
        panel().chooseWindow(QStringLiteral("speeding"), QStringLiteral("30d"));
        settlePostedWork();
        const int before = int(platform().reads.size());
        panel().setLimitText(QStringLiteral("speeding"), typed);
        panel().applyLimit(QStringLiteral("speeding"));
        settlePostedWork();
        QCOMPARE(int(platform().reads.size()), before + (sends ? 1 : 0));
        if (sends) {
            // The number is sent in plain form: " 1 " goes out as "1". The options hold no
            // limit_source, although the window choice before it sent one for the rule's 60.
            QCOMPARE(platform().reads.last().second,
                     (StatOptions{{"window", "30d"}, {"limit", QString::number(typed.trimmed().toInt())}}));
            QCOMPARE(statsPanelMessage(panel(), QStringLiteral("speeding")), QString());
        } else {
            QCOMPARE(statsPanelMessage(panel(), QStringLiteral("speeding")),
                     QStringLiteral("Enter a whole km/h, 1–300."));
        }
    }

    void anEmailReportIsSentOnceAndItsReplyShown_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("message");
        // A reply without chips gives the standard sentence, whatever other text it holds.
        QTest::newRow("no chips") << "<p>ok</p>" << false << "Report queued. It will be emailed to you.";
        // Only chips at the top level count: "Queued" and "for you" are joined with a space, while
        // "deep" inside the paragraph is left out.
        QTest::newRow("chips") << "<span class=\"ac2-chip\">Queued</span><p><span class=\"ac2-chip\">deep</span></p>"
                                  "<span class=\"ac2-chip ac2-chip--ok\">for you</span>"
                               << false << "Queued for you";
        QTest::newRow("failed") << "" << true << "Could not send the report. Try again.";
    }

    void anEmailReportIsSentOnceAndItsReplyShown()
    {
        QFETCH(QString, reply);
        QFETCH(bool, fails);
        QFETCH(QString, message);
        show({QStringLiteral("speeding")});
        platform().emailReply = reply;
        platform().emailFails = fails;
        // The delay keeps the first send under way while the second is tried; the second must be
        // ignored, which the single noted email proves.
        platform().emailDelayMs = 500;
        const int index = 1; // after the window choice
        panel().email(QStringLiteral("speeding"), index);
        panel().email(QStringLiteral("speeding"), index);
        QVERIFY(panel().tileView(QStringLiteral("speeding")).value("sending").toBool());
        m_clock->advance(500ms);
        QCOMPARE(platform().emails.size(), 1);
        QCOMPARE(platform().emails.first().actionPath, QStringLiteral("/asset-control-2/assets/stats/speeding-email/"));
        // The fields come from the hx-vals of the tile's foot, drawn for the default seven days.
        QCOMPARE(platform().emails.first().fields, (StatOptions{{"w", "7d"}}));
        QVERIFY(!panel().tileView(QStringLiteral("speeding")).value("sending").toBool());
        QCOMPARE(statsPanelMessage(panel(), QStringLiteral("speeding")), message);

        // A quiet load keeps the message; a visible one clears it.
        m_clock->advance(120s);
        QCOMPARE(statsPanelMessage(panel(), QStringLiteral("speeding")), message);
        panel().refresh();
        settlePostedWork();
        QCOMPARE(statsPanelMessage(panel(), QStringLiteral("speeding")), QString());
    }

    void anUnchangedFragmentIsNotParsedAgain()
    {
        show({QStringLiteral("fuel")});
        QCOMPARE(panel().tileParses(), 1);
        int changes = 0;
        // Connected after the first load, so the counter sees only what the quiet refresh sets
        // off.
        connect(&panel(), &AssetStatsPanelState::tileChanged, this, [&] { ++changes; });
        m_clock->advance(120s);
        QCOMPARE(platform().reads.size(), 2);
        // The refresh did read the tile, but the same HTML came back, so there was neither a
        // second parse nor a change signal to make the view rebuild.
        QCOMPARE(panel().tileParses(), 1);
        QCOMPARE(changes, 0);
        panel().chooseWindow(QStringLiteral("fuel"), QStringLiteral("30d"));
        settlePostedWork();
        QCOMPARE(panel().tileParses(), 2);
        QCOMPARE(statsPanelShows(panel(), QStringLiteral("fuel")), QStringLiteral("30d/"));
    }

    void anotherAssetDropsTheRepliesOfTheFirst()
    {
        // Asset 42's tile reply is left waiting for a second. The delay is then cleared, so that
        // asset 43's reply arrives first.
        platform().delayMs = {{"fuel", 1000}};
        show({QStringLiteral("fuel")});
        platform().delayMs.clear();
        panel().setAssetId(QStringLiteral("43"));
        settlePostedWork();
        QCOMPARE(statsPanelShows(panel(), QStringLiteral("fuel")), QStringLiteral("7d/"));
        const int parses = panel().tileParses();
        // Asset 42's reply comes in now; the parse count must not move.
        m_clock->advance(1s);
        QCOMPARE(panel().tileParses(), parses);
        m_panel.reset(); // a reply after disposal finds nothing to update
        platform().delayMs = {{"fuel", 1000}};
        show({QStringLiteral("fuel")});
        m_panel.reset();
        // Wakes the read left behind by the destroyed panel. The platform and the clock are still
        // alive, so the coroutine can finish and its result goes nowhere.
        m_clock->advance(2s);
    }

    void aTableWidensOnlyTheColumnsWithLongCells()
    {
        // The second row has four cells under three headings, so the table must grow to four
        // columns. "123456" and the heading "Events" are as long as "Monday", to show that neither
        // digits nor a heading makes a column flexible.
        platform().extra = {{"speeding",
                             "<table><thead><tr><th>Day</th><th>Events</th><th>Road</th></tr></thead>"
                             "<tbody><tr><td>Monday</td><td>123456</td><td>Main</td></tr>"
                             "<tr><td>Tue</td><td>1</td><td>Highway</td><td>extra</td></tr></tbody>"
                             "</table>"}};
        show({QStringLiteral("speeding")});
        const QVariantList blocks = panel().tileView(QStringLiteral("speeding")).value("blocks").toList();
        // Three blocks: the hero, the table and the foot.
        QCOMPARE(blocks.size(), 3);
        const QVariantMap table = blocks.at(1).toMap();
        QCOMPARE(table.value("kind").toString(), QStringLiteral("table"));
        QCOMPARE(table.value("columns").toInt(), 4);
        // "Monday" and "Highway" widen the first and third columns. The second has only numbers in
        // its cells, and "extra" is too short to widen the fourth.
        QCOMPARE(table.value("flexible").toList(), (QVariantList{true, false, true, false}));
        QCOMPARE(table.value("headers").toStringList(), (QStringList{"Day", "Events", "Road", ""}));
        // The short row is filled with an empty cell, as the headings are, so each row matches the
        // column count.
        QCOMPARE(table.value("rows").toList().at(0).toMap().value("cells").toStringList(),
                 (QStringList{"Monday", "123456", "Main", ""}));
        // The foot that follows the figures stands at the bottom of the card.
        QCOMPARE(panel().tileView(QStringLiteral("speeding")).value("trailingFeet").toInt(), 2);
    }

    void tilesPerRowFollowTheWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        // Widths stand in pairs around the steps, so 560, 1180 and 1500 are each the first width
        // of the next layout. The step to three columns lies above 879 and no higher than 900, and
        // the last step goes from four straight to six.
        QTest::newRow("559") << 559.0 << 1;
        QTest::newRow("560") << 560.0 << 2;
        QTest::newRow("879") << 879.0 << 2;
        QTest::newRow("900") << 900.0 << 3;
        QTest::newRow("1179") << 1179.0 << 3;
        QTest::newRow("1180") << 1180.0 << 4;
        QTest::newRow("1499") << 1499.0 << 4;
        QTest::newRow("1500") << 1500.0 << 6;
    }

    void tilesPerRowFollowTheWidth()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        // A bare state is enough: the column count follows from the width alone, without
        // callbacks, an asset or being shown.
        AssetStatsPanelState state;
        state.setWidth(width);
        QCOMPARE(state.columns(), columns);
    }
};

} // namespace vantorel

VN_REGISTER_TEST_CLASS(vantorel::AssetStatsPanelTest);
#include "test_asset_stats_panel.moc"
