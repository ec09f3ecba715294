#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <stdexcept>

class QNetworkAccessManager;

namespace vantorel {

/// A tile that could not be loaded, with its developer-facing message ("Tile HTTP 500").
class TileLoadError : public std::runtime_error
{
public:
    explicit TileLoadError(const QString& message, bool aborted = false)
        : std::runtime_error(message.toStdString())
        , m_aborted(aborted)
    { }
    bool aborted() const { return m_aborted; }

private:
    bool m_aborted;
};

/// The HTTP client of tile loading: a GET that gives the status and body of any answer, and
/// throws TileLoadError when no whole answer came (none at all, or one cut short or aborted).
class TileHttpClient
{
public:
    struct Reply
    {
        int status = 0;
        QByteArray body;
    };

    virtual ~TileHttpClient() = default;
    virtual QCoro::Task<Reply> get(QUrl url, QHash<QString, QString> headers) = 0;
    virtual void close() { }
};

/// Tile requests over the app's network manager with the app's trusted certificates; an answer
/// of 400 and up and every failure but an abort are also told to `onFailure` (the map's notice).
class MapTileClient final : public TileHttpClient
{
public:
    using FailureHandler = std::function<void(const QString& message)>;

    explicit MapTileClient(QNetworkAccessManager& network, FailureHandler onFailure = {});
    ~MapTileClient() override;

    QCoro::Task<Reply> get(QUrl url, QHash<QString, QString> headers) override;
    /// Aborts the requests in flight; later requests fail at once.
    void close() override;

private:
    QPointer<QNetworkAccessManager> m_network;
    FailureHandler m_onFailure;
    QObject m_requests; // parent of the replies in flight
    bool m_closed = false;
};

} // namespace vantorel
