/*
 * Reads the session once and reports the outcome as a value, so the caller needs no try block for
 * a failed read or a changed account.
 */
#include "live_map/activity/embedded_session_check.h"

#include "live_map/client/live_map_api.h"

namespace vantorel {

QCoro::Task<EmbeddedSessionCheck> checkEmbeddedSession(QPointer<LiveMapApi> api, std::optional<QString> expected,
                                                        std::function<bool()> stale, QString accountChanged)
{
    EmbeddedSessionCheck check;
    try {
        auto reading = api->readSession();
        const QString session = co_await reading;
        if (stale()) {
            check.stale = true;
            co_return check;
        }
        if (session != expected)
            throw LiveMapException(accountChanged);
        check.verified = true;
        co_return check;
    } catch (const LiveMapException& error) {
        check.failure = error;
    } catch (...) {
    }
    // A read that threw never reached the question above; an unknown exception leaves `failure`
    // empty and `verified` false.
    check.stale = stale();
    co_return check;
}

} // namespace vantorel
