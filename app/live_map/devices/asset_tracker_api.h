#pragma once

#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

/// The tracker details sentences, in one place.
namespace tracker_text {
inline constexpr QStringView invalidArguments = u"Invalid tracker account or asset.";
inline constexpr QStringView changed = u"This asset changed. Reopen tracker details.";
inline constexpr QStringView signIn = u"Sign in again to view tracker details.";
inline constexpr QStringView accountChanged = u"Your account changed. Reopen tracker details.";
inline constexpr QStringView unexpected = u"The platform returned unexpected tracker details. Refresh and try again.";
inline constexpr QStringView couldNotLoad = u"Could not load tracker details. Try again.";
} // namespace tracker_text

/// The tracker fitted to one asset, as its asset page and the platform's IMEI list show it.
struct AssetTrackerDetails
{
    QString serialNumber;
    QString imei;
    QString trackerType;
    /// None when the SIM details were not asked for.
    std::optional<QString> simIccid;
    std::optional<QString> simPhoneNumber;
    /// The asset page offers its share action for this asset.
    bool shareAvailable = false;

    bool operator==(const AssetTrackerDetails&) const = default;
};

/// Reads one asset's tracker details from the asset-control pages, checking before and after
/// every wait that the caller still wants them and that the session is the one first read, and
/// taking a value only from a page that belongs to the signed-in account and to this asset.
/// Failures are LiveMapException with the sentences above.
class NativeAssetTrackerApi
{
public:
    /// Refuses (LiveMapArgumentError "Invalid tracker account or asset.") an asset id or a given
    /// website user id that is not an entity id of at most 2147483647.
    NativeAssetTrackerApi(LiveMapApi& api, const LiveMapAsset& asset, std::optional<QString> expectedWebsiteUserId,
                          std::function<bool()> isActive, bool simDetails);

    QCoro::Task<AssetTrackerDetails> fetch();

    /// A page value: control characters as spaces, white space collapsed and trimmed, and the
    /// platform's placeholders ("n/a", "none", "no iccid", "no number") as empty text. Longer
    /// than 600 characters is the unexpected-details failure.
    static QString pageText(const QString& text);
    /// Whether an onclick handler opens the share sheet for this very asset.
    static bool opensShare(const QString& onclick, const QString& assetId);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace vantorel
