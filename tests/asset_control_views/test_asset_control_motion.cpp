// The browser's animated building blocks in QML: how long an entrance waits and whether it moves
// at all, the breathing placeholder, the turning refresh icon, and each at rest with reduced
// motion.
#include "asset_control_qml_types.h"
#include "asset_control_views_tests.h"

#include "support/qml/qml_harness.h"
#include "support/wait_until.h"

#include "asset_control/ui/asset_control_motion.h"

#include <QQuickItem>
#include <QTest>

namespace vantorel {

using testing::QmlHarness;

namespace {

// Every test loads this one scene. The root carries index and spinning so that a test can steer
// the children through it. entrances() swaps the exact text "property int index: 0" before
// loading, so rewording that line would silently leave every row at index 0.
const char* const blocks = R"(
import QtQuick
import Vantorel.AssetControl
Item {
    width: 400
    height: 400
    property int index: 0
    property bool spinning: false
    AssetControlEntrance { objectName: "entrance"; index: parent.index; width: 100; height: 20 }
    AssetControlPulse { objectName: "pulse"; width: 100; height: 20; Rectangle { width: 10; height: 10 } }
    AssetControlSpin { objectName: "spin"; spinning: parent.spinning; width: 20; height: 20 }
    AssetControlListSkeleton { y: 100; width: 400; height: 300; compactCards: true }
}
)";

} // namespace

// Qt Test runs the private slots in the order they are declared and feeds a slot from its _data
// namesake. Because Q_OBJECT stands in a .cpp, the .moc include at the end of the file has to
// stay.
class TestAssetControlMotion : public QObject
{
    Q_OBJECT

private slots:
    // Registration comes before any load, since the scene imports Vantorel.AssetControl.
    void initTestCase()
    {
        testing::registerAssetControlQmlTypes();
        AssetControlMotion::shared().setReduced(false);
    }
    // The motion setting is shared by the whole process and several tests switch it on halfway. Qt
    // Test calls cleanup() after each function and data row, failed ones too, so the next starts
    // with motion on.
    void cleanup() { AssetControlMotion::shared().setReduced(false); }

    // The delay grows by 35 ms per index: 4 gives 140 and 10 gives 350. It is capped there, so
    // index 12 reports 350 rather than 420, and it no longer moves at all.
    void entrances_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("moves");
        QTest::newRow("the first starts at once") << false << 0 << 0 << true;
        QTest::newRow("the fifth waits 140 ms") << false << 4 << 140 << true;
        QTest::newRow("the eleventh waits 350 ms") << false << 10 << 350 << true;
        QTest::newRow("the thirteenth shows at once") << false << 12 << 350 << false;
        QTest::newRow("reduced motion shows the first at once") << true << 0 << 0 << false;
    }
    void entrances()
    {
        QFETCH(bool, reduced);
        QFETCH(int, index);
        QFETCH(int, delay);
        QFETCH(bool, moves);
        // Set before the scene loads, so the entrance is already created under the row's setting.
        AssetControlMotion::shared().setReduced(reduced);
        QmlHarness harness(QSize(400, 400));
        QString source = QString::fromUtf8(blocks);
        source.replace(QStringLiteral("property int index: 0"), QStringLiteral("property int index: %1").arg(index));
        QVERIFY(harness.loadInline(source.toUtf8()));
        QObject* entrance = harness.find(QStringLiteral("entrance"));
        QVERIFY(entrance);
        QCOMPARE(entrance->property("delay").toInt(), delay);
        QCOMPARE(entrance->property("animated").toBool(), moves);
        if (moves) {
            // Read straight after the load, before anything waits, because a finished entrance
            // also stands at 1.
            QVERIFY(entrance->property("progress").toDouble() < 1);
            // The comparison is exact: the animation has to land on 1, not just near it. The 5000
            // ms are only an upper limit.
            QVERIFY(testing::waitUntil([&] { return entrance->property("progress").toDouble() == 1; }, 5000));
        } else {
            QCOMPARE(entrance->property("progress").toDouble(), 1.0);
        }
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    void placeholdersBreatheUnlessMotionIsReduced()
    {
        QmlHarness harness(QSize(400, 400));
        QVERIFY(harness.loadInline(QByteArray(blocks)));
        auto* faded = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("asset-control-pulse-faded")));
        QVERIFY(faded);
        QVERIFY(testing::waitUntil([&] { return faded->opacity() < 0.9; }, 5000));
        // The wait ends somewhere below 0.9, so only the floor of the breathing, 0.45, is checked
        // here.
        QVERIFY(faded->opacity() >= 0.45);
        AssetControlMotion::shared().setReduced(true);
        // Nothing waits between the switch and this check: a placeholder in mid-breath must take
        // its resting opacity of 0.8 at once.
        QCOMPARE(faded->opacity(), 0.8);
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    void theRefreshIconTurnsAndComesToRestUpright()
    {
        QmlHarness harness(QSize(400, 400));
        QVERIFY(harness.loadInline(QByteArray(blocks)));
        auto* turned = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("asset-control-spin-turned")));
        QVERIFY(turned);
        QCOMPARE(turned->rotation(), 0.0);
        harness.root()->setProperty("spinning", true);
        QVERIFY(testing::waitUntil([&] { return turned->rotation() > 0; }, 5000));
        harness.root()->setProperty("spinning", false);
        // Stopping in mid-turn puts the icon back to 0 within the property change itself, without
        // running out the turn.
        QCOMPARE(turned->rotation(), 0.0);
        // With reduced motion it stands still while the refresh runs.
        AssetControlMotion::shared().setReduced(true);
        harness.root()->setProperty("spinning", true);
        QCOMPARE(turned->rotation(), 0.0);
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    void compactCardsLeaveThePictureOutOfTheSkeleton()
    {
        QmlHarness harness(QSize(400, 400));
        QVERIFY(harness.loadInline(QByteArray(blocks)));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-loading-list")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-control-loading-picture")));
        harness.saveScreenshot(QStringLiteral("asset-control-loading-list-compact"));
        QObject* skeleton = harness.find(QStringLiteral("asset-control-loading-list"));
        QVERIFY(skeleton);
        // The same skeleton is switched while it is on screen, so the picture has to follow the
        // property and not just its value at creation. A frame is awaited before looking again.
        skeleton->setProperty("compactCards", false);
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-loading-picture")));
        harness.saveScreenshot(QStringLiteral("asset-control-loading-list"));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }
};

// Hands the test out as a plain QObject, so the caller needs no declaration of the class, which
// exists only in this .cpp.
std::unique_ptr<QObject> makeAssetControlMotionTest()
{
    return std::make_unique<TestAssetControlMotion>();
}

} // namespace vantorel

#include "test_asset_control_motion.moc"
