/*
 * Runs MapViewPreferencesStore against real files in a temporary folder, with no sync engine
 * attached. Qt Test calls init() before a test or data row and cleanup() after it, so a test
 * starts with a new store and an empty folder. Changes go in through the store's asynchronous
 * calls; their effect is checked by reading back, by decoding the JSON on disk, or by comparing
 * the file's bytes before and after a refusal. The free helpers build files by hand, so envelope,
 * content and size can be made wrong one at a time.
 */
#include "sync_tests.h"

#include "store_outcomes.h"

#include "core/debug_log.h"
#include "core/json.h"
#include "core/uuid.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/sync/map_view_preferences_store.h"
#include "live_map/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace vantorel {
namespace {

using testing::contents;
using testing::messageOf;
using testing::run;
using testing::start;

// The largest file the store reads or writes, in bytes (512 * 1024). It repeats the store's own
// limit, so the cap tests below hold only while the two agree.
constexpr qint64 cap = 524288;

const QUrl platform(QStringLiteral("https://fleet.example.com"));

// Creates the parent folder first, because the store may not have written anything yet. The checks
// return from this helper alone: a failure is recorded, but the calling test goes on to its next
// line.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file as the store writes it: compact JSON, the envelope's members in order.
QByteArray fileOf(const MapViewScope& scope, const OrderedJson& document)
{
    // Members are added in the order the store writes them, which changesReadBackInTheFileFormat()
    // checks. Origin and user id come from the scope passed in, so a file for another account is
    // made by passing another scope.
    OrderedJson file = OrderedJson::object();
    file["version"] = 1;
    file["origin"] = scope.documentAccount().origin().toStdString();
    file["website_user_id"] = scope.websiteUserId();
    file["document"] = document;
    return encodeJson(file);
}

// A file of exactly `bytes` bytes holding account favourites of long (but valid) asset ids.
QByteArray fileOfSize(const MapViewScope& scope, qint64 bytes)
{
    // build() captures ids by reference, so a later call measures or returns the file with
    // whatever ids have been added by then.
    OrderedJson ids = OrderedJson::array();
    const auto build = [&] {
        return fileOf(
            scope,
            OrderedJson{{"remembered", nullptr}, {"views", OrderedJson::array()}, {"favourites", {{"account", ids}}}});
    };
    // Ids of 120 characters take 123 bytes each; one last id of up to 128 takes up the rest.
    const qint64 empty = build().size();
    // The 3 is kept back for the quotes and comma of the last id, so that id always gets at least
    // one character. With bytes - empty = 400, count is 397 / 123 = 3 and a remainder of 28 is
    // left for the last id.
    const qint64 count = std::max<qint64>(0, (bytes - empty - 3) / 123);
    for (qint64 i = 0; i < count; ++i)
        ids.push_back(QString::number(i).rightJustified(120, u'x').toStdString());
    // The last id costs two quotes, plus a comma when others precede it. Continuing with 400:
    // three ids take 3 * 123 - 1 = 368 bytes, leaving 400 - 368 - 3 = 29 characters, one more than
    // the remainder. When bytes - empty is 3 or more, the result therefore lies between 1 and 123.
    const qint64 rest = bytes - build().size() - (ids.empty() ? 2 : 3);
    // Reached when the size asked for is too small to hold the envelope and one id. Throwing keeps
    // a cap test from running on a file of the wrong size.
    if (rest < 1 || rest > 128)
        throw std::logic_error("no file of that size");
    ids.push_back(std::string(size_t(rest), 'p'));
    QByteArray file = build();
    // Guards the byte arithmetic above: if the JSON encoding gained a space or another separator,
    // the sizes would be off and the cap tests would check the wrong edge.
    if (file.size() != bytes)
        throw std::logic_error("the file came out at another size");
    return file;
}

class MapViewStoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir, so it is destroyed before the folder it writes to, even without
    // cleanup().
    std::unique_ptr<MapViewPreferencesStore> m_store;
    // Empty until init() first fills it. A _data function runs ahead of init() for its rows, so it
    // must build its own scope instead of calling scope() or path().
    std::optional<MapViewScope> m_scope;

