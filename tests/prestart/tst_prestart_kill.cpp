// Kills a helper that stores pre-starts with photos in the outbound queue and drains them against
// the platform, at random points of its storing and sending, and after each kill opens the queue
// as the next start would: the file passes its checks, every store the helper reported is there
// with all its photos, nothing is left in flight once recovered, and whatever the queue records
// as sent the platform holds, on the right answers. A last drain then leaves the platform holding
// each pre-start and each photo exactly once. Each round of the helper also sends one online
// pre-start, staged before it goes; after each kill the receipt reconciler of the next start
// records the receipt of every one the platform holds, and at the end, 600 seconds on, gives up
// the ones it never received. The platform never holds two pre-starts for one client UUID.
// Each round the helper also completes one checklist through the checklist screen, drafted
// before it is queued: after each kill a checklist opened over the same folders offers the last
// drafted one again or finds it queued and drops its draft, and no checklist is queued twice.
// The number of kills is VANTOREL_PRESTART_KILLS (100 unless set).
#include "auth/test_support.h"
#include "core/json.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/api_client.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/api/online_receipt_reconciler.h"
#include "prestart/api/queue_drain.h"
#include "prestart/queue/outbound_queue.h"
#include "sim/platform_simulator.h"
#include "support/core/fake_clock.h"
#include "support/sim/sim_helper_environment.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"
#include "support/wait_until.h"
#include "prestart_kill_checklist.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <map>

namespace vantorel {
namespace {

constexpr int killPhotosPerPrestart = 3;
constexpr const char* killCountVariable = "VANTOREL_PRESTART_KILLS";
const QString killOnlineSubmitPath = QStringLiteral("/api/v1/prestart/online/submissions/");

// A copy each time: the reader is asked once a request.
QCoro::Task<std::optional<QString>> killWebSession(QString session)
{
    co_return session;
}

// Online pre-starts carry no photos and say they were not sent offline.
bool killIsOnline(const QueuedSubmission& s)
{
    const std::optional<OrderedJson> payload = OutboundQueue::readPayload(s);
    return payload && payload->value("submitted_offline", true) == false;
}

bool killIsChecklist(const QueuedSubmission& s)
{
    const std::optional<OrderedJson> payload = OutboundQueue::readPayload(s);
    return payload && kill_checklist::isChecklistPayload(*payload);
}

// The helper names each photo in its bytes.
QByteArray killPhotoBytes(const QString& photoUuid)
{
    return QByteArray("\xff\xd8\xff\xe0", 4) + photoUuid.toLatin1();
}

// Once recovered, a row waits or is sent: one in flight or given up says what went wrong.
QString killUnsettled(const QString& what, QueueState state, const std::optional<QString>& error)
{
    if (state == QueueState::pending || state == QueueState::uploaded)
        return QString();
    return QStringLiteral("%1 is in state %2 (%3)")
        .arg(what)
        .arg(queueStateIndex(state))
        .arg(error.value_or(QString()));
}

/// A pre-start as the platform holds it: its id, its answers' ids by question key and how many
/// records it keeps under the client UUID, offline and online ones together.
struct HeldPrestart
{
    qint64 id = 0;
    std::map<qint64, qint64> answerIds;
    int records = 0;
    // Times it was sent, repeats included.
    int sends = 0;
    bool online = false;
};

struct HeldPhoto
{
    QString clientUuid;
    qint64 answerId = 0;
    QByteArray bytes;
    int sends = 0;
};

/// What the platform holds of one handset's uploads.
struct HeldUploads
{
    QHash<QString, HeldPrestart> prestarts;
    // Every record of a photo UUID, under whichever pre-start.
    QHash<QString, QList<HeldPhoto>> photos;
};

/// The queue as the next start finds it.
struct QueueContents
{
    std::vector<QueuedSubmission> submissions;
    QHash<QString, QList<QueuedPhoto>> photos;
    int recovered = 0;
};

class PrestartKillTest : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileStoringOrSendingLosesNothing()
    {
        const int kills =
            qEnvironmentVariableIsSet(killCountVariable) ? qEnvironmentVariableIntValue(killCountVariable) : 100;
        QVERIFY(kills > 0);
        testing::SimulatorFixture fixture;
        fixture.useAsAppPlatform();
        m_sim = &fixture;
        const testing::SimSession web = testing::signInOverHttp(fixture, QStringLiteral("dispatch"));

