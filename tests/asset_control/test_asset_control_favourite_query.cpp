/*
 * Checks how AssetControlFavouriteQuery narrows favourites already in memory, and how
 * assetControlFavouriteHierarchyCounts counts them under the nodes of the tree. A test builds a
 * query from a small fixed fleet, calls filter on it and compares the items, the status counts and
 * the category list. No repository takes part. Helpers turn assets, categories and counts into
 * plain lists, so one comparison covers both values and order.
 */
#include "asset_control_tests.h"

#include "asset_control/asset_control_favourites.h"

#include <QTest>

namespace vantorel {
namespace {

// The three parent ids and the category list may each be absent. An absent category list is kept
// apart from an empty one, as the tests need both.
AssetControlAsset favouriteAsset(const char* id, std::optional<QString> clientId, std::optional<QString> customerId,
                                 std::optional<QString> siteId, AssetControlStatus status,
                                 std::optional<QList<AssetControlCategory>> categories)
{
    AssetControlAsset asset;
    asset.id = QString::fromLatin1(id);
    asset.reference = QStringLiteral("REF-") + asset.id;
    asset.clientId = std::move(clientId);
    asset.customerId = std::move(customerId);
    asset.siteId = std::move(siteId);
    asset.status = status;
    asset.categories = std::move(categories);
    return asset;
}

// The count is normally left out, because the query works out its own from the assets.
AssetControlCategory favouriteCategory(const char* id, const char* name, std::optional<qint64> count = std::nullopt)
{
    return AssetControlCategory{QString::fromLatin1(id), QString::fromLatin1(name), count};
}

// Four favourites: two in category 5 (named in two cases), one of them also in 6, one with no
// category list and one with an empty list.
QList<AssetControlAsset> favouriteFleet()
{
    using S = AssetControlStatus;
    return {
        favouriteAsset("1", u"3"_qs, u"30"_qs, u"300"_qs, S::active,
                       QList<AssetControlCategory>{favouriteCategory("5", "Cranes")}),
        favouriteAsset("2", u"3"_qs, std::nullopt, u"301"_qs, S::deactivated,
                       QList<AssetControlCategory>{favouriteCategory("5", "cranes"), favouriteCategory("6", "Boats")}),
        favouriteAsset("3", u"4"_qs, std::nullopt, std::nullopt, S::activationReady, std::nullopt),
        favouriteAsset("4", u"3"_qs, u"30"_qs, std::nullopt, S::active, QList<AssetControlCategory>{}),
    };
}

QStringList idsOf(const QList<AssetControlAsset>& assets)
{
    QStringList ids;
    for (const AssetControlAsset& asset : assets)
        ids.append(asset.id);
    return ids;
}

// "id name count" of each listed category, in order.
QStringList categoryLines(const QList<AssetControlCategory>& categories)
{
    QStringList lines;
    for (const AssetControlCategory& each : categories)
        lines.append(QStringLiteral("%1 %2 %3").arg(each.id, each.name).arg(each.count.value_or(-1)));
    // A category without a count is written as -1, which cannot be mistaken for a counted 0.
    return lines;
}

using Counts = QList<qint64>;

// The values follow assetControlStatuses: all, active, activation ready, deactivated. So {2, 1, 0,
// 1} means two assets, one active and one deactivated. A status with no entry gives -1 rather than
// 0.
Counts countsOf(const AssetControlStatusCounts& counts)
{
    Counts values;
    for (const AssetControlStatus status : assetControlStatuses)
        values.append(counts.value(status, -1));
    return values;
}

class AssetControlFavouriteQueryTest : public QObject
{
    Q_OBJECT

private slots:
    // The two lists are narrowed in opposite ways. Status counts keep the category filter but
    // ignore the status, so a user can see what another status would show; category counts keep
    // the status filter but ignore the category. For active in category 5, the status counts cover
    // assets 1 and 2, and the category counts cover assets 1 and 4.
    void aQueryFiltersTheFavouritesInMemory_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<Counts>("lifecycle");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<qint64>("allCount");
        QTest::addColumn<qint64>("uncategorisedCount");
        using S = AssetControlStatus;
        // Categories are ordered by name, so 6 Boats comes before 5 cranes. Assets 1 and 2 spell
        // category 5 differently but share its id, so it is one line with a count of 2, under the
        // spelling of asset 2.
        QTest::newRow("everything") << "all" << int(S::all) << QStringList{"1", "2", "3", "4"} << Counts{4, 2, 1, 1}
                                    << QStringList{"6 Boats 1", "5 cranes 2"} << qint64(4) << qint64(2);
        // Asset 2 is deactivated and drops out, so the name is now the one asset 1 gives, and
        // category 6 is not listed at all.
        QTest::newRow("active in category 5") << "5" << int(S::active) << QStringList{"1"} << Counts{2, 1, 0, 1}
                                              << QStringList{"5 Cranes 1"} << qint64(2) << qint64(1);
        QTest::newRow("uncategorised: no list and an empty list")
            << "uncategorised" << int(S::all) << QStringList{"3", "4"} << Counts{2, 1, 1, 0}
            << QStringList{"6 Boats 1", "5 cranes 2"} << qint64(4) << qint64(2);
        QTest::newRow("deactivated in category 6")
            << "6" << int(S::deactivated) << QStringList{"2"} << Counts{1, 0, 0, 1}
            << QStringList{"6 Boats 1", "5 cranes 1"} << qint64(1) << qint64(0);
        // An unknown but well-formed id is a valid filter that matches nothing; the category list
        // stays as it was.
        QTest::newRow("a category nobody has") << "99" << int(S::all) << QStringList{} << Counts{0, 0, 0, 0}
                                               << QStringList{"6 Boats 1", "5 cranes 2"} << qint64(4) << qint64(2);
    }
    void aQueryFiltersTheFavouritesInMemory()
    {
        QFETCH(QString, category);
        QFETCH(int, status);
        QFETCH(QStringList, items);
        QFETCH(Counts, lifecycle);
        QFETCH(QStringList, categories);
        QFETCH(qint64, allCount);
        QFETCH(qint64, uncategorisedCount);
        // Asset 3 lies in client 4 and is still expected in the results: the scope is carried
        // along, not applied to the favourites again.
        AssetControlScope::Fields client;
        client.type = QStringLiteral("client");
        client.id = QStringLiteral("3");
        const AssetControlScope scope(client);
        // Built unfiltered, so whatever is missing from the result below was removed by filter.
        const AssetControlFavouriteQuery built =
            AssetControlFavouriteQuery::build(favouriteFleet(), QStringLiteral("all"), QStringLiteral("crane"), scope,
                                              QStringLiteral("-name"), AssetControlStatus::all);
        const AssetControlFavouriteQuery query = built.filter(category, AssetControlStatus(status));

        QCOMPARE(idsOf(query.page.items), items);
        QCOMPARE(countsOf(query.page.counts), lifecycle);
        // The total is that of the filtered items, and no cursor follows, since the favourites are
        // all in memory.
        QCOMPARE(query.page.totalMatching, std::optional<qint64>(items.size()));
        QCOMPARE(query.page.nextCursor, std::optional<QString>());
        QCOMPARE(query.page.category, category);
        QCOMPARE(int(query.page.status), status);
        // The search, scope and sort of the first read carry over.
        QCOMPARE(query.page.query, QStringLiteral("crane"));
        QCOMPARE(query.page.sort, QStringLiteral("-name"));
        QCOMPARE(query.page.scope.key(), QStringLiteral("client:3"));
        QCOMPARE(categoryLines(query.categories.items), categories);
        QCOMPARE(query.categories.allCount, allCount);
        QCOMPARE(query.categories.uncategorisedCount, uncategorisedCount);
        QCOMPARE(query.categories.query, QStringLiteral("crane"));
        // The full list survives the filter, so a later filter can start from it and widen the
        // view again.
        QCOMPARE(idsOf(query.assets), (QStringList{"1", "2", "3", "4"}));
    }

