#pragma once

#include "core/json.h"
#include "prestart/offline_databases.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

class QSqlQuery;

namespace vantorel {

/// Where a queued submission, photo or sign-out stands. Stored as its number: never reorder.
enum class QueueState {
    pending = 0,
    inFlight = 1,
    uploaded = 2,
    deadLettered = 3,
    awaitingOnlineConfirmation = 4
};

/// The number a state is stored as.
int queueStateIndex(QueueState state);
/// The state stored as `index`; none for a number no state has.
std::optional<QueueState> queueStateFromIndex(qint64 index);

/// One column of a queue table: its SQL name, the row's field name and what it admits.
struct QueueColumn
{
    enum class Kind { integer, text, time };

    const char* name;
    const char* field;
    Kind kind;
    bool nullable;
    /// NOT NULL without a default: every insert must give it.
    bool required;
    /// The full definition after the name, as created or added.
    const char* definition;
};

/// The present slots of a companion, in column order, as the values SQL binds.
using QueueColumnValues = std::vector<std::pair<const QueueColumn*, QVariant>>;

/// The outcome of checking a write before it is made.
struct QueueVerification
{
    /// A problem with a present value, by the row's field name.
    QMap<QString, QString> failures;
    /// Required fields an insert lacks.
    QStringList missing;

    bool ok() const { return failures.isEmpty() && missing.isEmpty(); }
    QString describe() const;
};

/// A write the checks refused: a caller handed an incomplete or wrong row, a programming error.
class QueueIntegrityError : public std::invalid_argument
{
public:
    explicit QueueIntegrityError(const QString& table, const QueueVerification& verification);
};

/// One completed pre-start stored on this device, as a row reads back.
struct QueuedSubmission
{
    QString clientUuid;
    qint64 assetId = 0;
    std::optional<qint64> ownerWebsiteUserId;
    std::optional<QString> ownerOrigin;
    QString payloadJson;
    std::optional<QString> guideSyncedAt;
    QDateTime completedAt;
    QueueState state = QueueState::pending;
    qint64 attempts = 0;
    QDateTime nextAttemptAt;
    std::optional<QString> lastError;
    std::optional<QDateTime> rejectionAcknowledgedAt;
    std::optional<qint64> serverId;
    std::optional<QString> answerIdMapJson;
    std::optional<QDateTime> signOutAt;
    std::optional<QueueState> signOutState;
    QDateTime createdAt;

    bool operator==(const QueuedSubmission&) const = default;
    /// "QueuedSubmission(clientUuid: …, assetId: …, …)", every field in column order.
    QString toString() const;
    /// Field names as keys in column order; times as whole milliseconds since the epoch.
    OrderedJson toJson() const;
    /// Calls `visit(name, value)` for each field in column order.
    template <typename Visit>
    void visitFields(Visit&& visit) const;
};

/// One photo of a stored submission's answer.
struct QueuedPhoto
{
    QString photoUuid;
    QString clientUuid;
    /// The answer's question key: the question's id, or the complement of its position.
    std::optional<qint64> questionId;
    QString filePath;
    QueueState state = QueueState::pending;
    qint64 attempts = 0;
    QDateTime nextAttemptAt;
    std::optional<QString> lastError;
    QDateTime createdAt;

    bool operator==(const QueuedPhoto&) const = default;
    QString toString() const;
    OrderedJson toJson() const;
    template <typename Visit>
    void visitFields(Visit&& visit) const;
};

size_t qHash(const QueuedSubmission& row, size_t seed = 0);
size_t qHash(const QueuedPhoto& row, size_t seed = 0);

/// A slot of a companion: absent, or present with a value (itself optional in a nullable column).
template <typename T>
using QueueSlot = std::optional<T>;

/// A partial submission row for an insert or an update: only present slots are written.
struct QueuedSubmissionsCompanion
{
    QueueSlot<QString> clientUuid;
    QueueSlot<qint64> assetId;
    QueueSlot<std::optional<qint64>> ownerWebsiteUserId;
    QueueSlot<std::optional<QString>> ownerOrigin;
    QueueSlot<QString> payloadJson;
    QueueSlot<std::optional<QString>> guideSyncedAt;
    QueueSlot<QDateTime> completedAt;
    QueueSlot<QueueState> state;
    QueueSlot<qint64> attempts;
    QueueSlot<QDateTime> nextAttemptAt;
    QueueSlot<std::optional<QString>> lastError;
    QueueSlot<std::optional<QDateTime>> rejectionAcknowledgedAt;
    QueueSlot<std::optional<qint64>> serverId;
    QueueSlot<std::optional<QString>> answerIdMapJson;
    QueueSlot<std::optional<QDateTime>> signOutAt;
    QueueSlot<std::optional<QueueState>> signOutState;
    QueueSlot<QDateTime> createdAt;
    QueueSlot<qint64> rowid;

    /// A new row: the required values, and the optional ones that an insert may give.
    static QueuedSubmissionsCompanion insert(const QString& clientUuid, qint64 assetId, const QString& payloadJson,
                                             const QDateTime& completedAt, const QDateTime& nextAttemptAt,
                                             const QDateTime& createdAt,
                                             QueueSlot<std::optional<qint64>> ownerWebsiteUserId = {},
                                             QueueSlot<std::optional<QString>> ownerOrigin = {},
                                             QueueSlot<std::optional<QString>> guideSyncedAt = {},
                                             QueueSlot<QueueState> state = {});

