/*
 * Checks the theme layer from plain colour rules up to whole screens. The light tests put one item
 * under a scope, set a theme and a wallpaper, and compare the values its VN reports; the heavier
 * ones load QML through a harness and look at items, pixels and routes. Theme, wallpaper,
 * brightness and the activity reporter are shared by the whole process, so init() resets them
 * before each row, after initTestCase() has registered the QML modules and written the wallpaper
 * file. Unless a scope forces it, glass needs both the glass theme and a known wallpaper; without
 * the wallpaper it looks dark.
 */
#include "branding/brand.h"
#include "navigation/route_stack.h"
#include "prestart/ui/prestart_theme.h"
#include "prestart/ui/themed_activity.h"
#include "prestart/ui/vn.h"
#include "prestart/ui/vn_backdrop_blur.h"
#include "prestart/ui/vn_box_shadow.h"
#include "prestart/ui/vn_component_styles.h"
#include "prestart/ui/vn_icons.h"
#include "prestart/ui/vn_theme_host_item.h"
#include "prestart/ui/vn_theme_scope.h"
#include "support/qml/popup_tap_probe.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/text_runs.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <private/qquickitem_p.h>
#include <QRawFont>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The registration functions that Qt generates for the two QML modules, declared by hand. Calling
// them by name in initTestCase() also keeps a static link from leaving them out.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();

using namespace vantorel;

// Lets the optional theme travel through the columns of the test tables, where an empty value
// means that no theme is chosen.
Q_DECLARE_METATYPE(std::optional<VNTheme>)

namespace {

// QColor's constructor from a QRgb ignores the alpha byte; fromRgba keeps it, and many expected
// colours are translucent: 0x26FFFFFF is white at 38 of 255, about 15 %.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

// A themed item under one scope, as a screen would have it, without a window.
struct ScopedItem
{
    std::unique_ptr<VNThemeScope> scope = std::make_unique<VNThemeScope>();
    // Members are built in the order they are declared, so the scope exists when the child takes
    // it as parent. The child belongs to the scope and goes with it.
    QQuickItem* child = new QQuickItem(scope.get());
    VN* vn = nullptr;

    ScopedItem()
    {
        // VN looks for its scope along the visual parents, so the child is in place before VN is
        // made on it.
        child->setParentItem(scope.get());
        vn = new VN(child);
    }
};

// "light", "dark", "glass" (glass theme, wallpaper known) and "glass without wallpaper".
void applySetting(ScopedItem& item, const QString& setting, const QString& wallpaperFile)
{
    if (setting == "light")
        item.scope->setTheme(VNTheme::light);
    else if (setting == "dark")
        item.scope->setTheme(VNTheme::dark);
    else
        item.scope->setTheme(VNTheme::glass);
    // The wallpaper is a value of the whole process, so it is cleared as well as set: a file left
    // from an earlier call would turn glass without wallpaper into real glass.
    if (setting == "glass")
        platformWallpaper().set(wallpaperFile);
    else
        platformWallpaper().set(std::nullopt);
}

// Walks the visual tree breadth first, root included. isVisible() takes the ancestors into
// account, so an item inside a hidden parent is not counted: the result is what could be on
// screen, not what exists.
int countNamed(QQuickItem* root, const QString& name)
{
    int count = 0;
    QList<QQuickItem*> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        if (item->objectName() == name && item->isVisible())
            ++count;
        pending.append(item->childItems());
    }
    return count;
}

// Returns the match nearest to root, or null when there is none, and unlike countNamed() finds
// hidden items too. Root must not be null. The same inner names occur in several cards, so a
// caller starts the search at the card it means.
QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        if (item->objectName() == name)
            return item;
        pending.append(item->childItems());
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and, where a slot of the same name
// with _data exists, once for each of its rows.
class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void aTapOnAControlInAPopupIsTheControlsAlone_data();
    void aTapOnAControlInAPopupIsTheControlsAlone();
    void themeNames_data();
    void themeNames();
    void platformValuesNotifyOnEveryChange();
    void colourAccessors_data();
    void colourAccessors();
    void textStylesAndDecorations_data();
    void textStylesAndDecorations();
    void withoutScopeBrightnessDecides_data();
    void withoutScopeBrightnessDecides();
    void nearestScopeFollowsReparentingAndFields();
    void brandDerivedColours_data();
    void brandDerivedColours();
    void onColour_data();
    void onColour();
    void buttonColours_data();
    void buttonColours();
    void bannerColours_data();
    void bannerColours();
    void materialTheme_data();
    void materialTheme();
    void hostWallpaperDecision_data();
    void hostWallpaperDecision();
    void pinnedActionsBorder_data();
    void pinnedActionsBorder();
    void blurSmoothsAnEdge_data();
    void blurSmoothsAnEdge();
    void aStretchedShadowIsTheWholeBoxBlurred_data();
    void aStretchedShadowIsTheWholeBoxBlurred();

    void brandLogosAreResources();
    void nestedHostsLayTheWallpaperOnce();
    void aHiddenShadowHoldsNoImage_data();
    void aHiddenShadowHoldsNoImage();
    void pointerDownCountsAsActivityWithoutTakingIt_data();
    void pointerDownCountsAsActivityWithoutTakingIt();
    void frostBlursTheWallpaperOffscreen();
    void aSnapshotInFlightIsFollowedNotDropped();
    void sheetBorderFollowsOverflow();
    void smokeEveryBlockInEveryTheme_data();
    void smokeEveryBlockInEveryTheme();
    void textButtonsReadInEveryTheme_data();
    void textButtonsReadInEveryTheme();
    void everyTextReadsOnItsSurface_data();
    void everyTextReadsOnItsSurface();
    void iconsAreDrawnFromTheFont_data();
    void iconsAreDrawnFromTheFont();
    void anIconTheFontLacksFailsTheView();
    void aNameTurnsOnlyItsOwnText_data();
    void aNameTurnsOnlyItsOwnText();

private:
    QTemporaryDir m_dir;
    QString m_wallpaper;
};

// Runs once, before the first test. The QML modules have to be registered before a harness loads a
// document that imports them.
void TestTheme::initTestCase()
{
    qml_register_types_Vantorel_Navigation();
    qml_register_types_Vantorel_Theme();
    QVERIFY(m_dir.isValid());
    // Hard red and blue halves: a blur shows as a mix across the middle.
    QImage image(400, 760, QImage::Format_RGB32);
    QPainter p(&image);
    // The edge between the halves is at x = 200 of 400, which the frost test finds again at 210 on
    // a window 420 px wide.
    p.fillRect(0, 0, 200, 760, QColor(220, 30, 30));
    p.fillRect(200, 0, 200, 760, QColor(30, 60, 220));
    p.end();
    m_wallpaper = m_dir.filePath(QStringLiteral("wallpaper.img"));
    // The suffix .img names no image format, so save() is told PNG; whoever loads the file has to
    // go by its content.
    QVERIFY(image.save(m_wallpaper, "PNG"));
}

// Runs before every test function and every row of its table. It undoes what the last one left in
// the shared values, also when that one stopped at a failed check.
void TestTheme::init()
{
    platformTheme().set(std::nullopt);
    platformWallpaper().set(std::nullopt);
    // Pins the system to light, so the results do not depend on the desktop the test runs on.
    platformBrightness().overrideDark(false);
    ThemedActivity::setReporter({});
}

void TestTheme::themeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<VNTheme>>("theme");
    QTest::newRow("light") << "light" << std::optional<VNTheme>(VNTheme::light);
    QTest::newRow("dark") << "dark" << std::optional<VNTheme>(VNTheme::dark);
    QTest::newRow("glass") << "glass" << std::optional<VNTheme>(VNTheme::glass);
    // An empty optional means the name is refused. Names are compared as they stand, without
    // trimming or folding case, and there is no fallback theme for an unknown one.
    QTest::newRow("names are exact: capitalised") << "Glass" << std::optional<VNTheme>();
    QTest::newRow("names are exact: padded") << " dark" << std::optional<VNTheme>();
    QTest::newRow("empty") << "" << std::optional<VNTheme>();
    QTest::newRow("unknown theme") << "system" << std::optional<VNTheme>();
}

void TestTheme::themeNames()
{
    QFETCH(QString, name);
    QFETCH(std::optional<VNTheme>, theme);
    QCOMPARE(vnThemeFromName(name), theme);
    // The way back exists for real themes alone: light gives the name light and the text
    // VNTheme.light.
    if (theme) {
        QCOMPARE(vnThemeName(*theme), name);
        QCOMPARE(vnThemeText(*theme), QStringLiteral("VNTheme.") + name);
    }
}

void TestTheme::platformValuesNotifyOnEveryChange()
{
    // The value starts empty, from init(). Of the five calls three change it: empty to glass,
    // glass to dark and dark to empty; the two repeats notify nobody.
    QSignalSpy themeSpy(&platformTheme(), &PlatformThemeValue::changed);
    platformTheme().set(VNTheme::glass);
    platformTheme().set(VNTheme::glass);
    platformTheme().set(VNTheme::dark);
    platformTheme().set(std::nullopt);
    platformTheme().set(std::nullopt);
    QCOMPARE(themeSpy.count(), 3);

    // The wallpaper follows another rule: setting the same path again notifies too, because the
    // content behind it may be new. Clearing it twice still notifies once, which makes 3 in all.
    QSignalSpy wallpaperSpy(&platformWallpaper(), &PlatformWallpaperValue::changed);
    platformWallpaper().set(m_wallpaper);
    const QUrl first = platformWallpaper().imageUrl();
    // A new download lands on the same path: views must hear of it and load it afresh.
    platformWallpaper().set(m_wallpaper);
    QCOMPARE(wallpaperSpy.count(), 2);
    // The file path is the same, so the difference lies in another part of the URL. QML's image
    // cache goes by the URL; with an equal one the old picture could stay.
    QVERIFY(platformWallpaper().imageUrl() != first);
    QCOMPARE(platformWallpaper().imageUrl().toLocalFile(), m_wallpaper);
    platformWallpaper().set(std::nullopt);
    platformWallpaper().set(std::nullopt);
    QCOMPARE(wallpaperSpy.count(), 3);
    QVERIFY(platformWallpaper().imageUrl().isEmpty());
    // An empty path is refused with an exception; no wallpaper is said with an empty optional.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, platformWallpaper().set(QString()));
}

