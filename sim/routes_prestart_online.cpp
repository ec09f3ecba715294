// The online pre-start API under "/api/v1/prestart/online/", always as an enrolled handset
// ("Authorization: Handset <token>"): a person is the signed-in user of a live web session
// ("X-Prestart-Web-Session") or a kiosk operator ("operator_id") with a PIN or PIN pass.
// Preparing an asset gives its checklists, its phase and a capture token; a submission is kept
// once per client UUID; sign-outs and a new start command follow; the person's and the asset's
// completed pre-starts are read back a page at a time, with their photos and signatures. Each
// change of a pre-start shows on the board of live statuses that the asset's socket sends.

#include "sim/online_prestart_ledger.h"
#include "sim/platform_simulator.h"
#include "sim/prestart_handset_access.h"
#include "sim/request_context.h"
#include "sim/route_values.h"
#include "sim/routes.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>
#include <variant>

namespace vantorel::sim {
namespace {

using nlohmann::json;
using namespace route_values;

// Image links in history details start with this path. The patterns in addPrestartOnlineRoutes
// spell the same path out again with a leading "^", so the two must change together, or the links
// handed out would match no route.
const QString onlineBase = QStringLiteral("/api/v1/prestart/online/");

// JSON strings must be UTF-8, as nlohmann::json throws on other bytes when it writes a reply, so
// each QString put into an answer goes through this conversion.
std::string onlineText(const QString& text)
{
    return text.toUtf8().toStdString();
}

// A missing field, a null and a value of another type all come back as a null QString. Callers
// rely on this: a client_uuid sent as a number simply fails the UUID check, and a numeric PIN
// reads as empty.
QString onlineQString(const json& value)
{
    return value.is_string() ? QString::fromUtf8(value.get_ref<const std::string&>().c_str()) : QString();
}

/// The platform's refusal: {"detail", "code"}.
SimResponse onlineRefusal(int status, const char* detail, const char* code)
{
    return SimResponse::json({{"detail", detail}, {"code", code}}, status);
}

bool onlineIsUuid(const QString& text)
{
    // Compiled once and kept for later calls. The anchored pattern makes the whole text match, so
    // a UUID with extra characters around it is refused; hex digits may be in either case.
    static const QRegularExpression uuid(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}")));
    return uuid.match(text).hasMatch();
}

/// Whom a request is for, once the checks passed.
struct OnlinePerson
{
    // Borrowed from the simulator's accounts and not owned here. When onlinePersonOf returns a
    // person, this is set and the account is not deleted, so callers use it without a null check.
    const Account* account = nullptr;
    // Set for identity mode "pin". It decides whether preparing hands back a PIN pass and whether
    // a submission is recorded as "guest" or "user".
    bool kiosk = false;
};

/// What a kiosk operator must show besides the id.
enum class OnlineSecret {
    // The operator id alone is enough. It makes no difference for a user, whose web session is
    // checked in either case.
    none,
    /// A PIN or a PIN pass in the identity.
    pinOrPass,
};

/// The person of a request: the identity's (a body) or the query's "operator_id", checked
/// against the web session header or the operator's PIN and pass. `asset` (when given) must be
/// one the person sees.
std::variant<OnlinePerson, SimResponse> onlinePersonOf(RequestContext& ctx, const json& identity,
                                                       const FleetAsset* asset, OnlineSecret secret)
{
    // The object check comes first because contains and at need an object. Callers pass a null
    // json when the body has no identity, and that ends here as a 400 too.
    if (!identity.is_object() || !identity.contains("mode"))
        return onlineRefusal(400, "A pre-start identity is required.", "identity_required");
    const json& mode = identity.at("mode");
    if (mode == "user") {
        const QByteArray sessionId = ctx.request.header("x-prestart-web-session");
        // An empty header is not looked up at all. A missing session, an unknown account and a
        // deleted account all lead to the same 401, which tells the phone to sign in again.
        const PlatformSession* session =
            sessionId.isEmpty() ? nullptr : ctx.sim.sessions().find(QString::fromLatin1(sessionId));
        const Account* account = session ? ctx.sim.accounts().byId(session->websiteUserId) : nullptr;
        if (!account || account->deleted)
            return onlineRefusal(401, "Sign in again on this phone to carry on.", "web_session");
        // Reads that are not about one asset pass a null asset and skip this check.
        if (asset && !account->seesClient(asset->clientId))
            return onlineRefusal(403, "You may not pre-start this asset.", "asset_not_allowed");
        return OnlinePerson{account, false};
    }
    const json operatorId = identity.value("operator_id", json());
    // Catches every mode other than "pin" as well as a bad id. The upper bound is the largest
    // 32-bit int, so the cast below loses nothing: 2147483647 goes on to the account lookup, while
    // 2147483648 is refused with 400.
    if (mode != "pin" || !operatorId.is_number_integer() || operatorId.get<qint64>() < 1
        || operatorId.get<qint64>() > 2147483647)
        return onlineRefusal(400, "A pre-start identity is required.", "identity_required");
    const Account* account = ctx.sim.accounts().byId(int(operatorId.get<qint64>()));
    // An unknown operator, a deleted one and one who does not see the asset's client get the same
    // answer, so the reply does not tell which it was.
    if (!account || account->deleted || (asset && !account->seesClient(asset->clientId)))
        return onlineRefusal(403, "This operator may not pre-start this asset.", "operator_not_allowed");
    if (secret == OnlineSecret::pinOrPass) {
        const json pin = identity.value("pin", json());
        const json pass = identity.value("pin_session", json());
        // A PIN given as a string decides alone: when it is wrong, a valid pass beside it is not
        // tried. A PIN of another type counts as not given, so {"pin": 1234} without a pass is
        // asked for a PIN instead of being called wrong.
        if (pin.is_string()) {
            if (onlineQString(pin) != prestartOperatorPin(account->websiteUserId))
                return onlineRefusal(403, "That PIN was not recognised.", "pin_not_recognised");
        } else if (pass.is_string()) {
            // The pass has to belong to the operator named by the id. One issued to operator 5
            // does not serve operator 6, who is asked for the PIN again.
            if (ctx.sim.onlinePrestarts().operatorOfPinPass(onlineQString(pass)) != account->websiteUserId)
                return onlineRefusal(403, "Enter your PIN again to carry on.", "pin_required");
        } else {
            return onlineRefusal(403, "Enter your PIN to carry on.", "pin_required");
        }
    }
    return OnlinePerson{account, true};
}

/// The identity a read names in its query: a kiosk operator by "operator_id", else the user.
json onlineQueryIdentity(const RequestContext& ctx)
{
    const QUrlQuery query(ctx.request.query);
    // The mere presence of "operator_id" selects the kiosk mode. A malformed id does not fall back
    // to the user: it is passed on as null, which onlinePersonOf refuses with 400.
    if (!query.hasQueryItem(QStringLiteral("operator_id")))
        return {{"mode", "user"}};
    const std::optional<qint64> id = route_values::id(query.queryItemValue(QStringLiteral("operator_id")));
    return {{"mode", "pin"}, {"operator_id", id ? json(*id) : json(nullptr)}};
}

/// The asset of the path's first group, when the handset may pre-start it.
std::variant<const FleetAsset*, SimResponse> onlineAssetOf(RequestContext& ctx, const SimHandset& handset,
                                                          const QString& text)
{
    const std::optional<qint64> id = route_values::id(text);
    const FleetAsset* asset = id ? prestartAssetOf(ctx.sim, handset, *id) : nullptr;
    // Text that is no id and an asset this handset may not pre-start give the same 404.
    if (!asset)
        return onlineRefusal(404, "This asset is not available to this handset.", "asset_not_found");
    return asset;
}

/// The asset's live status as answers carry it: the board's, observed now.
json onlineState(PlatformSimulator& sim, int assetId)
{
    return sim.onlinePrestartBoard().observedState(assetId);
}

// Names an open pre-start for a client to return to. It serves the prepare answer, the
// current-session read and the in-use state on the board. If the fleet no longer has the asset,
// its reference and name are empty strings, and a record without a client UUID gives null.
json onlineCurrentSession(PlatformSimulator& sim, const SimOnlinePrestart& prestart)
{
    const FleetAsset* asset = sim.fleet().asset(prestart.assetId);
    return {{"asset_id", prestart.assetId},
            {"asset_reference", asset ? onlineText(sim.fleet().assetReference(*asset)) : std::string()},
            {"asset_name", asset ? onlineText(sim.fleet().assetName(*asset)) : std::string()},
            {"history_id", prestart.id},
            {"client_uuid", prestart.clientUuid.isEmpty() ? json(nullptr) : json(onlineText(prestart.clientUuid))},
            {"can_open", true},
            {"requires_live_confirmation", true}};
}

/// The board's state of an asset in use under `prestart`: ready, signed in, commands offered.
json onlineInUseState(PlatformSimulator& sim, const SimOnlinePrestart& prestart, const Account& person)
{
    // Submitting and resending the start both hand this state to the board's mobilise, so after
    // either one the asset offers sign-out and resend but no take-over, and no earlier
    // immobilisation time is left in these fields.
    return {{"status", "READY_TO_USE"},
            {"history_id", prestart.id},
            {"client_uuid", onlineText(prestart.clientUuid)},
            {"pre_start_status", "2"},
            {"signed_out", false},
            {"ignition_on", false},
            {"immobilisation_confirmed_at", nullptr},
            {"can_sign_out", true},
            {"can_abandon", false},
            {"can_resend_start", true},
            {"can_take_over", false},
            {"operator_name", onlineText(person.name)},
            {"block_reason", nullptr},
            {"block_code", nullptr},
            {"current_session", onlineCurrentSession(sim, prestart)}};
}

/// Handset first: every route refuses a request without a handset's credential.
template <typename Handler>
RouteHandler onlineAsHandset(Handler handler)
{
    // The handler is captured by copy because the returned function is kept by the router and runs
    // long after this call has ended.
    return [handler](RequestContext& ctx) -> SimResponse {
        auto found = prestartHandset(ctx);
        // A refusal is returned as it stands and the handler does not run, so the handlers can
        // take the handset as a reference that is there.
        if (auto* refusal = std::get_if<SimResponse>(&found))
            return *refusal;
        return handler(ctx, *std::get<SimHandset*>(found));
    };
}

/// A write on the path's asset: the asset, the JSON body and its identity's person, who must
/// show a PIN or pass when an operator.
struct OnlineAssetWrite
{
    // Points into the simulator's fleet, while the body beside it is owned by this struct.
    const FleetAsset* asset = nullptr;
    json body;
    OnlinePerson person;
};

// The checks run in the order asset, body, person, and the first failure is the answer. The asset
// has to be known before the person, since onlinePersonOf tests whether that person sees the
// asset's client.
std::variant<OnlineAssetWrite, SimResponse> onlineAssetWrite(RequestContext& ctx, const SimHandset& handset)
{
    auto assetFound = onlineAssetOf(ctx, handset, ctx.captures.value(0));
    if (auto* refusal = std::get_if<SimResponse>(&assetFound))
        return *refusal;
    const FleetAsset* asset = std::get<const FleetAsset*>(assetFound);
    std::optional<json> body = jsonBody(ctx);
    if (!body)
        return badRequest(QStringLiteral("A JSON object is required."));
    auto personFound = onlinePersonOf(ctx, body->value("identity", json()), asset, OnlineSecret::pinOrPass);
    if (auto* refusal = std::get_if<SimResponse>(&personFound))
        return *refusal;
    // The body is moved into the result so that handlers can go on reading their own fields from
    // it. The person holds no reference into the body, so the move does not affect it.
    return OnlineAssetWrite{asset, std::move(*body), std::get<OnlinePerson>(personFound)};
}

// Works out one phase, "checklist", "blocked", "in_use" or "take_over", and builds the reply
// around it. Only the checklist phase gets a capture token, without which onlineSubmit refuses. An
// earlier pre-start on the asset is not ended here; that happens when the new one is submitted.
SimResponse onlinePrepare(RequestContext& ctx, SimHandset& handset)
{
    auto written = onlineAssetWrite(ctx, handset);
    if (auto* refusal = std::get_if<SimResponse>(&written))
        return *refusal;
    // Refers into `written`, as do the asset and body taken from it, so `written` has to stay
    // unchanged until the reply is built.
    const OnlineAssetWrite& write = std::get<OnlineAssetWrite>(written);
    const FleetAsset& asset = *write.asset;
    const json* body = &write.body;
    const OnlinePerson person = write.person;
    // Only a JSON true counts. The string "true" or the number 1 leaves this false, and the asset
    // is then offered for take-over instead of being prepared.
    const bool takingOver = body->value("taking_over", json(false)) == json(true);
    PlatformSimulator& sim = ctx.sim;
    OnlinePrestartLedger& ledger = sim.onlinePrestarts();

    const json guides = prestartGuideRecords(sim, {&asset});
    // The first checklist offered is the default. 0 stands for no checklist and is sent as a null
    // selected_template_id.
    int templateId = guides.empty() ? 0 : guides.front().value("id", 0);
    // A template_id that is missing or not an integer is ignored and the default stays. An integer
    // has to be among the checklists offered for this asset, otherwise the answer is 400.
    if (const json given = body->value("template_id", json()); given.is_number_integer()) {
        const bool offered = std::any_of(guides.begin(), guides.end(), [&](const json& g) { return g.value("id", 0) == given; });
        if (!offered)
            return onlineRefusal(400, "That checklist is not offered for this asset.", "template_unknown");
        templateId = given.get<int>();
    }

    // The phase: the person's own pre-start elsewhere blocks; the asset's pre-start is the
    // person's (in use) or another's (taken over only when asked).
    const char* phase = "checklist";
    // These three stay null unless the person has an open pre-start: "blocked" fills all of them,
    // "in_use" only the session.
    json blockReason = nullptr;
    json blockCode = nullptr;
    json currentSession = nullptr;
    const SimOnlinePrestart* mine = ledger.openOfPerson(person.account->websiteUserId);
    const SimOnlinePrestart* onAsset = ledger.openOfAsset(asset.id);
    // Tested before anything about this asset's own pre-start. If the person has asset 7 open and
    // prepares asset 9, which someone else is using, the phase is "blocked" and not "take_over",
    // and asking to take over does not change that.
    if (mine && mine->assetId != asset.id) {
        phase = "blocked";
        currentSession = onlineCurrentSession(sim, *mine);
        blockReason = "Sign out of your other asset before starting another pre-start.";
        blockCode = "active_other_asset";
    } else if (mine) {
        // The person's open pre-start is on this very asset, so they get their session back and no
        // new checklist.
        phase = "in_use";
        currentSession = onlineCurrentSession(sim, *mine);
    } else if (onAsset && !takingOver) {
        // Someone else's pre-start is open here. With taking_over set, this branch is skipped and
        // the phase stays "checklist", so the person gets a token and can submit.
        phase = "take_over";
        sim.onlinePrestartBoard().update(asset.id, {{"can_take_over", true}});
    }

    // The token, its expiry and the PIN pass start as null and are filled in below where they
    // apply, so the reply has the same keys in every phase.
    json reply = {{"asset", prestartAssetRecord(sim, asset)},
                  {"guides", guides},
                  {"observers", prestartObserverRecords()},
                  {"server_time", isoMs(sim.clock().nowMs())},
                  {"phase", phase},
                  {"selected_template_id", templateId ? json(templateId) : json(nullptr)},
                  {"requires_full_questions", true},
                  {"can_submit", std::string(phase) == "checklist"},
                  {"block_reason", blockReason},
                  {"block_code", blockCode},
                  {"current_session", currentSession},
                  {"capture_token", nullptr},
                  {"expires_at", nullptr},
                  {"pin_session", nullptr},
                  {"account_website_user_id", handset.websiteUserId}};
    // The phase is a plain character pointer; wrapping it in a std::string compares the text and
    // not the addresses.
    if (std::string(phase) == "checklist") {
        // The token is tied to this asset and this person. onlineSubmit checks both again along
        // with the expiry, so it cannot be used for another asset or by another person.
        const SimCaptureToken& capture = ledger.issueCapture(asset.id, person.account->websiteUserId, sim.clock().nowMs());
        reply["capture_token"] = onlineText(capture.token);
        reply["expires_at"] = isoMs(capture.expiresMs);
        // The platform holds the asset for this person while the checklist is filled in.
        sim.onlinePrestartBoard().update(asset.id, {{"operator_name", onlineText(person.account->name)},
                                                     {"can_take_over", false}});
    }
    // An operator gets a pass from every successful prepare, whatever the phase and whether a PIN
    // or a pass was shown. A later sign-out or resend can then send the pass instead of the PIN.
    if (person.kiosk)
        reply["pin_session"] = onlineText(ledger.issuePinPass(person.account->websiteUserId));
    // Read last, so that the state shows the board changes made above, such as the take-over offer
    // or the name of the person now filling in the checklist.
    reply["state"] = onlineState(sim, asset.id);
    return SimResponse::json(reply);
}

/// A kiosk operator's PIN checked by the platform for one asset's screen: the operator's name and
/// a PIN pass. An older platform has no such path (404). Wrong PINs on one asset are counted: the
/// one that reaches the limit is answered 429 as a wrong PIN, and every try until the window
/// passes 429 as too many. A locked screen takes no PIN at all; a locked PIN is named as such.
SimResponse onlinePinSignIn(RequestContext& ctx, SimHandset& handset)
{
    OnlinePrestartLedger& ledger = ctx.sim.onlinePrestarts();
    // Comes before any other check of the request. The body has no "code", unlike the refusals
    // made by onlineRefusal, so a client can tell a missing path from an unknown asset, which is
    // also a 404.
    if (!ledger.pinSignInServed)
        return SimResponse::json({{"detail", "Not found."}}, 404);
    auto assetFound = onlineAssetOf(ctx, handset, ctx.captures.value(0));
    if (auto* refusal = std::get_if<SimResponse>(&assetFound))
        return *refusal;
    const FleetAsset& asset = *std::get<const FleetAsset*>(assetFound);
    const qint64 now = ctx.sim.clock().nowMs();
    // Asked before the screen lock and before the body is read, so during the waiting time even a
    // correct PIN gets 429.
    if (ledger.pinSignInThrottled(asset.id, now))
        return onlineRefusal(429, "Too many PIN attempts on this screen. Wait a minute and try again.",
                             "too_many_attempts");
    if (ledger.lockedPinScreens.contains(asset.id))
        return onlineRefusal(403, "This screen is locked. Ask your supervisor to unlock it.", "screen_locked");
    const std::optional<json> body = jsonBody(ctx);
    // A body that is not valid JSON is treated like one without a PIN, so both get "pin_required"
    // and not a complaint about the JSON.
    const json pinValue = body ? body->value("pin", json()) : json();
    const QString pin = onlineQString(pinValue);
    // Returns before the wrong PIN is noted, so an empty or missing PIN does not count towards the
    // limit.
    if (pin.isEmpty())
        return onlineRefusal(400, "Enter your PIN to carry on.", "pin_required");
    // The request names no operator: the PIN itself finds the account, and the first match wins.
    // Accounts that do not see the asset's client are passed over, so a PIN that is right only for
    // another client's operator counts as wrong here.
    for (const Account& account : ctx.sim.accounts().accounts()) {
        if (account.deleted || !account.seesClient(asset.clientId) || pin != prestartOperatorPin(account.websiteUserId))
            continue;
        // A locked operator is told so as soon as the PIN matches. This try is not noted as a
        // wrong PIN.
        if (ledger.lockedPinOperators.contains(account.websiteUserId))
            return onlineRefusal(403, "This PIN is locked. Ask your supervisor to unlock it.", "pin_locked");
        return SimResponse::json(
            {{"operator", {{"website_user_id", account.websiteUserId}, {"full_name", onlineText(account.name)}}},
             {"pin_session", onlineText(ledger.issuePinPass(account.websiteUserId))}});
    }
    // Noted before the limit is asked about again, so that the try which reaches the limit already
    // gets the 429 below and not the plain 403.
    ledger.noteWrongPin(asset.id, now);
    if (ledger.pinSignInThrottled(asset.id, now))
        return onlineRefusal(429, "That PIN was not recognised. Wait a minute before trying again.",
                             "pin_not_recognised");
    return onlineRefusal(403, "That PIN was not recognised.", "pin_not_recognised");
}

// The answer to a submission and to a later lookup by UUID. The answers are the stored ones, but
// the state is the asset's live one at the time of asking, so a lookup after a sign-out shows the
// signed-out state.
json onlineReceipt(PlatformSimulator& sim, const SimOnlinePrestart& prestart)
{
    json answers = json::array();
    for (const SimOnlinePrestartAnswer& answer : prestart.answers)
        answers.push_back({{"answer_id", answer.answerId},
                           {"question_id", answer.questionId ? json(*answer.questionId) : json(nullptr)},
                           {"answer_index", answer.answerIndex}});
    return {{"id", prestart.id},
            {"client_uuid", onlineText(prestart.clientUuid)},
            {"outcome", onlineText(prestart.outcome)},
            {"computed_outcome", onlineText(prestart.outcome)},
            {"state", onlineState(sim, prestart.assetId)},
            {"answers", answers}};
}

/// The question titles of a checklist by id.
QHash<int, QString> onlineQuestionTitles(const json& guides, int templateId)
{
    // Stays empty when no checklist has the id, and a lookup in it then gives an empty title, not
    // an error.
    QHash<int, QString> titles;
    for (const json& guide : guides) {
        if (guide.value("id", 0) != templateId)
            continue;
        for (const json& question : guide.value("questions", json::array()))
            titles.insert(question.value("id", 0), onlineQString(question.value("question_title", json(""))));
    }
    return titles;
}

// The UUID and the duplicate check come first, so a repeat of a kept pre-start gets 409 even if
// its token has since expired. Asset, person and token follow. The record is built on the side and
// added only after all answers have been read.
SimResponse onlineSubmit(RequestContext& ctx, SimHandset& handset)
{
    const std::optional<json> body = jsonBody(ctx);
    if (!body)
        return badRequest(QStringLiteral("A JSON object is required."));
    const QString clientUuid = onlineQString(body->value("client_uuid", json()));
    if (!onlineIsUuid(clientUuid))
        return badRequest(QStringLiteral("client_uuid must be a UUID."));
    PlatformSimulator& sim = ctx.sim;
    OnlinePrestartLedger& ledger = sim.onlinePrestarts();
    // One pre-start per client UUID, whichever way it came.
    if (SimOnlinePrestart* known = ledger.byUuid(clientUuid)) {
        // Counts how often the same pre-start arrived. The first arrival stores 1, so one repeat
        // makes it 2. The record is otherwise left as it is, even if the repeated body differs.
        ++known->received;
        return onlineRefusal(409, "This pre-start was already received.", "already_received");
    }
    // Pre-starts that came in by the other route are kept in a separate store, so the UUID has to
    // be looked for there as well.
    if (sim.prestart().submission(clientUuid))
        return onlineRefusal(409, "This pre-start was already received.", "already_received");
    const json assetId = body->value("asset_id", json());
    if (!assetId.is_number_integer())
        return badRequest(QStringLiteral("asset_id must be a whole number."));
    // The number is turned back into text so that an asset named in the body goes through the same
    // checks as one named in a path.
    auto assetFound = onlineAssetOf(ctx, handset, QString::number(assetId.get<qint64>()));
    if (auto* refusal = std::get_if<SimResponse>(&assetFound))
        return *refusal;
    const FleetAsset& asset = *std::get<const FleetAsset*>(assetFound);
    const json identity = body->value("identity", json());
    // Even a correct PIN or pass is refused here. A kiosk operator proved the PIN when preparing,
    // and the capture token below stands for that proof.
    if (identity.is_object() && (identity.contains("pin") || identity.contains("pin_session")))
        return onlineRefusal(400, "A submission carries no PIN.", "identity_required");
    // No secret is asked of an operator, but a user still needs a live web session, and either one
    // must see the asset's client.
    auto personFound = onlinePersonOf(ctx, identity, &asset, OnlineSecret::none);
    if (auto* refusal = std::get_if<SimResponse>(&personFound))
        return *refusal;
    const OnlinePerson person = std::get<OnlinePerson>(personFound);
    const SimCaptureToken* capture = ledger.capture(onlineQString(body->value("capture_token", json())));
    // A token is spent at its expiry time and not one step later: with expiresMs 10000 it is
    // accepted at 9999 and refused at 10000. An unknown token, one for another asset and one of
    // another person get the same answer.
    if (!capture || capture->assetId != asset.id || capture->websiteUserId != person.account->websiteUserId
        || capture->expiresMs <= sim.clock().nowMs())
        return onlineRefusal(409, "The displayed pre-start has expired. Open it again.", "capture_expired");
    const json answers = body->value("answers", json::array());
    // A body without "answers" passes as an empty list, while an explicit null is refused.
    if (!answers.is_array())
        return badRequest(QStringLiteral("answers must be a list."));

    // Kept local until every answer is parsed. A bad answer further down returns 400 with the
    // ledger, the board and the asset's earlier pre-start unchanged.
    SimOnlinePrestart prestart;
    prestart.clientUuid = clientUuid;
    prestart.assetId = asset.id;
    prestart.websiteUserId = person.account->websiteUserId;
    prestart.operatorSource = person.kiosk ? QStringLiteral("guest") : QStringLiteral("user");
    prestart.handsetId = handset.handsetId;
    const QString outcome = onlineQString(body->value("outcome", json("success")));
    // Only "failed" and "success-no" are kept as sent. Every other value, including a missing one
    // or "Failed" with a capital, is stored as "success", and the asset is then treated as passed.
    prestart.outcome = outcome == QLatin1String("failed") || outcome == QLatin1String("success-no") ? outcome
                                                                                                    : QStringLiteral("success");
    const json guides = prestartGuideRecords(sim, {&asset});
    // An integer from the body comes first, then the first checklist offered, then 0 when there is
    // none.
    prestart.templateId = body->value("template_id", json()).is_number_integer() ? body->at("template_id").get<int>()
        : guides.empty()                                                         ? 0
                                                                                 : guides.front().value("id", 0);
    // The title, like the question titles below, is copied into the record, so the history can
    // show it without looking the checklist up again. It stays empty when the id is not among the
    // asset's checklists.
    for (const json& guide : guides) {
        if (guide.value("id", 0) == prestart.templateId)
            prestart.templateTitle = onlineQString(guide.value("title", json("")));
    }
    const QHash<int, QString> titles = onlineQuestionTitles(guides, prestart.templateId);
    prestart.startMs = sim.clock().nowMs();
    prestart.payload = *body;
    prestart.received = 1;
    // Numbers the answers by their place in the list, from 0. An entry that is not an object ends
    // the request, so the stored indexes have no gaps.
    int index = 0;
    for (const json& entry : answers) {
        if (!entry.is_object())
            return badRequest(QStringLiteral("Every answer must be an object."));
        SimOnlinePrestartAnswer answer;
        answer.answerIndex = index++;
        // Without an integer question_id the answer is kept without a question: the receipt and
        // the history detail show null for the id, and the title is empty.
        if (const json question = entry.value("question_id", json()); question.is_number_integer())
            answer.questionId = question.get<int>();
        answer.questionTitle = answer.questionId ? titles.value(*answer.questionId) : QString();
        // Anything but a literal false counts as yes, including a missing value. The next field
        // works the other way round and needs a literal true.
        answer.answer = entry.value("answer", json(true)) != json(false);
        answer.answerNoOperates = entry.value("answer_no_operates", json(false)) == json(true);
        answer.description = onlineQString(entry.value("description", json("")));
        prestart.answers.append(answer);
    }
    // A failed check is never a period of use, so it ends at the moment it starts.
    if (prestart.outcome == QLatin1String("failed"))
        prestart.endMs = prestart.startMs;
    // A person taking the asset over ends the pre-start it was under.
    if (SimOnlinePrestart* before = ledger.openOfAsset(asset.id)) {
        // Done before the new record is added, because the search for the asset's open pre-start
        // could otherwise find the new one. It ends whatever was open on the asset, including an
        // earlier pre-start of the same person.
        before->signedOut = true;
        before->endMs = sim.clock().nowMs();
    }
    const SimOnlinePrestart& stored = ledger.add(std::move(prestart));
    // The board follows the stored record: one in use mobilises the asset, any other is shown as
    // done and signed out, with no session to return to.
    if (stored.inUse()) {
        sim.onlinePrestartBoard().mobilise(asset.id, onlineInUseState(sim, stored, *person.account));
    } else {
        // A failed check leaves the asset immobilised; the record is finished at once.
        sim.onlinePrestartBoard().update(asset.id, {{"status", "IMMOBILISED_PRE_START_DONE"},
                                                     {"history_id", stored.id},
                                                     {"client_uuid", onlineText(stored.clientUuid)},
                                                     {"pre_start_status", "3"},
                                                     {"signed_out", true},
                                                     {"can_sign_out", false},
                                                     {"can_resend_start", false},
                                                     {"current_session", nullptr}});
    }
    // Built after the board has changed, so the state in the receipt already shows the result of
    // this submission.
    return SimResponse::json(onlineReceipt(sim, stored), 201);
}

/// The pre-start of the path's UUID that this handset sent; none as a 404.
std::variant<SimOnlinePrestart*, SimResponse> onlineSubmissionOf(RequestContext& ctx, const SimHandset& handset)
{
    const QString clientUuid = ctx.captures.value(0);
    SimOnlinePrestart* prestart = onlineIsUuid(clientUuid) ? ctx.sim.onlinePrestarts().byUuid(clientUuid) : nullptr;
    // A pre-start sent by another handset gets the same 404 as an unknown UUID. The duplicate
    // check in onlineSubmit does look across handsets, so a UUID can be refused there as received
    // and still not be found here.
    if (!prestart || prestart->handsetId != handset.handsetId)
        return onlineRefusal(404, "No pre-start was received with this UUID.", "not_found");
    return prestart;
}

// Lets a handset find out whether a submission arrived, for example after a lost reply. An
// operator named in the query has to be a valid account; without one, it is enough that this
// handset sent the pre-start.
SimResponse onlineLookup(RequestContext& ctx, SimHandset& handset)
{
    const json identity = onlineQueryIdentity(ctx);
    if (identity.at("mode") == "pin") {
        auto personFound = onlinePersonOf(ctx, identity, nullptr, OnlineSecret::none);
        if (auto* refusal = std::get_if<SimResponse>(&personFound))
            return *refusal;
    }
    auto found = onlineSubmissionOf(ctx, handset);
    if (auto* refusal = std::get_if<SimResponse>(&found))
        return *refusal;
    return SimResponse::json(onlineReceipt(ctx.sim, *std::get<SimOnlinePrestart*>(found)));
}

/// Ends `prestart` as a sign-out does: the asset immobilises, and a moment later the platform
/// confirms it.
SimResponse onlineEnd(PlatformSimulator& sim, SimOnlinePrestart& prestart, bool abandon)
{
    // The record is ended first, so it no longer counts as the person's or the asset's open
    // pre-start, and then the board is told.
    prestart.signedOut = true;
    prestart.endMs = sim.clock().nowMs();
    OnlinePrestartBoard& board = sim.onlinePrestartBoard();
    // The fields both endings share. They withdraw every command and the current session; each
    // branch below adds only its own status.
    const json common = {{"history_id", prestart.id},
                         {"client_uuid", prestart.clientUuid.isEmpty() ? json(nullptr) : json(onlineText(prestart.clientUuid))},
                         {"signed_out", true},
                         {"can_sign_out", false},
                         {"can_abandon", false},
                         {"can_resend_start", false},
                         {"can_take_over", false},
                         {"current_session", nullptr}};
    json now = common;
    // Abandoning is final at once, with pre_start_status "3" and no confirmation to wait for. An
    // ordinary sign-out stays at "2" until the scripted step arrives.
    if (abandon) {
        now["status"] = "PRESTART_ABANDONED";
        now["pre_start_status"] = "3";
        board.update(prestart.assetId, now);
    } else {
        now["status"] = "IMMOBILISATION_IN_PROGRESS";
        now["pre_start_status"] = "2";
        board.update(prestart.assetId, now);
        // The same delay is used for the script step and for the confirmed time, so they agree: a
        // sign-out at time T is confirmed two seconds later and reports T plus two seconds.
        const qint64 confirmAfterMs = 2 * secondMs;
        board.setScript(prestart.assetId,
                        {{confirmAfterMs,
                          {{"status", "IMMOBILISED_PRE_START_DONE"},
                           {"pre_start_status", "3"},
                           {"immobilisation_confirmed_at", isoMs(sim.clock().nowMs() + confirmAfterMs)}}}});
    }
    // The state is observed now, so after an ordinary sign-out the reply shows immobilisation in
    // progress, and the confirmation follows on the board.
    return SimResponse::json({{"state", onlineState(sim, prestart.assetId)}});
}

/// The person of a command on a pre-start: its own person, with a PIN or pass for an operator.
std::optional<SimResponse> onlineCommandRefusal(RequestContext& ctx, const SimOnlinePrestart& prestart)
{
    const std::optional<json> body = jsonBody(ctx);
    const FleetAsset* asset = ctx.sim.fleet().asset(prestart.assetId);
    // A missing or unreadable body passes a null identity, so it is refused as "identity_required"
    // and not as bad JSON.
    auto personFound =
        onlinePersonOf(ctx, body ? body->value("identity", json()) : json(), asset, OnlineSecret::pinOrPass);
    if (auto* refusal = std::get_if<SimResponse>(&personFound))
        return *refusal;
    // Compared only after the identity has been proved. An empty result means that the command may
    // go on.
    if (std::get<OnlinePerson>(personFound).account->websiteUserId != prestart.websiteUserId)
        return onlineRefusal(403, "This pre-start belongs to someone else.", "not_your_prestart");
    return std::nullopt;
}

// Ends a pre-start by its client UUID, from the handset that sent it. The person is checked before
// the state, so someone else gets 403 even when the pre-start is already signed out, and its own
// person gets 409 on a second try.
SimResponse onlineSignOut(RequestContext& ctx, SimHandset& handset)
{
    auto found = onlineSubmissionOf(ctx, handset);
    if (auto* refusal = std::get_if<SimResponse>(&found))
        return *refusal;
    SimOnlinePrestart& prestart = *std::get<SimOnlinePrestart*>(found);
    if (const std::optional<SimResponse> refusal = onlineCommandRefusal(ctx, prestart))
        return *refusal;
    if (!prestart.inUse())
        return onlineRefusal(409, "This pre-start is already signed out.", "phase_signed_out");
    return onlineEnd(ctx.sim, prestart, false);
}

// Takes the same checks in the same order as onlineSignOut, since only a pre-start still in use
// can start its asset again. The record itself does not change; only the board does.
SimResponse onlineResendStart(RequestContext& ctx, SimHandset& handset)
{
    auto found = onlineSubmissionOf(ctx, handset);
    if (auto* refusal = std::get_if<SimResponse>(&found))
        return *refusal;
    SimOnlinePrestart& prestart = *std::get<SimOnlinePrestart*>(found);
    if (const std::optional<SimResponse> refusal = onlineCommandRefusal(ctx, prestart))
        return *refusal;
    if (!prestart.inUse())
        return onlineRefusal(409, "This pre-start is already signed out.", "phase_signed_out");
    // The mobilise goes again: the asset is ready once more.
    const Account* person = ctx.sim.accounts().byId(prestart.websiteUserId);
    // The account can be used without a null check, because onlineCommandRefusal has just matched
    // a found account to this same id.
    ctx.sim.onlinePrestartBoard().mobilise(prestart.assetId, onlineInUseState(ctx.sim, prestart, *person));
    return SimResponse::json({{"state", onlineState(ctx.sim, prestart.assetId)}});
}

// Signs out whatever is open on the asset, found by the asset and not by UUID. Unlike
// onlineSignOut it works from any handset that may pre-start the asset, but still only for the
// person whose pre-start it is.
SimResponse onlineSignOutAsset(RequestContext& ctx, SimHandset& handset)
{
    auto written = onlineAssetWrite(ctx, handset);
    if (auto* refusal = std::get_if<SimResponse>(&written))
        return *refusal;
    const OnlineAssetWrite& write = std::get<OnlineAssetWrite>(written);
    const FleetAsset& asset = *write.asset;
    const json* body = &write.body;
    SimOnlinePrestart* prestart = ctx.sim.onlinePrestarts().openOfAsset(asset.id);
    if (!prestart)
        return onlineRefusal(409, "There is no pre-start to sign out on this asset.", "phase_not_in_use");
    const json expected = body->value("expected_history_id", json());
    // The history id is what the client last saw. If it sends 41 and the asset is now under 42,
    // the 409 keeps it from ending a pre-start it has not shown. A missing or null id skips this
    // comparison.
    if (!expected.is_null() && expected != json(prestart->id))
        return onlineRefusal(409, "This asset's pre-start changed. Check it again.", "phase_session_changed");
    const bool abandon = body->value("abandon", json(false)) == json(true);
    // Abandoning ends the pre-start without a confirmation step, so the client has to name exactly
    // which one it means.
    if (abandon && expected.is_null())
        return onlineRefusal(400, "Leaving a pre-start needs its history id.", "expected_history_required");
    // Comes after the history id check, so a client with an outdated screen hears that the
    // pre-start changed before it hears that it is someone else's.
    if (write.person.account->websiteUserId != prestart->websiteUserId)
        return onlineRefusal(403, "This pre-start belongs to someone else.", "not_your_prestart");
    return onlineEnd(ctx.sim, *prestart, abandon);
}

// Tells a person which pre-start they have open, on whichever asset. Having none is a normal
// answer with status 200, and both the session and the state are then null.
SimResponse onlineCurrentSessionRoute(RequestContext& ctx, SimHandset&)
{
    auto personFound = onlinePersonOf(ctx, onlineQueryIdentity(ctx), nullptr, OnlineSecret::none);
    if (auto* refusal = std::get_if<SimResponse>(&personFound))
        return *refusal;
    const OnlinePerson person = std::get<OnlinePerson>(personFound);
    json reply = {{"server_time", isoMs(ctx.sim.clock().nowMs())}, {"current_session", nullptr}, {"state", nullptr}};
    if (const SimOnlinePrestart* open = ctx.sim.onlinePrestarts().openOfPerson(person.account->websiteUserId)) {
        reply["current_session"] = onlineCurrentSession(ctx.sim, *open);
        reply["state"] = onlineState(ctx.sim, open->assetId);
    }
    return SimResponse::json(reply);
}

// ---- histories ----

/// Where a history image lies: below "history/<id>/" or "assets/<a>/history/<id>/".
QString onlineImageBase(const SimOnlinePrestart& prestart, bool assetPath)
{
    // The links keep to the route family the detail was read through, so fetching an image meets
    // the same person check: the owner below "history/", a reader of the asset's history below
    // "assets/".
    return assetPath ? onlineBase + QStringLiteral("assets/%1/history/%2/").arg(prestart.assetId).arg(prestart.id)
                     : onlineBase + QStringLiteral("history/%1/").arg(prestart.id);
}

// The part shared by the history lists, the details and the latest reported issue. An asset or
// account that can no longer be found gives empty names and does not drop the row, and a pre-start
// without an end has a null end time.
json onlineHistoryRow(PlatformSimulator& sim, const SimOnlinePrestart& prestart)
{
    const FleetAsset* asset = sim.fleet().asset(prestart.assetId);
    const Account* person = sim.accounts().byId(prestart.websiteUserId);
    json row = {{"id", prestart.id},
                {"asset_id", prestart.assetId},
                {"asset_name", asset ? onlineText(sim.fleet().assetName(*asset)) : std::string()},
                {"asset_reference", asset ? onlineText(sim.fleet().assetReference(*asset)) : std::string()},
                {"operator_website_user_id", prestart.websiteUserId},
                {"operator_name", person ? onlineText(person->name) : std::string()},
                {"operator_source", onlineText(prestart.operatorSource)},
                {"pre_start_status", onlineText(prestart.preStartStatus())},
                {"in_use", prestart.inUse()},
                {"has_reported_issues", prestart.hasReportedIssues()},
                {"is_on_hire_checklist", prestart.onHire},
                {"outcome", onlineText(prestart.outcome)},
                {"start_datetime", isoMs(prestart.startMs)},
                {"end_datetime", prestart.endMs ? json(isoMs(*prestart.endMs)) : json(nullptr)}};
    return row;
}

// Starts from the list row and adds the answers, the photo links and the signature, so the list
// and the detail cannot disagree on the shared fields.
json onlineHistoryDetail(PlatformSimulator& sim, const SimOnlinePrestart& prestart, bool assetPath)
{
    json detail = onlineHistoryRow(sim, prestart);
    const QString base = onlineImageBase(prestart, assetPath);
    json answers = json::array();
    for (const SimOnlinePrestartAnswer& answer : prestart.answers) {
        json photos = json::array();
        for (const SimOnlinePrestartImage& photo : answer.photos)
            photos.push_back({{"id", photo.id}, {"url", onlineText(base + QStringLiteral("photos/%1/").arg(photo.id))}});
        answers.push_back({{"question_id", answer.questionId ? json(*answer.questionId) : json(nullptr)},
                           {"question_title", onlineText(answer.questionTitle)},
                           {"question_context", nullptr},
                           {"answer", answer.answer},
                           {"answer_no_operates", answer.answerNoOperates},
                           {"answer_no_description", onlineText(answer.description)},
                           {"photos", photos}});
    }
    detail["version"] = 1;
    detail["answers"] = answers;
    detail["documents"] = json::array();
    detail["template_title"] = onlineText(prestart.templateTitle);
    detail["hours"] = nullptr;
    detail["kilometres"] = nullptr;
    detail["observer_name"] = nullptr;
    detail["has_signature"] = prestart.signature.has_value();
    // The link is given only when there is a signature, because the signature route answers 404
    // without one.
    detail["signature_url"] = prestart.signature ? json(onlineText(base + QStringLiteral("signature/"))) : json(nullptr);
    return detail;
}

/// Newest first: by start time, then by id.
QList<const SimOnlinePrestart*> onlineNewestFirst(QList<const SimOnlinePrestart*> rows)
{
    // The id settles equal start times, so the order is the same on every request. Pages cut by
    // offset depend on that: without it, rows of the same millisecond could repeat or go missing
    // between pages.
    std::sort(rows.begin(), rows.end(), [](const SimOnlinePrestart* a, const SimOnlinePrestart* b) {
        return a->startMs != b->startMs ? a->startMs > b->startMs : a->id > b->id;
    });
    return rows;
}

/// A page of rows by the query's "limit" and "cursor" into `reply`; a refusal for a bad limit or
/// a cursor that is not one of this list's (or one handed out before the list changed).
std::optional<SimResponse> onlinePage(PlatformSimulator& sim, const RequestContext& ctx,
                                      const QList<const SimOnlinePrestart*>& rows, const QString& listKey, json& reply)
{
    const QUrlQuery query(ctx.request.query);
    const std::optional<qint64> limit = route_values::id(query.queryItemValue(QStringLiteral("limit")), 2, 50);
    if (!limit)
        return onlineRefusal(400, "The limit must be 1 to 50.", "invalid_limit");
    qsizetype offset = 0;
    if (query.hasQueryItem(QStringLiteral("cursor"))) {
        // A cursor names the generation of the list it came from, the list and the offset.
        static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("g([0-9]+)\\.([0-9a-f]+)\\.o([0-9]{1,6})")));
        // In "g3.1f2a.o20", 3 is the generation, 1f2a the hash of the list key in hex and 20 the
        // offset of the first row to send.
        const QRegularExpressionMatch match = form.match(query.queryItemValue(QStringLiteral("cursor"), QUrl::FullyDecoded));
        // The list key holds the person and the filters, so a cursor does not fit a list read for
        // someone else or with other dates.
        const QString listTag = QString::number(qHash(listKey), 16);
        if (!match.hasMatch() || match.captured(1).toInt() != sim.onlinePrestarts().cursorGeneration()
            || match.captured(2) != listTag)
            return onlineRefusal(400, "This page of pre-starts is no longer available. Refresh and try again.",
                                 "stale_cursor");
        offset = match.captured(3).toLongLong();
    }
    json results = json::array();
    // Both bounds are needed: an offset past the end gives an empty page, and the last page may be
    // short. With 45 rows and a limit of 20, offset 40 sends rows 40 to 44.
    for (qsizetype i = offset; i < rows.size() && i < offset + *limit; ++i)
        results.push_back(onlineHistoryRow(sim, *rows.at(i)));
    // Strictly less, so a full last page does not promise another one: with 40 rows and a limit of
    // 20, the page at offset 20 ends at 40 and has no next cursor.
    const bool more = offset + *limit < rows.size();
    reply["results"] = results;
    reply["has_more"] = more;
    reply["next_cursor"] = more ? json(onlineText(QStringLiteral("g%1.%2.o%3")
                                                      .arg(sim.onlinePrestarts().cursorGeneration())
                                                      .arg(QString::number(qHash(listKey), 16))
                                                      .arg(offset + *limit)))
                                : json(nullptr);
    return std::nullopt;
}

