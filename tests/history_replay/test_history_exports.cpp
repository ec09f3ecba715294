/*
 * Drives HistoryExports from a request to its outcome, with a simulator as the platform and an
 * in-process messenger leading to the host. A request that carries a report goes straight to
 * rendering; without one, the export polls the analysis path until the section is ready and has a
 * builder make the report. CSV is written without the platform, and files end in the host's save
 * call. That host is either a fake that keeps what it gets or the Linux MapFilesService with its
 * dialog replaced. The clock moves by hand, so a wait must have started before a test advances it.
 */
#include "replay_tests.h"

#include "engine/channel_exceptions.h"
#include "engine/in_process_messenger.h"
#include "engine/method_channel.h"
#include "history_replay/replay_fixture.h"
#include "host/linux/map_files_service.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/history_replay/history_csv_export.h"
#include "live_map/history_replay/history_exports.h"
#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "sim/platform_simulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace vantorel {
namespace {

using testing::failureOf;
using testing::Pending;
using testing::run;
using testing::waitUntil;
using Format = HistoryExportRequest::Format;

// Comparing the serialised text checks the JSON type along with the value: a string keeps its
// quotes, as in "excel" with them, while the number 1 stays bare.
QByteArray dumped(const Json& value)
{
    return QByteArray::fromStdString(value.dump());
}

// The simulator counts requests by path. These two counts tell the tests whether an export asked
// for the trips section, asked for a rendered report, or stopped before either.
const QString analysisPath = QStringLiteral("/map-view/native-analysis/");
const QString exportPath = QStringLiteral("/map-view/trips-export/");

// A report as the open trips-and-stops panel would hand it over.
struct FixedReport : HistoryExportReport
{
    // Answered by truncated(). Setting it stands for a report that lost trips to a size limit,
    // which the export has to refuse.
    bool cut = false;
    // One day heading and one stop. The brackets in the location are there on purpose: PDF text
    // escapes them, so finding them escaped in the file shows that these rows reached the
    // renderer. An empty array here makes the "no rows" refusal.
    Json rows = Json::array(
        {{{"type", "day"}, {"label", "2024-05-01"}},
         {{"type", "activity"}, {"kind", "stop"}, {"activity", "Stop (engine on)"}, {"location", "Depot (north gate)"},
          {"location_from", ""}, {"location_to", ""}, {"start", "08:00:00"}, {"end", "08:20:00"},
          {"duration", "00:20:00"}, {"distance", ""}, {"distance_value", nullptr}}});

    bool truncated() const override { return cut; }
    // The arguments are ignored, so a test gets the same rows whatever filters or flags the export
    // passes.
    Json exportRows(const QHash<QString, QString>&, bool, bool) const override { return rows; }
    Json summary() const override
    {
        // Fixed figures that agree with the single twenty-minute stop above. They are not worked
        // out from the rows, so they stay the same when a test empties those.
        return {{"stop_count", 1},
                {"stopped_engine_on", "00:20:00"},
                {"stopped_engine_off", "00:00:00"},
                {"total_stopped", "00:20:00"}};
    }
};

// The host's side of the file channel: the save dialog answers a name, the zone is fixed.
struct FakeHostHistoryExports
{
    // Declared before the channel, which takes this messenger's host end when it is constructed;
    // members are built in this order and destroyed in the reverse one.
    engine::InProcessMessenger messenger;
    engine::MethodChannel channel{QStringLiteral("vantorel/map_files"), &messenger.hostEnd()};
    // The answer to "timeZone". Clearing it makes the host answer that call as not implemented.
    QString zone = QStringLiteral("Australia/Brisbane");
    // Name and bytes of each save call, in order of arrival. An empty list therefore proves that
    // no file reached the host.
    QList<std::pair<QString, QByteArray>> saved;

