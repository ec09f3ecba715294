/*
 * Turns the platform's theme choice, wallpaper and brightness, plus the fields of an enclosing
 * scope, into the concrete colours and measures that views draw with. Three process-wide objects
 * hold the platform state and signal changes; the rest are functions that compute their result
 * from their arguments. A view's path runs from resolveThemeContext to vnColumn, and the column
 * then selects an entry in each VNPalette table. decideThemeHost takes the same inputs for the
 * item that may lay the wallpaper. Brand colours are derived once and passed in, so the tables
 * stay independent of the brand in use.
 */
#include "prestart/ui/prestart_theme.h"

#include "branding/brand.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QUrlQuery>

#include <cmath>
#include <stdexcept>

namespace vantorel {

namespace {

QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

// Replaces the alpha instead of scaling it, so a translucent input loses its own. The share is
// rounded to the nearest of 255 steps: 0.45 gives 114.75, stored as 115.
QColor withOpacity(const QColor& colour, double opacity)
{
    QColor c = colour;
    c.setAlpha(static_cast<int>(std::lround(opacity * 255.0)));
    return c;
}

// The light text colour of the tables, also the text on light fills.
constexpr QRgb lightInk = 0xFF1C2733;

} // namespace

QString vnThemeName(VNTheme theme)
{
    switch (theme) {
    case VNTheme::light:
        return QStringLiteral("light");
    case VNTheme::dark:
        return QStringLiteral("dark");
    case VNTheme::glass:
        return QStringLiteral("glass");
    }
    // Reached only by a number cast to VNTheme that names no enumerator.
    throw std::invalid_argument("Unknown VNTheme value");
}

std::optional<VNTheme> vnThemeFromName(const QString& name)
{
    // Compares with the output of vnThemeName, so reading and writing a name cannot drift apart. A
    // new theme must join this list too, or its own name would not be recognised.
    for (VNTheme theme : {VNTheme::light, VNTheme::dark, VNTheme::glass}) {
        if (name == vnThemeName(theme))
            return theme;
    }
    return std::nullopt;
}

QString vnThemeText(VNTheme theme)
{
    return QStringLiteral("VNTheme.") + vnThemeName(theme);
}

void PlatformThemeValue::set(std::optional<VNTheme> theme)
{
    // An equal value stops here, so listeners hear real changes only; the new value is stored
    // before the signal, so they already read it.
    if (m_value == theme)
        return;
    m_value = theme;
    emit changed();
}

QUrl PlatformWallpaperValue::imageUrl() const
{
    if (!m_file)
        return {};
    QUrl url = QUrl::fromLocalFile(*m_file);
    // Image caches are keyed by the URL, so the counter makes a replaced file at an unchanged path
    // look new: after a second set the query is v=2 instead of v=1.
    url.setQuery(QStringLiteral("v=%1").arg(m_revision));
    return url;
}

void PlatformWallpaperValue::set(std::optional<QString> localFile)
{
    if (localFile && localFile->isEmpty())
        throw std::invalid_argument("The platform wallpaper needs a file path");
    // Clearing what is already clear is the one silent case. Clearing an existing file still
    // raises the revision and notifies.
    if (!localFile && !m_file)
        return;
    m_file = std::move(localFile);
    ++m_revision;
    emit changed();
}

PlatformBrightness::PlatformBrightness(QObject* parent)
    : QObject(parent)
{
    // The palette belongs to the GUI application. Without one at construction the filter is not
    // installed and the palette answer stays "not dark", so this object must be created after the
    // application.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Lightness runs from 0 to 255, so 127 still counts as dark and 128 as light.
        m_paletteDark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
        QCoreApplication::instance()->installEventFilter(this);
    }
}

bool PlatformBrightness::isDark() const
{
    return m_override.value_or(m_paletteDark);
}

void PlatformBrightness::overrideDark(std::optional<bool> dark)
{
    // Listeners care about the effective answer, so it is compared before and after. Overriding
    // with true while the palette is already dark emits nothing; removing an override can emit, as
    // the palette's answer returns.
    const bool before = isDark();
    m_override = dark;
    if (isDark() != before)
        emit changed();
}

