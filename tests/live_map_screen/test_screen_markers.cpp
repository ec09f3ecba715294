/*
 * Checks that the marker inputs built from a fleet of records stay equal to a fresh build, however
 * the fleet changes. The small tests feed hand-made fleets to a LiveMapMarkerInputs and look at
 * its rows, at the count it last wrote and at the places where markers land. The two random tests
 * drive a whole screen through ScreenHarness: dice choose stream messages, filter changes and
 * reads, and the markers kept from round to round are compared with ones built from nothing. Both
 * also count how often the short update path was taken, so they can't pass by rebuilding in full
 * throughout. Comparisons go through helpers that treat NaN headings as equal and compare places
 * bit by bit.
 */
#include "screen_harness.h"

#include "live_map/canvas/map_camera.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/fleet/fleet_candidates.h"
#include "live_map/screen/live_map_marker_inputs.h"
#include "support/settle_posted_work.h"

#include <QDateTime>
#include <QTest>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <random>

using namespace std::chrono_literals;

namespace vantorel::testing {

namespace {

// The place and reference come from the number in the id: "3" gives latitude -27.03 and reference
// "R3". Ids must therefore be numeric, since toInt gives 0 for other text and such assets would
// share latitude -27. The list keeps the order given, which lets tests pass ids out of drawing
// order.
QList<LiveMapAsset> fleetOf(const QStringList& ids)
{
    QList<LiveMapAsset> out;
    for (const QString& id : ids)
        out.append(screenAsset(id, 1'700'000'000'000, -27.0 - id.toInt() * 0.01, 153.0,
                               Json{{"reference", "R" + id.toStdString()}}));
    return out;
}

// Only the latitude is in the update, so the longitude of 153 from fleetOf stays. The result is a
// new record; the caller has to put it back into its list.
LiveMapAsset moved(const LiveMapAsset& asset, double latitude)
{
    return asset.merge(Json{{"location", {{"latitude", latitude}}}});
}

// QPointF's == is fuzzy; a marker must land on the very same place.
bool sameBits(QPointF a, QPointF b)
{
    // Comparing the bits also tells 0.0 from -0.0 and sees a difference in the last digit, which a
    // tolerance would hide.
    return std::bit_cast<quint64>(a.x()) == std::bit_cast<quint64>(b.x())
        && std::bit_cast<quint64>(a.y()) == std::bit_cast<quint64>(b.y());
}

// The Mercator square, written out.
QPointF projected(GeoPoint point)
{
    // Without the clamp the logarithm runs off towards infinity near the poles. At the limit the
    // square ends: latitude -89.5 is treated as -85.0511 and lands at y of about 1, while latitude
    // 0 gives 0.5.
    const double latitude = std::clamp(point.latitude, -85.051128779806589, 85.051128779806589) * std::numbers::pi / 180;
    // Results are compared by their bits, so even an equal formula in another order of operations
    // may round differently and fail. Longitude 153 gives 333 / 360 = 0.925.
    return {(point.longitude + 180) / 360,
            0.5 - std::log(std::tan(std::numbers::pi / 4 + latitude / 2)) / (2 * std::numbers::pi)};
}

// Compares what is drawn, not how it came about: the count last written and the build it came from
// are left out, since a kept object and a fresh one rightly differ there.
bool sameInputs(const MarkerAssets& a, const MarkerAssets& b)
{
    // An asset without a heading holds NaN, and NaN is unequal to itself, so a plain == on the
    // vectors would call two equal builds different.
    const auto headings = [](const std::vector<double>& x, const std::vector<double>& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                          [](double p, double q) { return (std::isnan(p) && std::isnan(q)) || p == q; });
    };
    // Passing both ends of both ranges makes std::equal compare lengths too, so a missing row is a
    // difference and not a read past the end.
    return a.ids == b.ids && std::equal(a.squares.begin(), a.squares.end(), b.squares.begin(), b.squares.end(), sameBits)
        && a.colourKeys == b.colourKeys && a.labels == b.labels && a.statusLabels == b.statusLabels
        && headings(a.headings, b.headings);
}

// Builds one record per id, in the order given, with its contents drawn from the dice. The
// caller's generator is advanced, so a call here shifts the draws that follow it.
QList<LiveMapAsset> randomFleet(std::mt19937& dice, const QStringList& ids, qint64 nowMs)
{
    QList<LiveMapAsset> out;
    for (const QString& id : ids) {
        // Only 50 references exist, R0 to R49, so a fleet of 40 will usually hold some twice and a
        // sort by reference has ties to settle. About a third of the assets are active, which
        // leaves both sides of the status filter filled.
        Json extra{{"reference", "R" + std::to_string(dice() % 50)}, {"status", dice() % 3 == 0 ? "active" : "idle"}};
        // Now and then one without a place, which a later message may give it.
        if (dice() % 8 == 0)
            extra["location"] = Json::object();
        // Times lie up to 599 seconds before now and latitudes between -27 and -27.999, so a sort
        // by update time has something to order.
        out.append(screenAsset(id, nowMs - qint64(dice() % 600) * 1000, -27.0 - double(dice() % 1000) / 1000.0,
                               153.0, extra));
    }
    return out;
}

// Where the two lists differ, by row; empty when they hold the same records.
QString firstDifference(const QList<LiveMapAsset>& kept, const QList<LiveMapAsset>& fresh)
{
    // The sizes are compared first because the loop below indexes both lists with the same row.
    if (kept.size() != fresh.size())
        return QStringLiteral("%1 rows, fresh %2").arg(kept.size()).arg(fresh.size());
    for (qsizetype row = 0; row < kept.size(); ++row) {
        // The ids on both sides tell the kind of failure: different ids mean another order or
        // choice of assets, the same id twice means that the record's contents differ.
        if (!kept[row].isSameRecord(fresh[row]))
            return QStringLiteral("row %1: %2, fresh %3").arg(row).arg(kept[row].assetId(), fresh[row].assetId());
    }
    return {};
}

} // namespace

