// The window chrome on this host: off from the start with its defaults, metrics read from a
// host's map by their rules, and the app bar of native screens as the standard bar.
#include "navigation/macos_chrome_metrics.h"
#include "support/qml/qml_harness.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

#include <stdexcept>

// Declared by hand at global scope, where Qt's generated definitions live.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();

using namespace vantorel;

// The slots are defined inside the class, and each _data slot feeds the slot of the same name
// without that suffix.
class TestWindowChrome : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
    }

    void theChromeStartsOffWithItsDefaults()
    {
        const MacosChromeMetrics m = MacosChrome::metrics();
        // A default-made value is off but already carries usable measures, so layout code can read
        // them without checking enabled first.
        QVERIFY(!m.enabled);
        QCOMPARE(m.height, 52.0);
        QCOMPARE(m.leadingInset, 96.0);
        QCOMPARE(m.trailingInset, 12.0);
        QVERIFY(!m.fullScreen);
    }

    void insideATabTheInsetsAreZero()
    {
        // Being built from a map turns the chrome on, even though this one names only fullScreen.
        MacosChromeMetrics window = MacosChromeMetrics::fromMap({{QStringLiteral("fullScreen"), true}});
        QVERIFY(window.enabled);
        // Inside the window's content the chrome is off and both side insets drop to 0, while
        // height and fullScreen are carried over unchanged.
        const MacosChromeMetrics inside = window.insideWindowContent();
        QVERIFY(!inside.enabled);
        QCOMPARE(inside.height, 52.0);
        QCOMPARE(inside.leadingInset, 0.0);
        QCOMPARE(inside.trailingInset, 0.0);
        QVERIFY(inside.fullScreen);
        QCOMPARE(MacosChrome::contentMetrics().leadingInset, 0.0);
    }

    void metricsReadFromAHostsMap_data()
    {
        QTest::addColumn<QVariantMap>("map");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("leading");
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("missing keys keep the defaults") << QVariantMap{} << 52.0 << 96.0 << false;
        // A host can send an explicit null, which counts as a missing key and not as a value of
        // the wrong type.
        QTest::newRow("null keeps the default")
            << QVariantMap{{"height", QVariant::fromValue(nullptr)}} << 52.0 << 96.0 << false;
        // An integer is accepted where a double is stored: 38 becomes 38.0, and the keys not given
        // keep their defaults.
        QTest::newRow("numbers are taken")
            << QVariantMap{{"height", 38}, {"leadingInset", 80.5}} << 38.0 << 80.5 << false;
        QTest::newRow("full screen when exactly true") << QVariantMap{{"fullScreen", true}} << 52.0 << 96.0 << true;
        // QVariant's own toBool() would turn both 1 and "true" into true, so the reader has to
        // check for a real bool instead of converting.
        QTest::newRow("1 is not full screen") << QVariantMap{{"fullScreen", 1}} << 52.0 << 96.0 << false;
        QTest::newRow("\"true\" is not full screen") << QVariantMap{{"fullScreen", "true"}} << 52.0 << 96.0 << false;
    }
    void metricsReadFromAHostsMap()
    {
        QFETCH(QVariantMap, map);
        QFETCH(double, height);
        QFETCH(double, leading);
        QFETCH(bool, fullScreen);
        const MacosChromeMetrics m = MacosChromeMetrics::fromMap(map);
        // Holds for the empty map as well: enabled comes from having read a map, not from a key in
        // it.
        QVERIFY(m.enabled);
        QCOMPARE(m.height, height);
        QCOMPARE(m.leadingInset, leading);
        QCOMPARE(m.trailingInset, 12.0);
        QCOMPARE(m.fullScreen, fullScreen);
    }

    void aKeyOfTheWrongTypeFailsTheRead()
    {
        // The text "52" could be converted to a number, but it is rejected with an exception
        // instead of being parsed or replaced by the default.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 MacosChromeMetrics::fromMap({{QStringLiteral("height"), QStringLiteral("52")}}));
    }

    void theAppBarIsTheStandardBar()
    {
        testing::QmlHarness harness(QSize(600, 200));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.Navigation\nItem {\n"
                                   "  MacosAppBar { objectName: \"plain\"; width: 600; title: \"Saved tabs\" }\n"
                                   "  MacosAppBar { objectName: \"tall\"; y: 60; width: 600; toolbarHeight: 64;\n"
                                   "    title: \"History\"; canGoBack: true }\n}"));
        auto* plain = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("plain")));
        auto* tall = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("tall")));
        QVERIFY(plain && tall);
        // The plain bar sets no toolbarHeight and gets 56; the tall one asks for 64 and gets
        // exactly that. The second bar starts at y 60, so the two do not overlap.
        QCOMPARE(plain->height(), 56.0);
        QCOMPARE(tall->height(), 64.0);
        QVERIFY(!plain->property("metrics").value<MacosChromeMetrics>().enabled);
        // The parts are looked up under each bar, because both bars contain children with the same
        // object names.
        QCOMPARE(plain->findChild<QObject*>(QStringLiteral("macos-app-bar-title"))->property("text").toString(),
                 QStringLiteral("Saved tabs"));
        // A route that can go back gets the back button; one that cannot has none.
        QVERIFY(!plain->findChild<QQuickItem*>(QStringLiteral("macos-app-bar-back"))->isVisible());
        // The button exists in both bars, and canGoBack decides only its visibility. That is why
        // the check reads isVisible() and not whether the child was found.
        QVERIFY(tall->findChild<QQuickItem*>(QStringLiteral("macos-app-bar-back"))->isVisible());
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("macos-app-bar-standard"));
    }
};

int main(int argc, char** argv)
{
    // Must exist before the test runs, since Qt Quick windows need a QGuiApplication; a
    // QCoreApplication would not do.
    QGuiApplication app(argc, argv);
    TestWindowChrome test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_chrome.moc"
