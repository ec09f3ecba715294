/*
 * Checks the fleet statistics panel from two sides: through a running screen harness, and by
 * direct calls to the helpers that build operator summaries, labels, colours and tile cards. In
 * the harness tests a FleetPanelState is bound to the screen and a FleetStatsPanelState to that
 * panel; actions go in through either state, and results are read back from the panel states or
 * from the screen's filters. Tests of loaded tiles replace the client's readers with lambdas
 * before the harness starts, then call settlePostedWork() after each step so that posted loads
 * finish before anything is compared. The low fuel and bucket tests also show that asset ids
 * outside the current scope are neither counted nor listed.
 */
#include "core/isolated_text.h"
#include "live_map/fleet/map_fleet_stats_view.h"
#include "live_map/fleet_panel/fleet_panel_state.h"
#include "live_map/fleet_panel/fleet_stats_panel_state.h"
#include "live_map_screen/screen_harness.h"

#include "core/one_shot.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/tools/native_map_tools.h"
#include "support/settle_posted_work.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

namespace vantorel::testing {

namespace {

// A pre-start by `user` at `startedMs` (local time), as the platform writes it.
Json prestart(const Json& user, qint64 startedMs)
{
    // Works on a copy, so the user keys end up beside start_datetime in one flat object and the
    // caller's value is unchanged.
    Json p = user;
    // Qt::ISODate on a local time writes no zone offset and drops the milliseconds. The date part
    // is therefore the local date, which is what the "today" counts are compared with.
    p["start_datetime"] = QDateTime::fromMSecsSinceEpoch(startedMs).toLocalTime().toString(Qt::ISODate).toStdString();
    return p;
}

// The group's rows as "code count", and the row of `code` in any group.
QStringList rowsOf(const FleetStatsPanelState& stats, const QString& group)
{
    // Stays empty when no group has the name, so a comparison with expected rows fails instead of
    // passing by accident.
    QStringList rows;
    for (const QVariant& g : stats.groups()) {
        if (g.toMap().value("name").toString() != group)
            continue;
        for (const QVariant& r : g.toMap().value("rows").toList())
            rows.append(r.toMap().value("code").toString() + u' ' + r.toMap().value("count").toString());
    }
    return rows;
}

// A name that is not found gives an empty map, whose values read as false or empty text. A check
// for "expanded" being false therefore says nothing about whether the group exists; the checks for
// true or for a subtitle do.
QVariantMap groupOf(const FleetStatsPanelState& stats, const QString& name)
{
    for (const QVariant& g : stats.groups()) {
        if (g.toMap().value("name").toString() == name)
            return g.toMap();
    }
    return {};
}

// Member order matters: destruction runs backwards, so the stats state goes before the panel it
// was given, and both go before the harness that holds the screen.
struct StatsFixture
{
    ScreenHarness h;
    FleetPanelState panel;
    FleetStatsPanelState stats;

    // The fleet is built from the harness clock's own time, so asset times agree with what the
    // screen takes as now. It must be in place before start(), and the screen must be bound to the
    // panel before the panel is handed to the stats state.
    explicit StatsFixture(const std::function<QList<LiveMapAsset>(qint64)>& fleetAt)
    {
        h.client.standingFleet = fleetAt(h.clock.nowMs());
        h.start();
        h.show();
        panel.setScreen(h.screen.get());
        stats.setPanel(&panel);
    }
};

// QTest runs the private slots one by one, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending. Each test builds its own fixture or harness, so no
// filter or expanded section carries over between tests.
class FleetStatsPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void countsCoverTheScopeAndTheLineTheShownAssets()
    {
        // Indexes 0 to 13 are active, which makes 14 active assets and leaves 26 normal ones.
        StatsFixture f([](qint64 now) {
            QList<LiveMapAsset> fleet;
            for (int i = 0; i < 40; ++i)
                fleet.append(
                    screenAsset(QString::number(i + 1), now, -27.4, 153.0, {{"status", i < 14 ? "active" : "normal"}}));
            return fleet;
        });
        QCOMPARE(f.stats.summaryText(), QStringLiteral("40 of 40 assets"));
        QVERIFY(!f.stats.resetEnabled());
        f.stats.toggleStatus(QStringLiteral("active"));
        QCOMPARE(f.h.screen->filters().statusFilter, QSet<QString>{QStringLiteral("active")});
        // The two numbers answer to different things: the first follows the filter, while the
        // second stays at the full scope.
        QCOMPARE(f.stats.summaryText(), QStringLiteral("14 of 40 assets"));
        QVERIFY(rowsOf(f.stats, "General").contains(QStringLiteral("active 14")));
        // The 26 normal assets are filtered off the map at this point but still counted, because
        // the rows count the scope. Were they to count the shown assets, this row would drop to 0
        // as soon as "active" was chosen.
        QVERIFY(rowsOf(f.stats, "General").contains(QStringLiteral("normal 26")));
        QVERIFY(f.stats.resetEnabled());
        f.stats.resetFilters();
        QVERIFY(f.h.screen->filters().statusFilter.isEmpty());
        QCOMPARE(f.stats.summaryText(), QStringLiteral("40 of 40 assets"));
    }

