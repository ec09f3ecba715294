/*
 * Checks the Bluetooth part of the live map: the tag cards, the memo that carries them between
 * revisions, the numbering of places, and the layers that show sightings and pass on taps. Helpers
 * build assets from JSON with readings between 09:00 and 09:11, and the tests pass in a clock
 * starting at 09:10, so expected ages are plain subtraction. Cards are turned into lines of text,
 * so a failed comparison shows the differing card. The memo tests use the plain build,
 * bluetoothTagMarkers(), as their reference; that build is pinned to literal text in tagMarkers().
 * Each data slot fills a table that the slot of the same name reads row by row.
 */
#include "core/isolated_text.h"
#include "live_map/devices/bluetooth_map_layers.h"
#include "support/qml/text_runs.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>

namespace vantorel {

namespace {

// 5 March 2024 09:10 UTC; readers marked "recent" stay fresh until 09:15.
constexpr qint64 nowMs = 1709629800000;

// A reader seen at `minute` past nine, at a place or none, in range now or not.
Json reader(int id, const char* name, std::optional<GeoPoint> at, int minute, bool recent,
            std::optional<int> rssi = std::nullopt)
{
    // The minute is padded to two digits, so 5 becomes "09:05:00Z"; it has to stay within 0 to 59
    // for the text to be a time.
    Json value{{"asset_id", id}, {"name", name}, {"observed_at", QStringLiteral("2024-03-05T09:%1:00Z").arg(minute, 2, 10, QLatin1Char('0')).toStdString()}};
    if (at) {
        value["latitude"] = at->latitude;
        value["longitude"] = at->longitude;
    }
    // State and expiry are set together. A reader that is not recent carries neither key, and a
    // recent one counts only until 09:15, which the memo rows cross by moving the clock to 09:16.
    if (recent) {
        value["state"] = "recent";
        value["fresh_until"] = "2024-03-05T09:15:00Z";
    }
    if (rssi)
        value["rssi_dbm"] = *rssi;
    return value;
}

// A tag last placed at `at` at `minute` past nine by reader `by`, seen by `readers`.
Json tag(int id, std::optional<GeoPoint> at, int minute, int by, Json readers)
{
    Json value{{"id", id}, {"name", "Tag " + std::to_string(id)}, {"readers", std::move(readers)}};
    // Without a place the whole position is left out, and `minute` and `by` with it. `by` need not
    // be among `readers`: records 11, 16 and 17 of cardFleet() name reader 59 while their list
    // holds only 51, which gives a card with no second line.
    if (at)
        value["position"] = {{"latitude", at->latitude},
                             {"longitude", at->longitude},
                             {"observed_at", QStringLiteral("2024-03-05T09:%1:00Z").arg(minute, 2, 10, QLatin1Char('0')).toStdString()},
                             {"reader_asset_id", by}};
    return value;
}

// Builds the record through LiveMapAsset::fromJson(), so the tests also run its parsing. An empty
// `name` gives "Asset 11" for id 11, and a single "-" gives an asset whose name is empty, the case
// in which its reference "R11" has to serve as the title.
LiveMapAsset asset(const QString& id, Json tags, std::optional<GeoPoint> own = std::nullopt,
                   const std::string& name = {})
{
    // The tags are built before their owner is known, so each gets the owner's id here; `tags` is
    // taken by value and the caller's copy stays as it was.
    for (Json& entry : tags)
        entry["asset_id"] = id.toStdString();
    Json data{{"name", name.empty() ? "Asset " + id.toStdString() : name},
              {"reference", "R" + id.toStdString()},
              {"bluetooth_beacons", std::move(tags)}};
    if (name == "-")
        data["name"] = "";
    if (own)
        data["location"] = {{"latitude", own->latitude}, {"longitude", own->longitude},
                            {"receive_time", "2024-03-05T09:00:00Z"}};
    return LiveMapAsset::fromJson(id, data);
}

// "latitude,longitude | ids | title | second line | current or stale | selected or -".
QStringList described(const QList<BluetoothTagMarker>& markers)
{
    // The two numbers go in first and take %1 and %2; the texts then go in with one call, so a
    // title or reader name that holds something like "%4" is not filled in by a later argument.
    // Coordinates print with six significant digits, so two places closer than that look the same
    // here.
    QStringList lines;
    for (const BluetoothTagMarker& marker : markers)
        lines.append(QStringLiteral("%1,%2 | %3 | %4 | %5 | %6 | %7")
                         .arg(marker.point.latitude)
                         .arg(marker.point.longitude)
                         .arg(marker.assetIds.join(','), marker.title, marker.secondLine,
                              marker.current ? QStringLiteral("current") : QStringLiteral("stale"),
                              marker.selected ? QStringLiteral("selected") : QStringLiteral("-")));
    return lines;
}

// These are places, not readers, and the names cross: the reader named Gate stands at `yard`, Shed
// at `shed` and Dock at `gate`. An expected card at -27.4 is therefore at the yard, often with
// "Gate" as its second line.
const GeoPoint yard{-27.4, 153.0};
const GeoPoint shed{-27.5, 153.1};
const GeoPoint gate{-27.6, 153.2};

// The fleet of the tag-card cases, made anew on each call (new records, nothing derived yet).
QList<LiveMapAsset> cardFleet()
{
    // The rows pick records by their position in this list, not by asset id: record 7 is asset 18.
    // Inserting or removing one in the middle shifts the meaning of every later index, so a new
    // record belongs at the end. Several records share an asset id and stand for different states
    // of that asset; records 1 and 2 are both asset 12.
    const Json gateReader = reader(51, "Gate", yard, 0, false);
    return {
        asset("11", Json::array({tag(5, yard, 0, 51, Json::array({gateReader}))})),
        asset("12", Json::array({tag(5, yard, 0, 51, Json::array({gateReader}))}), yard),
        asset("12", Json::array({tag(6, yard, 5, 52, Json::array({reader(52, "Shed", shed, 5, false)}))})),
        asset("14", Json::array({tag(7, yard, 0, 51, Json::array({gateReader})),
                                 tag(8, yard, 8, 51, Json::array({reader(51, "Gate", yard, 8, false)}))})),
        asset("15", Json::array({tag(9, gate, 0, 51,
                                     Json::array({reader(51, "Gate", yard, 9, true),
                                                  reader(52, "Shed", shed, 9, true)}))})),
        asset("16", Json::array({tag(10, gate, 0, 51, Json::array({reader(51, "Gate", yard, 0, false)}))})),
        asset("17", Json::array({tag(11, yard, 10, 53, Json::array({reader(53, "Dock", gate, 10, false)}))})),
        asset("18", Json::array({tag(12, shed, 3, 51, Json::array({reader(51, "Gate", yard, 3, true)}))})),
        asset("19", Json::array({tag(13, shed, 6, 51, Json::array({reader(51, "Gate", yard, 6, false, -80)}))})),
        asset("20", Json::array({tag(14, shed, 6, 52, Json::array({reader(52, "Shed", shed, 6, false, -60)}))})),
        asset("21", Json::array({tag(15, yard, 0, 51, Json::array({gateReader}))}), std::nullopt, "-"),
        asset("22", Json::array({tag(16, yard, 0, 59, Json::array({gateReader}))})),
        // 12: asset 11 renamed; 13: its tag moved to the shed; 14: its tag without a place;
        // 15: asset 15 renamed; 16 and 17: asset 23 alone at the dock with no reader named,
        // then renamed.
        asset("11", Json::array({tag(5, yard, 0, 51, Json::array({gateReader}))}), std::nullopt, "Crane"),
        asset("11", Json::array({tag(5, shed, 7, 52, Json::array({reader(52, "Shed", shed, 7, true)}))})),
        asset("11", Json::array({tag(5, std::nullopt, 0, 51, Json::array({gateReader}))})),
        asset("15", Json::array({tag(9, gate, 0, 51,
                                     Json::array({reader(51, "Gate", yard, 9, true),
                                                  reader(52, "Shed", shed, 9, true)}))}),
              std::nullopt, "Crane"),
        asset("23", Json::array({tag(17, GeoPoint{-27.7, 153.3}, 0, 59, Json::array({gateReader}))})),
        asset("23", Json::array({tag(17, GeoPoint{-27.7, 153.3}, 0, 59, Json::array({gateReader}))}), std::nullopt,
              "Crane"),
    };
}


// A record drawn at random for the memo walk: one of a few ids, often placed at one of a few
// shared places (0 and -0 among them), with readers whose freshness runs out at varied times.
LiveMapAsset randomTaggedRecord(QRandomGenerator& random)
{
    // Few places for many records make shared cards frequent. The fourth and fifth differ only in
    // the sign of zero and have to fall on one card.
    static const GeoPoint places[] = {yard, shed, gate, {-0.0, 153.0}, {0.0, 153.0}, {-27.7, 153.3}};
    const auto place = [&]() -> std::optional<GeoPoint> {
        // Seven outcomes for six places: 6 means no place, so about one draw in seven gives none.
        const int at = int(random.bounded(7));
        return at == 6 ? std::nullopt : std::optional(places[at]);
    };
    const auto time = [](int minute) {
        return QStringLiteral("2024-03-05T09:%1:00Z").arg(minute, 2, 10, QLatin1Char('0')).toStdString();
    };
    // Ids run from 1 to 24 while the walk starts with 30 records, so at least six of them repeat
    // an id already in the list.
    const QString id = QString::number(1 + random.bounded(24));
    Json tags = Json::array();
    const int tagCount = 1 + int(random.bounded(2));
    for (int t = 0; t < tagCount; ++t) {
        Json readers = Json::array();
        // Zero to two readers with ids 50 to 53. The position below draws its reader from the same
        // four ids on its own, so it may name one that is not in this list.
        const int readerCount = int(random.bounded(3));
        for (int r = 0; r < readerCount; ++r) {
            // Readings fall between 09:00 and 09:11, so some lie a minute after the walk's
            // starting clock of 09:10.
            Json seen{{"asset_id", 50 + random.bounded(4)},
                      {"name", "Reader " + std::to_string(r)},
                      {"observed_at", time(int(random.bounded(12)))}};
            if (const std::optional<GeoPoint> at = place()) {
                seen["latitude"] = at->latitude;
                seen["longitude"] = at->longitude;
            }
            if (random.bounded(2)) {
                // Expiries run from 09:10:01 to 09:39:59. They lie after the walk's start and
                // before 09:40, the last time its clock can show, so each of them can be passed
                // during a run.
                seen["state"] = "recent";
                // Off the minute, so the clock can pass it without moving any shown age.
                seen["fresh_until"] = QStringLiteral("2024-03-05T09:%1:%2Z")
                                          .arg(10 + int(random.bounded(30)), 2, 10, QLatin1Char('0'))
                                          .arg(1 + int(random.bounded(59)), 2, 10, QLatin1Char('0'))
                                          .toStdString();
            }
            // Half of the readings have a signal, from -40 down to -89.
            if (random.bounded(2))
                seen["rssi_dbm"] = -40 - int(random.bounded(50));
            readers.push_back(std::move(seen));
        }
        Json value{{"id", 1 + random.bounded(40)}, {"name", "Tag"}, {"readers", std::move(readers)}};
        if (const std::optional<GeoPoint> at = place())
            value["position"] = {{"latitude", at->latitude},
                                 {"longitude", at->longitude},
                                 {"observed_at", time(int(random.bounded(12)))},
                                 {"reader_asset_id", 50 + random.bounded(4)}};
        tags.push_back(std::move(value));
    }
    const std::optional<GeoPoint> own = random.bounded(3) ? place() : std::nullopt;
    // Three records in four keep the default name "Asset" plus id; the others get one of nine new
    // names, so a replacement under the same id can change nothing but the title.
    return asset(id, std::move(tags), own, random.bounded(4) ? std::string() : "Renamed " + std::to_string(random.bounded(9)));
}

// Latitude is a QVariant so that a row can pass any value, such as 95.0, which is no latitude.
// Longitude is always 153.
QVariantMap sightingAt(const QString& id, const QVariant& latitude)
{
    return {{"id", id}, {"latitude", latitude}, {"longitude", 153.0}};
}

} // namespace

// Qt Test finds the private slots by name and runs a test once for each row of the slot that has
// its name plus "_data". The names and types given to QFETCH have to match the columns added
// there, which is checked only at run time. Because the class is declared in a source file, the
// .moc include at the end is needed for Q_OBJECT to link.
class LiveMapDevicesTest : public QObject
{
    Q_OBJECT

private slots:
    // The edge cases of the tag cards, each a fleet, the selected asset and the cards it gives.
    void tagMarkers_data()
    {
        // `fleet` holds indexes into cardFleet(), and an empty `selected` means that nothing is
        // selected. In the cards a stale second line has the reader's name between the isolate
        // marks U+2068 and U+2069, while a current one is the bare name.
        QTest::addColumn<QList<int>>("fleet");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("cards");
        QTest::newRow("a tag-only asset: its card at the tag")
            << QList<int>{0} << ""
            << QStringList{"-27.4,153 | 11 | Asset 11 | Last seen 10m ago · \u2068Gate\u2069 | stale | -"};
        // Record 1 has the same tag as record 0, but its asset's own location is the yard too, so
        // the tag would only repeat the asset's place.
        QTest::newRow("a tag at the asset's own position: no card") << QList<int>{1} << "" << QStringList{};
        // The readings are from 09:00 and 09:05; the later one gives "5m ago" and its reader,
        // Shed. The ids are still listed with asset 11 first.
        QTest::newRow("two assets at one place share a card, the later reading leads")
            << QList<int>{0, 2} << ""
            << QStringList{"-27.4,153 | 11,12 | 2 Bluetooth assets | Last seen 5m ago · \u2068Shed\u2069 | stale | -"};
        // The tags were placed at 09:00 and 09:08. The id appears once, the title stays the
        // asset's own name instead of a count, and the later tag gives 10 - 8 = 2 minutes.
        QTest::newRow("one asset's two tags at one place: one asset")
            << QList<int>{3} << "14"
            << QStringList{"-27.4,153 | 14 | Asset 14 | Last seen 2m ago · \u2068Gate\u2069 | stale | selected"};
        // The age comes from Gate's reading at 09:09, so 1m, but the tag was placed at 09:00. The
        // card is stale although the reader is still recent; compare record 7 below, where both
        // times are 09:03 and the card is current.
        QTest::newRow("not selected, only the located tag")
            << QList<int>{4} << ""
            << QStringList{"-27.6,153.2 | 15 | Asset 15 | Last seen 1m ago · \u2068Gate\u2069 | stale | -"};
        // The same record as above: selecting it replaces the card at the tag's place, -27.6, with
        // one at each reader, -27.4 and -27.5.
        QTest::newRow("selected, seen now by two readers: a card at each, none at the tag")
            << QList<int>{4} << "15"
            << QStringList{"-27.4,153 | 15 | Asset 15 | Gate | current | selected",
                           "-27.5,153.1 | 15 | Asset 15 | Shed | current | selected"};
        QTest::newRow("selected, no reader sees it now: its last position")
            << QList<int>{5} << "16"
            << QStringList{"-27.6,153.2 | 16 | Asset 16 | Last seen 10m ago · \u2068Gate\u2069 | stale | selected"};
        // At the yard asset 15 was read at 09:09 and is in range, while asset 17 was read at 09:10
        // and is not. Being current outranks the later time, so Gate leads and not Dock.
        QTest::newRow("a current entry leads over a later stale one")
            << QList<int>{4, 6} << "15"
            << QStringList{"-27.4,153 | 15,17 | 2 Bluetooth assets | Gate | current | selected",
                           "-27.5,153.1 | 15 | Asset 15 | Shed | current | selected"};
        QTest::newRow("the reporting reader still sees it from then: current") << QList<int>{7} << ""
            << QStringList{"-27.5,153.1 | 18 | Asset 18 | Gate | current | -"};
        // Both were read at 09:06, so the time cannot decide; -60 is stronger than -80 and Shed
        // leads. Asset 19 keeps its place as the first id although asset 20 leads.
        QTest::newRow("equal times: the stronger reading leads")
            << QList<int>{8, 9} << ""
            << QStringList{
                   "-27.5,153.1 | 19,20 | 2 Bluetooth assets | Last seen 4m ago · \u2068Shed\u2069 | stale | -"};
        QTest::newRow("no name: the reference")
            << QList<int>{10} << ""
            << QStringList{"-27.4,153 | 21 | R21 | Last seen 10m ago · \u2068Gate\u2069 | stale | -"};
        // The position names reader 59 and the list has only 51, so the text between the two bars
        // is empty.
        QTest::newRow("no reader named: no second line") << QList<int>{11} << ""
            << QStringList{"-27.4,153 | 22 | Asset 22 |  | stale | -"};
    }

