#include "maintenance/maintenance_access.h"

#include "core/validation.h"
#include "live_map/client/live_map_api.h"

namespace vantorel {

MaintenanceException::MaintenanceException(const QString& message, Flags flags, std::optional<int> statusCode)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_flags(flags)
    , m_statusCode(statusCode)
{ }

QStringList nativeMaintenanceAdmittedAddresses()
{
    return {QStringLiteral("native-access-test@vantorel.example")};
}

bool canUseNativeMaintenance(const std::optional<SavedTabsAccount>& account)
{
    if (!account)
        return false;
    if (account->isSuperuser)
        return true;
    if (!account->email)
        return false;
    return nativeMaintenanceAdmittedAddresses().contains(account->email->trimmed().toLower());
}

NativeMaintenanceApi::NativeMaintenanceApi(std::unique_ptr<LiveMapApi> client, QString websiteUserId)
    : m_client(std::move(client))
    , m_websiteUserId(std::move(websiteUserId))
{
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

} // namespace vantorel
