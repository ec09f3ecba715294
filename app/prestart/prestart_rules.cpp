/*
 * Works out the result of a finished checklist and gives the text and the question keys that go
 * with it. The outcome is found by walking the questions, not the answers, so gaps are noticed; an
 * empty checklist succeeds.
 */
#include "prestart/prestart_rules.h"

#include <QHash>

namespace vantorel {

QString prestartOutcomeText(PrestartOutcome outcome)
{
    switch (outcome) {
    case PrestartOutcome::success:
        return QStringLiteral("success");
    case PrestartOutcome::successNo:
        return QStringLiteral("success-no");
    case PrestartOutcome::failed:
        break;
    }
    return QStringLiteral("failed");
}

qint64 prestartQuestionKey(std::optional<qint64> questionId, int position)
{
    // The complement makes every position from 0 up negative (2 gives -3), so it cannot meet an id
    // of zero or more.
    return questionId ? *questionId : ~qint64(position);
}

namespace prestart_rules {

PrestartOutcome computePrestartOutcome(const QList<PrestartAnswer>& answers, const QList<qint64>& questionKeys)
{
    // A later answer to the same question replaces an earlier one.
    QHash<qint64, const PrestartAnswer*> byKey;
    byKey.reserve(answers.size());
    for (const PrestartAnswer& answer : answers)
        byKey.insert(answer.questionKey, &answer);
    bool passedNo = false;
    for (const qint64 key : questionKeys) {
        const PrestartAnswer* answer = byKey.value(key, nullptr);
        if (!answer)
            return PrestartOutcome::failed;
        if (answer->answer)
            continue;
        if (answer->requiredToBeYes)
            return PrestartOutcome::failed;
        if (!answer->noStillOperates || !answer->stillOperates)
            return PrestartOutcome::failed;
        // Only noted, since a later question can still fail the whole checklist.
        passedNo = true;
    }
    return passedNo ? PrestartOutcome::successNo : PrestartOutcome::success;
}

} // namespace prestart_rules

} // namespace vantorel
