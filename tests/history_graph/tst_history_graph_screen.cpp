#include "history_graph/history_graph_tests.h"
#include "history_screen/history_harness.h"
#include "live_map/history_graph/history_graph_panels.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace vantorel::testing {

namespace {

QCoro::Task<std::optional<QString>> accountOf(std::optional<QString> account)
{
    co_return account;
}

/// One history screen on the simulator with its graph panels, as the screen's panel area makes
/// them: closed and opened again, it is a restart of the screen.
struct GraphScreen
{
    HistoryHarness harness;
    HistoryGraphPanels panels;

    GraphScreen(SimulatorFixture& sim, std::optional<QString> account, const QString& directory)
        : harness(sim)
    {
        if (account)
            harness.screen.documentAccount = [account] { return accountOf(account); };
        panels.setSupportDirectory([directory] { return directory; });
        harness.start();
    }

    bool loaded()
    {
        if (!harness.settled() || !harness.state->history())
            return false;
        panels.setScreen(harness.state.get());
        return panels.dataList() != nullptr;
    }

    /// Makes a change and waits for its save to end, written or not.
    bool changeAndSave(const HistoryDataPreferences& preferences)
    {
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
        history.canRecords().first().forEachField([&](const AssetHistoryCanField& field) {
            canField = canField
                       || names.contains(QStringLiteral("CAN · ") + QString::fromUtf8(field.name().data(), qsizetype(field.name().size())));
        });
        QVERIFY2(canField, qPrintable(names.join(u',')));
        QVERIFY(screen.panels.usageGraph()->plotHasReadings(0));
    }

    void theDataListsColumnsAreKeptAcrossARestart()
    {
        QTemporaryDir dir;
        const QString account = QStringLiteral("https://fleet.example|7");
        const HistoryDataPreferences chosen({QStringLiteral("speed"), QStringLiteral("time"), QStringLiteral("event")},
                                            {{QStringLiteral("speed"), 222}});
        {
            GraphScreen screen(m_sim.sim(), account, dir.path());
            QVERIFY(screen.loaded());
            QCOMPARE(screen.panels.dataList()->preferences(), HistoryDataPreferences());
            QVERIFY(screen.changeAndSave(chosen));
        }
        const QString file = HistoryDataPreferencesStore([&] { return dir.path(); }).filePath(account);
        QVERIFY(QFile::exists(file));

        GraphScreen again(m_sim.sim(), account, dir.path());
        QVERIFY(again.loaded());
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
