/*
 * Keeps an account's history bookmarks in a local document and, when the account has a sync
 * engine, reconciles them with it. HistoryBookmark checks itself on construction, so values from
 * the form, the file and the engine meet the same limits. Store operations read, change and
 * replace the document inside one shared chain. load() offers local bookmarks to the engine,
 * refreshes it and rewrites one asset's part of the file from its entries; put() and remove() tell
 * the engine first and write the file after. Without an engine the file alone is used.
 */
#include "live_map/history_replay/history_bookmarks.h"

#include "core/debug_log.h"
#include "core/digest.h"
#include "core/iso_date_time.h"
#include "core/uuid.h"
#include "core/validation.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/sync/native_preference_rules.h"
#include "live_map/sync/native_preferences_sync.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <memory>

namespace vantorel {

namespace {

const QString invalidBookmark = QStringLiteral("Invalid history bookmark.");
const QString unverifiedAccount = QStringLiteral("Your account could not be verified for bookmarks.");
const QString unverifiedSync = QStringLiteral("Your bookmark sync account could not be verified.");
const QString closedAccount = QStringLiteral("This bookmark account is closed.");
const QString unreadable =
    QStringLiteral("Local history bookmarks could not be read. The existing file has been kept.");
const QString tooMany = QStringLiteral("This account has too many local bookmarks. Remove an old bookmark first.");
const QString full = QStringLiteral("Local bookmarks are full. Remove an old bookmark before saving another.");
const QString storageFailed =
    QStringLiteral("Could not save local history bookmarks. Check that this app can access its storage.");
const QString bookmarkKind = QStringLiteral("bookmark");

// Accepts only text that names its zone, since a time without one would be read as local time and
// mean a different instant on each device.
bool isSyncedBookmarkTime(const OrderedJson& value)
{
    const std::optional<QString> text = jsonString(value);
    if (!text)
        return false;
    static const QRegularExpression zone = validation::wholeStringPattern(
        QStringLiteral(".*(Z|[+-]\\d\\d:\\d\\d)"), QRegularExpression::DotMatchesEverythingOption);
    if (!zone.match(*text).hasMatch())
        return false;
    const QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!time.isValid())
        return false;
    // The year is judged in UTC, not as written: 1969-12-31T23:30:00-01:00 is already 1970 and
    // passes, while 3000-12-31T23:30:00-01:00 is 3001 and fails.
    const int year = time.toUTC().date().year();
    return year >= 1970 && year <= 3000;
}

constexpr int maxNamespaceLength = 1024;

// One chain for every store in the process, so two store objects working on the same account still
// queue behind each other. It is made on first use.
SerialChain& chain()
{
    static SerialChain shared;
    return shared;
}

[[noreturn]] void refuse(const QString& message)
{
    throw HistoryBookmarksStorageException(message);
}

// Turns a document error into the sentence shown to the user. refuse() does not return, so no case
// falls into the next; failed reads and failed writes share the last message.
[[noreturn]] void rethrowStorage(const AccountDocumentError& error)
{
    switch (error.kind()) {
    case AccountDocumentError::Kind::Unreadable:
        refuse(unreadable);
    case AccountDocumentError::Kind::TooLarge:
        refuse(full);
    case AccountDocumentError::Kind::ReadFailed:
    case AccountDocumentError::Kind::WriteFailed:
        break;
    }
    refuse(storageFailed);
}

// The namespace is "<origin>|<website user id>", the text the account's engine reports.
DocumentAccount accountOf(const QString& accountNamespace)
{
    // The length and text checks come before parsing, and both failures give the same message, so
    // a caller cannot tell a malformed namespace from an overlong one.
    if (!history_bookmarks::isText(accountNamespace, maxNamespaceLength))
        refuse(unverifiedAccount);
    if (std::optional<DocumentAccount> account = DocumentAccount::fromNamespace(accountNamespace))
        return *account;
    refuse(unverifiedAccount);
}

// Microseconds of the first instant of 3001 (UTC): the first year a bookmark may not carry.
HistoryTimeUs endOfYear3000()
{
    static const HistoryTimeUs end =
        historyTime(QDateTime(QDate(3001, 1, 1), QTime(0, 0), QTimeZone::utc()));
    return end;
}

// The time as the store writes it, "2024-05-01T08:30:00.000Z" with three or six fraction
// digits, read without the general grammar; none for any other shape or a field out of range.
std::optional<HistoryTimeUs> writtenTime(QStringView text)
{
    // 24 characters means three fraction digits and 27 means six. The fixed positions read below
    // rely on this check, as does the fraction length, size - 21: the 20 characters before the
    // fraction and the closing Z.
    if (text.size() != 24 && text.size() != 27)
        return std::nullopt;
    // Gives -1 for a non-digit, which the lower bounds below reject. Zero could not serve as the
    // mark, because it is a valid hour, minute, second or fraction.
    const auto digits = [&](qsizetype at, qsizetype count) -> int {
        int value = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + int(c - u'0');
        }
        return value;
    };
    const qsizetype fraction = text.size() - 21;
    if (text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' || text[16] != u':'
        || text[19] != u'.' || text.back() != u'Z')
        return std::nullopt;
    const int year = digits(0, 4);
    const int month = digits(5, 2);
    const int day = digits(8, 2);
    const int hour = digits(11, 2);
    const int minute = digits(14, 2);
    const int second = digits(17, 2);
    const int part = digits(20, fraction);
    // A field with a non-digit reads as -1.
    if (year < 1970 || year > 3000 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23
        || minute < 0 || minute > 59 || second < 0 || second > 59 || part < 0)
        return std::nullopt;
    // Days past the month's end roll over, as the general reading has them.
    const qint64 days = QDate(year, month, 1).toJulianDay() - QDate(1970, 1, 1).toJulianDay() + day - 1;
    // 1970-01-02T00:00:01.500Z gives days = 1 and seconds = 86401; the three-digit part 500
    // becomes 500000, for a total of 86401500000 microseconds. Six digits are already microseconds
    // and are added as they are.
    const qint64 seconds = days * 86400 + (hour * 60 + minute) * 60 + second;
    return seconds * 1000000 + (fraction == 3 ? part * 1000 : part);
}

