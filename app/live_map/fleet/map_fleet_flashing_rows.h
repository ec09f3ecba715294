#pragma once

#include "live_map/client/live_map_asset.h"

#include <QColor>

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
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

/// A new blink phase for a view whose flashing rows are found at the first phase after a build
/// (`flashing`, which a build resets): the rows whose status colour must be read again, or null
/// when the phase is the same or nothing is coloured.
template <typename AssetAt>
const std::vector<int>* mapFleetBlinkPhase(bool& blinkOn, bool on, std::optional<std::vector<int>>& flashing,
                                           qsizetype rows, AssetAt&& assetAt,
                                           const std::function<QColor(const LiveMapAsset&, bool blinkOn)>& colour)
{
    if (on == blinkOn)
        return nullptr;
    blinkOn = on;
    if (!colour)
        return nullptr;
    if (!flashing)
        flashing = mapFleetFlashingRows(rows, std::forward<AssetAt>(assetAt), colour);
    return &*flashing;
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