void TestTheme::colourAccessors_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("accessor");
    QTest::addColumn<QColor>("expected");

    // The accent and header rows follow the brand in use and so are read from it, while the other
    // expected colours are fixed.
    const QColor brand = Brand::current().brandColour();
    const QColor accent = Brand::current().accentColour();
    QColor translucentBrand = brand;
    translucentBrand.setAlpha(115); // 45 %

    struct Row
    {
        const char* accessor;
        QColor glass, light, dark;
    };
    const Row rows[] = {
        {"ink", argb(0xFFFFFFFF), argb(0xFF1C2733), argb(0xFFF2F5F7)},
        {"muted", argb(0xCCFFFFFF), argb(0xFF6B7885), argb(0xFFA9B4BE)},
        {"cardColour", argb(0x26FFFFFF), argb(0xFFFFFFFF), argb(0xFF343434)},
        {"field", argb(0x26FFFFFF), argb(0xFFF4F6F8), argb(0xFF2B2B2B)},
        {"surface", argb(0x00000000), argb(0xFFF4F6F8), argb(0xFF232323)},
        {"border", argb(0x4DFFFFFF), argb(0xFFD5DCE2), argb(0xFF626567)},
        {"accent", argb(0xFFFFFFFF), accent, accent},
        {"headerColour", translucentBrand, brand, brand},
    };
    for (const Row& row : rows) {
        QTest::addRow("%s in glass", row.accessor) << "glass" << row.accessor << row.glass;
        QTest::addRow("%s in light", row.accessor) << "light" << row.accessor << row.light;
        QTest::addRow("%s in dark", row.accessor) << "dark" << row.accessor << row.dark;
        // No colours of its own: glass that cannot be rendered has to match the dark column to the
        // last bit.
        QTest::addRow("%s in glass without wallpaper is dark", row.accessor)
            << "glass without wallpaper" << row.accessor << row.dark;
    }
}

void TestTheme::colourAccessors()
{
    QFETCH(QString, setting);
    QFETCH(QString, accessor);
    QFETCH(QColor, expected);

    ScopedItem item;
    applySetting(item, setting, m_wallpaper);
    // Read by name through the property system, the way QML reads it, so the name and the type of
    // the property are tested along with the colour.
    const QColor actual = item.vn->property(accessor.toUtf8().constData()).value<QColor>();
    QCOMPARE(actual.rgba(), expected.rgba());
}

void TestTheme::textStylesAndDecorations_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QColor>("ink");
    QTest::addColumn<QColor>("muted");
    QTest::addColumn<bool>("shadow");
    QTest::addColumn<int>("shadowAlpha");
    QTest::addColumn<bool>("headerGradient");
    QTest::addColumn<qreal>("cardBorder");

    // A card is set off from the page by a shadow or by a border, not by both: glass has a 1 px
    // border, the others a black shadow, at alpha 15 (6 %) in light and 89 (35 %) in dark.
    QTest::newRow("glass") << "glass" << argb(0xFFFFFFFF) << argb(0xCCFFFFFF) << false << 0 << false << 1.0;
    QTest::newRow("light") << "light" << argb(0xFF1C2733) << argb(0xFF6B7885) << true << 15 << true << 0.0;
    QTest::newRow("dark") << "dark" << argb(0xFFF2F5F7) << argb(0xFFA9B4BE) << true << 89 << true << 0.0;
    QTest::newRow("glass without wallpaper is dark")
        << "glass without wallpaper" << argb(0xFFF2F5F7) << argb(0xFFA9B4BE) << true << 89 << true << 0.0;
}

void TestTheme::textStylesAndDecorations()
{
    QFETCH(QString, setting);
    QFETCH(QColor, ink);
    QFETCH(QColor, muted);
    QFETCH(bool, shadow);
    QFETCH(int, shadowAlpha);
    QFETCH(bool, headerGradient);
    QFETCH(qreal, cardBorder);

    ScopedItem item;
    applySetting(item, setting, m_wallpaper);
    VN& vn = *item.vn;

    QCOMPARE(vn.small().color.rgba(), muted.rgba());
    QCOMPARE(vn.small().pixelSize, 13.0);
    QCOMPARE(vn.small().lineHeight, 1.3);
    QCOMPARE(vn.body().color.rgba(), ink.rgba());
    QCOMPARE(vn.body().pixelSize, 15.0);
    QCOMPARE(vn.body().lineHeight, 1.35);
    QCOMPARE(vn.heading().color.rgba(), ink.rgba());
    QCOMPARE(vn.heading().pixelSize, 16.0);
    QCOMPARE(vn.heading().weight, 600);

    const VNCardShadow box = vn.cardShadow();
    QCOMPARE(box.radius, 14.0);
    QCOMPARE(box.hasShadow, shadow);
    if (shadow) {
        QCOMPARE(box.color.alpha(), shadowAlpha);
        QCOMPARE(box.color.rgb(), QColor(Qt::black).rgb());
        QCOMPARE(box.offsetY, 3.0);
        QCOMPARE(box.blurRadius, 12.0);
    }
    QCOMPARE(vn.cardBorderWidth(), cardBorder);

    // In the opaque looks the header runs from brand to brandLight without a line below it; in
    // glass it is one translucent colour with a 1 px line at its foot.
    const VNHeaderDecoration header = vn.headerDecoration();
    QCOMPARE(header.useGradient, headerGradient);
    if (headerGradient) {
        QCOMPARE(header.gradientStart.rgba(), vn.brand().rgba());
        QCOMPARE(header.gradientEnd.rgba(), vn.brandLight().rgba());
        QCOMPARE(header.bottomBorderWidth, 0.0);
    } else {
        QCOMPARE(header.color.rgba(), vn.headerColour().rgba());
        QCOMPARE(header.bottomBorderWidth, 1.0);
        QCOMPARE(header.bottomBorderColor.rgba(), argb(0x4DFFFFFF).rgba());
    }
    QCOMPARE(vn.gradient().start.rgba(), vn.brand().rgba());
    QCOMPARE(vn.gradient().end.rgba(), vn.brandLight().rgba());
    QVERIFY(vn.gradient().horizontal);
}

void TestTheme::withoutScopeBrightnessDecides_data()
{
    QTest::addColumn<bool>("systemDark");
    QTest::addColumn<std::optional<VNTheme>>("platformChoice");
    QTest::addColumn<VNTheme>("expected");
    QTest::newRow("light system") << false << std::optional<VNTheme>() << VNTheme::light;
    QTest::newRow("dark system") << true << std::optional<VNTheme>() << VNTheme::dark;
    // Only a host reads the platform's choice; an item with no scope follows the system.
    QTest::newRow("platform glass does not reach an item without scope")
        << false << std::optional<VNTheme>(VNTheme::glass) << VNTheme::light;
}

void TestTheme::withoutScopeBrightnessDecides()
{
    QFETCH(bool, systemDark);
    QFETCH(std::optional<VNTheme>, platformChoice);
    QFETCH(VNTheme, expected);

    platformBrightness().overrideDark(systemDark);
    platformTheme().set(platformChoice);
    // A wallpaper is known in every row, so a glass theme that reached the item would show in
    // glass() as well as in theme().
    platformWallpaper().set(m_wallpaper);
    QQuickItem lone;
    VN vn(&lone);
    QCOMPARE(vn.theme(), expected);
    QVERIFY(!vn.glass());
    QVERIFY(vn.blur());
    QCOMPARE(vn.ink().rgba(), expected == VNTheme::light ? 0xFF1C2733u : 0xFFF2F5F7u);

    // The system switching changes the item at once.
    QSignalSpy changed(&vn, &VN::changed);
    // The override is turned round, so the expected theme is the other one in each row; one switch
    // gives one notice.
    platformBrightness().overrideDark(!systemDark);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(vn.theme(), systemDark ? VNTheme::light : VNTheme::dark);
}

void TestTheme::nearestScopeFollowsReparentingAndFields()
{
    VNThemeScope light;
    light.setTheme(VNTheme::light);
    VNThemeScope dark;
    dark.setTheme(VNTheme::dark);
    // A dark scope inside the light one: an item below inner has both above it, and the nearer has
    // to win.
    auto* inner = new VNThemeScope(&light);
    inner->setParentItem(&light);
    inner->setTheme(VNTheme::dark);

    QQuickItem item;
    item.setParentItem(&light);
    VN vn(&item);
    QSignalSpy changed(&vn, &VN::changed);
    QCOMPARE(vn.theme(), VNTheme::light);

    // Reparenting, even of an ancestor, makes another scope the nearest.
    item.setParentItem(&dark);
    QCOMPARE(vn.theme(), VNTheme::dark);
    QCOMPARE(changed.count(), 1);
    // item goes below middle, and after that middle is moved: VN has to watch the whole chain of
    // parents, not just its own item's.
    QQuickItem middle;
    middle.setParentItem(&light);
    item.setParentItem(&middle);
    QCOMPARE(vn.theme(), VNTheme::light);
    middle.setParentItem(inner); // the nearest of two nested scopes wins
    QCOMPARE(vn.theme(), VNTheme::dark);
    // One notice for each of the three moves, no more: to dark, back to light through middle, and
    // into inner.
    QCOMPARE(changed.count(), 3);

    // A field set to the value it has notifies nobody.
    inner->setTheme(VNTheme::dark);
    inner->setBlur(true);
    QCOMPARE(changed.count(), 3);

    // glass left unset: decided from theme and wallpaper, and follows the wallpaper.
    inner->setTheme(VNTheme::glass);
    QVERIFY(!vn.glass());
    QCOMPARE(vn.ink().rgba(), 0xFFF2F5F7u);
    platformWallpaper().set(m_wallpaper);
    QVERIFY(vn.glass());
    QVERIFY(vn.frosted());
    QCOMPARE(vn.cardColour().rgba(), 0x26FFFFFFu);

    // A map's glass surface: glass forced, blur off. Translucent, bordered, not frosted.
    inner->setGlass(true);
    // With glass set by hand the wallpaper no longer counts, so clearing it below leaves glass()
    // true. The card's border and missing shadow follow glass(), not frosted().
    inner->setBlur(false);
    platformWallpaper().set(std::nullopt);
    QVERIFY(vn.glass());
    QVERIFY(!vn.frosted());
    QCOMPARE(vn.cardBorderWidth(), 1.0);
    QVERIFY(!vn.cardShadow().hasShadow);

    // Forced off wins over a glass theme with a wallpaper.
    inner->setGlass(false);
    platformWallpaper().set(m_wallpaper);
    QVERIFY(!vn.glass());
    // Back to the derived value: theme is still glass and the wallpaper is set, so glass() is true
    // again at once.
    inner->resetGlass();
    QVERIFY(vn.glass());

    // Out of every scope: the system decides again.
    item.setParentItem(nullptr);
    QCOMPARE(vn.theme(), VNTheme::light);
}

