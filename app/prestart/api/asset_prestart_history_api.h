#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

class OnlinePrestartApi;

/// One asset's pre-starts for one person (the signed-in user, or a kiosk operator with a PIN
/// pass), over the online pre-start client: pages of rows with the recently reported issues,
/// one pre-start with its answers, and its photos and signature. It distrusts every answer:
/// anything for another asset or account is refused, and so is an answer that arrives after
/// the owner moved on. Failures are OnlinePrestartExceptions.
class AssetPrestartHistoryApi
{
public:
    /// Answers false once the account is no longer the current one.
    using IsCurrent = std::function<bool()>;

    /// `api` is not owned and must outlive the reader. `identity` is {"mode": "user"} or a
    /// kiosk operator's {"mode": "pin", "operator_id", "pin_session"}; it is kept as given.
    AssetPrestartHistoryApi(OnlinePrestartApi& api, qint64 assetId, qint64 websiteUserId,
                            Json identity = Json{{"mode", "user"}}, IsCurrent isCurrent = {});

    /// A page of at most `limit` (1 to 50) pre-starts, newest first, after `cursor`.
    QCoro::Task<Json> list(int limit, std::optional<QString> cursor = std::nullopt);
    /// One pre-start of the asset with its answers, photos and documents.
    QCoro::Task<Json> detail(qint64 prestartId);
    /// A photo or signature that a detail named.
    QCoro::Task<QByteArray> media(QString path);

    /// The checks of a list reply, which throw as list() does.
    static void checkPage(const Json& reply, qint64 assetId, qint64 websiteUserId, int limit,
                          const std::optional<QString>& cursor);
    /// The checks of a detail reply, which throw as detail() does.
    static void checkDetail(const Json& reply, qint64 assetId, qint64 websiteUserId, qint64 prestartId);

private:
    void checkActive() const;

    OnlinePrestartApi& m_api;
    qint64 m_assetId;
    qint64 m_websiteUserId;
    const Json m_identity;
    IsCurrent m_isCurrent;
};

} // namespace vantorel