// Tries the fixed shape first and falls back to the general parser for other spellings, such as an
// offset in place of Z. Both paths return microseconds; the year range for the fallback is left to
// the HistoryBookmark constructor.
HistoryTimeUs bookmarkTime(const QString& text)
{
    if (const std::optional<HistoryTimeUs> written = writtenTime(text))
        return *written;
    static const QRegularExpression zone =
        validation::wholeStringPattern(QStringLiteral(".*(Z|[+-]\\d\\d:\\d\\d)"), QRegularExpression::DotMatchesEverythingOption);
    const std::optional<IsoDateTime> parsed =
        zone.match(text).hasMatch() ? parseIsoDateTime(text) : std::nullopt;
    if (!parsed || !parsed->zoned)
        throw LiveMapFormatError(QStringLiteral("Invalid history bookmark time."));
    // QDateTime stops at milliseconds, so the finer digits travel beside it and are added here.
    return historyTime(parsed->time) + parsed->microsecond;
}

// The groups of the file, each list checked whole; any break makes the file unreadable. The
// bookmarks of group `wanted`, read while checking, go to `bookmarks`: each is read once.
OrderedJson groupsOf(std::optional<OrderedJson>&& payload, const std::string& wanted = {},
                     QList<HistoryBookmark>* bookmarks = nullptr)
{
    // No document yet counts as one without groups, not as an error, so the first put() can start
    // from it.
    if (!payload)
        return OrderedJson::object();
    for (auto it = payload->begin(); it != payload->end(); ++it) {
        const OrderedJson& list = it.value();
        if (!list.is_array() || list.size() > std::size_t(HistoryBookmarksStore::maxPerGroup))
            refuse(unreadable);
        // Every group is checked, but only the wanted one is collected. A damaged list of another
        // client therefore stops the operation too, before a rewrite could carry it along.
        QList<HistoryBookmark>* out = bookmarks && it.key() == wanted ? bookmarks : nullptr;
        if (out)
            out->reserve(qsizetype(list.size()));
        QSet<QString> ids;
        ids.reserve(qsizetype(list.size()));
        for (const OrderedJson& item : list) {
            try {
                HistoryBookmark bookmark = HistoryBookmark::fromJson(item);
                // Ids must be unique within one group, while the same id in two groups is allowed.
                // The storage exception thrown here is not a LiveMapFormatError, so the catch
                // below lets it pass.
                if (ids.contains(bookmark.id()))
                    refuse(unreadable);
                ids.insert(bookmark.id());
                if (out)
                    out->append(std::move(bookmark));
            } catch (const LiveMapFormatError&) {
                refuse(unreadable);
            }
        }
    }
    return std::move(*payload);
}