/// The person of a completed-history read: always the web session's user.
std::variant<OnlinePerson, SimResponse> onlineHistoryPerson(RequestContext& ctx)
{
    // An "operator_id" in the query is not looked at, so a kiosk operator cannot read a personal
    // history this way.
    return onlinePersonOf(ctx, json{{"mode", "user"}}, nullptr, OnlineSecret::none);
}

SimResponse onlineHistory(RequestContext& ctx, SimHandset&)
{
    auto personFound = onlineHistoryPerson(ctx);
    if (auto* refusal = std::get_if<SimResponse>(&personFound))
        return *refusal;
    const int userId = std::get<OnlinePerson>(personFound).account->websiteUserId;
    const QUrlQuery query(ctx.request.query);
    std::optional<qint64> start;
    std::optional<qint64> end;
    // Both bounds are optional and read alike. A missing one stays empty and does not limit the
    // list, while one that cannot be read as a time ends the request with 400.
    for (auto [name, bound] : {std::pair{QStringLiteral("start"), &start}, std::pair{QStringLiteral("end"), &end}}) {
        if (!query.hasQueryItem(name))
            continue;
        *bound = utcTime(query.queryItemValue(name, QUrl::FullyDecoded));
        if (!*bound)
            return onlineRefusal(400, "Times must be UTC ISO-8601.", "invalid_time");
    }
    QList<const SimOnlinePrestart*> rows;
    for (const SimOnlinePrestart& prestart : ctx.sim.onlinePrestarts().prestarts()) {
        // The start is included and the end is not, so two ranges that meet at the same time do
        // not both list a pre-start begun at that moment.
        if (prestart.websiteUserId == userId && (!start || prestart.startMs >= *start) && (!end || prestart.startMs < *end))
            rows.append(&prestart);
    }
    json reply = {{"version", 1}, {"website_user_id", userId}};
    // -1 stands for a missing bound, as in "history|5|-1|-1" for all of user 5's pre-starts. A
    // client has to repeat the same start and end with a cursor, or the cursor is refused as
    // stale.
    const QString listKey = QStringLiteral("history|%1|%2|%3").arg(userId).arg(start.value_or(-1)).arg(end.value_or(-1));
    if (std::optional<SimResponse> refusal = onlinePage(ctx.sim, ctx, onlineNewestFirst(rows), listKey, reply))
        return *refusal;
    return SimResponse::json(reply);
}

