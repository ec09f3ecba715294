#pragma once

// For the tests that kill a helper program at random points of its work: how many kills and
// which seed, running the helper until it is killed, and reading what it said. A helper says
// what it is about to do on one line, and "done" on the next once that call has returned.

#include "support/wait_until.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <optional>

namespace vantorel::testing {

struct KillRun
{
    int kills = 0;
    quint32 seed = 0;
};

/// The number of kills from `countVariable` (else `defaultKills`) and the seed from
/// `seedVariable` (else a random one), logged so that a failed run can be replayed.
inline KillRun killRunFromEnvironment(const char* countVariable, int defaultKills, const char* seedVariable,
                                      const char* what)
{
    KillRun run;
    run.kills = qEnvironmentVariableIsSet(countVariable) ? qEnvironmentVariableIntValue(countVariable) : defaultKills;
    run.seed = qEnvironmentVariableIsSet(seedVariable) ? quint32(qEnvironmentVariable(seedVariable).toUInt())
                                                       : QRandomGenerator::global()->generate();
    qInfo("%s kill seed %u (%s=%u replays its choices)", what, run.seed, seedVariable, run.seed);
    return run;
}

/// The helper program `name` beside the test's own.
inline QString helperProgram(const char* name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromLatin1(name);
}

/// A temporary folder that the helper's lives share and that goes with the run.
class KillRunFolder
{
public:
    /// The folder `name` made inside; empty when it could not be made.
    QString make(const QString& name) const
    {
        const QString path = m_dir.filePath(name);
        return m_dir.isValid() && QDir().mkpath(path) ? path : QString();
    }

private:
    QTemporaryDir m_dir;
};

/// When to kill, given what the helper said so far: none to wait for more, else after that many
/// milliseconds (0: at once). Asked each time the helper says more, until it answers.
using KillTrigger = std::function<std::optional<int>(const QByteArray& said)>;

/// What a killed helper said; `failure` tells why the run does not count.
struct KilledHelper
{
    QByteArray said;
    QString failure;
};

inline KilledHelper runUntilKilled(const QString& program, const QStringList& arguments, const KillTrigger& trigger)
{
    KilledHelper result;
    QProcess process;
    bool armed = false;
    // Armed as the lines come in, not at the next look, so that a short delay is short.
    const auto arm = [&] {
        if (armed)
            return;
        const std::optional<int> delayMs = trigger(result.said);
        if (!delayMs)
            return;
        armed = true;
        if (*delayMs <= 0)
            process.kill();
        else
            QTimer::singleShot(*delayMs, &process, &QProcess::kill);
    };
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [&] {
        result.said += process.readAllStandardOutput();
        arm();
    });
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        result.failure = process.errorString();
        return result;
    }
    arm();
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000)) {
        process.kill();
        process.waitForFinished();
        result.failure = QStringLiteral("the helper was not killed");
        return result;
    }
    if (process.exitStatus() != QProcess::CrashExit)
        result.failure =
            QStringLiteral("the helper stopped by itself: ") + QString::fromLocal8Bit(process.readAllStandardError());
    result.said += process.readAllStandardOutput();
    return result;
}

/// A helper's report read back: the calls that returned, in order, and the one it was in when
/// it was killed (none between calls).
struct HelperCalls
{
    QByteArrayList returned;
    std::optional<QByteArray> interrupted;
    QString fault;
};

inline HelperCalls readHelperCalls(const QByteArray& said)
{
    HelperCalls calls;
    for (const QByteArray& line : said.split('\n')) {
        if (line.isEmpty())
            continue;
        if (line == "done" && calls.interrupted) {
            calls.returned.append(*calls.interrupted);
            calls.interrupted.reset();
        } else if (line != "done" && !calls.interrupted) {
            calls.interrupted = line;
        } else {
            calls.fault = QStringLiteral("unexpected report: ") + QString::fromLatin1(line);
            return calls;
        }
    }
    return calls;
}

} // namespace vantorel::testing
