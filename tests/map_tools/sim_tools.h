#pragma once

#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"

#include "live_map/client/live_map_controller_client.h"
#include "live_map/tools/native_map_tools.h"

#include <QTest>

#include <optional>

namespace vantorel::testing {

/// One account's map tools over its own platform client on the simulator.
struct SimTools
{
    SimClient client;
    LiveMapApiControllerClient controller;
    NativeMapTools tools;

    /// With a scope, its context is loaded before this returns.
    SimTools(SimulatorFixture& fixture, const QString& username, std::optional<QString> scope = std::nullopt)
        : client(fixture, username)
        , controller(*client.api)
        , tools(controller, nullptr, &client.clock)
    {
        if (scope)
            open(*scope);
    }

    /// Sets the scope and waits for its context to load.
    void open(const QString& scope)
    {
        tools.setScope(scope);
        QVERIFY(waitUntil([this] { return !tools.contextLoading(); }));
    }

    /// Waits until no tool load or change runs.
    void idle()
    {
        QVERIFY(waitUntil([this] { return !tools.busy(); }));
    }
};

} // namespace vantorel::testing
