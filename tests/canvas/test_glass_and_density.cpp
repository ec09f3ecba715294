/*
 * Checks the glass look, its shadow and the density metrics as plain values, with no QML engine or
 * window. Most tests come as a data slot that fills a table and a slot of the same name that
 * fetches one row, calls the function under test and compares exactly. Colours are compared as
 * packed ARGB numbers, so opacity is tested along with hue. The factory at the end hands the
 * finished test object to its caller.
 */
#include "canvas_tests.h"

#include "live_map/canvas/map_glass.h"
#include "live_map/canvas/native_map_density.h"

#include <QTest>

// QTest keeps table cells as QVariant, so this struct must be a known metatype before it can be a
// column. The macro specialises a Qt template and therefore has to stand outside the namespace.
Q_DECLARE_METATYPE(vantorel::MapGlassPreferences)

namespace vantorel {

class GlassAndDensityTest : public QObject
{
    Q_OBJECT

private slots:
    void glassLooks_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<QRgb>("fill");
        QTest::addColumn<QRgb>("border");
        QTest::addColumn<double>("borderWidth");
        QTest::addColumn<double>("blur");
        QTest::addColumn<bool>("gradient");
        // QRgb reads as AARRGGBB: 0xB8 is 184 of 255, a fill about 72% opaque. The two reduced
        // rows expect alpha 0xFF, no blur and no gradient.
        QTest::newRow("dark") << true << false << QRgb(0xB81D2229) << QRgb(0x40FFFFFF) << 0.85 << 16.0 << true;
        QTest::newRow("light") << false << false << QRgb(0xD9FFFFFF) << QRgb(0xB8FFFFFF) << 0.85 << 16.0 << true;
        QTest::newRow("dark, reduced") << true << true << QRgb(0xFF242930) << QRgb(0x99FFFFFF) << 1.5 << 0.0 << false;
        QTest::newRow("light, reduced") << false << true << QRgb(0xFFF5F7FA) << QRgb(0x470F172A) << 1.5 << 0.0 << false;
    }

    void glassLooks()
    {
        QFETCH(bool, dark);
        QFETCH(bool, reduced);
        QFETCH(QRgb, fill);
        QFETCH(QRgb, border);
        QFETCH(double, borderWidth);
        QFETCH(double, blur);
        QFETCH(bool, gradient);
        const MapGlassLook look = mapGlassLook(dark, reduced);
        QCOMPARE(look.fill.rgba(), fill);
        QCOMPARE(look.border.rgba(), border);
        QCOMPARE(look.borderWidth, borderWidth);
        QCOMPARE(look.blurSigma, blur);
        QCOMPARE(look.gradient.has_value(), gradient);
        // Reading through the optional is sound here because the comparison above has already
        // ended the test if the gradient is missing.
        if (dark && !reduced) {
            QCOMPARE(look.gradient->first.rgba(), QRgb(0xBD343C46));
            QCOMPARE(look.gradient->second.rgba(), QRgb(0xB51D232B));
        }
    }

    void everyPreferenceReducesTheGlass_data()
    {
        QTest::addColumn<MapGlassPreferences>("preferences");
        QTest::addColumn<bool>("reduced");
        QTest::newRow("none") << MapGlassPreferences{} << false;
        // One flag is set per row, so a preference that mapGlassReduced ignored would fail under
        // its own name. The values are positional and follow the field order of the struct.
        QTest::newRow("reduce transparency") << MapGlassPreferences{true, false, false, false, false} << true;
        QTest::newRow("increase contrast") << MapGlassPreferences{false, true, false, false, false} << true;
        QTest::newRow("high contrast") << MapGlassPreferences{false, false, true, false, false} << true;
        QTest::newRow("accessible navigation") << MapGlassPreferences{false, false, false, true, false} << true;
        QTest::newRow("no animations") << MapGlassPreferences{false, false, false, false, true} << true;
    }

    void everyPreferenceReducesTheGlass()
    {
        QFETCH(MapGlassPreferences, preferences);
        QFETCH(bool, reduced);
        QCOMPARE(mapGlassReduced(preferences), reduced);
    }

    void shadows_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("capsule");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<double>("offsetY");
        QTest::addColumn<double>("blur");
        QTest::newRow("a capsule") << true << true << QRgb(0x40000000) << 6.0 << 20.0;
        QTest::newRow("a panel") << true << false << QRgb(0x40000000) << 5.0 << 14.0;
        QTest::newRow("a light panel") << false << false << QRgb(0x26000000) << 5.0 << 14.0;
    }

    void shadows()
    {
        QFETCH(bool, dark);
        QFETCH(bool, capsule);
        QFETCH(QRgb, colour);
        QFETCH(double, offsetY);
        QFETCH(double, blur);
        const MapGlassShadow shadow = mapGlassShadow(dark, capsule);
        QCOMPARE(shadow.colour.rgba(), colour);
        QCOMPARE(shadow.offsetY, offsetY);
        QCOMPARE(shadow.blurRadius, blur);
    }

    void densityMetrics_data()
    {
        QTest::addColumn<bool>("scoped");
        QTest::addColumn<bool>("comfortable");
        QTest::addColumn<bool>("large");
        QTest::addColumn<double>("button");
        QTest::addColumn<double>("padding");
        QTest::newRow("no scope is compact") << false << false << false << 36.0 << 12.0;
        QTest::newRow("a comfortable scope") << true << true << false << 44.0 << 16.0;
        // Large fixes the button at 48 but leaves the padding to the density: 16 here, 12 in the
        // compact row below.
        QTest::newRow("large whatever the scope") << true << true << true << 48.0 << 16.0;
        QTest::newRow("large and compact") << false << false << true << 48.0 << 12.0;
    }

    void densityMetrics()
    {
        QFETCH(bool, scoped);
        QFETCH(bool, comfortable);
        QFETCH(bool, large);
        QFETCH(double, button);
        QFETCH(double, padding);
        // The scope is declared first so that it is destroyed last; each child then leaves its
        // parent before that parent goes.
        NativeMapDensityScope scope;
        scope.setComfortable(comfortable);
        // The plain item in between makes the lookup from the inner one climb more than one level.
        // With a null parent there is no scope to find.
        QQuickItem middle(scoped ? &scope : nullptr);
        QQuickItem inner(&middle);
        const NativeMapMetrics metrics{NativeMapDensityScope::of(&inner), large};
        QCOMPARE(metrics.iconButtonSize(), button);
        QCOMPARE(metrics.menuHorizontalPadding(), padding);
    }

    void densityNamesAndMenuColours()
    {
        QCOMPARE(nativeMapDensityFromName("comfortable"), std::optional(NativeMapDensity::comfortable));
        QCOMPARE(nativeMapDensityName(NativeMapDensity::compact), QStringLiteral("compact"));
        // Names match by exact case, and an unknown one gives an empty optional, not a default
        // density.
        QCOMPARE(nativeMapDensityFromName("Compact"), std::nullopt);
        QCOMPARE(NativeMapMetrics::menuSurface(true).rgba(), QRgb(0xFFF4F6F8));
        QCOMPARE(NativeMapMetrics::menuSurface(false).rgba(), QRgb(0xFF2C2C2C));
    }
};

std::unique_ptr<QObject> makeGlassAndDensityTest()
{
    return std::make_unique<GlassAndDensityTest>();
}

} // namespace vantorel

#include "test_glass_and_density.moc"
