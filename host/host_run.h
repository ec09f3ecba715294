#pragma once

#include <QString>

#include <functional>

class QQmlApplicationEngine;

namespace vantorel::host {

/// Called once the app is up, before the event loop runs; a test drives the app from here.
using AfterStart = std::function<void(QQmlApplicationEngine& engine)>;

/// The host program: loads the application code from `appLibrary` before the application object
/// exists, starts WebEngine, hands the app the engine and the messenger and runs the event loop.
/// When the loop ends the engine goes first (views, pages and profiles), then the messenger and
/// the application object. Answers the process's exit code.
int runHost(int argc, char** argv, const QString& appLibrary, const AfterStart& afterStart = {});

/// data/libapp.so beside the real program. Found without the application object, which does
/// not exist yet when the app library must be loaded.
QString appLibraryBeside(const char* argv0);

} // namespace vantorel::host
