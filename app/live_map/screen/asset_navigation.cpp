/*
 * Works out the button states, texts and header widths for stepping through a list of assets.
 * Indexes count from zero, and an asset missing from the list has index -1, which the texts show
 * as having no place.
 */
#include "live_map/screen/asset_navigation.h"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

bool outside(int index, int total)
{
    return index < 0 || index >= total;
}

} // namespace

AssetNavigationState assetNavigation(const QStringList& assetIds, const QString& assetId)
{
    return assetNavigationAt(int(assetIds.indexOf(assetId)), int(assetIds.size()));
}

AssetNavigationState assetNavigationAt(int index, int total)
{
    AssetNavigationState state;
    state.index = index;
    state.total = total;
    // At index 0 of 5 only next is enabled. At -1 of 5 both are, so stepping can start from an
    // asset outside the list; with a total of 0 neither is.
    state.previousEnabled = total > 0 && index != 0;
    state.nextEnabled = total > 0 && index != total - 1;
    return state;
}

QString assetNavigationLabel(int index, int total)
{
    if (outside(index, total))
        return QStringLiteral("Outside current filters");
    return QStringLiteral("%1 of %2 assets").arg(index + 1).arg(total);
}

QString assetNavigationCounter(int index, int total)
{
    // Index 2 of 7 gives "3 / 7"; index -1 puts a dash in place of the number.
    const QString place = outside(index, total) ? QStringLiteral("\u2013") : QString::number(index + 1);
    return place + QStringLiteral(" / ") + QString::number(total);
}

double assetNavigationHeaderWidth(double counterWidth, bool touch)
{
    // Without touch, a counter 40.3 wide gives 41 + 76 = 117, while one 30 wide gives 106 and is
    // raised to the minimum of 112.
    const double width = std::ceil(counterWidth) + (touch ? 108 : 76);
    return std::max(width, touch ? 144.0 : 112.0);
}

double assetNavigationCounterWidth(const QString& counter)
{
    // The family is the application's default font, so the width varies with it.
    QFont font;
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    return QFontMetricsF(font).horizontalAdvance(counter);
}

} // namespace vantorel
