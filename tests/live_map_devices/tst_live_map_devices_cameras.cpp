#include "live_map/client/camera_folders.h"
#include "live_map/client/live_map_exception.h"

#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "sim/sim_control.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>

namespace vantorel {

using testing::SimClient;
using testing::SimulatorFixture;

namespace {

// Above the kernel's largest process id, so no process can have it.
constexpr qint64 deadPid = 4194305 * 2;

QString makeFolder(const QDir& root, const QString& name, std::optional<qint64> ownerPid)
{
    root.mkdir(name);
    const QString path = root.filePath(name);
    QFile(QDir(path).filePath("media.jpg")).open(QIODevice::WriteOnly);
    if (ownerPid) {
        QFile mark(QDir(path).filePath(".vantorel-owner"));
        mark.open(QIODevice::WriteOnly);
        mark.write(QByteArray::number(*ownerPid));
    }
    return path;
}

// QFile cannot open a folder, so its time is set through the system.
bool ageBy(const QString& path, qint64 seconds)
{
    const timespec then{static_cast<time_t>(QDateTime::currentSecsSinceEpoch() - seconds), 0};
    const timespec times[2]{then, then};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// The camera folders downloads made in the temporary directory.
QStringList cameraFolders()
{
    return QDir::temp().entryList({QStringLiteral("vantorel-camera-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

const QFileDevice::Permissions othersMay = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                           | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

} // namespace

class CameraFoldersTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;
    // A temporary directory of this run's own, so the folders counted are this run's only.
    QTemporaryDir m_temp;

    static QString mediaOf(const QString& asset, int kind) { return QString::number(asset.toLongLong() * 100 + kind); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_temp.isValid());
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        QCOMPARE(QDir::tempPath(), m_temp.path());
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
    }

    // Camera files outside the ordinary: each fails with its sentence and leaves no folder, or
    // arrives whole.
    void unusualCameraFiles_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<qint64>("size");
        QTest::newRow("one byte over 128 MiB") << 92 << live_map_text::cameraFileUnreadable.toString() << qint64(0);
        QTest::newRow("cut short") << 94 << live_map_text::cameraFileIncomplete.toString() << qint64(0);
        QTest::newRow("a photo of clip bytes") << 95 << live_map_text::cameraFileIncomplete.toString() << qint64(0);
        QTest::newRow("a clip of photo bytes") << 96 << live_map_text::cameraFileIncomplete.toString() << qint64(0);
        QTest::newRow("slow") << 93 << QString() << qint64(300 * 1024);
    }

    void unusualCameraFiles()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(qint64, size);
        SimClient client(*m_fixture, QStringLiteral("dispatch"));
        const QString asset = QString::number(m_fixture->control().assetIdsOfClient(1).at(0));
        testing::Pending<QString> download(client.api->downloadDashcamMedia(
            asset, QStringLiteral("1"), client.cookies.sessionId, QStringLiteral("2"), {}, mediaOf(asset, kind)));
        if (message.isEmpty()) {
            const QString path = download.get();
            QCOMPARE(QFileInfo(path).size(), size);
            QDir(QFileInfo(path).path()).removeRecursively();
        } else {
            QCOMPARE(download.failure<LiveMapException>().message(), message);
        }
        QCOMPARE(cameraFolders(), QStringList());
    }

    // The connection and the file are not the UI thread's: a slow body goes on arriving in its
    // file while the UI thread is too busy to turn its event loop.
    void theBodyArrivesWhileTheUiThreadIsBusy()
    {
        SimClient client(*m_fixture, QStringLiteral("dispatch"));
        const QString asset = QString::number(m_fixture->control().assetIdsOfClient(1).at(0));
        testing::Pending<QString> download(client.api->downloadDashcamMedia(
            asset, QStringLiteral("1"), client.cookies.sessionId, QStringLiteral("2"), {}, mediaOf(asset, 93)));
        QString file;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QStringList folders = cameraFolders();
                file = folders.isEmpty() ? QString() : QDir::temp().filePath(folders.first() + "/media.mp4");
                return !file.isEmpty() && QFileInfo(file).size() > 0;
            }(),
            20000);
        const qint64 before = QFileInfo(file).size();
        QVERIFY(before < 300 * 1024);
        // Busy without the event loop: nothing here can read the socket or write the file.
        QDeadlineTimer deadline(20000);
        while (QFileInfo(file).size() == before && !deadline.hasExpired())
            QThread::msleep(10);
        QVERIFY2(QFileInfo(file).size() > before, "the file stood still while the UI thread was busy");
        const QString path = download.get();
        QCOMPARE(path, file);
        QCOMPARE(QFileInfo(path).size(), qint64(300 * 1024));
        QDir(QFileInfo(path).path()).removeRecursively();
    }