        // One enrolled handset for every life of the helper and for the last drain.
        QNetworkAccessManager network;
        MemorySecureStore secrets;
        m_handsetId = QStringLiteral("0d6f3b2a-8c41-4e7a-9b35-6a2f1c0e9d48");
        HandsetIdentity identity(secrets, [this] { return m_handsetId; });
        VantorelApi api(identity, &network);
        QVERIFY(testing::finish(api.enrol(web.csrfToken, m_handsetId, web.sessionId)).accepted());
        const ApiResult snapshot = testing::finish(api.sync(std::nullopt, 0));
        QVERIFY(snapshot.body && !(*snapshot.body)["assets"].empty());
        const qint64 assetId = (*snapshot.body)["assets"][0]["id"].get<qint64>();
        const QString token = testing::finish(identity.token()).value();

        QTemporaryDir documents;
        QTemporaryDir trust;
        QVERIFY(documents.isValid() && trust.isValid());
        const std::optional<QProcessEnvironment> environment =
            testing::simHelperEnvironment(fixture, trust.filePath(QStringLiteral("ca.pem")));
        QVERIFY(environment);
        const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/prestart_kill_helper");
        const QStringList arguments{documents.path(), token, QString::number(assetId), web.sessionId};
        // The next start's client, over the same handset and person.
        OnlinePrestartApiOptions onlineOptions;
        onlineOptions.network = &network;
        const QString webSession = web.sessionId;
        OnlinePrestartApi online(
            QUrl(fixture.origin()), identity,
            [webSession] { return killWebSession(webSession); }, onlineOptions);
        int recordedOnRestart = 0;

        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("kill timing seed %u", seed);
        QRandomGenerator random(seed);
        QHash<QString, QStringList> promised;
        int killsInFlight = 0;
        for (int kill = 0; kill < kills; ++kill) {
            // Most kills come after a few stores, half of them within moments of one, where
            // the next store often runs, the others anywhere in a later store or drain; one in
            // five anywhere from the start, its opening and first store among them.
            const int stores = random.bounded(5) == 0 ? 0 : int(random.bounded(1, 4));
            int delayMs = int(random.bounded(2) == 0 ? random.bounded(6) : random.bounded(60));
            // One life in four dies within moments of staging its first online pre-start: before
            // it goes, while it goes, or before its receipt is recorded.
            const bool onlineKill = random.bounded(4) == 0;
            if (onlineKill)
                delayMs = int(random.bounded(8));
            // One other life in five dies within moments of drafting its first checklist: before
            // it is queued, while it is, or before its draft is dropped.
            const bool checklistKill = !onlineKill && random.bounded(5) == 0;
            if (checklistKill)
                delayMs = int(random.bounded(8));
            // Every other life loses the answer of its first online submission.
            if (random.bounded(2) == 0)
                fixture.control().dropBeforeReply(killOnlineSubmitPath);
            QProcess process;
            process.setProcessEnvironment(*environment);
            QByteArray out;
            bool armed = false;
            // Armed as the report comes in, not at the next look, so that a short delay is short.
            const auto arm = [&] {
                const bool due = onlineKill      ? out.count("staged ") >= 1
                                 : checklistKill ? out.count("drafted ") >= 1
                                                 : out.count("stored ") >= stores;
                if (armed || !due)
                    return;
                armed = true;
                QTimer::singleShot(delayMs, &process, &QProcess::kill);
            };
            connect(&process, &QProcess::readyReadStandardOutput, this, [&] {
                out += process.readAllStandardOutput();
                arm();
            });
            process.start(helper, arguments);
            QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
            arm();
            QVERIFY(testing::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000));
            QVERIFY2(process.exitStatus() == QProcess::CrashExit,
                     qPrintable(QStringLiteral("the helper stopped by itself: ")
                                + QString::fromLocal8Bit(process.readAllStandardError())));
            out += process.readAllStandardOutput();
            fixture.control().clearFaults();
            takeReports(out, promised);
            if (QTest::currentTestFailed())
                return;