// The group's list, taken out of `groups` (an empty one when it has none).
OrderedJson takeGroup(OrderedJson& groups, const std::string& group)
{
    const auto found = groups.find(group);
    if (found == groups.end())
        return OrderedJson::array();
    // The value left in `groups` is moved from, so a caller that goes on to write must assign the
    // group again first, as load(), put() and remove() do.
    return std::move(*found);
}

// A missing or non-string member reads as empty text, so comparing it with a real id or asset id
// simply fails to match.
QString memberText(const OrderedJson& item, const char* name)
{
    return jsonString(item.value(name, OrderedJson())).value_or(QString());
}

// The sort is stable, so bookmarks at the same instant keep the order they had in the file or in
// the engine's list.
void sortByTime(QList<HistoryBookmark>& bookmarks)
{
    std::stable_sort(bookmarks.begin(), bookmarks.end(),
                     [](const HistoryBookmark& a, const HistoryBookmark& b) { return a.time() < b.time(); });
}

// The engine an operation started with; one closed or gone since fails every later check.
struct Engine
{
    // Tells "no engine for this account" from "the engine has gone". An unbound Engine never
    // counts as closed, so checkOpen() lets local-only work through; a bound one counts as closed
    // once the QPointer is null or the engine is disposed.
    bool bound = false;
    QPointer<NativePreferencesSync> sync;

    bool closed() const { return bound && (!sync || sync->isDisposed()); }
    void checkOpen() const
    {
        if (closed())
            refuse(closedAccount);
    }
};

// Having no engine is a normal outcome and gives an unbound Engine. An engine that is disposed or
// reports another namespace is refused, which keeps one account's bookmarks from going to another
// account.
Engine resolve(const HistoryBookmarksStore::SyncFor& syncFor, const QString& accountNamespace)
{
    NativePreferencesSync* sync = syncFor ? syncFor(accountNamespace) : nullptr;
    if (!sync)
        return {};
    if (sync->isDisposed() || sync->accountNamespace() != accountNamespace)
        refuse(unverifiedSync);
    return {true, sync};
}

// The folder is made before every file step.
void makeFolder(const AccountDocumentStore& documents, const DocumentAccount& account)
{
    if (!QDir().mkpath(QFileInfo(documents.filePath(account)).absolutePath()))
        refuse(storageFailed);
}

// Replaces the file whole, refusing when the engine closed before the write or its rename.
void writeGroups(const AccountDocumentStore& documents, const DocumentAccount& account, const OrderedJson& groups,
                 const Engine& engine)
{
    // The check runs twice because the engine may close while the file is being prepared. Throwing
    // from the BeforeRename stage still comes before the new file takes the old one's place. The
    // lambda holds its own copy of `engine`.
    documents.replaceNow(account, groups, [engine](DocumentWriteStage stage) {
        if (stage == DocumentWriteStage::BeforeEncoding || stage == DocumentWriteStage::BeforeRename)
            engine.checkOpen();
    });
}

// True when the engine's rules take the bookmark's synced item; a legacy bookmark may hold
// what the file allows and the platform does not (a tab in its name, a non-numeric asset id).
bool engineTakes(const NativePreferenceEntry& item, const NativePreferenceRules& rules)
{
    // Validates the same item that would be sent, so load() can ask beforehand which bookmarks the
    // engine would reject and keep those out of the import batch.
    try {
        native_preference_rules::validateValue(rules, item.kind, item.key, false, item.value ? &*item.value : nullptr);
        return true;
    } catch (const NativePreferencesFormatError&) {
        return false;
    }
}

} // namespace

