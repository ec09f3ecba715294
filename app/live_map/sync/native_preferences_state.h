#pragma once

#include "core/account_document.h"
#include "core/json.h"
#include "live_map/sync/native_preference_entry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace vantorel {

/// Values by text key in the order they were first inserted; removal leaves a hole that
/// iteration skips, so large documents stay linear to change.
template <typename T>
class InsertionOrdered
{
public:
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
        if (const auto found = m_position.constFind(key); found != m_position.constEnd()) {
            m_slots[size_t(*found)]->second = std::move(value);
            return;
        }
        m_position.insert(key, qsizetype(m_slots.size()));
        m_slots.emplace_back(std::in_place, key, std::move(value));
    }
    void remove(const QString& key)
    {
        if (const auto found = m_position.constFind(key); found != m_position.constEnd()) {
            m_slots[size_t(*found)].reset();
            m_position.erase(found);
        }
    }
    /// Calls `visit(key, value)` in insertion order.
    template <typename Visit>
    void forEach(Visit visit) const
    {
        for (const auto& slot : m_slots)
            if (slot)
                visit(slot->first, slot->second);
    }

private:
    std::vector<std::optional<std::pair<QString, T>>> m_slots;
    QHash<QString, qsizetype> m_position;
};

/// An identity set in insertion order.
class IdentitySet : public InsertionOrdered<bool>
{
public:
    void insert(const QString& key) { InsertionOrdered<bool>::insert(key, true); }
};

/// One queued local change: its operation, the earlier operation of the same item that must be
/// answered first, and whether it was ever part of an upload.
struct NativePreferencesPending
{
    OrderedJson operation;
    std::optional<QString> after;
    bool sent = false;

    QString opId() const;
    /// The operation's kind, "|" and key.
    QString itemKey() const;

    static NativePreferencesPending fromJson(const OrderedJson& json, const QUrl& origin);
    /// The same for a record the caller gives up: its operation is moved, not copied.
    static NativePreferencesPending fromJson(OrderedJson&& json, const QUrl& origin);
    OrderedJson toJson() const;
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
    static NativePreferencesDocument fromJson(const OrderedJson& json, const QUrl& origin);
    /// The same for members the caller gives up (a file just read): the values and operations
    /// are moved out of them rather than copied.
    static NativePreferencesDocument fromJson(OrderedJson&& json, const QUrl& origin);
    OrderedJson toJson() const;
    /// The members of toJson() as their JSON text, written straight from the document.
    AccountDocumentStore::EncodedMembers encodedMembers() const;
};

/// The "native_map_sync" state file of one account. Reading and writing are synchronous and
/// touch no QObject, so they may run on a worker thread; callers serialise them per path.
class NativePreferencesStateFile
{
public:
    static constexpr qint64 maxBytes = 33554432;
    static constexpr int maxItems = 20000;

    NativePreferencesStateFile(DocumentAccount account, QUrl origin, QString supportDirectory);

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
    QUrl m_origin;
    QString m_supportDirectory;
};

} // namespace vantorel
