/*
 * Checks the fraction that a mobile split controller keeps when the history panel is shown or
 * resized. Each row starts from a fresh controller, moves it through resizeTo or ensureVisible,
 * and reads the fraction back. Change signals are counted too, so a call that alters nothing must
 * also stay silent.
 */
#include "replay_tests.h"

#include "live_map/history_replay/history_split_controllers.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace vantorel {

class HistorySplitControllersTest : public QObject
{
    Q_OBJECT

private slots:
    void ensureVisibleOnlyGrows_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("notified");
        QTest::newRow("fresh") << HistoryMobileSplitController::initialFraction << false << 0.36 << 1;
        // The fraction already equals the minimum of 0.36, so nothing changes and no signal is
        // sent.
        QTest::newRow("already shown") << 0.36 << false << 0.36 << 0;
        QTest::newRow("expanded from half") << 0.5 << true << 0.66 << 1;
        // Expanding asks for at least 0.66. A split at 0.8 is above that and is not pulled back.
        QTest::newRow("expanded leaves a larger split") << 0.8 << true << 0.8 << 0;
    }

    void ensureVisibleOnlyGrows()
    {
        QFETCH(double, start);
        QFETCH(bool, expanded);
        QFETCH(double, fraction);
        QFETCH(int, notified);
        HistoryMobileSplitController split;
        split.resizeTo(start);
        // The spy is attached after resizeTo, so the signal from setting the start value is not
        // counted.
        QSignalSpy changes(&split, &HistoryMobileSplitController::changed);
        split.ensureVisible(expanded);
        QCOMPARE(split.fraction(), fraction);
        QCOMPARE(changes.count(), notified);
    }

    void resizeClampsAndIgnoresNonFinite_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("fraction");
        QTest::newRow("above one") << 1.7 << 1.0;
        QTest::newRow("below zero") << -0.2 << 0.0;
        QTest::newRow("NaN") << std::nan("") << HistoryMobileSplitController::initialFraction;
        // Infinity is dropped like NaN, not clamped to 1, so the fraction stays where it was.
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity()
                                  << HistoryMobileSplitController::initialFraction;
    }

    void resizeClampsAndIgnoresNonFinite()
    {
        QFETCH(double, value);
        QFETCH(double, fraction);
        HistoryMobileSplitController split;
        split.resizeTo(value);
        QCOMPARE(split.fraction(), fraction);
    }
};

std::unique_ptr<QObject> makeHistorySplitControllersTest()
{
    return std::make_unique<HistorySplitControllersTest>();
}

} // namespace vantorel

#include "test_history_split_controllers.moc"
