#pragma once

#include "live_map/client/live_map_exception.h"

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

class LiveMapApi;

/// What an embedded panel found on coming back into view: its answer is stale, the sign-in is
/// the one it loaded under, or the failure to show (none when it has no sentence of its own).
struct EmbeddedSessionCheck
{
    bool stale = false;
    bool verified = false;
    std::optional<LiveMapException> failure;
};

/// Reads the client's session again and compares it with the one the kept answer was loaded
/// under; another account fails with `accountChanged`. `stale` is asked after the wait.
QCoro::Task<EmbeddedSessionCheck> checkEmbeddedSession(QPointer<LiveMapApi> api, std::optional<QString> expected,
                                                        std::function<bool()> stale, QString accountChanged);

} // namespace vantorel
