#pragma once

// For the helper programs that a test starts and kills: they die with the test, and a failure
// ends them, so that the test sees a helper stop by itself instead of idling.

#include <QCoreApplication>
#include <QStringList>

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

/// The whole main() of a helper that works until it is killed: it dies with the test, takes
/// exactly `arguments` arguments (else it returns 2) and runs what `start` makes of them under
/// stopOnFailure().
template <typename Start>
int runHelper(int argc, char** argv, int arguments, const char* name, Start start)
{
    if (!dieWithParent())
        return 3;
    QCoreApplication app(argc, argv);
    if (argc != arguments + 1)
        return 2;
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given.append(QString::fromLocal8Bit(argv[i]));
    QCoro::Task<> running = stopOnFailure(name, start(given));
    return app.exec();
}

} // namespace vantorel::testing
