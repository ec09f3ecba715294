// The online pre-start client's readers. historyDetail/N: one asset's pre-start of N answers,
// each with two photos, as the history screen opens it: the reply's bytes decoded and checked
// in full by the reader's detail rules (the bytes are made before the timing). The reply is
// decoded as the online client decodes its replies, by the strict wire decoder.

#include "core/json.h"
#include "core/wire_json.h"
#include "prestart/api/asset_prestart_history_api.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace vantorel;

constexpr qint64 benchAssetId = 4211;
constexpr qint64 benchHistoryId = 987654;
constexpr qint64 benchWebsiteUserId = 73;

QByteArray historyDetailBytes(int answers)
{
    const std::string base = "/api/v1/prestart/online/assets/" + std::to_string(benchAssetId) + "/history/"
        + std::to_string(benchHistoryId) + "/";
    Json list = Json::array();
    for (int i = 0; i < answers; ++i) {
        Json photos = Json::array();
        for (int p = 1; p <= 2; ++p) {
            const qint64 photoId = qint64(i) * 2 + p;
            photos.push_back(Json{{"id", photoId}, {"url", base + "photos/" + std::to_string(photoId) + "/"}});
        }
        list.push_back(Json{{"question_id", 1000 + i},
                            {"question_title", "Check the hydraulic hoses for leaks and wear"},
                            {"question_context", "Look along each hose from the pump to the ram."},
                            {"answer", i % 7 != 0},
                            {"answer_no_operates", i % 7 == 0},
                            {"answer_no_description", i % 7 == 0 ? "Weeping fitting at the boom ram." : ""},
                            {"photos", photos}});
    }
    const Json reply{{"version", 1},
                     {"requesting_website_user_id", benchWebsiteUserId},
                     {"id", benchHistoryId},
                     {"asset_id", benchAssetId},
                     {"pre_start_status", "3"},
                     {"split_from", nullptr},
                     {"in_use", false},
                     {"has_reported_issues", true},
                     {"is_on_hire_checklist", false},
                     {"asset_name", "Excavator 21t"},
                     {"asset_reference", "EX-021"},
                     {"operator_name", "Sam Operator"},
                     {"operator_website_user_id", benchWebsiteUserId},
                     {"start_datetime", "2024-03-05T06:30:00+10:00"},
                     {"end_datetime", "2024-03-05T06:52:10+10:00"},
                     {"answers", list},
                     {"documents", Json::array({Json{{"title", "Operator manual"}, {"is_signed", true}}})},
                     {"signature_url", base + "signature/"}};
    return encodeJson(reply);
}

void historyDetail(benchmark::State& state)
{
    const QByteArray bytes = historyDetailBytes(int(state.range(0)));
    for (auto _ : state) {
        const Json reply = decodeWireJson(bytes);
        AssetPrestartHistoryApi::checkDetail(reply, benchAssetId, benchWebsiteUserId, benchHistoryId);
        benchmark::DoNotOptimize(reply.size());
    }
    state.counters["reply_kib"] = double(bytes.size()) / 1024;
}

} // namespace

BENCHMARK(historyDetail)->Arg(2000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