            const QueueContents queue = openAsTheNextStart(documents.path(), kill);
            if (QTest::currentTestFailed())
                return;
            if (queue.recovered > 0)
                ++killsInFlight;
            // What the platform held before the next start asked it, it must have recorded after;
            // ten minutes on, what it does not hold is given up as never received.
            const HeldUploads before = heldUploads();
            FakeClock tenMinutesOn(QDateTime::currentMSecsSinceEpoch()
                                   + OnlineReceiptReconciler::neverReceivedAfterSeconds * 1000);
            recordedOnRestart += reconcileAsTheNextStart(documents.path(), online, tenMinutesOn);
            const QueueContents reconciled = openAsTheNextStart(documents.path(), kill);
            if (QTest::currentTestFailed())
                return;
            checkWhole(reconciled, promised, kill);
            if (QTest::currentTestFailed())
                return;
            checkOnlineRecorded(reconciled, before, QStringLiteral("after kill %1").arg(kill));
            if (QTest::currentTestFailed())
                return;
            checkSentIsHeld(reconciled, heldUploads(), false, QStringLiteral("after kill %1").arg(kill));
            if (QTest::currentTestFailed())
                return;
            checkChecklistReopens(documents.path(), fixture.origin(), assetId, kill);
            if (QTest::currentTestFailed())
                return;
        }

        QVERIFY(!hasUnconfirmed(documents.path()));

        // The last drain sends what the kills left; everything is then due.
        {
            const std::unique_ptr<QueueDatabase> db = QueueDatabase::open(documents.path());
            OutboundQueue queue(*db);
            QueueDrain drain(api, queue);
            const QDateTime later = QDateTime::currentDateTime().addDays(1);
            int runs = 0;
            while ((queue.hasUnsentWork() || !queue.duePhotos(later).empty()) && runs < 1000) {
                const DrainReport report = testing::finish(drain.run(later));
                QCOMPARE(report.deadLettered, 0);
                QVERIFY(!report.needsEnrolment);
                ++runs;
            }
            QVERIFY(!queue.hasUnsentWork());
        }
        const QueueContents drained = openAsTheNextStart(documents.path(), kills);
        if (QTest::currentTestFailed())
            return;
        checkWhole(drained, promised, kills);
        if (QTest::currentTestFailed())
            return;
        const HeldUploads held = heldUploads();
        checkSentIsHeld(drained, held, true, QStringLiteral("after the last drain"));
        if (QTest::currentTestFailed())
            return;
        int repeated = 0;
        // Sent again after a kill took the answer before it was recorded.
        int resent = 0;
        for (const HeldPrestart& prestart : held.prestarts) {
            repeated += prestart.records - 1;
            resent += prestart.sends - 1;
        }
        for (const QList<HeldPhoto>& copies : held.photos)
            resent += copies.front().sends - 1;
        QCOMPARE(repeated, 0);
        qsizetype offline = 0;
        qsizetype neverReceived = 0;
        qsizetype checklists = 0;
        for (const QueuedSubmission& s : drained.submissions) {
            if (killIsChecklist(s))
                ++checklists;
            else if (!killIsOnline(s))
                ++offline;
            else if (s.state == QueueState::deadLettered)
                ++neverReceived;
        }
        QCOMPARE(held.prestarts.size(), qsizetype(drained.submissions.size()) - neverReceived);
        QCOMPARE(held.photos.size(), offline * killPhotosPerPrestart);
        for (auto it = held.photos.cbegin(); it != held.photos.cend(); ++it)
            QVERIFY2(it.value().size() == 1,
                     qPrintable(QStringLiteral("photo %1 held %2 times").arg(it.key()).arg(it.value().size())));

