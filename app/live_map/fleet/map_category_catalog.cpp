/*
 * Reads the web session, fetches the category catalogue for it, then reads the session again
 * before keeping the result, so that a catalogue fetched across an account change is dropped.
 * Concurrent callers of load() share one run, and a run checks its generation token after each
 * wait. Invalidating or disposing makes that token stale, and a stale run ends without touching
 * the object.
 */
#include "live_map/fleet/map_category_catalog.h"

#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_exception.h"

namespace vantorel {

namespace {
const QString accountChanged = QStringLiteral("Your account changed. Reopen Live Map.");
} // namespace

MapCategoryCatalog::MapCategoryCatalog(LiveMapApi& api, QObject* parent)
    : QObject(parent)
    , m_api(api)
{ }

MapCategoryCatalog::~MapCategoryCatalog()
{
    // Suspended runs then find their token stale and return before reaching the destroyed members.
    m_generation.close();
}

OneShot<> MapCategoryCatalog::load(bool force)
{
    if (m_disposed) {
        OneShot<> done;
        done.set();
        return done;
    }
    const Generation::Token token = m_generation.current();
    return sharedRun<void>(m_inFlight, [this, token, force] { return run(token, force); });
}

void MapCategoryCatalog::invalidate()
{
    if (m_disposed)
        return;
    m_generation.invalidate();
    m_loaded = false;
    m_sessionKnown = false;
    m_session.reset();
    // Cleared before the signal goes out, so a listener that calls load() starts a new run instead
    // of joining the dropped one.
    m_inFlight.reset();
    setCategories(Json::object());
}

void MapCategoryCatalog::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_generation.close();
    m_inFlight.reset();
    m_categories = Json::object();
    m_sessionKnown = false;
    m_session.reset();
    disconnect(this, &MapCategoryCatalog::categoriesChanged, nullptr, nullptr);
}

void MapCategoryCatalog::setCategories(Json categories)
{
    m_categories = std::move(categories);
    emit categoriesChanged();
}

QCoro::Task<std::optional<QString>> MapCategoryCatalog::readSession()
{
    try {
        auto read = m_api.readSession();
        co_return co_await read;
    } catch (const LiveMapException& error) {
        // Signed out: there is no session to load for.
        if (!error.needsSignIn())
            throw;
    }
    co_return std::nullopt;
}

QCoro::Task<> MapCategoryCatalog::run(Generation::Token token, bool force)
{
    // Every wait may outlive this catalogue; the token says whether it may be touched.
    try {
        auto firstRead = readSession();
        const std::optional<QString> session = co_await firstRead;
        if (!token.isCurrent())
            co_return;
        if (m_sessionKnown && session != m_session) {
            m_loaded = false;
            // Listeners run inside this call and may invalidate or dispose the catalogue, hence
            // the second token check.
            setCategories(Json::object());
            if (!token.isCurrent())
                co_return;
        }
        m_sessionKnown = true;
        m_session = session;
        if (m_loaded && !force)
            co_return;
        m_loaded = true;
        if (!session || session->isEmpty()) {
            setCategories(Json::object());
            co_return;
        }
        auto fetch = m_api.fetchCategoryCatalog(RequestContext{});
        Json fetched = co_await fetch;
        if (!token.isCurrent())
            co_return;
        auto secondRead = readSession();
        const std::optional<QString> again = co_await secondRead;
        if (!token.isCurrent())
            co_return;
        // The fetched categories could belong to either account; the throw lands in the catch
        // below, which empties them.
        if (again != session)
            throw LiveMapException(accountChanged);
        m_categories = std::move(fetched);
    } catch (...) {
        if (!token.isCurrent())
            co_return;
        // A failure counts as loaded, so an unforced load() for the same session does not fetch
        // again.
        m_loaded = true;
        m_categories = Json::object();
    }
    emit categoriesChanged();
}

} // namespace vantorel
