// The history reply ("/map-view/trips/"): read from its bytes (the reader for long histories) or
// from its decoded tree, any body gives the same history or a refusal of the reader's own kind
// (LiveMapFormatError, JsonDecodeError for text that is not one JSON object).
#include "fuzz/fuzz_target.h"

#include "core/json.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/history_data/asset_history.h"

#include <cstdlib>
#include <optional>

using namespace vantorel;

namespace {

template <typename Read>
std::optional<AssetHistory> attemptHistory(Read read)
{
    try {
        return read();
    } catch (const LiveMapFormatError&) {
    } catch (const JsonDecodeError&) {
    }
    return std::nullopt;
}

bool historiesAgree(const AssetHistory& a, const AssetHistory& b)
{
    if (a.records().size() != b.records().size() || a.trips().size() != b.trips().size()
        || a.stops().size() != b.stops().size() || a.canRecords().size() != b.canRecords().size()
        || a.operatorEvents().size() != b.operatorEvents().size()
        || a.positionedRecords().size() != b.positionedRecords().size())
        return false;
    for (qsizetype i = 0; i < a.records().size(); ++i)
        if (a.records()[i].time != b.records()[i].time || a.records()[i].deviceTime() != b.records()[i].deviceTime())
            return false;
    return true;
}

} // namespace

VANTOREL_FUZZ_TARGET(history_reply)(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<AssetHistory> read = attemptHistory([&] { return AssetHistory::fromBytes(bytes); });
    const std::optional<AssetHistory> tree = attemptHistory([&] { return AssetHistory::fromJson(decodeJson(bytes)); });
    if (read.has_value() != tree.has_value() || (read && !historiesAgree(*read, *tree)))
        std::abort();
    return 0;
}
