#pragma once

#include "prestart/prestart_rules.h"
#include "prestart_screens/checklist/checklist_question.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace vantorel {

struct CachedDocument;
struct CachedGuide;
class OnlinePrestartController;

/// One document of a checklist, as its card lists it.
struct ChecklistDocument
{
    qint64 id = 0;
    std::optional<QString> title;
    /// Must be confirmed as read before the checklist completes.
    bool required = false;

    static ChecklistDocument fromCached(const CachedDocument& document);
    /// The title, or "Document <id>" without one.
    QString label() const;

    bool operator==(const ChecklistDocument&) const = default;
};

/// What the checklist's guide asks beyond its questions; all false without a guide.
struct ChecklistGuideDemands
{
    bool signatureRequired = false;
    bool nominateObserver = false;
    bool allowHoursUpdate = false;
    bool requireHoursUpdate = false;
    bool requireKilometersUpdate = false;
    QList<ChecklistDocument> documents;

    static ChecklistGuideDemands fromGuide(const CachedGuide* guide, const QList<CachedDocument>& documents);
};

/// The online controller as the footer and `canSubmit` read it, copied so the rules stay pure.
struct ChecklistOnlineReadiness
{
    bool holdsReceipt = false;
    /// A submission was sent whose arrival is not yet confirmed.
    bool holdsUnconfirmed = false;
    bool canSubmit = false;
    bool canSubmitAfterRefresh = false;
    bool canPrepareAgain = false;
    bool connected = false;
    QString message;

    static ChecklistOnlineReadiness of(const OnlinePrestartController& controller);
};

/// Everything the requirement rules read: the questions, the guide, the asset's last readings,
/// what the operator entered and the screen's flags.
struct ChecklistRequirementInputs
{
    QList<PrestartQuestion> questions;
    ChecklistGuideDemands guide;
    /// The asset's last known readings.
    std::optional<double> cachedHourMeter;
    std::optional<qint64> cachedMeters;

    /// The meter texts as typed.
    QString hoursText;
    QString kilometresText;
    std::optional<qint64> observerId;
    QSet<qint64> openedDocuments;
    QSet<qint64> signedDocuments;
    bool signatureEmpty = true;

    bool draftHeldElsewhere = false;
    bool draftsLoading = false;
    bool pendingDraft = false;
    bool resuming = false;
    bool mustClose = false;
    bool capturingPhoto = false;
    bool submitting = false;
    bool submitWhenReady = false;
    bool canRetry = false;
    /// The first online submission's payload is frozen.
    bool onlinePayload = false;
    /// None when the checklist runs offline.
    std::optional<ChecklistOnlineReadiness> online;
};

/// The outcome's label and colour as the footer shows them.
QString prestartOutcomeLabel(PrestartOutcome outcome);
QColor prestartOutcomeColour(PrestartOutcome outcome);

namespace checklist_requirements {

/// The trimmed text as a finite, non-negative decimal number; none for anything else.
std::optional<double> meterReading(const QString& text);
/// Whole numbers without decimals, others with one decimal, no grouping.
QString formatMeter(double value);

bool hoursRequired(const ChecklistRequirementInputs& in);
bool kilometresRequired(const ChecklistRequirementInputs& in);
bool showHours(const ChecklistRequirementInputs& in);
bool showKilometres(const ChecklistRequirementInputs& in);
bool showMeters(const ChecklistRequirementInputs& in);
std::optional<double> enteredHours(const ChecklistRequirementInputs& in);
std::optional<double> enteredKilometres(const ChecklistRequirementInputs& in);
std::optional<double> cachedHours(const ChecklistRequirementInputs& in);
/// The asset's metres as kilometres.
std::optional<double> cachedKilometres(const ChecklistRequirementInputs& in);
bool metersSatisfied(const ChecklistRequirementInputs& in);
/// A reading lower than the asset's last; a warning only, never a block.
bool metersLookBackwards(const ChecklistRequirementInputs& in);
bool needsObserver(const ChecklistRequirementInputs& in);
bool documentsSatisfied(const ChecklistRequirementInputs& in);
bool signatureRequired(const ChecklistRequirementInputs& in);

/// Positions (in display order) of the questions answered No without a description.
QList<int> descriptionsOutstanding(const QList<PrestartQuestion>& questions);
/// Positions of the questions that still need a photo.
QList<int> photosOutstanding(const QList<PrestartQuestion>& questions);
bool allAnswered(const QList<PrestartQuestion>& questions);
PrestartOutcome outcome(const QList<PrestartQuestion>& questions);
/// What still keeps the checklist from completing, once every question is answered; else none.
std::optional<QString> blockedReason(const ChecklistRequirementInputs& in);
bool canSubmit(const ChecklistRequirementInputs& in);

/// The main button's label.
QString footerButtonLabel(const ChecklistRequirementInputs& in);
/// The outcome's colour once every question is answered, else `brand`.
QColor footerButtonColour(const ChecklistRequirementInputs& in, const QColor& brand);
/// "Reconnect" shows: online, the live connection down, and not submitting unless waiting for it.
bool showReconnect(const ChecklistRequirementInputs& in);

} // namespace checklist_requirements

} // namespace vantorel
