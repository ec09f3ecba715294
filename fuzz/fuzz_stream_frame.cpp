// Fleet stream frames: the reader that takes each update as it is decoded agrees with reading
// the decoded tree (the same updates, or both a refusal), and an update survives its JSON form.
#include "fuzz/fuzz_target.h"

#include "core/json.h"
#include "live_map/client/live_map_update.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>

using namespace vantorel;

namespace {

template <typename Read>
std::optional<Json> attemptFrame(Read read)
{
    try {
        return read().toJson();
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

} // namespace

VANTOREL_FUZZ_TARGET(stream_frame)(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<Json> streamed = attemptFrame([&] { return LiveFleetMessage::readText(text); });
    const std::optional<Json> tree = attemptFrame([&] { return LiveFleetMessage::read(decodeJson(text)); });
    if (streamed != tree)
        std::abort();
    if (streamed && attemptFrame([&] { return LiveFleetMessage::read(*streamed); }) != streamed)
        std::abort();
    return 0;
}