void TestTheme::brandDerivedColours_data()
{
    QTest::addColumn<QColor>("brand");
    QTest::addColumn<QColor>("accent");
    QTest::addColumn<QColor>("brandLight");
    QTest::addColumn<QColor>("linkOnPaper");

    // brandLight: each channel 22 % of the way to 255. linkOnPaper: a light accent (luminance
    // above 0.45) is darkened 45 % toward black, a darker one kept.
    QTest::newRow("navy brand, blue accent kept")
        << argb(0xFF1F3A5F) << argb(0xFF2F80ED) << QColor(80, 101, 130) << argb(0xFF2F80ED);
    // Traced for the navy brand above: 31 + 0.22 * (255 - 31) is 80.3, 58 gives 101.3 and 95 gives
    // 130.2, so 80, 101, 130. Black gives 0.22 * 255 = 56.1 in each channel.
    QTest::newRow("black brand lightens to 56")
        << argb(0xFF000000) << argb(0xFF000000) << QColor(56, 56, 56) << argb(0xFF000000);
    // White has nowhere left to go. Yellow is far above the limit at a luminance of about 0.93:
    // 255 * 0.55 is 140.25, kept as 140.
    QTest::newRow("white stays white, yellow accent darkened")
        << argb(0xFFFFFFFF) << argb(0xFFFFFF00) << QColor(255, 255, 255) << QColor(140, 140, 0);
    // The two greys lie close on either side of 0.45, at 0.445 and 0.456. The second is darkened
    // to 180 * 0.55 = 99.
    QTest::newRow("grey just below the luminance limit is kept")
        << argb(0xFF1F3A5F) << argb(0xFFB2B2B2) << QColor(80, 101, 130) << argb(0xFFB2B2B2);
    QTest::newRow("grey just above the luminance limit is darkened")
        << argb(0xFF1F3A5F) << argb(0xFFB4B4B4) << QColor(80, 101, 130) << QColor(99, 99, 99);
}

void TestTheme::brandDerivedColours()
{
    QFETCH(QColor, brand);
    QFETCH(QColor, accent);
    QFETCH(QColor, brandLight);
    QFETCH(QColor, linkOnPaper);

    const VNBrandColours colours = VNBrandColours::from(brand, accent);
    QCOMPARE(colours.brand.rgba(), brand.rgba());
    QCOMPARE(colours.brandAccent.rgba(), accent.rgba());
    QCOMPARE(colours.brandLight.rgba(), brandLight.rgba());
    QCOMPARE(colours.linkOnPaper.rgba(), linkOnPaper.rgba());
}

void TestTheme::onColour_data()
{
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("expected");
    // The choice follows the fill's luminance; the last two greys pin the limit between 0.445 and
    // 0.456, where linkOnPaper has its own.
    QTest::newRow("white fill takes dark text") << argb(0xFFFFFFFF) << argb(0xFF1C2733);
    QTest::newRow("black fill takes white") << argb(0xFF000000) << argb(0xFFFFFFFF);
    QTest::newRow("navy brand takes white") << argb(0xFF1F3A5F) << argb(0xFFFFFFFF);
    QTest::newRow("yellow takes dark text") << argb(0xFFFFFF00) << argb(0xFF1C2733);
    QTest::newRow("grey at luminance 0.445 takes white") << argb(0xFFB2B2B2) << argb(0xFFFFFFFF);
    QTest::newRow("grey at luminance 0.456 takes dark text") << argb(0xFFB4B4B4) << argb(0xFF1C2733);
}

void TestTheme::onColour()
{
    QFETCH(QColor, fill);
    QFETCH(QColor, expected);
    ScopedItem item;
    QCOMPARE(item.vn->onColour(fill).rgba(), expected.rgba());
}

void TestTheme::buttonColours_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("label");

    // Three cases: an opaque fill takes the label that reads on it, a translucent fill takes the
    // theme's ink, since what lies behind decides how light it looks, and a disabled button drops
    // its fill for fixed colours of the theme.
    QTest::newRow("opaque light fill: dark label")
        << "light" << argb(0xFFFFFF00) << true << argb(0xFFFFFF00) << argb(0xFF1C2733);
    QTest::newRow("opaque dark fill: white label")
        << "dark" << argb(0xFF1F3A5F) << true << argb(0xFF1F3A5F) << argb(0xFFFFFFFF);
    QTest::newRow("opaque fill in glass still reads on the fill")
        << "glass" << argb(0xFFFFFFFF) << true << argb(0xFFFFFFFF) << argb(0xFF1C2733);
    QTest::newRow("translucent fill in light: ink label")
        << "light" << argb(0x80FFFFFF) << true << argb(0x80FFFFFF) << argb(0xFF1C2733);
    // The row that tells the two label rules apart: by its luminance a white fill would ask for
    // the dark label 0xFF1C2733, but being translucent it gets the light ink.
    QTest::newRow("translucent fill in dark: ink label")
        << "dark" << argb(0x80FFFFFF) << true << argb(0x80FFFFFF) << argb(0xFFF2F5F7);
    QTest::newRow("translucent dark fill in glass: white ink, not onColour")
        << "glass" << argb(0x33000000) << true << argb(0x33000000) << argb(0xFFFFFFFF);
    QTest::newRow("disabled in glass") << "glass" << argb(0xFF2F80ED) << false << argb(0x47000000) << argb(0x80FFFFFF);
    QTest::newRow("disabled in light") << "light" << argb(0xFF2F80ED) << false << argb(0xFFCBD3DA) << argb(0x611C2733);
    QTest::newRow("disabled in dark") << "dark" << argb(0xFF2F80ED) << false << argb(0xFF3C3C3C) << argb(0xFF7C858E);
    QTest::newRow("disabled in glass without wallpaper is dark")
        << "glass without wallpaper" << argb(0xFF2F80ED) << false << argb(0xFF3C3C3C) << argb(0xFF7C858E);
}

void TestTheme::buttonColours()
{
    QFETCH(QString, setting);
    QFETCH(QColor, fill);
    QFETCH(bool, enabled);
    QFETCH(QColor, background);
    QFETCH(QColor, label);

    ScopedItem item;
    applySetting(item, setting, m_wallpaper);
    VNButtonStyle style;
    QSignalSpy changed(&style, &VNButtonStyle::changed);
    style.setContext(item.vn->context());
    style.setFill(fill);
    style.setEnabled(enabled);
    QCOMPARE(style.background().rgba(), background.rgba());
    QCOMPARE(style.label().rgba(), label.rgba());
    QVERIFY(changed.count() >= 1);
}

void TestTheme::bannerColours_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("foreground");
    // 12 % of 255 is 30.6, kept as 31 or 0x1F in the alpha byte. In glass the given colour is
    // dropped altogether, for the veil and for the text.
    QTest::newRow("light: 12 % tint, text in the colour")
        << "light" << argb(0xFFC0392B) << argb(0x1FC0392B) << argb(0xFFC0392B);
    QTest::newRow("dark: 12 % tint, text in the colour")
        << "dark" << argb(0xFF2F80ED) << argb(0x1F2F80ED) << argb(0xFF2F80ED);
    QTest::newRow("glass: dark veil, white text")
        << "glass" << argb(0xFFC0392B) << argb(0x47000000) << argb(0xFFFFFFFF);
    QTest::newRow("glass without wallpaper: tint")
        << "glass without wallpaper" << argb(0xFFC0392B) << argb(0x1FC0392B) << argb(0xFFC0392B);
}

void TestTheme::bannerColours()
{
    QFETCH(QString, setting);
    QFETCH(QColor, colour);
    QFETCH(QColor, background);
    QFETCH(QColor, foreground);
    ScopedItem item;
    applySetting(item, setting, m_wallpaper);
    VNBannerStyle style;
    style.setContext(item.vn->context());
    style.setColour(colour);
    QCOMPARE(style.background().rgba(), background.rgba());
    QCOMPARE(style.foreground().rgba(), foreground.rgba());
}

void TestTheme::materialTheme_data()
{
    QTest::addColumn<VNTheme>("theme");
    QTest::addColumn<bool>("glass");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("surface");
    QTest::addColumn<QColor>("onSurface");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("divider");

    // The glass argument says whether glass can be rendered; the theme alone does not settle it.
    // The last row passes the glass theme without it and has to match the dark row.
    QTest::newRow("glass rendered") << VNTheme::glass << true << true << argb(0x26FFFFFF) << argb(0xFFFFFFFF)
                                    << argb(0x00000000) << argb(0x4DFFFFFF);
    QTest::newRow("light") << VNTheme::light << false << false << argb(0xFFFFFFFF) << argb(0xFF1C2733)
                           << argb(0xFFF4F6F8) << argb(0xFFD5DCE2);
    QTest::newRow("dark") << VNTheme::dark << false << true << argb(0xFF343434) << argb(0xFFF2F5F7) << argb(0xFF232323)
                          << argb(0xFF626567);
    QTest::newRow("glass theme without the glass argument is dark")
        << VNTheme::glass << false << true << argb(0xFF343434) << argb(0xFFF2F5F7) << argb(0xFF232323)
        << argb(0xFF626567);
}

