/*
 * Checks the sidebar's geometry, its drag and clamp rules, and the storing of its preferences. The
 * geometry tests are tables over static functions, so they need no window. The preference tests
 * run the real store class over an in-memory key store that can be told to throw. The limits tie
 * the parts together: a preferred width is held between 340 and 1100 and falls back to 430, and
 * the layout then narrows it to fit the surface.
 */
#include "assistant_tests.h"

#include "live_map/task_runner.h"

#include "webview/ai_sidebar.h"

#include <QTest>

#include <limits>

namespace vantorel::testing {
namespace {

// Used as input to show that widths which are not finite get a defined result.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Columns up to "available" are inputs and the rest are expected results. The expected column
// "push" of the result is named "pushes" because "push" already names the requested mode.
class AiSidebarLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void compute_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("push");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("review");
        QTest::addColumn<double>("preferred");
        QTest::addColumn<double>("available");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("pushes");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("inset");

        // The workspace may keep 1400 - 320 = 1080 free for the panel, so the preferred 430 fits.
        // The inset equals the panel's width whenever it pushes and is 0 otherwise.
        QTest::newRow("a wide window pushes at the preferred width")
            << false << true << true << false << 430.0 << 1400.0 << true << true << true << 430.0 << 430.0;
        // The lower bound for pushing, inclusive: 700 - 320 = 380, which is less than the
        // preferred 430 and so becomes the width.
        QTest::newRow("700 still pushes, leaving the workspace 320")
            << false << true << true << false << 430.0 << 700.0 << true << true << true << 380.0 << 380.0;
        // Just below 700 the requested push mode is overridden. Floating has the looser limit of
        // 699.9 - 48 = 651.9, so the panel gets its 430 back.
        QTest::newRow("699.9 floats a docked panel")
            << false << true << true << false << 430.0 << 699.9 << true << false << false << 430.0 << 0.0;
        QTest::newRow("699 floats at the preferred width")
            << false << true << true << false << 430.0 << 699.0 << true << false << false << 430.0 << 0.0;
        // 800 - 320 = 480 cuts the preferred 600.
        QTest::newRow("a wide preference is held to what the workspace leaves")
            << false << true << true << false << 600.0 << 800.0 << true << true << true << 480.0 << 480.0;
        // 600 - 48 = 552 cuts the preferred 1000.
        QTest::newRow("a floating panel keeps 48 free at the left")
            << false << false << true << false << 1000.0 << 600.0 << true << false << false << 552.0 << 0.0;
        QTest::newRow("a surface of 300 is covered whole")
            << false << true << true << false << 430.0 << 300.0 << true << false << false << 300.0 << 0.0;
        // At 340 the minimum width already fills the surface, so the 48 at the left is given up;
        // keeping it would leave 340 - 48 = 292, below the minimum.
        QTest::newRow("a surface of exactly 340 is covered whole")
            << false << false << true << false << 900.0 << 340.0 << true << false << false << 340.0 << 0.0;
        // A review ignores the preferred 430 and may exceed the usual maximum of 1100. 1400 - 48 =
        // 1352 leaves room for the full 1120.
        QTest::newRow("an expanded review floats at 1120")
            << false << false << true << true << 430.0 << 1400.0 << true << false << true << 1120.0 << 0.0;
        // The workspace's 320 still wins over the review's 1120: 1400 - 320 = 1080.
        QTest::newRow("an expanded review pushes up to what leaves 320")
            << false << true << true << true << 430.0 << 1400.0 << true << true << true << 1080.0 << 1080.0;
        QTest::newRow("a preference of 200 shows 340")
            << false << false << true << false << 200.0 << 1400.0 << true << false << true << 340.0 << 0.0;
        // The maximum of 1100 applies before the surface does, which would have allowed 1352.
        QTest::newRow("a preference of 5000 shows 1100")
            << false << false << true << false << 5000.0 << 1400.0 << true << false << true << 1100.0 << 0.0;
        QTest::newRow("a preference that is not finite shows 430")
            << false << true << true << false << nan << 1400.0 << true << true << true << 430.0 << 430.0;
        // "wide" describes the surface and not the panel, so it stays true at 1400 even when the
        // panel is closed.
        QTest::newRow("closed is hidden")
            << false << true << false << false << 430.0 << 1400.0 << false << false << true << 0.0 << 0.0;
        QTest::newRow("no width is hidden")
            << false << true << true << false << 430.0 << 0.0 << false << false << false << 0.0 << 0.0;
        // An infinite surface would pass a plain "at least 700" test, yet the expected result is
        // hidden and not wide.
        QTest::newRow("an unbounded width is hidden")
            << false << true << true << false << 430.0 << inf << false << false << false << 0.0 << 0.0;
        // Compact overrides both the push mode and the width limits: the panel is 1400 wide,
        // beyond the usual maximum, and "wide" is false despite the surface.
        QTest::newRow("compact takes the whole surface and never pushes")
            << true << true << true << false << 430.0 << 1400.0 << true << false << false << 1400.0 << 0.0;
    }

