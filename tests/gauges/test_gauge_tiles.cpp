/*
 * Checks the gauge tiles and the details sheet opened from them: grid sizes, number texts, tints,
 * dial geometry, tooltips and detail fields. Most tests call gauge_tiles functions with a fixed
 * time, and the dial fraction is read through LiveGaugesPanelState, as the range rule lies there.
 * GaugeDetailsSheetState fetches its readings and its time through callbacks, so the tests change
 * local variables and announce that with inputsChanged. The sheet refreshes in posted work, which
 * is why settlePostedWork has to run before the result is looked at.
 */
#include "gauges_tests.h"

#include "live_map/gauges/gauge_details_sheet.h"
#include "live_map/gauges/gauge_tiles.h"
#include "live_map/gauges/live_gauges_panel_state.h"
#include "support/core/fake_clock.h"
#include "support/settle_posted_work.h"

#include <QSignalSpy>
#include <QTest>

namespace vantorel {

using testing::settlePostedWork;

namespace {

constexpr qint64 nowGaugeTiles = 1797408000000;

// Value and time are both optional, so a test can drop either one; left alone, the time is the
// present and the reading is fresh.
GaugeValue reading(const QString& key, std::optional<Json> value, std::optional<qint64> recorded = nowGaugeTiles)
{
    GaugeValue v;
    v.key = key;
    v.label = key;
    v.value = std::move(value);
    v.recordTimeMs = recorded;
    v.source = GaugeSource::can;
    return v;
}

// Comparing the labels as one list checks their order as well as their presence.
QStringList labelsOf(const QList<gauge_presentation::DetailField>& fields)
{
    QStringList labels;
    for (const auto& field : fields)
        labels.append(field.label);
    return labels;
}

} // namespace

class GaugeTilesTest : public QObject
{
    Q_OBJECT

private slots:
    void grid_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("maxColumns");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("tinted");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("tileWidth");
        QTest::addColumn<double>("tileHeight");
        // A width of 0 stands for unbounded here.
        QTest::newRow("unbounded is 700 wide") << 0.0 << 3 << false << false << 1.0 << 3 << (700 - 20) / 3.0 << 156.0;
        // Tinted tiles are 20 px taller at the same width: 176 against 156. The two gaps between
        // three columns take 10 px each, hence (700 - 20) / 3.
        QTest::newRow("unbounded, tinted") << 0.0 << 8 << false << true << 1.0 << 3 << (700 - 20) / 3.0 << 176.0;
        // Two columns share what one gap leaves: (400 - 10) / 2 = 195. The limit of 8 is not
        // reached, because the width decides first.
        QTest::newRow("8 columns, 400 wide, compact") << 400.0 << 8 << true << false << 1.0 << 2 << 195.0 << 122.0;
        // Larger text needs wider tiles, so the second column is dropped. The height grows from
        // 122 to 178, less than the 183 that plain multiplication by 1.5 would give.
        QTest::newRow("same at text scale 1.5") << 400.0 << 8 << true << false << 1.5 << 1 << 400.0 << 178.0;
        QTest::newRow("column limit holds") << 2000.0 << 3 << false << false << 1.0 << 3 << (2000 - 20) / 3.0 << 156.0;
        // The column count never falls below one, and that column takes the width there is,
        // however small.
        QTest::newRow("too narrow still has one") << 100.0 << 3 << false << false << 1.0 << 1 << 100.0 << 156.0;
        QTest::newRow("scale below 1 counts as 1") << 400.0 << 8 << true << false << 0.5 << 2 << 195.0 << 122.0;
    }
    void grid()
    {
        QFETCH(double, width);
        QFETCH(int, maxColumns);
        QFETCH(bool, compact);
        QFETCH(bool, tinted);
        QFETCH(double, scale);
        // Zero is only the table's way of writing "no width"; the function itself is given an
        // empty optional for it.
        const auto g = gauge_tiles::grid(width > 0 ? std::optional<double>(width) : std::nullopt, maxColumns, compact,
                                         tinted, scale);
        QTEST(g.columns, "columns");
        QTEST(g.tileWidth, "tileWidth");
        QTEST(g.tileHeight, "tileHeight");
    }

