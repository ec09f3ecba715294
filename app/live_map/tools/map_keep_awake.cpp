#include "live_map/tools/map_keep_awake.h"

namespace vantorel {

QCoro::Task<> UnavailableKeepAwakeHost::setAwake(bool)
{
    throw MapKeepAwakeUnavailable();
    co_return;
}

MapKeepAwake::MapKeepAwake(MapKeepAwakeHost& host)
    : m_host(&host)
{ }

MapKeepAwake& MapKeepAwake::shared()
{
    static UnavailableKeepAwakeHost unavailable;
    static MapKeepAwake instance(unavailable);
    return instance;
}

QCoro::Task<> MapKeepAwake::setClaim(const void* owner, bool on)
{
    const bool had = m_claims.contains(owner);
    if (had == on)
        co_return;
    const bool wanted = on || m_claims.size() > 1;
    if (wanted != m_awake) {
        co_await m_host->setAwake(wanted);
        m_awake = wanted;
    }
    if (on)
        m_claims.insert(owner, true);
    else
        m_claims.remove(owner);
}

QCoro::Task<> MapKeepAwake::release(const void* owner)
{
    co_await setClaim(owner, false);
}

QString keepAwakeFailureMessage(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const MapKeepAwakeUnavailable&) {
        return QStringLiteral("Keeping the display awake is unavailable on this device.");
    } catch (const MapKeepAwakePlatformError& error) {
        if (error.message() && !error.message()->isEmpty())
            return *error.message();
    } catch (...) {
    }
    return QStringLiteral("Could not change the display setting.");
}

} // namespace vantorel
