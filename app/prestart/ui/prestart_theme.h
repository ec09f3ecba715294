#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

namespace VNThemeEnum {
Q_NAMESPACE
QML_NAMED_ELEMENT(VNTheme)

/// The app's visual themes. The names are also the wire and cache form ("light", "dark", "glass").
enum class VNTheme {
    light,
    dark,
    glass
};
Q_ENUM_NS(VNTheme)
} // namespace VNThemeEnum

using VNThemeEnum::VNTheme;

/// "light", "dark" or "glass".
QString vnThemeName(VNTheme theme);
/// The theme with that wire name, or nothing for any other text (names are exact).
std::optional<VNTheme> vnThemeFromName(const QString& name);
/// "VNTheme.<name>".
QString vnThemeText(VNTheme theme);

/// The platform's theme choice, process-wide: a theme or nothing. Notifies on every change.
class PlatformThemeValue : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<VNTheme> value() const { return m_value; }
    void set(std::optional<VNTheme> theme);

signals:
    void changed();

private:
    std::optional<VNTheme> m_value;
};

/// The platform's wallpaper, process-wide: a local image file or nothing. Setting a file always
/// notifies, even with the same path: a new download replaces the cached file in place.
class PlatformWallpaperValue : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<QString> file() const { return m_file; }
    bool hasFile() const { return m_file.has_value(); }
    /// Raised by every change; views add it to the image address so a replaced file reloads.
    quint64 revision() const { return m_revision; }
    /// The file as an image address for views (with the revision), or an empty URL.
    QUrl imageUrl() const;
    /// Throws std::invalid_argument for an empty path.
    void set(std::optional<QString> localFile);

signals:
    void changed();

private:
    std::optional<QString> m_file;
    quint64 m_revision = 0;
};

/// Whether the system asks for dark colours. Qt 6.4 has no colour-scheme query, so this reads
/// the application palette (a dark window colour means dark) and follows its changes; tests
/// and hosts that know better override it.
class PlatformBrightness : public QObject
{
    Q_OBJECT
public:
    explicit PlatformBrightness(QObject* parent = nullptr);

    bool isDark() const;
    void overrideDark(std::optional<bool> dark);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<bool> m_override;
    bool m_paletteDark = false;
};

/// The process-wide values, created on first use, never reset.
PlatformThemeValue& platformTheme();
PlatformWallpaperValue& platformWallpaper();
PlatformBrightness& platformBrightness();

/// What a themed item works with once its nearest scope is known.
struct VNThemeContext
{
    Q_GADGET
    QML_VALUE_TYPE(vnThemeContext)
    Q_PROPERTY(vantorel::VNThemeEnum::VNTheme theme MEMBER theme)
    Q_PROPERTY(bool glass MEMBER glass)
    Q_PROPERTY(bool blur MEMBER blur)
    Q_PROPERTY(bool wallpaperPainted MEMBER wallpaperPainted)

public:
    VNTheme theme = VNTheme::light;
    /// Glass surfaces are rendered (the scope said so, or glass theme with a wallpaper).
    bool glass = false;
    bool blur = true;
    bool wallpaperPainted = false;

    bool operator==(const VNThemeContext&) const = default;
};

/// The fields a scope hands down; `glass` empty means "decide from theme and wallpaper".
struct VNScopeFields
{
    VNTheme theme = VNTheme::light;
    std::optional<bool> glass;
    bool blur = true;
    bool wallpaperPainted = false;

    bool operator==(const VNScopeFields&) const = default;
};

/// The context below `nearest` (nothing: no scope above, so the system brightness decides).
VNThemeContext resolveThemeContext(const std::optional<VNScopeFields>& nearest, bool wallpaperKnown, bool platformDark);

/// Which column of the colour tables applies.
enum class VNColumn {
    glass,
    light,
    dark
};
/// Glass when glass is rendered, light for the light theme, dark for everything else (so a
/// glass theme without a wallpaper looks dark).
VNColumn vnColumn(const VNThemeContext& context);

/// The brand's colours and what is derived from them.
struct VNBrandColours
{
    QColor brand;
    QColor brandAccent;
    QColor brandLight;
    QColor linkOnPaper;

    static VNBrandColours from(const QColor& brand, const QColor& accent);
    /// The build's brand, computed once.
    static const VNBrandColours& current();
};

/// WCAG relative luminance of the colour's RGB (alpha ignored).
double relativeLuminance(const QColor& colour);
/// Each channel moved `t` of the way from `from` to `to`.
QColor mixColours(const QColor& from, const QColor& to, double t);
/// The text colour that reads on a filled colour: 0xFF1C2733 on light fills, white otherwise.
QColor vnOnColour(const QColor& fill);

/// The colour accessors of the theme, one function per table row.
namespace VNPalette {
QColor ink(VNColumn column);
QColor muted(VNColumn column);
QColor cardColour(VNColumn column);
QColor field(VNColumn column);
QColor surface(VNColumn column);
QColor border(VNColumn column);
QColor accent(VNColumn column, const VNBrandColours& brand);
QColor headerColour(VNColumn column, const VNBrandColours& brand);
/// The ring around the control that has the keyboard focus.
QColor focusRing(VNColumn column);
/// The accent for text on a card: the accent, darkened (or lightened in the dark column)
/// just enough to read as small text on the card colour.
QColor accentText(VNColumn column, const VNBrandColours& brand);
/// Secondary text on a card: muted, but white in glass, whose translucent cards over a light
/// wallpaper leave no room below it.
QColor mutedOnCard(VNColumn column);
} // namespace VNPalette

