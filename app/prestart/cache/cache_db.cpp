/*
 * Keeps the pre-start cache in one SQLite file: it describes the tables, creates or upgrades them,
 * and turns Qt values into bound parameters and columns back into Qt values. CacheDatabase hands
 * the connection to a pool of one thread. On that thread the first use of
 * CacheConnection::handle() opens the file and runs migrate(), and statement() then lends out
 * prepared statements that it keeps until the connection closes. The table list in entities()
 * drives both fresh files and the columns added to older ones, so the two end up with the same
 * definitions. Failures in SQLite surface as OfflineStorageException.
 */
#include "prestart/cache/cache_db.h"

#include "core/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <cstdio>

#include <sqlite3.h>

namespace vantorel {

namespace cache_schema {

// Quoting is needed because a column may be named like an SQL keyword, as "order" in
// cached_questions is. A quote inside the name is not doubled, so this is for the names in the
// table list; names read from a file go through `quoted` in migrate().
QString quotedName(const char* name)
{
    return QLatin1Char('"') + QString::fromLatin1(name) + QLatin1Char('"');
}

// Shared openings of the exception texts; most throwers add SQLite's own message in brackets after
// them.
const QString readFailure = QStringLiteral("The offline data on this device could not be read.");
const QString openFailure = QStringLiteral("The offline data on this device could not be opened.");

} // namespace cache_schema

// ---- schema ----

QString CacheColumn::definition() const
{
    // Builds, for example, "offline_eligible" INTEGER NOT NULL DEFAULT 1 CHECK ("offline_eligible"
    // IN (0, 1)). The same text serves CREATE TABLE and ALTER TABLE ADD COLUMN.
    QString text = cache_schema::quotedName(name) + QLatin1Char(' ');
    switch (type) {
    case CacheColumn::Type::integer:
    case CacheColumn::Type::flag:
        text += QStringLiteral("INTEGER");
        break;
    case CacheColumn::Type::text:
    case CacheColumn::Type::time:
        text += QStringLiteral("TEXT");
        break;
    case CacheColumn::Type::real:
        text += QStringLiteral("REAL");
        break;
    }
    text += nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    // The default goes in as raw SQL, so a text default must bring its own quotes, as 'none' does
    // for meter_type_to_update_kms.
    if (defaultValue)
        text += QStringLiteral(" DEFAULT ") + QString::fromLatin1(defaultValue);
    // A nullable flag still accepts NULL under this check, because SQLite rejects a row only when
    // the check comes out false, not when it comes out NULL.
    if (type == CacheColumn::Type::flag)
        text += QStringLiteral(" CHECK (") + cache_schema::quotedName(name) + QStringLiteral(" IN (0, 1))");
    return text;
}

// SQLite makes a key of exactly one INTEGER column an alias of the row id. The key must name a
// column of the table, since the lookup result is used without a test.
bool CacheTable::rowIdKey() const
{
    return key.size() == 1 && column(key.front())->type == CacheColumn::Type::integer;
}

// Compares by content, case included, and answers null for an unknown name.
const CacheColumn* CacheTable::column(const char* wanted) const
{
    for (const CacheColumn& each : columns) {
        if (qstrcmp(each.name, wanted) == 0)
            return &each;
    }
    return nullptr;
}

// The key is written as a table constraint rather than on a column, so that single and composite
// keys take the same form. IF NOT EXISTS lets the statement run against a file that already has
// the table.
QString CacheTable::createStatement() const
{
    QStringList parts;
    for (const CacheColumn& each : columns)
        parts.append(each.definition());
    QStringList keys;
    for (const char* each : key)
        keys.append(cache_schema::quotedName(each));
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + cache_schema::quotedName(name) + QStringLiteral(" (")
        + parts.join(QStringLiteral(", ")) + QStringLiteral(", PRIMARY KEY (") + keys.join(QStringLiteral(", "))
        + QStringLiteral("));");
}

// Checks values, keyed by column name, before they are written and returns one message per
// offending column, in column order; an empty list means no objection. Messages use the field name
// instead of the column name.
QStringList CacheTable::integrityFailures(const QVariantMap& values, bool insert) const
{
    QStringList failures;
    const bool rowId = rowIdKey();
    for (const CacheColumn& each : columns) {
        const QString name = QString::fromLatin1(each.name);
        const bool isRowId = rowId && qstrcmp(each.name, key.front()) == 0;
        // A column that is present is judged by its value. One that is absent matters only for an
        // insert, because an update may leave columns out.
        if (values.contains(name)) {
            if (!each.nullable && values.value(name).isNull())
                failures.append(QString::fromLatin1(each.field) + QStringLiteral(": NULL where a value is needed"));
        } else if (insert && each.required(isRowId)) {
            failures.append(QString::fromLatin1(each.field) + QStringLiteral(": a required value is absent"));
        }
    }
    return failures;
}

// The single description of the schema. Changing it affects only files created afterwards: an
// existing file needs a higher schemaVersion and a matching step in migrate(). Columns which those
// steps name must stay listed here, since addColumn looks them up.
const std::vector<CacheTable>& CacheDatabase::entities()
{
    using Type = CacheColumn::Type;
    // Built once, on first use, and kept for the life of the process, so references and pointers
    // into it stay valid. The keys carry rules of their own: a serial in cached_serials belongs to
    // one asset, while cached_tracker_serials may hold the same serial for several.
    static const std::vector<CacheTable> tables = {
        {"cached_assets",
         {{"id", "id", Type::integer, false},
          {"reference", "reference", Type::text, false},
          {"name", "name", Type::text, false},
          {"image_url", "imageUrl", Type::text, true},
          {"site", "site", Type::text, true},
          {"customer", "customer", Type::text, true},
          {"client", "client", Type::text, true},
          {"include_linked_qualifications", "includeLinkedQualifications", Type::flag, false, "0"},
          {"offline_eligible", "offlineEligible", Type::flag, false, "1"},
          {"pre_start_status", "preStartStatus", Type::text, true},
          {"hour_meter", "hourMeter", Type::real, true},
          {"meters", "meters", Type::integer, true},
          {"site_id", "siteId", Type::integer, true},
          {"customer_id", "customerId", Type::integer, true},
          {"client_id", "clientId", Type::integer, true}},
         {"id"}},
        {"cached_serials",
         {{"serial", "serial", Type::text, false}, {"asset_id", "assetId", Type::integer, false}},
         {"serial"}},
        {"cached_tracker_serials",
         {{"serial", "serial", Type::text, false}, {"asset_id", "assetId", Type::integer, false}},
         {"serial", "asset_id"}},
        {"cached_asset_guides",
         {{"asset_id", "assetId", Type::integer, false}, {"guide_id", "guideId", Type::integer, false}},
         {"asset_id", "guide_id"}},
        {"cached_asset_qualifications",
         {{"asset_id", "assetId", Type::integer, false},
          {"qualification_id", "qualificationId", Type::integer, false}},
         {"asset_id", "qualification_id"}},
        {"cached_guides",
         {{"id", "id", Type::integer, false},
          {"name", "name", Type::text, true},
          {"signature_required", "signatureRequired", Type::flag, false, "0"},
          {"nominate_observer", "nominateObserver", Type::flag, false, "0"},
          {"randomise_questions", "randomiseQuestions", Type::flag, false, "0"},
          {"allow_hours_update", "allowHoursUpdate", Type::flag, false, "0"},
          {"require_hours_update", "requireHoursUpdate", Type::flag, false, "0"},
          {"require_kilometers_update", "requireKilometersUpdate", Type::flag, false, "0"},
          {"meter_type_to_update_kms", "meterTypeToUpdateKms", Type::text, false, "'none'"},
          {"is_on_hire_checklist", "isOnHireChecklist", Type::flag, false, "0"}},
         {"id"}},
        {"cached_questions",
         {{"id", "id", Type::integer, false},
          {"guide_id", "guideId", Type::integer, false},
          {"order", "order", Type::integer, false, "0"},
          {"title", "title", Type::text, false},
          {"context", "context", Type::text, true},
          {"image_url", "imageUrl", Type::text, true},
          {"required_to_be_yes", "requiredToBeYes", Type::flag, false, "0"},
          {"no_still_operates", "noStillOperates", Type::flag, false, "0"},
          {"image_required_for_yes_response", "imageRequiredForYesResponse", Type::flag, false, "0"},
          {"generate_work_order_on_failure", "generateWorkOrderOnFailure", Type::flag, false, "0"},
          {"updated_at", "updatedAt", Type::time, true}},
         {"id"}},
        {"cached_documents",
         {{"id", "id", Type::integer, false},
          {"guide_id", "guideId", Type::integer, false},
          {"title", "title", Type::text, true},
          {"context", "context", Type::text, true},
          {"url", "url", Type::text, false},
          {"required_to_be_yes", "requiredToBeYes", Type::flag, false, "0"}},
         {"id"}},
        {"cached_qualifications", {{"id", "id", Type::integer, false}, {"name", "name", Type::text, true}}, {"id"}},
        {"cached_sub_qualifications",
         {{"qualification_id", "qualificationId", Type::integer, false},
          {"sub_qualification_id", "subQualificationId", Type::integer, false},
          {"direct", "direct", Type::flag, true}},
         {"qualification_id", "sub_qualification_id"}},
        {"cached_held_qualifications",
         {{"website_user_id", "websiteUserId", Type::integer, false},
          {"qualification_id", "qualificationId", Type::integer, false},
          {"expiry", "expiry", Type::time, true}},
         {"website_user_id", "qualification_id"}},
        {"cached_inductions", {{"id", "id", Type::integer, false}, {"name", "name", Type::text, true}}, {"id"}},
        {"cached_induction_requirements",
         {{"website_user_id", "websiteUserId", Type::integer, false},
          {"induction_id", "inductionId", Type::integer, false},
          {"level", "level", Type::text, false},
          {"place_id", "placeId", Type::integer, false},
          {"next_due", "nextDue", Type::time, true}},
         {"website_user_id", "induction_id", "level", "place_id"}},
        {"cached_observers", {{"id", "id", Type::integer, false}, {"name", "name", Type::text, false}}, {"id"}},
        {"sync_meta",
         {{"id", "id", Type::integer, false, "0"},
          {"server_time", "serverTime", Type::text, true},
          {"etag", "etag", Type::text, true},
          {"last_sync_at", "lastSyncAt", Type::time, true},
          {"stale_sync_warning_days", "staleSyncWarningDays", Type::integer, false, "3"},
          {"website_user_id", "websiteUserId", Type::integer, true},
          {"kiosk_asset_named", "kioskAssetNamed", Type::flag, false, "0"},
          {"kiosk_asset_id", "kioskAssetId", Type::integer, true}},
         {"id"}},
    };
    return tables;
}

// A name that is not listed is a programming error, hence the exception instead of a null result.
const CacheTable& CacheDatabase::table(const char* name)
{
    for (const CacheTable& each : entities()) {
        if (qstrcmp(each.name, name) == 0)
            return each;
    }
    throw std::invalid_argument("no such cache table");
}

// ---- times ----

namespace cache_schema {

// Writes two characters and returns the place after them. The value must lie between 0 and 99, and
// the caller provides the room.
char* twoDigits(char* at, int value)
{
    *at++ = char('0' + value / 10);
    *at++ = char('0' + value % 10);
    return at;
}

/// `time` as the cache writes it, into `text`; its length. By hand: a snapshot has tens of
/// thousands of times, and neither a date format nor printf is quick.
int timeChars(const QDateTime& time, char (&text)[64])
{
    // A UTC time is written with a Z. Any other kind is written as its wall clock followed by the
    // offset in force at that moment, so the instant can be recovered.
    const bool utc = time.timeSpec() == Qt::UTC;
    const int offset = utc ? 0 : time.offsetFromUtc();
    const QDateTime wall = utc ? time : time.toOffsetFromUtc(offset);
    const QDate date = wall.date();
    const QTime clock = wall.time();
    int length = 0;
    const int year = date.year();
    // Two pairs of digits cover the years 0 to 9999, so 2024 becomes 20 and 24. Years outside that
    // range may need a sign or a fifth digit and go through snprintf.
    if (year >= 0 && year <= 9999) {
        char* at = twoDigits(twoDigits(text, year / 100), year % 100);
        *at++ = '-';
        at = twoDigits(at, date.month());
        *at++ = '-';
        at = twoDigits(at, date.day());
        *at++ = 'T';
        at = twoDigits(at, clock.hour());
        *at++ = ':';
        at = twoDigits(at, clock.minute());
        *at++ = ':';
        at = twoDigits(at, clock.second());
        *at++ = '.';
        *at++ = char('0' + clock.msec() / 100);
        // The hundreds digit was written just before, so 7 ms gives "0" and then "07", which reads
        // as .007.
        at = twoDigits(at, clock.msec() % 100);
        length = int(at - text);
    } else {
        length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", year, date.month(), date.day(),
                               clock.hour(), clock.minute(), clock.second(), clock.msec());
    }
    // The absolute value keeps the division simple and the sign is taken from the offset itself:
    // -12600 seconds is 210 minutes and is written as " -03:30".
    const int minutes = qAbs(offset) / 60;
    if (utc) {
        text[length++] = 'Z';
    } else if (minutes / 60 > 99) {
        length += std::snprintf(text + length, sizeof text - size_t(length), " %c%02d:%02d", offset < 0 ? '-' : '+',
                                minutes / 60, minutes % 60);
    } else {
        text[length++] = ' ';
        text[length++] = offset < 0 ? '-' : '+';
        twoDigits(text + length, minutes / 60);
        length += 2;
        text[length++] = ':';
        twoDigits(text + length, minutes % 60);
        length += 2;
    }
    // The usual path leaves the text without a terminating zero, so callers must go by this
    // length.
    return length;
}

} // namespace cache_schema

