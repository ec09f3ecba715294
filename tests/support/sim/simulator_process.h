#pragma once

#include <QProcess>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vantorel::testing {

/// The platform simulator as its own program, as scripts/demo starts it: a free port, its
/// certificate written to a file, its output kept so that a test can say how it ended.
class SimulatorProcess
{
public:
    SimulatorProcess(QString program, QStringList arguments);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    /// Starts it and waits until it listens; false (with `failure()`) when it does not.
    bool start(int timeoutMs = 20000);
    bool running() const { return m_process.state() == QProcess::Running; }
    /// The running program's process, or 0.
    qint64 processId() const { return m_process.processId(); }

    /// "https://127.0.0.1:PORT"
    QString origin() const { return m_origin; }
    /// "127.0.0.1:PORT", as VANTOREL_PLATFORM_HOST takes it.
    QString host() const;
    QString caFile() const { return m_caFile; }
    /// The default configuration with the simulator's certificate added.
    QSslConfiguration sslConfiguration() const;

    /// Everything the program printed so far (both channels), the newest `lines` lines.
    QString lastLines(int lines = 20);
    /// Why start() failed, or how the program ended when it is no longer running.
    QString failure();

private:
    void readOutput();

    QString m_program;
    QStringList m_arguments;
    QTemporaryDir m_folder;
    QString m_caFile;
    QProcess m_process;
    QString m_output;
    QString m_origin;
    QString m_failure;
};

} // namespace vantorel::testing
