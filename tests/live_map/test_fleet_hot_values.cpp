/*
 * Runs scripted sequences of writes and snapshots against the shared value array and, after each
 * step, compares it with a plain vector that gets the same writes. Every held snapshot is stored
 * beside a copy of that vector from the moment it was taken, so a write that reaches an older
 * snapshot shows at the step that caused it. A second test covers replacing the whole array while
 * a snapshot is held.
 */
#include "live_map_tests.h"

#include "live_map/client/fleet_snapshot.h"

#include <QTest>

#include <deque>

namespace vantorel {

namespace {

AssetHotValues valuesAt(double latitude)
{
    AssetHotValues values;
    values.latitude = latitude;
    values.longitude = 153.0;
    return values;
}

// Gives an empty text when both are equal, so a QCOMPARE with QString() prints the first
// difference. Whole values are compared but only latitudes printed, since valuesAt() varies
// nothing else.
QString mismatch(const std::vector<AssetHotValues>& seen, const std::vector<AssetHotValues>& expected)
{
    if (seen.size() != expected.size())
        return QStringLiteral("%1 values, expected %2").arg(seen.size()).arg(expected.size());
    for (std::size_t place = 0; place < seen.size(); ++place) {
        if (!(seen[place] == expected[place]))
            return QStringLiteral("place %1: %2, expected %3")
                .arg(place)
                .arg(seen[place].latitude)
                .arg(expected[place].latitude);
    }
    return {};
}

} // namespace

/// The hot array merges write while views hold snapshots of earlier revisions.
class FleetHotValuesTest : public QObject
{
    Q_OBJECT

private slots:
    // Steps: "h" a view takes the values, "r" the oldest view lets go, "w<place>" a write.
    void heldValuesNeverChangeAndNewOnesHaveEveryWrite_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::newRow("a view takes each revision and lets go of the one before") << "h w1 w4 h r w2 w1 h r w7 h r w0";
        QTest::newRow("a view holds two revisions at once") << "h w1 h w2 h w3 r w4 r w5 h w6";
        // After "w1 w2 h" the view expects 100 at place 1 and 101 at place 2; the writes that
        // follow may show only in the array.
        QTest::newRow("writes with no view between them") << "w1 w2 h w3 w4 w5 r w6 w7 h w1";
        QTest::newRow("a revision the view still holds is not reused") << "h w1 h w2 w3 h w4 r r w5";
        QTest::newRow("more writes than the spare may fall behind by") << "h w1 h r w0 w1 w2 w3 w4 w5 w6 w7 h w2 r w3";
        QTest::newRow("the same place again and again") << "h w3 h r w3 h r w3 w3 h w3";
        QTest::newRow("a spare left too far behind is brought up to date when it is needed")
            << "h w1 r w2 w3 w4 w5 h w6 w7 h r w0";
    }

    void heldValuesNeverChangeAndNewOnesHaveEveryWrite()
    {
        QFETCH(QString, steps);
        constexpr std::size_t size = 8;
        std::vector<AssetHotValues> model;
        for (std::size_t place = 0; place < size; ++place)
            model.push_back(valuesAt(double(place)));
        FleetHotValues hot;
        hot.reset(model);
        struct Held
        {
            std::shared_ptr<const std::vector<AssetHotValues>> values;
            std::vector<AssetHotValues> expected;
        };
        std::deque<Held> views;
        // Starting above the first latitudes, 0 to 7, and counting up makes each written value
        // unique, so a lost or misplaced write cannot compare equal.
        double next = 100;
        for (const QString& step : steps.split(u' ')) {
            if (step == u"h") {
                views.push_back({hot.shared(), model});
            } else if (step == u"r") {
                // The script must have a view to release: pop_front() on an empty deque is
                // undefined.
                views.pop_front();
            } else {
                const std::size_t place = step.mid(1).toUInt();
                model[place] = valuesAt(next++);
                hot.set(place, model[place]);
            }
            QCOMPARE(mismatch(*hot.shared(), model), QString());
            for (const Held& view : views)
                QCOMPARE(mismatch(*view.values, view.expected), QString());
        }
    }

    void aResetDropsWhatCameBefore()
    {
        FleetHotValues hot;
        hot.reset({valuesAt(1), valuesAt(2)});
        const auto held = hot.shared();
        hot.set(0, valuesAt(3));
        hot.reset({valuesAt(7)});
        hot.set(0, valuesAt(8));
        QCOMPARE(hot.size(), std::size_t(1));
        QCOMPARE(hot.shared()->front().latitude, 8.0);
        // The held snapshot saw neither the write of 3 nor the reset.
        QCOMPARE(held->front().latitude, 1.0);
    }
};

std::unique_ptr<QObject> makeFleetHotValuesTest()
{
    return std::make_unique<FleetHotValuesTest>();
}

} // namespace vantorel

#include "test_fleet_hot_values.moc"
