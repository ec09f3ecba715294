/*
 * Tells the host whether the app is ready for an update, and passes the app's own two questions to
 * the host. prepare() lets runCheckpoints() and a time limit compete for one Race, and the first
 * to settle it gives the refusal or none. The generation tells whether a waiting preparation still
 * counts, which is how cancel() overtakes it. m_pending shares one answer among callers, and
 * m_alive tells a resumed coroutine whether the object still exists. The host is served only
 * between initialize() and detach().
 */
#include "desktop/windows_update_lifecycle.h"

#include "core/clock.h"
#include "desktop/window_focus.h"
#include "engine/channel_exceptions.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <utility>
#include <vector>

namespace vantorel {

const QString WindowsUpdateLifecycle::channelName = QStringLiteral("vantorel/updates");
const QString WindowsUpdateLifecycle::finishWorkMessage =
    QStringLiteral("Finish your current work before installing the update.");
const QString WindowsUpdateLifecycle::savingFailedMessage =
    QStringLiteral("Could not finish saving. Please try the update again.");

namespace {

// Resumes a waiting coroutine from the event loop, never from inside whoever settled it.
void resumeLater(std::coroutine_handle<> handle)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

// One turn of the event loop.
struct NextTurn
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const { resumeLater(handle); }
    void await_resume() const noexcept { }
};

} // namespace

WindowsUpdateLifecycle& WindowsUpdateLifecycle::instance()
{
    static WindowsUpdateLifecycle lifecycle(Clock::system());
    return lifecycle;
}

WindowsUpdateLifecycle* WindowsUpdateLifecycle::create(QQmlEngine*, QJSEngine*)
{
    WindowsUpdateLifecycle* lifecycle = &instance();
    // The instance is a function-local static, so the QML engine must not delete it.
    QJSEngine::setObjectOwnership(lifecycle, QJSEngine::CppOwnership);
    return lifecycle;
}

