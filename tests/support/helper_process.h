#pragma once

// For the helper programs that a test starts and kills: they die with the test, and a failure
// ends them, so that the test sees a helper stop by itself instead of idling.

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <exception>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace vantorel::testing {

/// Has the system kill this process when the test that started it ends; false when that cannot
/// be set up or the test has already gone.
inline bool dieWithParent()
{
#ifdef Q_OS_LINUX
    const pid_t parent = getppid();
    return prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == parent;
#else
    return true;
#endif
}

/// Says one line on stdout at once, for the test that reads what the helper is doing.
inline void sayLine(const QByteArray& line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

/// Awaits `work`; when it fails, says why on stderr under `name` and ends the event loop with 1.
inline QCoro::Task<> stopOnFailure(const char* name, QCoro::Task<> work)
{
    try {
        co_await std::move(work);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", name, error.what());
        QCoreApplication::exit(1);
    }
}

} // namespace vantorel::testing
