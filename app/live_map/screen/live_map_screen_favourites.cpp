// Live map screen: reading the favourites of the scope shown from the account's view document.
// The stars and the favourites scope are in live_map_screen_favourite_edits.cpp.

#include "live_map/screen/live_map_screen_state.h"

#include "live_map/client/live_map_controller.h"
#include "live_map/sync/map_view_preferences_store.h"

#include <QPointer>

namespace vantorel {

namespace {

const QString favouritesLoadFailed = QStringLiteral("Could not load your favourites.");

} // namespace

void LiveMapScreenState::startFavouritesLoad()
{
    if (m_released || !m_scope.viewScope || !m_inputs.viewStore || !m_data->preparedBootstrap())
        return;
    // A failed read is tried again only when asked (the header's "Retry favourites"), or for
    // another client.
    const bool failed = m_favourites.favouritesError.has_value();
    if ((accountFavouritesAvailable() || accountWideFavourites()) && !failed && !m_favourites.allFavouriteRefsLoaded
        && !m_favourites.allFavouriteRefsLoading)
        loadAllFavouriteRefs();
    if (!accountWideFavourites() && !allClientFavourites()
        && !(failed && m_favourites.favouritesClientId == m_data->selectedClientId()))
        loadFavourites();
    syncFavouritesController();
}

QCoro::Task<> LiveMapScreenState::loadFavourites()
{
    if (m_released || !m_scope.viewScope || !m_inputs.viewStore)
        co_return;
    if (accountWideFavourites() || allClientFavourites()) {
        co_await loadAllFavouriteRefs();
        co_return;
    }
    const std::optional<QString> clientId = m_data->selectedClientId();
    if (m_favourites.favouritesClientId == clientId
        && (m_favourites.favouritesLoaded || m_favourites.favouritesLoading))
        co_return;
    QPointer<LiveMapScreenState> self(this);
    const Generation::Token token = m_favourites.favouritesGeneration.next();
    const MapViewScope scope = *m_scope.viewScope;
    // The previous client's stars go at once; this client's come with the read.
    m_favourites.favouritesClientId = clientId;
    m_favourites.favouriteIds.clear();
    m_favourites.favouritesLoaded = false;
    m_favourites.favouritesLoading = true;
    m_favourites.favouritesError.reset();
    m_filters.fleetFilterGeneration.next();
    emitChanged();
    QStringList ids;
    bool failed = false;
    try {
        ids = co_await m_inputs.viewStore->loadFavourites(scope, clientId);
    } catch (...) {
        failed = true;
    }
    if (!self || m_released || !token.isCurrent())
        co_return;
    m_favourites.favouritesLoading = false;
    if (failed) {
        m_favourites.favouritesError = favouritesLoadFailed;
    } else {
        m_favourites.favouriteIds = QSet<QString>(ids.begin(), ids.end());
        m_favourites.favouritesLoaded = true;
    }
    m_filters.fleetFilterGeneration.next();
    emitChanged();
}

QCoro::Task<> LiveMapScreenState::loadAllFavouriteRefs(bool force)
{
    if (m_released || !m_scope.viewScope || !m_inputs.viewStore)
        co_return;
    if (m_favourites.allFavouriteRefsLoading && m_favourites.allFavouriteRefsRun) {
        // A second caller joins the running read; a forced one has it read once more after it.
        m_favourites.allFavouriteRefsReload = m_favourites.allFavouriteRefsReload || force;
        const OneShot<> running = *m_favourites.allFavouriteRefsRun;
        co_await running;
        co_return;
    }
    if (m_favourites.allFavouriteRefsLoaded && !force)
        co_return;
    QPointer<LiveMapScreenState> self(this);
    const OneShot<> done(this);
    m_favourites.allFavouriteRefsRun = done;
    m_favourites.allFavouriteRefsLoading = true;
    emitChanged();
    bool again = true;
    while (again) {
        m_favourites.allFavouriteRefsReload = false;
        const MapViewScope scope = *m_scope.viewScope;
        QList<MapFavouriteRef> refs;
        bool failed = false;
        try {
            refs = co_await m_inputs.viewStore->loadAllFavourites(scope);
        } catch (...) {
            failed = true;
        }
        if (!self || m_released)
            co_return;
        // A read for an account that is no longer the screen's says nothing about this one.
        const bool sameAccount = m_scope.viewScope && *m_scope.viewScope == scope;
        if (sameAccount && failed) {
            m_favourites.favouritesError = favouritesLoadFailed;
        } else if (sameAccount) {
            m_favourites.allFavouriteRefs = refs;
            m_favourites.allFavouriteRefsLoaded = true;
            m_favourites.favouritesError.reset();
        }
        again = (m_favourites.allFavouriteRefsReload || !sameAccount) && m_scope.viewScope;
    }
    m_favourites.allFavouriteRefsLoading = false;
    m_filters.fleetFilterGeneration.next();
    syncFavouritesController();
    emitChanged();
    done.set();
}

} // namespace vantorel
