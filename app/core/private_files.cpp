#include "core/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vantorel::private_files {

#ifdef Q_OS_UNIX

namespace {

// Sets `mode` when the entry has other bits; an entry of another user is left as it is.
bool narrow(const QByteArray& path, mode_t mode)
{
    struct stat status
    { };
    if (::stat(path.constData(), &status) != 0)
        return false;
    if ((status.st_mode & 07777) == mode)
        return true;
    return ::chmod(path.constData(), mode) == 0;
}

} // namespace

bool ensureFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    QStringList missing;
    for (QString at = clean; !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString parent = QFileInfo(at).path();
        if (parent == at)
            break;
        at = parent;
    }
    for (const QString& path : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    if (!QFileInfo(clean).isDir())
        return false;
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

bool ensureFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        ::close(descriptor);
        return true;
    }
    return errno == EEXIST && narrow(name, 0600);
}

#else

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
    return file.exists() || file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

#endif

} // namespace vantorel::private_files
