#pragma once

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

} // namespace vantorel::sim
