#pragma once

#include "core/json.h"
#include "live_map/client/live_map_asset.h"

#include <QString>

namespace vantorel::testing {

/// An asset record of `id` from the platform's object `fields`.
inline LiveMapAsset fleetAsset(const QString& id, Json fields = Json::object())
{
    return LiveMapAsset::fromJson(id, std::move(fields));
}

/// An asset whose location holds `location`.
inline LiveMapAsset locatedAsset(const QString& id, Json location, Json fields = Json::object())
{
    fields["location"] = std::move(location);
    return LiveMapAsset::fromJson(id, std::move(fields));
}

} // namespace vantorel::testing
