// Checklist drafts and the question image cache, as the checklist screen meets them.
// draftSave/N: a draft of N answers and 20 photos saved again (its photos copied by the first
// save), awaited to its end; cpu_time is the UI thread's own share, and ui_stall_ms its longest
// wait between two 1 ms timer ticks while the file work runs on the pool. draftLoad/N: the same
// draft read back and checked. questionImageHit: a kept image served and its use marked, with a
// network manager that fails the run if it is asked for anything. questionImagePrune/N: one
// pruning pass over a folder of N files (old and fresh images, old and fresh downloads, files of
// other names), the folder put back to N files outside the timed part before each pass.

#include "qt_bench.h"

#include "core/task_wait.h"
#include "prestart/cache/question_image_cache.h"
#include "prestart/prestart_draft_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace vantorel;

constexpr int benchPhotoCount = 20;

QString benchUuid(int n)
{
    return QStringLiteral("6f1c2a3b-4d5e-4f60-8a7b-%1").arg(n, 12, 10, QLatin1Char('0'));
}

bool writeBenchFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

/// A checklist part-way through: `answers` questions, one in ten answered "no" with a fault
/// note, the first 20 of those notes with a camera photo of 300 KB, readings, an observer and
/// the documents opened and signed.
struct DraftFixture
{
    explicit DraftFixture(int answers)
        : scope(QStringLiteral("https://fleet.example.test"), QString(64, QLatin1Char('c')), 41, 41, 1207, false)
        , store([path = folder.path()]() -> QCoro::Task<QString> { co_return path; })
    {
        QDir(folder.path()).mkpath(QStringLiteral("prestart_photos"));
        std::mt19937 random(7);
        draft.savedAt = QDateTime::currentDateTimeUtc();
        draft.submissionUuid = benchUuid(999999);
        draft.hours = QStringLiteral("12873.4");
        draft.kilometres = QStringLiteral("348112");
        draft.observerId = 88;
        draft.openedDocuments = {301, 302, 305};
        draft.signedDocuments = {301, 305};
        int photos = 0;
        for (int i = 0; i < answers; ++i) {
            PrestartDraftAnswer answer;
            answer.key = QStringLiteral("question:%1").arg(50000 + i);
            answer.answer = i % 10 != 3;
            if (i % 10 == 3) {
                answer.stillOperates = i % 20 == 3;
                answer.description = QStringLiteral("Hydraulic hose on the left boom ram weeping at the crimp; "
                                                    "wiped clean and re-checked after ten minutes, still wet. "
                                                    "Tagged and reported to the workshop (answer %1).")
                                         .arg(i);
                if (photos < benchPhotoCount) {
                    QByteArray bytes(300 * 1024, Qt::Uninitialized);
                    std::generate(bytes.begin(), bytes.end(), [&random] { return char(random()); });
                    const QString source =
                        QDir(folder.path()).filePath(QStringLiteral("prestart_photos/%1.jpg").arg(benchUuid(photos)));
                    valid = valid && writeBenchFile(source, bytes);
                    answer.photos.append({benchUuid(photos), source});
                    ++photos;
                }
            }
            answer.imageUnavailable = i % 50 == 7;
            draft.answers.append(std::move(answer));
        }
        valid = valid && photos == benchPhotoCount;
    }

    QTemporaryDir folder;
    PrestartDraftScope scope;
    PrestartDraftStore store;
    PrestartDraft draft;
    bool valid = folder.isValid();
};

