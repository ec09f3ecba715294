/*
 * Runs the simulator as a child process and learns its address by reading its output. start()
 * polls until a line names the origin, the program ends or the time is up; host() depends on that
 * origin. Output gathers in one bounded buffer, from which both the search for the origin and the
 * failure texts are drawn.
 */
#include "support/sim/simulator_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSslCertificate>

#include <csignal>

#include <sys/prctl.h>

namespace vantorel::testing {

// `m_caFile` is built from `m_folder`, so the folder must stay declared before it in the class.
SimulatorProcess::SimulatorProcess(QString program, QStringList arguments)
    : m_program(std::move(program))
    , m_arguments(std::move(arguments))
    , m_caFile(m_folder.filePath(QStringLiteral("platform-ca.pem")))
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // A runner killed by a signal (a pipe's reader gone, a timeout) runs no destructor: the
    // simulator ends with it rather than serve on, holding memory and a core.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// Asks first and kills after 5 s. The last wait collects a killed process before the members, with
// the folder holding its certificate, are destroyed.
SimulatorProcess::~SimulatorProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Linux sends the parent-death signal when the thread that started the child ends, so call this
// from a thread that lives as long as the simulator is needed.
bool SimulatorProcess::start(int timeoutMs)
{
    m_process.start(m_program, QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--ca-out"),
                                           m_caFile}
                                   + m_arguments);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_failure = QStringLiteral("the simulator did not start: ") + m_process.errorString();
        return false;
    }
    // One whole line of the output names the origin.
    static const QRegularExpression listening(
        QRegularExpression::anchoredPattern(QStringLiteral("Listening on (https://127\\.0\\.0\\.1:[0-9]+)\\r?")));
    // The time for listening counts from here, after the wait for the start, so the whole call can
    // take up to about twice `timeoutMs`.
    const QDeadlineTimer deadline(timeoutMs);
    while (m_origin.isEmpty() && !deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running) {
            readOutput();
            m_failure = failure();
            return false;
        }
        // Short waits let the loop notice an exit or the deadline even when nothing is printed.
        m_process.waitForReadyRead(100);
        readOutput();
        // Whole lines only: a line still being written may hold half of the port.
        QStringList lines = m_output.split(u'\n');
        // The last piece is either unfinished or, after a closing line feed, empty, so no whole
        // line is lost. The buffer is split afresh each round, so a line that came in two reads is
        // still found.
        lines.removeLast();
        for (const QString& line : std::as_const(lines))
            if (const QRegularExpressionMatch match = listening.match(line); match.hasMatch())
                m_origin = match.captured(1);
    }
    if (m_origin.isEmpty()) {
        m_failure = QStringLiteral("the simulator did not listen in time:\n") + lastLines();
        return false;
    }
    return true;
}

QString SimulatorProcess::host() const
{
    return m_origin.mid(QStringLiteral("https://").size());
}

QSslConfiguration SimulatorProcess::sslConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    QFile file(m_caFile);
    if (file.open(QIODevice::ReadOnly))
        configuration.addCaCertificates(QSslCertificate::fromData(file.readAll()));
    return configuration;
}

void SimulatorProcess::readOutput()
{
    m_output += QString::fromLocal8Bit(m_process.readAll());
    // Only the end is ever shown; a long run need not keep everything it printed.
    constexpr qsizetype kept = 200000;
    // Cutting only beyond 400000 characters, down to 200000, spares a copy on every read.
    if (m_output.size() > 2 * kept)
        m_output = m_output.right(kept);
}

QString SimulatorProcess::lastLines(int lines)
{
    readOutput();
    QStringList all = m_output.split(u'\n');
    while (!all.isEmpty() && all.last().isEmpty())
        all.removeLast();
    // With 50 lines and `lines` 20 this starts at index 30; with 3 lines, -17 is raised to 0 and
    // all are kept.
    return all.mid(std::max<qsizetype>(0, all.size() - lines)).join(u'\n');
}

// A failure stored by start() wins over the process's present state. Otherwise the text is empty
// while the program runs, and even an exit with code 0 is reported once it has ended.
QString SimulatorProcess::failure()
{
    if (!m_failure.isEmpty())
        return m_failure;
    if (m_process.state() == QProcess::Running)
        return {};
    const QString how = m_process.exitStatus() == QProcess::CrashExit
                            ? QStringLiteral("the simulator crashed")
                            : QStringLiteral("the simulator exited with code %1").arg(m_process.exitCode());
    return how + QStringLiteral("; its last lines:\n") + lastLines();
}

} // namespace vantorel::testing
