// The pre-start data layer's hot paths. uiSummary/N: the home's queue counts over N stored
// pre-starts (each with a 25-answer body, most of them uploaded history), read on the UI thread
// each time the home shows. syncImport/N: a sync snapshot of N checklists decoded on the pool and
// imported by the cache's own thread while the UI thread's event loop turns (its longest wait
// between two 1 ms timer ticks is the counter ui_stall_ms). searchAssets/N: one search per
// keystroke over N cached assets, through the cache's thread.

#include "qt_bench.h"

#include "core/json.h"
#include "core/pool_task.h"
#include "core/task_wait.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/queue/outbound_queue.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <QCoro/QCoroFuture>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using namespace vantorel;

// Builds one body: 25 answers with question ids 1000 to 1024, all of the same text. Only
// client_uuid differs between two bodies, so each stored row costs about the same to read.
OrderedJson benchPayload(const QString& clientUuid)
{
    OrderedJson answers = OrderedJson::array();
    for (int i = 0; i < 25; ++i)
        answers.push_back(OrderedJson{{"question_id", 1000 + i},
                                      {"question_title", "Check the hydraulic hoses for leaks and wear"},
                                      {"question_context", "Look along each hose from the pump to the ram."},
                                      {"question_image_link", "https://images.example.test/questions/1000.jpg"},
                                      {"required_to_be_yes", true},
                                      {"no_still_operates", false},
                                      {"answer", true},
                                      {"answer_no_operates", nullptr},
                                      {"answer_no_description", ""},
                                      {"generate_work_order_on_failure", false},
                                      {"image_unavailable", false}});
    return OrderedJson{{"client_uuid", clientUuid.toStdString()},
                       {"asset_id", 12},
                       {"template_id", 4},
                       {"outcome", "success"},
                       {"submitted_offline", true},
                       {"identity", OrderedJson{{"mode", "user"}}},
                       {"answers", answers}};
}

/// A queue file of `count` pre-starts: mostly uploaded, the rest waiting, refused (some seen) or
/// awaiting their receipt.
struct BenchQueue
{
    // The members below are initialised before this body runs, so db is already open when the rows
    // go in.
    explicit BenchQueue(int count)
    {
        // One moment is shared by every row, so the stored times don't tell one pre-start from
        // another.
        const QDateTime at = QDateTime::currentDateTime();
        // All rows go in under one transaction, so filling the queue doesn't pay for a commit per
        // row.
        db->transaction([&] {
            for (int i = 0; i < count; ++i) {
                // The row number, zero-padded to 12 digits, makes each uuid unique: i = 37 ends in
                // 000000000037.
                const QString uuid = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
                // The last digit of i picks the state: 0 to 6 uploaded, 7 pending, 8 deadLettered,
                // 9 awaitingOnlineConfirmation. With 20,000 rows that gives 14,000 uploaded and
                // 2,000 of each other state.
                const QueueState state = i % 10 < 7 ? QueueState::uploaded
                    : i % 10 == 7                   ? QueueState::pending
                    : i % 10 == 8                   ? QueueState::deadLettered
                                                    : QueueState::awaitingOnlineConfirmation;
                auto row = QueuedSubmissionsCompanion::insert(uuid, 12, QString::fromUtf8(encodeJson(benchPayload(uuid))),
                                                              at, at, at, std::optional<qint64>(42),
                                                              std::optional<QString>(QStringLiteral("https://p.example")),
                                                              std::nullopt, state);
                // Every second refused row is marked as seen: i = 8, 28, 48 are, i = 18, 38 are
                // not. Of 20,000 rows, 1,000 refusals are seen and 1,000 unseen.
                if (state == QueueState::deadLettered && i % 20 == 8)
                    row.rejectionAcknowledgedAt = std::optional<QDateTime>(at.toUTC());
                db->insert(db->queuedSubmissions(), row.columnValues(), false);
            }
        });
    }

    // The order of these three members matters. db opens inside folder and queue refers to *db, so
    // each needs the one before it. Destruction runs in reverse, so the directory is removed only
    // after the database object is gone.
    QTemporaryDir folder;
    std::unique_ptr<QueueDatabase> db = QueueDatabase::open(folder.path());
    OutboundQueue queue{*db};
};

