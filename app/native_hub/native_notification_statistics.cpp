/*
 * Builds the query for one alert's statistics, turns the reply into a checked value, and confirms
 * that the reply answers the question asked. The calls run in that order: parameters() refuses a
 * bad selection before it builds the query, fromJson() reads the reply and cross-checks its
 * totals, and verify() compares the result with the action and query. fromJson() knows nothing of
 * the request, so a reply that it accepts may still belong to another alert until verify() has
 * run. Failures go through refuse(), and the code after such a call relies on it not returning.
 * The small readers in the unnamed namespace each check one kind of JSON value and supply the
 * refusal wording used for statistics.
 */
#include "native_hub/native_notification_statistics.h"

#include "core/iso_date_time.h"
#include "core/validation.h"
#include "native_hub/native_hub_json.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>

namespace vantorel {

namespace json = native_hub_json;
using json::member;
using json::refuse;

namespace {

// Handed to the shared JSON readers with each call, and the source of the wording for a bad id.
const json::Words& w = json::statisticsWords;

constexpr QStringView invalidCount = u"Invalid statistics count.";
constexpr QStringView invalidValue = u"Invalid statistics value.";
constexpr QStringView invalidDate = u"Invalid statistics date.";
constexpr QStringView invalidSelection = u"Invalid statistics selection.";
constexpr QStringView inconsistent = u"Inconsistent notification statistics.";
constexpr QStringView inconsistentCoverage = u"Inconsistent statistics coverage.";
constexpr QStringView scopeChanged = u"Notification statistics scope changed.";

// Each name serves twice: as the member looked up under the reply's "delivery" and as the key of
// the resulting map.
constexpr std::array deliveryChannels{"email", "sms", "decisions", "push_attempts", "routes", "coverage"};

QString s(const Json* value, qsizetype max = 400)
{
    return json::text(w, value, max);
}

// Ids stay text throughout; only verify() turns them into numbers, to compare their order.
QString id(const Json* value)
{
    const QString read = s(value, 10);
    if (!json::isId(read))
        refuse(w.id);
    return read;
}

std::optional<QString> optionalId(const Json* value)
{
    if (json::isNull(value))
        return std::nullopt;
    return id(value);
}

// Answers an invalid QDate instead of refusing, so that parameters() can treat a missing date and
// a malformed one alike, while date() refuses by itself.
QDate calendarDate(const QString& text)
{
    // Fixes the shape before parsing, so a date such as 2024-3-1 is turned away here. Being
    // static, the expression is built once.
    static const QRegularExpression pattern = validation::wholeStringPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}"));
    if (!pattern.match(text).hasMatch())
        return {};
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // A date that rolls over (2024-02-30) does not read back as written.
    if (!date.isValid() || date.toString(Qt::ISODate) != text)
        return {};
    return date;
}

// The text is returned, not the QDate: days are kept as written and compared as text, which works
// because calendarDate() allows one spelling per day.
QString date(const Json* value)
{
    const QString read = s(value, 10);
    if (!calendarDate(read).isValid())
        refuse(invalidDate);
    return read;
}

QDateTime time(const Json* value)
{
    return json::time(w, value);
}

std::optional<QDateTime> optionalTime(const Json* value)
{
    if (json::isNull(value))
        return std::nullopt;
    return time(value);
}

// Negative values are refused unless `isSigned` is set, which only the change in percent does.
double number(const Json* value, bool isSigned = false)
{
    const std::optional<double> read = value ? jsonDouble(*value) : std::nullopt;
    // `read` is empty both for a missing member and for a value that does not read as a number, so
    // this test must come before the dereference below.
    if (!read || (!isSigned && *read < 0))
        refuse(invalidValue);
    return *read;
}

std::optional<double> optionalNumber(const Json* value, bool isSigned = false)
{
    if (json::isNull(value))
        return std::nullopt;
    return number(value, isSigned);
}

const Json& m(const Json* value)
{
    return json::map(w, value);
}

const Json& list(const Json* value, qsizetype max)
{
    return json::list(w, value, max);
}

// `max` is itself allowed: a weekday is read with 6 and an hour with 23. Limits on single fields
// are enforced here, so later steps can use the values as indexes without testing them again.
int count(const Json* value, qint64 max = json::maxValue)
{
    return json::integer(value, invalidCount, 0, max);
}

int count(const Json& object, const char* name, qint64 max = json::maxValue)
{
    return count(member(object, name), max);
}

// The member names of an object of the reply's text, in their order.
QStringList namesOf(const OrderedJson* object)
{
    // A missing or non-object value gives an empty list, and order() then leaves the counters as
    // they are.
    QStringList names;
    if (object && object->is_object())
        for (auto it = object->begin(); it != object->end(); ++it)
            names.append(jsonQString(it.key()));
    return names;
}

// Accepts null and passes it on, so lookups can be nested without a test at each level.
const OrderedJson* orderedMember(const OrderedJson* object, std::string_view key)
{
    return object && object->is_object() ? jsonMember(*object, key) : nullptr;
}

// Names are not checked against a fixed list, only for their form, so a new counter from the
// platform is read without a change here. The entries come out in the order in which Json
// iterates; the OrderedJson overload of fromJson() rearranges them afterwards.
NativeStatisticsCounters counters(const Json* value)
{
    const Json& object = m(value);
    // Lookups in the counters are linear searches, and order() nests them; this cap keeps both
    // short.
    if (object.size() > 32)
        refuse(u"Too many statistics counters.");
    static const QRegularExpression name = validation::wholeStringPattern(QStringLiteral("[a-z][a-z0-9_]{0,63}"));
    NativeStatisticsCounters read;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = jsonQString(it.key());
        if (!name.match(key).hasMatch())
            refuse(u"Invalid statistics counter.");
        read.insert(key, count(&it.value()));
    }
    return read;
}

