/*
 * Turns one value into bytes and back by recursion: each value starts with a type byte that
 * decides what follows, and containers repeat the same step for their items. The writer only
 * appends, while the reader moves one position forward through the message, so both must take
 * sizes, padding and payload in the same order. Padding depends on the offset from the start of
 * the whole message, so an encoded value cannot be cut out and placed at another offset. The
 * reader checks the remaining bytes before it advances, and it reports failures with the current
 * position.
 */
#include "engine/standard_message_codec.h"

#include "engine/channel_exceptions.h"

#include <QStringDecoder>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace vantorel::engine {

namespace {

// These numbers are the wire format, so changing one breaks every peer and stored message. A byte
// without an entry, such as 5, ends in the default branch of readValue and is refused.
enum TypeByte : quint8 {
    NullByte = 0,
    TrueByte = 1,
    FalseByte = 2,
    Int32Byte = 3,
    Int64Byte = 4,
    Float64Byte = 6,
    StringByte = 7,
    Uint8ListByte = 8,
    Int32ListByte = 9,
    Int64ListByte = 10,
    Float64ListByte = 11,
    ListByte = 12,
    MapByte = 13,
    Float32ListByte = 14,
};

// Sizes below this fit in the size byte itself; 254 and 255 announce 16- and 32-bit sizes.
constexpr quint8 kSize16 = 254;
constexpr quint8 kSize32 = 255;

// Gives floating-point values as integers of the same width, so that byte swapping works on plain
// bits and a swapped pattern is never handled as a float or double. Integers pass through
// unchanged.
template <typename Number>
auto bitsOf(Number value)
{
    if constexpr (std::is_same_v<Number, double>) {
        quint64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    } else if constexpr (std::is_same_v<Number, float>) {
        quint32 bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    } else {
        return value;
    }
}

} // namespace

void MessageWriter::writeByte(quint8 byte)
{
    m_bytes.append(static_cast<char>(byte));
}

