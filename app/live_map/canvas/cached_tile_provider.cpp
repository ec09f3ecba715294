/*
 * Serves map tiles from a disk cache placed in front of an HTTP client. loadTileBytes tries a
 * fresh cached file, then the network, then a cached file of whatever age, and rethrows the fetch
 * failure when nothing is left. A fetched body is stored in the background by writeCacheFile,
 * which also starts a trim of the folder once enough writes have succeeded. The coroutines hold
 * State through a shared_ptr, so a load or write under way can finish after the provider is gone.
 * Pool jobs work on captured copies and never touch State, which is why its counters and flags
 * carry no lock.
 */
#include "live_map/canvas/cached_tile_provider.h"

#include "core/clock.h"
#include "core/digest.h"
#include "core/pool_task.h"
#include "live_map/canvas/map_tile_client.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QUrl>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vantorel {

struct DiskCachedTileProvider::State
{
    QHash<QString, QString> headers;
    std::shared_ptr<TileHttpClient> client;
    std::unique_ptr<QNetworkAccessManager> ownNetwork;
    bool ownsClient = false;
    Clock* clock = nullptr;
    CacheRoot cacheRoot;
    // Empty until the first load asks for the folder; from then on it holds the one shared answer,
    // even when that answer is "no folder".
    std::optional<QFuture<std::optional<QString>>> folder;
    // Only successful writes count here, and they go on counting while a trim runs.
    int writesSinceTrim = 0;
    bool trimming = false;
    int writesFinished = 0;
    int trimsStarted = 0;
};

namespace {

struct FileFacts
{
    qint64 modifiedMicroseconds = 0;
    qint64 size = 0;
};

// lstat describes a link itself and not its target, so with regularOnly a link at the path yields
// no facts.
std::optional<FileFacts> factsOf(const QString& path, bool regularOnly)
{
    struct stat facts
    { };
    if (::lstat(QFile::encodeName(path).constData(), &facts) != 0)
        return std::nullopt;
    if (regularOnly && !S_ISREG(facts.st_mode))
        return std::nullopt;
    // Nanoseconds are cut down to whole microseconds: 5 s and 250,000,999 ns become 5,250,000.
    return FileFacts{qint64(facts.st_mtim.tv_sec) * 1'000'000 + facts.st_mtim.tv_nsec / 1000, qint64(facts.st_size)};
}

std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll has no failure result of its own; the error state tells a broken read from a file
    // that is short or empty.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// The bytes of a cached tile written at most maxAge ago, when it has any.
std::optional<QByteArray> readFresh(const QString& path, qint64 nowMicroseconds)
{
    const std::optional<FileFacts> facts = factsOf(path, true);
    // The comparison is strict, so a tile exactly 7 days old still passes, as does one dated in
    // the future, whose age is negative.
    if (!facts || nowMicroseconds - facts->modifiedMicroseconds > DiskCachedTileProvider::maxAgeMicroseconds
        || facts->size <= 0)
        return std::nullopt;
    return readWhole(path);
}

std::optional<QByteArray> readAnyAge(const QString& path)
{
    std::optional<QByteArray> bytes = readWhole(path);
    // An empty file counts as no copy, so the caller reports the fetch failure instead of handing
    // out zero bytes.
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    return bytes;
}

bool writeReplacing(const QString& path, const QByteArray& bytes, qint64 nowMicroseconds)
{
    // The temporary file sits beside the target, which keeps the rename within one folder. Its
    // name ends in ".tmp", so a trim neither counts nor deletes it while it is being written.
    const QString temporary = path + u'.' + QString::number(nowMicroseconds) + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    // rename(2) replaces the target in one step; QFile::rename would refuse an existing one.
    if (!written || ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

// Sums the tiles first and deletes only above maxBytes. Seven tiles of 10,000,000 bytes make
// 70,000,000, over the 67,108,864 limit; removing the two oldest leaves 50,000,000, below the
// target of 53,687,091, and the loop stops. The gap between limit and target keeps the next few
// writes from forcing another round of deletions.
void trimFolder(const QString& folder)
{
    struct Entry
    {
        QString path;
        FileFacts facts;
    };
    std::vector<Entry> entries;
    qint64 total = 0;
    DIR* listing = ::opendir(QFile::encodeName(folder).constData());
    if (!listing)
        return;
    while (const dirent* entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!name.endsWith(QStringLiteral(".tile")))
            continue;
        const QString path = folder + u'/' + name;
        const std::optional<FileFacts> facts = factsOf(path, true);
        if (!facts)
            continue;
        entries.push_back({path, *facts});
        total += facts->size;
    }
    ::closedir(listing);
    if (total <= DiskCachedTileProvider::maxBytes)
        return;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.facts.modifiedMicroseconds < b.facts.modifiedMicroseconds;
    });
    for (const Entry& entry : entries) {
        if (total <= DiskCachedTileProvider::trimTargetBytes)
            break;
        // A file that cannot be deleted stays in the total, so the loop moves on to the next
        // oldest to reach the target.
        if (::unlink(QFile::encodeName(entry.path).constData()) == 0)
            total -= entry.facts.size;
    }
}

