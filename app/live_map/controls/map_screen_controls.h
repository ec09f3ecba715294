#pragma once

#include "live_map/controls/map_client_layers.h"
#include "live_map/controls/map_client_sheets_state.h"
#include "live_map/controls/map_controls_state.h"
#include "live_map/controls/map_external_links.h"
#include "live_map/controls/map_host_channel.h"
#include "live_map/controls/map_layers_panel.h"
#include "live_map/controls/map_saved_views_sheet.h"
#include "live_map/fleet/map_watchlist_editor.h"
#include "live_map/tools/map_place_search.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>

#include <QtQml/qqmlregistration.h>

#include <memory>

class QNetworkAccessManager;
class QQuickItem;

namespace vantorel {

class LiveMapScreenState;
class MapAlertEditor;
class MapAlertsDialog;
class MapGeofenceEditor;
class MapPlaceSearchSheet;
class MapZonesDialog;
struct MapGeofence;
class UrlLauncher;
struct MapPlace;

/// The map's controls over one live map screen: what the toolbar, menu, map controls, legend
/// and picker show follows the screen, and what they choose is run on it. Actions whose tool is
/// not on this screen are handed on through `screenAction` for the screen's other parts.
class MapScreenControls : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* screen READ screenObject WRITE setScreenObject NOTIFY screenChanged)
    Q_PROPERTY(vantorel::MapControlsState* state READ state CONSTANT)
    Q_PROPERTY(bool syncIndicatorPresent READ syncIndicatorPresent WRITE setSyncIndicatorPresent NOTIFY
                   syncIndicatorPresentChanged)
    // What the map's overlays draw of the tool service: [{id, name, latitude, longitude, radius}],
    // [{label, colour, route, followsRoads, stops}] and the sites as the platform sent them.
    Q_PROPERTY(QVariantList overlayGeofences READ overlayGeofences NOTIFY overlaysChanged)
    Q_PROPERTY(QVariantList overlayDeliveries READ overlayDeliveries NOTIFY overlaysChanged)
    Q_PROPERTY(QVariantList overlaySites READ overlaySites NOTIFY overlaysChanged)
    Q_PROPERTY(bool showGeofences READ showGeofences NOTIFY overlaysChanged)
    Q_PROPERTY(bool showSites READ showSites NOTIFY overlaysChanged)
    Q_PROPERTY(bool showDeliveries READ showDeliveries NOTIFY overlaysChanged)
    // What the overlays draw of the screen: the geofence buttons are off while all clients are
    // shown; the first point of a geofence being placed ({latitude, longitude} or none); the
    // recent trail as segments of [{latitude, longitude}] and its minutes; the device position the
    // last "My location" found ({latitude, longitude} or none); whether the overlays are left out
    // (the account-wide favourites, a client switch or assets loading).
    Q_PROPERTY(bool overlaysForAllClients READ overlaysForAllClients NOTIFY screenOverlaysChanged)
    Q_PROPERTY(QVariant overlayMyLocation READ overlayMyLocation NOTIFY screenOverlaysChanged)
    Q_PROPERTY(bool overlaysHidden READ overlaysHidden NOTIFY screenOverlaysChanged)
    Q_PROPERTY(QVariant overlayPlacementPoint READ overlayPlacementPoint NOTIFY screenOverlaysChanged)
    Q_PROPERTY(QVariantList overlayTrail READ overlayTrail NOTIFY screenOverlaysChanged)
    Q_PROPERTY(int overlayTrailMinutes READ overlayTrailMinutes NOTIFY screenOverlaysChanged)
    // The go-to-place sheet while it is open, else none; the temporary pin {label, latitude,
    // longitude}, or none.
    Q_PROPERTY(QObject* placeSearch READ placeSearch NOTIFY placeSearchChanged)
    Q_PROPERTY(QVariant place READ place NOTIFY placeChanged)
    // The "Geofences" list and the geofence editor while they are open, else none.
    Q_PROPERTY(QObject* zones READ zones NOTIFY geofenceDialogsChanged)
    Q_PROPERTY(QObject* geofenceEditor READ geofenceEditor NOTIFY geofenceDialogsChanged)
    // The "Geofence alerts" list and the alert editor while they are open, else none.
    Q_PROPERTY(QObject* alerts READ alerts NOTIFY geofenceDialogsChanged)
    Q_PROPERTY(QObject* alertEditor READ alertEditor NOTIFY geofenceDialogsChanged)
    // Which client layer's sheet is open ("sites", "deliveries" or ""), and what it shows.
    Q_PROPERTY(QString clientSheet READ clientSheet NOTIFY clientSheetChanged)
    Q_PROPERTY(vantorel::MapClientSheetsState* clientSheets READ clientSheets CONSTANT)
    // The saved views sheet while it is open, else none.
    Q_PROPERTY(QObject* savedViews READ savedViews NOTIFY savedViewsChanged)
    // The basemap the canvas shows: the provider's name, satellite imagery, the chosen Mapbox
    // style ("" for the theme's), and the bootstrap's map token and Google browser key.
    Q_PROPERTY(QString basemapProvider READ basemapProvider NOTIFY basemapChanged)
    Q_PROPERTY(bool basemapSatellite READ basemapSatellite NOTIFY basemapChanged)
    Q_PROPERTY(QString basemapStyle READ basemapStyle NOTIFY basemapChanged)
    Q_PROPERTY(QString tileToken READ tileToken NOTIFY basemapChanged)
    Q_PROPERTY(QString googleApiKey READ googleApiKey NOTIFY basemapChanged)
    // The item the watchlist editor opens over (shown by a navigator).
    Q_PROPERTY(QQuickItem* dialogContext READ dialogContext WRITE setDialogContext NOTIFY dialogContextChanged)