bool PlatformBrightness::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
        const bool before = isDark();
        // Updated even while an override hides it, so that removing the override later yields the
        // current palette and not an old one.
        m_paletteDark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
        if (isDark() != before)
            emit changed();
    }
    // The base filter returns false, so the palette event still reaches the application.
    return QObject::eventFilter(watched, event);
}

PlatformThemeValue& platformTheme()
{
    static PlatformThemeValue value;
    return value;
}

PlatformWallpaperValue& platformWallpaper()
{
    static PlatformWallpaperValue value;
    return value;
}

PlatformBrightness& platformBrightness()
{
    static PlatformBrightness brightness;
    return brightness;
}

VNThemeContext resolveThemeContext(const std::optional<VNScopeFields>& nearest, bool wallpaperKnown, bool platformDark)
{
    VNThemeContext context;
    if (!nearest) {
        // With no scope the choice is between light and dark only; glass needs a scope to ask for
        // it.
        context.theme = platformDark ? VNTheme::dark : VNTheme::light;
        context.glass = false;
        context.blur = true;
        context.wallpaperPainted = false;
        return context;
    }
    context.theme = nearest->theme;
    // An explicit true or false from the scope wins, even against the theme. When it is empty, a
    // glass theme without a known wallpaper gives false, and vnColumn then falls through to the
    // dark column.
    context.glass = nearest->glass.value_or(nearest->theme == VNTheme::glass && wallpaperKnown);
    context.blur = nearest->blur;
    context.wallpaperPainted = nearest->wallpaperPainted;
    return context;
}

VNColumn vnColumn(const VNThemeContext& context)
{
    // The glass flag is tested before the theme, because a scope can switch glass on under any
    // theme.
    if (context.glass)
        return VNColumn::glass;
    return context.theme == VNTheme::light ? VNColumn::light : VNColumn::dark;
}