    MapViewPreferencesStore& store() { return *m_store; }
    const MapViewScope& scope() const { return *m_scope; }
    QString path() const { return m_store->filePath(*m_scope); }

    static MapViewPreferences viewWithSearch(const QString& search)
    {
        MapViewPreferences::Fields fields;
        fields.search = search;
        return MapViewPreferences(fields);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        int asked = 0;
        // The counter is copied into the lambda and lives there, which is why the lambda is
        // mutable.
        m_store = std::make_unique<MapViewPreferencesStore>([path = m_dir->path(), asked]() mutable {
            // The store asks once and keeps the answer.
            return ++asked == 1 ? path : QString();
        });
        m_scope.emplace(platform, 7);
    }

    void cleanup()
    {
        // The store goes first, since destroying the QTemporaryDir deletes the folder and
        // everything in it.
        m_store.reset();
        m_dir.reset();
    }

    void fileIsNamedByTheNamespaceDigest()
    {
        QCOMPARE(QFileInfo(path()).fileName(), scope().documentAccount().namespaceDigest() + QStringLiteral(".json"));
        QCOMPARE(QFileInfo(path()).dir().dirName(), QStringLiteral("map_views"));
        // User id and origin both feed the digest, and the port is part of the origin, so :8443 on
        // the same host gets a file of its own.
        QVERIFY(store().filePath(MapViewScope(platform, 8)) != path());
        QVERIFY(store().filePath(MapViewScope(QUrl(QStringLiteral("https://fleet.example.com:8443")), 7)) != path());
    }

    void noFileReadsEmptyAndWritesNothing()
    {
        const MapViewDocument document = run(store().load(scope()));
        QCOMPARE(document, MapViewDocument());
        QVERIFY(run(store().loadAllFavourites(scope())).isEmpty());
        // Reading must not create the file; it comes into being with the first change.
        QVERIFY(!QFileInfo::exists(path()));
    }

    void changesReadBackInTheFileFormat()
    {
        run(store().saveRemembered(scope(), viewWithSearch(QStringLiteral("crane"))));
        const MapViewDocument created = run(store().create(scope(), QStringLiteral("  Depot  "), MapViewPreferences()));
        QCOMPARE(created.views().size(), 1);
        QCOMPARE(created.views().first().name(), QStringLiteral("Depot"));
        QVERIFY(isUuidText(created.views().first().id()));
        // The id has to be lower case already when it is created, since wireViewId() passes a
        // lower-case UUID through unchanged but not an upper-case one.
        QCOMPARE(created.views().first().id(), created.views().first().id().toLower());
        run(store().setFavourite(scope(), QStringLiteral("12"), QStringLiteral("3"), true));

        const MapViewDocument read = run(store().loadCached(scope()));
        QCOMPARE(read.remembered()->fields().search, QStringLiteral("crane"));
        QCOMPARE(read.views(), created.views());
        // Asset 12 for client 3 is stored as "12" in the list under "client:3"; without a client
        // the list is "account".
        QCOMPARE(read.favouritesUnder(QStringLiteral("client:3")), QStringList{QStringLiteral("12")});
        const OrderedJson file = decodeOrderedJson(contents(path()));
        // Member order is part of the file format being checked, so the names are collected in the
        // order in which they stand in the file.
        QStringList members;
        for (const auto& [name, value] : file.items())
            members.append(QString::fromStdString(name));
        QCOMPARE(members, (QStringList{u"version"_qs, u"origin"_qs, u"website_user_id"_qs, u"document"_qs}));
        QVERIFY(file.at("origin") == OrderedJson("https://fleet.example.com"));
        QVERIFY(file.at("website_user_id") == OrderedJson(7));
        QVERIFY(file.at("document").begin().key() == std::string("remembered"));
    }