NativeStatisticsResponseTimes responseTimes(const Json* value)
{
    const Json& object = m(value);
    NativeStatisticsResponseTimes times;
    times.respondedEvents = count(object, "responded_events");
    times.medianSeconds = optionalNumber(member(object, "median_seconds"));
    times.p90Seconds = optionalNumber(member(object, "p90_seconds"));
    // Without responses there is nothing to measure, so both times must be absent; with at least
    // one, both must be present and in order. For example, 5 responses with a median of 60 and a
    // p90 of 45 are refused, while equal values pass.
    const bool fits = times.respondedEvents == 0
                          ? !times.medianSeconds && !times.p90Seconds
                          : times.medianSeconds && times.p90Seconds && *times.p90Seconds >= *times.medianSeconds;
    if (!fits)
        refuse(u"Invalid response-time distribution.");
    return times;
}

// Only the form of each day is checked here. Totals, and for the current period repeated dates,
// are left to step 18 of fromJson().
QList<NativeStatisticsDay> days(const Json* value)
{
    QList<NativeStatisticsDay> read;
    for (const Json& entry : list(value, 92)) {
        const Json& day = m(&entry);
        read.append({date(member(day, "date")), count(day, "count")});
    }
    return read;
}

NativeStatisticsAsset asset(const Json& object)
{
    return {id(member(object, "asset_id")), s(member(object, "asset_name")), count(object, "count")};
}

// An empty list sums to 0, so an empty breakdown agrees only with a total of 0.
template <typename Item, typename Sum>
qint64 sumOf(const QList<Item>& items, Sum value)
{
    qint64 sum = 0;
    for (const Item& item : items)
        sum += value(item);
    return sum;
}

template <typename Item, typename Key>
bool distinct(const QList<Item>& items, Key key)
{
    // front() stands inside decltype and is never evaluated, so an empty list is fine and counts
    // as distinct. The key type needs a qHash().
    QSet<decltype(key(items.front()))> seen;
    for (const Item& item : items)
        seen.insert(key(item));
    return seen.size() == items.size();
}

} // namespace

