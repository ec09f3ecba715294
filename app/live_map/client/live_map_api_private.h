#pragma once

// Private parts of LiveMapApi shared by its implementation files.

#include "core/one_shot.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_immobilisation.h"
#include "live_map/client/live_map_socket.h"
#include "live_map/client/map_favourites.h"

#include <QNetworkRequest>

#include <exception>
#include <memory>

namespace vantorel {

struct LiveMapApi::Lifetime
{
    bool closed = false;
    bool destroyed = false;
};

struct LiveMapApi::PendingBootstrap
{
    OneShot<> done;
    std::optional<LiveMapBootstrap> result;
    std::exception_ptr error;
};

/// A request to the platform as every request of the client starts: the platform's TLS
/// trust, no automatic redirects and no cookie jar (cookies are written by hand).
QNetworkRequest platformRequest(const QUrl& url);

} // namespace vantorel
