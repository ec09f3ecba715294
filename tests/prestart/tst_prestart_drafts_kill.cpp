// Kills a helper that saves checklist drafts with photos, and now and then discards them, at
// random points of its calls, and after each kill loads the draft as the next start would: it
// loads without a refusal, it is the draft the last returned call left or the one the interrupted
// call was writing, and every photo it names is in the draft's folder with the bytes of its camera
// file. A save then leaves the folder holding the draft's document and its photos alone. The number
// of kills is VANTOREL_DRAFT_KILLS (100 unless set); VANTOREL_DRAFT_KILL_SEED replays a run.
#include "core/task_wait.h"
#include "prestart_drafts_kill_plan.h"
#include "support/kill_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace vantorel {
namespace {

constexpr const char* draftKillCountVariable = "VANTOREL_DRAFT_KILLS";
constexpr const char* draftKillSeedVariable = "VANTOREL_DRAFT_KILL_SEED";

/// The save whose draft is stored, or none when no draft is.
using DraftKillState = std::optional<int>;

QString draftKillStateText(const DraftKillState& state)
{
    return state ? QStringLiteral("save %1").arg(*state) : QStringLiteral("no draft");
}

/// What one life of the helper said: the state its last returned call left, the state of the call
/// it was in when killed (none when it was between calls) and the last save it announced.
struct DraftKillRound
{
    DraftKillState left;
    std::optional<DraftKillState> interrupted;
    int lastAnnounced = -1;
    int calls = 0;
    QString fault;
};

DraftKillRound readDraftKillRound(const QByteArray& out, const DraftKillState& before)
{
    DraftKillRound round;
    round.left = before;
    const testing::HelperCalls calls = testing::readHelperCalls(out);
    round.fault = calls.fault;
    // The state a call leaves: none for a discard, else its save; false for a line of neither.
    const auto readState = [&round](const QByteArray& line, DraftKillState& state) {
        if (line == "discard") {
            state.reset();
            return true;
        }
        bool number = false;
        const int n = line.startsWith("save ") ? line.mid(5).toInt(&number) : 0;
        if (!number) {
            round.fault = QStringLiteral("unreadable report: ") + QString::fromLatin1(line);
            return false;
        }
        round.lastAnnounced = n;
        state = n;
        return true;
    };
    for (const QByteArray& line : calls.returned) {
        if (!readState(line, round.left))
            return round;
        ++round.calls;
    }
    DraftKillState interrupted;
    if (calls.interrupted && readState(*calls.interrupted, interrupted))
        round.interrupted = interrupted;
    return round;
}

class PrestartDraftsKillTest : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileSavingOrDiscardingLeavesAWholeDraft()
    {
        const testing::KillRun run =
            testing::killRunFromEnvironment(draftKillCountVariable, 100, draftKillSeedVariable, "draft");
        const int kills = run.kills;
        const quint32 seed = run.seed;
        QVERIFY(kills > 0);
        QRandomGenerator random(seed);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        m_support = dir.filePath(QStringLiteral("support"));
        m_camera = dir.filePath(QStringLiteral("camera"));
        QVERIFY(QDir().mkpath(m_support) && QDir().mkpath(m_camera));
        m_store = std::make_unique<PrestartDraftStore>(
            [support = m_support]() -> QCoro::Task<QString> { co_return support; });
        const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/prestart_drafts_kill_helper");