    QueueColumnValues columnValues() const;
    QString toString() const;
};

/// A partial photo row.
struct QueuedPhotosCompanion
{
    QueueSlot<QString> photoUuid;
    QueueSlot<QString> clientUuid;
    QueueSlot<std::optional<qint64>> questionId;
    QueueSlot<QString> filePath;
    QueueSlot<QueueState> state;
    QueueSlot<qint64> attempts;
    QueueSlot<QDateTime> nextAttemptAt;
    QueueSlot<std::optional<QString>> lastError;
    QueueSlot<QDateTime> createdAt;
    QueueSlot<qint64> rowid;

    QueueColumnValues columnValues() const;
    QString toString() const;
};

/// What a queue table is: its columns, key and name (or alias), its checks and its row mapping.
class QueueTable
{
public:
    QueueTable(const char* name, const char* primaryKey, const std::vector<QueueColumn>* columns,
               QString alias = QString());

    const std::vector<QueueColumn>& columns() const { return *m_columns; }
    const QueueColumn* column(const QString& name) const;
    QString primaryKey() const { return QString::fromLatin1(m_primaryKey); }
    QString sqlName() const { return QString::fromLatin1(m_name); }
    /// The alias when one was given, else the SQL name.
    QString actualTableName() const { return m_alias.isEmpty() ? sqlName() : m_alias; }
    /// Checks each present value against its column and, for an insert, that every required
    /// column is there.
    QueueVerification validateIntegrity(const QueueColumnValues& values, bool isInserting) const;
    /// "CREATE TABLE IF NOT EXISTS" with every column in order and the key as a constraint.
    QString createStatement() const;

protected:
    const char* m_name;
    const char* m_primaryKey;
    const std::vector<QueueColumn>* m_columns;
    QString m_alias;
};

class QueuedSubmissionsTable : public QueueTable
{
public:
    explicit QueuedSubmissionsTable(QString alias = QString());
    QueuedSubmissionsTable createAlias(const QString& alias) const { return QueuedSubmissionsTable(alias); }
    QueueVerification validateIntegrity(const QueuedSubmissionsCompanion& row, bool isInserting) const
    {
        return QueueTable::validateIntegrity(row.columnValues(), isInserting);
    }
    /// The row the query stands on, its columns read by name (after `prefix` and "." when
    /// given). Throws OfflineStorageException for a value the file should not hold.
    QueuedSubmission map(const QSqlQuery& query, const QString& prefix = QString()) const;
};

class QueuedPhotosTable : public QueueTable
{
public:
    explicit QueuedPhotosTable(QString alias = QString());
    QueuedPhotosTable createAlias(const QString& alias) const { return QueuedPhotosTable(alias); }
    QueueVerification validateIntegrity(const QueuedPhotosCompanion& row, bool isInserting) const
    {
        return QueueTable::validateIntegrity(row.columnValues(), isInserting);
    }
    QueuedPhoto map(const QSqlQuery& query, const QString& prefix = QString()) const;
};

/// The outbound queue's file: completed pre-starts, their photos and sign-outs, kept after they
/// are sent as the device's own history. Opened in write-ahead mode with full sync, created or
/// upgraded in place before first use, with foreign keys on.
class QueueDatabase : public OfflineDatabase
{
public:
    static constexpr const char* fileName = "vantorel_queue.db";
    static constexpr int schemaVersion = 3;

    /// The file in `documentsDirectory`.
    static std::unique_ptr<QueueDatabase> open(const QString& documentsDirectory);
    /// The database over one file. Throws OfflineStorageException when it cannot be opened,
    /// created or upgraded.
    static std::unique_ptr<QueueDatabase> forFile(const QString& path);

    const QueuedSubmissionsTable& queuedSubmissions() const { return m_submissions; }
    const QueuedPhotosTable& queuedPhotos() const { return m_photos; }

    /// Whether queued_submissions has a column of that name.
    bool hasColumn(const QString& name);
    /// The file's user version as it stands now.
    int storedVersion();

    /// Inserts a checked row; `orIgnore` leaves a row with the same key as it is. Throws
    /// QueueIntegrityError for a row the checks refuse and OfflineStorageException when SQLite
    /// does; false when an existing row was left.
    bool insert(const QueueTable& table, const QueueColumnValues& values, bool orIgnore);
    /// Writes the present slots into the rows that `where` (SQL with "?" for `whereValues`)
    /// selects; the number of rows changed.
    int update(const QueueTable& table, const QueueColumnValues& values, const QString& where,
               const QVariantList& whereValues);

    /// Runs `work` in one transaction: committed when it returns, rolled back when it throws.
    template <typename Work>
    auto transaction(Work&& work)
    {
        begin();
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                commit();
            } else {
                auto result = work();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    /// The text a time is stored as: UTC with "Z", any other with a blank and its UTC offset.
    static QString timeText(const QDateTime& time);
    /// A stored time: a text with an offset becomes local time, any other is read as UTC.
    /// Throws OfflineStorageException for a text that is not a time.
    static QDateTime readTime(const QString& text);

private:
    explicit QueueDatabase(const QString& path);
    void migrate();
    void begin();
    void commit();
    void rollback();

    QueuedSubmissionsTable m_submissions;
    QueuedPhotosTable m_photos;
};

} // namespace vantorel
