// The standard message codec: a hostile message is refused with MessageCodecException, never
// read past its end; what it accepts encodes to bytes that decode to the same encoding.
#include "fuzz/fuzz_target.h"

#include "engine/channel_exceptions.h"
#include "engine/standard_message_codec.h"

#include <cstdint>
#include <cstdlib>

using namespace vantorel::engine;

VANTOREL_FUZZ_TARGET(message_codec)(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView message(reinterpret_cast<const char*>(data), qsizetype(size));
    EncodableValue value;
    try {
        value = StandardMessageCodec::decode(message);
    } catch (const MessageCodecException&) {
        return 0;
    }
    // Bytes, not values, are compared: a NaN is not equal to itself.
    const QByteArray encoded = StandardMessageCodec::encode(value);
    if (StandardMessageCodec::encode(StandardMessageCodec::decode(encoded)) != encoded)
        std::abort();
    return 0;
}