/// A completed pre-start of the web session's user by the path's id.
std::variant<SimOnlinePrestart*, SimResponse> onlineOwnRecord(RequestContext& ctx)
{
    auto personFound = onlineHistoryPerson(ctx);
    if (auto* refusal = std::get_if<SimResponse>(&personFound))
        return *refusal;
    const std::optional<qint64> id = route_values::id(ctx.captures.value(0));
    SimOnlinePrestart* prestart = id ? ctx.sim.onlinePrestarts().byId(int(*id)) : nullptr;
    // Another person's pre-start gives the same 404 as an id that does not exist.
    if (!prestart || prestart->websiteUserId != std::get<OnlinePerson>(personFound).account->websiteUserId)
        return onlineRefusal(404, "No such pre-start.", "not_found");
    return prestart;
}

SimResponse onlineHistoryDetailRoute(RequestContext& ctx, SimHandset&)
{
    auto found = onlineOwnRecord(ctx);
    if (auto* refusal = std::get_if<SimResponse>(&found))
        return *refusal;
    json detail = onlineHistoryDetail(ctx.sim, *std::get<SimOnlinePrestart*>(found), false);
    detail["website_user_id"] = std::get<SimOnlinePrestart*>(found)->websiteUserId;
    return SimResponse::json(detail);
}

