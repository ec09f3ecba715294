/*
 * Turns the JSON of a handset sync or an eligibility answer into typed records, throwing
 * SnapshotTypeError where a value breaks its type. decode() parses the bytes and hands the tree to
 * SyncSnapshot::fromJson, which reads most lists through recordList; that calls the element type's
 * own fromJson, down to the questions inside a checklist. The small readers in snapshot_reading
 * share one policy: a missing or null key is absent, a wrong type is refused. A few fields are
 * more lenient and drop a wrong value. A refusal in a nested record passes up through all levels
 * and rejects the whole answer.
 */
#include "prestart/cache/sync_snapshot.h"

#include "core/iso_date_time.h"
#include "core/pool_chunks.h"
#include "core/wire_json.h"

#include <QThreadPool>

#include <cmath>
#include <limits>
#include <memory>

namespace vantorel {

namespace snapshot_reading {

// Builds the message form the readers share: refuse("The asset's", "id", "is missing") throws the
// text The asset's "id" is missing. Being noreturn, it lets callers dereference right after their
// check without an else branch.
[[noreturn]] void refuse(const char* record, std::string_view key, const char* what)
{
    throw SnapshotTypeError(std::string(record) + " \"" + std::string(key) + "\" " + what + ".");
}

// Treats a missing key and an explicit null alike, which gives the readers below a single absent
// case. The pointer refers into `object`, so it is valid only while that tree is alive and
// unchanged.
const Json* present(const Json& object, std::string_view key)
{
    const Json* value = jsonMember(object, key);
    return value && !value->is_null() ? value : nullptr;
}

// Absent and wrong type fail with different messages: {"id": null} is reported as missing, {"id":
// "x"} as not an integer.
qint64 requiredInt(const Json& object, const char* record, std::string_view key)
{
    const Json* value = present(object, key);
    if (!value)
        refuse(record, key, "is missing");
    const std::optional<qint64> number = jsonInt64(*value);
    if (!number)
        refuse(record, key, "is not an integer");
    return *number;
}

// Empty means missing or null only. A value that jsonInt64 cannot read still throws, so a caller's
// value_or default does not hide a wrong type.
std::optional<qint64> optionalInt(const Json& object, const char* record, std::string_view key)
{
    const Json* value = present(object, key);
    if (!value)
        return std::nullopt;
    const std::optional<qint64> number = jsonInt64(*value);
    if (!number)
        refuse(record, key, "is not an integer");
    return number;
}

std::optional<QString> optionalText(const Json& object, const char* record, std::string_view key)
{
    const Json* value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        refuse(record, key, "is not text");
    return jsonQString(value->get_ref<const std::string&>());
}

// The fallback covers a missing key or null alone. Numbers and text do not pass as booleans: 1 and
// "true" are both refused.
bool flag(const Json& object, const char* record, std::string_view key, bool fallback)
{
    const Json* value = present(object, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        refuse(record, key, "is not a boolean");
    return value->get<bool>();
}

std::optional<double> optionalNumber(const Json& object, const char* record, std::string_view key)
{
    const Json* value = present(object, key);
    if (!value)
        return std::nullopt;
    const std::optional<double> number = jsonDouble(*value);
    if (!number)
        refuse(record, key, "is not a number");
    return number;
}

/// A text that does not read as a date and time is absent; a value that is no text is refused.
std::optional<QDateTime> optionalDate(const Json& object, const char* record, std::string_view key)
{
    const std::optional<QString> text = optionalText(object, record, key);
    if (!text)
        return std::nullopt;
    const std::optional<IsoDateTime> parsed = parseIsoDateTime(*text);
    // A text may give no result or a QDateTime that is not valid. Both end as absent, so the
    // caller sees the same empty value for missing, null and unreadable dates.
    if (!parsed || !parsed->time.isValid())
        return std::nullopt;
    return parsed->time;
}

const Json* optionalList(const Json& object, const char* record, std::string_view key)
{
    const Json* value = present(object, key);
    if (!value)
        return nullptr;
    if (!value->is_array())
        refuse(record, key, "is not a list");
    return value;
}

// One bad element refuses the whole list, so ids are not silently left out: [4, "x"] throws
// instead of giving 4. Order and duplicates stay as sent, and a missing list gives an empty one.
QList<qint64> intList(const Json& object, const char* record, std::string_view key)
{
    QList<qint64> ids;
    const Json* list = optionalList(object, record, key);
    if (!list)
        return ids;
    ids.reserve(qsizetype(list->size()));
    for (const Json& element : *list) {
        const std::optional<qint64> number = jsonInt64(element);
        if (!number)
            refuse(record, key, "holds a value that is not an integer");
        ids.append(*number);
    }
    return ids;
}

QList<QString> textList(const Json& object, const char* record, std::string_view key)
{
    QList<QString> texts;
    const Json* list = optionalList(object, record, key);
    if (!list)
        return texts;
    texts.reserve(qsizetype(list->size()));
    for (const Json& element : *list) {
        // Elements that are not text are kept in their JSON form instead of being refused, so
        // ["A1", 1207, null] becomes the texts A1, 1207 and null and the list keeps its length.
        if (element.is_string())
            texts.append(jsonQString(element.get_ref<const std::string&>()));
        else
            texts.append(jsonQString(element.dump()));
    }
    return texts;
}

// Reads a list of objects through the static fromJson of Record, which must be
// default-constructible because the list is first filled with blank records. A missing or null
// list gives an empty result.
template <typename Record>
QList<Record> recordList(const Json& object, const char* record, std::string_view key)
{
    QList<Record> records;
    const Json* list = optionalList(object, record, key);
    if (!list)
        return records;
    // The list gets its full size before reading starts and is not resized afterwards, so the
    // pointer from data() stays valid. Taking it once up front also keeps QList's own detach check
    // out of the threads that write through it.
    records.resize(qsizetype(list->size()));
    Record* into = records.data();
    // Covers the half-open range from first to end, so ranges such as 0 to 256 and 256 to 512 meet
    // without sharing a record, and the JSON list is only read. A list of 511 elements is a single
    // call over 0 to 511.
    auto readRange = [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            const Json& element = (*list)[i];
            if (!element.is_object())
                refuse(record, key, "holds an element that is not an object");
            into[i] = Record::fromJson(element);
        }
    };
    // A large fleet's assets and checklists are read on a few of the pool's threads; each
    // element lands in its own place, so the order stays the snapshot's.
    if (list->size() >= 512)
        forEachChunk(list->size(), 256, 3, readRange);
    else
        readRange(0, list->size());
    return records;
}

// Saves callers a null check: when the key is absent they read from an empty object, in which each
// key is absent too. That object is static because the result is a reference and must outlive this
// call.
const Json& optionalObject(const Json& object, const char* record, std::string_view key)
{
    static const Json empty = Json::object();
    const Json* value = present(object, key);
    if (!value)
        return empty;
    if (!value->is_object())
        refuse(record, key, "is not an object");
    return *value;
}

void mustBeObject(const Json& object, const char* record)
{
    if (!object.is_object())
        throw SnapshotTypeError(std::string(record) + " is not an object.");
}

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

/// The asset's image link: a wrong value is dropped, never refused.
std::optional<QString> imageLink(const Json& object)
{
    const Json* value = present(object, "image_main_url");
    if (!value || !value->is_string())
        return std::nullopt;
    const QString text = jsonQString(value->get_ref<const std::string&>());
    // The tests run on the text before trimming. A link ending in a line feed is therefore
    // dropped, not trimmed and kept, and surrounding spaces count towards the 4096 UTF-16 units.
    if (text.size() > 4096 || hasControlCharacter(text))
        return std::nullopt;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace snapshot_reading

using namespace snapshot_reading;

SnapshotAsset SnapshotAsset::fromJson(const Json& object)
{
    constexpr const char* record = "The asset's";
    mustBeObject(object, "An asset");
    SnapshotAsset asset;
    asset.id = requiredInt(object, record, "id");
    asset.reference = optionalText(object, record, "asset_reference").value_or(QString());
    asset.name = optionalText(object, record, "asset_name").value_or(QString());
    asset.imageUrl = imageLink(object);
    asset.siteName = optionalText(object, record, "site_name");
    asset.customerName = optionalText(object, record, "customer_name");
    asset.clientId = optionalInt(object, record, "client_id");
    // The text is derived from the id, not read from the JSON: client_id 42 gives "42", and
    // without client_id both stay absent.
    if (asset.clientId)
        asset.client = QString::number(*asset.clientId);
    asset.siteId = optionalInt(object, record, "site_id");
    asset.customerId = optionalInt(object, record, "customer_id");
    asset.guideIds = intList(object, record, "guide_ids");
    asset.serials = textList(object, record, "serials");
    asset.trackerSerials = textList(object, record, "tracker_serials");
    asset.qualificationIds = intList(object, record, "qualification_ids");
    asset.includeLinkedQualifications = flag(object, record, "include_linked_qualifications", false);
    // The default is true, so an asset reads as not eligible only when the key says false.
    asset.offlineEligible = flag(object, record, "offline_eligible", true);
    // A status that is not text is ignored and left absent, where optionalText would refuse the
    // asset and the snapshot with it.
    if (const Json* status = present(object, "pre_start_status"); status && status->is_string())
        asset.preStartStatus = jsonQString(status->get_ref<const std::string&>());
    asset.hourMeter = optionalNumber(object, record, "hour_meter");
    if (const std::optional<double> meters = optionalNumber(object, record, "meters")) {
        // Fractions are cut towards zero: 1234.9 becomes 1234 and -0.7 becomes 0. The hour meter
        // above keeps its fraction.
        const double whole = std::trunc(*meters);
        // Beyond 2^63 a conversion would be undefined; no meter reads that high.
        if (std::fabs(whole) >= 9.2e18)
            refuse(record, "meters", "is out of range");
        // The limit of 9.2e18 sits a little under 2^63, about 9.223e18, so what is left fits a
        // qint64 of either sign.
        asset.meters = qint64(whole);
    }
    return asset;
}

SnapshotQuestion SnapshotQuestion::fromJson(const Json& object)
{
    constexpr const char* record = "The question's";
    mustBeObject(object, "A question");
    SnapshotQuestion question;
    question.id = requiredInt(object, record, "id");
    question.title = optionalText(object, record, "question_title").value_or(QString());
    question.order = optionalInt(object, record, "order").value_or(0);
    question.context = optionalText(object, record, "question_context");
    // Unlike the asset's link, this one goes through optionalText: a number here refuses the
    // question, and the text is neither trimmed nor checked for length.
    question.imageUrl = optionalText(object, record, "question_image_url");
    question.requiredToBeYes = flag(object, record, "required_to_be_yes", false);
    question.noStillOperates = flag(object, record, "no_still_operates", false);
    question.imageRequiredForYesResponse = flag(object, record, "image_required_for_yes_response", false);
    question.generateWorkOrderOnFailure = flag(object, record, "generate_work_order_on_failure", false);
    question.updatedAt = optionalDate(object, record, "updated_at");
    return question;
}

SnapshotDocument SnapshotDocument::fromJson(const Json& object)
{
    constexpr const char* record = "The document's";
    mustBeObject(object, "A document");
    SnapshotDocument document;
    document.id = requiredInt(object, record, "id");
    document.url = optionalText(object, record, "document_url").value_or(QString());
    document.title = optionalText(object, record, "document_title");
    document.context = optionalText(object, record, "document_context");
    document.requiredToBeYes = flag(object, record, "required_to_be_yes", false);
    return document;
}

SnapshotGuide SnapshotGuide::fromJson(const Json& object)
{
    constexpr const char* record = "The checklist's";
    mustBeObject(object, "A checklist");
    SnapshotGuide guide;
    guide.id = requiredInt(object, record, "id");
    guide.title = optionalText(object, record, "title");
    guide.signatureRequired = flag(object, record, "signature_required", false);
    guide.nominateObserver = flag(object, record, "nominate_observer", false);
    guide.randomiseQuestions = flag(object, record, "randomise_questions", false);
    guide.allowHoursUpdate = flag(object, record, "allow_hours_update", false);
    guide.requireHoursUpdate = flag(object, record, "require_hours_update", false);
    guide.requireKilometersUpdate = flag(object, record, "require_kilometers_update", false);
    guide.isOnHireChecklist = flag(object, record, "is_on_hire_checklist", false);
    // Any text is accepted as it comes, without a check against known values; only a missing or
    // null key gives "none".
    guide.meterTypeToUpdateKms = optionalText(object, record, "meter_type_to_update_kms").value_or(QStringLiteral("none"));
    guide.questions = recordList<SnapshotQuestion>(object, record, "questions");
    guide.documents = recordList<SnapshotDocument>(object, record, "documents");
    return guide;
}

SnapshotQualification SnapshotQualification::fromJson(const Json& object)
{
    constexpr const char* record = "The qualification's";
    mustBeObject(object, "A qualification");
    SnapshotQualification qualification;
    qualification.id = requiredInt(object, record, "id");
    qualification.name = optionalText(object, record, "name");
    qualification.subQualificationIds = intList(object, record, "sub_qualification_ids");
    // intList returns an empty list for a missing key and for [] alike, so the key is tested first
    // to keep the two apart.
    if (present(object, "direct_sub_qualification_ids"))
        qualification.directSubQualificationIds = intList(object, record, "direct_sub_qualification_ids");
    return qualification;
}

SnapshotHeldQualification SnapshotHeldQualification::fromJson(const Json& object)
{
    constexpr const char* record = "The held qualification's";
    mustBeObject(object, "A held qualification");
    SnapshotHeldQualification held;
    held.websiteUserId = requiredInt(object, record, "website_user_id");
    held.qualificationId = requiredInt(object, record, "qualification_id");
    held.expiry = optionalDate(object, record, "expiry");
    return held;
}

SnapshotInduction SnapshotInduction::fromJson(const Json& object)
{
    constexpr const char* record = "The induction's";
    mustBeObject(object, "An induction");
    SnapshotInduction induction;
    induction.id = requiredInt(object, record, "id");
    induction.name = optionalText(object, record, "name");
    return induction;
}

SnapshotInductionRequirement SnapshotInductionRequirement::fromJson(const Json& object)
{
    constexpr const char* record = "The induction requirement's";
    mustBeObject(object, "An induction requirement");
    SnapshotInductionRequirement requirement;
    requirement.websiteUserId = requiredInt(object, record, "website_user_id");
    requirement.inductionId = requiredInt(object, record, "induction_id");
    requirement.nextDue = optionalDate(object, record, "next_due");
    requirement.clientIds = intList(object, record, "client_ids");
    requirement.customerIds = intList(object, record, "customer_ids");
    requirement.siteIds = intList(object, record, "site_ids");
    requirement.assetIds = intList(object, record, "asset_ids");
    return requirement;
}

SnapshotObserver SnapshotObserver::fromJson(const Json& object)
{
    constexpr const char* record = "The observer's";
    mustBeObject(object, "An observer");
    SnapshotObserver observer;
    observer.id = requiredInt(object, record, "id");
    observer.fullName = optionalText(object, record, "full_name").value_or(QString());
    return observer;
}

SnapshotOperator SnapshotOperator::fromJson(const Json& object)
{
    constexpr const char* record = "The operator's";
    mustBeObject(object, "An operator");
    SnapshotOperator person;
    // Two spellings of the record are accepted: website_user_id wins when present, otherwise id is
    // read, and with neither the error names id. The name works the same way, full_name before
    // name, but ends as empty text when both are absent.
    person.websiteUserId =
        requiredInt(object, record, present(object, "website_user_id") ? "website_user_id" : "id");
    person.fullName =
        optionalText(object, record, present(object, "full_name") ? "full_name" : "name").value_or(QString());
    person.pinHash = optionalText(object, record, "pin_hash");
    person.pinLength = optionalInt(object, record, "pin_length").value_or(6);
    person.lockedUntil = optionalDate(object, record, "locked_until");
    // Without the key assetIds stays unset, while [] sets it to an empty list.
    if (present(object, "asset_ids"))
        person.assetIds = intList(object, record, "asset_ids");
    return person;
}

QString SnapshotOperator::toString() const
{
    return QStringLiteral("SnapshotOperator(%1)").arg(websiteUserId);
}

SyncSnapshot SyncSnapshot::fromJson(const Json& object)
{
    constexpr const char* record = "The snapshot's";
    mustBeObject(object, "The snapshot");
    SyncSnapshot snapshot;
    const Json* serverTime = present(object, "server_time");
    if (!serverTime || !serverTime->is_string())
        refuse(record, "server_time", "is missing or not text");
    snapshot.serverTime = jsonQString(serverTime->get_ref<const std::string&>());
    snapshot.staleSyncWarningDays = optionalInt(object, record, "stale_sync_warning_days").value_or(3);
    snapshot.websiteUserId = optionalInt(optionalObject(object, record, "user"), "The user's", "website_user_id");
    const Json& handset = optionalObject(object, record, "handset");
    // contains() is used because present() cannot tell null from missing. {"kiosk_asset_id": null}
    // gives true here with no id below, while {} gives false.
    snapshot.kioskAssetNamed = handset.contains("kiosk_asset_id");
    snapshot.kioskAssetId = optionalInt(handset, "The handset's", "kiosk_asset_id");
    const Json& capabilities = optionalObject(object, record, "capabilities");
    // A capability value that is not an integer counts as 0 instead of refusing the snapshot,
    // though a capabilities value that is not an object is still refused.
    if (const Json* live = present(capabilities, "native_live_prestarts"))
        snapshot.nativeLivePrestarts = jsonInt64(*live).value_or(0);
    snapshot.assets = recordList<SnapshotAsset>(object, record, "assets");
    snapshot.guides = recordList<SnapshotGuide>(object, record, "guides");

    const Json& qualifications = optionalObject(object, record, "qualifications");
    snapshot.qualifications = recordList<SnapshotQualification>(qualifications, "The qualifications'", "available");
    // Read by hand because recordList would refuse an entry without a qualification id. Here an
    // entry whose qualification_id is missing or null is skipped and the others are kept, so the
    // result can be shorter than the list sent. A present id of the wrong type still throws.
    if (const Json* held = optionalList(qualifications, "The qualifications'", "held")) {
        snapshot.heldQualifications.reserve(qsizetype(held->size()));
        for (const Json& element : *held) {
            if (!element.is_object())
                refuse("The qualifications'", "held", "holds an element that is not an object");
            if (!present(element, "qualification_id"))
                continue;
            snapshot.heldQualifications.append(SnapshotHeldQualification::fromJson(element));
        }
    }
    const Json& inductions = optionalObject(object, record, "inductions");
    snapshot.inductions = recordList<SnapshotInduction>(inductions, "The inductions'", "available");
    snapshot.inductionRequirements =
        recordList<SnapshotInductionRequirement>(inductions, "The inductions'", "required");
    snapshot.observers = recordList<SnapshotObserver>(object, record, "observers");
    snapshot.operators = recordList<SnapshotOperator>(object, record, "operators");
    snapshot.onlineOperators = recordList<SnapshotOperator>(object, record, "online_operators");
    return snapshot;
}

SyncSnapshot SyncSnapshot::decode(QByteArrayView bytes)
{
    auto object = std::make_shared<Json>();
    // Only the parsing is inside the try. Its error becomes a SnapshotTypeError, so callers have
    // one type to catch for bad JSON and bad records.
    try {
        *object = decodeWireJson(bytes);
    } catch (const JsonDecodeError& error) {
        throw SnapshotTypeError(std::string("The snapshot is not JSON: ") + error.what());
    }
    // The records must be complete before the tree is handed over for freeing, because fromJson
    // reads through references into it.
    SyncSnapshot snapshot = fromJson(*object);
    // A large snapshot's tree takes a while to free; that need not hold up the import.
    QThreadPool::globalInstance()->start([object]() mutable { object.reset(); });
    return snapshot;
}

EligibilityResult EligibilityResult::fromJson(const Json& object)
{
    constexpr const char* record = "The eligibility answer's";
    mustBeObject(object, "The eligibility answer");
    EligibilityResult result;
    result.id = requiredInt(object, record, "id");
    // An asset that is not an object is left absent, but one that is an object is read in full,
    // and a wrong type inside it refuses the answer.
    if (const Json* asset = present(object, "asset"); asset && asset->is_object())
        result.asset = SnapshotAsset::fromJson(*asset);
    result.guides = recordList<SnapshotGuide>(object, record, "guides");
    // These two values are not kept. The calls serve as type checks: a value of the wrong type
    // throws, a missing one passes.
    flag(object, record, "offline_eligible", false);
    optionalText(object, record, "server_time");
    return result;
}

} // namespace vantorel