    void tagMarkers()
    {
        QFETCH(QList<int>, fleet);
        QFETCH(QString, selected);
        QFETCH(QStringList, cards);
        const QList<LiveMapAsset> all = cardFleet();
        QList<LiveMapAsset> assets;
        for (int index : fleet)
            assets.append(all.at(index));
        const std::optional<QString> chosen = selected.isEmpty() ? std::nullopt : std::optional(selected);
        QCOMPARE(described(bluetoothTagMarkers(assets, chosen, nowMs)), cards);
    }

    // The memo carried from one revision to the next gives what a build from new records gives.
    void tagMarkersMemo_data()
    {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<QList<int>>("after");
        QTest::addColumn<QString>("selectedBefore");
        QTest::addColumn<QString>("selectedAfter");
        QTest::addColumn<int>("minutesLater");
        // Assets 11, 12, 14, 17 and 21 have their tags at the yard, and 18, 19 and 20 at the shed,
        // so a change to one record usually touches a card that others share.
        const QList<int> fleet{0, 2, 3, 4, 6, 7, 8, 9, 10};
        // `at` is a position in `fleet` and `record` an index into cardFleet(). with(3, 15)
        // replaces the fourth entry, record 4, with record 15: asset 15 before and after its
        // renaming.
        const auto with = [&](int at, int record) {
            QList<int> changed = fleet;
            changed[at] = record;
            return changed;
        };
        QTest::newRow("nothing changed") << fleet << fleet << "" << "" << 0;
        // 09:13 is still before the readers' expiry at 09:15, so only the ages change here; the
        // next row moves to 09:16, past it.
        QTest::newRow("minutes pass: ages move") << fleet << fleet << "" << "" << 3;
        QTest::newRow("time passes the readers' freshness") << fleet << fleet << "15" << "15" << 6;
        QTest::newRow("a record replaced: renamed") << fleet << with(3, 15) << "" << "" << 0;
        // Asset 23 is alone at its place and its card has no second line, so the title is the only
        // text on the card that can show the change.
        QTest::newRow("a record replaced: renamed, no reader named") << fleet + QList<int>{16} << fleet + QList<int>{17}
                                                                     << "" << "" << 0;
        QTest::newRow("a record replaced: renamed in a shared card") << fleet << with(0, 12) << "" << "" << 0;
        QTest::newRow("a record replaced: its tag moved") << fleet << with(0, 13) << "" << "" << 1;
        QTest::newRow("a record replaced: its tag has no place") << fleet << with(0, 14) << "" << "" << 0;
        QTest::newRow("a record replaced: it joins a shared card") << with(0, 13) << fleet << "" << "" << 0;
        // The remaining records are the same, but each moves up one position, so anything
        // remembered by position would now belong to its neighbour.
        QTest::newRow("a record removed: the rest move up") << fleet << fleet.mid(1) << "" << "" << 0;
        // Record 8, asset 19, leaves the shed, where 18 and 20 stay on the card.
        QTest::newRow("a record removed from a shared card") << fleet << QList<int>{0, 2, 3, 4, 6, 7, 9, 10} << "" << "" << 0;
        QTest::newRow("a record added") << fleet.mid(1) << fleet << "" << "" << 0;
        QTest::newRow("the list reversed") << fleet << QList<int>{10, 9, 8, 7, 6, 4, 3, 2, 0} << "" << "" << 0;
        QTest::newRow("selected") << fleet << fleet << "" << "15" << 0;
        // Asset 17 has the latest reading at the yard, 09:10, and its reader is not recent, so
        // selecting it must mark the card without moving it to a reader.
        QTest::newRow("selected: the lead of a shared card, out of range") << fleet << fleet << "" << "17" << 0;
        QTest::newRow("selection moved") << fleet << fleet << "15" << "14" << 0;
        QTest::newRow("selection cleared") << fleet << fleet << "15" << "" << 0;
        QTest::newRow("the selected record replaced") << fleet << with(0, 13) << "11" << "11" << 0;
    }