template <typename Number>
void MessageWriter::writeNumber(Number value)
{
    const auto little = qToLittleEndian(bitsOf(value));
    m_bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// The count comes before the padding, and an empty list is padded too; readNumbers expects exactly
// that. Two doubles at the start of a message give type byte 11, size byte 2, six zeros, then the
// numbers from offset 8.
template <typename Number>
void MessageWriter::writeNumbers(const QList<Number>& values)
{
    writeSize(values.size());
    align(sizeof(Number));
    m_bytes.reserve(m_bytes.size() + values.size() * qsizetype(sizeof(Number)));
    for (Number value : values)
        writeNumber(value);
}

void MessageWriter::writeSize(qsizetype size)
{
    if (size < 0 || quint64(size) > std::numeric_limits<quint32>::max())
        throw std::invalid_argument("A channel value holds more than 4294967295 items or bytes.");
    // 253 is the largest size held in one byte. 300 becomes 254, 2C 01, and 70000 becomes 255, 70
    // 11 01 00, low byte first.
    if (size < kSize16) {
        writeByte(static_cast<quint8>(size));
    } else if (size <= std::numeric_limits<quint16>::max()) {
        writeByte(kSize16);
        writeNumber(static_cast<quint16>(size));
    } else {
        writeByte(kSize32);
        writeNumber(static_cast<quint32>(size));
    }
}

void MessageWriter::align(int alignment)
{
    const qsizetype remainder = m_bytes.size() % alignment;
    if (remainder != 0)
        m_bytes.append(alignment - remainder, '\0');
}

void MessageWriter::writeValue(const EncodableValue& value)
{
    using Type = EncodableValue::Type;
    switch (value.type()) {
    case Type::Null:
        writeByte(NullByte);
        return;
    case Type::Bool:
        writeByte(value.asBool() ? TrueByte : FalseByte);
        return;
    case Type::Int32:
    case Type::Int64: {
        // The narrowest form that holds the value, whatever width it was built with.
        const qint64 number = value.asInt64();
        // 5 takes five bytes (type 3 and four more) even if built as Int64, so it decodes as an
        // Int32; 3000000000 takes type 4 and eight bytes. The width of an integer therefore does
        // not survive a round trip.
        if (number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max()) {
            writeByte(Int32Byte);
            writeNumber(static_cast<qint32>(number));
        } else {
            // Unlike a double, a single 64-bit integer gets no padding, and the reader expects
            // none.
            writeByte(Int64Byte);
            writeNumber(number);
        }
        return;
    }
    case Type::Double:
        writeByte(Float64Byte);
        // With the type byte at offset 0 this adds seven zeros, so the number fills bytes 8 to 15.
        align(8);
        writeNumber(value.asDouble());
        return;
    case Type::String: {
        // The size on the wire counts UTF-8 bytes, not QString units, so the text is converted
        // first: "é" is one unit but is written with size 2.
        const QByteArray utf8 = value.asString().toUtf8();
        writeByte(StringByte);
        writeSize(utf8.size());
        m_bytes.append(utf8);
        return;
    }
    case Type::Bytes:
        writeByte(Uint8ListByte);
        writeSize(value.asBytes().size());
        m_bytes.append(value.asBytes());
        return;
    case Type::Int32List:
        writeByte(Int32ListByte);
        writeNumbers(value.asInt32List());
        return;
    case Type::Int64List:
        writeByte(Int64ListByte);
        writeNumbers(value.asInt64List());
        return;
    case Type::Float32List:
        writeByte(Float32ListByte);
        writeNumbers(value.asFloat32List());
        return;
    case Type::Float64List:
        writeByte(Float64ListByte);
        writeNumbers(value.asFloat64List());
        return;
    case Type::List:
        writeByte(ListByte);
        writeSize(static_cast<qsizetype>(value.asList().size()));
        for (const EncodableValue& item : value.asList())
            writeValue(item);
        return;
    case Type::Map:
        writeByte(MapByte);
        // Counts pairs, not values: two entries are followed by four values, each key directly
        // before its item.
        writeSize(static_cast<qsizetype>(value.asMap().size()));
        for (const auto& [key, item] : value.asMap()) {
            writeValue(key);
            writeValue(item);
        }
        return;
    }
}

void MessageReader::fail(const QString& problem) const
{
    throw MessageCodecException(
        QStringLiteral("Malformed channel message at byte %1: %2.").arg(m_position).arg(problem));
}

void MessageReader::require(quint64 count, const char* what) const
{
    // Cannot wrap below zero, because the position only moves past bytes that were already checked
    // and so never exceeds the message size.
    const auto left = static_cast<quint64>(m_message.size() - m_position);
    if (count > left)
        fail(QStringLiteral("%1 needs %2 bytes but only %3 are left")
                 .arg(QString::fromLatin1(what))
                 .arg(count)
                 .arg(left));
}

quint8 MessageReader::readByte()
{
    require(1, "a byte");
    return static_cast<quint8>(m_message[m_position++]);
}

template <typename Number>
Number MessageReader::readNumber()
{
    using Bits = decltype(bitsOf(Number{}));
    require(sizeof(Bits), "a number");
    Bits bits;
    // Copied rather than read through a cast pointer, since padding aligns offsets within the
    // message, not the address where its buffer happens to start.
    std::memcpy(&bits, m_message.data() + m_position, sizeof bits);
    m_position += qsizetype(sizeof bits);
    bits = qFromLittleEndian(bits);
    Number value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

template <typename Number>
QList<Number> MessageReader::readNumbers(quint32 count, const char* what)
{
    align(sizeof(Number));
    // Checked before reserving, so a hostile count cannot allocate beyond the message.
    require(quint64(count) * sizeof(Number), what);
    QList<Number> values;
    values.reserve(count);
    for (quint32 i = 0; i < count; ++i)
        values.append(readNumber<Number>());
    return values;
}

// Expects a range that the caller has already checked. A shared list keeps the whole message
// buffer alive for as long as the list exists. A reader built from a view has an empty owner with
// no header, so it copies at every size.
QByteArray MessageReader::bytesAt(qsizetype position, qsizetype size)
{
    // A file handed over a channel is tens of megabytes: copying it would stall the thread
    // that reads the message. Raw data (no header) cannot be shared.
    QByteArray::DataPointer& owner = m_owner.data_ptr();
    if (size < sharedBytesFrom || !owner.isMutable())
        return m_message.sliced(position, size).toByteArray();
    // The new array adopts the header pointer without counting itself, so the reference is taken
    // here; without it the buffer would be released once too often. Going through data_ptr() also
    // avoids the detach that a non-const data() call on the array could cause.
    owner.ref();
    return QByteArray(QByteArray::DataPointer(owner.d_ptr(), owner.data() + position, size));
}

quint32 MessageReader::readSize()
{
    const quint8 first = readByte();
    if (first < kSize16)
        return first;
    if (first == kSize16)
        return readNumber<quint16>();
    return readNumber<quint32>();
}

void MessageReader::align(int alignment)
{
    const qsizetype remainder = m_position % alignment;
    if (remainder == 0)
        return;
    require(quint64(alignment - remainder), "the alignment padding");
    m_position += alignment - remainder;
}

void MessageReader::expectEnd() const
{
    if (!atEnd())
        fail(QStringLiteral("%1 bytes follow the last value").arg(m_message.size() - m_position));
}

EncodableValue MessageReader::readValue()
{
    return readValue(0);
}

EncodableValue MessageReader::readValue(int depth)
{
    const quint8 type = readByte();
    switch (type) {
    case NullByte:
        return {};
    case TrueByte:
        return true;
    case FalseByte:
        return false;
    case Int32Byte:
        return readNumber<qint32>();
    case Int64Byte:
        return readNumber<qint64>();
    case Float64Byte:
        align(8);
        return readNumber<double>();
    case StringByte: {
        const quint32 size = readSize();
        require(size, "a string");
        // Stateless makes a sequence cut off at the end an error instead of state kept for a next
        // chunk. ConvertInitialBom keeps a leading byte-order mark as a character, so the text is
        // not shortened.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        // Decoding happens in this conversion to QString, so hasError() means something only
        // afterwards. The position moves on later still, which makes a failure point at the first
        // byte of the text.
        QString text = decoder(m_message.sliced(m_position, size));
        if (decoder.hasError())
            fail(QStringLiteral("a string is not valid UTF-8"));
        m_position += size;
        return text;
    }
    case Uint8ListByte: {
        const quint32 size = readSize();
        require(size, "a byte list");
        QByteArray bytes = bytesAt(m_position, size);
        m_position += size;
        return bytes;
    }
    case Int32ListByte:
        return readNumbers<qint32>(readSize(), "a 32-bit integer list");
    case Int64ListByte:
        return readNumbers<qint64>(readSize(), "a 64-bit integer list");
    case Float32ListByte:
        return readNumbers<float>(readSize(), "a 32-bit float list");
    case Float64ListByte:
        return readNumbers<double>(readSize(), "a 64-bit float list");
    case ListByte: {
        // The outermost container has depth 0, so 256 nested containers pass and the next one is
        // refused before its size is read. Plain values inside the innermost one are not affected.
        if (depth >= StandardMessageCodec::maxNestingDepth)
            fail(QStringLiteral("lists and maps are nested deeper than %1").arg(StandardMessageCodec::maxNestingDepth));
        const quint32 count = readSize();
        require(count, "a list"); // every item takes at least its type byte
        EncodableList list;
        list.reserve(count);
        for (quint32 i = 0; i < count; ++i)
            list.push_back(readValue(depth + 1));
        return list;
    }
    case MapByte: {
        if (depth >= StandardMessageCodec::maxNestingDepth)
            fail(QStringLiteral("lists and maps are nested deeper than %1").arg(StandardMessageCodec::maxNestingDepth));
        const quint32 count = readSize();
        // A key and an item take at least one type byte each. The count is widened before
        // doubling, as 3000000000 * 2 would wrap in 32 bits.
        require(quint64(count) * 2, "a map");
        EncodableMap map;
        for (quint32 i = 0; i < count; ++i) {
            EncodableValue key = readValue(depth + 1);
            EncodableValue item = readValue(depth + 1);
            // Two entries under one key would leave it open which one the sender meant.
            if (!map.emplace(std::move(key), std::move(item)).second)
                fail(QStringLiteral("a map repeats a key"));
        }
        return map;
    }
    default:
        // Steps back over the type byte so that the error names its offset rather than the one
        // after it.
        --m_position;
        fail(QStringLiteral("unknown type byte %1").arg(type));
    }
}

QByteArray StandardMessageCodec::encode(const EncodableValue& value)
{
    MessageWriter writer;
    writer.writeValue(value);
    return writer.take();
}

namespace {

// Keeps the argument's own type so that the matching MessageReader constructor is chosen. Passing
// a QByteArray on as a view would lose the owner, and large byte lists would be copied.
template <typename Message>
EncodableValue decodeOne(const Message& message)
{
    MessageReader reader(message);
    EncodableValue value = reader.readValue();
    reader.expectEnd();
    return value;
}

} // namespace

EncodableValue StandardMessageCodec::decode(QByteArrayView message)
{
    return decodeOne(message);
}

EncodableValue StandardMessageCodec::decode(const QByteArray& message)
{
    return decodeOne(message);
}

} // namespace vantorel::engine
