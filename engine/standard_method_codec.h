#pragma once

#include "engine/encodable_value.h"
#include "engine/engine_export.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace vantorel::engine {

/// One call on a method channel: the method's name and its arguments.
struct VANTOREL_ENGINE_EXPORT MethodCall
{
    QString method;
    EncodableValue arguments;
};

/// The envelopes of method channels over the standard message codec: a call is the
/// method name then the arguments; a reply is 0 then the value, or 1 then the error code,
/// the message (or null) and the details. An empty reply means "not implemented" and is
/// the channel's business, not the codec's.
class VANTOREL_ENGINE_EXPORT StandardMethodCodec
{
public:
    static QByteArray encodeMethodCall(const MethodCall& call);
    /// MessageCodecException when the message is not a call.
    static MethodCall decodeMethodCall(QByteArrayView message);
    /// The same; a large byte list in the arguments shares `message` (see MessageReader).
    static MethodCall decodeMethodCall(const QByteArray& message);

    static QByteArray encodeSuccessEnvelope(const EncodableValue& result);
    static QByteArray encodeErrorEnvelope(const QString& code, const std::optional<QString>& message = std::nullopt,
                                          const EncodableValue& details = {});
    /// The result of a success envelope; PlatformException for an error envelope;
    /// MessageCodecException for anything else, an empty reply included.
    static EncodableValue decodeEnvelope(QByteArrayView reply);
};

} // namespace vantorel::engine
