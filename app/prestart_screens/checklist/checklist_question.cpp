/*
 * Builds checklist questions from cached rows or from two fixed texts, and applies an answer
 * together with the fields that depend on it. Both builders leave the answer, notes and photos
 * empty; changes made through setAnswer keep those fields consistent.
 */
#include "prestart_screens/checklist/checklist_question.h"

#include <Qt>

namespace vantorel {

PrestartQuestion PrestartQuestion::fromCached(const CachedQuestion& question)
{
    PrestartQuestion made;
    made.id = question.id;
    made.title = question.title;
    made.context = question.context.value_or(QString());
    made.requiredToBeYes = question.requiredToBeYes;
    made.noStillOperates = question.noStillOperates;
    made.imageRequiredForYesResponse = question.imageRequiredForYesResponse;
    made.generateWorkOrderOnFailure = question.generateWorkOrderOnFailure;
    made.imageUrl = question.imageUrl;
    if (question.updatedAt)
        made.imageVersion = question.updatedAt->toString(Qt::ISODateWithMs);
    // A link of blanks alone does not count here, although imageUrl keeps it.
    made.referenceImageUnavailable = question.imageUrl && !question.imageUrl->trimmed().isEmpty();
    return made;
}

QList<PrestartQuestion> PrestartQuestion::standardQuestions()
{
    PrestartQuestion safe;
    safe.title = QStringLiteral("Is the asset safe to use?");
    safe.context = QStringLiteral("To the best of your knowledge is this asset safe to operate?");
    safe.requiredToBeYes = true;
    PrestartQuestion undamaged;
    undamaged.title = QStringLiteral("Is this asset free from damage?");
    undamaged.context = QStringLiteral("To the best of your knowledge is this asset free from damage?");
    undamaged.noStillOperates = true;
    return {safe, undamaged};
}

void PrestartQuestion::setAnswer(std::optional<bool> value, bool stillOperates)
{
    // Compared before the assignment: Yes to No clears the notes, while a second No that only
    // changes stillOperates keeps them.
    if (value != answer)
        description.clear();
    answer = value;
    // An empty answer compares unequal to false, so clearing the answer drops this flag too.
    stillOperational = value == false && noStillOperates && stillOperates;
    if (value == true)
        photoUnavailable = false;
}

} // namespace vantorel