    void tagMarkersMemo()
    {
        QFETCH(QList<int>, before);
        QFETCH(QList<int>, after);
        QFETCH(QString, selectedBefore);
        QFETCH(QString, selectedAfter);
        QFETCH(int, minutesLater);
        const auto pick = [](const QList<LiveMapAsset>& all, const QList<int>& indexes) {
            QList<LiveMapAsset> assets;
            for (int index : indexes)
                assets.append(all.at(index));
            return assets;
        };
        const auto chosen = [](const QString& id) { return id.isEmpty() ? std::nullopt : std::optional(id); };
        // Adds the tooltip and the reader behind each card, which described() leaves out, so a
        // memo that refreshed the visible lines but kept an old reader would be caught.
        const auto full = [](const QList<BluetoothTagMarker>& markers) {
            QStringList lines = described(markers);
            for (qsizetype i = 0; i < markers.size(); ++i)
                lines[i] += QStringLiteral(" | ") + markers[i].tooltip + QStringLiteral(" | ")
                            + (markers[i].reader ? markers[i].reader->name() : QStringLiteral("none"));
            return lines;
        };
        // The memo gets these same records in both revisions, as a caller would pass them. The
        // expected cards come from new calls to cardFleet(), so nothing worked out earlier on the
        // kept records can reach the reference.
        const QList<LiveMapAsset> kept = cardFleet();
        const qint64 later = nowMs + minutesLater * 60'000;
        BluetoothTagMarkersMemo memo;
        // The first call fills the memo; without it the second would be a plain first build and
        // the row would test nothing of what is carried over.
        QCOMPARE(full(memo.markers(pick(kept, before), chosen(selectedBefore), nowMs)),
                 full(bluetoothTagMarkers(pick(cardFleet(), before), chosen(selectedBefore), nowMs)));
        const QStringList expected = full(bluetoothTagMarkers(pick(cardFleet(), after), chosen(selectedAfter), later));
        QCOMPARE(full(memo.markers(pick(kept, after), chosen(selectedAfter), later)), expected);
        // Asked again with nothing new, the memo still answers the same.
        QCOMPARE(full(memo.markers(pick(kept, after), chosen(selectedAfter), later)), expected);
    }