QString cacheTimeText(const QDateTime& time)
{
    char text[64];
    const int length = cache_schema::timeChars(time, text);
    return QString::fromLatin1(text, length);
}

// Reads back what cacheTimeText() writes and also accepts an offset without the space, the colon
// or the minutes. Text that is not a valid time gives no value.
std::optional<QDateTime> cacheTimeFromText(const QString& text)
{
    static const QRegularExpression offsetAtEnd(QStringLiteral("\\s?([+-])(\\d{2})(?::?(\\d{2}))?\\z"));
    const QRegularExpressionMatch match = offsetAtEnd.match(text);
    if (match.hasMatch()) {
        const int sign = match.captured(1) == QLatin1String("-") ? -1 : 1;
        // Missing minutes convert to 0, so "+09" gives 32400 seconds and "+09:30" gives 34200.
        const int seconds = sign * (match.captured(2).toInt() * 3600 + match.captured(3).toInt() * 60);
        QDateTime local = QDateTime::fromString(text.left(match.capturedStart()), Qt::ISODateWithMs);
        if (!local.isValid())
            return std::nullopt;
        // This keeps the clock reading and only attaches the offset; the next line converts. So
        // "2024-05-01T08:30:00.000 +09:30" is the instant 23:00 UTC on 30 April, returned in the
        // device's own time zone.
        local.setOffsetFromUtc(seconds);
        return local.toLocalTime();
    }
    // Text without an offset is taken as UTC whether or not it ends in Z. Without the added Z, Qt
    // would read it as local time and shift the instant by the device's offset.
    const QString utc = text.endsWith(QLatin1Char('Z')) ? text : text + QLatin1Char('Z');
    QDateTime time = QDateTime::fromString(utc, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toUTC();
}

// ---- statements ----

CacheStatement& CacheStatement::bind(int index, qint64 value)
{
    // Indexes count from 1, as SQLite numbers its parameters. The binds return the statement so
    // that calls can be chained.
    sqlite3_bind_int64(m_statement, index, value);
    return *this;
}

CacheStatement& CacheStatement::bind(int index, double value)
{
    sqlite3_bind_double(m_statement, index, value);
    return *this;
}

namespace cache_schema {

/// `text` as UTF-8 in `out` (room for three bytes a unit), as QString::toUtf8() writes it; the
/// size, or -1 for a text with surrogates, which toUtf8() is left to write.
qsizetype utf8Into(QStringView text, char* out)
{
    // The unit's value decides the length: below 0x80 it takes one byte, below 0x800 two,
    // otherwise three. U+00E9 becomes C3 A9 and U+20AC becomes E2 82 AC.
    char* at = out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            *at++ = char(u);
        } else if (u < 0x800) {
            *at++ = char(0xC0 | (u >> 6));
            *at++ = char(0x80 | (u & 0x3F));
        } else if (u >= 0xD800 && u < 0xE000) {
            // Half of a surrogate pair cannot be encoded alone. Bytes already written to `out` are
            // then meaningless, and the caller starts again with toUtf8().
            return -1;
        } else {
            *at++ = char(0xE0 | (u >> 12));
            *at++ = char(0x80 | ((u >> 6) & 0x3F));
            *at++ = char(0x80 | (u & 0x3F));
        }
    }
    return at - out;
}

} // namespace cache_schema