    void compute()
    {
        QFETCH(bool, compact);
        QFETCH(bool, push);
        QFETCH(bool, open);
        QFETCH(bool, review);
        QFETCH(double, preferred);
        QFETCH(double, available);
        const AiSidebarGeometry g = AiSidebarLayout::compute(
            compact, push ? AiSidebarMode::Push : AiSidebarMode::Overlay, open, review, preferred, available);
        QTEST(g.visible, "visible");
        QTEST(g.push, "pushes");
        QTEST(g.wide, "wide");
        QTEST(g.width, "width");
        QTEST(g.inset, "inset");
        // The compact flag is handed through unchanged, also when the panel is hidden.
        QCOMPARE(g.compact, compact);
    }

    // The raw width is surface minus x, then limited as in the layout. For example 1400 - 900 =
    // 500 is within the limits and stays.
    void dragWidth_data()
    {
        QTest::addColumn<double>("surface");
        QTest::addColumn<double>("x");
        QTest::addColumn<bool>("push");
        QTest::addColumn<double>("width");

        QTest::newRow("the pointer's distance from the right edge") << 1400.0 << 900.0 << true << 500.0;
        // 1400 + 50 = 1450 is cut to 1400 - 320 = 1080, so a pointer outside the surface is
        // harmless to the result.
        QTest::newRow("far left of a pushing panel leaves 320") << 1400.0 << -50.0 << true << 1080.0;
        QTest::newRow("far left of a floating panel stops at 1100") << 1400.0 << 0.0 << false << 1100.0;
        QTest::newRow("far left of a narrow floating panel leaves 48") << 800.0 << 0.0 << false << 752.0;
        // The two limits conflict here: 600 - 320 = 280 is below the minimum, and the minimum of
        // 340 wins.
        QTest::newRow("a narrow pushing surface still gives 340") << 600.0 << 0.0 << true << 340.0;
        QTest::newRow("far right stops at 340") << 1400.0 << 1390.0 << true << 340.0;
    }

    void dragWidth()
    {
        QFETCH(double, surface);
        QFETCH(double, x);
        QFETCH(bool, push);
        QTEST(AiSidebarLayout::dragWidth(surface, x, push), "width");
    }

    // Values in range pass unrounded, as 512.4 shows; rounding belongs to saving. Infinity gives
    // the default 430 and not the maximum 1100, so finiteness has to be tested before the range.
    void clampWidth_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("width");
        QTest::newRow("below") << 339.0 << 340.0;
        QTest::newRow("inside") << 512.4 << 512.4;
        QTest::newRow("above") << 2000.0 << 1100.0;
        QTest::newRow("infinite") << inf << 430.0;
        QTest::newRow("not a number") << nan << 430.0;
    }

    void clampWidth()
    {
        QFETCH(double, value);
        QTEST(AiSidebarPreferences::clampWidth(value), "width");
    }
};

/// A store that answers from a table, can throw, and records its writes.
struct FakeKeyStore
{
    QHash<QString, QString> values;
    // Read at each call, so a test can switch failures on and off after the store has been made.
    bool throws = false;
    // Keeps each write in order, including later writes to the same key, which the hash above
    // would hide.
    QList<std::pair<QString, QString>> writes;

    // Both callbacks capture this, so the FakeKeyStore must stay in place and outlive the store it
    // returns. The tests declare it first for that reason.
    AiSidebarPreferencesStore store()
    {
        return AiSidebarPreferencesStore(
            [this](QString key) -> QCoro::Task<std::optional<QString>> {
                // The callback is a coroutine, so the exception is kept in its task and surfaces
                // where the task is awaited, not at the call.
                if (throws)
                    throw std::runtime_error("the store is locked");
                const auto found = values.constFind(key);
                co_return found == values.constEnd() ? std::nullopt : std::optional<QString>(*found);
            },
            [this](QString key, QString value) -> QCoro::Task<> {
                // Thrown before anything is recorded, so a failing write leaves both the list and
                // the values as they were.
                if (throws)
                    throw std::runtime_error("the store is locked");
                writes.append({key, value});
                values.insert(key, value);
                co_return;
            });
    }
};

