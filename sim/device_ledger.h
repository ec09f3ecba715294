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

    /// On, an enrolment is registered but answered with one row too few.
    bool shortEnrolReplies = false;
    /// Enrolments received and registered; identities registered ("protocol:identifier").
    int enrolments = 0;
    QStringList registered;
    /// Unregistered tags each receiver hears.
    int discoveriesPerReceiver = 120;
};

} // namespace vantorel::sim
