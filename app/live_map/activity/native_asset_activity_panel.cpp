/*
 * Holds the state behind an asset's activity tab and turns it into rows, filter pills and
 * captions. Changes of asset, dates or visibility lead to `load`, which opens a new generation and
 * starts `run`; the feed then goes through `showFeed`, which announces it, starts the address
 * lookups and sets the timer for pending trips. A coroutine checks its generation after a wait,
 * because the tab may have been reloaded, hidden or destroyed by then. Address lookups have a
 * generation of their own, so the filter can restart them without a reload.
 */
#include "live_map/activity/native_asset_activity_panel.h"

#include "core/clock.h"
#include "core/isolated_text.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_exception.h"

#include <QLocale>

#include <QSet>
#include <QVariantMap>

#include <array>
#include <cmath>

namespace vantorel {

namespace {

/// Nothing throws it: a follow-up's failure that is no platform answer has one sentence.
struct NoOwnSentence : std::exception
{
};

QDateTime localTime(HistoryTimeUs time)
{
    // History times are in microseconds and Qt takes milliseconds: 1,500,000 becomes 1,500.
    return QDateTime::fromMSecsSinceEpoch(time / 1000, Qt::LocalTime);
}

QString clockText(HistoryTimeUs time)
{
    return localTime(time).toString(QStringLiteral("HH:mm"));
}

} // namespace

QColor assetActivityItemColour(const AssetActivityItem& item)
{
    switch (item.kind) {
    case AssetActivityKind::trip:
        return QColor(0x007EA3);
    case AssetActivityKind::stop:
        return QColor(0x6B7785);
    case AssetActivityKind::refuel:
        return QColor(0xB9770E);
    case AssetActivityKind::prestart: {
        // Lower case lets the words match in any spelling. "fail" and "breach" are tested before
        // "pass", so a status with both reads as failed; a missing status matches none and gets
        // the neutral colour.
        const QString status = item.status.value_or(QString()).toLower();
        if (status.contains(u"fail") || status.contains(u"breach"))
            return QColor(0xC0392B);
        if (status.contains(u"pass"))
            return QColor(0x1E8449);
        return QColor(0x4F57CF);
    }
    case AssetActivityKind::defect:
        return QColor(0xC0392B);
    case AssetActivityKind::workorder:
        return QColor(0xD9622B);
    case AssetActivityKind::service:
        return QColor(0x138A8A);
    case AssetActivityKind::driverid:
        return QColor(0x4F57CF);
    case AssetActivityKind::alert:
        return QColor(0xC0392B);
    }
    // Reached only by a value outside the enum. Without a default label, compilers can warn when a
    // new kind has no case.
    return QColor(0x4F57CF);
}

QString assetActivityKindIcon(AssetActivityKind kind)
{
    switch (kind) {
    case AssetActivityKind::trip:
        return QStringLiteral("route");
    case AssetActivityKind::stop:
        return QStringLiteral("local_parking");
    case AssetActivityKind::refuel:
        return QStringLiteral("local_gas_station");
    case AssetActivityKind::prestart:
        return QStringLiteral("fact_check");
    case AssetActivityKind::defect:
        return QStringLiteral("report_problem");
    case AssetActivityKind::workorder:
        return QStringLiteral("build");
    case AssetActivityKind::service:
        return QStringLiteral("event_available");
    case AssetActivityKind::driverid:
        return QStringLiteral("badge");
    case AssetActivityKind::alert:
        return QStringLiteral("notifications");
    }
    return QString();
}

// The two-argument `arg` fills both markers in one pass, so a station name that contains "%2"
// stays as it is.
QString assetActivityStationLine(const AssetActivityStation& station)
{
    // std::round takes halves away from zero.
    return QStringLiteral("Nearby service station: %1 · %2 m away")
        .arg(isolatedText(station.name), QString::number(qint64(std::round(station.distanceMetres))));
}

NativeAssetActivityPanelState::NativeAssetActivityPanelState(Clock& clock, NativeAssetActivityPanelCallbacks callbacks,
                                                             QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_callbacks(std::move(callbacks))
    , m_picker(new AssetDateRangePicker(this))
    , m_tripPoll(clock.createTimer(this))
    , m_embedded({asset_activity_text::accountChanged, asset_activity_text::accountUnverified})
{
    // Each change reaches the list's view as the rows it touched.
    connect(this, &NativeAssetActivityPanelState::changed, this, [this] {
        // Built from `rows()`, so the model follows the filter and is emptied when no feed shows.
        QList<AssetActivityRow> entries;
        for (const QVariant& row : rows()) {
            QVariantMap entry = row.toMap();
            // Braced initialisers are evaluated from left to right, so the id is read before the
            // map is moved away.
            entries.append({entry.value(QStringLiteral("id")).toString(), std::move(entry)});
        }
        m_rowModel.setRows(entries);
    });
    // Fires once per start. `showFeed` sets it again only after an answer has arrived, so a slow
    // follow-up is not overlapped by the next.
    m_tripPoll->setSingleShot(true);
    connect(m_tripPoll, &Timer::timeout, this, [this] {
        // A QCoro coroutine runs on after its Task object is destroyed, so the result can be
        // dropped here and at the other starts.
        auto polling = pollTrips(m_load.generation());
        Q_UNUSED(polling);
    });
}

NativeAssetActivityPanelState::~NativeAssetActivityPanelState()
{
    clearLocations();
}

void NativeAssetActivityPanelState::setInputs(LiveMapApi* api, const LiveMapAsset& asset,
                                              std::optional<QString> websiteUserId)
{
    // A newer record of the same asset is what the next load reads.
    if (!PanelInputs::update(m_inputs, api, asset, std::move(websiteUserId)))
        return;
    // The old asset's list must not stay under the new one. The dates and the kind filter are
    // kept.
    invalidate();
    m_showAddresses = false;
    emit changed();
    // A hidden tab loads when it comes to the front.
    if (m_load.active())
        load(false);
}

void NativeAssetActivityPanelState::setActive(bool active)
{
    if (!m_load.setActive(active))
        return;
    if (!active) {
        // Outside embedded mode a hidden tab keeps nothing and loads anew on its return.
        if (!m_embedded.embedded()) {
            invalidate();
            emit changed();
            return;
        }
        // Paused: what runs is dropped; the list, its session and the addresses found stay out
        // of sight until the session is read again.
        m_tripPoll->stop();
        // Destroying the client clears its `alive` flag, so a fetch still waiting ends at its next
        // check.
        m_api.reset();
        m_load.drop();
        m_pickError.clear();
        m_embedded.pause();
        // Lookups under way no longer count as current, even if they still return.
        ++m_locationGeneration;
        m_locationRepository.reset();
        // Unfinished entries go, so that `syncLocations` starts them again later; finished ones
        // keep their addresses.
        for (auto it = m_locationStates.begin(); it != m_locationStates.end();)
            it = it.value()->resolved ? std::next(it) : m_locationStates.erase(it);
        emit changed();
        return;
    }
    // Without a kept feed, a pinned session or a living client there is nothing to confirm, and
    // the plain load below runs.
    if (m_embedded.resumable(m_feed.has_value()) && m_inputs && m_inputs->api) {
        m_load.drop();
        // The kept answer shows again at once; the quiet reload keeps it while it runs.
        auto resuming = m_embedded.resume(m_inputs->api, m_load.staleCheck(m_load.generation()),
                                          {[this] {
                                               emit changed();
                                               load(true, true);
                                           },
                                           [this](QString sentence) {
                                               // The sentence goes in after `invalidate`, because
                                               // that resets `m_load`.
                                               invalidate();
                                               m_load.fail(std::move(sentence));
                                               emit changed();
                                           },
                                           m_callbacks.onRequestError});
        Q_UNUSED(resuming);
        return;
    }
    // A refresh, so a preset range moves on to the current day.
    load(true);
}

void NativeAssetActivityPanelState::setEmbedded(bool embedded)
{
    if (!m_embedded.setEmbedded(embedded))
        return;
    // Only embedded loads are pinned to a session, so an answer from the other mode cannot be
    // carried over.
    invalidate();
    emit changed();
    if (m_load.active())
        load(true);
}

// Unlike `setActive(false)`, this drops the answer of an embedded tab too. A tab that is neither
// embedded nor active has nothing left to drop.
void NativeAssetActivityPanelState::leaveForeground()
{
    if (!m_embedded.embedded() && !m_load.active())
        return;
    invalidate();
    emit changed();
}

// Drops the answer and all work in progress, but keeps the dates, the preset and the filter. It
// emits nothing: callers emit `changed` themselves, after setting a failure if there is one.
void NativeAssetActivityPanelState::invalidate()
{
    clearLocations();
    m_load.reset();
    m_pickError.clear();
    m_tripPoll->stop();
    m_api.reset();
    m_feed.reset();
    m_embedded.forget();
}

QDate NativeAssetActivityPanelState::todayDate() const
{
    return QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::LocalTime).date();
}

// `days` includes today: on 10 March, 7 goes back six days and starts on 4 March, while 1 covers
// today alone.
AssetHistoryWindow NativeAssetActivityPanelState::recent(int days) const
{
    const QDate today = todayDate();
    return AssetHistoryWindow::range(AssetHistoryWindow::forDay(today.addDays(-(days - 1))).start(),
                                     AssetHistoryWindow::forDay(today).end());
}

void NativeAssetActivityPanelState::preset(int days)
{
    // The two lengths `periodName` has a name for; other values are ignored.
    if (days != 1 && days != 7)
        return;
    m_presetDays = days;
    m_window = recent(days);
    // A new window overtakes a running read and an open choice of dates.
    m_load.drop();
    emit changed();
    load(false);
}

void NativeAssetActivityPanelState::chooseDates()
{
    // Before the first load the picker opens on today.
    const AssetHistoryWindow shown = m_window.value_or(recent(1));
    // Not a new generation: a load or a hidden tab in the meantime overtakes the choice.
    m_picker->open({QDate(2000, 1, 1), todayDate(), shown.start().toLocalTime().date(),
                    shown.end().toLocalTime().date(), QStringLiteral("Choose up to 31 calendar days")},
                   {31, m_load.staleCheck(m_load.generation()),
                    [this](QDate start, QDate end) {
                        // Without a preset, a later refresh keeps the picked dates and does not
                        // move them to today.
                        m_presetDays.reset();
                        m_window = AssetHistoryWindow::range(AssetHistoryWindow::forDay(start).start(),
                                                             AssetHistoryWindow::forDay(end).end());
                        emit changed();
                        load(false);
                    },
                    [this] {
                        // The dates and the list on show stay as they were.
                        m_pickError = asset_activity_text::pickedRangeTooLong.toString();
                        emit changed();
                    }});
}

// Starts a read for the current window. `refresh` moves a preset window to today; `quiet` keeps
// the list on show while the read runs, provided the window has not moved.
void NativeAssetActivityPanelState::load(bool refresh, bool quiet)
{
    if (!m_load.active())
        return;
    // Remembered to tell whether the window moves. A one-day preset loaded on 10 March and
    // refreshed on 11 March gets another window, so the old list is cleared even on a quiet
    // reload.
    const std::optional<AssetHistoryWindow> before = m_window;
    if (!m_window)
        m_window = recent(m_presetDays.value_or(1));
    else if (refresh && m_presetDays)
        m_window = recent(*m_presetDays);
    // Comes after the window is set, so the captions have their dates even without a client.
    if (!m_inputs || !m_inputs->api)
        return;
    // A quiet reload of the same window keeps the list while it runs.
    const bool keep = quiet && m_feed && before && before->start() == m_window->start()
                      && before->end() == m_window->end();
    m_tripPoll->stop();
    const quint64 generation = m_load.start();
    m_pickError.clear();
    // The feed, its addresses and its session belong together and are dropped together.
    if (!keep) {
        clearLocations();
        m_feed.reset();
        m_embedded.dropSession();
    }
    emit changed();
    // The inputs and window are passed by value, so later changes in the panel do not reach a read
    // under way.
    auto running = run(generation, *m_inputs, *m_window, keep);
    Q_UNUSED(running);
}

QCoro::Task<> NativeAssetActivityPanelState::run(quint64 generation, PanelInputs inputs, AssetHistoryWindow window,
                                                 bool quiet)
{
    // Holds what it needs in the coroutine's frame. It must be asked after each wait before a
    // member is used, since `this` may be gone.
    const std::function<bool()> stale = m_load.staleCheck(generation);
    std::exception_ptr failure;
    try {
        QPointer<LiveMapApi> api = inputs.api;
        auto pinning = m_embedded.pin(api, quiet, stale);
        const std::optional<QString> pinned = co_await pinning;
        if (stale())
            co_return;
        LiveMapApi::SessionReader session = sessionReader(api);
        // The QPointer turns null if the API object was destroyed during the wait, and it is
        // dereferenced next.
        if (!api)
            co_return;
        // Replaces the client of the previous load, whose destructor ends what it still has
        // running. The callback makes the new one stop as soon as this load is overtaken.
        m_api = std::make_unique<NativeAssetActivityApi>(*api, std::move(session), inputs.websiteUserId,
                                                         [stale] { return !stale(); });
        auto fetching = m_api->fetch(inputs.asset, window);
        NativeAssetActivityFeed feed = co_await fetching;
        if (stale())
            co_return;
        // Throws if the session is no longer the pinned one, so the feed is not shown under
        // another account.
        auto confirming = m_embedded.confirm(api, pinned, stale);
        co_await confirming;
        if (stale())
            co_return;
        // Recorded before `showFeed` emits `changed`, so the slots already find the session
        // confirmed.
        m_embedded.loaded(pinned);
        m_load.finish();
        showFeed(std::move(feed), generation);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The activity client words a missing session itself.
    const std::optional<QString> message = PanelLoad::failureSentence<AssetActivityFormatError>(
        failure, {asset_activity_text::loadFailed, std::nullopt}, m_callbacks.onRequestError, stale);
    if (!message)
        co_return;
    m_pickError.clear();
    // A quiet reload has left the old list in place until now; when it fails, the list goes as
    // well.
    if (m_embedded.embedded()) {
        clearLocations();
        m_feed.reset();
        m_embedded.dropSession();
    }
    m_load.fail(*message);
    emit changed();
}

// The common end of a load and of a trip follow-up. The feed is stored first, as the lookups and
// the timer both read it.
void NativeAssetActivityPanelState::showFeed(NativeAssetActivityFeed feed, quint64 generation)
{
    m_feed = std::move(feed);
    emit changed();
    syncLocations();
    scheduleTripPoll(generation);
}

bool NativeAssetActivityPanelState::tripPollScheduled() const
{
    return m_tripPoll->isActive();
}

void NativeAssetActivityPanelState::scheduleTripPoll(quint64 generation)
{
    m_tripPoll->stop();
    // A slot on `changed` may have started another load, so the generation is checked again. Each
    // answer still pending sets the timer once more.
    if (m_load.current(generation) && m_feed && m_feed->tripsPending)
        m_tripPoll->start(std::chrono::seconds(3));
}

// Asks again for the trips of the load that set the timer. When only the trips read fails and a
// journal or history is there, the answer is a feed with a notice that is no longer pending, so
// the polling ends. Other failures, such as a changed session, are thrown and handled at the end.
QCoro::Task<> NativeAssetActivityPanelState::pollTrips(quint64 generation)
{
    const std::function<bool()> stale = m_load.staleCheck(generation);
    if (stale() || !m_api)
        co_return;
    std::exception_ptr failure;
    try {
        auto refreshing = m_api->refreshTrips();
        NativeAssetActivityFeed feed = co_await refreshing;
        if (stale())
            co_return;
        showFeed(std::move(feed), generation);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    const std::optional<QString> message = PanelLoad::failureSentence<NoOwnSentence>(
        failure, {asset_activity_text::tripsFailed, std::nullopt}, m_callbacks.onRequestError, stale);
    if (!message)
        co_return;
    // A follow-up that fails drops the timeline: its trips can no longer be trusted.
    invalidate();
    m_load.fail(*message);
    emit changed();
}

QString NativeAssetActivityPanelState::timestampText(HistoryTimeUs time)
{
    return localTime(time).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString NativeAssetActivityPanelState::dayLabel(HistoryTimeUs time, QDate today)
{
    const QDate date = localTime(time).date();
    // Counts calendar days, not hours: an event at 23:59 seen at 00:01 is "Yesterday". A date in
    // the future gives a negative number and is written out.
    const qint64 days = date.daysTo(today);
    if (days == 0)
        return QStringLiteral("Today");
    if (days == 1)
        return QStringLiteral("Yesterday");
    // Fixed English names, whatever the locale. Qt counts weekdays from Monday as 1 and months
    // from 1, hence the minus one below: "Sun 3 Mar".
    static const char* const weekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return QStringLiteral("%1 %2 %3")
        .arg(QLatin1String(weekdays[date.dayOfWeek() - 1]))
        .arg(date.day())
        .arg(QLatin1String(months[date.month() - 1]));
}

QString NativeAssetActivityPanelState::caption() const
{
    if (!m_window)
        return QString();
    // Milliseconds to the microseconds `timestampText` expects, cast before the multiplication.
    const auto us = [](const QDateTime& t) { return HistoryTimeUs(t.toMSecsSinceEpoch()) * 1000; };
    return timestampText(us(m_window->start())) + QStringLiteral(" – ") + timestampText(us(m_window->end()))
        + QStringLiteral(" · Chronological · Times shown in your local time");
}

void NativeAssetActivityPanelState::chooseKind(const QString& name)
{
    std::optional<AssetActivityKind> kind;
    if (name != QLatin1String("all")) {
        // Walks the enum by number, so its values must run from 0 without gaps and `alert` must
        // stay last. An unknown name leaves the filter as it is.
        for (int k = 0; k <= int(AssetActivityKind::alert) && !kind; ++k)
            if (assetActivityKindName(AssetActivityKind(k)) == name)
                kind = AssetActivityKind(k);
        if (!kind)
            return;
    }
    m_kind = kind;
    // Lookups run only for the kinds on show, so a new filter starts them over. It also clears an
    // earlier address failure.
    clearLocations();
    emit changed();
    syncLocations();
}

QVariantList NativeAssetActivityPanelState::kindPills() const
{
    // Indexed by the kind's number, so it relies on `alert` being the last kind.
    std::array<int, std::size_t(AssetActivityKind::alert) + 1> counts{};
    qsizetype all = 0;
    if (feedShown()) {
        all = m_feed->items.size();
        for (const AssetActivityItem& item : m_feed->items)
            ++counts[std::size_t(item.kind)];
    }
    QVariantList pills{QVariantMap{{"name", QStringLiteral("all")},
                                   {"text", all ? QStringLiteral("All %1").arg(all) : QStringLiteral("All")},
                                   {"icon", QString()},
                                   {"count", all},
                                   {"selected", !m_kind}}};
    for (int k = 0; k < int(counts.size()); ++k) {
        const auto kind = AssetActivityKind(k);
        // A kind without items gets no pill unless it is the chosen one, which stays with a count
        // of 0 so that the active filter remains visible.
        if (counts[std::size_t(k)] == 0 && m_kind != kind)
            continue;
        pills.append(QVariantMap{{"name", assetActivityKindName(kind)},
                                 {"text", assetActivityKindLabel(kind) + u' ' + QString::number(counts[std::size_t(k)])},
                                 {"icon", assetActivityKindIcon(kind)},
                                 {"count", counts[std::size_t(k)]},
                                 {"selected", m_kind == kind}});
    }
    return pills;
}

QString NativeAssetActivityPanelState::emptyText() const
{
    // While loading or after a failure there is no feed, and "nothing found" would be wrong.
    if (!feedShown())
        return QString();
    for (const AssetActivityItem& item : m_feed->items)
        if (!m_kind || item.kind == *m_kind)
            return QString();
    if (!m_kind)
        return asset_activity_text::empty.toString();
    return QStringLiteral("No ") + assetActivityKindLabel(*m_kind).toLower() + QStringLiteral(" in this date range.");
}

QVariantList NativeAssetActivityPanelState::rows() const
{
    QVariantList rows;
    if (!feedShown())
        return rows;
    const QDate today = QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::LocalTime).date();
    // Only the first row of a day carries its label: Today, Today, Yesterday become "Today", ""
    // and "Yesterday". Filtered items are skipped before this point, so a hidden item cannot take
    // the label with it.
    QString lastDay;
    for (qsizetype index = 0; index < m_feed->items.size(); ++index) {
        // `index` counts in the unfiltered feed, which is what `activate` expects. Under a filter
        // the first row may have index 4.
        const AssetActivityItem& item = m_feed->items.at(index);
        if (m_kind && item.kind != *m_kind)
            continue;
        const QString day = dayLabel(item.start, today);
        QString times = timestampText(item.start);
        if (item.end)
            times += QStringLiteral(" – ") + timestampText(*item.end);
        // A pre-start opens its own record and needs an id for that; the other kinds open the
        // history at their start time.
        const bool actionable = item.kind != AssetActivityKind::prestart || item.prestartId().has_value();
        // The metadata must be an object before `value` is called, which throws on other JSON
        // types.
        const bool prestartTime = item.kind == AssetActivityKind::defect && item.metadata.is_object()
                                  && item.metadata.value("time_basis", Json()) == "prestart_start";
        rows.append(QVariantMap{{"id", item.id},
                                {"index", index},
                                {"day", day == lastDay ? QString() : day},
                                {"clock", clockText(item.start)},
                                {"endClock", item.end ? QStringLiteral("– ") + clockText(*item.end) : QString()},
                                {"title", item.title},
                                {"subtitle", item.subtitle},
                                {"times", times},
                                {"kind", assetActivityKindName(item.kind)},
                                {"icon", assetActivityKindIcon(item.kind)},
                                {"colour", assetActivityItemColour(item)},
                                {"status", item.status.value_or(QString())},
                                {"preview", item.source == AssetActivitySource::calculatedPreview},
                                {"prestartTime", prestartTime},
                                {"actionable", actionable},
                                {"places", m_showAddresses ? placeRows(item) : QVariantList()}});
        lastDay = day;
    }
    return rows;
}

void NativeAssetActivityPanelState::activate(int index)
{
    // The index comes from the view and may belong to a feed that has since been replaced by a
    // shorter one.
    if (!feedShown() || index < 0 || index >= m_feed->items.size())
        return;
    const AssetActivityItem& item = m_feed->items.at(index);
    if (item.kind == AssetActivityKind::prestart) {
        if (const std::optional<QString> id = item.prestartId(); id && m_callbacks.onOpenPrestart)
            m_callbacks.onOpenPrestart(*id);
        // A pre-start without an id does nothing; it does not fall back to the history.
        return;
    }
    if (m_callbacks.onOpenHistory)
        m_callbacks.onOpenHistory(QDateTime::fromMSecsSinceEpoch(item.start / 1000, Qt::UTC));
}

QVariantList NativeAssetActivityPanelState::placeRows(const AssetActivityItem& item) const
{
    QVariantList out;
    const QList<AssetActivityLocation> places = item.locations();
    // An unknown id gives a null pointer, which is treated like a lookup that has not finished.
    const std::shared_ptr<LocationState> state = m_locationStates.value(item.id);
    const QList<ResolvedAssetActivityLocation>* resolved = state && state->resolved ? &*state->resolved : nullptr;
    for (qsizetype i = 0; i < places.size(); ++i) {
        QString station;
        QString text;
        // No result yet: either still loading or, once `m_locationError` is set, given up.
        if (!resolved) {
            text = (m_locationError.isEmpty() ? asset_activity_text::addressLoading : asset_activity_text::addressUnavailable)
                       .toString();
        } else if (i >= resolved->size()) {
            // Fewer results than places: with two places and one result, the second row says the
            // address is unavailable.
            text = asset_activity_text::addressUnavailable.toString();
        } else {
            const ResolvedAssetActivityLocation& place = resolved->at(i);
            text = place.address.value_or(asset_activity_text::addressUnavailable.toString());
            if (item.kind == AssetActivityKind::refuel && place.station)
                station = assetActivityStationLine(*place.station);
        }
        out.append(QVariantMap{{"key", item.id + u'-' + QString::number(i)},
                               {"label", places.at(i).label},
                               {"text", text},
                               {"station", station}});
    }
    return out;
}

bool NativeAssetActivityPanelState::attribution() const
{
    if (!m_showAddresses || !feedShown())
        return false;
    // Goes by the positions and not by finished lookups, so the answer is already true while
    // addresses load.
    for (const AssetActivityItem& item : m_feed->items) {
        if (m_kind && item.kind != *m_kind)
            continue;
        for (const AssetActivityLocation& place : item.locations())
            if (place.hasPosition())
                return true;
    }
    return false;
}

void NativeAssetActivityPanelState::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    emit changed();
}

QString NativeAssetActivityPanelState::kindLabel() const
{
    return m_kind ? assetActivityKindLabel(*m_kind) : QString();
}

QString NativeAssetActivityPanelState::compactCaption() const
{
    if (!m_window)
        return QString();
    const QDate start = m_window->start().toLocalTime().date();
    const QDate end = m_window->end().toLocalTime().date();
    const QString format = QStringLiteral("dd/MM/yyyy");
    QString caption = start.toString(format);
    if (end != start)
        caption += QStringLiteral(" – ") + end.toString(format);
    caption += QStringLiteral(" · Local time");
    if (m_kind)
        caption += QStringLiteral(" · ") + kindLabel();
    return caption;
}

QString NativeAssetActivityPanelState::periodName() const
{
    // An empty optional equals neither number, so picked dates fall through to "Dates".
    if (m_presetDays == 1)
        return QStringLiteral("Today");
    if (m_presetDays == 7)
        return QStringLiteral("7 days");
    return QStringLiteral("Dates");
}

QString NativeAssetActivityPanelState::filterTooltip() const
{
    return QStringLiteral("Activity filter: ") + (m_kind ? kindLabel() : QStringLiteral("All"));
}

void NativeAssetActivityPanelState::toggleAddresses()
{
    m_showAddresses = !m_showAddresses;
    // Needed both ways: switching off ends running lookups, switching on starts without old
    // errors. `syncLocations` then returns at once if addresses are off.
    clearLocations();
    emit changed();
    syncLocations();
}

void NativeAssetActivityPanelState::retryAddresses()
{
    // Empties `m_locationError`, which otherwise keeps `syncLocations` from starting. Addresses
    // already found are looked up again too.
    clearLocations();
    emit changed();
    syncLocations();
}

void NativeAssetActivityPanelState::clearLocations()
{
    // Raised before the repository goes, so a lookup that ends because of it already finds itself
    // overtaken and reports nothing.
    ++m_locationGeneration;
    // Dropping the repository cancels its requests; lookups still running fail at their next check.
    m_locationRepository.reset();
    m_locationStates.clear();
    m_locationError.clear();
}

LiveMapApi::SessionReader NativeAssetActivityPanelState::sessionReader(QPointer<LiveMapApi> api) const
{
    // The captured pointer lives in the closure and not in the coroutine's frame, so the reader
    // must stay alive until its task is done. The activity client keeps it in its shared state for
    // that.
    return [api]() -> QCoro::Task<std::optional<QString>> {
        if (!api)
            co_return std::nullopt;
        QString value;
        try {
            auto reading = api->readSession();
            value = co_await reading;
        } catch (const LiveMapException& error) {
            // No session: the activity client and the lookups say so in their own words.
            if (!error.needsSignIn())
                throw;
        }
        // An empty session counts as none, like a destroyed client or a sign-in failure. Other
        // errors have been thrown on.
        co_return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    };
}

void NativeAssetActivityPanelState::syncLocations()
{
    // After a failure nothing starts until `clearLocations` has emptied the error, which keeps
    // each new feed from repeating a failing lookup.
    if (!m_load.active() || !m_showAddresses || !feedShown() || !m_locationError.isEmpty() || !m_inputs
        || !m_inputs->api)
        return;
    const quint64 generation = m_locationGeneration;
    // Kept over several calls, so a trip follow-up goes on using the same repository until
    // `clearLocations` drops it.
    if (!m_locationRepository) {
        AssetActivityLocationOptions options;
        options.service = m_mapService;
        options.expectedWebsiteUserId = m_inputs->websiteUserId;
        // The callback may be asked after the panel is gone, so it must not rely on `this`.
        const QPointer<NativeAssetActivityPanelState> self(this);
        m_locationRepository = std::make_unique<NativeAssetActivityLocationRepository>(
            *m_inputs->api, sessionReader(m_inputs->api),
            [self, generation] {
                return self && self->m_load.active() && self->m_showAddresses
                       && self->m_locationGeneration == generation;
            },
            options);
    }
    // A trip follow-up can replace items. Entries of vanished ids are erased, which also makes
    // their running lookups outdated.
    QSet<QString> ids;
    for (const AssetActivityItem& item : m_feed->items)
        ids.insert(item.id);
    for (auto it = m_locationStates.begin(); it != m_locationStates.end();)
        it = ids.contains(it.key()) ? std::next(it) : m_locationStates.erase(it);
    // Started once the list is walked: a lookup that fails at once clears what is walked here.
    QList<std::pair<AssetActivityItem, std::shared_ptr<LocationState>>> started;
    for (const AssetActivityItem& item : m_feed->items) {
        if (m_kind && item.kind != *m_kind)
            continue;
        QList<AssetActivityLocation> places = item.locations();
        if (places.isEmpty())
            continue;
        // Same id and same places: the finished or running lookup is kept. With changed places a
        // new entry takes over, and the old lookup no longer finds itself in the map.
        if (const std::shared_ptr<LocationState> known = m_locationStates.value(item.id);
            known && known->locations == places)
            continue;
        auto state = std::make_shared<LocationState>(LocationState{std::move(places), std::nullopt});
        m_locationStates.insert(item.id, state);
        started.append({item, state});
    }
    for (auto& [item, state] : started) {
        // A lookup that fails at once raises the generation through `clearLocations` or
        // `invalidate`; the rest must not start after that.
        if (m_locationGeneration != generation)
            break;
        auto resolving = resolveLocations(std::move(item), std::move(state), generation);
        Q_UNUSED(resolving);
    }
}

QCoro::Task<> NativeAssetActivityPanelState::resolveLocations(AssetActivityItem item,
                                                              std::shared_ptr<LocationState> state,
                                                              quint64 generation)
{
    const QPointer<NativeAssetActivityPanelState> self(this);
    const QString id = item.id;
    // `self` is tested first, so no member is read once the panel is gone. Comparing the pointer
    // tells this lookup from a later one for the same item.
    const auto current = [self, state, generation, id] {
        return self && self->m_load.active() && self->m_showAddresses && self->m_locationGeneration == generation
               && self->m_locationStates.value(id) == state;
    };
    if (!current() || !m_locationRepository)
        co_return;
    std::exception_ptr failure;
    try {
        auto resolving = m_locationRepository->resolve(std::move(item));
        QList<ResolvedAssetActivityLocation> resolved = co_await resolving;
        if (!current())
            co_return;
        // The map holds this same object, so `placeRows` finds the addresses on the next
        // `changed`.
        state->resolved = std::move(resolved);
        emit changed();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A lookup that was overtaken ends without a message; its failure no longer concerns what is
    // on show.
    if (!current())
        co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const LiveMapException& error) {
        if (m_callbacks.onRequestError)
            m_callbacks.onRequestError(error);
        // The callback may have closed or reloaded the tab, so the question is asked again before
        // anything is dropped.
        if (!current())
            co_return;
        // An account or visibility failure ends the whole tab, as a load's would.
        invalidate();
        m_load.fail(error.message());
        emit changed();
        co_return;
    } catch (...) {
    }
    // Other failures end all lookups but leave the activity list. The error is set afterwards,
    // because `clearLocations` empties it; `placeRows` then shows the addresses as unavailable.
    clearLocations();
    m_locationError = asset_activity_text::addressesFailed.toString();
    emit changed();
}

} // namespace vantorel