    // Footage a crashed run left behind goes at the next start (as the app sweeps it, on the
    // thread pool); folders still held by a running process, folders of other names and links stay.
    void staleFoldersAreSwept()
    {
        QTemporaryDir root;
        const QDir dir(root.path());
        const QString crashed = makeFolder(dir, "vantorel-camera-crashed", deadPid);
        const QString garbled = makeFolder(dir, "vantorel-camera-garbled", std::nullopt);
        QFile(QDir(garbled).filePath(".vantorel-owner")).open(QIODevice::WriteOnly);
        const QString live = makeFolder(dir, "vantorel-camera-live", QCoreApplication::applicationPid());
        const QString oldUnmarked = makeFolder(dir, "vantorel-camera-old", std::nullopt);
        QVERIFY(ageBy(oldUnmarked, 3600));
        const QString newUnmarked = makeFolder(dir, "vantorel-camera-new", std::nullopt);
        const QString other = makeFolder(dir, "vantorel-other-crashed", deadPid);
        const QString target = makeFolder(dir, "elsewhere", deadPid);
        QFile::link(target, dir.filePath("vantorel-camera-link"));

        QFuture<int> swept = camera_folders::sweepStaleInBackground(root.path());
        swept.waitForFinished();
        QCOMPARE(swept.result(), 3);
        QVERIFY(!QFileInfo::exists(crashed));
        QVERIFY(!QFileInfo::exists(garbled));
        QVERIFY(!QFileInfo::exists(oldUnmarked));
        QVERIFY(QFileInfo::exists(QDir(live).filePath("media.jpg")));
        QVERIFY(QFileInfo::exists(newUnmarked));
        QVERIFY(QFileInfo::exists(other));
        QVERIFY(QFileInfo::exists(QDir(target).filePath("media.jpg")));
        QVERIFY(QFileInfo(dir.filePath("vantorel-camera-link")).isSymLink());
    }

    void claimNarrowsAndMarks()
    {
        QTemporaryDir root;
        const QString folder = QDir(root.path()).filePath("vantorel-camera-x");
        QDir().mkdir(folder);
        QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
        QVERIFY(camera_folders::claim(folder));
        QCOMPARE(QFileInfo(folder).permissions() & othersMay, QFileDevice::Permissions());
        // Claimed by this running process: the sweep keeps it.
        QCOMPARE(camera_folders::sweepStale(root.path()), 0);
        QVERIFY(QFileInfo::exists(folder));
    }

    // A downloaded camera file lies in a folder only its owner can open, marked as this process's.
    void downloadedFootageIsPrivate()
    {
        SimClient client(*m_fixture, QStringLiteral("dispatch"));
        const QString asset = QString::number(m_fixture->control().assetIdsOfClient(1).at(0));
        testing::Pending<QString> download(client.api->downloadDashcamMedia(
            asset, QStringLiteral("1"), client.cookies.sessionId, QStringLiteral("2"), {},
            QString::number(asset.toLongLong() * 100 + 2)));
        const QString path = download.get();
        const QFileInfo folder(QFileInfo(path).path());
        QVERIFY(folder.fileName().startsWith(u"vantorel-camera-"));
        QCOMPARE(folder.permissions() & othersMay, QFileDevice::Permissions());
        QFile mark(QDir(folder.filePath()).filePath(".vantorel-owner"));
        QVERIFY(mark.open(QIODevice::ReadOnly));
        QCOMPARE(mark.readAll(), QByteArray::number(QCoreApplication::applicationPid()));
        QDir(folder.filePath()).removeRecursively();
    }
};

} // namespace vantorel

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    vantorel::CameraFoldersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_live_map_devices_cameras.moc"
