#pragma once

#include "sim/kiosk_ledger.h"
#include "sim/router.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace vantorel::sim {

class PlatformSimulator;

// Each area of the platform adds its endpoints to the router.
void addAuthRoutes(Router& router);           // routes_auth.cpp: sign-in, exchange, session identity
void addPageRoutes(Router& router);           // routes_pages.cpp: home, profile, platform pages, static files
void addMapRoutes(Router& router);            // routes_map.cpp: the map page, client choice, /map-view/
void addImmobilisationRoutes(Router& router); // routes_immobilisation.cpp
void addStreamRoutes(Router& router);         // streams.cpp: the WebSocket upgrade paths
void addHistoryRoutes(Router& router);        // routes_history.cpp: trips, analysis, context, export
void addActivityRoutes(Router& router);       // routes_activity.cpp: the asset activity journal and insights
void addPreferenceRoutes(Router& router);     // routes_preferences.cpp: account preference sync
void addStatsRoutes(Router& router);          // routes_stats.cpp: fleet statistics tiles and buckets
void addMediaRoutes(Router& router);          // routes_media.cpp: camera media, pre-start images, tag sightings
void addWebPageRoutes(Router& router);        // routes_web_pages.cpp: pages the app's web views treat apart
void addWatchlistRoutes(Router& router);      // routes_watchlists.cpp: live readings that watchlist rules test
void addAssetControlRoutes(Router& router);   // routes_asset_control.cpp: asset control, its editors and stats pages
void addAssetControlFeedRoutes(Router& router); // routes_asset_control_feed.cpp: the change feed, an asset's changes and device log
void addNavigationRoutes(Router& router);     // routes_navigation.cpp: the lazy app menus
void addTileRoutes(Router& router);           // routes_tiles.cpp: raster map tiles drawn from the demo's roads
void addAiChatRoutes(Router& router);         // routes_aichat.cpp: the assistant's sessions and its panel page
void addMapScriptRoutes(Router& router);      // routes_map_script.cpp: a stand-in for the Google Maps script
void addGaugeRoutes(Router& router);          // routes_gauges.cpp: gauge layouts in four scopes
void addMapToolRoutes(Router& router);        // routes_map_tools.cpp: geofences, alerts, sites, deliveries
void addShareLinkRoutes(Router& router);      // routes_share_links.cpp: public links of a history window
void addNativeHubRoutes(Router& router);       // routes_native_hub.cpp: inbox, summary, clients, search, statistics, devices, push tests
void addTrackerDetailRoutes(Router& router);   // routes_tracker_details.cpp: the asset page's tracker block, IMEI list
void addMapSearchRoutes(Router& router);      // routes_map_search.cpp: geocoding and fuel stations
void addPrestartRoutes(Router& router);       // routes_prestart.cpp: the handset API under /api/v1/
void addPrestartOnlineRoutes(Router& router); // routes_prestart_online.cpp: the online pre-start API
void addPrestartFileRoutes(Router& router);   // routes_prestart_files.cpp: question images, photos, checklist PDFs
void addKioskRoutes(Router& router);          // routes_kiosk.cpp: kiosk enrolment, start pages, state, provisioning

/// "/map-view/native-context/": an asset's context with "asset_id", else the map's (capabilities,
/// statistics tiles and buckets).
SimResponse nativeMapContextOrAsset(RequestContext& ctx, const RouteHandler& assetContext);
/// The statistics tiles and buckets the platform offers: {"tiles": […], "buckets": […]}.
nlohmann::json fleetStatsDescriptors();

/// The platform's app menu as its mobile drawer marks it up (routes_navigation.cpp).
QString mobileDrawerHtml();

/// The map tile token that the map page hands out and the tile route checks.
QString mapboxToken(quint32 seed);

/// A new kiosk screen of the asset, enrolled by the account, with its shared handset credential
/// (routes_kiosk.cpp).
const SimKioskScreen& enrolKioskScreen(PlatformSimulator& sim, int assetId, int websiteUserId);
/// Retires the screen of a token and its credential; false for an unknown token.
bool retireKioskScreen(PlatformSimulator& sim, const QString& token);

/// A "next" address that stays on the platform: a path, never another host.
QString safeNextPath(const QString& next);

} // namespace vantorel::sim
