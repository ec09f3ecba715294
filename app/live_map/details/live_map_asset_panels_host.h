#pragma once

#include "live_map/details/asset_panels_host.h"

#include <QPointer>

#include <functional>
#include <optional>

class QQmlEngine;

namespace vantorel {

struct AssetDetailsServices;
class LiveMapScreenState;
struct NativePrestartWorkspaceInputs;

/// The live map as the host of its asset details: reads the screen's selection, fleet and
/// scope and hands the panels' actions back to it, without the screen knowing of them.
class LiveMapAssetPanelsHost final : public AssetPanelsHost
{
    Q_OBJECT

public:
    /// Makes the history of a request as a page's item, which closes its page through the given
    /// callback; none, or a null item: no page opens.
    using HistoryPageFactory =
        std::function<QQuickItem*(const NativeHistoryTabRequest&, std::function<void()> close, QQmlEngine&)>;

    /// Fills a pushed pre-start page's client factory and account check; none: no page.
    using PrestartPageInputs = std::function<void(const NativePrestartTabRequest&, NativePrestartWorkspaceInputs&)>;

    LiveMapAssetPanelsHost(LiveMapScreenState& screen, HistoryPageFactory historyPage, QObject* parent = nullptr);

    void setPrestartPage(PrestartPageInputs prestartPage) { m_prestartPage = std::move(prestartPage); }

    /// The host and the services of a live map tab (a LiveMapWorkspace), the host owned by
    /// `owner`; none for any other object.
    static std::optional<AssetDetailsServices> servicesOf(QObject* workspace, QObject* owner);

    std::optional<LiveMapAsset> selectedAsset() const override;
    std::optional<QString> selectedAssetId() const override;
    std::optional<QString> followedAssetId() const override;
    std::optional<LiveMapAsset> assetById(const QString& assetId) const override;
    QList<LiveMapAsset> assets() const override;
    qint64 fleetRevision() const override;
    std::optional<QString> resolvedClientId(const LiveMapAsset& asset) const override;
    QString clientName(const LiveMapAsset& asset) const override;
    bool acrossClients() const override;
    bool partialFleet() const override;
    bool active() const override;
    bool foreground() const override;
    bool signInNeeded() const override;
    bool switchingClient() const override;
    bool loading() const override;
    std::optional<QString> websiteUserId() const override;
    QUrl platformOrigin() const override;
    const LiveMapBootstrap* bootstrap() const override;
    bool compact() const override;
    bool usesSidebar() const override;
    AssetPanelsTrail trail() const override;
    NativeHistoryTabRequest::Options historyOptions() const override;
    bool isFavourite(const LiveMapAsset& asset) const override;
    bool canEditFavourites() const override;
    bool favouriteSaving(const QString& assetId) const override;
    void toggleFavourite(const LiveMapAsset& asset) override;
    void toggleFollow(const QString& assetId) override;
    void stopFollowing() override;
    void openAssetPage(const QString& assetId) override;
    void closeDetails() override;
    void setTrailMinutes(int minutes) override;
    void reloadTrail() override;
    void fit(const QList<GeoPoint>& points, double maxZoom) override;
    void select(const QString& assetId, std::optional<GeoPoint> at) override;
    void reportSignInNeeded() override;
    Route* openHistoryPage(const NativeHistoryTabRequest& request, QQuickItem* over) override;
    bool openPrestartPage(const NativePrestartTabRequest& request, QQuickItem* over) override;
    Generation::Token beginImmobilisationCheck() override;

private:
    QPointer<LiveMapScreenState> m_screen;
    HistoryPageFactory m_historyPage;
    PrestartPageInputs m_prestartPage;
};

} // namespace vantorel
