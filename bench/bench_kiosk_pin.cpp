// The kiosk keypad's on-device PIN check, with the real derivation on its worker pool.
// identify/N: N operators of one asset, all with 6-digit PINs hashed at 600,000 rounds (the
// platform's cost), and the typed PIN is the last operator's, so every hash is derived.
// verify/N: the PIN of one chosen operator among N. Both count the UI thread's longest wait
// between two ticks of a 1 ms timer while the check runs (ui_stall_ms), which is printed;
// idle/N measures the same over N ms of doing nothing, the floor of the machine it runs on.

#include "qt_bench.h"

#include "core/clock.h"
#include "core/pool_task.h"
#include "core/task_wait.h"
#include "kiosk/pin_sign_in.h"
#include "kiosk/pin_vault.h"
#include "platform/memory_secure_store.h"

#include <QByteArray>
#include <QEventLoop>
#include <QFuture>
#include <QList>
#include <QString>
#include <QTimer>

#include <openssl/evp.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using namespace vantorel;

constexpr qint64 benchKioskAsset = 77;
constexpr int benchPinRounds = 600000;

QString benchPin(int index)
{
    return QStringLiteral("%1").arg(314159 + index * 7919, 6, 10, QLatin1Char('0')).right(6);
}

/// A stored hash as the platform makes it, derived here with libcrypto before any timing.
QString benchPinHash(const QString& pin, int index)
{
    const QByteArray salt = "kioskSalt" + QByteArray::number(index);
    const QByteArray secret = pin.toUtf8();
    QByteArray key(32, Qt::Uninitialized);
    PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                      int(salt.size()), benchPinRounds, EVP_sha256(), int(key.size()),
                      reinterpret_cast<unsigned char*>(key.data()));
    return QStringLiteral("pbkdf2_sha256$%1$%2$%3")
        .arg(benchPinRounds)
        .arg(QString::fromLatin1(salt), QString::fromLatin1(key.toBase64()));
}

/// The operators of the asset, hashed side by side on the global pool.
QList<PinEntry> benchOperators(int count)
{
    QList<QFuture<QString>> hashing;
    for (int i = 0; i < count; ++i)
        hashing.append(onPool<QString>([i] { return benchPinHash(benchPin(i), i); }));
    QList<PinEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.append(PinEntry{1000 + i, QStringLiteral("Operator %1").arg(i), hashing[i].result(), 6, std::nullopt,
                                {benchKioskAsset}});
    return entries;
}

struct BenchKiosk
{
    explicit BenchKiosk(int operators)
        : entries(benchOperators(operators))
    {
        PinVault vault(store);
        waitForTask(vault.replaceEntries(entries, [] { return true; }, QStringLiteral("2026-12-29T06:00:00.000Z")));
    }

    MemorySecureStore store;
    QList<PinEntry> entries;
    PinSignIn check{store, Clock::system()};
};

void reportStall(benchmark::State& state, const char* name, double stallMs)
{
    state.counters["ui_stall_ms"] = stallMs;
    std::printf("%s/%d: longest UI thread block %.2f ms\n", name, int(state.range(0)), stallMs);
}

/// Times `check` until it accepts, each run to its end on the UI thread's event loop.
template <typename Check>
void timePinCheck(benchmark::State& state, const char* name, Check check)
{
    double stall = 0;
    for (auto _ : state) {
        stall = std::max(stall, bench::longestUiStallMs([&] {
                             if (waitForTask(check()).kind() != PinOutcome::Kind::accepted)
                                 state.SkipWithError("the operator's PIN was not accepted");
                         }));
    }
    reportStall(state, name, stall);
}

void identify(benchmark::State& state)
{
    BenchKiosk kiosk(int(state.range(0)));
    const QString pin = benchPin(int(state.range(0)) - 1);
    timePinCheck(state, "identify", [&] { return kiosk.check.identify(benchKioskAsset, pin); });
}

void verify(benchmark::State& state)
{
    BenchKiosk kiosk(int(state.range(0)));
    const PinEntry chosen = kiosk.entries.last();
    const QString pin = benchPin(int(state.range(0)) - 1);
    timePinCheck(state, "verify", [&] { return kiosk.check.verify(chosen, pin); });
}

/// The same measure with nothing to do for `range` ms: the floor this machine's scheduler sets.
void idle(benchmark::State& state)
{
    double stall = 0;
    for (auto _ : state) {
        stall = std::max(stall, bench::longestUiStallMs([&] {
                             QEventLoop loop;
                             QTimer::singleShot(int(state.range(0)), &loop, &QEventLoop::quit);
                             loop.exec();
                         }));
    }
    reportStall(state, "idle", stall);
}

} // namespace

BENCHMARK(identify)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(verify)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(idle)->Arg(200)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return vantorel::bench::runQtBenchmarks(argc, argv);
}
