#pragma once

#include "prestart/api/kiosk_sync_stores.h"

namespace vantorel {

class SecureStore;

/// The kiosk's stored operator PINs and wrong-PIN counters: one JSON document in the secure
/// store. Every instance shares one chain, so no two operations of any vault interleave.
class PinVault final : public SyncPinVault
{
public:
    static constexpr const char* key = "vantorel.pin_vault";

    /// `store` is not owned and must outlive the vault.
    explicit PinVault(SecureStore& store);

    QCoro::Task<bool> filledFrom(std::optional<QString> snapshotId) override;
    QCoro::Task<bool> replaceEntries(QList<PinEntry> entries, std::function<bool()> isCurrent,
                                     QString snapshotId) override;
    /// A missing or unreadable document reads as empty.
    QCoro::Task<PinVaultContents> read() override;
    QCoro::Task<> markReported(qint64 count) override;

private:
    SecureStore& m_store;
};

} // namespace vantorel