QList<std::pair<QString, QString>>
NativeStatisticsQuery::parameters(const NativeNotificationStatisticsAction& action) const
{
    // Checks only the form of an id. Whether the ids belong together is for the server to answer
    // and for verify() to compare.
    const auto mustBeId = [](const QString& text) {
        if (!json::isId(text))
            refuse(w.id);
    };
    mustBeId(action.eventId);
    mustBeId(action.notificationId);
    mustBeId(action.assetId);
    if (action.clientId)
        mustBeId(*action.clientId);

    static const QStringList scopes{QStringLiteral("asset"), QStringLiteral("all")};
    static const QStringList ranges{QStringLiteral("24h"), QStringLiteral("7d"), QStringLiteral("30d"),
                                    QStringLiteral("90d"), QStringLiteral("custom")};
    static const QStringList clocks{QStringLiteral("occurrence"), QStringLiteral("recorded"),
                                    QStringLiteral("submitted")};
    // The gap runs from 1 to 1440 minutes, a full day. fromJson() reads "gap_minutes" with the
    // same upper limit, so raising it here alone would make valid replies unreadable.
    if (!scopes.contains(scope) || !ranges.contains(range) || !clocks.contains(clock) || repeatGapMinutes < 1
        || repeatGapMinutes > 1440)
        refuse(invalidSelection);

    // "all" is no id and skips both checks. A particular client must be the alert's own, so an
    // alert without a client can be asked about only with "all".
    if (clientId != u"all") {
        mustBeId(clientId);
        if (action.clientId != clientId)
            refuse(u"The alert belongs to another client.");
    }

    static const QRegularExpression zone = validation::wholeStringPattern(QStringLiteral("[A-Za-z0-9_+/\\-]{1,80}"));
    if (timeZone && !zone.match(*timeZone).hasMatch())
        refuse(u"Invalid statistics timezone.");

    // Both ends are required and both count as days of the range. 2024-01-01 to 2024-03-30 is 89
    // days apart, hence 90 calendar days, and passes; one day more is refused. The same day twice
    // is a valid range of one day.
    if (range == u"custom") {
        const QDate start = from ? calendarDate(*from) : QDate();
        const QDate end = to ? calendarDate(*to) : QDate();
        if (!start.isValid() || !end.isValid())
            refuse(invalidDate);
        if (start.year() < 1970 || end < start || start.daysTo(end) > 89)
            refuse(u"Choose at most 90 calendar days.");
    } else if (from || to) {
        // Dates beside a fixed range such as "7d" would contradict it, so they are refused and not
        // silently dropped.
        refuse(u"Custom dates need a custom range.");
    }

    if (timelineBefore)
        mustBeId(*timelineBefore);

    // Built only after all checks above have passed. Optional values are appended when set and
    // otherwise left out entirely, never sent as empty text.
    QList<std::pair<QString, QString>> query{
        {QStringLiteral("event_id"), action.eventId},
        {QStringLiteral("scope"), scope},
        {QStringLiteral("client_id"), clientId},
        {QStringLiteral("range"), range},
        {QStringLiteral("clock"), clock},
        {QStringLiteral("repeat_gap_minutes"), QString::number(repeatGapMinutes)},
        {QStringLiteral("timeline_limit"), QString::number(timelineLimit)},
    };
    if (timeZone)
        query.append({QStringLiteral("timezone"), *timeZone});
    if (from)
        query.append({QStringLiteral("from"), *from});
    if (to)
        query.append({QStringLiteral("to"), *to});
    if (timelineBefore)
        query.append({QStringLiteral("timeline_before"), *timelineBefore});
    // Converted first, because the text form is a UTC one and the caller's time may be in another
    // zone.
    if (asOf)
        query.append({QStringLiteral("as_of"), isoUtcText(asOf->toUTC())});
    return query;
}

QString NativeNotificationStatistics::timezone() const
{
    // Empty when the member is missing or not text, as in a value that was not filled by
    // fromJson().
    const Json* zone = member(selection, "timezone");
    return zone ? jsonString(*zone).value_or(QString()) : QString();
}

QDateTime NativeNotificationStatistics::asOf() const
{
    // fromJson() refused a reply whose "as_of" does not read.
    return time(member(selection, "as_of"));
}

int NativeStatisticsCounters::value(const QString& name, int fallback) const
{
    for (const Entry& entry : m_entries)
        if (entry.first == name)
            return entry.second;
    // Lets a caller tell an absent counter from one that is 0, by passing a fallback that no count
    // can have, such as -1.
    return fallback;
}

bool NativeStatisticsCounters::contains(const QString& name) const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [&](const Entry& entry) { return entry.first == name; });
}

