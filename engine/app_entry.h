#pragma once

class QQmlApplicationEngine;

namespace vantorel::engine {

class BinaryMessenger;

/// The one exported C entry point of the application code, as the host resolves it.
using AppEntryPoint = int (*)(QQmlApplicationEngine* engine, BinaryMessenger* messenger);
inline constexpr char appEntryPointName[] = "vantorel_app_main";

/// What the entry point answers; any other value is a failure that ends the host with it.
enum AppEntryResult : int {
    /// The app is up: run the event loop.
    AppEntryRun = 0,
    /// The app could not load its root view.
    AppEntryFailed = 1,
    /// The app handed its arguments to an instance that already runs: end quietly.
    AppEntryHandedOver = 2,
};

} // namespace vantorel::engine
