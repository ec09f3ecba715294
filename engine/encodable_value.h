#pragma once

#include "engine/engine_export.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <compare>
#include <concepts>
#include <cstddef>
#include <limits>
#include <map>
#include <stdexcept>
#include <variant>
#include <vector>

class QDebug;

namespace vantorel::engine {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue>;

/// One value that travels on a channel: null, bool, integer, double, string, bytes,
/// typed number lists, lists and maps (whose keys are values too).
///
/// Construction from the plain C++ and Qt types is implicit on purpose, as with QVariant,
/// so that arguments read as `EncodableMap{{"name", name}, {"bytes", bytes}}`.
/// Integers compare by numeric value whatever their width (the wire picks the width);
/// doubles compare by their exact representation, so a map key of NaN is findable.
class VANTOREL_ENGINE_EXPORT EncodableValue
{
public:
    /// In the order of the alternatives held.
    enum class Type {
        Null,
        Bool,
        Int32,
        Int64,
        Double,
        String,
        Bytes,
        Int32List,
        Int64List,
        Float32List,
        Float64List,
        List,
        Map,
    };

    EncodableValue() = default;
    EncodableValue(std::nullptr_t) { }
    EncodableValue(bool value)
        : m_value(value)
    { }

    template <std::integral T>
    requires(!std::same_as<T, bool>) EncodableValue(T value)
    {
        std::visit([this](auto narrowest) { m_value = narrowest; }, widen(value));
    }

    template <std::floating_point T>
    EncodableValue(T value)
        : m_value(static_cast<double>(value))
    { }

    /// A UTF-8 text; a null pointer is refused.
    EncodableValue(const char* utf8);
    EncodableValue(const QString& value)
        : m_value(value)
    { }
    EncodableValue(const QByteArray& bytes)
        : m_value(bytes)
    { }
    EncodableValue(const QList<qint32>& values)
        : m_value(values)
    { }
    EncodableValue(const QList<qint64>& values)
        : m_value(values)
    { }
    EncodableValue(const QList<float>& values)
        : m_value(values)
    { }
    EncodableValue(const QList<double>& values)
        : m_value(values)
    { }
    EncodableValue(EncodableList values);
    EncodableValue(EncodableMap values);

    // Any other pointer would silently become a bool.
    template <typename T>
    EncodableValue(const T*) = delete;

    Type type() const { return static_cast<Type>(m_value.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    /// Either integer width.
    bool isInt() const { return type() == Type::Int32 || type() == Type::Int64; }
    bool isDouble() const { return type() == Type::Double; }
    bool isString() const { return type() == Type::String; }
    bool isBytes() const { return type() == Type::Bytes; }
    bool isList() const { return type() == Type::List; }
    bool isMap() const { return type() == Type::Map; }

    // Typed access without conversion: asking for another type than the one held is a
    // programming error (std::logic_error). Check the type of outside values first.
    bool asBool() const;
    /// An integer of either width.
    qint64 asInt64() const;
    /// An integer of either width whose value fits in 32 bits.
    qint32 asInt32() const;
    double asDouble() const;
    const QString& asString() const;
    const QByteArray& asBytes() const;
    const QList<qint32>& asInt32List() const;
    const QList<qint64>& asInt64List() const;
    const QList<float>& asFloat32List() const;
    const QList<double>& asFloat64List() const;
    const EncodableList& asList() const;
    EncodableList& asList();
    const EncodableMap& asMap() const;
    EncodableMap& asMap();

    /// The value under `key` when this is a map holding it, else nullptr.
    const EncodableValue* find(const EncodableValue& key) const;

    /// For the app side: null becomes an invalid QVariant, integers int or qlonglong, typed
    /// lists QList<qint32>, QList<qint64>, QList<float>, QList<double>, lists QVariantList and
    /// maps QVariantMap (std::invalid_argument when a key is not a string).
    QVariant toVariant() const;
    /// The reverse of toVariant(); also takes the other integer types, float, QStringList and
    /// QVariantHash. Any other type is refused with std::invalid_argument.
    static EncodableValue fromVariant(const QVariant& value);

    static QString typeName(Type type);

    friend VANTOREL_ENGINE_EXPORT std::strong_ordering operator<=>(const EncodableValue& left,
                                                                   const EncodableValue& right);
    friend bool operator==(const EncodableValue& left, const EncodableValue& right)
    {
        return (left <=> right) == std::strong_ordering::equal;
    }

private:
    template <std::integral T>
    static std::variant<qint32, qint64> widen(T value)
    {
        if constexpr (std::is_signed_v<T> && sizeof(T) <= sizeof(qint32))
            return static_cast<qint32>(value);
        else if constexpr (std::is_unsigned_v<T> && sizeof(T) < sizeof(qint32))
            return static_cast<qint32>(value);
        else if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(qint64)) {
            if (value > static_cast<T>(std::numeric_limits<qint64>::max()))
                throw std::invalid_argument("An unsigned integer above the 64-bit signed range has no channel form.");
            return static_cast<qint64>(value);
        } else
            return static_cast<qint64>(value);
    }

    [[noreturn]] void wrongType(Type wanted) const;
    template <typename Held>
    const Held& held(Type wanted) const;
    template <typename Held>
    Held& held(Type wanted);

    std::variant<std::monostate, bool, qint32, qint64, double, QString, QByteArray, QList<qint32>, QList<qint64>,
                 QList<float>, QList<double>, EncodableList, EncodableMap>
        m_value;
};

VANTOREL_ENGINE_EXPORT QDebug operator<<(QDebug debug, const EncodableValue& value);

} // namespace vantorel::engine
