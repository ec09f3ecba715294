#pragma once

#include "live_map/client/live_map_api.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

/// The session guard of one native workspace tab (a live map, a history, asset control,
/// maintenance): reads the signed-in session, refuses values unusable in a cookie header,
/// checks that the tab is still current, and pins the first value it accepted, so that a
/// later change of session is reported as a change of account.
///
/// Made shared: reader() hands the workspace's LiveMapApi a reader that keeps it alive.
class NativeHistorySession : public std::enable_shared_from_this<NativeHistorySession>
{
public:
    /// The current session cookie value, or none.
    using SessionSource = std::function<QCoro::Task<std::optional<QString>>()>;
    /// Whether the tab may still use the session (asked before and after every wait).
    using IsCurrent = std::function<bool()>;

    static std::shared_ptr<NativeHistorySession> create(SessionSource sessionSource, IsCurrent isCurrent);

    /// The session value, or a LiveMapException ("Your account changed. Reopen this history
    /// tab.", "Sign in again to open location history.", "Invalid history session.").
    QCoro::Task<QString> read();
    /// read() as a LiveMapApi session reader.
    LiveMapApi::SessionReader reader();
    std::optional<QString> pinnedSession() const { return m_pinned; }

private:
    NativeHistorySession(SessionSource sessionSource, IsCurrent isCurrent);
    void checkCurrent() const;

    SessionSource m_source;
    IsCurrent m_isCurrent;
    std::optional<QString> m_pinned;
};

} // namespace vantorel