    void resetFiltersIsOnlyForWhatItDrops_data()
    {
        // The filter column is a keyword that the test body turns into an action, and an empty one
        // applies nothing.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("nothing") << QString() << false;
        QTest::newRow("a search alone, which it keeps") << QStringLiteral("search") << false;
        QTest::newRow("a status") << QStringLiteral("status") << true;
        QTest::newRow("a category") << QStringLiteral("category") << true;
        QTest::newRow("a map cluster") << QStringLiteral("cluster") << true;
        QTest::newRow("only the selected") << QStringLiteral("selected only") << true;
    }

    void resetFiltersIsOnlyForWhatItDrops()
    {
        QFETCH(QString, filter);
        QFETCH(bool, enabled);
        // Only asset 1 has category 3, so the category row has something to match, and the status
        // row picks the same asset by "normal".
        StatsFixture f([](qint64 now) {
            return QList<LiveMapAsset>{screenAsset("1", now, -27.4, 153.0, {{"status", "normal"}, {"categories", {3}}}),
                                       screenAsset("2", now, -27.5, 153.1, {{"status", "active"}})};
        });
        if (filter == u"search")
            f.panel.setSearchText(QStringLiteral("1"));
        else if (filter == u"status")
            f.stats.toggleStatus(QStringLiteral("normal"));
        else if (filter == u"category")
            f.panel.filterGroup(QStringLiteral("category:3"));
        else if (!filter.isEmpty())
            f.h.screen->changeFleetFilters([&filter](LiveMapScreenFilters&, LiveMapScreenSelection& s) {
                // The cluster list and the selected-only switch are held in the selection, not in
                // the filters. These two rows show that the reset button looks at both objects.
                if (filter == u"cluster")
                    s.listedAssetIds = QSet<QString>{QStringLiteral("1")};
                else
                    s.selectionOnly = true;
            });
        QCOMPARE(f.stats.resetEnabled(), enabled);
        f.stats.resetFilters();
        // After a reset the button must be off in every row, including the search row, where the
        // text "1" is still there because a reset leaves it alone.
        QVERIFY(!f.stats.resetEnabled());
        QCOMPARE(f.panel.searchText(), filter == u"search" ? QStringLiteral("1") : QString());
    }

    void unknownShowsOnlyWhenHeldOrSelected()
    {
        StatsFixture f([](qint64 now) {
            return QList<LiveMapAsset>{screenAsset("1", now, -27.4, 153.0, {{"status", "normal"}})};
        });
        // The whole list is compared, so order counts too: the four ordinary statuses are listed
        // even at 0, while "unknown" is missing because no asset holds it and it is not selected.
        QCOMPARE(rowsOf(f.stats, "General"), QStringList({"normal 1", "active 0", "transporting 0", "immobilised 0"}));
        f.stats.toggleStatus(QStringLiteral("unknown"));
        // Selecting the status is enough to bring its row in, as the last one, although its count
        // is still 0.
        QCOMPARE(rowsOf(f.stats, "General").constLast(), QStringLiteral("unknown 0"));
    }