void TestTheme::materialTheme()
{
    QFETCH(VNTheme, theme);
    QFETCH(bool, glass);
    QFETCH(bool, dark);
    QFETCH(QColor, surface);
    QFETCH(QColor, onSurface);
    QFETCH(QColor, background);
    QFETCH(QColor, divider);

    ScopedItem item;
    const VNMaterialTheme m = item.vn->materialThemeFor(theme, glass);
    QCOMPARE(m.dark, dark);
    QCOMPARE(m.surface.rgba(), surface.rgba());
    QCOMPARE(m.onSurface.rgba(), onSurface.rgba());
    QCOMPARE(m.background.rgba(), background.rgba());
    QCOMPARE(m.divider.rgba(), divider.rgba());
    const QRgb brand = Brand::current().brandColour().rgba();
    QCOMPARE(m.primary.rgba(), brand);
    QCOMPARE(m.secondary.rgba(), brand);
    QCOMPARE(m.cursor.rgba(), brand);
    QCOMPARE(m.error.rgba(), 0xFFC0392Bu);
    QCOMPARE(m.onPrimary.rgba(), 0xFFFFFFFFu);
    QCOMPARE(m.onSecondary.rgba(), 0xFFFFFFFFu);
    QCOMPARE(m.onError.rgba(), 0xFFFFFFFFu);
    QVERIFY(m.lightStatusBarIcons);
}

void TestTheme::hostWallpaperDecision_data()
{
    // In every row: theme is the platform's choice or else the system's; glass needs the glass
    // theme and a known wallpaper; a host lays the wallpaper if glass is on, it may and nobody
    // above has; painted is true if glass is on and this host or one above laid it.
    QTest::addColumn<std::optional<VNTheme>>("platformChoice");
    QTest::addColumn<bool>("systemDark");
    QTest::addColumn<bool>("wallpaperKnown");
    QTest::addColumn<bool>("hostMay");
    QTest::addColumn<bool>("enclosingPainted");
    QTest::addColumn<VNTheme>("theme");
    QTest::addColumn<bool>("glass");
    QTest::addColumn<bool>("lays");
    QTest::addColumn<bool>("painted");

    using T = std::optional<VNTheme>;
    QTest::newRow("no platform theme, light system")
        << T() << false << true << true << false << VNTheme::light << false << false << false;
    QTest::newRow("no platform theme, dark system")
        << T() << true << true << true << false << VNTheme::dark << false << false << false;
    QTest::newRow("platform light wins over a dark system")
        << T(VNTheme::light) << true << true << true << false << VNTheme::light << false << false << false;
    QTest::newRow("glass with wallpaper: a screen lays it")
        << T(VNTheme::glass) << false << true << true << false << VNTheme::glass << true << true << true;
    QTest::newRow("glass with wallpaper: a sheet host never lays it")
        << T(VNTheme::glass) << false << true << false << false << VNTheme::glass << true << false << false;
    QTest::newRow("nested screen host: painted above, not again")
        << T(VNTheme::glass) << false << true << true << true << VNTheme::glass << true << false << true;
    // The sheet lays nothing itself but passes on that the wallpaper is there, so hosts further in
    // do not lay it a second time.
    QTest::newRow("sheet inside a painted screen keeps painted")
        << T(VNTheme::glass) << false << true << false << true << VNTheme::glass << true << false << true;
    QTest::newRow("glass without wallpaper renders dark, lays nothing")
        << T(VNTheme::glass) << false << false << true << false << VNTheme::glass << false << false << false;
    QTest::newRow("dark with a wallpaper lays nothing")
        << T(VNTheme::dark) << false << true << true << false << VNTheme::dark << false << false << false;
    QTest::newRow("a stale painted flag without glass is dropped")
        << T(VNTheme::dark) << false << true << true << true << VNTheme::dark << false << false << false;
}

void TestTheme::hostWallpaperDecision()
{
    QFETCH(std::optional<VNTheme>, platformChoice);
    QFETCH(bool, systemDark);
    QFETCH(bool, wallpaperKnown);
    QFETCH(bool, hostMay);
    QFETCH(bool, enclosingPainted);
    QFETCH(VNTheme, theme);
    QFETCH(bool, glass);
    QFETCH(bool, lays);
    QFETCH(bool, painted);

    // The rule as a plain function first, so a failure here points at the rule and one further
    // down at how the item gathers its inputs.
    const VNHostDecision d = decideThemeHost(platformChoice, systemDark, wallpaperKnown, hostMay, enclosingPainted);
    QCOMPARE(d.theme, theme);
    QCOMPARE(d.glassRenderable, glass);
    QCOMPARE(d.laysWallpaper, lays);
    QCOMPARE(d.wallpaperPainted, painted);

    // The host item reaches the same decision from the live values and its enclosing scope.
    platformTheme().set(platformChoice);
    platformBrightness().overrideDark(systemDark);
    platformWallpaper().set(wallpaperKnown ? std::optional<QString>(m_wallpaper) : std::nullopt);
    // The enclosing scope is glass in every row, yet the host ends up light or dark where the
    // platform or system says so: it takes the painted flag from the scope, not the theme.
    VNThemeScope outer;
    outer.setTheme(VNTheme::glass);
    outer.setWallpaperPainted(enclosingPainted);
    VNThemeHostItem host;
    host.setParentItem(&outer);
    host.setWallpaper(hostMay);
    QCOMPARE(host.decision(), d);
}

void TestTheme::pinnedActionsBorder_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QList<qreal>>("contentHeights");
    QTest::addColumn<qreal>("viewport");
    QTest::addColumn<bool>("overflowing");
    QTest::addColumn<int>("flagChanges");

    QTest::newRow("fits: no line") << "light" << QList<qreal>{120} << 300.0 << false << 0;
    QTest::newRow("exactly fits: no line") << "light" << QList<qreal>{300} << 300.0 << false << 0;
    // 0.3 px over the space still counts as fitting, so rounding in the layout does not make the
    // line come and go.
    QTest::newRow("a fraction over is layout noise") << "light" << QList<qreal>{300.3} << 300.0 << false << 0;
    QTest::newRow("taller than its space: line") << "dark" << QList<qreal>{480} << 300.0 << true << 1;
    QTest::newRow("grows then fits again: line goes") << "glass" << QList<qreal>{120, 480, 200} << 300.0 << false << 2;
    QTest::newRow("stays over while growing: one change")
        << "light" << QList<qreal>{400, 500, 600} << 300.0 << true << 1;
}

void TestTheme::pinnedActionsBorder()
{
    QFETCH(QString, setting);
    QFETCH(QList<qreal>, contentHeights);
    QFETCH(qreal, viewport);
    QFETCH(bool, overflowing);
    QFETCH(int, flagChanges);

    ScopedItem item;
    applySetting(item, setting, m_wallpaper);
    PinnedActionsSheetState state;
    state.setContext(item.vn->context());
    state.setViewportExtent(viewport);
    QSignalSpy flag(&state, &PinnedActionsSheetState::overflowingChanged);
    for (qreal h : contentHeights)
        state.setContentExtent(h);
    QCOMPARE(state.overflowing(), overflowing);
    QCOMPARE(flag.count(), flagChanges);
    // Without overflow the colour is transparent; the view can keep the line in place and nothing
    // moves when it shows.
    QCOMPARE(state.borderColour().rgba(), overflowing ? item.vn->border().rgba() : QColor(Qt::transparent).rgba());
}

void TestTheme::blurSmoothsAnEdge_data()
{
    QTest::addColumn<double>("sigma");
    QTest::newRow("sigma 5 (a quarter-size snapshot of sigma 20)") << 5.0;
    QTest::newRow("sigma 2") << 2.0;
    QTest::newRow("sigma 0 leaves the image") << 0.0;
}