    FakeHostHistoryExports()
    {
        // The handler captures this object's address, so the object has to stay where it was
        // built; the test class holds it by unique_ptr.
        channel.setMethodCallHandler(
            [this](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result) {
                // With an empty zone this test fails and the call falls through to notImplemented,
                // as an unknown method would.
                if (call.method == u"timeZone" && !zone.isEmpty()) {
                    result->success(engine::EncodableValue(zone));
                } else if (call.method == u"save") {
                    const engine::EncodableMap& arguments = call.arguments.asMap();
                    const QString name = arguments.at(engine::EncodableValue("name")).asString();
                    saved.append({name, arguments.at(engine::EncodableValue("bytes")).asBytes()});
                    // Answers the offered name unchanged, as if the person accepted it; the
                    // export's "Saved ..." message is built on this answer.
                    result->success(engine::EncodableValue(name));
                } else {
                    result->notImplemented();
                }
            });
    }
};

// Each test gets a new simulator, client, host and exports object. The temporary documents folder
// is the exception: it belongs to the test object and is shared by all its tests.
class HistoryExportsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, on one and the same object,
    // so state from the row before has to be replaced here.
    void init()
    {
        m_fixture = std::make_unique<testing::SimulatorFixture>();
        m_fixture->useAsAppPlatform();
        m_client = std::make_unique<testing::SimClient>(*m_fixture, QStringLiteral("dispatch"));
        m_host = std::make_unique<FakeHostHistoryExports>();
        // The builder counts up from here, so a count left by an earlier test would spoil the
        // checks for 0 and 1.
        m_built = 0;
        // Built last because it is given the client's API and clock and the app end of the host's
        // messenger.
        m_exports = std::make_unique<HistoryExports>(
            *m_client->api, m_client->clock,
            [this](const AssetHistory&, const Json& trips) {
                // The count shows whether the export built a report itself or used the one in the
                // request, and the kept JSON shows which reply it was built from.
                ++m_built;
                m_trips = trips;
                // The same fixed report whatever the trips say, so the file's contents can be
                // known in advance.
                return std::make_shared<FixedReport>();
            },
            m_documents.path(), &m_host->messenger.appEnd());
    }

    // Takes things down in the reverse order of init(), so the exports object goes before the
    // messenger, API and clock it was given.
    void cleanup()
    {
        m_exports.reset();
        m_host.reset();
        m_client.reset();
        m_fixture.reset();
    }

