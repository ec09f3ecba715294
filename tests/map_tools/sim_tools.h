#pragma once

#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"

#include "live_map/client/live_map_controller_client.h"
#include "live_map/tools/native_map_tools.h"

#include <QObject>
#include <QTest>

#include <memory>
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

/// A test class over a simulator of its own, started once; faults and switches are reset after
/// each test.
class SimToolsTestCase : public QObject
{
    Q_OBJECT

protected:
    SimulatorFixture& sim() { return *m_fixture; }

private slots:
    void initTestCase();
    void cleanup();

private:
    std::unique_ptr<SimulatorFixture> m_fixture;
};

} // namespace vantorel::testing
