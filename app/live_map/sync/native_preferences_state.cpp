#include "live_map/sync/native_preferences_state.h"

#include "live_map/sync/native_preference_rules.h"

#include <QHash>
#include <QSet>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace vantorel {
namespace {

namespace rules = native_preference_rules;

[[noreturn]] void fail(const char* message)
{
    throw NativePreferencesFormatError(QString::fromUtf8(message));
}

void readMarkers(const OrderedJson& list, IdentitySet& into)
{
    if (list.size() > size_t(NativePreferencesStateFile::maxItems))
        fail("Too many map import markers.");
    for (const OrderedJson& marker : list) {
        const std::optional<QString> text = jsonString(marker);
        const qsizetype bar = text ? text->indexOf(u'|') : -1;
        if (!text || text->size() > 150 || bar < 0)
            fail("Invalid map import marker.");
        rules::identity(text->left(bar), text->mid(bar + 1));
        into.insert(*text);
    }
}

// What tells one version of the file from another: every write renames a new file over it.
struct Fingerprint
{
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    bool operator==(const Fingerprint&) const = default;
};

std::optional<Fingerprint> fingerprintOf(const QString& path)
{
    std::error_code error;
    const std::filesystem::path file(path.toStdString());
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error)
        return std::nullopt;
    const std::filesystem::file_time_type modified = std::filesystem::last_write_time(file, error);
    if (error)
        return std::nullopt;
    return Fingerprint{size, modified};
}

// The last document this process read or wrote per file, already validated: a link whose file
// is unchanged copies it instead of decoding and checking the whole file again.
struct Validated
{
    Fingerprint fingerprint;
    NativePreferencesDocument document;
};

struct ValidatedDocuments
{
    std::mutex lock;
    QHash<QString, std::shared_ptr<const Validated>> byPath;
};

// Never destroyed: a link may still run on a worker thread while the app quits.
ValidatedDocuments& validatedDocuments()
{
    static auto* const documents = new ValidatedDocuments;
    return *documents;
}

std::shared_ptr<const Validated> validatedCopy(const QString& path)
{
    ValidatedDocuments& documents = validatedDocuments();
    const std::lock_guard guard(documents.lock);
    return documents.byPath.value(path);
}

void keepValidated(const QString& path, std::optional<Fingerprint> fingerprint,
                   const NativePreferencesDocument& document)
{
    ValidatedDocuments& documents = validatedDocuments();
    const std::lock_guard guard(documents.lock);
    if (fingerprint)
        documents.byPath.insert(path, std::make_shared<const Validated>(Validated{*fingerprint, document}));
    else
        documents.byPath.remove(path);
}

OrderedJson markers(const IdentitySet& set)
{
    OrderedJson list = OrderedJson::array();
    set.forEach([&list](const QString& key, bool) { list.push_back(key.toStdString()); });
    return list;
}

} // namespace

QString NativePreferencesPending::opId() const
{
    return *jsonString(operation["op_id"]);
}

QString NativePreferencesPending::itemKey() const
{
    return *jsonString(operation["kind"]) + u'|' + *jsonString(operation["key"]);
}

NativePreferencesPending NativePreferencesPending::fromJson(const OrderedJson& json, const QUrl& origin)
{
    const OrderedJson* operation = jsonMember(json, "operation");
    const OrderedJson* sent = jsonMember(json, "sent");
    const OrderedJson* after = jsonMember(json, "after");
    if (!operation || !operation->is_object() || !sent || !sent->is_boolean() || !after
        || !(after->is_null() || (after->is_string() && rules::isLowerUuid(*jsonString(*after)))))
        fail("Invalid pending map preference.");
    NativePreferencesPending pending;
    pending.operation = *operation;
    validateNativePreferenceOperation(pending.operation, origin);
    pending.sent = sent->get<bool>();
    if (!after->is_null())
        pending.after = *jsonString(*after);
    if (pending.sent && pending.after)
        fail("Invalid pending dependency.");
    return pending;
}

OrderedJson NativePreferencesPending::toJson() const
{
    return OrderedJson{
        {"operation", operation}, {"after", after ? OrderedJson(after->toStdString()) : OrderedJson()}, {"sent", sent}};
}