CacheStatement& CacheStatement::bind(int index, const QString& value)
{
    // An import binds hundreds of thousands of short texts: encoded here, not in a new array
    // each (SQLite copies the bytes either way).
    char local[1024];
    // At three bytes a unit the buffer holds 1024 / 3 = 341 units, so longer texts take the slower
    // path below.
    if (value.size() <= qsizetype(sizeof local / 3)) {
        const qsizetype size = cache_schema::utf8Into(value, local);
        if (size >= 0) {
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed because the
            // buffer ends with this call. A null QString arrives here with size 0 and is stored as
            // empty text, not as NULL; bindNull() is the way to write NULL.
            sqlite3_bind_text(m_statement, index, local, int(size), SQLITE_TRANSIENT);
            return *this;
        }
    }
    const QByteArray utf8 = value.toUtf8();
    sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

namespace cache_schema {

// The tag must be the same where the pointer is bound and where it is read, because SQLite hands
// the pointer back only when the tags match. SQLite keeps the tag by address, so it has to be a
// string that lasts.
constexpr const char* idSetType = "vantorel_id_set";

/// vn_listed(set, id): whether a bound id set holds id. The set comes only through SQLite's
/// typed pointers, which no SQL text can make.
void listedFunction(sqlite3_context* context, int, sqlite3_value** arguments)
{
    // Anything other than a pointer bound with this tag reads as null here, and the answer is then
    // 0. A second argument that is not an integer, NULL included, also gives 0.
    const auto* ids = static_cast<const QSet<qint64>*>(sqlite3_value_pointer(arguments[0], idSetType));
    sqlite3_result_int(context, ids && sqlite3_value_type(arguments[1]) == SQLITE_INTEGER
                                    && ids->contains(sqlite3_value_int64(arguments[1])));
}

} // namespace cache_schema

CacheStatement& CacheStatement::bind(int index, const QSet<qint64>& ids)
{
    // Only the address is bound, with no destructor, so the set must stay alive and unchanged
    // until the statement has finished stepping. The const_cast serves SQLite's signature;
    // listedFunction only reads the set.
    sqlite3_bind_pointer(m_statement, index, const_cast<QSet<qint64>*>(&ids), cache_schema::idSetType, nullptr);
    return *this;
}

CacheStatement& CacheStatement::bind(int index, const QDateTime& value)
{
    // The text is ASCII: its bytes go in as they are.
    char text[64];
    // Gives the same form as cacheTimeText(), so that bound times and times written as text
    // compare alike.
    const int length = cache_schema::timeChars(value, text);
    sqlite3_bind_text(m_statement, index, text, length, SQLITE_TRANSIENT);
    return *this;
}

CacheStatement& CacheStatement::bindNull(int index)
{
    sqlite3_bind_null(m_statement, index);
    return *this;
}

// Rewinds the statement for another run but keeps its bindings, so a loop needs to bind only what
// changes. CacheConnection::statement() clears them as well.
CacheStatement& CacheStatement::reset()
{
    sqlite3_reset(m_statement);
    return *this;
}

// Steps to the end and drops any rows; a failure leaves through the exception that next() throws.
void CacheStatement::run()
{
    while (next()) { }
}

// True means a row is ready to be read. Any result other than a row or the end throws, including a
// lock that outlasts the busy timeout.
bool CacheStatement::next()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    throw OfflineStorageException(cache_schema::readFailure + QStringLiteral(" (") + QString::fromUtf8(sqlite3_errmsg(m_db))
                                  + QLatin1Char(')'));
}

