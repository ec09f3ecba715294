/*
 * Takes the key of a synced item apart into its scope and checks the item's value by the rules
 * registered for its kind. A kind name is looked up in NativePreferenceKinds, its key form decides
 * how identity() splits the key, and validateValue() hands the resulting parts to the kind's own
 * validate function. The small checks for ids, revisions, member names and texts are what such
 * functions are built from. Broken item rules end in a NativePreferencesFormatError that carries
 * the rule's sentence, while a faulty registration throws std::invalid_argument. Kinds have to be
 * registered before items are checked, since an unknown kind is refused.
 */
#include "live_map/sync/native_preference_rules.h"

#include "core/uuid.h"
#include "core/validation.h"

#include <array>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace vantorel {

NativePreferencesFormatError::NativePreferencesFormatError(const QString& message)
    : std::runtime_error(message.toStdString())
{ }

NativePreferencesStateError::NativePreferencesStateError(const QString& message)
    : std::runtime_error(message.toStdString())
{ }

void NativePreferenceKinds::add(NativePreferenceKind kind)
{
    if (kind.name.isEmpty() || !kind.validate)
        throw std::invalid_argument("a synced kind needs a name and rules");
    if (find(kind.name))
        throw std::invalid_argument("a synced kind is registered once");
    // find() hands out pointers into this list and appending may move its elements, so a pointer
    // obtained before an add() must not be used after it.
    m_kinds.append(std::move(kind));
}

const NativePreferenceKind* NativePreferenceKinds::find(QStringView name) const
{
    for (const NativePreferenceKind& kind : m_kinds)
        if (kind.name == name)
            return &kind;
    return nullptr;
}

QStringList NativePreferenceKinds::names() const
{
    QStringList out;
    for (const NativePreferenceKind& kind : m_kinds)
        out.append(kind.name);
    return out;
}

