#include "kiosk/online_operator_store.h"

#include "core/json.h"
#include "platform/secure_store.h"

namespace vantorel {

OnlineOperatorStore::OnlineOperatorStore(SecureStore& store)
    : m_store(store)
{ }

QCoro::Task<> OnlineOperatorStore::replace(QList<SnapshotOperator> operators)
{
    OrderedJson list = OrderedJson::array();
    for (const SnapshotOperator& person : operators) {
        // An operator without a list of assets may sign in nowhere online.
        if (!person.assetIds)
            continue;
        OrderedJson assets = OrderedJson::array();
        for (const qint64 assetId : *person.assetIds)
            assets.push_back(assetId);
        list.push_back({{"website_user_id", person.websiteUserId},
                        {"full_name", person.fullName.toStdString()},
                        {"pin_length", person.pinLength},
                        {"asset_ids", std::move(assets)}});
    }
    co_await m_store.write(QString::fromLatin1(key), QString::fromUtf8(encodeJson(list)));
}

} // namespace vantorel