    // The cards' grouping numbers each place once, in the order it first came, through the
    // table's growth; neighbouring numbers stay apart and 0 and -0 are one place.
    void placeIndexNumbersEachPlaceOnce_data()
    {
        QTest::addColumn<QList<QPointF>>("places");
        QList<QPointF> grid;
        // 200 latitudes by 100 longitudes, 0.00001 degrees apart, so all 20,000 points differ.
        for (int i = 0; i < 20'000; ++i)
            grid.append({-27.0 - (i % 200) * 1e-5, 153.0 + (i / 200) * 1e-5});
        // The copy has to be taken before the reversal. The list then runs forwards and backwards:
        // the first 20,000 insertions are new, and the rest must find their numbers, from 19,999
        // down to 0, after the table has grown.
        QList<QPointF> twice = grid;
        std::reverse(grid.begin(), grid.end());
        twice.append(grid);
        QTest::newRow("20,000 places on a fine grid, then again backwards") << twice;
        QList<QPointF> neighbours;
        double latitude = -27.4;
        for (int i = 0; i < 3'000; ++i) {
            // Each latitude is the next double after the one before, so points differ in the last
            // bit only. The second point alternates between the doubles just below and just above
            // 153, so it soon repeats: 3,000 latitudes and these two give 3,002 places among the
            // 12,000 entries.
            neighbours.append({latitude, 153.0});
            neighbours.append({-27.4, std::nextafter(153.0, 180.0 * (i % 2 ? 1 : -1))});
            latitude = std::nextafter(latitude, 0.0);
        }
        neighbours.append(neighbours);
        QTest::newRow("neighbouring numbers stay apart") << neighbours;
        // Six insertions and two places: the first four are number 0, the last two number 1.
        QTest::newRow("0 and -0 are one place")
            << QList<QPointF>{{0.0, 0.0}, {-0.0, 0.0}, {0.0, -0.0}, {-0.0, -0.0}, {-0.0, 153.0}, {0.0, 153.0}};
    }

    void placeIndexNumbersEachPlaceOnce()
    {
        QFETCH(QList<QPointF>, places);
        // The same numbering by an ordered map, where 0 and -0 compare equal.
        std::map<std::pair<double, double>, qsizetype> expected;
        tag_cards::PlaceIndex index;
        for (const QPointF& place : std::as_const(places)) {
            // The map's size is read before the insertion, so a new place gets the next number, 0
            // for the first, and a known one keeps what it has. Keys are pairs of plain doubles
            // because QPointF has no ordering and its own equality is approximate, which would
            // merge neighbours.
            const auto [at, added] = expected.try_emplace({place.x(), place.y()}, qsizetype(expected.size()));
            const tag_cards::PlaceIndex::Found found = index.insert({place.x(), place.y()});
            QCOMPARE(found.added, added);
            QCOMPARE(found.index, at->second);
        }
        index.clear();
        // The last place is known by now, so it can only be new again if clear() really forgot it.
        QVERIFY(index.insert({places.back().x(), places.back().y()}).added);
    }

    // Over a long run of random revisions (records replaced, added, dropped and moved, the
    // selection moved, the clock advanced past readers' freshness), the memo's regrouping gives
    // what a build from scratch gives at every step.
    void tagMarkersMemoFollowsRandomRevisions_data()
    {
        QTest::addColumn<quint32>("seed");
        // The seed fixes the whole run, so a failing row can be repeated exactly. Adding, removing
        // or reordering a draw in the walk or in randomTaggedRecord() changes what each seed
        // covers.
        QTest::newRow("seed 1") << 1u;
        QTest::newRow("seed 7") << 7u;
        QTest::newRow("seed 35") << 35u;
    }

    void tagMarkersMemoFollowsRandomRevisions()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        const auto full = [](const QList<BluetoothTagMarker>& markers) {
            QStringList lines = described(markers);
            for (qsizetype i = 0; i < markers.size(); ++i)
                lines[i] += QStringLiteral(" | ") + markers[i].tooltip;
            return lines;
        };
        QList<LiveMapAsset> assets;
        for (int i = 0; i < 30; ++i)
            assets.append(randomTaggedRecord(random));
        BluetoothTagMarkersMemo memo;
        std::optional<QString> selected;
        qint64 now = nowMs;
        int cardsSeen = 0;
        for (int step = 0; step < 300; ++step) {
            // One step in ten each for selecting, removing and adding, two for the clock, four for
            // replacing records; what is left swaps two.
            const int change = int(random.bounded(10));
            if (change < 4) {
                // The limit is drawn again before every pass: the first always runs, the second in
                // two cases of three, a third in one of three, and never a fourth. The same record
                // may be hit twice.
                for (int k = 0; k < 1 + int(random.bounded(3)); ++k)
                    assets[qsizetype(random.bounded(int(assets.size())))] = randomTaggedRecord(random);
            } else if (change == 5) {
                // One time in four the selection is cleared; otherwise the id may belong to no
                // record in the list, or to several.
                selected = random.bounded(4) ? std::optional(QString::number(1 + random.bounded(24))) : std::nullopt;
            } else if (change == 6 || change == 4) {
                now += 1000 * qint64(1 + random.bounded(40));
            } else if (change == 7 && assets.size() > 5) {
                // The size check above keeps at least five records, so the draws below never have
                // an empty range; when it fails, the step becomes a swap.
                assets.removeAt(qsizetype(random.bounded(int(assets.size()))));
            } else if (change == 8) {
                assets.insert(qsizetype(random.bounded(int(assets.size()) + 1)), randomTaggedRecord(random));
            } else {
                // The two may be equal, and then this step repeats the last revision unchanged.
                const qsizetype a = qsizetype(random.bounded(int(assets.size())));
                const qsizetype b = qsizetype(random.bounded(int(assets.size())));
                std::swap(assets[a], assets[b]);
            }
            // After 09:40 the clock goes back to 09:10, so the memo also has to cope with time
            // running backwards and with expired readers being fresh again.
            if (now > nowMs + 30 * 60'000)
                now = nowMs;
            const QStringList expected = full(bluetoothTagMarkers(assets, selected, now));
            QCOMPARE(full(memo.markers(assets, selected, now)), expected);
            // Two empty lists would compare equal too, so the cards are counted; the check at the
            // end asks for more than one card a step on average.
            cardsSeen += int(expected.size());
        }
        // The walk drew cards at all, shared and selected ones among them.
        QVERIFY(cardsSeen > 300);
    }

    // The card's tooltip: title, the reader line, then the signal when the reading has one.
    void tagMarkerTooltips_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("minute");
        QTest::addColumn<bool>("recent");
        // 0 stands for no signal in this table; the test turns it into an empty optional.
        QTest::addColumn<int>("rssi");
        QTest::addColumn<QString>("tooltip");
        // A reader in range is named without an age, although its reading is from 09:08.
        QTest::newRow("in range, strong")
            << "Gate" << 8 << true << -60 << "\u2068Asset 11\u2069\nIn range of \u2068Gate\u2069\n-60 dBm (Strong)";
        QTest::newRow("last seen, weak")
            << "Gate" << 0 << false << -90
            << "\u2068Asset 11\u2069\nLast seen 10m ago by \u2068Gate\u2069\n-90 dBm (Weak)";
        QTest::newRow("last seen, no signal")
            << "Gate" << 0 << false << 0 << "\u2068Asset 11\u2069\nLast seen 10m ago by \u2068Gate\u2069";
        // The spaces and the tab are gone from the expected name, so the closing isolate mark
        // follows "Gate" directly.
        QTest::newRow("last seen, very close, spaces after the name")
            << "Gate \t " << 0 << false << -5
            << "\u2068Asset 11\u2069\nLast seen 10m ago by \u2068Gate\u2069\n-5 dBm (Very close)";
        // With nothing left of the name, the line ends at "by", with no trailing space and no
        // empty pair of isolate marks.
        QTest::newRow("last seen, a blank name")
            << "  " << 0 << false << -100 << "\u2068Asset 11\u2069\nLast seen 10m ago by\n-100 dBm (Weak)";
    }

