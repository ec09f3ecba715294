#pragma once

// The hub's benchmarks share one simulator with the planner signed in, and alerts made from the
// simulator's own inbox items so every reader rule holds for them.

#include "live_map/sim_harness.h"

#include "core/json.h"
#include "native_hub/native_hub_api.h"
#include "native_hub/native_hub_models.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace vantorel::bench {

struct HubBenchSim
{
    testing::SimulatorFixture fixture;
    std::unique_ptr<testing::SimClient> client;
    std::unique_ptr<NativeHubApi> hub;
    QString userId;

    HubBenchSim();
    ~HubBenchSim();
    /// Made on first use, until release() (before the application goes).
    static HubBenchSim& shared();
    static void release();

    /// The reply body of a GET, read as the hub client reads it.
    Json get(const QString& path, LiveMapApi::QueryItems query = {});
};

/// Turns the event loop until `condition` holds, checking it after each `signal` of `sender`;
/// false after `timeoutMs`.
template <typename Sender, typename Signal>
bool runUntil(Sender* sender, Signal signal, const std::function<bool()>& condition, int timeoutMs = 10000);

/// `count` inbox items in the reply's form, newest first from id `newest`, copied in turn from
/// the simulator's first page with their ids changed.
Json inboxItemsJson(int newest, int count);
/// An inbox reply (page) around `items`.
Json inboxReplyJson(Json items, const QString& userId, bool more);

} // namespace vantorel::bench

#include <QEventLoop>
#include <QTimer>

template <typename Sender, typename Signal>
bool vantorel::bench::runUntil(Sender* sender, Signal signal, const std::function<bool()>& condition, int timeoutMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    const QMetaObject::Connection changed = QObject::connect(sender, signal, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    loop.exec();
    QObject::disconnect(changed);
    return condition();
}
