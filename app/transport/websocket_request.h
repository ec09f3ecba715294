#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <utility>

namespace vantorel {

/// The opening request of a WebSocket carrying `headers` on its handshake. QWebSocket sends the
/// origin it was made with and no "Origin" header of a request, so that one is handed back in
/// `origin` instead.
inline QNetworkRequest webSocketRequest(const QUrl& url, const QList<std::pair<QByteArray, QByteArray>>& headers,
                                        QString& origin)
{
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers) {
        if (name.compare("origin", Qt::CaseInsensitive) == 0)
            origin = QString::fromUtf8(value);
        else
            request.setRawHeader(name, value);
    }
    return request;
}

} // namespace vantorel