// ---- value ----

HistoryBookmark::HistoryBookmark(QString id, QString assetId, QString assetLabel, HistoryTimeUs time, QString title,
                                 QString note)
    : m_id(std::move(id))
    , m_assetId(std::move(assetId))
    , m_assetLabel(std::move(assetLabel))
    , m_time(time)
    , m_title(std::move(title))
    , m_note(std::move(note))
{
    using history_bookmarks::isText;
    // Checks the members and not the parameters, which have been moved from by now. Only the note
    // may be empty. The time must lie from 0 up to, but not including, the first instant of 3001.
    if (!isText(m_id, maxIdLength) || !isText(m_assetId, maxIdLength) || !isText(m_assetLabel, maxAssetLabelLength)
        || !isText(m_title, maxTitleLength) || !isText(m_note, maxNoteLength, true) || m_time < 0
        || m_time >= endOfYear3000())
        throw LiveMapFormatError(invalidBookmark);
}

// Requires six string members and ignores others, so a synced value, which also carries client_id,
// can be read by the same method as a file entry. Limits are left to the constructor.
HistoryBookmark HistoryBookmark::fromJson(const OrderedJson& json)
{
    static constexpr const char* members[] = {"id", "asset_id", "asset_label", "time", "title", "note"};
    if (!json.is_object())
        throw LiveMapFormatError(invalidBookmark);
    for (const char* name : members) {
        const OrderedJson* member = jsonMember(json, name);
        if (!member || !member->is_string())
            throw LiveMapFormatError(invalidBookmark);
    }
    const HistoryTimeUs time = bookmarkTime(memberText(json, "time"));
    return {memberText(json, "id"),
            memberText(json, "asset_id"),
            memberText(json, "asset_label"),
            time,
            memberText(json, "title"),
            memberText(json, "note")};
}

OrderedJson HistoryBookmark::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["id"] = m_id.toStdString();
    json["asset_id"] = m_assetId.toStdString();
    json["asset_label"] = m_assetLabel.toStdString();
    // The remainder holds the microseconds below the millisecond and is never negative, because
    // the constructor refuses times below 0. A time of 1500250 passes 250 here.
    json["time"] = isoUtcText(historyDateTime(m_time), int(m_time % 1000)).toStdString();
    json["title"] = m_title.toStdString();
    json["note"] = m_note.toStdString();
    return json;
}

HistoryBookmarksStorageException::HistoryBookmarksStorageException(const QString& message)
    : std::runtime_error(message.toStdString())
{ }

// ---- helpers ----

