/*
 * Runs a callable and turns its outcome into text; an exception matching neither handler passes on
 * to the caller.
 */
#include "hub_model_tests.h"

#include "live_map/client/live_map_exception.h"

namespace vantorel::hub_tests {

QString refusalOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const LiveMapFormatError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QStringLiteral("another error: ") + QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace vantorel::hub_tests
