#include "live_map/canvas/map_tile_client.h"

#include "config.h"
#include "transport/reply_abort.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>

#include <QCoro/QCoroNetworkReply>

namespace vantorel {

namespace {

// A whole answer: no error, or for a status of 400 and up only the error that mirrors it
// (not one of the transfer, such as a broken connection or an abort).
bool isWholeAnswer(const QVariant& status, QNetworkReply::NetworkError error)
{
    if (!status.isValid())
        return false;
    return error == QNetworkReply::NoError
        || (status.toInt() >= 400 && error > QNetworkReply::UnknownNetworkError);
}

} // namespace

MapTileClient::MapTileClient(QNetworkAccessManager& network, FailureHandler onFailure)
    : m_network(&network)
    , m_onFailure(std::move(onFailure))
{ }

MapTileClient::~MapTileClient()
{
    close();
}

QCoro::Task<TileHttpClient::Reply> MapTileClient::get(QUrl url, QHash<QString, QString> headers)
{
    if (m_closed || !m_network)
        throw TileLoadError(QStringLiteral("Tile client closed"), true);
    QNetworkRequest request(url);
    request.setSslConfiguration(VantorelConfig::sslConfiguration());
    for (auto header = headers.cbegin(); header != headers.cend(); ++header)
        request.setRawHeader(header.key().toUtf8(), header.value().toUtf8());
    QNetworkReply* reply = m_network->get(request);
    reply->setParent(&m_requests);
    // close() may delete the reply once this has let go of it.
    const auto release = qScopeGuard([guarded = QPointer<QNetworkReply>(reply)] {
        if (guarded)
            guarded->deleteLater();
    });
    co_await reply;

    // An abort or a broken transfer fails even after the head came: its body is not the tile.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!isWholeAnswer(status, reply->error())) {
        const bool aborted = reply->error() == QNetworkReply::OperationCanceledError;
        const QString message = reply->errorString();
        if (!aborted && m_onFailure)
            m_onFailure(message);
        throw TileLoadError(message, aborted);
    }
    Reply result{status.toInt(), reply->readAll()};
    if (result.status >= 400 && m_onFailure)
        m_onFailure(QStringLiteral("Tile HTTP %1").arg(result.status));
    co_return result;
}

void MapTileClient::close()
{
    m_closed = true;
    // An abort finishes its get() at once, which lets go of the reply, so the reply goes with
    // its abort. One that no longer runs, or whose error has come in with its finish on the way,
    // is left to get(): that also covers a close() from inside a reply's finish, the only signal
    // of a tile reply anyone waits on.
    const QList<QNetworkReply*> replies = m_requests.findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
    const QList<QPointer<QNetworkReply>> guarded(replies.cbegin(), replies.cend());
    for (const QPointer<QNetworkReply>& reply : guarded) {
        if (isAbortable(reply))
            endReply(reply);
    }
}

} // namespace vantorel
