/*
 * Covers what a person does with a loaded history: bookmark moments, export records and reports,
 * and compare two windows. One fixture joins a history screen to a replay link, and the three
 * flows read screen and replay through it, while bookmarks and exports go to two temporary
 * folders. Requests and background work finish in real time under waitUntil, but the waits between
 * report passes and the comparison's ticks follow the harness clock, which the tests advance by
 * hand. A new load or a hidden tab ends work in progress, and several tests check that nothing is
 * asked, saved or opened afterwards.
 */
#include "core/isolated_text.h"
#include "live_map/history/history_bookmark_flow.h"
#include "live_map/history/history_compare_flow.h"
#include "live_map/history/history_export_menu.h"

#include "engine/in_process_messenger.h"
#include "live_map/history/history_replay_link.h"
#include "live_map/history/history_screen_replay.h"
#include "live_map/history/history_trips_stops_content.h"
#include "live_map/history/history_trips_stops_panel.h"
#include "live_map/history/native_history_workspace.h"
#include "live_map/history_replay/history_bookmarks.h"
#include "live_map/history_replay/history_event_index.h"
#include "live_map/history_replay/history_replay_controller.h"
#include "live_map/sync/map_view_preferences.h"

#include "history_screen/history_harness.h"
#include "support/qml/qml_harness.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

namespace vantorel::testing {

namespace {

const QString exportPath = QStringLiteral("/map-view/trips-export/");

/// The namespace of a user of the simulator's platform.
QString accountOf(qint64 userId)
{
    // The address is fixed, so two accounts made here differ by their user id alone.
    return MapViewScope(QUrl(QStringLiteral("https://fleet.example.test")), userId).accountNamespace();
}

/// A history screen of the simulator's long history with its replay, its bookmarks over a store
/// in a fresh folder under an account the test can change, and its export menu saving into a
/// documents folder (the messenger has no host, as on a host without a save dialog).
struct InvestigationFixture
{
    // Both folders are removed with their contents when the fixture ends. They are declared first
    // so that they outlive the store and the menu that use them.
    QTemporaryDir support;
    QTemporaryDir documents;
    // The store asks for its folder through a function that captures this fixture, so the fixture
    // must stay where it was built and not be moved.
    HistoryBookmarksStore store{[this] { return support.path(); }};
    // No value means that the user is unknown. Tests change it between two account checks.
    std::optional<QString> account = accountOf(1);
    int accountChecks = 0;
    engine::InProcessMessenger messenger;
    // Declared after the store that its screen points to and before the link and the flows that
    // point to its state, so destruction in reverse order leaves no pointer dangling.
    HistoryHarness h;
    HistoryReplayLink link;
    HistoryBookmarkFlow bookmarks;
    HistoryExportMenu exports;
    HistoryCompareFlow compare;

    explicit InvestigationFixture(SimulatorFixture& sim, std::optional<QDate> day = std::nullopt)
        : h(sim)
    {
        // The screen settings have to be complete before start() opens the history with them.
        h.screen.initialDay = day.value_or(h.today().addDays(-1));
        h.screen.bookmarkStore = &store;
        // Reads the account anew at each call, so a test can change the user after the first
        // check.
        h.screen.bookmarkAccount = [this]() -> QCoro::Task<std::optional<QString>> {
            ++accountChecks;
            // A copy: the task's result is moved out of what it is given.
            co_return std::optional<QString>(account);
        };
        h.start();
        // The link must know the screen before the three flows are attached to it.
        link.setScreen(h.state.get());
        bookmarks.setLink(&link);
        exports.setLink(&link);
        compare.setLink(&link);
        exports.setMessenger(&messenger.appEnd());
        exports.setDocumentsFolder(documents.path());
    }

    // Waits for the history and the replay controller only, not for the views' own work. Tests
    // that count requests therefore also wait for h.settled().
    bool loaded() { return waitUntil([&] { return !h.state->loading() && link.replay()->controller(); }, 30000); }
    AssetHistoryScreenState& screen() { return *h.state; }
    HistoryScreenReplay& replay() { return *link.replay(); }
    const QList<AssetHistoryRecord>& records() { return h.state->history()->records(); }
    QString message() { return h.state->messageBar()->text(); }

    HistoryBookmark bookmarkAt(HistoryTimeUs time, const QString& title, const QString& note = QString())
    {
        // A new id each time keeps two bookmarks apart even when time and title are the same.
        return HistoryBookmark(QUuid::createUuid().toString(QUuid::WithoutBraces), h.screen.assetId,
                               h.screen.assetLabel, time, title, note);
    }
    // Writes to the store directly, past the flow, so no editor opens and no message appears. An
    // account must be set, since it is read without a check.
    void put(const HistoryBookmark& bookmark) { run(store.put(*account, bookmark, std::nullopt)); }
    // Looks under user 1 whatever the current account is, so it still shows what that user holds
    // after a test has switched to another.
    QList<HistoryBookmark> stored() { return run(store.load(accountOf(1), h.screen.assetId, std::nullopt)); }