void uiSummary(benchmark::State& state)
{
    // The queue is filled before the loop, so its cost stays out of the timing, and every round
    // reads the same rows.
    BenchQueue fixture(int(state.range(0)));
    for (auto _ : state) {
        const QueueUiSummary summary = fixture.queue.uiSummary();
        benchmark::DoNotOptimize(summary);
    }
}

// ---- the cache ----

/// A snapshot as the platform writes it: `guides` checklists of 25 questions with reference
/// images and 3 documents each, 5,000 assets with two checklists, serials and a ticket each,
/// 5,000 held tickets, 200 tickets known.
QByteArray snapshotBytes(int guides)
{
    OrderedJson assets = OrderedJson::array();
    for (int id = 1; id <= 5000; ++id) {
        // The modulo keeps both guide ids within 1 to guides, so each names a checklist built
        // below. With 2,000 guides, asset 5 gets 6 and 36. Where both formulas agree, as for asset
        // 1000 (1001 twice), the list holds the same id twice.
        assets.push_back(OrderedJson{{"id", id},
                                     {"asset_reference", "R-" + std::to_string(100000 + id)},
                                     {"asset_name", "Excavator " + std::to_string(id)},
                                     {"image_main_url", "https://fleet.example.test/media/assets/" + std::to_string(id) + ".jpg"},
                                     {"site_name", "Site " + std::to_string(id % 40)},
                                     {"client_id", 1 + id % 12},
                                     {"site_id", 100 + id % 40},
                                     {"guide_ids", {1 + id % guides, 1 + (id * 7) % guides}},
                                     {"serials", {"VQX" + std::to_string(400000 + id)}},
                                     {"tracker_serials", {"TRK " + std::to_string(900000 + id)}},
                                     {"qualification_ids", {1 + id % 200}},
                                     {"hour_meter", 1234.5 + id},
                                     {"meters", 50000 + id}});
    }
    OrderedJson checklists = OrderedJson::array();
    for (int guide = 1; guide <= guides; ++guide) {
        OrderedJson questions = OrderedJson::array();
        for (int q = 0; q < 25; ++q) {
            // Leaves 100 ids per checklist for its 25 questions, so none collide: guide 2 has 200
            // to 224.
            const int id = guide * 100 + q;
            // q % 3 spreads the rules: remainder 0 is required_to_be_yes (9 of 25), 1 is
            // no_still_operates (8), and 2 is neither (8).
            questions.push_back(OrderedJson{
                {"id", id},
                {"question_title", "Are the tracks, pins and bushes free from damage? (" + std::to_string(q) + ")"},
                {"order", q},
                {"question_context", "Walk around the machine and look at each side before starting."},
                {"question_image_url", "https://fleet.example.test/media/questions/" + std::to_string(id) + ".png"},
                {"required_to_be_yes", q % 3 == 0},
                {"no_still_operates", q % 3 == 1},
                {"updated_at", "2024-05-01T10:00:00Z"}});
        }
        OrderedJson documents = OrderedJson::array();
        for (int d = 0; d < 3; ++d) {
            // Ten ids per checklist, three used, so document ids are unique too: guide 2 has 20 to
            // 22.
            const int id = guide * 10 + d;
            documents.push_back(OrderedJson{{"id", id},
                                            {"document_url", "https://fleet.example.test/docs/" + std::to_string(id) + ".pdf"},
                                            {"document_title", "Safe work method " + std::to_string(d)},
                                            {"required_to_be_yes", d == 0}});
        }
        checklists.push_back(OrderedJson{{"id", guide},
                                         {"title", "Daily pre-start " + std::to_string(guide)},
                                         {"signature_required", true},
                                         {"questions", questions},
                                         {"documents", documents}});
    }
    OrderedJson available = OrderedJson::array();
    for (int id = 1; id <= 200; ++id)
        available.push_back(OrderedJson{{"id", id}, {"name", "Ticket " + std::to_string(id)}, {"sub_qualification_ids", {1 + id % 200}}});
    OrderedJson held = OrderedJson::array();
    // i / 10 gives 500 users ten tickets each. User 7, the snapshot's own user, comes from i = 60
    // to 69 and holds qualifications 61 to 70.
    for (int i = 0; i < 5000; ++i)
        held.push_back(OrderedJson{{"website_user_id", 1 + i / 10}, {"qualification_id", 1 + i % 200}, {"expiry", "2030-01-01T00:00:00Z"}});
    const OrderedJson snapshot{{"server_time", "2024-05-01T10:00:00Z"},
                               {"user", {{"website_user_id", 7}}},
                               {"assets", assets},
                               {"guides", checklists},
                               {"qualifications", {{"available", available}, {"held", held}}},
                               {"observers", OrderedJson::array({{{"id", 1}, {"full_name", "Sam Operator"}}})}};
    return encodeJson(snapshot);
}