namespace history_bookmarks {

// The limit counts UTF-16 units, so a character outside the basic plane uses two. Text of spaces
// alone counts as empty. Line breaks are judged by the multi-line rule, even for titles, which
// makes this looser than the editor's own name check.
bool isText(QStringView text, int max, bool empty)
{
    if (text.size() > max)
        return false;
    if (!empty && text.trimmed().isEmpty())
        return false;
    return validation::isFreeText(text, validation::TextLines::Multi);
}

// The first non-empty of reference and name wins; with neither, asset id 42 is shown as "Asset
// 42".
QString assetLabel(const QString& assetId, const QString& reference, const QString& name)
{
    if (!reference.isEmpty())
        return reference;
    if (!name.isEmpty())
        return name;
    return QStringLiteral("Asset ") + assetId;
}

// Names the group inside the local file. A client's group carries a hash, so the client id itself
// does not appear in the key; syncKey() uses the plain id instead.
QString groupKey(const std::optional<QString>& clientId)
{
    return clientId ? QStringLiteral("client:") + sha256Hex(QStringView(*clientId)) : QStringLiteral("own");
}

// A lowercase UUID is kept. For other ids the name-based UUID is the same each time it is worked
// out from the same inputs, so a repeated import or a later removal reaches the same synced item.
// Client and asset are part of the name because a legacy id is unique only within its group.
QString syncId(const QString& accountNamespace, const HistoryBookmark& bookmark, const std::optional<QString>& clientId)
{
    if (native_preference_rules::isLowerUuid(bookmark.id()))
        return bookmark.id();
    return uuidV5Url(accountNamespace + QStringLiteral("|legacy-bookmark|") + clientId.value_or(QStringLiteral("null"))
                     + u'|' + bookmark.assetId() + u'|' + bookmark.id());
}

QString syncKey(const std::optional<QString>& clientId, const QString& assetId, const QString& itemId)
{
    // For client 7, asset 42 and item x the key is "client:7:42:x"; without a client it is
    // "account:42:x".
    const QString scope = clientId ? QStringLiteral("client:") + *clientId : QStringLiteral("account");
    return scope + u':' + assetId + u':' + itemId;
}

NativePreferenceKind syncKind()
{
    // A literal: the registration may run before this file's constants are made.
    return {
        QStringLiteral("bookmark"), NativePreferenceKeyForm::assetItem,
        [](const QString&, const NativePreferenceIdentity& parts, const OrderedJson& value, const QUrl&) {
            namespace rules = native_preference_rules;
            // The member set is exact, so a value with an extra or missing member is refused.
            // inScope() and the id comparison below tie the value to the key it is stored under.
            if (!rules::hasExactMembers(value, {"id", "asset_id", "client_id", "asset_label", "time", "title", "note"})
                || !rules::inScope(value, parts))
                rules::fail("Synced item scope mismatch.");
            const std::optional<QString> id = jsonString(value["id"]);
            if (id != parts.itemId || !rules::isText(value["asset_label"], 300) || !rules::isText(value["title"], 120)
                || !rules::isText(value["note"], 2000, true, true) || !isSyncedBookmarkTime(value["time"]))
                rules::fail("Invalid synced bookmark.");
        }};
}

NativePreferenceEntry syncItem(const QString& accountNamespace, const HistoryBookmark& bookmark,
                               const std::optional<QString>& clientId)
{
    const QString id = syncId(accountNamespace, bookmark, clientId);
    OrderedJson value = bookmark.toJson();
    value["id"] = id.toStdString();
    // client_id is written as null when there is no client, not left out, because syncKind()
    // demands all seven members. toJson() supplies the other six.
    value["client_id"] = clientId ? OrderedJson(clientId->toStdString()) : OrderedJson(nullptr);
    return {bookmarkKind, syncKey(clientId, bookmark.assetId(), id), QStringLiteral("0"), false, std::move(value)};
}

} // namespace history_bookmarks

// ---- store ----

HistoryBookmarksStore::HistoryBookmarksStore(SupportDirectory supportDirectory, SyncFor syncFor)
    : m_documents(AccountDocumentKind::historyBookmarks(), chain(), std::move(supportDirectory))
    , m_syncFor(std::move(syncFor))
{ }

// Refuses with the account message when the namespace cannot be read, so a path is returned only
// for a recognised account.
QString HistoryBookmarksStore::filePath(const QString& accountNamespace) const
{
    return m_documents.filePath(accountOf(accountNamespace));
}

