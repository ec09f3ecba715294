// The one main of bench_prestart_history: the history screens draw, so a GUI application
// (offscreen unless a platform is named).

#include "qt_bench.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return vantorel::bench::runQtBenchmarks<QGuiApplication>(argc, argv);
}
