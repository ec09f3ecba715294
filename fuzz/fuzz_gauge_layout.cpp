// The gauge layouts of an asset: any reply is read or refused with LiveMapFormatError, and a
// layout read (the resolved one and each tier's) is written and read back unchanged.
#include "fuzz/fuzz_target.h"

#include "core/json.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/gauges/gauge_layout.h"

#include <cstdlib>

using namespace vantorel;

namespace {

void expectGaugeLayoutRoundTrip(const GaugeLayout& layout)
{
    if (!(GaugeLayout::fromJson(Json(layout.toJson())) == layout))
        std::abort();
}

} // namespace

VANTOREL_FUZZ_TARGET(gauge_layout)(const std::uint8_t* data, std::size_t size)
{
    Json reply;
    try {
        reply = decodeJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const JsonDecodeError&) {
        return 0;
    }
    GaugeLayoutDocument document;
    try {
        document = GaugeLayoutDocument::fromJson(reply);
    } catch (const LiveMapFormatError&) {
        return 0;
    }
    expectGaugeLayoutRoundTrip(document.resolved);
    // The baseline tier is read only when a personal layout is saved, and refused then.
    try {
        expectGaugeLayoutRoundTrip(document.assetBaseline());
    } catch (const LiveMapFormatError&) {
    }
    // A tier is kept raw; one that does not read as a layout is the editor's to refuse.
    for (const auto& [tier, layout] : document.tiers.items()) {
        try {
            expectGaugeLayoutRoundTrip(GaugeLayout::fromJson(layout));
        } catch (const LiveMapFormatError&) {
        }
    }
    return 0;
}