class AiSidebarPreferencesStoreTest : public QObject
{
    Q_OBJECT

private slots:
    // An invalid QVariant means that the key is absent, which is a different case from a stored
    // text that cannot be used.
    void load_data()
    {
        QTest::addColumn<QVariant>("docked");
        QTest::addColumn<QVariant>("width");
        QTest::addColumn<bool>("push");
        QTest::addColumn<double>("expected");

        QTest::newRow("nothing stored") << QVariant() << QVariant() << false << 430.0;
        QTest::newRow("docked as 1") << QVariant("1") << QVariant("512") << true << 512.0;
        QTest::newRow("docked as true") << QVariant("true") << QVariant("430") << true << 430.0;
        QTest::newRow("yes is not docked") << QVariant("yes") << QVariant("430") << false << 430.0;
        QTest::newRow("a width that is not a number") << QVariant("false") << QVariant("wide") << false << 430.0;
        // A number out of range is clamped, 1200 to 1100 and 100 to 340, while text without a
        // finite number gives the default 430.
        QTest::newRow("a width above the range") << QVariant("true") << QVariant("1200") << true << 1100.0;
        QTest::newRow("a width below the range") << QVariant("true") << QVariant("100") << true << 340.0;
        QTest::newRow("Infinity") << QVariant("true") << QVariant("Infinity") << true << 430.0;
        QTest::newRow("NaN") << QVariant("true") << QVariant("NaN") << true << 430.0;
    }

    void load()
    {
        QFETCH(QVariant, docked);
        QFETCH(QVariant, width);
        FakeKeyStore keys;
        if (docked.isValid())
            keys.values.insert(AiSidebarPreferencesStore::dockedKey, docked.toString());
        if (width.isValid())
            keys.values.insert(AiSidebarPreferencesStore::widthKey, width.toString());
        AiSidebarPreferencesStore store = keys.store();
        const AiSidebarPreferences loaded = run(store.load());
        QTEST(loaded.mode == AiSidebarMode::Push, "push");
        QTEST(loaded.width, "expected");
    }

    void aStoreThatThrowsLoadsTheDefaults()
    {
        FakeKeyStore keys;
        // A docked value is stored on purpose: if it were read in spite of the failure, the mode
        // would be Push and the test would fail.
        keys.values.insert(AiSidebarPreferencesStore::dockedKey, QStringLiteral("true"));
        keys.throws = true;
        AiSidebarPreferencesStore store = keys.store();
        const AiSidebarPreferences loaded = run(store.load());
        QCOMPARE(loaded, (AiSidebarPreferences{AiSidebarMode::Overlay, 430}));
    }

    // Starts two saves before waiting for either. Waiting for the second must find the first done,
    // and the four writes must not interleave: docked then width, one save after the other.
    void savesWriteRoundedWidthsInTheOrderAsked()
    {
        FakeKeyStore keys;
        AiSidebarPreferencesStore store = keys.store();
        auto first = start(store.save({AiSidebarMode::Push, 512.4}));
        auto second = start(store.save({AiSidebarMode::Overlay, 2000}));
        second.get();
        QVERIFY(first.isDone());
        const QList<std::pair<QString, QString>> expected{
            {AiSidebarPreferencesStore::dockedKey, QStringLiteral("true")},
            {AiSidebarPreferencesStore::widthKey, QStringLiteral("512")},
            {AiSidebarPreferencesStore::dockedKey, QStringLiteral("false")},
            {AiSidebarPreferencesStore::widthKey, QStringLiteral("1100")},
        };
        // 512.4 is written rounded as "512" and 2000 clamped as "1100". The last save asked for is
        // the one a later load returns.
        QCOMPARE(keys.writes, expected);
        const AiSidebarPreferences loaded = run(store.load());
        QCOMPARE(loaded, (AiSidebarPreferences{AiSidebarMode::Overlay, 1100}));
    }

    // The first save fails on its write, yet run() must return normally and the store must accept
    // the next save, so that 700 is written.
    void aFailedSaveDoesNotStopTheNext()
    {
        FakeKeyStore keys;
        AiSidebarPreferencesStore store = keys.store();
        keys.throws = true;
        run(store.save({AiSidebarMode::Push, 600}));
        keys.throws = false;
        run(store.save({AiSidebarMode::Push, 700}));
        QCOMPARE(keys.values.value(AiSidebarPreferencesStore::widthKey), QStringLiteral("700"));
    }
};

} // namespace

VANTOREL_ASSISTANT_TEST(AiSidebarLayoutTest)
VANTOREL_ASSISTANT_TEST(AiSidebarPreferencesStoreTest)

} // namespace vantorel::testing

#include "test_ai_sidebar_layout.moc"
