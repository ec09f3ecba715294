// Kills a helper that saves the asset-control view settings of two accounts, at random points of
// its saves, and after each kill loads both documents as the next start would: each loads
// without a refusal and is whole, either what the last returned save of its account left or
// what the interrupted save was writing, and no temporary file of a killed save is left once the
// documents were opened again. The number of kills is VANTOREL_VIEW_KILLS (100 unless set);
// VANTOREL_VIEW_KILL_SEED replays a run.
#include "asset_control_kill_plan.h"
#include "core/task_wait.h"
#include "support/kill_run.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <array>
#include <optional>

namespace vantorel {
namespace {

constexpr const char* viewKillCountVariable = "VANTOREL_VIEW_KILLS";
constexpr const char* viewKillSeedVariable = "VANTOREL_VIEW_KILL_SEED";

/// The save each account's document holds, or none before its first.
using ViewKillState = std::array<std::optional<int>, testing::viewKillAccounts>;

QString viewKillSaveText(const std::optional<int>& save)
{
    return save ? QStringLiteral("save %1").arg(*save) : QStringLiteral("no document");
}

/// What one life of the helper left: each account's save after its returned saves, and the
/// save it was in when killed.
struct ViewKillRound
{
    ViewKillState left;
    std::optional<int> interrupted;
    int lastAnnounced = -1;
    QString fault;
};

ViewKillRound readViewKillRound(const QByteArray& said, const ViewKillState& before)
{
    ViewKillRound round;
    round.left = before;
    const testing::HelperCalls calls = testing::readHelperCalls(said);
    round.fault = calls.fault;
    const auto saveOf = [&round](const QByteArray& line) -> std::optional<int> {
        bool number = false;
        const int n = line.startsWith("save ") ? line.mid(5).toInt(&number) : -1;
        if (!number || n <= round.lastAnnounced) {
            round.fault = QStringLiteral("unreadable report: ") + QString::fromLatin1(line);
            return std::nullopt;
        }
        round.lastAnnounced = n;
        return n;
    };
    for (const QByteArray& line : calls.returned) {
        const std::optional<int> n = saveOf(line);
        if (!n)
            return round;
        round.left[std::size_t(testing::viewKillAccountOf(*n))] = *n;
    }
    if (calls.interrupted)
        round.interrupted = saveOf(*calls.interrupted);
    return round;
}

class AssetControlKillTest : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileSavingLeavesEachDocumentWhole()
    {
        const testing::KillRun run =
            testing::killRunFromEnvironment(viewKillCountVariable, 100, viewKillSeedVariable, "view");
        const int kills = run.kills;
        const quint32 seed = run.seed;
        QVERIFY(kills > 0);
        QRandomGenerator random(seed);
        const testing::KillRunFolder folder;
        const QString support = folder.make(QStringLiteral("support"));
        QVERIFY(!support.isEmpty());
        const QString helper = testing::helperProgram("asset_control_kill_helper");

        ViewKillState state;
        int next = 0;
        int interruptedSaves = 0;
        int foundInterrupted = 0;
        int foundEarlier = 0;
        int temporariesSwept = 0;
        for (int kill = 0; kill < kills; ++kill) {
            const QString when = QStringLiteral(" after kill %1 (seed %2)").arg(kill).arg(seed);
            // Most kills come after a few returned saves: some as the next save is announced,
            // the others after a short or a longer delay, anywhere in a save or between two.
            const int calls = random.bounded(5) == 0 ? 0 : int(random.bounded(1, 6));
            const int mode = int(random.bounded(3));
            const int delayMs = mode == 1 ? int(random.bounded(3)) : int(random.bounded(25));

            const testing::KilledHelper killed = testing::runUntilKilled(
                helper, {support, QString::number(next)}, [&](const QByteArray& said) -> std::optional<int> {
                    if (said.count("done\n") < calls)
                        return std::nullopt;
                    if (mode != 0)
                        return delayMs;
                    // As the next save is announced.
                    if (said.endsWith('\n') && !said.endsWith("done\n"))
                        return 0;
                    return std::nullopt;
                });
            QVERIFY2(killed.failure.isEmpty(), qPrintable(killed.failure + when));
            const ViewKillRound round = readViewKillRound(killed.said, state);
            QVERIFY2(round.fault.isEmpty(), qPrintable(round.fault + when));
            if (round.lastAnnounced >= 0)
                next = round.lastAnnounced + 1;
            if (round.interrupted)
                ++interruptedSaves;

            // The next start: a store of its own, which opens each file afresh.
            const AssetControlPreferencesStore store([support] { return support; });
            const bool leftTemporaries = QDir(QDir(support).filePath(QStringLiteral("asset_control_views")))
                                             .entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden)
                                             .size()
                > 0;
            for (int account = 0; account < testing::viewKillAccounts; ++account) {
                const AssetControlPreferencesScope scope = testing::viewKillScope(account);
                std::optional<AssetControlViewPreferences> loaded;
                try {
                    loaded = waitForTask(store.load(scope));
                } catch (const std::exception& error) {
                    QFAIL(
                        qPrintable(QStringLiteral("account %1 was refused: %2").arg(account).arg(error.what()) + when));
                }
                const std::optional<int> found =
                    loaded ? std::optional<int>(testing::viewKillSaveOf(*loaded)) : std::nullopt;
                const std::optional<int> left = round.left[std::size_t(account)];
                const bool inFlight = round.interrupted && testing::viewKillAccountOf(*round.interrupted) == account;
                const bool asLeft = found == left;
                const bool asInterrupted = inFlight && found == round.interrupted;
                QVERIFY2(asLeft || asInterrupted,
                         qPrintable(QStringLiteral("account %1 holds %2 where its last returned save left %3 and "
                                                   "the interrupted one would write %4")
                                        .arg(account)
                                        .arg(viewKillSaveText(found), viewKillSaveText(left),
                                             inFlight ? viewKillSaveText(round.interrupted) : QStringLiteral("nothing"))
                                    + when));
                if (loaded)
                    QVERIFY2(*loaded == testing::viewKillPreferences(*found),
                             qPrintable(
                                 QStringLiteral("account %1 holds part of %2").arg(account).arg(viewKillSaveText(found))
                                 + when));
                if (inFlight && asInterrupted && !asLeft)
                    ++foundInterrupted;
                if (inFlight && asLeft && !asInterrupted)
                    ++foundEarlier;
                state[std::size_t(account)] = found;
            }
            const QStringList files = QDir(QDir(support).filePath(QStringLiteral("asset_control_views")))
                                          .entryList(QDir::Files | QDir::Hidden);
            for (const QString& file : files)
                QVERIFY2(file.endsWith(QStringLiteral(".json")) && file.size() == 69,
                         qPrintable(QStringLiteral("a file of a killed save was left: ") + file + when));
            if (leftTemporaries)
                ++temporariesSwept;
        }

        qInfo("%d kills: %d in a save (%d found the interrupted save, %d the one before), %d left a temporary "
              "file that the next start removed",
              kills, interruptedSaves, foundInterrupted, foundEarlier, temporariesSwept);
        // The kills must reach into the saves, not only fall between them.
        QVERIFY(interruptedSaves > 0);
    }
};

} // namespace
} // namespace vantorel

QTEST_GUILESS_MAIN(vantorel::AssetControlKillTest)
#include "tst_asset_control_kill.moc"
