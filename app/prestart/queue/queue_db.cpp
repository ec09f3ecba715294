/*
 * Maps the rows of the queue's two tables to C++ values and back, and opens, upgrades and writes
 * the SQLite file that holds them. The two column lists drive this: they give the CREATE and ALTER
 * statements, the checks before a write and the names in the SQL. A write starts as a companion
 * whose present slots become column and value pairs, which insert and update check before any SQL
 * runs. A read goes the other way, through a table's map and the row reader, which throws on a row
 * it cannot trust to be whole. Opening a database always migrates it first.
 */
#include "prestart/queue/queue_db.h"

#include "core/iso_date_time.h"

#include <QDir>
#include <QHashFunctions>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstdlib>

namespace vantorel {

namespace {

using QueueKind = QueueColumn::Kind;

// Column order is the file's: a new file creates them in this order.
const std::vector<QueueColumn> queuedSubmissionColumns = {
    {"client_uuid", "clientUuid", QueueKind::text, false, true, "TEXT NOT NULL"},
    {"asset_id", "assetId", QueueKind::integer, false, true, "INTEGER NOT NULL"},
    {"owner_website_user_id", "ownerWebsiteUserId", QueueKind::integer, true, false, "INTEGER NULL"},
    {"owner_origin", "ownerOrigin", QueueKind::text, true, false, "TEXT NULL"},
    {"payload_json", "payloadJson", QueueKind::text, false, true, "TEXT NOT NULL"},
    {"guide_synced_at", "guideSyncedAt", QueueKind::text, true, false, "TEXT NULL"},
    {"completed_at", "completedAt", QueueKind::time, false, true, "TEXT NOT NULL"},
    {"state", "state", QueueKind::integer, false, false, "INTEGER NOT NULL DEFAULT 0"},
    {"attempts", "attempts", QueueKind::integer, false, false, "INTEGER NOT NULL DEFAULT 0"},
    {"next_attempt_at", "nextAttemptAt", QueueKind::time, false, true, "TEXT NOT NULL"},
    {"last_error", "lastError", QueueKind::text, true, false, "TEXT NULL"},
    {"rejection_acknowledged_at", "rejectionAcknowledgedAt", QueueKind::time, true, false, "TEXT NULL"},
    {"server_id", "serverId", QueueKind::integer, true, false, "INTEGER NULL"},
    {"answer_id_map_json", "answerIdMapJson", QueueKind::text, true, false, "TEXT NULL"},
    {"sign_out_at", "signOutAt", QueueKind::time, true, false, "TEXT NULL"},
    {"sign_out_state", "signOutState", QueueKind::integer, true, false, "INTEGER NULL"},
    {"created_at", "createdAt", QueueKind::time, false, true, "TEXT NOT NULL"},
};

// The positions count: QueuedPhotosCompanion::columnValues picks these entries by index. The
// reference to queued_submissions is enforced once migrate has switched foreign keys on, so a
// photo can be stored only after its submission.
const std::vector<QueueColumn> queuedPhotoColumns = {
    {"photo_uuid", "photoUuid", QueueKind::text, false, true, "TEXT NOT NULL"},
    {"client_uuid", "clientUuid", QueueKind::text, false, true,
     "TEXT NOT NULL REFERENCES queued_submissions (client_uuid)"},
    {"question_id", "questionId", QueueKind::integer, true, false, "INTEGER NULL"},
    {"file_path", "filePath", QueueKind::text, false, true, "TEXT NOT NULL"},
    {"state", "state", QueueKind::integer, false, false, "INTEGER NOT NULL DEFAULT 0"},
    {"attempts", "attempts", QueueKind::integer, false, false, "INTEGER NOT NULL DEFAULT 0"},
    {"next_attempt_at", "nextAttemptAt", QueueKind::time, false, true, "TEXT NOT NULL"},
    {"last_error", "lastError", QueueKind::text, true, false, "TEXT NULL"},
    {"created_at", "createdAt", QueueKind::time, false, true, "TEXT NOT NULL"},
};

// Read is for a row or time that cannot be understood, write for a failed insert, update, begin or
// commit, and open for any statement that fails while migrating.
const QString queueReadFailure = QStringLiteral("The offline data on this device could not be read.");
const QString queueWriteFailure = QStringLiteral("The offline data on this device could not be saved.");
const QString queueOpenFailure = QStringLiteral("The offline data on this device could not be opened.");

// Meant for the fixed identifiers of this code: a quote inside the name would not be doubled.
// Values never go through here, they are bound to question marks.
QString quotedQueueName(const char* name)
{
    return QLatin1Char('"') + QString::fromLatin1(name) + QLatin1Char('"');
}

// ---- values in and out of SQL ----

QVariant queueSqlValue(const QString& value) { return value; }
QVariant queueSqlValue(qint64 value) { return value; }
// Stored as the plain number of the state, to match the INTEGER columns and what
// QueueRowReader::state reads back.
QVariant queueSqlValue(QueueState value) { return qint64(queueStateIndex(value)); }
QVariant queueSqlValue(const QDateTime& value)
{
    // An invalid time stays a QDateTime so the checks can name it.
    return value.isValid() ? QVariant(QueueDatabase::timeText(value)) : QVariant(value);
}
// The overloads for plain values must stand above this template. For a built-in type such as
// qint64 the call inside finds only functions declared before it. The printed, JSON and hash forms
// below depend on the same order.
template <typename T>
QVariant queueSqlValue(const std::optional<T>& value)
{
    // An empty optional becomes an invalid QVariant, which is bound as SQL NULL.
    return value ? queueSqlValue(*value) : QVariant();
}

// Adds one column to a write if its slot is filled. For a nullable column there are two levels: an
// absent slot leaves the column out of the statement, while a present slot holding an empty
// optional writes NULL. The pair keeps the address of the list's own entry, and later lookups
// compare that address, so the columns must come from the static lists and never from a copy.
template <typename T>
void addQueueSlot(QueueColumnValues& out, const std::vector<QueueColumn>& columns, int index, const QueueSlot<T>& slot)
{
    if (slot)
        out.emplace_back(&columns[size_t(index)], queueSqlValue(*slot));
}

// ---- printed forms ----

QString queuePrinted(const QString& value) { return value; }
QString queuePrinted(qint64 value) { return QString::number(value); }
QString queuePrinted(QueueState value) { return QString::number(queueStateIndex(value)); }
QString queuePrinted(const QDateTime& value)
{
    // An invalid time gets a word of its own, so that a printed row tells it apart from a null
    // one.
    return value.isValid() ? QueueDatabase::timeText(value) : QStringLiteral("invalid");
}
template <typename T>
QString queuePrinted(const std::optional<T>& value)
{
    return value ? queuePrinted(*value) : QStringLiteral("null");
}

// Builds text such as QueuedPhoto(photoUuid: a1, clientUuid: b2, questionId: null), one field call
// at a time. The closing bracket is added by done, on a copy, so the row itself stays open.
class QueuePrintedRow
{
public:
    explicit QueuePrintedRow(const char* name)
        : m_text(QString::fromLatin1(name) + QLatin1Char('('))
    { }
    template <typename T>
    QueuePrintedRow& field(const char* name, const T& value)
    {
        // The separator goes before each field but the first, so no trailing comma has to be cut
        // off.
        if (!m_first)
            m_text += QStringLiteral(", ");
        m_first = false;
        m_text += QString::fromLatin1(name) + QStringLiteral(": ") + queuePrinted(value);
        return *this;
    }
    QString done() const { return m_text + QLatin1Char(')'); }

private:
    QString m_text;
    bool m_first = true;
};

/// A companion's printed form: every column in order, absent or with the value it writes.
QString queueCompanionText(const char* name, const std::vector<QueueColumn>& columns, const QueueColumnValues& present,
                           const QueueSlot<qint64>& rowid)
{
    QueuePrintedRow row(name);
    for (const QueueColumn& column : columns) {
        // Matches by address, not by name: columnValues filled the pairs with pointers into this
        // same list.
        const auto value = std::find_if(present.cbegin(), present.cend(),
                                        [&](const auto& each) { return each.first == &column; });
        row.field(column.field, value == present.cend() ? QStringLiteral("absent")
                                : value->second.isNull() ? QStringLiteral("null")
                                                         : value->second.toString());
    }
    row.field("rowid", rowid ? QString::number(*rowid) : QStringLiteral("absent"));
    return row.done();
}

// ---- JSON forms ----

OrderedJson queueJsonValue(const QString& value) { return jsonText(value); }
OrderedJson queueJsonValue(qint64 value) { return value; }
// The same number as in the database, not a name.
OrderedJson queueJsonValue(QueueState value) { return queueStateIndex(value); }
OrderedJson queueJsonValue(const QDateTime& value)
{
    // Whole milliseconds, a fraction dropped toward the past: QDateTime holds no more.
    return value.toMSecsSinceEpoch();
}
template <typename T>
OrderedJson queueJsonValue(const std::optional<T>& value)
{
    // An empty value stays in the object as a JSON null, so each row has the same members whatever
    // it holds.
    return value ? queueJsonValue(*value) : OrderedJson(nullptr);
}

// ---- hashing: times by instant, as equality compares them ----

size_t queueHashOne(size_t seed, const QString& value) { return ::qHash(value, seed); }
size_t queueHashOne(size_t seed, qint64 value) { return ::qHash(value, seed); }
size_t queueHashOne(size_t seed, QueueState value) { return ::qHash(queueStateIndex(value), seed); }
size_t queueHashOne(size_t seed, const QDateTime& value)
{
    // Two times with the same instant hash alike even when one is local and the other UTC. Hashing
    // their texts would break the rule that equal rows have equal hashes.
    return value.isValid() ? ::qHash(value.toMSecsSinceEpoch(), seed) : ::qHash(-1, seed);
}
template <typename T>
size_t queueHashOne(size_t seed, const std::optional<T>& value)
{
    // A present value is hashed with a changed seed, so that a present 0 and an absent value do
    // not both end up as the plain hash of 0.
    return value ? queueHashOne(seed ^ 0x9e3779b9U, *value) : ::qHash(0, seed);
}

// One field list per row serves its printed form, its JSON form and its hash.
template <typename Row>
QString queueRowText(const char* name, const Row& row)
{
    QueuePrintedRow out(name);
    row.visitFields([&](const char* field, const auto& value) { out.field(field, value); });
    return out.done();
}

// Members are added in the order visitFields names them.
template <typename Row>
OrderedJson queueRowJson(const Row& row)
{
    OrderedJson out = OrderedJson::object();
    row.visitFields([&](const char* field, const auto& value) { out[field] = queueJsonValue(value); });
    return out;
}

template <typename Row>
size_t queueRowHash(const Row& row, size_t seed)
{
    QtPrivate::QHashCombine combine;
    // Each field is hashed on its own from seed 0 and then mixed into the running seed. The mixing
    // depends on order, so the same value in another field, such as a server id in place of an
    // asset id, normally gives another hash.
    row.visitFields([&](const char*, const auto& value) { seed = combine(seed, queueHashOne(0, value)); });
    return seed;
}

// ---- reading a result row ----

class QueueRowReader
{
public:
    // Keeps a reference to the query, which must outlive the reader and already stand on a row.
    // With the prefix "s" the column state is looked up as "s.state", for joins that return both
    // tables; an empty prefix uses the bare name.
    QueueRowReader(const QSqlQuery& query, const QString& prefix)
        : m_query(query)
        , m_record(query.record())
        , m_prefix(prefix.isEmpty() ? QString() : prefix + QLatin1Char('.'))
    { }

