#include "host/host_run.h"

#include "engine/app_entry.h"
#include "engine/in_process_messenger.h"
#include "host/linux/map_files_service.h"
#include "host/linux/qml_save_dialog.h"
#include "vantorel_version.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QQmlApplicationEngine>
#include <QtWebEngineQuick>

#include <sys/auxv.h>

namespace vantorel::host {

QString appLibraryBeside(const char* argv0)
{
    // Symbolic links are resolved so data/ is the one beside the real program.
    const auto* executed = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    const QFileInfo program(QString::fromLocal8Bit(executed ? executed : argv0));
    const QString canonical = program.canonicalPath();
    return (canonical.isEmpty() ? program.absolutePath() : canonical) + QStringLiteral("/data/libapp.so");
}

int runHost(int argc, char** argv, const QString& appLibrary, const AfterStart& afterStart)
{
    using namespace vantorel::engine;

    // The app library's static initialisers register its web schemes, which has to happen
    // before the application object exists; it is never unloaded.
    QLibrary library(appLibrary);
    if (!library.load()) {
        qCritical("[VN-HOST] The application code could not be loaded: %s", qPrintable(library.errorString()));
        return 1;
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngineQuick::initialize();

    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Vantorel"));
    QGuiApplication::setOrganizationName(QStringLiteral("Vantorel Pty Ltd"));
    QGuiApplication::setApplicationVersion(QStringLiteral(VANTOREL_VERSION));

    // Made before the engine so that it outlives everything the engine owns.
    InProcessMessenger messenger;
    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::quit, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(&engine, &QQmlApplicationEngine::exit, &application, &QCoreApplication::exit,
                     Qt::QueuedConnection);

    // The map's host services, on the app's first top-level window when a call comes.
    const auto appWindow = [&engine]() -> QWindow* {
        const QList<QObject*> roots = engine.rootObjects();
        return roots.isEmpty() ? nullptr : qobject_cast<QWindow*>(roots.first());
    };
    const MapFilesService mapFiles(messenger.hostEnd(), appWindow, nullptr, qmlSaveChooser(engine, appWindow));

    const auto entry = reinterpret_cast<AppEntryPoint>(library.resolve(appEntryPointName));
    if (!entry) {
        qCritical("[VN-HOST] The application code has no entry point %s.", appEntryPointName);
        return 1;
    }
    const int started = entry(&engine, &messenger.appEnd());
    if (started == AppEntryHandedOver)
        return 0;
    if (started != AppEntryRun) {
        qCritical("[VN-HOST] The application could not start (%d).", started);
        return started;
    }
    if (afterStart)
        afterStart(engine);
    return application.exec();
}

} // namespace vantorel::host
