// Saves checklist drafts with photos one after another, discarding now and then, until it is
// killed. On stdout it says what it is about to do, "save N" or "discard", and "done" once that
// call has returned. Arguments: the support folder, the camera folder, the first save number and
// the seed of its choices between saving and discarding.
#include "prestart_drafts_kill_plan.h"
#include "support/helper_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>

#include <QCoro/QCoroTask>

#include <stdexcept>

namespace vantorel {
namespace {

struct DraftsKillHelperParts
{
    QString support;
    QString camera;
    int first = 0;
    quint32 seed = 0;
};

QCoro::Task<> saveDraftsForever(DraftsKillHelperParts parts)
{
    PrestartDraftStore store([support = parts.support]() -> QCoro::Task<QString> { co_return support; });
    const PrestartDraftScope scope = testing::draftsKillScope();
    QRandomGenerator choices(parts.seed);
    if (!QDir().mkpath(parts.camera))
        throw std::runtime_error("could not make the camera folder");
    for (int n = parts.first;;) {
        if (choices.bounded(5) == 0) {
            testing::sayLine("discard");
            auto discarding = store.discard(scope);
            co_await discarding;
        } else {
            // Written whole before the save is announced.
            testing::writeDraftsKillCamera(parts.camera, n);
            testing::sayLine("save " + QByteArray::number(n));
            auto saving = store.save(scope, testing::draftsKillDraft(n, parts.camera));
            co_await saving;
            ++n;
        }
        testing::sayLine("done");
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
    if (argc != 5)
        return 2;
    DraftsKillHelperParts parts;
    parts.support = QString::fromLocal8Bit(argv[1]);
    parts.camera = QString::fromLocal8Bit(argv[2]);
    parts.first = QByteArray(argv[3]).toInt();
    parts.seed = QByteArray(argv[4]).toUInt();
    QCoro::Task<> running = testing::stopOnFailure("prestart_drafts_kill_helper", saveDraftsForever(std::move(parts)));
    return app.exec();
}
