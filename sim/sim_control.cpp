/*
 * Carries test calls over to the simulator's thread and brings their results back. Nearly every
 * method hands run() a lambda that acts on the simulator and, where there is an answer, writes it
 * to a local variable that is returned once run() has come back. The named methods give out
 * copies, never pointers into the simulator's state. Changes that must not be separated by other
 * simulator work share one lambda, because the simulator's thread may do anything between two
 * run() calls.
 */
#include "sim/sim_control.h"

#include "sim/prestart_handset_access.h"
#include "sim/routes.h"
#include "sim/streams.h"

#include <QMetaObject>
#include <QThread>
#include <stdexcept>

namespace vantorel::sim {

void SimControl::run(const std::function<void(PlatformSimulator&)>& fn)
{
    // The QPointer turns null when the simulator is destroyed, so a call after that throws instead
    // of using a dangling pointer.
    if (!m_sim)
        throw std::logic_error("the simulator is not running");
    PlatformSimulator* sim = m_sim.data();
    // A blocking queued call to the current thread would wait for itself forever, so on the
    // simulator's own thread the function runs directly. This also lets code already inside run()
    // call these methods, and its exceptions then propagate in the ordinary way.
    if (QThread::currentThread() == sim->thread()) {
        fn(*sim);
        return;
    }
    // Exceptions must not cross the thread boundary unseen.
    std::exception_ptr failure;
    // The blocking connection keeps this stack frame alive until the lambda has finished, which is
    // what makes capturing fn, sim and failure by reference valid. The simulator's thread must be
    // running its event loop, or the caller waits without end.
    QMetaObject::invokeMethod(
        sim,
        [&] {
            try {
                fn(*sim);
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    // Rethrown on the calling thread with its original type, so an std::invalid_argument thrown
    // inside a lambda can be caught around the SimControl call.
    if (failure)
        std::rethrow_exception(failure);
}

bool SimControl::expireSession(const QString& sessionId)
{
    bool done = false;
    run([&](PlatformSimulator& s) { done = s.expireSession(sessionId); });
    return done;
}

int SimControl::expireSessionsOf(int websiteUserId)
{
    int n = 0;
    run([&](PlatformSimulator& s) {
        // sessionsOf() returns a list of copies, so the loop does not depend on the session hash
        // staying unchanged while sessions expire. Only expiries that report success are counted.
        for (const PlatformSession& session : s.sessions().sessionsOf(websiteUserId))
            n += s.expireSession(session.id) ? 1 : 0;
    });
    return n;
}

bool SimControl::deleteAccount(int websiteUserId)
{
    bool done = false;
    run([&](PlatformSimulator& s) { done = s.deleteAccount(websiteUserId); });
    return done;
}

QStringList SimControl::sessionIdsOf(int websiteUserId)
{
    QStringList ids;
    run([&](PlatformSimulator& s) {
        for (const PlatformSession& session : s.sessions().sessionsOf(websiteUserId))
            ids.append(session.id);
    });
    return ids;
}

void SimControl::failEndpoint(const QString& path, int status, int times)
{
    // The positional values are kind, path, status, delay in milliseconds and number of times; a
    // rule that has no use for a status or a delay passes 0 there. FaultRule's member order must
    // therefore stay in step with these initialisers.
    run([&](PlatformSimulator& s) { s.faults().add({FaultRule::Kind::Fail, path, status, 0, times}); });
}

void SimControl::delayEndpoint(const QString& path, int delayMs, int times)
{
    // Checked before run(), so a bad value throws without reaching the simulator and adds no rule.
    // Zero is accepted.
    if (delayMs < 0)
        throw std::invalid_argument("a delay is not negative");
    run([&](PlatformSimulator& s) { s.faults().add({FaultRule::Kind::Delay, path, 0, delayMs, times}); });
}

void SimControl::dropConnection(const QString& path, int times)
{
    run([&](PlatformSimulator& s) { s.faults().add({FaultRule::Kind::Drop, path, 0, 0, times}); });
}

void SimControl::dropBeforeReply(const QString& path, int times)
{
    FaultRule rule{FaultRule::Kind::Drop, path, 0, 0, times};
    // This explicit 0 is all that sets the rule apart from the one dropConnection() adds, which
    // leaves dropAfterBytes at its default.
    rule.dropAfterBytes = 0;
    run([&](PlatformSimulator& s) { s.faults().add(rule); });
}

void SimControl::stallReply(const QString& path, int times)
{
    run([&](PlatformSimulator& s) { s.faults().add({FaultRule::Kind::Stall, path, 0, 0, times}); });
}

void SimControl::answerRaw(const QString& path, const QByteArray& bytes, int times)
{
    FaultRule rule{FaultRule::Kind::Raw, path, 0, 0, times};
    rule.raw = bytes;
    run([&](PlatformSimulator& s) { s.faults().add(rule); });
}

void SimControl::answerEndless(const QString& path, int times)
{
    FaultRule rule{FaultRule::Kind::Endless, path, 200, 1, times};
    run([&](PlatformSimulator& s) { s.faults().add(rule); });
}

void SimControl::answerLarge(const QString& path, const QByteArray& contentType, qint64 bytes, bool lengthStated,
                             int times)
{
    // The rule is completed here by name and added in one go, so the simulator never sees it with
    // only some of its body settings.
    FaultRule rule{FaultRule::Kind::Large, path, 200, 0, times};
    rule.bodyBytes = bytes;
    rule.contentType = contentType;
    rule.lengthStated = lengthStated;
    run([&](PlatformSimulator& s) { s.faults().add(rule); });
}

int SimControl::bodiesCutShort()
{
    int n = 0;
    run([&](PlatformSimulator& s) { n = s.bodiesCutShort(); });
    return n;
}

void SimControl::clearFaults()
{
    run([](PlatformSimulator& s) { s.faults().clear(); });
}

int SimControl::requestCount(const QString& path)
{
    int n = 0;
    run([&](PlatformSimulator& s) { n = s.requestCount(path); });
    return n;
}

int SimControl::answeredCount(const QString& path)
{
    int n = 0;
    run([&](PlatformSimulator& s) { n = s.answeredCount(path); });
    return n;
}

SimRequest SimControl::lastRequest(const QString& path)
{
    // The optional tells "no request yet" apart from a request with empty fields. The exception is
    // thrown after run() has returned, already on the caller's side.
    std::optional<SimRequest> request;
    run([&](PlatformSimulator& s) { request = s.lastRequest(path); });
    if (!request)
        throw std::logic_error("no request was received on " + path.toStdString());
    return *request;
}

QList<ImmobilisationCommand> SimControl::immobilisationCommands()
{
    QList<ImmobilisationCommand> out;
    run([&](PlatformSimulator& s) { out = s.immobilisationCommands(); });
    return out;
}

int SimControl::immobilisationCommandCount()
{
    // Copies the whole command list across to count it, so the number belongs to one moment; a
    // later immobilisationCommands() call may already return more.
    return int(immobilisationCommands().size());
}

void SimControl::failNextImmobilisationCommand(int assetId)
{
    run([&](PlatformSimulator& s) {
        // The asset is looked up and changed within one lambda, so the pointer is used only on the
        // simulator's thread. For an unknown id the exception starts there and run() passes it on
        // to the caller.
        FleetAsset* a = s.fleet().asset(assetId);
        if (!a)
            throw std::invalid_argument("no such asset");
        a->failNextCommand = true;
    });
}

void SimControl::setWatchlistsEnabled(bool on)
{
    run([on](PlatformSimulator& s) { s.setWatchlistsEnabled(on); });
}

void SimControl::setAnalysisPending(int times)
{
    run([times](PlatformSimulator& s) { s.setAnalysisPending(times); });
}

void SimControl::setTripsScript(PlatformSimulator::TripsScript script)
{
    run([script](PlatformSimulator& s) { s.setTripsScript(script); });
}

void SimControl::setDefaultSpeedLimit(double kmh)
{
    run([kmh](PlatformSimulator& s) { s.setDefaultSpeedLimit(kmh); });
}

void SimControl::setHistoryReadings(RecordedReadings readings)
{
    run([readings](PlatformSimulator& s) { s.setHistoryReadings(readings); });
}

void SimControl::setMapPageToken(std::optional<QString> token)
{
    run([token](PlatformSimulator& s) { s.setMapPageToken(token); });
}

int SimControl::longHistoryAssetId()
{
    int id = 0;
    // The qualifier is needed: inside this class the plain name finds the member function, which
    // takes no argument and hides the namespace function.
    run([&id](PlatformSimulator& s) { id = sim::longHistoryAssetId(s.fleet()); });
    return id;
}

void SimControl::setAppSessionRefusal(int status)
{
    run([status](PlatformSimulator& s) { s.setAppSessionRefusal(status); });
}

void SimControl::setAppSessionIsolated(bool on)
{
    run([on](PlatformSimulator& s) { s.setAppSessionIsolated(on); });
}

void SimControl::pauseStream()
{
    run([](PlatformSimulator& s) { s.pauseStream(); });
}

void SimControl::resumeStream()
{
    run([](PlatformSimulator& s) { s.resumeStream(); });
}

void SimControl::stepStream(int ticks)
{
    run([&](PlatformSimulator& s) { s.stepStream(ticks); });
}

int SimControl::pushFleetMessage(const QByteArray& text)
{
    int n = 0;
    run([&](PlatformSimulator& s) { n = s.streams().pushFleetMessage(text); });
    return n;
}

int SimControl::pushCanMessage(int assetId, const QByteArray& text)
{
    int n = 0;
    run([&](PlatformSimulator& s) { n = s.streams().pushCanMessage(assetId, text); });
    return n;
}

void SimControl::setCanRate(int assetId, int perSecond, int fields)
{
    run([&](PlatformSimulator& s) { s.streams().setCanRate(assetId, perSecond, fields); });
}

int SimControl::closeCanStreams(int assetId)
{
    int n = 0;
    run([&](PlatformSimulator& s) { n = s.streams().closeCanStreams(assetId); });
    return n;
}

void SimControl::dropStreams()
{
    run([](PlatformSimulator& s) { s.streams().dropAll(); });
}

nlohmann::json SimControl::onlinePrestartState(int assetId)
{
    nlohmann::json state;
    run([&](PlatformSimulator& s) { state = s.onlinePrestartBoard().state(assetId); });
    return state;
}

void SimControl::setOnlinePrestartState(int assetId, const nlohmann::json& state)
{
    run([&](PlatformSimulator& s) { s.onlinePrestartBoard().setState(assetId, state); });
}

void SimControl::updateOnlinePrestartState(int assetId, const nlohmann::json& patch)
{
    run([&](PlatformSimulator& s) { s.onlinePrestartBoard().update(assetId, patch); });
}

void SimControl::scriptOnlinePrestart(int assetId, QList<OnlinePrestartBoard::ScriptStep> steps)
{
    // Moving out of the captured list is fine because run() invokes the lambda at most once and
    // steps is this method's own copy.
    run([&](PlatformSimulator& s) { s.onlinePrestartBoard().setScript(assetId, std::move(steps)); });
}

void SimControl::silenceOnlinePrestart(int assetId, bool silent)
{
    run([&](PlatformSimulator& s) { s.onlinePrestartBoard().setSilent(assetId, silent); });
}

void SimControl::pushOnlinePrestartStatus(int assetId)
{
    run([&](PlatformSimulator& s) { s.onlinePrestartBoard().pushNow(assetId); });
}

void SimControl::pushOnlinePrestartStatusObservedAt(int assetId, qint64 offsetMs)
{
    run([&](PlatformSimulator& s) { s.onlinePrestartBoard().pushObservedAt(assetId, offsetMs); });
}

void SimControl::pushOnlinePrestartFrame(int assetId, const QByteArray& frame, bool binary)
{
    run([&](PlatformSimulator& s) { s.onlinePrestartBoard().pushRaw(assetId, frame, binary); });
}

void SimControl::closeOnlinePrestartSockets(int assetId, int code)
{
    run([&](PlatformSimulator& s) { s.onlinePrestartBoard().closeSockets(assetId, code); });
}

int SimControl::onlinePrestartSocketCount(int assetId)
{
    int n = 0;
    // Counted at the stream hub that holds the sockets, not at the board that holds the statuses.
    run([&](PlatformSimulator& s) { n = s.streams().prestartOnline().count(assetId); });
    return n;
}

int SimControl::onlinePrestartMessagesSent(int assetId)
{
    int n = 0;
    run([&](PlatformSimulator& s) { n = s.streams().prestartOnline().sentCount(assetId); });
    return n;
}

int SimControl::fleetStreamCount()
{
    int n = 0;
    run([&](PlatformSimulator& s) { n = s.streams().count(StreamHub::Kind::Fleet); });
    return n;
}

int SimControl::canStreamCount()
{
    int n = 0;
    run([&](PlatformSimulator& s) { n = s.streams().count(StreamHub::Kind::Can); });
    return n;
}

QList<int> SimControl::seedOnlinePrestartHistory(int websiteUserId, int assetId, int count)
{
    QList<int> ids;
    run([&](PlatformSimulator& s) {
        // Both image buffers are built on the first call and shared by all later records. They are
        // a short header followed by filler bytes, 266 and 136 bytes long.
        static const QByteArray jpeg = QByteArray::fromHex("ffd8ffe000104a464946") + QByteArray(256, '\x11');
        static const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a") + QByteArray(128, '\x22');
        // Read once, so that all records are spaced from the same moment even if the clock moves
        // during the loop.
        const qint64 now = s.clock().nowMs();
        for (int i = 0; i < count; ++i) {
            SimOnlinePrestart prestart;
            prestart.assetId = assetId;
            prestart.websiteUserId = websiteUserId;
            prestart.outcome = QStringLiteral("success-no");
            prestart.templateId = 901;
            prestart.templateTitle = QStringLiteral("Daily check");
            // Record 0 starts 60 s before now and ends 30 s before it; record 1 starts 120 s and
            // ends 90 s before. The records therefore never overlap, none ends in the future, and
            // the ids come out newest first. With a count of 0 or less nothing is added and the
            // list is empty.
            prestart.startMs = now - (i + 1) * minuteMs;
            prestart.endMs = prestart.startMs + 30 * secondMs;
            prestart.signedOut = true;
            SimOnlinePrestartAnswer fine;
            fine.questionId = 9011;
            fine.questionTitle = QStringLiteral("Lights work");
            // Only this second answer departs from the defaults: it sits at index 1, is answered
            // false, and carries a description and a photo. The first answer sets just its
            // question.
            SimOnlinePrestartAnswer defect;
            defect.questionId = 9012;
            defect.answerIndex = 1;
            defect.questionTitle = QStringLiteral("Tyres undamaged");
            defect.answer = false;
            defect.answerNoOperates = true;
            defect.description = QStringLiteral("Cut in the left rear tyre");
            defect.photos.append(SimOnlinePrestartImage{0, "image/jpeg", jpeg});
            prestart.answers = {fine, defect};
            prestart.signature = SimOnlinePrestartImage{0, "image/png", png};
            // The record is moved into the store, so the id is taken from what add() returns and
            // not from the local variable.
            ids.append(s.onlinePrestarts().add(std::move(prestart)).id);
        }
    });
    return ids;
}

int SimControl::onlinePrestartReceivedCount(const QString& clientUuid)
{
    int n = 0;
    run([&](PlatformSimulator& s) {
        if (const SimOnlinePrestart* prestart = s.onlinePrestarts().byUuid(clientUuid))
            n = prestart->received;
    });
    return n;
}

void SimControl::expireOnlinePrestartCursors()
{
    run([](PlatformSimulator& s) { s.onlinePrestarts().expireCursors(); });
}

void SimControl::setOnlinePrestartCaptureLifetime(qint64 ms)
{
    run([ms](PlatformSimulator& s) { s.onlinePrestarts().captureLifetimeMs = ms; });
}

QString SimControl::issueOnlinePrestartPinPass(int websiteUserId)
{
    QString pass;
    run([&](PlatformSimulator& s) { pass = s.onlinePrestarts().issuePinPass(websiteUserId); });
    return pass;
}

QString SimControl::onlinePrestartOperatorPin(int websiteUserId)
{
    // Needs only the user id, so it goes without run() and works on the caller's thread, even when
    // no simulator is running.
    return prestartOperatorPin(websiteUserId);
}

LivePrestartHistorySet SimControl::seedLivePrestartHistory()
{
    LivePrestartHistorySet set;
    // Spelled out in full because the member function of the same name would otherwise be found
    // first.
    run([&](PlatformSimulator& s) { set = vantorel::sim::seedLivePrestartHistory(s); });
    return set;
}

void SimControl::setOnlinePrestartsMoveOn(bool on)
{
    run([on](PlatformSimulator& s) { s.onlinePrestartBoard().movesOnByItself = on; });
}

void SimControl::setOnlinePrestartsWaitForIgnition(bool on)
{
    run([on](PlatformSimulator& s) { s.onlinePrestartBoard().waitsForIgnition = on; });
}

bool SimControl::playOnlinePrestartStatus(int assetId, const QString& name)
{
    bool known = false;
    run([&](PlatformSimulator& s) {
        // The patch takes its times from the simulator clock, not the wall clock, so they agree
        // with a clock that a test has moved. An unknown name gives no patch and leaves the board
        // as it was.
        if (const std::optional<nlohmann::json> patch = livePrestartStatusPatch(name, s.clock().nowMs())) {
            s.onlinePrestartBoard().update(assetId, *patch);
            known = true;
        }
    });
    return known;
}

bool SimControl::scriptOnlinePrestartStatuses(int assetId, const QStringList& names, qint64 stepMs)
{
    bool known = true;
    run([&](PlatformSimulator& s) {
        QList<OnlinePrestartBoard::ScriptStep> steps;
        // Two measures of time are kept: at is an absolute moment for the times inside a patch,
        // while a step stores only its wait after the one before. With stepMs 1000 and three names
        // starting at T, the patches are made for T+1000, T+2000 and T+3000, and the steps each
        // hold 1000.
        qint64 at = s.clock().nowMs();
        for (const QString& name : names) {
            at += stepMs;
            // Times in a patch are those of the moment the step plays.
            const std::optional<nlohmann::json> patch = livePrestartStatusPatch(name, at);
            if (!patch) {
                known = false;
                // Leaves the lambda before setScript() is reached, so one unknown name discards
                // the steps gathered so far and an earlier script stays in place.
                return;
            }
            steps.append({stepMs, *patch});
        }
        // Reached only when all names were known. An empty list of names gets here too, sets an
        // empty script and returns true.
        s.onlinePrestartBoard().setScript(assetId, std::move(steps));
    });
    return known;
}

void SimControl::loseOnlinePrestartSubmitAnswer(int times)
{
    // Half the answer, then the connection closes: an HTTP client resends a request whose
    // connection closed before any answer, so one that closes before a byte would be answered
    // on the resend.
    dropConnection(QStringLiteral("/api/v1/prestart/online/submissions/"), times);
}

void SimControl::makeOnlinePrestartStale(int assetId)
{
    run([assetId](PlatformSimulator& s) {
        OnlinePrestartBoard& board = s.onlinePrestartBoard();
        // Silence has to be lifted first, since a silent asset's sockets would not get the push.
        // The order matters at the other end as well: the status dated 60000 ms back must be the
        // last thing sent before silence returns. Doing all three in one lambda leaves no gap in
        // which a heartbeat could make the status look fresh again.
        board.setSilent(assetId, false);
        board.pushObservedAt(assetId, -minuteMs);
        board.setSilent(assetId, true);
    });
}

void SimControl::endNativePrestartAccess(qint64 prestartId)
{
    run([prestartId](PlatformSimulator& s) { s.onlinePrestarts().nativeRecordsLosingAccess.insert(prestartId); });
}

void SimControl::setPinSignInServed(bool on)
{
    run([on](PlatformSimulator& s) { s.onlinePrestarts().pinSignInServed = on; });
}

void SimControl::lockOperatorPin(int websiteUserId, bool locked)
{
    run([websiteUserId, locked](PlatformSimulator& s) {
        // Locks are plain membership of a set, so locking twice or unlocking someone who was not
        // locked changes nothing, and one unlock undoes any number of locks.
        QSet<int>& operators = s.onlinePrestarts().lockedPinOperators;
        if (locked)
            operators.insert(websiteUserId);
        else
            operators.remove(websiteUserId);
    });
}

void SimControl::lockPinScreen(int assetId, bool locked)
{
    run([assetId, locked](PlatformSimulator& s) {
        // This set holds asset ids, whereas the operator lock holds user ids; the two are
        // independent, and releasing one leaves the other in force.
        QSet<int>& screens = s.onlinePrestarts().lockedPinScreens;
        if (locked)
            screens.insert(assetId);
        else
            screens.remove(assetId);
    });
}

QString SimControl::enrolKioskScreen(int assetId, int websiteUserId)
{
    QString token;
    run([&](PlatformSimulator& s) { token = sim::enrolKioskScreen(s, assetId, websiteUserId).token; });
    return token;
}

QString SimControl::lastKioskToken()
{
    QString token;
    run([&](PlatformSimulator& s) {
        // last() must not be called on an empty list, hence the test; the token then stays the
        // empty string.
        if (!s.kiosks().screens().isEmpty())
            token = s.kiosks().screens().last().token;
    });
    return token;
}

std::optional<SimKioskScreen> SimControl::kioskScreen(const QString& token)
{
    std::optional<SimKioskScreen> screen;
    run([&](PlatformSimulator& s) {
        if (const SimKioskScreen* found = s.kiosks().screenOfToken(token))
            screen = *found;
    });
    return screen;
}

bool SimControl::retireKioskScreen(const QString& token)
{
    bool done = false;
    // Qualified so that the call goes to the namespace function and not back to this one-argument
    // member.
    run([&](PlatformSimulator& s) { done = sim::retireKioskScreen(s, token); });
    return done;
}

void SimControl::setKioskBundleWithoutHandset(bool on)
{
    run([on](PlatformSimulator& s) { s.kiosks().bundleWithoutHandset = on; });
}

void SimControl::setKioskScreenIdAsText(bool on)
{
    run([on](PlatformSimulator& s) { s.kiosks().screenIdAsText = on; });
}

QList<int> SimControl::assetIdsOfClient(int clientId)
{
    QList<int> ids;
    // The ids follow the fleet's own order; a client without assets gives an empty list, not an
    // error.
    run([&](PlatformSimulator& s) {
        for (const FleetAsset& a : s.fleet().assets())
            if (a.clientId == clientId)
                ids.append(a.id);
    });
    return ids;
}

QByteArray SimControl::assetJson(int assetId)
{
    QByteArray out;
    run([&](PlatformSimulator& s) {
        // The text is produced inside the lambda, while the asset cannot change under it. dump()
        // without an indent gives compact JSON on one line.
        if (const FleetAsset* a = s.fleet().asset(assetId))
            out = QByteArray::fromStdString(s.assetJson().full(*a).dump());
    });
    return out;
}

} // namespace vantorel::sim
