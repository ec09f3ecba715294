/*
 * Works out which inductions an operator still lacks for one machine, and maps levels to and from
 * the names the cache stores. inductionsDue() matches requirements against the machine's place
 * through placeAt(), folds repeats of an induction into one entry, then names and sorts the
 * result.
 */
#include "prestart/induction_check.h"

#include <algorithm>

namespace vantorel {

QString inductionLevelName(InductionLevel level)
{
    switch (level) {
    case InductionLevel::asset:
        return QStringLiteral("asset");
    case InductionLevel::site:
        return QStringLiteral("site");
    case InductionLevel::customer:
        return QStringLiteral("customer");
    case InductionLevel::client:
        break;
    }
    return QStringLiteral("client");
}

std::optional<InductionLevel> inductionLevelFromName(const QString& name)
{
    // The names come from inductionLevelName(), so the two directions cannot drift apart; a level
    // missing from this list would not be recognised, and the comparison is case-sensitive.
    for (const InductionLevel level :
         {InductionLevel::asset, InductionLevel::site, InductionLevel::customer, InductionLevel::client}) {
        if (name == inductionLevelName(level))
            return level;
    }
    return std::nullopt;
}

namespace induction_check {

namespace {

std::optional<qint64> placeAt(const MachinePlace& place, InductionLevel level)
{
    switch (level) {
    case InductionLevel::asset:
        return place.assetId;
    case InductionLevel::site:
        return place.siteId;
    case InductionLevel::customer:
        return place.customerId;
    case InductionLevel::client:
        break;
    }
    return place.clientId;
}

} // namespace

QList<InductionDue> inductionsDue(const MachinePlace& place, const QHash<qint64, std::optional<QString>>& names,
                                  const QDateTime& now, const QList<InductionRequirement>& requirements)
{
    // Without a site nothing is reported, not even requirements set on the asset itself.
    if (!place.siteId)
        return {};
    // Each induction keeps the position of its first decision and the flag of its last.
    QList<qint64> order;
    QHash<qint64, bool> expiredById;
    for (const InductionRequirement& requirement : requirements) {
        // An empty place never equals an id, so a machine with no customer skips customer
        // requirements.
        if (placeAt(place, requirement.level) != requirement.placeId)
            continue;
        bool expired = false;
        // No date means never done, which is due but not expired; a date equal to now still counts
        // as current.
        if (!requirement.nextDue)
            expired = false;
        else if (*requirement.nextDue < now)
            expired = true;
        else
            continue;
        if (!expiredById.contains(requirement.inductionId))
            order.append(requirement.inductionId);
        // Induction 7 never done for the asset, then lapsed for the site, gives one entry marked
        // expired.
        expiredById.insert(requirement.inductionId, expired);
    }
    QList<InductionDue> due;
    due.reserve(order.size());
    for (const qint64 id : order) {
        const QString name = names.value(id).value_or(QString()).trimmed();
        due.append(InductionDue{name.isEmpty() ? QStringLiteral("Induction ") + QString::number(id) : name,
                                expiredById.value(id)});
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const InductionDue& a, const InductionDue& b) { return a.name.toLower() < b.name.toLower(); });
    return due;
}

} // namespace induction_check

} // namespace vantorel
