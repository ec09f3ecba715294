#pragma once

#include "asset_control/asset_control_history_models.h"
#include "asset_control/asset_control_history_panel.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <optional>

namespace vantorel {

class NativeAssetControlApi;

/// The change history and the device log of an asset, read through the asset-control client
/// with its session checks. Arguments are checked before anything is sent
/// (AssetControlHistoryArgumentError); a reply outside its rules, or answering another question,
/// fails with the AssetControlException the panel shows; the client's own failures pass unchanged.
class NativeAssetControlHistoryApi
{
public:
    /// `client` must outlive this object; a read still running when it goes fails at its next step.
    explicit NativeAssetControlHistoryApi(NativeAssetControlApi& client);

    /// One page (1 to 100,000) of the asset's changes under `filter`.
    QCoro::Task<AssetControlChangesPage> changes(QString assetId, AssetControlChangesFilter filter = {}, int page = 1);
    /// Up to 50 records, newest first, of both days or none, after `cursor` when given.
    QCoro::Task<AssetControlDeviceLogPage> deviceLog(QString assetId, AssetControlHistoryDates dates = {},
                                                     std::optional<QString> cursor = std::nullopt);
    /// The client's session check.
    QCoro::Task<> verifyAccount();

private:
    NativeAssetControlApi& m_client;
};

} // namespace vantorel
