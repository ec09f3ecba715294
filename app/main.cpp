#include "main.h"

#include <QQmlApplicationEngine>
#include <QUrl>

void qml_register_types_Vantorel();

int vantorel_app_main(QQmlApplicationEngine* engine, void* /*messenger*/)
{
    qml_register_types_Vantorel();
    engine->addImportPath(QStringLiteral("qrc:/"));
    engine->load(QUrl(QStringLiteral("qrc:/Vantorel/VantorelApp.qml")));
    return engine->rootObjects().isEmpty() ? 1 : 0;
}