bool saveBenchDraft(DraftFixture& fixture)
{
    try {
        waitForTask(fixture.store.save(fixture.scope, fixture.draft));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

/// Each file of the draft's folder by its inode: a file written again under its name is another one.
QHash<QString, quint64> draftFolderFiles(const QString& guide)
{
    QHash<QString, quint64> files;
    for (const QString& name : QDir(guide).entryList(QDir::Files | QDir::Hidden)) {
        struct stat facts;
        if (::stat(QFile::encodeName(QDir(guide).filePath(name)).constData(), &facts) == 0)
            files.insert(name, quint64(facts.st_ino));
    }
    return files;
}

void draftSave(benchmark::State& state)
{
    DraftFixture fixture(int(state.range(0)));
    // The first save copies the photos; every one after it finds them in place.
    if (!fixture.valid || !saveBenchDraft(fixture)) {
        state.SkipWithError("the draft could not be saved");
        return;
    }
    const QString guide = QDir(fixture.folder.path())
                              .filePath(QStringLiteral("prestart_drafts/") + fixture.scope.assetKey() + QLatin1Char('/')
                                        + fixture.scope.guideVersion());
    QHash<QString, quint64> photos = draftFolderFiles(guide);
    photos.remove(QStringLiteral("draft.json"));
    double stall = 0;
    for (auto _ : state) {
        fixture.draft.savedAt = QDateTime::currentDateTimeUtc();
        bool saved = false;
        stall = std::max(stall, bench::longestUiStallMs([&] { saved = saveBenchDraft(fixture); }));
        if (!saved) {
            state.SkipWithError("a save was refused");
            return;
        }
    }
    // Only draft.json is new: the same photo copies, none written again, nothing left beside them.
    QHash<QString, quint64> after = draftFolderFiles(guide);
    if (after.take(QStringLiteral("draft.json")) == 0 || photos.size() != benchPhotoCount || after != photos)
        state.SkipWithError("the saves did not keep the photos copied once and nothing else");
    state.counters["ui_stall_ms"] = stall;
    state.counters["draft_kb"] = double(QFileInfo(QDir(guide).filePath(QStringLiteral("draft.json"))).size()) / 1024;
}

void draftLoad(benchmark::State& state)
{
    DraftFixture fixture(int(state.range(0)));
    if (!fixture.valid || !saveBenchDraft(fixture)) {
        state.SkipWithError("the draft could not be saved");
        return;
    }
    for (auto _ : state) {
        std::optional<PrestartDraft> loaded;
        try {
            loaded = waitForTask(fixture.store.load(fixture.scope));
        } catch (const std::exception&) {
        }
        qsizetype photos = 0;
        for (const PrestartDraftAnswer& answer : loaded ? loaded->answers : QList<PrestartDraftAnswer>())
            photos += answer.photos.size();
        if (!loaded || loaded->answers.size() != fixture.draft.answers.size() || photos != benchPhotoCount) {
            state.SkipWithError("the draft did not load whole");
            return;
        }
        benchmark::DoNotOptimize(loaded);
    }
}

/// A network manager for cache hits: any request it is asked to make is counted.
class CountingNetwork : public QNetworkAccessManager
{
public:
    std::atomic<int> requests = 0;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* body) override
    {
        ++requests;
        return QNetworkAccessManager::createRequest(op, request, body);
    }
};

void questionImageHit(benchmark::State& state)
{
    QTemporaryDir documents;
    CountingNetwork network;
    QuestionImageCache cache([path = documents.path()]() -> QCoro::Task<QString> { co_return path; }, network);
    const QUrl uri(QStringLiteral("https://fleet.example.test/media/questions/50012.png"));
    const QString version = QStringLiteral("2026-03-04T05:06:07.000Z");
    const QString folder = QDir(documents.path()).filePath(QString::fromLatin1(QuestionImageCache::folderName));
    const QString kept = QDir(folder).filePath(QuestionImageCache::keyOf(uri, version) + QStringLiteral(".img"));
    QDir().mkpath(folder);
    if (!writeBenchFile(kept, QByteArray(180 * 1024, 'i'))) {
        state.SkipWithError("the kept image could not be written");
        return;
    }
    // The cache's first fetch prunes; the timed ones are hits alone.
    if (waitForTask(cache.fetch(uri, version)) != kept) {
        state.SkipWithError("the kept image was not served");
        return;
    }
    // Marked as used long ago: each hit must mark it again.
    const QDateTime longAgo = QDateTime::currentDateTimeUtc().addDays(-30);
    {
        QFile file(kept);
        if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(longAgo, QFileDevice::FileModificationTime)) {
            state.SkipWithError("the kept image's time could not be set");
            return;
        }
    }
    for (auto _ : state) {
        const std::optional<QString> served = waitForTask(cache.fetch(uri, version));
        if (served != kept) {
            state.SkipWithError("the kept image was not served");
            return;
        }
    }
    if (network.requests != 0)
        state.SkipWithError("a cache hit made a network request");
    else if (QFileInfo(kept).lastModified().toUTC() < QDateTime::currentDateTimeUtc().addSecs(-60))
        state.SkipWithError("a cache hit did not mark the image's use");
}

