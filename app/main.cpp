#include "main.h"

#include <QQmlApplicationEngine>
#include <QUrl>

namespace vantorel {
void registerQmlModules();
}

int vantorel_app_main(QQmlApplicationEngine* engine, void* /*messenger*/)
{
    vantorel::registerQmlModules();
    engine->addImportPath(QStringLiteral("qrc:/"));
    engine->load(QUrl(QStringLiteral("qrc:/Vantorel/VantorelApp.qml")));
    return engine->rootObjects().isEmpty() ? 1 : 0;
}
