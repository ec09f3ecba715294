#include "fleet/fleet_fixtures.h"
#include "live_map/fleet/fleet_asset_lookups.h"
#include "live_map/fleet/fleet_candidates.h"
#include "live_map/fleet/map_asset_groups.h"
#include "live_map/fleet_panel/fleet_age.h"
#include "live_map/fleet_panel/fleet_asset_list_model.h"
#include "live_map/fleet_panel/fleet_list_rows.h"
#include "live_map/fleet_panel/fleet_thumbnail.h"

#include <QTest>

#include <algorithm>
#include <memory>

namespace vantorel::testing {

namespace {

constexpr qint64 now = 1'800'000'000'000;
constexpr qint64 second = 1000;
constexpr qint64 minute = 60 * second;
constexpr qint64 hour = 60 * minute;

QStringList idsOf(const QList<LiveMapAsset>& assets)
{
    QStringList ids;
    for (const LiveMapAsset& asset : assets)
        ids.append(asset.assetId());
    return ids;
}

LiveMapAsset placed(const QString& id, double latitude, double longitude, Json fields = Json::object())
{
    return locatedAsset(id, {{"latitude", latitude}, {"longitude", longitude}}, std::move(fields));
}

// One line per row: "h:<group key>", "a:<asset id>", "distance-error" or "empty".
QStringList describe(const FleetListRows& list)
{
    QStringList out;
    for (const FleetListRow& row : list.rows()) {
        switch (row.kind) {
        case FleetListRow::Kind::header:
            out.append(QStringLiteral("h:") + list.groups()[row.group].key);
            break;
        case FleetListRow::Kind::asset:
            out.append(QStringLiteral("a:") + row.asset->assetId());
            break;
        case FleetListRow::Kind::distanceError:
            out.append(QStringLiteral("distance-error"));
            break;
        case FleetListRow::Kind::empty:
            out.append(QStringLiteral("empty"));
            break;
        }
    }
    return out;
}

const Json categoryMetadata{{"categories", {{"1", {{"name", "Trucks"}}}, {"2", {{"name", "  attachments "}}}}}};

QList<LiveMapAsset> categorisedFleet()
{
    return {fleetAsset(QStringLiteral("10"), {{"categories", {1, 2}}}),
            fleetAsset(QStringLiteral("11"), {{"categories", Json::array()}}),
            fleetAsset(QStringLiteral("12"), {{"categories", {1}}}),
            fleetAsset(QStringLiteral("13"), {{"categories", {7}}})};
}

} // namespace

class FleetPanelModelTest : public QObject
{
    Q_OBJECT

private slots:
    void ageTexts_data()
    {
        QTest::addColumn<std::optional<qint64>>("elapsed");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("relative");
        const std::optional<qint64> none;
        QTest::newRow("no time") << none << "not reported"
                                 << "";
        QTest::newRow("ahead of now") << std::optional<qint64>(-5 * minute) << "just now"
                                      << "just now";
        QTest::newRow("14 s") << std::optional<qint64>(14 * second) << "just now"
                              << "just now";
        QTest::newRow("15 s") << std::optional<qint64>(15 * second) << "just now"
                              << "15s ago";
        QTest::newRow("59.9 s") << std::optional<qint64>(59'900) << "just now"
                                << "59s ago";
        QTest::newRow("60 s") << std::optional<qint64>(minute) << "1 min ago"
                              << "1m ago";
        QTest::newRow("59 min 59 s") << std::optional<qint64>(hour - second) << "59 min ago"
                                     << "59m ago";
        QTest::newRow("60 min") << std::optional<qint64>(hour) << "1 h ago"
                                << "1h ago";
        QTest::newRow("23 h 59 min") << std::optional<qint64>(24 * hour - minute) << "23 h ago"
                                     << "23h ago";
        QTest::newRow("exactly 24 h") << std::optional<qint64>(24 * hour) << "1 d ago"
                                      << "1d ago";
        QTest::newRow("47 h 59 min") << std::optional<qint64>(48 * hour - minute) << "1 d ago"
                                     << "1d ago";
    }

    void ageTexts()
    {
        QFETCH(std::optional<qint64>, elapsed);
        QFETCH(QString, age);
        QFETCH(QString, relative);
        const std::optional<qint64> time = elapsed ? std::optional<qint64>(now - *elapsed) : std::nullopt;
        QCOMPARE(fleetAge(time, now), age);
        if (time)
            QCOMPARE(fleetRelativeAge(*time, now), relative);
    }

    void thumbnailAddresses_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("url");
        QTest::newRow("relative to the platform") << "/media/assets/7.jpg" << "https://platform.test/media/assets/7.jpg";
        QTest::newRow("another https host") << "https://cdn.example.net/a.png" << "https://cdn.example.net/a.png";
        QTest::newRow("plain http") << "http://cdn.example.net/a.png" << "http://cdn.example.net/a.png";
        QTest::newRow("scheme in capitals") << "HTTPS://cdn.example.net/a.png" << "https://cdn.example.net/a.png";
        QTest::newRow("protocol relative") << "//cdn.example.net/a.png" << "https://cdn.example.net/a.png";
        QTest::newRow("user info") << "https://user:secret@cdn.example.net/a.png" << "";
        QTest::newRow("user without password") << "https://user@cdn.example.net/a.png" << "";
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=" << "";
        QTest::newRow("javascript") << "javascript:alert(1)" << "";
        QTest::newRow("no host") << "https:///a.png" << "";
        QTest::newRow("not a url") << "http://exa mple.com/a.png" << "";
        QTest::newRow("blank") << "   " << "";
    }

