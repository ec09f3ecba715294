#pragma once

#include "asset_control/asset_control_models.h"
#include "core/area_exception.h"
#include "saved_tabs/saved_tabs_account.h"

#include <QCoro/QCoroTask>

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vantorel {

class AreaClientSession;
class NativeAssetControlApi;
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

/// What an asset-control workspace loads through: the hierarchy, pages of assets and one
/// asset, under the session it first saw.
class AssetControlRepository
{
public:
    using Visibility = AssetControlHierarchyVisibility;

    virtual ~AssetControlRepository() = default;
    virtual QCoro::Task<AssetControlBootstrap> bootstrap(Visibility visibility = Visibility()) = 0;
    /// A page of assets by reference, from `cursor` (none: the first page).
    virtual QCoro::Task<AssetControlPage> list(std::optional<QString> cursor, AssetControlScope scope,
                                               AssetControlStatus status, Visibility visibility, int limit = 50,
                                               QString query = {}) = 0;
    /// list() in a given order and category ("all", "uncategorised" or a category id).
    virtual QCoro::Task<AssetControlPage> listFiltered(QString category, std::optional<QString> cursor,
                                                       QString search, AssetControlScope scope, QString sort,
                                                       AssetControlStatus status, Visibility visibility,
                                                       int limit = 50) = 0;
    virtual QCoro::Task<AssetControlDetail> detail(QString assetId, Visibility visibility = Visibility()) = 0;
    /// Fails unless the web session is there and is the one first seen.
    virtual QCoro::Task<> verifyAccount() = 0;
    virtual void close() = 0;
};

/// The fleet summary and category counts, which a holder reaches after testing that its
/// repository offers them.
class AssetControlQueryRepository
{
public:
    using Visibility = AssetControlHierarchyVisibility;

    virtual ~AssetControlQueryRepository() = default;
    /// `category`: none, "all", "uncategorised" or a category id.
    virtual QCoro::Task<AssetControlSummary> summary(std::optional<QString> category, QString search,
                                                     AssetControlScope scope, AssetControlStatus status,
                                                     Visibility visibility) = 0;
    virtual QCoro::Task<AssetControlCategories> categories(AssetControlScope scope, AssetControlStatus status,
                                                           Visibility visibility, QString query = {}) = 0;
};

/// The asset-control client of the session's verified account, after the session cookie, the
/// account check and the access rule held throughout; fails with AssetControlException (or the
/// account check's own failure).
QCoro::Task<std::unique_ptr<AssetControlRepository>>
openAssetControlRepository(std::shared_ptr<AreaClientSession> session);
/// The same client with all its operations, for a workspace.
QCoro::Task<std::unique_ptr<NativeAssetControlApi>>
openNativeAssetControlApi(std::shared_ptr<AreaClientSession> session);

} // namespace vantorel
