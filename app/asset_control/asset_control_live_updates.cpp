/*
 * Turns feed messages and timer ticks into debounced refresh calls and keeps one change-feed
 * socket open while running. Two counters guard the coroutines: a start or pause moves the run
 * number, a new or failed connection moves the attempt number, and code resuming after a co_await
 * compares its copies and drops out when they are stale. Failures pass through a session check
 * that decides between stopping and carrying on. Sockets close one after another along a chain of
 * one-shots, and a new socket waits for the end of that chain.
 */
#include "asset_control/asset_control_live_updates.h"

#include "core/clock.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/client/live_map_socket.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <string_view>

namespace vantorel {

namespace {

constexpr qint64 maxFeedId = 2147483647;

const QString refreshFailed = QStringLiteral("Could not refresh Asset Control. Retrying automatically.");

// Takes integers from 1 to maxFeedId; 0, negatives and values that jsonInt64 cannot read are
// refused.
bool isFeedId(const Json& value)
{
    const std::optional<qint64> id = jsonInt64(value);
    return id && *id >= 1 && *id <= maxFeedId;
}

// A null pointer, as for an absent member, and a non-string both count as no match. The type test
// must come first because get_ref throws on another type.
template <std::size_t N>
bool isOneOf(const Json* value, const std::array<std::string_view, N>& names)
{
    if (!value || !value->is_string())
        return false;
    const std::string& text = value->get_ref<const std::string&>();
    return std::find(names.begin(), names.end(), text) != names.end();
}

// Runs detached and holds nothing of its owner, so a close still finishes after the owner has gone.
QCoro::Task<> closeAfter(OneShot<> previous, std::unique_ptr<LiveMapSocket> socket, OneShot<> done)
{
    try {
        co_await previous;
    } catch (...) {
        // The chain only orders closes; an earlier one that failed still lets this one go.
    }
    try {
        auto closing = closeAndRelease(std::move(socket));
        co_await closing;
    } catch (...) {
        // A socket that cannot close cleanly is gone all the same.
    }
    // Reached after a failed close too, so the next close and a waiting openSocket() are not held
    // up.
    done.set();
}

bool stopsTheFeed(const AssetControlException& error)
{
    return error.accountChanged() || error.sessionLost();
}

} // namespace

AssetControlLiveUpdates::AssetControlLiveUpdates(LiveMapApi& api, FailureCallback onFailure, RefreshOperation refresh,
                                                 SessionCheck verifyAccount, Clock& clock,
                                                 AssetControlLiveTimings timings, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_onFailure(std::move(onFailure))
    , m_refresh(std::move(refresh))
    , m_verifyAccount(std::move(verifyAccount))
    , m_clock(clock)
    , m_timings(timings)
    , m_periodic(makeTimer(false))
    , m_debounce(makeTimer(true))
    , m_reconnect(makeTimer(true))
{
    // Nothing is closing yet, so the chain starts settled; otherwise the first openSocket() would
    // wait here without end.
    m_closing.set();
    connect(m_periodic.get(), &Timer::timeout, this, [this] { queueRefresh(AssetControlLiveRefreshReason::periodic); });
    connect(m_debounce.get(), &Timer::timeout, this, [this] { flush(); });
    // The run number is read when the timer fires, so the attempt belongs to the run that is
    // current then.
    connect(m_reconnect.get(), &Timer::timeout, this, [this] {
        if (m_running && !m_disposed)
            openSocket(m_run);
    });
}

AssetControlLiveUpdates::~AssetControlLiveUpdates()
{
    dispose();
}

// Called from the constructor's initialiser list, so m_clock must stay declared before the timers.
// The unique_ptr member that takes the result owns it.
Timer* AssetControlLiveUpdates::makeTimer(bool singleShot)
{
    Timer* timer = m_clock.createTimer(nullptr);
    timer->setSingleShot(singleShot);
    return timer;
}

// The clamp bounds the shift: 0 gives 1 s, 3 gives 8 s, 5 and above give 32 s, and a negative
// count is taken as 0.
std::chrono::seconds AssetControlLiveUpdates::defaultReconnectDelay(int failures)
{
    return std::chrono::seconds(qint64(1) << std::clamp(failures, 0, 5));
}

// The ancestors object must be present but may be empty. Entity "site", action "move", id 7 and
// ancestors {"client": 3} pass; an ancestor named "asset" or an ancestor id of 0 refuses the whole
// message.
bool AssetControlLiveUpdates::isStructureChange(const Json& message)
{
    static constexpr std::array<std::string_view, 4> entities{"client", "customer", "site", "asset"};
    static constexpr std::array<std::string_view, 4> actions{"create", "update", "move", "delete"};
    static constexpr std::array<std::string_view, 3> ancestorKinds{"client", "customer", "site"};
    if (!isOneOf(jsonMember(message, "entity"), entities) || !isOneOf(jsonMember(message, "action"), actions))
        return false;
    const Json* id = jsonMember(message, "id");
    const Json* ancestors = jsonMember(message, "ancestors");
    if (!id || !isFeedId(*id) || !ancestors || !ancestors->is_object())
        return false;
    for (const auto& [kind, value] : ancestors->items())
        if (std::find(ancestorKinds.begin(), ancestorKinds.end(), kind) == ancestorKinds.end() || !isFeedId(value))
            return false;
    return true;
}

void AssetControlLiveUpdates::start(bool refresh)
{
    if (m_disposed || m_running)
        return;
    m_running = true;
    m_failures = 0;
    // Must move before openSocket(), which checks it; coroutines still suspended from an earlier
    // run are stale from here on.
    ++m_run;
    m_periodic->start(m_timings.periodic);
    if (refresh)
        queueRefresh(AssetControlLiveRefreshReason::resumed);
    openSocket(m_run);
}

void AssetControlLiveUpdates::pause()
{
    if (m_disposed)
        return;
    m_running = false;
    ++m_run;
    ++m_attempt;
    m_periodic->stop();
    m_debounce->stop();
    m_reconnect->stop();
    // A queued reason is dropped, not kept for later; start(true) is what asks for a catch-up
    // refresh.
    m_pending.reset();
    closeConnection();
    setConnected(false);
}

void AssetControlLiveUpdates::dispose()
{
    if (m_disposed)
        return;
    // Must come before the flag is set, because pause() returns at once on a disposed object.
    pause();
    m_disposed = true;
}

void AssetControlLiveUpdates::queueRefresh(AssetControlLiveRefreshReason reason)
{
    if (!m_running || m_disposed)
        return;
    // The lower reason wins: a structure change outranks a resume, which outranks a tick.
    if (!m_pending || int(reason) < int(*m_pending))
        m_pending = reason;
    startDebounce();
}

// A running timer is left alone, so a burst cannot push the refresh back: with 300 ms, changes at
// 0, 100 and 250 ms go out together at 300 ms.
void AssetControlLiveUpdates::startDebounce()
{
    if (!m_debounce->isActive())
        m_debounce->start(m_timings.debounce);
}

QCoro::Task<> AssetControlLiveUpdates::flush()
{
    if (!m_running || m_disposed || m_refreshInFlight || !m_pending)
        co_return;
    const quint64 run = m_run;
    const AssetControlLiveRefreshReason reason = *m_pending;
    // Cleared before the first co_await, so a reason that arrives during the refresh is kept for
    // the next one.
    m_pending.reset();
    m_refreshInFlight = true;
    // The object can be destroyed during a co_await; self is null then, and no member may be
    // touched before it has been tested.
    QPointer<AssetControlLiveUpdates> self(this);
    std::exception_ptr error;
    try {
        auto before = m_verifyAccount();
        co_await before;
        if (self && inRun(run)) {
            auto refreshed = m_refresh(reason);
            co_await refreshed;
            if (self && inRun(run)) {
                auto after = m_verifyAccount();
                co_await after;
            }
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error && inRun(run)) {
        auto translated = translate(error);
        const std::optional<AssetControlException> failure = co_await translated;
        if (!self)
            co_return;
        if (failure && inRun(run)) {
            if (stopsTheFeed(*failure))
                stopForAccount(*failure);
            else
                m_onFailure(*failure);
        }
    }
    // Cleared even when the run has changed meanwhile: a flush of the new run returned early
    // because of this flag and depends on the restart below.
    m_refreshInFlight = false;
    // What came in while the refresh ran goes out one debounce after it.
    if (m_running && !m_disposed && m_pending)
        startDebounce();
}

QCoro::Task<> AssetControlLiveUpdates::openSocket(quint64 run)
{
    if (!inRun(run))
        co_return;
    const quint64 attempt = ++m_attempt;
    QPointer<AssetControlLiveUpdates> self(this);
    const auto current = [&] { return self && inRun(run) && attempt == m_attempt; };
    std::unique_ptr<LiveMapSocket> socket;
    std::exception_ptr error;
    try {
        // A copy, because closeConnection() may replace the member while this coroutine waits.
        OneShot<> closing = m_closing;
        co_await closing;
        if (!current())
            co_return;
        auto before = m_verifyAccount();
        co_await before;
        if (!current())
            co_return;
        auto opening = m_api.connectAssetControlChanges();
        socket = co_await opening;
        if (!current()) {
            // Paused, disposed or superseded during the handshake: this socket has no owner.
            closeAndRelease(std::move(socket));
            co_return;
        }
        auto after = m_verifyAccount();
        co_await after;
        if (!current()) {
            closeAndRelease(std::move(socket));
            co_return;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) {
        if (socket)
            closeAndRelease(std::move(socket));
        co_return;
    }
    if (error) {
        if (socket)
            closeAndRelease(std::move(socket));
        connectionFailed(run, attempt, error);
        co_return;
    }
    m_socket = std::move(socket);
    LiveMapSocket* feed = m_socket.get();
    connect(feed, &LiveMapSocket::messageReceived, this, [this, run, attempt](const Json& message) {
        if (!inRun(run) || attempt != m_attempt || !isStructureChange(message))
            return;
        ++m_heardChanges;
        queueRefresh(AssetControlLiveRefreshReason::structureChanged);
    });
    // A frame that is not a JSON object ends the connection like a dropped one.
    connect(feed, &LiveMapSocket::messageError, this, [this, run, attempt](const QString& problem) {
        connectionFailed(run, attempt, std::make_exception_ptr(LiveMapException(problem)));
    });
    connect(feed, &LiveMapSocket::ended, this, [this, run, attempt] { connectionFailed(run, attempt, nullptr); });
    // The next drop starts again with a delay of 1 s.
    m_failures = 0;
    setConnected(true);
    // The feed may have missed changes while it was down.
    if (m_connectedBefore)
        queueRefresh(AssetControlLiveRefreshReason::resumed);
    // Not reset by pause(), so the first connection after a restart queues a refresh as well.
    m_connectedBefore = true;
    // The socket may have ended before its signal was connected above; without this test the loss
    // would go unnoticed.
    if (feed->isEnded())
        connectionFailed(run, attempt, nullptr);
}

// Counts one failure per attempt: moving m_attempt makes a messageError followed by ended schedule
// a single reconnect.
void AssetControlLiveUpdates::connectionFailed(quint64 run, quint64 attempt, std::exception_ptr error)
{
    if (!inRun(run) || attempt != m_attempt)
        return;
    ++m_attempt;
    closeConnection();
    setConnected(false);
    handleFailure(run, std::move(error));
}

QCoro::Task<> AssetControlLiveUpdates::handleFailure(quint64 run, std::exception_ptr error)
{
    QPointer<AssetControlLiveUpdates> self(this);
    auto translated = translate(std::move(error));
    const std::optional<AssetControlException> failure = co_await translated;
    if (!self || !inRun(run))
        co_return;
    if (failure && stopsTheFeed(*failure)) {
        stopForAccount(*failure);
        co_return;
    }
    // The delay uses the count before this failure, so successive failures wait 1, 2, 4 s. The
    // failure itself is not reported to the callback here.
    m_reconnect->start(defaultReconnectDelay(m_failures));
    ++m_failures;
}

QCoro::Task<std::optional<AssetControlException>> AssetControlLiveUpdates::translate(std::exception_ptr error)
{
    // A session that changed or went explains the failure better than what the feed saw.
    try {
        auto check = m_verifyAccount();
        co_await check;
    } catch (...) {
        error = std::current_exception();
    }
    // A feed that ended without an error while the session still holds gives no failure, and the
    // caller just reconnects.
    if (!error)
        co_return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const AssetControlException& failure) {
        co_return failure;
    } catch (const LiveMapException& failure) {
        co_return AssetControlException(failure.message(),
                                        AssetControlException::Flags{false, failure.needsSignIn(), false, false},
                                        failure.statusCode());
    } catch (...) {
        co_return AssetControlException(refreshFailed, AssetControlException::Flags{});
    }
}

void AssetControlLiveUpdates::stopForAccount(const AssetControlException& error)
{
    // Pausing first lets the callback see a stopped object. It can emit connectedChanged, whose
    // receiver may dispose this object, hence the test that follows.
    pause();
    if (!m_disposed)
        m_onFailure(error);
}

void AssetControlLiveUpdates::closeConnection()
{
    if (!m_socket)
        return;
    // Disconnected before the close, so the old socket's ended signal is not taken for a new
    // failure.
    m_socket->disconnect(this);
    // The old one-shot is what this close waits for; the new one settles when this close is
    // through and is what the next openSocket() awaits.
    OneShot<> previous = m_closing;
    m_closing = OneShot<>();
    closeAfter(previous, std::move(m_socket), m_closing);
}

bool AssetControlLiveUpdates::reconnectPending() const
{
    return m_reconnect->isActive();
}

void AssetControlLiveUpdates::setConnected(bool connected)
{
    if (m_connected == connected)
        return;
    m_connected = connected;
    emit connectedChanged();
}

} // namespace vantorel
