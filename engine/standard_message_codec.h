#pragma once

#include "engine/encodable_value.h"
#include "engine/engine_export.h"

#include <QByteArray>
#include <QByteArrayView>

namespace vantorel::engine {

/// Writes values in the standard binary format into one growing message; alignment
/// counts from the start of that message.
class VANTOREL_ENGINE_EXPORT MessageWriter
{
public:
    void writeByte(quint8 byte);
    void writeValue(const EncodableValue& value);

    const QByteArray& bytes() const { return m_bytes; }
    QByteArray take() { return std::move(m_bytes); }

private:
    void writeSize(qsizetype size);
    void align(int alignment);
    template <typename Number>
    void writeNumber(Number value);
    template <typename Number>
    void writeNumbers(const QList<Number>& values);

    QByteArray m_bytes;
};

/// Reads values in the standard binary format from one message. Every read checks the
/// bytes left first: a short, malformed or hostile message raises MessageCodecException
/// and is never read past its end.
class VANTOREL_ENGINE_EXPORT MessageReader
{
public:
    /// Byte lists at least this long, read from a message held as a QByteArray, share its
    /// buffer instead of being copied. Such a list is not followed by a '\0'.
    static constexpr qsizetype sharedBytesFrom = 64 * 1024;

    explicit MessageReader(QByteArrayView message)
        : m_message(message)
    { }
    /// Keeps `message` so that large byte lists can share it.
    explicit MessageReader(const QByteArray& message)
        : m_message(message)
        , m_owner(message)
    { }

    quint8 readByte();
    EncodableValue readValue();

    bool atEnd() const { return m_position == m_message.size(); }
    /// Refuses bytes after the last value.
    void expectEnd() const;

private:
    EncodableValue readValue(int depth);
    quint32 readSize();
    void align(int alignment);
    void require(quint64 count, const char* what) const;
    template <typename Number>
    Number readNumber();
    template <typename Number>
    QList<Number> readNumbers(quint32 count, const char* what);
    QByteArray bytesAt(qsizetype position, qsizetype size);
    [[noreturn]] void fail(const QString& problem) const;

    QByteArrayView m_message;
    QByteArray m_owner;
    qsizetype m_position = 0;
};

/// The standard message codec: one value per message.
class VANTOREL_ENGINE_EXPORT StandardMessageCodec
{
public:
    /// Lists and maps nested deeper than this are refused when decoding, so a hostile
    /// message cannot exhaust the stack.
    static constexpr int maxNestingDepth = 256;

    static QByteArray encode(const EncodableValue& value);
    /// Exactly one value and nothing after it.
    static EncodableValue decode(QByteArrayView message);
    /// The same; large byte lists share `message` (see MessageReader).
    static EncodableValue decode(const QByteArray& message);
};

} // namespace vantorel::engine
