#pragma once

#include "core/json.h"
#include "prestart/cache/sync_snapshot.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace vantorel {

/// A stored PIN vault value whose types break the whole document, which then reads as empty.
struct PinVaultUnreadable
{ };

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
    /// The entry of a stored vault element; none for an element to skip. Throws
    /// PinVaultUnreadable for a type that makes the whole vault unreadable.
    static std::optional<PinEntry> fromJson(const Json& element);
    OrderedJson toJson() const;

    /// The full name trimmed, else "Operator " and the id.
    QString displayName() const;
    bool signsInFor(qint64 assetId) const { return assetIds.contains(assetId); }
    /// The same operator with the same stored hash.
    bool sameAs(const PinEntry& other) const
    {
        return websiteUserId == other.websiteUserId && pinHash == other.pinHash;
    }

    bool operator==(const PinEntry&) const = default;
    QString toString() const;
};

/// What the keypad of a kiosk screen may do now.
struct PinLockout
{
    enum class Kind {
        open,
        coolingDown,
        stopped
    };

    Kind kind = Kind::open;
    /// The end of the cool-down; set for `coolingDown` alone.
    std::optional<QDateTime> until;

    static PinLockout pinOpen() { return {}; }
    static PinLockout pinCoolingDown(QDateTime end) { return {Kind::coolingDown, std::move(end)}; }
    static PinLockout pinStopped() { return {Kind::stopped, std::nullopt}; }

    bool operator==(const PinLockout&) const = default;
};

/// The wrong-PIN counters of a kiosk screen: a short window that cools the keypad down and a long
/// one that stops it, and the wrong PINs not yet reported to the platform.
struct PinAttempts
{
    static constexpr std::chrono::seconds shortWindow{300};
    static constexpr std::chrono::seconds longWindow{3600};
    static constexpr std::chrono::seconds coolDown{60};
    static constexpr qint64 softLimit = 5;
    static constexpr qint64 hardLimit = 20;

    qint64 soft = 0;
    std::optional<QDateTime> softSince;
    qint64 hard = 0;
    std::optional<QDateTime> hardSince;
    std::optional<QDateTime> coolUntil;
    bool wiped = false;
    qint64 unreported = 0;

    /// One more wrong PIN at `now`.
    PinAttempts failed(const QDateTime& now) const;
    /// A right PIN: the windows and the cool-down end; the unreported count stays.
    PinAttempts succeeded() const;
    /// The stored times moved by a detected clock change `shift` and kept out of the future.
    PinAttempts settledAt(const QDateTime& now, std::chrono::microseconds shift) const;
    PinLockout lockout(const QDateTime& now) const;

    /// The stored attempts; a value that is not an object (or none) reads as empty. Throws
    /// PinVaultUnreadable for a counter or flag of another type.
    static PinAttempts fromJson(const Json* value);
    OrderedJson toJson() const;

    bool operator==(const PinAttempts&) const = default;
};

/// What a PIN vault holds: the snapshot its entries came from, the entries, and the attempts.
struct PinVaultContents
{
    std::optional<QString> snapshotId;
    QList<PinEntry> entries;
    PinAttempts attempts;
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
