/*
 * Checks how the saved placement of a floating map panel is read, written, changed and turned into
 * a rectangle. Layouts are built from JSON, by constructor or through copyWith, and refused input
 * is recognised by the text of the LiveMapFormatError it raises. The table-driven tests take their
 * rows from a slot with the same name plus _data, so the column names and types there must match
 * what the test fetches. The resolving tests then place valid layouts inside given bounds and
 * compare the resulting rectangles.
 */
#include "sync_tests.h"

#include "core/json.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/sync/map_floating_panel_layout.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

// Qt Test stores row values as QVariant, so a type used in addColumn and QFETCH has to be known to
// the meta-type system. The macro must stand at global scope, outside the namespace.
Q_DECLARE_METATYPE(vantorel::MapFloatingPanelLayout)
Q_DECLARE_METATYPE(std::optional<QSizeF>)

namespace vantorel {
namespace {

using Layout = MapFloatingPanelLayout;

// Ordered comparisons with NaN are false, so a plain "below minimum or above maximum" test would
// let it pass. The rows using this value make sure the limits and the geometry handle it
// explicitly.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

OrderedJson parse(const char* text)
{
    return decodeOrderedJson(QByteArray(text));
}

// Turns success or refusal into one comparable string. Only LiveMapFormatError is caught; another
// exception type leaves this helper and is not mistaken for an expected refusal.
QString failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const LiveMapFormatError& error) {
        return error.message();
    }
    return QStringLiteral("no failure");
}

const QString invalid = QStringLiteral("Invalid saved map panel layout.");

