// The demo's walks over the real programs: for each block that scripts/demo prints (and each
// check beside them), the simulator runs as its own process with the demo's flags, and the host
// program walks the block's steps against it through a driver, as a person follows them. A walk
// fails when either program ends early, on any warning the app prints, on a step that takes
// longer than it may, and on a name the text promises that the app never shows.
#include "e2e_walks/walk_book.h"
#include "support/isolated_app_home.h"
#include "support/sim/simulator_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace vantorel::walks;
using vantorel::testing::isolatedAppEnvironment;
using vantorel::testing::SimulatorProcess;

namespace {

/// One walk from start to end: its own simulator, home folder and app runs, one after another
/// where the walk restarts the app.
class WalkRun
{
public:
    explicit WalkRun(const Walk& walk, const WalkBook& book)
        : m_walk(walk)
        , m_sim(QStringLiteral(VANTOREL_SIM_PROGRAM), book.simulatorFlags)
    { }

    bool finished() const { return m_finished; }
    bool passed() const { return m_passed; }
    QString report() const { return m_report; }

    void start()
    {
        m_started = true;
        m_clock.start();
        if (!m_home.isValid() || !m_sim.start()) {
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
        runApp(0, false);
    }

    /// Called as the event loop turns: notices a simulator that stopped while the app runs, and
    /// an app that is still running well after the walk quit it.
    void check()
    {
        if (m_started && !m_finished && !m_sim.running())
            finish(false, m_sim.failure());
        if (!m_finished && m_quit.isValid() && m_quit.elapsed() > 2 * quitLimit())
            finish(false,
                   QStringLiteral("the app was still running %1 ms after the walk quit it").arg(m_quit.elapsed()));
    }

private:
    // How long a person waits for the app to go once they quit it.
    static qint64 quitLimit()
    {
        const double scale = qEnvironmentVariable("VANTOREL_WALK_TIME_SCALE").toDouble();
        return qint64(5000 * std::max(1.0, scale));
    }

    void noteOutput(const QString& text)
    {
        m_output += text;
        if (!m_quit.isValid()
            && (m_output.startsWith(QLatin1String("[walk] quit at "))
                || m_output.contains(QLatin1String("\n[walk] quit at "))))
            m_quit.start();
    }

    void runApp(int from, bool resumed)
    {
        m_app = std::make_unique<QProcess>();
        m_app->setProcessEnvironment(m_environment);
        m_app->setProcessChannelMode(QProcess::SeparateChannels);
        QStringList arguments{QStringLiteral("--walks-file"), QStringLiteral(VANTOREL_WALKS_FILE),
                              QStringLiteral("--walk"), m_walk.key, QStringLiteral("--from"), QString::number(from)};
        if (resumed)
            arguments << QStringLiteral("--resumed") << QStringLiteral("1");
        QObject::connect(m_app.get(), &QProcess::readyReadStandardOutput, m_app.get(),
                         [this] { noteOutput(QString::fromLocal8Bit(m_app->readAllStandardOutput())); });
        QObject::connect(m_app.get(), &QProcess::readyReadStandardError, m_app.get(),
                         [this] { m_errors += QString::fromLocal8Bit(m_app->readAllStandardError()); });
        QObject::connect(m_app.get(), &QProcess::finished, m_app.get(),
                         [this](int code, QProcess::ExitStatus status) { appEnded(code, status); });
        m_app->start(QStringLiteral(VANTOREL_WALK_HOST), arguments);
    }

    void appEnded(int code, QProcess::ExitStatus status)
    {
        noteOutput(QString::fromLocal8Bit(m_app->readAllStandardOutput()));
        m_errors += QString::fromLocal8Bit(m_app->readAllStandardError());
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

    // The walk quit the app: it has to end by itself, cleanly, soon, with nothing said on the way.
    void quitEnded(int code, QProcess::ExitStatus status)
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

    /// `why` says why it failed, or adds to "passed".
    void finish(bool passed, QString why)
    {
        if (m_finished)
            return;
        if (passed && !m_sim.running()) {
            passed = false;
            why.clear();
            m_report = m_sim.failure();
        }
        m_finished = true;
        m_passed = passed;
        if (m_app) {
            m_app->kill();
            m_app->waitForFinished(5000);
        }
        m_report = QStringLiteral("walk %1 (%2 s): %3\n%4\n--- app's stderr (end) ---\n%5\n--- simulator (end) ---\n%6")
                       .arg(m_walk.key)
                       .arg(m_clock.elapsed() / 1000.0, 0, 'f', 1)
                       .arg(passed ? QStringLiteral("passed") + why : why + m_report, m_output, m_errors.right(8000),
                            m_sim.lastLines(15));
    }

    Walk m_walk;
    QTemporaryDir m_home;
    SimulatorProcess m_sim;
    QProcessEnvironment m_environment;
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

} // namespace

class TestDemoWalks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_book = WalkBook::read(QStringLiteral(VANTOREL_WALKS_FILE));
        const QStringList only = qEnvironmentVariable("VANTOREL_WALKS").split(u',', Qt::SkipEmptyParts);
        for (const Walk& walk : m_book.walks)
            if (only.isEmpty() || only.contains(walk.key))
                m_runs.emplace_back(walk.key, std::make_unique<WalkRun>(walk, m_book));
        QVERIFY2(!m_runs.empty(), "no walk to run");
        // Walks run side by side, each with its own programs; a few at a time keep the machine
        // from timing them out.
        bool ok = false;
        int jobs = qEnvironmentVariableIntValue("VANTOREL_WALK_JOBS", &ok);
        if (!ok || jobs < 1)
            jobs = std::clamp(QThread::idealThreadCount() / 4, 1, 4);
        m_jobs = jobs;
        m_clock.start();
    }