namespace native_preference_rules {
namespace {

std::optional<QString> stringOf(const OrderedJson* value)
{
    return value ? jsonString(*value) : std::nullopt;
}

[[noreturn]] void failRules(const char* message)
{
    throw NativePreferencesFormatError(QString::fromUtf8(message));
}

} // namespace

void fail(const char* sentence)
{
    failRules(sentence);
}

bool inScope(const OrderedJson& value, const NativePreferenceIdentity& parts)
{
    // A member that is absent or not a text compares as none, so it matches only a key without an
    // asset id, as identity() gives for the item form.
    if (stringOf(jsonMember(value, "asset_id")) != parts.assetId)
        return false;
    const OrderedJson* client = jsonMember(value, "client_id");
    if (!client)
        return false;
    // An account key has no client id, and its value must say so with an explicit null; a value
    // without the member was already refused above.
    return parts.clientId ? stringOf(client) == parts.clientId : client->is_null();
}

// Equal counts plus every name present leave no room for an extra member. This holds only while
// `names` has no repeats: {a, a} would accept an object with a and b.
bool hasExactMembers(const OrderedJson& object, std::initializer_list<std::string_view> names)
{
    if (!object.is_object() || object.size() != names.size())
        return false;
    for (const std::string_view name : names)
        if (!object.contains(name))
            return false;
    return true;
}

bool isEntityId(QStringView text)
{
    return validation::isEntityId(text, maxEntityId);
}

bool isLowerUuid(QStringView text)
{
    if (!isUuidText(text))
        return false;
    // Ids are compared as plain text, so a second spelling in upper case would count as another
    // item.
    for (const QChar c : text)
        if (c >= u'A' && c <= u'F')
            return false;
    return true;
}

bool isLowerUuid(std::string_view utf8)
{
    // A UUID is ASCII: any other byte fails the character check.
    if (utf8.size() != 36)
        return false;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        // The whole chain of || is the condition of the ?:, so the four hyphen places want '-' and
        // the other 32 want a lower-case hex digit.
        if (i == 8 || i == 13 || i == 18 || i == 23 ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

namespace {

// Revision text of UTF-16 or UTF-8 units: only ASCII digits pass, so both count alike.
template <typename Text>
std::optional<qint64> revisionOf(const Text& text)
{
    // The empty test comes first because text[0] is read after it. "0" passes, "07" does not, so
    // each number has exactly one spelling.
    if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    quint64 value = 0;
    for (const auto c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + quint64(c - '0');
    }
    // 19 digits stay below 2^64, so only the signed range is left to check.
    if (value > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    // The cast cannot wrap: "9223372036854775807" arrives here, "9223372036854775808" was refused
    // one step earlier.
    return qint64(value);
}

} // namespace

std::optional<qint64> revisionValue(QStringView text)
{
    return revisionOf(std::u16string_view(text.utf16(), size_t(text.size())));
}

std::optional<qint64> revisionValue(const OrderedJson& value)
{
    if (!value.is_string())
        return std::nullopt;
    return revisionOf(std::string_view(value.get_ref<const std::string&>()));
}

bool isRevision(QStringView text)
{
    return revisionValue(text).has_value();
}

bool isText(const OrderedJson& value, int maximum, bool empty, bool multiline)
{
    const std::optional<QString> text = jsonString(value);
    if (!text || text->size() > maximum)
        return false;
    // Trimming serves only the blank test: "  a " is accepted with its spaces, and they count
    // towards `maximum`.
    if (!empty && text->trimmed().isEmpty())
        return false;
    return validation::isFreeText(*text, multiline ? validation::TextLines::Multi : validation::TextLines::Single);
}

NativePreferenceIdentity identity(const NativePreferenceKinds& kinds, const OrderedJson& kind, const OrderedJson& key)
{
    return identity(kinds, jsonString(kind), jsonString(key));
}

NativePreferenceIdentity identity(const NativePreferenceKinds& kinds, const std::optional<QString>& kind,
                                  const std::optional<QString>& key)
{
    if (!kind || !key)
        failRules("Invalid map preference key.");
    return identity(kinds, *kind, *key);
}

// Splits the key at its colons and checks the parts in order. With an assetItem kind,
// "client:12:345:" followed by a UUID gives four parts, of which 12 becomes the client id, 345 the
// asset id and the UUID the item id.
NativePreferenceIdentity identity(const NativePreferenceKinds& kinds, const QString& kind, const QString& key)
{
    const NativePreferenceKind* registered = kinds.find(kind);
    // failRules() does not return, so `registered` is not null from here on.
    if (key.size() > maxKeyLength || !registered)
        failRules("Invalid map preference key.");
    if (registered->key == NativePreferenceKeyForm::item) {
        if (!isLowerUuid(key))
            failRules("Invalid saved view id.");
        return {std::nullopt, std::nullopt, key};
    }
    const bool withItem = registered->key == NativePreferenceKeyForm::assetItem;
    // The key's parts between colons, taken where they lie; a key of more parts than any
    // scope has is refused below by its count.
    std::array<QStringView, 5> parts;
    qsizetype count = 0;
    for (qsizetype from = 0;;) {
        const qsizetype colon = key.indexOf(u':', from);
        const qsizetype end = colon < 0 ? key.size() : colon;
        if (count < qsizetype(parts.size()))
            parts[size_t(count)] = QStringView(key).sliced(from, end - from);
        // Counting goes on once the array is full, so a key of seven parts is seen as seven and
        // not as the five that were stored.
        ++count;
        if (colon < 0)
            break;
        from = colon + 1;
    }
    const bool account = parts[0] == QStringView(u"account");
    if (!account && parts[0] != QStringView(u"client"))
        failRules("Invalid map preference scope.");
    // Account keys have 2 parts, or 3 with an item; client keys have 3, or 4 with an item. Five
    // slots therefore hold every accepted key, and an empty part counts too: "account::7" has 3.
    const qsizetype expected = (account ? 2 : 3) + (withItem ? 1 : 0);
    if (count != expected)
        failRules("Invalid map preference scope.");
    NativePreferenceIdentity result;
    // Part 0 is the scope word. The count check above guarantees that each part read from here on
    // was filled.
    size_t next = 1;
    if (!account) {
        if (!isEntityId(parts[next]))
            failRules("Invalid map preference scope.");
        result.clientId = parts[next++].toString();
    }
    if (!isEntityId(parts[next]))
        failRules("Invalid map preference scope.");
    result.assetId = parts[next++].toString();
    if (withItem) {
        if (!isLowerUuid(parts[next]))
            failRules("Invalid map preference scope.");
        result.itemId = parts[next].toString();
    }
    return result;
}

void validateValue(const NativePreferenceRules& rules, const QString& kind, const QString& key, bool deleted,
                   const OrderedJson* value)
{
    validateValue(rules, kind, key, identity(*rules.kinds, kind, key), deleted, value);
}

// Does not look at the key's form again, so `parts` must come from identity() for this same kind
// and key.
void validateValue(const NativePreferenceRules& rules, const QString& kind, const QString& key,
                   const NativePreferenceIdentity& parts, bool deleted, const OrderedJson* value)
{
    // A JSON null and no value at all mean the same here: right for a deletion, refused for a live
    // item.
    const bool hasValue = value && !value->is_null();
    if (deleted) {
        if (hasValue)
            failRules("Deleted preference has a value.");
        return;
    }
    if (!hasValue || !value->is_object())
        failRules("Invalid map preference value.");
    const NativePreferenceKind* registered = rules.kinds->find(kind);
    if (!registered)
        failRules("Invalid map preference key.");
    registered->validate(key, parts, *value, rules.origin);
}

} // namespace native_preference_rules
} // namespace vantorel