// Qt Test runs the private slots as test functions, in the order of declaration. Because Q_OBJECT
// is used in a source file, the generated .moc file has to be included after the class.
class FloatingPanelLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void kindNamesRoundTrip()
    {
        // The order matters as well as the spelling: each name is compared with the kind at the
        // same index.
        const QStringList names{QStringLiteral("fleet"),  QStringLiteral("details"),     QStringLiteral("layers"),
                                QStringLiteral("legend"), QStringLiteral("measurement"), QStringLiteral("controls")};
        // A failed QCOMPARE returns from the test, so the loop below never indexes with lists of
        // different length.
        QCOMPARE(int(mapFloatingPanelKinds.size()), names.size());
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(mapFloatingPanelKindName(mapFloatingPanelKinds.at(size_t(i))), names.at(i));
            QCOMPARE(mapFloatingPanelKindFromName(names.at(i)), mapFloatingPanelKinds.at(size_t(i)));
        }
        // Lookup is exact: neither letter case nor a trailing space is forgiven, and an unknown
        // name gives an empty optional, not an exception.
        QCOMPARE(mapFloatingPanelKindFromName(u"Fleet"), std::nullopt);
        QCOMPARE(mapFloatingPanelKindFromName(u"fleet "), std::nullopt);
    }

    void minimalObjectReadsWithDefaultsAndWritesAllMembers()
    {
        const Layout layout =
            Layout::fromJson(parse(R"({"horizontal": 0, "vertical": 1, "width": 300, "height": 200})"));
        // The braces are positional: horizontal, vertical, width, height, collapsed, locked. The
        // order is a separate first argument.
        QCOMPARE(layout, Layout(0, {0, 1, 300, 200, false, false}));
        // Comparing bytes fixes the member order and the number types. The integers read above
        // come back as 0.0 and 300.0, while order stays an integer.
        QCOMPARE(encodeJson(layout.toJson()),
                 QByteArray(R"({"horizontal":0.0,"vertical":1.0,"width":300.0,"height":200.0,"collapsed":false,)"
                            R"("locked":false,"order":0})"));
        QCOMPARE(Layout::fromJson(layout.toJson()), layout);
    }

    void unknownMembersAreIgnored()
    {
        const Layout layout = Layout::fromJson(
            parse(R"({"horizontal": 0.5, "vertical": 0.25, "width": 10, "height": 20, "pinned": "x", "order": 7})"));
        QCOMPARE(layout.order(), 7);
        QCOMPARE(layout.horizontal(), 0.5);
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        // The base record with one member set (or removed, for an empty value).
        const auto row = [](const char* name, std::string member, const char* value, bool accepted) {
            OrderedJson json =
                decodeOrderedJson(QByteArray(R"({"horizontal": 0, "vertical": 0, "width": 300, "height": 200})"));
            // An empty value means "absent", which differs from the text null: a row with null
            // keeps the member and tests its type.
            if (*value)
                json[member] = decodeOrderedJson(QByteArray(value));
            else
                json.erase(member);
            QTest::newRow(name) << encodeJson(json) << accepted;
        };
        row("width 4096", "width", "4096", true);
        row("order 1000000", "order", "1000000", true);
        row("anchors exactly 1", "horizontal", "1", true);
        row("width 0", "width", "0", false);
        row("width 4096.5", "width", "4096.5", false);
        row("height negative", "height", "-1", false);
        row("horizontal 1.2", "horizontal", "1.2", false);
        row("vertical below 0", "vertical", "-0.01", false);
        row("order -1", "order", "-1", false);
        row("order 1000001", "order", "1000001", false);
        row("order 2.5", "order", "2.5", false);
        // Refused for its type, not its value: 2 would be in range, but a decimal is not taken as
        // an integer. Width and the anchors do accept integers, as the base record shows.
        row("order 2.0 written as a decimal", "order", "2.0", false);
        row("order null", "order", "null", false);
        row("collapsed null", "collapsed", "null", false);
        row("locked as text", "locked", R"("true")", false);
        row("width as text", "width", R"("300")", false);
        row("height null", "height", "null", false);
        row("width missing", "width", "", false);
        // Added directly because the helper starts from an object and can only change its members.
        QTest::newRow("not an object") << QByteArray("[]") << false;
    }

    void reading()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        const QString failure = failureOf([&] { Layout::fromJson(decodeOrderedJson(json)); });
        QCOMPARE(failure, accepted ? QStringLiteral("no failure") : invalid);
    }

    void constructionAndCopyWithCheckTheLimits_data()
    {
        QTest::addColumn<double>("horizontal");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("order");
        // JSON has no notation for NaN or infinity, so these values can only be tried through the
        // constructor and copyWith. Each row has a single bad value, so the refusal can be put
        // down to it.
        QTest::newRow("NaN anchor") << nan << 300.0 << 0;
        QTest::newRow("infinite width") << 0.0 << infinity << 0;
        QTest::newRow("NaN width") << 0.0 << nan << 0;
        QTest::newRow("order over the range") << 0.0 << 300.0 << 1000001;
    }

    void constructionAndCopyWithCheckTheLimits()
    {
        QFETCH(double, horizontal);
        QFETCH(double, width);
        QFETCH(int, order);
        QCOMPARE(failureOf([&] { Layout(order, {.horizontal = horizontal, .width = width}); }), invalid);
        // Built outside the guarded action: the starting layout has to be valid, so that the
        // refusal comes from copyWith.
        const Layout valid(3);
        QCOMPARE(failureOf([&] { valid.copyWith({.horizontal = horizontal, .width = width, .order = order}); }),
                 invalid);
    }

    void copyWithReplacesOnlyWhatIsGiven()
    {
        const Layout layout(4, {.horizontal = 0.5, .vertical = 0.5, .width = 300, .height = 400});
        const Layout collapsed = layout.copyWith({.collapsed = true});
        QCOMPARE(collapsed, Layout(4, {0.5, 0.5, 300, 400, true, false}));
        QVERIFY(collapsed != layout);
        // An explicit false has to count as given. If copyWith treated false like an omitted
        // member, the panel would stay collapsed and this comparison would fail.
        QCOMPARE(collapsed.copyWith({.collapsed = false}), layout);
        // Equal layouts must hash alike, or lookups in hash containers would miss them.
        QCOMPARE(qHash(collapsed.copyWith({.collapsed = false})), qHash(layout));
    }

    void resolving_data()
    {
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<Layout>("layout");
        // An empty optional means no upper limit on the size.
        QTest::addColumn<std::optional<QSizeF>>("maximum");
        QTest::addColumn<QSizeF>("minimum");
        QTest::addColumn<QRectF>("expected");
        const QRectF area(0, 0, 1000, 800);
        // The anchors are fractions of the free space, not of the bounds: x = (1000 - 300) * 1 =
        // 700 and y = (800 - 400) * 0.5 = 200.
        QTest::newRow("right edge, centred vertically")
            << area << Layout(0, {.horizontal = 1, .vertical = 0.5, .width = 300, .height = 400})
            << std::optional<QSizeF>() << QSizeF() << QRectF(700, 200, 300, 400);
        // The origin is added after the anchor is applied: x = 50 + (1000 - 200) * 0.5 = 450 and y
        // = 60 + (800 - 100) * 1 = 760.
        QTest::newRow("offset bounds keep their origin")
            << QRectF(50, 60, 1000, 800) << Layout(0, {.horizontal = 0.5, .vertical = 1, .width = 200, .height = 100})
            << std::optional<QSizeF>() << QSizeF() << QRectF(450, 760, 200, 100);
        // The width is cut from 300 to 250, which leaves no free space, so the 0.7 anchor has no
        // effect and x stays at 10.
        QTest::newRow("wider than the bounds")
            << QRectF(10, 0, 250, 800) << Layout(0, {.horizontal = 0.7, .width = 300, .height = 400})
            << std::optional<QSizeF>() << QSizeF() << QRectF(10, 0, 250, 400);
        QTest::newRow("minimum larger than the bounds is cut to them")
            << QRectF(0, 0, 200, 150) << Layout(0, {.width = 100, .height = 100}) << std::optional<QSizeF>()
            << QSizeF(500, 500) << QRectF(0, 0, 200, 150);
        QTest::newRow("minimum raises a small panel")
            << area << Layout(0, {.width = 100, .height = 100}) << std::optional<QSizeF>() << QSizeF(280, 200)
            << QRectF(0, 0, 280, 200);
        // The cap applies before the anchor: x = 1000 - 400 = 600. Using the stored width of 600
        // would give 400.
        QTest::newRow("maximum caps the size")
            << area << Layout(0, {.horizontal = 1, .width = 600, .height = 700})
            << std::optional<QSizeF>(QSizeF(400, 500)) << QSizeF() << QRectF(600, 0, 400, 500);
        // Each dimension is judged separately, and neither 0 nor NaN acts as a limit, so 900 by
        // 700 is kept.
        QTest::newRow("maximum of 0 and NaN is ignored")
            << area << Layout(0, {.width = 900, .height = 700}) << std::optional<QSizeF>(QSizeF(0, nan)) << QSizeF()
            << QRectF(0, 0, 900, 700);
        // The minimum height of 300 does not apply while collapsed. The height is 36, so y = 800 -
        // 36 = 764.
        QTest::newRow("collapsed takes the header height at its anchor")
            << area << Layout(0, {.vertical = 1, .width = 300, .height = 400, .collapsed = true})
            << std::optional<QSizeF>() << QSizeF(100, 300) << QRectF(0, 764, 300, 36);
        // Bounds without area give an empty rectangle at 0, 0; the origin 5, 5 is not kept.
        QTest::newRow("zero-width bounds")
            << QRectF(5, 5, 0, 800) << Layout(0) << std::optional<QSizeF>() << QSizeF() << QRectF(0, 0, 0, 0);
        QTest::newRow("NaN coordinate") << QRectF(nan, 0, 1000, 800) << Layout(0) << std::optional<QSizeF>() << QSizeF()
                                        << QRectF(0, 0, 0, 0);
    }

    void resolving()
    {
        QFETCH(QRectF, bounds);
        QFETCH(Layout, layout);
        QFETCH(std::optional<QSizeF>, maximum);
        QFETCH(QSizeF, minimum);
        QFETCH(QRectF, expected);
        QCOMPARE(layout.resolve(bounds, maximum, minimum), expected);
    }

    void collapsedHeightCanBeGivenAndExpandingRestoresTheHeight()
    {
        const Layout collapsed(0, {.vertical = 0.5, .width = 300, .height = 400, .collapsed = true});
        const QRectF area(0, 0, 1000, 800);
        // The fourth argument replaces the usual collapsed height: y = (800 - 48) * 0.5 = 376. A
        // NaN height counts as 0, which puts y at 400.
        QCOMPARE(collapsed.resolve(area, std::nullopt, {}, 48), QRectF(0, 376, 300, 48));
        QCOMPARE(collapsed.resolve(area, std::nullopt, {}, nan), QRectF(0, 400, 300, 0));
        // Collapsing affects only the resolved rectangle. The stored height survives, which is
        // what lets expanding return to 400.
        QCOMPARE(collapsed.height(), 400.0);
        QCOMPARE(collapsed.copyWith({.collapsed = false}).resolve(area, std::nullopt, {}), QRectF(0, 200, 300, 400));
    }
};

} // namespace

// The class has internal linkage, so other sources can obtain the test only through this function.
// The caller owns the object.
std::unique_ptr<QObject> makeFloatingPanelLayoutTest()
{
    return std::make_unique<FloatingPanelLayoutTest>();
}

} // namespace vantorel

#include "test_map_floating_panel_layout.moc"
