/*
 * Reads, checks, caches and writes the saved state file of an account's map preference sync. A
 * load first asks a process-wide cache keyed by file path, which answers only while the file's
 * size and modification time are unchanged; otherwise DocumentReader takes the members from the
 * text and finish() gives the document or its first broken rule. A step that changes the state
 * calls take(), then write(), then keep(): take() moves the cached document out, write() replaces
 * the file and records only its new version, and keep() puts the document back for that version.
 * Encoded texts are kept by content stamp and per operation, so a write encodes mainly what
 * changed.
 */
#include "live_map/sync/native_preferences_state.h"

#include "live_map/sync/native_preference_rules.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

namespace vantorel {
namespace {

namespace rules = native_preference_rules;

[[noreturn]] void failState(const char* message)
{
    throw NativePreferencesFormatError(QString::fromUtf8(message));
}

// The marker's text once it passes the marker rules; throws otherwise.
QString checkedMarker(const NativePreferenceKinds& kinds, const std::optional<QString>& text)
{
    // The first bar splits the marker: "k|account:7" gives the kind "k" and the key "account:7". A
    // missing text leaves -1 and is refused with the same sentence as one without a bar.
    const qsizetype bar = text ? text->indexOf(u'|') : -1;
    if (!text || text->size() > 150 || bar < 0)
        failState("Invalid map import marker.");
    // Called for its refusal only; the parts it returns are not needed.
    rules::identity(kinds, text->left(bar), text->mid(bar + 1));
    return *text;
}

void readMarkers(const NativePreferenceKinds& kinds, const OrderedJson& list, IdentitySet& into)
{
    // The limit is checked before the reservation, so an oversized list does not claim the memory
    // for its items.
    if (list.size() > size_t(NativePreferencesStateFile::maxItems))
        failState("Too many map import markers.");
    into.reserve(qsizetype(list.size()));
    for (const OrderedJson& marker : list)
        into.insert(checkedMarker(kinds, jsonString(marker)));
}

// What reading one item of a list gave: its value, or why it was refused.
template <typename T>
using ItemOutcome = std::variant<T, std::exception_ptr>;

// `read` of every item, in the items' order. The items are independent until they are put
// together, so a long list is read in slices on a few threads; the caller then meets the
// outcomes in file order, so the first broken item is still the one reported.
template <typename T, typename Read>
std::vector<ItemOutcome<T>> readEach(const std::vector<WireValue>& items, const Read& read)
{
    // One slot per item exists before any thread starts, so threads write to separate slots
    // without a lock and the vector never moves. The null pointer is a placeholder: every index is
    // read by one of the slices below, which overwrites it.
    std::vector<ItemOutcome<T>> outcomes(items.size(), ItemOutcome<T>(std::exception_ptr()));
    const auto readSlice = [&](std::size_t from, std::size_t to) {
        const Read own = read; // what it holds is not shared between threads
        for (std::size_t i = from; i < to; ++i) {
            try {
                outcomes[i] = own(items[i]);
            } catch (...) {
                // An exception that left a helper thread's function would end the process, so it
                // is stored and thrown again later by valueOf() on the caller's thread.
                outcomes[i] = std::current_exception();
            }
        }
    };
    constexpr std::size_t perSlice = 2000; // below this a thread costs more than it saves
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // With 8 cores, 3999 items stay in one slice, 5000 make two slices of 2500, and 8000 or more
    // make four. An empty list still gives one slice, which keeps the division below valid.
    const std::size_t slices = std::clamp<std::size_t>(items.size() / perSlice, 1, std::min<std::size_t>(cores, 4));
    const std::size_t step = (items.size() + slices - 1) / slices;
    std::vector<std::jthread> helpers;
    helpers.reserve(slices - 1);
    // Counts the slices that have a reader, starting with this thread's own first one. If a thread
    // cannot be created, it is the index of the first slice nobody took.
    std::size_t started = 1;
    try {
        for (; started < slices; ++started)
            helpers.emplace_back(readSlice, std::min(items.size(), started * step),
                                 std::min(items.size(), (started + 1) * step));
    } catch (const std::system_error&) {
        // No thread to be had: this one reads what is left.
    }
    readSlice(0, std::min(items.size(), step));
    // With every helper running, started * step reaches the end of the list and this range is
    // empty. If only one helper of three started, it covers the third and fourth slices.
    readSlice(std::min(items.size(), started * step), items.size());
    // The helpers write into `outcomes` through a reference, so they must be finished before it is
    // returned. If an exception leaves earlier, the jthread destructors join as well.
    helpers.clear(); // joins
    return outcomes;
}

// Throws the stored failure of this item, or gives a reference to its value that the caller may
// move from.
template <typename T>
T& valueOf(ItemOutcome<T>& outcome)
{
    if (std::exception_ptr* failure = std::get_if<std::exception_ptr>(&outcome))
        std::rethrow_exception(*failure);
    return std::get<T>(outcome);
}

std::vector<WireValue> itemsOf(const WireValue& list)
{
    std::vector<WireValue> items;
    // Collected into a vector because the slices of readEach() need access by index.
    list.forEachItem([&items](WireValue item) { items.push_back(item); });
    return items;
}

// None for anything but a text, which checkedMarker() then refuses like any other bad marker.
std::optional<QString> textOfPreferencesState(const WireValue& value)
{
    if (value.kind() != WireValue::Kind::text)
        return std::nullopt;
    return jsonQString(value.text());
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
    // The error_code overloads turn a missing or unreadable file into no fingerprint instead of an
    // exception; such a file is never served from the cache.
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

// The last document this process read or wrote per file, already validated, and the version of
// the file it stands for. A step that take()s it leaves only the version until keep().
struct Validated
{
    Fingerprint fingerprint;
    std::optional<NativePreferencesDocument> document;
};

struct ValidatedDocuments
{
    // Guards byPath and the documents in it; keptDocument(), remember() and keep() hold it for
    // their whole use of the map.
    std::mutex lock;
    QHash<QString, Validated> byPath;
};

// Never destroyed: a link may still run on a worker thread while the app quits.
ValidatedDocuments& validatedDocuments()
{
    static auto* const documents = new ValidatedDocuments;
    return *documents;
}

// The kept document of `path` when the file is still `fingerprint`: copied, or moved out.
std::optional<NativePreferencesDocument> keptDocument(const QString& path,
                                                      const std::optional<Fingerprint>& fingerprint, bool move)
{
    if (!fingerprint)
        return std::nullopt;
    ValidatedDocuments& documents = validatedDocuments();
    const std::lock_guard guard(documents.lock);
    const auto found = documents.byPath.find(path);
    // A record without a document is a miss too: the document was taken, or the file was written
    // and keep() has not followed yet.
    if (found == documents.byPath.end() || found->fingerprint != *fingerprint || !found->document)
        return std::nullopt;
    if (!move)
        return found->document;
    std::optional<NativePreferencesDocument> taken = std::move(found->document);
    // A moved-from optional still counts as holding a value, so without the reset the next reader
    // would get an emptied document. The record itself stays, because keep() needs its
    // fingerprint.
    found->document.reset();
    return taken;
}

// Replaces the record of `path`. A fingerprint without a document records just the version, to be
// completed by keep(); no fingerprint removes the record, so the next load goes to the file.
void remember(const QString& path, const std::optional<Fingerprint>& fingerprint,
              std::optional<NativePreferencesDocument> document)
{
    ValidatedDocuments& documents = validatedDocuments();
    const std::lock_guard guard(documents.lock);
    if (fingerprint)
        documents.byPath.insert(path, Validated{*fingerprint, std::move(document)});
    else
        documents.byPath.remove(path);
}

// Appends JSON text to one buffer: a full document is encoded without first being built as
// one JSON value, which costs more than the encoding.
class TextWriter
{
public:
    TextWriter()
        : m_serializer(nlohmann::detail::output_adapter<char, std::string>(m_text), ' ')
    { }

    TextWriter& raw(std::string_view text)
    {
        m_text.append(text);
        return *this;
    }
    TextWriter& value(const OrderedJson& json)
    {
        try {
            // Compact output with non-ASCII characters left as UTF-8. The library throws a
            // type_error for a string that is not valid UTF-8, and part of the value may already
            // be in the buffer by then.
            m_serializer.dump(json, false, false, 0);
        } catch (const OrderedJson::type_error& error) {
            throw std::invalid_argument(error.what());
        }
        return *this;
    }
    TextWriter& text(const QString& string)
    {
        // One JSON string is reused for every text, so the serializer does the quoting and
        // escaping without a new JSON value each time. get_ref() needs m_string to stay a string,
        // which its initializer ensures.
        m_string.get_ref<std::string&>() = string.toStdString();
        return value(m_string);
    }
    TextWriter& flag(bool on) { return raw(on ? "true" : "false"); }

    /// The text so far, which starts the next one.
    QByteArray take()
    {
        QByteArray bytes(m_text.data(), qsizetype(m_text.size()));
        m_text.clear();
        return bytes;
    }

private:
    // Must be declared before m_serializer: members are built in this order, and the serializer's
    // adapter keeps a reference to this string.
    std::string m_text;
    OrderedJson m_string = std::string();
    nlohmann::detail::serializer<OrderedJson> m_serializer;
};

void writeEntry(TextWriter& out, const NativePreferenceEntry& entry)
{
    // Only fixed JSON goes through raw(); kind, key and revision go through text(), which escapes
    // them.
    out.raw(R"({"kind":)").text(entry.kind).raw(R"(,"key":)").text(entry.key);
    out.raw(R"(,"revision":)").text(entry.revision).raw(R"(,"deleted":)").flag(entry.deleted);
    out.raw(R"(,"value":)");
    if (entry.value)
        out.value(*entry.value);
    else
        out.raw("null");
    out.raw("}");
}

void writePending(TextWriter& out, const NativePreferencesPending& pending)
{
    const QByteArray& operation = pending.encodedOperation();
    out.raw(R"({"operation":)");
    // An operation encoded earlier is copied as it stands. That is right only because every change
    // to the operation clears the encoded text; an empty one means it has to be encoded now.
    if (operation.isEmpty())
        out.value(pending.operation());
    else
        out.raw(std::string_view(operation.constData(), size_t(operation.size())));
    out.raw(R"(,"after":)");
    if (pending.after)
        out.text(*pending.after);
    else
        out.raw("null");
    out.raw(R"(,"sent":)").flag(pending.sent).raw("}");
}

void markerText(TextWriter& out, const IdentitySet& set)
{
    out.raw("[");
    bool first = true;
    set.forEach([&](const QString& key, bool) {
        out.raw(first ? "" : ",").text(key);
        first = false;
    });
    out.raw("]");
}

OrderedJson markers(const IdentitySet& set)
{
    OrderedJson list = OrderedJson::array();
    set.forEach([&list](const QString& key, bool) { list.push_back(key.toStdString()); });
    return list;
}

void addEntry(NativePreferencesDocument& document, OrderedJson&& item, const NativePreferenceRules& rules)
{
    NativePreferenceEntry entry = NativePreferenceEntry::fromJson(std::move(item), rules);
    const QString identity = entry.identity();
    // A second item with the same identity is refused rather than replacing the first.
    if (document.entries.contains(identity))
        failState("Duplicate synced item.");
    document.entries.insert(identity, std::move(entry));
}

// `opIds` holds the operations before this one.
void addPending(NativePreferencesDocument& document, QSet<QString>& opIds, NativePreferencesPending&& pending)
{
    const QString id = pending.opId();
    // `after` must name an operation that stands earlier in the list. "A, then B after A" passes,
    // while "B after A, then A" is refused at B. An operation cannot name itself either, since its
    // id is added only below, so the dependencies never form a circle.
    if (opIds.contains(id) || (pending.after && !opIds.contains(*pending.after)))
        failState("Invalid pending map edit order.");
    opIds.insert(id);
    document.outbox.append(std::move(pending));
}

// The members of a state file read one by one where they lie, without a tree of the whole file:
// each entry, operation and marker list becomes JSON of its own and is checked on its own. A
// broken rule is reported as fromJson() reports it: the members' shapes first, then the entries,
// the outbox and the markers, each at its first broken item.
class DocumentReader
{
public:
    explicit DocumentReader(const NativePreferenceRules& rules)
        : m_rules(rules)
    { }

    // Accepts the members in any order and ignores unknown names. Nothing is reported from here:
    // wrong shapes leave a flag false and broken items leave a stored failure, both judged by
    // finish().
    void take(std::string_view name, const WireValue& value)
    {
        const bool array = value.kind() == WireValue::Kind::array;
        if (name == "cursor") {
            m_cursor = orderedJsonOf(value);
        } else if (name == "conflicts") {
            m_conflicts = orderedJsonOf(value);
        } else if (name == "entries") {
            const std::vector<WireValue> items = array ? itemsOf(value) : std::vector<WireValue>();
            // False for a wrong type and for a list over the limit, whose items are then not
            // checked at all. A member that never came leaves the same false, so finish() refuses
            // all three cases alike.
            m_entries = array && fits(items);
            if (m_entries)
                readEntries(items);
        } else if (name == "outbox") {
            const std::vector<WireValue> items = array ? itemsOf(value) : std::vector<WireValue>();
            m_outbox = array && fits(items);
            if (m_outbox)
                readOutbox(items);
        } else if (name == "imported") {
            m_imported = array;
            if (array)
                readList(value, m_document.imported, m_importedFailure);
        } else if (name == "unavailable") {
            m_unavailable = array;
            if (array)
                readList(value, m_document.unavailable, m_unavailableFailure);
        }
    }

    // To be called once, after the last member, since it moves the document out of the reader.
    NativePreferencesDocument finish()
    {
        // -1 stands for a missing count or one that is not an integer, so a single test for
        // negative numbers covers these cases too.
        const qint64 conflictCount = (m_conflicts ? jsonInt64(*m_conflicts) : std::nullopt).value_or(-1);
        if (!m_cursor || !rules::revisionValue(*m_cursor) || conflictCount < 0 || !m_entries || !m_outbox
            || !m_imported || !m_unavailable)
            failState("Invalid saved map sync data.");
        // The order of this list decides which failure is reported, whatever the order of the
        // members in the file.
        for (const std::exception_ptr& failure : {m_entriesFailure, m_outboxFailure, m_importedFailure,
                                                  m_unavailableFailure}) {
            if (failure)
                std::rethrow_exception(failure);
        }
        // revisionValue() accepts only a JSON string, so the text is known to exist here.
        m_document.cursor = *jsonString(*m_cursor);
        m_document.conflicts = conflictCount;
        return std::move(m_document);
    }

private:
    static bool fits(const std::vector<WireValue>& items)
    {
        return items.size() <= std::size_t(NativePreferencesStateFile::maxItems);
    }

    // Each item is checked on its own, then they are put together in file order until one
    // fails, which is kept as the list's failure.
    void readEntries(const std::vector<WireValue>& items)
    {
        // Captured by value below, so the copy of the function that readEach() makes for each
        // slice carries its own rules. A captured reference would leave all threads on the one
        // object.
        const NativePreferenceRules rules = m_rules;
        std::vector<ItemOutcome<NativePreferenceEntry>> read = readEach<NativePreferenceEntry>(
            items, [rules](const WireValue& item) { return NativePreferenceEntry::fromWire(item, rules); });
        m_document.entries.reserve(qsizetype(read.size()));
        try {
            for (ItemOutcome<NativePreferenceEntry>& outcome : read) {
                NativePreferenceEntry& entry = valueOf(outcome);
                const QString identity = entry.identity();
                // `identity` is a string of its own, so moving the entry in the same call does not
                // disturb the key.
                if (!m_document.entries.insertNew(identity, std::move(entry)))
                    failState("Duplicate synced item.");
            }
        } catch (...) {
            m_entriesFailure = std::current_exception();
        }
    }

    void readOutbox(const std::vector<WireValue>& items)
    {
        const NativePreferenceRules rules = m_rules;
        std::vector<ItemOutcome<NativePreferencesPending>> read = readEach<NativePreferencesPending>(
            items, [rules](const WireValue& item) { return NativePreferencesPending::fromWire(item, rules); });
        QSet<QString> opIds;
        opIds.reserve(qsizetype(read.size()));
        m_document.outbox.reserve(qsizetype(read.size()));
        try {
            // The records were checked in any order across threads, but the dependency rule needs
            // the earlier ids, so this part runs in file order on one thread.
            for (ItemOutcome<NativePreferencesPending>& outcome : read)
                addPending(m_document, opIds, std::move(valueOf(outcome)));
        } catch (...) {
            m_outboxFailure = std::current_exception();
        }
    }

    // Markers are read straight from the text: a list of them as JSON would only be thrown away.
    void readList(const WireValue& list, IdentitySet& into, std::exception_ptr& failure) const
    {
        try {
            const std::vector<WireValue> items = itemsOf(list);
            // Unlike entries and outbox, an oversized marker list is a failure of its own with its
            // own sentence, reported after those two lists.
            if (items.size() > std::size_t(NativePreferencesStateFile::maxItems))
                failState("Too many map import markers.");
            std::vector<ItemOutcome<QString>> read =
                readEach<QString>(items, [kinds = m_rules.kinds](const WireValue& item) {
                    return checkedMarker(*kinds, textOfPreferencesState(item));
                });
            into.reserve(qsizetype(read.size()));
            // A failure midway leaves `into` partly filled. That does no harm, as finish() throws
            // before it would return the document.
            for (ItemOutcome<QString>& outcome : read)
                into.insert(valueOf(outcome));
        } catch (...) {
            failure = std::current_exception();
        }
    }

    // A reference, so the rules must outlive the reader; readFile() passes the state file's own.
    const NativePreferenceRules& m_rules;
    NativePreferencesDocument m_document;
    std::optional<OrderedJson> m_cursor;
    std::optional<OrderedJson> m_conflicts;
    bool m_entries = false;
    bool m_outbox = false;
    bool m_imported = false;
    bool m_unavailable = false;
    std::exception_ptr m_entriesFailure;
    std::exception_ptr m_outboxFailure;
    std::exception_ptr m_importedFailure;
    std::exception_ptr m_unavailableFailure;
};

} // namespace

// Gives each call in this process a different number, starting at 1, because encodedMembers()
// treats 0 as no stamp. Relaxed order is enough: only the uniqueness of the number matters, and it
// guards no other data.
std::uint64_t nextContentStamp()
{
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void NativePreferencesPending::setOperation(OrderedJson operation)
{
    m_operation = std::move(operation);
    // Without this, writePending() would go on saving the text of the previous operation.
    m_encoded.clear();
}

// Changes this one member and drops the encoded text, which still holds the old revision.
void NativePreferencesPending::setBaseRevision(const QString& revision)
{
    m_operation["base_revision"] = revision.toStdString();
    m_encoded.clear();
}

// Encodes on first use and then returns the kept text until setOperation() or setBaseRevision()
// clears it.
const QByteArray& NativePreferencesPending::encodeOperation()
{
    if (m_encoded.isEmpty()) {
        // One writer per thread, whose buffer stays.
        thread_local TextWriter writer;
        try {
            m_encoded = writer.value(m_operation).take();
        } catch (...) {
            writer.take(); // nothing of a failed text is left for the next
            throw;
        }
    }
    return m_encoded;
}

// Needs an operation with a text "op_id". fromJson() and fromWire() verify the operation before
// storing it; setOperation() takes what it is given, so its caller has to pass a complete one.
QString NativePreferencesPending::opId() const
{
    return *jsonString(m_operation["op_id"]);
}

// Built like NativePreferenceEntry::identity(), so an operation can be matched with the entry it
// changes. Needs "kind" and "key" to be texts.
QString NativePreferencesPending::itemKey() const
{
    return *jsonString(m_operation["kind"]) + u'|' + *jsonString(m_operation["key"]);
}

NativePreferencesPending NativePreferencesPending::fromJson(const OrderedJson& json, const NativePreferenceRules& rules)
{
    // Copies the record, because the overload it calls takes its argument apart.
    return fromJson(OrderedJson(json), rules);
}

NativePreferencesPending NativePreferencesPending::fromJson(OrderedJson&& json, const NativePreferenceRules& rules)
{
    const OrderedJson* operation = jsonMember(json, "operation");
    const OrderedJson* sent = jsonMember(json, "sent");
    const OrderedJson* after = jsonMember(json, "after");
    // "after" has to be present even when the operation waits for nothing; it is null then. Any
    // other value must be a lower-case UUID.
    if (!operation || !operation->is_object() || !sent || !sent->is_boolean() || !after
        || !(after->is_null() || (after->is_string() && rules::isLowerUuid(*jsonString(*after)))))
        failState("Invalid pending map preference.");
    validateNativePreferenceOperation(*operation, rules);
    NativePreferencesPending pending;
    pending.sent = sent->get<bool>();
    if (!after->is_null())
        pending.after = *jsonString(*after);
    // An operation that has been sent can no longer wait for another one.
    if (pending.sent && pending.after)
        failState("Invalid pending dependency.");
    // Moved last: `operation` points into `json`, and the checks above need it whole.
    pending.m_operation = std::move(json["operation"]);
    return pending;
}

NativePreferencesPending NativePreferencesPending::fromWire(const WireValue& record, const NativePreferenceRules& rules)
{
    std::optional<WireValue> operation, sent, after;
    if (record.kind() == WireValue::Kind::object)
        record.forEachMember([&](std::string_view name, WireValue member) {
            if (name == "operation")
                operation = member;
            else if (name == "sent")
                sent = member;
            else if (name == "after")
                after = member;
        });
    // Stays none for a null and for a wrong type alike. The check below tells them apart by kind:
    // null means no dependency, a number is refused.
    const std::optional<QString> afterText =
        after && after->kind() == WireValue::Kind::text ? jsonQString(after->text()) : std::optional<QString>();
    if (!operation || operation->kind() != WireValue::Kind::object || !sent
        || sent->kind() != WireValue::Kind::boolean || !after
        || !(after->kind() == WireValue::Kind::null || (afterText && rules::isLowerUuid(*afterText))))
        failState("Invalid pending map preference.");
    // The only part of the record that is built as JSON, and only after the record's shape has
    // passed.
    OrderedJson operationJson = orderedJsonOf(*operation);
    validateNativePreferenceOperation(operationJson, rules);
    NativePreferencesPending pending;
    pending.sent = sent->boolean();
    pending.after = afterText;
    if (pending.sent && pending.after)
        failState("Invalid pending dependency.");
    pending.m_operation = std::move(operationJson);
    return pending;
}

OrderedJson NativePreferencesPending::toJson() const
{
    // An absent dependency is written as null, since both readers refuse a record without "after".
    return OrderedJson{{"operation", m_operation},
                       {"after", after ? OrderedJson(after->toStdString()) : OrderedJson()},
                       {"sent", sent}};
}

NativePreferencesDocument NativePreferencesDocument::fromJson(const OrderedJson& json,
                                                              const NativePreferenceRules& rules)
{
    return fromJson(OrderedJson(json), rules);
}

NativePreferencesDocument NativePreferencesDocument::fromJson(OrderedJson&& json, const NativePreferenceRules& rules)
{
    const OrderedJson* cursor = jsonMember(json, "cursor");
    const OrderedJson* conflicts = jsonMember(json, "conflicts");
    const OrderedJson* entries = jsonMember(json, "entries");
    const OrderedJson* outbox = jsonMember(json, "outbox");
    const OrderedJson* imported = jsonMember(json, "imported");
    const OrderedJson* unavailable = jsonMember(json, "unavailable");
    const qint64 conflictCount = (conflicts ? jsonInt64(*conflicts) : std::nullopt).value_or(-1);
    // All shapes are checked before any item is read, so a wrong "unavailable" is reported ahead
    // of a broken first entry. DocumentReader::finish() keeps the same order.
    if (!cursor || !rules::revisionValue(*cursor) || conflictCount < 0 || !entries || !entries->is_array() || !outbox
        || !outbox->is_array() || !imported || !imported->is_array() || !unavailable || !unavailable->is_array()
        || entries->size() > size_t(NativePreferencesStateFile::maxItems)
        || outbox->size() > size_t(NativePreferencesStateFile::maxItems))
        failState("Invalid saved map sync data.");

    NativePreferencesDocument document;
    document.cursor = *jsonString(*cursor);
    document.conflicts = conflictCount;
    // The members are this reader's to take apart.
    document.entries.reserve(qsizetype(entries->size()));
    // Moving items out empties them but leaves the arrays in place, so `imported` and
    // `unavailable` still point to valid members further down.
    for (OrderedJson& item : json["entries"])
        addEntry(document, std::move(item), rules);
    QSet<QString> opIds;
    for (OrderedJson& item : json["outbox"])
        addPending(document, opIds, NativePreferencesPending::fromJson(std::move(item), rules));
    readMarkers(*rules.kinds, *imported, document.imported);
    readMarkers(*rules.kinds, *unavailable, document.unavailable);
    return document;
}

// Fills the text of each operation that has none, so that a following encodedMembers(), which is
// const and cannot store them, just copies.
void NativePreferencesDocument::encodeOperations()
{
    for (NativePreferencesPending& pending : outbox)
        pending.encodeOperation();
}

// Builds the text of each member with one writer, which take() empties between members. The kept
// list texts are updated here without a lock although the method is const, so one document must
// not be encoded by two threads at once.
AccountDocumentStore::EncodedMembers NativePreferencesDocument::encodedMembers() const
{
    TextWriter out;
    // A list whose content is still the one last encoded keeps that text.
    const auto list = [&out](EncodedList& cache, std::uint64_t stamp, const auto& encode) {
        // A list encoded at stamp 7 is reused while its stamp is 7 and encoded again once it is,
        // say, 9. Stamp 0 never counts as a match, so such a list is encoded every time.
        if (stamp == 0 || cache.stamp != stamp) {
            encode();
            cache = {stamp, out.take()};
        }
        return cache.text;
    };
    AccountDocumentStore::EncodedMembers members;
    members.append({"cursor", out.text(cursor).take()});
    members.append({"conflicts", out.raw(std::to_string(conflicts)).take()});
    members.append({"entries", list(m_entriesText, entries.stamp(), [&] {
                        out.raw("[");
                        bool first = true;
                        entries.forEach([&](const QString&, const NativePreferenceEntry& entry) {
                            out.raw(first ? "" : ",");
                            writeEntry(out, entry);
                            first = false;
                        });
                        out.raw("]");
                    })});
    // The outbox has no kept list text; its saving lies in the operations, whose own encoded texts
    // writePending() copies.
    out.raw("[");
    for (qsizetype i = 0; i < outbox.size(); ++i) {
        out.raw(i == 0 ? "" : ",");
        writePending(out, outbox[i]);
    }
    members.append({"outbox", out.raw("]").take()});
    members.append({"imported", list(m_importedText, imported.stamp(), [&] { markerText(out, imported); })});
    members.append(
        {"unavailable", list(m_unavailableText, unavailable.stamp(), [&] { markerText(out, unavailable); })});
    return members;
}

// The same six members as encodedMembers(), built as one JSON value in the shape that fromJson()
// reads.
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

NativePreferencesStateFile::NativePreferencesStateFile(DocumentAccount account, NativePreferenceRules rules,
                                                       QString supportDirectory)
    : m_account(std::move(account))
    , m_rules(std::move(rules))
    , m_supportDirectory(std::move(supportDirectory))
{ }

AccountDocumentStore NativePreferencesStateFile::store() const
{
    // Steps are serialised by the engine's own chain; the store's is never used.
    static SerialChain* const unused = new SerialChain;
    // The function below holds a copy of the directory, so the returned store does not depend on
    // this object staying alive.
    const QString base = m_supportDirectory;
    return AccountDocumentStore(AccountDocumentKind::nativeMapSync(), *unused, [base] { return base; });
}

QString NativePreferencesStateFile::path() const
{
    return store().filePath(m_account);
}

// Leaves the document in the cache and returns a copy.
NativePreferencesDocument NativePreferencesStateFile::read() const
{
    return load(false);
}

// Moves the document out of the cache, which spares the copy. Until keep() is called, other loads
// of this file read it from disk.
NativePreferencesDocument NativePreferencesStateFile::take() const
{
    return load(true);
}

NativePreferencesDocument NativePreferencesStateFile::load(bool take) const
{
    const QString file = path();
    // Taken before the file is read. If the file is replaced meanwhile, the record carries the old
    // version, fails the next comparison and is read again; taken afterwards, it would tie old
    // content to the new file.
    const std::optional<Fingerprint> fingerprint = fingerprintOf(file);
    if (std::optional<NativePreferencesDocument> kept = keptDocument(file, fingerprint, take))
        return std::move(*kept);
    NativePreferencesDocument document = readFile();
    // With take, just the version is recorded and the document goes to the caller alone. A missing
    // file has no fingerprint, so its empty document is not kept.
    remember(file, fingerprint, take ? std::nullopt : std::optional(document));
    return document;
}

// Puts a document back after take() or write(). Only the file's version is checked, so the caller
// must pass exactly the content the file now holds.
void NativePreferencesStateFile::keep(NativePreferencesDocument document) const
{
    const QString file = path();
    const std::optional<Fingerprint> fingerprint = fingerprintOf(file);
    ValidatedDocuments& documents = validatedDocuments();
    const std::lock_guard guard(documents.lock);
    const auto found = documents.byPath.find(file);
    // No record means there was no file or the last write failed; the document is dropped and the
    // next load reads from disk.
    if (found == documents.byPath.end())
        return;
    // After a write the record holds the new version without a document, and a match completes it.
    // A mismatch means the file was replaced since, so the record is removed instead of pairing
    // this document with other content.
    if (fingerprint && found->fingerprint == *fingerprint)
        found->document = std::move(document);
    else
        documents.byPath.erase(found);
}

NativePreferencesDocument NativePreferencesStateFile::readFile() const
{
    DocumentReader reader(m_rules);
    bool found = false;
    try {
        found = store().readMembersNow(m_account,
                                       [&reader](std::string_view name, WireValue value) { reader.take(name, value); });
    } catch (const AccountDocumentError& error) {
        switch (error.reason()) {
        case AccountDocumentError::Reason::FileTooLarge:
            failState("Saved map sync data is too large.");
        // No break is needed between these groups, because failState() never returns.
        case AccountDocumentError::Reason::NotAnObject:
        case AccountDocumentError::Reason::WrongVersion:
        case AccountDocumentError::Reason::OtherAccount:
            failState("Saved map sync account could not be verified.");
        default:
            throw;
        }
    }
    // An account without a saved file starts with an empty document. finish() would refuse here,
    // as the reader has seen no members.
    if (!found)
        return {};
    return reader.finish();
}

// Replaces the saved file, but does not put `document` in the cache; the caller hands it over with
// keep() afterwards.
void NativePreferencesStateFile::write(const NativePreferencesDocument& document,
                                       const std::function<bool()>& isOpen) const
{
    // Called by the store during the write; throwing from it is how a closed account stops the
    // replacement.
    const auto check = [&isOpen](DocumentWriteStage) {
        if (!isOpen())
            throw NativePreferencesStateError(QStringLiteral("Map sync account is closed."));
    };
    const QString file = path();
    try {
        store().replaceEncodedNow(
            m_account, [&document] { return document.encodedMembers(); }, check);
    } catch (const AccountDocumentError& error) {
        // After a failure it is not certain which content the file has, so the record is dropped
        // and the next load reads the file itself.
        remember(file, std::nullopt, std::nullopt);
        if (error.reason() == AccountDocumentError::Reason::EncodingTooLarge)
            failState("Saved map sync data is full.");
        throw;
    } catch (...) {
        // Also reached when `check` finds the account closed or when a text cannot be encoded.
        remember(file, std::nullopt, std::nullopt);
        throw;
    }
    // Records the version just written. If the file cannot be examined there is no fingerprint,
    // and the record is removed.
    remember(file, fingerprintOf(file), std::nullopt);
}

} // namespace vantorel
