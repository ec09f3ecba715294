/*
 * Exercises the disk-backed tile provider against a temporary directory, a scripted HTTP client
 * and a fake clock, so file ages and server answers are exact. A test fills the reply table,
 * builds a provider over both, runs its coroutines to completion and then compares the bytes, the
 * recorded requests and the files on disk. Writes and trims go on after a load has returned its
 * bytes, so tests wait on the provider's counters or settle posted work before they look at the
 * folder. The remaining tests cover which folders are accepted for the cache and how retained
 * wrappers share one provider.
 */
#include "canvas_tests.h"

#include "live_map/task_runner.h"
#include "support/core/fake_clock.h"
#include "support/settle_posted_work.h"

#include "core/digest.h"
#include "live_map/canvas/cached_tile_provider.h"
#include "live_map/canvas/map_tile_client.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel {

using testing::run;

namespace {

/// Answers tile requests from a table; an address without an entry fails like a dropped line.
class FakeTileHttp final : public TileHttpClient
{
public:
    // Keyed by the whole address, query included, so a reply stored for one token does not answer
    // a request made with another.
    QHash<QString, Reply> replies;
    QStringList requested;
    // Runs parallel to requested: entry n holds the headers of request n.
    QList<QHash<QString, QString>> headersSeen;

    // Records the request before the lookup, so failed requests count too. The body is a
    // coroutine, so the exception is carried by the task and reaches whoever awaits it.
    QCoro::Task<Reply> get(QUrl url, QHash<QString, QString> headers) override
    {
        requested << url.toString();
        headersSeen << headers;
        const auto found = replies.constFind(url.toString());
        if (found == replies.cend())
            throw TileLoadError(QStringLiteral("Connection refused"));
        co_return *found;
    }
};

// Has no query of its own; tests append a token or a further path segment to get variants of one
// tile or distinct tiles.
const QString tileAddress = QStringLiteral("https://tiles.example/styles/v1/mapbox/streets-v12/tiles/512/3/7/4");

// Sets access and modification time alike. A failed check here marks the test as failed but
// returns only from this helper, not from the calling test.
void setModified(const QString& path, qint64 microseconds)
{
    // Splits the value into whole seconds and nanoseconds: 1,500,000 microseconds become 1 second
    // and 500,000 * 1000 = 500,000,000 nanoseconds.
    const timespec times[2] = {{time_t(microseconds / 1'000'000), long(microseconds % 1'000'000) * 1000},
                               {time_t(microseconds / 1'000'000), long(microseconds % 1'000'000) * 1000}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that claims `size` bytes without taking them on disk.
void writeSparse(const QString& path, qint64 size, qint64 modifiedMicroseconds)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.resize(size));
    // Closed before the time is set, because changing the size also updates the modification time
    // and would overwrite the chosen one.
    file.close();
    setModified(path, modifiedMicroseconds);
}

} // namespace

class TileProvidersTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    // Shared by all tests and never moved by them; a file is made old by setting its time back,
    // not by advancing the clock.
    FakeClock m_clock;
    std::shared_ptr<FakeTileHttp> m_http;

    QString folder() const { return m_root->filePath(DiskCachedTileProvider::folderName); }
    // Goes through the provider's own key function, so addresses that differ only in their query
    // name the same file.
    QString fileOf(const QString& url) const
    {
        return folder() + u'/' + DiskCachedTileProvider::cacheKeyForUrl(url) + QStringLiteral(".tile");
    }
    // The directory callback captures a copy of the path, so it does not depend on the fixture's
    // members. The HTTP client is shared, which lets a test add replies and read the request log
    // after the provider exists.
    std::unique_ptr<DiskCachedTileProvider> provider()
    {
        const QString root = m_root->path();
        return std::make_unique<DiskCachedTileProvider>(
            QHash<QString, QString>{{"Referer", "https://platform.example/map/"}}, m_http, m_clock,
            [root] { return std::optional(root); });
    }
    // The clock counts milliseconds while file ages are given in microseconds.
    qint64 nowMicroseconds() const { return m_clock.nowMs() * 1000; }

