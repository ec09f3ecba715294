/*
 * Loads small QML scenes into an offscreen-sized harness window and checks the glass sheet, glass
 * surface, gradient and density scope by item properties and by grabbed pixels. The sheet tests
 * share one screen text: they set properties on its root, wait for the home item, call its open
 * function and then inspect the route that comes back. Pixel tests wait for a frame before
 * grabbing, and scale their coordinates to the size of the image. The QML modules have to be
 * registered before a scene that imports them is loaded, which the first test class does in its
 * setup slot.
 */
#include "canvas_tests.h"

#include "support/qml/qml_harness.h"

#include "live_map/canvas/map_view.h"
#include "navigation/route.h"

#include <QQuickItem>
#include <QTest>

#include <cmath>
#include <utility>
#include <vector>

// These are declared by hand in the global namespace, where the functions generated for the QML
// modules live; inside vantorel they would name different functions and fail to link. Each name is
// the module URI with underscores for dots.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_LiveMapCanvas();
void qml_register_types_Vantorel_LiveMapDevices();

namespace vantorel {

namespace {

// A map screen with a few markers under a glass sheet of option rows; `fraction` 0 is the
// default height limit.
const char* sheetScreen = R"(
import QtQuick
import Vantorel.Navigation
import Vantorel.Theme
import Vantorel.LiveMapCanvas
Navigator {
    id: nav
    property int rows: 3
    property bool withActions: true
    property real fraction: 0
    property var sheetRoute: null
    property Item homeItem: null
    property color glassBorder: "transparent"
    function open() { sheetRoute = MapGlass.showSheet(homeItem, content, withActions ? actions : null, fraction) }
    property Component content: Column {
        Component.onCompleted: nav.glassBorder = VN.border
        Text {
            x: 22; height: 44; verticalAlignment: Text.AlignVCenter
            text: "Map options"; textFormat: Text.PlainText; color: VN.ink; font.pixelSize: 18; font.weight: Font.DemiBold
        }
        Repeater {
            model: nav.rows
            delegate: Item {
                required property int index
                width: parent.width; height: 48
                Text {
                    x: 22; anchors.verticalCenter: parent.verticalCenter
                    text: ["Satellite", "Traffic", "Asset labels", "Heading arrows", "Group nearby assets"][index % 5]
                    textFormat: Text.PlainText; color: VN.ink; font.pixelSize: 15
                }
                Rectangle {
                    anchors.right: parent.right; anchors.rightMargin: 22; anchors.verticalCenter: parent.verticalCenter
                    width: 40; height: 22; radius: 11; color: index % 2 ? "#4D9BFF" : Qt.rgba(1, 1, 1, 0.25)
                }
            }
        }
    }
    property Component actions: Row {
        spacing: 12
        layoutDirection: Qt.RightToLeft
        Rectangle {
            width: 96; height: 40; radius: 20; color: "#4D9BFF"
            Text { anchors.centerIn: parent; text: "Done"; textFormat: Text.PlainText; color: "white"; font.pixelSize: 15 }
        }
    }
    home: VNThemeHost {
        MapView {
            objectName: "map"
            anchors.fill: parent
            backgroundColor: "#232323"
            Component.onCompleted: nav.homeItem = this
        }
    }
}
)";

} // namespace

