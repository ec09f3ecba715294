/*
 * Turns filter choices into a statistics query, runs it as a coroutine and publishes the reply as
 * a sections object and a timeline model. A fresh load raises m_generation, and a reply or failure
 * is applied only if generation, hub client and active flag still match once the await ends.
 * Earlier timeline pages run under the current generation and are merged by event id. Filter
 * changes, new inputs and refresh go through load(), while the custom range first passes through
 * the date picker. When the active flag turns false the page closes for good, raising the
 * generation so that late replies find nothing to apply to.
 */
#include "native_hub/native_notification_statistics_screen.h"

#include "core/clock.h"
#include "core/isolated_text.h"
#include "core/json.h"
#include "live_map/client/live_map_exception.h"
#include "native_hub/native_hub_active_flag.h"
#include "native_hub/native_hub_api.h"
#include "native_hub/native_statistics_sections.h"
#include "navigation/message_bar_host.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "prestart/ui/asset_date_range_picker.h"

#include <QHash>

namespace vantorel {

namespace native_statistics_failure {

// The exception must not be null, since std::rethrow_exception requires one. The result depends on
// the exception's type and status alone, so the text carried by a thrown error is not what the
// user reads. Anything that matches no case, a 500 for example, gets the general sentence and is
// not final.
QString sentence(const std::exception_ptr& error, bool* final)
{
    *final = false;
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapException& failure) {
        // Sign-in trouble, 403, 404 and 405 are final, which makes applyFailure() drop the loaded
        // content. A 400 has its own sentence but is not final, so a refused range leaves the page
        // ready for another choice.
        const std::optional<int> status = failure.statusCode();
        *final = failure.needsSignIn() || status == 403 || status == 404 || status == 405;
        // Tested before needsSignIn(), so a 404 or 405 reads as unavailable whatever the sign-in
        // state says.
        if (status == 404 || status == 405)
            return unavailable.toString();
        if (failure.needsSignIn())
            return signInChanged.toString();
        if (status == 403)
            return notPermitted.toString();
        if (status == 400)
            return rangeRefused.toString();
    } catch (...) {
    }
    return couldNotLoad.toString();
}

} // namespace native_statistics_failure

namespace {

using native_statistics_text::stamp;

// These keys travel out through choices() and come back through choose(), so both sides must use
// the same strings.
const QString scopeKey = QStringLiteral("stats-scope");
const QString rangeKey = QStringLiteral("stats-range");
const QString clockKey = QStringLiteral("stats-clock");
const QString repeatGapKey = QStringLiteral("stats-repeat-gap");

// `value` is what choose() accepts and, apart from "custom", what is stored right away; `text` is
// only for display. Values are read as Latin-1 and texts as UTF-8, so a value must stay within
// Latin-1.
struct Entry
{
    const char* value;
    const char* text;
};

constexpr Entry scopeEntries[] = {{"asset", "This asset"}, {"all", "All permitted assets"}};
constexpr Entry rangeEntries[] = {{"24h", "Last 24 hours"},
                                  {"7d", "Last 7 days"},
                                  {"30d", "Last 30 days"},
                                  {"90d", "Last 90 days"},
                                  {"custom", "Custom dates"}};
constexpr Entry clockEntries[] = {
    {"occurrence", "Occurrence time"}, {"recorded", "Recorded time"}, {"submitted", "Provider accepted"}};
// Values must be plain integers: choose() converts them with toInt(), and choices() turns the
// number back into text to mark the current entry, so "030" would be accepted but never shown as
// current.
constexpr Entry repeatGapEntries[] = {{"15", "15 minutes"}, {"30", "30 minutes"}, {"60", "60 minutes"}};

template <std::size_t N>
bool offers(const Entry (&entries)[N], const QString& value)
{
    for (const Entry& entry : entries)
        if (value == QLatin1String(entry.value))
            return true;
    return false;
}

// `customText` replaces the label of the "custom" entry alone; when empty, the table's own text
// stays.
template <std::size_t N>
QVariantList entryList(const Entry (&entries)[N], const QString& customText = {})
{
    QVariantList list;
    for (const Entry& entry : entries) {
        const QString value = QString::fromLatin1(entry.value);
        const QString text =
            value == QLatin1String("custom") && !customText.isEmpty() ? customText : QString::fromUtf8(entry.text);
        list.append(QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("text"), text}});
    }
    return list;
}

