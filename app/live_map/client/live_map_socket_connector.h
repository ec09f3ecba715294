#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <utility>

namespace vantorel {

class LiveMapSocket;

/// Opens a live socket to a URL with handshake headers; completes once the handshake is done
/// and throws LiveSocketConnectError when it cannot.
using SocketConnector = std::function<QCoro::Task<std::unique_ptr<LiveMapSocket>>(
    QUrl url, QList<std::pair<QByteArray, QByteArray>> headers)>;

} // namespace vantorel
