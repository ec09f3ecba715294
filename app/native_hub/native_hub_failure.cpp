/*
 * Rethrows a captured exception to tell platform failures from others; `error` must hold one,
 * since rethrowing a null pointer is undefined.
 */
#include "native_hub/native_hub_failure.h"

#include "live_map/client/live_map_exception.h"

namespace vantorel {

std::optional<int> nativeHubFailureStatus(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapException& failure) {
        return failure.statusCode();
    } catch (...) {
        return std::nullopt;
    }
}

QString nativeHubFailureSentence(const std::exception_ptr& error, const QString& fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapException& failure) {
        // Tested before the failure's own message is used, so a 404 with a message still gives the
        // server-update sentence.
        if (failure.statusCode() == 404 || failure.statusCode() == 405)
            return QString::fromUtf16(nativeHubNeedsServerUpdate);
        return failure.message();
    } catch (...) {
        return fallback;
    }
}

} // namespace vantorel