QVariantMap choice(const QString& key, const QString& label, const QString& value, const QVariantList& entries)
{
    return {{QStringLiteral("key"), key},
            {QStringLiteral("label"), label},
            {QStringLiteral("value"), value},
            {QStringLiteral("entries"), entries}};
}

// Gives an invalid QDate for missing or unparsable text, so callers test isValid() before using
// it.
QDate calendarDay(const std::optional<QString>& text)
{
    return text ? QDate::fromString(*text, QStringLiteral("yyyy-MM-dd")) : QDate();
}

std::optional<QString> selectionText(const Json& selection, const char* name)
{
    const Json* value = jsonMember(selection, name);
    return value ? jsonString(*value) : std::nullopt;
}

} // namespace

NativeNotificationStatisticsScreen::NativeNotificationStatisticsScreen(Clock& clock, Inputs inputs,
                                                                       MessageBarHost* messages, QObject* parent)
    : QObject(parent)
    , m_time(clock)
    , m_inputs(std::move(inputs))
    , m_messages(messages)
    , m_picker(new AssetDateRangePicker(this))
    , m_timelineModel(new NativeStatisticsTimelineModel(this))
{
    // The coroutine runs at once up to its first suspension, so m_loading is already set when the
    // constructor returns. With an inactive or missing flag, load() returns without sending
    // anything.
    subscribe(m_inputs.active);
    load(QPointer(this), false);
}

NativeNotificationStatisticsScreen::~NativeNotificationStatisticsScreen()
{
    // QPointers to the page are cleared only in the QObject destructor, after this body. The
    // raised generation and the cut connection keep anything arriving before then from matching or
    // reaching members being destroyed.
    ++m_generation;
    disconnect(m_activeConnection);
}

void NativeNotificationStatisticsScreen::subscribe(NativeHubActiveFlag* flag)
{
    // On the first call the connection is still default-constructed, and disconnecting it does
    // nothing.
    disconnect(m_activeConnection);
    if (flag)
        m_activeConnection = connect(flag, &NativeHubActiveFlag::valueChanged, this,
                                     &NativeNotificationStatisticsScreen::activeFlagChanged);
}

bool NativeNotificationStatisticsScreen::isActive() const
{
    // A destroyed flag counts as inactive because the QPointer turns null. That sends no
    // valueChanged, so setInputs() and setRoute() check for it themselves.
    return m_inputs.active && m_inputs.active->value();
}

void NativeNotificationStatisticsScreen::setInputs(Inputs inputs)
{
    const Inputs previous = std::exchange(m_inputs, std::move(inputs));
    if (previous.active != m_inputs.active)
        subscribe(m_inputs.active);
    emit inputsChanged();
    if (!isActive()) {
        activeFlagChanged();
        return;
    }
    // A new label or flag object alone keeps the loaded content and the choices; it takes another
    // hub client, event or client id to start over.
    if (previous.api == m_inputs.api && previous.statisticsAction.eventId == m_inputs.statisticsAction.eventId
        && previous.clientId == m_inputs.clientId)
        return;
    // Another alert or client: the choices start over, all but the repeat gap.
    m_scope = QStringLiteral("asset");
    m_range = QStringLiteral("30d");
    m_clock = QStringLiteral("occurrence");
    m_today.reset();
    m_to.reset();
    m_from.reset();
    // Unpinned so that the first reply for the new inputs names the zone again.
    m_timezone.reset();
    emit selectionChanged();
    load(QPointer(this), false);
}

void NativeNotificationStatisticsScreen::setRoute(Route* route)
{
    m_route = route;
    if (!isActive())
        activeFlagChanged();
}

