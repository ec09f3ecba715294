// The pre-start data layer's hot paths. uiSummary/N: the home's queue counts over N stored
// pre-starts (each with a 25-answer body, most of them uploaded history), read on the UI thread
// each time the home shows.

#include "core/json.h"
#include "prestart/queue/outbound_queue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace vantorel;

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
    explicit BenchQueue(int count)
    {
        const QDateTime at = QDateTime::currentDateTime();
        db->transaction([&] {
            for (int i = 0; i < count; ++i) {
                const QString uuid = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
                const QueueState state = i % 10 < 7 ? QueueState::uploaded
                    : i % 10 == 7                   ? QueueState::pending
                    : i % 10 == 8                   ? QueueState::deadLettered
                                                    : QueueState::awaitingOnlineConfirmation;
                auto row = QueuedSubmissionsCompanion::insert(uuid, 12, QString::fromUtf8(encodeJson(benchPayload(uuid))),
                                                              at, at, at, std::optional<qint64>(42),
                                                              std::optional<QString>(QStringLiteral("https://p.example")),
                                                              std::nullopt, state);
                if (state == QueueState::deadLettered && i % 20 == 8)
                    row.rejectionAcknowledgedAt = std::optional<QDateTime>(at.toUTC());
                db->insert(db->queuedSubmissions(), row.columnValues(), false);
            }
        });
    }

    QTemporaryDir folder;
    std::unique_ptr<QueueDatabase> db = QueueDatabase::open(folder.path());
    OutboundQueue queue{*db};
};

void uiSummary(benchmark::State& state)
{
    BenchQueue fixture(int(state.range(0)));
    for (auto _ : state) {
        const QueueUiSummary summary = fixture.queue.uiSummary();
        benchmark::DoNotOptimize(summary);
    }
}

} // namespace

BENCHMARK(uiSummary)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