    void aSelectedMaintenanceStatusOpensItsGroupUntilTheUserCloses()
    {
        StatsFixture f([](qint64 now) {
            return QList<LiveMapAsset>{screenAsset("1", now, -27.4, 153.0, {{"status", "normal"}})};
        });
        QCOMPARE(groupOf(f.stats, "Maintenance").value("expanded").toBool(), false);
        f.stats.toggleStatus(QStringLiteral("service_due"));
        // The subtitle counts the selected statuses of the group, not assets: the only asset is
        // "normal", so nothing is due for service here.
        QCOMPARE(groupOf(f.stats, "Maintenance").value("subtitle").toString(), QStringLiteral("1 selected"));
        QCOMPARE(groupOf(f.stats, "Maintenance").value("expanded").toBool(), true);
        QCOMPARE(groupOf(f.stats, "Pre-starts").value("expanded").toBool(), false);
        // The status is still selected at this point, so the user's own choice has to outrank the
        // automatic opening. Otherwise the group would spring open again at once.
        f.stats.setExpanded(QStringLiteral("fleet-status-group-maintenance"), false);
        QCOMPARE(groupOf(f.stats, "Maintenance").value("expanded").toBool(), false);
        // Another panel over the same screen finds the section as the user left it.
        FleetStatsPanelState again;
        again.setPanel(&f.panel);
        QCOMPARE(groupOf(again, "Maintenance").value("expanded").toBool(), false);
        QVERIFY(!again.isExpanded(QStringLiteral("map-fleet-insights")));
    }

    void operatorsCountOncePerKeyAndTodayByLocalDate()
    {
        StatsFixture f([](qint64 now) {
            // 26 hours is longer than any local day, even the 25-hour one when clocks go back, so
            // this moment falls on an earlier local date whatever the time of day. A plain 24
            // hours could land on the same date.
            const qint64 yesterday = now - 26 * 3'600'000;
            return QList<LiveMapAsset>{
                screenAsset("1", now, -27.4, 153.0, {{"last_prestart", prestart({{"user_id", 7}}, now)}}),
                screenAsset("2", now, -27.4, 153.0, {{"last_prestart", prestart({{"user_id", "7"}}, yesterday)}}),
                screenAsset("3", now, -27.4, 153.0,
                            {{"last_prestart",
                              prestart({{"user_first_name", "Jo "}, {"user_last_name", " Smith"}}, yesterday)}}),
                screenAsset("4", now, -27.4, 153.0, {{"last_prestart", "not a map"}}),
            };
        });
        // The number 7 and the text "7" make one key, and the trimmed name on asset 3 makes a
        // second. Asset 4 has text where a map is expected and is passed over, so four assets give
        // 2 operators.
        QCOMPARE(f.stats.operatorsAll(), 2);
        QCOMPARE(f.stats.operatorsToday(), 1);
        f.stats.openOperators(QStringLiteral("today"));
        QCOMPARE(f.h.screen->filters().bucketLabel.value_or(QString()), QStringLiteral("Operators today"));
        // The bucket is chosen by each asset's own pre-start date, not by its operator. Operator 7
        // counts for today through asset 1, but asset 2 has that operator's pre-start from
        // yesterday and stays out.
        QCOMPARE(f.h.screen->filters().bucketAssetIds.value_or(QSet<QString>()), QSet<QString>{QStringLiteral("1")});
        // Opening the bucket also leaves statistics mode, so that the asset list it has just
        // filtered comes into view.
        QVERIFY(!f.h.screen->filters().statsMode);
        QCOMPARE(f.panel.visibleCount(), 1);
    }

    void operatorKeysFromNames()
    {
        // One reading of the clock serves both the pre-starts and the date passed to the summary,
        // so a run across midnight cannot split them.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const QList<LiveMapAsset> assets{
            LiveMapAsset::fromJson("1", {{"last_prestart", prestart({{"user_first_name", "Jo  Smith"}}, now)}}),
            LiveMapAsset::fromJson("2", {{"last_prestart", prestart({{"no_login_full_name", " Pat "}}, now)}}),
            LiveMapAsset::fromJson("3", {{"last_prestart", {{"user_first_name", ""}}}}),
            LiveMapAsset::fromJson("4", {{"last_prestart", {{"user_id", 9}, {"start_datetime", "garbage"}}}}),
        };
        const MapOperatorSummary summary =
            MapOperatorSummary::of(assets, QDateTime::fromMSecsSinceEpoch(now).toLocalTime().date());
        // Names are trimmed, put in lower case and joined with one underscore for a run of spaces:
        // "Jo  Smith" becomes "jo_smith" although it all came from the first-name field. The empty
        // name on asset 3 makes no key, so that asset is missing from assetIds as well.
        QCOMPARE(summary.operators, (QSet<QString>{"jo_smith", "pat", "9"}));
        // Asset 4's start time cannot be read as a date, so operator 9 counts among all operators
        // but not among today's.
        QCOMPARE(summary.operatorsToday, (QSet<QString>{"jo_smith", "pat"}));
        QCOMPARE(summary.assetIds, (QSet<QString>{"1", "2", "4"}));
    }

