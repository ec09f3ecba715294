/*
 * Turns the platform's JSON answers about online pre-starts into typed models and refuses an
 * answer that lacks what the app can't do without. The converters in online_prestart_values yield
 * none for a value they can't read; the readers in online_model_reading add defaults or throw
 * OnlinePrestartFormatError. The fromJson methods build on these and on one another: a
 * preparation, a receipt and a current-session snapshot each read a state, and a state reads its
 * current session. Flags lean to the cautious side when absent or of the wrong type. Nothing is
 * kept between calls but constants, so no order of calls is needed.
 */
#include "prestart/api/online_prestart_models.h"

#include "core/iso_date_time.h"

#include <QRegularExpression>

#include <algorithm>

namespace vantorel {

// The base class is initialised before the members, so it copies `detail` before m_detail takes
// the text over by move.
OnlinePrestartException::OnlinePrestartException(QString detail, std::optional<int> status,
                                                 std::optional<QString> code, bool mutation, bool offline)
    : std::runtime_error(detail.toStdString())
    , m_detail(std::move(detail))
    , m_status(status)
    , m_code(std::move(code))
    , m_mutation(mutation)
    , m_offline(offline)
{ }

bool OnlinePrestartException::notYetCompletable() const
{
    // No code at all counts as false. The prefix is case-sensitive and includes the underscore:
    // "phase_x" matches, "phase" does not.
    return m_code && m_code->startsWith(QLatin1String("phase_"));
}

namespace online_prestart_values {

// Accepts a JSON integer or its decimal text, so 41 and "41" give the same id. Fractions,
// booleans, null and objects give none, never an exception; the caller decides whether none is an
// error.
std::optional<qint64> integer(const Json& value)
{
    if (value.is_number_integer())
        return jsonInt64(value);
    if (!value.is_string())
        return std::nullopt;
    // Checked before toLongLong, which would also take blanks around the number: "+7" passes, " 7"
    // and "7.0" do not.
    static const QRegularExpression decimal(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    const QString text = jsonQString(value.get_ref<const std::string&>());
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    // The pattern sets no limit on length, so overflow shows up here: "9223372036854775808", one
    // above the largest qint64, gives none.
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// Gives the instant in UTC, or none for anything that isn't a readable date text. It does not
// itself ask for a zone; awareDate() does.
std::optional<QDateTime> date(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    QString text = jsonQString(value.get_ref<const std::string&>());
    // The platform's parser takes a lower-case zone letter too.
    if (text.endsWith(QLatin1Char('z')))
        text.back() = QLatin1Char('Z');
    const std::optional<IsoDateTime> parsed = parseIsoDateTime(text);
    if (!parsed || !parsed->time.isValid())
        return std::nullopt;
    return parsed->time.toUTC();
}

// Like date(), but refuses a text without a zone, because such a text does not name one definite
// instant.
std::optional<QDateTime> awareDate(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    // Looks at the end of the text and leaves the rest to date(). "Z", "z", "+10:00" and "+1000"
    // pass, "+10" does not. \z, unlike $, also refuses a trailing line break.
    static const QRegularExpression zone(QStringLiteral("(?:[zZ]|[+-]\\d{2}:?\\d{2})\\z"));
    if (!zone.match(jsonQString(value.get_ref<const std::string&>())).hasMatch())
        return std::nullopt;
    return date(value);
}

// Lenient, unlike optionalText(): a value that is not a string is kept as its JSON text, so 3
// becomes "3" and true becomes "true". Null alone gives none.
std::optional<QString> text(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_string())
        return jsonQString(value.get_ref<const std::string&>());
    return jsonQString(value.dump());
}

// Hands back the very reference it was given, so the result lives no longer than the caller's JSON
// value.
const Json& object(const Json& value)
{
    if (!value.is_object())
        throw OnlinePrestartFormatError("Expected a JSON object.");
    return value;
}

} // namespace online_prestart_values

namespace online_model_reading {

using namespace online_prestart_values;

const Json& nullJson()
{
    // Static, because member() returns a reference to it that has to outlive the call.
    static const Json none;
    return none;
}

/// The member, or null when absent.
const Json& member(const Json& object, std::string_view key)
{
    // Absent and null look the same to callers from here on. A reader that must tell them apart
    // has to call jsonMember() itself.
    const Json* found = jsonMember(object, key);
    return found ? *found : nullJson();
}

// Marked noreturn, so code after a failed check can rely on the value being there, such as
// dereferencing an optional.
[[noreturn]] void unreadable(const std::string& what)
{
    throw OnlinePrestartFormatError(what);
}

/// A string or null; any other type is unreadable.
std::optional<QString> optionalText(const Json& object, std::string_view key)
{
    const Json& value = member(object, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        unreadable("\"" + std::string(key) + "\" is not text.");
    return jsonQString(value.get_ref<const std::string&>());
}

// For permissions: absent, null, 1 and "true" all count as false, so nothing is allowed without a
// plain JSON true.
bool onlyTrue(const Json& object, std::string_view key)
{
    const Json& value = member(object, key);
    return value.is_boolean() && value.get<bool>();
}

// The mirror of onlyTrue(), for requirements: they hold unless the platform sends a plain JSON
// false, so an absent or malformed flag keeps the stricter behaviour.
bool unlessFalse(const Json& object, std::string_view key)
{
    const Json& value = member(object, key);
    return !(value.is_boolean() && !value.get<bool>());
}

// Keeps "not known" apart from false: anything but a JSON boolean gives none.
std::optional<bool> optionalBool(const Json& object, std::string_view key)
{
    const Json& value = member(object, key);
    if (!value.is_boolean())
        return std::nullopt;
    return value.get<bool>();
}

/// A list of objects, null or absent being empty.
const Json& objectList(const Json& object, std::string_view key)
{
    // Static for the same reason as in nullJson(): the caller receives a reference.
    static const Json empty = Json::array();
    const Json& value = member(object, key);
    if (value.is_null())
        return empty;
    if (!value.is_array())
        unreadable("\"" + std::string(key) + "\" is not a list.");
    // Checks the items up front, so one item that isn't an object refuses the whole list and
    // callers may read members straight away. The name is qualified because the parameter `object`
    // hides the function.
    for (const Json& item : value)
        online_prestart_values::object(item);
    return value;
}

// Null or absent means no session, but a session that is present and incomplete still throws
// instead of passing for none.
std::optional<OnlinePrestartCurrentSession> optionalSession(const Json& object, std::string_view key)
{
    const Json& value = member(object, key);
    if (value.is_null())
        return std::nullopt;
    return OnlinePrestartCurrentSession::fromJson(value);
}

// Copies field by field into the cached row type; siteName and customerName land in site and
// customer. A new asset field reaches the online screens only once it is copied here too.
CachedAsset cachedAsset(const SnapshotAsset& asset)
{
    CachedAsset row;
    row.id = asset.id;
    row.reference = asset.reference;
    row.name = asset.name;
    row.imageUrl = asset.imageUrl;
    row.site = asset.siteName;
    row.customer = asset.customerName;
    row.client = asset.client;
    row.includeLinkedQualifications = asset.includeLinkedQualifications;
    row.offlineEligible = asset.offlineEligible;
    row.preStartStatus = asset.preStartStatus;
    row.hourMeter = asset.hourMeter;
    row.meters = asset.meters;
    row.siteId = asset.siteId;
    row.customerId = asset.customerId;
    row.clientId = asset.clientId;
    return row;
}

} // namespace online_model_reading

OnlinePrestartCurrentSession OnlinePrestartCurrentSession::fromJson(const Json& value)
{
    using namespace online_model_reading;
    const Json& source = object(value);
    const std::optional<qint64> assetId = integer(member(source, "asset_id"));
    const std::optional<qint64> historyId = integer(member(source, "history_id"));
    // Both ids must be readable and at least 1; 0 is refused just like an absent id.
    if (!assetId || *assetId < 1 || !historyId || *historyId < 1)
        unreadable("Missing current asset session.");
    OnlinePrestartCurrentSession session;
    session.assetId = *assetId;
    session.historyId = *historyId;
    // An absent name becomes empty text, while a name of another type refuses the session.
    session.assetReference = optionalText(source, "asset_reference").value_or(QString());
    session.assetName = optionalText(source, "asset_name").value_or(QString());
    session.clientUuid = optionalText(source, "client_uuid");
    session.canOpen = onlyTrue(source, "can_open");
    session.requiresLiveConfirmation = unlessFalse(source, "requires_live_confirmation");
    return session;
}

bool OnlinePrestartState::isError() const
{
    // Exact, case-sensitive comparison; any other status word is not an error here.
    return status == QLatin1String("ERROR") || status == QLatin1String("COMMAND_FAILED");
}

// Only the asset id and a non-empty status are indispensable. Most other fields fall back to none
// or a cautious default, though text fields, the nested session and the HTML still throw when
// their type is wrong.
OnlinePrestartState OnlinePrestartState::fromJson(const Json& value)
{
    using namespace online_model_reading;
    const Json& source = object(value);
    const std::optional<qint64> assetId = integer(member(source, "asset_id"));
    const Json& status = member(source, "status");
    if (!assetId || !status.is_string() || status.get_ref<const std::string&>().empty())
        unreadable("Missing live pre-start status.");
    OnlinePrestartState state;
    state.assetId = *assetId;
    state.status = jsonQString(status.get_ref<const std::string&>());
    // An unreadable history id becomes none and does not refuse the state.
    state.historyId = integer(member(source, "history_id"));
    state.clientUuid = optionalText(source, "client_uuid");
    state.preStartStatus = text(member(source, "pre_start_status"));
    state.signedOut = onlyTrue(source, "signed_out");
    state.ignitionOn = optionalBool(source, "ignition_on");
    state.telemetryFresh = optionalBool(source, "telemetry_fresh");
    // A time without a zone is dropped to none here, whereas observed_at below goes through the
    // less strict date().
    state.immobilisationConfirmedAt = awareDate(member(source, "immobilisation_confirmed_at"));
    state.canSignOut = onlyTrue(source, "can_sign_out");
    state.canAbandon = onlyTrue(source, "can_abandon");
    state.canResendStart = onlyTrue(source, "can_resend_start");
    state.resendStartElsewhere = onlyTrue(source, "resend_start_elsewhere");
    state.supportsGuardedSignout = onlyTrue(source, "supports_guarded_signout");
    state.canTakeOver = onlyTrue(source, "can_take_over");
    state.requiresLiveConfirmation = unlessFalse(source, "requires_live_confirmation");
    state.operatorName = optionalText(source, "operator_name");
    state.blockReason = optionalText(source, "block_reason");
    state.blockCode = optionalText(source, "block_code");
    state.currentSession = optionalSession(source, "current_session");
    state.observedAt = date(member(source, "observed_at"));
    // Uses jsonMember() directly: an absent key leaves assetHtml at its default, and an empty
    // string is still stored as a value that was sent.
    if (const Json* html = jsonMember(source, "asset_html")) {
        if (!html->is_string())
            unreadable("\"asset_html\" is not text.");
        state.assetHtml = jsonQString(html->get_ref<const std::string&>());
    }
    return state;
}

OnlinePrestartCurrentSessionSnapshot OnlinePrestartCurrentSessionSnapshot::fromJson(const Json& value)
{
    using namespace online_model_reading;
    const Json& source = object(value);
    const std::optional<QDateTime> serverTime = date(member(source, "server_time"));
    if (!serverTime)
        unreadable("Missing current-session time.");
    OnlinePrestartCurrentSessionSnapshot snapshot;
    snapshot.serverTime = *serverTime;
    const Json& session = member(source, "current_session");
    const Json& state = member(source, "state");
    // Both null is the valid answer for "no session". If just one is null, the matching fromJson
    // below throws, so session and state are either both set or both unset.
    if (session.is_null() && state.is_null())
        return snapshot;
    snapshot.session = OnlinePrestartCurrentSession::fromJson(session);
    snapshot.state = OnlinePrestartState::fromJson(state);
    // Guards against pairing one session with another's state. A state without a history id fails,
    // since none never equals a filled optional; client UUIDs that are absent on both sides do
    // match.
    if (snapshot.state->assetId != snapshot.session->assetId
        || snapshot.state->historyId != std::optional<qint64>(snapshot.session->historyId)
        || snapshot.state->clientUuid != snapshot.session->clientUuid)
        unreadable("Current-session identity did not match.");
    return snapshot;
}

// Rewrites a guide as cached rows. The question and document rows carry the guide's id in guideId,
// which their source entries do not supply.
GuideBundle OnlinePrestartPreparation::guideBundle(const SnapshotGuide& source)
{
    GuideBundle bundle;
    bundle.guide.id = source.id;
    bundle.guide.name = source.title;
    bundle.guide.signatureRequired = source.signatureRequired;
    bundle.guide.nominateObserver = source.nominateObserver;
    bundle.guide.randomiseQuestions = source.randomiseQuestions;
    bundle.guide.allowHoursUpdate = source.allowHoursUpdate;
    bundle.guide.requireHoursUpdate = source.requireHoursUpdate;
    bundle.guide.requireKilometersUpdate = source.requireKilometersUpdate;
    bundle.guide.meterTypeToUpdateKms = source.meterTypeToUpdateKms;
    bundle.guide.isOnHireChecklist = source.isOnHireChecklist;
    // A copy, since `source` is const and the sort below works in place.
    QList<SnapshotQuestion> questions = source.questions;
    // Sorts by order, then by id so that equal orders still give a fixed sequence: (order 2, id
    // 5), (1, 9), (1, 4) becomes ids 4, 9, 5.
    std::stable_sort(questions.begin(), questions.end(), [](const SnapshotQuestion& a, const SnapshotQuestion& b) {
        return a.order != b.order ? a.order < b.order : a.id < b.id;
    });
    bundle.questions.reserve(questions.size());
    for (const SnapshotQuestion& question : std::as_const(questions)) {
        CachedQuestion row;
        row.id = question.id;
        row.guideId = source.id;
        row.order = question.order;
        row.title = question.title;
        row.context = question.context;
        row.imageUrl = question.imageUrl;
        row.requiredToBeYes = question.requiredToBeYes;
        row.noStillOperates = question.noStillOperates;
        row.imageRequiredForYesResponse = question.imageRequiredForYesResponse;
        row.generateWorkOrderOnFailure = question.generateWorkOrderOnFailure;
        row.updatedAt = question.updatedAt;
        bundle.questions.append(std::move(row));
    }
    // Documents are not sorted; they keep the sequence in which they arrived.
    bundle.documents.reserve(source.documents.size());
    for (const SnapshotDocument& document : source.documents) {
        CachedDocument row;
        row.id = document.id;
        row.guideId = source.id;
        row.title = document.title;
        row.context = document.context;
        row.url = document.url;
        row.requiredToBeYes = document.requiredToBeYes;
        bundle.documents.append(std::move(row));
    }
    return bundle;
}

// Asset, time, phase and state are required, and a malformed guide or observer refuses the whole
// preparation, so callers never get a half-read one.
OnlinePrestartPreparation OnlinePrestartPreparation::fromJson(const Json& value)
{
    using namespace online_model_reading;
    const Json& source = object(value);
    OnlinePrestartPreparation preparation;
    preparation.asset = cachedAsset(SnapshotAsset::fromJson(object(member(source, "asset"))));
    for (const Json& guide : objectList(source, "guides"))
        preparation.guides.append(guideBundle(SnapshotGuide::fromJson(guide)));
    for (const Json& observer : objectList(source, "observers")) {
        const Json& id = member(observer, "id");
        // Stricter than integer(): an observer id sent as text, such as "7", is refused.
        if (!id.is_number_integer())
            unreadable("An observer has no id.");
        preparation.observers.append(
            CachedObserver{*jsonInt64(id), optionalText(observer, "full_name").value_or(QString())});
    }
    const Json& serverTime = member(source, "server_time");
    if (!serverTime.is_string())
        unreadable("Missing preparation time.");
    const std::optional<QDateTime> parsedTime = date(serverTime);
    if (!parsedTime)
        unreadable("Unreadable preparation time.");
    preparation.serverTime = *parsedTime;
    const Json& phase = member(source, "phase");
    // A phase that is absent or not text becomes an empty word, which matches no branch and ends
    // in the same refusal as an unknown one. A new phase therefore needs its own branch here.
    const std::string phaseWord = phase.is_string() ? phase.get<std::string>() : std::string();
    if (phaseWord == "checklist")
        preparation.phase = OnlinePrestartPhase::checklist;
    else if (phaseWord == "in_use")
        preparation.phase = OnlinePrestartPhase::inUse;
    else if (phaseWord == "take_over")
        preparation.phase = OnlinePrestartPhase::takeOver;
    else if (phaseWord == "blocked")
        preparation.phase = OnlinePrestartPhase::blocked;
    else
        unreadable("Unknown pre-start phase.");
    preparation.state = OnlinePrestartState::fromJson(member(source, "state"));
    preparation.selectedTemplateId = integer(member(source, "selected_template_id"));
    // These two lean in opposite directions when absent: full questions are required, submitting
    // is not allowed.
    preparation.requiresFullQuestions = unlessFalse(source, "requires_full_questions");
    preparation.canSubmit = onlyTrue(source, "can_submit");
    preparation.blockReason = optionalText(source, "block_reason");
    preparation.blockCode = optionalText(source, "block_code");
    preparation.currentSession = optionalSession(source, "current_session");
    preparation.captureToken = optionalText(source, "capture_token");
    // An absent or unreadable expiry gives none and not a failure, so users of expiresAt must
    // handle none.
    preparation.expiresAt = date(member(source, "expires_at"));
    preparation.pinSession = optionalText(source, "pin_session");
    preparation.accountWebsiteUserId = integer(member(source, "account_website_user_id"));
    return preparation;
}

namespace online_model_reading {

// Accepts 1 to 4096 characters from 0x21 to 0x7E, that is visible ASCII. Spaces, line breaks and
// letters such as é are refused.
bool isPinPassText(const QString& text)
{
    if (text.isEmpty() || text.size() > 4096)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x21 && c.unicode() <= 0x7E; });
}

} // namespace online_model_reading

KioskPinAuthentication KioskPinAuthentication::fromJson(const Json& value)
{
    using namespace online_model_reading;
    // One message for each kind of gap. It never returns, because unreadable() throws, so the code
    // after a check may use the values.
    const auto incomplete = [] { unreadable("Incomplete kiosk PIN authentication"); };
    if (!value.is_object())
        incomplete();
    const Json& person = member(value, "operator");
    const Json& id = member(person, "website_user_id");
    const Json& name = member(person, "full_name");
    const Json& pass = member(value, "pin_session");
    // The types are tested before get_ref below, which would otherwise throw the JSON library's
    // own type error instead of the format error.
    if (!person.is_object() || !id.is_number_integer() || !name.is_string() || !pass.is_string())
        incomplete();
    const std::optional<qint64> userId = jsonInt64(id);
    const QString pinSession = jsonQString(pass.get_ref<const std::string&>());
    // The id must be at least 1 and the pass must be well formed, so an authentication that exists
    // carries both.
    if (!userId || *userId < 1 || !isPinPassText(pinSession))
        incomplete();
    KioskPinAuthentication authentication;
    authentication.websiteUserId = *userId;
    authentication.fullName = jsonQString(name.get_ref<const std::string&>());
    // A name of blanks alone passes the type test, so it is replaced: user 12 becomes "Operator
    // 12". A name with visible characters is kept untrimmed.
    if (authentication.fullName.trimmed().isEmpty())
        authentication.fullName = QStringLiteral("Operator ") + QString::number(*userId);
    authentication.pinSession = pinSession;
    return authentication;
}

// Either word is enough: outcome "passed" with computedOutcome "failed" counts as failed.
bool OnlinePrestartSubmission::failed() const
{
    return outcome == QLatin1String("failed") || computedOutcome == QLatin1String("failed");
}

OnlinePrestartSubmission OnlinePrestartSubmission::fromJson(const Json& value)
{
    using namespace online_model_reading;
    const Json& source = object(value);
    const std::optional<qint64> id = integer(member(source, "id"));
    if (!id)
        unreadable("Missing pre-start receipt.");
    OnlinePrestartSubmission receipt;
    receipt.id = *id;
    const std::optional<QString> clientUuid = optionalText(source, "client_uuid");
    const std::optional<QString> outcome = optionalText(source, "outcome");
    // Client UUID and outcome are both required; a caller can thus compare the receipt's UUID with
    // the one it sent.
    if (!clientUuid || !outcome)
        unreadable("Missing pre-start receipt.");
    receipt.clientUuid = *clientUuid;
    receipt.outcome = *outcome;
    // Falls back to the outcome, so without a computed one failed() depends on the outcome alone.
    receipt.computedOutcome = optionalText(source, "computed_outcome").value_or(*outcome);
    receipt.state = OnlinePrestartState::fromJson(member(source, "state"));
    for (const Json& answer : objectList(source, "answers")) {
        const std::optional<qint64> answerId = integer(member(answer, "answer_id"));
        // An answer must have its own id, while its question id and index may stay none. Absent
        // answers give an empty list, not a failure.
        if (!answerId)
            unreadable("Missing answer receipt.");
        receipt.answers.append(OnlinePrestartAnswer{*answerId, integer(member(answer, "question_id")),
                                                    integer(member(answer, "answer_index"))});
    }
    return receipt;
}

} // namespace vantorel