void NativeStatisticsCounters::insert(const QString& name, int count)
{
    (*this)[name] = count;
}

int& NativeStatisticsCounters::operator[](const QString& name)
{
    for (Entry& entry : m_entries)
        if (entry.first == name)
            return entry.second;
    // Appending may move the entries, so a reference returned earlier must not be used after
    // another name has been added.
    m_entries.append({name, 0});
    return m_entries.last().second;
}

// The set of entries stays the same; only their places change. Entries a, b, c ordered by the
// names c, a, x, c become c, a, b: x matches nothing, and the second c is skipped because it has
// already been taken.
void NativeStatisticsCounters::order(const QStringList& names)
{
    QList<Entry> ordered;
    ordered.reserve(m_entries.size());
    for (const QString& name : names)
        for (const Entry& entry : std::as_const(m_entries))
            if (entry.first == name && !std::any_of(ordered.cbegin(), ordered.cend(), [&](const Entry& taken) {
                    return taken.first == name;
                }))
                ordered.append(entry);
    // The entries that were not named follow in their previous relative order, so no counter is
    // lost when `names` is incomplete.
    for (const Entry& entry : std::as_const(m_entries))
        if (!names.contains(entry.first))
            ordered.append(entry);
    m_entries = std::move(ordered);
}

NativeNotificationStatistics NativeNotificationStatistics::fromJson(const OrderedJson& reply)
{
    // Every rule is the same; only the counters' order is the text's.
    NativeNotificationStatistics stats = fromJson(Json(reply));
    // The names are taken from `reply` itself, because the conversion to Json above does not keep
    // their order.
    stats.currentEngagement.order(namesOf(orderedMember(orderedMember(&reply, "engagement"), "current")));
    const OrderedJson* delivery = orderedMember(&reply, "delivery");
    // The map's own keys drive the loop, so exactly the channels that fromJson() stored are
    // reordered.
    for (auto it = stats.delivery.begin(); it != stats.delivery.end(); ++it)
        it.value().order(namesOf(orderedMember(delivery, it.key().toStdString())));
    return stats;
}