    void displayValue_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("shown");
        QTest::newRow("millions") << "1234567"
                                  << "1,234,567";
        // The value is rounded, not cut: 1234.56 becomes 1,235. Below a thousand the decimals
        // stay, as in the next row.
        QTest::newRow("thousands drop decimals") << "1234.56"
                                                 << "1,235";
        QTest::newRow("small decimal") << "12.5"
                                       << "12.5";
        QTest::newRow("below a thousand") << "999"
                                          << "999";
        QTest::newRow("negative") << "-45000"
                                  << "-45,000";
        // The column holds JSON, so the inner quotes make this a string. Strings are shown as they
        // come, even when they begin with a number that could be grouped.
        QTest::newRow("text unchanged") << "\"1234567 km\""
                                        << "1234567 km";
    }
    void displayValue()
    {
        QFETCH(QString, raw);
        const GaugeValue v = reading(QStringLiteral("Engine RPM"), Json::parse(raw.toStdString()));
        QTEST(gauge_tiles::displayValue(v), "shown");
    }

    void tint_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("colour");
        // The key contains two known words and the order in which they are looked for decides, so
        // reordering them changes the colours of existing gauges.
        QTest::newRow("fuel before temp") << "Fuel Temperature"
                                          << "#ffb9770e";
        QTest::newRow("volt before battery") << "__telematics__battery_voltage"
                                             << "#ff8b3fbf";
        QTest::newRow("battery alone") << "Battery level"
                                       << "#ff8b3fbf";
        QTest::newRow("odometer meter") << "__meter_odo__1"
                                        << "#ff4f57cf";
        QTest::newRow("signal") << "__telematics__cellular_quality"
                                << "#ff1e8449";
        QTest::newRow("no word: brand") << "Engine RPM"
                                        << "#ff123456";
    }
    void tint()
    {
        QFETCH(QString, key);
        // The colour passed in is used only when no word matches, as in the last row.
        QTEST(gauge_tiles::tint(key, QColor(0x12, 0x34, 0x56), true).name(QColor::HexArgb), "colour");
    }

    void tintOutsideTheLightThemeMovesTowardWhite()
    {
        // 0xB9 = 185 → 185 + 70 * 0.35 = 209.5, rounded.
        const QColor dark = gauge_tiles::tint(QStringLiteral("fuel"), Qt::black, false);
        // Green goes from 119 to 119 + 136 * 0.35 = 166.6, so 167, and blue from 14 to 98.35, so
        // 98. The black passed as the brand colour has no effect because "fuel" matches.
        QCOMPARE(dark.red(), 210);
        QCOMPARE(dark.green(), int(std::lround(0x77 + (255 - 0x77) * 0.35)));
        QCOMPARE(dark.blue(), int(std::lround(0x0E + (255 - 0x0E) * 0.35)));
    }

    void dial_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("sweep");
        QTest::addColumn<double>("needle");
        // Fractions outside 0 to 1 are held to the ends, so the arc and the needle cannot leave
        // the half circle. The needle angle is the sweep plus 180 in each row.
        QTest::newRow("over the top is full") << 1.5 << 180.0 << 360.0;
        QTest::newRow("below the bottom is empty") << -0.05 << 0.0 << 180.0;
        QTest::newRow("half way points up") << 0.5 << 90.0 << 270.0;
    }
    void dial()
    {
        QFETCH(double, fraction);
        // Centre, radius and needle length come from the 200 by 80 box alone, so they are the same
        // for each fraction. The needle ends 10 px inside the arc.
        const auto d = gauge_tiles::dialGeometry(200, 80, fraction);
        QCOMPARE(d.centreX, 100.0);
        QCOMPARE(d.centreY, 78.0);
        QCOMPARE(d.radius, 74.0);
        QCOMPARE(d.needleLength, 64.0);
        QTEST(d.sweep, "sweep");
        QTEST(d.needleAngle, "needle");
    }

    // A dial's arc is its value's place between min and max, held to the ends; without a span or
    // a number the tile draws neither a dial nor a range bar, only the value.
    void dialFraction_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<double>("max");
        QTest::addColumn<bool>("dial");
        QTest::addColumn<double>("fraction");
        QTest::newRow("above max is full") << QByteArray("150") << 100.0 << true << 1.0;
        QTest::newRow("below min is empty") << QByteArray("-5") << 100.0 << true << 0.0;
        QTest::newRow("a quarter of the way") << QByteArray("25") << 100.0 << true << 0.25;
        // With max equal to min the span is zero and no place within it can be computed, so there
        // is no dial, even though the value is a number.
        QTest::newRow("max equal to min") << QByteArray("5") << 0.0 << false << 0.0;
        QTest::newRow("a text value") << QByteArray(R"("high")") << 100.0 << false << 0.0;
    }
    void dialFraction()
    {
        QFETCH(QByteArray, value);
        QFETCH(double, max);
        GaugeValue v = reading(QStringLiteral("Boost Pressure"), Json::parse(value.toStdString()));
        // Each row asks for a dial, so a false in the map comes from the panel's own check of
        // range and value.
        v.definition.dial = true;
        v.definition.min = 0;
        v.definition.max = max;
        FakeClock clock(nowGaugeTiles);
        const LiveGaugesPanelState panel(clock, {});
        const QVariantMap map = panel.readingMap(v, nowGaugeTiles);
        // Reading a missing key from a QVariantMap gives false and 0, so the last two rows hold
        // whether the panel leaves these entries out or writes them.
        QTEST(map.value(QStringLiteral("dial")).toBool(), "dial");
        QTEST(map.value(QStringLiteral("fraction")).toDouble(), "fraction");
    }

    // A radius of zero or less stands for "nothing to draw", so code that paints a dial has to
    // test it first.
    void dialInATinyBoxDrawsNothing() { QVERIFY(gauge_tiles::dialGeometry(10, 4, 0.5).radius <= 0); }

    void heldWarningTooltipListsBoth()
    {
        GaugeValue v = reading(QStringLiteral("Coolant"), Json(50));
        v.held = true;
        v.fault = false;
        // 50 lies above the warning limit of 40. Held and warning are then listed together in one
        // tooltip, while a reading with no state gets an empty one.
        v.definition.warn = 40;
        QVERIFY(v.warning());
        QCOMPARE(gauge_tiles::statesTooltip(v, nowGaugeTiles), QStringLiteral("Held reading · Warning reading. Tap for details."));
        QCOMPARE(gauge_tiles::statesTooltip(reading(QStringLiteral("Coolant"), Json(1)), nowGaugeTiles), QString());
    }

    void footerAndDescription()
    {
        // Five minutes is old enough to be outdated. The description says so, whereas the footer
        // shows only the source and the age.
        const GaugeValue v = reading(QStringLiteral("Engine RPM"), Json(1500), nowGaugeTiles - 5 * 60'000);
        QCOMPARE(gauge_tiles::footer(v, nowGaugeTiles), QStringLiteral("CAN · 5m ago"));
        QCOMPARE(gauge_tiles::footer(reading(QStringLiteral("x"), Json(1), std::nullopt), nowGaugeTiles),
                 QStringLiteral("CAN · Time unavailable"));
        QCOMPARE(gauge_tiles::description(v, nowGaugeTiles),
                 QStringLiteral("Engine RPM, 1,500. CAN · 5m ago. Outdated reading. Tap for details"));
    }

    // Unlike the compact cells', the tiles' details always say the state and the receive time.
    void tileDetailsAlwaysHaveStateAndReceived()
    {
        GaugeValue v = reading(QStringLiteral("Engine RPM"), Json(1500));
        v.receiveTimeMs = nowGaugeTiles;
        QCOMPARE(labelsOf(gauge_tiles::detailFields(v, nowGaugeTiles, true)),
                 (QStringList{"Reading state", "Reading age", "Recorded", "Received", "Source"}));
        QCOMPARE(gauge_tiles::detailFields(v, nowGaugeTiles, true).first().value, QStringLiteral("Current reading"));
        // Without times the age field disappears, but Recorded and Received stay and say that the
        // time is unavailable. With live false the state reads "Updates paused".
        v.recordTimeMs.reset();
        v.receiveTimeMs.reset();
        const auto fields = gauge_tiles::detailFields(v, nowGaugeTiles, false);
        QCOMPARE(labelsOf(fields), (QStringList{"Reading state", "Recorded", "Received", "Source"}));
        QCOMPARE(fields[0].value, QStringLiteral("Updates paused"));
        QCOMPARE(fields[1].value, QStringLiteral("Time unavailable"));
        QCOMPARE(fields[2].value, QStringLiteral("Time unavailable"));
        QCOMPARE(fields[3].value, QStringLiteral("CAN bus"));
    }

    // The sheet follows its reading by key, says "Updates paused" once it is gone, and a second
    // open while one is shown does nothing.
    void detailsSheetFollowsItsReading()
    {
        // The sheet's callbacks capture these two variables by reference, so they are declared
        // before it and destroyed after it.
        QList<GaugeValue> drawn{reading(QStringLiteral("A"), Json(1)), reading(QStringLiteral("B"), Json(2))};
        qint64 clock = nowGaugeTiles;
        GaugeDetailsSheetState sheet(
            GaugeDetailsSheetState::Form::compact, [&] { return drawn; }, [&] { return clock; });
        // A key that is not drawn is refused and leaves the sheet closed; otherwise the next open
        // would fail too.
        QVERIFY(!sheet.open(QStringLiteral("missing")));
        QVERIFY(sheet.open(QStringLiteral("B")));
        QVERIFY(!sheet.open(QStringLiteral("A")));
        QCOMPARE(sheet.display(), QStringLiteral("2"));

        // Attached after opening, so only signals from the refreshes below are counted.
        QSignalSpy changes(&sheet, &GaugeDetailsSheetState::changed);
        drawn[1].value = Json(3);
        clock += 90'000;
        // Three announcements in a row lead to one signal, and none is sent before the posted work
        // has run.
        sheet.inputsChanged();
        sheet.inputsChanged();
        sheet.inputsChanged();
        QCOMPARE(changes.count(), 0);
        settlePostedWork();
        QCOMPARE(changes.count(), 1);
        QCOMPARE(sheet.display(), QStringLiteral("3"));
        QVERIFY(sheet.live());

        // Once its reading is gone the sheet keeps the last value, 3, and stops being live. 90 s
        // and 60 s have passed since the recorded time, 150 s in all, which is shown as 2m.
        drawn.removeAt(1);
        clock += 60'000;
        sheet.inputsChanged();
        settlePostedWork();
        QVERIFY(!sheet.live());
        QCOMPARE(sheet.display(), QStringLiteral("3"));
        const QVariantList fields = sheet.fields();
        QVERIFY(fields.first().toMap().value(QStringLiteral("value")).toString().startsWith(u"Updates paused"));
        // The age keeps growing with the panel's time.
        QCOMPARE(fields[1].toMap().value(QStringLiteral("value")).toString(), QStringLiteral("2m ago at last update"));

        // A refresh scheduled for a sheet that has since closed leaves the next one alone.
        sheet.inputsChanged();
        sheet.close();
        QVERIFY(sheet.open(QStringLiteral("A")));
        // Drops the signals from closing and opening, so a count above zero could come only from
        // the refresh that was still pending.
        changes.clear();
        settlePostedWork();
        QCOMPARE(changes.count(), 0);
        QVERIFY(sheet.live());
    }

    void pauseKeepsTheReadingAndTime()
    {
        QList<GaugeValue> drawn{reading(QStringLiteral("A"), Json(7))};
        GaugeDetailsSheetState sheet(
            GaugeDetailsSheetState::Form::tiles, [&] { return drawn; }, [] { return nowGaugeTiles; });
        QVERIFY(sheet.open(QStringLiteral("A")));
        // Pausing is not closing: the sheet stays open with its reading and only stops being live.
        // In the tiles form the state is exactly "Updates paused", while the compact form was
        // checked only for beginning with it.
        sheet.pause();
        QVERIFY(sheet.isOpen());
        QVERIFY(!sheet.live());
        QCOMPARE(sheet.fields().first().toMap().value(QStringLiteral("value")).toString(),
                 QStringLiteral("Updates paused"));
        sheet.close();
        QVERIFY(!sheet.isOpen());
    }
};

// Ownership passes to the caller, and the test class itself stays unknown outside this .cpp.
std::unique_ptr<QObject> makeGaugeTilesTest()
{
    return std::make_unique<GaugeTilesTest>();
}

} // namespace vantorel

#include "test_gauge_tiles.moc"
