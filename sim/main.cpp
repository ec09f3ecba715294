// vantorel_platform_sim: the web platform, simulated on loopback for the demo and for manual checks.

#include "sim/platform_simulator.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QSaveFile>
#include <cstdio>
#include <exception>

using vantorel::sim::PlatformSimulator;
using vantorel::sim::SimOptions;

namespace {

// Returns the exit code, so that main can report and leave in one statement.
int fail(const QString& message)
{
    std::fprintf(stderr, "vantorel_platform_sim: %s\n", qPrintable(message));
    return 2;
}

// An option that was not given counts as valid and leaves out as it was, which is how the defaults
// survive. On a false result out may already hold the refused number, so the caller must not go on
// with it.
bool readInt(const QCommandLineParser& p, const QString& name, qint64 min, qint64 max, qint64& out)
{
    if (!p.isSet(name))
        return true;
    bool ok = false;
    out = p.value(name).toLongLong(&ok);
    return ok && out >= min && out <= max;
}

} // namespace

int main(int argc, char* argv[])
{
    // The tiles are painted with text, which needs the font database of a GUI application; the
    // simulator never shows a window, so it never needs a display either.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while this object is built, so the variable above has to be set
    // first.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantorel_platform_sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulates the fleet-telematics web platform on 127.0.0.1."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port to listen on; 0 picks a free one."),
                      QStringLiteral("PORT"), QStringLiteral("0")});
    parser.addOption(
        {QStringLiteral("ca-out"), QStringLiteral("Write the certificate (PEM) to FILE."), QStringLiteral("FILE")});
    // This option and the two after it give the parser no default value. Their defaults come from
    // SimOptions, through the variables that readInt leaves alone.
    parser.addOption({QStringLiteral("assets"), QStringLiteral("Fleet size (default 250)."), QStringLiteral("N")});
    parser.addOption({QStringLiteral("seed"), QStringLiteral("Seed of the demo data."), QStringLiteral("S")});
    parser.addOption({QStringLiteral("tick"), QStringLiteral("Stream interval in milliseconds (default 1000)."),
                      QStringLiteral("MS")});
    const QCommandLineOption googleKey(QStringLiteral("google-maps-key"),
                                       QStringLiteral("The map page carries a demo Google Maps browser key."));
    parser.addOption(googleKey);
    const QCommandLineOption allReadings(
        QStringLiteral("all-history-readings"),
        QStringLiteral("The long history carries every tracker and CAN reading the usage graph reads."));
    parser.addOption(allReadings);
    const QCommandLineOption livePrestarts(
        QStringLiteral("live-prestarts"),
        QStringLiteral("Online pre-start histories are there from the start, and a released asset's live status "
                       "moves on by itself: the ignition on, then ready to use."));
    parser.addOption(livePrestarts);
    parser.addOption({QStringLiteral("assistant-delay"),
                      QStringLiteral("How long the assistant thinks before each reply, in milliseconds (default "
                                     "900). It refuses questions that name a client the account does not see, "
                                     "and any question holding the word \"restricted\"."),
                      QStringLiteral("MS")});
    // With --help or an unknown option this call ends the process itself, so the code below sees
    // only a command line that parsed.
    parser.process(app);

    SimOptions options;
    // All numbers are read as 64-bit, so that the range checks see the value as typed before it is
    // narrowed. Port 65536 is refused here, whereas cut to 16 bits it would be 0 and ask for a
    // free port.
    qint64 port = 0, assets = options.assets, seed = options.seed, tick = options.tickMs,
           assistantDelay = options.assistantDelayMs;
    if (!readInt(parser, QStringLiteral("port"), 0, 65535, port))
        return fail(QStringLiteral("--port takes 0 to 65535"));
    if (!readInt(parser, QStringLiteral("assets"), 0, 2000000, assets))
        return fail(QStringLiteral("--assets takes 0 to 2000000"));
    if (!readInt(parser, QStringLiteral("seed"), 0, 4294967295LL, seed))
        return fail(QStringLiteral("--seed takes 0 to 4294967295"));
    if (!readInt(parser, QStringLiteral("tick"), 10, 3600000, tick))
        return fail(QStringLiteral("--tick takes 10 to 3600000 milliseconds"));
    if (!readInt(parser, QStringLiteral("assistant-delay"), 0, 60000, assistantDelay))
        return fail(QStringLiteral("--assistant-delay takes 0 to 60000 milliseconds"));
    // The casts lose nothing, as each value has passed its range check by now.
    options.port = quint16(port);
    options.assets = int(assets);
    options.seed = quint32(seed);
    options.tickMs = int(tick);
    options.assistantDelayMs = int(assistantDelay);
    // Without the option this is an empty string, and no certificate is written further down.
    options.caOut = parser.value(QStringLiteral("ca-out"));
    options.googleMapsKey = parser.isSet(googleKey);
    options.livePrestarts = parser.isSet(livePrestarts);

    // A std::exception thrown while the simulator is built or started ends as one line on stderr
    // and exit code 2.
    try {
        // Started before the simulator is built, so the time reported below covers building,
        // starting and writing the certificate.
        QElapsedTimer started;
        started.start();
        PlatformSimulator sim(options);
        // This switch is no part of SimOptions, so it is set on the finished object, before start.
        if (parser.isSet(allReadings))
            sim.setHistoryReadings({.trackerFields = true, .canFields = true, .fuelLitres = true});
        sim.start();
        if (!options.caOut.isEmpty()) {
            // Only the certificate is written; its key stays in this process.
            QSaveFile out(options.caOut);
            // QSaveFile writes to a temporary file and puts it in place on commit. A reader never
            // finds half a certificate, and a failed write leaves an existing file as it was.
            if (!out.open(QIODevice::WriteOnly) || out.write(sim.tls().certificatePem()) < 0 || !out.commit())
                return fail(QStringLiteral("cannot write %1").arg(options.caOut));
        }
        std::fprintf(stderr, "vantorel_platform_sim: %d assets, seed %u, tick %d ms, ready in %lld ms\n",
                     options.assets, options.seed, options.tickMs, static_cast<long long>(started.elapsed()));
        // Printed once the simulator has started and the certificate is in place, so a script that
        // waits for this line can use both. The summary above goes to stderr and does not mix with
        // it.
        std::printf("Listening on %s\n", qPrintable(sim.origin()));
        // Output to a pipe is held back until its buffer fills, and exec does not return while the
        // simulator runs, so without the flush a waiting script would not see the address.
        std::fflush(stdout);
        // Runs inside the try block because sim is local to it and has to live as long as the
        // event loop.
        return app.exec();
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
}
