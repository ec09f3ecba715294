/*
 * Signs one demo account in on a simulator and hands out API clients that share that session and
 * one fake clock. Lookups and ledger changes go through control().run(), whose lambdas fill locals
 * captured by reference, so the code counts on run() having finished its lambda before it returns.
 * Numeric ids are turned into text on the way out, the form the client side uses.
 */
#include "asset_control_client_rig.h"

#include "sim/platform_simulator.h"
#include "support/settle_posted_work.h"

namespace vantorel::testing {

AssetControlClientRig::AssetControlClientRig(const QString& username)
    : AssetControlClientRig(username, SimulatorFixture::testOptions())
{ }

AssetControlClientRig::AssetControlClientRig(const QString& username, const sim::SimOptions& options)
    : m_sim(std::make_unique<SimulatorFixture>(options))
{
    m_sim->useAsAppPlatform();
    m_session.value = signInOverHttp(*m_sim, username).sessionId;
    m_websiteUserId = QString::number(m_sim->account(username).websiteUserId);
}

AssetControlClientRig::~AssetControlClientRig()
{
    // A reply still on its way reads the clock: let it land before the clock goes.
    settlePostedWork();
}

std::unique_ptr<NativeAssetControlApi> AssetControlClientRig::client()
{
    LiveMapApiOptions options;
    // A bare pointer to the rig's own clock: the rig must outlive each client it hands out.
    options.clock = &m_clock;
    auto platform = std::make_unique<LiveMapApi>(QUrl(m_sim->origin()), m_session.reader(), options);
    return std::make_unique<NativeAssetControlApi>(std::move(platform), m_websiteUserId);
}

void AssetControlClientRig::set(const std::function<void(sim::AssetControlLedger&)>& change)
{
    m_sim->control().run([&](sim::PlatformSimulator& s) { change(s.assetControl()); });
}

void AssetControlClientRig::reset()
{
    m_sim->control().clearFaults();
    set([](sim::AssetControlLedger& ledger) { ledger.resetSwitches(); });
}

int AssetControlClientRig::requests(const QString& path)
{
    return m_sim->control().requestCount(path);
}

std::optional<sim::SimRequest> AssetControlClientRig::lastRequest(const QString& path)
{
    std::optional<sim::SimRequest> found;
    m_sim->control().run([&](sim::PlatformSimulator& s) { found = s.lastRequest(path); });
    return found;
}

int AssetControlClientRig::totalRequests()
{
    int total = 0;
    m_sim->control().run([&](sim::PlatformSimulator& s) { total = s.totalRequestCount(); });
    return total;
}

QStringList AssetControlClientRig::assetsOf(int clientId, int count)
{
    QStringList ids;
    // mid() stops at the end of the list, so a client with 3 assets yields 3 ids for a count of 5.
    for (const int id : m_sim->control().assetIdsOfClient(clientId).mid(0, count))
        ids.append(QString::number(id));
    return ids;
}

QString AssetControlClientRig::siteOf(int clientId)
{
    QString id;
    m_sim->control().run([&](sim::PlatformSimulator& s) {
        // The isEmpty() check keeps the first match in fleet order; a client without sites gives
        // an empty id.
        for (const sim::FleetSite& site : s.fleet().sites())
            if (site.clientId == clientId && id.isEmpty())
                id = QString::number(site.id);
    });
    return id;
}

QString AssetControlClientRig::revisionOf(const QString& assetId)
{
    QString revision;
    m_sim->control().run([&](sim::PlatformSimulator& s) {
        // The looked-up asset is dereferenced directly, so assetId must be the number of an asset
        // in the fleet.
        revision = s.assetControl().revisionText(*s.fleet().asset(assetId.toInt()));
    });
    return revision;
}

QByteArray AssetControlClientRig::reply(const QByteArray& rest, const QByteArray& version)
{
    // Both arguments go in as raw JSON text: rest is a run of members without braces or a leading
    // comma, such as "items": [], and version stands unquoted, so a test can pass a wrong type
    // there.
    return rawJson("{\"version\": " + version + ", \"website_user_id\": \"" + m_websiteUserId.toUtf8() + "\""
                   + (rest.isEmpty() ? QByteArray() : ", " + rest) + "}");
}

} // namespace vantorel::testing
