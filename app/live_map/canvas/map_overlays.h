#pragma once

#include "live_map/canvas/map_view.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

/// A geofence as the overlays draw it.
struct OverlayGeofence
{
    QString id;
    QString name;
    GeoPoint centre;
    double radiusMetres = 0;
};

/// One stop of a delivery group; a stop without a valid point gets no marker.
struct OverlayDeliveryStop
{
    std::optional<GeoPoint> point;
    QString seq;
    QString label;
    std::optional<QString> eta;
};

struct OverlayDeliveryGroup
{
    QString label;
    QColor colour;
    QList<OverlayDeliveryStop> stops;
    QList<GeoPoint> route;
    bool followsRoads = false;
};

struct OverlaySite
{
    std::optional<GeoPoint> point;
    QString siteName;
    QString customer;
    QString onHire;
};

/// What the overlay layers are drawn from: the tools' data and switches and the screen's points.
struct MapOverlayInputs
{
    std::optional<GeoPoint> myLocation;
    std::optional<GeoPoint> placementPoint;
    bool showGeofences = false;
    bool showDeliveries = false;
    bool showSites = false;
    QList<OverlayGeofence> geofences;
    QList<OverlayDeliveryGroup> deliveryGroups;
    QList<OverlaySite> sites;
    /// White while the glass theme is rendered, else the brand accent.
    QColor accent;
    /// The map shows all clients: geofence buttons are disabled.
    bool allClients = false;
};

enum class PointMarkerKind {
    myLocation,
    placement,
    geofence,
    deliveryStop,
    site
};

/// One marker of the point marker layer, centred on its point.
struct MapPointMarker
{
    PointMarkerKind kind = PointMarkerKind::myLocation;
    GeoPoint point;
    double size = 0;
    QString tooltip;
    /// A delivery stop's sequence number.
    QString text;
    QColor colour;
    bool enabled = true;
    /// The place of its geofence, group or site in the inputs.
    qsizetype index = -1;
};

/// A point from platform values: both numbers, finite, latitude within ±90 and longitude within ±180.
std::optional<GeoPoint> overlayPoint(const QVariant& latitude, const QVariant& longitude);

/// The recent trail: none below 1 minute; else one solid cyan line 4 pixels wide with a black
/// border per segment.
QList<MapPolyline> recentTrailLines(int minutes, const QList<QList<GeoPoint>>& segments);
/// The geofence circles (while shown): the accent at 12 % inside, a 2-pixel accent outline.
QList<MapCircle> geofenceCircles(const MapOverlayInputs& inputs);
/// The delivery routes (while shown) of groups with at least 2 route points: 3 pixels in the
/// group colour at 80 %, dashed 8 on and 6 off unless the route follows roads.
QList<MapPolyline> deliveryRouteLines(const MapOverlayInputs& inputs);
/// The point markers in drawing order: the device position, the placement point, the geofence
/// buttons, the delivery stops with a valid point and the sites; none at all without a device
/// position, a placement point or one of the three switches.
QList<MapPointMarker> pointMarkers(const MapOverlayInputs& inputs);

/// The overlay layers of the canvas from plain lists the screen binds: the trail, geofence
/// circles and delivery routes go to the map's overlay layer; the point markers are few and
/// interactive, so the canvas draws them as items from `pointMarkers`.
///
/// Inputs: geofences as {id, name, latitude, longitude, radius}; delivery groups as {label, colour,
/// stops: [platform stop maps with "lat", "lng", "seq", "label", "eta"], route: [{latitude,
/// longitude}], followsRoads}; sites as platform maps with "lat", "lng", "site_name", "customer",
/// "on_hire"; myLocation, placementPoint as {latitude, longitude} or null; the trail as a list of
/// segments of {latitude, longitude}.
class MapOverlays : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::MapView* map READ map WRITE setMap NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList geofences MEMBER m_geofences NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList deliveryGroups MEMBER m_groups NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList sites MEMBER m_sites NOTIFY inputsChanged)
    Q_PROPERTY(QVariant myLocation MEMBER m_myLocation NOTIFY inputsChanged)
    Q_PROPERTY(QVariant placementPoint MEMBER m_placementPoint NOTIFY inputsChanged)
    Q_PROPERTY(bool showGeofences MEMBER m_showGeofences NOTIFY inputsChanged)
    Q_PROPERTY(bool showDeliveries MEMBER m_showDeliveries NOTIFY inputsChanged)
    Q_PROPERTY(bool showSites MEMBER m_showSites NOTIFY inputsChanged)
    Q_PROPERTY(QColor accent MEMBER m_accent NOTIFY inputsChanged)
    Q_PROPERTY(bool allClients MEMBER m_allClients NOTIFY inputsChanged)
    /// The overlay layers are left out (favourites of the whole account, a client switch, loading).
    Q_PROPERTY(bool hidden MEMBER m_hidden NOTIFY inputsChanged)
    Q_PROPERTY(int trailMinutes MEMBER m_trailMinutes NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList trail MEMBER m_trail NOTIFY inputsChanged)
    /// {kind ("myLocation", "placement", "geofence", "deliveryStop", "site"), latitude, longitude,
    /// size, tooltip, text, colour, enabled, index}, in drawing order.
    Q_PROPERTY(QVariantList pointMarkers READ pointMarkerList NOTIFY pointMarkersChanged)

public:
    explicit MapOverlays(QObject* parent = nullptr);

    MapView* map() const { return m_map; }
    void setMap(MapView* map);

    MapOverlayInputs inputs() const;
    QVariantList pointMarkerList() const { return m_pointMarkers; }

    /// A point marker was pressed: the matching signal fires (the device position and the
    /// placement point do nothing).
    Q_INVOKABLE void press(int marker);

signals:
    void inputsChanged();
    void pointMarkersChanged();
    void geofencePressed(const QString& geofenceId, double latitude, double longitude, double radiusMetres);
    /// A delivery stop or a site: the camera fits to its point.
    void fitPointRequested(double latitude, double longitude);

private:
    void changed();
    void apply();

    QPointer<MapView> m_map;
    QVariantList m_geofences;
    QVariantList m_groups;
    QVariantList m_sites;
    QVariant m_myLocation;
    QVariant m_placementPoint;
    bool m_showGeofences = false;
    bool m_showDeliveries = false;
    bool m_showSites = false;
    QColor m_accent = QColor(Qt::white);
    bool m_allClients = false;
    bool m_hidden = false;
    int m_trailMinutes = 0;
    QVariantList m_trail;
    bool m_applyPosted = false;
    // What the layers were last worked out from; a press reads its marker's data here.
    MapOverlayInputs m_current;
    QList<MapPointMarker> m_markers;
    QVariantList m_pointMarkers;
};

} // namespace vantorel
