// The program a person runs, at scale: the simulator as its own process with --assets N and the
// real host with the walk driver, signed in as admin, All assets on the live map, the fleet
// streaming for M minutes at the simulator's rate, then a 92-day history. The app measures itself
// (tests/e2e_walks/walk_steps_scale.cpp); this program runs it, adds the simulator's memory and
// prints every figure as "FIGURE <assets> <name> <value> <unit>".
//
//   bench_app_at_scale [--assets N]... [--minutes M]
//
// Without --assets it walks 10,000 and then 100,000 assets; M is 10 unless given.
#include "e2e_walks/walk_book.h"
#include "e2e_walks/walk_run.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <unistd.h>

using namespace vantorel::walks;

namespace {

std::optional<double> residentMbOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A line of its own, whole.
    static const QRegularExpression rss(QStringLiteral("\\AVmRSS:\\s+(\\d+) kB\\z"));
    QRegularExpressionMatch match;
    for (const QString& line : QString::fromLatin1(status.readAll()).split(u'\n'))
        if ((match = rss.match(line)).hasMatch())
            break;
    return match.hasMatch() ? std::optional(match.captured(1).toDouble() / 1024.0) : std::nullopt;
}

int walkAt(int assets, int minutes, const WalkBook& shipped)
{
    WalkBook book = shipped;
    book.simulatorFlags << QStringLiteral("--assets") << QString::number(assets);
    const Walk* walk = book.walk(QStringLiteral("scale"));
    if (!walk) {
        std::fprintf(stderr, "the walks file has no walk \"scale\"\n");
        return 2;
    }
    WalkRun run(*walk, book,
                WalkPrograms{QStringLiteral(VANTOREL_WALK_HOST), QStringLiteral(VANTOREL_SIM_PROGRAM),
                             QStringLiteral(VANTOREL_SCALE_WALKS_FILE), 600000});
    run.setEnvironment(QStringLiteral("VANTOREL_SCALE_MINUTES"), QString::number(minutes));
    // The benchmark measures how long the app takes; the walk's own limits on a step must not end it.
    if (qEnvironmentVariableIsEmpty("VANTOREL_WALK_TIME_SCALE"))
        run.setEnvironment(QStringLiteral("VANTOREL_WALK_TIME_SCALE"), QStringLiteral("30"));
    // A real display when there is one; else the window draws offscreen, as in the suite.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        run.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        run.setEnvironment(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                           QStringLiteral("--disable-gpu --disable-background-networking --disable-component-update "
                                          "--disable-sync"));
    // The web engine's sandbox does not run as root.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        run.setEnvironment(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    run.start();
    // The simulator's memory is read while the app streams and loads, at its highest.
    double simulatorPeak = 0;
    qsizetype printed = 0;
    static const QRegularExpression figure(QStringLiteral("\\A\\[walk\\] figure (\\S+) (\\S+) (\\S+)\\z"));
    QElapsedTimer sampled;
    sampled.start();
    while (!run.finished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
        run.check();
        if (sampled.elapsed() > 1000) {
            sampled.restart();
            if (const std::optional<double> mb = residentMbOf(run.simulator().processId()))
                simulatorPeak = std::max(simulatorPeak, *mb);
        }
        // Each figure as soon as the app says it, so a long run shows its progress.
        const QString& output = run.output();
        const qsizetype end = output.lastIndexOf(u'\n') + 1;
        if (end > printed) {
            for (const QString& line : output.mid(printed, end - printed - 1).split(u'\n')) {
                const QRegularExpressionMatch m = figure.match(line);
                if (!m.hasMatch())
                    continue;
                std::printf("FIGURE %d %s %s %s\n", assets, qPrintable(m.captured(1)), qPrintable(m.captured(2)),
                            qPrintable(m.captured(3)));
            }
            std::fflush(stdout);
            printed = end;
        }
    }
    std::printf("FIGURE %d sim_rss %.2f MB\n", assets, simulatorPeak);
    std::fflush(stdout);
    if (!run.passed()) {
        std::fprintf(stderr, "%s\n", qPrintable(run.report()));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    int minutes = 10;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--assets") == 0 && hasValue) {
            sizes.push_back(std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--minutes") == 0 && hasValue) {
            minutes = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--assets N]... [--minutes M]\n", argv[0]);
            return 2;
        }
    }
    if (sizes.empty())
        sizes = {10000, 100000};
    for (const int n : sizes)
        if (n <= 0 || minutes < 0) {
            std::fprintf(stderr, "--assets takes a positive count and --minutes a count of minutes\n");
            return 2;
        }
    WalkBook book;
    try {
        book = WalkBook::read(QStringLiteral(VANTOREL_SCALE_WALKS_FILE));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    int result = 0;
    for (const int n : sizes)
        result = std::max(result, walkAt(n, minutes, book));
    return result;
}
