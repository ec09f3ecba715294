/*
 * Stands in for the map around the details panels, so that tests can drive an
 * AssetDetailsController without a real map. A test sets plain fields on the fake host and emits
 * `changed`, or uses the helpers that do both; the panels then read those values back through the
 * AssetPanelsHost overrides. Commands going the other way are only recorded, so a command such as
 * follow or select never alters the state the fake reports. HostedDetails wires one controller to
 * such a host, a fake clock and an API client.
 */
#pragma once

#include "support/core/fake_clock.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_bootstrap.h"
#include "live_map/details/asset_details_controller.h"
#include "live_map/details/asset_panels_host.h"
#include "live_map/details/immobilisation_sheet.h"
#include "navigation/route.h"

#include <QQuickItem>

#include <memory>

namespace vantorel::testing {

// Assets built here differ only in id, name, reference and, if given, client. Status and position
// are the same for all, so switching from asset 1 to asset 2 changes nothing but who the asset is.
inline LiveMapAsset hostAsset(const QString& id, const QString& clientId = QStringLiteral("5"))
{
    return LiveMapAsset::fromJson(id, Json{{"name", "Asset " + id.toStdString()},
                                           {"reference", "REF-" + id.toStdString()},
                                           {"status", "active"},
                                           {"client_id", clientId.toStdString()},
                                           {"location",
                                            {{"latitude", -27.4},
                                             {"longitude", 153.0},
                                             {"receive_time", "2026-12-16T09:00:00.000Z"}}}});
}

/// A host with no map behind it: what it answers is set by the test, what it is asked is kept.
class FakeAssetPanelsHost final : public AssetPanelsHost
{
public:
    QList<LiveMapAsset> fleet{hostAsset(QStringLiteral("1")), hostAsset(QStringLiteral("2"))};
    // Only `update` moves this. A test that edits `fleet` directly has to raise it and emit
    // `changed` itself.
    qint64 revision = 1;
    std::optional<QString> selectedId;
    std::optional<QString> followedId;
    bool shown = true;
    bool resumed = true;
    bool expired = false;
    bool narrow = true;
    bool sidebar = false;
    bool manyClients = false;
    /// None: the map's bootstrap is not ready.
    std::optional<LiveMapBootstrap> ready;
    AssetPanelsTrail recentTrail;
    NativeHistoryTabRequest::Options look;
    /// What the panels asked, one line a call.
    QStringList asked;
    QList<NativeHistoryTabRequest> histories;
    /// What openHistoryPage answers.
    Route* page = nullptr;

    // The test's way to change the selection; nullopt clears it. The `select` override below is
    // the panels' request and leaves `selectedId` alone.
    void selectAsset(std::optional<QString> id)
    {
        selectedId = std::move(id);
        emit changed();
    }

    /// Merges `fields` into the record of `assetId`, as a live update does.
    void update(const QString& assetId, const Json& fields)
    {
        // The merged result replaces the stored asset. An id that matches no asset changes no
        // record, yet still counts as a new revision and is signalled.
        for (LiveMapAsset& asset : fleet)
            if (asset.assetId() == assetId)
                asset = asset.merge(fields);
        // Raised before the signal, so a listener that calls fleetRevision while handling it
        // already gets the new number.
        ++revision;
        emit changed();
    }

