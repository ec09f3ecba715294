#pragma once

#include "live_map/sim_harness.h"

#include "live_map/fleet/map_category_assignment.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace vantorel::testing {

inline const QString assetControlBulkPath = QStringLiteral("/native-asset-control/bulk/");
inline const QString assetControlOptionsPath = QStringLiteral("/native-asset-control/bulk-options/");

inline QString assetControlEditorPath(const QString& assetId)
{
    return QStringLiteral("/native-asset-control/assets/") + assetId + QStringLiteral("/edit/");
}

/// A signed-in demo account on the simulator and the asset-control client factory the live
/// map gets for it: each call of factory() makes a new client over the account's session.
struct AssetControlHarness
{
    SimulatorFixture& fixture;
    SessionHolder session;
    SimSession cookies;
    FakeClock clock;
    QString websiteUserId;
    int clientsMade = 0;
    /// The platform client of the last asset-control client made (owned by that client).
    LiveMapApi* lastClient = nullptr;

    /// Every platform client made, until each is gone.
    QList<QPointer<LiveMapApi>> clients;

    AssetControlHarness(SimulatorFixture& fixture, const QString& username);
    AssetControlHarness(const AssetControlHarness&) = delete;
    AssetControlHarness& operator=(const AssetControlHarness&) = delete;
    /// Waits until the clients made are gone: their requests read this harness's clock.
    ~AssetControlHarness();

    AssetControlRepositoryFactory factory();

    /// The first `count` asset ids of a client of the demo fleet.
    QStringList assetsOf(int clientId, int count);

    // The platform's side.
    void setCategories(const QString& assetId, const QList<int>& categoryIds);
    QList<int> categoriesOf(const QString& assetId);
    int siteOf(const QString& assetId);
    /// 0: no site.
    void setSite(const QString& assetId, int siteId);
    /// A change saved elsewhere: the asset's revision moves on.
    void changeElsewhere(const QString& assetId);
    void setUnavailable(int status);
};

} // namespace vantorel::testing