WindowsUpdateLifecycle::WindowsUpdateLifecycle(Clock& clock, engine::BinaryMessenger* messenger, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_channel(messenger ? engine::MethodChannel(channelName, messenger) : engine::MethodChannel(channelName))
    , m_releaseFocus(releaseKeyboardFocus)
{ }

WindowsUpdateLifecycle::~WindowsUpdateLifecycle()
{
    *m_alive = false;
    // Callers that joined a running preparation get false instead of waiting forever.
    if (m_pending)
        m_pending->set(false);
}

void WindowsUpdateLifecycle::initialize()
{
    const std::shared_ptr<bool> alive = m_alive;
    m_channel.setMethodCallHandler(
        [this, alive](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result) {
            if (!*alive)
                return;
            if (call.method == QLatin1String("prepareForUpdate")) {
                answerHost(std::move(result));
            } else if (call.method == QLatin1String("cancelUpdatePreparation")) {
                cancel();
                result->success();
            } else {
                result->notImplemented();
            }
        });
}

void WindowsUpdateLifecycle::detach()
{
    // The handler goes first, so no later host call can begin a preparation after the cancel.
    m_channel.setMethodCallHandler({});
    cancel();
}

QCoro::Task<> WindowsUpdateLifecycle::answerHost(std::shared_ptr<engine::MethodResult> result)
{
    QCoro::Task<bool> preparing = prepare();
    const bool ready = co_await std::move(preparing);
    // Only the coroutine's own result is used after the wait, so this needs no alive check.
    result->success(ready);
}

void WindowsUpdateLifecycle::registerCheckpoint(const QObject* owner, QString message, CanPrepare canPrepare,
                                                Prepare prepare)
{
    Checkpoint entry{owner, std::move(message), std::move(canPrepare), std::move(prepare)};
    // Replacing a checkpoint counts as well: a running preparation works on a copy of the list and
    // has to notice that the copy is stale.
    ++m_registrations;
    for (Checkpoint& existing : m_checkpoints)
        if (existing.owner == owner) {
            existing = std::move(entry);
            return;
        }
    m_checkpoints.append(std::move(entry));
}

void WindowsUpdateLifecycle::unregisterCheckpoint(const QObject* owner)
{
    const qsizetype removed = m_checkpoints.removeIf([owner](const Checkpoint& c) { return c.owner == owner; });
    if (removed > 0)
        ++m_registrations;
}

bool WindowsUpdateLifecycle::isRegistered(const QObject* owner) const
{
    for (const Checkpoint& c : m_checkpoints)
        if (c.owner == owner)
            return true;
    return false;
}

std::optional<QString> WindowsUpdateLifecycle::readiness(const Generation::Token& generation, quint64 registrations,
                                                         const QList<Checkpoint>& checkpoints) const
{
    // A screen that came or went meanwhile was not asked.
    if (!generation.isCurrent() || registrations != m_registrations)
        return finishWorkMessage;
    // The first checkpoint to refuse decides the message. One without a canPrepare function counts
    // as ready.
    for (const Checkpoint& c : checkpoints)
        if (c.canPrepare && !c.canPrepare())
            return c.message.isEmpty() ? finishWorkMessage : c.message;
    return std::nullopt;
}

QCoro::Task<> WindowsUpdateLifecycle::runCheckpoints(Generation::Token generation, Race race)
{
    const std::shared_ptr<bool> alive = m_alive;
    // Waiting a turn lets prepare() reach its own wait on the race before any checkpoint code
    // runs.
    NextTurn turn;
    co_await turn;
    if (!*alive || race.isSettled())
        co_return;
    // Screens can register or leave while a step is awaited, so the loop runs over a copy, and the
    // count taken with it shows whether the list has changed since.
    const quint64 registrations = m_registrations;
    const QList<Checkpoint> checkpoints = m_checkpoints;
    bool failed = false;
    try {
        if (const std::optional<QString> refusal = readiness(generation, registrations, checkpoints)) {
            race.set(refusal);
            co_return;
        }
        for (const Checkpoint& c : checkpoints) {
            bool done = true;
            if (c.prepare) {
                QCoro::Task<bool> step = c.prepare();
                done = co_await std::move(step);
            }
            // Past the time limit the step that was running finishes; no further step starts.
            if (!*alive || race.isSettled())
                co_return;
            if (!done) {
                race.set(c.message.isEmpty() ? finishWorkMessage : c.message);
                co_return;
            }
            // All checkpoints are asked again after each step, because the user may have begun new
            // work meanwhile. Three checkpoints mean four rounds of asking, counting the one
            // before the first step.
            if (const std::optional<QString> refusal = readiness(generation, registrations, checkpoints)) {
                race.set(refusal);
                co_return;
            }
        }
    } catch (...) {
        // An exception from a callback settles the race at once as a failed save, instead of
        // leaving the caller to wait for the time limit.
        failed = true;
    }
    if (!*alive)
        co_return;
    race.set(failed ? std::optional<QString>(savingFailedMessage) : std::nullopt);
}

QCoro::Task<bool> WindowsUpdateLifecycle::prepare()
{
    if (m_pending) {
        // A copy is awaited because m_pending may be reset before this caller resumes.
        const OneShot<bool> join = *m_pending;
        const bool joined = co_await join;
        co_return joined;
    }
    const std::shared_ptr<bool> alive = m_alive;
    const Generation::Token generation = m_generation.next();
    m_preparing = true;
    m_message.reset();
    if (m_releaseFocus)
        m_releaseFocus();
    emit changed();

    const OneShot<bool> outcome;
    // Stored before the checkpoints start, so a prepare() call made while they run joins this one.
    m_pending = outcome;
    const Race race;
    // If one step takes 4 seconds and the next 7, the limit answers at 10; the second step ends at
    // 11, finds the race settled, and no third begins.
    race.expireAfter(m_clock, timeLimit, std::optional<QString>(savingFailedMessage));
    runCheckpoints(generation, race);
    const std::optional<QString> refusal = co_await race;

    if (!*alive) {
        outcome.set(false);
        co_return false;
    }
    bool answer = false;
    // A cancellation or a newer preparation took over: this one changes nothing.
    if (generation.isCurrent()) {
        if (!refusal) {
            // m_preparing stays true and the generation stays current, so the app remains prepared
            // until cancel() or a new preparation.
            answer = true;
        } else {
            m_generation.invalidate();
            m_message = refusal;
            m_preparing = false;
            emit changed();
        }
    }
    // After a cancel(), m_pending may already hold a newer preparation's answer, which must not be
    // dropped here.
    if (m_pending == outcome)
        m_pending.reset();
    outcome.set(answer);
    co_return answer;
}

void WindowsUpdateLifecycle::cancel()
{
    // The race itself is not settled here. The running checkpoints find the old generation at
    // their next readiness() call, and prepare() then ignores the refusal. With nothing running,
    // this still takes back an earlier success.
    m_generation.invalidate();
    if (m_pending) {
        // Callers that joined it hear false now; the running preparation ends without effect.
        m_pending->set(false);
        m_pending.reset();
    }
    m_preparing = false;
    emit changed();
}

QCoro::Task<bool> WindowsUpdateLifecycle::isAvailable() const
{
    bool available = false;
    // Just these two exceptions become false; another kind would reach the awaiting caller.
    try {
        QCoro::Task<engine::EncodableValue> asking = m_channel.invokeMethod(QStringLiteral("isAvailable"));
        const engine::EncodableValue answer = co_await std::move(asking);
        available = answer.isBool() && answer.asBool();
    } catch (const engine::PlatformException&) {
        available = false;
    } catch (const engine::MissingPluginException&) {
        available = false;
    }
    co_return available;
}

QCoro::Task<bool> WindowsUpdateLifecycle::checkForUpdates() const
{
    bool started = false;
    try {
        QCoro::Task<engine::EncodableValue> asking = m_channel.invokeMethod(QStringLiteral("checkForUpdates"));
        const engine::EncodableValue answer = co_await std::move(asking);
        // An answer of another type counts as not started, so asBool() is called only on a bool.
        started = answer.isBool() && answer.asBool();
    } catch (const engine::PlatformException&) {
        started = false;
    } catch (const engine::MissingPluginException&) {
        started = false;
    }
    co_return started;
}

} // namespace vantorel
