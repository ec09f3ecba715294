// Strict JSON decoding of one large object, ordered and sorted, at 50,000, 200,000 and 600,000
// members, each a small object as the sync state file's items are. An ordered object of 200,000
// members must decode within its budget: the fastest run over the budget fails the benchmark.

#include "core/json.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace vantorel {
namespace {

constexpr double orderedBudgetMs = 500;
constexpr int budgetMembers = 200000;

// Names out of sorted order, as a file written in insertion order has them.
QByteArray largeObject(int count)
{
    QByteArray text = "{";
    text.reserve(qsizetype(count) * 64);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ',';
        const QByteArray name = "favourite|client:" + QByteArray::number(qint64(i) * 7919 % count);
        text += "\"" + name + "\":{\"revision\":\"" + QByteArray::number(i)
            + "\",\"deleted\":false,\"value\":" + QByteArray::number(i % 97) + "}";
    }
    return text + "}";
}

template <typename Decode>
void decodeLarge(benchmark::State& state, Decode decode, double budgetMs)
{
    const int count = int(state.range(0));
    const QByteArray text = largeObject(count);
    double fastestMs = std::numeric_limits<double>::infinity();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto value = decode(text);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(value.size());
        fastestMs = std::min(fastestMs, std::chrono::duration<double, std::milli>(end - start).count());
    }
    state.counters["members"] = double(count);
    state.counters["text_mb"] = double(text.size()) / 1e6;
    state.counters["fastest_ms"] = fastestMs;
    if (budgetMs > 0) {
        state.counters["budget_ms"] = budgetMs;
        if (fastestMs > budgetMs)
            state.SkipWithError("the fastest decode took longer than its budget");
    }
}

void decodeOrderedObject(benchmark::State& state)
{
    decodeLarge(
        state, [](const QByteArray& text) { return decodeOrderedJson(text); },
        state.range(0) == budgetMembers ? orderedBudgetMs : 0);
}
BENCHMARK(decodeOrderedObject)
    ->Arg(50000)
    ->Arg(budgetMembers)
    ->Arg(600000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void decodeSortedObject(benchmark::State& state)
{
    decodeLarge(
        state, [](const QByteArray& text) { return decodeJson(text); }, 0);
}
BENCHMARK(decodeSortedObject)
    ->Arg(50000)
    ->Arg(budgetMembers)
    ->Arg(600000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
} // namespace vantorel

BENCHMARK_MAIN();
