#pragma once

#include <QObject>
#include <QStringList>

namespace vantorel::sim {

class PlatformSimulator;

/// What tests set and count on the device endpoints (tags, enrolment, cameras), kept beside the
/// simulator's other state.
class DeviceLedger : public QObject
{
public:
    static DeviceLedger& of(PlatformSimulator& sim);

    /// On, every receiver page offers another page after it, as a broken platform might.
    bool endlessBeaconPages = false;
    /// On, a tag's history carries no reader places; the location history has them.
    bool historyWithoutFixes = false;
    /// Requests seen on the tag endpoint and on the location history.
    int beaconReads = 0;
    int beaconHistoryReads = 0;
    /// Sightings in one location history page.
    int beaconHistoryPageSize = 200;
    /// On, a location history page asked for with a cursor offers that same cursor again.
    bool repeatBeaconHistoryCursor = false;

    /// On, an enrolment is registered but answered with one row too few.
    bool shortEnrolReplies = false;
    /// Enrolments received and registered; identities registered ("protocol:identifier").
    int enrolments = 0;
    QStringList registered;
    /// Unregistered tags each receiver hears.
    int discoveriesPerReceiver = 120;

    /// Bumped, every camera's assignment revision changes, as when a tracker moves to another asset.
    int cameraAssignment = 0;
    /// On, the cameras' light capabilities read is unknown here (400), as on an older platform.
    bool cameraLightModeUnknown = false;
    /// On, every library page cursor has expired (400).
    bool cameraCursorsExpired = false;
    /// On, the cameras may be viewed but not sent capture requests.
    bool cameraViewOnly = false;
    /// Capture requests registered (a repeat of a token is not counted again).
    int captureRequests = 0;
};

} // namespace vantorel::sim
