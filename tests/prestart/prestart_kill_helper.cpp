// Stores finished pre-starts with photos in the outbound queue and drains the queue against the
// platform the test runs, one round after another until it is killed. Given a web session too,
// each round also sends one online pre-start as the checklist screen does: staged in the queue
// first, then submitted, its receipt recorded (a lost answer is left to the next start). On
// stdout it reports
//   "stored CLIENT_UUID PHOTO_UUID PHOTO_UUID PHOTO_UUID"
// once a store has returned, and "staged CLIENT_UUID" once an online one is staged. Each round
// also completes one checklist through the checklist screen's headless state: it reports
// "drafted CLIENT_UUID" once its answers are drafted on the device and "checklist CLIENT_UUID"
// once the screen has recorded it; a draft an earlier life left is resumed and completed first.
// Arguments:
// the documents folder, the handset token, the asset id and, for the online road, the web
// session. The platform's host and certificate come from the app's own settings in the
// environment.
#include "config.h"
#include "core/uuid.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/api_client.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/api/queue_drain.h"
#include "prestart/queue/outbound_queue.h"
#include "support/helper_process.h"
#include "prestart_kill_checklist.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRandomGenerator>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <stdexcept>

namespace vantorel {
namespace {

// The questions of every pre-start: the middle one has no id, so its photo is keyed -2.
constexpr qint64 killHelperQuestionKeys[] = {101, -2, 103};

struct KillHelperParts
{
    QString folder;
    QString token;
    qint64 assetId = 0;
    /// Empty: no online road.
    QString webSession;
};

// What the test reads back: the photo bytes name the photo, so a mixed-up file shows.
QByteArray killHelperPhotoBytes(const QString& photoUuid)
{
    return QByteArray("\xff\xd8\xff\xe0", 4) + photoUuid.toLatin1();
}

// A pre-start of the three questions; online ones say they were not sent offline and fail
// their check, so that they end at once and the next round may start another on the asset.
SubmissionToStore killHelperSubmission(const KillHelperParts& parts, bool online)
{
    SubmissionToStore s;
    s.assetId = parts.assetId;
    s.clientUuid = uuidV4();
    s.completedAt = QDateTime::currentDateTime();
    OrderedJson answers = OrderedJson::array();
    for (qint64 key : killHelperQuestionKeys) {
        OrderedJson answer = OrderedJson::object();
        answer["question_id"] = key > 0 ? OrderedJson(key) : OrderedJson(nullptr);
        answer["answer"] = true;
        answers.push_back(std::move(answer));
    }
    s.payload["client_uuid"] = s.clientUuid.toStdString();
    if (!online)
        s.payload["asset_id"] = parts.assetId;
    s.payload["outcome"] = online ? "failed" : "success";
    s.payload["submitted_offline"] = !online;
    s.payload["completed_at"] = s.completedAt.toString(Qt::ISODateWithMs).toStdString();
    s.payload["identity"] = OrderedJson{{"mode", "user"}};
    s.payload["answers"] = std::move(answers);
    return s;
}

SubmissionToStore killHelperPrestart(const KillHelperParts& parts, const QString& photoFolder)
{
    SubmissionToStore s = killHelperSubmission(parts, false);
    for (qint64 key : killHelperQuestionKeys) {
        PendingPhoto photo;
        photo.photoUuid = uuidV4();
        photo.filePath = QDir(photoFolder).filePath(photo.photoUuid + QStringLiteral(".jpg"));
        photo.questionId = key;
        QFile file(photo.filePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(killHelperPhotoBytes(photo.photoUuid)) < 0)
            throw std::runtime_error("could not write a photo");
        s.photos.push_back(std::move(photo));
    }
    return s;
}

// Sends a staged pre-start as the controller does, and records its receipt as the screen does.
// A lost answer leaves the row to the receipt reconciler of the next start, as a screen closed
// meanwhile would; a refusal is a fault the test must see.
QCoro::Task<> killHelperSendOnline(OnlinePrestartApi& api, OutboundQueue& queue, const SubmissionToStore& staged)
{
    const Json user{{"mode", "user"}};
    auto preparing = api.prepare(staged.assetId, user, false);
    const OnlinePrestartPreparation preparation = co_await preparing;
    Json payload = Json::parse(staged.payload.dump());
    payload["asset_id"] = staged.assetId;
    payload["identity"] = user;
    payload["capture_token"] = preparation.captureToken.value_or(QString()).toStdString();
    payload["taking_over"] = false;
    try {
        auto sending = api.submit(payload);
        const OnlinePrestartSubmission receipt = co_await sending;
        storeOnlineReceipt(queue, receipt);
    } catch (const OnlinePrestartException& failure) {
        if (!failure.mutation())
            throw;
    }
}

void killHelperSay(const QString& line)
{
    std::fputs((line + u'\n').toLatin1().constData(), stdout);
    std::fflush(stdout);
}

// Answers both standard questions (or resumes what an earlier life drafted), waits for the
// draft, submits, and waits until the screen has recorded the checklist.
QCoro::Task<> killHelperCompleteChecklist(kill_checklist::KillChecklistWorld& world, OutboundQueue& queue,
                                          qint64 assetId)
{
    auto opening = world.open(queue, assetId);
    const std::unique_ptr<PrestartScreenState> state = co_await opening;
    if (!state)
        throw std::runtime_error("the checklist's asset is not cached");
    if (state->draftPending()) {
        state->resumeDraft();
        auto resuming = state->waitForResume();
        co_await resuming;
        if (state->draftPending() || !state->resumed())
            throw std::runtime_error("the earlier life's draft did not resume");
    } else {
        state->chooseAnswer(0, true);
        state->chooseAnswer(1, true);
    }
    auto writing = state->waitForDraftWrite();
    co_await writing;
    if (!state->draftScope() || !state->draftSavedAt())
        throw std::runtime_error("the checklist was not drafted");
    killHelperSay(QStringLiteral("drafted ") + state->clientUuid());
    // The operator presses "Complete" a moment later, so that a kill soon after the draft meets
    // it before the enqueue as often as during it.
    auto pausing = Clock::system().sleep(std::chrono::milliseconds(QRandomGenerator::global()->bounded(10)));
    co_await pausing;
    state->submit();
    while (!state->closeWasRequested()) {
        if (!state->submitting())
            throw std::runtime_error(("the checklist was not recorded: " + state->message()).toStdString());
        auto waiting = Clock::system().sleep(std::chrono::milliseconds(2));
        co_await waiting;
    }
    killHelperSay(QStringLiteral("checklist ") + state->clientUuid());
    state->dispose();
}

// A copy each time: the reader is asked once a request.
QCoro::Task<std::optional<QString>> killHelperWebSession(QString session)
{
    co_return session;
}

void killHelperReport(const SubmissionToStore& stored)
{
    QString line = QStringLiteral("stored ") + stored.clientUuid;
    for (const PendingPhoto& photo : stored.photos)
        line += u' ' + photo.photoUuid;
    std::fputs((line + u'\n').toLatin1().constData(), stdout);
    std::fflush(stdout);
}

QCoro::Task<> storeAndDrainForever(KillHelperParts parts)
{
    MemorySecureStore secrets;
    HandsetIdentity identity(secrets, [] { return uuidV4(); });
    auto storing = identity.storeToken(parts.token);
    co_await storing;
    QNetworkAccessManager network;
    VantorelApi api(identity, &network);
    const std::unique_ptr<QueueDatabase> db = QueueDatabase::open(parts.folder);
    OutboundQueue queue(*db);
    QueueDrain drain(api, queue);
    const QString session = parts.webSession;
    OnlinePrestartApiOptions options;
    options.network = &network;
    OnlinePrestartApi online(QUrl(VantorelConfig::platformOrigin()), identity,
                             [session] { return killHelperWebSession(session); }, options);
    kill_checklist::KillChecklistWorld checklists(parts.folder, QUrl(VantorelConfig::platformOrigin()));
    auto caching = checklists.cacheAsset(parts.assetId, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    co_await caching;
    const QString photoFolder = QDir(parts.folder).filePath(QStringLiteral("prestart_photos"));
    if (!QDir().mkpath(photoFolder))
        throw std::runtime_error("could not make the photo folder");
    for (;;) {
        // One to four new pre-starts a round, so a drain also meets work of earlier rounds.
        const int stores = int(QRandomGenerator::global()->bounded(1, 5));
        for (int i = 0; i < stores; ++i) {
            const SubmissionToStore prestart = killHelperPrestart(parts, photoFolder);
            queue.enqueueSubmission(prestart);
            killHelperReport(prestart);
        }
        auto running = drain.run(QDateTime::currentDateTime());
        const DrainReport report = co_await running;
        // The platform takes everything: anything else is a fault the test must see.
        if (report.deadLettered != 0 || report.needsEnrolment)
            throw std::runtime_error("the drain gave work up");
        // The online road after the drain, so that a kill soon after a store still meets the drain.
        if (!parts.webSession.isEmpty()) {
            // Its photos would go through the drain once its receipt is recorded, which the offline road
            // already covers.
            const SubmissionToStore staged = killHelperSubmission(parts, true);
            queue.stageOnlineSubmission(staged);
            std::fputs(QStringLiteral("staged %1\n").arg(staged.clientUuid).toLatin1().constData(), stdout);
            std::fflush(stdout);
            auto sending = killHelperSendOnline(online, queue, staged);
            co_await sending;
        }
        auto completing = killHelperCompleteChecklist(checklists, queue, parts.assetId);
        co_await completing;
    }
}

} // namespace
} // namespace vantorel

int main(int argc, char** argv)
{
    using namespace vantorel;
    if (!testing::dieWithParent())
        return 3;
    QCoreApplication app(argc, argv);
    if (argc != 4 && argc != 5)
        return 2;
    KillHelperParts parts;
    parts.folder = QString::fromLocal8Bit(argv[1]);
    parts.token = QString::fromLocal8Bit(argv[2]);
    parts.assetId = QByteArray(argv[3]).toLongLong();
    if (argc == 5)
        parts.webSession = QString::fromLocal8Bit(argv[4]);
    QCoro::Task<> running = testing::stopOnFailure("prestart_kill_helper", storeAndDrainForever(std::move(parts)));
    return app.exec();
}
