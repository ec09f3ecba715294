/*
 * Loads a history from the simulator into the graph and data list panels and checks what can then
 * be read there: series names, units and gaps, columns, cell texts, and the column choice kept per
 * account. A test makes a GraphScreen over a temporary directory and calls loaded() first, because
 * the panels have no screen until then. The simulator is shared between the tests, so a test that
 * changes its readings must put them back. A second GraphScreen over the same directory and
 * account stands for a restart.
 */
#include "history_graph/history_graph_tests.h"
#include "history_screen/history_harness.h"
#include "live_map/history/history_graph_panels.h"
#include "live_map/history_replay/history_properties_scan.h"

#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace vantorel::testing {

namespace {

// Takes the account by value: the coroutine frame then holds its own copy, and the task stays
// valid after the lambda that called it has returned.
QCoro::Task<std::optional<QString>> accountOf(std::optional<QString> account)
{
    co_return account;
}

/// One history screen on the simulator with its graph panels, as the screen's panel area makes
/// them: closed and opened again, it is a restart of the screen.
struct GraphScreen
{
    // Must stay above panels: members are destroyed in reverse order, so the panels, which are
    // given a raw pointer to the state in loaded(), go before the state does.
    HistoryHarness harness;
    HistoryGraphPanels panels;

    GraphScreen(SimulatorFixture& sim, std::optional<QString> account, const QString& directory)
        : harness(sim)
    {
        if (account)
            harness.screen.documentAccount = [account] { return accountOf(account); };
        // The directory and the account are in place before start(), so nothing it sets going can
        // run without them.
        panels.setSupportDirectory([directory] { return directory; });
        harness.start();
    }

    // False when the harness does not settle or ends without a history; the panels are then left
    // without a screen, and dataList() may be null.
    bool loaded()
    {
        if (!harness.settled() || !harness.state->history())
            return false;
        panels.setScreen(harness.state.get());
        // The series and the list's catalogue come back from the pool.
        return waitUntil([this] { return panels.dataList() != nullptr && harness.state->viewsReady(); }, 30000);
    }

    /// Makes a change and waits for its save to end, written or not.
    bool changeAndSave(const HistoryDataPreferences& preferences)
    {
        // The spy is connected before the change, so a save that ends at once is counted too. An
        // unwritten save must also emit saveEnded, or the test without an account would run into
        // the timeout.
        QSignalSpy ended(panels.dataList(), &HistoryDataListState::saveEnded);
        panels.dataList()->changePreferences(preferences);
        return waitUntil([&] { return ended.size() == 1; }, 10000);
    }
};

} // namespace

class HistoryGraphScreenTest : public QObject
{
    Q_OBJECT

    LazySimulator m_sim;

private slots:
    void cleanupTestCase() { m_sim.stopSimulator(); }

    void aLoadedHistorysGraphAndTable()
    {
        QTemporaryDir dir;
        GraphScreen screen(m_sim.sim(), QStringLiteral("https://fleet.example|7"), dir.path());
        QVERIFY(screen.loaded());
        const AssetHistory& history = *screen.harness.state->history();
        QVERIFY(!history.records().isEmpty());
        QVERIFY(!history.canRecords().isEmpty());

        // Every record is a row; the graph offers the tracker's readings and the CAN fields.
        QCOMPARE(screen.panels.dataList()->rows()->rowCount(), int(history.records().size()));
        const QStringList names = screen.panels.usageGraph()->seriesNames();
        QVERIFY2(names.contains(QStringLiteral("GPS speed")), qPrintable(names.join(u',')));
        bool canField = false;
        // One field name of the first CAN record found among the series is enough. The name is
        // converted with its explicit length, so no terminating zero is relied on.
        history.canRecords().first().forEachField([&](const AssetHistoryCanField& field) {
            canField = canField
                       || names.contains(QStringLiteral("CAN · ") + QString::fromUtf8(field.name().data(), qsizetype(field.name().size())));
        });
        QVERIFY2(canField, qPrintable(names.join(u',')));
        QVERIFY(screen.panels.usageGraph()->plotHasReadings(0));
    }

