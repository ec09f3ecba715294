#pragma once

#include "core/account_document.h"
#include "core/json.h"
#include "live_map/sync/native_preference_entry.h"
#include "live_map/sync/native_preference_rules.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vantorel {

/// A process-wide number that no earlier call gave, never 0.
std::uint64_t nextContentStamp();

/// Values by text key in the order they were first inserted; removal leaves a hole that
/// iteration skips, so large documents stay linear to change.
template <typename T>
class InsertionOrdered
{
public:
    InsertionOrdered() = default;
    InsertionOrdered(const InsertionOrdered&) = default;
    InsertionOrdered& operator=(const InsertionOrdered&) = default;
    InsertionOrdered(InsertionOrdered&& other) noexcept
        : m_slots(std::move(other.m_slots))
        , m_position(std::move(other.m_position))
        , m_stamp(other.m_stamp)
    {
        other.forget();
    }
    InsertionOrdered& operator=(InsertionOrdered&& other) noexcept
    {
        if (this != &other) {
            m_slots = std::move(other.m_slots);
            m_position = std::move(other.m_position);
            m_stamp = other.m_stamp;
            other.forget();
        }
        return *this;
    }

    bool contains(const QString& key) const { return m_position.contains(key); }
    qsizetype size() const { return m_position.size(); }
    /// Room for `count` keys, so reading a large document does not grow the index step by step.
    void reserve(qsizetype count)
    {
        m_slots.reserve(size_t(count));
        m_position.reserve(count);
    }
    const T* find(const QString& key) const
    {
        const auto found = m_position.constFind(key);
        return found == m_position.constEnd() ? nullptr : &m_slots[size_t(*found)]->second;
    }
    /// Replaces the value of a present key in its place, or appends a new key.
    void insert(const QString& key, T value)
    {
        // insertNew() takes `value` only when it adds the key.
        if (!insertNew(key, std::move(value))) {
            m_stamp = nextContentStamp();
            m_slots[size_t(m_position.value(key))]->second = std::move(value);
        }
    }
    /// Appends a key that is not present yet; false (and `value` left alone) when it is.
    bool insertNew(const QString& key, T&& value)
    {
        // One look-up: a new key is added with the position it is about to get.
        const qsizetype before = m_position.size();
        qsizetype& position = m_position[key];
        if (m_position.size() == before)
            return false;
        position = qsizetype(m_slots.size());
        m_stamp = nextContentStamp();
        m_slots.emplace_back(std::in_place, key, std::move(value));
        return true;
    }
    void remove(const QString& key)
    {
        if (const auto found = m_position.constFind(key); found != m_position.constEnd()) {
            m_stamp = nextContentStamp();
            m_slots[size_t(*found)].reset();
            m_position.erase(found);
        }
    }
    /// Tells this content from any other: copies share it, every change takes a new one. 0
    /// for a container that never held anything.
    std::uint64_t stamp() const { return m_stamp; }
    /// Calls `visit(key, value)` in insertion order.
    template <typename Visit>
    void forEach(Visit visit) const
    {
        for (const auto& slot : m_slots)
            if (slot)
                visit(slot->first, slot->second);
    }

private:
    void forget()
    {
        m_slots.clear();
        m_position.clear();
        m_stamp = 0;
    }

    std::vector<std::optional<std::pair<QString, T>>> m_slots;
    QHash<QString, qsizetype> m_position;
    std::uint64_t m_stamp = 0;
};

/// An identity set in insertion order.
class IdentitySet : public InsertionOrdered<bool>
{
public:
    void insert(const QString& key) { InsertionOrdered<bool>::insert(key, true); }
};

/// One queued local change: its operation, the earlier operation of the same item that must be
/// answered first, and whether it was ever part of an upload.
class NativePreferencesPending
{
public:
    std::optional<QString> after;
    bool sent = false;

