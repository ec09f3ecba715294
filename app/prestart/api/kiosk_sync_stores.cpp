#include "prestart/api/kiosk_sync_stores.h"

namespace vantorel {

std::optional<PinEntry> PinEntry::fromSnapshot(const SnapshotOperator& person)
{
    if (!person.pinHash || person.pinHash->isEmpty())
        return std::nullopt;
    return PinEntry{person.websiteUserId, person.fullName,   *person.pinHash,
                    person.pinLength,     person.lockedUntil, person.assetIds.value_or(QList<qint64>{})};
}

QString PinEntry::displayName() const
{
    const QString name = fullName.trimmed();
    return name.isEmpty() ? QStringLiteral("Operator %1").arg(websiteUserId) : name;
}

QString PinEntry::toString() const
{
    return QStringLiteral("PinEntry(%1)").arg(websiteUserId);
}

} // namespace vantorel