    QVariant raw(const char* name) const
    {
        // indexOf gives -1 for a column the SELECT did not return. That is thrown as a read
        // failure, because a quiet null would look like an empty column.
        const int index = m_record.indexOf(m_prefix + QString::fromLatin1(name));
        if (index < 0)
            throw OfflineStorageException(queueReadFailure);
        return m_query.value(index);
    }
    // Only SQL NULL gives none; an empty text comes back as a present, empty string.
    std::optional<QString> text(const char* name) const
    {
        const QVariant value = raw(name);
        return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
    }
    QString requiredText(const char* name) const { return required(text(name)); }
    std::optional<qint64> integer(const char* name) const
    {
        const QVariant value = raw(name);
        if (value.isNull())
            return std::nullopt;
        bool ok = false;
        // SQLite lets a column hold another type than the declared one. Text that is no number
        // clears ok and the row is refused, where the bare conversion would have passed on a 0.
        const qint64 number = value.toLongLong(&ok);
        if (!ok)
            throw OfflineStorageException(queueReadFailure);
        return number;
    }
    qint64 requiredInteger(const char* name) const { return required(integer(name)); }
    std::optional<QDateTime> time(const char* name) const
    {
        const std::optional<QString> value = text(name);
        // A NULL gives none, but a text that readTime cannot parse throws, so a damaged time never
        // passes for a missing one.
        return value ? std::optional<QDateTime>(QueueDatabase::readTime(*value)) : std::nullopt;
    }
    QDateTime requiredTime(const char* name) const { return required(time(name)); }
    std::optional<QueueState> state(const char* name) const
    {
        const std::optional<qint64> index = integer(name);
        if (!index)
            return std::nullopt;
        // A number outside the known states, such as one written by a newer build, makes the row
        // unreadable instead of being cast to a state that does not exist.
        const std::optional<QueueState> value = queueStateFromIndex(*index);
        if (!value)
            throw OfflineStorageException(queueReadFailure);
        return value;
    }
    QueueState requiredState(const char* name) const { return required(state(name)); }

private:
    // Turns an empty value in a column that must be filled into a read failure, so no required
    // field is silently left at its default.
    template <typename T>
    static T required(const std::optional<T>& value)
    {
        if (!value)
            throw OfflineStorageException(queueReadFailure);
        return *value;
    }