/// The photo `photoText` (or the signature when empty) of `prestart`.
SimResponse onlineImage(const SimOnlinePrestart& prestart, const QString& photoText)
{
    // The signature routes end in an empty capture group, so their photo text is empty, and that
    // is how one function serves both kinds of image.
    if (photoText.isEmpty()) {
        if (!prestart.signature)
            return onlineRefusal(404, "This pre-start has no signature.", "not_found");
        return SimResponse::text(prestart.signature->bytes, prestart.signature->contentType);
    }
    const std::optional<qint64> photoId = route_values::id(photoText);
    // The link does not name the answer, so the photos of all answers are searched. A photo id
    // from another pre-start is not found here and gives 404.
    for (const SimOnlinePrestartAnswer& answer : prestart.answers) {
        for (const SimOnlinePrestartImage& photo : answer.photos) {
            if (photoId && photo.id == *photoId)
                return SimResponse::text(photo.bytes, photo.contentType);
        }
    }
    return onlineRefusal(404, "No such photo.", "not_found");
}

// Serves the photo and the signature route of a personal history. Capture 0 is the history id and
// capture 1 the photo id, empty for the signature.
SimResponse onlineHistoryImage(RequestContext& ctx, SimHandset&)
{
    auto found = onlineOwnRecord(ctx);
    if (auto* refusal = std::get_if<SimResponse>(&found))
        return *refusal;
    return onlineImage(*std::get<SimOnlinePrestart*>(found), ctx.captures.value(1));
}

