/*
 * Drives one walk as a chain of child processes: the simulator first, then the host app, which may
 * be started again where the walk asks for it. start() builds the environment and launches the
 * first app run; from then on the event loop drives the work through the process's signals. The
 * "[walk]" lines the app prints decide what its end means: a restart, a pass, a quit to be timed
 * or a failure. Output gathers over the runs in one string, and finish() settles the verdict once.
 */
#include "e2e_walks/walk_run.h"

#include "support/isolated_app_home.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace vantorel::walks {

using vantorel::testing::isolatedAppEnvironment;

// m_sim reads m_programs, since the parameter is already moved from here; this holds because the
// class declares m_programs before m_sim.
WalkRun::WalkRun(const Walk& walk, const WalkBook& book, WalkPrograms programs)
    : m_walk(walk)
    , m_programs(std::move(programs))
    , m_sim(m_programs.simulator, book.simulatorFlags)
{ }

void WalkRun::start()
{
    m_started = true;
    m_clock.start();
    if (!m_home.isValid() || !m_sim.start(m_programs.simulatorStartMs)) {
        finish(false, QStringLiteral("the simulator did not start: ") + m_sim.failure());
        return;
    }
    const std::optional<QProcessEnvironment> environment = isolatedAppEnvironment(QDir(m_home.path()));
    if (!environment || !QDir().mkpath(m_home.filePath(QStringLiteral("Documents")))) {
        finish(false, QStringLiteral("the app's home folder could not be made in ") + m_home.path());
        return;
    }
    m_environment = *environment;
    m_environment.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), m_home.filePath(QStringLiteral("Documents")));
    // The demo's settings: the platform, its certificate, the map services, all the simulator.
    m_environment.insert(QStringLiteral("VANTOREL_PLATFORM_HOST"), m_sim.host());
    m_environment.insert(QStringLiteral("VANTOREL_PLATFORM_CA"), m_sim.caFile());
    m_environment.insert(QStringLiteral("VANTOREL_MAP_TILE_ORIGIN"), m_sim.origin());
    m_environment.insert(QStringLiteral("VANTOREL_MAP_SCRIPT_ORIGIN"), m_sim.origin());
    m_environment.insert(QStringLiteral("VANTOREL_MAP_SERVICE_ORIGIN"), m_sim.origin());
    m_environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.webenginecontext.info=false"));
    m_environment.insert(QStringLiteral("VANTOREL_WALK_STATE"), m_home.filePath(QStringLiteral("walk-state.json")));
    if (!m_environment.contains(QStringLiteral("VANTOREL_WALK_WINDOW")))
        m_environment.insert(QStringLiteral("VANTOREL_WALK_WINDOW"), QStringLiteral("1600x1000"));
    m_environment.insert(QStringLiteral("VANTOREL_WALK_DOWNLOADS"), m_home.filePath(QStringLiteral("Documents")));
    // The extras go in last, so a caller's value replaces one set above under the same name. They
    // are read here alone: setEnvironment() after start() changes nothing.
    for (const QString& name : m_extra.keys())
        m_environment.insert(name, m_extra.value(name));
    runApp(0, false);
}

void WalkRun::check()
{
    if (m_started && !m_finished && !m_sim.running())
        finish(false, m_sim.failure());
    // Twice the limit leaves a slow app room to end by itself and be judged by quitEnded(). At the
    // plain limit of 5000 ms, an app ending after 7000 ms is reported with that time, and one
    // still running past 10000 ms is killed.
    if (!m_finished && m_quit.isValid() && m_quit.elapsed() > 2 * quitLimit())
        finish(false,
               QStringLiteral("the app was still running %1 ms after the walk quit it").arg(m_quit.elapsed()));
}

qint64 WalkRun::quitLimit()
{
    const double scale = qEnvironmentVariable("VANTOREL_WALK_TIME_SCALE").toDouble();
    return qint64(5000 * std::max(1.0, scale));
}

// Searches the whole output, not the new piece, because a line may arrive split over two reads.
// The timer starts at the first sighting and later pieces leave it alone.
void WalkRun::noteOutput(const QString& text)
{
    m_output += text;
    if (!m_quit.isValid()
        && (m_output.startsWith(QLatin1String("[walk] quit at "))
            || m_output.contains(QLatin1String("\n[walk] quit at "))))
        m_quit.start();
}

