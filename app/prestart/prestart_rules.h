#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace vantorel {

/// A finished pre-start's result, with the text the platform knows it by.
enum class PrestartOutcome { success, successNo, failed };

/// "success", "success-no" or "failed".
QString prestartOutcomeText(PrestartOutcome outcome);

/// The key of a question's answer and photos: its id, or for a question without one the bitwise
/// complement of its position in the checklist (the first gives -1).
qint64 prestartQuestionKey(std::optional<qint64> questionId, int position);

/// One answered question as the checklist screen hands it over.
struct PrestartAnswer
{
    /// prestartQuestionKey of the question answered.
    qint64 questionKey = 0;
    /// Only "yes" is acceptable.
    bool requiredToBeYes = false;
    /// A "no" is acceptable when the asset still operates.
    bool noStillOperates = false;
    /// True for yes.
    bool answer = false;
    /// With a "no": the operator said the asset still operates.
    bool stillOperates = false;
};

namespace prestart_rules {

/// The outcome of a checklist from its answers. `questionKeys` are the keys of every question of
/// the checklist, in order, with or without an id: a question left unanswered fails the
/// pre-start, whether it has an id or not, and an answer to no listed question does not count.
PrestartOutcome computePrestartOutcome(const QList<PrestartAnswer>& answers, const QList<qint64>& questionKeys);

} // namespace prestart_rules

} // namespace vantorel