// Each column is read through its value once: a search turns thousands of rows into values,
// and every column call of its own looks the column up again.
bool CacheStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

// SQLite would turn NULL into 0, which could pass for a real id or count. A NULL in a column read
// as mandatory therefore throws; optionalInteger() is for columns that may be empty.
qint64 CacheStatement::integer(int column) const
{
    sqlite3_value* value = sqlite3_column_value(m_statement, column);
    if (sqlite3_value_type(value) == SQLITE_NULL)
        throw OfflineStorageException(cache_schema::readFailure);
    return sqlite3_value_int64(value);
}

double CacheStatement::real(int column) const
{
    sqlite3_value* value = sqlite3_column_value(m_statement, column);
    if (sqlite3_value_type(value) == SQLITE_NULL)
        throw OfflineStorageException(cache_schema::readFailure);
    return sqlite3_value_double(value);
}

namespace cache_schema {

// The text must be fetched before its size, because fetching may convert the value and change the
// byte count. Callers rule out NULL first. The result is a copy and outlasts the next step.
QString textOf(sqlite3_value* value)
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QString::fromUtf8(bytes, sqlite3_value_bytes(value));
}

} // namespace cache_schema

QString CacheStatement::text(int column) const
{
    sqlite3_value* value = sqlite3_column_value(m_statement, column);
    if (sqlite3_value_type(value) == SQLITE_NULL)
        throw OfflineStorageException(cache_schema::readFailure);
    return cache_schema::textOf(value);
}

