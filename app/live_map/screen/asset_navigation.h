#pragma once

#include <QString>
#include <QStringList>

namespace vantorel {

/// The previous/next control over a list of asset ids.
struct AssetNavigationState
{
    /// −1 when the asset is not in the list.
    int index = -1;
    int total = 0;
    bool previousEnabled = false;
    bool nextEnabled = false;

    bool operator==(const AssetNavigationState&) const = default;
};

AssetNavigationState assetNavigation(const QStringList& assetIds, const QString& assetId);
/// The control for the place `index` (−1 outside) in a list of `total` assets.
AssetNavigationState assetNavigationAt(int index, int total);

/// "3 of 12 assets", or "Outside current filters" for a place outside the list.
QString assetNavigationLabel(int index, int total);
/// The compact counter: "3 / 12", or "– / 12" outside the list.
QString assetNavigationCounter(int index, int total);
/// The compact control's width in a panel header, from the counter text's laid-out width.
double assetNavigationHeaderWidth(double counterWidth, bool touch);
/// The width of `counter` in the compact counter's style (12 px, medium weight).
double assetNavigationCounterWidth(const QString& counter);

} // namespace vantorel
