/*
 * Works out which parts of the checklist are needed, what is still missing, and how the footer
 * button reads and looks. The requirement functions keep no state and leave their inputs
 * unchanged, so they can be called again after an edit, in any order. blockedReason names the
 * first gap, while canSubmit joins the same gap checks with the draft, connection, capture and
 * submission states; a new requirement therefore belongs in both. The outcome comes from
 * prestart_rules, fed with the answers given so far.
 */
#include "prestart_screens/checklist/checklist_requirements.h"

#include "prestart/api/online_prestart_controller.h"
#include "prestart/cache/cache_rows.h"

#include <QLocale>

#include <cmath>

namespace vantorel {

ChecklistDocument ChecklistDocument::fromCached(const CachedDocument& document)
{
    return ChecklistDocument{document.id, document.title, document.requiredToBeYes};
}

// A missing or blank title gives "Document 12" for id 12; a real title is returned untrimmed.
QString ChecklistDocument::label() const
{
    if (title && !title->trimmed().isEmpty())
        return *title;
    return QStringLiteral("Document %1").arg(id);
}

// Without a guide nothing is demanded, and the given documents are ignored as well.
ChecklistGuideDemands ChecklistGuideDemands::fromGuide(const CachedGuide* guide, const QList<CachedDocument>& documents)
{
    ChecklistGuideDemands demands;
    if (!guide)
        return demands;
    demands.signatureRequired = guide->signatureRequired;
    demands.nominateObserver = guide->nominateObserver;
    demands.allowHoursUpdate = guide->allowHoursUpdate;
    demands.requireHoursUpdate = guide->requireHoursUpdate;
    demands.requireKilometersUpdate = guide->requireKilometersUpdate;
    for (const CachedDocument& document : documents)
        demands.documents.append(ChecklistDocument::fromCached(document));
    return demands;
}

// A snapshot: later changes in the controller do not reach it, so a fresh one has to be taken
// before the checks are run again.
ChecklistOnlineReadiness ChecklistOnlineReadiness::of(const OnlinePrestartController& controller)
{
    ChecklistOnlineReadiness readiness;
    readiness.holdsReceipt = controller.hasReceipt();
    readiness.holdsUnconfirmed = controller.uncertainUuid().has_value();
    readiness.canSubmit = controller.canSubmit();
    readiness.canSubmitAfterRefresh = controller.canSubmitAfterRefresh();
    readiness.canPrepareAgain = controller.canPrepareAgain();
    readiness.connected = controller.isConnected();
    readiness.message = controller.message();
    return readiness;
}

QString prestartOutcomeLabel(PrestartOutcome outcome)
{
    switch (outcome) {
    case PrestartOutcome::success:
        return QStringLiteral("Pass");
    case PrestartOutcome::successNo:
        return QStringLiteral("Pass with defect");
    case PrestartOutcome::failed:
        // Leaving the switch here lets this case share the final return with a value outside the
        // enum, so an unknown outcome reads as Fail rather than Pass.
        break;
    }
    return QStringLiteral("Fail");
}

// The same three colours as passColour, operableColour and failColour of the answers page, but
// held separately; a change to one set needs the other changed too.
QColor prestartOutcomeColour(PrestartOutcome outcome)
{
    switch (outcome) {
    case PrestartOutcome::success:
        return QColor(0x1E, 0x84, 0x49);
    case PrestartOutcome::successNo:
        return QColor(0xB9, 0x77, 0x0E);
    case PrestartOutcome::failed:
        break;
    }
    return QColor(0xC0, 0x39, 0x2B);
}

namespace checklist_requirements {

// "12.5" gives 12.5 and "0" is a valid reading; blank text, "-3" and "abc" give none. Callers that
// must tell blank from unreadable have to look at the text themselves, as metersSatisfied does.
std::optional<double> meterReading(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The C locale: a decimal point and no grouping, whatever the device's language.
    QLocale plain = QLocale::c();
    // Without this option "1,250" would be read as 1250 instead of being refused.
    plain.setNumberOptions(QLocale::RejectGroupSeparator);
    const double value = plain.toDouble(trimmed, &ok);
    // Infinity and NaN are refused explicitly; NaN would otherwise slip past the test for negative
    // values.
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

QString formatMeter(double value)
{
    // 1250.0 gives "1250", 12.34 gives "12.3" and 12.96 gives "13.0". The upper bound keeps the
    // cast within the range of qint64.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'f', 1);
}

bool hoursRequired(const ChecklistRequirementInputs& in)
{
    return in.guide.requireHoursUpdate;
}

bool kilometresRequired(const ChecklistRequirementInputs& in)
{
    return in.guide.requireKilometersUpdate;
}

// A required meter shows even when the guide does not allow updates, so the operator can always
// fill in what metersSatisfied asks for.
bool showHours(const ChecklistRequirementInputs& in)
{
    return in.guide.allowHoursUpdate || hoursRequired(in);
}

bool showKilometres(const ChecklistRequirementInputs& in)
{
    // The guide has one flag for letting either meter be updated.
    return in.guide.allowHoursUpdate || kilometresRequired(in);
}

bool showMeters(const ChecklistRequirementInputs& in)
{
    return showHours(in) || showKilometres(in);
}

std::optional<double> enteredHours(const ChecklistRequirementInputs& in)
{
    return meterReading(in.hoursText);
}

std::optional<double> enteredKilometres(const ChecklistRequirementInputs& in)
{
    return meterReading(in.kilometresText);
}

std::optional<double> cachedHours(const ChecklistRequirementInputs& in)
{
    return in.cachedHourMeter;
}

std::optional<double> cachedKilometres(const ChecklistRequirementInputs& in)
{
    if (!in.cachedMeters)
        return std::nullopt;
    // The cache holds metres and the field takes kilometres: 12500 becomes 12.5.
    return static_cast<double>(*in.cachedMeters) / 1000.0;
}

// An optional field may stay blank, but text that does not parse fails as long as the field shows:
// "abc" under optional hours gives false, and in a hidden field it is ignored.
bool metersSatisfied(const ChecklistRequirementInputs& in)
{
    const std::optional<double> hours = enteredHours(in);
    const std::optional<double> kilometres = enteredKilometres(in);
    if (showHours(in) && !in.hoursText.trimmed().isEmpty() && !hours)
        return false;
    if (showKilometres(in) && !in.kilometresText.trimmed().isEmpty() && !kilometres)
        return false;
    if (hoursRequired(in) && !hours)
        return false;
    if (kilometresRequired(in) && !kilometres)
        return false;
    return true;
}

// 95 after a cached 100 gives true; an equal reading, or one with either side missing, does not.
// Neither blockedReason nor canSubmit consults this, so a lower reading does not hold up the
// submission there.
bool metersLookBackwards(const ChecklistRequirementInputs& in)
{
    const std::optional<double> hours = enteredHours(in);
    const std::optional<double> lastHours = cachedHours(in);
    if (hours && lastHours && *hours < *lastHours)
        return true;
    const std::optional<double> kilometres = enteredKilometres(in);
    const std::optional<double> lastKilometres = cachedKilometres(in);
    return kilometres && lastKilometres && *kilometres < *lastKilometres;
}

bool needsObserver(const ChecklistRequirementInputs& in)
{
    return in.guide.nominateObserver;
}

bool documentsSatisfied(const ChecklistRequirementInputs& in)
{
    for (const ChecklistDocument& document : in.guide.documents) {
        if (document.required && !in.signedDocuments.contains(document.id))
            return false;
    }
    return true;
}

bool signatureRequired(const ChecklistRequirementInputs& in)
{
    return in.guide.signatureRequired;
}

// The result holds positions in the list, not question ids. Notes of blanks alone count as
// missing, and an unanswered question is not listed.
QList<int> descriptionsOutstanding(const QList<PrestartQuestion>& questions)
{
    QList<int> outstanding;
    for (int i = 0; i < questions.size(); ++i) {
        if (questions[i].answer == false && questions[i].description.trimmed().isEmpty())
            outstanding.append(i);
    }
    return outstanding;
}

QList<int> photosOutstanding(const QList<PrestartQuestion>& questions)
{
    QList<int> outstanding;
    for (int i = 0; i < questions.size(); ++i) {
        const PrestartQuestion& question = questions[i];
        // One photo or the no-photo mark settles a question. With imageRequiredForYesResponse the
        // question is listed whatever its answer, even before there is one.
        if (question.photos.isEmpty() && !question.photoUnavailable
            && (question.answer == false || question.imageRequiredForYesResponse))
            outstanding.append(i);
    }
    return outstanding;
}

// An empty list counts as fully answered.
bool allAnswered(const QList<PrestartQuestion>& questions)
{
    for (const PrestartQuestion& question : questions) {
        if (!question.answer)
            return false;
    }
    return true;
}

PrestartOutcome outcome(const QList<PrestartQuestion>& questions)
{
    QList<qint64> keys;
    QList<PrestartAnswer> answers;
    keys.reserve(questions.size());
    // Listed ids first, then the questions without one, as the platform walks them.
    QList<qint64> withoutId;
    for (int i = 0; i < questions.size(); ++i) {
        const PrestartQuestion& question = questions[i];
        // For questions with id 7, no id and id 9, the final order is 7, 9 and then the key made
        // for position 1. The position is passed along because a standard question has no id.
        const qint64 key = prestartQuestionKey(question.id, i);
        (question.id ? keys : withoutId).append(key);
        // The key is already listed by now, so the rules see an open question as a key without an
        // answer.
        if (!question.answer)
            continue;
        PrestartAnswer answer;
        answer.questionKey = key;
        answer.requiredToBeYes = question.requiredToBeYes;
        answer.noStillOperates = question.noStillOperates;
        answer.answer = *question.answer;
        answer.stillOperates = question.stillOperational;
        answers.append(answer);
    }
    keys.append(withoutId);
    return prestart_rules::computePrestartOutcome(answers, keys);
}

// None means either that nothing is missing or that questions are still open, so it must not be
// read as ready to submit; canSubmit decides that. The first gap wins: two undescribed faults and
// a missing signature give "2 faults need a description".
std::optional<QString> blockedReason(const ChecklistRequirementInputs& in)
{
    if (!allAnswered(in.questions))
        return std::nullopt;
    const qsizetype descriptions = descriptionsOutstanding(in.questions).size();
    if (descriptions == 1)
        return QStringLiteral("Describe the fault");
    if (descriptions > 1)
        return QStringLiteral("%1 faults need a description").arg(descriptions);
    const qsizetype photos = photosOutstanding(in.questions).size();
    if (photos == 1)
        return QStringLiteral("A photo is required");
    if (photos > 1)
        return QStringLiteral("%1 photos are required").arg(photos);
    if (!metersSatisfied(in))
        return QStringLiteral("Enter a valid meter reading");
    if (needsObserver(in) && !in.observerId)
        return QStringLiteral("Observer required");
    if (!documentsSatisfied(in))
        return QStringLiteral("Documents outstanding");
    if (signatureRequired(in) && in.signatureEmpty)
        return QStringLiteral("Signature required");
    return std::nullopt;
}

bool canSubmit(const ChecklistRequirementInputs& in)
{
    if (in.draftHeldElsewhere || in.draftsLoading)
        return false;
    if (in.pendingDraft || in.resuming || in.mustClose)
        return false;
    if (in.online) {
        const ChecklistOnlineReadiness& online = *in.online;
        // With a payload at hand, a held receipt or an unconfirmed submission lets the button work
        // even when the controller would not accept a new submission.
        const bool awaitingArrival = in.onlinePayload && (online.holdsReceipt || online.holdsUnconfirmed);
        // Online submission is blocked only when every way is closed. Preparing again counts only
        // together with canRetry and a payload.
        if (!awaitingArrival && !online.canSubmit && !online.canSubmitAfterRefresh
            && !(in.canRetry && in.onlinePayload && online.canPrepareAgain))
            return false;
    }
    if (!allAnswered(in.questions))
        return false;
    if (!documentsSatisfied(in) || !photosOutstanding(in.questions).isEmpty()
        || !descriptionsOutstanding(in.questions).isEmpty())
        return false;
    if (!metersSatisfied(in))
        return false;
    if (needsObserver(in) && !in.observerId)
        return false;
    if (signatureRequired(in) && in.signatureEmpty)
        return false;
    // A capture or a submission in progress blocks without any text from blockedReason, so the
    // button can be off with no reason given.
    if (in.capturingPhoto)
        return false;
    return !in.submitting;
}

QString footerButtonLabel(const ChecklistRequirementInputs& in)
{
    // The order matters: a running submission hides "Try again", which in turn hides "Check
    // submission".
    if (in.submitting)
        return in.submitWhenReady ? QStringLiteral("Waiting for connection\u2026") : QStringLiteral("Saving\u2026");
    if (in.canRetry)
        return QStringLiteral("Try again");
    if (in.online && in.online->holdsUnconfirmed)
        return QStringLiteral("Check submission");
    return QStringLiteral("Complete pre-start");
}

QColor footerButtonColour(const ChecklistRequirementInputs& in, const QColor& brand)
{
    // Until the last answer is in, the outcome would rest on part of the answers, so its colour is
    // held back.
    if (!allAnswered(in.questions))
        return brand;
    return prestartOutcomeColour(outcome(in.questions));
}

bool showReconnect(const ChecklistRequirementInputs& in)
{
    // A running submission hides the offer unless it is itself waiting for the connection. A
    // checklist without an online part never shows it.
    return in.online && !in.online->connected && (!in.submitting || in.submitWhenReady);
}

} // namespace checklist_requirements

} // namespace vantorel
