// The demo's walks over the real programs: for each block that scripts/demo prints (and each
// check beside them), the simulator runs as its own process with the demo's flags, and the host
// program walks the block's steps against it through a driver, as a person follows them. A walk
// fails when either program ends early, on any warning the app prints, on a step that takes
// longer than it may, and on a name the text promises that the app never shows.
#include "e2e_walks/walk_book.h"
#include "e2e_walks/walk_run.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace vantorel::walks;

class TestDemoWalks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_book = WalkBook::read(QStringLiteral(VANTOREL_WALKS_FILE));
        const WalkPrograms programs{QStringLiteral(VANTOREL_WALK_HOST), QStringLiteral(VANTOREL_SIM_PROGRAM),
                                    QStringLiteral(VANTOREL_WALKS_FILE)};
        const QStringList only = qEnvironmentVariable("VANTOREL_WALKS").split(u',', Qt::SkipEmptyParts);
        for (const Walk& walk : m_book.walks)
            if (only.isEmpty() || only.contains(walk.key))
                m_runs.emplace_back(walk.key, std::make_unique<WalkRun>(walk, m_book, programs));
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

    // The demo's opening comment lists what it prints, so that a reader of the script knows the
    // blocks without running it; the list must not drift from the walks.
    void demoListsTheBlocksItPrints()
    {
        QFile script(QStringLiteral(VANTOREL_DEMO_SCRIPT));
        QVERIFY2(script.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(script.fileName()));
        const QStringList listed = WalkBook::headingsListedIn(QString::fromUtf8(script.readAll()));
        const QStringList printed = m_book.printedHeadings();
        QVERIFY(!printed.isEmpty());
        QVERIFY2(listed == printed, qPrintable(QStringLiteral("scripts/demo lists:\n  %1\nthe walks print:\n  %2")
                                                   .arg(listed.join(QStringLiteral("\n  ")),
                                                        printed.join(QStringLiteral("\n  ")))));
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