    void tagMarkerTooltips()
    {
        QFETCH(QString, name);
        QFETCH(int, minute);
        QFETCH(bool, recent);
        QFETCH(int, rssi);
        QFETCH(QString, tooltip);
        // The UTF-8 bytes are a temporary that lives to the end of this statement, which covers
        // the call to reader().
        const Json seen =
            reader(51, name.toUtf8().constData(), yard, minute, recent, rssi ? std::optional(rssi) : std::nullopt);
        // The tag and its reader share `minute`. The in-range row depends on it: a recent reading
        // later than the tag's position gives a stale card, as record 4 does in tagMarkers_data().
        const QList<BluetoothTagMarker> markers =
            bluetoothTagMarkers({asset("11", Json::array({tag(5, yard, minute, 51, Json::array({seen}))}))},
                                std::nullopt, nowMs);
        // A failed QCOMPARE leaves the test here, so the next line never indexes an empty list.
        QCOMPARE(markers.size(), 1);
        QCOMPARE(markers[0].tooltip, tooltip);
    }

    // A reader's name is the platform's: on a card's second line, in its tooltip and in a
    // sighting's it is set apart from the app's words, and a name that looks like a placeholder
    // stays as it is.
    void aReaderNameIsSetApartFromTheWordsAroundIt_data()
    {
        QTest::addColumn<QString>("name");
        for (const auto& [row, name] : testing::turningNames(QStringLiteral("Gate 7")))
            QTest::newRow(row) << name;
        // If the name were put into the text before another arg() call, that call would replace
        // its "%1". The expected texts are therefore joined with +, which leaves the name alone.
        QTest::newRow("a placeholder") << QStringLiteral("Gate %1");
    }