void WalkRun::runApp(int from, bool resumed)
{
    m_app = std::make_unique<QProcess>();
    m_app->setProcessEnvironment(m_environment);
    m_app->setProcessChannelMode(QProcess::SeparateChannels);
    QStringList arguments{QStringLiteral("--walks-file"), m_programs.walksFile,
                          QStringLiteral("--walk"), m_walk.key, QStringLiteral("--from"), QString::number(from)};
    // The host's argument() finds a name only when another argument follows it, so the flag needs
    // a value; what the value says is not read.
    if (resumed)
        arguments << QStringLiteral("--resumed") << QStringLiteral("1");
    QObject::connect(m_app.get(), &QProcess::readyReadStandardOutput, m_app.get(),
                     [this] { noteOutput(QString::fromLocal8Bit(m_app->readAllStandardOutput())); });
    QObject::connect(m_app.get(), &QProcess::readyReadStandardError, m_app.get(),
                     [this] { m_errors += QString::fromLocal8Bit(m_app->readAllStandardError()); });
    QObject::connect(m_app.get(), &QProcess::finished, m_app.get(),
                     [this](int code, QProcess::ExitStatus status) { appEnded(code, status); });
    m_app->start(m_programs.host, arguments);
}

void WalkRun::appEnded(int code, QProcess::ExitStatus status)
{
    noteOutput(QString::fromLocal8Bit(m_app->readAllStandardOutput()));
    m_errors += QString::fromLocal8Bit(m_app->readAllStandardError());
    // This runs inside the process's own signal, so the object may not be deleted yet. Releasing
    // it also empties m_app, which keeps finish() from killing a process that has ended.
    m_app.release()->deleteLater();
    if (m_finished)
        return;
    if (m_quit.isValid()) {
        quitEnded(code, status);
        return;
    }
    // A line of its own, from its start: "[walk] restart at <step> after <ms> ms".
    static const QRegularExpression restart(QStringLiteral("(?:\\A|\\n)\\[walk\\] restart at ([a-z0-9-]+) "));
    const bool clean = status == QProcess::NormalExit && code == 0;
    const bool done = m_output.contains(QLatin1String("\n[walk] done")) || m_output.startsWith(QLatin1String("[walk] done"));
    QRegularExpressionMatch lastRestart;
    for (auto it = restart.globalMatch(m_output); it.hasNext();)
        lastRestart = it.next();
    if (!clean) {
        finish(false, status == QProcess::CrashExit ? QStringLiteral("the app crashed")
                                                   : QStringLiteral("the app exited with code %1").arg(code));
    } else if (done) {
        finish(true, {});
    } else if (lastRestart.hasMatch() && m_restarts < 5 && lastRestart.capturedStart() >= m_restartSeen) {
        // Output of earlier runs stays in m_output, so a restart line counts once. If it ended at
        // 140, a next run that prints no new one finds the old match starting before 140 and
        // fails.
        m_restartSeen = lastRestart.capturedEnd();
        ++m_restarts;
        int index = 0;
        while (index < m_walk.steps.size() && m_walk.steps.at(index).key != lastRestart.captured(1))
            ++index;
        runApp(index, true);
    } else {
        finish(false, QStringLiteral("the app ended before the walk did"));
    }
}

void WalkRun::quitEnded(int code, QProcess::ExitStatus status)
{
    const qint64 took = m_quit.elapsed();
    if (status != QProcess::NormalExit)
        finish(false, QStringLiteral("the app crashed while it quit"));
    else if (code != 0)
        finish(false, QStringLiteral("the app quit with code %1").arg(code));
    else if (m_output.contains(QLatin1String("\n[walk] FAIL")))
        finish(false, QStringLiteral("the app failed while it quit"));
    else if (took > quitLimit())
        finish(false, QStringLiteral("the app took %1 ms to quit (at most %2)").arg(took).arg(quitLimit()));
    else
        finish(true, QStringLiteral("; the app ended %1 ms after the quit").arg(took));
}

void WalkRun::finish(bool passed, QString why)
{
    if (m_finished)
        return;
    if (passed && !m_sim.running()) {
        passed = false;
        why.clear();
        m_report = m_sim.failure();
    }
    // Set before the kill: waiting for the process can bring appEnded() in here, which then adds
    // the last output to the report and stops at its m_finished test.
    m_finished = true;
    m_passed = passed;
    if (m_app) {
        m_app->kill();
        m_app->waitForFinished(5000);
    }
    // The four long texts go into one arg() call, so a "%5" printed by the app is not taken for a
    // place to fill.
    m_report = QStringLiteral("walk %1 (%2 s): %3\n%4\n--- app's stderr (end) ---\n%5\n--- simulator (end) ---\n%6")
                   .arg(m_walk.key)
                   .arg(m_clock.elapsed() / 1000.0, 0, 'f', 1)
                   .arg(passed ? QStringLiteral("passed") + why : why + m_report, m_output, m_errors.right(8000),
                        m_sim.lastLines(15));
}

} // namespace vantorel::walks
