/*
 * Checks the saved map view preferences: reading from JSON, writing, the reduced portable form,
 * and the account scope under which they are kept. Most cases start from one minimal object,
 * change a few members and compare the outcome with either a success marker or the exact error
 * message. Since different checks raise different messages, the expected text also shows which
 * check refused the input. Changing the order of checks or the wording of a message can therefore
 * fail rows whose input is still refused.
 */
#include "sync_tests.h"

#include "core/json.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/sync/map_view_preferences.h"

#include <QTest>

#include <functional>

namespace vantorel {
namespace {

// Shares a column with the error messages, so a row needs just one string to say whether it should
// pass and, if not, why.
const QString accepted = QStringLiteral("accepted");

// The seven required members and nothing else.
const char* const minimal = R"({"provider": "mapbox", "satellite": false, "search": "", "statuses": [],
    "power": "all", "sort": "reference", "stats_mode": false})";

OrderedJson parse(const QByteArray& text)
{
    return decodeOrderedJson(text);
}

// Only LiveMapFormatError becomes a result; other exception types pass through, so they cannot be
// taken for a normal refusal.
QString outcome(const std::function<void()>& action)
{
    try {
        action();
    } catch (const LiveMapFormatError& error) {
        return error.message();
    }
    return accepted;
}

// A slot ending in _data supplies the rows for the slot with the same name without that ending.
// Renaming one without the other breaks the pairing.
class MapViewPreferencesTest : public QObject
{
    Q_OBJECT

private slots:
    void requiredMembersAloneReadToTheDefaults()
    {
        const MapViewPreferences read = MapViewPreferences::fromJson(parse(minimal));
        // Ties the reader's fallbacks to the defaults of a new object: a default changed in one
        // place but not in the other fails here.
        QCOMPARE(read, MapViewPreferences());
        // With neither columns nor a version given, the full default list is used, not just the
        // three columns that are put before a first version list.
        QCOMPARE(read.fields().fleetColumns.size(), 11);
        QCOMPARE(read.fields().grouping, QStringLiteral("category"));
        QVERIFY(read.fields().assetLabels);
        QVERIFY(read.fields().clustering);
        QVERIFY(read.fields().watchlistRules.isEmpty());
    }

    void writerOrderAndRoundTrip()
    {
        MapViewPreferences::Fields fields;
        fields.provider = QStringLiteral("google");
        fields.mapboxStyle = QStringLiteral("dark-v11");
        fields.clientId = QStringLiteral("17");
        fields.statuses = {QStringLiteral("immobilised"), QStringLiteral("active")};
        fields.collapsedAssetGroups = {QStringLiteral("category:3"), QStringLiteral("category:1")};
        // Latitude, longitude and zoom have to be set together, because the constructor refuses a
        // partly filled camera.
        fields.centerLat = -27.5;
        fields.centerLng = 153;
        fields.zoom = 11;
        fields.sidebarWidth = 320;
        fields.panelLayouts.insert(QStringLiteral("legend"), MapFloatingPanelLayout(2, {.horizontal = 1}));
        fields.fleetColumns = {QStringLiteral("name"), QStringLiteral("fuel")};
        fields.fleetSort = QStringLiteral("fuel");
        fields.trailMinutes = 30;
        fields.fleetColumnWidths.insert(QStringLiteral("name"), 200);
        fields.watchlistRules =
            parseMapWatchlistRules(Json::parse(R"([{"field": "fuel_percent", "operator": "lt", "value": 15}])"));
        const MapViewPreferences view(fields);

        const OrderedJson json = view.toJson();
        QStringList names;
        for (const auto& [name, value] : json.items())
            names.append(QString::fromStdString(name));
        QStringList expected;
        // A string_view need not end in a null character, so its length is passed along.
        for (const std::string_view name : MapViewPreferences::members())
            expected.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
        // Compares order as well as content: the written object has to follow members() exactly,
        // so a new member must be added to both at the same position.
        QCOMPARE(names, expected);
        QCOMPARE(names.size(), 37);
        QCOMPARE(names.indexOf(u"sidebar_collapsed"), names.indexOf(u"sidebar_width") + 1);
        // The version is written although no field above sets it. It matters on reading: without
        // it the list name, fuel would be taken as the first version, which refuses name.
        QVERIFY(json.at("fleet_columns_version") == OrderedJson(2));
        QVERIFY(json.at("watchlist_rules").dump()
                == std::string(R"([{"field":"fuel_percent","operator":"lt","value":15}])"));

        // Goes through text rather than handing the JSON object back, so number formatting and
        // parsing are part of the round trip.
        const MapViewPreferences back = MapViewPreferences::fromJson(parse(encodeJson(json)));
        QCOMPARE(back, view);
        // Writing what was read must give the same bytes, so repeated loading and saving does not
        // alter the document.
        QCOMPARE(encodeJson(back.toJson()), encodeJson(json));
    }