    void displayLabelsAndColours()
    {
        const Json values = decodeJson(R"({"whole": 12.0, "half": 12.5, "text": "n/a"})");
        // The function takes a pointer so that null can stand for a value that is absent, which
        // shows as a dash. A whole number loses its ".0", while 12.5 keeps its fraction.
        QCOMPARE(mapFleetStatDisplay(&values["whole"]), QStringLiteral("12"));
        QCOMPARE(mapFleetStatDisplay(&values["half"]), QStringLiteral("12.5"));
        QCOMPARE(mapFleetStatDisplay(&values["text"]), QStringLiteral("n/a"));
        QCOMPARE(mapFleetStatDisplay(nullptr), QStringLiteral("—"));
        // The wording depends on tile and metric together: "stale" has a fixed label under
        // device_health, but under fleet_status the label passed in is used.
        QCOMPARE(mapFleetBucketLabel("device_health", "stale", "Own"), QStringLiteral("Stale 24–72h"));
        QCOMPARE(mapFleetBucketLabel("fleet_status", "stale", "Own"), QStringLiteral("Own"));
        // fromRgba reads the value as alpha, red, green, blue, and the leading FF makes the colour
        // opaque. QColor comparison includes alpha, so a translucent result would not match.
        QCOMPARE(mapFleetBucketColour("fresh"), QColor::fromRgba(0xFF22C55E));
        QCOMPARE(mapFleetBucketColour("reporting"), QColor::fromRgba(0xFF3B82F6));
        QCOMPARE(mapFleetBucketColour("sev_2"), QColor::fromRgba(0xFFF59E0B));
        QCOMPARE(mapFleetBucketColour("sev_1"), QColor::fromRgba(0xFFEF4444));
        QCOMPARE(mapFleetBucketColour("other"), QColor::fromRgba(0xFF9AA5AF));
    }