private slots:
    // Runs before each test function and each data row. Replacing the directory object deletes the
    // previous directory, so no cached file or recorded request carries over.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_http = std::make_shared<FakeTileHttp>();
    }

    void keysDropTheQueryAndFragment()
    {
        const QString key = DiskCachedTileProvider::cacheKeyForUrl(tileAddress + "?access_token=one");
        QCOMPARE(key, DiskCachedTileProvider::cacheKeyForUrl(tileAddress + "?access_token=two#top"));
        // The digest covers the address with an empty query and an empty fragment, both marks
        // kept. Hashing the bare address would give another key and orphan the files already
        // stored.
        QCOMPARE(key, sha256Hex(QStringView(QString(tileAddress + "?#"))));
        QVERIFY(QRegularExpression(QRegularExpression::anchoredPattern("[0-9a-f]{64}")).match(key).hasMatch());
        QVERIFY(key != DiskCachedTileProvider::cacheKeyForUrl(tileAddress + "/other?access_token=one"));
        // The bracket is never closed, so this does not parse as a URL; such text is hashed
        // unchanged.
        const QString broken = QStringLiteral("http://[::1");
        QCOMPARE(DiskCachedTileProvider::cacheKeyForUrl(broken), sha256Hex(QStringView(broken)));
    }

    // The rows pair the state of the cached file with the server's answer. An empty error column
    // means the load must succeed with the expected bytes; otherwise it must fail with exactly
    // that message.
    void servesByAgeAndFallsBack_data()
    {
        QTest::addColumn<QByteArray>("cached"); // empty with `hasFile` false: no file
        QTest::addColumn<bool>("hasFile");
        QTest::addColumn<qint64>("ageMicroseconds");
        QTest::addColumn<int>("status"); // 0: the request fails without an answer
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("fetched");
        const qint64 week = DiskCachedTileProvider::maxAgeMicroseconds;
        QTest::newRow("exactly 7 days old is fresh")
            << QByteArray("cached") << true << week << 200 << QByteArray("cached") << QString() << false;
        // Together with the row above, this pins the age limit as inclusive: an age equal to the
        // limit is served without a request, one microsecond more causes one.
        QTest::newRow("a microsecond older is fetched")
            << QByteArray("cached") << true << week + 1 << 200 << QByteArray("fresh") << QString() << true;
        QTest::newRow("an empty file is not fresh")
            << QByteArray() << true << qint64(0) << 200 << QByteArray("fresh") << QString() << true;
        QTest::newRow("a 304 serves the old copy")
            << QByteArray("cached") << true << week * 3 << 304 << QByteArray("cached") << QString() << true;
        QTest::newRow("a 500 serves the old copy")
            << QByteArray("cached") << true << week * 3 << 500 << QByteArray("cached") << QString() << true;
        QTest::newRow("a failed request serves the old copy")
            << QByteArray("cached") << true << week * 3 << 0 << QByteArray("cached") << QString() << true;
        QTest::newRow("a 304 without a copy fails")
            << QByteArray() << false << qint64(0) << 304 << QByteArray() << "Tile HTTP 304" << true;
        QTest::newRow("a 500 without a copy fails")
            << QByteArray() << false << qint64(0) << 500 << QByteArray() << "Tile HTTP 500" << true;
        QTest::newRow("an empty copy is no fallback")
            << QByteArray() << true << week * 3 << 500 << QByteArray() << "Tile HTTP 500" << true;
        QTest::newRow("a failed request without a copy fails")
            << QByteArray() << false << qint64(0) << 0 << QByteArray() << "Connection refused" << true;
    }

    void servesByAgeAndFallsBack()
    {
        QFETCH(QByteArray, cached);
        QFETCH(bool, hasFile);
        QFETCH(qint64, ageMicroseconds);
        QFETCH(int, status);
        QFETCH(QByteArray, expected);
        QFETCH(QString, error);
        QFETCH(bool, fetched);
        const QString url = tileAddress + "?access_token=abc";
        // Status 0 leaves the table without an entry, so the fake client throws. Other failures
        // carry a body of their own, which would show up in the comparison if it were ever served
        // as a tile.
        if (status)
            m_http->replies.insert(url, {status, status == 200 ? QByteArray("fresh") : QByteArray("error body")});
        auto tiles = provider();
        // Resolving the folder first creates it, so the cached file can be put there before the
        // load.
        QVERIFY(run(tiles->cacheFolder()));
        if (hasFile) {
            writeFile(fileOf(url), cached);
            setModified(fileOf(url), nowMicroseconds() - ageMicroseconds);
        }
        if (error.isEmpty()) {
            QCOMPARE(run(tiles->loadTileBytes(url)), expected);
        } else {
            const TileLoadError failure = testing::failureOf<TileLoadError>(tiles->loadTileBytes(url));
            QCOMPARE(QString::fromStdString(failure.what()), error);
        }
        QCOMPARE(m_http->requested.size(), fetched ? 1 : 0);
        // Checked only after a fetch, since first() must not be called on an empty list.
        if (fetched)
            QCOMPARE(m_http->headersSeen.first().value("Referer"), QStringLiteral("https://platform.example/map/"));
    }

    void writesWhatItFetchedButNotAnEmptyBody()
    {
        const QString url = tileAddress + "?access_token=abc";
        const QString empty = tileAddress + "/empty";
        m_http->replies.insert(url, {200, QByteArray("\x89PNG body")});
        m_http->replies.insert(empty, {204, QByteArray()});
        auto tiles = provider();
        QCOMPARE(run(tiles->loadTileBytes(url)), QByteArray("\x89PNG body"));
        // The bytes are returned without waiting for the disk, so the file may be read only once
        // the write is counted as finished.
        QVERIFY(testing::waitUntil([&] { return tiles->writesFinished() == 1; }));
        QFile written(fileOf(url));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("\x89PNG body"));
        // The same tile with a new token is now read from the disk.
        QCOMPARE(run(tiles->loadTileBytes(tileAddress + "?access_token=new")), QByteArray("\x89PNG body"));
        QCOMPARE(m_http->requested.size(), 1);

        QCOMPARE(run(tiles->loadTileBytes(empty)), QByteArray());
        // A counter that should stay put gives nothing to wait for, so pending work is run out
        // first; otherwise a late write could go unnoticed.
        testing::settlePostedWork();
        QCOMPARE(tiles->writesFinished(), 1);
        QVERIFY(!QFile::exists(fileOf(empty)));
        QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), 1); // no temporary file left behind
    }

    void everyWriteCountsTowardsATrim()
    {
        auto tiles = provider();
        for (int n = 0; n < DiskCachedTileProvider::writesPerTrim; ++n) {
            const QString url = tileAddress + "/" + QString::number(n);
            m_http->replies.insert(url, {200, QByteArray("tile ") + QByteArray::number(n)});
            run(tiles->loadTileBytes(url));
            // Waiting in each round keeps one write in flight at a time, which makes the exact
            // counter values below predictable.
            QVERIFY(testing::waitUntil([&] { return tiles->writesFinished() == n + 1; }));
            // The last round is left out because its write starts the trim and sets the counter
            // back to zero.
            if (n < DiskCachedTileProvider::writesPerTrim - 1) {
                QCOMPARE(tiles->writesSinceTrim(), n + 1);
                QCOMPARE(tiles->trimsStarted(), 0);
            }
        }
        QCOMPARE(tiles->trimsStarted(), 1);
        QCOMPARE(tiles->writesSinceTrim(), 0);
        QVERIFY(testing::waitUntil([&] { return !tiles->trimming(); }));
        // Nothing near the limit: every tile stays.
        QCOMPARE(QDir(folder()).entryList({"*.tile"}, QDir::Files).size(), DiskCachedTileProvider::writesPerTrim);
    }

    void trimsOldestFirstDownToTheTarget_data()
    {
        QTest::addColumn<QList<qint64>>("sizes"); // oldest first
        QTest::addColumn<int>("deleted");         // how many of the oldest go
        const qint64 mib = 1024 * 1024;
        QTest::newRow("exactly 64 MiB stays") << QList<qint64>{16 * mib, 16 * mib, 16 * mib, 16 * mib} << 0;
        // The total is 64 MiB plus one byte; dropping the oldest leaves 48 MiB, which is within
        // the target.
        QTest::newRow("one byte over trims to the target")
            << QList<qint64>{16 * mib + 1, 16 * mib, 16 * mib, 16 * mib} << 1;
        // Starts at 80 MiB. Three deletions leave 56 MiB, still above the target, and the fourth
        // leaves 48 MiB.
        QTest::newRow("ten of 8 MiB keep six") << QList<qint64>(10, 8 * mib) << 4;
        // The sizes add up to the limit plus 10 bytes. Deleting the first leaves exactly the
        // target, so reaching it is enough and the two younger files stay.
        QTest::newRow("stops once at the target")
            << QList<qint64>{DiskCachedTileProvider::maxBytes - DiskCachedTileProvider::trimTargetBytes + 10,
                             DiskCachedTileProvider::trimTargetBytes - 5, 5}
            << 1;
    }

    void trimsOldestFirstDownToTheTarget()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(int, deleted);
        auto tiles = provider();
        const std::optional<QString> cache = run(tiles->cacheFolder());
        QVERIFY(cache);
        QStringList paths;
        for (qsizetype n = 0; n < sizes.size(); ++n) {
            paths << *cache + QStringLiteral("/%1.tile").arg(n);
            // Gives later files later times, one second apart: with four files the first is 4
            // seconds old and the last 1 second.
            writeSparse(paths.last(), sizes[n], nowMicroseconds() - (sizes.size() - n) * 1'000'000);
        }
        // Neither counted nor removed: a left-over temporary file and a file of another kind.
        writeSparse(*cache + "/left.tile.1.tmp", 100 * 1024 * 1024, 1);
        // Both extra files are older than every tile and larger than the whole limit, so counting
        // them would make even the 64 MiB row delete tiles.
        writeSparse(*cache + "/notes", 100 * 1024 * 1024, 1);
        run(tiles->trimCache(*cache));
        for (qsizetype n = 0; n < paths.size(); ++n)
            QVERIFY2(QFile::exists(paths[n]) == (n >= deleted), qPrintable(paths[n]));
        QVERIFY(QFile::exists(*cache + "/left.tile.1.tmp"));
        QVERIFY(QFile::exists(*cache + "/notes"));
        QVERIFY(!tiles->trimming());
    }

    void makesAPrivateFolder()
    {
        auto tiles = provider();
        QCOMPARE(run(tiles->cacheFolder()), std::optional(folder()));
        struct stat facts
        { };
        QCOMPARE(::stat(QFile::encodeName(folder()).constData(), &facts), 0);
        // The mask removes the file type bits and leaves the permissions: the owner has full
        // access, everyone else none.
        QCOMPARE(facts.st_mode & 0777, 0700u);
        // A folder left wider is narrowed.
        QVERIFY(::chmod(QFile::encodeName(folder()).constData(), 0755) == 0);
        QCOMPARE(DiskCachedTileProvider::resolveCacheFolder(m_root->path()), std::optional(folder()));
        QCOMPARE(::stat(QFile::encodeName(folder()).constData(), &facts), 0);
        QCOMPARE(facts.st_mode & 0777, 0700u);
    }

    void refusesALinkOrAnotherUsersFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a link to a folder") << "link";
        QTest::newRow("another user's folder") << "owner";
        QTest::newRow("a plain file") << "file";
    }

    void refusesALinkOrAnotherUsersFolder()
    {
        QFETCH(QString, kind);
        if (kind == "link") {
            QVERIFY(QDir(m_root->path()).mkdir("elsewhere"));
            // The link takes the cache folder's own name and points to a real directory, so a
            // check that followed links would accept it.
            QVERIFY(QFile::link(m_root->filePath("elsewhere"), folder()));
        } else if (kind == "owner") {
            // Changing a folder's owner needs root, so only this row is skipped for ordinary
            // users.
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
            QVERIFY(QDir(m_root->path()).mkdir(DiskCachedTileProvider::folderName));
            QCOMPARE(::chown(QFile::encodeName(folder()).constData(), 65534, 65534), 0);
        } else {
            writeFile(folder(), "not a folder");
        }
        QCOMPARE(DiskCachedTileProvider::resolveCacheFolder(m_root->path()), std::nullopt);

        // Without a folder every tile is fetched and nothing is written.
        const QString url = tileAddress + "?access_token=abc";
        m_http->replies.insert(url, {200, QByteArray("fresh")});
        auto tiles = provider();
        QCOMPARE(run(tiles->loadTileBytes(url)), QByteArray("fresh"));
        QCOMPARE(run(tiles->loadTileBytes(url)), QByteArray("fresh"));
        // The second load of the same address goes to the network again, which shows that the
        // first left nothing to serve from.
        QCOMPARE(m_http->requested.size(), 2);
        testing::settlePostedWork();
        QCOMPARE(tiles->writesFinished(), 0);
        // Matters for the link row, where a write that followed the link would land in this
        // directory.
        QVERIFY(QDir(m_root->filePath("elsewhere")).isEmpty());
    }

    void withoutACacheDirectoryEveryTileIsFetched()
    {
        const QString url = tileAddress;
        m_http->replies.insert(url, {200, QByteArray("fresh")});
        // The callback yields no directory at all, unlike the refused folders above, where a root
        // exists but its cache folder is unusable.
        DiskCachedTileProvider tiles({}, m_http, m_clock, [] { return std::optional<QString>(); });
        QCOMPARE(run(tiles.cacheFolder()), std::nullopt);
        QCOMPARE(run(tiles.loadTileBytes(url)), QByteArray("fresh"));
        QCOMPARE(run(tiles.loadTileBytes(url)), QByteArray("fresh"));
        QCOMPARE(m_http->requested.size(), 2);
        QCOMPARE(tiles.writesFinished(), 0);
    }

    void aRetainedProviderOutlivesItsLayers()
    {
        TileLayerOptions options;
        options.urlTemplate = "https://tiles.example/{style}/{z}/{x}/{y}{r}?access_token=abc";
        options.templateValues.insert("style", "dark-v11");
        // The tile is given as x 28, y 18, zoom 5, while the template puts zoom first, hence
        // 5/28/18. With these options {r} expands to nothing.
        const QString url = "https://tiles.example/dark-v11/5/28/18?access_token=abc";
        m_http->replies.insert(url, {200, QByteArray("tile")});
        auto tiles = provider();
        {
            RetainedTileProvider first(*tiles);
            // The cast selects the constructor that wraps a provider; passing the object as it is
            // would select the copy constructor instead.
            RetainedTileProvider twice(static_cast<TileProvider&>(first));
            QCOMPARE(twice.headers(), tiles->headers());
            const TileImageSource source = twice.image({28, 18, 5}, options);
            QCOMPARE(source.key, url);
            QCOMPARE(run(source.load()), QByteArray("tile"));
            twice.dispose();
            first.dispose();
        }
        // Both wrappers are disposed and destroyed by now, so this load works only if disposing
        // them left the underlying provider usable.
        RetainedTileProvider second(*tiles);
        QCOMPARE(run(second.image({28, 18, 5}, options).load()), QByteArray("tile"));
    }
};

// The test class is defined in this source, so callers receive it as a plain QObject and own it.
std::unique_ptr<QObject> makeTileProvidersTest()
{
    return std::make_unique<TileProvidersTest>();
}

} // namespace vantorel

#include "test_tile_providers.moc"