// Qt Test runs the private slots, and a slot ending in _data fills the table of rows for the slot
// of the same name. The class has no members, so no test leaves state for the next. As Q_OBJECT
// stands in a source file, the moc output has to be included at its end.
class LiveMapScreenMarkersTest : public QObject
{
    Q_OBJECT

private slots:
    void markersDrawInTheOrderOfTheirIds()
    {
        LiveMapMarkerInputs inputs;
        // The ids are given as 3, 1, 2, so rows left in fleet order would fail the comparison
        // below.
        QVERIFY(inputs.update(fleetOf({QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")})));
        const MarkerAssets& a = inputs.assets();
        QCOMPARE(a.ids, (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
        QCOMPARE(a.labels[0], QStringLiteral("R1"));
        // Row 2 is asset "3", at -27.0 - 3 * 0.01. QCOMPARE uses the fuzzy == here, so rounding in
        // that sum doesn't matter.
        QCOMPARE(a.squares[2], MapCamera::mercator(GeoPoint{-27.03, 153.0}));
        // fleetOf gives no heading, and the inputs say so with NaN rather than 0, which would be a
        // real direction.
        QVERIFY(std::isnan(a.headings[0]));
    }

    // An asset placed only by its tag gets no clustered marker (its tag card stands there); once
    // it reports a position of its own it gets one, and loses it again with that position.
    void anAssetPlacedOnlyByItsTagHasNoClusteredMarker()
    {
        const Json tag{
            {"id", 5},
            {"asset_id", "2"},
            {"name", "Tag"},
            {"position", {{"latitude", -27.4}, {"longitude", 153.0}, {"observed_at", "2024-03-05T09:00:00Z"}}}};
        QList<LiveMapAsset> fleet = fleetOf({QStringLiteral("1"), QStringLiteral("3")});
        // The null location leaves the tag's position, whose asset_id names this asset, as the
        // only place the record has. It is inserted in the middle so that rows after it have to
        // close up.
        fleet.insert(1, screenAsset(QStringLiteral("2"), 1'700'000'000'000, 0, 0,
                                    Json{{"location", nullptr}, {"bluetooth_beacons", Json::array({tag})}}));
        // Makes sure the record does have a map position through its tag; otherwise the missing
        // marker below would prove nothing.
        QVERIFY(fleet[1].hasMapPosition());
        LiveMapMarkerInputs inputs;
        QVERIFY(inputs.update(fleet));
        QCOMPARE(inputs.assets().ids, (std::vector<QString>{QStringLiteral("1"), QStringLiteral("3")}));

        // The asset's own position is from 2023 and the tag's from 2024, yet the marker has to
        // appear at -27.5, not at the tag's -27.4: having an own position is what counts here, not
        // which is newer.
        fleet[1] = fleet[1].merge(Json{{"location", {{"latitude", -27.5}, {"longitude", 153.1},
                                                     {"receive_time", "2023-11-14T22:13:20.000Z"}}}});
        QVERIFY(inputs.update(fleet));
        QCOMPARE(inputs.assets().ids,
                 (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
        QCOMPARE(inputs.assets().squares[1], MapCamera::mercator(GeoPoint{-27.5, 153.1}));

        // The tag is still in the record after this merge, so the marker has to go although the
        // asset can still be placed.
        fleet[1] = fleet[1].merge(Json{{"location", nullptr}});
        QVERIFY(inputs.update(fleet));
        QCOMPARE(inputs.assets().ids, (std::vector<QString>{QStringLiteral("1"), QStringLiteral("3")}));
    }

    // Fleet rows and marker rows are numbered differently: the fleet is 7, 5, 6 and the markers 5,
    // 6, 7, so a change to fleet row 1 has to reach marker row 0.
    void onlyTheChangedRecordsAreWrittenAgain()
    {
        LiveMapMarkerInputs inputs;
        QList<LiveMapAsset> fleet = fleetOf({QStringLiteral("7"), QStringLiteral("5"), QStringLiteral("6")});
        inputs.update(fleet);
        fleet[1] = moved(fleet[1], -30.0);
        QVERIFY(inputs.update(fleet));
        QCOMPARE(inputs.lastWritten(), 1);
        // "5" draws first.
        QCOMPARE(inputs.assets().squares[0], MapCamera::mercator(GeoPoint{-30.0, 153.0}));
        QCOMPARE(inputs.assets().squares[1], MapCamera::mercator(GeoPoint{-27.06, 153.0}));
        // The same fleet again has to report no change, and the count has to fall back to 0
        // instead of keeping the 1 from the update before.
        QVERIFY(!inputs.update(fleet));
        QCOMPARE(inputs.lastWritten(), 0);
    }

    // Written in place, message after message, the inputs are what a fresh build of the same
    // records gives: what the in-place write keeps of the drawn record must still hold.
    void writtenInPlaceEqualsAFreshBuild_data()
    {
        QTest::addColumn<Json>("first");
        QTest::addColumn<Json>("second");
        QTest::addColumn<bool>("live");
        const Json place{{"location", {{"latitude", -30.0}, {"longitude", 152.0}, {"heading", 90}}}};
        // There is no heading here, though the place before it gives 90. Whatever the merge makes
        // of that, the row written in place has to agree with a fresh build.
        const Json later{{"location", {{"latitude", -31.0}, {"longitude", 151.0}}}};
        QTest::newRow("stream: the place twice") << place << later << true;
        QTest::newRow("stream: the status, then the place") << Json{{"status", "no_comms_24_hours"}} << later << true;
        QTest::newRow("stream: the place, then the status")
            << place << Json{{"status", "immobilised"}, {"location", {{"latitude", -32.0}}}} << true;
        QTest::newRow("stream: the status back") << Json{{"status", "normal"}} << Json{{"status", "active"}} << true;
        QTest::newRow("a new reference, then a move") << Json{{"reference", "Crane 9"}} << later << false;
        // With the reference emptied, the label has to come from elsewhere in the record, so the
        // later change of name alone must reach it too.
        QTest::newRow("no reference: the name, then another name")
            << Json{{"reference", ""}} << Json{{"name", "Crane <b>north</b>"}} << false;
        QTest::newRow("a move, then a new reference and status")
            << place << Json{{"reference", "Ute 4"}, {"status", "normal"}} << false;
    }

    void writtenInPlaceEqualsAFreshBuild()
    {
        QFETCH(Json, first);
        QFETCH(Json, second);
        QFETCH(bool, live);
        // The two ways a record can change: a message from the stream or an ordinary merge. The
        // live column picks one for both steps of a row.
        const auto change = [live](const LiveMapAsset& asset, const Json& update) {
            return live ? asset.mergeLiveUpdate(update) : asset.merge(update);
        };
        LiveMapMarkerInputs inputs;
        // Drawn, these become 2, 4, 6, 8. The test changes fleet rows 1 and 2, which are assets
        // "2" and "8", so the writes fall on the first and last marker rows with untouched ones
        // between.
        QList<LiveMapAsset> fleet =
            fleetOf({QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("8"), QStringLiteral("6")});
        inputs.update(fleet);
        for (const Json& update : {first, second}) {
            fleet[1] = change(fleet[1], update);
            fleet[2] = change(fleet[2], update);
            QVERIFY(inputs.update(fleet));
            // Two of four rows: a full rebuild would give equal inputs as well, but would count 4
            // and fail here.
            QCOMPARE(inputs.lastWritten(), 2);
            LiveMapMarkerInputs fresh;
            fresh.update(fleet);
            QVERIFY(sameInputs(inputs.assets(), fresh.assets()));
        }
    }

    // A marker lands where its record's position projects to, whether the square came with a
    // stream update or was worked out from the record: checked after each step, the inputs
    // kept from the step before.
    void aMarkerLandsOnItsRecordsProjectedPosition_data()
    {
        // The steps and live lists run in parallel, one flag for each step, and must have the same
        // length because the test indexes both with one counter. The latitude and longitude are
        // those of the record after the last step.
        QTest::addColumn<QList<Json>>("steps");
        QTest::addColumn<QList<bool>>("live");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        const Json fix{{"status", "active"},
                       {"location",
                        {{"latitude", -31.123456789},
                         {"longitude", 151.987654321},
                         {"heading", 45},
                         {"receive_time", "2030-01-01T00:00:00Z"}}}};
        // One second later than the fix and without a longitude, so the marker has to combine the
        // new latitude with the 151.987654321 already held.
        const Json latitudeOnly{{"location", {{"latitude", -33.5}, {"receive_time", "2030-01-01T00:00:01Z"}}}};
        // The record keeps -89.5 while its marker stops at the edge of the square, so the position
        // and the projected place have to be checked separately.
        const Json polar{{"location", {{"latitude", -89.5}, {"longitude", -179.25}, {"receive_time", "2030-01-01T00:00:02Z"}}}};
        // Its receive_time lies before that of the fix, so the record has to stay where it was and
        // the marker with it.
        const Json older{{"location", {{"latitude", -10.0}, {"longitude", 10.0}, {"receive_time", "2000-01-01T00:00:00Z"}}}};
        const Json merged{{"location", {{"latitude", -12.25}}}};
        QTest::newRow("a stream update") << QList<Json>{fix} << QList<bool>{true} << -31.123456789 << 151.987654321;
        QTest::newRow("a stream update of the latitude alone after one with both")
            << QList<Json>{fix, latitudeOnly} << QList<bool>{true, true} << -33.5 << 151.987654321;
        QTest::newRow("beyond the square's edge") << QList<Json>{polar} << QList<bool>{true} << -89.5 << -179.25;
        QTest::newRow("an update older than the record")
            << QList<Json>{fix, older} << QList<bool>{true, true} << -31.123456789 << 151.987654321;
        QTest::newRow("a record merged after its update's place was read")
            << QList<Json>{fix, merged} << QList<bool>{true, false} << -12.25 << 151.987654321;
        QTest::newRow("a stream update after a merge")
            << QList<Json>{merged, fix} << QList<bool>{false, true} << -31.123456789 << 151.987654321;
    }

    void aMarkerLandsOnItsRecordsProjectedPosition()
    {
        QFETCH(QList<Json>, steps);
        QFETCH(QList<bool>, live);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QList<LiveMapAsset> fleet = fleetOf({QStringLiteral("1"), QStringLiteral("2")});
        LiveMapMarkerInputs inputs;
        inputs.update(fleet);
        for (qsizetype n = 0; n < steps.size(); ++n) {
            fleet[1] = live[n] ? fleet[1].mergeLiveUpdate(steps[n]) : fleet[1].merge(steps[n]);
            inputs.update(fleet);
            const std::optional<GeoPoint> at = fleet[1].mapPosition();
            QVERIFY(at);
            // The expected place is worked out from the record by this file's own formula, not by
            // MapCamera, so an error shared by the inputs and the camera would still show. The
            // message gives the step that failed.
            QVERIFY2(sameBits(inputs.assets().squares[1], projected(*at)), qPrintable(QString::number(n)));
            LiveMapMarkerInputs fresh;
            fresh.update(fleet);
            QVERIFY(sameInputs(inputs.assets(), fresh.assets()));
        }
        // The loop only shows that marker and record agree. This shows that the record itself
        // ended in the right place, for instance that an older update was not taken.
        QCOMPARE(fleet[1].mapPosition(), (GeoPoint{latitude, longitude}));
    }

    void aChangeOfShapeBuildsTheInputsAfresh_data()
    {
        QTest::addColumn<int>("change");
        // The numbers are cases for the test's branches: 0 adds, 1 replaces, 2 removes a position,
        // 3 is 1 after a move, and 4 is 2 after a move.
        QTest::newRow("an asset more") << 0;
        QTest::newRow("the same count, another asset") << 1;
        QTest::newRow("an asset loses its position") << 2;
        // A record written in place before the change further on is found.
        QTest::newRow("a move, then another asset") << 3;
        QTest::newRow("a move, then an asset loses its position") << 4;
    }

    void aChangeOfShapeBuildsTheInputsAfresh()
    {
        QFETCH(int, change);
        LiveMapMarkerInputs inputs;
        QList<LiveMapAsset> fleet = fleetOf({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        inputs.update(fleet);
        std::vector<QString> expected{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
        if (change == 0) {
            fleet.append(fleetOf({QStringLiteral("4")}));
            expected.push_back(QStringLiteral("4"));
        } else if (change == 1) {
            // The count stays at three, so a check on the size of the fleet alone would miss this
            // change.
            fleet[2] = fleetOf({QStringLiteral("9")}).first();
            expected[2] = QStringLiteral("9");
        } else {
            // Row 0 is moved first, so a writer going through the rows in order meets an ordinary
            // change before it finds that the set of assets differs.
            if (change >= 3)
                fleet[0] = moved(fleet[0], -20.0);
            if (change == 3) {
                fleet[2] = fleetOf({QStringLiteral("9")}).first();
                expected[2] = QStringLiteral("9");
            } else {
                // Built without a location, so the asset stays in the fleet and only its marker
                // goes: three records, two expected ids.
                fleet[1] = LiveMapAsset::fromJson(QStringLiteral("2"), Json{{"name", "Asset 2"}});
                expected.erase(expected.begin() + 1);
            }
        }
        QVERIFY(inputs.update(fleet));
        QCOMPARE(inputs.assets().ids, expected);
        // The count has to cover all markers, not just the changed ones. In case 3, two records
        // differ but 3 is expected; in case 4, two markers are left and 2 is expected.
        QCOMPARE(inputs.lastWritten(), qsizetype(expected.size()));
        QCOMPARE(inputs.assets().squares.size(), expected.size());
        LiveMapMarkerInputs fresh;
        fresh.update(fleet);
        QVERIFY(sameInputs(inputs.assets(), fresh.assets()));
    }

    // The candidates and the marker inputs are written from the places the controller changed
    // since their last build: after random messages, sorts, filters, silences, reads, held lists
    // and reloads they must be what a fresh build of the same fleet under the same rules gives.
    void theKeptCandidatesAndMarkersEqualAFreshBuild_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<int>("pool");
        QTest::addColumn<int>("movePercent");
        QTest::addRow("few assets, most move") << 1 << 6 << 60;
        QTest::addRow("few assets, few move") << 2 << 6 << 15;
        QTest::addRow("more assets, some move") << 3 << 40 << 25;
        QTest::addRow("more assets, few move") << 4 << 40 << 8;
        QTest::addRow("more assets, mixed") << 6 << 40 << 40;
    }

    void theKeptCandidatesAndMarkersEqualAFreshBuild()
    {
        QFETCH(int, seed);
        QFETCH(int, pool);
        QFETCH(int, movePercent);
        // A fixed seed repeats the same draws, so the round named in a failure can be reached
        // again. Adding or removing a dice() call changes what the later rounds do.
        std::mt19937 dice{quint32(seed)};
        auto chance = [&](int percent) { return int(dice() % 100) < percent; };
        QStringList all;
        for (int n = 1; n <= pool; ++n)
            all.append(QString::number(n));
        ScreenHarness h;
        // Only part of the pool is there at first, 4 of 6 or 21 of 40, so a reload can bring in
        // ids the screen has not yet seen.
        QStringList order = all.mid(0, pool / 2 + 1);
        h.client.standingFleet = randomFleet(dice, order, h.clock.nowMs());
        h.start();
        h.show();
        const QStringList sorts{"reference", "name", "updated", "status"};
        // Kept through all the rounds, so a row once missed stays wrong until something rewrites
        // it, and the comparison has time to find it.
        LiveMapMarkerInputs markers;
        std::optional<QList<LiveMapAsset>> held;
        int quickRows = 0;
        for (int round = 0; round < 400; ++round) {
            const QString step = QStringLiteral("round %1").arg(round);
            // Out of 100 rounds, about 4 reload, 8 change a filter or sort, 3 are silent, 7 read
            // one record and 78 send a message.
            const int kind = int(dice() % 100);
            if (kind < 4) {
                // The stream drops and the fleet comes back with assets added, gone and reordered.
                std::shuffle(all.begin(), all.end(), dice);
                // At least one asset is taken, since a later draw picks an id with a remainder by
                // the size of this list, which must not be 0.
                order = all.mid(0, 1 + qsizetype(dice() % std::uint32_t(pool)));
                h.client.standingFleet = randomFleet(dice, order, h.clock.nowMs());
                h.client.lastSocket()->end();
                const auto reloaded = [&] {
                    return h.screen->data().connected() && h.screen->data().assetCount() == order.size();
                };
                // The clock goes forward a second at a time, with posted work settled after each
                // step, and stops as soon as the fleet is back. After 60 steps without it, the
                // round fails.
                for (int second = 0; second < 60 && !reloaded(); ++second) {
                    h.clock.advance(1s);
                    settlePostedWork();
                }
                QVERIFY2(reloaded(), qPrintable(step));
            } else if (kind < 12) {
                // Another sort, status filter, search or table order.
                const int which = int(dice() % 4);
                const QString sort = sorts[qsizetype(dice() % 4)];
                // On in 30 of 100 draws, so a filter is more often cleared than set and enough
                // rounds run without one for the changed-row path to be used.
                const bool on = chance(30);
                h.screen->changeFleetFilters([&](LiveMapScreenFilters& f, LiveMapScreenSelection&) {
                    if (which == 0)
                        f.assetSort = sort;
                    else if (which == 1)
                        f.statusFilter = on ? QSet<QString>{QStringLiteral("active")} : QSet<QString>{};
                    else if (which == 2)
                        f.search = on ? QStringLiteral("r1") : QString();
                    else
                        f.fleetTable = on;
                });
            } else if (kind < 15) {
                // A long silence: the sweep demotes the statuses.
                h.clock.advance(11min);
            } else if (kind < 22) {
                // One record read, which merges its deferred update alone.
                const QString& id = order[qsizetype(dice() % std::uint32_t(order.size()))];
                // An id in order must be found even when the filters hide it, because order is
                // replaced together with the client's fleet.
                QVERIFY2(h.screen->data().assetById(id).has_value(), qPrintable(step));
            } else {
                Json message = Json::object();
                for (const QString& id : std::as_const(order)) {
                    if (!chance(movePercent))
                        continue;
                    // About 10 in 100 updates change only the reference, 9 only the status, and 81
                    // the status and the place.
                    Json update;
                    if (chance(10))
                        update = Json{{"reference", "R" + std::to_string(dice() % 50)}};
                    else if (chance(10))
                        update = Json{{"status", chance(50) ? "active" : "idle"}};
                    else
                        update = Json{{"status", chance(80) ? "active" : "idle"},
                                      {"location",
                                       {{"latitude", -27.0 - double(dice() % 1000) / 1000.0},
                                        {"longitude", 153.0 + double(dice() % 1000) / 1000.0},
                                        {"heading", double(dice() % 360)}}}};
                    message[id.toStdString()] = update;
                }
                h.clock.advance(130ms);
                // With few assets and a low percentage no asset may be picked: four assets at 15
                // percent give an empty message in about half the rounds.
                if (!message.empty())
                    h.client.lastSocket()->send(message);
                h.clock.advance(130ms);
            }
            // Skipping the check lets changes from several rounds pile up, so the list of changed
            // rows has to reach back to the markers' last build and not just to the last message.
            if (chance(30))
                continue;
            const QList<LiveMapAsset>& kept = h.screen->filteredCandidates();
            const FleetAssetLookups lookups = h.screen->fleetAssetLookups();
            // Filters all the assets again under the rules in force now, without using the kept
            // list, so it can serve as the measure for it.
            const QList<LiveMapAsset> fresh =
                filterFleetCandidates(h.screen->assets(), h.screen->fleetCandidateRules(lookups));
            QVERIFY2(firstDifference(kept, fresh).isEmpty(), qPrintable(step + u' ' + firstDifference(kept, fresh)));
            // The rows changed since the build the markers were last written from. An empty
            // optional means there is no such list, which is different from a list with no rows.
            const std::optional<std::vector<qsizetype>> rows =
                h.screen->filteredCandidatesChangedSince(markers.lastBuild());
            quickRows += rows && !rows->empty() ? 1 : 0;
            // The markers are given the changed rows along with the list, so a row wrongly left
            // out would show as a stale marker in the comparison below.
            markers.update(kept, h.screen->filteredCandidatesBuild(), rows);
            LiveMapMarkerInputs freshMarkers;
            freshMarkers.update(fresh);
            QVERIFY2(sameInputs(markers.assets(), freshMarkers.assets()), qPrintable(step));
            // A held list makes the next build write another.
            if (chance(15))
                held = kept;
            else if (chance(50))
                held.reset();
        }
        // Builds after a message under no filter took only the changed rows.
        QVERIFY2(quickRows > 5, qPrintable(QString::number(quickRows)));
    }

    // A stream message that moves only what the assets draw reaches the markers from the
    // controller's drawn values, with no record merged: after random messages of such updates,
    // status changes, updates of other members, places gained, sorts, filters and reads, the
    // markers must be what a fresh build from the merged records gives.
    void theMarkersFollowingDrawnValuesEqualAFreshBuild_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<int>("pool");
        QTest::addColumn<int>("movePercent");
        QTest::addRow("few assets, most move") << 11 << 6 << 60;
        QTest::addRow("more assets, some move") << 12 << 40 << 25;
        QTest::addRow("more assets, few move") << 13 << 40 << 8;
    }

    void theMarkersFollowingDrawnValuesEqualAFreshBuild()
    {
        QFETCH(int, seed);
        QFETCH(int, pool);
        QFETCH(int, movePercent);
        std::mt19937 dice{quint32(seed)};
        auto chance = [&](int percent) { return int(dice() % 100) < percent; };
        // This fleet is never reloaded, so these ids stay valid for the whole run and can be
        // picked for reads and messages without checking.
        QStringList ids;
        for (int n = 1; n <= pool; ++n)
            ids.append(QString::number(n));
        ScreenHarness h;
        // The map's context comes, as on a platform: its tools then stay as they are.
        grant(h, {});
        h.client.standingFleet = randomFleet(dice, ids, h.clock.nowMs());
        h.start();
        h.show();
        LiveMapMarkerInputs markers;
        int drawnRounds = 0;
        for (int round = 0; round < 300; ++round) {
            const QString step = QStringLiteral("round %1").arg(round);
            // Of 100 rounds, about 5 change a sort or filter, 5 read a record and 90 send a
            // message.
            const int kind = int(dice() % 100);
            if (kind < 5) {
                // A sort or filter that drawn values move, and back.
                const bool on = chance(50);
                h.screen->changeFleetFilters([&](LiveMapScreenFilters& f, LiveMapScreenSelection&) {
                    if (chance(50))
                        f.assetSort = on ? QStringLiteral("updated") : QStringLiteral("reference");
                    else
                        f.statusFilter = on ? QSet<QString>{QStringLiteral("active")} : QSet<QString>{};
                });
            } else if (kind < 10) {
                const QString& id = ids[qsizetype(dice() % std::uint32_t(ids.size()))];
                QVERIFY2(h.screen->data().assetById(id).has_value(), qPrintable(step));
            } else {
                // The clock moves before the time is taken, so the stamps in this message are
                // later than those of the one before and the update does not count as old.
                h.clock.advance(130ms);
                const std::string now = QDateTime::fromMSecsSinceEpoch(h.clock.nowMs(), Qt::UTC)
                                            .toString(Qt::ISODateWithMs)
                                            .toStdString();
                Json message = Json::object();
                for (const QString& id : std::as_const(ids)) {
                    if (!chance(movePercent))
                        continue;
                    Json update;
                    // A reference is outside the status and place sent below, so a few messages
                    // mix both kinds of update.
                    if (chance(5)) {
                        update = Json{{"reference", "R" + std::to_string(dice() % 50)}};
                    } else {
                        // Every member a marker draws, with its times: the update alone says it.
                        update = Json{{"status", chance(90) ? "active" : "idle"},
                                      {"location",
                                       {{"latitude", -27.0 - double(dice() % 1000) / 1000.0},
                                        {"longitude", 153.0 + double(dice() % 1000) / 1000.0},
                                        {"heading", double(dice() % 360)},
                                        {"record_time", now},
                                        {"record_time_device", now},
                                        {"receive_time", now}}}};
                    }
                    message[id.toStdString()] = update;
                }
                if (!message.empty())
                    h.client.lastSocket()->send(message);
                h.clock.advance(130ms);
            }
            if (chance(20))
                continue;
            // As the canvas takes them, before any view reads the records.
            h.screen->updateMarkerInputs(markers, false);
            // Counts the rounds in which the markers were written from drawn values alone; the
            // check after the loop needs enough of them.
            drawnRounds += markers.lastDrawnOnly() ? 1 : 0;
            const FleetAssetLookups lookups = h.screen->fleetAssetLookups();
            // Has to stay after updateMarkerInputs: it reads the screen's records, and the markers
            // are meant to be written before those are read.
            const QList<LiveMapAsset> fresh =
                filterFleetCandidates(h.screen->assets(), h.screen->fleetCandidateRules(lookups));
            LiveMapMarkerInputs freshMarkers;
            freshMarkers.update(fresh);
            QVERIFY2(sameInputs(markers.assets(), freshMarkers.assets()), qPrintable(step));
            // The records read afterwards are the merged ones.
            const QList<LiveMapAsset>& kept = h.screen->filteredCandidates();
            // Shows that taking the drawn values first did not cost the records their updates: the
            // candidates still equal a fresh filter of the fleet.
            QVERIFY2(firstDifference(kept, fresh).isEmpty(), qPrintable(step + u' ' + firstDifference(kept, fresh)));
        }
        // More than 20 of the 300 rounds must have used the drawn values; otherwise equal results
        // would say nothing about that path.
        QVERIFY2(drawnRounds > 20, qPrintable(QString::number(drawnRounds)));
    }
};

// The caller gets an owned QObject, which is enough to run the test, so the class needs no header.
std::unique_ptr<QObject> makeLiveMapScreenMarkersTest()
{
    return std::make_unique<LiveMapScreenMarkersTest>();
}

} // namespace vantorel::testing

#include "test_screen_markers.moc"
