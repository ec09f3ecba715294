#pragma once

#include "core/json.h"
#include "live_map/client/live_map_socket_connector.h"
#include "live_map/client/live_map_update.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <variant>

class QWebSocket;

namespace vantorel {

/// An open live connection of the platform whose frames are JSON objects. Frames arrive in
/// order as messageReceived(), or as fleetMessageReceived() once the owner asked for fleet
/// messages; a frame that is not a JSON object arrives as messageError() (the stream goes on);
/// ended() comes once, after the frames, when the connection has closed. The owner closes it.
/// A real connection reads its frames off the UI thread.
class LiveMapSocket : public QObject
{
    Q_OBJECT

public:
    /// How frames are read: as JSON, or as fleet stream messages ready to merge.
    enum class Frames {
        json,
        fleet
    };

    using QObject::QObject;

    bool isEnded() const { return m_ended; }
    /// Closes normally (no close code of its own); completes once the close has been sent.
    virtual QCoro::Task<> close() = 0;

    Frames frames() const { return m_frames; }
    /// Frames read from now on are read this way.
    void setFrames(Frames frames) { m_frames = frames; }
    /// Fleet frames read from now on are read against `index` (see LiveFleetMessage::read).
    void setFleetIndex(std::shared_ptr<const LiveFleetIndex> index) { m_fleetIndex = std::move(index); }
    const std::shared_ptr<const LiveFleetIndex>& fleetIndex() const { return m_fleetIndex; }

    /// One frame read: a message of either kind, or the error that stands for it.
    using ReadFrame = std::variant<Json, LiveFleetMessage, QString>;
    /// Reads one frame's UTF-8 text; safe on any thread.
    static ReadFrame readFrame(const QByteArray& utf8, Frames frames,
                               std::shared_ptr<const LiveFleetIndex> index = nullptr);

signals:
    void messageReceived(const vantorel::Json& message);
    void fleetMessageReceived(const vantorel::LiveFleetMessage& message);
    void messageError(const QString& error);
    void ended();

protected:
    /// Reads and delivers one frame's text now: an object as a message, anything else as an error.
    void deliverFrame(const QByteArray& utf8);
    /// Delivers a message as if a frame had carried it.
    void deliverMessage(Json message);
    void deliverRead(ReadFrame frame);
    void markEnded();

private:
    bool m_ended = false;
    Frames m_frames = Frames::json;
    std::shared_ptr<const LiveFleetIndex> m_fleetIndex;
};

/// Closes `socket` and lets it go from the event loop: a socket often ends inside one of its
/// own signals, where destroying it at once would pull it from under that signal.
QCoro::Task<> closeAndRelease(std::unique_ptr<LiveMapSocket> socket);

/// A connector that could not open a socket, and why.
class LiveSocketConnectError : public std::runtime_error
{
public:
    enum class Kind {
        socket,    ///< the connection was refused, reset or unreachable
        websocket, ///< the platform refused or broke the upgrade
    };

    LiveSocketConnectError(Kind kind, const QString& detail);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

/// The connector over QWebSocket, trusting what `ssl` trusts.
SocketConnector nativeSocketConnector(QSslConfiguration ssl);

} // namespace vantorel