    const QSqlQuery& m_query;
    QSqlRecord m_record;
    QString m_prefix;
};

// Tells whether a bound value has the type its column expects. Nulls are sorted out by the caller
// beforehand.
bool queueValueFitsKind(const QVariant& value, QueueKind kind)
{
    switch (kind) {
    case QueueKind::integer:
        return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int;
    case QueueKind::text:
        return value.typeId() == QMetaType::QString;
    case QueueKind::time:
        // A valid time was turned into its text; anything else is not one.
        return value.typeId() == QMetaType::QString;
    }
    // Reached only by a kind the switch does not name, which then fits nothing.
    return false;
}

} // namespace

// ---- states ----

int queueStateIndex(QueueState state)
{
    // These numbers are in files on devices: reordering the enumerators, or adding one in the
    // middle, would change what stored rows mean.
    return int(state);
}

std::optional<QueueState> queueStateFromIndex(qint64 index)
{
    // The upper bound is awaitingOnlineConfirmation, so it has to stay the last state. One added
    // after it would be written but refused on reading unless this check moves too.
    if (index < 0 || index > int(QueueState::awaitingOnlineConfirmation))
        return std::nullopt;
    return QueueState(int(index));
}

// ---- checks ----

QString QueueVerification::describe() const
{
    // Gives one line such as "completedAt: not a valid time; assetId: required", with the failures
    // ahead of the missing fields.
    QStringList parts;
    for (auto it = failures.cbegin(); it != failures.cend(); ++it)
        parts << it.key() + QStringLiteral(": ") + it.value();
    for (const QString& field : missing)
        parts << field + QStringLiteral(": required");
    return parts.join(QStringLiteral("; "));
}

// Carries field names and reasons but none of the refused values, so the contents of a row do not
// reach the message.
QueueIntegrityError::QueueIntegrityError(const QString& table, const QueueVerification& verification)
    : std::invalid_argument(("Refused write to " + table + ": " + verification.describe()).toStdString())
{ }

// ---- rows ----

template <typename Visit>
void QueuedSubmission::visitFields(Visit&& visit) const
{
    // A new column needs an entry in several places that nothing ties together: the column list,
    // columnValues, map, and this list, without which it would be left out of the printed form,
    // the JSON and the hash.
    visit("clientUuid", clientUuid);
    visit("assetId", assetId);
    visit("ownerWebsiteUserId", ownerWebsiteUserId);
    visit("ownerOrigin", ownerOrigin);
    visit("payloadJson", payloadJson);
    visit("guideSyncedAt", guideSyncedAt);
    visit("completedAt", completedAt);
    visit("state", state);
    visit("attempts", attempts);
    visit("nextAttemptAt", nextAttemptAt);
    visit("lastError", lastError);
    visit("rejectionAcknowledgedAt", rejectionAcknowledgedAt);
    visit("serverId", serverId);
    visit("answerIdMapJson", answerIdMapJson);
    visit("signOutAt", signOutAt);
    visit("signOutState", signOutState);
    visit("createdAt", createdAt);
}

QString QueuedSubmission::toString() const
{
    return queueRowText("QueuedSubmission", *this);
}

OrderedJson QueuedSubmission::toJson() const
{
    return queueRowJson(*this);
}

size_t qHash(const QueuedSubmission& row, size_t seed)
{
    return queueRowHash(row, seed);
}

template <typename Visit>
void QueuedPhoto::visitFields(Visit&& visit) const
{
    visit("photoUuid", photoUuid);
    visit("clientUuid", clientUuid);
    visit("questionId", questionId);
    visit("filePath", filePath);
    visit("state", state);
    visit("attempts", attempts);
    visit("nextAttemptAt", nextAttemptAt);
    visit("lastError", lastError);
    visit("createdAt", createdAt);
}

QString QueuedPhoto::toString() const
{
    return queueRowText("QueuedPhoto", *this);
}

OrderedJson QueuedPhoto::toJson() const
{
    return queueRowJson(*this);
}

size_t qHash(const QueuedPhoto& row, size_t seed)
{
    return queueRowHash(row, seed);
}

// ---- companions ----

QueuedSubmissionsCompanion QueuedSubmissionsCompanion::insert(
    const QString& clientUuid, qint64 assetId, const QString& payloadJson, const QDateTime& completedAt,
    const QDateTime& nextAttemptAt, const QDateTime& createdAt, QueueSlot<std::optional<qint64>> ownerWebsiteUserId,
    QueueSlot<std::optional<QString>> ownerOrigin, QueueSlot<std::optional<QString>> guideSyncedAt,
    QueueSlot<QueueState> state)
{
    // Attempts, the error, the server id, the answer map, the acknowledgement and the sign-out
    // fields stay absent, so the table's own defaults apply: 0 attempts and NULL for the rest. An
    // absent state likewise becomes 0.
    QueuedSubmissionsCompanion row;
    row.clientUuid = clientUuid;
    row.assetId = assetId;
    row.payloadJson = payloadJson;
    row.completedAt = completedAt;
    row.nextAttemptAt = nextAttemptAt;
    row.createdAt = createdAt;
    row.ownerWebsiteUserId = std::move(ownerWebsiteUserId);
    row.ownerOrigin = std::move(ownerOrigin);
    row.guideSyncedAt = std::move(guideSyncedAt);
    row.state = state;
    return row;
}

QueueColumnValues QueuedSubmissionsCompanion::columnValues() const
{
    // Each number is a position in queuedSubmissionColumns. A column put in the middle of the list
    // shifts all later ones, and a slot would then write its value under a neighbour's name.
    const auto& c = queuedSubmissionColumns;
    QueueColumnValues out;
    addQueueSlot(out, c, 0, clientUuid);
    addQueueSlot(out, c, 1, assetId);
    addQueueSlot(out, c, 2, ownerWebsiteUserId);
    addQueueSlot(out, c, 3, ownerOrigin);
    addQueueSlot(out, c, 4, payloadJson);
    addQueueSlot(out, c, 5, guideSyncedAt);
    addQueueSlot(out, c, 6, completedAt);
    addQueueSlot(out, c, 7, state);
    addQueueSlot(out, c, 8, attempts);
    addQueueSlot(out, c, 9, nextAttemptAt);
    addQueueSlot(out, c, 10, lastError);
    addQueueSlot(out, c, 11, rejectionAcknowledgedAt);
    addQueueSlot(out, c, 12, serverId);
    addQueueSlot(out, c, 13, answerIdMapJson);
    addQueueSlot(out, c, 14, signOutAt);
    addQueueSlot(out, c, 15, signOutState);
    addQueueSlot(out, c, 16, createdAt);
    return out;
}

QString QueuedSubmissionsCompanion::toString() const
{
    return queueCompanionText("QueuedSubmissionsCompanion", queuedSubmissionColumns, columnValues(), rowid);
}

QueueColumnValues QueuedPhotosCompanion::columnValues() const
{
    const auto& c = queuedPhotoColumns;
    QueueColumnValues out;
    addQueueSlot(out, c, 0, photoUuid);
    addQueueSlot(out, c, 1, clientUuid);
    addQueueSlot(out, c, 2, questionId);
    addQueueSlot(out, c, 3, filePath);
    addQueueSlot(out, c, 4, state);
    addQueueSlot(out, c, 5, attempts);
    addQueueSlot(out, c, 6, nextAttemptAt);
    addQueueSlot(out, c, 7, lastError);
    addQueueSlot(out, c, 8, createdAt);
    return out;
}

QString QueuedPhotosCompanion::toString() const
{
    return queueCompanionText("QueuedPhotosCompanion", queuedPhotoColumns, columnValues(), rowid);
}

// ---- tables ----

QueueTable::QueueTable(const char* name, const char* primaryKey, const std::vector<QueueColumn>* columns,
                       QString alias)
    : m_name(name)
    , m_primaryKey(primaryKey)
    , m_columns(columns)
    , m_alias(std::move(alias))
{ }

// Looks for the SQL name, such as "owner_origin", not the field name "ownerOrigin". An unknown
// name gives a null pointer.
const QueueColumn* QueueTable::column(const QString& name) const
{
    for (const QueueColumn& each : *m_columns) {
        if (name == QLatin1String(each.name))
            return &each;
    }
    return nullptr;
}

// Checks a write before it reaches SQLite and collects every problem instead of stopping at the
// first. An insert must bring all required columns; an update may leave out any of them, but what
// it does bring is held to the same null and type rules.
QueueVerification QueueTable::validateIntegrity(const QueueColumnValues& values, bool isInserting) const
{
    QueueVerification result;
    for (const QueueColumn& each : *m_columns) {
        const QString name = QString::fromLatin1(each.name);
        const auto present = std::find_if(values.cbegin(), values.cend(),
                                          [&](const auto& value) { return value.first == &each; });
        // The states are checked by their type: only a QueueState reaches the slot.
        if (name == QLatin1String("state") || name == QLatin1String("sign_out_state"))
            continue;
        const QString field = QString::fromLatin1(each.field);
        if (present == values.cend()) {
            // Only columns marked required are reported. Others, such as attempts, have a default
            // or may be NULL.
            if (isInserting && each.required)
                result.missing << field;
            continue;
        }
        const QVariant& value = present->second;
        // The second test is for a null QString, which sits in a QVariant that is itself not null.
        // An empty but non-null string passes both tests and counts as a value.
        if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isNull())) {
            if (!each.nullable)
                result.failures.insert(field, QStringLiteral("null in a column that is not nullable"));
        } else if (!queueValueFitsKind(value, each.kind)) {
            // An invalid QDateTime arrives here unconverted, so its type is not text and it is
            // reported as "not a valid time".
            result.failures.insert(field, each.kind == QueueKind::time ? QStringLiteral("not a valid time")
                                                                  : QStringLiteral("wrong type"));
        }
    }
    return result;
}

