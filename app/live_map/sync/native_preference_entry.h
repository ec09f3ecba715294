#pragma once

#include "core/json.h"
#include "core/wire_json.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace vantorel {

struct NativePreferenceRules;

/// One synced item as the platform stores it: kind, key, revision, deletion flag and value
/// (none exactly for a deletion).
struct NativePreferenceEntry
{
    QString kind;
    QString key;
    /// Revision text; "0" for an item the platform never saw.
    QString revision = QStringLiteral("0");
    bool deleted = false;
    std::optional<OrderedJson> value;

    /// The kind, "|" and the key: the item's identity everywhere in the sync.
    QString identity() const { return kind + u'|' + key; }

    /// Reads an item object with exactly "kind", "key", "revision", "deleted" and "value",
    /// checking the key and value rules of its registered kind.
    /// Throws NativePreferencesFormatError.
    static NativePreferenceEntry fromJson(const OrderedJson& json, const NativePreferenceRules& rules);
    /// The same for an item the caller gives up: its value is moved into the entry.
    static NativePreferenceEntry fromJson(OrderedJson&& json, const NativePreferenceRules& rules);
    /// The same for an item of text read where it lies (a saved file), refused with the same
    /// sentences; only its value is built as JSON.
    static NativePreferenceEntry fromWire(const WireValue& item, const NativePreferenceRules& rules);
    OrderedJson toJson() const;

    bool operator==(const NativePreferenceEntry&) const = default;
};

/// Verifies a queued operation ("op_id", "kind", "key", "base_revision", "deleted", "value")
/// and its item rules; throws NativePreferencesFormatError.
void validateNativePreferenceOperation(const OrderedJson& operation, const NativePreferenceRules& rules);

/// A reply of the preference exchange, verified as a whole against the account and the
/// operations sent with it.
struct NativePreferencesReply
{
    QString cursor;
    bool hasMore = false;
    QList<NativePreferenceEntry> entries;
    /// Item identities the account can no longer use.
    QSet<QString> unavailable;
    /// Operation ids the platform processed, with the refused ones and the new revisions.
    QSet<QString> acknowledged;
    QSet<QString> rejected;
    QHash<QString, QString> revisions;
    /// The platform's current item for each operation it did not apply.
    QHash<QString, NativePreferenceEntry> conflicts;
    /// Entries that broke only their kind's value rules: skipped, by identity, with the rule.
    QHash<QString, QString> unusable;

    /// Refuses the reply with the first broken rule (NativePreferencesFormatError); nothing of
    /// a refused reply is used. `operations` are those sent (empty for a pull).
    static NativePreferencesReply parse(const OrderedJson& json, qint64 websiteUserId,
                                        const QList<OrderedJson>& operations, const NativePreferenceRules& rules);
};

} // namespace vantorel
