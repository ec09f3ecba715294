/*
 * Checks how gauge readings turn into the texts and rows of the compact display: short meter
 * labels, reading states with their tooltip, the split into one or two columns, and the detail
 * fields. The functions under test take the time as an argument, so ages are fixed offsets from
 * nowGaugePresentation and no clock is needed. meter and small build the two kinds of reading, and
 * the tests then change just the fields they are about.
 */
#include "gauges_tests.h"

#include "live_map/gauges/gauge_presentation.h"

#include <QTest>

namespace vantorel {

namespace {

constexpr qint64 nowGaugePresentation = 1797408000000;

// Leaves the recorded time unset, which liveMeterWithoutStatesOrTime relies on.
GaugeValue meter(const QString& label)
{
    GaugeValue v;
    v.key = QStringLiteral("__meter_hours__1");
    v.label = label;
    v.source = GaugeSource::meter;
    v.value = Json(12);
    return v;
}

// Recorded at the fixed present, so the reading is fresh until a test moves its time back.
GaugeValue small(const QString& key)
{
    GaugeValue v;
    v.key = key;
    v.label = key;
    v.value = Json(1);
    v.recordTimeMs = nowGaugePresentation;
    return v;
}

using Rows = QList<QList<qsizetype>>;

// Keeps only the indices into the list of values, so rows can be compared as plain numbers; the
// full flag is checked separately.
Rows cellsOf(const QList<gauge_presentation::CompactRow>& rows)
{
    Rows cells;
    for (const auto& row : rows)
        cells.append(row.cells);
    return cells;
}

} // namespace

class GaugePresentationTest : public QObject
{
    Q_OBJECT

private slots:
    void meterLabels_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shortLabel");
        QTest::newRow("ignition hours") << "Ignition hours"
                                        << "Ign. hours";
        QTest::newRow("trip odometer") << "Trip odometer"
                                       << "Trip odo";
        QTest::newRow("ignition alone") << "Ignition"
                                        << "Ignition";
        // Only the whole word is shortened, so a longer word that begins with it stays as it is.
        QTest::newRow("odometers") << "Trip odometers"
                                   << "Trip odometers";
        // The word has to be the very end of the label. A pattern closed with a plain $ would
        // still match before this line feed and shorten it.
        QTest::newRow("odometer before a line feed") << "Trip odometer\n"
                                                     << "Trip odometer\n";
    }
    void meterLabels()
    {
        QFETCH(QString, label);
        QTEST(gauge_presentation::shortLabel(meter(label)), "shortLabel");
    }

    void heldAndStale()
    {
        GaugeValue v = small(QStringLiteral("Engine RPM"));
        // Two minutes is old enough to count as outdated, so both states apply, and the held one
        // is listed first.
        v.recordTimeMs = nowGaugePresentation - 120'000;
        v.held = true;
        QCOMPARE(gauge_presentation::readingStates(v, nowGaugePresentation),
                 (QStringList{QStringLiteral("Held reading"), QStringLiteral("Outdated reading")}));
        QCOMPARE(gauge_presentation::clockTooltip(v, nowGaugePresentation),
                 QStringLiteral("Held and outdated reading. Tap for details."));
        QVERIFY(gauge_presentation::isMuted(v, nowGaugePresentation));
        // A fault is added behind the states already there and does not replace them.
        v.fault = true;
        QCOMPARE(gauge_presentation::readingStates(v, nowGaugePresentation).last(), QStringLiteral("Tracker fault"));
    }

    // 296 pixels per unit of text scale give two columns; a larger pin takes a line alone.
    void compactRows_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("secondLarge");
        QTest::addColumn<int>("readings");
        QTest::addColumn<Rows>("rows");
        QTest::newRow("295 px is one column") << 295.0 << 1.0 << false << 2 << Rows{{0}, {1}};
        QTest::newRow("296 px pairs") << 296.0 << 1.0 << false << 3 << Rows{{0, 1}, {2}};
        // The limit grows with the text scale: 296 * 1.5 = 444, so 443 is one pixel short of two
        // columns.
        QTest::newRow("scale 1.5 needs 444 px") << 443.0 << 1.5 << false << 2 << Rows{{0}, {1}};
        // 400 px would give two columns, but k1 is pinned large and takes its own line. k0 is then
        // left alone because the order of the values is kept, and k2 and k3 pair up again.
        QTest::newRow("second pinned larger") << 400.0 << 1.0 << true << 4 << Rows{{0}, {1}, {2, 3}};
    }
    void compactRows()
    {
        QFETCH(double, width);
        QFETCH(double, scale);
        QFETCH(bool, secondLarge);
        QFETCH(int, readings);
        QList<GaugeValue> values;
        for (int i = 0; i < readings; ++i)
            values.append(small(QStringLiteral("k%1").arg(i)));
        GaugeLayout layout;
        // The pin only changes the size here: k1 stays second although it is the only key in the
        // layout's order.
        if (secondLarge)
            layout.order.append({QStringLiteral("k1"), GaugeSize::large});
        const auto rows = gauge_presentation::compactRows(values, layout, width, scale);
        QTEST(cellsOf(rows), "rows");
        if (secondLarge) {
            // A row with a single cell is not full for that reason alone; the flag belongs to the
            // larger pin.
            QVERIFY(!rows[0].full);
            QVERIFY(rows[1].full);
        }
    }

    void detailsOfAPausedReading()
    {
        GaugeValue v = small(QStringLiteral("Engine RPM"));
        v.recordTimeMs = nowGaugePresentation - 300'000;
        // The receive time equals the recorded time, and the loop below checks that no Received
        // field is listed then.
        v.receiveTimeMs = v.recordTimeMs;
        const auto fields = gauge_presentation::detailFields(v, nowGaugePresentation, false);
        QCOMPARE(fields.first().label, QStringLiteral("Reading state"));
        QVERIFY(fields.first().value.startsWith(QStringLiteral("Updates paused")));
        QCOMPARE(fields[1].value, QStringLiteral("5m ago at last update"));
        for (const auto& field : fields)
            QVERIFY(field.label != QStringLiteral("Received"));
    }

    void liveMeterWithoutStatesOrTime()
    {
        GaugeValue v = meter(QStringLiteral("Ignition hours"));
        const auto fields = gauge_presentation::detailFields(v, nowGaugePresentation, true);
        // Live, with no state to report and no recorded time, the reading has nothing left to list
        // but its source.
        QCOMPARE(fields.size(), 1);
        QCOMPARE(fields.first().label, QStringLiteral("Source"));
        QCOMPARE(fields.first().value, QStringLiteral("Meter"));
    }
};

std::unique_ptr<QObject> makeGaugePresentationTest()
{
    return std::make_unique<GaugePresentationTest>();
}

} // namespace vantorel

#include "test_gauge_presentation.moc"
