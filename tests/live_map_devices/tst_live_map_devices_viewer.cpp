/*
 * Drives the state behind the camera viewer with no screen, network or real video. A loader writes
 * small files into a temporary directory, and a fake player takes the place of playback. Tests set
 * the hold and failure members, switch the shown and owner-active flags, and let the event loop
 * run until the state settles. Counts of downloads, player disposals and remaining folders then
 * show whether the viewer fetched no more than needed and let go of what it held.
 */
#include "live_map/devices/dashcam_viewer.h"

#include "live_map/client/live_map_exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroSignal>

namespace vantorel {

namespace {

// A headless clip player: a ten-second clip whose position the test sets.
class FakePlayer final : public DashcamPlayer
{
public:
    // The counter is borrowed and belongs to the test object, so it can still be read after the
    // player is destroyed.
    explicit FakePlayer(int* disposals)
        : m_disposals(disposals)
    {
    }
    QCoro::Task<> initialise() override { co_return; }
    void play() override
    {
        m_playing = true;
        emit changed();
    }
    void pause() override
    {
        m_playing = false;
        emit changed();
    }
    void seek(qint64 positionMs) override
    {
        position = positionMs;
        emit changed();
    }
    bool playing() const override { return m_playing; }
    qint64 positionMs() const override { return position; }
    qint64 durationMs() const override { return 10'000; }
    // Counts each call instead of setting a flag, so disposing the same player twice would show up
    // as 2.
    void dispose() override { ++*m_disposals; }

    // Public so that a test can move the clip without seek() and without the changed signal.
    qint64 position = 0;

private:
    int* m_disposals;
    bool m_playing = false;
};

// Two calls with the default id and path describe the same file, which
// newRecordsReloadOnlyForANewFile relies on.
DashcamMedia media(DashcamMediaType type, const QString& id = QStringLiteral("501"),
                   const QString& path = QStringLiteral("/m/501/"))
{
    DashcamMedia item;
    item.id = id;
    item.type = type;
    item.source = DashcamSource::rear;
    item.status = DashcamStatus::received;
    item.mediaPath = path;
    return item;
}

} // namespace

class DashcamViewerTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    int m_downloads = 0;
    int m_disposals = 0;
    int m_checks = 0;
    QList<LiveMapException> m_reported;
    // Started, a held download finishes.
    QTimer m_gate;
    // Read once when a download starts, so it must be set before that. Clearing it later does not
    // free a download already held; the timer does.
    bool m_hold = false;
    // Both failures are thrown as copies and stay set until reset, so they repeat on each attempt.
    std::optional<LiveMapException> m_loadFailure;
    std::optional<LiveMapException> m_checkFailure;

    // Each download is a file alone in a folder of its own, as the platform client makes them.
    QString download()
    {
        // The counter rises before it is used, so each download gets a folder name of its own and
        // one folder stands for one file.
        const QString folder = m_root.filePath(QStringLiteral("vantorel-camera-%1").arg(++m_downloads));
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/media.jpg"));
        file.open(QIODevice::WriteOnly);
        file.write("jpeg");
        return file.fileName();
    }

    std::unique_ptr<DashcamMediaViewerState> viewer(DashcamMediaType type)
    {
        DashcamViewerInputs inputs;
        inputs.media = media(type);
        inputs.loader = [this](const DashcamMedia&) -> QCoro::Task<QString> {
            // After this wait the coroutine still reaches the test through the lambda's capture,
            // so the loader object must stay alive while a download is held.
            if (m_hold)
                co_await qCoro(&m_gate, &QTimer::timeout);
            // Thrown before download() runs, so a failed load leaves no folder behind.
            if (m_loadFailure)
                throw *m_loadFailure;
            co_return download();
        };
        inputs.contextCheck = [this]() -> QCoro::Task<> {
            ++m_checks;
            if (m_checkFailure)
                throw *m_checkFailure;
            co_return;
        };
        inputs.onError = [this](const LiveMapException& error) { m_reported.append(error); };
        return std::make_unique<DashcamMediaViewerState>(
            std::move(inputs), [this](const QString&) { return std::make_unique<FakePlayer>(&m_disposals); });
    }

