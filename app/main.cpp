#include "main.h"

#include "engine/app_entry.h"
#include "engine/binary_messenger.h"

#include <QQmlApplicationEngine>
#include <QUrl>

#include <type_traits>

namespace vantorel {
void registerQmlModules();
}

static_assert(std::is_same_v<decltype(&vantorel_app_main), vantorel::engine::AppEntryPoint>,
              "the host resolves the entry point with this signature");

int vantorel_app_main(QQmlApplicationEngine* engine, vantorel::engine::BinaryMessenger* messenger)
{
    using namespace vantorel::engine;
    if (!engine)
        return AppEntryFailed;
    // Channels opened anywhere in the app reach the host through this messenger.
    setDefaultMessenger(messenger);
    vantorel::registerQmlModules();
    engine->addImportPath(QStringLiteral("qrc:/"));
    engine->load(QUrl(QStringLiteral("qrc:/Vantorel/VantorelApp.qml")));
    return engine->rootObjects().isEmpty() ? AppEntryFailed : AppEntryRun;
}
