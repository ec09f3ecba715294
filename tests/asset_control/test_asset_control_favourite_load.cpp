/*
 * Runs loadAssetControlFavouriteQuery against a fake platform that serves a fleet in pages, and
 * checks which calls it makes, which favourites it keeps and with what sentence it fails. A test
 * fills a FavouritePagesRepository and a FavouriteLoad, and loadFavourites blocks until the load
 * has ended. Both list calls of the fake record themselves and share pageOf, which echoes the
 * request and then bends one part of the answer if pageBreak says so. The recorded calls show how
 * far the load read before it finished or gave up.
 */
#include "asset_control_tests.h"

#include "asset_control/asset_control_favourites.h"
#include "asset_control/native_asset_control_api.h"
#include "core/task_wait.h"

#include <QTest>

#include <stdexcept>

namespace vantorel {
namespace {

// How a page of the fake platform breaks the list's rules.
enum class PageBreak {
    none,
    otherScope,
    otherSearch,
    otherSort,
    otherCategory,
    otherStatus,
    emptyWithCursor,
    repeatedCursor,
    smallTotal,
    totalOfAnotherList,
    assetOfStatusAll,
};

// A fleet served in pages that echo what was asked (unless told to break), with every call
// recorded.
class FavouritePagesRepository : public AssetControlRepository
{
public:
    QList<AssetControlAsset> fleet;
    PageBreak pageBreak = PageBreak::none;
    int verifications = 0;
    QStringList calls;
    /// Called after each page is made, before it is returned.
    std::function<void()> afterPage;

    // With no co_return in its body this is a plain function, so it throws at the call itself, not
    // when the task is awaited. A load that strays to bootstrap or detail fails with a
    // logic_error, which loadFailure does not catch.
    QCoro::Task<AssetControlBootstrap> bootstrap(Visibility) override { throw std::logic_error("not served"); }
    QCoro::Task<AssetControlDetail> detail(QString, Visibility) override { throw std::logic_error("not served"); }
    QCoro::Task<> verifyAccount() override
    {
        // Counted apart from calls, so the tests can compare the number of account checks with the
        // number of pages read.
        ++verifications;
        co_return;
    }
    void close() override { }