/// The brand gradient: `brand` to `brandLight`, left to right.
struct VNGradient
{
    Q_GADGET
    QML_VALUE_TYPE(vnGradient)
    Q_PROPERTY(QColor start MEMBER start)
    Q_PROPERTY(QColor end MEMBER end)
    Q_PROPERTY(bool horizontal MEMBER horizontal)

public:
    QColor start;
    QColor end;
    bool horizontal = true;

    bool operator==(const VNGradient&) const = default;

    static VNGradient of(const VNBrandColours& brand) { return VNGradient{brand.brand, brand.brandLight, true}; }
};

/// A text style: colour, pixel size, line height (a multiple of the size) and weight.
struct VNTextStyle
{
    Q_GADGET
    QML_VALUE_TYPE(vnTextStyle)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(qreal pixelSize MEMBER pixelSize)
    Q_PROPERTY(qreal lineHeight MEMBER lineHeight)
    Q_PROPERTY(int weight MEMBER weight)

public:
    QColor color;
    qreal pixelSize = 15;
    qreal lineHeight = 1.0;
    int weight = 400;

    bool operator==(const VNTextStyle&) const = default;

    static VNTextStyle small(VNColumn column);
    static VNTextStyle body(VNColumn column);
    static VNTextStyle heading(VNColumn column);
};

/// The header's box: in glass a translucent brand colour over a hairline, else the brand gradient.
struct VNHeaderDecoration
{
    Q_GADGET
    QML_VALUE_TYPE(vnHeaderDecoration)
    Q_PROPERTY(bool useGradient MEMBER useGradient)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(QColor gradientStart MEMBER gradientStart)
    Q_PROPERTY(QColor gradientEnd MEMBER gradientEnd)
    Q_PROPERTY(QColor bottomBorderColor MEMBER bottomBorderColor)
    Q_PROPERTY(qreal bottomBorderWidth MEMBER bottomBorderWidth)

public:
    bool useGradient = true;
    QColor color;
    QColor gradientStart;
    QColor gradientEnd;
    QColor bottomBorderColor;
    qreal bottomBorderWidth = 0;

    bool operator==(const VNHeaderDecoration&) const = default;

    static VNHeaderDecoration of(VNColumn column, const VNBrandColours& brand);
};

/// The card's box: radius 14 and, outside glass, one soft shadow below.
struct VNCardShadow
{
    Q_GADGET
    QML_VALUE_TYPE(vnCardShadow)
    Q_PROPERTY(qreal radius MEMBER radius)
    Q_PROPERTY(bool hasShadow MEMBER hasShadow)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(qreal offsetY MEMBER offsetY)
    Q_PROPERTY(qreal blurRadius MEMBER blurRadius)

public:
    qreal radius = 14;
    bool hasShadow = false;
    QColor color = Qt::transparent;
    qreal offsetY = 0;
    qreal blurRadius = 0;

    bool operator==(const VNCardShadow&) const = default;

    static VNCardShadow of(VNColumn column);
};

/// The toolkit theme of a theme, as the palette values Qt Quick Controls read.
struct VNMaterialTheme
{
    Q_GADGET
    QML_VALUE_TYPE(vnMaterialTheme)
    Q_PROPERTY(bool dark MEMBER dark)
    Q_PROPERTY(QColor primary MEMBER primary)
    Q_PROPERTY(QColor secondary MEMBER secondary)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary)
    Q_PROPERTY(QColor onSecondary MEMBER onSecondary)
    Q_PROPERTY(QColor error MEMBER error)
    Q_PROPERTY(QColor onError MEMBER onError)
    Q_PROPERTY(QColor surface MEMBER surface)
    Q_PROPERTY(QColor onSurface MEMBER onSurface)
    Q_PROPERTY(QColor background MEMBER background)
    Q_PROPERTY(QColor divider MEMBER divider)
    Q_PROPERTY(QColor cursor MEMBER cursor)
    Q_PROPERTY(bool lightStatusBarIcons MEMBER lightStatusBarIcons)

public:
    bool dark = false;
    QColor primary;
    QColor secondary;
    QColor onPrimary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor background;
    QColor divider;
    QColor cursor;
    bool lightStatusBarIcons = true;

    bool operator==(const VNMaterialTheme&) const = default;

    /// `glass`: the glass entries apply (only when glass is rendered).
    static VNMaterialTheme of(VNTheme theme, bool glass, const VNBrandColours& brand);
};

/// What a theme host does, from the platform's values and the scope around it.
struct VNHostDecision
{
    VNTheme theme = VNTheme::light;
    bool glassRenderable = false;
    bool laysWallpaper = false;
    /// Handed to the host's own scope.
    bool wallpaperPainted = false;

    bool operator==(const VNHostDecision&) const = default;
};
VNHostDecision decideThemeHost(std::optional<VNTheme> platformTheme, bool platformDark, bool wallpaperKnown,
                               bool hostMayLayWallpaper, bool enclosingPainted);

/// A button's fill and label.
struct VNButtonColours
{
    QColor fill;
    QColor label;
    bool operator==(const VNButtonColours&) const = default;
};
/// `fill` is the button's colour (the brand accent when the caller gave none).
VNButtonColours vnButtonColours(const VNThemeContext& context, const QColor& fill, bool enabled);

/// A banner's background and its icon and text colour.
struct VNBannerColours
{
    QColor background;
    QColor foreground;
    bool operator==(const VNBannerColours&) const = default;
};
VNBannerColours vnBannerColours(const VNThemeContext& context, const QColor& colour);

/// Frosted surfaces blur what lies behind them only with glass rendered and blur allowed.
bool vnFrosted(const VNThemeContext& context);

/// The line above a sheet's pinned actions: the border colour while the content overflows.
QColor vnPinnedActionsBorder(const VNThemeContext& context, bool overflowing);

} // namespace vantorel