    void aReaderNameIsSetApartFromTheWordsAroundIt()
    {
        QFETCH(QString, name);
        const QString shown = isolatedText(name);
        const Json seen = reader(51, name.toUtf8().constData(), yard, 0, false, -90);
        const QList<BluetoothTagMarker> markers = bluetoothTagMarkers(
            {asset("11", Json::array({tag(5, yard, 0, 51, Json::array({seen}))}))}, std::nullopt, nowMs);
        QCOMPARE(markers.size(), 1);
        QCOMPARE(markers[0].secondLine, QStringLiteral("Last seen 10m ago · ") + shown);
        QCOMPARE(markers[0].tooltip,
                 isolatedText(u"Asset 11") + QStringLiteral("\nLast seen 10m ago by ") + shown
                     + QStringLiteral("\n-90 dBm (Weak)"));
        // Only the first line of this tooltip is compared, so the time three minutes back plays no
        // part in the result.
        const BeaconMapSighting sighting{"visit-1", yard, 2, name, nowMs - 3 * 60'000, std::nullopt, std::nullopt, 1};
        QCOMPARE(beaconSightingTooltip(sighting, nowMs).section(u'\n', 0, 0), QStringLiteral("#2 · ") + shown);
    }

    void sightingsShown_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<QStringList>("shown");
        // Ids are those of the four sightings set in the test. "bad" and the one with an empty id
        // appear in no row, not even when all are shown.
        QTest::newRow("all shown") << "" << true << QStringList{"s1", "s2"};
        QTest::newRow("all shown, one chosen") << "s2" << true << QStringList{"s1", "s2"};
        QTest::newRow("only the chosen one") << "s2" << false << QStringList{"s2"};
        QTest::newRow("none chosen, not all: nothing") << "" << false << QStringList{};
        QTest::newRow("a chosen id that is not among them") << "s9" << false << QStringList{};
    }

