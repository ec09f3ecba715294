/*
 * Implements a dynamically typed channel value: checked access to what it holds, conversion to and
 * from QVariant, a total order and a debug form. Most typed getters go through held(), which
 * compares the stored type with the wanted one and throws std::logic_error on a mismatch. The
 * conversions, the comparison and the debug output each switch on a type and recurse into lists
 * and maps, so nested values follow the same rules as the outer one.
 */
#include "engine/encodable_value.h"

#include <QDebug>
#include <QMetaType>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

namespace vantorel::engine {

namespace {

// Qt's compare functions promise only the sign of their result, so -7 and -1 both become less.
std::strong_ordering fromInt(int comparison)
{
    if (comparison < 0)
        return std::strong_ordering::less;
    if (comparison > 0)
        return std::strong_ordering::greater;
    return std::strong_ordering::equal;
}

// Both integer widths share one rank, so 5 and qint64(5) are the same value and map key.
int rank(EncodableValue::Type type)
{
    using Type = EncodableValue::Type;
    switch (type) {
    case Type::Null:
        return 0;
    case Type::Bool:
        return 1;
    case Type::Int32:
    case Type::Int64:
        return 2;
    // Subtracting one closes the gap left by the two integer widths sharing rank 2. The result
    // stays clear of the ranks above only for types whose enum value is over 3, and reordering the
    // enum changes how values sort.
    default:
        return static_cast<int>(type) - 1;
    }
}

template <typename Number>
std::strong_ordering compareNumberLists(const QList<Number>& left, const QList<Number>& right)
{
    // std::strong_order gives floating-point numbers a total order where <=> gives only a partial
    // one: -0.0 comes before +0.0, and a NaN equals a NaN of the same bits. A list that is a
    // prefix of the other comes first, so [1, 2] is less than [1, 2, 0].
    return std::lexicographical_compare_three_way(left.begin(), left.end(), right.begin(), right.end(),
                                                  [](Number a, Number b) { return std::strong_order(a, b); });
}

} // namespace

EncodableValue::EncodableValue(const char* utf8)
{
    // QString::fromUtf8 accepts a null pointer and gives an empty string, so without this check a
    // missing string would pass for an empty one.
    if (!utf8)
        throw std::invalid_argument("A channel string cannot be built from a null pointer.");
    m_value = QString::fromUtf8(utf8);
}

EncodableValue::EncodableValue(EncodableList values)
    : m_value(std::move(values))
{ }

EncodableValue::EncodableValue(EncodableMap values)
    : m_value(std::move(values))
{ }

// Never returns, which its callers rely on. For a string read as a map the sentence is "The
// channel value holds a string, not a map."
void EncodableValue::wrongType(Type wanted) const
{
    throw std::logic_error(
        QStringLiteral("The channel value holds %1, not %2.").arg(typeName(type()), typeName(wanted)).toStdString());
}

// Held must be the C++ type stored for `wanted`. Comparing the types first gives an error that
// names both; std::get alone would throw a bare std::bad_variant_access.
template <typename Held>
const Held& EncodableValue::held(Type wanted) const
{
    if (type() != wanted)
        wrongType(wanted);
    return std::get<Held>(m_value);
}

template <typename Held>
Held& EncodableValue::held(Type wanted)
{
    if (type() != wanted)
        wrongType(wanted);
    return std::get<Held>(m_value);
}

bool EncodableValue::asBool() const
{
    return held<bool>(Type::Bool);
}

// Accepts both widths, so a caller need not know which one arrived: a 32-bit value is widened.
// Anything else, a double included, throws through held().
qint64 EncodableValue::asInt64() const
{
    if (type() == Type::Int32)
        return std::get<qint32>(m_value);
    return held<qint64>(Type::Int64);
}

qint32 EncodableValue::asInt32() const
{
    // Checked before asInt64(), whose own error would name the 64-bit type instead of the one
    // asked for.
    if (!isInt())
        wrongType(Type::Int32);
    const qint64 value = asInt64();
    // A 64-bit value passes when it fits: qint64(7) gives 7, while 2147483648 throws instead of
    // wrapping to a negative number.
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        throw std::logic_error("The channel integer does not fit in 32 bits.");
    return static_cast<qint32>(value);
}

double EncodableValue::asDouble() const
{
    return held<double>(Type::Double);
}

const QString& EncodableValue::asString() const
{
    return held<QString>(Type::String);
}

const QByteArray& EncodableValue::asBytes() const
{
    return held<QByteArray>(Type::Bytes);
}

const QList<qint32>& EncodableValue::asInt32List() const
{
    return held<QList<qint32>>(Type::Int32List);
}

const QList<qint64>& EncodableValue::asInt64List() const
{
    return held<QList<qint64>>(Type::Int64List);
}

const QList<float>& EncodableValue::asFloat32List() const
{
    return held<QList<float>>(Type::Float32List);
}

const QList<double>& EncodableValue::asFloat64List() const
{
    return held<QList<double>>(Type::Float64List);
}

const EncodableList& EncodableValue::asList() const
{
    return held<EncodableList>(Type::List);
}

EncodableList& EncodableValue::asList()
{
    return held<EncodableList>(Type::List);
}

const EncodableMap& EncodableValue::asMap() const
{
    return held<EncodableMap>(Type::Map);
}

EncodableMap& EncodableValue::asMap()
{
    return held<EncodableMap>(Type::Map);
}

// Gives null both when this value is not a map and when the key is absent; a key stored with a
// null value still gives a pointer. The pointer leads into this value's own map, so it must not
// outlive the entry.
const EncodableValue* EncodableValue::find(const EncodableValue& key) const
{
    if (!isMap())
        return nullptr;
    const EncodableMap& map = std::get<EncodableMap>(m_value);
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

QVariant EncodableValue::toVariant() const
{
    switch (type()) {
    case Type::Null:
        return {};
    case Type::Bool:
        return asBool();
    // Read directly and not through asInt64(), so the QVariant keeps the 32-bit width and
    // fromVariant() can restore it.
    case Type::Int32:
        return std::get<qint32>(m_value);
    case Type::Int64:
        return QVariant::fromValue(std::get<qint64>(m_value));
    case Type::Double:
        return asDouble();
    case Type::String:
        return asString();
    case Type::Bytes:
        return asBytes();
    case Type::Int32List:
        return QVariant::fromValue(asInt32List());
    case Type::Int64List:
        return QVariant::fromValue(asInt64List());
    case Type::Float32List:
        return QVariant::fromValue(asFloat32List());
    case Type::Float64List:
        return QVariant::fromValue(asFloat64List());
    case Type::List: {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(asList().size()));
        for (const EncodableValue& item : asList())
            list.append(item.toVariant());
        return list;
    }
    case Type::Map: {
        QVariantMap map;
        for (const auto& [key, item] : asMap()) {
            // QVariantMap has string keys only, so one other key, at any depth, fails the whole
            // conversion instead of being dropped or turned into text.
            if (!key.isString())
                throw std::invalid_argument(QStringLiteral("A map with a %1 key has no QVariantMap form.")
                                                .arg(typeName(key.type()))
                                                .toStdString());
            map.insert(key.asString(), item.toVariant());
        }
        return map;
    }
    }
    return {};
}

// Chooses the channel type from the type the QVariant stores, not from its content, so the string
// "5" stays a string. Lists and maps convert item by item, and one unsupported item fails the
// whole call.
EncodableValue EncodableValue::fromVariant(const QVariant& value)
{
    const int id = value.metaType().id();
    switch (id) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return {};
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return static_cast<qint32>(value.toInt());
    // An unsigned int needs the wider type, as 4294967295 does not fit in qint32. Long goes to 64
    // bits too, so the result does not depend on the platform's size of long.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return static_cast<qint64>(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Passed on unsigned: a cast to qint64 here would turn 2^63 into a negative number before
        // the constructor sees it.
        return value.toULongLong();
    // A lone float widens to a double, so it comes back from toVariant() as a double.
    case QMetaType::Float:
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return value.toByteArray();
    case QMetaType::QStringList: {
        EncodableList list;
        for (const QString& item : value.toStringList())
            list.emplace_back(item);
        return list;
    }
    case QMetaType::QVariantList: {
        EncodableList list;
        for (const QVariant& item : value.toList())
            list.push_back(fromVariant(item));
        return list;
    }
    case QMetaType::QVariantMap: {
        EncodableMap map;
        // Both iterators must come from one container, so the map is held in a local and not
        // fetched twice.
        const QVariantMap source = value.toMap();
        for (auto it = source.begin(); it != source.end(); ++it)
            map.emplace(it.key(), fromVariant(it.value()));
        return map;
    }
    case QMetaType::QVariantHash: {
        EncodableMap map;
        const QVariantHash source = value.toHash();
        for (auto it = source.begin(); it != source.end(); ++it)
            map.emplace(it.key(), fromVariant(it.value()));
        return map;
    }
    default:
        break;
    }
    // These list types have no built-in QMetaType constant; their ids are known only at run time
    // and cannot be case labels.
    if (id == QMetaType::fromType<QList<qint32>>().id())
        return value.value<QList<qint32>>();
    if (id == QMetaType::fromType<QList<qint64>>().id())
        return value.value<QList<qint64>>();
    if (id == QMetaType::fromType<QList<float>>().id())
        return value.value<QList<float>>();
    if (id == QMetaType::fromType<QList<double>>().id())
        return value.value<QList<double>>();
    throw std::invalid_argument(QStringLiteral("A QVariant of type %1 has no channel form.")
                                    .arg(QString::fromLatin1(value.typeName()))
                                    .toStdString());
}