// Each operation runs its file steps inside the chain; a file-system failure there becomes the
// storage sentence, and the file keeps its content on every failure.
QCoro::Task<QList<HistoryBookmark>> HistoryBookmarksStore::load(QString accountNamespace, QString assetId,
                                                               std::optional<QString> clientId)
{
    const DocumentAccount account = accountOf(accountNamespace);
    const QString group = history_bookmarks::groupKey(clientId);
    const AccountDocumentStore* documents = &m_documents;

    // This first pass reads the file in the chain and leaves it before any engine call, so other
    // operations can run while the sync below is waiting.
    QList<HistoryBookmark> stored;
    try {
        auto reading = m_documents.runInChain(account, [&]() -> QCoro::Task<> {
            makeFolder(*documents, account);
            QList<HistoryBookmark> inGroup;
            groupsOf(documents->readNow(account), group.toStdString(), &inGroup);
            for (HistoryBookmark& bookmark : inGroup)
                if (bookmark.assetId() == assetId)
                    stored.append(std::move(bookmark));
            co_return;
        });
        co_await reading;
    } catch (const AccountDocumentError& error) {
        rethrowStorage(error);
    }
    sortByTime(stored);

    const Engine engine = resolve(m_syncFor, accountNamespace);
    if (!engine.bound)
        co_return stored;

    // A copy of the rules, taken before the first wait on the engine. The same rules choose what
    // is imported here and what is dropped from the file later, so the two decisions agree.
    const NativePreferenceRules rules = engine.sync->rules();
    QList<NativePreferenceEntry> legacy;
    for (const HistoryBookmark& bookmark : std::as_const(stored)) {
        NativePreferenceEntry item = history_bookmarks::syncItem(accountNamespace, bookmark, clientId);
        if (engineTakes(item, rules))
            legacy.append(std::move(item));
        else
            vnLog(logtag::sync, QStringLiteral("history bookmarks: a local bookmark the account cannot take stays on "
                                               "this device only"));
    }
    if (!legacy.isEmpty()) {
        auto importing = engine.sync->importLegacyBatch(legacy);
        co_await importing;
    }
    // Each wait can outlast the engine, so it is checked again before the pointer is used next.
    engine.checkOpen();
    auto syncing = engine.sync->refresh();
    co_await syncing;
    engine.checkOpen();
    auto listing = engine.sync->entries(bookmarkKind);
    const QList<NativePreferenceEntry> entries = co_await listing;

    // Compared as JSON, so null stands for the account's own bookmarks and an entry without
    // client_id matches them as well. Entries without a value, or for another asset or client, are
    // passed over.
    const OrderedJson client = clientId ? OrderedJson(clientId->toStdString()) : OrderedJson(nullptr);
    QList<HistoryBookmark> synced;
    for (const NativePreferenceEntry& entry : entries) {
        if (!entry.value || memberText(*entry.value, "asset_id") != assetId
            || entry.value->value("client_id", OrderedJson()) != client)
            continue;
        // A value that fails the bookmark checks throws out of load() here, before the file is
        // rewritten.
        synced.append(HistoryBookmark::fromJson(*entry.value));
    }
    sortByTime(synced);

    try {
        auto writing = m_documents.runInChain(account, [&]() -> QCoro::Task<> {
            makeFolder(*documents, account);
            // The file is read afresh because another operation may have changed it during the
            // sync. Other groups, and other assets in this group, are carried over from this
            // reading and not from the first one.
            OrderedJson groups = groupsOf(documents->readNow(account));
            engine.checkOpen();
            OrderedJson kept = OrderedJson::array();
            QSet<QString> keptIds;
            for (OrderedJson& item : takeGroup(groups, group.toStdString())) {
                if (memberText(item, "asset_id") == assetId) {
                    // A bookmark the account refused is never in the synced set: it stays here.
                    const HistoryBookmark bookmark = HistoryBookmark::fromJson(item);
                    // A bookmark the engine can take is dropped here and returns only through the
                    // synced list below. One that was deleted on another device thus disappears
                    // from this file too.
                    if (engineTakes(history_bookmarks::syncItem(accountNamespace, bookmark, clientId), rules))
                        continue;
                }
                keptIds.insert(memberText(item, "id"));
                kept.push_back(std::move(item));
            }
            // An id already kept is not added twice: a duplicate within the group would make
            // groupsOf() call the whole file unreadable on the next read.
            for (const HistoryBookmark& bookmark : std::as_const(synced))
                if (!keptIds.contains(bookmark.id()))
                    kept.push_back(bookmark.toJson());
            groups[group.toStdString()] = std::move(kept);
            writeGroups(*documents, account, groups, engine);
            co_return;
        });
        co_await writing;
    } catch (const AccountDocumentError& error) {
        rethrowStorage(error);
    }
    co_return synced;
}

