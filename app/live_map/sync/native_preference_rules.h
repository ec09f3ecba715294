#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace vantorel {

/// A synced item, reply or state file that breaks a rule of the account sync; the message is
/// the sentence that names the rule.
class NativePreferencesFormatError : public std::runtime_error
{
public:
    explicit NativePreferencesFormatError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

/// An operation on a sync engine that has been closed.
class NativePreferencesStateError : public std::runtime_error
{
public:
    explicit NativePreferencesStateError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

/// The parts of a synced item's key that its value is checked against.
struct NativePreferenceIdentity
{
    std::optional<QString> clientId;
    std::optional<QString> assetId;
    /// The bookmark, view or tab set UUID.
    std::optional<QString> itemId;
};

/// How the keys of one kind are made.
enum class NativePreferenceKeyForm {
    /// A lower-case UUID, the item's own id.
    item,
    /// "account:" asset id, or "client:" client id ":" asset id.
    asset,
    /// The asset form, then ":" and a lower-case UUID.
    assetItem,
};

/// One kind of synced item, as the area that owns it registers it with the account sync: its
/// name, its key form and the rules of its value.
struct NativePreferenceKind
{
    QString name;
    NativePreferenceKeyForm key = NativePreferenceKeyForm::item;
    /// Checks a value that is an object against the kind's rules (addresses judged against the
    /// account's `origin`); throws NativePreferencesFormatError with the rule's sentence. It runs
    /// on worker threads, so it touches nothing but its arguments.
    std::function<void(const QString& key, const NativePreferenceIdentity& parts, const OrderedJson& value,
                       const QUrl& origin)>
        validate;
};

/// The kinds an account sync knows. Filled once where the app registers its kinds, then only
/// read, from any thread.
class NativePreferenceKinds
{
public:
    /// Throws std::invalid_argument for a kind without a name or rules, or one already added.
    void add(NativePreferenceKind kind);
    /// The kind of that name, or none.
    const NativePreferenceKind* find(QStringView name) const;
    QStringList names() const;

private:
    QList<NativePreferenceKind> m_kinds;
};

/// What the sync checks an item against: the account's platform origin and the registered kinds.
struct NativePreferenceRules
{
    QUrl origin;
    std::shared_ptr<const NativePreferenceKinds> kinds;
};

/// The app's synced kinds, registered in one place (app/boot/native_preference_kind_registration.cpp,
/// so tests read and sync items with them too).
std::shared_ptr<const NativePreferenceKinds> standardNativePreferenceKinds();

/// The key and value rules of the registered kinds and the small id and text checks a kind's
/// rules are made of.
namespace native_preference_rules {

inline constexpr qint64 maxEntityId = 2147483647;
inline constexpr int maxKeyLength = 128;

/// An object whose member names are exactly `names`.
bool hasExactMembers(const OrderedJson& object, std::initializer_list<std::string_view> names);
/// "^[1-9][0-9]{0,9}$" and at most 2147483647.
bool isEntityId(QStringView text);
/// A UUID in lower-case hexadecimal only.
bool isLowerUuid(QStringView text);
/// The same for UTF-8 text.
bool isLowerUuid(std::string_view utf8);
/// "^(0|[1-9][0-9]{0,18})$" and at most the largest signed 64-bit integer.
bool isRevision(QStringView text);
/// The value of revision text, or none.
std::optional<qint64> revisionValue(QStringView text);
/// The value of a JSON string that is revision text, or none.
std::optional<qint64> revisionValue(const OrderedJson& value);
/// A string of at most `maximum` UTF-16 units, not blank unless `empty`, without control
/// characters (tab, line feed and carriage return allowed when `multiline`).
bool isText(const OrderedJson& value, int maximum, bool empty = false, bool multiline = false);
/// A value's "asset_id" and "client_id" are those of its key's scope.
bool inScope(const OrderedJson& value, const NativePreferenceIdentity& parts);
/// Refuses with `sentence` (NativePreferencesFormatError).
[[noreturn]] void fail(const char* sentence);

/// Checks a kind and key against the kind's key form; refuses with the key messages.
NativePreferenceIdentity identity(const NativePreferenceKinds& kinds, const OrderedJson& kind, const OrderedJson& key);
/// The same for texts; none for a kind or key that is not a text.
NativePreferenceIdentity identity(const NativePreferenceKinds& kinds, const std::optional<QString>& kind,
                                  const std::optional<QString>& key);
NativePreferenceIdentity identity(const NativePreferenceKinds& kinds, const QString& kind, const QString& key);
/// Checks the key, then the value against the deletion flag and the kind's rules. `value` is
/// null for none.
void validateValue(const NativePreferenceRules& rules, const QString& kind, const QString& key, bool deleted,
                   const OrderedJson* value);
/// validateValue() for a key that identity() already took apart into `parts`.
void validateValue(const NativePreferenceRules& rules, const QString& kind, const QString& key,
                   const NativePreferenceIdentity& parts, bool deleted, const OrderedJson* value);

} // namespace native_preference_rules
} // namespace vantorel