// Covers the sheet as a route, the look of a surface in its variants, and what actually reaches
// the screen: shadow, clipping and gradient.
class GlassSheetTest : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs this slot once, ahead of the other tests in the class. Calling the functions
    // directly also makes the linker keep the registration code when the modules are static
    // libraries.
    void initTestCase()
    {
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_LiveMapCanvas();
        qml_register_types_Vantorel_LiveMapDevices();
    }

    // Follows one sheet through its life: opened with short content, grown past its limit while
    // open, then closed with a result.
    void sheetOverTheMap()
    {
        testing::QmlHarness harness(QSize(420, 760));
        QVERIFY(harness.loadInline(sheetScreen));
        QObject* nav = harness.root();
        // The map stores itself in homeItem when its component completes, and open() passes that
        // item to showSheet, so opening has to wait for it.
        QVERIFY(QTest::qWaitFor([&] { return nav->property("homeItem").value<QQuickItem*>() != nullptr; }, 2000));
        auto* map = qobject_cast<MapView*>(nav->property("homeItem").value<QQuickItem*>());
        QVERIFY(map);
        map->moveTo(-27.47, 153.02, 12);
        MarkerAssets assets;
        for (int n = 0; n < 6; ++n) {
            assets.ids.push_back(QString::number(100 + n));
            // The arrays run in parallel: index n describes the same marker in each. Latitude
            // climbs by 0.01 per marker and longitude cycles through three columns, so n = 0 is at
            // -27.50, 153.02 and n = 5 at -27.45, 153.044, around the map's centre.
            assets.squares.push_back(MapCamera::mercator(GeoPoint{-27.47 + 0.01 * (n - 3), 153.02 + 0.012 * (n % 3)}));
            assets.colourKeys.push_back(n % 2 ? QStringLiteral("green") : QStringLiteral("red"));
            assets.labels.push_back(QStringLiteral("Truck %1").arg(n + 1));
            assets.headings.push_back(45.0 * n);
        }
        map->setMarkerAssets(std::move(assets), {});

        // open() stores the route before it returns, so it can be read at once. The route's
        // content may come later, hence the wait before looking for items in it.
        QMetaObject::invokeMethod(nav, "open");
        auto* route = nav->property("sheetRoute").value<Route*>();
        QVERIFY(route);
        QCOMPARE(route->kind(), Route::Kind::Sheet);
        QVERIFY(QTest::qWaitFor([&] { return route->content() != nullptr; }, 2000));
        QQuickItem* sheet = testing::drawnItem(route->content(), QStringLiteral("map-glass-sheet"));
        QQuickItem* handle = testing::drawnItem(route->content(), QStringLiteral("map-glass-sheet-handle"));
        QQuickItem* border = testing::drawnItem(route->content(), QStringLiteral("vn-sheet-actions-border"));
        QQuickItem* body = testing::drawnItem(route->content(), QStringLiteral("map-glass-sheet-body"));
        QVERIFY(sheet && handle && border && body);
        QVERIFY(harness.waitForFrame());

        QCOMPARE(sheet->property("radius").toDouble(), 26.0);
        QCOMPARE(handle->size(), QSizeF(36, 4));
        QCOMPARE(handle->property("color").value<QColor>().rgba(), qRgba(255, 255, 255, 115));
        // Scene coordinates take in every transform above the sheet, so this shows that it has
        // come to rest on the bottom edge of the 760 high window and spans its full width of 420.
        const QRectF onScreen = sheet->mapRectToScene(QRectF(QPointF(0, 0), sheet->size()));
        QCOMPARE(onScreen.bottom(), 760.0);
        QCOMPARE(onScreen.width(), 420.0);
        // The content fits: no line above the actions. Glass ink inside is white.
        QCOMPARE(border->property("color").value<QColor>().alpha(), 0);
        QVERIFY(!body->property("overflowing").toBool());
        harness.saveScreenshot(QStringLiteral("map-glass-sheet"));

        // Content past 9/16 of the height scrolls; the line takes the glass theme's border.
        nav->setProperty("rows", 40);
        // The repeater is bound to rows, so the open sheet grows in place to 44 + 40 * 48 = 1964
        // pixels of content. The overflow flag follows through bindings and layout, so it is
        // waited for.
        QVERIFY(QTest::qWaitFor([&] { return body->property("overflowing").toBool(); }, 2000));
        QVERIFY(sheet->height() <= 760 * 9 / 16.0);
        // The content recorded VN.border from inside the sheet, which gives the theme as the
        // sheet's own children see it. Requiring some alpha keeps the comparison below from
        // passing on the transparent colour of the earlier state.
        const QColor glassBorder = nav->property("glassBorder").value<QColor>();
        QVERIFY(glassBorder.alpha() > 0);
        QCOMPARE(border->property("color").value<QColor>().rgba(), glassBorder.rgba());

        // The value given to pop has to come back unchanged as the route's result.
        QVERIFY(route->pop(QStringLiteral("done")));
        QCOMPARE(route->resultValue(), QVariant(QStringLiteral("done")));
    }

    void heightLimitAndFooter_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<bool>("withActions");
        QTest::addColumn<double>("limit");
        // A fraction of 0 selects the default of 9/16, which is 427.5 pixels of 760; 0.9 gives
        // 684.
        QTest::newRow("default limit, with actions") << 0.0 << true << 760 * 9 / 16.0;
        QTest::newRow("nine tenths, without actions") << 0.9 << false << 760 * 0.9;
    }

    void heightLimitAndFooter()
    {
        QFETCH(double, fraction);
        QFETCH(bool, withActions);
        QFETCH(double, limit);
        testing::QmlHarness harness(QSize(420, 760));
        QVERIFY(harness.loadInline(sheetScreen));
        QObject* nav = harness.root();
        // open() reads the fraction and the choice of actions at the moment it is called, so all
        // three properties are set before it.
        nav->setProperty("rows", 40);
        nav->setProperty("fraction", fraction);
        nav->setProperty("withActions", withActions);
        QVERIFY(QTest::qWaitFor([&] { return nav->property("homeItem").value<QQuickItem*>() != nullptr; }, 2000));
        QMetaObject::invokeMethod(nav, "open");
        auto* route = nav->property("sheetRoute").value<Route*>();
        QVERIFY(route);
        QVERIFY(QTest::qWaitFor([&] { return route->content() != nullptr; }, 2000));
        QQuickItem* sheet = testing::drawnItem(route->content(), QStringLiteral("map-glass-sheet"));
        QQuickItem* footer = testing::drawnItem(route->content(), QStringLiteral("vn-sheet-actions"));
        QVERIFY(sheet && footer);
        QVERIFY(harness.waitForFrame());
        // The 1964 pixels of rows exceed both limits, so the height must equal the limit and not
        // just stay below it.
        QCOMPARE(sheet->height(), limit);
        // The footer item is there without actions too, but it must be hidden and take up no
        // height.
        QCOMPARE(footer->isVisible(), withActions);
        QCOMPARE(footer->height() > 0, withActions);
    }

    void surfaceLooks_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("capsule");
        QTest::addColumn<bool>("highContrast");
        QTest::addColumn<QRgb>("fill");
        QTest::addColumn<double>("borderWidth");
        QTest::addColumn<double>("shadowOffset");
        QTest::addColumn<double>("shadowBlur");
        QTest::newRow("a panel") << false << false << false << QRgb(0xB81D2229) << 0.85 << 5.0 << 14.0;
        QTest::newRow("a capsule") << false << true << false << QRgb(0xB81D2229) << 0.85 << 6.0 << 20.0;
        // High contrast swaps in the opaque fill and the thicker border, while the shadow keeps
        // the panel's offset and blur.
        QTest::newRow("high contrast") << false << false << true << QRgb(0xFF242930) << 1.5 << 5.0 << 14.0;
        // The plain row ends before the look is compared, so its fill, border and shadow values
        // only complete the row.
        QTest::newRow("plain") << true << false << false << QRgb(0xB81D2229) << 0.85 << 5.0 << 14.0;
    }

    void surfaceLooks()
    {
        QFETCH(bool, plain);
        QFETCH(bool, capsule);
        QFETCH(bool, highContrast);
        QFETCH(QRgb, fill);
        QFETCH(double, borderWidth);
        QFETCH(double, shadowOffset);
        QFETCH(double, shadowBlur);
        testing::QmlHarness harness(QSize(300, 200));
        // The three-argument form of arg fills all the markers in one pass. High contrast is
        // written out as false as well as true, so no row leans on a value set before it.
        QVERIFY(harness.loadInline(
            QStringLiteral(R"(
import QtQuick
import Vantorel.Theme
import Vantorel.LiveMapCanvas
VNThemeScope {
    id: scope
    backdrop: backdrop
    Component.onCompleted: MapGlass.highContrast = %1
    Rectangle { id: backdrop; anchors.fill: parent; color: "#3A6EA5" }
    MapGlassSurface {
        objectName: "surface"
        x: 20; y: 20; width: 200; height: 80
        plain: %2
        capsule: %3
        Text { objectName: "child"; text: "Glass"; textFormat: Text.PlainText; color: "white" }
    }
}
)")
                .arg(highContrast ? "true" : "false", plain ? "true" : "false", capsule ? "true" : "false")
                .toUtf8()));
        QVERIFY(harness.waitForFrame());
        auto* root = qobject_cast<QQuickItem*>(harness.root());
        QQuickItem* background = testing::drawnItem(root, QStringLiteral("map-glass-fallback"));
        QQuickItem* shadow = testing::drawnItem(root, QStringLiteral("map-glass-shadow"));
        QQuickItem* fillItem = testing::drawnItem(root, QStringLiteral("map-glass-fill"));
        QQuickItem* borderItem = testing::drawnItem(root, QStringLiteral("map-glass-border"));
        QQuickItem* blur = testing::drawnItem(root, QStringLiteral("map-glass-blur"));
        QQuickItem* content = testing::drawnItem(root, QStringLiteral("map-glass-content"));
        QQuickItem* child = testing::drawnItem(root, QStringLiteral("child"));
        QVERIFY(background && shadow && fillItem && borderItem && blur && content && child);
        QVERIFY(child->isVisible());
        // Being plain hides the background and shadow items instead of removing them, so the
        // lookups above hold for every row.
        if (plain) {
            // The child as it is: no background, shadow or clipping.
            QVERIFY(!background->isVisible());
            QVERIFY(!shadow->isVisible());
            QVERIFY(!content->clip());
            return;
        }
        QVERIFY(background->isVisible() && shadow->isVisible() && content->clip());
        QCOMPARE(fillItem->property("color").value<QColor>().rgba(), fill);
        // A Rectangle's border is a grouped property, an object of its own, so the width is read
        // in two steps.
        QCOMPARE(borderItem->property("border").value<QObject*>()->property("width").toDouble(), borderWidth);
        QCOMPARE(shadow->property("offsetY").toDouble(), shadowOffset);
        QCOMPARE(shadow->property("blurRadius").toDouble(), shadowBlur);
        // In high contrast the blur item can still be found but is inactive, which fits a fill
        // that lets nothing through.
        QCOMPARE(blur->property("active").toBool(), !highContrast);
    }

    // The shadow reaches past the surface's edge, below it most (it is offset down); painted
    // inside the surface's own box it would not show at all.
    void theShadowFallsOutsideTheSurface()
    {
        testing::QmlHarness harness(QSize(300, 200));
        QVERIFY(harness.loadInline(R"(
import QtQuick
import Vantorel.LiveMapCanvas
Rectangle {
    color: "#3A6EA5"
    MapGlassSurface { x: 50; y: 40; width: 200; height: 80 }
}
)"));
        QVERIFY(harness.waitForFrame());
        const QImage frame = harness.grab();
        // The grab may be in device pixels. On a display with ratio 2 the image is 600 wide, the
        // scale is 2, and the point 150, 190 is read at 300, 380.
        const qreal scale = frame.width() / 300.0;
        const auto at = [&](int x, int y) { return QColor(frame.pixel(QPoint(x, y) * scale)); };
        const QColor backdrop(0x3A, 0x6E, 0xA5);
        // The surface ends at y = 120, so this point is 70 pixels below it. It must be the
        // untouched backdrop, which shows that the shadow fades out before there.
        QCOMPARE(at(150, 190), backdrop);
        // Three pixels below the bottom edge; the point above the surface is three pixels from the
        // top edge, so only the shadow's offset can make the two differ. The backdrop's blue is
        // 165, so this one must be under 157.
        const QColor below = at(150, 123);
        QVERIFY2(below.blue() < backdrop.blue() - 8, qPrintable(below.name()));
        // Above the surface the offset shadow is fainter than below it.
        const QColor above = at(150, 37);
        QVERIFY2(above.blue() > below.blue(), qPrintable(above.name() + " and " + below.name()));
    }

    void contentIsClippedToTheRoundedShape_data()
    {
        // Radii and sizes vary together. The last row is the extreme case: 32 is half of the
        // height of 64, so the ends are full half circles.
        QTest::addColumn<double>("radius");
        QTest::addColumn<QSize>("size");
        QTest::newRow("a notice") << 12.0 << QSize(200, 80);
        QTest::newRow("a panel") << 16.0 << QSize(120, 120);
        QTest::newRow("a sheet") << 26.0 << QSize(300, 180);
        QTest::newRow("a capsule bar") << 32.0 << QSize(260, 64);
    }

    // Content that fills its surface shows only inside the rounded shape: at a corner the
    // surface looks as it does with nothing in it.
    void contentIsClippedToTheRoundedShape()
    {
        QFETCH(double, radius);
        QFETCH(QSize, size);
        // Two surfaces side by side with 40 pixels before, between and after them: a width of 200
        // gives 520, with the second surface starting at 280.
        const QSize window(size.width() * 2 + 120, size.height() + 80);
        testing::QmlHarness harness(window);
        // The content rectangle sets no size and relies on the surface to make it fill. Its red
        // top and green bottom reveal a picture drawn upside down. The second surface is empty and
        // serves as the reference.
        QVERIFY(harness.loadInline(QStringLiteral(R"(
import QtQuick
import Vantorel.LiveMapCanvas
Rectangle {
    color: "#3A6EA5"
    MapGlassSurface {
        x: 40; y: 40; width: %1; height: %2; radius: %3
        Rectangle {
            objectName: "content"
            color: "#FF0000"
            Rectangle { y: parent.height / 2; width: parent.width; height: parent.height / 2; color: "#00FF00" }
        }
    }
    MapGlassSurface { x: %1 + 80; y: 40; width: %1; height: %2; radius: %3 }
}
)")
                                              .arg(size.width())
                                              .arg(size.height())
                                              .arg(radius)
                                              .toUtf8()));
        QVERIFY(harness.waitForFrame());
        const QImage frame = harness.grab();
        const qreal scale = frame.width() / qreal(window.width());
        const auto at = [&](QPointF p) { return QColor(frame.pixel((p * scale).toPoint())); };
        const QPointF filled(40, 40);
        const QPointF empty(size.width() + 80, 40);
        const QColor top(0xFF, 0, 0);
        const QColor bottom(0, 0xFF, 0);
        // Compares channel by channel, leaving room for rounding and edge smoothing in the
        // renderer.
        const auto near = [](const QColor& a, const QColor& b, int tolerance) {
            return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
                && std::abs(a.blue() - b.blue()) <= tolerance;
        };
        const double w = size.width();
        const double h = size.height();
        // Two pixels inside each edge at its middle (the sides' just above it), and inside the arc
        // on a corner's diagonal: the content shows there, the right way up.
        const double onArc = radius - (radius - 2) / std::sqrt(2.0);
        // The corner's arc is centred at radius, radius, and onArc lies radius - 2 from that
        // centre along the diagonal. For a radius of 12 it is 12 - 10 / 1.414, about 4.9; for 26
        // it is about 9. Clipping with too large a radius would cut these points off.
        const std::vector<std::pair<QPointF, QColor>> insides{
            {{w / 2, 2.5}, top},     {{w / 2, h - 2.5}, bottom}, {{2.5, h / 2 - 2}, top},
            {{w - 2.5, h / 2 - 2}, top}, {{onArc, onArc}, top},      {{w - onArc, h - onArc}, bottom}};
        for (const auto& [inside, content] : insides) {
            const QColor shown = at(filled + inside);
            QVERIFY2(near(shown, content, 8),
                     qPrintable(QStringLiteral("%1,%2: %3").arg(inside.x()).arg(inside.y()).arg(shown.name())));
        }
        // The four corner pixels, outside the shape.
        for (const QPointF corner : {QPointF(0.5, 0.5), QPointF(w - 0.5, 0.5), QPointF(0.5, h - 0.5), QPointF(w - 0.5, h - 0.5)}) {
            // The same offset is read in both surfaces, so the backdrop and shadow around a corner
            // cancel out and no fixed colour has to be assumed. The tolerance is tighter than for
            // the content because any red or green leaking out should fail.
            const QColor shown = at(filled + corner);
            const QColor bare = at(empty + corner);
            QVERIFY2(near(shown, bare, 2),
                     qPrintable(QStringLiteral("%1,%2: %3, bare %4").arg(corner.x()).arg(corner.y()).arg(shown.name(), bare.name())));
        }

        // A change of the content shows.
        harness.find(QStringLiteral("content"))->setProperty("color", QColor(0, 0, 0xFF));
        QVERIFY(harness.waitForFrame());
        // A new grab is needed, since the earlier image holds the old frame. The point is in the
        // top half, where the green rectangle does not cover the colour that was changed.
        const QColor changed = QColor(harness.grab().pixel(((filled + QPointF(w / 2, 2.5)) * scale).toPoint()));
        QVERIFY2(near(changed, QColor(0, 0, 0xFF), 8), qPrintable(changed.name()));
    }

    // The gradient runs from the top left corner to the bottom right one, inside the rounded
    // shape: the other two corners get the same mix.
    void theGradientRunsCornerToCorner()
    {
        testing::QmlHarness harness(QSize(200, 200));
        QVERIFY(harness.loadInline(R"(
import QtQuick
import Vantorel.LiveMapCanvas
Rectangle {
    color: "black"
    MapGlassGradient { anchors.fill: parent; radius: 40; startColor: "#FF0000"; endColor: "#0000FF" }
}
)"));
        QVERIFY(harness.waitForFrame());
        const QImage frame = harness.grab();
        const qreal scale = frame.width() / 200.0;
        const auto at = [&](int x, int y) { return QColor(frame.pixel(QPoint(x, y) * scale)); };
        // Along the diagonal of the 200 pixel square, 30, 30 is at (30 + 30) / 400 = 0.15 of the
        // way. A linear mix gives red about 217 and blue about 38 there, and the reverse at 170,
        // 170.
        QVERIFY2(at(30, 30).red() > 200 && at(30, 30).blue() < 60, qPrintable(at(30, 30).name()));
        QVERIFY2(at(170, 170).blue() > 200 && at(170, 170).red() < 60, qPrintable(at(170, 170).name()));
        // Both points are at (170 + 30) / 400 = 0.5, so red and blue should each be near 127. A
        // gradient running straight across or down would give the two corners different mixes.
        const QColor topRight = at(170, 30);
        const QColor bottomLeft = at(30, 170);
        QVERIFY2(std::abs(topRight.red() - bottomLeft.red()) < 8 && std::abs(topRight.blue() - bottomLeft.blue()) < 8
                     && topRight.red() > 90 && topRight.blue() > 90,
                 qPrintable(topRight.name() + " and " + bottomLeft.name()));
        // Outside the rounded corner the backdrop shows.
        QCOMPARE(at(2, 2), QColor(Qt::black));
    }
};

// Checks that QML bindings to the attached density properties pick the right scope and are
// evaluated again when the scope, or the item's place in the tree, changes.
class DensityInQmlTest : public QObject
{
    Q_OBJECT

private slots:
    void metricsFollowTheNearestScope()
    {
        testing::QmlHarness harness(QSize(200, 200));
        QVERIFY(harness.loadInline(R"(
import QtQuick
import Vantorel.LiveMapCanvas
Item {
    property alias outer: outer
    property alias moving: moving
    property alias inner: inner
    Item { objectName: "unscoped"; property real size: NativeMapDensityScope.iconButtonSize }
    NativeMapDensityScope {
        id: outer
        comfortable: true
        Item {
            objectName: "scoped"
            property real size: NativeMapDensityScope.iconButtonSize
            property real padding: NativeMapDensityScope.menuPadding
        }
        Item {
            objectName: "large"
            NativeMapDensityScope.large: true
            property real size: NativeMapDensityScope.iconButtonSize
        }
        NativeMapDensityScope {
            id: inner
            comfortable: false
        }
    }
    Item { id: moving; objectName: "moving"; property real size: NativeMapDensityScope.iconButtonSize }
}
)"));
        // The aliases expose the scopes and the moving item on the root, while the other items are
        // found by name. The size helper reads the property anew on each call, so it always
        // reports the binding's current value.
        QObject* root = harness.root();
        const auto size = [&](const char* name) { return harness.find(QString::fromLatin1(name))->property("size"); };
        QCOMPARE(size("unscoped").toDouble(), 36.0);
        QCOMPARE(size("scoped").toDouble(), 44.0);
        QCOMPARE(harness.find(QStringLiteral("scoped"))->property("padding").toDouble(), 16.0);
        QCOMPARE(size("large").toDouble(), 48.0);

        // The density changes: the dependants follow.
        root->property("outer").value<QObject*>()->setProperty("comfortable", false);
        // No event loop runs between the change and this read, so the notification has to reach
        // the bindings directly. The large item stays at 48 because its size does not depend on
        // the density.
        QCOMPARE(size("scoped").toDouble(), 36.0);
        QCOMPARE(harness.find(QStringLiteral("scoped"))->property("padding").toDouble(), 12.0);
        QCOMPARE(size("large").toDouble(), 48.0);

        // An item moved under another scope reads that one.
        auto* moving = root->property("moving").value<QQuickItem*>();
        auto* inner = root->property("inner").value<QQuickItem*>();
        // The outer scope is compact by now, so inner is the only source of a 44. The moving item
        // still reads 36 until it is put under it.
        inner->setProperty("comfortable", true);
        QCOMPARE(size("moving").toDouble(), 36.0);
        // This changes the visual parent and leaves the QObject parent alone, so the new value
        // shows that the lookup follows the item tree and notices the move.
        moving->setParentItem(inner);
        QCOMPARE(size("moving").toDouble(), 44.0);
    }
};

// The classes are visible in this source only, so callers get them through these factories as
// plain QObjects that they own. QTest finds the slots through the meta-object.
std::unique_ptr<QObject> makeDensityInQmlTest()
{
    return std::make_unique<DensityInQmlTest>();
}

std::unique_ptr<QObject> makeGlassSheetTest()
{
    return std::make_unique<GlassSheetTest>();
}

} // namespace vantorel

#include "test_glass_sheet.moc"