void TestTheme::blurSmoothsAnEdge()
{
    QFETCH(double, sigma);
    QImage image(60, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    // Black on the left, white from x = 30 on; the edge lies between pixels 29 and 30, with 30 px
    // on either side, twice the reach of the widest blur tested.
    for (int y = 0; y < 10; ++y)
        for (int x = 30; x < 60; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
    const QImage blurred = vnBlurImage(image, sigma);
    QCOMPARE(blurred.size(), image.size());
    // Sigma 0 must give the hard edge back; the checks of a ramp below would fail on it.
    if (sigma == 0) {
        QCOMPARE(blurred.pixel(29, 5), qRgb(0, 0, 0));
        QCOMPARE(blurred.pixel(30, 5), qRgb(255, 255, 255));
        return;
    }
    // Far from the edge nothing moves; at the edge the two sides meet halfway; the ramp is
    // monotonic and as wide as the blur.
    QCOMPARE(qRed(blurred.pixel(0, 5)), 0);
    // The last pixels keep their full value, so the blur may not mix in transparency or black from
    // beyond the image border.
    QCOMPARE(qRed(blurred.pixel(59, 5)), 255);
    const int left = qRed(blurred.pixel(29, 5));
    const int right = qRed(blurred.pixel(30, 5));
    QVERIFY2(std::abs((left + right) - 255) <= 12, qPrintable(QStringLiteral("%1 + %2").arg(left).arg(right)));
    // An unblurred edge would also pass the sum, as 0 + 255; this asks that both sides have really
    // moved.
    QVERIFY(left > 60 && right < 195);
    for (int x = 1; x < 60; ++x)
        QVERIFY(qRed(blurred.pixel(x, 5)) >= qRed(blurred.pixel(x - 1, 5)));
    // At sigma 5 the reach is 15: pixel 14 must still be nearly black and pixel 24 must already
    // have some light. At sigma 2 the reach is 6, and the pixels are 23 and 27.
    const int reach = static_cast<int>(std::ceil(3 * sigma));
    QVERIFY(qRed(blurred.pixel(30 - reach - 1, 5)) <= 3);
    QVERIFY(qRed(blurred.pixel(29 - reach / 3, 5)) > 3);
    // A flat image stays flat, alpha included.
    QImage flat(20, 20, QImage::Format_ARGB32_Premultiplied);
    flat.fill(QColor::fromRgba(0x80402010));
    const QImage flatBlurred = vnBlurImage(flat, sigma);
    QCOMPARE(flatBlurred.pixel(10, 10), flat.pixel(10, 10));
    QCOMPARE(flatBlurred.pixel(0, 0), flat.pixel(0, 0));
}

void TestTheme::aStretchedShadowIsTheWholeBoxBlurred_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<qreal>("radius");
    QTest::addColumn<qreal>("blurRadius");
    QTest::addColumn<qreal>("offsetY");
    QTest::newRow("a card") << QSizeF(420, 260) << 16.0 << 24.0 << 4.0;
    // The image is rounded up to whole pixels, 301 by 212, while the box inside keeps its
    // fractions, so its far edges are soft before the blur.
    QTest::newRow("fractional width and height") << QSizeF(300.4, 211.7) << 12.0 << 18.0 << 2.0;
    QTest::newRow("a shadow cast upwards") << QSizeF(260, 240) << 10.0 << 12.0 << -3.0;
    QTest::newRow("square corners, no offset") << QSizeF(200, 150) << 0.0 << 8.0 << 0.0;
    QTest::newRow("no blur") << QSizeF(120, 90) << 8.0 << 0.0 << 0.0;
    QTest::newRow("as small as its corners") << QSizeF(187, 188) << 16.0 << 20.0 << 4.0;
    QTest::newRow("smaller than its corners") << QSizeF(186, 120) << 16.0 << 20.0 << 4.0;
    // A card of one short line: stretched along its width only.
    QTest::newRow("wide and shorter than its corners") << QSizeF(520.5, 120.3) << 16.0 << 20.0 << 4.0;
    QTest::newRow("tall and narrower than its corners") << QSizeF(110, 480) << 16.0 << 20.0 << -3.0;
}

void TestTheme::aStretchedShadowIsTheWholeBoxBlurred()
{
    QFETCH(QSizeF, size);
    QFETCH(qreal, radius);
    QFETCH(qreal, blurRadius);
    QFETCH(qreal, offsetY);
    const QColor colour = QColor::fromRgba(0x52101820);
    // The slow reference: the box is drawn at full size and blurred as a whole. shadowImage() has
    // to give the very same image, however it puts it together.
    const auto wholeBlur = [&](QSizeF box) {
        const double sigma = VNBoxShadow::sigmaForBlurRadius(blurRadius);
        // The box is drawn three sigmas in from each side, where a Gaussian has all but faded, so
        // the image has room for the blur. The offset moves the box and leaves the image's size
        // alone.
        const qreal margin = std::ceil(3 * sigma);
        QImage mask(QSize(int(std::ceil(box.width())), int(std::ceil(box.height()))), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(margin, margin + offsetY, box.width() - 2 * margin, box.height() - 2 * margin), radius,
                          radius);
        p.end();
        return vnBlurImage(mask, sigma);
    };
    const QImage expected = wholeBlur(size);
    QCOMPARE(VNBoxShadow::shadowImage(size, colour, radius, blurRadius, offsetY), expected);
    // Corners kept from an earlier size, as an item keeps them across a resize.
    VNBoxShadow::Corners corners;
    // The first call is handed empty corners at a larger size and the second gets the same object
    // at the tested one. Both must equal a full blur of their own size, so what is kept must not
    // carry the larger size over.
    const QSizeF larger(size.width() + 137, size.height() + 61);
    QCOMPARE(VNBoxShadow::shadowImage(larger, colour, radius, blurRadius, offsetY, &corners), wholeBlur(larger));
    QCOMPARE(VNBoxShadow::shadowImage(size, colour, radius, blurRadius, offsetY, &corners), expected);
}

void TestTheme::brandLogosAreResources()
{
    for (const Brand& brand : Brand::all()) {
        const QString url = brand.logoUrl();
        QCOMPARE(url, QStringLiteral("qrc:/assets/brands/") + brand.key() + QStringLiteral("_logo.png"));
        // mid(3) drops qrc and leaves the resource path from the colon on, which QImage can open;
        // it does not take a qrc URL.
        QImage logo(url.mid(3)); // ":/assets/..."
        QVERIFY2(!logo.isNull(), qPrintable(url));
        QCOMPARE(logo.size(), QSize(512, 512));
        QVERIFY(logo.hasAlphaChannel());
        QCOMPARE(qAlpha(logo.pixel(0, 0)), 0);
        // The mark is in the brand's colour.
        const QColor centreLeft = logo.pixelColor(60, 256);
        // The sample is on the middle row, 60 px in from the left. Hue says little about a near
        // grey, so brands with a saturation below 40 pass without the comparison; the others may
        // be 12 degrees off.
        const QColor brandColour = brand.brandColour();
        QVERIFY2(std::abs(centreLeft.hue() - brandColour.hue()) <= 12 || brandColour.saturation() < 40,
                 qPrintable(brand.key()));
    }
}

void TestTheme::aHiddenShadowHoldsNoImage_data()
{
    QTest::addColumn<QString>("hidden");
    QTest::newRow("the shadow") << QStringLiteral("shadow");
    // Hiding the card hides the shadow through its parent, so this row tests visibility that is
    // inherited.
    QTest::newRow("its card") << QStringLiteral("card");
}

void TestTheme::aHiddenShadowHoldsNoImage()
{
    QFETCH(QString, hidden);
    testing::QmlHarness harness(QSize(200, 200));
    QVERIFY(harness.loadInline(R"(
import QtQuick
import Vantorel.Theme
Rectangle {
    color: "white"
    Item {
        objectName: "card"
        anchors.fill: parent
        VNBoxShadow {
            objectName: "shadow"
            anchors.fill: parent
            anchors.margins: 20
            color: "black"
            radius: 8
            blurRadius: 12
        }
    }
}
)"));
    auto* shadow = qobject_cast<VNBoxShadow*>(harness.find(QStringLiteral("shadow")));
    auto* toHide = qobject_cast<QQuickItem*>(harness.find(hidden));
    QVERIFY(shadow && toHide);
    // paintNode is Qt's private pointer to what the item keeps in the scene graph; null means that
    // it holds no image there. It changes when a frame is synchronised, hence a frame is awaited
    // before each look at it.
    const auto paintNode = [shadow] { return QQuickItemPrivate::get(shadow)->paintNode; };
    // The shadow item lies 20 px in from each side of the 200 px window, so its centre is at 100,
    // 100: black with it, white without.
    const auto centreIsDark = [&harness] { return qGray(harness.grab().pixel(100, 100)) < 128; };
    QVERIFY(harness.waitForFrame());
    QVERIFY(paintNode());
    QVERIFY(centreIsDark());

    toHide->setVisible(false);
    QVERIFY(harness.waitForFrame());
    QVERIFY(!paintNode());
    QVERIFY(!centreIsDark());
    // Still asked to paint while hidden, it asks the scene graph for nothing.
    shadow->setProperty("color", QColor(Qt::darkBlue));
    QVERIFY(harness.waitForFrame());
    QVERIFY(!paintNode());

    toHide->setVisible(true);
    QVERIFY(harness.waitForFrame());
    QVERIFY(paintNode());
    // The colour set while hidden must be the one drawn now: dark blue has 128 in blue and 0 in
    // red, where the old black would have them equal.
    const QColor centre = harness.grab().pixelColor(100, 100);
    QVERIFY2(centre.blue() > centre.red() + 40, qPrintable(centre.name()));
}

void TestTheme::nestedHostsLayTheWallpaperOnce()
{
    platformTheme().set(VNTheme::glass);
    platformWallpaper().set(m_wallpaper);
    testing::QmlHarness harness;
    QVERIFY(harness.loadInline(R"(
import QtQuick
import Vantorel.Theme
VNThemeHost {
    objectName: "outer"
    VNThemeHost {
        objectName: "inner"
        Rectangle {
            objectName: "page"
            property int edits: 0
            color: VN.surface
        }
    }
}
)"));
    auto* root = qobject_cast<QQuickItem*>(harness.root());
    auto* outer = qobject_cast<VNThemeHostItem*>(harness.root());
    auto* inner = qobject_cast<VNThemeHostItem*>(harness.find(QStringLiteral("inner")));
    auto* page = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("page")));
    QVERIFY(outer && inner && page);
    QVERIFY(outer->laysWallpaper());
    QVERIFY(!inner->laysWallpaper());
    QVERIFY(inner->wallpaperPainted());
    // One visible wallpaper in the whole tree, though both hosts are in glass. The inner one has
    // wallpaperPainted() set without laying it.
    QCOMPARE(countNamed(root, QStringLiteral("vn-wallpaper")), 1);
    QCOMPARE(page->property("color").value<QColor>().rgba(), 0x00000000u);
    QVERIFY(harness.waitForFrame());
    // The wallpaper is on screen: the red half, darkened by the top of the veil.
    const QColor top = harness.grab().pixelColor(20, 5);
    // Red starts at 220; under black at 20 % it is 176 and blue falls from 30 to 24. The limits of
    // 150 and 60 leave room for the scaling of the image.
    QVERIFY2(top.red() > 150 && top.blue() < 60, qPrintable(top.name()));

    // The wallpaper goes and comes back: the content is the same item with the same state.
    page->setProperty("edits", 3);
    platformWallpaper().set(std::nullopt);
    QVERIFY(!outer->laysWallpaper());
    // Checked without waiting for a frame: the change goes through the bindings within the call to
    // set().
    QCOMPARE(countNamed(root, QStringLiteral("vn-wallpaper")), 0);
    QCOMPARE(page->property("color").value<QColor>().rgba(), 0xFF232323u); // glass without wallpaper: dark
    platformWallpaper().set(m_wallpaper);
    QCOMPARE(qobject_cast<QQuickItem*>(harness.find(QStringLiteral("page"))), page);
    // edits is state that lives in the item alone: if the host rebuilt its content on a change of
    // wallpaper, the new page would start at 0.
    QCOMPARE(page->property("edits").toInt(), 3);
    QCOMPARE(countNamed(root, QStringLiteral("vn-wallpaper")), 1);

    // A theme reported by the platform restyles the open screen at once.
    platformTheme().set(VNTheme::light);
    QCOMPARE(page->property("color").value<QColor>().rgba(), 0xFFF4F6F8u);
    QCOMPARE(countNamed(root, QStringLiteral("vn-wallpaper")), 0);
    harness.saveScreenshot(QStringLiteral("theme-nested-hosts-light"));
}

void TestTheme::pointerDownCountsAsActivityWithoutTakingIt_data()
{
    QTest::addColumn<QByteArray>("qml");
    // The control takes the top left 100 by 100 of a window of 300 by 300, so one test can click
    // on it and beside it.
    const QByteArray control = R"(
        Item {
            MouseArea {
                objectName: "control"
                property int clicks: 0
                x: 0; y: 0; width: 100; height: 100
                onClicked: clicks++
            }
        })";
    QTest::newRow("one host") << QByteArray("import QtQuick\nimport Vantorel.Theme\nVNThemeHost {") + control + "}";
    // A press passes both hosts on its way down; it is still one touch.
    QTest::newRow("nested hosts") << QByteArray("import QtQuick\nimport Vantorel.Theme\nVNThemeHost { VNThemeHost {")
            + control + "} }";
}