NativeNotificationStatistics NativeNotificationStatistics::fromJson(const Json& reply)
{
    // 1.
    const Json* version = member(reply, "version");
    // Must be the integer 1: a 1.0 or the text "1" is refused. It is checked first, so that a
    // reply of another version is reported as such and not by whichever member differs.
    if (!version || !version->is_number_integer() || jsonInt64(*version) != 1)
        refuse(u"Invalid statistics version.");
    // 2.
    const Json& overview = m(member(reply, "overview"));
    // These references point into `reply` and are valid only as long as it is. Fetching all
    // sections first means that a missing one is refused before any detail is read.
    const Json& window = m(member(reply, "window"));
    const Json& repeats = m(member(reply, "repeats"));
    const Json& engagement = m(member(reply, "engagement"));
    const Json& history = m(member(engagement, "history"));
    const Json& timeline = m(member(reply, "timeline"));
    const Json& selection = m(member(reply, "selection"));
    const Json& delivery = m(member(reply, "delivery"));
    // 3.
    static const Json noLabels = Json::object();
    const Json* labelsValue = member(reply, "time_labels");
    const Json& labels = labelsValue ? m(labelsValue) : noLabels;
    if (labels.size() > 512)
        refuse(u"Too many statistics time labels.");
    // 4.
    s(member(selection, "timezone"), 80);
    // 5.
    const Json* partial = member(window, "partial_days");
    const Json* ordering = member(timeline, "ordering");
    // The declared order matters later: step 18 takes the last timeline item for the point where
    // the next part continues.
    if (!partial || !partial->is_boolean() || !ordering || !ordering->is_string() || *ordering != "id_desc")
        refuse(u"Invalid statistics window or timeline ordering.");

    NativeNotificationStatistics stats;
    // A copy, since the OrderedJson overload passes a temporary as `reply`, and timezone(), asOf()
    // and verify() read the selection long after it is gone.
    stats.selection = selection;
    stats.partialDays = partial->get<bool>();
    // 6.
    id(member(reply, "website_user_id"));
    const Json& context = m(member(reply, "context"));
    stats.context.eventId = id(member(context, "event_id"));
    stats.context.notificationId = id(member(context, "notification_id"));
    stats.context.assetId = id(member(context, "asset_id"));
    stats.context.clientId = optionalId(member(context, "client_id"));
    stats.context.notificationName = s(member(context, "notification_name"));
    s(member(context, "notification_type"), 10);
    stats.context.assetName = s(member(context, "asset_name"));
    // 7.
    stats.windowStart = time(member(window, "start"));
    stats.windowEnd = time(member(window, "end"));
    stats.previousStart = time(member(window, "previous_start"));
    stats.previousEnd = time(member(window, "previous_end"));
    // 8.
    stats.recordedEvents = count(overview, "recorded_events");
    stats.previousRecordedEvents = count(overview, "previous_recorded_events");
    stats.averagePerDay = number(member(overview, "average_per_day"));
    stats.lastEventAt = optionalTime(member(overview, "last_event_at"));
    // The one signed number of the reply: fewer events than in the previous period give a negative
    // change.
    stats.changePercent = optionalNumber(member(overview, "change_percent"), true);
    stats.affectedAssets = count(overview, "affected_assets");
    // 9.
    stats.daily = days(member(reply, "daily"));
    stats.previousDaily = days(member(reply, "previous_daily"));
    // The 7 here is only an upper limit; step 18 demands exactly seven different days.
    // "day_occurrences" is checked but not kept.
    for (const Json& entry : list(member(reply, "weekdays"), 7)) {
        const Json& day = m(&entry);
        NativeStatisticsWeekday weekday;
        weekday.weekday = count(day, "weekday", 6);
        weekday.count = count(day, "count");
        count(day, "day_occurrences", 92);
        weekday.equivalentDays = number(member(day, "equivalent_days"));
        weekday.averagePerDay = optionalNumber(member(day, "average_per_day"));
        stats.weekdays.append(weekday);
    }
    for (const Json& entry : list(member(reply, "hours"), 24)) {
        const Json& hour = m(&entry);
        stats.hours.append({count(hour, "hour", 23), count(hour, "count")});
    }
    // 168 is 7 weekdays times 24 hours, one cell for each pair.
    for (const Json& entry : list(member(reply, "heatmap"), 168)) {
        const Json& cell = m(&entry);
        stats.heatmap.append({count(cell, "weekday", 6), count(cell, "hour", 23), count(cell, "count")});
    }
    // 10.
    stats.repeatGroups = count(repeats, "groups");
    stats.repeatEvents = count(repeats, "repeat_events");
    stats.largestGroup = count(repeats, "largest_group");
    stats.gapMinutes = count(repeats, "gap_minutes", 1440);
    stats.intervalCount = count(repeats, "interval_count");
    stats.medianGapSeconds = optionalNumber(member(repeats, "median_gap_seconds"));
    stats.shortestGapSeconds = optionalNumber(member(repeats, "shortest_gap_seconds"));
    // 11.
    for (auto it = labels.begin(); it != labels.end(); ++it) {
        // The member name is wrapped as a JSON value so that it goes through the same time reader
        // as the other times. Two names for the same instant leave one label, the one read last.
        const Json key(it.key());
        stats.timeLabels.insert(time(&key), s(&it.value(), 120));
    }
    // 12.
    for (const Json& entry : list(member(repeats, "top_groups"), 50)) {
        const Json& group = m(&entry);
        NativeStatisticsRepeatGroup read;
        read.start = time(member(group, "start"));
        read.end = time(member(group, "end"));
        // Assigns only the inherited part, the asset's id, name and count; the start and end read
        // above stay untouched.
        static_cast<NativeStatisticsAsset&>(read) = asset(group);
        stats.topRepeatGroups.append(read);
    }
    for (const Json& entry : list(member(repeats, "assets"), 50))
        stats.assets.append(asset(m(&entry)));
    // 13.
    stats.currentEngagement = counters(member(engagement, "current"));
    // 14.
    stats.trackingStartedAt = optionalTime(member(history, "tracking_started_at"));
    stats.eligibleEvents = count(history, "eligible_events");
    stats.historicalNotRecorded = count(history, "historical_not_recorded");
    stats.firstRead = responseTimes(member(history, "first_read"));
    stats.firstAcknowledgement = responseTimes(member(history, "first_ack"));
    // 15.
    for (const char* channel : deliveryChannels)
        stats.delivery.insert(QString::fromLatin1(channel), counters(member(delivery, channel)));
    // 16.
    for (const Json& entry : list(member(timeline, "items"), 100)) {
        // The same object supplies both the inbox item and the two extra times beside it.
        const Json& item = m(&entry);
        NativeStatisticsTimelineItem read;
        read.event = NativeInboxItem::fromJson(item);
        read.recordedAt = time(member(item, "recorded_at"));
        read.submittedAt = optionalTime(member(item, "submitted_at"));
        stats.timeline.append(std::move(read));
    }
    stats.timelineNextBefore = optionalId(member(timeline, "next_before"));
    stats.timelineLimit = count(timeline, "limit", 100);
    // 17.
    for (const Json& entry : list(member(reply, "notices"), 20))
        stats.notices.append(s(&entry, 1000));

    // 18. Sums in 64 bits, so that counts near the 31-bit limit cannot wrap into agreement.
    const qint64 recorded = stats.recordedEvents;
    // This is 7,862,400,000 milliseconds, more than 32 bits hold, so the multiplication has to
    // start in qint64.
    constexpr qint64 maxWindowMs = qint64(91) * 24 * 60 * 60 * 1000;
    const auto dayCount = [](const NativeStatisticsDay& day) { return qint64(day.count); };
    // The previous period must end no later than the window starts. The fixed sizes with distinct
    // keys mean that every weekday, hour and cell occurs exactly once; a cell's key is weekday *
    // 24 + hour, so weekday 1 at hour 5 gives 29, shared by no other pair. Each breakdown must add
    // up to the same total: with 3 recorded events, hours adding up to 2 refuse the whole reply. A
    // continuation id must be that of the last timeline item, so an empty timeline cannot have
    // one.
    const bool consistent =
        stats.windowEnd > stats.windowStart && stats.windowStart.msecsTo(stats.windowEnd) <= maxWindowMs
        && stats.previousEnd > stats.previousStart && stats.previousEnd <= stats.windowStart
        && stats.timelineLimit >= 1 && stats.timelineLimit >= stats.timeline.size()
        && distinct(stats.timeline, [](const NativeStatisticsTimelineItem& item) { return item.event.id; })
        && distinct(stats.daily, [](const NativeStatisticsDay& day) { return day.date; })
        && stats.weekdays.size() == 7
        && distinct(stats.weekdays, [](const NativeStatisticsWeekday& day) { return day.weekday; })
        && stats.hours.size() == 24 && distinct(stats.hours, [](const NativeStatisticsHour& hour) { return hour.hour; })
        && stats.heatmap.size() == 168
        && distinct(stats.heatmap, [](const NativeStatisticsCell& cell) { return cell.weekday * 24 + cell.hour; })
        && recorded == sumOf(stats.daily, dayCount)
        && recorded == sumOf(stats.hours, [](const NativeStatisticsHour& hour) { return qint64(hour.count); })
        && recorded == sumOf(stats.weekdays, [](const NativeStatisticsWeekday& day) { return qint64(day.count); })
        && recorded == sumOf(stats.heatmap, [](const NativeStatisticsCell& cell) { return qint64(cell.count); })
        && stats.previousRecordedEvents == sumOf(stats.previousDaily, dayCount)
        && (!stats.timelineNextBefore
            || (!stats.timeline.isEmpty() && *stats.timelineNextBefore == stats.timeline.last().event.id));
    if (!consistent)
        refuse(inconsistent);
    // 19.
    time(member(selection, "as_of"));
    // Optional and not stored separately; it is read only to refuse a malformed date in the
    // selection that is kept.
    if (const Json* today = member(selection, "today"))
        date(today);
    // 20.
    static const std::array engagementKeys{QStringLiteral("read"), QStringLiteral("acknowledged"),
                                           QStringLiteral("snoozed"), QStringLiteral("unread")};
    // The four named counters must be present, even when 0. The upper limit applies to every
    // counter, including names that are not listed here.
    const bool engagementFits = std::all_of(engagementKeys.begin(), engagementKeys.end(),
                                            [&](const QString& key) { return stats.currentEngagement.contains(key); })
        && std::all_of(stats.currentEngagement.begin(), stats.currentEngagement.end(),
                       [&](const NativeStatisticsCounters::Entry& entry) { return entry.second <= recorded; });
    // A last event exists exactly when something was recorded. The window is half open: an event
    // at windowStart belongs to it, one at windowEnd does not. Responses may not outnumber the
    // eligible events, nor affected assets the recorded ones.
    const bool covered =
        engagementFits && stats.eligibleEvents >= stats.firstRead.respondedEvents
        && stats.eligibleEvents >= stats.firstAcknowledgement.respondedEvents && recorded >= stats.affectedAssets
        && (recorded == 0) == !stats.lastEventAt
        && (!stats.lastEventAt || (*stats.lastEventAt >= stats.windowStart && *stats.lastEventAt < stats.windowEnd));
    if (!covered)
        refuse(inconsistentCoverage);
    return stats;
}

