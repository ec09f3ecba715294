#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <stdexcept>

namespace vantorel {

/// A failure of one of the two local databases, with a sentence for the user.
class OfflineStorageException : public std::runtime_error
{
public:
    explicit OfflineStorageException(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

/// One local SQLite database of the pre-start data layer, open for the life of the object.
class OfflineDatabase
{
public:
    ~OfflineDatabase();
    OfflineDatabase(const OfflineDatabase&) = delete;
    OfflineDatabase& operator=(const OfflineDatabase&) = delete;

    QSqlDatabase& connection() { return m_db; }
    QString path() const { return m_path; }

protected:
    /// Opens (creating when needed) the file and runs `schema`; throws OfflineStorageException.
    OfflineDatabase(const QString& path, const QStringList& schema);

private:
    QString m_connectionName;
    QString m_path;
    QSqlDatabase m_db;
};

/// Runs one statement with `values` bound in order; throws OfflineStorageException with
/// `failure`, or the sentence for a read that failed when none is given.
QSqlQuery runOfflineStatement(QSqlDatabase& db, const QString& sql, const QVariantList& values = {},
                              const QString& failure = QString());

} // namespace vantorel
