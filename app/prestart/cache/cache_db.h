#pragma once

#include "prestart/offline_databases.h"

#include <QDateTime>
#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariant>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vantorel {

/// One column of a cache table, as the file declares it.
struct CacheColumn
{
    enum class Type { integer, text, real, flag, time };
    const char* name;
    /// The row's field name.
    const char* field;
    Type type;
    bool nullable;
    /// The SQL literal of the default, or null.
    const char* defaultValue = nullptr;

    /// An insert must give it: NOT NULL, no default and not the row id.
    bool required(bool rowIdKey) const { return !nullable && !defaultValue && !rowIdKey; }
    /// The column's definition in CREATE TABLE and ADD COLUMN.
    QString definition() const;
};

/// One table of the cache: its name, columns in column order and key columns in key order.
struct CacheTable
{
    const char* name;
    std::vector<CacheColumn> columns;
    std::vector<const char*> key;

    /// A key of one INTEGER column is SQLite's row id: an insert may leave it out.
    bool rowIdKey() const;
    const CacheColumn* column(const char* name) const;
    QString createStatement() const;
    /// Why a proposed row may not be written (empty when it may): a required column missing on
    /// an insert, or NULL in a column that admits none. `columns` maps SQL names to values.
    QStringList integrityFailures(const QVariantMap& columns, bool insert) const;
};

/// A time as the cache stores it: UTC with "Z", a local time with a blank and its offset.
QString cacheTimeText(const QDateTime& time);
/// Text ending in an offset reads as local time; any other text as UTC.
std::optional<QDateTime> cacheTimeFromText(const QString& text);

/// Texts read once for many rows (sites, customers): each distinct one is made once and shared.
class CacheTextPool
{
public:
    QString take(const char* utf8, int size);

private:
    QHash<QByteArray, QString> m_texts;
};

/// A prepared statement of the cache connection, reset and unbound each time it is handed out.
class CacheStatement
{
public:
    CacheStatement(sqlite3* db, sqlite3_stmt* statement)
        : m_db(db)
        , m_statement(statement)
    { }

    CacheStatement& bind(int index, qint64 value);
    CacheStatement& bind(int index, int value) { return bind(index, qint64(value)); }
    CacheStatement& bind(int index, bool value) { return bind(index, qint64(value ? 1 : 0)); }
    CacheStatement& bind(int index, double value);
    CacheStatement& bind(int index, const QString& value);
    /// As cacheTimeText() writes it.
    CacheStatement& bind(int index, const QDateTime& value);
    CacheStatement& bindNull(int index);
    /// Binds a set of ids for the connection's "vn_listed(?n, id)", which is 1 when the set
    /// holds id. The set must outlive the statement's run.
    CacheStatement& bind(int index, const QSet<qint64>& ids);
    template <typename T>
    CacheStatement& bind(int index, const std::optional<T>& value)
    {
        return value ? bind(index, *value) : bindNull(index);
    }

    /// Makes the statement ready to be bound and run again.
    CacheStatement& reset();
    /// Runs a write to its end.
    void run();
    /// Steps to the next row; false at the end.
    bool next();

    bool isNull(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    QString text(int column) const;
    /// 0 is false, any other value true.
    bool flag(int column) const { return integer(column) != 0; }
    std::optional<qint64> optionalInteger(int column) const;
    std::optional<double> optionalReal(int column) const;
    std::optional<QString> optionalText(int column) const;
    /// optionalText(), sharing each distinct text through `pool`.
    std::optional<QString> optionalText(int column, CacheTextPool& pool) const;
    std::optional<bool> optionalFlag(int column) const;
    std::optional<QDateTime> optionalTime(int column) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement;
};

/// The cache's one SQLite connection. It lives on the database's worker thread alone: made,
/// used and closed there. The file opens, and its schema is made or upgraded, at the first
/// statement.
class CacheConnection
{
public:
    explicit CacheConnection(QString path);
    ~CacheConnection();
    CacheConnection(const CacheConnection&) = delete;
    CacheConnection& operator=(const CacheConnection&) = delete;

    /// A prepared statement for `sql`, kept for reuse. Throws OfflineStorageException.
    CacheStatement statement(const char* sql);
    /// Runs statements without parameters.
    void execute(const char* sql);
    /// Runs `work` in one transaction: committed when it returns, rolled back when it throws.
    template <typename Work>
    auto transaction(Work&& work)
    {
        execute("BEGIN IMMEDIATE");
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                execute("COMMIT");
            } else {
                auto result = work();
                execute("COMMIT");
                return result;
            }
        } catch (...) {
            rollbackQuietly();
            throw;
        }
    }
    /// Ends an open transaction without writing; used when the caller decided not to write.
    void rollbackQuietly();

private:
    sqlite3* handle();
    void open();
    void migrate();
    [[noreturn]] void fail(const char* what);

    QString m_path;
    sqlite3* m_db = nullptr;
    std::map<std::string, sqlite3_stmt*> m_statements;
    /// A failed creation or upgrade: every later statement fails the same way.
    std::exception_ptr m_broken;
};

/// The pre-start cache database, "vantorel_cache.db": the device's offline mirror of what this
/// handset may pre-start, schema version 8. Its connection lives on a worker thread of its own,
/// so that a whole snapshot goes in without holding up the screens; every operation runs
/// there one after another, so a reader sees the cache before or after an import, never half.
class CacheDatabase
{
public:
    static constexpr const char* fileName = "vantorel_cache.db";
    static constexpr int schemaVersion = 8;

    /// "vantorel_cache.db" in `documentsDirectory`; nothing touches the file yet.
    static std::unique_ptr<CacheDatabase> open(const QString& documentsDirectory);
    /// The database over one file; the connection opens at the first statement.
    static std::unique_ptr<CacheDatabase> forFile(const QString& path);
    ~CacheDatabase();
    CacheDatabase(const CacheDatabase&) = delete;
    CacheDatabase& operator=(const CacheDatabase&) = delete;

    QString path() const { return m_path; }
    /// How many cache databases this process holds open now.
    static int openCount();

    /// The fifteen tables in creation order, sync_meta last.
    static const std::vector<CacheTable>& entities();
    static const CacheTable& table(const char* name);

    /// Runs `work` with the connection on the worker; its value, or what it threw, comes back
    /// on the calling thread. `work` must touch nothing of the calling thread.
    template <typename Result, typename Work>
    QCoro::Task<Result> run(Work work)
    {
        auto promise = std::make_shared<QPromise<Result>>();
        QFuture<Result> future = promise->future();
        promise->start();
        m_worker.start([promise, connection = m_connection, work = std::move(work)]() mutable {
            try {
                promise->addResult(work(*connection));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        co_return co_await future;
    }

private:
    explicit CacheDatabase(QString path);

    QString m_path;
    std::shared_ptr<CacheConnection> m_connection;
    QThreadPool m_worker;
};

} // namespace vantorel
