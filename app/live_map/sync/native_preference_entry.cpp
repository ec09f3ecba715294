/*
 * Reads synced items and whole sync replies into entries, and checks outgoing operations by the
 * same rules, refusing with NativePreferencesFormatError. An item is taken in a fixed order: the
 * envelope, then the kind and key, then the value under the rules of its kind, and last the value
 * is stored in the entry. The reply parser splits that order so that one bad value does not cost
 * the whole reply. It then matches the results against the operations that were sent, so that each
 * of them ends with one outcome.
 */
#include "live_map/sync/native_preference_entry.h"

#include "live_map/sync/native_preference_rules.h"

#include <initializer_list>
#include <string_view>

namespace vantorel {
namespace {

namespace check = native_preference_rules;

// Being noreturn, it lets the callers dereference what they have just tested without an else
// branch.
[[noreturn]] void fail(const char* message)
{
    throw NativePreferencesFormatError(QString::fromUtf8(message));
}

// The envelope and key of an item object, with the key's parts; the value rules are the
// caller's next step.
NativePreferenceEntry readItemShape(const OrderedJson& json, const NativePreferenceKinds& kinds,
                                    NativePreferenceIdentity& parts)
{
    // The member check must come first, since the lookups after it index a const object and need
    // the names to exist.
    if (!check::hasExactMembers(json, {"kind", "key", "revision", "deleted", "value"}) || !json["deleted"].is_boolean()
        || !check::revisionValue(json["revision"]))
        fail("Invalid synced map preference.");
    NativePreferenceEntry entry;
    const std::optional<QString> kind = jsonString(json["kind"]);
    const std::optional<QString> key = jsonString(json["key"]);
    // Gets the optionals untested; the dereferences below rely on identity() refusing an empty
    // kind or key.
    parts = check::identity(kinds, kind, key);
    entry.kind = *kind;
    entry.key = *key;
    entry.revision = *jsonString(json["revision"]);
    entry.deleted = json["deleted"].get<bool>();
    return entry;
}

// Kept apart from readItemShape() so that parse() can tell a broken envelope, which refuses the
// reply, from a value that breaks the rules of its kind.
void checkItemValue(const NativePreferenceEntry& entry, const NativePreferenceIdentity& parts, const OrderedJson& json,
                    const NativePreferenceRules& rules)
{
    check::validateValue(rules, entry.kind, entry.key, parts, entry.deleted, &json["value"]);
}

std::optional<QString> textOf(const WireValue& value)
{
    if (value.kind() != WireValue::Kind::text)
        return std::nullopt;
    return jsonQString(value.text());
}

NativePreferenceEntry withValueCopy(NativePreferenceEntry entry, const OrderedJson& json)
{
    // A JSON null leaves `value` unset, and toJson() writes an unset value as null again.
    if (!json["value"].is_null())
        // A copy through the encoded text, so the entry shares nothing with the reply.
        entry.value = decodeOrderedJson(encodeJson(json["value"]));
    return entry;
}

} // namespace

NativePreferenceEntry NativePreferenceEntry::fromJson(const OrderedJson& json, const NativePreferenceRules& rules)
{
    NativePreferenceIdentity parts;
    NativePreferenceEntry entry = readItemShape(json, *rules.kinds, parts);
    checkItemValue(entry, parts, json, rules);
    return withValueCopy(std::move(entry), json);
}

NativePreferenceEntry NativePreferenceEntry::fromJson(OrderedJson&& json, const NativePreferenceRules& rules)
{
    NativePreferenceIdentity parts;
    NativePreferenceEntry entry = readItemShape(json, *rules.kinds, parts);
    checkItemValue(entry, parts, json, rules);
    // The value is moved only after the checks have read it. The caller's object is left with a
    // moved-from "value" and should not be used as an item again.
    if (OrderedJson& value = json["value"]; !value.is_null())
        entry.value = std::move(value);
    return entry;
}

// Collects the five members in one pass over the text, and builds JSON for the value alone once
// the envelope and key have passed.
NativePreferenceEntry NativePreferenceEntry::fromWire(const WireValue& item, const NativePreferenceRules& rules)
{
    // The same rules as fromJson(), read where the text has them: only the value becomes JSON.
    std::optional<WireValue> kind, key, revision, deleted, value;
    bool exact = item.kind() == WireValue::Kind::object;
    if (exact) {
        int count = 0;
        item.forEachMember([&](std::string_view name, WireValue member) {
            ++count;
            std::optional<WireValue>* slot = name == "kind" ? &kind
                : name == "key"                             ? &key
                : name == "revision"                        ? &revision
                : name == "deleted"                         ? &deleted
                : name == "value"                           ? &value
                                                            : nullptr;
            // A null slot is an unknown name and a filled slot is a repeated one. Without the
            // second test, an item with "deleted" twice and no "value" would still count five
            // members and leave `value` empty.
            if (!slot || *slot)
                exact = false;
            else
                *slot = member;
        });
        // Five members, none unknown or repeated, means that all five slots are filled; the
        // dereferences below depend on that.
        exact = exact && count == 5;
    }
    const std::optional<QString> revisionText = exact ? textOf(*revision) : std::nullopt;
    // `exact` is tested first because `deleted` may be empty when it is false.
    if (!exact || deleted->kind() != WireValue::Kind::boolean || !revisionText
        || !check::revisionValue(QStringView(*revisionText)))
        fail("Invalid synced map preference.");
    const std::optional<QString> kindText = textOf(*kind);
    const std::optional<QString> keyText = textOf(*key);
    const NativePreferenceIdentity parts = check::identity(*rules.kinds, kindText, keyText);
    NativePreferenceEntry entry;
    entry.kind = *kindText;
    entry.key = *keyText;
    entry.revision = *revisionText;
    entry.deleted = deleted->boolean();
    OrderedJson valueJson = orderedJsonOf(*value);
    check::validateValue(rules, entry.kind, entry.key, parts, entry.deleted, &valueJson);
    if (!valueJson.is_null())
        entry.value = std::move(valueJson);
    return entry;
}

OrderedJson NativePreferenceEntry::toJson() const
{
    return OrderedJson{{"kind", kind.toStdString()},
                       {"key", key.toStdString()},
                       {"revision", revision.toStdString()},
                       {"deleted", deleted},
                       {"value", value ? *value : OrderedJson()}};
}

// An operation carries "op_id" and "base_revision" where an entry has "revision"; its key and
// value follow the same rules. parse() reads the id, kind and key of sent operations without
// testing them, so they need to have this shape by then.
void validateNativePreferenceOperation(const OrderedJson& operation, const NativePreferenceRules& rules)
{
    if (!check::hasExactMembers(operation, {"op_id", "kind", "key", "base_revision", "deleted", "value"})
        || !operation["op_id"].is_string()
        || !check::isLowerUuid(std::string_view(operation["op_id"].get_ref<const std::string&>()))
        || !check::revisionValue(operation["base_revision"]) || !operation["deleted"].is_boolean())
        fail("Invalid map operation.");
    const std::optional<QString> kind = jsonString(operation["kind"]);
    const std::optional<QString> key = jsonString(operation["key"]);
    const NativePreferenceIdentity parts = check::identity(*rules.kinds, kind, key);
    check::validateValue(rules, *kind, *key, parts, operation["deleted"].get<bool>(), &operation["value"]);
}

// Works from the envelope to the entries, the unavailable items and the operation results; later
// steps use the sets filled by earlier ones, so the order matters. A throw discards the partly
// built reply.
NativePreferencesReply NativePreferencesReply::parse(const OrderedJson& json, qint64 websiteUserId,
                                                     const QList<OrderedJson>& operations,
                                                     const NativePreferenceRules& rules)
{
    // Envelope.
    const OrderedJson* version = jsonMember(json, "version");
    const OrderedJson* user = jsonMember(json, "website_user_id");
    const OrderedJson* cursor = jsonMember(json, "cursor");
    const OrderedJson* hasMore = jsonMember(json, "has_more");
    const OrderedJson* entries = jsonMember(json, "entries");
    const OrderedJson* unavailable = jsonMember(json, "unavailable");
    // The user id is compared as text: account 42 matches "42", while the number 42 is refused.
    // This keeps a reply for one account from being applied to another.
    if (!version || !isJsonInteger(*version) || *version != 1 || !user || !user->is_string()
        || user->get_ref<const std::string&>() != std::to_string(websiteUserId) || !cursor
        || !check::revisionValue(*cursor) || !hasMore || !hasMore->is_boolean() || !entries || !entries->is_array()
        || !unavailable || !unavailable->is_array() || entries->size() > 500 || unavailable->size() > 20000)
        fail("Map sync account or response could not be verified.");

    NativePreferencesReply reply;
    reply.cursor = *jsonString(*cursor);
    reply.hasMore = hasMore->get<bool>();
    // Revisions are compared as numbers, because as text "9" would sort after "10". With cursor
    // 120, an entry at revision 120 passes and one at 121 refuses the reply.
    const qint64 cursorValue = *check::revisionValue(*cursor);

    // Entries: a value that breaks only its kind's rules is left out; anything else refuses.
    QSet<QString> seen;
    for (const OrderedJson& item : *entries) {
        NativePreferenceIdentity parts;
        NativePreferenceEntry entry = readItemShape(item, *rules.kinds, parts);
        const QString identity = entry.identity();
        if (seen.contains(identity) || *check::revisionValue(entry.revision) > cursorValue)
            fail("Invalid synced revision.");
        // Recorded before the value is checked, so an unusable entry also blocks a second entry or
        // an "unavailable" item with the same identity.
        seen.insert(identity);
        try {
            checkItemValue(entry, parts, item, rules);
        } catch (const NativePreferencesFormatError& error) {
            reply.unusable.insert(identity, error.message());
            continue;
        }
        reply.entries.append(withValueCopy(std::move(entry), item));
    }

    for (const OrderedJson& item : *unavailable) {
        if (!check::hasExactMembers(item, {"kind", "key"}))
            fail("Invalid unavailable map item.");
        check::identity(*rules.kinds, item["kind"], item["key"]);
        // Built by hand from kind and key; it must keep the form of
        // NativePreferenceEntry::identity(), or the comparison with `seen` would miss an item
        // listed both ways.
        const QString identity = *jsonString(item["kind"]) + u'|' + *jsonString(item["key"]);
        if (reply.unavailable.contains(identity) || seen.contains(identity))
            fail("Duplicate map availability.");
        reply.unavailable.insert(identity);
    }

    // Without sent operations the result members are not looked at, and may be absent.
    if (operations.isEmpty())
        return reply;

    const OrderedJson* acknowledged = jsonMember(json, "acknowledged_op_ids");
    const OrderedJson* revisions = jsonMember(json, "acknowledged_revisions");
    const OrderedJson* conflicts = jsonMember(json, "conflicts");
    const OrderedJson* rejected = jsonMember(json, "rejected");
    if (!acknowledged || !acknowledged->is_array() || !revisions || !revisions->is_object() || !conflicts
        || !conflicts->is_array() || !rejected || !rejected->is_array())
        fail("Missing map operation results.");

    // Holds pointers into `operations`, which stays unchanged for the whole call. Two operations
    // with the same id would share one slot here, and the final count would then refuse the reply.
    QHash<QString, const OrderedJson*> sent;
    for (const OrderedJson& operation : operations)
        sent.insert(*jsonString(operation["op_id"]), &operation);

    for (const OrderedJson& id : *acknowledged) {
        const std::optional<QString> text = jsonString(id);
        if (!text || !sent.contains(*text) || reply.acknowledged.contains(*text))
            fail("Unexpected map acknowledgement.");
        reply.acknowledged.insert(*text);
    }

    for (auto it = revisions->begin(); it != revisions->end(); ++it) {
        const QString id = jsonQString(it.key());
        const std::optional<qint64> revision = check::revisionValue(it.value());
        // Needs the acknowledged set complete, since a revision may only belong to an acknowledged
        // operation. Zero is refused although revisionValue() accepts it elsewhere.
        if (!reply.acknowledged.contains(id) || !revision || *revision == 0)
            fail("Invalid acknowledged revision.");
        reply.revisions.insert(id, *jsonString(it.value()));
    }

    for (const OrderedJson& conflict : *conflicts) {
        if (!check::hasExactMembers(conflict, {"op_id", "entry"}))
            fail("Invalid map conflict.");
        const std::optional<QString> id = jsonString(conflict["op_id"]);
        // An operation is either acknowledged or in conflict, never both, and it can conflict
        // once.
        if (!id || !sent.contains(*id) || reply.acknowledged.contains(*id) || reply.conflicts.contains(*id))
            fail("Invalid map conflict.");
        // Outside any try block, so a conflict entry with an invalid value refuses the whole
        // reply, unlike an item in "entries".
        NativePreferenceEntry entry = NativePreferenceEntry::fromJson(conflict["entry"], rules);
        const OrderedJson& operation = *sent.value(*id);
        if (entry.kind != *jsonString(operation["kind"]) || entry.key != *jsonString(operation["key"]))
            fail("Conflict item mismatch.");
        reply.conflicts.insert(*id, std::move(entry));
    }

    for (const OrderedJson& rejection : *rejected) {
        if (!check::hasExactMembers(rejection, {"op_id", "reason"}) || rejection["reason"] != "unavailable")
            fail("Invalid rejected map edit.");
        const std::optional<QString> id = jsonString(rejection["op_id"]);
        // A rejected edit is an acknowledged one that got no revision, so this loop has to follow
        // both the acknowledgements and the revisions.
        if (!id || !reply.acknowledged.contains(*id) || reply.rejected.contains(*id) || reply.revisions.contains(*id))
            fail("Invalid rejected map edit.");
        reply.rejected.insert(*id);
    }

    // Both sets hold distinct sent ids and do not overlap, so equal counts prove that no operation
    // was left unanswered. For three operations, two acknowledged and one conflict pass, while two
    // acknowledged alone are refused.
    if (reply.acknowledged.size() + reply.conflicts.size() != operations.size())
        fail("Incomplete map operation results.");
    // The rejection loop ruled out having both a revision and a rejection; this one rules out
    // having neither.
    for (const QString& id : std::as_const(reply.acknowledged))
        if (!reply.revisions.contains(id) && !reply.rejected.contains(id))
            fail("Incomplete map operation results.");
    return reply;
}

} // namespace vantorel