// Scaled to the unit of FileFacts and maxAgeMicroseconds; the precision remains one millisecond.
qint64 nowMicroseconds(const Clock& clock)
{
    return clock.nowMs() * 1000;
}

} // namespace

DiskCachedTileProvider::DiskCachedTileProvider(QHash<QString, QString> headers, std::shared_ptr<TileHttpClient> client,
                                               Clock& clock, CacheRoot cacheRoot)
    : TileProvider(headers)
    , m_state(std::make_shared<State>())
{
    m_state->headers = std::move(headers);
    m_state->clock = &clock;
    m_state->cacheRoot = cacheRoot ? std::move(cacheRoot) : CacheRoot(&DiskCachedTileProvider::userCacheRoot);
    if (client) {
        m_state->client = std::move(client);
    } else {
        // The client receives the manager by reference, so State keeps both. An injected client
        // leaves ownsClient false, and dispose then does not close it.
        m_state->ownNetwork = std::make_unique<QNetworkAccessManager>();
        m_state->client = std::make_shared<MapTileClient>(*m_state->ownNetwork);
        m_state->ownsClient = true;
    }
}

DiskCachedTileProvider::~DiskCachedTileProvider() = default;

// Nothing is loaded here: the returned function starts the load when called. It holds a plain
// pointer to the provider, which must still exist at that moment.
TileImageSource DiskCachedTileProvider::image(const TileCoordinates& tile, const TileLayerOptions& options)
{
    QString url = tileUrl(tile, options);
    return {url, [this, url] { return loadTileBytes(url); }};
}

void DiskCachedTileProvider::dispose()
{
    if (m_state->ownsClient)
        m_state->client->close();
}

// Addresses differing only in query or fragment share one file: "2.png?v=1" and "2.png?v=2" have
// the same key. Text that strict parsing rejects is hashed whole, query included. A change to the
// hashed text makes existing cache files unreachable under their old names.
QString DiskCachedTileProvider::cacheKeyForUrl(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return sha256Hex(QStringView(url));
    QUrl bare = parsed;
    bare.setQuery(QStringLiteral(""));
    bare.setFragment(QStringLiteral(""));
    // An empty query and fragment keep their markers, so "?" and "#" end every key text.
    return sha256Hex(QStringView(bare.toString(QUrl::FullyEncoded)));
}

std::optional<QString> DiskCachedTileProvider::userCacheRoot()
{
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (root.isEmpty())
        return std::nullopt;
    return root;
}

