/*
 * Asks the platform for the person's open asset session, follows its status over a socket and
 * sends sign-outs from it. A refresh runs discover(), which records the session and opens the
 * socket through connectLive(); onMessage() then vets incoming statuses, and a lost socket or
 * finished session schedules another refresh. Work that waits carries the generation numbers it
 * started under and compares them afterwards, so an answer that outlived a reset, a suspend or a
 * socket change is dropped. Single-shot timers drive polling, the freshness deadline and
 * reconnects. configure() must bind an API before anything runs.
 */
#include "prestart/api/current_prestart_session.h"

#include "core/clock.h"
#include "navigation/engine_scope.h"
#include "prestart/api/online_prestart_socket.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <exception>

namespace vantorel {

const QString CurrentPrestartSession::refusedMessage = QStringLiteral("Sign in again to check your current pre-start.");
const QString CurrentPrestartSession::unavailableMessage = QStringLiteral("Current pre-start status is unavailable.");
const QString CurrentPrestartSession::sessionChangedMessage =
    QStringLiteral("Your asset session changed. Checking current status…");
// Covers a status that fails to parse and one that cannot be dated, because it has no observation
// time or no platform time is known yet.
const QString CurrentPrestartSession::unreadableMessage =
    QStringLiteral("The platform sent an unreadable current pre-start status.");
const QString CurrentPrestartSession::freshConfirmationRequiredMessage =
    QStringLiteral("Fresh live confirmation is required before signing out.");
const QString CurrentPrestartSession::signOutMismatchMessage =
    QStringLiteral("Sign-out response did not match this asset session.");
// Fallback for a sign-out failure that is not an OnlinePrestartException and so brings no sentence
// of its own.
const QString CurrentPrestartSession::signOutNotConfirmedMessage =
    QStringLiteral("Sign-out was not confirmed. Wait for live status.");

namespace {

// False when `b` is empty, so the first session discovered counts as a change.
bool sameCurrentSession(const OnlinePrestartCurrentSession& a, const std::optional<OnlinePrestartCurrentSession>& b)
{
    return b && a.assetId == b->assetId && a.historyId == b->historyId && a.clientUuid == b->clientUuid;
}

// An absent history id in the state never equals the session's id, so such a state matches no
// session.
bool stateOfSession(const OnlinePrestartState& state, const OnlinePrestartCurrentSession& session)
{
    return state.assetId == session.assetId && state.historyId == session.historyId
        && state.clientUuid == session.clientUuid;
}

// Being signed out is not enough on its own: while the state still requires live confirmation and
// its status is not IMMOBILISED_PRE_START_DONE, the pre-start counts as open.
bool finishedState(const OnlinePrestartState& state)
{
    if (state.preStartStatus == QStringLiteral("3"))
        return true;
    return state.signedOut
        && (state.status == QLatin1String("IMMOBILISED_PRE_START_DONE") || !state.requiresLiveConfirmation);
}

bool identityIsKioskOperator(const Json& identity)
{
    if (!identity.is_object())
        return false;
    const auto mode = identity.find("mode");
    return mode != identity.end() && mode->is_string() && mode->get<std::string>() == "pin";
}

// A run that is already settled, so callers can await the result even when nothing was started.
OneShot<void> settledRun()
{
    OneShot<void> done;
    done.set();
    return done;
}

// Closing waits for a later turn of the event loop: the socket may be the one whose signal is
// being delivered right now.
void closeLater(std::unique_ptr<OnlinePrestartSocket> socket)
{
    if (!socket)
        return;
    OnlinePrestartSocket* held = socket.release();
    // Nothing the socket emits between now and its deletion can reach a listener.
    QObject::disconnect(held, nullptr, nullptr, nullptr);
    QMetaObject::invokeMethod(
        held,
        [held] {
            // An exception must not escape into the event loop, and the delete below has to happen
            // even if closing fails.
            try {
                held->close();
            } catch (...) {
            }
            delete held;
        },
        Qt::QueuedConnection);
}

} // namespace

CurrentPrestartSession::CurrentPrestartSession(QObject* parent)
    : CurrentPrestartSession(Clock::system(), {}, parent)
{ }

CurrentPrestartSession::CurrentPrestartSession(Clock& clock, RandomSource random, QObject* parent)
    : QObject(parent)
    , m_clock(&clock)
    , m_random(random ? std::move(random) : OnlinePrestartController::seededJitter(std::random_device{}()))
    , m_elapsed(elapsedSource(&clock))
    , m_pollTimer(clock.createTimer(this))
    , m_freshnessTimer(clock.createTimer(this))
    , m_reconnectTimer(clock.createTimer(this))
{
    // Each timer fires once and must be armed again by the code that handles the outcome, which
    // keeps two rounds of the same work from overlapping.
    for (Timer* timer : {m_pollTimer, m_freshnessTimer, m_reconnectTimer})
        timer->setSingleShot(true);
    connect(m_pollTimer, &Timer::timeout, this, [this] {
        if (!isLive()) {
            OneShot<void> run = startRefresh(false);
            Q_UNUSED(run)
        }
    });
    // The generations stored when the deadline was armed go along, so onLost() ignores a deadline
    // that belongs to an earlier socket.
    connect(m_freshnessTimer, &Timer::timeout, this, [this] { onLost(m_freshnessFor.first, m_freshnessFor.second); });
    connect(m_reconnectTimer, &Timer::timeout, this, [this] {
        OneShot<void> run = startRefresh(false);
        Q_UNUSED(run)
    });
}

CurrentPrestartSession::~CurrentPrestartSession()
{
    m_disposed = true;
    if (m_socket) {
        // Signals emitted while the socket is torn down must not reach this half-destroyed object.
        QObject::disconnect(m_socket.get(), nullptr, this, nullptr);
        m_socket.reset();
    }
}

// ---- binding ----

void CurrentPrestartSession::configure(OnlinePrestartApi* api, PersonRecord ownerKey, Json identity,
                                       PinPassReader pinPassReader)
{
    if (m_disposed)
        return;
    // Replaced before the comparison because two std::function values cannot be compared for
    // equality.
    m_pinPassReader = std::move(pinPassReader);
    if (m_api == api && m_ownerKey == ownerKey && m_identity == identity)
        return;
    // The old binding is invalidated before the new one is stored, so work begun for the previous
    // person cannot write into the new person's state.
    reset();
    m_api = api;
    m_identity = std::move(identity);
    m_ownerKey = ownerKey;
    notify();
    if (m_active) {
        OneShot<void> run = refresh();
        Q_UNUSED(run)
    }
}

void CurrentPrestartSession::clear()
{
    if (m_disposed)
        return;
    reset();
    m_api = nullptr;
    m_identity = Json();
    m_ownerKey.reset();
    notify();
}

void CurrentPrestartSession::dispose()
{
    if (m_disposed)
        return;
    // Must run while the timers and socket are still in place; it emits nothing, so listeners hear
    // no last change.
    reset();
    m_disposed = true;
    disconnect(this, &CurrentPrestartSession::changed, nullptr, nullptr);
}

// Invalidates running work by raising the counters rather than cancelling it. A dropped refresh
// still runs to its end and settles its own run, so those awaiting it are released.
void CurrentPrestartSession::reset()
{
    ++m_refreshGeneration;
    ++m_configGeneration;
    m_ended.reset();
    m_inFlight.reset();
    m_pollTimer->stop();
    forgetCurrent();
    m_unsupported = false;
    m_message.reset();
    m_serverTime.reset();
    m_elapsedAtServerTime.reset();
    m_reconnectAttempts = 0;
}

// Raising the session count also cuts off a sign-out in progress: its late failure no longer
// passes commandCurrent() and cannot put its message on the screen. The message and the last ended
// session are left alone here.
void CurrentPrestartSession::forgetCurrent()
{
    closeSocket();
    m_current.reset();
    m_state.reset();
    m_lastObservedAt.reset();
    m_signingOut = false;
    m_awaitingSignOut = false;
    m_signOutUnconfirmed = false;
    ++m_sessionGeneration;
}

// Also voids a connection that is still opening, since connectLive() compares the socket
// generation once it has its socket. The reconnect timer is stopped too, so callers that want a
// reconnect must schedule it after this call, as onLost() does.
void CurrentPrestartSession::closeSocket()
{
    ++m_socketGeneration;
    m_connected = false;
    m_stale = true;
    m_freshnessTimer->stop();
    m_reconnectTimer->stop();
    if (m_socket)
        QObject::disconnect(m_socket.get(), nullptr, this, nullptr);
    // Leaves m_socket empty at once, while the socket itself lives until a later event loop turn.
    closeLater(std::move(m_socket));
}

void CurrentPrestartSession::notify()
{
    if (!m_disposed)
        emit changed();
}

// ---- foreground ----

void CurrentPrestartSession::suspend()
{
    if (m_disposed || !m_active)
        return;
    m_active = false;
    ++m_refreshGeneration;
    m_inFlight.reset();
    m_pollTimer->stop();
    closeSocket();
    notify();
}

OneShot<void> CurrentPrestartSession::resume()
{
    if (m_disposed)
        return settledRun();
    if (!m_active) {
        m_active = true;
        notify();
    }
    return refresh();
}

// ---- asking the platform ----

OneShot<void> CurrentPrestartSession::refresh()
{
    return startRefresh(true);
}

// Guards work started by timers. An unsupported or refused platform stops it until someone calls
// refresh(), which clears both flags.
bool CurrentPrestartSession::automaticWorkAllowed() const
{
    return !m_disposed && m_active && m_api && !m_unsupported && !m_refused;
}

OneShot<void> CurrentPrestartSession::startRefresh(bool manual)
{
    if (m_disposed || !m_active || !m_api || (!manual && (m_unsupported || m_refused)))
        return settledRun();
    // Joining comes before the flags are cleared, so a manual request during an automatic refresh
    // does not start a second one.
    if (m_inFlight)
        return *m_inFlight;
    if (manual) {
        m_unsupported = false;
        m_refused = false;
    }
    OneShot<void> run(this);
    // Stored before the coroutine starts, because a QCoro task runs at once up to its first real
    // wait and may finish here; runRefresh() then has to find its own run in m_inFlight to clear
    // it.
    m_inFlight = run;
    auto running = runRefresh(m_refreshGeneration, run);
    Q_UNUSED(running)
    notify();
    return run;
}

QCoro::Task<> CurrentPrestartSession::runRefresh(quint64 generation, OneShot<void> run)
{
    // The object may be deleted during the wait, so the pointer is checked before any member is
    // touched.
    QPointer<CurrentPrestartSession> self(this);
    auto discovery = discover(generation);
    co_await discovery;
    // Comparing the run as well as the generation keeps an outdated refresh from clearing the
    // entry of a newer one.
    if (self && isCurrentGeneration(generation) && m_inFlight && *m_inFlight == run) {
        m_inFlight.reset();
        armPoll();
        notify();
    }
    // Outside the condition on purpose: a superseded refresh, or one whose owner is gone, must
    // still release its waiters.
    run.set();
}

// Failures are captured in the try block and sorted afterwards, apart from the connection attempt,
// which deals with its own failures.
QCoro::Task<> CurrentPrestartSession::discover(quint64 generation)
{
    QPointer<CurrentPrestartSession> self(this);
    std::exception_ptr failure;
    bool connectNow = false;
    try {
        auto ask = m_api->currentSession(m_identity);
        const OnlinePrestartCurrentSessionSnapshot answer = co_await ask;
        if (!self || !isCurrentGeneration(generation))
            co_return;
        m_message.reset();
        m_serverTime = answer.serverTime;
        // Pairs the platform's time with the local elapsed counter, so onMessage() can estimate
        // the platform's present time without relying on the device's wall clock.
        m_elapsedAtServerTime = m_elapsed();
        // A session that cannot be opened is treated like no session at all.
        if (!answer.session || !answer.session->canOpen) {
            forgetCurrent();
            co_return;
        }
        const OnlinePrestartCurrentSession& session = *answer.session;
        // The platform may go on listing a session whose end was already seen live; without the
        // remembered pair it would come back here.
        if (isEnded(session)
            || (answer.state && stateOfSession(*answer.state, session) && finishedState(*answer.state))) {
            m_ended = EndedSession{session.clientUuid, session.historyId};
            forgetCurrent();
            co_return;
        }
        if (!sameCurrentSession(session, m_current)) {
            closeSocket();
            m_current = session;
            m_state = answer.state;
            m_lastObservedAt.reset();
            m_awaitingSignOut = false;
            m_signOutUnconfirmed = false;
            ++m_sessionGeneration;
        } else {
            // Details such as the asset name are refreshed, but a status already held is kept,
            // since it may have come over the socket and be newer than this answer.
            m_current = session;
            if (!m_state)
                m_state = answer.state;
        }
        connectNow = !m_connected;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (connectNow) {
        auto opening = connectLive(generation);
        co_await opening;
        co_return;
    }
    if (!failure || !isCurrentGeneration(generation))
        co_return;
    // Stays empty for other kinds of exception, which then take the last branch below, as does a
    // status such as 500.
    std::optional<int> status;
    try {
        std::rethrow_exception(failure);
    } catch (const OnlinePrestartException& error) {
        status = error.status();
    } catch (...) {
    }
    if (status == 404) {
        m_unsupported = true;
        forgetCurrent();
    } else if (status == 401 || status == 403) {
        forgetCurrent();
        m_refused = true;
        m_message = refusedMessage;
    } else {
        // The session and any open socket survive a passing failure. Staleness makes isLive()
        // false, so armPoll() arranges another try, and the next accepted status clears it.
        m_stale = true;
        m_message = unavailableMessage;
    }
}

bool CurrentPrestartSession::isCurrentGeneration(quint64 refresh) const
{
    return !m_disposed && m_active && m_api && refresh == m_refreshGeneration;
}

bool CurrentPrestartSession::isCurrentSocket(quint64 refresh, quint64 socket) const
{
    return isCurrentGeneration(refresh) && socket == m_socketGeneration;
}

bool CurrentPrestartSession::matchesCurrent(const OnlinePrestartState& state) const
{
    return m_current && stateOfSession(state, *m_current);
}

bool CurrentPrestartSession::isEnded(const OnlinePrestartCurrentSession& session) const
{
    return m_ended && m_ended->first == session.clientUuid && m_ended->second == session.historyId;
}

bool CurrentPrestartSession::isLive() const
{
    return !m_disposed && m_active && m_api && m_connected && !m_stale;
}

// ---- the live connection ----

QCoro::Task<> CurrentPrestartSession::connectLive(quint64 generation)
{
    if (!isCurrentGeneration(generation) || !m_current)
        co_return;
    // Takes a new number, so an earlier connection still opening is discarded when it arrives.
    const quint64 socketGeneration = ++m_socketGeneration;
    // A copy, because m_current can change during the wait and is compared with it afterwards.
    const OnlinePrestartCurrentSession session = *m_current;
    QPointer<CurrentPrestartSession> self(this);
    std::unique_ptr<OnlinePrestartSocket> socket;
    bool failed = false;
    try {
        auto opening = m_api->connect(session.assetId, m_identity);
        socket = co_await opening;
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed || !socket) {
        // An outdated attempt ends silently; scheduling here would disturb the timers of the newer
        // one.
        if (isCurrentSocket(generation, socketGeneration)) {
            m_connected = false;
            m_stale = true;
            scheduleReconnect();
        }
        co_return;
    }
    if (isCurrentSocket(generation, socketGeneration) && sameCurrentSession(session, m_current))
        attachSocket(std::move(socket), generation, socketGeneration);
    else
        closeLater(std::move(socket));
}

void CurrentPrestartSession::attachSocket(std::unique_ptr<OnlinePrestartSocket> socket, quint64 generation,
                                          quint64 socketGeneration)
{
    m_socket = std::move(socket);
    m_connected = true;
    OnlinePrestartSocket* live = m_socket.get();
    connect(live, &OnlinePrestartSocket::messageReceived, this,
            [this, generation, socketGeneration](const Json& message) {
                onMessage(message, generation, socketGeneration);
            });
    connect(live, &OnlinePrestartSocket::messageError, this,
            [this, generation, socketGeneration] { onLost(generation, socketGeneration); });
    connect(live, &OnlinePrestartSocket::ended, this,
            [this, generation, socketGeneration] { onLost(generation, socketGeneration); });
    // The deadline starts with the connection, so a socket that opens but never delivers an
    // acceptable status is dropped after 45 seconds.
    armFreshness(generation, socketGeneration);
    // A socket that closed before anyone listened ends the same way.
    if (live->isEnded())
        onLost(generation, socketGeneration);
}

void CurrentPrestartSession::onMessage(const Json& message, quint64 generation, quint64 socketGeneration)
{
    if (!isCurrentSocket(generation, socketGeneration))
        return;
    const auto type = message.find("type");
    if (type == message.end() || !type->is_string() || type->get<std::string>() != "prestart_state")
        return;
    const auto inner = message.find("state");
    // The status may sit under "state" or be the message itself; a null "state" counts as absent.
    const Json& body = inner != message.end() && !inner->is_null() ? *inner : message;
    std::optional<OnlinePrestartState> read;
    try {
        if (body.is_object())
            read = OnlinePrestartState::fromJson(body);
    } catch (const std::exception&) {
    }
    if (!read) {
        markUnreadable();
        return;
    }
    OnlinePrestartState& state = *read;
    if (!matchesCurrent(state)) {
        // Closed before refreshing, so later messages of the other session are ignored and
        // discover() sees that it must connect again.
        closeSocket();
        m_message = sessionChangedMessage;
        OneShot<void> run = startRefresh(false);
        Q_UNUSED(run)
        notify();
        return;
    }
    if (!state.observedAt || !m_serverTime || !m_elapsedAtServerTime) {
        markUnreadable();
        return;
    }
    // If the platform said 10:00:00 when the counter stood at 5,000 ms, a counter of 65,000 ms
    // gives 10:01:00. Observation times from 10:00:15 to 10:01:45 then pass the 45-second check
    // below.
    const QDateTime platformNow = m_serverTime->addMSecs((m_elapsed() - *m_elapsedAtServerTime).count());
    // An older status is skipped without arming the deadline again, so repeats of old news cannot
    // keep the connection live. An equal time is accepted.
    if (m_lastObservedAt && *state.observedAt < *m_lastObservedAt)
        return;
    if (std::abs(platformNow.msecsTo(*state.observedAt)) > freshnessLimit.count())
        return;

    m_lastObservedAt = state.observedAt;
    m_state = std::move(state);
    m_stale = false;
    m_message.reset();
    // Reset by an accepted status rather than by connecting, so a socket that opens and drops at
    // once still meets growing waits.
    m_reconnectAttempts = 0;
    // While the request is still running, a status cannot end the wait; that is left to a status
    // arriving after the answer.
    if (m_awaitingSignOut && !m_signingOut && signOutWaitOver(*m_state, m_signOutSentAt, m_clock->now())) {
        m_awaitingSignOut = false;
        m_signOutUnconfirmed = false;
    }
    armFreshness(generation, socketGeneration);
    if (finishedState(*m_state)) {
        m_ended = EndedSession{m_state->clientUuid, m_state->historyId.value_or(0)};
        // A refresh still running may hold an answer from before the end. Outdating it, and
        // emptying m_inFlight, lets the scheduled refresh ask anew instead of joining it.
        ++m_refreshGeneration;
        m_inFlight.reset();
        forgetCurrent();
        // The reconnect's refresh looks for the person's next session.
        scheduleReconnect();
    }
    notify();
}

// The socket stays open, but the deadline is not extended, so without a readable status in time
// the connection is replaced.
void CurrentPrestartSession::markUnreadable()
{
    m_stale = true;
    m_message = unreadableMessage;
    notify();
}

// Closing raises the socket generation, so when one socket reports both an error and its end, the
// second report is ignored.
void CurrentPrestartSession::onLost(quint64 generation, quint64 socketGeneration)
{
    if (!isCurrentSocket(generation, socketGeneration))
        return;
    closeSocket();
    scheduleReconnect();
    notify();
}

void CurrentPrestartSession::scheduleReconnect()
{
    m_reconnectTimer->stop();
    // The reconnect's refresh asks the platform anyway, so a poll alongside it would be redundant.
    m_pollTimer->stop();
    if (!automaticWorkAllowed())
        return;
    const double factor = m_random();
    const std::chrono::milliseconds delay = OnlinePrestartController::reconnectDelay(m_reconnectAttempts, factor);
    // The delay uses the count before this increase, so the first wait is for attempt 0. The cap
    // keeps the counter from overflowing.
    m_reconnectAttempts = std::min(m_reconnectAttempts + 1, 1000);
    m_reconnectTimer->start(delay);
}

void CurrentPrestartSession::armFreshness(quint64 generation, quint64 socketGeneration)
{
    m_freshnessTimer->stop();
    m_freshnessFor = {generation, socketGeneration};
    m_freshnessTimer->start(freshnessLimit);
}

// A pending reconnect takes precedence, and a live connection needs no polling.
void CurrentPrestartSession::armPoll()
{
    m_pollTimer->stop();
    if (!automaticWorkAllowed() || isLive() || m_reconnectTimer->isActive())
        return;
    m_pollTimer->start(pollInterval);
}

// ---- signing out ----

bool CurrentPrestartSession::canSignOut() const
{
    return isLive() && !m_inFlight && !m_signingOut && !m_awaitingSignOut && m_state && matchesCurrent(*m_state)
        && (m_state->canSignOut || m_state->canAbandon) && m_state->supportsGuardedSignout;
}

// Does not look at the foreground, so a sign-out sent just before suspend() can still be settled.
bool CurrentPrestartSession::commandCurrent(quint64 configuration, quint64 session,
                                            const OnlinePrestartCurrentSession& target) const
{
    return !m_disposed && configuration == m_configGeneration && session == m_sessionGeneration
        && sameCurrentSession(target, m_current);
}

QCoro::Task<> CurrentPrestartSession::signOut(std::optional<QString> pin)
{
    if (!canSignOut())
        throw OnlinePrestartException(freshConfirmationRequiredMessage);
    const quint64 configuration = m_configGeneration;
    // Gives this command its own number, so whatever replaces or forgets the session makes the
    // command outdated.
    const quint64 generation = ++m_sessionGeneration;
    const OnlinePrestartCurrentSession session = *m_current;
    // Abandoning wins when the status offers both ways out.
    const bool abandon = m_state->canAbandon;
    OnlinePrestartApi* api = m_api;
    Json identity = m_identity;
    QPointer<CurrentPrestartSession> self(this);

    if (identityIsKioskOperator(identity)) {
        // An empty typed PIN counts as none and falls through to the stored pass. Both go into the
        // local copy of the identity, so m_identity never holds them.
        if (pin && !pin->isEmpty()) {
            identity["pin"] = pin->toStdString();
        } else if (m_pinPassReader) {
            if (const std::optional<QString> pass = m_pinPassReader(); pass && !pass->isEmpty())
                identity["pin_session"] = pass->toStdString();
        }
    }

    m_signingOut = true;
    m_awaitingSignOut = true;
    m_signOutSentAt = m_clock->now();
    m_signOutUnconfirmed = false;
    m_message.reset();
    notify();

    std::exception_ptr failure;
    try {
        auto send = api->signOutAsset(session.assetId, abandon, session.historyId, identity);
        const OnlinePrestartState answered = co_await send;
        // Thrown inside the try so that a mismatch takes the same path as a failed request.
        if (self && commandCurrent(configuration, generation, session) && !stateOfSession(answered, session))
            throw OnlinePrestartException(signOutMismatchMessage, std::nullopt, std::nullopt, true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        endSignOut(failure, configuration, generation, session);
    // The caller learns of the failure even if this object was deleted or reconfigured meanwhile.
    if (failure)
        std::rethrow_exception(failure);
}

void CurrentPrestartSession::endSignOut(const std::exception_ptr& failure, quint64 configuration, quint64 generation,
                                        const OnlinePrestartCurrentSession& session)
{
    // Success leaves m_awaitingSignOut set: the platform's answer alone does not end the wait, a
    // live status does.
    if (!failure) {
        m_signOutUnconfirmed = false;
    } else if (commandCurrent(configuration, generation, session)) {
        // What may have reached the platform stays awaited until live status settles it.
        bool mayHaveLanded = true;
        QString sentence = signOutNotConfirmedMessage;
        try {
            std::rethrow_exception(failure);
        } catch (const OnlinePrestartException& error) {
            mayHaveLanded = error.mutation();
            sentence = error.detail();
        } catch (...) {
        }
        m_signOutUnconfirmed = mayHaveLanded;
        // A failure that cannot have changed anything lifts the wait, so signing out may be tried
        // again; otherwise it stays blocked until live status decides.
        m_awaitingSignOut = mayHaveLanded;
        m_message = sentence;
    }
    if (!m_disposed && configuration == m_configGeneration && sameCurrentSession(session, m_current)) {
        m_signingOut = false;
        notify();
    }
}

// ---- the scope ----

namespace {
// Shared by place() and maybeOf(); both must use the same name or the lookup finds nothing.
const QString currentPrestartScopeName = QStringLiteral("vantorel.currentPrestartScope");
} // namespace

void CurrentPrestartSessionScope::place(QObject& engine, CurrentPrestartSession& session)
{
    EngineScope::place(engine, currentPrestartScopeName, &session);
}

CurrentPrestartSession* CurrentPrestartSessionScope::maybeOf(const QObject* context)
{
    // The cast passes a null result through and also yields null for an object of another type.
    return qobject_cast<CurrentPrestartSession*>(EngineScope::find(context, currentPrestartScopeName));
}

} // namespace vantorel
