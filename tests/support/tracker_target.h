#pragma once

#include "ruptela/ruptela_session.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace vantorel::testing {

/// A readable tracker of owner "owner-1": asset 12, "Prime mover 12".
inline RuptelaTarget primeMoverTracker()
{
    RuptelaTarget target;
    target.ownerKey = QStringLiteral("owner-1");
    target.assetId = QStringLiteral("12");
    target.assetName = QStringLiteral("Prime mover 12");
    target.imei = QStringLiteral("356307042441013");
    target.canRead = true;
    return target;
}

/// What a recording bridge was asked, and the state it answers (none: not implemented).
struct TrackerBridgeLog
{
    QStringList calls;
    std::optional<engine::EncodableValue> state;
};

/// A tracker bridge that records each call ("getState", "disconnect " and the session id).
class RecordingTrackerBridge final : public RuptelaTransport
{
public:
    explicit RecordingTrackerBridge(std::shared_ptr<TrackerBridgeLog> log)
        : m_log(std::move(log))
    { }

    QCoro::Task<> disconnect(QString sessionId) override
    {
        m_log->calls.append(QStringLiteral("disconnect ") + sessionId);
        co_return;
    }
    QCoro::Task<engine::EncodableValue> getState() override
    {
        m_log->calls.append(QStringLiteral("getState"));
        if (!m_log->state)
            throw std::runtime_error("not implemented");
        // A copy: QCoro moves from a non-const lvalue handed to co_return.
        engine::EncodableValue answer = *m_log->state;
        co_return answer;
    }

private:
    std::shared_ptr<TrackerBridgeLog> m_log;
};

/// The native state of session `sessionId` connected to the prime mover's tracker.
inline engine::EncodableValue primeMoverConnected(const QString& sessionId)
{
    using engine::EncodableValue;
    return EncodableValue(engine::EncodableMap{{EncodableValue("state"), EncodableValue("connected")},
                                               {EncodableValue("sessionId"), EncodableValue(sessionId)},
                                               {EncodableValue("imei"), EncodableValue(primeMoverTracker().imei)}});
}

} // namespace vantorel::testing