    // "Tools" and "tools" count as the same name, so their ids decide: 11 before 12, though 12
    // comes first in the input. A comparison by case would put "Tools" first. Equal names do not
    // merge categories with different ids.
    void categoriesOfOneNameAreListedByIdAndABadFilterIsRefused()
    {
        const QList<AssetControlAsset> assets{
            favouriteAsset(
                "1", std::nullopt, std::nullopt, std::nullopt, AssetControlStatus::active,
                QList<AssetControlCategory>{favouriteCategory("12", "Tools"), favouriteCategory("3", "axles")}),
            favouriteAsset("2", std::nullopt, std::nullopt, std::nullopt, AssetControlStatus::active,
                           QList<AssetControlCategory>{favouriteCategory("11", "tools")}),
        };
        const AssetControlFavouriteQuery query =
            AssetControlFavouriteQuery::build(assets, QStringLiteral("all"), QString(), AssetControlScope::all(),
                                              QStringLiteral("reference"), AssetControlStatus::active);
        QCOMPARE(categoryLines(query.categories.items), (QStringList{"3 axles 1", "11 tools 1", "12 Tools 1"}));
        // A filter has to be written exactly: neither a leading zero nor a capital in
        // "Uncategorised" is accepted.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, query.filter(QStringLiteral("012"), AssetControlStatus::all));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 query.filter(QStringLiteral("Uncategorised"), AssetControlStatus::all));
    }