void NativeNotificationStatisticsScreen::activeFlagChanged()
{
    // m_closed makes closing one-way: a flag that turns true again does not reopen the page, and a
    // second call does nothing.
    if (isActive() || m_closed)
        return;
    m_closed = true;
    // Drops the reply of a running load and makes an open picker and the existing timeline buttons
    // stale.
    ++m_generation;
    emit activeChanged();
    // Closed after the frame in which the flag turned, so the opener's own change lands first.
    const auto close = [self = QPointer(this)] {
        if (!self)
            return;
        if (self->m_picker->isOpen())
            self->m_picker->dismiss();
        // m_route is read when the close runs, not when it was scheduled, so a route set in
        // between is still found. The indexOf() test skips a route that has already left the
        // stack.
        if (Route* route = self->m_route; route && route->stack() && route->stack()->indexOf(route) >= 0)
            route->stack()->remove(route);
    };
    if (m_route && m_route->stack())
        m_route->stack()->afterNextFrame(this, close);
    else
        QMetaObject::invokeMethod(this, close, Qt::QueuedConnection);
}

QAbstractItemModel* NativeNotificationStatisticsScreen::timeline() const
{
    return m_timelineModel;
}

NativeStatisticsQuery NativeNotificationStatisticsScreen::query(const std::optional<QString>& before) const
{
    NativeStatisticsQuery query;
    query.scope = m_scope;
    query.clientId = m_inputs.clientId;
    query.range = m_range;
    query.clock = m_clock;
    query.repeatGapMinutes = m_repeatGapMinutes;
    // None until a reply names it, so the first request lets the platform use the profile's zone.
    query.timeZone = m_timezone;
    // The dates go out with the custom range alone; for the presets the query carries just the
    // range value.
    if (m_range == QLatin1String("custom")) {
        query.from = m_from;
        query.to = m_to;
    }
    query.timelineLimit = timelineLimit;
    query.timelineBefore = before;
    // Every page of earlier events is read against the moment of the first.
    if (before && m_statistics)
        query.asOf = m_statistics->asOf();
    return query;
}

QVariantList NativeNotificationStatisticsScreen::choices() const
{
    // Until both dates are set the entry keeps its "Custom dates" text.
    const QString customText =
        m_range == QLatin1String("custom") && m_from && m_to ? *m_from + QStringLiteral(" – ") + *m_to : QString();
    return {
        choice(scopeKey, QStringLiteral("Assets"), m_scope, entryList(scopeEntries)),
        choice(rangeKey, QStringLiteral("Date range"), m_range, entryList(rangeEntries, customText)),
        choice(clockKey, QStringLiteral("Group events by"), m_clock, entryList(clockEntries)),
        choice(repeatGapKey, QStringLiteral("Repeat gap"), QString::number(m_repeatGapMinutes),
               entryList(repeatGapEntries)),
    };
}

QString NativeNotificationStatisticsScreen::timezoneLine() const
{
    return QStringLiteral("Charts and labelled times use ")
        + (m_timezone ? isolatedText(*m_timezone) : QStringLiteral("your profile timezone"))
        + QStringLiteral(". Any fallback timestamp is explicitly marked UTC.");
}

QString NativeNotificationStatisticsScreen::clockNote() const
{
    if (m_clock == QLatin1String("recorded"))
        return QStringLiteral(
            "Recorded time is when Vantorel stored the event. It is not proof of sending or delivery.");
    if (m_clock == QLatin1String("submitted"))
        return QStringLiteral(
            "Provider accepted uses confirmed acceptance timestamps only. It does not prove device delivery.");
    return QString();
}

QString NativeNotificationStatisticsScreen::moreText() const
{
    return m_loadingMore ? QStringLiteral("Loading…") : QStringLiteral("Load earlier events");
}

// An unknown key, or a value its table does not offer, changes nothing: a repeat gap of "45"
// matches no branch and returns without a load.
void NativeNotificationStatisticsScreen::choose(const QString& key, const QString& value)
{
    if (!isActive() || m_closed)
        return;
    if (key == scopeKey && offers(scopeEntries, value)) {
        m_scope = value;
    } else if (key == clockKey && offers(clockEntries, value)) {
        m_clock = value;
    } else if (key == repeatGapKey && offers(repeatGapEntries, value)) {
        m_repeatGapMinutes = value.toInt();
    } else if (key == rangeKey && offers(rangeEntries, value)) {
        // Returns early because rangeChanged() emits and loads by itself, or for "custom" waits
        // for the picker.
        rangeChanged(value);
        return;
    } else {
        return;
    }
    emit selectionChanged();
    load(QPointer(this), false);
}

