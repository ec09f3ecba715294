#pragma once

#include "asset_control/asset_control_access.h"
#include "asset_control/asset_control_models.h"
#include "core/json.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace vantorel {

class LiveMapApi;
class LiveMapException;

/// The asset-control client of one verified account: it owns the platform client made for the
/// workspace and the account's website user id, pins the web session it first saw, and turns
/// every failure into an AssetControlException with a sentence for the user. A request still
/// running when the client goes keeps what it needs alive and fails at its next step.
class NativeAssetControlApi : public AssetControlRepository
{
public:
    /// `websiteUserId` must be an asset-control identifier.
    NativeAssetControlApi(std::unique_ptr<LiveMapApi> client, QString websiteUserId);
    ~NativeAssetControlApi() override;

    LiveMapApi& client() const { return *m_state->client; }
    const QString& websiteUserId() const { return m_state->websiteUserId; }

    /// Fails unless the web session is there and is the one this client saw first.
    QCoro::Task<> verifySession();
    /// The editor data of one asset.
    QCoro::Task<AssetControlEditorData> loadEditor(QString assetId);
    /// The asset, its readings and its pages, under the default hierarchy visibility (every
    /// client status, deactivated customers and sites shown).
    QCoro::Task<AssetControlDetail> detail(QString assetId);
    /// What 1 to 100 distinct assets, at these revisions, offer together.
    QCoro::Task<AssetControlBulkOptions> loadBulkOptions(QList<AssetControlRevision> revisions);
    /// One bulk change: "edit" with `fields`, "move" with `siteId`, or "activate",
    /// "deactivate", "activation_ready" with neither.
    QCoro::Task<AssetControlBulkResult> bulkMutate(QList<AssetControlRevision> revisions, QString operation,
                                                   Json fields = Json::object(),
                                                   std::optional<QString> siteId = std::nullopt);
    void close() override;
    bool isClosed() const;

    /// The failure of a platform request as asset control reports it.
    static AssetControlException translate(const LiveMapException& error);

private:
    struct State
    {
        std::shared_ptr<LiveMapApi> client;
        QString websiteUserId;
        std::optional<QString> session;
    };

    static QCoro::Task<> verify(std::shared_ptr<State> state);
    /// GET or POST (with the CSRF token) under the session checks; the reply after its envelope
    /// ("version" 1, this account) was checked.
    static QCoro::Task<Json> call(std::shared_ptr<State> state, QString path, std::optional<Json> body);
    static QCoro::Task<AssetControlDetail> assetDetail(std::shared_ptr<State> state, QString assetId);
    static QCoro::Task<AssetControlEditorData> editor(std::shared_ptr<State> state, QString assetId);
    static QCoro::Task<AssetControlBulkOptions> options(std::shared_ptr<State> state,
                                                        QList<AssetControlRevision> revisions);
    static QCoro::Task<AssetControlBulkResult> mutate(std::shared_ptr<State> state,
                                                      QList<AssetControlRevision> revisions, QString operation,
                                                      Json fields, std::optional<QString> siteId);

    std::shared_ptr<State> m_state;
};

} // namespace vantorel