std::optional<qint64> CacheStatement::optionalInteger(int column) const
{
    sqlite3_value* value = sqlite3_column_value(m_statement, column);
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_value_int64(value);
}

std::optional<double> CacheStatement::optionalReal(int column) const
{
    sqlite3_value* value = sqlite3_column_value(m_statement, column);
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_value_double(value);
}

std::optional<QString> CacheStatement::optionalText(int column) const
{
    sqlite3_value* value = sqlite3_column_value(m_statement, column);
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return std::nullopt;
    return cache_schema::textOf(value);
}

QString CacheTextPool::take(const char* utf8, int size)
{
    // The lookup key borrows the caller's bytes, so a hit allocates nothing and returns a QString
    // that shares its data with the pooled one. The key that is stored below is a real copy,
    // because SQLite's bytes are gone after the next step.
    const QByteArray key = QByteArray::fromRawData(utf8, size);
    if (const auto found = m_texts.constFind(key); found != m_texts.constEnd())
        return *found;
    QString text = QString::fromUtf8(utf8, size);
    // Only a few hundred distinct ones are worth keeping; past that each is made as usual.
    if (m_texts.size() < 512)
        m_texts.insert(QByteArray(utf8, size), text);
    return text;
}

std::optional<QString> CacheStatement::optionalText(int column, CacheTextPool& pool) const
{
    sqlite3_value* value = sqlite3_column_value(m_statement, column);
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return pool.take(bytes, sqlite3_value_bytes(value));
}

