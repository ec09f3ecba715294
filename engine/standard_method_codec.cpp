/*
 * Frames calls and replies by placing several values one after another in a single message,
 * without any count or separator, so encoder and decoder must agree on their order. One writer or
 * reader handles the whole frame, because padding counts from its first byte. Decoders check for
 * the end of the message before they hand out a result.
 */
#include "engine/standard_method_codec.h"

#include "engine/channel_exceptions.h"
#include "engine/standard_message_codec.h"

namespace vantorel::engine {

namespace {

// Written as bare bytes with no type byte in front, so they are read with readByte, not readValue.
constexpr quint8 kSuccess = 0;
constexpr quint8 kError = 1;

} // namespace

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall& call)
{
    MessageWriter writer;
    writer.writeValue(call.method);
    writer.writeValue(call.arguments);
    return writer.take();
}

namespace {

template <typename Message>
MethodCall decodeCall(const Message& message)
{
    MessageReader reader(message);
    const EncodableValue method = reader.readValue();
    if (!method.isString())
        throw MessageCodecException(QStringLiteral("A method call must begin with the method name, not %1.")
                                        .arg(EncodableValue::typeName(method.type())));
    // Braces evaluate their initializers from left to right; the arguments are the second value in
    // the message.
    MethodCall call{method.asString(), reader.readValue()};
    reader.expectEnd();
    return call;
}

} // namespace

MethodCall StandardMethodCodec::decodeMethodCall(QByteArrayView message)
{
    return decodeCall(message);
}

MethodCall StandardMethodCodec::decodeMethodCall(const QByteArray& message)
{
    return decodeCall(message);
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const EncodableValue& result)
{
    MessageWriter writer;
    writer.writeByte(kSuccess);
    // The kind byte shifts the padding: a double here has its type at offset 1 and six zeros
    // before offset 8, where a message of its own would have seven. Prepending the byte to a
    // finished encoding would therefore break it.
    writer.writeValue(result);
    return writer.take();
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(const QString& code, const std::optional<QString>& message,
                                                    const EncodableValue& details)
{
    MessageWriter writer;
    writer.writeByte(kError);
    writer.writeValue(code);
    writer.writeValue(message ? EncodableValue(*message) : EncodableValue());
    writer.writeValue(details);
    return writer.take();
}

EncodableValue StandardMethodCodec::decodeEnvelope(QByteArrayView reply)
{
    MessageReader reader(reply);
    // An empty reply already fails here, with MessageCodecException.
    const quint8 kind = reader.readByte();
    if (kind == kSuccess) {
        EncodableValue result = reader.readValue();
        reader.expectEnd();
        return result;
    }
    if (kind != kError)
        throw MessageCodecException(QStringLiteral("A reply must begin with 0 or 1, not %1.").arg(kind));
    // All three values and the end are read before any type is checked, so PlatformException is
    // thrown only for a complete, well-formed error reply.
    const EncodableValue code = reader.readValue();
    const EncodableValue message = reader.readValue();
    EncodableValue details = reader.readValue();
    reader.expectEnd();
    if (!code.isString())
        throw MessageCodecException(QStringLiteral("An error reply must carry its code as a string."));
    if (!message.isString() && !message.isNull())
        throw MessageCodecException(QStringLiteral("An error reply must carry its message as a string or null."));
    // A null message becomes nullopt, which stays distinct from an empty string.
    throw PlatformException(code.asString(),
                            message.isNull() ? std::nullopt : std::optional<QString>(message.asString()),
                            std::move(details));
}

} // namespace vantorel::engine