std::optional<QString> DiskCachedTileProvider::resolveCacheFolder(const QString& root)
{
    if (root.isEmpty() || !QDir().mkpath(root))
        return std::nullopt;
    const QString folder = QDir(root).filePath(folderName);
    const QByteArray native = QFile::encodeName(folder);
    // An existing entry is accepted for now; the lstat below decides whether it may be used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    // Checked after making it, so a link put in its place meanwhile is refused as well.
    struct stat facts
    { };
    if (::lstat(native.constData(), &facts) != 0 || !S_ISDIR(facts.st_mode) || facts.st_uid != ::geteuid())
        return std::nullopt;
    // Mode 0755 has 055 left under the mask and is tightened to 0700; a folder already at 0700
    // skips the call.
    if ((facts.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return std::nullopt;
    return folder;
}

// The future is stored before the first suspension, so loads that arrive while the folder is being
// resolved wait for the same job instead of starting their own.
QCoro::Task<std::optional<QString>> DiskCachedTileProvider::cacheFolder()
{
    std::shared_ptr<State> state = m_state;
    if (!state->folder) {
        const std::optional<QString> root = state->cacheRoot();
        state->folder = onPool<std::optional<QString>>([root]() -> std::optional<QString> {
            if (!root)
                return std::nullopt;
            return resolveCacheFolder(*root);
        });
    }
    QFuture<std::optional<QString>> folder = *state->folder;
    co_return co_await folder;
}

QCoro::Task<QByteArray> DiskCachedTileProvider::loadTileBytes(QString url)
{
    // After the first suspension only this copy and local values are used, not the provider
    // itself.
    std::shared_ptr<State> state = m_state;
    const QString key = cacheKeyForUrl(url);
    auto resolving = cacheFolder();
    const std::optional<QString> folder = co_await resolving;
    const std::optional<QString> file =
        folder ? std::optional(*folder + u'/' + key + QStringLiteral(".tile")) : std::nullopt;
    if (file) {
        const qint64 now = nowMicroseconds(*state->clock);
        const QString path = *file;
        QFuture<std::optional<QByteArray>> reading =
            onPool<std::optional<QByteArray>>([path, now] { return readFresh(path, now); });
        const std::optional<QByteArray> fresh = co_await reading;
        if (fresh)
            co_return *fresh;
    }

    // C++ does not allow co_await inside a catch handler, so the exception is kept here and the
    // old copy is looked up after the handler ends.
    std::exception_ptr failure;
    try {
        auto request = state->client->get(QUrl(url), state->headers);
        const TileHttpClient::Reply reply = co_await request;
        // Throwing inside the try sends a bad status down the same path as a failed request: a 404
        // also falls back to an old copy.
        if (reply.status < 200 || reply.status >= 300)
            throw TileLoadError(QStringLiteral("Tile HTTP %1").arg(reply.status));
        // The write is not awaited, so the tile does not wait for the disk. An empty body is
        // returned but never stored.
        if (file && !reply.body.isEmpty())
            writeCacheFile(state, *file, *folder, reply.body);
        co_return reply.body;
    } catch (...) {
        failure = std::current_exception();
    }
    if (file) {
        const QString path = *file;
        QFuture<std::optional<QByteArray>> reading =
            onPool<std::optional<QByteArray>>([path] { return readAnyAge(path); });
        const std::optional<QByteArray> stale = co_await reading;
        if (stale)
            co_return *stale;
    }
    std::rethrow_exception(failure);
}

// Parameters are taken by value because the calling coroutine may have ended before the write
// does.
QCoro::Task<> DiskCachedTileProvider::writeCacheFile(std::shared_ptr<State> state, QString file, QString folder,
                                                     QByteArray bytes)
{
    const qint64 now = nowMicroseconds(*state->clock);
    QFuture<bool> written = onPool<bool>([file, bytes, now] { return writeReplacing(file, bytes, now); });
    const bool done = co_await written;
    ++state->writesFinished;
    if (!done)
        co_return;
    // The increment comes first, so it happens even during a trim. If the 64th write lands while
    // one runs, the count stays and the first write after it, say the 70th, starts the next.
    if (++state->writesSinceTrim >= writesPerTrim && !state->trimming) {
        state->writesSinceTrim = 0;
        trim(state, folder);
    }
}

QCoro::Task<> DiskCachedTileProvider::trimCache(QString folder)
{
    return trim(m_state, std::move(folder));
}

QCoro::Task<> DiskCachedTileProvider::trim(std::shared_ptr<State> state, QString folder)
{
    if (state->trimming)
        co_return;
    // Set before the first suspension, so a second call finds it and returns without counting as a
    // started trim.
    state->trimming = true;
    ++state->trimsStarted;
    QFuture<bool> done = onPool<bool>([folder] {
        trimFolder(folder);
        return true;
    });
    // A failure is swallowed so that the flag below is cleared again; left set, it would block
    // every later trim.
    try {
        co_await done;
    } catch (...) {
    }
    state->trimming = false;
}

int DiskCachedTileProvider::writesSinceTrim() const
{
    return m_state->writesSinceTrim;
}

bool DiskCachedTileProvider::trimming() const
{
    return m_state->trimming;
}

int DiskCachedTileProvider::writesFinished() const
{
    return m_state->writesFinished;
}

int DiskCachedTileProvider::trimsStarted() const
{
    return m_state->trimsStarted;
}

} // namespace vantorel
