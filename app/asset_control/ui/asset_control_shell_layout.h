#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace vantorel {

/// The workspace shell's layout maths, in logical pixels: when the browser is wide, how wide the
/// hierarchy and the list beside the inspector may be, and how a drag on either resizer moves them.
struct AssetControlShellLayout
{
    static constexpr double wideFrom = 1040;
    static constexpr double hierarchyMinimum = 220;
    static constexpr double hierarchyDefault = 280;
    static constexpr double hierarchyLargest = 520;
    /// Kept free beside the hierarchy: the body's insets, its resizer and the largest hierarchy.
    static constexpr double besideHierarchy = 568;
    static constexpr double hierarchyResizerWidth = 16;
    static constexpr double splitResizerWidth = 9;
    static constexpr double listMinimum = 320;
    static constexpr double inspectorMinimum = 380;
    static constexpr double shareMinimum = 0.2;
    static constexpr double shareMaximum = 0.8;
    static constexpr double cardsShare = 5.0 / 12.0;
    static constexpr double tableShare = 7.0 / 12.0;
    /// Below this width (at a text scale of 1) the header's view actions show as icons.
    static constexpr double compactHeaderBelow = 900;

    static bool isWide(double maximumWidth) { return maximumWidth >= wideFrom; }
    /// The widest the hierarchy may be in a body `bodyWidth` wide.
    static double hierarchyMaximum(double bodyWidth);
    static double hierarchyWidth(double saved, double maximum);
    /// The width after a drag of `delta`, in whole pixels.
    static double hierarchyAfterDrag(double width, double maximum, double delta);

    static double defaultShare(bool table) { return table ? tableShare : cardsShare; }
    /// The list's width when it shares `contentWidth` with the inspector.
    static double listWidth(double contentWidth, std::optional<double> share, bool table);
    /// The list's share after a drag of `delta` on the split.
    static double shareAfterDrag(double contentWidth, std::optional<double> share, bool table, double delta);

    /// The narrow browser header's height cap, so the list keeps the rest.
    static double headerRegionCap(double bodyHeight);
    static bool compactViewActions(double headerWidth, double textScale);
    /// The wide toolbar's search field, lined up with the list below it.
    static double searchFieldWidth(double toolbarWidth, std::optional<double> share, bool table);

    /// `path` on the platform, or none when it is not a site-relative path that stays there: a
    /// backslash or a control character is refused before parsing, as a browser would read
    /// "/\host" as another host.
    static std::optional<QUrl> platformAddress(const QUrl& origin, const QString& path);
};

/// What the body below the page header shows; the first that applies wins.
enum class AssetControlBody {
    dialog,
    loading,
    unavailable,
    page,
    browser
};

AssetControlBody assetControlBody(bool dialogOpen, bool initializing, bool failed, bool pageOpen);
QString assetControlBodyName(AssetControlBody body);

} // namespace vantorel