// Adds a bookmark or replaces the one with the same id in the client's group. A replaced entry
// moves to the end of the list, which does not matter to readers because load() sorts by time.
QCoro::Task<> HistoryBookmarksStore::put(QString accountNamespace, HistoryBookmark bookmark,
                                         std::optional<QString> clientId)
{
    const DocumentAccount account = accountOf(accountNamespace);
    const Engine engine = resolve(m_syncFor, accountNamespace);
    const QString group = history_bookmarks::groupKey(clientId);
    const AccountDocumentStore* documents = &m_documents;
    try {
        auto step = m_documents.runInChain(account, [&]() -> QCoro::Task<> {
            makeFolder(*documents, account);
            OrderedJson groups = groupsOf(documents->readNow(account));
            OrderedJson list = OrderedJson::array();
            for (OrderedJson& item : takeGroup(groups, group.toStdString()))
                if (memberText(item, "id") != bookmark.id())
                    list.push_back(std::move(item));
            // Counted after the old entry is left out, so an edit still works in a full group:
            // maxPerGroup entries become one fewer before the new one is appended. A new id in a
            // full group is refused before the engine or the file is changed.
            if (list.size() >= std::size_t(maxPerGroup))
                refuse(tooMany);
            list.push_back(bookmark.toJson());
            groups[group.toStdString()] = std::move(list);
            if (engine.bound) {
                // The engine is told only of a change the file can hold; without one the write
                // itself refuses an oversized file before touching it.
                documents->checkFits(account, groups);
                engine.checkOpen();
                auto applying =
                    engine.sync->applyChanges({history_bookmarks::syncItem(accountNamespace, bookmark, clientId)});
                // The file is written only after the engine has accepted the change; if this
                // throws, the local document stays as it was. Waiting inside the chain keeps other
                // file steps from slipping in between reading and writing.
                co_await applying;
            }
            writeGroups(*documents, account, groups, engine);
        });
        co_await step;
    } catch (const AccountDocumentError& error) {
        rethrowStorage(error);
    }
    // The bookmark is already stored at this point, so an engine that has closed since merely
    // skips the refresh and does not fail the call.
    if (engine.bound && !engine.closed()) {
        // Not awaited: the engine reports its own state.
        engine.sync->refresh();
    }
}

// Drops the id from the client's group and sends the engine a deletion. An id missing from the
// file is no error: the deletion still goes out, so an item known only to the engine can be
// removed.
QCoro::Task<> HistoryBookmarksStore::remove(QString accountNamespace, QString bookmarkId, QString assetId,
                                            std::optional<QString> clientId)
{
    const DocumentAccount account = accountOf(accountNamespace);
    const Engine engine = resolve(m_syncFor, accountNamespace);
    const QString group = history_bookmarks::groupKey(clientId);
    const AccountDocumentStore* documents = &m_documents;
    try {
        auto step = m_documents.runInChain(account, [&]() -> QCoro::Task<> {
            makeFolder(*documents, account);
            OrderedJson groups = groupsOf(documents->readNow(account));
            std::optional<HistoryBookmark> found;
            OrderedJson list = OrderedJson::array();
            for (OrderedJson& item : takeGroup(groups, group.toStdString())) {
                if (memberText(item, "id") != bookmarkId) {
                    list.push_back(std::move(item));
                    continue;
                }
                // The stored bookmark is kept because its own asset id goes into the sync key; the
                // assetId argument is used only when nothing was found.
                if (!found)
                    found = HistoryBookmark::fromJson(item);
            }
            groups[group.toStdString()] = std::move(list);
            if (engine.bound) {
                documents->checkFits(account, groups);
                engine.checkOpen();
                // A legacy id goes out under its version-5 UUID, an unknown id as given.
                const QString key = found ? history_bookmarks::syncItem(accountNamespace, *found, clientId).key
                                          : history_bookmarks::syncKey(clientId, assetId, bookmarkId);
                NativePreferenceEntry removal{bookmarkKind, key};
                // A removal carries its key and this flag but no bookmark value, since the key
                // alone names the item.
                removal.deleted = true;
                auto applying = engine.sync->applyChanges({removal});
                co_await applying;
            }
            // As in put(), the file follows the engine, so a deletion that throws leaves the
            // bookmark in the local list.
            writeGroups(*documents, account, groups, engine);
        });
        co_await step;
    } catch (const AccountDocumentError& error) {
        rethrowStorage(error);
    }
    if (engine.bound && !engine.closed())
        engine.sync->refresh();
}

} // namespace vantorel
