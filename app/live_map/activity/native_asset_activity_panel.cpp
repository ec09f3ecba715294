#include "live_map/activity/native_asset_activity_panel.h"

#include "core/clock.h"
#include "live_map/activity/embedded_session_check.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_exception.h"

#include <QLocale>

#include <array>
#include <QVariantMap>

namespace vantorel {

namespace {

/// Nothing throws it: a follow-up's failure that is no platform answer has one sentence.
struct NoOwnSentence : std::exception
{
};

QDateTime localTime(HistoryTimeUs time)
{
    return QDateTime::fromMSecsSinceEpoch(time / 1000, Qt::LocalTime);
}

QString clockText(HistoryTimeUs time)
{
    return localTime(time).toString(QStringLiteral("HH:mm"));
}

} // namespace

NativeAssetActivityPanelState::NativeAssetActivityPanelState(Clock& clock, NativeAssetActivityPanelCallbacks callbacks,
                                                             QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_callbacks(std::move(callbacks))
    , m_picker(new AssetDateRangePicker(this))
    , m_tripPoll(clock.createTimer(this))
{
    m_tripPoll->setSingleShot(true);
    connect(m_tripPoll, &Timer::timeout, this, [this] {
        auto polling = pollTrips(m_load.generation());
        Q_UNUSED(polling);
    });
}

NativeAssetActivityPanelState::~NativeAssetActivityPanelState() = default;

void NativeAssetActivityPanelState::setInputs(LiveMapApi* api, const LiveMapAsset& asset,
                                              std::optional<QString> websiteUserId)
{
    // A newer record of the same asset is what the next load reads.
    if (!PanelInputs::update(m_inputs, api, asset, std::move(websiteUserId)))
        return;
    invalidate();
    emit changed();
    if (m_load.active())
        load(false);
}

void NativeAssetActivityPanelState::setActive(bool active)
{
    if (!m_load.setActive(active))
        return;
    if (!active) {
        // Hidden: what runs is dropped; what was shown stays (out of sight when embedded).
        m_tripPoll->stop();
        m_api.reset();
        m_load.drop();
        if (m_embedded) {
            m_pickError.clear();
            m_sessionVerified = false;
        }
        emit changed();
        return;
    }
    if (m_embedded && m_feed && m_session && m_inputs && m_inputs->api) {
        m_load.drop();
        auto resuming = resumeEmbedded(m_load.generation(), m_inputs->api);
        Q_UNUSED(resuming);
        return;
    }
    load(true);
}

void NativeAssetActivityPanelState::setEmbedded(bool embedded)
{
    if (embedded == m_embedded)
        return;
    m_embedded = embedded;
    invalidate();
    emit changed();
    if (m_load.active())
        load(true);
}

void NativeAssetActivityPanelState::leaveForeground()
{
    if (!m_embedded && !m_load.active())
        return;
    invalidate();
    emit changed();
}

QCoro::Task<> NativeAssetActivityPanelState::resumeEmbedded(quint64 generation, QPointer<LiveMapApi> api)
{
    auto checking = checkEmbeddedSession(api, m_session, m_load.staleCheck(generation), asset_activity_text::accountChanged.toString());
    const EmbeddedSessionCheck check = co_await checking;
    if (check.stale)
        co_return;
    if (check.verified) {
        // The kept answer shows again at once; the quiet reload keeps it while it runs.
        m_sessionVerified = true;
        emit changed();
        load(true, true);
        co_return;
    }
    invalidate();
    m_load.fail(check.failure ? check.failure->message() : asset_activity_text::accountUnverified.toString());
    emit changed();
    if (check.failure && m_callbacks.onRequestError)
        m_callbacks.onRequestError(*check.failure);
}

void NativeAssetActivityPanelState::invalidate()
{
    m_load.reset();
    m_pickError.clear();
    m_tripPoll->stop();
    m_api.reset();
    m_feed.reset();
    m_session.reset();
    m_sessionVerified = true;
}

QDate NativeAssetActivityPanelState::todayDate() const
{
    return QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::LocalTime).date();
}

AssetHistoryWindow NativeAssetActivityPanelState::recent(int days) const
{
    const QDate today = todayDate();
    return AssetHistoryWindow::range(AssetHistoryWindow::forDay(today.addDays(-(days - 1))).start(),
                                     AssetHistoryWindow::forDay(today).end());
}

void NativeAssetActivityPanelState::preset(int days)
{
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
    // Not a new generation: a load or a hidden tab in the meantime overtakes the choice.
    const quint64 generation = m_load.generation();
    const AssetHistoryWindow shown = m_window.value_or(recent(1));
    const QPointer<NativeAssetActivityPanelState> self(this);
    m_picker->open({QDate(2000, 1, 1), todayDate(), shown.start().toLocalTime().date(),
                    shown.end().toLocalTime().date(), QStringLiteral("Choose up to 31 calendar days")},
                   [self, generation](const AssetDateRange& range) {
                       if (self)
                           self->choose(generation, range);
                   });
}

void NativeAssetActivityPanelState::choose(quint64 generation, const AssetDateRange& range)
{
    if (!range || !m_load.active() || m_load.generation() != generation)
        return;
    // Calendar days, not hours: a change of daylight saving counts nothing.
    const auto [start, end] = *range;
    if (start.daysTo(end) >= 31) {
        m_pickError = asset_activity_text::pickedRangeTooLong.toString();
        emit changed();
        return;
    }
    m_presetDays.reset();
    m_window = AssetHistoryWindow::range(AssetHistoryWindow::forDay(start).start(), AssetHistoryWindow::forDay(end).end());
    emit changed();
    load(false);
}

void NativeAssetActivityPanelState::load(bool refresh, bool quiet)
{
    if (!m_load.active())
        return;
    const std::optional<AssetHistoryWindow> before = m_window;
    if (!m_window)
        m_window = recent(m_presetDays.value_or(1));
    else if (refresh && m_presetDays)
        m_window = recent(*m_presetDays);
    if (!m_inputs || !m_inputs->api)
        return;
    // A quiet reload of the same window keeps the list while it runs.
    const bool keep = quiet && m_feed && before && before->start() == m_window->start()
                      && before->end() == m_window->end();
    m_tripPoll->stop();
    const quint64 generation = m_load.start();
    m_pickError.clear();
    if (!keep) {
        m_feed.reset();
        m_session.reset();
    }
    emit changed();
    auto running = run(generation, *m_inputs, *m_window, keep);
    Q_UNUSED(running);
}

QCoro::Task<> NativeAssetActivityPanelState::run(quint64 generation, PanelInputs inputs, AssetHistoryWindow window,
                                                 bool quiet)
{
    const std::function<bool()> stale = m_load.staleCheck(generation);
    std::exception_ptr failure;
    try {
        QPointer<LiveMapApi> api = inputs.api;
        // Embedded, the load is pinned to the session it starts under.
        std::optional<QString> pinned;
        if (m_embedded && api) {
            auto reading = api->readSession();
            pinned = co_await reading;
            if (stale())
                co_return;
            if (quiet && pinned != m_session)
                throw LiveMapException(asset_activity_text::accountChanged.toString());
        }
        LiveMapApi::SessionReader session = [api]() -> QCoro::Task<std::optional<QString>> {
            if (!api)
                co_return std::nullopt;
            QString value;
            try {
                auto reading = api->readSession();
                value = co_await reading;
            } catch (const LiveMapException& error) {
                // No session: the activity client says so in its own words.
                if (!error.needsSignIn())
                    throw;
            }
            co_return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
        };
        if (!api)
            co_return;
        m_api = std::make_unique<NativeAssetActivityApi>(*api, std::move(session), inputs.websiteUserId,
                                                         [stale] { return !stale(); });
        auto fetching = m_api->fetch(inputs.asset, window);
        NativeAssetActivityFeed feed = co_await fetching;
        if (stale())
            co_return;
        if (pinned) {
            auto reading = api->readSession();
            const QString now = co_await reading;
            if (stale())
                co_return;
            if (now != *pinned)
                throw LiveMapException(asset_activity_text::accountChanged.toString());
        }
        m_feed = std::move(feed);
        m_session = pinned;
        m_sessionVerified = true;
        m_load.finish();
        emit changed();
        scheduleTripPoll(generation);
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
    if (m_embedded) {
        m_feed.reset();
        m_session.reset();
    }
    m_load.fail(*message);
    emit changed();
}

bool NativeAssetActivityPanelState::tripPollScheduled() const
{
    return m_tripPoll->isActive();
}

void NativeAssetActivityPanelState::scheduleTripPoll(quint64 generation)
{
    m_tripPoll->stop();
    if (m_load.active() && m_load.generation() == generation && m_feed && m_feed->tripsPending)
        m_tripPoll->start(std::chrono::seconds(3));
}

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
        m_feed = std::move(feed);
        emit changed();
        scheduleTripPoll(generation);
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
    const qint64 days = date.daysTo(today);
    if (days == 0)
        return QStringLiteral("Today");
    if (days == 1)
        return QStringLiteral("Yesterday");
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
    const auto us = [](const QDateTime& t) { return HistoryTimeUs(t.toMSecsSinceEpoch()) * 1000; };
    return timestampText(us(m_window->start())) + QStringLiteral(" – ") + timestampText(us(m_window->end()))
        + QStringLiteral(" · Chronological · Times shown in your local time");
}

void NativeAssetActivityPanelState::chooseKind(const QString& name)
{
    std::optional<AssetActivityKind> kind;
    if (name != QLatin1String("all")) {
        for (int k = 0; k <= int(AssetActivityKind::alert) && !kind; ++k)
            if (assetActivityKindName(AssetActivityKind(k)) == name)
                kind = AssetActivityKind(k);
        if (!kind)
            return;
    }
    m_kind = kind;
    emit changed();
}

QVariantList NativeAssetActivityPanelState::kindPills() const
{
    std::array<int, std::size_t(AssetActivityKind::alert) + 1> counts{};
    qsizetype all = 0;
    if (feedShown()) {
        all = m_feed->items.size();
        for (const AssetActivityItem& item : m_feed->items)
            ++counts[std::size_t(item.kind)];
    }
    QVariantList pills{QVariantMap{{"name", QStringLiteral("all")},
                                   {"text", all ? QStringLiteral("All %1").arg(all) : QStringLiteral("All")},
                                   {"count", all},
                                   {"selected", !m_kind}}};
    for (int k = 0; k < int(counts.size()); ++k) {
        const auto kind = AssetActivityKind(k);
        if (counts[std::size_t(k)] == 0 && m_kind != kind)
            continue;
        pills.append(QVariantMap{{"name", assetActivityKindName(kind)},
                                 {"text", assetActivityKindLabel(kind) + u' ' + QString::number(counts[std::size_t(k)])},
                                 {"count", counts[std::size_t(k)]},
                                 {"selected", m_kind == kind}});
    }
    return pills;
}

QString NativeAssetActivityPanelState::emptyText() const
{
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
    QString lastDay;
    for (qsizetype index = 0; index < m_feed->items.size(); ++index) {
        const AssetActivityItem& item = m_feed->items.at(index);
        if (m_kind && item.kind != *m_kind)
            continue;
        const QString day = dayLabel(item.start, today);
        QString times = timestampText(item.start);
        if (item.end)
            times += QStringLiteral(" – ") + timestampText(*item.end);
        const bool actionable = item.kind != AssetActivityKind::prestart || item.prestartId().has_value();
        rows.append(QVariantMap{{"id", item.id},
                                {"index", index},
                                {"day", day == lastDay ? QString() : day},
                                {"clock", clockText(item.start)},
                                {"title", item.title},
                                {"subtitle", item.subtitle},
                                {"times", times},
                                {"kind", assetActivityKindName(item.kind)},
                                {"actionable", actionable}});
        lastDay = day;
    }
    return rows;
}

void NativeAssetActivityPanelState::activate(int index)
{
    if (!feedShown() || index < 0 || index >= m_feed->items.size())
        return;
    const AssetActivityItem& item = m_feed->items.at(index);
    if (item.kind == AssetActivityKind::prestart) {
        if (const std::optional<QString> id = item.prestartId(); id && m_callbacks.onOpenPrestart)
            m_callbacks.onOpenPrestart(*id);
        return;
    }
    if (m_callbacks.onOpenHistory)
        m_callbacks.onOpenHistory(QDateTime::fromMSecsSinceEpoch(item.start / 1000, Qt::UTC));
}

} // namespace vantorel
