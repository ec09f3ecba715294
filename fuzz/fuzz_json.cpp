// Strict JSON: the text decoder and the wire decoder agree on every input (the same value or
// both a refusal), and what either accepts survives encode then decode unchanged.
#include "fuzz/fuzz_target.h"

#include "core/json.h"
#include "core/wire_json.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

using namespace vantorel;

namespace {

template <typename Decode>
auto attemptJson(Decode decode) -> std::optional<decltype(decode())>
{
    try {
        return decode();
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

} // namespace

VANTOREL_FUZZ_TARGET(json)(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<Json> text = attemptJson([&] { return decodeJson(bytes); });
    const std::optional<Json> wire = attemptJson([&] { return decodeWireJson(bytes); });
    if (text.has_value() != wire.has_value() || (text && *text != *wire))
        std::abort();
    const std::optional<OrderedJson> ordered = attemptJson([&] { return decodeOrderedJson(bytes); });
    if (ordered.has_value() != text.has_value())
        std::abort();
    if (!text)
        return 0;
    if (decodeJson(encodeJson(*text)) != *text)
        std::abort();
    const QByteArray orderedText = encodeJson(*ordered);
    if (encodeJson(decodeOrderedJson(orderedText)) != orderedText)
        std::abort();
    return 0;
}
