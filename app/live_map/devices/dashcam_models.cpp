/*
 * Turns the platform's JSON replies about dashcam media into checked values and writes such values
 * back as wire text. Helpers in the unnamed namespace read single members and end in refuse() when
 * a rule is broken, so a caller of a fromJson function gets a whole object or a
 * LiveMapFormatError. DashcamLibrary::fromJson is the root: it reads the asset and client ids
 * first, because the media entries need them to check their paths, then the capabilities, the
 * requests and the items. Identifiers stay text from end to end, so no id is rounded or cut.
 */
#include "live_map/devices/dashcam_models.h"

#include "core/json.h"
#include "core/validation.h"
#include "live_map/client/live_map_exception.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <limits>

namespace vantorel {

namespace {

using namespace std::chrono;

// Marked noreturn so that matchValue can end in it without returning a value.
[[noreturn]] void refuse(QStringView message = dashcam_text::invalidReply)
{
    throw LiveMapFormatError(message.toString());
}

void require(bool condition)
{
    if (!condition)
        refuse();
}

// Gives null only for an absent key. A member sent as JSON null comes back as a pointer, so the
// optional readers below refuse it instead of treating it as missing; isNull is the one that takes
// both alike. The pointer leads into `object` and lives no longer than it.
const Json* member(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Control characters other than tab, line feed and carriage return are refused.
QString text(const Json* value, qsizetype limit, bool allowEmpty = false)
{
    require(value && value->is_string());
    const QString result = jsonQString(value->get<std::string>());
    // The limit counts code points, not UTF-16 units: an emoji that takes two units in a QString
    // counts as one.
    const qsizetype length = result.toUcs4().size();
    require((allowEmpty || length > 0) && length <= limit);
    require(!validation::hasControlCharacter(result, validation::TextLines::Multi));
    return result;
}

const Json& map(const Json* value)
{
    require(value && value->is_object());
    return *value;
}

bool boolean(const Json* value)
{
    require(value && value->is_boolean());
    return value->get<bool>();
}

// An absent member gives none, but a present one must be a whole number from 0 to `limit`; 5.0 is
// refused because it is not an integer in JSON.
std::optional<qint64> optionalInteger(const Json* value, qint64 limit)
{
    if (!value)
        return std::nullopt;
    require(value->is_number_integer());
    // Compared while still unsigned, so a value above the qint64 range is refused before the cast
    // below could turn it negative.
    if (value->is_number_unsigned())
        require(value->get<quint64>() <= quint64(limit));
    const qint64 number = value->is_number_unsigned() ? qint64(value->get<quint64>()) : value->get<qint64>();
    require(number >= 0 && number <= limit);
    return number;
}

qint64 integer(const Json* value, qint64 low, qint64 high)
{
    // `high` is cast to unsigned here, so callers must pass an upper bound that is not negative.
    require(value && value->is_number_integer() && !(value->is_number_unsigned() && value->get<quint64>() > quint64(high)));
    const qint64 number = value->is_number_unsigned() ? qint64(value->get<quint64>()) : value->get<qint64>();
    require(number >= low && number <= high);
    return number;
}

std::optional<double> coordinate(const Json* value, double limit)
{
    if (!value)
        return std::nullopt;
    require(value->is_number());
    const double number = value->get<double>();
    // NaN and infinity are refused before the range check. The limit itself is allowed, so with 90
    // the values -90 and 90 both pass.
    require(std::isfinite(number) && std::abs(number) <= limit);
    return number;
}

std::optional<DashcamTime> optionalTime(const Json* value)
{
    if (!value)
        return std::nullopt;
    return dashcamTimestamp(*value);
}

// Compares the text with what `wire` writes for each candidate, so reading and writing share one
// spelling. Text that matches none is refused rather than mapped to a default.
template <typename Enum>
Enum matchValue(const Json* value, std::initializer_list<Enum> values, QString (*wire)(Enum))
{
    require(value && value->is_string());
    const QString given = jsonQString(value->get<std::string>());
    for (Enum candidate : values) {
        if (wire(candidate) == given)
            return candidate;
    }
    refuse();
}

DashcamMediaType mediaTypeOf(const Json* value)
{
    // The cast picks the overload of dashcamWireValue that takes a media type.
    return matchValue(value, {DashcamMediaType::photo, DashcamMediaType::video},
                      static_cast<QString (*)(DashcamMediaType)>(dashcamWireValue));
}

DashcamSource sourceOf(const Json* value)
{
    return matchValue(value, {DashcamSource::front, DashcamSource::rear, DashcamSource::both}, dashcamSourceCode);
}

DashcamStatus statusOf(const Json* value)
{
    return matchValue(
        value, {DashcamStatus::pending, DashcamStatus::receiving, DashcamStatus::received, DashcamStatus::failed},
        static_cast<QString (*)(DashcamStatus)>(dashcamWireValue));
}

// Used for client_id, where a missing member and a JSON null both mean that the library has no
// client.
bool isNull(const Json* value)
{
    return !value || value->is_null();
}

} // namespace

QString dashcamWireValue(DashcamMediaType type)
{
    return type == DashcamMediaType::video ? QStringLiteral("video") : QStringLiteral("photo");
}

QString dashcamWireValue(DashcamStatus status)
{
    switch (status) {
    case DashcamStatus::pending:
        return QStringLiteral("pending");
    case DashcamStatus::receiving:
        return QStringLiteral("receiving");
    case DashcamStatus::received:
        return QStringLiteral("received");
    case DashcamStatus::failed:
        return QStringLiteral("failed");
    }
    // Reached only by a value outside the enumerators; the cases above cover the named ones.
    return {};
}

QString dashcamSourceCode(DashcamSource source)
{
    switch (source) {
    case DashcamSource::front:
        return QStringLiteral("1");
    case DashcamSource::rear:
        return QStringLiteral("2");
    case DashcamSource::both:
        return QStringLiteral("3");
    }
    return {};
}

QString dashcamSourceLabel(DashcamSource source)
{
    switch (source) {
    case DashcamSource::front:
        return QStringLiteral("Front");
    case DashcamSource::rear:
        return QStringLiteral("Rear");
    case DashcamSource::both:
        return QStringLiteral("Both");
    }
    return {};
}

// Returns none for anything but a full date, time and offset. The fraction may have one to six
// digits: 10:20:30.5+02:00 becomes 08:20:30.500000 in UTC.
std::optional<DashcamTime> dashcamTimestamp(const QString& value)
{
    static const QRegularExpression pattern = validation::wholeStringPattern(
        QStringLiteral("(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,6}))?(Z|([+-])(\\d{2}):(\\d{2}))"));
    const QRegularExpressionMatch match = pattern.match(value);
    if (!match.hasMatch())
        return std::nullopt;
    // The groups hold at most four digits, so toInt cannot overflow.
    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    const int year = number(1);
    const year_month_day date{std::chrono::year(year), month(unsigned(number(2))), day(unsigned(number(3)))};
    // The pattern fixes only the number of digits. date.ok() catches days such as 30 February;
    // year 0, hour 24 and a leap second of 60 are refused here as well.
    if (year == 0 || !date.ok() || number(4) > 23 || number(5) > 59 || number(6) > 59)
        return std::nullopt;
    minutes offset{0};
    if (match.captured(8) != u"Z") {
        if (number(10) > 23 || number(11) > 59)
            return std::nullopt;
        // The offset says how far the written time is ahead of UTC, so it is subtracted at the
        // end. For -05:00 it is minus 300 minutes, which adds five hours.
        offset = hours(number(10)) + minutes(number(11));
        if (match.captured(9) == u"-")
            offset = -offset;
    }
    const QString fraction = match.captured(7);
    // Padding on the right keeps the place value: "5" becomes "500000", half a second, and "012"
    // becomes "012000", 12 milliseconds.
    const microseconds micros{fraction.isEmpty() ? 0 : (fraction + QString(6 - fraction.size(), u'0')).toInt()};
    return sys_days(date) + hours(number(4)) + minutes(number(5)) + seconds(number(6)) + micros - offset;
}

// The strict form for replies: it uses the text overload and turns its empty result into a
// refusal.
DashcamTime dashcamTimestamp(const Json& value)
{
    require(value.is_string());
    const auto time = dashcamTimestamp(jsonQString(value.get<std::string>()));
    require(time.has_value());
    return *time;
}

QString dashcamTimeText(DashcamTime time)
{
    // floor, unlike a plain cast, rounds towards the earlier day for times before 1970 too, so
    // `inDay` runs from zero to just under 24 hours.
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const auto inDay = time - day;
    // long long for the printf specifiers: the durations' own count types are long here.
    const long long micros = (inDay % seconds(1)).count();
    const long long secondsOfDay = duration_cast<seconds>(inDay).count();
    QString result = QString::asprintf("%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lld", int(date.year()),
                                       unsigned(date.month()), unsigned(date.day()), secondsOfDay / 3600,
                                       secondsOfDay / 60 % 60, secondsOfDay % 60, micros / 1000);
    // The last three digits are added only when needed: 500000 microseconds print as .500, while
    // 500250 print as .500250.
    if (micros % 1000 != 0)
        result += QString::asprintf("%03lld", micros % 1000);
    return result + u'Z';
}

// DashcamMedia::fromJson passes ids that dashcamIdentifier has limited to digits, so they go into
// the path without escaping. For media 7, asset 3 and client 5 the text must end in
// 7/?asset_id=3&client_id=5. Without a client, a path that names one is refused.
bool dashcamMediaPathAllowed(const Json& path, const QString& assetId, const std::optional<QString>& clientId,
                             const QString& mediaId)
{
    if (!path.is_string())
        return false;
    const QString given = jsonQString(path.get<std::string>());
    // The one form allowed is spelt out whole, so no scheme, authority, fragment, extra or
    // repeated parameter or other order can pass.
    QString expected = QStringLiteral("/map-view/native-dashcam/media/") + mediaId + QStringLiteral("/?asset_id=") + assetId;
    if (clientId)
        expected += QStringLiteral("&client_id=") + *clientId;
    return given.size() <= 512 && given == expected;
}

QString dashcamIdentifier(const Json& value, bool large)
{
    static const QRegularExpression pattern = validation::wholeStringPattern(QStringLiteral("[1-9][0-9]*"));
    // An id sent as a JSON number is refused, even when its value would fit.
    require(value.is_string());
    const QString result = jsonQString(value.get<std::string>());
    require(pattern.match(result).hasMatch());
    // Compared as text, so no number is ever parsed beyond its limit.
    const QString limit = large ? QStringLiteral("9223372036854775807") : QStringLiteral("2147483647");
    // Without leading zeros a shorter text is a smaller number, and texts of equal length sort as
    // their numbers do. So 999999999 passes the small limit by length, while 2147483648 has the
    // same ten digits as the limit and sorts after it.
    require(result.size() < limit.size() || (result.size() == limit.size() && result <= limit));
    return result;
}

// Holds for the assignment revision and for the page cursor; neither is taken apart here. The text
// must not be empty.
QString dashcamRevision(const Json& value)
{
    static const QRegularExpression pattern = validation::wholeStringPattern(QStringLiteral("[a-zA-Z0-9_:.-]+"));
    const QString result = text(&value, 4096);
    require(pattern.match(result).hasMatch());
    return result;
}

// Takes exactly 32 or 64 ASCII letters and digits, and no length in between.
QString dashcamCsrf(const Json& value)
{
    static const QRegularExpression pattern =
        validation::wholeStringPattern(QStringLiteral("[a-zA-Z0-9]{32}(?:[a-zA-Z0-9]{32})?"));
    const QString result = text(&value, 64);
    require(pattern.match(result).hasMatch());
    return result;
}

// Takes a version 4 UUID in lower case: the third group starts with 4 and the fourth with 8, 9, a
// or b. The same UUID in capitals is refused.
QString dashcamRequestToken(const Json& value)
{
    static const QRegularExpression pattern = validation::wholeStringPattern(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
    const QString result = text(&value, 36);
    require(pattern.match(result).hasMatch());
    return result;
}

DashcamCapabilities DashcamCapabilities::fromJson(const Json& json)
{
    const Json& object = map(&json);
    DashcamCapabilities result;
    result.supported = boolean(member(object, "supported"));
    result.previewAllowed = boolean(member(object, "preview_allowed"));
    result.canRequest = boolean(member(object, "can_request"));
    // The flags build on each other: requesting needs support, and support needs preview. Preview
    // without support is valid, as for an asset that has no camera.
    require(!result.supported || result.previewAllowed);
    require(!result.canRequest || (result.supported && result.previewAllowed));
    // The reason must be sent but may be empty; the time zone must not be empty.
    result.reason = text(member(object, "reason"), 2000, true);
    result.accountTimeZone = text(member(object, "account_timezone"), 128);
    return result;
}

DashcamMedia DashcamMedia::fromJson(const Json& json, const QString& assetId, const std::optional<QString>& clientId)
{
    // Trigger codes are the texts 0 to 11 without leading zeros. The code is checked and dropped;
    // the label is what is kept.
    static const QRegularExpression triggerPattern = validation::wholeStringPattern(QStringLiteral("[0-9]|10|11"));
    const Json& object = map(&json);
    DashcamMedia result;
    const Json* id = member(object, "id");
    require(id != nullptr);
    result.id = dashcamIdentifier(*id, true);
    result.type = mediaTypeOf(member(object, "media_type"));
    result.source = sourceOf(member(object, "source"));
    result.status = statusOf(member(object, "status"));

    const Json* trigger = member(object, "trigger");
    const Json* label = member(object, "trigger_label");
    // Code and label come together or not at all.
    require((trigger == nullptr) == (label == nullptr));
    if (trigger) {
        require(trigger->is_string());
        require(triggerPattern.match(jsonQString(trigger->get<std::string>())).hasMatch());
        result.triggerLabel = text(label, 600);
    }

    result.latitude = coordinate(member(object, "latitude"), 90);
    result.longitude = coordinate(member(object, "longitude"), 180);
    // Half a position is refused, so a reader that finds a latitude can rely on a longitude.
    require(result.latitude.has_value() == result.longitude.has_value());

    if (const Json* path = member(object, "media_path")) {
        // Only received media may carry a path. The reverse is not required: received media
        // without a path is valid and shows as Unavailable in the panel.
        require(result.status == DashcamStatus::received && dashcamMediaPathAllowed(*path, assetId, clientId, result.id));
        result.mediaPath = jsonQString(path->get<std::string>());
    }
    const Json* requested = member(object, "requested_at");
    require(requested != nullptr);
    result.requestedAt = dashcamTimestamp(*requested);
    result.capturedAt = optionalTime(member(object, "captured_at"));
    result.triggerAt = optionalTime(member(object, "trigger_at"));
    result.durationSeconds = optionalInteger(member(object, "duration_s"), 2147483647);
    // The size is not stored, yet a malformed one still refuses the entry.
    optionalInteger(member(object, "file_size"), std::numeric_limits<qint64>::max());
    return result;
}

DashcamCaptureRequest DashcamCaptureRequest::fromJson(const Json& json)
{
    const Json& object = map(&json);
    DashcamCaptureRequest result;
    const Json* id = member(object, "id");
    const Json* token = member(object, "request_token");
    require(id && token);
    result.id = dashcamIdentifier(*id, true);
    result.requestToken = dashcamRequestToken(*token);
    result.type = mediaTypeOf(member(object, "media_type"));
    result.source = sourceOf(member(object, "source"));
    result.status = statusOf(member(object, "status"));
    result.requestedStart = optionalTime(member(object, "requested_start_at"));
    result.requestedDurationSeconds = optionalInteger(member(object, "requested_duration_s"), 30);
    // A clip needs both a start and a length of 1 to 30 seconds, and a photo must have neither.
    // optionalInteger lets 0 through, so the lower bound is checked here.
    if (result.type == DashcamMediaType::video)
        require(result.requestedStart && result.requestedDurationSeconds && *result.requestedDurationSeconds >= 1);
    else
        require(!result.requestedStart && !result.requestedDurationSeconds);
    const Json* ids = member(object, "media_ids");
    // At most two files belong to a request, as one for both cameras yields a front and a rear
    // file. An empty list is valid, but the member must be there.
    require(ids && ids->is_array() && ids->size() <= 2);
    for (const Json& entry : *ids) {
        const QString mediaId = dashcamIdentifier(entry, true);
        require(!result.mediaIds.contains(mediaId));
        result.mediaIds.append(mediaId);
    }
    // Checked as text and not kept.
    if (const Json* failure = member(object, "failure_code"))
        text(failure, 128);
    const Json* requested = member(object, "requested_at");
    require(requested != nullptr);
    result.requestedAt = dashcamTimestamp(*requested);
    return result;
}

DashcamLibrary DashcamLibrary::fromJson(const Json& json)
{
    const Json& object = map(&json);
    DashcamLibrary result;
    // Any version but 1 refuses the whole reply.
    integer(member(object, "version"), 1, 1);
    const Json* user = member(object, "website_user_id");
    const Json* asset = member(object, "asset_id");
    require(user && asset);
    // Only the form of the user id is checked here; it is neither compared nor stored.
    dashcamIdentifier(*user);
    const QString assetId = dashcamIdentifier(*asset);
    const Json* client = member(object, "client_id");
    const std::optional<QString> clientId = isNull(client) ? std::nullopt : std::optional(dashcamIdentifier(*client));

    const Json& capabilities = map(member(object, "capabilities"));
    result.capabilities = DashcamCapabilities::fromJson(capabilities);
    if (const Json* revision = member(object, "assignment_revision"))
        result.assignmentRevision = dashcamRevision(*revision);
    if (const Json* csrf = member(object, "csrf_token"))
        result.csrfToken = dashcamCsrf(*csrf);
    result.earliestRequestAt = optionalTime(member(object, "earliest_request_at"));

    // The outer member wins over the one in the capabilities, and absence of both means false. An
    // outer JSON null does not fall through to the inner one; boolean() refuses it.
    const Json* legacy = member(object, "legacy_media");
    if (!legacy)
        legacy = member(capabilities, "legacy_media");
    result.legacyMedia = legacy ? boolean(legacy) : false;
    // A capture cannot be sent without these three, so a reply that allows requests must bring
    // them all.
    if (result.capabilities.canRequest)
        require(result.assignmentRevision && result.csrfToken && result.earliestRequestAt);

    if (const Json* sources = member(capabilities, "sources")) {
        // An empty list is refused; only leaving the member out means all three sources.
        require(sources->is_array() && !sources->empty() && sources->size() <= 3);
        for (const Json& entry : *sources) {
            const DashcamSource code = sourceOf(&entry);
            require(!result.sources.contains(code));
            result.sources.append(code);
        }
    } else {
        result.sources = {DashcamSource::front, DashcamSource::rear, DashcamSource::both};
    }

    const auto duration = [&capabilities](const char* key, int fallback) {
        const Json* value = member(capabilities, key);
        return value ? int(integer(value, 1, 30)) : fallback;
    };
    result.minimumDuration = duration("duration_min_s", 1);
    result.maximumDuration = duration("duration_max_s", 30);
    result.defaultDuration = duration("duration_default_s", 5);
    // Checked after the fallbacks are filled in. A reply with a minimum of 8 and no default gets
    // the default 5 and is refused, since 8 is more than 5.
    require(result.minimumDuration <= result.defaultDuration && result.defaultDuration <= result.maximumDuration);

    if (const Json* requests = member(object, "requests")) {
        const Json* items = member(map(requests), "items");
        require(items && items->is_array() && items->size() <= 100);
        QSet<QString> ids;
        for (const Json& entry : *items) {
            DashcamCaptureRequest request = DashcamCaptureRequest::fromJson(entry);
            require(!ids.contains(request.id));
            ids.insert(request.id);
            result.requests.append(std::move(request));
        }
    }

    const Json& library = map(member(object, "library"));
    const Json* items = member(library, "items");
    require(items && items->is_array() && items->size() <= 100);
    // The interval must be between 10 and 300 but is not kept.
    integer(member(object, "poll_after_seconds"), 10, 300);
    if (const Json* cursor = member(library, "next_cursor"))
        result.nextCursor = dashcamRevision(*cursor);
    // With no camera or no access the reply must hold no media, cursor or requests. The check has
    // to follow the reading of all three.
    if (!result.capabilities.supported || !result.capabilities.previewAllowed)
        require(items->empty() && !result.nextCursor && result.requests.isEmpty());
    QSet<QString> ids;
    for (const Json& entry : *items) {
        DashcamMedia media = DashcamMedia::fromJson(entry, assetId, clientId);
        // Ids must be unique, because the panel finds the opened media by id.
        require(!ids.contains(media.id));
        ids.insert(media.id);
        result.items.append(std::move(media));
    }
    return result;
}

} // namespace vantorel