    QCoro::Task<AssetControlPage> list(std::optional<QString> cursor, AssetControlScope scope,
                                       AssetControlStatus status, Visibility, int limit, QString query) override
    {
        // A missing cursor is written as "-", so the first page reads "list -" and the next one
        // "list c100".
        calls.append(QStringLiteral("list %1").arg(cursor.value_or(QStringLiteral("-"))));
        // The plain list takes no sort and no category, so the page states the fixed values
        // "reference" and "all" in their place.
        co_return pageOf(cursor, scope, status, limit, query, QStringLiteral("reference"), QStringLiteral("all"));
    }
    QCoro::Task<AssetControlPage> listFiltered(QString category, std::optional<QString> cursor, QString search,
                                               AssetControlScope scope, QString sort, AssetControlStatus status,
                                               Visibility, int limit) override
    {
        calls.append(QStringLiteral("filtered %1 %2").arg(cursor.value_or(QStringLiteral("-")), sort));
        co_return pageOf(cursor, scope, status, limit, search, sort, category);
    }

private:
    AssetControlPage pageOf(const std::optional<QString>& cursor, const AssetControlScope& scope,
                            AssetControlStatus status, int limit, const QString& query, const QString& sort,
                            const QString& category)
    {
        // A cursor is "c" and the offset of the first asset to serve: "c100" gives 100, and no
        // cursor gives 0.
        const int from = cursor ? cursor->mid(1).toInt() : 0;
        AssetControlPage page;
        // The slice is cut short at the end of the fleet: from 200 with a limit of 100, a fleet of
        // 250 yields 50 assets. The asked status, search and category do not filter it; they are
        // just echoed below.
        page.items = fleet.mid(from, limit);
        // The last page names no next one: at offset 200 the sum is 300, not below 250, so
        // nextCursor stays unset and the reading can end.
        if (from + limit < fleet.size())
            page.nextCursor = QStringLiteral("c%1").arg(from + limit);
        page.scope = scope;
        page.query = query;
        page.status = status;
        page.sort = sort;
        page.category = category;
        page.totalMatching = fleet.size();
        // A scope that none of these tests asks for, used by otherScope alone.
        AssetControlScope::Fields other;
        other.type = QStringLiteral("site");
        other.id = QStringLiteral("9");
        // The page is complete and correct up to here, so each case spoils just one rule and a
        // refusal can be traced to it.
        switch (pageBreak) {
        case PageBreak::none:
            break;
        case PageBreak::otherScope:
            page.scope = AssetControlScope(other);
            break;
        case PageBreak::otherSearch:
            page.query += u'x';
            break;
        case PageBreak::otherSort:
            page.sort = QStringLiteral("-") + sort;
            break;
        case PageBreak::otherCategory:
            page.category = QStringLiteral("uncategorised");
            break;
        case PageBreak::otherStatus:
            page.status = AssetControlStatus::active;
            break;
        case PageBreak::emptyWithCursor:
            page.items.clear();
            // Sets the cursor even where the fleet has ended, so the page is empty and still
            // promises more.
            page.nextCursor = QStringLiteral("c%1").arg(from + limit);
            break;
        case PageBreak::repeatedCursor:
            // The first page keeps its right cursor "c100". The page read with "c100" then names
            // "c100" again, which would loop for ever if the reader did not notice.
            if (from > 0)
                page.nextCursor = QStringLiteral("c%1").arg(from);
            break;
        case PageBreak::smallTotal:
            // The first page already brings 100 assets, more than this total.
            page.totalMatching = 3;
            break;
        case PageBreak::totalOfAnotherList:
            // 251 for a fleet of 250: no single page contradicts it, so the mismatch shows only
            // when the pages have run out.
            page.totalMatching = fleet.size() + 1;
            break;
        case PageBreak::assetOfStatusAll:
            // last() needs a list that is not empty.
            if (!page.items.isEmpty())
                page.items.last().status = AssetControlStatus::all;
            break;
        }
        // Runs while the load is still waiting for this page, so a test can change the view in the
        // middle of a request.
        if (afterPage)
            afterPage();
        return page;
    }
};

// 250 assets "1" to "250" in clients "1" to "5" by their id, active but every seventh.
QList<AssetControlAsset> pagedFleet()
{
    QList<AssetControlAsset> fleet;
    for (int n = 1; n <= 250; ++n) {
        AssetControlAsset asset;
        asset.id = QString::number(n);
        // Asset 12 falls in client 12 % 5 + 1 = 3, and asset 150 in client 1. The paging test
        // relies on these numbers.
        asset.clientId = QString::number(n % 5 + 1);
        asset.status = n % 7 == 0 ? AssetControlStatus::deactivated : AssetControlStatus::active;
        fleet.append(asset);
    }
    return fleet;
}

// A reference without a client matches the asset wherever it lies; with one, the asset's client
// has to be the same.
MapFavouriteRef favouriteRef(const char* assetId, std::optional<QString> clientId = std::nullopt)
{
    return MapFavouriteRef(QString::fromLatin1(assetId), std::move(clientId));
}

// Keeps order and duplicates, so a comparison also catches an asset listed twice or out of place.
QStringList assetIds(const QList<AssetControlAsset>& assets)
{
    QStringList ids;
    for (const AssetControlAsset& asset : assets)
        ids.append(asset.id);
    return ids;
}

// The inputs of one load, with defaults for a view that has both features on and stays current. A
// test sets just the fields it is about.
struct FavouriteLoad
{
    QList<MapFavouriteRef> refs;
    QString query;
    bool categories = true;
    bool sorting = true;
    QString sort = QStringLiteral("-name");
    std::function<bool()> stillCurrent = [] { return true; };
};

// Blocks until the coroutine is done, so the repository and the fields of how outlive the load
// that uses them. An exception from the load comes out of this call.
AssetControlFavouriteQuery loadFavourites(FavouritePagesRepository& repository, const FavouriteLoad& how)
{
    return waitForTask(loadAssetControlFavouriteQuery(how.categories, how.refs, how.stillCurrent, how.query, repository,
                                                      AssetControlScope::all(), how.sort, how.sorting,
                                                      AssetControlHierarchyVisibility()));
}

// Turns the outcome into text: the sentence of the failure, or "loaded" if nothing was thrown, so
// a load that wrongly succeeds shows up as a plain mismatch. Exceptions of other types pass
// through and fail the test.
QString loadFailure(FavouritePagesRepository& repository, const FavouriteLoad& how)
{
    try {
        loadFavourites(repository, how);
    } catch (const AssetControlException& error) {
        return error.message();
    } catch (const std::invalid_argument& error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("loaded");
}

class AssetControlFavouriteLoadTest : public QObject
{
    Q_OBJECT

private slots:
    // The fleet is filled on purpose: with no references the load has to answer without asking for
    // it, yet the empty page still carries the requested sort.
    void noFavouritesMakeNoRequest()
    {
        FavouritePagesRepository repository;
        repository.fleet = pagedFleet();
        const AssetControlFavouriteQuery query = loadFavourites(repository, FavouriteLoad{});
        QVERIFY(query.assets.isEmpty());
        QVERIFY(query.page.items.isEmpty());
        QVERIFY(query.categories.items.isEmpty());
        QCOMPARE(query.page.sort, QStringLiteral("-name"));
        QCOMPARE(repository.calls, QStringList());
        QCOMPARE(repository.verifications, 0);
    }

    // Qt Test runs the slot of the same name once for each row made here. Either feature alone is
    // enough for the filtered call; without sorting, the asked "-name" gives way to "reference".
    void pagesAreReadUntilEveryFavouriteWasSeen_data()
    {
        QTest::addColumn<bool>("categories");
        QTest::addColumn<bool>("sorting");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("both features on") << true << true << QStringList{"filtered - -name", "filtered c100 -name"};
        QTest::newRow("categories alone: the reference order")
            << true << false << QStringList{"filtered - reference", "filtered c100 reference"};
        QTest::newRow("sorting alone") << false << true << QStringList{"filtered - -name", "filtered c100 -name"};
        QTest::newRow("neither: the plain list") << false << false << QStringList{"list -", "list c100"};
    }
    // All the ids are seen once asset 150 arrives on the second page, so "c200" is not asked for.
    // A reference whose client does not match counts as seen too: 7 in client 4 is dropped but
    // does not keep the load reading.
    void pagesAreReadUntilEveryFavouriteWasSeen()
    {
        QFETCH(bool, categories);
        QFETCH(bool, sorting);
        QFETCH(QStringList, calls);
        FavouritePagesRepository repository;
        repository.fleet = pagedFleet();
        FavouriteLoad how;
        how.categories = categories;
        how.sorting = sorting;
        // 150 lies in client 1; 12 in client 3, where its reference points; 7 in client 3, not 4.
        how.refs = {favouriteRef("150"), favouriteRef("12", u"3"_qs), favouriteRef("7", u"4"_qs),
                    favouriteRef("150", u"2"_qs)};
        const AssetControlFavouriteQuery query = loadFavourites(repository, how);
        QCOMPARE(repository.calls, calls);
        // One account check for each of the two pages.
        QCOMPARE(repository.verifications, 2);
        // Fleet order, not the order of the references, and 150 appears once though two references
        // name it.
        QCOMPARE(assetIds(query.assets), (QStringList{"12", "150"}));
        QCOMPARE(assetIds(query.page.items), (QStringList{"12", "150"}));
        // The total counts the favourites kept, not the 250 assets the platform reported.
        QCOMPARE(query.page.totalMatching, std::optional<qint64>(2));
    }

    // Asset 3 is on the first page, but 9999 is on none, so the load reads until a page has no
    // next cursor. The missing favourite is left out without an error.
    void aFavouriteOutsideTheScopeRunsThePagesToTheEnd()
    {
        FavouritePagesRepository repository;
        repository.fleet = pagedFleet();
        FavouriteLoad how;
        how.refs = {favouriteRef("3"), favouriteRef("9999")};
        const AssetControlFavouriteQuery query = loadFavourites(repository, how);
        QCOMPARE(repository.calls, (QStringList{"filtered - -name", "filtered c100 -name", "filtered c200 -name"}));
        QCOMPARE(assetIds(query.assets), QStringList{"3"});
    }

    // The limit of 120 applies after trimming: the first row has 123 characters and passes.
    // Control characters are looked for before trimming, or the trailing line feed would be cut
    // off and accepted.
    void theSearchIsTrimmedAndBounded_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("outcome");
        const QString refused = QStringLiteral("The Asset Control search is invalid or too long.");
        QTest::newRow("120 characters padded with spaces")
            << QStringLiteral("  ") + QString(120, u'k') + u' ' << QString(120, u'k');
        QTest::newRow("121 characters") << QString(121, u'k') << refused;
        QTest::newRow("a tab inside") << "crane\t2" << refused;
        QTest::newRow("a trailing line feed") << "crane\n" << refused;
        QTest::newRow("a delete character") << QStringLiteral("crane\u007f") << refused;
    }
    void theSearchIsTrimmedAndBounded()
    {
        QFETCH(QString, query);
        QFETCH(QString, outcome);
        FavouritePagesRepository repository;
        repository.fleet = pagedFleet();
        FavouriteLoad how;
        how.refs = {favouriteRef("3")};
        how.query = query;
        QString got;
        try {
            // The fake echoes the search it received, so this is the trimmed text as it was sent.
            got = loadFavourites(repository, how).page.query;
        } catch (const AssetControlArgumentError& error) {
            got = error.message();
            // A bad search is refused before the first request goes out.
            QCOMPARE(repository.calls, QStringList());
        }
        QCOMPARE(got, outcome);
    }

    void pagesThatBreakARuleAreRefused_data()
    {
        // The enum travels as an int and is cast back in the test.
        QTest::addColumn<int>("broken");
        QTest::addColumn<QString>("sentence");
        const QString page = QStringLiteral("Invalid favourite asset page.");
        QTest::newRow("another scope") << int(PageBreak::otherScope) << page;
        QTest::newRow("another search") << int(PageBreak::otherSearch) << page;
        QTest::newRow("another sort") << int(PageBreak::otherSort) << page;
        QTest::newRow("another category") << int(PageBreak::otherCategory) << page;
        QTest::newRow("another status") << int(PageBreak::otherStatus) << page;
        QTest::newRow("an empty page that names a next one") << int(PageBreak::emptyWithCursor) << page;
        QTest::newRow("a cursor given twice")
            << int(PageBreak::repeatedCursor) << QStringLiteral("Repeated favourite asset page.");
        QTest::newRow("a total below the assets seen")
            << int(PageBreak::smallTotal) << QStringLiteral("Invalid favourite asset page total.");
        QTest::newRow("a total the pages never reach")
            << int(PageBreak::totalOfAnotherList) << QStringLiteral("The favourite asset view changed while loading.");
        QTest::newRow("an asset of the status all")
            << int(PageBreak::assetOfStatusAll) << QStringLiteral("Invalid favourite asset lifecycle.");
    }
    void pagesThatBreakARuleAreRefused()
    {
        QFETCH(int, broken);
        QFETCH(QString, sentence);
        FavouritePagesRepository repository;
        repository.fleet = pagedFleet();
        repository.pageBreak = PageBreak(broken);
        FavouriteLoad how;
        // An id that is on no page keeps the load reading to the end, which the repeated cursor
        // and the unreachable total need in order to show.
        how.refs = {favouriteRef("9999")};
        QCOMPARE(loadFailure(repository, how), sentence);
    }

    // The favourite is on the third page, so the load would go on if it did not ask stillCurrent
    // once the first page is back. The single call and single check show that it stops there.
    void aViewThatChangesWhileLoadingStops()
    {
        FavouritePagesRepository repository;
        repository.fleet = pagedFleet();
        bool current = true;
        repository.afterPage = [&] { current = false; };
        FavouriteLoad how;
        how.refs = {favouriteRef("240")};
        how.stillCurrent = [&] { return current; };
        QCOMPARE(loadFailure(repository, how),
                 QStringLiteral("The favourite view changed. Refresh to update the list."));
        QCOMPARE(repository.calls.size(), 1);
        QCOMPARE(repository.verifications, 1);
    }
};

} // namespace

// The test class is in an unnamed namespace, so other files can get an instance only through this
// function.
std::unique_ptr<QObject> makeAssetControlFavouriteLoadTest()
{
    return std::make_unique<AssetControlFavouriteLoadTest>();
}

} // namespace vantorel

#include "test_asset_control_favourite_load.moc"