// bytes is taken by value, so the coroutine frame keeps it across suspensions. cache is only a
// reference and must outlive the task; the callers ensure this by waiting for the task before
// their cache goes out of scope.
QCoro::Task<bool> decodeAndImport(AssetCache& cache, QByteArray bytes)
{
    // The pool hands back a shared pointer, so the large decoded snapshot itself isn't copied on
    // its way to this coroutine.
    auto decoding = onPool<std::shared_ptr<SyncSnapshot>>(
        [bytes] { return std::make_shared<SyncSnapshot>(SyncSnapshot::decode(bytes)); });
    const std::shared_ptr<SyncSnapshot> snapshot = co_await decoding;
    // The snapshot is moved out, which is fine because nothing reads it afterwards. The callback
    // answers true each time it is asked.
    auto import = cache.applySnapshot(std::move(*snapshot), QStringLiteral("\"bench\""), [] { return true; },
                                      QDateTime::currentDateTimeUtc());
    co_return co_await import;
}

void syncImport(benchmark::State& state)
{
    // The bytes are made once, outside the timing; each round decodes them again.
    const QByteArray bytes = snapshotBytes(int(state.range(0)));
    QTemporaryDir folder;
    auto database = CacheDatabase::open(folder.path());
    // One cache serves all rounds, so the first import meets a new database and later ones meet
    // what earlier rounds left.
    AssetCache cache(*database);
    double stall = 0;
    for (auto _ : state) {
        // Keeps the worst stall of all rounds, not an average, over decoding and import together.
        stall = std::max(stall, bench::longestUiStallMs([&] {
                             if (!waitForTask(decodeAndImport(cache, bytes)))
                                 state.SkipWithError("the import was refused");
                         }));
    }
    state.counters["ui_stall_ms"] = stall;
    state.counters["snapshot_mb"] = double(bytes.size()) / 1e6;
}

void searchAssets(benchmark::State& state)
{
    QTemporaryDir folder;
    auto database = CacheDatabase::open(folder.path());
    AssetCache cache(*database);
    // The cache is filled before timing, with as many checklists as syncImport uses.
    waitForTask(decodeAndImport(cache, snapshotBytes(2000)));
    // What a person types into the home's search box, one keystroke at a time.
    const QStringList keystrokes = {QStringLiteral("e"),      QStringLiteral("ex"),       QStringLiteral("exc"),
                                    QStringLiteral("r-1"),    QStringLiteral("r-104"),    QStringLiteral("r-1042"),
                                    QStringLiteral("vqx 40"), QStringLiteral("vqx 4012"), QStringLiteral("trk 9001")};
    qsizetype turn = 0;
    qsizetype found = 0;
    for (auto _ : state) {
        // turn wraps after the nine texts, so the reported time is a mean over short and long
        // searches. Each wait includes the trip to the cache's thread and back.
        const QList<CachedAsset> assets = waitForTask(cache.searchAssets(keystrokes[turn++ % keystrokes.size()]));
        found += assets.size();
    }
    benchmark::DoNotOptimize(found);
    // This repeats the argument; snapshotBytes writes 5,000 assets whatever it is, so the
    // registration below must pass 5000 for the counter to be true.
    state.counters["assets"] = double(state.range(0));
}

} // namespace

// The argument is what state.range(0) returns: stored pre-starts here, checklists for syncImport.
BENCHMARK(uiSummary)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(syncImport)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(searchAssets)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The BENCHMARK lines above register during static initialisation, so the list is complete
    // before main starts.
    return vantorel::bench::runQtBenchmarks(argc, argv);
}
