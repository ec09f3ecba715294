/*
 * Resolves each directory in located(), under the redirect root when one is set and otherwise
 * through QStandardPaths, and creates it on the way out. The root is one value for the whole
 * process, read on each call, so a redirect changes later calls but not paths already handed out.
 */
#include "platform/standard_directories.h"

#include <QDir>
#include <QStandardPaths>

namespace vantorel {

namespace {

QString& redirectRoot()
{
    static QString root;
    return root;
}

// The folder exists once it is handed out, so callers can create files in it directly.
QString ensured(const QString& path)
{
    // An empty path means no location was found; it goes back to the caller unchanged.
    if (!path.isEmpty())
        QDir().mkpath(path);
    return path;
}

QString located(QStandardPaths::StandardLocation location, const QLatin1String& redirected)
{
    // With the root "/tmp/t", documents() gives "/tmp/t/documents".
    const QString& root = redirectRoot();
    if (!root.isEmpty())
        return ensured(QDir(root).filePath(redirected));
    return ensured(QStandardPaths::writableLocation(location));
}

} // namespace

QString StandardDirectories::documents()
{
    return located(QStandardPaths::DocumentsLocation, QLatin1String("documents"));
}

QString StandardDirectories::applicationSupport()
{
    return located(QStandardPaths::AppDataLocation, QLatin1String("support"));
}

QString StandardDirectories::temporary()
{
    return located(QStandardPaths::TempLocation, QLatin1String("temporary"));
}

void StandardDirectories::redirectForTesting(const QString& root)
{
    redirectRoot() = root;
}

} // namespace vantorel
