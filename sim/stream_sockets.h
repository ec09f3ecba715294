#pragma once

#include <QList>
#include <QObject>
#include <QWebSocket>

#include <algorithm>
#include <memory>

namespace vantorel::sim {

/// Takes `socket` out of `streams` (each holding its socket in `socket`) and lets it go once its
/// own signals are done; `owner`'s connections to it end at once.
template <typename Streams>
void releaseStreamSocket(Streams& streams, QWebSocket* socket, QObject* owner)
{
    auto it = std::find_if(streams.begin(), streams.end(), [socket](const auto& s) { return s->socket.get() == socket; });
    if (it == streams.end())
        return;
    auto gone = std::move(*it);
    streams.erase(it);
    gone->socket->disconnect(owner);
    gone->socket.release()->deleteLater();
}

/// The sockets of `streams` (each holding its socket in `socket`) whose stream `keep` takes, gathered
/// first: closing one changes `streams`.
template <typename Streams, typename Keep>
QList<QWebSocket*> streamSocketsWhere(const Streams& streams, Keep keep)
{
    QList<QWebSocket*> sockets;
    for (const auto& s : streams)
        if (keep(*s))
            sockets.append(s->socket.get());
    return sockets;
}

} // namespace vantorel::sim