public:
    using WatchlistEditor = std::function<QCoro::Task<std::optional<MapWatchlistEditorResult>>(
        bool canSaveView, QList<MapWatchlistRule> rules)>;
    /// Leaves a map opened for one asset for the normal fleet; done at once on any other map.
    using FocusedAssetRelease = std::function<QCoro::Task<>()>;

    explicit MapScreenControls(QObject* parent = nullptr);
    ~MapScreenControls() override;

    QObject* screenObject() const;
    void setScreenObject(QObject* screen);
    void setScreen(LiveMapScreenState* screen);
    MapControlsState* state() const { return m_state.get(); }
    bool syncIndicatorPresent() const { return m_syncIndicatorPresent; }
    void setSyncIndicatorPresent(bool present);
    /// Not owned; none opens links through the desktop.
    void setUrlLauncher(UrlLauncher* launcher) { m_launcher = launcher; }
    void setExternalHosts(const MapExternalHosts& hosts) { m_hosts = hosts; }
    void setHostChannel(const MapHostChannel& channel) { m_host = channel; }
    bool locating() const;
    /// The overlays' loads for the tool service's scope: one at a time, in panel order.
    const MapClientLayerLoads& layerLoads() const { return m_layerLoads; }

    QVariantList overlayGeofences() const { return m_overlayGeofences; }
    QVariantList overlayDeliveries() const { return m_overlayDeliveries; }
    QVariantList overlaySites() const { return m_overlaySites; }
    bool showGeofences() const;
    bool showSites() const;
    bool showDeliveries() const;
    bool overlaysForAllClients() const { return m_screenOverlays.allClients; }
    QVariant overlayPlacementPoint() const { return m_screenOverlays.placementPoint; }
    QVariantList overlayTrail() const { return m_screenOverlays.trail; }
    int overlayTrailMinutes() const { return m_screenOverlays.trailMinutes; }
    QVariant overlayMyLocation() const { return m_screenOverlays.myLocation; }
    bool overlaysHidden() const { return m_screenOverlays.hidden; }
    /// A geofence's button on the map: its editor with the map's client, for a geofence the tool
    /// service still holds; nothing while all clients are shown.
    Q_INVOKABLE void geofencePressed(const QString& geofenceId);
    /// A delivery stop or a site on the map: the camera fits to its point.
    Q_INVOKABLE void fitPoint(double latitude, double longitude);
    QString basemapProvider() const { return m_basemap.provider; }
    bool basemapSatellite() const { return m_basemap.satellite; }
    QString basemapStyle() const { return m_basemap.style; }
    QString tileToken() const { return m_basemap.token; }
    QString googleApiKey() const { return m_basemap.googleKey; }
    /// The Google layer's reports, for the screen.
    Q_INVOKABLE void googleReady();
    Q_INVOKABLE void googleFailed();
    QObject* placeSearch() const;
    MapPlaceSearchSheet* placeSearchSheet() const { return m_placeSearch.get(); }
    QVariant place() const;
    QObject* zones() const;
    QObject* geofenceEditor() const;
    MapZonesDialog* zonesDialog() const { return m_zones.get(); }
    MapGeofenceEditor* geofenceEditorState() const { return m_editor.get(); }
    QObject* alerts() const;
    QObject* alertEditor() const;
    MapAlertsDialog* alertsDialog() const { return m_alerts.get(); }
    MapAlertEditor* alertEditorState() const { return m_alertEditor.get(); }
    const std::optional<MapPlace>& pinnedPlace() const { return m_place; }
    /// Another labelled point for the place pin (a camera capture point); whoever hands it in
    /// moves the camera.
    Q_INVOKABLE void pinPlace(const QString& label, double latitude, double longitude);
    QString clientSheet() const { return m_clientSheet; }
    MapClientSheetsState* clientSheets() const { return m_sheets.get(); }
    QObject* savedViews() const;
    MapSavedViewsSheetState* savedViewsSheet() const { return m_savedViews.get(); }
    /// The sites or deliveries sheet closes; the layer keeps its switch.
    Q_INVOKABLE void closeClientSheet();
    /// The saved views sheet closes; what it still runs finishes in the store.
    Q_INVOKABLE void closeSavedViews();
    /// The saved views sheet opens for the map account, verified again first; a failure is a
    /// message on the screen.
    QCoro::Task<> openSavedViews();
    /// Everything the map shows loads again: the switched-on client layers (their switches
    /// stay), the basemap's tiles and the live assets; done when the assets are reloaded.
    QCoro::Task<> refresh();
    /// The watchlist editor over the screen's rules; its rules are applied, and saved as a
    /// named view when it asks and the map account is known.
    QCoro::Task<> editWatchlist();
    QQuickItem* dialogContext() const;
    void setDialogContext(QQuickItem* item);
    /// Shows the watchlist editor another way (tests); none opens the dialog over the context.
    void setWatchlistEditor(WatchlistEditor editor) { m_watchlistEditor = std::move(editor); }
    /// What "Fleet status" (not waiting) and an opened saved view (waiting) run first; none
    /// leaves the scope as it is.
    /// Replaces the screen's own release (releaseFocusedAsset), which is used without one.
    void setFocusedAssetRelease(FocusedAssetRelease release) { m_releaseFocusedAsset = std::move(release); }
    /// Not owned; none finds the app's manager under the QML engine (or makes one).
    void setNetwork(QNetworkAccessManager* network) { m_network = network; }
    /// The map service's origin the place search asks.
    void setMapServiceOrigin(const QUrl& origin) { m_mapService = origin; }

    /// The attribution sheet's entries for the basemap shown: [{label, url}].
    Q_INVOKABLE QVariantList attributionLinks() const;
    /// Opens an attribution entry outside the app.
    Q_INVOKABLE void openLink(const QUrl& url);