    bool listShown() { return waitUntil([&] { return bookmarks.listOpen(); }); }
    // The flow counts as busy for as long as its editor or its list is open. This therefore waits
    // for the whole flow to end, not just for a store access.
    bool idle() { return waitUntil([&] { return !bookmarks.busy(); }); }
};

} // namespace

class HistoryInvestigationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<SimulatorFixture>();
        m_sim->useAsAppPlatform();
    }

    // Some tests leave the analysis pending for a very long time. Without this reset the next
    // test's reports would wait as well.
    void init()
    {
        m_sim->control().clearFaults();
        m_sim->control().setAnalysisPending(0);
    }

    void cleanupTestCase() { m_sim.reset(); }

    // Export and Compare read the loaded history only: off while it loads, on as soon as it is
    // read, while a view's own work still runs.
    void exportAndCompareWaitForTheHistoryNotForTheViews()
    {
        // Slows one of the load's requests so that the checks below find the screen still loading.
        m_sim->control().delayEndpoint(tripsPath, 1000, 1);
        InvestigationFixture f(*m_sim);
        HeldWork held;
        QObject owner;
        // Registered while the history is still loading, so this work belongs to that load and
        // keeps the usage graph from being ready.
        f.screen().viewWorks()->add(&owner,
                                    HistoryViewWork::of<int>(
                                        QStringLiteral("the held view"), QStringLiteral("The held view failed."),
                                        {HistoryPanelType::UsageGraph},
                                        [opened = held.opened](const AssetHistory&) {
                                            // Blocks until held.release() further down. The test
                                            // goes on meanwhile, so this has to run on another
                                            // thread.
                                            opened.wait();
                                            return 0;
                                        },
                                        [](const AssetHistory&, int) {}));
        QVERIFY(f.screen().loading());
        QVERIFY(!f.exports.enabled());
        QVERIFY(!f.compare.enabled());
        QVERIFY(waitUntil([&] { return f.screen().loaded(); }, 30000));
        QVERIFY(f.exports.enabled());
        QVERIFY(f.compare.enabled());
        // One unfinished view is enough to make the views as a whole not ready, although the
        // history is loaded.
        QVERIFY(!f.screen().viewsReady());
        QVERIFY(!f.screen().viewReady(QStringLiteral("usageGraph")));
        held.release();
        QVERIFY(waitUntil([&] { return f.screen().viewsReady(); }, 30000));
        // The menus were on before the last view finished, and its end must not change them.
        QVERIFY(f.exports.enabled());
        QVERIFY(f.compare.enabled());
    }

    // ---- bookmarks ------------------------------------------------------------------------------

    // The first account check pins the account for the life of the screen.
    void theBookmarkAccountIsChecked_data()
    {
        // An empty failure text means that the second check succeeds. In the first two rows the
        // first check already fails, so their second value is not used.
        QTest::addColumn<std::optional<QString>>("first");
        QTest::addColumn<std::optional<QString>>("second");
        QTest::addColumn<QString>("failure");
        QTest::newRow("none") << std::optional<QString>() << std::optional<QString>() << HistoryBookmarkFlow::unverifiedAccount;
        // White space alone counts as no account, just like a missing one.
        QTest::newRow("blank") << std::optional<QString>(u"  \t"_qs) << std::optional<QString>()
                               << HistoryBookmarkFlow::unverifiedAccount;
        QTest::newRow("another account later")
            << std::optional<QString>(accountOf(1)) << std::optional<QString>(accountOf(2))
            << HistoryBookmarkFlow::accountChanged;
        QTest::newRow("the same account later")
            << std::optional<QString>(accountOf(1)) << std::optional<QString>(accountOf(1)) << QString();
    }

    void theBookmarkAccountIsChecked()
    {
        QFETCH(std::optional<QString>, first);
        QFETCH(std::optional<QString>, second);
        QFETCH(QString, failure);
        InvestigationFixture f(*m_sim);
        QVERIFY(f.loaded());
        f.account = first;
        if (!first || first->trimmed().isEmpty()) {
            QCOMPARE(failureOf<HistoryBookmarksStorageException>(f.bookmarks.verifiedAccount()).message(), failure);
            // A failed first check pins nothing, so a later valid account is still free to be
            // pinned.
            QVERIFY(!f.bookmarks.pinnedAccount());
            return;
        }
        QCOMPARE(run(f.bookmarks.verifiedAccount()), *first);
        QCOMPARE(f.bookmarks.pinnedAccount(), first);
        f.account = second;
        if (!failure.isEmpty()) {
            // The pinned user 1 meets user 2 here, and the check fails instead of moving the pin.
            QCOMPARE(failureOf<HistoryBookmarksStorageException>(f.bookmarks.verifiedAccount()).message(), failure);
            // Every bookmark action now stops with the sentence and stores nothing.
            f.bookmarks.showBookmarks();
            // The flow must end by itself after the failed check, since a flow that stayed busy
            // would block the next bookmark action.
            QVERIFY(f.idle());
            QVERIFY(!f.bookmarks.listOpen());
            QCOMPARE(f.message(), failure);
            f.bookmarks.saveBookmark();
            QVERIFY(f.idle());
            QVERIFY(!f.bookmarks.editor());
            QVERIFY(f.stored().isEmpty());
        } else {
            QCOMPARE(run(f.bookmarks.verifiedAccount()), *first);
        }
        // The pin is the same after a failed second check as after a successful one.
        QCOMPARE(f.bookmarks.pinnedAccount(), first);
    }

    // Saved at the selected moment, listed, edited and deleted (without a question) in the open
    // list; titles and notes come back as they were typed.
    void aBookmarkIsSavedListedEditedAndDeleted()
    {
        InvestigationFixture f(*m_sim);
        QVERIFY(f.loaded());
        const qsizetype index = f.records().size() / 2;
        // Selecting a record moves the replay to its time, and the replay's time is what the
        // bookmark takes.
        f.replay().select(index);
        const HistoryTimeUs time = f.replay().controller()->currentTime().value();
        QCOMPARE(time, f.records().at(index).time);
        QVERIFY(f.bookmarks.addEnabled());

        f.bookmarks.saveBookmark();
        // The editor does not open within the call itself, so the test has to wait for it.
        QVERIFY(waitUntil([&] { return f.bookmarks.editor() != nullptr; }));
        QVERIFY(f.bookmarks.busy());
        // A second flow cannot start while one runs.
        f.bookmarks.showBookmarks();
        // The second request is dropped, not queued: the list does not open while the editor is
        // there.
        QVERIFY(!f.bookmarks.listOpen());
        // A title that looks like markup must be stored and listed with its tags intact.
        f.bookmarks.editor()->setName(u"<b>Gate</b>"_qs);
        QVERIFY(f.bookmarks.editor()->save());
        QVERIFY(f.idle());
        QCOMPARE(f.message(), QString::fromLatin1(HistoryBookmarkFlow::savedMessage));
        // Read from the store and not from the flow, so this proves that the bookmark was written.
        QList<HistoryBookmark> stored = f.stored();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().title(), u"<b>Gate</b>"_qs);
        QCOMPARE(stored.first().time(), time);

        f.bookmarks.showBookmarks();
        QVERIFY(f.listShown());
        // An open list still counts as a running flow.
        QVERIFY(f.bookmarks.busy());
        QCOMPARE(f.bookmarks.entries().size(), 1);
        QVariantMap entry = f.bookmarks.entries().first().toMap();
        QCOMPARE(entry.value(u"title"_qs).toString(), u"<b>Gate</b>"_qs);
        // Without a note the subtitle is the time alone. Once a note is set it becomes the time, a
        // line break and the note.
        QCOMPARE(entry.value(u"subtitle"_qs).toString(), f.replay().formatDateTime(time));

        const QString id = entry.value(u"id"_qs).toString();
        f.bookmarks.editBookmark(id);
        QVERIFY(f.bookmarks.editor());
        // The note is the person's text: set apart under the time, kept as typed.
        const QString note = QString::fromUtf16(u"North\u202E gate\u2066");
        // The note holds U+202E, which forces right-to-left order, and U+2066, which opens an
        // isolate that the note never closes. Shown as they are, they could reorder text beside
        // them, so the display isolates them while the store keeps the note unchanged.
        f.bookmarks.editor()->setNote(note);
        QVERIFY(f.bookmarks.editor()->save());
        // The list refreshes after the editor has saved. Asking for value(0) gives an empty entry
        // if the list is empty for a moment, where first() would not be allowed.
        QVERIFY(waitUntil([&] {
            return f.bookmarks.entries().value(0).toMap().value(u"subtitle"_qs).toString()
                == f.replay().formatDateTime(time) + u'\n' + isolatedText(note);
        }));
        QVERIFY(f.bookmarks.listOpen());
        // Still one bookmark, so an edit replaces the stored one and does not add another.
        QCOMPARE(f.stored().size(), 1);
        QCOMPARE(f.stored().first().note(), note);

        f.bookmarks.deleteBookmark(id);
        QVERIFY(waitUntil([&] { return f.bookmarks.entries().isEmpty(); }));
        // Deleting the last bookmark leaves the empty list open; only closing it ends the flow.
        QVERIFY(f.bookmarks.listOpen());
        QVERIFY(f.stored().isEmpty());
        f.bookmarks.closeList();
        QVERIFY(f.idle());
    }

    // Choosing a bookmark of another day loads that day, then shows its moment in the data point
    // view with the filters cleared; a load started meanwhile cancels the jump.
    void aBookmarkOfAnotherDayLoadsThatDay_data()
    {
        QTest::addColumn<bool>("interrupted");
        QTest::newRow("jumps") << false;
        QTest::newRow("another load meanwhile") << true;
    }

    void aBookmarkOfAnotherDayLoadsThatDay()
    {
        QFETCH(bool, interrupted);
        // The harness start is turned into a Brisbane date first, so the days before it are
        // counted in the same zone as the screen's days.
        const QDate marked = QDateTime::fromMSecsSinceEpoch(historyHarnessStart(), brisbane).date().addDays(-2);
        InvestigationFixture f(*m_sim, marked);
        QVERIFY(f.loaded());
        // With more than four records, the one at a third of the list is not the first: five
        // records give index 1.
        QVERIFY(f.records().size() > 4);
        // A copy, because loading another day replaces the history that a reference would point
        // into.
        const AssetHistoryRecord target = f.records().at(f.records().size() / 3);
        f.put(f.bookmarkAt(target.time, u"Delivery"_qs));

        f.screen().load(marked.addDays(1));
        QVERIFY(f.loaded());
        QCOMPARE(f.screen().day(), marked.addDays(1));
        // A filter is set here so that the jump can be seen to clear it.
        f.replay().toggleEventFilter(HistoryEventFilter::stops);
        QVERIFY(!f.replay().eventFilters().isEmpty());

        f.bookmarks.showBookmarks();
        QVERIFY(f.listShown());
        f.bookmarks.openBookmark(f.bookmarks.entries().value(0).toMap().value(u"id"_qs).toString());
        QVERIFY(!f.bookmarks.listOpen());
        // The day changes once the jump has begun its own load. Only from then on does a further
        // load count as one started meanwhile.
        QVERIFY(waitUntil([&] { return f.screen().day() == marked; }));
        if (interrupted)
            f.screen().load(marked.addDays(1));
        // The flow has to end in both rows; a cancelled jump must not leave it busy.
        QVERIFY(f.idle());
        QVERIFY(f.loaded());
        if (interrupted) {
            // The later load wins: its day stays, and the cancelled jump does not switch the
            // panel.
            QCOMPARE(f.screen().day(), marked.addDays(1));
            QVERIFY(f.screen().panel() != HistoryPanelType::DataPoint);
            return;
        }
        QCOMPARE(f.screen().day(), marked);
        QCOMPARE(f.screen().panel(), HistoryPanelType::DataPoint);
        QVERIFY(!f.screen().dataListExpanded());
        QVERIFY(f.replay().eventFilters().isEmpty());
        QCOMPARE(f.replay().controller()->currentTime(), std::optional<HistoryTimeUs>(target.time));
        const std::optional<qsizetype> selected = f.replay().selectedRecord();
        QVERIFY(selected);
        // The index refers to the newly loaded records, so the time is compared and not the
        // position.
        QCOMPARE(f.records().at(*selected).time, target.time);
    }

    // A bookmark later than the screen's present is refused with a message, and day and panel stay
    // as they were.
    void aBookmarkInTheFutureMovesNothing()
    {
        InvestigationFixture f(*m_sim);
        QVERIFY(f.loaded());
        // One hour past the screen's own clock, not the machine's, since the screen decides by its
        // clock what lies in the future.
        f.put(f.bookmarkAt(historyTime(f.screen().now().addSecs(3600)), u"Later"_qs));
        const QDate day = f.screen().day();
        const HistoryPanelType panel = f.screen().panel();
        f.bookmarks.showBookmarks();
        QVERIFY(f.listShown());
        f.bookmarks.openBookmark(f.bookmarks.entries().value(0).toMap().value(u"id"_qs).toString());
        QVERIFY(f.idle());
        QCOMPARE(f.message(), QString::fromLatin1(HistoryBookmarkFlow::futureBookmark));
        QCOMPARE(f.screen().day(), day);
        QCOMPARE(f.screen().panel(), panel);
    }

    // ---- exports --------------------------------------------------------------------------------

    void theExportMenuIsOffUntilAHistoryIsReadyAndWhileExporting()
    {
        InvestigationFixture f(*m_sim);
        QVERIFY(!f.exports.enabled());
        QVERIFY(f.loaded());
        QVERIFY(f.exports.enabled());
        // A pending trips section keeps the report export waiting.
        m_sim->control().setAnalysisPending(1000);
        f.exports.exportAs(u"pdf"_qs);
        // The state changes within the call, so the menu is off before a second export could be
        // chosen.
        QVERIFY(f.exports.exporting());
        QVERIFY(!f.exports.enabled());
        // A reload drops the running export at once, because the history it was made for is being
        // replaced. The menu stays off, now because of the load.
        f.screen().reload();
        QVERIFY(!f.exports.exporting());
        QVERIFY(!f.exports.enabled());
        // The analysis is still pending at this point, so the menu depends on the history alone
        // and not on the trips section.
        QVERIFY(f.loaded());
        QVERIFY(f.exports.enabled());
    }

    // A day before the recording: nothing to export and nothing to compare.
    void anEmptyHistoryOffersNoExportOrComparison()
    {
        InvestigationFixture f(*m_sim, QDateTime::fromMSecsSinceEpoch(historyHarnessStart(), brisbane).date().addDays(-120));
        // Waits for the history itself and not for the replay controller, because this day has no
        // records to replay.
        QVERIFY(waitUntil([&] { return !f.screen().loading() && f.screen().history(); }, 30000));
        QVERIFY(f.records().isEmpty());
        QVERIFY(f.screen().history()->stops().isEmpty());
        QVERIFY(!f.exports.enabled());
        QVERIFY(!f.compare.enabled());
        // A day of the recording offers both.
        f.screen().load(QDateTime::fromMSecsSinceEpoch(historyHarnessStart(), brisbane).date().addDays(-1));
        // Loading a day with records turns both on again, so an empty day does not leave them off
        // for good.
        QVERIFY(f.loaded());
        QVERIFY(!f.records().isEmpty());
        QVERIFY(f.exports.enabled());
        QVERIFY(f.compare.enabled());
    }

    // The CSV comes from the records already loaded. Neither the export nor the analysis request
    // count may move while it is written.
    void csvRecordsAreSavedWithoutThePlatform()
    {
        InvestigationFixture f(*m_sim);
        QVERIFY(f.loaded());
        const int reports = f.h.requests(exportPath);
        const int analyses = f.h.requests(analysisPath);
        f.exports.exportAs(u"csv"_qs);
        QVERIFY(waitUntil([&] { return !f.exports.exporting(); }));
        const QStringList files = QDir(f.documents.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        // The anchored pattern must match the whole name, so "history_Truck_2026-03-10.csv" passes
        // while a name with anything before or after it fails.
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(u"history_Truck_\\d{4}-\\d\\d-\\d\\d\\.csv"_qs))
                     .match(files.first())
                     .hasMatch(),
                 qPrintable(files.first()));
        QCOMPARE(f.message(), u"Saved "_qs + QDir(f.documents.path()).filePath(files.first()));
        QCOMPARE(f.h.requests(exportPath), reports);
        QCOMPARE(f.h.requests(analysisPath), analyses);
        QFile file(QDir(f.documents.path()).filePath(files.first()));
        // The trim below removes the final line break, which the split would otherwise turn into
        // an extra empty line. Three records must give four lines.
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A header line, then a line per record.
        QCOMPARE(file.readAll().trimmed().split('\n').size(), qsizetype(f.records().size() + 1));
    }

    // A PDF or an e-mailed report from outside the trips-and-stops view waits for the "trips"
    // section while it is pending, then asks the platform once.
    void aReportWaitsForTheTripsSection_data()
    {
        // The format is what the menu is asked for, the attachment is what the platform must
        // receive. They differ for e-mail, where the dialog picks the file type.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("attachment");
        QTest::newRow("pdf") << "pdf" << "pdf";
        QTest::newRow("email as a workbook") << "email" << "excel";
    }

    void aReportWaitsForTheTripsSection()
    {
        QFETCH(QString, format);
        QFETCH(QString, attachment);
        InvestigationFixture f(*m_sim);
        QVERIFY(f.loaded());
        // The load's own requests must be finished before any are counted, or they would be taken
        // for the export's.
        QVERIFY(f.h.settled());
        const int reports = f.h.requests(exportPath);
        // Two passes find the section pending, which the loop below follows one by one; the next
        // pass can then go ahead.
        m_sim->control().setAnalysisPending(2);
        f.exports.exportAs(format);
        // Choosing e-mail only opens the dialog. The export itself starts with send().
        if (format == u"email") {
            QVERIFY(f.exports.emailOpen());
            QVERIFY(!f.exports.exporting());
            QCOMPARE(f.exports.sendLabel(), u"Send PDF"_qs);
            f.exports.setAttachment(attachment);
            QCOMPARE(f.exports.sendLabel(), u"Send Excel"_qs);
            // Blanks send nothing.
            f.exports.setRecipients(u"   "_qs);
            f.exports.send();
            // With no recipient left after trimming, the dialog stays open for another try and no
            // export starts.
            QVERIFY(f.exports.emailOpen());
            QVERIFY(!f.exports.exporting());
            // The outer blanks must be gone from the message checked at the end, which lists the
            // two addresses without them.
            f.exports.setRecipients(u" a@example.test, b@example.test "_qs);
            f.exports.send();
            QVERIFY(!f.exports.emailOpen());
        }
        QVERIFY(f.exports.exporting());
        // The base for the loop: pass 1 expects one request more than this, pass 2 expects two
        // more.
        const int analyses = f.h.requests(analysisPath);
        for (int pass = 1; pass <= 2; ++pass) {
            QVERIFY(waitUntil([&] { return f.h.requests(analysisPath) == analyses + pass; }));
            // The clock may move only once the export has set its timer. Advanced too early, the
            // time would pass before the timer existed and the export would go on waiting.
            QVERIFY(waitUntil([&] { return f.h.clock.msUntilNextTimer() == HistoryExports::passWaitMs; }));
            f.h.clock.advance(std::chrono::milliseconds(HistoryExports::passWaitMs));
        }
        QVERIFY(waitUntil([&] { return !f.exports.exporting(); }, 30000));
        // However many passes the wait takes, the report is requested only once.
        QCOMPARE(f.h.requests(exportPath), reports + 1);
        const Json body = Json::parse(m_sim->control().lastRequest(exportPath).body.toStdString());
        QCOMPARE(QString::fromStdString(body["format"].get<std::string>()), attachment);
        if (format == u"email") {
            QCOMPARE(QString::fromStdString(body["action"].get<std::string>()), u"email"_qs);
            QCOMPARE(f.message(), u"Report sent to a@example.test, b@example.test"_qs);
            // A report sent by e-mail leaves no file in the documents folder.
            QVERIFY(QDir(f.documents.path()).isEmpty());
        } else {
            QCOMPARE(QString::fromStdString(body["action"].get<std::string>()), u"download"_qs);
            const QStringList files = QDir(f.documents.path()).entryList(QDir::Files);
            QCOMPARE(files.size(), 1);
            QVERIFY(files.first().startsWith(u"trips_Truck_"_qs) && files.first().endsWith(u".pdf"_qs));
            QFile file(QDir(f.documents.path()).filePath(files.first()));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The file has to begin with the PDF signature, so an error text saved under a PDF
            // name would fail here.
            QVERIFY(file.readAll().startsWith("%PDF-1."));
        }
    }

    // Only the trips-and-stops view's own report carries its stops-only and unit switches; from
    // any other view the report lists every row in kilometres.
    void theReportsSwitchesCountOnlyFromItsView_data()
    {
        QTest::addColumn<bool>("fromTheView");
        QTest::newRow("the trips-and-stops view") << true;
        QTest::newRow("another view") << false;
    }

    void theReportsSwitchesCountOnlyFromItsView()
    {
        QFETCH(bool, fromTheView);
        InvestigationFixture f(*m_sim);
        HistoryTripsStopsContent content;
        content.setScreen(&f.screen());
        content.setLink(&f.link);
        f.exports.setTripsStops(&content);
        QVERIFY(f.loaded());
        QVERIFY(f.h.settled());
        f.screen().selectPanel(HistoryPanelType::TripsAndStops);
        // The view's report must be there before its switches are set.
        QVERIFY(waitUntil([&] { return content.report() != nullptr; }, 30000));
        // Both switches are moved away from what other views send, which is all rows in
        // kilometres. The request then shows whether they were used.
        content.panel()->setStopsOnly(true);
        content.panel()->setUseKilometres(false);
        // The switches keep their values in the panel, but from here on another view is shown, so
        // the report must ignore them.
        if (!fromTheView)
            f.screen().selectPanel(HistoryPanelType::Gauges);
        const int reports = f.h.requests(exportPath);
        f.exports.exportAs(u"pdf"_qs);
        QVERIFY(waitUntil([&] { return !f.exports.exporting(); }, 30000));
        QCOMPARE(f.h.requests(exportPath), reports + 1);
        const Json body = Json::parse(m_sim->control().lastRequest(exportPath).body.toStdString());
        QCOMPARE(body["stops_only"].get<bool>(), fromTheView);
        QCOMPARE(QString::fromStdString(body["distance_unit"].get<std::string>()),
                 fromTheView ? u"mi"_qs : u"km"_qs);
        QVERIFY(f.message().startsWith(u"Saved "_qs));
        // The content is destroyed before the fixture, whose menu still holds its address, so the
        // address is taken back first.
        f.exports.setTripsStops(nullptr);
    }

    // Leaving the tab while a report waits drops it: nothing is asked of the platform, no message,
    // and the menu is on again.
    void anExportIsDroppedWhenTheTabGoesInactive()
    {
        InvestigationFixture f(*m_sim);
        QVERIFY(f.loaded());
        QVERIFY(f.h.settled());
        const int reports = f.h.requests(exportPath);
        const int analyses = f.h.requests(analysisPath);
        // Far more pending passes than the test goes through, so the report cannot finish by
        // itself.
        m_sim->control().setAnalysisPending(1000);
        f.exports.exportAs(u"pdf"_qs);
        // The export must have asked at least once, so that it is dropped in the middle of its
        // wait and not before it began.
        QVERIFY(waitUntil([&] { return f.h.requests(analysisPath) > analyses; }));
        // Turning the ticker off is how the harness shows that the tab is hidden.
        f.screen().setTickerEnabled(false);
        QVERIFY(!f.screen().active());
        QVERIFY(!f.exports.exporting());
        QVERIFY(f.exports.enabled());
        const int asked = f.h.requests(analysisPath);
        // Each round lets a full pass time go by on the harness clock and then gives a stray
        // request some real time to arrive. Without both, an unchanged count would prove nothing.
        for (int i = 0; i < 3; ++i) {
            f.h.clock.advance(std::chrono::milliseconds(HistoryExports::passWaitMs));
            QTest::qWait(50);
        }
        QCOMPARE(f.h.requests(analysisPath), asked);
        QCOMPARE(f.h.requests(exportPath), reports);
        // The export ends silently, since the person left and a late message would have no reader.
        QCOMPARE(f.message(), QString());
        QVERIFY(QDir(f.documents.path()).isEmpty());
        // An e-mail dialog picked while inactive sends nothing either.
        f.exports.exportAs(u"email"_qs);
        f.exports.setRecipients(u"a@example.test"_qs);
        f.exports.send();
        // The dialog can be filled in while the tab is hidden, but sending starts no export.
        QVERIFY(!f.exports.exporting());
        QCOMPARE(f.h.requests(exportPath), reports);
    }

    // A report whose request finds the sign-in gone says so and marks the screen's sign-in as
    // expired, which stops further exports.
    void anExpiredSignInEndsTheExport()
    {
        InvestigationFixture f(*m_sim);
        QVERIFY(f.loaded());
        QVERIFY(f.h.settled());
        const int reports = f.h.requests(exportPath);
        // The sign-in ends on the platform only after the history has loaded, so the export's
        // request is the first to notice.
        QVERIFY(m_sim->control().expireSession(f.h.client.cookies.sessionId));
        f.exports.exportAs(u"pdf"_qs);
        QVERIFY(waitUntil([&] { return !f.exports.exporting(); }, 30000));
        QVERIFY(f.message().startsWith(u"Could not export: "_qs));
        QVERIFY(f.screen().sessionExpired());
        // The expiry is reported once, not for each request that might meet it.
        QCOMPARE(f.h.expiries, 1);
        QCOMPARE(f.h.requests(exportPath), reports);
        // A CSV needs nothing from the platform, yet it is refused too once the sign-in has
        // expired.
        f.exports.exportAs(u"csv"_qs);
        QVERIFY(!f.exports.exporting());
        QVERIFY(QDir(f.documents.path()).isEmpty());
    }

    // ---- compare --------------------------------------------------------------------------------

    // The picker opens over the loaded history; its choice opens the comparison screen of both
    // windows, unless another history load started meanwhile.
    void compareOpensTheChosenWindow_data()
    {
        QTest::addColumn<bool>("reloaded");
        QTest::newRow("opens") << false;
        QTest::newRow("another load meanwhile") << true;
    }

    void compareOpensTheChosenWindow()
    {
        QFETCH(bool, reloaded);
        InvestigationFixture f(*m_sim);
        QVERIFY(!f.compare.enabled());
        QVERIFY(f.loaded());
        QVERIFY(f.compare.enabled());
        // The replay is set running so that opening the picker can be seen to pause it.
        f.replay().controller()->play();
        f.compare.compare();
        QVERIFY(!f.replay().controller()->isPlaying());
        QVERIFY(f.compare.picker());
        // The picker proposes the start of the loaded window, so submitting it unchanged compares
        // the window with itself.
        QCOMPARE(f.compare.picker()->start(), historyTime(f.screen().window().start()));
        if (reloaded)
            f.screen().reload();
        // Submitting is accepted and closes the picker in both rows. After a reload no comparison
        // follows, because the history it was opened over has been replaced.
        QVERIFY(f.compare.picker()->submit());
        QVERIFY(!f.compare.picker());
        if (reloaded) {
            QVERIFY(!f.compare.comparison());
            return;
        }
        HistoryComparisonScreenState* comparison = f.compare.comparison();
        QVERIFY(comparison);
        QCOMPARE(comparison->leftCursor(), historyTime(f.screen().window().start()));
        // The left side uses the history already loaded and is there at once; the right side has
        // to be loaded first.
        QVERIFY(comparison->leftRecords() && !comparison->leftRecords()->isEmpty());
        QVERIFY(waitUntil([&] { return !comparison->loading(); }, 30000));
        QVERIFY(!comparison->error());
        QVERIFY(comparison->rightRecords());
        // Both sides cover the same window here, so they must hold the same number of records.
        QCOMPARE(comparison->rightRecords()->size(), comparison->leftRecords()->size());
        f.compare.closeComparison();
        QVERIFY(!f.compare.comparison());
        // A second comparison can be opened after the first closed.
        f.compare.compare();
        QVERIFY(f.compare.picker());
        // Cancelling closes the picker without opening a comparison.
        f.compare.picker()->cancel();
        QVERIFY(!f.compare.picker());
        QVERIFY(!f.compare.comparison());
    }

    // The comparison's clock stops with the tab hidden, the app in the background or no longer
    // the active application, and does not start again by itself when the tab comes back.
    void theComparisonPausesWithTheTab_data()
    {
        // The number picks the way of leaving in the switches below: 0 hides the tab, 1 sends the
        // app to the background, 2 makes it inactive.
        QTest::addColumn<int>("leave");
        QTest::newRow("tab hidden") << 0;
        QTest::newRow("app in the background") << 1;
        QTest::newRow("app not the active one") << 2;
    }

    void theComparisonPausesWithTheTab()
    {
        QFETCH(int, leave);
        InvestigationFixture f(*m_sim);
        QVERIFY(f.loaded());
        f.compare.compare();
        QVERIFY(f.compare.picker() && f.compare.picker()->submit());
        HistoryComparisonScreenState* comparison = f.compare.comparison();
        QVERIFY(comparison);
        QVERIFY(waitUntil([&] { return !comparison->loading(); }, 30000));
        comparison->play();
        QVERIFY(comparison->playing());
        LifecycleInputs inactive;
        inactive.application = Qt::ApplicationInactive;
        // The window stays visible, so this row differs from the background one: being inactive
        // alone must stop the clock.
        inactive.windowShown = true;
        switch (leave) {
        case 0: f.screen().setTickerEnabled(false); break;
        case 1: f.h.setBackground(true); break;
        default: f.h.lifecycleSource.setInputs(inactive); break;
        }
        // Checked without any waiting, so the pause has to happen within the call that leaves.
        QVERIFY(!comparison->playing());
        switch (leave) {
        case 0: f.screen().setTickerEnabled(true); break;
        // Coming back to the foreground serves both remaining rows, because only the tab row
        // changed the ticker.
        default: f.h.setBackground(false); break;
        }
        // Five tick lengths pass on the harness clock, which gives a clock that had started again
        // by itself time to show it.
        f.h.clock.advance(std::chrono::milliseconds(5 * HistoryComparisonScreenState::tickMs));
        QVERIFY(!comparison->playing());
        // An explicit play() still works, so the pause did not leave the comparison blocked.
        comparison->play();
        QVERIFY(comparison->playing());
        f.compare.closeComparison();
    }

    // ---- views ----------------------------------------------------------------------------------

    void theBookmarksAndEmailDialogsAreDrawn()
    {
        InvestigationFixture f(*m_sim);
        QVERIFY(f.loaded());
        // One title looks like markup and has a note, the other is plain without one, so both
        // kinds of entry are drawn.
        f.put(f.bookmarkAt(f.records().at(1).time, u"<i>Depot</i> start"_qs, u"Left with a full load"_qs));
        f.put(f.bookmarkAt(f.records().at(f.records().size() / 2).time, u"Delivery"_qs));
        QmlHarness harness(QSize(760, 640));
        // The three flows are handed over as plain pointers. The fixture is declared first, so
        // they outlive the harness and its view.
        QVERIFY(harness.loadInline("import QtQuick\nimport QtQuick.Controls\nimport Vantorel.LiveMapHistory\n"
                                   "Rectangle { id: root; color: \"#20262D\"\n"
                                   "  required property var flow\n  required property var exports\n"
                                   "  required property var compare\n"
                                   "  Row { x: 12; y: 12; spacing: 8\n"
                                   "    HistoryBookmarksButton { flow: root.flow }\n"
                                   "    HistoryExportButton { exports: root.exports }\n"
                                   "    HistoryCompareButton { flow: root.compare } }\n"
                                   "  HistoryCompareOverlay { anchors.fill: parent; flow: root.compare }\n"
                                   "  HistoryBookmarksDialog { flow: root.flow }\n"
                                   "  HistoryExportEmailDialog { exports: root.exports } }",
                                   {{"flow", QVariant::fromValue<QObject*>(&f.bookmarks)},
                                    {"exports", QVariant::fromValue<QObject*>(&f.exports)},
                                    {"compare", QVariant::fromValue<QObject*>(&f.compare)}}));
        QQuickItem* button = harness.findInWindow(QStringLiteral("history-bookmarks"));
        QVERIFY(button);
        QTest::mouseClick(harness.window(), Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QVERIFY(f.listShown());
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("history-bookmarks-list")); }));
        QObject* title = nullptr;
        // The title item is made some time after the list appears, so the lookup is repeated.
        QVERIFY(waitUntil([&] {
            title = harness.findInWindow(QStringLiteral("history-bookmark-title"));
            return title != nullptr;
        }));
        // Plain text keeps the tags in the first title visible as typed.
        QCOMPARE(title->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("history-bookmarks-empty")));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("history-bookmarks"));
        QQuickItem* close = harness.findInWindow(QStringLiteral("history-bookmarks-close"));
        QTest::mouseClick(harness.window(), Qt::LeftButton, {},
                          close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
        QVERIFY(f.idle());
        // The flow ends before the dialog has gone from the window, so the view is waited for
        // separately.
        QVERIFY(waitUntil([&] { return !harness.findVisibleInWindow(QStringLiteral("history-bookmarks-dialog")); }));

        f.exports.exportAs(u"email"_qs);
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("history-export-email-dialog")); }));
        // The attachment box lists both formats.
        QVERIFY(harness.tap(QStringLiteral("history-export-attachment")));
        auto* formats = harness.findInWindow(QStringLiteral("history-export-attachment"))->property("popup").value<QObject*>();
        // A popup reports "opened" only once it has finished opening, so its texts are read after
        // that.
        QVERIFY(formats && waitUntil([&] { return formats->property("opened").toBool(); }));
        QVERIFY(harness.waitForFrame());
        QCOMPARE(QmlHarness::shownTexts(formats).mid(0, 2), (QStringList{u"PDF"_qs, u"Excel"_qs}));
        QVERIFY(harness.closePopup(formats));
        f.exports.setAttachment(u"excel"_qs);
        f.exports.setRecipients(u"dispatch@example.test"_qs);
        // The attachment was changed in the state and not in the box, so this checks that the
        // button label follows the state.
        QVERIFY(waitUntil([&] {
            QQuickItem* send = harness.findInWindow(QStringLiteral("history-export-send"));
            return send && send->property("label").toString() == u"Send Excel"_qs;
        }));
        QCOMPARE(harness.findInWindow(QStringLiteral("history-export-recipients"))->property("text").toString(),
                 u"dispatch@example.test"_qs);
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("history-export-email"));
        f.exports.cancelEmail();
        QVERIFY(waitUntil([&] { return !harness.findVisibleInWindow(QStringLiteral("history-export-email-dialog")); }));
        // Cancelling the dialog must not start the export.
        QVERIFY(!f.exports.exporting());

        // Compare: the picker, then the comparison over everything until its Back.
        QQuickItem* compare = harness.findInWindow(QStringLiteral("history-compare"));
        QVERIFY(compare);
        QTest::mouseClick(harness.window(), Qt::LeftButton, {},
                          compare->mapToScene(QPointF(compare->width() / 2, compare->height() / 2)).toPoint());
        QVERIFY(f.compare.picker());
        QVERIFY(waitUntil([&] { return harness.window()->findChildren<QQuickItem*>().size() > 0 && f.compare.picker(); }));
        QVERIFY(harness.waitForFrame());
        QVERIFY(f.compare.picker()->submit());
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("history-comparison")); }));
        // The comparison can be read without a null check because its view has just been found,
        // and the view shows only while a comparison is open.
        QVERIFY(waitUntil([&] { return !f.compare.comparison()->loading(); }, 30000));
        QVERIFY(harness.waitForFrame());
        f.compare.closeComparison();
        QVERIFY(waitUntil([&] { return !harness.findVisibleInWindow(QStringLiteral("history-comparison")); }));
    }

    // A history tab opened with the app's store keeps bookmarks; one opened without keeps none.
    void theTabHandsTheStoreToItsScreen()
    {
        InvestigationFixture f(*m_sim);
        NativeHistoryTabRequest request(f.h.screen.assetId, u"Truck"_qs, std::nullopt, f.h.today(),
                                        NativeHistoryTabRequest::Options{});
        NativeHistoryWorkspaceConfig config{
            [&](std::optional<QString>) {
                return std::make_unique<LiveMapApi>(QUrl(m_sim->origin()), f.h.client.session.reader(),
                                                    LiveMapApiOptions{&f.h.client.clock});
            },
            request, {}, {}, {}, AssetHistoryScreenServices{&f.h.clock, &f.h.lifecycle, &f.h.afterFrame, brisbane}};
        {
            // The block ends this workspace together with its link and flow before the second one
            // is opened. Link and flow are declared after it and so go first.
            NativeHistoryWorkspace bare(config);
            HistoryReplayLink link;
            link.setScreen(bare.screen());
            HistoryBookmarkFlow flow;
            flow.setLink(&link);
            QVERIFY(!flow.available());
        }
        // Only the store and the account are added to the same settings, so the bookmarks becoming
        // available is due to them.
        config.bookmarkStore = &f.store;
        // Turns a task that gives a map view scope into the account source a history screen
        // expects.
        config.bookmarkAccount = historyBookmarkAccount(
            [&]() -> QCoro::Task<MapViewScope> { co_return MapViewScope(QUrl(m_sim->origin()), 2); });
        NativeHistoryWorkspace workspace(config);
        HistoryReplayLink link;
        link.setScreen(workspace.screen());
        HistoryBookmarkFlow flow;
        flow.setLink(&link);
        QVERIFY(flow.available());
        // User 2 on the simulator's address differs from the fixture's own account, so a match
        // proves that the account came from the settings given to the tab.
        QCOMPARE(run(flow.verifiedAccount()), MapViewScope(QUrl(m_sim->origin()), 2).accountNamespace());
    }

private:
    std::unique_ptr<SimulatorFixture> m_sim;
};

// Gives callers the test as a plain QObject, so the class can stay private to its source.
std::unique_ptr<QObject> makeHistoryInvestigationTest()
{
    return std::make_unique<HistoryInvestigationTest>();
}

} // namespace vantorel::testing

#include "test_history_investigation.moc"
