/*
 * Holds the shell's size rules as pure functions, and the choice of what its body shows. Nothing
 * is stored here: the caller passes the saved or dragged value and gets back one that fits the
 * present room. The drag functions start from the fitted size, not the raw saved one, so a resizer
 * moves from where it is seen. platformAddress() is separate from the sizes and decides which
 * paths may become a web address.
 */
#include "asset_control/ui/asset_control_shell_layout.h"

#include "config.h"

#include <algorithm>
#include <cmath>

namespace vantorel {

double AssetControlShellLayout::hierarchyMaximum(double bodyWidth)
{
    // A body of 1040 allows 472, one of 1088 or more the full 520, and one below 788 still gets
    // 220.
    return std::max(hierarchyMinimum, std::min(hierarchyLargest, bodyWidth - besideHierarchy));
}

double AssetControlShellLayout::hierarchyWidth(double saved, double maximum)
{
    // std::clamp needs its bounds in order, hence the inner max for a maximum under 220.
    return std::clamp(saved, hierarchyMinimum, std::max(hierarchyMinimum, maximum));
}

double AssetControlShellLayout::hierarchyAfterDrag(double width, double maximum, double delta)
{
    // Rounding before the delta too keeps whole pixels: 280.4 dragged by 10.3 becomes 280, then
    // 290.
    const double from = std::round(hierarchyWidth(width, maximum));
    return std::round(hierarchyWidth(from + delta, maximum));
}

double AssetControlShellLayout::listWidth(double contentWidth, std::optional<double> share, bool table)
{
    const double room = contentWidth - splitResizerWidth;
    // The inspector gives way first: with a room of 600 the list still gets 320 and the inspector
    // less than its minimum.
    const double largest = std::max(listMinimum, room - inspectorMinimum);
    return std::clamp(room * share.value_or(defaultShare(table)), listMinimum, largest);
}

double AssetControlShellLayout::shareAfterDrag(double contentWidth, std::optional<double> share, bool table,
                                               double delta)
{
    const double room = contentWidth - splitResizerWidth;
    // Before the layout has a width there is nothing to divide by, so the share stays as it was.
    if (room <= 0)
        return share.value_or(defaultShare(table));
    const double next = std::clamp(listWidth(contentWidth, share, table) + delta, listMinimum,
                                   std::max(listMinimum, room - inspectorMinimum));
    // In a room of 1000, cards start at about 416.7; a drag of 50 gives a share of about 0.467. In
    // very wide rooms the 0.8 limit holds the list before the inspector's minimum does.
    return std::clamp(next / room, shareMinimum, shareMaximum);
}

double AssetControlShellLayout::headerRegionCap(double bodyHeight)
{
    return std::clamp(0.44 * bodyHeight, 0.0, 360.0);
}

bool AssetControlShellLayout::compactViewActions(double headerWidth, double textScale)
{
    // Larger text needs more room: 1200 at a scale of 1.5 counts as 800 and is compact.
    return headerWidth / (textScale > 0 ? textScale : 1) < compactHeaderBelow;
}

double AssetControlShellLayout::searchFieldWidth(double toolbarWidth, std::optional<double> share, bool table)
{
    // A toolbar of 977 counts as a content width of 1009, so beside a card list of about 416.7 the
    // field gets about 388.7.
    return std::clamp(listWidth(toolbarWidth + 32, share, table) - 16 - 12, 200.0, std::max(200.0, toolbarWidth));
}

std::optional<QUrl> AssetControlShellLayout::platformAddress(const QUrl& origin, const QString& path)
{
    // "//host/page" starts with a slash too, but would resolve to another host.
    if (!path.startsWith(u'/') || path.startsWith(QLatin1String("//")))
        return std::nullopt;
    for (const QChar c : path)
        if (c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
    const QUrl relative(path, QUrl::StrictMode);
    if (!relative.isValid() || !relative.isRelative() || !relative.host().isEmpty())
        return std::nullopt;
    const QUrl address = origin.resolved(relative);
    // The resolved address is checked as well, since that is what gets opened.
    if (!VantorelConfig::isPlatformUrl(address))
        return std::nullopt;
    return address;
}

AssetControlBody assetControlBody(bool dialogOpen, bool initializing, bool failed, bool pageOpen)
{
    // The order is the rule: a dialog stays up even while the workspace loads or has failed.
    if (dialogOpen)
        return AssetControlBody::dialog;
    if (initializing)
        return AssetControlBody::loading;
    if (failed)
        return AssetControlBody::unavailable;
    if (pageOpen)
        return AssetControlBody::page;
    return AssetControlBody::browser;
}

QString assetControlBodyName(AssetControlBody body)
{
    switch (body) {
    case AssetControlBody::dialog:
        return QStringLiteral("dialog");
    case AssetControlBody::loading:
        return QStringLiteral("loading");
    case AssetControlBody::unavailable:
        return QStringLiteral("unavailable");
    case AssetControlBody::page:
        return QStringLiteral("page");
    case AssetControlBody::browser:
        return QStringLiteral("browser");
    }
    return {};
}

} // namespace vantorel
