#pragma once

#include "prestart/cache/sync_snapshot.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

/// One operator who may sign in by PIN on a kiosk screen. The hash is a secret: the text form
/// names the operator's id alone.
struct PinEntry
{
    qint64 websiteUserId = 0;
    QString fullName;
    QString pinHash;
    qint64 pinLength = 6;
    std::optional<QDateTime> lockedUntil;
    QList<qint64> assetIds;

    /// The entry of a snapshot operator; none without a PIN hash, or with an empty one.
    static std::optional<PinEntry> fromSnapshot(const SnapshotOperator& person);

    bool operator==(const PinEntry&) const = default;
    QString toString() const;
};

/// What the sync reads of a PIN vault: the snapshot its entries came from, the entries, and the
/// wrong PINs not yet reported to the platform.
struct PinVaultContents
{
    std::optional<QString> snapshotId;
    QList<PinEntry> entries;
    qint64 unreportedFailures = 0;
};

/// The kiosk screen's PIN vault as the sync fills it. Each operation runs on its own, one after
/// another with every other operation on the vault; store failures reach the caller.
class SyncPinVault
{
public:
    virtual ~SyncPinVault() = default;

    /// False for no id; otherwise whether the stored entries came from that snapshot.
    virtual QCoro::Task<bool> filledFrom(std::optional<QString> snapshotId) = 0;
    /// Asks `isCurrent` first and writes nothing unless it answers true; then stores the entries
    /// under the snapshot id, keeping the attempt counters, and answers true.
    virtual QCoro::Task<bool> replaceEntries(QList<PinEntry> entries, std::function<bool()> isCurrent,
                                             QString snapshotId) = 0;
    virtual QCoro::Task<PinVaultContents> read() = 0;
    /// Lowers the unreported failures by `count`, not below 0.
    virtual QCoro::Task<> markReported(qint64 count) = 0;
};

/// The kiosk screen's list of operators who may sign in online, as the sync replaces it.
class SyncOnlineOperatorStore
{
public:
    virtual ~SyncOnlineOperatorStore() = default;

    /// Keeps the operators whose asset ids are present, without their PIN hashes.
    virtual QCoro::Task<> replace(QList<SnapshotOperator> operators) = 0;
};

} // namespace vantorel