    int foldersLeft() const
    {
        return int(QDir(m_root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    }

private slots:
    void init()
    {
        for (const QString& folder : QDir(m_root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QDir(m_root.filePath(folder)).removeRecursively();
        // Folder numbers start again at 1, so folders of the previous test have to be removed
        // first.
        m_disposals = m_checks = m_downloads = 0;
        m_reported.clear();
        m_hold = false;
        m_loadFailure.reset();
        m_checkFailure.reset();
        // The timer fires once per start, so start(0) releases the held download at the next turn
        // of the event loop.
        m_gate.setSingleShot(true);
    }

    void durations_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // 5,400 ms shows as 5 whole seconds, padded to two digits.
        QTest::newRow("five seconds") << qint64(5'400) << "0:05";
        QTest::newRow("ninety seconds") << qint64(90'000) << "1:30";
        // 4,500,000 ms is 4,500 s, or 75 minutes. Minutes run on past 59 instead of carrying into
        // hours.
        QTest::newRow("no hours part") << qint64(4'500'000) << "75:00";
        QTest::newRow("start") << qint64(0) << "0:00";
    }

    void durations()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(dashcamDuration(ms), text);
    }

    // Shown, the clip loads; hidden, its player and folder go once however often it is released.
    void clipIsHeldOnlyWhileShown()
    {
        auto clip = viewer(DashcamMediaType::video);
        clip->setShown(true);
        // Being shown is not enough; loading starts when the owner is active as well.
        QVERIFY(!clip->loading());
        clip->setOwnerActive(true);
        QTRY_VERIFY(clip->loaded());
        QTRY_COMPARE(foldersLeft(), 1);
        QCOMPARE(clip->timeText(), QStringLiteral("0:00 / 0:10"));
        QCOMPARE(clip->playLabel(), QStringLiteral("Play clip"));
        clip->togglePlay();
        QTRY_COMPARE(clip->playLabel(), QStringLiteral("Pause"));

        clip->setOwnerActive(false);
        QVERIFY(!clip->loaded());
        QVERIFY(!clip->player());
        QCOMPARE(m_disposals, 1);
        // The player is gone as soon as the call returns, but the folder may take a few turns of
        // the event loop.
        QTRY_COMPARE(foldersLeft(), 0);
        clip->setShown(false);
        clip.reset();
        // One disposal in all: neither hiding again nor destroying the viewer repeats it.
        QCOMPARE(m_disposals, 1);
    }

    // A clip that played to its end starts again from the beginning.
    void endedClipRestarts()
    {
        auto clip = viewer(DashcamMediaType::video);
        clip->setOwnerActive(true);
        clip->setShown(true);
        QTRY_VERIFY(clip->loaded());
        // The cast holds because the factory in viewer() makes no other kind of player.
        auto* player = static_cast<FakePlayer*>(clip->player());
        // Equal to durationMs(), so the clip stands at its end. Pressing play must seek to 0
        // first, or the position would stay at 10,000.
        player->position = 10'000;
        clip->togglePlay();
        QTRY_VERIFY(player->playing());
        QCOMPARE(player->position, qint64(0));
    }

    // Hidden while it downloads: the late file is deleted, no failure shows, and showing again
    // downloads afresh.
    void lateDownloadIsDeleted()
    {
        auto photo = viewer(DashcamMediaType::photo);
        m_hold = true;
        photo->setOwnerActive(true);
        photo->setShown(true);
        QVERIFY(photo->loading());
        photo->setShown(false);
        m_gate.start(0);
        // The folder count is also 0 before the held file arrives. Without the download count this
        // check would pass at once and prove nothing.
        QTRY_COMPARE(m_downloads > 0 && foldersLeft() == 0, true);
        const int before = m_downloads;
        QCOMPARE(photo->failure(), QString());
        QVERIFY(m_reported.isEmpty());
        m_hold = false;
        photo->setShown(true);
        QTRY_VERIFY(photo->loaded());
        QCOMPARE(m_downloads, before + 1);
    }

    // A failed download shows its sentence with Try again and reaches the panel's handler.
    void failedDownloadShowsItsSentence()
    {
        auto photo = viewer(DashcamMediaType::photo);
        m_loadFailure = LiveMapException(QStringLiteral("The camera file is too large to open."));
        photo->setOwnerActive(true);
        photo->setShown(true);
        QTRY_VERIFY(!photo->loading());
        QCOMPARE(photo->failure(), QStringLiteral("The camera file is too large to open."));
        // Reported once, although the sentence is also kept in failure() for display.
        QCOMPARE(m_reported.size(), 1);
        QTRY_COMPARE(foldersLeft(), 0);
        m_loadFailure.reset();
        photo->retry();
        QTRY_VERIFY(photo->loaded());
        QCOMPARE(photo->failure(), QString());
    }

    // A changed context after the download deletes the file it brought.
    void contextChangeAfterDownloadDeletesIt()
    {
        auto photo = viewer(DashcamMediaType::photo);
        m_hold = true;
        photo->setOwnerActive(true);
        photo->setShown(true);
        m_checkFailure = LiveMapException(QStringLiteral("Your account changed. Reopen Cameras."));
        m_gate.start(0);
        QTRY_VERIFY(!photo->loading());
        QCOMPARE(photo->failure(), QStringLiteral("Your account changed. Reopen Cameras."));
        // One download happened, so the failure came from the check made after the file was
        // written, not from one that prevented the download.
        QCOMPARE(m_downloads, 1);
        QTRY_COMPARE(foldersLeft(), 0);
    }

    void fullscreenFollowsTheViewer()
    {
        auto photo = viewer(DashcamMediaType::photo);
        photo->setOwnerActive(true);
        photo->setShown(true);
        QTRY_VERIFY(photo->loaded());
        QCOMPARE(photo->fullscreenTitle(), QStringLiteral("Rear · Photo"));
        QCOMPARE(photo->photoDescription(), QStringLiteral("Selected rear camera photo"));
        photo->openFullscreen();
        QTRY_VERIFY(photo->fullscreen());
        photo->closeFullscreen();
        // Closing takes effect within the call, whereas opening is waited for.
        QVERIFY(!photo->fullscreen());
        photo->openFullscreen();
        QTRY_VERIFY(photo->fullscreen());
        // Released while full screen: it closes and lets go of the file.
        photo->setOwnerActive(false);
        QVERIFY(!photo->fullscreen());
        QTRY_COMPARE(foldersLeft(), 0);
    }

    // A newer record of the same file keeps it; a new file for the same capture reloads.
    void newRecordsReloadOnlyForANewFile()
    {
        auto photo = viewer(DashcamMediaType::photo);
        photo->setOwnerActive(true);
        photo->setShown(true);
        QTRY_VERIFY(photo->loaded());
        DashcamMedia relabelled = media(DashcamMediaType::photo);
        relabelled.triggerLabel = QStringLiteral("Harsh braking");
        // Same id and same path, only the label differs, so the loaded file stays and the download
        // count does not move.
        photo->setMedia(relabelled);
        QVERIFY(photo->loaded());
        QCOMPARE(m_downloads, 1);
        // The id is unchanged but the path now ends in ?v=2, and that difference alone makes it a
        // new file.
        photo->setMedia(media(DashcamMediaType::photo, QStringLiteral("501"), QStringLiteral("/m/501/?v=2")));
        QTRY_VERIFY(photo->loaded());
        QCOMPARE(m_downloads, 2);
        // Two downloads but one folder: the replaced file's folder is deleted.
        QTRY_COMPARE(foldersLeft(), 1);
    }
};

} // namespace vantorel

int main(int argc, char** argv)
{
    // The held downloads and the QTRY checks depend on this object's event loop, so it is created
    // before the test and destroyed after it.
    QCoreApplication app(argc, argv);
    vantorel::DashcamViewerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_live_map_devices_viewer.moc"
