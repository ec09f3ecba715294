// The handset API under "/api/v1/": enrolment by the signed-in web session, then, as the
// enrolled handset ("Authorization: Handset <token>"), the offline snapshot with its entity tag,
// eligibility by asset and by sticker, finished pre-starts (one per client UUID), their photos
// (one per photo UUID), sign-outs, PIN failures and the device's history.

#include "sim/kiosk_ledger.h"
#include "sim/platform_simulator.h"
#include "sim/prestart_handset_access.h"
#include "sim/prestart_ledger.h"
#include "sim/request_context.h"
#include "sim/route_values.h"
#include "sim/routes.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>

namespace vantorel::sim {
namespace {

using nlohmann::json;
using namespace route_values;

// How many assets a handset's snapshot holds: a few, each with its checklists.
constexpr int prestartSnapshotAssets = 8;
// Held by the syncing account for 365 days from the day of the sync. Assets whose id divides by
// three ask for it, unless they are one of the ticket cases.
constexpr int prestartQualificationForklift = 31;
// Lists the forklift licence as its sub-qualification. No asset asks for it and the snapshot does
// not show it as held.
constexpr int prestartQualificationHeavyRigid = 32;
// Held by nobody.
constexpr int prestartQualificationElevatedWork = 33;
// Held by the syncing account, expired a month ago.
constexpr int prestartQualificationDogging = 34;
// Required at the site of the snapshot's first asset and due in 90 days, so it is present but not
// overdue.
constexpr int prestartInductionSite = 41;
constexpr int prestartInductionFamiliarisation = 42;
constexpr int prestartInductionConfinedSpace = 43;

// Takes upper and lower case digits, and the whole text must match. The UUIDs of pre-starts,
// photos and handsets are all checked here before they are used as identities.
bool prestartIsUuid(const QString& text)
{
    static const QRegularExpression uuid(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}")));
    return uuid.match(text).hasMatch();
}

std::string prestartText(const QString& text)
{
    return text.toUtf8().toStdString();
}

// The value must already be known to be a string: get_ref throws on any other type. The callers
// test is_string first.
QString prestartQString(const json& value)
{
    return QString::fromUtf8(value.get_ref<const std::string&>().c_str());
}

} // namespace

// Turns the Authorization header into the enrolled handset or the refusal to send back. The
// handlers call it before anything else and return the refusal unchanged. The pointer leads to the
// ledger's own record, so what a handler writes through it stays.
std::variant<SimHandset*, SimResponse> prestartHandset(RequestContext& ctx)
{
    const QByteArray header = ctx.request.header("authorization");
    if (header.isEmpty())
        return SimResponse::jsonError(401, QStringLiteral("Authentication credentials were not provided."))
            .header("WWW-Authenticate", "Handset");
    // "Handset " is eight characters long, so a header of that size has the scheme but no token.
    if (!header.startsWith("Handset ") || header.size() <= 8)
        return SimResponse::jsonError(401, QStringLiteral("Invalid handset credentials."))
            .header("WWW-Authenticate", "Handset");
    // A token is worth no more than the account behind it: once the owner is deleted, the answer
    // is the same 401 as for an unknown token.
    SimHandset* handset = ctx.sim.prestart().handsetOfToken(QString::fromLatin1(header.mid(8)));
    const Account* owner = handset ? ctx.sim.accounts().byId(handset->websiteUserId) : nullptr;
    if (!handset || !owner || owner->deleted)
        return SimResponse::jsonError(401, QStringLiteral("Invalid handset token."))
            .header("WWW-Authenticate", "Handset");
    // Comes after the token check, so 403 tells a handset that is known but retired from one that
    // has to present other credentials.
    if (handset->retired)
        return SimResponse::jsonError(403, QStringLiteral("This handset has been retired."));
    return handset;
}

// The list of assets a handset may work with, shared by the snapshot, the eligibility look-ups,
// submissions and history. It is built in four steps whose order matters: filter by client, sort
// by id, move a kiosk's own asset to the front, cut to the limit. The pointers lead into the fleet
// and are not owned here.
QList<const FleetAsset*> prestartAssetsOf(PlatformSimulator& sim, const SimHandset& handset)
{
    QList<const FleetAsset*> assets;
    const Account* account = sim.accounts().byId(handset.websiteUserId);
    if (!account)
        return assets;
    for (const FleetAsset& a : sim.fleet().assets()) {
        if (account->seesClient(a.clientId))
            assets.append(&a);
    }
    // Sorting makes the choice of assets and their order the same on each call. The snapshot's tag
    // depends on that.
    std::sort(assets.begin(), assets.end(), [](const FleetAsset* x, const FleetAsset* y) { return x->id < y->id; });
    // A kiosk screen's own asset comes first, wherever it stands among the account's.
    for (const SimKioskScreen& screen : sim.kiosks().screens()) {
        const auto own = std::find_if(assets.begin(), assets.end(),
                                      [&](const FleetAsset* a) { return a->id == screen.assetId; });
        if (screen.handsetId == handset.handsetId && own != assets.end())
            std::rotate(assets.begin(), own, own + 1);
    }
    // The cut has to follow the rotation. A kiosk asset standing ninth or later by id would
    // otherwise be gone before it could be moved to the front.
    if (assets.size() > prestartSnapshotAssets)
        assets.resize(prestartSnapshotAssets);
    return assets;
}

// Searches the cut list and not the fleet, so an asset the account can see but that is beyond the
// limit gives null too. Callers answer that with 404.
const FleetAsset* prestartAssetOf(PlatformSimulator& sim, const SimHandset& handset, qint64 id)
{
    for (const FleetAsset* a : prestartAssetsOf(sim, handset)) {
        if (a->id == id)
            return a;
    }
    return nullptr;
}

namespace {

// Asset 1005 gets VQX2005. The text is in capitals without spaces, which lets the look-up by
// serial compare it with a normalised code directly.
QString prestartStickerOf(const FleetAsset& a)
{
    return QStringLiteral("VQX%1").arg(1000 + a.id);
}

// The assets of the first client (the one dispatch and workshop see) that each show one case of
// the start checks; every other asset is plain. The ids are fixed by the fleet's generation,
// which deals the first assets out to the clients in turn.
constexpr qint64 prestartAssetManyChecklists = 1005;
// Asks for qualification 33, for which the snapshot has a name but no held row.
constexpr qint64 prestartAssetTicketMissing = 1009;
// Asks for qualification 34, whose held row expired 30 days before the day of the sync.
constexpr qint64 prestartAssetTicketExpired = 1013;
// The snapshot adds two induction rows that name this asset, provided it is among the handset's
// assets.
constexpr qint64 prestartAssetInductionsDue = 1017;
// Sent with offline_eligible false, both in the snapshot and in the eligibility reply.
constexpr qint64 prestartAssetOnlineOnly = 1021;
// Has no checklist of its own: guide_ids is an empty list, and so is guides in the eligibility
// reply.
constexpr qint64 prestartAssetStandardChecks = 1025;
// Its JSON has no image_main_url at all, not a null one.
constexpr qint64 prestartAssetWithoutPhoto = 1029;

// The one place that decides which checklists an asset has. The asset's guide_ids, the snapshot's
// guides and the eligibility reply all ask here, so an id an asset refers to is also delivered.
// Asset 1001 gets 901, asset 1002 gets 901 and 902.
QList<int> prestartGuideIdsOf(const FleetAsset& a)
{
    if (a.id == prestartAssetManyChecklists)
        return {901, 903, 904};
    if (a.id == prestartAssetStandardChecks)
        return {};
    // Every other asset has the daily check; every second one the vehicle check too.
    return a.id % 2 == 0 ? QList<int>{901, 902} : QList<int>{901};
}

QList<int> prestartQualificationIdsOf(const FleetAsset& a)
{
    if (a.id == prestartAssetTicketMissing)
        return {prestartQualificationElevatedWork};
    if (a.id == prestartAssetTicketExpired)
        return {prestartQualificationDogging};
    // Asset 1002 divides by three and asks for the forklift licence, 1001 asks for nothing. The
    // two ticket cases are answered above, so they ask for their one qualification alone.
    return a.id % 3 == 0 ? QList<int>{prestartQualificationForklift} : QList<int>{};
}

// All flags start as false, so a question names just those it sets. The designated initialisers
// below must follow the order of these members; moving one here stops such calls from compiling.
struct PrestartQuestionFlags
{
    bool requiredYes = false;
    bool stillOperates = false;
    bool workOrder = false;
    bool imageForYes = false;
};

// The context and image default to JSON null and their keys are sent even then, so each question
// has the same set of members.
json prestartQuestion(int id, const char* title, int order, PrestartQuestionFlags flags, json context = nullptr,
                      json imageUrl = nullptr)
{
    return {{"id", id},
            {"question_title", title},
            {"order", order},
            {"question_context", std::move(context)},
            {"question_image_url", std::move(imageUrl)},
            {"required_to_be_yes", flags.requiredYes},
            {"no_still_operates", flags.stillOperates},
            {"image_required_for_yes_response", flags.imageForYes},
            {"generate_work_order_on_failure", flags.workOrder},
            {"updated_at", "2026-01-05T08:00:00.000Z"}};
}

// Documents are linked absolutely: a checklist downloads the link as it stands.
json prestartDocument(const QString& origin, int id, const char* file, const char* title, json context, bool required)
{
    return {{"id", id},
            {"document_url", prestartText(origin + QStringLiteral("/media/prestart/documents/")) + file},
            {"document_title", title},
            {"document_context", std::move(context)},
            {"required_to_be_yes", required}};
}

// The common base of all checklists: each option is present and off, and no meter is read. The
// guides below switch on what they need, so a new option added here reaches all of them.
json prestartGuideFlags(int id, const char* title)
{
    return {{"id", id},
            {"title", title},
            {"signature_required", false},
            {"nominate_observer", false},
            {"randomise_questions", false},
            {"allow_hours_update", false},
            {"require_hours_update", false},
            {"require_kilometers_update", false},
            {"is_on_hire_checklist", false},
            {"meter_type_to_update_kms", "none"}};
}

// `origin` is the platform's own, for the one reference image linked absolutely.
json prestartGuide(int id, const QString& origin)
{
    // Ids 901 to 903 have their own branch and any other id falls through to the on-hire
    // checklist, which calls itself 904. A new id in prestartGuideIdsOf therefore needs a branch
    // here. Question ids are the guide's id followed by the question's order: 9013 is the third of
    // 901.
    if (id == 901) {
        // Hours may be updated here but need not be, in contrast to 903, which sets both flags.
        json guide = prestartGuideFlags(901, "Daily machine check");
        guide["signature_required"] = true;
        guide["allow_hours_update"] = true;
        guide["questions"] = json::array(
            {prestartQuestion(9011, "Are the tyres and wheels free of damage?", 1,
                              {.requiredYes = true, .workOrder = true}),
             prestartQuestion(9012, "Are the fluid levels within range?", 2,
                              {.requiredYes = true, .stillOperates = true}),
             prestartQuestion(9013, "Do the lights and horn work?", 3, {.stillOperates = true}),
             prestartQuestion(9014, "Is the cabin clean and clear of loose items?", 4, {.stillOperates = true})});
        guide["documents"] = json::array({prestartDocument(
            origin, 9501, "safe-operating-procedure.pdf", "Safe operating procedure", "Read before operating.", true)});
        return guide;
    }
    if (id == 902) {
        json guide = prestartGuideFlags(902, "Vehicle pre-start");
        guide["nominate_observer"] = true;
        guide["require_kilometers_update"] = true;
        guide["meter_type_to_update_kms"] = "odometer";
        guide["questions"] =
            json::array({prestartQuestion(9021, "Are the brakes working?", 1, {.requiredYes = true, .workOrder = true}),
                         prestartQuestion(9022, "Are the mirrors and windows clean?", 2, {.stillOperates = true}),
                         prestartQuestion(9023, "Is the load restrained?", 3, {.requiredYes = true})});
        // An empty list and not a missing member, so documents is present in each guide.
        guide["documents"] = json::array();
        return guide;
    }
    if (id == 903) {
        // Hours to be read off, questions shuffled, a photo for a yes, and both kinds of image link.
        json guide = prestartGuideFlags(903, "Excavator pre-start");
        // This guide is reached through the many-checklists asset alone, as is 904.
        guide["signature_required"] = true;
        guide["randomise_questions"] = true;
        guide["allow_hours_update"] = true;
        guide["require_hours_update"] = true;
        guide["questions"] = json::array(
            {prestartQuestion(9031, "Are the bucket, its pins and bushes free of cracks?", 1,
                              {.requiredYes = true, .workOrder = true, .imageForYes = true},
                              "Photograph the bucket from the front.", "/media/prestart/images/bucket-pins.png"),
             prestartQuestion(9032, "Are the tracks tensioned and the rollers turning?", 2,
                              {.requiredYes = true, .workOrder = true}, "Compare the sag with the picture.",
                              prestartText(origin + QStringLiteral("/media/prestart/images/track-tension.png"))),
             prestartQuestion(9033, "Does the reversing alarm sound?", 3, {.stillOperates = true, .workOrder = true}),
             prestartQuestion(9034, "Is the fire extinguisher present and charged?", 4, {.requiredYes = true}),
             prestartQuestion(9035, "Is the cab glass free of cracks?", 5, {.stillOperates = true})});
        guide["documents"] = json::array(
            {prestartDocument(origin, 9531, "excavator-operating-procedure.pdf", "Excavator operating procedure",
                              "Read every page before the first start of the day.", true),
             prestartDocument(origin, 9532, "site-traffic-plan.pdf", "Site traffic plan", nullptr, false)});
        return guide;
    }
    // A hire's first check: an observer, the kilometres and a condition report to read.
    json guide = prestartGuideFlags(904, "On-hire inspection");
    guide["nominate_observer"] = true;
    guide["require_kilometers_update"] = true;
    guide["meter_type_to_update_kms"] = "odometer";
    guide["is_on_hire_checklist"] = true;
    guide["questions"] = json::array(
        {prestartQuestion(9041, "Is the paintwork free of new damage?", 1, {.stillOperates = true, .imageForYes = true},
                          "Photograph each side as it leaves the yard."),
         prestartQuestion(9042, "Are the hire stickers and safety decals in place?", 2, {.requiredYes = true}),
         prestartQuestion(9043, "Is the fuel tank full?", 3, {.stillOperates = true})});
    guide["documents"] =
        json::array({prestartDocument(origin, 9541, "on-hire-condition-report.pdf", "On-hire condition report",
                                      "Sign off on the last page.", true),
                     prestartDocument(origin, 9542, "hire-terms.pdf", "Hire terms", "For your records.", false)});
    return guide;
}

// Builds the one JSON form of an asset, used by the snapshot, the eligibility reply and
// prestartAssetRecord. Facts the asset may lack, such as distance, photo, site and customer, are
// left out when absent, while lists are sent empty.
json prestartAssetJson(PlatformSimulator& sim, const FleetAsset& a)
{
    const Fleet& fleet = sim.fleet();
    const FleetClient* client = fleet.client(a.clientId);
    const FleetSite* site = fleet.site(a.siteId);
    json guides = json::array();
    for (int id : prestartGuideIdsOf(a))
        guides.push_back(id);
    json trackers = json::array();
    if (const QString tracker = fleet.trackerSerial(a); !tracker.isEmpty())
        trackers.push_back(prestartText(tracker));
    json qualifications = json::array();
    for (int id : prestartQualificationIdsOf(a))
        qualifications.push_back(id);
    // The hour meter is rounded to one decimal through tenths: 12.34 becomes 123.4, then 123, then
    // 12.3. Distance goes from kilometres to whole metres further down, so 12.3456 km is sent as
    // 12346.
    json asset = {{"id", a.id},
                  {"asset_reference", prestartText(fleet.assetReference(a))},
                  {"asset_name", prestartText(fleet.assetName(a))},
                  {"client_id", a.clientId},
                  {"guide_ids", guides},
                  {"serials", json::array({prestartText(prestartStickerOf(a))})},
                  {"tracker_serials", trackers},
                  {"qualification_ids", qualifications},
                  {"include_linked_qualifications", false},
                  {"offline_eligible", a.id != prestartAssetOnlineOnly},
                  {"pre_start_status", "0"},
                  {"hour_meter", std::round(a.engineHours * 10) / 10}};
    // The platform counts distance in metres; an asset without an odometer has none.
    if (a.odometerKm > 0)
        asset["meters"] = static_cast<qint64>(std::llround(a.odometerKm * 1000));
    if (a.id != prestartAssetWithoutPhoto)
        asset["image_main_url"] = "/media/prestart/images/asset-" + std::to_string(a.id) + ".jpg";
    // Site and client are looked up by id and may come back null; the asset is then sent without
    // their names.
    if (site) {
        asset["site_name"] = prestartText(site->name);
        asset["site_id"] = site->id;
    }
    if (client)
        asset["customer_name"] = prestartText(client->customerName);
    return asset;
}

// Collects each checklist once however many assets share it; assets refer to it by id. For assets
// 1001 and 1002 the result is 901 and 902, not 901 twice.
json prestartGuidesFor(const QList<const FleetAsset*>& assets, const QString& origin)
{
    QList<int> ids;
    for (const FleetAsset* a : assets) {
        for (int id : prestartGuideIdsOf(*a)) {
            if (!ids.contains(id))
                ids.append(id);
        }
    }
    // Ascending ids make the output independent of the order of the assets.
    std::sort(ids.begin(), ids.end());
    json guides = json::array();
    for (int id : ids)
        guides.push_back(prestartGuide(id, origin));
    return guides;
}

// The outer json::array is needed to get a list of objects; each inner pair of braces becomes an
// object because its elements are pairs that start with a string.
json prestartObserverList()
{
    return json::array({{{"id", 51}, {"full_name", "Casey Brown"}},
                        {{"id", 52}, {"full_name", "Robin Patel"}},
                        {{"id", 53}, {"full_name", "Morgan Ellis"}}});
}

/// A PIN hash in the platform's password-hash form (PBKDF2-SHA256), few rounds: demo data.
std::string prestartPinHash(const QString& pin, const QString& salt)
{
    // The round count is written into the result as well, since a reader has to derive with the
    // same count to compare. Each sync for a shared handset derives one hash per operator, so a
    // higher count slows the whole reply.
    constexpr int rounds = 1000;
    unsigned char key[32];
    const QByteArray pinBytes = pin.toUtf8();
    const QByteArray saltBytes = salt.toUtf8();
    PKCS5_PBKDF2_HMAC(pinBytes.constData(), int(pinBytes.size()),
                      reinterpret_cast<const unsigned char*>(saltBytes.constData()), int(saltBytes.size()), rounds,
                      EVP_sha256(), int(sizeof key), key);
    const QByteArray derived = QByteArray(reinterpret_cast<const char*>(key), int(sizeof key)).toBase64();
    // Four fields joined by dollar signs: algorithm, rounds, salt, and the 32 derived bytes as 44
    // characters of base64.
    return "pbkdf2_sha256$" + std::to_string(rounds) + "$" + saltBytes.toStdString() + "$" + derived.toStdString();
}

/// The demo PIN of an account's operator: "24" and its id in two digits; every fourth account
/// (the workshop's) adds "68", so that one asset's operators have PINs of four and six digits.
QString prestartDemoPin(int websiteUserId)
{
    // The last two digits of the id count, so ids 7 and 107 get the same four-digit PIN. Id 8
    // divides by four and gets six digits.
    const QString pin = QStringLiteral("24%1").arg(websiteUserId % 100, 2, 10, QLatin1Char('0'));
    return websiteUserId % 4 == 0 ? pin + QStringLiteral("68") : pin;
}

// Builds everything an offline handset needs from the fleet, the accounts, the ledger and the
// clock. Apart from server_time, nothing in it may change from one call to the next without a real
// change, or prestartEntityTag would give a new tag each time.
json prestartSnapshot(PlatformSimulator& sim, const SimHandset& handset)
{
    const QList<const FleetAsset*> assets = prestartAssetsOf(sim, handset);
    json assetList = json::array();
    json assetIds = json::array();
    for (const FleetAsset* a : assets) {
        assetList.push_back(prestartAssetJson(sim, *a));
        assetIds.push_back(a->id);
    }
    // Taking off the remainder leaves the start of the UTC day: a sync at 15:30 and one at 18:00
    // both count their due dates from 00:00.
    const qint64 now = sim.clock().nowMs();
    // Dates move by the day, so that a snapshot asked for twice in a day keeps its tag.
    const qint64 today = now - now % dayMs;
    const int userId = handset.websiteUserId;
    json observers = prestartObserverList();
    // Adds observer 51 a second time, with the same id and name, when the ledger's switch is on.
    if (sim.prestart().repeatedObserver)
        observers.push_back({{"id", 51}, {"full_name", "Casey Brown"}});
    json required = json::array();
    // The empty check must come first, as first() on an empty list is not allowed. This induction
    // is tied to a site: site_ids has the one entry and the other scopes stay empty.
    if (!assets.isEmpty() && assets.first()->siteId > 0) {
        required.push_back({{"website_user_id", userId},
                            {"induction_id", prestartInductionSite},
                            {"next_due", isoMs(today + 90 * dayMs)},
                            {"client_ids", json::array()},
                            {"customer_ids", json::array()},
                            {"site_ids", json::array({assets.first()->siteId})},
                            {"asset_ids", json::array()}});
    }
    // One asset asks for two inductions of its own: one never done, one lapsed two weeks ago.
    if (std::any_of(assets.cbegin(), assets.cend(),
                    [](const FleetAsset* a) { return a->id == prestartAssetInductionsDue; })) {
        // Both dates are wrapped in json so that the two pairs have the same type, which the
        // braced list requires. The null one has no due date, the other is 14 days before today.
        for (const auto& [induction, due] :
             {std::pair{prestartInductionFamiliarisation, json(nullptr)},
              std::pair{prestartInductionConfinedSpace, json(isoMs(today - 14 * dayMs))}}) {
            required.push_back({{"website_user_id", userId},
                                {"induction_id", induction},
                                {"next_due", due},
                                {"client_ids", json::array()},
                                {"customer_ids", json::array()},
                                {"site_ids", json::array()},
                                {"asset_ids", json::array({prestartAssetInductionsDue})}});
        }
    }
    json operators = json::array();
    json onlineOperators = json::array();
    for (const SimPinOperator& person : prestartPinOperators(sim, assets)) {
        // Goes to personal and shared handsets alike and gives the length of the PIN but no hash.
        onlineOperators.push_back({{"website_user_id", person.websiteUserId},
                                   {"full_name", prestartText(person.fullName)},
                                   {"pin_length", person.pin.size()},
                                   {"asset_ids", assetIds}});
        // PIN hashes go only to a shared screen, where operators sign in with them.
        if (handset.shared) {
            // The salt is made from the user's id and stays the same between syncs. A random one
            // would change the hash, and with it the snapshot's tag, on each request.
            operators.push_back(
                {{"website_user_id", person.websiteUserId},
                 {"full_name", prestartText(person.fullName)},
                 {"pin_hash", prestartPinHash(person.pin, QStringLiteral("demo%1").arg(person.websiteUserId))},
                 {"pin_length", person.pin.size()},
                 {"locked_until", nullptr},
                 {"asset_ids", assetIds}});
        }
    }
    // Starts as an object so that a personal handset gets {} and not null. For a shared one the
    // first asset is the kiosk's own when the handset has a screen, because prestartAssetsOf moved
    // it there.
    json handsetObject = json::object();
    if (handset.shared)
        handsetObject["kiosk_asset_id"] = assets.isEmpty() ? json(nullptr) : json(assets.first()->id);
    // Qualifications come in two lists: `available` names them, `held` says who has them and until
    // when. An asset's qualification_ids are to be looked up in both, which is how a ticket can be
    // missing (named, not held) or expired (held, with a past date).
    return {{"server_time", isoMs(now)},
            {"stale_sync_warning_days", 3},
            {"user", {{"website_user_id", userId}}},
            {"handset", handsetObject},
            {"capabilities", {{"native_live_prestarts", 1}}},
            {"assets", assetList},
            {"guides", prestartGuidesFor(assets, sim.origin())},
            {"qualifications",
             {{"available",
               json::array({{{"id", prestartQualificationForklift},
                             {"name", "Forklift licence"},
                             {"sub_qualification_ids", json::array()},
                             {"direct_sub_qualification_ids", nullptr}},
                            {{"id", prestartQualificationHeavyRigid},
                             {"name", "Heavy rigid licence"},
                             {"sub_qualification_ids", json::array({prestartQualificationForklift})},
                             {"direct_sub_qualification_ids", json::array({prestartQualificationForklift})}},
                            {{"id", prestartQualificationElevatedWork},
                             {"name", "Elevated work platform licence"},
                             {"sub_qualification_ids", json::array()},
                             {"direct_sub_qualification_ids", nullptr}},
                            {{"id", prestartQualificationDogging},
                             {"name", "Dogging ticket"},
                             {"sub_qualification_ids", json::array()},
                             {"direct_sub_qualification_ids", nullptr}}})},
              {"held",
               json::array({{{"website_user_id", userId},
                             {"qualification_id", prestartQualificationForklift},
                             {"expiry", isoMs(today + 365 * dayMs)}},
                            {{"website_user_id", userId},
                             {"qualification_id", prestartQualificationDogging},
                             {"expiry", isoMs(today - 30 * dayMs)}}})}}},
            {"inductions",
             {{"available",
               json::array({{{"id", prestartInductionSite}, {"name", "Site safety induction"}},
                            {{"id", prestartInductionFamiliarisation}, {"name", "Excavator familiarisation"}},
                            {{"id", prestartInductionConfinedSpace}, {"name", "Confined space induction"}}})},
              {"required", required}}},
            {"observers", observers},
            {"operators", operators},
            {"online_operators", onlineOperators}};
}

/// A tag of the snapshot's content, so a sync that changes nothing can be answered 304.
QByteArray prestartEntityTag(json snapshot)
{
    // Works on a copy, since the snapshot is passed by value; the caller still sends server_time.
    // Left in, the time would make each tag differ.
    snapshot.erase("server_time");
    // The dump is the same for equal content because json keeps the members of an object sorted by
    // name. Half of the digest is used, 32 of its 64 hex digits.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(snapshot.dump()), QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    // The quotation marks are part of an entity tag in HTTP, and the comparison in prestartSync
    // includes them.
    return '"' + digest + '"';
}

// Answers with the whole snapshot, or with 304 when the handset already has it. The snapshot is
// built in both cases, since the tag is computed from its content.
SimResponse prestartSync(RequestContext& ctx)
{
    auto found = prestartHandset(ctx);
    if (auto* refusal = std::get_if<SimResponse>(&found))
        return *refusal;
    SimHandset* handset = std::get<SimHandset*>(found);
    // The count is optional, but a malformed one refuses the sync. It is stored before the tag is
    // compared, so a sync answered with 304 still updates it.
    if (ctx.request.query.hasQueryItem(QStringLiteral("pending_upload_count"))) {
        bool ok = false;
        const QString text = ctx.request.query.queryItemValue(QStringLiteral("pending_upload_count"));
        static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,9}")));
        // Nine digits at most keep the number within an int. When the pattern fails, toInt does
        // not run and ok stays false, which leads to the 400.
        const int count = digits.match(text).hasMatch() ? text.toInt(&ok) : 0;
        if (!ok)
            return badRequest(QStringLiteral("pending_upload_count must be a whole number."));
        handset->lastPendingUploadCount = count;
    }
    const json snapshot = prestartSnapshot(ctx.sim, *handset);
    const QByteArray tag = prestartEntityTag(snapshot);
    // A plain comparison of the full header, so the handset has to send back the tag exactly as it
    // got it.
    if (ctx.request.header("if-none-match") == tag) {
        // A 304 has no body; the tag is repeated in its header.
        SimResponse unchanged;
        unchanged.status = 304;
        return unchanged.header("ETag", tag);
    }
    return SimResponse::json(snapshot).header("ETag", tag);
}

// Carries the full checklists of one asset, where the snapshot's assets have their ids and share
// one list of guides. An asset that is online only can be started from this reply alone.
json prestartEligibility(PlatformSimulator& sim, const FleetAsset& a)
{
    json guides = json::array();
    for (int id : prestartGuideIdsOf(a))
        guides.push_back(prestartGuide(id, sim.origin()));
    return {{"id", a.id},
            {"asset", prestartAssetJson(sim, a)},
            {"guides", guides},
            {"offline_eligible", a.id != prestartAssetOnlineOnly},
            {"server_time", isoMs(sim.clock().nowMs())}};
}

SimResponse prestartEligibilityById(RequestContext& ctx)
{
    auto found = prestartHandset(ctx);
    if (auto* refusal = std::get_if<SimResponse>(&found))
        return *refusal;
    // An id that is not a number and an asset outside the handset's list end in the same 404, as
    // both leave the pointer null.
    const std::optional<qint64> id = route_values::id(ctx.captures.value(0));
    const FleetAsset* asset = id ? prestartAssetOf(ctx.sim, *std::get<SimHandset*>(found), *id) : nullptr;
    if (!asset)
        return SimResponse::jsonError(404, QStringLiteral("This asset is not available to this handset."));
    return SimResponse::json(prestartEligibility(ctx.sim, *asset));
}

// " vqx 2005 " becomes "VQX2005", so a code typed in small letters or with gaps is found. Tracker
// serials go through the same steps before they are compared.
QString prestartNormalisedSerial(QString serial)
{
    serial = serial.trimmed().toUpper();
    serial.remove(QRegularExpression(QStringLiteral("\\s")));
    return serial;
}

SimResponse prestartEligibilityBySerial(RequestContext& ctx)
{
    auto found = prestartHandset(ctx);
    if (auto* refusal = std::get_if<SimResponse>(&found))
        return *refusal;
    // The captured text is decoded first: "vqx%202005" contains a space only after decoding, and
    // that space has to be there for the normalising to remove it.
    const QString serial = prestartNormalisedSerial(QUrl::fromPercentEncoding(ctx.captures.value(0).toUtf8()));
    const SimHandset& handset = *std::get<SimHandset*>(found);
    for (const FleetAsset* a : prestartAssetsOf(ctx.sim, handset)) {
        const QString tracker = prestartNormalisedSerial(ctx.sim.fleet().trackerSerial(*a));
        // Without the test for an empty tracker, a code of nothing but spaces would normalise to
        // empty text and match the first asset that has no tracker.
        if (prestartStickerOf(*a) == serial || (!tracker.isEmpty() && tracker == serial))
            return SimResponse::json(prestartEligibility(ctx.sim, *a));
    }
    return SimResponse::jsonError(404, QStringLiteral("No asset of this handset has that code."));
}

// Runs for a signed-in web user, unlike the other handlers here: the handset belongs to that
// account and gets the token it sends from then on. All fields are checked before the ledger is
// touched.
SimResponse prestartEnrol(RequestContext& ctx)
{
    const std::optional<json> body = jsonBody(ctx);
    if (!body)
        return badRequest(QStringLiteral("A JSON object is required."));
    // The body is const, so operator[] may be used only for a member that is there; contains makes
    // sure of it. The pointer leads into the body.
    const json* handsetId = body->contains("handset_id") ? &(*body)["handset_id"] : nullptr;
    if (!handsetId || !handsetId->is_string() || !prestartIsUuid(prestartQString(*handsetId)))
        return badRequest(QStringLiteral("handset_id must be a UUID."));
    for (const char* key : {"platform", "app_version"}) {
        if (!body->contains(key) || !(*body)[key].is_string() || (*body)[key].get<std::string>().empty())
            return badRequest(QStringLiteral("%1 is required.").arg(QLatin1String(key)));
    }
    // A missing flag means a personal handset. The type is tested before the value is read,
    // because get<bool> throws on anything else; a flag of another type is refused just below.
    const bool shared = body->contains("shared_handset") && (*body)["shared_handset"].is_boolean()
        && (*body)["shared_handset"].get<bool>();
    if (body->contains("shared_handset") && !(*body)["shared_handset"].is_boolean())
        return badRequest(QStringLiteral("shared_handset must be true or false."));
    const SimHandset& handset =
        ctx.sim.prestart().enrol(prestartQString(*handsetId), ctx.account()->websiteUserId, shared);
    return SimResponse::json({{"token", prestartText(handset.token)}, {"handset_id", prestartText(handset.handsetId)}},
                             201);
}

json prestartSubmissionReply(const PrestartLedger& ledger, const SimPrestartSubmission& s)
{
    json reply = {{"client_uuid", prestartText(s.clientUuid)}, {"answers", s.answers}};
    // The id goes out as text or as a number, as the ledger's switch says. The first answer and
    // the answer to a resend both come from here, so they have the same form.
    reply["id"] = ledger.idAsText ? json(std::to_string(s.id)) : json(s.id);
    return reply;
}

// Stores a finished pre-start once per client UUID. A resend is looked for right after the UUID is
// checked and before the asset and answers are, so a repeat is answered even when the asset has
// since left the handset's list. New ones get 201, known ones 200.
SimResponse prestartSubmit(RequestContext& ctx)
{
    auto found = prestartHandset(ctx);
    if (auto* refusal = std::get_if<SimResponse>(&found))
        return *refusal;
    const SimHandset& handset = *std::get<SimHandset*>(found);
    const std::optional<json> body = jsonBody(ctx);
    if (!body)
        return badRequest(QStringLiteral("A JSON object is required."));
    const auto uuid = body->find("client_uuid");
    if (uuid == body->end() || !uuid->is_string() || !prestartIsUuid(prestartQString(*uuid)))
        return badRequest(QStringLiteral("client_uuid must be a UUID."));
    const QString clientUuid = prestartQString(*uuid);
    PrestartLedger& ledger = ctx.sim.prestart();
    // The same pre-start sent again is the one already received.
    if (SimPrestartSubmission* known = ledger.submission(clientUuid)) {
        // Counts each arrival, while the stored answers and payload stay those of the first.
        ++known->received;
        return SimResponse::json(prestartSubmissionReply(ledger, *known), 200);
    }
    // One the online API received is the same pre-start: the platform holds it once.
    if (SimOnlinePrestart* online = ctx.sim.onlinePrestarts().byUuid(clientUuid)) {
        ++online->received;
        // The answers take the same form as in prestartSubmissionReply, so the handset finds the
        // answer ids its photos refer to. An answer without a question gets a null question_id.
        json answers = json::array();
        for (const SimOnlinePrestartAnswer& answer : online->answers)
            answers.push_back({{"answer_id", answer.answerId},
                               {"answer_index", answer.answerIndex},
                               {"question_id", answer.questionId ? json(*answer.questionId) : json(nullptr)}});
        return SimResponse::json({{"id", online->id}, {"client_uuid", prestartText(online->clientUuid)}, {"answers", answers}},
                                 200);
    }
    const auto assetId = body->find("asset_id");
    if (assetId == body->end() || !assetId->is_number_integer())
        return badRequest(QStringLiteral("asset_id must be a whole number."));
    const FleetAsset* asset = prestartAssetOf(ctx.sim, handset, assetId->get<qint64>());
    if (!asset)
        return SimResponse::jsonError(404, QStringLiteral("This asset is not available to this handset."));
    // The list may be missing, which gives a pre-start without answers. A null or any other type
    // is refused.
    const auto answers = body->find("answers");
    if (answers != body->end() && !answers->is_array())
        return badRequest(QStringLiteral("answers must be a list."));
    // Filled locally and handed to the ledger at the end, so a bad answer halfway through the list
    // leaves no partial submission behind.
    SimPrestartSubmission submission;
    submission.clientUuid = clientUuid;
    submission.assetId = asset->id;
    submission.websiteUserId = handset.websiteUserId;
    submission.handsetId = handset.handsetId;
    // The whole body is kept, including members that are not checked here. prestartHistory reads
    // identity and outcome from it later.
    submission.payload = *body;
    submission.receivedMs = ctx.sim.clock().nowMs();
    submission.received = 1;
    if (answers != body->end()) {
        int index = 0;
        for (const json& answer : *answers) {
            if (!answer.is_object())
                return badRequest(QStringLiteral("Every answer must be an object."));
            const auto question = answer.find("question_id");
            if (question != answer.end() && !question->is_null() && !question->is_number_integer())
                return badRequest(QStringLiteral("question_id must be a whole number or null."));
            // The index is the answer's position from 0, so answers to questions 9011 and 9013 get
            // 0 and 1. With answersByIndex on, question_id is left out and the position is what
            // links an answer to its question.
            json entry = {{"answer_id", ledger.nextAnswerId()}, {"answer_index", index}};
            if (!ledger.answersByIndex)
                entry["question_id"] = question == answer.end() ? json(nullptr) : *question;
            submission.answers.push_back(entry);
            ++index;
        }
    }
    // The submission is moved from and must not be read after this. The reply is made from the
    // ledger's record.
    const SimPrestartSubmission& stored = ledger.addSubmission(std::move(submission));
    return SimResponse::json(prestartSubmissionReply(ledger, stored), 201);
}

struct PrestartFormPart
{
    QByteArray name;
    // Present when the part has a filename, even an empty one. This is how prestartPhoto tells the
    // image from a plain form field.
    std::optional<QByteArray> fileName;
    QByteArray contentType;
    QByteArray body;
};

/// The parts of a multipart/form-data body, or none when it is not one.
std::optional<QList<PrestartFormPart>> prestartFormParts(const SimRequest& request)
{
    const QByteArray type = request.header("content-type");
    // The whole header value: a boundary with a line break or a stray quote in it is no boundary.
    static const QRegularExpression boundaryPattern(
        QRegularExpression::anchoredPattern(
            QStringLiteral("multipart/form-data;[ \\t]*boundary=(\"?)([^\";\\s]+)\\1(?:[ \\t]*;[^\\r\\n]*)?")),
        QRegularExpression::CaseInsensitiveOption);
    // The \1 asks for a closing quote exactly when there was an opening one, and the second
    // capture is the bare boundary: both boundary=abc and boundary="abc" give abc. In the body it
    // appears as --abc.
    const QRegularExpressionMatch m = boundaryPattern.match(QString::fromLatin1(type));
    if (!m.hasMatch())
        return std::nullopt;
    const QByteArray delimiter = "--" + m.captured(2).toLatin1();
    const QByteArray& body = request.body;
    QList<PrestartFormPart> parts;
    // Text before the first delimiter is skipped.
    qsizetype at = body.indexOf(delimiter);
    if (at < 0)
        return std::nullopt;
    // At the top of each round `at` stands on a delimiter. Two dashes after it end the form, a
    // line break starts a part, and anything else makes the body malformed. A body cut off before
    // its closing delimiter gives none, not the parts read so far.
    for (;;) {
        at += delimiter.size();
        if (body.mid(at, 2) == "--")
            return parts;
        if (body.mid(at, 2) != "\r\n")
            return std::nullopt;
        at += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
        if (headEnd < 0)
            return std::nullopt;
        PrestartFormPart part;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed removes.
        // Lines without a colon are passed over.
        for (const QByteArray& line : body.mid(at, headEnd - at).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const qsizetype colon = trimmed.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = trimmed.left(colon).trimmed().toLower();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            if (name == "content-type")
                part.contentType = value;
            if (name != "content-disposition")
                continue;
            // A field has to follow the start or a semicolon. Without that, the name inside
            // filename="a.jpg" would match as well and overwrite the part's real name.
            static const QRegularExpression field(QStringLiteral("(?:^|;)\\s*(name|filename)=\"([^\"]*)\""));
            auto it = field.globalMatch(QString::fromUtf8(value));
            while (it.hasNext()) {
                const QRegularExpressionMatch f = it.next();
                if (f.captured(1) == u"name")
                    part.name = f.captured(2).toUtf8();
                else
                    part.fileName = f.captured(2).toUtf8();
            }
        }
        // The line break before a delimiter belongs to the delimiter, not to the content. With
        // headEnd at 100 and next at 600 the body is the 496 bytes from 104 to 599, so binary data
        // comes through unchanged.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headEnd + 4);
        if (next < 0)
            return std::nullopt;
        part.body = body.mid(headEnd + 4, next - headEnd - 4);
        parts.append(std::move(part));
        // Steps over that line break, which puts `at` on the delimiter again for the next round.
        at = next + 2;
    }
}

// Adds one photo to an answer of a pre-start already received, so the submission has to arrive
// first. The form is checked in full before the photo UUID is looked up.
SimResponse prestartPhoto(RequestContext& ctx)
{
    auto found = prestartHandset(ctx);
    if (auto* refusal = std::get_if<SimResponse>(&found))
        return *refusal;
    PrestartLedger& ledger = ctx.sim.prestart();
    SimPrestartSubmission* submission = ledger.submission(ctx.captures.value(0));
    if (!submission)
        return SimResponse::jsonError(404, QStringLiteral("No such pre-start."));
    const std::optional<QList<PrestartFormPart>> parts = prestartFormParts(ctx.request);
    if (!parts)
        return badRequest(QStringLiteral("A multipart form is required."));
    const PrestartFormPart* uuid = nullptr;
    const PrestartFormPart* answer = nullptr;
    const PrestartFormPart* image = nullptr;
    // The pointers lead into parts, which has to outlive them. If a name comes twice, the later
    // part counts.
    for (const PrestartFormPart& part : *parts) {
        if (part.name == "photo_uuid" && !part.fileName)
            uuid = &part;
        else if (part.name == "answer_id" && !part.fileName)
            answer = &part;
        else if (part.name == "image" && part.fileName)
            image = &part;
    }
    if (!uuid || !prestartIsUuid(QString::fromUtf8(uuid->body)))
        return badRequest(QStringLiteral("photo_uuid must be a UUID."));
    const std::optional<qint64> answerId = answer ? route_values::id(QString::fromUtf8(answer->body)) : std::nullopt;
    // The answer id has to be one that prestartSubmit gave out for this very pre-start. An id of
    // another pre-start is refused.
    const bool known = answerId
        && std::any_of(submission->answers.cbegin(), submission->answers.cend(),
                       [&](const json& a) { return a.value("answer_id", 0) == *answerId; });
    if (!known)
        return badRequest(QStringLiteral("answer_id is not an answer of this pre-start."));
    if (!image || image->body.isEmpty())
        return badRequest(QStringLiteral("An image file is required."));
    const QString photoUuid = QString::fromUtf8(uuid->body);
    // A photo sent again keeps its first id, answer and bytes; the count goes up and the reply is
    // 200 instead of 201.
    for (SimPrestartPhoto& photo : submission->photos) {
        if (photo.photoUuid == photoUuid) {
            ++photo.received;
            return SimResponse::json(
                {{"id", photo.id}, {"photo_uuid", prestartText(photoUuid)}, {"answer_id", photo.answerId}});
        }
    }
    SimPrestartPhoto photo;
    photo.id = ledger.nextPhotoId();
    photo.photoUuid = photoUuid;
    // The cast loses nothing: the id has just been found equal to an int.
    photo.answerId = int(*answerId);
    photo.fileName = QString::fromUtf8(*image->fileName);
    photo.contentType = image->contentType;
    photo.bytes = image->body;
    photo.received = 1;
    submission->photos.append(photo);
    return SimResponse::json({{"id", photo.id}, {"photo_uuid", prestartText(photoUuid)}, {"answer_id", photo.answerId}},
                             201);
}

SimResponse prestartSignOut(RequestContext& ctx)
{
    auto found = prestartHandset(ctx);
    if (auto* refusal = std::get_if<SimResponse>(&found))
        return *refusal;
    SimPrestartSubmission* submission = ctx.sim.prestart().submission(ctx.captures.value(0));
    if (!submission)
        return SimResponse::jsonError(404, QStringLiteral("No such pre-start."));
    const std::optional<json> body = jsonBody(ctx);
    // Without a body there is nothing to search, so an empty iterator stands in. It must not be
    // compared or read, which is why the condition below tests the body first.
    const auto at = body ? body->find("signed_out_at") : json::const_iterator{};
    if (!body || at == body->end() || !at->is_string() || !utcTime(prestartQString(*at)))
        return badRequest(QStringLiteral("signed_out_at must be a UTC time."));
    // Kept as the text that was sent. A later sign-out of the same pre-start replaces the time.
    submission->signedOutAt = prestartQString(*at);
    return SimResponse::json({{"client_uuid", prestartText(submission->clientUuid)}, {"signed_out_at", *at}});
}

SimResponse prestartPinFailures(RequestContext& ctx)
{
    auto found = prestartHandset(ctx);
    if (auto* refusal = std::get_if<SimResponse>(&found))
        return *refusal;
    const std::optional<json> body = jsonBody(ctx);
    const auto failures = body ? body->find("failures") : json::const_iterator{};
    // The upper bound keeps the cast to int below in range. The type is tested before the first
    // get, which would throw on text.
    if (!body || failures == body->end() || !failures->is_number_integer() || failures->get<qint64>() < 0
        || failures->get<qint64>() > 1000000)
        return badRequest(QStringLiteral("failures must be a whole number of at least 0."));
    ctx.sim.prestart().addPinFailures(int(failures->get<qint64>()));
    // `recorded` repeats this request's number, `total` is read from the ledger after it was
    // added.
    return SimResponse::json({{"recorded", failures->get<qint64>()}, {"total", ctx.sim.prestart().pinFailures()}});
}

// Lists an asset's pre-starts, newest first. They are chosen by asset, so those sent by other
// handsets appear too, as long as the asset is in this handset's own list.
SimResponse prestartHistory(RequestContext& ctx)
{
    auto found = prestartHandset(ctx);
    if (auto* refusal = std::get_if<SimResponse>(&found))
        return *refusal;
    const SimHandset& handset = *std::get<SimHandset*>(found);
    const std::optional<qint64> assetId =
        route_values::id(ctx.request.query.queryItemValue(QStringLiteral("asset_id")));
    if (!assetId)
        return badRequest(QStringLiteral("asset_id is required."));
    const std::optional<qint64> limit =
        route_values::id(ctx.request.query.queryItemValue(QStringLiteral("limit")), 2, 50);
    // A missing limit and a bad one both leave the value empty; hasQueryItem tells them apart.
    // Missing means 5 rows, bad means 400.
    if (ctx.request.query.hasQueryItem(QStringLiteral("limit")) && !limit)
        return badRequest(QStringLiteral("limit must be from 1 to 50."));
    const FleetAsset* asset = prestartAssetOf(ctx.sim, handset, *assetId);
    if (!asset)
        return SimResponse::jsonError(404, QStringLiteral("This asset is not available to this handset."));
    QList<const SimPrestartSubmission*> rows;
    for (const SimPrestartSubmission& s : ctx.sim.prestart().submissions()) {
        if (s.assetId == asset->id)
            rows.append(&s);
    }
    // Higher ids come first. Sorting has to come before the limit is applied, or the rows kept
    // would not be the newest.
    std::sort(rows.begin(), rows.end(), [](auto* x, auto* y) { return x->id > y->id; });
    json results = json::array();
    for (const SimPrestartSubmission* s : rows) {
        if (qint64(results.size()) >= limit.value_or(5))
            break;
        const Account* person = ctx.sim.accounts().byId(s->websiteUserId);
        // The payload is the handset's own JSON, so identity may be absent or not an object. The
        // is_object test comes first because value() throws on other types.
        const json identity = s->payload.value("identity", json::object());
        const bool kiosk = identity.is_object() && identity.value("mode", "") == "pin";
        // A PIN sign-in at a kiosk is shown as a guest, anything else as a user. An account that
        // is no longer found gives an empty name, and a payload without an outcome counts as a
        // success.
        results.push_back({{"id", s->id},
                           {"client_uuid", prestartText(s->clientUuid)},
                           {"asset_id", asset->id},
                           {"asset_name", prestartText(ctx.sim.fleet().assetName(*asset))},
                           {"asset_reference", prestartText(ctx.sim.fleet().assetReference(*asset))},
                           {"operator_name", person ? prestartText(person->name) : std::string()},
                           {"operator_source", kiosk ? "guest" : "user"},
                           {"operator_website_user_id", s->websiteUserId},
                           {"outcome", s->payload.value("outcome", json("success"))},
                           {"in_use", false},
                           {"start_datetime", isoMs(s->receivedMs)}});
    }
    return SimResponse::json({{"results", results}});
}

} // namespace