NativePreferencesDocument NativePreferencesDocument::fromJson(const OrderedJson& json, const QUrl& origin)
{
    const OrderedJson* cursor = jsonMember(json, "cursor");
    const OrderedJson* conflicts = jsonMember(json, "conflicts");
    const OrderedJson* entries = jsonMember(json, "entries");
    const OrderedJson* outbox = jsonMember(json, "outbox");
    const OrderedJson* imported = jsonMember(json, "imported");
    const OrderedJson* unavailable = jsonMember(json, "unavailable");
    const std::optional<qint64> conflictCount = conflicts ? jsonInt64(*conflicts) : std::nullopt;
    if (!cursor || !rules::revisionValue(*cursor) || !conflictCount || *conflictCount < 0 || !entries
        || !entries->is_array() || !outbox || !outbox->is_array() || !imported || !imported->is_array() || !unavailable
        || !unavailable->is_array() || entries->size() > size_t(NativePreferencesStateFile::maxItems)
        || outbox->size() > size_t(NativePreferencesStateFile::maxItems))
        fail("Invalid saved map sync data.");

    NativePreferencesDocument document;
    document.cursor = *jsonString(*cursor);
    document.conflicts = *conflictCount;
    for (const OrderedJson& item : *entries) {
        NativePreferenceEntry entry = NativePreferenceEntry::fromJson(item, origin);
        const QString identity = entry.identity();
        if (document.entries.contains(identity))
            fail("Duplicate synced item.");
        document.entries.insert(identity, std::move(entry));
    }
    QSet<QString> opIds;
    for (const OrderedJson& item : *outbox) {
        NativePreferencesPending pending = NativePreferencesPending::fromJson(item, origin);
        const QString id = pending.opId();
        if (opIds.contains(id) || (pending.after && !opIds.contains(*pending.after)))
            fail("Invalid pending map edit order.");
        opIds.insert(id);
        document.outbox.append(std::move(pending));
    }
    readMarkers(*imported, document.imported);
    readMarkers(*unavailable, document.unavailable);
    return document;
}

OrderedJson NativePreferencesDocument::toJson() const
{
    OrderedJson entryList = OrderedJson::array();
    entries.forEach(
        [&entryList](const QString&, const NativePreferenceEntry& entry) { entryList.push_back(entry.toJson()); });
    OrderedJson outboxList = OrderedJson::array();
    for (const NativePreferencesPending& pending : outbox)
        outboxList.push_back(pending.toJson());
    OrderedJson json = OrderedJson::object();
    json["cursor"] = cursor.toStdString();
    json["conflicts"] = conflicts;
    json["entries"] = std::move(entryList);
    json["outbox"] = std::move(outboxList);
    json["imported"] = markers(imported);
    json["unavailable"] = markers(unavailable);
    return json;
}

NativePreferencesStateFile::NativePreferencesStateFile(DocumentAccount account, QUrl origin, QString supportDirectory)
    : m_account(std::move(account))
    , m_origin(std::move(origin))
    , m_supportDirectory(std::move(supportDirectory))
{ }

AccountDocumentStore NativePreferencesStateFile::store() const
{
    // Steps are serialised by the engine's own chain; the store's is never used.
    static SerialChain* const unused = new SerialChain;
    const QString base = m_supportDirectory;
    return AccountDocumentStore(AccountDocumentKind::nativeMapSync(), *unused, [base] { return base; });
}

QString NativePreferencesStateFile::path() const
{
    return store().filePath(m_account);
}

NativePreferencesDocument NativePreferencesStateFile::read() const
{
    const QString file = path();
    const std::optional<Fingerprint> fingerprint = fingerprintOf(file);
    if (const std::shared_ptr<const Validated> kept = validatedCopy(file);
        kept && fingerprint && kept->fingerprint == *fingerprint)
        return kept->document;
    std::optional<OrderedJson> payload;
    try {
        payload = store().readNow(m_account);
    } catch (const AccountDocumentError& error) {
        switch (error.reason()) {
        case AccountDocumentError::Reason::FileTooLarge:
            fail("Saved map sync data is too large.");
        case AccountDocumentError::Reason::NotAnObject:
        case AccountDocumentError::Reason::WrongVersion:
        case AccountDocumentError::Reason::OtherAccount:
            fail("Saved map sync account could not be verified.");
        default:
            throw;
        }
    }
    if (!payload)
        return {};
    NativePreferencesDocument document = NativePreferencesDocument::fromJson(*payload, m_origin);
    keepValidated(file, fingerprint, document);
    return document;
}

void NativePreferencesStateFile::write(const NativePreferencesDocument& document,
                                       const std::function<bool()>& isOpen) const
{
    const auto check = [&isOpen](DocumentWriteStage) {
        if (!isOpen())
            throw NativePreferencesStateError(QStringLiteral("Map sync account is closed."));
    };
    const QString file = path();
    try {
        store().replaceNow(m_account, document.toJson(), check);
    } catch (const AccountDocumentError& error) {
        keepValidated(file, std::nullopt, document);
        if (error.reason() == AccountDocumentError::Reason::EncodingTooLarge)
            fail("Saved map sync data is full.");
        throw;
    } catch (...) {
        keepValidated(file, std::nullopt, document);
        throw;
    }
    keepValidated(file, fingerprintOf(file), document);
}

} // namespace vantorel