double relativeLuminance(const QColor& colour)
{
    // Undoes the sRGB transfer curve, since the weights below apply to linear light. The result
    // runs from 0 for black to 1 for white.
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

QColor mixColours(const QColor& from, const QColor& to, double t)
{
    // Works on 8-bit channels and expects t from 0 to 1. Moving 100 towards 255 by 0.22 gives
    // 134.1, stored as 134. Alpha is mixed as well, so a translucent colour mixed with opaque
    // white or black becomes more opaque.
    auto lerp = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor(lerp(a.red(), b.red()), lerp(a.green(), b.green()), lerp(a.blue(), b.blue()),
                  lerp(a.alpha(), b.alpha()));
}

QColor vnOnColour(const QColor& fill)
{
    // Luminance ignores alpha, so this suits opaque fills; vnButtonColours handles translucent
    // ones separately. Exactly 0.45 still gets white text.
    return relativeLuminance(fill) > 0.45 ? argb(lightInk) : QColor(Qt::white);
}

VNBrandColours VNBrandColours::from(const QColor& brand, const QColor& accent)
{
    VNBrandColours colours;
    colours.brand = brand;
    colours.brandAccent = accent;
    colours.brandLight = mixColours(brand, Qt::white, 0.22);
    // On white paper a light accent would not read as a link; darken it.
    colours.linkOnPaper = relativeLuminance(accent) <= 0.45 ? accent : mixColours(accent, Qt::black, 0.45);
    return colours;
}

const VNBrandColours& VNBrandColours::current()
{
    // The static is filled on the first call, so the brand must be in place by then; later calls
    // return the same colours.
    static const VNBrandColours colours = from(Brand::current().brandColour(), Brand::current().accentColour());
    return colours;
}

namespace VNPalette {

namespace {
// The three values are in the order glass, light, dark, each as 0xAARRGGBB. Swapping two arguments
// compiles without complaint and exchanges the columns.
QColor pick(VNColumn column, QRgb glass, QRgb light, QRgb dark)
{
    switch (column) {
    case VNColumn::glass:
        return argb(glass);
    case VNColumn::light:
        return argb(light);
    case VNColumn::dark:
        return argb(dark);
    }
    throw std::invalid_argument("Unknown VNColumn value");
}
} // namespace

QColor ink(VNColumn column)
{
    return pick(column, 0xFFFFFFFF, lightInk, 0xFFF2F5F7);
}

QColor muted(VNColumn column)
{
    return pick(column, 0xCCFFFFFF, 0xFF6B7885, 0xFFA9B4BE);
}

QColor cardColour(VNColumn column)
{
    return pick(column, 0x26FFFFFF, 0xFFFFFFFF, 0xFF343434);
}

QColor field(VNColumn column)
{
    return pick(column, 0x26FFFFFF, 0xFFF4F6F8, 0xFF2B2B2B);
}

QColor surface(VNColumn column)
{
    // Glass is fully transparent here, which lets whatever lies behind the surface show through.
    return pick(column, 0x00000000, 0xFFF4F6F8, 0xFF232323);
}

QColor border(VNColumn column)
{
    return pick(column, 0x4DFFFFFF, 0xFFD5DCE2, 0xFF626567);
}

QColor accent(VNColumn column, const VNBrandColours& brand)
{
    return column == VNColumn::glass ? QColor(Qt::white) : brand.brandAccent;
}

QColor headerColour(VNColumn column, const VNBrandColours& brand)
{
    return column == VNColumn::glass ? withOpacity(brand.brand, 0.45) : brand.brand;
}

QColor focusRing(VNColumn column)
{
    // The ink reads on every surface of its column; the brand accent does not on all.
    return ink(column);
}

// Keeps the accent if it already reads, otherwise shifts it in steps of 5 % until the contrast
// with the card reaches 4.5 to 1, the WCAG minimum for normal text. On the white card that means a
// luminance of at most about 0.183, since 1.05 / 4.5 - 0.05 = 0.183.
QColor accentText(VNColumn column, const VNBrandColours& brand)
{
    const QColor base = accent(column, brand);
    const QColor card = cardColour(column);
    // A translucent card has no fixed colour to measure against, so the glass column keeps its
    // white accent.
    if (card.alpha() != 255)
        return base;
    const auto contrast = [&card](const QColor& colour) {
        const double a = relativeLuminance(colour);
        const double b = relativeLuminance(card);
        return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    };
    const QColor toward = column == VNColumn::dark ? QColor(Qt::white) : QColor(Qt::black);
    QColor readable = base;
    for (double t = 0.05; contrast(readable) < 4.5 && t <= 1.0; t += 0.05)
        readable = mixColours(base, toward, t);
    return readable;
}

QColor mutedOnCard(VNColumn column)
{
    return column == VNColumn::glass ? ink(column) : muted(column);
}

} // namespace VNPalette

VNTextStyle VNTextStyle::small(VNColumn column)
{
    return VNTextStyle{VNPalette::muted(column), 13, 1.3, 400};
}

VNTextStyle VNTextStyle::body(VNColumn column)
{
    return VNTextStyle{VNPalette::ink(column), 15, 1.35, 400};
}

VNTextStyle VNTextStyle::heading(VNColumn column)
{
    return VNTextStyle{VNPalette::ink(column), 16, 1.0, 600};
}

VNHeaderDecoration VNHeaderDecoration::of(VNColumn column, const VNBrandColours& brand)
{
    VNHeaderDecoration decoration;
    // The gradient ends are filled in for glass too; useGradient tells the view whether to draw
    // them or the flat colour.
    decoration.gradientStart = brand.brand;
    decoration.gradientEnd = brand.brandLight;
    if (column == VNColumn::glass) {
        decoration.useGradient = false;
        decoration.color = VNPalette::headerColour(column, brand);
        decoration.bottomBorderColor = withOpacity(Qt::white, 0.30);
        decoration.bottomBorderWidth = 1;
    } else {
        decoration.useGradient = true;
        decoration.color = brand.brand;
        decoration.bottomBorderColor = Qt::transparent;
        decoration.bottomBorderWidth = 0;
    }
    return decoration;
}

VNCardShadow VNCardShadow::of(VNColumn column)
{
    VNCardShadow shadow;
    shadow.radius = 14;
    // Glass keeps the defaults: no shadow, a transparent colour and zero offsets.
    if (column == VNColumn::glass)
        return shadow;
    shadow.hasShadow = true;
    shadow.color = withOpacity(Qt::black, column == VNColumn::light ? 0.06 : 0.35);
    shadow.offsetY = 3;
    shadow.blurRadius = 12;
    return shadow;
}

VNMaterialTheme VNMaterialTheme::of(VNTheme theme, bool glass, const VNBrandColours& brand)
{
    const VNColumn column = glass ? VNColumn::glass : (theme == VNTheme::light ? VNColumn::light : VNColumn::dark);
    VNMaterialTheme m;
    // Follows the theme, not the column, so a light theme with glass forced on stays "not dark"
    // while its surfaces come from the glass column.
    m.dark = theme != VNTheme::light;
    m.primary = brand.brand;
    m.secondary = brand.brand;
    m.onPrimary = Qt::white;
    m.onSecondary = Qt::white;
    m.onError = Qt::white;
    m.error = argb(0xFFC0392B);
    m.surface = VNPalette::cardColour(column);
    m.onSurface = VNPalette::ink(column);
    m.background = VNPalette::surface(column);
    m.divider = VNPalette::border(column);
    m.cursor = brand.brand;
    m.lightStatusBarIcons = true;
    return m;
}

VNHostDecision decideThemeHost(std::optional<VNTheme> platformThemeChoice, bool platformDark, bool wallpaperKnown,
                               bool hostMayLayWallpaper, bool enclosingPainted)
{
    VNHostDecision decision;
    decision.theme = platformThemeChoice.value_or(platformDark ? VNTheme::dark : VNTheme::light);
    decision.glassRenderable = decision.theme == VNTheme::glass && wallpaperKnown;
    // An enclosing painted wallpaper stops this host from laying a second one, yet
    // wallpaperPainted below is still true for its own scope. If neither paints, glass remains
    // renderable but wallpaperPainted is false.
    decision.laysWallpaper = decision.glassRenderable && hostMayLayWallpaper && !enclosingPainted;
    decision.wallpaperPainted = decision.glassRenderable && (enclosingPainted || decision.laysWallpaper);
    return decision;
}

VNButtonColours vnButtonColours(const VNThemeContext& context, const QColor& fill, bool enabled)
{
    const VNColumn column = vnColumn(context);
    // What shows through a translucent fill affects legibility, so its label takes the column's
    // ink instead of a colour judged from the fill alone. Disabled buttons ignore the fill
    // entirely.
    if (enabled)
        return {fill, fill.alpha() == 255 ? vnOnColour(fill) : VNPalette::ink(column)};
    switch (column) {
    case VNColumn::glass:
        return {withOpacity(Qt::black, 0.28), withOpacity(Qt::white, 0.50)};
    case VNColumn::light:
        // The toolkit's own disabled label: the text-on-surface colour at 38 %.
        return {argb(0xFFCBD3DA), withOpacity(argb(lightInk), 0.38)};
    case VNColumn::dark:
        return {argb(0xFF3C3C3C), argb(0xFF7C858E)};
    }
    throw std::invalid_argument("Unknown VNColumn value");
}

VNBannerColours vnBannerColours(const VNThemeContext& context, const QColor& colour)
{
    // Glass drops the caller's colour for white on a dark veil; elsewhere the colour is the text
    // and, at alpha 31 of 255, the tint behind it.
    if (vnColumn(context) == VNColumn::glass)
        return {withOpacity(Qt::black, 0.28), Qt::white};
    return {withOpacity(colour, 0.12), colour};
}

bool vnFrosted(const VNThemeContext& context)
{
    return context.glass && context.blur;
}

QColor vnPinnedActionsBorder(const VNThemeContext& context, bool overflowing)
{
    // Transparent instead of absent, so the caller has a valid colour in both states.
    return overflowing ? VNPalette::border(vnColumn(context)) : QColor(Qt::transparent);
}

} // namespace vantorel