QString EncodableValue::typeName(Type type)
{
    switch (type) {
    case Type::Null:
        return QStringLiteral("null");
    case Type::Bool:
        return QStringLiteral("a bool");
    case Type::Int32:
        return QStringLiteral("a 32-bit integer");
    case Type::Int64:
        return QStringLiteral("a 64-bit integer");
    case Type::Double:
        return QStringLiteral("a double");
    case Type::String:
        return QStringLiteral("a string");
    case Type::Bytes:
        return QStringLiteral("bytes");
    case Type::Int32List:
        return QStringLiteral("a 32-bit integer list");
    case Type::Int64List:
        return QStringLiteral("a 64-bit integer list");
    case Type::Float32List:
        return QStringLiteral("a 32-bit float list");
    case Type::Float64List:
        return QStringLiteral("a 64-bit float list");
    case Type::List:
        return QStringLiteral("a list");
    case Type::Map:
        return QStringLiteral("a map");
    }
    return QStringLiteral("an unknown type");
}

std::strong_ordering operator<=>(const EncodableValue& left, const EncodableValue& right)
{
    using Type = EncodableValue::Type;
    const Type leftType = left.type();
    const Type rightType = right.type();
    // Rank decides first, so values of different types still compare: null, then bool, then
    // integers. Past this point both sides hold the same type or are both integers, so reading the
    // right side by the left side's type does not throw.
    if (const auto byRank = rank(leftType) <=> rank(rightType); byRank != 0)
        return byRank;
    switch (leftType) {
    case Type::Null:
        return std::strong_ordering::equal;
    case Type::Bool:
        return left.asBool() <=> right.asBool();
    case Type::Int32:
    case Type::Int64:
        // Both sides are widened, so a 32-bit 5 equals a 64-bit 5.
        return left.asInt64() <=> right.asInt64();
    case Type::Double:
        return std::strong_order(left.asDouble(), right.asDouble());
    case Type::String:
        // Compares code units, case-sensitively and without the locale, so "Z" comes before "a" on
        // every machine.
        return fromInt(QString::compare(left.asString(), right.asString()));
    case Type::Bytes:
        return fromInt(left.asBytes().compare(right.asBytes()));
    case Type::Int32List:
        return compareNumberLists(left.asInt32List(), right.asInt32List());
    case Type::Int64List:
        return compareNumberLists(left.asInt64List(), right.asInt64List());
    case Type::Float32List:
        return compareNumberLists(left.asFloat32List(), right.asFloat32List());
    case Type::Float64List:
        return compareNumberLists(left.asFloat64List(), right.asFloat64List());
    case Type::List:
        // Items are compared through this same operator and the first difference decides; [1]
        // comes before [1, 2].
        return std::lexicographical_compare_three_way(left.asList().begin(), left.asList().end(),
                                                      right.asList().begin(), right.asList().end());
    case Type::Map: {
        const EncodableMap& a = left.asMap();
        const EncodableMap& b = right.asMap();
        return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end(),
                                                      [](const auto& x, const auto& y) {
                                                          // The key decides before the value: {"a": 2} comes
                                                          // before {"b": 1}, and values count only where the
                                                          // keys are equal.
                                                          if (const auto byKey = x.first <=> y.first; byKey != 0)
                                                              return byKey;
                                                          return x.second <=> y.second;
                                                      });
    }
    }
    // A type without a case above would compare equal to any value of its own rank, so a new type
    // needs its case here.
    return std::strong_ordering::equal;
}

