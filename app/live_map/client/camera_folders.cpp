/*
 * Ties each temporary camera folder to the process that made it, through a small file holding that
 * process's id, and removes folders whose process is gone. claim() writes the file, and
 * sweepStale() reads it back and decides folder by folder. The two background functions do their
 * deleting on the global thread pool and answer through a future.
 */
#include "live_map/client/camera_folders.h"

#include "core/private_files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPromise>
#include <QThreadPool>

#include <cerrno>
#include <signal.h>
#include <unistd.h>

namespace vantorel::camera_folders {

namespace {

Q_LOGGING_CATEGORY(cameraFolderLog, "vantorel.camera.folders")

const QString ownerMark = QStringLiteral(".vantorel-owner");

bool processRuns(qint64 pid)
{
    // To kill(), zero and negative ids mean process groups, so a mark reading "0" or "-1" must not
    // get that far. The upper bound keeps the cast from cutting a large number down to some other
    // process's id.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // EPERM: the process exists under another user; only a missing one is gone.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

bool claim(const QString& folder)
{
    if (!private_files::restrictFolder(folder))
        return false;
    QFile mark(QDir(folder).filePath(ownerMark));
    // NewOnly makes the open fail when a mark is already there, so a second claim of the same
    // folder returns false and leaves the first owner's id in place.
    if (!mark.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    return mark.write(pid) == pid.size() && mark.flush();
}

int sweepStale(const QString& root, qint64 unmarkedAgeS)
{
    int removed = 0;
    const QDir dir(root);
    const QFileInfoList entries =
        dir.entryInfoList({prefix.toString() + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    const uint me = ::getuid();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QFileInfo& entry : entries) {
        // isDir() follows links, so a link to a directory would pass without the first test.
        if (entry.isSymLink() || !entry.isDir() || entry.ownerId() != me)
            continue;
        QFile mark(QDir(entry.filePath()).filePath(ownerMark));
        bool stale = false;
        if (mark.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const qint64 pid = mark.read(32).trimmed().toLongLong(&ok);
            stale = !ok || !processRuns(pid);
        } else {
            // A folder has no mark between its making and claim(), so age decides: with the
            // default 600, one changed 601 seconds ago goes and one changed 600 seconds ago stays.
            stale = entry.lastModified().secsTo(now) > unmarkedAgeS;
        }
        if (!stale)
            continue;
        if (QDir(entry.filePath()).removeRecursively())
            ++removed;
        else
            qCWarning(cameraFolderLog) << "could not remove a stale camera folder";
    }
    return removed;
}

QFuture<int> sweepStaleInBackground(const QString& root)
{
    auto promise = std::make_shared<QPromise<int>>();
    QFuture<int> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, root] {
        promise->addResult(sweepStale(root));
        promise->finish();
    });
    return future;
}

QFuture<bool> removeInBackground(const QString& folder)
{
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, folder] {
        QDir dir(folder);
        // A folder that is already gone counts as removed.
        promise->addResult(!dir.exists() || dir.removeRecursively());
        promise->finish();
    });
    return future;
}

} // namespace vantorel::camera_folders
