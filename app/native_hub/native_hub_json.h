#pragma once

// The field readers that the hub's models and the statistics share; each refuses with the
// sentence its caller's words give. Not for use outside native_hub/.

#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace vantorel::native_hub_json {

/// The sentences of one family of readers.
struct Words
{
    QStringView text;
    QStringView id;
    QStringView list;
    QStringView object;
    QStringView timeOffset;
    QStringView time;
    QStringView flag;
    /// The statistics refuse U+007F in texts as well.
    bool refuseDelete = false;
};

extern const Words hubWords;
extern const Words statisticsWords;

[[noreturn]] void refuse(QStringView sentence);

/// The largest id and count.
inline constexpr qint64 maxValue = 2147483647;

/// The member `name` of `object`, or null when absent.
inline const Json* member(const Json& object, std::string_view name)
{
    return jsonMember(object, name);
}

/// A text of at most `max` UTF-16 units; no U+0000, and unless `lines` nothing below U+0020.
QString text(const Words& words, const Json* value, qsizetype max, bool lines = false);
/// An id as a decimal text within 31 bits.
QString id(const Words& words, const Json* value);
/// Absent or null, or an id.
std::optional<QString> optionalId(const Words& words, const Json* value);
/// An array of at most `max` entries.
const Json& list(const Words& words, const Json* value, qsizetype max);
/// An object.
const Json& map(const Words& words, const Json* value);
/// A time with "Z" or an offset, in UTC.
QDateTime time(const Words& words, const Json* value);
bool flag(const Words& words, const Json* value);
/// A JSON integer from `min` to `max`, else `sentence`.
int integer(const Json* value, QStringView sentence, qint64 min = 0, qint64 max = maxValue);
/// A "web" action's path percent-decoded and read as a URI reference: a path of the platform
/// (one leading "/", no backslash, scheme, authority or fragment), else "Invalid native action
/// path.".
QUrl decodedActionUri(const QString& value);
/// Whether `value` is absent or null.
inline bool isNull(const Json* value)
{
    return !value || value->is_null();
}

/// Whether `text` is an id: "^[1-9][0-9]{0,9}$" within 31 bits, the whole text.
bool isId(QStringView text);

} // namespace vantorel::native_hub_json
