/*
 * Opens one SQLite file under its own connection name and runs statements on it, turning failures
 * into an exception that carries a sentence for the user. The constructor runs the schema through
 * runOfflineStatement() on every open, so its statements must succeed on a file that already has
 * the tables.
 */
#include "prestart/offline_databases.h"

#include "core/private_files.h"
#include "core/uuid.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

namespace vantorel {

QSqlQuery runOfflineStatement(QSqlDatabase& db, const QString& sql, const QVariantList& values, const QString& failure)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Values fill positional placeholders in list order; a failed prepare() skips exec() and ends
    // in the same throw.
    bool ok = query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    ok = ok && query.exec();
    if (!ok)
        throw OfflineStorageException(failure.isEmpty()
                                          ? QStringLiteral("The offline data on this device could not be read.")
                                          : failure);
    return query;
}

OfflineStorageException::OfflineStorageException(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{ }

OfflineDatabase::OfflineDatabase(const QString& path, const QStringList& schema)
    : m_connectionName(QStringLiteral("vantorel-offline-") + uuidV4())
    , m_path(path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Made (or narrowed) before SQLite opens it: its journals take the database file's mode.
    private_files::ensureFile(path);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(path);
    if (!m_db.open())
        throw OfflineStorageException(QStringLiteral("The offline data on this device could not be opened."));
    for (const QString& statement : schema)
        runOfflineStatement(m_db, statement);
}

OfflineDatabase::~OfflineDatabase()
{
    m_db.close();
    // removeDatabase() needs this handle gone first, and queries from runOfflineStatement() must
    // not outlive the object either.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

} // namespace vantorel
