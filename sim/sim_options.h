#pragma once

#include <QString>
#include <QtGlobal>

namespace vantorel::sim {

/// What a simulator run is started with: the command-line flags or a test's choices.
struct SimOptions
{
    quint16 port = 0;          // 0 picks a free port
    QString caOut;             // where the certificate PEM is written; empty writes nothing
    int assets = 250;          // fleet size
    quint32 seed = 20240611;   // the same seed gives the same fleet and the same motion
    int tickMs = 1000;         // stream interval
    bool streamPaused = false; // a paused stream only moves on step()
    bool googleMapsKey = false; // the map page loads the Google Maps script with a demo browser key
    int assistantDelayMs = 900; // how long the assistant thinks before each reply
    // The demo's online pre-starts: histories seeded at start, and live statuses that move on
    // by themselves (ignition, ready to use) with no test to script them
    bool livePrestarts = false;
};

} // namespace vantorel::sim
