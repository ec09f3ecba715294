/*
 * Loads the journal, history and trip summaries of one asset and merges them into a feed. `fetch`
 * pins the session, starts the three reads together, checks the session again and keeps the
 * journal and history as a snapshot; `refreshTrips` reads only the trips and merges them with that
 * snapshot. Both go through `withTrips`, where a failed trips read becomes a notice as long as
 * something else can be shown. The coroutines hold the shared `State` themselves, so it outlives
 * the client object while they wait.
 */
#include "live_map/activity/native_asset_activity_api.h"

#include "core/json.h"
#include "core/task_outcome.h"
#include "live_map/client/live_map_exception.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <variant>

namespace vantorel {

QString asset_activity_text::journalTruncated(int itemLimit)
{
    return QStringLiteral("Only the latest %1 operational events are shown. Choose a shorter range to see every event.")
        .arg(itemLimit);
}

namespace {

using namespace asset_activity_text;

/// The read's failure when it is a sign-in failure, which ends the load whichever read it was.
bool signInFailure(const std::exception_ptr& error)
{
    if (!error)
        return false;
    // Rethrowing is how the type behind an exception_ptr is found; other types do not count as
    // sign-in failures.
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapException& e) {
        return e.needsSignIn() || e.statusCode() == 401 || e.statusCode() == 403;
    } catch (...) {
        return false;
    }
}

// One to ten digits without a leading zero: "42" passes, while "0", "042" and "42a" do not.
bool isAssetId(const QString& id)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]{0,9}")));
    return pattern.match(id).hasMatch();
}

// Makes an id comparable whether it came as a number or a string: 42 and "42" both give "42". A
// missing or null value gives an empty string.
QString textOf(const Json* value)
{
    if (!value || value->is_null())
        return {};
    if (value->is_string())
        return jsonQString(value->get_ref<const std::string&>());
    return jsonQString(value->dump());
}

} // namespace

// What a completed fetch found. `State` holds it as const, so each trip follow-up merges from the
// same data.
struct NativeAssetActivityApi::Snapshot
{
    LiveMapAsset asset;
    AssetHistoryWindow window;
    QString session;
    // Empty when the read failed or its reply was no object.
    std::optional<NativeAssetActivityJournal> journal;
    std::optional<AssetHistory> history;
    /// Worked out of `history` once, for the load and every trip follow-up.
    std::shared_ptr<const AssetActivityHistoryItems> historyItems;
    // Notices on the journal and history only. Those on trips go into a copy, so they do not pile
    // up over follow-ups.
    QStringList notices;
};

// Shared by the client and its running coroutines; `alive` tells them whether the client still
// exists.
struct NativeAssetActivityApi::State
{
    LiveMapApi* api = nullptr;
    LiveMapApi::SessionReader sessionSource;
    // When empty, `fetch` asks the profile for the id instead.
    std::optional<QString> expectedWebsiteUserId;
    std::function<bool()> isActive;
    bool alive = true;
    // Empty from the start of a fetch until it succeeds. `refreshTrips` compares the pointer
    // itself to notice a fetch that came in between.
    std::shared_ptr<const Snapshot> snapshot;

    void verifyActive() const
    {
        // `alive` comes first so that the callback is not run once the client is gone. An empty
        // callback counts as not visible, since calling it would throw std::bad_function_call.
        if (!alive || !isActive || !isActive())
            throw LiveMapException(noLongerVisible.toString());
    }

    // Static, with the state passed by value, so the coroutine's frame keeps it alive during the
    // wait.
    static QCoro::Task<> verifySession(std::shared_ptr<State> state, QString session)
    {
        state->verifyActive();
        auto read = state->sessionSource();
        const std::optional<QString> current = co_await read;
        // An empty optional differs from every string, so signing out in the meantime also counts
        // as a changed account.
        if (current != session)
            throw LiveMapException(accountChanged.toString());
        // The tab may have been hidden during the wait.
        state->verifyActive();
    }

    static QCoro::Task<Json> readTrips(std::shared_ptr<State> state, LiveMapAsset asset, AssetHistoryWindow window)
    {
        const RequestContext context = state->api->withMapClient({}, asset.clientId());
        auto read = state->api->fetchMapAnalysis(context, asset.assetId(), window, {QStringLiteral("trips")});
        co_return co_await read;
    }