/// The person of an asset history read: the web session's user, or an operator by
/// "operator_id" with the PIN pass in "X-Prestart-Pin-Session".
std::variant<OnlinePerson, SimResponse> onlineAssetHistoryPerson(RequestContext& ctx, const FleetAsset& asset)
{
    json identity = onlineQueryIdentity(ctx);
    const bool kiosk = identity.at("mode") == "pin";
    if (kiosk) {
        const QByteArray pass = ctx.request.header("x-prestart-pin-session");
        // Refused before the operator is looked up. The query identity carries no PIN, so the pass
        // in the header is the one way for an operator to get through.
        if (pass.isEmpty())
            return onlineRefusal(403, "Enter your PIN again to view this asset\u2019s pre-starts.", "pin_required");
        // Put where onlinePersonOf looks for a pass, so this read follows the same check as a
        // write. The asset is given as well, so either kind of person must see its client.
        identity["pin_session"] = QString::fromLatin1(pass).toStdString();
    }
    return onlinePersonOf(ctx, identity, &asset, kiosk ? OnlineSecret::pinOrPass : OnlineSecret::none);
}

SimResponse onlineAssetHistory(RequestContext& ctx, SimHandset& handset)
{
    auto assetFound = onlineAssetOf(ctx, handset, ctx.captures.value(0));
    if (auto* refusal = std::get_if<SimResponse>(&assetFound))
        return *refusal;
    const FleetAsset& asset = *std::get<const FleetAsset*>(assetFound);
    auto personFound = onlineAssetHistoryPerson(ctx, asset);
    if (auto* refusal = std::get_if<SimResponse>(&personFound))
        return *refusal;
    const int userId = std::get<OnlinePerson>(personFound).account->websiteUserId;
    QList<const SimOnlinePrestart*> rows;
    for (const SimOnlinePrestart& prestart : ctx.sim.onlinePrestarts().prestarts()) {
        // Every person's pre-starts on the asset are listed, not just the reader's own.
        if (prestart.assetId == asset.id)
            rows.append(&prestart);
    }
    rows = onlineNewestFirst(rows);
    json reply = {{"version", 1}, {"website_user_id", userId}, {"asset_id", asset.id}};
    // The reader is part of the key, so a cursor given to one person is refused when another
    // person asks for the same asset.
    if (std::optional<SimResponse> refusal =
            onlinePage(ctx.sim, ctx, rows, QStringLiteral("asset|%1|%2").arg(asset.id).arg(userId), reply))
        return *refusal;
    // Pre-starts with reported issues over the last week.
    const qint64 now = ctx.sim.clock().nowMs();
    int count = 0;
    json latest = nullptr;
    for (const SimOnlinePrestart* prestart : std::as_const(rows)) {
        // A pre-start begun exactly seven days ago still counts. The loop goes over all rows of
        // the asset and not just this page, so the count is the same on each page.
        if (!prestart->hasReportedIssues() || prestart->startMs < now - 7 * dayMs)
            continue;
        // The rows are newest first, so the first one counted is the latest. The count goes up
        // after the comparison, which makes this true once.
        if (count++ == 0)
            latest = onlineHistoryRow(ctx.sim, *prestart);
    }
    // The minimum is only reported: the count and the latest pre-start are sent even when there
    // are fewer than five.
    reply["recent_issues"] = {{"checked_at", isoMs(now)},
                              {"window_days", 7},
                              {"minimum_count", 5},
                              {"count", count},
                              {"latest", latest}};
    return SimResponse::json(reply);
}