void TestTheme::pointerDownCountsAsActivityWithoutTakingIt()
{
    QFETCH(QByteArray, qml);
    int touches = 0;
    // The reporter holds a reference to the local count, so it is taken off again at the end;
    // init() does so for the next row if a check returns early.
    ThemedActivity::setReporter([&touches] { ++touches; });
    testing::QmlHarness harness(QSize(300, 300));
    QVERIFY(harness.loadInline(qml));
    QObject* control = harness.find(QStringLiteral("control"));
    QVERIFY(control);
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(control->property("clicks").toInt(), 1); // the control still got its click
    // One press, one report, also with two hosts: the press reaches both on its way down, and
    // counting it twice would fail here.
    QCOMPARE(touches, 1);
    // Beside the control nothing in the document handles the press, yet it counts as activity, and
    // the click count stays at 1.
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(250, 250));
    QCOMPARE(touches, 2);
    QCOMPARE(control->property("clicks").toInt(), 1);
    ThemedActivity::setReporter({});
}

void TestTheme::frostBlursTheWallpaperOffscreen()
{
    platformTheme().set(VNTheme::glass);
    platformWallpaper().set(m_wallpaper);
    testing::QmlHarness harness;
    QVERIFY(harness.loadInline(R"(
import QtQuick
import Vantorel.Theme
VNThemeHost {
    Item {
        VNCard {
            objectName: "card"
            x: 100; y: 300; width: 200; height: 160
            Item {}
        }
        VNThemeScope {
            objectName: "mapScope"
            theme: VNTheme.glass; glass: true; blur: false
            x: 100; y: 560; width: 200; height: 100
            VNCard { objectName: "mapCard"; Item {} }
        }
    }
}
)"));
    auto* root = qobject_cast<QQuickItem*>(harness.root());
    // Both cards contain an item called vn-frost-blur, so the search starts inside the card that
    // is meant.
    auto* cardBlur = qobject_cast<VNBackdropBlur*>(
        findItem(findItem(root, QStringLiteral("card")), QStringLiteral("vn-frost-blur")));
    auto* mapBlur = qobject_cast<VNBackdropBlur*>(
        findItem(findItem(root, QStringLiteral("mapCard")), QStringLiteral("vn-frost-blur")));
    QVERIFY(cardBlur && mapBlur);
    QVERIFY(cardBlur->active());
    QVERIFY(!mapBlur->active()); // inside a map's glass scope cards do not blur
    // active() is decided at once, while ready() comes later, when there is a blurred snapshot to
    // draw. A grab before that could show the card without its frost.
    QVERIFY(QTest::qWaitFor([&] { return cardBlur->ready(); }, 3000));
    QVERIFY(harness.waitForFrame());
    const QImage frame = harness.grab();
    harness.saveScreenshot(QStringLiteral("theme-glass-frost"));

    // Across the wallpaper's red/blue edge (x = 210 once the image covers the 420-wide
    // window): sharp outside the card, mixed under it.
    auto contrast = [&](int y) {
        const QColor a = frame.pixelColor(204, y);
        const QColor b = frame.pixelColor(216, y);
        return std::abs(a.red() - b.red()) + std::abs(a.blue() - b.blue());
    };
    // The three rows lie above the cards (200), inside the frosted card (300 to 460) and inside
    // the map card (560 to 660). Unveiled, red and blue differ by 190 each across the edge, 380 in
    // all; the scrim and the card's white lower that, hence limits of 250 and 200.
    const int sharp = contrast(200);
    const int frosted = contrast(380);
    const int mapCard = contrast(610);
    QVERIFY2(sharp > 250, qPrintable(QString::number(sharp)));
    QVERIFY2(frosted < sharp / 3, qPrintable(QStringLiteral("%1 vs %2").arg(frosted).arg(sharp)));
    QVERIFY2(mapCard > 200, qPrintable(QString::number(mapCard)));
}

void TestTheme::aSnapshotInFlightIsFollowedNotDropped()
{
    // The scene graph's thread renders a snapshot and then posts to it: a resize while it is in
    // flight must not drop it for a new one, but take the new one after it.
    testing::QmlHarness harness(QSize(400, 300));
    QVERIFY(harness.loadInline("import QtQuick\nRectangle { color: \"teal\"; width: 400; height: 300 }\n"));
    auto* backdrop = qobject_cast<QQuickItem*>(harness.root());
    QVERIFY(backdrop);
    BlurredBackdrop* snapshot = BlurredBackdrop::of(backdrop, 8);
    QSignalSpy updated(snapshot, &BlurredBackdrop::updated);
    // Adding a user queues the first grab; removeUser() at the end is its counterpart.
    snapshot->addUser();
    // The queued grab runs: the snapshot is now waiting for a frame.
    QCoreApplication::sendPostedEvents(snapshot, QEvent::MetaCall);
    QCOMPARE(updated.size(), 0);
    backdrop->setWidth(200);
    // Delivers what is queued for this one object without running the event loop, so the resize is
    // handled while the first snapshot is still waiting for its frame.
    QCoreApplication::sendPostedEvents(snapshot, QEvent::MetaCall);
    // Two updates are due: the snapshot that was in flight and, after it, the one for the new
    // width. With the first dropped the count would stop at 1.
    QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 2, 5000);
    // Snapshots are a quarter of the size: 200 / 4 is 50, while the width before the resize would
    // give 100.
    QCOMPARE(snapshot->image().width(), 50);
    snapshot->removeUser();
}

