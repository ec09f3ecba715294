// The fleet reply ("/map-view/last-location/"): any body is read or refused with
// LiveMapException, and each record read in place from the text tells what the same record read
// from its decoded tree tells.
#include "fuzz/fuzz_target.h"

#include "core/json.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_exception.h"

#include <cstdlib>

using namespace vantorel;

namespace {

bool fleetRecordsAgree(const LiveMapAsset& read, const LiveMapAsset& tree)
{
    return read.assetId() == tree.assetId() && read.name() == tree.name() && read.reference() == tree.reference()
        && read.latitude() == tree.latitude() && read.longitude() == tree.longitude()
        && read.statusCode() == tree.statusCode() && read.clientId() == tree.clientId()
        && read.siteId() == tree.siteId() && read.categoryIds() == tree.categoryIds()
        && read.lastUpdatedMs() == tree.lastUpdatedMs();
}

} // namespace

VANTOREL_FUZZ_TARGET(fleet_reply)(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<LiveMapAsset> assets;
    try {
        assets = LiveMapApi::decodeFleet(body);
    } catch (const LiveMapException&) {
        return 0;
    }
    for (const LiveMapAsset& asset : assets) {
        (void)asset.searchText();
        (void)asset.mapPosition();
        (void)asset.status();
        if (!fleetRecordsAgree(asset, LiveMapAsset::fromJson(asset.assetId(), asset.data())))
            std::abort();
    }
    return 0;
}
