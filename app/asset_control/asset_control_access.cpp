#include "asset_control/asset_control_access.h"

#include "core/validation.h"
#include "live_map/client/live_map_api.h"

namespace vantorel {

AssetControlException::AssetControlException(const QString& message, Flags flags, std::optional<int> statusCode)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_flags(flags)
    , m_statusCode(statusCode)
{ }

QStringList nativeAssetControlAdmittedAddresses()
{
    return {QStringLiteral("native-access-test@vantorel.example")};
}

bool nativeAssetControlRolloutAllowed(const std::optional<SavedTabsAccount>& account)
{
    if (!account)
        return false;
    if (account->isSuperuser)
        return true;
    if (!account->email)
        return false;
    for (const QChar c : *account->email)
        if (c.unicode() > 0x7F)
            return false;
    return nativeAssetControlAdmittedAddresses().contains(account->email->toLower());
}

QString assetControlId(const QString& text)
{
    if (!validation::isEntityId(text, 2147483647))
        throw std::invalid_argument("Invalid asset control identifier.");
    return text;
}

NativeAssetControlApi::NativeAssetControlApi(std::unique_ptr<LiveMapApi> client, QString websiteUserId)
    : m_client(std::move(client))
    , m_websiteUserId(assetControlId(websiteUserId))
{
    if (!m_client)
        throw std::invalid_argument("Asset control needs a platform client.");
}

NativeAssetControlApi::~NativeAssetControlApi()
{
    close();
}

void NativeAssetControlApi::close()
{
    m_client->close();
}

} // namespace vantorel
