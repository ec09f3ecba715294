#pragma once

#include "live_map/client/live_map_api.h"
#include "live_map/client/tagged_tool.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <QCoro/QCoroTask>

#include <optional>

namespace vantorel {

/// A Bluetooth id in its text form, or none (see beacon_values::objectId).
inline std::optional<QString> beaconObjectId(const Json* value)
{
    return beacon_values::objectId(value);
}

/// One numbered sighting handed to a map. Ids beginning "visit-" or "scan-" come from a tag's
/// history, "reader-" from a reader row.
struct BeaconMapSighting
{
    QString id;
    GeoPoint position;
    int number = 1;
    QString readerName;
    std::optional<qint64> timeMs;
    std::optional<qint64> earliestMs; // a visit's first scan; none for a single scan
    std::optional<int> rssiDbm;
    int scans = 1;
};

/// A visit: a run of scans of one tag by one reader close in time and place, newest first.
struct BeaconSightingSession
{
    QString id;
    QString readerName;
    QList<ToolReader> scans; // newest first, never empty
    std::optional<GeoPoint> position;
    std::optional<int> bestRssiDbm;
    int bars = 0;

    const ToolReader& latest() const { return scans.front(); }
    const ToolReader& earliest() const { return scans.back(); }
};

/// The scans grouped into visits, newest visit first: a scan joins the visit of the scan
/// before it when both come from the same reader, at most 15 minutes apart and at most
/// 150 m apart on the ellipsoid (a scan without a place joins on reader and time alone).
QList<BeaconSightingSession> groupBeaconSightings(const QList<ToolReader>& scans);

/// "Just now", "5m ago", "3h ago", "2d ago", or "Time unavailable" without a time.
QString beaconAge(std::optional<qint64> timeMs, qint64 nowMs);
/// "12:05 AM", "1:30 PM" of a local time.
QString beaconClock(const QDateTime& local);
/// "Today, 9:05 AM – 9:40 AM" for a visit within one day, else "Yesterday, 4:12 PM · 18h ago".
QString beaconSightingTime(std::optional<qint64> timeMs, std::optional<qint64> earliestMs, qint64 nowMs,
                           const QTimeZone& zone = QTimeZone::systemTimeZone());
/// "Very close", "Strong", "Fair" or "Weak".
QString beaconSignalQuality(int rssiDbm);

/// How the four-bar signal control is drawn.
struct BeaconSignalLook
{
    int bars = 0; // active bars, 0..4
    QColor active;
    /// None: the theme's on-surface colour at 20 % opacity.
    std::optional<QColor> inactive;
    QString label; // the accessibility label
};

BeaconSignalLook beaconSignalLook(const ToolReader& reader, bool stale, bool onDark, std::optional<int> bars,
                                  qint64 nowMs);

/// A tag's history as the platform gives it: the receivers it is expected on and its scans.
struct BeaconHistoryRecord
{
    QStringList expected;
    QList<ToolReader> history;
};

/// Reads a "tool_id" reply of the tag endpoint; throws LiveMapFormatError on another form.
/// `needsFixes` tells whether no scan has a place (the caller then fills them).
BeaconHistoryRecord readBeaconHistoryReply(const Json& reply);

/// Loads one tag's history under the map client `clientId`; when no scan has a place, fills
/// them from the tagged asset's location history. Throws LiveMapException when the request
/// fails, LiveMapFormatError on a reply of another form, LiveMapArgumentError on a bad client.
QCoro::Task<BeaconHistoryRecord> fetchBeaconHistory(LiveMapApi* api, std::optional<QString> clientId,
                                                     QString toolId, QString assetId);

/// The places of a "/map-view/beacon-history/" reply filled into the readers without one,
/// matched on the reader's name and the minute (then a minute before, then after).
QList<ToolReader> fillReaderFixes(const QList<ToolReader>& readers, const Json& reply);

/// The readers with missing places filled from the asset's location history around their
/// times; the readers unchanged on any failure.
QCoro::Task<QList<ToolReader>> hydrateMissingFixes(LiveMapApi* api, std::optional<QString> clientId,
                                                    QString assetId, QList<ToolReader> readers);

} // namespace vantorel
