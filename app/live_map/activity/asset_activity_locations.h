#pragma once

#include "core/json.h"
#include "live_map/activity/asset_activity.h"
#include "live_map/client/live_map_api.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace vantorel {

/// An open fuel station near a refuel's place.
struct AssetActivityStation
{
    QString name;
    double distanceMetres = 0;
    bool operator==(const AssetActivityStation&) const = default;
};

/// What the timeline shows beside one place of an item.
struct ResolvedAssetActivityLocation
{
    std::optional<QString> address;
    std::optional<AssetActivityStation> station;
};

/// How a repository reaches the map service.
struct AssetActivityLocationOptions
{
    /// The map service's origin; the map-service setting when none.
    std::optional<QUrl> service;
    /// The app's network manager, not owned; the repository makes its own when none.
    QNetworkAccessManager* network = nullptr;
    /// When set, the platform's own profile id must equal it before the token is used.
    std::optional<QString> expectedWebsiteUserId;
};

/// Street addresses of the places of activity items that lack one, and the nearest open fuel
/// station of a refuel, from the map service with the token of the map bootstrap. Results are
/// kept per position for the repository's life; requests go one at a time, at least 125 ms
/// apart, through the one map-service client (its time and body limits); every step checks that the session is still the pinned one and the
/// owner still shows the activity.
class NativeAssetActivityLocationRepository
{
public:
    /// `api` must outlive the repository; `sessionSource` is the one the platform client reads.
    NativeAssetActivityLocationRepository(LiveMapApi& api, LiveMapApi::SessionReader sessionSource,
                                          std::function<bool()> isActive, AssetActivityLocationOptions options = {});
    ~NativeAssetActivityLocationRepository();
    NativeAssetActivityLocationRepository(const NativeAssetActivityLocationRepository&) = delete;
    NativeAssetActivityLocationRepository& operator=(const NativeAssetActivityLocationRepository&) = delete;

    /// One result per place of item.locations(), in order. Throws LiveMapException for a
    /// session or visibility failure; service trouble only leaves results empty.
    QCoro::Task<QList<ResolvedAssetActivityLocation>> resolve(AssetActivityItem item);
    /// Cancels the requests in flight and forgets the caches; later calls fail.
    void dispose();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

namespace asset_activity_locations {
using asset_activity_text::accountChanged;
using asset_activity_text::noLongerVisible;
using asset_activity_text::signIn;
inline constexpr const char* reversePath = "/search/geocode/v6/reverse";
inline constexpr const char* stationsPath = "/search/searchbox/v1/category/gas_station";

/// Latitude and longitude with five decimals joined by ",".
QString positionKey(double latitude, double longitude);
/// Haversine distance in metres.
double distanceMetres(double lat1, double lon1, double lat2, double lon2);
/// The address of a reverse-geocoding reply, or none.
std::optional<QString> addressFromReply(const Json& reply);
/// The nearest open station within 150 m of the place among a category search reply's features.
std::optional<AssetActivityStation> stationFromReply(const Json& reply, double latitude, double longitude);
/// The search box around a place: west, south, east, north; none near a pole or across ±180.
std::optional<std::array<double, 4>> stationBox(double latitude, double longitude);
} // namespace asset_activity_locations

} // namespace vantorel
