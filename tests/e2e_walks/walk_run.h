#pragma once

#include "e2e_walks/walk_book.h"
#include "support/sim/simulator_process.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vantorel::walks {

/// The programs a walk runs: the host with the driver, the simulator and the walks file.
struct WalkPrograms
{
    QString host;
    QString simulator;
    QString walksFile;
    /// How long the simulator may take to listen (a large fleet is made first).
    int simulatorStartMs = 20000;
};

/// One walk from start to end: its own simulator, home folder and app runs, one after another
/// where the walk restarts the app.
class WalkRun
{
public:
    WalkRun(const Walk& walk, const WalkBook& book, WalkPrograms programs);

    bool finished() const { return m_finished; }
    bool passed() const { return m_passed; }
    QString report() const { return m_report; }
    /// What the app printed so far, its driver's lines among it.
    const QString& output() const { return m_output; }
    /// The running app's process, or 0.
    qint64 appProcessId() const { return m_app ? m_app->processId() : 0; }
    vantorel::testing::SimulatorProcess& simulator() { return m_sim; }
    /// Settings for the app beside those the walk sets itself.
    void setEnvironment(const QString& name, const QString& value) { m_extra.insert(name, value); }

    void start();
    /// Called as the event loop turns: notices a simulator that stopped while the app runs, and
    /// an app that is still running well after the walk quit it.
    void check();

private:
    static qint64 quitLimit();
    void noteOutput(const QString& text);
    void runApp(int from, bool resumed);
    void appEnded(int code, QProcess::ExitStatus status);
    void quitEnded(int code, QProcess::ExitStatus status);
    /// `why` says why it failed, or adds to "passed".
    void finish(bool passed, QString why);

    Walk m_walk;
    WalkPrograms m_programs;
    QTemporaryDir m_home;
    vantorel::testing::SimulatorProcess m_sim;
    QProcessEnvironment m_environment;
    QProcessEnvironment m_extra;
    std::unique_ptr<QProcess> m_app;
    QString m_output;
    QString m_errors;
    QString m_report;
    QElapsedTimer m_clock;
    // From the walk's quit of the app.
    QElapsedTimer m_quit;
    int m_restarts = 0;
    qsizetype m_restartSeen = 0;
    bool m_started = false;
    bool m_finished = false;
    bool m_passed = false;
};

} // namespace vantorel::walks
