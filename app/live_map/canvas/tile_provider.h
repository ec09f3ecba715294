#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include <atomic>
#include <functional>
#include <memory>

namespace vantorel {

/// One tile of a tiled layer: column, row and the tile zoom.
struct TileCoordinates
{
    int x = 0;
    int y = 0;
    int z = 0;
    bool operator==(const TileCoordinates&) const = default;
};

inline size_t qHash(const TileCoordinates& tile, size_t seed = 0)
{
    return qHashMulti(seed, tile.x, tile.y, tile.z);
}

/// What a tile layer tells its provider besides the tile: the address template and its values.
struct TileLayerOptions
{
    /// "{z}", "{x}" and "{y}" are the tile, "{r}" the high-density suffix (always empty here),
    /// any other "{name}" a value of `templateValues`.
    QString urlTemplate;
    int tileSize = 256;
    QHash<QString, QString> templateValues;
};

/// Set by a tile layer when it no longer wants a tile it asked for.
class TileCancel
{
public:
    void cancel() { m_cancelled = true; }
    bool cancelled() const { return m_cancelled; }

private:
    std::atomic<bool> m_cancelled = false;
};

/// The image of one tile as a provider hands it out: the key under which a layer keeps the
/// decoded image (two sources with one key are one image), and how to get its encoded bytes.
struct TileImageSource
{
    QString key;
    std::function<QCoro::Task<QByteArray>()> load;
};

/// Where a tile layer gets its images. A layer disposes the provider it was given when the layer
/// goes away.
class TileProvider
{
public:
    explicit TileProvider(QHash<QString, QString> headers = {})
        : m_headers(std::move(headers))
    { }
    virtual ~TileProvider() = default;

    TileProvider(const TileProvider&) = delete;
    TileProvider& operator=(const TileProvider&) = delete;

    /// HTTP headers sent with every tile request.
    const QHash<QString, QString>& headers() const { return m_headers; }

    virtual TileImageSource image(const TileCoordinates& tile, const TileLayerOptions& options) = 0;
    /// Whether imageWithCancelLoading() can stop a load that is no longer wanted.
    virtual bool supportsCancelLoading() const { return false; }
    virtual TileImageSource imageWithCancelLoading(const TileCoordinates& tile, const TileLayerOptions& options,
                                                   std::shared_ptr<TileCancel> cancel);
    virtual void dispose() { }

    /// The address of `tile` by the template rules of `options`.
    static QString tileUrl(const TileCoordinates& tile, const TileLayerOptions& options);

private:
    QHash<QString, QString> m_headers;
};

/// Hands tile loading to another provider unchanged and ignores dispose, so that the provider it
/// wraps (and its HTTP client) lives as long as whoever made it, not as long as one layer.
class RetainedTileProvider final : public TileProvider
{
public:
    /// `inner` must outlive this wrapper.
    explicit RetainedTileProvider(TileProvider& inner)
        : TileProvider(inner.headers())
        , m_inner(inner)
    { }

    TileImageSource image(const TileCoordinates& tile, const TileLayerOptions& options) override
    {
        return m_inner.image(tile, options);
    }
    bool supportsCancelLoading() const override { return m_inner.supportsCancelLoading(); }
    TileImageSource imageWithCancelLoading(const TileCoordinates& tile, const TileLayerOptions& options,
                                           std::shared_ptr<TileCancel> cancel) override
    {
        return m_inner.imageWithCancelLoading(tile, options, std::move(cancel));
    }
    void dispose() override { }

private:
    TileProvider& m_inner;
};

} // namespace vantorel
