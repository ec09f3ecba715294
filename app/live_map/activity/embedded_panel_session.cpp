/*
 * Ties an answer kept by a hosted tab to the session it was loaded under. A load gets its session
 * from `pin`, has it checked by `confirm` after its reads, and `resume` later compares a fresh
 * read with the stored one. The owner may be gone after a wait, so `stale` is asked before a
 * member is touched again.
 */
#include "live_map/activity/embedded_panel_session.h"

#include "live_map/client/live_map_api.h"

namespace vantorel {

bool EmbeddedPanelSession::setEmbedded(bool embedded)
{
    if (embedded == m_embedded)
        return false;
    m_embedded = embedded;
    return true;
}

QCoro::Task<> EmbeddedPanelSession::resume(QPointer<LiveMapApi> api, std::function<bool()> stale, Resume then)
{
    const std::optional<QString> expected = m_session;
    // Copied before the wait, so the comparison below reads nothing from this object.
    const QString accountChanged = m_texts.accountChanged.toString();
    const QString accountUnverified = m_texts.accountUnverified.toString();
    std::optional<LiveMapException> failure;
    bool verified = false;
    try {
        auto reading = api->readSession();
        const QString session = co_await reading;
        if (stale())
            co_return;
        if (session != expected)
            throw LiveMapException(accountChanged);
        verified = true;
    } catch (const LiveMapException& error) {
        failure = error;
    } catch (...) {
    }
    // A read that threw skipped the question inside the try, so it is asked here before the
    // callbacks run.
    if (stale())
        co_return;
    if (verified) {
        m_verified = true;
        then.shown();
        co_return;
    }
    // An exception of another type leaves `failure` empty: the general sentence shows and
    // `onError` is not called.
    then.failed(failure ? failure->message() : accountUnverified);
    if (failure && then.onError)
        then.onError(*failure);
}

QCoro::Task<std::optional<QString>> EmbeddedPanelSession::pin(QPointer<LiveMapApi> api, bool quiet,
                                                              std::function<bool()> stale) const
{
    if (!m_embedded || !api)
        co_return std::nullopt;
    auto reading = api->readSession();
    std::optional<QString> pinned = co_await reading;
    if (stale())
        co_return std::nullopt;
    // Only a quiet reload compares here, because it keeps the old answer on show meanwhile.
    if (quiet && pinned != m_session)
        throw LiveMapException(m_texts.accountChanged.toString());
    co_return pinned;
}

QCoro::Task<> EmbeddedPanelSession::confirm(QPointer<LiveMapApi> api, std::optional<QString> pinned,
                                            std::function<bool()> stale) const
{
    if (!pinned)
        co_return;
    const QString accountChanged = m_texts.accountChanged.toString();
    auto reading = api->readSession();
    const QString now = co_await reading;
    if (stale())
        co_return;
    if (now != *pinned)
        throw LiveMapException(accountChanged);
}

} // namespace vantorel
