#include "prestart/queue/queue_db.h"

#include <QDir>

namespace vantorel {

QueueDatabase::QueueDatabase(const QString& path)
    : OfflineDatabase(path,
                      {QStringLiteral("CREATE TABLE IF NOT EXISTS submissions (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                      "state TEXT NOT NULL, owner_website_user_id INTEGER, owner_origin TEXT, "
                                      "acknowledged INTEGER NOT NULL DEFAULT 0, failure TEXT)"),
                       QStringLiteral("CREATE TABLE IF NOT EXISTS photos (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                      "submission_id INTEGER NOT NULL, state TEXT NOT NULL)"),
                       QStringLiteral("CREATE TABLE IF NOT EXISTS sign_outs (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                      "submission_id INTEGER NOT NULL, pending INTEGER NOT NULL)")})
{ }

std::unique_ptr<QueueDatabase> QueueDatabase::open(const QString& documentsDirectory)
{
    return std::unique_ptr<QueueDatabase>(
        new QueueDatabase(QDir(documentsDirectory).filePath(QString::fromLatin1(fileName))));
}

} // namespace vantorel