signals:
    void screenChanged();
    void syncIndicatorPresentChanged();
    void overlaysChanged();
    void screenOverlaysChanged();
    void placeSearchChanged();
    void placeChanged();
    void geofenceDialogsChanged();
    void clientSheetChanged();
    void savedViewsChanged();
    void basemapChanged();
    void dialogContextChanged();
    /// An action for another part of the screen (tools, panels, sheets, the fleet panel).
    void screenAction(const QString& action, const QString& value);
    void shortcutsRequested();
    /// The basemap drops and reloads its tiles.
    void tilesRefreshRequested();
    void attributionRequested();

private:
    FocusedAssetRelease focusedAssetRelease() const;
    void read();
    void run(const QString& action, const QString& value);
    void zoomBy(bool in);
    void streetView();
    bool launch(const QUrl& url);
    QCoro::Task<> fullScreen();
    QCoro::Task<> findMe();
    /// The host's device position, kept on the screen that asked; none when there is none.
    QCoro::Task<std::optional<GeoPoint>> requestMyLocation();
    void syncLayers();
    void readOverlays();
    void readScreenOverlays();
    /// The recent trail as the overlay draws it, made again only when the fleet part changes.
    void readTrail();
    void readBasemap();
    void streetViewAt(GeoPoint point);
    void directionsAt(GeoPoint point);
    void openPlaceSearch();
    void closePlaceSearch();
    void goToPlace(const MapPlace& place, const std::optional<QString>& client);
    void openZones();
    void openGeofenceEditor(GeoPoint centre, std::optional<QString> clientId, double radius,
                            std::optional<MapGeofence> zone);
    void showZoneOnMap(const MapGeofence& zone);
    void openAlerts();
    void setLayer(const QString& name, bool on);
    void openClientSheet(const QString& kind);
    void showFleetStatus();
    void arrange(const QString& name);
    void readSheets();
    QCoro::Task<> loadDeliveryDay(QDate day);
    void fitPoints(const QList<GeoPoint>& points);
    QCoro::Task<> loadLayer(MapClientLayer layer, quint64 generation);

    std::unique_ptr<MapControlsState> m_state;
    QPointer<LiveMapScreenState> m_screen;
    QMetaObject::Connection m_screenConnection;
    UrlLauncher* m_launcher = nullptr;
    std::unique_ptr<UrlLauncher> m_desktopLauncher;
    MapExternalHosts m_hosts = MapExternalHosts::fromEnvironment();
    MapHostChannel m_host;
    bool m_syncIndicatorPresent = false;
    MapClientLayerLoads m_layerLoads;
    std::optional<QString> m_layerScope;
    QMetaObject::Connection m_toolsConnection;
    QMetaObject::Connection m_fleetConnection;
    QVariantList m_trailOverlay;
    QVariantList m_overlayGeofences;
    QVariantList m_overlayDeliveries;
    QVariantList m_overlaySites;
    QList<bool> m_overlaysShown;
    struct ScreenOverlays
    {
        bool allClients = false;
        QVariant placementPoint;
        QVariantList trail;
        int trailMinutes = 0;
        QVariant myLocation;
        bool hidden = false;
        bool operator==(const ScreenOverlays&) const = default;
    } m_screenOverlays;
    struct Basemap
    {
        QString provider = QStringLiteral("mapbox");
        bool satellite = false;
        QString style;
        QString token;
        QString googleKey;
        bool operator==(const Basemap&) const = default;
    } m_basemap;
    QMetaObject::Connection m_locationRequests;
    QMetaObject::Connection m_watchlistRequests;
    QMetaObject::Connection m_streetViewRequests;
    QMetaObject::Connection m_directionsRequests;
    std::unique_ptr<MapPlaceSearchSheet> m_placeSearch;
    std::optional<MapPlace> m_place;
    std::unique_ptr<MapZonesDialog> m_zones;
    std::unique_ptr<MapGeofenceEditor> m_editor;
    std::unique_ptr<MapAlertsDialog> m_alerts;
    std::unique_ptr<MapAlertEditor> m_alertEditor;
    QMetaObject::Connection m_editorRequests;
    std::unique_ptr<MapClientSheetsState> m_sheets;
    QString m_clientSheet;
    std::unique_ptr<MapSavedViewsSheetState> m_savedViews;
    bool m_openingSavedViews = false;
    QPointer<QQuickItem> m_dialogContext;
    WatchlistEditor m_watchlistEditor;
    FocusedAssetRelease m_releaseFocusedAsset;
    bool m_editingWatchlist = false;
    QNetworkAccessManager* m_network = nullptr;
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    QUrl m_mapService;
    bool m_reading = false;
    bool m_readAgain = false;
};

/// What the toolbar, menu and map controls read of a screen.
MapToolbarInputs mapToolbarInputsOf(const LiveMapScreenState& screen, bool syncIndicatorPresent);
MapOptionsInputs mapOptionsInputsOf(const LiveMapScreenState& screen);
MapControlsInputs mapControlsInputsOf(const LiveMapScreenState& screen);
MapClientLayerConditions mapLayerConditionsOf(const LiveMapScreenState& screen);
MapClientLayerFacts mapLayerFactsOf(const LiveMapScreenState& screen, MapClientLayer layer);
MapBasemapChoice mapBasemapOf(const LiveMapScreenState& screen);

} // namespace vantorel