    const OrderedJson& operation() const { return m_operation; }
    void setOperation(OrderedJson operation);
    /// The operation on top of the item's `revision`.
    void setBaseRevision(const QString& revision);
    /// The operation's JSON text, encoded once and kept until the operation changes: a file of
    /// many queued changes is written again for each new one.
    const QByteArray& encodeOperation();
    /// The text encodeOperation() kept; empty before.
    const QByteArray& encodedOperation() const { return m_encoded; }

    QString opId() const;
    /// The operation's kind, "|" and key.
    QString itemKey() const;

    static NativePreferencesPending fromJson(const OrderedJson& json, const NativePreferenceRules& rules);
    /// The same for a record the caller gives up: its operation is moved, not copied.
    static NativePreferencesPending fromJson(OrderedJson&& json, const NativePreferenceRules& rules);
    /// The same for a record of text read where it lies: only its operation is built as JSON.
    static NativePreferencesPending fromWire(const WireValue& record, const NativePreferenceRules& rules);
    OrderedJson toJson() const;

private:
    OrderedJson m_operation;
    QByteArray m_encoded;
};

/// What the sync keeps of one account: the server cursor and items, the queued operations, and
/// the identities that legacy imports skip or that the account can no longer use.
struct NativePreferencesDocument
{
    QString cursor = QStringLiteral("0");
    qint64 conflicts = 0;
    InsertionOrdered<NativePreferenceEntry> entries;
    QList<NativePreferencesPending> outbox;
    IdentitySet imported;
    IdentitySet unavailable;

    /// Reads the members of the state file (without its envelope); throws
    /// NativePreferencesFormatError with the first broken rule.
    static NativePreferencesDocument fromJson(const OrderedJson& json, const NativePreferenceRules& rules);
    /// The same for members the caller gives up (a file just read): the values and operations
    /// are moved out of them rather than copied.
    static NativePreferencesDocument fromJson(OrderedJson&& json, const NativePreferenceRules& rules);
    OrderedJson toJson() const;
    /// The members of toJson() as their JSON text, written straight from the document; the
    /// text of a list that did not change since the last call is not encoded again, nor that
    /// of a queued operation that encodeOperations() encoded.
    AccountDocumentStore::EncodedMembers encodedMembers() const;
    /// Encodes the queued operations that have no text yet, for this and later writes; a
    /// document only read never pays for it.
    void encodeOperations();

private:
    struct EncodedList
    {
        std::uint64_t stamp = 0;
        QByteArray text;
    };
    mutable EncodedList m_entriesText;
    mutable EncodedList m_importedText;
    mutable EncodedList m_unavailableText;
};

/// The "native_map_sync" state file of one account. Reading and writing are synchronous and
/// touch no QObject, so they may run on a worker thread; callers serialise them per path.
class NativePreferencesStateFile
{
public:
    static constexpr qint64 maxBytes = 33554432;
    static constexpr int maxItems = 20000;

    NativePreferencesStateFile(DocumentAccount account, NativePreferenceRules rules, QString supportDirectory);

    QString path() const;
    /// The stored document, or a new one when there is no file.
    NativePreferencesDocument read() const;
    /// read() for one step that owns the document until it hands it back with keep(): the
    /// document this process last read or wrote is moved out when the file is unchanged since,
    /// so a step neither copies nor decodes it again.
    NativePreferencesDocument take() const;
    /// Hands back the document of a step that left the file as take() or write() found it;
    /// forgotten when the file changed meanwhile.
    void keep(NativePreferencesDocument document) const;
    /// Replaces the file; `isOpen` is asked before encoding, once the folder exists and once
    /// the temporary file is written, and a false answer refuses with "Map sync account is
    /// closed.".
    void write(const NativePreferencesDocument& document, const std::function<bool()>& isOpen) const;

private:
    AccountDocumentStore store() const;
    NativePreferencesDocument load(bool take) const;
    NativePreferencesDocument readFile() const;

    DocumentAccount m_account;
    NativePreferenceRules m_rules;
    QString m_supportDirectory;
};

} // namespace vantorel