    void walk_data()
    {
        QTest::addColumn<QString>("key");
        for (const auto& [key, run] : m_runs)
            QTest::newRow(qPrintable(key)) << key;
    }

    void walk()
    {
        QFETCH(QString, key);
        WalkRun* run = nullptr;
        for (const auto& [k, r] : m_runs)
            if (k == key)
                run = r.get();
        QVERIFY(run);
        QVERIFY(QTest::qWaitFor(
            [&] {
                schedule();
                return run->finished();
            },
            30 * 60 * 1000));
        // The whole report, which is longer than a test failure's message may be; traced, always.
        if (!run->passed() || qEnvironmentVariableIsSet("VANTOREL_WALK_TRACE"))
            std::fprintf(stderr, "%s\n", qPrintable(run->report()));
        QVERIFY2(run->passed(), qPrintable(run->report().section(u'\n', 0, 0)));
        qInfo("%s", qPrintable(run->report().section(u'\n', 0, 0)));
    }

    void cleanupTestCase() { qInfo("the walks took %.1f s", m_clock.elapsed() / 1000.0); }

private:
    void schedule()
    {
        int running = 0;
        for (const auto& [key, run] : m_runs) {
            run->check();
            if (m_started.contains(key) && !run->finished())
                ++running;
        }
        for (const auto& [key, run] : m_runs) {
            if (running >= m_jobs)
                break;
            if (!m_started.contains(key)) {
                m_started.insert(key);
                run->start();
                ++running;
            }
        }
    }

    WalkBook m_book;
    std::vector<std::pair<QString, std::unique_ptr<WalkRun>>> m_runs;
    QSet<QString> m_started;
    int m_jobs = 1;
    QElapsedTimer m_clock;
};

int main(int argc, char** argv)
{
    // A walk is one test function, and a check's many rounds take longer than QtTest's default
    // five minutes for one; CTest's limit on the whole run still holds.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(30 * 60 * 1000));
    QCoreApplication app(argc, argv);
    TestDemoWalks test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_walks.moc"