        DraftKillState state;
        int next = 0;
        int interruptedSaves = 0;
        int interruptedDiscards = 0;
        int foundInterruptedSave = 0;
        int foundEarlierDraft = 0;
        int leftToSweep = 0;
        for (int kill = 0; kill < kills; ++kill) {
            m_when = QStringLiteral(" after kill %1 (seed %2)").arg(kill).arg(seed);
            // Most kills come after a few returned calls: half of them right as the next call or
            // the next discard is announced (a discard is over too soon for a timer to catch it),
            // the others after a delay, anywhere in a later call or in the helper's start.
            const int calls = random.bounded(5) == 0 ? 0 : int(random.bounded(1, 4));
            const int mode = int(random.bounded(4));
            const int delayMs = mode == 1 ? int(random.bounded(6)) : int(random.bounded(40));
            const quint32 helperSeed = random.generate();

            const testing::KilledHelper killed = testing::runUntilKilled(
                helper, {m_support, m_camera, QString::number(next), QString::number(helperSeed)},
                [&](const QByteArray& out) -> std::optional<int> {
                    const qsizetype done = out.count("done\n");
                    if (done < calls)
                        return std::nullopt;
                    if (mode == 0 || mode == 3) {
                        const bool announced =
                            mode == 0 ? !out.endsWith("done\n") || done > calls : out.endsWith("discard\n");
                        if (announced && out.endsWith('\n'))
                            return 0;
                        return std::nullopt;
                    }
                    return delayMs;
                });
            QVERIFY2(killed.failure.isEmpty(), qPrintable(killed.failure + m_when));
            const DraftKillRound round = readDraftKillRound(killed.said, state);
            QVERIFY2(round.fault.isEmpty(), qPrintable(round.fault + m_when));
            if (round.lastAnnounced >= 0)
                next = round.lastAnnounced + 1;

            const QString during = round.interrupted
                ? QStringLiteral(", killed in the call that would leave ") + draftKillStateText(*round.interrupted)
                : QStringLiteral(", killed between calls");
            const std::optional<PrestartDraft> loaded =
                loadAsTheNextStart(QStringLiteral(" (the last returned call left ") + draftKillStateText(round.left)
                                   + during + QLatin1Char(')'));
            if (QTest::currentTestFailed())
                return;
            const DraftKillState found = loaded ? DraftKillState(loaded->hours.toInt()) : DraftKillState();
            const bool asLeft = found == round.left;
            const bool asInterrupted = round.interrupted && found == *round.interrupted;
            QVERIFY2(asLeft || asInterrupted,
                     qPrintable(QStringLiteral("found %1 where the last returned call left %2 and the interrupted "
                                               "one would write %3")
                                    .arg(draftKillStateText(found), draftKillStateText(round.left),
                                         round.interrupted ? draftKillStateText(*round.interrupted)
                                                           : QStringLiteral("nothing"))
                                + m_when));
            if (loaded) {
                checkWhole(*loaded, *found);
                if (QTest::currentTestFailed())
                    return;
            }
            if (round.interrupted) {
                if (*round.interrupted) {
                    ++interruptedSaves;
                    if (asInterrupted && !asLeft)
                        ++foundInterruptedSave;
                    if (asLeft && !asInterrupted)
                        ++foundEarlierDraft;
                } else {
                    ++interruptedDiscards;
                }
            }

            // The next save keeps what it finds or starts a new draft, and sweeps the rest.
            const int saving = found ? *found : next++;
            if (storedFiles() != filesOf(found))
                ++leftToSweep;
            testing::writeDraftsKillCamera(m_camera, saving);
            try {
                waitForTask(m_store->save(testing::draftsKillScope(), testing::draftsKillDraft(saving, m_camera)));
            } catch (const std::exception& error) {
                QFAIL(qPrintable(QStringLiteral("the save after the kill failed: %1").arg(error.what()) + m_when));
            }
            checkSwept(saving);
            if (QTest::currentTestFailed())
                return;
            state = saving;
        }

        qInfo("%d kills: %d in a save (%d found its draft, %d the one before), %d in a discard, %d left files "
              "to sweep",
              kills, interruptedSaves, foundInterruptedSave, foundEarlierDraft, interruptedDiscards, leftToSweep);
        // The kills must reach into the saves, not only fall between calls.
        QVERIFY(interruptedSaves > 0);
    }

private:
    QString guideFolder() const
    {
        const PrestartDraftScope scope = testing::draftsKillScope();
        return QDir(m_support).filePath(
            QStringLiteral("prestart_drafts/%1/%2").arg(scope.assetKey(), scope.guideVersion()));
    }

    /// Every file under the drafts folder, by its path below it.
    QStringList storedFiles() const
    {
        const QDir root(QDir(m_support).filePath(QStringLiteral("prestart_drafts")));
        QStringList files;
        QStringList folders{root.path()};
        while (!folders.isEmpty()) {
            const QDir folder(folders.takeFirst());
            for (const QFileInfo& entry :
                 folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                if (entry.isDir())
                    folders.append(entry.filePath());
                else
                    files.append(root.relativeFilePath(entry.filePath()));
            }
        }
        files.sort();
        return files;
    }

