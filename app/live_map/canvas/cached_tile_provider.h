#pragma once

#include "live_map/canvas/tile_provider.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class Clock;
class TileHttpClient;

/// Tiles over HTTP with their bytes kept in a disk cache: a tile written in the last 7 days is
/// served from disk, an older one fetched again, and when a fetch fails any cached copy is served
/// however old. After every 64 writes the cache is trimmed to 80 % of 64 MiB, oldest first.
///
/// The cache folder is "vantorel_map_tiles" in the per-user cache directory, made readable by its
/// owner alone; a folder that is a link or belongs to another user is refused, and the provider
/// then works without a disk cache. File work runs on the thread pool; the rest on the UI thread.
class DiskCachedTileProvider final : public TileProvider
{
public:
    static constexpr qint64 maxBytes = 67'108'864;
    static constexpr qint64 trimTargetBytes = 53'687'091; // 80 % of maxBytes, rounded
    static constexpr qint64 maxAgeMicroseconds = 604'800'000'000;
    static constexpr int writesPerTrim = 64;
    static inline const QString folderName = QStringLiteral("vantorel_map_tiles");

    /// Where the cache folder goes; none when there is no such directory.
    using CacheRoot = std::function<std::optional<QString>()>;

    /// `client` (may be null: then one over the app's network is made and closed on dispose)
    /// and `clock` must outlive the provider. `cacheRoot` defaults to the user's cache directory.
    DiskCachedTileProvider(QHash<QString, QString> headers, std::shared_ptr<TileHttpClient> client, Clock& clock,
                           CacheRoot cacheRoot = {});
    ~DiskCachedTileProvider() override;

    TileImageSource image(const TileCoordinates& tile, const TileLayerOptions& options) override;
    void dispose() override;

    /// The file name stem of a tile address: SHA-256 of the address without query and fragment.
    static QString cacheKeyForUrl(const QString& url);
    /// The cache folder under `root`, made when missing; none when it is a link, not a folder,
    /// another user's, or cannot be made private.
    static std::optional<QString> resolveCacheFolder(const QString& root);
    /// The user's cache directory, the default root.
    static std::optional<QString> userCacheRoot();

    QCoro::Task<QByteArray> loadTileBytes(QString url);
    /// The cache folder, resolved once for this provider's life.
    QCoro::Task<std::optional<QString>> cacheFolder();
    /// Deletes the oldest ".tile" files of `folder` while it holds more than maxBytes, down to
    /// trimTargetBytes; does nothing while a trim runs.
    QCoro::Task<> trimCache(QString folder);

    int writesSinceTrim() const;
    bool trimming() const;
    /// Cache writes finished so far (written or failed), for tests that wait for one.
    int writesFinished() const;
    int trimsStarted() const;

private:
    struct State;

    static QCoro::Task<> writeCacheFile(std::shared_ptr<State> state, QString file, QString folder, QByteArray bytes);
    static QCoro::Task<> trim(std::shared_ptr<State> state, QString folder);

    std::shared_ptr<State> m_state;
};

} // namespace vantorel