void NativeNotificationStatistics::verify(const NativeNotificationStatisticsAction& action,
                                          const NativeStatisticsQuery& query) const
{
    // Empty for a member that is missing or not text, which then differs from any text the query
    // holds and so fails the comparison.
    const auto textOf = [this](const char* name) -> std::optional<QString> {
        const Json* value = member(selection, name);
        return value ? jsonString(*value) : std::nullopt;
    };
    const auto fail = [] { refuse(scopeChanged); };
    // 1.
    if (context.eventId != action.eventId || context.notificationId != action.notificationId
        || context.assetId != action.assetId || context.clientId != action.clientId)
        fail();
    // 2.
    const Json* selectedClient = member(selection, "client_id");
    // For "all" the reply must carry an explicit null; a missing "client_id" does not count as a
    // match.
    const bool clientMatches = query.clientId == u"all" ? selectedClient && selectedClient->is_null()
                                                        : textOf("client_id") == query.clientId;
    // The gap is compared in two places, the echoed selection and the "gap_minutes" read from the
    // repeats, so groups computed with another gap are noticed.
    const Json* gap = member(selection, "repeat_gap_minutes");
    if (textOf("scope") != query.scope || textOf("range") != query.range || textOf("clock") != query.clock
        || !clientMatches || !gap || !gap->is_number_integer() || jsonInt64(*gap) != query.repeatGapMinutes
        || gapMinutes != query.repeatGapMinutes)
        fail();
    // 3.
    if (query.timeZone && textOf("timezone") != query.timeZone)
        fail();
    // 4.
    if (query.range == u"custom" && (textOf("from") != query.from || textOf("to") != query.to))
        fail();
    // 5.
    if (timelineLimit != 20)
        fail();
    // 6.
    if (query.asOf && asOf() != query.asOf->toUTC())
        fail();
    // 7.
    if (query.scope == u"asset") {
        // Takes the base type, so it serves both the assets and the repeat groups derived from it.
        // Timeline items carry the asset in their event and need their own test. Empty lists pass.
        const auto ofAsset = [&](const NativeStatisticsAsset& entry) { return entry.assetId == action.assetId; };
        if (!std::all_of(assets.begin(), assets.end(), ofAsset)
            || !std::all_of(topRepeatGroups.begin(), topRepeatGroups.end(), ofAsset)
            || !std::all_of(timeline.begin(), timeline.end(), [&](const NativeStatisticsTimelineItem& item) {
                   return item.event.assetId == action.assetId;
               }))
            fail();
    }
    // 8.
    if (query.clientId != u"all"
        && !std::all_of(timeline.begin(), timeline.end(),
                        [&](const NativeStatisticsTimelineItem& item) { return item.event.clientId == query.clientId; }))
        fail();
    // 9.
    if (query.timelineBefore) {
        // Compared as numbers, because as text "9" would sort after "10". The limit is exclusive:
        // when the timeline is continued below 500, item 499 fits, and 500 itself, already shown
        // in the previous part, is refused.
        const qint64 before = query.timelineBefore->toLongLong();
        if (!std::all_of(timeline.begin(), timeline.end(), [&](const NativeStatisticsTimelineItem& item) {
                return item.event.id.toLongLong() < before;
            }))
            fail();
    }
}

} // namespace vantorel
