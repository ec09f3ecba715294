#pragma once

#include "engine/binary_messenger.h"
#include "engine/engine_export.h"

#include <QObject>

#include <memory>

namespace vantorel::engine {

/// The messenger between the host and the app inside one process: two ends, where a
/// message sent on one end reaches the handler of its channel on the other end. Delivery
/// and replies go through the event loop; a channel without a handler gets an empty
/// reply, and so does a message whose handler drops its reply without answering.
/// Messages still queued when the messenger goes away are dropped.
class VANTOREL_ENGINE_EXPORT InProcessMessenger : public QObject
{
    Q_OBJECT

public:
    explicit InProcessMessenger(QObject* parent = nullptr);
    ~InProcessMessenger() override;

    BinaryMessenger& hostEnd();
    BinaryMessenger& appEnd();

private:
    class End;
    std::unique_ptr<End> m_hostEnd;
    std::unique_ptr<End> m_appEnd;
};

} // namespace vantorel::engine