void NativeNotificationStatisticsScreen::rangeChanged(const QString& range)
{
    // m_range stays as it was until the picker delivers both dates, so cancelling leaves the old
    // range in force.
    if (range == QLatin1String("custom")) {
        openRangePicker();
        return;
    }
    m_range = range;
    m_from.reset();
    m_to.reset();
    emit selectionChanged();
    load(QPointer(this), false);
}

// Prefers the "today" named by the last fresh reply, which may differ from this machine's date;
// the local clock serves when there is none or it does not parse.
QDate NativeNotificationStatisticsScreen::endDate() const
{
    const QDate today = calendarDay(m_today);
    return today.isValid() ? today : m_time.now().toLocalTime().date();
}

void NativeNotificationStatisticsScreen::openRangePicker()
{
    const int generation = m_generation;
    const NativeHubApi* const api = m_inputs.api;
    const QDate last = endDate();
    const QDate from = calendarDay(m_from);
    const QDate to = calendarDay(m_to);
    AssetDateRangePicker::Options options;
    options.first = QDate(1970, 1, 1);
    options.last = last;
    // Both ends count, so 29 days back from the last day gives 30 days, the length of the default
    // range.
    options.start = from.isValid() ? from : last.addDays(-29);
    options.end = to.isValid() ? to : last;
    options.helpText = QStringLiteral("Up to 90 days · ")
        + (m_timezone ? isolatedText(*m_timezone) : QStringLiteral("profile timezone"));
    const QPointer self(this);
    AssetDateRangePicker::Choice choice;
    choice.maxDays = maxDays;
    // A fresh load begun while the picker is open changes the generation and makes the pick stale.
    // Loading earlier events does not, as it keeps the generation.
    choice.stale = [self, generation, api] {
        return !self || !self->isActive() || self->m_closed || self->m_generation != generation
            || self->m_inputs.api != api;
    };
    // Range and both dates are set before the signal, so choices() and query() never see a custom
    // range with one end missing.
    choice.take = [self](QDate start, QDate end) {
        const auto day = [](QDate date) { return date.toString(QStringLiteral("yyyy-MM-dd")); };
        self->m_range = QStringLiteral("custom");
        self->m_from = day(start);
        self->m_to = day(end);
        emit self->selectionChanged();
        load(self, false);
    };
    choice.tooLong = [self] {
        if (self->m_messages)
            self->m_messages->show(native_statistics_failure::tooManyDays.toString());
    };
    m_picker->open(options, std::move(choice));
}

// Ignored while a main load runs, but it does supersede a running load of earlier events.
void NativeNotificationStatisticsScreen::refresh()
{
    if (!m_loading)
        load(QPointer(this), false);
}

void NativeNotificationStatisticsScreen::loadMore()
{
    load(QPointer(this), true);
}

bool NativeNotificationStatisticsScreen::appliesTo(int generation, const NativeHubApi* api) const
{
    return isActive() && m_generation == generation && m_inputs.api == api;
}

// Leaves the timeline model untouched, so callers follow with rebuildTimeline(). The pointer is
// nulled before the signal, and deleteLater() keeps the old sections object alive while the
// handlers run.
void NativeNotificationStatisticsScreen::clearLoaded()
{
    m_statistics.reset();
    m_cursor.reset();
    m_timeline.clear();
    m_timeLabels.clear();
    if (m_sections) {
        m_sections->deleteLater();
        m_sections = nullptr;
        emit sectionsChanged();
    }
}

