/*
 * Runs one asset's live pre-start for one identity: it prepares over HTTP, keeps a socket of
 * status messages open and sends submit, sign-out and resend commands. A good preparation leads to
 * connectLive(), whose messages reach onMessage(); that stores the status, settles a pending
 * command and re-arms the freshness timer, while a lost or silent socket leads to reconnect(). The
 * coroutines note a generation counter before they wait and compare it through current()
 * afterwards, so an answer that comes after a newer preparation or suspend() is recognised as
 * late. HTTP answers are stored as stale, so live() holds again only after a good socket message.
 */
#include "prestart/api/online_prestart_controller.h"

#include "core/clock.h"
#include "prestart/api/online_prestart_socket.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

namespace vantorel {

namespace {

const QString controllerNoLongerActive = QStringLiteral("This pre-start is no longer active.");
const QString controllerStillPending = QStringLiteral("A pre-start request is still pending.");
const QString controllerAnotherAsset = QStringLiteral("Pre-start returned another asset.");
const QString controllerFallback = QStringLiteral("Could not complete the live pre-start request.");
const QString controllerDisconnected = QStringLiteral("Live status disconnected. Reconnecting…");
const QString controllerUnreadable = QStringLiteral("The platform sent an unreadable live pre-start status.");
const QString controllerUuidRequired = QStringLiteral("A pre-start UUID is required.");
const QString controllerOtherAttempt = QStringLiteral("Check the original pre-start before starting another attempt.");
const QString controllerNotFreshToSubmit =
    QStringLiteral("Fresh live status is required before completing this pre-start.");
const QString controllerCaptureGone = QStringLiteral("The displayed pre-start has expired.");
const QString controllerDifferentReceipt = QStringLiteral("The platform returned a different pre-start receipt.");
const QString controllerNothingToCheck = QStringLiteral("There is no pre-start to check.");
const QString controllerNotFreshToSignOut = QStringLiteral("Fresh live status is required before signing out.");
const QString controllerNoMobilise = QStringLiteral("This pre-start has no mobilise to send again.");

/// The platform close code that asks the client to prepare again before reconnecting.
constexpr int controllerPrepareAgainCloseCode = 4403;

// Looks inside `failure`, which must not be null, by rethrowing it. The result points into the
// exception that `failure` holds, so the caller keeps the exception_ptr for as long as it uses the
// pointer; any other exception type gives nullptr.
const OnlinePrestartException* controllerFailureOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OnlinePrestartException& refusal) {
        return &refusal;
    } catch (...) {
        return nullptr;
    }
}

/// A refusal that asking again unchanged would not mend; 408 and 429 are worth a later try.
bool controllerStopsReconnecting(const OnlinePrestartException* failure)
{
    // Without a status there was no verdict from the platform, so the retries go on.
    if (!failure || !failure->status())
        return false;
    const int status = *failure->status();
    // For example 403 and 404 stop the retries, while 408, 429 and 503 leave them running.
    return status >= 400 && status <= 499 && status != 408 && status != 429;
}

} // namespace

// The wait doubles with each attempt up to the cap, and the factor is applied after the cap.
// Attempt 3 with factor 0.9 waits 8 × 0.9 = 7.2 base delays if 8 base delays are under the cap; at
// the cap a factor near 1.2 gives a wait almost a fifth longer than the cap.
std::chrono::milliseconds OnlinePrestartController::reconnectDelay(int attempt, double factor)
{
    // The clamp keeps the shift defined for a negative attempt and bounds it at 1024 base delays,
    // however long the platform stays away.
    const int doublings = std::clamp(attempt, 0, 10);
    const qint64 base = std::min<qint64>(reconnectBaseDelay.count() << doublings, reconnectDelayCap.count());
    return std::chrono::milliseconds(std::llround(double(base) * factor));
}

OnlinePrestartController::RandomSource OnlinePrestartController::seededJitter(std::uint32_t seed)
{
    // std::function copies its target, so the engine sits behind a shared pointer: copies of the
    // source then continue one sequence instead of repeating the same numbers.
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine] {
        // A uniform real distribution may round up to its upper end; the factor must stay below it.
        const double factor = std::uniform_real_distribution<double>(0.8, 1.2)(*engine);
        return std::min(factor, std::nextafter(1.2, 0.0));
    };
}

