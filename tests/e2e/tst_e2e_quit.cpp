// Quitting while signed in, end to end: the host program runs as its own process against the
// simulator, signs in, opens a native and a web tab, and the user closes the window. The process
// must end by itself with exit code 0 and no sanitizer report.
#include "support/isolated_app_home.h"
#include "support/sim/simulator_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel::testing;

class TestQuitEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void closingTheWindowWhileSignedInEndsTheProcessCleanly()
    {
        SimulatorFixture sim;
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString caFile = home.filePath(QStringLiteral("platform-ca.pem"));
        QFile ca(caFile);
        QVERIFY(ca.open(QIODevice::WriteOnly));
        ca.write(sim.caPem());
        ca.close();
        std::optional<QProcessEnvironment> isolated = isolatedAppEnvironment(QDir(home.path()));
        QVERIFY(isolated);
        QProcessEnvironment environment = *isolated;
        environment.insert(QStringLiteral("VANTOREL_PLATFORM_HOST"), QStringLiteral("127.0.0.1:%1").arg(sim.port()));
        environment.insert(QStringLiteral("VANTOREL_PLATFORM_CA"), caFile);

        QProcess app;
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::SeparateChannels);
        app.start(QStringLiteral(VANTOREL_QUIT_HOST), {});
        QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));
        // The simulator answers on its own thread; this thread only waits.
        const bool ended = app.waitForFinished(180000);
        const QString output = QString::fromLocal8Bit(app.readAllStandardOutput());
        const QString errors = QString::fromLocal8Bit(app.readAllStandardError());
        if (!ended)
            app.kill();
        const QString report = output + QStringLiteral("\n--- stderr ---\n") + errors.right(6000);
        QVERIFY2(ended, qPrintable(report));
        QVERIFY2(output.contains(QStringLiteral("[quit-driver] the root reaches the boot screen")), qPrintable(report));
        QVERIFY2(output.contains(QStringLiteral("[quit-driver] web and native tabs open")), qPrintable(report));
        QVERIFY2(output.contains(QStringLiteral("[quit-driver] window closed")), qPrintable(report));
        QVERIFY2(app.exitStatus() == QProcess::NormalExit, qPrintable(report));
        QVERIFY2(app.exitCode() == 0, qPrintable(report));
        QVERIFY2(output.contains(QStringLiteral("[quit-driver] host returned")), qPrintable(report));
        QVERIFY2(!errors.contains(QStringLiteral("AddressSanitizer")), qPrintable(report));
        QVERIFY2(!errors.contains(QStringLiteral("runtime error:")), qPrintable(report));
    }
};

QTEST_GUILESS_MAIN(TestQuitEndToEnd)

#include "tst_e2e_quit.moc"