    std::optional<PrestartDraft> loadAsTheNextStart(const QString& round)
    {
        try {
            return waitForTask(m_store->load(testing::draftsKillScope()));
        } catch (const std::exception& error) {
            [&] {
                QFAIL(qPrintable(QStringLiteral("the draft was refused: %1").arg(error.what()) + round + m_when));
            }();
        }
        return std::nullopt;
    }

    /// The loaded draft is save n's to the last field, and each photo is its own copy in the
    /// draft's folder with its camera file's bytes.
    void checkWhole(const PrestartDraft& loaded, int n)
    {
        PrestartDraft expected = testing::draftsKillDraft(n, m_camera);
        QHash<QString, QString> storedNames;
        for (const testing::DraftsKillPhoto& photo : testing::draftsKillPhotos(n))
            storedNames.insert(photo.id, photo.storedName);
        for (PrestartDraftAnswer& answer : expected.answers) {
            for (PrestartDraftPhoto& photo : answer.photos)
                photo.path = QDir(guideFolder()).filePath(storedNames.value(photo.id));
        }
        const QString which = QStringLiteral("save %1").arg(n) + m_when;
        QVERIFY2(loaded.savedAt == expected.savedAt && loaded.submissionUuid == expected.submissionUuid
                     && loaded.kilometres == expected.kilometres && loaded.observerId == expected.observerId
                     && loaded.openedDocuments == expected.openedDocuments
                     && loaded.signedDocuments == expected.signedDocuments,
                 qPrintable(QStringLiteral("the draft's fields are not those of ") + which));
        QVERIFY2(loaded.answers == expected.answers,
                 qPrintable(QStringLiteral("the draft's answers or photos are not those of ") + which));
        for (const PrestartDraftAnswer& answer : loaded.answers) {
            for (const PrestartDraftPhoto& photo : answer.photos) {
                QFile file(photo.path);
                QVERIFY2(
                    file.open(QIODevice::ReadOnly) && file.readAll() == testing::draftsKillPhotoBytes(photo.id),
                    qPrintable(QStringLiteral("photo %1 is not its camera file's copy in ").arg(photo.id) + which));
            }
        }
    }

    /// The files under the drafts folder with the draft of `state` stored and nothing else.
    static QStringList filesOf(const DraftKillState& state)
    {
        if (!state)
            return {};
        const PrestartDraftScope scope = testing::draftsKillScope();
        const QString folder = scope.assetKey() + QLatin1Char('/') + scope.guideVersion() + QLatin1Char('/');
        QStringList files{folder + QStringLiteral("draft.json")};
        for (const testing::DraftsKillPhoto& photo : testing::draftsKillPhotos(*state))
            files.append(folder + photo.storedName);
        files.sort();
        return files;
    }

    /// After the save of n the drafts folder holds its document and its photos and nothing else.
    void checkSwept(int n)
    {
        const QStringList expected = filesOf(n);
        const QStringList present = storedFiles();
        const QSet<QString> presentSet(present.cbegin(), present.cend());
        const QSet<QString> expectedSet(expected.cbegin(), expected.cend());
        QStringList extra = (presentSet - expectedSet).values();
        QStringList missing = (expectedSet - presentSet).values();
        extra.sort();
        missing.sort();
        QVERIFY2(present == expected,
                 qPrintable(QStringLiteral("after the save of %1 the drafts folder also holds [%2] and lacks [%3]")
                                .arg(n)
                                .arg(extra.join(QStringLiteral(", ")), missing.join(QStringLiteral(", ")))
                            + m_when));
        for (const testing::DraftsKillPhoto& photo : testing::draftsKillPhotos(n)) {
            QFile file(QDir(guideFolder()).filePath(photo.storedName));
            QVERIFY2(file.open(QIODevice::ReadOnly) && file.readAll() == testing::draftsKillPhotoBytes(photo.id),
                     qPrintable(QStringLiteral("photo %1 of save %2 is not whole").arg(photo.id).arg(n) + m_when));
        }
    }

    QString m_support;
    QString m_camera;
    QString m_when;
    std::unique_ptr<PrestartDraftStore> m_store;
};

} // namespace
} // namespace vantorel

QTEST_GUILESS_MAIN(vantorel::PrestartDraftsKillTest)
#include "tst_prestart_drafts_kill.moc"