// Static, with a guarded pointer passed by value, because the coroutine can outlive the page.
QCoro::Task<> NativeNotificationStatisticsScreen::load(QPointer<NativeNotificationStatisticsScreen> self, bool more)
{
    if (!self || !self->isActive() || self->m_closed)
        co_return;
    // Earlier events wait for nothing else; a fresh load supersedes whatever runs.
    if (more && (self->m_loading || self->m_loadingMore || !self->m_cursor))
        co_return;
    // Example: earlier events load under generation 4, then a new scope starts load 5. When the
    // older reply arrives, 4 no longer equals 5, so its items are dropped and the loading flags of
    // load 5 stay as they are.
    const int generation = more ? self->m_generation : ++self->m_generation;
    NativeHubApi* const api = self->m_inputs.api;
    const std::optional<QString> sent = more ? self->m_cursor : std::nullopt;
    // Query and action are copies held in the coroutine frame, so changed choices or inputs cannot
    // alter a request under way.
    const NativeStatisticsQuery query = self->query(sent);
    const NativeNotificationStatisticsAction action = self->m_inputs.statisticsAction;
    if (more) {
        self->m_loadingMore = true;
        self->m_moreError.reset();
    } else {
        self->m_loading = true;
        self->m_loadingMore = false;
        self->m_moreError.reset();
        self->m_error.reset();
        self->clearLoaded();
        self->m_seenCursors.clear();
        self->rebuildTimeline();
    }
    emit self->loadStateChanged();

    std::optional<NativeNotificationStatistics> reply;
    std::exception_ptr failure;
    try {
        // A missing client takes the same failure path as a failed request.
        if (!api)
            throw LiveMapFormatError(native_statistics_failure::couldNotLoad.toString());
        auto call = api->notificationStatistics(action, query);
        reply = co_await call;
    } catch (...) {
        failure = std::current_exception();
    }
    // The page may have been destroyed during the await, so nothing may touch it before this test.
    if (!self)
        co_return;
    // A next cursor that was already sent would page in circles. The current one is compared
    // separately because it joins m_seenCursors only after its page is accepted. The repeated page
    // is turned into a failure and none of its items are merged.
    if (reply && more && self->appliesTo(generation, api) && reply->timelineNextBefore
        && (self->m_seenCursors.contains(*reply->timelineNextBefore) || reply->timelineNextBefore == sent)) {
        failure = std::make_exception_ptr(LiveMapFormatError(native_statistics_failure::nonadvancing.toString()));
        reply.reset();
    }
    // A superseded or inactive load drops its failure as silently as its reply.
    if (self->appliesTo(generation, api)) {
        if (reply) {
            if (!more) {
                const QString timezone = reply->timezone();
                // The first reply's zone is pinned for every later request.
                if (!self->m_timezone && !timezone.isEmpty())
                    self->m_timezone = timezone;
                self->m_today = selectionText(reply->selection, "today");
                self->m_timeline = reply->timeline;
            } else {
                // An id keeps its first place and takes its latest item.
                QHash<QString, qsizetype> at;
                for (qsizetype i = 0; i < self->m_timeline.size(); ++i)
                    at.insert(self->m_timeline.at(i).event.id, i);
                for (const NativeStatisticsTimelineItem& item : reply->timeline) {
                    if (const auto found = at.constFind(item.event.id); found != at.constEnd()) {
                        self->m_timeline[*found] = item;
                    } else {
                        // The size before the append is the new item's index. Recording it also
                        // catches an id repeated within one page: [A, B] with page [B2, C, C2]
                        // becomes [A, B2, C2].
                        at.insert(item.event.id, self->m_timeline.size());
                        self->m_timeline.append(item);
                    }
                }
            }
            for (auto it = reply->timeLabels.cbegin(); it != reply->timeLabels.cend(); ++it)
                self->m_timeLabels.insert(it.key(), it.value());
            if (sent)
                self->m_seenCursors.insert(*sent);
            // An absent cursor marks the last page and turns canLoadMore() false.
            self->m_cursor = reply->timelineNextBefore;
            if (!more) {
                // The move comes last because timeline, labels and cursor are read from the reply
                // first.
                self->m_statistics = std::move(reply);
                self->m_sections =
                    new NativeStatisticsSections(*self->m_statistics, self->m_scope, self->m_clock, self);
                emit self->sectionsChanged();
                emit self->selectionChanged();
            }
            // Runs for earlier pages too, so the sections also receive the labels those pages
            // brought.
            if (self->m_sections)
                self->m_sections->setTimeLabels(self->m_timeLabels);
            self->rebuildTimeline();
        } else if (failure) {
            self->applyFailure(failure, more);
        }
    }
    // Does not ask isActive(), so the flags still clear when the flag object was destroyed and the
    // reply was not applied.
    if (self->m_generation == generation && self->m_inputs.api == api) {
        self->m_loading = false;
        self->m_loadingMore = false;
    }
    emit self->loadStateChanged();
}