QDebug operator<<(QDebug debug, const EncodableValue& value)
{
    // Gives the caller its own spacing back on return; without it nospace() would carry over to
    // whatever is streamed next.
    const QDebugStateSaver saver(debug);
    debug.nospace();
    using Type = EncodableValue::Type;
    switch (value.type()) {
    case Type::Null:
        debug << "null";
        break;
    case Type::Bool:
        debug << (value.asBool() ? "true" : "false");
        break;
    case Type::Int32:
        debug << value.asInt64();
        break;
    case Type::Int64:
        // The suffix shows the width, which the comparison ignores: 5 is a 32-bit value and 5L a
        // 64-bit one.
        debug << value.asInt64() << "L";
        break;
    case Type::Double:
        debug << value.asDouble();
        break;
    case Type::String:
        // Streamed as a QString, which QDebug quotes by default, so the string "5" does not look
        // like the number 5.
        debug << value.asString();
        break;
    case Type::Bytes:
        debug << "bytes(" << value.asBytes().toHex() << ")";
        break;
    case Type::Int32List:
        debug << "int32" << value.asInt32List();
        break;
    case Type::Int64List:
        debug << "int64" << value.asInt64List();
        break;
    case Type::Float32List:
        debug << "float32" << value.asFloat32List();
        break;
    case Type::Float64List:
        debug << "float64" << value.asFloat64List();
        break;
    case Type::List: {
        debug << "[";
        bool first = true;
        for (const EncodableValue& item : value.asList()) {
            debug << (first ? "" : ", ") << item;
            first = false;
        }
        debug << "]";
        break;
    }
    case Type::Map: {
        debug << "{";
        bool first = true;
        for (const auto& [key, item] : value.asMap()) {
            // Key and item both come back through this operator, so a nested map prints as {"a":
            // {"b": 1}}.
            debug << (first ? "" : ", ") << key << ": " << item;
            first = false;
        }
        debug << "}";
        break;
    }
    }
    return debug;
}

} // namespace vantorel::engine
