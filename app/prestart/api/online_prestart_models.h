#pragma once

#include "core/json.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/cache/cache_rows.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <stdexcept>

namespace vantorel {

/// The failure of the online pre-start area: one sentence for the user, the HTTP status (or 401
/// where the client itself finds no usable sign-in), the platform's or the client's snake_case
/// code, whether a write may have reached the platform without a good answer (`mutation`), and
/// whether the platform was out of reach or the answer was lost (`offline`).
class OnlinePrestartException : public std::runtime_error
{
public:
    explicit OnlinePrestartException(QString detail, std::optional<int> status = std::nullopt,
                                     std::optional<QString> code = std::nullopt, bool mutation = false,
                                     bool offline = false);

    QString detail() const { return m_detail; }
    std::optional<int> status() const { return m_status; }
    std::optional<QString> code() const { return m_code; }
    bool mutation() const { return m_mutation; }
    bool offline() const { return m_offline; }

    /// The operation needs the operator's PIN.
    bool pinNeeded() const { return hasCode(u"pin_required"); }
    bool webSessionRefused() const { return hasCode(u"web_session"); }
    /// The pre-start cannot be completed in its present phase (any "phase_" code).
    bool notYetCompletable() const;
    bool captureExpired() const { return hasCode(u"capture_expired"); }
    bool rulesChanged() const { return hasCode(u"rules_changed"); }
    bool alreadyReceived() const { return hasCode(u"already_received"); }
    bool pinLocked() const { return hasCode(u"pin_locked"); }
    bool screenLocked() const { return hasCode(u"screen_locked"); }
    bool pinNotRecognised() const { return hasCode(u"pin_not_recognised"); }

private:
    bool hasCode(QStringView code) const { return m_code && *m_code == code; }

    QString m_detail;
    std::optional<int> m_status;
    std::optional<QString> m_code;
    bool m_mutation;
    bool m_offline;
};

/// A model that cannot be read from its JSON: the API turns it into its "incomplete response"
/// sentence; the live channel's users into their own.
class OnlinePrestartFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The value readers every reply model shares.
namespace online_prestart_values {

/// A JSON integer unchanged, a string that is a decimal integer parsed, anything else none.
std::optional<qint64> integer(const Json& value);
/// An ISO-8601 string in UTC (read as local time when it names no zone); anything else none.
std::optional<QDateTime> date(const Json& value);
/// As date(), but only for a string that ends with "Z", "z" or a numeric offset.
std::optional<QDateTime> awareDate(const Json& value);
/// Any value turned into text: a string as itself, anything else as its JSON; none for null.
std::optional<QString> text(const Json& value);
/// The value when it is an object, else OnlinePrestartFormatError "Expected a JSON object.".
const Json& object(const Json& value);

} // namespace online_prestart_values

/// The asset session a person currently has open on the platform.
struct OnlinePrestartCurrentSession
{
    qint64 assetId = 0;
    qint64 historyId = 0;
    QString assetReference;
    QString assetName;
    std::optional<QString> clientUuid;
    bool canOpen = false;
    bool requiresLiveConfirmation = true;

    bool operator==(const OnlinePrestartCurrentSession&) const = default;
    static OnlinePrestartCurrentSession fromJson(const Json& value);
};

/// The live status of one asset's online pre-start, from the live channel or from an answer.
struct OnlinePrestartState
{
    qint64 assetId = 0;
    /// The platform's status word: "READY_TO_USE", "IGNITION_ON", "IMMOBILISED_PRE_START_DONE"…
    QString status;
    std::optional<qint64> historyId;
    std::optional<QString> clientUuid;
    /// "3" marks a finished pre-start.
    std::optional<QString> preStartStatus;
    bool signedOut = false;
    std::optional<bool> ignitionOn;
    std::optional<bool> telemetryFresh;
    std::optional<QDateTime> immobilisationConfirmedAt;
    bool canSignOut = false;
    bool canAbandon = false;
    bool canResendStart = false;
    bool resendStartElsewhere = false;
    bool supportsGuardedSignout = false;
    bool canTakeOver = false;
    bool requiresLiveConfirmation = true;
    std::optional<QString> operatorName;
    std::optional<QString> blockReason;
    std::optional<QString> blockCode;
    std::optional<OnlinePrestartCurrentSession> currentSession;
    /// When the platform observed this status.
    std::optional<QDateTime> observedAt;
    std::optional<QString> assetHtml;

    bool isError() const;
    bool operator==(const OnlinePrestartState&) const = default;
    static OnlinePrestartState fromJson(const Json& value);
};

/// What `currentSession` answers: the platform's time, and the open session with its state, or neither.
struct OnlinePrestartCurrentSessionSnapshot
{
    QDateTime serverTime;
    std::optional<OnlinePrestartCurrentSession> session;
    std::optional<OnlinePrestartState> state;

    static OnlinePrestartCurrentSessionSnapshot fromJson(const Json& value);
};

enum class OnlinePrestartPhase {
    checklist,
    inUse,
    takeOver,
    blocked,
};

/// What `prepare` answers: the asset, its checklists and observers as cache rows (never written
/// to the cache), the phase, the state and the capture token a submission must carry.
struct OnlinePrestartPreparation
{
    CachedAsset asset;
    QList<GuideBundle> guides;
    QList<CachedObserver> observers;
    QDateTime serverTime;
    OnlinePrestartPhase phase = OnlinePrestartPhase::checklist;
    OnlinePrestartState state;
    std::optional<qint64> selectedTemplateId;
    bool requiresFullQuestions = true;
    bool canSubmit = false;
    std::optional<QString> blockReason;
    std::optional<QString> blockCode;
    std::optional<OnlinePrestartCurrentSession> currentSession;
    std::optional<QString> captureToken;
    std::optional<QDateTime> expiresAt;
    /// A fresh PIN pass for a kiosk operator.
    std::optional<QString> pinSession;
    std::optional<qint64> accountWebsiteUserId;

    static OnlinePrestartPreparation fromJson(const Json& value);
    /// The checklist of a preparation as the cache would hold it: questions by order ascending.
    static GuideBundle guideBundle(const SnapshotGuide& guide);
};

/// What `authenticateKioskPin` answers.
struct KioskPinAuthentication
{
    qint64 websiteUserId = 0;
    /// "Operator " and the id when the platform gives a blank name.
    QString fullName;
    QString pinSession;

    static KioskPinAuthentication fromJson(const Json& value);
};

struct OnlinePrestartAnswer
{
    qint64 answerId = 0;
    std::optional<qint64> questionId;
    std::optional<qint64> answerIndex;

    bool operator==(const OnlinePrestartAnswer&) const = default;
};

/// The platform's receipt of a submitted online pre-start.
struct OnlinePrestartSubmission
{
    /// The pre-start's history id.
    qint64 id = 0;
    QString clientUuid;
    QString outcome;
    /// The outcome when the platform gives none.
    QString computedOutcome;
    OnlinePrestartState state;
    QList<OnlinePrestartAnswer> answers;

    bool failed() const;
    static OnlinePrestartSubmission fromJson(const Json& value);
};

} // namespace vantorel
