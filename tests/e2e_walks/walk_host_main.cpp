// The host program as a person runs it, with a driver that walks one block of the demo: the
// app's code is the library the host loads, never linked in here, and the driver reaches it only
// through what the windows show and the objects the views bind to.
#include "e2e_walks/walk_book.h"
#include "e2e_walks/walk_driver.h"
#include "host/host_run.h"

#include <QQmlApplicationEngine>
#include <QString>

#include <cstdio>
#include <cstring>

using namespace vantorel::walks;

namespace {

QtMessageHandler previousHandler = nullptr;

// What Qt says of the machine rather than of the app: a video frame is converted without a
// GPU where the window draws in software (offscreen, as in CI).
bool aboutTheMachine(const QString& message)
{
    return message == QLatin1String("QRhi* initializeRHI(QRhi*) : No RHI backend. Using CPU conversion.");
}

// Every other warning goes to the driver, which fails the step it was printed in.
void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) && !aboutTheMachine(message))
        WalkDriver::noteWarning(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

const char* argument(int argc, char** argv, const char* name)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    const char* file = argument(argc, argv, "--walks-file");
    const char* key = argument(argc, argv, "--walk");
    const char* from = argument(argc, argv, "--from");
    if (!file || !key) {
        std::fprintf(stderr, "usage: %s --walks-file FILE --walk KEY [--from STEP] [--resumed 1]\n", argv[0]);
        return 2;
    }
    WalkDriver::Options options;
    try {
        const WalkBook book = WalkBook::read(QString::fromLocal8Bit(file));
        const Walk* walk = book.walk(QString::fromLocal8Bit(key));
        if (!walk) {
            std::fprintf(stderr, "no walk %s in %s\n", key, file);
            return 2;
        }
        options.walk = *walk;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    options.fromStep = from ? std::atoi(from) : 0;
    options.resumed = argument(argc, argv, "--resumed") != nullptr;
    options.stateFile = qEnvironmentVariable("VANTOREL_WALK_STATE");
    options.screenshotDir = qEnvironmentVariable("VANTOREL_SCREENSHOT_DIR");
    options.downloadsDir = qEnvironmentVariable("VANTOREL_WALK_DOWNLOADS");
    if (const double scale = qEnvironmentVariable("VANTOREL_WALK_TIME_SCALE").toDouble(); scale >= 1)
        options.timeScale = scale;

    if (const QStringList size = qEnvironmentVariable("VANTOREL_WALK_WINDOW").split(u'x'); size.size() == 2)
        options.windowSize = QSize(size.at(0).toInt(), size.at(1).toInt());

    previousHandler = qInstallMessageHandler(handleMessage);
    return vantorel::host::runHost(argc, argv, QStringLiteral(VANTOREL_APP_LIBRARY),
                                   [&options](QQmlApplicationEngine& engine) { new WalkDriver(engine, options); });
}
