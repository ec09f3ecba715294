#pragma once

#include "live_map/client/live_map_asset.h"

#include <QColor>

#include <cstddef>
#include <functional>
#include <vector>

namespace vantorel {

/// The rows, ascending, whose asset's status colour differs between the blink phases;
/// `assetAt(row)` gives a row's asset or null.
template <typename AssetAt>
std::vector<int> mapFleetFlashingRows(qsizetype rows, AssetAt&& assetAt,
                                      const std::function<QColor(const LiveMapAsset&, bool blinkOn)>& colour)
{
    std::vector<int> flashing;
    for (qsizetype row = 0; row < rows; ++row) {
        const LiveMapAsset* asset = assetAt(row);
        if (asset && colour(*asset, true) != colour(*asset, false))
            flashing.push_back(int(row));
    }
    return flashing;
}

/// Calls `told(first, last)` once per run of consecutive rows in `rows` (ascending), so that a
/// model tells its views of neighbouring rows in one range.
template <typename Told>
void forEachMapFleetRowRun(const std::vector<int>& rows, Told&& told)
{
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        told(rows[first], rows[last]);
        first = last + 1;
    }
}

} // namespace vantorel
