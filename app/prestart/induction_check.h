#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace vantorel {

/// Where an induction requirement applies; the cache stores it by name.
enum class InductionLevel { asset, site, customer, client };

/// "asset", "site", "customer" or "client".
QString inductionLevelName(InductionLevel level);
std::optional<InductionLevel> inductionLevelFromName(const QString& name);

/// Where an asset stands.
struct MachinePlace
{
    qint64 assetId = 0;
    std::optional<qint64> siteId;
    std::optional<qint64> customerId;
    std::optional<qint64> clientId;
};

/// One induction the operator needs at one place.
struct InductionRequirement
{
    qint64 inductionId = 0;
    InductionLevel level = InductionLevel::asset;
    qint64 placeId = 0;
    std::optional<QDateTime> nextDue;
};

/// An induction the operator still needs: never done, or done and since expired.
struct InductionDue
{
    QString name;
    bool expired = false;

    bool operator==(const InductionDue&) const = default;
};

namespace induction_check {

/// The inductions the operator still needs for the asset at `place`, sorted by name; a warning,
/// never a refusal.
QList<InductionDue> inductionsDue(const MachinePlace& place, const QHash<qint64, std::optional<QString>>& names,
                                  const QDateTime& now, const QList<InductionRequirement>& requirements);

} // namespace induction_check

} // namespace vantorel