    void portableMembersLeaveTheDeviceLayoutOut()
    {
        MapViewPreferences::Fields fields;
        fields.sidebarWidth = 400;
        fields.search = QStringLiteral("crane");
        const OrderedJson portable = MapViewPreferences(fields).portableJson();
        // Of the 37 members written by toJson, 24 remain. A new member changes the count in the
        // writer test and, if it is portable, this one too.
        QCOMPARE(int(portable.size()), 24);
        QVERIFY(!portable.contains("sidebar_width"));
        // The column version is left out as well, so the portable object is not simply a document
        // for fromJson to read back.
        QVERIFY(!portable.contains("fleet_columns_version"));
        QVERIFY(!portable.contains("panel_layouts"));
        QVERIFY(portable.at("search") == OrderedJson("crane"));
        QVERIFY(portable.begin().key() == std::string("provider"));
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        const QString preferences = QStringLiteral("Invalid saved map preferences.");
        const QString columns = QStringLiteral("Invalid saved map table columns.");
        const QString workspace = QStringLiteral("Invalid saved map workspace preferences.");
        const QString width = QStringLiteral("Invalid saved map panel width.");
        const QString camera = QStringLiteral("Invalid saved map camera.");
        const QString layout = QStringLiteral("Invalid saved map panel layout.");
        const QString watchlist = QStringLiteral("Invalid watchlist rules.");
        // The minimal object with members set ({} values) and removed (null in `remove`).
        const auto row = [](const char* name, const char* members, const QString& expected,
                            std::initializer_list<const char*> remove = {}) {
            OrderedJson json = decodeOrderedJson(QByteArray(minimal));
            const OrderedJson changes = decodeOrderedJson(QByteArray(members));
            // A given member replaces the whole value and nothing is merged, so a list in a row is
            // the complete list that gets read. An empty object changes nothing.
            for (const auto& [key, value] : changes.items())
                json[key] = value;
            for (const char* key : remove)
                json.erase(key);
            // The text is produced from the parsed values, so 2.0 has to stay a decimal on the
            // way; the rows that refuse decimals depend on it.
            QTest::newRow(name) << encodeJson(json) << expected;
        };
        row("without stats_mode", "{}", preferences, {"stats_mode"});
        row("without provider", "{}", preferences, {"provider"});
        row("statuses holding a number", R"({"statuses": [1]})", preferences);
        // Null is allowed here, unlike for grouping or sidebar_collapsed, which may be absent but
        // not null.
        row("mapbox_style absent and client_id null", R"({"client_id": null})", accepted);
        row("client_id a number", R"({"client_id": 17})", preferences);
        row("columns of the first version", R"({"fleet_columns": ["speed", "site"]})", accepted);
        // In the first version reference, name and status are put in front by the reader, so a
        // saved list may not name them itself.
        row("first version holding name", R"({"fleet_columns": ["name"]})", columns);
        row("first version of five entries", R"({"fleet_columns": ["reported", "speed", "voltage", "site", "speed"]})",
            columns);
        row("first version with a repeat", R"({"fleet_columns": ["speed", "speed"]})", columns);
        // The same list as in the first version is valid here too, but it is taken as the complete
        // selection.
        row("second version exactly as written", R"({"fleet_columns_version": 2, "fleet_columns": ["speed", "site"]})",
            accepted);
        row("second version with an unknown column", R"({"fleet_columns_version": 2, "fleet_columns": ["colour"]})",
            workspace);
        row("second version with no columns", R"({"fleet_columns_version": 2, "fleet_columns": []})", workspace);
        // The first version is recognised by the absence of this member. Writing 1 explicitly is
        // refused, just like the unknown 3.
        row("columns version 1", R"({"fleet_columns_version": 1})", preferences);
        row("columns version 3", R"({"fleet_columns_version": 3})", preferences);
        row("columns version as text", R"({"fleet_columns_version": "2"})", preferences);
        row("columns version as a decimal", R"({"fleet_columns_version": 2.0})", preferences);
        row("fleet sort not a column", R"({"fleet_sort": "colour"})", workspace);
        // The camera is all or nothing: three nulls are accepted, a latitude without the other two
        // is not.
        row("latitude alone", R"({"center_lat": 10, "center_lng": null, "zoom": null})", camera);
        row("camera all null", R"({"center_lat": null, "center_lng": null, "zoom": null})", accepted);
        // The limits are inclusive; the next two rows go just past 90 and 24 and are refused.
        row("latitude 90 and zoom 24", R"({"center_lat": 90, "center_lng": -180, "zoom": 24})", accepted);
        row("latitude over 90", R"({"center_lat": 90.5, "center_lng": 0, "zoom": 3})", camera);
        row("zoom over 24", R"({"center_lat": 0, "center_lng": 0, "zoom": 24.01})", camera);
        // Reports the general message although the camera is also incomplete, so the type is
        // checked before the camera rules.
        row("camera as text", R"({"zoom": "3"})", preferences);
        // Both panel widths have the inclusive range 280 to 600. These two rows lie 0.1 outside
        // it, and the one after them sits on both ends.
        row("sidebar 279.9", R"({"sidebar_width": 279.9})", width);
        row("sidebar 600.1", R"({"sidebar_width": 600.1})", width);
        row("sidebar 280 and details 600", R"({"sidebar_width": 280, "details_width": 600})", accepted);
        row("details 200", R"({"details_width": 200})", width);
        // Only certain lengths are allowed, not a range: 45 is refused although 30 and 60 are
        // accepted.
        row("trail 45", R"({"trail_minutes": 45})", workspace);
        row("trail 15.0", R"({"trail_minutes": 15.0})", preferences);
        row("trail 60", R"({"trail_minutes": 60})", accepted);
        // This is an integer too large for 32 bits. It must be refused as a disallowed value,
        // neither wrapped into an allowed one nor reported as a wrong type.
        row("trail far out of range", R"({"trail_minutes": 9007199254740993})", workspace);
        row("grouping null", R"({"grouping": null})", preferences);
        row("grouping unknown", R"({"grouping": "site"})", workspace);
        row("sidebar_collapsed null", R"({"sidebar_collapsed": null})", preferences);
        // Null does not mean "no rules"; that is written as an empty list or by leaving the member
        // out.
        row("watchlist null", R"({"watchlist_rules": null})", watchlist);
        // One more than the limit of eight. Each rule is valid by itself, so the count alone
        // causes the refusal.
        row("watchlist of nine rules",
            R"({"watchlist_rules": [{"field": "ignition", "operator": "eq", "value": true},
                {"field": "ignition", "operator": "eq", "value": true}, {"field": "ignition", "operator": "eq", "value": true},
                {"field": "ignition", "operator": "eq", "value": true}, {"field": "ignition", "operator": "eq", "value": true},
                {"field": "ignition", "operator": "eq", "value": true}, {"field": "ignition", "operator": "eq", "value": true},
                {"field": "ignition", "operator": "eq", "value": true}, {"field": "ignition", "operator": "eq", "value": true}]})",
            QStringLiteral("A watchlist supports up to eight rules."));
        // A member holding `length` characters, alone or as the only item of a list.
        const auto textRow = [&row](const char* name, const char* member, int length, bool list,
                                    const QString& expected) {
            // One-byte letters make the byte count equal to the character count. For a length of 3
            // and a list, the member value becomes ["ggg"].
            const QByteArray text = '"' + QByteArray(length, 'g') + '"';
            const QByteArray members = QByteArray("{\"") + member + "\": " + (list ? '[' + text + ']' : text) + '}';
            // The pointer is valid only as long as the local array. That is enough, since the
            // helper parses the text before it returns.
            row(name, members.constData(), expected);
        };
        textRow("search of 500 characters", "search", 500, false, accepted);
        textRow("search of 501 characters", "search", 501, false, preferences);
        textRow("client id of 128 characters", "client_id", 128, false, accepted);
        textRow("client id of 129 characters", "client_id", 129, false, preferences);
        textRow("collapsed group of 256 characters", "collapsed_asset_groups", 256, true, accepted);
        textRow("collapsed group of 257 characters", "collapsed_asset_groups", 257, true, workspace);
        // In the raw string, \n is a JSON escape, so the decoded search text holds a real line
        // feed. It is refused for that character, not for bad JSON.
        row("search with a line feed", R"({"search": "a\nb"})", preferences);
        row("provider unknown", R"({"provider": "bing"})", preferences);
        row("mapbox style unknown", R"({"mapbox_style": "light-v10"})", preferences);
        row("status unknown", R"({"statuses": ["parked"]})", preferences);
        row("status repeated", R"({"statuses": ["active", "active"]})", preferences);
        row("power unknown", R"({"power": "low"})", preferences);
        row("sort unknown", R"({"sort": "speed"})", preferences);
        // A repeated group gives the general message, while a blank or overlong one gives the
        // workspace message: two separate checks.
        row("collapsed groups repeated", R"({"collapsed_asset_groups": ["a", "a"]})", preferences);
        row("collapsed group blank", R"({"collapsed_asset_groups": ["  "]})", workspace);
        row("density unknown", R"({"map_density": "dense"})", workspace);
        row("panel layouts not an object", R"({"panel_layouts": []})", preferences);
        row("panel layout not an object", R"({"panel_layouts": {"fleet": 1}})", preferences);
        row("panel layout of an unknown panel",
            R"({"panel_layouts": {"toolbar": {"horizontal": 0, "vertical": 0, "width": 300, "height": 200}}})",
            workspace);
        // The object is well formed, but an anchor of 2 is out of range. The message of the
        // layout's own reader comes through unchanged.
        row("panel layout refused by its reader",
            R"({"panel_layouts": {"fleet": {"horizontal": 2, "vertical": 0, "width": 300, "height": 200}}})", layout);
        row("column widths not numbers", R"({"fleet_column_widths": {"name": "200"}})", preferences);
        row("column width at 640", R"({"fleet_column_widths": {"name": 640}})", accepted);
        row("column width over 640", R"({"fleet_column_widths": {"name": 640.5}})", workspace);
        // Minimum widths differ per column: reference needs 112, so 111 fails, while the next row
        // accepts 88 for gps. The upper limit of 640 is inclusive.
        row("column width below its minimum", R"({"fleet_column_widths": {"reference": 111}})", workspace);
        row("column width at its minimum", R"({"fleet_column_widths": {"reference": 112, "gps": 88}})", accepted);
        row("column width of an unknown column", R"({"fleet_column_widths": {"colour": 100}})", workspace);
        QTest::newRow("not an object") << QByteArray("[]") << preferences;
    }

    void reading()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(outcome([&] { MapViewPreferences::fromJson(parse(json)); }), expected);
    }

    void firstVersionColumnsFollowTheFixedThree()
    {
        QByteArray json = minimal;
        // Drops the closing brace so that each case can append its own members and close the
        // object again.
        json.chop(1);
        const QStringList first = MapViewPreferences::fromJson(parse(json + R"(, "fleet_columns": ["speed", "site"]})"))
                                      .fields()
                                      .fleetColumns;
        // The fixed three come first, followed by the saved columns in their saved order.
        QCOMPARE(first, (QStringList{u"reference"_qs, u"name"_qs, u"status"_qs, u"speed"_qs, u"site"_qs}));
        const QStringList second =
            MapViewPreferences::fromJson(
                parse(json + R"(, "fleet_columns_version": 2, "fleet_columns": ["speed", "site"]})"))
                .fields()
                .fleetColumns;
        // With version 2 nothing is put in front, so the fixed three can be missing from the
        // result.
        QCOMPARE(second, (QStringList{u"speed"_qs, u"site"_qs}));
    }

    void validationOrderDecidesTheMessage()
    {
        // A bad grouping is checked before a bad provider and a bad camera.
        MapViewPreferences::Fields fields;
        fields.grouping = QStringLiteral("site");
        fields.provider = QStringLiteral("bing");
        // A zoom without coordinates is an incomplete camera. It stays in place throughout and
        // shows up only once the earlier checks pass.
        fields.zoom = 3;
        // The braces are needed: as a statement, MapViewPreferences(fields); would declare a new
        // default object called fields, and nothing would be validated.
        QCOMPARE(outcome([&] { MapViewPreferences{fields}; }),
                 QStringLiteral("Invalid saved map workspace preferences."));
        fields.grouping = QStringLiteral("none");
        QCOMPARE(outcome([&] { MapViewPreferences{fields}; }), QStringLiteral("Invalid saved map preferences."));
        fields.provider = QStringLiteral("apple");
        QCOMPARE(outcome([&] { MapViewPreferences{fields}; }), QStringLiteral("Invalid saved map camera."));
    }

    void scopes_data()
    {
        QTest::addColumn<QString>("address");
        // Qt Test requires the streamed type to match the column exactly, so the rows below
        // convert their plain integers to qint64.
        QTest::addColumn<qint64>("userId");
        QTest::addColumn<QString>("expected");
        // The expected text is the origin, a bar and the user id. Path and query are dropped,
        // while a port other than the default stays.
        QTest::newRow("path dropped") << "https://fleet.example.com:8443/map/?x=1" << qint64(7)
                                      << "https://fleet.example.com:8443|7";
        // The host is put in lower case and port 443 is left out, so different spellings of one
        // server lead to the same account.
        QTest::newRow("default port omitted")
            << "https://Fleet.Example.com:443/" << qint64(12) << "https://fleet.example.com|12";
        // User ids start above 0. This and the remaining rows share one message, so they show that
        // the scope is refused but not which rule did it.
        QTest::newRow("user id 0") << "https://fleet.example.com" << qint64(0) << "Invalid map preferences account.";
        QTest::newRow("unencrypted scheme")
            << "http://fleet.example.com" << qint64(7) << "Invalid map preferences account.";
        QTest::newRow("user information")
            << "https://me@fleet.example.com" << qint64(7) << "Invalid map preferences account.";
        QTest::newRow("no host") << "https:///map/" << qint64(7) << "Invalid map preferences account.";
    }

    void scopes()
    {
        QFETCH(QString, address);
        QFETCH(qint64, userId);
        QFETCH(QString, expected);
        QString result;
        // Valid and refused addresses share this path: result ends up holding either the namespace
        // or the error message, and one comparison at the end covers both.
        try {
            const MapViewScope scope(QUrl(address), userId);
            result = scope.accountNamespace();
            QCOMPARE(scope.origin().path(), QString());
            // The account used for documents has to give the same namespace as the scope, or the
            // two would refer to different storage for one user.
            QCOMPARE(scope.documentAccount().accountNamespace(), result);
        } catch (const LiveMapFormatError& error) {
            result = error.message();
        }
        QCOMPARE(result, expected);
    }
};

} // namespace

// Gives access to a class that is local to this source; ownership passes to the caller.
std::unique_ptr<QObject> makeMapViewPreferencesTest()
{
    return std::make_unique<MapViewPreferencesTest>();
}

} // namespace vantorel

#include "test_map_view_preferences.moc"