void TestTheme::sheetBorderFollowsOverflow()
{
    testing::QmlHarness harness(QSize(400, 800));
    // The sheet's content has a height that the test changes from outside, through
    // nav.contentHeight, so one open sheet can go from fitting to overflowing and back.
    QVERIFY(harness.loadInline(R"(
import QtQuick
import Vantorel.Navigation
import Vantorel.Theme
Navigator {
    id: nav
    property real contentHeight: 100
    property var sheetRoute: null
    function open() { sheetRoute = homeItem.VN.showVNSheet(content, actions) }
    property Item homeItem: null
    property Component content: Rectangle { implicitHeight: nav.contentHeight; color: "orange" }
    property Component actions: Rectangle { implicitHeight: 48; color: "grey" }
    home: VNThemeHost { Item { Component.onCompleted: nav.homeItem = this } }
}
)"));
    QObject* nav = harness.root();
    QVERIFY(QTest::qWaitFor([&] { return nav->property("homeItem").value<QQuickItem*>() != nullptr; }, 1000));
    QMetaObject::invokeMethod(nav, "open");
    auto* route = nav->property("sheetRoute").value<Route*>();
    QVERIFY(route);
    QVERIFY(QTest::qWaitFor([&] { return route->content() != nullptr; }, 2000));
    // The sheet brings a theme host of its own with the wallpaper switched off, so it does not lay
    // one over the screen below.
    auto* sheetHost = qobject_cast<VNThemeHostItem*>(route->content());
    QVERIFY(sheetHost);
    QVERIFY(!sheetHost->wallpaper());

    auto* border = findItem(route->content(), QStringLiteral("vn-sheet-actions-border"));
    auto* body = findItem(route->content(), QStringLiteral("vn-pinned-actions-sheet"));
    auto* handle = findItem(route->content(), QStringLiteral("vn-sheet-drag-handle"));
    QVERIFY(border && body && handle);
    QCOMPARE(handle->size(), QSizeF(32, 4));
    auto borderColour = [&] { return border->property("color").value<QColor>().rgba(); };
    QVERIFY(harness.waitForFrame());
    QCOMPARE(borderColour(), QColor(Qt::transparent).rgba());
    QVERIFY(!body->property("overflowing").toBool());

    nav->setProperty("contentHeight", 2000); // far taller than 9/16 of the window
    QVERIFY(QTest::qWaitFor([&] { return body->property("overflowing").toBool(); }, 1000));
    QCOMPARE(borderColour(), 0xFFD5DCE2u); // the light border
    // The sheet stops at 9/16 of the window, 450 of 800 px, so content of 2000 px cannot fit.
    QVERIFY(body->height() <= 800 * 9 / 16.0);
    QVERIFY(harness.waitForFrame());
    harness.saveScreenshot(QStringLiteral("theme-sheet-overflowing"));

    nav->setProperty("contentHeight", 150);
    QVERIFY(QTest::qWaitFor([&] { return !body->property("overflowing").toBool(); }, 1000));
    QCOMPARE(borderColour(), QColor(Qt::transparent).rgba());

    QVERIFY(route->pop(QStringLiteral("chosen")));
    QCOMPARE(route->resultValue(), QVariant(QStringLiteral("chosen")));
}

void TestTheme::textButtonsReadInEveryTheme_data()
{
    QTest::addColumn<QString>("setting");
    QTest::newRow("light") << "light";
    QTest::newRow("dark") << "dark";
    QTest::newRow("glass") << "glass";
}

// Each form of the compact button reads on its card, and in a host's ink on a dark frame; the
// filled one in the label colour of its fill. A click reaches it.
void TestTheme::textButtonsReadInEveryTheme()
{
    QFETCH(QString, setting);
    // A name other than light and dark means glass. init() has cleared the wallpaper, so the glass
    // row alone has one.
    platformTheme().set(setting == "light" ? VNTheme::light : setting == "dark" ? VNTheme::dark : VNTheme::glass);
    if (setting == "glass")
        platformWallpaper().set(m_wallpaper);
    testing::QmlHarness harness(QSize(420, 320));
    QVERIFY(harness.loadInline(R"(
import QtQuick
import Vantorel.Theme
VNThemeHost {
    property int saves: 0
    Item {
    Rectangle {
        width: parent.width; height: 240
        color: VN.cardColour
        Column {
            x: 16; y: 8; spacing: 4
            VNTextButton { objectName: "flat"; text: "Cancel" }
            VNTextButton { objectName: "outlined"; outlined: true; text: "Reset"; iconName: "restart_alt"; trailingIconName: "arrow_drop_down" }
            VNTextButton { objectName: "filled"; filled: true; text: "Save"; onClicked: saves++ }
            VNTextButton { objectName: "checked"; checkable: true; checked: true; text: "Navigator" }
        }
    }
    Rectangle {
        y: 240; width: parent.width; height: 80
        color: "#20262D"
        VNTextButton { objectName: "on-frame"; x: 16; y: 18; ink: "white"; outlined: true; iconName: "zoom_in"; text: "Zoom in" }
    }
    }
}
)"));
    QVERIFY(harness.waitForFrame());
    // The last two fields are empty: no text may be cut short and no item is left out of the
    // check. The setting is passed as the name the findings carry.
    const QStringList found = testing::ScreenCheck(harness.window(), {QStringLiteral("text buttons"), {}, {}}).findings(setting);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    auto* filled = harness.findInWindow(QStringLiteral("filled"));
    // The label has to follow from the fill the button really has, so the rule is applied to that
    // fill instead of to a fixed colour.
    QCOMPARE(filled->property("label").value<QColor>(), vnOnColour(filled->property("fill").value<QColor>()));
    QVERIFY(harness.tap(QStringLiteral("filled")));
    QCOMPARE(harness.root()->property("saves").toInt(), 1);
}

void TestTheme::smokeEveryBlockInEveryTheme_data()
{
    QTest::addColumn<QString>("setting");
    QTest::newRow("light") << "light";
    QTest::newRow("dark") << "dark";
    QTest::newRow("glass") << "glass";
    // The value has no spaces because it becomes part of the screenshot names. It is neither
    // light, dark nor glass, so the theme is set to glass and the wallpaper stays empty.
    QTest::newRow("glass without wallpaper") << "glass-no-wallpaper";
}

void TestTheme::smokeEveryBlockInEveryTheme()
{
    QFETCH(QString, setting);
    platformTheme().set(setting == "light" ? VNTheme::light : setting == "dark" ? VNTheme::dark : VNTheme::glass);
    if (setting == "glass")
        platformWallpaper().set(m_wallpaper);

    testing::QmlHarness harness(QSize(420, 760));
    QVERIFY(harness.loadInline(R"(
import QtQuick
import Vantorel.Navigation
import Vantorel.Theme
Navigator {
    id: nav
    property Item screen: null
    property var sheet: null
    property var dialog: null
    function openSheet() { sheet = screen.VN.showVNSheet(sheetContent, sheetActions) }
    function openDialog() { dialog = screen.VN.showVNDialog(dialogContent) }

    property Component sheetContent: Column {
        spacing: 8
        Repeater {
            model: 3
            VNCard { width: parent.width - 32; x: 16; Text { text: "Option " + (index + 1); color: VN.ink; font.pixelSize: VN.body.pixelSize } }
        }
    }
    property Component sheetActions: VNButton { text: "Done" }
    property Component dialogContent: VNCard {
        implicitWidth: 300
        Column {
            spacing: 12
            Text { text: "Log out?"; color: VN.ink; font.pixelSize: VN.heading.pixelSize; font.weight: VN.heading.weight }
            Text { text: "Two pre-starts are waiting to upload."; color: VN.muted; font.pixelSize: VN.small.pixelSize; width: 260; wrapMode: Text.Wrap }
            VNButton { width: 268; text: "Log out"; colour: "#C0392B" }
        }
    }

    home: VNThemeHost {
        Rectangle {
            color: VN.surface
            Component.onCompleted: nav.screen = this
            Column {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 14
                Rectangle {
                    width: parent.width; height: 56
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: VN.headerDecoration.useGradient ? VN.gradient.start : VN.headerColour }
                        GradientStop { position: 1; color: VN.headerDecoration.useGradient ? VN.gradient.end : VN.headerColour }
                    }
                    Text { anchors.centerIn: parent; text: "Home"; color: "white"; font.pixelSize: VN.heading.pixelSize }
                }
                VNCard {
                    width: parent.width
                    tappable: true
                    Column {
                        spacing: 6
                        Text { text: "Live Map"; color: VN.ink; font.pixelSize: VN.heading.pixelSize; font.weight: VN.heading.weight }
                        Text { text: "Where every asset is now"; color: VN.muted; font.pixelSize: VN.small.pixelSize }
                    }
                }
                VNBanner { width: parent.width; text: "3 pre-starts are waiting to upload"; colour: "#C0392B" }
                VNButton { width: parent.width; text: "Start a pre-start" }
                VNButton { width: parent.width; text: "Unavailable"; enabled: false }
                VNButton { width: parent.width; text: "Light fill"; colour: "#F4F6F8" }
            }
        }
    }
}
)"));
    QObject* nav = harness.root();
    // openSheet() and openDialog() both go through screen, so nothing can be opened before the
    // home page has set it.
    QVERIFY(QTest::qWaitFor([&] { return nav->property("screen").value<QQuickItem*>() != nullptr; }, 1000));
    QVERIFY(harness.waitForFrame());
    harness.saveScreenshot(QStringLiteral("theme-") + setting + QStringLiteral("-screen"));
    // A banner shows the sentence it is given as it is, markup included.
    QQuickItem* bannerText = findItem(nav->property("screen").value<QQuickItem*>(), QStringLiteral("vn-banner-text"));
    QVERIFY(bannerText);
    QCOMPARE(bannerText->property("textFormat").toInt(), int(Qt::PlainText));

    QMetaObject::invokeMethod(nav, "openSheet");
    auto* sheet = nav->property("sheet").value<Route*>();
    QVERIFY(sheet);
    QVERIFY(QTest::qWaitFor([&] { return sheet->content() != nullptr; }, 2000));
    // A sheet never lays its own wallpaper; in glass it blurs the screen beneath it.
    QCOMPARE(countNamed(sheet->content(), QStringLiteral("vn-wallpaper")), 0);
    // The blur item is there in each setting; active() tells whether it does anything, and that is
    // in glass with a wallpaper alone.
    auto* sheetBlur = qobject_cast<VNBackdropBlur*>(findItem(sheet->content(), QStringLiteral("vn-frost-blur")));
    QVERIFY(sheetBlur);
    QCOMPARE(sheetBlur->active(), setting == "glass");
    // The surface takes the card colour of the theme in force (after its 200 ms fade).
    const QRgb expectedFill = setting == "glass" ? 0x26FFFFFFu : setting == "light" ? 0xFFFFFFFFu : 0xFF343434u;
    QObject* fill = findItem(sheet->content(), QStringLiteral("vn-sheet-fill"));
    QVERIFY(fill);
    QTRY_COMPARE_WITH_TIMEOUT(fill->property("color").value<QColor>().rgba(), expectedFill, 2000);
    // The handle has the muted colour of the theme in force, the same three values as in
    // colourAccessors_data().
    QCOMPARE(
        findItem(sheet->content(), QStringLiteral("vn-sheet-drag-handle"))->property("color").value<QColor>().rgba(),
        setting == "glass"       ? 0xCCFFFFFFu
            : setting == "light" ? 0xFF6B7885u
                                 : 0xFFA9B4BEu);
    if (setting == "glass")
        QVERIFY(QTest::qWaitFor([&] { return sheetBlur->ready(); }, 3000));
    QVERIFY(harness.waitForFrame());
    harness.saveScreenshot(QStringLiteral("theme-") + setting + QStringLiteral("-sheet"));
    // Closed before the dialog opens, so the dialog is tested over the home page and not over a
    // sheet.
    QVERIFY(sheet->pop());

    QMetaObject::invokeMethod(nav, "openDialog");
    auto* dialog = nav->property("dialog").value<Route*>();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitFor([&] { return dialog->content() != nullptr; }, 2000));
    auto* dialogHost = qobject_cast<VNThemeHostItem*>(dialog->content());
    QVERIFY(dialogHost);
    // In glass with nothing above that painted it, the dialog's host lays the wallpaper.
    QCOMPARE(dialogHost->laysWallpaper(), setting == "glass");
    // theme() keeps saying glass in the row without wallpaper, although the screen is drawn dark:
    // the choice and what can be rendered are kept apart.
    QCOMPARE(dialogHost->theme(),
             setting == "light"      ? VNTheme::light
                 : setting == "dark" ? VNTheme::dark
                                     : VNTheme::glass);
    QVERIFY(harness.waitForFrame());
    harness.saveScreenshot(QStringLiteral("theme-") + setting + QStringLiteral("-dialog"));
}