    void tileCards_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("tile");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("rows");
        // These first three rows have no tile at all and show what the card says instead: the
        // error text if there is one, the loading text while a load runs, and otherwise a hint to
        // refresh.
        QTest::newRow("error") << "fleet_status" << QByteArray("null") << "Tile failed." << false << "Tile failed."
                               << QStringList{};
        QTest::newRow("loading") << "fleet_status" << QByteArray("null") << "" << true << "Loading statistics…"
                                 << QStringList{};
        QTest::newRow("not arrived") << "fleet_status" << QByteArray("null") << "" << false
                                     << "Statistics unavailable. Refresh to try again." << QStringList{};
        // The bucket holds asset 1, which is in scope, yet no row appears: has_data being false
        // replaces the rows with a message. The next row leaves the flag out, and that counts as
        // having data.
        QTest::newRow("no fuel data")
            << "low_fuel"
            << QByteArray(
                   R"({"buckets": [{"label": "Low", "metric": "low", "ids": ["1"]}], "context": {"has_data": false}})")
            << "" << false << "No CANbus fuel-level data from these assets yet." << QStringList{};
        // The scope passed by the test is just asset 1, so of the ids 1 and 9 only one is counted.
        QTest::newRow("has_data absent shows buckets")
            << "low_fuel" << QByteArray(R"({"buckets": [{"label": "Low", "metric": "low", "ids": ["1", "9"]}]})") << ""
            << false << "" << QStringList{"low Low 1 enabled"};
        // The fixed device_health label wins over the "x" in the tile, and a count of 0 turns the
        // row off without hiding it.
        QTest::newRow("empty bucket cannot be tapped")
            << "device_health" << QByteArray(R"({"buckets": [{"label": "x", "metric": "lost", "ids": []}]})") << ""
            << false << "" << QStringList{"lost Lost 72h+ 0 disabled"};
    }

    void tileCards()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, tile);
        QFETCH(QString, error);
        QFETCH(bool, loading);
        QFETCH(QString, message);
        QFETCH(QStringList, rows);
        const Json json = decodeJson(tile);
        // A JSON null in the data row becomes a null pointer here, the form in which the card is
        // told that no tile has arrived. The empty string after the loading flag means that no
        // bucket is being resolved.
        const QVariantMap card = mapFleetTileCard(key, QStringLiteral("Title"), json.is_null() ? nullptr : &json, error,
                                                  loading, QString(), {QStringLiteral("1")});
        QCOMPARE(card.value("message").toString(), message);
        QStringList shown;
        for (const QVariant& row : card.value("rows").toList()) {
            const QVariantMap r = row.toMap();
            shown.append(
                QStringLiteral("%1 %2 %3 %4")
                    .arg(r.value("metric").toString(), r.value("label").toString(), r.value("count").toString(),
                         r.value("enabled").toBool() ? QStringLiteral("enabled") : QStringLiteral("disabled")));
        }
        QCOMPARE(shown, rows);
    }

    void whileABucketResolvesEveryRowWaitsAndFuelListsThree()
    {
        const Json tile = decodeJson(
            R"({"buckets": [{"label": "A", "metric": "low", "ids": ["1"]}, {"label": "B", "metric": "total", "ids": ["1"]}],)"
            R"( "context": {"threshold": 15, "tracked": 4.0, "assets": [{"id": 1, "label": "T1", "level_pct": 3.0, "critical": true},)"
            R"( {"id": 2, "level_pct": 9}, {"id": 1}, {"id": 5, "label": "T5"}, "skip"]}})");
        // The bucket being resolved is named as tile key, colon, metric. Both buckets hold asset
        // 1, which is in scope, so their rows would be enabled if nothing were resolving.
        const QVariantMap card =
            mapFleetTileCard("low_fuel", "Low fuel", &tile, {}, false, QStringLiteral("low_fuel:low"), {"1"});
        const QVariantList rows = card.value("rows").toList();
        QCOMPARE(rows.size(), 2);
        QVERIFY(!rows.at(0).toMap().value("enabled").toBool());
        QVERIFY(rows.at(0).toMap().value("resolving").toBool());
        // The second row is blocked too, though only the first is marked as resolving, so a second
        // bucket cannot be opened while one is pending.
        QVERIFY(!rows.at(1).toMap().value("enabled").toBool());
        QVERIFY(!rows.at(1).toMap().value("resolving").toBool());
        QCOMPARE(card.value("notes").toStringList(), QStringList{"Fuel at or below 15% · 4 tracked"});
        const QVariantList chips = card.value("chips").toList();
        // Five entries come in and three chips come out: the first three are kept, while asset 5
        // and the entry that is no map get none.
        QCOMPARE(chips.size(), 3);
        QCOMPARE(chips.at(0).toMap().value("text").toString(), QStringLiteral("T1 3%"));
        QVERIFY(chips.at(0).toMap().value("critical").toBool());
        // The tile gives the id as the number 1 and the scope holds the text "1", so ids are
        // compared as text. Asset 2 is outside the scope, and its chip is shown but disabled.
        QVERIFY(chips.at(0).toMap().value("enabled").toBool());
        QCOMPARE(chips.at(1).toMap().value("text").toString(), QStringLiteral("Asset 9%"));
        QCOMPARE(chips.at(1).toMap().value("label").toString(), QStringLiteral("Low fuel asset"));
        QVERIFY(!chips.at(1).toMap().value("enabled").toBool());
        QCOMPARE(chips.at(2).toMap().value("text").toString(), QStringLiteral("Asset —%"));
    }

    // The Status tab's cards carry what the map's tools loaded for the shown assets; the
    // refresh button reads them again within the two minutes they are otherwise kept.
    void theCardsShowTheLoadedTilesAndRefreshReadsThemAgain()
    {
        ScreenHarness h;
        // The context answer decides which tiles exist and in what order. The readers must be set
        // before start(), which is why this test does not use StatsFixture, whose constructor
        // already starts the harness.
        h.client.jsonReader = [](const QString& path, const LiveMapQueryItems&) -> Json {
            if (path != QLatin1String(NativeMapTools::contextPath))
                return Json::object();
            return Json{{"fleet_tiles",
                         Json::array({{{"key", "device_health"}, {"title", "Device health"}},
                                      {{"key", "low_fuel"}, {"title", "Low fuel"}}})}};
        };
        int reads = 0;
        // One tile fails while the other answers, to show that a failure stays on its own card.
        h.client.statsReader = [&reads](const QString&, const QString& tile, const QStringList&, bool) -> Json {
            ++reads;
            if (tile == QLatin1String("low_fuel"))
                throw LiveMapException(QStringLiteral("Could not reach the platform."), 503);
            return Json{{"state", "ready"},
                        {"tile", "device_health"},
                        {"buckets", Json::array({{{"metric", "lost"}, {"label", "Lost"}, {"ids", {"1", "2", "7"}}}})}};
        };
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        FleetStatsPanelState stats;
        stats.setPanel(&panel);
        panel.setStatsMode(true);
        settlePostedWork();
        // One read for each tile, with the failed one included.
        QCOMPARE(reads, 2);
        const QVariantList cards = stats.tiles();
        QCOMPARE(cards.size(), 2);
        const QVariantList rows = cards.at(0).toMap().value("rows").toList();
        QCOMPARE(rows.size(), 1);
        // The bucket names assets 1, 2 and 7, and 7 is not in scope, so the row counts 2.
        QCOMPARE(rows.first().toMap().value("count").toInt(), 2);
        // The text is made from the tile's title; the exception's own message does not reach the
        // card.
        QCOMPARE(cards.at(1).toMap().value("message").toString(),
                 QStringLiteral("Could not load ") + isolatedText(u"Low fuel") + u'.');
        // Asking for statistics mode again causes no read, not even for the tile that failed, so
        // the count stays at 2. Only refresh() goes back to the client, adding two reads to make
        // 4.
        panel.setStatsMode(true);
        settlePostedWork();
        QCOMPARE(reads, 2);
        stats.refresh();
        settlePostedWork();
        QCOMPARE(reads, 4);
    }

    // A bucket row asks the platform for the assets behind it unless the tile names them, and
    // the Assets tab then lists those still in scope; a hidden map or a failed read keeps the map.
    void aBucketRowFiltersTheMapToItsAssets_data()
    {
        // The meanwhile column says what goes wrong between request and answer, and an empty shown
        // list means that the map must stay as it was.
        QTest::addColumn<QString>("metric");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("bucketReads");
        QTest::addColumn<QString>("bucketError");
        QTest::newRow("the platform names them, one outside the scope is left out")
            << "lost"
            << "" << QStringList{"2"} << 1 << "";
        QTest::newRow("a bucket the tile names opens without asking") << "ok"
                                                                      << "" << QStringList{"1"} << 0 << "";
        QTest::newRow("a map hidden while it resolves keeps its list") << "lost"
                                                                       << "hide" << QStringList{} << 1 << "";
        QTest::newRow("a failed read keeps the list and says so")
            << "lost"
            << "fail" << QStringList{} << 1
            << QStringLiteral("Could not open ") + isolatedText(u"Lost") + QStringLiteral(". Try again.");
        QTest::newRow("an empty bucket is not opened") << "none"
                                                       << "" << QStringList{} << 0 << "";
    }

    void aBucketRowFiltersTheMapToItsAssets()
    {
        QFETCH(QString, metric);
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, shown);
        QFETCH(int, bucketReads);
        QFETCH(QString, bucketError);
        ScreenHarness h;
        h.client.jsonReader = [](const QString& path, const LiveMapQueryItems&) -> Json {
            if (path != QLatin1String(NativeMapTools::contextPath))
                return Json::object();
            return Json{{"fleet_tiles", Json::array({{{"key", "device_health"}, {"title", "Device health"}}})}};
        };
        // One reader serves both kinds of request, told apart by the source. Here the "lost"
        // bucket has only a count and is marked as not resolved, so its ids need a read of their
        // own, while "ok" and "none" carry their ids in the tile.
        h.client.statsReader = [&meanwhile](const QString& source, const QString&, const QStringList&, bool) -> Json {
            if (source == QLatin1String("bucket")) {
                if (meanwhile == QLatin1String("fail"))
                    throw LiveMapException(QStringLiteral("Could not reach the platform."), 503);
                return Json{{"tile", "device_health"}, {"metric", "lost"}, {"ids", {"2", "9"}}};
            }
            return Json{{"state", "ready"},
                        {"tile", "device_health"},
                        {"buckets",
                         Json::array({{{"metric", "lost"}, {"label", "Lost"}, {"resolved", false}, {"count", 2}},
                                      {{"metric", "ok"}, {"label", "OK"}, {"ids", {"1", "9"}}},
                                      {{"metric", "none"}, {"label", "None"}, {"ids", Json::array()}}})}};
        };
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        FleetStatsPanelState stats;
        stats.setPanel(&panel);
        panel.setStatsMode(true);
        settlePostedWork();
        QCOMPARE(stats.tiles().size(), 1);
        OneShot<> answer;
        // The gate goes in only after the tiles have loaded, so it holds back the bucket's read
        // alone. That leaves a moment, before answer.set(), in which the request is under way and
        // the app can be hidden.
        h.client.statsGate = answer;
        // Taken as a baseline, so that the reads which loaded the tiles are not counted as bucket
        // reads.
        const qsizetype reads = h.client.statsReads.size();

        stats.openBucket(QStringLiteral("device_health"), metric);
        settlePostedWork();
        if (meanwhile == QLatin1String("hide"))
            h.setApp(Qt::ApplicationHidden, false);
        answer.set();
        settlePostedWork();
        QCOMPARE(int(h.client.statsReads.size() - reads), bucketReads);
        QCOMPARE(h.screen->mapTools().bucketError(), bucketError);
        // Must be empty however the request ended. A value left behind after a failure or a hidden
        // map would keep every row of the card disabled.
        QCOMPARE(h.screen->mapTools().resolvingBucket(), QString());
        const std::optional<QSet<QString>> filter = h.screen->filters().bucketAssetIds;
        if (shown.isEmpty()) {
            // No filter at all is expected here, which differs from a filter with an empty set:
            // that one would hide every asset.
            QVERIFY(!filter);
            QVERIFY(h.screen->filters().statsMode);
            return;
        }
        // The answer named 2 and 9, but the stored filter holds only 2, so out-of-scope ids are
        // removed before the filter is set and not merely when assets are drawn.
        QCOMPARE(filter, std::optional<QSet<QString>>(QSet<QString>(shown.begin(), shown.end())));
        // The filter takes the tile's own label, "Lost", and not the longer "Lost 72h+" that a
        // device_health card shows on its row.
        QCOMPARE(h.screen->filters().bucketLabel, std::optional<QString>(metric == u"ok" ? "OK" : "Lost"));
        QVERIFY(!h.screen->filters().statsMode);
        QCOMPARE(h.screen->filteredCandidates().size(), shown.size());
    }

    // A low fuel chip lists its one asset, an asset out of scope not at all.
    void aFuelChipListsItsAsset()
    {
        ScreenHarness h;
        h.client.jsonReader = [](const QString& path, const LiveMapQueryItems&) -> Json {
            if (path != QLatin1String(NativeMapTools::contextPath))
                return Json::object();
            return Json{{"fleet_tiles", Json::array({{{"key", "low_fuel"}, {"title", "Low fuel"}}})}};
        };
        // The tile has no buckets, so the filter can only come from the asset list in its context,
        // where asset 2 is given by number.
        h.client.statsReader = [](const QString&, const QString&, const QStringList&, bool) -> Json {
            return Json{{"state", "ready"},
                        {"tile", "low_fuel"},
                        {"buckets", Json::array()},
                        {"context", {{"assets", Json::array({{{"id", 2}, {"label", "T2"}, {"level_pct", 4}}})}}}};
        };
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        FleetStatsPanelState stats;
        stats.setPanel(&panel);
        panel.setStatsMode(true);
        settlePostedWork();
        stats.openFuelAsset(QStringLiteral("9"), QStringLiteral("T9"));
        settlePostedWork();
        // Work is settled before this check, so a filter set late for asset 9 would be caught as
        // well.
        QVERIFY(!h.screen->filters().bucketAssetIds);
        stats.openFuelAsset(QStringLiteral("2"), QStringLiteral("T2"));
        settlePostedWork();
        QCOMPARE(h.screen->filters().bucketAssetIds, std::optional<QSet<QString>>(QSet<QString>{"2"}));
        QCOMPARE(h.screen->filters().bucketLabel, std::optional<QString>("T2"));
        QVERIFY(!h.screen->filters().statsMode);
    }
};

} // namespace

// The test class sits in an unnamed namespace, so other sources get it through this function and
// see only a QObject. That is enough for QTest, which finds the slots through the meta-object; the
// .moc include at the end supplies it, because a Q_OBJECT class defined in a source file needs its
// generated code there.
std::unique_ptr<QObject> makeFleetStatsPanelTest()
{
    return std::make_unique<FleetStatsPanelTest>();
}

} // namespace vantorel::testing

#include "test_fleet_stats_panel.moc"
