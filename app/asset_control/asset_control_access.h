#pragma once

#include "core/area_exception.h"
#include "saved_tabs/saved_tabs_account.h"

#include <QCoro/QCoroTask>

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vantorel {

class AreaClientSession;
class LiveMapApi;

struct AssetControlFailureFlags
{
    bool serverUpdateRequired = false;
    bool sessionLost = false;
    bool accountChanged = false;
    bool editConflict = false;
};

/// A failure of asset control: a sentence for the user, four flags and the HTTP status.
class AssetControlException : public AreaException<AssetControlFailureFlags>
{
public:
    using Flags = AssetControlFailureFlags;
    using AreaException::AreaException;

    bool sessionLost() const { return flags().sessionLost; }
    bool accountChanged() const { return flags().accountChanged; }
};

/// Whether the account may use native asset control: a superuser, or an account whose e-mail
/// is entirely 7-bit ASCII and, lower-cased (not trimmed), one of the admitted addresses of the
/// deployment (VantorelConfig::assetControlAdmittedAddresses()).
bool nativeAssetControlRolloutAllowed(const std::optional<SavedTabsAccount>& account);

/// The text when it is an asset-control identifier ("^[1-9][0-9]{0,9}$" within the 32-bit
/// range); otherwise std::invalid_argument "Invalid asset control identifier.".
QString assetControlId(const QString& text);

/// What an asset-control workspace loads through (the data layer of asset control fills it).
class AssetControlRepository
{
public:
    virtual ~AssetControlRepository() = default;
    virtual void close() = 0;
};

/// The asset-control client of the session's verified account, after the session cookie, the
/// account check and the access rule held throughout; fails with AssetControlException (or the
/// account check's own failure).
QCoro::Task<std::unique_ptr<AssetControlRepository>>
openAssetControlRepository(std::shared_ptr<AreaClientSession> session);

} // namespace vantorel