// NULL comes back as no value, distinct from false. This matters for the `direct` column of
// cached_sub_qualifications, which is a nullable flag.
std::optional<bool> CacheStatement::optionalFlag(int column) const
{
    return isNull(column) ? std::nullopt : std::optional<bool>(flag(column));
}

// NULL and text that cannot be read as a time give the same empty result.
std::optional<QDateTime> CacheStatement::optionalTime(int column) const
{
    return isNull(column) ? std::nullopt : cacheTimeFromText(text(column));
}

// ---- the connection ----

CacheConnection::CacheConnection(QString path)
    : m_path(std::move(path))
{ }

// Statements are finalized first because sqlite3_close() refuses to close a connection that still
// has any.
CacheConnection::~CacheConnection()
{
    for (auto& [sql, statement] : m_statements)
        sqlite3_finalize(statement);
    if (m_db)
        sqlite3_close(m_db);
}

// Takes the message of the connection's latest error, so it has to be called right after the
// failing SQLite call, before another one replaces it.
void CacheConnection::fail(const char* what)
{
    throw OfflineStorageException(cache_schema::readFailure + QStringLiteral(" (") + QString::fromLatin1(what) + QStringLiteral(": ")
                                  + QString::fromUtf8(sqlite3_errmsg(m_db)) + QLatin1Char(')'));
}

// Opens the file on first use, so building a CacheConnection touches no file and errors reach the
// first operation.
sqlite3* CacheConnection::handle()
{
    if (m_broken)
        std::rethrow_exception(m_broken);
    if (!m_db) {
        open();
        try {
            migrate();
        } catch (...) {
            // By now m_db is set, so without this record the next call would skip migrate() and
            // work on a file with the wrong schema. A failed open() leaves m_db null instead and
            // is simply tried again.
            m_broken = std::current_exception();
            throw;
        }
    }
    return m_db;
}

