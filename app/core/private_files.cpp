/*
 * Creates files and folders for their owner alone and flushes folder entries to disk. On Unix the
 * modes are set through system calls, and an existing entry is changed only when its bits differ.
 * Elsewhere the restrict and sync steps report success without acting, and creation goes through
 * Qt. Folder syncs pass through a replaceable step, held in an atomic so that it can be swapped
 * while other threads read it.
 */
#include "core/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <atomic>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vantorel::private_files {

namespace {

std::atomic<FolderSync> folderSyncStep{nullptr};

} // namespace

bool syncFolder(const QString& folder)
{
    const FolderSync step = folderSyncStep.load();
    // Null stands for the real step, so nothing has to be installed at startup.
    return step ? step(folder) : syncFolderOnDisk(folder);
}

void setFolderSyncForTesting(FolderSync sync)
{
    folderSyncStep.store(sync);
}

#ifdef Q_OS_UNIX

namespace {

// Sets `mode` when the entry has other bits; an entry of another user is left as it is.
bool narrow(const QByteArray& path, mode_t mode)
{
    struct stat status
    { };
    if (::stat(path.constData(), &status) != 0)
        return false;
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so 02700 differs
    // from 0700 and is set again.
    if ((status.st_mode & 07777) == mode)
        return true;
    return ::chmod(path.constData(), mode) == 0;
}

} // namespace

bool ensureFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    QStringList missing;
    // Walks up to the nearest existing parent, prepending so that parents are made first: with
    // only /a present, /a/b/c gives /a/b, then /a/b/c.
    for (QString at = clean; !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString parent = QFileInfo(at).path();
        if (parent == at)
            break;
        at = parent;
    }
    for (const QString& path : std::as_const(missing)) {
        // EEXIST is accepted because another process may have made the folder since the walk; a
        // plain file of that name is caught by the isDir() check below.
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    if (!QFileInfo(clean).isDir())
        return false;
    // The result is not passed on: a folder that exists counts as success even when its mode could
    // not be changed.
    narrow(QFile::encodeName(clean), 0700);
    return true;
}

bool restrictFolder(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    if (::access(name.constData(), F_OK) != 0)
        return true;
    return narrow(name, 0700);
}

bool restrictFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::access(name.constData(), F_OK) != 0)
        return true;
    return narrow(name, 0600);
}

bool syncFolderOnDisk(const QString& folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    int synced = ::fsync(descriptor);
    // Some file systems have no folder sync to give (EINVAL); there is nothing more to do there.
    if (synced != 0 && errno == EINVAL)
        synced = 0;
    ::close(descriptor);
    return synced == 0;
}

bool ensureFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the check and the creation one step, and the mode given here means a new file
    // is never open to others, even briefly.
    const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        ::close(descriptor);
        return true;
    }
    return errno == EEXIST && narrow(name, 0600);
}

#else

bool syncFolderOnDisk(const QString&)
{
    // Windows gives no handle to sync a folder through.
    return true;
}

bool ensureFolder(const QString& folder)
{
    return QDir().mkpath(folder);
}

bool restrictFolder(const QString&)
{
    return true;
}

bool restrictFile(const QString&)
{
    return true;
}

bool ensureFile(const QString& path)
{
    QFile file(path);
    // NewOnly refuses a file that appeared after exists(), so its content is not truncated.
    return file.exists() || file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

#endif

} // namespace vantorel::private_files