        qInfo("%d kills: %lld stores reported, %lld kept, %d kills with work in flight, %d uploads sent again, "
              "%lld online staged, %d receipts recorded on a restart, %lld never received",
              kills, qlonglong(std::count_if(promised.cbegin(), promised.cend(),
                                             [](const QStringList& photos) { return !photos.isEmpty(); })),
              qlonglong(offline), killsInFlight, resent,
              qlonglong(drained.submissions.size() - offline), recordedOnRestart, qlonglong(neverReceived));
        QVERIFY(!promised.isEmpty());
        // The kills must reach the sending, not only the storing, on both roads.
        QVERIFY(killsInFlight > 0);
        QVERIFY(recordedOnRestart > 0);
        QVERIFY(neverReceived > 0);
        qInfo("%lld checklists queued, %d drafts offered again on reopening, %d queued before their life reported them",
              qlonglong(checklists), m_draftsOffered, m_queuedUnreported);
        // Each drafted checklist is queued once, by its life or the next; only the last life's
        // may still wait as a draft.
        QCOMPARE(checklists + (m_lastOffered ? 1 : 0), qsizetype(m_drafted.size()));
        // The kills must reach a checklist between its draft and its enqueue.
        QVERIFY(m_draftsOffered > 0);
    }

private:
    void takeReports(const QByteArray& out, QHash<QString, QStringList>& promised)
    {
        static const QRegularExpression stored(QRegularExpression::anchoredPattern(
            QStringLiteral("stored ([0-9a-f-]{36}) ([0-9a-f-]{36}) ([0-9a-f-]{36}) ([0-9a-f-]{36})")));
        static const QRegularExpression staged(
            QRegularExpression::anchoredPattern(QStringLiteral("staged ([0-9a-f-]{36})")));
        static const QRegularExpression checklist(
            QRegularExpression::anchoredPattern(QStringLiteral("(drafted|checklist) ([0-9a-f-]{36})")));
        for (const QByteArray& line : out.split('\n')) {
            if (line.isEmpty())
                continue;
            const QRegularExpressionMatch screen = checklist.match(QString::fromLatin1(line));
            if (screen.hasMatch()) {
                if (screen.captured(1) == QLatin1String("drafted")) {
                    m_drafted.insert(screen.captured(2));
                    m_lastDrafted = screen.captured(2);
                } else {
                    m_recordedChecklists.insert(screen.captured(2));
                }
                continue;
            }
            const QRegularExpressionMatch online = staged.match(QString::fromLatin1(line));
            if (online.hasMatch()) {
                promised.insert(online.captured(1), {});
                continue;
            }
            const QRegularExpressionMatch m = stored.match(QString::fromLatin1(line));
            QVERIFY2(m.hasMatch(), qPrintable(QStringLiteral("unexpected report: ") + QString::fromLatin1(line)));
            promised.insert(m.captured(1), {m.captured(2), m.captured(3), m.captured(4)});
        }
    }