    void sightingsShown()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, showAll);
        QFETCH(QStringList, shown);
        BluetoothSightingsMapLayer layer;
        // setProperty() takes the name as text: a misspelt one would compile and merely add a
        // dynamic property, leaving the layer without its sightings. Of these four, "bad" lies
        // beyond 90 degrees and the last has no id.
        layer.setProperty("sightings",
                          QVariantList{sightingAt("s1", -27.4), sightingAt("s2", -27.5), sightingAt("bad", 95.0),
                                       sightingAt("", -27.6)});
        layer.setProperty("chosenId", chosen);
        layer.setProperty("showAll", showAll);
        QStringList ids;
        for (const QVariant& entry : layer.shown())
            ids.append(entry.toMap().value("id").toString());
        QCOMPARE(ids, shown);
    }

    // Pins are drawn with the chosen one last and the others by falling number, so pin 1 lies
    // on top; all shown, a dashed path joins every sighting in the history's order.
    void sightingPins_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<QStringList>("drawn");
        QTest::addColumn<int>("pathPoints");
        // Letters are ids and digits the pins' numbers, a to d being 1 to 4; a star marks the
        // chosen pin. In the next row "c" is pin 3, so it leaves its place between 4 and 2 and
        // comes last.
        QTest::newRow("all, none chosen") << "" << true << QStringList{"4", "3", "2", "1"} << 4;
        QTest::newRow("all, the third chosen") << "c" << true << QStringList{"4", "2", "1", "3*"} << 4;
        QTest::newRow("one chosen, not all: no path") << "b" << false << QStringList{"2*"} << 0;
    }

    void sightingPins()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, showAll);
        QFETCH(QStringList, drawn);
        QFETCH(int, pathPoints);
        QVariantList list;
        const QStringList ids{"a", "b", "c", "d"};
        for (int n = 0; n < ids.size(); ++n) {
            // Each sighting lies 0.01 degrees from the one before, so all four have places of
            // their own.
            QVariantMap sighting = sightingAt(ids[n], -27.4 - n * 0.01);
            sighting.insert("number", n + 1);
            sighting.insert("readerName", "Gate");
            list.append(sighting);
        }
        BluetoothSightingsMapLayer layer;
        layer.setProperty("sightings", list);
        layer.setProperty("chosenId", chosen);
        layer.setProperty("showAll", showAll);
        QStringList order;
        for (const QVariant& entry : layer.shown()) {
            const QVariantMap pin = entry.toMap();
            order.append(pin.value("number").toString() + (pin.value("chosen").toBool() ? "*" : ""));
        }
        QCOMPARE(order, drawn);
        QCOMPARE(layer.path().size(), pathPoints);
        // The chosen pin is the last one drawn, so its chip is read from the end of the list. For
        // "b" the index is 1 and the expected text starts with "#2".
        if (!chosen.isEmpty())
            QCOMPARE(layer.shown().constLast().toMap().value("chip").toString(),
                     QStringLiteral("#%1 · \u2068Gate\u2069").arg(ids.indexOf(chosen) + 1));
    }

    // One line each: the number and reader, the time, the signal when known, the scans of a visit.
    void sightingTooltips()
    {
        BeaconMapSighting visit{"visit-1", yard, 2, "Gate", nowMs - 3 * 60'000, nowMs - 20 * 60'000, -66, 4};
        const QString text = beaconSightingTooltip(visit, nowMs);
        const QStringList lines = text.split('\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("#2 · \u2068Gate\u2069"));
        // Compared with beaconSightingTime() for the same two times, so this checks that the line
        // is that text and leaves its wording open.
        QCOMPARE(lines[1], beaconSightingTime(visit.timeMs, visit.earliestMs, nowMs));
        QCOMPARE(lines[2], QStringLiteral("-66 dBm (Strong)"));
        QCOMPARE(lines[3], QStringLiteral("4 scans"));
        // No signal and a single scan: both lines fall away, and the one line break left separates
        // the reader from the time.
        BeaconMapSighting scan{"scan-1", yard, 1, "Gate", nowMs, std::nullopt, std::nullopt, 1};
        QCOMPARE(beaconSightingTooltip(scan, nowMs).count('\n'), 1);
    }

    void tapsAndChoices()
    {
        BluetoothAssetMarkers markers;
        const Json seen = Json::array({reader(51, "Gate", yard, 0, false)});
        // Both tags are at the yard, so two assets give one marker, and 0 is the only index that
        // can be tapped.
        markers.setAssets({asset("11", Json::array({tag(5, yard, 0, 51, seen)})),
                           asset("12", Json::array({tag(6, yard, 0, 51, seen)}))},
                          std::nullopt, nowMs);
        QCOMPARE(markers.markers().size(), 1);
        QCOMPARE(markers.markers().first().toMap().value("title").toString(), QStringLiteral("2 Bluetooth assets"));
        // The spy has to exist before the taps, since it records only what is emitted after it was
        // made.
        QSignalSpy tapped(&markers, &BluetoothAssetMarkers::tapped);
        // 1 is just past the end and -1 before the start; neither may emit anything.
        markers.tap(1);
        markers.tap(-1);
        QCOMPARE(tapped.size(), 0);
        markers.tap(0);
        QCOMPARE(tapped.size(), 1);
        // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
        QCOMPARE(tapped.first().at(0).toStringList(), (QStringList{"11", "12"}));
        QCOMPARE(tapped.first().at(1).toDouble(), -27.4);

        BluetoothSightingsMapLayer layer;
        layer.setProperty("sightings", QVariantList{sightingAt("s1", -27.4)});
        QSignalSpy selected(&layer, &BluetoothSightingsMapLayer::selected);
        // No sighting has the id "s9", so this choice is dropped, and the single signal counted
        // below comes from "s1".
        layer.choose("s9");
        layer.choose("s1");
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().at(0).toString(), QStringLiteral("s1"));
    }
};

} // namespace vantorel

int main(int argc, char** argv)
{
    // The application object has to exist before the test runs and outlive it; the core class is
    // enough, as no window is opened. qExec() returns 0 when every test passed, and that becomes
    // the exit status.
    QCoreApplication app(argc, argv);
    vantorel::LiveMapDevicesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_live_map_devices.moc"