void CacheConnection::open()
{
    // SQLite creates a missing file but not the directories above it.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Made (or narrowed) before SQLite opens it: its journals take the database file's mode.
    private_files::ensureFile(m_path);
    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(m_path);
    // Only the worker ever touches the connection, so SQLite need not lock it on every call.
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        // A failed open can still return a handle that has to be released; closing a null one does
        // nothing.
        sqlite3_close(db);
        // Only this statement fails: the next one tries the file again.
        throw OfflineStorageException(cache_schema::openFailure);
    }
    // Another connection to the file (a second process) may hold it for a moment.
    sqlite3_busy_timeout(db, 5000);
    // Functions belong to a connection, so this must be registered before any statement that uses
    // vn_listed is prepared. SQLITE_DIRECTONLY keeps it out of views, triggers and other parts of
    // the stored schema.
    if (sqlite3_create_function_v2(db, "vn_listed", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                   &cache_schema::listedFunction, nullptr, nullptr, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        throw OfflineStorageException(cache_schema::openFailure);
    }
    // Set last, so a setup that fails halfway leaves no half-ready connection for handle() to
    // return.
    m_db = db;
}

void CacheConnection::execute(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(handle(), sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // The message belongs to SQLite, so it is copied before being freed.
        const QString reason = QString::fromUtf8(message ? message : "");
        sqlite3_free(message);
        throw OfflineStorageException(cache_schema::readFailure + QStringLiteral(" (") + reason + QLatin1Char(')'));
    }
}

// Meant for error paths: it uses m_db directly, so it neither opens the file nor throws.
// Autocommit is off only inside a transaction; otherwise there is nothing to undo.
void CacheConnection::rollbackQuietly()
{
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Prepares an SQL text on first use and reuses it afterwards. Callers asking for the same SQL
// share one underlying statement, so a second request while the first is still being read rewinds
// it and drops its bindings.
CacheStatement CacheConnection::statement(const char* sql)
{
    sqlite3* db = handle();
    auto found = m_statements.find(sql);
    if (found == m_statements.end()) {
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr) != SQLITE_OK)
            fail("prepare");
        found = m_statements.emplace(sql, prepared).first;
    }
    // The previous user may have stopped halfway through the rows. After these two calls the
    // statement starts from the beginning with its parameters NULL, and no earlier id set stays
    // bound.
    sqlite3_reset(found->second);
    sqlite3_clear_bindings(found->second);
    return CacheStatement(db, found->second);
}