void NativeNotificationStatisticsScreen::applyFailure(const std::exception_ptr& error, bool more)
{
    bool final = false;
    const QString sentence = native_statistics_failure::sentence(error, &final);
    // A 403 on an earlier page therefore empties the whole page and shows in the main error, since
    // the cursor that offered more is gone as well.
    if (final) {
        // What was loaded no longer holds, for earlier events too.
        clearLoaded();
        m_error = sentence;
        m_moreError.reset();
        rebuildTimeline();
    } else if (more) {
        m_moreError = sentence;
    } else {
        m_error = sentence;
    }
}

// Must run after m_timeLabels is updated, because the time lines are built from it. Rows are
// rebuilt in full, so items loaded before pick up labels from later pages.
void NativeNotificationStatisticsScreen::rebuildTimeline()
{
    const auto labelled = [this](const QDateTime& instant) { return isolatedText(stamp(instant, m_timeLabels)); };
    QList<NativeStatisticsTimelineRow> rows;
    rows.reserve(m_timeline.size());
    for (const NativeStatisticsTimelineItem& item : m_timeline) {
        NativeStatisticsTimelineRow row;
        row.itemId = item.event.id;
        row.assetName = item.event.assetName;
        row.occurredLine = QStringLiteral("Occurred: ") + labelled(item.event.occurredAt);
        row.recordedLine = QStringLiteral("Recorded: ") + labelled(item.recordedAt);
        if (item.submittedAt)
            row.acceptedLine = QStringLiteral("Provider accepted: ") + labelled(*item.submittedAt);
        row.body = item.event.body;
        // `index` is the position among all of the item's actions, not among the buttons: for the
        // kinds other, map, other, history the buttons carry 1 and 3.
        for (int i = 0; i < item.event.actions.size(); ++i) {
            const QString& kind = item.event.actions.at(i).kind;
            if (kind == QLatin1String("map"))
                row.buttons.append(QVariantMap{{QStringLiteral("index"), i},
                                               {QStringLiteral("kind"), kind},
                                               {QStringLiteral("label"), QStringLiteral("Locate")},
                                               {QStringLiteral("icon"), QStringLiteral("location_on")}});
            else if (kind == QLatin1String("history"))
                row.buttons.append(QVariantMap{{QStringLiteral("index"), i},
                                               {QStringLiteral("kind"), kind},
                                               {QStringLiteral("label"), QStringLiteral("History")},
                                               {QStringLiteral("icon"), QStringLiteral("history")}});
        }
        row.generation = m_generation;
        rows.append(std::move(row));
    }
    m_timelineModel->setRows(rows);
}

void NativeNotificationStatisticsScreen::openTimelineAction(const QString& itemId, int actionIndex, int rowGeneration)
{
    // A row made before the latest fresh load carries an older generation, so a late click on it
    // does nothing.
    if (!isActive() || m_closed || rowGeneration != m_generation || !m_route)
        return;
    RouteStack* stack = m_route->stack();
    // Not while another route covers the page.
    if (!stack || stack->top() != m_route)
        return;
    for (const NativeStatisticsTimelineItem& item : m_timeline) {
        if (item.event.id != itemId)
            continue;
        // Checked again because an earlier page can replace an item without changing the
        // generation, leaving a button's index beyond the new actions.
        if (actionIndex < 0 || actionIndex >= item.event.actions.size())
            return;
        const NativeHubAction& action = item.event.actions.at(actionIndex);
        if (action.kind != QLatin1String("map") && action.kind != QLatin1String("history"))
            return;
        // The result copies the action, name and time out of m_timeline before the route is
        // popped.
        m_route->pop(
            QVariant::fromValue(NativeStatisticsNavigation{action, item.event.assetName, item.event.occurredAt}));
        return;
    }
}

} // namespace vantorel