    void everyReadingOfALoadedHistory()
    {
        m_sim.sim().control().setHistoryReadings({.trackerFields = true, .canFields = true});
        // A failed QVERIFY returns from the test at once; the guard resets the shared simulator on
        // that path as well.
        const auto restore = qScopeGuard([&] { m_sim.sim().control().setHistoryReadings({}); });
        QTemporaryDir dir;
        GraphScreen screen(m_sim.sim(), QStringLiteral("https://fleet.example|7"), dir.path());
        QVERIFY(screen.loaded());
        HistoryUsageGraphState& graph = *screen.panels.usageGraph();
        const QStringList names = graph.seriesNames();
        for (const char* name : {"GPS speed", "External voltage", "Internal battery", "Device temperature", "Altitude",
                                 "Cellular signal", "CAN · Coolant Temperature", "CAN · Fault Code"})
            QVERIFY2(names.contains(QString::fromUtf8(name)), qPrintable(names.join(u',')));
        // Gives null for an unknown name. The uses below dereference the result unchecked, which
        // the loop over the expected names covers.
        const auto series = [&](const QString& name) {
            for (const auto& one : graph.series())
                if (one->name() == name)
                    return one;
            return std::shared_ptr<const HistoryChartSeries>();
        };
        // Millivolts read as volts.
        const auto external = series(QStringLiteral("External voltage"));
        // A reading of 12,600 mV has to come out as 12.6; left unconverted it would break the
        // upper bound of 14.2.
        QVERIFY(*external->minimum() > 12 && *external->maximum() < 14.2);
        QCOMPARE(external->unit(), QStringLiteral("V"));
        // The no-data word and the -273 °C code are gaps; the text values are read.
        const auto coolant = series(QStringLiteral("CAN · Coolant Temperature"));
        const qint64 canRecords = screen.harness.state->history()->canRecords().size();
        // A gap leaves its record out of the count, so the count stays under the number of CAN
        // records, yet more than half must still give a value. A -273 taken as a reading would
        // pull the minimum below 70.
        QVERIFY(coolant->count() > canRecords / 2);
        QVERIFY(coolant->count() < canRecords);
        QVERIFY(*coolant->minimum() >= 70);
        QCOMPARE(coolant->unit(), QStringLiteral("°C"));
        // Fault codes are not numbers: only the zeros are values.
        const auto faults = series(QStringLiteral("CAN · Fault Code"));
        QCOMPARE(*faults->maximum(), 0.0);
        QVERIFY(faults->count() < canRecords);

        // The nested readings are columns; a nesting 70 deep stops at paths of 64 keys.
        qsizetype deepest = 0;
        bool relay = false;
        for (const HistoryDataColumn& column : screen.panels.dataList()->available()) {
            if (!column.rawPath)
                continue;
            deepest = std::max(deepest, column.rawPath->size());
            relay = relay || *column.rawPath == QStringList{"io", "dout", "relay"};
        }
        QVERIFY(relay);
        QCOMPARE(deepest, 64);

        // A device time without a zone is read as UTC, like the others a second early.
        HistoryDataListState& list = *screen.panels.dataList();
        const auto device = std::find_if(list.available().begin(), list.available().end(),
                                         [](const HistoryDataColumn& c) { return c.id == u"deviceTime"; });
        QVERIFY(device != list.available().end());
        qsizetype zoneless = 0;
        for (const AssetHistoryRecord& record : screen.harness.state->history()->records()) {
            const std::optional<QByteArrayView> raw =
                history_properties::member(record.propertiesText(), "record_time_device");
            QVERIFY(raw);
            // The raw member is JSON text with its quotes, so a time with a zone ends in Z and a
            // quote. The check after the loop keeps the test from passing on data that lacks a
            // zoneless time.
            zoneless += raw->endsWith("Z\"") ? 0 : 1;
            // The device time lies 1,000,000 µs, one second, before record.time. A zoneless time
            // read in another zone would miss by that zone's offset.
            QCOMPARE(history_data_text::cellText(*device, record, list.zone()),
                     history_data_text::dateText(record.time - 1000000, list.zone()));
        }
        QVERIFY(zoneless > 0);
    }

    void theDataListsColumnsAreKeptAcrossARestart()
    {
        QTemporaryDir dir;
        const QString account = QStringLiteral("https://fleet.example|7");
        const HistoryDataPreferences chosen({QStringLiteral("speed"), QStringLiteral("time"), QStringLiteral("event")},
                                            {{QStringLiteral("speed"), 222}});
        {
            // The inner scope ends the first screen before the second opens, so the second has to
            // get the choice from the directory.
            GraphScreen screen(m_sim.sim(), account, dir.path());
            QVERIFY(screen.loaded());
            QCOMPARE(screen.panels.dataList()->preferences(), HistoryDataPreferences());
            QVERIFY(screen.changeAndSave(chosen));
        }
        const QString file = HistoryDataPreferencesStore([&] { return dir.path(); }).filePath(account);
        QVERIFY(QFile::exists(file));

        GraphScreen again(m_sim.sim(), account, dir.path());
        QVERIFY(again.loaded());
        // Saved preferences may arrive after loaded() returns, hence the wait instead of a plain
        // comparison.
        QVERIFY(waitUntil([&] { return again.panels.dataList()->preferences() == chosen; }, 10000));
        QCOMPARE(again.panels.dataList()->visibleColumns().first().id, QStringLiteral("speed"));
        QCOMPARE(again.panels.dataList()->columnWidth(again.panels.dataList()->visibleColumns().first()), 222.0);
    }

    void aScreenWithoutAnAccountSavesNothing()
    {
        QTemporaryDir dir;
        GraphScreen screen(m_sim.sim(), std::nullopt, dir.path());
        QVERIFY(screen.loaded());
        QVERIFY(screen.changeAndSave(HistoryDataPreferences({QStringLiteral("speed")})));
        // The choice applies on the screen although nothing is written: the save ends, the
        // preferences hold and the directory stays empty.
        QCOMPARE(screen.panels.dataList()->preferences(), HistoryDataPreferences({QStringLiteral("speed")}));
        QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
};

int runHistoryGraphScreenTests(int argc, char** argv)
{
    HistoryGraphScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace vantorel::testing

#include "tst_history_graph_screen.moc"