// This and the functions below lend the helpers of the unnamed namespace to other routes, so an
// asset, checklist or observer has the same JSON wherever it is sent.
nlohmann::json prestartAssetRecord(PlatformSimulator& sim, const FleetAsset& asset)
{
    return prestartAssetJson(sim, asset);
}

nlohmann::json prestartGuideRecords(PlatformSimulator& sim, const QList<const FleetAsset*>& assets)
{
    return prestartGuidesFor(assets, sim.origin());
}

nlohmann::json prestartObserverRecords()
{
    return prestartObserverList();
}

QString prestartOperatorPin(int websiteUserId)
{
    return prestartDemoPin(websiteUserId);
}

// Each account that is not deleted and sees the client of at least one of the assets. An empty
// list of assets therefore gives nobody. The PIN is in plain text here; prestartSnapshot sends its
// length and, to shared handsets, its hash.
QList<SimPinOperator> prestartPinOperators(PlatformSimulator& sim, const QList<const FleetAsset*>& assets)
{
    QList<SimPinOperator> people;
    for (const Account& account : sim.accounts().accounts()) {
        const bool seesOne = std::any_of(assets.cbegin(), assets.cend(),
                                         [&](const FleetAsset* a) { return account.seesClient(a->clientId); });
        if (!account.deleted && seesOne)
            people.append({account.websiteUserId, account.name, prestartDemoPin(account.websiteUserId)});
    }
    return people;
}