    std::optional<LiveMapAsset> selectedAsset() const override
    {
        // A selected id that is not in `fleet` gives no asset here, while selectedAssetId still
        // returns that id.
        return selectedId ? assetById(*selectedId) : std::nullopt;
    }
    std::optional<QString> selectedAssetId() const override { return selectedId; }
    std::optional<QString> followedAssetId() const override { return followedId; }
    std::optional<LiveMapAsset> assetById(const QString& assetId) const override
    {
        for (const LiveMapAsset& asset : fleet)
            if (asset.assetId() == assetId)
                return asset;
        return std::nullopt;
    }
    QList<LiveMapAsset> assets() const override { return fleet; }
    qint64 fleetRevision() const override { return revision; }
    std::optional<QString> resolvedClientId(const LiveMapAsset& asset) const override { return asset.clientId(); }
    QString clientName(const LiveMapAsset&) const override { return QStringLiteral("Five"); }
    bool acrossClients() const override { return manyClients; }
    bool partialFleet() const override { return false; }
    bool active() const override { return shown; }
    bool foreground() const override { return resumed; }
    bool signInNeeded() const override { return expired; }
    bool switchingClient() const override { return false; }
    bool loading() const override { return false; }
    std::optional<QString> websiteUserId() const override { return QStringLiteral("7"); }
    QUrl platformOrigin() const override { return QUrl(QStringLiteral("https://platform.invalid/")); }
    // The pointer leads into `ready`, so it holds only until the test resets that field or the
    // host is destroyed. Null means not ready.
    const LiveMapBootstrap* bootstrap() const override { return ready ? &*ready : nullptr; }
    bool compact() const override { return narrow; }
    bool usesSidebar() const override { return sidebar; }
    AssetPanelsTrail trail() const override { return recentTrail; }
    NativeHistoryTabRequest::Options historyOptions() const override { return look; }
    bool isFavourite(const LiveMapAsset&) const override { return false; }
    bool canEditFavourites() const override { return true; }
    bool favouriteSaving(const QString&) const override { return false; }
    // Recorded only: isFavourite keeps answering false afterwards.
    void toggleFavourite(const LiveMapAsset& asset) override { asked.append("favourite " + asset.assetId()); }
    void toggleFollow(const QString& assetId) override { asked.append("follow " + assetId); }
    void stopFollowing() override { asked.append(QStringLiteral("stop following")); }
    void openAssetPage(const QString& assetId) override { asked.append("page " + assetId); }
    void closeDetails() override { asked.append(QStringLiteral("close")); }
    void setTrailMinutes(int minutes) override { asked.append("trail " + QString::number(minutes)); }
    void reloadTrail() override { asked.append(QStringLiteral("reload trail")); }
    // Keeps the number of points and the zoom, not the coordinates: three points with a limit of
    // 16 are recorded as "fit 3 at 16".
    void fit(const QList<GeoPoint>& points, double maxZoom) override
    {
        asked.append(QStringLiteral("fit %1 at %2").arg(points.size()).arg(maxZoom));
    }
    void select(const QString& assetId, std::optional<GeoPoint>) override { asked.append("select " + assetId); }
    void reportSignInNeeded() override { asked.append(QStringLiteral("sign in")); }
    // The whole request goes to `histories` and adds no line to `asked`. The fake does not own
    // `page`; the test that sets it keeps it alive.
    Route* openHistoryPage(const NativeHistoryTabRequest& request, QQuickItem*) override
    {
        histories.append(request);
        return page;
    }
    // Tokens for all checks on this host come from the one Generation member.
    Generation::Token beginImmobilisationCheck() override { return m_checks.next(); }

private:
    Generation m_checks;
};

/// The details bound to a fake host, with a platform client that nothing in front asks.
struct HostedDetails
{
    // Declaration order matters: `details` comes last and is therefore destroyed first, while the
    // clock, host, API client and item it was given pointers to still exist.
    FakeClock clock;
    FakeAssetPanelsHost host;
    // The callback finishes at once with no value, and the `.invalid` domain is reserved so that
    // it never resolves.
    LiveMapApi api{QUrl(QStringLiteral("https://platform.invalid")),
                   []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }};
    QQuickItem item;
    AssetDetailsController details;

    /// Without `immobiliser` the details offer no immobilisation.
    explicit HostedDetails(std::shared_ptr<ImmobilisationBackend> immobiliser = nullptr)
    {
        AssetDetailsServices services;
        services.host = &host;
        services.clock = &clock;
        services.api = &api;
        services.mapService = QUrl(QStringLiteral("https://map-service.invalid"));
        // The lambda holds its own shared reference and returns the same backend whatever argument
        // it gets, so a test can keep a pointer to that backend and change its answers later. With
        // a null backend the service stays unset.
        if (immobiliser)
            services.immobilisation = [immobiliser](std::optional<QString>) { return immobiliser; };
        details.configure(std::move(services));
        details.setHost(&item);
    }
};

} // namespace vantorel::testing
