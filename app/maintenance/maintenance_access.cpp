/*
 * Decides which accounts may use native Maintenance and opens its repository for the current
 * session. The opening coroutine places the account check between two cookie reads and also
 * compares a session token, so a client is created only if both still match. Refusals are thrown,
 * so a caller that gets a result holds a non-null repository.
 */
#include "maintenance/maintenance_access.h"

#include "core/validation.h"
#include "live_map/client/area_client_session.h"
#include "live_map/client/live_map_api.h"

namespace vantorel {

QStringList nativeMaintenanceAdmittedAddresses()
{
    // Entries must be lower case without outer spaces, because the lookup normalises only the
    // account's email.
    return {QStringLiteral("native-access-test@vantorel.example")};
}

bool canUseNativeMaintenance(const std::optional<SavedTabsAccount>& account)
{
    return nativeAreaAdmits(account, [](const QString& email) {
        return nativeMaintenanceAdmittedAddresses().contains(email.trimmed().toLower());
    });
}

NativeMaintenanceApi::NativeMaintenanceApi(std::unique_ptr<LiveMapApi> client, QString websiteUserId)
    : m_client(std::move(client))
    , m_websiteUserId(std::move(websiteUserId))
{
    // Rejecting null here lets close() and the destructor use the client without a test.
    if (!m_client)
        throw std::invalid_argument("Maintenance needs a platform client.");
    if (!validation::isEntityId(m_websiteUserId))
        throw std::invalid_argument("Invalid maintenance identifier.");
}

NativeMaintenanceApi::~NativeMaintenanceApi()
{
    close();
}

void NativeMaintenanceApi::close()
{
    m_client->close();
}

QCoro::Task<std::unique_ptr<MaintenanceRepository>>
openMaintenanceRepository(std::shared_ptr<AreaClientSession> session)
{
    using Flags = MaintenanceException::Flags;
    // Taken before the first suspension, so the later isCurrent() test spans all three awaits.
    const quint64 token = session->sessionToken();
    auto firstRead = session->readCookie();
    const std::optional<QString> cookie = co_await firstRead;
    if (!cookie || cookie->isEmpty())
        throw MaintenanceException(QStringLiteral("Sign in again to open Maintenance."), Flags{false, false, true});
    auto verify = session->verifyAccount();
    co_await verify;
    auto again = session->readCookie();
    const std::optional<QString> after = co_await again;
    // Cookie A before and B after verification skips this block and ends in the account-changed
    // error.
    if (session->isCurrent(token) && after == cookie) {
        if (!session->areaAvailable(QStringLiteral("maintenance")))
            throw MaintenanceException(
                QStringLiteral("Native Maintenance is currently available to test accounts only."), Flags{}, 403);
        co_return std::make_unique<NativeMaintenanceApi>(session->createClient(cookie), session->websiteUserId());
    }
    throw MaintenanceException(QStringLiteral("Your account changed. Reopen Maintenance."), Flags{false, false, true});
}

} // namespace vantorel