void addPrestartRoutes(Router& router)
{
    // Enrolment is the web session's: session cookie and CSRF token, as every write of a
    // signed-in page.
    router.add(QStringLiteral("/api/v1/handsets/enrol/"), {"POST"}, RouteKind::Json, prestartEnrol);
    // Everything else is the handset's own: its token stands in for the session and the CSRF check.
    router.add(QStringLiteral("/api/v1/prestart/sync/"), {"GET"}, RouteKind::Public, prestartSync);
    // The pattern takes exactly one path segment, which the handler reads as capture 0. The route
    // is public to the router, so each handler registered this way has to call prestartHandset
    // itself before it does anything.
    router.addPattern(QStringLiteral("^/api/v1/prestart/assets/([^/]+)/eligibility/$"), {"GET"}, RouteKind::Public,
                      prestartEligibilityById);
    router.addPattern(QStringLiteral("^/api/v1/prestart/serials/([^/]+)/eligibility/$"), {"GET"}, RouteKind::Public,
                      prestartEligibilityBySerial);
    // Handsets send a token and no CSRF cookie, so each public POST here needs the exemption. The
    // GET routes are left as they are.
    router.add(QStringLiteral("/api/v1/prestart/submissions/"), {"POST"}, RouteKind::Public, prestartSubmit)
        .csrfExempt = true;
    router
        .addPattern(QStringLiteral("^/api/v1/prestart/submissions/([^/]+)/photos/$"), {"POST"}, RouteKind::Public,
                    prestartPhoto)
        .csrfExempt = true;
    router
        .addPattern(QStringLiteral("^/api/v1/prestart/submissions/([^/]+)/signout/$"), {"POST"}, RouteKind::Public,
                    prestartSignOut)
        .csrfExempt = true;
    router.add(QStringLiteral("/api/v1/handsets/pin-failures/"), {"POST"}, RouteKind::Public, prestartPinFailures)
        .csrfExempt = true;
    router.add(QStringLiteral("/api/v1/prestart/history/"), {"GET"}, RouteKind::Public, prestartHistory);
}

} // namespace vantorel::sim