OnlinePrestartController::OnlinePrestartController(OnlinePrestartApi& api, qint64 assetId, Json identity, Clock& clock,
                                                   Options options, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_assetId(assetId)
    , m_identity(std::move(identity))
    , m_clock(clock)
    , m_pinPassReader(std::move(options.pinPassReader))
    , m_pinPassKeeper(std::move(options.pinPassKeeper))
    , m_random(options.random ? std::move(options.random) : seededJitter(std::random_device{}()))
    , m_elapsed(elapsedSource(&clock))
{
    // All three timers come from the given clock, as m_elapsed does, so deadlines and elapsed time
    // follow the same source. They are single-shot and have to be started again for each wait.
    m_freshnessTimer = clock.createTimer(this);
    m_freshnessTimer->setSingleShot(true);
    connect(m_freshnessTimer, &Timer::timeout, this, &OnlinePrestartController::onFreshnessDeadline);

    m_commandTimer = clock.createTimer(this);
    m_commandTimer->setSingleShot(true);
    connect(m_commandTimer, &Timer::timeout, this, [this] {
        // A time-out that finds no command pending, or another one than it was started for, says
        // nothing about the present command.
        if (m_disposed || m_pendingCommand == Command::none || m_pendingCommand != m_timedCommand)
            return;
        // A slow command is only marked: it stays pending, because a later status may still
        // confirm it.
        m_commandSlow = true;
        notify();
    });

    m_reconnectTimer = clock.createTimer(this);
    m_reconnectTimer->setSingleShot(true);
    connect(m_reconnectTimer, &Timer::timeout, this, [this] {
        // A QCoro task starts at once and runs on when its handle is dropped, so nothing waits
        // here. reconnect() catches the failures of its own requests, and there is no caller to
        // receive them.
        auto running = reconnect();
        Q_UNUSED(running);
    });
}

OnlinePrestartController::~OnlinePrestartController()
{
    dispose();
}

// ---- derived values and getters

bool OnlinePrestartController::live() const
{
    // An open socket is not enough: m_stale stays set until a good status arrives on it, and a
    // status of another session keeps this false until the next successful prepare().
    return !m_disposed && !m_suspended && m_connected && !m_stale && !m_sessionMismatch;
}

bool OnlinePrestartController::pinMode() const
{
    const auto mode = m_identity.find("mode");
    return mode != m_identity.end() && mode->is_string() && mode->get_ref<const std::string&>() == "pin";
}

bool OnlinePrestartController::matchesReceipt() const
{
    // With no receipt there is nothing to contradict, so this is true; with one, a status that
    // names no pre-start does not match.
    if (!m_receipt)
        return true;
    return m_state && m_state->clientUuid && *m_state->clientUuid == m_receipt->clientUuid;
}

bool OnlinePrestartController::readyToUse() const
{
    if (!live() || m_pendingCommand != Command::none || !m_state)
        return false;
    if (m_state->status != QLatin1String("READY_TO_USE") || m_state->signedOut)
        return false;
    if (m_receipt && m_receipt->failed())
        return false;
    if (!matchesReceipt())
        return false;
    // Without a receipt from this controller, readiness counts only when the preparation found the
    // asset already in use. A READY_TO_USE status alone does not tell whose pre-start it belongs
    // to.
    return m_receipt || (m_preparation && m_preparation->phase == OnlinePrestartPhase::inUse);
}

bool OnlinePrestartController::canTakeOver() const
{
    return live() && !m_busy && m_pendingCommand == Command::none && m_state && m_state->canTakeOver;
}

bool OnlinePrestartController::canSubmit() const
{
    // An uncertain UUID blocks a new submission until reconcile() has settled it, since the first
    // one may have reached the platform.
    if (!live() || m_busy || m_pendingCommand != Command::none || m_uncertainUuid || m_receipt)
        return false;
    if (!m_preparation || !m_preparation->canSubmit || !m_preparation->captureToken
        || m_preparation->captureToken->isEmpty())
        return false;
    // A preparation without an expiry sets no deadline and so cannot be submitted. The deadline
    // itself is already too late: with 10:03:00, a submit at 10:02:59 passes and one at 10:03:00
    // does not.
    return m_captureDeadline && m_clock.now() < *m_captureDeadline;
}

bool OnlinePrestartController::captureExpired() const
{
    // The exact complement of the test in canSubmit() once a deadline exists, so the two cannot
    // both hold; without a deadline nothing counts as expired.
    return m_captureDeadline && !(m_clock.now() < *m_captureDeadline);
}

bool OnlinePrestartController::canSubmitAfterRefresh() const
{
    // The conditions of canSubmit() with the deadline passed: a refresh() that brings a new
    // capture token would make the submission possible again.
    if (!live() || m_busy || m_pendingCommand != Command::none || m_uncertainUuid || m_receipt)
        return false;
    return m_preparation && m_preparation->canSubmit && captureExpired();
}

bool OnlinePrestartController::canPrepareAgain() const
{
    // Does not ask for live(), because preparing is also the way out of a lost connection or a
    // session mismatch.
    return !m_disposed && !m_suspended && !m_busy && !m_sending && m_pendingCommand == Command::none
        && !m_uncertainUuid && !m_receipt;
}

bool OnlinePrestartController::canSignOut() const
{
    if (!live() || m_busy || m_pendingCommand != Command::none || m_signOutUnconfirmed || !m_state)
        return false;
    // The platform can compare the pre-start being left only when it supports the check and a
    // positive history id can be sent; a missing id counts as 0 and fails.
    const bool guarded = m_state->supportsGuardedSignout && m_state->historyId.value_or(0) > 0;
    // Leaving a pre-start is only safe where the platform checks which one is left.
    if (m_state->canAbandon)
        return guarded;
    if (!m_state->canSignOut)
        return false;
    // Signing out by the receipt's UUID names the pre-start exactly, so it needs no history id to
    // guard it.
    const bool receiptNamed = m_receipt && m_state->clientUuid && *m_state->clientUuid == m_receipt->clientUuid;
    return receiptNamed || guarded;
}

bool OnlinePrestartController::canResendStart() const
{
    // Unlike the other command checks this one does not look at m_pendingCommand, so a mobilise
    // can be sent again while a command still waits for its confirmation.
    return live() && !m_busy && m_state && m_state->canResendStart && m_state->clientUuid
        && !m_state->clientUuid->isEmpty();
}

bool OnlinePrestartController::current(quint64 prepareGeneration) const
{
    // suspend(), dispose() and a new prepare() each raise the counter, so a coroutine that noted
    // the old value fails here even after a later resume().
    return !m_disposed && !m_suspended && prepareGeneration == m_prepareGeneration;
}

bool OnlinePrestartController::current(quint64 prepareGeneration, quint64 connectionGeneration) const
{
    // Socket callbacks need both counters, because a reconnect replaces the connection without a
    // new preparation.
    return current(prepareGeneration) && connectionGeneration == m_connectionGeneration;
}

void OnlinePrestartController::notify()
{
    if (!m_disposed)
        emit changed();
}

// Adds at most one secret to a copy of the identity, so m_identity stays without any. A typed PIN
// wins over the stored pass; the pass is read anew for each request, so one renewed meanwhile is
// used, and an empty pass is left out.
Json OnlinePrestartController::identityFor(const std::optional<QString>& pin) const
{
    Json identity = m_identity;
    if (!pinMode())
        return identity;
    if (pin) {
        identity["pin"] = pin->toStdString();
        return identity;
    }
    if (m_pinPassReader) {
        if (const std::optional<QString> pass = m_pinPassReader(); pass && !pass->isEmpty())
            identity["pin_session"] = pass->toStdString();
    }
    return identity;
}

// The platform client's own sentence when it gave one, otherwise a general sentence, so that
// details of other exceptions do not reach the person.
QString OnlinePrestartController::failureSentence(const std::exception_ptr& failure) const
{
    const OnlinePrestartException* refusal = controllerFailureOf(failure);
    return refusal ? refusal->detail() : controllerFallback;
}

// ---- preparing

QCoro::Task<OnlinePrestartPreparation> OnlinePrestartController::prepare(bool takingOver,
                                                                         std::optional<qint64> templateId,
                                                                         std::optional<QString> pin)
{
    if (m_disposed || m_suspended)
        throw OnlinePrestartException(controllerNoLongerActive);
    // m_sending is tested beside m_busy because suspend() clears m_busy while a submit or sign-out
    // may still be on its way.
    if (m_busy || m_sending)
        throw OnlinePrestartException(controllerStillPending);

    // Raised before the request, so answers to earlier calls are late from here on. The old
    // connection is dropped as well, since its statuses belong to the former preparation.
    const quint64 g = ++m_prepareGeneration;
    m_templateId = templateId;
    m_takingOver = takingOver;
    m_busy = true;
    m_message.clear();
    invalidateConnection();
    notify();

    const QPointer<OnlinePrestartController> self(this);
    // The pass is kept even for an answer that comes too late to be used, or after the controller is gone.
    const PinPassKeeper keeper = pinMode() ? m_pinPassKeeper : PinPassKeeper();
    std::optional<OnlinePrestartPreparation> prepared;
    std::exception_ptr failure;
    try {
        prepared = co_await m_api.prepare(m_assetId, identityFor(pin), takingOver, templateId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (prepared && prepared->pinSession && keeper)
        keeper(*prepared->pinSession);

    // A late answer goes back to the caller but is not stored. m_busy is left alone too, because
    // it may by now belong to a newer call.
    if (!self || !current(g)) {
        if (failure)
            std::rethrow_exception(failure);
        co_return std::move(*prepared);
    }

    // An answer about another asset is turned into a failure before anything is stored, so it
    // takes the same way out as a refused request.
    if (!failure && (prepared->asset.id != m_assetId || prepared->state.assetId != m_assetId))
        failure = std::make_exception_ptr(OnlinePrestartException(controllerAnotherAsset));
    if (failure) {
        m_busy = false;
        m_message = failureSentence(failure);
        notify();
        std::rethrow_exception(failure);
    }

    m_preparation = *prepared;
    m_inUseSession.reset();
    // An asset already in use pins the session to be watched: with history id 41 and UUID A, a
    // later status for 42 and B counts as a mismatch.
    if (prepared->phase == OnlinePrestartPhase::inUse)
        m_inUseSession = Session{prepared->state.clientUuid, prepared->state.historyId};
    // The one place that clears a mismatch. It comes before checkSession(), which can only set the
    // flag and must judge the new state against the new expected session.
    m_sessionMismatch = false;
    checkSession(prepared->state);
    // Read together with the preparation's serverTime, so onMessage() can work out the platform's
    // present time without trusting the device's date.
    m_elapsedAtPreparation = m_elapsed();
    m_lastError.reset();
    m_mustPrepareAgain = false;
    // Keeps the platform's choice of template, so refresh() and reconnect() ask for the same one
    // again.
    m_templateId = prepared->selectedTemplateId ? prepared->selectedTemplateId : templateId;
    storeInformationalState(prepared->state, false);
    m_captureDeadline.reset();
    // The remaining time is measured between two platform times and added to the local clock, so a
    // wrong device clock does no harm. With serverTime 10:00, expiresAt 10:05 and a device showing
    // 09:58, the deadline is 10:03 on the device.
    if (prepared->expiresAt)
        m_captureDeadline = m_clock.now().addMSecs(prepared->serverTime.msecsTo(*prepared->expiresAt));
    m_busy = false;
    notify();
    // A connection that fails to open does not throw here: connectLive() puts it in m_message and
    // schedules a retry, and the preparation is still returned. The controller may be gone after
    // this wait, so only the local copy is used.
    co_await connectLive(g);
    co_return std::move(*prepared);
}

QCoro::Task<OnlinePrestartPreparation> OnlinePrestartController::refresh(std::optional<QString> pin)
{
    return prepare(m_takingOver, m_templateId, std::move(pin));
}

// ---- the live connection

QCoro::Task<> OnlinePrestartController::connectLive(quint64 prepareGeneration)
{
    if (!current(prepareGeneration))
        co_return;
    // Taking a new number makes any earlier attempt still opening late, so at most one of them
    // gets to store its socket.
    const quint64 c = ++m_connectionGeneration;
    const QPointer<OnlinePrestartController> self(this);
    std::unique_ptr<OnlinePrestartSocket> socket;
    std::exception_ptr failure;
    try {
        socket = co_await m_api.connect(m_assetId, m_identity);
    } catch (...) {
        failure = std::current_exception();
    }
    // A socket that opened too late is closed here, since no member has taken it over.
    if (!self || !current(prepareGeneration, c)) {
        if (socket)
            socket->close();
        co_return;
    }
    if (failure) {
        m_connected = false;
        m_stale = true;
        m_message = failureSentence(failure);
        // A refused upgrade with 401 or 403 would be refused again for the same handset state, so
        // the next reconnect() prepares first, which may bring a new PIN pass.
        if (const OnlinePrestartException* refusal = controllerFailureOf(failure);
            refusal && (refusal->status() == 401 || refusal->status() == 403))
            m_mustPrepareAgain = true;
        scheduleReconnect();
        notify();
        co_return;
    }

    m_socket = std::move(socket);
    m_connected = true;
    const quint64 g = prepareGeneration;
    OnlinePrestartSocket* open = m_socket.get();
    // The callbacks carry the generations of this connection, so a signal from an older socket is
    // ignored by current().
    connect(open, &OnlinePrestartSocket::messageReceived, this,
            [this, g, c](const Json& message) { onMessage(message, g, c); });
    // An unreadable frame is treated like a lost connection and leads to a new one.
    connect(open, &OnlinePrestartSocket::messageError, this, [this, g, c] { onDisconnected(g, c); });
    connect(open, &OnlinePrestartSocket::ended, this, [this, g, c] { onDisconnected(g, c); });
    // The deadline starts with the opening, not with the first message, so a socket that opens and
    // then stays silent is replaced too.
    armFreshnessDeadline(g, c);
    notify();
    // It may have ended while this coroutine waited to resume.
    if (open->isEnded())
        onDisconnected(g, c);
}

void OnlinePrestartController::dropSocket()
{
    if (!m_socket)
        return;
    // The signals are cut before close(), otherwise closing on purpose could come back as a
    // disconnection and schedule a reconnect.
    disconnect(m_socket.get(), nullptr, this, nullptr);
    m_socket->close();
    // Often called from one of the socket's own signals: it goes once that has returned.
    m_socket.release()->deleteLater();
}

void OnlinePrestartController::invalidateConnection()
{
    // Raising the counter first makes pending callbacks and openings late. It also stops the
    // reconnect timer, so a caller that wants a retry has to schedule it afterwards.
    ++m_connectionGeneration;
    m_connected = false;
    m_stale = true;
    m_freshnessTimer->stop();
    m_reconnectTimer->stop();
    dropSocket();
}

void OnlinePrestartController::armFreshnessDeadline(quint64 prepareGeneration, quint64 connectionGeneration)
{
    // The timer's signal carries no arguments, so the generations it was armed for are kept here
    // for onFreshnessDeadline() to compare.
    m_freshnessPrepareGeneration = prepareGeneration;
    m_freshnessConnectionGeneration = connectionGeneration;
    m_freshnessTimer->start(freshnessDeadline);
}

void OnlinePrestartController::onFreshnessDeadline()
{
    if (!current(m_freshnessPrepareGeneration, m_freshnessConnectionGeneration))
        return;
    // Shown as stale before the new connection is tried, so commands that need live() are off
    // while it opens.
    m_stale = true;
    notify();
    auto running = reconnect();
    Q_UNUSED(running);
}

void OnlinePrestartController::onDisconnected(quint64 prepareGeneration, quint64 connectionGeneration)
{
    if (!current(prepareGeneration, connectionGeneration))
        return;
    // Read before invalidateConnection(), which gives the socket away. That call also raises the
    // generation, so an `ended` that follows a `messageError` of the same socket returns at the
    // check above.
    const std::optional<int> closeCode = m_socket ? m_socket->closeCode() : std::nullopt;
    invalidateConnection();
    m_message = controllerDisconnected;
    if (closeCode == controllerPrepareAgainCloseCode)
        m_mustPrepareAgain = true;
    scheduleReconnect();
    notify();
}

void OnlinePrestartController::scheduleReconnect()
{
    // A retry already waiting is kept, so several failures in a row count as one attempt and do
    // not push the wait further out.
    if (m_disposed || m_suspended || m_reconnectTimer->isActive())
        return;
    const int attempt = m_reconnectAttempts;
    ++m_reconnectAttempts;
    m_reconnectTimer->start(reconnectDelay(attempt, m_random()));
}

void OnlinePrestartController::onMessage(const Json& message, quint64 prepareGeneration,
                                         quint64 connectionGeneration)
{
    if (!current(prepareGeneration, connectionGeneration))
        return;
    const auto type = message.find("type");
    if (type == message.end() || !type->is_string() || type->get_ref<const std::string&>() != "prestart_state")
        return;

    const auto inner = message.find("state");
    // The status may sit under "state" or be the message itself; a null "state" counts as absent.
    const Json& body = inner != message.end() && !inner->is_null() ? *inner : message;
    std::optional<OnlinePrestartState> status;
    if (body.is_object()) {
        try {
            status = OnlinePrestartState::fromJson(body);
        } catch (const std::exception&) {
            status.reset();
        }
    }
    // A status without its time cannot be ordered against others, so it is refused like one that
    // does not parse or belongs to another asset.
    if (!status || status->assetId != m_assetId || !status->observedAt) {
        // The connection stays; without a good status the freshness deadline forces a reconnect.
        m_stale = true;
        m_message = controllerUnreadable;
        notify();
        return;
    }

    // Statuses can arrive out of order. An older one is dropped, an equally old one is taken.
    if (m_lastObservedAt && *status->observedAt < *m_lastObservedAt)
        return;
    if (m_elapsedAtPreparation && m_preparation) {
        // The platform's present time is its serverTime plus the time elapsed here. With
        // serverTime 10:00:00 and 90 s elapsed it is 10:01:30, so a status observed at 10:01:10 is
        // 20 s old and is dropped if freshnessDeadline is shorter. A dropped status does not
        // re-arm the timer, so a platform that repeats old ones still leads to a reconnect.
        const qint64 sincePreparation = (m_elapsed() - *m_elapsedAtPreparation).count();
        const QDateTime platformNow = m_preparation->serverTime.addMSecs(sincePreparation);
        if (status->observedAt->msecsTo(platformNow) > freshnessDeadline.count())
            return;
    }

    m_state = std::move(*status);
    m_lastObservedAt = m_state->observedAt;
    m_stale = false;
    m_message.clear();
    // A good status, not merely an open socket, resets the back-off; a connection that opens and
    // fails at once keeps waiting longer.
    m_reconnectAttempts = 0;
    // Runs before the command checks below, which must not settle a command on another session's
    // status.
    checkSession(*m_state);

    if (!m_sessionMismatch && m_signOutUnconfirmed && m_state->signedOut)
        m_signOutUnconfirmed = false;
    // m_sending holds this back while the sign-out request is still unanswered, as its own answer
    // decides first.
    if (!m_sessionMismatch && !m_sending && (m_pendingCommand == Command::signOut || m_signOutUnconfirmed)
        && signOutWaitOver(*m_state, m_signOutSentAt, m_clock.now())) {
        m_signOutUnconfirmed = false;
        if (m_pendingCommand == Command::signOut)
            endCommand();
    }
    m_lastError.reset();
    // When the platform already offers to leave the pre-start or send the mobilise again, or
    // reports failure, waiting for READY_TO_USE would only block those ways on.
    if (!m_sessionMismatch && !m_sending && m_pendingCommand == Command::submit && m_receipt && matchesReceipt()
        && (m_state->canAbandon || m_state->canResendStart || m_state->status == QLatin1String("COMMAND_FAILED")))
        endCommand();

    // Each accepted status starts the deadline anew, so it runs out only after a full interval
    // without one.
    armFreshnessDeadline(prepareGeneration, connectionGeneration);
    completeCommandIfConfirmed();
    if (readyToUse())
        m_wasReady = true;
    notify();
}

QCoro::Task<> OnlinePrestartController::reconnect()
{
    if (m_disposed || m_suspended)
        co_return;
    // Reconnecting would interfere with the request on its way, so the attempt is put off rather
    // than dropped.
    if (m_busy || m_sending) {
        scheduleReconnect();
        co_return;
    }
    const QPointer<OnlinePrestartController> self(this);

    if (!m_preparation) {
        m_mustPrepareAgain = false;
        std::exception_ptr failure;
        try {
            // prepare() opens the live connection itself and has already set m_message when it
            // throws, so only the choice between stopping and retrying is left here.
            co_await prepare(m_takingOver, m_templateId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure || !self || m_disposed || m_suspended)
            co_return;
        if (const OnlinePrestartException* refusal = controllerFailureOf(failure);
            controllerStopsReconnecting(refusal)) {
            // m_lastError marks that retries have stopped; askAgain() works only while it is set.
            m_lastError = *refusal;
            notify();
        } else {
            scheduleReconnect();
        }
        co_return;
    }

    const quint64 g = m_prepareGeneration;
    // The usual case: the preparation is still good and only the socket is replaced, under the
    // same prepare generation.
    if (!m_mustPrepareAgain) {
        invalidateConnection();
        notify();
        co_await connectLive(g);
        co_return;
    }

    // The platform asked for a new preparation before the connection (4403, or a refused
    // upgrade): only a new PIN pass is taken from it; the preparation shown stays.
    m_mustPrepareAgain = false;
    m_busy = true;
    notify();
    // Copied before the wait, so a renewed pass is handed on even if the controller is gone when
    // the answer comes.
    const PinPassKeeper keeper = pinMode() ? m_pinPassKeeper : PinPassKeeper();
    std::exception_ptr failure;
    try {
        const OnlinePrestartPreparation renewed =
            co_await m_api.prepare(m_assetId, identityFor(std::nullopt), m_takingOver, m_templateId);
        if (renewed.pinSession && keeper)
            keeper(*renewed.pinSession);
    } catch (...) {
        failure = std::current_exception();
    }
    // m_busy is not cleared for a late answer: suspend() has already done so, and a newer call may
    // have set it again.
    if (!self || !current(g))
        co_return;
    m_busy = false;
    if (!failure) {
        m_lastError.reset();
        invalidateConnection();
        notify();
        co_await connectLive(g);
        co_return;
    }
    if (const OnlinePrestartException* refusal = controllerFailureOf(failure); controllerStopsReconnecting(refusal)) {
        m_lastError = *refusal;
        m_message = refusal->detail();
    } else {
        scheduleReconnect();
    }
    notify();
}

void OnlinePrestartController::askAgain()
{
    if (!m_lastError)
        return;
    // Asks for a preparation first, because the last attempt was refused in a way that connecting
    // alone would not mend.
    m_mustPrepareAgain = true;
    auto running = reconnect();
    Q_UNUSED(running);
}

// ---- statuses, sessions and commands

void OnlinePrestartController::storeInformationalState(const OnlinePrestartState& state, bool mutation)
{
    if (state.assetId != m_assetId)
        throw OnlinePrestartException(controllerAnotherAsset, std::nullopt, std::nullopt, mutation);
    // Once a timed status is known, one without a time cannot replace it, nor can an older one;
    // m_stale then stays as it was.
    if (m_lastObservedAt && (!state.observedAt || *state.observedAt < *m_lastObservedAt))
        return;
    m_state = state;
    checkSession(state);
    if (state.observedAt)
        m_lastObservedAt = state.observedAt;
    // An HTTP answer may be shown but does not prove the present state, so commands wait for the
    // next live status.
    m_stale = true;
}

std::optional<OnlinePrestartController::Session> OnlinePrestartController::expectedSession() const
{
    // The order matters: a sign-out under way watches the pre-start it was sent for, then comes
    // this controller's own receipt, and last the session found in use while preparing.
    if (m_signOutSession)
        return m_signOutSession;
    if (m_receipt && m_receipt->state.requiresLiveConfirmation)
        return Session{m_receipt->clientUuid, m_receipt->id};
    return m_inUseSession;
}

void OnlinePrestartController::checkSession(const OnlinePrestartState& state)
{
    const std::optional<Session> expected = expectedSession();
    if (!expected)
        return;
    // An expected session without a positive history id matches nothing, not even a status that
    // lacks one as well. Expected 41 with UUID A passes only for a status with both 41 and A.
    const bool matches = expected->historyId.value_or(0) > 0 && state.historyId == expected->historyId
        && state.clientUuid == expected->clientUuid;
    if (!matches)
        m_sessionMismatch = true;
}

// Whether the live status already proves that this very pre-start was signed out, which lets
// signOut() disregard a late or failed HTTP answer.
bool OnlinePrestartController::hasConfirmedSignOut(const Session& session) const
{
    if (!live() || !m_state || m_state->historyId != session.historyId || m_state->clientUuid != session.clientUuid
        || !m_state->signedOut)
        return false;
    return m_state->preStartStatus == QLatin1String("3")
        || m_state->status == QLatin1String("IMMOBILISED_PRE_START_DONE") || !m_state->requiresLiveConfirmation;
}

void OnlinePrestartController::completeCommandIfConfirmed()
{
    // Tested before isError() below, so a finished sign-out ends the command even when the status
    // also reports an error.
    if (live() && m_pendingCommand == Command::signOut && m_state && m_state->signedOut
        && m_state->preStartStatus == QLatin1String("3")) {
        m_signOutUnconfirmed = false;
        endCommand();
        return;
    }
    if (!live() || !m_state || m_state->isError())
        return;
    const QString& status = m_state->status;
    if (m_pendingCommand == Command::submit && m_receipt && matchesReceipt()) {
        // A failed receipt ends the wait, as does READY_TO_USE; the other cases cover a pre-start
        // that was signed out, abandoned or found not to be required meanwhile.
        if (m_receipt->failed() || status == QLatin1String("READY_TO_USE")
            || (m_state->signedOut
                && (status == QLatin1String("IMMOBILISED_PRE_START_DONE")
                    || status == QLatin1String("PRESTART_ABANDONED")))
            || (!m_state->requiresLiveConfirmation && status == QLatin1String("NOT_REQUIRED")))
            endCommand();
    } else if (m_pendingCommand == Command::signOut) {
        if (m_state->signedOut
            && (status == QLatin1String("IMMOBILISED_PRE_START_DONE") || !m_state->requiresLiveConfirmation))
            endCommand();
    }
}

void OnlinePrestartController::startCommand(Command command)
{
    m_pendingCommand = command;
    // Remembered beside the pending command so the time-out can tell whether it still concerns the
    // same one.
    m_timedCommand = command;
    m_commandSlow = false;
    m_commandTimer->start(commandWait);
}

void OnlinePrestartController::endCommand()
{
    m_pendingCommand = Command::none;
    // Without this, expectedSession() would go on judging new statuses by the pre-start that was
    // left.
    m_signOutSession.reset();
    m_commandSlow = false;
    m_commandTimer->stop();
}

// Thrown with the mutation flag set, so submit() keeps `uuid` as uncertain and a later reconcile()
// can look it up.
void OnlinePrestartController::validateReceipt(const OnlinePrestartSubmission& receipt, const QString& uuid) const
{
    // A receipt of another pre-start says nothing of this one, which may still have landed.
    if (receipt.clientUuid != uuid || receipt.state.assetId != m_assetId)
        throw OnlinePrestartException(controllerDifferentReceipt, std::nullopt, std::nullopt, true);
}

void OnlinePrestartController::acceptReceipt(const OnlinePrestartSubmission& receipt, const QString& uuid)
{
    validateReceipt(receipt, uuid);
    // Stored before the state, because checkSession() inside storeInformationalState() then
    // compares with the receipt's own session.
    m_receipt = receipt;
    m_uncertainUuid.reset();
    storeInformationalState(receipt.state, true);
    // storeInformationalState() returns early for an older state, so the status that stays in
    // place is checked against the new receipt here.
    if (m_state)
        checkSession(*m_state);
    // Nothing more is to come for such a receipt. Otherwise the command stays pending, unless a
    // newer live status kept in place already confirms it.
    if (receipt.failed() || !receipt.state.requiresLiveConfirmation)
        endCommand();
    else
        completeCommandIfConfirmed();
}

// Keeps a receipt that arrived after suspend(), so the same pre-start is not sent twice after
// resume(). Its state is not stored, as the live connection will bring a newer one.
void OnlinePrestartController::keepLateReceipt(const OnlinePrestartSubmission& receipt, const QString& uuid)
{
    validateReceipt(receipt, uuid);
    m_receipt = receipt;
    m_uncertainUuid.reset();
    if (receipt.failed() || !receipt.state.requiresLiveConfirmation)
        endCommand();
}

// Returns the error instead of throwing, so the coroutines can treat a wrong receipt exactly like
// a failed request. A late receipt is kept only while its UUID is still the one last submitted.
std::exception_ptr OnlinePrestartController::takeReceipt(const OnlinePrestartSubmission& receipt, const QString& uuid,
                                                         quint64 prepareGeneration)
{
    try {
        if (current(prepareGeneration))
            acceptReceipt(receipt, uuid);
        else if (!m_disposed && m_submittedUuid == uuid)
            keepLateReceipt(receipt, uuid);
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

// ---- commands

QCoro::Task<OnlinePrestartSubmission> OnlinePrestartController::submit(Json payload)
{
    if (m_disposed || m_suspended)
        throw OnlinePrestartException(controllerNoLongerActive);
    const auto uuidMember = payload.find("client_uuid");
    if (uuidMember == payload.end() || !uuidMember->is_string() || uuidMember->get_ref<const std::string&>().empty())
        throw OnlinePrestartException(controllerUuidRequired);
    const QString uuid = jsonQString(uuidMember->get_ref<const std::string&>());
    // A second UUID would be a second pre-start while the first may have landed; sending the same
    // UUID again is allowed.
    if (m_submittedUuid && *m_submittedUuid != uuid)
        throw OnlinePrestartException(controllerOtherAttempt);
    if (!canSubmit())
        throw OnlinePrestartException(controllerNotFreshToSubmit);
    std::string captureToken;
    if (m_preparation->captureToken && !m_preparation->captureToken->isEmpty()) {
        captureToken = m_preparation->captureToken->toStdString();
    } else if (const auto given = payload.find("capture_token"); given != payload.end() && given->is_string()) {
        captureToken = given->get<std::string>();
    }
    if (captureToken.empty())
        throw OnlinePrestartException(controllerCaptureGone);

    const quint64 g = m_prepareGeneration;
    m_submittedUuid = uuid;
    // Must be read before the insert below. It tells a repeat from a first try, which decides how
    // an "already received" refusal is understood.
    const bool repeat = m_triedUuids.contains(uuid);
    m_triedUuids.insert(uuid);
    m_sending = true;
    m_busy = true;
    m_message.clear();
    startCommand(Command::submit);
    notify();

    Json body = payload;
    // These members replace whatever the payload held, so the request names this controller's
    // asset, person and capture; only "taking_over" may come from the payload, and only as a
    // boolean.
    body["asset_id"] = m_assetId;
    body["identity"] = m_identity;
    body["capture_token"] = captureToken;
    const auto takingOver = payload.find("taking_over");
    body["taking_over"] = takingOver != payload.end() && takingOver->is_boolean() ? takingOver->get<bool>() : m_takingOver;

    const QPointer<OnlinePrestartController> self(this);
    std::optional<OnlinePrestartSubmission> receipt;
    std::exception_ptr failure;
    try {
        receipt = co_await m_api.submit(std::move(body));
    } catch (...) {
        failure = std::current_exception();
    }
    // With the controller gone no member may be touched, but the caller still learns the outcome.
    if (!self) {
        if (failure)
            std::rethrow_exception(failure);
        co_return std::move(*receipt);
    }

    if (receipt)
        failure = takeReceipt(*receipt, uuid, g);
    if (failure) {
        const OnlinePrestartException* refusal = controllerFailureOf(failure);
        const bool alreadyReceived = repeat && refusal && refusal->alreadyReceived();
        if (!m_disposed && m_submittedUuid == uuid) {
            // The platform may hold the pre-start: the UUID stays uncertain and the command
            // pending, and canSubmit() is false until reconcile() answers. After a plain refusal
            // both are cleared, so the person can correct and send again.
            if (alreadyReceived || (refusal && refusal->mutation())) {
                m_uncertainUuid = uuid;
            } else {
                m_uncertainUuid.reset();
                endCommand();
            }
            if (current(g))
                m_message = failureSentence(failure);
        }
        // A repeat the platform already holds is an answer lost earlier: look it up, like one.
        if (alreadyReceived)
            failure = std::make_exception_ptr(
                OnlinePrestartException(refusal->detail(), 409, std::nullopt, true, false));
    }
    // Cleared even when this answer is late, since suspend() leaves m_sending set; m_busy below is
    // cleared only by a call that is still current.
    m_sending = false;
    if (current(g)) {
        m_busy = false;
        notify();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*receipt);
}

QCoro::Task<OnlinePrestartSubmission> OnlinePrestartController::reconcile(QString clientUuid)
{
    if (m_disposed || m_suspended)
        throw OnlinePrestartException(controllerNoLongerActive);
    if (m_busy)
        throw OnlinePrestartException(controllerStillPending);
    if (clientUuid.isEmpty())
        throw OnlinePrestartException(controllerNothingToCheck);

    const quint64 g = m_prepareGeneration;
    m_busy = true;
    m_message.clear();
    // Makes this the UUID in question, so a receipt that arrives after suspend() is still accepted
    // by takeReceipt().
    m_submittedUuid = clientUuid;
    notify();

    const QPointer<OnlinePrestartController> self(this);
    std::optional<OnlinePrestartSubmission> receipt;
    std::exception_ptr failure;
    try {
        receipt = co_await m_api.lookup(clientUuid, m_identity);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        if (failure)
            std::rethrow_exception(failure);
        co_return std::move(*receipt);
    }

    if (receipt)
        failure = takeReceipt(*receipt, clientUuid, g);
    if (failure && current(g)) {
        const OnlinePrestartException* refusal = controllerFailureOf(failure);
        // Only 404 settles the question. A time-out or 500, for instance, leaves the UUID
        // uncertain and a new submission blocked.
        if (refusal && refusal->status() == 404) {
            // The platform never received it: a new submission may be made.
            m_uncertainUuid.reset();
            endCommand();
        } else {
            m_uncertainUuid = clientUuid;
        }
        m_message = failureSentence(failure);
    }
    if (current(g)) {
        m_busy = false;
        notify();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*receipt);
}

QCoro::Task<> OnlinePrestartController::signOut(std::optional<QString> pin)
{
    if (m_disposed || m_suspended)
        throw OnlinePrestartException(controllerNoLongerActive);
    if (!canSignOut())
        throw OnlinePrestartException(controllerNotFreshToSignOut);

    const quint64 g = m_prepareGeneration;
    // A copy, because live messages may replace m_state during the wait while the answer must be
    // judged by the pre-start that was shown.
    const OnlinePrestartState last = *m_state;
    const bool abandon = last.canAbandon;
    const Session target{last.clientUuid, last.historyId};
    std::optional<QString> receiptUuid;
    if (m_receipt && last.clientUuid && *last.clientUuid == m_receipt->clientUuid)
        receiptUuid = m_receipt->clientUuid;
    // From here checkSession() watches the pre-start being left, ahead of the receipt or the
    // session in use.
    m_signOutSession = target;
    // The time of sending is what signOutWaitOver() measures from when no clear confirmation
    // comes.
    m_signOutSentAt = m_clock.now();
    m_busy = true;
    m_sending = true;
    m_message.clear();
    startCommand(Command::signOut);
    notify();

    const QPointer<OnlinePrestartController> self(this);
    const Json identity = identityFor(pin);
    std::optional<OnlinePrestartState> answered;
    std::exception_ptr failure;
    try {
        // Leaving a pre-start, or signing out one this controller has no receipt for, goes by
        // asset with the expected history id. With receipt A and a status for A that offers no
        // leaving, the sign-out goes by UUID A.
        if (abandon || !receiptUuid)
            answered = co_await m_api.signOutAsset(m_assetId, abandon, last.historyId, identity);
        else
            answered = co_await m_api.signOut(*receiptUuid, identity);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }

    if (answered) {
        try {
            // If the socket confirmed the sign-out before this answer came, storing the answer
            // could mark that live status stale again.
            if (current(g) && !hasConfirmedSignOut(target))
                storeInformationalState(*answered, true);
            if (!m_disposed)
                m_signOutUnconfirmed = false;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // A failed request need not mean a failed sign-out. If the live status confirms it, nothing
    // stays unconfirmed; if the request may have been carried out, the command stays pending for a
    // later status; after a plain refusal it ends at once.
    if (failure && !m_disposed) {
        const bool confirmed = hasConfirmedSignOut(target);
        const OnlinePrestartException* refusal = controllerFailureOf(failure);
        m_signOutUnconfirmed = !confirmed && refusal && refusal->mutation();
        if (!m_signOutUnconfirmed && m_pendingCommand == Command::signOut)
            endCommand();
        if (current(g) && !confirmed)
            m_message = failureSentence(failure);
    }
    m_sending = false;
    if (current(g)) {
        m_busy = false;
        notify();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Starts no pending command: the answer is stored as a stale status and the next live one shows
// the result. A PIN, if given, goes with this request only.
QCoro::Task<> OnlinePrestartController::resendStart(std::optional<QString> pin)
{
    if (m_disposed || m_suspended)
        throw OnlinePrestartException(controllerNoLongerActive);
    if (!canResendStart())
        throw OnlinePrestartException(controllerNoMobilise);

    const quint64 g = m_prepareGeneration;
    const QString uuid = *m_state->clientUuid;
    m_busy = true;
    m_sending = true;
    m_message.clear();
    notify();

    const QPointer<OnlinePrestartController> self(this);
    std::exception_ptr failure;
    try {
        const OnlinePrestartState answered = co_await m_api.resendStart(uuid, identityFor(pin));
        // Stored inside the try, so an answer for another asset becomes a failure like any other.
        if (self && current(g))
            storeInformationalState(answered, true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    if (failure && current(g))
        m_message = failureSentence(failure);
    m_sending = false;
    if (current(g)) {
        m_busy = false;
        notify();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// ---- lifecycle

void OnlinePrestartController::suspend()
{
    if (m_disposed || m_suspended)
        return;
    m_suspended = true;
    // Makes every running coroutine late. A command already sent is not cancelled; its m_sending
    // stays set and delays a reconnect until it is answered.
    ++m_prepareGeneration;
    m_busy = false;
    invalidateConnection();
    notify();
}

QCoro::Task<> OnlinePrestartController::resume()
{
    if (m_disposed)
        co_return;
    const bool was = m_suspended;
    m_suspended = false;
    if (was)
        notify();
    // Also runs when the controller was not suspended, and then replaces the present connection
    // with a new one.
    co_await reconnect();
}

void OnlinePrestartController::dispose()
{
    if (m_disposed)
        return;
    // Set first, so no timer or late answer acts afterwards and notify() stays silent. This is
    // final: resume() returns at once, and a second call, such as the destructor's, does nothing.
    m_disposed = true;
    ++m_prepareGeneration;
    invalidateConnection();
    m_commandTimer->stop();
}

} // namespace vantorel
