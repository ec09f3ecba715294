#pragma once

#include "engine/engine_export.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace vantorel::engine {

/// The answer to one message. An empty reply means that nobody serves the channel.
using BinaryReply = std::function<void(const QByteArray& reply)>;
/// Serves one channel: gets each message and answers it once through the reply.
using BinaryMessageHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;

/// Carries binary messages on named channels between the app and its host. Everything
/// runs on the UI thread; handlers and replies are called from the event loop, never
/// from inside send().
class VANTOREL_ENGINE_EXPORT BinaryMessenger
{
public:
    virtual ~BinaryMessenger();

    /// Sends `message` on `channel`; `reply` (may be empty) gets the answer later.
    virtual void send(const QString& channel, const QByteArray& message, BinaryReply reply) = 0;
    /// Serves `channel` with `handler`; an empty handler stops serving it.
    virtual void setMessageHandler(const QString& channel, BinaryMessageHandler handler) = 0;
};

/// The messenger that channels opened without one use; set by the entry point. With none
/// set, every call on such a channel fails as not implemented.
VANTOREL_ENGINE_EXPORT void setDefaultMessenger(BinaryMessenger* messenger);
VANTOREL_ENGINE_EXPORT BinaryMessenger* defaultMessenger();

} // namespace vantorel::engine
