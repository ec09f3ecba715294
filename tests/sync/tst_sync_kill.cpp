// Kills a helper that saves map views and favourites through the store and its sync engine at
// random points, and after each kill opens a fresh engine and store over the same folder: every
// change the helper reported done is there, every item it saw acknowledged is kept at that
// revision or a later one, and every file reads.
#include "live_map/sync/map_view_preferences_store.h"
#include "live_map/sync/native_preferences_sync.h"
#include "live_map/task_runner.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace vantorel {
namespace {

// What the helper's reports promise, in the order it made them.
struct Promises
{
    // Ids reported saved and not since reported as being removed. The sets are carried over from
    // kill to kill, so a loss is noticed even when a later restart causes it.
    QSet<QString> views;
    QSet<QString> favourites;
    // Identity to the revision the platform acknowledged.
    QHash<QString, qint64> acked;
    // Counts of reports, not of items: a second save of one id raises saves and leaves the set as
    // it was.
    int saves = 0;
    int acknowledgements = 0;

    // False for a line the helper does not write.
    bool take(const QString& line)
    {
        const QStringList parts = line.split(u' ');
        if (parts.size() == 1 && parts[0] == u"ready")
            return true;
        if (parts.size() == 3 && parts[0] == u"saved" && (parts[1] == u"view" || parts[1] == u"favourite")) {
            (parts[1] == u"view" ? views : favourites).insert(parts[2]);
            ++saves;
            return true;
        }
        // The report does not say that the removal is done, so the item leaves both promises:
        // after a kill it may be there or gone, and the test asks for neither.
        if (parts.size() == 3 && parts[0] == u"removing" && parts[1] == u"view") {
            views.remove(parts[2]);
            // The key is spelled as entry.identity() spells it, for the comparison after the
            // restart; an acked line already carries the whole identity.
            acked.remove(QStringLiteral("view|") + parts[2]);
            return true;
        }
        if (parts.size() == 3 && parts[0] == u"removing" && parts[1] == u"favourite") {
            favourites.remove(parts[2]);
            acked.remove(QStringLiteral("favourite|account:") + parts[2]);
            return true;
        }
        bool number = false;
        // The operands run left to right, so number is set by the conversion before it is read. A
        // revision of 0 or a word is refused: zero has to stay free, since it stands for a missing
        // entry in the comparison after a restart.
        if (parts.size() == 3 && parts[0] == u"acked" && parts[2].toLongLong(&number) > 0 && number) {
            acked.insert(parts[1], parts[2].toLongLong());
            ++acknowledgements;
            return true;
        }
        return false;
    }
};

class SyncKillTest : public QObject
{
    Q_OBJECT

private slots:
    void killedMidSaveLosesNothing()
    {
        // A value that is no number reads as 0: the loop then runs no round and the check for at
        // least one save fails the test.
        const int kills = qEnvironmentVariableIsSet("VANTOREL_SYNC_KILLS")
            ? qEnvironmentVariableIntValue("VANTOREL_SYNC_KILLS")
            : 100;
        testing::SimulatorFixture fixture;
        fixture.useAsAppPlatform();
        const QUrl origin(fixture.origin());
        const qint64 userId = fixture.account(QStringLiteral("admin")).websiteUserId;
        const QString session = testing::signInOverHttp(fixture, QStringLiteral("admin")).sessionId;
        // The folder outlives the rounds, so each helper starts on what the killed ones before it
        // left. The certificate lies in a folder of its own, or the walk that reads the files as
        // JSON would trip over it.
        QTemporaryDir folder;
        QTemporaryDir trust;
        QVERIFY(folder.isValid() && trust.isValid());
        QFile ca(trust.filePath(QStringLiteral("ca.pem")));
        QVERIFY(ca.open(QIODevice::WriteOnly) && ca.write(fixture.caPem()) > 0);
        ca.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VANTOREL_PLATFORM_HOST"), origin.authority());
        environment.insert(QStringLiteral("VANTOREL_PLATFORM_CA"), ca.fileName());

        const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/sync_kill_helper");
        const QStringList arguments{folder.path(), fixture.origin(), session, QString::number(userId)};
        const MapViewScope scope(origin, userId);
        QRandomGenerator random(QRandomGenerator::global()->generate());
        Promises promised;
        int leftTemporaries = 0;
        for (int kill = 0; kill < kills; ++kill) {
            QProcess process;
            process.setProcessEnvironment(environment);
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process.start(helper, arguments);
            QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
            // Most kills fall among the saves; one in four anywhere from the start, its first
            // load and sync among them.
            if (random.bounded(4) != 0)
                QVERIFY(testing::waitUntil([&] { return process.canReadLine() || process.state() != QProcess::Running; }));
            // A delay of 0 to 199 ms, counted from here, so in about three rounds of four from the
            // first report. The process is the timer's context: a timer still pending when it is
            // destroyed does not fire.
            QTimer::singleShot(int(random.bounded(200)), &process, &QProcess::kill);
            QVERIFY(testing::waitUntil([&] { return process.state() == QProcess::NotRunning; }));
            // A killed process counts as CrashExit; a helper that returned an exit code before the
            // timer fired is a NormalExit and fails.
            QVERIFY2(process.exitStatus() == QProcess::CrashExit, "the helper stopped by itself");
            // A line without its line end, cut off by the kill, is not read and so promises
            // nothing.
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).trimmed();
                QVERIFY2(promised.take(line), qPrintable(QStringLiteral("unexpected report: ") + line));
            }