    // The reference in the request is "AB 12/3". Its space and its slash each become an
    // underscore, giving AB_12_3, since a slash in a file name would be read as a folder. Raw
    // records start with "history", rendered reports with "trips".
    void fileNames_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("csv") << int(Format::csv) << "history_AB_12_3_2024-05-01.csv";
        QTest::newRow("pdf") << int(Format::pdf) << "trips_AB_12_3_2024-05-01.pdf";
        QTest::newRow("excel") << int(Format::excel) << "trips_AB_12_3_2024-05-01.xlsx";
    }

    void fileNames()
    {
        QFETCH(int, format);
        QFETCH(QString, name);
        HistoryExportRequest request = requestFor(Format(format));
        QCOMPARE(HistoryExports::fileName(request), name);
    }

    // The request's zone is UTC+10, so its day starts at 14:00 UTC on 30 April. A label made in
    // UTC would show that date instead of midnight on 1 May.
    void theBodyNamesTheRangeInLocalTime()
    {
        HistoryExportRequest request = requestFor(Format::email);
        request.recipients = QStringLiteral("a@example.test, b@example.test");
        // Two formats are in play: the request's own, email, becomes the body's "action", and this
        // one becomes its "format", the kind of file to attach.
        request.emailFormat = Format::excel;
        request.useKilometres = false;
        const Json body = HistoryExports::reportBody(request, FixedReport(), QStringLiteral("Australia/Brisbane"));
        QCOMPARE(QString::fromStdString(body["range_label"].get<std::string>()),
                 QStringLiteral("2024-05-01 00:00:00 \u2013 2024-05-01 23:59:59"));
        QCOMPARE(dumped(body["format"]), QByteArray("\"excel\""));
        QCOMPARE(dumped(body["action"]), QByteArray("\"email\""));
        QCOMPARE(dumped(body["email_to"]), QByteArray("\"a@example.test, b@example.test\""));
        QCOMPARE(dumped(body["distance_unit"]), QByteArray("\"mi\""));
        QCOMPARE(dumped(body["summary"]["stop_count"]), QByteArray("1"));
    }

    // Each pass is one request followed by one wait. The export must give up after the last wait
    // without asking again and without having a report rendered.
    void aPendingSectionIsAskedThirtyTimes()
    {
        // Far more pending answers than there are passes, so the section cannot become ready
        // before the export gives up.
        m_fixture->control().setAnalysisPending(1000);
        Pending<std::optional<QString>> exporting(m_exports->exportHistory(requestFor(Format::pdf)));
        for (int pass = 1; pass <= HistoryExports::maxAnalysisPasses; ++pass) {
            // Replies come in real time while waits run on the hand-moved clock, so the test first
            // lets the request arrive.
            QVERIFY(waitUntil([&] { return m_fixture->control().requestCount(analysisPath) == pass; }));
            QVERIFY(!exporting.isDone());
            // The timer must be set before the clock moves. An advance made too early would not
            // count towards the wait, and the export would sit there until the test timed out.
            QVERIFY(passWaitStarted());
            m_client->clock.advance(std::chrono::milliseconds(HistoryExports::passWaitMs));
        }
        QCOMPARE(exporting.failure<LiveMapException>().message(),
                 QStringLiteral("Trip summaries are still being prepared. Try exporting again shortly."));
        QCOMPARE(m_fixture->control().requestCount(analysisPath), HistoryExports::maxAnalysisPasses);
        // Giving up happens before rendering, so neither the platform nor the host has been
        // troubled with a report.
        QCOMPARE(m_fixture->control().requestCount(exportPath), 0);
        QVERIFY(m_host->saved.isEmpty());
    }

    void aReadySectionAfterWaitingIsRenderedAndSaved()
    {
        // Two pending answers, then a ready one: the loop below runs two waits and the third
        // request gets the section, hence the count of 3.
        m_fixture->control().setAnalysisPending(2);
        Pending<std::optional<QString>> exporting(m_exports->exportHistory(requestFor(Format::pdf)));
        for (int pass = 1; pass <= 2; ++pass) {
            QVERIFY(waitUntil([&] { return m_fixture->control().requestCount(analysisPath) == pass; }));
            QVERIFY(passWaitStarted());
            m_client->clock.advance(std::chrono::milliseconds(HistoryExports::passWaitMs));
        }
        QCOMPARE(exporting.get(), QStringLiteral("Saved trips_AB_12_3_2024-05-01.pdf"));
        QCOMPARE(m_fixture->control().requestCount(analysisPath), 3);
        // Built once, from the ready reply; the pending replies before it must not reach the
        // builder.
        QCOMPARE(m_built, 1);
        QCOMPARE(dumped(m_trips["state"]), QByteArray("\"ready\""));
        QCOMPARE(m_host->saved.size(), 1);
        const QByteArray pdf = m_host->saved.first().second;
        // A whole PDF starts with its version header and ends with the end-of-file mark, so the
        // two checks together also catch a body that was cut short.
        QVERIFY(pdf.startsWith("%PDF-1."));
        QVERIFY(pdf.endsWith("%%EOF\n"));
        // The platform lays out the rows it was sent, in the zone the host named.
        QVERIFY(pdf.contains("Depot \\(north gate\\)"));
        QVERIFY(pdf.contains("Australia/Brisbane"));
    }

    // With a report in the request there is nothing to wait for: no analysis request is made, the
    // builder is not called, and the clock need not move.
    void anOpenReportIsSentAtOnceAsAWorkbook()
    {
        HistoryExportRequest request = requestFor(Format::excel);
        request.report = std::make_shared<FixedReport>();
        QCOMPARE(run(m_exports->exportHistory(request)), QStringLiteral("Saved trips_AB_12_3_2024-05-01.xlsx"));
        QCOMPARE(m_fixture->control().requestCount(analysisPath), 0);
        QCOMPARE(m_built, 0);
        // value(0) gives an empty pair when nothing was saved, so the next check fails cleanly
        // where first() would be invalid on an empty list.
        const QByteArray workbook = m_host->saved.value(0).second;
        // An .xlsx file is a ZIP archive, which opens with these four bytes. Entry names stand
        // uncompressed in a ZIP, so the parts can be found by a plain search.
        QVERIFY(workbook.startsWith("PK\x03\x04"));
        QVERIFY(workbook.contains("xl/workbook.xml"));
        QVERIFY(workbook.contains("xl/worksheets/sheet1.xml"));
    }

    // The last column holds the first bytes of each format, enough to tell that the file written
    // is of the kind asked for.
    void aReportIsSavedThroughTheLinuxHost_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("pdf") << int(Format::pdf) << "trips_AB_12_3_2024-05-01.pdf" << QByteArray("%PDF-1.");
        QTest::newRow("excel") << int(Format::excel) << "trips_AB_12_3_2024-05-01.xlsx" << QByteArray("PK\x03\x04");
    }

    void aReportIsSavedThroughTheLinuxHost()
    {
        QFETCH(int, format);
        QFETCH(QString, name);
        QFETCH(QByteArray, start);
        // The person picks a file of another name in the dialog.
        QTemporaryDir chosenFolder;
        // Another name and no extension, so the message and the file can be seen to follow the
        // person's choice and not the suggestion.
        const QString chosen = QDir(chosenFolder.path()).filePath(QStringLiteral("mine"));
        QStringList suggested;
        engine::InProcessMessenger messenger;
        // The last callback takes the place of the save dialog: it gets the suggested name,
        // answers with a path and returns true.
        const host::MapFilesService service(messenger.hostEnd(), [] { return nullptr; }, nullptr,
                                            [&](const QString& offered, auto answer) {
                                                suggested.append(offered);
                                                answer(chosen);
                                                return true;
                                            });
        // The builder is left empty. That works because the request below brings its own report,
        // so there is none to build.
        HistoryExports exports(*m_client->api, m_client->clock, {}, m_documents.path(), &messenger.appEnd());
        HistoryExportRequest request = requestFor(Format(format));
        request.report = std::make_shared<FixedReport>();
        QCOMPARE(run(exports.exportHistory(request)), QStringLiteral("Saved mine"));
        // One entry means the dialog was opened once, and it offered the name that fileName()
        // makes.
        QCOMPARE(suggested, QStringList{name});
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith(start));
        // Here the PDF is expected to carry the system's zone name, which differs from the
        // nameless UTC+10 offset in the request.
        if (format == int(Format::pdf))
            QVERIFY(bytes.contains(QTimeZone::systemTimeZoneId()));
        // The file belongs only where the person chose; the documents folder given to the exports
        // object must hold no copy.
        QVERIFY(QDir(m_documents.path()).isEmpty());
    }

    // Mailing still takes one request to the export path, but it brings no file back for the host
    // to save. The recipients are repeated in the message just as they were typed.
    void anEmailedReportSaysWhereItWent()
    {
        HistoryExportRequest request = requestFor(Format::email);
        request.report = std::make_shared<FixedReport>();
        request.recipients = QStringLiteral("a@example.test, b@example.test");
        QCOMPARE(run(m_exports->exportHistory(request)),
                 QStringLiteral("Report sent to a@example.test, b@example.test"));
        QCOMPARE(m_fixture->control().requestCount(exportPath), 1);
        QVERIFY(m_host->saved.isEmpty());
    }

    // There are two sources of refusal. The script makes the platform's section unsupported or
    // truncated; the two flags leave the script at "recorded" and put the trouble into a report
    // handed over with the request.
    void refusals_data()
    {
        QTest::addColumn<int>("script");
        QTest::addColumn<bool>("truncatedReport");
        QTest::addColumn<bool>("noRows");
        QTest::addColumn<QString>("message");
        const int recorded = int(sim::PlatformSimulator::TripsScript::recorded);
        QTest::newRow("unsupported") << int(sim::PlatformSimulator::TripsScript::unsupported) << false << false
                                     << "Trip summaries are not available for this tracker.";
        QTest::newRow("truncated section") << int(sim::PlatformSimulator::TripsScript::truncated) << false << false
                                           << "This range has too many trips for one report. Select a shorter date "
                                              "range before exporting.";
        QTest::newRow("truncated report") << recorded << true << false
                                          << "This range has too many trips for one report. Select a shorter date "
                                             "range before exporting.";
        QTest::newRow("no rows") << recorded << false << true
                                 << "There are no trips or stops to export in this range. You can still save the "
                                    "raw CSV records.";
    }

    void refusals()
    {
        QFETCH(int, script);
        QFETCH(bool, truncatedReport);
        QFETCH(bool, noRows);
        QFETCH(QString, message);
        m_fixture->control().setTripsScript(sim::PlatformSimulator::TripsScript(script));
        HistoryExportRequest request = requestFor(Format::pdf);
        // Without either flag the request keeps no report, which forces the export to fetch the
        // section and meet the script's answer.
        if (truncatedReport || noRows) {
            auto report = std::make_shared<FixedReport>();
            report->cut = truncatedReport;
            if (noRows)
                report->rows = Json::array();
            request.report = report;
        }
        const LiveMapException refused = failureOf<LiveMapException>(m_exports->exportHistory(request));
        QCOMPARE(refused.message(), message);
        // A refusal must not pass for a sign-in problem, a lost connection or a cancellation, or
        // the caller would react to the wrong thing.
        QVERIFY(!refused.needsSignIn());
        QVERIFY(!refused.connectionFailure());
        QVERIFY(!refused.cancelled());
        // The refusal comes before anything is sent for rendering.
        QCOMPARE(m_fixture->control().requestCount(exportPath), 0);
    }

    void aScreenThatMovedOnGetsNothing()
    {
        // The section would be ready on the second request, so a count that stays at 1 shows that
        // the export stopped by itself.
        m_fixture->control().setAnalysisPending(1);
        bool active = true;
        HistoryExportRequest request = requestFor(Format::pdf);
        // Captures the local flag by reference, so the export has to finish before this function
        // returns; exporting.get() below waits for that.
        request.isActive = [&active] { return active; };
        Pending<std::optional<QString>> exporting(m_exports->exportHistory(request));
        QVERIFY(waitUntil([&] { return m_fixture->control().requestCount(analysisPath) == 1; }));
        QVERIFY(passWaitStarted());
        active = false;
        // The screen drops its exports object with the history.
        m_exports.reset();
        // Wakes the export after its owner is gone. It has to notice this before it asks again.
        m_client->clock.advance(std::chrono::milliseconds(HistoryExports::passWaitMs));
        // An empty optional, and no exception: leaving the screen is not a failure to report.
        QCOMPARE(exporting.get(), std::optional<QString>());
        QCOMPARE(m_fixture->control().requestCount(analysisPath), 1);
        QCOMPARE(m_fixture->control().requestCount(exportPath), 0);
        QVERIFY(m_host->saved.isEmpty());
    }

    void withoutTheHostsZoneTheSystemsNamesTheReport()
    {
        // The host now answers "timeZone" as not implemented, which makes the export fall back.
        m_host->zone.clear();
        HistoryExportRequest request = requestFor(Format::pdf);
        request.report = std::make_shared<FixedReport>();
        // A named zone, unlike the plain offset from requestFor(), so its name can be searched for
        // in the PDF.
        request.zone = QTimeZone(QByteArrayLiteral("Pacific/Auckland"));
        run(m_exports->exportHistory(request));
        QVERIFY(m_host->saved.value(0).second.contains("Pacific/Auckland"));
    }

    // CSV comes from the records already in the request, so the number of analysis requests must
    // not change.
    void aCsvExportAsksNothingOfThePlatform()
    {
        const int before = m_fixture->control().requestCount(analysisPath);
        QCOMPARE(run(m_exports->exportHistory(requestFor(Format::csv))),
                 QStringLiteral("Saved history_AB_12_3_2024-05-01.csv"));
        QCOMPARE(m_fixture->control().requestCount(analysisPath), before);
        // The file opens with the three bytes of the UTF-8 byte order mark, followed directly by
        // the first quoted column name.
        QVERIFY(m_host->saved.value(0).second.startsWith("\xEF\xBB\xBF\"Time\""));
    }

    void aFetchedHistoryIsSavedAsCsvThroughTheLinuxHost()
    {
        // A window of one instant on one of the platform's ten-minute marks, one where the
        // asset's line is moving: it answers one record, at the asset's own position.
        const QDateTime instant(QDate(2024, 5, 1), QTime(0, 20), QTimeZone::utc());
        // The second asset of the client; requestFor() uses the first, which is why the request's
        // assetId is replaced further down.
        const QString assetId = QString::number(m_fixture->control().assetIdsOfClient(1).at(1));
        const AssetHistory fetched =
            run(m_client->api->fetchHistoryRange<AssetHistory>({}, assetId, AssetHistoryWindow(instant, instant)));
        QCOMPARE(fetched.records().size(), 1);

        QTemporaryDir chosenFolder;
        const QString chosen = QDir(chosenFolder.path()).filePath(QStringLiteral("records.csv"));
        engine::InProcessMessenger messenger;
        const host::MapFilesService service(messenger.hostEnd(), [] { return nullptr; }, nullptr,
                                            [&](const QString&, auto answer) {
                                                answer(chosen);
                                                return true;
                                            });
        HistoryExports exports(*m_client->api, m_client->clock, {}, m_documents.path(), &messenger.appEnd());
        HistoryExportRequest request = requestFor(Format::csv);
        request.assetId = assetId;
        // Replaces the fixture's history with the fetched record, while the request keeps its
        // UTC+10 zone: 00:20 UTC is written as 10:20.
        request.history = fetched;
        QCOMPARE(run(exports.exportHistory(request)), QStringLiteral("Saved records.csv"));
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The mark of a byte order, the columns with the properties by name, every cell quoted and a
        // negative number guarded, lines ended by CR LF with none after the last; the time in the
        // request's UTC+10.
        QCOMPARE(bytes,
                 QByteArray("\xEF\xBB\xBF\"Time\",\"Event\",\"Latitude\",\"Longitude\",\"address\",\"heading\","
                            "\"ignition_input_status\",\"movement_trip_status\",\"record_time\",\"record_time_device\","
                            "\"speed\"\r\n"
                            "\"2024-05-01T10:20:00.000\",\"\",\"'-27.33940236866368\",\"152.9598635897806\","
                            "\"Kessels Road, Brisbane QLD\",\"184\",\"true\",\"true\",\"2024-05-01T00:20:00Z\","
                            "\"2024-05-01T00:20:00Z\",\"42.0\""));
        QVERIFY(QDir(m_documents.path()).isEmpty());
    }

    // The Linux host takes files of up to 52,428,800 bytes: a CSV file one byte longer is
    // refused before any dialog, saying why and what to do (the host's own refusal would say only
    // "Invalid report file."), and nothing is written anywhere.
    void aCsvFileOverTheHostsLimitIsRefused_data()
    {
        // Bytes added past the limit: 0 must still be saved, 1 must be refused.
        QTest::addColumn<qsizetype>("beyond");
        QTest::newRow("at the limit") << qsizetype(0);
        QTest::newRow("one byte over") << qsizetype(1);
    }

    void aCsvFileOverTheHostsLimitIsRefused()
    {
        QFETCH(qsizetype, beyond);
        // 50 × 1024 × 1024 bytes, the "50 MB" of the refusal's message.
        const qsizetype limit = 52428800;
        // Makes a history of one record whose note is a run of the letter x. Such a letter needs
        // no escape in JSON or CSV, so one more letter makes the file one byte longer.
        auto historyWithNote = [](qsizetype length) {
            return AssetHistory::fromBytes(
                R"({"data":{"device_records_geojson":{"type":"FeatureCollection","features":[{"type":"Feature",)"
                R"("geometry":null,"properties":{"record_time":"2024-05-01T00:00:00Z","note":")"
                + QByteArray(length, 'x') + R"("}}]}}})");
        };
        // Measures a file with a ten-letter note to learn the size of the rest. It uses the same
        // UTC+10 as the request, so the time column is written alike.
        const qsizetype shortFile = history_csv::csv(historyWithNote(10), QTimeZone(10 * 3600)).size();
        HistoryExportRequest request = requestFor(Format::csv);
        // If the short file were 100 bytes, 90 would be fixed, and a note of 10 + 52,428,800 - 100
        // = 52,428,710 letters would fill the file to exactly the limit.
        request.history = historyWithNote(10 + limit - shortFile + beyond);

        QTemporaryDir chosenFolder;
        const QString chosen = QDir(chosenFolder.path()).filePath(QStringLiteral("records.csv"));
        // Counts the dialogs, since the refusal has to come before the person is asked for a
        // place.
        int dialogs = 0;
        engine::InProcessMessenger messenger;
        const host::MapFilesService service(messenger.hostEnd(), [] { return nullptr; }, nullptr,
                                            [&](const QString&, auto answer) {
                                                ++dialogs;
                                                answer(chosen);
                                                return true;
                                            });
        HistoryExports exports(*m_client->api, m_client->clock, {}, m_documents.path(), &messenger.appEnd());
        if (beyond == 0) {
            QCOMPARE(run(exports.exportHistory(request)), QStringLiteral("Saved records.csv"));
            QCOMPARE(QFileInfo(chosen).size(), limit);
            QCOMPARE(dialogs, 1);
        } else {
            const auto refused = failureOf<LiveMapException>(exports.exportHistory(request));
            QCOMPARE(refused.message(), QStringLiteral("This export is larger than 50 MB, more than can be saved as "
                                                       "one file. Choose a shorter date range and export again."));
            QCOMPARE(dialogs, 0);
            QVERIFY(!QFileInfo::exists(chosen));
        }
        QVERIFY(QDir(m_documents.path()).isEmpty());
    }

