#include "live_map/client/native_history_session.h"

namespace vantorel {

namespace {

QCoro::Task<std::optional<QString>> readThrough(std::shared_ptr<NativeHistorySession> session)
{
    auto read = session->read();
    co_return co_await read;
}

} // namespace

std::shared_ptr<NativeHistorySession> NativeHistorySession::create(SessionSource sessionSource, IsCurrent isCurrent)
{
    if (!sessionSource || !isCurrent)
        throw std::invalid_argument("A tab session needs a session source and a current check");
    return std::shared_ptr<NativeHistorySession>(
        new NativeHistorySession(std::move(sessionSource), std::move(isCurrent)));
}

NativeHistorySession::NativeHistorySession(SessionSource sessionSource, IsCurrent isCurrent)
    : m_source(std::move(sessionSource))
    , m_isCurrent(std::move(isCurrent))
{ }

void NativeHistorySession::checkCurrent() const
{
    if (!m_isCurrent())
        throw LiveMapException(live_map_text::accountChanged.toString());
}

QCoro::Task<QString> NativeHistorySession::read()
{
    // Keeps this alive across the wait even when the last owner lets go meanwhile.
    const auto self = shared_from_this();
    checkCurrent();
    std::optional<QString> value;
    try {
        auto read = m_source();
        value = co_await read;
    } catch (...) {
        // A tab that is no longer current reports that rather than the source's trouble.
        checkCurrent();
        throw;
    }
    checkCurrent();
    if (!value || value->isEmpty())
        throw LiveMapException(live_map_text::signInToOpenHistory.toString(), {.needsSignIn = true});
    if (value->contains(u';') || value->contains(u'\r') || value->contains(u'\n'))
        throw LiveMapException(live_map_text::invalidHistorySession.toString());
    if (m_pinned && *m_pinned != *value)
        throw LiveMapException(live_map_text::accountChanged.toString());
    if (!m_pinned)
        m_pinned = value;
    co_return std::move(*value);
}

LiveMapApi::SessionReader NativeHistorySession::reader()
{
    return [self = shared_from_this()]() { return readThrough(self); };
}

} // namespace vantorel
