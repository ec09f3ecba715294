// Kills a helper that saves through the engine at random points and checks that a fresh engine
// over the same folder still holds every save the helper reported and reads its state file.
#include "live_map/sync/native_preferences_sync.h"
#include "live_map/task_runner.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace vantorel {
namespace {

class SyncKillTest : public QObject
{
    Q_OBJECT

private slots:
    void killedMidSaveLosesNothing()
    {
        const int kills = qEnvironmentVariableIsSet("VANTOREL_SYNC_KILLS")
            ? qEnvironmentVariableIntValue("VANTOREL_SYNC_KILLS")
            : 100;
        const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/sync_kill_helper");
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QSet<QString> saved;
        QHash<QString, QString> acked;
        QRandomGenerator random(QRandomGenerator::global()->generate());
        int reportedInAll = 0;
        qint64 websiteUserId = 0;
        for (int kill = 0; kill < kills; ++kill) {
            QProcess process;
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process.start(helper, {folder.path()});
            QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
            // Kill it at a random point after its first save, mid-save or mid-sync.
            QVERIFY(testing::waitUntil([&] { return process.canReadLine() || process.state() != QProcess::Running; }));
            QVERIFY2(process.state() == QProcess::Running, "the helper stopped by itself");
            QThread::usleep(random.bounded(0, 150000));
            process.kill();
            QVERIFY(process.waitForFinished());
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).trimmed();
                const QStringList parts = line.split(u' ');
                ++reportedInAll;
                if (parts.size() == 2 && parts[0] == u"account")
                    websiteUserId = parts[1].toLongLong();
                else if (parts.size() == 2 && parts[0] == u"saved")
                    saved.insert(parts[1]);
                else if (parts.size() == 3 && parts[0] == u"acked")
                    acked.insert(parts[1], parts[2]);
                else
                    QFAIL(qPrintable(QStringLiteral("unexpected report: ") + line));
            }

            QVERIFY(websiteUserId > 0);
            NativePreferencesSync fresh(
                QUrl(QStringLiteral("https://fleet.example.test")),
                [](QString, std::optional<Json>) -> QCoro::Task<Json> { throw std::runtime_error("offline"); },
                websiteUserId, [&folder] { return folder.path(); });
            QHash<QString, QString> stored;
            for (const QString kind : {QStringLiteral("view"), QStringLiteral("favourite")})
                for (const NativePreferenceEntry& entry : testing::run(fresh.entries(kind)))
                    stored.insert(entry.identity(), entry.revision);
            for (const QString& identity : std::as_const(saved))
                QVERIFY2(stored.contains(identity),
                         qPrintable(QStringLiteral("lost after kill %1: %2").arg(kill).arg(identity)));
            for (auto it = acked.cbegin(); it != acked.cend(); ++it)
                QVERIFY2(stored.value(it.key()) != u"0",
                         qPrintable(QStringLiteral("acknowledgement lost after kill %1: %2").arg(kill).arg(it.key())));
        }
        QVERIFY(!saved.isEmpty());
        qInfo("%d kills, %lld saves and %lld acknowledgements reported, %d lines", kills, qlonglong(saved.size()),
              qlonglong(acked.size()), reportedInAll);
    }
};

} // namespace
} // namespace vantorel

QTEST_GUILESS_MAIN(vantorel::SyncKillTest)
#include "tst_sync_kill.moc"
