/*
 * Turns JSON replies about an asset's change history and device log into plain value structs, and
 * refuses a whole reply at the first rule it breaks. Small readers in the unnamed namespace each
 * check one kind of field and throw through a shared test; the fromJson functions call them from
 * the page down to its rows, files, columns and records, so a page is returned only once all of it
 * has passed. Rules that span several items, such as unique ids, known column keys and time order,
 * are kept by the page readers. Some members are checked and then dropped, so a reply needs them
 * even though no struct holds them. The same values can afterwards be turned into display text.
 */
#include "asset_control/asset_control_history_models.h"

#include "asset_control/asset_control_access.h"
#include "core/validation.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <limits>

namespace vantorel {

namespace {

const QString invalidData = QStringLiteral("Invalid asset history data.");
const QString invalidCursor = QStringLiteral("Invalid asset control cursor.");
const QString invalidObject = QStringLiteral("Invalid asset control response object.");

// Limits are inclusive: a reply may hold exactly this many and is refused at one more. Text limits
// count UTF-16 units, so a character outside the basic plane uses up two.
constexpr qsizetype maxValueText = 20000;
constexpr qsizetype maxListText = 10000;
constexpr qsizetype maxListTexts = 500;
constexpr qsizetype maxChoices = 1000;
constexpr qsizetype maxChanges = 25;
constexpr qsizetype maxRows = 500;
constexpr qsizetype maxFiles = 100;
constexpr qsizetype maxColumns = 100;
constexpr qsizetype maxRecords = 100;
constexpr qsizetype maxRecordEntries = 100;
constexpr qint64 maxPage = 100000;

// Being noreturn lets a value-returning function such as identifier end in a catch block that
// calls this, with no dummy return after it.
[[noreturn]] void refuse(const QString& sentence = invalidData)
{
    throw AssetControlHistoryFormatError(sentence);
}

void require(bool holds, const QString& sentence = invalidData)
{
    if (!holds)
        refuse(sentence);
}

// Treats a missing member and an explicit null alike. The device log's next_cursor, client_id and
// tracker_id test only the pointer instead, so a null there goes on to the text check.
bool isAbsent(const Json* value)
{
    return !value || value->is_null();
}

/// A text of at most `max` UTF-16 units, holding no control character but tab, line feed and
/// carriage return.
QString historyText(const Json* value, qsizetype max, bool empty = true)
{
    // A missing member becomes an empty optional here, so it fails the next test just as a value
    // of the wrong type does.
    const std::optional<QString> text = value ? jsonString(*value) : std::nullopt;
    require(text && text->size() <= max && (empty || !text->isEmpty()));
    for (const QChar c : *text) {
        const char16_t code = c.unicode();
        require((code >= 32 || code == 9 || code == 10 || code == 13) && code != 127);
    }
    return *text;
}

// Missing or null gives no time, but an empty text is refused. The result is in UTC:
// "2024-03-01T10:00:00+02:00" becomes 08:00 on that day.
std::optional<QDateTime> optionalTime(const Json* value)
{
    if (isAbsent(value))
        return std::nullopt;
    // Qt reads an ISO time without an offset as local time, which would make one reply mean
    // different instants on different machines, so an offset or Z is demanded. \z matches only at
    // the very end, where $ would also let a trailing line feed through.
    static const QRegularExpression zone(QStringLiteral("(?:Z|[+-][0-9]{2}:[0-9]{2})\\z"));
    const QString text = historyText(value, 100, false);
    require(zone.match(text).hasMatch());
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    require(time.isValid());
    return time.toUTC();
}

int pageNumber(const Json* value)
{
    const std::optional<qint64> number = value ? jsonInt64(*value) : std::nullopt;
    // The range is tested on the 64-bit number, before the cast, so narrowing to int cannot change
    // it.
    require(number && *number >= 1 && *number <= maxPage);
    return int(*number);
}

// A missing list is refused, not read as an empty one. The reference returned points into the
// reply and is good only while that reply lives.
const Json& boundedList(const Json* value, qsizetype max)
{
    require(value && value->is_array() && qsizetype(value->size()) <= max);
    return *value;
}

const Json& object(const Json* value, const QString& sentence = invalidData)
{
    require(value && value->is_object(), sentence);
    return *value;
}

// Only a JSON true or false passes; 0, 1 or a text "true" does not.
bool flag(const Json* value)
{
    require(value && value->is_boolean());
    return value->get<bool>();
}

QString identifier(const Json* value)
{
    const std::optional<QString> text = value ? jsonString(*value) : std::nullopt;
    require(text.has_value(), QStringLiteral("Invalid asset control identifier."));
    // assetControlId reports a bad identifier as a plain std::invalid_argument. It is thrown again
    // as the format error with its message kept, so a caller of fromJson can catch the one type.
    try {
        return assetControlId(*text);
    } catch (const std::invalid_argument& error) {
        refuse(QString::fromUtf8(error.what()));
    }
}

// A positive 64-bit id kept as text. Zero and leading zeros are refused, so each id has one
// spelling and the device log page can find duplicates by comparing texts.
QString bigAutoId(const Json* value)
{
    static const QRegularExpression digits = validation::wholeStringPattern(QStringLiteral("[1-9][0-9]{0,18}"));
    const std::optional<QString> text = value ? jsonString(*value) : std::nullopt;
    require(text && digits.match(*text).hasMatch());
    bool fits = false;
    const qulonglong number = text->toULongLong(&fits);
    // The pattern alone admits 19 digits that are too large: 9999999999999999999 fits an unsigned
    // 64-bit number but exceeds 9223372036854775807, and is refused here.
    require(fits && number <= qulonglong(std::numeric_limits<qint64>::max()));
    return *text;
}

// Order and duplicates are kept, and an item may be an empty text.
QStringList textList(const Json* value, qsizetype maxItems, qsizetype maxLength)
{
    QStringList texts;
    for (const Json& item : boundedList(value, maxItems))
        texts.append(historyText(&item, maxLength));
    return texts;
}

// The member itself must be present; a JSON null is a valid answer and means nothing was recorded.
// Objects are refused in every case, and arrays unless `lists` is set.
AssetControlHistoryValue historyValue(const Json* value, bool lists)
{
    require(value != nullptr);
    if (value->is_null())
        return std::monostate{};
    if (value->is_boolean())
        return value->get<bool>();
    // Integers are tried before the general number branch because a double holds only 53 bits
    // exactly; 9007199254740993 would come out as 9007199254740992.
    if (const std::optional<qint64> integer = jsonInt64(*value))
        return *integer;
    if (value->is_number()) {
        // An integer beyond 64 signed bits is still a finite number.
        const double real = value->get<double>();
        require(std::isfinite(real));
        return real;
    }
    if (value->is_string())
        return historyText(value, maxValueText);
    require(lists && value->is_array());
    return textList(value, maxListTexts, maxListText);
}

QList<AssetControlHistoryChoice> choices(const Json* value)
{
    QList<AssetControlHistoryChoice> list;
    QSet<QString> keys;
    for (const Json& item : boundedList(value, maxChoices)) {
        AssetControlHistoryChoice choice = AssetControlHistoryChoice::fromJson(item);
        // Keys are compared exactly, so two that differ only in case count as different choices.
        require(!keys.contains(choice.key));
        keys.insert(choice.key);
        list.append(std::move(choice));
    }
    return list;
}

const Json* member(const Json& object, std::string_view name)
{
    return jsonMember(object, name);
}

QString numberText(double real)
{
    // Gives the fewest digits that still read back as the same double, so 0.1 shows as "0.1".
    // QString::number ignores the user's locale, so the decimal separator is a point.
    return QString::number(real, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// The exception base stores bytes: the message goes in as UTF-8 and message() decodes it as UTF-8,
// so text beyond ASCII survives. The argument error below does the same.
AssetControlHistoryFormatError::AssetControlHistoryFormatError(const QString& message)
    : std::invalid_argument(message.toStdString())
{ }

AssetControlHistoryArgumentError::AssetControlHistoryArgumentError(const QString& message, QString name)
    : std::invalid_argument(message.toStdString())
    , m_name(std::move(name))
{ }

QString assetControlHistoryValue(const AssetControlHistoryValue& value)
{
    const QString notRecorded = QStringLiteral("Not recorded");
    if (std::holds_alternative<std::monostate>(value))
        return notRecorded;
    if (const bool* flag = std::get_if<bool>(&value))
        return *flag ? QStringLiteral("Yes") : QStringLiteral("No");
    if (const qint64* integer = std::get_if<qint64>(&value))
        return QString::number(*integer);
    if (const double* real = std::get_if<double>(&value))
        return numberText(*real);
    if (const QString* text = std::get_if<QString>(&value))
        return text->isEmpty() ? notRecorded : *text;
    QStringList shown;
    for (const QString& item : std::get<QStringList>(value))
        shown.append(assetControlHistoryValue(item));
    return shown.join(QStringLiteral(", "));
}

// Also applied to next_cursor when a device log page is read. It throws the format error, not the
// argument error, wherever the text came from.
QString assetControlHistoryCursor(const QString& text)
{
    static const QRegularExpression cursor = validation::wholeStringPattern(QStringLiteral("[A-Za-z0-9_:.-]{1,2048}"));
    require(cursor.match(text).hasMatch(), invalidCursor);
    return text;
}

AssetControlHistoryChoice AssetControlHistoryChoice::fromJson(const Json& json)
{
    object(&json);
    AssetControlHistoryChoice choice;
    choice.key = historyText(member(json, "key"), 100, false);
    choice.label = historyText(member(json, "label"), 300, false);
    return choice;
}

AssetControlChangeRow AssetControlChangeRow::fromJson(const Json& json)
{
    object(&json);
    // Checked and dropped: the reply must carry this flag, though the row does not keep it.
    flag(member(json, "is_list"));
    AssetControlChangeRow row;
    row.label = historyText(member(json, "label"), 1000, false);
    // Both sides must be present, but either may be null, as when a field had no value before the
    // change.
    row.before = historyValue(member(json, "before"), true);
    row.after = historyValue(member(json, "after"), true);
    row.added = textList(member(json, "added"), maxListTexts, maxListText);
    row.removed = textList(member(json, "removed"), maxListTexts, maxListText);
    return row;
}

AssetControlChangeFile AssetControlChangeFile::fromJson(const Json& json)
{
    object(&json);
    bigAutoId(member(json, "event_id"));
    return AssetControlChangeFile{historyText(member(json, "name"), 1000, false)};
}

AssetControlChange AssetControlChange::fromJson(const Json& json)
{
    object(&json);
    AssetControlChange change;
    change.legacy = flag(member(json, "legacy"));
    const Json* truncated = member(json, "details_truncated");
    // May be missing or null, which reads as false, whereas `legacy` must be present. Any other
    // type is refused.
    change.detailsTruncated = !isAbsent(truncated) && flag(truncated);
    change.id = historyText(member(json, "id"), 300, false);
    change.actor = historyText(member(json, "actor"), 1000);
    historyText(member(json, "actor_kind"), 100);
    change.actorKindLabel = historyText(member(json, "actor_kind_label"), 300);
    change.source = historyText(member(json, "source"), 1000);
    change.summary = historyText(member(json, "summary"), 16000);
    change.action = historyText(member(json, "action"), 300);
    historyText(member(json, "object_type"), 300);
    change.objectLabel = historyText(member(json, "object_label"), 1000);
    change.occurredAt = optionalTime(member(json, "occurred_at"));
    for (const Json& row : boundedList(member(json, "rows"), maxRows))
        change.rows.append(AssetControlChangeRow::fromJson(row));
    for (const Json& file : boundedList(member(json, "files"), maxFiles))
        change.files.append(AssetControlChangeFile::fromJson(file));
    return change;
}

AssetControlChangesPage AssetControlChangesPage::fromJson(const Json& json)
{
    object(&json);
    AssetControlChangesPage page;
    page.page = pageNumber(member(json, "page"));
    const Json* next = member(json, "next_page");
    if (!isAbsent(next))
        page.nextPage = pageNumber(next);
    // The two ways of saying that more follows must agree. Page 3 with has_more true needs
    // next_page 4; with has_more false, next_page must be missing or null. Page 100,000 can have
    // no next page, since pageNumber refuses 100,001.
    require(flag(member(json, "has_more")) == page.nextPage.has_value());
    require(!page.nextPage || *page.nextPage == page.page + 1);

    QSet<QString> ids;
    for (const Json& item : boundedList(member(json, "items"), maxChanges)) {
        AssetControlChange change = AssetControlChange::fromJson(item);
        require(!ids.contains(change.id));
        ids.insert(change.id);
        page.items.append(std::move(change));
    }
    // An empty page has to be the last one.
    require(!page.nextPage || !page.items.isEmpty());

    page.assetId = identifier(member(json, "asset_id"));
    if (const Json* client = member(json, "client_id"); !isAbsent(client))
        page.clientId = identifier(client);
    page.timeZone = historyText(member(json, "timezone"), 100, false);
    page.startedAt = optionalTime(member(json, "started_at"));
    page.fieldChoices = choices(member(json, "field_choices"));
    page.recordGroups = choices(member(json, "record_groups"));
    return page;
}

AssetControlDeviceLogColumn AssetControlDeviceLogColumn::fromJson(const Json& json)
{
    static const QRegularExpression keyForm = validation::wholeStringPattern(QStringLiteral("[A-Za-z][A-Za-z0-9_]*"));
    object(&json);
    AssetControlDeviceLogColumn column;
    column.key = historyText(member(json, "key"), 100, false);
    require(keyForm.match(column.key).hasMatch());
    column.defaultVisible = flag(member(json, "default_visible"));
    column.label = historyText(member(json, "label"), 300, false);
    column.type = historyText(member(json, "type"), 100, false);
    return column;
}

AssetControlDeviceLogRecord AssetControlDeviceLogRecord::fromJson(const Json& json)
{
    object(&json);
    const Json& values = object(member(json, "values"));
    // The entry count is checked before any key is looked at, which bounds the loops below.
    require(qsizetype(values.size()) <= maxRecordEntries);
    const Json* display = member(json, "display_values");
    // Display texts are optional and may cover just some of the values. Their keys are all checked
    // before the record is filled.
    if (!isAbsent(display)) {
        object(display);
        require(qsizetype(display->size()) <= maxRecordEntries);
        for (const auto& [key, shown] : display->items())
            require(values.contains(key));
    }
    AssetControlDeviceLogRecord record;
    record.id = bigAutoId(member(json, "id"));
    record.recordedAt = optionalTime(member(json, "recorded_at"));
    // The hash keeps no order; the order for display comes from the page's columns.
    for (const auto& [key, value] : values.items())
        record.values.insert(jsonQString(key), historyValue(&value, false));
    if (!isAbsent(display))
        for (const auto& [key, shown] : display->items())
            record.displayValues.insert(jsonQString(key), historyText(&shown, 16000));
    return record;
}

AssetControlDeviceLogPage AssetControlDeviceLogPage::fromJson(const Json& json)
{
    object(&json);
    AssetControlDeviceLogPage page;
    // Columns are read before the records because each record's keys are checked against them. At
    // least one column is needed even when there are no records.
    const Json& columns = boundedList(member(json, "columns"), maxColumns);
    require(!columns.empty());
    QSet<QString> keys;
    for (const Json& item : columns) {
        AssetControlDeviceLogColumn column = AssetControlDeviceLogColumn::fromJson(item);
        require(!keys.contains(column.key));
        keys.insert(column.key);
        page.columns.append(std::move(column));
    }

    QSet<QString> ids;
    for (const Json& item : boundedList(member(json, "items"), maxRecords)) {
        AssetControlDeviceLogRecord record = AssetControlDeviceLogRecord::fromJson(item);
        require(!ids.contains(record.id));
        ids.insert(record.id);
        // A record may not carry a key without a column, but it may lack a value for a column, so
        // a lookup by column key has to allow for a miss.
        for (auto it = record.values.cbegin(); it != record.values.cend(); ++it)
            require(keys.contains(it.key()));
        page.records.append(std::move(record));
    }

    if (const Json* next = member(json, "next_cursor")) {
        const std::optional<QString> text = jsonString(*next);
        require(text.has_value(), invalidCursor);
        page.nextCursor = assetControlHistoryCursor(*text);
    }
    require(flag(member(json, "has_more")) == page.nextCursor.has_value());
    require(!page.nextCursor || !page.records.isEmpty());

    const Json& source = object(member(json, "source"), invalidObject);
    const auto exactly = [&source](std::string_view name, std::string_view expected) {
        const Json* value = jsonMember(source, name);
        // The type is tested first because get_ref throws the JSON library's own exception on a
        // value that is not a string.
        require(value && value->is_string() && value->get_ref<const std::string&>() == expected);
    };
    // The reply must declare this order, and the loop below then tests that the records really
    // follow it.
    exactly("ordering", "recorded_at_desc");
    exactly("corrections", "canonical_map_neighbours");
    exactly("live_mode", "manual");

    // Newest first, and the records without a time after all those with one.
    for (qsizetype n = 1; n < page.records.size(); ++n) {
        // Times 10:00, 10:00, 09:00, none, none pass, since equal times are allowed. 10:00, none,
        // 09:00 fails at the third record, whose predecessor has no time.
        const std::optional<QDateTime>& previous = page.records.at(n - 1).recordedAt;
        const std::optional<QDateTime>& current = page.records.at(n).recordedAt;
        if (current)
            require(previous && *current <= *previous);
    }

    page.assetId = identifier(member(json, "asset_id"));
    if (const Json* client = member(json, "client_id"))
        page.clientId = identifier(client);
    page.timeZone = historyText(member(json, "timezone"), 100, false);
    // Must be present but may be empty, while tracker_id below may be left out altogether.
    page.backend = historyText(jsonMember(source, "backend"), 100);
    if (const Json* tracker = jsonMember(source, "tracker_id"))
        page.trackerId = historyText(tracker, 300);
    return page;
}

} // namespace vantorel