    /// Opens the queue file, checks it and recovers what was in flight, as the next start does.
    QueueContents openAsTheNextStart(const QString& folder, int kill)
    {
        QueueContents out;
        const std::unique_ptr<QueueDatabase> db = QueueDatabase::open(folder);
        QSqlQuery check(db->connection());
        [&] {
            QVERIFY(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
            QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
            QVERIFY(check.exec(QStringLiteral("PRAGMA foreign_key_check")));
            QVERIFY2(!check.next(),
                     qPrintable(QStringLiteral("a photo without its pre-start after kill %1").arg(kill)));
            QVERIFY(check.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM queued_submissions WHERE state = 1) + "
                                              "(SELECT COUNT(*) FROM queued_photos WHERE state = 1)"))
                    && check.next());
        }();
        if (QTest::currentTestFailed())
            return out;
        const int inFlight = check.value(0).toInt();
        check.finish();

        OutboundQueue queue(*db);
        out.recovered = queue.recoverInterrupted();
        [&] {
            QCOMPARE(out.recovered, inFlight);
            try {
                out.submissions = queue.completedSubmissions();
                QSqlQuery photos(db->connection());
                QVERIFY(photos.exec(QStringLiteral("SELECT * FROM queued_photos")));
                while (photos.next()) {
                    const QueuedPhoto photo = db->queuedPhotos().map(photos);
                    out.photos[photo.clientUuid].append(photo);
                }
            } catch (const OfflineStorageException& error) {
                QFAIL(
                    qPrintable(QStringLiteral("a row does not read after kill %1: %2").arg(kill).arg(error.message())));
            }
        }();
        return out;
    }

    /// Every stored pre-start has all its photos, every reported one is stored as reported,
    /// nothing is in flight or given up, and every photo not yet sent still has its file.
    void checkWhole(const QueueContents& queue, const QHash<QString, QStringList>& promised, int kill)
    {
        const QString when = QStringLiteral(" after kill %1").arg(kill);
        QSet<QString> stored;
        for (const QueuedSubmission& s : queue.submissions) {
            stored.insert(s.clientUuid);
            const QList<QueuedPhoto> photos = queue.photos.value(s.clientUuid);
            if (killIsChecklist(s)) {
                QVERIFY2(photos.isEmpty(), qPrintable(s.clientUuid + QStringLiteral(" has photos") + when));
                const QString unsettled = killUnsettled(s.clientUuid, s.state, s.lastError);
                QVERIFY2(unsettled.isEmpty(), qPrintable(unsettled + when));
                continue;
            }
            if (killIsOnline(s)) {
                // Awaiting its receipt, recorded, or given up as never received.
                const bool settled = s.state == QueueState::awaitingOnlineConfirmation
                    || s.state == QueueState::uploaded
                    || (s.state == QueueState::deadLettered
                        && s.lastError == OnlineReceiptReconciler::neverReceivedSentence);
                QVERIFY2(settled, qPrintable(QStringLiteral("online %1 is in state %2 (%3)%4")
                                                 .arg(s.clientUuid)
                                                 .arg(queueStateIndex(s.state))
                                                 .arg(s.lastError.value_or(QString()), when)));
                QVERIFY2(photos.isEmpty(), qPrintable(s.clientUuid + QStringLiteral(" has photos") + when));
                if (promised.contains(s.clientUuid))
                    QVERIFY(promised.value(s.clientUuid).isEmpty());
                continue;
            }
            const QString unsettled = killUnsettled(s.clientUuid, s.state, s.lastError);
            QVERIFY2(unsettled.isEmpty(), qPrintable(unsettled + when));
            QVERIFY2(
                photos.size() == killPhotosPerPrestart,
                qPrintable(
                    QStringLiteral("%1 is stored with %2 photos%3").arg(s.clientUuid).arg(photos.size()).arg(when)));
            QSet<QString> photoUuids;
            for (const QueuedPhoto& photo : photos) {
                photoUuids.insert(photo.photoUuid);
                const QString photoUnsettled =
                    killUnsettled(QStringLiteral("photo ") + photo.photoUuid, photo.state, photo.lastError);
                QVERIFY2(photoUnsettled.isEmpty(), qPrintable(photoUnsettled + when));
                QVERIFY2(s.state == QueueState::uploaded || photo.state == QueueState::pending,
                         qPrintable(QStringLiteral("photo %1 went before its pre-start%2").arg(photo.photoUuid, when)));
                if (photo.state != QueueState::uploaded) {
                    QFile file(photo.filePath);
                    QVERIFY2(
                        file.open(QIODevice::ReadOnly) && file.readAll() == killPhotoBytes(photo.photoUuid),
                        qPrintable(QStringLiteral("photo %1 waits without its file%2").arg(photo.photoUuid, when)));
                }
            }
            if (promised.contains(s.clientUuid)) {
                const QStringList reported = promised.value(s.clientUuid);
                QCOMPARE(photoUuids, QSet<QString>(reported.cbegin(), reported.cend()));
            }
        }
        for (auto it = promised.cbegin(); it != promised.cend(); ++it)
            QVERIFY2(stored.contains(it.key()),
                     qPrintable(QStringLiteral("reported %1 is lost%2").arg(it.key(), when)));
    }

    /// What the queue records as sent, the platform holds, under the same ids and on the answers
    /// of the photos' questions; and it holds nothing the queue does not. With `allSent`, every
    /// row must be sent.
    void checkSentIsHeld(const QueueContents& queue, const HeldUploads& held, bool allSent, const QString& when)
    {
        QSet<QString> stored;
        for (const QueuedSubmission& s : queue.submissions) {
            stored.insert(s.clientUuid);
            if (killIsOnline(s) && s.state == QueueState::deadLettered)
                QVERIFY2(!held.prestarts.contains(s.clientUuid),
                         qPrintable(QStringLiteral("%1 was given up but the platform holds it %2")
                                        .arg(s.clientUuid, when)));
            else if (allSent)
                QVERIFY2(s.state == QueueState::uploaded, qPrintable(s.clientUuid + QStringLiteral(" unsent ") + when));
            if (s.state != QueueState::uploaded)
                continue;
            const auto found = held.prestarts.constFind(s.clientUuid);
            QVERIFY2(
                found != held.prestarts.cend(),
                qPrintable(QStringLiteral("%1 is marked sent but the platform lacks it %2").arg(s.clientUuid, when)));
            QCOMPARE(found->online, killIsOnline(s));
            QCOMPARE(s.serverId, std::optional<qint64>(found->id));
            QCOMPARE(OutboundQueue::storedAnswerIds(s), found->answerIds);
            for (const QueuedPhoto& photo : queue.photos.value(s.clientUuid)) {
                // A kill between a photo's record and its file's removal leaves the file: sent
                // is what the row says, and the file may stay.
                if (allSent)
                    QVERIFY2(photo.state == QueueState::uploaded,
                             qPrintable(photo.photoUuid + QStringLiteral(" unsent ") + when));
                if (photo.state != QueueState::uploaded)
                    continue;
                const QList<HeldPhoto> copies = held.photos.value(photo.photoUuid);
                QVERIFY2(!copies.isEmpty(),
                         qPrintable(QStringLiteral("photo %1 is marked sent but the platform lacks it %2")
                                        .arg(photo.photoUuid, when)));
                const HeldPhoto& copy = copies.front();
                QCOMPARE(copy.clientUuid, s.clientUuid);
                const auto answer = found->answerIds.find(photo.questionId.value_or(0));
                QVERIFY2(answer != found->answerIds.end() && answer->second == copy.answerId,
                         qPrintable(QStringLiteral("photo %1 is on another answer %2").arg(photo.photoUuid, when)));
                QCOMPARE(copy.bytes, killPhotoBytes(photo.photoUuid));
            }
        }
        // Stored before it is sent: the platform never has what the queue could lose.
        for (auto it = held.prestarts.cbegin(); it != held.prestarts.cend(); ++it)
            QVERIFY2(stored.contains(it.key()),
                     qPrintable(QStringLiteral("the platform holds %1, which the queue lacks %2").arg(it.key(), when)));
    }

    HeldUploads heldUploads()
    {
        HeldUploads out;
        m_sim->control().run([&](sim::PlatformSimulator& platform) {
            for (const sim::SimPrestartSubmission& s : platform.prestart().submissions()) {
                if (s.handsetId != m_handsetId)
                    continue;
                HeldPrestart& prestart = out.prestarts[s.clientUuid];
                ++prestart.records;
                prestart.id = s.id;
                prestart.sends = s.received;
                // The platform's answers by question key: the question's id, else the
                // complement of the answer's position.
                for (const nlohmann::json& answer : s.answers) {
                    const auto question = answer.find("question_id");
                    const qint64 key = question != answer.end() && question->is_number_integer()
                        ? question->get<qint64>()
                        : ~answer.at("answer_index").get<qint64>();
                    prestart.answerIds[key] = answer.at("answer_id").get<qint64>();
                }
                for (const sim::SimPrestartPhoto& photo : s.photos)
                    out.photos[photo.photoUuid].append(
                        HeldPhoto{s.clientUuid, photo.answerId, photo.bytes, photo.received});
            }
            for (const sim::SimOnlinePrestart& p : platform.onlinePrestarts().prestarts()) {
                if (p.handsetId != m_handsetId || p.clientUuid.isEmpty())
                    continue;
                HeldPrestart& prestart = out.prestarts[p.clientUuid];
                ++prestart.records;
                prestart.id = p.id;
                prestart.sends = p.received;
                prestart.online = true;
                for (const sim::SimOnlinePrestartAnswer& answer : p.answers)
                    prestart.answerIds[answer.questionId ? qint64(*answer.questionId) : ~qint64(answer.answerIndex)] =
                        answer.answerId;
            }
        });
        return out;
    }

    /// Runs the receipt reconciler over the queue file as the next start does, until it has
    /// nothing more to ask or the platform cannot be reached; the receipts it recorded.
    int reconcileAsTheNextStart(const QString& folder, OnlinePrestartApi& online, Clock& clock)
    {
        const std::unique_ptr<QueueDatabase> db = QueueDatabase::open(folder);
        OutboundQueue queue(*db);
        OnlineReceiptReconciler reconciler(online, queue, clock);
        int recorded = 0;
        // One run asks about the oldest rows only; the rest wait for later runs.
        for (int run = 0; run < 100; ++run) {
            const ReceiptReconciliation done = testing::finish(reconciler.run());
            recorded += done.recorded;
            if (done.stoppedOffline || done.recorded + done.neverReceived == 0)
                break;
        }
        return recorded;
    }

    bool hasUnconfirmed(const QString& folder)
    {
        const std::unique_ptr<QueueDatabase> db = QueueDatabase::open(folder);
        return !OutboundQueue(*db).unconfirmedOnlineSubmissions().empty();
    }

    /// Every online pre-start the platform held before the next start asked is recorded (under
    /// the platform's id, which checkSentIsHeld compares), every other one is given up; no
    /// pre-start is held twice.
    void checkOnlineRecorded(const QueueContents& queue, const HeldUploads& before, const QString& when)
    {
        for (const QueuedSubmission& s : queue.submissions) {
            if (!killIsOnline(s))
                continue;
            const auto found = before.prestarts.constFind(s.clientUuid);
            if (found == before.prestarts.cend()) {
                QVERIFY2(s.state == QueueState::deadLettered,
                         qPrintable(QStringLiteral("%1, never received, is left in state %2 %3")
                                        .arg(s.clientUuid)
                                        .arg(queueStateIndex(s.state))
                                        .arg(when)));
                continue;
            }
            QVERIFY2(found->records == 1, qPrintable(QStringLiteral("%1 is held %2 times %3")
                                                         .arg(s.clientUuid)
                                                         .arg(found->records)
                                                         .arg(when)));
            QVERIFY2(s.state == QueueState::uploaded,
                     qPrintable(QStringLiteral("the platform holds %1 but it was not recorded %2")
                                    .arg(s.clientUuid, when)));
        }
    }

    /// Opens the checklist over the folders as the next start does: it offers the last drafted
    /// checklist again, or finds it queued and drops its draft; every queued checklist was
    /// drafted, each is queued once, and none the helper saw recorded is lost.
    void checkChecklistReopens(const QString& folder, const QString& origin, qint64 assetId, int kill)
    {
        const QString when = QStringLiteral(" after kill %1").arg(kill);
        const std::unique_ptr<QueueDatabase> db = QueueDatabase::open(folder);
        OutboundQueue queue(*db);
        kill_checklist::KillChecklistWorld world(folder, QUrl(origin));
        std::unique_ptr<PrestartScreenState> state = testing::finish(world.open(queue, assetId));
        if (!state) {
            QVERIFY2(m_drafted.isEmpty(), qPrintable(QStringLiteral("drafted, but the asset is not cached") + when));
            return;
        }
        QSet<QString> queued;
        for (const QueuedSubmission& s : queue.completedSubmissions()) {
            if (!killIsChecklist(s))
                continue;
            QVERIFY2(!queued.contains(s.clientUuid), qPrintable(s.clientUuid + QStringLiteral(" is queued twice") + when));
            QVERIFY2(m_drafted.contains(s.clientUuid),
                     qPrintable(s.clientUuid + QStringLiteral(" is queued but was never drafted") + when));
            queued.insert(s.clientUuid);
        }
        for (const QString& recorded : m_recordedChecklists)
            QVERIFY2(queued.contains(recorded), qPrintable(recorded + QStringLiteral(" was recorded and is lost") + when));
        const std::optional<PrestartDraft>& offered = state->pendingDraft();
        if (offered) {
            QVERIFY2(!queued.contains(offered->submissionUuid),
                     qPrintable(offered->submissionUuid + QStringLiteral(" is queued and offered again") + when));
            ++m_draftsOffered;
        }
        if (queued.contains(m_lastDrafted) && !m_recordedChecklists.contains(m_lastDrafted))
            ++m_queuedUnreported;
        m_lastOffered = offered && offered->submissionUuid == m_lastDrafted;
        if (!m_lastDrafted.isEmpty())
            QVERIFY2(queued.contains(m_lastDrafted) || m_lastOffered,
                     qPrintable(m_lastDrafted + QStringLiteral(" is neither queued nor offered") + when));
        QVERIFY2(!state->draftReadFailed(), qPrintable(QStringLiteral("the drafts could not be read") + when));
        state->dispose();
    }

    testing::SimulatorFixture* m_sim = nullptr;
    QString m_handsetId;
    QSet<QString> m_drafted;
    QString m_lastDrafted;
    QSet<QString> m_recordedChecklists;
    // Reopenings that offered a draft again, and ones that found a checklist queued that its
    // life never reported.
    int m_draftsOffered = 0;
    bool m_lastOffered = false;
    int m_queuedUnreported = 0;
};

} // namespace
} // namespace vantorel

QTEST_GUILESS_MAIN(vantorel::PrestartKillTest)
#include "tst_prestart_kill.moc"