    void thumbnailAddresses()
    {
        QFETCH(QString, image);
        QFETCH(QString, url);
        const std::optional<QUrl> got = fleetThumbnailUrl(image, QUrl(QStringLiteral("https://platform.test/")));
        QCOMPARE(got ? got->toString() : QString(), url);
        QVERIFY(!fleetThumbnailUrl(std::nullopt, QUrl(QStringLiteral("https://platform.test/"))));
    }

    void clientOfAnAsset_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("allClientsName");
        QTest::newRow("own client id") << R"({"client_id": 7})"
                                       << "7"
                                       << "Seven"
                                       << "Seven";
        QTest::newRow("own client name first") << R"({"client_id": 7, "client_name": " Own "})"
                                               << "7"
                                               << " Own "
                                               << " Own ";
        QTest::newRow("a blank own client name is passed over") << R"({"client_id": 7, "client_name": "  "})"
                                                                << "7"
                                                                << "Seven"
                                                                << "Seven";
        QTest::newRow("through the site's customer") << R"({"site_id": 3})"
                                                     << "42"
                                                     << "Client #42"
                                                     << "Client #42";
        QTest::newRow("through the asset's customer") << R"({"customer_id": "8"})"
                                                      << "77"
                                                      << "Metadata client"
                                                      << "Metadata client";
        QTest::newRow("customer client id with a leading zero") << R"({"customer_id": 9})"
                                                                << ""
                                                                << "Seven"
                                                                << "No client";
        QTest::newRow("customer client id 0") << R"({"customer_id": 10})"
                                              << ""
                                              << "Seven"
                                              << "No client";
        QTest::newRow("nothing to go by") << R"({})"
                                          << ""
                                          << "Seven"
                                          << "No client";
    }