            // A restart over the same folder, without the network.
            NativePreferencesSync engine(
                origin, standardNativePreferenceKinds(),
                [](QString, std::optional<Json>) -> QCoro::Task<Json> { throw std::runtime_error("offline"); }, userId,
                [&folder] { return folder.path(); });
            // The store's lambdas refer to folder and engine, so both must outlive it; declared
            // after them, it is destroyed first.
            MapViewPreferencesStore store([&folder] { return folder.path(); },
                                          [&engine](const MapViewScope&) { return &engine; });
            const MapViewDocument document = testing::run(store.loadCached(scope));
            QSet<QString> views;
            for (const MapSavedView& view : document.views())
                views.insert(view.id());
            const QStringList favouriteList = document.favouritesUnder(QStringLiteral("account"));
            const QSet<QString> favourites(favouriteList.cbegin(), favouriteList.cend());
            // The check runs one way: a view that is present without a promise is fine, such as
            // one saved just before the kill whose report was not written.
            for (const QString& id : std::as_const(promised.views))
                QVERIFY2(views.contains(id), qPrintable(QStringLiteral("view lost at kill %1: %2").arg(kill).arg(id)));
            for (const QString& asset : std::as_const(promised.favourites))
                QVERIFY2(favourites.contains(asset),
                         qPrintable(QStringLiteral("favourite lost at kill %1: %2").arg(kill).arg(asset)));

            QHash<QString, qint64> stored;
            for (const QString& kind : {QStringLiteral("view"), QStringLiteral("favourite")})
                for (const NativePreferenceEntry& entry : testing::run(engine.entries(kind)))
                    stored.insert(entry.identity(), entry.revision.toLongLong());
            // A missing key gives 0 from value(), and promised revisions are above 0, so a lost
            // entry fails like an outdated one: promised 7, stored none, 0 >= 7 is false.
            for (auto it = promised.acked.cbegin(); it != promised.acked.cend(); ++it)
                QVERIFY2(stored.value(it.key()) >= it.value(),
                         qPrintable(QStringLiteral("acknowledged %1 at %2, kept at %3 after kill %4")
                                        .arg(it.key())
                                        .arg(it.value())
                                        .arg(stored.value(it.key()))
                                        .arg(kill)));

            // Every file the stores keep reads as JSON; a temporary file a kill left is not one of them.
            leftTemporaries = 0;
            QDirIterator files(folder.path(), QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString path = files.next();
                if (path.endsWith(QLatin1String(".tmp"))) {
                    // Counted afresh in each round, so the figure printed at the end is what lies
                    // in the folder after the last kill.
                    ++leftTemporaries;
                    continue;
                }
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                try {
                    // The decoded value is dropped; the throw on unreadable text is the check.
                    decodeOrderedJson(file.readAll());
                } catch (const std::exception& error) {
                    QFAIL(qPrintable(QStringLiteral("%1 does not read after kill %2: %3")
                                         .arg(path)
                                         .arg(kill)
                                         .arg(QString::fromUtf8(error.what()))));
                }
            }
        }
        qInfo("%d kills: %d saves and %d acknowledgements reported, %lld views and %lld favourites kept, "
              "%d temporary files left",
              kills, promised.saves, promised.acknowledgements, qlonglong(promised.views.size()),
              qlonglong(promised.favourites.size()), leftTemporaries);
        // With no reports the loops over the promises would run over empty sets and pass, so at
        // least one of each kind is asked for.
        QVERIFY(promised.saves > 0);
        QVERIFY(promised.acknowledgements > 0);
    }
};

} // namespace
} // namespace vantorel

QTEST_GUILESS_MAIN(vantorel::SyncKillTest)
#include "tst_sync_kill.moc"