/// An asset's pre-start by the path's history id, for the person the read checks.
std::variant<SimOnlinePrestart*, SimResponse> onlineAssetRecord(RequestContext& ctx, const SimHandset& handset,
                                                                int& requester)
{
    auto assetFound = onlineAssetOf(ctx, handset, ctx.captures.value(0));
    if (auto* refusal = std::get_if<SimResponse>(&assetFound))
        return *refusal;
    const FleetAsset& asset = *std::get<const FleetAsset*>(assetFound);
    auto personFound = onlineAssetHistoryPerson(ctx, asset);
    if (auto* refusal = std::get_if<SimResponse>(&personFound))
        return *refusal;
    // Handed back separately because the reader need not be the person who did the pre-start. It
    // is set only once the person check has passed.
    requester = std::get<OnlinePerson>(personFound).account->websiteUserId;
    const std::optional<qint64> id = route_values::id(ctx.captures.value(1));
    SimOnlinePrestart* prestart = id ? ctx.sim.onlinePrestarts().byId(int(*id)) : nullptr;
    // The history id has to belong to the asset in the path, so a record of another asset is not
    // shown even if the reader may see that one too.
    if (!prestart || prestart->assetId != asset.id)
        return onlineRefusal(404, "No such pre-start.", "not_found");
    return prestart;
}