private:
    // The export reads the reply before it sleeps: the next due timer is then its wait.
    bool passWaitStarted()
    {
        // The match is exact, so the wait is recognised only while it is the next timer due and no
        // part of it has run.
        return waitUntil([this] { return m_client->clock.msUntilNextTimer() == HistoryExports::passWaitMs; });
    }

    // A request for one local day of the client's first asset. No report is set, so all formats
    // but CSV fetch the section unless a test adds one.
    HistoryExportRequest requestFor(Format format)
    {
        HistoryExportRequest request;
        request.format = format;
        request.assetId = QString::number(m_fixture->control().assetIdsOfClient(1).at(0));
        // The space and the slash are there to exercise the cleaning of file names.
        request.assetReference = QStringLiteral("AB 12/3");
        request.history = replay_fixture::historyAt({replay_fixture::t0});
        request.zone = QTimeZone(10 * 3600);
        // Uses the zone set just above, because the day has to run from midnight to midnight at
        // UTC+10.
        request.window = AssetHistoryWindow::forDay(QDate(2024, 5, 1), request.zone);
        return request;
    }

    // Since it outlives the single tests, a file left behind by one of them would also fail the
    // emptiness checks of those that follow.
    QTemporaryDir m_documents;
    std::unique_ptr<testing::SimulatorFixture> m_fixture;
    std::unique_ptr<testing::SimClient> m_client;
    std::unique_ptr<FakeHostHistoryExports> m_host;
    std::unique_ptr<HistoryExports> m_exports;
    int m_built = 0;
    // The trips last given to the builder. init() does not clear it, so it means something only
    // once m_built is above 0.
    Json m_trips;
};

} // namespace

// The test class lies in an unnamed namespace and cannot be named from other sources, so it is
// handed out as a plain QObject owned by the caller.
std::unique_ptr<QObject> makeHistoryExportsTest()
{
    return std::make_unique<HistoryExportsTest>();
}

} // namespace vantorel

#include "test_history_exports.moc"