    // Merges one trips outcome with a snapshot it leaves untouched, so it can run again for each
    // follow-up. A reply about another asset or window throws; a failed or unfinished one only
    // adds a notice.
    static NativeAssetActivityFeed withTrips(const Snapshot& snapshot, const TaskOutcome<Json>& trips)
    {
        QStringList notices = snapshot.notices;
        const QString unsupportedNotice = snapshot.history ? tripsPreview.toString() : tripsUnavailable.toString();
        std::optional<Json> section;
        // Stays empty when the trips could not be read, which below counts as not ready.
        QString state;
        if (trips.value && trips.value->is_object()) {
            const Json& reply = *trips.value;
            const Json* version = jsonMember(reply, "version");
            const Json* window = jsonMember(reply, "window");
            // Compared as a double, so 1 and 1.0 both pass.
            if (!version || !version->is_number() || version->get<double>() != 1
                || textOf(jsonMember(reply, "asset_id")) != snapshot.asset.assetId() || !window || !window->is_object())
                throw LiveMapException(tripMismatch.toString());
            static const Json missing;
            const Json* start = jsonMember(*window, "start");
            const Json* end = jsonMember(*window, "end");
            // Both ends must be the ones asked for, or trips of another range would be merged into
            // this window.
            if (assetActivityTime(start ? *start : missing) != historyTime(snapshot.window.start()))
                throw LiveMapException(tripMismatch.toString());
            if (assetActivityTime(end ? *end : missing) != historyTime(snapshot.window.end()))
                throw LiveMapException(tripMismatch.toString());
            if (const Json* found = jsonMember(reply, "trips"); found && found->is_object()) {
                section = *found;
                if (const Json* s = jsonMember(*found, "state"); s && s->is_string())
                    state = jsonQString(s->get_ref<const std::string&>());
            }
            // Only "ready" passes without a notice. A reply without a `trips` object leaves the
            // text empty and ends in the last branch, like an unknown state.
            if (state == u"pending")
                notices.append(tripsPreparing.toString());
            else if (state == u"unsupported")
                notices.append(unsupportedNotice);
            else if (state != u"ready")
                notices.append(tripsFailed.toString());
            // Asked apart from the state, so a reply can add two notices, such as pending and
            // truncated.
            if (section) {
                if (const Json* truncated = jsonMember(*section, "truncated"); truncated && jsonBool(*truncated) == true)
                    notices.append(tripsTruncated.toString());
            }
        } else {
            // A reply that is no object carries no failure; `unsupported` answers false for that,
            // so it reads as failed.
            notices.append(NativeAssetActivityApi::unsupported(trips.failure) ? unsupportedNotice
                                                                              : tripsFailed.toString());
        }
        // Trips alone are enough for a feed only when they are ready. With no journal and no
        // history, a pending reply fails the load.
        if (!snapshot.journal && !snapshot.history && state != u"ready")
            throw LiveMapException(nothingLoaded.toString());
        const QList<AssetActivityItem> journalItems = snapshot.journal ? snapshot.journal->items : QList<AssetActivityItem>();
        NativeAssetActivityFeed feed;
        // Both branches of the choice below are const lvalues, so choosing makes no copy of the
        // items.
        static const AssetActivityHistoryItems none;
        feed.items = mergeAssetActivity(snapshot.history, snapshot.historyItems ? *snapshot.historyItems : none,
                                        journalItems, section ? &*section : nullptr,
                                        historyTime(snapshot.window.start()), historyTime(snapshot.window.end()));
        feed.historyItems = snapshot.historyItems;
        feed.notices = notices;
        // Makes the panel ask for the trips again later.
        feed.tripsPending = state == u"pending";
        return feed;
    }
};

NativeAssetActivityApi::NativeAssetActivityApi(LiveMapApi& api, LiveMapApi::SessionReader sessionSource,
                                               std::optional<QString> expectedWebsiteUserId,
                                               std::function<bool()> isActive)
    : m_state(std::make_shared<State>())
{
    m_state->api = &api;
    m_state->sessionSource = std::move(sessionSource);
    m_state->expectedWebsiteUserId = std::move(expectedWebsiteUserId);
    m_state->isActive = std::move(isActive);
}

NativeAssetActivityApi::~NativeAssetActivityApi()
{
    // A load still waiting finds the client gone at its next check and ends there.
    m_state->alive = false;
}

bool NativeAssetActivityApi::unsupported(const std::exception_ptr& error)
{
    // A null pointer stands for a read that did not throw, and std::rethrow_exception must not be
    // given one.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapException& e) {
        const std::optional<int> status = e.statusCode();
        return status == 404 || status == 405 || status == 501;
    } catch (...) {
        return false;
    }
}