// Joins the definitions in list order and ends with the primary key as a table constraint, for
// example PRIMARY KEY ("photo_uuid"). That key is what makes an ignoring insert keep the row
// already stored.
QString QueueTable::createStatement() const
{
    QStringList parts;
    for (const QueueColumn& each : *m_columns)
        parts << quotedQueueName(each.name) + QLatin1Char(' ') + QString::fromLatin1(each.definition);
    parts << QStringLiteral("PRIMARY KEY (") + quotedQueueName(m_primaryKey) + QLatin1Char(')');
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quotedQueueName(m_name) + QStringLiteral(" (")
        + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QueuedSubmissionsTable::QueuedSubmissionsTable(QString alias)
    : QueueTable("queued_submissions", "client_uuid", &queuedSubmissionColumns, std::move(alias))
{ }

QueuedSubmission QueuedSubmissionsTable::map(const QSqlQuery& query, const QString& prefix) const
{
    // The query must already be on the row to read. One unreadable column throws for the whole
    // row, so the caller never gets a partly filled submission.
    const QueueRowReader row(query, prefix);
    QueuedSubmission out;
    out.clientUuid = row.requiredText("client_uuid");
    out.assetId = row.requiredInteger("asset_id");
    out.ownerWebsiteUserId = row.integer("owner_website_user_id");
    out.ownerOrigin = row.text("owner_origin");
    out.payloadJson = row.requiredText("payload_json");
    out.guideSyncedAt = row.text("guide_synced_at");
    out.completedAt = row.requiredTime("completed_at");
    out.state = row.requiredState("state");
    out.attempts = row.requiredInteger("attempts");
    out.nextAttemptAt = row.requiredTime("next_attempt_at");
    out.lastError = row.text("last_error");
    out.rejectionAcknowledgedAt = row.time("rejection_acknowledged_at");
    out.serverId = row.integer("server_id");
    out.answerIdMapJson = row.text("answer_id_map_json");
    out.signOutAt = row.time("sign_out_at");
    out.signOutState = row.state("sign_out_state");
    out.createdAt = row.requiredTime("created_at");
    return out;
}

QueuedPhotosTable::QueuedPhotosTable(QString alias)
    : QueueTable("queued_photos", "photo_uuid", &queuedPhotoColumns, std::move(alias))
{ }

QueuedPhoto QueuedPhotosTable::map(const QSqlQuery& query, const QString& prefix) const
{
    const QueueRowReader row(query, prefix);
    QueuedPhoto out;
    out.photoUuid = row.requiredText("photo_uuid");
    out.clientUuid = row.requiredText("client_uuid");
    // NULL when the photo names no answer; a negative number is a real key and is passed on as it
    // is.
    out.questionId = row.integer("question_id");
    out.filePath = row.requiredText("file_path");
    out.state = row.requiredState("state");
    out.attempts = row.requiredInteger("attempts");
    out.nextAttemptAt = row.requiredTime("next_attempt_at");
    out.lastError = row.text("last_error");
    out.createdAt = row.requiredTime("created_at");
    return out;
}

// ---- times ----

QString QueueDatabase::timeText(const QDateTime& time)
{
    if (time.timeSpec() == Qt::UTC)
        return isoUtcText(time);
    // Local and fixed-offset times keep their own clock reading, with the offset written after a
    // space. An offset of -12600 seconds gives 210 minutes, then 3 and 30, so the text ends in "
    // -03:30".
    const int offset = time.offsetFromUtc();
    // The sign is taken off before dividing and written separately; otherwise both the hours and
    // the minutes would carry a minus.
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char(' ')
        + QLatin1Char(offset < 0 ? '-' : '+') + QStringLiteral("%1:%2")
              .arg(minutes / 60, 2, 10, QLatin1Char('0'))
              .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QDateTime QueueDatabase::readTime(const QString& text)
{
    // Accepts "+02:00", "+0200" and "+02" at the very end of the text, with or without one blank
    // before it, so it reads what timeText writes.
    static const QRegularExpression offsetPattern(QStringLiteral(R"(\s?([+-]\d{2}(?::?\d{2})?)\z)"));
    const QRegularExpressionMatch offset = offsetPattern.match(text);
    std::optional<IsoDateTime> parsed;
    if (offset.hasMatch()) {
        // Joins the part before the match to the captured offset, which drops the blank before
        // parsing.
        parsed = parseIsoDateTime(QString(text.left(offset.capturedStart()) + offset.captured(1)));
        if (parsed && parsed->zoned)
            return parsed->time.toLocalTime();
    } else {
        // A text without any zone is read as UTC by adding the Z it lacks. The result stays UTC,
        // while a text with an offset comes back as local time of the same instant.
        parsed = parseIsoDateTime(text.endsWith(QLatin1Char('Z')) ? text : text + QLatin1Char('Z'));
        if (parsed && parsed->zoned)
            return parsed->time.toUTC();
    }
    throw OfflineStorageException(queueReadFailure);
}

// ---- the database ----

QueueDatabase::QueueDatabase(const QString& path)
    : OfflineDatabase(path, {})
{
    // A failure here leaves through the constructor, so nobody ever holds a database that is only
    // partly set up.
    migrate();
}

std::unique_ptr<QueueDatabase> QueueDatabase::forFile(const QString& path)
{
    return std::unique_ptr<QueueDatabase>(new QueueDatabase(path));
}

std::unique_ptr<QueueDatabase> QueueDatabase::open(const QString& documentsDirectory)
{
    return forFile(QDir(documentsDirectory).filePath(QString::fromLatin1(fileName)));
}

int QueueDatabase::storedVersion()
{
    // SQLite reports 0 for a file whose version was never set, which migrate takes as the sign to
    // create the tables.
    QSqlQuery row = runOfflineStatement(connection(), QStringLiteral("PRAGMA user_version"), {}, queueOpenFailure);
    return row.next() ? row.value(0).toInt() : 0;
}

bool QueueDatabase::hasColumn(const QString& name)
{
    QSqlQuery rows = runOfflineStatement(connection(), QStringLiteral("PRAGMA table_info(queued_submissions)"), {},
                                        queueOpenFailure);
    while (rows.next()) {
        if (rows.value(QStringLiteral("name")).toString() == name)
            return true;
    }
    return false;
}

void QueueDatabase::migrate()
{
    QSqlDatabase& db = connection();
    // Before anything else: each commit is on disk before the caller goes on.
    runOfflineStatement(db, QStringLiteral("PRAGMA journal_mode = WAL"), {}, queueOpenFailure);
    // In WAL mode this level syncs the log at every commit. A lower one could lose the last
    // commits in a power cut, and with them a pre-start the user was told is stored.
    runOfflineStatement(db, QStringLiteral("PRAGMA synchronous = FULL"), {}, queueOpenFailure);
    const int from = storedVersion();
    // A newer file is a later build's: its rows and its version stay as they are.
    if (from < schemaVersion) {
        // The tables and the version number change in one transaction: if a step fails, the file
        // keeps its old version and the next start tries again from there.
        transaction([&] {
            if (from == 0) {
                // No screen ever filled the text-state tables of the first builds.
                for (const char* old : {"sign_outs", "photos", "submissions"})
                    runOfflineStatement(db, QStringLiteral("DROP TABLE IF EXISTS ") + quotedQueueName(old), {},
                                       queueOpenFailure);
                runOfflineStatement(db, m_submissions.createStatement(), {}, queueOpenFailure);
                runOfflineStatement(db, m_photos.createStatement(), {}, queueOpenFailure);
            } else {
                // The steps add up. A version 1 file gets all three columns, a version 2 file only
                // the two owner columns, and a later step should follow the same pattern.
                QStringList added;
                if (from < 2)
                    added << QStringLiteral("rejection_acknowledged_at");
                if (from < 3)
                    added << QStringLiteral("owner_website_user_id") << QStringLiteral("owner_origin");
                for (const QString& name : added) {
                    // An upgrade cut short may have added it already.
                    if (hasColumn(name))
                        continue;
                    // Never null for the names above, as each is in the column list. SQLite adds a
                    // NOT NULL column to an existing table only with a default, so a column added
                    // this way must be nullable or have one; these three are nullable.
                    const QueueColumn* column = m_submissions.column(name);
                    runOfflineStatement(db,
                                       QStringLiteral("ALTER TABLE \"queued_submissions\" ADD COLUMN ")
                                           + quotedQueueName(column->name) + QLatin1Char(' ')
                                           + QString::fromLatin1(column->definition),
                                       {}, queueOpenFailure);
                }
            }
            runOfflineStatement(db, QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion), {},
                               queueOpenFailure);
        });
    }
    // Has to follow the upgrade, because the index names rejection_acknowledged_at, which a
    // version 1 file does not have before it. Equal versions are included so that a file without
    // the index gains it.
    if (from <= schemaVersion) {
        // The home counts by state on every return: read from the index, never the payloads.
        runOfflineStatement(db,
                           QStringLiteral("CREATE INDEX IF NOT EXISTS \"queued_submissions_by_state\" ON "
                                          "\"queued_submissions\" (\"state\", \"rejection_acknowledged_at\")"),
                           {}, queueOpenFailure);
    }
    // SQLite keeps this setting per connection, not in the file, and ignores it inside a
    // transaction. So it runs on each opening, newer files included, and only after the
    // transaction above has ended.
    runOfflineStatement(db, QStringLiteral("PRAGMA foreign_keys = ON"), {}, queueOpenFailure);
}

void QueueDatabase::begin()
{
    if (!connection().transaction())
        throw OfflineStorageException(queueWriteFailure);
}

void QueueDatabase::commit()
{
    if (!connection().commit())
        throw OfflineStorageException(queueWriteFailure);
}

// Unlike begin and commit, this raises no error of its own.
void QueueDatabase::rollback()
{
    connection().rollback();
}

// Returns true when a row was added. With orIgnore a key that is already stored leaves the old row
// untouched and gives false; without it the same clash throws.
bool QueueDatabase::insert(const QueueTable& table, const QueueColumnValues& values, bool orIgnore)
{
    // Checked first because OR IGNORE also skips a row with a NULL in a NOT NULL column without
    // any error. A missing parent submission is still an error, as OR IGNORE does not cover
    // foreign keys.
    const QueueVerification verification = table.validateIntegrity(values, true);
    if (!verification.ok())
        throw QueueIntegrityError(table.sqlName(), verification);
    QStringList names;
    QStringList marks;
    QVariantList bound;
    for (const auto& [column, value] : values) {
        names << quotedQueueName(column->name);
        marks << QStringLiteral("?");
        bound << value;
    }
    // All four parts are filled in by one arg call, so a percent sign in one of them is not taken
    // for a placeholder.
    const QString sql = QStringLiteral("INSERT %1INTO %2 (%3) VALUES (%4)")
                            .arg(orIgnore ? QStringLiteral("OR IGNORE ") : QString(),
                                 QLatin1Char('"') + table.sqlName() + QLatin1Char('"'),
                                 names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    QSqlQuery query = runOfflineStatement(connection(), sql, bound, queueWriteFailure);
    return query.numRowsAffected() > 0;
}

// Changes the given columns in the rows that match and returns how many there were. The condition
// goes into the SQL as written, so values belong in whereValues, one for each question mark and in
// the same order.
int QueueDatabase::update(const QueueTable& table, const QueueColumnValues& values, const QString& where,
                          const QVariantList& whereValues)
{
    const QueueVerification verification = table.validateIntegrity(values, false);
    if (!verification.ok())
        throw QueueIntegrityError(table.sqlName(), verification);
    // With no columns the SET list would be empty and the statement invalid.
    if (values.empty())
        return 0;
    QStringList sets;
    QVariantList bound;
    for (const auto& [column, value] : values) {
        sets << quotedQueueName(column->name) + QStringLiteral(" = ?");
        bound << value;
    }
    // The SET marks come before those of the condition, so the condition's values must be bound
    // last.
    bound << whereValues;
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(QLatin1Char('"') + table.sqlName() + QLatin1Char('"'),
                                 sets.join(QStringLiteral(", ")), where);
    QSqlQuery query = runOfflineStatement(connection(), sql, bound, queueWriteFailure);
    // SQLite counts each matched row, even one that already held these values. A caller that wants
    // to know whether something really changed must exclude such rows in its condition.
    return query.numRowsAffected();
}

} // namespace vantorel
