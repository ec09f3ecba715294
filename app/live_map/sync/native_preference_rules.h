#pragma once

#include "core/json.h"

#include <QString>
#include <QStringView>
#include <QUrl>

#include <initializer_list>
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

/// The key and value rules of the four synced kinds ("favourite", "bookmark", "view",
/// "tabset") and the small id and text checks they are made of.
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
/// One of the four kinds.
bool isKind(QStringView kind);

/// Checks a kind and key; refuses with the key messages.
NativePreferenceIdentity identity(const OrderedJson& kind, const OrderedJson& key);
/// The same for texts; none for a kind or key that is not a text.
NativePreferenceIdentity identity(const std::optional<QString>& kind, const std::optional<QString>& key);
NativePreferenceIdentity identity(const QString& kind, const QString& key);
/// Checks the key, then the value against the deletion flag and the kind's rules; tab
/// addresses are judged against `origin`. `value` is null for none.
void validateValue(const QString& kind, const QString& key, bool deleted, const OrderedJson* value, const QUrl& origin);
/// validateValue() for a key that identity() already took apart into `parts`.
void validateValue(const QString& kind, const QString& key, const NativePreferenceIdentity& parts, bool deleted,
                   const OrderedJson* value, const QUrl& origin);

/// The check of a view's "watchlist_rules" (present and not null).
void checkSyncedWatchlistRules(const OrderedJson& rules);

} // namespace native_preference_rules
} // namespace vantorel