// Brings the file to schemaVersion in one transaction: either the schema and its version number
// both change or neither does.
void CacheConnection::migrate()
{
    auto run = [this](const QString& sql) {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            const QString reason = QString::fromUtf8(message ? message : "");
            sqlite3_free(message);
            throw OfflineStorageException(cache_schema::openFailure + QStringLiteral(" (") + reason + QLatin1Char(')'));
        }
    };
    // A newly created file reports 0, which leads to the branch that builds the tables from
    // scratch.
    auto storedVersion = [this] {
        sqlite3_stmt* query = nullptr;
        int version = 0;
        if (sqlite3_prepare_v2(m_db, "PRAGMA user_version", -1, &query, nullptr) == SQLITE_OK
            && sqlite3_step(query) == SQLITE_ROW)
            version = sqlite3_column_int(query, 0);
        sqlite3_finalize(query);
        return version;
    };
    // Leaves out SQLite's internal tables, which cannot be dropped. The names are gathered
    // completely and the query is finalized before the caller drops anything, because an active
    // read would keep the tables locked.
    auto tableNames = [this](const char* type) {
        QStringList names;
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(m_db, "SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%'", -1,
                               &query, nullptr)
            == SQLITE_OK) {
            sqlite3_bind_text(query, 1, type, -1, SQLITE_STATIC);
            while (sqlite3_step(query) == SQLITE_ROW)
                names.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, 0))));
        }
        sqlite3_finalize(query);
        return names;
    };
    // These names come from the file and may contain quotes, which are doubled: a"b becomes
    // "a""b".
    auto quoted = [](const QString& name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); };
    // Existing rows take the column's default. SQLite therefore accepts a NOT NULL column here
    // only with a default that is not NULL, such as the 1 of offline_eligible. Adding a column
    // that already exists fails, so a step must run only for files that lack it.
    auto addColumn = [&](const char* table, const char* column) {
        run(QStringLiteral("ALTER TABLE ") + cache_schema::quotedName(table) + QStringLiteral(" ADD COLUMN ")
            + CacheDatabase::table(table).column(column)->definition() + QLatin1Char(';'));
    };
    // Used by the steps whose new columns start as NULL. Without a stored etag there is nothing to
    // compare with the platform's copy, so a full snapshot can fill them.
    auto clearEtag = [&] { run(QStringLiteral("UPDATE \"sync_meta\" SET \"etag\" = NULL;")); };

    const int from = storedVersion();
    if (from == CacheDatabase::schemaVersion)
        return;
    // IMMEDIATE takes the write lock at the start, so waiting for another connection happens here
    // and not between two schema changes.
    run(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        // A file without a version that holds tables is the stand-in's, which no screen ever
        // filled; a newer one is a later release's, whose columns this one cannot know. The
        // cache is only a mirror of the platform, so both start over and the next sync fills
        // them: neither is marked with a version that does not describe it.
        if (from == 0 || from > CacheDatabase::schemaVersion) {
            // Indexes and triggers need no loop of their own, because they go together with their
            // table or view.
            for (const QString& view : tableNames("view"))
                run(QStringLiteral("DROP VIEW IF EXISTS ") + quoted(view) + QLatin1Char(';'));
            for (const QString& table : tableNames("table"))
                run(QStringLiteral("DROP TABLE IF EXISTS ") + quoted(table) + QLatin1Char(';'));
            for (const CacheTable& table : CacheDatabase::entities())
                run(table.createStatement());
        } else {
            // The steps are cumulative and run in order: a file at version 5 takes the last three,
            // one at version 1 takes them all. A new step goes at the end, with a higher
            // schemaVersion.
            if (from < 2)
                addColumn("cached_assets", "offline_eligible");
            if (from < 3)
                addColumn("sync_meta", "website_user_id");
            if (from < 4) {
                addColumn("cached_assets", "site_id");
                addColumn("cached_assets", "customer_id");
                addColumn("cached_assets", "client_id");
                addColumn("cached_sub_qualifications", "direct");
                // Both tables are created with their present definition. A later step that adds a
                // column to either must skip files that pass through here, or the column would be
                // added twice.
                run(CacheDatabase::table("cached_inductions").createStatement());
                run(CacheDatabase::table("cached_induction_requirements").createStatement());
                clearEtag();
            }
            if (from < 5)
                run(QStringLiteral("DROP TABLE IF EXISTS \"cached_operators\";"));
            if (from < 6) {
                addColumn("sync_meta", "kiosk_asset_named");
                addColumn("sync_meta", "kiosk_asset_id");
            }
            if (from < 7) {
                addColumn("cached_assets", "pre_start_status");
                clearEtag();
            }
            if (from < 8) {
                addColumn("cached_assets", "image_url");
                clearEtag();
            }
        }
        // The version is stored inside the transaction, so a rollback restores the old number and
        // the upgrade starts again from the same point.
        run(QStringLiteral("PRAGMA user_version = %1;").arg(CacheDatabase::schemaVersion));
        run(QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// ---- the database ----

namespace cache_schema {
std::atomic<int> liveCacheDatabases{0};
} // namespace cache_schema

// Counts living CacheDatabase objects, including those whose file has not been opened yet.
int CacheDatabase::openCount()
{
    return cache_schema::liveCacheDatabases.load();
}

// Touches no file; the connection opens when the first operation asks for its handle.
CacheDatabase::CacheDatabase(QString path)
    : m_path(std::move(path))
    , m_connection(std::make_shared<CacheConnection>(m_path))
{
    // One thread that never expires: the connection is that thread's alone.
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
    ++cache_schema::liveCacheDatabases;
}

CacheDatabase::~CacheDatabase()
{
    // The connection closes on its own thread, after every operation already handed to it.
    m_worker.start([connection = std::move(m_connection)]() mutable { connection.reset(); });
    // Waits for the queued work and the closing task before the members go away, and lowers the
    // count only after that.
    m_worker.waitForDone();
    --cache_schema::liveCacheDatabases;
}

// Only joins the directory and the file name. The directory may still be missing, since
// CacheConnection::open() creates it.
std::unique_ptr<CacheDatabase> CacheDatabase::open(const QString& documentsDirectory)
{
    return forFile(QDir(documentsDirectory).filePath(QString::fromLatin1(fileName)));
}

// Always returns an object; a path that cannot be used shows up as an exception in the first
// operation.
std::unique_ptr<CacheDatabase> CacheDatabase::forFile(const QString& path)
{
    return std::unique_ptr<CacheDatabase>(new CacheDatabase(path));
}

} // namespace vantorel
