#pragma once

class QQmlApplicationEngine;

extern "C" {
/// The one entry point of the application code. The host calls it once with its QML engine
/// and its messenger; a non-zero result means the application could not start.
__attribute__((visibility("default"))) int vantorel_app_main(QQmlApplicationEngine* engine, void* messenger);
}
