// The wallpaper cache's download over real sockets against the platform simulator.
#include "auth/test_support.h"
#include "config.h"
#include "prestart/wallpaper_cache.h"
#include "support/core/fake_clock.h"
#include "support/sim/simulator_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace vantorel;
using namespace vantorel::testing;

namespace {

// Faults, request counts and the redirect row all use this one path, so a fault set for it meets
// exactly the requests that requests() counts.
const QString wallpaperPath = QStringLiteral("/static/background_images/vantorel/vantorel_default_background.jpg");

// The path is taken by value, so the coroutine frame holds its own copy and the task never points
// back into the lambda that started it.
QCoro::Task<QString> givePath(QString path)
{
    co_return path;
}

// Lets a test start a download and go on without waiting for it. The outer optional says whether
// ensure() has finished, the inner one is its answer: an empty outer means still running, an outer
// holding nullopt means finished with no wallpaper. The cache and `answered` are held by
// reference, so both must outlive the task.
QCoro::Task<> ensureInto(WallpaperCache& cache, QUrl address, std::optional<std::optional<QString>>& answered)
{
    answered = co_await cache.ensure(std::move(address));
}

// Different colours give different bytes, which is how the tests tell a kept image from a fetched
// one.
QByteArray pngOf(QColor colour)
{
    QImage image(16, 9, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// An image followed by filler up to `size` bytes: image readers stop at the image's end, so
/// only the size rule refuses it.
QByteArray paddedPng(qint64 size)
{
    QByteArray bytes = pngOf(Qt::darkCyan);
    // `size` must not be below the PNG's own size, as the filler is the difference: a PNG of 100
    // bytes padded to 1000 gets 900 zero bytes.
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

/// A whole HTTP answer that ends with the connection; `length` false leaves the size unsaid.
QByteArray answer(const QByteArray& body, int status = 200, bool length = true, QByteArray extraHeaders = {})
{
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: image/png\r\nConnection: close\r\n";
    if (length)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // The blank line that ends the headers is added here, so each line in `extraHeaders` must
    // bring its own line end. With `length` false, a caller can pass a Content-Length there that
    // doesn't match the body.
    return head + extraHeaders + "\r\n" + body;
}

// The permission bits of a file or folder, or -1 when it is missing.
int modeOf(const QString& path)
{
    struct stat status
    { };
    // The mask drops the file type bits: a regular file's 0100600 becomes 0600, so results compare
    // directly with chmod-style modes.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// A missing file and an empty one both read as an empty array. The failure rows without an old
// wallpaper compare against just that.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test gets a fresh folder and cache from init(), while the two simulators, the platform
// override and the network manager last for the whole run. Expectations are checked on the files
// on disk and on the simulator's request count as well as on what the cache answers.
class TestWallpaperCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<SimulatorFixture>();
        // A second, trusted server that is not the platform: a redirect may not lead there.
        m_elsewhere = std::make_unique<SimulatorFixture>();
        // Both simulators must be running by now, as the address needs the port and the list needs
        // their certificates.
        VantorelConfig::overrideForTesting(
            QStringLiteral("127.0.0.1:%1").arg(m_sim->port()),
            QList<QSslCertificate>{m_sim->caCertificate(), m_elsewhere->caCertificate()});
    }
    void cleanupTestCase()
    {
        m_sim.reset();
        m_elsewhere.reset();
        VantorelConfig::overrideForTesting(std::nullopt);
    }
    void init()
    {
        m_documents = std::make_unique<QTemporaryDir>();
        // The folder must exist first: its path is copied into the lambda when the cache is built.
        m_cache = std::make_unique<WallpaperCache>([path = m_documents->path()] { return givePath(path); }, m_network);
    }
    void cleanup()
    {
        // Runs after a failed test too, so a fault that was set but never used up can't answer the
        // next test's request.
        m_sim->control().clearFaults();
        // The cache goes before the folder it writes in is deleted.
        m_cache.reset();
        m_documents.reset();
    }

    void aGoodImageReplacesTheKeptOneAndIsThenServedFromTheDevice()
    {
        // The old marker names another address, so the first ensure() has to ask the server.
        const QByteArray old = keepOldWallpaper();
        const QUrl address = m_sim->url(wallpaperPath);
        const int before = requests();
        QCOMPARE(finish(m_cache->ensure(address)), std::optional<QString>(target()));
        QCOMPARE(requests(), before + 1);
        const QByteArray fetched = readAll(target());
        QVERIFY(fetched != old);
        QVERIFY(!QImage::fromData(fetched).isNull());
        QCOMPARE(readAll(file(WallpaperCache::sourceFile)), address.toString(QUrl::FullyEncoded).toUtf8());
        QVERIFY(!QFile::exists(file(WallpaperCache::partFile)));

        // The same address again: the count stays at one request and the bytes stay the same, so
        // the answer came from the disk.
        QCOMPARE(finish(m_cache->ensure(address)), std::optional<QString>(target()));
        QCOMPARE(requests(), before + 1);
        QCOMPARE(readAll(target()), fetched);
    }

    void anImageOfExactlyTheLimitIsKept()
    {
        // The upper edge of what is allowed. The size is left unsaid, so the limit has to be
        // judged by the bytes that arrive; one byte more is refused in the failure rows below.
        const QByteArray body = paddedPng(WallpaperCache::maxWallpaperBytes);
        m_sim->control().answerRaw(wallpaperPath, answer(body, 200, false));
        QCOMPARE(finish(m_cache->ensure(m_sim->url(wallpaperPath))), std::optional<QString>(target()));
        QCOMPARE(readAll(target()).size(), body.size());
    }

    // Seven bad answers, each with and without an old wallpaper, give 14 rows.
    void aDownloadThatFailsKeepsWhatWasThere_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("oldKept");
        const QByteArray tooBig = paddedPng(WallpaperCache::maxWallpaperBytes + 1);
        const QByteArray image = pngOf(Qt::magenta);
        // The target has the same path and a trusted certificate, so only the port sets it apart
        // from the platform.
        const QByteArray redirect =
            "HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:" + QByteArray::number(m_elsewhere->port())
            + wallpaperPath.toUtf8() + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        // In the row that is shorter than its said size, the header promises 100000 bytes and the
        // connection closes after a small PNG. `length` is false there so that the answer carries
        // just one Content-Length.
        const QList<std::pair<const char*, QByteArray>> answers{
            {"past the limit, its size unsaid", answer(tooBig, 200, false)},
            {"past the limit, its size said", answer(tooBig)},
            {"not an image", answer("<html>Not here</html>")},
            {"an image under an error status", answer(image, 404)},
            {"an empty body", answer({})},
            {"shorter than its said size", answer(image, 200, false, "Content-Length: 100000\r\n")},
            {"moved to another server", redirect},
        };
        for (const auto& [name, raw] : answers) {
            QTest::newRow(qPrintable(QStringLiteral("%1, with an old wallpaper").arg(QLatin1String(name))))
                << raw << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, with none").arg(QLatin1String(name)))) << raw << false;
        }
    }

    void aDownloadThatFailsKeepsWhatWasThere()
    {
        QFETCH(QByteArray, raw);
        QFETCH(bool, oldKept);
        const QByteArray old = oldKept ? keepOldWallpaper() : QByteArray();
        m_sim->control().answerRaw(wallpaperPath, raw);
        const std::optional<QString> answered = finish(m_cache->ensure(m_sim->url(wallpaperPath)));
        // A failure still answers with the old wallpaper when there is one, and with nullopt
        // otherwise.
        QCOMPARE(answered, oldKept ? std::optional<QString>(target()) : std::nullopt);
        QCOMPARE(readAll(target()), old);
        // The marker must stay in step with the image: untouched beside an old wallpaper, and not
        // created where no image was kept.
        QCOMPARE(QFile::exists(file(WallpaperCache::sourceFile)), oldKept);
        if (oldKept)
            QCOMPARE(readAll(file(WallpaperCache::sourceFile)), QByteArray("https://old.example/wallpaper.png"));
        QVERIFY(!QFile::exists(file(WallpaperCache::partFile)));
    }

    void aStalledDownloadIsGivenUpAtItsTimeLimit()
    {
        FakeClock clock;
        // The fixture's cache was built without a clock, so this test makes its own on the same
        // folder. The clock is declared first and so outlives the cache.
        WallpaperCache cache([path = m_documents->path()] { return givePath(path); }, m_network, clock);
        const QByteArray old = keepOldWallpaper();
        m_sim->control().stallReply(wallpaperPath);
        std::optional<std::optional<QString>> answered;
        auto running = ensureInto(cache, m_sim->url(wallpaperPath), answered);
        // The first half of the image is already on disk, beside the kept one.
        QTRY_VERIFY(QFileInfo(file(WallpaperCache::partFile)).size() > 0);
        // The fake clock stops one millisecond short of the limit, where the download must still
        // be running. The last millisecond then reaches the limit exactly, which pins the timeout
        // from both sides without a real wait.
        clock.advance(WallpaperCache::downloadTimeout - std::chrono::milliseconds(1));
        settle();
        QVERIFY(!answered);
        clock.advance(std::chrono::milliseconds(1));
        QTRY_VERIFY(answered);
        QCOMPARE(*answered, std::optional<QString>(target()));
        QCOMPARE(readAll(target()), old);
        QVERIFY(!QFile::exists(file(WallpaperCache::partFile)));
    }

    void anAddressOffThePlatformIsNeverAsked_data()
    {
        QTest::addColumn<QString>("address");
        // Test data functions run after initTestCase(), so the simulator's port is already known
        // here.
        const QString hostAndPath = QStringLiteral("127.0.0.1:%1%2").arg(m_sim->port()).arg(wallpaperPath);
        QTest::newRow("plain http on the platform host") << QStringLiteral("http://") + hostAndPath;
        QTest::newRow("another host on the same server")
            << QStringLiteral("https://localhost:%1%2").arg(m_sim->port()).arg(wallpaperPath);
        QTest::newRow("another port")
            << QStringLiteral("https://127.0.0.1:%1%2").arg(m_sim->port() + 1).arg(wallpaperPath);
        QTest::newRow("credentials in the address") << QStringLiteral("https://user:pass@") + hostAndPath;
        QTest::newRow("a local file") << QStringLiteral("file:///etc/passwd");
        QTest::newRow("not an address") << QStringLiteral("::not a url::");
    }

    void anAddressOffThePlatformIsNeverAsked()
    {
        QFETCH(QString, address);
        // With an old wallpaper in place, a refused address must answer with the kept file, and
        // neither its bytes nor the request count may change.
        const QByteArray old = keepOldWallpaper();
        const int before = requests();
        QCOMPARE(finish(m_cache->ensure(QUrl(address))), std::optional<QString>(target()));
        QCOMPARE(requests(), before);
        QCOMPARE(readAll(target()), old);
    }

    void aSecondCallWaitsForTheFirstAndItsImageStays()
    {
        FakeClock clock;
        WallpaperCache cache([path = m_documents->path()] { return givePath(path); }, m_network, clock);
        const QByteArray second = pngOf(Qt::blue);
        m_sim->control().stallReply(wallpaperPath);
        // The two faults are used up in the order they were set: the first request stalls, the
        // second gets the blue image.
        m_sim->control().answerRaw(wallpaperPath, answer(second));
        QUrl one = m_sim->url(wallpaperPath);
        // The queries make two different addresses, yet both count as requests for the same path,
        // which is why the total below reaches before + 2.
        one.setQuery(QStringLiteral("v=1"));
        QUrl two = m_sim->url(wallpaperPath);
        two.setQuery(QStringLiteral("v=2"));
        const int before = requests();
        std::optional<std::optional<QString>> firstAnswer;
        std::optional<std::optional<QString>> secondAnswer;
        auto first = ensureInto(cache, one, firstAnswer);
        auto later = ensureInto(cache, two, secondAnswer);
        QTRY_VERIFY(QFileInfo(file(WallpaperCache::partFile)).size() > 0);
        settle();
        // The two would share the part file: the second is not even asked yet.
        QCOMPARE(requests(), before + 1);
        QVERIFY(!secondAnswer);
        // Giving up the first download is what lets the second start. There is no old wallpaper
        // here, so the first call ends with nullopt.
        clock.advance(WallpaperCache::downloadTimeout);
        QTRY_VERIFY(secondAnswer);
        QCOMPARE(*firstAnswer, std::nullopt);
        QCOMPARE(*secondAnswer, std::optional<QString>(target()));
        QCOMPARE(requests(), before + 2);
        QCOMPARE(readAll(target()), second);
        // Image and marker must both come from the second call; a marker left with v=1 would name
        // an address whose image was never kept.
        QCOMPARE(readAll(file(WallpaperCache::sourceFile)), two.toString(QUrl::FullyEncoded).toUtf8());
    }

    // What the cache keeps tells which platform and look the user has: after a start and a
    // fetch, none of it is open to other users, whether it is new or an earlier version's.
    void theCacheIsTheOwnersAlone_data()
    {
        // The fourth pairing, no earlier cache and no fetch, is left out because it would leave no
        // files whose modes could be checked.
        QTest::addColumn<bool>("earlierCache");
        QTest::addColumn<bool>("fetch");
        QTest::newRow("a first fetch") << false << true;
        QTest::newRow("an earlier version's cache fetched again") << true << true;
        QTest::newRow("an earlier version's cache only read at start") << true << false;
    }

    void theCacheIsTheOwnersAlone()
    {
        QFETCH(bool, earlierCache);
        QFETCH(bool, fetch);
        // The mode files get unless they ask for less.
        const mode_t umaskBefore = ::umask(022);
        // The mask belongs to the whole process and a failed check returns early, so a guard puts
        // it back on every way out. Under 022 a file created with 0666 ends up as 0644, so a 0600
        // found below can't come from a strict mask in the surrounding shell.
        const auto restoreUmask = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
        const QString folder = QFileInfo(target()).path();
        if (earlierCache) {
            keepOldWallpaper();
            QFile theme(file(WallpaperCache::themeFile));
            QVERIFY(theme.open(QIODevice::WriteOnly) && theme.write("dark") == 4);
            theme.close();
            // The modes are set outright, so the earlier cache starts open to others however its
            // files were made.
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
            for (const char* name :
                 {WallpaperCache::wallpaperFile, WallpaperCache::sourceFile, WallpaperCache::themeFile})
                QVERIFY(::chmod(QFile::encodeName(file(name)).constData(), 0644) == 0);
        }
        // As a start does: the theme, then the wallpaper the sign-in page shows.
        finish(m_cache->cachedTheme());
        if (fetch) {
            QCOMPARE(finish(m_cache->ensure(m_sim->url(wallpaperPath))), std::optional<QString>(target()));
            // On a first fetch no theme file exists yet; this writes it, so that all three files
            // are there for the mode check.
            finish(m_cache->rememberTheme(VNTheme::glass));
            QCOMPARE(readAll(file(WallpaperCache::themeFile)), QByteArray("glass"));
        } else {
            // Nothing is downloaded or written by the test here, so reading alone has to tighten
            // the modes.
            QCOMPARE(finish(m_cache->cached()), std::optional<QString>(target()));
        }
        QCOMPARE(modeOf(folder), 0700);
        for (const char* name : {WallpaperCache::wallpaperFile, WallpaperCache::sourceFile, WallpaperCache::themeFile})
            QCOMPARE(modeOf(file(name)), 0600);
    }

private:
    QString file(const char* name) const
    {
        return QDir(m_documents->path())
            .filePath(QString::fromLatin1(WallpaperCache::folderName) + u'/' + QString::fromLatin1(name));
    }
    QString target() const { return file(WallpaperCache::wallpaperFile); }
    int requests() { return m_sim->control().requestCount(wallpaperPath); }

    /// A wallpaper from an earlier download; gives its bytes.
    QByteArray keepOldWallpaper()
    {
        // The temporary folder starts empty, so the cache's own folder has to be made before files
        // can be put in it.
        QDir().mkpath(QFileInfo(target()).path());
        const QByteArray bytes = pngOf(Qt::yellow);
        QFile image(target());
        // The test macros fail by returning without a value, which doesn't fit a function that
        // gives back bytes, so a failed write stops the whole run instead.
        if (!image.open(QIODevice::WriteOnly) || image.write(bytes) != bytes.size())
            qFatal("cannot write the old wallpaper");
        image.close();
        QFile marker(file(WallpaperCache::sourceFile));
        // No test asks for this address, so ensure() can't take the old image for the one it was
        // asked to get.
        if (!marker.open(QIODevice::WriteOnly) || marker.write("https://old.example/wallpaper.png") < 0)
            qFatal("cannot write the old marker");
        return bytes;
    }

    std::unique_ptr<SimulatorFixture> m_sim;
    std::unique_ptr<SimulatorFixture> m_elsewhere;
    // Declared before the cache, which uses it, and therefore destroyed after it.
    QNetworkAccessManager m_network;
    std::unique_ptr<QTemporaryDir> m_documents;
    std::unique_ptr<WallpaperCache> m_cache;
};

// Gives an event loop without a display; QImage and the sockets need no more than that.
QTEST_GUILESS_MAIN(TestWallpaperCache)
#include "tst_wallpaper_cache.moc"
