#pragma once

#include "core/generation.h"
#include "desktop/native_tab_requests.h"
#include "live_map/client/live_map_asset.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QQuickItem;

namespace vantorel {

struct LiveMapBootstrap;
class Route;

/// The trail the recent movement menu shows for the selected asset.
struct AssetPanelsTrail
{
    int minutes = 0;
    bool loading = false;
    QString error;
    bool hasPoints = false;
};

/// Where the asset details and the inspector's pages are shown: the selected asset and the
/// fleet it belongs to, whether they are in front, and what their actions ask of the place
/// around them. The live map is one host; a page of one asset is another. Everything read here
/// may change on changed().
class AssetPanelsHost : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // ---- the selection and the fleet it is in -----------------------------------------------
    /// The asset whose details are shown; none hides them.
    virtual std::optional<LiveMapAsset> selectedAsset() const = 0;
    /// The id the host has selected, also while its record is missing.
    virtual std::optional<QString> selectedAssetId() const = 0;
    virtual std::optional<QString> followedAssetId() const = 0;
    virtual std::optional<LiveMapAsset> assetById(const QString& assetId) const = 0;
    virtual QList<LiveMapAsset> assets() const = 0;
    /// Grows whenever the fleet's records change.
    virtual qint64 fleetRevision() const = 0;
    /// The client the host pairs an asset without one of its own with.
    virtual std::optional<QString> resolvedClientId(const LiveMapAsset& asset) const = 0;
    virtual QString clientName(const LiveMapAsset& asset) const = 0;
    /// The fleet holds assets of more than one client: the details name the client.
    virtual bool acrossClients() const = 0;
    /// The fleet is not a client's whole fleet (a selection, one asset, favourites across
    /// clients): what it cannot hold is asked of the platform.
    virtual bool partialFleet() const = 0;

    // ---- whether the panels are in front ----------------------------------------------------
    /// Shown, with the app not hidden or minimised.
    virtual bool active() const = 0;
    /// The app is resumed.
    virtual bool foreground() const = 0;
    virtual bool signInNeeded() const = 0;
    /// Another client is being chosen: what the panels answer now would be stale.
    virtual bool switchingClient() const = 0;
    virtual bool loading() const = 0;

    // ---- the account and the look -----------------------------------------------------------
    virtual std::optional<QString> websiteUserId() const = 0;
    /// The platform origin of the account shown.
    virtual QUrl platformOrigin() const = 0;
    /// None until the map's bootstrap is ready.
    virtual const LiveMapBootstrap* bootstrap() const = 0;
    virtual bool compact() const = 0;
    virtual bool usesSidebar() const = 0;
    virtual AssetPanelsTrail trail() const = 0;
    /// The look a history opened from here starts with.
    virtual NativeHistoryTabRequest::Options historyOptions() const = 0;
    virtual bool isFavourite(const LiveMapAsset& asset) const = 0;
    virtual bool canEditFavourites() const = 0;
    virtual bool favouriteSaving(const QString& assetId) const = 0;

    // ---- what the panels ask --------------------------------------------------------------
    virtual void toggleFavourite(const LiveMapAsset& asset) = 0;
    virtual void toggleFollow(const QString& assetId) = 0;
    virtual void stopFollowing() = 0;
    /// The platform's page of an asset.
    virtual void openAssetPage(const QString& assetId) = 0;
    virtual void closeDetails() = 0;
    virtual void setTrailMinutes(int minutes) = 0;
    virtual void reloadTrail() = 0;
    virtual void fit(const QList<GeoPoint>& points, double maxZoom) = 0;
    /// Selects an asset, placed at `at` when given.
    virtual void select(const QString& assetId, std::optional<GeoPoint> at) = 0;
    virtual void reportSignInNeeded() = 0;
    /// A history outside the workspace's history tabs, as a page over `over`; null when none
    /// opened.
    virtual Route* openHistoryPage(const NativeHistoryTabRequest& request, QQuickItem* over) = 0;
    /// A pre-start's answers outside the workspace's tabs, as a page over `over`; whether one
    /// opened. A host that cannot read them opens none.
    virtual bool openPrestartPage(const NativePrestartTabRequest& request, QQuickItem* over)
    {
        Q_UNUSED(request);
        Q_UNUSED(over);
        return false;
    }
    /// Ends with the host's own changes (scope, favourites, session) as well as the panels'.
    virtual Generation::Token beginImmobilisationCheck() = 0;

signals:
    void changed();
    /// Someone around the panels asks for an asset's history.
    void historyRequested(const QString& assetId, vantorel::HistoryPanelType panel);
    void immobilisationReset();
    /// The selected asset's immobilisation is to be checked again (after a refresh).
    void immobilisationCheckRequested();
};

} // namespace vantorel
