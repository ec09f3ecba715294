#include <QGuiApplication>
#include <QLibrary>
#include <QQmlApplicationEngine>

using EntryPoint = int (*)(QQmlApplicationEngine*, void*);

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/data/libapp.so"));
    if (!library.load()) {
        qCritical("%s", qPrintable(library.errorString()));
        return 2;
    }
    auto entry = reinterpret_cast<EntryPoint>(library.resolve("vantorel_app_main"));
    if (!entry)
        return 3;
    QObject::connect(&engine, &QQmlApplicationEngine::quit, &application, &QCoreApplication::quit);
    if (entry(&engine, nullptr) != 0)
        return 4;
    return application.exec();
}
