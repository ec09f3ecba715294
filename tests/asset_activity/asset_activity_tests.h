#pragma once

#include "live_map/sim_harness.h"

#include <QObject>

#include <memory>

// The test classes of the asset activity binary; tst_asset_activity.cpp runs each in turn.
namespace vantorel {

std::unique_ptr<QObject> makeAssetActivityModelTest();
std::unique_ptr<QObject> makeAssetActivityApiTest();
std::unique_ptr<QObject> makeAssetActivityLocationsTest();
std::unique_ptr<QObject> makeAssetActivityPanelTest();
std::unique_ptr<QObject> makeAssetInsightsTest();
std::unique_ptr<QObject> makeAssetInsightsPartsTest();
std::unique_ptr<QObject> makeAssetAddressTest();
std::unique_ptr<QObject> makeEmbeddedPanelSessionTest();

/// The simulator as the app's platform with the dispatcher signed in on it, made afresh for
/// each test function; the client goes before the simulator.
struct DispatchOnSimulator
{
    testing::SimulatorFixture fixture;
    testing::SimClient client;

    /// `clock`, when given, is the simulator's and must outlive it.
    explicit DispatchOnSimulator(const sim::SimClock* clock = nullptr)
        : fixture(testing::SimulatorFixture::testOptions(), clock)
        , client(asAppPlatform(fixture), QStringLiteral("dispatch"))
    { }

private:
    static testing::SimulatorFixture& asAppPlatform(testing::SimulatorFixture& fixture)
    {
        fixture.useAsAppPlatform();
        return fixture;
    }
};

} // namespace vantorel
