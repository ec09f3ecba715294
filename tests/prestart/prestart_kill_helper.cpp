// Stores finished pre-starts with photos in the outbound queue and drains the queue against the
// platform the test runs, one round after another until it is killed. On stdout it reports
//   "stored CLIENT_UUID PHOTO_UUID PHOTO_UUID PHOTO_UUID"
// once a store has returned. Arguments: the documents folder, the handset token and the asset id.
// The platform's host and certificate come from the app's own settings in the environment.
#include "core/uuid.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/api_client.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/queue_drain.h"
#include "prestart/queue/outbound_queue.h"
#include "support/helper_process.h"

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
};

// What the test reads back: the photo bytes name the photo, so a mixed-up file shows.
QByteArray killHelperPhotoBytes(const QString& photoUuid)
{
    return QByteArray("\xff\xd8\xff\xe0", 4) + photoUuid.toLatin1();
}

SubmissionToStore killHelperPrestart(const KillHelperParts& parts, const QString& photoFolder)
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
    s.payload["asset_id"] = parts.assetId;
    s.payload["outcome"] = "success";
    s.payload["submitted_offline"] = true;
    s.payload["completed_at"] = s.completedAt.toString(Qt::ISODateWithMs).toStdString();
    s.payload["identity"] = OrderedJson{{"mode", "user"}};
    s.payload["answers"] = std::move(answers);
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
    if (argc != 4)
        return 2;
    KillHelperParts parts;
    parts.folder = QString::fromLocal8Bit(argv[1]);
    parts.token = QString::fromLocal8Bit(argv[2]);
    parts.assetId = QByteArray(argv[3]).toLongLong();
    QCoro::Task<> running = testing::stopOnFailure("prestart_kill_helper", storeAndDrainForever(std::move(parts)));
    return app.exec();
}