/// A cache folder of `total` files at `nowMs`, made of the kinds one pruning pass meets.
struct PruneFixture
{
    struct Entry
    {
        QByteArray path;
        qint64 ageMs;
        bool stale;
    };

    PruneFixture(int total, qint64 nowMs)
        : now(nowMs)
        , dir(QDir(folder.path()).filePath(QString::fromLatin1(QuestionImageCache::folderName)))
    {
        QDir().mkpath(dir);
        constexpr qint64 hour = 3600 * 1000;
        constexpr qint64 day = 24 * hour;
        std::mt19937 random(11);
        const auto between = [&random](qint64 low, qint64 high) {
            return std::uniform_int_distribution<qint64>(low, high)(random);
        };
        for (int i = 0; i < total; ++i) {
            const QString key = QuestionImageCache::keyOf(
                QUrl(QStringLiteral("https://fleet.example.test/media/questions/%1.png").arg(i)), std::nullopt);
            const int kind = i % 50;
            QString name;
            qint64 age = 0;
            bool stale = false;
            if (kind < 10) { // an image no checklist has shown for over 60 days
                name = key + QStringLiteral(".img");
                age = between(61 * day, 400 * day);
                stale = true;
            } else if (kind < 13) { // a download interrupted days ago
                name = key + QStringLiteral(".img.part");
                age = between(25 * hour, 30 * day);
                stale = true;
            } else if (kind < 15) { // a download of today
                name = key + QStringLiteral(".img.part");
                age = between(0, 23 * hour);
            } else if (kind < 16) { // not a name the cache writes: never touched, however old
                name = i % 2 ? key.toUpper() + QStringLiteral(".img") : key + QStringLiteral(".img.tmp");
                age = between(61 * day, 400 * day);
            } else { // an image shown within the last 60 days
                name = key + QStringLiteral(".img");
                age = between(0, 59 * day);
            }
            entries.push_back({QFile::encodeName(QDir(dir).filePath(name)), age, stale});
            kept += stale ? 0 : 1;
        }
        valid = folder.isValid() && restore(true);
    }

    // Writes each file the last pass deleted (every file the first time) with its age.
    bool restore(bool all) const
    {
        static const QByteArray block(4096, 'p');
        for (const Entry& entry : entries) {
            if (!all && !entry.stale)
                continue;
            const int fd = ::open(entry.path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0)
                return false;
            const qint64 at = now - entry.ageMs;
            const timespec times[2] = {{time_t(at / 1000), long(at % 1000) * 1000000},
                                       {time_t(at / 1000), long(at % 1000) * 1000000}};
            const bool ok = ::write(fd, block.constData(), size_t(block.size())) == block.size()
                && ::futimens(fd, times) == 0;
            ::close(fd);
            if (!ok)
                return false;
        }
        return true;
    }

    qsizetype present() const { return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted).size(); }

    QTemporaryDir folder;
    qint64 now;
    QString dir;
    std::vector<Entry> entries;
    qsizetype kept = 0;
    bool valid = false;
};

void questionImagePrune(benchmark::State& state)
{
    PruneFixture fixture(int(state.range(0)), QDateTime::currentMSecsSinceEpoch());
    if (!fixture.valid || fixture.present() != qsizetype(fixture.entries.size())) {
        state.SkipWithError("the cache folder could not be made");
        return;
    }
    bool first = true;
    for (auto _ : state) {
        state.PauseTiming();
        const bool restored = first || fixture.restore(false);
        first = false;
        state.ResumeTiming();
        const bool pruned = QuestionImageCache::prune(fixture.dir, fixture.now);
        state.PauseTiming();
        const qsizetype left = fixture.present();
        state.ResumeTiming();
        if (!restored || !pruned || left != fixture.kept) {
            state.SkipWithError("a pass did not leave exactly the files to keep");
            return;
        }
    }
    state.counters["deleted"] = double(qsizetype(fixture.entries.size()) - fixture.kept);
}

} // namespace

BENCHMARK(draftSave)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(draftLoad)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(questionImageHit)->Unit(benchmark::kMillisecond);
BENCHMARK(questionImagePrune)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return vantorel::bench::runQtBenchmarks(argc, argv);
}