// A view that puts a platform name into its own words isolates it: the name's direction
// controls reorder the name alone, and the words after it still read left to right.
void TestTheme::aNameTurnsOnlyItsOwnText_data()
{
    QTest::addColumn<QString>("name");
    // U+202E forces what follows into right-to-left order until it is closed, and the name does
    // not close it: without isolation the words after it would be turned round too.
    QTest::newRow("an override left open") << QString::fromUtf16(u"pic\u202Egnp.etis");
    QTest::newRow("override, isolate and mark together") << QString::fromUtf16(u"\u202Eab\u2066cd\u200Fef");
    QTest::newRow("a right-to-left isolate left open") << QString::fromUtf16(u"x\u2067");
    QTest::newRow("a right-to-left embedding left open") << QString::fromUtf16(u"x\u202B");
    // Here a plain pair of isolate marks around the name would not do: the name's own U+2069 would
    // close the pair early and let the override behind it reach the rest of the line.
    QTest::newRow("a stray isolate end before an override") << QString::fromUtf16(u"a\u2069\u202Eb");
    // No control is left open here: Hebrew letters and a right-to-left mark come before the number
    // 42, and digits take their place from the strong character in front of them.
    QTest::newRow("a right-to-left name and mark before a number")
        << QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD\u200F");
}

void TestTheme::aNameTurnsOnlyItsOwnText()
{
    QFETCH(QString, name);
    const QString before = QStringLiteral("A ");
    const QString after = QStringLiteral(" 42 km away");
    // The fixture is hostile: put in as it is, the name disturbs the words around it.
    QVERIFY(!testing::textRunProblem(before + name + after, before.size(), name.size()).isEmpty());

    testing::QmlHarness harness;
    QVERIFY(harness.loadInline(R"(
import QtQuick
import Vantorel.Theme
Item {
    property string name
    Text {
        objectName: "line"
        text: "A " + VN.isolated(parent.name) + " 42 km away"
        textFormat: Text.PlainText
    }
}
)",
                               {{QStringLiteral("name"), name}}));
    QObject* line = harness.find(QStringLiteral("line"));
    QVERIFY(line);
    const QString shown = line->property("text").toString();
    // The words on either side are there unchanged, so what VN.isolated() made of the name is the
    // stretch between them.
    QVERIFY(shown.startsWith(before) && shown.endsWith(after));
    // The length is taken from the text shown, not from the name, since isolation may add
    // characters of its own. For a line of 20 characters it is 20 - 2 - 11 = 7.
    const QString problem = testing::textRunProblem(shown, before.size(), shown.size() - before.size() - after.size(),
                                                    line->property("font").value<QFont>());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// Makes the GUI application that windows and fonts need. The member functions defined further down
// belong to the class declared in full above.
QTEST_MAIN(TestTheme)

namespace {

// Source-over blending, with bottom taken as opaque; the result is opaque too. Black at 0x33 (0.2)
// over white gives 0 * 0.2 + 1 * 0.8, or 204 in each channel.
QColor over(const QColor& top, const QColor& bottom)
{
    const double a = top.alphaF();
    auto mix = [a](double t, double b) { return t * a + b * (1 - a); };
    return QColor::fromRgbF(float(mix(top.redF(), bottom.redF())), float(mix(top.greenF(), bottom.greenF())),
                            float(mix(top.blueF(), bottom.blueF())));
}

// The WCAG contrast: the lighter luminance goes on top, so the order of the arguments does not
// matter. It runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

void TestTheme::everyTextReadsOnItsSurface_data()
{
    QTest::addColumn<QColor>("foreground");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<double>("minimum");

    const VNBrandColours& brand = VNBrandColours::current();
    constexpr double text = 4.5;
    constexpr double large = 3.0; // icons, focus rings and large text
    const struct
    {
        const char* name;
        VNColumn column;
        QColor backdrop; // what the page's own surface is drawn over
    } columns[] = {{"light", VNColumn::light, argb(0xFFFFFFFF)},
                   {"dark", VNColumn::dark, argb(0xFF000000)},
                   // Glass lies over the wallpaper under the host's scrim (black at 20 % at the
                   // top); the brand's light gradient stop stands for a light wallpaper.
                   {"glass", VNColumn::glass, over(argb(0x33000000), brand.brandLight)}};
    for (const auto& c : columns) {
        // Contrast has to be measured on the colour that is really seen, so the layers are
        // flattened from the bottom up: the surface over its backdrop, then card and field over
        // the page. In glass the surface is transparent and the page is the backdrop itself.
        const QColor page = over(VNPalette::surface(c.column), c.backdrop);
        const QColor card = over(VNPalette::cardColour(c.column), page);
        const QColor field = over(VNPalette::field(c.column), page);
        const QColor ink = VNPalette::ink(c.column);
        const QColor muted = VNPalette::muted(c.column);
        // The foreground is flattened over its background as well: muted text in glass is white at
        // 0xCC, 80 %, and counts as the blend.
        auto row = [&](const char* what, const QColor& foreground, const QColor& background, double minimum) {
            QTest::addRow("%s: %s", c.name, what) << over(foreground, background) << background << minimum;
        };
        // The home's page: the menu button, the quick buttons, "Resume web tabs" and the footer.
        row("menu icon on the page", ink, page, large);
        row("flat button label on the page", ink, page, text);
        row("button label on its field", ink, field, text);
        row("focus ring on the page", VNPalette::focusRing(c.column), page, large);
        // An option card and the sidebar, both on the card colour.
        row("card title", VNTextStyle::heading(c.column).color, card, text);
        row("card subtitle", VNPalette::mutedOnCard(c.column), card, text);
        row("card footnote", VNPalette::accentText(c.column, brand), card, text);
        row("card icon", c.column == VNColumn::light ? brand.brand : ink, card, large);
        row("card chevron", muted, card, large);
        row("focus ring on a card", VNPalette::focusRing(c.column), card, large);
        row("sidebar label", VNPalette::mutedOnCard(c.column), card, text);
        row("sidebar entry", ink, card, text);
        // The log-out dialog is a card too.
        row("dialog body", VNTextStyle::body(c.column).color, card, text);
    }
    // The sign-in cards are light paper on the brand gradient in every theme.
    const QColor paper = VNPalette::cardColour(VNColumn::light);
    QTest::addRow("sign-in card: title") << VNPalette::ink(VNColumn::light) << paper << text;
    QTest::addRow("sign-in card: message and detail") << VNPalette::muted(VNColumn::light) << paper << text;
    // Button labels are large text on their fill.
    for (const QColor& fill : {brand.brandAccent, argb(0xFFC0392B)})
        QTest::addRow("button label on %s", qPrintable(fill.name())) << vnOnColour(fill) << fill << large;
}

void TestTheme::everyTextReadsOnItsSurface()
{
    QFETCH(QColor, foreground);
    QFETCH(QColor, background);
    QFETCH(double, minimum);
    const double ratio = contrastRatio(foreground, background);
    QVERIFY2(
        ratio >= minimum,
        qPrintable(QStringLiteral("%1 on %2: %3:1").arg(foreground.name(), background.name()).arg(ratio, 0, 'f', 2)));
}

void TestTheme::iconsAreDrawnFromTheFont_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("codepoint"); // as the font's codepoints file gives it
    // The u suffix matters: the column is uint and Qt Test refuses a value of another type.
    QTest::newRow("home") << "home" << 0xe88au;
    QTest::newRow("map") << "map" << 0xe55bu;
    QTest::newRow("asset control") << "precision_manufacturing" << 0xf049u;
    QTest::newRow("maintenance") << "build_circle" << 0xef48u;
    QTest::newRow("pre-starts") << "checklist" << 0xe6b1u;
    QTest::newRow("log out") << "logout" << 0xe9bau;
    QTest::newRow("profile") << "person" << 0xe7fdu;
    QTest::newRow("menu") << "menu" << 0xe5d2u;
}

void TestTheme::iconsAreDrawnFromTheFont()
{
    QFETCH(QString, name);
    QFETCH(uint, codepoint);
    QCOMPARE(VNIcons::codepoint(name), std::optional<char32_t>(codepoint));
    VNIcons icons;
    QVERIFY(!icons.family().isEmpty());
    const QString glyph = icons.glyph(name);
    // A code point may need two UTF-16 units, so the expected text is built from UCS-4; the
    // codepoint is a 32-bit value and can be read as one char32_t.
    QCOMPARE(glyph, QString::fromUcs4(reinterpret_cast<const char32_t*>(&codepoint), 1));
    // The font really has a glyph there, so the icon is not drawn as a blank.
    QFont font(icons.family());
    font.setPixelSize(24);
    // QRawFont stands for one physical font, so supportsCharacter() does not answer for a fallback
    // font that happens to have the character.
    const QRawFont raw = QRawFont::fromFont(font);
    QVERIFY(raw.isValid());
    QVERIFY(raw.supportsCharacter(char32_t(codepoint)));
}

void TestTheme::anIconTheFontLacksFailsTheView()
{
    // An unknown name gives an empty optional, not a substitute icon.
    QVERIFY(!VNIcons::codepoint(QStringLiteral("home_outline")));
    testing::QmlHarness harness(QSize(100, 100));
    // Loading succeeds; the unknown name is reported as a problem of the view, once, and with the
    // name in it.
    QVERIFY(harness.loadInline(QByteArrayLiteral("import QtQuick\nimport Vantorel.Theme\n"
                                                 "Item { VNIcon { name: \"home_outline\" } }")));
    const QStringList problems = harness.takeProblems();
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().contains(QLatin1String("no icon named \"home_outline\"")), qPrintable(problems.first()));
}

// A modal popup over a view whose rows take taps: the tap on the popup's control reaches that
// control alone, not the row under it as well.
void TestTheme::aTapOnAControlInAPopupIsTheControlsAlone_data()
{
    QTest::addColumn<QByteArray>("control");
    // QML text that the probe puts into its popup. It counts on two names: the item is called
    // control, and root, with its pressed counter, comes from the document around it.
    QTest::newRow("button") << QByteArray("VNButton { objectName: \"control\"; width: 160; text: \"Save\"; "
                                          "onClicked: root.pressed++ }");
    QTest::newRow("tappable card") << QByteArray("VNCard { objectName: \"control\"; width: 160; height: 60; "
                                                 "tappable: true; onTapped: root.pressed++ }");
}

void TestTheme::aTapOnAControlInAPopupIsTheControlsAlone()
{
    QFETCH(QByteArray, control);
    const QString problem = testing::tapInPopupReachesOnlyTheControl("import Vantorel.Theme", control);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

#include "tst_theme.moc"