    void clientOfAnAsset()
    {
        QFETCH(QString, fields);
        QFETCH(QString, resolved);
        QFETCH(QString, name);
        QFETCH(QString, allClientsName);
        const Json metadata = Json::parse(R"({
            "clients": {"77": {"name": "Metadata client"}},
            "sites": {"3": {"name": "North", "customer_id": 4}},
            "customers": {"4": {"name": "Acme", "client_id": 42}, "8": {"client_id": " 77 "},
                          "9": {"client_id": "042"}, "10": {"client_id": 0}}})");
        FleetAssetSources sources;
        sources.metadata = &metadata;
        sources.clientNames = {{QStringLiteral("7"), QStringLiteral("Seven")}};
        const LiveMapAsset asset = fleetAsset(QStringLiteral("1"), Json::parse(fields.toStdString()));
        const FleetAssetLookups allClients(sources);
        QCOMPARE(allClients.resolvedClientId(asset).value_or(QString()), resolved);
        QCOMPARE(allClients.clientName(asset), allClientsName);
        // One client's fleet names the rest after the selected client.
        sources.selectedClientId = QStringLiteral("7");
        QCOMPARE(FleetAssetLookups(sources).clientName(asset), name);
    }

    void namesOfAnAsset()
    {
        const Json metadata = Json::parse(R"({
            "sites": {"3": {"name": "North", "customer_id": 4}, "5": {"customer_id": 4}},
            "customers": {"4": {"name": "Acme"}},
            "categories": {"1": {"name": "Trucks"}, "2": {"name": 5}}})");
        const Json catalogue = Json::parse(R"({"1": {"name": "Old trucks"}, "6": {"name": "Cranes"}})");
        FleetAssetSources sources;
        sources.metadata = &metadata;
        sources.catalogue = &catalogue;
        const FleetAssetLookups lookups(sources);
        const LiveMapAsset listed =
            fleetAsset(QStringLiteral("1"),
                       {{"site_id", 3}, {"site_name", "Stale"}, {"categories", {1, 6, 9, 2, {{"name", ""}}}}});
        QCOMPARE(lookups.siteName(listed), QStringLiteral("North"));
        QCOMPARE(lookups.customerName(listed), QStringLiteral("Acme"));
        // The asset's own customer name comes first, as it is; a blank one is passed over.
        const LiveMapAsset named = fleetAsset(QStringLiteral("6"), {{"site_id", 3}, {"customer_name", " Own "}});
        QCOMPARE(lookups.customerName(named), QStringLiteral(" Own "));
        const LiveMapAsset blank = fleetAsset(QStringLiteral("7"), {{"site_id", 3}, {"customer_name", " "}});
        QCOMPARE(lookups.customerName(blank), QStringLiteral("Acme"));
        QCOMPARE(lookups.categoryNames(listed), QStringLiteral("Trucks, Cranes, Category #9, Category #2"));
        // A metadata site without a name wins over the asset's own site name.
        QCOMPARE(lookups.siteName(fleetAsset(QStringLiteral("2"), {{"site_id", 5}, {"site_name", "Own"}})), QString());
        QCOMPARE(lookups.siteName(fleetAsset(QStringLiteral("3"), {{"site_id", 99}, {"site_name", "Own"}})),
                 QStringLiteral("Own"));
        QCOMPARE(
            lookups.categoryNames(fleetAsset(QStringLiteral("4"), {{"category_name", " Named "}, {"categories", {1}}})),
            QStringLiteral("Named"));

        // The favourites scope reads only the asset and its favourite entry.
        sources.favouritesScope = true;
        const MapFavouriteAsset entry{MapFavouriteRef(QStringLiteral("1"), QStringLiteral("12")), listed,
                                      QStringLiteral("12"), QStringLiteral("  ")};
        sources.favourite = [&entry](const QString& id) { return id == entry.ref.assetId() ? &entry : nullptr; };
        const FleetAssetLookups favourites(sources);
        QCOMPARE(favourites.siteName(listed), QStringLiteral("Stale"));
        QCOMPARE(favourites.customerName(listed), QString());
        QCOMPARE(favourites.clientName(listed), QStringLiteral("Client #12"));
        QCOMPARE(favourites.clientName(fleetAsset(QStringLiteral("5"), {{"client_name", "Own"}})),
                 QStringLiteral("No client"));
    }

    void categoryGroupsByTitleWithUncategorisedLast()
    {
        const QList<MapAssetGroup> groups =
            groupMapAssets(categorisedFleet(), MapAssetGrouping::category, &categoryMetadata, std::nullopt);
        QStringList keys;
        QStringList titles;
        QList<QStringList> members;
        for (const MapAssetGroup& group : groups) {
            keys.append(group.key);
            titles.append(group.title);
            members.append(idsOf(group.assets));
        }
        QCOMPARE(keys, (QStringList{"category:2", "category:7", "category:1", "category:uncategorised"}));
        QCOMPARE(titles, (QStringList{"attachments", "Category #7", "Trucks", "Uncategorised"}));
        QCOMPARE(members, (QList<QStringList>{{"10"}, {"13"}, {"10", "12"}, {"11"}}));
    }

    void categoryGroupsOfOneTitleAreOrderedById()
    {
        const Json metadata{{"categories", {{"9", {{"name", "Vans"}}}, {"10", {{"name", "vans"}}}}}};
        const QList<MapAssetGroup> groups = groupMapAssets({fleetAsset(QStringLiteral("1"), {{"categories", {10, 9}}})},
                                                           MapAssetGrouping::category, &metadata, std::nullopt);
        QCOMPARE(groups.size(), 2);
        // By id as text: "10" before "9".
        QCOMPARE(groups[0].key, QStringLiteral("category:10"));
        QCOMPARE(groups[1].key, QStringLiteral("category:9"));
    }

    void distanceBandTitles_data()
    {
        QTest::addColumn<int>("band");
        QTest::addColumn<QString>("title");
        QTest::newRow("under 50 m") << 0 << "Under 50 m";
        QTest::newRow("metres") << 1 << "50–100 m";
        QTest::newRow("last in metres") << 5 << "400–500 m";
        QTest::newRow("metres to kilometres") << 6 << "500 m–1 km";
        QTest::newRow("kilometres") << 7 << "1–2 km";
        QTest::newRow("largest bounded") << 14 << "500–1000 km";
        QTest::newRow("open end") << 15 << "1000 km+";
    }

    void distanceBandTitles()
    {
        QFETCH(int, band);
        QFETCH(QString, title);
        QCOMPARE(mapAssetDistanceBandTitle(band), title);
    }

    void distanceGroupsNearestFirst()
    {
        const GeoPoint me{-27.47, 153.02};
        const QList<LiveMapAsset> fleet{
            placed(QStringLiteral("far"), -27.47, 153.05), // about 3 km
            fleetAsset(QStringLiteral("nowhere")),
            placed(QStringLiteral("near2"), -27.4703, 153.02), // about 33 m
            placed(QStringLiteral("near1"), -27.4701, 153.02), // about 11 m
            placed(QStringLiteral("far2"), -27.47, 153.035),   // about 1.5 km
        };
        const QList<MapAssetGroup> groups = groupMapAssets(fleet, MapAssetGrouping::distance, nullptr, me);
        QCOMPARE(groups.size(), 4);
        QCOMPARE(groups[0].key, QStringLiteral("distance:0"));
        QCOMPARE(idsOf(groups[0].assets), (QStringList{"near1", "near2"}));
        QCOMPARE(groups[1].key, QStringLiteral("distance:7"));
        QCOMPARE(idsOf(groups[1].assets), (QStringList{"far2"}));
        QCOMPARE(groups[2].key, QStringLiteral("distance:8"));
        QCOMPARE(groups[3].key, QStringLiteral("distance:no-position"));
        QCOMPARE(groups[3].title, QStringLiteral("No GPS position"));

        // A position that is not on the earth groups nothing.
        const QList<MapAssetGroup> flat =
            groupMapAssets(fleet, MapAssetGrouping::distance, nullptr, GeoPoint{91, 153.02});
        QCOMPARE(flat.size(), 1);
        QCOMPARE(flat[0].key, QStringLiteral("assets"));
        QCOMPARE(idsOf(flat[0].assets), idsOf(fleet));
        QVERIFY(groupMapAssets({}, MapAssetGrouping::none, nullptr, std::nullopt).isEmpty());
    }

    void listRows_data()
    {
        QTest::addColumn<QString>("grouping");
        QTest::addColumn<bool>("located");
        QTest::addColumn<bool>("locationFailed");
        QTest::addColumn<QString>("categoryFilter");
        QTest::addColumn<QStringList>("collapsed");
        QTest::addColumn<bool>("noAssets");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("ungrouped: no headers") << "none" << false << false << "" << QStringList{"assets"} << false
                                               << QStringList{"a:10", "a:11", "a:12", "a:13"};
        QTest::newRow("by category") << "category" << false << false << "" << QStringList{} << false
                                     << QStringList{"h:category:2", "a:10", "h:category:7", "a:13",
                                                    "h:category:1", "a:10", "a:12",         "h:category:uncategorised",
                                                    "a:11"};
        QTest::newRow("a category chosen lists its group only")
            << "category" << false << false << "category:1" << QStringList{} << false
            << QStringList{"h:category:1", "a:10", "a:12"};
        QTest::newRow("a collapsed group keeps its header")
            << "category" << false << false << "" << QStringList{"category:1", "category:7"} << false
            << QStringList{"h:category:2", "a:10", "h:category:7", "h:category:1", "h:category:uncategorised", "a:11"};
        QTest::newRow("by distance without a position: flat")
            << "distance" << false << false << "" << QStringList{"assets"} << false
            << QStringList{"a:10", "a:11", "a:12", "a:13"};
        QTest::newRow("by distance, the location failed")
            << "distance" << false << true << "" << QStringList{} << false
            << QStringList{"distance-error", "a:10", "a:11", "a:12", "a:13"};
        QTest::newRow("the error stands above the empty state")
            << "distance" << false << true << "" << QStringList{} << true << QStringList{"distance-error", "empty"};
        QTest::newRow("nothing to list") << "category" << false << false << "" << QStringList{} << true
                                         << QStringList{"empty"};
        QTest::newRow("by distance from a position")
            << "distance" << true << false << "" << QStringList{} << false
            << QStringList{"h:distance:no-position", "a:10", "a:11", "a:12", "a:13"};
    }

    void listRows()
    {
        QFETCH(QString, grouping);
        QFETCH(bool, located);
        QFETCH(bool, locationFailed);
        QFETCH(QString, categoryFilter);
        QFETCH(QStringList, collapsed);
        QFETCH(bool, noAssets);
        QFETCH(QStringList, rows);
        FleetListInput input;
        input.grouping = MapAssetGrouping::fromWire(grouping);
        input.metadata = &categoryMetadata;
        if (located)
            input.myLocation = GeoPoint{-27.47, 153.02};
        if (locationFailed)
            input.myLocationError = QStringLiteral("Could not find your position. Try again.");
        if (!categoryFilter.isEmpty())
            input.categoryFilter = categoryFilter;
        input.collapsedGroups = collapsed;
        const FleetListRows list = FleetListRows::build(noAssets ? QList<LiveMapAsset>() : categorisedFleet(), input);
        QCOMPARE(describe(list), rows);
    }

    void collapsingPastTheCapDropsTheEarliest()
    {
        QStringList collapsed;
        for (int i = 0; i < maxCollapsedGroups; ++i)
            collapsed = toggledCollapsedGroups(collapsed, QStringLiteral("category:%1").arg(i + 1));
        QCOMPARE(collapsed.size(), maxCollapsedGroups);
        collapsed = toggledCollapsedGroups(collapsed, QStringLiteral("distance:3"));
        QCOMPARE(collapsed.size(), maxCollapsedGroups);
        QVERIFY(!collapsed.contains(QStringLiteral("category:1")));
        QCOMPARE(collapsed.first(), QStringLiteral("category:2"));
        QCOMPARE(collapsed.last(), QStringLiteral("distance:3"));
        // Expanding makes room without dropping anything else.
        collapsed = toggledCollapsedGroups(collapsed, QStringLiteral("category:500"));
        QCOMPARE(collapsed.size(), maxCollapsedGroups - 1);
        QVERIFY(collapsed.contains(QStringLiteral("category:2")));
    }

    void candidateFilters_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("nothing chosen") << "" << QStringList{"1", "2", "3", "4"};
        QTest::newRow("category group") << "category" << QStringList{"1", "3"};
        QTest::newRow("uncategorised group") << "uncategorised" << QStringList{"2", "4"};
        QTest::newRow("site search filter") << "site" << QStringList{"1", "2"};
        QTest::newRow("favourites") << "favourites" << QStringList{"2", "3"};
        QTest::newRow("only selected") << "selected" << QStringList{"4"};
        QTest::newRow("status") << "status" << QStringList{"2"};
        QTest::newRow("empty status set") << "no statuses" << QStringList{"1", "2", "3", "4"};
        QTest::newRow("cluster") << "cluster" << QStringList{"1", "4"};
        QTest::newRow("bucket") << "bucket" << QStringList{"3"};
        QTest::newRow("power") << "power" << QStringList{"3"};
        QTest::newRow("search text over the site name") << "search site" << QStringList{"1", "2"};
        QTest::newRow("every term must match") << "search two" << QStringList{"2"};
        QTest::newRow("watchlist without readings") << "watchlist" << QStringList{};
    }

    void candidateFilters()
    {
        QFETCH(QString, rule);
        QFETCH(QStringList, kept);
        const QList<LiveMapAsset> fleet{
            fleetAsset(QStringLiteral("1"),
                       {{"name", "One"}, {"status", "normal"}, {"site_id", 5}, {"categories", {3}}}),
            fleetAsset(QStringLiteral("2"), {{"name", "Two"}, {"status", "active"}, {"site_id", 5}}),
            fleetAsset(QStringLiteral("3"),
                       {{"name", "Three"},
                        {"status", "normal"},
                        {"categories", {3}},
                        {"location", {{"external_voltage", 0}}}}),
            fleetAsset(QStringLiteral("4"), {{"name", "Four"}, {"status", "normal"}}),
        };
        FleetCandidateRules rules;
        rules.names.siteName = [](const LiveMapAsset& asset) -> std::optional<QString> {
            return asset.siteId() == QStringLiteral("5") ? QStringLiteral("Depot North") : QString();
        };
        if (rule == u"category")
            rules.categoryGroup = QStringLiteral("category:3");
        else if (rule == u"uncategorised")
            rules.categoryGroup = QStringLiteral("category:uncategorised");
        else if (rule == u"site")
            rules.searchFilter =
                MapFleetSearchFilter(QStringLiteral("site"), QStringLiteral("5"), QStringLiteral("#5"));
        else if (rule == u"favourites")
            rules.favouriteIds = QSet<QString>{QStringLiteral("2"), QStringLiteral("3")};
        else if (rule == u"selected")
            rules.onlySelected = QSet<QString>{QStringLiteral("4")};
        else if (rule == u"status")
            rules.statuses = MapStatusSet{LiveMapStatus::active};
        else if (rule == u"no statuses")
            rules.statuses = MapStatusSet{};
        else if (rule == u"cluster")
            rules.clusterIds = QSet<QString>{QStringLiteral("1"), QStringLiteral("4")};
        else if (rule == u"bucket")
            rules.bucketIds = QSet<QString>{QStringLiteral("3")};
        else if (rule == u"power")
            rules.power = MapPowerFilter::disconnected;
        else if (rule == u"search site")
            rules.searchTerms = LiveMapAsset::searchTerms(u"north");
        else if (rule == u"search two")
            rules.searchTerms = LiveMapAsset::searchTerms(u"depot  TWO");
        else if (rule == u"watchlist")
            rules.watchlistRules = {MapWatchlistRule(MapWatchlistField::ignition, MapWatchlistOperator::eq, true)};
        rules.nowMs = now;
        QCOMPARE(idsOf(filterFleetCandidates(fleet, rules)), kept);
    }

    // Each term lies in the asset's own text or in one of its names; names that are not asked
    // for or empty never match.
    void searchTermsOverTheNames_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matches");
        QTest::newRow("its own text") << "hauler" << true;
        QTest::newRow("the site") << "yard" << true;
        QTest::newRow("the client, in capitals") << "ACME" << true;
        QTest::newRow("the customer") << "builders" << true;
        QTest::newRow("a category") << "cranes" << true;
        QTest::newRow("terms in different names") << "acme yard cranes" << true;
        QTest::newRow("own text and a name") << "hauler builders" << true;
        QTest::newRow("one term nowhere") << "acme zebra" << false;
        QTest::newRow("across two names") << "yardacme" << false;
    }

    void searchTermsOverTheNames()
    {
        QFETCH(QString, query);
        QFETCH(bool, matches);
        const LiveMapAsset asset = fleetAsset(QStringLiteral("1"), {{"name", "Hauler"}});
        const auto text = [](const char* value) {
            return [value](const LiveMapAsset&) -> std::optional<QString> { return QString::fromLatin1(value); };
        };
        FleetAssetNames names;
        names.siteName = text("North Yard");
        names.clientName = text("Acme");
        names.customerName = text("Bell Builders");
        names.categoryNames = text("Cranes, Pumps");
        const QStringList terms = LiveMapAsset::searchTerms(query);
        QCOMPARE(fleetAssetMatchesTerms(asset, terms, names), matches);
        // An empty name, or none, takes nothing.
        names.clientName = text("");
        names.customerName = {};
        QCOMPARE(fleetAssetMatchesTerms(asset, LiveMapAsset::searchTerms(u"builders"), names), false);
    }

    // A build lowers each name once for all the assets that share it: the list it keeps is the
    // one each asset's own test gives.
    void aBuildSearchesTheNamesAsEachAssetWould_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("a shared site") << "depot" << QStringList{"1", "2", "3", "5"};
        QTest::newRow("the capitals of one site") << "north" << QStringList{"2"};
        QTest::newRow("a site and a client") << "depot acme" << QStringList{"1", "3"};
        QTest::newRow("a client only one asset has") << "ÉCLAIR" << QStringList{"4"};
        QTest::newRow("nothing") << "zebra" << QStringList{};
    }

    void aBuildSearchesTheNamesAsEachAssetWould()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, kept);
        const QStringList sites{"Depot", "DEPOT North", "Depot", "Yard", "depot"};
        const QStringList clients{"Acme", "Bell", "ACME", "Éclair", "Bell"};
        QList<LiveMapAsset> fleet;
        for (int i = 0; i < int(sites.size()); ++i)
            fleet.append(fleetAsset(QString::number(i + 1), {{"name", "Truck"}}));
        const auto byId = [](const QStringList& values) {
            return [values](const LiveMapAsset& asset) -> std::optional<QString> {
                return values.value(asset.assetId().toInt() - 1);
            };
        };
        FleetCandidateRules rules;
        rules.names.siteName = byId(sites);
        rules.names.clientName = byId(clients);
        rules.searchTerms = LiveMapAsset::searchTerms(query);
        QStringList alone;
        for (const LiveMapAsset& asset : std::as_const(fleet)) {
            if (fleetAssetMatchesTerms(asset, rules.searchTerms, rules.names))
                alone.append(asset.assetId());
        }
        QCOMPARE(alone, kept);
        QCOMPARE(idsOf(filterFleetCandidates(fleet, rules)), kept);
    }

    void assetsOfOneSiteKeepTheirOrder()
    {
        // Ties on the site name are ordered by asset id, so a live update that reorders the
        // source cannot swap rows of one site.
        QList<LiveMapAsset> fleet{
            fleetAsset(QStringLiteral("30"), {{"site_name", "Yard"}}),
            fleetAsset(QStringLiteral("12"), {{"site_name", "Yard"}}),
            fleetAsset(QStringLiteral("20"), {{"site_name", "Depot"}}),
            fleetAsset(QStringLiteral("25"), {{"site_name", "Yard"}}),
        };
        FleetCandidateRules rules;
        rules.sort = MapAssetSort::site;
        rules.names.siteName = [](const LiveMapAsset& asset) -> std::optional<QString> {
            return asset.field("site_name") ? QString::fromStdString(asset.field("site_name")->get<std::string>())
                                            : QString();
        };
        const QStringList expected{"20", "12", "25", "30"};
        QCOMPARE(idsOf(filterFleetCandidates(fleet, rules)), expected);
        for (int round = 0; round < 6; ++round) {
            std::rotate(fleet.begin(), fleet.begin() + 1, fleet.end());
            fleet[round % fleet.size()] = fleet[round % fleet.size()].merge({{"speed", round}});
            QCOMPARE(idsOf(filterFleetCandidates(fleet, rules)), expected);
        }
    }

    // A delegate reused from another kind of row reads every role before its kind changes:
    // each role must hold a value of one type on headers, tiles, the error and the empty row.
    void everyRowKindAnswersEveryRoleWithOneType()
    {
        FleetListInput grouped;
        grouped.grouping = MapAssetGrouping::fromWire(QStringLiteral("category"));
        grouped.metadata = &categoryMetadata;
        FleetListInput failed;
        failed.grouping = MapAssetGrouping::fromWire(QStringLiteral("distance"));
        failed.myLocationError = QStringLiteral("Could not find your position. Try again.");
        FleetAssetListModel groupedModel;
        groupedModel.setRows(FleetListRows::build(categorisedFleet(), grouped), nullptr, FleetTileContext{});
        FleetAssetListModel failedModel;
        failedModel.setRows(FleetListRows::build({}, failed), nullptr, FleetTileContext{});

        QSet<QString> kinds;
        const QHash<int, QByteArray> roles = groupedModel.roleNames();
        for (auto role = roles.begin(); role != roles.end(); ++role) {
            std::optional<QMetaType> type;
            for (const FleetAssetListModel* model : {&groupedModel, &failedModel}) {
                for (int row = 0; row < model->rowCount(); ++row) {
                    const QModelIndex index = model->index(row);
                    const QString kind = model->data(index, FleetAssetListModel::KindRole).toString();
                    kinds.insert(kind);
                    const QVariant value = model->data(index, role.key());
                    QVERIFY2(value.isValid(), qPrintable(kind + u' ' + QString::fromLatin1(role.value())));
                    if (!type)
                        type = value.metaType();
                    QVERIFY2(value.metaType() == *type, qPrintable(kind + u' ' + QString::fromLatin1(role.value())));
                }
            }
        }
        QCOMPARE(kinds, (QSet<QString>{"header", "asset", "distanceError", "empty"}));
        QVERIFY(!groupedModel.data(groupedModel.index(0), Qt::DisplayRole).isValid());
    }

    void aKeptOrderIsSortedAgainOnlyWhenASortValueMoved()
    {
        QList<LiveMapAsset> fleet{fleetAsset(QStringLiteral("1"), {{"reference", "B"}}),
                                  fleetAsset(QStringLiteral("2"), {{"reference", "a"}}),
                                  fleetAsset(QStringLiteral("3"), {{"reference", "C"}})};
        FleetCandidateRules rules;
        FleetCandidateOrder order;
        QCOMPARE(idsOf(filterFleetCandidates(fleet, rules, &order)), (QStringList{"2", "1", "3"}));
        QVERIFY(order.lastSorted());
        // A live update that leaves the references alone keeps the order without sorting.
        fleet[0] = fleet[0].merge({{"speed", 40}});
        rules.searchTerms = LiveMapAsset::searchTerms(u"b");
        QCOMPARE(idsOf(filterFleetCandidates(fleet, rules, &order)), QStringList{QStringLiteral("1")});
        QVERIFY(!order.lastSorted());
        rules.searchTerms.clear();
        fleet[2] = fleet[2].merge({{"reference", "0"}});
        QCOMPARE(idsOf(filterFleetCandidates(fleet, rules, &order)), (QStringList{"3", "2", "1"}));
        QVERIFY(order.lastSorted());
        // Another sort, or other assets in the same places, never reuse the order.
        rules.sort = MapAssetSort::name;
        filterFleetCandidates(fleet, rules, &order);
        QVERIFY(order.lastSorted());
        fleet[1] = fleetAsset(QStringLiteral("9"), {{"reference", "a"}});
        QCOMPARE(idsOf(filterFleetCandidates(fleet, rules, &order)), (QStringList{"1", "3", "9"}));
        QVERIFY(order.lastSorted());
    }
};

std::unique_ptr<QObject> makeFleetPanelModelTest()
{
    return std::make_unique<FleetPanelModelTest>();
}

} // namespace vantorel::testing

#include "test_fleet_panel_model.moc"
