#pragma once

#include "prestart/api/kiosk_sync_stores.h"

namespace vantorel {

class SecureStore;

/// The operators who may sign in online on this screen: names and PIN lengths, no hashes.
class OnlineOperatorStore final : public SyncOnlineOperatorStore
{
public:
    static constexpr const char* key = "vantorel.kiosk.online_operators";

    /// `store` is not owned and must outlive this one.
    explicit OnlineOperatorStore(SecureStore& store);

    QCoro::Task<> replace(QList<SnapshotOperator> operators) override;

private:
    SecureStore& m_store;
};

} // namespace vantorel
