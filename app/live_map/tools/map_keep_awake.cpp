/*
 * Turns the claims of several owners into one on/off state of the host. A change edits the wanted
 * set first, then starts or joins a run that calls the host until its confirmed state matches that
 * set; afterwards the change settles its own claim as confirmed or rolled back. Coroutines here
 * may outlive the arbiter, so each holds its own copy of the alive flag and tests it after a host
 * call before touching members. The arbiter has no locks and relies on running in one event loop.
 */
#include "live_map/tools/map_keep_awake.h"

#include "engine/channel_exceptions.h"
#include "engine/method_channel.h"

#include <QTimer>

namespace vantorel {

namespace {

/// Resumes on the next turn of the event loop, unless `context` is gone by then.
QCoro::Task<> nextTurn(QObject* context)
{
    OneShot<> turn(context);
    QTimer::singleShot(0, context, [turn] { turn.set(); });
    co_await turn;
}

} // namespace

QCoro::Task<> UnavailableKeepAwakeHost::setAwake(bool)
{
    throw MapKeepAwakeUnavailable();
    // Makes this a coroutine, so the error reaches the caller at co_await and not at the call
    // itself.
    co_return;
}

QCoro::Task<> ChannelKeepAwakeHost::setAwake(bool awake)
{
    const QString name = QStringLiteral("vantorel/map_files");
    const engine::MethodChannel channel =
        m_messenger ? engine::MethodChannel(name, m_messenger) : engine::MethodChannel(name);
    try {
        auto call = channel.invokeMethod(QStringLiteral("setKeepAwake"), engine::EncodableValue(awake));
        co_await call;
    } catch (const engine::MissingPluginException&) {
        throw MapKeepAwakeUnavailable();
    } catch (const engine::PlatformException& error) {
        throw MapKeepAwakePlatformError(error.message());
    }
}

MapKeepAwake::MapKeepAwake(MapKeepAwakeHost& host)
    : m_host(&host)
{ }

MapKeepAwake::~MapKeepAwake()
{
    *m_alive = false;
}

MapKeepAwake& MapKeepAwake::shared()
{
    // Built before the arbiter and so destroyed after it, as the arbiter keeps a pointer to it.
    static ChannelKeepAwakeHost host;
    static MapKeepAwake instance(host);
    return instance;
}

QCoro::Task<> MapKeepAwake::setClaim(const void* owner, bool on)
{
    return change(owner, on, true);
}

QCoro::Task<> MapKeepAwake::release(const void* owner)
{
    return change(owner, false, false);
}

QCoro::Task<> MapKeepAwake::resynchronise()
{
    // An undetermined state matches neither on nor off, so this forces a new host call; with a run
    // in flight it only waits for that run and receives its failure.
    if (m_applied == Applied::undetermined || (m_run && !m_run->isSettled())) {
        auto running = synchronise();
        co_await running;
    }
}

QCoro::Task<> MapKeepAwake::change(const void* owner, bool enabled, bool rollBack)
{
    const bool wasConfirmed = m_confirmed.contains(owner);
    // Tokens are compared by address, not by value: the newest one stored marks the owner's latest
    // change.
    const auto token = std::make_shared<const int>(0);
    m_latest.insert(owner, token);
    if (enabled)
        m_desired.insert(owner);
    else
        m_desired.remove(owner);
    // A release forgets the confirmed claim before the host answers, so a later failed change
    // cannot bring it back.
    if (!rollBack)
        m_confirmed.remove(owner);
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        auto running = synchronise();
        co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    // A newer change of the same owner decides its claim.
    const bool latest = m_latest.value(owner) == token;
    if (latest) {
        if (!failure) {
            if (enabled)
                m_confirmed.insert(owner);
            else
                m_confirmed.remove(owner);
        } else if (rollBack) {
            // With a confirmed claim, a failed setClaim(owner, false) puts the claim back; without
            // one, a failed setClaim(owner, true) leaves none.
            if (wasConfirmed)
                m_desired.insert(owner);
            else
                m_desired.remove(owner);
        }
        m_latest.remove(owner);
    }
    if (failure)
        std::rethrow_exception(failure);
}

bool MapKeepAwake::inLine() const
{
    // Only the change between no claim and some claim matters: when one of two owners lets go, the
    // set is not empty, the wanted state is still on, and the host is not called.
    return m_applied == (m_desired.isEmpty() ? Applied::off : Applied::on);
}

QCoro::Task<> MapKeepAwake::synchronise()
{
    // A run in flight is joined even when the states match now, since its pending call may still
    // change the host.
    if (!(m_run && !m_run->isSettled()) && inLine())
        co_return;
    OneShot<> run = sharedRun<void>(m_run, [this] { return runSynchronisation(); });
    co_await run;
}

QCoro::Task<> MapKeepAwake::runSynchronisation()
{
    const std::shared_ptr<bool> alive = m_alive;
    // Waiting one turn gathers changes made together: a claim set and dropped in the same turn
    // ends in line and makes no host call.
    auto turn = nextTurn(&m_context);
    co_await turn;
    try {
        while (!inLine()) {
            const bool wanted = !m_desired.isEmpty();
            // The failure is carried out of the handler because co_await is not allowed inside a
            // catch block.
            std::exception_ptr failed;
            try {
                auto applying = m_host->setAwake(wanted);
                co_await applying;
                if (!*alive)
                    co_return;
                m_applied = wanted ? Applied::on : Applied::off;
            } catch (...) {
                failed = std::current_exception();
            }
            if (!*alive)
                co_return;
            if (!failed)
                continue;
            // A failure counts only if the wish still stands. If "on" failed but the last claim
            // went meanwhile, "off" is sent instead, and a failure of that second call ends the
            // run.
            const bool now = !m_desired.isEmpty();
            if (now == wanted)
                std::rethrow_exception(failed);
            // The wish turned while the call ran: one more try for the new state.
            auto applying = m_host->setAwake(now);
            co_await applying;
            if (!*alive)
                co_return;
            m_applied = now ? Applied::on : Applied::off;
        }
    } catch (const MapKeepAwakeUnavailable&) {
        // The host has no such call: nothing changed there.
        throw;
    } catch (...) {
        // The call may have taken effect before it failed, so neither state can be assumed; the
        // next change or resynchronise() calls the host again.
        if (*alive)
            m_applied = Applied::undetermined;
        throw;
    }
}

// `failure` must hold an exception, as rethrowing a null pointer is undefined. A platform error
// without a sentence, or with an empty one, falls through to the general message.
QString keepAwakeFailureMessage(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const MapKeepAwakeUnavailable&) {
        return QStringLiteral("Keeping the display awake is unavailable on this device.");
    } catch (const MapKeepAwakePlatformError& error) {
        if (error.message() && !error.message()->isEmpty())
            return *error.message();
    } catch (...) {
    }
    return QStringLiteral("Could not change the display setting.");
}

} // namespace vantorel
