#pragma once

// What the benchmarks of the history screen share: a history tab of the long-history asset over
// an in-process simulator, made as the web workspace makes one, and the offscreen start.

#include "history_screen/history_harness.h"
#include "support/qml/history_screen_qml.h"

#include "live_map/history/native_history_workspace.h"

#include <QGuiApplication>

#include <cstdio>
#include <functional>
#include <memory>

namespace vantorel::bench {

/// The tab's host for the harness's asset ("Truck 7") over `sim`, on the harness's clock,
/// lifecycle and frames, opening as `options` say.
inline NativeHistoryWorkspaceConfig historyTab(testing::SimulatorFixture& sim, testing::HistoryHarness& h,
                                               const NativeHistoryTabRequest::Options& options)
{
    return NativeHistoryWorkspaceConfig{
        [&sim, &h](std::optional<QString>) {
            return std::make_unique<LiveMapApi>(QUrl(sim.origin()), h.client.session.reader(),
                                                LiveMapApiOptions{&h.client.clock});
        },
        NativeHistoryTabRequest(h.screen.assetId, QStringLiteral("Truck 7"), std::nullopt, h.today(), options),
        [](const NativeHistoryTabRequest&) {},
        {},
        [] {},
        AssetHistoryScreenServices{&h.clock, &h.lifecycle, &h.afterFrame, testing::brisbane}};
}

/// Runs `run` in an offscreen GUI application with the history screen's QML registered.
inline int runOffscreen(int argc, char** argv, const std::function<int()>& run)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QGuiApplication app(argc, argv);
    testing::registerHistoryScreenQml();
    return run();
}

} // namespace vantorel::bench
