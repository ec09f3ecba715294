#pragma once

#include "../live_map/sim_harness.h"
#include "../live_map/task_runner.h"

#include "asset_control/native_asset_control_api.h"
#include "sim/asset_control_ledger.h"
#include "sim/sim_options.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vantorel::testing {

/// The longest a test waits for the simulator.
inline constexpr int waitMs = 20000;

/// A repository factory's answer: `client`, ready at once.
inline QCoro::Task<std::unique_ptr<NativeAssetControlApi>> readyClient(std::unique_ptr<NativeAssetControlApi> client)
{
    co_return client;
}

/// Asset-control clients of one signed-in demo account on a simulator of their own, and the
/// simulator's asset-control ledger, whose switches every test may flip.
class AssetControlClientRig
{
public:
    explicit AssetControlClientRig(const QString& username = QStringLiteral("admin"));
    /// The same on a simulator made with `options` (a larger fleet, say).
    AssetControlClientRig(const QString& username, const sim::SimOptions& options);
    ~AssetControlClientRig();

    SimulatorFixture& sim() { return *m_sim; }
    /// The session the clients read, which a test may change as another sign-in would.
    SessionHolder& session() { return m_session; }
    const QString& websiteUserId() const { return m_websiteUserId; }

    /// A new client over a new platform client of the account's session.
    std::unique_ptr<NativeAssetControlApi> client();

    /// Changes the ledger on the simulator's thread.
    void set(const std::function<void(sim::AssetControlLedger&)>& change);
    /// Every switch and fault back to a platform that serves all of asset control.
    void reset();

    /// Requests on `path`, and the last one's query and method.
    int requests(const QString& path);
    std::optional<sim::SimRequest> lastRequest(const QString& path);
    int totalRequests();

    /// The first `count` asset ids of a demo client.
    QStringList assetsOf(int clientId, int count);
    /// A site of a demo client.
    QString siteOf(int clientId);
    /// The revision the platform holds for an asset.
    QString revisionOf(const QString& assetId);
    /// An envelope of this account with `rest` appended, as a raw JSON reply.
    QByteArray reply(const QByteArray& rest, const QByteArray& version = "1");

private:
    std::unique_ptr<SimulatorFixture> m_sim;
    SessionHolder m_session;
    FakeClock m_clock;
    QString m_websiteUserId;
};

/// A scope of `type` and `id` with no name, as a tab's request names it.
inline AssetControlScope scopeOf(const QString& type, const QString& id)
{
    AssetControlScope::Fields fields;
    fields.type = type;
    fields.id = id;
    return AssetControlScope(fields);
}

inline QString assetPath(const QString& assetId)
{
    return QStringLiteral("/native-asset-control/assets/") + assetId + QLatin1Char('/');
}

inline const QString bootstrapPath = QStringLiteral("/native-asset-control/bootstrap/");
inline const QString assetsPath = QStringLiteral("/native-asset-control/assets/");
inline const QString summaryPath = QStringLiteral("/native-asset-control/summary/");
inline const QString categoriesPath = QStringLiteral("/native-asset-control/categories/");

} // namespace vantorel::testing
