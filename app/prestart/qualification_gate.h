#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <variant>

namespace vantorel {

/// One qualification (a ticket on screen) the operator holds.
struct HeldQualification
{
    qint64 qualificationId = 0;
    /// Absent for a ticket that does not expire.
    std::optional<QDateTime> expiry;

    bool operator==(const HeldQualification&) const = default;
};

/// The device holds no qualification records of the operator, so it cannot decide.
struct OperatorUnknown
{
    bool operator==(const OperatorUnknown&) const = default;
};

/// The operator lacks what the asset requires.
struct QualificationsMissing
{
    /// True: any one of `missing` would do; false: all of them are needed.
    bool includeLinkedQualifications = false;
    QStringList missing;
    /// The operator's expired qualifications.
    QStringList expired;

    bool operator==(const QualificationsMissing&) const = default;
};

/// Why an operator may not pre-start an asset offline.
using QualificationRefusal = std::variant<OperatorUnknown, QualificationsMissing>;

/// Qualification id to the ids of its sub-qualifications.
using SubQualificationMap = QHash<qint64, QList<qint64>>;
/// Qualification id to its name, which may be absent.
using QualificationNames = QHash<qint64, std::optional<QString>>;

namespace qualification_gate {

/// Ids of the held qualifications that count at `now`: no expiry, or one at or after `now`.
QSet<qint64> currentQualificationIds(const QList<HeldQualification>& held, const QDateTime& now);
/// The current ids with their sub-qualifications, one level deep.
QSet<qint64> coveredByHeld(const QSet<qint64>& currentIds, const SubQualificationMap& subQualifications);
/// Each required id with its direct sub-qualifications where those are known, else all of them;
/// in order, each id once.
QList<qint64> linkedRequirement(const QList<qint64>& requiredQualificationIds,
                                const SubQualificationMap& directSubQualifications,
                                const SubQualificationMap& subQualifications);
bool qualificationsUnmet(const SubQualificationMap& directSubQualifications, const QList<HeldQualification>& held,
                         bool includeLinkedQualifications, const QDateTime& now,
                         const QList<qint64>& requiredQualificationIds, const SubQualificationMap& subQualifications);
/// Nothing when the operator may go ahead. `held` is absent when the device holds no
/// qualification records of the operator.
std::optional<QualificationRefusal> qualificationRefusal(const SubQualificationMap& directSubQualifications,
                                                         const std::optional<QList<HeldQualification>>& held,
                                                         bool includeLinkedQualifications,
                                                         const QualificationNames& names, const QDateTime& now,
                                                         const QList<qint64>& requiredQualificationIds,
                                                         const SubQualificationMap& subQualifications);

} // namespace qualification_gate

} // namespace vantorel