// Uses image links below "assets/", and adds who asked beside the record's own operator.
SimResponse onlineAssetHistoryDetail(RequestContext& ctx, SimHandset& handset)
{
    int requester = 0;
    auto found = onlineAssetRecord(ctx, handset, requester);
    if (auto* refusal = std::get_if<SimResponse>(&found))
        return *refusal;
    json detail = onlineHistoryDetail(ctx.sim, *std::get<SimOnlinePrestart*>(found), true);
    detail["requesting_website_user_id"] = requester;
    return SimResponse::json(detail);
}

SimResponse onlineAssetHistoryImage(RequestContext& ctx, SimHandset& handset)
{
    int requester = 0;
    auto found = onlineAssetRecord(ctx, handset, requester);
    if (auto* refusal = std::get_if<SimResponse>(&found))
        return *refusal;
    // The asset and the history id take captures 0 and 1, so the photo id is capture 2 here, where
    // the personal history has it as capture 1.
    return onlineImage(*std::get<SimOnlinePrestart*>(found), ctx.captures.value(2));
}

} // namespace

// Every handler is wrapped by onlineAsHandset, which is where the handset credential is checked,
// so a new route has to be wrapped as well. The empty group in the signature patterns has to stay
// in the place where the photo patterns have the photo id.
void addPrestartOnlineRoutes(Router& router)
{
    const QString base = QStringLiteral("^/api/v1/prestart/online/");
    // One to ten digits without a leading zero, so "0" and "007" match no history route. The asset
    // and UUID parts take any text without a slash, so a bad one reaches its handler and gets the
    // JSON refusal with a code.
    const QString id = QStringLiteral("([1-9][0-9]{0,9})");
    // Writes are exempt from the CSRF check, since callers identify themselves by the handset's
    // Authorization header and not by a form token.
    const auto post = [&router](const QString& pattern, RouteHandler handler) {
        router.addPattern(pattern, {"POST"}, RouteKind::Public, std::move(handler)).csrfExempt = true;
    };
    const auto get = [&router](const QString& pattern, RouteHandler handler) {
        router.addPattern(pattern, {"GET"}, RouteKind::Public, std::move(handler));
    };
    post(base + QStringLiteral("assets/([^/]+)/prepare/$"), onlineAsHandset(onlinePrepare));
    post(base + QStringLiteral("assets/([^/]+)/pin-signin/$"), onlineAsHandset(onlinePinSignIn));
    post(base + QStringLiteral("assets/([^/]+)/signout/$"), onlineAsHandset(onlineSignOutAsset));
    post(base + QStringLiteral("submissions/$"), onlineAsHandset(onlineSubmit));
    get(base + QStringLiteral("submissions/([^/]+)/$"), onlineAsHandset(onlineLookup));
    post(base + QStringLiteral("submissions/([^/]+)/signout/$"), onlineAsHandset(onlineSignOut));
    post(base + QStringLiteral("submissions/([^/]+)/resend-start/$"), onlineAsHandset(onlineResendStart));
    get(base + QStringLiteral("current-session/$"), onlineAsHandset(onlineCurrentSessionRoute));
    get(base + QStringLiteral("history/$"), onlineAsHandset(onlineHistory));
    get(base + QStringLiteral("history/") + id + QStringLiteral("/$"), onlineAsHandset(onlineHistoryDetailRoute));
    get(base + QStringLiteral("history/") + id + QStringLiteral("/photos/") + id + QStringLiteral("/$"),
        onlineAsHandset(onlineHistoryImage));
    get(base + QStringLiteral("history/") + id + QStringLiteral("/signature/()$"), onlineAsHandset(onlineHistoryImage));
    get(base + QStringLiteral("assets/([^/]+)/history/$"), onlineAsHandset(onlineAssetHistory));
    get(base + QStringLiteral("assets/([^/]+)/history/") + id + QStringLiteral("/$"),
        onlineAsHandset(onlineAssetHistoryDetail));
    get(base + QStringLiteral("assets/([^/]+)/history/") + id + QStringLiteral("/photos/") + id + QStringLiteral("/$"),
        onlineAsHandset(onlineAssetHistoryImage));
    get(base + QStringLiteral("assets/([^/]+)/history/") + id + QStringLiteral("/signature/()$"),
        onlineAsHandset(onlineAssetHistoryImage));
}

} // namespace vantorel::sim
