/*
 * Starts the simulator that a test class shares and resets its faults and switches after each
 * test.
 */
#include "sim_tools.h"

#include "sim/platform_simulator.h"

namespace vantorel::testing {

void SimToolsTestCase::initTestCase()
{
    m_fixture = std::make_unique<SimulatorFixture>();
    sim().useAsAppPlatform();
}

void SimToolsTestCase::cleanup()
{
    sim().control().clearFaults();
    // This switch is set back separately from the faults.
    sim().control().run([](sim::PlatformSimulator& platform) { platform.mapTools().hostileIds = false; });
}

} // namespace vantorel::testing
