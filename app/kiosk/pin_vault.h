#pragma once

#include "prestart/api/kiosk_sync_stores.h"

#include <QDateTime>

#include <chrono>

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
    /// Deletes the document.
    QCoro::Task<> clear();
    /// Moves the stored times by a detected clock change `shift` and keeps them out of the
    /// future; writes only when one of them changed. Answers the contents as they now stand.
    QCoro::Task<PinVaultContents> settle(QDateTime now, std::chrono::microseconds shift);
    /// A right PIN: the windows and the cool-down end; the unreported count stays.
    QCoro::Task<> recordSuccess();
    /// One more wrong PIN, after settling the times. The failure that stops the keypad for the
    /// hour also erases every entry and the snapshot id in the same write. Answers once the
    /// write has finished, with the new attempts.
    QCoro::Task<PinAttempts> recordFailure(QDateTime now, std::chrono::microseconds shift);

private:
    SecureStore& m_store;
};

} // namespace vantorel
