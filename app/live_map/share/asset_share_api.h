#pragma once

#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/share/asset_share_models.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

/// The share links of one asset under one account: lists, creates and revokes public links of
/// a history window through the workspace's platform client.
///
/// Every operation proves, before and after each wait, that the sharing context is still open,
/// that the session is the one the first check pinned and that the signed-in account is the
/// expected one. Failures reach the caller as one LiveMapException whose sentence is shown as
/// it is; refused drafts as LiveMapArgumentError. Tokens and URLs are never logged.
///
/// Operations keep what they need alive themselves, so the owner may drop the client while
/// one runs; its result then fails the is-open check or finds the platform client gone.
class NativeAssetShareApi
{
public:
    /// Answers false once the sharing context is no longer current.
    using IsOpen = std::function<bool()>;

    /// Refuses an asset id that is not an entity id of at most 2147483647 and a given
    /// website user id that is not an entity id (LiveMapArgumentError "The share account or
    /// asset could not be verified.").
    NativeAssetShareApi(LiveMapApi& client, const LiveMapAsset& asset, std::optional<QString> expectedWebsiteUserId,
                        IsOpen isOpen);

    QString assetId() const;
    const LiveMapApi* client() const;

    /// The asset's links in the platform's order.
    QCoro::Task<QList<AssetShareLink>> list();
    /// Validates the draft against the client's clock first, then creates the link.
    QCoro::Task<AssetShareCreated> create(AssetShareDraft draft);
    /// Revokes the link with that token once a fresh list still holds it.
    QCoro::Task<> revoke(AssetShareLink link);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace vantorel