    void hierarchyCountsCountEachFavouriteOnceUnderItsNodes()
    {
        QList<AssetControlAsset> assets = favouriteFleet();
        // Asset 1 is now in the list twice, yet the total under "all" stays 4, not 5.
        assets.append(assets.first());
        QList<AssetControlScope> scopes;
        // The last node, site 999, holds no favourite. It still gets an entry, with zeros.
        for (const auto& [type, id] :
             {std::pair{"client", "3"}, {"customer", "30"}, {"site", "301"}, {"site", "999"}}) {
            AssetControlScope::Fields fields;
            fields.type = QString::fromLatin1(type);
            fields.id = QString::fromLatin1(id);
            scopes.append(AssetControlScope(fields));
        }
        const AssetControlHierarchyCounts counts = assetControlFavouriteHierarchyCounts(assets, scopes);
        // A key is the type and id joined by a colon, as in "client:3", or plain "all".
        const auto countsUnder = [&](const char* key) {
            return countsOf(counts.counts().value(QString::fromLatin1(key)));
        };
        QCOMPARE(countsUnder("all"), (Counts{4, 2, 1, 1}));
        // Assets 1, 2 and 4: two active, one deactivated. Asset 1 also counts under customer 30,
        // since an asset is counted at each given node above it.
        QCOMPARE(countsUnder("client:3"), (Counts{3, 2, 0, 1}));
        QCOMPARE(countsUnder("customer:30"), (Counts{2, 2, 0, 0}));
        QCOMPARE(countsUnder("site:301"), (Counts{1, 0, 0, 1}));
        QCOMPARE(countsUnder("site:999"), (Counts{0, 0, 0, 0}));
        // A node that was not given gets no entry, though a favourite lies under it.
        QVERIFY(!counts.counts().contains(QStringLiteral("client:4")));
        QVERIFY(!counts.counts().contains(QStringLiteral("site:300")));
        // The four given nodes and "all", which is there without being asked for.
        QCOMPARE(counts.counts().size(), 5);
    }
};

} // namespace

// Hands the test class, which is local to this file, to the code that runs the tests.
std::unique_ptr<QObject> makeAssetControlFavouriteQueryTest()
{
    return std::make_unique<AssetControlFavouriteQueryTest>();
}

} // namespace vantorel

#include "test_asset_control_favourite_query.moc"