    void createRefusesBadNamesBeforeReading_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces") << QStringLiteral("   ");
        // The text is 103 characters long with its spaces and 101 once trimmed, so it is the
        // trimmed length that breaks the limit of 100.
        QTest::newRow("101 characters after trimming") << QStringLiteral(" %1 ").arg(QString(101, u'n'));
        // The line feed stands inside the name, where trimming cannot remove it, so it has to be
        // refused as a character.
        QTest::newRow("a line feed") << QStringLiteral("Depot\nNorth");
    }

    void createRefusesBadNamesBeforeReading()
    {
        QFETCH(QString, name);
        // The file is unreadable, so a refusal that read it first would say so.
        writeFile(path(), "not json");
        QCOMPARE(messageOf(store().create(scope(), name, MapViewPreferences())),
                 QStringLiteral("Invalid saved map view."));
        QCOMPARE(contents(path()), QByteArray("not json"));
    }

    void nameOfExactly100CharactersIsKept()
    {
        const MapViewDocument created = run(store().create(scope(), QString(100, u'n'), MapViewPreferences()));
        QCOMPARE(created.views().first().name().size(), 100);
    }

    void the101stViewIsRefusedAndTheFileKept()
    {
        // Fills the document to its limit through the public call, one file write per view, so the
        // next create() is the first one over.
        for (int i = 0; i < MapViewDocument::maximumViews; ++i)
            run(store().create(scope(), QStringLiteral("View %1").arg(i), MapViewPreferences()));
        const QByteArray before = contents(path());
        QCOMPARE(messageOf(store().create(scope(), QStringLiteral("One more"), MapViewPreferences())),
                 QStringLiteral("You can save up to 100 map views."));
        QCOMPARE(contents(path()), before);
        // A failed step does not block the next one on the same file.
        run(store().setFavourite(scope(), QStringLiteral("5"), std::nullopt, true));
        QCOMPARE(run(store().loadFavourites(scope(), std::nullopt)), QStringList{QStringLiteral("5")});
        QCOMPARE(run(store().load(scope())).views().size(), 100);
    }

    void renameAndRemoveOfAViewThatIsGone()
    {
        const MapViewDocument created = run(store().create(scope(), QStringLiteral("Depot"), MapViewPreferences()));
        const QString id = created.views().first().id();
        const MapViewDocument renamed = run(store().rename(scope(), id, QStringLiteral(" Yard ")));
        QCOMPARE(renamed.views().first().name(), QStringLiteral("Yard"));
        QCOMPARE(renamed.views().first().id(), id);
        QCOMPARE(run(store().remove(scope(), id)).views().size(), 0);
        // Renaming and removing differ on a missing view: a rename has nothing to act on and
        // fails, while a removal has already reached its goal and finishes as "done".
        QCOMPARE(messageOf(store().rename(scope(), id, QStringLiteral("Again"))),
                 QStringLiteral("This saved map view no longer exists."));
        QCOMPARE(messageOf(store().remove(scope(), id)), QStringLiteral("done"));
    }

    void removingTheLastFavouriteOfAClientDropsItsKey()
    {
        run(store().setFavourite(scope(), QStringLiteral("12"), QStringLiteral("3"), true));
        run(store().setFavourite(scope(), QStringLiteral("13"), std::nullopt, true));
        // Shows that the key was there before the removal, so its absence afterwards is the work
        // of the removal. The account favourite stays, which shows that other lists are left
        // alone.
        QVERIFY(decodeOrderedJson(contents(path())).at("document").at("favourites").contains("client:3"));
        run(store().setFavourite(scope(), QStringLiteral("12"), QStringLiteral("3"), false));
        const OrderedJson favourites = decodeOrderedJson(contents(path())).at("document").at("favourites");
        QVERIFY(!favourites.contains("client:3"));
        QVERIFY(favourites.at("account") == OrderedJson::array({"13"}));
    }

    void favouriteIdsMustBeEntityIds_data()
    {
        QTest::addColumn<QString>("assetId");
        QTest::addColumn<std::optional<QString>>("clientId");
        QTest::addColumn<QString>("expected");
        const QString asset = QStringLiteral("Invalid favourites asset.");
        const QString client = QStringLiteral("Invalid favourites client.");
        QTest::newRow("account scope") << "12" << std::optional<QString>() << "done";
        // 2147483647 is 2^31 - 1, the top of a signed 32-bit integer; the row "asset over 32 bits"
        // is one above it. Both ids are tried at the limit here.
        QTest::newRow("largest 32-bit id") << "2147483647" << std::optional<QString>(u"2147483647"_qs) << "done";
        QTest::newRow("asset 0") << "0" << std::optional<QString>() << asset;
        QTest::newRow("asset with a leading zero") << "012" << std::optional<QString>() << asset;
        QTest::newRow("asset of letters") << "crane" << std::optional<QString>() << asset;
        QTest::newRow("asset over 32 bits") << "2147483648" << std::optional<QString>() << asset;
        QTest::newRow("asset with a line feed") << "12\n" << std::optional<QString>() << asset;
        QTest::newRow("client of letters") << "12" << std::optional<QString>(u"north"_qs) << client;
        // An optional holding an empty string is not the same as no client: it must be refused,
        // not treated as the account scope.
        QTest::newRow("empty client") << "12" << std::optional<QString>(QString()) << client;
        QTest::newRow("client with a colon") << "12" << std::optional<QString>(u"3:4"_qs) << client;
        // Both ids are bad, and the client's sentence is expected, so this row fixes the order of
        // the two checks.
        QTest::newRow("bad client before bad asset") << "x" << std::optional<QString>(u"y"_qs) << client;
    }

    void favouriteIdsMustBeEntityIds()
    {
        QFETCH(QString, assetId);
        QFETCH(std::optional<QString>, clientId);
        QFETCH(QString, expected);
        QCOMPARE(messageOf(store().setFavourite(scope(), assetId, clientId, true)), expected);
        // A refused change must leave no file behind, so the ids have to be checked before
        // anything is written.
        QCOMPARE(QFileInfo::exists(path()), expected == u"done");
        // Reading favourites applies the same client rule as changing them.
        if (clientId && expected == u"Invalid favourites client.")
            QCOMPARE(messageOf(store().loadFavourites(scope(), clientId)), expected);
    }

    void unusableStoredReferencesAreSkippedAndLogged()
    {
        // Three references are unusable: "abc" is not a number, "client:x" names no client id and
        // "007" has leading zeros. The file as a whole still counts as readable, because the
        // document accepts ids that setFavourite() would refuse; the filtering happens when
        // references are made from it.
        writeFile(path(), fileOf(scope(), OrderedJson::parse(R"({"remembered": null, "views": [],
            "favourites": {"account": ["12", "abc"], "client:x": ["5"], "client:3": ["7", "007", "8"],
                           "client:4": ["12"]}})")));
        QStringList lines;
        // The sink refers to the local list, so the previous one is put back before the first
        // check: a failing QCOMPARE returns at once and would leave the log writing to a list that
        // no longer exists.
        const DebugLog::Sink previous =
            DebugLog::instance().setSink([&lines](const QString& line) { lines.append(line); });
        const QList<MapFavouriteRef> refs = run(store().loadAllFavourites(scope()));
        DebugLog::instance().flush();
        DebugLog::instance().setSink(previous);
        QStringList keys;
        for (const MapFavouriteRef& ref : refs)
            keys.append(ref.key());
        // Asset 12 appears twice, once for the account and once for client 4. These are separate
        // favourites, so both stay.
        QCOMPARE(keys, (QStringList{u"account:12"_qs, u"3:7"_qs, u"3:8"_qs, u"4:12"_qs}));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().startsWith(u"[VN-SYNC] map favourites: 3 stored references"));
        QCOMPARE(run(store().loadCachedAllFavourites(scope())).size(), 4);
    }

    void legacyViewIdsTravelAsOneStableUuid()
    {
        const QString first = MapViewPreferencesStore::wireViewId(scope(), QStringLiteral("7"));
        // A version 5 UUID is computed from its text, here origin, user id, a fixed word and the
        // old id. The same view therefore gets the same id on every device and every run, and
        // another user's view "7" gets a different one.
        QCOMPARE(first, uuidV5Url(u"https://fleet.example.com|7|legacy-view|7"));
        QCOMPARE(MapViewPreferencesStore::wireViewId(MapViewScope(platform, 7), QStringLiteral("7")), first);
        QVERIFY(MapViewPreferencesStore::wireViewId(MapViewScope(platform, 8), QStringLiteral("7")) != first);
        const QString own = uuidV4();
        QCOMPARE(MapViewPreferencesStore::wireViewId(scope(), own), own);
        // An upper-case UUID is not in the accepted form, so it is converted like an old id
        // instead of travelling as it is.
        QVERIFY(MapViewPreferencesStore::wireViewId(scope(), own.toUpper()) != own.toUpper());

        MapViewPreferences::Fields fields;
        fields.sidebarWidth = 400;
        fields.search = QStringLiteral("crane");
        const OrderedJson wire = MapViewPreferencesStore::wireView(
            scope(), MapSavedView(QStringLiteral("7"), u"Yard"_qs, MapViewPreferences(fields)));
        QVERIFY(wire.at("id") == OrderedJson(first.toStdString()));
        QVERIFY(wire.at("preferences") == MapViewPreferences(fields).portableJson());
    }

    void backToBackWritesBothLand()
    {
        // All three changes are begun before any is waited for. A change rewrites the whole file,
        // so if two of them read the same starting state, the later write would drop what the
        // earlier one added.
        auto first = start(store().setFavourite(scope(), QStringLiteral("1"), std::nullopt, true));
        auto second = start(store().setFavourite(scope(), QStringLiteral("2"), std::nullopt, true));
        auto third = start(store().create(scope(), QStringLiteral("Depot"), MapViewPreferences()));
        first.get();
        second.get();
        third.get();
        const MapViewDocument document = run(store().load(scope()));
        QCOMPARE(document.favouritesUnder(u"account"_qs), (QStringList{u"1"_qs, u"2"_qs}));
        QCOMPARE(document.views().size(), 1);
    }

    void unreadableFilesAreKept_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // scope() cannot be used here, as init() has not run yet for these rows.
        const MapViewScope own(platform, 7);
        const OrderedJson empty = OrderedJson::parse(R"({"remembered": null, "views": []})");
        QTest::newRow("another user id") << fileOf(MapViewScope(platform, 8), empty);
        QTest::newRow("another origin") << fileOf(MapViewScope(QUrl(u"https://other.example.com"_qs), 7), empty);
        // Relies on fileOf() writing compact JSON: with a space after the colon nothing would be
        // replaced, and the row would hold a version 1 file.
        QTest::newRow("version 2") << QByteArray(fileOf(own, empty)).replace("\"version\":1", "\"version\":2");
        QTest::newRow("an array") << QByteArray("[]");
        QTest::newRow("an empty file") << QByteArray();
        QTest::newRow("document without views") << fileOf(own, OrderedJson::parse(R"({"remembered": null})"));
        QTest::newRow("favourites null") << fileOf(
            own, OrderedJson::parse(R"({"remembered": null, "views": [], "favourites": null})"));
        QTest::newRow("favourite repeated")
            << fileOf(own, OrderedJson::parse(R"({"views": [], "favourites": {"account": ["1", "1"]}})"));
        QTest::newRow("bad favourites key")
            << fileOf(own, OrderedJson::parse(R"({"views": [], "favourites": {"client": ["1"]}})"));
        QTest::newRow("remembered view refused")
            << fileOf(own, OrderedJson::parse(R"({"remembered": {"provider": "bing"}, "views": []})"));
        QTest::newRow("view without preferences")
            << fileOf(own, OrderedJson::parse(R"({"views": [{"id": "1", "name": "Depot"}]})"));
        QTest::newRow("over the cap") << fileOfSize(own, cap + 1);
    }

    void unreadableFilesAreKept()
    {
        QFETCH(QByteArray, bytes);
        writeFile(path(), bytes);
        const QString unreadable =
            QStringLiteral("Your saved map views could not be read. The existing data has been kept.");
        QCOMPARE(messageOf(store().load(scope())), unreadable);
        // A change has to fail as well. Treating an unreadable file as empty would replace the
        // user's data with a document holding just this favourite.
        QCOMPARE(messageOf(store().setFavourite(scope(), QStringLiteral("1"), std::nullopt, true)), unreadable);
        QCOMPARE(contents(path()), bytes);
    }

    void fileOfExactlyTheCapIsRead()
    {
        writeFile(path(), fileOfSize(scope(), cap));
        QCOMPARE(QFileInfo(path()).size(), cap);
        // At 123 bytes an id, the cap leaves room for about 4,260 ids, so a result above 4000
        // shows that the list was read in full and not cut short.
        QVERIFY(run(store().load(scope())).favouritesUnder(u"account"_qs).size() > 4000);
    }

    void writesUpToTheCap_data()
    {
        QTest::addColumn<qint64>("after");
        QTest::addColumn<QString>("expected");
        // The column type is qint64, and both values have it because cap does; a plain int literal
        // would not match the column.
        QTest::newRow("lands at exactly the cap") << cap << "done";
        QTest::newRow("one byte over the cap") << cap + 1 << "Your saved map views are too large.";
    }

    void writesUpToTheCap()
    {
        QFETCH(qint64, after);
        QFETCH(QString, expected);
        // Adding the account favourite "5" appends `,"5"`: four bytes.
        const QByteArray before = fileOfSize(scope(), after - 4);
        writeFile(path(), before);
        QCOMPARE(messageOf(store().setFavourite(scope(), QStringLiteral("5"), std::nullopt, true)), expected);
        if (expected == u"done") {
            QCOMPARE(QFileInfo(path()).size(), cap);
        } else {
            QCOMPARE(contents(path()), before);
            // The store must not go on reporting the refused favourite from memory: the count has
            // to match the file as it was before the change.
            QCOMPARE(run(store().load(scope())).favouritesUnder(u"account"_qs).size(),
                     MapViewDocument::fromJson(decodeOrderedJson(before).at("document"))
                         .favouritesUnder(u"account"_qs)
                         .size());
        }
    }

    void leftoverTemporaryFilesAreNeverRead()
    {
        run(store().setFavourite(scope(), QStringLiteral("1"), std::nullopt, true));
        // Has the form of the real file's name plus a UUID and ".tmp", in the same folder, as a
        // write that was cut off would leave it.
        const QString leftover = path() + u'.' + uuidV4() + QStringLiteral(".tmp");
        writeFile(leftover, "half a file");
        // Another store of the process, as after a restart.
        MapViewPreferencesStore fresh([path = m_dir->path()] { return path; });
        QCOMPARE(run(fresh.loadFavourites(scope(), std::nullopt)), QStringList{u"1"_qs});
        run(fresh.setFavourite(scope(), QStringLiteral("2"), std::nullopt, true));
        // The first store has to see what the second one wrote, so it may not answer from what it
        // read or wrote earlier.
        QCOMPARE(run(store().loadFavourites(scope(), std::nullopt)), (QStringList{u"1"_qs, u"2"_qs}));
    }
};

} // namespace

// The class is in an unnamed namespace, so this function is how other files obtain the test; the
// caller owns the object.
std::unique_ptr<QObject> makeMapViewStoreTest()
{
    return std::make_unique<MapViewStoreTest>();
}

} // namespace vantorel

#include "test_map_view_preferences_store.moc"