QCoro::Task<NativeAssetActivityFeed> NativeAssetActivityApi::fetch(LiveMapAsset asset, AssetHistoryWindow window)
{
    // The client may be destroyed during a wait, so from here on the coroutine uses this copy and
    // not its members.
    std::shared_ptr<State> state = m_state;
    // Dropped before anything can fail, so a failed fetch leaves no older snapshot for
    // `refreshTrips` to merge with.
    state->snapshot.reset();
    state->verifyActive();

    // Calendar days of the window in local time: 31 of them at most.
    const QDate first = window.start().toLocalTime().date();
    // Taking off a millisecond keeps a window that ends at midnight from counting the day that
    // begins there. From 1 March 00:00 to 1 April 00:00 the last day is 31 March and daysTo gives
    // 30, which passes; a day more gives 31 and is refused.
    const QDate last = window.end().addMSecs(-1).toLocalTime().date();
    if (window.end() <= window.start() || first.daysTo(last) >= 31)
        throw LiveMapException(rangeTooLong.toString());
    if (!isAssetId(asset.assetId()))
        throw LiveMapException(assetUnverified.toString());

    auto sessionRead = state->sessionSource();
    const std::optional<QString> read = co_await sessionRead;
    // No session and an empty one are treated alike; the flag marks the error as a sign-in
    // failure.
    if (!read || read->isEmpty())
        throw LiveMapException(signIn.toString(), {.needsSignIn = true});
    const QString session = *read;
    state->verifyActive();

    // The user id the journal has to echo.
    QString expected;
    if (state->expectedWebsiteUserId) {
        expected = *state->expectedWebsiteUserId;
    } else {
        auto profile = state->api->fetchOwnProfileId({});
        expected = QString::number(co_await profile);
    }
    // Checked after the profile read, so that `expected` belongs to the pinned session.
    auto check = State::verifySession(state, session);
    co_await check;

    const RequestContext context = state->api->withMapClient({}, asset.clientId());
    LiveMapQueryItems query{{QStringLiteral("asset_id"), asset.assetId()}};
    for (const auto& [key, value] : window.queryParameters())
        query.append({key, value});
    // The journal must echo this time zone; see the comparison below.
    query.append({QStringLiteral("selected_timezone"), QStringLiteral("UTC")});
    query.append({QStringLiteral("limit"), QStringLiteral("100")});
    // The three reads are started before the first is awaited, so they overlap. `taskOutcome`
    // holds a failure as a value, which lets the other reads still be awaited.
    auto journalRead =
        taskOutcome(state->api->getJson(context, QStringLiteral("/map-view/native-asset-activity/"), query));
    auto historyRead = taskOutcome(state->api->fetchHistoryRangeOnPool<AssetHistory>(context, asset.assetId(), window));
    auto tripsRead = taskOutcome(State::readTrips(state, asset, window));
    const TaskOutcome<Json> journalOutcome = co_await journalRead;
    const TaskOutcome<AssetHistory> historyOutcome = co_await historyRead;
    const TaskOutcome<Json> tripsOutcome = co_await tripsRead;

    // Comes before the outcomes are looked at, so a change of account is reported as such and not
    // as the read failures it may have caused.
    auto recheck = State::verifySession(state, session);
    co_await recheck;
    // The first sign-in failure in this order ends the load, even if the other reads succeeded.
    for (const std::exception_ptr& error : {journalOutcome.failure, historyOutcome.failure, tripsOutcome.failure})
        if (signInFailure(error))
            std::rethrow_exception(error);

    auto snapshot = std::make_shared<Snapshot>(Snapshot{asset, window, session, std::nullopt, std::nullopt, nullptr, {}});
    if (journalOutcome.value && journalOutcome.value->is_object()) {
        NativeAssetActivityJournal journal = NativeAssetActivityJournal::fromJson(*journalOutcome.value);
        // A reply for another user, asset, window or time zone must not be shown. The client id is
        // compared only when the asset has one.
        const bool same = journal.websiteUserId == expected && journal.assetId == asset.assetId()
                          && (!asset.clientId() || journal.clientId == asset.clientId())
                          && journal.windowStart == historyTime(window.start())
                          && journal.windowEnd == historyTime(window.end()) && journal.timezone == u"UTC";
        if (!same)
            throw LiveMapException(echoMismatch.toString());
        if (journal.truncated)
            snapshot->notices.append(journalTruncated(journal.itemLimit));
        snapshot->journal = std::move(journal);
    } else {
        snapshot->notices.append(unsupported(journalOutcome.failure) ? journalMissing.toString()
                                                                     : journalFailed.toString());
    }
    if (historyOutcome.value) {
        snapshot->history = *historyOutcome.value;
        // Worked out once and shared, so the feeds of later follow-ups point to the same object.
        snapshot->historyItems = std::make_shared<const AssetActivityHistoryItems>(assetActivityHistoryItems(snapshot->history));
    } else
        snapshot->notices.append(historyFailed.toString());

    // Merged before the snapshot is stored: if this throws, `refreshTrips` finds none.
    NativeAssetActivityFeed feed = State::withTrips(*snapshot, tripsOutcome);
    state->snapshot = std::move(snapshot);
    co_return feed;
}

QCoro::Task<NativeAssetActivityFeed> NativeAssetActivityApi::refreshTrips()
{
    std::shared_ptr<State> state = m_state;
    // Its own reference keeps the snapshot alive if a fetch resets the shared one during a wait.
    const std::shared_ptr<const Snapshot> snapshot = state->snapshot;
    if (!snapshot)
        throw LiveMapException(noSnapshot.toString());
    auto check = State::verifySession(state, snapshot->session);
    co_await check;
    auto tripsRead = taskOutcome(State::readTrips(state, snapshot->asset, snapshot->window));
    const TaskOutcome<Json> outcome = co_await tripsRead;
    auto recheck = State::verifySession(state, snapshot->session);
    co_await recheck;
    // A fetch started meanwhile has cleared or replaced the pointer, so these trips would belong
    // to an older load.
    if (state->snapshot != snapshot)
        throw LiveMapException(overtaken.toString());
    // Other failures go on to `withTrips`, which words them as notices.
    if (signInFailure(outcome.failure))
        std::rethrow_exception(outcome.failure);
    co_return State::withTrips(*snapshot, outcome);
}

} // namespace vantorel
