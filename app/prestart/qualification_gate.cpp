/*
 * Decides whether an operator's held tickets satisfy an asset's requirement, and builds the
 * refusal when they don't. qualificationRefusal is the full path: it settles an empty requirement
 * and an unknown operator first, asks qualificationsUnmet for the verdict, then works out the
 * missing and expired tickets with the same helpers, so that verdict and lists agree. Nothing is
 * kept between calls, and one `now` serves the whole decision.
 */
#include "prestart/qualification_gate.h"

#include <algorithm>

namespace vantorel {

namespace qualification_gate {

namespace {

// An id without an entry, with an absent name or with a blank one shows as its number, such as
// "Ticket 42". The sort ignores case, and being stable it leaves names that differ only in case in
// the order of `ids`.
QStringList ticketNames(const QList<qint64>& ids, const QualificationNames& names)
{
    QStringList texts;
    texts.reserve(ids.size());
    for (const qint64 id : ids) {
        const QString name = names.value(id).value_or(QString()).trimmed();
        texts.append(name.isEmpty() ? QStringLiteral("Ticket ") + QString::number(id) : name);
    }
    std::stable_sort(texts.begin(), texts.end(),
                     [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    return texts;
}

// `seen` must hold the same ids as the list: it answers the duplicate check, while the list keeps
// the first-come order that a QSet would lose.
void appendOnce(QList<qint64>& ids, QSet<qint64>& seen, qint64 id)
{
    if (!seen.contains(id)) {
        seen.insert(id);
        ids.append(id);
    }
}

} // namespace

QSet<qint64> currentQualificationIds(const QList<HeldQualification>& held, const QDateTime& now)
{
    QSet<qint64> ids;
    // One record in date is enough: an id held twice, once expired and once current, ends up in
    // the set.
    for (const HeldQualification& each : held) {
        // A ticket without an expiry date never runs out.
        if (!each.expiry || *each.expiry >= now)
            ids.insert(each.qualificationId);
    }
    return ids;
}

QSet<qint64> coveredByHeld(const QSet<qint64>& currentIds, const SubQualificationMap& subQualifications)
{
    QSet<qint64> covered = currentIds;
    // Loops over `currentIds`, not the growing set: with 1 -> [2] and 2 -> [3], holding 1 covers 1
    // and 2 but not 3.
    for (const qint64 id : currentIds) {
        for (const qint64 sub : subQualifications.value(id))
            covered.insert(sub);
    }
    return covered;
}

QList<qint64> linkedRequirement(const QList<qint64>& requiredQualificationIds,
                                const SubQualificationMap& directSubQualifications,
                                const SubQualificationMap& subQualifications)
{
    QList<qint64> linked;
    QSet<qint64> seen;
    for (const qint64 id : requiredQualificationIds) {
        appendOnce(linked, seen, id);
        // An entry with an empty list still counts as known: the id then stands alone and
        // `subQualifications` is not consulted.
        const auto direct = directSubQualifications.constFind(id);
        const QList<qint64> subs =
            direct != directSubQualifications.constEnd() ? *direct : subQualifications.value(id);
        for (const qint64 sub : subs)
            appendOnce(linked, seen, sub);
    }
    return linked;
}

// Without linked qualifications each required id must be covered. With them one current ticket
// from the linked list is enough, and held tickets are not expanded, since the list already
// contains the sub-qualifications. For required [1, 2], a current 1 and no sub-qualifications, the
// first mode is unmet and the second is met.
bool qualificationsUnmet(const SubQualificationMap& directSubQualifications, const QList<HeldQualification>& held,
                         bool includeLinkedQualifications, const QDateTime& now,
                         const QList<qint64>& requiredQualificationIds, const SubQualificationMap& subQualifications)
{
    const QSet<qint64> current = currentQualificationIds(held, now);
    if (!includeLinkedQualifications) {
        const QSet<qint64> covered = coveredByHeld(current, subQualifications);
        return std::any_of(requiredQualificationIds.begin(), requiredQualificationIds.end(),
                           [&](qint64 id) { return !covered.contains(id); });
    }
    const QList<qint64> linked = linkedRequirement(requiredQualificationIds, directSubQualifications, subQualifications);
    return std::none_of(linked.begin(), linked.end(), [&](qint64 id) { return current.contains(id); });
}

std::optional<QualificationRefusal> qualificationRefusal(const SubQualificationMap& directSubQualifications,
                                                         const std::optional<QList<HeldQualification>>& held,
                                                         bool includeLinkedQualifications,
                                                         const QualificationNames& names, const QDateTime& now,
                                                         const QList<qint64>& requiredQualificationIds,
                                                         const SubQualificationMap& subQualifications)
{
    // Must come first: an asset that requires nothing is open even to an unknown operator, and in
    // linked mode none_of over an empty list would report the requirement as unmet.
    if (requiredQualificationIds.isEmpty())
        return std::nullopt;
    // An empty list is not an absent one: it goes on and can end as QualificationsMissing.
    if (!held)
        return QualificationRefusal(OperatorUnknown{});
    if (!qualificationsUnmet(directSubQualifications, *held, includeLinkedQualifications, now,
                             requiredQualificationIds, subQualifications))
        return std::nullopt;
    const QSet<qint64> current = currentQualificationIds(*held, now);
    QList<qint64> missing;
    if (includeLinkedQualifications) {
        // Unmet in this mode means that no linked id is current, so the list needs no filtering.
        missing = linkedRequirement(requiredQualificationIds, directSubQualifications, subQualifications);
    } else {
        const QSet<qint64> covered = coveredByHeld(current, subQualifications);
        QSet<qint64> seen;
        for (const qint64 id : requiredQualificationIds) {
            if (!covered.contains(id))
                appendOnce(missing, seen, id);
        }
    }
    QList<qint64> expired;
    QSet<qint64> seenExpired;
    for (const HeldQualification& each : *held) {
        // A renewed ticket is left out because its id is also current. The list is not narrowed to
        // the required ids.
        if (each.expiry && *each.expiry < now && !current.contains(each.qualificationId))
            appendOnce(expired, seenExpired, each.qualificationId);
    }
    return QualificationRefusal(
        QualificationsMissing{includeLinkedQualifications, ticketNames(missing, names), ticketNames(expired, names)});
}

} // namespace qualification_gate

} // namespace vantorel
