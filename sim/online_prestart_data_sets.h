#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace vantorel::sim {

class PlatformSimulator;

/// What seedLivePrestartHistory() put on the platform, for tests to aim at.
struct LivePrestartHistorySet
{
    /// The signed-in person whose "history/" it fills (dispatch) and how many rows that is.
    int personId = 0;
    int personRows = 0;
    /// Two other people on the same assets (workshop, and the administrator as a kiosk guest).
    int colleagueId = 0;
    int guestId = 0;
    /// Assets whose last week holds exactly one and exactly three pre-starts with reported issues.
    int assetWithOneIssue = 0;
    int assetWithThreeIssues = 0;
    /// Assets in use under someone else's pre-start (a user's, a guest's), and those pre-starts.
    int assetInUse = 0;
    int prestartInUse = 0;
    int assetInUseByGuest = 0;
    int prestartInUseByGuest = 0;
    /// The needs-release asset the demo pre-starts online; it is left free.
    int onlineOnlyAsset = 0;
    /// Every history id added, newest first within each asset.
    QList<int> ids;
};

/// Fills the online pre-start histories: several operators on the first client's assets, rows as
/// users and as kiosk guests, passes, defects and failures with photos and a signature, on-hire
/// checks, pre-starts still in use (their assets' live status says so), one asset with one
/// reported issue in the last week and one with three. Times run back from the simulator's now.
LivePrestartHistorySet seedLivePrestartHistory(PlatformSimulator& sim);

/// A signature as the pad records it, one pen stroke on white, as a PNG: the one every
/// pre-start of the demo carries.
QByteArray prestartSignaturePng();

/// The named live statuses tests play, one for each way the status screen reads a status:
/// patches of the asset's live state (its history id and client UUID stay as they are).
QStringList livePrestartStatusNames();
/// The patch of a named status, with times taken from `nowMs`; none for an unknown name.
std::optional<nlohmann::json> livePrestartStatusPatch(const QString& name, qint64 nowMs);

} // namespace vantorel::sim
