#pragma once

class QQmlApplicationEngine;

namespace vantorel::engine {
class BinaryMessenger;
}

extern "C" {
/// The one entry point of the application code. The host calls it once, after its
/// application object and before its event loop, with its QML engine and the app's end of
/// its messenger. The answers are vantorel::engine::AppEntryResult: run, failed, or handed
/// over to an instance that already runs.
__attribute__((visibility("default"))) int vantorel_app_main(QQmlApplicationEngine* engine,
                                                             vantorel::engine::BinaryMessenger* messenger);
}
